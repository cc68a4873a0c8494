/*
 * Turns the zones of EXS instruments into samples appended to the caller's list. importExsFiles
 * reads each file's zones, narrows them to the pending choice if that names the file, and hands
 * them to an InstrumentImport of its own. That object groups the zones by sample name, finds the
 * files, checks memory before decoding, loads a file once for all its zones, and adds slices or
 * whole copies that share the decoded audio. Left/right pairs are joined last, within the
 * instrument's own samples. checkExsArticulations is the earlier, separate pass: it only reads and
 * reports whether a choice is needed.
 */
#include "import/ExsImportRoute.h"

#include "formats/ExsSampleSearch.h"
#include "formats/SfzFiles.h"
#include "import/ExsSliceReport.h"
#include "import/ImportAudioFunctions.h"
#include "import/ImportMemoryCheck.h"
#include "model/AudioFileLoader.h"
#include "model/SampleMapping.h"
#include "model/SliceSourceLoop.h"
#include "model/SourceAudio.h"
#include "platform/AudioFormats.h"
#include "platform/SafeFileReplace.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace
{
// With more than this many names missing, the list in the message ends in ", ...".
constexpr int maxMissingExamples = 6;
// A pool without slice offsets would be copied whole into every zone.
constexpr juce::int64 maxWholeCopyPoolFrames = 5292000;

// A decoded sample file, its audio shared by every copy made of it.
struct LoadedSource
{
    juce::File file;
    juce::String format;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0;
    SharedAudioBuffer audio;
};

// The zone and the half-open frame range [start, end) cut for it. The pointer leads into the zone
// list given to run, so that list must stay unchanged while slices are in use.
struct Slice
{
    const ExsZone* zone = nullptr;
    juce::int64 start = 0, end = 0;
};

// The break goes in front of a line, and only when text is already there, so the first line has no
// blank one above it.
void appendLine (juce::String& text, const juce::String& line)
{
    if (text.isNotEmpty())
        text << "\n";
    text << line;
}

// Goes by the file name alone. A match keeps wholeFileCopy from reading the file's own loop points
// and makes addZones refuse whole copies for two or more zones.
bool isConsolidated (const juce::File& file) { return file.getFileName().containsIgnoreCase ("consolidated"); }

// "Kick.L.WAV" gives "wav". A name without a dot comes back whole, so a bare "CAF" still counts as
// that type.
juce::String extensionOf (const juce::String& name)
{
    return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", false, false).toLowerCase() : name.toLowerCase();
}

// Start 100 and end 103 pass; start 100 and end 102 pass only with a sliceLength other than 0.
// addZones falls back to whole copies only if no zone of the file passes.
bool hasUsableOffsets (const ExsZone& z)
{
    return z.sampleEnd > z.sampleStart + 2 || (z.sampleStart < z.sampleEnd && z.sliceLength != 0);
}

// Fills what slices and whole copies have in common. The audio, its length and the loop are left
// to the caller.
SampleModel sampleForZone (const ExsZone& zone, const LoadedSource& source)
{
    SampleModel s;
    s.audioFile = source.file;
    s.fileName = source.file.getFileName();
    s.format = source.format;
    s.sampleRate = source.sampleRate;
    s.numberOfChannels = source.numChannels;
    s.rootNote = zone.rootNote;
    // A full range of 0..127 without the range flag is no layer and gives -1. Otherwise the upper
    // bound stands for the layer: 0..63 gives 63 and 64..127 gives 127. The limit keeps an upper
    // bound of 0 from falling below 1.
    const bool layered = zone.velocityLow >= 1 || zone.velocityHigh < 127 || zone.velocityRangeOn;
    s.autosampleVelocity = layered ? juce::jlimit (1, 127, zone.velocityHigh) : -1;
    s.importExsSource = true;
    s.importExsZoneVelocityRangeOn = zone.velocityRangeOn;
    s.includeInExport = true;
    return s;
}

// The zone's loop is set first and the file's own loop points, when they qualify, replace it. The
// length must be set before the zone loop, which is bounded by it.
SampleModel wholeFileCopy (const ExsZone& zone, const LoadedSource& source)
{
    auto s = sampleForZone (zone, source);
    s.length = source.length;
    s.audio = source.audio; // shared, not copied
    // Kept inside the sample, as a slice's zone loop is.
    if (zone.loopOn && zone.loopStart + 2 < zone.loopEnd)
        applyExsZoneLoopToSlice (s, zone.loopStart, zone.loopEnd, 0);
    juce::int64 start = 0, end = 0;
    if (isRegularFile (source.file) && source.length >= 3 && ! isConsolidated (source.file)
        && readLoopPoints (source.file, start, end))
    {
        // In a file of 1000 frames, loop points -5..1200 become 0..1000. If two frames or fewer
        // are left, the zone's loop stays.
        start = std::max<juce::int64> (start, 0);
        end = std::min (end, source.length);
        if (end > start + 2)
        {
            s.hasExistingLoop = true;
            s.loopStart = start;
            s.loopEnd = end;
        }
    }
    return s;
}

std::vector<Slice> slicesOf (const std::vector<const ExsZone*>& zones, const LoadedSource& source)
{
    std::vector<Slice> slices;
    const auto length = source.length;
    // The limits below need room for a start, an end two frames later and a last frame, so tiny
    // files give no slices.
    if (length < 4)
        return slices;
    const auto cap = exsSliceCapFrames (source.sampleRate);
    for (const auto* z : zones)
    {
        // In a source of 1000 frames a zone of 990..5000 becomes 990..999. A zone without a usable
        // end is pushed to start + 2 here and then dropped by the last test of the loop.
        const auto start = juce::jlimit<juce::int64> (0, length - 2, z->sampleStart);
        auto end = juce::jlimit<juce::int64> (start + 2, length - 1, z->sampleEnd);
        // At 44100 Hz the cap is 3969000 frames, so a slice of 1000000..6000000 ends at 4969000 if
        // the source is that long.
        if (end - start > cap)
            end = juce::jlimit<juce::int64> (start + 2, length - 1, start + cap);
        if (end > start + 2)
            slices.push_back ({ z, start, end });
    }
    // Samples are appended in the order of their place in the file. The stable sort keeps zones
    // with the same range, such as velocity layers on one slice, in the instrument's order.
    std::stable_sort (slices.begin(), slices.end(), [] (const Slice& a, const Slice& b)
                      { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    return slices;
}

// The largest magnitude over all channels, 0 for an empty buffer.
float peakOf (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return peak;
}

// Pedal and other noise groups sit at ids 16..20 in factory instruments.
bool isNoiseGroup (const ExsZone& z)
{
    // Both tests must hold: "Pedal" with id 3 is kept, and so is "Release" with id 17, while
    // "Pedal" with id 17 counts as noise.
    return z.groupId >= 16 && z.groupId <= 20 && z.groupName.trim().toLowerCase().startsWith ("p");
}

// missing and distinct count sample names, not zones. The caller has already limited the examples,
// so comparing their number with missing tells whether the list was cut short.
juce::String missingSamplesText (const juce::File& exsFile, int missing, int distinct, bool hint,
                                 const juce::StringArray& examples)
{
    juce::String text;
    text << "EXS \"" << exsFile.getFileName() << "\": " << missing << " of " << distinct
         << " referenced samples not found";
    if (hint)
    {
        juce::StringArray searched;
        for (const auto& folder : exsSearchFolders (exsFile))
            searched.add (folder.getFullPathName());
        text << " - this preset references individual Apple factory WAVs that aren't next to the EXS."
             << " Put the WAVs/AIFFs in the same folder (e.g. VC-L_legato_f_*.wav) or install the"
             << " Apple GarageBand/Logic factory content (Brindlex also searches " << searched.joinIntoString (", ")
             << ").";
    }
    if (! examples.isEmpty())
        text << " (e.g. " << examples.joinIntoString (", ") << (examples.size() < missing ? ", ..." : "") << ")";
    return text;
}

// The import of one instrument. It keeps references to the caller's sample list, error text and
// progress callbacks, so it must not outlive them. The cache of decoded files goes with the
// object, while the audio lives on in the samples that share it. mergedPairs is to be read after
// run.
class InstrumentImport
{
public:
    InstrumentImport (const juce::File& exs, std::vector<SampleModel>& collectedSamples, juce::String& errors,
                      const ExsRouteProgress& p, double progressValue)
        : exsFile (exs), collected (collectedSamples), exsErrorText (errors), progress (p), currentProgress (progressValue)
    {
    }

    // Zones of the chosen articulation; `filtered` when a choice applied.
    int run (const std::vector<ExsZone>& zones, bool filtered)
    {
        // Must be set before the first load, as writeSliceReport reads the zones through this
        // pointer.
        instrumentZones = &zones;
        const auto firstAppended = collected.size();
        // The map's order is the order in which files are loaded and samples appended. Names that
        // differ only in outer blanks share an entry. The pointers lead into zones, which must not
        // change during the run.
        std::map<std::string, std::vector<const ExsZone*>> zonesByName;
        for (const auto& z : zones)
            zonesByName[z.sampleName.trim().toStdString()].push_back (&z);

        int pools = 0, singles = 0;
        for (const auto& [name, unused] : zonesByName)
        {
            const auto ext = extensionOf (juce::String (name));
            pools += ext == "caf" ? 1 : 0;
            singles += (ext == "wav" || ext == "wave" || ext == "aif" || ext == "aiff") ? 1 : 0;
        }
        const int distinct = (int) zonesByName.size();
        // The hint needs at least two names and more single files than pools: 12 WAV names and one
        // CAF name give it, one WAV name alone does not.
        const bool hint = distinct >= 2 && singles > pools;

        // Every zone shares its file's audio: the distinct files are what must fit.
        std::map<std::string, juce::File> fileOfName;
        std::vector<juce::File> distinctFiles;
        std::set<juce::String> seenPaths;
        for (const auto& [name, unused] : zonesByName)
        {
            const auto file = findExsSampleFile (exsFile, juce::String (name));
            fileOfName[name] = file;
            // Two names can lead to the same file. It is decoded once, so it must count only once
            // towards the memory needed.
            if (file != juce::File() && ! file.isDirectory() && seenPaths.insert (file.getFullPathName()).second)
                distinctFiles.push_back (file);
        }
        juce::AudioFormatManager formats;
        registerBasicAudioFormats (formats);
        // Checked before any decoding; a refusal leaves the sample list as it was and adds one
        // line to the errors.
        if (const auto refusal = importMemoryRefusal (decodedAudioBytes (distinctFiles, formats, false), exsFile.getFileName());
            refusal.isNotEmpty())
        {
            appendLine (exsErrorText, refusal);
            return 0;
        }

        int missing = 0, found = 0;
        juce::StringArray examples;
        for (const auto& [name, nameZones] : zonesByName)
        {
            const auto& file = fileOfName[name];
            if (file == juce::File() || file.isDirectory())
            {
                ++missing;
                if (examples.size() < maxMissingExamples)
                    examples.add (juce::String (name));
                continue;
            }
            ++found;
            // load has already noted its error, so a file that fails costs only its own zones.
            const auto* source = load (file);
            if (source == nullptr)
                continue;
            addZones (nameZones, *source, filtered);
        }

        // Counted before the joining, which shrinks the list: ten slices with four pairs give
        // added = 10 and a return value of 6. Starting at firstAppended keeps samples that were
        // there before out of the pairing.
        const int added = (int) (collected.size() - firstAppended);
        mergedPairs = mergeMonoPairsToStereo (collected, firstAppended, true);

        if (missing >= 1)
            appendLine (exsErrorText, missingSamplesText (exsFile, missing, distinct, hint, examples));
        if (added == 0 && found >= 1)
            appendLine (exsErrorText, "EXS \"" + exsFile.getFileName()
                                          + "\": samples were found, but all zone slices were empty "
                                            "or could not be mapped (filtered out or silent). Try a different articulation.");
        return (int) (collected.size() - firstAppended);
    }

    int mergedPairs = 0;

private:
    // Decodes a file on first use and returns the stored one afterwards. The pointer stays valid
    // while others are added, since map entries do not move. A failure is noted and gives nullptr;
    // it is not stored, so another name for the same file tries again.
    const LoadedSource* load (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        if (const auto it = sources.find (path); it != sources.end())
            return &it->second;

        if (progress.show)
            progress.show (std::min (currentProgress, 0.98), "EXS: loading " + file.getFileName() + "...");
        juce::String error;
        auto decoded = readSourceAudioFile (file, error, true);
        if (! decoded)
        {
            appendLine (exsErrorText, error.isNotEmpty() ? error : "Failed to load sample: " + file.getFileName());
            return nullptr;
        }
        LoadedSource loaded { file, decoded->format, decoded->sampleRate, decoded->numChannels, decoded->length,
                              SharedAudioBuffer (std::move (decoded->audio)) };
        const auto* stored = &sources.emplace (path, std::move (loaded)).first->second;
        writeSliceReport (*stored);
        return stored;
    }

    // Runs once per decoded file, straight after it is stored. A report that cannot be written
    // adds an error line but does not stop the import.
    void writeSliceReport (const LoadedSource& source)
    {
        if (! exsSliceReportWanted (source.file, instrumentZones->size(), source.length))
            return;
        const auto text = buildExsSliceReport (exsFile, source.file, *instrumentZones, source.audio.read(), source.length)
                              .toStdString();
        const auto report = exsSliceReportFile (exsFile);
        report.getParentDirectory().createDirectory();
        const auto written = replaceFileWithData (report, text.data(), text.size());
        if (written.failed())
            appendLine (exsErrorText, "EXS slice report not written (" + report.getFullPathName()
                                          + "): " + written.getErrorMessage());
    }

    // One zone with usable offsets is enough to send all zones of the file through slicing, where
    // those without offsets drop out. Whole copies are made only when none has any.
    void addZones (const std::vector<const ExsZone*>& zones, const LoadedSource& source, bool filtered)
    {
        if (std::none_of (zones.begin(), zones.end(), [] (const ExsZone* z) { return hasUsableOffsets (*z); }))
        {
            // A single zone gets its whole copy whatever the length. Two zones on a file of
            // 6000000 frames are refused, and so are two on a consolidated file of any length.
            if (zones.size() >= 2 && (isConsolidated (source.file) || source.length > maxWholeCopyPoolFrames))
            {
                appendLine (exsErrorText, "EXS import: missing pool slice offsets for \"" + source.file.getFileName()
                                              + "\" (" + juce::String ((int) zones.size())
                                              + " zones). Refusing full-file copy per zone (would exceed memory).");
                return;
            }
            for (const auto* z : zones)
                collected.push_back (wholeFileCopy (*z, source));
            return;
        }

        const auto slices = slicesOf (zones, source);
        for (size_t i = 0; i < slices.size(); ++i)
        {
            const auto& slice = slices[i];
            const auto& zone = *slice.zone;
            // After an articulation was chosen its zones are all wanted, so noise groups are left
            // out only in an unfiltered import.
            if (! filtered && isNoiseGroup (zone))
                continue;

            auto s = sampleForZone (zone, source);
            const auto frames = slice.end - slice.start;
            s.audio = source.audio.view ((int) slice.start, (int) frames); // shares the source's audio
            // Must be set before the zone loop is applied, which limits the loop to this length.
            s.length = frames;
            s.importExsSliceStartInSource = (int) slice.start;
            // Carries the range as cut; trimTrailingZeroFrames runs later and does not change the
            // name.
            s.exportName = exsSliceExportName (exsFile, zone.rootNote, slice.start, slice.end);
            if (zone.loopOn && zone.loopStart + 2 < zone.loopEnd)
                applyExsZoneLoopToSlice (s, zone.loopStart, zone.loopEnd, slice.start);
            trimTrailingZeroFrames (s);
            applySourceLoopToSlice (s, source.file, (int) slice.start);

            // Silent slices are dropped. A buffer without frames has a peak of 0 and goes too.
            if (peakOf (s.audio.read()) <= 1.0e-10f)
                continue;
            collected.push_back (std::move (s));
            // i counts dropped slices as well: if slice 4 is silent, the next repaint comes at
            // slice 8 at the earliest. The caller then sees the list half built, before pairs are
            // joined.
            if (i % 4 == 0 && progress.repaintNow)
                progress.repaintNow();
        }
    }

    const juce::File exsFile;
    std::vector<SampleModel>& collected;
    juce::String& exsErrorText;
    const ExsRouteProgress& progress;
    const double currentProgress;
    // Keyed by full path. It must stay a container whose entries keep their address, because load
    // hands out pointers to them.
    std::map<juce::String, LoadedSource> sources;
    const std::vector<ExsZone>* instrumentZones = nullptr;
};
} // namespace

//==============================================================================
ExsPendingChoice ExsChoiceCheck::answer (int row) const
{
    // The same row indexes both lists, which checkExsArticulations fills from one sorted list of
    // articulations. The row is not checked here.
    ExsPendingChoice choice;
    choice.path = file.getFullPathName();
    choice.articulation = options[(size_t) row].first;
    choice.groups = groups[(size_t) row];
    return choice;
}

// The first file that still has an open choice decides the outcome, and later files are not read.
// Several files with one articulation each pass through.
ExsChoiceCheck checkExsArticulations (const juce::Array<juce::File>& exsFiles, const ExsPendingChoice& pending)
{
    ExsChoiceCheck check;
    for (const auto& file : exsFiles)
    {
        juce::String error;
        const auto zones = readExsInstrument (file, error);
        if (zones.empty())
            continue;
        const auto articulations = buildExsArticulations (zones);
        // A file already answered for must be passed over, or the same question would come up
        // again on the second import.
        if (articulations.size() < 2 || pending.names (file))
            continue;

        // This is the size of the whole drop: two files of which only one needs a choice are
        // refused as well.
        if (exsFiles.size() > 1)
        {
            check.outcome = ExsChoiceCheck::Outcome::refused;
            check.statusText = exsMultipleFilesText;
            return check;
        }
        const auto sorted = sortExsArticulationsForChoice (articulations);
        check.outcome = ExsChoiceCheck::Outcome::needsChoice;
        check.file = file;
        check.options = exsArticulationOptions (sorted);
        for (const auto& a : sorted)
            check.groups.push_back (a.groups);
        return check;
    }
    return check;
}

// 48000 Hz gives 4320000 frames; a rate of 0 gives 256, so a source without a usable rate can
// still be cut.
juce::int64 exsSliceCapFrames (double sampleRate)
{
    return std::max<juce::int64> (256, (juce::int64) std::llround (sampleRate * 90.0));
}

// "My Piano.exs" with root 60 and frames 1000..5000 gives "My_Piano_k060_s1000_e5000". The range
// tells slices with the same root apart.
juce::String exsSliceExportName (const juce::File& exsFile, int rootNote, juce::int64 start, juce::int64 end)
{
    return exsFile.getFileNameWithoutExtension().replace (" ", "_") + "_k" + juce::String (rootNote).paddedLeft ('0', 3)
         + "_s" + juce::String (start) + "_e" + juce::String (end);
}

// For a slice of 1000 frames starting at 5000, a zone loop of 5200..7000 becomes 200..999. A loop
// of 4000..4500 lies before the slice and shrinks to 0..2, so the sample's loop fields stay as
// they were.
void applyExsZoneLoopToSlice (SampleModel& slice, int loopStart, int loopEnd, juce::int64 sliceStart)
{
    if (slice.length < 4)
        return;
    const auto start = juce::jlimit<juce::int64> (0, slice.length - 2, loopStart - sliceStart);
    const auto end = juce::jlimit<juce::int64> (start + 2, slice.length - 1, loopEnd - sliceStart);
    if (end > start + 2)
    {
        slice.hasExistingLoop = true;
        slice.loopStart = start;
        slice.loopEnd = end;
    }
}

// A file that fails does not stop those after it. As each such failure replaces importErrorText,
// the last one is what remains.
ExsRouteResult importExsFiles (const juce::Array<juce::File>& exsFiles, ExsPendingChoice& pending,
                               std::vector<SampleModel>& collected, juce::String& importErrorText,
                               const ExsRouteProgress& progress)
{
    ExsRouteResult result;
    if (progress.show)
        progress.show (0.0, "EXS: preparing preset...");

    const auto firstAppended = collected.size();
    const int n = exsFiles.size();
    for (int i = 0; i < n; ++i)
    {
        const auto& exsFile = exsFiles.getReference (i);
        // Four files start at 0.08, 0.285, 0.49 and 0.695, so the value stays below 0.9 while
        // files are being read.
        const double value = juce::jlimit (0.0, 1.0, (double) i / n * 0.82 + 0.08);
        if (progress.show)
            progress.show (value, "EXS: " + exsFile.getFileNameWithoutExtension() + "...");

        juce::String error;
        auto zones = readExsInstrument (exsFile, error);
        if (zones.empty())
        {
            importErrorText = error.isNotEmpty() ? error : "EXS import failed: " + exsFile.getFileName();
            continue;
        }

        bool filtered = false;
        if (pending.names (exsFile))
        {
            // The names are copied out before pending is cleared. They are trimmed and lower-cased
            // because contains compares case-sensitively with the key from exsZoneGroupKey.
            juce::StringArray selection;
            for (const auto& g : pending.groups)
                selection.add (g.trim().toLowerCase());
            if (selection.isEmpty())
                selection.add (pending.articulation.trim().toLowerCase());
            // Cleared before the zones are filtered, so the choice is used up even when no zone
            // matches it.
            pending.clear();
            filtered = true;
            zones.erase (std::remove_if (zones.begin(), zones.end(), [&] (const ExsZone& z)
                                         { return ! selection.contains (exsZoneGroupKey (z)); }),
                         zones.end());
            if (zones.empty())
            {
                importErrorText = "EXS: no zones in the selected articulation - import aborted.";
                continue;
            }
        }

        // One object per file: its decoded files are released at the end of each round, except for
        // audio that samples still share.
        InstrumentImport instrument (exsFile, collected, result.exsErrorText, progress, value);
        instrument.run (zones, filtered);
        result.mergedPairs += instrument.mergedPairs;
    }

    // Counted over the whole run and after the joining, so a joined pair counts as one sample.
    result.addedCount = (int) (collected.size() - firstAppended);
    // The mapping is assigned over the whole list, samples from before this import included. If
    // anything was added, the EXS problems reach the caller only through the result.
    if (result.addedCount > 0)
        assignSampleMapping (collected);
    else if (result.exsErrorText.isNotEmpty())
        importErrorText = importErrorText.isEmpty() ? result.exsErrorText
                                                    : importErrorText + "\n\n" + result.exsErrorText;
    return result;
}
