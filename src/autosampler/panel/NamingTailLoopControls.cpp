#include "autosampler/panel/NamingTailLoopControls.h"
#include "looks/ComponentColours.h"

#include "autosampler/panel/PanelControlKit.h"
#include "autosampler/panel/SegmentButtonStyle.h"
#include "autosampler/pluginknowledge/CallIfSet.h"

namespace
{
} // namespace

NamingTailLoopControls::NamingTailLoopControls (CapturePlanControls& p, CaptureOptionControls& o, juce::Label& modeLabel)
    : plan (p), options (o), loopModeLabel (modeLabel)
{
}

void NamingTailLoopControls::configure()
{
    const auto summary = [this] { callIfSet (updateCaptureSummary); };

    // File naming.
    plan.nameCaption.setText ("Name", juce::dontSendNotification);
    panel_kit::captionColour (plan.nameCaption);
    auto& name = plan.baseNameField;
    const juce::Colour nameText (0xff1a1a18u);
    setColours (name, { { juce::TextEditor::textColourId, nameText },
                        { juce::TextEditor::backgroundColourId, juce::Colour (0xfff7f6f3u) },
                        { juce::TextEditor::outlineColourId, juce::Colour (0xffc8c7c3u) },
                        { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff2872ccu) },
                        { juce::TextEditor::highlightColourId, juce::Colour (0xffbfdbfeu) },
                        { juce::TextEditor::highlightedTextColourId, nameText } });
    name.setText ({}, false);
    name.applyColourToAllText (nameText);
    setColourOf (name, juce::TextEditor::textColourId, nameText);
    name.setTextToShowWhenEmpty ("Name your sample", juce::Colour (0xff9a9aa0u));
    // The field is as high as the selectors beside it, which centre their
    // text: the typed name and its hint take the middle line too (a top
    // indent would push both below the middle).
    name.setJustification (juce::Justification::centredLeft);
    name.setIndents (name.getLeftIndent(), 0);
    name.setTooltip ("Base name for rendered files. Note name / MIDI suffix and velocity are appended from the naming "
                     "options.");
    panel_kit::singleLineReturningFocus (name, [this] { callIfSet (focusPanel); });
    name.onTextChange = summary;

    plan.separatorCaption.setText ("Separator", juce::dontSendNotification);
    panel_kit::captionColour (plan.separatorCaption);
    plan.separatorBox.setSelectedId (1, juce::dontSendNotification);
    plan.separatorBox.setTooltip ("Character between the base name and the note/MIDI suffix in each filename.");
    plan.suffixCaption.setText ("Suffix", juce::dontSendNotification);
    panel_kit::captionColour (plan.suffixCaption);
    plan.suffixBox.setSelectedId (1, juce::dontSendNotification);
    plan.suffixBox.setTooltip ("How the note identifier is written in filenames: note letter (C3) or raw MIDI number (60).");
    for (auto* box : { &plan.separatorBox, &plan.suffixBox })
    {
        panel_kit::comboColours (*box, 0xff1b1b1d, 0xfff8f8f9, 0xffd1d1d5, 0xff1b1b1d);
        box->onChange = summary;
    }

    // Release tail: a click toggles, the click's handler settles the pair.
    options.releaseTailCaption.setText ("Release tail", juce::dontSendNotification);
    panel_kit::captionColour (options.releaseTailCaption);
    options.releaseTailCaption.setTooltip ("How audio behaves after the sustain phase when each key is rendered: a short "
                                           "tapered release, or a fast cut to silence.");
    for (auto* b : { &options.shortTailButton, &options.trueZeroButton })
    {
        b->setRadioGroupId (0, juce::dontSendNotification);
        b->setClickingTogglesState (true);
    }
    options.shortTailButton.setToggleState (true, juce::dontSendNotification);
    options.trueZeroButton.setToggleState (false, juce::dontSendNotification);
    options.shortTailButton.onClick = [this] { releaseTailClicked (true); };
    options.trueZeroButton.onClick = [this] { releaseTailClicked (false); };
    options.shortTailButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    options.trueZeroButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    options.shortTailButton.setTooltip ("Short release tail: after note-off, fade out over the Fade time below. Use for "
                                        "long or noisy plugin tails.");
    options.trueZeroButton.setTooltip ("True zero: after note-off, trim quickly to silence so files stay short; Fade is "
                                       "disabled in this mode.");

    // Loop detection: the selector holds the algorithm, the buttons show it.
    loopModeLabel.setText ({}, juce::dontSendNotification);
    panel_kit::captionColour (loopModeLabel);
    options.loopDetectionCaption.setText ("Loop detection", juce::dontSendNotification);
    options.loopDetectionCaption.setTooltip ("Algorithm used to find loop points after capture when Loop mode is on "
                                             "(Flux / X-ray / Helix). No effect in One Shot mode. Buttons to the right "
                                             "mirror the editor toolbar presets.");
    panel_kit::captionColour (options.loopDetectionCaption);
    options.loopAlgorithmBox.onChange = [this]
    {
        callIfSet (updateLoopAlgorithmButtons);
        callIfSet (updateCaptureSummary);
    };
    const std::pair<juce::TextButton*, int> algorithms[] = { { &options.fluxButton, 1 },
                                                             { &options.xrayButton, 2 },
                                                             { &options.helixButton, 3 } };
    for (const auto& [button, choice] : algorithms)
    {
        button->setClickingTogglesState (false);
        button->setRadioGroupId (0, juce::dontSendNotification);
        button->onClick = [this, choice = choice] { loopAlgorithmButtonClicked (choice); };
    }
    options.selectLoopAlgorithm (3);
    options.fluxButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    options.xrayButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    options.helixButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    options.fluxButton.setTooltip ("Flux - best for very steady sounds with little or no modulation (raw saw, sine, "
                                   "pulse-width).");
    options.xrayButton.setTooltip ("X-ray - best for moderately moving sounds with small timbral changes.");
    options.helixButton.setTooltip ("Helix - best for complex material. A good first try for most sounds.");
}

void NamingTailLoopControls::addTo (juce::Component& panel)
{
    panel.addChildComponent (options.loopAlgorithmBox);
}

void NamingTailLoopControls::releaseTailClicked (bool shortTail)
{
    options.shortTailButton.setToggleState (shortTail, juce::dontSendNotification);
    options.trueZeroButton.setToggleState (! shortTail, juce::dontSendNotification);
    applyReleaseTailMode();
    callIfSet (updateCaptureSummary);
}

void NamingTailLoopControls::applyReleaseTailMode()
{
    const bool shortTail = options.shortTailButton.getToggleState();
    styleSegmentButton (options.shortTailButton, shortTail);
    styleSegmentButton (options.trueZeroButton, ! shortTail);
    const float alpha = shortTail ? 1.0f : 0.55f;
    for (juce::Component* c : { (juce::Component*) &options.fadeCaption, (juce::Component*) &options.releaseFadeSlider })
    {
        c->setVisible (true);
        // Only a changed alpha repaints.
        c->setAlpha (alpha);
    }
    options.releaseFadeSlider.setEnabled (shortTail);
    callIfSet (updateSustainAndTailControls);
}

void NamingTailLoopControls::loopAlgorithmButtonClicked (int choiceId)
{
    options.selectLoopAlgorithm (choiceId);
    callIfSet (updateLoopAlgorithmButtons);
    callIfSet (updateCaptureSummary);
}
