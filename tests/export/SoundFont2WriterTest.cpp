// The SoundFont 2 writer: zones, velocity splits, names, loops, tune and the
// sample words, read back by our reader and played by fluidsynth.
#include "export/SoundFont2Writer.h"
#include "formats/SoundFont2Reader.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Builds a sine sample in memory, its channels one radian apart so that left and right can be told
// apart. A velocity of -1 stands for a sample without a velocity layer.
SampleModel sampleAt (int root, int velocity, int frames = 1000, int channels = 1, const juce::String& name = "Tone.wav")
{
    SampleModel s;
    s.fileName = name;
    s.rootNote = root;
    s.autosampleVelocity = velocity;
    s.sampleRate = 44100.0;
    s.numberOfChannels = channels;
    s.length = frames;
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            audio.setSample (c, f, (float) (0.5 * std::sin (0.05 * f + c)));
    s.audio = std::move (audio);
    return s;
}

// The result of one write. The counts start at -1, so a value the writer did not set cannot pass
// for a real count, and sf is filled only when the write succeeded.
struct Written
{
    bool ok = false;
    juce::String error;
    int zones = -1, omitted = -1;
    SoundFont2File sf;
    juce::File file;
};

// Writes to a new file on each call and reads the bank back. The running number matters to the
// failure tests, which expect that no file exists under the name.
Written write (const std::vector<SampleModel>& samples, SoundFont2ExportOptions options = {})
{
    static const auto folder = testing_support::makeTempFolder ("sf2writer");
    static int counter = 0;
    Written w;
    w.file = folder.getChildFile ("bank" + juce::String (++counter) + ".sf2");
    // Fills in a name only where the test gave none, so tests of the name fields keep theirs.
    if (options.bankName.isEmpty())
        options.bankName = "Bank";
    w.ok = writeSoundFont2 (w.file, samples, options, w.error, &w.zones, &w.omitted);
    if (w.ok)
    {
        juce::String readError;
        EXPECT_TRUE (readSoundFont2 (w.file, w.sf, readError)) << readError;
    }
    return w;
}

// key lo, key hi, vel lo, vel hi of each non-global instrument zone.
std::vector<std::array<int, 4>> rangesOf (const SoundFont2File& sf)
{
    std::vector<std::array<int, 4>> ranges;
    // at throws if the bank has no instrument, instead of reading past the end.
    for (const auto& z : sf.instruments.at (0).zones)
        ranges.push_back ({ z.keyLo, z.keyHi, z.velLo, z.velHi });
    return ranges;
}
} // namespace

TEST (SoundFont2Writer, ZonesFromRootsAndVelocities)
{
    // Given out of order on purpose of the check: the zones must come back sorted by velocity.
    // Each split lies at the rounded-down midpoint, (40 + 80) / 2 = 60 and (80 + 127) / 2 = 103,
    // and the next layer starts one above.
    auto w = write ({ sampleAt (60, 127), sampleAt (60, 40), sampleAt (60, 80) });
    ASSERT_TRUE (w.ok) << w.error;
    const std::vector<std::array<int, 4>> velocityLayers { { 0, 127, 1, 60 }, { 0, 127, 61, 103 }, { 0, 127, 104, 127 } };
    EXPECT_EQ (rangesOf (w.sf), velocityLayers);
    EXPECT_EQ (w.zones, 3);

    std::vector<SampleModel> six;
    // Three roots with two layers each, again unsorted. Keys split at 54 and 66, velocities at (64
    // + 127) / 2 = 95, and zones are ordered by key first, then by velocity.
    for (const auto root : { 72, 48, 60 })
        for (const auto velocity : { 127, 64 })
            six.push_back (sampleAt (root, velocity));
    w = write (six);
    ASSERT_TRUE (w.ok) << w.error;
    ASSERT_EQ (w.zones, 6);
    const auto ranges = rangesOf (w.sf);
    EXPECT_EQ (ranges[0], (std::array<int, 4> { 0, 54, 1, 95 }));
    EXPECT_EQ (ranges[1], (std::array<int, 4> { 0, 54, 96, 127 }));
    // The last zone is root 72 with velocity 127: it starts at key 67, one above the midpoint of
    // 60 and 72.
    EXPECT_EQ (ranges[5], (std::array<int, 4> { 67, 127, 96, 127 }));

    // Further takes of one note are counted, not written.
    w = write ({ sampleAt (60, -1), sampleAt (60, -1) });
    ASSERT_TRUE (w.ok);
    EXPECT_EQ (w.zones, 1);
    EXPECT_EQ (w.omitted, 1);
    // Without a velocity the zone spans 0 to 127, while the lowest of several layers starts at 1.
    EXPECT_EQ (rangesOf (w.sf), (std::vector<std::array<int, 4>> { { 0, 127, 0, 127 } }));

    // An imported SoundFont sample keeps its key range.
    auto imported = sampleAt (60, -1);
    // The range 50 to 70 replaces the full keyboard that a lone sample would otherwise get.
    imported.importSf2KeyLo = 50;
    imported.importSf2KeyHi = 70;
    w = write ({ imported });
    EXPECT_EQ (rangesOf (w.sf), (std::vector<std::array<int, 4>> { { 50, 70, 0, 127 } }));
}

