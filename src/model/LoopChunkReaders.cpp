/*
 * Reads root notes and loop points from the chunks of WAV, AIFF and FLAC files, and checks whether
 * a file's chunk layout is one that JUCE's audio readers can take. The small field readers at the
 * top report a short read as no value, and the rest builds on that. WAV and AIFF lookups pass a
 * visitor to walkChunks, while FLAC has its own walk over metadata blocks and shares the "smpl"
 * parsers with WAV. inspectChunkLayout walks by itself, because it also handles RF64 sizes, words
 * the problem it finds and measures audio that is cut off. The walks return to computed offsets,
 * so a parser may leave the stream anywhere.
 */
#include "model/LoopChunkReaders.h"

#include "platform/RegularFile.h"

#include <functional>
#include <map>

namespace
{
// Consumes the four bytes even when they do not match, so a caller that wants to try another tag
// must keep the bytes or seek back.
bool readTag (juce::InputStream& in, const char* expected)
{
    char tag[4] {};

    if (in.read (tag, 4) != 4)
        return false;

    return std::memcmp (tag, expected, 4) == 0;
}

std::optional<juce::uint32> readUInt32 (juce::InputStream& in, bool bigEndian)
{
    juce::uint8 b[4];

    if (in.read (b, 4) != 4)
        return std::nullopt;

    return bigEndian ? juce::ByteOrder::bigEndianInt (b) : juce::ByteOrder::littleEndianInt (b);
}

std::optional<juce::uint16> readUInt16BigEndian (juce::InputStream& in)
{
    juce::uint8 b[2];

    if (in.read (b, 2) != 2)
        return std::nullopt;

    return juce::ByteOrder::bigEndianShort (b);
}

std::optional<juce::uint8> readByte (juce::InputStream& in)
{
    juce::uint8 b;

    if (in.read (&b, 1) != 1)
        return std::nullopt;

    return b;
}

// One chunk header as read from the file: dataStart is the first byte after the 8-byte header, and
// size counts neither that header nor the pad byte.
struct Chunk
{
    char id[4];
    juce::int64 dataStart;
    juce::uint32 size;

