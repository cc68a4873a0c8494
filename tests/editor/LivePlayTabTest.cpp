// The Live Play tab in a window like the main one, on a fresh settings folder:
// the user opens the tab, rescans, picks mode, reverb, mono and fades, plays
// from a (fake) MIDI keyboard, turns the preview volume down and scrolls the
// cards. Clicks go through the window's peer, so only what shows can be hit.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/FakeMidiInputs.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using editor_test::captureWindowImage;
using editor_test::loopedNote;
using editor_test::pump;
using editor_test::pumpUntil;
using editor_test::saveTestArtefact;

// A left click as the window system delivers it.
void clickThroughPeer (juce::Component& target)
{
    // A failed ASSERT returns from this helper only. The calling test goes on, so a hidden control
    // is reported here and again by the checks that relied on the click.
    ASSERT_TRUE (target.isShowing()) << target.getName();
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer takes positions in the window's coordinates, so the target's centre is mapped to
    // the top-level component. The event then goes to whatever lies on top at that point.
    const auto at = target.getTopLevelComponent()->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    // Static, so the stamps keep rising across calls: each event is 40 ms after the last, and the
    // presses of two successive clicks are 120 ms apart whatever the real time between them.
    static juce::int64 time = juce::Time::currentTimeMillis();
    // A move without buttons puts the mouse over the target first, then come the press and the
    // release at the same spot, which together make the click.
    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                       juce::ModifierKeys() })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, time += 40);
    pump (30);
}

// Each test gets its own settings home and a visible window around a whole editor. The environment
// must be switched before the settings are opened, and the window closed before it is switched
// back.
class LivePlayTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops settings opened by an earlier test in this process. Left open, they would go on
        // using the old location.
        appProperties().closeFiles();
        // The environment belongs to the whole process, so both values are kept for TearDown to
        // put back.
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        previousConfigHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        const auto home = testing_support::makeTempFolder ("live-play-home");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Both variables lead into the same temporary folder, so it makes no difference which of
        // them a settings path is built from.
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        appProperties().setStorageParameters (makeSettingsOptions());
        // Proves that the redirection took effect before anything is written. If this fails, the
        // test body is skipped but TearDown still runs, with a null window.
        ASSERT_FALSE (getAppDataDirectory().exists());
        // The guided tours dismissed: their overlay would take these clicks.
        getUserSettings()->setValue ("firstRunGuidedToursNeverAutoShow", true);

        window = std::make_unique<juce::DocumentWindow> ("Brindlex", juce::Colours::black,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        // Created raw because setContentOwned hands it to the window, which deletes it. The
        // content also sizes the window at first, so the final bounds are set afterwards.
        editor = new MainComponent();
        window->setContentOwned (editor, true);
        window->setBounds (0, 0, 1400, 900);
        window->setVisible (true);
        pump (300);
    }

    void TearDown() override
    {
        // The window takes the editor with it while the settings still point at the temporary
        // folder, so whatever closing saves stays out of the real home. Only then are the files
        // closed and the variables restored.
        window.reset();
        pump (50);
        appProperties().closeFiles();
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
        appProperties().setStorageParameters (makeSettingsOptions());
    }

    void screenshot (const juce::String& name)
    {
        editor->repaint();
        pump (300);
        const auto image = captureWindowImage (*window);
        ASSERT_TRUE (image.isValid());
        ASSERT_TRUE (saveTestArtefact (image, "live-play-" + name));
    }

    std::unique_ptr<juce::DocumentWindow> window;
    // Owned by the window: null before SetUp and dangling once TearDown has reset the window.
    MainComponent* editor = nullptr;
    juce::String previousHome, previousConfigHome;
};
} // namespace

