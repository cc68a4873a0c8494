// Our SoundFont banks read by another program: polyphone converts the bank to
// SFZ with WAV samples, whose roots, key ranges and loops must be ours.
#include "export/SoundFont2Writer.h"
#include "formats/SfzReader.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>

TEST (SoundFont2Polyphone, ReadsOurRootsRangesAndLoops)
{
    // The outside program is optional: the test is skipped where it is not installed.
    if (! juce::File ("/usr/bin/polyphone").existsAsFile())
        GTEST_SKIP() << "polyphone is not installed";
    const auto folder = testing_support::makeTempFolder ("sf2polyphone");
    std::vector<SampleModel> samples;
    for (const auto root : { 48, 72 })
    {
        SampleModel s;
        s.fileName = "Tone" + juce::String (root) + ".wav";
        s.rootNote = root;
        s.sampleRate = 44100.0;
        juce::AudioBuffer<float> audio (1, 20000);
        for (int f = 0; f < 20000; ++f)
            audio.setSample (0, f, (float) (0.5 * std::sin (0.03 * f)));
        s.audio = std::move (audio);
        // The loop depends on the root, 1048 to 15048 for 48 and 1072 to 15072 for 72, so swapped
        // samples would be noticed.
        s.loopStart = 1000 + root;
        s.loopEnd = 15000 + root;
        s.hasExistingLoop = true;
        samples.push_back (std::move (s));
    }
    SoundFont2ExportOptions options;
    options.bankName = "Poly";
    const auto bank = folder.getChildFile ("Poly.sf2");
    juce::String error;
    ASSERT_TRUE (writeSoundFont2 (bank, samples, options, error)) << error;

    ::setenv ("QT_QPA_PLATFORM", "offscreen", 1);
    // The child process inherits the environment, so the Qt platform has to be set before it
    // starts; with offscreen it needs no display.
    juce::ChildProcess polyphone;
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    ASSERT_TRUE (testing_support::startProgram (polyphone, juce::StringArray { "polyphone", "-3", "-i", bank.getFullPathName(), "-d", out.getFullPathName() }, 0));
    // The exit code and the output files mean something only once the program has ended, hence the
    // wait of up to a minute.
    ASSERT_TRUE (polyphone.waitForProcessToFinish (60000));
    ASSERT_EQ (polyphone.getExitCode(), 0u);

    juce::Array<juce::File> sfzFiles;
    // Searches subfolders too, so the test does not depend on where below out the SFZ is put.
    for (const auto& entry : juce::RangedDirectoryIterator (out, true, "*.sfz"))
        sfzFiles.add (entry.getFile());
    ASSERT_EQ (sfzFiles.size(), 1);
    const auto regions = readSfzRegions (sfzFiles[0].loadFileAsString());
    ASSERT_EQ (regions.size(), 2u);
    // Relies on the regions coming in rising key order, the lower root first.
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& r = regions[i];
        const auto root = i == 0 ? 48 : 72;
        // A missing opcode turns into -1 and fails the comparison.
        EXPECT_EQ (r.pitchKeycenter.value_or (-1), root);
        // The keys split halfway between the roots: (48 + 72) / 2 = 60 still belongs to the lower
        // zone, and 61 starts the upper one.
        EXPECT_EQ (r.lokey.value_or (-1), i == 0 ? 0 : 61);
        EXPECT_EQ (r.hikey.value_or (-1), i == 0 ? 60 : 127);
        // The WAV polyphone writes carries the loop (libsndfile: end exclusive).
        const auto wav = sfzFiles[0].getParentDirectory().getChildFile (r.sample.replaceCharacter ('\\', '/'));
        ASSERT_TRUE (wav.existsAsFile()) << r.sample;
        SF_INFO info {};
        SNDFILE* handle = sf_open (wav.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (handle, nullptr);
        SF_INSTRUMENT instrument {};
        // Reads the loop from the WAV itself, so it has passed through our bank and polyphone's
        // conversion.
        ASSERT_EQ (sf_command (handle, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)), SF_TRUE);
        ASSERT_GT (instrument.loop_count, 0);
        EXPECT_EQ ((int) instrument.loops[0].start, 1000 + root);
        EXPECT_EQ ((int) instrument.loops[0].end, 15000 + root);
        sf_close (handle);
    }
}
