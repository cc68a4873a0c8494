/*
 * Sets up the capture mode controls and turns their clicks into the owner's loop flag and Helix
 * preset. A click first writes the shared value, then restyles its buttons, then runs the refresh
 * sinks, so those see the new choice. The sinks are optional and are tested at each call, which
 * lets the owner fill them after configure. Since configure lends the panel's look to several
 * controls, releaseLookAndFeels has to run before that look is destroyed.
 */
#include "autosampler/panel/CaptureModeControls.h"

#include "looks/ComponentColours.h"
#include "autosampler/panel/SegmentButtonStyle.h"

namespace
{
constexpr juce::uint32 captionArgb = 0xff5a5955, accentArgb = 0xff2872cc;
constexpr int fadeBoxWidth = 52, fadeBoxHeight = 22;

const char* const blendTooltips[4] = {
    "Helix seam blend preset 1: linear crossfade across the assist window.",
    "Helix seam blend preset 2: equal-power curve (often steadier loudness through the fade).",
    "Helix seam blend preset 3: mostly equal-power with a touch of linear (balanced default for many sources).",
    "Helix seam blend preset 4: advanced phase-aligned morph toward the seam; strong on steady tones, can be finicky on noisy material."
};

void setCaptionColour (juce::Label& label)
{
    setColourOf (label, juce::Label::textColourId, juce::Colour (captionArgb));
}
} // namespace

// Only stores references. The controls, the loop flag and the preset belong to the caller and must
// outlive this object; clicks write straight into the caller's two variables.
CaptureModeControls::CaptureModeControls (CaptureOptionControls& o, juce::Label& tail, juce::Slider& tailSlider,
                                          juce::Label& summary, bool& loop, int& preset)
    : options (o), tailCaption (tail), tailStrictnessSlider (tailSlider), rangeSummaryLabel (summary),
      loopCaptureEnabled (loop), helixBlendPreset (preset)
{
}

// The number is formatted with two decimals, so the text ends in "policy v0.95).".
juce::String CaptureModeControls::legacyMidiTooltip()
{
    return "Default (off): offline autosample uses MIDI-1 note-on velocity 0 as note-end and avoids aggressive All "
           "Notes/Sound Off between notes for all VST2/VST3/AU/CLAP (policy v1.0).\nLegacy (on): same treatment only "
           "for the previous u-he + Dexed allow-list (policy v"
           + juce::String (0.95, 2) + ").";
}

