// A capture run's notes entering the editor through the panel's completion
// callback, as the capture engine hands them over: zone smoothing, the job
// with its progress, the merge, the cards built in slices, the report, the
// diagnostic log and the follow-up loop work. Runs a real window on a fresh
// settings folder; no audio or MIDI device is touched.
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "support/CapturedNotes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <thread>

namespace
{
using editor_test::pump;
using editor_test::pumpUntil;

// What the editor asks of the panel, recorded.
struct RecordingAutosamplerPanel : AutosamplerPlaceholderPanel
{
    void setCaptureLoopMode (bool loop) override
    {
        captureLoop = loop;
        loopModesSet.push_back (loop);
    }
    bool isCaptureLoopMode() const override { return captureLoop; }
    bool isEasyWorkflowMode() const override { return easy; }
    bool isZoneSmoothingEnabled() const override { return zoneSmoothing; }
    void silenceForAutosampleImport() override { ++silenced; }
    void adoptSingleAutosampledNote (const std::vector<SampleModel>& s) override { adopted = (int) s.size(); }

    bool captureLoop = true, easy = false, zoneSmoothing = true;
    std::vector<bool> loopModesSet;
    int silenced = 0, adopted = -1;
};

// Acts once the cards container holds a given number of cards, before the
// next slice of cards (which is not posted yet) runs.
struct WhenCardsReach : juce::ComponentListener
{
    WhenCardsReach (size_t count, std::function<void()> a) : wanted (count), action (std::move (a)) {}
    void componentChildrenChanged (juce::Component& c) override
    {
        if (! posted && (size_t) c.getNumChildComponents() >= wanted)
        {
            posted = true;
            seen = (size_t) c.getNumChildComponents();
            juce::MessageManager::callAsync (action);
        }
    }
    size_t wanted, seen = 0;
    std::function<void()> action;
    bool posted = false;
};

// Looks at the editor the moment the last card of a new set joins the view,
// inside the slice that adds it: the report and the follow-ups it schedules
// run only after that slice. A posted check could come too late: a timer
// message queued before it, on a stalled message thread, may already run the
// follow-up (and its undo step).
struct WhenSetBuilt : juce::ComponentListener
{
    WhenSetBuilt (const MainComponent& e, size_t size, std::function<void()> a) : editor (e), setSize (size), action (std::move (a)) {}
    void componentChildrenChanged (juce::Component& c) override
    {
        if (! acted && editor.samples.size() == setSize && (size_t) c.getNumChildComponents() == setSize)
        {
            acted = true;
            action();
        }
    }
    const MainComponent& editor;
    size_t setSize;
    std::function<void()> action;
    bool acted = false;
};

class AutosampleImportFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        freshHome = std::make_unique<editor_test::FreshHome> ("autosample-home");
        home = freshHome->folder;
        window = editor_test::showEditorWindow (editor);
        auto owned = std::make_unique<RecordingAutosamplerPanel>();
        panel = owned.get();
        editor->installAutosamplerPanel (std::move (owned));
        pump (200);
    }

    void TearDown() override
    {
        window.reset();
        pump (50);
        freshHome.reset();
    }

    juce::File logFile() const { return home.getChildFile ("state/Brindlex/Brindlex-autoloop-diag.log"); }

    // The capture engine's call at the end of a run.
    void handOff (std::vector<SampleModel> notes, bool loopMode, const juce::String& algorithm)
    {
        ASSERT_TRUE (panel->onAutosamplingComplete != nullptr);
        panel->onAutosamplingComplete (std::move (notes), loopMode, algorithm);
    }

    // Runs the message loop until the import has ended, noting every progress
    // text the overlay could have shown on the way. The texts are read as the
    // painter reads them, by a thread of their own, so a busy message loop
    // misses none of the job's steps.
    bool waitForCompletion (int timeoutMs = 120000)
    {
        std::atomic<bool> stop { false };
        std::mutex lock;
        juce::StringArray seen;
        std::thread reader ([&]
        {
            while (! stop.load())
            {
                const auto text = editor->getImportProgressText();
                {
                    std::lock_guard<std::mutex> l (lock);
                    seen.addIfNotAlreadyThere (text);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
        // The job's thread stays the same until the import ends, so the reader
        // never sees the job handle replaced.
        const bool ended = pumpUntil ([this] { return ! editor->importRunning.load(); }, timeoutMs);
        stop = true;
        reader.join();
        progressTexts.addArray (seen);
        progressTexts.addIfNotAlreadyThere (editor->getImportProgressText());
        return ended;
    }

    std::vector<SampleModel> unevenRun (int count, const juce::String& prefix = "Capture")
    {
        std::vector<SampleModel> notes;
        for (int i = 0; i < count; ++i)
        {
            captured_notes::Spec spec { .root = 36 + i * 2, .seconds = 0.8, .rate = 44100.0, .peakDb = i % 5 == 2 ? -14.0f : -6.0f };
            spec.name = prefix + "_" + juce::String (spec.root) + ".wav";
            notes.push_back (captured_notes::make (spec));
        }
        return notes;
    }

    juce::Image screenshot (const juce::String& name)
    {
        editor->repaint();
        pump (200);
        auto image = editor_test::captureWindowImage (*window);
        EXPECT_TRUE (editor_test::saveTestArtefact (image, "autosample-import-" + name));
        return image;
    }

    std::unique_ptr<editor_test::FreshHome> freshHome;
    juce::File home;
    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* editor = nullptr;
    RecordingAutosamplerPanel* panel = nullptr;
    juce::StringArray progressTexts;
};
} // namespace

TEST_F (AutosampleImportFlow, HelixRunIsSmoothedLoopedBuiltInSlicesReportedAndLogged)
{
    // An edit before the run: its history must survive until the set changes.
    editor->samples = { editor_test::loopedNote (30) };
    editor->rebuildSampleCards();
    editor->pushUndoSnapshot();

    // The history when the last card arrives, before any follow-up can run.
    bool undoEmptyWhenBuilt = false;
    WhenSetBuilt built (*editor, 25, [&] { undoEmptyWhenBuilt = editor->undoSnapshots.empty() && editor->redoSnapshots.empty(); });
    editor->cardsContainer.addComponentListener (&built);
    handOff (unevenRun (24), true, "helix");
    EXPECT_TRUE (editor->lastZoneSmoothingSummary.startsWith ("Zone smoothing: ")) << editor->lastZoneSmoothingSummary;
    EXPECT_TRUE (editor->lastZoneSmoothingSummary.contains ("across 24 zone(s) - loudness ")) << editor->lastZoneSmoothingSummary;
    EXPECT_EQ (panel->silenced, 1);
    EXPECT_EQ (panel->loopModesSet, std::vector<bool> { true });
    EXPECT_TRUE (editor->importRunning.load());
    EXPECT_EQ (editor->statusLabel.getText(), "Autosample import running...");
    EXPECT_FALSE (editor->undoSnapshots.empty());
    EXPECT_FALSE (editor->cardsViewport.isEnabled());
    EXPECT_EQ (editor->selectedLoopAlgorithm, 2);
    EXPECT_EQ (editor->selectedHelixAssistPercent, 100);

    ASSERT_TRUE (waitForCompletion());
    editor->cardsContainer.removeComponentListener (&built);
    EXPECT_TRUE (built.acted);
    EXPECT_TRUE (undoEmptyWhenBuilt);
    // The report's own state; the apply-to-all it schedules 150 ms later (with
    // its own undo step) may already run on a slow machine.
    const auto status = editor->statusLabel.getText().toStdString();
    const bool reportStillShown = juce::String (status).startsWith ("Autosampling import complete");
    EXPECT_TRUE (reportStillShown || editor->findLoopRunning.load()) << status;
    if (reportStillShown)
    {
        EXPECT_TRUE (std::regex_match (status, std::regex ("Autosampling import complete: 24 sample\\(s\\), (\\d+) loop-finds in sustain region\\.")))
            << status;
    }
    if (reportStillShown && ! editor->findLoopRunning.load())
    {
        EXPECT_TRUE (editor->undoSnapshots.empty());
        EXPECT_TRUE (editor->redoSnapshots.empty());
    }
    ASSERT_EQ (editor->samples.size(), 25u);
    EXPECT_EQ (editor->cards.size(), editor->samples.size());
    EXPECT_TRUE (editor->cardsViewport.isEnabled());
    EXPECT_TRUE (editor->sampleList.isEnabled());
    EXPECT_TRUE (progressTexts.contains ("Building UI: cards 24/25") || progressTexts.contains ("Building UI: cards 25/25"))
        << progressTexts.joinIntoString (" ; ");
    EXPECT_EQ (editor->getImportProgressText(), "Building UI: cards 25/25");
    // The job's own steps, each with its count and remaining time.
    bool sawJobStep = false;
    for (const auto& t : progressTexts)
        sawJobStep = sawJobStep
                  || std::regex_match (t.toStdString(),
                                       std::regex ("(Preparing autosamples|Finding loops.*|Find loop \\(per note\\)) "
                                                   "\\d+/(24|1)  \\|  ETA \\d+(s|m \\d\\ds)"));
    EXPECT_TRUE (sawJobStep) << progressTexts.joinIntoString (" ; ");

    int looped = 0;
    for (const auto& s : editor->samples)
        if (s.fileName.startsWith ("Capture"))
        {
            EXPECT_EQ (s.sampleRate, 48000.0) << s.fileName;
            looped += s.hasExistingLoop && s.loopEnd > s.loopStart ? 1 : 0;
            EXPECT_TRUE (s.helixMode) << s.fileName;
        }
    EXPECT_GE (looped, 20);

    // One block: a header and one line per note, each ended by CR LF.
    const auto log = logFile().loadFileAsString();
    juce::StringArray lines;
    lines.addTokens (log, "\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 25) << log;
    for (const auto& line : lines)
        EXPECT_TRUE (line.endsWithChar ('\r')) << line;
    EXPECT_TRUE (std::regex_match (lines[0].trimEnd().toStdString(),
                                   std::regex ("\\d{1,2} [A-Z][a-z]{2} \\d{4} \\d{1,2}:\\d{2}:\\d{2}(am|pm) === Autosample-Import \\(24 samples\\) ===")))
        << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("  Capture_36.wav | lockedOut=0 | auth=algo | hasLoop=1 | len=")) << lines[1];
    screenshot ("helix-24");

    // The reference loop then goes to every sample of the set.
    ASSERT_TRUE (pumpUntil ([this] { return editor->findLoopRunning.load() || ! editor->undoSnapshots.empty(); }, 5000));
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->findLoopRunning.load(); }, 120000));
    EXPECT_EQ (editor->cards.size(), editor->samples.size());
}

