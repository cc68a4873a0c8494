#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The Help menu's windows: the contact chooser, the walkthrough and update
// dialogs, and the addresses they open. Nothing here fetches anything: the
// dialogs hand a page to the browser or a prepared message to the mail program.
namespace help_links
{
// The walkthrough page, the downloads page and the support mail address are
// build settings (BRINDLEX_WALKTHROUGH_URL, BRINDLEX_DOWNLOADS_URL,
// BRINDLEX_SUPPORT_EMAIL), empty by default; an empty one disables its button.
struct Addresses
{
    juce::String walkthroughPage, downloadsPage, supportMail;
};
Addresses& addresses();

// Opens a link with the system's handler; tests replace it, so no browser or
// mail program starts. True when the handler started.
using UrlOpener = std::function<bool (const juce::URL&)>;
UrlOpener& urlOpener();

// The support mail link: mailto with the subject filled in.
juce::URL supportMailLink (const juce::String& address);
} // namespace help_links

// Shows a message box and hands its result to the callback; the editor's
// replaceable hook, AlertWindow::showAsync when unset.
using MessageBoxShower = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;
void showMessageBoxWith (const MessageBoxShower& shower, const juce::MessageBoxOptions& options,
                         std::function<void (int)> onResult);

namespace brindlex_contact_ui
{
// "You need help?": "Support & Contact" opens the mail program with the
// support address; "Close" does nothing. Without an address only "Close" is
// offered. When the mail link cannot be opened and the owner still exists, a
// second box shows the address.
void showSupportContactChooserAsync (juce::Component* owner, MessageBoxShower shower = {});
} // namespace brindlex_contact_ui

// The content of the walkthrough and update dialogs: a heading, a message, a
// button that opens a page and "Close", which dismisses the window through
// the dialog framework (which then deletes it).
class LinkDialogContent : public juce::Component
{
public:
    LinkDialogContent (const juce::String& heading, const juce::String& message, const juce::String& openText,
                       int openButtonWidth, juce::String pageAddress);
    ~LinkDialogContent() override;

    void resized() override;

    juce::Label headingLabel, messageLabel;
    juce::TextButton openPageButton, closeButton { "Close" };

private:
    const int openWidth;
    const juce::String page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkDialogContent)
};

std::unique_ptr<LinkDialogContent> makeWalkthroughDialogContent();
std::unique_ptr<LinkDialogContent> makeUpdatesDialogContent();

// Launches the dialog window (modal, asynchronous, deleted by the framework
// when dismissed), always on top and in front. Hold it by SafePointer.
juce::DialogWindow* launchLinkDialog (std::unique_ptr<LinkDialogContent> content, const juce::String& title);
