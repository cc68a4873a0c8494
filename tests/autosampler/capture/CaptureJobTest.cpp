// The capture job without its panel: in-process passes from a fake synth with
// a release (and its faults), the job log, the outcomes, the runner's run ids,
// and renders through the isolated host with the VST3 test synth.
#include "CaptureFakes.h"
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "pluginhost/PluginTestSupport.h"
#include "support/ScopedEnvironment.h"

#include "autosampler/capture/CaptureJob.h"
#include "autosampler/capture/CaptureJobLog.h"
#include "autosampler/capture/CaptureJobRunner.h"
#include "autosampler/plan/CaptureNoteShaping.h"
#include "autosampler/capture/CaptureRunSettings.h"
#include "autosampler/capture/IsolatedNoteRender.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "platform/StateFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>
#include <set>
#include <thread>

using namespace runtime_test;
using capture_test::ReleaseSynth;
using testing_support::ScopedEnvironment;

namespace
{
constexpr double rate = 48000.0;

struct CaptureRig : RuntimeRig
{
    CaptureRig()
        : jobLog (folder.getChildFile ("offline render.log")),
          env ({ { "BRINDLEX_OFFLINE_LOG", jobLog.getFullPathName().toStdString() } })
    {
        args.notes.add (60);
        args.velocities = { 100 };
        args.sustainSeconds = 0.1;
        args.shortTailFadeSeconds = 0.2;
        args.namingBase = "piano";
        services.runtime = &runtime;
        services.log = &log;
        services.sampleRate = rate;
        services.blockSize = 512;
        services.oneTimeCleanup = [] {};
    }

    ReleaseSynth& synth (const juce::String& name = "Release Synth", const juce::String& format = "Fake")
    {
        auto plugin = std::make_unique<ReleaseSynth> (name, format);
        auto& ref = *plugin;
        juce::PluginDescription d;
        ref.fillInPluginDescription (d);
        runtime.publishInstrument (0, std::move (plugin), d, {});
        return ref;
    }

    void notes (std::initializer_list<int> list)
    {
        args.notes.clear();
        for (const int n : list)
            args.notes.add (n);
    }

    // Runs the job on a worker while this (the message) thread serves posts.
    CaptureCompletion run()
    {
        std::optional<CaptureCompletion> result;
        CaptureJobSinks sinks;
        sinks.progress = [this] (const CaptureProgress& p) { progress.push_back (p); };
        sinks.noteReleased = [this] (int note)
        {
            released.push_back (note);
            if (onReleased)
                onReleased();
        };
        sinks.completion = [&result] (CaptureCompletion c) { result = std::move (c); };
        sinks.status = [this] (const juce::String& text)
        {
            const std::lock_guard<std::mutex> locked (statusLock);
            statuses.add (text);
        };
        std::atomic<bool> done { false };
        CaptureJob job (args, services, std::move (sinks), cancel);
        std::thread worker ([&] {
            job.run();
            done = true;
        });
        testing_support::pumpMessagesUntil ([&] { return done.load(); }, 120.0);
        worker.join();
        EXPECT_TRUE (result.has_value());
        ++completions;
        return result.has_value() ? std::move (*result) : CaptureCompletion {};
    }

    juce::StringArray jobLogLines() const { return juce::StringArray::fromLines (jobLog.loadFileAsString()); }
    int jobLogCount (const juce::String& fragment) const
    {
        int found = 0;
        for (const auto& line : jobLogLines())
            found += line.contains (fragment) ? 1 : 0;
        return found;
    }

    juce::File jobLog;
    ScopedEnvironment env;
    CaptureJobArguments args;
    CaptureJobServices services;
    std::atomic<bool> cancel { false };
    std::vector<CaptureProgress> progress;
    std::vector<int> released;
    std::mutex statusLock;
    juce::StringArray statuses; // the run's own status lines, under statusLock
    std::function<void()> onReleased; // on the job's thread
    int completions = 0;
};

float peakIn (const SampleModel& s, int start, int end)
{
    float p = 0.0f;
    for (int c = 0; c < s.audio.getNumChannels(); ++c)
        p = std::max (p, s.audio.read().getMagnitude (c, start, end - start));
    return p;
}
} // namespace

// ---- the job log ----------------------------------------------------------------

TEST (CaptureJobLog, AQuotedOverrideIsUsedWithoutQuotesAndBlanksMeanTheDefaultFile)
{
    const auto folder = testing_support::makeTempFolder ("capturelog");
    const auto spaced = folder.getChildFile ("my logs/offline render.log");
    const auto fallback = brindlexStateFolder().getChildFile ("Brindlex-offline-render.log");
    const struct
    {
        std::string value;
        juce::File expected;
    } cases[] = { { ("  \"" + spaced.getFullPathName() + "\"  ").toStdString(), spaced },
                  { ("'" + spaced.getFullPathName() + "'").toStdString(), spaced },
                  { "   ", fallback },
                  { "\"\"", fallback } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        ScopedEnvironment env ({ { "BRINDLEX_OFFLINE_LOG", c.value } });
        EXPECT_EQ (CaptureJobLog::openOfflineRenderLog(), c.expected);
    }

    // A new run leaves only its own lines, beginning with the two header lines.
    ScopedEnvironment env ({ { "BRINDLEX_OFFLINE_LOG", spaced.getFullPathName().toStdString() } });
    CaptureJobLog log;
    log.writeRunHeader();
    log.appendOfflineRenderLogLine ("first run");
    log.writeRunHeader();
    log.appendOfflineRenderLogLine ("second run");
    const auto bytes = spaced.loadFileAsString();
    const auto lines = juce::StringArray::fromLines (bytes.trimEnd());
    ASSERT_EQ (lines.size(), 3) << bytes;
    EXPECT_TRUE (lines[0].endsWith (" | offlineRender: newSession (BRINDLEX_OFFLINE_LOG=path overrides primary file)"));
    EXPECT_TRUE (lines[1].endsWith (" | offlineRender: logFile=" + spaced.getFullPathName()));
    EXPECT_TRUE (lines[2].endsWith (" | second run"));
    EXPECT_EQ (bytes.length(), bytes.replace ("\n", "").length() + 3) << "one line end per line";
    EXPECT_EQ (bytes.replace ("\r\n", "").indexOfChar ('\n'), -1) << "CR LF line ends";
}

// The first run makes the log's folders while another thread (the
// diagnostics log's writer) makes the same ones: the header is still written.
TEST (CaptureJobLog, BothHeaderLinesArriveWhileAnotherThreadMakesTheSameFolders)
{
    const auto root = testing_support::makeTempFolder ("capturelog-race");
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const auto file = root.getChildFile (juce::String (attempt) + "/state/logs/brindlex/offline.log");
        ScopedEnvironment env ({ { "BRINDLEX_OFFLINE_LOG", file.getFullPathName().toStdString() } });
        std::atomic<int> ready { 0 };
        std::thread other ([&]
        {
            ++ready;
            while (ready.load() < 2)
            {
            }
            std::error_code ignored;
            std::filesystem::create_directories (file.getParentDirectory().getFullPathName().toStdString(), ignored);
        });
        ++ready;
        while (ready.load() < 2)
        {
        }
        CaptureJobLog().writeRunHeader();
        other.join();
        const auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
        ASSERT_EQ (lines.size(), 2) << "attempt " << attempt;
        EXPECT_TRUE (lines[0].contains ("offlineRender: newSession"));
        EXPECT_TRUE (lines[1].contains ("offlineRender: logFile="));
    }
}

// ---- derived values ---------------------------------------------------------------

