/*
 * Takes a private list of samples through a whole multisample export. Job renders on worker
 * threads, while naming, temporary files and region records are handled one sample at a time on
 * the calling thread. The preset writers then turn the collected records into the target's
 * document, and only after that does delivery put files under their final names. The order is
 * binding: names are derived before rendering, placing fills the records the preset reads, and the
 * preset exists before anything is delivered. Failures after the sink is made go through one
 * clean-up that drops what was staged. SoundFont export branches off before any of this.
 */
#include "export/ExportJob.h"

#include "export/ExportFileNames.h"
#include "export/ExportRegions.h"
#include "export/ExportRender.h"
#include "export/ExportSampleChoice.h"
#include "export/ExportSink.h"
#include "export/ExportTargets.h"
#include "export/ExportVelocity.h"
#include "export/InOrderWork.h"
#include "export/MultisampleArchiveFile.h"
#include "export/TonverkPool.h"
#include "export/SoundFont2ExportRun.h"
#include "export/WavWithLoopWriter.h"
#include "export/writers/AbletonWriter.h"
#include "export/writers/BentoWriter.h"
#include "export/writers/BitwigWriter.h"
#include "export/writers/DecentSamplerWriter.h"
#include "export/writers/ElmultiWriter.h"
#include "export/writers/ExsWriter.h"
#include "export/writers/OpXyWriter.h"
#include "export/writers/RegionAccess.h"
#include "export/writers/SfzWriter.h"
#include "model/AudioFileLoader.h"
#include "model/ExportNames.h"
#include "model/SampleMapping.h"
#include "model/SampleNaming.h"
#include "platform/CheckedFileOutput.h"
#include "platform/SafeFileReplace.h"
#include "platform/WorkLeftovers.h"

#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace
{
using Status = ExportOutcome::Status;

// The job's private folder for its temporary WAV files (mode 0700, locked
// against other instances' clean-up), removed with everything in it when the
// job ends, however it ends.
class TemporaryWavFolder
{
public:
    // An empty parent means the system's temporary folder. The place is kept apart from the folder
    // made in it, because failureReason needs it when no folder came into being.
    explicit TemporaryWavFolder (const juce::File& parent)
        : place (parent != juce::File() ? parent : juce::File::getSpecialLocation (juce::File::tempDirectory))
    {
        folder = makeWorkFolder (place, exportTemporaryFolderPrefix, &error);
    }

    ~TemporaryWavFolder()
    {
        removeWorkFolder (folder);
    }

    // The destructor deletes the folder, so a second owner would lose its files as soon as the
    // first one ended.
    TemporaryWavFolder (const TemporaryWavFolder&) = delete;
    TemporaryWavFolder& operator= (const TemporaryWavFolder&) = delete;

    bool isValid() const noexcept { return folder != juce::File(); }
    juce::String failureReason() const { return describeWriteFailure (error, place); }

    // Builds a path and creates nothing. The random name lets several workers ask at the same
    // moment without a lock or a shared counter.
    juce::File newFile (const juce::String& prefix = "brindlex_export_") const
    {
        return folder.getChildFile (prefix + juce::Uuid().toString() + ".wav");
    }

private:
    juce::File place;
    juce::File folder;
    int error = 0;
};

// Not synced: the file only lives until the export has copied it into place
// (that copy is synced), and a sync per sample cost more than the rendering.
juce::Result writeTemporaryFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Failures are not looked at after each write: the Result of finish is what callers judge the
    // file by.
    CheckedFileOutputStream out (file, CheckedFileOutputStream::Open::createNew, 0600);
    out.write (bytes.getData(), bytes.getSize());
    return out.finish (CheckedFileOutputStream::Sync::no);
}

// The extension must be given in lower case with its dot, since only the file's own is lowered for
// the comparison: "Pad.ZIP" stays as typed for ".zip", while "Pad" becomes "Pad.zip".
juce::File withExtension (const juce::File& file, const juce::String& extension)
{
    return file.getFileExtension().toLowerCase() == extension ? file : file.withFileExtension (extension);
}

} // namespace

