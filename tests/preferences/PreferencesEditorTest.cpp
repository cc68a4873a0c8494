// The Preferences window as the editor opens it: one window at a time, its
// pages' state kept while it is open, Escape, the start-up scale, the text
// size across the editor, the panel's gear button and Reconnect.
#include "FakeHardwareLink.h"
#include "PreferencesInEditor.h"

#include "editor/BrindlexMenuBar.h"
#include "editor/EditorFileChooser.h"
#include "editor/EditorFiles.h"
#include "editor/EditorTestDriving.h"
#include "editor/SampleCardComponent.h"
#include "preferences/PreferencesWindow.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

// The placeholder panel, recording the text scale it is handed.
class RecordingPanel : public AutosamplerPlaceholderPanel
{
public:
    // Each call appends, so a test can check how often the panel was told as well as which values
    // it got.
    void setUiScale (float scale) override { scales.push_back (scale); }
    std::vector<float> scales;
};
} // namespace

// content() looks the window up afresh on each call, so the same expression reads the first window
// before Escape and the second one after it. The tabs reference and the first pointer belong to
// the first window and must not be used once it has closed.
TEST_F (PreferencesInEditor, TheCommandTwiceKeepsOneWindowWithItsUnsavedLoopValues)
{
    ASSERT_TRUE (MainComponent::isMenuCommandAvailable (MenuCommandIds::preferences));
    editor->handleMenuCommand (MenuCommandIds::preferences);
    pump();
    auto* first = editor->getPreferencesWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getName(), "Preferences");
    EXPECT_EQ (first->getWidth(), 560);
    EXPECT_EQ (first->getHeight(), 600);

    auto& tabs = content().tabs;
    ASSERT_EQ (tabs.getNumTabs(), 4);
    const juce::StringArray titles { "Audio & MIDI", "UI scale", "Loop", "Privacy" };
    EXPECT_EQ (tabs.getTabNames(), titles);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getTabbedButtonBar().getThickness(), 28);

    tabs.setCurrentTabIndex (2);
    // The synchronous notification runs the page's handler before the call returns, so Apply can
    // be checked on the next line. With the end at 85, a start of 33 leaves a span of 52 points,
    // wide enough that the end is not moved.
    content().loopTab->rangeSlider.setMinValue (33, juce::sendNotificationSync);
    ASSERT_TRUE (content().loopTab->applyButton.isEnabled());

    editor->handleMenuCommand (MenuCommandIds::preferences);
    pump();
    // The same pointer alone would not show that the pages survived. The selected tab and the
    // unsaved 33 below would be lost if the command rebuilt the content.
    EXPECT_EQ (editor->getPreferencesWindow(), first);
    EXPECT_EQ (content().tabs.getCurrentTabIndex(), 2);
    EXPECT_EQ (content().loopTab->rangeSlider.getMinValue(), 33.0);
    EXPECT_TRUE (content().loopTab->applyButton.isEnabled());

    // Escape closes it like the close button; nothing was stored.
    juce::Component::SafePointer<juce::Component> watch (first);
    // keyPressed is public and virtual in juce::Component, so the call through the base type needs
    // no keyboard focus and still reaches the window's own handling.
    EXPECT_TRUE (static_cast<juce::Component*> (first)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    // A SafePointer turns null when its component is deleted, so this tells a destroyed window
    // from one that is only hidden.
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (editor->getPreferencesWindow(), nullptr);
    EXPECT_FALSE (getUserSettings()->containsKey ("helixEasyLoopStartPct"));

    // A new opening reads the stored values again.
    editor->handleMenuCommand (MenuCommandIds::preferences);
    pump();
    EXPECT_EQ (content().tabs.getCurrentTabIndex(), 0);
    content().tabs.setCurrentTabIndex (2);
    ASSERT_NE (content().loopTab, nullptr);
    // With nothing stored the page shows its default start of 40; the 33 went with the first
    // window.
    EXPECT_EQ (content().loopTab->rangeSlider.getMinValue(), 40.0);
}

