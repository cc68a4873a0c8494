#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The "UI scale" page: the window scale (75, 100, 125 %) and the text size
// (100, 125 %). Each choice goes to its callback at once; the page stores
// nothing itself.
class UiScalePrefsTab : public juce::Component
{
public:
    // Both scales come snapped to the offered steps (1.0 = 100 %).
    UiScalePrefsTab (float currentUiScale, float currentTextScale, std::function<void (float)> onUiScaleChosen,
                     std::function<void (float)> onTextScaleChosen);
    ~UiScalePrefsTab() override;

    void resized() override;

    std::function<void (float)> onUiScaleChosen;
    std::function<void (float)> onTextScaleChosen;

    juce::Label headingLabel, hintLabel;
    juce::ComboBox scaleBox;
    juce::Label textSizeLabel;
    juce::ComboBox textSizeBox;
    juce::TextButton resetButton { "Reset to 100%" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiScalePrefsTab)
};
