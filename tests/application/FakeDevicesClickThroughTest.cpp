// The real program built on fake devices (BrindlexFakeDevices: the editor's
// and the panel's outputs record the level they play, the hardware input
// plays a fake synthesizer behind the MIDI output "Fake Synth") under
// openbox on this test's X server, from a settings folder nobody has used
// and a home with the test plug-ins, clicked and typed to as a user does
// (xdotool).
//
// The panel's rows: New Autosample, Expert, the scan area ("Plugin scan..."
// unless it is open already), "Scan for Plugins", the VST3 test synth picked
// by typing its name into the instrument chooser's call-out search and heard
// from the panel's keyboard, "Show UI", "FX Chain...": the VST3 test effect
// into FX 1 through its chooser's call-out, "Dn"; "Round Robin" on and
// "Real round robin..." opens its setup, Escape closes it; "Hardware Synth", "Refresh devices", the fake MIDI output
// chosen and opened; back to the plug-in source.
//
// The editors and the effect chain: the CLAP synth picked through layer 1's
// call-out and shown with "Show UI", layer 2's "Load Plugin", and in
// "FX Chain..." two effects picked, one's "Show UI", the routes heard on the
// panel's fake output and "Up" (a saved profile holds the routes).
//
// The hardware source: New Autosample, "Hardware Synth", the fake MIDI output
// and input, "Test MIDI + Audio", "Noise floor", "Input Check", a short plan,
// Start, the cards.
//
// Where to click comes from an editor in this process sized as the program's
// window (the shadow): the same layout code places both. Screenshots of each
// step are kept in test-artefacts as fake-devices-click-through-*.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PluginControlRefresh.h"
#include "editor/BrindlexMenuBar.h"
#include "editor/EditorFileChooser.h"
#include "editor/EditorTestDriving.h"
#include "editor/ImportDialogWindow.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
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
using click_through::waitFor;
using editor_test::pump;

bool installedInFakeDevicesClickThrough (const char* program)
{
    return juce::File ("/usr/bin").getChildFile (program).existsAsFile();
}


juce::Image screen()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    const auto root = (unsigned long) DefaultRootWindow (display);
    XCloseDisplay (display);
    return editor_test::captureX11WindowImage (root);
}

void keepInFakeDevicesClickThrough (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "fake-devices-click-through-" + name)) << name;
}

using click_through::changedPixels;

// The highest level a fake output has played so far; -1 before it played.
float playedPeak (const juce::File& home, const char* output)
{
    const auto file = home.getChildFile ("fake-devices").getChildFile (output);
    return file.existsAsFile() ? file.loadFileAsString().getFloatValue() : -1.0f;
}

juce::String fakeReport (const juce::File& home, const char* name)
{
    return home.getChildFile ("fake-devices").getChildFile (name).loadFileAsString();
}

// The program's main window with the shadow editor laid out as its content.
class FakeDevicesWindow : public click_through::ShadowedWindow
{
public:
    using ShadowedWindow::ShadowedWindow;

    AutosamplerComponent& panel()
    {
        auto& shown = *dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get());
        // The program plays on fake devices this process does not have: the
        // shadow's panel follows no output, so it draws no sentence about one.
        shown.setEditorDeviceManager (nullptr);
        return shown;
    }

    juce::Image keep (const juce::String& name) const
    {
        const auto image = click_through::settledCapture (id);
        keepInFakeDevicesClickThrough (image, name);
        return image;
    }

    void clickAt (juce::Point<int> at) const
    {
        click_through::clickInWindow (id, at);
        std::this_thread::sleep_for (300ms);
    }

    // Acts (again, up to three times) until the window's area changes from
    // how it looked before; the window is kept under the name either way.
    ::testing::AssertionResult changes (juce::Rectangle<int> area, const std::function<void()>& act, const juce::String& name,
                                        int pixels = 30)
    {
        const auto before = capture();
        int changed = 0;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            act();
            if (waitFor ([&] { return (changed = changedPixels (capture(), before, area)) >= pixels; }, 8s))
            {
                keep (name);
                return ::testing::AssertionSuccess();
            }
        }
        keep (name + "-unchanged");
        return ::testing::AssertionFailure() << name << ": only " << changed << " pixels of " << area.toString() << " changed";
    }

    // Picks a plug-in as a user does: a click over its chooser opens the
    // chooser's call-out with the search field focused, part of the name is
    // typed and Return takes the first row left.
    void pickThroughCallout (unsigned long window, juce::Point<int> chooserCentre, const juce::String& search,
                             const juce::String& name) const
    {
        click_through::clickInWindow (window, chooserCentre);
        std::this_thread::sleep_for (600ms);
        click_through::xdotool ({ "type", "--delay", "60", search });
        std::this_thread::sleep_for (400ms);
        keepInFakeDevicesClickThrough (click_through::settledCapture (window), name);
        click_through::xdotool ({ "key", "Return" });
        std::this_thread::sleep_for (500ms);
    }
};

juce::Array<juce::Component*> shadowWindows()
{
    juce::Array<juce::Component*> all;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        all.add (desktop.getComponent (i));
    return all;
}

int itemIndexContainingInFakeDevicesClickThrough (const juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i).contains (text))
            return i;
    return -1;
}

juce::String itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts.joinIntoString (" | ");
}

// New Autosample, clicked again only while the panel has not shown.
::testing::AssertionResult openAutosampler (FakeDevicesWindow& window, const juce::String& name)
{
    const auto button = window.onScreen (window.shadow.autosampleButton).getCentre();
    window.shadow.startNewAutosample();
    window.followSize();
    return window.changes (window.onScreen (window.panel().options.statusLabel), [&] { window.clickAt (button); }, name);
}

// A new top-level window of this process (the shadow's popups): its title.
juce::String newestShadowWindowTitle (const juce::Array<juce::Component*>& before)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && ! before.contains (c) && c->isVisible())
            if (dynamic_cast<juce::TopLevelWindow*> (c) != nullptr)
                return c->getName();
    return {};
}

// A source button clicked in the shadow, then in the program until the
// window shows a change where `shown` lies in the shadow afterwards.
::testing::AssertionResult switchSource (FakeDevicesWindow& window, juce::Button& source,
                                         const std::function<const juce::Component&()>& shown, const juce::String& name)
{
    const auto spot = window.onScreen (source).getCentre();
    source.triggerClick();
    auto& panel = window.panel();
    if (! testing_support::pumpMessagesUntil ([&] { return ! panel.sourceSwitch.sourceSwitchInProgress.load(); }, 10.0))
        return ::testing::AssertionFailure() << "the shadow's source switch did not end";
    pump (40);
    window.followSize();
    if (! shown().isVisible())
        return ::testing::AssertionFailure() << name << ": the shadow does not show the control that is judged";
    return window.changes (window.onScreen (shown()), [&] { window.clickAt (spot); }, name);
}

// Closes the program's window with this title as a window manager does.
bool closeProgramWindowInFakeDevicesClickThrough (const std::string& title)
{
    for (int attempt = 0; attempt < 10 && findViewableWindow (title); ++attempt)
    {
        if (const auto shown = findViewableWindow (title))
            requestWindowClose (*shown);
        waitFor ([&] { return ! findViewableWindow (title).has_value(); }, 2s);
    }
    return ! findViewableWindow (title).has_value();
}

struct Launch
{
    explicit Launch (const char* name) : home (testing_support::makeTempFolder (name)) {}

    ::testing::AssertionResult start()
    {
        if (! installedInFakeDevicesClickThrough ("openbox") || ! installedInFakeDevicesClickThrough ("xdotool"))
            return ::testing::AssertionFailure() << "scripts/install-deps.sh installs openbox and xdotool";
        if (! windowManager.running())
            return ::testing::AssertionFailure() << "openbox did not start";
        if (auto settings = click_through::writeFirstLaunchSettings (home, true); ! settings)
            return settings;
        if (installPlugins)
        {
            if (auto installedPlugins = installPlugins (home); ! installedPlugins)
                return installedPlugins;
        }
        else
        {
            juce::File clap, vst3;
            if (auto installedPlugins = click_through::installTestPlugins (home, clap, vst3); ! installedPlugins)
                return installedPlugins;
        }
        program = std::make_unique<AppProcess> (juce::File (BRINDLEX_FAKE_DEVICES_PROGRAM), home, juce::StringArray(),
                                                stderrFile, environment);
        if (! program->started())
            return ::testing::AssertionFailure() << "the program did not start";
        const auto id = click_through::settledMainWindow();
        if (! id)
            return ::testing::AssertionFailure() << "the main window did not appear: " << stderrFile.loadFileAsString();
        window = std::make_unique<FakeDevicesWindow> (*id);
        // The editor's output is the fake one once it plays.
        if (! waitFor ([&] { return playedPeak (home, "editor-output-peak") >= 0.0f; }, 20s))
            return ::testing::AssertionFailure() << "the editor's output is not the fake device: " << stderrFile.loadFileAsString();
        return ::testing::AssertionSuccess();
    }

    std::optional<int> quit() { return click_through::quitDiscardingChanges (*program, window->id); }

    juce::File home;
    juce::File stderrFile { home.getChildFile ("stderr.txt") };
    // The test plug-ins log their calls to this file, asked for before start().
    juce::File logPluginCalls()
    {
        const auto log = home.getChildFile ("plugin-calls.txt");
        environment.add ("BRINDLEX_TEST_PLUGIN_LOG=" + log.getFullPathName());
        return log;
    }

    // More "NAME=value" entries for the program, set before start().
    juce::StringArray environment;
    // Puts the plug-ins into the home in place of the two test plug-ins.
    std::function<::testing::AssertionResult (const juce::File& home)> installPlugins;
    testing_support::WindowManager windowManager;
    std::unique_ptr<AppProcess> program;
    std::unique_ptr<FakeDevicesWindow> window;
};
// Easy or Expert as the user sees it while the panel is open: the panel's
// own pair, or the editor's header pair when that carries the switch.
juce::Button& workflowButton (FakeDevicesWindow& window, bool easy)
{
    auto& header = window.panel().header;
    juce::Button& panelButton = easy ? header.easyButton : header.expertButton;
    if (panelButton.isVisible())
        return panelButton;
    return easy ? window.shadow.easyModeButton : window.shadow.expertModeButton;
}

