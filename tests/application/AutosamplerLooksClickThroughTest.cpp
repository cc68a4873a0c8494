// The autosampler panel's layout table, walked in the real program under
// openbox on a 1600 x 1000 display from a settings folder nobody has used,
// with the test plug-ins installed, clicked as a user clicks (xdotool): New
// Autosample (Easy, the scan box open on an empty data folder), "Scan for
// Plugins", the VST3 test synth picked through the chooser's call-out, the
// scan box closed, "FX Chain...", the hardware source, Expert, the plug-in
// source, the scan box opened, "Second Layer", the scan box closed, Split,
// "FX Chain..." with the routes, then the theme switched and back the other
// way to Easy. Once at text size 100 % and once at 125 %, each at the window's
// first-start size and at its smallest (shrunk after every step), each walk
// starting in the other theme than the last.
//
// An editor in this process laid out as the program's window (the shadow) is
// led through the same steps. After each step the window must keep still
// and show what the shadow draws (the texts that are data or that follow the
// loaded synth left out), and the shadow is judged as the layout table
// judges it: every fixed caption and button text reads whole in its font,
// nothing covers the panel's titles, no two controls overlap except those
// placed over others on purpose, disabled controls look disabled; the Start
// button is orange; the empty name field's hint sits on the field's middle
// line. Each step's window is kept as autosampler-looks-*.
//
// And a profile that switches Easy to Expert and back, loaded through the
// Profile menu: the window as the load leaves it equals the window drawn
// afresh.
#include "editor/BrindlexMenuBar.h"
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorFileChooser.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/PanelLooks.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "ScreenMode.h"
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

using click_through::xdotool;

void keep (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "autosampler-looks-" + name)) << name;
}

// How many pixels of `area` in `shown` differ clearly from `drawn` (laid over
// the same area), leaving out the pixels inside `skipped`.
int differingOutside (const juce::Image& shown, const juce::Image& drawn, juce::Rectangle<int> area,
                      const juce::RectangleList<int>& skipped)
{
    area = area.getIntersection (shown.getBounds()).getIntersection (drawn.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! skipped.containsPoint ({ x, y }) && click_through::colourDistance (shown.getPixelAt (x, y), drawn.getPixelAt (x, y)) > 90)
                ++count;
    return count;
}

// How often the window was moved or resized within `span` while nobody
// touched it: a window the program and the window manager size by turns
// never keeps still.
int configureEventsWithin (unsigned long window, std::chrono::milliseconds span)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1;
    XSelectInput (display, (Window) window, StructureNotifyMask);
    XSync (display, False);
    int count = 0;
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == ConfigureNotify)
                ++count;
        }
        std::this_thread::sleep_for (20ms);
    }
    XCloseDisplay (display);
    return count;
}

bool closeProgramWindow (const std::string& title)
{
    for (int attempt = 0; attempt < 10 && findViewableWindow (title); ++attempt)
    {
        if (const auto shown = findViewableWindow (title))
            requestWindowClose (*shown);
        waitFor ([&] { return ! findViewableWindow (title).has_value(); }, 2s);
    }
    return ! findViewableWindow (title).has_value();
}

