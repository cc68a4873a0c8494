/*
 * Remembers what the session held at its last mark and decides whether the current content differs
 * from it. mark() stores a hash of the session document and the audio buffers; differsFrom()
 * compares counts, then buffer identity, then the hash. The remaining functions word the question
 * for the user and turn the alert's result into a choice.
 */
#include "editor/UnsavedChanges.h"

#include "session/SessionDocument.h"

#include <string_view>

namespace
{
// Where the user looks is not work: these members never make a set "changed".
SessionUiState withoutViewState (SessionUiState ui)
{
    // ui is a copy, so the caller's state stays as it is. Both the marked and the current state
    // get the same defaults here, so a different zoom alone yields an equal hash. A view-only
    // member not reset here counts as a change if the document contains it.
    const SessionUiState defaults;
    ui.selectedSampleIndex = defaults.selectedSampleIndex;
    ui.headerCollapsed = defaults.headerCollapsed;
    ui.waveformZoom = defaults.waveformZoom;
    ui.expertHeaderTabIndex = defaults.expertHeaderTabIndex;
    ui.expertHeaderLayoutVersion = defaults.expertHeaderLayoutVersion;
    return ui;
}
} // namespace

std::size_t SavedSessionMark::documentHash (const std::vector<SampleModel>& samples, const SessionUiState& ui)
{
    // A fixed time: only the content may make two documents differ.
    const auto text = sessionDocumentText (samples, withoutViewState (ui), juce::Time (0));
    const auto utf8 = text.toUTF8();
    // sizeInBytes() includes the terminating zero, which the view leaves out. std::hash is only
    // dependable within one run of the program, so this value suits a mark held in memory, not one
    // written to disk.
    return std::hash<std::string_view> {} (std::string_view (utf8.getAddress(), utf8.sizeInBytes() - 1));
}

void SavedSessionMark::mark (const std::vector<SampleModel>& samples, const SessionUiState& ui, bool saved)
{
    hash = documentHash (samples, ui);
    marked = true;
    savedWork = saved;
    // Entries follow the order of the samples, because differsFrom() compares them by index.
    audio.clear();
    audio.reserve (samples.size());
    for (const auto& s : samples)
        audio.push_back (s.audio);
}

bool SavedSessionMark::differsFrom (const std::vector<SampleModel>& samples, const SessionUiState& ui) const
{
    // Before the first mark, loaded samples fall through to the size test, where the empty audio
    // list makes them count as changed.
    if (samples.empty() && ! marked)
        return false;

    // Also guarantees that audio[i] exists in the loop below.
    if (samples.size() != audio.size())
        return true;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& now = samples[i].audio;
        // Two empty buffers count as equal even if they are not the same buffer.
        const bool bothEmpty = now.getNumSamples() == 0 && audio[i].getNumSamples() == 0;
        if (! bothEmpty && ! now.sharesBufferWith (audio[i]))
            return true;
    }

    // Comes last because it has to build the whole document text; the cheaper tests above often
    // settle the answer first.
    return documentHash (samples, ui) != hash;
}

UnsavedChangesQuestion makeUnsavedChangesQuestion (const juce::File& sessionFile, const juce::String& action)
{
    UnsavedChangesQuestion q;
    // A default File stands for a session without a file. Otherwise the extension is dropped, so a
    // file named Pad.xyz is shown as "Pad".
    const auto name = sessionFile != juce::File() ? "\"" + sessionFile.getFileNameWithoutExtension() + "\""
                                                   : juce::String ("this session");
    q.title = "Save changes?";
    q.message = "The samples in " + name + " have changes that are not saved.\n\n"
                "Save them before " + action + "? If you don't save, the changes are lost.";
    return q;
}

void showUnsavedChangesAlert (juce::Component* over, const UnsavedChangesQuestion& question,
                              std::function<void (UnsavedChangesChoice)> onAnswer)
{
    // Three buttons give 1, 2 and 0; Escape and the close box give 0 (Cancel).
    juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, question.title, question.message,
                                           "Save", "Don't Save", "Cancel", over,
                                           juce::ModalCallbackFunction::create (
                                               [onAnswer = std::move (onAnswer)] (int result)
                                               {
                                                   // Any result other than 1 or 2 becomes cancel, so an
                                                   // unexpected value never discards work.
                                                   onAnswer (result == 1   ? UnsavedChangesChoice::save
                                                             : result == 2 ? UnsavedChangesChoice::dontSave
                                                                           : UnsavedChangesChoice::cancel);
                                               }));
}
