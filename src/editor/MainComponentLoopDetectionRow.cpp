// The Loop Detection row of the Expert header: the loop algorithm, global
// crossfade, Helix amount and blend, crossfade envelope, Loop / One Shot and
// the layer buttons. Every click or drag that changes samples is one undo step.
#include "editor/MainComponent.h"

#include "editor/HeaderLoopRules.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"
#include "import/LoopModeAssignment.h"

namespace
{
// Decides which samples a change of loop creator may touch: a locked result keeps its settings
// even when its loop is playable.
bool hasUnlockedPlayableLoop (const SampleModel& s)
{
    return ! s.loopResultLocked && hasPlayableLoop (s);
}

// A pending sample counts although helixMode is not yet set, so it takes on the amount and blend
// chosen in the meantime.
bool isHelixTarget (const SampleModel& s)
{
    return ! s.loopResultLocked && (s.helixMode || s.helixManualPending);
}
} // namespace

//==============================================================================
void MainComponent::beginUndoStep()
{
    // Steps do not nest: a second begin joins the open step, and the first endUndoStep closes it
    // for both. The outermost caller should therefore be the one that ends it.
    if (undoStepOpen)
        return;
    undoStepOpen = true;
    // Both stacks are copied before the push, so endUndoStep can put them back exactly if the step
    // turns out to be empty.
    undoBeforeStep = undoSnapshots;
    redoBeforeStep = redoSnapshots;
    // Records whether a snapshot is expected from this push. Without it, endUndoStep could compare
    // the samples with an older step's snapshot and drop the wrong history.
    undoStepPushed = undoSuppressDepth == 0 && ! samples.empty();
    pushUndoSnapshot();
}

// Closes the step and compares the samples with the snapshot taken at its start. If no loop
// setting differs, both stacks return to their earlier contents, so a click without effect costs
// neither an undo entry nor the redo history.
void MainComponent::endUndoStep()
{
    // Done before the early return, so it is recorded even when no step is open.
    if (! samples.empty())
        sessionHeldSamples = true;
    if (! undoStepOpen)
        return;
    undoStepOpen = false;

    // A step that changed nothing would make the next Undo seem to do nothing.
    if (undoStepPushed && ! undoSnapshots.empty())
    {
        const auto& before = undoSnapshots.back();
        // A different number of samples already counts as a change, and it also keeps the loop
        // below within both lists.
        bool same = before.size() == samples.size();
        for (size_t i = 0; same && i < samples.size(); ++i)
            same = sameLoopSettings (before[i], samples[i]);
        if (same)
        {
            undoSnapshots = std::move (undoBeforeStep);
            redoSnapshots = std::move (redoBeforeStep);
        }
    }
    undoBeforeStep.clear();
    redoBeforeStep.clear();
    updateUndoRedoButtons();
}

// Rebuilds the preview before the refresh, so that the card's controls are updated against the new
// preview. An index without a card is ignored.
void MainComponent::refreshCardOf (int index, bool rebuildPreview)
{
    if (auto* card = sampleCardAt (index))
    {
        if (rebuildPreview)
            card->rebuildLoopPreview();
        card->refreshFromModel();
    }
}