TEST_F (AutosampleImportFlow, OneShotRunHasNoLoopsAndNoFollowUpWork)
{
    auto notes = captured_notes::run (6, 48, 3, { .seconds = 0.5, .oneShot = true });
    handOff (std::move (notes), false, "helix");
    ASSERT_TRUE (waitForCompletion());
    EXPECT_EQ (editor->statusLabel.getText(), "Autosampling import complete: 6 sample(s), one-shot mode (no loops).");
    EXPECT_FALSE (editor->loopModeEnabled);
    EXPECT_EQ (editor->livePlayModeBox.getSelectedId(), 3);
    EXPECT_FALSE (panel->captureLoop);
    ASSERT_EQ (editor->cards.size(), 6u);
    for (const auto& s : editor->samples)
    {
        EXPECT_FALSE (s.hasExistingLoop) << s.fileName;
        EXPECT_TRUE (s.oneShot) << s.fileName;
    }
    pump (400);
    EXPECT_FALSE (editor->findLoopRunning.load());
    screenshot ("one-shot");
}

TEST_F (AutosampleImportFlow, XrayRunAppliesTheReferenceLoopToAll)
{
    panel->zoneSmoothing = false;
    // The set as the job left it, taken when its last card arrives (the
    // apply-to-all follows 150 ms after the report).
    std::vector<bool> loopedWhenBuilt;
    struct LastCard : juce::ComponentListener
    {
        std::function<void (juce::Component&)> onChange;
        void componentChildrenChanged (juce::Component& c) override { onChange (c); }
    } lastCard;
    lastCard.onChange = [&] (juce::Component& c)
    {
        if (loopedWhenBuilt.empty() && c.getNumChildComponents() >= 5)
            for (const auto& s : editor->samples)
                loopedWhenBuilt.push_back (s.hasExistingLoop);
    };
    editor->cardsContainer.addComponentListener (&lastCard);
    handOff (captured_notes::run (5, 36, 4, { .seconds = 0.8, .rate = 48000.0 }), true, " XRAY ");
    EXPECT_EQ (editor->selectedLoopAlgorithm, 1);
    ASSERT_TRUE (waitForCompletion());
    editor->cardsContainer.removeComponentListener (&lastCard);
    EXPECT_TRUE (editor->statusLabel.getText() == "Autosampling import complete: 5 sample(s), 1 loop-finds in sustain region."
                 || editor->findLoopRunning.load())
        << editor->statusLabel.getText();
    // Only the reference (root 40, closest to 41) comes out of the job looped.
    EXPECT_EQ (loopedWhenBuilt, (std::vector<bool> { false, true, false, false, false }));
    ASSERT_TRUE (editor->focusedIndex >= 0);
    EXPECT_EQ (editor->samples[(size_t) editor->focusedIndex].rootNote, 40);

    ASSERT_TRUE (pumpUntil ([this] { return editor->findLoopRunning.load() || editor->samples[0].hasExistingLoop; }, 5000));
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->findLoopRunning.load(); }, 120000));
    for (const auto& s : editor->samples)
    {
        EXPECT_TRUE (s.hasExistingLoop && s.loopEnd > s.loopStart) << s.fileName;
        EXPECT_FALSE (s.fluxMode || s.helixMode) << s.fileName;
    }
    screenshot ("xray-applied");
}

