// The real program under openbox on this test's X server, from a settings
// folder nobody has used, clicked and typed to as a user does (xdotool): New
// Autosample shows the autosampler panel with its plan summary in the status
// line; "Every" 6 -> 12 changes the note count; Expert, "Velocity layers"
// (whose list starts as "30,60,90,110") and "20,40,60,90,110" typed give
// "x 5 vel" and five times the samples; "Back to Editor"
// returns. Screenshots of each step are kept in test-artefacts as
// autosampler-click-through-*.
//
// A second walk captures: New Autosample, Expert, the VST3 test synth chosen
// and loaded, "Start Autosampling" until the cards show the rendered notes;
// New Autosample again ("Don't Save"), where the run's lock has ended: Second
// Layer on, the synth in layer 2, Split and both split rows' Mono switches take
// their clicks, then Layer and Second Layer off again; "Round Robin" on and
// "Real round robin..." (two passes, which save the synth's state first and
// put it back at the end); Start and Stop ("Autosampling cancelled."); Start
// once more and the main window closed while the run goes on, which must end
// the program cleanly within 2 s (screenshots autosampler-click-through-capture-*). After each state change of the
// panel the walk reads the status line, the path line and the buttons' texts
// and enabled states, and the window must draw each of them as the shadow does.
//
// What the status line must read, and where to click, come from an editor in
// this process sized as the program's window and led through the same steps:
// the same layout and plan code serve both. A text is judged shown when the
// window's pixels match this editor's drawing of it and not the drawing of the
// text before the step.
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/UnsavedChanges.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using editor_test::pump;

bool installed (const char* program)
{
    return juce::File ("/usr/bin").getChildFile (program).existsAsFile();
}

bool waitForInAutosamplerClickThrough (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (200ms);
    }
    return condition();
}

// The program's main window with the shadow editor laid out as its content.
class ProgramWindow : public click_through::ShadowedWindow
{
public:
    using ShadowedWindow::ShadowedWindow;

    AutosamplerComponent& panel() { return *dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get()); }

    juce::Image keep (const juce::String& name) const
    {
        std::this_thread::sleep_for (500ms);
        const auto image = capture();
        EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "autosampler-click-through-" + name)) << name;
        return image;
    }

    void click (const juce::Component& c) const
    {
        const auto at = onScreen (c).getCentre();
        click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) id), juce::String (at.x),
                              juce::String (at.y), "click", "1" });
        std::this_thread::sleep_for (300ms);
    }

    void keys (const juce::StringArray& names) const
    {
        for (const auto& name : names)
        {
            click_through::run ({ "xdotool", "key", name });
            std::this_thread::sleep_for (150ms);
        }
    }

    // The shadow editor as drawn now, and a part of such a drawing.
    juce::Image drawing() { return shadow.createComponentSnapshot (shadow.getLocalBounds(), true, 1.0f); }
    juce::Image part (const juce::Image& whole, juce::Rectangle<int> areaOnScreen) const
    {
        return whole.getClippedImage (areaOnScreen.translated (0, -top)).createCopy();
    }

    // Waits until the window shows in `area` what the shadow draws there now
    // and no longer what it drew before the step (`before`), acting again
    // while it does not.
    ::testing::AssertionResult shows (juce::Rectangle<int> area, const juce::Image& before, const std::function<void()>& act,
                                      const juce::String& name)
    {
        const auto expected = part (drawing(), area);
        const auto previous = part (before, area);
        int withExpected = 0, withPrevious = 0;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (act)
                act();
            if (waitForInAutosamplerClickThrough ([&]
                         {
                             const auto shown = capture();
                             withExpected = click_through::differingPixels (shown, area, expected);
                             withPrevious = click_through::differingPixels (shown, area, previous);
                             return withExpected * 10 < withPrevious;
                         },
                         6s))
            {
                keep (name);
                return ::testing::AssertionSuccess();
            }
        }
        keep (name + "-not-shown");
        return ::testing::AssertionFailure() << name << ": " << withExpected << " pixels differ from the expected drawing, "
                                             << withPrevious << " from the one before the step";
    }
};

// The privacy question answered, the guided tours dismissed (their overlay
// would take the clicks), the first-start size of a 1600 x 1000 area.
bool prepareSettings (const juce::File& data)
{
    return data.createDirectory()
           && data.getChildFile ("Brindlex.settings")
                  .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                    "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                                    "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n"
                                    "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n"
                                    "</PROPERTIES>\n");
}


