/*
 * Parses Core Audio Format files and decodes their linear PCM audio. parse walks the chunks,
 * gathering the description, the audio position and the loop data, and judges the sample format
 * only after the walk, so it does not rely on the description coming first. createReaderFor hands
 * the resulting Layout to a CafReader, which seeks and converts blocks on demand, while
 * describeProblem runs the same parse for its error text alone.
 */
#include "platform/CafAudioFormat.h"

#include <cmath>
#include <map>

namespace
{
constexpr const char* cafFormatName = "CAF file";

// Packs four characters in file order into one number, so that chunk types compare as integers:
// "caff" gives 0x63616666. The name needs at least four characters.
juce::uint32 tag (const char* name) noexcept { return juce::ByteOrder::bigEndianInt (name); }

// Turns a tag back into text for error messages. Bytes outside printable ASCII become "?", so a
// damaged type still gives a readable message.
juce::String tagText (juce::uint32 value)
{
    juce::String s;

    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = (char) ((value >> shift) & 0xff);
        s << (c >= 32 && c < 127 ? juce::String::charToString (c) : juce::String ("?"));
    }

    return s;
}

// Big-endian reads from a bounded block of chunk data.
struct BlockReader
{
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;

    // The read methods do no bounds check of their own, so a caller must ask here first. With size
    // 28 and pos 8 there are 20 bytes left and has (28) is false; clamping pos keeps the
    // subtraction from wrapping below zero.
    bool has (size_t n) const noexcept { return n <= size - std::min (pos, size); }
    juce::uint32 u32() noexcept { auto v = juce::ByteOrder::bigEndianInt (data + pos); pos += 4; return v; }
    juce::uint8 u8() noexcept { return data[pos++]; }

    double f64() noexcept
    {
        const auto bits = juce::ByteOrder::bigEndianInt64 (data + pos);
        pos += 8;
        double d;
        // Copying the bits avoids the aliasing and alignment trouble of reading them through a
        // cast pointer.
        std::memcpy (&d, &bits, sizeof (d));
        return d;
    }

    float f32() noexcept
    {
        const auto bits = u32();
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }
};

struct Marker
{
    juce::uint32 type = 0;
    // A frame number that may have a fraction; framePosition checks and rounds it.
    double position = 0.0;
};

// Type 4, position 8, id 4, SMPTE time 8 and channel 4 bytes.
constexpr size_t markerBytes = 28;

// Reads one marker and moves on by 28 bytes. With fewer left it returns false and leaves m
// unchanged, which ends the callers' loops.
bool readMarker (BlockReader& r, Marker& m)
{
    if (! r.has (markerBytes))
        return false;

    m.type = r.u32();
    m.position = r.f64();
    r.pos += 4 + 8 + 4; // marker id, SMPTE time, channel
    return true;
}

struct Region
{
    juce::uint32 id = 0;
    juce::uint32 flags = 0;
    std::vector<Marker> markers;
};

// Gathers the loop data of separate chunks, which may come in any order, until addLoopMetadata
// picks from it. The optionals tell a missing instrument chunk from one that stores note 0 or
// region 0.
struct LoopMetadata
{
    std::optional<float> baseNote;
    std::optional<juce::uint32> sustainRegion;
    std::vector<Marker> markers;     // from `mark` and every region
    std::vector<Region> regions;
};

void parseMarkChunk (BlockReader r, LoopMetadata& meta)
{
    if (! r.has (8))
        return;

    r.u32(); // SMPTE time type
    const auto count = r.u32();
    Marker m;

    // Ends at the stored count or when the block runs out, whichever comes first, so an overstated
    // count cannot lead to reads past the block.
    for (juce::uint32 i = 0; i < count && readMarker (r, m); ++i)
        meta.markers.push_back (m);
}

