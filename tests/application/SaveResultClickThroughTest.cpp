// The real program under a window manager, from a fresh settings folder,
// clicked and typed to as a user does: Profile > Save Profile... and Load
// Profile..., File > Save Session As... and Open Session..., each once
// succeeding and once failing (a full disk, a damaged file), first from the
// landing screen (no status line: the result comes in a box titled with the
// message's prefix, and the landing screen stays as it was), then from the
// autosampler view (the result on the panel's status line, beside its path
// line and Start button, which stay as they were). An empty session opened
// from the panel ends on the landing screen, which tells it in a box. Each
// chooser opens over the program's window.
//
// A first start (the privacy question and the landing tour come first),
// two notes imported, then File > Save Session and New Autosample: the
// session's chooser and the "Start a new autosample?" question open over the
// program's window, not in a corner of the screen.
// Screenshots are kept in test-artefacts as save-result-click-through-*.
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/BrindlexMenuBar.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include "ClickThroughSupport.h"
#include "EditorWalkSupport.h"
#include "LaunchSupport.h"
#include "support/SmallDisk.h"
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

void keepSaveResultArtefact (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "save-result-click-through-" + name)) << name;
}

// One file action as the user asks for it through the menu bar.
struct SaveResultStep
{
    const char* name;
    const char* menu;
    const char* item;
    int command;             // the same menu command, for the shadow's chooser
    const char* chooserTitle;
    juce::File file;
    juce::String expected;   // the message the program holds afterwards
};

// The shadow's drawing of a part of its autosampler panel.
juce::Image drawnInSaveResultPanel (AutosamplerComponent& panel, juce::Component& part)
{
    return panel.createComponentSnapshot (panel.getLocalArea (&part, part.getLocalBounds()), true, 1.0f);
}

::testing::AssertionResult looksLikeSaveResultDrawing (const juce::Image& capture, juce::Rectangle<int> area,
                                                       const juce::Image& drawing, const juce::String& what)
{
    const auto differing = click_through::differingPixels (capture, area, drawing);
    if (differing < 25)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << differing << " pixels of " << area.toString() << " differ";
}

// The box the landing screen shows for a result, as this process draws it.
// `laidOutAgain`: as a look-and-feel change while the box is up leaves it
// (JUCE lays it out again without LookAndFeel_V4's wider margins); the
// program's theme passes can send one.
juce::Image drawnSaveResultBox (const juce::String& text, bool laidOutAgain = false)
{
    const bool failed = text.contains (" failed: ");
    juce::AlertWindow::showMessageBoxAsync (failed ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                                            text.upToFirstOccurrenceOf (":", false, false), text, "OK", nullptr);
    pump (100);
    juce::Image drawn;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
        {
            if (laidOutAgain)
            {
                alert->sendLookAndFeelChange();
                pump (50);
            }
            drawn = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
            alert->exitModalState (0);
        }
    pump (100);
    return drawn;
}
} // namespace

