/*
 * Runs arbitrary bytes through four instrument import routes and tests the samples that come out.
 * Each reader stores the bytes under a fixed name beside tone.wav, calls the route, answers its
 * questions from code and hands the samples to checkImportedSamples. A refused input is a normal
 * result; only a broken property reaches `fail`. The matching seed functions build small valid
 * instruments that mostly refer to that same WAV, and the table at the end joins reader and seeds
 * by name.
 */
#pragma once

// The import fuzz targets' inputs, shared with the GoogleTest that runs the
// kept regression inputs: each writes the input beside a short WAV
// ("tone.wav", with a loop) in the folder, runs its import route as a drop
// does, with every question answered, and checks the imported samples (and
// what else must hold) through `fail`. The seeds are written into a folder.

#include "ImportFuzzSupport.h"
#include "../tests/formats/ExsTestInstrument.h"
#include "../tests/support/SoundFont2Builder.h"
#include "formats/ExsSampleSearch.h"
#include "formats/SoundFont2Reader.h"
#include "import/ExsImportRoute.h"
#include "import/SfzImportRoute.h"
#include "import/SoundFont2ImportRoute.h"
#include "import/SoundFont2Zones.h"
#include "import/TonverkImportRoute.h"
#include "platform/AudioFormats.h"

namespace import_fuzz
{
// Puts the input where its route will look and returns the file. The fixture comes first because
// that step also creates the folder. With a size of 0, JUCE's replaceWithData deletes the file, so
// an empty input reaches the route as a missing file and nothing of the previous input remains.
inline juce::File writeInputFile (const juce::File& folder, const juce::String& name, const void* data, size_t size, const Fail& fail)
{
    prepareImportFolder (folder, fail);
    const auto file = folder.getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}

//==============================================================================
// SFZ: the reader with its includes, the articulation questions (each
// answered with the first option) and the imported samples.
inline void readSfzInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    static juce::AudioFormatManager formats;
    // A static initialiser runs once per process, so the formats are registered for the first
    // input and shared by later ones. Registering on each call would add them to the same manager
    // again and again.
    static const bool registered = [] { registerBasicAudioFormats (formats); return true; }();
    juce::ignoreUnused (registered);

    // The fixed name matters to the include seed, which names input.sfz and so includes itself.
    const auto file = writeInputFile (folder, "input.sfz", data, size, fail);
    SfzPendingChoice pending;
    std::vector<SampleModel> samples;
    juce::String importError;
    ImportFailures failures;
    // At most one question per stage, and once more when a choice went stale.
    for (int round = 0; round < 5; ++round)
    {
        // A question is answered with option 0 and the import runs again with that answer. A stale
        // choice also runs again. Any other outcome ends the loop, and so does a question without
        // options, because it falls through to the second test and is not stale.
        const auto result = importSfzFiles ({ file }, pending, formats, samples, importError, failures, 1);
        if (result.outcome == SfzRouteResult::Outcome::needsChoice && ! result.request.options.empty())
            pending = result.request.answer (0);
        else if (result.outcome != SfzRouteResult::Outcome::staleChoice)
            break;
    }
    // Runs whatever the last outcome was, so samples left after an error or after the fifth round
    // must hold the same rules.
    checkImportedSamples (samples, fail);
}

inline void writeSfzSeeds (const juce::File& seeds, const juce::File&)
{
    // The regions use the 4,000 frames of tone.wav with room at both ends, such as a loop of 100
    // to 3900 and a cut of 500 to 3500. Two groups split the keyboard at 59 and 60, and the second
    // overrides the global loop mode.
    writeSeed (seeds, "regions", "<control> default_path=./\n<global> loop_mode=loop_continuous\n"
                                 "<group> lokey=0 hikey=59 pitch_keycenter=57 tune=-20\n"
                                 "<region> sample=tone.wav loop_start=100 loop_end=3900 lovel=1 hivel=64\n"
                                 "<region> sample=tone.wav offset=500 end=3500 seq_length=2 seq_position=2\n"
                                 "<group> lokey=60 hikey=127 transpose=12 loop_mode=one_shot\n"
                                 "<region> sample=tone.wav key=c4 // comment\n");
    // Two key switches with different labels give the route articulations to ask about. The last
    // region names Tone_Pizz.wav, which the fixture step does not make, so a sample that is not
    // found is covered too.
    writeSeed (seeds, "articulations", "<group> sw_last=24 group_label=Sustain\n<region> sample=tone.wav key=60\n"
                                       "<group> sw_last=25 group_label=Staccato\n<region> sample=tone.wav key=62 loop_mode=no_loop\n"
                                       "<master> loop_start=10 loop_end=20\n<region> sample=Tone_Pizz.wav key=64\n");
    // Combines a macro with an include of the very name readSfzInput gives the input. The reader
    // therefore meets a file that includes itself and has to end the recursion.
    writeSeed (seeds, "include", "#define $ROOT 60\n#include \"input.sfz\"\n<region> sample=tone.wav pitch_keycenter=$ROOT\n");
}

