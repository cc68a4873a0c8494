// The real program under openbox on this test's X server, from settings in
// which no tour was ever shown and with the test plug-ins in its home, the
// CLAP one hanging whenever it is scanned: the landing tour starts by itself
// and is clicked to Done; New Autosample starts the Easy autosampler tour,
// whose step 3 opens the scan area and asks how to scan ("Incremental Scan"
// is clicked); while the hanging bundle keeps the scan busy, steps 4 to 12
// leave the instrument chooser usable, and Done closes the tour. Clicks are a
// user's (xdotool). Each step's screenshot is kept in test-artefacts as
// easy-tour-click-through-*. Where to click and how the chooser looks enabled
// or disabled come from an editor in this process sized as the program's
// window and showing the same tour: the same code lays out and draws both.
#include "autosampler/panel/AutosamplerComponent.h"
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
#include <fstream>
#include <iterator>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using click_through::tourCardPixelsIn;
using click_through::waitFor;
using editor_test::pump;

// A scan child for a bundle in this folder runs now (its command line in /proc).
bool scanChildRunningIn (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString() + "/";
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;
        std::ifstream in (entry.getChildFile ("cmdline").getFullPathName().toStdString(), std::ios::binary);
        std::string line ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        if (line.find ("--scan-plugin") != std::string::npos && line.find (path) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST (EasyTourClickThrough, TheTourScansAtStepThreeAndKeepsTheChooserUsableWhileTheScanRuns)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("easy-tour-home");
    ASSERT_TRUE (click_through::writeFirstLaunchSettings (home));
    juce::File clap, vst3;
    ASSERT_TRUE (click_through::installTestPlugins (home, clap, vst3));
    // Two more copies of the hanging bundle keep the scan busy past the tour's end.
    for (const auto* copy : { "BrindlexTestCopy1.clap", "BrindlexTestCopy2.clap" })
        ASSERT_TRUE (clap.copyFileTo (clap.getSiblingFile (copy)));
    AppProcess app (home, {}, home.getChildFile ("stderr.txt"), { "BRINDLEX_TEST_PLUGIN_FAULT=hang@entry-init" });
    ASSERT_TRUE (app.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << home.getChildFile ("stderr.txt").loadFileAsString();

    click_through::ShadowedWindow window (*id);
    auto& shadow = window.shadow;
    auto& tours = *shadow.guidedTours;
    const auto keep = [] (const juce::Image& image, const juce::String& name)
    { EXPECT_TRUE (editor_test::saveTestArtefact (image, "easy-tour-click-through-" + name)) << name; };
    const auto onScreen = [&] (juce::Rectangle<int> r) { return r.translated (0, window.top); };
    const auto follow = [&]
    {
        window.followSize();
        if (auto* overlay = tours.overlay())
        {
            overlay->setBounds (shadow.getLocalBounds());
            overlay->refreshSpotlight();
        }
    };
    const auto cardArea = [&] { return onScreen (tours.overlay()->cardBounds); };
    const auto cardShown = [&] (const juce::Image& image)
    { return tourCardPixelsIn (image, cardArea().withWidth (16).translated (2, 0).reduced (0, 20)) > 100; };

    // The scan runs: a child for one of the hanging bundles, or soon the next one.
    const auto scanRuns = [&] { return waitFor ([&] { return scanChildRunningIn (clap.getParentDirectory()); }, 3s); };

    // A capture once the last change has been painted, for a window that never
    // settles (a running scan keeps redrawing its row).
    const auto paintedCapture = [&]
    {
        juce::Thread::sleep (700);
        return window.capture();
    };

    // Next (Done on a last step), clicked again only while the card did not change.
    const auto clickNext = [&] (const juce::Image& before) -> ::testing::AssertionResult
    {
        auto& next = tours.overlay()->nextButton;
        const auto button = onScreen (shadow.getLocalArea (&next, next.getLocalBounds())).getCentre();
        const auto card = cardArea();
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            click_through::clickInWindow (*id, button);
            if (waitFor ([&]
                         {
                             const auto now = window.capture();
                             return now.isValid() && now.getBounds() == before.getBounds()
                                    && tourCardPixelsIn (now, card) != tourCardPixelsIn (before, card);
                         },
                         5s))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the click on " << next.getButtonText() << " changed nothing";
    };

    // 1. The landing tour starts by itself and is clicked to Done.
    tours.showLandingOnboardingTour();
    follow();
    ASSERT_TRUE (waitFor ([&] { return cardShown (window.capture()); }, 30s)) << "the landing tour did not start by itself";
    const int landingSteps = (int) tours.overlay()->getSteps().size();
    for (int step = 0; step < landingSteps; ++step)
    {
        SCOPED_TRACE ("landing step " + std::to_string (step + 1));
        follow();
        const auto image = click_through::settledCapture (*id);
        keep (image, "1-landing-" + juce::String (step + 1));
        ASSERT_TRUE (clickNext (image));
        tours.overlay()->nextButton.triggerClick();
        pump (10);
    }
    ASSERT_FALSE (tours.isOverlayVisible());

    // 2. New Autosample opens the panel, and the armed Easy tour starts on it.
    follow();
    const auto newAutosample = window.onScreen (shadow.autosampleButton).getCentre();
    shadow.startNewAutosample();
    pump (20);
    auto* panel = dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get());
    ASSERT_NE (panel, nullptr);
    tours.showEasyOnboardingTour (false, true);
    follow();
    bool started = false;
    for (int attempt = 0; attempt < 4 && ! started; ++attempt)
    {
        click_through::clickInWindow (*id, newAutosample);
        started = waitFor ([&] { return cardShown (window.capture()); }, 20s);
    }
    ASSERT_TRUE (started) << "New Autosample did not start the Easy autosampler tour";

    // Clicks the instrument chooser in its spotlight: true when its call-out
    // opened (the area around the chooser, reaching right of it and below it,
    // changed clearly), which Escape then closes again.
    auto& chooser = panel->pluginControls.layer1Chooser;
    const auto chooserOpensItsCallout = [&] (const juce::String& name)
    {
        follow();
        const auto area = window.onScreen (chooser);
        // The call-out opens below the chooser or, where the panel leaves no
        // room there, beside it, its search field and first row level with
        // the chooser (under the tour's dimming either way); the scan row's
        // progress further down stays out of the band.
        const auto band = juce::Rectangle<int> (area.getX(), area.getY() - 100, area.getWidth() + 420, area.getHeight() + 40)
                              .getIntersection (window.onScreen (*panel));
        const auto before = editor_test::captureX11WindowImage (*id);
        const auto bandBefore = before.getClippedImage (band);
        const auto changed = [&] { return click_through::differingPixels (editor_test::captureX11WindowImage (*id), band, bandBefore); };
        click_through::clickInWindow (*id, area.getCentre());
        const bool opened = waitFor ([&] { return changed() > 800; }, 3s);
        keep (editor_test::captureX11WindowImage (*id), name);
        if (opened)
        {
            menu_windows::run ("/usr/bin/xdotool", { "key", "Escape" });
            if (! waitFor ([&] { return changed() < 80; }, 3s))
                click_through::clickInWindow (*id, area.getCentre());
            EXPECT_TRUE (waitFor ([&] { return changed() < 80; }, 3s)) << "the chooser's call-out stayed open";
        }
        return opened;
    };

    const int steps = (int) tours.overlay()->getSteps().size();
    ASSERT_EQ (steps, 13);
    bool scanningAtTheListStep = false;
    for (int step = 0; step < steps; ++step)
    {
        SCOPED_TRACE ("Easy autosampler step " + std::to_string (step));
        follow();
        if (step == 3)
        {
            // The step opens the scan area and asks how to scan, here as in the program.
            // The shadow's question lays itself out on later turns.
            pump (400);
            const auto answer = click_through::buttonInShownAlert ("Incremental Scan");
            ASSERT_TRUE (answer.found()) << "the shadow's step 3 asked nothing";
            follow();
            ASSERT_TRUE (click_through::answerShownAlert ("Plugin Scan", answer,
                                                          [&] (const juce::Image& question) { keep (question, "3-scan-question"); }));
            ASSERT_TRUE (waitFor ([&] { return scanChildRunningIn (clap.getParentDirectory()); }, 30s)) << "the hanging bundle's scan did not start";
            EXPECT_EQ (panel->pluginControls.scanAreaButton.getButtonText(), "Hide plugin scan");
        }
        // The list step: the chooser opens its call-out while the scan still runs.
        if (step == 4)
        {
            scanningAtTheListStep = scanRuns();
            EXPECT_TRUE (chooserOpensItsCallout ("2-easy-04-list")) << "the chooser did not open during the scan";
            scanningAtTheListStep = scanningAtTheListStep && scanRuns();
        }
        // The scan row keeps drawing its progress while a scan runs: no settled look then.
        const auto image = step < 3 ? click_through::settledCapture (*id) : paintedCapture();
        keep (image, "2-easy-" + juce::String (step).paddedLeft ('0', 2));
        EXPECT_TRUE (cardShown (image));
        const auto& overlay = *tours.overlay();
        // The card never hides its spotlight (step 0's spotlight is the whole panel).
        if (step > 0)
        {
            EXPECT_FALSE (overlay.spotlight.isEmpty());
            EXPECT_EQ (tourCardPixelsIn (image, onScreen (overlay.spotlight.reduced (8))), 0)
                << "the card covers the spotlight " << overlay.spotlight.toString();
        }
        ASSERT_TRUE (clickNext (image));
        if (step + 1 < steps)
        {
            tours.overlay()->nextButton.triggerClick();
            pump (10);
        }
    }
    EXPECT_TRUE (scanningAtTheListStep) << "the scan had ended before the list step: the chooser was not tried during the scan";

    // 3. Done closed the tour: no card, no dimming.
    const auto after = paintedCapture();
    keep (after, "3-done");
    EXPECT_FALSE (cardShown (after));
    // Without the tour a running scan holds the chooser: a click opens nothing.
    if (scanRuns())
        EXPECT_FALSE (chooserOpensItsCallout ("3-done-list")) << "the chooser opened during the scan after the tour";
    else
        ADD_FAILURE() << "the scan had ended when the tour was done";

    bool closed = false;
    for (int attempt = 0; attempt < 30 && ! closed; ++attempt)
    {
        requestWindowClose (*id);
        closed = app.waitForExit (1s).has_value();
    }
    EXPECT_TRUE (closed) << home.getChildFile ("stderr.txt").loadFileAsString();
}
