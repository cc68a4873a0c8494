// Focus, the sample information text, the layer buttons, and the header's play
// and loop-shaping controls kept in line with the focused sample.
#include "editor/MainComponent.h"

#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"

namespace
{
// The text colour goes to both the on and off states, so toggling changes only the background.
void setColours (juce::TextButton& b, juce::Colour button, juce::Colour on, juce::Colour text)
{
    b.setColour (juce::TextButton::buttonColourId, button);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOffId, text);
    b.setColour (juce::TextButton::textColourOnId, text);
}

// Undoing this takes more than enabling the button: alpha, colours and tooltip have to be set
// again as well, which updatePlayModeControls does for other targets.
void dimPlayButtonForWavetable (juce::Colour colour, juce::TextButton& b)
{
    b.setEnabled (false);
    b.setAlpha (0.4f);
    setColours (b, colour, colour, juce::Colour (0xff9a9aa0));
    b.setTooltip ("Not used in wavetable mode. Use Play morph and the position slider.");
}

void styleBlendButton (int selectedPreset, juce::TextButton& b, int buttonPreset)
{
    styleToggleButton (b, selectedPreset == buttonPreset);
}

juce::String ratingText (bool valid, double score)
{
    if (! valid)
        return "--";
    const int p = juce::roundToInt (juce::jmax (0.0, juce::jmin (score, 1.0)) * 100.0);
    return p >= 80 ? "Great" : (p >= 50 ? "Good" : (p >= 30 ? "Fair" : "Poor"));
}

// Compared with the selected ID of exportTargetBox, so it must stay equal to the ID that box uses
// for the wavetable target.
constexpr int wavetableTarget = 12;

// Header buttons whose action is not built yet stay disabled: a click must
// never seem to do what did not happen.
void setEnabledIfWired (juce::Button& b, bool enabled)
{
    // The handler is looked at only at this moment: a button wired later stays disabled until the
    // next refresh.
    b.setEnabled (enabled && b.onClick != nullptr);
}
} // namespace

//==============================================================================
void MainComponent::refillSampleChoosers()
{
    sampleList.updateContent();
    sampleSelector.clear (juce::dontSendNotification);
    // Item IDs are the index plus one, because a combo box keeps ID 0 for "nothing selected". A
    // sample without a file name shows its number instead: index 2 gets ID 3 and the text "3".
    for (size_t i = 0; i < samples.size(); ++i)
        sampleSelector.addItem (samples[i].fileName.isNotEmpty() ? samples[i].fileName : juce::String ((int) i + 1),
                                (int) i + 1);

    if (focusedIndex >= 0 && focusedIndex < (int) samples.size())
    {
        sampleSelector.setSelectedId (focusedIndex + 1, juce::dontSendNotification);
        // The first true keeps the list from scrolling, the second deselects other rows.
        sampleList.selectRow (focusedIndex, true, true);
    }
}

