// The screen-keyboard call-out in the editor: the keyboard button opens, hides
// and closes it in a real window; keys and players reach the live voices; its
// hooks, remembered state and preset library as the editor keeps them.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/ScreenKeyboardFlyout.h"
#include "liveplay/KeyboardPresetLibrary.h"
#include "platform/StateFolder.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
using editor_test::captureWindowImage;
using editor_test::loopedNote;
using editor_test::pump;
using editor_test::pumpUntil;
using editor_test::saveTestArtefact;

// Notes of the live voices that are sounding and not releasing, read under the engine's lock.
std::vector<int> soundingVoices (MainComponent& editor)
{
    std::vector<int> notes;
    std::lock_guard<std::mutex> lock (editor.playbackEngine.source.mutex);
    for (const auto& v : editor.playbackEngine.source.voices)
        if (v.active && ! v.releasing)
            notes.push_back (v.note);
    // The order of the voice slots says nothing about pitch; sorted, the notes compare with an
    // ascending list. Duplicates stay: two voices on 60 give { 60, 60 }.
    std::sort (notes.begin(), notes.end());
    return notes;
}

// Stricter than an empty soundingVoices: a voice still fading out counts as active here, so false
// means silence at once and not merely that the keys were released.
bool anyVoiceActive (MainComponent& editor)
{
    std::lock_guard<std::mutex> lock (editor.playbackEngine.source.mutex);
    for (const auto& v : editor.playbackEngine.source.voices)
        if (v.active)
            return true;
    return false;
}

// One field of an editor hook record, read under its mutex as the MIDI thread reads it.
template <typename Hook, typename Read>
auto readLocked (Hook& hook, Read read)
{
    // The plain auto return type drops references, so the caller receives a copy and touches
    // nothing of the hook after the lock is gone.
    std::lock_guard lock (hook.mutex);
    return read (hook);
}

// A button click as the button itself delivers it (on a later turn).
void clickNow (juce::Button& button)
{
    button.triggerClick();
    // Without this turn of the message loop the click would still be waiting, and a check right
    // after the call would see the old state.
    pump (20);
}

// The centre of a key on the keyboard, in the keyboard's coordinates.
juce::Point<int> keyCentre (const AutosamplerKeyboardComponent& keyboard, int note)
{
    // Close to the lower edge, since the tests ask for 60, 62, 64 and 67, which are all white
    // keys.
    const int y = keyboard.getHeight() - 8;
    int first = -1, last = -1;
    // Finds the key by asking the keyboard's own hit test about every column, so the result
    // follows the layout at any width. Columns 100 to 119 give x = 109. The note has to be on the
    // visible keyboard, or both ends stay at -1.
    for (int x = 0; x < keyboard.getWidth(); ++x)
        if (AutosamplerKeyboardComponent::noteAtPosition (keyboard.getWidth(), keyboard.getHeight(), x, y) == note)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return { (first + last) / 2, y };
}

// The pointer as the window system reports it to the window under it.
class ScreenKeyboardPointer
{
public:
    void press (juce::Component& target, juce::Point<int> local)
    {
        // A move without buttons comes first, so that the pointer is already over the target when
        // the button goes down.
        send (target, local, {});
        send (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }
    // The peer call has no separate press and release: JUCE derives them from the modifiers
    // changing between calls, so an event without the left button is the release.
    void release (juce::Component& target, juce::Point<int> local) { send (target, local, {}); }
    void click (juce::Component& target, juce::Point<int> local)
    {
        press (target, local);
        release (target, local);
        pump (30);
    }
    void click (juce::Component& target)
    {
        // An ASSERT here leaves this helper and not the test, so a hidden target is reported and
        // simply not clicked.
        ASSERT_TRUE (target.isShowing());
        click (target, target.getLocalBounds().getCentre());
    }

private:
    void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        // Looked up from the target for each event, because the peer expects positions relative to
        // its own window, whichever window the target is in.
        auto* top = target.getTopLevelComponent();
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        // Event times grow steadily whatever the real clock does. A click is a move, a press and a
        // release, so it takes 120 ms of this time.
        time += 40;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, top->getLocalPoint (&target, local).toFloat(),
                                mods, juce::MouseInputSource::defaultPressure, 0.0f, time);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

// A settings folder nobody has used, with a library of our own when given.
class FreshSettings
{
public:
    FreshSettings()
    {
        // The open files belong to the previous home, so they are closed before the environment
        // changes. The new storage parameters come last, when the variables already point to the
        // new folder.
        appProperties().closeFiles();
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        previousConfigHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        const auto home = testing_support::makeTempFolder ("keyboard-home");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Set along with HOME, because an XDG_CONFIG_HOME inherited from the machine would take
        // precedence over the .config folder in the new home.
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        appProperties().setStorageParameters (makeSettingsOptions());
        // The guided tours dismissed: their overlay would take the clicks.
        getUserSettings()->setValue ("firstRunGuidedToursNeverAutoShow", true);
    }
    // Undoes the constructor in the same order: close, restore the variables, then set the
    // parameters again, so that later tests open their settings in the previous place.
    ~FreshSettings()
    {
        appProperties().closeFiles();
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
        appProperties().setStorageParameters (makeSettingsOptions());
    }
    static void writeLibrary (const juce::String& json)
    {
        // In a new home the folder may not exist yet. It is found through the environment, so this
        // must run while a FreshSettings is alive, and before the editor that is to read the
        // library is built.
        getAppDataDirectory().createDirectory();
        getAppDataDirectory().getChildFile (keyboardPresetLibraryFileName).replaceWithText (json);
    }

private:
    juce::String previousHome, previousConfigHome;
};

// For tests that need a real window, with pointer events through its peer and pictures of it.
// ScreenKeyboardEditor below does without one and calls the editor and its buttons directly.
class ScreenKeyboardWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<juce::DocumentWindow> ("Brindlex", juce::Colours::black, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        // A plain pointer, because the window takes ownership in the next line. It is valid until
        // TearDown resets the window and must not be deleted here.
        editor = new MainComponent();
        window->setContentOwned (editor, true);
        window->setBounds (0, 0, 1400, 900);
        window->setVisible (true);
        pump (200);
        // Three samples on 48, 60 and 72; the tests further down rely on these notes and on their
        // order.
        editor->samples = { loopedNote (48), loopedNote (60), loopedNote (72) };
        editor->rebuildSampleCards();
        editor->resized();
        // No sound card here: the voices are made as an opened output would make them.
        editor->playbackEngine.source.prepareToPlay (512, 48000.0);
        pump (200);
    }

