// The slice report of consolidated EXS pools: switched on by the environment,
// written to the desktop with the attack position of each zone per reading.

#include "import/ExsImportRoute.h"
#include "import/ExsSliceReport.h"

#include "formats/ExsSampleSearch.h"
#include "formats/ExsTestInstrument.h"
#include "ImportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr int sliceFrames = 4800;
// Slices are 4800 frames, so a peak here lies at 3008 / 4799 = 0.627 of the slice length the zones
// store. That counts as late in the report, while a peak on the first frame does not.
constexpr int lateFrame = 3008; // a multiple of the 64-frame measuring step

// 64 zones over one pool; odd zones peak late in their slice.
juce::File writeConsolidatedInstrument (const juce::File& folder)
{
    // 64 is the least number of zones that gets a report; 63 do not.
    constexpr int zones = 64;
    juce::AudioBuffer<float> audio (1, zones * sliceFrames);
    for (int k = 0; k < zones; ++k)
        for (int i = 0; i < sliceFrames; ++i)
        {
            // Even zones are loudest on their first frame and decay. Odd ones climb to 0.8 at
            // frame 3008 and drop to 0.1 after it, so the peak has one clear place.
            const float value = k % 2 == 0 ? 0.8f * std::exp (-i / 1000.0f)
                                           : (i <= lateFrame ? 0.8f * (float) i / lateFrame : 0.1f);
            audio.setSample (0, k * sliceFrames + i, value);
        }
    EXPECT_TRUE (import_test::writeWav (folder.getChildFile ("Pool consolidated.wav"), audio, 48000.0));

    exs_test::Instrument instrument;
    instrument.add (exs_test::Sample (0, "Pool consolidated.wav"));
    for (int k = 0; k < zones; ++k)
    {
        exs_test::Zone z;
        z.id = (juce::uint32) k;
        z.root = z.keyLow = z.keyHigh = 40 + k;
        z.start = (juce::uint32) (k * sliceFrames);
        // The end is the last frame of the slice, so neighbouring zones do not share a frame, and
        // the stored length is 4799.
        z.end = z.start + sliceFrames - 1;
        z.sliceLength = sliceFrames - 1;
        z.dataSize = 124;
        instrument.add (z);
    }
    const auto exs = folder.getChildFile ("Big Pool.exs");
    EXPECT_TRUE (instrument.write (exs));
    return exs;
}

void runRouteInExsSliceReport (const juce::File& exs)
{
    std::vector<SampleModel> samples;
    juce::String error;
    ExsPendingChoice pending;
    const auto result = importExsFiles ({ exs }, pending, samples, error);
    // The count is the same with the report on or off: writing it must not change the import.
    EXPECT_EQ (result.addedCount, 64) << result.exsErrorText;
}
} // namespace

TEST (ExsSliceReport, TheEnvironmentSwitchesItOn)
{
    struct Case
    {
        const char* value;
        bool on;
    };
    const Case cases[] = { { nullptr, false }, { "", false }, { " 0 ", false }, { "FALSE", false }, { "1", true },
                           { "yes", true } };
    for (const auto& c : cases)
    {
        // setenv needs a string, so the unset case has its own call. Blanks around the value and
        // the case of its letters do not matter: " 0 " and "FALSE" leave the report off.
        if (c.value == nullptr)
            unsetenv ("BRINDLEX_DEBUG_EXS_SLICES");
        else
            setenv ("BRINDLEX_DEBUG_EXS_SLICES", c.value, 1);
        EXPECT_EQ (exsSliceReportSwitchedOn(), c.on) << (c.value == nullptr ? "unset" : c.value);
    }
    setenv ("BRINDLEX_DEBUG_EXS_SLICES", "1", 1);
    EXPECT_TRUE (exsSliceReportWanted (juce::File ("/x/Pool Consolidated.caf"), 64, 1));
    // Each of these three changes one condition of the accepted call above: the word
    // "consolidated" in the name, the count of 64 zones, the last argument above 0.
    EXPECT_FALSE (exsSliceReportWanted (juce::File ("/x/Pool.caf"), 64, 1));
    EXPECT_FALSE (exsSliceReportWanted (juce::File ("/x/Pool consolidated.caf"), 63, 1));
    EXPECT_FALSE (exsSliceReportWanted (juce::File ("/x/Pool consolidated.caf"), 64, 0));
    unsetenv ("BRINDLEX_DEBUG_EXS_SLICES");
}

