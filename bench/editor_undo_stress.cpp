// The editor self-test's 120 rounds of focus changes, loop nudges, undo and
// redo, against as many bare card rebuilds and focus changes (what each undo
// and redo did at least while it built its cards anew) on the same editor,
// pass after pass in one process.
// `x_rebuild_focus` is the self-test's median over the baseline's (target: at
// most 2); `selftest_ms` and `rebuild_focus_ms` are the medians. The rounds
// make more undos and redos than there are rounds (`undo_redo_calls`), each
// replacing the set the cards show: `x_per_undo_redo` sets the self-test
// against that many rebuilds and focus changes, at the baseline's cost per
// call. Needs an X display (run under `xvfb-run -a`).

#include "PassTimes.h"

#include "editor/EditorUndoStressTest.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The self-test reports on the error stream; the benchmark's table stays readable.
struct QuietErrorStream
{
    QuietErrorStream()
    {
        std::fflush (stderr);
        saved = dup (2);
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, 2);
        close (devNull);
    }
    ~QuietErrorStream()
    {
        std::fflush (stderr);
        dup2 (saved, 2);
        close (saved);
    }
    int saved = -1;
};

void rebuildAndFocus (MainComponent& editor, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        editor.rebuildSampleCards();
        editor.focusSample (round % 2);
        // The rebuild leaves the old cards to the message loop: the pass pays
        // for destroying them, as an undo that built its cards anew did at once.
        editor.destroyRetiredSampleCards (1000.0);
    }
}

void renderPendingPreviews (MainComponent& editor)
{
    for (auto& card : editor.cards)
        if (auto* sampleCard = dynamic_cast<SampleCardComponent*> (card.get()))
            sampleCard->handleUpdateNowIfNeeded();
}

void BM_SelfTestVsRebuildAndFocus (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto editor = std::make_unique<MainComponent>();
    std::vector<double> selfTestTimes, baselineTimes;
    bool passed = true;
    juce::uint64 undoRedoCalls = 0;

    for (auto _ : state)
    {
        double selfTest = 0.0;
        {
            const QuietErrorStream quiet;
            // Only undo and redo count as taking the card set down here.
            const auto cardsTakenDown = editor->sampleCardSetsTakenDown();
            selfTest = timed ([&]
            {
                passed = runEditorUndoRedoStressTest (*editor) == 0 && passed;
                // Previews left to render once the changes pause count too.
                renderPendingPreviews (*editor);
            });
            undoRedoCalls = editor->sampleCardSetsTakenDown() - cardsTakenDown;
        }
        // The self-test left its two samples in the editor.
        const double baseline = timed ([&] { rebuildAndFocus (*editor, EditorUndoStressTest::rounds); });

        selfTestTimes.push_back (selfTest);
        baselineTimes.push_back (baseline);
        state.SetIterationTime (selfTest);
    }

    if (! passed)
        state.SkipWithError ("the self-test failed");
    state.counters["selftest_ms"] = median (selfTestTimes) * 1000.0;
    state.counters["rebuild_focus_ms"] = median (baselineTimes) * 1000.0;
    state.counters["x_rebuild_focus"] = median (selfTestTimes) / median (baselineTimes);
    state.counters["undo_redo_calls"] = (double) undoRedoCalls;
    state.counters["x_per_undo_redo"] =
        median (selfTestTimes) / (median (baselineTimes) * (double) undoRedoCalls / EditorUndoStressTest::rounds);
    editor.reset();
}
} // namespace

BENCHMARK (BM_SelfTestVsRebuildAndFocus)->Iterations (9)->UseManualTime()->Unit (benchmark::kMillisecond);
