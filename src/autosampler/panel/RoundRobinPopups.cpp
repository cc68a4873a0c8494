/*
 * Opens, fills, lays out and closes the two round-robin popups and writes what the user enters in
 * the slot rows back into the shared slots. A click on a row button stores the mode, closes the
 * other mode's popup and ends in one of the two show methods. These set visibility and texts from
 * the source and layer facts, open a window around a panel of the controls, then place the parts.
 * Closing a window leaves the panel's controls and their values in place. The learn slot is a
 * reference shared with the owner, where a negative number means that no learn runs.
 */
#include "autosampler/panel/RoundRobinPopups.h"
#include "looks/ComponentColours.h"

#include "autosampler/panel/SegmentButtonStyle.h"

namespace
{
// The null test has to come first, since calling an empty std::function throws
// std::bad_function_call.
bool factHolds (const std::function<bool()>& fact)
{
    return fact != nullptr && fact();
}

// Compares first, so a refresh of an open popup that changes nothing leaves the label untouched. A
// real change is set without telling the label's listeners.
void setTextIfDifferent (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

// Layouts run often with an unchanged UI scale; the comparison keeps those from setting the font
// and repainting.
void setFontAndRepaintIfDifferent (juce::Label& label, const juce::Font& font)
{
    if (label.getFont() != font)
    {
        label.setFont (font);
        label.repaint();
    }
}

// A field at y + 2 and the row's height - 4.
juce::Rectangle<int> fieldIn (juce::Rectangle<int> cell)
{
    // A cell at y 10 and 28 high gives a field at y 12 and 24 high. The limits matter for a
    // squeezed cell: at height 3 the field becomes 0 high instead of -1.
    return cell.withTrimmedTop (juce::jmin (2, cell.getHeight())).withHeight (juce::jmax (0, cell.getHeight() - 4));
}

// Destroys the window at once. The destructor can do so, while the close paths hand their window
// to retirePopupWindow because they may still be running inside it.
void closeNow (std::unique_ptr<RrPopupWindow>& window)
{
    if (window == nullptr)
        return;
    // The panel belongs to the controls and lives on, so it is taken out before the window is
    // destroyed.
    window->clearContentComponent();
    window.reset();
}
} // namespace

// Keeps references only: controls, slots, learn slot and lock belong to the owner and must outlive
// this object. No click does anything here until wire has run.
RoundRobinPopups::RoundRobinPopups (RoundRobinControls& c, std::array<RoundRobinSlot, 2>& s, int& learnSlot,
                                    juce::CriticalSection& lock)
    : controls (c), slots (s), roundRobinLearnSlot (learnSlot), pluginAudioLock (lock)
{
}

// Closes the windows directly rather than through the close methods, so the destructor itself runs
// no learnEnded callback and restyles no buttons.
RoundRobinPopups::~RoundRobinPopups()
{
    closeNow (roundRobinSetupWindow);
    closeNow (realRoundRobinWindow);
}

bool RoundRobinPopups::hardware() const
{
    return factHolds (sourceIsHardwareMode);
}

// Hardware rules out a second layer even when one is switched on and loaded. The popup's width,
// the L1/L2 buttons and the help text all depend on this answer, so they have to ask here to agree
// with each other.
bool RoundRobinPopups::secondLayerUsable() const
{
    return ! hardware() && factHolds (secondLayerOn) && factHolds (layer2Loaded);
}

void RoundRobinPopups::summary()
{
    if (updateCaptureSummary)
        updateCaptureSummary();
}

void RoundRobinPopups::status (const juce::String& text)
{
    if (showStatus)
        showStatus (text);
}

void RoundRobinPopups::wire()
{
    auto& c = controls;
    // RoundRobinRow::configure assigns the onClick of the same two row buttons. On shared
    // controls, whichever of the two methods runs last decides where a click goes.
    c.setupButton.onClick = [this] { openRoundRobinParameterSetup(); };
    c.realRoundRobinButton.onClick = [this] { openRealRoundRobinSetup(); };
    c.setupCloseButton.onClick = [this] { closeRoundRobinSetup(); };
    for (int slot = 0; slot < (int) c.slotControls.size(); ++slot)
    {
        auto& row = c.slotControls[(size_t) slot];
        // The slot number is captured by value, so each row's handlers keep their own index after
        // the loop has moved on.
        row.learnButton.onClick = [this, slot]
        {
            if (toggleRoundRobinLearn)
                toggleRoundRobinLearn (slot);
        };
        row.layerButton.onClick = [this, slot] { toggleRoundRobinSlotLayer (slot); };
        // One handler serves typing, leaving the field and Return. A number is therefore stored
        // with every keystroke: typing 74 commits 7 first and then 74.
        const auto commit = [this, slot] { commitRoundRobinCcNumber (slot); };
        row.controllerField.onTextChange = commit;
        row.controllerField.onFocusLost = commit;
        row.controllerField.onReturnKey = commit;
        row.resetButton.onClick = [this, slot] { resetRoundRobinSlot (slot); };
    }
}

// ---- the setup popup ----

void RoundRobinPopups::showRoundRobinPopup()
{
    auto& c = controls;
    // An open popup gets new texts and positions, but its panel size, row visibility and steps
    // stay as they were when it opened. A change of source therefore goes through
    // reopenSetupAfterSourceSwitch, which closes the window first.
    if (roundRobinSetupWindow != nullptr)
    {
        refreshRoundRobinPopupTexts();
        layoutRoundRobinPopup();
        roundRobinSetupWindow->toFront (true);
        return;
    }

    const bool hardwareSource = hardware();
    const bool dualLayer = secondLayerUsable();
    // Three widths can occur: 600 for hardware, 680 for a plug-in and 716 for a plug-in with a
    // usable second layer. The extra 36 is the layer button of 30 and its gap of 6.
    c.roundRobinSetupPanel.setSize ((dualLayer ? 636 : 600) + (hardwareSource ? 0 : 80), setupPopupHeight);

    // Linked to velocity: one variation per velocity layer, at most nine.
    int defaultSteps = 3;
    // Five velocities give 5 steps, twelve give 9, and fewer than two leave the 3. The result
    // fills only slots that have fewer than 2 steps; a slot already at 4 keeps its 4.
    if (c.roundRobinVelocityCombineMode == 1)
        if (const int velocities = velocityCount ? velocityCount() : 0; velocities >= 2)
            defaultSteps = juce::jmin (velocities, 9);

    for (int s = 0; s < (int) slots.size(); ++s)
    {
        auto& row = c.slotControls[(size_t) s];
        auto& slot = slots[(size_t) s];
        row.learnButton.setVisible (! hardwareSource);
        row.parameterLabel.setVisible (! hardwareSource);
        row.controllerCaption.setVisible (true);
        row.controllerField.setVisible (true);
        row.layerButton.setVisible (dualLayer);
        // This changes the slot itself, beyond the display: with no layer button to switch it
        // back, a slot left on layer 2 would stay aimed at a layer that is not usable.
        if (! dualLayer)
            slot.targetLayer = 1;
        updateRoundRobinSlotLayerLabel (s);
        showControllerTexts (s);
        for (juce::Component* v : { (juce::Component*) &row.fromSlider, (juce::Component*) &row.toSlider,
                                    (juce::Component*) &row.stepsBox })
            v->setVisible (true);
        // The limit applies to the box alone. A slot with 12 steps shows 9 and keeps its 12, while
        // a slot with 0 or 1 is rewritten to the default below.
        int shownSteps = juce::jmin (slot.steps, 9);
        if (slot.steps < 2)
        {
            slot.steps = defaultSteps;
            shownSteps = defaultSteps;
        }
        row.stepsBox.setSelectedId (shownSteps, juce::dontSendNotification);
        row.resetButton.setVisible (true);
    }

    c.setupInstructionLabel.setVisible (true);
    refreshRoundRobinPopupTexts();
    c.setupCloseButton.setVisible (false);
    for (auto* header : { &c.fromCaption, &c.toCaption, &c.stepsCaption })
        header->setVisible (true);

    auto window = RrPopupWindow::open ("Round Robin", c.roundRobinSetupPanel);
    window->closeCallback = [this] { closeRoundRobinSetup(); };
    retirePopupWindow (std::move (roundRobinSetupWindow));
    roundRobinSetupWindow = std::move (window);
    // Has to come after the window is stored in the member, because the layout returns at once
    // while that pointer is null.
    layoutRoundRobinPopup();
    updateRoundRobinSetupButtons();
}

// Fills one row from its slot; the caller guarantees a valid index. Hardware and plug-in keep
// separate controller numbers, so after a source switch the field shows the other number and
// neither is lost. A negative number means no controller and shows as an empty field.
void RoundRobinPopups::showControllerTexts (int s)
{
    auto& row = controls.slotControls[(size_t) s];
    const auto& slot = slots[(size_t) s];
    const bool hardwareSource = hardware();
    const int controller = hardwareSource ? slot.hardwareMidiCc : slot.pluginMidiCc;
    setTextIfDifferent (row.controllerCaption, hardwareSource ? "MIDI CC" : "or CC");
    const auto fieldText = controller >= 0 ? juce::String (controller) : juce::String();
    // The false suppresses the change message. Otherwise onTextChange would commit the text that
    // was just taken from the slot.
    if (row.controllerField.getText() != fieldText)
        row.controllerField.setText (fieldText, false);
    if (hardwareSource)
    {
        row.controllerField.setTooltip ("Controller number (0-127) that Brindlex will automate on your synth during "
                                        "autosampling (sent on the MIDI output chosen in the hardware strip).");
        return;
    }
    row.controllerField.setTooltip ("Optional: type a MIDI CC number (0-127) to send into the plugin for this slot "
                                    "instead of using Learn. Stepped From->To across passes. Clears the learned "
                                    "parameter for this slot.");
    // A typed controller wins over a learned name: number 74 shows (CC 74), -1 with a name shows
    // the name, and -1 without one shows (none).
    setTextIfDifferent (row.parameterLabel, slot.pluginMidiCc >= 0
                                                ? "(CC " + juce::String (slot.pluginMidiCc) + ")"
                                                : (slot.parameterName.isNotEmpty() ? slot.parameterName
                                                                                    : juce::String ("(none)")));
}

// Used by the window's close callback, by the row's switch and by the change to mode 1. Callers do
// not check first whether the popup is open.
void RoundRobinPopups::closeRoundRobinSetup()
{
    // Without this the learn would keep running after the popup that shows it has gone.
    endRoundRobinLearn();
    // This may run inside the window's own close button or key handling.
    retirePopupWindow (std::move (roundRobinSetupWindow));
    updateRoundRobinSetupButtons();
}

// Picks the help text by the first case that holds: hardware source, no layer 1 instrument,
// instrument in process, instrument in the isolated host. The last two allow Learn; in the first
// two the Learn buttons of both rows are disabled.
void RoundRobinPopups::refreshRoundRobinPopupTexts()
{
    auto& c = controls;
    juce::String text;
    bool learnUsable = false;
    if (hardware())
        text = "Enter a MIDI CC number (0-127) for each slot, then set From, To, and Steps. During autosampling, "
               "Brindlex sends those CC messages to your synth using the MIDI output you selected above.";
    else if (! factHolds (layer1Loaded))
        text = "Load a plugin first to use Round Robin Learn.";
    else if (! factHolds (layer1Isolated))
    {
        text = "Assign plugin parameters with Learn, set value range (0-127) and steps.";
        if (secondLayerUsable())
            text << " Dual-Layer: pick L1 or L2 per slot to choose which plugin a knob belongs to.";
        learnUsable = true;
    }
    else
    {
        text = "Click Learn, then move a control in the plugin window. Set From, To, and Steps. Batch export: "
               "in-process VST3/AU/CLAP; not isolated host.";
        if (secondLayerUsable())
            text << " Dual-Layer: switch L1/L2 per slot to target the right plugin.";
        learnUsable = true;
    }
    setTextIfDifferent (c.setupInstructionLabel, text);
    // An unset uiScale counts as 1.0; at 1.5 the font height becomes 19.5.
    setFontAndRepaintIfDifferent (c.setupInstructionLabel, juce::Font (13.0f * (uiScale ? uiScale() : 1.0f)));
    for (auto& row : c.slotControls)
        row.learnButton.setEnabled (learnUsable);
}

// Cuts the panel from the top down and each row from the left, every part coming off what the
// earlier ones left over, so the order of the cuts is the order on screen. A row needs 552 for
// hardware, 636 for a plug-in and 672 with the layer button. The panel offers 572, 652 and 688
// after its margins of 28.
void RoundRobinPopups::layoutRoundRobinPopup()
{
    if (roundRobinSetupWindow == nullptr)
        return;
    auto& c = controls;
    const bool hardwareSource = hardware();
    const bool dualLayer = secondLayerUsable();
    auto& panel = c.roundRobinSetupPanel;
    const int width = juce::jmax (0, panel.getWidth() - 28);
    auto area = juce::Rectangle<int> (14, 14, width, juce::jmax (0, panel.getHeight() - 28));
    // Every size below is the most a part takes of what is left.
    c.setupCloseButton.setBounds ({});
    c.setupInstructionLabel.setBounds (area.removeFromTop (54));
    area.removeFromTop (6);

    // The captions stand over the From, To and Steps columns of the rows.
    auto captions = area.removeFromTop (14);
    area.removeFromTop (4);
    // This offset must equal what a row places before its From slider. For a plug-in that is 52 +
    // 6 + 30 + 4 + 44 + 6 + 130 + 6 = 278, for hardware the block of 194, and the layer button
    // adds 30 + 6. A width changed in the rows must be changed here too, or the captions drift off
    // their columns.
    captions.removeFromLeft ((hardwareSource ? 194 : 278) + (dualLayer ? 36 : 0));
    c.fromCaption.setBounds (captions.removeFromLeft (110));
    captions.removeFromLeft (6);
    c.toCaption.setBounds (captions.removeFromLeft (110));
    captions.removeFromLeft (6);
    c.stepsCaption.setBounds (captions.removeFromLeft (60));

    for (auto& row : c.slotControls)
    {
        // setupPopupHeight leaves 146 inside the margins. Help text, captions and gaps take 78 and
        // two rows of 28 + 4 take 64, so one more row needs a taller popup.
        auto line = area.removeFromTop (28);
        area.removeFromTop (4);
        if (dualLayer)
        {
            row.layerButton.setBounds (line.removeFromLeft (30));
            line.removeFromLeft (6);
        }
        else
            row.layerButton.setBounds ({});
        if (! hardwareSource)
        {
            row.learnButton.setBounds (line.removeFromLeft (52));
            line.removeFromLeft (6);
            row.controllerCaption.setBounds (line.removeFromLeft (30));
            line.removeFromLeft (4);
            row.controllerField.setBounds (fieldIn (line.removeFromLeft (44)));
            line.removeFromLeft (6);
            row.parameterLabel.setBounds (line.removeFromLeft (130));
            line.removeFromLeft (6);
        }
        else
        {
            // The caption and its gap take 66 of the block, which leaves the field 128 wide. Learn
            // button and parameter label get no bounds in this case, as showRoundRobinPopup hides
            // them for hardware.
            auto block = line.removeFromLeft (194);
            row.controllerCaption.setBounds (block.removeFromLeft (58));
            block.removeFromLeft (8);
            row.controllerField.setBounds (fieldIn (block));
        }
        row.fromSlider.setBounds (line.removeFromLeft (110));
        line.removeFromLeft (6);
        row.toSlider.setBounds (line.removeFromLeft (110));
        line.removeFromLeft (6);
        row.stepsBox.setBounds (line.removeFromLeft (60));
        line.removeFromLeft (6);
        row.resetButton.setBounds (line.removeFromLeft (60));
    }
}

// Layer 2 is blue with white text, layer 1 light grey with dark text. Any targetLayer other than 2
// is shown as L1.
void RoundRobinPopups::updateRoundRobinSlotLayerLabel (int slot)
{
    if (! juce::isPositiveAndBelow (slot, (int) slots.size()))
        return;
    auto& button = controls.slotControls[(size_t) slot].layerButton;
    const bool second = slots[(size_t) slot].targetLayer == 2;
    button.setButtonText (second ? "L2" : "L1"); // repaints only on a change
    setColours (button, { { juce::TextButton::buttonColourId, juce::Colour (second ? 0xff2563ebu : 0xfff0f0f3u) },
                          { juce::TextButton::textColourOffId, juce::Colour (second ? 0xffffffffu : 0xff1b1b1du) } });
}

// Callers may run this at any time: with no learn running it returns before it touches a button or
// tells the owner.
void RoundRobinPopups::endRoundRobinLearn()
{
    if (roundRobinLearnSlot < 0)
        return;
    // A slot number beyond the array skips the button but still ends the learn below.
    if (juce::isPositiveAndBelow (roundRobinLearnSlot, (int) slots.size()))
    {
        auto& learn = controls.slotControls[(size_t) roundRobinLearnSlot].learnButton;
        learn.setButtonText ("Learn");
        setColourOf (learn, juce::TextButton::buttonColourId, juce::Colour (0xfff7f6f3));
    }
    // Cleared before the callback, so an owner that reads the slot there finds no learn, and a
    // nested call of this method returns at once.
    roundRobinLearnSlot = -1;
    if (learnEnded)
        learnEnded();
}

// Puts only the learned parameter back to unassigned, with index -1 and a plain range of 0 to 1.
// Controller numbers, target layer and steps stay. There is no index check here; callers make it.
void RoundRobinPopups::clearLearnedParameter (int s)
{
    auto& slot = slots[(size_t) s];
    slot.parameterIndex = -1;
    slot.clapMapped = false;
    slot.clapParamId = 0;
    slot.clapPlainMin = 0.0;
    slot.clapPlainMax = 1.0;
    slot.parameterName.clear();
}

void RoundRobinPopups::toggleRoundRobinSlotLayer (int s)
{
    if (! juce::isPositiveAndBelow (s, (int) slots.size()))
        return;
    auto& slot = slots[(size_t) s];
    // Asked only on the way to layer 2, so a slot can go back to layer 1 even after the second
    // instrument has been unloaded.
    if (slot.targetLayer != 2 && ! factHolds (layer2Loaded))
    {
        status ("Load a plugin in Layer 2 first to route this Round Robin slot to it.");
        updateRoundRobinSlotLayerLabel (s);
        return;
    }
    slot.targetLayer = slot.targetLayer == 2 ? 1 : 2;
    // A learned parameter belongs to the plug-in of the layer just left and means nothing on the
    // other one, so it is dropped. A typed controller number is kept.
    if (slot.parameterIndex >= 0 || slot.clapMapped)
    {
        // Copied before the clearing empties the name, because the status text still mentions it.
        const auto previous = slot.parameterName;
        clearLearnedParameter (s);
        controls.slotControls[(size_t) s].parameterLabel.setText ("(none)", juce::dontSendNotification);
        status ("Cleared previous mapping (" + previous + "). Click Learn and move a knob on Layer "
                + juce::String (slot.targetLayer) + ".");
    }
    updateRoundRobinSlotLayerLabel (s);
    summary();
}

// Stores the field in the controller number of the current source, and an empty field as -1. For a
// plug-in source a number and a learned parameter exclude each other, so entering a number drops
// the parameter.
void RoundRobinPopups::commitRoundRobinCcNumber (int s)
{
    if (! juce::isPositiveAndBelow (s, (int) slots.size()))
        return;
    auto& row = controls.slotControls[(size_t) s];
    auto& slot = slots[(size_t) s];
    const bool hardwareSource = hardware();
    const auto text = row.controllerField.getText().trim();
    if (text.isNotEmpty())
    {
        // 200 becomes 127 and -5 becomes 0. Text that does not begin with a number reads as 0.
        const int number = juce::jlimit (0, 127, text.getIntValue());
        (hardwareSource ? slot.hardwareMidiCc : slot.pluginMidiCc) = number;
        // Writes back only when clamping or trimming changed the text, and without a change
        // message, which would start this commit again.
        if (row.controllerField.getText() != juce::String (number))
            row.controllerField.setText (juce::String (number), false);
        if (! hardwareSource)
        {
            if (slot.parameterIndex >= 0 || slot.clapMapped)
            {
                // The learn ends before the lock is taken, so the owner's learnEnded callback does
                // not run while pluginAudioLock is held. The lock covers the clearing alone.
                endRoundRobinLearn();
                const juce::ScopedLock held (pluginAudioLock);
                clearLearnedParameter (s);
            }
            row.parameterLabel.setText ("(CC " + juce::String (number) + ")", juce::dontSendNotification);
        }
    }
    else
    {
        (hardwareSource ? slot.hardwareMidiCc : slot.pluginMidiCc) = -1;
        // The field may be empty because the slot works with a learned parameter, so a name that
        // is still there is shown again.
        if (! hardwareSource)
            row.parameterLabel.setText (slot.parameterName.isNotEmpty() ? slot.parameterName : juce::String ("(none)"),
                                        juce::dontSendNotification);
    }
    summary();
}

// Brings slot and row back in step. The widgets are set without notification and so write nothing
// to the slot; its values come from reset and from the explicit 3 steps, which match the id
// selected in the box.
void RoundRobinPopups::resetRoundRobinSlot (int s)
{
    if (! juce::isPositiveAndBelow (s, (int) slots.size()))
        return;
    auto& slot = slots[(size_t) s];
    slot.reset();
    slot.steps = 3;
    auto& row = controls.slotControls[(size_t) s];
    row.parameterLabel.setText ("(none)", juce::dontSendNotification);
    row.controllerField.setText ({}, false);
    row.fromSlider.setValue (0.0, juce::dontSendNotification);
    row.toSlider.setValue (127.0, juce::dontSendNotification);
    row.stepsBox.setSelectedId (3, juce::dontSendNotification);
    updateRoundRobinSlotLayerLabel (s);
    summary();
    if (roundRobinSetupWindow != nullptr)
        layoutRoundRobinPopup();
}

// ---- the real round-robin popup ----

void RoundRobinPopups::showRoundRobinRealPopup()
{
    auto& c = controls;
    // An open popup keeps its count box as it stands. RoundRobinRow::linkRoundRobinToVelocity sets
    // that box itself before it asks for the popup.
    if (realRoundRobinWindow != nullptr)
    {
        layoutRealRoundRobinPopup();
        realRoundRobinWindow->toFront (true);
        return;
    }
    // The limit is for display: a count of 12 shows 9 and one of 0 shows 1, while
    // roundRobinRealCount is not written.
    c.realCountBox.setSelectedId (juce::jlimit (1, 9, c.roundRobinRealCount), juce::dontSendNotification);
    for (juce::Component* v : { (juce::Component*) &c.realInstructionLabel, (juce::Component*) &c.realCountCaption,
                                (juce::Component*) &c.realCountBox })
        v->setVisible (true);
    c.realRoundRobinPanel.setSize (realPopupWidth, realPopupHeight);
    realRoundRobinWindow = RrPopupWindow::open ("Real round robin", c.realRoundRobinPanel);
    realRoundRobinWindow->closeCallback = [this] { closeRealRoundRobinPopup(); };
    layoutRealRoundRobinPopup();
    updateRoundRobinSetupButtons();
}

// Has no learn to end, since learning belongs to the setup popup.
void RoundRobinPopups::closeRealRoundRobinPopup()
{
    retirePopupWindow (std::move (realRoundRobinWindow));
    updateRoundRobinSetupButtons();
}

// At the popup's fixed size the parts take 88 of the 122 inside the margins in height, and 150 +
// 10 + 150 = 310 of 398 in width.
void RoundRobinPopups::layoutRealRoundRobinPopup()
{
    if (realRoundRobinWindow == nullptr)
        return;
    auto& c = controls;
    const float scale = uiScale ? uiScale() : 1.0f;
    setFontAndRepaintIfDifferent (c.realInstructionLabel, juce::Font (13.0f * scale));
    setFontAndRepaintIfDifferent (c.realCountCaption, juce::Font (12.0f * scale));
    auto& panel = c.realRoundRobinPanel;
    auto area = juce::Rectangle<int> (16, 14, juce::jmax (0, panel.getWidth() - 32), juce::jmax (0, panel.getHeight() - 28));
    c.realInstructionLabel.setBounds (area.removeFromTop (48));
    area.removeFromTop (12);
    auto line = area.removeFromTop (28);
    c.realCountCaption.setBounds (line.removeFromLeft (150));
    line.removeFromLeft (10);
    c.realCountBox.setBounds (line.removeFromLeft (150));
}

// ---- the row ----

void RoundRobinPopups::openRoundRobinParameterSetup()
{
    auto& c = controls;
    if (! c.roundRobinToggle.getToggleState())
        return;
    if (c.roundRobinMode != 0)
    {
        // Stored before the other popup is closed, because closing already restyles the row's
        // buttons from this mode.
        c.roundRobinMode = 0;
        closeRealRoundRobinPopup();
    }
    updateRoundRobinSetupButtons();
    summary();
    showRoundRobinPopup();
}

void RoundRobinPopups::openRealRoundRobinSetup()
{
    auto& c = controls;
    if (! c.roundRobinToggle.getToggleState())
        return;
    if (c.roundRobinMode != 1)
    {
        c.roundRobinMode = 1;
        // Closing the setup popup also ends a learn, so none goes on in the real round-robin mode.
        closeRoundRobinSetup();
    }
    updateRoundRobinSetupButtons();
    summary();
    showRoundRobinRealPopup();
}

// Switching on opens no popup; it only brings up the row's buttons, and a click on one of them
// opens its window.
void RoundRobinPopups::onRoundRobinToggled()
{
    if (! controls.roundRobinToggle.getToggleState())
    {
        controls.roundRobinToggle.setToggleState (false, juce::dontSendNotification);
        closeRoundRobinSetup();
        closeRealRoundRobinPopup();
    }
    updateRoundRobinSetupButtons();
}

// Derives text, highlight and visibility of both row buttons from the current state, so it can be
// called after any change and as often as needed. The short texts are for Expert mode with
// velocity layers on. Mode 0 marks the setup button and any other mode the real round-robin
// button.
void RoundRobinPopups::updateRoundRobinSetupButtons()
{
    auto& c = controls;
    // Easy mode hides the switch without turning it off, so its state alone would leave the two
    // buttons standing there.
    const bool shown = c.roundRobinToggle.isVisible() && c.roundRobinToggle.getToggleState();
    const bool compact = shown && ! factHolds (easyWorkflowMode) && factHolds (velocityLayersEnabled);
    const bool hardwareSource = hardware();
    // setButtonText repaints only on a change.
    if (hardwareSource)
    {
        c.setupButton.setButtonText (compact ? "RR setup" : "Round Robin setup...");
        c.setupButton.setTooltip ("MIDI CC Round Robin: enter MIDI CC numbers (0-127) and value ranges for your external synth.");
    }
    else
    {
        c.setupButton.setButtonText (compact ? "MIDI CC" : "MIDI CC mapping...");
        c.setupButton.setTooltip ("MIDI CC Round Robin: Learn a plugin parameter or type a MIDI CC per slot, then set "
                                  "ranges and steps.");
    }
    c.realRoundRobinButton.setButtonText (compact ? "Real RR" : "Real round robin...");
    styleSegmentButton (c.setupButton, c.roundRobinMode == 0);
    styleSegmentButton (c.realRoundRobinButton, c.roundRobinMode != 0);
    c.setupButton.setVisible (shown);
    c.realRoundRobinButton.setVisible (shown);
}

void RoundRobinPopups::updateRoundRobinControlsForMode()
{
    const bool easy = factHolds (easyWorkflowMode);
    // Has to precede the button updates below, which read the switch's visibility.
    controls.roundRobinToggle.setVisible (! easy);
    if (easy)
    {
        endRoundRobinLearn();
        retirePopupWindow (std::move (roundRobinSetupWindow));
        updateRoundRobinSetupButtons();
        retirePopupWindow (std::move (realRoundRobinWindow));
        updateRoundRobinSetupButtons();
    }
    updateRoundRobinSetupButtons();
}

void RoundRobinPopups::reopenSetupAfterSourceSwitch()
{
    endRoundRobinLearn();
    // A popup that was closed stays closed; only the learn ends.
    if (roundRobinSetupWindow == nullptr)
        return;
    endRoundRobinLearn();
    // The old window must be gone from the member before the next show, which would otherwise just
    // refresh it with the rows and width of the former source.
    retirePopupWindow (std::move (roundRobinSetupWindow));
    updateRoundRobinSetupButtons();
    showRoundRobinPopup();
}
