// The Loop, UI scale and Privacy pages: what they show from the stored
// settings, what each control stores, and the Privacy page against the crash
// layer with its test transport.
#include "preferences/CrashReporting.h"
#include "preferences/SentryConsentDialog.h"
#include "settings/AppSettings.h"
#include "preferences/LoopPrefsTab.h"
#include "preferences/PrivacyPrefsTab.h"
#include "preferences/UiScalePrefsTab.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Button clicks from triggerClick and timers arrive through the message loop, so a test must pump
// before it checks their effect. Without that, a check that nothing happened would pass too early.
void pumpInSettingsPages (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

class SettingsPages : public ::testing::Test
{
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave the consent dialog open, and it would
        // then still be showing in the next test.
        if (auto* dialog = SentryConsentDialog::getShowingDialog())
            delete dialog;
        clearSettings();
    }

    // Runs before and after each test. Reporting is closed first, so the transport is not swapped
    // under a running reporter. The settings go last, which takes any stored consent and report
    // address with them.
    static void clearSettings()
    {
        closeCrashReporting();
        crashreport::setTransportForTesting (nullptr);
        getUserSettings()->clear();
        saveSettingsNow();
    }

    // Writes the keys directly, past the page's own limits, so a test can store a window the page
    // would not let the user set, such as 70 to 80.
    static void storeLoopWindow (double start, double end)
    {
        getUserSettings()->setValue ("helixEasyLoopStartPct", start);
        getUserSettings()->setValue ("helixEasyLoopEndPct", end);
        saveSettingsNow();
    }
};

std::pair<double, double> thumbs (const LoopPrefsTab& page)
{
    return { page.rangeSlider.getMinValue(), page.rangeSlider.getMaxValue() };
}
} // namespace

// The thumb being moved is the one that gives way; the other stays where it is.
TEST_F (SettingsPages, LoopThumbsPushedIntoEachOtherStopThirtyPointsShort)
{
    struct Case
    {
        double storedStart, storedEnd;
        bool moveStart;
        double to;
        double expectStart, expectEnd;
    };
    // The span may not fall below 30 points. A start dragged to 80 against an end of 85 stops at
    // 85 - 30 = 55, and an end dragged to 40 with the start at 40 stops at 40 + 30 = 70.
    const Case cases[] = {
        { 40, 85, true, 80, 55, 85 },  // start dragged to 80
        { 40, 85, false, 40, 40, 70 }, // end dragged down onto the start
        { 30, 85, false, 50, 30, 60 }, // end dragged to 50
        { 40, 85, true, 30, 30, 85 },  // a move that keeps the span is taken as it is
    };
    for (const auto& c : cases)
    {
        storeLoopWindow (c.storedStart, c.storedEnd);
        // The page reads the settings when it is constructed, so the window has to be stored first
        // and each case needs a new page.
        LoopPrefsTab page;
        if (c.moveStart)
            page.rangeSlider.setMinValue (c.to, juce::sendNotificationSync);
        else
            page.rangeSlider.setMaxValue (c.to, juce::sendNotificationSync);

        const auto [s, e] = thumbs (page);
        EXPECT_EQ (s, c.expectStart) << c.moveStart << " to " << c.to;
        EXPECT_EQ (e, c.expectEnd) << c.moveStart << " to " << c.to;
        // The span is worked out from the thumbs after the limit was applied, so the first case
        // reads "55 % - 85 %  (30 pp span)".
        EXPECT_EQ (page.readoutLabel.getText(),
                   juce::String ((int) s) + " % - " + juce::String ((int) e) + " %  (" + juce::String ((int) (e - s)) + " pp span)");
        EXPECT_TRUE (page.applyButton.isEnabled());
        EXPECT_EQ (page.applyButton.getAlpha(), 1.0f);
        EXPECT_TRUE (page.statusLabel.getText().startsWith ("Unsaved changes"));
    }
}

TEST_F (SettingsPages, LoopStoredSeventyEightyShowsAsSavedSixtyFiveNinetyFive)
{
    storeLoopWindow (70, 80);
    LoopPrefsTab page;
    // The stored span is only 10 points, so the page shows a 30-point window instead. It treats
    // that adjusted pair as saved, which is why Apply stays disabled although the numbers differ
    // from the settings.
    EXPECT_EQ (thumbs (page), std::make_pair (65.0, 95.0));
    EXPECT_EQ (page.statusLabel.getText(), "Saved: 65 % - 95 %.");
    EXPECT_FALSE (page.applyButton.isEnabled());
    // JUCE keeps a component's alpha in eight bits, so 0.5 does not come back exactly and needs a
    // tolerance.
    EXPECT_NEAR (page.applyButton.getAlpha(), 0.5f, 0.01f);
    // The settings keep what was stored until the user applies.
    EXPECT_EQ (getUserSettings()->getDoubleValue ("helixEasyLoopStartPct"), 70.0);
    EXPECT_EQ (getUserSettings()->getDoubleValue ("helixEasyLoopEndPct"), 80.0);
}

