// The Tonverk map reader: line and value rules, slot commit, round robins,
// sample file search, slice bounds and the run-on of sounding tails.
#include "formats/ElmultiReader.h"
#include "model/FileNameSanitiser.h"
#include "support/ElmultiTomllib.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace
{
// Writes a 16-bit WAV whose frame f holds value (f) on every channel.
void writeWav (const juce::File& file, int frames, int channels, const std::function<float (int)>& value)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, f, value (f));
    // juce::FileOutputStream appends to a file that already exists, so without this delete a
    // second write to the same path would leave the old WAV in front of the new one.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // A writer that was created owns the output stream, and destroying it at the end of this
    // function completes the WAV header. The file is therefore ready to read as soon as writeWav
    // returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned) channels, 16, {}, 0));
    // In a helper a failed ASSERT only leaves the helper. The calling test is marked as failed but
    // goes on without a usable file.
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
}

// Full scale at the Nyquist frequency inside the bursts, exact silence outside:
// a window is quiet exactly when it holds no burst frame.
std::function<float (int)> bursts (std::vector<std::pair<int, int>> ranges)
{
    // The ranges are captured by copy because the returned function outlives the parameter. Each
    // range is half open: { 0, 3000 } sounds on frames 0 to 2999 and is silent at 3000.
    return [ranges] (int f) {
        for (const auto& [from, to] : ranges)
            if (f >= from && f < to)
                return (f % 2 == 0) ? 0.5f : -0.5f;
        return 0.0f;
    };
}

// Builds a key zone with one velocity layer. The layer text goes in as raw lines below the layer
// header, so an empty string gives a layer without velocity or strategy, and slots must already be
// complete slot sections.
juce::String zone (int pitch, const juce::String& layer, const juce::String& slots)
{
    return "[[key-zones]]\npitch = " + juce::String (pitch) + "\n[[key-zones.velocity-layers]]\n" + layer + "\n"
           + slots;
}

// The name is wrapped in single quotes, which TOML reads literally, so a sample name given here
// must not contain one itself. Further keys in extra stand on their own lines, separated by
// newlines.
juce::String slot (const juce::String& sample, const juce::String& extra = {})
{
    return "[[key-zones.velocity-layers.sample-slots]]\nsample = '" + sample + "'\n" + extra + "\n";
}

// Without an end no trim-end line is written at all. That differs from an end of 0, which writes
// "trim-end = 0" and tests the fallback for an end that does not lie after the start.
juce::String sliceSlot (const juce::String& sample, int start, std::optional<int> end = {})
{
    return slot (sample, "trim-start = " + juce::String (start)
                             + (end ? "\ntrim-end = " + juce::String (*end) : juce::String()));
}

struct Folder
{
    juce::File dir = testing_support::makeTempFolder ("elmulti");
    // Runs on every way out of a test, including the early return of a failed ASSERT, so the files
    // written into dir go with it.
    ~Folder() { dir.deleteRecursively(); }

    // Calls that share a name overwrite each other's file. Loops that use the default name must
    // read each map before they write the next, while maps that have to exist side by side need
    // names of their own.
    juce::File map (const juce::String& text, const juce::String& name = "map.elmulti") const
    {
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        return file;
    }
};

std::optional<ElmultiMapping> read (const juce::File& map, juce::String& error, const juce::Array<juce::File>& companions = {})
{
    return readElmultiMapping (map, companions, error);
}
} // namespace

