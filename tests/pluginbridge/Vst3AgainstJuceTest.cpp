/*
 * Plays the same VST3 synth in JUCE's host and in the ph library's host and demands identical
 * samples, block by block. Both get the same MIDI and the same parameter values, but JUCE speaks
 * in normalised values from 0 to 1 and the library in the plug-in's own range, so the test
 * converts between the two. Along the way it checks that one plug-in list can hold VST3 and CLAP
 * entries together.
 */
#include "../pluginhost/PluginTestSupport.h"

#include "pluginbridge/BrindlexClapPluginFormat.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

using namespace plugintest;

namespace
{

constexpr double rateInVst3AgainstJuce = 48000.0;
constexpr int blockSize = 256;

// JUCE's own VST3 hosting is the reference the library's VST3 host is held to.
class Vst3AgainstJuce : public ::testing::Test
{
protected:
    Vst3AgainstJuce()
    {
        formats.addDefaultFormats();
        // The pointer stays null when JUCE was built without VST3 hosting, which the test asserts
        // on first.
        for (auto* format : formats.getFormats())
            if (format->getName() == "VST3")
                vst3 = format;
    }

    PluginLog log;
    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* vst3 = nullptr;
    juce::KnownPluginList list;
};

TEST_F (Vst3AgainstJuce, SameMidiGivesIdenticalSamplesAndParameters)
{
    ASSERT_NE (vst3, nullptr);
    const auto bundle = installedVst3();
    juce::OwnedArray<juce::PluginDescription> found;
    list.scanAndAddFile (bundle, false, found, *vst3);
    ASSERT_EQ (found.size(), 2);
    // Chosen by name, so the order in which JUCE lists the two plug-ins does not matter.
    const auto* synthDescription = found[0]->name == "Brindlex Test VST3 Synth" ? found[0] : found[1];
    EXPECT_TRUE (synthDescription->isInstrument);

    // One list holds the CLAP entries beside the VST3 ones.
    BrindlexClapPluginFormat clap;
    juce::OwnedArray<juce::PluginDescription> clapFound;
    list.scanAndAddFile (juce::String (installedClap()), false, clapFound, clap);
    EXPECT_EQ (clapFound.size(), 4);
    EXPECT_EQ (list.getNumTypes(), 6);

    juce::String error;
    auto reference = formats.createPluginInstance (*synthDescription, rateInVst3AgainstJuce, blockSize, error);
    ASSERT_NE (reference, nullptr) << error;
    std::string phError;
    auto plugin = ph::vst3_load (bundle, 0, phError);
    ASSERT_NE (plugin, nullptr) << phError;

    const auto phParams = plugin->parameters();
    auto& juceParams = reference->getParameters();
    // JUCE may list more parameters than the library, but the library's must come first and in the
    // same order, as both are matched by index.
    ASSERT_GE (juceParams.size(), (int)phParams.size());
    for (size_t i = 0; i < phParams.size(); ++i)
    {
        EXPECT_EQ (juceParams[(int)i]->getName (64), juce::String (phParams[i].name));
        // Normalises the plain default: in a range of -100 to 100, a default of 0 becomes 0.5.
        EXPECT_DOUBLE_EQ (juceParams[(int)i]->getDefaultValue(),
                          (phParams[i].defaultValue - phParams[i].min) / (phParams[i].max - phParams[i].min));
    }

    reference->setPlayConfigDetails (0, 2, rateInVst3AgainstJuce, blockSize);
    reference->prepareToPlay (rateInVst3AgainstJuce, blockSize);
    ASSERT_TRUE (plugin->activate (rateInVst3AgainstJuce, blockSize));

    // Gain 0.5 and detune 20 cents, set through each host's own parameter route.
    juceParams[0]->setValueNotifyingHost (0.25f);
    juceParams[1]->setValueNotifyingHost (0.6f);
    plugin->set_parameter (1, 0.25 * 2.0);
    // Starts from 0.6f, the float JUCE was given, and not from 20.0. The float is slightly off
    // 0.6, and that tiny difference could show in samples compared with ==.
    plugin->set_parameter (2, -100.0 + double (0.6f) * 200.0);

    // Notes carry over from block to block: the empty third block must keep 64 and 67 sounding. In
    // the last one, 64 ends by a note-on with velocity 0, which MIDI treats as a note-off, and 67
    // by a real note-off.
    const std::vector<std::vector<ph::MidiEvent>> blocks{
        { noteOn (0, 60), noteOn (17, 64, 90) },
        { { 100, 0x80, 60, 0 }, noteOn (101, 67, 127) },
        {},
        { { 5, 0x90, 64, 0 }, { 6, 0x80, 67, 40 }, noteOn (200, 72, 1) },
    };
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        juce::AudioBuffer<float> juceBuffer (2, blockSize);
        juceBuffer.clear();
        juce::MidiBuffer midi;
        for (const auto& e : blocks[b])
            midi.addEvent (juce::MidiMessage (e.status, e.data1, e.data2), (int)e.sampleOffset);
        reference->processBlock (juceBuffer, midi);
        // Two silent hosts would agree as well, so the first block has to be audible.
        if (b == 0)
        {
            EXPECT_GT (juceBuffer.getMagnitude (0, 0, blockSize), 0.05f);
        }

        Block block (2, blockSize);
        plugin->process (block.buffer, blocks[b]);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (block.data[(size_t)c],
                       std::vector<float> (juceBuffer.getReadPointer (c), juceBuffer.getReadPointer (c) + blockSize))
                << "block " << b << " channel " << c;
    }
    // Reads the values back after playing, with JUCE's normalised value stretched to the plain
    // range.
    for (size_t i = 0; i < phParams.size(); ++i)
        EXPECT_DOUBLE_EQ (plugin->get_parameter (phParams[i].id),
                          phParams[i].min +
                              double (juceParams[(int)i]->getValue()) * (phParams[i].max - phParams[i].min));
    // Both hosts let go of the plug-in before the log is read, so rules broken during teardown
    // count too.
    reference->releaseResources();
    reference.reset();
    plugin.reset();
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

} // namespace
