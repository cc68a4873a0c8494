#pragma once

#include <juce_core/juce_core.h>

// The Elektron Tonverk multi-sample mapping (".elmulti", TOML) of a region
// list: one key zone per note, velocity layers highest first, one sample slot
// per region. With trims on, each slot plays a stretch of a pooled WAV
// ("trimStartExport" .. "trimEndExclusiveExport"). Pure; cannot fail.
//
// Values are TOML literal strings, which cannot hold an apostrophe or a
// control character: the name loses them here, and the export names its
// Tonverk WAVs without them (the sample values are written as given).
juce::String writeElmultiText (const juce::Array<juce::var>& regions, const juce::String& patchName,
                               bool loopOnRelease, bool trims);

// The velocity value of layer `index` (0 = highest) of `layerCount` layers.
// `inRange`: at least two layers, every velocity in 1..127.
float elmultiLayerValue (int layerCount, int index, int velocity, int regionsInLayer, bool inRange);

// The layer value as written: fixed-point, 8 decimals, always a full stop.
juce::String formatElmultiValue (float value);
