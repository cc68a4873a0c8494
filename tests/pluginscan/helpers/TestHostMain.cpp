// BrindlexPluginScan with a paced fake output device in place of the system's:
// ALSA's null device runs unpaced, so live play could not be timed or heard.
// BRINDLEX_TEST_DEVICE_RATE and BRINDLEX_TEST_DEVICE_BLOCK set the device
// (48000 and 512 by default); every output block is appended as interleaved
// 32-bit floats to the file BRINDLEX_TEST_DEVICE_RECORD names.
// BRINDLEX_TEST_DEVICE_START_HOLD_MS holds the device thread that long after
// its first block, as a sound server may hold a new stream.
#include "pluginscan/BrindlexPluginScanApp.h"
#include "support/FakeAudioDevice.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
double envNumber (const char* name, double fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr ? std::atof (text) : fallback;
}

// The paced fake device of the tests, set up from the environment.
std::shared_ptr<fake_audio::FakeDeviceScript> makeScript()
{
    auto script = std::make_shared<fake_audio::FakeDeviceScript>();
    const int block = (int)envNumber ("BRINDLEX_TEST_DEVICE_BLOCK", 512.0);
    script->reportedRate = envNumber ("BRINDLEX_TEST_DEVICE_RATE", 48000.0);
    script->bufferSize = block;
    script->availableBufferSizes = { block };
    script->outputChannelCount = 2;
    FILE* record = nullptr;
    if (const char* path = std::getenv ("BRINDLEX_TEST_DEVICE_RECORD"))
        record = std::fopen (path, "ab");
    const auto holdMs = (int)envNumber ("BRINDLEX_TEST_DEVICE_START_HOLD_MS", 0.0);
    if (record != nullptr || holdMs > 0)
        script->blockPlayed = [record, holdMs, held = false, interleaved = std::vector<float>()] (
                                  const float* const* outputs, int channels, int frames) mutable
        {
            if (! held && holdMs > 0)
                juce::Thread::sleep (holdMs);
            held = true;
            if (record == nullptr)
                return;
            interleaved.assign ((size_t)frames * 2, 0.0f);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < std::min (channels, 2); ++c)
                    interleaved[(size_t)i * 2 + (size_t)c] = outputs[c] != nullptr ? outputs[c][i] : 0.0f;
            std::fwrite (interleaved.data(), sizeof (float), interleaved.size(), record);
            std::fflush (record);
        };
    return script;
}

class FakeDeviceManager : public juce::AudioDeviceManager
{
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        types.add (new fake_audio::FakeAudioDeviceType (makeScript(), true, "Paced Fake"));
    }
};

juce::JUCEApplicationBase* createTestHostApplication()
{
    return new BrindlexPluginScanApp ([] { return std::make_unique<FakeDeviceManager>(); });
}
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createTestHostApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
