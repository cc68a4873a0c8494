#pragma once

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Items 0 .. count-1 of one piece of work, computed on threads of their own
// and handed to the caller in order. At most `ahead` items are started before
// the caller has taken them, so memory stays bounded however many items there
// are. With one thread (or when no thread can be started) nothing runs ahead:
// take() computes each item on the calling thread, as a plain loop would.
//
// The work function must not touch what the caller changes between takes. An
// exception thrown by the work is rethrown by the take() of its item.
template <typename Result>
class InOrderWork
{
public:
    using Work = std::function<Result (int index)>;

    InOrderWork (int itemCount, int threadCount, int ahead, Work workToDo)
        : count (std::max (itemCount, 0)), window (std::max (ahead, 1)), work (std::move (workToDo))
    {
        const int wanted = std::min (threadCount, count);
        for (int t = 0; wanted > 1 && t < wanted; ++t)
        {
            try
            {
                threads.emplace_back ([this] { run(); });
            }
            catch (...)
            {
                break; // the threads that started share the items
            }
        }
    }

    ~InOrderWork() { stop(); }

    // Items not started yet are dropped; running ones are waited for, so
    // nothing of the work runs once this returns. No take() may follow.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        changed.notify_all();
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

    // Waits for the item and hands it over; call with 0, 1, 2, ... in turn.
    Result take (int index)
    {
        if (threads.empty())
            return work (index);

        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [&] { return done.count (index) != 0; });
        auto node = done.extract (index);
        taken = index + 1;
        lock.unlock();
        changed.notify_all();
        if (node.mapped().failure)
            std::rethrow_exception (node.mapped().failure);
        return std::move (node.mapped().result);
    }

    InOrderWork (const InOrderWork&) = delete;
    InOrderWork& operator= (const InOrderWork&) = delete;

private:
    struct Finished
    {
        Result result {};
        std::exception_ptr failure;
    };

    void run()
    {
        for (;;)
        {
            int index = 0;
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [&] { return stopping || next >= count || next < taken + window; });
                if (stopping || next >= count)
                    return;
                index = next++;
            }

            Finished finished;
            try
            {
                finished.result = work (index);
            }
            catch (...)
            {
                finished.failure = std::current_exception();
            }

            {
                std::lock_guard<std::mutex> lock (mutex);
                done.emplace (index, std::move (finished));
            }
            changed.notify_all();
        }
    }

    const int count;
    const int window;
    const Work work;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Finished> done;
    int next = 0;  // the next item a thread starts
    int taken = 0; // items the caller has taken
    bool stopping = false;
    std::vector<std::thread> threads; // last: started once everything above exists
};

// hardware_concurrency, at least 1; a count of 0 or less asks for this.
inline int exportThreadCount (int requested)
{
    return requested > 0 ? requested : static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
}
