// The SoundFont 2 route: one preset per file, the question for a bank of
// several presets, the pending answer and the refusals.
#include "import/SoundFont2ImportRoute.h"
#include "support/SoundFont2Builder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using B = SoundFont2Builder;

// One instrument per preset, each with one sample zone (pitch 60 + i).
juce::File bankOf (const juce::String& fileName, const juce::StringArray& presetNames)
{
    // The folder is made once and shared by all calls, so the tests give each bank a file name of
    // its own; a repeated name would lead to the same file.
    static const auto folder = testing_support::makeTempFolder ("sf2route");
    B b;
    for (int i = 0; i < presetNames.size(); ++i)
    {
        // Sample, instrument and preset i belong together: generator 53 names the sample and
        // generator 41 the instrument, both by index. Preset 1 therefore leads to sample S1 with
        // root 61, which lets a test tell from the root which preset was imported.
        b.samples.push_back (B::sample ("S" + juce::String (i), { 1, 2, 3, 4 }, 0, 0, 44100, 60 + i));
        b.instruments.push_back (B::header ("I" + juce::String (i), { { B::gen (53, i) } }));
        b.presets.push_back (B::header (presetNames[i], { { B::gen (41, i) } }, i));
    }
    return b.writeTo (folder.getChildFile (fileName));
}
} // namespace

TEST (SoundFont2ImportRoute, OnePresetImportsWithItsGroupId)
{
    const auto file = bankOf ("One.sf2", { "Lead" });
    Sf2PendingChoice pending;
    std::vector<SampleModel> collected;
    juce::String error;
    const auto result = importSoundFont2Files ({ file }, pending, collected, error);
    EXPECT_EQ (result.outcome, Sf2RouteResult::Outcome::imported);
    ASSERT_EQ (collected.size(), 1u);
    EXPECT_EQ (collected[0].format, "sf2");
    // The id holds the file's full path in front of the preset's name, so presets of two different
    // files cannot share a group even if their names are equal.
    EXPECT_EQ (collected[0].importSf2PresetGroupId, file.getFullPathName() + "|0|Lead");
    EXPECT_TRUE (error.isEmpty());
}

TEST (SoundFont2ImportRoute, SeveralPresetsAskAndTheAnswerImportsThatPreset)
{
    const auto file = bankOf ("Three.sf2", { "Pad", "", "sus" });
    Sf2PendingChoice pending;
    std::vector<SampleModel> collected (1); // an earlier route's sample
    juce::String error;
    auto result = importSoundFont2Files ({ file }, pending, collected, error);
    ASSERT_EQ (result.outcome, Sf2RouteResult::Outcome::needsChoice);
    EXPECT_EQ (result.file, file);
    // The unnamed preset is offered under its zero-based index, the same number the pending answer
    // carries, and the options keep the order of the bank.
    const SfzOptionList expected { { "Pad", 1 }, { "Preset 1", 1 }, { "sus", 1 } };
    EXPECT_EQ (result.options, expected);
    // While the question is open nothing is added, and the sample that was already in the vector
    // stays.
    EXPECT_EQ (collected.size(), 1u);

    // The upper-case path shows that an answer is matched to its file without regard to case.
    // Index 1 is the second preset, whose root is 60 + 1 = 61.
    pending = { file.getFullPathName().toUpperCase(), 1 };
    collected.clear();
    result = importSoundFont2Files ({ file }, pending, collected, error);
    EXPECT_EQ (result.outcome, Sf2RouteResult::Outcome::imported);
    ASSERT_EQ (collected.size(), 1u);
    EXPECT_EQ (collected[0].rootNote, 61);
    // An empty preset name becomes plain "Preset" here, without the number shown in the list of
    // options.
    EXPECT_EQ (collected[0].fileName, "Three__Preset__S1.wav");
    // The answer is used up by the import, so it cannot be applied to a later one.
    EXPECT_TRUE (pending.path.isEmpty());

    // An index beyond the presets is cleared with its message.
    pending = { file.getFullPathName(), 5 };
    collected.clear();
    result = importSoundFont2Files ({ file }, pending, collected, error);
    // The outcome is still imported although no sample was added: a caller learns of the bad index
    // only from the error text.
    EXPECT_EQ (result.outcome, Sf2RouteResult::Outcome::imported);
    EXPECT_TRUE (collected.empty());
    EXPECT_EQ (error, "SF2 preset index out of range");
    EXPECT_EQ (pending.presetIndex, -1);
}

