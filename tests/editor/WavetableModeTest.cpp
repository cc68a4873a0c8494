// Wavetable mode in a shown editor window: entering with the target, the
// source chosen by score and its bank, the play hint's octave limits, the held
// note of a Position drag, leaving the target, the mutation panel on the bank
// worker, the morph sweep, live play, the export through the save chooser, and
// the mode kept in step by undo, session open, profile load and re-rooting.
#include "editor/EditorTestDriving.h"
#include "editor/ExportTestNotes.h"
#include "editor/SampleCardComponent.h"
#include "editor/WavetableBankBuild.h"
#include "support/TestEnvironment.h"
#include "wavetable/WavetableExportProfiles.h"
#include "wavetable/WavetableExtraction.h"
#include "wavetable/WavetablePreview.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::pump;
using editor_test::pumpUntil;

constexpr int wavetableTarget = 12;
constexpr int wavTarget = 6;

// A sine at the root's pitch, long enough for 64 periods in its loop.
SampleModel longNote (const juce::String& name, int root, bool looped)
{
    export_ui_test::NoteSpec spec;
    spec.frames = 96000;
    if (looped)
    {
        spec.loopStart = 8000;
        spec.loopEnd = 88000;
    }
    return export_ui_test::makeNote (name, root, spec);
}

class WavetableMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = std::make_unique<editor_test::FreshHome> ("wavetable-mode");
        window = editor_test::showEditorWindow (editor);
        pump (200);
        ASSERT_TRUE (editor_test::openFakeOutput (*editor));
        dialogs.attachTo (*editor);
    }

    void TearDown() override
    {
        window.reset();
        pump (50);
        home.reset();
    }

    void load (std::vector<SampleModel> set)
    {
        editor->samples = std::move (set);
        editor->rebuildSampleCards();
        editor->resized();
        pump (50);
    }

    void pickTarget (int id) { editor->exportTargetBox.setSelectedId (id, juce::sendNotificationSync); }

    // Until the bank of the newest request is shown.
    bool waitForBank()
    {
        return pumpUntil ([this]
        {
            return ! editor->wavetableSourceRebuildPending
                && editor->wavetableShownGeneration == editor->wavetableBuildGeneration;
        }, 30000);
    }

    void enterWith (std::vector<SampleModel> set)
    {
        load (std::move (set));
        pickTarget (wavetableTarget);
        ASSERT_TRUE (waitForBank());
        ASSERT_GT (editor->wavetableBank.tableCount, 0);
    }

    WavetableViewComponent& view() { return *editor->wavetableView; }

    // The voices of a note, counted under the engine's lock.
    struct VoiceCount
    {
        int sounding = 0, releasing = 0, wavetable = 0;
    };
    VoiceCount voicesOf (int note)
    {
        VoiceCount count;
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        for (const auto& v : editor->playbackEngine.source.voices)
            if (v.active && v.note == note)
            {
                (v.releasing ? count.releasing : count.sounding)++;
                count.wavetable += v.wavetable ? 1 : 0;
            }
        return count;
    }

    struct EngineWavetable
    {
        bool enabled = false;
        int tables = 0, frameLength = 0;
        double position = 0.0;
        bool glide = false;
    };
    EngineWavetable engineWavetable()
    {
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        const auto& s = editor->playbackEngine.source;
        return { s.wavetableEnabled, s.wavetableTableCount, s.wavetableFrameLength, s.wavetablePosition, s.wavetableGlide };
    }

    // A drag of the Position slider, as the slider reports one: its drag start,
    // value changes, its drag end. (The click-through drags it with the pointer;
    // here stray window-system events could end a long drag early.)
    void pressPosition()
    {
        auto& slider = view().positionSlider;
        ASSERT_TRUE (slider.isShowing());
        ASSERT_TRUE (slider.onDragStart != nullptr && slider.onDragEnd != nullptr);
        slider.onDragStart();
        slider.setValue (slider.getMaximum() / 3.0, juce::sendNotificationSync);
    }
    void releasePosition() { view().positionSlider.onDragEnd(); }

    std::unique_ptr<editor_test::FreshHome> home;
    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* editor = nullptr;
    editor_test::RecordedDialogs dialogs;
    std::vector<editor_test::RecordedDialogs::Chooser>& shown = dialogs.shown;
    std::vector<editor_test::RecordedDialogs::Question>& asked = dialogs.asked;
};
} // namespace

