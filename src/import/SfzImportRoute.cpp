/*
 * Turns .sfz files into samples: the text with its includes is parsed into regions, these are
 * narrowed to one articulation, variant and sub-articulation where the file has them, and
 * loadRegions makes a sample from each region left, decoding shared files once. When the narrowing
 * is ambiguous, importSfzFiles takes back the samples it appended and returns a question;
 * SfzChoiceRequest::answer turns the reply into the pending choice that the next call reads, so
 * one file can take several rounds. Worker threads only decode; samples, errors and the pending
 * choice are handled on the calling thread.
 */
#include "import/SfzImportRoute.h"

#include "formats/SfzFiles.h"
#include "import/ImportAudioFunctions.h"
#include "import/ImportMemoryCheck.h"
#include "import/PlainAudioImport.h"
#include "jobs/LoopJobPool.h"
#include "model/AudioFileLoader.h"
#include "model/FileNameSanitiser.h"
#include "model/SampleNaming.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace
{
// Answers for one file, trimmed and in lower case; an empty field means that stage has not been
// answered.
struct ChosenValues
{
    juce::String articulation, variant, subArticulation;
};

ChosenValues chosenValuesFor (const SfzPendingChoice& pending, const juce::File& file)
{
    // Paths are compared without case. Any other file gets empty values, so an answer given for
    // one SFZ never filters another.
    if (pending.path.isEmpty() || ! pending.path.equalsIgnoreCase (file.getFullPathName()))
        return {};
    return { pending.articulation.trim().toLowerCase(), pending.variant.trim().toLowerCase(),
             pending.subArticulation.trim().toLowerCase() };
}

// The text of an SFZ file with its includes, or why there is none.
std::optional<juce::String> readExpandedSfz (const juce::File& file, juce::String& error)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
    {
        error = "SFZ file not found: " + file.getFullPathName();
        return std::nullopt;
    }

    juce::String text;
    switch (readRegularTextFile (file, maxSfzFileBytes, text))
    {
        case TextReadResult::ok: break;
        case TextReadResult::notRegular: error = "SFZ file is not a regular file: " + file.getFullPathName(); return std::nullopt;
        case TextReadResult::tooLarge: error = "SFZ file is too large: " + file.getFullPathName(); return std::nullopt;
        case TextReadResult::unreadable: error = "SFZ file could not be read: " + file.getFullPathName(); return std::nullopt;
    }
    if (text.trim().isEmpty())
    {
        error = "SFZ file is empty: " + file.getFileName();
        return std::nullopt;
    }

    // Expansion reports failure only through `error`, so the string must be empty on entry; text
    // left from an earlier file would make a good file look failed.
    auto expanded = expandSfzIncludes (file, text, error, 0);
    if (error.isNotEmpty())
        return std::nullopt;
    if (expanded.trim().isEmpty())
    {
        error = "SFZ file is empty after #include expansion: " + file.getFileName();
        return std::nullopt;
    }
    return expanded;
}

// Decides whether a region belongs to the answers so far. `articulation` is the one in use, chosen
// or the file's only one, and is compared exactly.
bool keepRegion (const SfzRegion& region, const juce::String& articulation, const ChosenValues& chosen)
{
    const auto key = sfzArticulationKey (region);
    // A region without a key counts as the default variant of "sustain", so it is dropped under
    // any other articulation or a named variant.
    if (key.isEmpty())
        return articulation == "sustain" && (chosen.variant.isEmpty() || chosen.variant == "default");

    const auto parts = splitSfzArticulationKey (key, region);
    if (parts.articulation != articulation)
        return false;
    // "default" stands for regions with no variant. Another name may match either the raw variant
    // or its display label, and an empty choice lets every variant through.
    if (chosen.variant == "default")
    {
        if (parts.variant.isNotEmpty())
            return false;
    }
    else if (chosen.variant.isNotEmpty())
    {
        if (parts.variant != chosen.variant
            && sfzLengthVariantLabel (parts.variant).trim().toLowerCase() != chosen.variant)
            return false;
    }
    return sfzRegionMatchesLabel (region, chosen.subArticulation);
}

