/*
 * Edits the loop window as two slider thumbs and keeps two pairs of numbers beside them: the last
 * accepted thumb positions and the stored values. A user move goes through onRangeChanged, which
 * restores the minimum span and then refreshes the readout and the saved state. Code that moves
 * the thumbs itself uses setThumbs, which sends no notification, so it must update the last pair
 * and call both refresh methods on its own. Apply writes the settings and reads them back; reset
 * only moves the thumbs.
 */
#include "preferences/LoopPrefsTab.h"

#include "settings/AppSettings.h"
#include "jobs/LoopFindingFunctions.h"
#include "preferences/PreferencesLabels.h"

namespace
{
constexpr double minimumSpan = 30.0;

// Halves away from zero, as the readout shows them.
int roundedPercent (double value)
{
    return (int) std::round (value);
}
} // namespace

LoopPrefsTab::LoopPrefsTab()
{
    using namespace PreferencesLabels;

    headingLabel.setText ("Helix - Easy mode loop range", juce::dontSendNotification);
    styleSectionHeading (headingLabel);
    addAndMakeVisible (headingLabel);

    descriptionLabel.setText (
        "Pick the rough loop window Brindlex seeds before refining the loop with Helix in Easy mode (import and "
        "autosampler -> editor transition). Move the left thumb to set the loop start and the right thumb to set the "
        "loop end, both expressed as a percentage of the sustain. Allowed range is 30 % to 95 %; the loop must span at "
        "least 30 % of the sustain so a clean seam can be found. Click 'Apply' to save your changes.",
        juce::dontSendNotification);
    styleBodyText (descriptionLabel);
    descriptionLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (descriptionLabel);

    rangeLabel.setText ("Loop range (start - end)", juce::dontSendNotification);
    style (rangeLabel, 12.0f, juce::Font::bold, 0xFFE2E2EA, juce::Justification::centredLeft);
    addAndMakeVisible (rangeLabel);

    rangeSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    rangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The step of 1 snaps the thumbs to whole percentages, while a stored value may have a
    // fraction; comparisons with stored values are therefore made on rounded numbers.
    rangeSlider.setRange (30.0, 95.0, 1.0);
    // The jobs read the stored window through the same clamp.
    double start = 40.0, end = 85.0;
    readHelixEasyRangePercents (start, end);
    setThumbs (start, end);
    // Both pairs start from the values just read, so the first drag is measured from the real
    // thumb positions and the page opens as saved.
    lastStartPct = savedStartPct = start;
    lastEndPct = savedEndPct = end;
    rangeSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF232328));
    rangeSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xFF4A9AEA));
    rangeSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFECECF0));
    rangeSlider.setMouseDragSensitivity (180);
    rangeSlider.setTooltip ("Left thumb: loop start as % of sustain. Right thumb: loop end as % of sustain. Minimum "
                            "span 30 percentage points.");
    rangeSlider.onValueChange = [this] { onRangeChanged(); };
    addAndMakeVisible (rangeSlider);

    style (readoutLabel, 13.0f, juce::Font::bold, 0xFFF0F0F2, juce::Justification::centred);
    addAndMakeVisible (readoutLabel);

    applyButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF2F7ADF));
    applyButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    applyButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    applyButton.onClick = [this] { applySettings(); };
    addAndMakeVisible (applyButton);

    resetButton.onClick = [this] { resetToDefaults(); };
    addAndMakeVisible (resetButton);

    style (statusLabel, 11.5f, juce::Font::italic, 0xFFE1B86B, juce::Justification::centredLeft);
    addAndMakeVisible (statusLabel);

    notesLabel.setText ("Notes: changes apply to the next import and the next autosampler -> editor transition. "
                        "Existing loops in your session are not retroactively moved.",
                        juce::dontSendNotification);
    style (notesLabel, 12.0f, juce::Font::plain, 0xFF8B8D95, juce::Justification::topLeft);
    addAndMakeVisible (notesLabel);

    // setThumbs sent no notification, so the readout, the status text and the Apply button get
    // their first state here.
    updateRangeReadout();
    updateSavedState();
}

LoopPrefsTab::~LoopPrefsTab()
{
    rangeSlider.onValueChange = nullptr;
}

// Expects start <= end. Going from 30 - 60 to 65 - 95, the new start lies above the old end, so
// the end moves first; otherwise the start would be stopped at 60. Going back, the start drops to
// 30 first, which clears the way for the end to reach 60.
void LoopPrefsTab::setThumbs (double start, double end)
{
    // Set in the order that never pushes one thumb over the other.
    if (start > rangeSlider.getMaxValue())
    {
        rangeSlider.setMaxValue (end, juce::dontSendNotification);
        rangeSlider.setMinValue (start, juce::dontSendNotification);
    }
    else
    {
        rangeSlider.setMinValue (start, juce::dontSendNotification);
        rangeSlider.setMaxValue (end, juce::dontSendNotification);
    }
}

