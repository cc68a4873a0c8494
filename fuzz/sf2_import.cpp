// Feeds arbitrary bytes to the SoundFont 2 reader and route as a .sf2 file:
// the parse, every preset's zones (ranges inside 0..127, low not above high),
// the route with its preset choice answered, and the imported samples'
// loops and ranges.
#include "ImportFuzzSupport.h"
#include "../tests/support/SoundFont2Builder.h"
#include "formats/SoundFont2Reader.h"
#include "import/SoundFont2ImportRoute.h"
#include "import/SoundFont2Zones.h"

#include <cmath>

namespace
{
void writeSeeds()
{
    using B = SoundFont2Builder;
    // 600 points of a sine with a peak of 8000, well inside the 16-bit range.
    std::vector<juce::int16> tone;
    for (int i = 0; i < 600; ++i)
        tone.push_back ((juce::int16) std::lround (8000.0 * std::sin (0.1 * i)));

    // The first two samples form a stereo pair: they link to each other by index, 1 and 0, with
    // the SoundFont types 4 for left and 2 for right.
    B b;
    b.samples.push_back (B::sample ("Tone_L", tone, 100, 500, 44100, 60, -5, 1, 4));
    b.samples.push_back (B::sample ("Tone_R", tone, 100, 500, 44100, 60, 0, 0, 2));
    b.samples.push_back (B::sample ("Low", tone, 50, 590, 22050, 40));
    // The first zone names no sample (generator 53), which makes it the global zone with defaults
    // for the other two. Those split the keys at 72 and use samples 0 and 2.
    b.instruments.push_back (B::header ("Inst", { { B::gen (51, 1), B::gen (2, 3), B::gen (54, 1) },
                                                  { B::range (43, 72, 84), B::gen (53, 0) },
                                                  { B::range (43, 0, 71), B::range (44, 0, 90), B::gen (58, 45), B::gen (3, -7), B::gen (53, 2) } }));
    // Again a global zone comes first, as it names no instrument (generator 41). Its velocities
    // 10..127 overlap the low instrument zone's 0..90 in 10..90.
    b.presets.push_back (B::header ("Pad", { { B::gen (52, -20), B::range (44, 10, 127) }, { B::range (43, 0, 100), B::gen (41, 0) } }));
    b.presets.push_back (B::header ("Lead", { { B::gen (51, -12), B::gen (41, 0) } }, 1));
    const auto two = b.build();
    import_fuzz::writeSeed ("two-presets", two.getData(), two.getSize());

    // The builder is reused with only the first preset left, so this seed offers no second preset
    // to choose.
    b.presets.pop_back();
    b.sm24 = std::vector<juce::uint8> (2000, 0x11);
    const auto one = b.build();
    import_fuzz::writeSeed ("one-preset-24-bit", one.getData(), one.getSize());
}

// Aborts on the first bad zone, which libFuzzer reports as a crash with its input. A placeholder
// root key of 0 or more requires a root key of 60: placeholder 72 passes with root 60 but not with
// root 72.
void checkZones (const SoundFont2File& sf)
{
    // The cap of 64 presets bounds the time one input can take.
    for (int p = 0; p < (int) sf.presets.size() && p < 64; ++p)
        for (const auto& z : resolveSoundFont2Zones (sf, p))
            if (z.keyLo < 0 || z.keyHi > 127 || z.keyLo > z.keyHi || z.velLo < 0 || z.velHi > 127 || z.velLo > z.velHi
                || z.sampleHeaderIndex < 0 || z.sampleHeaderIndex >= (int) sf.sampleHeaders.size()
                || z.placeholderRootKey > 127 || (z.placeholderRootKey >= 0 && z.rootKey != 60))
            {
                std::fprintf (stderr, "resolved zone breaks an invariant: keys %d..%d, velocities %d..%d, header %d, root %d (%d)\n",
                              z.keyLo, z.keyHi, z.velLo, z.velHi, z.sampleHeaderIndex, z.rootKey, z.placeholderRootKey);
                std::abort();
            }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return import_fuzz::initialise ("sf2", writeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = import_fuzz::work().input ("input.sf2");
    file.replaceWithData (data, size);

    SoundFont2File sf;
    juce::String error;
    // Checked apart from the route, which imports one chosen preset, so zones of the other presets
    // are covered too.
    if (readSoundFont2 (file, sf, error))
        checkZones (sf);

    Sf2PendingChoice pending;
    std::vector<SampleModel> samples;
    juce::String importError;
    auto result = importSoundFont2Files ({ file }, pending, samples, importError);
    if (result.outcome == Sf2RouteResult::Outcome::needsChoice)
    {
        if (! samples.empty())
            std::abort(); // a stop keeps nothing of the drop
        // The last preset: the first is imported whenever there is one only.
        pending.path = file.getFullPathName();
        // With two options this gives index 1. The path set above ties the answer to this file for
        // the second call.
        pending.presetIndex = (int) result.options.size() - 1;
        result = importSoundFont2Files ({ file }, pending, samples, importError);
    }
    import_fuzz::checkImportedSamples (samples);
    return 0;
}
