#pragma once

// In-process fake plug-ins for the runtime's tests: a sine synth (one sine
// per held note, A4 = 440 Hz at the prepared rate), a one-pole low-pass
// effect and a constant source, with the bus layouts a test asks for and
// faults on cue (throw or NaN for the next K blocks, a throwing prepare).
// What the host did is recorded without allocating, so the audio thread's
// allocation count stays the runtime's own.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

namespace runtime_test
{

struct RecordedEvent
{
    int block = 0;
    int position = 0;
    juce::uint8 status = 0, note = 0, velocity = 0;
};

class FakePlugin : public juce::AudioPluginInstance
{
public:
    enum class Kind
    {
        sineSynth,
        onePole,
        constant,
    };

    using Buses = BusesProperties;

    static BusesProperties instrumentBuses()
    {
        return BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true);
    }
    static BusesProperties effectBuses()
    {
        return BusesProperties()
            .withInput ("In", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Out", juce::AudioChannelSet::stereo(), true);
    }

    explicit FakePlugin (Kind k, BusesProperties buses = instrumentBuses(), juce::String pluginName = "Fake")
        : juce::AudioPluginInstance (buses), kind (k), name (std::move (pluginName))
    {
    }

    // Layout requests this plug-in accepts (all when empty).
    std::function<bool (const BusesLayout&)> acceptsLayout;
    // Faults: the next K blocks throw or end with a NaN; prepare throws.
    std::atomic<int> throwBlocks { 0 }, nanBlocks { 0 };
    std::atomic<bool> throwOnPrepare { false };
    float constantValue = 0.5f;
    float onePoleCoefficient = 0.2f;
    // What its description reports: these fields, or a whole description.
    juce::String formatName = "Fake", maker;
    std::optional<juce::PluginDescription> describedAs;

    // What happened.
    std::atomic<int> prepares { 0 }, blocks { 0 }, lastBlockLength { 0 }, maxBlockLength { 0 }, lastChannels { 0 };
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBlock { 0 };
    std::atomic<juce::Thread::ThreadID> lastPrepareThread { nullptr };
    std::array<RecordedEvent, 4096> events {};
    std::atomic<int> eventCount { 0 };

    int countEvents (juce::uint8 statusNibble, int note = -1) const
    {
        int found = 0;
        for (int i = 0; i < std::min (eventCount.load(), (int)events.size()); ++i)
            if ((events[(size_t)i].status & 0xf0) == statusNibble && (note < 0 || events[(size_t)i].note == note))
                ++found;
        return found;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        if (describedAs.has_value())
        {
            d = *describedAs;
            return;
        }
        d.name = name;
        d.pluginFormatName = formatName;
        d.manufacturerName = maker;
        d.fileOrIdentifier = "/fake/" + name;
        d.isInstrument = kind != Kind::onePole;
        d.uniqueId = name.hashCode();
    }
    juce::PluginDescription description() const
    {
        juce::PluginDescription d;
        fillInPluginDescription (d);
        return d;
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double rate, int block) override
    {
        ++prepares;
        lastPrepareThread = juce::Thread::getCurrentThreadId();
        if (throwOnPrepare)
            throw std::runtime_error ("fake prepare failure");
        preparedRate = rate;
        preparedBlock = block;
        for (auto& v : voices)
            v = {};
        state = {};
    }
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return acceptsLayout ? acceptsLayout (layout) : true;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const int b = blocks++;
        const int n = buffer.getNumSamples();
        lastBlockLength = n;
        lastChannels = buffer.getNumChannels();
        maxBlockLength = std::max (maxBlockLength.load(), n);
        if (throwBlocks > 0)
        {
            --throwBlocks;
            throw std::runtime_error ("fake process failure");
        }
        int from = 0;
        for (const auto metadata : midi)
        {
            render (buffer, from, metadata.samplePosition);
            from = std::max (from, metadata.samplePosition);
            record (b, metadata);
        }
        render (buffer, from, n);
        if (nanBlocks > 0)
        {
            --nanBlocks;
            buffer.setSample (0, n - 1, std::numeric_limits<float>::quiet_NaN());
        }
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return kind != Kind::onePole; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    struct Voice
    {
        int note = -1;
        float amplitude = 0.0f;
        double phase = 0.0;
    };

    void record (int block, const juce::MidiMessageMetadata& metadata)
    {
        const auto* raw = metadata.data;
        const int index = eventCount.load();
        if (index < (int)events.size() && metadata.numBytes >= 3)
        {
            events[(size_t)index] = { block, metadata.samplePosition, raw[0], raw[1], raw[2] };
            eventCount = index + 1;
        }
        const int status = raw[0] & 0xf0;
        if (status == 0x90 && raw[2] > 0)
        {
            for (auto& v : voices)
                if (v.note < 0)
                {
                    v = { raw[1], 0.25f * (float)raw[2] / 127.0f, 0.0 };
                    break;
                }
        }
        else if (status == 0x80 || status == 0x90)
        {
            for (auto& v : voices)
                if (v.note == raw[1])
                    v.note = -1;
        }
    }

    void render (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        to = std::min (to, buffer.getNumSamples());
        if (from >= to || buffer.getNumChannels() < 1)
            return;
        const double rate = preparedRate > 0.0 ? preparedRate.load() : 48000.0;
        for (int i = from; i < to; ++i)
        {
            float value = 0.0f;
            if (kind == Kind::sineSynth)
                for (auto& v : voices)
                    if (v.note >= 0)
                    {
                        value += v.amplitude * (float)std::sin (v.phase);
                        v.phase += 2.0 * juce::MathConstants<double>::pi * 440.0
                                   * std::pow (2.0, (v.note - 69) / 12.0) / rate;
                    }
            if (kind == Kind::constant)
                value = constantValue;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* samples = buffer.getWritePointer (c);
                if (kind == Kind::onePole)
                {
                    auto& y = state[(size_t)std::min (c, 7)];
                    y += onePoleCoefficient * (samples[i] - y);
                    samples[i] = y;
                }
                else
                {
                    samples[i] = value;
                }
            }
        }
    }

    const Kind kind;
    const juce::String name;
    std::array<Voice, 16> voices {};
    std::array<float, 8> state {};
};

} // namespace runtime_test
