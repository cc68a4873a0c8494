/*
 * Runs assignSampleMapping on small sample sets and checks which round-robin numbers, velocities
 * and layer marks it writes into them. The results are printed as one short token per sample, in
 * the order of the set, so a whole set compares as a single string. Most paths are mere names that
 * need not exist; the test for EXS slices creates a real file because its presence changes the
 * result. The last test covers the functions that only detect layers and round robins.
 */
#include "model/SampleMapping.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// A velocity of -1 means none is set, which leaves the mapping free to take one from the file
// name. The format is "wav" whatever the path says, so SoundFont rows set their own.
SampleModel sampleAt (const char* path, int note, int velocity = -1)
{
    SampleModel s;
    s.audioFile = juce::File (path);
    s.fileName = s.audioFile.getFileName();
    s.format = "wav";
    s.rootNote = note;
    s.autosampleVelocity = velocity;
    return s;
}

// "rr2+/v100L" reads as round robin 2 with the round-robin mark, velocity 100 with the layer mark.
// The autosample round-robin index is not printed, so a number after "rr" has reached the import
// field.
std::string layout (const std::vector<SampleModel>& samples)
{
    std::string out;

    for (const auto& s : samples)
    {
        if (! out.empty())
            out += " ";

        out += "rr" + std::to_string (s.importRoundRobinIndex) + (s.importUsedRoundRobinLayers ? "+" : "")
             + "/v" + std::to_string (s.autosampleVelocity) + (s.autosampleUsedVelocityLayers ? "L" : "");
    }

    return out;
}
} // namespace