TEST (SoundFont2ImportRoute, SeveralFiles)
{
    const auto a = bankOf ("A.sf2", { "Alpha" });
    const auto b = bankOf ("B.sf2", { "Beta" });
    const auto many = bankOf ("Many.sf2", { "X", "Y" });
    Sf2PendingChoice pending;
    std::vector<SampleModel> collected;
    juce::String error;
    // Two files in one call need no question as long as each holds a single preset.
    auto result = importSoundFont2Files ({ a, b }, pending, collected, error);
    EXPECT_EQ (result.outcome, Sf2RouteResult::Outcome::imported);
    ASSERT_EQ (collected.size(), 2u);
    EXPECT_NE (collected[0].importSf2PresetGroupId, collected[1].importSf2PresetGroupId);

    collected.clear();
    // The bank with two presets stops the whole call: file a could be imported alone, yet none of
    // its samples may be left in the vector.
    result = importSoundFont2Files ({ a, many }, pending, collected, error);
    EXPECT_EQ (result.outcome, Sf2RouteResult::Outcome::refused);
    EXPECT_EQ (result.statusText, "Multiple SoundFonts dropped. Please import one .sf2 at a time when it contains multiple presets.");
    EXPECT_TRUE (collected.empty());
}

TEST (SoundFont2ImportRoute, FailuresNameTheirFile)
{
    const auto folder = testing_support::makeTempFolder ("sf2routebad");
    const auto junk = folder.getChildFile ("junk.sf2");
    junk.replaceWithText ("not a bank");
    B empty;
    empty.samples.push_back (B::sample ("S", { 1, 2 }));
    empty.instruments.push_back (B::header ("I", { { B::gen (53, 0) } }));
    empty.presets.push_back (B::header ("Silent", { { B::range (43, 0, 10), B::gen (41, 0) } }));
    // Preset keys 0..10 and instrument keys 20..30 share no key, so the bank reads well but yields
    // no zone. The range goes in front because the format wants a key range first and generator 53
    // last.
    empty.instruments[0].zones[0].insert (empty.instruments[0].zones[0].begin(), B::range (43, 20, 30));
    const auto silent = empty.writeTo (folder.getChildFile ("silent.sf2"));

    Sf2PendingChoice pending;
    std::vector<SampleModel> collected;
    juce::String error;
    importSoundFont2Files ({ junk }, pending, collected, error);
    EXPECT_EQ (error, "Not a RIFF file");
    // The same error string is passed again, so this also checks that the new message takes the
    // place of the old one and is not appended to it.
    importSoundFont2Files ({ silent }, pending, collected, error);
    EXPECT_EQ (error, "SoundFont preset 'Silent' has no playable zones.");
    EXPECT_TRUE (collected.empty());
}

// Every preset zone crossed with every instrument zone: a bank of a few
// kilobytes that would ask for over a million zones (and gigabytes once read)
// is refused with its reason, and the earlier route's samples stay.
TEST (SoundFont2ImportRoute, APresetCrossingMoreZonesThanCanBeImportedIsRefused)
{
    static const auto folder = testing_support::makeTempFolder ("sf2cross");
    // 1000 preset zones times 1000 instrument zones make 1,000,000 pairs, which are accepted; 1100
    // times 1000 make 1,100,000, which are refused. The limit is held between these two.
    for (const auto& [presetZones, refused] : { std::pair { 1000, false }, std::pair { 1100, true } })
    {
        SCOPED_TRACE (presetZones);
        B b;
        b.samples.push_back (B::sample ("S", { 1, 2, 3, 4 }, 0, 0, 44100, 60));
        B::Header instrument { "I", {} };
        // Instrument zones limit only the keys and preset zones only the velocities, so no pair
        // has an empty intersection and the full product is reached.
        for (int i = 0; i < 1000; ++i)
            instrument.zones.push_back ({ B::range (43, i % 128, i % 128), B::gen (53, 0) });
        b.instruments.push_back (instrument);
        B::Header preset = B::header ("Cross", {});
        for (int i = 0; i < presetZones; ++i)
            preset.zones.push_back ({ B::range (44, i % 128, 127), B::gen (41, 0) });
        b.presets.push_back (preset);
        const auto file = b.writeTo (folder.getChildFile ("Cross" + juce::String (presetZones) + ".sf2"));

        Sf2PendingChoice pending;
        std::vector<SampleModel> collected (1); // an earlier route's sample
        juce::String error;
        importSoundFont2Files ({ file }, pending, collected, error);
        if (refused)
        {
            EXPECT_EQ (error, "SoundFont preset 'Cross' has more zones than can be imported.");
            EXPECT_EQ (collected.size(), 1u);
        }
        else
        {
            EXPECT_TRUE (error.isEmpty()) << error;
            // The accepted million pairs all lead to the same header and root, so they collapse
            // into one sample beside the earlier one.
            EXPECT_EQ (collected.size(), 2u); // one header, one sample
        }
    }
}