void parseRegionChunk (BlockReader r, LoopMetadata& meta)
{
    if (! r.has (8))
        return;

    r.u32(); // SMPTE time type
    const auto count = r.u32();

    // The 12 bytes are a region's fixed part: id, flags and marker count. Its markers follow
    // directly, so they must be consumed before the next region can be read.
    for (juce::uint32 i = 0; i < count && r.has (12); ++i)
    {
        Region region;
        region.id = r.u32();
        region.flags = r.u32();
        const auto numMarkers = r.u32();
        Marker m;

        for (juce::uint32 k = 0; k < numMarkers && readMarker (r, m); ++k)
        {
            // Stored twice on purpose: the region's own list serves the lookup through the sustain
            // region, the shared list serves searches by marker type alone.
            region.markers.push_back (m);
            meta.markers.push_back (m);
        }

        meta.regions.push_back (std::move (region));
    }
}

void parseInstrumentChunk (BlockReader r, LoopMetadata& meta)
{
    // The base note is read from byte 0 and the sustain region from byte 16; a chunk under 28
    // bytes is ignored as a whole.
    if (! r.has (28))
        return;

    meta.baseNote = r.f32();
    r.pos += 4 + 4 + 4; // key and velocity range, gain, start region
    meta.sustainRegion = r.u32();
}

// Gives no value for a missing marker or a position that is NaN, infinite, negative or above
// 0x7fffffff. The range is checked before rounding because llround has no defined result for a
// number that does not fit. A position of 1000.5 becomes 1001.
std::optional<juce::int64> framePosition (const Marker* m)
{
    if (m == nullptr || ! std::isfinite (m->position) || m->position < 0.0 || m->position > (double) 0x7fffffff)
        return std::nullopt;

    return (juce::int64) std::llround (m->position);
}

// Returns the first marker of the type in list order, or null. The pointer refers into the given
// vector and lasts only as long as that stays unchanged.
const Marker* findMarker (const std::vector<Marker>& markers, const char* type)
{
    for (const auto& m : markers)
        if (m.type == tag (type))
            return &m;

    return nullptr;
}

// Writes the note and loop under the metadata keys that JUCE's WAV reader also uses. Loop sources
// are tried in a fixed order: sustain-loop markers anywhere, then the bounds of the sustain region
// if its loop flag is set, then release-loop markers. With no complete pair, no loop keys are
// written.
void addLoopMetadata (const LoopMetadata& meta, juce::StringPairArray& out)
{
    // The note may carry a fraction, which is rounded away: 60.4 is written as 60.
    if (meta.baseNote && std::isfinite (*meta.baseNote))
        out.set ("MidiUnityNote", juce::String (juce::jlimit (0, 127, (int) std::lround (*meta.baseNote))));

    juce::int64 loopStart = 0, loopEnd = 0;

    // Assigns both ends or neither, so a start marker without a usable end leaves the next source
    // its chance.
    auto takePair = [&] (const std::vector<Marker>& markers, const char* begin, const char* end)
    {
        const auto s = framePosition (findMarker (markers, begin));
        const auto e = framePosition (findMarker (markers, end));

        if (! s || ! e)
            return false;

        loopStart = *s;
        loopEnd = *e;
        return true;
    };

    bool found = takePair (meta.markers, "slbg", "slen");

    if (! found && meta.sustainRegion)
    {
        constexpr juce::uint32 loopEnabled = 1;

        // A matching region without both markers leaves found false, so a later region with the
        // same id is still tried.
        for (const auto& region : meta.regions)
            if (! found && region.id == *meta.sustainRegion && (region.flags & loopEnabled) != 0)
                found = takePair (region.markers, "rbeg", "rend");
    }

    if (! found)
        found = takePair (meta.markers, "rlbg", "rlen");

    if (found)
    {
        out.set ("Loop0Start", juce::String (loopStart));
        out.set ("Loop0End", juce::String (loopEnd));
    }
}

