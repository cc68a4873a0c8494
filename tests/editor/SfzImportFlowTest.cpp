// SFZ instruments, SoundFont 2 banks and Logic EXS instruments dropped on the
// editor: the list dialogs that narrow the choice (clicked as a user would),
// cancel and refusal, a folder drop, failures, and the root-note hint after an
// import.
#include "support/ScreenCapture.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "editor/RootNoteHintDialog.h"
#include "editor/SfzArticulationDialog.h"
#include "formats/ExsTestInstrument.h"
#include "support/SoundFont2Builder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using editor_test::pump;
using editor_test::pumpUntil;

// A 48 kHz 24-bit WAV of `audio`.
juce::File writeWavAudio (const juce::File& file, const juce::AudioBuffer<float>& audio,
                          const juce::StringPairArray& metadata = {})
{
    // Callers pass nested paths such as "Samples/leg_c3.wav", and a file output stream does not
    // create missing folders by itself.
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    // The writer takes over the stream only when it is created successfully. Until then the
    // unique_ptr keeps ownership, so a null writer leaks nothing and the release below must stay
    // inside the success branch.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), 48000.0, (unsigned) audio.getNumChannels(), 24, metadata, 0));
    // EXPECT instead of ASSERT, because ASSERT macros return without a value and cannot be used in
    // a function that returns a file. The null check that follows guards the use.
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

// A decaying tone with an optional metadata root note.
juce::File writeWav (const juce::File& file, double frequency, int rootNote = -1)
{
    // Half a second at 48 kHz, long enough for the loop range 100..9999 that writeStrings puts on
    // one of these files.
    constexpr int frames = 24000;
    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0)));

    juce::StringPairArray metadata;
    // Note 0 is a legal MIDI note, so -1 is what stands for "no root note in the file".
    if (rootNote >= 0)
    {
        metadata.set ("MidiUnityNote", juce::String (rootNote));
        metadata.set ("NumSampleLoops", "0");
    }
    return writeWavAudio (file, audio, metadata);
}

// Scans the top-level desktop windows for a visible dialog holding a component of type Content,
// and gives nullptr when there is none. Hidden windows are passed over, since a dismissed dialog
// may still exist for a while. The pointer belongs to the window, so fetch it again after pumping
// messages instead of keeping it past an answer.
template <typename Content>
Content* openDialogContent()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (auto* content = dynamic_cast<Content*> (window->getContentComponent()); content != nullptr && window->isVisible())
                return content;
    return nullptr;
}

// The same scan for alert boxes, which are top-level windows themselves and have no content
// component to look into. The first visible one wins.
juce::AlertWindow* openAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isVisible())
            return alert;
    return nullptr;
}

// Depth-first search by exact button text. Each child is tested before its own descendants, the
// parent itself is not tested, and nullptr means no match.
juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inner = buttonWithText (*child, text))
            return inner;
    }
    return nullptr;
}

// The open list dialog with this title (an answered one may linger a moment).
SfzArticulationDialogComponent* waitForListDialog (const juce::String& title)
{
    // Refreshed on every poll through the reference capture. The title is compared because the
    // articulation and the variant question use the same component type: right after the first is
    // answered, a search by type alone could return the old dialog again.
    SfzArticulationDialogComponent* found = nullptr;
    pumpUntil ([&]
    {
        found = openDialogContent<SfzArticulationDialogComponent>();
        return found != nullptr && found->titleLabel.getText() == title;
    }, 10000);
    return found;
}

// Clicks the option whose button shows `text`.
void clickOption (SfzArticulationDialogComponent& dialog, const juce::String& text)
{
    // Only the option list is searched, so the cancel button cannot match. The text has to be the
    // whole label with its count and the two spaces before it, as in "Legato  (3 regions)".
    auto* button = buttonWithText (dialog.listContent, text);
    ASSERT_NE (button, nullptr) << text;
    // The click is posted to the message loop, so nothing has happened yet when this returns;
    // callers must pump before they look at the result.
    button->triggerClick();
}

// A failed ASSERT in here leaves just this helper. The calling test carries on with its next line.
void saveWindowShot (juce::Component& window, const juce::String& name)
{
    const auto image = editor_test::captureWindowImage (window);
    ASSERT_TRUE (image.isValid());
    ASSERT_TRUE (editor_test::saveTestArtefact (image, name));
}

