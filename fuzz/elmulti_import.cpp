// Feeds arbitrary text to the Tonverk route as an .elmulti map next to a
// short WAV ("tone.wav"): the map reader, whole-file and trimmed slots, the
// sample lookup and the imported samples' loops and ranges.
#include "ImportFuzzSupport.h"
#include "import/TonverkImportRoute.h"

namespace
{
void writeSeeds()
{
    // The first zone spells out a key centre and a loop from 100 to 3900. The second leaves both
    // out and puts the file name in double quotes, so defaults and both string forms are covered.
    import_fuzz::writeSeed ("whole-files", "name = 'Tones'\n[[key-zones]]\npitch = 57\nkey-center = 57.0\n"
                                           "[[key-zones.velocity-layers]]\nvelocity = 0.5\nstrategy = 'Forward'\n"
                                           "[[key-zones.velocity-layers.sample-slots]]\nsample = 'tone.wav'\n"
                                           "loop-mode = 'Forward'\nloop-start = 100\nloop-end = 3900\n"
                                           "[[key-zones]]\npitch = 69\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                                           "[[key-zones.velocity-layers.sample-slots]]\nsample = \"tone.wav\"\n");
    // Two slots cut the same WAV: one has both trim ends, 0 and 1900, the other only a start at
    // 2000, with its loop, 2100 to 3950, after that start.
    import_fuzz::writeSeed ("trims", "name = 'Slices'\n[[key-zones]]\npitch = 60\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                                     "[[key-zones.velocity-layers.sample-slots]]\nsample = 'tone.wav'\ntrim-start = 0\ntrim-end = 1900\n"
                                     "[[key-zones]]\npitch = 62\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                                     "[[key-zones.velocity-layers.sample-slots]]\nsample = 'tone.wav'\ntrim-start = 2000\n"
                                     "loop-start = 2100\nloop-end = 3950\n");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return import_fuzz::initialise ("elmulti", writeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto map = import_fuzz::work().input ("input.elmulti");
    // Each run overwrites the same file, so no map text carries over from the previous input.
    map.replaceWithData (data, size);
    juce::String error;
    // The drop names the map and the WAV together. A refused map gives no value and is a normal
    // result, so only an accepted import is checked.
    if (const auto imported = prepareTonverkImport (map, { map, import_fuzz::work().input ("tone.wav") }, error))
        import_fuzz::checkImportedSamples (imported->samples);
    return 0;
}
