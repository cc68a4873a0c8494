// What a start freezes into the run's arguments from the plan's settings and
// the naming and algorithm controls.
#include "autosampler/plan/CapturePlanTestSupport.h"

#include "autosampler/panel/CaptureControl.h"

#include <gtest/gtest.h>

using namespace capture_plan_test;

// Ids outside the listed choices have a default too: separator 1, 2, 3 give space, underscore and
// hyphen, while 0 gives a space; algorithm 1 and 2 give flux and xray, while 3 and 0 both give
// helix. Only suffix id 2 selects MIDI numbers.
TEST (CaptureStartArguments, NamingAndAlgorithmFollowTheirControls)
{
    struct Case
    {
        juce::String typed;
        int separator, suffix, algorithm;
        juce::String base, separatorText;
        bool midiNumber;
        juce::String algorithmName;
    };
    // The typed name is trimmed before it is tested for emptiness, so "  piano " becomes "piano",
    // while three blanks count as nothing typed and fall back to "autosample" just as "" does.
    for (const auto& c : { Case { "  piano ", 1, 1, 1, "piano", " ", false, "flux" },
                           Case { "   ", 2, 2, 2, "autosample", "_", true, "xray" },
                           Case { "", 3, 1, 3, "autosample", "-", false, "helix" },
                           Case { "pad", 0, 0, 0, "pad", " ", false, "helix" } })
    {
        SCOPED_TRACE (c.typed + "|" + juce::String (c.separator));
        CaptureStartControls controls;
        controls.baseName = c.typed;
        controls.separatorId = c.separator;
        controls.suffixId = c.suffix;
        controls.loopAlgorithmId = c.algorithm;
        const auto a = makeCaptureJobArguments (expertPlugin(), controls);
        EXPECT_EQ (a.namingBase, c.base);
        EXPECT_EQ (a.namingSeparator, c.separatorText);
        EXPECT_EQ (a.noteSuffixIsMidiNumber, c.midiNumber);
        EXPECT_EQ (a.loopAlgorithm, c.algorithmName);
    }
}

TEST (CaptureStartArguments, PlanSplitMonoAndRoundRobinsFollowTheRules)
{
    auto s = expertPlugin();
    s.rangeStart = 47.5; // halves round away from zero
    s.rangeEnd = 60.4;
    // A step of 0 would never advance through the range, so it is raised to 1: notes 48 to 60 with
    // both ends included make the 13 expected below.
    s.noteStep = 0;
    s.velocityLayersEnabled = true;
    s.velocityLayerValues = "30,90";
    s.pluginOfflineMono = true;
    auto a = makeCaptureJobArguments (s, {});
    EXPECT_EQ (a.rangeStartNote, 48);
    EXPECT_EQ (a.rangeEndNote, 60);
    EXPECT_EQ (a.noteStep, 1);
    EXPECT_EQ (a.notes.size(), 13);
    EXPECT_EQ (a.velocities, (std::vector<int> { 30, 90 }));
    EXPECT_TRUE (a.velocityLayersEnabled);
    EXPECT_TRUE (a.monoCapture);
    EXPECT_FALSE (a.splitActive);

    // Easy ignores the velocity layers and the second layer.
    auto easy = withSplit (s, 55);
    // The copy still carries the split at 55 and the layers "30,90", so the single velocity and
    // the inactive split can come only from the easy flag.
    easy.easyWorkflowMode = true;
    a = makeCaptureJobArguments (easy, {});
    EXPECT_FALSE (a.velocityLayersEnabled);
    EXPECT_EQ (a.velocities.size(), 1u);
    EXPECT_FALSE (a.splitActive);

    // A split in force takes the rows' mono switches and fades, not the global mono.
    auto split = withSplit (s, 55);
    // The global mono switch is still on in this copy, which is what gives the false monoCapture
    // below its meaning: under a split only the per-row switches count, and row 1 was left stereo.
    split.dualLayerSplitMonoL2 = true;
    CaptureStartControls rows;
    rows.splitFadeSecondsL1 = 0.25;
    rows.splitFadeSecondsL2 = 1.5;
    a = makeCaptureJobArguments (split, rows);
    EXPECT_TRUE (a.splitActive);
    EXPECT_TRUE (a.includeSplitBoundaryNote);
    EXPECT_EQ (a.splitNote, 55);
    EXPECT_FALSE (a.monoCapture);
    EXPECT_FALSE (a.splitMonoL1);
    EXPECT_TRUE (a.splitMonoL2);
    EXPECT_EQ (a.splitFadeSecondsL2, 1.5);
    // No layer-2 instance: no split.
    split.layer2ProcessorLoaded = false;
    EXPECT_FALSE (makeCaptureJobArguments (split, rows).splitActive);

    // The hardware source never captures in mono.
    auto hardware = s;
    // This starts from the settings that gave monoCapture true above, so the source mode alone
    // turns it off.
    hardware.sourceIsHardwareMode = true;
    EXPECT_FALSE (makeCaptureJobArguments (hardware, {}).monoCapture);
}

TEST (CaptureStartArguments, RoundRobinsAreActiveWithSeveralPassesUnlessLinkedToSeveralVelocities)
{
    struct Case
    {
        const char* name;
        int steps;
        bool linked;
        juce::String velocities;
        bool active;
    };
    // Linking by itself does not switch round robins off: three linked passes with one velocity
    // stay active. Two linked passes over 30 and 90 do not, whereas three unlinked passes over the
    // same two velocities do.
    for (const auto& c : { Case { "one pass", 1, false, "100", false },
                           Case { "three passes", 3, false, "30,90", true },
                           Case { "linked, one velocity", 3, true, "100", true },
                           Case { "linked, two velocities", 2, true, "30,90", false } })
    {
        SCOPED_TRACE (c.name);
        auto s = expertPlugin();
        s.roundRobinEnabled = true;
        s.roundRobinSlots[0] = parameterSlot (0, c.steps);
        s.roundRobinVelocityCombineMode = c.linked ? 1 : 0;
        s.velocityLayersEnabled = true;
        s.velocityLayerValues = c.velocities;
        const auto a = makeCaptureJobArguments (s, {});
        EXPECT_EQ (a.roundRobinActive, c.active);
        EXPECT_EQ (a.roundRobinLinkedToVelocity, c.linked);
        // The touches are filled in whether or not round robins are active: the linked case with
        // two velocities is inactive and still lists 2, and the single pass lists 1.
        EXPECT_EQ ((int) a.roundRobinTouches.size(), c.steps);
    }
}
