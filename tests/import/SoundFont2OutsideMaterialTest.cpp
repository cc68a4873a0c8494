// SoundFont samples against other programs' reading: polyphone exports
// every sample of a General MIDI bank as a WAV, which our reader must match
// frame for frame, with the loop libsndfile reads from that WAV; fluidsynth
// plays notes of real presets, whose imported samples must sound at its pitch.
#include "formats/SoundFont2Reader.h"
#include "import/SoundFont2Zones.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The pitch of a stretch of a note from its normalised autocorrelation: the
// first peak near the highest one is the period (a peak at a multiple of it is
// no higher), then the peak near as many periods as fit is found to a fraction
// of a frame, which gives the period to a small fraction of a frame.
double autocorrelationPitchHz (const float* x, int count, double rate)
{
    // The lags cover pitches from 2500 Hz down to 25 Hz, at 44100 Hz the lags 17 to 1764. Half the
    // stretch is the upper limit, so that at least as many frames are left to compare as the
    // longest lag shifts by.
    const int minLag = (int) (rate / 2500.0), maxLag = std::min (count / 2, (int) (rate / 25.0));
    const int span = count - maxLag;
    const auto correlation = [&] (int lag)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (int i = 0; i < span; ++i)
        {
            ab += (double) x[i] * x[i + lag];
            aa += (double) x[i] * x[i];
            bb += (double) x[i + lag] * x[i + lag];
        }
        // Dividing by the energy of both windows keeps a decaying note from scoring lower just
        // because the later window is quieter. The small constant keeps the division defined for
        // silence, which scores 0.
        return ab / (std::sqrt (aa * bb) + 1e-12);
    };
    // The two extra places make room for index maxLag + 1, the right-hand neighbour that the peak
    // test below needs at maxLag.
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    double highest = -1.0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
        highest = std::max (highest, r[(size_t) lag] = correlation (lag));
    int period = -1;
    // At 44100 Hz a tone of 441 Hz peaks at lags 100, 200, 300 and so on, all about equally high.
    // Taking the first within a tenth of the highest gives 100, where taking the very highest
    // could land an octave or more too low.
    for (int lag = minLag + 1; lag <= maxLag && period < 0; ++lag)
        if (r[(size_t) lag] >= 0.9 * highest && r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] >= r[(size_t) lag + 1])
            period = lag;
    // Zero stands for no pitch found; the test asserts that both of its measurements are above it.
    if (period < 0)
        return 0.0;
    const auto peakNear = [&] (double centre)
    {
        // The loop's upper bound follows best, so the search can climb on past the first three
        // lags while the correlation still rises.
        int best = (int) std::lround (centre);
        for (int lag = best - 3; lag <= best + 3; ++lag)
            if (correlation (lag) > correlation (best))
                best = lag;
        // A parabola through the peak and its neighbours gives the fraction of a frame. With a =
        // 0.90, b = 1.00 and c = 0.94 the curvature is -0.16 and the shift 0.5 * -0.04 / -0.16 =
        // 0.125. Without a downward curve there is no peak to refine, and the whole lag is
        // returned.
        const double a = correlation (best - 1), b = correlation (best), c = correlation (best + 1);
        const double curvature = a - 2.0 * b + c;
        return best + (curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0);
    };
    const double refined = peakNear (period);
    // With a refined period of 100.2 and maxLag 1764, 17 periods fit, and the peak is sought near
    // 1703.4. An error in that lag is then shared among 17 periods. The margin of 4 leaves room
    // for the search and its right-hand neighbour.
    const int periods = std::max (1, (int) ((maxLag - 4) / refined));
    return rate * periods / peakNear (periods * refined);
}

