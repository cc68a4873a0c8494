#pragma once

#include "model/SampleModel.h"
#include "session/SessionState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// What the last session save or open left in the editor, so that Quit, closing
// the window, Open Session (and later Home, New Session and New Upload) can
// tell whether going on would throw work away.
//
// A set differs when saving now would write another document (view-only
// state such as the focused card, the zoom or the collapsed header aside) or
// other audio: the audio is compared by identity, so an edit anywhere in a
// buffer counts without hashing it.
class SavedSessionMark
{
public:
    // Takes the content as saved: after a save or an open (`savedWork`), or
    // as a new session starts it (nothing saved yet).
    void mark (const std::vector<SampleModel>& samples, const SessionUiState& ui, bool savedWork = true);
    // The last mark was a save or an open.
    bool marksSavedWork() const noexcept { return savedWork; }

    // True when the content differs from the marked one. Before the first mark
    // every sample is unsaved work, and an empty editor has nothing to lose.
    bool differsFrom (const std::vector<SampleModel>& samples, const SessionUiState& ui) const;

private:
    static std::size_t documentHash (const std::vector<SampleModel>& samples, const SessionUiState& ui);

    std::size_t hash = 0;
    std::vector<SharedAudioBuffer> audio;
    bool marked = false;
    bool savedWork = false;
};

// The answers to the unsaved-changes question.
enum class UnsavedChangesChoice
{
    save,
    dontSave,
    cancel
};

// "Save changes to <name>?" with the action that would discard them.
struct UnsavedChangesQuestion
{
    juce::String title;
    juce::String message;
};

// The texts of the question for a session file (empty: not saved yet) and the
// action that waits ("quitting", "opening another session", ...).
UnsavedChangesQuestion makeUnsavedChangesQuestion (const juce::File& sessionFile, const juce::String& action);

// Shows the question as a three-button alert (Save, Don't Save, Cancel;
// Escape and closing it cancel) over the given component and hands the answer
// to onAnswer on the message thread.
void showUnsavedChangesAlert (juce::Component* over, const UnsavedChangesQuestion& question,
                              std::function<void (UnsavedChangesChoice)> onAnswer);
