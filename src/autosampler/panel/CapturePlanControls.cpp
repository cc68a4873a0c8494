/*
 * Sets up the inputs of a capture plan with their ranges, item lists and starting values, adds
 * them to a panel, and reads the range slider as two MIDI notes. The C3 and C4 buttons act through
 * `middleCBox`, which is where the middle-C convention is read from.
 */
#include "autosampler/panel/CapturePlanControls.h"

#include "autosampler/panel/PanelControlKit.h"

namespace
{
constexpr int middleCGroup = 7101;
}

CapturePlanControls::CapturePlanControls()
{
    // The range has to be set before the values: JUCE limits values to the range in force, and a
    // new slider's 0 to 10 would cut 36 and 96 down to 10.
    rangeSlider.setRange (0.0, 127.0, 1.0);
    rangeSlider.setMinAndMaxValues (36.0, 96.0, juce::dontSendNotification);
    panel_kit::caption (rangeLabel, "Range");
    customNotesButton.setClickingTogglesState (true);

    panel_kit::caption (everyCaption, "Every");
    panel_kit::caption (semitonesCaption, "semitones");
    juce::StringArray steps;
    // `noteStep` returns the selected id itself as the step, so the texts must run upwards from 1
    // without gaps to agree with their ids.
    for (int i = 1; i <= 12; ++i)
        steps.add (juce::String (i));
    panel_kit::fill (noteStepBox, steps, 1, 6);

    panel_kit::fill (middleCBox, { "C3 = 60", "C4 = 60" }, 1, 1);
    panel_kit::segmented ({ &c3Button, &c4Button }, middleCGroup);
    c3Button.setToggleState (true, juce::dontSendNotification);
    // Sent synchronously, so the box's listeners have run by the time the click handler returns.
    // Choosing the id that is already selected sends nothing.
    c3Button.onClick = [this] { middleCBox.setSelectedId (1, juce::sendNotificationSync); };
    c4Button.onClick = [this] { middleCBox.setSelectedId (2, juce::sendNotificationSync); };

    panel_kit::caption (layersCaption, "Layers");
    panel_kit::caption (velCaption, "Vel");
    // Starts at 1 because a MIDI note-on with velocity 0 acts as a note-off.
    singleVelocitySlider.setRange (1.0, 127.0, 1.0);
    singleVelocitySlider.setValue (110.0, juce::dontSendNotification);
    singleVelocitySlider.setTooltip ("MIDI note-on velocity used for autosampling when Velocity Layers is off (1-127).");
    velocityLayerValues.setTextToShowWhenEmpty ("e.g. 30,60,90,110", juce::Colours::grey);

    panel_kit::caption (nameCaption, "Name");
    panel_kit::caption (separatorCaption, "Separator");
    panel_kit::caption (suffixCaption, "Suffix");
    panel_kit::fill (separatorBox, { "Space", "_", "-" }, 1, 1);
    panel_kit::fill (suffixBox, { "Note (C3)", "MIDI (60)" }, 1, 1);

    for (auto* box : { &easyStartNote, &easyEndNote })
        panel_kit::fill (*box, panel_kit::noteLetters(), 1, 1);
    for (auto* box : { &easyStartOctave, &easyEndOctave })
        panel_kit::fill (*box, panel_kit::octaves(), 1, 1);
}

void CapturePlanControls::addTo (juce::Component& panel)
{
    // `middleCBox` isn't in this list; the C3 and C4 buttons operate it.
    panel_kit::addAll (panel, { &rangeSlider, &rangeLabel, &customNotesButton, &everyCaption, &noteStepBox, &semitonesCaption,
                                &c3Button, &c4Button, &velocityLayersToggle, &layersCaption, &velCaption,
                                &singleVelocitySlider, &velocityLayerValues, &nameCaption, &baseNameField,
                                &separatorCaption, &separatorBox, &suffixCaption, &suffixBox, &easyStartNote,
                                &easyStartOctave, &easyEndNote, &easyEndOctave });
}

int CapturePlanControls::rangeStartNote() const
{
    return juce::jlimit (0, 127, juce::roundToInt (rangeSlider.getMinValue()));
}

int CapturePlanControls::rangeEndNote() const
{
    // The start note is the floor: 36 and 96 give 96, while an end of 59 against a start of 60
    // would give 60, so the range spans at least one note.
    return juce::jmax (rangeStartNote(), juce::jlimit (0, 127, juce::roundToInt (rangeSlider.getMaxValue())));
}