TEST (SoundFont2Writer, PointsVersionsAndPresetFields)
{
    // Three frames, replaced by full scale up, full scale down and silence, to pin the exact words
    // at the limits.
    auto s = sampleAt (60, -1, 3);
    juce::AudioBuffer<float> points (1, 3);
    points.setSample (0, 0, 1.0f);
    points.setSample (0, 1, -1.0f);
    points.setSample (0, 2, 0.0f);
    s.audio = std::move (points);

    for (const bool deep : { false, true })
    {
        SCOPED_TRACE (deep ? "24-bit" : "16-bit");
        SoundFont2ExportOptions options;
        options.write24Bit = deep;
        // Both numbers are out of range: bank 200 must come back as 128 and program -3 as 0.
        options.bank = 200;
        options.program = -3;
        options.bankName = "A bank name of thirty letters";
        const auto w = write ({ s }, options);
        ASSERT_TRUE (w.ok) << w.error;
        juce::MemoryBlock data;
        ASSERT_TRUE (w.file.loadFileAsData (data));
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        // Reads the i-th 16-bit word of the sample data straight from the file bytes, past our
        // reader's own conversion to float.
        const auto word = [&] (int i) { return (juce::int16) juce::ByteOrder::littleEndianShort (bytes + w.sf.smplOffset + 2 * i); };
        // These upper words are the same at both depths; in a 24-bit bank the low bytes lie apart,
        // in sm24.
        EXPECT_EQ (word (0), 32767);
        EXPECT_EQ (word (1), -32768);
        EXPECT_EQ (word (2), 0);
        // ifil sits right after the INFO list header.
        const char tag[] = "ifil";
        // Searches for four bytes, leaving out the zero that ends the string literal. The version
        // follows the tag and the chunk size, four bytes each: major at +8, minor at +10.
        const auto ifil = (int) (std::search (bytes, bytes + data.getSize(), tag, tag + 4) - bytes);
        ASSERT_GT (ifil, 0);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (bytes + ifil + 8), 2);
        // The sm24 chunk belongs to version 2.04 of the format, so a 24-bit bank has to declare
        // minor version 4.
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (bytes + ifil + 10), deep ? 4 : 1);
        if (deep)
        {
            ASSERT_GT (w.sf.sm24Offset, 0);
            // One low byte for each of the 3 frames and for the 46 padding frames that follow the
            // sample.
            EXPECT_EQ (w.sf.sm24Size, 3 + 46);
            // Joined with the upper words, 1.0 is 0x7FFFFF and -1.0 is 0x800001, so the 24-bit
            // scale is 8388607 in both directions.
            EXPECT_EQ (bytes[w.sf.sm24Offset], 0xFF);
            EXPECT_EQ (bytes[w.sf.sm24Offset + 1], 0x01);
            EXPECT_EQ (bytes[w.sf.sm24Offset + 2], 0x00);
        }
        else
        {
            EXPECT_EQ (w.sf.sm24Offset, 0);
        }
        ASSERT_EQ (w.sf.presets.size(), 1u);
        EXPECT_EQ (w.sf.presets[0].bank, 128);
        EXPECT_EQ (w.sf.presets[0].presetNumber, 0);
        // Preset and instrument names are 20-byte fields with a closing zero, which leaves 19
        // characters. The bank name in the INFO list is not cut at that length.
        EXPECT_EQ (w.sf.presets[0].name, "A bank name of thir");
        EXPECT_EQ (w.sf.instruments[0].name, "A bank name of thir");
        EXPECT_EQ (w.sf.bankName, "A bank name of thirty letters");
    }
}