juce::String regionSamplePath (const SfzRegion& region)
{
    auto path = normalizeSfzPath (region.sample);
    // A relative sample path is put under the region's default path: "Samples" and "a.wav" give
    // "Samples/a.wav". Paths starting with "/" or "~" stand on their own.
    if (region.defaultPath.isNotEmpty() && ! path.startsWith ("/") && ! path.startsWith ("~"))
        path = normalizeSfzPath (region.defaultPath + (region.defaultPath.endsWith ("/") ? "" : "/") + path);
    return path;
}

// Decodes each distinct file once, in parallel; falls back to this thread when
// no worker can start.
std::vector<LevelledAudioFile> decodeAll (const std::vector<juce::File>& files, juce::AudioFormatManager& formats, int threadCount)
{
    // Sized once before any job starts, so each job can write to its own index and the result
    // order is that of `files`, whichever decode ends first.
    std::vector<LevelledAudioFile> results (files.size());
    std::mutex mutex;
    std::condition_variable done;
    // `finished` is shared and guarded by the mutex; `submitted` is changed only by this thread,
    // and jobs take a copy of it as their index because it moves on.
    size_t finished = 0, submitted = 0;
    {
        // Declared after the results, mutex and counters its jobs refer to, and in an inner block,
        // so the pool is destroyed before they are.
        LoopJobPool pool (threadCount > 0 ? threadCount : LoopJobPool::defaultThreadCount());
        try
        {
            for (; submitted < files.size(); ++submitted)
                pool.submit ([&, i = submitted]
                             {
                                 // Decoded before the lock is taken; holding the mutex here would
                                 // make the workers run one after the other.
                                 auto decoded = loadLevelledAudioFile (files[i], formats);
                                 std::lock_guard<std::mutex> lock (mutex);
                                 results[i] = std::move (decoded);
                                 ++finished;
                                 done.notify_all();
                             });
        }
        catch (const std::system_error&)
        {
            // Called before locking: a job still running needs the mutex to store its result, so
            // waiting for it with the mutex held would deadlock.
            pool.cancelAndJoin();
            std::lock_guard<std::mutex> lock (mutex);
            // A slot with neither a sample nor an error text has no outcome yet and is decoded
            // here. Finished files, failed ones with a text included, are not read again.
            for (size_t i = 0; i < files.size(); ++i)
                if (! results[i].sample && results[i].error.isEmpty())
                    results[i] = loadLevelledAudioFile (files[i], formats);
            return results;
        }
        std::unique_lock<std::mutex> lock (mutex);
        // The jobs refer to locals of this function, so it must not go on before all have stored
        // their result. With no files both counts are 0 and the wait ends at once.
        done.wait (lock, [&] { return finished == submitted; });
    }
    return results;
}

// The frames [start, end) of the sample (a view of the decoded file, which
// every region of that file shares), with its file loop moved along (and
// dropped when it does not lie inside the slice).
void cutToSlice (SampleModel& s, juce::int64 start, juce::int64 end)
{
    // Callers pass a range that lies inside the sample and holds at least one frame.
    const int frames = (int) (end - start);
    s.audio = s.audio.view ((int) start, frames);
    s.length = frames;

    const auto loopStart = s.loopStart - start, loopEnd = s.loopEnd - start;
    // The loop end is exclusive, so it may equal `frames`, and a loop needs at least two frames.
    // For the slice [1000, 5000) a loop of 1500 to 4000 becomes 500 to 3000; one starting at 500
    // would start at -500 and is dropped.
    if (s.hasExistingLoop && loopStart >= 0 && loopEnd <= frames && loopEnd > loopStart + 1)
    {
        s.loopStart = loopStart;
        s.loopEnd = loopEnd;
    }
    else
    {
        s.loopStart = s.loopEnd = 0;
        s.hasExistingLoop = false;
    }
}

