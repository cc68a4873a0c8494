/*
 * Builds the privacy page, stores the switch's answer, and keeps the page in step with the stored
 * consent and the running state. A click goes through storeConsent and then straight to
 * refreshReportingStatus, while the timer reads the stored answer back and runs the same refresh.
 * Three states stay separate here: the answer in the user settings, the switch on screen, and
 * crashReportingRunning, which alone decides the status line.
 */
#include "preferences/PrivacyPrefsTab.h"

#include "preferences/CrashReporting.h"
#include "settings/AppSettings.h"
#include "preferences/PreferencesLabels.h"

namespace
{
// Only a stored 1 is a yes. A missing answer reads as -1, and -1, 0, another number or absent
// settings all give false, so consent is never assumed.
bool storedConsent()
{
    if (auto* settings = getUserSettings())
        return settings->getIntValue (SettingsKeys::sentryConsent, -1) == 1;
    return false;
}

juce::String configuredDsn()
{
    if (auto* settings = getUserSettings())
        return settings->getValue (SettingsKeys::crashReportDsn).trim();
    return {};
}
} // namespace

// Puts only the host of the parsed DSN on screen, not the rest of it. Text that does not parse, or
// that parses without a host, gets the "no address" sentence.
juce::String crashReportDestinationText (const juce::String& dsn)
{
    const auto parsed = crashreport::parseDsn (dsn.trim());
    if (! parsed.has_value() || parsed->host.isEmpty())
        return "This build has no crash-report address, so no report is ever sent, even with the switch on.";

    return "Crash reports are sent only to " + parsed->host
         + ". If you change your mind, switch the toggle off and any in-flight reports stop immediately.";
}

PrivacyPrefsTab::PrivacyPrefsTab()
{
    using namespace PreferencesLabels;
    storeConsent = [] (int answer) { setCrashReportConsent (answer); };

    headingLabel.setText ("Privacy & crash reports", juce::dontSendNotification);
    styleSectionHeading (headingLabel);
    addAndMakeVisible (headingLabel);

    descriptionLabel.setText ("Crash reports help us find and fix bugs faster. All data is anonymous: no personal "
                              "information, file names, or audio is ever transmitted. You can turn this on or off "
                              "any time.",
                              juce::dontSendNotification);
    styleBodyText (descriptionLabel);
    descriptionLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (descriptionLabel);

    consentToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xFFF0F0F2));
    consentToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFF7EC8FF));
    // Set without notification because showing the stored answer is not a new choice and must not
    // store it again.
    consentToggle.setToggleState (storedConsent(), juce::dontSendNotification);
    consentToggle.onClick = [this] { onConsentClicked(); };
    addAndMakeVisible (consentToggle);

    detailsLabel.setText ("Reports include: Brindlex version, your operating system, and a technical snapshot (call "
                          "stack, memory addresses) of the program at the moment of a crash or error. They never "
                          "include personal data, project files, audio buffers, or plugin presets.",
                          juce::dontSendNotification);
    style (detailsLabel, 12.5f, juce::Font::plain, 0xFFB8B8C0, juce::Justification::topLeft);
    detailsLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (detailsLabel);

    style (statusLabel, 12.0f, juce::Font::italic, 0xFFE1B86B, juce::Justification::centredLeft);
    addAndMakeVisible (statusLabel);

    style (processorLabel, 11.5f, juce::Font::plain, 0xFF8B8D95, juce::Justification::topLeft);
    processorLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (processorLabel);

    refreshReportingStatus();
    startTimer (500);
}

PrivacyPrefsTab::~PrivacyPrefsTab()
{
    // The callback uses the labels and the switch, which are destroyed before the Timer base
    // class, so the timer stops first.
    stopTimer();
}

void PrivacyPrefsTab::resized()
{
    auto area = getLocalBounds().reduced (14);
    // Cuts the next strip from the top; calls whose result is dropped are gaps. The strips and
    // gaps add up to 322 px, so with the 14 px margins the page needs a height of 350 to show
    // everything in full.
    const auto row = [&area] (int height)
    { return area.removeFromTop (PreferencesLabels::takeUpTo (height, area.getHeight())); };

    headingLabel.setBounds (row (22));
    row (6);
    descriptionLabel.setBounds (row (64));
    row (10);
    consentToggle.setBounds (row (28));
    row (4);
    statusLabel.setBounds (row (20));
    row (14);
    detailsLabel.setBounds (row (86));
    row (10);
    processorLabel.setBounds (row (58));
}

void PrivacyPrefsTab::onConsentClicked()
{
    // JUCE flips the toggle before it calls onClick, so the state read here is already the new
    // one.
    if (storeConsent)
        storeConsent (consentToggle.getToggleState() ? 1 : 0);
    refreshReportingStatus();
}

// The stored answer wins over the switch. If the start-up dialog stores 1 while this switch is
// off, the next tick turns it on, without notification so that the answer is not stored a second
// time. A click whose answer did not reach the settings is undone in the same way.
void PrivacyPrefsTab::timerCallback()
{
    const bool consent = storedConsent();
    if (consent != consentToggle.getToggleState())
        consentToggle.setToggleState (consent, juce::dontSendNotification);
    refreshReportingStatus();
}

void PrivacyPrefsTab::refreshReportingStatus()
{
    const bool running = crashReportingRunning;
    statusLabel.setText (running ? "Status: reporting is active." : "Status: reporting is off.",
                         juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (running ? 0xFF7FCF8A : 0xFFE1B86B));

    const auto destination = crashReportDestinationText (configuredDsn());
    if (processorLabel.getText() != destination)
        processorLabel.setText (destination, juce::dontSendNotification);

    // The switch stays usable whatever the running state, so consent can be given even in a build
    // with no address.
    consentToggle.setEnabled (true);
    consentToggle.setAlpha (1.0f);
}
