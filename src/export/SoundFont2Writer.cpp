/*
 * Builds a complete SoundFont 2 file in memory and then puts it in place of the target in one
 * step. Samples are sorted by root and velocity, turned into key and velocity zones, and stripped
 * of further takes that would fill the same zone. Each remaining zone with audio appends its
 * points to the shared sample streams and gets one header, or two linked ones for stereo. The
 * preset, instrument and sample tables are written last, because they refer to each other by index
 * and need the final counts. The order of headers and zones must therefore not change once their
 * indices are taken.
 */
#include "export/SoundFont2Writer.h"

#include "platform/SafeFileReplace.h"
#include "export/writers/RegionAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace
{
// The format asks for at least 46 zero points after each sample. The size check, writePoints and
// the running offset all use this number and must agree: after a first sample of 1000 frames the
// next one starts at point 1046.
constexpr int paddingPoints = 46;

// A planned zone: sample is an index into the caller's vector, and the key and velocity ranges
// include both ends.
struct ExportZone
{
    int sample = 0;
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
};

// One sample header. The positions are points counted from the start of the whole sample chunk,
// not of the sample; end is one past the last frame. sampleLink is the index of the other stereo
// half, and sampleType is 1 for mono, 2 for right and 4 for left.
struct HeaderRecord
{
    juce::String name;
    juce::uint32 start = 0, end = 0, startLoop = 0, endLoop = 0, sampleRate = 44100;
    int originalPitch = 60, pitchCorrection = 0, sampleLink = 0, sampleType = 1;
};

// A zone whose audio has been written. header and rightHeader are indices into the header list; a
// rightHeader of -1 marks a mono zone, which gives one instrument zone instead of two.
struct InstrumentZone
{
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    int header = 0, rightHeader = -1;
    int rootKey = 60, sampleMode = 0, fineTune = 0, coarseTune = 0;
};

int rootOf (const SampleModel& s) { return s.rootNote < 0 ? 60 : s.rootNote; }
int velocityOf (const SampleModel& s) { return s.autosampleVelocity <= 0 ? 100 : s.autosampleVelocity; }

// Lists the generators as id and amount. The format fixes part of the order: key range (43) first,
// velocity range (44) next and the sample id (53) last, since a reader ignores what follows it.
// Pan and tuning are left out at 0, their default.
std::vector<std::pair<int, int>> buildSoundFont2ZoneGenerators (const InstrumentZone& z, int header, int pan)
{
    // A range is packed with the low end in the low byte: keys 60..72 become 60 + 72 * 256 =
    // 18492.
    const auto range = [] (int lo, int hi) { return juce::jlimit (0, 127, lo) | (juce::jlimit (0, 127, hi) << 8); };
    std::vector<std::pair<int, int>> g;
    g.emplace_back (43, range (z.keyLo, z.keyHi));
    g.emplace_back (44, range (z.velLo, z.velHi));
    if (pan != 0)
        g.emplace_back (17, juce::jlimit (-500, 500, pan));
    if (z.fineTune != 0)
        g.emplace_back (52, z.fineTune);
    if (z.coarseTune != 0)
        g.emplace_back (51, z.coarseTune);
    g.emplace_back (54, z.sampleMode);
    g.emplace_back (58, juce::jlimit (0, 127, z.rootKey));
    g.emplace_back (53, header);
    return g;
}

void name20 (juce::MemoryOutputStream& out, const juce::String& text)
{
    // Zero-filled and filled up to 19 characters at most, so the fixed 20-byte field always ends
    // in a zero.
    char bytes[20] {};
    const auto utf8 = text.toUTF8();
    for (int i = 0; i < 19 && utf8[i] != 0; ++i)
    {
        const auto c = (unsigned char) utf8[i];
        bytes[i] = c >= 0x80 ? '_' : (char) c;
    }
    out.write (bytes, 20);
}

void chunk (juce::MemoryOutputStream& out, const char* id, const void* data, size_t size)
{
    out.write (id, 4);
    // The size leaves out the pad byte: 5 bytes of data are announced as 5 and take up 6, which
    // keeps the next chunk on an even position.
    out.writeInt ((int) (juce::uint32) size);
    out.write (data, size);
    if (size % 2 != 0)
        out.writeByte (0);
}

void chunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryOutputStream& data)
{
    chunk (out, id, data.getData(), data.getDataSize());
}

