/*
 * Parses a SoundFont 2 bank in two stages: structure first, sample audio later. readSoundFont2
 * checks the RIFF header, walkChunks passes through the file once and fills raw Tables plus the
 * offsets of the sample data, and buildZones then turns the tables into instruments and presets.
 * One SoundFont2ReaderState is shared by the low-level reads and seeks of that pass, and its first
 * error stops the ones after it. The sample functions use just the resulting SoundFont2File and
 * open the file again, so readSoundFont2 must have succeeded before they are called.
 */
#include "formats/SoundFont2Reader.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
// Shared by two refusals: the whole bank when the ifil major version is 3 or more, and a single
// sample whose type has the compressed flag.
constexpr const char* compressedMessage = "SF3 (compressed) SoundFonts are not supported";

struct SoundFont2ReaderState
{
    std::unique_ptr<juce::FileInputStream> stream;
    juce::int64 fileSize = 0;
    // Holds the first failure: once it is set, reads and seeks return early, so later steps cannot
    // overwrite the message.
    juce::String parseError;

    // The null test must come before the two calls on the stream. An error text counts as failure
    // even when the stream itself still reports a good status.
    bool failed() const { return parseError.isNotEmpty() || stream == nullptr || stream->failedToOpen() || ! stream->getStatus().wasOk(); }
    juce::int64 position() const { return stream != nullptr ? stream->getPosition() : -1; }
};

// Working values of one zone, used for both levels. The defaults mean "no restriction": full key
// and velocity range, no offsets. -1 marks an instrument, sample or root key that no generator has
// set.
struct SoundFont2ZoneValues
{
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    int instrument = -1, sampleId = -1, overridingRootKey = -1;
    int coarseTune = 0, fineTune = 0, pan = 0, sampleModes = 0;
    int startLoopOffset = 0, endLoopOffset = 0, startLoopCoarseOffset = 0, endLoopCoarseOffset = 0;
};

struct Generator
{
    juce::uint16 id = 0;
    juce::uint16 amount = 0;
};

// One phdr or inst record. Its zones run from its own first up to the first of the record after
// it, so a record can't be interpreted without its successor. presetNumber and bank stay 0 for
// inst records.
struct HeaderRecord
{
    juce::String name;
    int first = 0; // bag index
    int presetNumber = 0, bank = 0;
};

// Raw pdta records in file order, needed only while loading. Headers index into the bag lists, and
// bags index into the generator lists. A second chunk with the same id would append to the same
// vector.
struct Tables
{
    std::vector<HeaderRecord> phdr, inst;
    std::vector<int> pbag, ibag;
    std::vector<Generator> pgen, igen;
    std::vector<SoundFont2File::SampleHeader> shdr;
};

// All or nothing for the caller: a short read sets parseError and returns false, though the
// destination may be partly filled by then. A negative result from the stream is counted as 0
// bytes.
bool readSoundFont2Bytes (SoundFont2ReaderState& s, void* destination, int count)
{
    if (s.failed())
        return false;
    const auto got = std::max (0, s.stream->read (destination, count));
    if (got < count)
    {
        s.parseError = "Unexpected EOF after " + juce::String (s.position()) + " bytes (wanted " + juce::String (count) + ")";
        return false;
    }
    return true;
}

// Reports failure through parseError instead of a return value, so callers find out at their next
// failed() test or read.
void seekSoundFont2 (SoundFont2ReaderState& s, juce::int64 target)
{
    if (s.failed() || s.position() == target)
        return;
    if (target < 0 || ! s.stream->setPosition (target))
    {
        if (target != -1)
            s.parseError = "Seek failed to " + juce::String (target);
        else
            s.parseError = "Seek failed";
    }
}

// RIFF numbers are little-endian; assembling them from bytes gives the same value on every host
// and needs no alignment of p.
juce::uint32 le32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 le16 (const juce::uint8* p) { return juce::ByteOrder::littleEndianShort (p); }

bool readU32 (SoundFont2ReaderState& s, juce::uint32& value)
{
    juce::uint8 b[4] {};
    if (! readSoundFont2Bytes (s, b, 4))
        return false;
    value = le32 (b);
    return true;
}