void LoopPrefsTab::resized()
{
    using PreferencesLabels::takeUpTo;
    auto area = getLocalBounds().reduced (14);
    // Cuts the next row off the top of the area; a null component makes a gap or just returns the
    // strip. The rows add up to 348, so with the margins of 14 a height of 376 shows them in full.
    // Below that the shortage hits the bottom first: at 356 the notes get 24 of their 44.
    const auto row = [&area] (juce::Component* c, int height)
    {
        const auto r = area.removeFromTop (takeUpTo (height, area.getHeight()));
        if (c != nullptr)
            c->setBounds (r);
        return r;
    };

    row (&headingLabel, 22);
    row (nullptr, 6);
    row (&descriptionLabel, 96);
    row (nullptr, 14);
    row (&rangeLabel, 18);
    row (nullptr, 2);
    row (&rangeSlider, 36);
    row (nullptr, 2);
    row (&readoutLabel, 22);
    row (nullptr, 14);
    auto buttons = row (nullptr, 34);
    // Apply, the gap and reset need 430 together. With less width, reset is the first to shrink.
    applyButton.setBounds (buttons.removeFromLeft (takeUpTo (140, buttons.getWidth())));
    buttons.removeFromLeft (takeUpTo (10, buttons.getWidth()));
    resetButton.setBounds (buttons.removeFromLeft (takeUpTo (280, buttons.getWidth())));
    row (nullptr, 8);
    row (&statusLabel, 20);
    row (nullptr, 10);
    row (&notesLabel, 44);
}

void LoopPrefsTab::onRangeChanged()
{
    double lo = rangeSlider.getMinValue();
    double hi = rangeSlider.getMaxValue();

    if (hi - lo < minimumSpan)
    {
        double newStart = 0.0, newEnd = 0.0;
        // The thumb further from its last accepted position is taken as the one being dragged; a
        // tie counts as the start.
        const bool startMoved = std::abs (lo - lastStartPct) >= std::abs (hi - lastEndPct);
        if (startMoved)
        {
            // The dragged start gives way and the end stays. From 40 - 85 with the start dragged
            // to 70, the start becomes min (70, 55) = 55 and the end remains 85. The outer limits
            // matter when the last pair was itself too narrow.
            newStart = juce::jmax (30.0, juce::jmin (lo, lastEndPct - minimumSpan));
            newEnd = juce::jmin (95.0, juce::jmax (lastEndPct, newStart + minimumSpan));
        }
        else
        {
            // The mirror case: from 40 - 85 with the end dragged to 50, the end becomes max (50,
            // 70) = 70 and the start remains 40.
            newEnd = juce::jmin (95.0, juce::jmax (hi, lastStartPct + minimumSpan));
            newStart = juce::jmax (30.0, juce::jmin (lastStartPct, newEnd - minimumSpan));
        }
        // Silent, so correcting the thumbs does not call this method again.
        setThumbs (newStart, newEnd);
        lo = newStart;
        hi = newEnd;
    }

    // Stored after the correction, so the next move is compared with a pair the user actually saw.
    lastStartPct = lo;
    lastEndPct = hi;
    updateRangeReadout();
    updateSavedState();
}

void LoopPrefsTab::applySettings()
{
    // 65 is the highest start that leaves 30 points below 95. Thumbs at 70 - 95 would be stored as
    // 65 - 95, and start + 30 can never pass 95.
    const double start = juce::jlimit (30.0, 65.0, rangeSlider.getMinValue());
    const double wantedEnd = rangeSlider.getMaxValue();
    const double end = wantedEnd < start + minimumSpan ? start + minimumSpan : juce::jmin (wantedEnd, 95.0);

    if (auto* settings = getUserSettings())
    {
        settings->setValue (HelixEasyRangeKeys::startPercent, start);
        settings->setValue (HelixEasyRangeKeys::endPercent, end);
        saveSettingsNow();
    }

    // Read back instead of assumed: the page then shows what the reader returns, also when there
    // was no settings object to write to.
    readHelixEasyRangePercents (savedStartPct, savedEndPct);
    setThumbs (savedStartPct, savedEndPct);
    lastStartPct = savedStartPct;
    lastEndPct = savedEndPct;
    updateRangeReadout();
    updateSavedState();
}

void LoopPrefsTab::resetToDefaults()
{
    // Nothing is stored here. The saved pair stays as it was, so Apply becomes available unless
    // the defaults are already the stored values.
    setThumbs (40.0, 85.0);
    lastStartPct = 40.0;
    lastEndPct = 85.0;
    updateRangeReadout();
    updateSavedState();
}

void LoopPrefsTab::updateRangeReadout()
{
    const int s = roundedPercent (rangeSlider.getMinValue());
    const int e = roundedPercent (rangeSlider.getMaxValue());
    // The span is the difference of the rounded ends, so the three numbers always agree: 40 and 85
    // give 45.
    readoutLabel.setText (juce::String (s) + " % - " + juce::String (e) + " %  (" + juce::String (e - s) + " pp span)",
                          juce::dontSendNotification);
}

void LoopPrefsTab::updateSavedState()
{
    const int s = roundedPercent (rangeSlider.getMinValue());
    const int e = roundedPercent (rangeSlider.getMaxValue());
    // Rounding both sides lets a stored 40.4 match a thumb snapped to 40; compared directly, the
    // page would open with unsaved changes.
    const bool saved = s == roundedPercent (savedStartPct) && e == roundedPercent (savedEndPct);

    applyButton.setEnabled (! saved);
    const float alpha = saved ? 0.5f : 1.0f;
    if (applyButton.getAlpha() != alpha)
        applyButton.setAlpha (alpha);

    statusLabel.setText (saved ? "Saved: " + juce::String (s) + " % - " + juce::String (e) + " %."
                               : juce::String ("Unsaved changes - click Apply to use these values for the next import / autosample."),
                         juce::dontSendNotification);
}
