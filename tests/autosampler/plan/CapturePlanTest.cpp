/*
 * Checks how capture settings turn into the notes and velocities to record, and how MIDI numbers
 * turn into note names. The note and velocity tests start from the settings of expertPlugin() or
 * withSplit(), change a few fields and compare the whole resulting list, so order and duplicates
 * count as well as content. Most tests walk a table of cases whose name is printed when one fails.
 * No state passes from one test to another.
 */
#include "autosampler/plan/CapturePlan.h"

#include "CapturePlanTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace capture_plan_test;
using Notes = std::vector<int>;

// The companion is the note just below the split, and it is added only if it lies inside the range
// and is not already there. With split 60 over 36 to 84 in twelves, 59 goes in between 48 and 60;
// with split 36 it would be 35, below the range. The top note closes the list even off the grid:
// in fives from 36 the last step is 81, as 86 would pass 84, so 84 follows.
TEST (CaptureNoteList, SteppedRangesEndOnTheirTopNoteAndAddTheSplitCompanionOnlyWhenMissing)
{
    struct Case
    {
        const char* name;
        double start, end;
        int step;
        int splitNote; // 0: split not in force
        Notes expected;
    };
    const Case cases[] = {
        { "every 12", 36, 84, 12, 0, { 36, 48, 60, 72, 84 } },
        { "every 5 closes on 84", 36, 84, 5, 0, { 36, 41, 46, 51, 56, 61, 66, 71, 76, 81, 84 } },
        { "one note", 60, 60, 6, 0, { 60 } },
        { "end below start", 62, 60, 6, 0, { 60 } },
        { "no step selected counts as 1", 60, 63, 0, 0, { 60, 61, 62, 63 } },
        { "slider values round halves away from zero", 35.5, 59.5, 12, 0, { 36, 48, 60 } },
        { "split 60 adds 59", 36, 84, 12, 60, { 36, 48, 59, 60, 72, 84 } },
        { "split 61: 60 already there", 36, 84, 12, 61, { 36, 48, 60, 72, 84 } },
        { "split at the lowest note", 36, 84, 12, 36, { 36, 48, 60, 72, 84 } },
        { "split 86: 85 lies above the range", 36, 84, 12, 86, { 36, 48, 60, 72, 84 } },
        { "split 85: 84 is the closing note", 36, 84, 12, 85, { 36, 48, 60, 72, 84 } },
    };
    for (const auto& c : cases)
    {
        auto s = c.splitNote > 0 ? withSplit (expertPlugin(), c.splitNote) : expertPlugin();
        s.rangeStart = c.start;
        s.rangeEnd = c.end;
        s.noteStep = c.step;
        EXPECT_EQ (toVector (buildCaptureNoteList (s)), c.expected) << c.name;
    }

    // Called directly because the table cannot reach these two inputs: there a split note of 0
    // also leaves the split off. Here the split is on with note 0, then off with note 60, where 59
    // must not appear.
    EXPECT_EQ (toVector (makeSteppedNoteList (36, 84, 12, true, 0)), (Notes { 36, 48, 60, 72, 84 })) << "split note 0";
    EXPECT_EQ (toVector (makeSteppedNoteList (36, 84, 12, false, 60)), (Notes { 36, 48, 60, 72, 84 })) << "split off";
}

TEST (CaptureNoteList, SplitCountsOnlyInExpertWithAPluginSourceAndALoadedSecondLayerInSplitMode)
{
    const std::pair<const char*, std::function<void (CapturePlanSettings&)>> breakers[] = {
        { "Easy", [] (CapturePlanSettings& s) { s.easyWorkflowMode = true; } },
        { "hardware source", [] (CapturePlanSettings& s) { s.sourceIsHardwareMode = true; } },
        { "Second Layer off", [] (CapturePlanSettings& s) { s.pluginInstrumentLayerEnabled = false; } },
        { "layer play mode", [] (CapturePlanSettings& s) { s.dualLayerPlayMode = 0; } },
        { "no layer-2 instance", [] (CapturePlanSettings& s) { s.layer2ProcessorLoaded = false; } },
    };
    auto s = withSplit (expertPlugin(), 60);
    s.rangeStart = 36;
    s.rangeEnd = 84;
    s.noteStep = 12;
    // Without this check each case below could pass simply because the split was never in force.
    ASSERT_TRUE (isKeyboardSplitInForce (s));
    for (const auto& [name, breakSplit] : breakers)
    {
        // A fresh copy per case, so exactly one condition is broken at a time.
        auto broken = s;
        breakSplit (broken);
        EXPECT_FALSE (isKeyboardSplitInForce (broken)) << name;
        EXPECT_EQ (toVector (buildCaptureNoteList (broken)), (Notes { 36, 48, 60, 72, 84 })) << name;
    }
}