//==============================================================================
void MainComponent::wireLoopFindControls()
{
    // The position in this array is the algorithm number used throughout: 0 is Flux, 1 is X-ray
    // and 2 is Helix.
    const std::array<juce::TextButton*, 3> algorithms { &fluxButton, &xrayButton, &helixButton };
    for (int i = 0; i < 3; ++i)
        algorithms[(size_t) i]->onClick = [this, i] { setLoopCreator (i); };

    // A drag opens its undo step here and closes it in onDragEnd, so all values passed on the way
    // become one step. Meanwhile setGlobalCrossfade runs without commit, which leaves the costly
    // previews for the end.
    globalCrossfadeSlider.onDragStart = [this]
    {
        globalCrossfadeDragActive = true;
        beginUndoStep();
    };
    globalCrossfadeSlider.onValueChange = [this]
    {
        if (globalCrossfadeDragActive)
        {
            setGlobalCrossfade (false);
            return;
        }
        // A change without a drag, such as a typed value, has no start or end callback around it,
        // so it opens and closes its own step.
        beginUndoStep();
        setGlobalCrossfade (true);
        endUndoStep();
    };
    globalCrossfadeSlider.onDragEnd = [this]
    {
        globalCrossfadeDragActive = false;
        // Repeats the last value with commit, which renders the previews that the drag put off.
        setGlobalCrossfade (true);
        endUndoStep();
    };

    helixAmountSlider.setRange (0.0, 100.0, 1.0);
    helixAmountSlider.setValue (100.0, juce::dontSendNotification);
    helixAmountSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff151518));
    helixAmountSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff4a9aea));
    helixAmountSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffececf0));
    helixAmountSlider.onDragStart = [this]
    {
        // The flag also tells onHelixAmountChanged to update just the card's amount controls and
        // waveform until the drag ends.
        helixAssistDragActive = true;
        beginUndoStep();
    };
    helixAmountSlider.onValueChange = [this]
    {
        if (helixAssistDragActive)
        {
            onHelixAmountChanged();
            return;
        }
        beginUndoStep();
        onHelixAmountChanged();
        endUndoStep();
    };
    helixAmountSlider.onDragEnd = [this]
    {
        helixAssistDragActive = false;
        if (! updatingCrossfadeControls)
        {
            // The sample values were already written during the drag; what remains is to render
            // the previews of the samples it affected.
            for (size_t i = 0; i < samples.size(); ++i)
                if (isHelixTarget (samples[i]))
                    refreshCardOf ((int) i, true);
            waveformView.repaint();
        }
        endUndoStep();
    };

    // Presets are numbered from 1, so the four buttons give 1 to 4.
    for (int i = 0; i < 4; ++i)
        helixBlendButtons[(size_t) i].onClick = [this, i] { setHelixBlendPreset (i + 1); };

    const std::array<std::pair<juce::TextButton*, const char*>, 4> envelopes {
        { { &curveEqualButton, "equal" }, { &curveSmoothButton, "smooth" }, { &curveLateButton, "late" },
          { &curveLinearButton, "linear" } }
    };
    for (auto [button, name] : envelopes)
    {
        button->setClickingTogglesState (true);
        // The name is copied into the handler as a String, so the handler does not depend on the
        // local array.
        button->onClick = [this, curve = juce::String (name)] { setCrossfadeEnvelope (curve); };
    }

    loopModeButton.onClick = [this] { switchToLoopMode(); };
    oneShotModeButton.onClick = [this] { switchToOneShotMode(); };
    layer1Button.onClick = [this] { selectLayer (1); };
    layer2Button.onClick = [this] { selectLayer (2); };

    // Each pair is the change to the loop start and to the loop end. The first four move one point
    // by 1 and the last four by 5; for example, the fifth button passes -5 and 0, moving the start
    // back.
    static const std::array<std::pair<int, int>, 8> nudges {
        { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 }, { -5, 0 }, { 5, 0 }, { 0, -5 }, { 0, 5 } }
    };
    for (size_t i = 0; i < nudgeButtons.size(); ++i)
        nudgeButtons[i].onClick = [this, d = nudges[i]] { nudgeFocusedLoop (d.first, d.second); };

    crossfadeAmountSlider.setRange (0.0, 100.0, 1.0);
    // The value is set before the handler is assigned, so setup does not write a crossfade into
    // the focused sample.
    crossfadeAmountSlider.setValue (63.0, juce::dontSendNotification);
    crossfadeAmountSlider.onValueChange = [this] { setFocusedCrossfadeFromSlider(); };

    for (juce::Button* b : std::initializer_list<juce::Button*> {
             &fluxButton, &xrayButton, &helixButton, &loopModeButton, &oneShotModeButton, &layer1Button,
             &layer2Button, &curveEqualButton, &curveSmoothButton, &curveLateButton, &curveLinearButton })
        b->setEnabled (true);
    for (auto& b : helixBlendButtons)
        b.setEnabled (true);
    for (auto& b : nudgeButtons)
        b.setEnabled (true);
}

