/*
 * Prepares the notes of an autosample import and gives them loops, by a plan chosen from the
 * settings: none, a draft placement, fixed percentages, or a reference note whose loop seeds the
 * others. The notes move from the caller's vector into a prepared vector of fixed size, where each
 * worker pass handles one index per call, so the notes need no lock. Passes run one after another
 * on a shared pool, and each ends before the next begins. A cancel is looked at between items and
 * between passes, and then the job gives no result. Progress steps are numbered so that they add
 * up to autosampleTotalSteps.
 */
#include "jobs/AutosampleImportJob.h"

#include "jobs/AutosamplePreparation.h"
#include "jobs/LoopFindingFunctions.h"
#include "jobs/LoopJobPool.h"
#include "jobs/LoopJobSteps.h"
#include "loop/LoopEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <system_error>
#include <thread>

namespace
{
// The numbers args.algorithm carries. freshSearch casts them straight to
// FindLoopOptions::Algorithm, so the two numberings have to stay in step.
constexpr int flux = 0, xray = 1, helix = 2;

// Window arithmetic: the upper bound first, so the lower bound wins.
int clampi (int x, int lo, int hi)
{
    // clampi (5, 10, 8) gives 10. std::clamp is undefined for such crossed bounds, which the
    // window code can produce on very short samples.
    return std::max (lo, std::min (x, hi));
}

int roundi (double x)
{
    return (int) std::llround (x);
}

int lengthOf (const SampleModel& s)
{
    // At least 2 frames, so that divisions by the length and bounds such as len - 1 stay usable
    // for an empty sample; at most what an int holds, since the loop code counts in int.
    return (int) std::clamp<juce::int64> (s.length, 2, INT_MAX);
}

bool hasLoop (const SampleModel& s)
{
    return s.hasExistingLoop && s.loopStart < s.loopEnd;
}

// Asks for more than two frames, where hasLoop is content with one: a loop from 100 to 102 passes
// hasLoop but not this.
bool hasUsableLoop (const SampleModel& s)
{
    return s.hasExistingLoop && s.loopEnd > s.loopStart + 2;
}

// The number of frames a search may look at, or -1 for no limit. An unlocked sample with a sustain
// of 48000 frames in 96000 gives 48001.
int analysisLimitOf (const SampleModel& s)
{
    if (s.autosampleLockedOutputSamples == 0 && s.autosampleSustainSamples > 0)
        return std::min (s.autosampleSustainSamples + 1, lengthOf (s));
    return -1;
}

// Here the locked samples are the limited ones, and only when both sustain and length are long
// enough; the rest use their full length.
int easyRangeLimitOf (const SampleModel& s)
{
    const int len = lengthOf (s);
    if (s.autosampleLockedOutputSamples > 0 && s.autosampleSustainSamples >= 799 && s.length >= 800)
        return std::min (s.autosampleSustainSamples + 1, len);
    return len;
}

// A fifth of the loop, or the given crossfade if that is longer, but no more than half the loop. A
// loop of 1000 frames gives 200 for a crossfade of 0 and 500 for one of 700.
int crossfadeRule (int loopLength, int crossfade)
{
    const int ln = std::max (loopLength, 1);
    return clampi (std::max (roundi (0.2 * ln), crossfade), 0, ln / 2);
}

// Scored with a crossfade of 0, the value Flux loops are stored with.
float fluxScore (const SampleModel& s, int start, int end)
{
    return computeSeamlessMatchScore (s.audio, start, end, s.rootNote, 0, true, s.sampleRate);
}

// Returns 0 for a root outside 0 to 127, which callers read as "no reference pitch" before they
// divide by the result. Root 41 gives about 87.3 Hz.
float referenceFrequency (int refRoot)
{
    if (refRoot < 0 || refRoot > 127)
        return 0.0f;
    return 440.0f * std::pow (2.0f, (float) (refRoot - 69) / 12.0f);
}

void sustainClamp (const SampleModel& s, LoopWindows& w)
{
    const int len = lengthOf (s);
    const int l0 = std::min (s.autosampleSustainSamples > 0 ? s.autosampleSustainSamples : len - 1, len - 1);
    // The last frame a loop may end on: the sustain end, but not less than 96 percent of the
    // length. With 100000 frames and a sustain of 50000 it is 96000; without a sustain it is
    // 99999.
    const int l = std::min (std::max (std::max (l0, roundi (0.96 * len)), 1), len - 1);
    // The four bounds are set in this order because each uses the one before. Afterwards the start
    // window lies at least two frames before the end window.
    w.startLow = clampi (w.startLow, 0, l - 1);
    w.startHigh = clampi (w.startHigh, w.startLow, l - 1);
    w.endLow = clampi (w.endLow, w.startHigh + 2, l);
    w.endHigh = clampi (w.endHigh, w.endLow, l);
}

void mapToEasyRangeWhenLocked (const SampleModel& s, LoopWindows& w)
{
    if (s.autosampleLockedOutputSamples > 0)
        mapHelixEasyRangeToSample (&s, lengthOf (s), w.startLow, w.startHigh, w.endLow, w.endHigh);
}

void narrowToEasyRange (const SampleModel& s, LoopWindows& w)
{
    applyHelixEasyRange (&s, &s.audio.read(), easyRangeLimitOf (s), w.startLow, w.startHigh, w.endLow, s.sampleRate,
                         w.endHigh);
}

// A search of the whole range that ignores the current loop.
FindLoopOptions freshSearch (const SampleModel& s, int from, int to, int assist, bool preferLong, bool fit, int algorithm)
{
    FindLoopOptions options;
    options.xrayBalance = 0.7f;
    // A negative root means that none is known, and the option then keeps its default.
    if (s.rootNote >= 0)
        options.rootNote = s.rootNote;
    options.searchStart = from;
    options.searchEnd = to;
    options.helixAssistPercent = assist;
    options.localWindowFraction = 0.1f;
    options.tightLocalWindow = false;
    options.preferLongLoop = preferLong;
    options.fitToSearchRange = fit;
    options.algorithm = static_cast<FindLoopOptions::Algorithm> (algorithm);
    return options;
}

// Every worker pass: items interleaved over the workers, each worker stops
// before its next item once a cancel is requested. An exception of a worker is
// raised again on the job thread after all have ended. The workers run on the
// job's pool, whose threads (and what they keep for the next note: mixes,
// transform tables, scratch) last for all passes.
template <typename Fn>
void runOnWorkers (LoopJobPool& pool, int workerCount, int n, const std::atomic<bool>& cancel, Fn&& fn)
{
    // Only the first exception is kept. The worker that threw leaves its remaining items undone,
    // while the others carry on with theirs.
    std::exception_ptr failure;
    std::mutex failureLock;
    auto body = [&] (int w)
    {
        try
        {
            for (int i : autosampleWorkerItems (w, workerCount, n))
            {
                if (cancel.load())
                    return;
                fn (i);
            }
        }
        catch (...)
        {
            std::lock_guard<std::mutex> l (failureLock);
            if (failure == nullptr)
                failure = std::current_exception();
        }
    };

    // No more workers than items. With one or none the work runs on the calling thread, and an
    // empty list does nothing.
    const int used = std::min (workerCount, n);
    if (used <= 1)
    {
        body (0);
    }
    else
    {
        std::mutex lock;
        std::condition_variable finished;
        int running = 0;
        for (int w = 0; w < used; ++w)
        {
            {
                std::lock_guard<std::mutex> l (lock);
                // Counted before the submit, since the task may finish, and count itself down,
                // before submit returns.
                ++running;
            }
            try
            {
                pool.submit ([&, w]
                {
                    body (w);
                    // The notification is sent with the lock held. The waiting thread owns both
                    // the lock and the condition as locals, and without this it could return and
                    // destroy them while the worker is still using them.
                    std::lock_guard<std::mutex> l (lock);
                    if (--running == 0)
                        finished.notify_all();
                });
            }
            catch (const std::system_error&)
            {
                // No thread could be started for it: this one does its items.
                {
                    std::lock_guard<std::mutex> l (lock);
                    --running;
                }
                // Cannot throw from here, as body catches everything itself.
                body (w);
            }
        }
        std::unique_lock<std::mutex> l (lock);
        // The tasks refer to locals of this call, so it must not return before the last one has
        // ended, not even after a failure.
        finished.wait (l, [&] { return running == 0; });
    }
    // Reached once no worker is running, so whoever catches this finds the notes at rest.
    if (failure != nullptr)
        std::rethrow_exception (failure);
}

// What the other notes take from the reference. The loop is held both in frames and as fractions
// of the length, so that it can be carried over to notes of a different length.
struct ReferenceFacts
{
    int referenceIndex = -1;
    int refRoot = -1;
    int refStart = 0, refEnd = 0, refLoopStart = 0;
    double refSampleRate = 0.0;
    double refLoopLength = 2.0;
    double startFraction = 0.0, endFraction = 0.0, crossfadeFraction = 0.0;
};

// State shared by the passes of one import. It holds references, so the arguments, the cancel
// flag, the progress and the prepared vector must outlive it.
struct Job
{
    const AutosampleJobArguments& args;
    const std::atomic<bool>& cancel;
    AutosampleProgress& progress;
    std::vector<SampleModel>& prepared;
    int n = 0;
    // Must stay declared before pool: members are initialised in order of declaration, and the
    // pool takes its size from this value.
    int workers = 1;
    LoopJobPool pool { workers };