// One long session in which later steps build on earlier ones: the note near the end needs the
// Launchkey route, the samples and live play set up before it.
TEST_F (LivePlayTab, TheUserSetsUpLivePlayAndPlaysFromAKeyboard)
{
    // Controls as the editor starts them.
    EXPECT_EQ (editor->livePlayModeBox.getSelectedId(), 1);
    EXPECT_TRUE (editor->liveFadeInToggle.getToggleState());
    EXPECT_TRUE (editor->liveFadeOutToggle.getToggleState());
    EXPECT_EQ (editor->liveAttackSlider.getValue(), 8.0);
    EXPECT_EQ (editor->liveReleaseSlider.getValue(), 320.0);
    EXPECT_TRUE (editor->reverbButtons[0].getToggleState());
    EXPECT_FALSE (editor->livePlayEnabled.load());
    EXPECT_FALSE (editor->reverbCombo.isVisible());
    {
        // These fields are read under the source's own mutex. The block ends the lock before the
        // editor is driven again, since its controls change the same fields.
        auto& source = editor->playbackEngine.source;
        const std::lock_guard lock (source.mutex);
        EXPECT_EQ (source.reverbLevel, 0);
        EXPECT_TRUE (source.attackEnabled);
        EXPECT_EQ (source.releaseMs, 320.0f);
    }

    auto owned = std::make_unique<FakeMidiInputs>();
    // A plain pointer kept before ownership moves to the editor, so the test can still change the
    // devices and reach the ports. It is valid only while the editor keeps the object.
    auto* inputs = owned.get();
    inputs->setDevices ({ juce::MidiDeviceInfo ("Keystation", "kbd") });
    editor->setMidiInputDevices (std::move (owned));

    // A set as an import leaves it: live play switches on.
    for (int root : { 36, 48, 60, 72, 84 })
        editor->samples.push_back (loopedNote (root));
    // The samples were pushed straight into the vector, so the cards have to be rebuilt before
    // they can be focused or looked up.
    editor->rebuildSampleCards();
    editor->focusSample (0);
    editor->playbackEngine.source.prepareToPlay (512, 48000.0);
    editor->resumeLivePlay (true);
    editor->resized();
    pump (100);
    EXPECT_TRUE (editor->livePlayEnabled.load());

    clickThroughPeer (editor->expertModeButton);
    auto* tab = editor->expertTabs.getTabButton (0);
    ASSERT_NE (tab, nullptr);
    clickThroughPeer (*tab);
    ASSERT_EQ (editor->expertHeaderTabIndex, 0);
    // The casts give the braced list one element type. isShowing also requires visible parents, so
    // a control on a tab that is not open would fail.
    for (juce::Component* c : { (juce::Component*) &editor->midiInputBox, (juce::Component*) &editor->rescanMidiButton,
                                (juce::Component*) &editor->livePlayModeBox, (juce::Component*) &editor->liveAttackSlider,
                                (juce::Component*) &editor->roundRobinToggle, (juce::Component*) &editor->reverbButtons[3] })
        EXPECT_TRUE (c->isShowing());
    EXPECT_EQ (editor->midiInputBox.getText(), "All MIDI Inputs");
    screenshot ("tab");

    // A second keyboard is plugged in and found by Rescan.
    inputs->setDevices ({ juce::MidiDeviceInfo ("Keystation", "kbd"), juce::MidiDeviceInfo ("Launchkey", "lk") });
    clickThroughPeer (editor->rescanMidiButton);
    EXPECT_EQ (editor->statusLabel.getText(), "MIDI inputs rescanned.");
    // The two keyboards plus the "All MIDI Inputs" entry, which is still selected, so both ports
    // are started.
    EXPECT_EQ (editor->midiInputBox.getNumItems(), 3);
    EXPECT_EQ (inputs->startedNames(), juce::StringArray ({ "Keystation", "Launchkey" }));

    // Only the Launchkey: picked in the chooser.
    editor->midiInputBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (inputs->startedNames(), juce::StringArray ({ "Launchkey" }));
    EXPECT_EQ (editor->statusLabel.getText(), "MIDI Route: Editor Live Play (1 input(s)).");

    // Reverb High, twice: the radio button stays on.
    clickThroughPeer (editor->reverbButtons[3]);
    clickThroughPeer (editor->reverbButtons[3]);
    EXPECT_TRUE (editor->reverbButtons[3].getToggleState());
    EXPECT_FALSE (editor->reverbButtons[0].getToggleState());

    clickThroughPeer (editor->liveMonoMonitorToggle);
    EXPECT_EQ (editor->liveMonoMonitorToggle.findColour (juce::ToggleButton::textColourId), juce::Colour (0xffffb366));
    // The tab's layout shows no Fade switches; profiles and sessions set them.
    editor->liveFadeInToggle.setToggleState (false, juce::sendNotificationSync);

    // The ids run one ahead of the source's mode: id 3 here gives livePlayMode 2 below.
    editor->livePlayModeBox.setSelectedId (3, juce::sendNotificationSync); // "One shot once"
    EXPECT_FALSE (editor->loopModeEnabled);
    editor->liveReleaseSlider.setValue (1000.0, juce::sendNotificationSync);
    {
        auto& source = editor->playbackEngine.source;
        const std::lock_guard lock (source.mutex);
        // The level is the index of the chosen reverb button, 0 at the start and 3 now.
        EXPECT_EQ (source.reverbLevel, 3);
        EXPECT_TRUE (source.monoMonitoring);
        EXPECT_FALSE (source.attackEnabled);
        EXPECT_EQ (source.livePlayMode, 2);
        EXPECT_EQ (source.releaseMs, 1000.0f);
    }
    clickThroughPeer (editor->liveMonoMonitorToggle);
    EXPECT_EQ (editor->liveMonoMonitorToggle.findColour (juce::ToggleButton::textColourId), juce::Colour (0xfff0f0f2));

    // A key on the Launchkey plays the 72 sample and lights its card.
    auto* port = inputs->startedPorts().front();
    // The note comes from the port's own thread, so the editor sees it later and the test waits
    // for it. Of the roots 36, 48, 60, 72 and 84, note 73 is 1 from 72 and 11 from 84, hence index
    // 3.
    port->sendFromOwnThread ({ juce::MidiMessage::noteOn (1, 73, (juce::uint8) 90) });
    port->waitUntilSent();
    ASSERT_TRUE (pumpUntil ([this] { return editor->lastLiveNote == 73; }, 5000));
    EXPECT_EQ (editor->lastLiveSampleIndex, 3);
    EXPECT_TRUE (editor->sampleCardAt (3)->playing);
    EXPECT_FALSE (editor->sampleCardAt (2)->playing);
    screenshot ("playing");

    // The preview volume down to silence.
    editor->editorPreviewGainSlider.setValue (0.0, juce::sendNotificationSync);
    // The gain is held twice, by the playback engine and by the editor, and the slider must move
    // both.
    EXPECT_EQ (editor->playbackEngine.outputGain.load(), 0.0f);
    EXPECT_EQ (editor->editorPreviewGain.load(), 0.0f);
    EXPECT_EQ (editor->editorPreviewGainSlider.getTextFromValue (0.5), "0.500x");

    // Scrolling the cards shows which card is at the top, then hides again.
    editor->cardsViewport.setViewPosition (0, editor->sampleCardAt (2)->getY() + 4);
    pump (60);
    EXPECT_TRUE (editor->scrollIndexToast.isVisible());
    EXPECT_EQ (editor->scrollIndexToast.indexText, "Sample 3 of 5");
    screenshot ("scrolled");
    EXPECT_TRUE (pumpUntil ([this] { return ! editor->scrollIndexToast.isVisible(); }, 3000));
}

