#pragma once

#include "autosampler/panel/RoundRobinPopups.h"
#include "pluginhost/PluginTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// Parameter learn of the round-robin slots: a slot's Learn click records a
// baseline of the learn layer's parameter values; the panel timer then polls
// for the parameter the user moved most and, once it passes its threshold,
// assigns it to the slot. A CLAP plug-in on layer 1 is watched by its
// parameter ids and ranges, any other instance by its normalized values.
// Message thread only.
class RoundRobinLearn
{
public:
    explicit RoundRobinLearn (RoundRobinPopups& popups);

    // ---- what the owner tells (unset: nothing loaded, nothing shown) ----
    std::function<juce::AudioProcessor*()> layer1Processor, layer2Processor;
    // The layer-1 CLAP plug-in, hosted directly or inside `layer1Processor`.
    std::function<ph::IPlugin*()> activeClapPlugin;
    std::function<void()> showPluginWindow, showPluginWindowLayer2;
    std::function<void (const juce::String&)> showStatus;
    std::function<void()> updateCaptureSummary;

    // Takes the popups' Learn action and empties the baseline whenever they end a learn.
    void wire();

    // A slot's Learn click: ends a running learn, forgets the slot's
    // assignment and starts learning on it.
    void startRoundRobinLearn (int slot);

    // One timer tick of a running learn. False when the learn was aborted
    // this tick (the timer skips its later steps then).
    bool pollRoundRobinLearn();

    static constexpr double clapThreshold = 0.012;
    static constexpr float parameterThreshold = 0.01f;

    bool roundRobinLearnIsClap = false;
    std::vector<float> roundRobinLearnValues;
    std::vector<juce::uint32> roundRobinLearnClapIds;
    std::vector<double> roundRobinLearnClapValues, roundRobinLearnClapMins, roundRobinLearnClapMaxs;

private:
    void clearBaseline();
    void pollClap (int slot);
    bool pollParameters (int slot);
    void finish (int slot, const juce::String& name);
    void returnToFrom (int slot);
    void status (const juce::String& text);

    RoundRobinPopups& popups;

    JUCE_DECLARE_NON_COPYABLE (RoundRobinLearn)
};
