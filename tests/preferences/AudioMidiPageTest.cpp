// The Audio & MIDI page over fake device types and fake MIDI outputs: the MIDI
// list and choice, the hardware input at opening and closing, and what a
// running capture keeps the page from touching.
#include "FakeHardwareLink.h"

#include "settings/AppSettings.h"
#include "preferences/PreferencesWindow.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using prefs_test::FakeHardwareLink;

// Delivers what JUCE posts instead of calling at once, such as change messages of a device manager
// and triggerClick. Checks that depend on these must come after a call to this.
void pumpInAudioMidiPage (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Gives each test empty user settings, an open fake output and a MIDI fake. Pages refer to these
// members and their reconnect callback captures the fixture, so a page must be destroyed before
// the test object; the tests keep them as locals.
class AudioMidiPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared and saved both before and after a test, so a device or port stored by one test
        // cannot decide what the next one opens.
        getUserSettings()->clear();
        saveSettingsNow();
        // openOutput returns an error text, empty on success. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_EQ (output.openOutput (48000.0), "");
    }

    void TearDown() override
    {
        getUserSettings()->clear();
        saveSettingsNow();
    }

    // `link` may be null, which stands for a page without a hardware panel. The caller owns the
    // page.
    std::unique_ptr<AudioMidiPrefsTab> makePage (AutosamplerHardwareLink* link)
    {
        auto page = std::make_unique<AudioMidiPrefsTab> (link, output.manager, [this] { ++reconnects; }, midi);
        // Setting a size runs the layout, so positions can be read as soon as the page is
        // returned.
        page->setSize (532, 572);
        return page;
    }

    source_test::FakeDevices output;
    FakeMidiOutputs midi;
    int reconnects = 0;
};
} // namespace

TEST_F (AudioMidiPage, NoMidiOutputsShowsThePlaceholderWithNothingSelected)
{
    FakeHardwareLink link (midi);
    auto page = makePage (&link);
    // The placeholder is an ordinary item of the box. A selected id of 0 is JUCE's value for
    // "nothing selected", so the item is listed but not chosen.
    ASSERT_EQ (page->midiOutputBox.getNumItems(), 1);
    EXPECT_EQ (page->midiOutputBox.getItemText (0), "(No MIDI outputs)");
    EXPECT_EQ (page->midiOutputBox.getSelectedId(), 0);

    // Choosing the placeholder reaches nothing.
    page->midiOutputBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (link.refills, 0);
    EXPECT_EQ (midi.opens, 0);
}

TEST_F (AudioMidiPage, ThePickedPortOpensInThePanelAndNoSettingIsWritten)
{
    midi.add ("Synth One", "port-1");
    midi.add ("", "port-2");
    midi.add ("Synth Three", "port-3");
    FakeHardwareLink link (midi);
    // Set directly on the link, so a port counts as open without adding to the counters checked
    // below.
    link.openIdentifier = "port-3";

    auto page = makePage (&link);
    ASSERT_EQ (page->midiOutputBox.getNumItems(), 3);
    // A port without a name shows its identifier; the open port is preselected.
    EXPECT_EQ (page->midiOutputBox.getItemText (1), "port-2");
    EXPECT_EQ (page->midiOutputBox.getSelectedItemIndex(), 2);

    // The synchronous notification runs the page's handler before this call returns, so the
    // counters can be read at once.
    page->midiOutputBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    // The port list is read anew once per choice, before the port opens. The list on show may be
    // out of date by then.
    EXPECT_EQ (link.refills, 1);
    EXPECT_EQ (link.openIdentifier, "port-2");
    EXPECT_EQ (midi.openPorts(), 1);
    // The choice lives in the panel only; the page must not store it under this key.
    EXPECT_FALSE (getUserSettings()->containsKey ("autosamplerHardwareMidiOutIdentifier"));

    // An open port the list does not hold preselects the first, opening nothing.
    link.openIdentifier = "gone";
    // Counters are compared with a value taken just before the step, since earlier steps of the
    // test have opened ports too.
    const int opensBefore = midi.opens;
    auto second = makePage (&link);
    EXPECT_EQ (second->midiOutputBox.getSelectedItemIndex(), 0);
    EXPECT_EQ (midi.opens, opensBefore);
}