void appendFailure (juce::String& importErrorText, ImportFailures& failures, const juce::String& text)
{
    // Only the latest text stays in importErrorText, while every failure is added to `failures`.
    importErrorText = text;
    failures.add (text);
}

// Loads the kept regions of one file; each distinct sample file is decoded once.
int loadRegions (const std::vector<SfzRegion>& regions, const juce::File& sfzFile, juce::AudioFormatManager& formats,
                 std::vector<SampleModel>& collected, juce::String& importErrorText, ImportFailures& failures,
                 int threadCount)
{
    const auto from = " (from " + sfzFile.getFileName() + ")";
    std::vector<juce::File> distinct;
    std::map<juce::String, size_t> slotOfPath;
    // Index into `distinct` for each region. An entry left empty marks a region whose failure was
    // already reported, and the second loop skips it.
    std::vector<std::optional<size_t>> slotOfRegion (regions.size());

    for (size_t i = 0; i < regions.size(); ++i)
    {
        const auto file = resolveSfzPath (sfzFile.getParentDirectory(), regionSamplePath (regions[i]));
        if (! file.exists() || file.isDirectory())
        {
            appendFailure (importErrorText, failures, "SFZ sample not found: " + regions[i].sample + from);
            continue;
        }
        if (! isRegularFile (file))
        {
            appendFailure (importErrorText, failures, "SFZ sample is not a regular file: " + regions[i].sample + from);
            continue;
        }
        // distinct.size() is the index the file gets if it is pushed next; for a known path
        // emplace keeps the old entry. Regions using a.wav, b.wav, a.wav get slots 0, 1, 0.
        const auto [it, added] = slotOfPath.emplace (file.getFullPathName(), distinct.size());
        if (added)
            distinct.push_back (file);
        slotOfRegion[i] = it->second;
    }

    // Every region shares its file's decoded audio: the files are what must fit.
    if (const auto refusal = importMemoryRefusal (decodedAudioBytes (distinct, formats, true), sfzFile.getFileName());
        refusal.isNotEmpty())
    {
        // A refusal counts as one failure for the whole SFZ file, and nothing is decoded.
        appendFailure (importErrorText, failures, refusal);
        return 0;
    }
    const auto decoded = decodeAll (distinct, formats, threadCount);

    int loaded = 0;
    // Walks the regions rather than the decoded files, so samples are appended in region order. A
    // file that failed to decode is reported once for each region that uses it.
    for (size_t i = 0; i < regions.size(); ++i)
    {
        if (! slotOfRegion[i])
            continue;
        const auto& source = decoded[*slotOfRegion[i]];
        const auto& region = regions[i];
        if (! source.sample)
        {
            appendFailure (importErrorText, failures,
                           source.error.isNotEmpty() ? source.error
                                                     : "Failed to import SFZ sample: " + distinct[*slotOfRegion[i]].getFileName());
            continue;
        }

        SampleModel s = *source.sample; // shares the decoded audio
        // The copy above also takes over the identity of the decoded sample, so without a new one
        // all regions of a file would share it and could not be told apart by jobIdentity.
        s.jobIdentity = nextSampleJobIdentity();

        // `offset` is the first frame and `end` the last one played, hence the + 1 for an
        // exclusive end. In a file of 48000 frames, offset 1000 and end 9999 give [1000, 10000),
        // 9000 frames. An end before the offset is clamped to the start and leaves an empty slice,
        // reported below.
        const auto sliceStart = juce::jmin (region.offset.value_or (0), s.length);
        const auto sliceEnd = region.end ? juce::jlimit (sliceStart, s.length, *region.end + 1) : s.length;
        if (sliceEnd - sliceStart < 1)
        {
            appendFailure (importErrorText, failures, "SFZ region holds no audio after offset/end: " + region.sample + from);
            continue;
        }
        if (sliceStart > 0 || sliceEnd < s.length)
            cutToSlice (s, sliceStart, sliceEnd);

        // Must follow the cut: loop points are clamped to s.length, which has to be the slice's
        // length by then. This step may also replace the loop that the cut kept.
        applySfzRegionToSample (region, s, sliceStart);
        collected.push_back (std::move (s));
        ++loaded;
    }
    return loaded;
}
} // namespace

