// BrindlexPluginScan with a paced fake output device in place of the system's:
// ALSA's null device runs unpaced, so live play could not be timed or heard.
// BRINDLEX_TEST_DEVICE_RATE and BRINDLEX_TEST_DEVICE_BLOCK set the device
// (48000 and 512 by default); every output block is appended as interleaved
// 32-bit floats to the file BRINDLEX_TEST_DEVICE_RECORD names.
#include "pluginscan/BrindlexPluginScanApp.h"

#include <cstdio>
#include <cstdlib>

namespace
{
double envNumber (const char* name, double fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr ? std::atof (text) : fallback;
}

class PacedFakeDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    PacedFakeDevice() : juce::AudioIODevice ("Paced Fake", "Fake"), juce::Thread ("paced fake device") {}
    ~PacedFakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr)
            return;
        newCallback->audioDeviceAboutToStart (this);
        {
            const juce::ScopedLock scoped (lock);
            callback = newCallback;
        }
        if (! isThreadRunning())
            startThread();
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock scoped (lock);
            old = callback;
            callback = nullptr;
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        std::vector<float> left ((size_t)block), right ((size_t)block), interleaved ((size_t)block * 2);
        float* outputs[] = { left.data(), right.data() };
        FILE* record = nullptr;
        if (const char* path = std::getenv ("BRINDLEX_TEST_DEVICE_RECORD"))
            record = std::fopen (path, "ab");
        const double blockMs = 1000.0 * block / rate;
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            {
                const juce::ScopedLock scoped (lock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, block, {});
                else
                    std::fill (left.begin(), left.end(), 0.0f), std::fill (right.begin(), right.end(), 0.0f);
            }
            if (record != nullptr)
            {
                for (int i = 0; i < block; ++i)
                {
                    interleaved[(size_t)i * 2] = left[(size_t)i];
                    interleaved[(size_t)i * 2 + 1] = right[(size_t)i];
                }
                std::fwrite (interleaved.data(), sizeof (float), interleaved.size(), record);
                std::fflush (record);
            }
            next += blockMs;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int)wait);
        }
        if (record != nullptr)
            std::fclose (record);
    }

    const double rate = envNumber ("BRINDLEX_TEST_DEVICE_RATE", 48000.0);
    const int block = (int)envNumber ("BRINDLEX_TEST_DEVICE_BLOCK", 512.0);
    bool opened = false;
    juce::CriticalSection lock;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class PacedFakeDeviceType : public juce::AudioIODeviceType
{
public:
    PacedFakeDeviceType() : juce::AudioIODeviceType ("Paced Fake") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Paced Fake");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new PacedFakeDevice(); }
};

class FakeDeviceManager : public juce::AudioDeviceManager
{
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        types.add (new PacedFakeDeviceType());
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