// Settings of a first start: the privacy question answered, the tours off,
// the theme and the text size given, no window bounds (the program places
// its window on the display as on a first start).
::testing::AssertionResult writeSettings (const juce::File& home, int textSizePct, bool dark)
{
    const auto file = home.getChildFile (".config/Brindlex/Brindlex.settings");
    if (file.getParentDirectory().createDirectory()
        && file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                 "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                                 "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n"
                                 "  <VALUE name=\"uiDarkThemeEnabled\" val=\""
                                 + juce::String (dark ? 1 : 0) + "\"/>\n  <VALUE name=\"uiTextScalePct\" val=\""
                                 + juce::String (textSizePct) + "\"/>\n</PROPERTIES>\n"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
}

class LooksWindow : public click_through::ShadowedWindow
{
public:
    LooksWindow (unsigned long windowId, juce::String prefixToUse) : ShadowedWindow (windowId), prefix (std::move (prefixToUse)) {}

    AutosamplerComponent& panel() { return *dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get()); }

    // The pointer rests on the window's bottom-left corner, away from every
    // control, so no hover look comes into the picture.
    juce::Image capture() const
    {
        xdotool ({ "mousemove", "--window", juce::String ((juce::int64) id), "2", juce::String (shadow.getHeight() + top - 2) });
        return click_through::settledCapture (id);
    }

    juce::Image drawing() { return shadow.createComponentSnapshot (shadow.getLocalBounds(), true, 1.0f); }

    void clickAt (juce::Point<int> at) const
    {
        click_through::clickInWindow (id, at);
        std::this_thread::sleep_for (300ms);
    }

    // The window made as small as the program lets it be: the size asked is
    // below every limit, the program's limits win.
    void shrinkToSmallest()
    {
        xdotool ({ "windowsize", juce::String ((juce::int64) id), "400", "300" });
        juce::Rectangle<int> last;
        int steady = 0;
        waitFor ([&]
                 {
                     const auto now = windowBoundsOnScreen (id);
                     steady = now == last ? steady + 1 : 0;
                     last = now;
                     return steady >= 3;
                 },
                 10s);
        followSize();
    }

    // The areas whose texts are data or follow the loaded synth (which the
    // shadow does not load): its choosers, load and editor buttons, mix
    // sliders and the second-layer switch, the status and path lines, the
    // scan's lines and paths; in window coordinates.
    juce::RectangleList<int> variableAreas()
    {
        auto& p = panel();
        juce::RectangleList<int> areas;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (! text_fit::showing (*child, shadow))
                    continue;
                if (panel_looks::holdsVariableText (*child, p))
                    areas.add (onScreen (*child).expanded (2));
                visit (*child);
            }
        };
        visit (p);
        for (auto* c : std::initializer_list<juce::Component*> {
                 &p.pluginControls.loadButton, &p.pluginLayers.layer1ShowUiButton, &p.pluginLayers.layer2LoadButton,
                 &p.pluginLayers.layer2ShowUiButton, &p.pluginLayers.secondLayerToggle, &p.pluginLayers.layer1LevelSlider,
                 &p.pluginLayers.layer1PanSlider, &p.pluginLayers.layer2LevelSlider, &p.pluginLayers.layer2PanSlider,
                 &p.scanRow.scanPathsEditor,
                 &p.plan.rangeLabel, &p.captureMode.loopModeLabel })
            if (text_fit::showing (*c, shadow))
                areas.add (onScreen (*c).expanded (2));
        return areas;
    }

    const juce::String prefix;
    int step = 0;
};

// The Start button's face: the most common colour of a strip inside its left
// edge, clear of the outline and the centred text.
juce::Colour startButtonFace (const juce::Image& shown, juce::Rectangle<int> button)
{
    return panel_contrast::dominantColour (shown, button.reduced (3, 5).removeFromLeft (std::max (4, button.getWidth() / 8)));
}

// How far the middle of the ink inside a text field's capture (the outline
// left out) lies below the field's middle, in pixels; 0 when there is none.
float inkBelowMiddle (const juce::Image& shown, juce::Rectangle<int> field)
{
    const auto inner = field.reduced (4, 3).getIntersection (shown.getBounds());
    if (inner.isEmpty())
        return 0.0f;
    const auto background = panel_contrast::dominantColour (shown, inner);
    int top = -1, bottom = -1;
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
            if (click_through::colourDistance (shown.getPixelAt (x, y), background) > 90)
            {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return top < 0 ? 0.0f : (float) (top + bottom) / 2.0f - (float) field.getCentreY();
}

// One step of the walk: the shadow led to the next state, the program clicked
// at `spot` (again while the window has not left the state before), the
// window shrunk when the walk is at the smallest size, then judged.
void walkStep (LooksWindow& window, bool smallest, const juce::String& state, const std::function<void()>& inShadow,
               const std::function<juce::Point<int>()>& spot)
{
    const auto before = window.capture();
    const auto panelArea = [&] { return window.onScreen (window.panel()); };
    // Where the user clicks: the control as the window shows it before the step.
    const auto at = spot ? spot() : juce::Point<int>();
    if (inShadow)
        inShadow();
    pump (60);
    window.followSize();
    const auto name = window.prefix + juce::String (++window.step).paddedLeft ('0', 2) + "-" + state;
    SCOPED_TRACE (name.toStdString());

    if (spot)
    {
        // Clicked again only while the window still shows the state before.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            window.clickAt (at);
            if (waitFor ([&]
                         {
                             const auto now = editor_test::captureX11WindowImage (window.id);
                             return differingOutside (now, before, panelArea(), window.variableAreas()) > 40;
                         },
                         8s))
                break;
        }
    }
    if (smallest)
        window.shrinkToSmallest();

    // The window shows what the shadow draws.
    const auto skipped = window.variableAreas();
    juce::Image shown, drawn;
    int differing = 0;
    waitFor ([&]
             {
                 window.followSize();
                 drawn = window.drawing();
                 shown = window.capture();
                 juce::Image placed (juce::Image::RGB, shown.getWidth(), shown.getHeight(), true);
                 {
                     juce::Graphics g (placed);
                     g.drawImageAt (drawn, 0, window.top);
                 }
                 differing = differingOutside (shown, placed, panelArea(), skipped);
                 return differing <= 150;
             },
             20s);
    keep (shown, name);
    EXPECT_EQ (configureEventsWithin (window.id, 600ms), 0) << "the window keeps being resized while nobody touches it";
    EXPECT_LE (differing, 150) << "the window does not show what the shadow draws";
    if (differing > 150)
        keep (drawn, name + "-shadow");

    // Judged as the layout table judges.
    const auto faults = panel_looks::faultsOf (window.panel());
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
    // The empty name field's hint sits on the field's middle line, as the
    // typed name does (its descenders put the ink's middle a little lower).
    const auto& nameField = window.panel().plan.baseNameField;
    if (nameField.isVisible() && nameField.getHeight() >= 24 && nameField.isEmpty())
    {
        const auto below = inkBelowMiddle (shown, window.onScreen (nameField));
        EXPECT_TRUE (below >= -1.0f && below <= 2.5f) << "the name field's hint lies " << below
                                                      << " px below the field's middle";
    }
    const auto face = startButtonFace (shown, window.onScreen (window.panel().options.startAutosamplingButton));
    EXPECT_LE (click_through::colourDistance (face, juce::Colour (0xffea580c)), 40) << "the Start button's face is "
                                                                                    << face.toDisplayString (true);
}

