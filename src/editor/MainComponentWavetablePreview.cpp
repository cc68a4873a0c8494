// Hearing the wavetable: the preview note and its octave limits, the play
// hint, the morph sweep, the held note while a slider or the display is
// dragged, and the position the engine's wavetable voices read.
#include "editor/MainComponent.h"

#include "model/SampleNaming.h"
#include "wavetable/WavetablePreview.h"

namespace
{
// The highest MIDI velocity.
constexpr int previewVelocity = 127;
constexpr double sweepSeconds = 4.0;

bool inRange (const WavetableNoteRange& range, int note)
{
    return note >= range.low && note <= range.high;
}
} // namespace

// Gives the note for the current source and octave, or -1 without a view. It is more than a
// getter: the octave offset that comes back with the note is stored in the view, so a call can
// change it.
int MainComponent::wavetablePlayNote()
{
    if (wavetableView == nullptr)
        return -1;
    const auto range = wavetablePlayNoteFor (wavetableSource(), wavetableView->octaveOffset);
    wavetableView->octaveOffset = range.octaveOffset;
    return range.note;
}

// Updates the note name, the octave buttons and the play tooltip, and retunes a sounding preview
// if the lookup corrected the octave.
void MainComponent::updateWavetablePlayHint()
{
    if (wavetableView == nullptr)
        return;

    auto& view = *wavetableView;
    // Has to be read before wavetablePlayNote, which may overwrite the offset. The comparison at
    // the end depends on it.
    const int before = view.octaveOffset;
    const int note = wavetablePlayNote();
    const int offset = view.octaveOffset;
    const auto range = wavetablePlayNoteFor (wavetableSource(), offset);

    const auto text = note < 0 ? juce::String ("-") : formatNoteName (note, range.middleCIsC3);
    // Each button is enabled only if the next octave stays within three of the base and its note
    // is in range. With base 60 and offset -2, the down button tests 60 + 12 * -3 = 24; at offset
    // -3 it is disabled.
    view.octaveDownButton.setEnabled (offset - 1 >= -3 && inRange (range, range.base + 12 * (offset - 1)));
    view.octaveUpButton.setEnabled (offset + 1 <= 3 && inRange (range, range.base + 12 * (offset + 1)));
    view.octaveLabel.setText (text, juce::dontSendNotification);
    view.playMorphButton.setTooltip ("Play " + text + " and sweep through every table.");

    if (offset != before)
        retuneWavetablePreview();
}

// Moves what is sounding to the current play note. A held note is released and struck again at the
// new pitch. Without one, a running sweep is rendered again. If neither applies, or the note is
// the same, nothing happens.
void MainComponent::retuneWavetablePreview()
{
    const int note = wavetablePlayNote();
    if (note < 0)
        return;

    if (wavetablePreviewNote < 0)
    {
        if (wavetableView != nullptr && wavetableView->sweepPlaying)
            renderWavetablePreview();
        return;
    }
    if (note == wavetablePreviewNote)
        return;

    {
        const std::lock_guard lock (playbackEngine.source.mutex);
        playbackEngine.source.noteOffLocked (wavetablePreviewNote, false);
    }
    wavetablePreviewNote = note;
    playbackEngine.noteOn (note, -1, previewVelocity);
}

// Renders the sweep at the play note, starts it as a preview sample and starts the view's sweep
// beside it. It does nothing without tables or a playable note.
void MainComponent::renderWavetablePreview()
{
    if (wavetableBank.tableCount <= 0 || wavetablePlayNote() < 0)
        return;
    updateWavetablePlayHint();

    const bool glide = wavetableView != nullptr && wavetableView->glideToggle.getToggleState();
    const auto sweep = renderWavetableMorphSweep (wavetableBank, wavetablePlayNote(), glide);

    // The audio thread may still be playing the previous sweep: the new one is
    // made beside it and swapped in under the lock; the old one goes after.
    juce::AudioBuffer<float> rendered (1, (int) sweep.size());
    rendered.copyFrom (0, 0, sweep.data(), (int) sweep.size());
    SharedAudioBuffer audio (std::move (rendered));
    {
        const std::lock_guard lock (playbackEngine.source.mutex);
        std::swap (wavetablePreviewSample.audio, audio);
        // These fields describe the buffer just swapped in, so they change under the same lock;
        // otherwise a reader holding the lock could pair the new audio with the old length.
        wavetablePreviewSample.length = (juce::int64) sweep.size();
        wavetablePreviewSample.sampleRate = wavetableSweepRate;
        wavetablePreviewSample.numberOfChannels = 1;
        wavetablePreviewSample.hasExistingLoop = false;
        wavetablePreviewSample.loopStart = wavetablePreviewSample.loopEnd = 0;
        wavetablePreviewSample.oneShot = true;
        // The source gets the address of a member, so the sample outlives this call.
        playbackEngine.source.setPreviewSampleLocked (&wavetablePreviewSample);
    }
    playbackEngine.playFull();

    if (wavetableView != nullptr)
        wavetableView->startMorphSweep (sweepSeconds);
}

