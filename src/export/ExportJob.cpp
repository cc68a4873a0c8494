#include "export/ExportJob.h"

#include "export/ExportFileNames.h"
#include "export/ExportRegions.h"
#include "export/ExportRender.h"
#include "export/ExportSampleChoice.h"
#include "export/ExportSink.h"
#include "export/ExportTargets.h"
#include "export/SoundFont2ExportRun.h"
#include "export/WavWithLoopWriter.h"
#include "export/writers/SfzWriter.h"
#include "model/AudioFileLoader.h"
#include "model/ExportNames.h"
#include "model/SampleMapping.h"
#include "model/SampleNaming.h"

#include <sys/stat.h>

namespace
{
using Status = ExportOutcome::Status;

// The job's private folder for its temporary WAV files (mode 0700), removed
// with everything in it when the job ends, however it ends.
class TemporaryWavFolder
{
public:
    TemporaryWavFolder()
    {
        const auto candidate = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("brindlex_export_" + juce::Uuid().toString());
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
            folder = candidate;
    }

    ~TemporaryWavFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    TemporaryWavFolder (const TemporaryWavFolder&) = delete;
    TemporaryWavFolder& operator= (const TemporaryWavFolder&) = delete;

    bool isValid() const noexcept { return folder != juce::File(); }

    juce::File newFile() const { return folder.getChildFile ("brindlex_export_" + juce::Uuid().toString() + ".wav"); }

private:
    juce::File folder;
};

juce::File withExtension (const juce::File& file, const juce::String& extension)
{
    return file.getFileExtension().toLowerCase() == extension ? file : file.withFileExtension (extension);
}

// The folder a folder delivery writes into, from the dialog's choice.
juce::File exportFolderFor (const juce::File& chosen, const juce::String& targetId, juce::File& rememberedChoice)
{
    auto folder = chosen;
    if (folder.existsAsFile())
        folder = folder.getSiblingFile (folder.getFileNameWithoutExtension());

    const juce::String suffix = targetId == "op-xy" ? ".preset" : (targetId == "bitwig" ? ".multisample" : "");
    if (suffix.isNotEmpty() && ! folder.getFileName().endsWithIgnoreCase (suffix))
    {
        rememberedChoice = folder;
        folder = folder.getSiblingFile (folder.getFileName() + suffix);
    }
    return folder;
}

juce::String sampleDisplayName (const SampleModel& sample)
{
    if (sample.exportName.isNotEmpty())
        return sample.exportName;
    if (sample.fileName.isNotEmpty())
        return sample.fileName;
    return sample.audioFile.getFileName();
}

class Job
{
public:
    Job (std::vector<SampleModel>&& s, const ExportJobOptions& o, const ExportProgressCallback& p, const ExportCancelToken* c)
        : samples (std::move (s)), options (o), progress (p), cancel (c),
          targetId (o.isAbleton ? juce::String ("ableton") : o.targetId)
    {
        auto& d = outcome.summary;
        d.targetId = targetId;
        d.isAbleton = options.isAbleton;
        d.abletonExportAsZip = options.isAbleton && options.ableton.exportAsZip;
        d.folderMode = options.folderMode && ! options.isAbleton;
        d.loopOnlyMode = options.loopOnly;
        d.peakCeilingDb = clampExportPeakCeiling (options.peakCeilingDb);
        d.abletonSampleFolder = (d.abletonExportAsZip || options.ableton.sampleFolder == juce::File())
                                    ? defaultAbletonSampleFolder()
                                    : options.ableton.sampleFolder;
    }