// A run that kept one note and refused the next hands its sentence over with
// the note: once the loop analysis has said its last word, the editor's
// status line names the refusal, in loop and in one-shot mode alike. A run
// with nothing to add leaves the analysis's words.
TEST_F (AutosampleImportFlow, APartlyRefusedRunsSentenceFollowsTheLoopAnalysis)
{
    const juce::String refused = "Isolated autosample render failed at c5 (v100). The host's rendered note was refused: it "
                                 "held samples that are not finite (NaN or infinity). 1 sample(s) kept.";
    panel->easy = true;
    const struct
    {
        bool loop;
        juce::String report;
    } runs[] = { { true, refused }, { false, refused }, { true, {} } };
    int root = 48;
    for (const auto& run : runs)
    {
        SCOPED_TRACE (juce::String (run.loop ? "loop" : "one-shot") + (run.report.isEmpty() ? ", nothing to add" : ""));
        ASSERT_NE (panel->onAutosamplingRunReport, nullptr);
        panel->onAutosamplingRunReport (run.report);
        handOff (captured_notes::run (1, root, 1, { .seconds = 0.8, .oneShot = ! run.loop }), run.loop, "helix");
        root += 2;
        ASSERT_TRUE (waitForCompletion());
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->findLoopRunning.load() && ! editor->isBusy(); }, 120000));
        if (run.report.isNotEmpty())
        {
            EXPECT_TRUE (pumpUntil ([&] { return editor->statusLabel.getText() == refused; }, 5000)) << editor->statusLabel.getText();
        }
        pump (600);
        EXPECT_FALSE (editor->findLoopRunning.load());
        if (run.report.isNotEmpty())
        {
            EXPECT_EQ (editor->statusLabel.getText(), refused) << "the loop analysis wrote over it";
        }
        else
        {
            EXPECT_NE (editor->statusLabel.getText(), refused);
        }
    }
    screenshot ("refusal-told");
}

