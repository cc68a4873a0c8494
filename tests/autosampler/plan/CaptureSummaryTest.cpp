/*
 * Builds capture settings, hands them to buildCaptureSummary and compares the text, counts,
 * keyboard view and button state that come back. The helpers give two base settings, one plain and
 * one with four velocities and three passes. Table rows change a fresh copy of a base, so no row
 * depends on the one before it, while the keyboard test carries one settings object from check to
 * check. The counts are also worked out again from the plan inside the summary, and the last test
 * rebuilds the line and the link text by their own functions, so the parts cannot drift apart.
 */
#include "autosampler/plan/CaptureSummary.h"

#include "CapturePlanTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace capture_plan_test;

namespace
{
// Expert, plug-in source, the default range (11 notes), one velocity, round
// robin off, One Shot, Helix, True zero, every optional switch off.
CapturePlanSettings plainExpert()
{
    // Loop and the short tail are on by default, as the default plan's line shows, so both are
    // switched off here to get One Shot and True zero.
    auto s = expertPlugin();
    s.loopRenderMode = false;
    s.tailFast = false;
    return s;
}

// Everything that follows the sample count in the plain line. Lines are compared whole, so the two
// spaces on each side of a bar count too.
const juce::String plainTail = "4.0s sustain  |  One Shot  |  Algo Helix  |  True zero  |  Offline MIDI (v1.0)";

// Four velocities and three variation passes.
CapturePlanSettings fourVelocitiesThreePasses()
{
    // With the default 11 notes this makes 11 x 4 x 3 = 132 samples unless a row changes it. The
    // three passes come from one slot with three steps.
    auto s = plainExpert();
    s.velocityLayersEnabled = true;
    s.velocityLayerValues = "30,60,90,110";
    s.roundRobinEnabled = true;
    s.roundRobinSlots[0] = parameterSlot (4, 3);
    return s;
}
} // namespace

TEST (CaptureSummary, TheDefaultEasyPlanAndItsRangeLabel)
{
    // Untouched settings: notes 36 to 96 in steps of 6 give (96 - 36) / 6 + 1 = 11 notes, and the
    // line ends at the tail with no Offline MIDI segment.
    CapturePlanSettings s;
    const auto summary = buildCaptureSummary (s);
    EXPECT_EQ (summary.summaryLine, "11 notes x 1 vel  =  11 samples  |  4.0s sustain  |  Loop  |  Algo Helix  |  Short tail 1.00s");
    EXPECT_EQ (summary.rangeLabel, "c1 - c6  (MIDI 36 - 96)");
    EXPECT_EQ (summary.totalSamples, 11);

    // The switch moves the octave names by one, so note 36 reads c1 or c2, while the MIDI numbers
    // in brackets stay the same.
    s.middleCIs3 = false;
    EXPECT_EQ (buildCaptureSummary (s).rangeLabel, "c2 - c7  (MIDI 36 - 96)");
}