TEST_F (SettingsPages, LoopApplyStoresAndResetStoresNothing)
{
    {
        LoopPrefsTab page;
        // Nothing is stored yet, so these are the page's defaults.
        EXPECT_EQ (thumbs (page), std::make_pair (40.0, 85.0));
        EXPECT_EQ (page.readoutLabel.getText(), "40 % - 85 %  (45 pp span)");
        // Reset onto the stored defaults leaves it saved.
        page.resetButton.triggerClick();
        pumpInSettingsPages();
        EXPECT_FALSE (page.applyButton.isEnabled());

        page.rangeSlider.setMinValue (35, juce::sendNotificationSync);
        page.rangeSlider.setMaxValue (90, juce::sendNotificationSync);
        // Moving the thumbs changes only the page; the key appears once Apply has run.
        EXPECT_FALSE (getUserSettings()->containsKey ("helixEasyLoopStartPct"));
        page.applyButton.triggerClick();
        pumpInSettingsPages();
        EXPECT_EQ (getUserSettings()->getDoubleValue ("helixEasyLoopStartPct"), 35.0);
        EXPECT_EQ (getUserSettings()->getDoubleValue ("helixEasyLoopEndPct"), 90.0);
        EXPECT_EQ (page.statusLabel.getText(), "Saved: 35 % - 90 %.");
        EXPECT_FALSE (page.applyButton.isEnabled());

        page.resetButton.triggerClick();
        pumpInSettingsPages();
        EXPECT_EQ (thumbs (page), std::make_pair (40.0, 85.0));
        // Reset moves the thumbs to 40 and 85 while the settings still hold 35 and 90, so the page
        // counts as unsaved and Apply is available.
        EXPECT_TRUE (page.applyButton.isEnabled());
        EXPECT_EQ (getUserSettings()->getDoubleValue ("helixEasyLoopStartPct"), 35.0);
    }
    // A new page reads what was applied.
    LoopPrefsTab reopened;
    EXPECT_EQ (thumbs (reopened), std::make_pair (35.0, 90.0));
}

TEST_F (SettingsPages, UiScalePagePreselectsAndCallsOnlyOnChange)
{
    // Declared before the page because its callbacks hold references to both vectors.
    std::vector<float> ui, text;
    UiScalePrefsTab page (1.0f, 1.25f, [&] (float s) { ui.push_back (s); }, [&] (float s) { text.push_back (s); });
    EXPECT_EQ (page.scaleBox.getText(), "100% (Default)");
    EXPECT_EQ (page.textSizeBox.getText(), "125%");
    EXPECT_EQ (page.textSizeBox.getTooltip(), "Skaliert nur Schrift (100% oder 125%).");

    // Only the window scale's callback may run here; the text list must stay empty for the exact
    // comparison after Reset to hold.
    page.scaleBox.setSelectedId (125, juce::sendNotificationSync);
    ASSERT_EQ (ui, std::vector<float> { 1.25f });

    // Reset changes both boxes here, so both handlers run.
    page.resetButton.triggerClick();
    pumpInSettingsPages (100);
    EXPECT_EQ (ui, (std::vector<float> { 1.25f, 1.0f }));
    EXPECT_EQ (text, std::vector<float> { 1.0f });

    // With both at 100 already, Reset calls nothing.
    page.resetButton.triggerClick();
    pumpInSettingsPages (100);
    EXPECT_EQ (ui.size(), 2u);
    EXPECT_EQ (text.size(), 1u);

    // Empty callbacks are accepted at construction, and neither box is changed here, so none would
    // be called.
    UiScalePrefsTab small (0.75f, 1.0f, nullptr, nullptr);
    EXPECT_EQ (small.scaleBox.getText(), "75%");
    EXPECT_EQ (small.textSizeBox.getText(), "100%");
}

