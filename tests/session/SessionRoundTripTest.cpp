/*
 * Saves sessions with writeSessionArchive, opens them with readSessionArchive and compares what
 * comes back with what went in. Each test builds its own SavedSession, which supplies the archive
 * path and the work folder, and a save has to succeed before open has an archive to read. Two
 * tests bypass the session reader and inspect the archive with unzip, zipinfo or juce::ZipFile, so
 * a mistake that writer and reader share still shows. The last test feeds each opened result into
 * the next save, to catch drift that a single pass would hide.
 */
#include "SessionFixtures.h"

#include "session/SessionArchiveReader.h"
#include "session/SessionArchiveWriter.h"
#include "session/SessionDocument.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace session_fixtures;

namespace
{
struct SavedSession
{
    // Has to stay declared before work and archive: members are initialised in declaration order
    // and both paths are built from this one.
    juce::File folder = testing_support::makeTempFolder ("session-rt");
    juce::File work = folder.getChildFile ("work");
    juce::File archive = folder.getChildFile ("Set.brindlex");

    // Only the work folder is created here; the archive does not exist until the first save.
    SavedSession() { work.createDirectory(); }

    bool save (const SessionContent& content, juce::String& error)
    {
        SessionSaveOptions options;
        options.workFolderParent = work;
        return writeSessionArchive (archive, content.samples, content.ui, error, options);
    }

    // The reader sets readFolder to the folder it unpacked into. It outlives the call, so it is
    // handed back to the test instead of being dropped here.
    bool open (SessionOpenResult& result, juce::File& readFolder, juce::String& error, SessionUiState current = {})
    {
        SessionOpenRequest request;
        request.chosen = archive;
        request.currentUi = current;
        request.workFolderParent = work;
        return readSessionArchive (request, readFolder, result, error);
    }
};
} // namespace

TEST (SessionRoundTrip, ReopenedSessionEqualsTheSavedOne)
{
    SavedSession session;
    const auto original = makeFullSession();

    juce::String error;
    ASSERT_TRUE (session.save (original, error)) << error;

    SessionOpenResult reopened;
    juce::File readFolder;
    ASSERT_TRUE (session.open (reopened, readFolder, error)) << error;

    EXPECT_EQ (reopened.sessionFile, session.archive);
    EXPECT_TRUE (reopened.uiObjectRead);
    EXPECT_FALSE (reopened.globalCrossfadeDefaulted);
    // The sizes have to match before the loop, which indexes the reopened samples by the
    // original's count.
    ASSERT_EQ (reopened.samples.size(), original.samples.size());
    for (size_t i = 0; i < original.samples.size(); ++i)
        expectSameSample (original.samples[i], reopened.samples[i], session.archive);
    expectSameUi (original.ui, reopened.ui);

    // The unpack folder stays for the editor; the save left no work folder.
    EXPECT_TRUE (readFolder.isDirectory());
    EXPECT_TRUE (readFolder.getFileName().startsWith ("brindlex-session-read-"));
    EXPECT_TRUE (foldersStartingWith (session.work, "brindlex-session-write-").isEmpty());
}

TEST (SessionRoundTrip, ArchivePassesUnzipWithTheEntriesAndCompressionOfTheFormat)
{
    SavedSession session;
    const auto content = makeFullSession();
    juce::String error;
    ASSERT_TRUE (session.save (content, error)) << error;

    juce::String output;
    // An outside program judges the archive here, so unzip and zipinfo must be installed where the
    // tests run. Exit status 0 means that unzip found every entry intact.
    EXPECT_EQ (runProgram ({ "unzip", "-t", session.archive.getFullPathName() }, output), 0) << output;
    EXPECT_TRUE (output.contains ("No errors detected")) << output;

    // zipinfo: one line per entry, method in the sixth column, name last.
    ASSERT_EQ (runProgram ({ "zipinfo", session.archive.getFullPathName() }, output), 0) << output;
    juce::StringArray names, methods;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        auto columns = juce::StringArray::fromTokens (line, " ", {});
        // zipinfo pads its columns with runs of spaces, and each extra space yields an empty
        // token. Without this the method would not stay at index 5.
        columns.removeEmptyStrings();
        // Drops zipinfo's header and summary lines, which have no method in the sixth column.
        // Taking the last column as the name works because no entry name contains a space.
        if (columns.size() >= 9 && (columns[5].startsWith ("def") || columns[5] == "stor"))
        {
            methods.add (columns[5]);
            names.add (columns[columns.size() - 1]);
        }
    }
    // StringArray compares in order, so session.json also has to be the first entry.
    EXPECT_EQ (names, juce::StringArray ({ "session.json", "audio/sample-0001.wav", "audio/sample-0002.wav", "audio/sample-0003.wav" }));
    ASSERT_EQ (methods.size(), 4);
    // zipinfo adds a letter for the deflate level, as in defN, so only the start is compared. The
    // audio entries must be stored uncompressed.
    EXPECT_TRUE (methods[0].startsWith ("def")) << methods[0];
    EXPECT_EQ (methods[1], "stor");
    EXPECT_EQ (methods[2], "stor");
    EXPECT_EQ (methods[3], "stor");
}

