/*
 * Works out the passes of a round-robin run and how they are paired with velocities. Both list
 * builders take the same path: they leave early with one empty pass, or with the real count of
 * empty passes, and otherwise collect the slots that can step and let combinePasses form the
 * combinations of their values. Their results hold at least one pass, so size() serves directly as
 * the pass count. The other functions tell whether passes are linked to velocities, which pass a
 * velocity then takes, and what the controls say about it.
 */
#include "autosampler/plan/RoundRobinPlan.h"

#include <algorithm>
#include <cmath>

const char* const roundRobinLinkedTooltip =
    "Linked to velocity: each velocity layer uses one RR variant. Opens Round Robin setup with Steps set to the "
    "velocity-layer count. Filenames and export only show velocity tags - no rr suffix.";

namespace
{
bool isMidiValue (int value)
{
    return value >= 0 && value <= 127;
}


// The lower bound matters: callers cast the result to size_t for a vector's size, where a negative
// count would become enormous and 0 would leave no pass. 0 gives 1 and 20 gives 9.
int realRoundRobinCount (const CapturePlanSettings& settings)
{
    return std::clamp (settings.roundRobinRealCount, 1, maxRoundRobinSteps);
}

// The easy workflow switches round robins off even while roundRobinEnabled is still set.
bool roundRobinOff (const CapturePlanSettings& settings)
{
    return settings.easyWorkflowMode || ! settings.roundRobinEnabled;
}

bool realRoundRobinMode (const CapturePlanSettings& settings)
{
    return settings.roundRobinMode == 1;
}

// Halves round away from zero, so 63.5 becomes 64; the clamp follows the rounding.
int roundedMidiValue (float value)
{
    return std::clamp ((int) std::round (value), 0, 127);
}

// Every combination of the slots' steps, slot 1's step changing fastest.
// recordFor (slotIndex, stepIndex) gives a slot's record at one step.
template <typename Record, typename RecordFor>
std::vector<std::vector<Record>> combinePasses (const std::vector<std::pair<int, int>>& slotsAndSteps, RecordFor&& recordFor)
{
    // Starts from one empty pass, because each slot extends the passes already there and would
    // have nothing to extend in an empty list. Slots with 2 and 3 steps grow it from 1 to 2 to 6
    // passes.
    std::vector<std::vector<Record>> passes (1);
    for (const auto& [slot, steps] : slotsAndSteps)
    {
        std::vector<std::vector<Record>> next;
        next.reserve (passes.size() * (size_t) steps);
        // The new slot's step is the outer loop, which keeps the earlier slot changing fastest: a0
        // b0, a1 b0, a0 b1, a1 b1. Swapping the loops would reorder the passes.
        for (int i = 0; i < steps; ++i)
        {
            const auto record = recordFor (slot, i);
            for (const auto& pass : passes)
            {
                auto& extended = next.emplace_back();
                // Room for the extra record is taken before the copy, so that push_back need not
                // allocate again.
                extended.reserve (pass.size() + 1);
                extended = pass;
                extended.push_back (record);
            }
        }
        passes = std::move (next);
    }
    return passes;
}
} // namespace

