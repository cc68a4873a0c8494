/*
 * Sets up the controls of a two-instrument capture and keeps them in step with the runtime.
 * `configure` gives the widgets their texts, ranges and callbacks; after that a click or selection
 * reaches a handler, which stores the value in the runtime or in toggle states and asks the owner
 * for a new capture summary. The play mode goes another way: its click only calls a hook, and
 * `showPlayMode` draws what the runtime holds. Widget values are set without notification, so
 * showing a state does not run the handler that would change it. A free function prepares the
 * loaded instruments again for a changed channel layout.
 */
#include "autosampler/panel/DualLayerControls.h"
#include "looks/ComponentColours.h"

#include "autosampler/panel/NoteRangeControls.h"
#include "autosampler/panel/SegmentButtonStyle.h"

#include <cmath>

namespace
{
constexpr juce::uint32 captionArgb = 0xff5a5955, tickArgb = 0xff2872cc, disabledTickArgb = 0xff8a8985;

void setCaption (juce::Label& label, juce::Justification justification)
{
    setColourOf (label, juce::Label::textColourId, juce::Colour (captionArgb));
    label.setJustificationType (justification);
}

void configureTextBox (juce::Slider& slider, int width)
{
    // The `false` means not read-only: a value can be typed as well as dragged.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, width, 22);
}
} // namespace

void configureSplitSustainSlider (juce::Slider& slider, double startValue)
{
    // JUCE places a value on the track at ((value - low) / (high - low)) ^ skew. Solving that for
    // 0.5 at `middle` gives log (0.5) / log (9.9 / 299.9), about 0.203, so half of the track
    // covers 0.1 to 10 s and the other half 10 to 300 s. `middle` must lie strictly between `low`
    // and `high`, or the logarithm has no usable value.
    constexpr double low = 0.1, high = 300.0, middle = 10.0;
    slider.setRange (low, high, 0.1);
    slider.setSkewFactor (std::log (0.5) / std::log ((middle - low) / (high - low)), false);
    // The range has to be set before the value, because `setValue` limits to the range in force: a
    // start of 60 s would be cut to 10 by the default range of a new slider. Here that same
    // limiting handles start values outside 0.1 to 300.
    slider.setValue (startValue, juce::dontSendNotification);
    configureTextBox (slider, 64);
}

void configureSplitFadeSlider (juce::Slider& slider, double startValue)
{
    slider.setRange (0.05, 10.0, 0.01);
    // The global fade may lie outside this range: 0 becomes 0.05 and 12 becomes 10.
    slider.setValue (juce::jlimit (0.05, 10.0, startValue), juce::dontSendNotification);
    configureTextBox (slider, 44);
}

void reprepareLayersForCaptureChannelLayout (AutosamplerRuntime& runtime)
{
    // Taken outside the `try`, so the lock is still held while a failure is logged and is released
    // on every way out.
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    try
    {
        for (int layer = 1; layer <= 2; ++layer)
        {
            // `get()` lends a plain pointer; the runtime keeps ownership, and the lock covers its
            // use. A layer without an instance is skipped, and `isolatedRequested` takes only
            // layer 1 out of the loop.
            auto* instance = (layer == 1 ? runtime.layer1Instance : runtime.layer2Instance).get();
            if (instance == nullptr || (layer == 1 && runtime.isolatedRequested.load()))
                continue;
            runtime.preparePluginForRealtime (*instance, runtime.isMonoCaptureForLayer (layer) ? 1 : 2, true);
        }
    }
    catch (...)
    {
        if (runtime.log != nullptr)
            runtime.log->appendPluginHostDiagnostics ("repreparePluginsForCaptureChannelLayout: prepare failed");
    }
}

// Binds references and touches no widget, so the five objects must outlive this one. The hooks are
// set between this and `configure`.
DualLayerControls::DualLayerControls (PluginLayerControls& l, SplitCaptureRows& r, CapturePlanControls& p,
                                      CaptureOptionControls& o, AutosamplerRuntime& rt)
    : layers (l), rows (r), plan (p), options (o), runtime (rt)
{
}