// Gives each test its own temporary folder and a real editor on the desktop. The tests drop files
// on the editor, answer its dialogs through the helpers above and then read its members directly.
// Everything runs on the message thread, so progress between two steps depends on pumping.
class SfzImportFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testing_support::makeTempFolder ("sfz-flow");
        editor = std::make_unique<MainComponent>();
        editor->setSize (1200, 800);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        // A test may stop at a failed ASSERT with a dialog still open. The windows are closed one
        // at a time until none is found; the pump lets each one go away, as otherwise the next
        // pass would find the same window again.
        for (;;)
        {
            // Looks up the window around the content, because the modal state to end is the
            // window's.
            auto* window = [] () -> juce::DialogWindow*
            {
                if (auto* c = openDialogContent<SfzArticulationDialogComponent>())
                    return c->findParentComponentOfClass<juce::DialogWindow>();
                if (auto* c = openDialogContent<ImportModeDialogComponent>())
                    return c->findParentComponentOfClass<juce::DialogWindow>();
                return nullptr;
            }();
            if (window == nullptr)
                break;
            window->exitModalState (0);
            pump (20);
        }
        if (auto* alert = openAlert())
            alert->exitModalState (0);
        pump (50);
        // Background work has to finish while the editor still exists. If the wait fails, this
        // function returns here and the editor is destroyed with the fixture instead.
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->isBusy(); }));
        editor->removeFromDesktop();
        editor.reset();
        // Comes last, when no editor is left that could still use the settings.
        appProperties().closeFiles();
    }

    // Legato and Staccato by sw_label; Legato has looped and one-shot regions.
    juce::File writeStrings (const juce::String& name)
    {
        // The four files share one pitch and carry no root note, so the roots seen after an import
        // come from pitch_keycenter.
        for (const auto* wav : { "Samples/leg_c3.wav", "Samples/leg_e3.wav", "Samples/leg_g3.wav", "Samples/stc_c3.wav" })
            writeWav (folder.getChildFile (wav), 220.0);
        auto file = folder.getChildFile (name);
        // default_path is put in front of each sample name, so leg_c3.wav is read from
        // Samples/leg_c3.wav. Legato gets one looped and two one-shot regions, which is what makes
        // the editor ask a second question about variants. Staccato has a single region. The
        // sw_last value 36 shows up again in the slug "last_36" that the articulation test
        // expects.
        file.replaceWithText ("<control> default_path=Samples/\n"
                              "<group> sw_label=Legato sw_last=36\n"
                              "<region> sample=leg_c3.wav pitch_keycenter=48 loop_mode=loop_continuous loop_start=100 loop_end=9999\n"
                              "<region> sample=leg_e3.wav pitch_keycenter=52 loop_mode=one_shot\n"
                              "<region> sample=leg_g3.wav pitch_keycenter=55 loop_mode=one_shot\n"
                              "<group> sw_label=Staccato sw_last=37\n"
                              "<region> sample=stc_c3.wav pitch_keycenter=48\n");
        return file;
    }

    // Makes live state and snapshot differ: the snapshot holds root 70 for the second sample, the
    // live set holds 71. An import that wrongly undoes, replaces or records something therefore
    // shows up either in the root or in the snapshot count.
    void giveSetWithHistory()
    {
        editor->samples = { editor_test::silentSample ("Old A.wav", 50), editor_test::silentSample ("Old B.wav", 70) };
        editor->rebuildSampleCards();
        editor->pushUndoSnapshot();
        editor->samples[1].rootNote = 71; // set by hand after the snapshot
        ASSERT_EQ (editor->undoSnapshots.size(), 1u);
    }

    // Counterpart of giveSetWithHistory, to be used only after it. It may be called repeatedly in
    // one test, since it changes nothing.
    void expectSetAndHistoryKept()
    {
        // ASSERT, because the next line indexes the second sample.
        ASSERT_EQ (editor->samples.size(), 2u);
        EXPECT_EQ (editor->samples[1].rootNote, 71);
        EXPECT_EQ (editor->undoSnapshots.size(), 1u);
        // A flag left on after a cancel or a refusal would mean the editor still believes an
        // import is being prepared.
        EXPECT_FALSE (editor->importPreparing.load());
        EXPECT_TRUE (editor->canUndo());
    }

    // Three presets, each over its own looped sample at root 60, 64 and 67.
    juce::File writeBank (const juce::String& name)
    {
        using B = SoundFont2Builder;
        // Sample, instrument and preset number i refer to each other by index, so the three lists
        // must be filled in the same order.
        B bank;
        const juce::StringArray presets { "Bass", "Choir", "Drum" };
        for (int i = 0; i < presets.size(); ++i)
        {
            std::vector<juce::int16> points;
            for (int f = 0; f < 4800; ++f)
                points.push_back ((juce::int16) (8000.0 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * f / 48000.0)));
            // The root works out as 60 for i = 0, 60 + 4 = 64 for i = 1 and 60 + 2 * 7 / 2 = 67
            // for i = 2. Distinct roots let a test tell from the imported sample which preset was
            // read.
            bank.samples.push_back (B::sample (presets[i] + " C", points, 1000, 4000, 48000, 60 + (i == 1 ? 4 : i * 7 / 2)));
            // In the SoundFont 2 format generator 54 is the sample mode, where 1 means a
            // continuous loop, and 53 is the sample index. The sample index has to close an
            // instrument zone, so the order of the two matters.
            bank.instruments.push_back (B::header (presets[i], { { B::gen (54, 1), B::gen (53, i) } }));
            // Generator 41 names the instrument a preset zone plays, and it has to be the last one
            // in that zone.
            bank.presets.push_back (B::header (presets[i], { { B::gen (41, i) } }, i));
        }
        return bank.writeTo (folder.getChildFile (name));
    }

    // Groups Legato:Forte (20 zones, velocity 64..127), Legato:MF (20 zones,
    // 0..63) and Staccato (30 zones), all cut from one generated WAV.
    juce::File writeExsStrings (const juce::String& name, bool withSamples = true)
    {
        constexpr int sliceFrames = 4800;
        if (withSamples)
        {
            // One slice for each zone: 20 + 20 + 30 = 70. Changing the zone counts below means
            // changing this number too.
            constexpr int frames = 70 * sliceFrames;
            juce::AudioBuffer<float> audio (1, frames);
            // The modulo restarts the decay at every slice border, so each slice begins at full
            // level and fades like a separate note.
            for (int i = 0; i < frames; ++i)
                audio.setSample (0, i, (float) (0.5 * std::exp (-(i % sliceFrames) / 2000.0)
                                                * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / 48000.0)));
            writeWavAudio (folder.getChildFile ("Strings Pool.wav"), audio);
        }

        exs_test::Instrument instrument;
        instrument.add (exs_test::Sample (0, "Strings Pool.wav"));
        // The two Legato groups share the name before the colon and split the velocity range at
        // 64. The chooser is expected to offer them as one articulation with two layers.
        instrument.add (exs_test::Group (1, "Legato:Forte", 64, 127));
        instrument.add (exs_test::Group (2, "Legato:MF", 0, 63));
        instrument.add (exs_test::Group (3, "Staccato"));
        juce::uint32 id = 0;
        // The id runs on across the groups and is also the slice number. Legato:Forte takes slices
        // 0..19, Legato:MF 20..39 and Staccato 40..69, so an imported slice reveals its group by
        // its start position.
        for (const auto& [group, count] : { std::pair<juce::uint32, int> { 1, 20 }, { 2, 20 }, { 3, 30 } })
            for (int k = 0; k < count; ++k, ++id)
            {
                exs_test::Zone z;
                z.id = id;
                z.group = group;
                // Keys start at 40 again in every group, so the two Legato layers cover the same
                // keys 40..59 and differ only in velocity and slice.
                z.root = z.keyLow = z.keyHigh = 40 + k;
                z.start = id * sliceFrames;
                // The last frame of the slice itself: zone 0 spans 0..4799 and zone 1 begins at
                // 4800, so neighbours share no frame.
                z.end = z.start + sliceFrames - 1;
                instrument.add (z);
            }
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (instrument.write (file));
        return file;
    }

    // Drops the item, imports as one-shots and lists the set as "name@root, ...".
    juce::String dropAndImportAsOneShot (const juce::File& item)
    {
        // Failures come back as text in brackets, since ASSERT is not possible in a function that
        // returns a string. The caller's comparison then fails and prints which step was not
        // reached.
        editor->filesDropped ({ item.getFullPathName() }, 10, 10);
        if (! pumpUntil ([] { return openDialogContent<ImportModeDialogComponent>() != nullptr; }, 10000))
            return "(no import dialog)";
        openDialogContent<ImportModeDialogComponent>()->oneShotButton.triggerClick();
        // Relies on the set being empty before the drop. With samples already present the first
        // half of the condition would hold at once and prove nothing about the import.
        if (! pumpUntil ([this] { return ! editor->samples.empty() && ! editor->isBusy(); }))
            return "(import did not finish)";

        juce::StringArray names;
        for (const auto& s : editor->samples)
            names.add (s.fileName + "@" + juce::String (s.rootNote));
        return names.joinIntoString (", ");
    }

    juce::File folder;
    // Held by pointer so that TearDown can destroy the editor at a chosen point, after the dialogs
    // are gone and before the settings are closed.
    std::unique_ptr<MainComponent> editor;
};
} // namespace

