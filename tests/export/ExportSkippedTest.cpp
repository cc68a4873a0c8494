// Samples an export leaves out on purpose are named in its result with the
// reason, so "9 written" for 11 chosen never goes unexplained.

#include "export/ExportJob.h"
#include "export/ExportSampleChoice.h"
#include "export/ExportTargets.h"

#include "ExportTestSamples.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

// Each row alters a fresh set of four samples, runs a real folder export and compares the counts
// and the status line with what the row expects.
TEST (ExportSkipped, EverySkippedSampleIsNamedWithWhy)
{
    struct Case
    {
        const char* what;
        const char* target;
        bool loopOnly;
        std::function<void (std::vector<SampleModel>&)> change;
        // Together with the named samples this adds up to the four in the set: 3 + 1, 3 + 1, 2 + 2
        // and 4 + 0.
        int written;
        // What the line must name: the export name the job gave the n-th
        // rendered sample (or a fixed name when n is -1) and why.
        std::vector<std::tuple<int, juce::String, juce::String>> named;
    };

    // The sample at index 3 has no loop, so it is dropped just in the rows with loopOnly set; the
    // last row writes it like the others.
    const Case cases[] = {
        { "a sample without audio frames", "other", false,
          [] (auto& set) { set[1].audio.setSize (0, 0); set[1].length = 0; set[1].exportName = "Empty D3"; },
          3, { { 1, "", "no audio" } } },
        { "loop only and a one-shot", "other", true, [] (auto&) {}, 3, { { 3, "", "no loop" } } },
        { "both at once", "other", true,
          [] (auto& set) { set[0].audio.setSize (0, 0); set[0].exportName = "Silent"; },
          2, { { 0, "", "no audio" }, { 3, "", "no loop" } } },
        { "nothing left out", "other", false, [] (auto&) {}, 4, {} },
    };

    for (const auto& c : cases)
    {
        auto set = export_test::makeNoteSet ("Pad", 4, 48000.0, 24000, 2);
        // Clears the names so that the job assigns its own. This has to come before the row's
        // change, which would otherwise lose names such as "Silent".
        for (auto& s : set)
            s.exportName.clear();
        c.change (set);

        const auto folder = testing_support::makeTempFolder ("skipped");
        ExportJobOptions o;
        o.targetId = c.target;
        o.folderMode = true;
        o.chosenLocation = folder.getChildFile ("Pad");
        o.audioFormatId = 5;
        o.loopOnly = c.loopOnly;
        o.patchNameText = "Pad";
        o.deviceBoxText = exportTargetItemText (c.target);
        o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);

        const auto outcome = runMultisampleExport (set, o);
        EXPECT_EQ (outcome.summary.wavCount, c.written) << c.what << ": " << outcome.statusLine;
        EXPECT_EQ (outcome.summary.skippedSamples.size(), (int) c.named.size()) << c.what << ": " << outcome.statusLine;
        // With nothing left out, the word must not appear at all, not even with a count of zero.
        if (c.named.empty())
            EXPECT_FALSE (outcome.statusLine.contains ("Skipped")) << c.what << ": " << outcome.statusLine;
        else
            EXPECT_TRUE (outcome.statusLine.contains ("Skipped: " + juce::String (c.named.size()) + " sample(s): "))
                << c.what << ": " << outcome.statusLine;
        for (const auto& [index, fixedName, why] : c.named)
        {
            // exportNames is indexed by the position in the chosen set and has entries for skipped
            // samples too; the bound is checked before it is read below.
            ASSERT_LT (index, (int) outcome.exportNames.size()) << c.what;
            const auto name = index >= 0 ? outcome.exportNames[(size_t) index].second : fixedName;
            // Name and reason must stand together, so that with two skipped samples each reason is
            // tied to the right one.
            const auto piece = name + " (" + why + ")";
            EXPECT_TRUE (outcome.statusLine.contains (piece)) << c.what << ": " << piece << " not in " << outcome.statusLine;
        }
    }
}

// Targets that hold fewer samples than were chosen say which they left out.
TEST (ExportSkipped, ThinnedOutSamplesAreListed)
{
    auto set = export_test::makeNoteSet ("Pad", 4, 48000.0, 2400, 1);
    // Gives two samples the same note. The op-xy target holds one per note, so index 0 stays and
    // index 2 is thinned out.
    set[2].rootNote = set[0].rootNote;
    // A sample the user switched off appears neither among the chosen nor among the thinned out,
    // which is why opXySkipped is 1 and not 2.
    set[3].includeInExport = false;

    const auto opXy = chooseExportSamples (set, "op-xy");
    EXPECT_EQ (opXy.indices, (std::vector<size_t> { 0, 1 }));
    EXPECT_EQ (opXy.thinnedOut, (std::vector<size_t> { 2 }));
    EXPECT_EQ (opXy.opXySkipped, 1);

    // The same set without the limit of one per note: both samples on the shared note stay.
    const auto sfz = chooseExportSamples (set, "other");
    EXPECT_EQ (sfz.indices, (std::vector<size_t> { 0, 1, 2 }));
    EXPECT_TRUE (sfz.thinnedOut.empty());
}