    void TearDown() override
    {
        window.reset();
        // Runs what the closing window has posted while the settings still point to the temporary
        // folder.
        pump (50);
    }

    // Declared first, so it is built before the editor and destroyed after it: the editor never
    // sees the machine's real settings.
    FreshSettings settings;
    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* editor = nullptr;
    ScreenKeyboardPointer pointer;
};

class ScreenKeyboardEditor : public ::testing::Test
{
protected:
    void SetUp() override { makeEditor(); }
    void TearDown() override
    {
        editor.reset();
        pump (30);
    }

    void makeEditor (int width = 1400)
    {
        // The old editor goes before the new one is built, so that two editors do not share one
        // settings folder at the same time.
        editor.reset();
        editor = std::make_unique<MainComponent>();
        editor->setSize (width, 900);
        editor->samples = { loopedNote (48), loopedNote (60), loopedNote (72) };
        editor->rebuildSampleCards();
        editor->playbackEngine.source.prepareToPlay (512, 48000.0);
    }

    ScreenKeyboardFlyout& open()
    {
        // Card 1 is the sample on 60, and the last argument is the play hint. Opening while a
        // call-out is still up gives new content; opening after closeAndSettle gives the same
        // content again.
        editor->showEditorScreenKeyboardForCard (*editor->sampleCardAt (1), std::nullopt, 0);
        auto* flyout = editor->screenKeyboardFlyout();
        EXPECT_NE (flyout, nullptr);
        return *flyout;
    }

    void closeAndSettle()
    {
        // Closing takes effect at once, but the record of the call-out stays until its box has
        // gone on a later turn. Tests that open again wait for that, because it decides whether
        // the old content can be reused.
        editor->closeEditorScreenKeyboard();
        pumpUntil ([this] { return editor->screenKeyboardCallOutRecords.empty(); }, 5000);
    }

    FreshSettings settings;
    std::unique_ptr<MainComponent> editor;
};
} // namespace

