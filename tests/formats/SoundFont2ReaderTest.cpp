// The SoundFont 2 reader on byte-built banks: the RIFF walk, the record
// tables, the zone rule with global zones, the sample read with its 24-bit
// extension, and hostile files that must end with a message.
#include "formats/SoundFont2Reader.h"
#include "support/SoundFont2Builder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
using B = SoundFont2Builder;

// One preset over one instrument with two samples.
B simpleBank()
{
    // The tests below lean on this layout. The builder follows a sample's points with 46 zero
    // points, so smpl holds 5 + 46 + 3 + 46 = 100 points and the second sample starts at 51.
    // Changing a sample's length here shifts the starts, ends and sm24 sizes that the tests
    // expect.
    B b;
    b.samples.push_back (B::sample ("Piano C4", { 0, 16384, -16384, 32767, -32768 }, 1, 4, 48000, 60, -5, 0, 1));
    b.samples.push_back (B::sample ("Piano C5", { 100, 200, 300 }, 0, 0, 44100, 72));
    // Two key ranges split at 66/67, one sample each. Generator 43 is the key range, 54 the sample
    // modes, 58 the overriding root key and 53 the sample index. A zone is closed by its sample
    // index; a zone without one counts as global.
    b.instruments.push_back (B::header ("Piano", { { B::range (43, 0, 66), B::gen (54, 1), B::gen (53, 0) },
                                              { B::range (43, 67, 127), B::gen (58, 74), B::gen (53, 1) } }));
    // In a preset zone, generator 41 names the instrument and plays the part that 53 has in an
    // instrument zone. The trailing 5 and 1 are the preset number and the bank.
    b.presets.push_back (B::header ("Grand", { { B::range (44, 10, 100), B::gen (51, -2), B::gen (41, 0) } }, 5, 1));
    return b;
}

// Keeps the parsed tables together with the outcome, so a test can print the error when ok is
// false. The audio is not in here: readSoundFont2Sample fetches it from the bank's file later, so
// that file has to stay in place.
struct Read
{
    bool ok = false;
    SoundFont2File sf;
    juce::String error;
};

Read readBank (const B& bank, const juce::String& name = "bank.sf2")
{
    // One folder serves all calls, and calls with the same name overwrite the same file. An older
    // Read keeps its tables in memory, but sample reads through it would then meet the newer bank,
    // so read audio before building the next bank under that name.
    static const auto folder = testing_support::makeTempFolder ("sf2reader");
    Read r;
    r.ok = readSoundFont2 (bank.writeTo (folder.getChildFile (name)), r.sf, r.error);
    return r;
}
} // namespace

