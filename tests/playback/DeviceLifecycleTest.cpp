/*
 * Takes the playback engine through opening, failing, stalling, reconnecting and being destroyed,
 * with a scripted device in place of a real one. A test sets the script's behaviour, asks the
 * engine to open, and the open runs on a background thread. Its result normally comes back as a
 * message, so the state moves on only while the test runs the message loop. Waiting without the
 * loop is used on purpose, to watch the open thread alone or to hold results in the queue. A
 * hanging open continues when the script's release event is signalled, and destroying the engine
 * waits for that.
 */
#include "support/FakeAudioDevice.h"
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace playback_test;
using namespace fake_audio;

namespace
{
// An upper limit for a wait, not a delay: the waits return as soon as their condition holds.
constexpr int waitLimitMs = 10000;
// The program's sentence for an output that refuses to open, naming the device.
constexpr const char* refusedText =
    "The audio output \"Fake Output\" could not be opened (the driver reports: The fake device refused to open).";

// Runs the message loop until the condition holds or the limit passes.
bool pumpUntil (const std::function<bool()>& condition, int limitMs = waitLimitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    // The condition is tested before the clock, so one that already holds succeeds without
    // dispatching any message.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Waits without running the message loop.
bool waitUntil (const std::function<bool()>& condition, int limitMs = waitLimitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Sleeps without dispatching, so a result posted to the message thread stays queued. Use
        // this wait only for values that another thread sets directly.
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

// Runs the loop for a fixed time, to deliver what is still queued or to show that nothing more
// happens.
void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// An engine that believes there is no message thread to report to.
class EngineWithoutMessageThread : public PlaybackEngine
{
public:
    using PlaybackEngine::PlaybackEngine;

protected:
    // Sends the engine down the path where the open thread applies its result itself.
    bool canPostToMessageThread() const override { return false; }
};

// Gives each test an idle engine with its own script and watcher. Both are shared pointers
// declared before the engine, so they outlive it and can still be inspected once it is gone.
class DeviceLifecycle : public ::testing::Test
{
protected:
    void SetUp() override { engine = makeEngine<PlaybackEngine>(); }

    void TearDown() override
    {
        // Must come before the reset: the engine's destructor waits for an open in progress, and a
        // test that ended early may have left one hanging.
        script->releaseHang.signal();
        engine.reset();
        pumpFor (20); // results still queued find the engine gone
    }

    template <typename Engine>
    std::unique_ptr<PlaybackEngine> makeEngine()
    {
        auto e = std::make_unique<Engine> (watcher);
        // The fake type is registered before any open, so that is where the engine finds its
        // device.
        e->addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (script));
        return e;
    }

    AudioInitState state() const { return engine->getInitState(); }
    // Asks both sides: the engine must hold a device and the script must have seen it started.
    bool deviceRunning() { return engine->getCurrentAudioDevice() != nullptr && script->started(); }

    // Runs the message loop while it waits, which also lets the result of an open be applied.
    bool reaches (AudioInitState expected) { return pumpUntil ([&] { return state() == expected; }); }

    std::shared_ptr<FakeDeviceScript> script = std::make_shared<FakeDeviceScript>();
    std::shared_ptr<platform::ManualDefaultOutputWatcher> watcher = std::make_shared<platform::ManualDefaultOutputWatcher>();
    std::unique_ptr<PlaybackEngine> engine;
};
} // namespace

TEST_F (DeviceLifecycle, OpensInTheBackgroundAndPlaysThroughTheDevice)
{
    EXPECT_EQ (state(), AudioInitState::Idle);
    engine->startAudioInitAsync();
    // The state changes within the call itself, before the message loop has run, which is how the
    // second call can tell that an open is under way.
    EXPECT_EQ (state(), AudioInitState::Starting);
    engine->startAudioInitAsync(); // a second call while starting does nothing

    ASSERT_TRUE (reaches (AudioInitState::Running));
    EXPECT_EQ (script->opens.load(), 1);
    EXPECT_EQ (script->lastRate.load(), 48000.0);
    EXPECT_EQ (script->lastOutputChannels.load(), 2);
    EXPECT_TRUE (engine->getLastError().isEmpty());
    ASSERT_TRUE (deviceRunning());

    auto s = makeConstantSample (48000, 0.5f);
    engine->setPreviewSample (&s);
    engine->playLoop();
    juce::AudioBuffer<float> out (2, 512);
    // Pulls one block through the device by hand, so the output checked is what the running device
    // would have received.
    ASSERT_TRUE (script->renderBlock (out));
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f);  // fade-in at the device's 48 kHz...
    EXPECT_FLOAT_EQ (out.getSample (1, 511), 0.5f); // ...over 168 frames