// New Autosample, Expert, the scan area (open already on an empty data
// folder), "Scan for Plugins" answered "Incremental Scan": the shadow then
// lists what the program found. Screenshots under `prefix`.
::testing::AssertionResult openExpertAndScan (Launch& launch, const juce::String& prefix)
{
    auto& window = *launch.window;
    const auto data = launch.home.getChildFile (".config/Brindlex");
    auto& shadowPanel = window.panel();
    if (auto opened = openAutosampler (window, prefix + "-2-new-autosample"); ! opened)
        return opened;
    auto& expertButton = workflowButton (window, false);
    const auto expert = window.onScreen (expertButton).getCentre();
    expertButton.triggerClick();
    pump (40);
    window.followSize();
    if (auto shown = window.changes (window.onScreen (shadowPanel), [&] { window.clickAt (expert); }, prefix + "-3-expert", 300); ! shown)
        return shown;

    auto& controls = shadowPanel.pluginControls;
    if (controls.scanAreaButton.getButtonText() != "Hide plugin scan")
        return ::testing::AssertionFailure() << "an empty data folder did not open the scan area";

    shadowPanel.scanQueue.scanPlugins();
    const auto incremental = click_through::buttonInShownAlert ("Incremental Scan");
    if (! incremental.found())
        return ::testing::AssertionFailure() << "the shadow's scan asked nothing";
    window.followSize();
    std::optional<unsigned long> question;
    for (int attempt = 0; attempt < 4 && ! question; ++attempt)
    {
        window.clickAt (window.onScreen (shadowPanel.scanRow.scanButton).getCentre());
        waitFor ([&] { return (question = findViewableWindow ("Plugin Scan")).has_value(); }, 10s);
    }
    if (! question)
        return ::testing::AssertionFailure() << "\"Scan for Plugins\" asked nothing";
    if (auto answered = click_through::answerShownAlert ("Plugin Scan", incremental,
                                                         [&] (const juce::Image& shown) { keepInFakeDevicesClickThrough (shown, prefix + "-5-scan-question"); });
        ! answered)
        return answered;
    const auto instrumentCache = data.getChildFile ("plugin-cache.xml");
    const auto fxCache = data.getChildFile ("plugin-fx-cache.xml");
    if (! waitFor ([&]
                   {
                       return instrumentCache.loadFileAsString().contains ("Brindlex Test VST3 Synth")
                              && fxCache.loadFileAsString().contains ("Brindlex Test VST3 Effect");
                   },
                   120s))
        return ::testing::AssertionFailure() << "the scan wrote no lists: " << launch.stderrFile.loadFileAsString();
    std::this_thread::sleep_for (2s);
    window.keep (prefix + "-6-scanned");

    if (const auto xml = juce::parseXML (instrumentCache))
        shadowPanel.knownPluginList.recreateFromXml (*xml);
    if (const auto xml = juce::parseXML (fxCache))
        shadowPanel.effectCatalog.fxList.recreateFromXml (*xml);
    shadowPanel.effectSlots.pluginScanProgram = brindlexBinary().getSiblingFile ("BrindlexPluginScan");
    shadowPanel.refreshPluginChooserLists();
    pump (40);
    window.followSize();
    return ::testing::AssertionSuccess();
}
// The VST3 test synth picked in the instrument chooser; the load ends with
// its editor open, which may cover the panel: closed again.
::testing::AssertionResult pickTheVst3Synth (FakeDevicesWindow& window, const juce::String& prefix)
{
    auto& chooser = window.panel().pluginControls.layer1Chooser;
    const auto synthItem = itemIndexContainingInFakeDevicesClickThrough (chooser, "Brindlex Test VST3 Synth");
    if (synthItem < 0)
        return ::testing::AssertionFailure() << "the chooser lists no VST3 synth: " << itemTexts (chooser);
    const auto chooserSpot = window.onScreen (chooser).getCentre();
    if (auto picked = window.changes (window.onScreen (chooser),
                                      [&] { window.pickThroughCallout (window.id, chooserSpot, "Test VST3 Synth", prefix + "-synth-callout"); },
                                      prefix + "-synth-picked");
        ! picked)
        return picked;
    waitFor ([&] { return findViewableWindow ("Plugin UI").has_value(); }, 30s);
    keepInFakeDevicesClickThrough (screen(), prefix + "-synth-loaded-screen");
    if (! closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"))
        return ::testing::AssertionFailure() << "the synth's editor did not close";
    return ::testing::AssertionSuccess();
}

// A control of the panel clicked in the shadow (or set there by `inShadow`,
// where the shadow lacks what the program has), then in the program until the
// window shows a change where `judged` lies in the shadow afterwards.
::testing::AssertionResult clickPanelControl (FakeDevicesWindow& window, juce::Button& control,
                                              const std::function<juce::Rectangle<int>()>& judged, const juce::String& name,
                                              const std::function<void()>& inShadow = {})
{
    const auto spot = window.onScreen (control).getCentre();
    if (inShadow)
        inShadow();
    else
        control.triggerClick();
    pump (60);
    window.followSize();
    return window.changes (judged(), [&] { window.clickAt (spot); }, name);
}

// "Second Layer" clicked on: the shadow has no synth loaded, so its switch is
// off limits there and is set instead; the program then shows layer 2's row.
::testing::AssertionResult switchSecondLayerOn (FakeDevicesWindow& window, const juce::String& name)
{
    auto& layers = window.panel().pluginLayers;
    return clickPanelControl (window, layers.secondLayerToggle, [&] { return window.onScreen (layers.layer2Chooser); }, name,
                              [&]
                              {
                                  layers.secondLayerToggle.setToggleState (true, juce::dontSendNotification);
                                  layers.secondLayerToggle.onClick();
                              });
}

// Profile > the item at `index` (0 Load, 1 Save) in the program's menu bar,
// again while the chooser titled `title` has not opened.
std::optional<unsigned long> openProfileChooser (const FakeDevicesWindow& window, int index, const std::string& title)
{
    return click_through::openChooserFromMenu (window.id, "Profile", index == 0 ? "Load Profile..." : "Save Profile...", title);
}

using click_through::fileNameBoxFromBottomLeft;

::testing::AssertionResult answerProfileChooser (unsigned long chooser, const std::string& title, juce::Point<int> nameBox,
                                                 const juce::File& file, const juce::String& name)
{
    return click_through::answerFileChooser (chooser, title, nameBox, file,
                                             [&] (const juce::Image& shown) { keepInFakeDevicesClickThrough (shown, name); });
}

// Middle C held for a moment on the panel's keyboard.
void pressMiddleC (FakeDevicesWindow& window)
{
    const auto keyboard = window.onScreen (window.panel().keyboard);
    const juce::Point<int> middleC (keyboard.getX() + (int) (keyboard.getWidth() * 60.5 / 128.0),
                                    keyboard.getY() + keyboard.getHeight() * 4 / 5);
    click_through::xdotool ({ "mousemove", "--window", juce::String ((juce::int64) window.id), juce::String (middleC.x), juce::String (middleC.y),
               "mousedown", "1" });
    std::this_thread::sleep_for (600ms);
    click_through::xdotool ({ "mouseup", "1" });
}

// A click at a point of a window, again while the window titled `title` it
// opens has not shown.
std::optional<unsigned long> clickToOpen (unsigned long window, juce::Point<int> at, const std::string& title)
{
    std::optional<unsigned long> opened;
    for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
    {
        click_through::clickInWindow (window, at);
        waitFor ([&] { return (opened = findViewableWindow (title)).has_value(); }, 10s);
    }
    if (opened)
        std::this_thread::sleep_for (800ms);
    return opened;
}

std::optional<unsigned long> clickToOpen (FakeDevicesWindow& window, const juce::Component& control, const std::string& title)
{
    return clickToOpen (window.id, window.onScreen (control).getCentre(), title);
}

std::optional<unsigned long> openFxChain (FakeDevicesWindow& window)
{
    return clickToOpen (window, window.panel().fxChainPopup.fxChainButton, "FX Chain");
}

// "Show UI" of the first layer.
std::optional<unsigned long> showLayer1Editor (FakeDevicesWindow& window)
{
    return clickToOpen (window, window.panel().pluginLayers.layer1ShowUiButton, "Plugin UI");
}

// The Gain values the test synth reported for clicks in its editor, in order.
juce::StringArray editorGainSteps (const juce::File& pluginLog)
{
    juce::StringArray values;
    for (const auto& line : juce::StringArray::fromLines (pluginLog.loadFileAsString()))
        if (line.startsWith ("editor click: Gain "))
            values.add (line.fromFirstOccurrenceOf ("Gain ", false, false).trim());
    return values;
}

// A right click in the synth's editor moves its Gain one step: the value the
// synth reports, empty when no click arrived.
juce::String rightClickGain (unsigned long editor, const juce::File& pluginLog)
{
    const auto before = editorGainSteps (pluginLog).size();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto size = windowBoundsOnScreen (editor);
        click_through::xdotool ({ "mousemove", "--window", juce::String ((juce::int64) editor), juce::String (size.getWidth() / 2),
                   juce::String (size.getHeight() / 2), "click", "3" });
        if (waitFor ([&] { return editorGainSteps (pluginLog).size() > before; }, 5s))
            return editorGainSteps (pluginLog)[before];
    }
    return {};
}

// A profile the walk saved, kept in test-artefacts beside its screenshots.
void keepProfile (const juce::File& profile)
{
    const auto folder = testing_support::binaryDir().getChildFile ("test-artefacts");
    EXPECT_TRUE (folder.createDirectory()
                 && profile.copyFileTo (folder.getChildFile ("fake-devices-click-through-" + profile.getFileName())));
}

juce::var profileSection (const juce::File& profile)
{
    return juce::JSON::parse (profile.loadFileAsString())["autosampler"];
}
} // namespace

TEST (FakeDevicesClickThrough, ThePanelRowsScanLoadChainEffectsAndListTheFakeHardware)
{
    Launch launch ("fake-devices-rows");
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    const auto& home = launch.home;
    window.keep ("rows-1-landing");

    // 1.–3. New Autosample, Expert, the scan area already open, the scan.
    auto& shadowPanel = window.panel();
    ASSERT_TRUE (openExpertAndScan (launch, "rows"));

    // 4. The VST3 synth picked in the instrument chooser; the panel's keyboard
    // then sounds on the fake preview output.
    ASSERT_TRUE (pickTheVst3Synth (window, "rows-7"));
    const auto silentPeak = playedPeak (home, "panel-output-peak");
    EXPECT_GE (silentPeak, 0.0f) << "the panel's preview output is not the fake device";
    for (int attempt = 0; attempt < 3 && playedPeak (home, "panel-output-peak") < 0.01f; ++attempt)
    {
        pressMiddleC (window);
        waitFor ([&] { return playedPeak (home, "panel-output-peak") >= 0.01f; }, 3s);
    }
    EXPECT_GE (playedPeak (home, "panel-output-peak"), 0.01f) << "a key of the panel did not sound through the synth";
    EXPECT_EQ (playedPeak (home, "editor-output-peak"), 0.0f) << "the editor's output played the panel's notes";

    // 5. "Show UI" opens the synth's editor again.
    for (int attempt = 0; attempt < 3 && ! findViewableWindow ("Plugin UI"); ++attempt)
    {
        window.clickAt (window.onScreen (shadowPanel.pluginLayers.layer1ShowUiButton).getCentre());
        waitFor ([&] { return findViewableWindow ("Plugin UI").has_value(); }, 10s);
    }
    keepInFakeDevicesClickThrough (screen(), "rows-9-show-ui");
    EXPECT_TRUE (findViewableWindow ("Plugin UI").has_value()) << "\"Show UI\" showed no editor";
    EXPECT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));

    // 6. "FX Chain...": where its rows lie comes from the shadow's popup,
    // closed again before the program's opens (both share the title).
    auto& fx = shadowPanel.fxChainPopup;
    fx.showFxChainPopup();
    pump (60);
    ASSERT_NE (fx.fxChainPopup, nullptr);
    auto& fxChooser = shadowPanel.effectSlots.fxSlotChoosers[0];
    const auto inPopup = [&] (const juce::Component& c)
    { return fx.fxPopupContentPanel.getLocalArea (&c, c.getLocalBounds()); };
    const auto fxChooserArea = inPopup (fxChooser);
    const auto downArea = inPopup (fx.rows[0].down);
    const auto rowsArea = inPopup (fx.rows[0].label).getUnion (inPopup (shadowPanel.effectSlots.fxSlotChoosers[1]));
    const auto effectItem = itemIndexContainingInFakeDevicesClickThrough (fxChooser, "Brindlex Test VST3 Effect");
    fx.closeFxChainPopup();
    pump (60);
    ASSERT_GE (effectItem, 0) << itemTexts (fxChooser);
    const auto popup = openFxChain (window);
    ASSERT_TRUE (popup.has_value()) << "\"FX Chain...\" opened nothing";
    const auto empty = click_through::settledCapture (*popup);
    keepInFakeDevicesClickThrough (empty, "rows-10-fx-chain");

    // The test effect into FX 1 (typed into its call-out), then "Dn": FX 1
    // is empty again and FX 2 shows what FX 1 showed (chooser, "Loaded",
    // "Show UI").
    const auto slotArea = [&] (int slot)
    { return inPopup (shadowPanel.effectSlots.fxSlotChoosers[(size_t) slot]).getUnion (inPopup (fx.rows[(size_t) slot].showUi)); };
    const auto popupAfter = [&] (const std::function<void()>& act, const juce::Image& before, const juce::String& name)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            act();
            if (waitFor ([&] { return changedPixels (editor_test::captureX11WindowImage (*popup), before, rowsArea) > 30; }, 8s))
                break;
        }
        const auto after = click_through::settledCapture (*popup);
        keepInFakeDevicesClickThrough (after, name);
        return after;
    };
    const auto loaded = popupAfter (
        [&] { window.pickThroughCallout (*popup, fxChooserArea.getCentre(), "Test VST3 Effect", "rows-11-fx1-callout"); },
        empty, "rows-11-fx1-effect");
    EXPECT_GT (changedPixels (loaded, empty, slotArea (0)), 100) << "the effect did not load into FX 1";
    std::this_thread::sleep_for (1s);
    const auto moved = popupAfter ([&] { click_through::clickInWindow (*popup, downArea.getCentre()); }, loaded, "rows-12-fx-down");
    EXPECT_LT (changedPixels (moved, empty, slotArea (0)), 20) << "FX 1 kept something after \"Dn\"";
    EXPECT_LT (click_through::differingPixels (moved, slotArea (1), loaded.getClippedImage (slotArea (0))), 20)
        << "FX 2 does not show the effect FX 1 showed";
    keepInFakeDevicesClickThrough (screen(), "rows-13-fx-screen");
    EXPECT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("FX Chain"));

    // 7. "Round Robin" on, then "Real round robin..." opens its setup window
    // and Escape closes it.
    auto& realRoundRobin = shadowPanel.roundRobin.realRoundRobinButton;
    auto& roundRobinSwitch = shadowPanel.roundRobin.roundRobinToggle;
    window.clickAt (window.onScreen (roundRobinSwitch).getCentre());
    std::this_thread::sleep_for (600ms);
    roundRobinSwitch.triggerClick();
    pump (100);
    ASSERT_TRUE (roundRobinSwitch.getToggleState());
    ASSERT_TRUE (realRoundRobin.isVisible());
    {
        const auto before = shadowWindows();
        realRoundRobin.triggerClick();
        pump (100);
        const auto title = newestShadowWindowTitle (before).toStdString();
        ASSERT_FALSE (title.empty()) << "the shadow's \"Real round robin...\" opened no window";
        for (auto* c : shadowWindows())
            if (! before.contains (c))
                if (auto* opened = dynamic_cast<juce::DocumentWindow*> (c))
                    opened->closeButtonPressed();
        pump (100);
        std::optional<unsigned long> setup;
        for (int attempt = 0; attempt < 3 && ! setup; ++attempt)
        {
            window.clickAt (window.onScreen (realRoundRobin).getCentre());
            waitFor ([&] { return (setup = findViewableWindow (title)).has_value(); }, 10s);
        }
        keepInFakeDevicesClickThrough (screen(), "rows-14-round-robin-setup");
        ASSERT_TRUE (setup.has_value()) << "\"Real round robin...\" opened nothing";
        click_through::xdotool ({ "windowactivate", "--sync", juce::String ((juce::int64) *setup) });
        click_through::xdotool ({ "key", "Escape" });
        EXPECT_TRUE (waitFor ([&] { return ! findViewableWindow (title).has_value(); }, 10s)) << "Escape left the setup open";
        keepInFakeDevicesClickThrough (screen(), "rows-15-round-robin-closed");
    }

    // 8. "Hardware Synth", "Refresh devices", and the fake MIDI output chosen
    // from the refreshed list: the program opens it.
    auto& hardware = shadowPanel.hardware;
    ASSERT_TRUE (switchSource (window, shadowPanel.header.hardwareSourceButton, [&]() -> const juce::Component& { return hardware.refreshDevicesButton; },
                               "rows-16-hardware-synth"));
    window.clickAt (window.onScreen (hardware.refreshDevicesButton).getCentre());
    std::this_thread::sleep_for (1s);
    window.keep ("rows-17-refreshed");
    window.clickAt (window.onScreen (hardware.midiOutputBox).getCentre());
    std::this_thread::sleep_for (800ms);
    keepInFakeDevicesClickThrough (screen(), "rows-18-midi-outputs-listed");
    click_through::xdotool ({ "key", "Down" });
    click_through::xdotool ({ "key", "Return" });
    EXPECT_TRUE (waitFor ([&] { return fakeReport (home, "midi-open-ports").trim() == "1"; }, 10s))
        << "the fake MIDI output was not opened: " << fakeReport (home, "midi-open-ports");
    window.keep ("rows-19-midi-output-chosen");

    // 9. Back to the plug-in source: "FX Chain..." shows again.
    EXPECT_TRUE (switchSource (window, shadowPanel.header.pluginSourceButton, [&]() -> const juce::Component& { return fx.fxChainButton; },
                               "rows-20-plugin-source"));

    const auto exitStatus = launch.quit();
    EXPECT_EQ (exitStatus.value_or (-1), 0) << launch.stderrFile.loadFileAsString();
}