// Checks one value of each kind against simpleBank: the preset and instrument tables first, then
// the sample headers, then the audio that those headers point to.
TEST (SoundFont2Reader, ReadsPresetsInstrumentsHeadersAndAudio)
{
    const auto r = readBank (simpleBank());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.sf.bankName, "Test Bank");
    ASSERT_EQ (r.sf.presets.size(), 1u);
    const auto& p = r.sf.presets[0];
    EXPECT_EQ (p.name, "Grand");
    EXPECT_EQ (p.presetNumber, 5);
    EXPECT_EQ (p.bank, 1);
    ASSERT_EQ (p.zones.size(), 1u);
    EXPECT_EQ (p.zones[0].instrument, 0);
    EXPECT_EQ (p.zones[0].velLo, 10);
    EXPECT_EQ (p.zones[0].velHi, 100);
    EXPECT_EQ (p.zones[0].coarseTune, -2);
    ASSERT_EQ (r.sf.instruments.size(), 1u);
    const auto& zones = r.sf.instruments[0].zones;
    ASSERT_EQ (zones.size(), 2u);
    EXPECT_FALSE (zones[0].isGlobal);
    EXPECT_EQ (zones[0].keyHi, 66);
    EXPECT_EQ (zones[0].sampleModes, 1);
    EXPECT_EQ (zones[1].overridingRootKey, 74);
    EXPECT_EQ (zones[1].sampleId, 1);

    // Two samples plus the terminal record give three headers. The ASSERT also guards the indexing
    // below.
    ASSERT_EQ (r.sf.sampleHeaders.size(), 3u); // terminal record kept
    const auto& h = r.sf.sampleHeaders[0];
    EXPECT_EQ (h.name, "Piano C4");
    EXPECT_EQ (h.start, 0u);
    EXPECT_EQ (h.end, 5u);
    EXPECT_EQ (h.startLoop, 1u);
    EXPECT_EQ (h.endLoop, 4u);
    EXPECT_EQ (h.sampleRate, 48000u);
    EXPECT_EQ (h.pitchCorrection, -5);
    // 5 points of the first sample and 46 zero points after it put the second at 51. Starts and
    // ends count points, not bytes.
    EXPECT_EQ (r.sf.sampleHeaders[1].start, 51u);

    juce::String error;
    const auto audio = readSoundFont2Sample (r.sf, 0, error);
    ASSERT_EQ (audio.getNumChannels(), 1) << error;
    ASSERT_EQ (audio.getNumSamples(), 5);
    // A 16-bit point is divided by 32768: 16384 gives 0.5 and -32768 gives exactly -1, while the
    // largest positive value stays just below 1. The divisor is a power of two, so the floats are
    // exact and can be compared with EXPECT_EQ.
    const float expected[] { 0.0f, 0.5f, -0.5f, 32767.0f / 32768.0f, -1.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (audio.getSample (0, i), expected[i]) << i;
    const auto second = readSoundFont2Sample (r.sf, 1, error);
    ASSERT_EQ (second.getNumSamples(), 3);
    EXPECT_EQ (second.getSample (0, 2), 300.0f / 32768.0f);

    // The terminal record is a valid index whose range is empty.
    EXPECT_EQ (readSoundFont2Sample (r.sf, 2, error).getNumChannels(), 0);
    EXPECT_EQ (error, "Sample has empty/invalid frame range");
    // With three headers, index 3 is the first one outside the table. It is refused with a
    // different message from the empty terminal record at index 2, so a caller can tell the two
    // apart.
    EXPECT_EQ (readSoundFont2Sample (r.sf, 3, error).getNumChannels(), 0);
    EXPECT_EQ (error, "Sample header index out of range");
}

// Generators of a global zone are running defaults: they apply to the zones that follow, and
// global zones collapse into a single one at the front. Four input zones therefore come out as
// three: the merged global zone and two sample zones.
TEST (SoundFont2Reader, ZoneRuleWithGlobalZones)
{
    auto b = simpleBank();
    // A front global zone, a sample zone, a global zone in the middle, a sample zone.
    b.instruments[0].zones = { { B::gen (51, 3), B::range (44, 20, 90) },
                               { B::gen (53, 0) },
                               { B::gen (52, 40), B::gen (58, 200) },
                               { B::range (43, 70, 60), B::gen (58, 200), B::gen (53, 1) } };
    const auto r = readBank (b);
    ASSERT_TRUE (r.ok) << r.error;
    const auto& z = r.sf.instruments[0].zones;
    ASSERT_EQ (z.size(), 3u);
    // One global front zone with the final running values.
    EXPECT_TRUE (z[0].isGlobal);
    // The index -1 marks the absence of a sample. The fine tune of 40 comes from the third input
    // zone, although this entry stands first in the list.
    EXPECT_EQ (z[0].sampleId, -1);
    EXPECT_EQ (z[0].coarseTune, 3);
    EXPECT_EQ (z[0].fineTune, 40);
    EXPECT_EQ (z[0].velLo, 20);
    // The first sample zone inherits only what came before it.
    EXPECT_EQ (z[1].coarseTune, 3);
    // The fine tune of 40 is set after this zone, so it still has the default 0, while coarse tune
    // 3 and velocities 20 to 90 come from the zone in front of it.
    EXPECT_EQ (z[1].fineTune, 0);
    EXPECT_EQ (z[1].velHi, 90);
    // The middle global zone reaches the zone after it; root 200 changes nothing; 70..60 is kept.
    EXPECT_EQ (z[2].fineTune, 40);
    // A root of 200 is above the highest MIDI key, 127, so both attempts to set it are ignored and
    // -1, meaning no override, remains. The reversed key range is passed on without being swapped
    // or dropped.
    EXPECT_EQ (z[2].overridingRootKey, -1);
    EXPECT_EQ (z[2].keyLo, 70);
    EXPECT_EQ (z[2].keyHi, 60);

    // A preset whose first zone has no instrument generator gets a global zone too.
    b.presets[0].zones.insert (b.presets[0].zones.begin(), { B::range (43, 30, 80) });
    const auto withGlobal = readBank (b);
    ASSERT_TRUE (withGlobal.ok);
    ASSERT_EQ (withGlobal.sf.presets[0].zones.size(), 2u);
    EXPECT_TRUE (withGlobal.sf.presets[0].zones[0].isGlobal);
    // The instrument zone sets no key range of its own, so its low key of 30 can have come only
    // from the new global zone.
    EXPECT_EQ (withGlobal.sf.presets[0].zones[1].keyLo, 30);
}

