// Our own EXS exports read back through the EXS reader and import route: the
// same zones, key and velocity ranges and loops come back.

#include "export/writers/ExsWriter.h"
#include "export/writers/RegionFixture.h"
#include "formats/ExsReader.h"
#include "formats/ExsSampleSearch.h"
#include "import/ExsImportRoute.h"

#include "ExportTestFiles.h"
#include "ExportTestSamples.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (ExsImportRoundTrip, TheOneZoneInstrumentReadsBack)
{
    // One region with no neighbours and no key or velocity limits of its own, so its zone is
    // expected to cover everything from 0 to 127. The frame count given here, 400, must come back
    // as the sample end.
    const auto file = writeExsInstrument ({ region ({ { "sample", "Piano C4.wav" }, { "pitch", 60 }, { "velocity", 100 },
                                                      { "loopEnabled", false }, { "exsWavBytes", 1000 },
                                                      { "exsFrameCount", 400 }, { "exsSampleRate", 48000 },
                                                      { "exsBitDepth", 24 }, { "exsChannels", 2 } }) },
                                          "  ");
    ASSERT_EQ (file.getSize(), 2348u);

    juce::String error;
    // The data comes from memory, so no instrument or WAV has to exist on disk.
    const auto zones = readExsInstrumentData (file, "one.exs", error);
    ASSERT_EQ (zones.size(), 1u) << error;
    const auto& z = zones[0];
    EXPECT_EQ (z.sampleName, "Piano C4.wav");
    EXPECT_EQ (z.rootNote, 60);
    EXPECT_EQ (z.keyLow, 0);
    EXPECT_EQ (z.keyHigh, 127);
    EXPECT_EQ (z.velocityLow, 0);
    EXPECT_EQ (z.velocityHigh, 127);
    EXPECT_EQ (z.sampleStart, 0);
    EXPECT_EQ (z.sampleEnd, 400);
    EXPECT_FALSE (z.loopOn);
    EXPECT_EQ (z.groupName, "Group 1");
}

TEST (ExsImportRoundTrip, AnExportedSetImportsWithItsZonesAndLoops)
{
    const auto folder = testing_support::makeTempFolder ("exs-round-trip").getChildFile ("Cello");
    // Roots 48, 50 and 52; the first two notes are looped and the last is not, so both kinds go
    // through the round trip.
    const auto notes = export_test::makeNoteSet ("Cello", 3, 48000.0, 9600, 1);

    const auto outcome = runMultisampleExport (notes, export_test::folderExportOptions ("exs", folder, "Cello Set"));
    ASSERT_EQ (outcome.status, ExportOutcome::Status::done) << outcome.statusLine;

    const auto exs = folder.getChildFile ("Cello Set.exs");
    ASSERT_TRUE (exs.existsAsFile());
    juce::String error;
    // The zones are read directly as well as imported, so the loop below can check what the file
    // stores apart from what the import makes of it.
    const auto zones = readExsInstrument (exs, error);
    ASSERT_EQ (zones.size(), notes.size()) << error;

    // With no content folders to search, the samples have to be found from the instrument's own
    // location, whatever is installed on the machine.
    setExsContentFolderSource ([] (const juce::File&) { return juce::Array<juce::File>(); });
    std::vector<SampleModel> imported;
    ExsPendingChoice pending;
    const auto result = importExsFiles ({ exs }, pending, imported, error);
    // Cleared before the next ASSERT: a failing one leaves the test at once, and the empty folder
    // list would stay set for later tests.
    setExsContentFolderSource ({});
    EXPECT_TRUE (result.exsErrorText.isEmpty()) << result.exsErrorText;
    ASSERT_EQ (imported.size(), notes.size());

    // Starting at -1 makes the first zone begin at key 0. Together with the check for 127 after
    // the loop, this proves that all 128 keys are covered without gap or overlap. It relies on
    // zones coming back in the order of the notes, lowest first.
    int previousHigh = -1;
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const auto& z = zones[i];
        const auto& note = notes[i];
        EXPECT_EQ (z.rootNote, note.rootNote) << i;
        EXPECT_EQ (z.keyLow, previousHigh + 1) << i; // the zones tile the keyboard
        EXPECT_GE (z.keyHigh, z.rootNote) << i;
        previousHigh = z.keyHigh;
        EXPECT_EQ (z.loopOn, note.hasExistingLoop) << i;
        // makeNote sets loop points only for looped notes, so there is nothing to compare for the
        // one-shot.
        if (note.hasExistingLoop)
        {
            EXPECT_EQ (z.loopStart, note.loopStart) << i;
            // Compared without an offset, so the end stays exclusive all the way: the first note's
            // loop must come back as 2400 to 7171.
            EXPECT_EQ (z.loopEnd, note.loopEnd) << i;
        }

        const auto& s = imported[i];
        EXPECT_EQ (s.rootNote, note.rootNote) << i;
        EXPECT_EQ (s.audioFile, exs.getSiblingFile (z.sampleName)) << i;
        EXPECT_EQ (s.hasExistingLoop, note.hasExistingLoop) << i;
        if (note.hasExistingLoop)
        {
            EXPECT_EQ (s.loopStart, note.loopStart) << i;
            EXPECT_EQ (s.loopEnd, note.loopEnd) << i;
        }
    }
    EXPECT_EQ (previousHigh, 127);
}