    engine->startAudioInitAsync(); // running: nothing new
    pumpFor (20);
    EXPECT_EQ (script->opens.load(), 1);
}

// Each round fails in one way and then opens normally, so it covers leaving Failed as well as
// entering it. In the second row the device itself would open but is not listed, which gives a
// different message from a driver's refusal.
TEST_F (DeviceLifecycle, FailureIsReportedAndReopeningWorks)
{
    struct Case { FakeDeviceScript::Behaviour behaviour; bool listed; const char* error; };
    const Case cases[] = {
        { FakeDeviceScript::Behaviour::fails, true, refusedText },
        { FakeDeviceScript::Behaviour::opens, false, "No audio output device is available." },
        // A driver that throws on the open thread must not end the process.
        { FakeDeviceScript::Behaviour::throws, true, "Audio device initialisation failed. The fake driver threw." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        script->behaviour = c.behaviour;
        script->deviceListed = c.listed;
        engine->reconnectAudio(); // from Idle, or from the previous case's Running
        ASSERT_TRUE (reaches (AudioInitState::Failed));
        EXPECT_EQ (engine->getLastError(), c.error);
        EXPECT_EQ (engine->getCurrentAudioDevice(), nullptr);

        script->behaviour = FakeDeviceScript::Behaviour::opens;
        script->deviceListed = true;
        // A plain start is enough after a failure; no reconnect is needed, and success clears the
        // old error.
        engine->startAudioInitAsync();
        ASSERT_TRUE (reaches (AudioInitState::Running));
        EXPECT_TRUE (engine->getLastError().isEmpty());
        EXPECT_TRUE (deviceRunning());
    }
}

// A timeout only reports the stall and does not abandon the open. Once the device answers, its
// result replaces TimedOut: success clears the timeout message, and a failure puts the driver's
// message in its place.
TEST_F (DeviceLifecycle, StalledOpenTimesOutThenItsResultStillApplies)
{
    struct Case { FakeDeviceScript::Behaviour after; AudioInitState finalState; const char* error; };
    const Case cases[] = {
        { FakeDeviceScript::Behaviour::opens, AudioInitState::Running, "" },
        { FakeDeviceScript::Behaviour::fails, AudioInitState::Failed, refusedText },
    };

    for (const auto& c : cases)
    {
        script->behaviour = FakeDeviceScript::Behaviour::hangs;
        // Clears a release left over from the previous round, which would let this open through
        // without stalling.
        script->releaseHang.reset();
        engine->setOpenWatchdogMs (200);
        engine->reconnectAudio();

        ASSERT_TRUE (reaches (AudioInitState::TimedOut));
        EXPECT_EQ (engine->getLastError(), "Audio initialisation timed out (device open stalled).");
        EXPECT_TRUE (script->hanging.load());

        // Set before the release, because the hanging open goes on with whatever behaviour it
        // finds when it wakes.
        script->behaviour = c.after;
        script->releaseHang.signal();
        ASSERT_TRUE (reaches (c.finalState));
        EXPECT_EQ (engine->getLastError(), c.error);
        EXPECT_EQ (deviceRunning(), c.finalState == AudioInitState::Running);
    }
}

// A reconnect during an open must not queue another one. It leaves the state at Starting, and the
// count of one open at the end shows that the first attempt served both requests.
TEST_F (DeviceLifecycle, ReconnectWhileStartingOnlySilences)
{
    script->behaviour = FakeDeviceScript::Behaviour::hangs;
    script->releaseHang.reset();
    engine->startAudioInitAsync();
    ASSERT_TRUE (waitUntil ([&] { return script->hanging.load(); }));

    auto s = makeConstantSample (4000, 0.5f);
    // No device has opened yet to prepare the source, so the test does it before starting a sound.
    engine->source.prepareToPlay (512, 48000.0);
    engine->setPreviewSample (&s);
    engine->playLoop();
    engine->reconnectAudio();
    EXPECT_EQ (state(), AudioInitState::Starting);

    script->behaviour = FakeDeviceScript::Behaviour::opens;
    script->releaseHang.signal();
    ASSERT_TRUE (reaches (AudioInitState::Running));
    EXPECT_EQ (script->opens.load(), 1);
}

TEST_F (DeviceLifecycle, ReconnectWhileRunningReopensAndStopsTheSound)
{
    engine->startAudioInitAsync();
    ASSERT_TRUE (reaches (AudioInitState::Running));

    auto s = makeConstantSample (4000, 0.5f);
    engine->setPreviewSample (&s);
    engine->playLoop();
    juce::AudioBuffer<float> out (2, 512);
    script->renderBlock (out);

    // The old device is closed and a second open begins, while the sound is told to stop. The 512
    // frames rendered afterwards are more than the 168 of a fade, so nothing may be left playing.
    engine->reconnectAudio();
    EXPECT_EQ (state(), AudioInitState::Starting);
    ASSERT_TRUE (reaches (AudioInitState::Running));
    EXPECT_EQ (script->opens.load(), 2);
    EXPECT_GE (script->closes.load(), 1);
    ASSERT_TRUE (deviceRunning());

    // The audition was fading out at the reconnect: nothing plays after it.
    script->renderBlock (out);
    EXPECT_FALSE (engine->source.playing.load());
}

TEST_F (DeviceLifecycle, ResultOfASupersededOpenDoesNotCloseTheNewDevice)
{
    script->behaviour = FakeDeviceScript::Behaviour::hangs;
    script->releaseHang.reset();
    engine->setOpenWatchdogMs (100);
    engine->startAudioInitAsync();
    ASSERT_TRUE (reaches (AudioInitState::TimedOut));

    // A new attempt queues behind the stalled one.
    engine->reconnectAudio();
    EXPECT_EQ (state(), AudioInitState::Starting);
    script->behaviour = FakeDeviceScript::Behaviour::opens;
    script->releaseHang.signal();

    // Both opens finish before either result is delivered.
    ASSERT_TRUE (waitUntil ([&] { return script->opens.load() == 2 && script->started(); }));
    ASSERT_TRUE (reaches (AudioInitState::Running));
    // Leaves time for the outdated result to arrive as well; only then does a device that is still
    // running prove that it was ignored.
    pumpFor (50);
    EXPECT_TRUE (deviceRunning());
}

// The mask is read as binary with the first channel on the right, and the count reaches up to the
// highest channel set: "11000" uses channels four and five, so five are opened. Fewer than two, or
// no attribute at all, gives two.
TEST_F (DeviceLifecycle, SavedSetupChoosesTheOutputChannelCount)
{
    struct Case { const char* mask; int channels; };
    const Case cases[] = { { "1111", 4 }, { "111", 3 }, { "11", 2 }, { "1", 2 }, { "0", 2 }, { "11000", 5 }, { nullptr, 2 } };
    for (const auto& c : cases)
    {
        // The saved device is gone, so JUCE falls back to the default one with
        // the channel count asked for.
        auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        xml->setAttribute ("deviceType", "Fake");
        xml->setAttribute ("audioOutputDeviceName", "Unplugged");
        if (c.mask != nullptr)
            xml->setAttribute ("audioDeviceOutChans", c.mask);

        // Closing, replacing the saved setup and opening happen under the device mutex as one
        // step. The close matters: it makes each row open the device anew with its own count.
        const std::lock_guard lock (engine->getDeviceMutex());
        engine->closeAudioDevice();
        engine->savedDeviceSetup = std::move (xml);
        juce::String error;
        ASSERT_TRUE (engine->openAudioDevice (error)) << error;
        EXPECT_EQ (script->lastOutputChannels.load(), c.channels) << (c.mask != nullptr ? c.mask : "no attribute");
    }
}

TEST_F (DeviceLifecycle, WithoutAMessageThreadTheOpenThreadReportsItself)
{
    // Replaces the fixture's engine, which has not been started. From here on the test waits
    // without the message loop, so a state change can only come from the open thread.
    engine = makeEngine<EngineWithoutMessageThread>();

    script->behaviour = FakeDeviceScript::Behaviour::fails;
    engine->startAudioInitAsync();
    ASSERT_TRUE (waitUntil ([&] { return state() == AudioInitState::Failed; }));
    EXPECT_EQ (engine->getLastError(), refusedText);

    script->behaviour = FakeDeviceScript::Behaviour::opens;
    engine->startAudioInitAsync();
    ASSERT_TRUE (waitUntil ([&] { return state() == AudioInitState::Running; }));
    EXPECT_TRUE (deviceRunning());
}

// The destructor cannot interrupt a stalled open, so it has to wait for it, and the device that
// then opens must not be left running.
TEST_F (DeviceLifecycle, DestroyingTheEngineWaitsForAStalledOpenAndDropsItsResult)
{
    script->behaviour = FakeDeviceScript::Behaviour::hangs;
    script->releaseHang.reset();
    engine->setOpenWatchdogMs (50);
    engine->startAudioInitAsync();
    ASSERT_TRUE (waitUntil ([&] { return script->hanging.load(); }));

    // The release needs its own thread because the reset blocks this one. It comes after 100 ms,
    // later than the 50 ms watchdog, so the time limit passes during the destruction.
    std::thread releaser ([this]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        script->releaseHang.signal();
    });
    engine.reset(); // returns once the open has returned
    releaser.join();
    EXPECT_FALSE (script->hanging.load());
    EXPECT_FALSE (script->started());

    pumpFor (150); // the watchdog and the posted result find the engine gone
}

