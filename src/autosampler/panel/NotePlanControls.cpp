#include "autosampler/panel/NotePlanControls.h"

#include "looks/ComponentColours.h"
#include "autosampler/panel/PanelControlKit.h"
#include "autosampler/panel/SegmentButtonStyle.h"

#include <cmath>

namespace
{
constexpr int sustainBoxWidth = 64, velocityBoxWidth = 52, valueBoxHeight = 22;

void valueTextBox (juce::Slider& slider, int width, juce::uint32 background, juce::uint32 outline)
{
    if (slider.getTextBoxPosition() != juce::Slider::TextBoxRight || ! slider.isTextBoxEditable()
        || slider.getTextBoxWidth() != width || slider.getTextBoxHeight() != valueBoxHeight)
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, width, valueBoxHeight);
    setColours (slider, { { juce::Slider::textBoxTextColourId, juce::Colour (0xff1b1b1du) },
                          { juce::Slider::textBoxBackgroundColourId, juce::Colour (background) },
                          { juce::Slider::textBoxOutlineColourId, juce::Colour (outline) } });
}
} // namespace

NotePlanControls::NotePlanControls (CapturePlanControls& p, CaptureOptionControls& o, NoteRangeControls& r,
                                    juce::ComboBox& noteBox, juce::ComboBox& octaveBox)
    : plan (p), options (o), range (r), splitNoteBox (noteBox), splitOctaveBox (octaveBox)
{
}

double NotePlanControls::sustainSkewFactor()
{
    return std::log (0.5) / std::log ((10.0 - 0.1) / (300.0 - 0.1));
}

void NotePlanControls::configure()
{
    const auto summary = [this]
    {
        if (updateCaptureSummary)
            updateCaptureSummary();
    };

    // Note step.
    plan.everyCaption.setText ("Every", juce::dontSendNotification);
    panel_kit::captionColour (plan.everyCaption);
    plan.noteStepBox.setTooltip ("Spacing between captured notes in semitones. 1 = every key; 6 is about two notes per "
                                 "octave; 12 = one note per octave.");
    plan.noteStepBox.onChange = [this] { noteStepChanged(); };
    // Each default is set anew (a repeated value posts nothing), so its
    // posted change recomputes the summary once the panel exists.
    plan.noteStepBox.setSelectedId (0, juce::dontSendNotification);
    plan.noteStepBox.setSelectedId (6, juce::sendNotificationAsync);
    plan.semitonesCaption.setText ("semitones", juce::dontSendNotification);
    panel_kit::captionColour (plan.semitonesCaption);
    plan.semitonesCaption.setJustificationType (juce::Justification::centredLeft);

    // Middle C: the selector holds the choice, the two buttons set and show it.
    for (auto* caption : { &middleCLabel, &middleCButtonsLabel })
    {
        caption->setText ("Middle C", juce::dontSendNotification);
        panel_kit::captionColour (*caption);
    }
    plan.middleCBox.setSelectedId (1, juce::dontSendNotification);
    plan.middleCBox.setTooltip ("How MIDI note 60 is labelled in filenames and the keyboard: C3 = 60 (many DAWs) or "
                                "C4 = 60 (scientific pitch notation).");
    plan.middleCBox.onChange = [this] { applyMiddleCConvention(); };
    for (auto* b : { &plan.c3Button, &plan.c4Button })
    {
        b->setClickingTogglesState (false);
        b->setRadioGroupId (0, juce::dontSendNotification);
    }
    plan.c3Button.setTooltip ("Treat middle C as C3 (MIDI 60). Matches the C3 = 60 naming option.");
    plan.c4Button.setTooltip ("Treat middle C as C4 (MIDI 60). Matches the C4 = 60 naming option.");
    plan.c3Button.setConnectedEdges (juce::Button::ConnectedOnRight);
    plan.c4Button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    plan.c3Button.setToggleState (true, juce::dontSendNotification);
    plan.c4Button.setToggleState (false, juce::dontSendNotification);
    styleSegmentButton (plan.c3Button, true);
    styleSegmentButton (plan.c4Button, false);
    plan.c3Button.onClick = [this] { middleCButtonClicked (1); };
    plan.c4Button.onClick = [this] { middleCButtonClicked (2); };

    // Sustain: finer through the first 10 seconds.
    options.sustainCaption.setText ("Sustain", juce::dontSendNotification);
    panel_kit::captionColour (options.sustainCaption);
    auto& sustain = options.sustainSlider;
    sustain.setRange (0.1, 300.0, 0.1);
    sustain.setSkewFactor (sustainSkewFactor());
    sustain.onValueChange = summary;
    sustain.setValue (0.1, juce::dontSendNotification);
    sustain.setValue (4.0, juce::sendNotificationAsync);
    valueTextBox (sustain, sustainBoxWidth, 0xfff8fafc, 0xff64748b);
    sustain.setTooltip ("How long each note is held while autosampling (0.1-300 seconds). The slider is finer through "
                        "the first 10 seconds; longer notes are the exception. Longer sustain captures more of the decay; "
                        "very short values suit percussive sounds.");

    // Single velocity.
    plan.velCaption.setText ("Vel", juce::dontSendNotification);
    panel_kit::captionColour (plan.velCaption);
    auto& velocity = plan.singleVelocitySlider;
    velocity.setRange (1.0, 127.0, 1.0);
    velocity.onValueChange = summary;
    velocity.setValue (1.0, juce::dontSendNotification);
    velocity.setValue (110.0, juce::sendNotificationAsync);
    velocity.setTooltip ("MIDI note-on velocity used for autosampling when Velocity Layers is off (1-127).");
    valueTextBox (velocity, velocityBoxWidth, 0xffffffff, 0xffcbd5e1);

    // Velocity layers.
    auto& layers = plan.velocityLayersToggle;
    layers.setClickingTogglesState (true);
    layers.setButtonText ("Velocity Layers");
    layers.setTooltip ("When on, autosampling runs the note range once per velocity in the list (comma-separated MIDI "
                       "values, 1-127). When off, a single velocity from the slider is used.");
    panel_kit::switchColours (layers);
    layers.onClick = [this] { onVelocityLayersToggled(); };
    plan.layersCaption.setText ("Layers", juce::dontSendNotification);
    panel_kit::captionColour (plan.layersCaption);
    plan.layersCaption.setTooltip ("Comma-separated MIDI velocities (1-127). Each note in the range is rendered once per value.");

    // Any text may be typed: the plan parses the list whenever it needs it.
    auto& list = plan.velocityLayerValues;
    setColours (list, { { juce::TextEditor::textColourId, juce::Colour (0xff1b1b1du) },
                        { juce::TextEditor::backgroundColourId, juce::Colour (0xfff8f8f9u) },
                        { juce::TextEditor::outlineColourId, juce::Colour (0xffd1d1d5u) },
                        { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff2563ebu) },
                        { juce::TextEditor::highlightColourId, juce::Colour (0xffbfdbfeu) },
                        { juce::TextEditor::highlightedTextColourId, juce::Colour (0xff0f172au) } });
    list.setTextToShowWhenEmpty ("e.g. 30,60,90,110", juce::Colour (0xff9a9aa0u));
    panel_kit::singleLineReturningFocus (list, [this]
                                         {
                                             if (focusPanel)
                                                 focusPanel();
                                         });
    list.setText ("30,60,90,110", false);
    list.setTooltip ("List velocities to sample (e.g. 30,60,90,110). Autosampling runs the full note range once per value "
                     "so you capture multiple dynamic layers.");
    list.onTextChange = summary;
}

