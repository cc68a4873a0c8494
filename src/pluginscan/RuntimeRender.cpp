/*
 * Renders a single note offline through the same plug-in instance that plays live, then hands it
 * back ready for live play. renderNoteToFile moves the plug-in to the render's rate, state and
 * layout, silences it, processes the note in blocks that go to disk through a temporary WAV, and
 * prepares it again with the live format. Nothing here locks the plug-in, so the caller must
 * detach the audio callback first, as the host does around both renderNoteToFile and
 * loadPluginStateFile.
 */
#include "pluginscan/RuntimeRender.h"

#include "pluginscan/RuntimeAudioCallback.h"

#include <cmath>

double clampHostRate (double rate, double fallback)
{
    // NaN fails every comparison, so without the finite test it would come out below as 44100, and
    // infinity as 384000. The fallback is returned as it is, unclamped.
    if (! std::isfinite (rate) || rate < 22050.0)
        return fallback;
    return std::min (384000.0, std::max (44100.0, rate));
}

namespace
{
// Changes only the bus layout and prepares nothing. A plug-in may refuse a layout, so
// renderNoteToFile reads the channel counts back from it afterwards instead of assuming the ones
// asked for.
void setOutputLayout (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& firstOutput, bool disableInputs)
{
    auto layout = plugin.getBusesLayout();
    if (! layout.outputBuses.isEmpty())
    {
        layout.outputBuses.getReference (0) = firstOutput;
        for (int i = 1; i < layout.outputBuses.size(); ++i)
            layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();
    }
    if (disableInputs)
        for (auto& input : layout.inputBuses)
            input = juce::AudioChannelSet::disabled();
    plugin.setBusesLayout (layout);
}

void prepare (juce::AudioPluginInstance& plugin, int inputs, int outputs, double rate, int blockSize)
{
    plugin.setPlayConfigDetails (inputs, outputs, rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
}

// Rounds to the nearest sample: 1 ms at 44100 Hz is 44.1, so 44.
int roundedSamples (int milliseconds, double rate)
{
    return (int)std::llround ((double)milliseconds / 1000.0 * rate);
}

// Writes the render block by block into a hidden file beside the target,
// which replaces the target only once every block is written: the note is
// never held whole, so no step grows with its length.
class StreamedWav
{
public:
    // Each early return leaves `writer` null. The first write then fails, so a bad target shows up
    // as an ordinary write failure.
    StreamedWav (const juce::File& target, double rate, int channels)
        : temporary (target, juce::TemporaryFile::useHiddenFile)
    {
        if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
            return;
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return;
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int)channels, 16, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns the stream now
    }

    bool write (const juce::AudioBuffer<float>& audio, int samples)
    {
        // `ok` stays false after the first failure: later blocks are skipped and finish refuses to
        // move a file with a gap in it.
        ok = ok && writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, samples);
        return ok;
    }

    bool finish()
    {
        if (! ok || writer == nullptr || ! writer->flush())
            return false;
        // Destroying the writer closes its stream, which must happen before the temporary file is
        // moved over the target.
        writer.reset();
        return temporary.overwriteTargetFileWithTemporary();
    }

private:
    // Declared before `writer` so that it is destroyed after it: when finish was never reached,
    // the stream is closed before the temporary file is deleted.
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool ok = true;
};
} // namespace

const char* renderOutcomeWord (RenderOutcome outcome)
{
    switch (outcome)
    {
        case RenderOutcome::written:
            return "ok";
        case RenderOutcome::nonFinite:
            return "non-finite";
        case RenderOutcome::notWritten:
            break;
    }
    return "not-written";
}

// The state file serves once: an empty or unreadable one is deleted as well, though the result is
// then false and the plug-in keeps the state it had.
bool loadPluginStateFile (juce::AudioPluginInstance& plugin, const juce::String& statePath)
{
    const juce::File stateFile (statePath);
    if (statePath.isEmpty() || ! stateFile.existsAsFile())
        return false;
    juce::MemoryBlock state;
    const bool loaded = stateFile.loadFileAsData (state) && state.getSize() > 0;
    if (loaded)
    {
        plugin.setStateInformation (state.getData(), (int)state.getSize());
        plugin.reset();
    }
    stateFile.deleteFile();
    return loaded;
}

void applyLiveLayout (juce::AudioPluginInstance& plugin)
{
    setOutputLayout (plugin, juce::AudioChannelSet::stereo(), true);
}

// The channel counts in `format` were taken from the plug-in while it had the live layout, so that
// layout has to be back before they are applied.
void prepareForLivePlay (juce::AudioPluginInstance& plugin, const RuntimeHostFormat& format)
{
    applyLiveLayout (plugin);
    prepare (plugin, format.inputChannels, format.outputChannels, format.runningRate, format.blockSize);
}