TEST (SaveResultClickThrough, EverySaveAndLoadSaysHowItWentWhereItWasAskedFrom)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::SmallDisk disk ("save-result-full-disk", 256 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    disk.fill();
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("save-result-home");
    ASSERT_TRUE (click_through::writeFirstLaunchSettings (home, true));
    const auto brokenProfile = home.getChildFile ("Broken.profile");
    const auto brokenSession = home.getChildFile ("Broken.brindlex");
    ASSERT_TRUE (brokenProfile.replaceWithText ("not a profile"));
    ASSERT_TRUE (brokenSession.replaceWithText ("not a session"));

    AppProcess app (home, {}, home.getChildFile ("stderr.txt"));
    ASSERT_TRUE (app.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << home.getChildFile ("stderr.txt").loadFileAsString();
    click_through::ShadowedWindow window (*id);
    auto& shadow = window.shadow;
    auto* shadowPanel = dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get());
    ASSERT_NE (shadowPanel, nullptr);
    ASSERT_TRUE (shadow.isLandingScreen());

    // Where the choosers' name boxes and the boxes' OK lie, from the same
    // windows shown by the shadow; its failures give the texts to expect.
    const auto profileBox = click_through::fileNameBoxFromBottomLeft (shadow, MenuCommandIds::saveProfile);
    const auto sessionBox = click_through::fileNameBoxFromBottomLeft (shadow, MenuCommandIds::saveSessionAs);
    ASSERT_NE (profileBox, juce::Point<int>());
    ASSERT_NE (sessionBox, juce::Point<int>());
    shadow.reportFileResult ("Profile saved: x", false);
    const auto okButton = click_through::buttonInShownAlert ("OK");
    ASSERT_TRUE (okButton.found());
    shadow.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
    const auto failureText = [&] (const std::function<void()>& act)
    {
        act();
        return shadow.statusLabel.getText();
    };
    const auto sessionSaveFailed = failureText ([&] { shadow.saveSessionToFile (disk.folder().getChildFile ("Full.brindlex")); });
    const auto sessionOpenFailed = failureText ([&] { shadow.openSessionFile (brokenSession); });
    ASSERT_TRUE (sessionSaveFailed.startsWith ("Session save failed: ")) << sessionSaveFailed;
    ASSERT_TRUE (sessionOpenFailed.startsWith ("Session load failed: ")) << sessionOpenFailed;
    ASSERT_TRUE (testing_support::namesIn (disk.folder()) == juce::StringArray ("filler.bin"));

    const auto stepsFor = [&] (const juce::String& where)
    {
        const auto profile = home.getChildFile (where + ".profile");
        const auto session = home.getChildFile (where + ".brindlex");
        using namespace MenuCommandIds;
        return std::vector<SaveResultStep> {
            { "profile-saved", "Profile", "Save Profile...", saveProfile, "Save Profile", profile,
              "Profile saved: " + profile.getFileName() },
            { "profile-save-failed", "Profile", "Save Profile...", saveProfile, "Save Profile",
              disk.folder().getChildFile ("Full.profile"), "Profile save failed: Could not write profile file." },
            { "profile-loaded", "Profile", "Load Profile...", loadProfile, "Load Profile", profile,
              "Profile loaded: " + profile.getFileName() },
            { "profile-load-failed", "Profile", "Load Profile...", loadProfile, "Load Profile", brokenProfile,
              "Profile load failed: Invalid profile file (not valid JSON)." },
            { "session-saved", "File", "Save Session As...", saveSessionAs, "Save Brindlex Session", session,
              "Session saved: " + session.getFileName() },
            { "session-save-failed", "File", "Save Session As...", saveSessionAs, "Save Brindlex Session",
              disk.folder().getChildFile ("Full.brindlex"), sessionSaveFailed },
            { "session-load-failed", "File", "Open Session...", openSession, "Open Brindlex Session", brokenSession,
              sessionOpenFailed },
            { "session-loaded", "File", "Open Session...", openSession, "Open Brindlex Session", session,
              "Session loaded: " + session.getFileName() },
        };
    };

    // Asks for the step through the menu bar and answers its chooser.
    const auto ask = [&] (const SaveResultStep& step, const juce::String& prefix)
    {
        const auto chooser = click_through::openChooserFromMenu (*id, step.menu, step.item, step.chooserTitle);
        if (! chooser)
            return ::testing::AssertionFailure() << step.menu << " > " << step.item << " opened no chooser";
        // It opens over the program's window, where it stays once placed.
        if (const auto placed = settledWindow (step.chooserTitle, { 1, 1 }))
        {
            EXPECT_TRUE (click_through::liesOver (placed->first, *id, step.chooserTitle));
        }
        const auto nameBox = juce::String (step.chooserTitle).contains ("Session") ? sessionBox : profileBox;
        return click_through::answerFileChooser (*chooser, step.chooserTitle, nameBox, step.file,
                                                 [&] (const juce::Image& shown)
                                                 { keepSaveResultArtefact (shown, prefix + step.name + "-chooser"); });
    };
    // The result in a box titled with its prefix; its OK closes it.
    const auto readInBox = [&] (const SaveResultStep& step, const juce::String& prefix)
    {
        const auto title = step.expected.upToFirstOccurrenceOf (":", false, false).toStdString();
        std::optional<unsigned long> box;
        if (! waitFor ([&] { return (box = findViewableWindow (title)).has_value(); }, 20s))
        {
            keepSaveResultArtefact (window.capture(), prefix + step.name + "-no-box");
            return ::testing::AssertionFailure() << "no box \"" << title << "\" for " << step.name;
        }
        std::this_thread::sleep_for (500ms);
        const auto shown = click_through::settledCapture (*box);
        keepSaveResultArtefact (shown, prefix + step.name + "-box");
        // The box reads the whole message.
        auto drawn = drawnSaveResultBox (step.expected);
        if (shown.getBounds() != drawn.getBounds())
            drawn = drawnSaveResultBox (step.expected, true);
        EXPECT_EQ (shown.getBounds(), drawn.getBounds()) << step.expected;
        EXPECT_TRUE (looksLikeSaveResultDrawing (shown, drawn.getBounds(), drawn, "the box"));
        return click_through::answerShownAlert (title, okButton);
    };

    // The pointer rests on the bare background before each look, so no
    // hover or tooltip tells two looks apart.
    const auto settledLook = [&]
    {
        const auto bounds = windowBoundsOnScreen (*id);
        menu_windows::run ("/usr/bin/xdotool", { "mousemove", juce::String (bounds.getX() + 20), juce::String (bounds.getBottom() - 20) });
        std::this_thread::sleep_for (1500ms);
        return click_through::settledCapture (*id);
    };

    // 1. The landing screen: every result in a box, the screen as it was.
    const auto landing = settledLook();
    keepSaveResultArtefact (landing, "1-landing");
    for (const auto& step : stepsFor ("Landing"))
    {
        SCOPED_TRACE (juce::String ("landing screen, ") + step.name);
        ASSERT_TRUE (ask (step, "2-landing-"));
        EXPECT_TRUE (readInBox (step, "2-landing-"));
        const auto after = settledLook();
        keepSaveResultArtefact (after, juce::String ("2-landing-") + step.name + "-after");
        EXPECT_TRUE (looksLikeSaveResultDrawing (after, landing.getBounds(), landing, "the landing screen"));
    }
    EXPECT_TRUE (home.getChildFile ("Landing.profile").existsAsFile());
    EXPECT_TRUE (home.getChildFile ("Landing.brindlex").existsAsFile());
    EXPECT_TRUE (testing_support::namesIn (disk.folder()) == juce::StringArray ("filler.bin")) << testing_support::namesIn (disk.folder()).joinIntoString (", ");

    // 2. The autosampler view: New Autosample, then the results on the
    // panel's status line; its path line and Start button stay as they were.
    const auto newAutosample = shadow.landingAutosampleCardBounds.translated (0, window.top).getCentre();
    ASSERT_FALSE (shadow.landingAutosampleCardBounds.isEmpty());
    shadow.startNewAutosample();
    pump (100);
    window.followSize();
    auto& status = shadowPanel->options.statusLabel;
    auto& pathLine = shadowPanel->options.pluginPathStatusLabel;
    auto& start = shadowPanel->options.startAutosamplingButton;
    const auto summary = status.getText();
    const auto pathDrawn = drawnInSaveResultPanel (*shadowPanel, pathLine);
    const auto startDrawn = drawnInSaveResultPanel (*shadowPanel, start);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && ! opened; ++attempt)
    {
        click_through::clickInWindow (*id, newAutosample);
        opened = waitFor ([&]
                          {
                              return looksLikeSaveResultDrawing (window.capture(), window.onScreen (status),
                                                                 drawnInSaveResultPanel (*shadowPanel, status), "summary");
                          },
                          10s);
    }
    keepSaveResultArtefact (click_through::settledCapture (*id), "3-autosampler");
    ASSERT_TRUE (opened) << "New Autosample did not show the panel with its summary \"" << summary << "\"";

    for (const auto& step : stepsFor ("Panel"))
    {
        SCOPED_TRACE (juce::String ("autosampler view, ") + step.name);
        ASSERT_TRUE (ask (step, "4-panel-"));
        // An empty session closes the panel: the landing screen's box says it.
        if (juce::String (step.name) == "session-loaded")
        {
            EXPECT_TRUE (readInBox (step, "4-panel-"));
            const auto after = settledLook();
            keepSaveResultArtefact (after, "5-landing-after-session");
            EXPECT_TRUE (looksLikeSaveResultDrawing (after, landing.getBounds(), landing, "the landing screen"));
            continue;
        }
        shadowPanel->showStatus (step.expected);
        const auto statusDrawn = drawnInSaveResultPanel (*shadowPanel, status);
        juce::Image shown;
        const bool told = waitFor ([&]
                                   {
                                       shown = window.capture();
                                       return looksLikeSaveResultDrawing (shown, window.onScreen (status), statusDrawn, "status").operator bool();
                                   },
                                   10s);
        shown = click_through::settledCapture (*id);
        keepSaveResultArtefact (shown, juce::String ("4-panel-") + step.name);
        EXPECT_TRUE (told) << "the panel's status line does not read \"" << step.expected << "\"";
        EXPECT_TRUE (looksLikeSaveResultDrawing (shown, window.onScreen (status), statusDrawn, "the status line"));
        EXPECT_TRUE (looksLikeSaveResultDrawing (shown, window.onScreen (pathLine), pathDrawn, "the path line"));
        EXPECT_TRUE (looksLikeSaveResultDrawing (shown, window.onScreen (start), startDrawn, "the Start button"));
        EXPECT_FALSE (findViewableWindow (step.expected.upToFirstOccurrenceOf (":", false, false).toStdString()).has_value())
            << "a box came while the panel was shown";
    }
    EXPECT_TRUE (home.getChildFile ("Panel.profile").existsAsFile());
    EXPECT_TRUE (home.getChildFile ("Panel.brindlex").existsAsFile());
    EXPECT_TRUE (testing_support::namesIn (disk.folder()) == juce::StringArray ("filler.bin")) << testing_support::namesIn (disk.folder()).joinIntoString (", ");

    EXPECT_EQ (click_through::quitDiscardingChanges (app, *id), std::optional<int> (0));
}

