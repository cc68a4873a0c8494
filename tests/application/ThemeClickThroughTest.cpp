// The real program under openbox on this test's X server, from a settings
// folder nobody has used, clicked as a user clicks (xdotool): New Autosample
// shows the panel in Easy, then Expert; the header's theme switch goes to dark
// and back to light, each workflow shown in each theme; Settings >
// Preferences... sets the text size to 125 %, which the panel takes at once.
// Then the same again after a start with the 125 % the program stored.
//
// An editor in this process sized as the program's window (the shadow) is led
// through the same steps: each step is judged shown when the window's pixels
// match the shadow's drawing of the panel and no longer its drawing before the
// step. Each shown state must read clearly: every text control the shadow
// shows, with its text colour, against the colour the program's window paints
// behind it (the contrast check of the in-process theme test). Screenshots of
// each state are kept in test-artefacts as theme-click-through-*.
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/PanelContrast.h"
#include "preferences/UiScalePrefsTab.h"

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
using editor_test::pump;

// The privacy question answered, the guided tours dismissed (their overlay
// would take the clicks), light theme, the text size given and the
// first-start size of a 1600 x 1000 area; without `storedBounds` the program
// places its window itself, as on a first start.
bool prepareSettingsInThemeClickThrough (const juce::File& home, int textSizePct, bool storedBounds = true)
{
    const auto data = home.getChildFile (".config/Brindlex");
    return data.createDirectory()
           && data.getChildFile ("Brindlex.settings")
                  .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                    "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                                    "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n"
                                    "  <VALUE name=\"uiDarkThemeEnabled\" val=\"0\"/>\n"
                                    "  <VALUE name=\"uiTextScalePct\" val=\""
                                    + juce::String (textSizePct) + "\"/>\n"
                                    + (storedBounds ? "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n" : "")
                                    + "</PROPERTIES>\n");
}

class ThemeClickThroughProgramWindow : public click_through::ShadowedWindow
{
public:
    ThemeClickThroughProgramWindow (unsigned long windowId, juce::String prefixToUse)
        : ShadowedWindow (windowId), prefix (std::move (prefixToUse))
    {
    }

    AutosamplerComponent& panel() { return *dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get()); }

    // The pointer rests on the window's bottom-left corner first, so no hover
    // look differs from the shadow's drawing.
    juce::Image capture() const
    {
        click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) id), "2",
                              juce::String (shadow.getHeight() + top - 2) });
        return click_through::settledCapture (id);
    }

    void keep (const juce::Image& image, const juce::String& name) const
    {
        EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "theme-click-through-" + prefix + name)) << name;
    }

    void clickAt (juce::Point<int> at) const { clickAt (id, at); }
    static void clickAt (unsigned long window, juce::Point<int> at)
    {
        click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
                              juce::String (at.y), "click", "1" });
    }

    juce::Image drawing() { return shadow.createComponentSnapshot (shadow.getLocalBounds(), true, 1.0f); }
    juce::Image part (const juce::Image& whole, juce::Rectangle<int> areaOnScreen) const
    {
        return whole.getClippedImage (areaOnScreen.translated (0, -top)).createCopy();
    }

    // Waits until the window shows in `area` what the shadow draws there now
    // and no longer what it drew before the step (`before`), acting again
    // while it does not; the window as then shown.
    std::optional<juce::Image> shows (juce::Rectangle<int> area, const juce::Image& before, const std::function<void()>& act,
                                      const juce::String& name)
    {
        const auto expected = part (drawing(), area);
        const auto previous = part (before, area);
        int withExpected = 0, withPrevious = 0;
        juce::Image shown;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (act)
                act();
            if (click_through::waitFor ([&]
                                        {
                                            shown = capture();
                                            withExpected = click_through::differingPixels (shown, area, expected);
                                            withPrevious = click_through::differingPixels (shown, area, previous);
                                            return withExpected * 10 < withPrevious;
                                        },
                                        15s))
            {
                keep (shown, name);
                return shown;
            }
        }
        keep (shown, name + "-not-shown");
        ADD_FAILURE() << prefix << name << ": " << withExpected << " pixels differ from the expected drawing, "
                      << withPrevious << " from the one before the step";
        return std::nullopt;
    }

    // Every text control the shadow's panel shows reads clearly on the window.
    void expectReadable (const juce::Image& shown, const juce::String& state)
    {
        const auto problems = panel_contrast::poorContrastOnPicture (shadow, panel(), shown, { 0, top });
        EXPECT_TRUE (problems.isEmpty()) << prefix << state << ":\n" << problems.joinIntoString ("\n");
    }

    const juce::String prefix;
};