TEST_F (AudioMidiPage, APortThatWentAwayOpensNothingAndTheListSaysSo)
{
    midi.add ("Synth A", "a");
    midi.add ("Synth B", "b");
    midi.add ("Synth C", "c");
    FakeHardwareLink link (midi);
    // selectAndOpenMidiOutput takes an index into the panel's own list, so that list must be
    // filled first.
    link.refillHardwareDeviceLists();
    ASSERT_TRUE (link.selectAndOpenMidiOutput (2));
    const int opensBefore = midi.opens;

    auto page = makePage (&link);
    ASSERT_EQ (page->midiOutputBox.getText(), "Synth C");
    // "Synth B" is unplugged while the list still shows it.
    midi.devices.remove (1);
    // Index 1 is "Synth B" in the list on show, but after the removal index 1 of the real devices
    // is "Synth C". A page that passed the index on would open the wrong port, so the choice has
    // to be matched to the device itself.
    page->midiOutputBox.setSelectedItemIndex (1, juce::sendNotificationSync);

    EXPECT_EQ (midi.opens, opensBefore) << "another port was opened in its place";
    EXPECT_EQ (link.openIdentifier, "c");
    // The failed choice also refreshes the box: two entries are left and the selection goes back
    // to the port that is still open.
    ASSERT_EQ (page->midiOutputBox.getNumItems(), 2);
    EXPECT_EQ (page->midiOutputBox.getText(), "Synth C");
    EXPECT_TRUE (page->noticeLabel.isVisible());
    EXPECT_TRUE (page->noticeLabel.getText().contains ("\"Synth B\" is no longer available"));
    // The notice takes up room in the column, so the footer must move below it and not be covered.
    EXPECT_GE (page->footerLabel.getY(), page->noticeLabel.getBottom());

    // A port that is there opens and clears the notice.
    page->midiOutputBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (link.openIdentifier, "a");
    EXPECT_FALSE (page->noticeLabel.isVisible());
}

TEST_F (AudioMidiPage, OpeningReopensTheHardwareInputAndClosingMovesThePreview)
{
    FakeHardwareLink link (midi);
    // The input must already be open, or there would be nothing for the page to stop and reopen.
    ASSERT_EQ (link.openInput(), "");
    const int opensBefore = link.devices.script->opens;
    const int stopsBefore = link.callback.stops;

    {
        auto content = std::make_unique<PreferencesContent> (
            PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr, nullptr, 1.0f, 1.0f);
        // A plain pointer into the content. It stays valid when the content moves into the window
        // below, because only the ownership changes.
        auto* page = content->audioMidiTab.get();
        // The input was stopped and opened again from the stored set-up.
        EXPECT_GT (link.callback.stops, stopsBefore);
        EXPECT_GT (link.devices.script->opens, opensBefore);
        EXPECT_EQ (link.savedInputApplied, 1);
        ASSERT_NE (page->inputSelector, nullptr);
        EXPECT_TRUE (page->inputSelector->isEnabled());
        EXPECT_TRUE (page->midiOutputBox.isEnabled());

        // Declared before the window that points to it, so it is destroyed after the window.
        juce::Component editor;
        PreferencesWindow window (&editor, std::move (content));
        window.closeButtonPressed();
        // One entry is recorded per move of the preview. Its value tells whether the preview's
        // callback goes along, here true.
        ASSERT_EQ (link.syncs.size(), 1u);
        EXPECT_TRUE (link.syncs[0]);
        EXPECT_EQ (link.stripRefreshes, 1);
    }

    // The hardware source: the preview is moved without its callback.
    link.previewAttached = false;
    auto content = std::make_unique<PreferencesContent> (
        PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr, nullptr, 1.0f, 1.0f);
    // Called directly, with no window around the content. The second entry then shows the other
    // case, a move without the callback.
    content->audioMidiTab->windowClosing();
    ASSERT_EQ (link.syncs.size(), 2u);
    EXPECT_FALSE (link.syncs[1]);
}

