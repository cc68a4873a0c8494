// Feeds arbitrary bytes to the EXS route as an .exs instrument next to a
// short WAV ("tone.wav"): the articulation check (answered with the first
// option), the reader, the sample search in the instrument's folder, the
// slicing and the imported samples' loops and ranges.
#include "ImportFuzzSupport.h"
#include "../tests/formats/ExsTestInstrument.h"
#include "formats/ExsSampleSearch.h"
#include "import/ExsImportRoute.h"

namespace
{
void writeSeeds()
{
    using namespace exs_test;
    const auto zone = [] (juce::uint32 id, juce::uint32 group, juce::uint32 start, juce::uint32 end, int root)
    {
        Zone z;
        z.id = id;
        z.group = group;
        z.start = start;
        z.end = end;
        z.root = z.keyLow = z.keyHigh = root;
        return z;
    };
    Instrument single;
    single.add (Sample (0, "tone.wav"));
    auto looped = zone (0, 0, 100, 3900, 57);
    looped.loopOptions = 1;
    looped.loopStart = 200;
    looped.loopEnd = 3000;
    looped.options = 8;
    looped.velocityLow = 1;
    looped.velocityHigh = 90;
    single.add (looped).add (zone (1, 0, 0, 2000, 60));
    const auto one = single.block();
    import_fuzz::writeSeed ("zones", one.getData(), one.getSize());

    Instrument groups;
    groups.add (Sample (0, "tone.wav")).add (Group (0, "Legato:Forte")).add (Group (1, "Staccato:Piano"));
    groups.add (zone (0, 0, 0, 4000, 60)).add (zone (1, 1, 0, 1500, 62));
    const auto two = groups.block();
    import_fuzz::writeSeed ("groups", two.getData(), two.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Only the instrument's own folder is searched: no content folders of the machine.
    setExsContentFolderSource ([] (const juce::File&) { return juce::Array<juce::File>(); });
    return import_fuzz::initialise ("exs", writeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = import_fuzz::work().input ("input.exs");
    file.replaceWithData (data, size);
    clearExsFolderIndexCache();

    ExsPendingChoice pending;
    const auto check = checkExsArticulations ({ file }, pending);
    if (check.outcome == ExsChoiceCheck::Outcome::needsChoice && ! check.options.empty())
        pending = check.answer (0);

    std::vector<SampleModel> samples;
    juce::String importError;
    importExsFiles ({ file }, pending, samples, importError);
    import_fuzz::checkImportedSamples (samples);
    return 0;
}