// "FX Chain...": the shadow's popup is judged and drawn, then closed before
// the program's opens (both share the title); the program's popup must show
// what the shadow's drew.
void fxChainStep (LooksWindow& window, const juce::String& state)
{
    auto& fx = window.panel().fxChainPopup;
    const auto name = window.prefix + juce::String (++window.step).paddedLeft ('0', 2) + "-" + state;
    SCOPED_TRACE (name.toStdString());
    fx.showFxChainPopup();
    pump (60);
    ASSERT_NE (fx.fxChainPopup, nullptr);
    const auto faults = panel_looks::fxPopupFaultsOf (window.panel());
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
    auto& content = fx.fxPopupContentPanel;
    const auto drawn = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    fx.closeFxChainPopup();
    pump (60);

    std::optional<unsigned long> popup;
    for (int attempt = 0; attempt < 3 && ! popup; ++attempt)
    {
        window.clickAt (window.onScreen (fx.fxChainButton).getCentre());
        waitFor ([&] { return (popup = findViewableWindow ("FX Chain")).has_value(); }, 10s);
    }
    ASSERT_TRUE (popup.has_value()) << "\"FX Chain...\" opened nothing";
    juce::Image shown;
    int differing = 0;
    waitFor ([&]
             {
                 shown = click_through::settledCapture (*popup);
                 differing = shown.getBounds() == drawn.getBounds() ? differingOutside (shown, drawn, drawn.getBounds(), {})
                                                                    : drawn.getWidth() * drawn.getHeight();
                 return differing <= 60;
             },
             15s);
    keep (shown, name);
    EXPECT_LE (differing, 60) << "the program's FX chain popup " << shown.getBounds().toString()
                              << " does not show what the shadow's drew " << drawn.getBounds().toString();
    if (differing > 60)
        keep (drawn, name + "-shadow");
    EXPECT_TRUE (closeProgramWindow ("FX Chain"));
}

int itemIndexContaining (const juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i).contains (text))
            return i;
    return -1;
}