TEST (SoundFont2Writer, NamesStereoLoopsAndTune)
{
    // Of a name in three parts joined by double underscores only the last is kept, giving "Choir";
    // the two-part "One__shot" stays whole.
    auto stereo = sampleAt (60, -1, 1000, 2, "Bank__Pad__Choir.wav");
    // At 19 characters there is no room for _L or _R, so both channels end up with the same name.
    auto longName = sampleAt (62, -1, 1000, 2, "Nineteen Characters.wav");
    auto oneShot = sampleAt (64, -1, 1000, 1, "One__shot.wav");
    auto looped = sampleAt (66, -1, 1000, 1, "Loop.wav");
    looped.loopStart = 100;
    looped.loopEnd = 900;
    looped.hasExistingLoop = true;
    // -150 cents and 2 semitones add up to +50 cents. The cents split into -1 semitone and -50, so
    // the zone gets coarse 1 and fine -50.
    looped.importSfzTuneCents = -150;
    looped.importSfzTransposeSemitones = 2;
    oneShot.importSfzTuneCents = -75;
    SoundFont2ExportOptions options;
    options.loopOnRelease = true;
    const auto w = write ({ stereo, longName, oneShot, looped }, options);
    ASSERT_TRUE (w.ok) << w.error;

    const auto& h = w.sf.sampleHeaders;
    ASSERT_EQ (h.size(), 7u); // 2 + 2 + 1 + 1 + terminal
    EXPECT_EQ (h[0].name, "Choir_L");
    EXPECT_EQ (h[1].name, "Choir_R");
    // Type 4 is the left channel and 2 the right; each link holds the index of the other header.
    EXPECT_EQ (h[0].sampleType, 4);
    EXPECT_EQ (h[1].sampleType, 2);
    EXPECT_EQ (h[0].sampleLink, 1);
    EXPECT_EQ (h[1].sampleLink, 0);
    // The gap of 46 frames is the padding between two samples.
    EXPECT_EQ (h[1].start, h[0].end + 46);
    EXPECT_EQ (h[2].name, "Nineteen Characters");
    EXPECT_EQ (h[3].name, "Nineteen Characters");
    EXPECT_EQ (h[4].name, "One__shot");
    // A sample without a loop still gets loop points, 8 frames in from either end: 8 and 992 of
    // 1000.
    EXPECT_EQ (h[4].startLoop - h[4].start, 8u);
    EXPECT_EQ (h[4].endLoop - h[4].start, 992u);
    EXPECT_EQ (h[5].startLoop - h[5].start, 100u);
    EXPECT_EQ (h[5].endLoop - h[5].start, 900u);
    // The tuning must be in the zones alone; a correction in the header as well would shift the
    // pitch twice.
    for (const auto& header : h)
        EXPECT_EQ (header.pitchCorrection, 0);

    const auto& z = w.sf.instruments[0].zones;
    // A stereo sample takes two zones, panned hard left and right, so four samples make six zones
    // here. The count the writer reports is still 4, one for each sample.
    ASSERT_EQ (z.size(), 6u);
    EXPECT_EQ (z[0].pan, -500);
    EXPECT_EQ (z[1].pan, 500);
    // The one-shot keeps mode 0 even with loopOnRelease set; the looped sample gets 3.
    EXPECT_EQ (z[4].sampleModes, 0);
    EXPECT_EQ (z[4].fineTune, -75);
    EXPECT_EQ (z[4].coarseTune, 0);
    EXPECT_EQ (z[5].sampleModes, 3);
    EXPECT_EQ (z[5].coarseTune, 1);
    EXPECT_EQ (z[5].fineTune, -50);
    EXPECT_EQ (z[5].overridingRootKey, 66);
    EXPECT_EQ (w.zones, 4);

    // Samples read back frame for frame (16-bit precision).
    juce::String error;
    // Header 1 is the right half of the stereo pair, so its only channel is compared with channel
    // 1 of the source. The tolerance is one 16-bit step.
    const auto right = readSoundFont2Sample (w.sf, 1, error);
    ASSERT_EQ (right.getNumSamples(), 1000);
    for (int f = 0; f < 1000; f += 97)
        EXPECT_NEAR (right.getSample (0, f), stereo.audio.getSample (1, f), 1.0 / 32768.0);
}

