/*
 * Styles the round-robin row and the capture option switches, connects their clicks and carries
 * out the row's mode changes. Click handlers write the shared controls and slots first and then
 * run the owner's callbacks, so these see the new state; popups are opened and closed through such
 * callbacks. Mode 0 stands for parameter setup and 1 for real round robin, while combine mode 0 is
 * independent and 1 linked to velocity. configure has to run before the row reacts to clicks, and
 * showLinkState later draws the link controls from a state handed to it.
 */
#include "autosampler/panel/RoundRobinRow.h"
#include "looks/ComponentColours.h"
#include "looks/ThemePalette.h"

#include "autosampler/panel/PanelControlKit.h"
#include "autosampler/panel/SegmentButtonStyle.h"
#include "autosampler/pluginknowledge/CallIfSet.h"

// A warning looks the same in both themes; only the muted colour depends on the theme.
juce::uint32 roundRobinLinkInfoArgb (bool warning, bool darkTheme)
{
    if (warning)
        return roundRobinLinkWarningArgb;
    // Being static, the colour is taken from the palette on the first call without a warning, and
    // later calls do not build the palette again.
    static const juce::uint32 darkMuted = buildDarkThemePalette().textMuted;
    return darkTheme ? darkMuted : roundRobinLinkMutedLightArgb;
}

// Holds references, so controls, options and slots must outlive the row. Nothing is styled or
// connected before configure.
RoundRobinRow::RoundRobinRow (RoundRobinControls& c, CaptureOptionControls& o, std::array<RoundRobinSlot, 2>& s)
    : controls (c), options (o), slots (s)
{
}

void RoundRobinRow::configure()
{
    // Captures this and looks the callback up at click time, so the owner may set
    // updateCaptureSummary after configure has run.
    const auto summary = [this] { callIfSet (updateCaptureSummary); };

    // 1. - 3. The switch and the popup buttons.
    auto& toggle = controls.roundRobinToggle;
    // The button flips its own state before onClick runs, so onRoundRobinToggled already reads the
    // new state.
    toggle.setClickingTogglesState (true);
    toggle.setButtonText ("Round Robin");
    panel_kit::switchColours (toggle);
    toggle.setTooltip ("Round robin: vary up to three parameters (plugin MIDI CCs or learned controls) across separate "
                       "render passes so each key yields multiple timbral variants. Use the setup button beside this row "
                       "to map slots.");
    toggle.onClick = [this] { onRoundRobinToggled(); };
    for (auto* b : { &controls.setupButton, &controls.realRoundRobinButton })
    {
        setColours (*b, { { juce::TextButton::buttonColourId, juce::Colour (0xfff7f6f3u) },
                          { juce::TextButton::textColourOffId, juce::Colour (0xff1a1a18u) } });
    }
    controls.setupButton.onClick = [this] { openRoundRobinParameterSetup(); };
    controls.realRoundRobinButton.setTooltip ("Real Round Robin: sample the same note several times (1-9) with no "
                                              "parameter changes. Useful for analog hardware or plugins whose own "
                                              "round-robin/voice variation differs each note.");
    controls.realRoundRobinButton.onClick = [this] { openRealRoundRobinSetup(); };

    // 4. The real round-robin popup's content; its selector writes the
    // count. The popup's light text colours come with its window: on the
    // panel these follow the theme.
    controls.realInstructionLabel.setJustificationType (juce::Justification::topLeft);
    controls.realCountCaption.setJustificationType (juce::Justification::centredRight);
    panel_kit::comboColours (controls.realCountBox, 0xff1b1b1d, 0xfff0f0f3, 0xffc0c0c4, 0xff1b1b1d);
    controls.realCountBox.setSelectedId (RoundRobinControls::realCountForId (controls.roundRobinRealCount),
                                         juce::dontSendNotification);

    // 5. The two captions.
    for (auto* caption : { &controls.multipleRoundsCaption, &controls.randomizeCaption })
    {
        setColourOf (*caption, juce::Label::textColourId, juce::Colour (0xff8a8985u));
        // Clicks on the caption pass through to whatever lies beneath it.
        caption->setInterceptsMouseClicks (false, false);
    }

    // 6. Independent / Linked to Vel. and the hint.
    controls.independentButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    controls.linkedButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    controls.independentButton.setTooltip ("Independent: each velocity layer is rendered with every round-robin variant "
                                           "(velocity x RR). Full RR is kept; more samples.");
    controls.linkedButton.setTooltip ("Linked to velocity: velocity layer 1 uses RR variant 1, layer 2 uses RR 2, and so "
                                      "on. Opens Round Robin setup with Steps set to the velocity-layer count. Filenames "
                                      "and export formats only show velocity tags - no rr suffix.");
    controls.independentButton.onClick = [this] { selectRoundRobinIndependent(); };
    controls.linkedButton.onClick = [this] { linkRoundRobinToVelocity(); };
    auto& hint = controls.linkInfoLabel;
    setColourOf (hint, juce::Label::textColourId, juce::Colour (0xff8a8985u));
    hint.setJustificationType (juce::Justification::centredLeft);
    hint.setInterceptsMouseClicks (false, false);
    // Shows the stored mode from the start. A click on the half that is already active does not
    // restyle anything, so the first highlight has to be set here.
    styleCombineMode();

    // 7. - 9. The capture options.
    const auto option = [] (juce::ToggleButton& toggle, const char* tooltip, std::function<void()> onClick)
    {
        toggle.setClickingTogglesState (true);
        panel_kit::switchColours (toggle);
        toggle.setTooltip (tooltip);
        toggle.onClick = std::move (onClick);
    };
    options.zoneSmoothingToggle.setButtonText ("Zone Smoothing");
    option (options.zoneSmoothingToggle,
            "Offline: reduce audible jumps between multisample zones with subtle per-zone corrections (planned).", summary);
    option (options.extendedGapToggle,
            "Slow-player mode for offline autosampling: longer gap between notes, full note-off/panic between keys, and "
            "extra disk-streaming settle (like BBC SO / Kontakt). Turn on if some notes are cut off or near-silent (e.g. "
            "Pianoteq, unknown orchestral libraries). Many Spitfire/NI/EW plugins enable this automatically.",
            summary);
    option (options.monoToggle,
            "Capture plugin output as true mono (1 channel) instead of stereo. Stereo is default. Changing this "
            "re-prepares the loaded plugin bus layout.",
            [this]
            {
                // The plug-ins are prepared for the new channel count first, so the summary is
                // refreshed after the layout change.
                callIfSet (repreparePluginsForCaptureChannelLayout);
                callIfSet (updateCaptureSummary);
            });
}

