// The real program under a window manager (openbox), on this test's X server,
// from a settings folder nobody has used, clicked as a user clicks (xdotool):
// the privacy question's "No thanks", then Settings > Preferences... and each
// of its four tabs. Escape closes the window; choosing the command twice keeps
// one window and the Loop values it shows unsaved. Screenshots of each step
// are kept in test-artefacts as preferences-click-through-*.
//
// Where the tabs and the Loop slider lie comes from the same tab control and
// the page's own layout rules (the Loop page's slider band starts 200 px below
// the top of the window's content: 28 px of tabs and the page's column).
//
// On the program built on fake devices (an output, an input interface, a MIDI
// output) the Audio & MIDI page shows both device selectors: each one's "Show
// advanced settings..." is clicked, and the wheel scrolls the page from its
// top to its end, every row of the page seen whole on the way. Where the rows
// lie comes from the same page built here over the same fake devices (the
// shadow), and which part of it shows from matching its drawing to the window.
// Screenshots are kept as preferences-click-through-advanced-*.
#include "editor/EditorTestDriving.h"
#include "preferences/PreferencesWindow.h"

#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "ClickThroughSupport.h"
#include "support/FakeHardwareSynth.h"
#include "support/FakeMidiOutputs.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace menu_windows;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void sleepMsInPreferencesClickThrough (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

// How many shown windows carry exactly this title.
int shownWindowsTitled (const juce::String& title)
{
    const auto ids = click_through::run ({ "/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
    return juce::StringArray::fromLines (ids).size() - (ids.isEmpty() ? 1 : 0);
}

void clickInWindowInPreferencesClickThrough (unsigned long window, juce::Point<int> at)
{
    run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
                               juce::String (at.y), "click", "1" });
}

// The pointer rests on an empty spot of the window first, so no hover
// highlight differs between two pictures of the same state.
juce::Image keepInPreferencesClickThrough (unsigned long window, const juce::String& name)
{
    run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), "280", "590" });
    sleepMsInPreferencesClickThrough (300);
    auto image = editor_test::captureX11WindowImage (window);
    EXPECT_TRUE (editor_test::saveTestArtefact (image, "preferences-click-through-" + name)) << name;
    return image;
}

// Two pictures of the same state: a few pixels may differ where a control
// draws its hover or focus look (the pointer came from elsewhere).
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing < 100;
}

using click_through::choosePreferences;

// The centre of each tab of the Preferences window at this content size.
std::vector<juce::Point<int>> tabCentres (juce::Point<int> size)
{
    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.setOutline (0);
    tabs.setIndent (0);
    tabs.setTabBarDepth (28);
    for (const auto* name : { "Audio & MIDI", "UI scale", "Loop", "Privacy" })
        tabs.addTab (name, juce::Colours::black, new juce::Component(), true);
    tabs.setBounds (0, 0, size.x, size.y);
    std::vector<juce::Point<int>> centres;
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        centres.push_back (tabs.getTabbedButtonBar().getTabButton (i)->getBounds().getCentre());
    return centres;
}

// The fake-devices program's devices as its Preferences window sees them:
// the editor's output ("Fake Output" of "FakeOut", opened at 48 kHz as the
// editor opens it), the panel's input ("Fake Interface" of "FakeIn", inputs
// named "Input 1" on) and its MIDI output "Fake Synth". Eight channels each,
// as the walk asks the program for: their channel lists make the selectors
// taller than their least room once the advanced settings show.
constexpr int shadowChannels = 8;

class ShadowDevices : public AutosamplerHardwareLink
{
public:
    ShadowDevices()
    {
        auto output = std::make_shared<fake_audio::FakeDeviceScript>();
        output->outputChannelCount = shadowChannels;
        output->availableBufferSizes = { 256, 512 };
        outputs.addAudioDeviceType (std::make_unique<fake_audio::FakeAudioDeviceType> (output, true, "FakeOut"));
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.sampleRate = 48000.0;
        outputError = outputs.initialise (0, 2, nullptr, true, {}, &setup);

        auto input = std::make_shared<fake_audio::FakeDeviceScript>();
        input->reportedRate = 48000.0;
        input->availableBufferSizes = { 256, 512, 1024 };
        auto inputType = std::make_unique<hardware_test::FakeInputDeviceType> ("FakeIn", input,
                                                                              std::make_shared<hardware_test::InputScript>());
        juce::StringArray inputNames;
        for (int channel = 1; channel <= shadowChannels; ++channel)
            inputNames.add ("Input " + juce::String (channel));
        inputType->devices = { { "Fake Interface", inputNames } };
        inputs.addAudioDeviceType (std::move (inputType));
        midi.add ("Fake Synth", "fake-synth");
    }

