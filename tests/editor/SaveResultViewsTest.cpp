// A session or profile save or load says how it went in the view it was
// asked from: the landing screen (no status line) in a box titled with the
// message's prefix, the autosampler view on the panel's status line, the
// editor with samples on its own status line. The result of a load that
// brings samples is told in the editor it opens.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/runtime/PreviewOutputProblem.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "session/SessionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace session_fixtures;

namespace
{
// Each value is a starting state that the first test builds on a new MainComponent: untouched for
// landing, after startNewAutosample for autosampler, and with a sample pushed in for samples.
enum class View
{
    landing,
    autosampler,
    samples
};

// The text goes into SCOPED_TRACE, so that a failure inside the nested loops names the pass it
// came from.
const char* nameOf (View view)
{
    return view == View::landing ? "landing screen" : view == View::autosampler ? "autosampler view" : "editor with samples";
}

// Where the message is expected: a box, the panel's status line, or the
// editor's status line only.
enum class Shown
{
    box,
    panel,
    statusLine
};

// The panel's status line says `words`, alone or followed by the sentence
// that says why previews are silent (these tests have no audio output).
::testing::AssertionResult panelSays (const juce::String& shown, const juce::String& words)
{
    // Two joins are accepted because some results end without a full stop ("Profile saved:
    // New.profile") and others with one ("... was kept as it was."). Any other text after the
    // words counts as a mismatch, which a plain startsWith on the words would let through.
    if (shown == words || shown.startsWith (words + ". " + previewOutputProblemStart)
        || shown.startsWith (words + " " + previewOutputProblemStart))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the panel says \"" << shown << "\", not \"" << words << "\"";
}

// One row of the table of actions. The expected text is a function of the folder because one of
// the messages quotes a full path that is known only at run time.
struct FileAction
{
    const char* name;
    std::function<void (MainComponent&, const juce::File& folder)> act;
    // Compared as a prefix of the status line, so a row may stop early: "Session load failed: "
    // leaves the reason open.
    std::function<juce::String (const juce::File& folder)> expected;
    // Set for the load that ends in the editor whatever view it started from. It overrides the
    // view when the place of the message is chosen.
    bool bringsSamples = false;
};

// Gives each test its own folder holding Kept.profile and One.brindlex. A separate MainComponent
// writes them and is destroyed before the test body starts.
class SaveResultViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testing_support::makeTempFolder ("save-result-views");
        // A profile to load and a session of one sample to open.
        MainComponent writer;
        // This editor has no samples when it saves the profile, so the result would go to a box;
        // the empty hook swallows it.
        writer.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // both files being there.
        ASSERT_TRUE (writer.writeProfileFile (folder.getChildFile ("Kept.profile")));
        writer.samples.push_back (makeSample ("Keep A.wav", 1, 600, 48000.0, 1));
        ASSERT_TRUE (writer.saveSessionToFile (folder.getChildFile ("One.brindlex")));
    }
    void TearDown() override { appProperties().closeFiles(); }

    // Made once per test, not per pass: New.profile and New.brindlex from the first view are
    // already there in the later ones, and the expected text is the same when they are
    // overwritten.
    juce::File folder;
};

std::vector<FileAction> fileActions()
{
    // The folder "gone" is not created, so a write below it fails. The rows that use this lambda
    // capture it by value, because they are called after this function has returned.
    const auto missingFolder = [] (const juce::File& f) { return f.getChildFile ("gone"); };
    return {
        { "profile saved", [] (MainComponent& e, const juce::File& f) { e.writeProfileFile (f.getChildFile ("New.profile")); },
          [] (const juce::File&) { return juce::String ("Profile saved: New.profile"); } },
        { "profile save failed",
          [=] (MainComponent& e, const juce::File& f) { e.writeProfileFile (missingFolder (f).getChildFile ("New.profile")); },
          [] (const juce::File&) { return juce::String ("Profile save failed: Could not write profile file."); } },
        { "profile loaded", [] (MainComponent& e, const juce::File& f) { e.readProfileFile (f.getChildFile ("Kept.profile")); },
          [] (const juce::File&) { return juce::String ("Profile loaded: Kept.profile"); } },
        { "profile load failed", [] (MainComponent& e, const juce::File& f) { e.readProfileFile (f.getChildFile ("Absent.profile")); },
          [] (const juce::File&) { return juce::String ("Profile load failed: File does not exist."); } },
        { "session saved", [] (MainComponent& e, const juce::File& f) { e.saveSessionToFile (f.getChildFile ("New.brindlex")); },
          [] (const juce::File&) { return juce::String ("Session saved: New.brindlex"); } },
        { "session save failed",
          [=] (MainComponent& e, const juce::File& f) { e.saveSessionToFile (missingFolder (f).getChildFile ("New.brindlex")); },
          [=] (const juce::File& f)
          {
              // For a folder /tmp/x this ends in: The folder "/tmp/x/gone" does not exist.
              return "Session save failed: Could not create session archive. The folder \"" + missingFolder (f).getFullPathName()
                   + "\" does not exist.";
          } },
        { "session loaded", [] (MainComponent& e, const juce::File& f) { e.openSessionFile (f.getChildFile ("One.brindlex")); },
          [] (const juce::File&) { return juce::String ("Session loaded: One.brindlex"); }, true },
        { "session load failed", [] (MainComponent& e, const juce::File& f) { e.openSessionFile (f.getChildFile ("Absent.brindlex")); },
          [] (const juce::File&) { return juce::String ("Session load failed: "); } },
    };
}
} // namespace