bool readId (SoundFont2ReaderState& s, char (&id)[5])
{
    // The fifth byte ends the four-character id, so it can be turned into a juce::String and
    // compared.
    id[4] = 0;
    return readSoundFont2Bytes (s, id, 4);
}

// True when the bytes form complete UTF-8 sequences: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
bool isValidUtf8 (const juce::uint8* bytes, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra = 0;
        juce::uint32 lowest = 0, code = 0;
        // Each lead byte fixes how many continuation bytes follow and the lowest code that needs
        // this length. C3 A9 gives extra 1 and code 3, then (3 << 6) | 0x29 = 0xE9, which is above
        // 0x80 and accepted.
        if ((lead & 0xe0) == 0xc0) { extra = 1; lowest = 0x80; code = lead & 0x1fu; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; lowest = 0x800; code = lead & 0x0fu; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; lowest = 0x10000; code = lead & 0x07u; }
        else return false;
        // The lead byte is part of what remains: with 2 bytes left and extra 2, the sequence needs
        // 3 and is cut off. This also keeps the loop below inside the buffer.
        if (length - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }
        // The comparison with lowest rejects overlong forms: C0 80 decodes to 0, which is below
        // 0x80.
        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// SoundFont texts are 8-bit: UTF-8 where the bytes are valid UTF-8 (as newer
// editors write), otherwise one character per byte (Latin-1). Only the bytes
// up to the first zero within maxBytes are looked at.
juce::String decodeSoundFont2Text (const juce::uint8* bytes, size_t maxBytes)
{
    size_t length = 0;
    // The bound is tested before the byte is read, because a text that fills its whole field has
    // no terminating zero.
    while (length < maxBytes && bytes[length] != 0)
        ++length;
    if (isValidUtf8 (bytes, length))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) length).trim();
    juce::String text;
    // A Latin-1 character from 0x80 up takes two bytes in UTF-8, so twice the length is enough for
    // the worst case.
    text.preallocateBytes (2 * length);
    for (size_t i = 0; i < length; ++i)
        text += (juce::juce_wchar) bytes[i];
    return text.trim();
}

// Names in phdr, inst and shdr records are 20-byte fields; the other values of those records start
// at offset 20.
juce::String readSoundFont2Name (const juce::uint8* bytes) { return decodeSoundFont2Text (bytes, 20); }

// RIFF chunks are padded to an even length and the pad byte is not part of the size: data at 100
// with size 5 ends at 106. The sum is 64-bit, so a size near 4 GB does not wrap.
juce::int64 evenEnd (juce::int64 dataStart, juce::uint32 size) { return dataStart + (juce::int64) size + (size & 1u); }

// The record count of a table chunk: its size taken as signed, divided by the record size.
int recordCount (juce::uint32 size, int recordSize)
{
    const auto signedSize = (juce::int32) size;
    // Sizes from 0x80000000 up turn negative and give 0 records. A partial record at the end is
    // dropped: 100 bytes of 38-byte records give 2.
    return signedSize < recordSize ? 0 : signedSize / recordSize;
}

template <typename Fn>
void readRecords (SoundFont2ReaderState& s, juce::uint32 size, int recordSize, Fn&& take)
{
    const auto count = recordCount (size, recordSize);
    // The buffer fits the largest record, shdr with 46 bytes; recordSize must not exceed it. It is
    // reused for each record, so take has to copy what it keeps.
    std::array<juce::uint8, 46> record {};
    // Reading one record at a time lets the tables grow only with data that is really there,
    // however large the claimed size. The loop stops at the first failed read.
    for (int i = 0; i < count && readSoundFont2Bytes (s, record.data(), recordSize); ++i)
        take (record.data());
}