void DualLayerControls::configure (juce::LookAndFeel& panelLookAndFeel)
{
    // 1. The table's captions.
    layers.routingCaption.setFont (juce::Font (12.0f, juce::Font::plain));
    setCaption (layers.routingCaption, juce::Justification::centredLeft);
    // Clicks on the caption pass through to whatever lies beneath it.
    layers.routingCaption.setInterceptsMouseClicks (false, false);
    for (auto* label : { &layers.layer1Caption, &layers.layer2Caption })
        setCaption (*label, juce::Justification::centredLeft);

    // 2. Layer / Split: the style shows the mode, never the buttons' own state.
    for (auto [button, mode] : { std::pair { &layers.layerModeButton, 0 }, std::pair { &layers.splitModeButton, 1 } })
    {
        // With no own toggling and no radio group (id 0), a click leaves both buttons as they are.
        // A refused click therefore needs no undoing, unlike that of the mono switches.
        button->setClickingTogglesState (false);
        button->setRadioGroupId (0, juce::dontSendNotification);
        // `mode = mode` makes a real copy: C++17 does not let a lambda capture a structured
        // binding by its name.
        button->onClick = [this, mode = mode] { playModeClicked (mode); };
    }
    layers.layerModeButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    layers.splitModeButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    layers.layerModeButton.setTooltip ("Layer both instruments on every key (default). Mix faders apply to velocity and level.");
    layers.splitModeButton.setTooltip ("Keyboard split: pick Split note = first note of Layer 2 (and above). Layer 1 is "
                                       "everything below. The semitone under the split is always sampled on Layer 1 so "
                                       "hardware samplers keep a clean pitch split.");

    // 3., 4. The split note.
    layers.splitNoteCaption.setText ("Split note", juce::dontSendNotification);
    setCaption (layers.splitNoteCaption, juce::Justification::centredRight);
    layers.splitNoteCaption.setTooltip ("First note of Layer 2 (default C3). Notes from here upward use Layer 2.");
    layers.splitNoteBox.onChange = [this] { splitNoteChosen(); };
    layers.splitOctaveBox.onChange = [this] { splitNoteChosen(); };
    // The `onChange` callbacks are already in place, but the selectors are set without
    // notification, so the stored note is not written back during setup.
    showSplitNote();

    // 5. The mode's style.
    showPlayMode();

    // 6. The sliders start from the global sustain and fade.
    for (auto& row : rows.rows)
        configureSplitSustainSlider (row.sustain, options.sustainSlider.getValue());
    for (auto& row : rows.rows)
        configureSplitFadeSlider (row.fade, options.releaseFadeSlider.getValue());

    // 7. Tooltips and captions.
    auto& l1 = rows.rows[0];
    auto& l2 = rows.rows[1];
    l1.sustain.setTooltip ("Sustain length for layer 1 captures (notes below Split note).");
    l2.sustain.setTooltip ("Sustain length for layer 2 captures (Split note and above).");
    l1.fade.setTooltip ("Release tail fade for layer 1 when Short release tail is selected.");
    l2.fade.setTooltip ("Release tail fade for layer 2 when Short release tail is selected.");
    for (int layer = 0; layer < 2; ++layer)
    {
        // `row` is a reference local to this pass. The callbacks below capture the `layer` number
        // instead and look the row up again when they run.
        auto& row = rows.rows[(size_t)layer];
        row.caption.setText ("Layer " + juce::String (layer + 1), juce::dontSendNotification);
        row.sustainCaption.setText ("Sustain", juce::dontSendNotification);
        row.fadeCaption.setText ("Fade", juce::dontSendNotification);
        row.fadeCaption.setTooltip ("Fade-out after note-off (Short release tail mode).");
        for (auto* label : { &row.caption, &row.sustainCaption, &row.fadeCaption })
            setCaption (*label, juce::Justification::centredLeft);
        row.sustain.onValueChange = [this] { summary(); };
        row.fade.onValueChange = [this] { summary(); };

        // 8. Loop / One Shot.
        row.loop.setConnectedEdges (juce::Button::ConnectedOnRight);
        row.oneShot.setConnectedEdges (juce::Button::ConnectedOnLeft);
        const auto side = "Layer " + juce::String (layer + 1) + ": ";
        row.loop.setTooltip (side + "loop capture with loop find on import.");
        row.oneShot.setTooltip (side + "one-shot capture (short decay, no loop search).");
        row.loop.onClick = [this, layer] { loopModeClicked (layer, true); };
        row.oneShot.onClick = [this, layer] { loopModeClicked (layer, false); };
    }

    // 9. The boundary note always goes to layer 1; the switch is never shown.
    rows.lastL1NoteToggle.setToggleState (true, juce::dontSendNotification);
    rows.lastL1NoteToggle.setVisible (false);
    rows.lastL1NoteToggle.setTooltip ({});
    rows.lastL1NoteToggle.onClick = nullptr;

    // 10. Mono per split side; the column caption names it.
    for (int layer = 0; layer < 2; ++layer)
    {
        auto& mono = rows.rows[(size_t)layer].mono;
        mono.setClickingTogglesState (true);
        if (mono.getButtonText().isNotEmpty())
            mono.setButtonText ({});
        setColours (mono, { { juce::ToggleButton::textColourId, juce::Colour (captionArgb) },
                            { juce::ToggleButton::tickColourId, juce::Colour (tickArgb) },
                            { juce::ToggleButton::tickDisabledColourId, juce::Colour (disabledTickArgb) } });
        // The switch does not take ownership of the look and feel, which must stay alive for as
        // long as the switch uses it.
        mono.setLookAndFeel (&panelLookAndFeel);
        mono.setTooltip ("Capture this split side as true mono (1 channel). Live preview duplicates to both speakers.");
        mono.onClick = [this, layer] { monoClicked (layer); };
    }
    // Silent on purpose: a notified change would run `monoClicked` and prepare the instruments
    // again during setup.
    l1.mono.setToggleState (runtime.dualLayerSplitMonoL1.load(), juce::dontSendNotification);
    l2.mono.setToggleState (runtime.dualLayerSplitMonoL2.load(), juce::dontSendNotification);

    // 12. The per-layer capture modes' style.
    styleLoopModeButtons();
}

