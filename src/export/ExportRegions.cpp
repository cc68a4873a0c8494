#include "export/ExportRegions.h"

#include "export/ExportFileNames.h"
#include "export/ExportVelocity.h"
#include "platform/SafeFileReplace.h"
#include "export/WavWithLoopWriter.h"
#include "model/SampleNaming.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int waveDataStart = 44; // the writer puts "data" right after "fmt "

juce::String safeWavFileName (const juce::String& wavFileName)
{
    return makeSafeExportFileName (wavFileName, "sample.wav");
}

int clampVelocity (int velocity) noexcept
{
    return juce::jlimit (0, 127, velocity);
}

int clampedNote (int rootNote) noexcept
{
    return rootNote < 0 ? 60 : std::min (rootNote, 127);
}

int roundRobinNumber (const SampleModel& sample) noexcept
{
    return sample.importRoundRobinIndex > 0 ? sample.importRoundRobinIndex : sample.autosampleRoundRobinIndex;
}

// Builds one record; keys keep the order in which they are set.
class RecordBuilder
{
public:
    RecordBuilder (const RenderedSample& r, const SampleModel& s, const ExportRegionValues& v)
        : rendered (r), sample (s), values (v),
          frames (std::max (r.buffer.getNumSamples(), 1)),
          loop (clampLoopToFrames (r.loopStart, r.loopEndExclusive, frames))
    {
    }

    juce::DynamicObject::Ptr build (RegionFamily family)
    {
        using F = RegionFamily;
        const bool loops = rendered.loopEnabled;
        const auto wavName = safeWavFileName (rendered.wavFileName);

        switch (family)
        {
            case F::tonverk:
                set ("fileName", wavName);
                set ("midiNote", sample.rootNote);
                set ("velocity", clampVelocity (exportVelocityForSample (sample, values.exportOrdinal)));
                set ("loopEnabled", loops);
                if (loops)
                {
                    set ("loopStart", loop.start);
                    set ("loopEndExclusive", loop.endExclusive);
                    set ("crossfadeSamples", tonverkCrossfade());
                }
                set ("rrIndex", roundRobinNumber (sample));
                set ("autosampleUsedVelocityLayers", sample.autosampleUsedVelocityLayers);
                break;

            case F::opXy:
                set ("sample", wavName);
                set ("pitch", clampedNote (sample.rootNote));
                set ("loopEnabled", loops);
                if (loops)
                {
                    set ("loopStart", loop.start);
                    set ("loopEndInclusive", loop.endInclusive());
                }
                set ("framecount", frames);
                set ("sampleRate", writtenRate());
                set ("bitDepth", writtenWavBitDepth (rendered.bitDepth));
                set ("channels", writtenChannels());
                break;

            case F::ableton:
                setSampleHead (wavName, true);
                if (loops)
                {
                    set ("loopStart", loop.start);
                    set ("loopEndExclusive", loop.endExclusive);
                    set ("loopCrossfade", crossfade());
                }
                set ("frameCount", frames);
                set ("sampleRate", writtenRate());
                set ("wavPath", values.wavPath);
                setRoundRobin();
                set ("sfzTune", sample.importSfzTuneCents);
                break;

            case F::sfz:
                setSampleHead (wavName, true);
                setExclusiveLoop();
                setRoundRobin();
                set ("sfzTranspose", sample.importSfzTransposeSemitones);
                set ("sfzTune", sample.importSfzTuneCents);
                break;

            case F::exs:
                setSampleHead (wavName, false);
                setExclusiveLoop();
                set ("rrIndex", roundRobinNumber (sample));
                set ("exsWavBytes", static_cast<int> (std::min<std::int64_t> (values.wavByteCount, std::numeric_limits<int>::max())));
                set ("exsWaveDataStart", waveDataStart);
                set ("exsFrameCount", frames);
                set ("exsSampleRate", writtenRate());
                set ("exsBitDepth", writtenWavBitDepth (rendered.bitDepth));
                set ("exsChannels", writtenChannels());
                break;

            case F::bento:
                set ("fileName", wavName);
                set ("rootnote", clampedNote (sample.rootNote));
                setDualLayerPair();
                set ("velocity", clampVelocity (readSampleNameVelocity (sample).value_or (110)));
                set ("loopEnabled", loops);
                set ("samLen", frames);
                if (loops)
                {
                    set ("loopStart", loop.start);
                    set ("loopEnd", loop.endExclusive);
                }
                break;

            case F::decent:
                setSampleHead (wavName, true);
                setExclusiveLoop();
                setRoundRobin();
                break;

            case F::bitwig:
                setSampleHead (bitwigSampleName (wavName), true);
                if (loops)
                {
                    set ("loopStart", loop.start);
                    set ("loopEndExclusive", loop.endExclusive);
                    set ("loopCrossfade", crossfade());
                    set ("bitwigSeamBaked", sample.helixMode || sample.fluxMode);
                }
                set ("frameCount", frames);
                setRoundRobin();
                set ("sfzTranspose", sample.importSfzTransposeSemitones);
                set ("sfzTune", sample.importSfzTuneCents);
                break;
        }
        return record;
    }

private:
    void set (const char* key, const juce::var& value) { record->setProperty (juce::Identifier (key), value); }

