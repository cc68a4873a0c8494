#pragma once

// How long other threads hold a lock, seen from outside: a probe thread tries
// the lock over and over, and each unbroken run of failed tries is one hold
// (to within the probe's step, some 50 ns). A run in which the probe itself
// was descheduled is left out and counted as `probe_away`.
// The thread doing the work marks the calls whose holds count; holds outside
// those calls (an audio callback run in between, say) are left out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace lock_holds
{
using Clock = std::chrono::steady_clock;

struct Span
{
    Clock::time_point start, end;
};

class Probe
{
public:
    // tryLock() takes the lock when it is free; unlock() gives it back.
    template <typename TryLock, typename Unlock>
    Probe (TryLock tryLock, Unlock unlock, size_t capacity = 1 << 21)
    {
        holds.reserve (capacity);
        calls.reserve (capacity);
        thread = std::thread ([this, tryLock, unlock] {
            bool held = false, broken = false;
            Clock::time_point since, lastSeen;
            while (! stop.load (std::memory_order_relaxed))
            {
                if (tryLock())
                {
                    unlock();
                    // Ends at this try, or at the last failed one when the
                    // probe itself was away in between.
                    const auto now = Clock::now();
                    if (held && broken)
                        ++probeAway;
                    else if (held && holds.size() < holds.capacity())
                        holds.push_back ({ since, now - lastSeen > away ? lastSeen : now });
                    held = false;
                    broken = false;
                    // A short gap, so the measured thread can take the lock.
                    for (int i = 0; i < 64; ++i)
                        std::atomic_signal_fence (std::memory_order_seq_cst);
                }
                else
                {
                    const auto now = Clock::now();
                    if (! held)
                        since = now;
                    else if (now - lastSeen > away)
                        broken = true; // the hold may have ended and another begun meanwhile
                    lastSeen = now;
                    held = true;
                }
            }
        });
    }

    ~Probe() { finish(); }

    // Runs one call whose holds count.
    template <typename Call>
    void measured (Call&& call)
    {
        const auto start = Clock::now();
        call();
        if (calls.size() < calls.capacity())
            calls.push_back ({ start, Clock::now() });
    }

    void finish()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    // Reports p50, p99.9 and max of the holds inside measured calls, in µs.
    void report (benchmark::State& state)
    {
        finish();
        std::vector<double> us;
        size_t c = 0;
        for (const auto& hold : holds)
        {
            while (c < calls.size() && calls[c].end < hold.start)
                ++c;
            if (c < calls.size() && calls[c].start <= hold.start && hold.end <= calls[c].end + slack)
                us.push_back (std::chrono::duration<double, std::micro> (hold.end - hold.start).count());
        }
        std::sort (us.begin(), us.end());
        const auto at = [&us] (double q) { return us.empty() ? 0.0 : us[(size_t) (q * (double) (us.size() - 1))]; };
        state.counters["hold_p50_us"] = at (0.5);
        state.counters["hold_p999_us"] = at (0.999);
        state.counters["hold_max_us"] = at (1.0);
        state.counters["holds_over_10us"] = (double) (us.end() - std::upper_bound (us.begin(), us.end(), 10.0));
        state.counters["holds_seen"] = (double) us.size();
        state.counters["calls"] = (double) calls.size();
        state.counters["probe_away"] = (double) probeAway;
    }

private:
    // The probe notices a release a moment after it happened; a longer gap
    // between two of its tries means it was not running.
    static constexpr std::chrono::microseconds slack { 2 }, away { 2 };
    std::vector<Span> holds, calls;
    std::atomic<bool> stop { false };
    long probeAway = 0;
    std::thread thread;
};
} // namespace lock_holds