TEST_F (AutosampleImportFlow, SecondHandOffSupersedesTheFirst)
{
    editor->samples = { editor_test::loopedNote (30) };
    editor->rebuildSampleCards();
    editor->pushUndoSnapshot();
    handOff (unevenRun (16, "First"), true, "flux");
    pump (30);
    // Nothing changed the set yet: its history is still there.
    EXPECT_EQ (editor->undoSnapshots.size(), 1u);
    handOff (unevenRun (4, "Second"), true, "helix");
    ASSERT_TRUE (waitForCompletion());
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Autosampling import complete: 4 sample(s)"))
        << editor->statusLabel.getText();
    pump (500);
    ASSERT_EQ (editor->samples.size(), 5u);
    for (const auto& s : editor->samples)
        EXPECT_FALSE (s.fileName.startsWith ("First")) << s.fileName;
    EXPECT_EQ (editor->cards.size(), 5u);
}

TEST_F (AutosampleImportFlow, SameNamedNotesReplaceOldSamples)
{
    panel->zoneSmoothing = false;
    auto old = captured_notes::run (3, 50, 2, { .seconds = 0.5 });
    for (auto& s : old)
        s.loopStart = 1, s.loopEnd = 2;
    auto kept = editor_test::loopedNote (80);
    editor->samples = old;
    editor->samples.push_back (kept);
    editor->rebuildSampleCards();

    handOff (captured_notes::run (3, 50, 2, { .seconds = 0.5 }), true, "helix");
    ASSERT_TRUE (waitForCompletion());
    ASSERT_EQ (editor->samples.size(), 4u);
    EXPECT_EQ (editor->cards.size(), 4u);
    juce::StringArray names;
    for (const auto& s : editor->samples)
        names.add (s.fileName);
    EXPECT_EQ (names.joinIntoString (","), old[0].fileName + "," + old[1].fileName + "," + old[2].fileName + "," + kept.fileName);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (editor->samples[i].sampleRate, 48000.0);
}