TEST (ElmultiReader, Values)
{
    // An empty result means there is no number here, which is not the same as 0: "+-5" has a sign
    // but no digit after it and gives 0, while a word, a quoted number or an empty text gives
    // nothing. Digits count up to the first other character, so "12abc" is 12, and a number too
    // long for 64 bits stops at a bound below the largest value instead of wrapping.
    const std::pair<const char*, std::optional<juce::int64>> integers[] = {
        { "12", 12 }, { " -7 ", -7 }, { "12abc", 12 }, { "+-5", 0 }, { "'64'", std::nullopt }, { "word", std::nullopt },
        { "", std::nullopt }, { "99999999999999999999999", std::numeric_limits<juce::int64>::max() / 10 - 10 },
    };
    for (const auto& [text, expected] : integers)
        EXPECT_EQ (parseElmultiInteger (text), expected) << text;

    // A velocity is a fraction of 127, rounded and held to 1..127: 0.5 gives 63.5 and so 64, 0.25
    // gives 31.75 and so 32, 0.001 would round to 0 but is lifted to 1, and 7 is cut to 127. Zero,
    // negative, infinite and hexadecimal texts give no velocity. Quotes are accepted here, unlike
    // for integers.
    const std::pair<const char*, std::optional<int>> velocities[] = {
        { "1.0", 127 }, { "0.5", 64 }, { "0.001", 1 }, { "0", std::nullopt }, { "-0.5", std::nullopt },
        { "'0.25'", 32 }, { "7", 127 }, { "abc", std::nullopt }, { "inf", std::nullopt }, { "0x10", std::nullopt },
        { "2.5e-1", 32 },
    };
    for (const auto& [text, expected] : velocities)
        EXPECT_EQ (parseElmultiVelocity (text), expected) << text;

    // Blanks outside the quotes go first, then one matching pair of quotes. Only the outer pair is
    // removed, a mixed pair stays, and a single quote character cannot serve as both opening and
    // closing mark.
    const std::pair<const char*, const char*> quoted[] = {
        { " 'a b' ", "a b" }, { "\"x\"", "x" }, { "''y''", "'y'" }, { "'z\"", "'z\"" }, { "'", "'" },
    };
    for (const auto& [text, expected] : quoted)
        EXPECT_EQ (unquoteElmultiValue (text), juce::String (expected)) << text;
}