// "11 notes x 1 vel  =  11 samples  |  ..." -> notes, velocities, samples.
struct Counts
{
    int notes = 0, velocities = 0;
    juce::int64 samples = 0;
};

Counts countsOf (const juce::String& line)
{
    Counts c;
    c.notes = line.upToFirstOccurrenceOf (" notes", false, false).getIntValue();
    c.velocities = line.fromFirstOccurrenceOf ("notes x ", false, false).getIntValue();
    c.samples = line.fromFirstOccurrenceOf ("=  ", false, false).getLargeIntValue();
    return c;
}

// Clicks the answer of the program's box with this title, where the same box
// laid it out here, until the box is gone.
bool answerBox (const std::string& title, const click_through::AlertButtonSpot& answer)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const auto box = findViewableWindow (title);
        if (! box)
            return attempt > 0;
        const auto size = windowBoundsOnScreen (*box);
        const auto at = answer.in ({ size.getWidth(), size.getHeight() });
        click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *box), juce::String (at.x),
                              juce::String (at.y), "click", "1" });
        std::this_thread::sleep_for (500ms);
    }
    return ! findViewableWindow (title).has_value();
}

using click_through::quitDiscardingChanges;

// The VST3 test synth as a scan lists it.
std::optional<juce::PluginDescription> describeTestSynth (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    for (auto* d : found)
        if (d->isInstrument)
            return *d;
    return std::nullopt;
}

// The settled main window: the panel shows on the shadow's drawing of `area`
// (judged as ProgramWindow::shows does) within the limit, without acting.
// The program's job log (under its home's state folder) starts afresh with
// every run and gets a "jobStart" line once the run renders: a click on Start
// was taken when that line is there, whatever the window shows yet.
juce::File programJobLog (const juce::File& home)
{
    return home.getChildFile (".local/state/Brindlex/Brindlex-offline-render.log");
}

bool programRunStarted (const juce::File& home)
{
    return programJobLog (home).loadFileAsString().contains ("offlineRender: jobStart");
}

// Clicks Start until the program's job log says a run started (a click the
// program did not take starts nothing; a second click on a running Start
// would stop it, so there is none once the run is known to go).
bool startProgramRun (const juce::File& home, const std::function<void()>& clickStart)
{
    programJobLog (home).deleteFile();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        clickStart();
        if (waitForInAutosamplerClickThrough ([&] { return programRunStarted (home); }, 30s))
            return true;
    }
    return false;
}

bool showsWithin (ProgramWindow& window, juce::Rectangle<int> area, const juce::Image& before, std::chrono::seconds limit,
                  const juce::String& name)
{
    const auto expected = window.part (window.drawing(), area);
    const auto previous = window.part (before, area);
    int withExpected = 0, withPrevious = 0;
    const bool shown = waitForInAutosamplerClickThrough ([&]
                                {
                                    const auto now = window.capture();
                                    withExpected = click_through::differingPixels (now, area, expected);
                                    withPrevious = click_through::differingPixels (now, area, previous);
                                    return withExpected * 10 < withPrevious;
                                },
                                limit);
    window.keep (shown ? name : name + "-not-shown");
    EXPECT_TRUE (shown) << name << ": " << withExpected << " pixels differ from the expected drawing, " << withPrevious
                        << " from the one before the step";
    return shown;
}

// Closes the plug-in editor windows (the program's and the shadow's): a load
// and a run's end open them over the panel's rows.
void closePluginWindows()
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const auto shown = findViewableWindow ("Plugin UI");
        if (! shown)
            return;
        requestWindowClose (*shown);
        // The shadow's windows close on this process's message loop.
        testing_support::pumpMessagesUntil ([&] { return findViewableWindow ("Plugin UI") != shown; }, 2.0);
    }
    ADD_FAILURE() << "a plug-in editor window stays open";
}

bool shownInShadow (const juce::Component& c, const juce::Component& shadow)
{
    for (auto* at = &c; at != nullptr && at != &shadow; at = at->getParentComponent())
        if (! at->isVisible() || at->getBounds().isEmpty())
            return false;
    return true;
}

