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
        { "pulse", "no channels", "The audio output \"pulse\" could not be opened (the driver reports: no channels)." },
        { "", "no channels", "The audio output could not be opened (the driver reports: no channels)." },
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
