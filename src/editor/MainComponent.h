#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor: everything inside the main window.
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    // The editor's minimum height for its current layout, in pixels.
    int computeMinimumHeight() const;

    // Limits the scale to 0.75..1.25, optionally stores it (uiScalePct), derives
    // the text scale from uiTextScalePct and re-fits the window.
    void applyUiScale (bool store, float scale);

    void applyThemeColours();

    float getUiScale() const noexcept { return uiScale; }
    float getTextScale() const noexcept { return textScale; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    float uiScale = 1.0f;
    float textScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