TEST (SampleMapping, MappingCases)
{
    const struct
    {
        const char* what;
        // Round robins are numbered by path and not by position: in the first pair "/b" is listed
        // first but gets 2. For files of the same name the velocity spread decides: 100 - 60 = 40
        // still makes round robins, 100 - 59 = 41 makes layers only.
        std::vector<SampleModel> samples;
        // Low velocities in a round-robin set count as layer numbers if they form a run without
        // gaps up to 16, and then become 100 without the layer mark. So 15 and 16 are replaced,
        // while 1 and 3 (a gap) and 16 and 17 (too high) stay.
        const char* expected;
    } cases[] = {
        { "empty set", {}, "" },
        { "same name, two files, spread 10: round robins and layers",
          { sampleAt ("/b/Piano_C3.wav", 60, 100), sampleAt ("/a/Piano_C3.wav", 60, 90) }, "rr2+/v100L rr1+/v90L" },
        { "spread 70: layers only",
          { sampleAt ("/a/Piano_C3.wav", 60, 30), sampleAt ("/b/Piano_C3.wav", 60, 100) }, "rr-1/v30L rr-1/v100L" },
        { "spread 40: round robins",
          { sampleAt ("/a/Piano_C3.wav", 60, 60), sampleAt ("/b/Piano_C3.wav", 60, 100) }, "rr1+/v60L rr2+/v100L" },
        { "spread 41: layers",
          { sampleAt ("/a/Piano_C3.wav", 60, 59), sampleAt ("/b/Piano_C3.wav", 60, 100) }, "rr-1/v59L rr-1/v100L" },
        { "layer-number names: round robins despite the spread",
          { sampleAt ("/a/Strings V2.wav", 60, 30), sampleAt ("/b/Strings V2.wav", 60, 100) }, "rr1+/v30L rr2+/v100L" },
        { "code-point order of paths: Z before a",
          { sampleAt ("/f/alpha.wav", 60), sampleAt ("/f/Zebra.wav", 60) }, "rr-1/v-1 rr-1/v-1" },
        { "two slices of one file: no file-order round robins",
          { sampleAt ("/a/Piano_C3.wav", 60, 90), sampleAt ("/a/Piano_C3.wav", 60, 100) }, "rr-1/v90L rr-1/v100L" },
        { "SoundFont samples are left out of layer marking",
          [] { auto a = sampleAt ("/a/set.sf2", 60, 30), b = sampleAt ("/a/set.sf2", 60, 100); a.format = b.format = "SF2"; return std::vector { a, b }; }(),
          "rr-1/v30 rr-1/v100" },
        { "session samples form no name groups",
          [] { auto a = sampleAt ("/s/one.brindlex", 60, 90), b = sampleAt ("/s/two.brindlex", 60, 100);
               // Two plain files with this name and a spread of 10 would become round robins; here
               // only the layer mark is set.
               a.fileName = b.fileName = "Piano_C3.wav"; return std::vector { a, b }; }(),
          "rr-1/v90L rr-1/v100L" },
        { "layer numbers 1, 2, 3 in a round-robin set become velocity 100",
          { sampleAt ("/a/Pad_rr1.wav", 60, 1), sampleAt ("/a/Pad_rr2.wav", 60, 2), sampleAt ("/a/Pad_rr3.wav", 60, 3) },
          "rr1+/v100 rr2+/v100 rr3+/v100" },
        { "1 and 3 are no run", { sampleAt ("/a/Pad_rr1.wav", 60, 1), sampleAt ("/a/Pad_rr2.wav", 60, 3) }, "rr1+/v1L rr2+/v3L" },
        { "16 and 17 exceed the layer numbers", { sampleAt ("/a/Pad_rr1.wav", 60, 16), sampleAt ("/a/Pad_rr2.wav", 60, 17) },
          "rr1+/v16L rr2+/v17L" },
        { "15 and 16 are layer numbers", { sampleAt ("/a/Pad_rr1.wav", 60, 15), sampleAt ("/a/Pad_rr2.wav", 60, 16) },
          "rr1+/v100 rr2+/v100" },
        { "names give velocities and round robins",
          { sampleAt ("/a/Piano_C3_V40_rr1.wav", 60), sampleAt ("/a/Piano_C3_V40_rr2.wav", 60), sampleAt ("/a/Piano_C3_V100_rr1.wav", 60) },
          "rr1+/v40L rr2+/v40L rr1+/v100L" },
        { "dynamics give velocities", { sampleAt ("/a/mf_Cello_C2.wav", 48), sampleAt ("/a/ff_Cello_C2.wav", 48) }, "rr-1/v82L rr-1/v124L" },
        { "an earlier layer mark stays",
          [] { auto a = sampleAt ("/a/Solo.wav", 60, 90); a.autosampleUsedVelocityLayers = true; return std::vector { a }; }(), "rr-1/v90L" },
        { "autosampled round robins fill in",
          [] { auto a = sampleAt ("/a/Note.wav", 60), b = sampleAt ("/a/Note2.wav", 60);
               // The import index takes over the autosample index, but the round-robin mark stays
               // off, hence no "+" in the result.
               a.autosampleRoundRobinIndex = 1; b.autosampleRoundRobinIndex = 2; return std::vector { a, b }; }(),
          "rr1/v-1 rr2/v-1" },
    };

    for (const auto& c : cases)
    {
        // The mapping edits its argument, so it gets a copy and the table row stays intact for the
        // order check below.
        auto samples = c.samples;
        assignSampleMapping (samples);
        EXPECT_EQ (layout (samples), c.expected) << c.what;
        // The loop below indexes both sets by the same number, so a changed size has to end the
        // test first.
        ASSERT_EQ (samples.size(), c.samples.size());

        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ (samples[i].audioFile, c.samples[i].audioFile) << c.what << ": order kept";
    }
}

TEST (SampleMapping, ArticulatedZonesGetRoundRobinsByPathOrder)
{
    std::vector<SampleModel> samples { sampleAt ("/f/alpha.wav", 60), sampleAt ("/f/Zebra.wav", 60), sampleAt ("/f/Padrr2.wav", 62),
                                       sampleAt ("/f/Padrr10.wav", 62) };

    // The slug makes the difference: without one, the same alpha and Zebra files get no round
    // robins in the table above.
    for (auto& s : samples)
        s.importSfzArticulationSlug = "sustain";

    assignSampleMapping (samples);
    // Paths compare by character code, so "Z" comes before "a", and "Padrr10" before "Padrr2"
    // because "1" is less than "2". Numbering starts again at 1 for the second note.
    EXPECT_EQ (layout (samples), "rr2+/v-1 rr1+/v-1 rr2+/v-1 rr1+/v-1");

    // Renamed after their group key.
    EXPECT_EQ (samples[1].exportName, "zebra_sustain_rr1");
    EXPECT_EQ (samples[3].exportName, "padrr10_sustain_rr1");
}