// Renders one note of a preset with fluidsynth (no reverb or chorus).
juce::AudioBuffer<float> renderWithFluidsynth (const juce::File& bank, int program, int key, const juce::File& folder)
{
    juce::MidiMessageSequence track;
    // The program change has to be added before the note-on: both lie at tick 0 and events at the
    // same time keep the order in which they were added.
    track.addEvent (juce::MidiMessage::programChange (1, program), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    // At 960 ticks per quarter and one quarter per second the key is held for two seconds, so the
    // stretch measured later, 0.3 to 0.7 seconds, lies within the held note.
    track.addEvent (juce::MidiMessage::noteOff (1, key), 2 * 960);
    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0); // one quarter per second
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (tempo);
    midi.addTrack (track);
    const auto midiFile = folder.getChildFile ("note.mid");
    const auto rendered = folder.getChildFile ("rendered.wav");
    // The cases share one folder. An existing MIDI file would be appended to by the output stream,
    // and an old rendering could be taken for this note's if fluidsynth wrote nothing.
    midiFile.deleteFile();
    rendered.deleteFile();
    {
        // The inner block closes the stream, so the MIDI file is complete on disk before
        // fluidsynth opens it.
        juce::FileOutputStream out (midiFile);
        if (! out.openedOk() || ! midi.writeTo (out))
            return {};
    }
    juce::ChildProcess fluid;
    if (! testing_support::startProgram (fluid, juce::StringArray { "fluidsynth", "-ni", "-R", "0", "-C", "0", "-g", "0.5", "-r", "44100", "-F",
                                           rendered.getFullPathName(), bank.getFullPathName(), midiFile.getFullPathName() },
                       0)
        || ! fluid.waitForProcessToFinish (60000))
        return {};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rendered));
    // This and the other failures return an empty buffer, which the caller's check of the length
    // turns into a failed test.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    return audio;
}
} // namespace

