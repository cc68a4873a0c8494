#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One complete setting of the screen keyboard; the field names are the JSON keys.
struct KeyboardPreset
{
    juce::String name;
    int c0 = 1, c1 = 1, c2 = 1, c3 = 1;
    int speedId = 1;
    std::vector<int> arpSeq;
    int arpDiv = 3;
    int arpMode = 1;
    bool latch = false;
    int octave = 0;
    bool rrPlay = false;

    bool operator== (const KeyboardPreset&) const = default;
};

// The preset as a JSON object, keys in file order.
juce::var keyboardPresetToJson (const KeyboardPreset& preset);

// True when the object is a preset; then every field of preset holds the read
// (limited) values. On false preset is left untouched.
bool keyboardPresetFromJson (const juce::DynamicObject& object, KeyboardPreset& preset);

// A preset's name as read and as captured from the call-out: trimmed, cut to
// its first 120 characters, trimmed again, so it reads back as itself.
juce::String keyboardPresetNameFrom (const juce::String& text);

// Suffix of exported single-preset files, and the pattern import and export offer.
inline const char* const keyboardPresetFileSuffix = ".brindlex-keyboard-preset.json";
inline const char* const keyboardPresetFilePatterns = "*.json;*.brindlex-keyboard-preset.json;*.brindlex-chords.json";

// The file an export proposes for a preset name, in folder.
juce::File proposedKeyboardPresetExportFile (const juce::String& presetName, const juce::File& folder);

// The chosen export file with the preset suffix when its name does not end in
// ".json" (letter case ignored).
juce::File keyboardPresetExportTarget (const juce::File& chosen);

// Reading a single-preset file for import: the preset, or the user's error text
// ("Invalid JSON." or "Not a Brindlex keyboard preset file.", or for valid
// JSON the screen refused "Invalid keyboard preset file (" and its reason ").").
struct KeyboardPresetImport
{
    bool ok = false;
    KeyboardPreset preset;
    juce::String error;
};
KeyboardPresetImport readKeyboardPresetFile (const juce::File& file);

// Writes one preset as one-line JSON, replacing the file only once the whole
// text is written.
juce::Result writeKeyboardPresetFile (const KeyboardPreset& preset, const juce::File& file);