// Three views times eight actions make 24 passes. A failed ASSERT ends the whole test, a failed
// EXPECT lets the remaining passes run.
TEST_F (SaveResultViewsTest, EveryResultIsToldInTheViewItWasAskedFrom)
{
    for (const auto view : { View::landing, View::autosampler, View::samples })
        for (const auto& action : fileActions())
        {
            SCOPED_TRACE (juce::String (nameOf (view)) + ", " + action.name);
            // A new editor for each pass, so that no status text or view left by the action before
            // can satisfy a check.
            MainComponent editor;
            editor.setSize (1400, 900);
            juce::StringArray boxes;
            editor.showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String& message)
            { boxes.add (title + " | " + message); };
            // The panel exists even when its view is closed, and it is reached in all three views
            // through the editor's own pointer.
            auto* panel = dynamic_cast<AutosamplerComponent*> (editor.autosampler.get());
            ASSERT_NE (panel, nullptr);
            if (view == View::autosampler)
            {
                editor.startNewAutosample();
                editor_test::pump (100);
            }
            if (view == View::samples)
            {
                // The sample goes straight into the vector, so the cards have to be rebuilt by
                // hand.
                editor.samples.push_back (makeSample ("Held.wav", 1, 500, 44100.0, 2));
                editor.rebuildSampleCards();
            }
            // These two checks tell the three views apart: landing gives true and false,
            // autosampler false and true, samples false and false.
            ASSERT_EQ (editor.isLandingScreen(), view == View::landing);
            ASSERT_EQ (editor.autosamplerOpen, view == View::autosampler);
            // Kept for the failure message alone, to show whether an unexpected panel text was
            // there before the action.
            const auto panelBefore = panel->options.statusLabel.getText();

            action.act (editor, folder);
            // Clicks a load posts have run: the result still stands.
            editor_test::pump (100);

            const auto expected = action.expected (folder);
            const auto status = editor.statusLabel.getText();
            // The editor's status line receives the text even where it is not on show, so its full
            // wording serves below as the reference for the box and the panel.
            EXPECT_TRUE (status.startsWith (expected)) << status;
            // A load that brings samples ends in the editor, whose status line shows.
            const auto shown = action.bringsSamples ? Shown::statusLine
                             : view == View::landing ? Shown::box
                             : view == View::autosampler ? Shown::panel
                                                         : Shown::statusLine;
            if (shown == Shown::box)
            {
                // Fatal, because the next line indexes the first box. Two boxes for one result
                // fail as well.
                ASSERT_EQ (boxes.size(), 1);
                // The title is the part before the first colon, without it: "Profile loaded:
                // Kept.profile" must arrive as "Profile loaded | Profile loaded: Kept.profile".
                EXPECT_EQ (boxes[0], status.upToFirstOccurrenceOf (":", false, false) + " | " + status);
            }
            else
            {
                EXPECT_TRUE (boxes.isEmpty()) << boxes.joinIntoString ("\n");
            }
            if (shown == Shown::panel)
            {
                EXPECT_TRUE (panelSays (panel->options.statusLabel.getText(), status));
            }
            else if (view == View::autosampler)
            {
                // Reached by "session loaded" from the autosampler view: its result belongs to the
                // editor and must not appear in the panel too.
                EXPECT_FALSE (panelSays (panel->options.statusLabel.getText(), status)) << "before: " << panelBefore;
            }
            EXPECT_EQ (editor.isLandingScreen(), view == View::landing && ! action.bringsSamples);
        }
}