// Three groups turn into two options, as Legato:Forte and Legato:MF are merged into one entry of
// 20 + 20 = 40 zones. The import must then bring in both layers and nothing of Staccato.
TEST_F (SfzImportFlow, ExsArticulationChooserImportsBothVelocityLayersOfTheChoice)
{
    const auto exs = writeExsStrings ("Strings.exs");
    editor->filesDropped ({ exs.getFullPathName() }, 10, 10);

    auto* chooser = waitForListDialog ("Multiple EXS articulations");
    ASSERT_NE (chooser, nullptr);
    auto* window = chooser->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "EXS-Import");
    EXPECT_TRUE (chooser->messageLabel.getText().endsWith ("\n\nEXS: Strings.exs"));
    ASSERT_EQ (chooser->optionButtons.size(), 2);
    EXPECT_EQ (chooser->optionButtons[0]->getButtonText(), "Legato (2 Velocity Layers)  (40 zones)");
    EXPECT_EQ (chooser->optionButtons[1]->getButtonText(), "Staccato  (30 zones)");
    // The preparing phase has to be over while the question is open, since the answer may take any
    // length of time.
    EXPECT_FALSE (editor->importPreparing.load());
    pump (300);
    saveWindowShot (*window, "exs-articulation-chooser");

    clickOption (*chooser, "Legato (2 Velocity Layers)  (40 zones)");
    ASSERT_TRUE (pumpUntil ([] { return openDialogContent<ImportModeDialogComponent>() != nullptr; }, 20000));
    EXPECT_TRUE (editor->pendingExsPath.isEmpty()); // used up
    openDialogContent<ImportModeDialogComponent>()->oneShotButton.triggerClick();

    // Sample count and busy state are awaited together: the count shows that the zones arrived,
    // the busy state that no work on them is still running.
    ASSERT_TRUE (pumpUntil ([this] { return editor->samples.size() == 40 && ! editor->isBusy(); }));
    EXPECT_EQ (editor->cards.size(), 40u);
    int loud = 0, soft = 0;
    for (const auto& s : editor->samples)
    {
        EXPECT_TRUE (s.importExsSource);
        // Staccato starts at slice 40, which is frame 40 * 4800 = 192000, so any start below that
        // belongs to one of the Legato groups.
        EXPECT_LT (s.importExsSliceStartInSource, 40 * 4800); // no staccato slice
        // The velocity recorded for a sample is the top of its group's range, 127 for 64..127 and
        // 63 for 0..63. Twenty of each shows that neither layer was dropped or counted twice.
        loud += s.autosampleVelocity == 127 ? 1 : 0;
        soft += s.autosampleVelocity == 63 ? 1 : 0;
    }
    EXPECT_EQ (loud, 20);
    EXPECT_EQ (soft, 20);
    pump (300);
    saveWindowShot (*editor, "exs-imported-legato");
}

