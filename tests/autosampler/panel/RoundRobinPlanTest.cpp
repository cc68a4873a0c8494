/*
 * Turns round-robin settings into lists of capture passes and checks the touches or controller
 * values that each pass holds. The helpers build settings for a plug-in or a hardware source and
 * reduce the resulting passes to plain numbers that can be compared. Most tests start from a setup
 * known to give several passes and change one thing, so a different result has one cause. The last
 * two follow the link between passes and velocity layers, from the choice of pass to the texts and
 * colours shown for it.
 */
#include "autosampler/plan/RoundRobinPlan.h"
#include "autosampler/panel/RoundRobinRow.h"

#include "autosampler/plan/CapturePlanTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace capture_plan_test;

namespace
{
// Both slots are always stored. A second slot left at its default is unassigned and adds no
// passes, so a call with one slot sweeps that slot alone.
CapturePlanSettings variationPasses (RoundRobinSlot slot1, RoundRobinSlot slot2 = {})
{
    auto s = expertPlugin();
    s.roundRobinEnabled = true;
    s.roundRobinSlots = { slot1, slot2 };
    return s;
}

// Both hardware fields are needed: without the hardware source, or without an open or chosen MIDI
// output, the controller-step builder returns a single empty pass.
CapturePlanSettings hardwareVariationPasses (RoundRobinSlot slot1, RoundRobinSlot slot2 = {})
{
    auto s = variationPasses (slot1, slot2);
    s.sourceIsHardwareMode = true;
    s.hardwareMidiOutOpenOrChosen = true;
    return s;
}

// Writes the controller number to the hardware or the plug-in field and leaves the other at its
// default, because each source reads its own field.
RoundRobinSlot controllerSlot (int cc, int steps, int from, int to, bool hardware)
{
    RoundRobinSlot slot;
    (hardware ? slot.hardwareMidiCc : slot.pluginMidiCc) = cc;
    slot.steps = steps;
    slot.midiFrom = from;
    slot.midiTo = to;
    return slot;
}

// One record's value per pass: the touch's normalised value or controller value.
std::vector<float> normalizedOf (const RoundRobinTouchPasses& passes, size_t record = 0)
{
    // at() throws when a pass has no such record, so an unexpectedly empty pass fails the test
    // instead of being read out of bounds.
    std::vector<float> values;
    for (const auto& pass : passes)
        values.push_back (pass.at (record).normalizedValue);
    return values;
}

// Reads only the first touch of each pass, which is enough for the tests that use a single slot.
std::vector<int> controllerValuesOf (const RoundRobinTouchPasses& passes)
{
    std::vector<int> values;
    for (const auto& pass : passes)
        values.push_back (pass.at (0).midiCcValue);
    return values;
}

// The same for the hardware builder, whose passes hold pairs of controller number and value.
std::vector<int> controllerValuesOf (const RoundRobinCcPasses& passes)
{
    std::vector<int> values;
    for (const auto& pass : passes)
        values.push_back (pass.at (0).second);
    return values;
}

// Also true for a list without any passes, so the tests check the number of passes separately.
bool allEmpty (const auto& passes)
{
    return std::all_of (passes.begin(), passes.end(), [] (const auto& pass) { return pass.empty(); });
}
} // namespace