//==============================================================================
juce::String SfzChoiceRequest::title() const
{
    switch (stage)
    {
        case SfzChoiceStage::articulation: return "Multiple articulations detected";
        case SfzChoiceStage::variant: return "Multiple variants detected";
        case SfzChoiceStage::subArticulation: break;
    }
    return "Multiple sub-articulations detected";
}

juce::String SfzChoiceRequest::message() const
{
    switch (stage)
    {
        case SfzChoiceStage::articulation:
            return "This SFZ contains more than one articulation.\nChoose which one to import now. You can import the "
                   "others later as separate presets.";
        case SfzChoiceStage::variant:
            return "This articulation contains multiple variants (e.g. looped / non-looped).\nChoose which one to import now.";
        case SfzChoiceStage::subArticulation: break;
    }
    return "This selection still mixes multiple layers (e.g. short/long, keyswitch ranges, or path tokens).\nChoose "
           "which one to import now.";
}

// `row` is not checked here. The answers of the earlier stages are copied along with the new one;
// without them the next import would ask the first question again.
SfzPendingChoice SfzChoiceRequest::answer (int row) const
{
    SfzPendingChoice choice;
    choice.path = sfzFile.getFullPathName();
    const auto& text = options[(size_t) row].first;
    switch (stage)
    {
        case SfzChoiceStage::articulation: choice.articulation = text; break;
        case SfzChoiceStage::variant:
            choice.articulation = articulation;
            choice.variant = text;
            break;
        case SfzChoiceStage::subArticulation:
            choice.articulation = articulation;
            choice.variant = variant;
            choice.subArticulation = text;
            break;
    }
    return choice;
}

//==============================================================================
juce::String sfzArticulationSlug (const SfzRegion& region)
{
    // A keyswitch label wins over everything derived from the loop mode or file name.
    auto slug = sfzKeyswitchLabel (region);
    if (slug.isEmpty())
    {
        // The bare file name, without folders and last extension, is needed only for the
        // round-robin test below.
        auto base = normalizeSfzPath (region.sample);
        base = base.substring (base.lastIndexOfChar ('/') + 1);
        if (const int dot = base.lastIndexOfChar ('.'); dot >= 0)
            base = base.substring (0, dot);
        base = base.trim();

        if (region.loopMode.contains ("one_shot"))
            slug = "oneshot";
        else if (region.loopMode.contains ("loop"))
            slug = "looped";
        else if (base.isNotEmpty() && parseRoundRobinFromSampleName (base))
            slug = {};
        else
            slug = "sustain";
    }

    slug = slug.replace ("|", "_");
    // Repeated because one pass only halves a run: "____" becomes "__" first and "_" on the second
    // pass.
    while (slug.contains ("__"))
        slug = slug.replace ("__", "_");
    slug = sanitiseFileName (slug.replace (" ", "_")).toLowerCase();
    return slug.trimCharactersAtStart ("_").trimCharactersAtEnd ("_").substring (0, 40);
}