//==============================================================================
// SoundFont 2: the parse, every preset's zones (ranges inside 0..127, low not
// above high), the route with its preset choice answered, and the samples.
inline void readSf2Input (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    const auto file = writeInputFile (folder, "input.sf2", data, size, fail);
    SoundFont2File sf;
    juce::String error;
    // Every zone must have ordered key and velocity ranges within 0 to 127 and a sample header
    // that exists. A placeholder root of 0 or more requires rootKey to be 60: placeholder 45 with
    // root 60 passes, 45 with root 45 fails. A negative placeholder leaves rootKey unchecked. At
    // most 64 presets are resolved, which bounds the time one input can take.
    if (readSoundFont2 (file, sf, error))
        for (int p = 0; p < (int) sf.presets.size() && p < 64; ++p)
            for (const auto& z : resolveSoundFont2Zones (sf, p))
                if (z.keyLo < 0 || z.keyHi > 127 || z.keyLo > z.keyHi || z.velLo < 0 || z.velHi > 127 || z.velLo > z.velHi
                    || z.sampleHeaderIndex < 0 || z.sampleHeaderIndex >= (int) sf.sampleHeaders.size()
                    || z.placeholderRootKey > 127 || (z.placeholderRootKey >= 0 && z.rootKey != 60))
                    fail ("resolved zone breaks an invariant: keys " + juce::String (z.keyLo) + ".." + juce::String (z.keyHi)
                          + ", velocities " + juce::String (z.velLo) + ".." + juce::String (z.velHi) + ", header "
                          + juce::String (z.sampleHeaderIndex) + ", root " + juce::String (z.rootKey) + " ("
                          + juce::String (z.placeholderRootKey) + ")");

    // The route gets the file, not the parsed `sf`, so it runs even when the direct parse above
    // has failed.
    Sf2PendingChoice pending;
    std::vector<SampleModel> samples;
    juce::String importError;
    auto result = importSoundFont2Files ({ file }, pending, samples, importError);
    if (result.outcome == Sf2RouteResult::Outcome::needsChoice)
    {
        // A route that stops to ask must not have delivered part of the drop, or the second call
        // would add to samples already there.
        if (! samples.empty())
            fail ("a stop kept samples of the drop");
        // The last preset: the first is imported whenever there is one only.
        pending.path = file.getFullPathName();
        // With two options this picks index 1, so a preset other than the first is imported. The
        // path ties the answer to this file.
        pending.presetIndex = (int) result.options.size() - 1;
        result = importSoundFont2Files ({ file }, pending, samples, importError);
    }
    checkImportedSamples (samples, fail);
}

// Builds one SoundFont with two presets, which makes the route ask, and a variant with one preset
// and 24-bit data. Both come from the same builder, so the first is built and stored before the
// builder is changed.
inline void writeSf2Seeds (const juce::File& seeds, const juce::File&)
{
    using B = SoundFont2Builder;
    std::vector<juce::int16> tone;
    // A sine with a peak of 8000 stays far inside the 16-bit range of 32767, so the cast cannot
    // overflow.
    for (int i = 0; i < 600; ++i)
        tone.push_back ((juce::int16) std::lround (8000.0 * std::sin (0.1 * i)));

    B b;
    b.samples.push_back (B::sample ("Tone_L", tone, 100, 500, 44100, 60, -5, 1, 4));
    b.samples.push_back (B::sample ("Tone_R", tone, 100, 500, 44100, 60, 0, 0, 2));
    b.samples.push_back (B::sample ("Low", tone, 50, 590, 22050, 40));
    b.instruments.push_back (B::header ("Inst", { { B::gen (51, 1), B::gen (2, 3), B::gen (54, 1) },
                                                  { B::range (43, 72, 84), B::gen (53, 0) },
                                                  { B::range (43, 0, 71), B::range (44, 0, 90), B::gen (58, 45), B::gen (3, -7), B::gen (53, 2) } }));
    b.presets.push_back (B::header ("Pad", { { B::gen (52, -20), B::range (44, 10, 127) }, { B::range (43, 0, 100), B::gen (41, 0) } }));
    b.presets.push_back (B::header ("Lead", { { B::gen (51, -12), B::gen (41, 0) } }, 1));
    const auto two = b.build();
    writeSeed (seeds, "two-presets", two.getData(), two.getSize());

    // Dropping the second preset leaves nothing to choose from, so this seed takes the import path
    // without a question.
    b.presets.pop_back();
    // The sm24 data holds the low byte of 24-bit samples, beside the 16-bit part that is kept
    // separately.
    b.sm24 = std::vector<juce::uint8> (2000, 0x11);
    const auto one = b.build();
    writeSeed (seeds, "one-preset-24-bit", one.getData(), one.getSize());
}

