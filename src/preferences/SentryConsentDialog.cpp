/*
 * Shows a modal question about crash reports and passes the answer to setCrashReportConsent.
 * showAsyncOnce posts the work to the message thread, where the dialog is created, remembered in
 * showingDialog and made modal. The two buttons and the window's close button store an answer
 * first and then end the modal state; the modal callback then deletes the dialog. dismissIfShowing
 * deletes it directly and stores nothing.
 */
#include "preferences/SentryConsentDialog.h"

#include "preferences/CrashReporting.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace
{
// Does not own the dialog. It turns null by itself when the dialog is deleted, whether by the
// modal callback or by dismissIfShowing, so neither has to reset it.
juce::Component::SafePointer<SentryConsentDialog> showingDialog;

// Cuts up to amount from the top or bottom of area, never more than is left.
juce::Rectangle<int> cutTop (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromTop (std::min (amount, area.getHeight()));
}

juce::Rectangle<int> cutBottom (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromBottom (std::min (amount, area.getHeight()));
}

// The content holds no pointer to its window and looks it up through its parents; outside a
// SentryConsentDialog this does nothing. The result only ends the modal state: the callback in
// showAsyncOnce ignores the number, so the answer must be stored before this call.
void endDialog (juce::Component& child, int result)
{
    if (auto* dialog = child.findParentComponentOfClass<SentryConsentDialog>())
        dialog->exitModalState (result);
}
} // namespace

const char* const SentryConsentDialog::bodyText =
    "Brindlex can send anonymous crash reports and error diagnostics to help us find and fix bugs faster.\n\n"
    "  -  All data is anonymous: no personal information, file names, or audio is ever collected.\n"
    "  -  Reports include the Brindlex version, your operating system, and a technical snapshot of the program "
    "at the moment of a crash.\n"
    "  -  This helps us improve the product for everyone.\n\n"
    "You can change this choice anytime in Settings -> Preferences -> Privacy.";

SentryConsentDialog::Content::Content()
{
    titleLabel.setText ("Help improve Brindlex?", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (19.0f).withTypefaceStyle ("Bold"));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0f0f2));
    titleLabel.setJustificationType (juce::Justification::topLeft);

    bodyLabel.setText (juce::String::fromUTF8 (SentryConsentDialog::bodyText), juce::dontSendNotification);
    bodyLabel.setFont (juce::Font (13.5f, juce::Font::plain));
    bodyLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd0d0d6));
    bodyLabel.setJustificationType (juce::Justification::topLeft);
    // Keeps the letters at full width; a label may otherwise squeeze its text sideways to make it
    // fit.
    bodyLabel.setMinimumHorizontalScale (1.0f);

    yesButton.setButtonText ("Yes, send reports");
    yesButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2f7adf));
    yesButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    yesButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    yesButton.onClick = [this]
    {
        setCrashReportConsent (1);
        if (crashReportingRunning)
            sentry_capture_event (sentry_value_new_message_event (SENTRY_LEVEL_INFO, "brindlex", "It works!"));
        // Ending the modal state does not delete the dialog on the spot. The modal callback runs
        // later from the message loop, so this handler can finish while its button still exists.
        endDialog (*this, 1);
    };

    noButton.setButtonText ("No thanks");
    noButton.onClick = [this]
    {
        setCrashReportConsent (0);
        endDialog (*this, 0);
    };

    tipLabel.setText ("Tip: you can also turn this off later from the menu bar (Settings -> Preferences -> Privacy).",
                      juce::dontSendNotification);
    tipLabel.setFont (juce::Font (11.5f, juce::Font::italic));
    tipLabel.setColour (juce::Label::textColourId, juce::Colour (0xff8b8d95));
    tipLabel.setJustificationType (juce::Justification::topLeft);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &bodyLabel, &yesButton, &noButton,
                                                                 &tipLabel })
        addAndMakeVisible (child);
}

