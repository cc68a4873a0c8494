// The EXS route over instruments built byte by byte and WAVs written beside
// them: slices and whole-file copies with their loops and names, the
// articulation check and choice, refusals, missing samples and left/right joins.

#include "import/ExsImportRoute.h"

#include "formats/ExsSampleSearch.h"
#include "formats/ExsTestInstrument.h"
#include "ImportTestSupport.h"
#include "model/SourceAudio.h"

#include <gtest/gtest.h>

using namespace exs_test;

namespace
{
// A folder of its own, searched alone (no shared content folders).
struct RouteFolder
{
    // Two of these must not be alive at once: the cache and the content folder source are shared
    // by the whole process, and the destructor of one would take away the source the other has
    // set.
    RouteFolder()
    {
        clearExsFolderIndexCache();
        folder = testing_support::makeTempFolder ("exs-route");
        setExsContentFolderSource ([] (const juce::File&) { return juce::Array<juce::File>(); });
    }
    ~RouteFolder()
    {
        setExsContentFolderSource ({});
        clearExsFolderIndexCache();
    }

    // A 48 kHz sine WAV: frames, channels, optional smpl loop.
    juce::File wav (const juce::String& name, int frames, int channels = 1,
                    std::optional<import_test::WavLoop> loop = std::nullopt)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (import_test::writeWav (file, import_test::sine (channels, frames, 100.0), 48000.0, loop));
        return file;
    }

    juce::File exs (const juce::String& name, const Instrument& instrument)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (instrument.write (file));
        return file;
    }

    juce::File folder;
};

// The zone covers one key, with root, low and high key alike. Start and end are stored unchecked,
// so tests can also ask for ranges that hold nothing, such as 1000 to 500; group, velocity and
// loop keep the defaults of Zone.
Zone zoneOf (juce::uint32 id, juce::uint32 sampleIndex, juce::uint32 start, juce::uint32 end, int root = 60)
{
    Zone z;
    z.id = id;
    z.sampleIndex = sampleIndex;
    z.start = start;
    z.end = end;
    z.root = z.keyLow = z.keyHigh = root;
    return z;
}

struct RouteRun
{
    std::vector<SampleModel> samples;
    juce::String importErrorText;
    ExsRouteResult result;
};

// The pending choice is a copy, so its use by the import does not reach the caller; a test that
// looks at the choice afterwards calls importExsFiles itself.
RouteRun runRoute (const juce::Array<juce::File>& files, ExsPendingChoice pending = {})
{
    RouteRun run;
    run.result = importExsFiles (files, pending, run.samples, run.importErrorText);
    return run;
}
} // namespace