TEST_F (WavetableMode, TheTargetPicksTheSourceByScoreAndShowsItsBank)
{
    // The second note wins: root 36 with a long loop (7624) over root 60 (6584).
    load ({ longNote ("pad_c3", 60, false), longNote ("pad_c1", 36, true) });
    ASSERT_NE (editor->wavetableView, nullptr);
    EXPECT_FALSE (view().isVisible());

    pickTarget (wavetableTarget);
    ASSERT_TRUE (waitForBank());

    EXPECT_EQ (editor->wavetableSampleIndex, 1);
    EXPECT_EQ (view().bankSizeLabel.getText(), "64 x 2048");
    EXPECT_TRUE (view().isShowing());
    EXPECT_EQ (view().tables.size(), 64u);
    EXPECT_EQ (view().sourceSampleBox.getSelectedId(), 2);
    EXPECT_EQ (view().sourceSampleBox.getNumItems(), 2);

    // The source's card is marked; both cards show the wavetable region.
    auto* first = editor->sampleCardAt (0);
    auto* second = editor->sampleCardAt (1);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_FALSE (first->liveNoteHighlight);
    EXPECT_TRUE (second->liveNoteHighlight);
    EXPECT_TRUE (first->wavetableMode && second->wavetableMode && second->waveform.wavetableMode);
    // The loop is the default region of a looped source.
    EXPECT_TRUE (editor->samples[1].wavetableRegionSet);
    EXPECT_EQ (editor->samples[1].wavetableRegionStart, 8000);
    EXPECT_EQ (editor->samples[1].wavetableRegionEnd, 88000);

    // The format box lists the twelve profiles with their descriptions.
    ASSERT_EQ (editor->exportFormatBox.getNumItems(), 12);
    EXPECT_EQ (editor->exportFormatBox.getSelectedId(), 1);
    EXPECT_EQ (editor->exportFormatBox.getText(), "Tonverk  64 frames, 48 kHz");
    EXPECT_EQ (editor->exportFormatBox.getTooltip(), wavetableExportProfileFor (1).description);

    // The engine plays the shown bank.
    const auto engine = engineWavetable();
    EXPECT_TRUE (engine.enabled);
    EXPECT_EQ (engine.tables, 64);
    EXPECT_EQ (engine.frameLength, 2048);

    // Another profile rebuilds the bank in its own shape.
    for (const auto& [profile, size] : { std::pair { 6, "256 x 2048" }, std::pair { 11, "64 x 128" },
                                         std::pair { 8, "64 x 256" } })
    {
        SCOPED_TRACE (profile);
        editor->exportFormatBox.setSelectedId (profile, juce::sendNotificationSync);
        ASSERT_TRUE (waitForBank());
        EXPECT_EQ (editor->wavetableProfileId, profile);
        EXPECT_EQ (view().bankSizeLabel.getText(), size);
        EXPECT_EQ (editor->exportFormatBox.getTooltip(), wavetableExportProfileFor (profile).description);
    }

    // The view's sample chooser makes the other sample the source.
    view().octaveOffset = 2;
    view().sourceSampleBox.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (waitForBank());
    EXPECT_EQ (editor->wavetableSampleIndex, 0);
    EXPECT_EQ (view().octaveOffset, 0);
    EXPECT_TRUE (first->liveNoteHighlight);
    EXPECT_FALSE (second->liveNoteHighlight);
    EXPECT_EQ (view().octaveLabel.getText(), "C3");
}

