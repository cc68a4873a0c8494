// The real program under openbox on this test's X server, from a fresh
// settings folder, as a user clicks (xdotool): New Upload, two notes, "Find
// new loop" with X-ray, the Wavetable target; then Profile > Load Profile...
// with a profile saved from the autosampler panel, which collapses the header
// and with it the status line. The load's result is told in a box over the
// window, and the collapsed header draws no sample badge over the wavetable
// panel. Where to click and how the window should look come from an editor in
// this process laid out as the program's window (the shadow), which loads the
// same profile. Screenshots are kept in test-artefacts as
// profile-result-click-through-*.
#include "editor/BrindlexMenuBar.h"

#include "EditorWalkSupport.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

using namespace editor_walk;

TEST (ProfileResultClickThrough, AProfileThatCollapsesTheHeaderTellsItsResultInABoxOverTheWindow)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto home = testing_support::makeTempFolder ("profile-result-home");
    const auto stderrFile = testing_support::makeTempFolder ("profile-result-logs").getChildFile ("stderr.txt");
    ASSERT_TRUE (click_through::writeFirstLaunchSettings (home, true));
    const juce::Array<juce::File> notes { editor_test::writeSteadyNote (home, "Glass C2.wav", 65.41),
                                          editor_test::writeSteadyNote (home, "Glass C4.wav", 261.63) };
    AppProcess app (home, {}, stderrFile);
    ASSERT_TRUE (app.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << stderrFile.loadFileAsString();
    TourWindow window (*id);
    auto& shadow = window.shadow;
    const auto keep = [&] (const juce::Image& image, const juce::String& name)
    { EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "profile-result-click-through-" + name)) << name; };
    // The shadow's boxes are noted, not shown.
    juce::StringArray shadowBoxes;
    shadow.showImportRefusalBox = [&shadowBoxes] (const juce::String& title, const juce::String& text)
    { shadowBoxes.add (title + " / " + text); };

    ASSERT_TRUE (importInBoth (window, notes));
    ASSERT_TRUE (chooseTargetInBoth (window, "Wavetable"));
    const auto badge = window.onScreen (shadow.batchStatsLabel);
    ASSERT_TRUE (shadow.batchStatsLabel.isVisible() && ! badge.isEmpty()) << "no sample badge before the load";
    keep (window.capture(), "1-wavetable");

    // The profile, saved from the panel, whose header is collapsed.
    const auto profile = home.getChildFile ("from the panel.profile");
    shadow.openAutosampler();
    pump (50);
    ASSERT_TRUE (shadow.headerCollapsed);
    ASSERT_TRUE (shadow.writeProfileFile (profile));
    shadow.closeAutosampler();
    pump (50);
    window.follow();
    ASSERT_FALSE (shadow.headerCollapsed);
    const auto stored = juce::JSON::parse (profile.loadFileAsString());
    ASSERT_TRUE (stored.getDynamicObject() != nullptr);
    bool collapsedStored = false;
    for (const auto& section : stored.getDynamicObject()->getProperties())
        if (auto* object = section.value.getDynamicObject(); object != nullptr && object->hasProperty ("headerCollapsed"))
            collapsedStored = (bool) object->getProperty ("headerCollapsed");
    ASSERT_TRUE (collapsedStored) << profile.loadFileAsString();

    // Profile > Load Profile..., its path typed into the chooser.
    const auto nameBox = click_through::fileNameBoxFromBottomLeft (shadow, MenuCommandIds::loadProfile);
    ASSERT_NE (nameBox, juce::Point<int>());
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Profile loaded",
                                            "Profile loaded: " + profile.getFileName(), "OK", nullptr);
    const auto ok = click_through::buttonInShownAlert ("OK");
    ASSERT_TRUE (ok.found());
    const auto chooser = click_through::openChooserFromMenu (*id, "Profile", "Load Profile...", "Load Profile");
    ASSERT_TRUE (chooser.has_value()) << "Profile > Load Profile... opened no chooser";
    ASSERT_TRUE (click_through::answerFileChooser (*chooser, "Load Profile", nameBox, profile, {}));

    // The shadow loads it too: the header collapses, the status line goes and
    // the program tells the result in a box.
    ASSERT_TRUE (shadow.readProfileFile (profile));
    pump (50);
    ASSERT_TRUE (editor_test::pumpUntil ([&] { return wavetableBankShown (shadow); }, 30000));
    window.follow();
    ASSERT_TRUE (shadow.headerCollapsed);
    EXPECT_FALSE (shadow.statusLabel.isVisible());
    EXPECT_FALSE (shadow.batchStatsLabel.isVisible()) << "the badge is laid out again over the panel";
    // The shadow shows in no window: it tells no box of its own.
    EXPECT_TRUE (shadowBoxes.isEmpty()) << shadowBoxes.joinIntoString ("; ");

    // The program's box, over the program's window.
    std::optional<unsigned long> box;
    ASSERT_TRUE (waitFor ([&] { return (box = findViewableWindow ("Profile loaded")).has_value(); }, 20s))
        << "the load's result was not told: " << stderrFile.loadFileAsString();
    const auto main = windowBoundsOnScreen (*id);
    EXPECT_TRUE (waitFor ([&] { return main.contains (windowBoundsOnScreen (*box).getCentre()); }, 5s))
        << "the box at " << windowBoundsOnScreen (*box).toString() << " is not over the window at " << main.toString();
    keep (click_through::settledCapture (*box), "2-box");
    ASSERT_TRUE (click_through::answerShownAlert ("Profile loaded", ok));

    // The window as the shadow draws it: a collapsed header, and no badge
    // where it stood, over the wavetable panel.
    movePointerAway();
    const auto whole = shadow.getLocalBounds();
    EXPECT_TRUE (waitFor ([&] { return window.differingFromShadow (window.capture(), whole) < whole.getWidth() * whole.getHeight() / 50; }, 20s))
        << "the window does not look as the shadow's after the load";
    const auto loaded = click_through::settledCapture (*id);
    keep (loaded, "3-loaded");
    const auto badgeInShadow = badge.translated (0, -window.top);
    EXPECT_LT (window.differingFromShadow (loaded, badgeInShadow), juce::jmax (20, badge.getWidth() * badge.getHeight() / 50))
        << "the sample badge is drawn over the wavetable panel";

    const auto exitStatus = click_through::quitDiscardingChanges (app, *id);
    EXPECT_EQ (exitStatus.value_or (-1), 0) << stderrFile.loadFileAsString();
}