TEST (SoundFont2Reader, LayoutEdgeCases)
{
    {
        SCOPED_TRACE ("odd chunk with its pad byte, 80-byte phdr");
        auto b = simpleBank();
        // Three bytes are an odd chunk size, and RIFF adds a pad byte that the size does not
        // count. If the walk did not skip it, the next chunk header would be read one byte off.
        b.extraInfo.push_back ({ "ICMT", juce::MemoryBlock ("abc", 3) });
        // Preset records are 38 bytes long, so two of them plus 4 make 80, which is no multiple of
        // 38. The remainder is ignored and the count stays at one real preset and the terminal
        // record.
        b.phdrExtraBytes = 4;
        const auto r = readBank (b);
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.sf.presets.size(), 1u);
        EXPECT_EQ (r.sf.presets[0].name, "Grand");
    }
    {
        SCOPED_TRACE ("only the terminal preset record, no instruments");
        auto b = simpleBank();
        b.presets.clear();
        const auto r = readBank (b);
        EXPECT_FALSE (r.ok);
        // The counts in the message include the terminal records: one phdr record with no preset
        // before it, one instrument plus its terminal, two samples plus theirs.
        EXPECT_EQ (r.error, "SF2 HYDRA structure incomplete (phdr=1, inst=2, shdr=3)");
    }
    {
        SCOPED_TRACE ("long INFO texts are cut");
        auto b = simpleBank();
        b.bankName = juce::String::repeatedString ("n", 1000);
        const auto r = readBank (b);
        ASSERT_TRUE (r.ok) << r.error;
        // The limit is in bytes, while length() counts characters. The two agree here because the
        // text is plain ASCII.
        EXPECT_EQ (r.sf.bankName.length(), maxSoundFont2InfoTextBytes);
    }
}