// One long session driven by the pointer. The parts build on each other: the sequence recorded
// near the start is the one that is hidden, shown, closed and found again in the remembered state.
TEST_F (ScreenKeyboardWindow, KeyboardButtonOpensKeysSoundHideKeepsTheSequenceCloseSilences)
{
    ASSERT_TRUE (editor->keyboardFabButton.isShowing());
    ASSERT_TRUE (editor->keyboardFabButton.isEnabled());
    pointer.click (editor->keyboardFabButton);
    ASSERT_TRUE (pumpUntil ([this] { return editor->screenKeyboardFlyout() != nullptr; }, 5000));
    auto* flyout = editor->screenKeyboardFlyout();
    // The window is 1400 wide; less 48 that would be 1352, which is over the call-out's limit of
    // 1100.
    EXPECT_EQ (flyout->getWidth(), 1100);
    EXPECT_EQ (flyout->getHeight(), 246);
    ASSERT_TRUE (flyout->isShowing());
    pump (200);
    ASSERT_TRUE (saveTestArtefact (captureWindowImage (*window), "screen-keyboard-open"));

    // A key sounds while pressed and is released with the mouse.
    auto& keys = flyout->keyboard;
    // No sample sits on 62 itself; the voice still carries the note of the key that was pressed.
    pointer.press (keys, keyCentre (keys, 62));
    pump (20);
    EXPECT_EQ (soundingVoices (*editor), (std::vector<int> { 62 }));
    pointer.release (keys, keyCentre (keys, 62));
    pump (20);
    EXPECT_TRUE (soundingVoices (*editor).empty());

    // The factory preset came with a sequence: clear it, record three steps and play them.
    EXPECT_EQ (flyout->presetBox.getText(), "melancholia");
    // Cleared first because the steps recorded next are added to what is there, and the count has
    // to start from zero.
    pointer.click (flyout->clearButton);
    EXPECT_EQ (flyout->stepLabel.getText(), "STEP: 00");
    pointer.click (flyout->midiRecordButton);
    for (int n : { 60, 64, 67 })
        pointer.click (keys, keyCentre (keys, n));
    EXPECT_EQ (flyout->stepLabel.getText(), "STEP: 03");
    pointer.click (flyout->sequencePlayButton);
    EXPECT_EQ (flyout->sequencePlayButton.getButtonText(), "Stop");
    // The first step sounds with the click on Play, without waiting for a clock tick.
    EXPECT_EQ (soundingVoices (*editor), (std::vector<int> { 60 }));
    EXPECT_TRUE (editor->screenKeyboardSequenceRunning);

    // Hidden, the call-out keeps its clock and the sequence keeps stepping.
    pointer.click (flyout->hideButton);
    EXPECT_FALSE (flyout->isShowing());
    EXPECT_TRUE (editor->screenKeyboardHidden);
    EXPECT_TRUE (flyout->clockRunning());
    // The window's own clock ticks too; each direct tick must sound the step after the last.
    auto expectNextStep = [&] {
        const auto last = flyout->player.getLastStepNote();
        ASSERT_TRUE (last.has_value());
        // Wraps round: after 67 comes 60 again. For a note outside the sequence at() throws, which
        // fails the test.
        const std::map<int, int> next { { 60, 64 }, { 64, 67 }, { 67, 60 } };
        // Nothing is pumped between reading the last note and checking the new one, so no other
        // posted work can move the sequence in between. With 64 as the last note, 67 alone must
        // sound.
        flyout->clockTick();
        EXPECT_EQ (soundingVoices (*editor), (std::vector<int> { next.at (*last) }));
    };
    expectNextStep();
    ASSERT_TRUE (saveTestArtefact (captureWindowImage (*window), "screen-keyboard-hidden"));

    // The button shows it again, still playing.
    pointer.click (editor->keyboardFabButton);
    EXPECT_TRUE (flyout->isShowing());
    // The same address shows that hiding kept the content and that the button did not build a new
    // one.
    EXPECT_EQ (editor->screenKeyboardFlyout(), flyout);
    expectNextStep();

    // A note held from elsewhere goes too when the call-out closes.
    editor->startLivePlayNote (48, 90);
    pointer.click (flyout->closeButton);
    EXPECT_FALSE (anyVoiceActive (*editor)) << "closing silences every live voice at once";
    EXPECT_FALSE (editor->screenKeyboardSequenceRunning);
    // The hook has to be gone with the close itself, while the box may still be waiting to be
    // destroyed; that part is awaited in the next line.
    EXPECT_FALSE (readLocked (editor->midiArpInput, [] (auto& h) { return (bool) h.hook; }));
    EXPECT_TRUE (pumpUntil ([this] { return editor->screenKeyboardCallOutRecords.empty(); }, 5000));
    EXPECT_EQ (editor->screenKeyboardFlyout(), nullptr);
    // The state belongs to the editor, so it outlives the call-out and can fill the next one.
    EXPECT_EQ (editor->screenKeyboardState.arpSeq, (std::vector<int> { 60, 64, 67 })) << "the sequence is remembered";

    // The button opens a new one; clicking it again closes that.
    pointer.click (editor->keyboardFabButton);
    ASSERT_TRUE (pumpUntil ([this] { return editor->screenKeyboardFlyout() != nullptr; }, 5000));
    pointer.click (editor->keyboardFabButton);
    // The editor lets go of the call-out at once, while its record takes some turns longer to
    // disappear.
    EXPECT_EQ (editor->screenKeyboardCallOut, nullptr);
    EXPECT_TRUE (pumpUntil ([this] { return editor->screenKeyboardCallOutRecords.empty(); }, 5000));

    // In a narrow window the call-out keeps its full 680 px.
    window->setResizeLimits (400, 400, 4000, 4000);
    window->setSize (700, 900);
    pump (200);
    // From 729 on the call-out grows with the window (729 - 48 = 681). Below that the minimum of
    // 680 applies, and this makes sure the window really became that narrow.
    ASSERT_LT (editor->getWidth(), 729);
    pointer.click (editor->keyboardFabButton);
    ASSERT_TRUE (pumpUntil ([this] { return editor->screenKeyboardFlyout() != nullptr; }, 5000));
    EXPECT_EQ (editor->screenKeyboardFlyout()->getWidth(), 680);
    pump (200);
    ASSERT_TRUE (saveTestArtefact (captureWindowImage (*window), "screen-keyboard-narrow"));
}

TEST_F (ScreenKeyboardEditor, WidthFollowsTheWindow)
{
    // The width is the window's less 48, held between 680 and 1100. 728 gives exactly 680, 729 is
    // the first to give more, 1000 gives 952, and 1200 would give 1152 but is cut to 1100.
    for (auto [windowWidth, expected] : { std::pair { 700, 680 }, { 728, 680 }, { 729, 681 }, { 1000, 952 }, { 1200, 1100 } })
    {
        makeEditor (windowWidth);
        EXPECT_EQ (open().getWidth(), expected) << windowWidth;
        closeAndSettle();
    }
}

TEST_F (ScreenKeyboardEditor, ReopeningKeepsTheNewHooksAndEscapeOrOutsideClicksKeepItOpen)
{
    auto& first = open();
    // Opened without closing the first, which is torn down at once but not yet destroyed. Its
    // reference may therefore still be read below, up to the pump.
    auto& second = open();
    EXPECT_NE (&first, &second);
    EXPECT_TRUE (first.isTornDown());
    pump (100); // the first call-out's box and content go now
    EXPECT_EQ (editor->screenKeyboardCallOutRecords.size(), 1u);
    EXPECT_TRUE (readLocked (editor->midiChordFill, [] (auto& h) { return (bool) h.hook; }))
        << "the old teardown never clears the new hooks";
    EXPECT_TRUE ((bool) editor->onKeyboardPresetImported);

    auto* box = editor->screenKeyboardCallOut.getComponent();
    ASSERT_NE (box, nullptr);
    // What JUCE calls for a click outside a modal component and for a key press. A plain
    // CallOutBox dismisses itself on both.
    box->inputAttemptWhenModal();
    box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // A dismissal would be posted, so it could show only after the message loop has run.
    pump (50);
    EXPECT_TRUE (box->isVisible());
    EXPECT_NE (editor->screenKeyboardFlyout(), nullptr);
}

