// How long the editor's own paths hold the playback source's lock (the lock
// the audio thread renders every block under) while a note plays: a probe
// thread tries the lock over and over (LockHolds.h) while the message thread
// runs one path and its posted work to the end. The rows, by argument:
//   /0  an import of 50 notes (X-ray chosen in the import question),
//   /1  undo and then redo of a loop change over 50 cards,
//   /2  a batch Find loop (Apply to all, each note's own regions) over 50 notes,
//   /3  a session of 50 notes opened,
//   /4  the wavetable target chosen (a bank built from the focused note and
//       swapped in; `wavetable_swapped_in` counts the passes it was) and left
//       again.
// Before each pass a card auditions its loop and a live voice sounds.
// Needs an X display (run under `xvfb-run -a`).

#include "EditorWithCards.h"
#include "LockHolds.h"

#include "export/ExportTargets.h"
#include "import/ImportSelection.h"

#include <benchmark/benchmark.h>

namespace
{
void pumpUntil (const std::function<bool()>& done, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// Every job and every posted step of a path has run.
void settle (MainComponent& editor)
{
    pumpUntil ([&] { return ! editor.isBusy() && ! editor.findLoopBatch.active; }, 60.0);
    while (editor.buildNextSampleCardSlice())
    {
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// A card auditions its loop and one live voice sounds, as while the user listens.
void playANote (MainComponent& editor)
{
    auto& engine = editor.playbackEngine;
    if (editor.samples.empty())
        return;
    engine.setPreviewSample (&editor.samples.front());
    engine.playLoop();
    engine.noteOn (60, 0, 100);
}

enum Path
{
    import50,
    undoRedo,
    batchFindLoop,
    sessionOpen,
    wavetableSwap
};

void BM_EditorLockHold (benchmark::State& state)
{
    // One message loop for every row: a row's editor goes with messages
    // still queued for it, which a new loop would deliver to nothing.
    static juce::ScopedJuceInitialiser_GUI gui;
    const auto path = (Path) state.range (0);
    bench_cards::EditorWithCards rig (50, true);
    auto& editor = *rig.editor;
    editor.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
    editor.playbackEngine.source.prepareToPlay (512, 48000.0);
    editor.focusSample (0);
    settle (editor);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-lock-holds");
    folder.createDirectory();
    const auto session = folder.getChildFile ("Fifty.brindlex");
    if (path == sessionOpen && ! editor.saveSessionToFile (session))
    {
        state.SkipWithError ("the session did not save");
        return;
    }

    auto& source = editor.playbackEngine.source;
    int swappedIn = 0;
    lock_holds::Probe probe ([&source] { return source.mutex.try_lock(); }, [&source] { source.mutex.unlock(); });
    for (auto _ : state)
    {
        state.PauseTiming();
        if (path == import50 && editor.samples.size() > 50)
        {
            editor.samples = bench_cards::makeSet (50);
            editor.rebuildSampleCards();
            settle (editor);
        }
        if (path == undoRedo)
        {
            editor.pushUndoSnapshot();
            for (auto& s : editor.samples)
                s.loopStart = std::max<juce::int64> (0, s.loopStart - 16);
            editor.rebuildSampleCards();
            settle (editor);
        }
        playANote (editor);
        state.ResumeTiming();

        probe.measured ([&]
        {
            switch (path)
            {
                case import50:
                    editor.onImportModeChosen ({ 1, 1, false },
                                               std::make_shared<std::vector<SampleModel>> (bench_cards::makeSet (50)), 0,
                                               false, {});
                    break;
                case undoRedo:
                    editor.undo();
                    settle (editor);
                    editor.redo();
                    break;
                case batchFindLoop:
                    editor.focusSample (1);
                    editor.applySelectedToAll (1, MainComponent::ApplyToAllRegionPolicy::KeepPerSample);
                    break;
                case sessionOpen:
                    editor.openSessionFile (session);
                    break;
                case wavetableSwap:
                    editor.exportTargetBox.setSelectedId (wavetableTargetId, juce::sendNotificationSync);
                    // The bank is built on a worker and then swapped in.
                    pumpUntil ([&]
                               {
                                   const std::lock_guard lock (source.mutex);
                                   return source.wavetableEnabled;
                               },
                               20.0);
                    {
                        const std::lock_guard lock (source.mutex);
                        swappedIn += source.wavetableEnabled ? 1 : 0;
                    }
                    editor.exportTargetBox.setSelectedId (2, juce::sendNotificationSync);
                    break;
            }
            settle (editor);
        });
    }
    probe.report (state);
    if (path == wavetableSwap)
        state.counters["wavetable_swapped_in"] = swappedIn;
    folder.deleteRecursively();
}
BENCHMARK (BM_EditorLockHold)->Arg (import50)->Arg (undoRedo)->Arg (batchFindLoop)->Arg (sessionOpen)->Arg (wavetableSwap)
    ->Unit (benchmark::kMillisecond)->Iterations (8);
} // namespace