TEST_F (WavetableMode, OctaveButtonsStopAtTheEdgesOfTheSourcesRange)
{
    struct Case
    {
        int root;
        bool middleCIs3;
        int steps;         // clicks, + up / - down
        const char* label; // note after the clicks
        int offset;
        bool downEnabled, upEnabled;
    };
    const Case cases[] = {
        { 60, true, 3, "C6", 3, true, false },     // 96 plays; +3 is the last step
        { 60, true, -3, "C0", -3, false, true },   // 24 is C0 in this naming
        { 60, true, 5, "C6", 3, true, false },     // clicks past the edge change nothing
        { 110, false, 0, "C8", 0, true, false },   // the root above C8 is clamped
        { 100, false, 1, "E7", 0, true, false },   // 112 lies above 108
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + " " + juce::String (c.steps));
        auto note = longNote ("lead", c.root, true);
        note.noteNameMiddleCIs3 = c.middleCIs3;
        enterWith ({ note });
        ASSERT_EQ (view().octaveOffset, 0);

        for (int i = 0; i < std::abs (c.steps); ++i)
        {
            auto& button = c.steps > 0 ? view().octaveUpButton : view().octaveDownButton;
            if (button.isEnabled())
                button.triggerClick();
            else
                editor->onWavetableOctaveStep (c.steps > 0 ? 1 : -1); // refused by the editor as well
            pump (20);
        }
        EXPECT_EQ (view().octaveOffset, c.offset);
        EXPECT_EQ (view().octaveLabel.getText(), c.label);
        EXPECT_EQ (view().octaveDownButton.isEnabled(), c.downEnabled);
        EXPECT_EQ (view().octaveUpButton.isEnabled(), c.upEnabled);
        EXPECT_EQ (view().playMorphButton.getTooltip(),
                   "Play " + juce::String (c.label) + " and sweep through every table.");
        pickTarget (wavTarget);
    }
}

TEST_F (WavetableMode, APositionDragHoldsANoteUntilReleased)
{
    enterWith ({ longNote ("pad", 48, true) });
    ASSERT_FALSE (editor->livePlayEnabled.load());
    const float userRelease = editor->playbackEngine.source.releaseMs;
    const int note = editor->wavetablePlayNote();
    ASSERT_EQ (note, 48);

    pressPosition();
    EXPECT_EQ (editor->wavetablePreviewNote, note);
    EXPECT_TRUE (editor->wavetablePreviewSettingsActive);
    auto voices = voicesOf (note);
    EXPECT_EQ (voices.sounding, 1);
    EXPECT_EQ (voices.wavetable, 1);
    // Live play was off: the preview brought its own short envelope.
    EXPECT_FLOAT_EQ (editor->playbackEngine.source.releaseMs, 70.0f);
    EXPECT_FLOAT_EQ (editor->playbackEngine.source.attackMs, 4.0f);
    // The drag moves the table the voice reads.
    // Without glide the view reports the stepped table (21 steps to 22).
    EXPECT_EQ (engineWavetable().position, 22.0);
    EXPECT_EQ (editor->wavetableSelectedTable, 22);

    // An octave step during the drag moves the note.
    view().octaveUpButton.triggerClick();
    pump (30);
    EXPECT_EQ (editor->wavetablePreviewNote, note + 12);
    EXPECT_EQ (voicesOf (note + 12).sounding, 1);
    EXPECT_EQ (voicesOf (note).sounding, 0);

    releasePosition();
    EXPECT_EQ (editor->wavetablePreviewNote, -1);
    EXPECT_FALSE (editor->wavetablePreviewSettingsActive);
    voices = voicesOf (note + 12);
    EXPECT_EQ (voices.sounding, 0);
    EXPECT_EQ (voices.releasing, 1);
    EXPECT_FLOAT_EQ (editor->playbackEngine.source.releaseMs, userRelease);

    // While another note sounds the drag only moves the table.
    editor->playbackEngine.noteOn (72, -1, 100);
    ASSERT_EQ (voicesOf (72).sounding, 1);
    view().positionSlider.setValue (0.0, juce::sendNotificationSync);
    ASSERT_EQ (engineWavetable().position, 0.0);
    pressPosition();
    EXPECT_EQ (editor->wavetablePreviewNote, -1);
    EXPECT_GT (engineWavetable().position, 0.0);
    releasePosition();
}