TEST (CaptureSummary, TheLineNamesEveryOptionOnlyWhereItApplies)
{
    // One row is a change to the plain Expert settings and the full line it must give. The name is
    // printed on failure, since the loop's own line does not tell the rows apart.
    struct Case
    {
        const char* name;
        std::function<void (CapturePlanSettings&)> change;
        juce::String expected;
    };
    const juce::String eleven = "11 notes x 1 vel  =  11 samples  |  ";
    // Sustain is rounded to one decimal, so 2.26 reads 2.3s, while the short tail keeps two. A
    // blank algorithm text falls back to X-ray. In the last row the note below split 62 is 61,
    // which the grid 36, 42 ... 60, 66 misses, so it is added and 11 notes become 12.
    const Case cases[] = {
        { "plain Expert one-shot", [] (CapturePlanSettings&) {}, eleven + plainTail },
        { "loop", [] (CapturePlanSettings& s) { s.loopRenderMode = true; },
          eleven + "4.0s sustain  |  Loop  |  Algo Helix  |  True zero  |  Offline MIDI (v1.0)" },
        { "sustain one decimal, short tail two", [] (CapturePlanSettings& s) { s.sustainSeconds = 2.26; s.tailFast = true; s.shortTailFadeSeconds = 0.25; },
          eleven + "2.3s sustain  |  One Shot  |  Algo Helix  |  Short tail 0.25s  |  Offline MIDI (v1.0)" },
        { "algorithm text trimmed", [] (CapturePlanSettings& s) { s.loopFindAlgorithmText = "  Flux "; },
          eleven + "4.0s sustain  |  One Shot  |  Algo Flux  |  True zero  |  Offline MIDI (v1.0)" },
        { "no algorithm text", [] (CapturePlanSettings& s) { s.loopFindAlgorithmText = " "; },
          eleven + "4.0s sustain  |  One Shot  |  Algo X-ray  |  True zero  |  Offline MIDI (v1.0)" },
        { "every optional segment",
          [] (CapturePlanSettings& s)
          {
              s.zoneSmoothingEnabled = s.offlineMidiLegacy095ListOnly = s.pluginOfflineMono = s.offlineSamplePlayerThrottle = true;
          },
          eleven + "4.0s sustain  |  One Shot  |  Algo Helix  |  True zero  |  Zone smoothing  |  Offline MIDI (legacy 0.95)"
              + "  |  Mono capture  |  Extended gap (slow player)" },
        { "Easy drops the optional segments",
          [] (CapturePlanSettings& s)
          {
              // The same four switches as the row above, so the Easy flag alone accounts for the
              // missing segments.
              s.easyWorkflowMode = true;
              s.zoneSmoothingEnabled = s.offlineMidiLegacy095ListOnly = s.pluginOfflineMono = s.offlineSamplePlayerThrottle = true;
          },
          eleven + "4.0s sustain  |  One Shot  |  Algo Helix  |  True zero" },
        { "hardware: no mono or extended gap",
          [] (CapturePlanSettings& s)
          {
              s.sourceIsHardwareMode = true;
              s.zoneSmoothingEnabled = s.pluginOfflineMono = s.offlineSamplePlayerThrottle = true;
          },
          eleven + "4.0s sustain  |  One Shot  |  Algo Helix  |  True zero  |  Zone smoothing  |  Offline MIDI (v1.0)" },
        { "split play mode hides mono even with no layer 2 loaded",
          [] (CapturePlanSettings& s)
          {
              s.pluginOfflineMono = true;
              s.pluginInstrumentLayerEnabled = true;
              // Layer 2 is not loaded here, so the line has no split segment, yet the play mode is
              // enough to drop Mono capture. The two depend on different conditions.
              s.dualLayerPlayMode = 1;
          },
          eleven + plainTail },
        { "keyboard split replaces sustain and loop mode",
          [] (CapturePlanSettings& s)
          {
              s = withSplit (s, 61);
              // The general mono switch must not add its own segment under a split. Mono shows per
              // layer instead, here for L1 alone.
              s.pluginOfflineMono = true;
              s.dualLayerSplitSustainSecL1 = 2.5;
              s.dualLayerSplitLoopModeL1 = true;
              s.dualLayerSplitMonoL1 = true;
              s.dualLayerSplitSustainSecL2 = 8.0;
              s.dualLayerSplitLoopModeL2 = false;
          },
          // 36..96 every 6 holds 60, the note below split 61.
          eleven + "Split L1 2.5s Loop Mono / L2 8.0s 1-shot  |  Algo Helix  |  True zero  |  Offline MIDI (v1.0)" },
        { "split adds its companion note",
          [] (CapturePlanSettings& s) { s = withSplit (s, 62); },
          "12 notes x 1 vel  =  12 samples  |  Split L1 4.0s Loop / L2 4.0s Loop  |  Algo Helix  |  True zero  |  Offline MIDI (v1.0)" },
    };
    for (const auto& c : cases)
    {
        // A new copy for each row, as the changes are not undone.
        auto s = plainExpert();
        c.change (s);
        EXPECT_EQ (buildCaptureSummary (s).summaryLine, c.expected) << c.name;
    }
}