//==============================================================================
void MainComponent::setLoopCreator (int algorithm)
{
    // Opened before the first sample is touched, so one Undo takes back the change for all
    // samples.
    beginUndoStep();
    // Stored before anything else because setGlobalCrossfade, called further down for X-ray,
    // returns early while the number is 2.
    selectedLoopAlgorithm = algorithm;
    if (algorithm == 2)
        globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);

    for (auto& s : samples)
    {
        if (! hasUnlockedPlayableLoop (s))
            continue;
        // An explicit choice of algorithm replaces a pending manual Helix, including when Helix is
        // the one chosen.
        s.helixManualPending = false;
        if (algorithm == 0)
        {
            s.fluxMode = true;
            s.helixMode = false;
            s.crossfadeCurve = "linear";
            s.crossfadeSamples = 0;
        }
        else if (algorithm == 1)
        {
            s.fluxMode = false;
            s.helixMode = false;
            // The crossfade length is not set here as in the other two branches;
            // setGlobalCrossfade fills it in after the loop.
            s.crossfadeCurve = "linear";
        }
        else
        {
            s.fluxMode = false;
            s.helixMode = true;
            s.crossfadeSamples = 0;
            // The sample receives the amount and blend last chosen in the header, even if they
            // were set while another algorithm was active.
            s.helixAssistPercent = selectedHelixAssistPercent;
            s.helixBlendPreset = selectedHelixBlendPreset;
        }
    }

    if (algorithm == 1)
    {
        crossfadeCurveBox.setSelectedId (2, juce::dontSendNotification);
        curveEqualButton.setToggleState (false, juce::dontSendNotification);
        curveSmoothButton.setToggleState (false, juce::dontSendNotification);
        curveLateButton.setToggleState (false, juce::dontSendNotification);
        curveLinearButton.setToggleState (true, juce::dontSendNotification);
        // X-ray starts from a crossfade of 50. The silent set does not run the slider's handler,
        // so the value is spread by the direct call below, without commit because the card loop
        // after it rebuilds the previews anyway.
        globalCrossfadeSlider.setValue (50.0, juce::dontSendNotification);
        setGlobalCrossfade (false);
    }

    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
        {
            // Cards and samples share their index. Locked samples and those without a playable
            // loop skip the rebuild, but their controls are still refreshed.
            if (hasUnlockedPlayableLoop (samples[i]))
                card->rebuildLoopPreview();
            card->refreshFromModel();
            card->resized();
            card->repaint();
        }

    statusLabel.setText (juce::String ("Loop creator set to ")
                             + (algorithm == 0 ? "Flux" : (algorithm == 1 ? "X-ray" : "Helix")) + ".",
                         juce::dontSendNotification);
    updateCrossfadeControls();
    endUndoStep();
    resized();
    repaint();
}

// Turns the slider's percentage into a length for each unlocked sample, based on that sample's own
// loop. The commit flag decides whether previews are rendered as well: false during a drag, true
// for a finished change.
void MainComponent::setGlobalCrossfade (bool commit)
{
    // Helix keeps its own crossfade of 0, so the slider must not overwrite it.
    if (selectedLoopAlgorithm == 2)
    {
        statusLabel.setText ("Global crossfade is disabled in Helix mode.", juce::dontSendNotification);
        return;
    }

    const double p = globalCrossfadeSlider.getValue();
    for (auto& s : samples)
        if (! s.loopResultLocked)
            s.crossfadeSamples = globalCrossfadeFrames (s.loopStart, s.loopEnd, p);

    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i); card != nullptr && ! samples[i].loopResultLocked)
        {
            card->refreshCrossfadeSlider();
            if (commit)
                card->rebuildLoopPreview();
        }

    // The message reports at most 50%, so a slider value of 80 is shown as 50%.
    const double f = p < 0.0 ? 0.0 : juce::jmin (p, 50.0) / 100.0;
    statusLabel.setText ("Global crossfade updated: " + juce::String ((int) (f * 100.0)) + "%",
                         juce::dontSendNotification);
}

void MainComponent::onHelixAmountChanged()
{
    // Stops a value set while the controls are being filled from the model from being written back
    // as if the user had moved the slider.
    if (updatingCrossfadeControls)
        return;

    const double v = juce::jlimit (0.0, 100.0, helixAmountSlider.getValue());
    const int p = juce::jlimit (0, 100, (int) std::lround (v));
    // Kept even if no sample is a Helix target now, because setLoopCreator hands it to samples
    // that become Helix later.
    selectedHelixAssistPercent = p;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        auto& s = samples[i];
        if (! isHelixTarget (s))
            continue;
        s.helixAssistPercent = p;
        s.helixBlendPreset = selectedHelixBlendPreset;

        auto* card = sampleCardAt ((int) i);
        if (card == nullptr)
            continue;
        if (helixAssistDragActive)
        {
            // Only the card's controls follow the drag; the previews render once it ends.
            const int shown = juce::jlimit (0, 100, s.helixAssistPercent);
            // Marks the changes as coming from the model while the card's controls are filled, and
            // is lowered again straight after so that the user's own edits count.
            card->updatingFromModel = true;
            card->helixAmountSlider.setValue (shown, juce::dontSendNotification);
            card->helixAmountValueLabel.setText (juce::String (shown) + "%", juce::dontSendNotification);
            card->waveform.repaint();
            card->updatingFromModel = false;
        }
        else
        {
            card->rebuildLoopPreview();
            card->refreshFromModel();
        }
    }
    waveformView.repaint();
}

