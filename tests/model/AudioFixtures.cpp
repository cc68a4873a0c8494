/*
 * Creates audio files for the tests and reads them back without the loader under test. The
 * libsndfile helpers write and read whole files. The chunk builders return raw bytes that riffWave
 * and aiffForm place between the format and sample chunks, with container() adding the sizes and
 * padding for either byte order. The builders write the values they are given without checking
 * them, which lets tests store out-of-range notes and loops; writeFile then puts the bytes on
 * disk.
 */
#include "AudioFixtures.h"
#include "support/OutsidePrograms.h"

#include <sndfile.h>

#include <cstring>

namespace fixtures
{
bool writeWithSndfile (const juce::File& file, int format, int channels, int sampleRate, int frames,
                       std::optional<Instrument> instrument)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;

    auto* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (sf == nullptr)
        return false;

    // The instrument has to be set before the first samples are written, because libsndfile puts
    // it in the header ahead of the audio.
    if (instrument)
    {
        SF_INSTRUMENT inst {};
        inst.basenote = (char) instrument->baseNote;
        inst.key_lo = 0;
        inst.key_hi = 127;
        inst.velocity_lo = 1;
        inst.velocity_hi = 127;
        inst.loop_count = 1;
        inst.loops[0].mode = SF_LOOP_FORWARD;
        inst.loops[0].start = instrument->loopStart;
        inst.loops[0].end = instrument->loopEnd;
        sf_command (sf, SFC_SET_INSTRUMENT, &inst, sizeof (inst));
    }

    std::vector<float> samples ((size_t) (frames * channels));

    // The pattern differs between channels, so swapped channels are noticed: frame 0 is -100/128
    // in channel 0 and -89/128 in channel 1. Values stay between -0.78 and 0.78 and do not clip.
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples[(size_t) (i * channels + ch)] = (float) (((i * 37 + ch * 11) % 200) - 100) / 128.0f;

    const auto written = sf_writef_float (sf, samples.data(), frames);
    // Closing finishes the file, so callers can open it as soon as this function returns.
    sf_close (sf);
    return written == frames;
}

std::optional<Instrument> readInstrumentWithSndfile (const juce::File& file)
{
    SF_INFO info {};
    auto* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (sf == nullptr)
        return std::nullopt;

    SF_INSTRUMENT inst {};
    // An instrument without loops counts as none, since the caller would otherwise read an unset
    // first loop.
    const bool ok = sf_command (sf, SFC_GET_INSTRUMENT, &inst, sizeof (inst)) == SF_TRUE && inst.loop_count > 0;
    sf_close (sf);

    if (! ok)
        return std::nullopt;

    return Instrument { inst.basenote, inst.loops[0].start, inst.loops[0].end };
}