// "Scan for Plugins" answered "Incremental Scan"; the shadow then lists what
// the program found, and the VST3 test synth is picked through the
// instrument chooser's call-out (its editor, which the load opens, closed).
::testing::AssertionResult scanAndPickTheSynth (LooksWindow& window, const juce::File& home)
{
    auto& shadowPanel = window.panel();
    const auto data = home.getChildFile (".config/Brindlex");
    shadowPanel.scanQueue.scanPlugins();
    const auto incremental = click_through::buttonInShownAlert ("Incremental Scan");
    if (! incremental.found())
        return ::testing::AssertionFailure() << "the shadow's scan asked nothing";
    std::optional<unsigned long> question;
    for (int attempt = 0; attempt < 4 && ! question; ++attempt)
    {
        window.clickAt (window.onScreen (shadowPanel.scanRow.scanButton).getCentre());
        waitFor ([&] { return (question = findViewableWindow ("Plugin Scan")).has_value(); }, 10s);
    }
    if (! question)
        return ::testing::AssertionFailure() << "\"Scan for Plugins\" asked nothing";
    if (auto answered = click_through::answerShownAlert ("Plugin Scan", incremental); ! answered)
        return answered;
    const auto instrumentCache = data.getChildFile ("plugin-cache.xml");
    const auto fxCache = data.getChildFile ("plugin-fx-cache.xml");
    if (! waitFor ([&]
                   {
                       return instrumentCache.loadFileAsString().contains ("Brindlex Test VST3 Synth")
                              && fxCache.loadFileAsString().contains ("Brindlex Test VST3 Effect");
                   },
                   120s))
        return ::testing::AssertionFailure() << "the scan wrote no lists";
    std::this_thread::sleep_for (2s);
    if (const auto xml = juce::parseXML (instrumentCache))
        shadowPanel.knownPluginList.recreateFromXml (*xml);
    if (const auto xml = juce::parseXML (fxCache))
        shadowPanel.effectCatalog.fxList.recreateFromXml (*xml);
    shadowPanel.refreshPluginChooserLists();
    pump (40);
    window.followSize();

    auto& chooser = shadowPanel.pluginControls.layer1Chooser;
    const auto synthItem = itemIndexContaining (chooser, "Brindlex Test VST3 Synth");
    if (synthItem < 0)
        return ::testing::AssertionFailure() << "the chooser lists no VST3 synth";
    click_through::clickInWindow (window.id, window.onScreen (chooser).getCentre());
    std::this_thread::sleep_for (600ms);
    xdotool ({ "type", "--delay", "60", "Test VST3 Synth" });
    std::this_thread::sleep_for (400ms);
    xdotool ({ "key", "Return" });
    // The shadow shows the same choice without loading it.
    chooser.setSelectedItemIndex (synthItem, juce::dontSendNotification);
    waitFor ([&] { return findViewableWindow ("Plugin UI").has_value(); }, 30s);
    if (! closeProgramWindow ("Plugin UI"))
        return ::testing::AssertionFailure() << "the synth's editor did not close";
    return ::testing::AssertionSuccess();
}

// Profile > Load Profile... in the program's menu bar, again while the
// chooser has not opened.
std::optional<unsigned long> openLoadProfileChooser (const LooksWindow& window)
{
    return click_through::openChooserFromMenu (window.id, "Profile", "Load Profile...", "Load Profile");
}

// Where the chooser's file name box lies, from its bottom-left corner.
juce::Point<int> loadChooserNameBoxFromBottomLeft (MainComponent& shadow)
{
    return click_through::fileNameBoxFromBottomLeft (shadow, MenuCommandIds::loadProfile);
}

// The file's path typed into the chooser's name box, Return to its folder,
// Return to take it.
::testing::AssertionResult answerLoadChooser (unsigned long chooser, juce::Point<int> nameBox, const juce::File& file)
{
    return click_through::answerFileChooser (chooser, "Load Profile", nameBox, file, {});
}

// The whole window drawn afresh: the X server tells the program all of it
// was exposed, and the program paints every pixel again.
void exposeWholeWindow (unsigned long window)
{
    if (Display* display = XOpenDisplay (nullptr))
    {
        XClearArea (display, (Window) window, 0, 0, 0, 0, True);
        XFlush (display);
        XCloseDisplay (display);
    }
}

struct WalkCase
{
    int textSizePct;
    bool smallest;
    bool startDark;
};