// Turns the chosen path into the folder to export into. For "op-xy" a choice of "Pad" gives
// "Pad.preset" and hands back "Pad" in rememberedChoice; "Pad.PRESET" is kept, as the suffix test
// ignores case. rememberedChoice is written only when a suffix is added, so the caller passes it
// in empty and can tell the two cases apart.
juce::File exportFolderFor (const juce::File& chosen, const juce::String& targetId, juce::File& rememberedChoice)
{
    auto folder = chosen;
    // A folder cannot take the place of an existing file, so choosing an existing "Pad.zip" leads
    // to a folder "Pad" beside it.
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

namespace
{
// The name users see in progress and failure lines. A progress line is reported before
// nameForExport runs, so it can still show the name the sample came in with, while skip and
// failure lines written by place show the newly given one.
juce::String sampleDisplayName (const SampleModel& sample)
{
    if (sample.exportName.isNotEmpty())
        return sample.exportName;
    if (sample.fileName.isNotEmpty())
        return sample.fileName;
    return sample.audioFile.getFileName();
}

// One export, good for a single run: finish moves the outcome out of the object. The samples
// belong to the job, but options and the progress callback are held by reference and must outlive
// it.
class Job
{
public:
    // Fills the summary with what is known before any work, so that an early failure already
    // carries the target and its modes. The Ableton flag overrides whatever target id the options
    // hold.
    Job (std::vector<SampleModel>&& s, const ExportJobOptions& o, const ExportProgressCallback& p, const ExportCancelToken* c)
        : samples (std::move (s)), options (o), progress (p), cancel (c),
          targetId (o.isAbleton ? juce::String ("ableton") : o.targetId)
    {
        auto& d = outcome.summary;
        d.targetId = targetId;
        d.isAbleton = options.isAbleton;
        d.abletonExportAsZip = options.isAbleton && options.ableton.exportAsZip;
        // An Ableton export does not count as folder mode, even when its WAVs go to a folder
        // beside an .adv. Code that needs that case asks for isAbleton without abletonExportAsZip.
        d.folderMode = options.folderMode && ! options.isAbleton;
        d.loopOnlyMode = options.loopOnly;
        // The clamped value is the one in force: renderSettings takes the ceiling from the
        // summary, not from the options.
        d.peakCeilingDb = clampExportPeakCeiling (options.peakCeilingDb);
        // A ZIP cannot know where it will be unpacked, so it gets the default folder even when the
        // user picked another one for direct delivery.
        d.abletonSampleFolder = (d.abletonExportAsZip || options.ableton.sampleFolder == juce::File())
                                    ? defaultAbletonSampleFolder()
                                    : options.ableton.sampleFolder;
    }

    // The stages in order, each ending the export by returning a finished outcome. Up to the
    // making of the sink, plain finish is enough; from there on, the exits before delivery go
    // through finishCleaningUp, because files may be staged.
    ExportOutcome run()
    {
        // No chosen location means there is nothing to do: the outcome goes back without a status
        // line, before any folder is touched or progress reported.
        if (options.chosenLocation == juce::File())
            return std::move (outcome);

        if (! chooseDestination())
            return finish (Status::failed, withReason (ExportTexts::couldNotCreateFolder, diagnoseWriteFailure (exportFolder)));

        deriveNames();
        if (! options.samplesPrepared)
            prepareSamplesForExport (samples);

        // The choice holds indices into samples, and the renderings keep pointers to its elements.
        // From here on the vector must not grow, shrink or be reordered.
        const auto choice = chooseExportSamples (samples, targetId);
        const auto& chosen = choice.indices;
        if (chosen.empty())
            return finish (Status::skipped, ExportTexts::noSamplesSelected);

        // These flags have to be set before renderSettings and nameForExport read them: the first
        // takes the combined multiLayerBatch, the second needs both flags apart.
        hasVelocityLayersFlag = choice.hasVelocityLayers;
        hasRoundRobinsFlag = choice.hasRoundRobins;
        outcome.summary.multiLayerBatch = hasVelocityLayersFlag || hasRoundRobinsFlag;
        outcome.summary.opXySkipped = choice.opXySkipped;
        outcome.summary.bentoSkipped = choice.bentoSkipped;
        for (const auto i : choice.thinnedOut)
            skip (samples[i], targetId == "op-xy" ? "OP-XY keeps one sample per note" : "repeated round robin");

        // exportFolder is set only by prepareFolder, so it is empty for an Ableton ZIP and for the
        // other single-file deliveries. A Bitwig archive gets the ZIP kind of sink too, although
        // writeBitwigArchive builds its file.
        sink = exportFolder != juce::File() ? ExportSink::forFolder (exportFolder)
                                            : ExportSink::forZip (options.zipLimits, options.workerThreads);
        if (! sink->allWritesOk()) // the folder takes no files: say so before rendering anything
            return finishCleaningUp (Status::failed, sinkFailureLine());

        // A folder delivery's WAVs are rendered beside the staged files, so
        // that delivering them is a rename, not a copy.
        temporaryWavs = std::make_unique<TemporaryWavFolder> (sink->isFolderMode() ? sink->workFolder() : options.temporaryFolder);
        if (! temporaryWavs->isValid())
            return finishCleaningUp (Status::failed, workWriteFailureLine ("Export failed: could not create a temporary folder.",
                                                                           temporaryWavs->failureReason()));

        // Rendering runs ahead on the worker threads; naming, writing and
        // placing stay here, in the order of the samples.
        const int threads = exportThreadCount (options.workerThreads);
        // The workers use settings and chosen by reference. Both are declared before the rendering
        // object and so outlive it, whichever return ends this function.
        const auto settings = renderSettings();
        // The pooled Tonverk target stores one WAV for all samples, so encoding each one would be
        // wasted work. Its renderings keep their audio buffers for placePool instead.
        const bool encodeWavs = targetId != "tonverk_bx";
        InOrderWork<SampleRendering> rendering (static_cast<int> (chosen.size()), threads, threads + 2,
                                                [this, &chosen, &settings, encodeWavs] (int k)
                                                {
                                                    // A cancelled worker still has to hand something
                                                    // over for its index. This empty rendering names no
                                                    // sample, so it must not reach place, which reads
                                                    // the sample first.
                                                    if (isCancelled())
                                                        return SampleRendering {};
                                                    auto r = renderSample (samples[chosen[static_cast<size_t> (k)]], settings, encodeWavs);
                                                    // A writer from the options is called on the job's
                                                    // thread instead, in the order of the samples.
                                                    if (r.encoded && ! options.temporaryWavWriter)
                                                    {
                                                        // The path is stored even if writing then fails,
                                                        // because writeTemporaryWav needs it to delete the
                                                        // incomplete file.
                                                        r.rendered.temporaryWavFile = temporaryWavs->newFile();
                                                        r.written = writeTemporaryFile (r.rendered.temporaryWavFile, r.wavBytes);
                                                    }
                                                    return r;
                                                });

        // Samples still rendering ahead must end before the staged files are
        // dropped: a folder delivery renders them into its staging folder.
        const auto stopRenderingAndFinish = [this, &rendering] (Status status, const juce::String& line)
        {
            rendering.stop();
            return finishCleaningUp (status, line);
        };
        for (size_t k = 0; k < chosen.size(); ++k)
        {
            if (isCancelled())
                return stopRenderingAndFinish (Status::cancelled, ExportTexts::cancelled);
            report ("Rendering " + juce::String (k + 1) + " of " + juce::String (chosen.size()) + ": "
                        + sampleDisplayName (samples[chosen[k]]),
                    static_cast<int> (k), static_cast<int> (chosen.size()));
            // Named before take, which may mean while a worker is still rendering this very
            // sample. That works because renderSample leaves exportName alone; a worker that read
            // it would race with this line.
            nameForExport (samples[chosen[k]]);
            auto rendered = rendering.take (static_cast<int> (k));
            if (isCancelled()) // the rendering may have been skipped
                return stopRenderingAndFinish (Status::cancelled, ExportTexts::cancelled);
            // place returns nothing. A sample that merely failed is noted in the summary and the
            // loop goes on, while a failure that must end the export leaves its text in stopLine.
            place (std::move (rendered));
            // A full disk or an archive past the ZIP limits ends the export
            // at once: no later sample could be delivered either.
            if (stopLine.isNotEmpty())
                return stopRenderingAndFinish (Status::failed, stopLine);
            if (! sink->allWritesOk())
                return stopRenderingAndFinish (Status::failed, sinkFailureLine());
        }

        if (isCancelled())
            return finishCleaningUp (Status::cancelled, ExportTexts::cancelled);

        // For the pooled target nothing has been counted or recorded yet: placePool fills regions
        // and wavCount. It therefore has to run before the check for zero WAVs and before the
        // preset.
        if (targetId == "tonverk_bx")
            if (const auto failure = placePool(); failure.isNotEmpty())
                return finishCleaningUp (Status::failed, failure);

        // Checked before the preset: an SFZ writer handed no regions would
        // blame the key mapping for what loop-only mode or a full disk did.
        if (outcome.summary.wavCount == 0)
            return finishCleaningUp (Status::failed, noWavFilesLine());

        report ("Writing preset", static_cast<int> (chosen.size()), static_cast<int> (chosen.size()));
        if (! writeTargetPreset())
            return finishCleaningUp (Status::failed, presetFailureStatusLine (targetId));

        // The last look at the token for most deliveries. Once deliver starts, only the Ableton
        // folder route asks again, after the question about existing files.
        if (isCancelled())
            return finishCleaningUp (Status::cancelled, ExportTexts::cancelled);

        report ("Packaging", static_cast<int> (chosen.size()), static_cast<int> (chosen.size()));
        return deliver();
    }

private:
    // A. Where the export goes; false when the export folder cannot be created.
    bool chooseDestination()
    {
        // Settles either one destination file or an export folder, and the path the user is shown
        // afterwards. Setting exportFolder here also decides which kind of sink run creates.
        auto& d = outcome.summary;
        const auto chosen = options.chosenLocation;

        if (! d.folderMode)
        {
            const juce::String extension = (options.isAbleton && ! options.ableton.exportAsZip) ? ".adv"
                                           : (targetId == "bitwig" ? ".multisample" : ".zip");
            d.destinationFile = withExtension (chosen, extension);
            outcome.exportBrowserPath = d.destinationFile.getParentDirectory().getFullPathName();
            // The one case with two destinations: the .adv is the destination file, while the
            // samples folder becomes the export folder and may lie somewhere else entirely.
            if (d.isAbleton && ! d.abletonExportAsZip)
                return prepareFolder (d.abletonSampleFolder); // the WAVs go there, the .adv apart
            return true;
        }

        juce::File rememberedChoice;
        if (! prepareFolder (exportFolderFor (chosen, targetId, rememberedChoice)))
            return false;

        // The empty folder a save dialog may have left under the name the user typed.
        if (rememberedChoice != juce::File() && rememberedChoice.isDirectory() && rememberedChoice != exportFolder
            && rememberedChoice.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0)
            rememberedChoice.deleteFile();

        // A folder delivery points at the parent, in which the new folder can be seen; the export
        // folder itself stands in when the parent is no directory.
        const auto parent = exportFolder.getParentDirectory();
        outcome.exportBrowserPath = (parent.isDirectory() ? parent : exportFolder).getFullPathName();
        d.destinationFolder = exportFolder;
        return true;
    }

    // The folder a folder delivery stages its files in; false when it cannot be made.
    bool prepareFolder (const juce::File& folder)
    {
        // Whether the folder existed has to be noted before createDirectory, after which the
        // answer is lost. finishCleaningUp relies on it to leave a folder alone that was there
        // before the job.
        exportFolder = folder;
        createdExportFolder = ! exportFolder.exists();
        return exportFolder.createDirectory().wasOk() || exportFolder.isDirectory();
    }

    // B. Names derived once per export.
    void deriveNames()
    {
        // The user's text wins, and a blank one falls back to a name drawn from the samples. If
        // that is empty too, patchName stays empty, which the OP-XY and Bitwig writers test for,
        // while the file stem becomes "preset".
        auto name = options.patchNameText.trim();
        if (name.isEmpty())
            name = cleanSampleBaseName (samples.data(), samples.data() + samples.size());
        name = stripConsolidatedSuffix (name);

        // The stem holds at most 200 - 16 = 184 bytes. With ".preset" added it reaches 191, still
        // within the limit of 200 for one path component.
        names.patchName = name;
        // Room is left for the preset's extension (".sfz", ".preset", ...).
        names.fileStem = makeSafeExportFileStem (name.isEmpty() ? juce::String ("preset") : name, "preset");
        // Made safe a second time because removing characters can undo the first pass: a stem of
        // "'" shrinks to nothing and has to become "preset". The prefix test covers both "tonverk"
        // and "tonverk_bx".
        if (targetId.startsWith ("tonverk")) // the .elmulti quotes its file names with apostrophes
            names.fileStem = makeSafeExportFileStem (names.fileStem.removeCharacters ("'"), "preset");
        names.opXyPresetFolder = names.fileStem + ".preset";
        // Built from the full name rather than from the stem, so the conversion to ASCII comes
        // before the cut to length. The EXS folder and file use this name, not fileStem.
        names.exsInstrumentName = targetId == "exs"
                                      ? makeSafeExportFileStem (asciiPresetName (name.isEmpty() ? juce::String ("preset") : name), "preset")
                                      : names.fileStem;
        outcome.summary.presetName = name;
    }

    // Gathers what the workers need into one value that stays unchanged while they run. It must be
    // called after the sample choice, which sets multiLayerBatch.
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

    // One sample rendered and, unless it goes into a pool, encoded as a WAV.
    struct SampleRendering
    {
        // Starting at noAudio, a rendering that was never filled in cannot pass for a usable one.
        ExportRenderStatus status = ExportRenderStatus::noAudio;
        RenderedSample rendered;
        bool encoded = false;
        juce::MemoryBlock wavBytes;
        // Empty both when encoding failed and when the options bring their own writer.
        // writeTemporaryWav rules out the first case through encoded before it takes an empty
        // value to mean that the file is still to be written.
        std::optional<juce::Result> written; // set when the worker wrote the temporary WAV
    };

    // D1. On a worker thread: reads the sample but never its export name,
    // which the job sets meanwhile.
    static SampleRendering renderSample (const SampleModel& sample, const ExportRenderSettings& settings, bool encodeWav)
    {
        // Static, so that it cannot touch the job's state from a worker: all it uses comes in as
        // arguments. The result points at the sample instead of copying it.
        SampleRendering r;
        r.rendered.sample = &sample;
        r.status = renderExportSample (sample, settings, r.rendered);
        if (r.status == ExportRenderStatus::rendered && encodeWav)
        {
            const auto& rendered = r.rendered;
            // The loop chunk needs a valid MIDI note, so a root note outside 0 to 127 is replaced:
            // -1 for an unknown note is written as 60, while 0 and 127 pass unchanged.
            const auto unityNote = sample.rootNote >= 0 && sample.rootNote <= 127 ? sample.rootNote : 60;
            // A false result is not reported here but kept in encoded. The job's thread turns it
            // into a failed sample later, when this sample's turn comes.
            r.encoded = writeWavWithSmplChunk (r.wavBytes, rendered.buffer, static_cast<int> (std::lround (rendered.rate)),
                                               rendered.bitDepth, rendered.loopStart, rendered.loopEndExclusive, unityNote,
                                               rendered.loopEnabled);
        }
        return r;
    }

    // D2. The sample's export name, given in the order of the samples.
    void nameForExport (SampleModel& sample)
    {
        // The number in use is the count of samples placed so far, not the position in the list.
        // If the second of three samples has no audio, it is named with ordinal 1 and so is the
        // third, which leaves no gap. When the target gives no name, the sample keeps the one it
        // had.
        sample.exportName = buildExportNameForTarget (sample, exportOrdinal, targetId, names.patchName,
                                                      hasVelocityLayersFlag, hasRoundRobinsFlag)
                                .value_or (sample.exportName);
        // Recorded for each sample whose turn comes, also for one that is skipped or fails
        // afterwards. The identity ties the name to the caller's sample, as the job works on its
        // own list.
        outcome.exportNames.emplace_back (sample.jobIdentity, sample.exportName);
    }

    // D3. The rendered sample's WAV and hand-off, in the order of the samples.
    void place (SampleRendering&& work)
    {
        // Sorts one rendering into skipped, pooled, placed or failed, and keeps the counters in
        // step. It runs in sample order on the job's thread, which is why regions, file names and
        // ordinals need no lock.
        auto& d = outcome.summary;
        auto& rendered = work.rendered;
        const auto& sample = *rendered.sample;
        const auto status = work.status;
        if (status == ExportRenderStatus::noAudio)
        {
            skip (sample, "no audio");
            return;
        }
        if (status == ExportRenderStatus::loopOnlySkipped)
        {
            // Loop-only mode leaves this sample out. It is counted as a one-shot as well when its
            // loop is off, so the two counters can overlap.
            skip (sample, "no loop");
            ++d.loopOnlySkipped;
            if (! rendered.loopEnabled)
                ++d.oneShotCount;
            return;
        }

        // Pooled samples leave before a file base is claimed: they have no file of their own, and
        // their shared WAV is named after the preset.
        if (targetId == "tonverk_bx")
        {
            keepForPool (std::move (rendered));
            return;
        }

        // Distinct per export: two samples never share one file.
        rendered.fileBase = fileNamer.claimFileBase (sample.exportName);
        rendered.wavFileName = rendered.fileBase + ".wav";

        // The && matters: without a temporary WAV there is nothing to place, and each of the two
        // steps notes its own failure.
        const bool placed = writeTemporaryWav (rendered, work) && placeRegion (rendered, work.wavBytes);
        if (placed)
        {
            ++d.wavCount;
            // The ordinal moves on only after a sample was placed, so its name and its region were
            // built with the same number.
            ++exportOrdinal;
        }
        if (! rendered.loopEnabled)
            ++d.oneShotCount;
    }

    // Moves the audio out of the rendering and copies the rest. All pooled buffers stay in memory
    // until placePool has built the shared WAV.
    void keepForPool (RenderedSample&& rendered)
    {
        const auto& sample = *rendered.sample;
        TonverkPoolItem item;
        item.audio = std::move (rendered.buffer);
        item.loopEnabled = rendered.loopEnabled;
        item.loopStart = rendered.loopStart;
        item.loopEndExclusive = rendered.loopEndExclusive;
        item.crossfade = rendered.crossfade;
        item.midiNote = sample.rootNote;
        item.velocity = juce::jlimit (0, 127, exportVelocityForSample (sample, exportOrdinal));
        // An import index above 0 takes precedence: with import 2 and autosample 3 the item gets
        // 2, with import 0 it gets 3.
        item.rrIndex = sample.importRoundRobinIndex > 0 ? sample.importRoundRobinIndex : sample.autosampleRoundRobinIndex;
        item.sampleRate = static_cast<int> (std::lround (rendered.rate));
        item.bitDepth = rendered.bitDepth;
        item.autosampleUsedVelocityLayers = sample.autosampleUsedVelocityLayers;
        item.importUsedRoundRobinLayers = sample.importUsedRoundRobinLayers;
        poolItems.push_back (std::move (item));
        // Counted here, while wavCount waits for placePool: the ordinal numbers the samples taken
        // into the pool, the other what came out of it.
        ++exportOrdinal;
        if (! rendered.loopEnabled)
            ++outcome.summary.oneShotCount;
    }

    // The pooled WAV and its records; the failure's status line, or empty.
    juce::String placePool()
    {
        const auto poolFile = temporaryWavs->newFile ("brindlex_export_pool_");
        auto failure = buildTonverkPool (poolItems, names.fileStem, options.mono, options.loopOnly, poolFile, regions);
        // Releases the sample buffers whether or not the pool was built; neither the preset nor
        // delivery reads them.
        poolItems.clear();
        if (failure.isEmpty())
        {
            sink->addFile (poolFile, 9, names.fileStem + "/" + names.fileStem + ".wav");
            // Counts the records in the pool, not files: twelve regions in the one shared WAV are
            // reported as twelve.
            outcome.summary.wavCount = regions.size();
        }
        return failure;
    }

    // Makes sure the sample's temporary WAV exists, whoever writes it: the worker already did, the
    // writer from the options does it now, or the job falls back to its own. Audio that could not
    // be encoded costs just this sample, while a failed write also sets stopLine and ends the
    // export.
    bool writeTemporaryWav (RenderedSample& rendered, const SampleRendering& work)
    {
        const auto& wavBytes = work.wavBytes;
        if (! work.encoded)
        {
            fail (*rendered.sample, "too long for a WAV file");
            return false;
        }
        if (! work.written.has_value())
            rendered.temporaryWavFile = temporaryWavs->newFile();
        const auto written = work.written.has_value() ? *work.written
                             : options.temporaryWavWriter ? options.temporaryWavWriter (rendered.temporaryWavFile, wavBytes)
                                                          : writeTemporaryFile (rendered.temporaryWavFile, wavBytes);
        if (written.failed())
        {
            // A failed write can leave part of a file behind, which would go on taking up space on
            // a disk that may be full.
            rendered.temporaryWavFile.deleteFile();
            fail (*rendered.sample, "the WAV file could not be written");
            stopLine = workWriteFailureLine ("Export failed: could not write the temporary WAV files.", written.getErrorMessage());
            return false;
        }
        return true;
    }

    // Packs the job's state for addExportRegion, which works through pointers into this job and a
    // callback to the sink. The context must not be kept beyond the call. Trouble inside the sink
    // is noticed by run, which asks allWritesOk after each placed sample.
    bool placeRegion (const RenderedSample& rendered, const juce::MemoryBlock& wavBytes)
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
        context.bitwigArchive = &bitwigArchive;
        if (addExportRegion (rendered, exportOrdinal, static_cast<std::int64_t> (wavBytes.getSize()), context))
            return true;
        fail (*rendered.sample, "the WAV file could not be copied");
        return false;
    }

    // Leaves a sample out without calling the export incomplete: skipped samples are listed in the
    // summary, but the status can still be done.
    void skip (const SampleModel& sample, const juce::String& why)
    {
        outcome.summary.skippedSamples.add (sampleDisplayName (sample) + " (" + why + ")");
    }

    // Any entry in failedSamples makes deliver end with the status partial, even though all other
    // samples were delivered.
    void fail (const SampleModel& sample, const juce::String& reason)
    {
        const auto name = sampleDisplayName (sample);
        outcome.failures.push_back ({ name, reason });
        outcome.summary.failedSamples.add (name);
    }

    // The preset file of the target; false when its writer refused.
    bool writeTargetPreset()
    {
        // Runs after the last region was added, since each writer works on the complete list. A
        // target id that matches no branch returns true, and its WAVs are delivered without a
        // preset.
        if (targetId == "op-xy")
            return writeOpXyPreset();
        if (targetId == "tonverk" || targetId == "tonverk_bx")
            return addPresetText (writeElmultiText (regions, names.patchName, options.oneShotReleaseTail, targetId == "tonverk_bx"),
                                  9, names.fileStem + "/" + names.fileStem + ".elmulti");
        if (targetId == "ableton")
        {
            // A folder delivery writes the .adv before its WAVs move in: the
            // sizes and dates it records come from the staged files.
            advBytes = buildAbletonSamplerPreset (outcome.summary.abletonExportAsZip ? regions : regionsReadingStagedWavs(),
                                                  outcome.summary.abletonSampleFolder, abletonRelativeSamplePrefix,
                                                  options.abletonTemplateLoader);
            if (! outcome.summary.abletonExportAsZip)
                return true; // written by the finish stage, which reports an empty preset
            if (advBytes.isEmpty())
                return false;
            sink->addData (advBytes.getData(), advBytes.getSize(), 9, "Presets/Instruments/Sampler/" + names.fileStem + ".adv");
            return true;
        }
        if (targetId == "exs")
        {
            const auto bytes = writeExsInstrument (regions, names.exsInstrumentName);
            // Binary presets do not pass through addPresetText, so the rule that empty output is a
            // refusal with an alert is applied here by hand.
            if (bytes.isEmpty())
            {
                outcome.alert = presetFailureAlert (targetId);
                return false;
            }
            sink->addData (bytes.getData(), bytes.getSize(), 9, names.exsInstrumentName + "/" + names.exsInstrumentName + ".exs");
            return true;
        }
        if (targetId == "bento")
        {
            addText (writeBentoPatchXml (regions, names.patchName), 9, names.fileStem + "/patch.xml");
            return true;
        }
        if (targetId == "other")
            return addPresetText (writeSfzText (regions), 9, names.fileStem + "/" + names.fileStem + ".sfz");
        if (targetId == "decent")
            return writeDecentPreset();
        if (targetId == "bitwig")
            return writeBitwigPreset();
        return true;
    }

    // Copies of the Ableton folder delivery's records whose "wavPath" names the
    // staged WAV that will be moved to the delivered path.
    juce::Array<juce::var> regionsReadingStagedWavs() const
    {
        // Works on clones because the preset has to read two places: "wavPath" leads to the staged
        // file for its size and date, while the delivered folder is passed to the writer
        // separately. The job's own records keep the delivered path. Looking staged files up by
        // bare file name works because fileNamer keeps the names distinct.
        juce::Array<juce::var> copies;
        for (const auto& element : regions)
        {
            auto* region = element.getDynamicObject();
            if (region == nullptr)
            {
                copies.add (element);
                continue;
            }
            auto copy = region->clone();
            const juce::File delivered (region->getProperty ("wavPath").toString());
            copy->setProperty ("wavPath", sink->stagedFile (delivered.getFileName()).getFullPathName());
            copies.add (juce::var (copy.get()));
        }
        return copies;
    }

    // OP-XY regions get their key ranges on a pitch-sorted copy: one sample
    // per note, each reaching halfway to its neighbours.
    bool writeOpXyPreset()
    {
        // Copying the array gives it an order of its own but not its own regions: a var holding an
        // object shares it. The key ranges set below therefore also show up in the records of
        // regions.
        auto sorted = regions;
        std::sort (sorted.begin(), sorted.end(), regionLessByPitch);
        std::vector<int> pitches;
        for (const auto& r : sorted)
            pitches.push_back (static_cast<int> (r.getProperty ("pitch", 0)));
        KeyRangeMap ranges;
        assignKeyRanges (ranges, pitches, -1, keyRangeSingleLayer);
        // pitches was filled from the sorted array, so index i means the same region in both. The
        // ranges are looked up by pitch, not by index.
        for (size_t i = 0; i < pitches.size(); ++i)
        {
            const auto range = ranges[pitches[i]];
            if (auto* region = sorted.getReference (static_cast<int> (i)).getDynamicObject())
            {
                region->setProperty ("lokey", range.lo);
                region->setProperty ("hikey", range.hi);
            }
        }
        // The preset names its own folder: the same cleaned name, without ".preset".
        const auto rootFolderName = names.patchName.isEmpty() ? juce::String() : names.fileStem;
        addText (writeOpXyPatchJson (sorted, rootFolderName), 9, names.opXyPresetFolder + "/patch.json");
        return true;
    }

    bool writeDecentPreset()
    {
        if (! addPresetText (writeDecentSamplerPreset (regions), 9, names.fileStem + "/" + names.fileStem + ".dspreset"))
            return false;
        // A missing picture only leaves the preset without its background.
        if (! options.decentBackgroundPicture.isEmpty())
            sink->addData (options.decentBackgroundPicture.getData(), options.decentBackgroundPicture.getSize(), 9,
                           names.fileStem + "/Images/ds_background.png");
        return true;
    }

    bool writeBitwigPreset()
    {
        const auto text = writeBitwigMultisampleXml (regions, names.patchName.isEmpty() ? juce::String ("Brindlex") : names.patchName);
        // An empty text takes this path in archive mode too, so that a refusal raises the same
        // alert as for other targets. Otherwise an archive export keeps the text aside, because
        // its document is not handed to the sink.
        if (outcome.summary.folderMode || text.isEmpty())
            return addPresetText (text, 0, "multisample.xml");
        bitwigDocument = text; // the archive is written when the export is delivered
        return true;
    }

    // Stores a preset's text; empty text is the writer's refusal.
    bool addPresetText (const juce::String& text, int level, const juce::String& path)
    {
        if (text.isEmpty())
        {
            outcome.alert = presetFailureAlert (targetId);
            return false;
        }
        addText (text, level, path);
        return true;
    }

    // The status line of a sink that failed, with its reason.
    juce::String sinkFailureLine() const
    {
        // Asked first, because the limits call for different advice: the way out is a folder
        // export, not more disk space.
        if (sink->exceedsZipLimits())
            return "Export failed: ZIP file too large. " + sink->failureReason() + " Export to a folder instead.";
        if (sink->isFolderMode())
            return withReason (ExportTexts::couldNotWriteFolder, sink->failureReason());
        return withReason (ExportTexts::zipWriteFailed, sink->failureReason());
    }

    // The rendered WAVs of a folder delivery are written into the export folder.
    juce::String workWriteFailureLine (const juce::String& temporaryLine, const juce::String& reason) const
    {
        return withReason (sink->isFolderMode() ? juce::String (ExportTexts::couldNotWriteFolder) : temporaryLine, reason);
    }

    static juce::String withReason (const juce::String& line, const juce::String& reason)
    {
        return reason.isEmpty() ? line : line + " " + reason;
    }

    void addText (const juce::String& text, int level, const juce::String& path)
    {
        const auto utf8 = text.toUTF8();
        // sizeInBytes counts the closing zero, which does not belong in a file: "abc" gives 4, and
        // 3 bytes are stored. The pointer leads into text itself, so text must live until addData
        // returns.
        sink->addData (utf8.getAddress(), utf8.sizeInBytes() - 1, level, path);
    }

    // The Bitwig archive: the document first, then the WAVs under their
    // Bitwig names; the earlier file stays unless the new one is complete.
    juce::Result writeBitwigArchive()
    {
        // The two lists are matched by index: each WAV is stored under the entry name at the same
        // position, so they have to be filled together.
        juce::Array<juce::File> files;
        juce::StringArray entryNames;
        for (const auto& entry : bitwigArchive)
        {
            files.add (entry.temporaryWavFile);
            entryNames.add (entry.sampleName);
        }
        const auto utf8 = bitwigDocument.toUTF8();
        return writeMultisampleArchive (outcome.summary.destinationFile, utf8.getAddress(), utf8.sizeInBytes() - 1,
                                        files, entryNames, juce::Time::getCurrentTime());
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
        // Four ways out: .adv with its sample folder, plain folder, Bitwig archive, and ZIP. Each
        // adds to filesWritten and measures the size once its files are in place; a failure
        // returns through the clean-up.
        auto& d = outcome.summary;
        std::int64_t size = 0;
        if (d.isAbleton && ! d.abletonExportAsZip)
        {
            const auto adv = d.destinationFile;
            if (advBytes.isEmpty())
                return finishCleaningUp (Status::failed, ExportTexts::advCouldNotWrite);
            // Everything that can be known to stop the .adv is checked before the WAVs move, since
            // samples without their preset would be of no use in a shared folder.
            if (const auto why = whyNoFileCanGoTo (adv); why.isNotEmpty())
                return finishCleaningUp (Status::failed, withReason (ExportTexts::advCouldNotWrite, why));
            if (! (adv.getParentDirectory().isDirectory() || adv.getParentDirectory().createDirectory().wasOk()))
                return finishCleaningUp (Status::failed, withReason (ExportTexts::advCouldNotWrite,
                                                                     diagnoseWriteFailure (adv.getParentDirectory())));

            // Other exports share the sample folder: their files are replaced
            // only when the user says so, all of them or none.
            if (const auto existing = sink->stagedPathsOverExistingFiles(); ! existing.isEmpty())
            {
                // Without a callback to ask, the answer counts as no, and the existing files are
                // kept.
                const bool replace = options.confirmReplacingSampleFiles
                                  && options.confirmReplacingSampleFiles (exportFolder, existing);
                // The user may have cancelled while the question was open, and that takes
                // precedence over the answer given.
                if (isCancelled())
                    return finishCleaningUp (Status::cancelled, ExportTexts::cancelled);
                if (! replace)
                    return finishCleaningUp (Status::cancelled, keptSampleFilesLine (existing.size()));
            }

            // The new .adv is complete on the disk before the WAVs move in, and
            // replaces an earlier one right after them.
            bool wavsDelivered = true;
            juce::Array<juce::File> wavs;
            // The lambda runs between writing the new .adv and putting it in place. Its failure
            // comes back as a failure of the whole call, so wavsDelivered tells afterwards whether
            // the samples or the preset went wrong and which line to show.
            const auto written = replaceFileWithData (adv, advBytes.getData(), advBytes.getSize(), [&]
            {
                wavsDelivered = sink->allWritesOk() && sink->commitToFolder (wavs);
                return wavsDelivered ? juce::Result::ok() : juce::Result::fail (sink->failureReason());
            });
            if (! wavsDelivered)
                return finishCleaningUp (Status::failed, sinkFailureLine());
            if (written.failed())
                return finishCleaningUp (Status::failed, withReason (ExportTexts::advCouldNotWrite, written.getErrorMessage()));
            outcome.filesWritten.addArray (wavs);
            outcome.filesWritten.add (adv);
            size = adv.getSize();
        }
        else if (d.folderMode)
        {
            // The && keeps a sink that already failed from moving anything into the export folder.
            if (! sink->allWritesOk() || ! sink->commitToFolder (outcome.filesWritten))
                return finishCleaningUp (Status::failed, sinkFailureLine());
            // Only what this export wrote: the folder may hold much more.
            for (const auto& file : outcome.filesWritten)
                size += file.getSize();
        }
        else if (targetId == "bitwig")
        {
            if (const auto written = writeBitwigArchive(); written.failed())
                return finishCleaningUp (Status::failed,
                                         withReason (ExportTexts::couldNotWriteBitwigMultisample, written.getErrorMessage()));
            outcome.filesWritten.add (d.destinationFile);
            size = d.destinationFile.getSize();
        }
        else
        {
            switch (sink->writeZip (d.destinationFile))
            {
                case ExportSink::ZipResult::couldNotOpen:
                    return finishCleaningUp (Status::failed, withReason (ExportTexts::couldNotWriteZip, sink->failureReason()));
                case ExportSink::ZipResult::writeFailed:
                    return finishCleaningUp (Status::failed, withReason (ExportTexts::zipWriteFailed, sink->failureReason()));
                case ExportSink::ZipResult::tooLarge:
                    return finishCleaningUp (Status::failed, sinkFailureLine());
                case ExportSink::ZipResult::ok:           break;
            }
            outcome.filesWritten.add (d.destinationFile);
            size = d.destinationFile.getSize();
        }

        // The files are in place by now, so this is no case for finishCleaningUp. A partial export
        // gets no toast and no closing "Export done" report.
        if (! d.failedSamples.isEmpty())
            return finish (Status::partial, buildExportPartialLine (d));

        outcome.toast = buildExportToastTexts (d, options.deviceBoxText, options.audioFormatBoxText, size);
        report ("Export done", d.wavCount, d.wavCount);
        return finish (Status::done, buildExportSummaryLine (d));
    }

    juce::String keptSampleFilesLine (int existingCount) const
    {
        return "Export cancelled: " + juce::String (existingCount) + " file(s) of the same names in "
             + exportFolder.getFullPathName() + " were kept; nothing was written.";
    }

    // Ends an export that may have staged files: they are dropped, and an
    // export folder this job created is removed again while it is empty.
    ExportOutcome finishCleaningUp (Status status, const juce::String& line)
    {
        // Staged files go first, as they would keep the folder from counting as empty. The sink
        // may not exist yet, hence the test.
        if (sink != nullptr)
            sink->discard();
        if (createdExportFolder && exportFolder.isDirectory()
            && exportFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0)
            exportFolder.deleteFile();
        return finish (status, line);
    }

    // Hands the outcome over by moving it, so nothing may read outcome after this call.
    ExportOutcome finish (Status status, const juce::String& line)
    {
        outcome.status = status;
        outcome.statusLine = line;
        return std::move (outcome);
    }

    // Without a token the export cannot be cancelled. Workers call this as well as the job's
    // thread.
    bool isCancelled() const noexcept { return cancel != nullptr && cancel->isCancelled(); }

    void report (const juce::String& text, int done, int total)
    {
        if (! progress)
            return;
        ExportProgress p;
        p.text = text;
        p.samplesDone = done;
        p.samplesTotal = total;
        // The first 95 percent follow the samples: 3 of 10 give 0.285, and "Writing preset" and
        // "Packaging" both stand at 0.95. With no samples to count, the value is 0 instead of a
        // division by zero.
        p.fraction = total > 0 ? 0.95 * done / total : 0.0;
        // The final step is recognised by its text, so this string and the one deliver reports
        // must stay the same.
        if (text == "Export done")
            p.fraction = 1.0;
        progress (p);
    }

    std::vector<SampleModel> samples;
    const ExportJobOptions& options;
    const ExportProgressCallback& progress;
    const ExportCancelToken* cancel;

    // Declared before fileNamer, which is built from it: members are initialised in the order of
    // their declaration, not in that of the constructor's list.
    const juce::String targetId;
    ExportOutcome outcome;
    ExportPathNames names;
    juce::File exportFolder;
    bool createdExportFolder = false;
    bool hasVelocityLayersFlag = false;
    bool hasRoundRobinsFlag = false;
    // How many samples were placed or pooled so far, which makes it the zero-based number of the
    // next one.
    int exportOrdinal = 0;

    // Declared before the sink and so destroyed after it: the sink is handed paths to files in
    // this folder.
    std::unique_ptr<TemporaryWavFolder> temporaryWavs;
    juce::String stopLine; // set by a failure that ends the export
    std::unique_ptr<ExportSink> sink;
    ExportFileNamer fileNamer { targetId };
    // One record per sample in a file, in export order, added by placeRegion or, for the pooled
    // target, by placePool. The preset writers take their content from it.
    juce::Array<juce::var> regions;
    std::vector<BitwigArchiveEntry> bitwigArchive;
    juce::String bitwigDocument;
    std::vector<TonverkPoolItem> poolItems;
    juce::MemoryBlock advBytes;
};
} // namespace

std::vector<SampleModel> copySamplesForExport (const std::vector<SampleModel>& samples)
{
    // Keeps the count and order of the samples, excluded ones included, so positions in the copy
    // match those in the caller's list.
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

// Changes the samples in place, in two passes: velocities are read from all the names first, so
// that the mapping is assigned to a list in which no sample still waits for its own.
void prepareSamplesForExport (std::vector<SampleModel>& samples)
{
    for (auto& s : samples)
        applyVelocityFromSampleName (s);
    assignSampleMapping (samples);
}

// Takes the samples by value because the job renames and remaps them; the caller's list changes
// only if it was moved in. The call blocks until the export has ended, which keeps the references
// Job holds valid.
ExportOutcome runMultisampleExport (std::vector<SampleModel> samples, const ExportJobOptions& options,
                                    const ExportProgressCallback& progress, const ExportCancelToken* cancel)
{
    if (options.targetId == "sf2")
        return runSoundFont2ExportJob (std::move (samples), options, progress, cancel);
    return Job (std::move (samples), options, progress, cancel).run();
}
