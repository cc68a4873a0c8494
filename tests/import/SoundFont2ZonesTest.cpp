// SoundFont presets to samples: ranges, roots, tune and loops resolved over
// both zone levels, left/right pairing by link, name and number, names, and
// the real General MIDI banks.
#include "import/SoundFont2Zones.h"
#include "support/SoundFont2Builder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using B = SoundFont2Builder;

// Each frame holds a value of its own, so a test can tell which frame of which sample it is
// looking at: frame 5 of ramp (20, 10) is 50.
std::vector<juce::int16> ramp (int n, int step = 100)
{
    std::vector<juce::int16> points;
    for (int i = 0; i < n; ++i)
        points.push_back ((juce::int16) (i * step));
    return points;
}

// Goes through a real file, so the tests cover the reader too. The file name matters where sample
// names are checked: "Strings.sf2" becomes the first part of "Strings__Pad__Str.wav".
SoundFont2File parse (const B& bank, const juce::String& name = "bank.sf2")
{
    static const auto folder = testing_support::makeTempFolder ("sf2zones");
    SoundFont2File sf;
    juce::String error;
    EXPECT_TRUE (readSoundFont2 (bank.writeTo (folder.getChildFile (name)), sf, error)) << error;
    return sf;
}

// One preset zone (with its own generators) over one instrument.
B bankWith (std::vector<B::Sample> samples, std::vector<B::Zone> instrumentZones, B::Zone presetZone = {}, const juce::String& presetName = "Pad")
{
    B b;
    b.samples = std::move (samples);
    b.instruments.push_back (B::header ("Inst", std::move (instrumentZones)));
    // The instrument generator is added after the caller's generators because the format wants the
    // ranges of a zone in front of it. A first zone without it counts as the global zone of its
    // preset.
    presetZone.push_back (B::gen (41, 0));
    b.presets.push_back (B::header (presetName, { presetZone }));
    return b;
}

// Runs both steps, resolving and building, for preset 0 only. An error does not fail the test
// here; a caller that cares about it passes errorOut.
std::vector<SampleModel> samplesOf (const SoundFont2File& sf, juce::String* errorOut = nullptr)
{
    std::vector<SampleModel> samples;
    juce::String error;
    buildSoundFont2Samples (sf, 0, resolveSoundFont2Zones (sf, 0), "group", samples, error);
    if (errorOut != nullptr)
        *errorOut = error;
    return samples;
}
} // namespace