TEST (SessionRoundTrip, AudioEntriesAre24BitWavWithTheFormatsChannelsLengthAndRate)
{
    SavedSession session;
    SessionContent content;
    auto stereo = makeSample ("stereo.wav", 2, 100, 44100.0, 1);
    auto mono = makeSample ("mono.wav", 1, 50, 22050.0, 2);
    auto sixChannels = makeSample ("six.wav", 6, 30, 48000.0, 3);
    auto empty = makeSample ("empty.wav", 2, 0, 0.0, 4);
    empty.numberOfChannels = 2;
    // Covers two limits at once: no channels at all, and a rate of 500 that is positive but still
    // not kept.
    auto noChannels = makeSample ("nochannels.wav", 0, 0, 500.0, 5);
    noChannels.audio.setSize (0, 0);
    noChannels.numberOfChannels = 0;
    auto nanRate = makeSample ("nan.wav", 1, 10, std::numeric_limits<double>::quiet_NaN(), 6);
    content.samples = { stereo, mono, sixChannels, empty, noChannels, nanRate };

    juce::String error;
    ASSERT_TRUE (session.save (content, error)) << error;

    // One row per sample in the order saved. Six channels are cut to two and none becomes one;
    // zero frames become one; the rates 0, 500 and NaN all become 48000, while 22050 is kept.
    const struct { int channels; juce::int64 frames; double rate; } expected[] = {
        { 2, 100, 44100.0 }, { 1, 50, 22050.0 }, { 2, 30, 48000.0 }, { 2, 1, 48000.0 }, { 1, 1, 48000.0 }, { 1, 10, 48000.0 },
    };

    juce::ZipFile zip (session.archive);
    juce::WavAudioFormat wav;
    for (int n = 0; n < 6; ++n)
    {
        SCOPED_TRACE (n);
        // Entry names count from 1 while the table counts from 0, so row 2 belongs to
        // sample-0003.wav.
        const auto index = zip.getIndexOfFileName ("audio/" + sessionAudioFileName (n + 1));
        ASSERT_GE (index, 0);
        // The reader takes over the stream; passing true also deletes the stream if no reader can
        // be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (zip.createStreamForEntry (index), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ ((int) reader->numChannels, expected[n].channels);
        EXPECT_EQ (reader->lengthInSamples, expected[n].frames);
        EXPECT_EQ (reader->sampleRate, expected[n].rate);
        EXPECT_EQ (reader->metadataValues.size(), 0) << reader->metadataValues.getDescription();
    }

    // The six-channel entry holds the first two channels unchanged.
    juce::AudioBuffer<float> six (2, 30);
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (zip.createStreamForEntry (zip.getIndexOfFileName ("audio/sample-0003.wav")), true));
    reader->read (&six, 0, 30, 0, true, true);
    // Exact equality is possible only because makeSample yields values that 24 bits can hold
    // without rounding.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ (six.getSample (ch, i), sixChannels.audio.getSample (ch, i));
}

