/*
 * Turns a wanted channel count into a bus layout the plug-in accepts. Each request goes through
 * applyIfSupported, which asks the plug-in first and then sets the layout, and the first success
 * ends the search. Requests are built from a copy of the layout read at the start, so a refused
 * one leaves no trace in the next.
 */
#include "autosampler/runtime/PluginBusLayout.h"

namespace
{
juce::AudioChannelSet preferredSet (int outputChannels)
{
    return outputChannels > 1 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
}

void setOutputs (juce::AudioProcessor::BusesLayout& layout, const juce::AudioChannelSet& outputSet)
{
    if (layout.outputBuses.isEmpty())
        return;
    layout.outputBuses.getReference (0) = outputSet;
    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();
}

bool applyIfSupported (juce::AudioProcessor& plugin, const juce::AudioProcessor::BusesLayout& layout)
{
    return plugin.checkBusesLayoutSupported (layout) && plugin.setBusesLayout (layout);
}
} // namespace

bool tryOutputBusLayout (juce::AudioProcessor& plugin, const juce::AudioProcessor::BusesLayout& start,
                         const juce::AudioChannelSet& outputSet, bool disableInputs)
{
    auto layout = start;
    setOutputs (layout, outputSet);
    if (disableInputs)
        for (auto& input : layout.inputBuses)
            input = juce::AudioChannelSet::disabled();
    return applyIfSupported (plugin, layout);
}

void applyPluginBusLayout (juce::AudioProcessor& plugin, int outputChannels)
{
    const auto start = plugin.getBusesLayout();
    if (start.outputBuses.isEmpty())
        return;
    const auto preferred = preferredSet (outputChannels);
    // Up to six requests: for two channels stereo, stereo again, mono with the inputs off, then
    // the same three with the inputs as found. The repeat of the preferred set costs just another
    // refusal.
    for (const bool disableInputs : { true, false })
        for (const auto& set : { preferred, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
            if (tryOutputBusLayout (plugin, start, set, disableInputs))
                return;
}

void applyEffectBusLayout (juce::AudioProcessor& plugin, int outputChannels)
{
    const auto start = plugin.getBusesLayout();
    if (start.outputBuses.isEmpty())
        return;
    auto layout = start;
    setOutputs (layout, preferredSet (outputChannels));
    // Further input buses, such as a side chain, stay as the plug-in had them.
    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (applyIfSupported (plugin, layout))
        return;
    if (! layout.inputBuses.isEmpty())
    {
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        if (applyIfSupported (plugin, layout))
            return;
    }
    // Ends with a layout whose inputs may be off.
    applyPluginBusLayout (plugin, outputChannels);
}