TEST (ElmultiReader, SlotsTakeZoneAndLayerValues)
{
    struct Expected
    {
        int pitch;
        std::optional<int> velocity;
        std::optional<int> roundRobin;
    };
    struct Case
    {
        const char* name;
        juce::String text;
        // When set, the text is also given to readElmultiWithTomllib, whose answer must begin with
        // the map name m. Such cases therefore need the name line and valid TOML; the others
        // deliberately use text that only the line reader has to cope with.
        bool realToml;
        std::vector<Expected> slots;
    };
    // The strategy is inserted as it is passed, so callers include the TOML quotes, as in
    // "'Forward'". A null strategy leaves the key out, which is a case of its own: slices of one
    // file are then numbered.
    const auto velocityLayer = [] (const char* v, const char* strategy = nullptr) {
        return juce::String ("velocity = ") + v + (strategy ? juce::String ("\nstrategy = ") + strategy : juce::String());
    };
    // Slots are numbered as round robins when they share pitch, velocity and sample file: three
    // slices of s.wav at pitch 60 get 1, 2 and 3. Forward turns the numbering off, and
    // random-no-repeat numbers even a lone slot with 1. Pitch carries over from zone to zone when
    // it is absent or not a plain number, so 'high' and '70' both leave 50 in force.
    const Case cases[] = {
        { "pitch clamps", "name = 'm'\n" + zone (200, velocityLayer ("1.0"), slot ("a.wav")), true, { { 127, 127, {} } } },
        { "a word or a quoted pitch keeps the previous",
          "name = 'm'\n" + zone (50, velocityLayer ("0.5"), slot ("a.wav"))
              + "[[key-zones]]\npitch = 'high'\n[[key-zones.velocity-layers]]\nvelocity = 0.5\n" + slot ("b.wav")
              + "[[key-zones]]\npitch = '70'\n[[key-zones.velocity-layers]]\nvelocity = 0.5\n" + slot ("c.wav"),
          true, { { 50, 64, {} }, { 50, 64, {} }, { 50, 64, {} } } },
        { "a zone without pitch takes the last",
          "name = 'm'\n" + zone (40, velocityLayer ("0.001"), slot ("a.wav"))
              + "[[key-zones]]\n[[key-zones.velocity-layers]]\nvelocity = 0\n" + slot ("b.wav"),
          true, { { 40, 1, {} }, { 40, {}, {} } } },
        { "no strategy numbers a group",
          "name = 'm'\n" + zone (60, velocityLayer ("1.0"), sliceSlot ("s.wav", 0) + sliceSlot ("s.wav", 10) + sliceSlot ("s.wav", 20)),
          true, { { 60, 127, 1 }, { 60, 127, 2 }, { 60, 127, 3 } } },
        { "forward leaves round robins to the player",
          "name = 'm'\n" + zone (60, velocityLayer ("1.0", "'Forward'"), sliceSlot ("s.wav", 0) + sliceSlot ("s.wav", 10)),
          true, { { 60, 127, {} }, { 60, 127, {} } } },
        { "random-no-repeat numbers a group and a lone slot; a hyphenated word is no strategy",
          "name = 'm'\n" + zone (60, velocityLayer ("1.0", "'Random No Repeat'"), sliceSlot ("s.wav", 0) + sliceSlot ("s.wav", 10))
              + zone (61, velocityLayer ("1.0", "'RandomNoRepeat'"), slot ("t.wav"))
              + zone (62, velocityLayer ("1.0", "'random-no-repeat'"), slot ("t.wav")),
          true, { { 60, 127, 1 }, { 60, 127, 2 }, { 61, 127, 1 }, { 62, 127, {} } } },
        { "different velocities and different files never group",
          "name = 'm'\n" + zone (60, velocityLayer ("1.0"), slot ("s.wav")) + zone (60, velocityLayer ("0.5"), slot ("s.wav"))
              + zone (60, velocityLayer ("0.5"), slot ("t.wav")),
          true, { { 60, 127, {} }, { 60, 64, {} }, { 60, 64, {} } } },
        { "a slot after a zone header keeps the layer velocity but not its strategy",
          zone (60, velocityLayer ("0.5", "'RandomNoRepeat'"), slot ("a.wav")) + "[[key-zones]]\n" + slot ("b.wav"),
          false, { { 60, 64, 1 }, { 60, 64, {} } } },
        { "a slot section without a sample carries its trim to the next, keys outside their place are ignored",
          "velocity = 1.0\n[[key-zones.velocity-layers.sample-slots]]\ntrim-start = 5\nvelocity = 1.0\n"
          "[[KEY-ZONES.velocity-layers.sample-slots]] trailing\n= x\nno equals\n# sample = 'c.wav'\nSample = a.wav\r\rpitch = 64\r\n",
          false, { { 64, {}, {} } } },
    };
    for (const auto& c : cases)
    {
        juce::String name;
        const auto slots = parseElmultiSlots (c.text, name);
        // The sizes must agree before the loop below indexes both lists with the same i.
        ASSERT_EQ (slots.size(), c.slots.size()) << c.name;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            EXPECT_EQ (slots[i].pitch, c.slots[i].pitch) << c.name << " slot " << i;
            EXPECT_EQ (slots[i].velocity, c.slots[i].velocity) << c.name << " slot " << i;
            EXPECT_EQ (slots[i].roundRobin, c.slots[i].roundRobin) << c.name << " slot " << i;
        }
        if (c.realToml)
        {
            EXPECT_TRUE (readElmultiWithTomllib (c.text).startsWith ("m\n")) << c.name << ": " << readElmultiWithTomllib (c.text);
        }
    }

    // Index 8 is the last entry of cases, the slot section without a sample. Its position is fixed
    // here, so a case inserted before it needs this index moved too. The loop has already asserted
    // that the text yields one slot, so carried[0] exists.
    juce::String name;
    const auto carried = parseElmultiSlots (cases[8].text, name);
    EXPECT_EQ (carried[0].trimStart, 5);
    EXPECT_EQ (carried[0].sample, "a.wav");
}

