#pragma once

#include "platform/DefaultOutputWatcher.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// The "--stress-playback-engine" self-test: builds, opens, reconnects and
// destroys the playback engine again and again, without a window.
namespace PlaybackEngineStressTest
{
inline constexpr int cycles = 20;

enum ExitCode
{
    passed = 0,
    exceptionThrown = 2,
    notOnMessageThread = 3,
    openFailed = 4
};

// What each cycle's engine is built with; an empty member means the system's.
struct Setup
{
    // The engine's only audio device type.
    std::function<std::unique_ptr<juce::AudioIODeviceType>()> makeDeviceType;
    std::function<std::shared_ptr<platform::DefaultOutputWatcher>()> makeOutputWatcher;
};
} // namespace PlaybackEngineStressTest

// Runs the cycles on the calling thread, which must be the message thread when
// a message manager exists. Each cycle opens the output synchronously, follows
// the default output, starts a reconnect and destroys the engine while that
// reconnect's open may still run. Prints "Brindlex --stress-playback-engine:
// exit <code>" to the error stream and returns the code (PlaybackEngineStressTest::ExitCode).
int runPlaybackEngineStressTest (const PlaybackEngineStressTest::Setup& setup = {});
