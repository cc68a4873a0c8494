#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A small floating window of the autosampler panel (the round-robin popups):
// its close button and Escape both run `closeCallback`, which the owner sets.
// The window shows a component of the panel without owning it.
class RrPopupWindow : public juce::DocumentWindow
{
public:
    explicit RrPopupWindow (const juce::String& title);

    // Run by the close button and by Escape; empty on construction.
    std::function<void()> closeCallback;

    void closeButtonPressed() override;
    // Escape acts as the close button and is consumed; every other key goes on.
    bool keyPressed (const juce::KeyPress& key) override;

    // A new window titled `title` around `content` (not owned): native title
    // bar, only a close button, not resizable, always on top, centred at the
    // content's size, shown in front with the keyboard focus.
    static std::unique_ptr<RrPopupWindow> open (const juce::String& title, juce::Component& content);
};

// Ends a popup that may be running its own close callback right now: the
// content is taken out and the window hidden at once, and the window is
// deleted on a later turn of the message loop, so neither the callback nor
// the key or close handling that called it returns into a deleted window.
void retirePopupWindow (std::unique_ptr<RrPopupWindow> window);
