/*
 * Converts the included samples one after another, then passes the whole set to writeSoundFont2 in
 * a single call, so a cancel or an empty set ends the run before the target file is touched. The
 * job entry point fills a request from the export options, runs the conversion and maps its result
 * to an outcome. The two share one atomic flag: the job's progress callback raises it and the
 * conversion loop reads it before each copy. Rate and bit depth both follow from the format id,
 * but a bank has one depth, so a single sample that needs 24 bits makes the whole bank 24-bit.
 */
#include "export/SoundFont2ExportRun.h"

#include "export/ExportResample.h"
#include "export/ExportTargets.h"

#include <algorithm>
#include <cmath>

namespace
{
// Averages the channels: each is added with a gain of 1 / channels, so 0.8 and 0.4 give 0.6 and
// the mix never peaks above the loudest channel. The buffer has to be cleared first because
// addFrom sums into what is there.
juce::AudioBuffer<float> monoMixOf (const juce::AudioBuffer<float>& in)
{
    juce::AudioBuffer<float> out (1, in.getNumSamples());
    out.clear();
    for (int c = 0; c < in.getNumChannels(); ++c)
        out.addFrom (0, 0, in, c, 0, in.getNumSamples(), 1.0f / (float) in.getNumChannels());
    return out;
}

// Id 4 keeps each sample's own rate, so the 44100 it falls through to here is replaced inside the
// conversion loop.
double formatRate (int f)
{
    if (f == 7) return 22050.0;
    if (f == 8) return 11025.0;
    if (f == 2 || f == 3) return 48000.0;
    return 44100.0;
}
} // namespace

SoundFont2ExportResult runSoundFont2ExportCopies (std::vector<SampleModel> all, const SoundFont2ExportRequest& request,
                                                  const std::atomic<bool>& cancel, const std::function<void (double)>& progress)
{
    SoundFont2ExportResult result;
    std::vector<SampleModel> copies;
    // The vector came in by value, so its entries can be moved from; nothing reads them
    // afterwards.
    for (auto& s : all)
        if (s.includeInExport)
            copies.push_back (std::move (s));
    if (copies.empty())
    {
        result.statusText = "SF2 export: no samples to write.";
        return result;
    }

    const auto f = request.audioFormatId;
    const auto formatR = formatRate (f);
    bool deep = false;
    double reportedRate = 0.0;
    for (size_t i = 0; i < copies.size(); ++i)
    {
        if (cancel.load())
        {
            result.cancelled = true;
            result.statusText = "SF2 export cancelled.";
            return result;
        }
        auto& s = copies[i];
        if (request.mono)
        {
            // Audio and rendered loop are mixed separately, so that their shapes still match in
            // the test below and the rendered version stays usable.
            if (s.audio.getNumChannels() >= 2)
                s.audio = monoMixOf (s.audio.read());
            if (s.renderedLoop.getNumChannels() >= 2)
                s.renderedLoop = monoMixOf (s.renderedLoop.read());
            s.numberOfChannels = s.audio.getNumChannels();
        }
        // The rendered loop stands in for the audio only when channels and frames agree; otherwise
        // the loop points, which count frames of the audio, would not fit it.
        const bool useRendered = s.renderedLoop.getNumChannels() == s.audio.getNumChannels()
                              && s.renderedLoop.getNumSamples() == s.audio.getNumSamples() && s.audio.getNumSamples() > 0;
        // A copy of its own: the sample's audio may be a view of a shared source.
        juce::AudioBuffer<float> work;
        work.makeCopyOf (useRendered ? s.renderedLoop.read() : s.audio.read());
        if (work.getNumSamples() > 0 && work.getNumChannels() > 0)
        {
            const auto source = s.sampleRate > 0.0 ? s.sampleRate : 44100.0;
            auto target = formatR;
            if (f == 4)
            {
                // At the original rate 16 bits are enough only for a lossless import of a known
                // depth below 24. An unknown depth (0) or any other origin switches the bank to 24
                // bits.
                target = source;
                if (! (s.importDirectFromLosslessUpload && s.importSourceFileBitsPerSample >= 1 && s.importSourceFileBitsPerSample <= 23))
                    deep = true;
            }
            else if (f == 2 || f == 5)
                deep = true;

            if (std::abs (target - source) > 0.001)
            {
                work = resampleAudioBuffer (work, source, target);
                // Positions scale by target / source: from 96000 to 48000 Hz, q is 0.5 and a loop
                // of 1001..2001 becomes 500..1000. The end is kept at least one frame after the
                // start and both are held inside the new length, so rounding cannot empty a loop.
                // A crossfade that shrinks below one frame becomes 0.
                const auto q = target / source;
                const auto p = (juce::int64) work.getNumSamples();
                const auto crossfade = (int) std::floor (s.crossfadeSamples * q);
                s.crossfadeSamples = crossfade < 1 ? 0 : crossfade;
                const auto ls = std::max<juce::int64> (0, (juce::int64) std::floor ((double) s.loopStart * q));
                const auto le = std::max<juce::int64> (ls + 1, (juce::int64) std::floor ((double) s.loopEnd * q));
                s.loopEnd = std::min (p, le);
                s.loopStart = std::min (std::max<juce::int64> (p, 1) - 1, ls);
            }
            s.sampleRate = target;
            s.length = work.getNumSamples();
            s.numberOfChannels = work.getNumChannels();
            // Both buffers get the converted audio, so the writer finds equal shapes and writes
            // the same frames whichever it picks. The copy has to come before the move empties
            // work.
            s.renderedLoop = juce::AudioBuffer<float> (work);
            s.audio = std::move (work);
            // The status line can name one rate only: that of the first copy with audio, even if
            // others keep a different one.
            if (reportedRate <= 0.0)
                reportedRate = target;
        }
        if (progress)
            progress ((double) (i + 1) / (double) copies.size());
    }

    SoundFont2ExportOptions options;
    options.bankName = request.baseName.isNotEmpty() ? request.baseName : "Brindlex Bank";
    options.software = "Brindlex 2.1.0";
    options.engine = "EMU8000";
    options.write24Bit = deep;
    options.useAudioFileNames = true;
    options.loopOnRelease = request.loopOnRelease;

    juce::String error;
    int zones = 0, omitted = 0;
    if (! writeSoundFont2 (request.file, copies, options, error, &zones, &omitted))
    {
        result.statusText = "SF2 export failed: " + error;
        result.alertTitle = "SF2 export failed";
        result.alertText = error;
        result.alertIsWarning = true;
        return result;
    }

    result.ok = true;
    const auto bits = juce::String (deep ? 24 : 16);
    const auto rate = (int) std::lround (reportedRate > 0.0 ? reportedRate : (f == 4 ? 0.0 : formatR));
    auto text = "SF2 exported: " + request.file.getFileName() + "  (" + juce::String (zones) + " zones";
    if (rate >= 1)
        text << ", " << rate << " Hz / " << bits << "-bit";
    else if (f == 4)
        text << ", original rate / " << bits << "-bit";
    text << ")";
    if (omitted > 0)
    {
        text << "  |  " << omitted << " Round-Robin take(s) omitted (SF2 has no RR layers; kept first take per note/velocity).";
        result.alertTitle = "SF2 Round Robin";
        result.alertText = juce::String (omitted)
                         + " Round-Robin variant(s) were omitted because SoundFont 2 cannot store alternating takes on the same note/velocity.\n\n"
                           "The first take per note/velocity was kept. For full Round Robin, export SFZ, EXS, Decent Sampler, or a device format that supports RR.";
    }
    result.statusText = text;
    return result;
}

