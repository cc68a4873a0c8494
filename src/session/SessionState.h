#pragma once

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The editor state a session carries besides its samples, one member per key of
// the "ui" object, in the file's order. Plain values: the editor copies its
// controls in before a save and applies the members after an open.
struct SessionUiState
{
    int selectedSampleIndex = -1;
    bool expertMode = false;
    bool headerCollapsed = false;
    int selectedLoopAlgorithm = 2; // 0 Flux, 1 X-ray, anything else Helix
    int selectedHelixAssistPercent = 100;
    int selectedHelixBlendPreset = 3;
    juce::String namePrefix;
    bool expertEditorPlaybackUseLoop = true;
    int exportFormatId = 0;  // see exportFormatIdForSave
    int wavetableProfileId = 1;
    int tailModeId = 0;
    double exportPeak = -1.0;
    bool loopOnRelease = false;
    bool expertReleaseTail = true;
    bool exportLoopOnly = false;
    bool exportMono = false;
    int midiInId = 0;
    int livePlayModeId = 0;
    bool liveFadeIn = false;
    bool liveFadeOut = false;
    double liveAttack = 0.0;
    double liveRelease = 0.0;
    bool liveMonoMonitor = false;
    int liveReverbId = 1; // see liveReverbIdFromToggles
    double globalCrossfade = 0.0;
    int expertHeaderLayoutVersion = 0;
    int expertHeaderTabIndex = 0;
    double waveformZoom = 1.0;
    int importLoopModeId = 0;
    std::array<std::vector<LoopSnapshot>, 4> batchLoopSnapshots;
    std::array<bool, 4> batchLoopSnapshotFilled {};
};

// What a session holds: the sample set in editor order and the editor state.
struct SessionContent
{
    std::vector<SampleModel> samples;
    SessionUiState ui;
};

// The audition reverb choice: 1..4 for the first of the off, low, medium and
// high toggles that is on; 1 when none is.
int liveReverbIdFromToggles (const std::array<bool, 4>& offLowMediumHigh) noexcept;

// The export format id a session stores: while the export target is the
// Tonverk wavetable target (item id 12) the format selector lists wavetable
// profiles, so the id kept for the other targets is stored instead.
int exportFormatIdForSave (int exportTargetId, int keptExportFormatId, int selectedFormatId) noexcept;

// "flux", "xray" or "helix" for the editor's algorithm index.
juce::String loopAlgorithmName (int algorithmIndex);

// The algorithm index for a stored name (letter case ignored; unknown names give Helix).
int loopAlgorithmIndex (const juce::String& name);