    ExportOutcome run()
    {
        if (options.chosenLocation == juce::File())
            return std::move (outcome);

        if (! isExportTargetAvailable (targetId))
            return finish (Status::unavailable, exportTargetUnavailableMessage (targetId));

        if (! chooseDestination())
            return finish (Status::failed, ExportTexts::couldNotCreateFolder);

        deriveNames();
        if (! options.samplesPrepared)
            prepareSamplesForExport (samples);

        const auto choice = chooseExportSamples (samples, targetId);
        const auto& chosen = choice.indices;
        if (chosen.empty())
            return finish (Status::skipped, ExportTexts::noSamplesSelected);

        hasVelocityLayersFlag = choice.hasVelocityLayers;
        hasRoundRobinsFlag = choice.hasRoundRobins;
        outcome.summary.multiLayerBatch = hasVelocityLayersFlag || hasRoundRobinsFlag;
        outcome.summary.opXySkipped = choice.opXySkipped;
        outcome.summary.bentoSkipped = choice.bentoSkipped;
        for (const auto i : choice.thinnedOut)
            skip (samples[i], targetId == "op-xy" ? "OP-XY keeps one sample per note" : "repeated round robin");

        sink = outcome.summary.folderMode ? ExportSink::forFolder (exportFolder) : ExportSink::forZip();
        if (! sink->allWritesOk()) // the folder takes no files: say so before rendering anything
            return finishCleaningUp (Status::failed, ExportTexts::couldNotWriteFolder);

        if (! temporaryWavs.isValid())
            return finishCleaningUp (Status::failed, "Export failed: could not create a temporary folder.");

        for (size_t k = 0; k < chosen.size(); ++k)
        {
            if (isCancelled())
                return finishCleaningUp (Status::cancelled, ExportTexts::cancelled);
            report ("Rendering " + juce::String (k + 1) + " of " + juce::String (chosen.size()) + ": "
                        + sampleDisplayName (samples[chosen[k]]),
                    static_cast<int> (k), static_cast<int> (chosen.size()));
            renderAndPlace (samples[chosen[k]]);
        }

        if (isCancelled())
            return finishCleaningUp (Status::cancelled, ExportTexts::cancelled);

        // Checked before the preset: an SFZ writer handed no regions would
        // blame the key mapping for what loop-only mode or a full disk did.
        if (outcome.summary.wavCount == 0)
            return finishCleaningUp (Status::failed, noWavFilesLine());

        report ("Writing preset", static_cast<int> (chosen.size()), static_cast<int> (chosen.size()));
        if (! writeTargetPreset())
            return finishCleaningUp (Status::failed, presetFailureStatusLine (targetId));

        if (isCancelled())
            return finishCleaningUp (Status::cancelled, ExportTexts::cancelled);

        report ("Packaging", static_cast<int> (chosen.size()), static_cast<int> (chosen.size()));
        return deliver();
    }

private:
    // A. Where the export goes; false when the export folder cannot be created.
    bool chooseDestination()
    {
        auto& d = outcome.summary;
        const auto chosen = options.chosenLocation;

        if (! d.folderMode)
        {
            const juce::String extension = (options.isAbleton && ! options.ableton.exportAsZip) ? ".adv"
                                           : (targetId == "bitwig" ? ".multisample" : ".zip");
            d.destinationFile = withExtension (chosen, extension);
            outcome.exportBrowserPath = d.destinationFile.getParentDirectory().getFullPathName();
            return true;
        }

        juce::File rememberedChoice;
        exportFolder = exportFolderFor (chosen, targetId, rememberedChoice);
        createdExportFolder = ! exportFolder.exists();
        if (! exportFolder.createDirectory().wasOk() && ! exportFolder.isDirectory())
            return false;

        // The empty folder a save dialog may have left under the name the user typed.
        if (rememberedChoice != juce::File() && rememberedChoice.isDirectory() && rememberedChoice != exportFolder
            && rememberedChoice.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0)
            rememberedChoice.deleteFile();

        const auto parent = exportFolder.getParentDirectory();
        outcome.exportBrowserPath = (parent.isDirectory() ? parent : exportFolder).getFullPathName();
        d.destinationFolder = exportFolder;
        return true;
    }

    // B. Names derived once per export.
    void deriveNames()
    {
        auto name = options.patchNameText.trim();
        if (name.isEmpty())
            name = cleanSampleBaseName (samples.data(), samples.data() + samples.size());
        name = stripConsolidatedSuffix (name);

        names.patchName = name;
        // Room is left for the preset's extension (".sfz", ".preset", ...).
        names.fileStem = makeSafeExportFileName (name.isEmpty() ? juce::String ("preset") : name, "preset");
        while (names.fileStem.getNumBytesAsUTF8() > 190)
            names.fileStem = names.fileStem.dropLastCharacters (1);
        names.opXyPresetFolder = names.fileStem + ".preset";
        names.exsInstrumentName = targetId == "exs"
                                      ? makeSafeExportFileName (asciiPresetName (name.isEmpty() ? juce::String ("preset") : name), "preset")
                                      : names.fileStem;
        outcome.summary.presetName = name;
    }

