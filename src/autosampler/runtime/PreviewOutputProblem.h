#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Whether the instrument previews have an output that plays, and when they
// have none, the one sentence that says why. Read from the two device
// managers on every refresh and never stored, so that the panel's words
// follow the output when it goes away or opens again.
struct PreviewOutputFacts
{
    juce::String outputName;        // the output the preview follows (the editor's)
    bool previewOpen = false;       // the preview manager has an open device
    bool previewPlaying = false;    // and its stream runs
    juce::String previewDriverText; // the last open's error, or the open device's
    bool editorOpen = false, editorPlaying = false;
    juce::String editorDriverText;  // the editor's open device's error
    // The editor's own sentence for an output it could not open (empty: none).
    juce::String editorProblem;
};

// Empty while the preview plays; otherwise one sentence starting with
// "Instrument previews are silent: ": the output went away, the editor holds
// it (an output that opens only once), the editor opened none (its reason),
// or the preview's own open failed (the driver's words).
juce::String describePreviewOutputProblem (const PreviewOutputFacts& facts);
inline constexpr const char* previewOutputProblemStart = "Instrument previews are silent: ";

// The facts as the managers hold them now; `previewOpenError` is what the
// preview's last open returned.
PreviewOutputFacts readPreviewOutputFacts (juce::AudioDeviceManager& preview, juce::AudioDeviceManager& editor,
                                           const juce::String& previewOpenError, const juce::String& editorProblem);