TEST_F (SfzImportFlow, ExsChoiceRefusalCancelAndMissingSamplesKeepTheSetAndItsHistory)
{
    giveSetWithHistory();
    const auto exs = writeExsStrings ("Strings.exs");
    const auto other = writeExsStrings ("Other.exs");

    // Two instruments that need a choice: refused, nothing read.
    editor->filesDropped ({ exs.getFullPathName(), other.getFullPathName() }, 10, 10);
    // Gives a chooser time to open, so that finding none afterwards means something.
    pump (200);
    EXPECT_EQ (openDialogContent<SfzArticulationDialogComponent>(), nullptr);
    EXPECT_EQ (editor->statusLabel.getText(), "EXS import: multiple .exs files dropped at once. Please import one file "
                                              "at a time so an articulation can be chosen.");
    expectSetAndHistoryKept();

    // Cancel in the chooser.
    editor->filesDropped ({ exs.getFullPathName() }, 10, 10);
    auto* chooser = waitForListDialog ("Multiple EXS articulations");
    ASSERT_NE (chooser, nullptr);
    // The wait that follows is on the status text, because the click is handled later by the
    // message loop.
    chooser->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return editor->statusLabel.getText() == "EXS import cancelled."; }, 10000));
    EXPECT_TRUE (editor->pendingExsPath.isEmpty());
    EXPECT_TRUE (editor->pendingExsGroups.isEmpty());
    expectSetAndHistoryKept();

    // Every sample missing: the box names them, the set stays.
    const auto lonely = testing_support::makeTempFolder ("exs-missing").getChildFile ("Lonely.exs");
    exs_test::Instrument instrument;
    instrument.add (exs_test::Sample (0, "Gone C3.wav")).add (exs_test::Sample (1, "Gone D3.wav"));
    // The first zone keeps its defaults and plays sample 0. The second needs its own id and sample
    // index, so that both missing files are referenced and the message can say "2 of 2".
    exs_test::Zone a, b;
    b.id = 1;
    b.sampleIndex = 1;
    instrument.add (a).add (b);
    ASSERT_TRUE (instrument.write (lonely));
    editor->filesDropped ({ lonely.getFullPathName() }, 10, 10);
    ASSERT_TRUE (pumpUntil ([] { return openAlert() != nullptr; }, 10000));
    auto* alert = openAlert();
    EXPECT_EQ (alert->getName(), "EXS import failed");
    // The box's accessible description is its title, ". " and its message.
    const auto message = alert->getDescription().fromFirstOccurrenceOf ("EXS import failed. ", false, false);
    EXPECT_TRUE (message.startsWith ("EXS \"Lonely.exs\": 2 of 2 referenced samples not found")) << message;
    EXPECT_TRUE (message.endsWith ("(e.g. Gone C3.wav, Gone D3.wav)")) << message;
    // The status line must repeat the box's message word for word, so it can still be read after
    // the box is closed.
    EXPECT_EQ (editor->statusLabel.getText(), message);
    // With no sample found there is nothing to import, so the question about the import mode must
    // not appear.
    EXPECT_EQ (openDialogContent<ImportModeDialogComponent>(), nullptr);
    pump (300);
    saveWindowShot (*alert, "exs-import-failed");
    alert->exitModalState (0);
    pump (50);
    expectSetAndHistoryKept();
}

