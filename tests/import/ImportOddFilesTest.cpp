// Odd and hostile input at import: files without audio frames, files that go
// away while the import runs, and dropped folders whose links lead elsewhere.
#include "ImportTestSupport.h"
#include "import/ImportFileList.h"
#include "import/PlainAudioImport.h"
#include "platform/AudioFormats.h"

#include <gtest/gtest.h>

using namespace import_test;

namespace
{
void putLE (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xff));
}

// A 16-bit mono WAV written byte by byte: an empty data chunk, optionally
// followed by a smpl chunk whose loop covers frames 0..1.
juce::MemoryBlock emptyWav (bool withLoop)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    body.write ("fmt ", 4);
    putLE (body, 16, 4);
    putLE (body, 1, 2);      // PCM
    putLE (body, 1, 2);      // mono
    putLE (body, 44100, 4);
    putLE (body, 88200, 4);
    putLE (body, 2, 2);
    putLE (body, 16, 2);
    body.write ("data", 4);
    putLE (body, 0, 4);
    if (withLoop)
    {
        body.write ("smpl", 4);
        putLE (body, 60, 4);
        for (int i = 0; i < 7; ++i)
            putLE (body, i == 3 ? 60u : 0u, 4); // manufacturer .. SMPTE offset; unity note 60
        putLE (body, 1, 4); // one loop
        putLE (body, 0, 4);
        putLE (body, 0, 4); // cue id
        putLE (body, 0, 4); // forward
        putLE (body, 0, 4); // start
        putLE (body, 1, 4); // end
        putLE (body, 0, 4);
        putLE (body, 0, 4);
    }

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    putLE (file, (juce::uint32) body.getDataSize(), 4);
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

bool writeEmptyAiff (const juce::File& file)
{
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return true; // the writer's destructor completes the header with no frames
}

struct OddImport : ::testing::Test
{
    juce::AudioFormatManager formats;
    juce::File folder = testing_support::makeTempFolder ("odd-import");

    void SetUp() override { registerBasicAudioFormats (formats); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }
};

juce::StringArray relativeNames (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (root));
    return names;
}
} // namespace

// Each file alone: what the import takes, and the reason it gives for what it refuses.
TEST_F (OddImport, FilesWithoutAudioOrThatVanishedAreRefusedWithTheirReason)
{
    const auto good = folder.getChildFile ("one frame.wav");
    ASSERT_TRUE (writeWav (good, sine (1, 1, 48.0), 48000.0));
    const auto aiff = folder.getChildFile ("empty.aiff");
    ASSERT_TRUE (writeEmptyAiff (aiff));
    const auto juceWav = folder.getChildFile ("empty by writer.wav");
    ASSERT_TRUE (writeWav (juceWav, sine (2, 0, 48.0), 48000.0));

    const struct
    {
        const char* what;
        juce::File file;
        const char* reason; // the failure text before the file's path; null: imported
    } cases[] = {
        { "a one-frame WAV", good, nullptr },
        { "a WAV with an empty data chunk", write ("empty.wav", emptyWav (false)), "No audio frames in file: " },
        { "an empty WAV with a loop 0..1", write ("looped empty.wav", emptyWav (true)), "No audio frames in file: " },
        { "an empty WAV from JUCE's writer", juceWav, "No audio frames in file: " },
        { "an empty AIFF", aiff, "No audio frames in file: " },
        { "a file deleted after it was listed", folder.getChildFile ("gone.wav"), "File not found: " },
    };

    for (const auto& c : cases)
    {
        std::vector<SampleModel> collected;
        juce::String errorText;
        ImportFailures failures;
        importPlainAudioFiles ({ c.file }, false, formats, collected, errorText, failures);

        if (c.reason == nullptr)
        {
            EXPECT_EQ (collected.size(), 1u) << c.what;
            EXPECT_EQ (failures.count, 0) << c.what;
            continue;
        }
        EXPECT_TRUE (collected.empty()) << c.what;
        EXPECT_EQ (failures.count, 1) << c.what;
        EXPECT_EQ (failures.firstReason, c.reason + c.file.getFullPathName()) << c.what;
        EXPECT_EQ (errorText, failures.firstReason) << c.what;
    }
}

TEST_F (OddImport, HalfTheListGoneIsCountedAndNamed)
{
    juce::Array<juce::File> list;
    for (int i = 0; i < 40; ++i)
    {
        const auto file = folder.getChildFile ("note " + juce::String (i).paddedLeft ('0', 2) + ".wav");
        ASSERT_TRUE (writeWav (file, sine (1, 64, 16.0), 48000.0));
        list.add (file);
    }
    for (int i = 0; i < 40; i += 2)
        ASSERT_TRUE (list[i].deleteFile());

    std::vector<SampleModel> collected;
    juce::String errorText;
    ImportFailures failures;
    importPlainAudioFiles (list, false, formats, collected, errorText, failures);
    EXPECT_EQ (collected.size(), 20u);
    EXPECT_EQ (failures.count, 20);
    EXPECT_EQ (failures.firstReason, "File not found: " + list[0].getFullPathName());
    EXPECT_EQ (describeImportFailures (failures), " (20 files failed: File not found: " + list[0].getFullPathName() + ")");
}

// A dropped folder: links never lead out of it, and each real file inside is
// listed once, under its own name rather than a link's.
TEST_F (OddImport, DroppedFolderLinksStayInsideAndEachFileCountsOnce)
{
    const auto dropped = folder.getChildFile ("Kit");
    const auto touch = [] (const juce::File& f) { f.getParentDirectory().createDirectory(); f.replaceWithText ("x"); return f; };
    touch (dropped.getChildFile ("a.wav"));
    touch (dropped.getChildFile ("sub/b.wav"));
    const auto outside = touch (folder.getChildFile ("outside.wav"));

    const struct { const char* link; juce::File target; } links[] = {
        { "up", folder },                                   // the parent, outside the drop
        { "self", dropped },                                // the folder itself
        { "alias.wav", dropped.getChildFile ("a.wav") },    // a second name for a.wav
        { "sub/also b.wav", dropped.getChildFile ("sub/b.wav") },
        { "out.wav", outside },                             // a file outside
        { "dangling.wav", folder.getChildFile ("none.wav") },
    };
    for (const auto& l : links)
        ASSERT_TRUE (l.target.createSymbolicLink (dropped.getChildFile (l.link), true)) << l.link;

    EXPECT_EQ (relativeNames (collectImportableFiles ({ dropped }), folder),
               juce::StringArray ({ "Kit/a.wav", "Kit/sub/b.wav" }));

    // Dropped twice, or with a file of it beside: still once each.
    EXPECT_EQ (relativeNames (collectImportableFiles ({ dropped, dropped.getChildFile ("self") }), folder),
               juce::StringArray ({ "Kit/a.wav", "Kit/sub/b.wav" }));

    // A file dropped beside its folder is taken once.
    EXPECT_EQ (relativeNames (collectImportableFiles ({ dropped.getChildFile ("sub/b.wav"), dropped }), folder),
               juce::StringArray ({ "Kit/a.wav", "Kit/sub/b.wav" }));

    // A link dropped on its own is the user's choice and is kept.
    EXPECT_EQ (relativeNames (collectImportableFiles ({ dropped.getChildFile ("out.wav") }), folder),
               juce::StringArray ({ "Kit/out.wav" }));
}
