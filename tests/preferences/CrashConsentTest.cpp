/*
 * Exercises crash report consent from the stored setting through the dialog to the requests that
 * go out. A fake transport records each request in the fixture, so a test can count what would
 * have been sent. Settings, the report folder and the running state are shared by the whole
 * process, which is why every test starts from cleared ones. Dialog tests post the question, run
 * the message loop, answer, and run the loop again before they look at the result.
 */
#include "preferences/CrashReporting.h"
#include "preferences/SentryConsentDialog.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
// One request as the transport got it; the header list is dropped.
struct SentRequest
{
    juce::String url;
    juce::String body;
};

// Gives each test cleared settings, no report folder and a recording transport. No report address
// is set, so tests that need reporting to start call configureDsn themselves.
class CrashConsent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops a running instance before its settings and folder are taken away. DialogAnswers
        // calls SetUp again in each round, so this has to work in the middle of a test too.
        closeCrashReporting();
        getUserSettings()->clear();
        saveSettingsNow();
        crashReportDatabaseFolder().deleteRecursively();
        // The lambda holds this fixture's address, so TearDown must take it out again. It answers
        // 200, the HTTP status for success.
        crashreport::setTransportForTesting ([this] (const juce::String& url, const juce::StringArray&,
                                                     const juce::String& body, const std::function<bool()>&)
        {
            // Guards the list against takeSent, should a request arrive on another thread while
            // the list is being swapped out.
            const juce::ScopedLock lock (sentLock);
            sent.push_back ({ url, body });
            return 200;
        });
    }

    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave its dialog open, and the next test would
        // then find it.
        if (auto* dialog = SentryConsentDialog::getShowingDialog())
            delete dialog;
        // Reporting closes before the transport is reset, so anything sent while closing still
        // meets the recording one.
        closeCrashReporting();
        crashreport::setTransportForTesting (nullptr);
        getUserSettings()->clear();
        saveSettingsNow();
    }

    static void configureDsn() { getUserSettings()->setValue (SettingsKeys::crashReportDsn, "https://key@reports.example.invalid/3"); }

    // The fallback "absent" tells a question never answered from a stored "0".
    static juce::var storedConsent() { return getUserSettings()->getValue (SettingsKeys::sentryConsent, "absent"); }
    static bool asked() { return getUserSettings()->getBoolValue (SettingsKeys::sentryConsentAsked, false); }

    // Posted calls and button clicks take effect only while this loop runs, so a test checks their
    // results after it.
    static void pump (int ms = 200) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Hands over the requests so far and empties the list, so a second call returns only newer
    // ones. The wait comes before the lock because the transport needs that lock to finish a
    // request.
    std::vector<SentRequest> takeSent()
    {
        crashreport::waitUntilIdle (5000);
        const juce::ScopedLock lock (sentLock);
        return std::exchange (sent, {});
    }

    // A null new action makes sigaction only report the current one. SA_SIGINFO serves as the sign
    // of the handler, since the default disposition does not carry it.
    static bool fatalHandlerInstalled()
    {
        struct sigaction current {};
        sigaction (SIGSEGV, nullptr, &current);
        return (current.sa_flags & SA_SIGINFO) != 0;
    }

    juce::CriticalSection sentLock;
    std::vector<SentRequest> sent;
};
} // namespace

TEST_F (CrashConsent, NothingHappensBeforeConsent)
{
    // With an address set, the missing consent is the only thing left that keeps reporting from
    // starting.
    configureDsn();
    initCrashReporting();
    EXPECT_FALSE (crashReportingRunning);
    EXPECT_FALSE (crashReportDatabaseFolder().exists());
    EXPECT_FALSE (fatalHandlerInstalled());
    EXPECT_TRUE (takeSent().empty());
    EXPECT_FALSE (asked());
}

TEST_F (CrashConsent, YesWithoutAReportAddressStoresTheAnswerButSendsNothing)
{
    setCrashReportConsent (1);
    // Settings hold text, so the answer 1 comes back as the string "1".
    EXPECT_EQ (storedConsent(), juce::var ("1"));
    EXPECT_TRUE (asked());
    EXPECT_FALSE (crashReportingRunning);
    EXPECT_FALSE (crashReportDatabaseFolder().exists());

    // Saved at once, not three seconds later.
    EXPECT_TRUE (getUserSettings()->getFile().loadFileAsString().contains ("sentryConsentAsked"));
}