// A setup that cannot vary anything still has to give one pass, because the run captures once per
// pass. That pass is empty, so nothing is touched.
TEST (RoundRobinPlan, OffEasyAndUnusableSetupsGiveOneEmptyPass)
{
    const auto oneSlot = variationPasses (parameterSlot (4, 3));
    // Shows that the unchanged setup gives three passes. Without this the single pass in the cases
    // below could come from a bad starting point.
    ASSERT_EQ (buildRoundRobinParamTouches (oneSlot).size(), 3u);

    const std::pair<const char*, std::function<void (CapturePlanSettings&)>> cases[] = {
        { "round robin off", [] (CapturePlanSettings& s) { s.roundRobinEnabled = false; } },
        { "Easy", [] (CapturePlanSettings& s) { s.easyWorkflowMode = true; } },
        { "isolated host", [] (CapturePlanSettings& s) { s.runtimeHostPluginKey = "VST3|synth"; } },
        { "no layer-1 instance", [] (CapturePlanSettings& s) { s.layer1ProcessorLoaded = false; } },
        { "hardware source", [] (CapturePlanSettings& s) { s.sourceIsHardwareMode = true; s.hardwareMidiOutOpenOrChosen = true; } },
        { "steps 1", [] (CapturePlanSettings& s) { s.roundRobinSlots[0].steps = 1; } },
        { "nothing assigned", [] (CapturePlanSettings& s) { s.roundRobinSlots[0].parameterIndex = -1; } },
    };
    for (const auto& [name, change] : cases)
    {
        // Each case changes its own copy, so no change carries over to the next one.
        auto s = oneSlot;
        change (s);
        const auto passes = buildRoundRobinParamTouches (s);
        EXPECT_EQ (passes.size(), 1u) << name;
        EXPECT_TRUE (allEmpty (passes)) << name;
        // The count shown to callers has to agree with the list that the builder returns.
        EXPECT_EQ (countRoundRobinPasses (s), 1) << name;
    }

    // The controller-step builder: a plug-in source, and a hardware source
    // with no MIDI output open or chosen.
    const auto hardware = hardwareVariationPasses (controllerSlot (74, 3, 0, 127, true));
    // As above, the working setup is checked first and each copy then loses one of its two
    // conditions.
    ASSERT_EQ (buildRoundRobinCcSteps (hardware).size(), 3u);
    auto plugin = hardware;
    plugin.sourceIsHardwareMode = false;
    auto noOutput = hardware;
    noOutput.hardwareMidiOutOpenOrChosen = false;
    for (const auto& s : { plugin, noOutput })
    {
        EXPECT_EQ (buildRoundRobinCcSteps (s).size(), 1u);
        EXPECT_TRUE (allEmpty (buildRoundRobinCcSteps (s)));
    }
}

TEST (RoundRobinPlan, RealRoundRobinGivesClampedCountsOfEmptyPassesForEitherSource)
{
    // Counts are held to 1 to 9: 0 becomes 1 and 12 becomes 9, while 1 and 4 pass through.
    for (const auto& [count, expected] : { std::pair { 0, 1 }, { 1, 1 }, { 4, 4 }, { 12, 9 } })
    {
        // The slot asks for three steps on purpose. Four passes for a count of 4 show that this
        // mode takes its number from the count and ignores the slots.
        auto s = variationPasses (parameterSlot (4, 3));
        s.roundRobinMode = 1;
        s.roundRobinRealCount = count;
        EXPECT_EQ ((int) buildRoundRobinParamTouches (s).size(), expected) << count;
        EXPECT_TRUE (allEmpty (buildRoundRobinParamTouches (s)));
        EXPECT_EQ (buildRoundRobinCcSteps (s).size(), 1u) << "plug-in source: one unused pass";

        // With a hardware source both builders return the same number of passes, so either list
        // can be indexed by the same pass number.
        s.sourceIsHardwareMode = true;
        EXPECT_EQ ((int) buildRoundRobinParamTouches (s).size(), expected) << count;
        EXPECT_EQ ((int) buildRoundRobinCcSteps (s).size(), expected) << count;
        EXPECT_TRUE (allEmpty (buildRoundRobinCcSteps (s)));
        EXPECT_EQ (countRoundRobinPasses (s), expected);
    }
}

TEST (RoundRobinPlan, ParameterSlotsSweepNormalisedValuesWithSlotOneChangingFastest)
{
    const auto one = buildRoundRobinParamTouches (variationPasses (parameterSlot (4, 3)));
    // Step i of n has the value i / (n - 1), so both ends are included: three steps give 0/2, 1/2
    // and 2/2.
    EXPECT_EQ (normalizedOf (one), (std::vector<float> { 0.0f, 0.5f, 1.0f }));
    for (const auto& pass : one)
    {
        ASSERT_EQ (pass.size(), 1u);
        EXPECT_EQ (pass[0].parameterIndex, 4);
        EXPECT_FALSE (pass[0].isMidiCc || pass[0].isClap);
        // A parameter touch keeps -1 as its controller number, so it cannot be taken for
        // controller 0.
        EXPECT_EQ (pass[0].midiCc, -1);
        EXPECT_EQ (pass[0].layer, 1);
    }

    // Three steps times two give six passes. Pass p uses step p % 3 of slot 1 and step p / 3 of
    // slot 2: pass 4 has step 1 of each, so the values are 0.5 and 1.0.
    const auto six = buildRoundRobinParamTouches (variationPasses (parameterSlot (4, 3), parameterSlot (9, 2)));
    ASSERT_EQ (six.size(), 6u);
    EXPECT_EQ (normalizedOf (six, 0), (std::vector<float> { 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f }));
    EXPECT_EQ (normalizedOf (six, 1), (std::vector<float> { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f }));
    for (const auto& pass : six)
        EXPECT_EQ (pass[1].parameterIndex, 9) << "slot 1's touch comes first";
}