// Follows one preset through both dialogs and checks at each stage that the old set survives until
// the import is done. After that the chosen preset stands alone, and the playback source must have
// moved to it as well.
TEST_F (SfzImportFlow, SoundFontPresetChooserImportsTheChosenPresetInPlaceOfTheSet)
{
    giveSetWithHistory();
    const auto bank = writeBank ("Ensemble.sf2");
    editor->filesDropped ({ bank.getFullPathName() }, 10, 10);

    auto* chooser = waitForListDialog ("Choose a SoundFont preset");
    ASSERT_NE (chooser, nullptr);
    auto* window = chooser->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "SF2 import");
    EXPECT_TRUE (chooser->messageLabel.getText().endsWith ("\n\nSF2: Ensemble.sf2"));
    ASSERT_EQ (chooser->optionButtons.size(), 3);
    // The noun is not adapted to the number, so a single zone reads "1 zones". The click below
    // needs exactly this text.
    EXPECT_EQ (chooser->optionButtons[1]->getButtonText(), "Choir  (1 zones)");
    EXPECT_FALSE (editor->importPreparing.load());
    expectSetAndHistoryKept();
    pump (300);
    saveWindowShot (*window, "sf2-preset-chooser");

    clickOption (*chooser, "Choir  (1 zones)");
    ASSERT_TRUE (pumpUntil ([] { return openDialogContent<ImportModeDialogComponent>() != nullptr; }, 10000));
    EXPECT_EQ (editor->pendingSf2PresetIndex, -1); // used up
    // Nothing changes before the import completes.
    EXPECT_EQ (editor->samples.size(), 2u);
    EXPECT_EQ (editor->undoSnapshots.size(), 1u);
    // With this choice the two old samples are replaced: the next wait expects one sample, not
    // three.
    openDialogContent<ImportModeDialogComponent>()->keepExistingButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([this] { return editor->samples.size() == 1 && ! editor->isBusy(); }));
    const auto& s = editor->samples[0];
    EXPECT_EQ (s.format, "sf2");
    EXPECT_EQ (s.rootNote, 64);
    // The group id is the bank's full path, the preset's index and its name, joined by bars. Choir
    // is the second preset, hence index 1.
    EXPECT_EQ (s.importSf2PresetGroupId, bank.getFullPathName() + "|1|Choir");
    EXPECT_EQ (editor->cards.size(), 1u);
    // The playback source's fields are guarded by this mutex and must be read under it. The lock
    // is released when the test body ends, before TearDown waits for the editor and destroys it.
    std::lock_guard<std::mutex> lock (editor->playbackEngine.source.mutex);
    EXPECT_EQ (editor->playbackEngine.source.activePresetGroupId, s.importSf2PresetGroupId);
    // The source has to point at the editor's own list, not at a copy, so pointer identity is
    // compared.
    EXPECT_EQ (editor->playbackEngine.source.liveSamples, &editor->samples);
}

// Three ways for a SoundFont drop to end without an import, run in sequence on one editor. Each
// must leave the state clean enough for the next drop to open its chooser normally.
TEST_F (SfzImportFlow, SoundFontCancelOrRefusalKeepsTheSetAndItsHistory)
{
    giveSetWithHistory();
    const auto bank = writeBank ("Ensemble.sf2");

    // Cancel in the preset chooser.
    editor->filesDropped ({ bank.getFullPathName() }, 10, 10);
    auto* chooser = waitForListDialog ("Choose a SoundFont preset");
    ASSERT_NE (chooser, nullptr);
    chooser->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return editor->statusLabel.getText() == "SF2 import cancelled."; }, 10000));
    EXPECT_TRUE (editor->pendingSf2Path.isEmpty());
    expectSetAndHistoryKept();

    // Cancel in the import mode dialog after a preset was chosen.
    editor->filesDropped ({ bank.getFullPathName() }, 10, 10);
    chooser = waitForListDialog ("Choose a SoundFont preset");
    ASSERT_NE (chooser, nullptr);
    clickOption (*chooser, "Drum  (1 zones)");
    ASSERT_TRUE (pumpUntil ([] { return openDialogContent<ImportModeDialogComponent>() != nullptr; }, 10000));
    openDialogContent<ImportModeDialogComponent>()->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openDialogContent<ImportModeDialogComponent>() == nullptr; }, 10000));
    // The dialog disappearing does not prove that the editor is finished, so the busy state is
    // awaited separately, and the pump after it lets late messages run before the set is checked.
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->isBusy(); }));
    pump (100);
    expectSetAndHistoryKept();

    // A second bank of several presets in the same drop is refused.
    const auto second = writeBank ("Second.sf2");
    editor->filesDropped ({ bank.getFullPathName(), second.getFullPathName() }, 10, 10);
    EXPECT_EQ (openDialogContent<SfzArticulationDialogComponent>(), nullptr);
    // Read without pumping: the refusal is expected to be complete by the time filesDropped
    // returns.
    EXPECT_EQ (editor->statusLabel.getText(),
               "Multiple SoundFonts dropped. Please import one .sf2 at a time when it contains multiple presets.");
    expectSetAndHistoryKept();
}

