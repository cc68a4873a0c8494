#pragma once

#include "model/SharedAudioBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// One stored loop state: four per sample, four more in the header's batch slots.
struct LoopSnapshot
{
    bool valid = false;
    juce::int64 loopStart = 0;
    juce::int64 loopEnd = 0; // exclusive
    int crossfadeSamples = 0;
    juce::String crossfadeCurve { "equal" };
    bool fluxMode = false;
    bool helixMode = false;
    int helixAssistPercent = 40;
    int helixBlendPreset = 3;
    bool helixManualPending = false;
};

// A fresh identity for a new sample (never 0).
inline juce::uint64 nextSampleJobIdentity() noexcept
{
    static std::atomic<juce::uint64> next { 0 };
    return ++next;
}

// One sample of the set: a plain value record. Copies are independent: the
// audio and the rendered loop are shared until either side writes them (see
// SharedAudioBuffer), so a copy costs no audio copy; moves never copy audio.
// Persisted members use their own names as session keys; audio, renderedLoop,
// findLoopInProgress, oneShot and the wavetable region are not persisted.
//
// Loop bounds: loopStart is the first frame of the loop, loopEnd the frame after
// the last one; there is a loop when loopStart < loopEnd.
struct SampleModel
{
    juce::File audioFile;
    juce::String fileName;
    juce::String format;
    bool importDirectFromLosslessUpload = false;
    int importSourceFileBitsPerSample = 0;
    double sampleRate = 0.0;
    int numberOfChannels = 0;
    juce::int64 length = 0;
    SharedAudioBuffer audio;
    SharedAudioBuffer renderedLoop;
    // Set while renderedLoop lags the loop settings: an edit asked its card to
    // render again once the burst of changes is over.
    bool renderedLoopOutdated = false;
    juce::int64 loopStart = 0;
    juce::int64 loopEnd = 0;
    int loopBoundsAuthority = 0; // 0 a loop search, 1 the user
    int crossfadeSamples = 0;
    int trimStartPreview = 0;
    int trimEndPreview = 0;
    bool trimStartUseFade = false;
    bool trimEndUseFade = false;
    int rootNote = -1;
    bool noteNameMiddleCIs3 = true;
    bool hasExistingLoop = false;
    bool preserveExistingLoop = false;
    int autosampleSustainSamples = 0;
    int autosampleLockedOutputSamples = 0;
    int autosampleVelocity = -1;
    bool autosampleUsedVelocityLayers = false;
    int importRoundRobinIndex = -1;
    int autosampleRoundRobinIndex = 0;
    bool importUsedRoundRobinLayers = false;
    juce::String importDynamicsLayer;
    bool importExsZoneVelocityRangeOn = false;
    bool importExsSource = false;
    int importExsSliceStartInSource = 0;
    juce::String importSfzArticulationSlug;
    int importSfzTransposeSemitones = 0;
    int importSfzTuneCents = 0;
    int autosampleDualLayerSplitMidi = -1;
    int autosampleDualLayerRoute = 0;
    int importSf2KeyLo = -1;
    int importSf2KeyHi = -1;
    juce::String importSf2PresetGroupId;
    bool alreadyNormalizedToMinus3Db = false;
    bool includeInExport = true;
    juce::String exportName;
    juce::String crossfadeCurve { "linear" };
    bool fluxMode = false;
    bool helixMode = false;
    int helixAssistPercent = 40;
    int helixBlendPreset = 3;
    bool helixManualPending = false;
    bool findLoopInProgress = false;
    bool loopResultLocked = false;
    bool oneShot = false;
    juce::int64 helixLastActionLoopStart = -1;
    juce::int64 helixLastActionLoopEnd = -1;
    std::array<LoopSnapshot, 4> loopSnapshots {};
    juce::int64 wavetableRegionStart = 0;
    juce::int64 wavetableRegionEnd = 0;
    bool wavetableRegionSet = false;
    // How background jobs find this sample again after the set was re-sorted;
    // copies share it. Not persisted.
    juce::uint64 jobIdentity = nextSampleJobIdentity();
};
