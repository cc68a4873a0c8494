#include "preferences/PreferencesWindow.h"

namespace
{
const juce::Colour tabColour (0xFF1B1B1F);
}

PreferencesContent::PreferencesContent (const Sources& sources, std::function<void (float)> onUiScaleChosen,
                                        std::function<void (float)> onTextScaleChosen, float currentUiScale,
                                        float currentTextScale)
{
    jassert (sources.outputs != nullptr && sources.midiOutputs != nullptr);
    audioMidiTab = std::make_unique<AudioMidiPrefsTab> (sources.hardware, *sources.outputs, sources.reconnectAudio,
                                                        *sources.midiOutputs, true);
    loopTab = std::make_unique<LoopPrefsTab>();
    privacyTab = std::make_unique<PrivacyPrefsTab>();
    uiScaleTab = std::make_unique<UiScalePrefsTab> (currentUiScale, currentTextScale, std::move (onUiScaleChosen),
                                                    std::move (onTextScaleChosen));

    // Built from the top down: the tab control joins this component, the
    // pages join it, and the device selectors come last. Each change of a
    // combo box's parents, and the tab control's showing a page, make it build
    // its text label anew; the selectors hold several combo boxes.
    addAndMakeVisible (tabs);
    tabs.setOutline (0);
    tabs.setIndent (0);
    tabs.setTabBarDepth (28);
    tabs.setColour (juce::TabbedComponent::backgroundColourId, tabColour);
    tabs.setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colour (0xFFC7C7CD));
    tabs.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colour (0xFFFFFFFF));
    tabs.setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colour (0xFF3A3A40));
    tabs.setColour (juce::TabbedButtonBar::frontOutlineColourId, juce::Colour (0xFF7EC8FF));

    tabs.addTab ("Audio & MIDI", tabColour, audioMidiTab.get(), false);
    tabs.addTab ("UI scale", tabColour, uiScaleTab.get(), false);
    tabs.addTab ("Loop", tabColour, loopTab.get(), false);
    tabs.addTab ("Privacy", tabColour, privacyTab.get(), false);
    // The selectors join a page already shown in the tab control.
    audioMidiTab->buildDeviceSelectors();
}

PreferencesContent::~PreferencesContent()
{
    // The pages go while the tab control still shows one: taking the shown
    // page out first would rebuild its combo boxes' labels on the way out. The
    // tab control holds them by weak reference and forgets them as they go.
    uiScaleTab.reset();
    privacyTab.reset();
    loopTab.reset();
    audioMidiTab.reset();
    tabs.clearTabs();
}

void PreferencesContent::resized()
{
    tabs.setBounds (getLocalBounds());
}

juce::Rectangle<int> preferencesWindowBounds (juce::Rectangle<int> area)
{
    return { area.getX() + area.getWidth() / 2 - 280, area.getY() + area.getHeight() / 2 - 300, 560, 600 };
}

PreferencesWindow::PreferencesWindow (juce::Component* ownerComponent, std::unique_ptr<PreferencesContent> content)
    : juce::DialogWindow ("Preferences",
                          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          true, true, 1.0f),
      owner (ownerComponent)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (420, 400, 900, 980);
    setContentOwned (content.release(), true);
}

PreferencesWindow::~PreferencesWindow() = default;

PreferencesContent* PreferencesWindow::getPreferencesContent() const
{
    return dynamic_cast<PreferencesContent*> (getContentComponent());
}

void PreferencesWindow::userTriedToCloseWindow()
{
    closeWindow();
}

void PreferencesWindow::closeButtonPressed()
{
    closeWindow();
}

bool PreferencesWindow::escapeKeyPressed()
{
    closeWindow();
    return true;
}

void PreferencesWindow::closeWindow()
{
    if (owner == nullptr)
        return;
    if (auto* content = getPreferencesContent())
        if (content->audioMidiTab != nullptr)
            content->audioMidiTab->windowClosing();
    // The editor deletes this window from the callback: run a copy.
    if (auto closing = onClosing)
        closing();
}