TEST_F (WavetableMode, LeavingTheTargetSwitchesTheEngineWavetableOff)
{
    enterWith ({ longNote ("pad", 48, true), longNote ("bass", 36, true) });
    ASSERT_TRUE (engineWavetable().enabled);
    editor->startWavetableDragPreview();
    const int note = editor->wavetablePreviewNote;
    ASSERT_GE (note, 0);

    pickTarget (wavTarget);

    const auto engine = engineWavetable();
    EXPECT_FALSE (engine.enabled);
    EXPECT_EQ (engine.tables, 0);
    EXPECT_EQ (editor->wavetablePreviewNote, -1);
    EXPECT_FALSE (editor->wavetablePreviewSettingsActive);
    EXPECT_EQ (voicesOf (note).sounding, 0);
    EXPECT_EQ (editor->wavetableSampleIndex, -1);
    EXPECT_FALSE (view().isVisible());
    for (size_t i = 0; i < editor->cards.size(); ++i)
    {
        auto* card = editor->sampleCardAt ((int) i);
        EXPECT_FALSE (card->wavetableMode);
        EXPECT_FALSE (card->liveNoteHighlight);
    }
    // The format box has its audio formats back.
    EXPECT_EQ (editor->exportFormatBox.getTooltip(), "Audio format for exported files.");
    EXPECT_NE (editor->exportFormatBox.getNumItems(), 12);

    // A bank still on the worker when the target changes is never applied.
    pickTarget (wavetableTarget);
    pickTarget (wavTarget);
    pump (300);
    EXPECT_FALSE (engineWavetable().enabled);
    EXPECT_FALSE (view().isVisible());
}

TEST_F (WavetableMode, MutationsRebuildTheShownBankOffTheMessageThreadNewestFirst)
{
    enterWith ({ longNote ("pad", 48, true) });
    const auto analysed = editor->analysedWavetableBank;

    // Mix drag steps: each asks for a bank; the last one is shown.
    view().mutationButtons[2].triggerClick();
    pump (20);
    for (int mix = 5; mix <= 80; mix += 5)
        view().mixSlider.setValue (mix, juce::sendNotificationSync);
    ASSERT_TRUE (waitForBank());
    auto settings = readWavetableMutationSettings (&view(), editor->wavetableProfileId);
    ASSERT_EQ (settings.amount, 0.8f);
    ASSERT_EQ (settings.mutation, 3);
    auto expected = buildShownWavetableBank (analysed, settings);
    EXPECT_EQ (editor->wavetableBank.samples, expected.samples);
    EXPECT_NE (editor->wavetableBank.samples, buildShownWavetableBank (analysed, {}).samples);
    EXPECT_FALSE (view().blendLabel.isVisible());
    // The source bank stays as cut.
    EXPECT_EQ (editor->analysedWavetableBank.samples, analysed.samples);

    // A / B: the blend over the profile's tables, with its text.
    view().abToggle.triggerClick();
    pump (30);
    ASSERT_TRUE (waitForBank());
    settings = readWavetableMutationSettings (&view(), editor->wavetableProfileId);
    ASSERT_TRUE (settings.blend);
    expected = buildShownWavetableBank (analysed, settings);
    EXPECT_EQ (editor->wavetableBank.samples, expected.samples);
    EXPECT_TRUE (view().blendLabel.isVisible());
    EXPECT_TRUE (view().blendLabel.getText().startsWith ("1 ")) << view().blendLabel.getText();
    EXPECT_TRUE (view().blendLabel.getText().contains (juce::CharPointer_UTF8 ("  \xc2\xb7  fade ")))
        << view().blendLabel.getText();

    // The engine plays what is shown.
    {
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        EXPECT_EQ (editor->playbackEngine.source.wavetableData, editor->wavetableBank.samples);
    }
}