TEST (RoundRobinPlan, ControllerValuesRoundHalvesAwayFromZeroAndMayRunDownward)
{
    for (const bool hardware : { false, true })
    {
        // Runs the same range through the builder that belongs to each source, so both have to
        // round alike.
        const auto values = [hardware] (int from, int to, int steps)
        {
            const auto slot = controllerSlot (74, steps, from, to, hardware);
            return hardware ? controllerValuesOf (buildRoundRobinCcSteps (hardwareVariationPasses (slot)))
                            : controllerValuesOf (buildRoundRobinParamTouches (variationPasses (slot)));
        };
        // The step is 127 / 3, or about 42.33. The second value rounds down to 42 and the third,
        // 84.67, rounds up to 85, where cutting off the fraction would give 84.
        EXPECT_EQ (values (0, 127, 4), (std::vector<int> { 0, 42, 85, 127 })) << hardware;
        // A start above the end gives a negative step: (20 - 100) / 2 is -40, hence 100, 60, 20.
        // The ends are not swapped.
        EXPECT_EQ (values (100, 20, 3), (std::vector<int> { 100, 60, 20 })) << hardware;
    }

    // Slot 1 steps 3 and slot 2 steps 2 on hardware: six passes of two pairs.
    const auto passes = buildRoundRobinCcSteps (
        hardwareVariationPasses (controllerSlot (1, 3, 0, 100, true), controllerSlot (11, 2, 0, 127, true)));
    // Slot 1 changes fastest here too. Controller 1 runs through 0, 50 and 100 while controller 11
    // stays at 0, and then again with controller 11 at 127.
    const RoundRobinCcPasses expected = {
        { { 1, 0 }, { 11, 0 } }, { { 1, 50 }, { 11, 0 } }, { { 1, 100 }, { 11, 0 } },
        { { 1, 0 }, { 11, 127 } }, { { 1, 50 }, { 11, 127 } }, { { 1, 100 }, { 11, 127 } },
    };
    EXPECT_EQ (passes, expected);
}

TEST (RoundRobinPlan, TouchKindsAndLayers)
{
    // A plug-in controller wins over a learned parameter.
    auto both = parameterSlot (4, 2);
    // The slot now has a learned parameter and a controller. The touch must carry only the
    // controller, with the parameter index at -1 and the normalised value at 0.
    both.pluginMidiCc = 1;
    const auto controller = buildRoundRobinParamTouches (variationPasses (both));
    ASSERT_EQ (controller.size(), 2u);
    EXPECT_TRUE (controller[1][0].isMidiCc);
    EXPECT_EQ (controller[1][0].midiCc, 1);
    EXPECT_EQ (controller[1][0].midiCcValue, 127);
    EXPECT_EQ (controller[1][0].parameterIndex, -1);
    EXPECT_EQ (controller[1][0].normalizedValue, 0.0f);

    RoundRobinSlot clap;
    clap.clapMapped = true;
    clap.clapParamId = 77;
    clap.clapPlainMin = -24.0;
    clap.clapPlainMax = 24.0;
    clap.steps = 2;
    // Asks for layer 2 so that the check on the layer below shows the request being overruled.
    clap.targetLayer = 2;
    auto clapSettings = withSplit (variationPasses (clap), 60);
    const auto clapPasses = buildRoundRobinParamTouches (clapSettings);
    ASSERT_EQ (clapPasses.size(), 2u);
    const auto& touch = clapPasses[1][0];
    // The second of two steps is the top of the range. The touch carries the value as 1.0 with the
    // plain range of -24 to 24 beside it, so the conversion to a plain value is left to whoever
    // applies the touch.
    EXPECT_TRUE (touch.isClap);
    EXPECT_EQ (touch.clapParamId, 77u);
    EXPECT_EQ (touch.clapPlainMin, -24.0);
    EXPECT_EQ (touch.clapPlainMax, 24.0);
    EXPECT_EQ (touch.normalizedValue, 1.0f);
    EXPECT_EQ (touch.layer, 1) << "CLAP touches address layer 1";

    auto layer2 = parameterSlot (4, 2);
    layer2.targetLayer = 2;
    // Varies the two conditions for layer 2 separately. The touch goes to layer 2 only if that
    // layer is both enabled and loaded, and otherwise falls back to layer 1 instead of being
    // dropped.
    const auto layerOf = [&] (bool secondLayerOn, bool layer2Loaded)
    {
        auto s = variationPasses (layer2);
        s.pluginInstrumentLayerEnabled = secondLayerOn;
        s.layer2ProcessorLoaded = layer2Loaded;
        return buildRoundRobinParamTouches (s)[0][0].layer;
    };
    EXPECT_EQ (layerOf (true, true), 2);
    EXPECT_EQ (layerOf (false, true), 1);
    EXPECT_EQ (layerOf (true, false), 1);
}