TEST_F (AutosampleImportFlow, EditorClosedWhileCardsAreBuilt)
{
    WhenCardsReach closer (4, [this] { window.reset(); });
    editor->cardsContainer.addComponentListener (&closer);
    handOff (unevenRun (24), true, "helix");
    ASSERT_TRUE (pumpUntil ([this] { return window == nullptr; }, 120000));
    EXPECT_LT (closer.seen, 24u);
    pump (300);
}

// Cards rebuilt by someone else while the slices run: the slices stop adding
// cards, and the import still ends with one card per sample.
TEST_F (AutosampleImportFlow, CardsRebuiltMeanwhileStillEndTheImport)
{
    WhenCardsReach rebuild (4, [this] { editor->rebuildSampleCards(); });
    editor->cardsContainer.addComponentListener (&rebuild);
    handOff (unevenRun (12), true, "helix");
    ASSERT_TRUE (waitForCompletion());
    editor->cardsContainer.removeComponentListener (&rebuild);
    EXPECT_TRUE (rebuild.posted);
    EXPECT_EQ (editor->cards.size(), 12u);
    EXPECT_EQ (editor->cardsContainer.getNumChildComponents(), 12);
    EXPECT_TRUE (editor->sampleList.isEnabled());
}

TEST_F (AutosampleImportFlow, EmptyRunLeavesTheEditorUsable)
{
    handOff ({}, true, "helix");
    EXPECT_EQ (editor->statusLabel.getText(), "Autosampling finished, but no valid samples were rendered.");
    EXPECT_FALSE (editor->importRunning.load());
    EXPECT_TRUE (editor->cardsViewport.isEnabled());
    EXPECT_TRUE (editor->sampleList.isEnabled());
}

