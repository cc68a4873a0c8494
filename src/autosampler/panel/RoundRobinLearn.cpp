/*
 * Assigns a plug-in parameter to a round-robin slot by watching which one moves. Starting a learn
 * clears the slot and records every parameter's value as a baseline; each later poll compares the
 * current values with it and picks the largest change. Once that change reaches a threshold, the
 * mapping is stored and the learn ends. The baseline lives here, while the number of the learning
 * slot lives in the popups object, which reaches this class only after wire has run.
 */
#include "autosampler/panel/RoundRobinLearn.h"
#include "looks/ComponentColours.h"

#include <cmath>

namespace
{
// A missing callback and a callback that returns null look the same to the callers, so one null
// test covers both.
juce::AudioProcessor* currentInstance (const std::function<juce::AudioProcessor*()>& instance)
{
    return instance != nullptr ? instance() : nullptr;
}
} // namespace

RoundRobinLearn::RoundRobinLearn (RoundRobinPopups& p) : popups (p)
{
}

// Both callbacks capture this object, so it has to outlive any call the popups make through them.
void RoundRobinLearn::wire()
{
    popups.toggleRoundRobinLearn = [this] (int slot) { startRoundRobinLearn (slot); };
    popups.learnEnded = [this] { clearBaseline(); };
}

void RoundRobinLearn::status (const juce::String& text)
{
    if (showStatus)
        showStatus (text);
}

// The four CLAP lists are parallel, one index per parameter, and so must be cleared together. With
// the flag off and no values, a poll finds nothing to compare.
void RoundRobinLearn::clearBaseline()
{
    roundRobinLearnIsClap = false;
    roundRobinLearnValues.clear();
    roundRobinLearnClapIds.clear();
    roundRobinLearnClapValues.clear();
    roundRobinLearnClapMins.clear();
    roundRobinLearnClapMaxs.clear();
}

// Puts the slot's mapped parameter back to its From value; a slot with no mapping or fewer than 2
// steps is left alone.
void RoundRobinLearn::returnToFrom (int s)
{
    const auto& slot = popups.slots[(size_t) s];
    if (slot.steps < 2 || (slot.parameterIndex < 0 && ! slot.clapMapped))
        return;
    const juce::ScopedLock held (popups.pluginAudioLock);
    if (slot.clapMapped)
    {
        // CLAP takes plain values, so From is scaled into the parameter's range: 64 with a range
        // of -12 to 12 gives -12 + 64 * 24 / 127, about 0.09.
        if (auto* clap = activeClapPlugin ? activeClapPlugin() : nullptr)
            clap->set_parameter (slot.clapParamId,
                                 slot.clapPlainMin + slot.midiFrom * (slot.clapPlainMax - slot.clapPlainMin) / 127.0);
        return;
    }
    if (auto* instance = currentInstance (slot.targetLayer == 2 ? layer2Processor : layer1Processor))
    {
        const auto& parameters = instance->getParameters();
        // These parameters take 0 to 1, so 64 becomes about 0.504. The index is checked against
        // the current list, which may be shorter than when it was learned.
        if (slot.parameterIndex < parameters.size() && parameters[slot.parameterIndex] != nullptr)
            parameters[slot.parameterIndex]->setValue ((float) slot.midiFrom / 127.0f);
    }
}

void RoundRobinLearn::startRoundRobinLearn (int s)
{
    if (! juce::isPositiveAndBelow (s, (int) popups.slots.size()))
        return;
    popups.endRoundRobinLearn();
    auto& slot = popups.slots[(size_t) s];

    int layer = 1;
    // A slot aimed at layer 2 falls back to layer 1 when layer 2 has no plug-in, and its label is
    // updated with it.
    if (slot.targetLayer == 2)
    {
        if (currentInstance (layer2Processor) != nullptr)
        {
            if (showPluginWindowLayer2)
                showPluginWindowLayer2();
            layer = 2;
        }
        else
        {
            slot.targetLayer = 1;
            popups.updateRoundRobinSlotLayerLabel (s);
        }
    }
    if (layer == 1)
    {
        // Gives up before the slot is cleared, so an existing mapping survives.
        if (currentInstance (layer1Processor) == nullptr)
        {
            status ("Load a plugin first to use Round Robin parameter learn.");
            return;
        }
        if (showPluginWindow)
            showPluginWindow();
    }

    // Must come before the clearing, since it needs the old mapping to find the parameter.
    returnToFrom (s);
    popups.clearLearnedParameter (s);
    slot.pluginMidiCc = -1;
    slot.targetLayer = layer;
    auto& row = popups.controls.slotControls[(size_t) s];
    row.controllerField.setText ({}, false);
    row.parameterLabel.setText ("(none)", juce::dontSendNotification);
    if (updateCaptureSummary)
        updateCaptureSummary();
    popups.layoutRoundRobinPopup();

    popups.roundRobinLearnSlot = s;
    row.learnButton.setButtonText ("...");
    setColourOf (row.learnButton, juce::TextButton::buttonColourId, juce::Colour (0xff2872cc));
    status ("Move a knob in the Layer " + juce::String (layer) + " plugin to assign it to Round Robin slot "
            + juce::String (s + 1) + "...");

    // Taken after the return to From, so that movement is not mistaken for a turned knob.
    clearBaseline();
    if (layer == 1)
        if (auto* clap = activeClapPlugin ? activeClapPlugin() : nullptr)
        {
            const juce::ScopedLock held (popups.pluginAudioLock);
            for (const auto& info : clap->parameters())
            {
                roundRobinLearnClapIds.push_back (info.id);
                roundRobinLearnClapValues.push_back (clap->get_parameter (info.id));
                roundRobinLearnClapMins.push_back (info.min);
                roundRobinLearnClapMaxs.push_back (info.max);
            }
            // A CLAP plug-in that lists no parameters leaves this false, and the processor's own
            // parameters are used instead.
            roundRobinLearnIsClap = ! roundRobinLearnClapIds.empty();
        }
    // A null parameter still adds a 0, which keeps the baseline's indices in step with the
    // plug-in's list.
    if (! roundRobinLearnIsClap)
        if (auto* instance = currentInstance (layer == 2 ? layer2Processor : layer1Processor))
            for (auto* parameter : instance->getParameters())
                roundRobinLearnValues.push_back (parameter != nullptr ? parameter->getValue() : 0.0f);
}

