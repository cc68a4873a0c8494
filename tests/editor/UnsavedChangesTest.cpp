// Unsaved work is never thrown away unasked: what counts as a change since
// the last save or open, the three answers of the question, and a
// click-through in a real window with the real alert under Xvfb.
#include "support/ScreenCapture.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
SampleModel tone (int root, int frames = 4800)
{
    SampleModel s;
    s.fileName = "note" + juce::String (root) + ".wav";
    s.sampleRate = 48000.0;
    s.numberOfChannels = 2;
    s.length = frames;
    s.audio.setSize (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            s.audio.setSample (c, i, 0.3f * std::sin ((float) i * 0.05f));
    s.hasExistingLoop = true;
    s.loopStart = 1000;
    s.loopEnd = 4000;
    s.rootNote = root;
    return s;
}

void pumpInUnsavedChanges (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

class UnsavedChanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        folder = testing_support::makeTempFolder ("unsaved");
    }

    void TearDown() override
    {
        editor.reset();
        appProperties().closeFiles();
    }

    void load (std::vector<SampleModel> set)
    {
        editor->samples = std::move (set);
        editor->rebuildSampleCards();
    }

    // Answers the next question with the given choice and counts the questions.
    void answerWith (UnsavedChangesChoice choice)
    {
        editor->askToSaveChanges = [this, choice] (const UnsavedChangesQuestion& q, std::function<void (UnsavedChangesChoice)> answer)
        {
            ++questions;
            lastQuestion = q;
            answer (choice);
        };
    }

    std::unique_ptr<MainComponent> editor;
    juce::File folder;
    int questions = 0;
    UnsavedChangesQuestion lastQuestion;
};
} // namespace

TEST_F (UnsavedChanges, OnlyWorkSinceTheLastSaveOrOpenCounts)
{
    EXPECT_FALSE (editor->hasUnsavedChanges()) << "an empty editor has nothing to lose";

    load ({ tone (60), tone (64) });
    EXPECT_TRUE (editor->hasUnsavedChanges()) << "imported samples were never saved";

    const auto session = folder.getChildFile ("Set.brindlex");
    ASSERT_TRUE (editor->saveSessionToFile (session));
    EXPECT_FALSE (editor->hasUnsavedChanges());

    const struct
    {
        const char* what;
        std::function<void (MainComponent&)> change;
        bool counts;
    } cases[] = {
        { "focusing another card", [] (MainComponent& e) { e.focusSample (1); }, false },
        { "zooming the waveform", [] (MainComponent& e) { e.waveformZoomSlider.setValue (4.0, juce::dontSendNotification); }, false },
        { "collapsing the header", [] (MainComponent& e) { e.headerCollapsed = ! e.headerCollapsed; }, false },
        { "moving a loop end", [] (MainComponent& e) { e.samples[0].loopEnd -= 10; }, true },
        { "changing audio in place", [] (MainComponent& e) { e.samples[1].audio.setSample (0, 5, 0.5f); }, true },
        { "typing a patch name", [] (MainComponent& e) { e.namePrefixEditor.setText ("Strings", false); }, true },
        { "removing a sample", [] (MainComponent& e) { e.samples.pop_back(); e.rebuildSampleCards(); }, true },
    };

    for (const auto& c : cases)
    {
        editor->openSessionFile (session);
        ASSERT_EQ (editor->statusLabel.getText(), "Session loaded: Set.brindlex");
        pumpInUnsavedChanges (200); // what the open leaves for later is not a change either
        ASSERT_FALSE (editor->hasUnsavedChanges()) << "right after the open, before " << c.what;
        c.change (*editor);
        EXPECT_EQ (editor->hasUnsavedChanges(), c.counts) << c.what;
    }
}

// A new session that never held samples and was never saved has nothing to
// save, whatever was switched in it; one that held samples, or a saved one
// emptied, still does.
TEST_F (UnsavedChanges, ANewSessionWithoutSamplesHasNothingToSave)
{
    const struct
    {
        const char* what;
        std::function<void (MainComponent&)> change;
    } switches[] = {
        { "opening the autosampler", [] (MainComponent& e) { e.startNewAutosample(); } },
        { "switching to Expert", [] (MainComponent& e) { e.startNewSessionAndMarkSaved(); e.expertModeButton.triggerClick(); pumpInUnsavedChanges(); } },
        { "switching the panel to Expert and One Shot",
          [] (MainComponent& e)
          {
              e.startNewAutosample();
              e.onAutosamplerEasyModeChanged (false);
              e.loopModeEnabled = false;
          } },
    };
    for (const auto& c : switches)
    {
        c.change (*editor);
        EXPECT_FALSE (editor->hasUnsavedChanges()) << c.what;
    }

    // Samples that came and went in this session were work.
    editor->startNewSessionAndMarkSaved();
    load ({ tone (60) });
    editor->endUndoStep();
    load ({});
    editor->namePrefixEditor.setText ("Strings", false);
    EXPECT_TRUE (editor->hasUnsavedChanges()) << "a session whose samples were removed";

    // A saved session the user emptied still asks.
    editor->startNewSessionAndMarkSaved();
    load ({ tone (60) });
    ASSERT_TRUE (editor->saveSessionToFile (folder.getChildFile ("Emptied.brindlex")));
    load ({});
    EXPECT_TRUE (editor->hasUnsavedChanges()) << "a saved session emptied";
}

