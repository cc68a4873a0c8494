/*
 * Sets up the round-robin controls, adds them to a panel and connects the popup controls to the
 * slots' data. The constructor gives every control its text, range and start value. addTo puts the
 * popup controls in hidden, using the list from popupControls. wirePopupControls then makes each
 * change write to its slot or to the real pass count and call the summary refresh.
 */
#include "autosampler/RoundRobinControls.h"

#include "autosampler/PanelControlKit.h"

namespace
{
void valueSlider (juce::Slider& slider, double value, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);
    slider.setRange (0.0, 127.0, 1.0);
    // Start values are set silently, so no change handler takes them for user input.
    slider.setValue (value, juce::dontSendNotification);
    slider.setTooltip (tooltip);
}
} // namespace

RoundRobinControls::RoundRobinControls()
{
    roundRobinToggle.setClickingTogglesState (true);
    panel_kit::caption (randomizeCaption, "Randomize sample variations");
    panel_kit::caption (multipleRoundsCaption, "Multiple velocity rounds");
    panel_kit::caption (linkInfoLabel, {});
    panel_kit::segmented ({ &independentButton, &linkedButton }, 7501);
    // One of the two segments has to be on from the start.
    independentButton.setToggleState (true, juce::dontSendNotification);

    for (auto& slot : slotControls)
    {
        slot.layerButton.setTooltip ("Choose which plugin layer this Round Robin slot controls (Dual-Layer only). "
                                     "Switching the layer clears the current parameter assignment for this slot.");
        slot.learnButton.setTooltip ("Click, then move a knob in the plugin UI to assign this slot.");
        panel_kit::caption (slot.controllerCaption, "or CC");
        slot.controllerField.setInputRestrictions (3, "0123456789");
        slot.controllerField.setTextToShowWhenEmpty ("0-127", juce::Colours::grey);
        slot.controllerField.setTooltip (
            "Optional: type a MIDI CC number (0-127) to send into the plugin for this slot instead of using Learn. "
            "Stepped From->To across passes. Clears the learned parameter for this slot.");
        panel_kit::caption (slot.parameterLabel, "(none)");
        valueSlider (slot.fromSlider, 0.0, "Start value (0-127)");
        valueSlider (slot.toSlider, 127.0, "End value (0-127)");
        // Item ids have to equal the step counts, since the change handler stores the selected id
        // as the slot's steps and the reset selects id 3.
        panel_kit::fill (slot.stepsBox, { "2", "3", "4", "5", "6", "7", "8", "9" }, 2, 3);
        slot.stepsBox.setTooltip ("Number of evenly spaced variations per slot (2-9).");
        slot.resetButton.setTooltip ("Reset this slot (clears assigned parameter / CC and range).");
    }
    panel_kit::caption (setupInstructionLabel, {});
    panel_kit::caption (fromCaption, "From");
    panel_kit::caption (toCaption, "To");
    panel_kit::caption (stepsCaption, "Steps");

    panel_kit::caption (realInstructionLabel,
                        "Sample each note several times with no parameter changes. Each pass is tagged rr1, rr2, ...");
    panel_kit::caption (realCountCaption, "Sample each note");
    // The id is the count itself, so selecting by roundRobinRealCount below finds its item,
    // provided the items were added first.
    for (int count = 1; count <= 9; ++count)
        realCountBox.addItem (juce::String (count) + (count == 1 ? " time" : " times"), count);
    realCountBox.setSelectedId (roundRobinRealCount, juce::dontSendNotification);
    realCountBox.setTooltip ("Number of identical passes recorded per note (1-9).");
}

void RoundRobinControls::addTo (juce::Component& panel)
{
    panel_kit::addAll (panel, { &roundRobinToggle, &randomizeCaption, &setupButton, &realRoundRobinButton,
                                &multipleRoundsCaption, &independentButton, &linkedButton, &linkInfoLabel });
    // addChildComponent leaves visibility alone, so these stay hidden until something shows them.
    for (auto* c : popupControls())
        panel.addChildComponent (c);
    panel.addChildComponent (setupCloseButton);
}

std::vector<juce::Component*> RoundRobinControls::popupControls()
{
    // The list points at members of this object and is valid only as long as the object lives. Its
    // order is captions, then each slot's controls, then those for real round robins.
    std::vector<juce::Component*> controls { &setupInstructionLabel, &fromCaption, &toCaption, &stepsCaption };
    for (auto& s : slotControls)
        controls.insert (controls.end(), { &s.layerButton, &s.learnButton, &s.controllerCaption, &s.controllerField,
                                           &s.parameterLabel, &s.fromSlider, &s.toSlider, &s.stepsBox, &s.resetButton });
    controls.insert (controls.end(), { &realInstructionLabel, &realCountCaption, &realCountBox });
    return controls;
}

void RoundRobinControls::wirePopupControls (std::array<RoundRobinSlot, 2>& slots, std::function<void()> refreshSummary)
{
    // Each handler keeps its own copy of the callback; an empty one is allowed and does nothing.
    auto refresh = [refreshSummary]
    {
        if (refreshSummary)
            refreshSummary();
    };
    for (size_t i = 0; i < slotControls.size(); ++i)
    {
        // The handlers keep references to this control set and its slot, not to the loop's
        // variables. The slots array must therefore outlive the controls' callbacks, and this
        // object must stay where it is.
        auto& c = slotControls[i];
        auto& slot = slots[i];
        c.fromSlider.onValueChange = [&c, &slot, refresh]
        {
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
        c.resetButton.onClick = [&c, &slot, refresh]
        {
            // Data and controls are both reset here, because the silent updates below run no
            // handler that would carry one over to the other.
            slot.reset();
            c.parameterLabel.setText ("(none)", juce::dontSendNotification);
            c.controllerField.clear();
            c.fromSlider.setValue (0.0, juce::dontSendNotification);
            c.toSlider.setValue (127.0, juce::dontSendNotification);
            c.stepsBox.setSelectedId (3, juce::dontSendNotification);
            // Written directly for the same reason; it has to agree with the id selected above.
            // The single refresh at the end then sees the finished state.
            slot.steps = 3;
            c.layerButton.setButtonText ("L1");
            refresh();
        };
    }
    realCountBox.onChange = [this, refresh]
    {
        // The mode stays untouched here; only the number of passes follows the box.
        roundRobinRealCount = realCountForId (realCountBox.getSelectedId());
        refresh();
    };
}
