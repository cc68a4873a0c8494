#pragma once

#include "pluginhost/PluginTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One loaded CLAP plug-in as a JUCE plug-in instance: stereo out, no input
// bus; an effect (a description not marked as an instrument) is handed the
// block's audio on its input ports. Its main-thread requests are served by a 16 ms timer; its
// editor is opened through getPlugin(), not through JUCE.
class BrindlexPhClapAudioPluginInstance : public juce::AudioPluginInstance, public juce::Timer
{
public:
    BrindlexPhClapAudioPluginInstance (const juce::PluginDescription& description, std::shared_ptr<ph::IPlugin> plugin);
    ~BrindlexPhClapAudioPluginInstance() override;

    const juce::String getName() const override { return description.name; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // The plug-in's own reset (its voices end), at its next block.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void fillInPluginDescription (juce::PluginDescription& result) const override { result = description; }

    // The wrapped plug-in, still owned by this instance; null when none.
    ph::IPlugin* getPlugin() const { return plugin.get(); }

private:
    void timerCallback() override;
    void ensureCapacity (size_t frames, size_t events);

    juce::PluginDescription description;
    std::shared_ptr<ph::IPlugin> plugin;
    bool prepared = false;

    // Made in prepareToPlay for the prepared block length and 1,024 events; a
    // block beyond either plays in pieces that fit them.
    int preparedFrames = 0;
    std::vector<ph::MidiEvent> events;
    std::vector<float> scratch[2];
    float* scratchPointers[2]{};
    juce::AudioBuffer<float> floatCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlexPhClapAudioPluginInstance)
};