// The follow-up apply-to-all finds its reference by identity: a note sorted
// in before it meanwhile must not make another sample the reference.
TEST_F (AutosampleImportFlow, ApplyToAllFollowsTheReferenceAfterAReSort)
{
    panel->zoneSmoothing = false;
    handOff (captured_notes::run (5, 36, 4, { .seconds = 0.8, .rate = 48000.0 }), true, "xray");
    ASSERT_TRUE (waitForCompletion());
    if (editor->findLoopRunning.load())
        GTEST_SKIP() << "the follow-up started before the set could be re-sorted";
    ASSERT_EQ (editor->samples[1].rootNote, 40);
    ASSERT_TRUE (editor->samples[1].hasExistingLoop);
    ASSERT_FALSE (editor->samples[0].hasExistingLoop);

    // Index 1 now holds the unlooped root-36 note.
    editor->detachSetForReplacement();
    auto low = editor_test::loopedNote (20);
    low.hasExistingLoop = false;
    low.loopStart = low.loopEnd = 0;
    editor->samples.insert (editor->samples.begin(), low);
    editor->rebuildSampleCards();
    editor->focusSample (2);

    ASSERT_TRUE (pumpUntil ([this] { return editor->findLoopRunning.load(); }, 5000));
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->findLoopRunning.load(); }, 120000));
    for (const auto& s : editor->samples)
    {
        if (s.fileName.startsWith ("Capture"))
        {
            EXPECT_TRUE (s.hasExistingLoop && s.loopEnd > s.loopStart) << s.fileName;
        }
    }
}

TEST_F (AutosampleImportFlow, LoopAlgorithmSettingsReachEveryLoopedSample)
{
    struct Case
    {
        int algorithm;
        bool expert, pending;
        int crossfade, crossfadeAfter;
        bool flux, helix, pendingAfter;
    };
    const Case cases[] = {
        { 1, false, false, 50, 200, false, false, false },  // X-ray: a fifth of the 1000-frame loop
        { 1, false, false, 700, 500, false, false, false }, // at most half the loop
        { 0, false, false, 300, 0, true, false, false },
        { 2, false, true, 300, 0, false, true, false },
        { 2, true, true, 300, 0, false, false, true },      // Expert keeps a manual Helix range pending
    };
    for (const auto& c : cases)
    {
        auto s = editor_test::loopedNote (60);
        s.loopStart = 1000;
        s.loopEnd = 2000;
        s.crossfadeSamples = c.crossfade;
        s.helixManualPending = c.pending;
        s.crossfadeCurve = "equal";
        auto unlooped = editor_test::loopedNote (62);
        unlooped.hasExistingLoop = false;
        unlooped.crossfadeSamples = 77;
        editor->samples = { s, unlooped };
        editor->selectedLoopAlgorithm = c.algorithm;
        editor->expertMode = c.expert;
        editor->selectedHelixAssistPercent = 55;
        editor->applyLoopAlgorithmToLoopedSamples();
        const auto& r = editor->samples[0];
        EXPECT_EQ (r.crossfadeSamples, c.crossfadeAfter) << c.algorithm << " " << c.crossfade;
        EXPECT_EQ (r.fluxMode, c.flux) << c.algorithm;
        EXPECT_EQ (r.helixMode, c.helix) << c.algorithm;
        EXPECT_EQ (r.helixManualPending, c.pendingAfter) << c.algorithm;
        EXPECT_EQ (r.crossfadeCurve, "linear");
        if (c.algorithm == 2)
        {
            EXPECT_EQ (r.helixAssistPercent, 55);
        }
        EXPECT_EQ (editor->samples[1].crossfadeSamples, 77);
    }
    EXPECT_EQ (editor->crossfadeCurveBox.getSelectedId(), 2);
    EXPECT_TRUE (editor->curveLinearButton.getToggleState());
    editor->samples.clear();
}