// The companion needs picks on both sides of the split: 62 adds 61 to 48, 60, 72, but 49 adds
// nothing to 60, 72 because no pick lies below it.
TEST (CaptureNoteList, CustomSelectionsAreSortedAndGetTheNoteBelowTheSplitWhenTheyStraddleIt)
{
    struct Case
    {
        const char* name;
        juce::Array<int> picked;
        int splitNote;
        Notes expected;
    };
    const Case cases[] = {
        { "no split", { 72, 48, 60 }, 0, { 48, 60, 72 } },
        { "split 61: 60 present", { 72, 48, 60 }, 61, { 48, 60, 72 } },
        { "split 62 adds 61", { 72, 48, 60 }, 62, { 48, 60, 61, 72 } },
        { "split 49, lowest not below it", { 60, 72 }, 49, { 60, 72 } },
        { "split 49 with 48 picked", { 72, 48, 60 }, 49, { 48, 60, 72 } },
        { "empty stays empty", {}, 60, {} },
        { "duplicates stay", { 60, 48, 60 }, 0, { 48, 60, 60 } },
    };
    for (const auto& c : cases)
    {
        auto s = c.splitNote > 0 ? withSplit (expertPlugin(), c.splitNote) : expertPlugin();
        s.customNoteSelectionActive = true;
        s.customSelectedMidiNotes = c.picked;
        EXPECT_EQ (toVector (buildCaptureNoteList (s)), c.expected) << c.name;
    }
}

// A token without leading digits reads as 0 and is then raised to 1. Duplicates are dropped after
// clamping, so "0, 1" gives a single 1. Large numbers must saturate before the clamp: 3000000000
// wrapped to 32 bits would be negative and end up as 1 instead of 127.
TEST (VelocityList, TokensAreReadInTypedOrderClampedAndDeduplicated)
{
    struct Case
    {
        const char* name;
        juce::String text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "comma list", "30,60,90,110", { 30, 60, 90, 110 } },
        { "mixed separators keep typed order", juce::CharPointer_UTF8 ("110; 30\n60"), { 110, 30, 60 } },
        { "tabs and carriage returns", "100\r\n30\t64", { 100, 30, 64 } },
        { "repeats collapse", "64 64 64", { 64 } },
        { "0 and 1 both become 1", "0, 1", { 1 } },
        { "above 127", "200, 127", { 127 } },
        { "negative", "-5", { 1 } },
        { "a word", "loud", { 1 } },
        { "trailing letters", "80abc", { 80 } },
        { "plus sign", "+90", { 90 } },
        { "overflowing digits saturate", "99999999999999", { 127 } },
        { "overflowing negative", "-99999999999999", { 1 } },
        { "just past int", "2147483648", { 127 } },
        { "past int, wrapping negative", "3000000000", { 127 } },
        { "quoted token keeps its quotes", "'100'", { 1 } },
        { "quotes group separators", "'60,90', 100", { 1, 100 } },
        { "double quotes too", "\"30 60\" 70", { 1, 70 } },
    };
    auto s = expertPlugin();
    s.velocityLayersEnabled = true;
    for (const auto& c : cases)
    {
        s.velocityLayerValues = c.text;
        EXPECT_EQ (parseVelocityList (s), c.expected) << c.name;
    }
}

TEST (VelocityList, FallsBackToTheTruncatedSingleVelocity)
{
    auto s = expertPlugin();
    s.singleVelocity = 99.9;
    s.velocityLayersEnabled = true;
    for (const char* text : { "", " ,;\t\r\n" })
    {
        s.velocityLayerValues = text;
        EXPECT_EQ (parseVelocityList (s), std::vector<int> { 99 }) << '"' << text << '"';
    }

    // The text now holds a valid list, so only the switched-off layers, and then Easy mode, can
    // explain the fallback.
    s.velocityLayerValues = "30,60,90,110";
    s.velocityLayersEnabled = false;
    EXPECT_EQ (parseVelocityList (s), std::vector<int> { 99 }) << "layers off";
    s.velocityLayersEnabled = true;
    s.easyWorkflowMode = true;
    EXPECT_EQ (parseVelocityList (s), std::vector<int> { 99 }) << "Easy";
}

// The octave is the note divided by 12, less 2 or less 1: 60 gives 5, hence c3 or c4. Numbers
// above 127 carry on upwards, while -1 is named like note 0.
TEST (MidiNoteName, FollowsTheMiddleCConvention)
{
    struct Case
    {
        int note;
        const char* c3Is60;
        const char* c4Is60;
    };
    const Case cases[] = {
        { 60, "c3", "c4" }, { 61, "c#3", "c#4" }, { 11, "b-2", "b-1" }, { 0, "c-2", "c-1" },
        { 127, "g8", "g9" }, { 128, "g#8", "g#9" }, { 70, "a#3", "a#4" }, { -1, "c-2", "c-1" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (midiNoteName (c.note, true), c.c3Is60) << c.note;
        EXPECT_EQ (midiNoteName (c.note, false), c.c4Is60) << c.note;
    }
}
