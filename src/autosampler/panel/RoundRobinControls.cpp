/*
 * Creates the look and starting values of the round-robin row and its two popups, and connects the
 * popup editors to the slot data. The constructor also places the popup controls in their content
 * panels, while the row's controls wait for addTo. Until wirePopupControls has run, edits to the
 * sliders and boxes change nothing in the slots or the pass count. After that, each handler writes
 * one value and refreshes the summary.
 */
#include "autosampler/panel/RoundRobinControls.h"

#include "looks/ComponentColours.h"
#include "autosampler/panel/PanelControlKit.h"

namespace
{
const juce::Colour fieldText (0xff1b1b1d), fieldBackground (0xfff0f0f3), fieldOutline (0xffc0c0c4);

// Sets up a whole-number slider from 0 to 127. The range has to come before the value, because a
// slider clamps to its current range and an end value of 127 would not fit the default one. No
// notification is sent, so setting up a slider never looks like an edit by the user.
void valueSlider (juce::Slider& slider, double value, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 36, 20);
    slider.setRange (0.0, 127.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    setColours (slider, { { juce::Slider::textBoxTextColourId, fieldText },
                          { juce::Slider::textBoxBackgroundColourId, fieldBackground },
                          { juce::Slider::textBoxOutlineColourId, fieldOutline },
                          { juce::Slider::trackColourId, juce::Colour (0xff555560) } });
    slider.setTooltip (tooltip);
}

void slotButton (juce::TextButton& button, juce::Colour colour, const juce::String& tooltip)
{
    setColours (button, { { juce::TextButton::buttonColourId, colour },
                          { juce::TextButton::textColourOffId, fieldText } });
    button.setTooltip (tooltip);
}

void columnHeader (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::italic));
    setColourOf (label, juce::Label::textColourId, juce::Colour (0xff7a7a80));
    label.setJustificationType (juce::Justification::centred);
    // Headers only label their columns, so clicks pass through them to whatever lies beneath.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

RoundRobinControls::RoundRobinControls()
{
    roundRobinToggle.setClickingTogglesState (true);
    panel_kit::caption (randomizeCaption, "Randomize sample variations");
    panel_kit::caption (multipleRoundsCaption, "Multiple velocity rounds");
    panel_kit::caption (linkInfoLabel, {});
    panel_kit::segmented ({ &independentButton, &linkedButton }, 7501);
    // Matches the initial roundRobinVelocityCombineMode of 0, so button and field agree from the
    // start.
    independentButton.setToggleState (true, juce::dontSendNotification);
    realRoundRobinButton.setTooltip ("Real Round Robin: sample the same note several times (1-9) with no parameter "
                                     "changes. Useful for analog hardware or plugins whose own round-robin/voice "
                                     "variation differs each note.");

    panel_kit::caption (setupInstructionLabel, "Assign plugin parameters, set value range (0-127) and steps.");
    setColourOf (setupInstructionLabel, juce::Label::textColourId, juce::Colour (0xff555560));
    setupInstructionLabel.setJustificationType (juce::Justification::topLeft);
    // The explanations wrap rather than squeeze.
    setupInstructionLabel.setMinimumHorizontalScale (1.0f);
    columnHeader (fromCaption, "From");
    columnHeader (toCaption, "To");
    columnHeader (stepsCaption, "Steps");
    // Both rows get the same look and the same starting range, 0 to 127. These values reach only
    // the controls; the slots are not touched here.
    for (auto& slot : slotControls)
    {
        slotButton (slot.learnButton, juce::Colour (0xffe4e4e8), "Click, then move a knob in the plugin UI to assign this slot.");
        slotButton (slot.layerButton, fieldBackground,
                    "Choose which plugin layer this Round Robin slot controls (Dual-Layer only). "
                    "Switching the layer clears the current parameter assignment for this slot.");
        panel_kit::caption (slot.controllerCaption, "MIDI CC");
        setColourOf (slot.controllerCaption, juce::Label::textColourId, juce::Colour (0xff3a3a40));
        slot.controllerCaption.setJustificationType (juce::Justification::centredRight);
        slot.controllerCaption.setFont (juce::Font (12.0f));
        // The caption's narrow column ("or CC" in 30 pixels) leaves no room for a border.
        slot.controllerCaption.setBorderSize ({ 1, 0, 1, 2 });

        auto& field = slot.controllerField;
        // Limits length and characters but not the value: 128 to 999 can still be typed, so code
        // that reads this text cannot take 0-127 for granted.
        field.setInputRestrictions (3, "0123456789");
        field.setJustification (juce::Justification::centred);
        field.setMultiLine (false);
        field.setReturnKeyStartsNewLine (false);
        // Escape and Return go on to the popup window: Escape closes it.
        field.setEscapeAndReturnKeysConsumed (false);
        setColours (field, { { juce::TextEditor::textColourId, fieldText },
                             { juce::TextEditor::backgroundColourId, fieldBackground },
                             { juce::TextEditor::outlineColourId, fieldOutline },
                             { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff2872cc) } });
        field.setTextToShowWhenEmpty ("0-127", juce::Colour (0xff9a9aa0));
        field.setTooltip ("MIDI CC number (0-127) to vary on the external synth for this Round Robin slot.");

        panel_kit::caption (slot.parameterLabel, "(none)");
        setColourOf (slot.parameterLabel, juce::Label::textColourId, juce::Colour (0xff3a3a40));
        valueSlider (slot.fromSlider, 0.0, "Start value (0-127)");
        valueSlider (slot.toSlider, 127.0, "End value (0-127)");
        // The selected id is later stored directly as the slot's step count, so each item's id has
        // to equal the number it shows.
        panel_kit::fill (slot.stepsBox, { "2", "3", "4", "5", "6", "7", "8", "9" }, 2, 3);
        setColours (slot.stepsBox, { { juce::ComboBox::textColourId, fieldText },
                                     { juce::ComboBox::backgroundColourId, fieldBackground },
                                     { juce::ComboBox::outlineColourId, fieldOutline },
                                     { juce::ComboBox::arrowColourId, fieldText } });
        slot.stepsBox.setTooltip ("Number of evenly spaced variations per slot (2-9).");
        slotButton (slot.resetButton, fieldBackground, "Reset this slot (clears assigned parameter / CC and range).");
    }

    panel_kit::caption (realInstructionLabel,
                        "Sample each note several times with no parameter changes. Each pass is tagged rr1, rr2, ...");
    setColourOf (realInstructionLabel, juce::Label::textColourId, juce::Colour (0xff3a3a40));
    realInstructionLabel.setJustificationType (juce::Justification::topLeft);
    realInstructionLabel.setMinimumHorizontalScale (1.0f);
    panel_kit::caption (realCountCaption, "Sample each note");
    setColourOf (realCountCaption, juce::Label::textColourId, fieldText);
    realCountCaption.setJustificationType (juce::Justification::centredRight);
    setColours (realCountBox, { { juce::ComboBox::textColourId, fieldText },
                                { juce::ComboBox::backgroundColourId, fieldBackground },
                                { juce::ComboBox::outlineColourId, fieldOutline },
                                { juce::ComboBox::arrowColourId, fieldText } });
    // The id is the pass count itself, 1 to 9. A combo box reserves id 0 for "nothing selected",
    // so the ids cannot start there.
    for (int count = 1; count <= 9; ++count)
        realCountBox.addItem (juce::String (count) + (count == 1 ? " time" : " times"), count);
    // Shows the field's starting value, 2, as "2 times" without running a change handler.
    realCountBox.setSelectedId (roundRobinRealCount, juce::dontSendNotification);
    realCountBox.setTooltip ("Number of identical passes recorded per note (1-9).");

    // One list feeds both panels. A control added to popupControls goes to the setup panel unless
    // isRealPopupControl names it, so a new control for the real round-robin popup has to be added
    // in both places.
    for (auto* c : popupControls())
        (isRealPopupControl (*c) ? realRoundRobinPanel : roundRobinSetupPanel).addAndMakeVisible (c);
    // Never shown: the window's own close button takes its place.
    roundRobinSetupPanel.addChildComponent (setupCloseButton);
}

