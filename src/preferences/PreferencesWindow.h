#pragma once

#include "preferences/AudioMidiPrefsTab.h"
#include "preferences/LoopPrefsTab.h"
#include "preferences/PrivacyPrefsTab.h"
#include "preferences/UiScalePrefsTab.h"

#include <functional>
#include <memory>

// The Preferences window's content: four pages in a tab control. The pages
// are owned here; the tab control only shows them.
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

    // Scales come snapped to the offered steps (1.0 = 100 %).
    PreferencesContent (const Sources& sources, std::function<void (float)> onUiScaleChosen,
                        std::function<void (float)> onTextScaleChosen, float currentUiScale, float currentTextScale);
    ~PreferencesContent() override;

    void resized() override;

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    std::unique_ptr<AudioMidiPrefsTab> audioMidiTab;
    std::unique_ptr<LoopPrefsTab> loopTab;
    std::unique_ptr<PrivacyPrefsTab> privacyTab;
    std::unique_ptr<UiScalePrefsTab> uiScaleTab;

private:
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