TEST (FakeDevicesClickThrough, AHardwareSynthIsTestedMeasuredAndSampledIntoCards)
{
    Launch launch ("fake-devices-hardware");
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    const auto& home = launch.home;
    const auto landing = window.keep ("hardware-1-landing");

    // 1. New Autosample, "Hardware Synth".
    auto& shadowPanel = window.panel();
    auto& hardware = shadowPanel.hardware;
    auto& status = shadowPanel.options.statusLabel;
    ASSERT_TRUE (openAutosampler (window, "hardware-2-new-autosample"));
    ASSERT_TRUE (switchSource (window, shadowPanel.header.hardwareSourceButton,
                               [&]() -> const juce::Component& { return hardware.testMidiAudioButton; }, "hardware-3-hardware-synth"));

    // 2. The fake MIDI output and the fake input, each the only entry of its list.
    window.clickAt (window.onScreen (hardware.midiOutputBox).getCentre());
    click_through::xdotool ({ "key", "Down" });
    click_through::xdotool ({ "key", "Return" });
    ASSERT_TRUE (waitFor ([&] { return fakeReport (home, "midi-open-ports").trim() == "1"; }, 10s))
        << "the fake MIDI output was not opened";
    ASSERT_TRUE (window.changes (window.onScreen (hardware.audioInputBox),
                                 [&]
                                 {
                                     window.clickAt (window.onScreen (hardware.audioInputBox).getCentre());
                                     std::this_thread::sleep_for (500ms);
                                     keepInFakeDevicesClickThrough (screen(), "hardware-4-inputs-listed");
                                     click_through::xdotool ({ "key", "Down" });
                                     click_through::xdotool ({ "key", "Return" });
                                 },
                                 "hardware-5-devices-chosen"));

    // 3. "Test MIDI + Audio": middle C at v110 on all 16 channels reaches the synth.
    const auto statusRows = window.onScreen (status).getUnion (window.onScreen (hardware.microphonePermissionLabel));
    ASSERT_TRUE (window.changes (statusRows, [&] { window.clickAt (window.onScreen (hardware.testMidiAudioButton).getCentre()); },
                                 "hardware-6-test-started"));
    const auto channelsPlayed = [&]
    {
        int channels = 0;
        for (int channel = 1; channel <= 16; ++channel)
            channels += fakeReport (home, "midi-received").contains ("Note on C3 Velocity 110 Channel " + juce::String (channel) + "\n")
                            ? 1
                            : 0;
        return channels;
    };
    EXPECT_TRUE (waitFor ([&] { return channelsPlayed() == 16; }, 20s)) << fakeReport (home, "midi-received");
    std::this_thread::sleep_for (4s);
    window.keep ("hardware-7-test-done");

    // 4. "Noise floor", then "Input Check".
    ASSERT_TRUE (window.changes (window.onScreen (status), [&] { window.clickAt (window.onScreen (hardware.noiseFloorButton).getCentre()); },
                                 "hardware-8-noise-floor-started"));
    // The synth is silent by then: only its -80 dBFS hiss is measured, the
    // result drawn as the shadow's status line draws that text.
    status.setText ("Noise floor: Low noise - RMS -80.0 dBFS, peak -80.0 dBFS. True-zero tail uses this profile.",
                    juce::dontSendNotification);
    const auto lowNoise = window.shadow.createComponentSnapshot (window.shadow.getLocalArea (&status, status.getLocalBounds()),
                                                                 true, 1.0f);
    int differing = 0;
    EXPECT_TRUE (waitFor ([&] { return (differing = click_through::differingPixels (window.capture(), window.onScreen (status), lowNoise)) < 20; },
                          15s))
        << differing << " pixels of the status line differ from the low-noise result";
    window.keep ("hardware-9-noise-floor");
    const auto receivedBeforeCheck = fakeReport (home, "midi-received").length();
    window.clickAt (window.onScreen (hardware.calibrationButton).getCentre());
    EXPECT_TRUE (waitFor ([&] { return fakeReport (home, "midi-received").substring (receivedBeforeCheck).contains ("Velocity 127"); }, 20s))
        << "the input check played nothing at v127";
    std::this_thread::sleep_for (8s);
    window.keep ("hardware-10-input-check");

    // 5. A short plan: every 12 semitones, 0.5 s notes.
    auto& sustain = shadowPanel.options.sustainSlider;
    auto* sustainBox = click_through::sliderTextBox (sustain);
    ASSERT_NE (sustainBox, nullptr);
    window.clickAt (window.onScreen (*sustainBox).getCentre());
    click_through::xdotool ({ "key", "ctrl+a", "BackSpace" });
    click_through::xdotool ({ "type", "--delay", "60", "0.5" });
    click_through::xdotool ({ "key", "Return" });
    window.clickAt (window.onScreen (shadowPanel.plan.noteStepBox).getCentre());
    click_through::xdotool ({ "key", "Escape" });
    for (int i = 0; i < 6; ++i)
        click_through::xdotool ({ "key", "Down" });
    window.keep ("hardware-11-short-plan");

    // 6. Start: the planned notes reach the synth, and the samples come back
    // to the editor as cards.
    const auto receivedBeforeRun = fakeReport (home, "midi-received").length();
    window.clickAt (window.onScreen (shadowPanel.options.startAutosamplingButton).getCentre());
    const auto runNotes = [&]
    {
        juce::StringArray played;
        for (const auto& line : juce::StringArray::fromLines (fakeReport (home, "midi-received").substring (receivedBeforeRun)))
            if (line.contains ("Note on"))
                played.addIfNotAlreadyThere (line.fromFirstOccurrenceOf ("Note on ", false, false).upToFirstOccurrenceOf (" ", false, false));
        return played;
    };
    std::this_thread::sleep_for (2s);
    // The panel's spinners turn while the run goes: the window never settles
    // before the cards come, so this picture is taken as it is.
    const auto running = window.capture();
    keepInFakeDevicesClickThrough (running, "hardware-12-running");
    // The cards take the place of the panel (its head row and status line
    // go) and of the landing screen.
    const auto panelHead = window.onScreen (shadowPanel.header.hardwareSourceButton).getUnion (window.onScreen (status));
    const auto below = running.getBounds().withTrimmedTop (panelHead.getBottom());
    EXPECT_TRUE (waitFor ([&]
                          {
                              const auto now = window.capture();
                              return runNotes().size() >= 6 && changedPixels (now, running, panelHead) > 500
                                     && changedPixels (now, landing, below) > 50000;
                          },
                          120s))
        << "notes played: " << runNotes().joinIntoString (", ");
    std::this_thread::sleep_for (3s);
    window.keep ("hardware-13-cards");
    EXPECT_EQ (runNotes(), juce::StringArray ({ "C1", "C2", "C3", "C4", "C5", "C6" }));

    EXPECT_EQ (launch.quit().value_or (-1), 0) << launch.stderrFile.loadFileAsString();
}