void infoText (juce::MemoryOutputStream& out, const char* id, const juce::String& text)
{
    // At most 255 bytes of text plus the zero make 256, the limit for most info strings. A second
    // zero evens out the length and does count towards the size: "Demo" takes 4 + 1 + 1 = 6 bytes.
    juce::MemoryBlock bytes (text.toRawUTF8(), std::min<size_t> (255, text.getNumBytesAsUTF8()));
    bytes.append ("\0", 1);
    if (bytes.getSize() % 2 != 0)
        bytes.append ("\0", 1);
    chunk (out, id, bytes.getData(), bytes.getSize());
}

void list (juce::MemoryOutputStream& out, const char* type, const juce::MemoryOutputStream& content)
{
    out.write ("LIST", 4);
    // The size of a list includes its four-byte type. No padding is needed because the chunks
    // inside are already padded to even lengths.
    out.writeInt ((int) (content.getDataSize() + 4));
    out.write (type, 4);
    out.write (content.getData(), content.getDataSize());
}

// Velocity zone of one sample among the velocities of its root.
std::pair<int, int> velocityZone (const SampleModel& s, const std::vector<int>& groupVelocities, size_t groupSize)
{
    // groupSize counts samples, not distinct velocities. A lone sample, or one without a velocity
    // of its own, answers to the full range.
    if (groupSize < 2 || s.autosampleVelocity < 1)
        return { 0, 127 };
    const auto v = velocityOf (s);
    // The list must contain v, or the neighbours read here would be wrong; the caller builds it
    // from the same group. Borders lie halfway between neighbours: with 40, 80 and 120 the zones
    // are 1..60, 61..100 and 101..127, without gap or overlap.
    const auto it = std::lower_bound (groupVelocities.begin(), groupVelocities.end(), v);
    const auto lower = it == groupVelocities.begin() ? 1 : std::min (127, (v + *(it - 1)) / 2 + 1);
    const auto upper = (it + 1) >= groupVelocities.end() ? 127 : std::min (127, (v + *(it + 1)) / 2);
    return { std::min (v, lower), std::max (v, upper) };
}
} // namespace

juce::String makeSoundFont2SampleName (bool useAudioFileNames, const SampleModel& sample, const juce::String& suffix)
{
    juce::String name;
    if (useAudioFileNames && sample.audioFile.existsAsFile())
        name = sample.audioFile.getFileNameWithoutExtension();
    if (name.isEmpty())
        name = sample.fileName.contains (".") ? sample.fileName.upToLastOccurrenceOf (".", false, false) : sample.fileName;
    if (name.isEmpty())
        name = "sample";
    // With two or more "__" in the name, only the part after the last one is kept:
    // "Bank__Piano__C3" becomes "C3". A single "__" or one at the very end leaves the name as it
    // is.
    const auto last = name.lastIndexOf ("__");
    if (last >= 0 && name.indexOf ("__") != last && last + 2 < name.length())
        name = name.substring (last + 2);
    name += suffix;
    if (name.length() >= 20)
        name = name.substring (0, 19);
    return name;
}