void readTable (SoundFont2ReaderState& s, const juce::String& id, juce::uint32 size, Tables& t)
{
    // One reader for both header tables: preset records are 38 bytes with the bag index at 24,
    // instrument records 22 bytes with it at 20.
    const auto header = [&] (std::vector<HeaderRecord>& into, bool preset)
    {
        readRecords (s, size, preset ? 38 : 22, [&] (const juce::uint8* r)
        {
            HeaderRecord h;
            h.name = readSoundFont2Name (r);
            if (preset)
            {
                h.presetNumber = le16 (r + 20);
                h.bank = le16 (r + 22);
                h.first = le16 (r + 24);
            }
            else
            {
                h.first = le16 (r + 20);
            }
            into.push_back (h);
        });
    };
    // Only the first of the two 16-bit values, the index of the zone's first generator, is kept
    // from a bag record.
    const auto bags = [&] (std::vector<int>& into)
    { readRecords (s, size, 4, [&] (const juce::uint8* r) { into.push_back (le16 (r)); }); };
    const auto gens = [&] (std::vector<Generator>& into)
    { readRecords (s, size, 4, [&] (const juce::uint8* r) { into.push_back ({ le16 (r), le16 (r + 2) }); }); };

    if (id == "phdr") header (t.phdr, true);
    else if (id == "inst") header (t.inst, false);
    else if (id == "pbag") bags (t.pbag);
    else if (id == "ibag") bags (t.ibag);
    else if (id == "pgen") gens (t.pgen);
    else if (id == "igen") gens (t.igen);
    else if (id == "shdr")
    {
        readRecords (s, size, 46, [&] (const juce::uint8* r)
        {
            SoundFont2File::SampleHeader h;
            h.name = readSoundFont2Name (r);
            h.start = le32 (r + 20);
            h.end = le32 (r + 24);
            h.startLoop = le32 (r + 28);
            h.endLoop = le32 (r + 32);
            h.sampleRate = le32 (r + 36);
            h.originalPitch = r[40];
            h.pitchCorrection = (juce::int8) r[41];
            h.sampleLink = le16 (r + 42);
            h.sampleType = le16 (r + 44);
            t.shdr.push_back (h);
        });
    }
}

std::vector<Generator> collectSoundFont2Generators (const std::vector<Generator>& table, int first, int end)
{
    // The end is cut to the table, so indices beyond it give fewer generators or none: with 10
    // entries, 8 to 12 yields the last two, and 12 to 14 yields an empty list.
    end = std::min (end, (int) table.size());
    if (first < 0 || end <= first)
        return {};
    return { table.begin() + first, table.begin() + end };
}

// Overwrites only the fields its generators name and leaves the rest, which is what lets zone
// values be layered on running ones. If an id occurs twice, the later one wins.
void applySoundFont2Generators (SoundFont2ZoneValues& v, const std::vector<Generator>& generators)
{
    for (const auto& g : generators)
    {
        // The same 16 bits are read in the way each id needs. As a signed value 0xFFFF is -1; as a
        // range 0x7F3C is low 60 and high 127. Indices use the unsigned amount, so a set index
        // can't be mistaken for -1.
        const auto s16 = (int) (juce::int16) g.amount;
        const auto lo = (int) (g.amount & 0xff);
        const auto hi = (int) (g.amount >> 8);
        switch (g.id)
        {
            case 2: v.startLoopOffset = s16; break;
            case 3: v.endLoopOffset = s16; break;
            case 17: v.pan = s16; break;
            case 41: v.instrument = g.amount; break;
            case 43: v.keyLo = lo; v.keyHi = hi; break;
            case 44: v.velLo = lo; v.velHi = hi; break;
            case 45: v.startLoopCoarseOffset = s16; break;
            case 50: v.endLoopCoarseOffset = s16; break;
            case 51: v.coarseTune = s16; break;
            case 52: v.fineTune = s16; break;
            case 53: v.sampleId = g.amount; break;
            case 54: v.sampleModes = g.amount; break;
            // An amount above 127 is ignored, so the value from the global zone, or -1, stays in
            // force.
            case 58: if (g.amount <= 127) v.overridingRootKey = g.amount; break;
            default: break;
        }
    }
}

SoundFont2File::InstrumentZone instrumentZoneFrom (const SoundFont2ZoneValues& v, bool isGlobal)
{
    SoundFont2File::InstrumentZone z;
    // A global zone carries defaults and plays nothing itself, so it never points at a sample.
    z.sampleId = isGlobal ? -1 : v.sampleId;
    z.keyLo = v.keyLo; z.keyHi = v.keyHi; z.velLo = v.velLo; z.velHi = v.velHi;
    z.overridingRootKey = v.overridingRootKey;
    z.coarseTune = v.coarseTune; z.fineTune = v.fineTune; z.pan = v.pan; z.sampleModes = v.sampleModes;
    z.startLoopOffset = v.startLoopOffset; z.endLoopOffset = v.endLoopOffset;
    z.startLoopCoarseOffset = v.startLoopCoarseOffset; z.endLoopCoarseOffset = v.endLoopCoarseOffset;
    z.isGlobal = isGlobal;
    return z;
}