// Returns false only when the learn was aborted because the target plug-in is gone; idle, still
// waiting and just assigned all return true.
bool RoundRobinLearn::pollRoundRobinLearn()
{
    const int s = popups.roundRobinLearnSlot;
    if (! juce::isPositiveAndBelow (s, (int) popups.slots.size()))
        return true;
    if (roundRobinLearnIsClap)
    {
        pollClap (s);
        return true;
    }
    return pollParameters (s);
}

void RoundRobinLearn::pollClap (int s)
{
    // The audio callback processes the same plug-in and reads the slots.
    const juce::ScopedLock held (popups.pluginAudioLock);
    auto* clap = activeClapPlugin ? activeClapPlugin() : nullptr;
    if (clap == nullptr || roundRobinLearnClapIds.empty())
        return;
    int kept = -1;
    double largest = 0.0;
    for (size_t i = 0; i < roundRobinLearnClapIds.size(); ++i)
    {
        // Changes are compared as a share of each range: 20 on a range of 200 is 0.1 and loses to
        // 0.3 on a range of 1. The floor prevents a division by zero when minimum and maximum are
        // equal.
        const double range = juce::jmax (roundRobinLearnClapMaxs[i] - roundRobinLearnClapMins[i], 1e-9);
        const double change = std::abs (clap->get_parameter (roundRobinLearnClapIds[i]) - roundRobinLearnClapValues[i]) / range;
        if (kept < 0 || change > largest)
        {
            kept = (int) i;
            largest = change;
        }
    }
    // The baseline stays as it was, so a slow turn adds up over several polls until it reaches the
    // threshold.
    if (kept < 0 || largest < clapThreshold)
        return;
    const auto id = roundRobinLearnClapIds[(size_t) kept];
    juce::String name ("(parameter)");
    for (const auto& info : clap->parameters())
        if (info.id == id)
        {
            name = juce::String (info.name);
            break;
        }
    auto& slot = popups.slots[(size_t) s];
    slot.clapMapped = true;
    slot.clapParamId = id;
    slot.clapPlainMin = roundRobinLearnClapMins[(size_t) kept];
    slot.clapPlainMax = roundRobinLearnClapMaxs[(size_t) kept];
    slot.parameterIndex = -1;
    slot.parameterName = name;
    finish (s, name);
}

bool RoundRobinLearn::pollParameters (int s)
{
    if (roundRobinLearnValues.empty())
        return true;
    auto* instance = currentInstance (popups.slots[(size_t) s].targetLayer == 2 ? layer2Processor : layer1Processor);
    if (instance == nullptr)
    {
        popups.endRoundRobinLearn();
        status ("Round Robin learn aborted - target layer plugin is no longer loaded.");
        return false;
    }
    const auto& parameters = instance->getParameters();
    int kept = -1;
    float largest = 0.0f;
    // Stops at the shorter of the two lists, as the parameter count may have changed since the
    // baseline.
    for (int i = 0; i < parameters.size() && i < (int) roundRobinLearnValues.size(); ++i)
    {
        auto* parameter = parameters[i];
        if (parameter == nullptr)
            continue;
        const float change = std::abs (parameter->getValue() - roundRobinLearnValues[(size_t) i]);
        if (kept < 0 || change > largest)
        {
            kept = i;
            largest = change;
        }
    }
    if (kept < 0 || largest < parameterThreshold)
        return true;
    const auto name = parameters[kept]->getName (64);
    auto& slot = popups.slots[(size_t) s];
    // returnToFrom tests this flag first, so a leftover true would send it down the CLAP path.
    slot.clapMapped = false;
    slot.parameterIndex = kept;
    slot.parameterName = name;
    finish (s, name);
    return true;
}

void RoundRobinLearn::finish (int s, const juce::String& name)
{
    auto& slot = popups.slots[(size_t) s];
    auto& row = popups.controls.slotControls[(size_t) s];
    // Read from the controls because their handlers store only edits; values the user never
    // touched reach the slot here.
    slot.steps = row.stepsBox.getSelectedId();
    slot.midiFrom = (int) row.fromSlider.getValue();
    slot.midiTo = (int) row.toSlider.getValue();
    row.parameterLabel.setText (name, juce::dontSendNotification);
    popups.endRoundRobinLearn();
    if (updateCaptureSummary)
        updateCaptureSummary();
    popups.layoutRoundRobinPopup();
    // After the summary, whose refresh rewrites the status line.
    status ("Assigned: " + name + " to Round Robin slot " + juce::String (s + 1) + ".");
}