TEST_F (PreferencesInEditor, ThePanelsGearButtonOpensTheWindowOnAudioAndMidi)
{
    auto panel = std::make_unique<RecordingPanel>();
    // The editor takes ownership below, so this pointer is good only while the panel stays
    // installed.
    auto* raw = panel.get();
    editor->installAutosamplerPanel (std::move (panel));
    // Installing the panel is what sets this callback. The test calls it directly in place of a
    // click on the gear.
    ASSERT_TRUE (raw->onOpenPreferences != nullptr);
    raw->onOpenPreferences();
    pump();
    ASSERT_NE (editor->getPreferencesWindow(), nullptr);
    EXPECT_EQ (content().tabs.getCurrentTabIndex(), 0);

    // Closing without a hardware link skips the panel steps.
    editor->getPreferencesWindow()->closeButtonPressed();
    EXPECT_EQ (editor->getPreferencesWindow(), nullptr);
}

TEST_F (PreferencesInEditor, ClosingHandsThePanelItsDevicesUnlessARunHoldsThem)
{
    FakeMidiOutputs midi;
    auto link = std::make_unique<prefs_test::FakeHardwareLink> (midi);
    auto* fake = link.get();
    editor->autosamplerHardwareLink = std::move (link);
    editor->hardwareMidiOutputs = std::make_shared<FakeMidiOutputs>();

    editor->handleMenuCommand (MenuCommandIds::preferences);
    // There is no pump in this test: the window and its page must exist when the command returns,
    // and closing must take effect within the call.
    ASSERT_NE (content().audioMidiTab->inputSelector, nullptr);
    editor->getPreferencesWindow()->userTriedToCloseWindow();
    EXPECT_EQ (editor->getPreferencesWindow(), nullptr);
    EXPECT_EQ (fake->syncs.size(), 1u);
    EXPECT_EQ (fake->stripRefreshes, 1);

    // Set before the window opens, so the run is active both on opening and on closing.
    fake->runActive = true;
    editor->handleMenuCommand (MenuCommandIds::preferences);
    editor->getPreferencesWindow()->userTriedToCloseWindow();
    // The counts add up over both closings, so staying at 1 means the second one neither synced
    // the devices nor refreshed the strip.
    EXPECT_EQ (fake->syncs.size(), 1u);
    EXPECT_EQ (fake->stripRefreshes, 1);
}

TEST_F (PreferencesInEditor, ReconnectStoresTheOutputSetup)
{
    ASSERT_TRUE (openFakeOutput (*editor));
    pump (100);
    editor->handleMenuCommand (MenuCommandIds::preferences);
    auto* page = content().audioMidiTab.get();
    ASSERT_NE (page->outputSelector, nullptr);
    // The device picked in the selector, as the user does.
    auto setup = editor->playbackEngine.getAudioDeviceSetup();
    // Picks whichever of the two rates is not in use, so the set-up really changes whatever rate
    // the fake device opened with: 44100 becomes 48000, anything else becomes 44100.
    setup.sampleRate = setup.sampleRate == 44100.0 ? 48000.0 : 44100.0;
    // JUCE returns an empty string when the set-up was accepted and an error text otherwise.
    ASSERT_EQ (editor->playbackEngine.setAudioDeviceSetup (setup, true), "");
    pump (100);
    // The device change may itself have stored the set-up. The pump above delivers its pending
    // notifications first, and removing the key then means that finding it again shows a store
    // made after this point.
    getUserSettings()->removeValue ("audioDeviceSetupXml");
    page->reconnectButton.triggerClick();
    // triggerClick only posts a message, so the loop has to run before the button's handler does
    // anything.
    EXPECT_TRUE (pumpUntil ([] { return getUserSettings()->containsKey ("audioDeviceSetupXml"); }, 10000));
    EXPECT_TRUE (getUserSettings()->getValue ("audioDeviceSetupXml").contains ("Fake"));
}