    // Steps reported while they are held back, in order.
    struct HeldReport
    {
        int step;
        juce::String label;
        int itemsDone, itemsTotal;
    };
    // Set only while the reference is searched alongside the preparation. Workers call progress
    // directly, so this pointer and the list behind it belong to the job thread alone.
    std::vector<HeldReport>* heldReports = nullptr;

    void report (int step, const juce::String& label, int itemsDone, int itemsTotal)
    {
        if (heldReports != nullptr)
            heldReports->push_back ({ step, label, itemsDone, itemsTotal });
        else
            progress.report (step, label, itemsDone, itemsTotal);
    }

    int assist() const { return args.forceHelixAssist100 ? 100 : args.helixAssistPercent; }
    // Chooses between the sustain-region search and the plainer windows. Expert mode uses the
    // former for every note, Easy mode only for locked samples under Helix.
    bool sustainMode (const SampleModel& s) const
    {
        return args.expertMode || (args.algorithm == helix && s.autosampleLockedOutputSamples > 0);
    }
    // For these notes the later refineExistingLoop steps are left out, so the loop they have by
    // then stays.
    bool keepsEasyHelixLockedLoop (const SampleModel& s) const
    {
        return ! args.expertMode && args.algorithm == helix && s.autosampleLockedOutputSamples > 0;
    }

    void setHelixFields (SampleModel& s) const
    {
        s.fluxMode = false;
        s.helixMode = true;
        s.helixManualPending = false;
        s.crossfadeSamples = 0;
        s.crossfadeCurve = "linear";
        s.helixAssistPercent = assist();
        s.helixBlendPreset = args.helixBlendPreset;
    }

    // X-ray has no flag of its own: it is the state in which both fluxMode and helixMode are
    // false. Unlike setHelixFields this leaves the crossfade alone, which the seeding has already
    // worked out.
    void setModeFields (SampleModel& s) const
    {
        if (args.algorithm != flux)
        {
            s.fluxMode = false;
            s.helixMode = args.algorithm == helix;
            if (args.algorithm == helix)
            {
                s.helixAssistPercent = assist();
                s.helixBlendPreset = args.helixBlendPreset;
            }
        }
        else
        {
            s.crossfadeCurve = "linear";
            s.fluxMode = true;
            s.helixMode = false;
        }
        s.helixManualPending = false;
    }

    // The sustain-region search near the sample's loop; true when it wrote one.
    bool searchNearLoop (SampleModel& s) const
    {
        const bool sm = sustainMode (s);
        // The search works on copies, and the note is written only on success, so a failed search
        // leaves the earlier loop in place.
        int ls = (int) s.loopStart, le = (int) s.loopEnd, xf = s.crossfadeSamples;
        int limit = -1;
        if (s.autosampleLockedOutputSamples == 0 && s.autosampleSustainSamples > 0)
            limit = std::min (s.autosampleSustainSamples + 1, std::max (s.audio.getNumSamples(), 2));
        // Helix passes no crossfade to fill in. The two flags are opposites: sustain mode on one
        // side, the Easy placement on the other.
        const bool ok = searchLoopInSustainRegion (s.audio, args.algorithm, assist(), sm, ! sm, s.rootNote, s.sampleRate,
                                                   ls, le, args.algorithm == helix ? nullptr : &xf, limit, &s);
        if (ok)
        {
            s.loopStart = ls;
            s.loopEnd = le;
            if (args.algorithm != helix)
                s.crossfadeSamples = xf;
        }
        return ok;
    }

    //==========================================================================
    void prepareNote (int i, std::atomic<int>& done)
    {
        // Moves the note out of the caller's vector. From here on args.samples no longer holds it,
        // so anything that reads the original notes has to run earlier, and a cancelled job does
        // not put it back.
        SampleModel s = std::move ((*args.samples)[(size_t) i]);
        prepareAutosample (s, args.fromAutosampler);
        prepared[(size_t) i] = std::move (s);
        // Counts finished notes, not indices, so the number shown rises steadily although the
        // workers finish out of order.
        const int d = done.fetch_add (1) + 1;
        progress.report (d, "Preparing autosamples", d, std::max (n, 1));
        if (d % 2 == 0)
            progress.requestRepaint();
    }

    void prepare()
    {
        std::atomic<int> done { 0 };
        runOnWorkers (pool, workers, n, cancel, [&] (int i) { prepareNote (i, done); });
    }

    // The reference plan's first steps: the reference note is prepared first
    // and searched on this thread while the workers prepare the others (its
    // search reads no other note). Its steps are reported once preparation has
    // ended, in the order they would have had after it.
    void prepareAlongsideReferenceSearch (ReferenceFacts& f)
    {
        std::atomic<int> done { 0 };
        // Has to be complete before the thread below starts, because the search reads this note
        // while the workers fill in the rest.
        prepareNote (f.referenceIndex, done);

        std::exception_ptr preparationFailure, referenceFailure;
        // A thread of its own drives the workers, since runOnWorkers blocks until they end and
        // this thread is wanted for the search.
        std::thread preparing ([&]
        {
            try
            {
                runOnWorkers (pool, workers, n, cancel, [&] (int i)
                {
                    // The reference has already been moved out. Preparing it again would overwrite
                    // it with what the move left behind.
                    if (i != f.referenceIndex)
                        prepareNote (i, done);
                });
            }
            catch (...)
            {
                preparationFailure = std::current_exception();
            }
        });

        std::vector<HeldReport> held;
        heldReports = &held;
        try
        {
            searchReference (f);
        }
        catch (...)
        {
            // Held instead of passed on: leaving the function with the thread still joinable would
            // end the program.
            referenceFailure = std::current_exception();
        }
        // Cleared before anything below can throw or return, because the list it points to is a
        // local.
        heldReports = nullptr;
        preparing.join();
        // If both sides failed, the failure of the preparation is the one reported.
        if (preparationFailure != nullptr)
            std::rethrow_exception (preparationFailure);
        if (referenceFailure != nullptr)
            std::rethrow_exception (referenceFailure);
        if (cancel.load())
            return;

        // The preparation used steps 1 to n, so the reference takes step n + 1 and its four stages
        // share it. Replaying them only now keeps the display from jumping ahead of the
        // preparation.
        progress.report (n + 1, "Finding loops (reference 1/4)", 1, 1);
        for (const auto& r : held)
            progress.report (r.step, r.label, r.itemsDone, r.itemsTotal);
    }