TEST_F (ScreenKeyboardEditor, NewSessionClosesAHiddenCallOutAndItsSequence)
{
    auto& flyout = open();
    flyout.player.setSteps ({ 60, 72 });
    clickNow (flyout.sequencePlayButton);
    // Makes sure there is a running sequence to stop; otherwise the silence checked below would
    // prove nothing.
    ASSERT_TRUE (flyout.player.isArpRunning());
    editor->setEditorScreenKeyboardHidden (true);
    editor->startNewSession();
    EXPECT_FALSE (anyVoiceActive (*editor));
    EXPECT_EQ (editor->screenKeyboardCallOut, nullptr);
    // The flag describes the call-out, so it must not stay set once that is gone.
    EXPECT_FALSE (editor->screenKeyboardHidden);
    EXPECT_TRUE (pumpUntil ([this] { return editor->screenKeyboardCallOutRecords.empty(); }, 5000));
}

TEST_F (ScreenKeyboardEditor, RememberedStateWithAnEmptyLibraryAndPresetsOtherwise)
{
    // With no presets and no selection there is nothing to apply on opening, so what the second
    // call-out shows can come only from the remembered state.
    editor->keyboardPresets.clear();
    editor->keyboardPresetLastSelectedListIndex = -1;
    auto* flyout = &open();
    // Sent synchronously, so that the handler which remembers the choice has run before the next
    // line.
    flyout->chordSlotBoxes[0].setSelectedId (11, juce::sendNotificationSync);
    flyout->chordSpeedBox.setSelectedId (3, juce::sendNotificationSync);
    flyout->stepLengthBox.setSelectedId (4, juce::sendNotificationSync);
    clickNow (flyout->arpButton);
    clickNow (flyout->octaveUpButton);
    clickNow (flyout->sampledKeysSwitch);
    // One click up from zero reaches the highest octave offset, 1, so the button goes dead.
    EXPECT_FALSE (flyout->octaveUpButton.isEnabled());
    closeAndSettle();

    flyout = &open();
    EXPECT_EQ (flyout->chordSlotBoxes[0].getSelectedId(), 11);
    EXPECT_EQ (flyout->chordSpeedBox.getSelectedId(), 3);
    EXPECT_EQ (flyout->stepLengthBox.getSelectedId(), 4);
    EXPECT_FALSE (flyout->player.isSequencerMode());
    EXPECT_EQ (flyout->player.getOctaveOffset(), 1);
    EXPECT_TRUE (flyout->sampledKeysSwitch.getToggleState());
    // The switch in the call-out and the editor's own toggle show one setting and must agree.
    EXPECT_TRUE (editor->showSampledKeysToggle.getToggleState());
    EXPECT_EQ (flyout->keyboard.sampledNotes, (juce::Array<int> { 48, 60, 72 }));
    closeAndSettle();

    // With a library the selected preset wins, except for sampled keys.
    KeyboardPreset other, melancholia;
    other.name = "other";
    melancholia.name = "melancholia";
    melancholia.c0 = 84;
    // Outside the range the player takes; it ends up as -1, as checked below.
    melancholia.octave = -2;
    melancholia.arpDiv = 9;
    editor->keyboardPresets = { other, melancholia };
    flyout = &open();
    // In the selector id 1 is "(none)", so the preset at index i has id i + 2. Melancholia is at
    // index 1 and has id 3: it is found by its name, not by being first.
    EXPECT_EQ (flyout->presetBox.getSelectedId(), 3) << "no valid selection: melancholia";
    EXPECT_EQ (flyout->chordSlotBoxes[0].getSelectedId(), 84);
    EXPECT_EQ (flyout->player.getOctaveOffset(), -1);
    EXPECT_TRUE (flyout->sampledKeysSwitch.getToggleState());
    // The arpeggiator mode remembered from the first call-out gives way to the preset's own mode.
    EXPECT_TRUE (flyout->player.isSequencerMode());
}