// Counterpart of instrumentZoneFrom for presets. PresetZone has no pan, sample mode or root key
// fields, so those values are not carried over.
SoundFont2File::PresetZone presetZoneFrom (const SoundFont2ZoneValues& v, bool isGlobal)
{
    SoundFont2File::PresetZone z;
    z.instrument = isGlobal ? -1 : v.instrument;
    z.keyLo = v.keyLo; z.keyHi = v.keyHi; z.velLo = v.velLo; z.velHi = v.velHi;
    z.coarseTune = v.coarseTune; z.fineTune = v.fineTune;
    z.startLoopOffset = v.startLoopOffset; z.endLoopOffset = v.endLoopOffset;
    z.startLoopCoarseOffset = v.startLoopCoarseOffset; z.endLoopCoarseOffset = v.endLoopCoarseOffset;
    z.isGlobal = isGlobal;
    return z;
}

// The zone rule shared by instruments and presets: zones whose last generator
// is not the terminal one are global and change the running values of the
// zones after them; one global front zone carries the final running values.
template <typename Zone, typename MakeZone>
std::vector<Zone> buildZones (int firstBag, int endBag, const std::vector<int>& bags, const std::vector<Generator>& gens,
                              juce::uint16 terminalId, bool preset, MakeZone&& makeZone)
{
    std::vector<Zone> zones;
    // Global values gathered so far. A global zone affects just the zones after it, and a later
    // global zone changes only the fields it sets.
    SoundFont2ZoneValues running;
    bool globalSeen = false;
    // A zone's generators end where the next bag starts, so the last bag in the table serves
    // purely as an end mark. With 5 bags and endBag 5, the last zone built is 3.
    for (int b = std::max (0, firstBag); b < endBag && b + 1 < (int) bags.size(); ++b)
    {
        const auto generators = collectSoundFont2Generators (gens, bags[(size_t) b], bags[(size_t) b + 1]);
        if (generators.empty())
        {
            // A zone without generators changes nothing but still counts as global, so the result
            // gets a front zone.
            globalSeen = true;
            continue;
        }
        if (generators.back().id != terminalId)
        {
            applySoundFont2Generators (running, generators);
            globalSeen = true;
            continue;
        }
        // Working on a copy keeps one zone's values out of the next. After a global pan of 100, a
        // zone setting -50 gets -50, and the following zone without a pan gets 100 again.
        auto copy = running;
        applySoundFont2Generators (copy, generators);
        if ((preset ? copy.instrument : copy.sampleId) >= 0)
            zones.push_back (makeZone (copy, false));
    }
    if (globalSeen)
        zones.insert (zones.begin(), makeZone (running, true));
    return zones;
}

// Equal neighbours pass: two headers with the same bag index simply mean that the first has no
// zones.
bool headerBagsInOrder (const std::vector<HeaderRecord>& headers)
{
    return std::is_sorted (headers.begin(), headers.end(), [] (const HeaderRecord& a, const HeaderRecord& b) { return a.first < b.first; });
}

void readInfoText (SoundFont2ReaderState& s, juce::uint32 size, juce::int64 listEnd, juce::String& into)
{
    // Never past the list and never more than a short text, whatever the size claims.
    const auto available = std::max<juce::int64> (0, listEnd - s.position());
    // The limits are compared in 64 bits before the cast, so a huge size can't become a negative
    // int. With nothing to read, the text keeps its earlier value. walkChunks skips whatever is
    // left of a longer text.
    const auto count = (int) std::min<juce::int64> ({ (juce::int64) size, available, maxSoundFont2InfoTextBytes });
    std::array<juce::uint8, maxSoundFont2InfoTextBytes> text {};
    if (count > 0 && readSoundFont2Bytes (s, text.data(), count))
        into = decodeSoundFont2Text (text.data(), (size_t) count);
}

