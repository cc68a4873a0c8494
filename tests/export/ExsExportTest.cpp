// Logic EXS exports through the whole job: every sample record of the
// instrument names a WAV that lies beside it, also for names outside ASCII.

#include "export/ExportJob.h"
#include "export/ExportTargets.h"

#include "ExportTestFiles.h"
#include "ExportTestSamples.h"
#include "SndfileProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The 256-byte file name field of every sample chunk.
juce::StringArray exsSampleFileNames (const juce::MemoryBlock& file)
{
    juce::StringArray names;
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    // Walks the file chunk by chunk; a header takes 84 bytes, so the walk stops once no whole
    // header is left.
    for (size_t at = 0; at + 84 <= file.getSize();)
    {
        const auto size = static_cast<size_t> (bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24);
        // The body size is little-endian. Kind and size must both match, so the name field is read
        // only from bodies that hold it: 336 + 256 = 592.
        if (bytes[at + 3] == 3 && size == 592)
        {
            // strnlen stops at 256, as a name that fills the field has no terminating zero.
            const auto* field = reinterpret_cast<const char*> (bytes + at + 84 + 336);
            names.add (juce::String (field, strnlen (field, 256)));
        }
        // The stored size leaves out the header, so both are added to reach the next chunk.
        at += 84 + size;
    }
    return names;
}
} // namespace

TEST (ExsExport, EverySampleRecordNamesAWavBesideTheInstrument)
{
    const auto folder = testing_support::makeTempFolder ("exs-folder").getChildFile ("Strings");
    auto notes = export_test::makeNoteSet ("Cello", 3, 48000.0, 9600, 1);
    // Only fileName changes, and the third note keeps its plain ASCII name. CharPointer_UTF8 is
    // needed because juce::String takes a bare char pointer as ASCII.
    notes[0].fileName = juce::String (juce::CharPointer_UTF8 ("Violoncelle \xc3\xa9t\xc3\xa9 C3.wav"));
    notes[1].fileName = juce::String (juce::CharPointer_UTF8 ("\xe5\xa4\xa7\xe6\x8f\x90\xe7\x90\xb4 D3.wav"));

    const auto o = export_test::folderExportOptions ("exs", folder,
                                                     juce::String (juce::CharPointer_UTF8 ("Cordes \xc3\xa9t\xc3\xa9")));
    const auto outcome = runMultisampleExport (notes, o);
    ASSERT_EQ (outcome.status, ExportOutcome::Status::done) << outcome.statusLine;

    // The instrument's file name drops what is not ASCII: both accented letters of the patch name
    // go, which leaves "Cordes t".
    const auto instrument = folder.getChildFile ("Cordes t.exs");
    ASSERT_TRUE (instrument.existsAsFile()) << folder.getFullPathName();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (instrument.loadFileAsData (bytes));

    const auto names = exsSampleFileNames (bytes);
    ASSERT_EQ (names.size(), 3);
    for (const auto& name : names)
    {
        const auto wav = folder.getChildFile (name);
        EXPECT_TRUE (wav.existsAsFile()) << name;
        const auto probe = probeWithSndfile (wav);
        ASSERT_TRUE (probe.has_value()) << name;
        // The notes were made with one channel, so the second one comes from the export.
        EXPECT_EQ (probe->channels, 2) << name; // EXS gets stereo WAVs
    }
    // No WAV beyond the three may be left in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 3);
}
