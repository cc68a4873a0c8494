#pragma once

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <optional>

// Export names: the name under which each sample's audio file is written, in
// the naming habit of the export target. Pure functions except
// assignRoundRobinExportNames, which writes exportName.
//
// Every name that can become a file name is made file-safe: no "/" or "\" and
// no "..". Within one set, samples of different velocity layers never share a
// name: every style that does not already carry a velocity marks layers when
// the set has velocity layers.

// Target ids: "exs" -> EXS style, "wav" -> WAV style, "other", "decent",
// "ableton", "bitwig" -> generic style, "bento", "tonverk", "tonverk_bx" and
// any other id -> buildSampleExportName; "tonverk_wt" leaves names unchanged
// (no value).
std::optional<juce::String> buildExportNameForTarget (const SampleModel& sample, int index, const juce::String& targetId,
                                                      const juce::String& baseName, bool hasVelocityLayers, bool hasRoundRobins);

juce::String buildSampleExportName (const SampleModel& sample, int index, const juce::String& targetId,
                                    const juce::String& baseName, bool hasVelocityLayers, bool hasRoundRobins);
juce::String buildSampleExportNameExs (const SampleModel& sample, int index, const juce::String& baseName,
                                       bool hasVelocityLayers, bool hasRoundRobins);
juce::String buildSampleExportNameGeneric (const SampleModel& sample, int index, const juce::String& baseName,
                                           bool hasVelocityLayers, bool hasRoundRobins);
juce::String buildSampleExportNameWav (const SampleModel& sample, int index, const juce::String& baseName,
                                       bool hasVelocityLayers, bool hasRoundRobins);

// Renames imported round-robin samples after their group key ("violin_c3_rr2").
void assignRoundRobinExportNames (SampleModel* first, SampleModel* last);

// The preset base name of a set, from its file names; never empty.
juce::String cleanSampleBaseName (const SampleModel* first, const SampleModel* last);

juce::String asciiPresetName (const juce::String& text);
juce::String stripTrailingRoundRobinMarker (const juce::String& text);
bool containsIgnoringCase (const juce::String& text, const juce::String& token);
juce::String appendSpacedRoundRobin (int importRoundRobinIndex, int autosampleRoundRobinIndex, const juce::String& text, bool enabled);
juce::String appendUnderscoreRoundRobin (int importRoundRobinIndex, int autosampleRoundRobinIndex, const juce::String& text, bool enabled);

// "/" and "\" become "_", runs of dots shrink to one, a lone "." becomes "_".
juce::String makeExportNameFileSafe (const juce::String& name);