// Where the "UI scale" tab and that page's text size box lie in the
// Preferences window's content of this size, from the same tabs and page.
struct PreferencesSpots
{
    juce::Point<int> uiScaleTab, textSizeBox;
};

PreferencesSpots preferencesSpots (juce::Point<int> size)
{
    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.setOutline (0);
    tabs.setIndent (0);
    tabs.setTabBarDepth (28);
    UiScalePrefsTab page (1.0f, 1.0f, {}, {});
    for (const juce::String name : { "Audio & MIDI", "UI scale", "Loop", "Privacy" })
        tabs.addTab (name, juce::Colours::black, name == "UI scale" ? &page : new juce::Component(), name != "UI scale");
    tabs.setBounds (0, 0, size.x, size.y);
    tabs.setCurrentTabIndex (1);
    const auto spots = PreferencesSpots { tabs.getTabbedButtonBar().getTabButton (1)->getBounds().getCentre(),
                                          tabs.getLocalArea (&page.textSizeBox, page.textSizeBox.getLocalBounds()).getCentre() };
    tabs.clearTabs();
    return spots;
}

// Settings > Preferences..., "UI scale", text size 125 % (its list opened,
// closed again and stepped down with the arrow key); the window closed with
// Escape. The Preferences window is kept as `<step>-preferences-125`.
void chooseTextSize125InPreferences (ThemeClickThroughProgramWindow& window, const juce::String& step)
{
    const auto main = windowBoundsOnScreen (window.id);
    click_through::choosePreferences (menu_windows::BarGeometry (main));
    const auto prefs = settledWindow ("Preferences", { 400, 380 });
    ASSERT_TRUE (prefs.has_value());
    const auto spots = preferencesSpots ({ prefs->second.getWidth(), prefs->second.getHeight() });
    window.clickAt (prefs->first, spots.uiScaleTab);
    window.clickAt (prefs->first, spots.textSizeBox);
    for (const auto* key : { "Escape", "Down" })
        click_through::run ({ "xdotool", "key", key });
    window.keep (editor_test::captureX11WindowImage (prefs->first), step + "-preferences-125");
    window.clickAt (prefs->first, { prefs->second.getWidth() / 2, 60 });
    click_through::run ({ "xdotool", "key", "Escape" });
    click_through::waitFor ([] { return ! findViewableWindow ("Preferences").has_value(); }, 10s);
}

// The header's theme switch: the sun on its left half, the moon on its right.
juce::Point<int> themeSwitchSpot (ThemeClickThroughProgramWindow& window, bool dark)
{
    const auto area = window.onScreen (window.shadow.themeToggleButton);
    return { area.getX() + area.getWidth() * (dark ? 3 : 1) / 4, area.getCentreY() };
}

