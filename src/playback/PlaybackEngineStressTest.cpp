#include "playback/PlaybackEngineStressTest.h"

#include "playback/PlaybackEngine.h"

#include <cstdio>

namespace
{
using namespace PlaybackEngineStressTest;

std::unique_ptr<PlaybackEngine> makeEngine (const Setup& setup)
{
    auto engine = std::make_unique<PlaybackEngine> (setup.makeOutputWatcher ? setup.makeOutputWatcher() : nullptr);
    // A type added before the first scan replaces the system's types.
    if (setup.makeDeviceType)
        engine->addAudioDeviceType (setup.makeDeviceType());
    return engine;
}

int runCycles (const Setup& setup)
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && ! messages->isThisTheMessageThread())
        return notOnMessageThread;

    std::unique_ptr<PlaybackEngine> engine;
    try
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            engine = makeEngine (setup);

            bool opened = false;
            juce::String error;
            {
                // What the engine's background start does on its thread, done
                // here. A new engine has not handed its player to any device
                // yet, so closing is all that comes before the open.
                const std::lock_guard lock (engine->getDeviceMutex());
                engine->closeAudioDevice();
                opened = engine->openAudioDevice (error);
            }

            if (! opened)
            {
                engine.reset();
                return openFailed;
            }

            engine->installHotplugListener();
            engine->reconnectAudio();
            // The reconnect's open may still be under way: the engine waits for it.
            engine.reset();
        }
    }
    catch (...)
    {
        engine.reset();
        return exceptionThrown;
    }

    return passed;
}
} // namespace

int runPlaybackEngineStressTest (const PlaybackEngineStressTest::Setup& setup)
{
    const int code = runCycles (setup);
    std::fprintf (stderr, "Brindlex --stress-playback-engine: exit %d\n", code);
    std::fflush (stderr);
    return code;
}
