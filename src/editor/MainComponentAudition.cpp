// The header's audition buttons and the loop-edit group the layout keeps
// hidden: the focused sample's crossfade curve, the waveform zoom, the sample
// chooser and the callbacks of the editor's own waveform view.
#include "editor/MainComponent.h"

#include "editor/SampleCardComponent.h"

namespace
{
// An audition fading out after a stop already counts as stopped.
bool auditionPlaysIn (PlaybackEngine& engine, PlaybackMode mode)
{
    const std::lock_guard lock (engine.source.mutex);
    return engine.source.playing.load() && ! engine.source.stopAfterDeclick && engine.source.mode.load() == (int) mode;
}
} // namespace

void MainComponent::wireHeaderAuditionAndLoopEdit()
{
    playFullButton.onClick = [this] { auditionFocusedSample (PlaybackMode::Full); };
    playFromStartButton.onClick = [this] { auditionFocusedSample (PlaybackMode::FromStart); };
    loopPreviewButton.onClick = [this] { auditionFocusedSample (PlaybackMode::Transition); };

    crossfadeCurveBox.setSelectedId (1, juce::dontSendNotification);
    crossfadeCurveBox.onChange = [this] { setFocusedCrossfadeCurveFromBox(); };

    waveformZoomSlider.setRange (1.0, 40.0, 1.0);
    waveformZoomSlider.setValue (1.0, juce::dontSendNotification);
    waveformZoomSlider.setTextValueSuffix ("x");
    waveformZoomSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 20);
    waveformZoomSlider.onValueChange = [this]
    {
        waveformView.zoom = juce::jlimit (1.0f, 40.0f, (float) waveformZoomSlider.getValue());
        waveformView.repaint();
    };

    sampleSelector.onChange = [this]
    {
        if (const int id = sampleSelector.getSelectedId(); id > 0)
            focusSample (id - 1);
    };

    // One drag of a marker is one undo step, recorded before the first move
    // writes anything, so Undo brings back the loop as it was.
    waveformView.onLoopDragStarting = [this]
    {
        if (! waveformDragUndoPushed)
        {
            waveformDragUndoPushed = true;
            pushUndoSnapshot();
        }
    };
    waveformView.onLoopPointsDragged = [this]
    {
        if (! waveformDragUndoPushed)
        {
            waveformDragUndoPushed = true;
            pushUndoSnapshot();
        }
        updateSampleInfoText();
    };
    waveformView.onLoopDragEnded = [this]
    {
        waveformDragUndoPushed = false;
        if (focusedIndex >= 0 && focusedIndex < (int) samples.size())
            refreshCardOf (focusedIndex, true);
        updateUndoRedoButtons();
    };

    updatePlayModeControls();
}

void MainComponent::auditionFocusedSample (PlaybackMode mode)
{
    if (mode == PlaybackMode::FromStart && ! playFromStartButton.isEnabled())
        return;

    if (auditionPlaysIn (playbackEngine, mode))
    {
        playbackEngine.stopPreview();
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* card = sampleCardAt ((int) i); card != nullptr && card->playing)
                card->setPlaybackState ((int) mode, false);
    }
    else if (! reportAudioOutputUnavailable())
    {
        // The audition plays the focused sample, whatever a card played last.
        if (focusedIndex >= 0 && focusedIndex < (int) samples.size())
            playbackEngine.setPreviewSample (&samples[(size_t) focusedIndex]);

        if (mode == PlaybackMode::Full)
            playbackEngine.playFull();
        else if (mode == PlaybackMode::FromStart)
            playbackEngine.playFromStart();
        else
        {
            const std::lock_guard lock (playbackEngine.source.mutex);
            playbackEngine.source.startPlaybackMode (mode);
        }
        showCardsPlaybackState();
    }

    updatePlayModeControls();
}

void MainComponent::setFocusedCrossfadeCurveFromBox()
{
    if (focusedIndex < 0 || focusedIndex >= (int) samples.size())
        return;

    beginUndoStep();
    const int id = crossfadeCurveBox.getSelectedId();
    samples[(size_t) focusedIndex].crossfadeCurve = id == 2 ? "linear" : (id == 3 ? "smooth" : (id == 4 ? "late" : "equal"));
    updateSampleInfoText();
    endUndoStep();
}