// One start of the program: the panel in both workflows and both themes.
void walk (const juce::File& home, int textSizePct)
{
    if (textSizePct != 100)
    {
        const auto stored = home.getChildFile (".config/Brindlex/Brindlex.settings").loadFileAsString();
        ASSERT_TRUE (stored.contains ("name=\"uiTextScalePct\" val=\"" + juce::String (textSizePct))) << stored;
    }
    ASSERT_TRUE (prepareSettingsInThemeClickThrough (home, textSizePct));
    // The shadow takes the same settings from this process's own.
    getUserSettings()->setValue ("uiTextScalePct", (double) textSizePct);
    getUserSettings()->setValue ("uiDarkThemeEnabled", false);

    const auto stderrFile = home.getChildFile ("stderr-" + juce::String (textSizePct) + ".txt");
    AppProcess program (home, {}, stderrFile);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    ThemeClickThroughProgramWindow window (*id, juce::String (textSizePct) + "-");
    auto& shadow = window.shadow;
    ASSERT_FLOAT_EQ (shadow.getBrindlexLookAndFeel().textScale, (float) textSizePct / 100.0f);
    window.keep (window.capture(), "1-landing");

    int step = 1;
    const auto clicking = [&window] (juce::Point<int> at) { return [&window, at] { window.clickAt (at); }; };
    const auto panelArea = [&] { return window.onScreen (window.panel()); };
    // Leads the shadow through a step, acts on the program and checks what it then shows.
    const auto stepTo = [&] (const std::function<void()>& inShadow, const std::function<void()>& act,
                             const juce::String& state) -> std::optional<juce::Image>
    {
        const auto before = window.drawing();
        inShadow();
        pump (40);
        window.followSize();
        const auto name = juce::String (++step) + "-" + state;
        const auto shown = window.shows (panelArea(), before, act, name);
        if (shown)
            window.expectReadable (*shown, state);
        return shown;
    };

    const auto newAutosample = window.onScreen (shadow.autosampleButton).getCentre();
    stepTo ([&] { shadow.startNewAutosample(); }, clicking (newAutosample), "light-easy");
    ASSERT_TRUE (shadow.autosamplerOpen.load());
    ASSERT_TRUE (panel_contrast::shownWithin (shadow.themeToggleButton, shadow))
        << "the header's theme switch is not shown over the panel";
    // The workflow switch is the editor header's while the panel is open.
    auto& expertButton = shadow.expertModeButton;
    auto& easyButton = shadow.easyModeButton;
    const auto lightExpert = stepTo ([&] { expertButton.triggerClick(); },
                                     clicking (window.onScreen (expertButton).getCentre()), "light-expert");

    stepTo ([&] { shadow.onThemeToggle (true); }, clicking (themeSwitchSpot (window, true)), "dark-expert");
    EXPECT_TRUE (darkThemeEnabled);
    // The check sees a window left in the other theme: the dark panel's text
    // colours on the light window's picture.
    if (lightExpert)
    {
        EXPECT_GT (panel_contrast::poorContrastOnPicture (shadow, window.panel(), *lightExpert, { 0, window.top }).size(), 10);
    }
    stepTo ([&] { easyButton.triggerClick(); }, clicking (window.onScreen (easyButton).getCentre()), "dark-easy");

    stepTo ([&] { shadow.onThemeToggle (false); }, clicking (themeSwitchSpot (window, false)), "light-again-easy");
    EXPECT_FALSE (darkThemeEnabled);
    stepTo ([&] { expertButton.triggerClick(); }, clicking (window.onScreen (expertButton).getCentre()),
            "light-again-expert");

    if (textSizePct == 100)
    {
        // Settings > Preferences..., "UI scale", text size 125 % (its list
        // opened, closed again and stepped down with the arrow key); the
        // window closed with Escape.
        const auto chooseTextSize125 = [&] { chooseTextSize125InPreferences (window, juce::String (step)); };
        stepTo ([&] {
            getUserSettings()->setValue ("uiTextScalePct", 125.0);
            shadow.applyUiScale (1.0f, false);
        },
                chooseTextSize125, "light-expert-text-125");
        EXPECT_FLOAT_EQ (shadow.getBrindlexLookAndFeel().textScale, 1.25f);
        EXPECT_FALSE (findViewableWindow ("Preferences").has_value());
        stepTo ([&] { easyButton.triggerClick(); }, clicking (window.onScreen (easyButton).getCentre()),
                "light-easy-text-125");
    }

    // Expert mode is part of the session, so quitting asks first.
    const auto exitStatus = click_through::quitDiscardingChanges (program, *id);
    ASSERT_TRUE (exitStatus.has_value()) << "the program did not end";
    EXPECT_EQ (*exitStatus, 0) << stderrFile.loadFileAsString();
}
} // namespace

TEST (ThemeClickThrough, ThePanelReadsClearlyInBothThemesAndWorkflowsAtTextSize100And125)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    const auto home = testing_support::makeTempFolder ("theme-click-through");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    for (const int textSizePct : { 100, 125 })
    {
        SCOPED_TRACE ("text size " + std::to_string (textSizePct) + " %");
        walk (home, textSizePct);
        if (::testing::Test::HasFatalFailure())
            break;
    }
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
    getUserSettings()->setValue ("uiDarkThemeEnabled", false);
}

