// The panel's side of the guided tours: the Easy tour's spotlights and step
// actions, the Expert tour's steps and element areas; and the run guard the
// source buttons share with the tours' clicks.
#include "autosampler/panel/AutosamplerComponent.h"

namespace
{
// The union of the controls whose own visible flag is set (their parents'
// flags do not count), in the coordinates of `target`.
juce::Rectangle<int> visibleArea (juce::Component& target, std::initializer_list<juce::Component*> controls)
{
    // A default rectangle is empty, and getUnion ignores an empty operand, so the first visible
    // control sets the area. If none is visible the result stays empty, which the tours read as
    // "this step has no target".
    juce::Rectangle<int> area;
    // Null entries are allowed: the Easy tour passes null in place of a caption that has no size.
    for (auto* c : controls)
        if (c != nullptr && c->isVisible())
            area = area.getUnion (target.getLocalArea (c, c->getLocalBounds()));
    return area;
}

// Both sides must be above zero, so an area that is flat in one direction counts as no target too.
bool positive (juce::Rectangle<int> r)
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}

// The calibration buttons lie in a row of their own, more than a row below
// the status line.
bool calibrationButtonsApart (juce::Rectangle<int> status, juce::Rectangle<int> buttons)
{
    // The comparison is strict. With a status line ending at 100, buttons starting at 148 are
    // still together with it and buttons starting at 149 are apart. If either area is empty the
    // answer is false, and the callers then treat the two as one spotlight.
    return positive (status) && positive (buttons) && buttons.getY() > status.getBottom() + 48;
}

// One row of the Expert tour's table. The hardware pair is chosen by testing hardwareTitle alone,
// so a row that sets a hardware title must set the hardware body with it.
struct ExpertStepText
{
    // Ties the row to its case in getTourStepTargetBounds. It is a key and not a position:
    // reordering the table changes the tour's order but must leave the ids alone. An id without a
    // case gets an empty area, and the step is left out.
    int stepId;
    const char* title;
    const char* body;
    // The hardware source's title and body; null: the same as above.
    const char* hardwareTitle = nullptr;
    const char* hardwareBody = nullptr;
};