//==============================================================================
void MainComponent::onWavetablePositionChanged (double position, bool glide)
{
    // The selection is the nearest whole table, while the engine keeps the exact position: 3.6
    // selects table 4 but plays at 3.6.
    wavetableSelectedTable = (int) std::llround (position);

    const std::lock_guard lock (playbackEngine.source.mutex);
    auto& source = playbackEngine.source;
    source.wavetableGlide = glide;
    const int tables = source.wavetableTableCount;
    source.wavetablePosition = juce::jlimit (0.0, (double) (juce::jmax (tables, 1) - 1), position);
}

// Only the sign of step counts, so any positive value moves up one octave. A move beyond three
// octaves or out of the note range is refused and the offset stays.
void MainComponent::onWavetableOctaveStep (int step)
{
    if (wavetableView == nullptr || step == 0)
        return;

    const int octave = wavetableView->octaveOffset + (step > 0 ? 1 : -1);
    if (octave < -3 || octave > 3)
        return;
    // Asked at offset 0, so that the requested octave is tested here against the base note before
    // it is stored.
    const auto range = wavetablePlayNoteFor (wavetableSource(), 0);
    if (! inRange (range, range.base + 12 * octave))
        return;

    wavetableView->octaveOffset = octave;
    updateWavetablePlayHint();

    const int note = wavetablePlayNote();
    if (note < 0)
        return;
    if (wavetablePreviewNote >= 0)
    {
        // The hint update retunes only when it had to correct the offset. The octave stepped to
        // here was set beforehand, so the held note is changed at this point.
        if (wavetablePreviewNote != note)
        {
            playbackEngine.noteOff (wavetablePreviewNote, false);
            wavetablePreviewNote = note;
            playbackEngine.noteOn (note, -1, previewVelocity);
        }
        return;
    }
    if (wavetableView->sweepPlaying)
        renderWavetablePreview();
}

// Holds a note while the slider or display is dragged, so the change can be heard. It does not
// start if a preview note is already held, there are no tables, or the screen or computer keyboard
// is in use.
void MainComponent::startWavetableDragPreview()
{
    if (wavetablePreviewNote >= 0 || wavetableBank.tableCount <= 0 || screenKeyboardSequenceRunning
        || ! heldComputerKeys.empty())
        return;

    {
        // Something already sounds: the slider then only moves the table.
        const std::lock_guard lock (playbackEngine.source.mutex);
        // Voices that are fading out do not count, so a new drag can start during the release of
        // the last note.
        for (const auto& v : playbackEngine.source.voices)
            if (v.active && ! v.releasing && v.note >= 0)
                return;
    }

    const int note = wavetablePlayNote();
    if (note < 0)
        return;

    updateWavetablePlayHint();
    if (wavetableView != nullptr)
        wavetableView->stopPreview();
    if (playbackEngine.source.playing.load())
        playbackEngine.stopPreview();
    // Gives the engine the current bank and slider position before the note starts.
    refreshWavetableExportState();

    // Remembers that live play was off and its settings are only borrowed for this note.
    // releaseWavetablePreviewNote reads the flag to put the user's settings back. With live play
    // on, they are left alone.
    wavetablePreviewSettingsActive = ! livePlayEnabled.load();
    {
        const std::lock_guard lock (playbackEngine.source.mutex);
        playbackEngine.source.liveSamples = &samples;
        // Stays on until live play is next switched off.
        if (wavetablePreviewSettingsActive)
            playbackEngine.source.liveEnabled = true;
    }
    if (wavetablePreviewSettingsActive)
        playbackEngine.setLivePlaySettings (livePlayStartAndLoop, true, true, 4.0f, 70.0f, 0);

    reportAudioOutputUnavailable();
    wavetablePreviewNote = note;
    playbackEngine.noteOn (note, -1, previewVelocity);
}

void MainComponent::stopWavetableDragPreview()
{
    releaseWavetablePreviewNote();
}

// Ends the held note and returns borrowed live play settings. Without a held note it does nothing,
// so both the end of a drag and leaving the mode can call it.
void MainComponent::releaseWavetablePreviewNote()
{
    if (wavetablePreviewNote < 0)
        return;
    const int note = std::exchange (wavetablePreviewNote, -1);
    {
        const std::lock_guard lock (playbackEngine.source.mutex);
        playbackEngine.source.noteOffLocked (note, false);
    }
    if (wavetablePreviewSettingsActive)
    {
        wavetablePreviewSettingsActive = false;
        applyLivePlaySettings();
    }
}