RoundRobinTouchPasses buildRoundRobinParamTouches (const CapturePlanSettings& settings)
{
    if (roundRobinOff (settings))
        return RoundRobinTouchPasses (1);
    // In this mode the passes carry no records, because nothing is set between them; their number
    // is the whole result. The test comes before the slots and the loaded plug-in are looked at.
    if (realRoundRobinMode (settings))
        return RoundRobinTouchPasses ((size_t) realRoundRobinCount (settings));
    // Parameters can only be set on an in-process instance.
    if (settings.sourceIsHardwareMode || settings.runtimeHostPluginKey.isNotEmpty() || ! settings.layer1ProcessorLoaded)
        return RoundRobinTouchPasses (1);

    const bool secondLayerActive = settings.pluginInstrumentLayerEnabled && settings.layer2ProcessorLoaded;
    std::vector<std::pair<int, int>> taking;
    for (int s = 0; s < 2; ++s)
    {
        const auto& slot = settings.roundRobinSlots[(size_t) s];
        const bool controller = isMidiValue (slot.pluginMidiCc);
        // At least two steps are required, which also keeps the divisor steps - 1 in the lambda
        // below from being zero. The slot needs one target: a controller, a parameter or a CLAP
        // id.
        if (usableRoundRobinSteps (slot) >= 2 && (controller || slot.parameterIndex >= 0 || slot.clapMapped))
            taking.emplace_back (s, usableRoundRobinSteps (slot));
    }
    if (taking.empty())
        return RoundRobinTouchPasses (1);

    return combinePasses<RoundRobinParamTouch> (taking, [&] (int s, int i)
    {
        const auto& slot = settings.roundRobinSlots[(size_t) s];
        const int from = std::clamp (slot.midiFrom, 0, 127);
        const int to = std::clamp (slot.midiTo, 0, 127);
        // Runs from 0 to 1 with both ends included: 5 steps give 0, 0.25, 0.5, 0.75 and 1.
        const float t = (float) i / (float) (usableRoundRobinSteps (slot) - 1);
        // Normalised from the clamped values, so a profile's out-of-range
        // From / To never asks a plug-in for more than 0..1.
        const float fromNorm = (float) from / 127.0f;
        const float toNorm = (float) to / 127.0f;

        RoundRobinParamTouch touch;
        // A valid controller wins over a CLAP id, and that over a parameter index, when a slot
        // holds several. From 0 to 127 in 3 steps sends 0, 64 (63.5 rounded) and 127.
        if (isMidiValue (slot.pluginMidiCc))
        {
            touch.isMidiCc = true;
            touch.midiCc = slot.pluginMidiCc;
            touch.midiCcValue = roundedMidiValue ((float) from + (float) (to - from) * t);
            return touch;
        }
        // A falling range works as well: 127 to 0 in 3 steps gives 1, 0.5 and 0.
        touch.normalizedValue = fromNorm + (toNorm - fromNorm) * t;
        if (slot.clapMapped)
        {
            touch.isClap = true;
            touch.clapParamId = slot.clapParamId;
            touch.clapPlainMin = slot.clapPlainMin;
            touch.clapPlainMax = slot.clapPlainMax;
            return touch;
        }
        touch.parameterIndex = slot.parameterIndex;
        // A slot aimed at layer 2 falls back to layer 1 while the second layer is disabled or not
        // loaded.
        touch.layer = slot.targetLayer == 2 && secondLayerActive ? 2 : 1;
        return touch;
    });
}

RoundRobinCcPasses buildRoundRobinCcSteps (const CapturePlanSettings& settings)
{
    if (roundRobinOff (settings) || ! settings.sourceIsHardwareMode)
        return RoundRobinCcPasses (1);
    if (realRoundRobinMode (settings))
        return RoundRobinCcPasses ((size_t) realRoundRobinCount (settings));
    // Comes after the real round-robin case, which sends no controllers and so needs no MIDI
    // output.
    if (! settings.hardwareMidiOutOpenOrChosen)
        return RoundRobinCcPasses (1);

    std::vector<std::pair<int, int>> taking;
    for (int s = 0; s < 2; ++s)
    {
        const auto& slot = settings.roundRobinSlots[(size_t) s];
        // Reads the hardware controller number; pluginMidiCc, which the touch builder uses, plays
        // no part here.
        if (isMidiValue (slot.hardwareMidiCc) && usableRoundRobinSteps (slot) >= 2)
            taking.emplace_back (s, usableRoundRobinSteps (slot));
    }
    if (taking.empty())
        return RoundRobinCcPasses (1);

    return combinePasses<std::pair<int, int>> (taking, [&] (int s, int g)
    {
        const auto& slot = settings.roundRobinSlots[(size_t) s];
        const int from = std::clamp (slot.midiFrom, 0, 127);
        const int to = std::clamp (slot.midiTo, 0, 127);
        // Evenly spaced with both ends included: 10 to 50 in 5 steps gives 10, 20, 30, 40 and 50.
        // The filter above ensures at least two steps, so the divisor is not zero.
        const float value = (float) from + (float) g * (float) (to - from) / (float) (usableRoundRobinSteps (slot) - 1);
        return std::pair<int, int> { slot.hardwareMidiCc, roundedMidiValue (value) };
    });
}

