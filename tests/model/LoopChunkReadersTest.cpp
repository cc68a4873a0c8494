/*
 * Builds small WAV, AIFF and FLAC files in temporary folders, reads their loop and root note back
 * and compares the results as text. The tables describe a file as a list of raw chunks, so broken
 * sizes, odd lengths and unusual chunk orders can be written on purpose. The loop end means
 * different things per format: the smpl readers give the last frame inside the loop, the AIFF
 * reader the first frame after it. Two further tests check the readers against files or results
 * from libsndfile and the flac program.
 */
#include "AudioFixtures.h"

#include "model/LoopChunkReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

using namespace fixtures;

namespace
{
// An empty optional prints as "none", so a table row can expect a missing value as plainly as a
// number.
std::string show (std::optional<int> v) { return v ? std::to_string (*v) : "none"; }

std::string show (std::optional<std::pair<juce::uint32, juce::uint32>> v)
{
    return v ? std::to_string (v->first) + ".." + std::to_string (v->second) : "none";
}

// Each part may be missing on its own, which gives texts such as "loop none/none root 72".
std::string show (const AiffLoopInfo& i)
{
    return "loop " + show (i.loopStart) + "/" + show (i.loopEnd) + " root " + show (i.rootNote);
}

// Callers pass 19 and 3. RIFF pads a chunk of odd length to an even one, so the reader has to skip
// one more byte than the size says to find the next chunk.
juce::MemoryBlock odd (size_t n) { return Bytes().zeros (n).block(); }
} // namespace

TEST (LoopChunkReaders, WavSmplCases)
{
    const auto folder = testing_support::makeTempFolder ("smpl");

    const struct
    {
        const char* what;
        // The third member of a chunk stays empty except in the row whose size runs past the end;
        // there it replaces the size written in the chunk header.
        std::vector<RawChunk> chunks;
        // The low byte is taken before the limit of 127 applies: 300 is 256 + 44 and gives 44,
        // while 200 fits in a byte and is cut to 127. Limiting first would turn 300 into 127.
        const char* unity;
        // The 48-byte row ends inside its first loop entry, as the header takes 36 bytes and a
        // loop 24, so the note survives and the loop does not. The 19-byte smpl yields nothing and
        // does not stop the search for a later one.
        const char* loop;
    } cases[] = {
        { "plain smpl", { { "smpl", smplChunk (64, { { 1000, 1999 } }), {} } }, "64", "1000..1999" },
        { "19-byte smpl, later smpl still read",
          { { "smpl", odd (19), {} }, { "smpl", smplChunk (65, { { 10, 20 } }), {} } }, "65", "10..20" },
        { "unity 200 limited", { { "smpl", smplChunk (200, {}), {} } }, "127", "none" },
        { "unity 300 keeps its low byte", { { "smpl", smplChunk (300, {}), {} } }, "44", "none" },
        { "odd chunk is padded", { { "junk", odd (3), {} }, { "smpl", smplChunk (61, { { 5, 9 } }), {} } }, "61", "5..9" },
        { "loop count 0", { { "smpl", smplChunk (60, {}), {} } }, "60", "none" },
        { "48-byte smpl", { { "smpl", [] { auto b = smplChunk (60, { { 1, 2 } }); b.setSize (48); return b; }(), {} } }, "60", "none" },
        { "chunk size past the end", { { "smpl", smplChunk (60, { { 1, 2 } }), 0x7ffffff0u } }, "none", "none" },
        { "no smpl", {}, "none", "none" },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        // The counter gives each case a file of its own, so no case can read what an earlier one
        // left behind.
        const auto file = folder.getChildFile ("case" + juce::String (n++) + ".wav");
        ASSERT_TRUE (writeFile (file, riffWave (c.chunks)));
        EXPECT_EQ (show (readWavUnityNote (file)), c.unity) << c.what;
        EXPECT_EQ (show (readWavFirstSmplLoop (file)), c.loop) << c.what;
    }

    // A file that cannot be opened gives an empty result, the same as a file without the chunk.
    EXPECT_FALSE (readWavUnityNote (folder.getChildFile ("missing.wav")).has_value());
}