// The sound-design path of the plug-in source: the synth scanned and picked
// through the chooser's search, layered with itself and split, a round-robin
// slot learned from a control moved in the synth's own editor
// (the test synth's editor moves Detune when clicked), then the computer's
// keys A to K playing it into the panel's fake output.
TEST (FakeDevicesClickThrough, TheSynthIsLearnedFromItsEditorAndPlayedFromTheComputerKeys)
{
    Launch launch ("fake-devices-learn-keys");
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    const auto& home = launch.home;
    window.keep ("keys-1-landing");

    ASSERT_TRUE (openExpertAndScan (launch, "keys"));
    auto& shadowPanel = window.panel();
    ASSERT_TRUE (pickTheVst3Synth (window, "keys-7"));

    // "Second Layer" shows the layer-2 row, the synth is picked there too
    // through its call-out, and "Split" shows the split rows. (The shadow has
    // no instrument, so its switch is set as a profile sets it.)
    auto& layers = shadowPanel.pluginLayers;
    const auto secondLayerSpot = window.onScreen (layers.secondLayerToggle).getCentre();
    layers.secondLayerToggle.setToggleState (true, juce::dontSendNotification);
    layers.secondLayerToggle.onClick();
    pump (60);
    window.followSize();
    ASSERT_TRUE (layers.layer2Chooser.isVisible());
    ASSERT_TRUE (window.changes (window.onScreen (layers.layer2Chooser), [&] { window.clickAt (secondLayerSpot); },
                                 "keys-7-second-layer"));
    const auto layer2Spot = window.onScreen (layers.layer2Chooser).getCentre();
    ASSERT_TRUE (window.changes (window.onScreen (layers.layer2Chooser),
                                 [&] { window.pickThroughCallout (window.id, layer2Spot, "Test VST3 Synth", "keys-7-layer2-callout"); },
                                 "keys-7-layer2-picked"));
    if (waitFor ([&] { return findViewableWindow ("Plugin (layer 2)").has_value(); }, 10s))
    {
        EXPECT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin (layer 2)"));
    }
    const auto splitSpot = window.onScreen (layers.splitModeButton).getCentre();
    shadowPanel.setDualLayerPlayMode (1);
    pump (60);
    window.followSize();
    ASSERT_TRUE (shadowPanel.splitRows.rows[0].sustain.isVisible()) << "the shadow shows no split rows";
    ASSERT_TRUE (window.changes (window.onScreen (shadowPanel.splitRows.rows[0].sustain), [&] { window.clickAt (splitSpot); },
                                 "keys-7-split"));

    // The scan box closed: in a window this short its open box has the
    // settings cards' place.
    if (shadowPanel.pluginControls.pluginScanSectionVisible)
    {
        ASSERT_TRUE (clickPanelControl (window, shadowPanel.pluginControls.scanAreaButton,
                                        [&] { return window.onScreen (shadowPanel.roundRobin.roundRobinToggle); },
                                        "keys-7-scan-closed"));
    }

    // "Round Robin" on, "MIDI CC mapping...": where slot 1's Learn and its
    // parameter caption lie comes from the shadow's popup.
    auto& roundRobin = shadowPanel.roundRobin;
    window.clickAt (window.onScreen (roundRobin.roundRobinToggle).getCentre());
    std::this_thread::sleep_for (600ms);
    roundRobin.roundRobinToggle.triggerClick();
    pump (100);
    ASSERT_TRUE (roundRobin.roundRobinToggle.getToggleState());
    ASSERT_TRUE (roundRobin.setupButton.isVisible());
    const auto setupSpot = window.onScreen (roundRobin.setupButton).getCentre();
    // The program's popup has each slot's layer button, as both layers hold
    // an instrument there: the shadow's is laid out the same way.
    shadowPanel.roundRobinPopups.layer1Loaded = [] { return true; };
    shadowPanel.roundRobinPopups.layer2Loaded = [] { return true; };
    roundRobin.setupButton.triggerClick();
    pump (100);
    ASSERT_NE (shadowPanel.roundRobinPopups.roundRobinSetupWindow, nullptr);
    auto& slotRow = roundRobin.slotControls[0];
    const auto inSetup = [&] (const juce::Component& c)
    { return roundRobin.roundRobinSetupPanel.getLocalArea (&c, c.getLocalBounds()); };
    const auto learnSpot = inSetup (slotRow.learnButton).getCentre();
    const auto parameterArea = inSetup (slotRow.parameterLabel);
    shadowPanel.roundRobinPopups.closeRoundRobinSetup();
    pump (100);

    std::optional<unsigned long> setup;
    for (int attempt = 0; attempt < 3 && ! setup; ++attempt)
    {
        window.clickAt (setupSpot);
        waitFor ([&] { return (setup = findViewableWindow ("Round Robin")).has_value(); }, 10s);
    }
    ASSERT_TRUE (setup.has_value()) << "\"MIDI CC mapping...\" opened nothing";
    std::this_thread::sleep_for (800ms);
    const auto unlearned = click_through::settledCapture (*setup);
    keepInFakeDevicesClickThrough (unlearned, "keys-8-round-robin-setup");

    // Learn opens the synth's editor; a click in it moves Detune, which the
    // slot takes: its parameter caption changes from "(none)".
    const auto editor = clickToOpen (*setup, learnSpot, "Plugin UI");
    ASSERT_TRUE (editor.has_value()) << "Learn opened no plug-in editor";
    keepInFakeDevicesClickThrough (screen(), "keys-9-learning");
    bool learned = false;
    for (int attempt = 0; attempt < 3 && ! learned; ++attempt)
    {
        const auto size = windowBoundsOnScreen (*editor);
        click_through::clickInWindow (*editor, { size.getWidth() / 2, size.getHeight() / 2 });
        learned = waitFor ([&] { return changedPixels (editor_test::captureX11WindowImage (*setup), unlearned, parameterArea) > 20; },
                           5s);
    }
    keepInFakeDevicesClickThrough (click_through::settledCapture (*setup), "keys-10-learned");
    EXPECT_TRUE (learned) << "the slot did not take the parameter moved in the synth's editor";
    EXPECT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));
    click_through::xdotool ({ "windowactivate", "--sync", juce::String ((juce::int64) *setup) });
    click_through::xdotool ({ "key", "Escape" });
    EXPECT_TRUE (waitFor ([&] { return ! findViewableWindow ("Round Robin").has_value(); }, 10s)) << "Escape left the setup open";

    // The computer's keys A S D F G H J K: each begins a note on the panel's
    // fake output (the synth stops at once on a release).
    const auto onsets = [&] { return fakeReport (home, "panel-output-onsets").getIntValue(); };
    click_through::xdotool ({ "windowactivate", "--sync", juce::String ((juce::int64) window.id) });
    std::this_thread::sleep_for (500ms);
    window.keep ("keys-11-before-keys");
    for (const auto* key : { "a", "s", "d", "f", "g", "h", "j", "k" })
    {
        const auto before = onsets();
        click_through::xdotool ({ "keydown", key });
        std::this_thread::sleep_for (250ms);
        click_through::xdotool ({ "keyup", key });
        EXPECT_TRUE (waitFor ([&] { return onsets() > before; }, 5s)) << "the key " << key << " played nothing";
        std::this_thread::sleep_for (200ms);
    }
    EXPECT_EQ (playedPeak (home, "editor-output-peak"), 0.0f) << "the editor's output played the panel's notes";

    const auto exitStatus = launch.quit();
    EXPECT_EQ (exitStatus.value_or (-1), 0) << launch.stderrFile.loadFileAsString();
}

// A profile through the Profile menu, walked from the landing screen: Expert,
// the VST3 test synth on both layers, Split, the synth's Gain moved in its own
// editor (a right click steps it by 0.25), saved; then Gain back to its
// default, Layer, Easy; loaded: Expert, Split and the saved Gain are back,
// on the screen, in the synth itself and in the profile saved again.
TEST (FakeDevicesClickThrough, ExpertSplitAndTheSynthsGainComeBackThroughTheProfileMenu)
{
    Launch launch ("fake-devices-profile");
    const auto pluginLog = launch.logPluginCalls();
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    window.keep ("profile-1-landing");

    // New Autosample, Expert, the scan, the synth in layer 1.
    ASSERT_TRUE (openExpertAndScan (launch, "profile"));
    auto& shadowPanel = window.panel();
    auto& layers = shadowPanel.pluginLayers;
    ASSERT_TRUE (pickTheVst3Synth (window, "profile-7"));

    // "Second Layer", the synth again in layer 2 through its call-out, Split.
    ASSERT_TRUE (switchSecondLayerOn (window, "profile-8-second-layer"));
    ASSERT_TRUE (layers.layer2Chooser.isVisible());
    const auto layer2Spot = window.onScreen (layers.layer2Chooser).getCentre();
    ASSERT_TRUE (window.changes (window.onScreen (layers.layer2Chooser),
                                 [&] { window.pickThroughCallout (window.id, layer2Spot, "Test VST3 Synth", "profile-9-layer2-callout"); },
                                 "profile-9-layer2-picked"));
    // A load may end with the synth's editor open over the panel.
    waitFor ([&] { return findViewableWindow ("Plugin UI").has_value(); }, 10s);
    ASSERT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));
    ASSERT_TRUE (clickPanelControl (window, layers.splitModeButton, [&] { return window.onScreen (shadowPanel); }, "profile-10-split"));
    ASSERT_TRUE (layers.splitNoteBox.isVisible());

    // Gain one step up in layer 1's editor.
    auto editor = showLayer1Editor (window);
    ASSERT_TRUE (editor.has_value()) << "\"Show UI\" showed no editor";
    const auto savedGain = rightClickGain (*editor, pluginLog);
    ASSERT_EQ (savedGain, "1.250") << "the right click did not move the synth's Gain from its default";
    keepInFakeDevicesClickThrough (screen(), "profile-11-gain-moved");
    ASSERT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));
    // The pointer rests outside the window whenever the look is compared, so
    // no hover or tooltip comes into it.
    const auto pointerAway = [] { click_through::xdotool ({ "mousemove", "1900", "1070" }); };
    pointerAway();
    const auto asSaved = window.keep ("profile-12-as-saved");

    // Profile > Save Profile..., the file's path typed into the chooser.
    const auto saveBox = fileNameBoxFromBottomLeft (window.shadow, MenuCommandIds::saveProfile);
    const auto loadBox = fileNameBoxFromBottomLeft (window.shadow, MenuCommandIds::loadProfile);
    ASSERT_NE (saveBox, juce::Point<int>());
    ASSERT_NE (loadBox, juce::Point<int>());
    const auto saved = launch.home.getChildFile ("walk.profile");
    auto chooser = openProfileChooser (window, 1, "Save Profile");
    ASSERT_TRUE (chooser.has_value()) << "Profile > Save Profile... opened no chooser";
    ASSERT_TRUE (answerProfileChooser (*chooser, "Save Profile", saveBox, saved, "profile-13-save-chooser"));
    ASSERT_TRUE (waitFor ([&] { return profileSection (saved).isObject(); }, 10s)) << "no profile was written";
    window.keep ("profile-14-saved");
    keepProfile (saved);
    const auto savedSection = profileSection (saved);
    EXPECT_EQ (click_through::run ({ "jq", "-r",
                                     "[.editor.expertMode, .autosampler.easyWorkflowMode, .autosampler.pluginInstrumentLayerEnabled,"
                                     " .autosampler.dualLayerPlayMode, (.autosampler.pluginStateBase64 | length > 0)] | @csv",
                                     saved.getFullPathName() }),
               "true,false,true,1,true");

    // Gain stepped on until it is back at its default (it wraps from 2 to 0).
    editor = showLayer1Editor (window);
    ASSERT_TRUE (editor.has_value()) << "\"Show UI\" showed no editor";
    juce::String gain = savedGain;
    for (int step = 0; step < 12 && gain != "1.000" && gain.isNotEmpty(); ++step)
        gain = rightClickGain (*editor, pluginLog);
    ASSERT_EQ (gain, "1.000") << "steps: " << editorGainSteps (pluginLog).joinIntoString (", ");
    ASSERT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));

    // Layer, then Easy (the control the user sees).
    ASSERT_TRUE (clickPanelControl (window, layers.layerModeButton, [&] { return window.onScreen (shadowPanel); }, "profile-15-layer"));
    auto& easy = workflowButton (window, true);
    ASSERT_TRUE (clickPanelControl (window, easy, [&] { return window.onScreen (shadowPanel); }, "profile-16-easy"));
    ASSERT_TRUE (shadowPanel.isEasyWorkflowMode());

    // Profile > Load Profile...: the shadow is brought to what the profile
    // holds (Expert, Split), and the program's window must come to look as
    // it did when saved.
    chooser = openProfileChooser (window, 0, "Load Profile");
    ASSERT_TRUE (chooser.has_value()) << "Profile > Load Profile... opened no chooser";
    ASSERT_TRUE (answerProfileChooser (*chooser, "Load Profile", loadBox, saved, "profile-17-load-chooser"));
    workflowButton (window, false).triggerClick();
    pump (60);
    layers.splitModeButton.triggerClick();
    pump (60);
    window.followSize();
    ASSERT_TRUE (layers.splitNoteBox.isVisible());
    const auto& splitRows = shadowPanel.splitRows.rows;
    const std::vector<juce::Rectangle<int>> judged {
        window.onScreen (workflowButton (window, true)).getUnion (window.onScreen (workflowButton (window, false))),
        window.onScreen (layers.layerModeButton).getUnion (window.onScreen (layers.splitModeButton)),
        window.onScreen (layers.splitNoteBox).getUnion (window.onScreen (layers.splitOctaveBox)),
        window.onScreen (splitRows[0].caption).getUnion (window.onScreen (splitRows[1].sustain)),
        window.onScreen (shadowPanel.options.fluxButton).getUnion (window.onScreen (shadowPanel.options.helixButton)),
    };
    pointerAway();
    juce::String differing;
    const auto differingFromSaved = [&]
    {
        const auto now = window.capture();
        int count = 0;
        differing.clear();
        for (const auto& area : judged)
        {
            const auto changed = changedPixels (now, asSaved, area);
            count += changed;
            differing << area.toString() << ": " << changed << "; ";
        }
        return count;
    };
    EXPECT_TRUE (waitFor ([&] { return differingFromSaved() < 40; }, 20s))
        << "Easy / Expert, Layer / Split and the split rows differ from how they looked when saved: " << differing;
    window.keep ("profile-18-loaded");

    // Saved again: the same workflow, layers, play mode and synth states as
    // the first file.
    const auto again = launch.home.getChildFile ("walk-again.profile");
    chooser = openProfileChooser (window, 1, "Save Profile");
    ASSERT_TRUE (chooser.has_value()) << "Profile > Save Profile... opened no chooser the second time";
    ASSERT_TRUE (answerProfileChooser (*chooser, "Save Profile", saveBox, again, "profile-19-save-again-chooser"));
    ASSERT_TRUE (waitFor ([&] { return profileSection (again).isObject(); }, 10s)) << "no second profile was written";
    keepProfile (again);
    const auto againSection = profileSection (again);
    for (const auto* key : { "easyWorkflowMode", "dualLayerPlayMode", "pluginInstrumentLayerEnabled", "pluginIdentifier",
                             "pluginIdentifierLayer2", "pluginStateBase64", "pluginStateLayer2Base64" })
        EXPECT_EQ (againSection[key].toString(), savedSection[key].toString()) << key;

    // The synth holds the saved Gain: its next step goes on from there.
    editor = showLayer1Editor (window);
    ASSERT_TRUE (editor.has_value()) << "\"Show UI\" showed no editor after the load";
    EXPECT_EQ (rightClickGain (*editor, pluginLog), "1.500") << "steps: " << editorGainSteps (pluginLog).joinIntoString (", ");
    keepInFakeDevicesClickThrough (screen(), "profile-20-gain-after-load");
    ASSERT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));

    const auto exitStatus = launch.quit();
    EXPECT_EQ (exitStatus.value_or (-1), 0) << launch.stderrFile.loadFileAsString();
}