TEST_F (WavetableMode, TheMorphSweepIsRenderedAnewForEachPlay)
{
    enterWith ({ longNote ("pad", 57, true) });
    auto& engine = editor->playbackEngine;

    view().playMorphButton.triggerClick();
    pump (30);
    ASSERT_TRUE (view().sweepPlaying);
    SampleModel firstSweep;
    {
        const std::lock_guard lock (engine.source.mutex);
        ASSERT_EQ (engine.source.previewSample, &editor->wavetablePreviewSample);
        EXPECT_EQ (editor->wavetablePreviewSample.length, wavetableSweepFrames);
        EXPECT_EQ (editor->wavetablePreviewSample.sampleRate, wavetableSweepRate);
        firstSweep = editor->wavetablePreviewSample;
    }
    EXPECT_TRUE (engine.source.playing.load());
    const auto expected = renderWavetableMorphSweep (editor->wavetableBank, 57, false);
    ASSERT_EQ ((int) expected.size(), firstSweep.audio.read().getNumSamples());
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), firstSweep.audio.read().getReadPointer (0)));

    // An octave step while the sweep runs renders it again at the new pitch
    // into a new buffer: the one the audio thread may still read is untouched.
    view().octaveUpButton.triggerClick();
    pump (30);
    const std::lock_guard lock (engine.source.mutex);
    const auto& again = editor->wavetablePreviewSample.audio.read();
    EXPECT_NE (&again, &firstSweep.audio.read());
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), firstSweep.audio.read().getReadPointer (0)));
    const auto higher = renderWavetableMorphSweep (editor->wavetableBank, 69, false);
    EXPECT_TRUE (std::equal (higher.begin(), higher.end(), again.getReadPointer (0)));
}

TEST_F (WavetableMode, LivePlayPlaysTheTableAndEndsTheHeldPreview)
{
    enterWith ({ longNote ("pad", 48, true), longNote ("bass", 36, true) });
    editor->livePlayEnabled = true;
    {
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        editor->playbackEngine.source.liveEnabled = true;
    }
    editor->startWavetableDragPreview();
    const int preview = editor->wavetablePreviewNote;
    ASSERT_GE (preview, 0);
    // Live play on: the user's settings stay in force.
    EXPECT_FALSE (editor->wavetablePreviewSettingsActive);

    ASSERT_TRUE (editor->startLivePlayNote (67, 100));
    EXPECT_EQ (editor->wavetablePreviewNote, -1);
    EXPECT_EQ (voicesOf (preview).sounding, 0);
    const auto played = voicesOf (67);
    EXPECT_EQ (played.sounding, 1);
    EXPECT_EQ (played.wavetable, 1);
    EXPECT_EQ (editor->lastLiveSampleIndex, editor->wavetableSampleIndex);
}