    // Returns how many notes got a draft loop; one-shots get none. Its steps run from n + 1 to 2n.
    int placementPass()
    {
        std::atomic<int> done { 0 }, placed { 0 };
        runOnWorkers (pool, workers, n, cancel, [&] (int i)
        {
            if (placeDraftHelixLoop (prepared[(size_t) i], args.helixAssistPercent, args.helixBlendPreset))
                placed.fetch_add (1);
            const int d = done.fetch_add (1) + 1;
            progress.report (n + d, "Finding loops (draft)", d, std::max (n, 1));
            if (d % 2 == 0)
                progress.requestRepaint();
        });
        return placed.load();
    }

    // The offset places the pass in the step count: 0 when it follows the preparation directly, n
    // + 1 when a reference search and a seeded pass came before.
    void perNotePass (int stepOffset)
    {
        std::atomic<int> done { 0 };
        runOnWorkers (pool, workers, n, cancel, [&] (int i)
        {
            auto& s = prepared[(size_t) i];
            // Drafts that wait for a manual action are left alone. Notes that are passed over
            // still count as progress.
            if (hasLoop (s) && ! s.helixManualPending)
                fineTuneLoopPerNote (s, args.algorithm, args.expertMode, args.helixAssistPercent, args.helixBlendPreset,
                                     args.forceHelixAssist100);
            const int d = done.fetch_add (1) + 1;
            progress.report (n + stepOffset + d, "Find loop (per note)", d, n);
            if (d % 4 == 0)
                progress.requestRepaint();
        });
    }

    //==========================================================================
    // The reference note's own steps (f.referenceIndex chosen): its loop and
    // the facts the seeded pass carries to the other notes.
    void searchReference (ReferenceFacts& f)
    {
        // Goes from coarse to fine: windows, a search over the whole range, a seam refinement, a
        // second search near the result, and the refinements of the algorithm. The windows stay
        // fixed after the first part, and the facts are taken at the end.
        auto& r = prepared[(size_t) f.referenceIndex];
        const int len = lengthOf (r);
        const bool sm = sustainMode (r);
        const int analysis = analysisLimitOf (r);

        LoopWindows w;
        // An analysis limit of -1 becomes 0 here, the value the other branch passes for no limit.
        if (sm)
            findSustainRegion (r.audio, w.startLow, w.startHigh, w.endLow, w.endHigh, std::max (analysis, 0), r.sampleRate);
        else
            findSustainRegionFallback (r.audio, w.startLow, w.startHigh, w.endLow, w.endHigh, 0, r.sampleRate);
        // The order matters: the bounds are put in order first, then narrowed for Easy mode, and
        // mapped last for a locked sample.
        sustainClamp (r, w);
        if (! sm)
            narrowToEasyRange (r, w);
        mapToEasyRangeWhenLocked (r, w);

        const auto options = freshSearch (r, w.startLow, w.endHigh, assist(), ! sm, sm, args.algorithm);
        LoopSearchResult found;
        LoopEngine::findLoop (found, r.audio, options, r.sampleRate);

        // The result of the search may lie outside the windows. The end is held two frames or more
        // behind the start before the seam refinement gets the pair.
        int s = clampi (found.loopStart, w.startLow, w.startHigh);
        int e = clampi (found.loopEnd, std::max (s + 2, w.endLow), w.endHigh);
        refineLoopSeam (r.audio, s, e, w.startLow, w.startHigh, std::max (s + 2, w.endLow), w.endHigh);
        r.loopStart = s;
        r.loopEnd = e;
        r.hasExistingLoop = e > s;
        report (n + 1, "Finding loops (reference 2/4)", 1, 1);

        if (args.algorithm != flux && r.hasExistingLoop)
        {
            // The result needs no test, since a failed search leaves the loop just found.
            searchNearLoop (r);
            r.hasExistingLoop = r.loopEnd > r.loopStart;
            report (n + 1, "Finding loops (reference 3/4)", 1, 1);
        }

        f.refStart = (int) r.loopStart;
        f.refEnd = (int) r.loopEnd;
        if (hasLoop (r))
        {
            // Must come before the next step: it clears helixManualPending, which the condition
            // below tests.
            if (args.algorithm == helix)
                setHelixFields (r);
            if (hasLoop (r) && args.algorithm != flux && ! r.helixManualPending)
                autoLoopSample (r, args.algorithm, assist(), args.helixBlendPreset, args.expertMode, analysis);
            // The loop is tested again before each refinement, as the previous one may have
            // removed or emptied it.
            if (hasLoop (r) && ! keepsEasyHelixLockedLoop (r))
            {
                refineExistingLoop (r, len, w.startLow, w.startHigh, w.endLow, w.endHigh, 0);
                f.refStart = (int) r.loopStart;
                f.refEnd = (int) r.loopEnd;
            }
            if (hasLoop (r) && args.algorithm == flux)
            {
                int start = (int) r.loopStart, end = (int) r.loopEnd, crossfade = 0;
                // The reference has no other note to follow, so it is refined without a phase
                // anchor and period.
                refineFluxLoopIteratively (r.audio, r.rootNote, w.startLow, w.startHigh, w.endLow, w.endHigh,
                                           r.sampleRate, std::nullopt, std::nullopt, ! args.expertMode,
                                           args.expertMode, assist(), start, end, crossfade, &cancel);
                r.loopStart = start;
                r.loopEnd = end;
                r.crossfadeSamples = 0;
                r.hasExistingLoop = end > start;
                f.refStart = start;
                f.refEnd = end;
            }
            report (n + 1, "Finding loops (reference 4/4)", 1, 1);
        }

        f.refLoopStart = (int) r.loopStart;
        f.refRoot = r.rootNote;
        f.refSampleRate = r.sampleRate;
        // At least 2, so that a failed search does not hand on an empty or negative loop length.
        f.refLoopLength = std::max (f.refEnd - f.refStart, 2);
        report (n + 1, "Finding loops", 1, std::max (n, 1));

        // A loop from 40000 to 85000 in 100000 frames gives 0.4 and 0.85. The end fraction is kept
        // slightly above the start fraction even when no loop was found.
        f.startFraction = std::clamp ((double) f.refStart / len, 0.0, 1.0);
        const double end = (double) f.refEnd / len;
        f.endFraction = end < f.startFraction + 0.00001 ? f.startFraction + 0.00001 : std::min (end, 1.0);
        // Relative to the search range, not to the length; seedNote multiplies it by the range of
        // its own note.
        f.crossfadeFraction = (double) std::max (r.crossfadeSamples, 0) / std::max (w.endHigh - w.startLow, 1);
    }