// Stores the preset for later Helix loops and applies it to the current targets at once. A click
// has no drag phase, so the previews are rendered immediately.
void MainComponent::setHelixBlendPreset (int preset)
{
    beginUndoStep();
    selectedHelixBlendPreset = preset;
    for (size_t i = 0; i < samples.size(); ++i)
        if (isHelixTarget (samples[i]))
        {
            samples[i].helixBlendPreset = preset;
            refreshCardOf ((int) i, true);
        }
    waveformView.repaint();
    updateCrossfadeControls();
    endUndoStep();
}

void MainComponent::setCrossfadeEnvelope (const juce::String& curve)
{
    beginUndoStep();
    // Brought to lower case without outer spaces, so that the stored name matches the comparisons
    // that set the four buttons.
    const auto env = curve.trim().toLowerCase();
    for (auto& s : samples)
        if (! s.loopResultLocked)
            s.crossfadeCurve = env;

    // Locked cards are refreshed too, but their preview is not rendered again since their curve
    // did not change.
    for (size_t i = 0; i < cards.size(); ++i)
        refreshCardOf ((int) i, ! samples[i].loopResultLocked);

    curveEqualButton.setToggleState (env == "equal", juce::dontSendNotification);
    curveSmoothButton.setToggleState (env == "smooth", juce::dontSendNotification);
    curveLateButton.setToggleState (env == "late", juce::dontSendNotification);
    curveLinearButton.setToggleState (env == "linear", juce::dontSendNotification);
    statusLabel.setText ("Crossfade envelope: " + env, juce::dontSendNotification);
    updateSampleInfoText();
    endUndoStep();
    repaint();
}

// Moves the focused sample's loop points by the given deltas; without a focused sample it returns
// before an undo step is opened.
void MainComponent::nudgeFocusedLoop (int startDelta, int endDelta)
{
    if (focusedIndex < 0 || focusedIndex >= (int) samples.size())
        return;

    beginUndoStep();
    auto& s = samples[(size_t) focusedIndex];
    // The bounds are marked as set here only if nudgeLoopPoints reports success; a refused nudge
    // leaves the authority alone.
    if (nudgeLoopPoints (s, startDelta, endDelta))
        s.loopBoundsAuthority = 1;
    // Held arrow keys nudge many times a second: the preview renders once they pause.
    if (auto* card = sampleCardAt (focusedIndex))
    {
        card->schedulePreviewRebuild();
        card->refreshFromModel();
    }
    waveformView.repaint();
    updateCrossfadeShapeControls();
    updateSampleInfoText();
    endUndoStep();
}

void MainComponent::setFocusedCrossfadeFromSlider()
{
    // Besides the check for a focused sample, this ignores values that arrive while the crossfade
    // controls are being filled from the model.
    if (updatingCrossfadeControls || focusedIndex < 0 || focusedIndex >= (int) samples.size())
        return;

    beginUndoStep();
    auto& s = samples[(size_t) focusedIndex];
    // The length follows from the sample's own loop bounds, so the same slider position gives
    // different lengths for different loops.
    s.crossfadeSamples = crossfadeSquareLawFrames (s.loopStart, s.loopEnd, crossfadeAmountSlider.getValue());
    crossfadeValueLabel.setText (juce::String (s.crossfadeSamples) + " samples", juce::dontSendNotification);
    refreshCardOf (focusedIndex, true);
    waveformView.repaint();
    updateSampleInfoText();
    endUndoStep();
}

//==============================================================================
void MainComponent::switchToLoopMode()
{
    // One step covers both the mode change and any first loops given below, so a single Undo
    // reverts them together.
    beginUndoStep();
    // With a keyboard split, looping is handled by layer: the live mode box and autosampler are
    // left alone, and the header follows the focused layer.
    if (keyboardSplitNote (samples).has_value())
    {
        loopModeEnabled = true;
        applyLoopModeToSamples();
        syncLoopModeFromFocusedLayer();
    }
    else
    {
        loopModeEnabled = true;
        // Set silently, so onLivePlayModeChanged does not run; the settings are therefore sent by
        // the direct call that follows.
        livePlayModeBox.setSelectedId (1, juce::dontSendNotification);
        applyLivePlaySettings();
        applyLoopModeToSamples();

        const FirstLoopChoice choice { selectedLoopAlgorithm, expertMode, selectedHelixAssistPercent,
                                       selectedHelixBlendPreset };
        bool anyGiven = false;
        // giveFirstLoop stands to the left of the || on purpose. The other way round, the first
        // success would short-circuit the rest and later samples would get no loop.
        for (auto& s : samples)
            anyGiven = giveFirstLoop (s, choice) || anyGiven;

        if (anyGiven)
        {
            // Previews are rendered for samples that now have a playable loop, while the remaining
            // cards just refresh their controls.
            for (size_t i = 0; i < cards.size(); ++i)
                refreshCardOf ((int) i, hasPlayableLoop (samples[i]));
            layoutSampleCards();
            updateSampleInfoText();
            repaint();
        }
        syncAutosamplerCaptureMode();
    }

    playbackEngine.stopPreview();
    updateCrossfadeControls();
    endUndoStep();
    // Runs after the step is closed, so the search and its results do not become part of the mode
    // change's undo step.
    startFollowUpHelixSearchIfImportedAsOneShots();
}