TEST_F (AudioMidiPage, ARunningCaptureKeepsItsInputDeviceAndMidiPort)
{
    midi.add ("Synth A", "a");
    midi.add ("Synth B", "b");
    FakeHardwareLink link (midi);
    ASSERT_EQ (link.openInput(), "");
    link.refillHardwareDeviceLists();
    ASSERT_TRUE (link.selectAndOpenMidiOutput (0));
    // Kept to compare later: the same pointer, together with unchanged open and close counts,
    // shows that the device was never replaced.
    auto* device = link.devices.manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    // Taken after the input and the port were opened above, so that set-up does not count as
    // interference by the page.
    const int closesBefore = link.devices.script->closes;
    const int opensBefore = link.devices.script->opens;
    const int stopsBefore = link.callback.stops;
    // Must be set before the content is built, since building the page is what stops and reopens
    // the input when no run is active.
    link.runActive = true;

    auto content = std::make_unique<PreferencesContent> (
        PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr, nullptr, 1.0f, 1.0f);
    auto* page = content->audioMidiTab.get();
    ASSERT_NE (page->inputSelector, nullptr);
    EXPECT_FALSE (page->inputSelector->isEnabled());
    EXPECT_FALSE (page->midiOutputBox.isEnabled());
    EXPECT_TRUE (page->noticeLabel.isVisible());
    EXPECT_TRUE (page->noticeLabel.getText().contains ("running"));

    // A disabled box still accepts a selection made from code, so this reaches the handler and
    // shows that it refuses by itself during a run.
    page->midiOutputBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    content->audioMidiTab->windowClosing();
    content.reset();
    // Gives messages still queued after the page is gone a chance to arrive before the counters
    // are compared.
    pumpInAudioMidiPage();

    EXPECT_EQ (link.devices.manager.getCurrentAudioDevice(), device);
    EXPECT_EQ (link.devices.script->closes, closesBefore);
    EXPECT_EQ (link.devices.script->opens, opensBefore);
    EXPECT_EQ (link.callback.stops, stopsBefore);
    EXPECT_EQ (link.openIdentifier, "a");
    EXPECT_TRUE (link.syncs.empty());
    EXPECT_EQ (link.stripRefreshes, 0);
    EXPECT_EQ (link.savedInputApplied, 0);

    // The run ends while the page is open: the controls come back.
    auto again = makePage (&link);
    // Changing the flag tells the page nothing. It reads the new state when updateHardwareRunLock
    // is called.
    link.runActive = false;
    again->updateHardwareRunLock();
    EXPECT_TRUE (again->inputSelector->isEnabled());
    EXPECT_TRUE (again->midiOutputBox.isEnabled());
    EXPECT_FALSE (again->noticeLabel.isVisible());
}

TEST_F (AudioMidiPage, WithoutAPanelThereIsNoInputSelectorAndTheListIsDisabled)
{
    midi.add ("Synth A", "a");
    auto page = makePage (nullptr);
    EXPECT_EQ (page->inputSelector, nullptr);
    // The ports are still listed and the first is preselected, but without a panel there is
    // nothing that could open one.
    EXPECT_FALSE (page->midiOutputBox.isEnabled());
    EXPECT_EQ (page->midiOutputBox.getSelectedItemIndex(), 0);
    ASSERT_NE (page->outputSelector, nullptr);
    // The MIDI section starts 94 px below the input heading.
    EXPECT_EQ (page->midiHeading.getY() - page->inputHeading.getY(), 94);

    FakeHardwareLink link (midi);
    auto withPanel = makePage (&link);
    ASSERT_NE (withPanel->inputSelector, nullptr);
    // With a panel the input selector sits between the two headings and takes 230 px more than the
    // 94 px of the case without it.
    EXPECT_EQ (withPanel->midiHeading.getY() - withPanel->inputHeading.getY(), 324);

    // A narrow page keeps a 320 px column.
    page->layoutScrollPanel (200);
    // The column is then wider than the 200 px it was laid out for, so the controls are cut off at
    // the side instead of being squeezed.
    EXPECT_EQ (page->scrollPanel.getWidth(), 320);
    EXPECT_EQ (page->footerLabel.getWidth(), 320);
}