    ExportRenderSettings renderSettings() const
    {
        ExportRenderSettings s;
        s.targetId = targetId;
        s.format = exportAudioFormatForId (options.audioFormatId);
        s.tailModeId = options.tailModeId;
        s.peakCeilingDb = outcome.summary.peakCeilingDb;
        s.multiLayerBatch = outcome.summary.multiLayerBatch;
        s.loopOnly = options.loopOnly;
        s.mono = options.mono;
        s.releaseTail = options.releaseTail;
        s.selectedLoopAlgorithm = options.selectedLoopAlgorithm;
        return s;
    }

    // D. One chosen sample: name, render, WAV, hand-off.
    void renderAndPlace (SampleModel& sample)
    {
        auto& d = outcome.summary;
        sample.exportName = buildExportNameForTarget (sample, exportOrdinal, targetId, names.patchName,
                                                      hasVelocityLayersFlag, hasRoundRobinsFlag)
                                .value_or (sample.exportName);
        outcome.exportNames.emplace_back (sample.jobIdentity, sample.exportName);

        RenderedSample rendered;
        rendered.sample = &sample;
        const auto status = renderExportSample (sample, renderSettings(), rendered);
        if (status == ExportRenderStatus::noAudio)
        {
            skip (sample, "no audio");
            return;
        }
        if (status == ExportRenderStatus::loopOnlySkipped)
        {
            skip (sample, "no loop");
            ++d.loopOnlySkipped;
            if (! rendered.loopEnabled)
                ++d.oneShotCount;
            return;
        }

        // Distinct per export: two samples never share one file.
        rendered.fileBase = fileNamer.claimFileBase (sample.exportName);
        rendered.wavFileName = rendered.fileBase + ".wav";

        const bool placed = writeTemporaryWav (rendered) && placeRegion (rendered);
        rendered.buffer = juce::AudioBuffer<float>(); // the file holds it now
        if (placed)
        {
            ++d.wavCount;
            ++exportOrdinal;
        }
        if (! rendered.loopEnabled)
            ++d.oneShotCount;
    }

    bool writeTemporaryWav (RenderedSample& rendered)
    {
        const auto unityNote = rendered.sample->rootNote >= 0 && rendered.sample->rootNote <= 127 ? rendered.sample->rootNote : 60;
        if (! writeWavWithSmplChunk (wavBytes, rendered.buffer, static_cast<int> (std::lround (rendered.rate)), rendered.bitDepth,
                                     rendered.loopStart, rendered.loopEndExclusive, unityNote, rendered.loopEnabled))
        {
            fail (*rendered.sample, "too long for a WAV file");
            return false;
        }
        rendered.temporaryWavFile = temporaryWavs.newFile();
        const bool written = options.temporaryWavWriter
                                 ? options.temporaryWavWriter (rendered.temporaryWavFile, wavBytes)
                                 : rendered.temporaryWavFile.replaceWithData (wavBytes.getData(), wavBytes.getSize());
        if (! written)
        {
            rendered.temporaryWavFile.deleteFile();
            fail (*rendered.sample, "the WAV file could not be written");
            return false;
        }
        return true;
    }

    bool placeRegion (const RenderedSample& rendered)
    {
        ExportRegionContext context;
        context.targetId = targetId;
        context.names = names;
        context.folderMode = outcome.summary.folderMode;
        context.abletonExportAsZip = outcome.summary.abletonExportAsZip;
        context.abletonSampleFolder = outcome.summary.abletonSampleFolder;
        context.addFileToExport = [this] (const juce::File& source, int level, const juce::String& path)
        {
            sink->addFile (source, level, path);
        };
        context.regions = &regions;
        if (addExportRegion (rendered, exportOrdinal, static_cast<std::int64_t> (wavBytes.getSize()), context))
            return true;
        fail (*rendered.sample, "the WAV file could not be copied");
        return false;
    }

    void skip (const SampleModel& sample, const juce::String& why)
    {
        outcome.summary.skippedSamples.add (sampleDisplayName (sample) + " (" + why + ")");
    }

    void fail (const SampleModel& sample, const juce::String& reason)
    {
        const auto name = sampleDisplayName (sample);
        outcome.failures.push_back ({ name, reason });
        outcome.summary.failedSamples.add (name);
    }

    // The preset file of the target; false when its writer refused.
    bool writeTargetPreset()
    {
        if (targetId != "other")
            return true;

        const auto text = writeSfzText (regions);
        if (text.isEmpty())
        {
            outcome.alert = presetFailureAlert (targetId);
            return false;
        }
        const auto utf8 = text.toUTF8();
        sink->addData (utf8.getAddress(), utf8.sizeInBytes() - 1, 9, names.fileStem + "/" + names.fileStem + ".sfz");
        return true;
    }

