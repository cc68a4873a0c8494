// How long a note command takes from the client's write to the synth's log
// line (the synth logs each event as it plays it), through the runtime host
// built with a paced fake device: 500 noteOn/noteOff pairs written as fast as
// the client takes them against single commands 50 ms apart, in one run. The
// counter "ratio" is the burst's median delay over the spaced one's.
#include "autosampler/runtime/RuntimeHostClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/stat.h>
#include <atomic>
#include <mutex>
#include <thread>

namespace
{
// Measures delivery delay by pairing two lists by position. The benchmark stamps each command just
// before handing it to the client, while a LogWatch thread tails the synth's log and stamps each
// note line it finds. Delay n is the n-th line's time minus the n-th command's, which relies on
// one log line per command, in the order sent. Both stamps come from this one clock, so they can
// be subtracted directly.
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Notes the time each note line of the synth's log appears.
class LogWatch
{
public:
    // The thread starts inside the initialiser list, and members are initialised in declaration
    // order. `thread` therefore has to stay the last member, or run() could touch the mutex, flag
    // or list before they exist.
    explicit LogWatch (const juce::File& file) : path (file), thread ([this] { run(); }) {}
    ~LogWatch()
    {
        stop = true;
        thread.join();
    }

    // Hands out a copy taken under the lock, because the watcher may append to the list while the
    // caller is reading.
    std::vector<double> times()
    {
        const std::lock_guard<std::mutex> locked (mutex);
        return seen;
    }

private:
    void run()
    {
        // Carries an unfinished line over to the next read, so a line caught half written is
        // counted once, when its newline arrives.
        std::string pending;
        juce::int64 offset = 0;
        while (! stop)
        {
            // The file is opened anew on each pass, so the watch may begin before the log exists;
            // `offset` remembers how far earlier passes read.
            juce::FileInputStream in (path);
            if (in.openedOk() && in.getTotalLength() > offset)
            {
                in.setPosition (offset);
                const auto size = (size_t)(in.getTotalLength() - offset);
                std::string bytes (size, '\0');
                const auto got = in.read (bytes.data(), (int)size);
                offset += got;
                pending.append (bytes.data(), (size_t)std::max (0, got));
                // One stamp serves every line found in this read. The resolution is thus one
                // polling pass: the 100 microsecond sleep plus the read itself.
                const auto at = nowMs();
                size_t end;
                while ((end = pending.find ('\n')) != std::string::npos)
                {
                    if (pending.rfind ("note-", 0) == 0)
                    {
                        const std::lock_guard<std::mutex> locked (mutex);
                        seen.push_back (at);
                    }
                    pending.erase (0, end + 1);
                }
            }
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    }

    juce::File path;
    std::atomic<bool> stop { false };
    std::mutex mutex;
    std::vector<double> seen;
    std::thread thread;
};

// Takes its own copy to sort. An even count gives the upper of the two middle values: for four
// values, index 2, the third smallest. An empty list gives 0.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs the message loop in 5 ms slices while waiting, so that posted callbacks are delivered. The
// slice length does not blur the delays, since the watcher thread takes those stamps. The last
// check counts a condition that came true in the final slice.
bool pumpUntil (const std::function<bool()>& condition, double seconds)
{
    const auto deadline = nowMs() + seconds * 1000.0;
    while (! condition() && nowMs() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

void commandDelivery (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("runtime-host");
    folder.createDirectory();
    folder.setExecutePermission (true);
    chmod (folder.getFullPathName().toRawUTF8(), 0700);
    const auto pluginLog = folder.getChildFile ("synth.log");
    // The environment is set before the client starts the host, so that a child process can
    // inherit it. The log path has to be the same file that LogWatch reads.
    setenv ("DISPLAY", "", 1);
    setenv ("BRINDLEX_TEST_PLUGIN_LOG", pluginLog.getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1", 1);

    RuntimeHostClientSettings settings;
    settings.program = juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST);
    settings.folder = folder;
    RuntimeHostClient client (settings);
    juce::PluginDescription synth;
    synth.name = "Brindlex Test VST3 Synth";
    synth.fileOrIdentifier = BRINDLEX_TEST_VST3;
    bool running = false;
    juce::String reason;
    client.startRuntimeHost (synth, reason, [&] (bool ok, const juce::String&) { running = ok; });
    if (! pumpUntil ([&] { return running; }, 30.0))
    {
        state.SkipWithError ("the runtime host did not start");
        return;
    }

    LogWatch watch (pluginLog);
    std::vector<double> written;
    // The stamp comes before the call, so time spent inside the client counts towards the delay.
    const auto write = [&] (const char* command, int note) {
        written.push_back (nowMs());
        client.appendRuntimeHostCommand (command, note, 100);
    };
    // Positions count from the first command of the run: the spaced commands are 0 to 99, the
    // burst 100 to 1099. Waits up to 30 s for line `to`, and if fewer arrive, returns delays only
    // for those seen.
    const auto delays = [&] (size_t from, size_t to) {
        pumpUntil ([&] { return watch.times().size() >= to; }, 30.0);
        const auto seen = watch.times();
        std::vector<double> result;
        for (size_t i = from; i < std::min (to, seen.size()); ++i)
            result.push_back (seen[i] - written[i]);
        return result;
    };

    for (auto _ : state)
    {
        const auto spacedFrom = written.size();
        for (int i = 0; i < 100; ++i)
        {
            // Even steps press a key and the next odd step releases it: i = 0 and 1 play note 60,
            // 2 and 3 note 61, and i = 24 is back at 60.
            write (i % 2 == 0 ? "noteOn" : "noteOff", 60 + (i / 2) % 12);
            juce::Thread::sleep (50);
        }
        // Waiting here for the spaced lines keeps leftovers of this part from delaying the burst.
        const auto spaced = delays (spacedFrom, written.size());

        const auto burstFrom = written.size();
        for (int i = 0; i < 500; ++i)
        {
            write ("noteOn", 40 + i % 40);
            write ("noteOff", 40 + i % 40);
        }
        const auto burst = delays (burstFrom, written.size());

        state.counters["spacedMedianMs"] = median (spaced);
        state.counters["burstMedianMs"] = median (burst);
        state.counters["ratio"] = median (burst) / std::max (1e-9, median (spaced));
        state.counters["lost"] = (double)(written.size() - watch.times().size());
    }
    client.shutdownRuntimeHost();
}
} // namespace

BENCHMARK (commandDelivery)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