// The panel as the user reads it after a state change: the status line, the
// path line and the buttons' texts and enabled states (" on" enabled, " off"
// disabled, " lit" toggled on), as the shadow holds them after the same steps;
// the window must draw each of those controls as the shadow does.
juce::String readPanel (ProgramWindow& window, const juce::String& name)
{
    auto& p = window.panel();
    auto& l = p.pluginLayers;
    juce::StringArray read { "status: " + p.options.statusLabel.getText(), "path: " + p.options.pluginPathStatusLabel.getText() };
    std::vector<std::pair<juce::String, juce::Component*>> judged { { "status line", &p.options.statusLabel },
                                                                    { "path line", &p.options.pluginPathStatusLabel } };
    const std::pair<const char*, juce::Button*> buttons[] = {
        { "layer 1 load", &p.pluginControls.loadButton }, { "layer 1 Show UI", &l.layer1ShowUiButton },
        { "Second Layer", &l.secondLayerToggle },         { "layer 2 load", &l.layer2LoadButton },
        { "layer 2 Show UI", &l.layer2ShowUiButton },     { "Layer", &l.layerModeButton },
        { "Split", &l.splitModeButton },                  { "layer 1 Mono", &p.splitRows.rows[0].mono },
        { "layer 2 Mono", &p.splitRows.rows[1].mono },    { "Start", &p.options.startAutosamplingButton },
    };
    for (const auto& [what, button] : buttons)
    {
        if (! shownInShadow (*button, window.shadow))
            continue;
        read.add (juce::String (what) + " \"" + button->getButtonText() + "\"" + (button->isEnabled() ? " on" : " off")
                  + (button->getToggleState() ? " lit" : ""));
        judged.emplace_back (what, button);
    }
    const auto drawn = window.drawing();
    for (const auto& [what, c] : judged)
    {
        const auto area = window.onScreen (*c);
        const auto expected = window.part (drawn, area);
        int differing = 0;
        const bool same = waitForInAutosamplerClickThrough ([&]
                                               {
                                                   differing = click_through::differingPixels (window.capture(), area, expected);
                                                   return differing < 25;
                                               },
                                               10s);
        EXPECT_TRUE (same) << name << ": the window draws the " << what << " otherwise than the shadow (" << differing
                           << " pixels differ); the shadow reads " << read.joinIntoString (" | ");
    }
    window.keep (name);
    return read.joinIntoString (" | ");
}
} // namespace