    // After the reference search and the preparation of every note: false when
    // the X-ray reference is applied to all instead of a seeded pass.
    bool seedsFromReference (const ReferenceFacts& f, int& loopedCount, int& applyToAllReferenceIndex)
    {
        const int ri = f.referenceIndex;
        const auto& r = prepared[(size_t) ri];
        // With X-ray and a usable reference loop the other notes are cleared completely, and the
        // index goes back to the caller, which applies that loop to the set. This writes to every
        // note, so the preparation must have ended.
        if (args.algorithm == xray && hasUsableLoop (r))
        {
            for (int i = 0; i < n; ++i)
            {
                if (i == ri)
                    continue;
                auto& o = prepared[(size_t) i];
                o.hasExistingLoop = false;
                o.loopStart = o.loopEnd = 0;
                o.loopBoundsAuthority = 0;
                o.crossfadeSamples = 0;
                o.fluxMode = o.helixMode = o.helixManualPending = false;
            }
            loopedCount = hasLoop (r) ? 1 : 0;
            applyToAllReferenceIndex = ri;
            return false;
        }
        return true;
    }

    //==========================================================================
    void rescueLowScore (SampleModel& s, const LoopWindows& w, const ReferenceFacts& f) const
    {
        // Looks for a better loop when the seam scores below the target for this root. One search
        // of the whole range comes first, then for a few roots a grid around the best loop so far,
        // and the note is changed only if the gain is clear.
        const bool isFlux = args.algorithm == flux;
        const float base = computeSeamlessMatchScore (s.audio, (int) s.loopStart, (int) s.loopEnd, s.rootNote,
                                                      s.crossfadeSamples, isFlux, s.sampleRate);
        const int lb = std::max ((int) (s.loopEnd - s.loopStart), 1);
        const int target = seededScoreTarget (s.rootNote, f.refRoot);
        if (base >= (float) target)
            return;

        // Bounds, crossfade and score are kept together, so the score belongs to exactly the loop
        // that would be written.
        struct Candidate
        {
            int start, end, crossfade;
            float score;
        };
        Candidate best { (int) s.loopStart, (int) s.loopEnd, s.crossfadeSamples, base };

        // Takes its bounds by value, as the seam refinement moves them. The pair is clamped again
        // afterwards and the crossfade held to half the loop, so what is scored is also valid.
        auto scoreCandidate = [&] (int p, int q, int c)
        {
            refineLoopSeam (s.audio, p, q, w.startLow, w.endHigh - 2, p + 2, w.endHigh);
            const int p2 = clampi (p, w.startLow, w.endHigh - 2);
            const int q2 = clampi (q, p2 + 2, w.endHigh);
            const int c2 = clampi (c, 0, std::max (q2 - p2, 1) / 2);
            return Candidate { p2, q2, c2,
                               computeSeamlessMatchScore (s.audio, p2, q2, s.rootNote, c2, isFlux, s.sampleRate) };
        };

        LoopWindows c = w;
        mapToEasyRangeWhenLocked (s, c);
        auto options = freshSearch (s, c.startLow, c.endHigh, 100, false, true, args.algorithm);
        const float f0 = referenceFrequency (f.refRoot);
        if (isFlux && f0 > 0.000001f)
        {
            // Ties the search to the phase and period of the reference. At 48000 Hz and root 41
            // the period is about 550 frames.
            options.phaseAnchor = f.refLoopStart;
            options.referencePeriod = (float) (f.refSampleRate / f0);
        }
        LoopSearchResult found;
        LoopEngine::findLoop (found, s.audio, options, s.sampleRate);
        const int p = clampi (found.loopStart, w.startLow, w.endHigh - 2);
        const int q = clampi (found.loopEnd, p + 2, w.endHigh);
        const auto candidate = scoreCandidate (p, q, isFlux ? 0 : crossfadeRule (q - p, found.crossfadeSamples));
        if (candidate.score > best.score)
            best = candidate;

        // A costly last resort: 13 starts times 601 ends make 7813 scored loops per note. That is
        // why it is bound to Expert mode, three roots and a score still below the target.
        if (args.expertMode && (s.rootNote == 6 || s.rootNote == 18 || s.rootNote == 30) && best.score < (float) target)
        {
            // The centre is a copy, so the grid stays in place while gridBest changes.
            const Candidate around = best;
            Candidate gridBest = best;
            for (int ds = -6; ds <= 6; ++ds)
                for (int de = -1200; de <= 1200; de += 4)
                {
                    const int gs = clampi (around.start + ds, w.startLow, w.endHigh - 2);
                    const int ge = clampi (around.end + de, gs + 2, w.endHigh);
                    const auto g = scoreCandidate (gs, ge, isFlux ? 0 : crossfadeRule (ge - gs, around.crossfade));
                    if (g.score > gridBest.score)
                        gridBest = g;
                }
            if (gridBest.score > best.score)
                best = gridBest;
        }

        const int bestLength = best.end - best.start;
        // The gain must exceed 5 points and the length may change by about a tenth at most: a loop
        // of 1000 frames accepts 900 to 1100. This keeps the note close to the loop length it was
        // seeded with.
        if (best.score > base + 5.0f && bestLength >= (int) std::floor (0.9 * lb) && bestLength <= (int) std::ceil (1.1 * lb))
        {
            s.loopStart = best.start;
            s.loopEnd = best.end;
            s.crossfadeSamples = best.crossfade;
            setModeFields (s);
        }
    }

    // Fit of a sustain-region loop to the search range (late: the Easy Helix placement).
    void fitToSearchRange (SampleModel& s, const LoopWindows& w) const
    {
        // A range of 32 frames or fewer leaves no room to fit anything, so the loop stays as it
        // is.
        if (w.startLow + 32 >= w.endHigh)
            return;
        const int rg = w.endHigh - w.startLow;
        const bool late = args.forceHelixAssist100;
        const int a = clampi ((int) s.loopStart, w.startLow, w.endHigh - 2);
        const int e = clampi ((int) s.loopEnd, w.startLow + 2, w.endHigh);
        const bool isShort = e < w.startLow + (int) std::ceil (0.88 * rg);
        // With a range of 100000 frames from 0, a loop is refitted when it ends before 88000, is
        // shorter than 45000 or starts after 50000, or after 42000 for the late placement.
        if (isShort || e - a < std::max (256, (int) std::floor (0.45 * rg))
            || a > w.startLow + (int) std::floor ((late ? 0.42 : 0.5) * rg))
        {
            LoopSearchResult r;
            r.loopStart = (int) s.loopStart;
            r.loopEnd = (int) s.loopEnd;
            r.crossfadeSamples = s.crossfadeSamples;
            LoopEngine::fitLoopToSearchRange (r, w.startLow, w.endHigh, late);
            int end = r.loopEnd;
            // If the end was already far enough back, the fit may move the start but not pull the
            // end forward.
            if (! isShort && end < e)
                end = std::min (e, w.endHigh);
            s.loopStart = r.loopStart;
            s.loopEnd = end;
        }
        else
        {
            s.loopStart = a;
            // The late placement moves the end to at least 96 percent of the range; otherwise the
            // clamped end is kept.
            s.loopEnd = clampi (late ? std::max (std::min (w.startLow + roundi (0.96 * rg), w.endHigh), e) : e, a + 2,
                                w.endHigh);
        }
    }

    void setSeededCrossfade (SampleModel& s) const
    {
        // Depends on the loop length, so it has to be called again after each step that moves the
        // bounds. Helix loops carry no crossfade.
        s.crossfadeSamples = args.algorithm == helix ? 0 : crossfadeRule ((int) (s.loopEnd - s.loopStart), s.crossfadeSamples);
    }