TEST (ExsImportRoute, ZonesBecomeSlicesWithNamesLoopsAndVelocities)
{
    RouteFolder f;
    f.wav ("Strings.wav", 8000);
    Instrument i;
    i.add (Sample (0, "Strings.wav"));
    // Zone a goes in first though it starts later, at 1200 against 120, so the order of the
    // results shows the sort and not the order of adding.
    auto a = zoneOf (0, 0, 1200, 5600, 5);
    a.velocityLow = 1;
    a.velocityHigh = 100;
    auto b = zoneOf (1, 0, 120, 1000, 60);
    // Loop points count from the start of the file, not of the zone. With the zone starting at
    // 120, the loop 100 to 150 becomes -20 to 30 in the slice, and the start is then raised to 0.
    b.loopOptions = 1;
    b.loopStart = 100;
    b.loopEnd = 150;
    i.add (a).add (b);
    const auto exs = f.exs ("My Strings.exs", i);

    const auto run = runRoute ({ exs });
    EXPECT_TRUE (run.result.exsErrorText.isEmpty()) << run.result.exsErrorText;
    ASSERT_EQ (run.result.addedCount, 2);
    ASSERT_EQ (run.samples.size(), 2u);

    // Sorted by slice start.
    const auto& looped = run.samples[0];
    EXPECT_EQ (looped.importExsSliceStartInSource, 120);
    EXPECT_EQ (looped.length, 880);
    EXPECT_EQ (looped.exportName, "My_Strings_k060_s120_e1000");
    EXPECT_TRUE (looped.hasExistingLoop);
    EXPECT_EQ (looped.loopStart, 0); // 100 - 120 raised to 0
    EXPECT_EQ (looped.loopEnd, 30);
    // Zone b sets no velocity range, which reads as -1; zone a, with 1 to 100, gives its upper
    // end.
    EXPECT_EQ (looped.autosampleVelocity, -1);

    const auto& cut = run.samples[1];
    EXPECT_EQ (cut.exportName, "My_Strings_k005_s1200_e5600");
    EXPECT_EQ (cut.length, 4400);
    EXPECT_EQ (cut.rootNote, 5);
    EXPECT_EQ (cut.autosampleVelocity, 100);
    EXPECT_TRUE (cut.importExsSource);
    EXPECT_TRUE (cut.includeInExport);
    EXPECT_EQ (cut.audioFile, f.folder.getChildFile ("Strings.wav"));
    EXPECT_EQ (cut.fileName, "Strings.wav");
    EXPECT_EQ (cut.format, "wav");
    EXPECT_EQ (cut.numberOfChannels, 1);
    EXPECT_DOUBLE_EQ (cut.sampleRate, 48000.0);

    // The slice holds the source's frames from its start.
    juce::String error;
    // The comparison reads the WAV itself and not the sine it was made from, so rounding in the
    // file format cannot cause a difference.
    const auto source = readSourceAudioFile (f.folder.getChildFile ("Strings.wav"), error, true);
    ASSERT_TRUE (source.has_value());
    for (int k : { 0, 1, 777, 4399 })
        EXPECT_FLOAT_EQ (cut.audio.read().getSample (0, k), source->audio.getSample (0, 1200 + k)) << k;
}

TEST (ExsImportRoute, NoiseGroupsAndSilentSlicesAreLeftOut)
{
    struct Case
    {
        juce::uint32 groupId;
        const char* groupName;
        bool chosen; // imported through a pending choice
        int expected;
    };
    // Only the pair of group 17 and the name "Pedal Noise" is left out: rows two and three change
    // one of the two and import. Row four has the same pair, but a pending choice that names the
    // group brings it in.
    const Case cases[] = {
        { 17, "Pedal Noise", false, 0 },
        { 3, "Pedal Noise", false, 1 },
        { 17, "Release", false, 1 },
        { 17, "Pedal Noise", true, 1 },
    };
    for (const auto& c : cases)
    {
        RouteFolder f;
        f.wav ("Piano.wav", 4000);
        Instrument i;
        i.add (Sample (0, "Piano.wav")).add (Group (c.groupId, c.groupName));
        auto z = zoneOf (0, 0, 0, 3000);
        z.group = c.groupId;
        i.add (z);
        const auto exs = f.exs ("Piano.exs", i);
        ExsPendingChoice pending;
        // The choice holds the full path of the instrument, the articulation's key and its group
        // names, with names in lower case although the group is called "Pedal Noise".
        if (c.chosen)
            pending = { exs.getFullPathName(), "pedal noise", { "pedal noise" } };
        const auto run = runRoute ({ exs }, pending);
        EXPECT_EQ (run.result.addedCount, c.expected) << c.groupId << " " << c.groupName;
        if (c.expected == 0)
        {
            const juce::String text = "EXS \"Piano.exs\": samples were found, but all zone slices were empty or could "
                                      "not be mapped (filtered out or silent). Try a different articulation.";
            EXPECT_EQ (run.result.exsErrorText, text);
            EXPECT_EQ (run.importErrorText, text);
        }
    }

    RouteFolder f;
    const auto silent = f.folder.getChildFile ("Silent.wav");
    juce::AudioBuffer<float> zeros (1, 4000);
    zeros.clear();
    ASSERT_TRUE (import_test::writeWav (silent, zeros, 48000.0));
    Instrument i;
    i.add (Sample (0, "Silent.wav")).add (zoneOf (0, 0, 0, 3000));
    const auto run = runRoute ({ f.exs ("Quiet.exs", i) });
    EXPECT_EQ (run.result.addedCount, 0);
    EXPECT_TRUE (run.result.exsErrorText.contains ("all zone slices were empty"));
}