// Handles the data of one sub-chunk and may leave the stream anywhere, since walkChunks seeks to
// the next one itself. Unknown ids are ignored.
void handleSubChunk (SoundFont2ReaderState& s, const juce::String& listType, const juce::String& id, juce::uint32 size,
                     juce::int64 dataStart, juce::int64 listEnd, SoundFont2File& result, Tables& tables, int& ifilMajor)
{
    if (listType == "INFO")
    {
        if (id == "INAM")
            readInfoText (s, size, listEnd, result.bankName);
        else if (id == "isng")
            readInfoText (s, size, listEnd, result.soundEngine);
        else if (id == "ifil" && size >= 4)
        {
            juce::uint8 v[4] {};
            // Just the major version, the first 16 bits, is used.
            if (readSoundFont2Bytes (s, v, 4))
                ifilMajor = le16 (v);
        }
    }
    else if (listType == "sdta")
    {
        // Only the bytes the file really holds count: a size claimed beyond its
        // end must not let a header ask for audio that is not there.
        const auto present = std::clamp<juce::int64> (s.fileSize - dataStart, 0, (juce::int64) size);
        if (id == "smpl")
        {
            // Only the place of the audio is noted; nothing is loaded here. If the chunk occurs
            // twice, the last one counts.
            result.smplOffset = dataStart;
            result.smplSize = present;
        }
        else if (id == "sm24")
        {
            result.sm24Offset = dataStart;
            result.sm24Size = present;
        }
    }
    else if (listType == "pdta")
    {
        readTable (s, id, size, tables);
    }
}

// Every round moves past at least the 8 bytes of a chunk header, so the walk ends even when sizes
// are 0. A read that fails leaves its reason in parseError for readSoundFont2 to report.
void walkChunks (SoundFont2ReaderState& s, SoundFont2File& result, Tables& tables, int& ifilMajor)
{
    while (! s.failed() && s.position() < s.fileSize)
    {
        char id[5];
        juce::uint32 size = 0;
        if (! readId (s, id) || ! readU32 (s, size))
            break;
        const auto dataStart = s.position();
        if (juce::String (id) != "LIST")
        {
            seekSoundFont2 (s, evenEnd (dataStart, size));
            continue;
        }
        char type[5];
        if (! readId (s, type))
            break;
        const juce::String listType (type);
        // The size of a LIST counts its four-byte type, so the end is measured from before the
        // type was read.
        const auto listEnd = dataStart + (juce::int64) size;
        if (listType == "INFO" || listType == "sdta" || listType == "pdta")
        {
            while (! s.failed() && s.position() < listEnd)
            {
                char subId[5];
                juce::uint32 subSize = 0;
                if (! readId (s, subId) || ! readU32 (s, subSize))
                    break;
                const auto subStart = s.position();
                handleSubChunk (s, listType, juce::String (subId), subSize, subStart, listEnd, result, tables, ifilMajor);
                // Measured from the sub-chunk's start, not from where the handler stopped, because
                // the handler may have read all, part or none of the data.
                seekSoundFont2 (s, evenEnd (subStart, subSize));
            }
        }
        // Returns to the list's own end if a sub-chunk claimed to reach beyond it, and skips lists
        // of other types.
        seekSoundFont2 (s, listEnd);
    }
}
} // namespace