// Returns interleaved samples. If the file cannot be opened the result is empty and channels keeps
// its old value, so callers set it to 0 first and check it afterwards.
std::vector<float> readSamplesWithSndfile (const juce::File& file, int& channels)
{
    SF_INFO info {};
    auto* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (sf == nullptr)
        return {};

    // Integer data is scaled by 2^-(bits-1), as JUCE does.
    sf_command (sf, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    std::vector<float> samples ((size_t) (info.frames * info.channels));
    sf_readf_float (sf, samples.data(), info.frames);
    sf_close (sf);
    channels = info.channels;
    return samples;
}

bool runProgram (const juce::StringArray& arguments)
{
    juce::ChildProcess process;

    if (! testing_support::startProgram (process, arguments, 0))
        return false;

    // Succeeds when the program ends within 60 seconds with exit code 0; a timeout and an error
    // code both give false.
    return process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

namespace
{
juce::MemoryBlock container (const char* form, const char* type, const std::vector<RawChunk>& chunks, bool bigEndian)
{
    Bytes body;
    body.tag (type);

    for (const auto& c : chunks)
    {
        body.tag (c.id.c_str());
        // A claimed size replaces the real one in the chunk header alone. The body is still
        // written whole, and the size of the outer form counts the real bytes.
        const auto size = c.claimedSize.value_or ((juce::uint32) c.body.getSize());
        bigEndian ? body.be32 (size) : body.le32 (size);
        body.raw (c.body);

        // Chunks start at even offsets. The padding byte is not part of the chunk's own size: a
        // body of 3 bytes states 3 and takes up 4.
        if (c.body.getSize() % 2 == 1)
            body.u8 (0);
    }

    Bytes file;
    file.tag (form);
    // The outer size covers the type tag and the chunks but not the 8 bytes of form tag and size
    // in front of them.
    bigEndian ? file.be32 ((juce::uint32) body.size()) : file.le32 ((juce::uint32) body.size());
    file.raw (body.block());
    return file.block();
}
} // namespace

juce::MemoryBlock riffWave (const std::vector<RawChunk>& chunks, int frames)
{
    Bytes fmt;
    // The fields depend on each other: mono 16-bit makes 2 bytes per frame, and 44100 x 2 gives
    // the 88200 bytes per second.
    fmt.le16 (1).le16 (1).le32 (44100).le32 (88200).le16 (2).le16 (16);

    std::vector<RawChunk> all { { "fmt ", fmt.block(), {} } };
    all.insert (all.end(), chunks.begin(), chunks.end());
    all.push_back ({ "data", Bytes().zeros ((size_t) frames * 2).block(), {} });
    return container ("RIFF", "WAVE", all, false);
}

juce::MemoryBlock aiffForm (const std::vector<RawChunk>& chunks, int frames)
{
    // COMM: channels, frames, bits, 80-bit extended 44100.
    Bytes comm;
    comm.be16 (1).be32 ((juce::uint32) frames).be16 (16);
    const juce::uint8 rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.out.write (rate44100, 10);

    Bytes ssnd;
    // Two zero words, offset and block size, come before the samples and count towards the chunk
    // size.
    ssnd.be32 (0).be32 (0).zeros ((size_t) frames * 2);

    std::vector<RawChunk> all { { "COMM", comm.block(), {} } };
    all.insert (all.end(), chunks.begin(), chunks.end());
    all.push_back ({ "SSND", ssnd.block(), {} });
    return container ("FORM", "AIFF", all, true);
}

juce::MemoryBlock markChunk (const std::vector<AiffMarker>& markers)
{
    Bytes b;
    b.be16 ((int) markers.size());

    for (const auto& m : markers)
    {
        b.be16 (m.id).be32 (m.position).u8 ((int) m.name.size());
        b.out.write (m.name.data(), m.name.size());

        // The length byte and the name together must take an even number of bytes, so an even name
        // needs the padding. An empty name takes 2 bytes and its marker 8.
        if (m.name.size() % 2 == 0)
            b.u8 (0);
    }

    return b.block();
}

// Without a release loop the chunk ends after 14 bytes; with one it has 20.
juce::MemoryBlock instChunk (int baseNote, AiffLoop sustain, std::optional<AiffLoop> release)
{
    Bytes b;
    b.u8 (baseNote).u8 (0).u8 (0).u8 (127).u8 (1).u8 (127).be16 (0);
    b.be16 (sustain.playMode).be16 (sustain.beginId).be16 (sustain.endId);

    if (release)
        b.be16 (release->playMode).be16 (release->beginId).be16 (release->endId);

    return b.block();
}

// The fixed part is 36 bytes and each loop adds 24. The end is stored as given, so callers pass
// the last frame played, not the exclusive end.
juce::MemoryBlock smplChunk (juce::uint32 unityNote, const std::vector<std::pair<juce::uint32, juce::uint32>>& loops)
{
    Bytes b;
    b.le32 (0).le32 (0).le32 (22675).le32 (unityNote).le32 (0).le32 (0).le32 (0);
    b.le32 ((juce::uint32) loops.size()).le32 (0);

    for (const auto& [start, end] : loops)
        b.le32 (0).le32 (0).le32 (start).le32 (end).le32 (0).le32 (0);

    return b.block();
}

bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace fixtures