// Declining to overwrite the file the added extension names is a result too.
TEST_F (SaveResultViewsTest, AKeptFileIsToldOnTheLandingScreenAndInThePanel)
{
    for (const auto view : { View::landing, View::autosampler })
        for (const bool session : { false, true })
        {
            SCOPED_TRACE (juce::String (nameOf (view)) + (session ? ", session" : ", profile"));
            MainComponent editor;
            editor.setSize (1400, 900);
            juce::StringArray boxes;
            editor.showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String&) { boxes.add (title); };
            // Answers no within the call itself, so the result is already there when the save
            // function returns and nothing needs pumping before the checks.
            editor.askToConfirm = [] (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)> onAnswer)
            { onAnswer (false); };
            if (view == View::autosampler)
                editor.startNewAutosample();
            // One.txt leads to One.brindlex and Kept.txt to Kept.profile, both written by SetUp,
            // so the question about overwriting comes up.
            const auto typed = folder.getChildFile (session ? "One.txt" : "Kept.txt");
            // The typed file exists as well, yet the message has to name the file with the added
            // extension.
            ASSERT_TRUE (typed.replaceWithText ("x"));
            if (session)
                editor.saveSessionToChosenFile (typed, {});
            else
                editor.saveProfileToChosenFile (typed);
            const juce::String expected = session ? "Session not saved: One.brindlex was kept as it was."
                                                  : "Profile not saved: Kept.profile was kept as it was.";
            EXPECT_EQ (editor.statusLabel.getText(), expected);
            if (view == View::landing)
            {
                // Comparing whole arrays checks the number of boxes along with the title.
                EXPECT_EQ (boxes, juce::StringArray (session ? "Session not saved" : "Profile not saved"));
            }
            else
            {
                EXPECT_TRUE (panelSays (dynamic_cast<AutosamplerComponent*> (editor.autosampler.get())->options.statusLabel.getText(), expected));
            }
        }
}

// A plug-in profile loaded on the hardware source finishes after the posted
// switch, whose summary refresh would replace the result: it is told again in
// the panel, and the landing screen still gets one box.
TEST_F (SaveResultViewsTest, AProfileLoadThatWaitsForTheSourceSwitchStillSaysItLoaded)
{
    for (const auto view : { View::landing, View::autosampler })
    {
        SCOPED_TRACE (nameOf (view));
        MainComponent editor;
        editor.setSize (1400, 900);
        juce::StringArray boxes;
        editor.showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String&) { boxes.add (title); };
        auto* panel = dynamic_cast<AutosamplerComponent*> (editor.autosampler.get());
        ASSERT_NE (panel, nullptr);
        const auto switched = [panel] { return ! panel->sourceSwitch.sourceSwitchInProgress.load(); };
        if (view == View::autosampler)
        {
            editor.startNewAutosample();
            editor_test::pump (100);
        }
        panel->header.hardwareSourceButton.triggerClick();
        ASSERT_TRUE (editor_test::pumpUntil (switched, 20000));
        editor_test::pump (100);
        // Without the hardware source in place, the load below would have no switch to wait for.
        ASSERT_TRUE (panel->runtime.sourceIsHardwareMode.load());

        editor.readProfileFile (folder.getChildFile ("Kept.profile"));
        // Lets the posted switch begin. Otherwise the wait that follows could find the flag still
        // clear and end at once.
        editor_test::pump (50);
        ASSERT_TRUE (editor_test::pumpUntil (switched, 20000));
        // Leaves time for the summary refresh and the second telling, which come after the flag
        // has cleared.
        editor_test::pump (300);
        // Shows that the load really went through the switch back, so the text checked next has
        // survived it.
        EXPECT_FALSE (panel->runtime.sourceIsHardwareMode.load());
        EXPECT_EQ (editor.statusLabel.getText(), "Profile loaded: Kept.profile");
        if (view == View::autosampler)
        {
            EXPECT_TRUE (panelSays (panel->options.statusLabel.getText(), "Profile loaded: Kept.profile"));
            EXPECT_TRUE (boxes.isEmpty()) << boxes.joinIntoString ("\n");
        }
        else
        {
            // The result is told twice on this path, but the array may hold a single title.
            EXPECT_EQ (boxes, juce::StringArray ("Profile loaded"));
        }
    }
}
