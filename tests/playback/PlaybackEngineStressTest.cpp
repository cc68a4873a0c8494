// The playback-engine self-test run in process against the fake device: its
// exit code and report line for each way a device can behave, and that every
// cycle's engine is really gone (device closed, listener removed, no open
// left running) when it returns.
#include "support/FakeAudioDevice.h"

#include "playback/PlaybackEngineStressTest.h"

#include <gtest/gtest.h>

#include <thread>

using namespace fake_audio;

namespace
{
struct StressRun
{
    std::shared_ptr<FakeDeviceScript> script = std::make_shared<FakeDeviceScript>();
    std::shared_ptr<platform::ManualDefaultOutputWatcher> watcher = std::make_shared<platform::ManualDefaultOutputWatcher>();

    PlaybackEngineStressTest::Setup setup()
    {
        return { [s = script] { return std::make_unique<FakeAudioDeviceType> (s); },
                 [w = watcher] { return w; } };
    }

    // The exit code and what the test wrote to the error stream.
    std::pair<int, std::string> run()
    {
        testing::internal::CaptureStderr();
        const int code = runPlaybackEngineStressTest (setup());
        return { code, testing::internal::GetCapturedStderr() };
    }
};

std::string reportLine (int code)
{
    return "Brindlex --stress-playback-engine: exit " + std::to_string (code) + "\n";
}

bool endsWith (const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

TEST (PlaybackEngineStress, ExitCodeFollowsTheDevice)
{
    constexpr int cycles = PlaybackEngineStressTest::cycles;
    const struct
    {
        const char* name;
        FakeDeviceScript::Behaviour behaviour;
        int code;
        int opens; // each passing cycle opens twice: itself, then the reconnect
    } cases[] = {
        { "opens", FakeDeviceScript::Behaviour::opens, 0, 2 * cycles },
        { "refuses", FakeDeviceScript::Behaviour::fails, 4, 1 },
        { "throws in open", FakeDeviceScript::Behaviour::throws, 2, 1 },
        // Each open takes a while, so every engine is destroyed while its
        // reconnect is still opening (the sanitizer builds watch this one).
        { "opens slowly", FakeDeviceScript::Behaviour::hangs, 0, 2 * cycles },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StressRun stress;
        stress.script->behaviour = c.behaviour;
        stress.script->hangLimitMs = 15;

        const auto [code, output] = stress.run();
        EXPECT_EQ (code, c.code);
        EXPECT_TRUE (endsWith (output, reportLine (c.code))) << output;

        // Nothing of the last engine outlives the run.
        EXPECT_EQ (stress.script->opens.load(), c.opens);
        EXPECT_EQ (stress.script->closes.load(), c.code == 0 ? c.opens : 0);
        EXPECT_FALSE (stress.script->hanging.load());
        EXPECT_FALSE (stress.script->started());
        EXPECT_EQ (stress.watcher->getNumListeners(), 0);
    }
}

TEST (PlaybackEngineStress, OffTheMessageThreadItRefusesToRun)
{
    StressRun stress;
    std::pair<int, std::string> result;
    std::thread other ([&] { result = stress.run(); });
    other.join();

    EXPECT_EQ (result.first, 3);
    EXPECT_TRUE (endsWith (result.second, reportLine (3))) << result.second;
    EXPECT_EQ (stress.script->opens.load(), 0);
}