bool writeSoundFont2 (const juce::File& target, const std::vector<SampleModel>& samples, const SoundFont2ExportOptions& options,
                      juce::String& error, int* zoneCount, int* omittedTakes)
{
    error.clear();
    if (zoneCount != nullptr) *zoneCount = 0;
    if (omittedTakes != nullptr) *omittedTakes = 0;

    if (samples.empty())
    {
        error = "No samples to export.";
        return false;
    }
    std::vector<int> order;
    for (int i = 0; i < (int) samples.size(); ++i)
        if (samples[(size_t) i].includeInExport)
            order.push_back (i);
    if (order.empty())
    {
        error = "All samples are excluded from export (includeInExport == false).";
        return false;
    }
    // Sorting by root puts equal roots side by side, which the note lists below rely on to drop
    // duplicates. Stability matters too: takes with equal root and velocity keep the caller's
    // order, so the earliest is the one that survives.
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
    {
        const auto& x = samples[(size_t) a];
        const auto& y = samples[(size_t) b];
        return std::make_pair (rootOf (x), velocityOf (x)) < std::make_pair (rootOf (y), velocityOf (y));
    });

    // Two layers only when every exportable sample names the same split note.
    int split = -1;
    {
        const auto& first = samples[(size_t) order.front()];
        const auto common = first.autosampleDualLayerSplitMidi;
        const bool isSplit = std::all_of (order.begin(), order.end(), [&] (int i)
        {
            const auto& s = samples[(size_t) i];
            return s.autosampleDualLayerRoute > 0 && s.autosampleDualLayerSplitMidi == common && common >= 0 && common <= 127;
        });
        if (isSplit)
            split = common;
    }
    KeyRangeMap keyRanges;
    {
        // Each list holds the distinct roots in rising order. With a split, route 1 feeds the
        // lower list and route 2 the upper; other routes add no note of their own.
        std::vector<int> one, lower, upper;
        for (const auto i : order)
        {
            const auto& s = samples[(size_t) i];
            auto& notes = split < 0 ? one : (s.autosampleDualLayerRoute == 1 ? lower : upper);
            if (split >= 0 && s.autosampleDualLayerRoute != 1 && s.autosampleDualLayerRoute != 2)
                continue;
            if (notes.empty() || notes.back() != rootOf (s))
                notes.push_back (rootOf (s));
        }
        if (split < 0)
            assignKeyRanges (keyRanges, one, -1, keyRangeSingleLayer);
        else
        {
            assignKeyRanges (keyRanges, lower, split, keyRangeLowerLayer);
            assignKeyRanges (keyRanges, upper, split, keyRangeUpperLayer);
        }
    }

    std::map<int, std::vector<int>> groups; // root -> sorted sample indices
    for (const auto i : order)
        groups[rootOf (samples[(size_t) i])].push_back (i);

    std::vector<ExportZone> zones;
    // Two samples with the same root, key range and velocity range would sound together, so only
    // the first becomes a zone. Two takes of note 60 at velocity 100 both get 1..127, and the
    // second is dropped.
    std::set<std::tuple<int, int, int, int, int>> seen;
    for (const auto i : order)
    {
        const auto& s = samples[(size_t) i];
        const auto root = rootOf (s);
        ExportZone z;
        z.sample = i;
        // A valid key range from an import wins over the computed one. If neither exists the zone
        // keeps its default of 0..127.
        if (s.importSf2KeyLo >= 0 && s.importSf2KeyHi >= s.importSf2KeyLo)
        {
            z.keyLo = std::min (127, s.importSf2KeyLo);
            z.keyHi = std::min (127, s.importSf2KeyHi);
        }
        else if (const auto it = keyRanges.find (root); it != keyRanges.end())
        {
            z.keyLo = it->second.lo;
            z.keyHi = it->second.hi;
        }
        const auto& group = groups[root];
        std::vector<int> velocities;
        for (const auto g : group)
            velocities.push_back (velocityOf (samples[(size_t) g]));
        std::sort (velocities.begin(), velocities.end());
        velocities.erase (std::unique (velocities.begin(), velocities.end()), velocities.end());
        std::tie (z.velLo, z.velHi) = velocityZone (s, velocities, group.size());
        if (seen.insert ({ root, z.keyLo, z.keyHi, z.velLo, z.velHi }).second)
            zones.push_back (z);
    }
    if (zones.empty())
    {
        error = "Could not resolve any playable zones.";
        return false;
    }
    // Each included sample yields one zone or none, so the difference is the number of dropped
    // takes.
    if (omittedTakes != nullptr)
        *omittedTakes = std::max (0, (int) order.size() - (int) zones.size());

    // The bank must fit the 32-bit sizes of RIFF: count before building anything.
    juce::uint64 totalPoints = 0;
    for (const auto& z : zones)
    {
        const auto& s = samples[(size_t) z.sample];
        const auto channels = std::min (2, s.audio.getNumChannels());
        // Counted in 64 bits so the sum itself cannot wrap. A stereo sample of 1000 frames takes 2
        // * (1000 + 46) = 2092 points, or 6276 bytes at 24 bits.
        totalPoints += (juce::uint64) channels * ((juce::uint64) std::max (0, s.audio.getNumSamples()) + paddingPoints);
    }
    const auto sampleBytes = totalPoints * (options.write24Bit ? 3u : 2u);
    // Besides the audio, 1 MiB and 512 bytes per zone are reserved for the info texts and tables.
    if (sampleBytes + 1024u * 1024u + (juce::uint64) zones.size() * 512u > (juce::uint64) std::numeric_limits<juce::uint32>::max())
    {
        error = "The SoundFont would exceed the 4 GB limit of the format; export fewer or shorter samples.";
        return false;
    }

    juce::MemoryOutputStream smpl, sm24;
    std::vector<HeaderRecord> headers;
    std::vector<InstrumentZone> instrumentZones;
    juce::uint32 offset = 0;
    const auto writePoints = [&] (const float* data, int frames)
    {
        for (int f = 0; f < frames; ++f)
        {
            // The value is scaled to 24 bits and split: the upper 16 go to smpl, the low byte to
            // sm24. For -1.0 that is -8388607, stored as -32768 and 1. A 16-bit bank drops the low
            // byte.
            const auto v = (int) std::lround ((double) juce::jlimit (-1.0f, 1.0f, data[f]) * 8388607.0);
            smpl.writeShort ((short) (v >> 8));
            if (options.write24Bit)
                sm24.writeByte ((char) (v & 0xff));
        }
        // Both streams get the padding, so that point n of sm24 still belongs to point n of smpl.
        for (int f = 0; f < paddingPoints; ++f)
        {
            smpl.writeShort (0);
            if (options.write24Bit)
                sm24.writeByte (0);
        }
    };

    for (const auto& z : zones)
    {
        const auto& s = samples[(size_t) z.sample];
        // Equal shapes also keep the size check above valid, as it counted the frames of s.audio.
        const bool useRendered = s.renderedLoop.getNumChannels() == s.audio.getNumChannels() && s.renderedLoop.getNumSamples() == s.audio.getNumSamples()
                              && s.audio.getNumSamples() > 0;
        const auto& audio = useRendered ? s.renderedLoop.read() : s.audio.read();
        const auto frames = audio.getNumSamples();
        // Skipped before any header or offset changes, so an empty sample leaves no trace in the
        // bank.
        if (frames <= 0 || audio.getNumChannels() <= 0)
            continue;

        const auto loopStart = juce::jlimit<juce::int64> (0, frames, s.loopStart);
        const auto loopEnd = juce::jlimit<juce::int64> (0, frames, s.loopEnd);
        const bool loops = loopEnd > loopStart && s.hasExistingLoop && ! s.oneShot;
        juce::int64 headerLoopStart = loopStart, headerLoopEnd = loopEnd;
        // Without a loop the header still gets an ordered pair inside the sample: 1000 frames give
        // 8..992, a single frame gives 0..1. Mode 0 keeps players from looping it.
        if (! loops)
        {
            const auto m = std::min (8, frames / 4);
            headerLoopStart = m;
            headerLoopEnd = std::max (frames - m, m + 1);
        }

        InstrumentZone iz;
        iz.keyLo = z.keyLo;
        iz.keyHi = z.keyHi;
        iz.velLo = z.velLo;
        iz.velHi = z.velHi;
        iz.rootKey = std::min (127, rootOf (s));
        // Mode 1 loops through the release as well; mode 3 loops while the key is held and then
        // plays on to the end of the sample.
        iz.sampleMode = ! loops ? 0 : (options.loopOnRelease ? 3 : 1);
        // The tune is written once: whole semitones join the transpose, the rest is fine tune.
        iz.coarseTune = juce::jlimit (-120, 120, s.importSfzTransposeSemitones + s.importSfzTuneCents / 100);
        // Division and remainder both round towards zero, so the parts share a sign: -150 cents
        // become -1 semitone and -50 cents.
        iz.fineTune = s.importSfzTuneCents % 100;

        HeaderRecord h;
        h.sampleRate = (juce::uint32) std::max (8000.0, s.sampleRate > 0.0 ? s.sampleRate : 44100.0);
        h.originalPitch = iz.rootKey;
        h.pitchCorrection = 0;

        // Writes one channel and its header and returns the header's index. The positions must be
        // taken before offset moves on, and offset has to match the number of points in smpl.
        const auto addHeader = [&] (const juce::String& suffix, int channel, int type)
        {
            auto record = h;
            record.name = makeSoundFont2SampleName (options.useAudioFileNames, s, suffix);
            record.start = offset;
            record.end = offset + (juce::uint32) frames;
            record.startLoop = offset + (juce::uint32) headerLoopStart;
            record.endLoop = offset + (juce::uint32) headerLoopEnd;
            record.sampleType = type;
            writePoints (audio.getReadPointer (channel), frames);
            offset += (juce::uint32) frames + paddingPoints;
            headers.push_back (record);
            return (int) headers.size() - 1;
        };

        if (audio.getNumChannels() == 1)
        {
            iz.header = addHeader ({}, 0, 1);
        }
        else
        {
            // Channels beyond the second are not written. The links can be set only now, when both
            // indices are known.
            iz.header = addHeader ("_L", 0, 4);
            iz.rightHeader = addHeader ("_R", 1, 2);
            headers[(size_t) iz.header].sampleLink = iz.rightHeader;
            headers[(size_t) iz.rightHeader].sampleLink = iz.header;
        }
        instrumentZones.push_back (iz);
    }
    if (zoneCount != nullptr)
        *zoneCount = (int) instrumentZones.size();
    if (headers.empty())
    {
        error = "No valid sample frames to write.";
        return false;
    }

    juce::MemoryOutputStream info, sdta, pdta;
    {
        juce::MemoryOutputStream ifil;
        ifil.writeShort (2);
        // The sm24 chunk was introduced with version 2.04, so a 24-bit bank has to announce that
        // minor version.
        ifil.writeShort (options.write24Bit ? 4 : 1);
        chunk (info, "ifil", ifil);
        infoText (info, "isng", options.engine);
        infoText (info, "INAM", options.bankName);
        infoText (info, "ICRD", options.creationDate.isNotEmpty() ? options.creationDate : juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
        infoText (info, "ISFT", options.software);
    }
    chunk (sdta, "smpl", smpl);
    if (options.write24Bit && sm24.getDataSize() > 0)
        chunk (sdta, "sm24", sm24);

    {
        juce::MemoryOutputStream phdr, pbag, pgen, inst, ibag, igen, shdr;
        // No modulators are used, so pmod and imod consist of just this all-zero closing record.
        const char terminalModulator[10] {};
        name20 (phdr, options.bankName);
        phdr.writeShort ((short) juce::jlimit (0, 127, options.program));
        phdr.writeShort ((short) juce::jlimit (0, 128, options.bank));
        phdr.writeShort (0);
        phdr.writeInt (0); phdr.writeInt (0); phdr.writeInt (0);
        // Each table ends with a closing record whose index marks the end of the last real entry.
        // Here bag index 1 says that the single preset has exactly one zone, and pbag closes its
        // single generator the same way.
        name20 (phdr, "EOP");
        phdr.writeShort (0); phdr.writeShort (0); phdr.writeShort (1);
        phdr.writeInt (0); phdr.writeInt (0); phdr.writeInt (0);
        pbag.writeShort (0); pbag.writeShort (0); pbag.writeShort (1); pbag.writeShort (0);
        // Generator 41 points the preset zone at instrument 0, the only one; the four zero bytes
        // after it close the table.
        pgen.writeShort (41); pgen.writeShort (0); pgen.writeShort (0); pgen.writeShort (0);

        int generatorCount = 0, zoneRecords = 0;
        const auto addZone = [&] (const InstrumentZone& z, int header, int pan)
        {
            // The zone's start index is written before its generators are counted; a zone ends
            // where the next one starts. Two mono zones without tuning have five generators each,
            // so they start at 0 and 5.
            ibag.writeShort ((short) generatorCount);
            ibag.writeShort (0);
            for (const auto& [id, amount] : buildSoundFont2ZoneGenerators (z, header, pan))
            {
                igen.writeShort ((short) id);
                igen.writeShort ((short) amount);
                ++generatorCount;
            }
            ++zoneRecords;
        };
        for (const auto& z : instrumentZones)
        {
            if (z.rightHeader < 0)
                addZone (z, z.header, 0);
            else
            {
                // Pan is in tenths of a percent, so -500 and 500 place the halves fully left and
                // right.
                addZone (z, z.header, -500);
                addZone (z, z.rightHeader, 500);
            }
        }
        name20 (inst, options.bankName);
        inst.writeShort (0);
        name20 (inst, "EOI");
        // The closing records need the final totals and so must come after the zone loop.
        inst.writeShort ((short) zoneRecords);
        ibag.writeShort ((short) generatorCount);
        ibag.writeShort (0);
        igen.writeInt (0);
        // The records must keep the order of headers, because sample ids and stereo links are
        // positions in this table. Each takes 46 bytes, as does the closing one with 20 + 26.
        for (const auto& h : headers)
        {
            name20 (shdr, h.name);
            shdr.writeInt ((int) h.start);
            shdr.writeInt ((int) h.end);
            shdr.writeInt ((int) h.startLoop);
            shdr.writeInt ((int) h.endLoop);
            shdr.writeInt ((int) h.sampleRate);
            shdr.writeByte ((char) h.originalPitch);
            shdr.writeByte ((char) h.pitchCorrection);
            shdr.writeShort ((short) h.sampleLink);
            shdr.writeShort ((short) h.sampleType);
        }
        name20 (shdr, "EOS");
        for (int i = 0; i < 26; ++i)
            shdr.writeByte (0);

        // The format prescribes these nine chunks in exactly this order.
        chunk (pdta, "phdr", phdr);
        chunk (pdta, "pbag", pbag);
        chunk (pdta, "pmod", terminalModulator, 10);
        chunk (pdta, "pgen", pgen);
        chunk (pdta, "inst", inst);
        chunk (pdta, "ibag", ibag);
        chunk (pdta, "imod", terminalModulator, 10);
        chunk (pdta, "igen", igen);
        chunk (pdta, "shdr", shdr);
    }

    juce::MemoryOutputStream body;
    body.write ("sfbk", 4);
    list (body, "INFO", info);
    list (body, "sdta", sdta);
    list (body, "pdta", pdta);
    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) (juce::uint32) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    if (body.getDataSize() % 2 != 0)
        file.writeByte (0);

    // Nothing above touches the target, so an export rejected by an earlier check leaves an
    // existing bank alone.
    if (const auto written = replaceFileWithData (target, file.getData(), file.getDataSize()); written.failed())
    {
        // A full stop between the path and the reason keeps them apart.
        error = "Could not move temp file to: " + target.getFullPathName() + ". " + written.getErrorMessage();
        return false;
    }
    return true;
}