TEST (SoundFont2Writer, FailuresLeaveTheTargetAlone)
{
    auto excluded = sampleAt (60, -1);
    excluded.includeInExport = false;
    SampleModel empty;
    empty.rootNote = 60;
    struct Case
    {
        std::vector<SampleModel> samples;
        juce::String error;
    };
    // An empty list, a list with everything excluded and a sample without audio each have their
    // own message. None of them may leave a file behind.
    const Case cases[] {
        { {}, "No samples to export." },
        { { excluded }, "All samples are excluded from export (includeInExport == false)." },
        { { empty }, "No valid sample frames to write." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        const auto w = write (c.samples);
        EXPECT_FALSE (w.ok);
        EXPECT_EQ (w.error, c.error);
        EXPECT_FALSE (w.file.exists());
    }
    // A zone with empty audio is not counted among the written ones.
    auto w = write ({ empty, sampleAt (72, -1) });
    ASSERT_TRUE (w.ok);
    // The sample without frames is skipped and the write still succeeds with the other one.
    EXPECT_EQ (w.zones, 1);
}

TEST (SoundFont2Writer, FluidsynthPlaysTheLoopAtTheRightPitch)
{
    if (! juce::File ("/usr/bin/fluidsynth").existsAsFile())
        GTEST_SKIP() << "fluidsynth is not installed";
    // One second of 440 Hz with a loop over whole cycles.
    constexpr int rate = 44100, frames = 44100;
    // Root 69 is the note of the recorded 440 Hz, so note 81, twelve semitones up, must sound at
    // 880 Hz.
    auto s = sampleAt (69, -1, frames);
    juce::AudioBuffer<float> tone (1, frames);
    for (int f = 0; f < frames; ++f)
        tone.setSample (0, f, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * f / rate)));
    s.audio = std::move (tone);
    s.loopStart = 4410;
    s.loopEnd = 4410 + 4410; // 0.1 s: exactly 44 cycles
    s.hasExistingLoop = true;
    SoundFont2ExportOptions options;
    options.write24Bit = true;
    const auto w = write ({ s }, options);
    ASSERT_TRUE (w.ok) << w.error;

    // Note 81 held for four seconds.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 0);
    // 960 ticks to the quarter and one quarter per second put the note's end at 4 seconds.
    track.addEvent (juce::MidiMessage::noteOff (1, 81), 4 * 960);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0); // one quarter per second
    midi.addTrack (tempo);
    midi.addTrack (track);
    const auto midiFile = w.file.getSiblingFile ("note.mid");
    {
        // FileOutputStream appends to an existing file, so an old one is removed first. The block
        // closes the stream, so the whole MIDI file is on disk before fluidsynth opens it.
        midiFile.deleteFile();
        juce::FileOutputStream out (midiFile);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (midi.writeTo (out));
    }
    const auto rendered = w.file.getSiblingFile ("rendered.wav");
    // Without this, a render left from before could pass the check that the file exists.
    rendered.deleteFile();
    juce::ChildProcess fluid;
    // Reverb and chorus are switched off, since either would disturb the level and the zero
    // crossings.
    ASSERT_TRUE (testing_support::startProgram (fluid, juce::StringArray { "fluidsynth", "-ni", "-R", "0", "-C", "0", "-g", "1", "-r", "44100", "-F",
                                                  rendered.getFullPathName(), w.file.getFullPathName(), midiFile.getFullPathName() },
                              0));
    ASSERT_TRUE (fluid.waitForProcessToFinish (60000));
    ASSERT_TRUE (rendered.existsAsFile());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rendered));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> out (1, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, false);
    // The measured second runs from 2.5 to 3.5 s, inside the rendered audio and before the note is
    // released.
    ASSERT_GT (out.getNumSamples(), 4 * rate);

    // The sample's data (half a second at the doubled speed) ends long before 2.5 s: the loop keeps it sounding.
    const auto from = (int) (2.5 * rate), length = rate;
    EXPECT_GT (out.getRMSLevel (0, from, length), 0.01f);
    // Frequency from the rising zero crossings, interpolated.
    std::vector<double> crossings;
    const auto* x = out.getReadPointer (0);
    // A crossing lies between two samples, and its place is found on the straight line joining
    // them: from -0.1 to 0.3 it is a quarter of the way.
    for (int i = from; i < from + length; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back (i - 1 + x[i - 1] / (x[i - 1] - x[i]));
    ASSERT_GT (crossings.size(), 100u);
    // The first and last of N crossings enclose N - 1 periods.
    const auto frequency = (double) (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
    // The deviation is in cents; 2 cents at 880 Hz is about 1 Hz.
    EXPECT_NEAR (1200.0 * std::log2 (frequency / 880.0), 0.0, 2.0) << frequency;
}
