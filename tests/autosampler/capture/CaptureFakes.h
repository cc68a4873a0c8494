/*
 * Lets capture tests run against plug-ins whose output can be predicted sample by sample. The
 * synth cuts each block at its MIDI events, rendering up to an event, logging it and then applying
 * it, so notes start and end on the exact sample. Preparing it restarts its voices and its sample
 * clock, but not its log or counters. The effect is a ring buffer that preparing clears. Tests set
 * the synth's plain fields before a run and read its log afterwards; the atomic ones may be
 * touched while another thread renders.
 */
#pragma once

// In-process stand-ins for the capture job's tests: a sine synth whose notes
// fade out over a release time after their note-off, which records where in
// the rendered stream every MIDI event arrived and fails on cue at its K-th
// note-on (throws, NaN, out of memory, or slowly); and an effect that delays
// its input by a fixed number of samples.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace capture_test
{

struct MidiAt
{
    juce::int64 sample = 0; // since the instrument was prepared
    int status = 0, data1 = 0, data2 = 0;
    // The play head's time at the start of the block that held the event, not at the event itself;
    // -1 when there is no play head or it gives no time in samples.
    juce::int64 playHeadTime = -1;
};

// What every fake here answers alike: no editor, one program, no state of note.
class FakeInstanceBase : public juce::AudioPluginInstance
{
public:
    using juce::AudioPluginInstance::AudioPluginInstance;
    void releaseResources() override {}
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void setStateInformation (const void*, int) override {}
};

class ReleaseSynth : public FakeInstanceBase
{
public:
    enum class Fault
    {
        none,
        throwAtNote,
        nanAtNote,
        badAllocAtNote,
    };

    explicit ReleaseSynth (juce::String pluginName = "Release Synth", juce::String format = "Fake")
        : FakeInstanceBase (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          name (std::move (pluginName)), formatName (std::move (format))
    {
        // Room for 16384 events up front, so that logging in processBlock does not normally
        // allocate.
        midiLog.reserve (1 << 14);
    }

    // Time for a released voice to fade to nothing; at 0 it falls silent after one sample.
    double releaseSeconds = 0.05;
    float level = 0.5f; // peak at velocity 127
    // A level step right after the note end (a release "bump").
    float releaseBump = 1.0f;
    Fault fault = Fault::none;
    // Compared with noteOns, which starts at 1 for the first note, so the default 0 never fires.
    // The count runs on through later prepares.
    int faultAtNoteOn = 0; // 1-based
    std::atomic<int> slowMsPerBlock { 0 };
    double tailSeconds = 0.0;
    juce::String maker { "Brindlex Tests" };

    // Not cleared by prepareToPlay, while the sample positions start again at 0 there. A test that
    // looks at a second run alone clears it first.
    std::vector<MidiAt> midiLog;
    std::atomic<int> noteOns { 0 }, prepares { 0 }, blocks { 0 };
    // A snapshot from the latest prepareToPlay; a later switch of the mode does not show here.
    std::atomic<bool> nonRealtimeWhilePrepared { false };

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = name;
        d.pluginFormatName = formatName;
        d.manufacturerName = maker;
        d.fileOrIdentifier = "/fake/" + name;
        d.isInstrument = true;
    }
    const juce::String getName() const override { return name; }
    void prepareToPlay (double r, int) override
    {
        ++prepares;
        rate = r;
        voices.clear();
        voices.reserve (128);
        rendered = 0;
        nonRealtimeWhilePrepared = isNonRealtime();
    }
    double getTailLengthSeconds() const override { return tailSeconds; }
    bool acceptsMidi() const override { return true; }
    void getStateInformation (juce::MemoryBlock& block) override { block.append ("state", 5); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++blocks;
        if (const int ms = slowMsPerBlock.load(); ms > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        const int n = buffer.getNumSamples();
        juce::int64 playHeadTime = -1;
        if (auto* head = getPlayHead())
            if (auto position = head->getPosition())
                playHeadTime = position->getTimeInSamples().orFallback (-1);
        // With one event at sample 100 of a 512-sample block, 0 to 99 are rendered with the old
        // voices and 100 to 511 with the new ones.
        int from = 0;
        for (const auto metadata : midi)
        {
            render (buffer, from, metadata.samplePosition);
            from = std::max (from, metadata.samplePosition);
            const auto* bytes = metadata.data;
            // Logged before it is applied, so a note-on that throws is still on record.
            midiLog.push_back ({ rendered + metadata.samplePosition, bytes[0], metadata.numBytes > 1 ? bytes[1] : 0,
                                 metadata.numBytes > 2 ? bytes[2] : 0, playHeadTime });
            apply (bytes, metadata.numBytes);
        }
        render (buffer, from, n);
        rendered += n;
        // Spoils the last sample of the first channel in every block from the faulty note on,
        // until another note-on clears the flag.
        if (nanPending)
            buffer.setSample (0, n - 1, std::numeric_limits<float>::quiet_NaN());
    }
    using juce::AudioPluginInstance::processBlock;

    // Takes the message type in place, with the channel bits zero: 0xb0 counts controllers on
    // every channel, since 0xb3 & 0xf0 is 0xb0.
    int countStatus (int nibble) const
    {
        int found = 0;
        for (const auto& m : midiLog)
            found += (m.status & 0xf0) == nibble ? 1 : 0;
        return found;
    }

private:
    struct Voice
    {
        int key;
        double phase, amplitude, gain;
        bool released;
    };

    void apply (const juce::uint8* bytes, int size)
    {
        // Shorter messages, such as program changes, are in the log by now but have no effect on
        // the sound.
        if (size < 3)
            return;
        const int status = bytes[0] & 0xf0;
        if (status == 0x90 && bytes[2] > 0)
        {
            const int count = ++noteOns;
            // The two throwing faults leave before a voice is added. The NaN fault goes on, so its
            // note sounds as well.
            if (count == faultAtNoteOn)
            {
                if (fault == Fault::throwAtNote)
                    throw std::runtime_error ("fake synth fails at this note");
                if (fault == Fault::badAllocAtNote)
                    throw std::bad_alloc();
                if (fault == Fault::nanAtNote)
                    nanPending = true;
            }
            else
                nanPending = false;
            // A quarter turn in, so the very first sample already sounds.
            voices.push_back ({ bytes[1], juce::MathConstants<double>::halfPi, level * bytes[2] / 127.0, 1.0, false });
        }
        else if (status == 0x80 || (status == 0x90 && bytes[2] == 0))
        {
            // Ends every held voice of the key. Voices already released are skipped, so a second
            // note-off does not restart their fade.
            for (auto& v : voices)
                if (v.key == bytes[1] && ! v.released)
                {
                    v.released = true;
                    v.gain = releaseBump;
                }
        }
        else if (status == 0xb0 && (bytes[1] == 120 || bytes[1] == 123))
            voices.clear();
    }

    void render (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        // Gain lost per sample: 0.05 s at 48000 Hz is 2400 samples, so 1/2400 each.
        const double step = releaseSeconds > 0.0 ? 1.0 / (releaseSeconds * rate) : 1.0;
        for (int i = from; i < to; ++i)
        {
            double sum = 0.0;
            for (auto& v : voices)
            {
                sum += v.amplitude * v.gain * std::sin (v.phase);
                // Equal temperament around key 69 at 440 Hz; key 81 gives 880 Hz.
                v.phase += 2.0 * juce::MathConstants<double>::pi * 440.0 * std::pow (2.0, (v.key - 69) / 12.0) / rate;
                // A bump above 1 also steepens the fade: from gain 2 it falls by two steps a
                // sample, so the release still lasts releaseSeconds.
                if (v.released)
                    v.gain = std::max (0.0, v.gain - step * std::max (1.0, (double)releaseBump));
            }
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, (float)sum);
        }
        // Removed only after the stretch is rendered; until then a faded voice adds zeros. Held
        // voices stay whatever their gain.
        voices.erase (std::remove_if (voices.begin(), voices.end(), [] (const Voice& v) { return v.released && v.gain <= 0.0; }),
                      voices.end());
    }

    juce::String name, formatName;
    double rate = 48000.0;
    juce::int64 rendered = 0;
    bool nanPending = false;
    std::vector<Voice> voices;
};

// Delays its input by `delay` samples.
class DelayEffect : public FakeInstanceBase
{
public:
    explicit DelayEffect (int samples)
        : FakeInstanceBase (BusesProperties()
                                       .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                         .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          delay (samples)
    {
        // One slot more than the delay, because each sample is written before the oldest is read.
        line.setSize (2, samples + 1);
        line.clear();
    }
    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Delay";
        d.pluginFormatName = "Fake";
        d.fileOrIdentifier = "/fake/delay";
    }
    const juce::String getName() const override { return "Delay"; }
    void prepareToPlay (double, int) override
    {
        line.clear();
        position = 0;
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int size = line.getNumSamples();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Only the two channels the line has room for are delayed; further ones pass through
            // unchanged.
            for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
            {
                line.setSample (c, position, buffer.getSample (c, i));
                // The next slot holds the oldest sample. With a delay of 100 the ring has 101
                // slots, so what went into slot 0 comes out when position is 100. With a delay of
                // 0 the single slot returns the sample just written.
                buffer.setSample (c, i, line.getSample (c, (position + 1) % size));
            }
            // Moves once per frame, after both channels used the same slot, and carries over to
            // the next block.
            position = (position + 1) % size;
        }
    }
    using juce::AudioPluginInstance::processBlock;

private:
    int delay;
    juce::AudioBuffer<float> line;
    int position = 0;
};

} // namespace capture_test