TEST_F (UnsavedChanges, TheAnswersDecideWhetherTheActionGoesOn)
{
    const auto session = folder.getChildFile ("Kept.brindlex");
    int proceeded = 0;
    const auto action = [&] { ++proceeded; };

    // Nothing to lose: no question.
    editor->askBeforeDiscardingChanges ("quitting", action);
    EXPECT_EQ (proceeded, 1);

    load ({ tone (60) });
    struct Case
    {
        const char* what;
        UnsavedChangesChoice choice;
        std::function<void()> before;
        bool proceeds;
        bool changesLeft;
    };
    const Case cases[] = {
        { "Cancel", UnsavedChangesChoice::cancel, [] {}, false, true },
        { "Don't Save", UnsavedChangesChoice::dontSave, [] {}, true, true },
        // Never saved: the save dialog asks where; cancelling it saves nothing.
        { "Save, then cancel the dialog", UnsavedChangesChoice::save,
          [&] { editor->launchFileChooser = [] (auto&, auto&, int, auto onChosen) { onChosen (juce::File()); }; }, false, true },
        // A save that fails never lets the action go on (a file stands where its folder would be).
        { "Save where it cannot be written", UnsavedChangesChoice::save,
          [&] {
              folder.getChildFile ("plain.txt").replaceWithText ("x");
              editor->launchFileChooser = [&] (auto&, auto&, int, auto onChosen) { onChosen (folder.getChildFile ("plain.txt/x.brindlex")); };
          },
          false, true },
        { "Save into a chosen file", UnsavedChangesChoice::save,
          [&] { editor->launchFileChooser = [&] (auto&, auto&, int, auto onChosen) { onChosen (session); }; }, true, false },
    };

    for (const auto& c : cases)
    {
        c.before();
        answerWith (c.choice);
        const int questionsBefore = questions, proceededBefore = proceeded;
        editor->askBeforeDiscardingChanges ("quitting", action);
        EXPECT_EQ (questions, questionsBefore + 1) << c.what;
        EXPECT_EQ (proceeded, proceededBefore + (c.proceeds ? 1 : 0)) << c.what;
        EXPECT_EQ (editor->hasUnsavedChanges(), c.changesLeft) << c.what;
        EXPECT_EQ (editor->samples.size(), 1u) << c.what << ": the set is never touched by the question";
    }
    EXPECT_TRUE (session.existsAsFile());
    EXPECT_TRUE (lastQuestion.message.contains ("before quitting?")) << lastQuestion.message;
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Session saved: ")) << editor->statusLabel.getText();

    // With a session file Save writes it again without a dialog.
    editor->samples[0].loopStart += 4;
    editor->launchFileChooser = [] (auto&, auto&, int, auto) { FAIL() << "no dialog for a known session file"; };
    answerWith (UnsavedChangesChoice::save);
    editor->askBeforeDiscardingChanges ("quitting", action);
    EXPECT_FALSE (editor->hasUnsavedChanges());
    EXPECT_TRUE (lastQuestion.message.contains ("\"Kept\"")) << lastQuestion.message;

    // One question at a time: a second request while one waits is dropped.
    editor->samples[0].loopStart += 4;
    std::function<void (UnsavedChangesChoice)> pending;
    editor->askToSaveChanges = [&] (const UnsavedChangesQuestion&, std::function<void (UnsavedChangesChoice)> answer)
    {
        ++questions;
        pending = std::move (answer);
    };
    const int questionsBefore = questions, proceededBefore = proceeded;
    editor->askBeforeDiscardingChanges ("quitting", action);
    editor->askBeforeDiscardingChanges ("quitting", action);
    EXPECT_EQ (questions, questionsBefore + 1);
    pending (UnsavedChangesChoice::dontSave);
    EXPECT_EQ (proceeded, proceededBefore + 1);
}

TEST_F (UnsavedChanges, OpenSessionAsksBeforeTheChooser)
{
    load ({ tone (60) });
    int choosers = 0;
    editor->launchFileChooser = [&] (auto&, auto&, int, auto onChosen) { ++choosers; onChosen (juce::File()); };

    answerWith (UnsavedChangesChoice::cancel);
    editor->handleMenuCommand (1002); // Open Session...
    EXPECT_EQ (questions, 1);
    EXPECT_EQ (choosers, 0);
    EXPECT_TRUE (lastQuestion.message.contains ("before opening another session?")) << lastQuestion.message;

    answerWith (UnsavedChangesChoice::dontSave);
    editor->handleMenuCommand (1002);
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (choosers, 1);
    EXPECT_EQ (editor->samples.size(), 1u) << "a cancelled chooser keeps the set";
}