// Expects `s` already cut to its slice. Root, velocity, round robin and loop keep the values the
// sample came with when the region says nothing usable about them; transpose and tune fall back to
// 0.
void applySfzRegionToSample (const SfzRegion& region, SampleModel& s, juce::int64 sliceStart)
{
    s.importSfzArticulationSlug = sfzArticulationSlug (region);
    s.importSfzTransposeSemitones = region.transpose.value_or (0);
    s.importSfzTuneCents = region.tune.value_or (0);

    const auto nameBase = s.audioFile.getFileNameWithoutExtension().trim();
    // The most explicit source wins: pitch_keycenter, then key, then a key range of a single note,
    // then the file name read with C3 = 60. If none gives a note, the root loaded with the file
    // stays.
    if (region.pitchKeycenter)
        s.rootNote = juce::jlimit (0, 127, *region.pitchKeycenter);
    else if (region.key)
        s.rootNote = juce::jlimit (0, 127, *region.key);
    else if (region.lokey && region.hikey && *region.lokey == *region.hikey)
        s.rootNote = *region.lokey;
    else if (const auto fromName = parseNoteFromSampleName (nameBase, true))
        s.rootNote = *fromName;

    // A range is reduced to its middle, with a missing bound taken as 0 or 127: lovel 64 alone
    // gives (64 + 127) / 2 = 95. The result is at least 1. The range is ignored when
    // parseLayerBeforeRoundRobin finds a layer in the file name.
    if (! (nameBase.isNotEmpty() && parseLayerBeforeRoundRobin (nameBase)) && (region.lovel || region.hivel))
    {
        const int lo = juce::jlimit (0, 127, region.lovel.value_or (0));
        const int hi = juce::jlimit (0, 127, region.hivel.value_or (127));
        s.autosampleVelocity = juce::jmax (1, (lo + hi) / 2);
    }

    // Positions count from 1, and a sequence of length 1 is no round robin, so both values must be
    // present and large enough.
    if (region.seqLength && *region.seqLength >= 2 && region.seqPosition && *region.seqPosition >= 1)
        s.importRoundRobinIndex = *region.seqPosition;

    // The region's loop mode wins over any loop points, its own or the file's.
    if (region.loopMode.contains ("one_shot") || region.loopMode.contains ("no_loop"))
    {
        s.loopStart = s.loopEnd = 0;
        s.hasExistingLoop = s.preserveExistingLoop = false;
    }
    else if (region.loopStart && region.loopEnd && *region.loopEnd > *region.loopStart)
    {
        // SFZ names the last frame of the loop; ours is the frame after it.
        const auto n = s.length;
        // Region loop points count from the start of the file, so the slice start is taken off.
        // With sliceStart 1000 and 9000 frames, loop_start 2000 and loop_end 5999 become 1000 and
        // 5000. Under two frames the start is fixed at 0, because the upper limit n - 1 could fall
        // below the lower one.
        const auto start = n < 2 ? juce::int64 { 0 } : juce::jlimit<juce::int64> (0, n - 1, *region.loopStart - sliceStart);
        const auto end = juce::jlimit<juce::int64> (0, n, *region.loopEnd + 1 - sliceStart);
        // Points that leave fewer than two frames after clamping, such as a loop wholly before the
        // slice, clear the loop, including one that came from the file.
        const bool has = end > start + 1;
        s.loopStart = has ? start : 0;
        s.loopEnd = has ? end : 0;
        s.hasExistingLoop = has;
        s.preserveExistingLoop = has;
    }
}

