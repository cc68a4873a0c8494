#pragma once

#include "export/writers/SfzWriter.h"

#include <juce_core/juce_core.h>

#include <functional>

// Ableton Sampler presets (.adv): a Live device preset, XML compressed with
// gzip, assembled from two templates bundled with the program under
// "ableton-export" (platform/BundledAssets.h): the whole preset with
// "%MULTI_SAMPLE_PARTS%" where the zones go, and one zone with placeholders
// for its values. Zones follow the
// velocity-layer plan shared with the SFZ writer. The zone template keeps
// the zone's detune at 0: the WAVs already carry the import tune.

inline const juce::String abletonPresetTemplateName = "ADV11-Preset-Template.xml";
inline const juce::String abletonZoneTemplateName = "ADV-Zone-Template.xml";
inline const juce::String abletonRelativeSamplePrefix = "Samples/Imported/";

// The bundled template's text; empty when there is none of that name.
juce::String loadAbletonExportTemplate (const juce::String& fileName);

// One zone: the template with its placeholders replaced, in a fixed order.
juce::String fillAdvZoneTemplate (const juce::String& zoneTemplate, const juce::DynamicObject& region,
                                  const RegionSlot& slot, int zoneNumber, int keyLow, int keyHigh, int velocityLow,
                                  int velocityHigh, const juce::File& sampleFolder, const juce::String& relativePrefix);

// The preset document from given template texts (before compression):
// zones layer by layer, pitch by pitch, round robin by round robin; with
// round robins, the Live 12 header and the round-robin settings. Empty when
// the list or a template is empty.
juce::String assembleAbletonPresetText (const juce::String& presetTemplate, const juce::String& zoneTemplate,
                                        const juce::Array<juce::var>& regions, const juce::File& sampleFolder,
                                        const juce::String& relativePrefix);

// The gzip stream (level 9) of a text's UTF-8 bytes.
juce::MemoryBlock gzipText (const juce::String& text);

using AbletonTemplateLoader = std::function<juce::String (const juce::String& fileName)>;

// The .adv bytes from the shipped templates (or those the loader gives);
// empty when none was built.
juce::MemoryBlock buildAbletonSamplerPreset (const juce::Array<juce::var>& regions, const juce::File& sampleFolder,
                                             const juce::String& relativePrefix, const AbletonTemplateLoader& loader = {});
