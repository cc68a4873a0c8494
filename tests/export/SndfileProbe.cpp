/*
 * Opens a WAV through libsndfile and copies its format, samples and instrument data into a plain
 * struct, so that tests can compare them without including sndfile.h.
 */
#include "SndfileProbe.h"

#include <sndfile.h>

std::optional<SndfileProbe> probeWithSndfile (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return std::nullopt;

    SndfileProbe probe;
    probe.sampleRate = info.samplerate;
    probe.channels = info.channels;
    probe.frames = info.frames;
    probe.subtype = info.format & SF_FORMAT_SUBMASK;

    // sf_readf_int counts frames, not single values, so the buffer needs frames times channels.
    probe.interleaved.resize (static_cast<size_t> (info.frames * info.channels));
    sf_readf_int (handle, probe.interleaved.data(), info.frames);

    SF_INSTRUMENT instrument {};
    // Without instrument data, hasInstrument stays false and baseNote -1.
    if (sf_command (handle, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
    {
        probe.hasInstrument = true;
        probe.baseNote = instrument.basenote;
        // SF_INSTRUMENT has room for 16 loops.
        for (int i = 0; i < instrument.loop_count && i < 16; ++i)
            probe.loops.push_back ({ instrument.loops[i].mode, instrument.loops[i].start, instrument.loops[i].end });
    }

    sf_close (handle);
    return probe;
}

int sndfileSubtypePcm16() { return SF_FORMAT_PCM_16; }
int sndfileSubtypePcm24() { return SF_FORMAT_PCM_24; }
int sndfileLoopForward() { return SF_LOOP_FORWARD; }