// Reads frames at random positions from the stream, which the base class owns and deletes. It
// expects a Layout accepted by parse, since it repeats none of those checks.
class CafReader final : public juce::AudioFormatReader
{
public:
    CafReader (juce::InputStream* in, const CafAudioFormat::Layout& l)
        : juce::AudioFormatReader (in, cafFormatName), layout (l)
    {
        sampleRate = l.sampleRate;
        bitsPerSample = (unsigned int) l.bitsPerSample;
        lengthInSamples = l.numFrames;
        numChannels = (unsigned int) l.numChannels;
        // Tells JUCE that the int buffers filled by readSamples really hold floats; the
        // conversions below must write the matching type.
        usesFloatingPointData = l.isFloat;
        metadataValues = l.metadata;
        // Stereo at 24 bits gives 2 * 3 = 6 bytes.
        bytesPerFrame = l.numChannels * (l.bitsPerSample / 8);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // When the request runs past the end, this clears the destination and lowers numSamples to
        // the frames available. That can be zero or negative, hence the check that follows.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        if (! input->setPosition (layout.audioStart + startSampleInFile * bytesPerFrame))
            return false;

        constexpr int blockFrames = 4096;
        // Working in blocks bounds the scratch memory whatever the request: 16-bit stereo needs
        // 4096 * 4 = 16384 bytes.
        scratch.ensureSize ((size_t) (blockFrames * bytesPerFrame));

        while (numSamples > 0)
        {
            const auto frames = std::min (numSamples, blockFrames);
            const auto wanted = frames * bytesPerFrame;
            const auto got = input->read (scratch.getData(), wanted);

            // A short read is filled up with zero bytes, which decode as silence in these formats.
            // The count can be negative on failure, so it is raised to 0 before it serves as an
            // offset.
            if (got < wanted)
                juce::zeromem (juce::addBytesToPointer (scratch.getData(), std::max (got, 0)), (size_t) (wanted - std::max (got, 0)));

            convert (destChannels, numDestChannels, startOffsetInDestBuffer, frames);
            startOffsetInDestBuffer += frames;
            numSamples -= frames;
        }

        return true;
    }

private:
    // Float32 stays float and the integer types widen to Int32, in line with
    // usesFloatingPointData.
    template <typename Source, typename Endianness>
    void convertWith (int* const* dest, int numDest, int offset, int frames)
    {
        using Dest = std::conditional_t<std::is_same_v<Source, juce::AudioData::Float32>, juce::AudioData::Float32, juce::AudioData::Int32>;
        ReadHelper<Dest, Source, Endianness>::read (dest, offset, numDest, scratch.getData(), layout.numChannels, frames);
    }

    template <typename Endianness>
    void convertFor (int* const* dest, int numDest, int offset, int frames)
    {
        if (layout.isFloat)
        {
            // parse admits only 32 and 64 bits for floats, so the other branch means doubles.
            if (layout.bitsPerSample == 32)
                convertWith<juce::AudioData::Float32, Endianness> (dest, numDest, offset, frames);
            else
                convertDoubles (dest, numDest, offset, frames);

            return;
        }

        switch (layout.bitsPerSample)
        {
            case 8:  convertWith<juce::AudioData::Int8, Endianness> (dest, numDest, offset, frames); break;
            case 16: convertWith<juce::AudioData::Int16, Endianness> (dest, numDest, offset, frames); break;
            case 24: convertWith<juce::AudioData::Int24, Endianness> (dest, numDest, offset, frames); break;
            // Only 32 bits can arrive here, because parse rejects other integer depths.
            default: convertWith<juce::AudioData::Int32, Endianness> (dest, numDest, offset, frames); break;
        }
    }

    void convert (int* const* dest, int numDest, int offset, int frames)
    {
        if (layout.littleEndian)
            convertFor<juce::AudioData::LittleEndian> (dest, numDest, offset, frames);
        else
            convertFor<juce::AudioData::BigEndian> (dest, numDest, offset, frames);
    }

    // JUCE has no 64-bit float sample type: narrow by hand.
    void convertDoubles (int* const* dest, int numDest, int offset, int frames)
    {
        const auto* bytes = static_cast<const juce::uint8*> (scratch.getData());

        for (int ch = 0; ch < numDest; ++ch)
        {
            auto* out = reinterpret_cast<float*> (dest[ch]);

            // A null channel pointer marks a channel the caller does not want.
            if (out == nullptr)
                continue;

            for (int i = 0; i < frames; ++i)
            {
                // Destination channels the file does not have are filled with silence rather than
                // left with old content.
                if (ch >= layout.numChannels)
                {
                    out[offset + i] = 0.0f;
                    continue;
                }

                // Samples are interleaved: in a stereo file a frame takes 16 bytes, so frame 3 of
                // channel 1 starts at 3 * 16 + 8 = 56.
                const auto* p = bytes + (size_t) (i * bytesPerFrame + ch * 8);
                const auto bits = layout.littleEndian ? juce::ByteOrder::littleEndianInt64 (p) : juce::ByteOrder::bigEndianInt64 (p);
                double d;
                std::memcpy (&d, &bits, sizeof (d));
                out[offset + i] = (float) d;
            }
        }
    }