TEST_F (WavetableMode, ExportWritesTheShownBankThroughTheSaveChooser)
{
    enterWith ({ longNote ("pad", 48, true), longNote ("bass", 36, true) });
    const auto folder = testing_support::makeTempFolder ("wavetable-export");
    editor->lastExportFolder = folder;
    editor->namePrefixEditor.setText ("Lead_C4", false);

    // Korg's 16-bit format: 64 tables of 256.
    editor->exportFormatBox.setSelectedId (8, juce::sendNotificationSync);
    ASSERT_TRUE (waitForBank());
    ASSERT_EQ (view().bankSizeLabel.getText(), "64 x 256");
    ASSERT_FALSE (editor->zipButton.isEnabled());
    editor->folderButton.triggerClick();
    pump (30);

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export Wavetable");
    EXPECT_EQ (shown[0].initial, folder.getChildFile ("Lead.wav"));
    EXPECT_NE (shown[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    shown[0].onChosen (folder.getChildFile ("Bright Pad"));
    pump (30);

    const auto written = folder.getChildFile ("Bright Pad.wav");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (editor->statusLabel.getText(), "Korg  64 x 256, 16-bit: Bright Pad.wav  (64 x 256)");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (written.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_FALSE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->lengthInSamples, 64 * 256);
        // The file holds the bank as shown (to 16-bit precision).
        juce::AudioBuffer<float> audio (1, 64 * 256);
        ASSERT_TRUE (reader->read (&audio, 0, 64 * 256, 0, true, false));
        float worst = 0.0f;
        for (int i = 0; i < 64 * 256; ++i)
            worst = std::max (worst, std::abs (audio.getSample (0, i) - editor->wavetableBank.samples[(size_t) i]));
        EXPECT_LT (worst, 1.0e-4f);
    }
    EXPECT_EQ (editor->lastExportFolder, folder);

    // The same name again: the chooser asked about "Bright Pad", the export
    // writes "Bright Pad.wav", which exists, so it asks once more.
    written.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));
    const auto oldTime = written.getLastModificationTime();
    for (const bool replace : { false, true })
    {
        SCOPED_TRACE (replace);
        editor->statusLabel.setText ("before", juce::dontSendNotification);
        editor->folderButton.triggerClick();
        pump (30);
        ASSERT_EQ (shown.size(), replace ? 3u : 2u);
        shown.back().onChosen (folder.getChildFile ("Bright Pad"));
        pump (30);
        ASSERT_EQ (asked.size(), replace ? 2u : 1u);
        EXPECT_EQ (asked.back().title, "Replace existing file?");
        EXPECT_TRUE (asked.back().message.contains ("\"Bright Pad.wav\" already exists")) << asked.back().message;
        EXPECT_EQ (written.getLastModificationTime(), oldTime);
        asked.back().onAnswer (replace);
        pump (30);
        EXPECT_EQ (written.getLastModificationTime() != oldTime, replace);
        EXPECT_EQ (editor->statusLabel.getText(),
                   replace ? juce::String ("Korg  64 x 256, 16-bit: Bright Pad.wav  (64 x 256)") : juce::String ("before"));
    }
}

TEST_F (WavetableMode, ACancelledChooserChangesNothing)
{
    enterWith ({ longNote ("pad", 48, true) });
    const auto folder = testing_support::makeTempFolder ("wavetable-cancel");
    editor->lastExportFolder = folder;
    editor->pushUndoSnapshot();
    const auto undoDepth = editor->undoSnapshots.size();
    const auto bank = editor->wavetableBank.samples;
    const auto engineBefore = engineWavetable();
    editor->statusLabel.setText ("before", juce::dontSendNotification);

    editor->folderButton.triggerClick();
    pump (30);
    ASSERT_EQ (shown.size(), 1u);
    shown[0].onChosen ({});
    pump (30);

    EXPECT_EQ (editor->statusLabel.getText(), "before");
    EXPECT_EQ (editor->undoSnapshots.size(), undoDepth);
    EXPECT_EQ (editor->wavetableBank.samples, bank);
    EXPECT_EQ (engineWavetable().tables, engineBefore.tables);
    EXPECT_EQ (editor->lastExportFolder, folder);
    EXPECT_EQ (editor->activeFileChooser, nullptr);
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_TRUE (asked.empty());
}

TEST_F (WavetableMode, AnUnusableSourceExportsNothing)
{
    // Below 1000 Hz nothing is cut from a sample.
    auto tiny = export_ui_test::makeNote ("tiny", 60, { 4000, 1, 800.0, 0, 0, false });
    load ({ tiny });
    pickTarget (wavetableTarget);
    ASSERT_TRUE (waitForBank());
    EXPECT_EQ (editor->wavetableBank.tableCount, 0);
    EXPECT_FALSE (engineWavetable().enabled);

    editor->folderButton.triggerClick();
    pump (30);
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (editor->statusLabel.getText(), "Wavetable export: no usable sample region.");
}

