/*
 * Derives visibility, enablement, dimming and tooltips of the global options and the split rows
 * from a SplitCaptureState, fetched anew through the `state` callback on each refresh.
 * `updateSplitCaptureRows` is the full pass and calls the narrower refreshers, which can also run
 * on their own. Nothing here listens to the controls, so the owner has to call in after a change.
 * No slider value is written, so the global settings are still there when Split ends.
 */
#include "autosampler/panel/CaptureOptionRows.h"

#include "autosampler/panel/SegmentButtonStyle.h"

bool isSplitActive (const SplitCaptureState& state)
{
    // Play mode 1 counts for nothing while the second layer is off, in Easy mode or with a
    // hardware source.
    return ! state.easyWorkflowMode && ! state.sourceIsHardwareMode && state.secondLayerOn && state.dualLayerPlayMode == 1;
}

CaptureOptionRows::CaptureOptionRows (CaptureOptionControls& o, SplitCaptureRows& rows) : options (o), splitRows (rows) {}

SplitCaptureState CaptureOptionRows::current() const
{
    // Without a callback the default state applies; it has Easy mode on, so Split counts as
    // inactive.
    return state ? state() : SplitCaptureState {};
}

void CaptureOptionRows::updateSplitCaptureRows()
{
    const bool split = splitActive();
    for (auto* caption : { &splitRows.lengthCaption, &splitRows.loopModeCaption, &splitRows.monoCaption,
                           &splitRows.releaseFadeCaption })
        caption->setVisible (split);
    // The casts give the braced list a single element type, which a range-for over different
    // component classes needs.
    for (auto& row : splitRows.rows)
        for (juce::Component* c : { (juce::Component*)&row.caption, (juce::Component*)&row.sustainCaption,
                                    (juce::Component*)&row.sustain, (juce::Component*)&row.loop,
                                    (juce::Component*)&row.oneShot, (juce::Component*)&row.fadeCaption,
                                    (juce::Component*)&row.fade, (juce::Component*)&row.mono })
            c->setVisible (split);
    // Stays hidden whether or not Split is active.
    splitRows.lastL1NoteToggle.setVisible (false);

    // The per-layer fades apply to the short tail only.
    const bool layerFadesApply = split && options.shortTailButton.getToggleState();
    for (auto& row : splitRows.rows)
    {
        // Only the caption is dimmed here; the fade slider gets its alpha and enabled state in
        // `updateSustainAndTailControls`.
        row.fadeCaption.setAlpha (layerFadesApply ? capture_option_alpha::shown : capture_option_alpha::layerFadeOff);
        row.sustainCaption.setAlpha (capture_option_alpha::shown);
    }

    options.loopButton.setEnabled (! split);
    options.oneShotButton.setEnabled (! split);
    styleGlobalLoopPair();
    const juce::String loopTooltip = split ? splitLoopTooltip : "";
    options.loopButton.setTooltip (loopTooltip);
    options.oneShotButton.setTooltip (loopTooltip);

    if (updateLoopAlgorithmButtons)
        updateLoopAlgorithmButtons();
    updateSustainAndTailControls();
    updateMonoCaptureControls();
    if (fitOpenFxChainPopup)
        fitOpenFxChainPopup();
}

// Under Split both buttons look alike, so neither appears to be the choice in force. Without a
// `loopRenderMode` callback, Loop is shown as chosen.
void CaptureOptionRows::styleGlobalLoopPair()
{
    if (splitActive())
    {
        applyNeutralSegmentColours (options.loopButton);
        applyNeutralSegmentColours (options.oneShotButton);
        return;
    }
    const bool loop = loopRenderMode ? loopRenderMode() : true;
    styleSegmentButton (options.loopButton, loop);
    styleSegmentButton (options.oneShotButton, ! loop);
}

void CaptureOptionRows::updateSustainAndTailControls()
{
    const auto s = current();
    const bool split = isSplitActive (s);
    // Easy counts as a short tail whatever `shortTailButton` holds, so the global fade stays
    // usable there.
    const bool shortTail = s.easyWorkflowMode || options.shortTailButton.getToggleState();
    using namespace capture_option_alpha;
    const float sustainAlpha = split ? overridden : shown;
    // Split outranks the tail choice: the fade shows at 0.42 under Split, otherwise at 1.0 with a
    // short tail and 0.55 without one.
    const float fadeAlpha = split ? overridden : (shortTail ? shown : notApplicable);
    options.sustainCaption.setAlpha (sustainAlpha);
    options.sustainSlider.setAlpha (sustainAlpha);
    options.sustainSlider.setEnabled (! split);
    options.fadeCaption.setAlpha (fadeAlpha);
    options.releaseFadeSlider.setAlpha (fadeAlpha);
    options.releaseFadeSlider.setEnabled (! split && shortTail);
    for (auto& row : splitRows.rows)
    {
        // This is the counterpart of the global fade's condition, so the global and per-layer
        // fades are never enabled together.
        row.fade.setEnabled (shortTail && split);
        row.fade.setAlpha (shortTail && split ? shown : layerFadeOff);
    }
    options.sustainSlider.setTooltip (split ? splitSustainTooltip : "");
    // Easy keeps the tooltip its source and workflow refresh gives the fade.
    options.releaseFadeSlider.setTooltip (split ? splitFadeTooltip : s.easyWorkflowMode ? easyFadeTooltip : fadeTooltip);
}

void CaptureOptionRows::updateMonoCaptureControls()
{
    const auto s = current();
    // With a hardware source the toggle keeps the enabled state, alpha and tooltip it already had.
    if (s.sourceIsHardwareMode)
        return;
    // Same test as `isSplitActive`, with the hardware part settled by the return above. A change
    // to the Split conditions has to be made in both places.
    const bool overridden = ! s.easyWorkflowMode && s.secondLayerOn && s.dualLayerPlayMode == 1;
    options.monoToggle.setEnabled (! overridden);
    options.monoToggle.setAlpha (overridden ? capture_option_alpha::overridden : capture_option_alpha::shown);
    options.monoToggle.setTooltip (overridden ? splitMonoTooltip : monoTooltip);
}