namespace
{
// How many lines of the test plug-ins' log read exactly `line`.
int loggedLines (const juce::File& pluginLog, const juce::String& line)
{
    int count = 0;
    for (const auto& logged : juce::StringArray::fromLines (pluginLog.loadFileAsString()))
        count += logged.trim() == line ? 1 : 0;
    return count;
}

// How many pixels of an image have exactly this colour: the test CLAP's
// editor fills its own X window with it.
int pixelsOfColour (const juce::Image& image, juce::uint32 rgb)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += (image.getPixelAt (x, y).getARGB() & 0xFFFFFFu) == rgb ? 1 : 0;
    return count;
}
constexpr juce::uint32 testClapEditorFill = 0x336699;

// A load button of the shadow drawn with one of its looks ("Loaded", or the
// enabled `notLoadedText`, or that text disabled), as its parent shows it.
juce::Image drawnLoadLook (juce::Component& parent, juce::TextButton& button, const juce::String& look)
{
    if (look == "disabled")
    {
        showLoadButtonLook (button, false, "Load Plugin");
        button.setEnabled (false);
    }
    else
    {
        showLoadButtonLook (button, look == "Loaded", look);
    }
    return parent.createComponentSnapshot (parent.getLocalArea (&button, button.getLocalBounds()), true, 1.0f);
}

// The area of a capture looks like the drawing (a few pixels of anti-aliasing aside).
::testing::AssertionResult looksLike (const juce::Image& capture, juce::Rectangle<int> area, const juce::Image& drawing,
                                      const juce::String& what)
{
    const auto differing = click_through::differingPixels (capture, area, drawing);
    if (differing < 25)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << differing << " pixels of " << area.toString() << " differ";
}

// Which of a slot's three route buttons is lit (drawn in the accent blue):
// 0 "L1", 1 "L2", 2 "Both", -1 none or more than one.
int litRoute (const juce::Image& popup, const std::array<juce::Rectangle<int>, 3>& routes)
{
    int lit = -1;
    for (int i = 0; i < 3; ++i)
    {
        int blue = 0;
        const auto area = routes[(size_t) i].reduced (4).getIntersection (popup.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = popup.getPixelAt (x, y);
                blue += c.getBlue() > c.getRed() + 80 ? 1 : 0;
            }
        if (blue * 2 > area.getWidth() * area.getHeight())
        {
            if (lit >= 0)
                return -1;
            lit = i;
        }
    }
    return lit;
}

// Where the thumb of the first parameter's slider lies in a generic
// editor's capture: the blue pixels of its top rows.
juce::Point<int> firstSliderThumb (const juce::Image& editor)
{
    juce::Rectangle<int> thumb;
    for (int y = 0; y < juce::jmin (60, editor.getHeight()); ++y)
        for (int x = 0; x < editor.getWidth(); ++x)
            if (const auto c = editor.getPixelAt (x, y); c.getBlue() > c.getRed() + 80)
                thumb = thumb.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : thumb.getUnion ({ x, y, 1, 1 });
    return thumb.getCentre();
}

// Whether middle C on the panel's keyboard begins a sound on the panel's
// fake output within a few seconds.
bool middleCSounds (FakeDevicesWindow& window, const juce::File& home)
{
    const auto onsets = [&] { return fakeReport (home, "panel-output-onsets").getIntValue(); };
    const auto before = onsets();
    pressMiddleC (window);
    return waitFor ([&] { return onsets() > before; }, 4s);
}

// The pointer rests outside the program's windows, so no hover comes into a look.
void pointerAway()
{
    click_through::xdotool ({ "mousemove", "1900", "1070" });
    std::this_thread::sleep_for (300ms);
}
} // namespace