    // "sample", "pitch", the dual-layer pair, "velocity" and "loopEnabled":
    // the head of the records that name their WAV by "sample".
    void setSampleHead (const juce::String& sampleName, bool withDualLayerPair)
    {
        set ("sample", sampleName);
        set ("pitch", clampedNote (sample.rootNote));
        if (withDualLayerPair)
            setDualLayerPair();
        set ("velocity", nameOrOrdinalVelocity());
        set ("loopEnabled", rendered.loopEnabled);
    }

    void setRoundRobin()
    {
        set ("rrIndex", roundRobinNumber (sample));
        set ("rrUsed", sample.importUsedRoundRobinLayers);
    }

    void setExclusiveLoop()
    {
        if (! rendered.loopEnabled)
            return;
        set ("loopStart", loop.start);
        set ("loopEndExclusive", loop.endExclusive);
    }

    void setDualLayerPair()
    {
        if (sample.autosampleDualLayerSplitMidi >= 0 && sample.autosampleDualLayerRoute >= 1)
        {
            set ("dualLayerSplitMidi", sample.autosampleDualLayerSplitMidi);
            set ("dualLayerRoute", sample.autosampleDualLayerRoute);
        }
    }

    int nameOrOrdinalVelocity() const
    {
        return clampVelocity (readSampleNameVelocity (sample).value_or (ordinalVelocity (values.exportOrdinal)));
    }

    int crossfade() const noexcept { return std::max (rendered.crossfade, 0); }

    int tonverkCrossfade() const noexcept
    {
        const int length = loop.endExclusive - loop.start;
        const int half = length >= 2 ? length / 2 : 0;
        const int wanted = rendered.crossfade > 0 ? rendered.crossfade : 32;
        return std::min (half, wanted);
    }

    int writtenRate() const noexcept { return static_cast<int> (std::lround (rendered.rate)); }
    int writtenChannels() const noexcept { return std::max (rendered.buffer.getNumChannels(), 1); }

    const RenderedSample& rendered;
    const SampleModel& sample;
    const ExportRegionValues& values;
    const int frames;
    const ClampedLoop loop;
    juce::DynamicObject::Ptr record { new juce::DynamicObject() };
};
} // namespace

std::optional<RegionFamily> regionFamilyForTarget (const juce::String& targetId)
{
    if (targetId == "tonverk") return RegionFamily::tonverk;
    if (targetId == "op-xy")   return RegionFamily::opXy;
    if (targetId == "ableton") return RegionFamily::ableton;
    if (targetId == "other")   return RegionFamily::sfz;
    if (targetId == "exs")     return RegionFamily::exs;
    if (targetId == "bento")   return RegionFamily::bento;
    if (targetId == "decent")  return RegionFamily::decent;
    if (targetId == "bitwig")  return RegionFamily::bitwig;
    return std::nullopt;
}

