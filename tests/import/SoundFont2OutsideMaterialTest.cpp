// SoundFont samples against another program's reading: polyphone exports
// every sample of a General MIDI bank as a WAV, which our reader must match
// frame for frame, with the loop libsndfile reads from that WAV.
#include "formats/SoundFont2Reader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cstdlib>

TEST (SoundFont2OutsideMaterial, EveryHeaderEqualsPolyphonesWav)
{
    const juce::File bank ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_TRUE (bank.existsAsFile()) << "timgm6mb-soundfont is not installed";
    const auto out = testing_support::makeTempFolder ("polyphone-sf2");
    ::setenv ("QT_QPA_PLATFORM", "offscreen", 1);
    juce::ChildProcess polyphone;
    ASSERT_TRUE (polyphone.start (juce::StringArray { "polyphone", "-3", "-i", bank.getFullPathName(), "-d", out.getFullPathName() }, 0));
    ASSERT_TRUE (polyphone.waitForProcessToFinish (180000));
    ASSERT_EQ (polyphone.getExitCode(), 0u);

    SoundFont2File sf;
    juce::String error;
    ASSERT_TRUE (readSoundFont2 (bank, sf, error)) << error;
    ASSERT_EQ (sf.sampleHeaders.size(), 521u);

    juce::WavAudioFormat wav;
    int looped = 0;
    for (int i = 0; i + 1 < (int) sf.sampleHeaders.size(); ++i)
    {
        const auto& h = sf.sampleHeaders[(size_t) i];
        SCOPED_TRACE (h.name);
        const auto file = out.getChildFile ("TimGM6mb/samples/" + h.name + ".wav");
        ASSERT_TRUE (file.existsAsFile());
        const auto ours = readSoundFont2Sample (sf, i, error);
        ASSERT_EQ (ours.getNumChannels(), 1) << error;

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ ((int) reader->lengthInSamples, ours.getNumSamples());
        juce::AudioBuffer<float> theirs (1, ours.getNumSamples());
        reader->read (&theirs, 0, theirs.getNumSamples(), 0, true, false);
        int differing = 0;
        for (int f = 0; f < ours.getNumSamples(); ++f)
            differing += ours.getSample (0, f) != theirs.getSample (0, f) ? 1 : 0;
        EXPECT_EQ (differing, 0);

        SF_INFO info {};
        SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (handle, nullptr);
        SF_INSTRUMENT instrument {};
        if (sf_command (handle, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE && instrument.loop_count > 0)
        {
            ++looped;
            EXPECT_EQ ((juce::int64) instrument.loops[0].start, (juce::int64) h.startLoop - h.start);
            EXPECT_EQ ((juce::int64) instrument.loops[0].end, (juce::int64) h.endLoop - h.start);
        }
        sf_close (handle);
    }
    EXPECT_GT (looped, 100);
}