// Highlight and toggle state both follow the combine mode, so they cannot disagree. Setting the
// state without notification keeps the buttons' onClick from running.
void RoundRobinRow::styleCombineMode()
{
    styleSegmentButton (controls.independentButton, controls.roundRobinVelocityCombineMode == 0);
    styleSegmentButton (controls.linkedButton, controls.roundRobinVelocityCombineMode == 1);
    controls.independentButton.setToggleState (controls.roundRobinVelocityCombineMode == 0, juce::dontSendNotification);
    controls.linkedButton.setToggleState (controls.roundRobinVelocityCombineMode == 1, juce::dontSendNotification);
}

// Switching off ends a learn before its window closes, then closes both popups. Either way the
// owner hears of the switch next, and the panel is laid out last, after the buttons and link
// controls have been updated.
void RoundRobinRow::onRoundRobinToggled()
{
    const bool on = controls.roundRobinToggle.getToggleState();
    if (! on)
    {
        controls.roundRobinToggle.setToggleState (false, juce::dontSendNotification);
        callIfSet (endRoundRobinLearn);
        callIfSet (closeRoundRobinSetupWindow);
        callIfSet (closeRealRoundRobinWindow);
    }
    if (roundRobinSwitched)
        roundRobinSwitched (on);
    callIfSet (updateRoundRobinSetupButtons);
    callIfSet (updateRoundRobinLinkControls);
    callIfSet (updateCaptureSummary);
    callIfSet (layoutPanel);
}

void RoundRobinRow::openRoundRobinParameterSetup()
{
    openSetupForMode (0);
}

void RoundRobinRow::openRealRoundRobinSetup()
{
    openSetupForMode (1);
}

// Shared path of both row buttons; it does nothing while the switch is off. A click in the current
// mode closes nothing and just asks for its popup again.
void RoundRobinRow::openSetupForMode (int mode)
{
    if (! controls.roundRobinToggle.getToggleState())
        return;
    if (controls.roundRobinMode != mode)
    {
        // Stored before any callback runs, so the ones that close windows and update the buttons
        // find the new mode.
        controls.roundRobinMode = mode;
        // The other mode's popup goes, with a learn the setup popup ran.
        if (mode == 1)
        {
            callIfSet (endRoundRobinLearn);
            callIfSet (closeRoundRobinSetupWindow);
        }
        else
        {
            callIfSet (closeRealRoundRobinWindow);
        }
    }
    callIfSet (updateRoundRobinSetupButtons);
    callIfSet (updateCaptureSummary);
    callIfSet (mode == 1 ? showRoundRobinRealPopup : showRoundRobinPopup);
}