    CafAudioFormat::Layout layout;
    int bytesPerFrame = 0;
    juce::MemoryBlock scratch;
};
} // namespace

CafAudioFormat::CafAudioFormat() : juce::AudioFormat (cafFormatName, ".caf") {}

juce::Array<int> CafAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
}

juce::Array<int> CafAudioFormat::getPossibleBitDepths()
{
    return { 8, 16, 24, 32 };
}

// Returns the layout, or no value with the reason in error. Either way the stream is moved back to
// where it stood, so the caller can go on using it. On success error is left untouched.
std::optional<CafAudioFormat::Layout> CafAudioFormat::parse (juce::InputStream& in, juce::String& error)
{
    const auto start = in.getPosition();
    const auto total = in.getTotalLength();

    auto fail = [&] (const juce::String& why) -> std::optional<Layout>
    {
        error = why;
        in.setPosition (start);
        return std::nullopt;
    };

    // The chunk bounds below are measured against the total length, so a stream that cannot tell
    // it is refused.
    if (total < 0)
        return fail ("CAF stream has no known length");

    juce::uint8 header[8];

    if (total - start < 8 || in.read (header, 8) != 8 || juce::ByteOrder::bigEndianInt (header) != tag ("caff"))
        return fail ("not a CAF file");

    if (juce::ByteOrder::bigEndianShort (header + 4) != 1)
        return fail ("unsupported CAF version " + juce::String (juce::ByteOrder::bigEndianShort (header + 4)));

    Layout layout;
    bool haveDescription = false;
    juce::uint32 formatId = 0, formatFlags = 0, bytesPerPacket = 0, framesPerPacket = 0, channels = 0, bits = 0;
    std::optional<juce::int64> dataStart, dataBytes;
    LoopMetadata loopMetadata;

    // Each pass seeks to pos itself, so a chunk body may be read in part or skipped. Even an empty
    // chunk advances pos by its 12 header bytes, so the walk always ends.
    for (auto pos = start + 8; pos < total;)
    {
        juce::uint8 chunkHeader[12];

        if (total - pos < 12 || ! in.setPosition (pos) || in.read (chunkHeader, 12) != 12)
            return fail ("truncated CAF chunk header");

        const auto type = juce::ByteOrder::bigEndianInt (chunkHeader);
        const auto size = (juce::int64) juce::ByteOrder::bigEndianInt64 (chunkHeader + 4);
        const auto bodyStart = pos + 12;

        // Has to come before the check for negative sizes, which would reject the -1.
        if (type == tag ("data") && size == -1)
        {
            // Size unknown: the audio runs to the end of the file and this is the last chunk.
            if (total - bodyStart < 4)
                return fail ("truncated CAF data chunk");

            // The first four bytes of the chunk are an edit count, not audio.
            dataStart = bodyStart + 4;
            dataBytes = total - bodyStart - 4;
            break;
        }

        // Compared by subtraction because bodyStart + size could overflow for a huge size.
        if (size < 0 || size > total - bodyStart)
            return fail ("CAF chunk '" + tagText (type) + "' runs past the end of the file");

        if (type == tag ("desc"))
        {
            juce::uint8 d[32];

            // Eight bytes of sample rate and six 32-bit fields make 32; anything beyond is skipped
            // by the next seek.
            if (size < 32 || in.read (d, 32) != 32)
                return fail ("CAF audio description is too short");

            double rate;
            const auto rateBits = juce::ByteOrder::bigEndianInt64 (d);
            std::memcpy (&rate, &rateBits, sizeof (rate));
            layout.sampleRate = rate;
            formatId = juce::ByteOrder::bigEndianInt (d + 8);
            formatFlags = juce::ByteOrder::bigEndianInt (d + 12);
            bytesPerPacket = juce::ByteOrder::bigEndianInt (d + 16);
            framesPerPacket = juce::ByteOrder::bigEndianInt (d + 20);
            channels = juce::ByteOrder::bigEndianInt (d + 24);
            bits = juce::ByteOrder::bigEndianInt (d + 28);
            haveDescription = true;
        }
        else if (type == tag ("data"))
        {
            if (size < 4)
                return fail ("truncated CAF data chunk");

            dataStart = bodyStart + 4;
            // A chunk of 1004 bytes holds 1000 bytes of audio after its edit count.
            dataBytes = size - 4;
        }
        else if (type == tag ("inst") || type == tag ("mark") || type == tag ("regn"))
        {
            // Loop metadata is small; an oversized chunk is skipped rather than loaded.
            constexpr juce::int64 largestMetadataChunk = 1 << 20;

            // The limit of 1,048,576 bytes also keeps the casts of size to int below within range.
            if (size <= largestMetadataChunk)
            {
                juce::MemoryBlock block ((size_t) size);

                if (in.read (block.getData(), (int) size) != (int) size)
                    return fail ("truncated CAF chunk '" + tagText (type) + "'");

                // The reader only views the block. The parse functions copy the values out, so the
                // block can go at the end of this scope.
                BlockReader reader { static_cast<const juce::uint8*> (block.getData()), block.getSize() };

                if (type == tag ("inst"))
                    parseInstrumentChunk (reader, loopMetadata);
                else if (type == tag ("mark"))
                    parseMarkChunk (reader, loopMetadata);
                else
                    parseRegionChunk (reader, loopMetadata);
            }
        }

        pos = bodyStart + size;
    }

    if (! haveDescription)
        return fail ("CAF file has no audio description");

    // Tested before the bit depth and packet size, which compressed formats fill differently, so
    // that such a file gets the message that tells the user what to do.
    if (formatId != tag ("lpcm"))
        return fail ("compressed CAF audio ('" + tagText (formatId) + "') is not supported; convert the file to linear PCM");

    constexpr juce::uint32 isFloat = 1, isLittleEndian = 2;
    layout.isFloat = (formatFlags & isFloat) != 0;
    layout.littleEndian = (formatFlags & isLittleEndian) != 0;

    const bool bitsSupported = layout.isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

    if (! bitsSupported)
        return fail ("unsupported CAF sample format: " + juce::String (bits) + "-bit " + (layout.isFloat ? "float" : "integer"));

    if (channels < 1 || channels > 256)
        return fail ("unsupported CAF channel count " + juce::String (channels));

    // Accepts only tightly packed frames: two channels of 24 bits need packets of exactly 6 bytes.
    // Together with the checks above, this also guarantees a non-zero divisor for the frame count.
    if (framesPerPacket != 1 || bytesPerPacket != channels * (bits / 8))
        return fail ("unsupported CAF packet layout");

    if (! std::isfinite (layout.sampleRate) || layout.sampleRate <= 0.0 || layout.sampleRate > 10'000'000.0)
        return fail ("invalid CAF sample rate");

    if (! dataStart)
        return fail ("CAF file has no audio data chunk");

    layout.numChannels = (int) channels;
    layout.bitsPerSample = (int) bits;
    layout.audioStart = *dataStart;
    // The division drops an incomplete last frame: 1003 bytes at 4 bytes a frame give 250 frames.
    layout.numFrames = *dataBytes / (juce::int64) bytesPerPacket;
    addLoopMetadata (loopMetadata, layout.metadata);

    in.setPosition (start);
    return layout;
}

// Empty when parse accepts the stream, since error is then never set.
juce::String CafAudioFormat::describeProblem (juce::InputStream& stream)
{
    juce::String error;
    parse (stream, error);
    return error;
}

// On success the reader takes over the stream. On failure the stream is deleted only if the flag
// asks for it; otherwise it stays with the caller, back at its starting position.
juce::AudioFormatReader* CafAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    juce::String error;

    if (auto layout = parse (*sourceStream, error))
        return new CafReader (sourceStream, *layout);

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