TEST (SaveResultClickThrough, AfterAFirstStartTheSessionChooserAndTheNewAutosampleQuestionOpenOverTheWindow)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto home = testing_support::makeTempFolder ("first-start-dialogs-home");
    const auto stderrFile = home.getChildFile ("stderr.txt");
    const auto errors = [&] { return stderrFile.loadFileAsString(); };
    // Nothing asked or shown yet; the window's bounds as a user left them.
    const auto settingsFile = home.getChildFile (".config/Brindlex/Brindlex.settings");
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory()
                 && settingsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                  "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n</PROPERTIES>\n"));
    const juce::Array<juce::File> notes { editor_test::writeSteadyNote (home, "Reed C3.wav", 130.81),
                                          editor_test::writeSteadyNote (home, "Reed C4.wav", 261.63) };
    AppProcess app (home, {}, stderrFile);
    ASSERT_TRUE (app.started());
    const auto keepScreen = [] (const juce::String& name)
    {
        keepSaveResultArtefact (editor_test::captureX11WindowImage (rootWindow()), "first-start-" + name);
    };

    // The privacy question first: "No thanks", the left button of its row.
    const auto privacy = settledWindow ("Privacy", { 540, 320 });
    ASSERT_TRUE (privacy.has_value()) << errors();
    keepScreen ("1-privacy");
    for (int attempt = 0; attempt < 4 && findViewableWindow ("Privacy"); ++attempt)
    {
        const auto bounds = windowBoundsOnScreen (privacy->first);
        menu_windows::clickAt (bounds.getTopLeft() + juce::Point<int> (140, bounds.getHeight() - 39));
        waitFor ([] { return ! findViewableWindow ("Privacy").has_value(); }, 5s);
    }
    ASSERT_FALSE (findViewableWindow ("Privacy").has_value());

    // The landing tour starts by itself; "Skip tour" ends it.
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << errors();
    editor_walk::TourWindow window (*id);
    auto& shadow = window.shadow;
    shadow.guidedTours->showLandingOnboardingTour();
    window.follow();
    auto* overlay = shadow.guidedTours->overlay();
    ASSERT_NE (overlay, nullptr);
    const auto card = window.onScreen (overlay->cardBounds);
    const auto cardShown = [&] { return click_through::tourCardPixelsIn (window.capture(), card.reduced (20)) > 100; };
    ASSERT_TRUE (waitFor (cardShown, 30s)) << "the landing tour did not start by itself";
    keepScreen ("2-tour");
    const auto skip = window.onScreen (overlay->skipButton.getBounds()).getCentre();
    for (int attempt = 0; attempt < 4 && cardShown(); ++attempt)
    {
        window.clickAt (skip);
        waitFor ([&] { return ! cardShown(); }, 5s);
    }
    ASSERT_FALSE (cardShown()) << "\"Skip tour\" did not end the tour";
    overlay->skipButton.triggerClick();
    pump (50);

    // Two notes, then the session saved through its chooser.
    ASSERT_TRUE (editor_walk::importInBoth (window, notes));
    const auto sessionBox = click_through::fileNameBoxFromBottomLeft (shadow, MenuCommandIds::saveSessionAs);
    ASSERT_NE (sessionBox, juce::Point<int>());
    const auto chooser = click_through::openChooserFromMenu (*id, "File", "Save Session", "Save Brindlex Session");
    ASSERT_TRUE (chooser.has_value()) << "File > Save Session opened no chooser";
    const auto placedChooser = settledWindow ("Save Brindlex Session", { 1, 1 });
    ASSERT_TRUE (placedChooser.has_value());
    keepScreen ("3-session-chooser");
    EXPECT_TRUE (click_through::liesOver (placedChooser->first, *id, "\"Save Brindlex Session\""));
    const auto session = home.getChildFile ("First.brindlex");
    ASSERT_TRUE (click_through::answerFileChooser (placedChooser->first, "Save Brindlex Session", sessionBox, session,
                                                   [] (const juce::Image& shown) { keepSaveResultArtefact (shown, "first-start-4-chooser-answered"); }));
    ASSERT_TRUE (waitFor ([&] { return session.existsAsFile(); }, 20s)) << errors();

    // New Autosample with the saved set: its question, answered Cancel.
    const juce::String question ("Start a new autosample?");
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, question,
                                        "All loaded samples will be removed from this session. Save or export first if you "
                                        "need to keep this work.",
                                        "New Autosample", "Cancel", nullptr, juce::ModalCallbackFunction::create ([] (int) {}));
    const auto cancel = click_through::buttonInShownAlert ("Cancel");
    ASSERT_TRUE (cancel.found());
    window.follow();
    const auto newAutosample = window.onScreen (shadow.autosampleButton).getCentre();
    std::optional<unsigned long> asked;
    for (int attempt = 0; attempt < 4 && ! asked; ++attempt)
    {
        window.clickAt (newAutosample);
        waitFor ([&] { return (asked = findViewableWindow (question.toStdString())).has_value(); }, 10s);
    }
    ASSERT_TRUE (asked.has_value()) << "New Autosample asked nothing";
    const auto placedQuestion = settledWindow (question.toStdString(), { 1, 1 });
    ASSERT_TRUE (placedQuestion.has_value());
    keepScreen ("5-new-autosample-question");
    EXPECT_TRUE (click_through::liesOver (placedQuestion->first, *id, "\"" + question + "\""));
    EXPECT_TRUE (click_through::answerShownAlert (question.toStdString(), cancel));

    EXPECT_EQ (click_through::quitDiscardingChanges (app, *id), std::optional<int> (0)) << errors();
}