// Profiles can hold values the controls never give.
TEST (RoundRobinPlan, ProfileStepsAreCappedAtTheStepsListsNine)
{
    // Each slot is capped at 9 before the two are multiplied, giving 81 passes where the raw
    // values would ask for a million.
    const auto nine = buildRoundRobinParamTouches (variationPasses (parameterSlot (4, 1000), parameterSlot (5, 1000)));
    ASSERT_EQ (nine.size(), 81u);
    // Passes 0 to 8 are slot 1's first sweep. Pass 8 is its last step, 8/8, and pass 1 is 1/8, so
    // the values are spread over the capped nine steps and not over the 1000 asked for.
    EXPECT_EQ (nine[8][0].normalizedValue, 1.0f);
    EXPECT_EQ (nine[1][0].normalizedValue, 0.125f);
    EXPECT_EQ (buildRoundRobinCcSteps (hardwareVariationPasses (controllerSlot (74, 1000, 0, 127, true))).size(), 9u);
}

TEST (RoundRobinPlan, ProfileFromAndToAreClampedBeforeTheyAreNormalised)
{
    // 300 becomes 127 and -50 becomes 0 before the steps are worked out, so the middle is exactly
    // 0.5. The middle of the raw values is 125, which would give about 0.98.
    const auto clamped = buildRoundRobinParamTouches (variationPasses (parameterSlot (4, 3, 300, -50)));
    EXPECT_EQ (normalizedOf (clamped), (std::vector<float> { 1.0f, 0.5f, 0.0f }));
    // The controller values are clamped in the same way by both builders: 300 to 0 in two steps
    // sends 127 and then 0.
    EXPECT_EQ (controllerValuesOf (buildRoundRobinParamTouches (variationPasses (controllerSlot (7, 2, 300, 0, false)))),
               (std::vector<int> { 127, 0 }));
    EXPECT_EQ (controllerValuesOf (buildRoundRobinCcSteps (hardwareVariationPasses (controllerSlot (7, 2, 300, 0, true)))),
               (std::vector<int> { 127, 0 }));
}