TEST_F (ScreenKeyboardEditor, SaveNamesDeletesAndKeepsTheLibraryOnDisk)
{
    KeyboardPreset one, three;
    // The names leave a gap at 2. Saving without a name takes the first free number, where
    // counting the presets would give 3, which is taken.
    one.name = "Keyboard Preset 1";
    three.name = "Keyboard Preset 3";
    editor->keyboardPresets = { one, three };
    editor->keyboardPresetLastSelectedListIndex = 1;
    auto& flyout = open();
    EXPECT_EQ (flyout.presetNameEditor.getText(), "Keyboard Preset 3") << "the selected preset is applied on opening";
    flyout.presetNameEditor.clear();
    clickNow (flyout.saveButton);
    ASSERT_EQ (editor->keyboardPresets.size(), 3u);
    EXPECT_EQ (editor->keyboardPresets[2].name, "Keyboard Preset 2");
    EXPECT_EQ (flyout.presetBox.getSelectedId(), 4);
    EXPECT_EQ (editor->keyboardPresetLastSelectedListIndex, 2);

    const auto file = getAppDataDirectory().getChildFile (keyboardPresetLibraryFileName);
    // Read back from the file rather than from the editor, to show that the save reached the disk
    // together with the selection.
    auto load = loadKeyboardPresetLibraryFile (getAppDataDirectory(), {});
    EXPECT_EQ (load.presets.size(), 3u);
    EXPECT_EQ (load.lastSelected, 2);

    // Deleting the selected preset shows the one that took its place, or the last.
    flyout.presetBox.setSelectedId (2, juce::dontSendNotification);
    editor->keyboardPresetLastSelectedListIndex = 0;
    clickNow (flyout.deleteButton);
    ASSERT_EQ (editor->keyboardPresets.size(), 2u);
    EXPECT_EQ (editor->keyboardPresets[0].name, "Keyboard Preset 3");
    // Preset 3 has moved from index 1 to index 0, so the id stays 2 while the preset behind it is
    // another.
    EXPECT_EQ (flyout.presetBox.getSelectedId(), 2);
    EXPECT_EQ (loadKeyboardPresetLibraryFile (getAppDataDirectory(), {}).presets.size(), 2u);

    // The library holds at most 40: the oldest goes.
    editor->keyboardPresets.assign (40, one);
    editor->keyboardPresets[0].name = "oldest";
    flyout.presetNameEditor.setText ("newest");
    clickNow (flyout.saveButton);
    ASSERT_EQ (editor->keyboardPresets.size(), 40u);
    EXPECT_NE (editor->keyboardPresets[0].name, "oldest");
    EXPECT_EQ (editor->keyboardPresets.back().name, "newest");
    EXPECT_TRUE (file.existsAsFile());

    // A name cut to 120 characters at a space is saved as it reads back.
    const auto longName = juce::String::repeatedString ("n", 119);
    flyout.presetNameEditor.setText ("  " + longName + " and more");
    clickNow (flyout.saveButton);
    EXPECT_EQ (editor->keyboardPresets.back().name, longName);
    EXPECT_EQ (loadKeyboardPresetLibraryFile (getAppDataDirectory(), {}).presets.back().name, longName);
}

// Another window on the same settings folder saves presets meanwhile: saving
// or picking a preset here keeps them, and the selector shows them after ours.
TEST_F (ScreenKeyboardEditor, AnotherWindowsPresetsStayAndShowAfterASaveHere)
{
    const auto otherWindow = [] (const char* tag)
    {
        // A separate process shares nothing with this one but the library file, so what it saves
        // can reach this editor only through the disk. The tag and a running number form the
        // preset's name, as in "B-0".
        testing_support::ChildProcess saver ({ BRINDLEX_KEYBOARD_PRESET_SAVER, getAppDataDirectory().getFullPathName().toStdString(), tag, "1" });
        const auto end = saver.wait (60);
        // The process has ended by now, so its preset is in the file before this editor saves.
        EXPECT_EQ (end.exitStatus, std::optional<int> (0)) << saver.output();
    };
    const auto selectorTexts = [] (ScreenKeyboardFlyout& f)
    {
        juce::StringArray texts;
        for (int i = 0; i < f.presetBox.getNumItems(); ++i)
            texts.add (f.presetBox.getItemText (i));
        return texts;
    };
    auto& flyout = open();
    ASSERT_EQ (editor->keyboardPresets.size(), 2u) << "the factory presets";
    otherWindow ("B");

    flyout.presetNameEditor.setText ("FromA");
    clickNow (flyout.saveButton);
    // Foreign presets go after ours, so the indexes in use here do not move: FromA keeps index 2,
    // and B-0 gets 3.
    EXPECT_EQ (selectorTexts (flyout), juce::StringArray ({ "(none)", "melancholia", "a-new-day", "FromA", "B-0" }));
    EXPECT_EQ (flyout.presetBox.getText(), "FromA") << "ours stays selected";
    EXPECT_EQ (editor->keyboardPresetLastSelectedListIndex, 2);

    // Picking one saves the library too: what the other window saved since stays.
    otherWindow ("C");
    // Id 5 is index 3, which is B-0. The synchronous notification applies the preset and saves the
    // library within this call.
    flyout.presetBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (flyout.presetNameEditor.getText(), "B-0");
    EXPECT_EQ (flyout.chordSlotBoxes[0].getSelectedId(), 2) << "the other window's preset is applied";
    // C-0 was not there when the choice was made; it came in with the save that the choice caused.
    EXPECT_EQ (selectorTexts (flyout), juce::StringArray ({ "(none)", "melancholia", "a-new-day", "FromA", "B-0", "C-0" }));
    EXPECT_EQ (flyout.presetBox.getText(), "B-0");

    auto load = loadKeyboardPresetLibraryFile (getAppDataDirectory(), {});
    juce::StringArray names;
    for (const auto& p : load.presets)
        names.add (p.name);
    EXPECT_EQ (names, juce::StringArray ({ "melancholia", "a-new-day", "FromA", "B-0", "C-0" }));
    // The file has no "(none)" entry, so index 3 is B-0 directly.
    EXPECT_EQ (load.lastSelected, 3);
}