ExportOutcome runSoundFont2ExportJob (std::vector<SampleModel> samples, const ExportJobOptions& options,
                                      const ExportProgressCallback& progress, const ExportCancelToken* cancel)
{
    SoundFont2ExportRequest request;
    request.file = options.chosenLocation;
    request.baseName = exportDefaultBaseName (options.patchNameText, samples, true);
    request.audioFormatId = options.audioFormatId;
    request.mono = options.mono;
    request.loopOnRelease = options.oneShotReleaseTail;

    // The cancel token is polled through a flag the run can read.
    std::atomic<bool> cancelled { cancel != nullptr && cancel->isCancelled() };
    // Counted before the samples are moved away; the total also tells a skipped job from a failed
    // one at the end.
    const auto total = (int) std::count_if (samples.begin(), samples.end(), [] (const SampleModel& s) { return s.includeInExport; });
    const auto result = runSoundFont2ExportCopies (std::move (samples), request, cancelled, [&] (double fraction)
    {
        // This callback is passed even when the caller wants no progress, because it is where the
        // token is polled. A cancel seen after one copy stops the run before the next; after the
        // last copy the bank is still written.
        if (cancel != nullptr && cancel->isCancelled())
            cancelled = true;
        if (progress)
        {
            ExportProgress p;
            p.samplesTotal = total;
            p.samplesDone = (int) std::lround (fraction * total);
            p.fraction = fraction;
            p.text = "Converting " + juce::String (p.samplesDone) + " of " + juce::String (total);
            progress (p);
        }
    });

    ExportOutcome outcome;
    outcome.statusLine = result.statusText;
    if (result.cancelled)
        outcome.status = ExportOutcome::Status::cancelled;
    else if (result.ok)
        outcome.status = ExportOutcome::Status::done;
    else
        outcome.status = total == 0 ? ExportOutcome::Status::skipped : ExportOutcome::Status::failed;
    if (result.alertTitle.isNotEmpty())
        outcome.alert = ExportAlert { result.alertTitle, result.alertText };
    if (result.ok)
        outcome.filesWritten.add (request.file);
    return outcome;
}