// The plug-in editors and the effect chain, walked from the landing screen:
// Expert, the scan, the VST3 synth in layer 1 and "Second Layer" on; the CLAP
// synth picked in layer 1 through its call-out and its editor shown with
// "Show UI" (an X window the plug-in draws into); the VST3 synth picked for
// layer 2 while layer 1 is the CLAP synth (layer 2 plays only beside an
// in-process, non-CLAP layer 1, so nothing loads), then layer 1 back to the
// VST3 synth and layer 2 loaded with its "Load Plugin", which turns
// "Loaded". In "FX Chain...": the VST3 effect into FX 1 and the CLAP effect
// into FX 2 through their call-outs (a pick loads, so each slot's "Load"
// then reads "Loaded"), FX 1's "Show UI" opens the VST3 effect's (generic)
// editor, where its Gain is dragged to 0: middle C on the panel's keyboard
// is silent while FX 1 takes both layers, sounds once FX 1 is routed to
// "L1" (layer 2 passes it by); FX 2 to "L2", FX 2's "Up" swaps the two
// effects with their routes (still sounding), the silencing effect's
// "Both" silences middle C again; a profile saved through the Profile menu
// holds the routes as they ended.
TEST (FakeDevicesClickThrough, TheClapEditorLayerTwosLoadAndTheFxSlotsShowMoveAndRoute)
{
    Launch launch ("fake-devices-fx");
    const auto pluginLog = launch.logPluginCalls();
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    window.keep ("fx-1-landing");
    const auto saveBox = fileNameBoxFromBottomLeft (window.shadow, MenuCommandIds::saveProfile);
    ASSERT_NE (saveBox, juce::Point<int>());

    // New Autosample, Expert, the scan: the CLAP synth and effect are listed too.
    ASSERT_TRUE (openExpertAndScan (launch, "fx"));
    const auto data = launch.home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (data.getChildFile ("plugin-cache.xml").loadFileAsString().contains ("\"Brindlex Test Synth\""));
    ASSERT_TRUE (data.getChildFile ("plugin-fx-cache.xml").loadFileAsString().contains ("\"Brindlex Test Effect\""));
    auto& shadowPanel = window.panel();
    auto& layers = shadowPanel.pluginLayers;
    auto& controls = shadowPanel.pluginControls;

    // The VST3 synth in layer 1, "Second Layer" on.
    ASSERT_TRUE (pickTheVst3Synth (window, "fx-7"));
    ASSERT_TRUE (switchSecondLayerOn (window, "fx-8-second-layer"));

    // 1. The CLAP synth through layer 1's call-out. Its load may end with its
    // editor open; closed, "Show UI" opens it again: the plug-in is asked to
    // create its editor in the program's window and draws its own X window
    // there.
    ASSERT_GE (itemIndexContainingInFakeDevicesClickThrough (controls.layer1Chooser, "Brindlex Test Synth"), 0) << itemTexts (controls.layer1Chooser);
    const auto layer1Spot = window.onScreen (controls.layer1Chooser).getCentre();
    const auto clapSynthsBefore = loggedLines (pluginLog, "create org.brindlex.test.synth");
    ASSERT_TRUE (window.changes (window.onScreen (controls.layer1Chooser),
                                 [&] { window.pickThroughCallout (window.id, layer1Spot, "Test Synth", "fx-9-clap-callout"); },
                                 "fx-9-clap-picked"));
    ASSERT_TRUE (waitFor ([&] { return loggedLines (pluginLog, "create org.brindlex.test.synth") > clapSynthsBefore; }, 20s))
        << pluginLog.loadFileAsString();
    if (waitFor ([&] { return findViewableWindow ("Plugin UI").has_value(); }, 10s))
    {
        keepInFakeDevicesClickThrough (screen(), "fx-9-clap-editor-after-load");
        ASSERT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));
    }
    const auto created = loggedLines (pluginLog, "gui.create"), parented = loggedLines (pluginLog, "set_parent"),
               destroyed = loggedLines (pluginLog, "gui.destroy");
    auto editor = showLayer1Editor (window);
    ASSERT_TRUE (editor.has_value()) << "\"Show UI\" showed no editor for the CLAP synth";
    EXPECT_TRUE (waitFor ([&] { return loggedLines (pluginLog, "gui.create") > created && loggedLines (pluginLog, "set_parent") > parented; },
                          10s))
        << pluginLog.loadFileAsString();
    int drawn = 0;
    EXPECT_TRUE (waitFor ([&] { return (drawn = pixelsOfColour (editor_test::captureX11WindowImage (*editor), testClapEditorFill)) > 5000; }, 10s))
        << "the editor window shows " << drawn << " pixels of the plug-in's own drawing";
    keepInFakeDevicesClickThrough (screen(), "fx-10-clap-show-ui");
    keepInFakeDevicesClickThrough (editor_test::captureX11WindowImage (*editor), "fx-10-clap-editor-window");
    ASSERT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin UI"));
    EXPECT_TRUE (waitFor ([&] { return loggedLines (pluginLog, "gui.destroy") > destroyed; }, 10s)) << "closing the editor destroyed no plug-in GUI";

    // 2. The VST3 synth picked for layer 2 while layer 1 is the CLAP synth:
    // nothing loads, its "Load Plugin" stays disabled.
    ASSERT_TRUE (layers.layer2Chooser.isVisible());
    const auto synthsCreated = loggedLines (pluginLog, "initialize synth");
    const auto layer2Spot = window.onScreen (layers.layer2Chooser).getCentre();
    ASSERT_TRUE (window.changes (window.onScreen (layers.layer2Chooser),
                                 [&] { window.pickThroughCallout (window.id, layer2Spot, "Test VST3 Synth", "fx-11-layer2-callout"); },
                                 "fx-11-layer2-picked"));
    std::this_thread::sleep_for (3s);
    EXPECT_EQ (loggedLines (pluginLog, "initialize synth"), synthsCreated) << "layer 2 loaded beside the CLAP synth";
    EXPECT_FALSE (findViewableWindow ("Plugin (layer 2)").has_value());
    const auto layer2Load = window.onScreen (layers.layer2LoadButton);
    pointerAway();
    EXPECT_TRUE (looksLike (window.keep ("fx-12-layer2-waits"), layer2Load,
                            drawnLoadLook (window.shadow, layers.layer2LoadButton, "disabled"), "layer 2's Load while layer 1 is CLAP"));

    // Layer 1 back to the VST3 synth: layer 2's "Load Plugin" can load now,
    // and loads the synth picked there; then it reads "Loaded".
    ASSERT_TRUE (pickTheVst3Synth (window, "fx-13"));
    pointerAway();
    const auto loadable = window.keep ("fx-14-layer2-loadable");
    EXPECT_TRUE (looksLike (loadable, layer2Load, drawnLoadLook (window.shadow, layers.layer2LoadButton, "Load Plugin"),
                            "layer 2's Load beside the VST3 synth"));
    const auto beforeLayer2 = loggedLines (pluginLog, "initialize synth");
    std::optional<unsigned long> layer2Editor;
    for (int attempt = 0; attempt < 3 && loggedLines (pluginLog, "initialize synth") == beforeLayer2; ++attempt)
    {
        window.clickAt (layer2Load.getCentre());
        waitFor ([&] { return loggedLines (pluginLog, "initialize synth") > beforeLayer2; }, 10s);
    }
    ASSERT_GT (loggedLines (pluginLog, "initialize synth"), beforeLayer2) << "layer 2's \"Load Plugin\" loaded nothing";
    if (waitFor ([&] { return (layer2Editor = findViewableWindow ("Plugin (layer 2)")).has_value(); }, 10s))
    {
        keepInFakeDevicesClickThrough (screen(), "fx-15-layer2-editor");
        ASSERT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("Plugin (layer 2)"));
    }
    pointerAway();
    EXPECT_TRUE (waitFor ([&]
                          {
                              return click_through::differingPixels (window.capture(), layer2Load,
                                                                     drawnLoadLook (window.shadow, layers.layer2LoadButton, "Loaded"))
                                     < 25;
                          },
                          10s));
    EXPECT_TRUE (looksLike (window.keep ("fx-16-layer2-loaded"), layer2Load,
                            drawnLoadLook (window.shadow, layers.layer2LoadButton, "Loaded"), "layer 2's Load after loading"));

    // 3. "FX Chain...": where its rows lie (with the route buttons, as both
    // layers play) and how its Load buttons look, from the shadow's popup.
    auto& fx = shadowPanel.fxChainPopup;
    auto& choosers = shadowPanel.effectSlots.fxSlotChoosers;
    fx.showFxChainPopup();
    pump (60);
    ASSERT_NE (fx.fxChainPopup, nullptr);
    ASSERT_TRUE (fx.rows[0].l1.isVisible()) << "the shadow's popup shows no route buttons";
    const auto inPopup = [&] (const juce::Component& c) { return fx.fxPopupContentPanel.getLocalArea (&c, c.getLocalBounds()); };
    const auto loadedLook = drawnLoadLook (fx.fxPopupContentPanel, fx.rows[0].load, "Loaded");
    const auto slotArea = [&] (int slot) { return inPopup (choosers[(size_t) slot]).getUnion (inPopup (fx.rows[(size_t) slot].showUi)); };
    const auto routesArea = [&] (int slot) { return inPopup (fx.rows[(size_t) slot].l1).getUnion (inPopup (fx.rows[(size_t) slot].both)); };
    const std::array<juce::Rectangle<int>, 2> chooserAreas { inPopup (choosers[0]), inPopup (choosers[1]) };
    const std::array<juce::Rectangle<int>, 2> loadAreas { inPopup (fx.rows[0].load), inPopup (fx.rows[1].load) };
    const auto showUi1 = inPopup (fx.rows[0].showUi).getCentre();
    const auto up2 = inPopup (fx.rows[1].up).getCentre();
    std::array<std::array<juce::Rectangle<int>, 3>, 2> routeButtons;
    for (size_t slot = 0; slot < 2; ++slot)
        routeButtons[slot] = { inPopup (fx.rows[slot].l1), inPopup (fx.rows[slot].l2), inPopup (fx.rows[slot].both) };
    const auto popupSize = fx.fxPopupContentPanel.getBounds();
    ASSERT_GE (itemIndexContainingInFakeDevicesClickThrough (choosers[0], "Brindlex Test Effect"), 0) << itemTexts (choosers[0]);
    fx.closeFxChainPopup();
    pump (60);

    const auto popup = openFxChain (window);
    ASSERT_TRUE (popup.has_value()) << "\"FX Chain...\" opened nothing";
    // The program's popup has the shadow's width: the same rows with routes.
    EXPECT_EQ (windowBoundsOnScreen (*popup).getWidth(), popupSize.getWidth());
    const auto popupCapture = [&] { return editor_test::captureX11WindowImage (*popup); };
    const auto popupChanges = [&] (juce::Rectangle<int> area, const std::function<void()>& act, const juce::String& name)
    {
        const auto before = popupCapture();
        bool changed = false;
        for (int attempt = 0; attempt < 3 && ! changed; ++attempt)
        {
            act();
            changed = waitFor ([&] { return changedPixels (popupCapture(), before, area) > 30; }, 8s);
        }
        pointerAway();
        const auto after = click_through::settledCapture (*popup);
        keepInFakeDevicesClickThrough (after, name);
        return std::pair { changed, after };
    };
    const auto empty = click_through::settledCapture (*popup);
    keepInFakeDevicesClickThrough (empty, "fx-17-fx-chain");

    // The VST3 effect into FX 1, the CLAP effect into FX 2, each through its
    // chooser's call-out; the pick loads, and the slot's Load reads "Loaded".
    auto [picked1, withFirst] = popupChanges (
        slotArea (0), [&] { window.pickThroughCallout (*popup, chooserAreas[0].getCentre(), "Test VST3 Effect", "fx-18-fx1-callout"); },
        "fx-18-fx1-loaded");
    ASSERT_TRUE (picked1) << "FX 1 did not change after the pick";
    EXPECT_TRUE (looksLike (withFirst, loadAreas[0], loadedLook, "FX 1's Load"));
    const auto clapEffectsBefore = loggedLines (pluginLog, "create org.brindlex.test.effect");
    auto [picked2, withBoth] = popupChanges (
        slotArea (1), [&] { window.pickThroughCallout (*popup, chooserAreas[1].getCentre(), "Test Effect", "fx-19-fx2-callout"); },
        "fx-19-fx2-loaded");
    ASSERT_TRUE (picked2) << "FX 2 did not change after the pick";
    EXPECT_GT (loggedLines (pluginLog, "create org.brindlex.test.effect"), clapEffectsBefore) << "the CLAP effect was not created";
    EXPECT_TRUE (looksLike (withBoth, loadAreas[1], loadedLook, "FX 2's Load"));
    EXPECT_GT (click_through::differingPixels (withBoth, chooserAreas[1], withBoth.getClippedImage (chooserAreas[0])), 20)
        << "FX 1 and FX 2 show the same effect";

    // FX 1's "Show UI": the VST3 effect has no editor of its own, so its
    // window shows the generic one with the effect's parameters.
    {
        const auto effectEditor = clickToOpen (*popup, showUi1, "FX: Brindlex Test VST3 Effect");
        ASSERT_TRUE (effectEditor.has_value()) << "FX 1's \"Show UI\" showed no editor";
        const auto shown = click_through::settledCapture (*effectEditor);
        keepInFakeDevicesClickThrough (shown, "fx-20-fx1-editor-window");
        keepInFakeDevicesClickThrough (screen(), "fx-20-fx1-show-ui");
        // Not a blank window: the parameter rows draw in colours apart from its fill.
        const auto fill = shown.getPixelAt (2, shown.getHeight() - 3);
        int drawnPixels = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                drawnPixels += click_through::colourDistance (shown.getPixelAt (x, y), fill) > 90 ? 1 : 0;
        EXPECT_GT (drawnPixels, 500) << "the effect's editor window shows nothing";
        // Its Gain dragged to the far left there (0): whatever FX 1
        // processes falls silent.
        const auto thumb = firstSliderThumb (shown);
        ASSERT_NE (thumb, juce::Point<int>()) << "the effect's editor shows no slider";
        const auto editorId = juce::String ((juce::int64) *effectEditor);
        click_through::xdotool ({ "mousemove", "--window", editorId, juce::String (thumb.x), juce::String (thumb.y), "mousedown", "1" });
        for (const auto x : { thumb.x - 40, thumb.x - 120, 2 })
        {
            std::this_thread::sleep_for (150ms);
            click_through::xdotool ({ "mousemove", "--window", editorId, juce::String (x), juce::String (thumb.y) });
        }
        std::this_thread::sleep_for (150ms);
        click_through::xdotool ({ "mouseup", "1" });
        pointerAway();
        keepInFakeDevicesClickThrough (click_through::settledCapture (*effectEditor), "fx-20-fx1-gain-0");
        EXPECT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("FX: Brindlex Test VST3 Effect"));
    }

    // Both layers play middle C through FX 1 (every slot starts on "Both"):
    // nothing sounds.
    EXPECT_FALSE (middleCSounds (window, launch.home)) << "middle C sounded through an effect at Gain 0";
    EXPECT_LT (playedPeak (launch.home, "panel-output-peak"), 0.01f);

    // The routes (all start on "Both"): FX 1 to "L1", FX 2 to "L2"; the
    // clicked button is lit, the slot's others not.
    EXPECT_EQ (litRoute (withBoth, routeButtons[0]), 2);
    EXPECT_EQ (litRoute (withBoth, routeButtons[1]), 2);
    auto [routed1, afterL1] = popupChanges (routesArea (0), [&] { click_through::clickInWindow (*popup, routeButtons[0][0].getCentre()); },
                                            "fx-21-fx1-l1");
    EXPECT_TRUE (routed1) << "FX 1's routes did not change with \"L1\"";
    EXPECT_EQ (litRoute (afterL1, routeButtons[0]), 0);
    EXPECT_EQ (litRoute (afterL1, routeButtons[1]), 2);
    // Layer 2 now passes FX 1 by: middle C sounds.
    EXPECT_TRUE (middleCSounds (window, launch.home)) << "with FX 1 on \"L1\" layer 2 stayed silent";
    auto [routed2, afterL2] = popupChanges (routesArea (1), [&] { click_through::clickInWindow (*popup, routeButtons[1][1].getCentre()); },
                                            "fx-22-fx2-l2");
    EXPECT_TRUE (routed2) << "FX 2's routes did not change with \"L2\"";
    EXPECT_EQ (litRoute (afterL2, routeButtons[0]), 0);
    EXPECT_EQ (litRoute (afterL2, routeButtons[1]), 1);

    // FX 2's "Up": the effects trade places, with their routes.
    auto [moved, afterUp] = popupChanges (slotArea (0).getUnion (slotArea (1)), [&] { click_through::clickInWindow (*popup, up2); },
                                          "fx-23-fx2-up");
    EXPECT_TRUE (moved) << "\"Up\" changed nothing";
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto other = 1 - slot;
        EXPECT_LT (click_through::differingPixels (afterUp, chooserAreas[(size_t) slot], afterL2.getClippedImage (chooserAreas[(size_t) other])), 20)
            << "FX " << slot + 1 << " does not show the effect FX " << other + 1 << " showed";
    }
    EXPECT_EQ (litRoute (afterUp, routeButtons[0]), 1) << "FX 1 did not take FX 2's route";
    EXPECT_EQ (litRoute (afterUp, routeButtons[1]), 0) << "FX 2 did not take FX 1's route";
    // The silencing effect, now FX 2, still passes layer 2 by; on "Both"
    // again it silences both layers.
    EXPECT_TRUE (middleCSounds (window, launch.home)) << "after \"Up\" layer 2 stayed silent";
    auto [rejoined, afterBoth] = popupChanges (routesArea (1), [&] { click_through::clickInWindow (*popup, routeButtons[1][2].getCentre()); },
                                               "fx-24-fx2-both");
    EXPECT_TRUE (rejoined) << "FX 2's routes did not change with \"Both\"";
    EXPECT_EQ (litRoute (afterBoth, routeButtons[1]), 2);
    EXPECT_FALSE (middleCSounds (window, launch.home)) << "middle C sounded with the Gain-0 effect on both layers";
    keepInFakeDevicesClickThrough (screen(), "fx-25-fx-screen");
    EXPECT_TRUE (closeProgramWindowInFakeDevicesClickThrough ("FX Chain"));

    // The profile saved now holds the routes as they ended: FX 1 "L2", FX 2 "Both".
    const auto saved = launch.home.getChildFile ("fx.profile");
    auto chooser = openProfileChooser (window, 1, "Save Profile");
    ASSERT_TRUE (chooser.has_value()) << "Profile > Save Profile... opened no chooser";
    ASSERT_TRUE (answerProfileChooser (*chooser, "Save Profile", saveBox, saved, "fx-26-save-chooser"));
    ASSERT_TRUE (waitFor ([&] { return profileSection (saved).isObject(); }, 10s)) << "no profile was written";
    keepProfile (saved);
    EXPECT_EQ (click_through::run ({ "jq", "-c", "[.autosampler.fxSlotLayerRoutes, .autosampler.pluginInstrumentLayerEnabled]",
                                     saved.getFullPathName() }),
               "[[1,2,2,2],true]");
    for (const auto& line : juce::StringArray::fromLines (pluginLog.loadFileAsString()))
        EXPECT_FALSE (line.startsWith ("RULE:")) << line;

    const auto exitStatus = launch.quit();
    EXPECT_EQ (exitStatus.value_or (-1), 0) << launch.stderrFile.loadFileAsString();
}

namespace
{
// A copy of a test plug-in that misbehaves by itself: its fault request
// ("<kind>@<stage>") lies beside its binary.
::testing::AssertionResult installFaulty (const juce::File& binary, const juce::File& installed, const juce::String& fault)
{
    if (! installed.getParentDirectory().createDirectory() || ! binary.copyFileTo (installed)
        || ! installed.getSiblingFile (installed.getFileName() + ".fault").replaceWithText (fault + "\n", false, false, "\n"))
        return ::testing::AssertionFailure() << "cannot install " << installed.getFullPathName();
    return ::testing::AssertionSuccess();
}

// A file the program wrote somewhere under the home, or none.
juce::File programFile (const juce::File& home, const juce::String& name)
{
    for (const auto& f : home.findChildFiles (juce::File::findFiles, true, name))
        return f;
    return {};
}

juce::String diagnosticsOf (const juce::File& home)
{
    return programFile (home, "plugin-host-diagnostics.log").loadFileAsString();
}
} // namespace