TEST_F (CrashConsent, ConsentStartsReportingAndRevokingStopsIt)
{
    configureDsn();
    setCrashReportConsent (1);
    ASSERT_TRUE (crashReportingRunning);
    EXPECT_TRUE (crashReportDatabaseFolder().isDirectory());
    EXPECT_TRUE (fatalHandlerInstalled());

    // A captured event gives back an id; after the consent is revoked below, the same call gives
    // an empty one.
    EXPECT_TRUE (sentry_capture_event (sentry_value_new_message_event (SENTRY_LEVEL_INFO, "brindlex", "hello")).isNotEmpty());
    auto requests = takeSent();
    ASSERT_EQ (requests.size(), 1u);
    // Built from the report address: host reports.example.invalid and project 3 become
    // /api/3/envelope/.
    EXPECT_EQ (requests[0].url, "https://reports.example.invalid/api/3/envelope/");
    for (auto* part : { "\"release\":\"brindlex@2.1.0\"", "\"environment\":\"production\"", "\"os.family\":\"linux\"",
                        "\"build_kind\":\"release\"", "\"formatted\":\"hello\"" })
        EXPECT_TRUE (requests[0].body.contains (part)) << part << "\n" << requests[0].body;

    // A second yes does not start a second instance.
    initCrashReporting();
    EXPECT_TRUE (crashReportingRunning);

    setCrashReportConsent (0);
    EXPECT_FALSE (crashReportingRunning);
    EXPECT_FALSE (fatalHandlerInstalled());
    EXPECT_EQ (storedConsent(), juce::var ("0"));
    EXPECT_TRUE (sentry_capture_event (sentry_value_new_message_event (SENTRY_LEVEL_INFO, "brindlex", "late")).isEmpty());
    EXPECT_TRUE (takeSent().empty());

    // A later start does not report either.
    initCrashReporting();
    EXPECT_FALSE (crashReportingRunning);
}

TEST_F (CrashConsent, BeforeSendHookScrubsPersonalData)
{
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // The temporary string lives until the end of this full expression, so the raw pointer stays
    // valid for the call.
    auto event = sentry_value_new_message_event (SENTRY_LEVEL_ERROR, "brindlex", ("cannot open " + home + "/Music/a.wav").toRawUTF8());
    event.event->tags.set ("file", home + "/b.wav");
    // Calls the hook directly, so no instance has to run. With HOME=/home/u, "cannot open
    // /home/u/Music/a.wav" becomes "cannot open <path>": the whole path goes, not just the home
    // part.
    event = passCrashEventThrough (event, nullptr, nullptr);
    EXPECT_EQ (event.event->message, "cannot open <path>");
    EXPECT_EQ (event.event->tags["file"], "<path>");
}

TEST_F (CrashConsent, DialogIsPostedAndLaidOut)
{
    SentryConsentDialog::showAsyncOnce();
    EXPECT_EQ (SentryConsentDialog::getShowingDialog(), nullptr); // nothing before the posted call runs
    pump();

    auto* dialog = SentryConsentDialog::getShowingDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Privacy");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_FALSE (dialog->isResizable());

    auto* content = dynamic_cast<SentryConsentDialog::Content*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 540);
    EXPECT_EQ (content->getHeight(), 320);
    // Margins of 20 leave 540 - 40 = 500 across. The buttons share that with a gap of 12, (500 -
    // 12) / 2 = 244 each, so the second starts at 20 + 244 + 12 = 276. They end at 262 + 38 = 300,
    // again 20 above the bottom.
    EXPECT_EQ (content->titleLabel.getBounds(), juce::Rectangle<int> (20, 20, 500, 28));
    EXPECT_EQ (content->bodyLabel.getBounds(), juce::Rectangle<int> (20, 54, 500, 166));
    EXPECT_EQ (content->tipLabel.getBounds(), juce::Rectangle<int> (20, 230, 500, 24));
    EXPECT_EQ (content->noButton.getBounds(), juce::Rectangle<int> (20, 262, 244, 38));
    EXPECT_EQ (content->yesButton.getBounds(), juce::Rectangle<int> (276, 262, 244, 38));
    EXPECT_EQ (content->noButton.getButtonText(), "No thanks");
    EXPECT_EQ (content->yesButton.getButtonText(), "Yes, send reports");
    EXPECT_EQ (content->bodyLabel.getText(), juce::String (SentryConsentDialog::bodyText));

    // Posting again while it shows does not stack a second dialog.
    SentryConsentDialog::showAsyncOnce();
    pump();
    EXPECT_EQ (SentryConsentDialog::getShowingDialog(), dialog);

    // Laid out in a tiny content no part gets a negative size.
    content->setSize (30, 30);
    for (auto* child : content->getChildren())
        EXPECT_GE (child->getHeight(), 0);
}