void CaptureModeControls::configure (juce::LookAndFeel& panelLookAndFeel)
{
    // 1. Helix blend.
    options.helixBlendCaption.setText ("Helix Blend", juce::dontSendNotification);
    setCaptionColour (options.helixBlendCaption);
    options.helixBlendCaption.setTooltip ("When Helix is selected: how the seam-assist window blends from the loop start "
                                          "region into the loop end (crossfade shape). Only affects Helix processing, not "
                                          "Flux/X-ray.");
    for (int k = 0; k < 4; ++k)
    {
        // The index is captured by value, as the loop variable is gone when the click comes.
        // Presets count from 1, so button 0 reports preset 1.
        options.helixBlendButtons[k].onClick = [this, k] { helixBlendClicked (k + 1); };
        options.helixBlendButtons[k].setTooltip (blendTooltips[k]);
    }

    // 2. Loop / One Shot: the style shows the choice, never the buttons' own state.
    for (auto* b : { &options.loopButton, &options.oneShotButton })
    {
        // With toggling off and radio group 0, which means no group, JUCE never changes these
        // buttons by itself; the look follows loopCaptureEnabled alone.
        b->setClickingTogglesState (false);
        b->setRadioGroupId (0, juce::dontSendNotification);
        b->setToggleState (false, juce::dontSendNotification);
    }
    options.loopButton.onClick = [this] { loopClicked(); };
    options.oneShotButton.onClick = [this] { oneShotClicked(); };
    options.loopButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    options.oneShotButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    options.loopButton.setTooltip ("Loop: capture supports seamless repeats; loop detection algorithms apply on the card and in batch tools.");
    options.oneShotButton.setTooltip ("One shot: one natural decay per key with no loop search (drums, plucks, short hits).");

    // 3. Release fade.
    options.fadeCaption.setText ("Fade", juce::dontSendNotification);
    setCaptionColour (options.fadeCaption);
    auto& fade = options.releaseFadeSlider;
    // The range is set before the value, because the slider clamps its value to the range in
    // force.
    fade.setRange (0.05, 10.0, 0.01);
    // The notification is asynchronous, so it arrives after this method has installed
    // onValueChange below, and the capture summary is refreshed once for the starting value.
    fade.setValue (1.0, juce::sendNotificationAsync);
    setColours (fade, { { juce::Slider::textBoxTextColourId, juce::Colour (0xff1b1b1du) },
                        { juce::Slider::textBoxBackgroundColourId, juce::Colours::white },
                        { juce::Slider::textBoxOutlineColourId, juce::Colour (0xffcbd5e1u) } });
    // The false passed to setTextBoxStyle is its read-only argument, so the box stays editable,
    // which is the state the condition checks for.
    if (fade.getTextBoxPosition() != juce::Slider::TextBoxRight || ! fade.isTextBoxEditable()
        || fade.getTextBoxWidth() != fadeBoxWidth || fade.getTextBoxHeight() != fadeBoxHeight)
        fade.setTextBoxStyle (juce::Slider::TextBoxRight, false, fadeBoxWidth, fadeBoxHeight);
    // The sink is looked up at each change, so it may be filled or replaced later.
    fade.onValueChange = [this]
    {
        if (updateCaptureSummary)
            updateCaptureSummary();
    };
    options.fadeCaption.setTooltip ("Fade-out length (seconds) after note-off when Short release tail is selected.");
    fade.setTooltip ("Fade-out duration after note-off in Short release tail mode (up to 10 s). Ignored in True zero mode.");

    // 4. Legacy MIDI policy.
    auto& legacy = options.legacyMidiToggle;
    legacy.setClickingTogglesState (true);
    // Off is the default policy described in the tooltip; no click handler runs for this first
    // value.
    legacy.setToggleState (false, juce::dontSendNotification);
    setColours (legacy, { { juce::ToggleButton::textColourId, juce::Colour (captionArgb) },
                          { juce::ToggleButton::tickColourId, juce::Colour (accentArgb) },
                          { juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff8a8985u) } });
    legacy.setTooltip (legacyMidiTooltip());
    // Copies the fade slider's handler, so it has to come after that handler is assigned; any
    // earlier and the copy would be empty. Replacing the slider's handler later does not change
    // this one.
    legacy.onClick = fade.onValueChange;

    // 5. Status lines: the plug-in path line passes clicks through; the notice
    // line is never squeezed.
    auto& pathLine = options.pluginPathStatusLabel;
    pathLine.setJustificationType (juce::Justification::centredLeft);
    // The order is top, left, bottom, right: 18 px of space on the left and 8 px on the right.
    pathLine.setBorderSize ({ 0, 18, 0, 8 });
    pathLine.setInterceptsMouseClicks (false, false);
    auto& noticeLine = options.statusLabel;
    setCaptionColour (noticeLine);
    noticeLine.setJustificationType (juce::Justification::centredLeft);
    noticeLine.setMinimumHorizontalScale (1.0f);

    // 6. Tail strictness and the input gain read-out (the calibration and
    // noise-floor buttons belong to the hardware measurements).
    tailCaption.setText ("Tail", juce::dontSendNotification);
    setCaptionColour (tailCaption);
    tailCaption.setJustificationType (juce::Justification::centredRight);
    auto& tail = tailStrictnessSlider;
    tail.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tail.setRange (0.0, 1.0, 0.01);
    // Set silently, so the handler does not run for the starting value.
    tail.setValue (0.5, juce::dontSendNotification);
    tail.setTooltip ("Tail detection strictness after a noise-floor measurement: left = looser thresholds (faster on noisy "
                     "analog gear), right = tighter (closer to the measured floor).");
    // Mirrors the slider into a float member, so readers of the strictness need not touch the
    // slider.
    tail.onValueChange = [this] { tailStrictness = (float) tailStrictnessSlider.getValue(); };
    // Must match the slider's silent starting value above, or the two would disagree until the
    // user first moves it.
    tailStrictness = 0.5f;
    tail.setLookAndFeel (&panelLookAndFeel);
    setCaptionColour (options.inputMeterLabel);
    // A starting text for unity gain: a factor of 1.00 is 0 dB.
    options.inputMeterLabel.setText ("Input gain: 0.0 dB (x1.00)", juce::dontSendNotification);

    // 7. Start: the panel's look draws the button with this id as the primary action.
    auto& start = options.startAutosamplingButton;
    start.setComponentID ("BrindlexPrimaryAutosampleCTA");
    setColours (start, { { juce::TextButton::buttonColourId, juce::Colour (accentArgb) },
                         { juce::TextButton::textColourOnId, juce::Colours::white },
                         { juce::TextButton::textColourOffId, juce::Colours::white } });
    start.setTooltip ("Renders the current note range with your settings. Click again while running to stop.");
    start.setLookAndFeel (&panelLookAndFeel);

    // 8. Progress and the range summary.
    options.captureProgressBar.setLookAndFeel (&panelLookAndFeel);
    setCaptionColour (rangeSummaryLabel);

    // Shows the loop flag as the owner has set it, without reporting a choice through
    // captureLoopModeChosen.
    styleCaptureModePair();
}