void walkThePanel (const WalkCase& c)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    ScopedScreenMode display (1600, 1000);
    ASSERT_TRUE (display.applied()) << "the X server did not take a 1600 x 1000 output mode";
    const auto home = testing_support::makeTempFolder ("autosampler-looks");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    ASSERT_TRUE (writeSettings (home, c.textSizePct, c.startDark));
    juce::File clap, vst3;
    ASSERT_TRUE (click_through::installTestPlugins (home, clap, vst3));
    // The shadow takes the same settings from this process's own.
    getUserSettings()->setValue ("uiTextScalePct", (double) c.textSizePct);
    getUserSettings()->setValue ("uiDarkThemeEnabled", c.startDark);

    const auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess program (home, {}, stderrFile);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    const auto prefix = juce::String (c.textSizePct) + (c.smallest ? "-smallest-" : "-first-start-");
    LooksWindow window (*id, prefix);
    auto& shadow = window.shadow;
    shadow.applyUiScale (1.0f, false);
    if (c.startDark)
        shadow.onThemeToggle (true);
    auto& panel = window.panel();
    auto& pc = panel.pluginControls;
    auto& layers = panel.pluginLayers;
    const auto at = [&window] (const juce::Component& control) { return [&window, &control] { return window.onScreen (control).getCentre(); }; };
    const auto themeSwitch = [&window] (bool dark)
    {
        return [&window, dark]
        {
            const auto area = window.onScreen (window.shadow.themeToggleButton);
            return juce::Point<int> (area.getX() + area.getWidth() * (dark ? 3 : 1) / 4, area.getCentreY());
        };
    };
    const auto step = [&] (const juce::String& state, const std::function<void()>& inShadow, const std::function<juce::Point<int>()>& spot)
    { walkStep (window, c.smallest, state, inShadow, spot); };
    const juce::String first (c.startDark ? "dark-" : "light-"), second (c.startDark ? "light-" : "dark-");

    step (first + "easy-scan-open", [&] { shadow.startNewAutosample(); }, at (shadow.autosampleButton));
    ASSERT_TRUE (shadow.autosamplerOpen.load());
    ASSERT_TRUE (pc.pluginScanSectionVisible) << "an empty data folder did not open the scan box";
    ASSERT_TRUE (scanAndPickTheSynth (window, home));
    step (first + "easy-synth-picked", {}, {});
    step (first + "easy-scan-closed", [&] { pc.scanAreaButton.triggerClick(); }, at (pc.scanAreaButton));
    fxChainStep (window, first + "easy-fx-chain");
    step (first + "easy-hardware", [&] { panel.sourceButtonClicked (true); }, at (panel.header.hardwareSourceButton));
    step (first + "expert-hardware", [&] { shadow.expertModeButton.triggerClick(); }, at (shadow.expertModeButton));
    step (first + "expert-plug-in", [&] { panel.sourceButtonClicked (false); }, at (panel.header.pluginSourceButton));
    step (first + "expert-scan-open", [&] { pc.scanAreaButton.triggerClick(); }, at (pc.scanAreaButton));
    // The shadow has no synth loaded: its switch is set as the click sets it.
    step (first + "expert-second-layer-scan-open",
          [&]
          {
              layers.secondLayerToggle.setToggleState (true, juce::dontSendNotification);
              layers.secondLayerToggle.onClick();
          },
          at (layers.secondLayerToggle));
    ASSERT_TRUE (layers.layer2Chooser.isVisible());
    step (first + "expert-second-layer", [&] { pc.scanAreaButton.triggerClick(); }, at (pc.scanAreaButton));
    step (first + "expert-split", [&] { layers.splitModeButton.triggerClick(); }, at (layers.splitModeButton));
    ASSERT_TRUE (layers.splitNoteBox.isVisible());
    fxChainStep (window, first + "expert-split-fx-chain");

    step (second + "expert-split", [&] { shadow.onThemeToggle (! c.startDark); }, themeSwitch (! c.startDark));
    step (second + "expert-split-scan-open", [&] { pc.scanAreaButton.triggerClick(); }, at (pc.scanAreaButton));
    step (second + "expert-second-layer-scan-open", [&] { layers.layerModeButton.triggerClick(); }, at (layers.layerModeButton));
    fxChainStep (window, second + "expert-second-layer-fx-chain");
    step (second + "expert-scan-open", [&] { layers.secondLayerToggle.triggerClick(); }, at (layers.secondLayerToggle));
    step (second + "expert-plug-in", [&] { pc.scanAreaButton.triggerClick(); }, at (pc.scanAreaButton));
    step (second + "expert-hardware", [&] { panel.sourceButtonClicked (true); }, at (panel.header.hardwareSourceButton));
    step (second + "easy-hardware", [&] { shadow.easyModeButton.triggerClick(); }, at (shadow.easyModeButton));
    step (second + "easy-plug-in", [&] { panel.sourceButtonClicked (false); }, at (panel.header.pluginSourceButton));
    step (second + "easy-scan-open", [&] { pc.scanAreaButton.triggerClick(); }, at (pc.scanAreaButton));
    fxChainStep (window, second + "easy-fx-chain");

    const auto exitStatus = click_through::quitDiscardingChanges (program, *id);
    ASSERT_TRUE (exitStatus.has_value()) << "the program did not end";
    EXPECT_EQ (*exitStatus, 0) << stderrFile.loadFileAsString();
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
    getUserSettings()->setValue ("uiDarkThemeEnabled", false);
    darkThemeEnabled = false;
}
} // namespace

