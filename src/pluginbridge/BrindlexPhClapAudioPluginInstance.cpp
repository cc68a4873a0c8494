/*
 * Runs a hosted plug-in behind JUCE's processor calls. prepareToPlay sizes the scratch buffers and
 * the event list and activates the plug-in; processBlock then splits each block into pieces that
 * fit them, fills the scratch, lets the plug-in work there in place and copies the result back.
 * The prepared flag joins the two: while it is false, blocks come out silent. Exceptions thrown by
 * calls into the plug-in are caught here.
 */
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

namespace
{
constexpr size_t preparedEvents = ph::preparedEventsPerProcess;

template <typename Call>
void ignoringExceptions (Call&& call)
{
    try
    {
        call();
    }
    catch (...)
    {
    }
}
} // namespace

BrindlexPhClapAudioPluginInstance::BrindlexPhClapAudioPluginInstance (const juce::PluginDescription& desc,
                                                                      std::shared_ptr<ph::IPlugin> loaded)
    : juce::AudioPluginInstance (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      description (desc), plugin (std::move (loaded))
{
}

// The timer stops first so that no pump can run during teardown. Each step has its own guard, so a
// throw while pumping or closing the editor still lets the plug-in be deactivated before it is
// released.
BrindlexPhClapAudioPluginInstance::~BrindlexPhClapAudioPluginInstance()
{
    stopTimer();
    if (plugin != nullptr)
    {
        ignoringExceptions ([this] { plugin->pump_main_thread(); });
        ignoringExceptions ([this] { plugin->close_editor(); });
        ignoringExceptions (
            [this]
            {
                if (plugin->is_active())
                    plugin->deactivate();
            });
    }
    plugin.reset();
}

void BrindlexPhClapAudioPluginInstance::ensureCapacity (size_t frames, size_t eventCount)
{
    for (int c = 0; c < 2; ++c)
    {
        if (scratch[c].size() < frames)
            scratch[c].resize (frames);
        // Fetched again each time, because a resize can move the samples.
        scratchPointers[c] = scratch[c].data();
    }
    if (events.capacity() < eventCount)
        events.reserve (eventCount);
}

void BrindlexPhClapAudioPluginInstance::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (plugin == nullptr)
    {
        prepared = false;
        return;
    }
    // At least 1, since processBlock advances by preparedFrames and would never finish with 0.
    const auto maxBlock = (uint32_t)juce::jmax (samplesPerBlock, 1);
    ensureCapacity (maxBlock, preparedEvents);
    preparedFrames = (int)maxBlock;
    floatCopy.setSize (2, (int)maxBlock, false, false, true);
    try
    {
        if (plugin->is_active())
            plugin->deactivate();
        prepared = plugin->activate (sampleRate, maxBlock);
    }
    catch (...)
    {
        prepared = false;
    }
}

// Later blocks are silent until prepareToPlay succeeds again, even if deactivate throws.
void BrindlexPhClapAudioPluginInstance::releaseResources()
{
    if (plugin != nullptr)
        ignoringExceptions (
            [this]
            {
                if (plugin->is_active())
                    plugin->deactivate();
            });
    prepared = false;
}

void BrindlexPhClapAudioPluginInstance::reset()
{
    if (plugin != nullptr)
        ignoringExceptions ([this] { plugin->reset(); });
}

void BrindlexPhClapAudioPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! prepared || plugin == nullptr)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        midi.clear();
        return;
    }
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    // A block plays in pieces of at most the prepared length, and a piece ends
    // early where its events would overflow the prepared list, so the block
    // allocates nothing and the plug-in never gets more than it was prepared
    // for. A piece ends before the position whose events overflow, so they
    // stay together; only when more than the list holds share one frame do
    // the rest come a frame later, and those left at the block's last frame
    // are dropped.
    // An effect works on the block's audio (a mono block feeds both sides);
    // an instrument starts from silence.
    const bool effect = ! description.isInstrument;
    // Carried across pieces: an event one piece leaves is the first the next one looks at.
    auto next = midi.cbegin();
    const auto last = midi.cend();
    for (int start = 0; start < numSamples;)
    {
        int end = std::min (numSamples, start + preparedFrames);
        events.clear();
        auto firstAtPosition = next;
        int position = -1;
        size_t atPosition = 0;
        for (; next != last; ++next)
        {
            const auto metadata = *next;
            if (metadata.numBytes <= 0)
                continue;
            // Events a full frame put off come at this piece's first frame.
            const int at = juce::jlimit (start, numSamples - 1, metadata.samplePosition);
            // With 512 prepared frames, a 1200-frame block runs as 512, 512 and 176; an event at
            // 600 stops the first piece's list here and enters the second at offset 88.
            if (at >= end)
                break;
            if (at != position)
            {
                position = at;
                firstAtPosition = next;
                atPosition = 0;
            }
            if (events.size() == preparedEvents)
            {
                if (at > start)
                {
                    // Say 1020 events precede frame 100 and ten share it, with room for 1024: four
                    // of the ten are in when the list fills. They are taken out again, the piece
                    // ends at 100, and all ten open the next one.
                    events.resize (events.size() - atPosition);
                    next = firstAtPosition;
                    end = at;
                }
                else
                {
                    end = at + 1;
                }
                break;
            }
            const auto* bytes = metadata.data;
            // Messages are passed as three bytes: missing data bytes become 0, and bytes after the
            // third are left out.
            ph::MidiEvent event;
            event.sampleOffset = (uint32_t) (at - start);
            event.status = bytes[0];
            event.data1 = metadata.numBytes > 1 ? bytes[1] : 0;
            event.data2 = metadata.numBytes > 2 ? bytes[2] : 0;
            events.push_back (event);
            ++atPosition;
        }

        const int frames = end - start;
        for (int c = 0; c < 2; ++c)
        {
            // Mono gives 0 for both sides; a buffer without channels gives -1, which leaves the
            // scratch silent.
            const int source = juce::jmin (c, buffer.getNumChannels() - 1);
            if (effect && source >= 0)
                std::copy_n (buffer.getReadPointer (source, start), frames, scratchPointers[c]);
            else
                std::fill_n (scratchPointers[c], frames, 0.0f);
        }
        ph::AudioBuffer block { scratchPointers, 2, (uint32_t) frames };
        try
        {
            plugin->process (block, events);
        }
        catch (...)
        {
            // Pieces already copied back are wiped too, so the whole block is silent; prepared
            // stays true and the next block tries again.
            buffer.clear();
            midi.clear();
            return;
        }
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            buffer.copyFrom (c, start, scratchPointers[c], frames);
        start = end;
    }
    midi.clear();
}

void BrindlexPhClapAudioPluginInstance::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    // Reuses the memory from prepareToPlay when it is large enough; a longer block or more than
    // two channels allocates here.
    floatCopy.setSize (buffer.getNumChannels(), buffer.getNumSamples(), false, false, true);
    floatCopy.makeCopyOf (buffer, true);
    processBlock (floatCopy, midi);
    buffer.makeCopyOf (floatCopy, true);
}

bool BrindlexPhClapAudioPluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A disabled input bus has size 0 and is accepted; one with channels is not.
    for (const auto& input : layouts.inputBuses)
        if (input.size() > 0)
            return false;
    if (layouts.outputBuses.isEmpty())
        return false;
    const auto& main = layouts.getMainOutputChannelSet();
    if (main.size() == 0)
        return false;
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

void BrindlexPhClapAudioPluginInstance::timerCallback()
{
    if (plugin != nullptr)
        ignoringExceptions ([this] { plugin->pump_main_thread(); });
}