TEST (CaptureRunSettings, StreamingPlayersAndTheMidiPolicy)
{
    const struct
    {
        const char* name;
        const char* maker;
        const char* format;
        bool streaming, noteEndVelocityZero, streamingMidi;
    } cases[] = {
        { "Kontakt 7", "Native Instruments", "VST3", true, false, true },
        { "BBC Radio", "Someone", "VST3", false, true, false },
        { "BBC Symphony Orchestra", "Spitfire", "VST3", true, false, true },
        { "Diva", "u-he", "VST3", false, true, false },
        { "Plain", "Maker", "Fake", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::PluginDescription d;
        d.name = c.name;
        d.manufacturerName = c.maker;
        d.pluginFormatName = c.format;
        CaptureJobArguments a;
        const auto s = deriveCaptureRunSettings (a, d, 48000.0, 512, 1, false, 1.0f);
        EXPECT_EQ (s.streamingPlayerDetected, c.streaming);
        EXPECT_EQ (s.noteEndVelocityZero, c.noteEndVelocityZero);
        EXPECT_EQ (s.streamingMidi, c.streamingMidi);
        EXPECT_EQ (s.interNotePauseSamples, c.streaming ? 40800 : 5760);
        EXPECT_EQ (s.preFlushBlocks, c.streaming ? 8 : 2);
        EXPECT_EQ (s.killFlushBlocks, c.streaming ? 16 : 4);
    }
}

TEST (CaptureJob, NotesFromTheRangeNamesAndTheMemoryEstimate)
{
    CaptureJobArguments a;
    a.rangeStartNote = 60;
    a.rangeEndNote = 64;
    a.noteStep = 2;
    EXPECT_EQ (CaptureJob::captureNotes (a), (std::vector<int> { 60, 62, 64 }));
    a.rangeEndNote = 65;
    EXPECT_EQ (CaptureJob::captureNotes (a), (std::vector<int> { 60, 62, 64, 65 }));

    a.namingBase = "keys";
    a.namingSeparator = "_";
    a.velocityLayersEnabled = true;
    EXPECT_EQ (CaptureJob::sampleName (a, 61, 7, 2), "keys_v007_c#3_rr02");
    a.velocityLayersEnabled = false;
    a.noteSuffixIsMidiNumber = true;
    EXPECT_EQ (CaptureJob::sampleName (a, 61, 7, 0), "keys_61");

    // 61 notes, 4 velocities, 300 s stereo at 48 kHz.
    CaptureJobArguments big;
    for (int n = 36; n <= 96; ++n)
        big.notes.add (n);
    big.velocities = { 30, 60, 90, 120 };
    big.sustainSeconds = 300.0;
    big.shortTailMode = false;
    EXPECT_EQ (CaptureJob::describeBytes (CaptureJob::estimateResultBytes (big, 48000.0)), "28.5 GB");
    EXPECT_TRUE (CaptureJob::checkMemory (big, 48000.0, (juce::int64)16 << 30).contains ("28.5 GB"));
    EXPECT_TRUE (CaptureJob::checkMemory (big, 48000.0, (juce::int64)64 << 30).isEmpty());
}

// ---- in-process passes --------------------------------------------------------------

TEST (CaptureJob, EveryPassIsNamedTimedAndShapedInPlanOrder)
{
    CaptureRig rig;
    auto& synth = rig.synth();
    rig.notes ({ 59, 61 });
    rig.args.velocities = { 40, 100 };
    rig.args.velocityLayersEnabled = true;
    rig.args.namingSeparator = "_";
    rig.args.roundRobinTouches = { {}, {} };
    rig.args.roundRobinActive = true;
    rig.args.loopMode = false;
    const auto done = rig.run();

    ASSERT_EQ (done.outcome, CaptureOutcome::completed) << done.abortMessage;
    EXPECT_EQ (done.statusText(), "Autosampling complete. Starting loop analysis...");
    EXPECT_FALSE (done.loopFlag());
    ASSERT_EQ (done.results.size(), 8u);
    const char* names[] = { "piano_v040_b2_rr01", "piano_v040_b2_rr02", "piano_v100_b2_rr01", "piano_v100_b2_rr02",
                            "piano_v040_c#3_rr01", "piano_v040_c#3_rr02", "piano_v100_c#3_rr01", "piano_v100_c#3_rr02" };
    for (size_t i = 0; i < 8; ++i)
    {
        const auto& s = done.results[i];
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (s.exportName, names[i]);
        EXPECT_EQ (s.fileName, juce::String (names[i]) + ".wav");
        EXPECT_EQ (s.rootNote, i < 4 ? 59 : 61);
        EXPECT_EQ (s.autosampleVelocity, (i / 2) % 2 == 0 ? 40 : 100);
        EXPECT_EQ (s.autosampleRoundRobinIndex, (int)(i % 2) + 1);
        EXPECT_EQ (s.importRoundRobinIndex, (int)(i % 2) + 1);
        EXPECT_TRUE (s.oneShot);
        EXPECT_EQ (s.sampleRate, rate);
        // Sustain 0.1 s, then the 0.2 s short tail.
        EXPECT_EQ (s.autosampleSustainSamples, 4800);
        EXPECT_EQ (s.length, 4800 + 9600);
        EXPECT_EQ (s.audio.getNumSamples(), s.length) << "exactly its length";
        EXPECT_EQ (s.autosampleLockedOutputSamples, s.length);
        EXPECT_GT (peakIn (s, 0, 4800), 0.05f);
    }
    ASSERT_EQ (rig.progress.size(), 8u);
    EXPECT_EQ (rig.progress.front().statusText(), "Note 1 of 8 (b2, v40 rr1)");
    EXPECT_EQ (rig.progress.back().statusText(), "Note 8 of 8 (c#3, v100 rr2)");
    EXPECT_EQ (rig.released, (std::vector<int> { 59, 59, 59, 59, 61, 61, 61, 61 }));

    // Note-on at the first sustain sample, the note end exactly one sustain later.
    int noteOns = 0;
    for (size_t i = 0; i < synth.midiLog.size(); ++i)
    {
        const auto& m = synth.midiLog[i];
        if ((m.status & 0xf0) != 0x90 || m.data2 == 0)
            continue;
        ++noteOns;
        EXPECT_EQ (m.playHeadTime, 0) << "at the first sustain block";
        EXPECT_EQ (m.status & 0x0f, 0) << "MIDI channel 1";
        auto end = std::find_if (synth.midiLog.begin() + (long)i + 1, synth.midiLog.end(),
                                 [&] (const capture_test::MidiAt& e) { return e.data1 == m.data1; });
        ASSERT_NE (end, synth.midiLog.end());
        EXPECT_EQ (end->status & 0xf0, 0x80) << "a plain fake gets note-offs";
        EXPECT_EQ (end->sample - m.sample, 4800);
        EXPECT_EQ (end->playHeadTime, 4800) << "at sample 0 of the first tail block";
    }
    EXPECT_EQ (noteOns, 8);
    EXPECT_TRUE (synth.nonRealtimeWhilePrepared.load());
    EXPECT_FALSE (synth.isNonRealtime()) << "the realtime restore ran";
    EXPECT_EQ (rig.jobLogCount ("tailExit=quietTailShortcut"), 8);
    EXPECT_EQ (rig.jobLogCount ("offlineRender: jobStart path=inprocess plugin=Release Synth format=Fake sr=48000"), 1);
    EXPECT_EQ (rig.countLines ("runOfflineAutosampleJob: render-path=inprocess-offline"), 1);
}

TEST (CaptureJob, NoteEndPolicyFollowsTheFormat)
{
    for (const bool vst3 : { true, false })
    {
        CaptureRig rig;
        auto& synth = rig.synth ("Synth", vst3 ? "VST3" : "Fake");
        ASSERT_EQ (rig.run().results.size(), 1u);
        const auto noteEnd = std::find_if (synth.midiLog.begin(), synth.midiLog.end(), [] (const capture_test::MidiAt& m) {
            return m.data1 == 60 && ((m.status & 0xf0) == 0x80 || m.data2 == 0);
        });
        ASSERT_NE (noteEnd, synth.midiLog.end());
        EXPECT_EQ (noteEnd->status & 0xf0, vst3 ? 0x90 : 0x80);
        // The controllers go before every note for the plain one; with the
        // VST3 note end only at the run's start, whatever an earlier run or a
        // preview left sounding ends before the first note.
        synth.midiLog.clear();
        rig.notes ({ 60, 62 });
        ASSERT_EQ (rig.run().results.size(), 2u);
        const auto controllers = synth.countStatus (0xb0);
        if (vst3)
            EXPECT_EQ (controllers, 2);
        else
            EXPECT_GT (controllers, 4);
    }
}

TEST (CaptureJob, SustainsFromATenthToHalfASecondAreExact)
{
    for (const double sustain : { 0.1, 0.25, 0.5 })
    {
        CaptureRig rig;
        rig.synth();
        rig.args.sustainSeconds = sustain;
        const auto done = rig.run();
        ASSERT_EQ (done.results.size(), 1u);
        EXPECT_EQ (done.results[0].autosampleSustainSamples, (int)std::llround (sustain * rate));
        EXPECT_EQ (done.results[0].length, (int)std::llround (sustain * rate) + 9600);
    }
}

TEST (CaptureJob, AStreamingPlayerGetsTheWholeTailAndAPreRoll)
{
    CaptureRig rig;
    auto& synth = rig.synth ("Kontakt 7", "VST3");
    rig.notes ({ 60, 62 });
    const auto done = rig.run();
    ASSERT_EQ (done.results.size(), 2u) << done.abortMessage;
    // Never cut short on silence; the canonical length then trims it.
    EXPECT_EQ (rig.jobLogCount ("tailSamples=864000 tailBlocks=1688 tailExit=maxTailSamples"), 2);
    EXPECT_EQ (rig.jobLogCount ("offlineRender: streaming interNotePreRoll after midi=60 nextMidi=62 preRollSamples=72000"), 1);
    EXPECT_EQ (rig.jobLogCount ("preRollSamples"), 1) << "not after the last note";
    EXPECT_EQ (done.results[0].length, 4800 + 9600);
    // Streaming MIDI: the note ends with a note-off, no flush around it; only
    // the run's start sends all-notes-off and all-sound-off, once.
    EXPECT_EQ (synth.countStatus (0xb0), 2);
    EXPECT_EQ (synth.countStatus (0x80), 2);
}

TEST (CaptureJob, AnEffectsLatencyIsTrimmedFromTheFront)
{
    CaptureRig rig;
    rig.synth();
    rig.runtime.setFxSlotPlugin (0, std::make_unique<capture_test::DelayEffect> (100), {});
    const auto done = rig.run();
    ASSERT_EQ (done.results.size(), 1u);
    EXPECT_EQ (rig.jobLogCount ("offlineRender: fxLeadingTrim midi=60 vel=100 trimSamples=100 sustainIdxAfter=4700"), 1);
    EXPECT_EQ (done.results[0].autosampleSustainSamples, 4700);
    EXPECT_NE (done.results[0].audio.getSample (0, 1), 0.0f);
}

TEST (CaptureJob, TrueZeroPadsAQuietTailAndFadesOneCutWhileSounding)
{
    // Quiet long before the 4 s budget: padded with silence to sustain + 4 s.
    {
        CaptureRig rig;
        rig.synth().releaseSeconds = 0.05;
        rig.args.shortTailMode = false;
        const auto done = rig.run();
        ASSERT_EQ (done.results.size(), 1u);
        const auto& s = done.results[0];
        EXPECT_EQ (s.length, 4800 + 192000);
        EXPECT_EQ (peakIn (s, 4800 + 100000, (int)s.length), 0.0f);
        EXPECT_EQ (rig.jobLogCount ("offlineRender: canonicalTotal midi=60"), 1);
    }
    // Still sounding at the cut: its last 50 ms fade to nothing, the length stays.
    {
        CaptureRig rig;
        rig.synth().releaseSeconds = 20.0;
        rig.args.shortTailMode = false;
        const auto done = rig.run();
        ASSERT_EQ (done.results.size(), 1u);
        const auto& s = done.results[0];
        const int end = (int)s.length;
        EXPECT_EQ (end, 4800 + 192000);
        EXPECT_GT (peakIn (s, end - 4800, end - 2400), 0.2f);
        EXPECT_LT (std::abs (s.audio.getSample (0, end - 1)), 0.0001f);
        EXPECT_LT (peakIn (s, end - 240, end), 0.01f);
        EXPECT_GT (peakIn (s, end - 2400, end - 2000), peakIn (s, end - 600, end - 200)) << "fading";
    }
}

TEST (CaptureNoteShaping, AKeptFadeCurveGivesTheComputedFadeForEveryLengthInTurn)
{
    // One curve across notes whose fade lengths change, as a keyboard split's
    // layers do: every note gets exactly the gains computed for its own length.
    capture_shaping::FadeCurve curve;
    const struct
    {
        int length, sustainIndex, fadeSamples;
    } cases[] = { { 3000, 1000, 1500 }, { 3000, 1000, 700 }, { 1500, 1000, 1500 }, { 3000, 1000, 1500 },
                  { 1002, 1000, 1500 }, { 1001, 1000, 1500 }, { 3000, 1000, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " " + juce::String (c.fadeSamples));
        juce::AudioBuffer<float> computed (2, c.length), kept (2, c.length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
                computed.setSample (ch, i, 0.5f + 0.25f * std::sin (0.01f * (float)(i + ch * 7)));
        kept.makeCopyOf (computed);
        const int expected = capture_shaping::applyFixedShortTail (computed, c.length, c.sustainIndex, c.fadeSamples);
        EXPECT_EQ (capture_shaping::applyFixedShortTail (kept, c.length, c.sustainIndex, c.fadeSamples, curve), expected);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (computed.getReadPointer (ch), kept.getReadPointer (ch), sizeof (float) * (size_t)c.length), 0)
                << "channel " << ch;
    }
}

TEST (CaptureJob, AReleaseBumpIsEvenedOut)
{
    CaptureRig rig;
    auto& synth = rig.synth();
    synth.releaseBump = 2.0f;
    synth.releaseSeconds = 1.0;
    const auto done = rig.run();
    ASSERT_EQ (done.results.size(), 1u);
    const auto& s = done.results[0];
    EXPECT_LT (peakIn (s, 4800, 4800 + 640), 1.15f * peakIn (s, 4800 - 640, 4800));
}

TEST (CaptureJob, GainComesBeforeOneCeilingFactorPerNote)
{
    CaptureRig rig;
    rig.synth().level = 1.5f;
    rig.args.velocities = { 127 };
    rig.args.sustainSeconds = 0.5;
    rig.services.calibrationGain = 8.0f;
    const auto done = rig.run();
    ASSERT_EQ (done.results.size(), 1u);
    const auto& s = done.results[0];
    const float whole = peakIn (s, 0, (int)s.length);
    EXPECT_LE (whole, 0.8912509f);
    EXPECT_GT (whole, 0.88f);
    // The level holds within the note: no block was scaled apart.
    const int sustain = s.autosampleSustainSamples;
    for (int from = 0; from + 2400 <= sustain; from += 2400)
        EXPECT_NEAR (peakIn (s, from, from + 2400), whole, 0.01f) << "at " << from;
}

// ---- failures and refusals -------------------------------------------------------------

TEST (CaptureJob, AFailingInstrumentEndsTheRunAndKeepsTheFinishedNotes)
{
    const struct
    {
        ReleaseSynth::Fault fault;
        const char* message;
        const char* status;
    } cases[] = {
        { ReleaseSynth::Fault::throwAtNote, "Instrument failed at c#3 (v100)", "Instrument failed at c#3 (v100). 2 sample(s) kept." },
        { ReleaseSynth::Fault::nanAtNote, "Instrument failed at c#3 (v100)", "Instrument failed at c#3 (v100). 2 sample(s) kept." },
        { ReleaseSynth::Fault::badAllocAtNote, "Not enough memory at c#3 (v100)", "Not enough memory at c#3 (v100). 2 sample(s) kept." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        CaptureRig rig;
        auto& synth = rig.synth();
        synth.fault = c.fault;
        synth.faultAtNoteOn = 3;
        rig.notes ({ 60, 61, 62 });
        rig.args.roundRobinTouches = { {}, {} }; // states saved and restored around the run
        rig.args.roundRobinLinkedToVelocity = false;
        const auto done = rig.run();
        EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
        EXPECT_EQ (done.abortMessage, c.message);
        EXPECT_EQ (done.statusText(), c.status);
        ASSERT_EQ (done.results.size(), 2u);
        for (const auto& s : done.results)
            EXPECT_EQ (s.rootNote, 60);
        EXPECT_FALSE (synth.isNonRealtime()) << "the realtime restore still ran";

        // The program lives on: the lock is free and a live block renders.
        synth.fault = ReleaseSynth::Fault::none;
        rig.startDevice (rate, 512);
        rig.note (69);
        EXPECT_GT (peakOf (rig.block (512)), 0.01f);
    }
}

TEST (CaptureJob, RefusalsAndTheEarlyEndGoThroughTheCompletion)
{
    {
        CaptureRig rig;
        rig.synth();
        rig.args.sustainSeconds = 30.0;
        rig.services.memoryLimitBytes = 1000000;
        const auto done = rig.run();
        EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
        EXPECT_TRUE (done.abortMessage.contains ("12 MB")) << done.abortMessage;
        EXPECT_EQ (done.statusText(), done.abortMessage);
        EXPECT_TRUE (rig.progress.empty());
    }
    {
        CaptureRig rig;
        auto& synth = rig.synth();
        rig.services.isolatedRequested = true;
        const int prepares = synth.prepares;
        const auto done = rig.run();
        EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
        EXPECT_EQ (done.statusText(), "Offline render requires isolated host for this plugin, but helper is not running.");
        EXPECT_EQ (synth.noteOns, 0);
        EXPECT_EQ (synth.prepares, prepares) << "never prepared in this process";
        EXPECT_FALSE (synth.isNonRealtime());
        EXPECT_EQ (rig.countLines ("isolated-host-required plugin without running host"), 1);
    }
    {
        CaptureRig rig;
        const auto done = rig.run();
        EXPECT_EQ (done.outcome, CaptureOutcome::completed);
        EXPECT_EQ (done.statusText(), "No samples rendered.");
        EXPECT_EQ (rig.jobLogCount ("offlineRender: jobStart path=inprocess (no plugin instance)"), 1);
    }
}

// ---- the runner -------------------------------------------------------------------------

TEST (CaptureJobRunner, ARestartAfterACancelHandsOverOnlyTheSecondRun)
{
    CaptureRig rig;
    auto& synth = rig.synth();
    synth.slowMsPerBlock = 2;
    rig.args.sustainSeconds = 0.5;
    std::vector<CaptureCompletion> completions;
    std::vector<CaptureProgress> progress;
    {
        CaptureJobRunner runner;
        runner.onCompletion = [&] (CaptureCompletion c) { completions.push_back (std::move (c)); };
        runner.onProgress = [&] (const CaptureProgress& p) { progress.push_back (p); };
        rig.args.namingBase = "first";
        const int first = runner.start (rig.args, rig.services);
        testing_support::pumpMessagesUntil ([&] { return ! progress.empty(); }, 10.0);
        runner.requestCancel();
        EXPECT_TRUE (runner.isRunActive()) << "active until the worker ends";
        EXPECT_TRUE (rig.runtime.autosampleJobRunning.load()) << "the plug-in stays the job's";
        // The first run's completion is queued meanwhile, not yet delivered.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        synth.slowMsPerBlock = 0;
        rig.args.namingBase = "second";
        const int second = runner.start (rig.args, rig.services);
        EXPECT_EQ (second, first + 1);
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! completions.empty(); }, 60.0));
        testing_support::pumpMessagesUntil ([] { return false; }, 0.3);
        EXPECT_FALSE (runner.isRunActive());
        EXPECT_FALSE (rig.runtime.autosampleJobRunning.load());
    }
    ASSERT_EQ (completions.size(), 1u);
    EXPECT_EQ (completions[0].outcome, CaptureOutcome::completed);
    ASSERT_EQ (completions[0].results.size(), 1u);
    EXPECT_EQ (completions[0].results[0].exportName, "second c3");
}