TEST (SoundFont2OutsideMaterial, EveryHeaderEqualsPolyphonesWav)
{
    const juce::File bank ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_TRUE (bank.existsAsFile()) << "timgm6mb-soundfont is not installed";
    const auto out = testing_support::makeTempFolder ("polyphone-sf2");
    ::setenv ("QT_QPA_PLATFORM", "offscreen", 1);
    // The child process inherits the environment, so the Qt platform has to be set before
    // polyphone starts; it then needs no display.
    juce::ChildProcess polyphone;
    ASSERT_TRUE (testing_support::startProgram (polyphone, juce::StringArray { "polyphone", "-3", "-i", bank.getFullPathName(), "-d", out.getFullPathName() }, 0));
    ASSERT_TRUE (polyphone.waitForProcessToFinish (180000));
    ASSERT_EQ (polyphone.getExitCode(), 0u);

    SoundFont2File sf;
    juce::String error;
    ASSERT_TRUE (readSoundFont2 (bank, sf, error)) << error;
    ASSERT_EQ (sf.sampleHeaders.size(), 521u);

    juce::WavAudioFormat wav;
    int looped = 0;
    // The last header is the format's closing record and not a sample, so 521 headers give 520
    // comparisons.
    for (int i = 0; i + 1 < (int) sf.sampleHeaders.size(); ++i)
    {
        const auto& h = sf.sampleHeaders[(size_t) i];
        SCOPED_TRACE (h.name);
        const auto file = out.getChildFile ("TimGM6mb/samples/" + h.name + ".wav");
        ASSERT_TRUE (file.existsAsFile());
        const auto ours = readSoundFont2Sample (sf, i, error);
        ASSERT_EQ (ours.getNumChannels(), 1) << error;

        // The reader takes over the stream, and the second argument has the stream deleted if no
        // reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ ((int) reader->lengthInSamples, ours.getNumSamples());
        juce::AudioBuffer<float> theirs (1, ours.getNumSamples());
        reader->read (&theirs, 0, theirs.getNumSamples(), 0, true, false);
        // Differing frames are counted and checked once, so a wrong sample gives one failure
        // instead of thousands. The comparison has no tolerance.
        int differing = 0;
        for (int f = 0; f < ours.getNumSamples(); ++f)
            differing += ours.getSample (0, f) != theirs.getSample (0, f) ? 1 : 0;
        EXPECT_EQ (differing, 0);

        SF_INFO info {};
        SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (handle, nullptr);
        SF_INSTRUMENT instrument {};
        if (sf_command (handle, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE && instrument.loop_count > 0)
        {
            ++looped;
            // Header positions count from the start of the bank's sample data, the WAV's from its
            // own first frame. A header with start 1000 and loop 1200..1500 must appear in the WAV
            // as 200..500.
            EXPECT_EQ ((juce::int64) instrument.loops[0].start, (juce::int64) h.startLoop - h.start);
            EXPECT_EQ ((juce::int64) instrument.loops[0].end, (juce::int64) h.endLoop - h.start);
        }
        sf_close (handle);
    }
    // WAVs without a loop are passed over above, so this makes sure that the loop comparison ran
    // at all.
    EXPECT_GT (looped, 100);
}

TEST (SoundFont2OutsideMaterial, ImportedNotesSoundAtFluidsynthsPitch)
{
    if (! juce::File ("/usr/bin/fluidsynth").existsAsFile())
        GTEST_SKIP() << "fluidsynth is not installed";
    struct Case
    {
        const char* what;
        const char* bank;
        int program, key;
    };
    const Case cases[] {
        { "FluidR3 Piccolo: a global coarse tune", "/usr/share/sounds/sf2/FluidR3_GM.sf2", 72, 84 },
        { "FluidR3 Trumpet: root 60 outside its keys with a tune down", "/usr/share/sounds/sf2/FluidR3_GM.sf2", 56, 69 },
        { "TimGM6mb Tuba: root 60 outside its keys", "/usr/share/sounds/sf2/TimGM6mb.sf2", 58, 48 },
        { "TimGM6mb Clavinet: root 60 outside its keys", "/usr/share/sounds/sf2/TimGM6mb.sf2", 7, 50 },
    };
    const auto folder = testing_support::makeTempFolder ("sf2-fluidsynth");
    constexpr double renderRate = 44100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::File bank (c.bank);
        ASSERT_TRUE (bank.existsAsFile()) << "the Debian General MIDI SoundFonts are not installed";
        SoundFont2File sf;
        juce::String error;
        ASSERT_TRUE (readSoundFont2 (bank, sf, error)) << error;
        int preset = -1;
        for (int p = 0; p < (int) sf.presets.size(); ++p)
            if (sf.presets[(size_t) p].bank == 0 && sf.presets[(size_t) p].presetNumber == c.program)
                preset = p;
        ASSERT_GE (preset, 0);

        // The zone that plays the key at velocity 100, imported.
        std::vector<SoundFont2ResolvedZone> playing;
        // The check for an empty vector keeps only the first matching zone, even where a key plays
        // several. The assertion below can thus fail only when no zone matches.
        for (const auto& z : resolveSoundFont2Zones (sf, preset))
            if (z.keyLo <= c.key && c.key <= z.keyHi && z.velLo <= 100 && 100 <= z.velHi && playing.empty())
                playing.push_back (z);
        ASSERT_EQ (playing.size(), 1u);
        std::vector<SampleModel> samples;
        buildSoundFont2Samples (sf, preset, playing, "g", samples, error);
        ASSERT_EQ (samples.size(), 1u) << error;
        const auto& s = samples[0];
        // Played as a sampler plays it: a looped sample goes round its loop.
        const auto& audio = s.audio.read();
        std::vector<float> note;
        // At most one second is laid out. With a loop of 10..50, frame 49 is followed by setting i
        // to 9, which the loop's increment turns into 10: loopEnd itself is not played.
        for (int i = 0; i < audio.getNumSamples() && (int) note.size() < (int) s.sampleRate; ++i)
        {
            note.push_back (audio.getSample (0, i));
            if (s.hasExistingLoop && i + 1 == (int) s.loopEnd)
                i = (int) s.loopStart - 1;
        }
        // A looped sample is measured from its loop on, an unlooped one from a quarter of the
        // note, so that the attack does not disturb the pitch.
        const auto from = s.hasExistingLoop ? (int) s.loopStart : (int) note.size() / 4;
        const auto count = std::min ((int) note.size() - from, (int) (0.4 * s.sampleRate));
        const auto recorded = autocorrelationPitchHz (note.data() + from, count, s.sampleRate);
        ASSERT_GT (recorded, 0.0);
        // The sample is transposed by the distance from its root plus its tune. Key 69 over root
        // 60 with -50 cents gives 8.5 semitones, a factor of about 1.634.
        const auto played = recorded * std::pow (2.0, (c.key - s.rootNote + s.importSfzTuneCents / 100.0) / 12.0);

        const auto rendered = renderWithFluidsynth (bank, c.program, c.key, folder);
        // More than one second must be there, which covers the measured stretch and catches the
        // empty buffer of a failed rendering.
        ASSERT_GT (rendered.getNumSamples(), (int) renderRate);
        const auto theirs = autocorrelationPitchHz (rendered.getReadPointer (0, (int) (0.3 * renderRate)), (int) (0.4 * renderRate), renderRate);
        ASSERT_GT (theirs, 0.0);
        // The ratio is compared in cents, so the tolerance is equally strict for low and high
        // notes: 5 cents are about 1.3 Hz at 440 Hz, while a wrong octave would be off by 1200.
        EXPECT_NEAR (1200.0 * std::log2 (played / theirs), 0.0, 5.0) << "ours " << played << " Hz, fluidsynth " << theirs << " Hz";
    }
}