    // Carries the reference loop over to one note: place it by fractions, refine the seam nearby,
    // search again in sustain mode, then repair a poor or short result. Returns whether the note
    // has a loop. It reads the facts but not the reference note, so notes can be seeded in
    // parallel.
    bool seedNote (int i, const ReferenceFacts& f)
    {
        auto& s = prepared[(size_t) i];
        const int len = lengthOf (s);
        const bool sm = sustainMode (s);

        LoopWindows w;
        if (sm)
            findSustainRegion (s.audio, w.startLow, w.startHigh, w.endLow, w.endHigh,
                               args.expertMode ? std::max (analysisLimitOf (s), 0) : 0, s.sampleRate);
        else
            w = audibleWindows (s.audio, 0, s.sampleRate);
        sustainClamp (s, w);
        mapToEasyRangeWhenLocked (s, w);

        // The reference already has its loop from searchReference and is only counted here.
        if (i == f.referenceIndex)
            return hasLoop (s);

        if (! sm)
            narrowToEasyRange (s, w);

        // Seed from the reference's fractions.
        const int s0 = roundi (f.startFraction * len), e0 = roundi (f.endFraction * len);
        // With fractions 0.4 and 0.85, a note of 50000 frames aims at 20000 and 42500. The windows
        // then decide how much of that can be kept.
        const int start = clampi (s0, w.startLow, w.startHigh);
        const int lowEnd = std::max (w.endLow, start + 2);
        int end = clampi (e0, lowEnd, w.endHigh);
        // The windows have squeezed the seed to nothing, so the end is set anew from the start
        // plus the reference's share of the length, still within the end window.
        if (end <= start + 2)
        {
            int d = roundi ((f.endFraction - f.startFraction) * len);
            if (d < 4)
                d = 3;
            end = clampi (start + d, lowEnd, w.endHigh);
        }

        // Local refinement around the seed.
        const bool wide = args.expertMode || sm;
        // The reach around the seed grows with the window and has a floor for small ones. A start
        // window of 10000 frames gives 250 either way when wide and 60 otherwise.
        const int rs = std::max (roundi ((wide ? 0.025 : 0.006) * std::max (w.startHigh - w.startLow, 1)), wide ? 8 : 4);
        const int re = std::max (roundi ((wide ? 0.035 : 0.008) * std::max (w.endHigh - w.endLow, 1)), wide ? 12 : 6);
        const int sl = clampi (start - rs, w.startLow, w.startHigh);
        const int sh = clampi (start + rs, sl, w.startHigh);
        const int el = clampi (end - re, w.endLow, w.endHigh);
        const int eh = clampi (end + re, el, w.endHigh);
        int cs = clampi (start, sl, sh);
        int ce = clampi (end, std::max (cs + 2, el), eh);
        refineLoopSeam (s.audio, cs, ce, sl, sh, std::max (cs + 2, el), eh);
        // The refinement ran in the small windows; this holds its result to the full ones, the end
        // again at least two frames behind the start.
        s.loopStart = clampi (cs, w.startLow, w.startHigh);
        s.loopEnd = clampi (ce, std::max ((int) s.loopStart + 2, w.endLow), w.endHigh);
        s.hasExistingLoop = s.loopEnd > s.loopStart;

        if (args.algorithm != flux)
        {
            const int ln = std::max ((int) (s.loopEnd - s.loopStart), 1);
            // A fraction of 0.1 in a range of 50000 frames gives 5000, cut to half the loop before
            // crossfadeRule applies its own minimum of a fifth.
            const int c = std::min (roundi (f.crossfadeFraction * std::max (w.endHigh - w.startLow, 1)), ln / 2);
            s.crossfadeSamples = crossfadeRule (ln, c);
        }
        else
        {
            s.crossfadeSamples = 0;
        }
        setModeFields (s);

        if (sm && args.algorithm != flux && s.hasExistingLoop)
        {
            searchNearLoop (s);
            if (hasLoop (s))
            {
                // Set before the fit, which passes the crossfade on to the engine, and again after
                // it, because the fit changes the length.
                setSeededCrossfade (s);
                fitToSearchRange (s, w);
                s.hasExistingLoop = s.loopEnd > s.loopStart;
                if (hasLoop (s))
                    setSeededCrossfade (s);
            }
        }

        if (sm && hasLoop (s))
            rescueLowScore (s, w, f);

        // Runs after the rescue, whose result may be shorter than the loop it replaced.
        if (sm)
            ensureMinimumLoopLength (s, w.startLow, w.startHigh, w.endLow, w.endHigh, f.refLoopLength);

        if (hasLoop (s) && ! keepsEasyHelixLockedLoop (s))
            refineExistingLoop (s, len, w.startLow, w.startHigh, w.endLow, w.endHigh, 0);

        if (args.algorithm == flux && hasLoop (s))
        {
            const float f0 = referenceFrequency (f.refRoot);
            std::optional<int> anchor;
            std::optional<float> period;
            // Anchor and period are given together or not at all; refineFluxLoopIteratively
            // ignores one without the other.
            if (f0 > 0.000001f)
            {
                anchor = f.refLoopStart;
                period = (float) (f.refSampleRate / f0);
            }
            int a = (int) s.loopStart, b = (int) s.loopEnd, crossfade = 0;
            refineFluxLoopIteratively (s.audio, s.rootNote, w.startLow, w.startHigh, w.endLow, w.endHigh, s.sampleRate,
                                       anchor, period, ! args.expertMode, args.expertMode, assist(), a, b, crossfade,
                                       &cancel);
            s.loopStart = a;
            s.loopEnd = b;
            s.crossfadeSamples = crossfade;
            s.hasExistingLoop = b > a;
        }
        return s.hasExistingLoop;
    }

    int seededPass (const ReferenceFacts& f)
    {
        // The count includes the reference, for which seedNote reports its existing loop. The
        // steps start after the n of the preparation and the one of the reference.
        std::atomic<int> done { 0 }, looped { 0 };
        runOnWorkers (pool, workers, n, cancel, [&] (int i)
        {
            if (seedNote (i, f))
                looped.fetch_add (1);
            const int d = done.fetch_add (1) + 1;
            progress.report (n + 1 + d, "Finding loops", std::min (d, std::max (n, 1)), std::max (n, 1));
            progress.requestRepaint();
        });
        return looped.load();
    }

    //==========================================================================
    // The Flux rescue: repairs of seams below 50, then a polish of every loop.
    LoopWindows rescueWindows (const SampleModel& s) const
    {
        // Works out the windows anew from the audio, as the seeded pass does not keep its own. The
        // order of clamping, narrowing and mapping is the same as there.
        LoopWindows w = audibleWindows (s.audio, 0, s.sampleRate);
        sustainClamp (s, w);
        if (! args.expertMode)
            narrowToEasyRange (s, w);
        mapToEasyRangeWhenLocked (s, w);
        return w;
    }

    // Besides the verdict it hands back the windows and the loop clamped to them, which is the
    // pair that was scored. The note itself is not changed.
    bool poorFluxSeam (const SampleModel& s, LoopWindows& w, int& start, int& end) const
    {
        w = rescueWindows (s);
        start = clampi ((int) s.loopStart, w.startLow, w.startHigh);
        end = clampi ((int) s.loopEnd, std::max (start + 2, w.endLow), w.endHigh);
        return fluxScore (s, start, end) < 50.0f;
    }