TEST (SoundFont2Reader, EightBitNamesAreUtf8OrLatin1AndStayInsideTheirField)
{
    // Names are built as ASCII markers of the final length, then overwritten
    // with the raw bytes under test.
    const auto patch = [] (juce::MemoryBlock& data, const std::string& marker, std::vector<juce::uint8> bytes)
    {
        // Overwrites the first match in place. Marker and bytes must be equally long, because a
        // change of length would shift the data that follows and falsify the chunk sizes. A marker
        // must also not occur earlier in the file by chance, or the wrong bytes are replaced.
        auto* p = static_cast<char*> (data.getData());
        const auto length = marker.size();
        ASSERT_EQ (length, bytes.size());
        for (size_t i = 0; i + length <= data.getSize(); ++i)
            if (std::memcmp (p + i, marker.data(), length) == 0)
            {
                std::memcpy (p + i, bytes.data(), length);
                return;
            }
        FAIL() << "marker not found: " << marker;
    };
    const auto latin1 = [] (std::initializer_list<int> codes)
    {
        // Latin-1 codes equal the first 256 Unicode code points, so each number can be appended as
        // a character without a table.
        juce::String text;
        for (auto c : codes)
            text += (juce::juce_wchar) c;
        return text;
    };

    auto b = simpleBank();
    b.presets[0].name = "Z@";
    b.presets[0].presetNumber = 0x8080; // continuation bytes right after the preset's name field
    b.presets.push_back (B::header ("QQQQQQQQQQQQQQQQQQQ", { { B::gen (41, 0) } }, 0x8080)); // 19 and the zero byte
    b.instruments[0].name = "IIIIIIIIII";
    // Read as Latin-1, the two bytes c3 bb would become two characters. The test expects one,
    // which shows that UTF-8 is tried first.
    b.samples[0].name = juce::String::fromUTF8 ("Fl\xc3\xbbte"); // valid UTF-8 stays UTF-8
    b.samples[1].name = "SSSSS";
    b.bankName = "NNNNNNNNNNNN";
    b.extraInfo.push_back ({ "isng", juce::MemoryBlock ("\xe9", 1) }); // one byte, odd size
    auto data = b.build();
    // The zero ends the name after a single byte. Alone, e9 is an unfinished UTF-8 sequence, so
    // the name has to fall back to Latin-1.
    patch (data, "Z@", { 0xe9, 0 });
    // The length of 20 takes in the zero that ends the literal, so the whole name field is
    // replaced and no terminator is left. e2 opens a three-byte UTF-8 sequence, and the preset
    // number 0x8080 right behind it supplies two fitting continuation bytes. A reader that looked
    // past the field would accept e2 80 80 as one valid character.
    patch (data, std::string ("QQQQQQQQQQQQQQQQQQQ", 20), { 'A', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 0xe2 });
    patch (data, "IIIIIIIIII", { 'C', 'a', 'f', 0xe9, ' ', 'P', 'i', 'a', 'n', 'o' });
    patch (data, "SSSSS", { 0xc0, 0xaf, 0xed, 0xa0, 0x80 }); // an overlong '/' and a surrogate: not UTF-8
    patch (data, "NNNNNNNNNNNN", { 'B', 'a', 'n', 'c', ' ', 'd', '\'', 0xe9, 't', 0xe9, ' ', ' ' });

    const auto file = testing_support::makeTempFolder ("sf2names").getChildFile ("names.sf2");
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    SoundFont2File sf;
    juce::String error;
    ASSERT_TRUE (readSoundFont2 (file, sf, error)) << error;

    struct Case
    {
        const char* what;
        juce::String read, expected;
    };
    // The sizes are asserted first because the table below indexes both lists directly.
    ASSERT_EQ (sf.presets.size(), 2u);
    ASSERT_EQ (sf.instruments.size(), 1u);
    const Case cases[] {
        { "one Latin-1 byte", sf.presets[0].name, latin1 ({ 0xe9 }) },
        { "a full field ending in a lead byte", sf.presets[1].name, "Abcdefghijklmnopqrs" + latin1 ({ 0xe2 }) },
        { "Latin-1 inside a name", sf.instruments[0].name, "Caf" + latin1 ({ 0xe9 }) + " Piano" },
        { "valid UTF-8", sf.sampleHeaders[0].name, juce::String::fromUTF8 ("Fl\xc3\xbbte") },
        { "overlong and surrogate forms", sf.sampleHeaders[1].name, latin1 ({ 0xc0, 0xaf, 0xed, 0xa0, 0x80 }) },
        { "INFO name, trimmed", sf.bankName, "Banc d'" + latin1 ({ 0xe9 }) + "t" + latin1 ({ 0xe9 }) },
        { "one-byte INFO chunk", sf.soundEngine, latin1 ({ 0xe9 }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.read, c.expected);
        // Comparing the text is not enough here: the string handed on must itself be well-formed
        // UTF-8, which a raw e9 copied from the file would not be.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (c.read.toRawUTF8(), (int) c.read.getNumBytesAsUTF8()));
    }
    // The bytes after a full name field are the preset's number, not part of its name.
    EXPECT_EQ (sf.presets[1].presetNumber, 0x8080);
}

TEST (SoundFont2Reader, TwentyFourBitExtension)
{
    auto b = simpleBank();
    // sm24 holds one byte per point of smpl: 5 + 46 + 3 + 46 points.
    std::vector<juce::uint8> low (100, 0);
    // The extension byte belongs to the second point of the first sample and becomes the low 8
    // bits below its 16. So 16384 * 256 + 128 = 4194432, and divided by 8388608 that is slightly
    // more than 0.5.
    low[1] = 0x80;
    b.sm24 = low;
    auto r = readBank (b);
    ASSERT_TRUE (r.ok) << r.error;
    juce::String error;
    auto audio = readSoundFont2Sample (r.sf, 0, error);
    ASSERT_EQ (audio.getNumSamples(), 5);
    EXPECT_EQ (audio.getSample (0, 1), (float) ((16384.0 * 256 + 0x80) / 8388608.0));
    EXPECT_EQ (audio.getSample (0, 4), -1.0f);

    // A chunk shorter than the sample's end keeps 16-bit precision and says nothing.
    b.sm24 = std::vector<juce::uint8> (3, 0x7f);
    r = readBank (b);
    audio = readSoundFont2Sample (r.sf, 0, error);
    EXPECT_TRUE (error.isEmpty());
    // Point 1 does have a byte among the three, but the sample ends at point 5, so the extension
    // is dropped for the whole sample. Using the 0x7f would have given a value above 0.5.
    EXPECT_EQ (audio.getSample (0, 1), 0.5f);
}

TEST (SoundFont2Reader, DamagedAndForeignFilesEndWithTheirMessage)
{
    const auto folder = testing_support::makeTempFolder ("sf2bad");
    // Expects the read to fail and hands back the message, so each case below needs just one
    // comparison.
    const auto readFile = [] (const juce::File& f)
    {
        SoundFont2File sf;
        juce::String error;
        EXPECT_FALSE (readSoundFont2 (f, sf, error));
        return error;
    };
    EXPECT_EQ (readFile (folder.getChildFile ("missing.sf2")), "SF2 file does not exist: " + folder.getChildFile ("missing.sf2").getFullPathName());
    const auto junk = folder.getChildFile ("junk.sf2");
    junk.replaceWithText ("JUNKJUNKJUNK");
    EXPECT_EQ (readFile (junk), "Not a RIFF file");
    junk.replaceWithText ("RIFF\x04\0\0\0WAVE");
    EXPECT_EQ (readFile (junk), "Not an SF2/sfbk RIFF (form type mismatch)");

    // A pdta table that claims more than the file holds.
    auto data = simpleBank().build();
    const auto bytes = static_cast<char*> (data.getData());
    // The size follows the four-letter id with its lowest byte first, so offset 6 is the third
    // byte and 0x40 there adds 0x400000, about four million bytes. The small file ends long before
    // that.
    for (size_t i = 0; i + 4 < data.getSize(); ++i)
        if (std::memcmp (bytes + i, "shdr", 4) == 0)
            bytes[i + 6] = 0x40;
    const auto cut = folder.getChildFile ("cut.sf2");
    cut.replaceWithData (data.getData(), data.getSize());
    EXPECT_TRUE (readFile (cut).startsWith ("RIFF parse error: Unexpected EOF after ")) << readFile (cut);

    {
        SCOPED_TRACE ("compressed SoundFont 3");
        auto b = simpleBank();
        // The version number alone makes the parse fail, before any sample is asked for. A flag on
        // a single sample is refused later, as the next test shows.
        b.ifilMajor = 3;
        const auto r = readBank (b, "sf3.sf2");
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.error, "SF3 (compressed) SoundFonts are not supported");
    }
}

