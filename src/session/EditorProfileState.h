#pragma once

#include "liveplay/KeyboardPreset.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The editor's half of a profile: how the user likes to work, one member per
// key of the "editor" object, in writing order. Plain values: the editor
// copies its controls in before a save and applies the members after a load.
struct EditorProfileState
{
    bool expertMode = false;
    int exportDeviceId = 2;
    int exportFormatId = 2; // see exportFormatIdForSave
    int wavetableProfileId = 1;
    int tailModeId = 2;
    double exportPeak = -1.0;
    double editorPreviewGain = 1.0;
    double hardwareLivePreviewGain = 4.0;
    bool loopOnRelease = true;
    bool expertReleaseTail = true;
    bool exportLoopOnly = false;
    bool exportMono = false;
    juce::String namePrefix;
    int selectedLoopAlgorithm = 2; // 0 Flux, 1 X-ray, anything else Helix
    int selectedHelixAssistPercent = 100;
    int selectedHelixBlendPreset = 3;
    double globalCrossfade = 20.0;
    int livePlayModeId = 1;
    double liveAttack = 8.0;
    double liveRelease = 320.0;
    bool liveFadeIn = true;
    bool liveFadeOut = true;
    bool liveRoundRobin = false;
    bool liveMonoMonitor = false;
    int liveReverbId = 1; // 1..4 off, low, medium, high; anything else: all off
    int expertHeaderLayoutVersion = 2;
    int expertHeaderTabIndex = 1;
    bool expertEditorPlaybackUseLoop = true;
    bool headerCollapsed = false;
    int midiInId = 0;
    double waveformZoom = 1.0;
    int importLoopModeId = 1;
    std::vector<KeyboardPreset> keyboardPresets;
    int keyboardPresetLastSelectedListIndex = -1;

    bool operator== (const EditorProfileState&) const = default;
};

// The editor object with its 34 members in writing order. A reverb choice
// outside 1..4 (all toggles off) is written as 1.
juce::var editorProfileStateToJson (const EditorProfileState& state);

struct EditorProfileRead
{
    EditorProfileState state;
    // A non-empty preset list replaced the library: the editor keeps the old
    // library file aside and saves the new one. An empty list, or one whose
    // items all fail, leaves the library as it was.
    bool keyboardPresetsReplaced = false;
};

// Applies a stored editor object to current with the reader's defaults for
// absent members and its clamps; members read "only when present" keep the
// current value. Nothing when the value is not an object.
std::optional<EditorProfileRead> readEditorProfileState (const juce::var& editorObject,
                                                         const EditorProfileState& current);
