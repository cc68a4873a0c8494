// Feeds arbitrary text to the SFZ route as an .sfz file next to a short WAV
// ("tone.wav", with a loop): the reader with its includes, the articulation
// questions (each answered with the first option) and the imported samples'
// loops and ranges.
#include "ImportFuzzSupport.h"
#include "import/SfzImportRoute.h"
#include "platform/AudioFormats.h"

namespace
{
void writeSeeds()
{
    import_fuzz::writeSeed ("regions", "<control> default_path=./\n<global> loop_mode=loop_continuous\n"
                                       "<group> lokey=0 hikey=59 pitch_keycenter=57 tune=-20\n"
                                       "<region> sample=tone.wav loop_start=100 loop_end=3900 lovel=1 hivel=64\n"
                                       "<region> sample=tone.wav offset=500 end=3500 seq_length=2 seq_position=2\n"
                                       "<group> lokey=60 hikey=127 transpose=12 loop_mode=one_shot\n"
                                       "<region> sample=tone.wav key=c4 // comment\n");
    import_fuzz::writeSeed ("articulations", "<group> sw_last=24 group_label=Sustain\n<region> sample=tone.wav key=60\n"
                                             "<group> sw_last=25 group_label=Staccato\n<region> sample=tone.wav key=62 loop_mode=no_loop\n"
                                             "<master> loop_start=10 loop_end=20\n<region> sample=Tone_Pizz.wav key=64\n");
    import_fuzz::writeSeed ("include", "#define $ROOT 60\n#include \"input.sfz\"\n<region> sample=tone.wav pitch_keycenter=$ROOT\n");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return import_fuzz::initialise ("sfz", writeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioFormatManager formats;
    static const bool registered = [] { registerBasicAudioFormats (formats); return true; }();
    juce::ignoreUnused (registered);

    const auto file = import_fuzz::work().input ("input.sfz");
    file.replaceWithData (data, size);

    SfzPendingChoice pending;
    std::vector<SampleModel> samples;
    juce::String importError;
    ImportFailures failures;
    // Each question answered with its first option: at most one per stage, and once more when a choice went stale.
    for (int round = 0; round < 5; ++round)
    {
        const auto result = importSfzFiles ({ file }, pending, formats, samples, importError, failures, 1);
        if (result.outcome == SfzRouteResult::Outcome::needsChoice && ! result.request.options.empty())
            pending = result.request.answer (0);
        else if (result.outcome != SfzRouteResult::Outcome::staleChoice)
            break;
    }
    import_fuzz::checkImportedSamples (samples);
    return 0;
}
