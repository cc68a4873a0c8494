#include "autosampler/panel/RrPopupWindow.h"

RrPopupWindow::RrPopupWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xfffafafa), juce::DocumentWindow::closeButton, true)
{
}

void RrPopupWindow::closeButtonPressed()
{
    if (closeCallback)
        closeCallback();
}

bool RrPopupWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    closeButtonPressed();
    return true;
}

std::unique_ptr<RrPopupWindow> RrPopupWindow::open (const juce::String& title, juce::Component& content)
{
    auto window = std::make_unique<RrPopupWindow> (title);
    window->setWantsKeyboardFocus (true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (&content, true);
    window->setResizable (false, false);
    // Linux has no window levels: always on top keeps the popup above the editor.
    window->setAlwaysOnTop (true);
    window->centreWithSize (content.getWidth(), content.getHeight() + window->getTitleBarHeight());
    window->setVisible (true);
    window->toFront (true);
    window->grabKeyboardFocus();
    return window;
}

void retirePopupWindow (std::unique_ptr<RrPopupWindow> window)
{
    if (window == nullptr)
        return;
    window->clearContentComponent();
    window->setVisible (false);
    // Owned by the posted message: a message loop that ends first deletes the
    // message and so the window.
    std::shared_ptr<RrPopupWindow> pending (window.release());
    juce::MessageManager::callAsync ([pending]() mutable { pending.reset(); });
}
