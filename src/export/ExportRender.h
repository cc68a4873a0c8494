#pragma once

#include "export/ExportTargets.h"
#include "export/RenderedSample.h"
#include "model/SampleModel.h"

// The rendering of one sample for export: tail cut, resampling, crossfade
// bake, SFZ transposition, channel layout, peak, loop-only cut and the room
// after the loop. Works on a copy; the sample is never changed.

struct ExportRenderSettings
{
    juce::String targetId;
    ExportAudioFormat format;
    int tailModeId = 1;             // 1 cuts at the loop end + 32
    float peakCeilingDb = -1.0f;    // already clamped
    bool multiLayerBatch = false;   // velocity layers or round robins: only limit to -0.1 dBFS
    bool loopOnly = false;
    bool mono = false;
    bool releaseTail = false;       // the header's "Release tail"
    int selectedLoopAlgorithm = 0;  // 0 Flux, 1 X-ray, 2 Helix
};

// The clamp of the export peak setting: -6.0 .. -0.1 dBFS.
float clampExportPeakCeiling (double ceilingDb) noexcept;

enum class ExportRenderStatus
{
    rendered,
    noAudio,          // no frames or no channels: passed over silently
    loopOnlySkipped   // loop-only mode and no usable loop
};

// Fills buffer, rate, bitDepth, loopEnabled and the loop points of out (the
// loop points are those of the returned buffer; 0 when the loop is off).
ExportRenderStatus renderExportSample (const SampleModel& sample, const ExportRenderSettings& settings,
                                       RenderedSample& out);

// The frames a looped sample's WAV ends with: its loop end plus 32.
constexpr int exportFramesAfterLoop = 32;