TEST (CaptureJobRunner, ACancelledRunEndsCancelledWithoutSamples)
{
    CaptureRig rig;
    auto& synth = rig.synth();
    synth.slowMsPerBlock = 2;
    rig.notes ({ 60, 62, 64 });
    rig.args.sustainSeconds = 30.0; // some 2800 blocks a note
    std::optional<CaptureCompletion> done;
    CaptureJobRunner runner;
    runner.onCompletion = [&] (CaptureCompletion c) { done = std::move (c); };
    std::vector<CaptureProgress> progress;
    runner.onProgress = [&] (const CaptureProgress& p) { progress.push_back (p); };
    runner.start (rig.args, rig.services);
    testing_support::pumpMessagesUntil ([&] { return synth.noteOns > 0; }, 10.0);
    testing_support::pumpMessagesUntil ([] { return false; }, 0.1);
    const int blocksAtCancel = synth.blocks;
    runner.requestCancel();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return done.has_value(); }, 120.0));
    // The sustain stops at its next block; one kill block still ends the note.
    EXPECT_LE (synth.blocks - blocksAtCancel, 3);
    EXPECT_EQ (progress.size(), 1u);
    EXPECT_EQ (done->outcome, CaptureOutcome::cancelled);
    EXPECT_EQ (done->statusText(), "Autosampling cancelled.");
    EXPECT_TRUE (done->results.empty());
}