// Makes one sample the focus and brings preview, choosers, mode buttons and info text in line with
// it. An index outside the list is allowed and means no focus, stored as -1. Either way a running
// preview is stopped.
void MainComponent::focusSample (int index)
{
    const bool valid = index >= 0 && index < (int) samples.size();
    focusedIndex = valid ? index : -1;

    if (! valid)
    {
        waveformView.setSample (nullptr);
        // The source's sample and play state change together under its mutex, so a reader that
        // takes the same lock never sees the new sample with the old mode.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.setPreviewSampleLocked (nullptr);
        playbackEngine.source.playing = false;
        playbackEngine.source.mode = 0;
    }
    else
    {
        auto& sample = samples[(size_t) index];
        const auto split = keyboardSplitNote (samples);
        // The layer follows the focus only when the keyboard is split and the sample belongs to a
        // layer; 0 stands for none. The new layer has to be stored before the loop mode is synced,
        // because the sync reads it.
        if (const int layer = sampleLayer (sample, split); split.has_value() && layer != 0 && layer != focusedLayer)
        {
            focusedLayer = layer;
            syncLoopModeFromFocusedLayer();
            updateLayerButtons();
        }

        waveformDragUndoPushed = false;
        // View and source are given the address of the element inside samples, not of a copy. Code
        // that removes or moves elements has to focus again or clear these pointers.
        waveformView.setSample (&sample);
        // The lock must end with this block: updatePlayModeControls, called further down, takes
        // the same mutex, and a std::mutex can't be locked twice by one thread.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.setPreviewSampleLocked (&sample);
        playbackEngine.source.playing = false;
        playbackEngine.source.mode = 0;
    }

    showCardsPlaybackState();

    if (valid)
    {
        // The rating belonged to the sample focused before. It is dropped ahead of
        // updateSampleInfoText, which would otherwise print it for the new one.
        seamlessMatchValid = false;
        matchRatingLabel.setText ("Seamless Match: --", juce::dontSendNotification);
        sampleSelector.setSelectedId (focusedIndex + 1, juce::dontSendNotification);
        // Skipped when the row is already selected, as it is when the focus change began in the
        // list.
        if (sampleList.getSelectedRow() != focusedIndex)
            sampleList.selectRow (focusedIndex, true, true);
    }

    easyModeButton.setEnabled (true);
    expertModeButton.setEnabled (true);
    styleToggleButton (easyModeButton, ! expertMode);
    styleToggleButton (expertModeButton, expertMode);
    easyModeButton.setToggleState (! expertMode, juce::dontSendNotification);
    expertModeButton.setToggleState (expertMode, juce::dontSendNotification);
    updateExportOptionsForTarget();
    if (valid)
        updateCrossfadeShapeControls();

    updateSampleInfoText();
    refreshExportEstimate();
    // updateSampleInfoText makes this call too, but returns early when no sample is focused; this
    // one covers that case.
    updatePlayModeControls();
}

void MainComponent::updateSampleInfoText()
{
    if (focusedIndex < 0 || focusedIndex >= (int) samples.size())
    {
        sampleInfoLabel.setText ("No sample selected.", juce::dontSendNotification);
        return;
    }

    const auto& s = samples[(size_t) focusedIndex];
    juce::String text;
    text << "File: " << s.fileName << "\n"
         << "Format: " << s.format << "\n"
         << "Sample Rate: " << juce::String (s.sampleRate, 2) << " Hz\n"
         << "Channels: " << s.numberOfChannels << "\n"
         << "Length: " << juce::String (s.length) << " samples\n"
         << "Has Existing Loop: " << (s.hasExistingLoop ? "Yes" : "No") << "\n"
         << "Loop Start: " << juce::String (s.loopStart) << "\n"
         << "Loop End: " << juce::String (s.loopEnd) << "\n"
         << "Crossfade Samples: " << s.crossfadeSamples << " (" << s.crossfadeCurve << ")\n";
    if (shouldSmoothLoopSeamFor (s))
        text << "Release tail: on (header)\n";
    // ID 1 means keep; any other selection, including none, reads as "Find New Loop".
    text << "Root Note: " << s.rootNote << "\n"
         << "Mode: " << (importLoopModeBox.getSelectedId() == 1 ? "Keep Existing Loop" : "Find New Loop") << "\n"
         << "Seamless Match: " << ratingText (seamlessMatchValid, seamlessMatchScore);
    sampleInfoLabel.setText (text, juce::dontSendNotification);
    updatePlayModeControls();
}

