#pragma once

#include "preferences/AudioMidiPrefsTab.h"
#include "preferences/LoopPrefsTab.h"
#include "preferences/PrivacyPrefsTab.h"
#include "preferences/UiScalePrefsTab.h"

#include <functional>
#include <memory>

// The Preferences window's content: four pages in a tab control. The pages
// are owned here; the tab control only shows them. Audio & MIDI, the page the
// window opens on, is built with the window; the others are built the first
// time their tab is shown and then kept until the window goes.
class PreferencesContent : public juce::Component
{
public:
    struct Sources
    {
        AutosamplerHardwareLink* hardware = nullptr; // null without an autosampler panel
        juce::AudioDeviceManager* outputs = nullptr; // the editor's playback engine
        std::function<void()> reconnectAudio;
        platform::HardwareMidiOut* midiOutputs = nullptr;
    };

    static constexpr int defaultWidth = 560, defaultHeight = 600;

    // Scales come snapped to the offered steps (1.0 = 100 %). The content
    // starts at the window's size, so the pages are laid out once.
    PreferencesContent (const Sources& sources, std::function<void (float)> onUiScaleChosen,
                        std::function<void (float)> onTextScaleChosen, float currentUiScale, float currentTextScale);
    ~PreferencesContent() override;

    void resized() override;

    // Tells the content which tab has come to the front.
    class Tabs : public juce::TabbedComponent
    {
    public:
        Tabs() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop) {}
        void currentTabChanged (int newIndex, const juce::String& name) override;
        std::function<void (int)> onTabShown;
    };

    // Where a page built later goes: the tab control shows the slot from the
    // start, and the page fills it once built.
    class PageSlot : public juce::Component
    {
    public:
        void resized() override;
    };

    Tabs tabs;
    std::unique_ptr<AudioMidiPrefsTab> audioMidiTab;
    // Null until their tab is first shown.
    std::unique_ptr<LoopPrefsTab> loopTab;
    std::unique_ptr<PrivacyPrefsTab> privacyTab;
    std::unique_ptr<UiScalePrefsTab> uiScaleTab;

    enum TabIndex
    {
        audioMidiTabIndex,
        uiScaleTabIndex,
        loopTabIndex,
        privacyTabIndex
    };

private:
    void buildPage (int tabIndex);

    PageSlot uiScaleSlot, loopSlot, privacySlot;
    std::function<void (float)> onUiScaleChosen, onTextScaleChosen;
    float currentUiScale = 1.0f, currentTextScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesContent)
};

// The one non-modal settings window. The close button, Escape and the
// system's close request all end in onClosing, which the editor uses to let
// the window go; nothing is stored on closing.
class PreferencesWindow : public juce::DialogWindow
{
public:
    // owner: the editor; once it is gone, closing does nothing.
    PreferencesWindow (juce::Component* owner, std::unique_ptr<PreferencesContent> content);
    ~PreferencesWindow() override;

    void userTriedToCloseWindow() override;
    void closeButtonPressed() override;
    // Escape acts as the close button (the framework's default only hides).
    bool escapeKeyPressed() override;

    PreferencesContent* getPreferencesContent() const;

    // Runs once the panel steps of closing are done; the editor forgets (and
    // so deletes) the window there.
    std::function<void()> onClosing;

    juce::Component::SafePointer<juce::Component> owner;

private:
    void closeWindow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesWindow)
};

// Where the window goes: centred on the user area (x - 280, y - 300).
juce::Rectangle<int> preferencesWindowBounds (juce::Rectangle<int> area);
