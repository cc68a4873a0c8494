// The real program under a window manager, from a fresh home folder, clicked
// as a user clicks: on the landing screen (which has no status line) the
// upload card's chooser takes an SFZ file whose sample is missing, and the
// refusal comes in a box that says why; Return closes it and the landing
// screen stays. Screenshots are kept in test-artefacts as
// import-refusal-click-through-*.
#include "editor/EditorFileChooser.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using click_through::waitFor;
using editor_test::pump;

void xdotoolRun (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    click_through::run (command);
}

void keepArtefact (unsigned long window, const juce::String& name)
{
    EXPECT_TRUE (editor_test::saveTestArtefact (click_through::settledCapture (window), "import-refusal-click-through-" + name))
        << name;
}

// Where the import chooser's file name box lies, from its bottom-left corner,
// in the same chooser opened by the shadow editor and closed unanswered.
juce::Point<int> importNameBoxFromBottomLeft (MainComponent& shadow)
{
    shadow.openFiles();
    pump (100);
    juce::Point<int> spot;
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    if (auto* browser = shownFileBrowser(); browser != nullptr && dialog != nullptr)
        for (auto* child : browser->getChildren())
            if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            {
                const auto centre = dialog->getLocalPoint (box, box->getLocalBounds().getCentre());
                spot = { centre.x, dialog->getHeight() - centre.y };
            }
    if (dialog != nullptr)
        dialog->exitModalState (0);
    pump (100);
    return spot;
}
} // namespace

TEST (ImportRefusalClickThrough, ARefusalOnTheLandingScreenComesInABox)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("import-refusal-home");
    ASSERT_TRUE (click_through::writeFirstLaunchSettings (home, true));
    const auto broken = home.getChildFile ("Broken.sfz");
    ASSERT_TRUE (broken.replaceWithText ("<region> sample=missing.wav\n"));

    AppProcess app (home, {}, home.getChildFile ("stderr.txt"));
    ASSERT_TRUE (app.started());
    const auto placed = settledWindow ("Brindlex", { 1200, 740 });
    ASSERT_TRUE (placed.has_value()) << home.getChildFile ("stderr.txt").loadFileAsString();
    const auto id = placed->first;

    // The shadow editor, sized as the program's content, says where the upload card is.
    const int top = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
    MainComponent shadow;
    const auto bounds = windowBoundsOnScreen (id);
    shadow.setSize (bounds.getWidth(), bounds.getHeight() - top);
    shadow.resized();
    ASSERT_TRUE (shadow.isLandingScreen());
    const auto uploadCard = shadow.landingUploadCardBounds.translated (0, top).getCentre();
    ASSERT_FALSE (shadow.landingUploadCardBounds.isEmpty());
    const auto nameBox = importNameBoxFromBottomLeft (shadow);
    ASSERT_NE (nameBox, juce::Point<int>());
    keepArtefact (id, "1-landing");

    // The upload card opens the chooser; the file's path typed into its name box.
    const std::string chooserTitle = "Import audio files or folders";
    std::optional<unsigned long> chooser;
    for (int attempt = 0; attempt < 3 && ! chooser; ++attempt)
    {
        click_through::clickInWindow (id, uploadCard);
        waitFor ([&] { return (chooser = findViewableWindow (chooserTitle)).has_value(); }, 10s);
    }
    ASSERT_TRUE (chooser.has_value()) << "the upload card opened no chooser";
    std::this_thread::sleep_for (800ms);
    for (int attempt = 0; attempt < 3 && findViewableWindow (chooserTitle); ++attempt)
    {
        const auto size = windowBoundsOnScreen (*chooser);
        click_through::clickInWindow (*chooser, { nameBox.x, size.getHeight() - nameBox.y });
        std::this_thread::sleep_for (300ms);
        xdotoolRun ({ "key", "ctrl+a", "BackSpace" });
        xdotoolRun ({ "type", "--delay", "20", broken.getFullPathName() });
        if (attempt == 0)
            keepArtefact (*chooser, "2-chooser");
        xdotoolRun ({ "key", "Return" });
        waitFor ([&] { return ! findViewableWindow (chooserTitle).has_value(); }, 8s);
    }
    ASSERT_FALSE (findViewableWindow (chooserTitle).has_value()) << "the chooser did not take the file";

    // The refusal comes in a box of its own.
    std::optional<unsigned long> box;
    ASSERT_TRUE (waitFor ([&] { return (box = findViewableWindow ("Nothing imported")).has_value(); }, 20s))
        << "the refusal was not shown";
    std::this_thread::sleep_for (500ms);
    keepArtefact (*box, "3-refusal");
    xdotoolRun ({ "key", "Return" });
    EXPECT_TRUE (waitFor ([] { return ! findViewableWindow ("Nothing imported").has_value(); }, 8s));
    keepArtefact (id, "4-landing-again");

    requestWindowClose (id);
    EXPECT_EQ (app.waitForExit (std::chrono::seconds (30)), std::optional<int> (0));
}
