// The SoundFont 2 export as an export job: rates and depths by the audio
// format, loop points scaled with the rate, mono, the texts of the outcome,
// and cancel.
#include "export/ExportJob.h"
#include "formats/SoundFont2Reader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Half a second of 220 Hz, with each channel shifted by one radian so that the channels differ.
// The loop from 4800 to 19200 fits both rates used here: 24000 frames at 48000 Hz and 22050 at
// 44100 Hz.
SampleModel tone (const juce::String& name, int root, double rate, int channels = 1)
{
    SampleModel s;
    s.fileName = name;
    s.rootNote = root;
    s.sampleRate = rate;
    s.numberOfChannels = channels;
    const int frames = (int) rate / 2;
    s.length = frames;
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            audio.setSample (c, f, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * f / rate + c)));
    s.audio = std::move (audio);
    s.loopStart = 4800;
    s.loopEnd = 19200;
    s.hasExistingLoop = true;
    return s;
}

// What one export left behind; sf keeps its defaults when no file was written.
struct Run
{
    ExportOutcome outcome;
    SoundFont2File sf;
    juce::File file;
};

// Runs one export to a new file and reads the bank back if there is one. The counter gives each
// call its own name, so a check that no file exists cannot trip over an earlier run.
Run run (std::vector<SampleModel> samples, int audioFormatId, bool mono = false, bool cancelled = false)
{
    static const auto folder = testing_support::makeTempFolder ("sf2run");
    static int counter = 0;
    Run r;
    r.file = folder.getChildFile ("Bank " + juce::String (++counter) + ".sf2");
    ExportJobOptions options;
    options.targetId = "sf2";
    options.chosenLocation = r.file;
    options.audioFormatId = audioFormatId;
    options.mono = mono;
    options.patchNameText = "Pad";
    ExportCancelToken cancel;
    // Cancelled before the job starts, so the outcome does not depend on timing.
    if (cancelled)
        cancel.cancel();
    r.outcome = runMultisampleExport (std::move (samples), options, {}, &cancel);
    if (r.file.existsAsFile())
    {
        juce::String error;
        EXPECT_TRUE (readSoundFont2 (r.file, r.sf, error)) << error;
    }
    return r;
}
} // namespace

TEST (SoundFont2ExportRun, RatesDepthsAndLoopScaling)
{
    auto r = run ({ tone ("A.wav", 60, 48000.0), tone ("B.wav", 64, 44100.0) }, 1);
    ASSERT_EQ (r.outcome.status, ExportOutcome::Status::done) << r.outcome.statusLine;
    EXPECT_EQ (r.outcome.statusLine, "SF2 exported: " + r.file.getFileName() + "  (2 zones, 44100 Hz / 16-bit)");
    EXPECT_FALSE (r.outcome.alert.has_value());
    EXPECT_FALSE (r.outcome.toast.has_value());
    EXPECT_EQ (r.sf.bankName, "Pad");
    // Two samples plus the terminal record that closes the header list.
    ASSERT_EQ (r.sf.sampleHeaders.size(), 3u);
    const auto& a = r.sf.sampleHeaders[0];
    EXPECT_EQ (a.sampleRate, 44100u);
    // Header positions count from the start of the shared sample data, so the sample's own start
    // is subtracted. Scaled from 48000 to 44100 Hz, 4800 becomes 4410 and 19200 becomes 17640.
    EXPECT_EQ (a.startLoop - a.start, (juce::uint32) std::floor (4800 * 44100.0 / 48000.0));
    EXPECT_EQ (a.endLoop - a.start, (juce::uint32) std::floor (19200 * 44100.0 / 48000.0));
    // An offset of 0 means that the bank has no sm24 chunk, which would hold the low bytes of
    // 24-bit samples.
    EXPECT_EQ (r.sf.sm24Offset, 0);

    // Original rate: one sample that is not a direct lossless import makes the bank 24-bit.
    auto direct = tone ("C.wav", 60, 48000.0);
    // C alone would count as a 16-bit lossless import; D lacks the flag and so decides the depth.
    direct.importDirectFromLosslessUpload = true;
    direct.importSourceFileBitsPerSample = 16;
    r = run ({ direct, tone ("D.wav", 64, 44100.0) }, 4);
    ASSERT_EQ (r.outcome.status, ExportOutcome::Status::done);
    EXPECT_TRUE (r.outcome.statusLine.endsWith ("(2 zones, 48000 Hz / 24-bit)")) << r.outcome.statusLine;
    EXPECT_GT (r.sf.sm24Offset, 0);
    // D keeps its own rate, although the status line names 48000 Hz.
    EXPECT_EQ (r.sf.sampleHeaders[1].sampleRate, 44100u);

    // Mono mixes stereo samples to one channel.
    r = run ({ tone ("E.wav", 60, 44100.0, 2) }, 1, true);
    ASSERT_EQ (r.outcome.status, ExportOutcome::Status::done);
    // One mono sample and the terminal record; a stereo pair would make three headers. Sample type
    // 1 is mono.
    ASSERT_EQ (r.sf.sampleHeaders.size(), 2u);
    EXPECT_EQ (r.sf.sampleHeaders[0].sampleType, 1);
}

TEST (SoundFont2ExportRun, RoundRobinsNothingToWriteAndCancel)
{
    // Both tones have the same root and no velocity of their own, so the second counts as another
    // take of the first.
    auto r = run ({ tone ("A1.wav", 60, 44100.0), tone ("A2.wav", 60, 44100.0) }, 1);
    ASSERT_EQ (r.outcome.status, ExportOutcome::Status::done);
    EXPECT_TRUE (r.outcome.statusLine.endsWith (
        "  |  1 Round-Robin take(s) omitted (SF2 has no RR layers; kept first take per note/velocity)."))
        << r.outcome.statusLine;
    ASSERT_TRUE (r.outcome.alert.has_value());
    EXPECT_EQ (r.outcome.alert->title, "SF2 Round Robin");
    EXPECT_TRUE (r.outcome.alert->message.startsWith ("1 Round-Robin variant(s) were omitted"));

    // Leaving out the only sample ends with a plain message and no file, unlike the sample without
    // audio below, which is included and makes the export fail with an alert.
    auto excluded = tone ("X.wav", 60, 44100.0);
    excluded.includeInExport = false;
    r = run ({ excluded }, 1);
    EXPECT_EQ (r.outcome.statusLine, "SF2 export: no samples to write.");
    EXPECT_FALSE (r.file.exists());

    r = run ({ tone ("A.wav", 60, 44100.0) }, 1, false, true);
    EXPECT_EQ (r.outcome.status, ExportOutcome::Status::cancelled);
    EXPECT_FALSE (r.file.exists());

    SampleModel silent;
    silent.rootNote = 60;
    r = run ({ silent }, 1);
    EXPECT_EQ (r.outcome.status, ExportOutcome::Status::failed);
    EXPECT_EQ (r.outcome.statusLine, "SF2 export failed: No valid sample frames to write.");
    ASSERT_TRUE (r.outcome.alert.has_value());
    EXPECT_EQ (r.outcome.alert->title, "SF2 export failed");
}