TEST (SampleMapping, ExsSlicesOfOneFile)
{
    const auto folder = testing_support::makeTempFolder ("exs");
    const auto source = folder.getChildFile ("source.wav");
    // The content is not audio; the mapping only needs the file to exist.
    ASSERT_TRUE (source.replaceWithText ("x"));

    // The zones share one file and one note and differ only in velocity and in whether their
    // velocity range is on.
    auto zone = [&] (int velocity, bool rangeOn)
    {
        auto s = sampleAt (source.getFullPathName().toRawUTF8(), 48, velocity);
        s.importExsSource = true;
        s.importExsZoneVelocityRangeOn = rangeOn;
        return s;
    };

    // Slices of one file cannot be ordered by path, so they are numbered in the order of the set.
    std::vector<SampleModel> samples { zone (-1, false), zone (-1, false), zone (-1, false) };
    assignSampleMapping (samples);
    EXPECT_EQ (layout (samples), "rr1+/v-1 rr2+/v-1 rr3+/v-1");

    // Zones with their velocity range on are told apart by velocity and take no round-robin
    // number.
    std::vector<SampleModel> ranged { zone (40, true), zone (100, true), zone (-1, false) };
    assignSampleMapping (ranged);
    EXPECT_EQ (ranged[0].importRoundRobinIndex, -1);
    EXPECT_EQ (ranged[1].importRoundRobinIndex, -1);

    // A slice whose source file is gone joins no slice group.
    std::vector<SampleModel> gone { zone (-1, false), zone (-1, false) };
    ASSERT_TRUE (source.deleteFile());
    assignSampleMapping (gone);
    EXPECT_EQ (layout (gone), "rr-1/v-1 rr-1/v-1");
}

TEST (SampleMapping, Detection)
{
    std::vector<SampleModel> none;
    // The functions take a begin and an end pointer; equal pointers are an empty range and give
    // false.
    EXPECT_FALSE (samplesHaveVelocityLayers (none.data(), none.data()));
    EXPECT_FALSE (samplesHaveRoundRobins (none.data(), none.data()));

    SampleModel marked;
    // A mark from an earlier mapping is enough by itself, even for a single sample with no note or
    // name.
    marked.importUsedRoundRobinLayers = true;
    EXPECT_TRUE (samplesHaveRoundRobins (&marked, &marked + 1));
    marked.autosampleUsedVelocityLayers = true;
    EXPECT_TRUE (samplesHaveVelocityLayers (&marked, &marked + 1));

    // One note, two samples, only one with a velocity: no layers.
    std::vector<SampleModel> oneVelocity { sampleAt ("/a/Piano_C3_V90.wav", 60), sampleAt ("/a/Piano_C3.wav", 60) };
    EXPECT_FALSE (samplesHaveVelocityLayers (oneVelocity.data(), oneVelocity.data() + 2));

    // The velocities 90 and 64 come from the names, as the velocity field is unset in both
    // samples.
    std::vector<SampleModel> twoVelocities { sampleAt ("/a/Piano_C3_V90.wav", 60), sampleAt ("/a/Piano_C3_V64.wav", 60) };
    EXPECT_TRUE (samplesHaveVelocityLayers (twoVelocities.data(), twoVelocities.data() + 2));

    // Without notes, samples are counted per group key of their file name.
    std::vector<SampleModel> noNotes { sampleAt ("/a/Pad_V90.wav", -1), sampleAt ("/a/Pad_V30.wav", -1), sampleAt ("/a/Other.wav", -1) };
    EXPECT_TRUE (samplesHaveVelocityLayers (noNotes.data(), noNotes.data() + 3));

    std::vector<SampleModel> rrs { sampleAt ("/a/Pad_rr1.wav", 60), sampleAt ("/a/Pad_rr2.wav", 60) };
    EXPECT_FALSE (samplesHaveRoundRobins (rrs.data(), rrs.data() + 2)); // not mapped yet
    // Either index field counts, so one from import and one from autosampling together make two
    // round robins.
    rrs[0].importRoundRobinIndex = 1;
    rrs[1].autosampleRoundRobinIndex = 2;
    EXPECT_TRUE (samplesHaveRoundRobins (rrs.data(), rrs.data() + 2));

    // Null entries are skipped. That leaves one sample, and a single index of 1 is not yet a round
    // robin.
    std::vector<const SampleModel*> withNull { nullptr, &rrs[0], nullptr };
    EXPECT_FALSE (hasRoundRobins (withNull));
    EXPECT_FALSE (hasVelocityLayers (withNull));
}