TEST (SessionRoundTrip, EmptySessionHoldsOnlySessionJson)
{
    SavedSession session;
    SessionContent content;
    content.ui.selectedSampleIndex = -1;
    // A mixed pattern, so that neither all-false nor all-true defaults could pass for the saved
    // flags.
    content.ui.batchLoopSnapshotFilled = { true, false, true, false };

    juce::String error;
    ASSERT_TRUE (session.save (content, error)) << error;
    juce::ZipFile zip (session.archive);
    ASSERT_EQ (zip.getNumEntries(), 1);
    EXPECT_EQ (zip.getEntry (0)->filename, "session.json");

    SessionOpenResult reopened;
    juce::File readFolder;
    ASSERT_TRUE (session.open (reopened, readFolder, error)) << error;
    EXPECT_TRUE (reopened.samples.empty());
    EXPECT_EQ (reopened.ui.selectedSampleIndex, -1);
    // Filled slots with empty lists match an empty set.
    EXPECT_EQ (reopened.ui.batchLoopSnapshotFilled, (std::array<bool, 4> { true, false, true, false }));
}

// Imports are levelled to -3 dBFS: loud audio must come back from a session
// exactly, however often it is saved and opened again.
TEST (SessionRoundTrip, SaveAndOpenCyclesKeepLoudAudioBitExact)
{
    SessionContent content;
    int seed = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SampleModel s = makeSample ("loud" + juce::String (seed) + ".wav", 2, 4000, rate, (juce::uint32) (100 + seed));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4000; ++i)
            {
                // A -3 dBFS tone, full-scale peaks and values just above -6 dBFS.
                float v = 0.7079458f * std::sin (0.05f * (float) i + (float) ch);
                // The sign follows the parity of i: frame 97 gets -1 and frame 194 gets +1.
                if (i % 97 == 0)
                    v = i % 2 == 0 ? 1.0f : -1.0f;
                // Runs last and so wins at frame 0, the only frame below 4000 that is a multiple
                // of both 97 and 89. Frame 89 gets 0.5000001 + 0.0005, as 89 % 7 is 5.
                if (i % 89 == 0)
                    v = 0.5000001f + 1.0e-4f * (float) (i % 7);
                s.audio.setSample (ch, i, v);
            }
        content.samples.push_back (s);
        ++seed;
    }

    // Copied before the loop, which replaces content.samples with the reopened audio in every
    // cycle.
    const auto original = content.samples;
    std::vector<ArchiveEntries> saved;
    std::vector<std::vector<SampleModel>> opened;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE (cycle);
        // A new fixture per cycle, so each save writes a new archive and never replaces an earlier
        // one.
        SavedSession session;
        juce::String error;
        ASSERT_TRUE (session.save (content, error)) << error;
        saved.push_back (readArchiveEntries (session.archive));

        SessionOpenResult reopened;
        juce::File readFolder;
        ASSERT_TRUE (session.open (reopened, readFolder, error)) << error;
        opened.push_back (reopened.samples);
        // The next cycle saves what this one opened, so any rounding or gain change would add up.
        content.samples = reopened.samples;
        content.ui = reopened.ui;
    }

    // Cycle 0 is the reference: its save may round to 24 bits, but later cycles start from rounded
    // values and must change nothing.
    for (size_t cycle = 1; cycle < saved.size(); ++cycle)
    {
        ASSERT_EQ (saved[cycle].size(), saved[0].size());
        for (size_t e = 0; e < saved[0].size(); ++e)
        {
            if (! saved[0][e].first.startsWith ("audio/"))
                continue;
            // Compared inside EXPECT_TRUE so that a failure does not print the bytes of both
            // entries.
            EXPECT_TRUE (saved[cycle][e].second == saved[0][e].second) << saved[0][e].first << " changed in save " << cycle + 1;
        }

        for (size_t i = 0; i < opened[0].size(); ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                // Counting first gives one failure per channel instead of up to 4000.
                int differing = 0;
                for (int f = 0; f < 4000; ++f)
                    differing += opened[cycle][i].audio.getSample (ch, f) != opened[0][i].audio.getSample (ch, f) ? 1 : 0;
                EXPECT_EQ (differing, 0) << "sample " << i << " channel " << ch << " after open " << cycle + 1;
            }
    }

    // The first save keeps each value to the nearest 24-bit step (full scale
    // positive to the largest step there is).
    for (size_t i = 0; i < original.size(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < 4000; ++f)
                ASSERT_NEAR (opened[0][i].audio.getSample (ch, f), original[i].audio.getSample (ch, f), 1.0 / 8388608.0)
                    << "sample " << i << " frame " << f;
}
