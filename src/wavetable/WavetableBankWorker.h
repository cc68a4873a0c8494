#pragma once

#include "wavetable/TonverkWavetableBank.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Builds banks on one background thread, latest request wins: a request that
// is superseded before it starts never runs, and only the newest request's
// result reaches its onDone, on the message thread. Destroying the worker
// waits for the running request and delivers nothing more. Submit, cancel and
// destroy it on the message thread; work that throws delivers nothing.
class WavetableBankWorker
{
public:
    using Work = std::function<TonverkWavetableBank()>;
    using Done = std::function<void (TonverkWavetableBank)>;

    WavetableBankWorker();
    ~WavetableBankWorker();

    WavetableBankWorker (const WavetableBankWorker&) = delete;
    WavetableBankWorker& operator= (const WavetableBankWorker&) = delete;

    // Replaces any request not yet started; a running one finishes but its
    // result is dropped.
    void submit (Work work, Done onDone);

    // Drops the waiting request and the result of the running one.
    void cancelPending();

private:
    struct Shared;

    void run();

    std::shared_ptr<Shared> shared;
    std::thread thread;
};