TEST (ExsImportRoute, ZonesWithoutOffsetsCopyTheWholeFileUnlessAPoolWouldBeCopiedOverAndOver)
{
    RouteFolder f;
    f.wav ("Strings consolidated.wav", 3000);
    f.wav ("Single.wav", 3000, 1, import_test::WavLoop { 500, 2499 });

    Instrument two;
    // Neither zone has a usable range, as 500 lies before 1000 and 0 to 0 is empty, so each would
    // need its own copy of all 3000 frames. Two such zones on the pool are refused; the single one
    // below is copied.
    two.add (Sample (0, "Strings consolidated.wav")).add (zoneOf (0, 0, 1000, 500)).add (zoneOf (1, 0, 0, 0, 62));
    const auto refused = runRoute ({ f.exs ("Two.exs", two) });
    EXPECT_EQ (refused.result.addedCount, 0);
    EXPECT_TRUE (refused.result.exsErrorText.startsWith (
        "EXS import: missing pool slice offsets for \"Strings consolidated.wav\" (2 zones). Refusing full-file copy per "
        "zone (would exceed memory)."))
        << refused.result.exsErrorText;

    Instrument one;
    one.add (Sample (0, "Strings consolidated.wav")).add (zoneOf (0, 0, 1000, 500));
    const auto copied = runRoute ({ f.exs ("One.exs", one) });
    ASSERT_EQ (copied.samples.size(), 1u);
    EXPECT_EQ (copied.samples[0].length, 3000);
    EXPECT_EQ (copied.samples[0].importExsSliceStartInSource, 0);
    EXPECT_TRUE (copied.samples[0].exportName.isEmpty());

    // A whole copy takes the file's own loop over the zone's (end exclusive).
    Instrument looped;
    auto z = zoneOf (0, 0, 0, 0);
    // The zone's loop 10 to 200 is valid, so the result can only be 500 to 2500 if the loop in the
    // file wins. The smpl chunk counts its last frame, 2499, as part of the loop, which makes the
    // exclusive end 2500.
    z.loopOptions = 1;
    z.loopStart = 10;
    z.loopEnd = 200;
    looped.add (Sample (0, "Single.wav")).add (z);
    const auto withLoop = runRoute ({ f.exs ("Looped.exs", looped) });
    ASSERT_EQ (withLoop.samples.size(), 1u);
    EXPECT_TRUE (withLoop.samples[0].hasExistingLoop);
    EXPECT_EQ (withLoop.samples[0].loopStart, 500);
    EXPECT_EQ (withLoop.samples[0].loopEnd, 2500);

    // A zone loop reaching far beyond the file is kept inside it, as a slice's is.
    f.wav ("Plain.wav", 3000);
    Instrument far;
    auto beyond = zoneOf (0, 0, 0, 0);
    beyond.loopOptions = 1;
    beyond.loopStart = 0;
    beyond.loopEnd = 8323072;
    far.add (Sample (0, "Plain.wav")).add (beyond);
    const auto clamped = runRoute ({ f.exs ("Far.exs", far) });
    ASSERT_EQ (clamped.samples.size(), 1u);
    EXPECT_TRUE (clamped.samples[0].hasExistingLoop);
    EXPECT_EQ (clamped.samples[0].loopStart, 0);
    EXPECT_EQ (clamped.samples[0].loopEnd, 2999);
}