TEST (CaptureSummary, CountsFollowVelocitiesPassesAndLinking)
{
    // The head is the part of the line up to the first bar, and the total is the same count as a
    // number.
    struct Case
    {
        const char* name;
        std::function<void (CapturePlanSettings&)> change;
        juce::String head;
        juce::int64 total;
    };
    // Linking spreads the passes over the velocities instead of multiplying by them, so 11 x 4 =
    // 44. It needs more than one of both: with a single velocity the passes multiply again, 11 x 1
    // x 3 = 33, and with a single pass the line drops its rr part.
    const Case cases[] = {
        { "independent", [] (CapturePlanSettings&) {}, "11 notes x 4 vel x 3 rr  =  132 samples  |  ", 132 },
        { "linked", [] (CapturePlanSettings& s) { s.roundRobinVelocityCombineMode = 1; },
          "11 notes x 4 vel (linked RR)  =  44 samples  |  ", 44 },
        { "linked, one velocity",
          [] (CapturePlanSettings& s) { s.roundRobinVelocityCombineMode = 1; s.velocityLayerValues = "64"; },
          "11 notes x 1 vel x 3 rr  =  33 samples  |  ", 33 },
        { "linked, one pass",
          [] (CapturePlanSettings& s) { s.roundRobinVelocityCombineMode = 1; s.roundRobinSlots[0].steps = 1; },
          "11 notes x 4 vel  =  44 samples  |  ", 44 },
        { "real round robin", [] (CapturePlanSettings& s) { s.roundRobinMode = 1; s.roundRobinRealCount = 5; },
          "11 notes x 4 vel x 5 rr  =  220 samples  |  ", 220 },
        { "hardware controllers 3 x 2",
          [] (CapturePlanSettings& s)
          {
              // In hardware mode the slots count by their controllers. The first slot keeps its 3
              // steps and the second adds 2, so there are 3 x 2 = 6 passes and 11 x 4 x 6 = 264
              // samples.
              s.sourceIsHardwareMode = true;
              s.hardwareMidiOutOpenOrChosen = true;
              s.roundRobinSlots[0].hardwareMidiCc = 1;
              s.roundRobinSlots[1].hardwareMidiCc = 11;
              s.roundRobinSlots[1].steps = 2;
          },
          "11 notes x 4 vel x 6 rr  =  264 samples  |  ", 264 },
        { "Easy: one velocity, no rr",
          [] (CapturePlanSettings& s) { s.easyWorkflowMode = true; }, "11 notes x 1 vel  =  11 samples  |  ", 11 },
        { "empty custom selection", [] (CapturePlanSettings& s) { s.customNoteSelectionActive = true; },
          "0 notes x 4 vel x 3 rr  =  0 samples  |  ", 0 },
    };
    for (const auto& c : cases)
    {
        auto s = fourVelocitiesThreePasses();
        c.change (s);
        const auto summary = buildCaptureSummary (s);
        // A prefix is enough, as the other segments have their own test. The head ends with the
        // bar, so a longer line of counts cannot slip through.
        EXPECT_TRUE (summary.summaryLine.startsWith (c.head)) << c.name << ": " << summary.summaryLine;
        EXPECT_EQ (summary.totalSamples, c.total) << c.name;

        // The count is what a run records: linked runs once per velocity.
        const auto& plan = summary.plan;
        // Asked with the sizes from the plan, because the combine mode alone does not decide it:
        // one velocity or one pass leaves the link without effect.
        const bool linkedRun = isRoundRobinLinkInEffect (s, (int) plan.velocities.size(), plan.passCount);
        // Each factor is widened before it is multiplied, so the product is formed in 64 bits.
        const juce::int64 recorded = (juce::int64) plan.notes.size() * (juce::int64) plan.velocities.size()
                                     * (linkedRun ? 1 : plan.passCount);
        EXPECT_EQ (summary.totalSamples, recorded) << c.name;
    }
}