TEST (CaptureJob, TheVst3SynthThrowingAtItsThirdNoteEndsTheRunWithTwoKept)
{
    const plugintest::ScopedFault fault ("throw@note3");
    CaptureRig rig;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::String (plugintest::installedVst3()));
    const auto synth = std::find_if (found.begin(), found.end(), [] (auto* d) { return d->isInstrument; });
    ASSERT_NE (synth, found.end());
    juce::String error;
    auto instance = format.createInstanceFromDescription (**synth, rate, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    rig.runtime.publishInstrument (0, std::move (instance), **synth, {});
    rig.notes ({ 59, 60, 61, 62 });
    const auto done = rig.run();
    EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
    EXPECT_EQ (done.statusText(), "Instrument failed at c#3 (v100). 2 sample(s) kept.");
    ASSERT_EQ (done.results.size(), 2u);
    EXPECT_GT (peakIn (done.results[1], 0, 4800), 0.05f);
    // And it plays on afterwards.
    rig.startDevice (rate, 512);
    rig.note (69);
    EXPECT_GT (peakOf (rig.block (512)), 0.01f);
}

TEST (CaptureJobRunner, DestroyedMidRunItJoinsItsWorkerAndItsLateMessagesDoNothing)
{
    CaptureRig rig;
    auto& synth = rig.synth();
    synth.slowMsPerBlock = 2;
    rig.notes ({ 60, 62 });
    rig.args.sustainSeconds = 30.0;
    int delivered = 0;
    {
        CaptureJobRunner runner;
        runner.onProgress = [&] (const CaptureProgress&) { ++delivered; };
        runner.onCompletion = [&] (CaptureCompletion) { ++delivered; };
        runner.start (rig.args, rig.services);
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return delivered > 0; }, 10.0));
    }
    EXPECT_FALSE (rig.runtime.autosampleJobRunning.load());
    // The completion the worker posted on its way out finds no runner.
    testing_support::pumpMessagesUntil ([] { return false; }, 0.3);
    EXPECT_EQ (delivered, 1);
    EXPECT_FALSE (synth.isNonRealtime()) << "the cancelled run still restored the plug-in";
}

// ---- the CLAP test synth through the bridge ----------------------------------------------

TEST (CaptureJob, TheClapSynthIsPreparedOnTheMessageThreadAndBreaksNoRule)
{
    plugintest::PluginLog pluginLog;
    CaptureRig rig;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new BrindlexClapPluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, juce::String (plugintest::installedClap()));
    const juce::PluginDescription* synth = nullptr;
    for (auto* d : found)
        if (d->isInstrument && d->name.containsIgnoreCase ("Synth") && ! d->name.containsIgnoreCase ("Note"))
            synth = d;
    ASSERT_NE (synth, nullptr);
    juce::String error;
    auto instance = formats.createPluginInstance (*synth, rate, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    rig.runtime.publishInstrument (0, std::move (instance), *synth, {});
    rig.startDevice (rate, 512);
    rig.note (60);
    rig.block (512); // processing starts on the device's thread first
    rig.stopDevice();
    rig.notes ({ 60, 64 });
    const auto done = rig.run();
    ASSERT_EQ (done.outcome, CaptureOutcome::completed) << done.abortMessage;
    ASSERT_EQ (done.results.size(), 2u);
    EXPECT_GT (peakIn (done.results[0], 0, 4800), 0.05f);
    // And the device plays it again afterwards.
    rig.startDevice (rate, 512);
    rig.note (67);
    rig.block (512);
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}

// ---- through the isolated host ---------------------------------------------------------------

namespace
{
struct IsolatedRig : CaptureRig
{
    IsolatedRig()
    {
        chmod (folder.getFullPathName().toRawUTF8(), 0700);
        RuntimeHostClientSettings s;
        s.program = juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST);
        s.folder = folder;
        s.log = &log;
        client = std::make_unique<RuntimeHostClient> (s);
        services.hostClient = client.get();
        services.isolatedPauseMs = 5;
        notes ({ 59, 60, 61 });
    }
    ~IsolatedRig()
    {
        if (client != nullptr)
            client->shutdownRuntimeHost();
    }

    bool startHost()
    {
        juce::PluginDescription d;
        d.name = "Brindlex Test VST3 Synth";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = BRINDLEX_TEST_VST3;
        std::optional<bool> running;
        juce::String reason;
        if (! client->startRuntimeHost (d, reason, [&] (bool ok, const juce::String&) { running = ok; }))
            return false;
        testing_support::pumpMessagesUntil ([&] { return running.has_value(); }, 60.0);
        return running.value_or (false);
    }

    juce::Array<juce::File> renderFiles() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "autosample-render-*");
    }

    std::unique_ptr<RuntimeHostClient> client;
};
} // namespace

