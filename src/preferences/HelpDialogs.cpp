/*
 * Builds the help windows from a shared set of addresses and sends the user's choice through one
 * replaceable link opener. The contact path shows a message box first, opens the mail link from
 * its callback, and falls back to a second box if that fails. The link dialogs take another path:
 * a factory fills the content with its text and address, and launchLinkDialog hands it to a modal
 * window. Addresses and opener are function-local statics returned by reference, so a replacement
 * affects later use, but a dialog already built keeps the address it copied.
 */
#include "preferences/HelpDialogs.h"

#include "platform/AppVersion.h"

#ifndef BRINDLEX_WALKTHROUGH_URL
 #define BRINDLEX_WALKTHROUGH_URL ""
#endif
#ifndef BRINDLEX_DOWNLOADS_URL
 #define BRINDLEX_DOWNLOADS_URL ""
#endif
#ifndef BRINDLEX_SUPPORT_EMAIL
 #define BRINDLEX_SUPPORT_EMAIL ""
#endif

namespace help_links
{
Addresses& addresses()
{
    static Addresses built { BRINDLEX_WALKTHROUGH_URL, BRINDLEX_DOWNLOADS_URL, BRINDLEX_SUPPORT_EMAIL };
    return built;
}

UrlOpener& urlOpener()
{
    static UrlOpener opener = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
    return opener;
}

// The address is trimmed so that stray blanks from the build setting stay out of the link. The
// subject is already percent-encoded, %20 being the space.
juce::URL supportMailLink (const juce::String& address)
{
    return juce::URL ("mailto:" + address.trim() + "?subject=Brindlex%20Support");
}

namespace
{
bool open (const juce::URL& url)
{
    // An empty std::function would throw when called, so a cleared opener counts as a failed open
    // and gives false.
    auto& opener = urlOpener();
    return opener ? opener (url) : false;
}
} // namespace
} // namespace help_links

void showMessageBoxWith (const MessageBoxShower& shower, const juce::MessageBoxOptions& options,
                         std::function<void (int)> onResult)
{
    if (shower)
        shower (options, std::move (onResult));
    else
        juce::AlertWindow::showAsync (options, std::move (onResult));
}

namespace brindlex_contact_ui
{
void showSupportContactChooserAsync (juce::Component* owner, MessageBoxShower shower)
{
    // Taken by value, so the callback further down uses the same address that was tested here,
    // even if the shared one changes while the box is up.
    const auto address = help_links::addresses().supportMail.trim();
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::NoIcon)
                       .withTitle ("You need help?")
                       .withAssociatedComponent (owner);

    if (address.isEmpty())
    {
        options = options.withMessage ("This build has no support mail address to open in your mail program.")
                      .withButton ("Close");
        showMessageBoxWith (shower, options, [] (int) {});
        return;
    }

    options = options
                  .withMessage ("Use \"Support & Contact\" to open your mail app with our address already filled in.\n\n"
                                "Nothing is sent until you press send in your mail program.")
                  .withButton ("Support & Contact")
                  .withButton ("Close");

    // The box is asynchronous and this function returns before the user answers. The callback
    // therefore owns copies of the address and the shower, and watches the owner through a
    // SafePointer that turns null if the owner is deleted meanwhile.
    showMessageBoxWith (shower, options,
                        [safeOwner = juce::Component::SafePointer<juce::Component> (owner), address, shower] (int result)
                        {
                            // 1 is the first button added, "Support & Contact"; any other result
                            // ends here without opening anything.
                            if (result != 1)
                                return;
                            // The order matters: the link is tried first, even when the owner is
                            // gone. The owner decides only whether a failure is reported, so a
                            // chooser opened with a null owner fails silently.
                            if (help_links::open (help_links::supportMailLink (address)) || safeOwner == nullptr)
                                return;
                            showMessageBoxWith (shower,
                                                juce::MessageBoxOptions()
                                                    .withIconType (juce::MessageBoxIconType::NoIcon)
                                                    .withTitle ("Contact & support")
                                                    .withMessage ("Could not open your mail app.\n\nEmail us at:\n" + address)
                                                    .withButton ("OK")
                                                    .withAssociatedComponent (safeOwner.getComponent()),
                                                [] (int) {});
                        });
}
} // namespace brindlex_contact_ui