// Plug-ins the scan found broken and a plug-in that hangs in the isolated
// host, met from the landing screen: the scan folder holds the CLAP synth,
// a copy of it that ends its process with status 0 at load and one that
// hangs at load, and the VST3 synth, which hangs once it is activated and
// must run in the isolated host (the user's isolated-host list says
// "require:"). New Autosample, Expert, the scan: the two broken copies are
// listed under their file names and tagged "[warn]" in the chooser (seen in
// its call-out). The VST3 synth picked: its host start hangs; the status
// line warns after 20 s (the path line reading "Path: Plugin Loading") and
// the load ends at 45 s with the watchdog's text, long before the host
// start's own 120 s, and the window answers throughout.
TEST (FakeDevicesClickThrough, BrokenPluginsAreTaggedAndAHangingIsolatedLoadEndsByTheWatchdog)
{
    Launch launch ("fake-devices-broken");
    launch.installPlugins = [] (const juce::File& home) -> ::testing::AssertionResult
    {
        const juce::File clap (BRINDLEX_TEST_CLAP);
        const auto vst3 = home.getChildFile (".vst3/BrindlexTestVst3.vst3");
        if (! home.getChildFile (".clap").createDirectory() || ! clap.copyFileTo (home.getChildFile (".clap/BrindlexTest.clap")))
            return ::testing::AssertionFailure() << "cannot install the CLAP synth";
        for (const auto& [name, fault] : { std::pair<const char*, const char*> { "BrindlexExits.clap", "exit@entry-init" },
                                           std::pair<const char*, const char*> { "BrindlexHangs.clap", "hang@entry-init" } })
            if (auto installed = installFaulty (clap, home.getChildFile (".clap").getChildFile (name), fault); ! installed)
                return installed;
        if (! vst3.getParentDirectory().createDirectory() || ! juce::File (BRINDLEX_TEST_VST3).copyDirectoryTo (vst3)
            || ! vst3.getChildFile ("Contents/x86_64-linux/BrindlexTestVst3.so.fault").replaceWithText ("hang@activate\n", false, false, "\n"))
            return ::testing::AssertionFailure() << "cannot install the VST3 synth";
        // The user's list: this synth runs in the isolated host only.
        const auto data = home.getChildFile (".config/Brindlex");
        if (! data.getChildFile ("plugin-isolated-host-list.txt").replaceWithText ("require:Brindlex Test VST3 Synth|Brindlex Tests\n", false, false, "\n"))
            return ::testing::AssertionFailure() << "cannot write the isolated-host list";
        return ::testing::AssertionSuccess();
    };
    // The host plays through ALSA's default: a null device, in an ALSA
    // configuration of the test's own (nothing of the machine's is read).
    const auto alsa = launch.home.getChildFile ("alsa-null-default.conf");
    ASSERT_TRUE (alsa.replaceWithText ("pcm.!default { type null }\n", false, false, "\n"));
    launch.environment.add ("ALSA_CONFIG_PATH=" + alsa.getFullPathName());
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    window.keep ("broken-1-landing");
    ASSERT_TRUE (openExpertAndScan (launch, "broken"));
    auto& shadowPanel = window.panel();
    auto& chooser = shadowPanel.pluginControls.layer1Chooser;

    // The program's own verdicts, read into the shadow: both broken copies
    // are listed under their file names, tagged.
    const auto data = launch.home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (waitFor ([&] { return data.getChildFile ("plugin-stability.xml").loadFileAsString().contains ("BrindlexHangs"); }, 30s));
    ASSERT_TRUE (data.getChildFile ("plugin-stability.xml").copyFileTo (shadowPanel.stores.stability.file()));
    shadowPanel.stores.stability.loadPluginStabilityStore();
    shadowPanel.refreshPluginChooserLists();
    pump (40);
    EXPECT_GE (itemIndexContainingInFakeDevicesClickThrough (chooser, "BrindlexExits (CLAP) [warn]"), 0) << itemTexts (chooser);
    EXPECT_GE (itemIndexContainingInFakeDevicesClickThrough (chooser, "BrindlexHangs (CLAP) [warn]"), 0) << itemTexts (chooser);
    EXPECT_GE (itemIndexContainingInFakeDevicesClickThrough (chooser, "Brindlex Test Synth (CLAP)"), 0) << itemTexts (chooser);
    const auto stability = data.getChildFile ("plugin-stability.xml").loadFileAsString();
    EXPECT_TRUE (stability.contains ("no-scan-output")) << stability;
    EXPECT_TRUE (stability.contains ("sandbox-timeout")) << stability;

    // The call-out lists them as the chooser does (looked at in the screenshot).
    const auto chooserSpot = window.onScreen (chooser).getCentre();
    click_through::clickInWindow (window.id, chooserSpot);
    std::this_thread::sleep_for (600ms);
    click_through::xdotool ({ "type", "--delay", "60", "Brindlex" });
    std::this_thread::sleep_for (600ms);
    keepInFakeDevicesClickThrough (screen(), "broken-7-tagged-in-callout");
    click_through::xdotool ({ "key", "Escape" });
    std::this_thread::sleep_for (600ms);

    // The VST3 synth: its isolated host hangs while it starts.
    const auto picked = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (window.changes (window.onScreen (chooser),
                                 [&] { window.pickThroughCallout (window.id, chooserSpot, "Test VST3 Synth", "broken-8-synth-callout"); },
                                 "broken-8-synth-picked"));
    ASSERT_TRUE (waitFor ([&] { return diagnosticsOf (launch.home).contains ("policy/list requires isolated host"); }, 20s))
        << diagnosticsOf (launch.home);
    const auto status = window.onScreen (shadowPanel.options.statusLabel);
    const auto statusDrawn = [&] (const juce::String& text)
    {
        shadowPanel.showStatus (text);
        return shadowPanel.createComponentSnapshot (shadowPanel.getLocalArea (&shadowPanel.options.statusLabel,
                                                                              shadowPanel.options.statusLabel.getLocalBounds()),
                                                    true, 1.0f);
    };
    EXPECT_TRUE (waitFor ([&] { return diagnosticsOf (launch.home).contains (PluginLoadWatch::slowDiagnostic); }, 40s))
        << diagnosticsOf (launch.home);
    std::this_thread::sleep_for (1s);
    const auto stillWaiting = window.keep ("broken-9-still-waiting");
    EXPECT_TRUE (looksLike (stillWaiting, status, statusDrawn (PluginLoadWatch::slowText), "the 20 s warning"));
    // The path line says the plug-in is loading while the host starts.
    auto& pathLine = shadowPanel.options.pluginPathStatusLabel;
    shadowPanel.panelTimer.loadWatch.pluginLoadRunning = true;
    shadowPanel.updatePluginPathStatusLabel();
    EXPECT_EQ (pathLine.getText(), "Path: Plugin Loading");
    EXPECT_TRUE (looksLike (stillWaiting, window.onScreen (pathLine),
                            shadowPanel.createComponentSnapshot (shadowPanel.getLocalArea (&pathLine, pathLine.getLocalBounds()), true, 1.0f),
                            "the path line while the host starts"));
    shadowPanel.panelTimer.loadWatch.pluginLoadRunning = false;
    EXPECT_TRUE (waitFor ([&] { return diagnosticsOf (launch.home).contains (PluginLoadWatch::abandonDiagnostic); }, 40s))
        << diagnosticsOf (launch.home);
    const auto endedAfter = (juce::Time::getMillisecondCounterHiRes() - picked) / 1000.0;
    EXPECT_LT (endedAfter, 80.0) << "the load ended after the host start's own limit";
    std::this_thread::sleep_for (1s);
    EXPECT_TRUE (looksLike (window.keep ("broken-10-load-timeout"), status, statusDrawn (PluginLoadWatch::abandonText),
                            "the 45 s timeout"));
    EXPECT_FALSE (diagnosticsOf (launch.home).contains ("isolated runtime host failed")) << diagnosticsOf (launch.home);

    const auto exitStatus = launch.quit();
    EXPECT_EQ (exitStatus.value_or (-1), 0) << launch.stderrFile.loadFileAsString();
}

namespace
{
// Where "Back to start" lies in Home's question while the panel is open, from
// the same box shown here.
click_through::AlertButtonSpot backToStartSpot()
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Return to start screen?",
                                        "The autosampler will close and all loaded samples will be removed from this "
                                        "session. Save or export first if you need to keep this work.",
                                        "Back to start", "Cancel", nullptr, juce::ModalCallbackFunction::create ([] (int) {}));
    return click_through::buttonInShownAlert ("Back to start");
}

// The program's window closed as a window manager does; true when it ended
// without asking about unsaved changes.
::testing::AssertionResult quitsWithoutQuestion (Launch& launch)
{
    std::optional<int> exitStatus;
    bool asked = false;
    for (int attempt = 0; attempt < 30 && ! exitStatus; ++attempt)
    {
        if (findViewableWindow ("Save changes?"))
        {
            asked = true;
            keepInFakeDevicesClickThrough (screen(), "quit-asked");
            return ::testing::AssertionFailure() << "quitting asked \"Save changes?\"";
        }
        requestWindowClose (launch.window->id);
        exitStatus = launch.program->waitForExit (std::chrono::seconds (1));
    }
    if (! exitStatus)
        return ::testing::AssertionFailure() << "the program did not end";
    if (*exitStatus != 0 || asked)
        return ::testing::AssertionFailure() << "exit status " << *exitStatus;
    return ::testing::AssertionSuccess();
}

// The shadow's status line drawing the given text.
juce::Image statusDrawing (AutosamplerComponent& panel, const juce::String& text)
{
    panel.showStatus (text);
    auto& label = panel.options.statusLabel;
    return panel.createComponentSnapshot (panel.getLocalArea (&label, label.getLocalBounds()), true, 1.0f);
}
} // namespace