TEST (ElmultiReader, WholeFilesFoundAsWrittenOrAmongCompanions)
{
    Folder folder;
    // The companion folder lies apart from the map's folder, so the piano can only be found
    // through the list passed to read, not through a path relative to the map.
    const auto other = testing_support::makeTempFolder ("elmulti-companions");
    writeWav (other.getChildFile ("Piano C3.WAV"), 1000, 1, [] (int f) { return (float) (f % 100) / 200.0f; });
    folder.dir.getChildFile ("Sub").createDirectory();
    writeWav (folder.dir.getChildFile ("Sub/Mixed.wav"), 500, 2, [] (int) { return 0.25f; });
    // Two ways to a file are covered. The first path leads to a folder that does not hold the
    // sample, so its last part is matched against the companions without regard to case. The
    // second is relative to the map and differs from Sub/Mixed.wav in case only.
    const auto map = folder.map ("name = 'My: Map'\n" + zone (60, "velocity = 1.0", slot ("/elsewhere/piano c3.wav"))
                                 + zone (62, "velocity = 1.0", slot ("sub/MIXED.wav")));

    // A successful read must not write to error, so the variable starts with a text that would
    // show any change.
    juce::String error = "untouched";
    // ignored.txt is never created: a companion that does not exist and is no audio file must not
    // disturb the search.
    const auto mapping = read (map, error, juce::Array<juce::File> { other.getChildFile ("Piano C3.WAV"), other.getChildFile ("ignored.txt") });
    ASSERT_TRUE (mapping) << error;
    EXPECT_EQ (error, "untouched");
    EXPECT_FALSE (mapping->usesTrims);
    EXPECT_EQ (mapping->name, sanitiseFileName ("My: Map"));
    ASSERT_EQ (mapping->samples.size(), 2u);

    const auto& piano = mapping->samples[0];
    EXPECT_EQ (piano.audioFile, other.getChildFile ("Piano C3.WAV"));
    // The file name is built from the stem of the source and the name of the note, so "Piano C3"
    // at pitch 60 ends in C3 twice. Pitch 62 gives D3 for the second sample.
    EXPECT_EQ (piano.fileName, "Piano C3 C3.wav");
    EXPECT_EQ (piano.length, 1000);
    EXPECT_EQ (piano.numberOfChannels, 2); // a mono file arrives as two channels
    EXPECT_EQ (piano.audio.getNumChannels(), 2);
    // Frame 150 was written as (150 % 100) / 200 = 0.25. Reading channel 1 shows that the second
    // channel carries the mono signal and not silence; the tolerance leaves room for 16-bit
    // rounding.
    EXPECT_NEAR (piano.audio.getSample (1, 150), 0.25f, 1.0e-3f);
    EXPECT_EQ (piano.autosampleVelocity, 127);
    // The sustain position is the last frame of the sample, 1000 - 1.
    EXPECT_EQ (piano.autosampleSustainSamples, 999);
    EXPECT_EQ (mapping->samples[1].fileName, "Mixed D3.wav");
    EXPECT_EQ (mapping->samples[1].audioFile, folder.dir.getChildFile ("Sub/Mixed.wav"));
    // The Folder object removes only its own directory, so this second one is deleted by hand.
    other.deleteRecursively();
}