TEST (CaptureSummary, CustomSelectionsShowInTheRangeLabelAndOnTheKeyboard)
{
    auto s = plainExpert();
    s.customNoteSelectionActive = true;
    // A custom selection with no notes shows a hint in place of a range.
    EXPECT_EQ (buildCaptureSummary (s).rangeLabel, "Custom notes - Shift+click keys to select");

    // Given out of order on purpose: the keyboard must get them sorted as 48, 60, 72. The range
    // below has the same two ends as the selection.
    s.customSelectedMidiNotes = { 72, 48, 60 };
    s.rangeStart = 48;
    s.rangeEnd = 72;
    const auto summary = buildCaptureSummary (s);
    EXPECT_EQ (summary.rangeLabel, "c2 - c4  (MIDI 48 - 72)  |  Custom");
    EXPECT_TRUE (summary.summaryLine.startsWith ("3 notes x 1 vel  =  3 samples"));
    EXPECT_TRUE (summary.keyboard.customSelectionActive);
    EXPECT_EQ (toVector (summary.keyboard.customNotes), (std::vector<int> { 48, 60, 72 }));
    // A custom selection is shown with step 1, whatever spacing its notes have; these lie 12
    // apart.
    EXPECT_EQ (summary.keyboard.shownStep, 1);
}

TEST (CaptureSummary, KeyboardViewAndStartButton)
{
    auto s = plainExpert();
    // A range the wrong way round, to show that the high end is raised to the low one and the two
    // are not swapped.
    s.rangeStart = 100;
    s.rangeEnd = 90;
    s.noteStep = 12;
    auto view = buildCaptureSummary (s).keyboard;
    EXPECT_EQ (view.shownLow, 100);
    EXPECT_EQ (view.shownHigh, 100) << "never below the shown low note";
    EXPECT_EQ (view.shownStep, 12);
    EXPECT_EQ (view.splitMarker, -1);
    EXPECT_TRUE (view.customNotes.isEmpty());

    // The marker shows split play mode even before layer 2 is loaded.
    s.pluginInstrumentLayerEnabled = true;
    // Layer 2 stays unloaded through all the marker checks below.
    s.dualLayerPlayMode = 1;
    // A split above the keyboard is held at 127, and a negative one gives -1, the same value as no
    // marker.
    for (const auto& [split, marker] : { std::pair { 200, 127 }, { -3, -1 }, { 61, 61 } })
    {
        s.dualLayerSplitMidi = split;
        EXPECT_EQ (buildCaptureSummary (s).keyboard.splitMarker, marker) << split;
    }
    // The split settings stay on with the split at 61, so it is Easy mode that hides the marker.
    s.easyWorkflowMode = true;
    EXPECT_EQ (buildCaptureSummary (s).keyboard.splitMarker, -1);

    EXPECT_TRUE (buildCaptureSummary (s).startButtonIdle);
    s.autosampleRunning = true;
    EXPECT_FALSE (buildCaptureSummary (s).startButtonIdle);
    // Cleared before the next flag is set; otherwise the last check would pass on this flag and
    // say nothing about calibration.
    s.autosampleRunning = false;
    s.calibrationRunning = true;
    EXPECT_FALSE (buildCaptureSummary (s).startButtonIdle);
}

TEST (CaptureSummary, TheLinkStateComesFromTheSameLists)
{
    // Four velocities and three passes, so that linking takes effect and there is a warning to
    // compare.
    auto s = fourVelocitiesThreePasses();
    s.roundRobinVelocityCombineMode = 1;
    const auto summary = buildCaptureSummary (s);
    const auto alone = describeRoundRobinLink (s);
    EXPECT_EQ (summary.link.infoText, alone.infoText);
    EXPECT_TRUE (summary.link.infoIsWarning);
    EXPECT_EQ (summary.plan.passCount, 3);
    EXPECT_EQ (summary.plan.velocities, (std::vector<int> { 30, 60, 90, 110 }));
    // The line can be rebuilt from the settings and the plan alone, which shows that the summary
    // carries the plan its text was made from.
    EXPECT_EQ (captureSummaryLine (s, summary.plan), summary.summaryLine);
}