// After a Flux run the F#1 sample is searched again first: the last note 42
// whose name says F#1, else the last note 42.
TEST_F (AutosampleImportFlow, FluxRunRefinesTheFSharpOneSampleFirst)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* searched;
    };
    const Case cases[] = {
        { "Capture F#1 a.wav", "Capture F#1 b.wav", "Find loop: Capture F#1 b.wav" },
        { "Capture F#1 a.wav", "Capture x.wav", "Find loop: Capture F#1 a.wav" },
        { "Capture p.wav", "Capture q.wav", "Find loop: Capture q.wav" },
    };
    panel->zoneSmoothing = false;
    for (const auto& c : cases)
    {
        std::vector<SampleModel> notes;
        for (auto [root, name] : { std::pair<int, const char*> { 40, "Capture low.wav" }, { 42, c.first }, { 42, c.second }, { 47, "Capture high.wav" } })
            notes.push_back (captured_notes::make ({ .root = root, .seconds = 0.6, .rate = 48000.0, .channels = 1, .name = name }));

        juce::String searchedWhenReported;
        WhenCardsReach built (4, [&] { searchedWhenReported = editor->getFindLoopProgressText(); });
        editor->cardsContainer.addComponentListener (&built);
        handOff (std::move (notes), true, "flux");
        ASSERT_TRUE (waitForCompletion());
        editor->cardsContainer.removeComponentListener (&built);
        EXPECT_EQ (searchedWhenReported, c.searched);
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->findLoopRunning.load(); }, 120000));
        pump (400);
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->findLoopRunning.load(); }, 120000));
        editor->startNewSession();
    }
}

// A dual-layer run's notes entering the editor bring their split back onto
// the real panel: Split on, the split note in its selectors, and each
// layer's sustain and Loop / One Shot from its first sample.
TEST (AutosampleImportSplit, ADualLayerRunsSplitIsRestoredOnThePanel)
{
    editor_test::FreshHome freshHome ("autosample-split-home");
    MainComponent* editor = nullptr;
    auto window = editor_test::showEditorWindow (editor);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->runtime.dualLayerPlayMode.load(), 0);
    ASSERT_NE (panel->runtime.dualLayerSplitMidi.load(), 61);
    for (auto& row : panel->splitRows.rows)
        row.sustain.setValue (20.0, juce::dontSendNotification);

    std::vector<SampleModel> notes;
    for (int i = 0; i < 4; ++i)
    {
        captured_notes::Spec spec;
        spec.root = 55 + i * 3;
        spec.seconds = i < 2 ? 1.5 : 2.5;
        spec.layerRoute = i < 2 ? 1 : 2;
        spec.splitNote = 61;
        spec.oneShot = i >= 2;
        notes.push_back (captured_notes::make (spec));
    }
    ASSERT_NE (panel->onAutosamplingComplete, nullptr);
    panel->onAutosamplingComplete (std::move (notes), true, "helix");
    ASSERT_TRUE (editor_test::pumpUntil ([&] { return ! editor->importRunning.load() && ! editor->samples.empty(); }, 120000));
    pump (200);

    EXPECT_EQ (panel->runtime.dualLayerPlayMode.load(), 1);
    EXPECT_EQ (panel->runtime.dualLayerSplitMidi.load(), 61);
    EXPECT_EQ (panel->pluginLayers.splitNoteBox.getSelectedId(), 2);   // C#
    EXPECT_EQ (panel->pluginLayers.splitOctaveBox.getSelectedId(), 4); // octave 3 with C3 = 60
    for (int route = 1; route <= 2; ++route)
    {
        SCOPED_TRACE ("layer " + juce::String (route));
        const auto first = std::find_if (editor->samples.begin(), editor->samples.end(),
                                         [route] (const SampleModel& s) { return s.autosampleDualLayerRoute == route; });
        ASSERT_NE (first, editor->samples.end());
        auto& row = panel->splitRows.rows[(size_t) route - 1];
        EXPECT_NEAR (row.sustain.getValue(), (double) first->autosampleSustainSamples / first->sampleRate, 0.051);
        EXPECT_LT (row.sustain.getValue(), 5.0);
        EXPECT_EQ (row.loop.getToggleState(), ! first->oneShot);
        EXPECT_EQ (row.oneShot.getToggleState(), first->oneShot);
    }
    window.reset();
    pump (50);
}