void SentryConsentDialog::Content::resized()
{
    // Title and gap come off the top, then buttons, gap, tip and gap off the bottom, and the body
    // text gets what is left. At 540 x 320 the area is 500 x 280 inside the margins, which leaves
    // the body 280 - 34 - 46 - 34 = 166 px of height.
    auto area = getLocalBounds().reduced (20);

    titleLabel.setBounds (cutTop (area, 28));
    cutTop (area, 6);

    auto buttonRow = cutBottom (area, 38);
    cutBottom (area, 8);

    tipLabel.setBounds (cutBottom (area, 24));
    cutBottom (area, 10);

    bodyLabel.setBounds (area);

    // Two equal buttons with 12 px between them: a row of 500 gives 244 + 12 + 244. With an odd
    // width the spare pixel stays empty at the right, and a row narrower than the gap gives 0
    // instead of a negative width.
    const int half = std::max (0, (buttonRow.getWidth() - 12) / 2);
    noButton.setBounds (buttonRow.removeFromLeft (std::min (half, buttonRow.getWidth())));
    buttonRow.removeFromLeft (std::min (12, buttonRow.getWidth()));
    yesButton.setBounds (buttonRow.removeFromLeft (std::min (half, buttonRow.getWidth())));
}

SentryConsentDialog::SentryConsentDialog()
    : juce::DialogWindow ("Privacy", juce::Colour (0xff1b1b1f), true, true, 1.0f)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setUsingNativeTitleBar (true);
    setResizable (false, false);

    auto* content = new Content();
    content->setSize (540, 320);
    // The window takes ownership of the content and resizes itself to fit it, so the content needs
    // its size beforehand.
    setContentOwned (content, true);

    if (const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // Centres on the user area, which leaves out task bars and docks; 270 and 160 are half of
        // 540 and 320. A user area of 1920 x 1040 at the origin puts the window at (690, 360). The
        // area's own x and y are added because it need not start at zero.
        const auto user = primary->userArea;
        setBounds (user.getX() + user.getWidth() / 2 - 270, user.getY() + user.getHeight() / 2 - 160, 540, 320);
    }
    else
    {
        centreWithSize (540, 320);
    }
}

SentryConsentDialog::~SentryConsentDialog() = default;

void SentryConsentDialog::showAsyncOnce()
{
    juce::MessageManager::callAsync ([]
    {
        // Checked when the posted call runs, not when it is posted, so an answer given in between
        // counts. Without settings the question is shown.
        if (auto* settings = getUserSettings())
            if (settings->getBoolValue (SettingsKeys::sentryConsentAsked, false))
                return;

        // Asked once per start, however often this is posted.
        if (showingDialog != nullptr)
            return;

        // No smart pointer owns the dialog: the modal callback below or dismissIfShowing deletes
        // it.
        auto* dialog = new SentryConsentDialog();
        showingDialog = dialog;

        dialog->setVisible (true);
        dialog->toFront (true);

        // dismissIfShowing can delete the dialog before the modal callback runs. The safe pointer
        // is null by then, so the dialog is not deleted twice. The false passed at the end tells
        // JUCE not to delete the dialog either, as the callback does that.
        juce::Component::SafePointer<SentryConsentDialog> safe (dialog);
        dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe] (int)
        {
            if (auto* d = safe.getComponent())
            {
                d->setVisible (false);
                d->removeFromDesktop();
                delete d;
            }
        }), false);
    });
}

SentryConsentDialog* SentryConsentDialog::getShowingDialog()
{
    return showingDialog.getComponent();
}

void SentryConsentDialog::dismissIfShowing()
{
    if (auto* dialog = showingDialog.getComponent())
        delete dialog;
}

void SentryConsentDialog::userTriedToCloseWindow()
{
    declineAndClose();
}

void SentryConsentDialog::closeButtonPressed()
{
    declineAndClose();
}

// Closing the window is stored as a 0, the same as the "No thanks" button, and the modal callback
// then deletes the dialog.
void SentryConsentDialog::declineAndClose()
{
    setCrashReportConsent (0);
    exitModalState (0);
}