// Walks through all three SFZ questions: articulation, variant, import mode. From the four regions
// Legato leaves three, and the one-shot variant leaves the two at roots 52 and 55.
TEST_F (SfzImportFlow, ArticulationAndVariantDialogsImportOnlyTheChosenRegions)
{
    const auto sfz = writeStrings ("Strings.sfz");
    editor->filesDropped ({ sfz.getFullPathName() }, 10, 10);

    // The preparing state ended before the question: nothing is left behind.
    EXPECT_FALSE (editor->importPreparing.load());
    auto* articulations = openDialogContent<SfzArticulationDialogComponent>();
    ASSERT_NE (articulations, nullptr);
    auto* window = articulations->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "SFZ import");
    EXPECT_EQ (articulations->titleLabel.getText(), "Multiple articulations detected");
    EXPECT_TRUE (articulations->messageLabel.getText().endsWith ("\n\nSFZ: Strings.sfz"));
    ASSERT_EQ (articulations->optionButtons.size(), 2);
    EXPECT_EQ (articulations->optionButtons[0]->getButtonText(), "Legato  (3 regions)");
    EXPECT_EQ (articulations->optionButtons[1]->getButtonText(), "Staccato  (1 regions)");
    EXPECT_EQ (articulations->getWidth(), 640);
    // 200 pixels of fixed height plus 44 for each row, so 288 for two options.
    EXPECT_EQ (articulations->getHeight(), 200 + 2 * 44);
    pump (300);
    saveWindowShot (*window, "sfz-articulation-dialog");

    clickOption (*articulations, "Legato  (3 regions)");
    // Found by title, because the answered articulation dialog may still be on screen.
    auto* variants = waitForListDialog ("Multiple variants detected");
    ASSERT_NE (variants, nullptr);
    // The first answer is kept in lower case as a slug until the second question has been
    // answered.
    EXPECT_EQ (editor->pendingSfzArticulation, "legato");
    // Covers leg_e3 and leg_g3, the regions with loop_mode=one_shot; the looped leg_c3 must stay
    // out.
    clickOption (*variants, "Short (one Shot)  (2 regions)");

    ASSERT_TRUE (pumpUntil ([] { return openDialogContent<ImportModeDialogComponent>() != nullptr; }, 10000));
    EXPECT_TRUE (editor->pendingSfzPath.isEmpty()); // used up
    openDialogContent<ImportModeDialogComponent>()->oneShotButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([this] { return editor->samples.size() == 2 && ! editor->isBusy(); }));
    EXPECT_EQ (editor->samples[0].fileName, "leg_e3.wav");
    EXPECT_EQ (editor->samples[0].rootNote, 52);
    EXPECT_EQ (editor->samples[1].fileName, "leg_g3.wav");
    // The slug stored with a sample comes from the key switch sw_last=36, not from the label
    // "legato" used while choosing.
    for (const auto& s : editor->samples)
        EXPECT_EQ (s.importSfzArticulationSlug, "last_36");
}

TEST_F (SfzImportFlow, CancelAndEscapeKeepTheSetAndItsHistory)
{
    giveSetWithHistory();
    const auto sfz = writeStrings ("Strings.sfz");
    editor->filesDropped ({ sfz.getFullPathName() }, 10, 10);

    // Cancel in the second question clears every pending choice.
    auto* articulations = openDialogContent<SfzArticulationDialogComponent>();
    ASSERT_NE (articulations, nullptr);
    // Goes on to the second question first, so that both the path and the articulation are pending
    // when the cancel arrives.
    clickOption (*articulations, "Legato  (3 regions)");
    auto* variants = waitForListDialog ("Multiple variants detected");
    ASSERT_NE (variants, nullptr);
    variants->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return editor->statusLabel.getText() == "SFZ import cancelled."; }, 10000));
    EXPECT_TRUE (editor->pendingSfzPath.isEmpty() && editor->pendingSfzArticulation.isEmpty());
    expectSetAndHistoryKept();

    // Escape closes the window without an answer and leaves nothing running.
    editor->filesDropped ({ sfz.getFullPathName() }, 10, 10);
    auto* dialog = openDialogContent<SfzArticulationDialogComponent>();
    ASSERT_NE (dialog, nullptr);
    auto* window = dialog->findParentComponentOfClass<juce::DialogWindow>();
    // Called through the Component base class, where keyPressed is public. The call is virtual, so
    // the window's own handling still runs.
    EXPECT_TRUE (static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([] { return openDialogContent<SfzArticulationDialogComponent>() == nullptr; }, 10000));
    pump (100);
    // Escape brings no answer at all, so this checks that the editor does not depend on one to
    // leave its set and flags in order.
    expectSetAndHistoryKept();

    // Two such files at once are refused.
    const auto second = writeStrings ("Strings 2.sfz");
    editor->filesDropped ({ sfz.getFullPathName(), second.getFullPathName() }, 10, 10);
    EXPECT_EQ (openDialogContent<SfzArticulationDialogComponent>(), nullptr);
    EXPECT_EQ (editor->statusLabel.getText(),
               "Multiple articulations detected in SFZ. Please import one SFZ at a time to choose an articulation.");
    expectSetAndHistoryKept();
}