TEST_F (WavetableMode, ANewRegionOnTheSourcesCardCutsTheBankAgain)
{
    enterWith ({ longNote ("pad", 36, true) });
    ASSERT_EQ (editor->wavetableBank.tableCount, 64);
    auto* card = editor->sampleCardAt (0);
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->onWavetableRegionChanged != nullptr);

    // A region of about ten periods gives about ten tables.
    editor->samples[0].wavetableRegionStart = 20000;
    editor->samples[0].wavetableRegionEnd = 27400;
    editor->focusedIndex = 0;
    card->onWavetableRegionChanged (*card);
    ASSERT_TRUE (waitForBank());
    EXPECT_GE (editor->wavetableBank.tableCount, 8);
    EXPECT_LE (editor->wavetableBank.tableCount, 11);
    EXPECT_EQ (view().bankSizeLabel.getText(), juce::String (editor->wavetableBank.tableCount) + " x 2048");
    EXPECT_EQ (engineWavetable().tables, editor->wavetableBank.tableCount);

    // Another target: the region is the card's own business again.
    pickTarget (wavTarget);
    const auto generation = editor->wavetableBuildGeneration;
    card = editor->sampleCardAt (0);
    card->onWavetableRegionChanged (*card);
    EXPECT_EQ (editor->wavetableBuildGeneration, generation);
}