bool readSoundFont2 (const juce::File& file, SoundFont2File& result, juce::String& error)
{
    error.clear();
    // Clears what an earlier load left. After a failure the result may hold the file, texts and
    // offsets, but presets, instruments and sample headers are filled only once the last check has
    // passed.
    result = SoundFont2File {};
    result.file = file;

    if (! file.existsAsFile())
    {
        error = "SF2 file does not exist: " + file.getFullPathName();
        return false;
    }
    if (! isRegularFile (file))
    {
        error = "SF2 file is not a regular file: " + file.getFullPathName();
        return false;
    }
    SoundFont2ReaderState s;
    s.stream = std::make_unique<juce::FileInputStream> (file);
    if (s.stream->failedToOpen())
    {
        error = "Cannot open SF2 file";
        return false;
    }
    s.fileSize = std::max<juce::int64> (0, file.getSize());

    char id[5];
    juce::uint32 riffSize = 0;
    // A file too short for these reads gets the same message as one with the wrong id.
    if (! readId (s, id) || juce::String (id) != "RIFF")
    {
        error = "Not a RIFF file";
        return false;
    }
    char form[5];
    // riffSize is read to step over it; the walk is bounded by the real file size instead.
    if (! readU32 (s, riffSize) || ! readId (s, form) || juce::String (form) != "sfbk")
    {
        error = "Not an SF2/sfbk RIFF (form type mismatch)";
        return false;
    }

    Tables tables;
    // A bank without an ifil chunk is treated as version 2.
    int ifilMajor = 2;
    walkChunks (s, result, tables, ifilMajor);

    if (s.parseError.isNotEmpty() || ! s.stream->getStatus().wasOk())
    {
        error = "RIFF parse error: " + (s.parseError.isNotEmpty() ? s.parseError : s.stream->getStatus().getErrorMessage());
        return false;
    }
    if (ifilMajor >= 3)
    {
        error = compressedMessage;
        return false;
    }
    // The last record of each header table is terminal. Two phdr records therefore mean at least
    // one preset, while a single inst or shdr record is accepted and means none.
    if (tables.phdr.size() < 2 || tables.inst.empty() || tables.shdr.empty())
    {
        error = "SF2 HYDRA structure incomplete (phdr=" + juce::String ((int) tables.phdr.size()) + ", inst="
                + juce::String ((int) tables.inst.size()) + ", shdr=" + juce::String ((int) tables.shdr.size()) + ")";
        return false;
    }

    // Each zone belongs to one header and each generator to one zone only
    // while the indices never go back; ranges that restart would hand the same
    // zones to header after header, without bound.
    if (! headerBagsInOrder (tables.phdr) || ! headerBagsInOrder (tables.inst) || ! std::is_sorted (tables.pbag.begin(), tables.pbag.end())
        || ! std::is_sorted (tables.ibag.begin(), tables.ibag.end()))
    {
        error = "SF2 zone indices are out of order (damaged file)";
        return false;
    }

    result.sampleHeaders = std::move (tables.shdr);
    // The terminal record only closes the range before it: first values 0, 2 and 5 give two
    // instruments with bags 0 to 1 and 2 to 4. Writing i + 1 < size also avoids the unsigned wrap
    // of size - 1.
    for (size_t i = 0; i + 1 < tables.inst.size(); ++i)
    {
        SoundFont2File::Instrument instrument;
        instrument.name = tables.inst[i].name;
        // 53 is the generator that sets sampleId and 41 below the one that sets instrument; a zone
        // ending in it is a playable one. The id and the bool must agree, since the bool selects
        // which index is tested.
        instrument.zones = buildZones<SoundFont2File::InstrumentZone> (tables.inst[i].first, tables.inst[i + 1].first, tables.ibag,
                                                                       tables.igen, 53, false, instrumentZoneFrom);
        result.instruments.push_back (std::move (instrument));
    }
    for (size_t i = 0; i + 1 < tables.phdr.size(); ++i)
    {
        SoundFont2File::Preset preset;
        preset.name = tables.phdr[i].name;
        preset.presetNumber = tables.phdr[i].presetNumber;
        preset.bank = tables.phdr[i].bank;
        preset.zones = buildZones<SoundFont2File::PresetZone> (tables.phdr[i].first, tables.phdr[i + 1].first, tables.pbag,
                                                               tables.pgen, 41, true, presetZoneFrom);
        result.presets.push_back (std::move (preset));
    }
    return true;
}

juce::String checkSoundFont2Sample (const SoundFont2File& soundFont, int sampleIndex)
{
    if (sampleIndex < 0 || sampleIndex >= (int) soundFont.sampleHeaders.size())
        return "Sample header index out of range";
    const auto& h = soundFont.sampleHeaders[(size_t) sampleIndex];
    if ((h.sampleType & soundFont2CompressedSampleFlag) != 0)
        return compressedMessage;
    if ((h.sampleType & soundFont2RomSampleFlag) != 0)
        return "ROM samples are not supported: " + h.name;
    if (h.start >= h.end)
        return "Sample has empty/invalid frame range";
    // Both values are widened first; the limit applies to the difference, not to the position in
    // the chunk.
    const auto frames = (juce::int64) h.end - (juce::int64) h.start;
    if (frames > maxSoundFont2SampleFrames)
        return "Sample suspiciously long (>200M frames), refusing";
    // Data outside the smpl chunk (or no chunk at all, where offset 0 is the RIFF header) is not audio.
    if (soundFont.smplOffset <= 0 || soundFont.smplSize <= 0 || 2 * (juce::int64) h.end > soundFont.smplSize)
        return "Sample data lies outside the smpl chunk: " + h.name;
    return {};
}