// Takes the loop or one-shot choice from the first sample found in the focused layer; later
// samples in the layer aren't consulted. Without a keyboard split the mode stays as it was.
void MainComponent::syncLoopModeFromFocusedLayer()
{
    const auto split = keyboardSplitNote (samples);
    if (! split.has_value())
        return;

    // The default for a layer that holds no samples.
    loopModeEnabled = true;
    for (const auto& s : samples)
        if (sampleLayer (s, split) == focusedLayer)
        {
            loopModeEnabled = ! s.oneShot;
            break;
        }
    styleToggleButton (loopModeButton, loopModeEnabled);
    styleToggleButton (oneShotModeButton, ! loopModeEnabled);
    loopModeButton.repaint();
    oneShotModeButton.repaint();
}

void MainComponent::updateLayerButtons()
{
    // The layer buttons need expert mode, header tab index 1 and a split keyboard, all at once.
    const bool shown = expertMode && expertHeaderTabIndex == 1 && keyboardSplitNote (samples).has_value();
    if (shown)
    {
        styleToggleButton (layer1Button, focusedLayer == 1);
        styleToggleButton (layer2Button, focusedLayer == 2);
        captureModeLabel.setText ("CAPTURE", juce::dontSendNotification);
        return;
    }
    for (auto* b : { &layer1Button, &layer2Button })
    {
        b->setVisible (false);
        // Empty bounds as well as invisibility, so no old position is left behind.
        b->setBounds (0, 0, 0, 0);
    }
}

//==============================================================================
void MainComponent::updatePlayModeControls()
{
    // Both values are copied under the lock, which is released before any button is touched; the
    // audio source isn't kept waiting while the interface updates.
    bool playing = false;
    int mode = 0;
    {
        // A stopped audition still fading out shows as stopped.
        const std::lock_guard lock (playbackEngine.source.mutex);
        playing = playbackEngine.source.playing.load() && ! playbackEngine.source.stopAfterDeclick;
        mode = playbackEngine.source.mode.load();
    }
    // With nothing focused the first sample decides, so the buttons still reflect something
    // playable; an empty list leaves s null and disables them.
    const SampleModel* s = focusedIndex >= 0 && focusedIndex < (int) samples.size() ? &samples[(size_t) focusedIndex]
                                                                                     : (samples.empty() ? nullptr : &samples.front());
    const bool included = s != nullptr && s->includeInExport;
    const bool oneShot = s != nullptr && s->oneShot;

    setEnabledIfWired (playFullButton, included);
    setEnabledIfWired (loopPreviewButton, included);
    // Playing from the start runs on into the loop, which a one-shot sample doesn't use.
    setEnabledIfWired (playFromStartButton, included && ! oneShot);

    // Each button stands for one source mode: 1 for the whole sample, 2 for from the start, 4 for
    // the loop alone. Only the button matching a running preview gets the first colour. Mode 0,
    // set by focusSample, matches none.
    const auto colourFor = [playing, mode] (int buttonMode)
    { return juce::Colour (playing && mode == buttonMode ? 0xff991b1b : 0xff166534); };
    playFullButton.setColour (juce::TextButton::buttonColourId, colourFor (1));
    loopPreviewButton.setColour (juce::TextButton::buttonColourId, colourFor (4));
    if (oneShot)
        setColours (playFromStartButton, juce::Colour (0xff3d3d44), juce::Colour (0xff3d3d44), juce::Colour (0xff9a9aa0));
    else
        setColours (playFromStartButton, colourFor (2), colourFor (2), juce::Colours::white);

    // Alpha and tooltips are put back for each non-wavetable target; otherwise the buttons would
    // keep the dimmed look after the target changed.
    if (exportTargetBox.getSelectedId() != wavetableTarget)
    {
        for (auto* b : { &playFullButton, &playFromStartButton, &loopPreviewButton })
            b->setAlpha (1.0f);
        playFullButton.setTooltip ("Play the whole sample from start to end.");
        playFromStartButton.setTooltip ("Play from the start through the loop, then continue looping.");
        loopPreviewButton.setTooltip ("Loop preview - play the loop region only.");
        return;
    }
    // Runs last because it has to override the enabling and colours set above.
    for (auto* b : { &playFullButton, &playFromStartButton, &loopPreviewButton })
        dimPlayButtonForWavetable (juce::Colour (0xff3d3d44), *b);
}

