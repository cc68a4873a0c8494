#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Loop" page: the Helix Easy-mode loop window (start and end as a
// percentage of the sustain). Unlike the other pages it stores nothing until
// "Apply"; the status line tells whether the thumbs show the stored values.
class LoopPrefsTab : public juce::Component
{
public:
    LoopPrefsTab();
    ~LoopPrefsTab() override;

    void resized() override;

    // A user move of a thumb: one pushed into the other stops 30 points short.
    void onRangeChanged();
    void applySettings();
    void resetToDefaults();
    void updateRangeReadout();
    void updateSavedState();

    juce::Label headingLabel, descriptionLabel, rangeLabel;
    juce::Slider rangeSlider;
    juce::Label readoutLabel;
    juce::TextButton applyButton { "Apply" };
    juce::TextButton resetButton { "Reset to defaults (40 % - 85 %)" };
    juce::Label statusLabel, notesLabel;

    double lastStartPct = 40.0, lastEndPct = 85.0;
    double savedStartPct = 40.0, savedEndPct = 85.0;

private:
    void setThumbs (double start, double end);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopPrefsTab)
};