// Flows that replace the set, the profile or the target while the view may be
// up: afterwards the view shows exactly when the target is Wavetable and the
// set is not empty, with a valid source whose bank is cut afresh.
TEST_F (WavetableMode, TheModeFollowsEveryFlowThatChangesTheSetOrTheProfile)
{
    const auto pad = longNote ("pad", 48, true);
    const auto bass = longNote ("bass", 36, true);
    const auto lead = longNote ("lead", 72, false);
    const auto sessionFile = home->folder.getChildFile ("Set.brindlex");
    const auto steadyNote = editor_test::writeSteadyNote (home->folder, "Glass C3.wav", 130.81);

    auto profileWith = [] (int target, int wavetableProfile)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("exportDeviceId", target);
        object->setProperty ("wavetableProfileId", wavetableProfile);
        return juce::var (object);
    };

    struct Case
    {
        const char* name;
        std::function<void()> before; // leaves the editor on the target the case starts from
        std::function<void()> action;
    };
    const Case cases[] = {
        { "undo to a smaller set: the source index lay past its end",
          [&] { load ({ pad }); editor->pushUndoSnapshot(); load ({ pad, bass }); pickTarget (wavetableTarget); },
          [&] { editor->undo(); } },
        { "undo to another sound at the source index",
          [&] { load ({ lead }); editor->pushUndoSnapshot(); load ({ bass }); pickTarget (wavetableTarget); },
          [&] { editor->undo(); } },
        { "redo back to the sound undone",
          [&]
          {
              load ({ lead }); editor->pushUndoSnapshot(); load ({ bass });
              editor->undo();
              pickTarget (wavetableTarget);
          },
          [&] { editor->redo(); } },
        { "undo with another target keeps the mode off",
          [&] { load ({ lead }); editor->pushUndoSnapshot(); load ({ bass }); pickTarget (wavTarget); },
          [&] { editor->undo(); } },
        { "session open with another set",
          [&] { load ({ lead }); ASSERT_TRUE (editor->saveSessionToFile (sessionFile)); load ({ pad, bass });
                pickTarget (wavetableTarget); },
          [&] { juce::String error; ASSERT_TRUE (editor->readSessionArchive (sessionFile, error)) << error; } },
        { "session open with an empty set",
          [&] { load ({}); ASSERT_TRUE (editor->saveSessionToFile (sessionFile)); load ({ pad });
                pickTarget (wavetableTarget); },
          [&] { juce::String error; ASSERT_TRUE (editor->readSessionArchive (sessionFile, error)) << error; } },
        { "profile load keeping the target with another wavetable profile",
          [&] { load ({ pad }); pickTarget (wavetableTarget); },
          [&] { editor->applyEditorProfileState (profileWith (wavetableTarget, 11)); } },
        { "profile load choosing the wavetable target",
          [&] { load ({ pad }); pickTarget (wavTarget); },
          [&] { editor->applyEditorProfileState (profileWith (wavetableTarget, 8)); } },
        { "profile load choosing another target",
          [&] { load ({ pad }); pickTarget (wavetableTarget); },
          [&] { editor->applyEditorProfileState (profileWith (wavTarget, 1)); } },
        { "New Session",
          [&] { load ({ pad, bass }); pickTarget (wavetableTarget); },
          [&] { editor->startNewSession(); } },
        { "root notes taken from the file names re-sort the set",
          [&]
          {
              auto low = longNote ("lead C4", 36, true);
              auto high = longNote ("bass C1", 72, false);
              low.jobIdentity = 1;
              high.jobIdentity = 2;
              load ({ low, high });
              pickTarget (wavetableTarget);
          },
          [&] { editor->applyRootNotesFromFileNames ({ 1, 2 }); } },
        { "an import finishing into the empty set",
          [&] { load ({}); pickTarget (wavetableTarget); },
          [&]
          {
              editor->importFiles ({ steadyNote });
              ASSERT_TRUE (pumpUntil ([] { return editor_test::openImportDialog() != nullptr; }, 20000))
                  << editor->statusLabel.getText();
              editor_test::openImportDialog()->oneShotButton.triggerClick();
              ASSERT_TRUE (pumpUntil ([this] { return editor->samples.size() == 1 && ! editor->isBusy(); }));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->startNewSession();
        pickTarget (wavTarget);
        editor->wavetableProfileId = 1;
        c.before();
        if (editor->currentExportTargetKey() == "tonverk_wt" && ! editor->samples.empty())
        {
            ASSERT_TRUE (waitForBank());
        }

        c.action();
        pump (50);

        const bool expected = editor->currentExportTargetKey() == "tonverk_wt" && ! editor->samples.empty();
        if (expected)
        {
            ASSERT_TRUE (waitForBank());
        }
        EXPECT_EQ (view().isVisible(), expected);
        EXPECT_EQ (engineWavetable().enabled, expected);
        if (! expected)
        {
            EXPECT_EQ (editor->wavetableSampleIndex, -1);
            continue;
        }

        const int index = editor->wavetableSampleIndex;
        if (! juce::isPositiveAndBelow (index, (int) editor->samples.size()))
        {
            ADD_FAILURE() << "source index " << index << " of " << editor->samples.size();
            continue;
        }
        EXPECT_EQ (view().sourceSampleBox.getNumItems(), (int) editor->samples.size());
        const auto fresh = extractWavetableSourceBank (editor->samples[(size_t) index],
                                                       wavetableExportProfileFor (editor->wavetableProfileId));
        EXPECT_EQ (editor->analysedWavetableBank.samples, fresh.samples);
        const auto shown = buildShownWavetableBank (
            fresh, readWavetableMutationSettings (&view(), editor->wavetableProfileId));
        EXPECT_EQ (editor->wavetableBank.samples, shown.samples);
        EXPECT_EQ (engineWavetable().tables, shown.tableCount);
    }
}

// The "?" beside Mutations has no surface of its own (a fully transparent
// button): in both themes its mark is drawn in the theme's secondary text
// colour on the panel, not swapped to the contrast colour of a surface it
// does not have.
TEST_F (WavetableMode, TheMutationsHelpMarkTakesTheSecondaryTextColourInBothThemes)
{
    enterWith ({ longNote ("pad_c3", 60, true) });
    auto& help = view().mutationsHelpButton;
    ASSERT_TRUE (help.isShowing());
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        editor->onThemeToggle (dark);
        pump (50);
        const auto wanted = juce::Colour (getThemePalette().textSecondary);
        // The button drawn alone: only its mark has ink.
        const auto image = help.createComponentSnapshot (help.getLocalBounds(), false, 1.0f);
        juce::Colour ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > ink.getAlpha())
                    ink = c;
        ASSERT_GT (ink.getAlpha(), 0x80) << "the mark is not drawn";
        EXPECT_LT (std::abs (ink.getRed() - wanted.getRed()) + std::abs (ink.getGreen() - wanted.getGreen())
                       + std::abs (ink.getBlue() - wanted.getBlue()),
                   40)
            << ink.toDisplayString (true) << " instead of " << wanted.toDisplayString (true);
    }
    editor->onThemeToggle (false);
}