    bool is (const char* name) const { return std::memcmp (id, name, 4) == 0; }
};

// Walks the chunks of an IFF-style body from the stream's position. The
// visitor returns true when it has its result. Chunks that claim to run past
// the end of the file end the walk.
void walkChunks (juce::InputStream& in, bool bigEndian, const std::function<bool (const Chunk&)>& visit)
{
    const auto total = in.getTotalLength();

    while (! in.isExhausted())
    {
        // A header takes 8 bytes, four for the id and four for the size; a shorter remainder
        // cannot hold one.
        if (total < in.getPosition() + 8)
            return;

        Chunk chunk {};

        if (in.read (chunk.id, 4) != 4)
            return;

        const auto size = readUInt32 (in, bigEndian);

        if (! size)
            return;

        chunk.size = *size;
        chunk.dataStart = in.getPosition();

        // Computed in 64 bits, because a size near 0xffffffff would wrap around in 32 and appear
        // to fit.
        if (total < chunk.dataStart + (juce::int64) chunk.size)
            return;

        if (visit (chunk))
            return;

        // Chunks start on even offsets, so an odd size is followed by a pad byte: size 5 moves on
        // by 6. Seeking from dataStart makes it irrelevant how much the visitor has read.
        if (! in.setPosition (chunk.dataStart + (juce::int64) chunk.size + (chunk.size & 1)))
            return;
    }
}

// The order of the calls is the layout of the header. The RIFF size is read only to step over it,
// and success leaves the stream at byte 12, where the first chunk begins.
bool openRiffWave (juce::InputStream& in)
{
    return readTag (in, "RIFF") && readUInt32 (in, false).has_value() && readTag (in, "WAVE");
}

std::optional<int> unityNoteFromSmpl (juce::InputStream& in, juce::int64 dataStart, juce::uint32 size)
{
    if (size < 20 || ! in.setPosition (dataStart + 12))
        return std::nullopt;

    // The unity note is the 32-bit field at byte 12. Its low byte is kept and capped: 0x13c gives
    // 60 and 200 gives 127.
    if (auto note = readLittleEndianUInt32 (in))
        return std::min ((int) (*note & 0xff), 127);

    return std::nullopt;
}

std::optional<std::pair<juce::uint32, juce::uint32>> firstLoopFromSmpl (juce::InputStream& in, juce::int64 dataStart, juce::uint32 size)
{
    // The loop count stands at byte 28 and the first loop record at byte 36. That record begins
    // with an id and a type of four bytes each, so start and end lie at 44 and 48, and the chunk
    // needs 52 bytes to hold both.
    if (size < 44 || ! in.setPosition (dataStart + 28))
        return std::nullopt;

    const auto count = readLittleEndianUInt32 (in);

    if (! count || *count == 0 || size < 52 || ! in.setPosition (dataStart + 44))
        return std::nullopt;

    const auto start = readLittleEndianUInt32 (in);
    const auto end = readLittleEndianUInt32 (in);

    // The two values are handed on as stored; neither their order nor the length of the audio is
    // checked here.
    if (start && end)
        return std::make_pair (*start, *end);

    return std::nullopt;
}

juce::String chunkIdText (const char* id)
{
    juce::String text;

    // Bytes that are not printable ASCII become "?", because a damaged file can have anything in
    // the id and the text ends up in a message.
    for (int i = 0; i < 4; ++i)
        text << (id[i] >= 32 && id[i] < 127 ? juce::String::charToString (id[i]) : juce::String ("?"));

    return text;
}

// JUCE's AIFF reader reads as many markers (MARK) or comments (COMT) as the
// chunk's count declares, on past the chunk's end: a count of 65,535 in a few
// bytes costs seconds. The count must fit the chunk with every entry at its
// smallest (a marker: id, position and an empty name, 7 bytes; a comment:
// time, marker id and an empty text, 8 bytes), so the reader's work stays
// within the bytes the file holds.
bool aiffCountFitsItsChunk (juce::InputStream& in, juce::int64 dataStart, juce::int64 length, int smallestEntry)
{
    if (length < 2 || ! in.setPosition (dataStart))
        return false;

    const auto count = readUInt16BigEndian (in);
    // The two bytes taken off are the count itself. A MARK chunk of 30 bytes leaves 28, room for
    // four markers of 7 bytes, so a declared count of 5 needs 35 and is refused.
    return count && (juce::int64) *count * smallestEntry <= length - 2;
}

// JUCE reads an INST chunk whole into memory; the chunk itself is 20 bytes.
constexpr juce::int64 largestAiffInstChunk = 1 << 16;

// Whether JUCE's WAV reader can describe the channels a "fmt " chunk
// declares. It reads the count as a signed 16-bit number widened to unsigned
// (fields past a short chunk come from the bytes after it), takes the mask of
// WAVE_FORMAT_EXTENSIBLE (a chunk of 40 bytes or more) as a signed 32-bit
// number whose magnitude's bits name channels, and numbers the channels the
// mask leaves unnamed from discreteChannel0 (128): past 255 the channel type
// is no value of its enum, undefined behaviour in the reader's constructor.
bool wavChannelsFitTheReader (juce::InputStream& in, juce::int64 dataStart, juce::int64 length)
{
    // Filled with zeros so that fields missing at the end of the file read as 0 instead of
    // leftover memory.
    juce::uint8 fields[24] {};
    in.setPosition (dataStart);
    in.read (fields, (int) sizeof (fields));
    const auto format = juce::ByteOrder::littleEndianShort (fields);
    // The chain of casts repeats the reader's sign extension: a stored 0x8000 becomes 0xffff8000,
    // not 32768.
    const auto channels = (juce::uint32) (juce::int32) (juce::int16) juce::ByteOrder::littleEndianShort (fields + 2);
    if (channels > (juce::uint32) maximumAudioFileChannels)
        return false;
    if (format != 0xfffe || length < 40)
        return true;

    const auto mask = (juce::int32) juce::ByteOrder::littleEndianInt (fields + 20);
    // Subtracting in unsigned arithmetic gives the magnitude even for the lowest 32-bit value,
    // whose signed negation would overflow. A mask of -1 has magnitude 1 and so names one channel.
    const auto magnitude = mask < 0 ? 0u - (juce::uint32) mask : (juce::uint32) mask;
    const auto named = (juce::uint32) juce::countNumberOfBits (magnitude);
    if (named >= channels || (channels <= 2 && mask == 0))
        return true;
    // The numbers from 128 to 255 make 128 places: with two channels named by the mask, 130
    // channels leave 128 and fit here, while 131 do not.
    constexpr juce::uint32 unnamedTheReaderNumbers = 128;
    return channels - named <= unnamedTheReaderNumbers;
}

// The defaults stand for "no loop": play mode 0 is rejected below, and -1 can match no marker,
// since marker ids are read as unsigned 16-bit numbers.
struct LoopDescriptor
{
    int playMode = 0;
    int beginId = -1;
    int endId = -1;
};

std::optional<LoopDescriptor> readLoopDescriptor (juce::InputStream& in)
{
    // All three fields are read before the check, so a complete descriptor moves the stream on by
    // 6 bytes, to the next one.
    const auto mode = readUInt16BigEndian (in);
    const auto begin = readUInt16BigEndian (in);
    const auto end = readUInt16BigEndian (in);

    if (mode && begin && end)
        return LoopDescriptor { *mode, *begin, *end };

    return std::nullopt;
}
} // namespace