LinkDialogContent::LinkDialogContent (const juce::String& heading, const juce::String& message,
                                      const juce::String& openText, int openButtonWidth, juce::String pageAddress)
    : openWidth (openButtonWidth), page (std::move (pageAddress))
{
    headingLabel.setText (heading, juce::dontSendNotification);
    headingLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    headingLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFF0F0F2));
    addAndMakeVisible (headingLabel);

    messageLabel.setText (message, juce::dontSendNotification);
    messageLabel.setJustificationType (juce::Justification::topLeft);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFD8D8E6));
    addAndMakeVisible (messageLabel);

    openPageButton.setButtonText (openText);
    // Trimmed here and again on click, so an address of blanks alone disables the button just as
    // an empty one does.
    openPageButton.setEnabled (page.trim().isNotEmpty());
    openPageButton.onClick = [this] { help_links::open (juce::URL (page.trim())); };
    addAndMakeVisible (openPageButton);

    closeButton.onClick = [this]
    {
        // The window is looked up at click time because the content is built before it has a
        // parent. Outside a DialogWindow the button does nothing.
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
    };
    addAndMakeVisible (closeButton);

    // Comes last because the size change runs resized(), which places the children set up above.
    setSize (460, 160);
}

LinkDialogContent::~LinkDialogContent() = default;

void LinkDialogContent::resized()
{
    const int w = juce::jmax (getWidth() - 32, 0);
    int left = juce::jmax (getHeight() - 32, 0);
    int y = 16;
    // Hands out the next strip as top and height, cutting it to the room left. At the initial
    // height of 160, 128 are left inside the margins, and 24 + 10 + 48 + 14 + 32 uses them up
    // exactly. At a height of 100, 68 are left: the message gets 34 and the button row 0.
    const auto take = [&left, &y] (int wanted)
    {
        const int h = juce::jmin (wanted, left);
        const int top = y;
        left -= h;
        y += h;
        return std::make_pair (top, h);
    };

    const auto [headingY, headingH] = take (24);
    headingLabel.setBounds (16, headingY, w, headingH);
    take (10);
    const auto [messageY, messageH] = take (48);
    messageLabel.setBounds (16, messageY, w, messageH);
    take (14);
    const auto [rowY, rowH] = take (32);
    // The open button has first claim on the width, then the gap, then "Close". At 460 wide, w is
    // 428; an open button of 180 puts "Close" at x = 206 with its full 100.
    const int ow = juce::jmin (w, openWidth);
    const int gap = juce::jmin (w - ow, 10);
    openPageButton.setBounds (16, rowY, ow, rowH);
    closeButton.setBounds (16 + ow + gap, rowY, juce::jmin (w - ow - gap, 100), rowH);
}

std::unique_ptr<LinkDialogContent> makeWalkthroughDialogContent()
{
    return std::make_unique<LinkDialogContent> (
        "Walkthrough", "This opens the Brindlex website in your browser,\nwhere the online walkthrough is available.",
        "Open walkthrough", 180, help_links::addresses().walkthroughPage);
}

std::unique_ptr<LinkDialogContent> makeUpdatesDialogContent()
{
    return std::make_unique<LinkDialogContent> ("Check for updates",
                                                juce::String ("You are running Brindlex ") + brindlexVersion + ".",
                                                "Open downloads & release notes", 260,
                                                help_links::addresses().downloadsPage);
}

juce::DialogWindow* launchLinkDialog (std::unique_ptr<LinkDialogContent> content, const juce::String& title)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0xFF2A2A2E);
    // Ownership passes from the unique_ptr to the options and on to the window, so the content
    // must not be used through the old pointer after this.
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    auto* window = options.launchAsync();
    if (window != nullptr)
    {
        window->setAlwaysOnTop (true);
        window->toFront (true);
    }
    return window;
}