ExportRegionPlacement exportRegionPlacement (const juce::String& targetId, bool folderMode, bool abletonExportAsZip,
                                             const juce::String& storedFileName, const ExportPathNames& names)
{
    using Kind = ExportRegionPlacement::Kind;

    // Every component is checked again here: a name that could climb out of
    // the export (".." or a separator) never reaches a path.
    const auto file = makeSafeExportFileName (storedFileName, "sample.wav");
    auto under = [&] (const juce::String& folder) { return makeSafeExportFileName (folder, "preset") + "/" + file; };

    if (targetId == "tonverk" || targetId == "other" || targetId == "bento" || targetId == "decent")
        return { Kind::sinkFile, under (names.fileStem), 9 };
    if (targetId == "op-xy")
        return { Kind::sinkFile, under (names.opXyPresetFolder), 9 };
    if (targetId == "exs")
        return { Kind::sinkFile, under (names.exsInstrumentName), 9 };
    if (targetId == "ableton")
        return abletonExportAsZip ? ExportRegionPlacement { Kind::sinkFile, "Samples/Imported/" + file, 9 }
                                  : ExportRegionPlacement { Kind::abletonFolder, {}, 9 };
    if (targetId == "bitwig")
        return folderMode ? ExportRegionPlacement { Kind::sinkFile, file, 0 }
                          : ExportRegionPlacement { Kind::bitwigArchive, {}, 0 };
    if (targetId == "wav")
    {
        const auto folder = names.patchName.trim().isEmpty() ? juce::String ("samples") : names.patchName;
        return { Kind::sinkFile, makeSafeExportFileName (folder, "samples") + "/" + file, 9 };
    }
    return { Kind::sinkFile, file, 9 };
}

juce::DynamicObject::Ptr makeExportRegion (RegionFamily family, const RenderedSample& rendered,
                                           const SampleModel& sample, const ExportRegionValues& values)
{
    return RecordBuilder (rendered, sample, values).build (family);
}

bool addExportRegion (const RenderedSample& rendered, int exportOrdinal, std::int64_t wavByteCount,
                      ExportRegionContext& context)
{
    jassert (rendered.sample != nullptr);
    if (rendered.sample == nullptr)
        return false;

    const auto family = regionFamilyForTarget (context.targetId);
    const auto wavName = safeWavFileName (rendered.wavFileName);
    const auto storedName = family == RegionFamily::bitwig ? bitwigSampleName (wavName) : wavName;
    const auto placement = exportRegionPlacement (context.targetId, context.folderMode, context.abletonExportAsZip,
                                                  storedName, context.names);

    ExportRegionValues values;
    values.exportOrdinal = exportOrdinal;
    values.wavByteCount = wavByteCount;

    using Kind = ExportRegionPlacement::Kind;
    switch (placement.kind)
    {
        case Kind::sinkFile:
            if (context.addFileToExport)
                context.addFileToExport (rendered.temporaryWavFile, placement.compressionLevel, placement.relativePath);
            values.wavPath = rendered.temporaryWavFile.getFullPathName();
            break;

        case Kind::abletonFolder:
            // Staged with the rest of the export: the shared sample folder
            // changes only when the whole export is delivered.
            if (context.abletonSampleFolder == juce::File())
                return false;
            if (context.addFileToExport)
                context.addFileToExport (rendered.temporaryWavFile, placement.compressionLevel, storedName);
            values.wavPath = context.abletonSampleFolder.getChildFile (storedName).getFullPathName();
            break;

        case Kind::bitwigArchive:
            if (context.bitwigArchive != nullptr)
                context.bitwigArchive->push_back ({ rendered.temporaryWavFile, storedName });
            break;
    }

    if (family && context.regions != nullptr)
        context.regions->add (juce::var (makeExportRegion (*family, rendered, *rendered.sample, values).get()));

    return true;
}