std::optional<juce::uint32> readLittleEndianUInt32 (juce::InputStream& stream)
{
    return readUInt32 (stream, false);
}

std::optional<int> readWavUnityNote (const juce::File& file)
{
    if (! isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk() || ! openRiffWave (in))
        return std::nullopt;

    std::optional<int> result;

    walkChunks (in, false, [&] (const Chunk& chunk)
    {
        if (chunk.is ("smpl"))
            result = unityNoteFromSmpl (in, chunk.dataStart, chunk.size);

        // The walk stops at the first "smpl" chunk that yields a note; one that is too short
        // leaves the result empty and the search goes on.
        return result.has_value();
    });

    return result;
}

std::optional<std::pair<juce::uint32, juce::uint32>> readWavFirstSmplLoop (const juce::File& file)
{
    if (! isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk() || ! openRiffWave (in))
        return std::nullopt;

    std::optional<std::pair<juce::uint32, juce::uint32>> result;

    walkChunks (in, false, [&] (const Chunk& chunk)
    {
        // A "smpl" chunk that declares no loop also leaves the result empty, so a later one can
        // still supply it.
        if (chunk.is ("smpl"))
            result = firstLoopFromSmpl (in, chunk.dataStart, chunk.size);

        return result.has_value();
    });

    return result;
}

AiffLoopInfo readAiffLoopAndRoot (const juce::File& file)
{
    AiffLoopInfo info;

    if (! isRegularFile (file))
        return info;
    juce::FileInputStream in (file);

    if (! in.openedOk() || ! readTag (in, "FORM") || ! readUInt32 (in, true))
        return info;

    {
        char form[4] {};

        if (in.read (form, 4) != 4 || (std::memcmp (form, "AIFF", 4) != 0 && std::memcmp (form, "AIFC", 4) != 0))
            return info;
    }

    // Loops refer to markers by id, and the two chunks may come in either order, so both are
    // collected during the walk and matched after it.
    std::map<int, int> markers;
    LoopDescriptor sustain, release;

    walkChunks (in, true, [&] (const Chunk& chunk)
    {
        const auto chunkEnd = chunk.dataStart + (juce::int64) chunk.size;

        if (chunk.is ("MARK"))
        {
            const auto count = readUInt16BigEndian (in);

            // Stops at the declared count or at the chunk's end, whichever comes first, so a false
            // count does not lead far into the next chunk.
            for (int i = 0; count && i < (int) *count && in.getPosition() < chunkEnd; ++i)
            {
                const auto id = readUInt16BigEndian (in);
                const auto position = readUInt32 (in, true);
                const auto nameLength = readByte (in);

                if (! id || ! position || ! nameLength)
                    break;

                markers[(int) *id] = (int) *position;
                // The name is a length byte plus text, padded so that both together are even: a
                // name of 4 characters skips 5 bytes, one of 3 skips 3.
                in.skipNextBytes ((juce::int64) *nameLength + ((*nameLength % 2) == 0 ? 1 : 0));
            }
        }
        else if (chunk.is ("INST"))
        {
            if (auto baseNote = readByte (in))
                info.rootNote = std::min ((int) *baseNote, 127);

            // Skips five one-byte fields: detune, the note range and the velocity range. The
            // 16-bit value read next is the gain, which is not used but has to be passed to reach
            // the loops.
            in.skipNextBytes (5);

            // Returning true ends the walk, as the file stops here; a root note read above is
            // kept.
            if (! readUInt16BigEndian (in))
                return true;

            if (auto loop = readLoopDescriptor (in))
                sustain = *loop;

            // The second descriptor is read only if the chunk still holds its 6 bytes; otherwise
            // bytes of the next chunk would be taken for a loop.
            if (chunkEnd >= in.getPosition() + 6)
                if (auto loop = readLoopDescriptor (in))
                    release = *loop;
        }

        return false;
    });

    auto usable = [&] (const LoopDescriptor& loop)
    {
        return loop.playMode != 0 && markers.count (loop.beginId) > 0 && markers.count (loop.endId) > 0;
    };

    // The sustain loop is preferred, and the release loop counts only when the sustain loop is off
    // or points to a missing marker.
    const LoopDescriptor* chosen = usable (sustain) ? &sustain : (usable (release) ? &release : nullptr);

    if (chosen != nullptr)
    {
        // Both ids are known to be in the map, so the lookup adds no entry. The end is raised to
        // the start if it lies before it: 500 and 300 give 500 and 500.
        const auto begin = std::max (markers[chosen->beginId], 0);
        info.loopStart = begin;
        info.loopEnd = std::max (markers[chosen->endId], begin);
    }

    return info;
}

