#pragma once

// A diagnostic for consolidated EXS pools: where each zone's loudest point
// falls under five readings of the zone's offset fields, per root note, so
// that a pool whose slices start late can be told from one read wrongly.
// Switched on by the environment variable BRINDLEX_DEBUG_EXS_SLICES.

#include "formats/ExsReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// BRINDLEX_DEBUG_EXS_SLICES set, trimmed not empty, "0" or "false" (any case).
bool exsSliceReportSwitchedOn();

// Whether a freshly loaded source gets a report: switched on, a
// "consolidated" file, 64 zones or more and at least one frame.
bool exsSliceReportWanted (const juce::File& source, size_t zoneCount, juce::int64 sourceLength);

// The report's text, lines ending in CR LF.
juce::String buildExsSliceReport (const juce::File& exsFile, const juce::File& source,
                                  const std::vector<ExsZone>& zones, const juce::AudioBuffer<float>& audio,
                                  juce::int64 sourceLength);

// "brindlex-exs-slice-report-<instrument name>.txt" on the desktop.
juce::File exsSliceReportFile (const juce::File& exsFile);