TEST (AutosamplerLooksClickThrough, TheLayoutTableAtText100AndTheFirstStartSize)
{
    walkThePanel ({ 100, false, false });
}

TEST (AutosamplerLooksClickThrough, TheLayoutTableAtText100AndTheSmallestSize)
{
    walkThePanel ({ 100, true, true });
}

TEST (AutosamplerLooksClickThrough, TheLayoutTableAtText125AndTheFirstStartSize)
{
    walkThePanel ({ 125, false, true });
}

TEST (AutosamplerLooksClickThrough, TheLayoutTableAtText125AndTheSmallestSize)
{
    walkThePanel ({ 125, true, false });
}

// Profiles saved by the shadow in Expert and in Easy, loaded through Profile >
// Load Profile... while the panel shows the other workflow: once the window
// has taken the profile's workflow, every pixel equals the window drawn again
// from scratch (nothing of the other workflow's header or cards is left).
TEST (AutosamplerLooksClickThrough, AProfileThatSwitchesEasyAndExpertLeavesNothingOfTheOtherWorkflowDrawn)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    ScopedScreenMode display (1600, 1000);
    ASSERT_TRUE (display.applied()) << "the X server did not take a 1600 x 1000 output mode";
    const auto home = testing_support::makeTempFolder ("autosampler-looks-profile");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    ASSERT_TRUE (writeSettings (home, 100, false));
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
    getUserSettings()->setValue ("uiDarkThemeEnabled", false);

    const auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess program (home, {}, stderrFile);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    LooksWindow window (*id, "profile-");
    auto& shadow = window.shadow;
    const auto nameBox = loadChooserNameBoxFromBottomLeft (shadow);
    ASSERT_NE (nameBox, juce::Point<int>());

    // The profiles, as the shadow saves them with the panel open.
    walkStep (window, false, "easy", [&] { shadow.startNewAutosample(); }, [&] { return window.onScreen (shadow.autosampleButton).getCentre(); });
    const auto easyProfile = home.getChildFile ("easy.profile"), expertProfile = home.getChildFile ("expert.profile");
    ASSERT_TRUE (shadow.writeProfileFile (easyProfile));
    shadow.expertModeButton.triggerClick();
    pump (40);
    ASSERT_TRUE (shadow.writeProfileFile (expertProfile));
    shadow.easyModeButton.triggerClick();
    pump (40);
    window.followSize();

    for (const auto& [profile, expert] : { std::pair { expertProfile, true }, std::pair { easyProfile, false } })
    {
        const juce::String name (expert ? "expert" : "easy");
        SCOPED_TRACE (name.toStdString());
        const auto before = window.capture();
        const auto chooser = openLoadProfileChooser (window);
        ASSERT_TRUE (chooser.has_value()) << "Profile > Load Profile... opened no chooser";
        ASSERT_TRUE (answerLoadChooser (*chooser, nameBox, profile));
        // The window takes the profile's workflow.
        ASSERT_TRUE (shadow.readProfileFile (profile));
        pump (60);
        window.followSize();
        ASSERT_EQ (shadow.expertMode, expert);
        const auto header = window.onScreen (shadow.easyModeButton).getUnion (window.onScreen (shadow.expertModeButton));
        ASSERT_TRUE (waitFor ([&] { return differingOutside (window.capture(), before, header, {}) > 40; }, 15s))
            << "the workflow buttons did not change";
        const auto loaded = window.capture();
        keep (loaded, "profile-" + name + "-as-loaded");
        exposeWholeWindow (*id);
        std::this_thread::sleep_for (500ms);
        const auto fresh = window.capture();
        keep (fresh, "profile-" + name + "-drawn-afresh");
        ASSERT_EQ (fresh.getBounds(), loaded.getBounds());
        EXPECT_LE (differingOutside (loaded, fresh, loaded.getBounds(), {}), 20)
            << "the window as the load left it differs from the window drawn afresh";
    }

    const auto exitStatus = click_through::quitDiscardingChanges (program, *id);
    ASSERT_TRUE (exitStatus.has_value()) << "the program did not end";
    EXPECT_EQ (*exitStatus, 0) << stderrFile.loadFileAsString();
}