// Steps or a count set by an earlier link stay as they are; going back to independent does not
// restore the former values.
void RoundRobinRow::selectRoundRobinIndependent()
{
    if (controls.roundRobinVelocityCombineMode == 0)
        return;
    controls.roundRobinVelocityCombineMode = 0;
    styleCombineMode();
    callIfSet (updateRoundRobinLinkControls);
    callIfSet (updateCaptureSummary);
    callIfSet (layoutPanel);
}

// Unlike the independent button, this one also works when its mode is already active: a second
// click takes the steps from the current velocity list again and asks for the popup.
void RoundRobinRow::linkRoundRobinToVelocity()
{
    const int velocityCount = planSettings ? (int) parseVelocityList (planSettings()).size() : 0;
    // With no positive step count the existing steps and count stay untouched, but the link itself
    // and the popup still go ahead.
    if (const int steps = linkedRoundRobinStepCount (velocityCount); steps > 0)
    {
        if (controls.roundRobinMode == 1)
        {
            controls.roundRobinRealCount = steps;
            controls.realCountBox.setSelectedId (steps, juce::dontSendNotification);
        }
        else
        {
            // Slots and boxes are written separately, because boxes set without notification do
            // not pass their value on to the slots.
            for (auto& slot : slots)
                slot.steps = steps;
            for (auto& slot : controls.slotControls)
                slot.stepsBox.setSelectedId (steps, juce::dontSendNotification);
        }
        callIfSet (updateCaptureSummary);
    }
    // The summary above still ran with the old combine mode, so it is refreshed once more after
    // the mode has changed. If the link was already active, neither buttons nor layout need work.
    if (controls.roundRobinVelocityCombineMode != 1)
    {
        controls.roundRobinVelocityCombineMode = 1;
        styleCombineMode();
        callIfSet (updateRoundRobinLinkControls);
        callIfSet (updateCaptureSummary);
        callIfSet (layoutPanel);
    }
    // Comes last, so the popup opens on the new steps and combine mode.
    callIfSet (controls.roundRobinMode == 1 ? showRoundRobinRealPopup : showRoundRobinPopup);
}

// Only displays: it changes no mode and runs no owner callback, so it can be called on every
// refresh. The highlight comes from the flags in the given state, whereas styleCombineMode reads
// the stored combine mode.
void RoundRobinRow::showLinkState (const RoundRobinLinkState& link, bool darkTheme)
{
    auto& independent = controls.independentButton;
    auto& linked = controls.linkedButton;
    independent.setVisible (link.shown);
    linked.setVisible (link.shown);
    controls.linkInfoLabel.setVisible (link.shown);
    // The hint is emptied so that no old text is left behind. Button texts and highlights keep
    // their last values until the controls are shown again.
    if (! link.shown)
    {
        controls.linkInfoLabel.setText ({}, juce::dontSendNotification);
        return;
    }
    if (independent.getButtonText() != roundRobinIndependentButtonText)
        independent.setButtonText (roundRobinIndependentButtonText);
    if (linked.getButtonText() != roundRobinLinkedButtonText)
        linked.setButtonText (roundRobinLinkedButtonText);
    styleSegmentButton (independent, link.independentSelected);
    styleSegmentButton (linked, link.linkedSelected);
    independent.setToggleState (link.independentSelected, juce::dontSendNotification);
    linked.setToggleState (link.linkedSelected, juce::dontSendNotification);
    // The linked button stays usable even when the hint is a warning.
    linked.setEnabled (true);
    linked.setTooltip (roundRobinLinkedTooltip);
    controls.linkInfoLabel.setText (link.infoText, juce::dontSendNotification);
    controls.linkInfoLabel.setColour (juce::Label::textColourId,
                                      juce::Colour (roundRobinLinkInfoArgb (link.infoIsWarning, darkTheme)));
    // The caption is replaced only when the state carries one; otherwise the earlier text stays.
    if (link.setsRoundRobinCaption)
        controls.randomizeCaption.setText (link.roundRobinCaption, juce::dontSendNotification);
}