void MainComponent::updateCrossfadeShapeControls()
{
    if (focusedIndex < 0 || focusedIndex >= (int) samples.size())
        return;
    const auto& s = samples[(size_t) focusedIndex];
    {
        // Raised while the controls are filled from the sample, so handlers can tell this from a
        // user's edit. It drops back to its former value at the end of the block, before
        // updateCrossfadeControls runs.
        const juce::ScopedValueSetter<bool> updating (updatingCrossfadeControls, true);

        selectedHelixAssistPercent = juce::jlimit (0, 100, s.helixAssistPercent);
        selectedHelixBlendPreset = juce::jlimit (1, 4, s.helixBlendPreset);
        helixAmountSlider.setValue (selectedHelixAssistPercent, juce::dontSendNotification);

        // The crossfade as a percentage of the loop length. A loop from 1000 to 5000 with 500
        // crossfade samples gives 12.5, and the slider then shows sqrt(12.5 / 50) * 100 = 50. The
        // divisor is at least 1, so an empty or reversed loop can't divide by zero; the limit then
        // caps the result at 50.
        const double p = juce::jlimit (0.0, 50.0, (double) s.crossfadeSamples
                                                      / (double) juce::jmax (s.loopEnd - s.loopStart, (juce::int64) 1) * 100.0);
        // The slider shows 0..50 % of the loop on a square-root scale of 0..100.
        if (crossfadeAmountSlider.getMinimum() != 0.0 || crossfadeAmountSlider.getMaximum() != 100.0)
            crossfadeAmountSlider.setRange (0.0, 100.0);
        crossfadeAmountSlider.setValue (std::sqrt (p / 50.0) * 100.0, juce::dontSendNotification);
        crossfadeValueLabel.setText (juce::String (s.crossfadeSamples) + " samples", juce::dontSendNotification);

        const auto curve = s.crossfadeCurve.toLowerCase();
        // The comparison ignores case, and an unknown curve name falls back to ID 1. The buttons
        // below are stricter: an unknown name lights none of them, an empty one counts as "equal".
        crossfadeCurveBox.setSelectedId (curve == "linear" ? 2 : (curve == "smooth" ? 3 : (curve == "late" ? 4 : 1)),
                                         juce::dontSendNotification);
        curveEqualButton.setToggleState (curve.isEmpty() || curve == "equal", juce::dontSendNotification);
        curveSmoothButton.setToggleState (curve == "smooth", juce::dontSendNotification);
        curveLateButton.setToggleState (curve == "late", juce::dontSendNotification);
        curveLinearButton.setToggleState (curve == "linear", juce::dontSendNotification);

        // True only while the loop still sits exactly where the last Helix action left it and a
        // manual step is pending. Moving either end by one sample makes it false, and searching is
        // possible again unless a job blocks it.
        const bool helixPinned = selectedLoopAlgorithm == 2 && sampleHasValidLoop (s) && expertMode && s.helixManualPending
                              && s.helixLastActionLoopStart >= 0 && s.helixLastActionLoopEnd >= 0
                              && s.loopStart == s.helixLastActionLoopStart && s.loopEnd == s.helixLastActionLoopEnd;
        const bool jobBlocks = findLoopRunning.load() && ! findLoopBatch.handoffProgress;
        setEnabledIfWired (findLoopButton, ! helixPinned && ! jobBlocks);
    }
    updateCrossfadeControls();
}