FlacSmplInfo readFlacKeptSmpl (const juce::File& file)
{
    FlacSmplInfo info;

    if (! isRegularFile (file))
        return info;
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return info;

    const auto total = in.getTotalLength();
    char magic[4] {};

    if (in.read (magic, 4) != 4)
        return info;

    // An ID3v2 tag may stand before the stream marker.
    if (std::memcmp (magic, "ID3", 3) == 0)
    {
        // The fourth byte of magic was already part of the tag header, so six of its ten bytes
        // remain: revision, flags and four size bytes.
        juce::uint8 header[6];

        if (in.read (header, 6) != 6)
            return info;

        // Each size byte carries seven bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257, and with the
        // 10-byte header the stream marker is expected at byte 267.
        const auto tagSize = ((header[2] & 0x7f) << 21) | ((header[3] & 0x7f) << 14) | ((header[4] & 0x7f) << 7) | (header[5] & 0x7f);

        if (! in.setPosition (10 + (juce::int64) tagSize) || in.read (magic, 4) != 4)
            return info;
    }

    if (std::memcmp (magic, "fLaC", 4) != 0)
        return info;

    for (bool last = false; ! last;)
    {
        juce::uint8 header[4];

        if (in.read (header, 4) != 4)
            return info;

        // The top bit marks the last metadata block and the lower seven bits hold the type, so
        // 0x84 is a last block of type 4. The length follows as 24 bits, highest byte first.
        last = (header[0] & 0x80) != 0;
        const auto type = header[0] & 0x7f;
        const auto length = (juce::int64) ((header[1] << 16) | (header[2] << 8) | header[3]);
        const auto blockStart = in.getPosition();

        if (total < blockStart + length)
            return info;

        constexpr int applicationBlock = 2;

        // Twelve bytes are the least that can hold the "riff" id and the 8-byte header of the
        // chunk kept inside the block.
        if (type == applicationBlock && length >= 12 && readTag (in, "riff"))
        {
            juce::uint8 chunkHeader[8] {};

            if (in.read (chunkHeader, 8) == 8 && std::memcmp (chunkHeader, "smpl", 4) == 0)
            {
                const auto size = juce::ByteOrder::littleEndianInt (chunkHeader + 4);
                const auto dataStart = in.getPosition();

                // The chunk must fit inside its block.
                if (dataStart + (juce::int64) size <= blockStart + length)
                {
                    info.unityNote = unityNoteFromSmpl (in, dataStart, size);
                    info.firstLoop = firstLoopFromSmpl (in, dataStart, size);
                    // The first "smpl" chunk that fits its block settles the result, even if it
                    // yields neither a note nor a loop.
                    return info;
                }
            }
        }

        if (! in.setPosition (blockStart + length))
            return info;
    }

    return info;
}

