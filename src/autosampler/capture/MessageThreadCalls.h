#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// A worker's calls to the message thread. Each is posted and waited for
// until it ran or its give-up flag is set; work not begun by then never
// runs. A message thread that joins the worker serves the waiting call
// itself (serve), so the join never waits on the thread it blocks.
class MessageThreadCalls
{
public:
    // On the worker; on the message thread the work runs at once. False when
    // the work did not run (given up, no message manager) or threw.
    bool run (std::function<void()> work, const std::atomic<bool>& giveUp);
    // On the message thread: runs the call waiting now, unless it is given up.
    void serve();

private:
    struct Call;
    static void runOnce (Call& call);

    std::mutex lock;
    std::shared_ptr<Call> waiting;
};
