// Tonverk maps whose sources are decoded ahead on the pool: the same samples
// and errors as decoding one file after the other, each file decoded once, and
// never more than the pool's threads decoded beyond what the reader took.
#include "ImportTestSupport.h"
#include "import/ElmultiDecodeAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace
{
// The order of the lines matters: in TOML a nested table belongs to the latest [[key-zones]] above
// it, so the slots must come after their velocity layer. The velocity is passed as text so that it
// appears in the map exactly as written.
juce::String zone (int pitch, const juce::String& velocity, const juce::String& slots)
{
    return "[[key-zones]]\npitch = " + juce::String (pitch) + "\n[[key-zones.velocity-layers]]\nvelocity = " + velocity
           + "\n" + slots;
}

// Single quotes make a TOML literal string, in which nothing is escaped, so a sample name must not
// contain a single quote. Further keys in extra land in the same slot.
juce::String slot (const juce::String& sample, const juce::String& extra = {})
{
    return "[[key-zones.velocity-layers.sample-slots]]\nsample = '" + sample + "'\n" + extra + "\n";
}

juce::String sliceSlot (const juce::String& sample, int start, int end)
{
    return slot (sample, "trim-start = " + juce::String (start) + "\ntrim-end = " + juce::String (end));
}

// A folder of small sources: "note0.wav" ... "note23.wav" (every third mono,
// each with its own tone and length), "long.wav" (decaying tones every 10000
// frames, for slices with tails), "broken.wav" and "broken2.wav" (not audio)
// and, in a separate folder, the companion "Hidden.wav".
struct Sources
{
    // Has to be a multiple of 4, because wholeFileZones uses up four files per step.
    static constexpr int wholeFiles = 24;
    juce::File dir = testing_support::makeTempFolder ("elmulti-ahead");
    juce::File companions = testing_support::makeTempFolder ("elmulti-ahead-companions");

    Sources()
    {
        // Lengths run from 1500 frames for note0 to 2351 for note23. No two are equal, so a result
        // handed to the wrong slot shows up in the length as well as in the audio.
        for (int i = 0; i < wholeFiles; ++i)
            EXPECT_TRUE (import_test::writeWav (dir.getChildFile ("note" + juce::String (i) + ".wav"),
                                                import_test::sine (i % 3 == 0 ? 1 : 2, 1500 + 37 * i, 20.0 + i), 48000.0));
        // Each tone has fallen to about a fifth of its level after 1500 frames (exp(-1500/900) =
        // 0.19), so a slice of that length ends in the middle of the sound. After 10000 frames it
        // is practically silent. The channels differ in level, 0.8 and 0.6, so swapping them would
        // be noticed.
        juce::AudioBuffer<float> tones (2, 60000);
        for (int f = 0; f < tones.getNumSamples(); ++f)
            for (int c = 0; c < 2; ++c)
                tones.setSample (c, f, (0.8f - 0.2f * (float) c) * std::exp (-(float) (f % 10000) / 900.0f)
                                           * std::sin ((float) f * 0.07f));
        EXPECT_TRUE (import_test::writeWav (dir.getChildFile ("long.wav"), tones, 48000.0));
        EXPECT_TRUE (dir.getChildFile ("broken.wav").replaceWithText ("not audio"));
        EXPECT_TRUE (dir.getChildFile ("broken2.wav").replaceWithText ("not audio either"));
        EXPECT_TRUE (import_test::writeWav (companions.getChildFile ("Hidden.wav"), import_test::sine (2, 900, 31.0), 44100.0));
    }
    // The tests declare Sources first, so it is destroyed last and the files outlive the decoder
    // that reads them.
    ~Sources()
    {
        dir.deleteRecursively();
        companions.deleteRecursively();
    }

    juce::File map (const juce::String& text) const
    {
        // Each call overwrites the same map file, so a test must finish reading one map before it
        // asks for the next. It lies beside the sources because the slots name them without a
        // folder.
        const auto file = dir.getChildFile ("map.elmulti");
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        return file;
    }

    // Every whole file once, pitches rising, two velocity layers of two round
    // robins each for the first notes.
    static juce::String wholeFileZones()
    {
        // The name must stay in front, since a TOML key written after a table header would belong
        // to that table. Tests append more zones to the end for the same reason. The first step
        // puts note0 and note1 at pitch 36 with velocity 1.0, note2 and note3 at 36 with 0.5; the
        // last step reaches pitch 56 and note23.
        juce::String text = "name = 'Many'\n";
        for (int i = 0; i < wholeFiles; i += 4)
            text << zone (36 + i, "1.0", slot ("note" + juce::String (i) + ".wav") + slot ("note" + juce::String (i + 1) + ".wav"))
                 << zone (36 + i, "0.5", slot ("note" + juce::String (i + 2) + ".wav") + slot ("note" + juce::String (i + 3) + ".wav"));
        return text;
    }
};

void expectSameSamples (const ElmultiMapping& expected, const ElmultiMapping& actual, const juce::String& where)
{
    EXPECT_EQ (actual.name, expected.name) << where;
    EXPECT_EQ (actual.usesTrims, expected.usesTrims) << where;
    // An ASSERT leaves just this helper, not the calling test, but that is enough to keep the loop
    // from indexing past the shorter list.
    ASSERT_EQ (actual.samples.size(), expected.samples.size()) << where;
    for (size_t i = 0; i < expected.samples.size(); ++i)
    {
        const auto& e = expected.samples[i];
        const auto& a = actual.samples[i];
        const auto at = where + " sample " + juce::String ((int) i);
        EXPECT_EQ (a.audioFile, e.audioFile) << at;
        EXPECT_EQ (a.fileName, e.fileName) << at;
        EXPECT_EQ (a.format, e.format) << at;
        EXPECT_EQ (a.sampleRate, e.sampleRate) << at;
        EXPECT_EQ (a.numberOfChannels, e.numberOfChannels) << at;
        EXPECT_EQ (a.length, e.length) << at;
        EXPECT_EQ (a.rootNote, e.rootNote) << at;
        EXPECT_EQ (a.autosampleVelocity, e.autosampleVelocity) << at;
        EXPECT_EQ (a.autosampleRoundRobinIndex, e.autosampleRoundRobinIndex) << at;
        EXPECT_EQ (a.autosampleSustainSamples, e.autosampleSustainSamples) << at;
        ASSERT_EQ (a.audio.getNumChannels(), e.audio.getNumChannels()) << at;
        ASSERT_EQ (a.audio.getNumSamples(), e.audio.getNumSamples()) << at;
        // Channel and frame counts are settled before the comparison below, which would otherwise
        // read beyond the smaller buffer. It compares the bits of the floats, so even a rounding
        // difference or a changed sign of zero fails.
        ASSERT_EQ (a.audio.getNumSamples(), (int) a.length) << at;
        for (int c = 0; c < e.audio.getNumChannels(); ++c)
            EXPECT_EQ (std::memcmp (a.audio.getReadPointer (c), e.audio.getReadPointer (c),
                                    sizeof (float) * (size_t) e.audio.getNumSamples()), 0)
                << at << " channel " << c;
    }
}

} // namespace