TEST_F (SfzImportFlow, AFolderDropImportsEachSampleOnce)
{
    auto kit = folder.getChildFile ("Kit");
    writeWav (kit.getChildFile ("Samples/Kick C1.wav"), 60.0);
    writeWav (kit.getChildFile ("Samples/Snare D1.wav"), 200.0);
    writeWav (kit.getChildFile ("Extra E2.wav"), 300.0); // not in the instrument
    // Case and slash direction deliberately differ from the files on disk: "samples/KICK C1.wav"
    // has to find "Samples/Kick C1.wav", and a backslash has to work as a separator. The expected
    // names use the spelling on disk.
    kit.getChildFile ("Kit.sfz").replaceWithText ("<region> sample=samples/KICK C1.wav key=36\n"
                                                  "<region> sample=Samples\\Snare D1.wav key=38\n"
                                                  "<region> sample=Samples/Snare D1.wav key=40\n");
    const auto names = dropAndImportAsOneShot (kit);
    // Two regions share the snare; the plain route adds only the extra file.
    const juce::StringArray expected { "Kick C1.wav@36", "Snare D1.wav@38", "Snare D1.wav@40", "Extra E2.wav@52" };
    // Roots 36, 38 and 40 come from key=, and 40 wins over the D1 in the snare's file name. The
    // extra file has no region, so its root is read from its name: E2 is 52 when C3 is 60.
    EXPECT_EQ (names, expected.joinIntoString (", "));
}

TEST_F (SfzImportFlow, AnExsFolderDropImportsEachSampleOnce)
{
    auto keys = folder.getChildFile ("Keys");
    writeWav (keys.getChildFile ("Samples/Key C3.wav"), 262.0);
    writeWav (keys.getChildFile ("Samples/Key D3.wav"), 294.0);
    writeWav (keys.getChildFile ("Extra E2.wav"), 165.0); // not in the instrument
    exs_test::Instrument instrument;
    // The second name has no folder and different case, so joining it to the instrument's folder
    // does not lead to "Samples/Key D3.wav".
    instrument.add (exs_test::Sample (0, "Samples\\Key C3.wav")).add (exs_test::Sample (1, "key d3.WAV"));
    exs_test::Zone c, d;
    // The first zone stays at its defaults, sample 0 and root 60. This one gets a distinct id, the
    // second sample and root 62.
    d.id = d.sampleIndex = 1;
    d.root = 62;
    instrument.add (c).add (d);
    ASSERT_TRUE (instrument.write (keys.getChildFile ("Keys.exs")));

    const auto names = dropAndImportAsOneShot (keys);
    // The second sample is found through the folder index; the plain route
    // adds only the extra file.
    const juce::StringArray expected { "Extra E2.wav@52", "Key C3.wav@60", "Key D3.wav@62" };
    // The expected list is in ascending root order, 52, 60, 62, so the extra file comes first
    // although it is not part of the instrument.
    EXPECT_EQ (names, expected.joinIntoString (", "));
}

TEST_F (SfzImportFlow, RootNoteHintReRootsOnlyThatImportAndCanBeUndone)
{
    giveSetWithHistory();
    // G2 would be 55, while this sample's root is 50. If the hint were applied to the whole set
    // instead of just the new import, the check further down would see 55.
    editor->samples[0].fileName = "Old G2.wav"; // a name with a pitch, root set by hand
    juce::Array<juce::File> wavs;
    // The metadata says 60 for all three while the names say 46, 48 and 51. This contradiction is
    // what brings up the hint.
    for (const auto* name : { "Whistle A#1.wav", "Whistle C2.wav", "Whistle D#2.wav" })
        wavs.add (writeWav (folder.getChildFile (name), 440.0, 60));
    editor->importFiles (wavs);
    ASSERT_TRUE (pumpUntil ([] { return openDialogContent<ImportModeDialogComponent>() != nullptr; }, 10000));
    openDialogContent<ImportModeDialogComponent>()->oneShotButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([] { return openAlert() != nullptr; }));
    auto* alert = openAlert();
    EXPECT_EQ (alert->getName(), rootNoteHintTitle());
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->isBusy(); }));
    ASSERT_EQ (editor->samples.size(), 5u);
    // Measured after the import, so that whatever the import itself recorded is already counted
    // and the click can be held to exactly one more step.
    const auto undoDepth = editor->undoSnapshots.size();
    auto* use = buttonWithText (*alert, "Use filenames");
    ASSERT_NE (use, nullptr);
    use->triggerClick();

    ASSERT_TRUE (pumpUntil ([this] { return editor->statusLabel.getText().startsWith ("Applied root notes"); }, 10000));
    EXPECT_EQ (editor->statusLabel.getText(), "Applied root notes from 3 file name(s).");
    // Keyed by name because applying the roots re-sorts the set and makes indices useless. A
    // missing name yields 0 and fails its check.
    std::map<juce::String, int> roots;
    for (const auto& s : editor->samples)
        roots[s.fileName] = s.rootNote;
    // With C3 at 60, C1 is 36 and A#1 lies ten semitones above it at 46. C2 is 48 and D#2 is 51.
    EXPECT_EQ (roots["Whistle A#1.wav"], 46);
    EXPECT_EQ (roots["Whistle C2.wav"], 48);
    EXPECT_EQ (roots["Whistle D#2.wav"], 51);
    EXPECT_EQ (roots["Old G2.wav"], 50); // not part of that import
    EXPECT_EQ (roots["Old B.wav"], 71);
    EXPECT_EQ (editor->samples.front().fileName, "Whistle A#1.wav"); // re-sorted
    EXPECT_EQ (editor->cards.size(), 5u);

    ASSERT_EQ (editor->undoSnapshots.size(), undoDepth + 1);
    // One undo has to bring back the metadata root 60 on all three files together.
    editor->undo();
    for (const auto& s : editor->samples)
    {
        if (s.fileName.startsWith ("Whistle"))
        {
            EXPECT_EQ (s.rootNote, 60) << s.fileName;
        }
    }
}