TEST (LoopChunkReaders, AiffMarkCases)
{
    const auto folder = testing_support::makeTempFolder ("aiff");
    // Play mode 0 switches a loop off; the other two numbers are the ids of its begin and end
    // markers.
    const AiffLoop off { 0, 0, 0 };

    const struct
    {
        const char* what;
        std::vector<RawChunk> chunks;
        // The sustain loop wins if it is on and both its markers exist, otherwise the release loop
        // is used. An end before the begin is raised to it, so 100 and 50 give 100/100. Marker
        // names carry a length byte and are padded to an even total: "abc" takes 4 bytes, "abcd"
        // takes 5 plus a pad, and missing that pad would misread marker 2. A marker count of 200
        // over two markers ends at the chunk's end.
        const char* expected;
    } cases[] = {
        // AIFF markers sit between frames: the loop is exactly [100, 200).
        { "sustain loop 100..200",
          { { "MARK", markChunk ({ { 1, 100, "beg" }, { 2, 200, "end" } }), {} }, { "INST", instChunk (60, { 1, 1, 2 }, off), {} } },
          "loop 100/200 root 60" },
        { "begin marker at 0",
          { { "MARK", markChunk ({ { 1, 0, "" }, { 2, 50, "" } }), {} }, { "INST", instChunk (60, { 1, 1, 2 }, off), {} } },
          "loop 0/50 root 60" },
        { "end before begin",
          { { "MARK", markChunk ({ { 1, 100, "" }, { 2, 50, "" } }), {} }, { "INST", instChunk (60, { 1, 1, 2 }, off), {} } },
          "loop 100/100 root 60" },
        { "sustain off, release on",
          { { "MARK", markChunk ({ { 1, 10, "" }, { 2, 20, "" }, { 3, 30, "" }, { 4, 40, "" } }), {} },
            { "INST", instChunk (48, { 0, 1, 2 }, AiffLoop { 1, 3, 4 }), {} } },
          "loop 30/40 root 48" },
        { "sustain end marker missing",
          { { "MARK", markChunk ({ { 1, 10, "" }, { 3, 30, "" }, { 4, 40, "" } }), {} },
            { "INST", instChunk (48, { 1, 1, 2 }, AiffLoop { 1, 3, 4 }), {} } },
          "loop 30/40 root 48" },
        { "same id twice: the later position counts",
          { { "MARK", markChunk ({ { 1, 10, "" }, { 2, 90, "" }, { 1, 20, "" } }), {} }, { "INST", instChunk (60, { 1, 1, 2 }, off), {} } },
          "loop 20/90 root 60" },
        { "name of 3 characters then the next marker",
          { { "MARK", markChunk ({ { 1, 11, "abc" }, { 2, 22, "x" } }), {} }, { "INST", instChunk (60, { 1, 1, 2 }, off), {} } },
          "loop 11/22 root 60" },
        { "name of 4 characters is padded",
          { { "MARK", markChunk ({ { 1, 11, "abcd" }, { 2, 22, "" } }), {} }, { "INST", instChunk (60, { 1, 1, 2 }, off), {} } },
          "loop 11/22 root 60" },
        { "INST alone", { { "INST", instChunk (72, { 1, 1, 2 }, off), {} } }, "loop none/none root 72" },
        { "base note 200 limited", { { "INST", instChunk (200, off, std::nullopt), {} } }, "loop none/none root 127" },
        { "INST before MARK",
          { { "INST", instChunk (60, { 1, 1, 2 }, off), {} }, { "MARK", markChunk ({ { 1, 5, "" }, { 2, 9, "" } }), {} } },
          "loop 5/9 root 60" },
        { "marker count beyond the chunk",
          { { "MARK", [] { auto b = markChunk ({ { 1, 5, "" }, { 2, 9, "" } }); static_cast<juce::uint8*> (b.getData())[1] = 200; return b; }(), {} },
            { "INST", instChunk (60, { 1, 1, 2 }, off), {} } },
          "loop 5/9 root 60" },
        { "MARK runs past the end of the file",
          { { "INST", instChunk (60, { 1, 1, 2 }, off), {} }, { "MARK", markChunk ({ { 1, 5, "" }, { 2, 9, "" } }), 0x7fff0000u } },
          "loop none/none root 60" },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case" + juce::String (n++) + ".aif");
        ASSERT_TRUE (writeFile (file, aiffForm (c.chunks)));
        EXPECT_EQ (show (readAiffLoopAndRoot (file)), c.expected) << c.what;
    }
}

TEST (LoopChunkReaders, AiffLoopAgreesWithLibsndfile)
{
    // libsndfile reads AIFF loops from the same markers: its loop end is
    // exclusive, and must equal ours.
    const auto file = testing_support::makeTempFolder ("aiffsnd").getChildFile ("loop.aif");
    ASSERT_TRUE (writeFile (file, aiffForm ({ { "MARK", markChunk ({ { 1, 100, "beg" }, { 2, 200, "end" } }), {} },
                                               { "INST", instChunk (60, { 1, 1, 2 }, AiffLoop { 0, 0, 0 }), {} } },
                                             400)));
    const auto theirs = readInstrumentWithSndfile (file);
    // Stops here when libsndfile finds no instrument, because the lines below dereference the
    // optional.
    ASSERT_TRUE (theirs.has_value());
    const auto ours = readAiffLoopAndRoot (file);
    // No marker sits at -1, so a loop we failed to find shows up as a mismatch.
    EXPECT_EQ (ours.loopStart.value_or (-1), (int) theirs->loopStart);
    EXPECT_EQ (ours.loopEnd.value_or (-1), (int) theirs->loopEnd);
}

TEST (LoopChunkReaders, FlacKeepsTheWavSmplChunk)
{
    const auto folder = testing_support::makeTempFolder ("flacsmpl");
    const auto wav = folder.getChildFile ("source.wav");
    const auto flac = folder.getChildFile ("kept.flac");
    // The loop end passed here is exclusive, so 2000 comes back below as 1999, the last frame of
    // the loop.
    ASSERT_TRUE (writeWithSndfile (wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4000, Instrument { 62, 1000, 2000 }));
    // Needs the flac program on the machine. Without --keep-foreign-metadata it would drop the
    // smpl chunk and leave nothing to read back.
    ASSERT_TRUE (runProgram ({ "flac", "-s", "-f", "--keep-foreign-metadata", wav.getFullPathName(), "-o", flac.getFullPathName() }));

    const auto kept = readFlacKeptSmpl (flac);
    EXPECT_EQ (show (kept.unityNote), "62");
    EXPECT_EQ (show (kept.firstLoop), "1000..1999");

    const auto plain = folder.getChildFile ("plain.flac");
    // Written as FLAC directly, so there never was a WAV chunk to keep.
    ASSERT_TRUE (writeWithSndfile (plain, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 100));
    EXPECT_FALSE (readFlacKeptSmpl (plain).firstLoop.has_value());
}