    ~ShadowDevices() override
    {
        inputs.closeAudioDevice();
        outputs.closeAudioDevice();
    }

    juce::AudioDeviceManager& hardwareInputDevices() override { return inputs; }
    juce::String openMidiOutputIdentifier() const override { return {}; }
    juce::StringArray refillHardwareDeviceLists() override { return { "fake-synth" }; }
    bool selectAndOpenMidiOutput (int) override { return false; }
    void applySavedHardwareAudioInput() override {}
    void saveHardwareAudioInputSetup() override {}
    bool hardwareRunActive() const override { return false; }
    bool previewAttachedWithPluginSource() const override { return true; }
    void syncPreviewAudioOutputWithEditor (bool) override {}
    void refreshHardwareSourceDevices() override {}

    juce::AudioDeviceManager outputs, inputs;
    FakeMidiOutputs midi;
    juce::String outputError;
};

// The Preferences window's content built here over the shadow devices at the
// program's window's size; where the page shows in the program's window, and
// which part of its column the program's page shows now.
struct ShadowPreferences
{
    explicit ShadowPreferences (juce::Point<int> size)
        : content (PreferencesContent::Sources { &devices, &devices.outputs, {}, &devices.midi }, nullptr, nullptr, 1.0f, 1.0f)
    {
        content.setSize (size.x, size.y);
        editor_test::pump (100);
    }

    AudioMidiPrefsTab& page() { return *content.audioMidiTab; }

    // The viewport in the window (its scroll bar included).
    juce::Rectangle<int> viewportInWindow() { return content.getLocalArea (&page().viewport, page().viewport.getLocalBounds()); }

    // A part of the column (its coordinates) in the window at this scroll.
    juce::Rectangle<int> inWindow (juce::Rectangle<int> inColumn, int scroll)
    {
        return inColumn.translated (viewportInWindow().getX(), viewportInWindow().getY() - scroll);
    }

    int lowestScroll() { return juce::jmax (0, page().contentHeight - page().viewport.getMaximumVisibleHeight()); }

    // How many pixels of the viewport differ between the window and this
    // page scrolled to `scroll`.
    int differenceAt (const juce::Image& window, int scroll)
    {
        page().viewport.setViewPosition (0, scroll);
        const auto area = viewportInWindow();
        return click_through::differingPixels (window, area, content.createComponentSnapshot (area, true, 1.0f));
    }

    // The scroll at which this page looks as the window, tried from `guess`
    // outwards; none when no scroll does.
    std::optional<int> scrollShown (const juce::Image& window, int guess)
    {
        const int lowest = lowestScroll();
        guess = juce::jlimit (0, lowest, guess);
        for (int distance = 0; distance <= lowest; ++distance)
            for (const int scroll : { guess - distance, guess + distance })
                if (scroll >= 0 && scroll <= lowest && (distance > 0 || scroll == guess - distance)
                    && differenceAt (window, scroll) < matchingLimit)
                    return scroll;
        return std::nullopt;
    }

    // Fewer differing pixels than this: the same drawing.
    static constexpr int matchingLimit = 40;

    ShadowDevices devices;
    PreferencesContent content;
};

// A shown row of the column: a heading or text, a button or box, and inside
// the device selectors each box, button, channel list and label; in the
// column's coordinates, with what it is and the area of the column's part
// (a selector, say) that holds it and clips it.
struct ColumnRow
{
    juce::String name;
    juce::Rectangle<int> area, holder;
};

void collectColumnRows (juce::Component& parent, juce::Component& column, std::vector<ColumnRow>& rows)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
            continue;
        juce::String name;
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            name = "box \"" + box->getText() + "\"";
        else if (auto* button = dynamic_cast<juce::Button*> (child))
            name = "button \"" + button->getButtonText() + "\"";
        else if (auto* label = dynamic_cast<juce::Label*> (child))
            name = "label \"" + label->getText().substring (0, 30) + "\"";
        else if (dynamic_cast<juce::ListBox*> (child) != nullptr)
            name = "channel list";
        auto* holder = child;
        while (holder->getParentComponent() != &column)
            holder = holder->getParentComponent();
        if (name.isNotEmpty())
            rows.push_back ({ name, column.getLocalArea (child, child->getLocalBounds()), holder->getBounds() });
        else
            collectColumnRows (*child, column, rows);
    }
}
} // namespace