namespace
{
bool windowToolsInstalled()
{
    return juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile();
}

// How many pixels of an area differ clearly between two captures.
int changedPixelsIn (const juce::Image& now, const juce::Image& before, juce::Rectangle<int> area)
{
    area = area.getIntersection (now.getBounds()).getIntersection (before.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += click_through::colourDistance (now.getPixelAt (x, y), before.getPixelAt (x, y)) > 90 ? 1 : 0;
    return count;
}

// The Start button's face as the window shows it: the most common colour of
// a strip inside its left edge, clear of the outline and the centred text.
juce::Colour startButtonFaceInThemeClickThrough (const juce::Image& shown, juce::Rectangle<int> button)
{
    return panel_contrast::dominantColour (shown, button.reduced (3, 5).removeFromLeft (std::max (4, button.getWidth() / 8)));
}
} // namespace

// The light and the dark theme, each through every change of the panel's
// state a user makes with its buttons (One Shot, Loop, Expert, Round Robin on
// and off, the hardware source and back, Easy, the theme switch itself): the
// Start button is the orange primary action after each of them.
TEST (ThemeClickThrough, TheStartButtonStaysTheOrangePrimaryActionAfterEveryStateChangeInBothThemes)
{
    ASSERT_TRUE (windowToolsInstalled()) << "scripts/install-deps.sh installs openbox and xdotool";
    const auto home = testing_support::makeTempFolder ("start-colour-click-through");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    ASSERT_TRUE (prepareSettingsInThemeClickThrough (home, 100));
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
    getUserSettings()->setValue ("uiDarkThemeEnabled", false);

    const auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess program (home, {}, stderrFile);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    ThemeClickThroughProgramWindow window (*id, "start-colour-");
    auto& shadow = window.shadow;
    auto& panel = window.panel();

    int step = 0;
    // A control clicked in the shadow (or the shadow led by `inShadow`), then
    // in the program at `spot` until the window's `judged` area differs from
    // before; the Start button's face is then orange.
    const auto changeAndCheck = [&] (const std::function<juce::Point<int>()>& spot,
                                     const std::function<juce::Rectangle<int>()>& judged, const juce::String& state,
                                     const std::function<void()>& inShadow)
    {
        const auto at = spot();
        const auto before = window.capture();
        inShadow();
        pump (40);
        window.followSize();
        const auto name = juce::String (++step) + "-" + state;
        juce::Image shown;
        int changed = 0;
        for (int attempt = 0; attempt < 3 && changed < 30; ++attempt)
        {
            window.clickAt (at);
            click_through::waitFor ([&] { return (changed = changedPixelsIn (shown = window.capture(), before, judged())) >= 30; },
                                    10s);
        }
        shown = window.capture();
        window.keep (shown, name);
        EXPECT_GE (changed, 30) << name << ": the window did not change where the step shows";
        const auto face = startButtonFaceInThemeClickThrough (shown, window.onScreen (panel.options.startAutosamplingButton));
        EXPECT_LE (click_through::colourDistance (face, juce::Colour (0xffea580c)), 40)
            << name << ": the Start button's face is " << face.toDisplayString (true);
    };
    const auto centreOf = [&] (const juce::Component& c) { return [&window, &c] { return window.onScreen (c).getCentre(); }; };
    const auto area = [&] (const juce::Component& c) { return [&window, &c] { return window.onScreen (c); }; };
    const auto clicked = [] (juce::Button& b) { return [&b] { b.triggerClick(); }; };
    const auto themeSwitch = [&] (bool dark) { return [&window, dark] { return themeSwitchSpot (window, dark); }; };

    changeAndCheck (centreOf (shadow.autosampleButton), area (panel.options.startAutosamplingButton), "light-new-autosample",
                    [&] { shadow.startNewAutosample(); });
    ASSERT_TRUE (shadow.autosamplerOpen.load());
    for (const bool dark : { false, true })
    {
        const juce::String theme (dark ? "dark" : "light");
        if (dark)
            changeAndCheck (themeSwitch (true), area (panel), "dark-theme", [&] { shadow.onThemeToggle (true); });
        auto& o = panel.options;
        auto& roundRobin = panel.roundRobin.roundRobinToggle;
        changeAndCheck (centreOf (o.oneShotButton), area (o.oneShotButton), theme + "-one-shot", clicked (o.oneShotButton));
        changeAndCheck (centreOf (o.loopButton), area (o.loopButton), theme + "-loop", clicked (o.loopButton));
        changeAndCheck (centreOf (shadow.expertModeButton), area (panel), theme + "-expert", clicked (shadow.expertModeButton));
        changeAndCheck (centreOf (roundRobin), area (roundRobin), theme + "-round-robin-on", clicked (roundRobin));
        changeAndCheck (centreOf (roundRobin), area (roundRobin), theme + "-round-robin-off", clicked (roundRobin));
        changeAndCheck (centreOf (o.oneShotButton), area (o.oneShotButton), theme + "-expert-one-shot", clicked (o.oneShotButton));
        changeAndCheck (centreOf (panel.header.hardwareSourceButton), area (panel.header.hardwareSourceButton),
                        theme + "-hardware", [&] { panel.sourceButtonClicked (true); });
        changeAndCheck (centreOf (panel.header.pluginSourceButton), area (panel.header.pluginSourceButton), theme + "-plug-in",
                        [&] { panel.sourceButtonClicked (false); });
        changeAndCheck (centreOf (o.loopButton), area (o.loopButton), theme + "-expert-loop", clicked (o.loopButton));
        changeAndCheck (centreOf (shadow.easyModeButton), area (panel), theme + "-easy", clicked (shadow.easyModeButton));
    }
    changeAndCheck (themeSwitch (false), area (panel), "light-again", [&] { shadow.onThemeToggle (false); });

    const auto exitStatus = click_through::quitDiscardingChanges (program, *id);
    ASSERT_TRUE (exitStatus.has_value()) << "the program did not end";
    EXPECT_EQ (*exitStatus, 0) << stderrFile.loadFileAsString();
    getUserSettings()->setValue ("uiDarkThemeEnabled", false);
}

// A first start on a 1600 x 1000 display places the 1312 px window at x 144;
// text size 125 % in the preferences widens it to 1500 px, which would end
// 56 px past the display's right edge where it stands: the whole window stays
// on the display instead, inside its 10 px margin.
TEST (ThemeClickThrough, TextSize125OnA1600By1000DisplayKeepsTheWholeWindowOnIt)
{
    ASSERT_TRUE (windowToolsInstalled()) << "scripts/install-deps.sh installs openbox and xdotool";
    ScopedScreenMode display (1600, 1000);
    ASSERT_TRUE (display.applied()) << "the X server did not take a 1600 x 1000 output mode";
    const auto home = testing_support::makeTempFolder ("text-size-on-small-display");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    ASSERT_TRUE (prepareSettingsInThemeClickThrough (home, 100, false));
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
    getUserSettings()->setValue ("uiDarkThemeEnabled", false);

    const auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess program (home, {}, stderrFile);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    const juce::Rectangle<int> screenArea (0, 0, 1600, 1000);
    const auto first = windowBoundsOnScreen (*id);
    EXPECT_EQ (first.getWidth(), 1312) << first.toString();
    EXPECT_TRUE (screenArea.contains (first)) << first.toString();
    ThemeClickThroughProgramWindow window (*id, "small-display-");
    window.keep (window.capture(), "1-first-start");
    // The panel open, as in the report: its right-hand buttons must stay seen.
    const auto newAutosample = window.onScreen (window.shadow.autosampleButton).getCentre();
    window.shadow.startNewAutosample();
    pump (40);
    window.followSize();
    const auto landing = window.capture();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        window.clickAt (newAutosample);
        if (click_through::waitFor ([&] { return changedPixelsIn (window.capture(), landing, window.onScreen (window.panel())) > 500; }, 10s))
            break;
    }

