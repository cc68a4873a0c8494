#pragma once

#include "autosampler/panel/AutosamplerProfileSection.h"

#include <functional>
#include <vector>

class AutosamplerComponent;
struct CaptureJobArguments;
struct CapturePlanSettings;
struct CaptureStartControls;
namespace profile_values
{
class Reader;
}

// The steps of a profile load that set controls, in the order the load runs
// them (each followed by its refreshes); `none`: the load's plug-in steps or
// the source switch bring the setting back.
enum class ProfileLoadStep
{
    none,
    capture,
    hardware,
    naming,
    chooser,
    layers,
    split,
    roundRobin
};

// One setting of the autosampler panel: its key in the profile section, how
// the profile writes and reads it (default and load rule), how the panel's
// control gives it to the profile and takes it back, how the capture plan
// and a run's start read the same control, and how the run's arguments take
// it from them. An empty column: the setting does not go that way.
struct AutosamplerSetting
{
    const char* key;
    ProfileLoadStep loadStep = ProfileLoadStep::none;

    std::function<void (const char* key, const AutosamplerProfileSettings&, juce::DynamicObject&)> write;
    std::function<void (const char* key, const profile_values::Reader&, AutosamplerProfileSettings&)> read;

    std::function<void (const AutosamplerComponent&, AutosamplerProfileSettings&)> save;
    std::function<void (AutosamplerComponent&, const AutosamplerProfileSettings&)> load;

    std::function<void (const AutosamplerComponent&, CapturePlanSettings&)> plan;
    std::function<void (const AutosamplerComponent&, CaptureStartControls&)> start;
    std::function<void (const CapturePlanSettings&, const CaptureStartControls&, CaptureJobArguments&)> run;
};

// Every setting of the section, in the order of its keys.
const std::vector<AutosamplerSetting>& autosamplerSettings();

// The loop-algorithm selector's id (1 Flux, 2 X-ray, 3 Helix) as the name a
// profile and a run take: "flux", "xray", anything else "helix".
juce::String loopAlgorithmChoiceName (int choiceId);

// The instrument identifier loaded on layer 0 or 1; empty without an instance.
juce::String loadedInstrumentIdentifier (const AutosamplerComponent& panel, int layer);