TEST (ElmultiReader, SliceBounds)
{
    Folder folder;
    // Silence: no tail runs on, so the bounds show as the map states them.
    writeWav (folder.dir.getChildFile ("long.wav"), 30000, 2, [] (int) { return 0.0f; });
    struct Case
    {
        const char* name;
        juce::String slots;
        std::vector<juce::int64> lengths;
    };
    // With 30000 frames and starts at 0, 10000 and 25000, the slices are 10000, 15000 and 5000
    // long. A stated end counts only if it lies after its start and not beyond the next one: 12000
    // is cut to 10000, and 9000 for a start of 10000 is dropped, leaving 30000 - 10000 = 20000. A
    // start of 50000 becomes frame 29999, which leaves one frame.
    const Case cases[] = {
        { "without trim-end each slice ends at the next start, the last at the source end",
          sliceSlot ("long.wav", 0) + sliceSlot ("long.wav", 10000) + sliceSlot ("long.wav", 25000), { 10000, 15000, 5000 } },
        { "a trim-end beyond the next start is cut back",
          sliceSlot ("long.wav", 0, 12000) + sliceSlot ("long.wav", 10000, 11000), { 10000, 1000 } },
        { "a trim-end at or before trim-start falls back to the next start or the end",
          sliceSlot ("long.wav", 0, 0) + sliceSlot ("long.wav", 10000, 9000), { 10000, 20000 } },
        { "listed out of time order: the next start is the nearest later one",
          sliceSlot ("long.wav", 0) + sliceSlot ("long.wav", 20000) + sliceSlot ("long.wav", 10000), { 10000, 10000, 10000 } },
        { "a start beyond the source is its last frame", sliceSlot ("long.wav", 50000), { 1 } },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto mapping = read (folder.map (zone (60, "velocity = 1.0", c.slots)), error);
        ASSERT_TRUE (mapping) << c.name << ": " << error;
        EXPECT_TRUE (mapping->usesTrims) << c.name;
        std::vector<juce::int64> lengths;
        for (const auto& s : mapping->samples)
            lengths.push_back (s.length);
        // The lengths are compared in the order the slots are listed in the map, which is not
        // always their order in time.
        EXPECT_EQ (lengths, c.lengths) << c.name;
    }
}