TEST (ExsImportRoute, SlicesAreCutToNinetySeconds)
{
    // Ninety seconds at 48000 Hz are 4320000 frames. At 1 Hz they would be 90, below the least cap
    // of 256.
    EXPECT_EQ (exsSliceCapFrames (48000.0), 4320000);
    EXPECT_EQ (exsSliceCapFrames (1.0), 256);

    RouteFolder f;
    f.wav ("Long.wav", 4400000);
    Instrument i;
    // The zone asks for 4398990 frames and the file holds them, so the cut can come only from the
    // cap. The end in the name follows it: 10 + 4320000 = 4320010.
    i.add (Sample (0, "Long.wav")).add (zoneOf (0, 0, 10, 4399000));
    const auto run = runRoute ({ f.exs ("Long.exs", i) });
    ASSERT_EQ (run.samples.size(), 1u);
    EXPECT_EQ (run.samples[0].length, 4320000);
    EXPECT_EQ (run.samples[0].exportName, "Long_k060_s10_e4320010");
}

TEST (ExsImportRoute, MissingSamplesAreNamedWithSixExamples)
{
    RouteFolder f;
    Instrument i;
    for (juce::uint32 k = 0; k < 8; ++k)
        i.add (Sample (k, "m" + juce::String (k + 1) + ".wav"));
    for (juce::uint32 k = 0; k < 8; ++k)
        i.add (zoneOf (k, k, 0, 100));
    const auto exs = f.exs ("Missing.exs", i);

    // Text already in the error string must survive: the new message goes after it, parted by an
    // empty line.
    juce::String earlier = "an earlier failure";
    std::vector<SampleModel> samples;
    ExsPendingChoice pending;
    const auto result = importExsFiles ({ exs }, pending, samples, earlier);
    EXPECT_EQ (result.addedCount, 0);
    const auto& text = result.exsErrorText;
    EXPECT_TRUE (text.startsWith ("EXS \"Missing.exs\": 8 of 8 referenced samples not found - this preset references "
                                  "individual Apple factory WAVs that aren't next to the EXS."))
        << text;
    EXPECT_TRUE (text.contains ("(Brindlex also searches " + f.folder.getFullPathName() + ")."));
    EXPECT_TRUE (text.endsWith (" (e.g. m1.wav, m2.wav, m3.wav, m4.wav, m5.wav, m6.wav, ...)")) << text;
    EXPECT_EQ (earlier, "an earlier failure\n\n" + text);
}

TEST (ExsImportRoute, FailedInstrumentsReplaceTheLastError)
{
    RouteFolder f;
    const auto shortFile = f.folder.getChildFile ("Short.exs");
    ASSERT_TRUE (shortFile.replaceWithText ("tiny"));
    auto run = runRoute ({ shortFile });
    EXPECT_EQ (run.importErrorText, "EXS file unreadable or empty: Short.exs");
    EXPECT_TRUE (run.samples.empty());

    // A broken sample file is named; the instrument's other files still import.
    f.wav ("Good.wav", 3000);
    ASSERT_TRUE (f.folder.getChildFile ("Bad.wav").replaceWithText ("not audio"));
    Instrument i;
    i.add (Sample (0, "Bad.wav")).add (Sample (1, "Good.wav"));
    i.add (zoneOf (0, 0, 0, 1000)).add (zoneOf (1, 1, 0, 1000));
    // runRoute starts with a fresh error string and sample list, so nothing of the first file's
    // failure carries over.
    run = runRoute ({ f.exs ("Mixed.exs", i) });
    EXPECT_EQ (run.samples.size(), 1u);
    EXPECT_TRUE (run.result.exsErrorText.contains ("Bad.wav")) << run.result.exsErrorText;
}

TEST (ExsImportRoute, LeftAndRightSlicesAreJoined)
{
    RouteFolder f;
    f.wav ("Cello_C3_left.wav", 3000);
    f.wav ("Cello_C3_right.wav", 3000);
    Instrument i;
    i.add (Sample (0, "Cello_C3_left.wav")).add (Sample (1, "Cello_C3_right.wav"));
    // Both zones keep the default key 60 and the same range; slices from an EXS with different
    // root notes would not be joined.
    i.add (zoneOf (0, 0, 0, 2000)).add (zoneOf (1, 1, 0, 2000));
    const auto run = runRoute ({ f.exs ("Cello.exs", i) });
    EXPECT_EQ (run.result.mergedPairs, 1);
    ASSERT_EQ (run.samples.size(), 1u);
    EXPECT_EQ (run.samples[0].numberOfChannels, 2);
}