// In the order the tour shows them (14 before 13, 17 before 15 and 16).
const ExpertStepText expertSteps[] = {
    { 0, "Workflow mode",
      "Easy keeps the layout small. Expert shows every Autosampler option.\nUse Expert when you need dual layers, velocity "
      "layers, tail modes, zone smoothing, and the full summary row." },
    { 1, "Input source",
      "Hardware sends MIDI to your synth and records audio back through an interface.\nPlugin loads a virtual instrument "
      "inside Brindlex (in-process, or isolated if the plugin requires it).\nChoose the source first so the right row of "
      "controls stays visible." },
    { 2, "Format filters, scan, quarantine",
      "Same row as the source toggle, left to right: CLAP, VST3, and AU filters limit what the picker lists.\nScan "
      "plugins opens the scan area below. Quarantine selected hides a broken list entry.",
      "MIDI and audio devices",
      "First row on the hardware strip: pick the MIDI output port and the audio input you want to record from.\nConfirm "
      "drivers and permissions before a long run." },
    { 3, "Instrument list and search",
      "The combo lists every scanned instrument; the magnifier filters the list without changing your selection until "
      "you pick a row.\nChoose the instrument here before Load.",
      "Channel, monitor, test",
      "Second hardware row: MIDI channel, monitor, refresh devices, and test the path.\nUse Test after cable or interface "
      "changes." },
    { 4, "Load and Show UI",
      "Load instantiates the selected plugin for autosampling.\nShow UI opens the plugin window for patches, MIDI learn, "
      "and meters. It stays gray until a plugin is loaded." },
    { 5, "Second layer and mix levels",
      "Second Layer adds a second hosted instrument row. Useful only after Layer 1 has a stable, loaded plugin.\nThe "
      "Layer 1 mix sets how much of layer 1 is baked into the render. When Second Layer is on, Layer 2 mix does the same "
      "for layer 2.\nBoth layers share the same incoming MIDI." },
    { 6, "Layer 2 instrument row",
      "Visible when Second Layer is enabled - same controls as layer 1 (list, search, Load, Show UI) for the second "
      "patch.\nBalance the two layers with the mix sliders on the row above." },
    { 7, "Calibration",
      "Path shows which plugin Brindlex is using. The line below reports input gain and calibration state.\nCalibrate "
      "velocity runs the level helper for the current plugin (or dual-layer mix).",
      "Input metering",
      "Path shows Hardware Synth vs Plugin routing. The line below reports peak and RMS from your audio input while "
      "hardware capture is armed.\nUse Calibrate velocity when you need consistent levels across notes on this path." },
    { 8, "Scan and plugin folders",
      "When the scan area is expanded, this block runs rescans, edits extra search paths, and manages the quarantine "
      "list.\nThis step is skipped when the scan panel is closed." },
    { 9, "Sample name",
      "The base name prefixes every rendered file and every velocity take.\nKeep it short, unique, and filesystem-safe." },
    { 10, "Note stride (Every)",
      "Sets the spacing in semitones between captured keys (e.g. whole tone, minor third).\nSmaller steps mean more "
      "files and longer jobs." },
    { 11, "Middle C in filenames",
      "C3 = 60 vs C4 = 60 only affects how MIDI numbers map to pitch names in filenames.\nMatch the convention your "
      "sampler or DAW expects before exporting." },
    { 12, "Sustain time",
      "How long each note is held at full level before note-off in the offline render.\nLonger sustains capture more "
      "steady-state tone but make the render slower." },
    { 14, "Loop vs One Shot (capture)",
      "Loop - every captured note is searched for a seamless loop (pads, sustained tones).\nOne Shot - one natural decay "
      "per key, no loop search (drums, plucks, short hits).\nPick the mode that matches your sampler mapping." },
    { 13, "Loop Find (algorithms)",
      "This row picks how Brindlex searches for loops after capture: Flux, X-ray, or Helix.\nHelix is a good first try "
      "for most sounds. Set this before Start so the imports match what you expect." },
    { 17, "Zone smoothing",
      "Optional offline pass that gently aligns level and tone across neighboring zones in a multisample.\nLeave off "
      "unless you need it. Enable before Start so the job includes this step." },
    { 15, "Velocity",
      "Velocity Layers captures multiple dynamics per key in one job.\nSingle velocity uses one level for every note. "
      "Layers expect a comma-separated list of MIDI velocities (e.g. 30, 60, 90, 110)." },
    { 16, "Round Robin",
      "Optional multi-pass variation of plugin parameters (or hardware MIDI CCs) so repeated keys are not "
      "identical.\nFor plugins, this needs the in-process host with learnable parameters. Enable before Start if you "
      "need it." },
    { 18, "Release tail",
      "True zero trims tightly at the detected release. Short tail keeps a short ring-out.\nFade softens the edge of a "
      "short tail to reduce clicks." },
    { 19, "Range and keyboard",
      "Drag the range control to set the first and last MIDI notes. The keyboard previews coverage.\nNarrow ranges "
      "finish faster." },
    { 20, "Job summary",
      "Live totals for notes, velocities, Round Robin passes, sustain, algorithm, tail mode, and offline MIDI "
      "policy.\nUse it to sanity-check the scope before committing to a long render." },
    { 21, "Start Autosampling",
      "Runs the offline multisample job with the settings above. Click again while running to stop.\nThe editor opens "
      "when the job completes. Run Calibrate first if the summary or levels look off." },
};
} // namespace

// ---- the run guard ----