void MainComponent::updateCrossfadeControls()
{
    const bool loopMode = loopModeEnabled;
    const bool helix = loopMode && selectedLoopAlgorithm == 2;
    const bool flux = loopMode && selectedLoopAlgorithm == 0;

    // The array order is the numbering of selectedLoopAlgorithm: 0 Flux, 1 X-ray, 2 Helix.
    // Reordering it would light the wrong button.
    const std::array<juce::TextButton*, 3> algorithms { &fluxButton, &xrayButton, &helixButton };
    for (int i = 0; i < 3; ++i)
    {
        styleToggleButton (*algorithms[(size_t) i], loopMode && selectedLoopAlgorithm == i);
        setEnabledIfWired (*algorithms[(size_t) i], loopMode);
    }
    for (int i = 0; i < 4; ++i)
    {
        // Blend presets count from 1 while the buttons count from 0, so the first button stands
        // for preset 1.
        styleBlendButton (selectedHelixBlendPreset, helixBlendButtons[(size_t) i], i + 1);
        setEnabledIfWired (helixBlendButtons[(size_t) i], helix);
    }

    const float helixAlpha = helix ? 1.0f : (loopMode ? 0.6f : 0.35f);
    helixAmountLabel.setAlpha (helixAlpha);
    helixBlendLabel.setAlpha (helixAlpha);
    helixAmountSlider.setEnabled (helix);

    // The global crossfade applies only in loop mode with an algorithm other than Flux or Helix,
    // which leaves X-ray.
    const bool crossfadeActive = loopMode && ! helix && ! flux;
    globalCrossfadeSlider.setEnabled (crossfadeActive);
    for (auto* b : { &curveEqualButton, &curveSmoothButton, &curveLateButton, &curveLinearButton })
        setEnabledIfWired (*b, crossfadeActive);
    globalCrossfadeLabel.setAlpha (crossfadeActive ? 1.0f : 0.45f);
    globalCrossfadeSlider.setAlpha (crossfadeActive ? 1.0f : 0.45f);

    const juce::String tip =
        flux ? "Crossfade is not active in Flux mode. Flux makes a hard, sample-accurate loop seam and is intended for raw "
               "waveforms (saw, sine, pulse-width, etc.) where no blending is needed."
             : (helix ? "Crossfade is handled per loop by the Helix algorithm. The global crossfade slider is therefore "
                        "disabled while Helix is the active loop finder."
                      : "Global crossfade length applied to all loops (used by X-ray and manual loops).");
    globalCrossfadeSlider.setTooltip (tip);
    globalCrossfadeLabel.setTooltip (tip);

    for (auto* b : algorithms)
        b->repaint();
    for (auto& b : helixBlendButtons)
        b.repaint();

    setEnabledIfWired (releaseTailToggle, loopMode && selectedLoopAlgorithm != 0);

    // The cards only change when what they learn here changes: refreshing
    // hundreds of cards on every focus change would be wasted work.
    const bool helixActive = selectedLoopAlgorithm == 2;
    const bool smoothing = releaseTailToggle.getToggleState() && selectedLoopAlgorithm != 0;
    // The first call always passes, since known is still false and the cards have been told
    // nothing yet.
    if (! cardModeState.known || cardModeState.helixActive != helixActive || cardModeState.smoothing != smoothing)
    {
        // Rebuilding previews is the costlier step, so it needs the toggle on and a change in
        // smoothing. Going from Flux to X-ray with the toggle on rebuilds; turning the toggle off
        // refreshes the cards without a rebuild.
        const bool rebuildPreviews = releaseTailToggle.getToggleState()
                                  && (! cardModeState.known || cardModeState.smoothing != smoothing);
        cardModeState = { true, helixActive, smoothing };
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* card = sampleCardAt ((int) i))
            {
                // The flag and the preview are brought up to date first, so that the refresh below
                // works from the new state.
                card->helixModeActive = helixActive;
                if (rebuildPreviews)
                    card->rebuildLoopPreview();
                card->refreshFromModel();
            }
    }

    styleToggleButton (loopModeButton, loopModeEnabled);
    styleToggleButton (oneShotModeButton, ! loopModeEnabled);
    loopModeButton.repaint();
    oneShotModeButton.repaint();
}