TEST (ScrollIndexToast, CardAtTheTopAndToastWidth)
{
    // Cards start at 8 with gaps of 8, and a card of height 0 takes neither room nor gap. A card's
    // bottom is exclusive: 207 is still card 0, while 208 and 212 already give card 2. Past the
    // end, the last card is kept.
    const std::vector<int> heights { 200, 0, 200, 200 };
    struct Case { int viewTop, index; };
    // Cards at 8..208, (none), 216..416, 424..624.
    for (auto c : { Case { 0, 0 }, Case { 207, 0 }, Case { 208, 2 }, Case { 212, 2 }, Case { 420, 3 }, Case { 5000, 3 } })
        EXPECT_EQ (scrollToastCardIndex (heights, c.viewTop), c.index) << c.viewTop;
    // With no card of any height the answer falls back to 0.
    EXPECT_EQ (scrollToastCardIndex ({ 0, 0 }, 50), 0);

    // The toast is 28 wider than its text, held between 100 and 560: 71 gives 99 and is raised to
    // 100, 200 gives 228, and 600 gives 628 and is cut to 560.
    for (auto [text, width] : { std::pair { 40, 100 }, std::pair { 71, 100 }, std::pair { 72, 100 },
                                std::pair { 200, 228 }, std::pair { 531, 559 }, std::pair { 600, 560 } })
        EXPECT_EQ (scrollToastWidth (text), width) << text;
}
