#pragma once

#include "autosampler/panel/AutosamplerKeyboardComponent.h"
#include "editor/HeaderWidgets.h"
#include "liveplay/KeyboardPreset.h"
#include "liveplay/ScreenKeyboardPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class MainComponent;

namespace EditorScreenKbDetail
{
// Selector menus open above the selector: the call-out usually sits low.
class UpwardComboPopupLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
};
// The call-out's own look: button texts sized for its narrow buttons.
class CallOutLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};
} // namespace EditorScreenKbDetail

// The screen keyboard's content: a piano keyboard and three rows of controls
// for the arpeggiator and sequencer, the chord loop and the preset library.
// Every note goes to the editor's live play. Its settings are kept in the
// editor's remembered state after every change.
class ScreenKeyboardFlyout : public juce::Component, private juce::Timer
{
public:
    // playHint: 0 none, 1 a pulsing frame on the sequence "Play", 2 on the chord "Play".
    ScreenKeyboardFlyout (MainComponent& editor, int playHint);
    ~ScreenKeyboardFlyout() override;

    // Opens torn-down content again as a new call-out would start: defaults,
    // then the remembered state, the selected preset and the editor hooks.
    void reopen (int playHint);

    // Stores the state, removes the editor hooks, releases and silences what it
    // played. Runs once: when a close is asked for, before a replacing call-out
    // installs its own hooks, or at the latest in the destructor.
    void teardown();
    bool isTornDown() const noexcept { return tornDown; }

    KeyboardPreset captureKeyboardPreset() const;
    void applyKeyboardPreset (const KeyboardPreset& preset);
    void fillKeyboardPresetSelector();
    KeyboardPreset keyboardPresetAt (int index) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    class SoftPlayHintRing : public juce::Component, private juce::Timer
    {
    public:
        SoftPlayHintRing();
        ~SoftPlayHintRing() override;
        void visibilityChanged() override;
        void paint (juce::Graphics&) override;

    private:
        void timerCallback() override { repaint(); }
    };

    // One tick of the shared clock (the timer's callback).
    void clockTick() { timerCallback(); }
    bool clockRunning() const { return isTimerRunning(); }
    int clockPeriod() const { return getTimerInterval(); }

    // Handlers of the controls and editor hooks, callable directly.
    void setSequencerMode (bool sequencer);
    void setOctaveOffset (int offset);
    void allNotesOff();
    void handleChordFill (int slot, int chordId);
    void handleStepRecord (int note);
    void handleArpInput (int note, bool noteOn);
    void refreshSampledKeys();

    juce::Component::SafePointer<MainComponent> editor;
    int playHint;
    SoftPlayHintRing softPlayHintRing;
    EditorScreenKbDetail::UpwardComboPopupLookAndFeel upwardComboLookAndFeel;
    EditorScreenKbDetail::CallOutLookAndFeel ownLookAndFeel;
    AutosamplerKeyboardComponent keyboard;

    juce::TextButton latchButton { "Hold" }, allNotesOffButton { "All notes off" };
    juce::Label sampledKeysLabel;
    HeaderSwitchLookAndFeel sampledKeysSwitchLookAndFeel;
    juce::ToggleButton sampledKeysSwitch;
    juce::TextButton hideButton { "-" }, closeButton { "X" };
    juce::Label modeLabel;
    juce::TextButton arpButton { "Arp" }, seqButton { "Seq" }, rrButton { "RR" };
    juce::ComboBox stepLengthBox;
    juce::TextButton clearButton { "Clear" }, sequencePlayButton { "Play" };
    juce::Label stepLabel;
    juce::TextButton midiRecordButton { "MIDI record" };
    juce::Label chordLabel;
    juce::TextButton resetButton { "Reset" };
    std::array<juce::ComboBox, 4> chordSlotBoxes;
    juce::TextButton chordPlayButton { "Play" };
    juce::ComboBox chordSpeedBox;
    juce::TextButton octaveDownButton { "-1" }, octaveResetButton { "0" }, octaveUpButton { "+1" };
    juce::TextButton midiFillButton { "MIDI fill - auto-detect first 4 chords" };
    juce::Label libraryLabel;
    juce::ComboBox presetBox;
    juce::TextEditor presetNameEditor;
    juce::TextButton saveButton { "Save" }, loadButton { "Load" }, deleteButton { "Del" }, exportButton { "Export" },
        importButton { "Import" };

    ScreenKeyboardPlayer player;
    std::vector<int> rowLines;
    std::vector<juce::Rectangle<int>> separators;

private:
    void timerCallback() override;
    void buildControls();
    ScreenKeyboardOutput playerOutput();
    // What every opening does, the first included.
    void startOpening();
    void placePlayHintRing();
    // Chord slots, speed, steps, step length, mode, latch and octave from a preset.
    void setPlayerControls (const KeyboardPreset& preset);
    void storeKeyboardState();
    // Button texts, toggles, marks, step label and the editor's running flag
    // as the players now stand.
    void syncFromPlayer();
    void refreshChordFillHighlight();
    void updateMidiArpInputEnabled();
    void updateOctaveButtons();
    void styleModeButtons();
    void installHooks();
    void removeHooks();
    void silenceLiveVoices();
    void resetCardsPlayback();
    void presetSelected();
    void savePreset();
    void deletePreset();
    void exportPreset();

    bool tornDown = false;
};

// The box the call-out is shown in: it ignores clicks outside and Escape, and
// on its dismiss command hides and has its record deleted on a later turn.
struct ScreenKeyboardCallOutRecord;
class ScreenKeyboardCallOutBox : public juce::CallOutBox
{
public:
    ScreenKeyboardCallOutBox (ScreenKeyboardFlyout& content, juce::Rectangle<int> area, MainComponent& parent,
                              ScreenKeyboardCallOutRecord& record);
    ~ScreenKeyboardCallOutBox() override;
    void handleCommandMessage (int commandId) override;
    void inputAttemptWhenModal() override {}

    ScreenKeyboardCallOutRecord* record;
};

// Owns one call-out: the box goes first, then its content.
struct ScreenKeyboardCallOutRecord
{
    std::unique_ptr<ScreenKeyboardFlyout> flyout;
    std::unique_ptr<ScreenKeyboardCallOutBox> box;

    ~ScreenKeyboardCallOutRecord() { box.reset(); }
};

// The dismiss command of a call-out box (JUCE's own id for it).
constexpr int screenKeyboardDismissCommandId = 0x4f83a04b;

// The torn-down content of a closed call-out, kept with its editor (and going
// with it) for the editor's next call-out: building the controls costs more
// than a layout of the window. Taking leaves none.
void keepSpareScreenKeyboardContent (MainComponent& editor, std::unique_ptr<ScreenKeyboardFlyout> content);
std::unique_ptr<ScreenKeyboardFlyout> takeSpareScreenKeyboardContent (MainComponent& editor);
bool hasSpareScreenKeyboardContent (MainComponent& editor);

// The call-out's width for an editor window of the given width.
int screenKeyboardCallOutWidth (int windowWidth) noexcept;