TEST (ElmultiReader, SoundingTailsRunOnIntoTheQuiet)
{
    Folder folder;
    // Bursts at 0..3000, 10000..13000 and 20000..23000 of a 30000-frame source.
    writeWav (folder.dir.getChildFile ("bursts.wav"), 30000, 1,
              bursts ({ { 0, 3000 }, { 10000, 13000 }, { 20000, 23000 } }));
    // This source sounds to its very last frame, so no window in it is ever quiet and only the
    // limits can stop a tail.
    writeWav (folder.dir.getChildFile ("short.wav"), 9000, 1, bursts ({ { 0, 9000 } }));

    // Trimmed at start + 2000 while sounding: windows start every 64 frames from
    // there, the first quiet one at start + 3024, the fourth at start + 3216.
    const auto ordered = zone (60, "velocity = 1.0", sliceSlot ("bursts.wav", 0, 2000))
                         + zone (61, "velocity = 1.0", sliceSlot ("bursts.wav", 10000, 12000))
                         + zone (62, "velocity = 1.0", sliceSlot ("bursts.wav", 20000, 22000));
    // The same slices listed out of time order must give the same lengths, since the limit for a
    // tail is the next later start in the source and not the next slot in the map.
    const auto shuffled = zone (62, "velocity = 1.0", sliceSlot ("bursts.wav", 20000, 22000))
                          + zone (60, "velocity = 1.0", sliceSlot ("bursts.wav", 0, 2000))
                          + zone (61, "velocity = 1.0", sliceSlot ("bursts.wav", 10000, 12000));
    for (const auto& text : { ordered, shuffled })
    {
        juce::String error;
        const auto mapping = read (folder.map (text), error);
        ASSERT_TRUE (mapping) << error;
        ASSERT_EQ (mapping->samples.size(), 3u);
        for (const auto& s : mapping->samples)
            EXPECT_EQ (s.length, 3472) << "note " << s.rootNote;
    }

    struct Case
    {
        const char* name;
        juce::String slots;
        juce::int64 length;
    };
    // Windows step by 64 from the trimmed end. In the first case the last ends at 7712 + 256 =
    // 7968, as the next would reach 8032 and cross the slice at 8000. Against the source end of
    // 9000 the last starts at 4000 + 74 * 64 = 8736 and ends at 8992. The slice that ends at 5000
    // is already 2000 frames into silence and is not extended.
    const Case cases[] = {
        // Windows from 4000 that fit before 8000: the last starts at 7712.
        { "never past the next slice", sliceSlot ("short.wav", 0, 4000) + sliceSlot ("short.wav", 8000), 7968 },
        { "never past the source end", sliceSlot ("short.wav", 0, 4000), 8992 },
        { "a loud slice ending at the source end stays", sliceSlot ("short.wav", 0, 9000), 9000 },
        { "a slice already ending in the quiet stays", sliceSlot ("bursts.wav", 0, 5000), 5000 },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto mapping = read (folder.map (zone (60, {}, c.slots)), error);
        ASSERT_TRUE (mapping) << c.name << ": " << error;
        // Only the first slice is checked; the second one in the first case is there just to set
        // the limit at 8000.
        EXPECT_EQ (mapping->samples[0].length, c.length) << c.name;
    }

    // A decaying tone cut while it sounds runs on until it has died away.
    writeWav (folder.dir.getChildFile ("decay.wav"), 48000, 2, [] (int f) {
        // At the cut, frame 2000, the envelope is still about 0.41. The RMS level of the tone
        // drops below 0.8 * 0.035 = 0.028 around frame 9000, far from both the cut and the end of
        // the source.
        return 0.8f * std::exp (-(float) f / 3000.0f) * std::sin ((float) f * 0.0575f);
    });
    juce::String error;
    const auto mapping = read (folder.map (zone (60, {}, sliceSlot ("decay.wav", 0, 2000))), error);
    ASSERT_TRUE (mapping) << error;
    const auto length = mapping->samples[0].length;
    EXPECT_GT (length, 2000);
    EXPECT_LT (length, 48000);
    const auto& audio = static_cast<const juce::AudioBuffer<float>&> (mapping->samples[0].audio);
    // The two levels fence in the end of the tail. The last 256 frames must lie below 0.028, so it
    // did not stop early, and a stretch starting 2000 frames before the end must still exceed
    // 0.0196, so it did not run on far into the quiet.
    EXPECT_LT (audio.getRMSLevel (0, (int) length - 256, 256), 0.8f * 0.035f);
    EXPECT_GT (audio.getRMSLevel (0, (int) length - 2000, 256), 0.8f * 0.035f * 0.7f);
}

TEST (ElmultiReader, Failures)
{
    Folder folder;
    writeWav (folder.dir.getChildFile ("ok.wav"), 100, 1, [] (int) { return 0.1f; });
    folder.dir.getChildFile ("broken.wav").replaceWithText ("not audio");
    const auto fifo = folder.dir.getChildFile ("pipe.wav");
    // Opening a FIFO for reading blocks until something opens it for writing. If the sample search
    // took the pipe for a file and opened it, this test would hang instead of failing.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        juce::File map;
        juce::Array<juce::File> companions;
        juce::String error;
    };
    const auto missing = folder.dir.getChildFile ("none.elmulti");
    // The maps are all written while this array is built, before any is read, so each needs its
    // own file name. A missing map is reported with its full path, an empty one with its name
    // only, and a missing sample with the path as the map states it. One missing sample refuses
    // the whole map, even though ok.wav was found.
    const Case cases[] = {
        { "missing map", missing, {}, "ELMULTI file not found: " + missing.getFullPathName() },
        { "a folder", folder.dir, {}, "ELMULTI file not found: " + folder.dir.getFullPathName() },
        { "blank text", folder.map (" \n\t\n", "blank.elmulti"), {}, "ELMULTI file is empty: blank.elmulti" },
        { "slots without a sample",
          folder.map (zone (60, {}, "[[key-zones.velocity-layers.sample-slots]]\ntrim-start = 4\n"), "nosample.elmulti"), {},
          "No sample slots found in nosample.elmulti" },
        { "a sample found nowhere", folder.map (zone (60, {}, slot ("ok.wav") + slot ("sub/gone.wav")), "gone.elmulti"), {},
          "Sample from .elmulti not found: sub/gone.wav" },
        { "a FIFO as written is no sample", folder.map (zone (60, {}, slot (fifo.getFullPathName())), "fifo.elmulti"), {},
          "Sample from .elmulti not found: " + fifo.getFullPathName() },
        { "a FIFO among the companions is no sample", folder.map (zone (60, {}, slot ("x/pipe.wav")), "fifo2.elmulti"), { fifo },
          "Sample from .elmulti not found: x/pipe.wav" },
        { "an unreadable source", folder.map (zone (60, {}, slot ("broken.wav")), "broken.elmulti"), {},
          "Failed to read source sample for .elmulti: Unsupported or unreadable source file: "
              + folder.dir.getChildFile ("broken.wav").getFullPathName() },
    };
    for (const auto& c : cases)
    {
        // Every failure must replace the text in error, so a leftover "before" would show a path
        // that reports nothing.
        juce::String error = "before";
        EXPECT_FALSE (readElmultiMapping (c.map, c.companions, error)) << c.name;
        EXPECT_EQ (error, c.error) << c.name;
    }
}