ChunkLayout inspectChunkLayout (const juce::File& file)
{
    ChunkLayout layout;

    // A missing file is not reported as a problem here: it passes this test, fails to open below
    // and comes back as the default layout.
    if (file.exists() && ! file.isDirectory() && ! isRegularFile (file))
        return { "not a regular file", {} };

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return layout;

    char header[12] {};

    if (in.read (header, 12) != 12)
        return layout;

    const bool riff = std::memcmp (header, "RIFF", 4) == 0 && std::memcmp (header + 8, "WAVE", 4) == 0;
    const bool rf64 = std::memcmp (header, "RF64", 4) == 0 && std::memcmp (header + 8, "WAVE", 4) == 0;
    const bool iff = std::memcmp (header, "FORM", 4) == 0
                     && (std::memcmp (header + 8, "AIFF", 4) == 0 || std::memcmp (header + 8, "AIFC", 4) == 0);

    // Other formats are not judged, so they return the default layout without a problem text.
    if (! riff && ! rf64 && ! iff)
        return layout;

    const auto total = in.getTotalLength();
    std::optional<juce::int64> rf64DataSize;

    // A few bytes too short for a chunk header at the end are ignored: the
    // chunks before them are whole.
    for (juce::int64 pos = 12; total - pos >= 8;)
    {
        char id[4] {};
        in.setPosition (pos);

        if (in.read (id, 4) != 4)
            break;

        const auto size = readUInt32 (in, iff);

        if (! size)
            break;

        const auto dataStart = pos + 8;
        auto length = (juce::int64) *size;

        // The "ds64" chunk holds 64-bit sizes, the RIFF size first and the data size at byte 8. It
        // has to come before "data", because the walk needs that size to get past the audio.
        if (rf64 && std::memcmp (id, "ds64", 4) == 0 && length >= 16)
        {
            juce::uint8 sizes[16];

            if (in.read (sizes, 16) == 16)
                rf64DataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }

        // In RF64 a data size of 0xffffffff means that the real one is in "ds64"; any other value
        // is used as it stands.
        if (rf64 && std::memcmp (id, "data", 4) == 0 && *size == 0xffffffffu)
        {
            if (! rf64DataSize || *rf64DataSize < 0)
                return { "RF64 file has no usable data size", {} };

            length = *rf64DataSize;
        }

        // Written as a subtraction because a 64-bit length from "ds64" could overflow if it were
        // added to dataStart.
        if (length > total - dataStart)
        {
            // Everything after this chunk's start belongs to it: the audio
            // runs to the end of the file.
            if (std::memcmp (id, iff ? "SSND" : "data", 4) == 0)
            {
                juce::int64 audioStart = dataStart;

                if (iff)
                {
                    const auto offset = readUInt32 (in, true);
                    // "SSND" data opens with a 4-byte offset and a 4-byte block size, and the
                    // samples start after both plus the offset. With dataStart 54, offset 0 and a
                    // total of 1054 the audio starts at 62 and has 992 bytes.
                    audioStart = dataStart + 8 + (offset ? (juce::int64) *offset : 0);
                }

                // The limit at zero covers a file that ends before its audio would start.
                layout.audioBytes = std::max<juce::int64> (0, total - audioStart);
                return layout;
            }

            return { "chunk '" + chunkIdText (id) + "' runs past the end of the file", {} };
        }

        // These checks come after the length test, so they work with a length that fits the file.
        // They move the stream, which is why the loop seeks to pos at the top of each round.
        if (! iff && std::memcmp (id, "fmt ", 4) == 0 && ! wavChannelsFitTheReader (in, dataStart, length))
            return { tooManyChannelsReason, {} };

        if (iff && std::memcmp (id, "MARK", 4) == 0 && ! aiffCountFitsItsChunk (in, dataStart, length, 7))
            return { "chunk 'MARK' declares more markers than it holds", {} };

        if (iff && std::memcmp (id, "COMT", 4) == 0 && ! aiffCountFitsItsChunk (in, dataStart, length, 8))
            return { "chunk 'COMT' declares more comments than it holds", {} };

        if (iff && std::memcmp (id, "INST", 4) == 0 && length > largestAiffInstChunk)
            return { "chunk 'INST' is too large", {} };

        // Each round advances by at least the 8 header bytes, so the walk ends even if every chunk
        // is empty.
        pos = dataStart + length + (length & 1);
    }

    return layout;
}

juce::String describeChunkLayoutProblem (const juce::File& file)
{
    return inspectChunkLayout (file).problem;
}