TEST_F (ScreenKeyboardEditor, FactoryPresetsSeedAnEmptyLibraryAndADamagedFileIsKeptAside)
{
    // Removes the editor from SetUp, so that the next one starts with the library written here.
    editor.reset();
    // The single item cannot be read as a preset, so nothing is left of the library and the
    // factory presets step in. Further down, a list with one good item keeps that item instead.
    FreshSettings::writeLibrary (R"({"items": [{"format": "newer", "name": "mine"}]})");
    makeEditor();
    ASSERT_EQ (editor->keyboardPresets.size(), 2u);
    EXPECT_EQ (editor->keyboardPresets[0].name, "melancholia");
    EXPECT_EQ (editor->keyboardPresetLastSelectedListIndex, 0);
    // Compared as text, because the file set aside must still hold exactly what was found.
    EXPECT_EQ (getAppDataDirectory().getChildFile (keyboardPresetLibraryBackupName).loadFileAsString(),
               R"({"items": [{"format": "newer", "name": "mine"}]})");
    EXPECT_EQ (loadKeyboardPresetLibraryFile (getAppDataDirectory(), {}).presets.size(), 2u) << "saved at once";

    // The user is told, as for a damaged settings file: in the status line
    // (a box on the landing screen) and in the diagnostics log.
    const auto library = getAppDataDirectory().getChildFile (keyboardPresetLibraryFileName);
    const auto told = library.getFullPathName() + " could not be read (an item that is no preset): kept as "
                    + keyboardPresetLibraryBackupName + " beside it; the factory presets are in its place.";
    // Waits, because the message is told on a later turn and not while the editor is being built.
    EXPECT_TRUE (pumpUntil ([this, told] { return editor->statusLabel.getText() == told; }, 5000)) << editor->statusLabel.getText();
    editor.reset();
    const auto log = brindlexStateFolder().getChildFile ("plugin-host-diagnostics.log");
    EXPECT_TRUE (log.loadFileAsString().contains (told)) << log.loadFileAsString();

    // Unreadable text, on the landing screen: a box says so, and a library
    // partly read keeps what it read.
    FreshSettings::writeLibrary ("{\"items\": [garbage");
    juce::StringArray boxes;
    // Built without makeEditor, which would add samples and so leave the landing screen; the box
    // appears only there.
    editor = std::make_unique<MainComponent>();
    // Setting the hook after construction is early enough, since the notice needs the message loop
    // and nothing has been pumped yet.
    editor->showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String& text) { boxes.add (title + ": " + text); };
    EXPECT_TRUE (pumpUntil ([&boxes] { return ! boxes.isEmpty(); }, 5000));
    // The backup from the first part of this test is still there, so the second one gets a number
    // in its name and the older file is not overwritten.
    EXPECT_EQ (boxes.joinIntoString ("\n"), juce::String (MainComponent::keyboardPresetsNotReadTitle) + ": " + library.getFullPathName()
                                                 + " could not be read (not valid JSON): kept as keyboard-presets.json(2).bak beside it; "
                                                   "the factory presets are in its place.");
    editor.reset();
    FreshSettings::writeLibrary (R"({"items": [{"name": "kept"}, 7]})");
    // Emptied after the old editor has gone, or its message would satisfy the wait below at once.
    boxes.clear();
    editor = std::make_unique<MainComponent>();
    editor->showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String& text) { boxes.add (title + ": " + text); };
    EXPECT_TRUE (pumpUntil ([&boxes] { return ! boxes.isEmpty(); }, 5000));
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_TRUE (boxes[0].endsWith ("the presets it held that could be read are kept.")) << boxes[0];
    // The 7 is dropped and "kept" stays alone: the factory presets are not mixed into a library
    // that was partly read.
    EXPECT_EQ (editor->keyboardPresets.size(), 1u);
    // The cleaned list is on disk too, so the next start finds a library it can read whole.
    EXPECT_EQ (loadKeyboardPresetLibraryFile (getAppDataDirectory(), {}).presets.size(), 1u);

    // A library read whole says nothing.
    editor.reset();
    boxes.clear();
    makeEditor();
    editor->showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String& text) { boxes.add (title + ": " + text); };
    // A fixed time, because the absence of a message cannot be waited for. This editor has
    // samples, so a message would go to the status line, which is checked along with the boxes.
    pump (400);
    EXPECT_TRUE (boxes.isEmpty()) << boxes.joinIntoString ("\n");
    EXPECT_FALSE (editor->statusLabel.getText().contains ("could not be read"));
}

