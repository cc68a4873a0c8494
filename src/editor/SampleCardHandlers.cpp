// What each control of a sample card does to its sample, and what it reports.
#include "editor/SampleCardComponent.h"

#include "editor/SampleCardRules.h"

// The sample's flag is written before the callback, so a listener that reads the model already
// sees the new state. resized() later reads the same flag to choose between the collapsed and the
// full card.
void SampleCardComponent::exportToggleClicked()
{
    const bool included = exportToggle.getToggleState();
    sample->includeInExport = included;
    exportNameLabel.setAlpha (included ? 1.0f : 0.55f);
    infoLabel.setAlpha (included ? 1.0f : 0.55f);
    refreshPlayButtons();
    if (onExportIncludeChanged)
        onExportIncludeChanged (*this, included);
    repaint();
}

void SampleCardComponent::lockClicked()
{
    sample->loopResultLocked = lockButton->getToggleState();
    refreshFromModel();
    if (onLoopLockChanged)
        onLoopLockChanged (*this);
}

void SampleCardComponent::findLoopClicked()
{
    // A locked result must not be replaced, so the request is dropped here whatever state the
    // button is in.
    if (sample->loopResultLocked)
        return;
    if (onFindLoop)
        onFindLoop (*this);
}

void SampleCardComponent::playClicked (juce::TextButton& button, PlaybackMode mode)
{
    // Full playback passes even from a disabled button; the other modes need their button enabled.
    if (mode != PlaybackMode::Full && ! button.isEnabled())
        return;
    if (onPlay)
        onPlay (*this, mode);
}

// One click has two meanings: an empty slot stores the current loop, a filled slot restores its
// own. A filled slot is not overwritten here; snapshotResetClicked() has to empty it first. The
// index k is used without a clamp, so it must name an existing slot.
void SampleCardComponent::snapshotSlotClicked (int k)
{
    if (! hasValidLoop())
        return;

    auto& slot = sample->loopSnapshots[(size_t) k];
    if (slot.valid)
    {
        // A stored loop that no longer fits the audio is not restored.
        if (restoreLoopSnapshot (*sample, slot))
        {
            sample->loopBoundsAuthority = 1;
            refreshTrimControls();
            refreshCurveButtons();
            rebuildLoopPreview();
            refreshFromModel();
            if (onSnapshotRestored)
                onSnapshotRestored (*this);
        }
    }
    else
    {
        storeLoopSnapshot (slot, *sample);
    }

    styleSnapshotRow();
    infoLabel.setText (refreshInfoText(), juce::dontSendNotification);
}

void SampleCardComponent::snapshotResetClicked()
{
    for (auto& slot : sample->loopSnapshots)
        slot = LoopSnapshot {};
    styleSnapshotRow();
}

void SampleCardComponent::crossfadeChanged()
{
    auto& s = *sample;
    // Slider changes made while the card fills its controls from the model must not be written
    // back. With crossfadeSamples at 0 and Helix on or pending, the Helix amount applies instead;
    // at 1 or more this slider works even in Helix mode.
    if (updatingFromModel || s.fluxMode || ! hasValidLoop() || (s.crossfadeSamples < 1 && (s.helixMode || s.helixManualPending)))
        return;

    // The slider value is not a sample count. The conversion needs both loop bounds, hence the
    // valid-loop test above.
    s.crossfadeSamples = crossfadeForSliderValue (crossfadeSlider.getValue(), s.loopStart, s.loopEnd);
    crossfadeValueLabel.setText (juce::String (s.crossfadeSamples) + " smp", juce::dontSendNotification);
    waveform.repaint();
    infoLabel.setText (refreshInfoText(), juce::dontSendNotification);
    schedulePreviewRebuild();
}

void SampleCardComponent::helixAmountChanged()
{
    auto& s = *sample;
    if (updatingFromModel || ! hasValidLoop() || ! (s.helixMode || s.helixManualPending))
        return;

    const double v = juce::jlimit (0.0, 100.0, helixAmountSlider.getValue());
    // Rounds halves up: 42.5 becomes 43, and 42.4 stays 42.
    const int p = (int) std::floor (v + 0.5);
    s.helixAssistPercent = juce::jlimit (0, 100, p);
    helixAmountValueLabel.setText (juce::String (p) + "%", juce::dontSendNotification);
    rebuildLoopPreview();
}

void SampleCardComponent::curveClicked (int index)
{
    static const char* const curves[] { "equal", "smooth", "late", "linear" };
    // An index outside the table is clamped: -1 gives "equal" and 7 gives "linear".
    sample->crossfadeCurve = curves[juce::jlimit (0, 3, index)];
    refreshCurveButtons();
    rebuildLoopPreview();
}

void SampleCardComponent::trimSliderChanged (bool startSide)
{
    auto& slider = startSide ? startTrimSlider : endTrimSlider;
    auto& preview = startSide ? sample->trimStartPreview : sample->trimEndPreview;
    // Only the preview value changes while the slider moves, with any fraction cut off. The audio
    // is left to the owner, through trimApplyClicked().
    preview = (int) slider.getValue();
    refreshTrimControls();
    (startSide ? startTrimValueLabel : endTrimValueLabel).setText (juce::String (preview), juce::dontSendNotification);
    refreshTrimSliderColours();
    waveform.repaint();
    if (onTrimPreviewChanged)
        onTrimPreviewChanged (*this);
}

void SampleCardComponent::trimModeClicked (bool startSide, bool fade)
{
    (startSide ? sample->trimStartUseFade : sample->trimEndUseFade) = fade;
    styleTrimModeButtons();
    if (onTrimPreviewChanged)
        onTrimPreviewChanged (*this);
}

void SampleCardComponent::trimApplyClicked (bool startSide)
{
    auto& callback = startSide ? onApplyStartTrim : onApplyEndTrim;
    if (! callback)
        return;
    const int frames = (int) (startSide ? startTrimSlider : endTrimSlider).getValue();
    const bool batch = (startSide ? startBatchAllButton : endBatchAllButton).getToggleState();
    // The card does not trim anything itself: the owner gets the frame count and whether the batch
    // toggle was on at the click.
    callback (*this, frames, batch);
}

// Sent before the drag writes its first step, so that the owner's undo point
// holds the loop as it was before the drag.
void SampleCardComponent::beginEditGesture()
{
    if (! editGestureActive)
    {
        // The flag lets waveformDragged() call this on every step while the owner hears of one
        // start per drag.
        editGestureActive = true;
        if (onEditGesture)
            onEditGesture (*this, true);
    }
}

void SampleCardComponent::waveformDragged()
{
    beginEditGesture();

    // Only the seam is measured while dragging; the preview is rendered when the drag ends.
    setSeamlessMatch (cardSeamlessPercent (*sample) / 100.0f);
    refreshTrimControls();
    infoLabel.setText (refreshInfoText(), juce::dontSendNotification);
}

void SampleCardComponent::waveformDragEnded()
{
    // An end is sent only when a start was sent, so the owner gets them in pairs. The rebuild
    // below runs either way.
    if (editGestureActive)
    {
        editGestureActive = false;
        if (onEditGesture)
            onEditGesture (*this, false);
    }
    sample->loopBoundsAuthority = 1;
    refreshTrimControls();
    rebuildLoopPreview();
}
