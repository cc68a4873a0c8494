#pragma once

#include "export/RenderedSample.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Region records: one juce::DynamicObject per exported WAV, read by every
// preset writer. Keys are set in a fixed order per target family; loop keys
// only for looped samples, the dual-layer pair only for dual-layer captures.

// Record families, by the target ids that use them.
enum class RegionFamily
{
    tonverk, // "tonverk"
    opXy,    // "op-xy"
    ableton, // "ableton"
    sfz,     // "other"
    exs,     // "exs"
    bento,   // "bento"
    decent,  // "decent"
    bitwig   // "bitwig"
};

// No family for "wav", "tonverk_bx" and unknown ids.
std::optional<RegionFamily> regionFamilyForTarget (const juce::String& targetId);

// Names the job derives once per export; every one is a safe path component.
struct ExportPathNames
{
    juce::String patchName;          // as typed, may be empty
    juce::String fileStem;           // S
    juce::String opXyPresetFolder;   // P = S + ".preset"
    juce::String exsInstrumentName;  // N
};

// Where a WAV goes inside the export.
struct ExportRegionPlacement
{
    enum class Kind
    {
        sinkFile,      // ExportSink::addFile at relativePath with level
        abletonFolder, // staged for the Ableton sample folder (folder-relative path: the file's name)
        bitwigArchive  // kept for the .multisample archive
    };

    Kind kind = Kind::sinkFile;
    juce::String relativePath;
    int compressionLevel = 9;
};

ExportRegionPlacement exportRegionPlacement (const juce::String& targetId, bool folderMode, bool abletonExportAsZip,
                                             const juce::String& storedFileName, const ExportPathNames& names);

// The values of one record that do not come from the sample model.
struct ExportRegionValues
{
    int exportOrdinal = 0;
    std::int64_t wavByteCount = 0;
    juce::String wavPath; // Ableton: the delivered copy, or the temporary WAV in ZIP delivery
};

// The record of one rendered sample, keys in the family's order. The WAV's
// own name is rendered.wavFileName (Bitwig records carry its Bitwig name).
juce::DynamicObject::Ptr makeExportRegion (RegionFamily family, const RenderedSample& rendered,
                                           const SampleModel& sample, const ExportRegionValues& values);

struct BitwigArchiveEntry
{
    juce::File temporaryWavFile;
    juce::String sampleName;
};

// What the region stage needs of the job for one export.
struct ExportRegionContext
{
    juce::String targetId;
    ExportPathNames names;
    bool folderMode = false;
    bool abletonExportAsZip = false;
    juce::File abletonSampleFolder;
    // ExportSink::addFile (source, compression level, relative path).
    std::function<void (const juce::File&, int, const juce::String&)> addFileToExport;
    juce::Array<juce::var>* regions = nullptr;
    std::vector<BitwigArchiveEntry>* bitwigArchive = nullptr;
};

// Places the rendered sample's temporary WAV in the export and appends its
// record. Returns whether the sample counts as exported: false only for an
// Ableton folder delivery without a sample folder (no record then).
bool addExportRegion (const RenderedSample& rendered, int exportOrdinal, std::int64_t wavByteCount,
                      ExportRegionContext& context);