bool AutosamplerComponent::isCaptureOrMeasurementRunning() const
{
    // Any one of these flags blocks a source change. Both capture flags are asked because
    // isRunning is cleared slightly before the worker has ended, so on its own it could let a
    // switch through during that gap. The hardware input's runActive callback uses this same
    // answer.
    return captureControl.isRunning() || captureControl.isRunActive() || runtime.autosampleJobRunning.load() || runtime.velocityCalibrationRunning.load()
           || runtime.noiseFloorRunning.load() || runtime.hardwareDiagnosticsRunning.load();
}

// The one entry point for choosing a source, with true for hardware and false for plug-in. The
// tour's click comes through here as well, so it can't get past the run guard.
void AutosamplerComponent::sourceButtonClicked (bool hardware)
{
    // A run would lose the device or the instrument it records from.
    if (isCaptureOrMeasurementRunning())
    {
        // The refusal is shown only when the click asked for a change. Clicking Plugin during a
        // plug-in run compares false with false and stays silent.
        if (hardware != runtime.sourceIsHardwareMode.load())
            showStatus (sourceSwitchRefusedText);
        // Returns for the already active source too, so neither switch function is called during a
        // run.
        return;
    }
    // Outside a run the current source isn't compared, so a click on the active source still
    // reaches sourceSwitch.
    if (hardware)
        sourceSwitch.switchToHardwareSource();
    else
        sourceSwitch.switchToPluginSource();
}

// ---- the Easy autosampler tour ----

juce::Rectangle<int> AutosamplerComponent::getEasyTourStepBounds (int step, juce::Component& editor)
{
    // Wraps visibleArea with the editor as target, so the returned rectangle is in the editor's
    // coordinates and not the panel's.
    const auto area = [&editor] (std::initializer_list<juce::Component*> controls) { return visibleArea (editor, controls); };
    auto& p = plan;
    auto& o = options;
    // Steps run from 1 to 12. Another number, or a step whose controls are all hidden, gives an
    // empty rectangle.
    switch (step)
    {
        case 1: return area ({ &header.easyButton });
        case 2: return area ({ &header.pluginSourceButton });
        // Either button is enough for a spotlight: while one is hidden, the area shrinks to the
        // other.
        case 3: return area ({ &pluginControls.scanAreaButton, &scanRow.scanButton });
        case 4: return area ({ &pluginControls.layer1Chooser });
        case 5: return area ({ &pluginControls.loadButton });
        case 6:
            // A caption that the layout gave no size is replaced by null, and the spotlight then
            // frames the field alone.
            return area ({ &p.baseNameField, positive (p.nameCaption.getBounds()) ? &p.nameCaption : nullptr });
        case 7: return area ({ &p.everyCaption, &p.noteStepBox, &p.semitonesCaption });
        case 8: return area ({ &notePlan.middleCButtonsLabel, &p.c3Button, &p.c4Button });
        case 9:
            // The fade controls share the sustain step, and the caption is left out when it has no
            // size, as in step 6.
            return area ({ &o.sustainCaption, &o.sustainSlider, positive (o.fadeCaption.getBounds()) ? &o.fadeCaption : nullptr,
                           &o.releaseFadeSlider });
        case 10: return area ({ &o.loopButton, &o.oneShotButton });
        case 11: return area ({ &p.rangeLabel, &p.rangeSlider, &keyboard });
        case 12: return area ({ &o.startAutosamplingButton });
        default: return {};
    }
}

// The setting lasts until it is called again with false, so whoever turns it on for a tour has to
// turn it off when the tour ends or is abandoned.
void AutosamplerComponent::setTourKeepsPluginChoosersEnabled (bool keep)
{
    tourKeepsPluginChoosersEnabled = keep;
    // Refreshed after the flag is stored, so the controls are brought up to date at once and don't
    // wait for the next unrelated refresh.
    refreshPluginControls();
}

void AutosamplerComponent::clickPluginSourceButton()
{
    // As a click does: the button's handler and its run guard decide (a
    // run also disables the button, and a disabled button drops the click).
    sourceButtonClicked (false);
}