// The plain readElmultiMapping serves as the reference, and its own outcome is checked first. The
// same map is then read with decoding ahead for several thread counts, none of which may change
// samples or error.
TEST (ElmultiDecodeAhead, GivesTheSamplesAndErrorsOfReadingOneByOne)
{
    Sources sources;
    juce::String slices;
    // Out of time order, each cut while its tone still sounds.
    for (const int start : { 30000, 0, 50000, 10000, 40000, 20000 })
        slices << sliceSlot ("long.wav", start, start + 1500);
    // long.wav is wanted again and again between other files. Its start is 10000 * (i % 6), so the
    // zones for i = 6 and 7 repeat the slices at 0 and 10000.
    juce::String mixed = "name = 'Mixed'\n";
    for (int i = 0; i < 8; ++i)
        mixed << zone (40 + i, "1.0", slot ("note" + juce::String (i) + ".wav") + sliceSlot ("long.wav", 10000 * (i % 6), 10000 * (i % 6) + 800));
    mixed << zone (70, "1.0", slot ("note0.wav") + slot ("note5.wav")); // sources used again after others
    juce::String twoBroken = "name = 'Broken'\n";
    // broken2.wav stands at position 4 and broken.wav at 9. Decoding ahead may finish them in
    // another order, but the error must name the one that comes first in the map.
    for (int i = 0; i < 12; ++i)
        twoBroken << zone (40 + i, "1.0", slot (i == 9 ? "broken.wav" : i == 4 ? "broken2.wav" : "note" + juce::String (i) + ".wav"));

    struct Case
    {
        const char* name;
        juce::String text;
        juce::Array<juce::File> companions;
        juce::String error; // empty: the map reads
    };
    // The slot x/hidden.WAV finds the companion Hidden.wav: its folder is disregarded and so is
    // the case of the letters. Without a companion the error repeats the name as the map spells
    // it.
    const Case cases[] = {
        { "many whole files", Sources::wholeFileZones(), {}, {} },
        { "slices of one recording", zone (60, "1.0", slices), {}, {} },
        { "whole files and slices mixed", mixed, {}, {} },
        { "a sample found only among the companions", Sources::wholeFileZones() + zone (100, "1.0", slot ("x/hidden.WAV")),
          { sources.companions.getChildFile ("Hidden.wav") }, {} },
        { "a missing companion", Sources::wholeFileZones() + zone (100, "1.0", slot ("x/hidden.WAV")), {},
          "Sample from .elmulti not found: x/hidden.WAV" },
        { "an unreadable file fails with the first one in map order", twoBroken, {},
          "Failed to read source sample for .elmulti: Unsupported or unreadable source file: "
              + sources.dir.getChildFile ("broken2.wav").getFullPathName() },
    };
    for (const auto& c : cases)
    {
        const auto map = sources.map (c.text);
        // The marker text shows that a successful read leaves the error string alone instead of
        // clearing it.
        juce::String oneByOneError = "untouched";
        const auto oneByOne = readElmultiMapping (map, c.companions, oneByOneError);
        ASSERT_EQ (oneByOne.has_value(), c.error.isEmpty()) << c.name << ": " << oneByOneError;
        EXPECT_EQ (oneByOneError, c.error.isEmpty() ? juce::String ("untouched") : c.error) << c.name;

        for (const int threads : { 1, 3, 0 })
        {
            const auto where = juce::String (c.name) + ", " + juce::String (threads) + " threads";
            // A new object for each read, so nothing decoded for an earlier case can be reused.
            ElmultiDecodeAhead ahead (threads);
            juce::String error = "untouched";
            const auto read = readElmultiMapping (map, c.companions, error, ahead);
            EXPECT_EQ (error, oneByOneError) << where;
            ASSERT_EQ (read.has_value(), oneByOne.has_value()) << where;
            if (read)
                expectSameSamples (*oneByOne, *read, where);
        }
    }
}