    chooseTextSize125InPreferences (window, "2");
    ASSERT_TRUE (click_through::waitFor ([&] { return windowBoundsOnScreen (*id).getWidth() >= 1500; }, 15s))
        << "the window did not widen: " << windowBoundsOnScreen (*id).toString();
    // The window manager may take a moment to move what the program placed.
    juce::Rectangle<int> placed;
    click_through::waitFor ([&] { return screenArea.reduced (10).contains (placed = windowBoundsOnScreen (*id)); }, 10s);
    EXPECT_TRUE (screenArea.reduced (10).contains (placed)) << "the window at " << placed.toString()
                                                           << " leaves the 1600 x 1000 display's 10 px margin";
    EXPECT_EQ (placed.getWidth(), 1500);
    // Everything the editor shows at its right edge is on the display.
    getUserSettings()->setValue ("uiTextScalePct", 125.0);
    window.shadow.applyUiScale (1.0f, false);
    window.followSize();
    for (const juce::Component* rightmost : { (const juce::Component*) &window.shadow.autosampleButton,
                                              (const juce::Component*) &window.panel().options.startAutosamplingButton,
                                              (const juce::Component*) &window.panel().pluginControls.scanAreaButton })
    {
        EXPECT_TRUE (panel_contrast::shownWithin (*rightmost, window.shadow));
        EXPECT_LE (placed.getX() + window.onScreen (*rightmost).getRight(), 1600);
    }
    Display* x11 = XOpenDisplay (nullptr);
    ASSERT_NE (x11, nullptr);
    const auto root = (unsigned long) DefaultRootWindow (x11);
    XCloseDisplay (x11);
    window.keep (editor_test::captureX11WindowImage (root).getClippedImage (screenArea).createCopy(), "3-text-125-on-the-display");

    const auto exitStatus = click_through::quitDiscardingChanges (program, *id);
    ASSERT_TRUE (exitStatus.has_value()) << "the program did not end";
    EXPECT_EQ (*exitStatus, 0) << stderrFile.loadFileAsString();
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
}