TEST_F (ScreenKeyboardEditor, ExportAsksBeforeReplacingAndImportAppliesWithoutAdding)
{
    auto& flyout = open();
    const auto folder = testing_support::makeTempFolder ("export");
    // The name that an export to song.txt really uses, as the .txt is replaced by the preset
    // suffix.
    const auto existing = folder.getChildFile ("song.brindlex-keyboard-preset.json");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    int asked = 0;
    // Captured by reference in the hook below, so changing it later changes the next answer.
    bool answer = false;
    editor->askToConfirm = [&] (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)> onAnswer) {
        ++asked;
        onAnswer (answer);
    };
    KeyboardPreset preset;
    preset.name = "song";
    preset.c0 = 2;
    editor->writeKeyboardPresetExport (preset, folder.getChildFile ("song.txt"));
    EXPECT_EQ (asked, 1) << "the suffix names an existing file";
    // A declined export must leave the old content as it was, not an emptied file.
    EXPECT_EQ (existing.loadFileAsString(), "keep me");

    answer = true;
    editor->writeKeyboardPresetExport (preset, folder.getChildFile ("song.txt"));
    EXPECT_EQ (asked, 2);
    // The old text was no preset, so reading one here proves that the file was replaced.
    EXPECT_TRUE (readKeyboardPresetFile (existing).ok);

    // An ending of .json is accepted in any case and kept as typed, so no suffix is added.
    editor->writeKeyboardPresetExport (preset, folder.getChildFile ("fresh.JSON"));
    EXPECT_EQ (asked, 2) << "a new file needs no question";
    EXPECT_TRUE (folder.getChildFile ("fresh.JSON").existsAsFile());

    const auto sizeBefore = editor->keyboardPresets.size();
    preset.c0 = 100;
    preset.name = "imported";
    // Written with the library's own function, past the editor, so the count of questions is not
    // touched.
    ASSERT_TRUE (writeKeyboardPresetFile (preset, folder.getChildFile ("in.json")).wasOk());
    editor->importKeyboardPresetFile (folder.getChildFile ("in.json"));
    EXPECT_EQ (flyout.chordSlotBoxes[0].getSelectedId(), 100);
    EXPECT_EQ (flyout.presetNameEditor.getText(), "imported");
    // Importing fills the open call-out, but the preset joins the library only when it is saved.
    EXPECT_EQ (editor->keyboardPresets.size(), sizeBefore);
}

TEST_F (ScreenKeyboardEditor, ClearModeSwitchAndMidiHooks)
{
    auto& flyout = open();
    // Keys played with step length Off keep sounding until cleared; Clear releases them.
    flyout.stepLengthBox.setSelectedId (1, juce::sendNotificationSync);
    // Calls the keyboard's callback directly, as there is no window here to send pointer events
    // to.
    flyout.keyboard.onNoteDown (60);
    flyout.keyboard.onNoteDown (64);
    clickNow (flyout.arpButton); // arpeggiator: key-ups are ignored
    flyout.stepLengthBox.setSelectedId (1, juce::sendNotificationSync);
    flyout.keyboard.onNoteDown (60);
    flyout.keyboard.onNoteDown (72);
    // The 64 held before the mode switch is missing: the switch released it, and just the two keys
    // pressed since then sound.
    EXPECT_EQ (soundingVoices (*editor), (std::vector<int> { 60, 72 }));
    clickNow (flyout.clearButton);
    EXPECT_TRUE (soundingVoices (*editor).empty());

    // A mode switch stops a running chord loop: nothing is left showing "Stop".
    flyout.chordSlotBoxes[0].setSelectedId (2, juce::sendNotificationSync);
    clickNow (flyout.chordPlayButton);
    EXPECT_EQ (flyout.chordPlayButton.getButtonText(), "Stop");
    EXPECT_EQ (flyout.clockPeriod(), 2000);
    clickNow (flyout.seqButton);
    // All traces of the loop are checked one by one: the text, the toggle, the editor's flag and
    // the voices.
    EXPECT_EQ (flyout.chordPlayButton.getButtonText(), "Play");
    EXPECT_FALSE (flyout.chordPlayButton.getToggleState());
    EXPECT_FALSE (editor->screenKeyboardSequenceRunning);
    EXPECT_FALSE (anyVoiceActive (*editor));

    // MIDI fill and MIDI record exclude each other; a fill lands in its slot.
    clickNow (flyout.midiFillButton);
    // The hook is installed from opening on; this separate flag says whether incoming chords are
    // to be used.
    EXPECT_TRUE (readLocked (editor->midiChordFill, [] (auto& h) { return h.active; }));
    clickNow (flyout.midiRecordButton);
    EXPECT_FALSE (flyout.midiFillButton.getToggleState());
    EXPECT_TRUE (readLocked (editor->midiStepRecord, [] (auto& h) { return h.enabled; }));
    clickNow (flyout.midiFillButton);
    EXPECT_FALSE (flyout.midiRecordButton.getToggleState());
    std::function<void (int, int)> fill;
    {
        // The hook is copied under the lock and called after it is released. Called inside, it
        // would block for good if it took this mutex itself, as a std::mutex cannot be locked
        // twice by one thread.
        std::lock_guard lock (editor->midiChordFill.mutex);
        fill = editor->midiChordFill.hook;
        editor->midiChordFill.slot = 3;
    }
    fill (3, 5);
    EXPECT_EQ (flyout.chordSlotBoxes[3].getSelectedId(), 5);
    // A fill counts like a choice by hand and goes into the remembered state, so it survives
    // closing.
    EXPECT_EQ (editor->screenKeyboardState.c3, 5);
    fill (4, 5); // out of range: ignored
    // Unlike a slot out of range, a chord id out of range is not ignored but brought to the
    // highest one, 109.
    fill (0, 9000);
    EXPECT_EQ (flyout.chordSlotBoxes[0].getSelectedId(), 109);

    // External MIDI into the arpeggiator needs Hold.
    clickNow (flyout.arpButton);
    // Arpeggiator mode alone leaves the input off, although its hook is installed.
    EXPECT_FALSE (readLocked (editor->midiArpInput, [] (auto& h) { return h.enabled; }));
    clickNow (flyout.latchButton);
    EXPECT_TRUE (readLocked (editor->midiArpInput, [] (auto& h) { return h.enabled; }));
    // Switches Hold off, and with it the external input that depends on Hold.
    clickNow (flyout.allNotesOffButton);
    EXPECT_FALSE (flyout.latchButton.getToggleState());
    EXPECT_FALSE (readLocked (editor->midiArpInput, [] (auto& h) { return h.enabled; }));
}