void AutosamplerComponent::openScanAreaAndScan()
{
    // This only opens the area and never toggles it, so the tour can call it with the area already
    // open without closing it.
    if (! pluginControls.pluginScanSectionVisible)
    {
        pluginControls.pluginScanSectionVisible = true;
        pluginControls.setScanAreaButtonText();
    }
    // Visibility comes first, then layout, then the scan, so that the area is already shown and
    // placed when scanPlugins asks its question. Both calls also run when the area was open
    // before.
    refreshVisibility();
    layoutPanel();
    // Asks how to scan, or refuses during a scan, a run or a source switch.
    scanQueue.scanPlugins();
}

// ---- the Expert autosampler tour ----

juce::Rectangle<int> AutosamplerComponent::getTourStepTargetBounds (int stepId, juce::Component& editor)
{
    // Read once, so a single call can't mix the hardware and the plug-in controls. An empty result
    // has a meaning of its own: buildAutosamplerTourSteps drops the step, except for step 0.
    const bool hw = runtime.sourceIsHardwareMode.load();
    const auto area = [&editor] (std::initializer_list<juce::Component*> controls) { return visibleArea (editor, controls); };
    auto& p = plan;
    auto& o = options;
    auto& l = pluginLayers;
    auto& h = hardware;
    switch (stepId)
    {
        case 0: return area ({ &header.easyButton, &header.expertButton });
        case 1: return area ({ &header.hardwareSourceButton, &header.pluginSourceButton });
        case 2:
            // The same step number points at different rows for the two sources, matching the
            // separate hardware title and body in the table.
            return hw ? area ({ &h.midiOutputBox, &h.audioInputBox })
                      : area ({ &pluginControls.scanAreaButton, &scanRow.quarantineSelectedButton, &l.filterClap,
                                &l.filterVst3, &l.filterAu });
        case 3:
            return hw ? area ({ &h.midiChannelBox, &h.monitorToggle, &h.monoInputToggle, &h.refreshDevicesButton,
                                &h.testMidiAudioButton })
                      : area ({ &pluginControls.layer1Chooser, &l.layer1SearchButton });
        // Loading a plug-in has no counterpart on the hardware side, so the step is given no
        // target there and drops out of the tour.
        case 4: return hw ? juce::Rectangle<int>() : area ({ &pluginControls.loadButton, &l.layer1ShowUiButton });
        case 5:
            return hw ? juce::Rectangle<int>()
                      : area ({ &l.secondLayerToggle, &l.layer1LevelSlider, &l.layer1PanSlider, &l.layer2LevelSlider,
                                &l.layer2PanSlider });
        case 6:
            // The toggle's state is checked as well as the controls' visible flags, so with the
            // second layer off the step is dropped whatever flags its row still carries.
            if (hw || ! l.secondLayerToggle.getToggleState())
                return {};
            return area ({ &l.layer2Caption, &l.layer2Chooser, &l.layer2SearchButton, &l.layer2LoadButton,
                           &l.layer2ShowUiButton });
        case 7:
        {
            // Expert's plug-in layout puts the calibration buttons in the action
            // row far below the status line: they get a spotlight of their own,
            // or one spotlight over both would leave no room for the card.
            const auto status = area ({ &o.inputMeterLabel, &o.pluginPathStatusLabel });
            // When the two groups are apart, this step returns the status line and
            // getTourStepSecondaryBounds returns the buttons. Otherwise the union is returned here
            // and the secondary area is empty. For example, with the status line ending at 200,
            // buttons at 240 give one spotlight and buttons at 400 give two. If one group is
            // hidden, the union is just the other.
            const auto buttons = area ({ &h.calibrationButton, &h.noiseFloorButton });
            return calibrationButtonsApart (status, buttons) ? status : status.getUnion (buttons);
        }
        case 8:
        {
            // The scan block is a layout rectangle and not a control, so visibleArea can't measure
            // it. Having no width or no height is what marks it as closed.
            const auto block = panelLayout.rects.scanBlockArea;
            if (hw || block.getWidth() < 1 || block.getHeight() < 1)
                return {};
            // The rectangle is in the panel's coordinates and has to be converted, or the
            // spotlight would be off by the panel's position in the editor.
            return editor.getLocalArea (this, block);
        }
        case 9: return area ({ &p.nameCaption, &p.baseNameField });
        case 10: return area ({ &p.everyCaption, &p.noteStepBox, &p.semitonesCaption });
        case 11: return area ({ &notePlan.middleCButtonsLabel, &p.c3Button, &p.c4Button });
        case 12: return area ({ &o.sustainCaption, &o.sustainSlider });
        case 13: return area ({ &o.loopDetectionCaption, &o.fluxButton, &o.xrayButton, &o.helixButton });
        case 14: return area ({ &o.loopButton, &o.oneShotButton });
        case 15:
            return area ({ &p.velocityLayersToggle, &p.layersCaption, &p.velocityLayerValues, &p.velCaption,
                           &p.singleVelocitySlider });
        case 16: return area ({ &roundRobin.roundRobinToggle });
        case 17:
        {
            // Starts from the toggle and widens to the whole row when the layout has one. Either
            // part alone still gives the step a target.
            auto zone = area ({ &o.zoneSmoothingToggle });
            const auto row = panelLayout.rects.zoneSmoothingArea;
            // An empty row is skipped before the conversion, so only a rectangle with a real size
            // widens the spotlight.
            if (row.getWidth() >= 1 && row.getHeight() >= 1)
                zone = zone.getUnion (editor.getLocalArea (this, row));
            return zone;
        }
        case 18: return area ({ &o.shortTailButton, &o.trueZeroButton, &o.fadeCaption, &o.releaseFadeSlider });
        case 19: return area ({ &p.rangeLabel, &p.rangeSlider, &keyboard });
        case 20: return area ({ &o.statusLabel });
        case 21: return area ({ &o.startAutosamplingButton });
        default: return {};
    }
}