TEST (CaptureJobIsolated, EveryNoteComesBackThroughItsOwnFilesWhichAreThenGone)
{
    ScopedEnvironment env (std::map<std::string, std::string> { { "DISPLAY", "" } });
    IsolatedRig rig;
    // Left over from an earlier run that ended badly.
    rig.folder.getChildFile ("autosample-render-0123.wav").replaceWithText ("old");
    rig.folder.getChildFile ("autosample-render-state-0123.bin").replaceWithText ("old");
    ASSERT_TRUE (rig.startHost());
    rig.args.shortTailMode = true;
    // While each note is read back: its own WAV file, and the host has taken
    // one more command.
    std::vector<juce::String> wavs;
    std::vector<juce::int64> seqs;
    rig.onReleased = [&]
    {
        for (const auto& f : rig.renderFiles())
            if (f.hasFileExtension ("wav"))
                wavs.push_back (f.getFileName());
        for (const auto& line : juce::StringArray::fromLines (rig.client->getStateFile().loadFileAsString()))
            if (line.startsWith ("lastSeq="))
                seqs.push_back (line.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue());
    };
    const auto done = rig.run();
    ASSERT_EQ (wavs.size(), 3u);
    EXPECT_NE (wavs[0], wavs[1]);
    EXPECT_NE (wavs[1], wavs[2]);
    ASSERT_EQ (seqs.size(), 3u);
    EXPECT_EQ (seqs[1], seqs[0] + 1);
    EXPECT_EQ (seqs[2], seqs[1] + 1);
    ASSERT_EQ (done.outcome, CaptureOutcome::completed) << done.abortMessage;
    ASSERT_EQ (done.results.size(), 3u);
    for (const auto& s : done.results)
    {
        EXPECT_EQ (s.length, 4800 + 9600);
        EXPECT_GT (peakIn (s, 0, 4800), 0.05f);
        EXPECT_LE (peakIn (s, 0, (int)s.length), 0.8912509f);
    }
    EXPECT_EQ (rig.released, (std::vector<int> { 59, 60, 61 }));
    EXPECT_TRUE (rig.renderFiles().isEmpty());
    EXPECT_EQ (rig.jobLogCount ("offlineRender: isolated done midi="), 3);
    EXPECT_EQ (rig.countLines ("render-path=isolated-offline"), 1);
}

TEST (CaptureJobIsolated, ACrashKeepsTheEarlierNotesAndAHangTimesOut)
{
    for (const std::string fault : { "crash@note3", "hang@note3" })
    {
        SCOPED_TRACE (fault);
        ScopedEnvironment env ({ { "DISPLAY", "" }, { "BRINDLEX_TEST_PLUGIN_FAULT", fault } });
        IsolatedRig rig;
        rig.services.isolatedRenderTimeoutMs = 3000;
        ASSERT_TRUE (rig.startHost());
        const auto done = rig.run();
        EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
        EXPECT_EQ (done.abortMessage,
                   "Isolated autosample render failed at c#5 (v100). Helper process likely exited or timed out.");
        EXPECT_EQ (done.statusText(), done.abortMessage + " 2 sample(s) kept.");
        ASSERT_EQ (done.results.size(), 2u);
        EXPECT_EQ (done.results[1].rootNote, 60);
        EXPECT_TRUE (rig.renderFiles().isEmpty());
        EXPECT_EQ (rig.jobLogCount ("offlineRender: isolated FAIL midi=61 vel=100"), 1);
    }
}

TEST (CaptureJobIsolated, AWavAtAnotherRateIsResampled)
{
    // The host renders at 44100 Hz at least: a run at 32 kHz gets its rate back.
    ScopedEnvironment env (std::map<std::string, std::string> { { "DISPLAY", "" } });
    IsolatedRig rig;
    rig.notes ({ 69 });
    rig.services.sampleRate = 32000.0;
    ASSERT_TRUE (rig.startHost());
    const auto done = rig.run();
    ASSERT_EQ (done.results.size(), 1u) << done.abortMessage;
    const auto& s = done.results[0];
    EXPECT_EQ (s.sampleRate, 32000.0);
    EXPECT_EQ (s.autosampleSustainSamples, 3200);
    std::vector<float> sustain (s.audio.getReadPointer (0), s.audio.getReadPointer (0) + 3200);
    EXPECT_NEAR (zeroCrossingHz (sustain, 32000.0), 440.0, 15.0);
}

// ---- a capture stopped inside a note ------------------------------------------------------
//
// The test synths keep their voices through a deactivation here (as many
// instruments do), log every note event, and play in real time, so Stop
// comes 0.3 s into a 20-second sustain. Every note-on gets its note-off, the
// instrument is silent a second after Stop, and the next capture holds no
// trace of the cut note.

namespace
{
double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// The level of one frequency over a stretch of the first channel.
double levelAt (const juce::AudioBuffer<float>& audio, int start, int length, double hz)
{
    double re = 0.0, im = 0.0;
    const auto* x = audio.getReadPointer (0, start);
    for (int i = 0; i < length; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
        const double phase = 2.0 * juce::MathConstants<double>::pi * hz * i / rate;
        re += x[i] * hann * std::cos (phase);
        im -= x[i] * hann * std::sin (phase);
    }
    return 4.0 * std::sqrt (re * re + im * im) / length;
}

// The log lines a process wrote ("note-on 0 54 0.787402 0"), without the pid.
juce::StringArray linesOfProcess (const std::vector<std::string>& all, int pid)
{
    juce::StringArray lines;
    for (const auto& l : all)
    {
        const juce::String line (l);
        if (pid < 0 || line.endsWith (" pid=" + juce::String (pid)))
            lines.add (line.upToLastOccurrenceOf (" pid=", false, false).trim());
    }
    return lines;
}

// Keys whose last note-on was never followed by a note-off.
std::set<int> keysLeftSounding (const juce::StringArray& lines)
{
    std::set<int> sounding;
    for (const auto& line : lines)
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words.size() < 4 || (words[0] != "note-on" && words[0] != "note-off"))
            continue;
        const int key = words[2].getIntValue();
        if (words[0] == "note-on" && words[3].getDoubleValue() > 0.0)
            sounding.insert (key);
        else
            sounding.erase (key);
    }
    return sounding;
}

int countStarting (const juce::StringArray& lines, const juce::String& start)
{
    int n = 0;
    for (const auto& line : lines)
        n += line.startsWith (start) ? 1 : 0;
    return n;
}

// The synth of a format from the built test plug-ins.
std::pair<std::unique_ptr<juce::AudioPluginInstance>, juce::PluginDescription> testSynthOf (const juce::String& formatName)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    formats.addFormat (new BrindlexClapPluginFormat());
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != formatName)
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, juce::String (formatName == "CLAP" ? plugintest::installedClap()
                                                                               : plugintest::installedVst3()));
        for (auto* d : found)
            if (d->isInstrument && d->name.containsIgnoreCase ("Synth") && ! d->name.containsIgnoreCase ("Note"))
            {
                juce::String error;
                auto instance = formats.createPluginInstance (*d, rate, 512, error);
                EXPECT_NE (instance, nullptr) << error;
                return { std::move (instance), *d };
            }
    }
    ADD_FAILURE() << "no " << formatName << " synth";
    return {};
}

// Runs a capture of `note` with a long sustain and stops it 0.3 s after the
// instrument (in process `pid`, or any: -1) took the note-on.
CaptureCompletion runAndStopInsideTheNote (CaptureRig& rig, const plugintest::PluginLog& pluginLog, int note, int pid,
                                           double sustainSeconds)
{
    rig.notes ({ note });
    rig.args.sustainSeconds = sustainSeconds;
    rig.cancel = false;
    std::atomic<bool> stopped { false };
    std::thread stopper ([&]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (std::chrono::steady_clock::now() < deadline
               && countStarting (linesOfProcess (pluginLog.lines(), pid), "note-on 0 " + juce::String (note)) == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        rig.cancel = true;
        stopped = true;
    });
    auto done = rig.run();
    stopper.join();
    EXPECT_TRUE (stopped.load());
    return done;
}

// The paced VST3 synth in the isolated host, logging its MIDI with its process id.
std::map<std::string, std::string> pacedHostEnvironment()
{
    return { { "DISPLAY", "" },
             { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" },
             { "BRINDLEX_TEST_PLUGIN_LOG_PID", "1" },
             { "BRINDLEX_TEST_PLUGIN_PACED", "1" } };
}

// The next capture: a short C4, whose first 0.1 s holds no trace of the cut note.
void expectTheNextCaptureStartsSilent (CaptureRig& rig, int cutNote)
{
    rig.cancel = false;
    rig.notes ({ 60 });
    rig.args.sustainSeconds = 0.5;
    rig.args.shortTailMode = true;
    const auto next = rig.run();
    ASSERT_EQ (next.outcome, CaptureOutcome::completed) << next.abortMessage;
    ASSERT_EQ (next.results.size(), 1u);
    const auto& audio = next.results[0].audio.read();
    const double fundamental = levelAt (audio, 0, 4800, noteHz (60));
    const double cut = levelAt (audio, 0, 4800, noteHz (cutNote));
    ASSERT_GT (fundamental, 0.05);
    EXPECT_LT (juce::Decibels::gainToDecibels (cut / fundamental, -200.0), -40.0)
        << "the cut note at " << cut << " against the new note's " << fundamental;
}
} // namespace

