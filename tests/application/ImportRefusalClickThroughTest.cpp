// The real program under a window manager, from a fresh home folder, clicked
// as a user clicks: on the landing screen (which has no status line) the
// upload card's chooser takes (a double click) an SFZ file whose sample is
// missing, and the refusal comes in a box that says why; its OK closes it and
// the landing screen stays. Screenshots are kept in test-artefacts as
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


void keepArtefact (unsigned long window, const juce::String& name)
{
    EXPECT_TRUE (editor_test::saveTestArtefact (click_through::settledCapture (window), "import-refusal-click-through-" + name))
        << name;
}

// Where the first file of the import chooser's list lies, from its top-left
// corner, in the same chooser opened by the shadow editor and closed unanswered.
juce::Point<int> importFirstFileFromTopLeft (MainComponent& shadow)
{
    shadow.openFiles();
    pump (300);
    juce::Point<int> spot;
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    std::function<void (juce::Component&)> findList = [&] (juce::Component& c)
    {
        if (auto* list = dynamic_cast<juce::FileListComponent*> (&c); list != nullptr && dialog != nullptr)
            spot = dialog->getLocalPoint (list, list->getRowPosition (0, true).getCentre().withX (list->getX() + 60));
        for (auto* child : c.getChildren())
            findList (*child);
    };
    if (auto* browser = shownFileBrowser(); browser != nullptr)
        findList (*browser);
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
    const auto firstFile = importFirstFileFromTopLeft (shadow);
    ASSERT_NE (firstFile, juce::Point<int>());
    // The same box shown by the shadow says where its OK is.
    const juce::String why = "SFZ sample not found: missing.wav (from Broken.sfz)";
    shadow.reportImportRefusal (why);
    const auto okButton = click_through::buttonInShownAlert ("OK");
    ASSERT_TRUE (okButton.found());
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
    // The chooser starts in the home folder, where the file is the only one:
    // a double click on it takes it.
    for (int attempt = 0; attempt < 3 && findViewableWindow (chooserTitle); ++attempt)
    {
        const auto at = windowBoundsOnScreen (*chooser).getPosition() + firstFile;
        click_through::xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y) });
        std::this_thread::sleep_for (300ms);
        click_through::xdotool ({ "click", "1" });
        std::this_thread::sleep_for (300ms);
        if (attempt == 0)
            keepArtefact (*chooser, "2-chooser");
        click_through::xdotool ({ "click", "--repeat", "2", "--delay", "80", "1" });
        waitFor ([&] { return ! findViewableWindow (chooserTitle).has_value(); }, 8s);
    }
    ASSERT_FALSE (findViewableWindow (chooserTitle).has_value()) << "the chooser did not take the file";

    // The refusal comes in a box of its own.
    std::optional<unsigned long> box;
    ASSERT_TRUE (waitFor ([&] { return (box = findViewableWindow ("Nothing imported")).has_value(); }, 20s))
        << "the refusal was not shown";
    std::this_thread::sleep_for (500ms);
    keepArtefact (*box, "3-refusal");
    EXPECT_TRUE (click_through::answerShownAlert ("Nothing imported", okButton));
    keepArtefact (id, "4-landing-again");

    requestWindowClose (id);
    EXPECT_EQ (app.waitForExit (std::chrono::seconds (30)), std::optional<int> (0));
}
