/*
 * Callers fill the public fields, and build() turns them into one RIFF image in memory. It gathers
 * the INFO, sdta and pdta lists in separate streams first, because each size field stands before
 * the bytes it counts. writeHeaders() flattens nested zones into running indices, and
 * sampleStarts() gives the sample records the positions at which build() lays out the points.
 * Values are written as given, without checks against the format, so a test can also describe a
 * malformed bank. build() changes no field and can be called again after an edit.
 */
#pragma once

// Builds small SoundFont 2 banks byte by byte for tests: presets and
// instruments as zone lists of raw generators, samples as 16-bit points.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

struct SoundFont2Builder
{
    // The amount is kept as raw bits, so signed values and low/high ranges share one field.
    struct Gen
    {
        juce::uint16 id = 0;
        juce::uint16 amount = 0;
    };
    using Zone = std::vector<Gen>;

    struct Header // a preset or an instrument
    {
        juce::String name;
        std::vector<Zone> zones;
        // Written for presets only; an instrument's record has no place for them.
        int presetNumber = 0, bank = 0;
    };

    struct Sample
    {
        juce::String name;
        std::vector<juce::int16> points;
        juce::uint32 startLoop = 0, endLoop = 0; // relative to the sample's first point
        juce::uint32 sampleRate = 44100;
        int originalPitch = 60;
        int pitchCorrection = 0;
        int link = 0;
        int type = 1;
        std::optional<juce::uint32> rawStart, rawEnd; // absolute, replacing the computed ones
    };

    std::vector<Header> presets, instruments;
    std::vector<Sample> samples;
    int ifilMajor = 2, ifilMinor = 1;
    bool writeSmpl = true;
    // Written only when writeSmpl is also true, with its bytes taken as they are.
    std::optional<std::vector<juce::uint8>> sm24;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> extraInfo;
    juce::String bankName { "Test Bank" };
    int phdrExtraBytes = 0; // bytes after the last phdr record that fill no record

    static Sample sample (const juce::String& name, std::vector<juce::int16> points, juce::uint32 startLoop = 0, juce::uint32 endLoop = 0,
                          juce::uint32 rate = 44100, int pitch = 60, int correction = 0, int link = 0, int type = 1)
    {
        Sample s;
        s.name = name;
        s.points = std::move (points);
        s.startLoop = startLoop;
        s.endLoop = endLoop;
        s.sampleRate = rate;
        s.originalPitch = pitch;
        s.pitchCorrection = correction;
        s.link = link;
        s.type = type;
        return s;
    }

    static Header header (const juce::String& name, std::vector<Zone> zones, int presetNumber = 0, int bank = 0)
    {
        Header h;
        h.name = name;
        h.zones = std::move (zones);
        h.presetNumber = presetNumber;
        h.bank = bank;
        return h;
    }

    // Masking keeps the two's complement form of a negative amount: -100 becomes 0xFF9C.
    static Gen gen (int id, int amount) { return { (juce::uint16) id, (juce::uint16) (amount & 0xffff) }; }
    // The low bound goes in the low byte and the high bound in the high byte, so 36 to 60 becomes
    // 0x3C24.
    static Gen range (int id, int lo, int hi) { return { (juce::uint16) id, (juce::uint16) ((lo & 0xff) | ((hi & 0xff) << 8)) }; }

    // Where each sample's points start inside smpl (46 zero points follow each sample).
    std::vector<juce::uint32> sampleStarts() const
    {
        std::vector<juce::uint32> starts;
        juce::uint32 at = 0;
        for (const auto& s : samples)
        {
            starts.push_back (at);
            // The 46 must match the zero points build() writes after each sample, or every later
            // start is off. Samples of 100 and 50 points start at 0 and 146.
            at += (juce::uint32) s.points.size() + 46;
        }
        return starts;
    }

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream info, sdta, pdta;
        info.write ("INFO", 4);
        chunk (info, "ifil", [&] (juce::MemoryOutputStream& o) { o.writeShort ((short) ifilMajor); o.writeShort ((short) ifilMinor); });
        // The closing zero byte counts towards the chunk's size: "Test Bank" gives a size of 10.
        chunk (info, "INAM", [&] (juce::MemoryOutputStream& o) { o.write (bankName.toRawUTF8(), bankName.getNumBytesAsUTF8()); o.writeByte (0); });
        for (const auto& extra : extraInfo)
            chunk (info, extra.first, [&] (juce::MemoryOutputStream& o) { o.write (extra.second.getData(), extra.second.getSize()); });

        sdta.write ("sdta", 4);
        if (writeSmpl)
        {
            chunk (sdta, "smpl", [&] (juce::MemoryOutputStream& o)
            {
                for (const auto& s : samples)
                {
                    for (auto p : s.points)
                        o.writeShort (p);
                    for (int i = 0; i < 46; ++i)
                        o.writeShort (0);
                }
            });
            if (sm24)
                chunk (sdta, "sm24", [&] (juce::MemoryOutputStream& o) { o.write (sm24->data(), sm24->size()); });
        }

