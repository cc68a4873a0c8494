#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The "Privacy" page: consent to crash reports. The switch stores the consent
// and starts or stops reporting at once; a 500 ms timer follows consent given
// elsewhere (the start-up question) and the running state.
class PrivacyPrefsTab : public juce::Component, private juce::Timer
{
public:
    PrivacyPrefsTab();
    ~PrivacyPrefsTab() override;

    void resized() override;

    // Stores the answer (1 yes, 0 no) and starts or stops reporting;
    // setCrashReportConsent unless a test replaces it.
    std::function<void (int)> storeConsent;

    void onConsentClicked();
    void refreshReportingStatus();
    void timerCallback() override;

    juce::Label headingLabel, descriptionLabel;
    juce::ToggleButton consentToggle { "Send anonymous crash reports to help improve Brindlex" };
    juce::Label detailsLabel, statusLabel, processorLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrivacyPrefsTab)
};

// The page's last line: where reports go. Reports go only to the configured
// address (a DSN), so the line names its host, or says that a build without
// one sends nothing.
juce::String crashReportDestinationText (const juce::String& dsn);