namespace
{
// The main window as the program builds it: the editor as its content, and
// the close box going through the same question as Quit.
class QuittingWindow : public juce::DocumentWindow
{
public:
    QuittingWindow (std::function<void()> quitAction)
        : juce::DocumentWindow ("Brindlex", juce::Colours::black, juce::DocumentWindow::allButtons),
          quit (std::move (quitAction))
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new MainComponent(), false);
        setBounds (60, 40, 1400, 900);
        setVisible (true);
    }

    MainComponent& editor() { return *dynamic_cast<MainComponent*> (getContentComponent()); }

    void closeButtonPressed() override { editor().askBeforeDiscardingChanges ("quitting", quit); }

private:
    std::function<void()> quit;
};

juce::AlertWindow* shownAlert()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->isShowing())
                return alert;
    return nullptr;
}

juce::AlertWindow* waitForAlert()
{
    for (int i = 0; i < 100 && shownAlert() == nullptr; ++i)
        pumpInUnsavedChanges (20);
    pumpInUnsavedChanges (200); // let it paint before it is clicked or captured
    return shownAlert();
}

juce::Button* alertButton (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// Presses the alert's own button (the click's path through the button and
// the alert's callback), then lets the message loop deliver it.
::testing::AssertionResult clickButton (juce::AlertWindow& alert, const juce::String& text)
{
    auto* button = alertButton (alert, text);
    if (button == nullptr)
        return ::testing::AssertionFailure() << "no button \"" << text << "\"";
    button->triggerClick();
    for (int i = 0; i < 50 && shownAlert() == &alert; ++i)
        pumpInUnsavedChanges (20);
    if (shownAlert() == &alert)
        return ::testing::AssertionFailure() << "the alert stayed after \"" << text << "\"";
    return ::testing::AssertionSuccess();
}

void saveScreenshot (juce::Component& window, const juce::String& name)
{
    const auto image = editor_test::captureWindowImage (window);
    ASSERT_TRUE (image.isValid());
    ASSERT_TRUE (editor_test::saveTestArtefact (image, "unsaved-" + name));
}
} // namespace

// The user's way in a real window with the real alert: edit, close (Cancel keeps the window), Open Session asks first,
// then close again and Don't Save quits; Save writes the session and quits.
TEST_F (UnsavedChanges, ClickThroughInTheRealWindow)
{
    editor.reset(); // the window owns its own editor
    int quits = 0;
    auto window = std::make_unique<QuittingWindow> ([&] { ++quits; });
    auto& e = window->editor();
    int choosers = 0;
    e.launchFileChooser = [&] (auto&, auto&, int, auto onChosen) { ++choosers; onChosen (juce::File()); };
    pumpInUnsavedChanges (300);

    // Nothing loaded: closing quits at once.
    window->closeButtonPressed();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (shownAlert(), nullptr);

    // Edit: the set changes; closing asks.
    e.samples = { tone (60), tone (64) };
    e.rebuildSampleCards();
    // The header opens as an import leaves it (the landing screen collapsed it).
    e.headerCollapsed = false;
    e.resized();
    window->closeButtonPressed();
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr) << "closing an edited set must ask";
    EXPECT_EQ (alert->getName(), "Save changes?");
    EXPECT_NE (alertButton (*alert, "Save"), nullptr);
    EXPECT_NE (alertButton (*alert, "Don't Save"), nullptr);
    saveScreenshot (*alert, "quit-question");

    // A second close while it waits opens no second question.
    window->closeButtonPressed();
    pumpInUnsavedChanges (100);
    int alerts = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        alerts += dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
    EXPECT_EQ (alerts, 1);

    ASSERT_TRUE (clickButton (*alert, "Cancel"));
    EXPECT_EQ (shownAlert(), nullptr);
    EXPECT_EQ (quits, 1) << "Cancel keeps the window";
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (e.samples.size(), 2u);

    // Open Session on the edited set asks before any chooser.
    e.handleMenuCommand (1002);
    alert = waitForAlert();
    ASSERT_NE (alert, nullptr) << "Open Session on an edited set must ask first";
    EXPECT_EQ (choosers, 0);
    saveScreenshot (*window, "open-session-question");
    ASSERT_TRUE (clickButton (*alert, "Cancel"));
    EXPECT_EQ (choosers, 0);
    window->repaint(); // the test's loop reads no X events, so no expose repaints the place the alert covered
    pumpInUnsavedChanges (300);
    saveScreenshot (*window, "after-cancel");

    // Close again; Don't Save quits.
    window->closeButtonPressed();
    alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (clickButton (*alert, "Don't Save"));
    EXPECT_EQ (quits, 2);

    // Save writes the session, then quits.
    const auto session = folder.getChildFile ("Clicked.brindlex");
    e.launchFileChooser = [&] (auto&, auto&, int, auto onChosen) { onChosen (session); };
    window->closeButtonPressed();
    alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (clickButton (*alert, "Save"));
    EXPECT_EQ (quits, 3);
    EXPECT_TRUE (session.existsAsFile());
    EXPECT_FALSE (e.hasUnsavedChanges());

    window.reset();
    pumpInUnsavedChanges (50);
}
