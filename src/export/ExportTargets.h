#pragma once

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The export targets behind the export device box, where each one is sent,
// and the rules the export dialogs share. Pure functions; no GUI types.

struct ExportTargetInfo
{
    int deviceBoxId = 0;      // item id in the device box
    const char* itemText = ""; // text the box shows
    const char* targetId = ""; // "other" means SFZ
};

// The twelve targets in id order (entry i has id i + 1).
const std::array<ExportTargetInfo, 12>& exportTargetTable();

// The device box ids in the order the box lists its items.
const std::array<int, 12>& exportDeviceBoxListOrder();

// The device box id of the wavetable target.
inline constexpr int wavetableTargetId = 12;

// Id 1..12 gives its target; any other id (0 = no selection) gives "other".
juce::String exportTargetIdForDeviceBoxId (int deviceBoxId);

// The device box text of a target id ("SFZ" for "other"); empty for unknown ids.
juce::String exportTargetItemText (const juce::String& targetId);

// Where the export command sends a target.
enum class ExportDispatch
{
    multisampleDialog, // every target the export job serves
    soundFont2Dialog,  // "sf2"
    abletonFlow,       // "ableton" (folder mode: options dialog first)
    wavetableChooser   // "tonverk_wt"
};

ExportDispatch exportDispatchForTarget (const juce::String& targetId);

// Audio formats of the audio format box.
struct ExportAudioFormat
{
    double rate = 44100.0;    // 0 for "Original (import file)": the sample's own rate
    int bitDepth = 16;        // 0 for "Original (import file)": see exportBitDepthForSample
    bool original = false;
};

// Ids 1, 2, 3, 4, 5, 7, 8; any other id gives 44.1 kHz / 16 bit.
ExportAudioFormat exportAudioFormatForId (int audioFormatId);

// The audio format box's item text of an id ("44.1kHz / 16 Bit" for unknown ids).
juce::String exportAudioFormatItemText (int audioFormatId);

// Rate and depth one sample is written with: a model rate of 0 or less counts
// as 44100; "Original" writes 24-bit unless the sample came directly from a
// lossless file of known depth, which is kept when it is 16 or 24 and mapped
// to 16 (8..16) or 24 (17..32) otherwise, so the WAV and its records agree.
double exportTargetRateForSample (const ExportAudioFormat& format, const SampleModel& sample);
int exportBitDepthForSample (const ExportAudioFormat& format, const SampleModel& sample);

// The default base name of the export dialogs: the trimmed patch name, else the
// set's clean base name; without a consolidation suffix; then the fallback
// ("Brindlex Export", or "Brindlex Bank" for SoundFont 2) when empty; made a
// safe file name.
juce::String exportDefaultBaseName (const juce::String& patchNameText, const std::vector<SampleModel>& samples,
                                    bool soundFont2);

// The save dialog of a multisample export.
struct ExportDialogSpec
{
    juce::String title;
    juce::String initialFileName;   // in the start folder
    juce::String pattern;           // empty for folder dialogs
    bool selectDirectories = false; // save mode + directories, else save mode + files
    bool abletonPresetStartFolder = false; // start in the Ableton Sampler presets folder when the remembered one is gone
};

ExportDialogSpec multisampleExportDialogSpec (const juce::String& targetId, bool isAbleton, bool abletonExportAsZip,
                                              bool exportAsFolder, const juce::String& baseName);

// The remembered export folder when it exists, else the documents folder.
juce::File exportDialogStartFolder (const juce::String& exportBrowserPath);

// <music folder>/Ableton/User Library/Samples/Imported
juce::File defaultAbletonSampleFolder();