//==============================================================================
SfzRouteResult importSfzFiles (const juce::Array<juce::File>& sfzFiles, SfzPendingChoice& pending,
                               juce::AudioFormatManager& formats, std::vector<SampleModel>& collected,
                               juce::String& importErrorText, ImportFailures& failures, int threadCount)
{
    SfzRouteResult result;
    // Samples before this index come from earlier work and must survive a stop.
    const auto firstNew = collected.size();
    const bool several = sfzFiles.size() > 1;

    auto stop = [&] (SfzRouteResult::Outcome outcome) -> SfzRouteResult
    {
        // Only samples are rolled back; failures already recorded and importErrorText stay as they
        // are.
        collected.erase (collected.begin() + (std::ptrdiff_t) firstNew, collected.end());
        result.outcome = outcome;
        result.loadedCount = 0;
        return result;
    };
    auto ask = [&] (SfzChoiceStage stage, const juce::File& file, SfzOptionList options, const juce::String& articulation,
                    const juce::String& variant, const char* refusal) -> SfzRouteResult
    {
        // A question can be put for a single SFZ only, so with several files the whole drop is
        // refused with a text instead.
        if (several)
        {
            result.statusText = refusal;
            return stop (SfzRouteResult::Outcome::refused);
        }
        // Carries the answers in use, from which answer() builds the next pending choice.
        // `pending` itself is left unchanged here.
        result.request = { stage, file, std::move (options), articulation, variant };
        return stop (SfzRouteResult::Outcome::needsChoice);
    };

    if (! pending.isEmpty())
    {
        bool named = false;
        for (const auto& f : sfzFiles)
            named = named || pending.path.equalsIgnoreCase (f.getFullPathName());
        // A choice for a file outside this drop is dropped, so it cannot come back in a later
        // import.
        if (! named)
            pending.clear();
    }

    for (const auto& file : sfzFiles)
    {
        juce::String error;
        const auto text = readExpandedSfz (file, error);
        if (! text)
        {
            appendFailure (importErrorText, failures, error);
            continue;
        }
        auto regions = readSfzRegions (*text);
        if (regions.empty())
        {
            appendFailure (importErrorText, failures, "No <region> entries found in " + file.getFileName());
            continue;
        }

        const auto chosen = chosenValuesFor (pending, file);
        const auto table = buildSfzArticulationTable (regions);
        // The stages are asked in a fixed order, articulation, variant, sub-articulation, since
        // each later question depends on the earlier answers.
        if (table.size() >= 2 && chosen.articulation.isEmpty())
            return ask (SfzChoiceStage::articulation, file, sfzArticulationOptions (table), {}, {},
                        "Multiple articulations detected in SFZ. Please import one SFZ at a time to choose an articulation.");

        // A single articulation is taken without asking. An empty table leaves this empty, and
        // then all regions are loaded unfiltered.
        const juce::String articulation = chosen.articulation.isNotEmpty() ? chosen.articulation
                                        : table.size() == 1                ? juce::String (table.begin()->first)
                                                                           : juce::String();
        if (articulation.isNotEmpty())
        {
            const auto entry = table.find (articulation.toStdString());
            if (entry == table.end())
            {
                // Cleared before stopping, otherwise the repeated import would look up the same
                // missing articulation and stop here again.
                pending.clear();
                return stop (SfzRouteResult::Outcome::staleChoice);
            }
            if (entry->second.size() >= 2 && chosen.variant.isEmpty())
                return ask (SfzChoiceStage::variant, file, sfzVariantOptions (table, articulation), articulation, {},
                            "Multiple variants detected in SFZ. Please import one SFZ at a time to choose a variant.");

            std::vector<SfzRegion> kept;
            // keepRegion reads the region before it is moved; the emptied originals go when
            // `regions` is replaced.
            for (auto& region : regions)
                if (keepRegion (region, articulation, chosen))
                    kept.push_back (std::move (region));
            regions = std::move (kept);

            // Built from the filtered regions, so only sub-articulations within the chosen
            // articulation and variant lead to a question.
            if (chosen.subArticulation.isEmpty())
                if (const auto sub = buildSfzSubArticulationTable (regions); sub.size() >= 2)
                    return ask (SfzChoiceStage::subArticulation, file, sfzSubArticulationOptions (sub), articulation,
                                chosen.variant,
                                "Multiple sub-articulations detected in SFZ. Please import one SFZ at a time to choose a "
                                "sub-articulation.");
        }

        result.loadedCount += loadRegions (regions, file, formats, collected, importErrorText, failures, threadCount);
        // The answer is used up once its file has gone through loading, so importing the same file
        // later asks again.
        if (pending.path.equalsIgnoreCase (file.getFullPathName()))
            pending.clear();
    }
    // The outcome is still `imported` when every file failed; loadedCount is then 0.
    return result;
}