TEST (AutosamplerClickThrough, NewAutosampleShowsThePlanSummaryThatFollowsStepAndVelocityLayers)
{
    ASSERT_TRUE (installed ("openbox") && installed ("xdotool")) << "scripts/install-deps.sh installs openbox and xdotool";

    const auto home = testing_support::makeTempFolder ("autosampler-click-through");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    ASSERT_TRUE (prepareSettings (home.getChildFile (".config/Brindlex")));

    const auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess program (home, {}, stderrFile);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    ProgramWindow window (*id);
    window.keep ("1-landing");

    // 1. New Autosample: the panel and its summary.
    auto& shadowPanel = window.panel();
    auto& status = shadowPanel.options.statusLabel;
    auto before = window.drawing();
    const auto newAutosample = window.onScreen (window.shadow.autosampleButton).getCentre();
    window.shadow.startNewAutosample();
    window.followSize();
    const auto first = status.getText();
    EXPECT_TRUE (first.startsWith ("11 notes x 1 vel  =  11 samples")) << first;
    ASSERT_TRUE (window.shows (window.onScreen (status), before,
                               [&]
                               {
                                   click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *id),
                                                         juce::String (newAutosample.x), juce::String (newAutosample.y),
                                                         "click", "1" });
                               },
                               "2-new-autosample"));

    // 2. "Every" 6 -> 12: the selector is clicked (its list closed again) and
    // stepped with the arrow keys.
    before = window.drawing();
    shadowPanel.plan.noteStepBox.setSelectedId (12, juce::sendNotificationSync);
    const auto stepped = status.getText();
    EXPECT_LT (countsOf (stepped).notes, countsOf (first).notes) << stepped;
    ASSERT_TRUE (window.shows (window.onScreen (status), before,
                               [&]
                               {
                                   window.click (shadowPanel.plan.noteStepBox);
                                   window.keys ({ "Escape", "Down", "Down", "Down", "Down", "Down", "Down" });
                               },
                               "3-every-12"));

    // 3. Expert shows the velocity controls; "Velocity layers" and the list
    // typed: four velocities, four times the samples.
    before = window.drawing();
    // The workflow switch is the editor header's.
    const auto expertButton = window.onScreen (window.shadow.expertModeButton).getCentre();
    window.shadow.expertModeButton.triggerClick();
    pump (40);
    window.followSize();
    const auto expert = status.getText();
    // The Expert settings cards down to the keyboard, the summary line among them.
    const auto settingsRows = [&]
    {
        const auto panelArea = window.onScreen (shadowPanel);
        const auto from = shadowPanel.panelLayout.rects.settingsRowCard.translated (panelArea.getX(), panelArea.getY());
        const auto to = window.onScreen (window.panel().keyboard);
        return juce::Rectangle<int> (from.getX(), from.getY(), from.getWidth(), to.getY() - from.getY());
    };
    ASSERT_TRUE (window.shows (settingsRows(), before,
                               [&]
                               {
                                   click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *id),
                                                         juce::String (expertButton.x), juce::String (expertButton.y),
                                                         "click", "1" });
                               },
                               "4-expert"));
    before = window.drawing();
    shadowPanel.plan.velocityLayersToggle.triggerClick();
    pump (40);
    window.followSize();
    ASSERT_TRUE (window.shows (settingsRows(), before, [&] { window.click (shadowPanel.plan.velocityLayersToggle); },
                               "5-velocity-layers"));
    before = window.drawing();
    // The list starts with four velocities; a fifth is typed.
    EXPECT_TRUE (status.getText().contains (" x 4 vel")) << status.getText();
    shadowPanel.plan.velocityLayerValues.setText ("20,40,60,90,110", true);
    pump (60);
    const auto layered = status.getText();
    EXPECT_TRUE (layered.contains (" x 5 vel")) << layered;
    EXPECT_EQ (countsOf (layered).samples, 5 * countsOf (expert).samples) << expert << " -> " << layered;
    ASSERT_TRUE (window.shows (window.onScreen (status), before,
                               [&]
                               {
                                   window.click (shadowPanel.plan.velocityLayerValues);
                                   window.keys ({ "ctrl+a", "BackSpace" });
                                   click_through::run ({ "xdotool", "type", "--delay", "60", "20,40,60,90,110" });
                               },
                               "6-five-velocities"));

    // 4. File > New Session: the panel goes and the editor shows again (the
    // editor's header and menu carry the way back).
    before = window.drawing();
    const auto statusArea = window.onScreen (status);
    window.shadow.closeAutosampler();
    window.followSize();
    EXPECT_TRUE (window.shows (statusArea, before,
                               [&]
                               {
                                   const menu_windows::BarGeometry bar (launch_support::windowBoundsOnScreen (*id));
                                   const auto file = bar.item ("File");
                                   ASSERT_TRUE (menu_windows::clickAt (file));
                                   const auto menu = menu_windows::waitForMenuBelow (file, bar.barBottom);
                                   ASSERT_TRUE (menu.has_value());
                                   // A menu takes an item only from a pointer it has seen arrive over it.
                                   const juce::Point<int> item { menu->getX() + 30,
                                                                 menu->getY() + bar.menuBorder + bar.firstItemHeight / 2 };
                                   menu_windows::run ("/usr/bin/xdotool", { "mousemove", juce::String (item.x), juce::String (item.y) });
                                   std::this_thread::sleep_for (std::chrono::milliseconds (400));
                                   menu_windows::run ("/usr/bin/xdotool", { "click", "1" });
                                   EXPECT_TRUE (menu_windows::waitUntilNoPopup());
                               },
                               "7-back-to-editor"));

    // Expert mode is part of the session, so quitting asks first.
    const auto exitStatus = quitDiscardingChanges (program, *id);
    if (! exitStatus)
        if (Display* display = XOpenDisplay (nullptr))
        {
            const auto root = (unsigned long) DefaultRootWindow (display);
            XCloseDisplay (display);
            editor_test::saveTestArtefact (editor_test::captureX11WindowImage (root), "autosampler-click-through-8-not-closed");
        }
    EXPECT_EQ (exitStatus, std::optional<int> (0)) << stderrFile.loadFileAsString();
}