TEST (PreferencesClickThrough, FromTheLandingScreenThroughEveryTab)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("preferences-home");
    run ("/usr/bin/xdotool", { "mousemove", "5", "1075" });
    AppProcess app (home, {}, home.getChildFile ("stderr.txt"));
    ASSERT_TRUE (app.started());
    const auto errors = [&home] { return home.getChildFile ("stderr.txt").loadFileAsString(); };

    // Fresh settings: the privacy question comes first; "No thanks" is the
    // left button of the row along its bottom.
    const auto privacy = settledWindow ("Privacy", { 540, 320 });
    ASSERT_TRUE (privacy.has_value()) << errors();
    clickAt (privacy->second.getTopLeft() + juce::Point<int> (140, privacy->second.getHeight() - 39));
    for (int i = 0; i < 100 && findViewableWindow ("Privacy"); ++i)
        sleepMsInPreferencesClickThrough (50);
    ASSERT_FALSE (findViewableWindow ("Privacy").has_value());

    const auto main = settledWindow ("Brindlex", { 1200, 740 });
    ASSERT_TRUE (main.has_value()) << errors();
    const BarGeometry bar (main->second);

    choosePreferences (bar);
    const auto prefs = settledWindow ("Preferences", { 400, 380 });
    ASSERT_TRUE (prefs.has_value()) << errors();
    EXPECT_EQ (prefs->second.getWidth(), 560);
    EXPECT_EQ (prefs->second.getHeight(), 600);
    EXPECT_EQ (shownWindowsTitled ("Preferences"), 1);
    const auto window = prefs->first;
    sleepMsInPreferencesClickThrough (300);
    keepInPreferencesClickThrough (window, "audio-midi");

    const auto tabs = tabCentres ({ prefs->second.getWidth(), prefs->second.getHeight() });
    const juce::StringArray names { "audio-midi", "ui-scale", "loop", "privacy" };
    std::vector<juce::Image> shots;
    for (int i = 1; i < 4; ++i)
    {
        clickInWindowInPreferencesClickThrough (window, tabs[(size_t) i]);
        sleepMsInPreferencesClickThrough (500);
        shots.push_back (keepInPreferencesClickThrough (window, names[i]));
    }
    // Each tab shows its own page.
    EXPECT_FALSE (sameImage (shots[0], shots[1]));
    EXPECT_FALSE (sameImage (shots[1], shots[2]));

    // The Loop page: a click near the left end of the slider moves the start
    // thumb there, which is not saved.
    clickInWindowInPreferencesClickThrough (window, tabs[2]);
    sleepMsInPreferencesClickThrough (400);
    clickInWindowInPreferencesClickThrough (window, { 14 + 24, 218 });
    sleepMsInPreferencesClickThrough (500);
    const auto unsaved = keepInPreferencesClickThrough (window, "loop-unsaved");
    EXPECT_FALSE (sameImage (unsaved, shots[1])) << "the click changed nothing on the Loop page";

    // The command again: the same one window, showing the same values.
    choosePreferences (bar);
    sleepMsInPreferencesClickThrough (800);
    EXPECT_EQ (shownWindowsTitled ("Preferences"), 1);
    ASSERT_EQ (findViewableWindow ("Preferences"), window);
    const auto again = keepInPreferencesClickThrough (window, "loop-after-second-command");
    EXPECT_TRUE (sameImage (again, unsaved)) << "the window or its Loop values changed";

    // Escape closes it.
    clickInWindowInPreferencesClickThrough (window, { 300, 60 });
    sleepMsInPreferencesClickThrough (200);
    run ("/usr/bin/xdotool", { "key", "Escape" });
    for (int i = 0; i < 100 && findViewableWindow ("Preferences"); ++i)
        sleepMsInPreferencesClickThrough (50);
    EXPECT_FALSE (findViewableWindow ("Preferences").has_value());
    keepInPreferencesClickThrough (main->first, "main-after-escape");

    // Opened again: the stored (default) Loop values, not the discarded ones.
    choosePreferences (bar);
    const auto reopened = settledWindow ("Preferences", { 400, 380 });
    ASSERT_TRUE (reopened.has_value());
    clickInWindowInPreferencesClickThrough (reopened->first, tabs[2]);
    sleepMsInPreferencesClickThrough (500);
    EXPECT_TRUE (sameImage (keepInPreferencesClickThrough (reopened->first, "loop-reopened"), shots[1]));

    requestWindowClose (main->first);
    const auto status = app.waitForExit (30s);
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0) << errors();
}