TEST (CaptureCancel, InProcessTheCutNoteEndsAndTheNextCaptureStartsSilent)
{
    for (const juce::String format : { "VST3", "CLAP" })
    {
        SCOPED_TRACE (format);
        plugintest::PluginLog pluginLog;
        ScopedEnvironment env ({ { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" }, { "BRINDLEX_TEST_PLUGIN_KEEP_VOICES", "1" } });
        CaptureRig rig;
        auto [instance, description] = testSynthOf (format);
        ASSERT_NE (instance, nullptr);
        rig.runtime.publishInstrument (0, std::move (instance), description, {});
        // Played live first, as a user auditions before a capture.
        rig.startDevice (rate, 512);
        rig.note (67);
        rig.block (512);
        rig.note (67, false);
        rig.block (512);
        rig.stopDevice();

        const int cutNote = 54; // F#3
        {
            ScopedEnvironment paced (std::map<std::string, std::string> { { "BRINDLEX_TEST_PLUGIN_PACED", "1" } });
            const auto stopped = runAndStopInsideTheNote (rig, pluginLog, cutNote, -1, 20.0);
            EXPECT_EQ (stopped.outcome, CaptureOutcome::cancelled);
        }
        const auto lines = linesOfProcess (pluginLog.lines(), -1);
        EXPECT_EQ (countStarting (lines, "note-on 0 " + juce::String (cutNote)), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (keysLeftSounding (lines).empty()) << lines.joinIntoString ("\n");

        // A second after Stop the instrument plays nothing on the device.
        rig.startDevice (rate, 512);
        float lastSecond = 0.0f;
        for (int b = 0; b * 512 < (int)rate; ++b)
        {
            const auto played = rig.block (512);
            if (b * 512 >= (int)rate - 4800) // the last 0.1 s of that second
                lastSecond = std::max (lastSecond, peakOf (played));
        }
        EXPECT_LT (juce::Decibels::gainToDecibels (lastSecond, -200.0f), -60.0f);
        rig.stopDevice();

        expectTheNextCaptureStartsSilent (rig, cutNote);
        EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
    }
}

TEST (CaptureCancel, ThroughTheIsolatedHostTheCutNoteEndsAndTheNextCaptureStartsSilent)
{
    // The isolated host runs no CLAP plug-in: the VST3 synth.
    plugintest::PluginLog pluginLog;
    ScopedEnvironment env ({ { "DISPLAY", "" },
                             { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" },
                             { "BRINDLEX_TEST_PLUGIN_LOG_PID", "1" },
                             { "BRINDLEX_TEST_PLUGIN_KEEP_VOICES", "1" },
                             { "BRINDLEX_TEST_PLUGIN_PACED", "1" } });
    IsolatedRig rig;
    ASSERT_TRUE (rig.startHost());
    const int host = rig.client->getProcessId();
    // A preview held when Start is pressed, whose note-off a run does not send.
    rig.client->appendRuntimeHostCommand ("noteOn", 67, 100);
    ASSERT_TRUE (testing_support::pumpMessagesUntil (
        [&] { return countStarting (linesOfProcess (pluginLog.lines(), host), "note-on 0 67") > 0; }, 20.0));

    const int cutNote = 54;
    const auto stopped = runAndStopInsideTheNote (rig, pluginLog, cutNote, host, 4.0);
    EXPECT_EQ (stopped.outcome, CaptureOutcome::cancelled);
    // The host plays the cut note out to its end and ends it.
    ASSERT_TRUE (testing_support::pumpMessagesUntil (
        [&] { return keysLeftSounding (linesOfProcess (pluginLog.lines(), host)).empty(); }, 30.0))
        << linesOfProcess (pluginLog.lines(), host).joinIntoString ("\n");

    expectTheNextCaptureStartsSilent (rig, cutNote);
    EXPECT_TRUE (keysLeftSounding (linesOfProcess (pluginLog.lines(), host)).empty());
    EXPECT_EQ (rig.client->getProcessId(), host);
}

// A paced note of 2 s and its 3 s tail stopped half a second in: the host
// renders it out, reading no command meanwhile. A run started at once waits
// for it and then has its own full time-out (6 s here, above either note's
// length, below both together); the cancelled note's files go once the host
// wrote them. A host killed while a note is cut is reported at once.
TEST (CaptureCancel, ThroughTheIsolatedHostARunStartedAtOnceWaitsForTheCutNoteAndKeepsEveryNote)
{
    plugintest::PluginLog pluginLog;
    ScopedEnvironment env (pacedHostEnvironment());
    IsolatedRig rig;
    rig.services.isolatedRenderTimeoutMs = 6000;
    ASSERT_TRUE (rig.startHost());
    const int host = rig.client->getProcessId();
    const auto allRenderFiles = [&]
    {
        juce::StringArray names;
        for (const auto& f : rig.folder.findChildFiles (juce::File::findFiles, false, "*autosample-render*"))
            names.add (f.getFileName());
        return names;
    };

    const auto stopped = runAndStopInsideTheNote (rig, pluginLog, 54, host, 2.0);
    EXPECT_EQ (stopped.outcome, CaptureOutcome::cancelled);

    expectTheNextCaptureStartsSilent (rig, 54);
    {
        const std::lock_guard<std::mutex> locked (rig.statusLock);
        EXPECT_EQ (rig.statuses, juce::StringArray (IsolatedNoteRender::waitingForCancelledNoteText));
    }
    EXPECT_TRUE (allRenderFiles().isEmpty()) << allRenderFiles().joinIntoString (", ");
    EXPECT_EQ (rig.client->getProcessId(), host);

    // Cut again, and the host dies while the next run waits for it: that run
    // fails at once, not at the cut note's time-out, and the cut note's
    // files are gone with the host.
    const auto cutAgain = runAndStopInsideTheNote (rig, pluginLog, 55, host, 2.0);
    EXPECT_EQ (cutAgain.outcome, CaptureOutcome::cancelled);
    rig.cancel = false;
    rig.notes ({ 60 });
    std::atomic<bool> killed { false };
    std::chrono::steady_clock::time_point killedAt;
    std::thread killer ([&]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            {
                const std::lock_guard<std::mutex> locked (rig.statusLock);
                if (rig.statuses.size() >= 2)
                    break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        killedAt = std::chrono::steady_clock::now();
        killed = ::kill (host, SIGKILL) == 0;
    });
    const auto afterDeath = rig.run();
    const auto ended = std::chrono::steady_clock::now();
    killer.join();
    ASSERT_TRUE (killed.load());
    {
        const std::lock_guard<std::mutex> locked (rig.statusLock);
        EXPECT_EQ (rig.statuses.size(), 2);
    }
    // The cut note had some 4 s left.
    EXPECT_LT (ended - killedAt, std::chrono::seconds (2));
    EXPECT_EQ (afterDeath.outcome, CaptureOutcome::aborted);
    EXPECT_EQ (afterDeath.abortMessage,
               "Isolated autosample render failed at c5 (v100). Helper process likely exited or timed out.");
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return rig.client->getRuntimeHostState() == 0; }, 10.0));
    EXPECT_TRUE (allRenderFiles().isEmpty()) << allRenderFiles().joinIntoString (", ");
}

// The run after a Stop waits for the cut note; a Stop (or a quit, whose
// join leaves the message thread serving nothing) during that wait ends the
// run there: the in-process instrument's state is not taken, nothing reaches
// the host, the join ends within 2 s, and the next run keeps every note.
TEST (CaptureCancel, ThroughTheIsolatedHostARunStoppedWhileItWaitsEndsThereAndTheNextKeepsEveryNote)
{
    plugintest::PluginLog pluginLog;
    ScopedEnvironment env (pacedHostEnvironment());
    IsolatedRig rig;
    // The copy the program keeps in process: a VST3 instance takes the
    // message thread's lock for its state.
    auto [instance, description] = testSynthOf ("VST3");
    ASSERT_NE (instance, nullptr);
    rig.runtime.publishInstrument (0, std::move (instance), description, {});
    ASSERT_TRUE (rig.startHost());
    const int host = rig.client->getProcessId();
    const auto stopped = runAndStopInsideTheNote (rig, pluginLog, 54, host, 2.0);
    EXPECT_EQ (stopped.outcome, CaptureOutcome::cancelled);

    rig.cancel = false;
    rig.notes ({ 60, 62 });
    rig.args.sustainSeconds = 0.5;
    rig.args.shortTailMode = true;
    std::optional<CaptureCompletion> waited;
    std::mutex lock;
    juce::StringArray statuses;
    CaptureJobSinks sinks;
    sinks.status = [&] (const juce::String& text)
    {
        const std::lock_guard<std::mutex> held (lock);
        statuses.add (text);
    };
    sinks.completion = [&] (CaptureCompletion c) { waited = std::move (c); };
    std::atomic<bool> ended { false };
    CaptureJob job (rig.args, rig.services, std::move (sinks), rig.cancel);
    std::thread worker ([&] {
        job.run();
        ended = true;
    });
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] {
        const std::lock_guard<std::mutex> held (lock);
        return ! statuses.isEmpty();
    }, 20.0));
    rig.cancel = true;
    const auto cancelledAt = std::chrono::steady_clock::now();
    // As a quit's join: no message is served meanwhile.
    while (! ended && std::chrono::steady_clock::now() - cancelledAt < std::chrono::seconds (2))
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_TRUE (ended.load()) << "the stopped run still waits for the message thread";
    testing_support::pumpMessagesUntil ([&] { return ended.load(); }, 60.0);
    worker.join();
    ASSERT_TRUE (waited.has_value());
    EXPECT_EQ (waited->outcome, CaptureOutcome::cancelled);
    EXPECT_EQ (statuses, juce::StringArray (IsolatedNoteRender::waitingForCancelledNoteText));
    EXPECT_FALSE (rig.client->getCommandFile().loadFileAsString().contains ("note=60"))
        << rig.client->getCommandFile().loadFileAsString();
    EXPECT_EQ (rig.jobLogCount ("midi=60"), 0);

    rig.cancel = false;
    const auto next = rig.run();
    ASSERT_EQ (next.outcome, CaptureOutcome::completed) << next.abortMessage;
    ASSERT_EQ (next.results.size(), 2u);
    EXPECT_EQ (next.results[0].rootNote, 60);
    EXPECT_EQ (next.results[1].rootNote, 62);
    EXPECT_EQ (countStarting (linesOfProcess (pluginLog.lines(), host), "note-on 0 60"), 1);
    EXPECT_TRUE (rig.folder.findChildFiles (juce::File::findFiles, false, "*autosample-render*").isEmpty());
}