// The panel's hand-overs and windows as a user meets them, from the landing
// screen: New Autosample, Expert, the scan. The header's "New Session" leads
// back to the editor and "New Autosample" into the panel again, with no
// question in a session that never held samples. The CLAP synth picked; its
// editor closed with Escape; then "Show UI", the chooser's call-out and "FX
// Chain..." each answer their first clicks. Home with the FX Chain open asks
// only its own "Return to start screen?", and "Back to start" closes the FX
// Chain with the panel. New Autosample again, "Hardware Synth" and back: the
// status line shows the capture summary, not "Switching to plugin...".
// Quitting then asks nothing.
TEST (FakeDevicesClickThrough, ThePanelHandsBackAnswersAfterAClapEditorAndClosesItsWindows)
{
    Launch launch ("fake-devices-hand-back");
    const auto pluginLog = launch.logPluginCalls();
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    window.keep ("hand-1-landing");
    const auto backToStart = backToStartSpot();
    ASSERT_TRUE (backToStart.found());

    ASSERT_TRUE (openExpertAndScan (launch, "hand"));
    auto& shadowPanel = window.panel();
    auto& controls = shadowPanel.pluginControls;
    auto& shadow = window.shadow;

    // 1. "New Session" in the header: back to the editor, nothing asked.
    ASSERT_TRUE (shadow.newSessionButton.isVisible()) << "the header shows no New Session beside the panel";
    const auto newSession = window.onScreen (shadow.newSessionButton);
    window.keep ("hand-7-header");
    shadow.newSessionClicked();
    pump (60);
    window.followSize();
    ASSERT_FALSE (shadow.autosamplerOpen.load());
    ASSERT_TRUE (window.changes (window.onScreen (shadow.statusLabel).getUnion (newSession), [&] { window.clickAt (newSession.getCentre()); },
                                 "hand-8-new-session-back-to-editor", 300));
    EXPECT_FALSE (findViewableWindow ("Save changes?").has_value()) << "New Session asked about unsaved changes";
    ASSERT_TRUE (openAutosampler (window, "hand-9-new-autosample-again"));
    EXPECT_FALSE (findViewableWindow ("Save changes?").has_value()) << "New Autosample asked about unsaved changes";
    window.followSize();

    // 2. The CLAP synth through layer 1's call-out; its editor opens by itself
    // or through "Show UI", and Escape closes it.
    const auto layer1Spot = window.onScreen (controls.layer1Chooser).getCentre();
    const auto synthsBefore = loggedLines (pluginLog, "create org.brindlex.test.synth");
    ASSERT_TRUE (window.changes (window.onScreen (controls.layer1Chooser),
                                 [&] { window.pickThroughCallout (window.id, layer1Spot, "Test Synth", "hand-10-clap-callout"); },
                                 "hand-10-clap-picked"));
    ASSERT_TRUE (waitFor ([&] { return loggedLines (pluginLog, "create org.brindlex.test.synth") > synthsBefore; }, 20s));
    auto editor = findViewableWindow ("Plugin UI");
    if (! waitFor ([&] { return (editor = findViewableWindow ("Plugin UI")).has_value(); }, 10s))
        editor = showLayer1Editor (window);
    ASSERT_TRUE (editor.has_value()) << "the CLAP synth showed no editor";
    const auto escapeIn = [&] (unsigned long shown, const std::string& title)
    {
        // The window has the focus it was shown with; a retry gives it again.
        for (int attempt = 0; attempt < 3 && findViewableWindow (title); ++attempt)
        {
            if (attempt > 0)
                click_through::xdotool ({ "windowactivate", "--sync", juce::String ((juce::int64) shown) });
            std::this_thread::sleep_for (300ms);
            click_through::xdotool ({ "key", "Escape" });
            waitFor ([&] { return ! findViewableWindow (title).has_value(); }, 5s);
        }
        return ! findViewableWindow (title).has_value();
    };
    std::this_thread::sleep_for (1s);
    keepInFakeDevicesClickThrough (screen(), "hand-11-clap-editor");
    ASSERT_TRUE (escapeIn (*editor, "Plugin UI")) << "Escape left the CLAP editor open";
    keepInFakeDevicesClickThrough (screen(), "hand-12-clap-editor-escaped");

    // The panel answers the first click of each: "Show UI" ...
    click_through::clickInWindow (window.id, window.onScreen (shadowPanel.pluginLayers.layer1ShowUiButton).getCentre());
    editor = std::nullopt;
    EXPECT_TRUE (waitFor ([&] { return (editor = findViewableWindow ("Plugin UI")).has_value(); }, 10s))
        << "\"Show UI\" did not answer its first click after Escape";
    if (! editor)
        editor = showLayer1Editor (window);
    ASSERT_TRUE (editor.has_value());
    std::this_thread::sleep_for (1s);
    keepInFakeDevicesClickThrough (screen(), "hand-13-show-ui-after-escape");
    ASSERT_TRUE (escapeIn (*editor, "Plugin UI"));
    // ... the chooser's call-out ...
    // The call-out opens beside the chooser.
    const auto chooserArea = window.onScreen (controls.layer1Chooser);
    const juce::Rectangle<int> callout (chooserArea.getRight() + 8, chooserArea.getY() - 40, 300, 300);
    const auto beforeCallout = window.capture();
    click_through::clickInWindow (window.id, layer1Spot);
    EXPECT_TRUE (waitFor ([&] { return changedPixels (window.capture(), beforeCallout, callout) > 300; }, 5s))
        << "the chooser's call-out did not answer its first click after Escape";
    keepInFakeDevicesClickThrough (screen(), "hand-14-callout-after-escape");
    click_through::xdotool ({ "key", "Escape" });
    std::this_thread::sleep_for (600ms);
    // ... and "FX Chain...".
    click_through::clickInWindow (window.id, window.onScreen (shadowPanel.fxChainPopup.fxChainButton).getCentre());
    auto fxChain = findViewableWindow ("FX Chain");
    EXPECT_TRUE (waitFor ([&] { return (fxChain = findViewableWindow ("FX Chain")).has_value(); }, 10s))
        << "\"FX Chain...\" did not answer its first click after Escape";
    if (! fxChain)
        fxChain = openFxChain (window);
    ASSERT_TRUE (fxChain.has_value());
    std::this_thread::sleep_for (800ms);
    keepInFakeDevicesClickThrough (screen(), "hand-15-fx-chain");

    // 3. Home with the FX Chain open: only the panel's own question; "Back to
    // start" closes the FX Chain with the panel.
    std::optional<unsigned long> question;
    for (int attempt = 0; attempt < 3 && ! question; ++attempt)
    {
        click_through::clickInWindow (window.id, window.onScreen (shadow.homeButton).getCentre());
        waitFor ([&] { return (question = findViewableWindow ("Return to start screen?")).has_value()
                              || findViewableWindow ("Save changes?").has_value(); },
                 10s);
    }
    ASSERT_FALSE (findViewableWindow ("Save changes?").has_value()) << "Home asked about unsaved changes with no samples";
    ASSERT_TRUE (question.has_value()) << "Home asked nothing";
    ASSERT_TRUE (click_through::answerShownAlert ("Return to start screen?", backToStart,
                                                  [] (const juce::Image& shown) { keepInFakeDevicesClickThrough (shown, "hand-16-home-question"); }));
    EXPECT_TRUE (waitFor ([&] { return ! findViewableWindow ("FX Chain").has_value(); }, 10s)) << "the FX Chain outlived the panel";
    shadow.closeAutosampler();
    shadow.startNewSessionAndMarkSaved();
    window.followSize();
    keepInFakeDevicesClickThrough (screen(), "hand-17-landing-after-home");
    EXPECT_FALSE (findViewableWindow ("Plugin UI").has_value());

    // 4. New Autosample, "Hardware Synth" and back to the plug-in source.
    ASSERT_TRUE (openAutosampler (window, "hand-18-new-autosample"));
    ASSERT_TRUE (switchSource (window, shadowPanel.header.hardwareSourceButton,
                               [&]() -> const juce::Component& { return shadowPanel.hardware.refreshDevicesButton; }, "hand-19-hardware"));
    ASSERT_TRUE (switchSource (window, shadowPanel.header.pluginSourceButton,
                               [&]() -> const juce::Component& { return shadowPanel.fxChainPopup.fxChainButton; }, "hand-20-plugin"));
    const auto status = window.onScreen (shadowPanel.options.statusLabel);
    const auto summary = shadowPanel.options.statusLabel.getText();
    const auto summaryDrawn = statusDrawing (shadowPanel, summary);
    const auto switchingDrawn = statusDrawing (shadowPanel, "Switching to plugin...");
    pointerAway();
    EXPECT_TRUE (waitFor ([&] { return click_through::differingPixels (window.capture(), status, summaryDrawn) < 25; }, 10s))
        << "the status line does not show the summary \"" << summary << "\"";
    const auto afterSwitch = window.keep ("hand-21-status-after-switch");
    EXPECT_GT (click_through::differingPixels (afterSwitch, status, switchingDrawn), 25) << "\"Switching to plugin...\" stayed";

    // 5. Quitting a session that never held samples asks nothing.
    EXPECT_TRUE (quitsWithoutQuestion (launch)) << launch.stderrFile.loadFileAsString();
}

namespace
{
// Where the import mode dialog's "One-Shot" lies in its window, from the same
// dialog opened here.
juce::Point<int> importOneShotSpot()
{
    auto* shown = launchImportDialogWindow (std::make_unique<ImportModeDialogComponent> (false, 0, [] (ImportDialogSelection) {}),
                                            "Import Mode", nullptr);
    pump (100);
    auto* dialog = dynamic_cast<ImportModeDialogComponent*> (shown->getContentComponent());
    const auto spot = shown->getLocalPoint (&dialog->oneShotButton, dialog->oneShotButton.getLocalBounds().getCentre());
    shown->exitModalState (0);
    delete shown;
    pump (50);
    return spot;
}

// The shadow panel's Loop and One Shot pair drawn for a mode.
juce::Image captureModeDrawing (AutosamplerComponent& panel, bool loop)
{
    panel.setCaptureLoopMode (loop);
    const auto area = panel.getLocalArea (&panel.options.loopButton, panel.options.loopButton.getLocalBounds())
                          .getUnion (panel.getLocalArea (&panel.options.oneShotButton, panel.options.oneShotButton.getLocalBounds()));
    return panel.createComponentSnapshot (area, true, 1.0f);
}
} // namespace

// Loop / One Shot between the editor and the panel, from the landing screen:
// New Upload, two notes, "One-Shot" in the import's question; New Autosample
// ("Don't Save" to the question about the imported notes): the panel shows
// One Shot, the import's mode. On the panel, Loop; Profile > Save Profile...
// (the file holds Loop for the panel and the editor); One Shot; Profile >
// Load Profile...: the panel shows Loop again.
TEST (FakeDevicesClickThrough, TheImportsAndTheProfilesLoopOrOneShotReachThePanel)
{
    Launch launch ("fake-devices-modes");
    ASSERT_TRUE (editor_test::writeSteadyNote (launch.home, "Pad A2.wav", 110.0).existsAsFile());
    ASSERT_TRUE (editor_test::writeSteadyNote (launch.home, "Pad C3.wav", 130.81).existsAsFile());
    ASSERT_TRUE (launch.start());
    auto& window = *launch.window;
    auto& shadow = window.shadow;
    window.keep ("modes-1-landing");
    const auto oneShot = importOneShotSpot();
    const auto saveBox = fileNameBoxFromBottomLeft (shadow, MenuCommandIds::saveProfile);
    const auto loadBox = fileNameBoxFromBottomLeft (shadow, MenuCommandIds::loadProfile);
    ASSERT_NE (saveBox, juce::Point<int>());
    ASSERT_NE (loadBox, juce::Point<int>());
    showUnsavedChangesAlert (nullptr, makeUnsavedChangesQuestion ({}, "starting a new autosample"), [] (UnsavedChangesChoice) {});
    const auto dontSave = click_through::buttonInShownAlert ("Don't Save");
    ASSERT_TRUE (dontSave.found());

    // 1. New Upload: both notes, as One-Shot.
    std::optional<unsigned long> chooser;
    for (int attempt = 0; attempt < 4 && ! chooser; ++attempt)
    {
        window.clickAt (window.onScreen (shadow.importButton).getCentre());
        waitFor ([&] { return (chooser = findViewableWindow ("Import audio files or folders")).has_value(); }, 10s);
    }
    ASSERT_TRUE (chooser.has_value()) << "New Upload opened no chooser";
    const auto chooserSize = windowBoundsOnScreen (*chooser);
    click_through::clickInWindow (*chooser, { chooserSize.getWidth() / 2, chooserSize.getHeight() / 2 });
    click_through::xdotool ({ "key", "--window", juce::String ((juce::int64) *chooser), "ctrl+a", "Return" });
    std::optional<unsigned long> modeDialog;
    ASSERT_TRUE (waitFor ([&] { return (modeDialog = findViewableWindow ("Import Mode")).has_value(); }, 20s)) << "no import question";
    std::this_thread::sleep_for (500ms);
    keepInFakeDevicesClickThrough (screen(), "modes-2-import-question");
    for (int attempt = 0; attempt < 4 && findViewableWindow ("Import Mode"); ++attempt)
    {
        click_through::clickInWindow (*modeDialog, oneShot);
        waitFor ([&] { return ! findViewableWindow ("Import Mode").has_value(); }, 5s);
    }
    ASSERT_FALSE (findViewableWindow ("Import Mode").has_value()) << "\"One-Shot\" did not answer the import";
    std::this_thread::sleep_for (3s);
    window.keep ("modes-3-imported");

    // 2. New Autosample (in the header's first row, where it also stands
    // beside the panel); the imported notes are let go.
    auto& panel = window.panel();
    shadow.startNewAutosample();
    window.followSize();
    const auto autosample = window.onScreen (shadow.autosampleButton).getCentre();
    std::optional<unsigned long> question;
    for (int attempt = 0; attempt < 3 && ! question; ++attempt)
    {
        window.clickAt (autosample);
        waitFor ([&] { return (question = findViewableWindow ("Save changes?")).has_value(); }, 10s);
    }
    ASSERT_TRUE (question.has_value()) << "New Autosample did not ask about the imported notes";
    ASSERT_TRUE (click_through::answerShownAlert ("Save changes?", dontSave));
    const auto modeArea = window.onScreen (panel.options.loopButton).getUnion (window.onScreen (panel.options.oneShotButton));
    const auto oneShotDrawn = captureModeDrawing (panel, false);
    const auto loopDrawn = captureModeDrawing (panel, true);
    pointerAway();
    EXPECT_TRUE (waitFor ([&] { return click_through::differingPixels (window.capture(), modeArea, oneShotDrawn) < 25; }, 10s));
    EXPECT_TRUE (looksLike (window.keep ("modes-4-panel-after-import"), modeArea, oneShotDrawn, "the panel's mode after a One-Shot import"));

    // 3. Loop on the panel, saved in a profile.
    window.clickAt (window.onScreen (panel.options.loopButton).getCentre());
    pointerAway();
    EXPECT_TRUE (waitFor ([&] { return click_through::differingPixels (window.capture(), modeArea, loopDrawn) < 25; }, 10s));
    window.keep ("modes-5-loop");
    const auto saved = launch.home.getChildFile ("modes.profile");
    auto profileChooser = openProfileChooser (window, 1, "Save Profile");
    ASSERT_TRUE (profileChooser.has_value()) << "Profile > Save Profile... opened no chooser";
    ASSERT_TRUE (answerProfileChooser (*profileChooser, "Save Profile", saveBox, saved, "modes-6-save-chooser"));
    ASSERT_TRUE (waitFor ([&] { return profileSection (saved).isObject(); }, 10s)) << "no profile was written";
    keepProfile (saved);
    EXPECT_EQ (click_through::run ({ "jq", "-c", "[.autosampler.loopRenderMode, .editor.expertEditorPlaybackUseLoop]", saved.getFullPathName() }),
               "[true,true]");

    // 4. One Shot, then the profile loaded: Loop again.
    window.clickAt (window.onScreen (panel.options.oneShotButton).getCentre());
    pointerAway();
    EXPECT_TRUE (waitFor ([&] { return click_through::differingPixels (window.capture(), modeArea, oneShotDrawn) < 25; }, 10s));
    window.keep ("modes-7-one-shot");
    profileChooser = openProfileChooser (window, 0, "Load Profile");
    ASSERT_TRUE (profileChooser.has_value()) << "Profile > Load Profile... opened no chooser";
    ASSERT_TRUE (answerProfileChooser (*profileChooser, "Load Profile", loadBox, saved, "modes-8-load-chooser"));
    pointerAway();
    EXPECT_TRUE (waitFor ([&] { return click_through::differingPixels (window.capture(), modeArea, loopDrawn) < 25; }, 10s));
    EXPECT_TRUE (looksLike (window.keep ("modes-9-loaded"), modeArea, loopDrawn, "the panel's mode after the profile's load"));

    const auto exitStatus = launch.quit();
    EXPECT_EQ (exitStatus.value_or (-1), 0) << launch.stderrFile.loadFileAsString();
}