TEST (PreferencesClickThrough, TheAudioPageOpensEachSelectorsAdvancedSettingsAndTheWheelReachesEveryRowWhole)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto home = testing_support::makeTempFolder ("preferences-advanced-home");
    ASSERT_TRUE (click_through::writeFirstLaunchSettings (home, true));
    const auto stderrFile = home.getChildFile ("stderr.txt");
    const auto errors = [&] { return stderrFile.loadFileAsString(); };
    AppProcess app (juce::File (BRINDLEX_FAKE_DEVICES_PROGRAM), home, {}, stderrFile,
                    { "BRINDLEX_FAKE_OUTPUT_CHANNELS=" + juce::String (shadowChannels),
                      "BRINDLEX_FAKE_INPUT_CHANNELS=" + juce::String (shadowChannels) });
    ASSERT_TRUE (app.started());
    const auto main = settledWindow ("Brindlex", { 1200, 740 });
    ASSERT_TRUE (main.has_value()) << errors();
    // The editor's output is the fake one once it plays.
    ASSERT_TRUE (click_through::waitFor ([&] { return home.getChildFile ("fake-devices/editor-output-peak").existsAsFile(); }, 20s))
        << errors();

    choosePreferences (BarGeometry (main->second));
    const auto prefs = settledWindow ("Preferences", { 400, 380 });
    ASSERT_TRUE (prefs.has_value()) << errors();
    const auto window = prefs->first;
    ShadowPreferences shadow ({ prefs->second.getWidth(), prefs->second.getHeight() });
    ASSERT_EQ (shadow.devices.outputError, "");
    auto& page = shadow.page();
    ASSERT_NE (page.outputSelector, nullptr);
    ASSERT_NE (page.inputSelector, nullptr);

    // The pointer turns the wheel over the column's left edge, where only
    // labels lie, and rests outside the window for each look.
    const auto viewport = shadow.viewportInWindow();
    const auto turnWheel = [&] (bool down)
    {
        run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), juce::String (viewport.getX() + 6),
                                   juce::String (viewport.getCentreY()), "click", down ? "5" : "4" });
    };
    const auto look = [&]
    {
        run ("/usr/bin/xdotool", { "mousemove", "1910", "1075" });
        return click_through::settledCapture (window);
    };
    // The scroll the program's page shows, once its drawing matches the
    // shadow's at some scroll.
    int scroll = 0;
    juce::Image shown;
    const auto follow = [&] (int guess)
    {
        std::optional<int> found;
        click_through::waitFor ([&] { return (found = shadow.scrollShown (shown = look(), guess)).has_value(); }, 15s);
        if (found)
            scroll = *found;
        else
        {
            // What the window showed beside the shadow at the scroll guessed.
            EXPECT_TRUE (editor_test::saveTestArtefact (shown, "preferences-click-through-advanced-unmatched-window"));
            shadow.page().viewport.setViewPosition (0, juce::jlimit (0, shadow.lowestScroll(), guess));
            EXPECT_TRUE (editor_test::saveTestArtefact (shadow.content.createComponentSnapshot (shadow.content.getLocalBounds(), true, 1.0f),
                                                        "preferences-click-through-advanced-unmatched-shadow"));
        }
        return found.has_value();
    };
    int shots = 0;
    const auto keep = [&] (const juce::String& name)
    {
        EXPECT_TRUE (editor_test::saveTestArtefact (shown, "preferences-click-through-advanced-" + juce::String (++shots).paddedLeft ('0', 2)
                                                               + "-" + name));
    };

    ASSERT_TRUE (follow (0)) << "the Audio & MIDI page does not look as the same page over the same devices";
    EXPECT_EQ (scroll, 0);
    keep ("opened");

    // Each selector's "Show advanced settings...": the wheel brings it whole
    // into view, a click opens the settings in both.
    for (auto* selector : { page.outputSelector.get(), page.inputSelector.get() })
    {
        const juce::String which = selector == page.outputSelector.get() ? "output" : "input";
        SCOPED_TRACE (which);
        auto* show = editor_test::findTextButton (*selector, "Show advanced settings...");
        ASSERT_NE (show, nullptr) << "the " << which << " selector offers no advanced settings";
        const auto button = [&] { return page.scrollPanel.getLocalArea (show, show->getLocalBounds()); };
        for (int turn = 0; turn < 40 && ! viewport.contains (shadow.inWindow (button(), scroll)); ++turn)
        {
            const int before = scroll;
            turnWheel (true);
            ASSERT_TRUE (follow (scroll + 40));
            ASSERT_GT (scroll, before) << "the wheel did not scroll the page down";
        }
        ASSERT_TRUE (viewport.contains (shadow.inWindow (button(), scroll))) << button().toString();
        const auto at = shadow.inWindow (button(), scroll).getCentre();
        run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
                                   juce::String (at.y), "click", "1" });
        // The shadow's button is drawn down once after the click, then up again
        // 100 ms later.
        show->triggerClick();
        editor_test::pump (100);
        shadow.content.createComponentSnapshot (shadow.content.getLocalBounds(), true, 1.0f);
        editor_test::pump (300);
        ASSERT_EQ (show->getButtonText(), "Hide advanced settings...");
        ASSERT_TRUE (follow (scroll)) << "the page does not show the " << which << " selector's advanced settings";
        keep (which + "-advanced-shown");
    }

    // The wheel up to the top, then down to the end: every row of the column
    // shows whole in the viewport at some scroll, drawn as the shadow draws it.
    for (int turn = 0; turn < 60 && scroll > 0; ++turn)
    {
        const int before = scroll;
        turnWheel (false);
        ASSERT_TRUE (follow (scroll - 40));
        ASSERT_LT (scroll, before) << "the wheel did not scroll the page up";
    }
    ASSERT_EQ (scroll, 0);
    // The window shows the shadow's layout; in it no row covers another or
    // reaches out of the part that holds it.
    std::vector<ColumnRow> rows;
    collectColumnRows (page.scrollPanel, page.scrollPanel, rows);
    int advancedBoxes = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        advancedBoxes += rows[i].name.contains (" Hz\"") || rows[i].name.contains (" samples") ? 1 : 0;
        EXPECT_TRUE (rows[i].holder.contains (rows[i].area)) << rows[i].name << " at " << rows[i].area.toString() << " is cut by "
                                                              << rows[i].holder.toString();
        for (size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_FALSE (rows[i].area.intersects (rows[j].area)) << rows[i].name << " at " << rows[i].area.toString() << " and "
                                                                  << rows[j].name << " at " << rows[j].area.toString() << " overlap";
    }
    EXPECT_EQ (advancedBoxes, 4) << "the sample rate and buffer size boxes of both selectors";
    std::vector<bool> seenWhole (rows.size(), false);
    const auto viewArea = [&] { return juce::Rectangle<int> (0, scroll, page.viewport.getMaximumVisibleWidth(), page.viewport.getMaximumVisibleHeight()); };
    for (int turn = 0; turn < 60; ++turn)
    {
        keep ("scrolled-" + juce::String (scroll));
        for (size_t i = 0; i < rows.size(); ++i)
            if (viewArea().contains (rows[i].area))
            {
                const auto area = shadow.inWindow (rows[i].area, scroll);
                const auto drawn = shadow.content.createComponentSnapshot (area, true, 1.0f);
                const int differing = click_through::differingPixels (shown, area, drawn);
                EXPECT_LT (differing, 10) << rows[i].name << " at " << area.toString() << " differs, scrolled to " << scroll;
                seenWhole[i] = seenWhole[i] || differing < 10;
            }
        if (scroll == shadow.lowestScroll())
            break;
        const int before = scroll;
        turnWheel (true);
        ASSERT_TRUE (follow (scroll + 40));
        ASSERT_GT (scroll, before) << "the wheel did not scroll the page down";
    }
    EXPECT_EQ (scroll, shadow.lowestScroll()) << "the wheel did not reach the end of the page";
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE (seenWhole[i]) << rows[i].name << " at " << rows[i].area.toString() << " never showed whole";

    for (int attempt = 0; attempt < 5 && findViewableWindow ("Preferences"); ++attempt)
    {
        requestWindowClose (window);
        click_through::waitFor ([] { return ! findViewableWindow ("Preferences").has_value(); }, 5s);
    }
    EXPECT_FALSE (findViewableWindow ("Preferences").has_value());
    const auto status = click_through::quitDiscardingChanges (app, main->first);
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0) << errors();
}