TEST_F (SettingsPages, PrivacySwitchStartsAndStopsReportingAtOnce)
{
    getUserSettings()->setValue (SettingsKeys::crashReportDsn, "https://key@reports.test.invalid/3");
    // The test transport holds each report until it is told to abort.
    std::atomic<int> aborted { 0 }, started { 0 };
    // Left alone, a report takes 2000 steps of 5 ms, about ten seconds, so it is still in flight
    // when the switch goes off. An abort returns -1 instead of the 200 of a finished transfer.
    crashreport::setTransportForTesting (
        [&] (const juce::String&, const juce::StringArray&, const juce::String&, const std::function<bool()>& shouldAbort)
        {
            ++started;
            for (int i = 0; i < 2000; ++i)
            {
                if (shouldAbort())
                {
                    ++aborted;
                    return -1;
                }
                juce::Thread::sleep (5);
            }
            return 200;
        });

    PrivacyPrefsTab page;
    EXPECT_FALSE (page.consentToggle.getToggleState());
    EXPECT_EQ (page.statusLabel.getText(), "Status: reporting is off.");
    EXPECT_EQ (page.processorLabel.getText(),
               "Crash reports are sent only to reports.test.invalid. If you change your mind, switch the toggle off "
               "and any in-flight reports stop immediately.");

    page.consentToggle.triggerClick();
    pumpInSettingsPages();
    // An assertion rather than an expectation, since the event captured below needs reporting to
    // be running.
    ASSERT_TRUE (crashReportingRunning);
    EXPECT_EQ (page.statusLabel.getText(), "Status: reporting is active.");
    EXPECT_EQ (page.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF7FCF8A));
    EXPECT_EQ (getUserSettings()->getIntValue (SettingsKeys::sentryConsent), 1);

    ASSERT_TRUE (sentry_capture_event (sentry_value_new_message_event (SENTRY_LEVEL_INFO, "brindlex", "x")).isNotEmpty());
    // Waits up to a second for the transfer to begin. Switching off before that would leave
    // nothing in flight to abort.
    for (int i = 0; i < 200 && started == 0; ++i)
        juce::Thread::sleep (5);
    ASSERT_EQ (started, 1);

    page.consentToggle.triggerClick();
    pumpInSettingsPages();
    EXPECT_FALSE (crashReportingRunning);
    EXPECT_EQ (page.statusLabel.getText(), "Status: reporting is off.");
    EXPECT_EQ (aborted, 1) << "the transfer in flight was not stopped";
    EXPECT_EQ (getUserSettings()->getIntValue (SettingsKeys::sentryConsent), 0);
}

TEST_F (SettingsPages, PrivacyFollowsConsentGivenElsewhereWithoutStoringAgain)
{
    // A stored refusal and a stored -1 both show the switch off. The last pass leaves -1 in the
    // settings, and that is the state the dialog is opened in.
    for (const auto* stored : { "0", "-1" })
    {
        getUserSettings()->setValue (SettingsKeys::sentryConsent, stored);
        PrivacyPrefsTab page;
        EXPECT_FALSE (page.consentToggle.getToggleState()) << stored;
    }

    PrivacyPrefsTab page;
    int stores = 0;
    // Counts the page's own stores but still passes the answer on, so the page behaves as usual
    // while it is watched.
    page.storeConsent = [&] (int answer)
    {
        ++stores;
        setCrashReportConsent (answer);
    };
    // The start-up question answered "Yes, send reports" while the page is open.
    SentryConsentDialog::showAsyncOnce();
    pumpInSettingsPages (100);
    auto* dialog = SentryConsentDialog::getShowingDialog();
    ASSERT_NE (dialog, nullptr);
    auto* question = dynamic_cast<SentryConsentDialog::Content*> (dialog->getContentComponent());
    ASSERT_NE (question, nullptr);
    question->yesButton.triggerClick();
    pumpInSettingsPages (20);
    ASSERT_EQ (getUserSettings()->getIntValue (SettingsKeys::sentryConsent), 1);
    // The clock starts once the answer is in the settings, so it measures only how long the page
    // takes to notice it.
    const auto start = juce::Time::getMillisecondCounter();
    // The 2000 ms limit only keeps a failing test from hanging; the delay actually allowed is the
    // 600 ms checked below.
    while (! page.consentToggle.getToggleState() && juce::Time::getMillisecondCounter() - start < 2000)
        pumpInSettingsPages (10);
    EXPECT_TRUE (page.consentToggle.getToggleState());
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, 600u);
    // The switch must follow without going through storeConsent, or showing an answer given
    // elsewhere would store it a second time.
    EXPECT_EQ (stores, 0);
}

TEST_F (SettingsPages, PrivacyLastLineSaysWhereReportsGo)
{
    EXPECT_EQ (crashReportDestinationText (""),
               "This build has no crash-report address, so no report is ever sent, even with the switch on.");
    // Text that cannot be read as an address gets the same wording as having no address.
    EXPECT_EQ (crashReportDestinationText ("not a dsn"), crashReportDestinationText (""));
    // The full stop right after the host shows that neither the key before it nor the project
    // number after it reaches the user.
    EXPECT_TRUE (crashReportDestinationText ("https://k@errors.example.org/12").contains ("only to errors.example.org."));
    // Nothing names an outside service the reports do not go to.
    for (const auto* dsn : { "", "https://k@errors.example.org/12" })
        EXPECT_FALSE (crashReportDestinationText (dsn).contains ("Sentry")) << dsn;

    // The fixture has cleared the settings, so the page has no stored address to name.
    PrivacyPrefsTab page;
    EXPECT_EQ (page.processorLabel.getText(), crashReportDestinationText (""));
}