    // Runs the general loop step, then holds the result to the windows. Expert mode enforces a
    // minimum length in place of the Easy range.
    void polishFluxLoop (SampleModel& s, const ReferenceFacts& f) const
    {
        const int len = lengthOf (s);
        autoLoopSample (s, flux, assist(), args.helixBlendPreset, args.expertMode, analysisLimitOf (s));
        LoopWindows w = audibleWindows (s.audio, 0, s.sampleRate);
        sustainClamp (s, w);
        if (! args.expertMode)
            narrowToEasyRange (s, w);
        else
            ensureMinimumLoopLength (s, w.startLow, w.startHigh, w.endLow, w.endHigh, f.refLoopLength);
        refineExistingLoop (s, len, w.startLow, w.startHigh, w.endLow, w.endHigh, 0);
        s.hasExistingLoop = s.loopEnd > s.loopStart;
    }

    void fluxRescue (const ReferenceFacts& f)
    {
        const float f0 = referenceFrequency (f.refRoot);
        const auto& reference = prepared[(size_t) f.referenceIndex];
        // Copied before the passes start, because the reference is a note like the others in them
        // and a worker may change it meanwhile.
        const int startHint = hasUsableLoop (reference) ? (int) reference.loopStart : 0;

        // At most two rounds of marking and repairing, ended early when no seam is poor. The
        // polish below follows in either case, but its workers start no further item after a
        // cancel.
        for (int pass = 0; pass < 2 && ! cancel.load(); ++pass)
        {
            // One char per note and not vector<bool>, which packs several notes into one byte:
            // workers writing neighbouring flags would then race.
            std::vector<char> poor ((size_t) n, 0);
            runOnWorkers (pool, workers, n, cancel, [&] (int i)
            {
                const auto& s = prepared[(size_t) i];
                LoopWindows w;
                int a = 0, b = 0;
                poor[(size_t) i] = hasUsableLoop (s) && poorFluxSeam (s, w, a, b) ? 1 : 0;
            });
            if (std::find (poor.begin(), poor.end(), 1) == poor.end())
                break;

            runOnWorkers (pool, workers, n, cancel, [&] (int i)
            {
                if (! poor[(size_t) i])
                    return;
                auto& s = prepared[(size_t) i];
                LoopWindows w;
                int a = 0, b = 0;
                // Repeated because the marking round keeps only the flag; the repair needs the
                // windows and the clamped loop too.
                if (! poorFluxSeam (s, w, a, b))
                    return;
                std::optional<int> anchor;
                std::optional<float> period;
                // The reference is not tied to its own phase, and without a valid reference pitch
                // there is no period to follow.
                if (i != f.referenceIndex && f.refRoot >= 0 && f0 > 0.000001f)
                {
                    anchor = startHint;
                    period = (float) (f.refSampleRate / f0);
                }
                int crossfade = 0;
                refineFluxLoopIteratively (s.audio, s.rootNote, w.startLow, w.startHigh, w.endLow, w.endHigh,
                                           s.sampleRate, anchor, period, ! args.expertMode, args.expertMode, assist(), a,
                                           b, crossfade, &cancel);
                s.loopStart = a;
                s.loopEnd = b;
                s.crossfadeSamples = 0;
                s.crossfadeCurve = "linear";
                s.fluxMode = true;
                s.helixMode = s.helixManualPending = false;
                s.hasExistingLoop = b > a;
            });
        }

        runOnWorkers (pool, workers, n, cancel, [&] (int i)
        {
            auto& s = prepared[(size_t) i];
            if (! hasUsableLoop (s))
                return;
            polishFluxLoop (s, f);
            // A loop that still scores below 78 gets one more polish, starting from the result of
            // the first.
            if (fluxScore (s, (int) s.loopStart, (int) s.loopEnd) < 78.0f && ! cancel.load())
                polishFluxLoop (s, f);
        });
    }
};
} // namespace

//==============================================================================
AutosamplePlan chooseAutosamplePlan (bool loopMode, bool expertMode, int algorithm, bool easyWorkflow)
{
    // The order decides: without loops nothing else counts, and Expert mode with Helix wins over
    // the Easy workflow.
    if (! loopMode)
        return AutosamplePlan::noLoops;
    if (expertMode && algorithm == helix)
        return AutosamplePlan::expertHelixPlacement;
    if (easyWorkflow)
        return AutosamplePlan::easySeeding;
    return AutosamplePlan::reference;
}

// Must match the step numbers the passes report. For 10 notes this gives 11 without loops, 21 for
// the placement or the Easy seeding, 22 for a reference plan and 32 for one with Helix. The last
// step is the closing one.
int autosampleTotalSteps (AutosamplePlan plan, int n, int algorithm)
{
    n = std::max (n, 0);
    int perNote = 0, placement = 0;
    switch (plan)
    {
        case AutosamplePlan::noLoops: break;
        case AutosamplePlan::expertHelixPlacement: placement = n; break;
        case AutosamplePlan::easySeeding: perNote = n; break;
        case AutosamplePlan::reference:
            placement = n + 1;
            perNote = algorithm == helix ? n : 0;
            break;
    }
    return std::max (n + perNote + placement + 1, 1);
}

std::vector<int> autosampleWorkerItems (int worker, int workerCount, int n)
{
    std::vector<int> items;
    if (workerCount < 1)
        workerCount = 1;
    // Worker 1 of 3 with 8 items gets 1, 4 and 7. Taken together the workers cover each item once,
    // which is what lets them write to the notes without a lock.
    for (int i = worker; i >= 0 && i < n; i += workerCount)
        items.push_back (i);
    return items;
}

int autosampleWorkerCount (unsigned hardwareThreads)
{
    // The standard library reports 0 when the number of threads is not known, and one worker then
    // does the work.
    return hardwareThreads == 0 ? 1 : (int) std::min<unsigned> (hardwareThreads, 1024);
}

juce::String formatProgressWithEta (const juce::String& label, int itemsDone, int itemsTotal, double etaSeconds)
{
    // Rounded before it is split into minutes and seconds, so 59.6 seconds reads "1m 00s" and not
    // "60s".
    const auto seconds = (long long) std::llround (std::max (etaSeconds, 0.0));
    const int total = std::max (itemsTotal, 1);
    const int done = std::clamp (itemsDone, 0, total);
    juce::String eta;
    if (seconds < 60)
        eta = juce::String (seconds) + "s";
    else
        eta = juce::String (seconds / 60) + "m " + juce::String (seconds % 60).paddedLeft ('0', 2) + "s";
    return label + " " + juce::String (done) + "/" + juce::String (total) + "  |  ETA " + eta;
}

// At least one step, since report divides by the total.
AutosampleProgress::AutosampleProgress (int steps, Sink s, std::function<void()> repaintRequest)
    : totalSteps (std::max (steps, 1)), sink (std::move (s)), repaint (std::move (repaintRequest))
{
}

void AutosampleProgress::report (int step, const juce::String& label, int itemsDone, int itemsTotal)
{
    const double fraction = (double) std::clamp (step, 0, totalSteps) / totalSteps;
    // Workers report at the same time. The lock is held during the sink call, so the sink sees one
    // report at a time and must not call report itself, which would deadlock.
    std::lock_guard<std::mutex> l (lock);
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
    // Assumes that the remaining steps take as long as the finished ones: a quarter done after 10
    // seconds gives 30 more. At the very start there is nothing to go by, and 0 is shown.
    const double eta = fraction > 0.0001 ? (1.0 / fraction - 1.0) * elapsed : 0.0;
    if (sink)
        sink (fraction, formatProgressWithEta (label, itemsDone, itemsTotal, eta));
}

void AutosampleProgress::requestRepaint() const
{
    // Called without the lock, so the function given must bear calls from several workers at once.
    if (repaint)
        repaint();
}