TEST_F (CrashConsent, DialogAnswers)
{
    configureDsn();

    // Closing the window counts as a no, while escape stores nothing and leaves the question open.
    const struct
    {
        const char* action;
        juce::var consent;
        bool askedAfter;
        bool running;
    } cases[] = {
        { "yes", "1", true, true },
        { "no", "0", true, false },
        { "close", "0", true, false },
        { "escape", "absent", false, false },
    };

    for (const auto& c : cases)
    {
        // Each round starts afresh. SetUp clears the settings, so the address has to be set again
        // after it.
        SetUp();
        configureDsn();
        SentryConsentDialog::showAsyncOnce();
        pump();
        auto* dialog = SentryConsentDialog::getShowingDialog();
        ASSERT_NE (dialog, nullptr) << c.action;
        auto* content = dynamic_cast<SentryConsentDialog::Content*> (dialog->getContentComponent());

        const juce::String action (c.action);
        if (action == "yes")
            content->yesButton.triggerClick();
        else if (action == "no")
            content->noButton.triggerClick();
        else if (action == "close")
            dialog->userTriedToCloseWindow();
        else
            static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // triggerClick only posts the click, so the answer is handled in here.
        pump();

        EXPECT_EQ (SentryConsentDialog::getShowingDialog(), nullptr) << c.action;
        EXPECT_EQ (storedConsent(), c.consent) << c.action;
        EXPECT_EQ (asked(), c.askedAfter) << c.action;
        EXPECT_EQ (crashReportingRunning, c.running) << c.action;

        const auto requests = takeSent();
        if (c.running)
        {
            // The test event goes out once.
            ASSERT_EQ (requests.size(), 1u) << c.action;
            EXPECT_TRUE (requests[0].body.contains ("It works!"));
        }
        else
        {
            EXPECT_TRUE (requests.empty()) << c.action;
        }
        closeCrashReporting();
    }
}

TEST_F (CrashConsent, YesWhileAlreadyRunningSendsTheTestEventOnce)
{
    configureDsn();
    setCrashReportConsent (1);
    ASSERT_TRUE (crashReportingRunning);
    // The consent above also marked the question as asked; without this reset the dialog would not
    // show.
    getUserSettings()->setValue (SettingsKeys::sentryConsentAsked, false);

    SentryConsentDialog::showAsyncOnce();
    pump();
    auto* dialog = SentryConsentDialog::getShowingDialog();
    ASSERT_NE (dialog, nullptr);
    dynamic_cast<SentryConsentDialog::Content*> (dialog->getContentComponent())->yesButton.triggerClick();
    pump();

    EXPECT_TRUE (crashReportingRunning);
    // The one request is the dialog's test event, as giving consent directly sends none.
    EXPECT_EQ (takeSent().size(), 1u);
}

TEST_F (CrashConsent, AnsweredBeforeThePostedCallRunsShowsNoDialog)
{
    SentryConsentDialog::showAsyncOnce();
    // The answer falls between posting and running, so the posted call itself has to check whether
    // the question is still open.
    setCrashReportConsent (0); // e.g. in the preferences
    pump();
    EXPECT_EQ (SentryConsentDialog::getShowingDialog(), nullptr);
}

TEST_F (CrashConsent, QuittingWithTheQuestionOpenLeavesItUnanswered)
{
    SentryConsentDialog::showAsyncOnce();
    pump();
    ASSERT_NE (SentryConsentDialog::getShowingDialog(), nullptr);

    // Unlike closing the window by hand, which stores "0", this must store no answer.
    SentryConsentDialog::dismissIfShowing();
    pump();
    EXPECT_EQ (SentryConsentDialog::getShowingDialog(), nullptr);
    EXPECT_FALSE (asked());
}

TEST_F (CrashConsent, PendingCrashReportsAreSentScrubbedAfterConsent)
{
    // SetUp deleted the database folder, so the test creates the pending folder itself, as if an
    // earlier run had crashed.
    const auto pending = crashreport::pendingFolder (crashReportDatabaseFolder());
    ASSERT_TRUE (pending.createDirectory());
    CrashEvent crash;
    crash.kind = "crash";
    crash.level = "fatal";
    crash.signal = SIGABRT;
    crash.signalName = "SIGABRT";
    crash.message = "abort in " + juce::SystemStats::getEnvironmentVariable ("HOME", {}) + "/x.wav";
    ASSERT_TRUE (pending.getChildFile ("crash-1.report").replaceWithText (crashreport::formatReport (crash)));

    // Declined: the report stays untouched and nothing is sent.
    setCrashReportConsent (0);
    // The address is set before this start, so only the refusal holds the report back.
    configureDsn();
    initCrashReporting();
    EXPECT_TRUE (takeSent().empty());
    EXPECT_TRUE (pending.getChildFile ("crash-1.report").existsAsFile());

    setCrashReportConsent (1);
    // takeSent waits for the sending to end, so the check below that the file is gone does not run
    // too early.
    const auto requests = takeSent();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (requests[0].body.contains ("abort in <path>"));
    EXPECT_TRUE (requests[0].body.contains ("\"type\":\"SIGABRT\""));
    EXPECT_FALSE (pending.getChildFile ("crash-1.report").exists());
}