TEST (ElmultiReader, ASourceServesEverySlotThatNamesIt)
{
    // Each source is read once and let go after its last slot: slots naming it
    // earlier, later or in between others still get all of its audio.
    Folder folder;
    // Rises from -0.25 to 0.2495 over 1000 frames and then starts again, so a.wav can be told from
    // b.wav at the frames compared below.
    const auto ramp = [] (int f) { return (float) (f % 1000) / 2000.0f - 0.25f; };
    writeWav (folder.dir.getChildFile ("a.wav"), 3000, 2, ramp);
    writeWav (folder.dir.getChildFile ("b.wav"), 2000, 1, [] (int f) { return (float) (f % 7) / 20.0f; });
    // The sources are used in the order a, a, b, a, b. Letting a.wav go after its first two slots
    // would break the fourth sample, and letting b.wav go after the third sample would break the
    // last.
    const auto map = folder.map (zone (60, "velocity = 1.0", slot ("a.wav") + slot ("a.wav")) + zone (62, "velocity = 1.0", slot ("b.wav"))
                                 + zone (64, "velocity = 1.0", slot ("a.wav")) + zone (65, "velocity = 1.0", slot ("b.wav")));
    juce::String error;
    const auto mapping = read (map, error);
    ASSERT_TRUE (mapping) << error;
    const auto steps = [] (int f) { return (float) (f % 7) / 20.0f; };
    struct Expected
    {
        int note, length;
        std::function<float (int)> value;
    };
    const Expected expected[] = { { 60, 3000, ramp }, { 60, 3000, ramp }, { 62, 2000, steps }, { 64, 3000, ramp }, { 65, 2000, steps } };
    ASSERT_EQ (mapping->samples.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& s = mapping->samples[i];
        ASSERT_EQ (s.rootNote, expected[i].note) << i;
        ASSERT_EQ (s.length, expected[i].length) << i;
        // The length and the actual size of the buffer are both asserted first, because the sample
        // loop below reads up to frame length - 1.
        ASSERT_EQ (s.audio.getNumSamples(), expected[i].length) << i;
        ASSERT_EQ (s.audio.getNumChannels(), 2) << i;
        // Frame 999 is the peak of the ramp and 1500 lies in its second run, so audio that is
        // shifted or cut short would show. Channel 1 also proves that the mono b.wav fills both
        // channels.
        for (int f : { 0, 999, 1500, expected[i].length - 1 })
            EXPECT_NEAR (s.audio.getSample (1, f), expected[i].value (f), 1.0e-4f) << "sample " << i << " frame " << f;
    }
}
