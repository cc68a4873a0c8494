#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Asks once whether crash reports may be sent. The close button counts as
// "No"; Escape only hides the dialog, so the question comes again next start.
class SentryConsentDialog : public juce::DialogWindow
{
public:
    class Content : public juce::Component
    {
    public:
        Content();
        void resized() override;

        juce::Label titleLabel;
        juce::Label bodyLabel;
        juce::TextButton yesButton;
        juce::TextButton noButton;
        juce::Label tipLabel;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    SentryConsentDialog();
    ~SentryConsentDialog() override;

    // Posts the question to the message queue and returns at once; the posted
    // call shows nothing when the question has been answered meanwhile.
    static void showAsyncOnce();

    // The dialog while it is on screen, else null.
    static SentryConsentDialog* getShowingDialog();

    // Deletes a dialog that is still on screen without storing an answer: used
    // when the application quits while the question is open.
    static void dismissIfShowing();

    void userTriedToCloseWindow() override;
    void closeButtonPressed() override;

    static const char* const bodyText;

private:
    void declineAndClose();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SentryConsentDialog)
};