RenderOutcome renderNoteToFile (juce::AudioPluginInstance& plugin, const RuntimeCommand& command,
                       const RuntimeHostFormat& format, double preparedRate,
                       const std::function<void()>& afterEachStep)
{
    const auto stepDone = [&] {
        if (afterEachStep)
            afterEachStep();
    };
    const double rate = clampHostRate (command.sampleRate.value_or (format.runningRate), format.runningRate);
    // Half a hertz of tolerance skips this step when the plug-in already runs at the render's
    // rate. The live channel counts still fit here, as the render's layout is set only further
    // down.
    if (std::abs (preparedRate - rate) > 0.5)
    {
        plugin.releaseResources();
        prepare (plugin, format.inputChannels, format.outputChannels, rate, format.blockSize);
        stepDone();
    }

    // Tested here too, so that a step is reported only when there was a file to load.
    if (command.statePath.isNotEmpty() && juce::File (command.statePath).existsAsFile())
    {
        loadPluginStateFile (plugin, command.statePath);
        stepDone();
    }

    plugin.setNonRealtime (true);
    // At least one sample, so the note-on always has a block to go in. At 48000 Hz, 1000 ms and a
    // tail of 500 ms give 48000 + 24000 = 72000 samples.
    const int duration = std::max (1, roundedSamples (command.durationMs, rate));
    const int tail = std::max (0, roundedSamples (command.tailMs, rate));
    const int total = duration + tail;

    const int channels = command.stereo ? 2 : 1;
    setOutputLayout (plugin, command.stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono(), false);
    // Channels taken from the plug-in: 1 when it stays mono for a stereo file, and also 1 when it
    // stays stereo for a mono file, which then gets its first channel only.
    const int blockOutputs = std::max (1, std::min (plugin.getTotalNumOutputChannels(), channels));
    plugin.releaseResources();
    prepare (plugin, std::max (0, plugin.getTotalNumInputChannels()), blockOutputs, rate, format.blockSize);
    stepDone();

    const juce::File target (command.outputPath);
    StreamedWav output (target, rate, channels);
    juce::AudioBuffer<float> result (channels, format.blockSize);
    bool written = true;
    const auto note = juce::jlimit (0, 127, command.note);
    const auto velocity = (juce::uint8)juce::jlimit (1, 127, command.velocity);
    bool allFinite = true;
    bool noteOffSent = false;
    // The plug-in processes in place, so the block holds its inputs too.
    const int blockChannels = std::max ({ blockOutputs, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() });
    juce::AudioBuffer<float> block (blockChannels, format.blockSize);
    juce::MidiBuffer midi;
    // The note starts on silence: whatever a preview left held, or a note of
    // an earlier capture cut short, ends first (every key's note-off, then the
    // all-notes-off and all-sound-off controllers); that block is not kept.
    plugin.reset();
    for (int key = 0; key < 128; ++key)
        midi.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8)0), 0);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    block.clear();
    plugin.processBlock (block, midi);
    stepDone();
    for (int position = 0; position < total || position == 0;)
    {
        // The last block holds the rest: 72000 samples in blocks of 512 are 140 full blocks and
        // one of 320. The resize below keeps the allocated memory.
        const int n = std::min (format.blockSize, total - position);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        midi.clear();
        if (position == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
        // The note-off falls on a block's start: with 48000 samples of note and blocks of 512, at
        // 48128. When no block starts at or after the note's end, as with no tail, the
        // all-notes-off after the loop ends the note.
        if (position >= duration && ! noteOffSent)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8)0), 0);
            noteOffSent = true;
        }
        plugin.processBlock (block, midi);
        // The call stands first so that it runs on every block, even after one was found not
        // finite.
        allFinite = applyOutputPeakCeiling (block) && allFinite;
        for (int c = 0; c < blockOutputs; ++c)
            result.copyFrom (c, 0, block, c, 0, n);
        // A mono plug-in fills both sides of a stereo file.
        if (channels == 2 && blockOutputs == 1)
            result.copyFrom (1, 0, block, 0, 0, n);
        // After a failed write the plug-in still plays the note out, so the
        // live state it is left in does not depend on the disk.
        written = allFinite && written && output.write (result, n);
        position += n;
        stepDone();
    }

    // Back to the full block size for one last block, not kept, that ends whatever still sounds
    // before live play resumes.
    block.setSize (block.getNumChannels(), format.blockSize, false, false, true);
    block.clear();
    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    plugin.processBlock (block, midi);
    plugin.setNonRealtime (false);

    // The plug-in plays live at the device's rate, whatever the render used.
    plugin.releaseResources();
    // Restores the stereo layout as well as the rate, since a mono render changed both. The host
    // then records the running rate as the prepared one.
    prepareForLivePlay (plugin, format);
    stepDone();

    if (written && output.finish())
        return RenderOutcome::written;
    // An older file at the path must not pass for this render.
    if (target.existsAsFile())
        target.deleteFile();
    // A sample that is not finite outranks a failed write, even when the write failed first.
    return allFinite ? RenderOutcome::notWritten : RenderOutcome::nonFinite;
}