// Mirrors the setLookAndFeel calls in configure. A control given the panel's look there must be
// added here too, or it would keep a pointer to a destroyed look.
void CaptureModeControls::releaseLookAndFeels()
{
    tailStrictnessSlider.setLookAndFeel (nullptr);
    options.startAutosamplingButton.setLookAndFeel (nullptr);
    options.captureProgressBar.setLookAndFeel (nullptr);
}

void CaptureModeControls::addTo (juce::Component& panel)
{
    // addChildComponent does not make the label visible; it stays hidden until something shows it.
    panel.addChildComponent (loopModeLabel);
}

void CaptureModeControls::refreshAfterChoice()
{
    // The algorithm buttons are refreshed before the summary.
    if (updateLoopAlgorithmButtons)
        updateLoopAlgorithmButtons();
    if (updateCaptureSummary)
        updateCaptureSummary();
}

void CaptureModeControls::helixBlendClicked (int preset)
{
    // Out-of-range presets are clamped, so 0 becomes 1 and 5 becomes 4; one of the four buttons
    // thus always matches.
    helixBlendPreset = juce::jlimit (1, 4, preset);
    options.showHelixBlend (helixBlendPreset);
    refreshAfterChoice();
}

void CaptureModeControls::loopClicked()
{
    loopCaptureEnabled = true;
    styleCaptureModePair();
    // An ID of 0 means nothing is selected in the box. Loop mode needs an algorithm, so Helix (3)
    // is chosen, and the synchronous notification lets the box's listeners finish before the
    // refresh below.
    if (options.loopAlgorithmBox.getSelectedId() <= 0)
        options.loopAlgorithmBox.setSelectedId (3, juce::sendNotificationSync);
    refreshAfterChoice();
    // Reported last, when the flag, the buttons and the summary already agree.
    if (captureLoopModeChosen)
        captureLoopModeChosen (true);
}

void CaptureModeControls::oneShotClicked()
{
    // The algorithm box is left alone, so a later return to Loop finds the earlier algorithm still
    // selected.
    loopCaptureEnabled = false;
    styleCaptureModePair();
    refreshAfterChoice();
    if (captureLoopModeChosen)
        captureLoopModeChosen (false);
}

void CaptureModeControls::styleCaptureModePair()
{
    options.showLoopMode (loopCaptureEnabled);
}

// Derives the look of the algorithm and blend buttons from the loop flag, the box's ID and the
// preset, and changes none of these, so it can be called at any time.
void CaptureModeControls::syncLoopAlgorithmButtons()
{
    const bool loop = loopCaptureEnabled;
    const int id = options.loopAlgorithmBox.getSelectedId();
    const std::pair<juce::TextButton*, int> algorithms[] = { { &options.fluxButton, 1 },
                                                             { &options.xrayButton, 2 },
                                                             { &options.helixButton, 3 } };
    for (const auto& [button, choice] : algorithms)
    {
        // In One Shot all three are disabled and none is marked, even though the box keeps its ID.
        // In Loop with ID 2 all are enabled and only X-ray is marked.
        button->setEnabled (loop);
        styleSegmentButton (*button, loop && id == choice);
    }
    // The blend controls need both Loop and Helix. With preset 3 the button at index 2 is marked;
    // under another algorithm none is, but the preset is kept.
    const bool helix = loop && id == 3;
    options.helixBlendCaption.setAlpha (helix ? 1.0f : 0.55f);
    for (int k = 0; k < 4; ++k)
    {
        options.helixBlendButtons[k].setEnabled (helix);
        styleSegmentButton (options.helixBlendButtons[k], helix && helixBlendPreset == k + 1);
    }
}