TEST_F (AudioMidiPage, TheOutputSelectorIsRebuiltOnlyForAnotherDeviceOrChannelCount)
{
    auto page = makePage (nullptr);
    // The address serves as identity: a rebuilt selector is a different object.
    auto* first = page->outputSelector.get();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (page->outputSelectorChannels, 8);

    // Another rate on the same device keeps the selector.
    ASSERT_EQ (output.openOutput (44100.0), "");
    // The device manager announces the change by a posted message. Without running the loop, the
    // check would pass before the page had reacted at all.
    pumpInAudioMidiPage();
    EXPECT_EQ (page->outputSelector.get(), first);

    // Set before the output is opened again, so that the new device state reports two channels.
    // The rate stays at 44100, which leaves the channel count as the only difference.
    output.script->outputChannelCount = 2;
    ASSERT_EQ (output.openOutput (44100.0), "");
    pumpInAudioMidiPage();
    EXPECT_NE (page->outputSelector.get(), first);
    EXPECT_EQ (page->outputSelectorChannels, 2);

    // The click is posted too, so the counter moves only once the loop has run.
    page->reconnectButton.triggerClick();
    pumpInAudioMidiPage();
    EXPECT_EQ (reconnects, 1);
}

TEST_F (AudioMidiPage, InputChangesAreStoredThroughThePanel)
{
    FakeHardwareLink link (midi);
    ASSERT_EQ (link.openInput(), "");
    auto page = makePage (&link);
    pumpInAudioMidiPage(); // the notification of the re-open arrives after it
    // Taken after the pump, so saves caused by opening the page are not credited to the change
    // below.
    const int before = link.inputSetupsSaved;

    // Starts from the current set-up and alters the rate alone, so the same device stays in use.
    auto setup = link.devices.manager.getAudioDeviceSetup();
    setup.sampleRate = 44100.0;
    ASSERT_EQ (link.devices.manager.setAudioDeviceSetup (setup, true), "");
    pumpInAudioMidiPage();
    // Exactly one more: a single change must be stored, and stored once.
    EXPECT_EQ (link.inputSetupsSaved, before + 1);
}

namespace
{
// The window's content over the same fakes.
using PreferencesPages = AudioMidiPage;

// Whether every control of the column is shown and fits the visible width.
void expectColumnShownWithin (const AudioMidiPrefsTab& page, int width, const char* when)
{
    EXPECT_EQ (page.scrollPanel.getWidth(), width) << when;
    for (auto* control : page.scrollPanel.getChildren())
    {
        // The notice is shown only when there is something to report, so being hidden is no
        // failure for it.
        if (control == &page.noticeLabel)
            continue;
        EXPECT_TRUE (control->isVisible()) << when << ' ' << control->getName();
        // The column ends where the scroll bar begins, so a control reaching past its width would
        // lie under the bar.
        EXPECT_LE (control->getRight(), width) << when << ' ' << control->getName();
    }
}
} // namespace

TEST_F (PreferencesPages, TheColumnIsShownBesideItsScrollBarAtEverySize)
{
    FakeHardwareLink link (midi);
    ASSERT_EQ (link.openInput(), "");
    auto content = std::make_unique<PreferencesContent> (
        PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr, nullptr, 1.0f, 1.0f);
    EXPECT_EQ (content->getWidth(), 560);
    EXPECT_EQ (content->getHeight(), 600);
    auto& page = *content->audioMidiTab;
    ASSERT_NE (page.outputSelector, nullptr);
    ASSERT_NE (page.inputSelector, nullptr);
    // Two selectors, the MIDI list and the texts: more than the window shows.
    ASSERT_GT (page.contentHeight, page.viewport.getHeight());
    const int thickness = page.viewport.getScrollBarThickness();
    ASSERT_GT (thickness, 0);
    expectColumnShownWithin (page, page.viewport.getWidth() - thickness, "at opening");
    EXPECT_EQ (page.viewport.getMaximumVisibleWidth(), page.viewport.getWidth() - thickness);

    struct Case
    {
        int width, height;
    };
    // Larger, smaller, then the opening size again, so the layout must also recover from having
    // gained or lost its scroll bar.
    const Case sizes[] = { { 900, 980 }, { 420, 400 }, { 560, 600 } };
    for (const auto& size : sizes)
    {
        content->setSize (size.width, size.height);
        const auto when = juce::String (size.width) + " x " + juce::String (size.height);
        // Worked out anew for each size, because both heights may change with it.
        const bool scrolls = page.contentHeight > page.viewport.getHeight();
        // The bar's width is taken off only while the page scrolls, and the column never gets
        // narrower than 320. With a bar of 10, a viewport of 400 gives 390, while one of 325 gives
        // 315, which is raised to 320.
        const int width = juce::jmax (320, page.viewport.getWidth() - (scrolls ? thickness : 0));
        expectColumnShownWithin (page, width, when.toRawUTF8());
    }

    // A notice that makes the column taller keeps it within the visible width.
    content->setSize (900, 980);
    link.runActive = true;
    page.updateHardwareRunLock();
    ASSERT_TRUE (page.noticeLabel.isVisible());
    // Asked again after the notice appears: its extra height may be what brings in the scroll bar,
    // and the column must then give up that width.
    const bool scrolls = page.contentHeight > page.viewport.getHeight();
    EXPECT_EQ (page.scrollPanel.getWidth(), page.viewport.getWidth() - (scrolls ? thickness : 0));
    EXPECT_LE (page.noticeLabel.getRight(), page.scrollPanel.getWidth());
}

