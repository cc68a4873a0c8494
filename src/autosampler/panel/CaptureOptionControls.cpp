/*
 * Gives the capture option widgets their starting texts, ranges, button sets and click handlers,
 * and adds them to a panel. The constructor ends by calling the select and show methods, so the
 * first look comes from the same code as later changes. The loop algorithm is held in
 * `loopAlgorithmBox`, with three buttons mirroring it, while loop mode and blend preset are only
 * displayed here and their values stay with the caller.
 */
#include "autosampler/panel/CaptureOptionControls.h"

#include "looks/BrindlexAutoLookAndFeel.h"
#include "autosampler/panel/PanelControlKit.h"
#include "autosampler/panel/SegmentButtonStyle.h"

namespace
{
// Each set of buttons has an id of its own, because `addTo` puts all of them into the same parent
// component.
constexpr int tailGroup = 7201, algorithmGroup = 7203, blendGroup = 7204;
}

CaptureOptionControls::CaptureOptionControls()
{
    startAutosamplingButton.setComponentID ("BrindlexPrimaryAutosampleCTA");
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    // The capture summary is longer than the narrowest row: it wraps, using
    // the line's whole height for three lines of the smaller text.
    statusLabel.setComponentID (BrindlexAutoLookAndFeel::wrappingLabelId);
    statusLabel.setBorderSize ({ 0, 5, 0, 5 });
    inputMeterLabel.setText ("Input gain: 0.0 dB (x1.00)", juce::dontSendNotification);
    pluginPathStatusLabel.setJustificationType (juce::Justification::centredLeft);

    panel_kit::caption (sustainCaption, "Sustain");
    panel_kit::caption (releaseTailCaption, "Release tail");
    panel_kit::caption (fadeCaption, "Fade");
    sustainSlider.setRange (0.1, 300.0, 0.1);
    sustainSlider.setValue (4.0, juce::dontSendNotification);
    sustainSlider.setTextValueSuffix (" s");
    panel_kit::segmented ({ &shortTailButton, &trueZeroButton }, tailGroup);
    // Short tail is the starting choice. CaptureOptionRows reads this toggle to decide whether the
    // release fades apply.
    shortTailButton.setToggleState (true, juce::dontSendNotification);

    panel_kit::caption (loopDetectionCaption, "Loop detection");
    panel_kit::fill (loopAlgorithmBox, { "Flux", "X-ray", "Helix" }, 1, 3);
    panel_kit::segmented ({ &fluxButton, &xrayButton, &helixButton }, algorithmGroup);
    fluxButton.onClick = [this] { selectLoopAlgorithm (1); };
    xrayButton.onClick = [this] { selectLoopAlgorithm (2); };
    helixButton.onClick = [this] { selectLoopAlgorithm (3); };
    panel_kit::caption (helixBlendCaption, "Helix Blend");
    // The buttons are passed one at a time but with the same id, so the four still form one set.
    for (auto& b : helixBlendButtons)
        panel_kit::segmented ({ &b }, blendGroup);
    for (auto* t : { &legacyMidiToggle, &extendedGapToggle, &monoToggle, &zoneSmoothingToggle })
        t->setClickingTogglesState (true);
    // These calls come last because `selectLoopAlgorithm` needs the items of `loopAlgorithmBox` in
    // place: an id that isn't in the list would leave the box without a choice.
    showLoopMode (true);
    selectLoopAlgorithm (3);
    showHelixBlend (3);
}

void CaptureOptionControls::addTo (juce::Component& panel)
{
    // `loopAlgorithmBox` isn't in this list; the Flux, X-ray and Helix buttons show its choice on
    // the panel.
    panel_kit::addAll (panel, { &startAutosamplingButton, &statusLabel, &inputMeterLabel, &pluginPathStatusLabel,
                                &captureProgressBar, &sustainCaption, &sustainSlider, &releaseTailCaption,
                                &shortTailButton, &trueZeroButton, &fadeCaption, &releaseFadeSlider, &loopButton,
                                &oneShotButton, &loopDetectionCaption, &fluxButton, &xrayButton, &helixButton,
                                &helixBlendCaption, &helixBlendButtons[0], &helixBlendButtons[1], &helixBlendButtons[2],
                                &helixBlendButtons[3], &legacyMidiToggle, &extendedGapToggle, &monoToggle,
                                &zoneSmoothingToggle });
}

// Takes 1 or 2 as given and turns any other id into 3, so 0 or 7 selects Helix. The toggles are
// derived from that same id, which keeps one button lit. Nothing is notified, so a caller that
// needs a refresh afterwards has to start it.
void CaptureOptionControls::selectLoopAlgorithm (int choiceId)
{
    const int id = choiceId == 1 || choiceId == 2 ? choiceId : 3;
    loopAlgorithmBox.setSelectedId (id, juce::dontSendNotification);
    fluxButton.setToggleState (id == 1, juce::dontSendNotification);
    xrayButton.setToggleState (id == 2, juce::dontSendNotification);
    helixButton.setToggleState (id == 3, juce::dontSendNotification);
}

void CaptureOptionControls::showLoopMode (bool loop)
{
    // The style shows the choice; the buttons never hold it.
    styleSegmentButton (loopButton, loop);
    styleSegmentButton (oneShotButton, ! loop);
}

// Preset n lights the button at index n - 1, so 3 lights `helixBlendButtons[2]`. A value outside 1
// to 4 lights none.
void CaptureOptionControls::showHelixBlend (int preset)
{
    for (int i = 0; i < 4; ++i)
        helixBlendButtons[i].setToggleState (preset == i + 1, juce::dontSendNotification);
}
