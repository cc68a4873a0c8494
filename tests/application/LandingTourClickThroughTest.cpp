// The real program under openbox on this test's X server, from settings in
// which no tour was ever shown: the landing tour starts by itself, is clicked
// through with Next to its last step and closed with Done, as a user clicks
// (xdotool). Each step's screenshot is kept in test-artefacts as
// landing-tour-click-through-*; on each, the tour card leaves its spotlight
// free. Where the card and its buttons lie comes from an editor in this
// process sized as the program's window, showing the same tour: the same
// layout code places both.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using editor_test::pump;

using click_through::settledCapture;
using click_through::waitFor;

int cardPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    return click_through::tourCardPixelsIn (image, area);
}
} // namespace

TEST (LandingTourClickThrough, StartsByItselfAndWalksToDoneWithTheCardBesideEachSpotlight)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("landing-tour-home");
    ASSERT_TRUE (click_through::writeFirstLaunchSettings (home));
    const auto settingsFile = home.getChildFile (".config/Brindlex/Brindlex.settings");
    AppProcess app (home, {}, home.getChildFile ("stderr.txt"));
    ASSERT_TRUE (app.started());
    const auto placed = settledWindow ("Brindlex", { 401, 0 });
    const auto id = placed ? std::optional<unsigned long> (placed->first) : std::nullopt;
    ASSERT_TRUE (id.has_value()) << home.getChildFile ("stderr.txt").loadFileAsString();

    // The shadow editor with the same tour, sized as the program's content.
    const int top = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
    MainComponent shadow;
    const auto follow = [&]
    {
        const auto bounds = windowBoundsOnScreen (*id);
        if (shadow.getWidth() != bounds.getWidth() || shadow.getHeight() != bounds.getHeight() - top)
            shadow.setSize (bounds.getWidth(), bounds.getHeight() - top);
        shadow.resized();
        shadow.guidedTours->overlay()->setBounds (shadow.getLocalBounds());
        shadow.guidedTours->overlay()->refreshSpotlight();
    };
    shadow.guidedTours->showLandingOnboardingTour();
    auto& overlay = *shadow.guidedTours->overlay();
    follow();
    const auto onScreen = [&] (juce::Rectangle<int> r) { return r.translated (0, top); };

    // 1. The tour starts by itself.
    const auto cardShown = [&] (const juce::Image& image)
    {
        const auto card = onScreen (overlay.cardBounds);
        return cardPixelsIn (image, card.withWidth (16).translated (2, 0).reduced (0, 20)) > 100;
    };
    ASSERT_TRUE (waitFor ([&] { return cardShown (editor_test::captureX11WindowImage (*id)); }, 30s))
        << "the landing tour did not start by itself";

    const int steps = (int) overlay.getSteps().size();
    ASSERT_EQ (steps, 6);
    for (int step = 0; step < steps; ++step)
    {
        SCOPED_TRACE ("step " + std::to_string (step + 1));
        follow();
        const auto image = settledCapture (*id);
        EXPECT_TRUE (editor_test::saveTestArtefact (image, "landing-tour-click-through-" + juce::String (step + 1)));
        EXPECT_TRUE (cardShown (image));
        // The card never hides its spotlight, in the layout and on the screen.
        if (! overlay.spotlight.isEmpty())
        {
            EXPECT_FALSE (overlay.cardBounds.intersects (overlay.spotlight));
            EXPECT_EQ (cardPixelsIn (image, onScreen (overlay.spotlight.reduced (8))), 0);
        }
        else
        {
            EXPECT_EQ (step, 0) << "only the welcome step has no spotlight";
        }

        // Next (Done on the last step), clicked again only while nothing changed.
        const auto button = onScreen (overlay.nextButton.getBounds()).getCentre();
        EXPECT_EQ (overlay.nextButton.getButtonText(), step + 1 < steps ? "Next" : "Done");
        bool changed = false;
        for (int attempt = 0; attempt < 4 && ! changed; ++attempt)
        {
            menu_windows::run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) *id),
                                                      juce::String (button.x), juce::String (button.y), "click", "1" });
            changed = waitFor ([&]
            {
                const auto now = editor_test::captureX11WindowImage (*id);
                return now.isValid() && now.getBounds() == image.getBounds()
                       && cardPixelsIn (now, onScreen (overlay.cardBounds)) != cardPixelsIn (image, onScreen (overlay.cardBounds));
            }, 5s);
        }
        ASSERT_TRUE (changed) << "the click on " << overlay.nextButton.getButtonText() << " changed nothing";
        if (step + 1 < steps)
        {
            overlay.nextButton.triggerClick();
            pump (10);
        }
    }

    // 2. Done closed the tour: no card, no dimming.
    const auto after = settledCapture (*id);
    EXPECT_TRUE (editor_test::saveTestArtefact (after, "landing-tour-click-through-7-done"));
    EXPECT_FALSE (cardShown (after));
    EXPECT_LT (cardPixelsIn (after, onScreen (overlay.cardBounds)), 50);

    // 3. Done without the box ticked opts nothing out.
    bool closed = false;
    for (int attempt = 0; attempt < 30 && ! closed; ++attempt)
    {
        requestWindowClose (*id);
        closed = app.waitForExit (1s).has_value();
    }
    ASSERT_TRUE (closed) << home.getChildFile ("stderr.txt").loadFileAsString();
    EXPECT_FALSE (settingsFile.loadFileAsString().contains ("firstRunGuidedToursNeverAutoShow"));
}