TEST_F (PreferencesPages, TheOtherPagesAreBuiltWhenTheirTabIsFirstShownAndThenKept)
{
    FakeHardwareLink link (midi);
    auto content = std::make_unique<PreferencesContent> (
        PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr, nullptr, 1.0f, 1.0f);
    auto& tabs = content->tabs;
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    // Null means not built yet. Only the page of tab 0 exists when the content opens.
    EXPECT_EQ (content->uiScaleTab, nullptr);
    EXPECT_EQ (content->loopTab, nullptr);
    EXPECT_EQ (content->privacyTab, nullptr);

    // Reads the owner anew at each call, so it returns null before a page is built and would
    // return another address if one were built again.
    const auto pageAt = [&] (int index) -> juce::Component*
    {
        switch (index)
        {
            case PreferencesContent::uiScaleTabIndex: return content->uiScaleTab.get();
            case PreferencesContent::loopTabIndex: return content->loopTab.get();
            case PreferencesContent::privacyTabIndex: return content->privacyTab.get();
            default: return content->audioMidiTab.get();
        }
    };

    std::vector<juce::Component*> built;
    // Starts at 1 because the page of tab 0 exists from the start.
    for (int index = 1; index < tabs.getNumTabs(); ++index)
    {
        tabs.setCurrentTabIndex (index);
        auto* page = pageAt (index);
        ASSERT_NE (page, nullptr) << index;
        built.push_back (page);
        // The page fills the tab's area and is on show.
        auto* area = tabs.getTabContentComponent (index);
        ASSERT_NE (area, nullptr);
        EXPECT_TRUE (page->isVisible() && area->isVisible()) << index;
        // The tab component holds an area, and the page is a child inside it. Both must be visible
        // and have the same size for the page to be seen.
        EXPECT_EQ (page->getParentComponent(), area) << index;
        EXPECT_EQ (page->getBounds(), area->getLocalBounds()) << index;
        EXPECT_FALSE (area->getLocalBounds().isEmpty()) << index;
    }

    // Coming back keeps each page; a new size reaches the built pages.
    content->setSize (700, 800);
    for (int index = 1; index < tabs.getNumTabs(); ++index)
    {
        // Going through tab 0 makes the next line a real change of tab, even for the one already
        // on show.
        tabs.setCurrentTabIndex (0);
        tabs.setCurrentTabIndex (index);
        // `built` begins with tab 1, so tab 1 is compared with built[0], tab 2 with built[1] and
        // so on.
        EXPECT_EQ (pageAt (index), built[(size_t) index - 1]) << index;
        EXPECT_EQ (pageAt (index)->getWidth(), 700) << index;
    }
}

namespace
{
// The first text button showing `text` among a component's descendants.
juce::TextButton* findButtonIn (juce::Component& parent, const juce::String& text)
{
    // Depth first: a child is tested before its own descendants, and those before the next
    // sibling. The text must match exactly, and null means no such button.
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inner = findButtonIn (*child, text))
            return inner;
    }
    return nullptr;
}

// Every shown row (combo box, button, list) of a selector, in the page's column.
void collectRows (juce::Component& parent, juce::Component& column, std::vector<juce::Rectangle<int>>& rows)
{
    for (auto* child : parent.getChildren())
    {
        // A hidden or empty child is skipped with everything inside it, so rows of a closed
        // section are not counted.
        if (! child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
            continue;
        // A matching control is taken whole and not searched further, so the parts inside a combo
        // box or list do not count as rows. Bounds are converted to the column's coordinates, the
        // same ones the selector's own bounds use.
        if (dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr
            || dynamic_cast<juce::ListBox*> (child) != nullptr)
            rows.push_back (column.getLocalArea (child, child->getLocalBounds()));
        else
            collectRows (*child, column, rows);
    }
}
} // namespace