TEST (ElmultiDecodeAhead, EachSourceIsDecodedOnce)
{
    Sources sources;
    // Whole files, a file named again after others and slices of one recording.
    const auto reads = Sources::wholeFileZones() + zone (90, "1.0", slot ("note3.wav"))
                       + zone (91, "1.0", sliceSlot ("long.wav", 20000, 21000) + sliceSlot ("long.wav", 0, 1000));
    // The same map with broken.wav added after the 24 whole files, so the failure comes when much
    // has been decoded and slices are still to follow.
    const auto fails = Sources::wholeFileZones() + zone (90, "1.0", slot ("note3.wav") + slot ("broken.wav"))
                       + zone (91, "1.0", sliceSlot ("long.wav", 20000, 21000) + sliceSlot ("long.wav", 0, 1000));

    for (const auto& text : { reads, fails })
    {
        // The counting function runs on the pool's threads, so the map needs the lock. Both are
        // declared before the decoder, which refers to them and is destroyed first.
        std::mutex mutex;
        std::map<juce::String, int> decoded;
        ElmultiDecodeAhead ahead (0, [&] (const juce::File& file, juce::String& error)
        {
            {
                // The lock ends before the file is read. Held any longer, it would make the
                // decodes wait for each other and hide double reads that happen at the same time.
                std::lock_guard<std::mutex> lock (mutex);
                ++decoded[file.getFileName()];
            }
            return readSourceAudioFile (file, error, false);
        });
        juce::String error;
        const auto read = readElmultiMapping (sources.map (text), {}, error, ahead);
        EXPECT_EQ (read.has_value(), text == reads) << error;

        // The decoder still exists at this point, so the counts are read under the same lock that
        // its threads take.
        std::lock_guard<std::mutex> lock (mutex);
        for (const auto& [name, count] : decoded)
            EXPECT_EQ (count, 1) << name;
        if (read)
        {
            // 24 whole files, note3 once more and two slices make 27 samples. They come from 25
            // files, because note3 is not decoded again and both slices share long.wav.
            EXPECT_EQ (read->samples.size(), (size_t) Sources::wholeFiles + 3);
            EXPECT_EQ (decoded.size(), (size_t) Sources::wholeFiles + 1);
        }
        else
        {
            // How many later files had been started before the failure depends on timing, so the
            // number of decoded files is not checked here.
            EXPECT_EQ (decoded.count ("broken.wav"), 1u); // the failure was a real read
        }
    }
}

