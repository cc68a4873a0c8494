/*
 * Decodes a file into a plain buffer with its format details, and separately cuts trailing silence
 * off a sample. The reader stops with an error text at the first step that fails. The trimmer
 * edits its sample in place: it settles the length to keep, cuts the audio, then pulls the stored
 * positions back inside the new length.
 */
#include "model/SourceAudio.h"

#include "model/AudioFileLoader.h"
#include "platform/AudioFormats.h"

std::optional<SourceAudio> readSourceAudioFile (const juce::File& file, juce::String& error, bool keepMono)
{
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    const auto reader = createCheckedReader (formats, file);

    if (reader == nullptr)
    {
        const auto detail = describeUnreadableAudioFile (file);
        error = "Unsupported or unreadable source file: " + file.getFullPathName() + (detail.isNotEmpty() ? " (" + detail + ")" : juce::String());
        return std::nullopt;
    }

    SourceAudio source;
    source.file = file;
    source.format = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    source.sampleRate = reader->sampleRate;
    source.numChannels = (int) reader->numChannels;
    source.bitsPerSample = (int) reader->bitsPerSample;
    source.length = reader->lengthInSamples;

    if (source.length <= 0 || source.numChannels <= 0)
    {
        error = "Source file contains no readable audio: " + file.getFullPathName();
        return std::nullopt;
    }

    if (! readAllFrames (*reader, file, source.audio))
    {
        error = "Failed to read audio data: " + file.getFullPathName();
        return std::nullopt;
    }

    // The resize keeps existing content, so channel 0 survives and can be copied into the new
    // channel 1; numChannels must then follow the buffer.
    if (! keepMono && source.numChannels == 1)
    {
        source.audio.setSize (2, (int) source.length, true);
        source.audio.copyFrom (1, 0, source.audio, 0, 0, (int) source.length);
        source.numChannels = 2;
    }

    return source;
}

void trimTrailingZeroFrames (SampleModel& s)
{
    const auto channels = s.audio.getNumChannels();
    const auto frames = s.audio.getNumSamples();

    if (channels <= 0 || frames <= 0)
        return;

    constexpr int tail = 128;
    int lastNonZero = -1;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* data = s.audio.getReadPointer (ch);

        // Scans backwards but no further than the last sound found in earlier channels, so another
        // channel can only raise lastNonZero.
        for (int i = frames - 1; i > lastNonZero; --i)
        {
            if (! (data[i] == 0.0f)) // NaN counts as sound
            {
                lastNonZero = i;
                break;
            }
        }
    }

    // With 1000 frames and the last sound at frame 499, keep is 500 + 128 = 628. A wholly silent
    // sample keeps 128 frames, or its full length if that is shorter.
    juce::int64 keep = lastNonZero >= 0 ? std::min<juce::int64> ((juce::int64) lastNonZero + 1 + tail, frames)
                                        : std::max (1, std::min (frames, tail));

    // The sustain value is limited to the last frame index further down, so preserving it takes
    // one frame more than its number.
    if (s.autosampleSustainSamples > 0)
        keep = std::max (keep, std::min<juce::int64> ((juce::int64) s.autosampleSustainSamples + 1, frames));

    if (s.autosampleLockedOutputSamples > 0)
        keep = std::max (keep, std::min<juce::int64> (s.autosampleLockedOutputSamples, frames));

    if (keep >= frames)
        return;

    // A short cut keeps the allocation: a fresh buffer would cost a copy and
    // the first touch of every page; a long silent tail is worth giving back.
    // Audio shared with other samples (a slice of a source) is never copied.
    const bool keepAllocation = keep >= (juce::int64) frames - (juce::int64) frames / 4;
    // Of 1000 frames, a keep of 750 or more retains the allocation; 749 does not.
    s.audio.keepFrames (0, (int) keep, ! keepAllocation);
    s.length = keep;

    if (s.renderedLoop.getNumChannels() > 0 || s.renderedLoop.getNumSamples() > 0)
        s.renderedLoop.setSize (0, 0);

    const auto lastFrame = keep - 1;

    // A loop that starts in the cut-off silence collapses onto the last frame;
    // otherwise its exclusive end may reach the new length.
    if (s.loopStart > lastFrame)
        s.loopStart = s.loopEnd = lastFrame;

    s.loopStart = juce::jlimit<juce::int64> (0, lastFrame, s.loopStart);
    s.loopEnd = juce::jlimit<juce::int64> (0, keep, s.loopEnd);
    s.autosampleSustainSamples = (int) juce::jlimit<juce::int64> (0, lastFrame, s.autosampleSustainSamples);
    s.trimStartPreview = (int) juce::jlimit<juce::int64> (0, lastFrame, s.trimStartPreview);
    s.trimEndPreview = (int) juce::jlimit<juce::int64> (0, lastFrame, s.trimEndPreview);

    // A collapsed loop ends up here: with keep 628, a loop from 700 to 900 becomes 627 to 627, and
    // its flags and crossfade are cleared.
    if (s.loopEnd <= s.loopStart)
    {
        s.hasExistingLoop = false;
        s.preserveExistingLoop = false;
        s.crossfadeSamples = 0;
        s.fluxMode = false;
        s.helixMode = false;
        s.helixManualPending = false;
    }

    // Zero means no locked length and has to stay zero; a positive one follows the cut.
    if (s.autosampleLockedOutputSamples > 0)
        s.autosampleLockedOutputSamples = (int) keep;
}