//==============================================================================
int chooseReferenceNoteIndex (const std::vector<SampleModel>& samples)
{
    // Finds the note whose root is closest to 41 within the bounds, or -1 if none lies inside. On
    // a tie the earlier note wins, since only a smaller distance replaces the best.
    auto closest = [&] (int low, int high)
    {
        int best = -1, bestDistance = INT_MAX;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const int root = samples[i].rootNote;
            if (root < low || root > high)
                continue;
            const int d = std::abs (root - 41);
            if (d < bestDistance)
            {
                best = (int) i;
                bestDistance = d;
            }
        }
        return best;
    };
    // Roots 36 to 47 come first, then any known root. With only 30 and 48 the second search picks
    // 48, which is 7 away instead of 11. If no root is known, or the list is empty, the result is
    // 0, so the caller checks for an empty list itself.
    if (const int i = closest (36, 47); i >= 0)
        return i;
    if (const int i = closest (0, INT_MAX); i >= 0)
        return i;
    return 0;
}

int seededScoreTarget (int rootNote, int referenceRoot)
{
    const bool rooted = rootNote >= 0 && rootNote <= 127 && referenceRoot >= 0 && referenceRoot <= 127;
    // Without two valid roots the notes count as equally high, which makes 64 the usual target.
    const int offset = rooted ? rootNote - referenceRoot : 0;
    // The first match counts. With the reference at 41, root 65 needs 78, root 53 needs 72, root
    // 48 needs 70 for being a multiple of 12, root 45 needs 64 and root 30 needs 50.
    if (offset >= 24)
        return 78;
    if (offset >= 12)
        return 72;
    if (rootNote >= 0 && rootNote % 12 == 0)
        return 70;
    if (std::abs (offset) < 10)
        return 64;
    return 50;
}

// Lengthens a loop that is too short, first at its end and then at its start, within the windows.
// It does not shorten a loop that is long enough, and it leaves loops alone whose bounds were set
// by hand.
void ensureMinimumLoopLength (SampleModel& s, int startLow, int startHigh, int endLow, int endHigh,
                              double referenceLoopLength)
{
    if (s.loopBoundsAuthority != 0 || ! hasLoop (s))
        return;
    const int len = lengthOf (s);
    int span = endHigh - startLow;
    if (span < 3)
        span = 2;
    // The larger of 45 percent of the note and 40 percent of the reference loop. The need below is
    // then held to what the search range can offer.
    int target = std::max ((int) std::floor (0.45 * len), roundi (0.4 * std::max (referenceLoopLength, 1.0)));
    if (target < 4)
        target = 3;
    int need = span - 2;
    if (need < 4)
        need = 3;
    need = std::min (need, target);

    int start = (int) s.loopStart, end = (int) s.loopEnd;
    if (end - start >= need)
        return;
    const int deficit = need - (end - start);
    // Example: loop 40000-60000, need 45000, range 30000-80000. Of the missing 25000 frames the
    // end takes 20000 up to the range limit and the start gives the other 5000, which makes
    // 35000-80000.
    const int outEnd = std::min (std::max (endHigh - end, 0), deficit);
    end += outEnd;
    int left = deficit - outEnd;
    const int inStart = std::min (std::max (start - startLow, 0), left);
    start -= inStart;
    left -= inStart;
    if (left > 0)
        end = std::min (end + left, std::max (endHigh, end));

    // The lengthened loop goes back into the start and end windows, which may take away part of
    // the gain. If hardly anything is left, the note keeps its old loop.
    const int ns = clampi (start, startLow, startHigh);
    const int ne = std::max (std::min (std::max (end, start + 2), endHigh), std::max (endLow, ns + 2));
    if (ne <= ns + 2)
        return;
    s.loopStart = ns;
    s.loopEnd = ne;
    s.hasExistingLoop = true;
    // Only a loop with neither mode flag set has a crossfade that must follow the new length.
    if (! s.fluxMode && ! s.helixMode)
        s.crossfadeSamples = crossfadeRule (ne - ns, s.crossfadeSamples);
}

void seedEasyLoop (SampleModel& s, double startPercent, double endPercent, int algorithm, int assist)
{
    const int len = lengthOf (s);
    // Percentages refer to the last frame: 40 and 85 percent of 10001 frames give 4000 and 8500.
    // The start stops three frames before the length, so a loop of two frames still fits.
    const int start = std::max (std::min (roundi (startPercent / 100.0 * (len - 1)), len - 3), 0);
    const int end = std::max (std::min (roundi (endPercent / 100.0 * (len - 1)), len - 1), start + 2);
    s.loopStart = start;
    s.loopEnd = end;
    s.hasExistingLoop = true;
    s.loopBoundsAuthority = 0;
    s.crossfadeSamples = 0;
    s.helixManualPending = false;
    s.crossfadeCurve = "linear";
    s.fluxMode = algorithm == flux;
    s.helixMode = algorithm == helix;
    if (algorithm == helix)
    {
        s.helixAssistPercent = assist;
        s.helixBlendPreset = 3;
    }
    s.helixLastActionLoopStart = start;
    s.helixLastActionLoopEnd = end;
}

bool placeDraftHelixLoop (SampleModel& s, int assist, int blend)
{
    // A one-shot is not looped and keeps its fields as they are; false keeps it out of the count.
    if (s.oneShot)
        return false;
    const int len = lengthOf (s);
    const int limit = analysisLimitOf (s);
    // Bounded by the audio actually present as well as by the limit, because the positions below
    // index into it.
    const int n = std::min (limit > 0 ? limit : INT_MAX, std::max (s.audio.getNumSamples(), 2));
    const auto audible = findAudibleRange (s.audio, limit > 0 ? limit : 0, s.sampleRate);
    const int a0 = clampi (audible.first, 0, n - 2);
    const int a1 = clampi (audible.second, a0 + 2, n - 1);
    const int width = std::max (a1 - a0, 8);
    // Windows as shares of the audible part: 0 to 100000 gives 35000-50000 for the start and
    // 75000-90000 for the end. The loop below is then put at 39500 and 87000.
    int sl = clampi (a0 + roundi (0.35 * width), a0, a1 - 2);
    int sh = clampi (a0 + roundi (0.5 * width), sl, a1 - 2);
    int el = clampi (a0 + roundi (0.75 * width), sh + 2, a1 - 1);
    int eh = clampi (a0 + roundi (0.9 * width), el, a1 - 1);

    const int l = std::max (s.autosampleSustainSamples > 0 && s.autosampleSustainSamples < len - 1
                                ? s.autosampleSustainSamples
                                : len - 1,
                            1);
    // The windows are pulled in front of the sustain end, in an order that keeps the end window at
    // least two frames behind the start window.
    sl = std::min (sl, l - 1);
    sh = std::max (std::min (sh, l - 1), sl);
    el = std::max (std::min (el, l), sh + 2);
    eh = std::max (std::min (eh, l), el);
    if (s.autosampleLockedOutputSamples > 0)
        mapHelixEasyRangeToSample (&s, len, sl, sh, el, eh);

    s.loopStart = clampi (roundi (sl + 0.3 * (sh - sl)), sl, sh);
    s.loopEnd = clampi (roundi (el + 0.8 * (eh - el)), std::max (el, (int) s.loopStart + 2), eh);
    s.hasExistingLoop = true;
    s.crossfadeSamples = 0;
    s.fluxMode = s.helixMode = false;
    // Marks the loop as a draft. Neither mode flag is set yet, and the per-note pass skips a note
    // in this state.
    s.helixManualPending = true;
    s.helixAssistPercent = assist;
    s.helixBlendPreset = blend;
    if (s.autosampleLockedOutputSamples > 0)
    {
        // Cleared before the mapping call, so the note enters it with the bounds counted as set by
        // the algorithm.
        s.loopBoundsAuthority = 0;
        mapHelixReferenceRange (s, len);
    }
    s.helixLastActionLoopStart = s.loopStart;
    s.helixLastActionLoopEnd = s.loopEnd;
    return true;
}