// The selectors hold a note name and an octave, and both directions convert with
// `plan.middleCIs3()`. After the naming changes, this has to run before the selectors are read
// again, or `splitNoteChosen` would read the old octave under the new naming and store another
// note.
void DualLayerControls::showSplitNote()
{
    const auto shown = NoteRangeControls::selectionFromMidiNote (runtime.dualLayerSplitMidi.load(), plan.middleCIs3());
    layers.splitNoteBox.setSelectedId (shown.noteId, juce::dontSendNotification);
    layers.splitOctaveBox.setSelectedId (shown.octaveId, juce::dontSendNotification);
}

// Either selector's change reads both, since neither gives a note alone.
void DualLayerControls::splitNoteChosen()
{
    runtime.dualLayerSplitMidi = NoteRangeControls::midiNoteFromSelection (
        { layers.splitNoteBox.getSelectedId(), layers.splitOctaveBox.getSelectedId() }, plan.middleCIs3());
    summary();
}

// Does not restyle the buttons. They keep showing the old mode until `showPlayMode` runs after the
// runtime's mode has changed.
void DualLayerControls::playModeClicked (int mode)
{
    if (runLock.refuses (refusedText))
        return;
    if (setDualLayerPlayMode)
        setDualLayerPlayMode (mode);
}

void DualLayerControls::showPlayMode()
{
    // Only 1 means split; any other stored value is shown as Layer.
    const bool split = runtime.dualLayerPlayMode.load() == 1;
    layers.layerModeButton.setToggleState (! split, juce::dontSendNotification);
    layers.splitModeButton.setToggleState (split, juce::dontSendNotification);
    styleSegmentButton (layers.layerModeButton, ! split);
    styleSegmentButton (layers.splitModeButton, split);
}

// Changes nothing but the pair's toggle states, which hold the choice. Both are set on each click,
// so clicking the active button again leaves it on. No instrument is prepared and `runLock` is not
// asked.
void DualLayerControls::loopModeClicked (int layer, bool loop)
{
    auto& row = rows.rows[(size_t)juce::jlimit (0, 1, layer)];
    row.loop.setToggleState (loop, juce::dontSendNotification);
    row.oneShot.setToggleState (! loop, juce::dontSendNotification);
    styleLoopModeButtons();
    summary();
}

void DualLayerControls::monoClicked (int layer)
{
    auto& flag = layer == 0 ? runtime.dualLayerSplitMonoL1 : runtime.dualLayerSplitMonoL2;
    auto& mono = rows.rows[(size_t)juce::jlimit (0, 1, layer)].mono;
    if (runLock.refuses (refusedText))
    {
        // The click already toggled the switch: it shows the mono flag the run keeps.
        mono.setToggleState (flag.load(), juce::dontSendNotification);
        return;
    }
    // Stored before the hook runs, so that a new preparation asking for this layer's channel count
    // gets the new setting.
    flag = mono.getToggleState();
    if (repreparePluginsForCaptureChannelLayout)
        repreparePluginsForCaptureChannelLayout();
    summary();
}

void DualLayerControls::applyRunLock (bool active)
{
    // The casts give the braced list one element type, without which the loop could not deduce it.
    // Loop / One Shot, the sliders and the split note are not in the list and stay usable during a
    // run.
    for (juce::Component* c : { (juce::Component*)&layers.layerModeButton, (juce::Component*)&layers.splitModeButton,
                                (juce::Component*)&rows.rows[0].mono, (juce::Component*)&rows.rows[1].mono })
        c->setEnabled (! active);
}

void DualLayerControls::styleLoopModeButtons()
{
    for (auto& row : rows.rows)
    {
        // Only Loop's state is read and One Shot is styled as its opposite, so a row with neither
        // switched on appears as One Shot.
        const bool loop = row.loop.getToggleState();
        styleSegmentButton (row.loop, loop);
        styleSegmentButton (row.oneShot, ! loop);
    }
}

void DualLayerControls::summary()
{
    if (updateCaptureSummary)
        updateCaptureSummary();
}
