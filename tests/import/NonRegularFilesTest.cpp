// A FIFO where a reader expects a file: opening it would wait for a writer
// forever. Every reader of the import refuses it at once and says why.
#include "formats/SoundFont2Reader.h"
#include "import/ImportFileList.h"
#include "import/PlainAudioImport.h"
#include "import/SoundFont2ImportRoute.h"
#include "model/AudioFileLoader.h"
#include "model/LoopChunkReaders.h"
#include "model/SourceAudio.h"
#include "platform/AudioFormats.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

using testing_support::returnsWithoutWaitingOnFifo;

// The pipe lies in the dropped folder beside a good WAV, so the test covers the whole way from
// folder scan to import. The good file has to arrive although its neighbour is refused.
TEST (NonRegularFiles, AFifoInADroppedFolderIsRefusedAndTheRestImports)
{
    const auto folder = testing_support::makeTempFolder ("fifo-drop");
    juce::AudioBuffer<float> tone (1, 1000);
    tone.clear();
    // One frame of 0.5 keeps the good file from being pure silence.
    tone.setSample (0, 10, 0.5f);
    ASSERT_TRUE (import_test::writeWav (folder.getChildFile ("Good C3.wav"), tone, 48000.0));

    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    std::vector<SampleModel> collected;
    juce::String errorText;
    ImportFailures failures;
    const auto pipe = folder.getChildFile ("Pipe C4.wav");
    // The folder is scanned inside the callback too, so collecting and classifying are held to the
    // same no-wait rule as decoding.
    EXPECT_TRUE (returnsWithoutWaitingOnFifo (pipe, [&]
    {
        const auto kinds = classifyImportFiles (collectImportableFiles ({ folder }));
        importPlainAudioFiles (kinds.audioFiles, false, formats, collected, errorText, failures, {}, 2);
    }));

    ASSERT_EQ (collected.size(), 1u);
    EXPECT_EQ (collected[0].fileName, "Good C3.wav");
    // The scan must hand the pipe on as an audio file. If it were filtered out there, nothing
    // would be counted and the user would not learn why a file is absent.
    EXPECT_EQ (failures.count, 1);
    EXPECT_EQ (errorText, "Unsupported or unreadable file: " + pipe.getFullPathName() + " (not a regular file)");
}

TEST (NonRegularFiles, EveryAudioAndSoundFontReaderRefusesAFifo)
{
    const auto folder = testing_support::makeTempFolder ("fifo-readers");
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);

    struct Case
    {
        const char* name;
        // The readers report failure in different ways, by an error argument, a result text or
        // reset loop points. The lambdas turn all of that into one string, so the loop below can
        // treat them alike.
        std::function<juce::String (const juce::File&)> read; // the error it gives
        const char* expected;
    };
    const Case cases[] = {
        { "loader.aif", [&] (const juce::File& f) { juce::String e; loadAudioFileWithLoop (f, formats, &e); return e; },
          "Unsupported or unreadable file: " },
        { "source.flac", [] (const juce::File& f) { juce::String e; readSourceAudioFile (f, e, false); return e; }, "" },
        { "loop.wav", [] (const juce::File& f)
          {
              // Starting at -1 shows whether a refusal resets both points. A reader that returned
              // false but left them at -1 would yield "loop" and fail the case.
              juce::int64 start = -1, end = -1;
              return juce::String (readLoopPoints (f, start, end) || start != 0 || end != 0 ? "loop" : "refused");
          },
          "refused" },
        { "chunks.aiff", [] (const juce::File& f) { return describeChunkLayoutProblem (f); }, "not a regular file" },
        { "bank.sf2", [] (const juce::File& f) { SoundFont2File sf; juce::String e; readSoundFont2 (f, sf, e); return e; },
          "SF2 file is not a regular file: " },
        { "route.sf2", [] (const juce::File& f)
          {
              // No choice is pending and the samples are thrown away, as the case is about the
              // error text.
              Sf2PendingChoice pending;
              std::vector<SampleModel> collected;
              juce::String e;
              importSoundFont2Files ({ f }, pending, collected, e);
              return e;
          },
          "SF2 file is not a regular file: " },
    };
    for (const auto& c : cases)
    {
        // The names differ, so the cases get separate pipes in the one folder, with an extension
        // that suits the reader under test.
        const auto fifo = folder.getChildFile (c.name);
        juce::String error;
        EXPECT_TRUE (returnsWithoutWaitingOnFifo (fifo, [&] { error = c.read (fifo); })) << c.name;
        // A reader that gives up without a reason fails here.
        EXPECT_TRUE (error.isNotEmpty()) << c.name;
        EXPECT_TRUE (error.startsWith (c.expected)) << c.name << ": " << error;
    }
}