TEST_F (PreferencesInEditor, TextSizeReFontsTheEditorWhileTheWindowKeepsItsSize)
{
    auto panel = std::make_unique<RecordingPanel>();
    auto* recording = panel.get();
    editor->installAutosamplerPanel (std::move (panel));
    // One sample is enough to give the editor a card whose text scale can be checked.
    editor->samples = { silentSample ("a", 60) };
    editor->rebuildSampleCards();
    pump();
    auto* card = editor->sampleCardAt (0);
    ASSERT_NE (card, nullptr);
    const auto headerFont = editor->exportTargetLabel.getFont().getHeight();
    // Drops whatever the panel was told while it was installed, so the exact comparison below
    // counts only the calls made by the text size change.
    recording->scales.clear();

    editor->handleMenuCommand (MenuCommandIds::preferences);
    auto* prefs = editor->getPreferencesWindow();
    content().tabs.setCurrentTabIndex (1);
    // The item id is the percentage itself: 125 is stored as 125.0 and reaches the editor as
    // 1.25f. That value and 0.75f are exact in a float, so plain equality works.
    content().uiScaleTab->textSizeBox.setSelectedId (125, juce::sendNotificationSync);
    pump();

    EXPECT_EQ (getUserSettings()->getDoubleValue ("uiTextScalePct"), 125.0);
    EXPECT_EQ (card->textScale, 1.25f);
    EXPECT_EQ (recording->scales, std::vector<float> { 1.25f });
    EXPECT_GT (editor->exportTargetLabel.getFont().getHeight(), headerFont);
    EXPECT_EQ (editor->getBrindlexLookAndFeel().textScale, 1.25f);
    EXPECT_EQ (prefs->getWidth(), 560);
    EXPECT_EQ (prefs->getHeight(), 600);

    // The next opening preselects it; the window still opens at 560 x 600.
    prefs->closeButtonPressed();
    editor->handleMenuCommand (MenuCommandIds::preferences);
    content().tabs.setCurrentTabIndex (1);
    EXPECT_EQ (content().uiScaleTab->textSizeBox.getText(), "125%");
    EXPECT_EQ (editor->getPreferencesWindow()->getHeight(), 600);

    // The window scale goes to applyUiScale and is stored.
    content().uiScaleTab->scaleBox.setSelectedId (75, juce::sendNotificationSync);
    pump();
    EXPECT_EQ (getUserSettings()->getDoubleValue ("uiScalePct"), 75.0);
    EXPECT_EQ (editor->getBrindlexLookAndFeel().uiScale, 0.75f);
}

// This test does not use the fixture, because the fixture's editor already exists when a test body
// starts. Here the value must be in the settings before the editor is constructed, so each case
// builds its own.
TEST (PreferencesStartUp, StoredScalesSnapToTheirSteps)
{
    struct Case
    {
        double stored, expected;
    };
    // The window scale goes to the nearest of 75, 100 and 125, and a value halfway between two
    // steps takes the lower one: 87.5 gives 75 and 112.5 gives 100, while 113 gives 125.
    const Case windowScales[] = { { 90, 100 }, { 87.5, 75 }, { 112.5, 100 }, { 113, 125 }, { 100, 100 } };
    // The text size has a different rule for the halfway value: 112.5 goes up to 125, and only
    // something below it, such as 112.4, falls to 100.
    const Case textScales[] = { { 112.5, 125 }, { 112.4, 100 } };
    for (const auto& c : windowScales)
    {
        getUserSettings()->clear();
        getUserSettings()->setValue ("uiScalePct", c.stored);
        {
            MainComponent editor;
            pump (50);
            // The snapped value is written back to the settings, not just applied to the running
            // editor.
            EXPECT_EQ (getUserSettings()->getDoubleValue ("uiScalePct"), c.expected) << c.stored;
            EXPECT_EQ (editor.getUiScale(), (float) (c.expected / 100.0)) << c.stored;
        }
    }
    for (const auto& c : textScales)
    {
        getUserSettings()->clear();
        getUserSettings()->setValue ("uiTextScalePct", c.stored);
        {
            MainComponent editor;
            pump (50);
            EXPECT_EQ (getUserSettings()->getDoubleValue ("uiTextScalePct"), c.expected) << c.stored;
        }
    }
    getUserSettings()->clear();
    saveSettingsNow();
}

TEST_F (PreferencesInEditor, ASecondChooserReplacesTheFirst)
{
    editor->handleMenuCommand (MenuCommandIds::openSession);
    ASSERT_TRUE (pumpUntil ([] { return shownFileBrowser() != nullptr; }, 5000));
    // Held as a SafePointer because the second command destroys this chooser, and the wait below
    // depends on seeing that happen.
    juce::Component::SafePointer<juce::Component> first (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (first.getComponent(), nullptr);
    EXPECT_EQ (first->getName(), "Open Brindlex Session");

    editor->handleMenuCommand (MenuCommandIds::loadProfile);
    // Both conditions are needed: a visible file browser alone could still be the first chooser's.
    ASSERT_TRUE (pumpUntil ([&] { return first == nullptr && shownFileBrowser() != nullptr; }, 5000));
    auto* second = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getName(), "Load Profile");
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    // Ends the second chooser with result 0, and the pump lets its modal callbacks run before
    // TearDown destroys the editor.
    second->exitModalState (0);
    pump (100);
}