        pdta.write ("pdta", 4);
        writeHeaders (pdta, presets, true, phdrExtraBytes);
        writeHeaders (pdta, instruments, false, 0);
        chunk (pdta, "shdr", [&] (juce::MemoryOutputStream& o)
        {
            const auto starts = sampleStarts();
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const auto& s = samples[i];
                name20 (o, s.name);
                // Only the start and end can be overridden. The loop points below still count from
                // the computed start, so a raw start does not move them.
                const auto start = s.rawStart.value_or (starts[i]);
                o.writeInt ((int) start);
                o.writeInt ((int) s.rawEnd.value_or (starts[i] + (juce::uint32) s.points.size()));
                // The loop becomes absolute here: startLoop 10 in a sample that starts at 146 is
                // written as 156.
                o.writeInt ((int) (starts[i] + s.startLoop));
                o.writeInt ((int) (starts[i] + s.endLoop));
                o.writeInt ((int) s.sampleRate);
                o.writeByte ((char) s.originalPitch);
                o.writeByte ((char) s.pitchCorrection);
                o.writeShort ((short) s.link);
                o.writeShort ((short) s.type);
            }
            // The closing record has to be as long as a real one, 46 bytes: 20 for the name and 26
            // zeros.
            name20 (o, "EOS");
            for (int i = 0; i < 26; ++i)
                o.writeByte (0);
        });

        juce::MemoryOutputStream body;
        body.write ("sfbk", 4);
        list (body, info);
        list (body, sdta);
        list (body, pdta);
        juce::MemoryOutputStream file;
        file.write ("RIFF", 4);
        // The size covers "sfbk" and the three lists, but not the eight bytes of "RIFF" and the
        // size itself.
        file.writeInt ((int) body.getDataSize());
        file.write (body.getData(), body.getDataSize());
        return file.getMemoryBlock();
    }

    juce::File writeTo (const juce::File& file) const
    {
        const auto data = build();
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    // The payload is collected first so that its size is known before it is written. The padding
    // byte after an odd payload is left out of the size: 5 bytes give a size field of 5 and take
    // 14 bytes in the stream. Four bytes are read from id, so it must have at least that many.
    template <typename Fn>
    static void chunk (juce::MemoryOutputStream& out, const juce::String& id, Fn&& fill)
    {
        juce::MemoryOutputStream payload;
        fill (payload);
        out.write (id.toRawUTF8(), 4);
        out.writeInt ((int) payload.getDataSize());
        out.write (payload.getData(), payload.getDataSize());
        if (payload.getDataSize() % 2 != 0)
            out.writeByte (0);
    }

private:
    // The content must already begin with its four-character list type. No padding is needed,
    // since that type and the padded chunks after it add up to an even length.
    static void list (juce::MemoryOutputStream& out, const juce::MemoryOutputStream& content)
    {
        out.write ("LIST", 4);
        out.writeInt ((int) content.getDataSize());
        out.write (content.getData(), content.getDataSize());
    }

    // At most 19 bytes of the name are kept, as copyToUTF8 reserves one for the terminator; the
    // zeroed array fills the rest of the field.
    static void name20 (juce::MemoryOutputStream& o, const juce::String& name)
    {
        char bytes[20] {};
        name.copyToUTF8 (bytes, 20);
        o.write (bytes, 20);
    }

    // A record stores only where its zones or generators begin; they end where the next record's
    // begin. That is why each table needs a closing record. One preset with zones of 2 and 1
    // generators gives bag entries 0, 2 and a closing 3, while its header holds 0 and the closing
    // header 2.
    static void writeHeaders (juce::MemoryOutputStream& pdta, const std::vector<Header>& headers, bool preset, int extraBytes)
    {
        const char* hdr = preset ? "phdr" : "inst";
        const char* bag = preset ? "pbag" : "ibag";
        const char* mod = preset ? "pmod" : "imod";
        const char* gen = preset ? "pgen" : "igen";
        // Both counters run on across all headers; restarting them for each header would point
        // later ones at the first one's zones.
        int bagIndex = 0, genIndex = 0;
        juce::MemoryOutputStream h, b, g;
        for (const auto& header : headers)
        {
            name20 (h, header.name);
            if (preset)
            {
                h.writeShort ((short) header.presetNumber);
                h.writeShort ((short) header.bank);
            }
            h.writeShort ((short) bagIndex);
            // These zeros bring a preset record to 38 bytes, against 22 for an instrument.
            if (preset)
                for (int i = 0; i < 12; ++i)
                    h.writeByte (0);
            for (const auto& zone : header.zones)
            {
                b.writeShort ((short) genIndex);
                b.writeShort (0);
                for (const auto& x : zone)
                {
                    g.writeShort ((short) x.id);
                    g.writeShort ((short) x.amount);
                    ++genIndex;
                }
                ++bagIndex;
            }
        }
        name20 (h, preset ? "EOP" : "EOI");
        // Four zero bytes take the place of the preset number and bank.
        if (preset)
            h.writeInt (0);
        h.writeShort ((short) bagIndex);
        if (preset)
            for (int i = 0; i < 12; ++i)
                h.writeByte (0);
        // Added after the closing record, so the real records keep their positions while the
        // chunk's length stops being a multiple of 38, unless the extra bytes are one themselves.
        for (int i = 0; i < extraBytes; ++i)
            h.writeByte (0x55);
        b.writeShort ((short) genIndex);
        b.writeShort (0);
        g.writeInt (0);
        const auto raw = [] (juce::MemoryOutputStream& o, const juce::MemoryOutputStream& src) { o.write (src.getData(), src.getDataSize()); };
        chunk (pdta, hdr, [&] (juce::MemoryOutputStream& o) { raw (o, h); });
        chunk (pdta, bag, [&] (juce::MemoryOutputStream& o) { raw (o, b); });
        // A single zeroed record of 10 bytes closes the modulator table. It holds no others, which
        // agrees with the zero modulator index in every bag entry.
        chunk (pdta, mod, [&] (juce::MemoryOutputStream& o) { o.writeInt (0); o.writeInt (0); o.writeShort (0); });
        chunk (pdta, gen, [&] (juce::MemoryOutputStream& o) { raw (o, g); });
    }
};