TEST_F (SfzImportFlow, UseFilenamesWaitsWhileALoopJobRuns)
{
    editor->samples = { editor_test::silentSample ("Pad D3.wav", 60), editor_test::silentSample ("Pad A2.wav", 60) };
    editor->rebuildSampleCards();
    // Samples are addressed by identity rather than by index, so the request stays valid even if
    // the set is re-ordered before it is carried out.
    const std::set<juce::uint64> identities { editor->samples[0].jobIdentity, editor->samples[1].jobIdentity };

    // Just the flag is set and no job runs, which lets the test decide exactly when the "job"
    // ends.
    editor->findLoopRunning = true;
    editor->applyRootNotesFromFileNames (identities);
    // Enough message time for a request that ignored the flag to have been carried out.
    pump (500);
    // The running job's indices stay valid: nothing moved.
    EXPECT_EQ (editor->samples[0].fileName, "Pad D3.wav");
    EXPECT_EQ (editor->samples[0].rootNote, 60);

    editor->findLoopRunning = false;
    // Waiting for 57 at the front covers two things at once: A2 received its root, and the set was
    // re-sorted, since "Pad D3.wav" with its 62 stood first before.
    ASSERT_TRUE (pumpUntil ([this] { return editor->samples[0].rootNote == 57; }, 10000));
    EXPECT_EQ (editor->samples[0].fileName, "Pad A2.wav");
    EXPECT_EQ (editor->samples[1].rootNote, 62);
    EXPECT_EQ (editor->statusLabel.getText(), "Applied root notes from 2 file name(s).");
}

TEST_F (SfzImportFlow, ListDialogSizeTextsAndRows)
{
    SfzArticulationDialogComponent empty ("T", "M", "SFZ", "x.sfz", {}, "regions", {});
    EXPECT_EQ (empty.getWidth(), 640);
    EXPECT_EQ (empty.getHeight(), 244); // one row reserved

    SfzOptionList many;
    // Counts run from 24 down to -5, so the label is also checked with zero and negative numbers.
    // The names cover a known abbreviation, "leg", which becomes "Legato", and separators, where
    // "short_release-1" becomes "Short Release 1".
    for (int i = 0; i < 30; ++i)
        many.emplace_back (i == 0 ? juce::String ("leg") : "short_release-" + juce::String (i), 24 - i);
    // Declared before the dialog, whose callback writes to it by reference, so that it outlives
    // the dialog.
    std::optional<SfzArticulationSelection> chosen;
    SfzArticulationDialogComponent dialog ("T", "M", "SFZ", "x.sfz", many, "regions",
                                           [&chosen] (SfzArticulationSelection s) { chosen = s; });
    const int userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getHeight();
    // Thirty rows would need 200 + 1320 = 1520 pixels. The height is capped at the usable screen
    // height less 120, but the cap does not fall below 400: a usable height of 1040 gives 920, and
    // one of 500 gives 400.
    EXPECT_EQ (dialog.getHeight(), juce::jmin (200 + 44 * 30, juce::jmax (400, userArea - 120)));
    EXPECT_EQ (dialog.optionButtons[0]->getButtonText(), "Legato  (24 regions)");
    EXPECT_EQ (dialog.optionButtons[1]->getButtonText(), "Short Release 1  (23 regions)");
    EXPECT_EQ (dialog.optionButtons[29]->getButtonText(), "Short Release 29  (-5 regions)");
    EXPECT_EQ (dialog.optionButtons[2]->getY() - dialog.optionButtons[1]->getY(), 44);
    EXPECT_GT (dialog.listContent.getHeight(), dialog.listViewport.getHeight()); // the list scrolls

    dialog.optionButtons[1]->triggerClick();
    EXPECT_FALSE (chosen.has_value()); // posted
    ASSERT_TRUE (pumpUntil ([&] { return chosen.has_value(); }, 10000));
    // The index is the position in the option list passed in, counted from 0.
    EXPECT_EQ (chosen->index, 1);
    dialog.cancelButton.triggerClick(); // the first answer was the only one
    // The cancel click is posted as well. Without this pump the last check would run before the
    // click was handled and could not fail.
    pump (50);
    EXPECT_EQ (chosen->index, 1);
}