TEST (AutosamplerClickThrough, StartRendersTheVst3SynthIntoCardsAndStopCancels)
{
    ASSERT_TRUE (installed ("openbox") && installed ("xdotool")) << "scripts/install-deps.sh installs openbox and xdotool";

    const auto home = testing_support::makeTempFolder ("autosampler-capture-click-through");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto data = home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (prepareSettings (data));
    // The synth installed and already listed, as an earlier scan leaves it.
    const auto bundle = home.getChildFile (".vst3/BrindlexTestVst3.vst3");
    ASSERT_TRUE (bundle.getParentDirectory().createDirectory() && juce::File (BRINDLEX_TEST_VST3).copyDirectoryTo (bundle));
    const auto synth = describeTestSynth (bundle);
    ASSERT_TRUE (synth.has_value());
    juce::KnownPluginList listed;
    listed.addType (*synth);
    ASSERT_TRUE (data.getChildFile ("plugin-cache.xml").replaceWithText (listed.createXml()->toString()));

    // A sanitizer build hands its options on to the program.
    juce::StringArray environment;
    if (const auto* options = std::getenv ("ASAN_OPTIONS"))
        environment.add ("ASAN_OPTIONS=" + juce::String (options));
    const auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess program (home, {}, stderrFile, environment);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    ProgramWindow window (*id);
    window.keep ("capture-1-landing");
    const auto clickAt = [&] (juce::Point<int> at)
    {
        click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *id), juce::String (at.x),
                              juce::String (at.y), "click", "1" });
        std::this_thread::sleep_for (300ms);
    };

    // The shadow lists the synth too; with an instrument known the scan panel starts closed.
    auto& shadowPanel = window.panel();
    shadowPanel.knownPluginList.addType (*synth);
    shadowPanel.refreshPluginChooserLists();
    shadowPanel.pluginControls.collapseScanPanelClicked();
    auto& status = shadowPanel.options.statusLabel;
    auto& start = shadowPanel.options.startAutosamplingButton;

    // 1. New Autosample, then Expert (the editor header's switch).
    auto before = window.drawing();
    const auto newAutosample = window.onScreen (window.shadow.autosampleButton).getCentre();
    window.shadow.startNewAutosample();
    window.followSize();
    ASSERT_TRUE (window.shows (window.onScreen (status), before, [&] { clickAt (newAutosample); }, "capture-2-new-autosample"));
    before = window.drawing();
    const auto expert = window.onScreen (window.shadow.expertModeButton).getCentre();
    window.shadow.expertModeButton.triggerClick();
    pump (40);
    window.followSize();
    ASSERT_FALSE (shadowPanel.isEasyWorkflowMode());
    const auto expertOnly = window.onScreen (window.shadow.expertModeButton)
                                .getUnion (window.onScreen (shadowPanel.plan.velocityLayersToggle));
    ASSERT_TRUE (window.shows (expertOnly, before, [&] { clickAt (expert); }, "capture-2a-expert"));
    readPanel (window, "capture-2b-expert-read");

    // 2. The synth chosen through the chooser's call-out (its name typed into
    // the search, Return takes the one row left) and loaded.
    before = window.drawing();
    auto& chooser = shadowPanel.pluginControls.layer1Chooser;
    ASSERT_EQ (chooser.getItemText (1), synth->name + " (VST3)");
    chooser.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return shadowPanel.runtime.layer1Instance != nullptr; }, 30.0))
        << status.getText();
    pump (100);
    const auto loadedArea = window.onScreen (shadowPanel.pluginControls.loadButton);
    ASSERT_TRUE (window.shows (loadedArea, before,
                               [&]
                               {
                                   window.click (chooser);
                                   click_through::run ({ "xdotool", "type", "--delay", "60", synth->name });
                                   window.keys ({ "Return" });
                               },
                               "capture-3-loaded"));

    // 3. Start: the notes are rendered and handed to the editor, whose cards
    // then show in place of the panel.
    before = window.drawing();
    const auto startSpot = window.onScreen (start).getCentre();
    // The synth's editor window, opened by the load, covers the status line's
    // right part: its first 200 pixels are judged.
    const auto statusArea = window.onScreen (status).withWidth (200);
    start.triggerClick();
    // The cards are drawn as they end: after the import, the loop search runs
    // over every note (slow on a loaded machine).
    ASSERT_TRUE (testing_support::pumpMessagesUntil (
        [&]
        {
            const auto& shadow = window.shadow;
            return ! shadow.autosamplerOpen.load() && ! shadow.importRunning.load() && ! shadow.samples.empty()
                   && ! shadow.findLoopBatch.handoffPending && ! shadow.findLoopBatch.active
                   && ! shadow.findLoopRunning.load();
        },
        180.0))
        << status.getText();
    pump (200);
    window.followSize();
    // The synth's editor window, closed for the run, opens again over the
    // top of the cards: the lower half of them is judged.
    const auto cards = window.onScreen (window.shadow.cardsViewport).withTrimmedTop (window.shadow.cardsViewport.getHeight() / 2);
    ASSERT_TRUE (startProgramRun (home, [&] { clickAt (startSpot); })) << stderrFile.loadFileAsString();
    ASSERT_TRUE (showsWithin (window, cards, before, 180s, "capture-4-cards"));

    // 4. New Autosample again, its question about the unsaved set answered
    // "Don't Save": the panel, the synth still loaded.
    window.followSize();
    before = window.drawing();
    const auto again = window.onScreen (window.shadow.autosampleButton).getCentre();
    window.shadow.newAutosampleClicked();
    const auto dontSave = click_through::buttonInShownAlert ("Don't Save");
    ASSERT_TRUE (dontSave.found());
    window.shadow.startNewAutosample();
    window.followSize();
    const std::string question ("Save changes?");
    for (int attempt = 0; attempt < 3 && ! findViewableWindow (question); ++attempt)
    {
        clickAt (again);
        waitForInAutosamplerClickThrough ([&] { return findViewableWindow (question).has_value(); }, 5s);
    }
    window.keep ("capture-5-question");
    ASSERT_TRUE (answerBox (question, dontSave));
    ASSERT_TRUE (showsWithin (window, statusArea, before, 20s, "capture-6-new-autosample-again"));

    // 5. The run's lock ended with the run: Second Layer, the layer-2 chooser,
    // Layer / Split and the split Mono switches take clicks again.
    auto& layers = shadowPanel.pluginLayers;
    auto& splitRows = shadowPanel.splitRows.rows;
    const auto unlocked = [&]
    {
        return layers.secondLayerToggle.isEnabled() && layers.layer2Chooser.isEnabled() && layers.layerModeButton.isEnabled()
               && layers.splitModeButton.isEnabled() && splitRows[0].mono.isEnabled() && splitRows[1].mono.isEnabled();
    };
    EXPECT_TRUE (testing_support::pumpMessagesUntil (unlocked, 5.0)) << "the run's lock outlived the run";
    closePluginWindows();
    auto read = readPanel (window, "capture-6a-after-the-run");
    EXPECT_TRUE (read.contains ("Second Layer \"Second Layer\" on")) << read;
    EXPECT_TRUE (read.contains ("Start \"Start Autosampling\" on")) << read;

    before = window.drawing();
    const auto secondLayerSpot = window.onScreen (layers.secondLayerToggle).getCentre();
    layers.secondLayerToggle.triggerClick();
    pump (40);
    window.followSize();
    ASSERT_TRUE (layers.secondLayerToggle.getToggleState());
    ASSERT_TRUE (window.shows (window.onScreen (layers.layer2Chooser).getUnion (window.onScreen (layers.layer2LoadButton)), before,
                               [&] { clickAt (secondLayerSpot); }, "capture-6b-second-layer"));
    read = readPanel (window, "capture-6b-second-layer-read");
    EXPECT_TRUE (read.contains ("Split \"Split\" on")) << read;

    // The synth in layer 2, through its chooser's call-out as in layer 1.
    before = window.drawing();
    auto& chooser2 = layers.layer2Chooser;
    ASSERT_EQ (chooser2.getItemText (1), synth->name + " (VST3)");
    chooser2.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return shadowPanel.runtime.layer2Instance != nullptr; }, 30.0))
        << status.getText();
    pump (100);
    closePluginWindows();
    ASSERT_TRUE (window.shows (window.onScreen (layers.layer2LoadButton), before,
                               [&]
                               {
                                   window.click (chooser2);
                                   click_through::run ({ "xdotool", "type", "--delay", "60", synth->name });
                                   window.keys ({ "Return" });
                               },
                               "capture-6c-layer-2-loaded"));
    closePluginWindows();
    readPanel (window, "capture-6c-layer-2-loaded-read");

    // Split takes the click: the split rows show.
    before = window.drawing();
    const auto splitSpot = window.onScreen (layers.splitModeButton).getCentre();
    layers.splitModeButton.triggerClick();
    pump (40);
    window.followSize();
    ASSERT_EQ (shadowPanel.runtime.dualLayerPlayMode.load(), 1) << status.getText();
    const auto monoArea = window.onScreen (splitRows[0].mono).getUnion (window.onScreen (splitRows[1].mono));
    ASSERT_TRUE (window.shows (window.onScreen (layers.splitModeButton).getUnion (monoArea), before,
                               [&] { clickAt (splitSpot); }, "capture-6d-split"));
    read = readPanel (window, "capture-6d-split-read");
    EXPECT_TRUE (read.contains ("Split \"Split\" on lit")) << read;
    // The Mono switches draw no text of their own: the column's caption names them.
    EXPECT_TRUE (read.contains ("layer 1 Mono \"\" on |") && read.contains ("layer 2 Mono \"\" on |")) << read;

    // Both split rows' Mono switches respond.
    before = window.drawing();
    const auto mono1 = window.onScreen (splitRows[0].mono).getCentre(), mono2 = window.onScreen (splitRows[1].mono).getCentre();
    splitRows[0].mono.triggerClick();
    splitRows[1].mono.triggerClick();
    pump (40);
    EXPECT_TRUE (shadowPanel.runtime.dualLayerSplitMonoL1.load() && shadowPanel.runtime.dualLayerSplitMonoL2.load());
    ASSERT_TRUE (window.shows (monoArea, before,
                               [&]
                               {
                                   clickAt (mono1);
                                   clickAt (mono2);
                               },
                               "capture-6e-split-mono"));
    read = readPanel (window, "capture-6e-split-mono-read");
    EXPECT_TRUE (read.contains ("layer 1 Mono \"\" on lit") && read.contains ("layer 2 Mono \"\" on lit")) << read;

    // Back to one layer for the runs below: Layer, then Second Layer off.
    before = window.drawing();
    const auto layerSpot = window.onScreen (layers.layerModeButton).getCentre();
    layers.layerModeButton.triggerClick();
    pump (40);
    window.followSize();
    ASSERT_EQ (shadowPanel.runtime.dualLayerPlayMode.load(), 0);
    ASSERT_TRUE (window.shows (monoArea, before, [&] { clickAt (layerSpot); }, "capture-6f-layer"));
    before = window.drawing();
    const auto secondLayerAgain = window.onScreen (layers.secondLayerToggle).getCentre();
    const auto layer2Row = window.onScreen (layers.layer2Chooser);
    layers.secondLayerToggle.triggerClick();
    pump (40);
    window.followSize();
    ASSERT_FALSE (layers.secondLayerToggle.getToggleState());
    ASSERT_TRUE (window.shows (layer2Row, before, [&] { clickAt (secondLayerAgain); }, "capture-6g-one-layer"));
    readPanel (window, "capture-6g-one-layer-read");

    // 6. A run long enough to stop: the sustain typed into its box.
    before = window.drawing();
    auto& sustain = shadowPanel.options.sustainSlider;
    auto* sustainBox = click_through::sliderTextBox (sustain);
    ASSERT_NE (sustainBox, nullptr);
    const auto sustainSpot = window.onScreen (*sustainBox).getCentre();
    sustain.setValue (120.0, juce::sendNotificationSync);
    ASSERT_TRUE (window.shows (window.onScreen (*sustainBox), before,
                               [&]
                               {
                                   clickAt (sustainSpot);
                                   window.keys ({ "ctrl+a", "BackSpace" });
                                   click_through::run ({ "xdotool", "type", "--delay", "60", "120" });
                                   window.keys ({ "Return" });
                               },
                               "capture-7-long-sustain"));

    // Two real round robins for the runs below: "Round Robin" on shows "Real
    // round robin...", whose window opens with two passes (Escape closes it);
    // the plan line says "x 2 rr".
    auto& roundRobin = shadowPanel.roundRobin;
    before = window.drawing();
    const auto roundRobinSpot = window.onScreen (roundRobin.roundRobinToggle).getCentre();
    roundRobin.roundRobinToggle.triggerClick();
    pump (40);
    window.followSize();
    ASSERT_TRUE (roundRobin.roundRobinToggle.getToggleState());
    ASSERT_TRUE (roundRobin.realRoundRobinButton.isVisible());
    ASSERT_TRUE (window.shows (window.onScreen (roundRobin.realRoundRobinButton), before, [&] { clickAt (roundRobinSpot); },
                               "capture-7a-round-robin"));
    before = window.drawing();
    const auto realSpot = window.onScreen (roundRobin.realRoundRobinButton).getCentre();
    roundRobin.realRoundRobinButton.triggerClick();
    pump (40);
    shadowPanel.roundRobinPopups.closeRealRoundRobinPopup();
    pump (100);
    window.followSize();
    ASSERT_TRUE (status.getText().contains ("x 2 rr")) << status.getText();
    // The shadow's own window of that title is gone before the program's is looked for.
    const std::string realTitle ("Real round robin");
    ASSERT_TRUE (waitForInAutosamplerClickThrough ([&] { return ! findViewableWindow (realTitle).has_value(); }, 5s));
    std::optional<unsigned long> realWindow;
    for (int attempt = 0; attempt < 3 && ! realWindow; ++attempt)
    {
        clickAt (realSpot);
        waitForInAutosamplerClickThrough ([&] { return (realWindow = findViewableWindow (realTitle)).has_value(); }, 10s);
    }
    window.keep ("capture-7b-real-round-robin");
    ASSERT_TRUE (realWindow.has_value()) << "\"Real round robin...\" opened nothing";
    click_through::run ({ "xdotool", "windowactivate", "--sync", juce::String ((juce::int64) *realWindow) });
    click_through::run ({ "xdotool", "key", "Escape" });
    ASSERT_TRUE (waitForInAutosamplerClickThrough ([&] { return ! findViewableWindow (realTitle).has_value(); }, 10s))
        << "Escape left the real round robin window open";
    ASSERT_TRUE (showsWithin (window, statusArea, before, 20s, "capture-7c-two-passes"));

    // 7. Start, then Stop while it runs: the run ends cancelled, nothing is
    // handed over, and the synth gets its state back on the message thread.
    before = window.drawing();
    ASSERT_TRUE (startProgramRun (home, [&] { clickAt (startSpot); })) << stderrFile.loadFileAsString();
    window.keep ("capture-8-running");
    clickAt (startSpot);
    // As the panel shows it: on a machine without an output, the sentence
    // saying so follows.
    shadowPanel.showStatus ("Autosampling cancelled.");
    ASSERT_TRUE (showsWithin (window, statusArea, before, 30s, "capture-9-cancelled"));

    // 8. Start once more and close the main window while the run goes on:
    // the program ends within 2 s of the answer to its question (the panel's
    // join gives up the run's restore of the synth's state).
    ASSERT_TRUE (startProgramRun (home, [&] { clickAt (startSpot); })) << stderrFile.loadFileAsString();
    window.keep ("capture-10-running-at-close");
    // The answer's spot, where the same question lays it out here.
    showUnsavedChangesAlert (nullptr, makeUnsavedChangesQuestion ({}, "quitting"), [] (UnsavedChangesChoice) {});
    const auto dontSaveOnQuit = click_through::buttonInShownAlert ("Don't Save");
    EXPECT_TRUE (dontSaveOnQuit.found());
    auto closedAt = std::chrono::steady_clock::now();
    requestWindowClose (*id);
    std::optional<int> exitStatus;
    for (int attempt = 0; attempt < 10 && ! exitStatus; ++attempt)
    {
        exitStatus = program.waitForExit (2s);
        if (exitStatus)
            break;
        if (findViewableWindow ("Save changes?"))
        {
            window.keep ("capture-11-quit-question");
            EXPECT_TRUE (click_through::answerShownAlert ("Save changes?", dontSaveOnQuit));
            closedAt = std::chrono::steady_clock::now();
        }
        else
        {
            // A close request the program's queue did not see yet.
            requestWindowClose (*id);
        }
    }
    const auto errors = stderrFile.loadFileAsString();
    ASSERT_TRUE (exitStatus.has_value()) << "the program did not end: " << errors;
    EXPECT_LT (std::chrono::steady_clock::now() - closedAt, 2500ms);
    EXPECT_EQ (exitStatus, std::optional<int> (0)) << errors;
    EXPECT_FALSE (errors.contains ("Sanitizer")) << errors;
}