TEST_F (DeviceLifecycle, DefaultOutputChangeReconnects)
{
    engine->startAudioInitAsync();
    engine->installHotplugListener();
    // Installing twice must still leave one listener, or one change of output would reconnect
    // twice.
    engine->installHotplugListener();
    EXPECT_EQ (watcher->getNumListeners(), 1);
    ASSERT_TRUE (reaches (AudioInitState::Running));

    watcher->fire();
    // Both parts are needed: right after the change the state is still Running from the first
    // open, and the count alone may rise before the result has been applied.
    ASSERT_TRUE (pumpUntil ([&] { return script->opens.load() == 2 && state() == AudioInitState::Running; }));
    EXPECT_TRUE (deviceRunning());

    // From the notification thread, as CoreAudio delivers it.
    std::thread notifier ([this] { watcher->fire(); });
    // The join returns without the message loop running, so the notification must not wait for the
    // message thread.
    notifier.join();
    ASSERT_TRUE (pumpUntil ([&] { return script->opens.load() == 3 && state() == AudioInitState::Running; }));
}

TEST_F (DeviceLifecycle, ChangeDeliveredAsTheEngineGoesAwayDoesNothing)
{
    engine->startAudioInitAsync();
    engine->installHotplugListener();
    ASSERT_TRUE (reaches (AudioInitState::Running));

    watcher->fire(); // posts a reconnect...
    engine.reset();  // ...that finds the engine gone
    EXPECT_EQ (watcher->getNumListeners(), 0);
    pumpFor (50);
    watcher->fire();
    pumpFor (20);
    // Neither the reconnect already posted nor the later change, which has no listener left, may
    // open the device again.
    EXPECT_EQ (script->opens.load(), 1);
}

// Opens directly, then asks for a reconnect and destroys the engine at once, so the teardown meets
// an open that has only just been requested.
TEST_F (DeviceLifecycle, RepeatedBuildOpenAndTearDown)
{
    // The shape of the application's playback self-test.
    for (int round = 0; round < 5; ++round)
    {
        engine = makeEngine<PlaybackEngine>();
        {
            // The lock ends with the block, before the reconnect, whose background open needs the
            // device too.
            const std::lock_guard lock (engine->getDeviceMutex());
            engine->closeAudioDevice();
            juce::String error;
            ASSERT_TRUE (engine->openAudioDevice (error)) << error;
        }
        engine->installHotplugListener();
        engine->reconnectAudio();
        engine.reset();
    }
    pumpFor (20);
    // Each engine must take its listener away with it; after five rounds even one leftover would
    // show here.
    EXPECT_EQ (watcher->getNumListeners(), 0);
}