// A host stopped (SIGSTOP) during a long note beats no more: the client's
// watch ends it, and the run fails within seconds, not at the note's time-out.
TEST (CaptureJobIsolated, AFrozenHostFailsTheRunWithinSeconds)
{
    plugintest::PluginLog pluginLog;
    ScopedEnvironment env (pacedHostEnvironment());
    IsolatedRig rig;
    ASSERT_TRUE (rig.startHost());
    const int host = rig.client->getProcessId();
    rig.notes ({ 60 });
    rig.args.sustainSeconds = 8.0;
    std::chrono::steady_clock::time_point frozenAt;
    std::atomic<bool> frozen { false };
    std::thread freezer ([&]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (std::chrono::steady_clock::now() < deadline
               && countStarting (linesOfProcess (pluginLog.lines(), host), "note-on 0 60") == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        frozenAt = std::chrono::steady_clock::now();
        frozen = ::kill (host, SIGSTOP) == 0;
    });
    const auto done = rig.run();
    const auto endedAt = std::chrono::steady_clock::now();
    freezer.join();
    ASSERT_TRUE (frozen.load());
    EXPECT_LT (endedAt - frozenAt, std::chrono::seconds (6));
    EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
    EXPECT_EQ (done.abortMessage, "Isolated autosample render failed at c5 (v100). Helper process likely exited or timed out.");
    EXPECT_TRUE (rig.folder.findChildFiles (juce::File::findFiles, false, "*autosample-render*").isEmpty());
    if (::kill (host, 0) == 0)
        ::kill (host, SIGKILL);
}

TEST (IsolatedNoteRender, TheTimeOutLeavesARealTimeInstrumentRoomAndIsAtLeastTenSeconds)
{
    struct Case
    {
        double sustainSeconds;
        juce::int64 timeoutMs;
    };
    // The note plus the 3 s tail, a quarter more and 2 s.
    for (const auto& c : { Case { 2.0, 10000 }, Case { 4.0, 10750 }, Case { 7.8, 15500 }, Case { 20.0, 30750 } })
    {
        const auto frames = (juce::int64)std::llround ((c.sustainSeconds + 3.0) * rate);
        EXPECT_EQ (IsolatedNoteRender::renderTimeoutFor (frames, rate), c.timeoutMs) << c.sustainSeconds;
        // An instrument at 1.03 times real time finishes well inside it.
        EXPECT_GT ((double)c.timeoutMs, 1.03 * (c.sustainSeconds + 3.0) * 1000.0 + 1000.0);
    }
}

// The program quits while the host still renders a cut note: ending the
// client takes the note's files with the host, its half-written one too.
TEST (CaptureCancel, ThroughTheIsolatedHostTheCutNotesFilesGoWhenTheClientEnds)
{
    plugintest::PluginLog pluginLog;
    ScopedEnvironment env (pacedHostEnvironment());
    IsolatedRig rig;
    ASSERT_TRUE (rig.startHost());
    const auto stopped = runAndStopInsideTheNote (rig, pluginLog, 54, rig.client->getProcessId(), 2.0);
    EXPECT_EQ (stopped.outcome, CaptureOutcome::cancelled);
    const auto files = [&] { return rig.folder.findChildFiles (juce::File::findFiles, false, "*autosample-render*"); };
    EXPECT_FALSE (files().isEmpty()) << "the host writes the cut note while it renders";
    rig.client.reset();
    EXPECT_TRUE (files().isEmpty()) << files()[0].getFileName();
}

// A note the instrument renders as NaN in the host is a failed render of its
// own kind, at once; the notes before it stay.
TEST (CaptureJobIsolated, ANonFiniteNoteFailsWithItsOwnReasonAndTheEarlierNoteStays)
{
    ScopedEnvironment env ({ { "DISPLAY", "" }, { "BRINDLEX_TEST_PLUGIN_FAULT", "nan0@note2" } });
    IsolatedRig rig;
    // A time-out the test would not outlive: the failure must come from the host's word.
    rig.services.isolatedRenderTimeoutMs = 600000;
    ASSERT_TRUE (rig.startHost());
    const auto done = rig.run();
    EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
    EXPECT_EQ (done.abortMessage, "Isolated autosample render failed at c5 (v100). The host's rendered note was refused: "
                                  "it held samples that are not finite (NaN or infinity).");
    EXPECT_EQ (done.statusText(), done.abortMessage + " 1 sample(s) kept.");
    ASSERT_EQ (done.results.size(), 1u);
    EXPECT_EQ (done.results[0].rootNote, 59);
    EXPECT_EQ (rig.jobLogCount ("offlineRender: isolated FAIL midi=60 vel=100"), 1);
    EXPECT_EQ (rig.jobLogCount ("refused: it held samples that are not finite"), 1);
    EXPECT_TRUE (rig.renderFiles().isEmpty());
}

// ---- a rendered note that comes back damaged ------------------------------------------------

namespace
{
// A 16-bit stereo WAV at 48 kHz: `frames` of a 440 Hz sine, its data chunk
// declaring `declared` bytes (its true size when 0).
juce::MemoryBlock renderedWav (int frames, juce::uint32 declared = 0)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32)frames * 4;
    out.write ("RIFF", 4);
    out.writeInt ((int)(36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int)(declared != 0 ? declared : dataBytes));
    for (int i = 0; i < frames; ++i)
    {
        const auto v = (short)std::lround (8000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        out.writeShort (v);
        out.writeShort (v);
    }
    return out.getMemoryBlock();
}
} // namespace