int countRoundRobinPasses (const CapturePlanSettings& settings)
{
    // Builds the real list and takes its size, so the count cannot drift from what the builders
    // produce.
    return settings.sourceIsHardwareMode ? (int) buildRoundRobinCcSteps (settings).size()
                                         : (int) buildRoundRobinParamTouches (settings).size();
}

// Reports what is selected, not whether it has an effect; isRoundRobinLinkInEffect adds the check
// of the counts.
bool isRoundRobinLinkedToVelocity (const CapturePlanSettings& settings)
{
    return ! settings.easyWorkflowMode && settings.roundRobinEnabled && settings.velocityLayersEnabled
           && settings.roundRobinVelocityCombineMode == 1;
}

bool isRoundRobinLinkInEffect (const CapturePlanSettings& settings, int velocityCount, int passCount)
{
    return isRoundRobinLinkedToVelocity (settings) && velocityCount >= 2 && passCount >= 2;
}

int linkedRoundRobinPass (int velocityIndex, int passCount)
{
    // Velocities beyond the last pass share it: 5 velocities over 3 passes use 0, 1, 2, 2, 2. The
    // outer max returns 0 when there are no passes.
    return std::max (0, std::min (velocityIndex, passCount - 1));
}

int linkedRoundRobinStepCount (int velocityCount)
{
    // 4 velocities give 4 steps, 12 are capped at 9, and a single velocity gives 0.
    return velocityCount > 1 ? std::min (velocityCount, maxRoundRobinSteps) : 0;
}

RoundRobinLinkState describeRoundRobinLink (const CapturePlanSettings& settings, int velocityCount, int passCount)
{
    RoundRobinLinkState state;
    state.shown = ! settings.easyWorkflowMode && settings.roundRobinEnabled && settings.velocityLayersEnabled;
    if (! state.shown)
        return state;

    // A combine mode other than 0 or 1 selects neither button.
    state.independentSelected = settings.roundRobinVelocityCombineMode == 0;
    state.linkedSelected = settings.roundRobinVelocityCombineMode == 1;
    // Set in both modes: when linked, roundRobinCaption stays empty and the caption beside the
    // toggle is blanked.
    state.setsRoundRobinCaption = true;
    if (isRoundRobinLinkedToVelocity (settings))
    {
        // Warns when some velocities would have to share a pass, for example 4 velocities with 2
        // passes.
        if (velocityCount > 1 && passCount < velocityCount)
        {
            state.infoText = "Assign a CC/parameter and keep Steps >= velocity layers (" + juce::String (passCount)
                             + " RR variants, " + juce::String (velocityCount) + " velocities).";
            state.infoIsWarning = true;
        }
        else
        {
            // Static, so that repeated refreshes share one string instead of converting the
            // literal again.
            static const juce::String note {
                "Each velocity layer uses one RR variant for timbre only - no rr in filenames or export."
            };
            state.infoText = note;
        }
    }
    else
    {
        static const juce::String caption { "Randomize sample variations" };
        state.roundRobinCaption = caption;
    }
    return state;
}

RoundRobinLinkState describeRoundRobinLink (const CapturePlanSettings& settings)
{
    return describeRoundRobinLink (settings, (int) parseVelocityList (settings).size(), countRoundRobinPasses (settings));
}

int usableRoundRobinSteps (const RoundRobinSlot& slot)
{
    // Limits from above only: 0 or a negative count comes back unchanged, so callers test for at
    // least 2 before they divide by steps - 1.
    return std::min (slot.steps, maxRoundRobinSteps);
}