TEST (ExsImportRoute, ArticulationsAskOnceAndTheChoiceFiltersTheZones)
{
    RouteFolder f;
    f.wav ("Pool.wav", 48000);
    Instrument i;
    i.add (Sample (0, "Pool.wav"));
    i.add (Group (1, "Legato:Forte", 64, 127)).add (Group (2, "Legato:MF", 0, 63)).add (Group (3, "Staccato"));
    juce::uint32 id = 0;
    // Ids count on over the groups: staccato gets 0 to 2, forte 3 and 4, MF 5 and 6. Each id gives
    // a start, id * 1000, so the legato slices begin at 3000. Staccato comes first among the
    // zones, so legato as the first option does not stem from zone order.
    for (const auto& [group, count] : { std::pair<juce::uint32, int> { 3, 3 }, { 1, 2 }, { 2, 2 } })
        for (int k = 0; k < count; ++k, ++id)
        {
            auto z = zoneOf (id, 0, id * 1000, id * 1000 + 900, 48 + (int) id);
            z.group = group;
            i.add (z);
        }
    const auto exs = f.exs ("Strings.exs", i);

    auto check = checkExsArticulations ({ exs }, {});
    ASSERT_EQ (check.outcome, ExsChoiceCheck::Outcome::needsChoice);
    EXPECT_EQ (check.file, exs);
    ASSERT_EQ (check.options.size(), 2u);
    // Both legato groups share the part before the colon and become one option, with 2 + 2 zones
    // and a note of the two velocity layers.
    EXPECT_EQ (check.options[0], (std::pair<juce::String, int> ("legato  (2 velocity layers)", 4)));
    EXPECT_EQ (check.options[1], (std::pair<juce::String, int> ("staccato", 3)));

    const auto single = f.exs ("Single.exs", Instrument().add (Sample (0, "Pool.wav")).add (zoneOf (0, 0, 0, 900)));
    // A choice belongs to one instrument, so a second file next to one that needs a choice is
    // refused; alone, the file without groups needs no question.
    EXPECT_EQ (checkExsArticulations ({ single, exs }, {}).outcome, ExsChoiceCheck::Outcome::refused);
    EXPECT_EQ (checkExsArticulations ({ single, exs }, {}).statusText, juce::String (exsMultipleFilesText));
    EXPECT_EQ (checkExsArticulations ({ single }, {}).outcome, ExsChoiceCheck::Outcome::proceed);

    // The answer to option 0 names the full groups, not the shared prefix, and with it the second
    // check asks nothing more.
    auto pending = check.answer (0);
    EXPECT_EQ (pending.groups, juce::StringArray ({ "legato:forte", "legato:mf" }));
    EXPECT_EQ (checkExsArticulations ({ exs }, pending).outcome, ExsChoiceCheck::Outcome::proceed);

    std::vector<SampleModel> samples;
    juce::String error;
    // The import takes the choice by reference and empties its path, so one answer serves one
    // import.
    const auto result = importExsFiles ({ exs }, pending, samples, error);
    EXPECT_TRUE (pending.path.isEmpty()); // used up
    ASSERT_EQ (result.addedCount, 4);
    for (const auto& s : samples)
        EXPECT_GE (s.importExsSliceStartInSource, 3000);
    // The first slice is zone 3 of "Legato:Forte". The zone sets no velocity range, so 127 is the
    // upper end given to its group.
    EXPECT_EQ (samples[0].autosampleVelocity, 127);
    EXPECT_TRUE (samples[0].importExsZoneVelocityRangeOn);

    // A choice that keeps nothing aborts the instrument.
    ExsPendingChoice nothing { exs.getFullPathName(), "pizzicato", {} };
    samples.clear();
    importExsFiles ({ exs }, nothing, samples, error);
    EXPECT_TRUE (samples.empty());
    EXPECT_EQ (error, "EXS: no zones in the selected articulation - import aborted.");
}