//==============================================================================
// EXS: the articulation check (answered with the first option), the reader,
// the sample search in the instrument's folder only, the slicing and the samples.
inline void readExsInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    // No content folders of the machine are searched.
    setExsContentFolderSource ([] (const juce::File&) { return juce::Array<juce::File>(); });
    const auto file = writeInputFile (folder, "input.exs", data, size, fail);
    // Folder and file name stay the same from input to input, so an index kept from an earlier one
    // could otherwise answer for this one.
    clearExsFolderIndexCache();

    ExsPendingChoice pending;
    const auto check = checkExsArticulations ({ file }, pending);
    // Only one question is answered here, with no repeat as in the SFZ reader. If nothing is
    // asked, `pending` stays as constructed and the import runs with it.
    if (check.outcome == ExsChoiceCheck::Outcome::needsChoice && ! check.options.empty())
        pending = check.answer (0);

    std::vector<SampleModel> samples;
    juce::String importError;
    // The samples are checked whether or not an error text was set, so a partly failed import has
    // to leave valid ones as well.
    importExsFiles ({ file }, pending, samples, importError);
    checkImportedSamples (samples, fail);
}

inline void writeExsSeeds (const juce::File& seeds, const juce::File&)
{
    using namespace exs_test;
    // Makes a zone that covers a single key: root 57 also sets the lowest and highest key to 57.
    // Fields not set here keep the defaults of Zone.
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
    // The loop 200 to 3000 lies within the zone's 100 to 3900, which in turn lies within the 4,000
    // frames of the fixture. The second zone of this seed is a plain one without a loop.
    auto looped = zone (0, 0, 100, 3900, 57);
    looped.loopOptions = 1;
    looped.loopStart = 200;
    looped.loopEnd = 3000;
    looped.options = 8;
    looped.velocityLow = 1;
    looped.velocityHigh = 90;
    single.add (looped).add (zone (1, 0, 0, 2000, 60));
    const auto one = single.block();
    writeSeed (seeds, "zones", one.getData(), one.getSize());

    // Each zone refers to its group by id, 0 or 1, and the two group names differ, which gives the
    // articulation check something to tell apart.
    Instrument groups;
    groups.add (Sample (0, "tone.wav")).add (Group (0, "Legato:Forte")).add (Group (1, "Staccato:Piano"));
    groups.add (zone (0, 0, 0, 4000, 60)).add (zone (1, 1, 0, 1500, 62));
    const auto two = groups.block();
    writeSeed (seeds, "groups", two.getData(), two.getSize());
}

//==============================================================================
// Tonverk ".elmulti": the map reader, whole-file and trimmed slots, the
// sample lookup and the samples.
inline void readElmultiInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    const auto map = writeInputFile (folder, "input.elmulti", data, size, fail);
    juce::String error;
    // An empty result means that the map was refused; there are no samples to check then, and the
    // error text is left unused. The file list passed in stands for a drop of the map together
    // with its WAV.
    if (const auto imported = prepareTonverkImport (map, { map, folder.getChildFile ("tone.wav") }, error))
        checkImportedSamples (imported->samples, fail);
}

inline void writeElmultiSeeds (const juce::File& seeds, const juce::File&)
{
    // The first zone gives a key centre, a strategy and a loop, the second leaves them out. The
    // sample name appears once in single and once in double quotes, so both string forms are read.
    writeSeed (seeds, "whole-files", "name = 'Tones'\n[[key-zones]]\npitch = 57\nkey-center = 57.0\n"
                                     "[[key-zones.velocity-layers]]\nvelocity = 0.5\nstrategy = 'Forward'\n"
                                     "[[key-zones.velocity-layers.sample-slots]]\nsample = 'tone.wav'\n"
                                     "loop-mode = 'Forward'\nloop-start = 100\nloop-end = 3900\n"
                                     "[[key-zones]]\npitch = 69\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                                     "[[key-zones.velocity-layers.sample-slots]]\nsample = \"tone.wav\"\n");
    // Two slots cut the same WAV. The first is bounded at 0 and 1900, the second starts at 2000
    // and has no end, and its loop of 2100 to 3950 stays between that start and the 4,000 frames.
    writeSeed (seeds, "trims", "name = 'Slices'\n[[key-zones]]\npitch = 60\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                               "[[key-zones.velocity-layers.sample-slots]]\nsample = 'tone.wav'\ntrim-start = 0\ntrim-end = 1900\n"
                               "[[key-zones]]\npitch = 62\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                               "[[key-zones.velocity-layers.sample-slots]]\nsample = 'tone.wav'\ntrim-start = 2000\n"
                               "loop-start = 2100\nloop-end = 3950\n");
}

// Joins a target's name to its functions. Plain function pointers suffice because the entries are
// free functions.
struct Target
{
    const char* name; // as in fuzz/regressions/ and the program fuzz_<name>
    void (*read) (const void*, size_t, const juce::File&, const Fail&);
    // The four writers in this table leave `work` unused, since they build their seeds in memory.
    void (*writeSeeds) (const juce::File& seeds, const juce::File& work);
};

inline const Target targets[] = {
    { "sfz_import", readSfzInput, writeSfzSeeds },
    { "sf2_import", readSf2Input, writeSf2Seeds },
    { "exs_import", readExsInput, writeExsSeeds },
    { "elmulti_import", readElmultiInput, writeElmultiSeeds },
};
} // namespace import_fuzz
