#pragma once

#include "jobs/LoopJobPool.h"
#include "jobs/LoopJobSteps.h"

#include <functional>
#include <map>
#include <optional>

// What a batch search hands back for one position of the batch.
struct BatchFindLoopOutcome
{
    std::optional<FindLoopJobResult> result; // empty: the search failed
    FindLoopRefusal refusal = FindLoopRefusal::none;
};

// The editor's loop-job threads and the batch results waiting for their turn.
struct LoopJobRuntime
{
    LoopJobPool pool;
    std::map<size_t, BatchFindLoopOutcome> waiting; // by batch position
    size_t nextToSubmit = 0;
    int batchGeneration = -1;
    std::function<void()> submitMore; // tops the pool up after each applied result

    // Searches in flight beyond the one applied next: deep enough that a slow
    // note waiting to be applied does not leave threads idle (job copies share
    // the audio, so depth costs little), short enough that most samples are
    // searched from their state near the time their result lands.
    size_t submitWindow() const { return (size_t) pool.threadCount() * 4; }
};