// "Show advanced settings..." in either selector makes it taller (sample rate
// and buffer size): the selector takes that height, the sections below move
// down, the column grows, and the page scrolls to every row, each shown whole
// inside its selector and above the next section; hiding them again gives
// the room back.
TEST_F (PreferencesPages, AdvancedSettingsTakeTheirRoomAndEveryRowCanBeScrolledTo)
{
    FakeHardwareLink link (midi);
    ASSERT_EQ (link.openInput(), "");
    auto content = std::make_unique<PreferencesContent> (
        PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr, nullptr, 1.0f, 1.0f);
    auto& page = *content->audioMidiTab;
    ASSERT_NE (page.outputSelector, nullptr);
    ASSERT_NE (page.inputSelector, nullptr);
    const int heightBefore = page.contentHeight;

    // The output selector stays expanded while the input selector is handled, so the second pass
    // also checks the column with both open.
    for (auto* selector : { page.outputSelector.get(), page.inputSelector.get() })
    {
        SCOPED_TRACE (selector == page.outputSelector.get() ? "output" : "input");
        auto* show = findButtonIn (*selector, "Show advanced settings...");
        ASSERT_NE (show, nullptr) << "the fake device offers no advanced settings";
        show->triggerClick();
        pumpInAudioMidiPage (50);
        // The same button changes its text, so `show` stays usable and the new text proves that
        // the click has been handled.
        ASSERT_EQ (show->getButtonText(), "Hide advanced settings...");
        // The section that follows differs: the input heading comes after the output selector, the
        // MIDI heading after the input selector.
        const auto next = selector == page.outputSelector.get() ? page.inputHeading.getBounds() : page.midiHeading.getBounds();
        EXPECT_LE (selector->getBottom(), next.getY()) << "the next section starts inside the selector";

        std::vector<juce::Rectangle<int>> rows;
        collectRows (*selector, page.scrollPanel, rows);
        ASSERT_GE (rows.size(), 4u);
        for (const auto& row : rows)
        {
            // The intersection equals the row only if the row lies fully inside. A selector ending
            // at y 200 cuts a row from 190 to 214 down to 190 to 200, which differs.
            EXPECT_EQ (selector->getBounds().getIntersection (row), row) << row.toString() << " cut by its selector";
            // Scrolled to, it shows whole in the viewport.
            page.viewport.setViewPosition (0, row.getY() - 10);
            // The view area is given in the coordinates of the scrolled column, so it can be
            // compared with the rows directly.
            const auto shown = page.viewport.getViewArea();
            EXPECT_EQ (shown.getIntersection (row), row) << row.toString() << " cannot be scrolled into " << shown.toString();
        }
    }
    // The page with both selectors' advanced settings open, scrolled to each
    // selector, kept in test-artefacts.
    for (auto* selector : { page.outputSelector.get(), page.inputSelector.get() })
    {
        page.viewport.setViewPosition (0, selector->getY() - 40);
        pumpInAudioMidiPage (20);
        const auto image = content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
        const auto file = testing_support::binaryDir().getChildFile ("test-artefacts").getChildFile (
            juce::String ("audio-midi-page-advanced-") + (selector == page.outputSelector.get() ? "output" : "input") + ".png");
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        // FileOutputStream opens an existing file at its end, so the position is reset and the old
        // content cut off before the image is written. Otherwise a second run would append to the
        // first picture.
        EXPECT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && juce::PNGImageFormat().writeImageToStream (image, out));
    }
    EXPECT_GT (page.contentHeight, heightBefore);
    // The scrolled component must be as tall as the computed content, or its lowest part could not
    // be reached.
    EXPECT_EQ (page.scrollPanel.getHeight(), page.contentHeight);
    EXPECT_LE (page.footerLabel.getBottom(), page.contentHeight);

    for (auto* selector : { page.outputSelector.get(), page.inputSelector.get() })
        if (auto* hide = findButtonIn (*selector, "Hide advanced settings..."))
            hide->triggerClick();
    pumpInAudioMidiPage (50);
    // Equal, not just smaller: opening and closing the settings must leave no extra space behind.
    EXPECT_EQ (page.contentHeight, heightBefore);
}
