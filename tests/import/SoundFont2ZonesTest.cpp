// SoundFont presets to samples: ranges, roots, tune and loops resolved over
// both zone levels, left/right pairing by link, name and number, names, and
// the real General MIDI banks.
#include "import/SoundFont2Zones.h"
#include "support/SoundFont2Builder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using B = SoundFont2Builder;

std::vector<juce::int16> ramp (int n, int step = 100)
{
    std::vector<juce::int16> points;
    for (int i = 0; i < n; ++i)
        points.push_back ((juce::int16) (i * step));
    return points;
}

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
    presetZone.push_back (B::gen (41, 0));
    b.presets.push_back (B::header (presetName, { presetZone }));
    return b;
}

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
        int expectedLo, expectedHi, expectedRoot;
    };
    const Case cases[] {
        { "intersection", 62, { 0, 60 }, { 48, 72 }, 48, 60, 62 },
        { "unset root above the range", 60, { 0, 127 }, { 72, 84 }, 72, 84, 78 },
        { "unset root, range from 0", 60, { 0, 127 }, { 0, 47 }, 0, 47, 47 },
        { "unset root, range to 127", 60, { 0, 127 }, { 96, 127 }, 96, 127, 96 },
        { "a real root outside stays", 64, { 0, 127 }, { 72, 84 }, 72, 84, 64 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto sf = parse (bankWith ({ B::sample ("s", ramp (10), 0, 0, 44100, c.pitch) },
                                         { { B::range (43, c.zoneKeys.first, c.zoneKeys.second), B::gen (53, 0) } },
                                         { B::range (43, c.presetKeys.first, c.presetKeys.second) }));
        const auto zones = resolveSoundFont2Zones (sf, 0);
        ASSERT_EQ (zones.size(), 1u);
        EXPECT_EQ (zones[0].keyLo, c.expectedLo);
        EXPECT_EQ (zones[0].keyHi, c.expectedHi);
        EXPECT_EQ (zones[0].rootKey, c.expectedRoot);
    }

    // An empty intersection drops the combination.
    auto sf = parse (bankWith ({ B::sample ("s", ramp (10)) }, { { B::range (43, 70, 80), B::gen (53, 0) } }, { B::range (43, 0, 60) }));
    EXPECT_TRUE (resolveSoundFont2Zones (sf, 0).empty());

    // Coarse -1, fine 30 and a correction of -5 give -75 cents.
    sf = parse (bankWith ({ B::sample ("s", ramp (10), 0, 0, 44100, 60, -5) }, { { B::gen (51, -1), B::gen (52, 30), B::gen (53, 0) } }));
    ASSERT_EQ (resolveSoundFont2Zones (sf, 0).size(), 1u);
    EXPECT_EQ (resolveSoundFont2Zones (sf, 0)[0].tuneCents, -75);

    // Global zones of both levels enter once more.
    auto b = bankWith ({ B::sample ("s", ramp (10)) }, { { B::gen (52, 10) }, { B::gen (53, 0) } });
    b.presets[0].zones.insert (b.presets[0].zones.begin(), { B::gen (51, 1), B::range (44, 0, 90) });
    sf = parse (b);
    const auto zones = resolveSoundFont2Zones (sf, 0);
    ASSERT_EQ (zones.size(), 1u);
    EXPECT_EQ (zones[0].velHi, 90);
    // The zones carry their level's global values, and the global zones count once more.
    EXPECT_EQ (zones[0].tuneCents, 2 * 100 + 2 * 10);
}

TEST (SoundFont2Zones, StereoPairing)
{
    const auto left = ramp (20, 10);
    const auto right = ramp (20, -10);
    {
        SCOPED_TRACE ("linked _L/_R pair");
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
        const auto sf = parse (bankWith ({ B::sample ("Vox L", left, 0, 0, 44100, 60, 0, 1, 4), B::sample ("Other", ramp (7), 0, 0, 44100, 60, 0, 0, 2),
                                           B::sample ("Vox R", right, 0, 0, 44100, 60, 0, 0, 1) },
                                         { { B::gen (53, 0) } }),
                               "Voices.sf2");
        const auto samples = samplesOf (sf);
        ASSERT_EQ (samples.size(), 1u);
        EXPECT_EQ (samples[0].fileName, "Voices__Pad__Vox L.wav");
        EXPECT_EQ (samples[0].audio.getSample (1, 5), -50.0f / 32768.0f);
    }
    {
        SCOPED_TRACE ("by number");
        const auto sf = parse (bankWith ({ B::sample ("Hit1", left, 0, 0, 44100, 60, 0, 0, 4), B::sample ("Hit2", right, 0, 0, 44100, 60, 0, 0, 1) },
                                         { { B::gen (53, 0) } }));
        const auto samples = samplesOf (sf);
        ASSERT_EQ (samples.size(), 1u);
        EXPECT_EQ (samples[0].audio.getSample (1, 5), -50.0f / 32768.0f);
    }
    {
        SCOPED_TRACE ("mono: both channels equal");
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
    EXPECT_EQ (s.fileName, "Pads__Pad__C4.wav");
    EXPECT_EQ (s.exportName, "Pads__Pad__C4");
    EXPECT_EQ (s.format, "sf2");
    EXPECT_EQ (s.importSf2PresetGroupId, "group");
    EXPECT_EQ (s.importSf2KeyLo, 0);
    EXPECT_EQ (s.importSf2KeyHi, 64);
    EXPECT_EQ (s.rootNote, 60); // 60 lies inside its keys
    EXPECT_EQ (s.autosampleVelocity, 96);
    EXPECT_TRUE (s.autosampleUsedVelocityLayers);
    EXPECT_TRUE (s.hasExistingLoop);
    EXPECT_EQ (s.loopStart, 2);
    EXPECT_EQ (s.loopEnd, 12);
    EXPECT_TRUE (s.fluxMode);

    const auto& longLoop = samples[1];
    EXPECT_FALSE (longLoop.hasExistingLoop);
    EXPECT_EQ (longLoop.autosampleVelocity, -1);
    EXPECT_FALSE (longLoop.autosampleUsedVelocityLayers);

    // Two zones over one header, and two headers with the same root and ranges, give one sample each.
    const auto twice = parse (bankWith ({ B::sample ("A", ramp (10)), B::sample ("B", ramp (10)) },
                                        { { B::gen (53, 0) }, { B::gen (53, 0) }, { B::gen (53, 1) } }));
    EXPECT_EQ (samplesOf (twice).size(), 1u);
}

TEST (SoundFont2Zones, UnreadableHeaderIsSkippedWithItsError)
{
    auto b = bankWith ({ B::sample ("Rom", ramp (10), 0, 0, 44100, 60, 0, 0, 0x8001), B::sample ("Fine", ramp (10), 0, 0, 44100, 72) },
                       { { B::range (43, 0, 60), B::gen (53, 0) }, { B::range (43, 61, 127), B::gen (53, 1) } });
    juce::String error;
    const auto samples = samplesOf (parse (b), &error);
    ASSERT_EQ (samples.size(), 1u);
    EXPECT_EQ (samples[0].rootNote, 72);
    EXPECT_EQ (error, "ROM samples are not supported: Rom");
}

TEST (SoundFont2Zones, InstalledGeneralMidiBanks)
{
    for (const auto* path : { "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2" })
    {
        SCOPED_TRACE (path);
        const juce::File file (path);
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
