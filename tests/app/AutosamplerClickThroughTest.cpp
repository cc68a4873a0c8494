// The real program under openbox on this test's X server, from a settings
// folder nobody has used, clicked and typed to as a user does (xdotool): New
// Autosample shows the autosampler panel with its plan summary in the status
// line; "Every" 6 -> 12 changes the note count; Expert, "Velocity layers" and
// "30,60,90,110" give "x 4 vel" and four times the samples; "Back to Editor"
// returns. Screenshots of each step are kept in test-artefacts as
// autosampler-click-through-*.
//
// What the status line must read, and where to click, come from an editor in
// this process sized as the program's window and led through the same steps:
// the same layout and plan code serve both. A text is judged shown when the
// window's pixels match this editor's drawing of it and not the drawing of the
// text before the step.
#include "autosampler/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/UnsavedChanges.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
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

bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds limit)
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
            if (waitFor ([&]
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
    const auto expertButton = window.onScreen (shadowPanel.header.expertButton).getCentre();
    shadowPanel.header.expertButton.triggerClick();
    pump (40);
    window.followSize();
    const auto expert = status.getText();
    const auto settingsRows = [&]
    {
        const auto from = window.onScreen (shadowPanel.plan.rangeSlider);
        const auto to = window.onScreen (window.panel().keyboard);
        return juce::Rectangle<int> (from.getX(), from.getY(), to.getWidth(), to.getY() - from.getY());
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
    shadowPanel.plan.velocityLayerValues.setText ("30,60,90,110", true);
    pump (60);
    const auto layered = status.getText();
    EXPECT_TRUE (layered.contains (" x 4 vel")) << layered;
    EXPECT_EQ (countsOf (layered).samples, 4 * countsOf (expert).samples) << expert << " -> " << layered;
    ASSERT_TRUE (window.shows (window.onScreen (status), before,
                               [&]
                               {
                                   window.click (shadowPanel.plan.velocityLayerValues);
                                   window.keys ({ "ctrl+a", "BackSpace" });
                                   click_through::run ({ "xdotool", "type", "--delay", "60", "30,60,90,110" });
                               },
                               "6-four-velocities"));

    // 4. "Back to Editor": the panel goes and the editor shows again.
    before = window.drawing();
    const auto statusArea = window.onScreen (status);
    const auto back = window.onScreen (shadowPanel.header.backToEditorButton).getCentre();
    window.shadow.closeAutosampler();
    window.followSize();
    EXPECT_TRUE (window.shows (statusArea, before,
                               [&]
                               {
                                   click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *id),
                                                         juce::String (back.x), juce::String (back.y), "click", "1" });
                               },
                               "7-back-to-editor"));

    // Expert mode is part of the session, so quitting asks first: "Don't
    // Save", where the same question lays it out here. A repeated request
    // wakes a program whose event was queued unseen.
    showUnsavedChangesAlert (nullptr, makeUnsavedChangesQuestion ({}, "quitting"), [] (UnsavedChangesChoice) {});
    const auto dontSave = click_through::buttonInShownAlert ("Don't Save");
    ASSERT_TRUE (dontSave.found());
    std::optional<int> exitStatus;
    for (int attempt = 0; attempt < 30 && ! exitStatus; ++attempt)
    {
        if (const auto question = findViewableWindow ("Save changes?"))
        {
            const auto size = windowBoundsOnScreen (*question);
            const auto at = dontSave.in ({ size.getWidth(), size.getHeight() });
            click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *question),
                                  juce::String (at.x), juce::String (at.y), "click", "1" });
        }
        else
        {
            requestWindowClose (*id);
        }
        exitStatus = program.waitForExit (1s);
    }
    if (! exitStatus)
        if (Display* display = XOpenDisplay (nullptr))
        {
            const auto root = (unsigned long) DefaultRootWindow (display);
            XCloseDisplay (display);
            editor_test::saveTestArtefact (editor_test::captureX11WindowImage (root), "autosampler-click-through-8-not-closed");
        }
    EXPECT_EQ (exitStatus, std::optional<int> (0)) << stderrFile.loadFileAsString();
}