TEST (SoundFont2Zones, RangesRootsAndTune)
{
    struct Case
    {
        const char* what;
        int pitch;
        std::pair<int, int> presetKeys, zoneKeys;
        // A placeholder of -1 means that no other root is proposed. Otherwise it is the middle of
        // the keys, (72 + 84) / 2 = 78, or for a range that touches 0 or 127 its other end: 0..47
        // proposes 47 and 96..127 proposes 96.
        int expectedLo, expectedHi, expectedRoot, expectedPlaceholder;
    };
    // Root 60 outside the keys only proposes a root inside them (the audio decides); 128 and above always move.
    const Case cases[] {
        { "intersection", 62, { 0, 60 }, { 48, 72 }, 48, 60, 62, -1 },
        { "unset root above the range", 60, { 0, 127 }, { 72, 84 }, 72, 84, 60, 78 },
        { "unset root, range from 0", 60, { 0, 127 }, { 0, 47 }, 0, 47, 60, 47 },
        { "unset root, range to 127", 60, { 0, 127 }, { 96, 127 }, 96, 127, 60, 96 },
        { "a real root outside stays", 64, { 0, 127 }, { 72, 84 }, 72, 84, 64, -1 },
        { "60 inside the keys stays", 60, { 0, 127 }, { 50, 70 }, 50, 70, 60, -1 },
        { "an impossible root moves", 200, { 0, 127 }, { 72, 84 }, 72, 84, 78, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto sf = parse (bankWith ({ B::sample ("s", ramp (10), 0, 0, 44100, c.pitch) },
                                         { { B::range (43, c.zoneKeys.first, c.zoneKeys.second), B::gen (53, 0) } },
                                         { B::range (43, c.presetKeys.first, c.presetKeys.second) }));
        const auto zones = resolveSoundFont2Zones (sf, 0);
        ASSERT_EQ (zones.size(), 1u);
        // Both levels' ranges are intersected: 0..60 and 48..72 leave 48..60. The root 62 of that
        // case then lies outside the keys and stays, because only 60 is treated as possibly unset.
        EXPECT_EQ (zones[0].keyLo, c.expectedLo);
        EXPECT_EQ (zones[0].keyHi, c.expectedHi);
        // Resolving leaves the header's 60 in place and carries the proposal beside it, since the
        // audio is looked at only when the samples are built. The impossible root 200 is replaced
        // at once and needs no proposal.
        EXPECT_EQ (zones[0].rootKey, c.expectedRoot);
        EXPECT_EQ (zones[0].placeholderRootKey, c.expectedPlaceholder);
    }

    // An empty intersection drops the combination.
    auto sf = parse (bankWith ({ B::sample ("s", ramp (10)) }, { { B::range (43, 70, 80), B::gen (53, 0) } }, { B::range (43, 0, 60) }));
    EXPECT_TRUE (resolveSoundFont2Zones (sf, 0).empty());

    // Coarse -1, fine 30 and a correction of -5 give -75 cents.
    sf = parse (bankWith ({ B::sample ("s", ramp (10), 0, 0, 44100, 60, -5) }, { { B::gen (51, -1), B::gen (52, 30), B::gen (53, 0) } }));
    ASSERT_EQ (resolveSoundFont2Zones (sf, 0).size(), 1u);
    EXPECT_EQ (resolveSoundFont2Zones (sf, 0)[0].tuneCents, -75);

    // A global zone's ranges still narrow the zones of its level.
    auto b = bankWith ({ B::sample ("s", ramp (10)) }, { { B::range (43, 0, 100) }, { B::range (43, 50, 127), B::gen (53, 0) } });
    // The global zone has to come first and must not name an instrument, otherwise it would be an
    // ordinary zone.
    b.presets[0].zones.insert (b.presets[0].zones.begin(), { B::range (44, 0, 90) });
    sf = parse (b);
    const auto zones = resolveSoundFont2Zones (sf, 0);
    // One zone is left, so the global zones of both levels take part only through their values and
    // add no combinations of their own.
    ASSERT_EQ (zones.size(), 1u);
    EXPECT_EQ (zones[0].velHi, 90);
    // The instrument's global keys 0..100 and the zone's 50..127 are intersected to 50..100. This
    // differs from tune, where a zone's own value replaces the global one.
    EXPECT_EQ (zones[0].keyLo, 50);
    EXPECT_EQ (zones[0].keyHi, 100);
}

TEST (SoundFont2Zones, GlobalTuneAndLoopOffsetsCountOnce)
{
    // The sample loops over points 10..50 of 64; the zones' offsets move that loop.
    struct Case
    {
        const char* what;
        B::Zone presetGlobal, presetZone, instrumentGlobal, instrumentZone;
        int tuneCents, loopStart, loopEnd;
    };
    const Case cases[] {
        { "instrument global coarse", {}, {}, { B::gen (51, 1) }, {}, 100, 10, 50 },
        { "preset global coarse an octave down", { B::gen (51, -12) }, {}, {}, {}, -1200, 10, 50 },
        { "both levels' globals add", { B::gen (51, 1) }, {}, { B::gen (51, 1), B::gen (52, 10) }, {}, 210, 10, 50 },
        { "a zone's own value replaces its global", {}, {}, { B::gen (51, 2), B::gen (52, 10) }, { B::gen (51, -1) }, -90, 10, 50 },
        { "preset zone over preset global", { B::gen (52, 30) }, { B::gen (52, -5) }, { B::gen (52, 7) }, {}, 2, 10, 50 },
        { "instrument global loop offsets", {}, {}, { B::gen (2, 2), B::gen (3, -4) }, {}, 0, 12, 46 },
        { "loop offsets of both levels' globals", { B::gen (2, 1) }, {}, { B::gen (2, 2), B::gen (3, -4) }, { B::gen (3, -6) }, 0, 13, 44 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instrumentZone = c.instrumentZone;
        // Generator 54 switches looping on, without which the loop expectations would have nothing
        // to check. Generator 53 follows as the last one of the zone.
        instrumentZone.push_back (B::gen (54, 1));
        instrumentZone.push_back (B::gen (53, 0));
        std::vector<B::Zone> instrumentZones { instrumentZone };
        // An empty global is left out of the bank, so these cases run with no global zone at all
        // instead of with one that says nothing.
        if (! c.instrumentGlobal.empty())
            instrumentZones.insert (instrumentZones.begin(), c.instrumentGlobal);
        auto b = bankWith ({ B::sample ("s", ramp (64, 10), 10, 50) }, instrumentZones, c.presetZone);
        if (! c.presetGlobal.empty())
            b.presets[0].zones.insert (b.presets[0].zones.begin(), c.presetGlobal);
        const auto samples = samplesOf (parse (b));
        ASSERT_EQ (samples.size(), 1u);
        // Within a level the zone's own generator replaces the global one of the same number, and
        // the two levels are then added. Coarse -1 over a global coarse 2 with fine 10 gives -100
        // + 10 = -90; preset fine -5 and instrument fine 7 give 2.
        EXPECT_EQ (samples[0].importSfzTuneCents, c.tuneCents);
        EXPECT_TRUE (samples[0].hasExistingLoop);
        // The loop offsets follow the same rule. In the last case the start is 10 + 1 + 2 = 13,
        // and the end is 50 - 6 = 44 because the zone's -6 replaces the global -4.
        EXPECT_EQ (samples[0].loopStart, c.loopStart);
        EXPECT_EQ (samples[0].loopEnd, c.loopEnd);
    }

    // The largest offsets of both levels together lie beyond what an int holds: no loop, and no overflow.
    const B::Zone extreme { B::gen (2, -32768), B::gen (45, -32768), B::gen (3, -32768), B::gen (50, -32768) };
    auto instrumentZone = extreme;
    instrumentZone.push_back (B::gen (54, 1));
    instrumentZone.push_back (B::gen (53, 0));
    const auto sf = parse (bankWith ({ B::sample ("s", ramp (64, 10), 10, 50) }, { instrumentZone }, extreme));
    const auto zones = resolveSoundFont2Zones (sf, 0);
    ASSERT_EQ (zones.size(), 1u);
    // The coarse offsets count in steps of 32768 frames, so one level gives -32768 * 32768 - 32768
    // = -1,073,774,592 and both together -2,147,549,184. That is below the smallest int, and the
    // result is held at that limit.
    EXPECT_EQ (zones[0].loopStartOffset, std::numeric_limits<int>::min());
    const auto samples = samplesOf (sf);
    ASSERT_EQ (samples.size(), 1u);
    // A loop that cannot be used costs only the loop; the sample itself is still imported.
    EXPECT_FALSE (samples[0].hasExistingLoop);
}

TEST (SoundFont2Zones, RootSixtyOutsideTheKeysMovesOnlyWhereTheAudioIsThere)
{
    constexpr int rate = 44100, frames = 16384;
    // A tone with a few harmonics at a MIDI pitch (none: silence).
    const auto tone = [] (std::optional<double> pitch)
    {
        std::vector<juce::int16> points ((size_t) frames, 0);
        if (pitch)
        {
            // MIDI pitch 69 is 440 Hz and each 12 steps double it, so 78 gives about 740 Hz.
            // Fractions such as 59.8 are allowed and make the tone slightly flat.
            const auto hz = 440.0 * std::pow (2.0, (*pitch - 69.0) / 12.0);
            for (int i = 0; i < frames; ++i)
            {
                double v = 0.0;
                // The harmonics fall off as 1/h, so their sum stays below 2.09 and the scaled
                // value below about 16,700, well inside 16 bits.
                for (int h = 1; h <= 4; ++h)
                    v += std::sin (juce::MathConstants<double>::twoPi * h * hz * i / rate) / h;
                points[(size_t) i] = (juce::int16) std::lround (8000.0 * v);
            }
        }
        return points;
    };
    struct Case
    {
        const char* what;
        int headerPitch;
        std::pair<int, int> keys;
        std::optional<double> audioPitch;
        int correction, expectedRoot;
    };
    const Case cases[] {
        { "the audio is at the proposed key", 60, { 72, 84 }, 78.0, 0, 78 },
        { "the audio is at 60", 60, { 72, 84 }, 60.0, 0, 60 },
        { "the audio is at 60, slightly flat", 60, { 72, 84 }, 59.8, 0, 60 },
        { "the audio is at neither", 60, { 72, 84 }, 73.0, 0, 60 },
        { "silence measures nothing", 60, { 72, 84 }, std::nullopt, 0, 60 },
        { "keys below 60, audio at their top", 60, { 0, 47 }, 47.0, 0, 47 },
        { "keys below 60, audio at 60", 60, { 0, 40 }, 60.0, 0, 60 },
        { "keys above 60, audio at their bottom", 60, { 65, 127 }, 65.0, 0, 65 },
        { "the header's correction counts", 60, { 72, 84 }, 77.4, 60, 78 },
        { "audio an octave above the proposed key", 60, { 61, 71 }, 78.0, 0, 60 },
        // A note octaves above 60 repeats with 60's period as well: the header's root is kept.
        { "keys from 72 up, audio at 72", 60, { 72, 127 }, 72.0, 0, 60 },
        { "an impossible root moves whatever the audio", 200, { 72, 84 }, 60.0, 0, 78 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto sf = parse (bankWith ({ B::sample ("s", tone (c.audioPitch), 0, 0, rate, c.headerPitch, c.correction) },
                                         { { B::range (43, c.keys.first, c.keys.second), B::gen (53, 0) } }));
        // The samples have to be built here, because resolving alone would still show 60 as the
        // root whatever the audio holds.
        const auto samples = samplesOf (sf);
        ASSERT_EQ (samples.size(), 1u);
        // The proposed key wins only if the audio agrees with it; otherwise 60 stays. With a
        // correction of 60 cents, audio at 77.4 counts as 78.0 and matches the proposal. Keys
        // 61..71 propose 66, and audio at 78, an octave above, is not accepted as a match.
        EXPECT_EQ (samples[0].rootNote, c.expectedRoot);
    }
}

TEST (SoundFont2Zones, StereoPairing)
{
    // The left ramp rises and the right one falls, so the sign of frame 5 shows which header ended
    // up in which channel: 50 on the left, -50 on the right.
    const auto left = ramp (20, 10);
    const auto right = ramp (20, -10);
    {
        SCOPED_TRACE ("linked _L/_R pair");
        // The last two arguments of each sample are the index of the linked header and the type, 4
        // for left, 2 for right and 1 for mono. The two headers link to each other, and although
        // both are named by zones they must give a single sample.
        const auto sf = parse (bankWith ({ B::sample ("Str_L", left, 0, 0, 44100, 60, 0, 1, 4), B::sample ("Str_R", right, 0, 0, 44100, 60, 0, 0, 2) },
                                         { { B::gen (53, 0) }, { B::gen (53, 1) } }),
                               "Strings.sf2");
        const auto samples = samplesOf (sf);
        ASSERT_EQ (samples.size(), 1u);
        EXPECT_EQ (samples[0].fileName, "Strings__Pad__Str.wav");
        EXPECT_EQ (samples[0].audio.getSample (0, 5), 50.0f / 32768.0f);
        EXPECT_EQ (samples[0].audio.getSample (1, 5), -50.0f / 32768.0f);
    }
    {
        SCOPED_TRACE ("link to a right of another length, then by name");
        // The link leads to a header of 7 frames, which cannot be the partner of 20 frames, so the
        // search goes on by name and finds "Vox R". No zone names that header: partners are sought
        // among the bank's headers, not only among the zones.
        const auto sf = parse (bankWith ({ B::sample ("Vox L", left, 0, 0, 44100, 60, 0, 1, 4), B::sample ("Other", ramp (7), 0, 0, 44100, 60, 0, 0, 2),
                                           B::sample ("Vox R", right, 0, 0, 44100, 60, 0, 0, 1) },
                                         { { B::gen (53, 0) } }),
                               "Voices.sf2");
        const auto samples = samplesOf (sf);
        ASSERT_EQ (samples.size(), 1u);
        // The "_L" ending was dropped from the linked pair's name above, but an "L" after a space
        // stays.
        EXPECT_EQ (samples[0].fileName, "Voices__Pad__Vox L.wav");
        EXPECT_EQ (samples[0].audio.getSample (1, 5), -50.0f / 32768.0f);
    }
    {
        SCOPED_TRACE ("by number");
        // The left header's link, 0, points at itself and the names carry no L or R, so only the
        // numbers 1 and 2 at their ends can pair them.
        const auto sf = parse (bankWith ({ B::sample ("Hit1", left, 0, 0, 44100, 60, 0, 0, 4), B::sample ("Hit2", right, 0, 0, 44100, 60, 0, 0, 1) },
                                         { { B::gen (53, 0) } }));
        const auto samples = samplesOf (sf);
        ASSERT_EQ (samples.size(), 1u);
        EXPECT_EQ (samples[0].audio.getSample (1, 5), -50.0f / 32768.0f);
    }
    {
        SCOPED_TRACE ("mono: both channels equal");
        // The header's sample rate is 0 here; the import must replace it with 44100 instead of
        // passing it on.
        const auto sf = parse (bankWith ({ B::sample ("Mono", left, 0, 0, 0) }, { { B::gen (53, 0) } }));
        const auto samples = samplesOf (sf);
        ASSERT_EQ (samples.size(), 1u);
        EXPECT_EQ (samples[0].numberOfChannels, 2);
        EXPECT_EQ (samples[0].sampleRate, 44100.0);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (samples[0].audio.getSample (0, i), samples[0].audio.getSample (1, i));
    }
}

TEST (SoundFont2Zones, SampleFieldsNamesAndDuplicates)
{
    // Loop 2..12 with a mode that loops, and a second zone whose loop runs past the data.
    auto b = bankWith ({ B::sample ("Bank__Pad__C4_L", ramp (20), 2, 12, 48000, 60, 0, 0, 4), B::sample ("Long", ramp (20), 2, 19, 48000, 70) },
                       { { B::range (43, 0, 64), B::range (44, 64, 127), B::gen (54, 1), B::gen (53, 0) },
                         { B::range (43, 65, 127), B::gen (54, 1), B::gen (3, 5), B::gen (53, 1) } });
    const auto sf = parse (b, "Pads.sf2");
    juce::String error;
    const auto samples = samplesOf (sf, &error);
    ASSERT_EQ (samples.size(), 2u);
    const auto& s = samples[0];
    // Only the last part of the header's name "Bank__Pad__C4_L" is kept, without its "_L". The
    // bank's and the preset's names then go in front, so a name that already holds such parts does
    // not grow by repeating them.
    EXPECT_EQ (s.fileName, "Pads__Pad__C4.wav");
    EXPECT_EQ (s.exportName, "Pads__Pad__C4");
    EXPECT_EQ (s.format, "sf2");
    EXPECT_EQ (s.importSf2PresetGroupId, "group");
    EXPECT_EQ (s.importSf2KeyLo, 0);
    EXPECT_EQ (s.importSf2KeyHi, 64);
    EXPECT_EQ (s.rootNote, 60); // 60 lies inside its keys
    // 96 is the middle of the velocities 64..127, 95.5, rounded up. The second sample has no
    // velocity range, so it gets -1 and no velocity layers.
    EXPECT_EQ (s.autosampleVelocity, 96);
    EXPECT_TRUE (s.autosampleUsedVelocityLayers);
    EXPECT_TRUE (s.hasExistingLoop);
    EXPECT_EQ (s.loopStart, 2);
    EXPECT_EQ (s.loopEnd, 12);
    EXPECT_TRUE (s.fluxMode);

    const auto& longLoop = samples[1];
    // The end offset moves the loop's end from 19 to 24, past the 20 frames of the sample. The
    // loop is dropped and not shortened.
    EXPECT_FALSE (longLoop.hasExistingLoop);
    EXPECT_EQ (longLoop.autosampleVelocity, -1);
    EXPECT_FALSE (longLoop.autosampleUsedVelocityLayers);

    // Two zones over one header, and two headers with the same root and ranges, give one sample each.
    const auto twice = parse (bankWith ({ B::sample ("A", ramp (10)), B::sample ("B", ramp (10)) },
                                        { { B::gen (53, 0) }, { B::gen (53, 0) }, { B::gen (53, 1) } }));
    // The three zones share root 60 and the full key and velocity ranges, so one sample is left.
    // The two zones of the bank above survive side by side because their keys differ.
    EXPECT_EQ (samplesOf (twice).size(), 1u);
}

TEST (SoundFont2Zones, UnreadableHeaderIsSkippedWithItsError)
{
    // Type 0x8001 marks a mono sample held in ROM, whose data is not in the file. The second zone
    // has its own keys and root 72, so the surviving sample can be recognised.
    auto b = bankWith ({ B::sample ("Rom", ramp (10), 0, 0, 44100, 60, 0, 0, 0x8001), B::sample ("Fine", ramp (10), 0, 0, 44100, 72) },
                       { { B::range (43, 0, 60), B::gen (53, 0) }, { B::range (43, 61, 127), B::gen (53, 1) } });
    juce::String error;
    const auto samples = samplesOf (parse (b), &error);
    ASSERT_EQ (samples.size(), 1u);
    EXPECT_EQ (samples[0].rootNote, 72);
    // The message names the skipped sample and is reported although the import went on and
    // delivered the other one.
    EXPECT_EQ (error, "ROM samples are not supported: Rom");
}

TEST (SoundFont2Zones, InstalledGeneralMidiBanks)
{
    for (const auto* path : { "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2" })
    {
        SCOPED_TRACE (path);
        const juce::File file (path);
        // A bank that is not installed is passed over without failing, so on a machine with
        // neither bank this test checks nothing.
        if (! file.existsAsFile())
            continue;
        SoundFont2File sf;
        juce::String error;
        ASSERT_TRUE (readSoundFont2 (file, sf, error)) << error;
        for (int p = 0; p < (int) sf.presets.size(); ++p)
            EXPECT_FALSE (resolveSoundFont2Zones (sf, p).empty()) << sf.presets[(size_t) p].name;
        if (file.getFileName() != "FluidR3_GM.sf2")
            continue;
        // The grand piano is made of linked left/right pairs: its samples are stereo.
        int piano = -1;
        for (int p = 0; p < (int) sf.presets.size(); ++p)
            if (sf.presets[(size_t) p].bank == 0 && sf.presets[(size_t) p].presetNumber == 0)
                piano = p;
        ASSERT_GE (piano, 0);
        std::vector<SampleModel> samples;
        buildSoundFont2Samples (sf, piano, resolveSoundFont2Zones (sf, piano), "g", samples, error);
        ASSERT_FALSE (samples.empty());
        int stereo = 0;
        for (const auto& s : samples)
        {
            const auto& a = s.audio.read();
            // A mono header gives two equal channels, so a single differing frame is enough to
            // show that a sample was built from a left/right pair.
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (0, i) != a.getSample (1, i))
                {
                    ++stereo;
                    break;
                }
        }
        EXPECT_EQ (stereo, (int) samples.size());
    }
}
