// The sentence for an output that does not open names the device and keeps the
// driver's words, whatever shape they come in.
#include "platform/AudioOutputOpenFailure.h"

#include <gtest/gtest.h>

TEST (AudioOutputOpenFailure, OneSentenceWithTheDeviceAndTheDriversWords)
{
    const struct
    {
        const char* device;
        const char* driver;
        const char* expected;
    } cases[] = {
        // JUCE's ALSA words for a device it could not ask for its channels.
        { "pulse", "no channels",
          "The audio output \"pulse\" could not be opened (the driver found no output channels: the device is missing, "
          "busy, or its sound server does not answer)." },
        { "", "No channels.\n",
          "The audio output could not be opened (the driver found no output channels: the device is missing, busy, or its "
          "sound server does not answer)." },
        { " hw:0,0 ", "Device or resource busy.",
          "The audio output \"hw:0,0\" could not be opened (the driver reports: Device or resource busy)." },
        { "default",
          "Can't open the audio device!\n\nThis may be because another application is currently using the same device - "
          "if so, you should close any other applications and try again!",
          "The audio output \"default\" could not be opened (the driver reports: Can't open the audio device! This may be "
          "because another application is currently using the same device - if so, you should close any other "
          "applications and try again)." },
        { "default", "", "The audio output \"default\" could not be opened." },
        { "default", " ...\n", "The audio output \"default\" could not be opened." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.driver);
        EXPECT_EQ (platform::describeAudioOutputOpenFailure (c.device, c.driver), c.expected);
    }
}

TEST (AudioOutputOpenFailure, AnOutputThatWentAwayIsNotOneThatOpensOnlyOnce)
{
    EXPECT_EQ (platform::describeLostAudioOutput ("Instrument previews", "default", "Input/output error"),
               "Instrument previews are silent: the audio output \"default\" went away (the driver reports: Input/output error).");
    EXPECT_EQ (platform::describeLostAudioOutput ("Instrument previews", "", ""),
               "Instrument previews are silent: the audio output went away.");
    EXPECT_EQ (platform::describeSecondOutputOpenFailure ("Instrument previews", "default", "no channels", false),
               "Instrument previews are silent: the audio output \"default\" could not be opened (the driver found no output "
               "channels: the device is missing, busy, or its sound server does not answer).");
}