void NotePlanControls::addTo (juce::Component& panel)
{
    panel.addAndMakeVisible (middleCLabel);
    panel.addAndMakeVisible (middleCButtonsLabel);
    // The buttons stand in for the selector.
    panel.addChildComponent (plan.middleCBox);
}

void NotePlanControls::middleCButtonClicked (int choiceId)
{
    plan.middleCBox.setSelectedId (choiceId, juce::dontSendNotification);
    applyMiddleCConvention();
}

void NotePlanControls::applyMiddleCConvention()
{
    const int id = plan.middleCBox.getSelectedId();
    styleSegmentButton (plan.c3Button, id == 1);
    styleSegmentButton (plan.c4Button, id == 2);
    // The toggle states mirror the style for readers of the buttons; a click never sets them.
    plan.c3Button.setToggleState (id == 1, juce::dontSendNotification);
    plan.c4Button.setToggleState (id == 2, juce::dontSendNotification);
    if (id > 0)
    {
        range.syncRangeCombosFromSlider();
        // The split note keeps its value; only its name follows the convention.
        if (splitNote)
        {
            const auto shown = NoteRangeControls::selectionFromMidiNote (splitNote(), id != 2);
            splitNoteBox.setSelectedId (shown.noteId, juce::dontSendNotification);
            splitOctaveBox.setSelectedId (shown.octaveId, juce::dontSendNotification);
        }
    }
    if (updateCaptureSummary)
        updateCaptureSummary();
}

void NotePlanControls::noteStepChanged()
{
    if (updateCaptureSummary)
        updateCaptureSummary();
    range.syncRangeCombosFromSlider();
    if (repaintPanel)
        repaintPanel();
}

void NotePlanControls::onVelocityLayersToggled()
{
    const bool on = plan.velocityLayersToggle.getToggleState();
    // Easy mode shows none of them whatever the switch holds.
    const bool shown = ! (easyWorkflowMode && easyWorkflowMode());
    plan.layersCaption.setVisible (shown && on);
    plan.velocityLayerValues.setVisible (shown && on);
    plan.velCaption.setVisible (shown && ! on);
    plan.singleVelocitySlider.setVisible (shown && ! on);
    if (updateRoundRobinLinkControls)
        updateRoundRobinLinkControls();
    if (updateCaptureSummary)
        updateCaptureSummary();
    if (layoutPanel)
        layoutPanel();
}