juce::Rectangle<int> AutosamplerComponent::getTourStepSecondaryBounds (int stepId, juce::Component& editor)
{
    // Only the calibration step can have two spotlights.
    if (stepId != 7)
        return {};
    // These must stay the same controls and the same test as in step 7 of getTourStepTargetBounds.
    // If the two drift apart, the buttons are framed twice or not at all.
    const auto status = visibleArea (editor, { &options.inputMeterLabel, &options.pluginPathStatusLabel });
    const auto buttons = visibleArea (editor, { &hardware.calibrationButton, &hardware.noiseFloorButton });
    return calibrationButtonsApart (status, buttons) ? buttons : juce::Rectangle<int>();
}

// Takes a snapshot of the panel as it is now: the steps with a visible target, with their text for
// the current source. A list built before a source switch, or before the scan area opens, doesn't
// follow the change and has to be built again. With the hardware source, steps 4, 5, 6 and 8
// always drop out.
std::vector<AutosamplerTourStep> AutosamplerComponent::buildAutosamplerTourSteps (juce::Component& editor)
{
    const bool hw = runtime.sourceIsHardwareMode.load();
    std::vector<AutosamplerTourStep> steps;
    // The table's order becomes the tour's order, and skipped rows leave gaps in the ids. Find a
    // step by its stepId and not by its index in the result.
    for (const auto& s : expertSteps)
    {
        // The workflow switch is the editor header's: the tour's anchor frames it there.
        if (s.stepId != 0 && ! positive (getTourStepTargetBounds (s.stepId, editor)))
            continue;
        // Steps 2, 3 and 7 carry hardware text. The others show the same words for both sources.
        const bool hardwareText = hw && s.hardwareTitle != nullptr;
        steps.push_back ({ s.stepId, juce::String (hardwareText ? s.hardwareTitle : s.title),
                           juce::String (hardwareText ? s.hardwareBody : s.body) });
    }
    // Never empty, since step 0 is added without a check of its area.
    return steps;
}