// Compares addresses, so it recognises just these member objects, not controls of the same type or
// text.
bool RoundRobinControls::isRealPopupControl (const juce::Component& c) const
{
    return &c == &realInstructionLabel || &c == &realCountCaption || &c == &realCountBox;
}

void RoundRobinControls::addTo (juce::Component& panel)
{
    panel_kit::addAll (panel, { &roundRobinToggle, &randomizeCaption, &setupButton, &realRoundRobinButton,
                                &multipleRoundsCaption, &independentButton, &linkedButton, &linkInfoLabel });
}

// Builds a new list on each call: 4 header labels, 9 controls for each of the 2 slots and 3 for
// the real round-robin popup, 25 in all. The pointers refer to members, so they are valid only
// while this object lives.
std::vector<juce::Component*> RoundRobinControls::popupControls()
{
    std::vector<juce::Component*> controls { &setupInstructionLabel, &fromCaption, &toCaption, &stepsCaption };
    for (auto& s : slotControls)
        controls.insert (controls.end(), { &s.layerButton, &s.learnButton, &s.controllerCaption, &s.controllerField,
                                           &s.parameterLabel, &s.fromSlider, &s.toSlider, &s.stepsBox, &s.resetButton });
    controls.insert (controls.end(), { &realInstructionLabel, &realCountCaption, &realCountBox });
    return controls;
}

// The handlers keep references to the caller's slots, so that array must stay alive and in place
// for as long as they can fire. They run on change notifications only: code that sets a control
// with dontSendNotification has to update the slot itself. Calling this again replaces the earlier
// handlers.
void RoundRobinControls::wirePopupControls (std::array<RoundRobinSlot, 2>& slots, std::function<void()> refreshSummary)
{
    // Each handler holds its own copy of this wrapper, which lets the caller pass an empty
    // function; calling an empty std::function directly would throw.
    auto refresh = [refreshSummary]
    {
        if (refreshSummary)
            refreshSummary();
    };
    // The index pairs row and slot, so row 0 edits slot 0 and row 1 edits slot 1.
    for (size_t i = 0; i < slotControls.size(); ++i)
    {
        auto& c = slotControls[i];
        auto& slot = slots[i];
        // Capturing c and slot by reference binds to the array elements, not to the loop's local
        // names, so both remain usable after the loop ends.
        c.fromSlider.onValueChange = [&c, &slot, refresh]
        {
            // The slider moves in steps of 1, so the cast loses no fraction. From and To are
            // stored independently, and neither handler compares them.
            slot.midiFrom = (int) c.fromSlider.getValue();
            refresh();
        };
        c.toSlider.onValueChange = [&c, &slot, refresh]
        {
            slot.midiTo = (int) c.toSlider.getValue();
            refresh();
        };
        c.stepsBox.onChange = [&c, &slot, refresh]
        {
            slot.steps = c.stepsBox.getSelectedId();
            refresh();
        };
    }
    realCountBox.onChange = [this, refresh]
    {
        // Goes through realCountForId so that an empty selection, id 0, is stored as 1 pass, not
        // 0.
        roundRobinRealCount = realCountForId (realCountBox.getSelectedId());
        refresh();
    };
}