void MainComponent::startFollowUpHelixSearchIfImportedAsOneShots()
{
    // These returns leave importedAsOneShot set, so a later switch to loop mode can still start
    // the search once expert mode is on and no other search is running.
    if (! importedAsOneShot || ! expertMode || samples.empty() || findLoopRunning.load())
        return;

    // A loop flag alone is not enough: start 100 and end 100 enclose no frames, so such a sample
    // counts as having no loop.
    const auto withoutLoop = [] (const SampleModel& s) { return ! s.hasExistingLoop || s.loopEnd <= s.loopStart; };
    int target = -1;
    if (focusedIndex >= 0 && focusedIndex < (int) samples.size() && withoutLoop (samples[(size_t) focusedIndex]))
        target = focusedIndex;
    // The focused sample is preferred; failing that, this takes the first one without a loop. The
    // target < 0 test stops the scan at the first hit.
    for (size_t i = 0; target < 0 && i < samples.size(); ++i)
        if (withoutLoop (samples[i]))
            target = (int) i;

    // Cleared before the target is checked, so the follow-up is used up even when no sample needs
    // a loop.
    importedAsOneShot = false;
    if (target < 0)
        return;

    selectedLoopAlgorithm = 2;
    // Zeroed silently to match the Helix choice, just as setLoopCreator does.
    globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);
    updateCrossfadeControls();
    focusSample (target);
    sampleList.updateContent();
    sampleList.selectRow (target, true, true);
    // Selector ids are the index plus 1 because a combo box uses 0 for no selection. The count is
    // checked first in case the selector has fewer entries than there are samples.
    if (sampleSelector.getNumItems() > target)
        sampleSelector.setSelectedId (target + 1, juce::dontSendNotification);
    updateCrossfadeShapeControls();
    updateSampleInfoText();
    // Comes last because it works on the selection, which has to be on the target in the list and
    // the editor by then.
    runFindLoopForSelected();
}

void MainComponent::switchToOneShotMode()
{
    beginUndoStep();
    // Set ahead of both branches, so the calls that apply the mode already see one shot.
    loopModeEnabled = false;
    if (keyboardSplitNote (samples).has_value())
    {
        applyLoopModeToSamples();
        syncLoopModeFromFocusedLayer();
    }
    else
    {
        // Id 3 becomes engine mode 2 in applyLivePlaySettings, which is called directly since the
        // silent selection does not trigger it.
        livePlayModeBox.setSelectedId (3, juce::dontSendNotification);
        applyLivePlaySettings();
        applyLoopModeToSamples();
        syncAutosamplerCaptureMode();
    }
    // Ends a preview started under the previous mode, so it does not play on with looping that no
    // longer applies.
    playbackEngine.stopPreview();
    updateCrossfadeControls();
    endUndoStep();
}

// The next autosampler render follows the editor's Loop / One Shot.
void MainComponent::syncAutosamplerCaptureMode()
{
    if (autosampler == nullptr)
        return;
    // The mode is handed over before the refresh calls, so that they show the new state.
    autosampler->setCaptureLoopMode (loopModeEnabled);
    autosampler->updateLoopAlgorithmButtons();
    autosampler->updateSustainAndTailControls();
    autosampler->updateCaptureSummary();
    autosampler->repaint();
}

void MainComponent::selectLayer (int layer)
{
    // Stored before the calls below, since syncLoopModeFromFocusedLayer takes the loop mode from
    // this layer. No undo step is opened for a change of layer.
    focusedLayer = layer;
    syncLoopModeFromFocusedLayer();
    updateLayerButtons();
    layoutSampleCards();
    updatePlayModeControls();
}