// When linked, each velocity layer is captured with one pass instead of with all of them. Four
// velocities against three passes leave one velocity without a pass of its own.
TEST (RoundRobinPlan, LinkedVelocitiesUseOnePassEachAndTheLastPassForTheSurplus)
{
    auto s = variationPasses (parameterSlot (4, 3));
    s.velocityLayersEnabled = true;
    s.velocityLayerValues = "30,60,90,110";
    s.roundRobinVelocityCombineMode = 1;
    ASSERT_TRUE (isRoundRobinLinkedToVelocity (s));
    // The arguments are the number of velocities and the number of passes. The link is in effect
    // even when there are too few passes.
    ASSERT_TRUE (isRoundRobinLinkInEffect (s, 4, 3));

    std::vector<int> used;
    // Pass numbers count from 0 and stop at the last one: velocities 0 to 3 give passes 0, 1, 2,
    // 2, written here as 1, 2, 3, 3.
    for (int v = 0; v < 4; ++v)
        used.push_back (linkedRoundRobinPass (v, 3) + 1);
    EXPECT_EQ (used, (std::vector<int> { 1, 2, 3, 3 }));

    const auto link = describeRoundRobinLink (s);
    EXPECT_TRUE (link.shown);
    EXPECT_TRUE (link.linkedSelected);
    EXPECT_FALSE (link.independentSelected);
    EXPECT_TRUE (link.infoIsWarning);
    EXPECT_EQ (link.infoText, "Assign a CC/parameter and keep Steps >= velocity layers (3 RR variants, 4 velocities).");
    // Setting an empty caption clears the text. This differs from the hidden state in the next
    // test, where the flag is false and the caption stays as it was.
    EXPECT_TRUE (link.setsRoundRobinCaption);
    EXPECT_EQ (link.roundRobinCaption, "");
    EXPECT_EQ (roundRobinLinkInfoArgb (true, false), 0xffc47a20u);

    // Enough passes: the plain note in the muted colour.
    s.roundRobinSlots[0].steps = 4;
    // Four steps for four velocities is just enough, so equality already ends the warning.
    const auto enough = describeRoundRobinLink (s);
    EXPECT_FALSE (enough.infoIsWarning);
    EXPECT_EQ (enough.infoText, "Each velocity layer uses one RR variant for timbre only - no rr in filenames or export.");
    // Without a warning the second argument chooses between two muted shades.
    EXPECT_EQ (roundRobinLinkInfoArgb (false, false), 0xff8a8985u);
    EXPECT_EQ (roundRobinLinkInfoArgb (false, true), 0xff9a9aa3u);

    // One velocity: the run is independent, the note is not a warning.
    s.roundRobinSlots[0].steps = 3;
    // With one velocity there is nothing to spread over the passes, so the link has no effect
    // although it is still selected in the settings.
    s.velocityLayerValues = "64";
    EXPECT_FALSE (isRoundRobinLinkInEffect (s, 1, 3));
    EXPECT_FALSE (describeRoundRobinLink (s).infoIsWarning);
}

TEST (RoundRobinPlan, LinkControlsShowOnlyWithRoundRobinAndVelocityLayersInExpert)
{
    auto s = variationPasses (parameterSlot (4, 3));
    s.velocityLayersEnabled = true;
    // The combine mode is left at its default here, which has to select independent passes.
    const auto independent = describeRoundRobinLink (s);
    EXPECT_TRUE (independent.shown);
    EXPECT_TRUE (independent.independentSelected);
    EXPECT_FALSE (independent.linkedSelected);
    EXPECT_EQ (independent.infoText, "");
    EXPECT_TRUE (independent.setsRoundRobinCaption);
    EXPECT_EQ (independent.roundRobinCaption, "Randomize sample variations");

    const std::pair<const char*, std::function<void (CapturePlanSettings&)>> hiders[] = {
        { "Easy", [] (CapturePlanSettings& x) { x.easyWorkflowMode = true; } },
        { "round robin off", [] (CapturePlanSettings& x) { x.roundRobinEnabled = false; } },
        { "velocity layers off", [] (CapturePlanSettings& x) { x.velocityLayersEnabled = false; } },
    };
    for (const auto& [name, hide] : hiders)
    {
        auto hidden = s;
        // Linking is switched on in each hidden case, so hiding has to win over a link already
        // stored in the settings.
        hidden.roundRobinVelocityCombineMode = 1;
        hide (hidden);
        const auto link = describeRoundRobinLink (hidden);
        EXPECT_FALSE (link.shown) << name;
        EXPECT_EQ (link.infoText, "") << name;
        EXPECT_FALSE (link.setsRoundRobinCaption) << name << ": the caption is left as it is";
        EXPECT_FALSE (isRoundRobinLinkedToVelocity (hidden)) << name;
    }

    // Steps needed for a number of velocities: none for a single one, since there is nothing to
    // link, then one for each velocity up to the nine that a slot can have.
    EXPECT_EQ (linkedRoundRobinStepCount (1), 0);
    EXPECT_EQ (linkedRoundRobinStepCount (4), 4);
    EXPECT_EQ (linkedRoundRobinStepCount (12), 9);
}