namespace
{
// What opened content shows and has installed, in one line to compare.
std::string describeOpening (ScreenKeyboardFlyout& f, MainComponent& editor)
{
    // Kept content and new content are compared through this one string. State added to the flyout
    // is covered by the comparison only once it is written here.
    juce::String s;
    for (auto* b : { &f.latchButton, &f.arpButton, &f.seqButton, &f.rrButton, &f.sequencePlayButton, &f.midiRecordButton,
                     &f.chordPlayButton, &f.midiFillButton, &f.octaveDownButton, &f.octaveResetButton, &f.octaveUpButton })
        s << b->getButtonText() << (b->getToggleState() ? "+" : "-") << (b->isEnabled() ? " " : "(off) ");
    s << "keys shown " << (int) f.sampledKeysSwitch.getToggleState() << " |";
    for (auto* box : { &f.stepLengthBox, &f.chordSlotBoxes[0], &f.chordSlotBoxes[1], &f.chordSlotBoxes[2], &f.chordSlotBoxes[3],
                       &f.chordSpeedBox, &f.presetBox })
        s << " " << box->getText();
    s << " | name '" << f.presetNameEditor.getText() << "' " << f.stepLabel.getText();
    // The bounds count only while the ring is visible, since a hidden ring may keep old ones. They
    // depend on the flyout's size, so both sides have to be equally large.
    s << " | ring " << (f.softPlayHintRing.isVisible() ? f.softPlayHintRing.getBounds().toString() : juce::String ("hidden"));
    s << " | running " << (int) f.player.anyRunning() << " clock " << (int) f.clockRunning() << " sequencer "
      << (int) f.player.isSequencerMode() << " record " << (int) f.player.midiRecord << " steps "
      << (int) f.player.getSteps().size() << " held " << (int) f.player.getHeldKeys().size() << " latch "
      << (int) f.keyboard.latchEnabled << " marked " << f.keyboard.externalNotes.size();
    // A digit is 1 when the hook is installed. For chord fill and step record it must be idle as
    // well, so a session that ended while recording shows up as 0.
    s << " | hooks " << (int) readLocked (editor.midiChordFill, [] (auto& h) { return (bool) h.hook && ! h.active; })
      << (int) readLocked (editor.midiStepRecord, [] (auto& h) { return (bool) h.hook && ! h.enabled; })
      << (int) readLocked (editor.midiArpInput, [] (auto& h) { return (bool) h.hook; }) << (int) (bool) editor.onShowSampledKeysChanged
      << (int) (bool) editor.onKeyboardPresetsChanged << " running flag " << (int) editor.screenKeyboardSequenceRunning;
    return s.toStdString();
}
} // namespace

TEST_F (ScreenKeyboardEditor, ClosedContentOpensAgainAsNewContentWould)
{
    // No preset applied at opening: what a session leaves behind would stay.
    editor->keyboardPresets.clear();
    editor->keyboardPresetLastSelectedListIndex = -1;
    auto openWithHint = [this] (int hint) -> ScreenKeyboardFlyout& {
        editor->showEditorScreenKeyboardForCard (*editor->sampleCardAt (1), std::nullopt, hint);
        return *editor->screenKeyboardFlyout();
    };
    // The hints change in both directions and once stay the same (2 then 2), so a ring left over
    // from the earlier hint would show in the comparison.
    for (auto [hint, nextHint] : { std::pair { 2, 0 }, { 0, 1 }, { 1, 2 }, { 2, 2 } })
    {
        SCOPED_TRACE (std::to_string (hint) + " then " + std::to_string (nextHint));
        auto& first = openWithHint (hint);
        // Everything a session may leave that the remembered state does not hold.
        first.player.setSteps ({ 60, 64 });
        clickNow (first.sequencePlayButton);
        clickNow (first.midiRecordButton);
        // No key-up follows, so the session ends with a key still held.
        first.keyboard.onNoteDown (67);
        clickNow (first.chordPlayButton);
        // Ends the recording switched on above, as the two exclude each other, so both have been
        // in use during the session.
        clickNow (first.midiFillButton);
        first.presetNameEditor.setText ("left behind", juce::dontSendNotification);
        // Something must be running at the close, or the comparison would not test that it is
        // stopped.
        ASSERT_TRUE (first.player.anyRunning());
        // Opening before the old record has gone would make new content, and the check for the
        // same address would fail.
        closeAndSettle();

        auto& reopened = openWithHint (nextHint);
        EXPECT_EQ (&reopened, &first) << "the closed content is kept for the next call-out";
        EXPECT_FALSE (reopened.isTornDown());
        EXPECT_EQ (reopened.playHint, nextHint);
        // Taken while the call-out is open, because closing removes the hooks that the description
        // includes.
        const auto shown = describeOpening (reopened, *editor);
        closeAndSettle();

        // Built after the other has closed, because both install their hooks in the same editor.
        // It is destroyed at the end of the pass, before the next call-out opens.
        ScreenKeyboardFlyout fresh (*editor, nextHint);
        fresh.setSize (reopened.getWidth(), reopened.getHeight());
        EXPECT_EQ (shown, describeOpening (fresh, *editor));
    }
}