    juce::String noWavFilesLine() const
    {
        const auto& d = outcome.summary;
        auto line = buildNoWavFilesLine (d);
        if (! d.failedSamples.isEmpty())
            line << " Not written: " << d.failedSamples.size() << " sample(s) (" << d.failedSamples.joinIntoString (", ") << ").";
        return line;
    }

    // The finish stage: deliver and report.
    ExportOutcome deliver()
    {
        auto& d = outcome.summary;
        std::int64_t size = 0;
        if (d.folderMode)
        {
            if (! sink->allWritesOk() || ! sink->commitToFolder (outcome.filesWritten))
                return finishCleaningUp (Status::failed, ExportTexts::couldNotWriteFolder);
            // Only what this export wrote: the folder may hold much more.
            for (const auto& file : outcome.filesWritten)
                size += file.getSize();
        }
        else
        {
            switch (sink->writeZip (d.destinationFile))
            {
                case ExportSink::ZipResult::couldNotOpen: return finishCleaningUp (Status::failed, ExportTexts::couldNotWriteZip);
                case ExportSink::ZipResult::writeFailed:  return finishCleaningUp (Status::failed, ExportTexts::zipWriteFailed);
                case ExportSink::ZipResult::ok:           break;
            }
            outcome.filesWritten.add (d.destinationFile);
            size = d.destinationFile.getSize();
        }

        if (! d.failedSamples.isEmpty())
            return finish (Status::partial, buildExportPartialLine (d));

        outcome.toast = buildExportToastTexts (d, options.deviceBoxText, options.audioFormatBoxText, size);
        report ("Export done", d.wavCount, d.wavCount);
        return finish (Status::done, buildExportSummaryLine (d));
    }

    // Ends an export that may have staged files: they are dropped, and an
    // export folder this job created is removed again while it is empty.
    ExportOutcome finishCleaningUp (Status status, const juce::String& line)
    {
        if (sink != nullptr)
            sink->discard();
        if (createdExportFolder && exportFolder.isDirectory()
            && exportFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0)
            exportFolder.deleteFile();
        return finish (status, line);
    }

    ExportOutcome finish (Status status, const juce::String& line)
    {
        outcome.status = status;
        outcome.statusLine = line;
        return std::move (outcome);
    }

    bool isCancelled() const noexcept { return cancel != nullptr && cancel->isCancelled(); }

    void report (const juce::String& text, int done, int total)
    {
        if (! progress)
            return;
        ExportProgress p;
        p.text = text;
        p.samplesDone = done;
        p.samplesTotal = total;
        p.fraction = total > 0 ? 0.95 * done / total : 0.0;
        if (text == "Export done")
            p.fraction = 1.0;
        progress (p);
    }

    std::vector<SampleModel> samples;
    const ExportJobOptions& options;
    const ExportProgressCallback& progress;
    const ExportCancelToken* cancel;

    const juce::String targetId;
    ExportOutcome outcome;
    ExportPathNames names;
    juce::File exportFolder;
    bool createdExportFolder = false;
    bool hasVelocityLayersFlag = false;
    bool hasRoundRobinsFlag = false;
    int exportOrdinal = 0;

    TemporaryWavFolder temporaryWavs;
    std::unique_ptr<ExportSink> sink;
    ExportFileNamer fileNamer { targetId };
    juce::Array<juce::var> regions;
    juce::MemoryBlock wavBytes;
};
} // namespace

std::vector<SampleModel> copySamplesForExport (const std::vector<SampleModel>& samples)
{
    std::vector<SampleModel> copy;
    copy.reserve (samples.size());
    for (const auto& s : samples)
    {
        copy.push_back (s);
        // The job never plays the loop preview; excluded samples only lend
        // their names to the mapping.
        copy.back().renderedLoop = juce::AudioBuffer<float>();
        if (! s.includeInExport)
            copy.back().audio = juce::AudioBuffer<float>();
    }
    return copy;
}

void prepareSamplesForExport (std::vector<SampleModel>& samples)
{
    for (auto& s : samples)
        applyVelocityFromSampleName (s);
    assignSampleMapping (samples);
}

ExportOutcome runMultisampleExport (std::vector<SampleModel> samples, const ExportJobOptions& options,
                                    const ExportProgressCallback& progress, const ExportCancelToken* cancel)
{
    if (options.targetId == "sf2")
        return runSoundFont2ExportJob (std::move (samples), options, progress, cancel);
    return Job (std::move (samples), options, progress, cancel).run();
}