TEST (ElmultiDecodeAhead, DecodesOnThePoolAtMostItsThreadsAhead)
{
    constexpr int threads = 3;
    std::vector<juce::File> files;
    // The paths need not exist: the function below stands in for the real decoder and takes what
    // it needs from the number in the name.
    for (int i = 0; i < 20; ++i)
        files.push_back (juce::File ("/nowhere/source" + juce::String (i) + ".wav"));

    // Workers and the test thread share these, hence the atomics. asked holds the index the reader
    // wants and starts at -1, so if sources 0, 1 and 2 start before the first take, source 2
    // counts as 3 ahead, which is still within the limit.
    std::atomic<int> asked { -1 }, furthestAhead { 0 }, decodedHere { 0 }, decoded { 0 };
    const auto caller = std::this_thread::get_id();
    ElmultiDecodeAhead ahead (threads, [&] (const juce::File& file, juce::String& error) -> std::optional<SourceAudio>
    {
        ++decoded;
        if (std::this_thread::get_id() == caller)
            ++decodedHere;
        const int index = file.getFileNameWithoutExtension().getTrailingIntValue();
        // The first source waits until the next two have started: they run ahead.
        for (int wait = 0; index == 0 && decoded < 3 && wait < 10000; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Raises the maximum without a lock. If another thread changes it in between, the exchange
        // fails, seen is reloaded and the comparison is made again, so a smaller distance cannot
        // replace a larger one.
        for (int seen = furthestAhead; index - asked > seen && ! furthestAhead.compare_exchange_weak (seen, index - asked);)
        {
        }
        // One source fails with a message and a later one throws. Both happen on a pool thread,
        // possibly ahead of time, and must reach the reader at their own index without disturbing
        // the others.
        if (index == 7)
        {
            error = "cannot read 7";
            return std::nullopt;
        }
        if (index == 11)
            throw std::runtime_error ("decoder threw");
        SourceAudio source;
        source.file = file;
        // The length doubles as a label: source i has i + 1 frames, so the loop below can tell
        // whether take returned the right one.
        source.length = index + 1;
        return source;
    });
    ahead.prepare (files);

    for (int i = 0; i < (int) files.size(); ++i)
    {
        // Must be set before take. A source started during the call would otherwise be measured
        // against the previous index and seem one step further ahead than it is.
        asked = i;
        juce::String error;
        if (i == 11)
        {
            EXPECT_THROW (ahead.take ((size_t) i, error), std::runtime_error);
            continue;
        }
        const auto source = ahead.take ((size_t) i, error);
        EXPECT_EQ (source.has_value(), i != 7) << i;
        EXPECT_EQ (error, i == 7 ? juce::String ("cannot read 7") : juce::String()) << i;
        if (source)
        {
            EXPECT_EQ (source->length, i + 1);
        }
    }
    // The failing source and the throwing one count too, so 20 means that each was tried and none
    // was tried again.
    EXPECT_EQ (decoded, 20);
    EXPECT_EQ (decodedHere, 0);
    // Source 0 waits for the next two to start, for roughly ten seconds at most, so that a decoder
    // which does not run ahead fails here instead of hanging. Source 2 seen while index 0 is
    // wanted gives the distance of 2.
    EXPECT_GE (furthestAhead, 2);
    EXPECT_LE (furthestAhead, threads);
}

TEST (ElmultiDecodeAhead, RunsEveryCuttingJobOnceBeforeReturning)
{
    // The counts cover no job, fewer jobs than the 4 threads, and many more.
    for (const size_t count : { size_t (0), size_t (1), size_t (2), size_t (40) })
    {
        for (const bool oneThrows : { false, true })
        {
            ElmultiDecodeAhead ahead (4);
            std::vector<std::atomic<int>> runs (count);
            const auto job = [&] (size_t i)
            {
                // The short pause gives the other threads time to pick up jobs, so that they
                // really overlap.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                // Counted before the throw, so the failing job is expected to show one run like
                // the rest. It is job count / 2: 0 of 1, 1 of 2, 20 of 40. With a count of 0 there
                // is no job to throw, which is why the condition below excludes it.
                ++runs[i];
                if (oneThrows && i == count / 2)
                    throw std::runtime_error ("job failed");
            };
            if (oneThrows && count > 0)
                EXPECT_THROW (ahead.runEach (count, job), std::runtime_error) << count;
            else
                ahead.runEach (count, job);
            // Checked at once, without waiting. After an exception too, the remaining jobs must
            // have finished before runEach gives control back, since they refer to local variables
            // of this loop.
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ (runs[i].load(), 1) << "job " << i << " of " << count;
        }
    }
}