juce::AudioBuffer<float> readSoundFont2Points (const SoundFont2File& soundFont, juce::uint32 start, juce::uint32 end,
                                               juce::String& error)
{
    error.clear();
    const auto fail = [&error] (const juce::String& message)
    {
        error = message;
        return juce::AudioBuffer<float> {};
    };
    const auto frames = (juce::int64) end - (juce::int64) start;
    // AudioBuffer counts samples in int, hence the upper limit. The 200M frame limit is not
    // applied here, only in checkSoundFont2Sample.
    if (frames <= 0 || frames > std::numeric_limits<int>::max() || soundFont.smplOffset <= 0
        || 2 * (juce::int64) end > soundFont.smplSize)
        return fail ("Sample data lies outside the smpl chunk");

    juce::AudioBuffer<float> buffer;
    try
    {
        buffer.setSize (1, (int) frames);
    }
    catch (const std::bad_alloc&)
    {
        // readSoundFont2Sample compares against this exact text to add the sample name, so both
        // strings must change together.
        return fail ("Not enough memory for the sample data");
    }

    // Tested again because the path may name something else than it did at load time.
    if (! isRegularFile (soundFont.file))
        return fail ("SF2 file is not a regular file: " + soundFont.file.getFullPathName());
    juce::FileInputStream in (soundFont.file);
    if (in.failedToOpen())
        return fail ("Cannot reopen SF2 for sample read");
    if (! in.setPosition (soundFont.smplOffset + 2 * (juce::int64) start))
        return fail ("Seek to smpl payload failed");

    // Reading in blocks needs just 16 KB besides the result, whatever the length.
    constexpr int blockFrames = 8192;
    std::array<juce::uint8, blockFrames * 2> block {};
    auto* out = buffer.getWritePointer (0);
    for (juce::int64 done = 0; done < frames;)
    {
        const auto n = (int) std::min<juce::int64> (blockFrames, frames - done);
        if (in.read (block.data(), n * 2) != n * 2)
            return fail ("Short read in smpl chunk");
        for (int i = 0; i < n; ++i)
            out[done + i] = (float) (juce::int16) le16 (block.data() + 2 * i) / 32768.0f;
        done += n;
    }

    // The sm24 chunk holds one byte per point, so its size is compared with end itself, not twice
    // end. If it is too short or the seek fails, the 16-bit audio is returned without an error.
    if (soundFont.sm24Offset > 0 && soundFont.sm24Size >= (juce::int64) end
        && in.setPosition (soundFont.sm24Offset + (juce::int64) start))
    {
        for (juce::int64 done = 0; done < frames;)
        {
            const auto n = (int) std::min<juce::int64> ((juce::int64) block.size(), frames - done);
            if (in.read (block.data(), n) != n)
                break;
            for (int i = 0; i < n; ++i)
            {
                // Gets the 16-bit value back exactly, as a float holds every 16-bit step of
                // 1/32768. The sm24 byte is then added unsigned below it: 16384 and 128 give
                // 4194432 / 8388608, and -1 and 255 give -1 / 8388608.
                const auto high = (int) std::lround (out[done + i] * 32768.0f);
                out[done + i] = (float) ((double) (high * 256 + block[(size_t) i]) / 8388608.0);
            }
            done += n;
        }
    }
    return buffer;
}

juce::AudioBuffer<float> readSoundFont2Sample (const SoundFont2File& soundFont, int sampleIndex, juce::String& error)
{
    // The check guards the index used below and supplies the specific refusal texts.
    // readSoundFont2Points then clears error again, so an empty text means success.
    error = checkSoundFont2Sample (soundFont, sampleIndex);
    if (error.isNotEmpty())
        return {};
    const auto& h = soundFont.sampleHeaders[(size_t) sampleIndex];
    auto audio = readSoundFont2Points (soundFont, h.start, h.end, error);
    if (error == "Not enough memory for the sample data")
        error = "Not enough memory for sample: " + h.name;
    return audio;
}
