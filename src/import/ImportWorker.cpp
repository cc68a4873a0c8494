/*
 * Prepares the samples of one import, gives them loops and packs the result with its counts and
 * failures. runImportWorker fixes a processing order, moves each sample out of the input, and
 * stores it in a result slot numbered by its place in that order, so parallel tasks need no lock
 * for results. For Flux the first sample runs alone, and its loop job is then copied for the
 * others. When the tasks are finished the slots are gathered, loop lengths evened out and the
 * mapping assigned. The cancel flag is read before each sample and at two later points.
 */
#include "import/ImportWorker.h"

#include "settings/AppSettings.h"
#include "jobs/ImportLoopAnalysis.h"
#include "jobs/LoopJobPool.h"
#include "model/SampleMapping.h"
#include "model/SliceSourceLoop.h"
#include "model/SourceAudio.h"
#include "import/LeadingSilence.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace
{
constexpr int fluxAlgorithm = 0;
constexpr int helixAlgorithm = 2;

// A loop a preset gave is kept inside the audio, as the audio loader keeps a
// file's loop: start within 0..length-1, end within 0..length, none when empty.
void clampLoopIntoSample (SampleModel& s)
{
    if (! s.hasExistingLoop)
        return;
    // With 1000 frames, a loop 1200..1500 becomes 999..1000 and stays. With no audio both ends
    // become 0, and the test below drops the loop.
    const auto length = s.audio.getNumSamples();
    s.loopStart = juce::jlimit<juce::int64> (0, std::max (length, 1) - 1, s.loopStart);
    s.loopEnd = juce::jlimit<juce::int64> (0, length, s.loopEnd);
    if (s.loopEnd <= s.loopStart)
    {
        s.loopStart = s.loopEnd = 0;
        s.hasExistingLoop = s.preserveExistingLoop = false;
    }
}

bool isSoundFontSample (const SampleModel& s)
{
    return s.format.equalsIgnoreCase ("sf2");
}

// Settles the loop without any search: a loop from the preset is kept, otherwise one is made over
// the sample. The import mode plays no part here.
void prepareSoundFontSample (SampleModel& s, bool removeSilence)
{
    if (removeSilence)
        removeLeadingSilence (s);
    // Copied before a loop may be made below, so a made loop has hasExistingLoop set but
    // preserveExistingLoop false.
    s.preserveExistingLoop = s.hasExistingLoop;
    s.helixMode = s.helixManualPending = false;
    s.crossfadeSamples = 0;
    if (s.hasExistingLoop)
    {
        s.fluxMode = s.loopEnd > s.loopStart;
        if (s.fluxMode)
            s.crossfadeCurve = "linear";
    }
    else
    {
        s.fluxMode = false;
        if (s.length >= 3)
        {
            // A SoundFont sample without a loop plays its whole length as one.
            s.loopStart = 0;
            // A sample of 3 frames gets the loop 0..2; shorter ones stay without a loop.
            s.loopEnd = s.length - 1;
            s.hasExistingLoop = true;
            s.fluxMode = true;
        }
    }
}

// Cuts the lead-in before the zero tail, then may take a loop from the file an EXS slice came
// from.
void prepareAudioSample (SampleModel& s, bool removeSilence)
{
    if (removeSilence)
        removeLeadingSilence (s);
    trimTrailingZeroFrames (s);

    const auto& source = s.audioFile;
    // A source with "consolidated" anywhere in its file name, in any case, is passed over, as is
    // one that no longer exists.
    if (s.importExsSource && source.getFullPathName().isNotEmpty() && source.existsAsFile()
        && ! source.getFileName().containsIgnoreCase ("consolidated"))
        applySourceLoopToSlice (s, source, s.importExsSliceStartInSource);
}

// Runs after prepareAudioSample, so it also discards a loop that was just taken from the slice's
// source. It leaves the oneShot flag alone.
void makeOneShot (SampleModel& s)
{
    s.crossfadeSamples = 0;
    s.hasExistingLoop = s.preserveExistingLoop = false;
    s.loopStart = s.loopEnd = 0;
}

// Counts finished tasks; the worker waits for all of them.
class Countdown
{
public:
    explicit Countdown (int n) : remaining (n) {}

    void done()
    {
        // Notifying while the lock is held keeps the waiter from returning, and destroying this
        // object, in the middle of the call.
        std::lock_guard<std::mutex> lock (mutex);
        if (--remaining <= 0)
            zero.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The condition is tested before sleeping, so tasks that all finished before the wait
        // began are not missed.
        zero.wait (lock, [this] { return remaining <= 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable zero;
    int remaining;
};
} // namespace

double importProgressFraction (int done, int total) noexcept
{
    // A total of 0 counts as 1, which avoids dividing by zero.
    const int t = std::max (1, total);
    return (double) juce::jlimit (0, t, done) / (double) t;
}

juce::String formatImportProgressText (const juce::String& phase, int done, int total, double elapsedSeconds)
{
    const int t = std::max (1, total);
    const int d = juce::jlimit (0, t, done);
    const double p = importProgressFraction (d, t);
    // Assumes the remaining samples take as long on average as the finished ones: 3 of 12 after 10
    // s gives (4 - 1) x 10 = 30 s. Before anything is done the estimate is 0.
    const double eta = p > 0.0001 ? (1.0 / p - 1.0) * elapsedSeconds : 0.0;
    const auto s = (juce::int64) std::llround (std::max (eta, 0.0));

    juce::String time;
    if (s < 60)
        time << s << "s";
    else
        time << s / 60 << "m " << juce::String (s % 60).paddedLeft ('0', 2) << "s";

    return phase + " " + juce::String (d) + "/" + juce::String (t) + "  |  ETA " + time;
}

std::vector<int> importProcessingOrder (const std::vector<SampleModel>& samples, int algorithm)
{
    const int n = (int) samples.size();
    std::vector<int> order;
    order.reserve ((size_t) n);

    int reference = -1;
    if (algorithm == fluxAlgorithm && n >= 2)
    {
        // Octave bands nearest the middle of the keyboard first.
        for (const int band : { 4, 5, 3, 6, 2, 7, 1, 8, 9, 10, 0 })
        {
            for (int i = 0; i < n && reference < 0; ++i)
            {
                const int root = samples[(size_t) i].rootNote;
                // The range test comes first because integer division truncates toward zero: a
                // root of -1 would otherwise match band 0. Roots 50 and 60 fall in bands 4 and 5,
                // so 50 wins wherever it stands in the list.
                if (root >= 0 && root <= 127 && root / 12 == band)
                    reference = i;
            }
            if (reference >= 0)
                break;
        }
    }

    if (reference >= 0)
        order.push_back (reference);
    // Roots 60, 30, 50 give the order 2, 0, 1; without a reference this is the plain index order.
    for (int i = 0; i < n; ++i)
        if (i != reference)
            order.push_back (i);
    return order;
}

ImportOutcome runImportWorker (std::vector<SampleModel>& samples, const ImportWorkerOptions& options,
                               const std::atomic<bool>& cancel, const ImportProgressCallback& progress)
{
    const auto startTime = std::chrono::steady_clock::now();

    ImportOutcome outcome;
    outcome.mode = options.mode;
    outcome.existingLoopCount = options.existingLoopCount;
    outcome.algorithm = options.algorithm;
    outcome.isHelix = options.algorithm == helixAlgorithm;
    outcome.generation = options.generation;
    outcome.failures = options.readFailures;

    const int n = (int) samples.size();
    const auto order = importProcessingOrder (samples, options.algorithm);

    ImportLoopJob job;
    // One Shot also becomes 1 here, but its samples never reach the loop analysis that reads the
    // job.
    job.mode = options.mode == 0 ? 0 : 1;
    job.algorithm = options.algorithm;
    job.expertMode = options.expertMode;
    job.helixAssistPercent = options.helixAssistPercent;
    job.helixBlendPreset = options.helixBlendPreset;

    // Both vectors have their full size before any task starts, so tasks write to different
    // elements and nothing is reallocated under them.
    std::vector<std::optional<SampleModel>> results ((size_t) n);
    std::vector<juce::String> failureReasons ((size_t) n);
    std::atomic<int> analysed { 0 };
    std::atomic<int> done { 0 };
    std::mutex progressMutex;

    // One position of the order; each call gets its own loop job so parallel
    // samples share only what the first sample fixed (the Flux reference).
    auto process = [&] (int k, ImportLoopJob& loopJob)
    {
        // A sample not yet started stays in the input, and its slot stays empty without a failure
        // reason.
        if (cancel.load())
            return;

        const auto i = (size_t) order[(size_t) k];
        SampleModel s = std::move (samples[i]);
        s.helixManualPending = false;
        // Must come before the preparation, which shifts or keeps the loop and relies on its
        // bounds.
        clampLoopIntoSample (s);
        const bool soundFont = isSoundFontSample (s);
        try
        {
            if (soundFont)
            {
                prepareSoundFontSample (s, options.removeLeadingSilence);
            }
            else
            {
                prepareAudioSample (s, options.removeLeadingSilence);
                if (options.mode == 2)
                    makeOneShot (s);
                else
                    analyseImportedSampleLoop (s, loopJob, k);
            }
            results[(size_t) k] = std::move (s);
        }
        catch (const std::exception& e)
        {
            // One bad sample costs only its own slot; the others go on. The text is never empty,
            // since it holds at least the colon, so the gathering step recognises it.
            failureReasons[(size_t) k] = s.fileName + ": " + e.what();
        }

        // Failed samples count as finished too, so the progress can still reach the total.
        const int finished = ++done;
        if (progress)
        {
            const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
            const auto text = formatImportProgressText (soundFont ? "Importing SoundFont" : "Import/Analysis",
                                                        finished, n, elapsed);
            std::lock_guard<std::mutex> lock (progressMutex);
            progress (importProgressFraction (finished, n), text);
        }
    };

    auto processWithOwnJob = [&] (int k)
    {
        auto local = job;
        // The copy carries what the first Flux sample left in the job, including its count.
        // Without the reset that first analysis would be added again for each later sample.
        local.analysedCount = 0;
        process (k, local);
        analysed += local.analysedCount;
    };

    int firstParallel = 0;
    // The first sample works on the shared job itself, and must be finished before that job is
    // copied for the others.
    if (n > 0 && options.algorithm == fluxAlgorithm && options.mode != 2)
    {
        // Later Flux loops line up with the first sample's loop.
        process (0, job);
        analysed += job.analysedCount;
        firstParallel = 1;
    }

    // The loop search reads settings; open them here, not racing on the pool.
    getUserSettings();

    // No more threads than samples left: 12 Flux samples with a thread count of 16 leave 11 after
    // the first, so 11 threads.
    const int threads = std::min (options.threadCount > 0 ? options.threadCount : LoopJobPool::defaultThreadCount(),
                                  std::max (1, n - firstParallel));
    if (threads <= 1 || n - firstParallel <= 1)
    {
        for (int k = firstParallel; k < n; ++k)
            processWithOwnJob (k);
    }
    else
    {
        // Declared before the pool, so it is destroyed after the pool whose tasks refer to it.
        Countdown countdown (n - firstParallel);
        LoopJobPool pool (threads);
        try
        {
            for (int k = firstParallel; k < n; ++k)
                pool.submit ([&, k]
                             {
                                 // Counted down however the task ends, or the wait never returns.
                                 struct CountOnExit
                                 {
                                     Countdown& countdown;
                                     ~CountOnExit() { countdown.done(); }
                                 } countOnExit { countdown };
                                 processWithOwnJob (k);
                             });
            // The results, the job and the counters are locals captured by reference, so the
            // function must not go on while a task runs.
            countdown.wait();
        }
        catch (const std::system_error&)
        {
            // Not a single thread could start (the pool dropped the queue): run here.
            for (int k = firstParallel; k < n; ++k)
                processWithOwnJob (k);
        }
    }

    // Samples enter the outcome only at the very end, so both cancelled returns leave it without
    // any.
    if (cancel.load())
    {
        outcome.cancelled = true;
        return outcome;
    }

    std::vector<SampleModel> processed;
    processed.reserve ((size_t) n);
    // Walking the slots by position restores the processing order, whichever task finished first.
    for (int k = 0; k < n; ++k)
    {
        if (results[(size_t) k])
            processed.push_back (std::move (*results[(size_t) k]));
        else if (failureReasons[(size_t) k].isNotEmpty())
            outcome.failures.add (failureReasons[(size_t) k]);
    }

    // Replaces the first sample's count with the total over all jobs, which the outcome reports
    // below.
    job.analysedCount = analysed.load();
    harmonizeImportedLoopLengths (processed, job);
    assignSampleMapping (processed);

    if (cancel.load())
    {
        outcome.cancelled = true;
        return outcome;
    }

    outcome.importedCount = (int) processed.size();
    outcome.analysedCount = job.analysedCount;
    outcome.samples = std::move (processed);
    return outcome;
}