TEST (ExsSliceReport, AConsolidatedPoolIsReportedOnTheDesktop)
{
    setExsContentFolderSource ([] (const juce::File&) { return juce::Array<juce::File>(); });
    const auto folder = testing_support::makeTempFolder ("exs-report");
    const auto exs = writeConsolidatedInstrument (folder);
    const auto report = exsSliceReportFile (exs);
    EXPECT_EQ (report.getFileName(), "brindlex-exs-slice-report-Big Pool.txt");
    // A report left on the desktop by an earlier run would fail the check that the import with the
    // switch off writes none.
    report.deleteFile();

    unsetenv ("BRINDLEX_DEBUG_EXS_SLICES");
    runRouteInExsSliceReport (exs);
    EXPECT_FALSE (report.exists());

    setenv ("BRINDLEX_DEBUG_EXS_SLICES", "1", 1);
    runRouteInExsSliceReport (exs);
    unsetenv ("BRINDLEX_DEBUG_EXS_SLICES");
    // Environment and folder source are shared by the process and are put back before the first
    // fatal check, which could end the test early.
    setExsContentFolderSource ({});

    ASSERT_TRUE (report.existsAsFile());
    const auto text = report.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("EXS: " + exs.getFullPathName() + "\r\nCAF: "
                                  + folder.getChildFile ("Pool consolidated.wav").getFullPathName()
                                  + "\r\nZones: 64\r\n\r\n== S1 start=u16 end=base+u120 ==\r\n(no data)\r\n\r\n"))
        << text;
    // With each CRLF pair removed, a line feed still in the text would be one without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
    // Only the stored start with the slice length measures whole slices.
    const auto lateFraction = juce::String ((double) lateFrame / (sliceFrames - 1), 3);
    EXPECT_TRUE (text.contains ("== S3 start=base end=base+u120 ==\r\n"
                                "note 40 meanAttackFrac=0.000 lateCount=0/1\r\n"
                                "note 41 meanAttackFrac=" + lateFraction + " lateCount=1/1\r\n"))
        << text;
    EXPECT_TRUE (text.contains ("note 103 meanAttackFrac=" + lateFraction + " lateCount=1/1\r\n\r\n== S4"));
    for (const auto* label : { "S2 start=u16 end=u120 (abs)", "S4 start=u16 end=u24 (loopEnd)", "S5 start=base end=u24 (loopEnd)" })
        EXPECT_TRUE (text.contains ("== " + juce::String (label) + " ==\r\n(no data)\r\n\r\n")) << label;
}

TEST (ExsSliceReport, AttackFractionsPerRootNote)
{
    std::vector<ExsZone> zones;
    for (int k = 0; k < 3; ++k)
    {
        ExsZone z;
        // The roots run 41, 42, 40, out of order, so the ascending notes in the report show that
        // it sorts by note.
        z.rootNote = k == 2 ? 40 : 41 + k;
        z.fileSampleStart = (juce::uint32) (k * sliceFrames);
        z.sliceLength = sliceFrames - 1;
        z.sampleStart = z.fileSampleStart;
        z.sampleEnd = z.fileSampleStart + sliceFrames - 1;
        zones.push_back (z);
    }
    juce::AudioBuffer<float> audio (1, 3 * sliceFrames);
    // clear() comes first because a new buffer holds undefined samples; zone 2 relies on it for
    // its silence.
    audio.clear();
    audio.setSample (0, 0, 0.9f);                          // zone 0 (note 41): at once
    audio.setSample (0, sliceFrames + lateFrame, 0.9f);    // zone 1 (note 42): late
    // zone 2 (note 40): silent, counts as late (fraction 1)

    const auto text = buildExsSliceReport (juce::File ("/i/x.exs"), juce::File ("/i/p.caf"), zones, audio,
                                           audio.getNumSamples());
    const auto lateFraction = juce::String ((double) lateFrame / (sliceFrames - 1), 3);
    EXPECT_TRUE (text.contains ("== S3 start=base end=base+u120 ==\r\n"
                                "note 40 meanAttackFrac=1.000 lateCount=1/1\r\n"
                                "note 41 meanAttackFrac=0.000 lateCount=0/1\r\n"
                                "note 42 meanAttackFrac=" + lateFraction + " lateCount=1/1\r\n\r\n"))
        << text;
}