float fluxRescueMargin (float best)
{
    // While the seam is poor, almost any gain is taken; from 50 on a tiny improvement is not worth
    // moving the loop for.
    return best < 50.0f ? 0.0001f : 0.02f;
}

float refineFluxLoopIteratively (const juce::AudioBuffer<float>& audio, int rootNote, int startLow, int startHigh,
                                 int endLow, int endHigh, double sampleRate, std::optional<int> referenceLoopStart,
                                 std::optional<float> referencePeriod, bool easyPlacement, bool fitToRange,
                                 int helixAssistPercent, int& start, int& end, int& crossfade,
                                 const std::atomic<bool>* cancel)
{
    auto score = [&] (int a, int b) { return computeSeamlessMatchScore (audio, a, b, rootNote, 0, true, sampleRate); };
    // The starting loop is clamped before it is scored, so the result lies in the windows even if
    // no attempt beats it.
    int m = clampi (start, startLow, startHigh);
    int o = clampi (end, std::max (m + 2, endLow), endHigh);
    float best = score (m, o);

    // Usually two attempts or a few more: from the second one on it stops as soon as the score
    // reaches 50, and 14 is the limit for stubborn seams.
    for (int attempt = 0; attempt < 14; ++attempt)
    {
        if (cancel != nullptr && cancel->load())
            break;
        FindLoopOptions options;
        options.xrayBalance = 0.7f;
        if (rootNote >= 0)
            options.rootNote = rootNote;
        options.searchStart = startLow;
        options.searchEnd = endHigh;
        // Each attempt searches close to the best loop so far, not to the last one tried, so a
        // poor attempt does not lead the next astray.
        options.currentLoopStart = m;
        options.currentLoopEnd = o;
        if (referenceLoopStart.has_value() && referencePeriod.has_value())
        {
            options.phaseAnchor = referenceLoopStart;
            options.referencePeriod = referencePeriod;
        }
        options.helixAssistPercent = helixAssistPercent;
        options.localWindowFraction = 0.04f;
        options.tightLocalWindow = true;
        options.preferLongLoop = easyPlacement;
        options.fitToSearchRange = fitToRange;
        options.algorithm = FindLoopOptions::Algorithm::Flux;
        LoopSearchResult found;
        LoopEngine::findLoop (found, audio, options, sampleRate);

        int s = clampi (found.loopStart, startLow, startHigh);
        int e = clampi (found.loopEnd, std::max (s + 2, endLow), endHigh);
        refineLoopSeam (audio, s, e, startLow, startHigh, std::max (s + 2, endLow), endHigh);
        // Clamped again because the seam refinement may have moved the pair, and the score must
        // belong to the loop that is kept.
        s = clampi (s, startLow, startHigh);
        e = clampi (e, std::max (s + 2, endLow), endHigh);
        const float candidate = score (s, e);
        if (candidate > best + fluxRescueMargin (best))
        {
            m = s;
            o = e;
            best = candidate;
        }
        if (attempt >= 1 && best >= 50.0f)
            break;
    }
    // Written once at the end, so a cancel still leaves the best loop found up to then.
    start = m;
    end = o;
    crossfade = 0;
    return best;
}

//==============================================================================
std::optional<AutosampleJobResult> autosampleImportJob (const AutosampleJobArguments& args,
                                                           const std::atomic<bool>& cancel,
                                                           AutosampleProgress& progress)
{
    // Missing samples count as an empty list, and the job then returns an empty result.
    const int n = args.samples != nullptr ? (int) args.samples->size() : 0;
    const auto plan = chooseAutosamplePlan (args.loopMode, args.expertMode, args.algorithm, args.easyWorkflow);
    // Given its full size before any worker starts and not resized later, since workers and
    // references in the passes rely on the elements staying in place.
    std::vector<SampleModel> prepared ((size_t) n);
    Job job { args, cancel, progress, prepared, n,
              args.workerCount > 0 ? args.workerCount : autosampleWorkerCount (std::thread::hardware_concurrency()) };

    AutosampleJobResult result;
    result.loopMode = args.loopMode;
    result.algorithm = args.algorithm;
    result.forceHelixAssist100 = args.forceHelixAssist100;

    ReferenceFacts facts;
    if (plan == AutosamplePlan::reference && n > 0)
    {
        // Must come before the preparation, which moves the notes out of args.samples and leaves
        // no roots there to choose from.
        facts.referenceIndex = result.referenceIndex = chooseReferenceNoteIndex (*args.samples);
        job.prepareAlongsideReferenceSearch (facts);
    }
    else
    {
        job.prepare();
    }

    double easyStart = 40.0, easyEnd = 85.0;
    if (plan == AutosamplePlan::easySeeding && ! cancel.load())
    {
        readHelixEasyRangePercents (easyStart, easyEnd);
        progress.report (n, "Seeded loops (" + juce::String (roundi (easyStart)) + "%-" + juce::String (roundi (easyEnd)) + "%)",
                         n, n);
    }
    // The workers stop early on a cancel, so some notes may be unprepared; no result is given
    // instead of a partial one.
    if (cancel.load())
        return std::nullopt;

    switch (plan)
    {
        case AutosamplePlan::noLoops:
            break;

        case AutosamplePlan::expertHelixPlacement:
            result.loopedCount = job.placementPass();
            if (cancel.load())
                return std::nullopt;
            break;

        case AutosamplePlan::easySeeding:
        {
            const int assist = args.forceHelixAssist100 ? 100 : args.helixAssistPercent;
            for (auto& s : prepared)
                seedEasyLoop (s, easyStart, easyEnd, args.algorithm, assist);
            // Every note counts as looped here, since seedEasyLoop sets a loop on each.
            result.loopedCount = n;
            if (cancel.load())
                return std::nullopt;
            job.perNotePass (0);
            break;
        }

        case AutosamplePlan::reference:
        {
            if (n == 0)
                break;
            // False means that the X-ray reference goes to all notes: the seeded pass is left out,
            // and the result names the index to apply.
            if (! job.seedsFromReference (facts, result.loopedCount, result.applyToAllReferenceIndex))
                break;
            result.loopedCount = job.seededPass (facts);
            if (args.algorithm == flux)
                job.fluxRescue (facts);
            if (cancel.load())
                return std::nullopt;
            // The reference and seeded steps came before, hence the offset. autosampleTotalSteps
            // counts this pass for Helix only.
            if (args.algorithm == helix)
                job.perNotePass (n + 1);
            break;
        }
    }

    // A cancel from here on suppresses the closing report, but the finished notes are still
    // returned.
    if (! cancel.load())
    {
        // One short of the total, so the display does not reach 100 percent while the editor is
        // still to be prepared.
        progress.report (progress.getTotalSteps() - 1, "Preparing editor", 1, 1);
        progress.requestRepaint();
    }
    result.samples = std::move (prepared);
    return result;
}

// Case and outer blanks do not matter. An unknown name falls back to Helix, and exactHelix lets
// the caller tell that from a name that really said so.
int autosampleAlgorithmFromName (const juce::String& name, bool& exactHelix)
{
    const auto n = name.trim().toLowerCase();
    exactHelix = n == "helix";
    if (n == "flux")
        return flux;
    if (n == "xray")
        return xray;
    return helix;
}
