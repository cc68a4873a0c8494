#pragma once

#include "autosampler/plan/CapturePlan.h"

#include <utility>
#include <vector>

// One change applied to a plug-in at the start of a capture pass. Exactly one
// kind applies: isMidiCc, else isClap, else a plug-in parameter.
struct RoundRobinParamTouch
{
    bool isClap = false;
    bool isMidiCc = false;
    int midiCc = -1;
    int midiCcValue = 0;
    int parameterIndex = -1;
    juce::uint32 clapParamId = 0;
    double clapPlainMin = 0.0;
    double clapPlainMax = 1.0;
    float normalizedValue = 0.0f;
    int layer = 1;
};

// One list per pass (slot 1's record first). Never empty: a run without
// round robins has one pass with no records.
using RoundRobinTouchPasses = std::vector<std::vector<RoundRobinParamTouch>>;
using RoundRobinCcPasses = std::vector<std::vector<std::pair<int, int>>>;

// A slot sweeps at most this many values, as its Steps list offers.
constexpr int maxRoundRobinSteps = 9;

// A slot's step count as passes use it: profiles can hold any number, but a
// slot never sweeps more values than its Steps list offers.
int usableRoundRobinSteps (const RoundRobinSlot& slot);

// The per-pass touches for a plug-in source.
RoundRobinTouchPasses buildRoundRobinParamTouches (const CapturePlanSettings& settings);

// The per-pass (controller, value) pairs for a hardware source.
RoundRobinCcPasses buildRoundRobinCcSteps (const CapturePlanSettings& settings);

// The number of passes of a run: the controller-step passes for a hardware
// source, the touch passes otherwise.
int countRoundRobinPasses (const CapturePlanSettings& settings);

bool isRoundRobinLinkedToVelocity (const CapturePlanSettings& settings);

// Linking takes effect in a run only with two or more velocities and passes.
bool isRoundRobinLinkInEffect (const CapturePlanSettings& settings, int velocityCount, int passCount);

// The pass (0-based) that velocity number velocityIndex uses in a linked run.
int linkedRoundRobinPass (int velocityIndex, int passCount);

// The steps (or real round-robin count) the "Linked" button sets for this
// many velocities; 0 when it sets nothing.
int linkedRoundRobinStepCount (int velocityCount);

// What the Independent / Linked controls show.
struct RoundRobinLinkState
{
    // The two buttons and the info label are shown together.
    bool shown = false;
    bool independentSelected = false;
    bool linkedSelected = false;
    juce::String infoText;
    bool infoIsWarning = false;
    // When set, the caption beside the "Round Robin" toggle takes roundRobinCaption.
    bool setsRoundRobinCaption = false;
    juce::String roundRobinCaption;
};

inline constexpr const char* roundRobinIndependentButtonText = "Indep.";
inline constexpr const char* roundRobinLinkedButtonText = "Linked";
extern const char* const roundRobinLinkedTooltip;

// From counts already built (the summary builds them once).
RoundRobinLinkState describeRoundRobinLink (const CapturePlanSettings& settings, int velocityCount, int passCount);
// Builds the velocity and pass lists itself.
RoundRobinLinkState describeRoundRobinLink (const CapturePlanSettings& settings);