TEST (SoundFont2Reader, HostileSampleHeadersAreRefusedNotReadAsAudio)
{
    struct Case
    {
        const char* what;
        std::function<void (B&)> change;
        juce::String error;
    };
    // Each change leaves the tables readable, so parsing succeeds and the refusal comes from the
    // sample read. smpl has 100 points, so an end of 101 is the smallest overrun. The absurd end
    // lies outside smpl too, yet the length message is expected, so the length check has to come
    // first.
    const std::vector<Case> cases {
        { "compressed sample flag", [] (B& b) { b.samples[0].type = 1 | 0x10; }, "SF3 (compressed) SoundFonts are not supported" },
        { "ROM sample", [] (B& b) { b.samples[0].type = 0x8001; }, "ROM samples are not supported: Piano C4" },
        { "header beyond smpl", [] (B& b) { b.samples[0].rawEnd = 101; }, "Sample data lies outside the smpl chunk: Piano C4" },
        { "no smpl chunk", [] (B& b) { b.writeSmpl = false; }, "Sample data lies outside the smpl chunk: Piano C4" },
        { "absurd length", [] (B& b) { b.samples[0].rawEnd = 0xF0000000u; }, "Sample suspiciously long (>200M frames), refusing" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto b = simpleBank();
        c.change (b);
        const auto r = readBank (b, "hostile.sf2");
        ASSERT_TRUE (r.ok) << r.error;
        juce::String error;
        const auto audio = readSoundFont2Sample (r.sf, 0, error);
        // A refusal is an empty buffer together with the message. Callers can test either the
        // channels or the samples.
        EXPECT_EQ (audio.getNumChannels(), 0);
        EXPECT_EQ (audio.getNumSamples(), 0);
        EXPECT_EQ (error, c.error);
    }

    // A forged INFO size: the text stays within its list and the rest still parses.
    auto b = simpleBank();
    auto data = b.build();
    auto* bytes = static_cast<char*> (data.getData());
    for (size_t i = 0; i + 8 < data.getSize(); ++i)
        if (std::memcmp (bytes + i, "INAM", 4) == 0)
        {
            // Lowest byte first, this is 0x7ffffff0, just below the largest signed 32-bit value.
            // Adding as little as 16 to it in 32 bits would overflow, so the size has to be
            // limited before it is used in sums.
            const juce::uint8 huge[4] { 0xf0, 0xff, 0xff, 0x7f };
            std::memcpy (bytes + i + 4, huge, 4);
            break;
        }
    const auto forged = testing_support::makeTempFolder ("sf2forged").getChildFile ("forged.sf2");
    forged.replaceWithData (data.getData(), data.getSize());
    SoundFont2File sf;
    juce::String error;
    ASSERT_TRUE (readSoundFont2 (forged, sf, error)) << error;
    // Just the beginning is compared, because the oversized chunk may take in bytes that follow
    // the name within the list.
    EXPECT_TRUE (sf.bankName.startsWith ("Test Bank"));
    EXPECT_EQ (sf.presets.size(), 1u);
}

TEST (SoundFont2Reader, SampleDataCutShortIsAShortRead)
{
    const auto folder = testing_support::makeTempFolder ("sf2short");
    const auto file = simpleBank().writeTo (folder.getChildFile ("short.sf2"));
    SoundFont2File sf;
    juce::String error;
    ASSERT_TRUE (readSoundFont2 (file, sf, error));
    // The file loses its tail after it was parsed.
    juce::MemoryBlock head;
    file.loadFileAsData (head);
    // Keeps 4 bytes of sample data, which is two points where the first sample needs five. The
    // header still passes the range check, since that uses the size found while parsing, so the
    // shortage shows up in the read itself.
    head.setSize ((size_t) sf.smplOffset + 4);
    file.replaceWithData (head.getData(), head.getSize());
    EXPECT_EQ (readSoundFont2Sample (sf, 0, error).getNumSamples(), 0);
    EXPECT_EQ (error, "Short read in smpl chunk");
}

TEST (SoundFont2Reader, InstalledGeneralMidiBanks)
{
    // These banks are optional: a path that does not exist is skipped, and the test passes without
    // having checked it.
    for (const auto* path : { "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2" })
    {
        SCOPED_TRACE (path);
        const juce::File file (path);
        if (! file.existsAsFile())
            continue;
        SoundFont2File sf;
        juce::String error;
        ASSERT_TRUE (readSoundFont2 (file, sf, error)) << error;
        // General MIDI defines 128 programs, so a full bank has at least that many presets.
        EXPECT_GE (sf.presets.size(), 128u);
        // Stops before the terminal record. Writing i + 1 < size instead of i < size - 1 also
        // stays correct for an empty list.
        for (int i = 0; i + 1 < (int) sf.sampleHeaders.size(); ++i)
        {
            const auto& h = sf.sampleHeaders[(size_t) i];
            // The end counts 16-bit points and smplSize counts bytes, hence the factor 2. Widening
            // to 64 bits first keeps a large unsigned end from wrapping.
            EXPECT_LE (2 * (juce::int64) h.end, sf.smplSize) << h.name;
        }
    }
    // Compressed banks are refused as a whole.
    for (const auto* path : { "/usr/share/sounds/sf3/MuseScore_General.sf3",
                              "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3" })
    {
        const juce::File file (path);
        if (! file.existsAsFile())
            continue;
        SoundFont2File sf;
        juce::String error;
        EXPECT_FALSE (readSoundFont2 (file, sf, error)) << path;
        EXPECT_EQ (error, "SF3 (compressed) SoundFonts are not supported") << path;
    }
}