TEST (CaptureJobIsolated, ADamagedRenderIsRefusedWithItsOwnReasonAndTheKeptNotesStay)
{
    ScopedEnvironment env (std::map<std::string, std::string> { { "DISPLAY", "" } });
    CaptureRig rig;
    chmod (rig.folder.getFullPathName().toRawUTF8(), 0700);
    // A stand-in host that beats and takes every command; the test writes
    // its files: a sound first note, then one whose data chunk claims 4 GiB.
    const auto script = rig.folder.getChildFile ("stand-in host.txt");
    ASSERT_TRUE (script.replaceWithText ("beat 50 take\n"));
    RuntimeHostClientSettings s;
    s.program = juce::File (BRINDLEX_FAKE_RUNTIME_HOST);
    s.folder = rig.folder;
    s.log = &rig.log;
    RuntimeHostClient client (s);
    juce::PluginDescription d;
    d.name = "Stand-in Synth";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = script.getFullPathName();
    std::optional<bool> running;
    juce::String reason;
    ASSERT_TRUE (client.startRuntimeHost (d, reason, [&] (bool ok, const juce::String&) { running = ok; })) << reason;
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return running.has_value(); }, 30.0));
    ASSERT_TRUE (running.value_or (false));
    rig.services.hostClient = &client;
    rig.services.isolatedPauseMs = 5;
    rig.notes ({ 60, 62 });

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        juce::StringArray written;
        while (! done)
        {
            for (const auto& line : juce::StringArray::fromLines (client.getCommandFile().loadFileAsString()))
                if (line.startsWith ("outputPath=") && ! written.contains (line))
                {
                    const juce::File target (line.fromFirstOccurrenceOf ("=", false, false).trim());
                    const auto bytes = written.isEmpty() ? renderedWav (9600) : renderedWav (16, 0xFFFFFFF0u);
                    const auto part = target.getSiblingFile ("part-" + target.getFileName());
                    part.replaceWithData (bytes.getData(), bytes.getSize());
                    part.moveFileTo (target);
                    written.add (line);
                }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
    const auto result = rig.run();
    done = true;
    host.join();
    client.shutdownRuntimeHost();

    EXPECT_EQ (result.outcome, CaptureOutcome::aborted);
    EXPECT_EQ (result.abortMessage, "Isolated autosample render failed at d5 (v100). The host's rendered note was refused: "
                                    "its \"data\" chunk declares 4294967280 bytes, the file holds 64 after it.");
    ASSERT_EQ (result.results.size(), 1u);
    EXPECT_EQ (result.results[0].rootNote, 60);
    EXPECT_EQ (rig.jobLogCount ("offlineRender: isolated FAIL midi=62 vel=100"), 1);
    EXPECT_EQ (rig.jobLogCount ("refused: its \"data\" chunk declares 4294967280 bytes"), 1);
    EXPECT_EQ (rig.jobLogCount ("Helper process likely exited"), 0);
}

// ---- round robins: the instruments' states around a run -------------------------------------
//
// Round-robin passes move parameters, so a run saves the instruments' states
// first and puts them back at its end. A VST3 instance locks the message
// thread for both, which a quit joins the worker from: both run there.

namespace
{
// The paced VST3 synth in this process through the panel's runner, its
// Detune where the user left it, and two round-robin passes that move it.
struct RoundRobinRig : CaptureRig
{
    static constexpr float userDetune = 0.7f;

    explicit RoundRobinRig (const juce::String& format = "VST3")
        : paced (std::map<std::string, std::string> { { "BRINDLEX_TEST_PLUGIN_PACED", "1" } })
    {
        auto [made, description] = testSynthOf (format);
        instance = made.get();
        if (instance == nullptr)
            return;
        runtime.publishInstrument (0, std::move (made), description, {});
        notes ({ 60 });
        args.sustainSeconds = 20.0;
        args.roundRobinActive = true;
        args.roundRobinTouches = { {}, {} };
        if (format == "VST3")
        {
            detune().setValue (userDetune);
            args.roundRobinTouches = { { detuneTouch (0.1f) }, { detuneTouch (0.9f) } };
        }
        userState = state();
        runner.onProgress = [this] (const CaptureProgress&) { ++progressCount; };
        runner.onCompletion = [this] (CaptureCompletion c) { completion = std::move (c); };
    }

    static RoundRobinParamTouch detuneTouch (float value)
    {
        RoundRobinParamTouch touch;
        touch.parameterIndex = 1;
        touch.normalizedValue = value;
        return touch;
    }
    juce::AudioProcessorParameter& detune() { return *instance->getParameters()[1]; }
    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        instance->getStateInformation (block);
        return block;
    }
    // Started, and some 0.3 s into the first pass's note.
    bool startAndEnterTheNote()
    {
        runner.start (args, services);
        if (! testing_support::pumpMessagesUntil ([this] { return progressCount > 0; }, 20.0))
            return false;
        testing_support::pumpMessagesUntil ([] { return false; }, 0.3);
        return ! completion.has_value();
    }
    bool ended() { return testing_support::pumpMessagesUntil ([this] { return completion.has_value(); }, 60.0); }

    ScopedEnvironment paced;
    juce::AudioPluginInstance* instance = nullptr;
    juce::MemoryBlock userState;
    int progressCount = 0;
    std::optional<CaptureCompletion> completion;
    CaptureJobRunner runner; // last, so that it goes first
};
} // namespace

// The panel's destructor joins the worker on the message thread and serves
// no message meanwhile: the run gives up what it waits there for, at its
// start (the states not yet saved) or inside a note (not put back).
TEST (CaptureRoundRobin, AQuitDuringARunOfTheInProcessVst3SynthEndsWithinTwoSeconds)
{
    for (const bool insideTheNote : { false, true })
    {
        SCOPED_TRACE (insideTheNote ? "inside the note" : "at the start");
        RoundRobinRig rig;
        ASSERT_NE (rig.instance, nullptr);
        if (insideTheNote)
            ASSERT_TRUE (rig.startAndEnterTheNote());
        else
            rig.runner.start (rig.args, rig.services);
        const auto quitAt = std::chrono::steady_clock::now();
        rig.runner.cancelAndJoinLeaving();
        EXPECT_LT (std::chrono::steady_clock::now() - quitAt, std::chrono::seconds (2));
        EXPECT_FALSE (rig.runner.isRunActive());
        EXPECT_FALSE (rig.runtime.autosampleJobRunning.load());
        // A save given up leaves nothing to put back.
        EXPECT_EQ (rig.countLines ("restoring the plug-in state was given up"), insideTheNote ? 1 : 0);
        // What it gave up on stays undone once messages flow again.
        testing_support::pumpMessagesUntil ([] { return false; }, 0.2);
        if (insideTheNote)
        {
            EXPECT_NEAR (rig.detune().getValue(), 0.1f, 1.0e-6f);
        }
    }
}

// However a run ends short of a quit, the synth has the state it had before:
// a Stop with messages served, a Stop and Start at once (the start's join on
// the message thread serves the stopped run's restore), or the whole run.
TEST (CaptureRoundRobin, TheVst3SynthHasItsStateBackHoweverTheRunEnds)
{
    enum class End
    {
        stop,
        stopAndStartAtOnce,
        complete
    };
    for (const auto end : { End::stop, End::stopAndStartAtOnce, End::complete })
    {
        SCOPED_TRACE ((int)end);
        RoundRobinRig rig;
        ASSERT_NE (rig.instance, nullptr);
        ASSERT_EQ (rig.detune().getName (100), "Detune");
        if (end == End::complete)
        {
            rig.args.sustainSeconds = 0.2;
            rig.runner.start (rig.args, rig.services);
            ASSERT_TRUE (rig.ended());
            ASSERT_EQ (rig.completion->outcome, CaptureOutcome::completed) << rig.completion->abortMessage;
            EXPECT_EQ (rig.completion->results.size(), 2u);
        }
        else
        {
            ASSERT_TRUE (rig.startAndEnterTheNote());
            EXPECT_NEAR (rig.detune().getValue(), 0.1f, 1.0e-6f) << "the first pass moved it";
            rig.runner.requestCancel();
            if (end == End::stopAndStartAtOnce)
            {
                rig.args.sustainSeconds = 0.2;
                rig.runner.start (rig.args, rig.services);
                // The second run saved the user's state, not the first pass's.
                ASSERT_TRUE (rig.ended());
                ASSERT_EQ (rig.completion->outcome, CaptureOutcome::completed) << rig.completion->abortMessage;
            }
            else
            {
                ASSERT_TRUE (rig.ended());
                EXPECT_EQ (rig.completion->outcome, CaptureOutcome::cancelled);
            }
        }
        testing_support::pumpMessagesUntil ([&] { return ! rig.runner.isRunActive(); }, 10.0);
        EXPECT_NEAR (rig.detune().getValue(), RoundRobinRig::userDetune, 1.0e-6f);
        EXPECT_TRUE (rig.state() == rig.userState);
        EXPECT_EQ (rig.countLines ("restoring the plug-in state"), 0);
    }
}

// A CLAP instance is put back to realtime for the device on the message
// thread, after a Stop too.
TEST (CaptureRoundRobin, AStoppedRunOfTheClapSynthPutsItBackToRealtime)
{
    plugintest::PluginLog pluginLog;
    RoundRobinRig rig ("CLAP");
    ASSERT_NE (rig.instance, nullptr);
    ASSERT_TRUE (rig.startAndEnterTheNote());
    EXPECT_TRUE (rig.instance->isNonRealtime());
    rig.runner.requestCancel();
    ASSERT_TRUE (rig.ended());
    EXPECT_EQ (rig.completion->outcome, CaptureOutcome::cancelled);
    testing_support::pumpMessagesUntil ([&] { return ! rig.runner.isRunActive(); }, 10.0);
    EXPECT_FALSE (rig.instance->isNonRealtime());
    EXPECT_TRUE (rig.state() == rig.userState);
    // And the device plays it again.
    rig.startDevice (rate, 512);
    rig.note (67);
    EXPECT_GT (peakOf (rig.block (512)), 0.01f);
    rig.stopDevice();
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}
