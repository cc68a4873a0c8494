// Tonverk maps dropped on the editor: the loop question and its answers, the
// hand-off to the autosample import, failures and a window closed by Escape.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/TonverkImportModeDialog.h"
#include "import/ImportFileList.h"
#include "import/TonverkImportRoute.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using editor_test::pump;
using editor_test::pumpUntil;

// A quarter of a second at the 48000 Hz used below, so the twelve tones fill 144000 frames, or
// three seconds.
constexpr int sliceFrames = 12000;

// Twelve decaying tones, one after the other.
void writeSliceSource (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> audio (1, 12 * sliceFrames);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Restarts at each slice, so frame 12000 has t = 0 and begins a new attack. By the end of
        // a slice the level has decayed from 0.6 to about 0.005, and 220 Hz completes exactly 55
        // cycles, so neighbouring tones meet near silence.
        const int t = i % sliceFrames;
        audio.setSample (0, i, (float) (0.6 * std::exp (-t / 2500.0)
                                        * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t / 48000.0)));
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    // A failed ASSERT leaves only this helper; SetUp carries on with its next line.
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// Notes 48, 60 and 72, each in a loud and a soft layer of two round robins,
// cut from one recording the map names by a path that no longer fits.
juce::String slicedMap (const juce::String& sample)
{
    juce::String text = "name = 'Tonverk Keys'\n";
    // Runs on across notes and layers and is never reset, so each of the 3 * 2 * 2 = 12 slots gets
    // its own stretch of the recording. Note 60, velocity 0.5, second round robin is slice 4 + 2 +
    // 1 = 7: trim-start 84000, trim-end 93000. The last 3000 frames of each slice stay unused.
    int slice = 0;
    for (int pitch : { 48, 60, 72 })
    {
        text << "\n[[key-zones]]\npitch = " << pitch << "\n";
        for (const char* velocity : { "1.0", "0.5" })
        {
            text << "\n[[key-zones.velocity-layers]]\nvelocity = " << velocity << "\n";
            for (int rr = 0; rr < 2; ++rr, ++slice)
                text << "\n[[key-zones.velocity-layers.sample-slots]]\nsample = '" << sample << "'\ntrim-start = "
                     << slice * sliceFrames << "\ntrim-end = " << slice * sliceFrames + 9000 << "\n";
        }
    }
    return text;
}

// Looks at direct children only and returns the first button whose text matches exactly, or null
// if there is none.
juce::Button* buttonWithTextInTonverkImportFlow (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

TonverkImportModeDialogComponent* openTonverkDialog()
{
    return editor_test::openDialogContent<TonverkImportModeDialogComponent>();
}

// Gives each test its own home folder, a real editor window and a drop folder holding one map, its
// recording and some files the map doesn't mention. Dialogs and imports run through the message
// loop, so tests pump it and wait for a state instead of expecting results at once.
class TonverkImportFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        freshHome = std::make_unique<editor_test::FreshHome> ("tonverk-home");
        home = freshHome->folder;
        // Also sets `editor`, which the tests use directly while the window is open.
        window = editor_test::showEditorWindow (editor);
        pump (200);

        drop = home.getChildFile ("Drop");
        writeSliceSource (drop.getChildFile ("audio/Keys.wav"));
        // Decoys: these two recordings and the .sfz lie in the dropped folder but don't belong to
        // the map, so an import that simply took all audio would bring in too many samples.
        writeSliceSource (drop.getChildFile ("unrelated one.wav"));
        writeSliceSource (drop.getChildFile ("more/unrelated two.wav"));
        drop.getChildFile ("other.sfz").replaceWithText ("<region> sample=unrelated one.wav\n");
        // The map's path differs from the real audio/Keys.wav in folder and in letter case, so the
        // recording has to be found by its name alone, ignoring case.
        drop.getChildFile ("Keys.elmulti").replaceWithText (slicedMap ("/Volumes/Tonverk/Samples/KEYS.wav"));
    }

    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave its dialog open. Each round ends one
        // modal state and pumps so the window can go away before the next look.
        while (auto* dialog = openTonverkDialog())
        {
            dialog->findParentComponentOfClass<juce::DialogWindow>()->exitModalState (0);
            pump (20);
        }
        // Waits for running import work before the window and then the folders are removed, since
        // that work may still use both.
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->isBusy(); }));
        window.reset();
        pump (50);
        freshHome.reset();
        home.deleteRecursively();
    }

    // Drops the whole folder and waits for the loop question. The result is null if no dialog
    // appears in time, so callers assert on it before use.
    TonverkImportModeDialogComponent* dropFolder()
    {
        editor->importFiles (collectImportableFiles ({ drop }));
        TonverkImportModeDialogComponent* dialog = nullptr;
        pumpUntil ([&] { return (dialog = openTonverkDialog()) != nullptr; }, 10000);
        return dialog;
    }

    // Declared before the window so that it is destroyed after it, even when TearDown stops early.
    std::unique_ptr<editor_test::FreshHome> freshHome;
    juce::File home, drop;
    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* editor = nullptr;
};
} // namespace

TEST (TonverkImportModeDialog, ButtonsSendTheirSelection)
{
    struct Case
    {
        std::vector<const char*> clicks;
        // As the cases show, mode 0 is a new loop, 1 is one shot and -1 is cancel; algorithm 0 is
        // Flux, 1 is X-ray and 2 is Helix. One shot and cancel report 2 whatever was marked
        // before: X-ray then Cancel gives -1, 2.
        int mode, algorithm;
    };
    const Case cases[] = {
        { { "Find New Loop" }, 0, 2 },
        { { "X-ray", "Find New Loop" }, 0, 1 },
        { { "X-ray", "Flux", "Find New Loop" }, 0, 0 },
        { { "Flux", "One Shot" }, 1, 2 },
        { { "X-ray", "Cancel" }, -1, 2 },
        { { "Cancel", "Find New Loop" }, -1, 2 }, // only the first choice counts
    };
    for (const auto& c : cases)
    {
        // Collects the answers in a list instead of keeping the last one, so a second callback
        // from the same dialog shows up as a wrong size.
        std::vector<TonverkImportSelection> chosen;
        TonverkImportModeDialogComponent dialog ([&] (TonverkImportSelection s) { chosen.push_back (s); }, true);
        EXPECT_TRUE (dialog.helixButton.getToggleState());
        EXPECT_EQ (dialog.helixButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a7bd5));
        for (const auto* text : c.clicks)
            buttonWithTextInTonverkImportFlow (dialog, text)->triggerClick();
        // triggerClick only posts the click; the buttons act in posted order once messages are
        // pumped.
        pump (50);
        ASSERT_EQ (chosen.size(), 1u) << c.clicks.back();
        EXPECT_EQ (chosen[0].mode, c.mode) << c.clicks.front();
        EXPECT_EQ (chosen[0].algorithm, c.algorithm) << c.clicks.front();
    }

    // No callback is needed here, because marking an algorithm doesn't answer the question.
    // Marking X-ray must also unmark Helix, which starts out marked, and the colours must follow.
    TonverkImportModeDialogComponent marking ({}, false);
    marking.xrayButton.triggerClick();
    pump (20);
    EXPECT_TRUE (marking.xrayButton.getToggleState());
    EXPECT_FALSE (marking.helixButton.getToggleState());
    EXPECT_EQ (marking.helixButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff4f4f5a));
    EXPECT_EQ (marking.xrayButton.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
}

TEST (TonverkImportModeDialog, TextsFollowTheMapKind)
{
    // The second argument tells whether the map cuts slices out of a recording (true) or maps
    // whole files (false); titles and description depend on it.
    const TonverkImportModeDialogComponent slices ({}, true), whole ({}, false);
    EXPECT_EQ (TonverkImportModeDialogComponent::windowTitle (true), "Tonverk slice import");
    EXPECT_EQ (TonverkImportModeDialogComponent::windowTitle (false), "ELMULTI import");
    EXPECT_EQ (slices.titleLabel.getText(), "Tonverk-style slice import (.elmulti trim)");
    EXPECT_EQ (whole.titleLabel.getText(), "ELMULTI mapping import");
    EXPECT_TRUE (slices.descriptionLabel.getText().startsWith ("The .elmulti file contains trim-start / trim-end (one WAV + slices).\n"));
    EXPECT_TRUE (whole.descriptionLabel.getText().endsWith ("\nTonverk WAVs have no embedded loops; use Find New Loop to search, or One Shot."));
    EXPECT_EQ (slices.getWidth(), 700);
    EXPECT_EQ (slices.getHeight(), 260);
}

TEST_F (TonverkImportFlow, XrayImportOfADroppedFolderBringsTheMapsSlicesOnly)
{
    auto* dialog = dropFolder();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->titleLabel.getText(), "Tonverk-style slice import (.elmulti trim)");
    EXPECT_EQ (dialog->findParentComponentOfClass<juce::DialogWindow>()->getName(), "Tonverk slice import");
    pump (200);
    editor_test::saveTestArtefact (dialog->createComponentSnapshot (dialog->getLocalBounds()), "tonverk-import-dialog");
    EXPECT_TRUE (editor->samples.empty()); // nothing changes while the dialog asks

    // Both clicks are queued and handled in this order, so the algorithm is already marked when
    // the second one closes the dialog.
    dialog->xrayButton.triggerClick();
    dialog->findNewLoopButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openTonverkDialog() == nullptr; }, 10000));
    EXPECT_EQ (editor->namePrefixEditor.getText(), "Tonverk Keys");

    // Needs both conditions: the editor may be idle before the import has started, and cards may
    // be there before it has finished.
    ASSERT_TRUE (pumpUntil ([this] { return editor->cards.size() == 12 && ! editor->isBusy(); }));
    ASSERT_EQ (editor->samples.size(), 12u);
    std::map<std::tuple<int, int, int>, int> seen;
    for (const auto& s : editor->samples)
    {
        EXPECT_EQ (s.audioFile, drop.getChildFile ("audio/Keys.wav"));
        ++seen[{ s.rootNote, s.autosampleVelocity, s.autosampleRoundRobinIndex }];
    }
    // Twelve different keys seen once each, out of twelve samples, leave no room for an extra or
    // doubled one. The map's velocities 1.0 and 0.5 arrive as 127 and 64, and round robins count
    // from 1.
    for (int note : { 48, 60, 72 })
        for (int velocity : { 127, 64 })
            for (int rr : { 1, 2 })
                EXPECT_EQ ((seen[{ note, velocity, rr }]), 1) << note << " " << velocity << " " << rr;
    EXPECT_TRUE (editor->loopModeEnabled);
    EXPECT_EQ (editor->selectedLoopAlgorithm, 1);
    editor_test::saveTestArtefact (editor_test::captureWindowImage (*window), "tonverk-import-cards");
}

TEST_F (TonverkImportFlow, ChoicesAnnounceTheImportAndSetTheLoopControls)
{
    struct Case
    {
        TonverkImportSelection selection;
        const char* status;
        double crossfadeAfter;
        bool loop;
    };
    const Case cases[] = {
        { { 0, 1 }, "Importing 12 sample(s) as Loop (X-ray)...", 25.0, true },
        { { 0, 2 }, "Importing 12 sample(s) as Loop (Helix)...", 0.0, true },
        { { 0, 0 }, "Importing 12 sample(s) as Loop (Flux)...", 25.0, true },
        { { 1, 2 }, "Importing 12 sample(s) as One Shot...", 0.0, false },
    };
    for (const auto& c : cases)
    {
        // Starts from values that differ from the expected ones, so a change is visible: Helix and
        // one shot must bring the crossfade from 25 to 0, X-ray and Flux must leave it, and the
        // assist must go from 40 to 100 in all four cases.
        editor->globalCrossfadeSlider.setValue (25.0, juce::dontSendNotification);
        editor->selectedHelixAssistPercent = 40;
        juce::String error;
        auto prepared = prepareTonverkImport (drop.getChildFile ("Keys.elmulti"), collectImportableFiles ({ drop }), error);
        ASSERT_TRUE (prepared) << error;
        // Skips the dialog and hands over the choice directly, as if it had been answered.
        editor->onTonverkImportModeChosen (c.selection, std::move (prepared->samples), prepared->instrumentName);
        // Read before any pumping, while the announcement is still the latest status text.
        EXPECT_EQ (editor->statusLabel.getText(), c.status);
        EXPECT_EQ (editor->globalCrossfadeSlider.getValue(), c.crossfadeAfter) << c.status;
        EXPECT_EQ (editor->selectedHelixAssistPercent, 100);
        EXPECT_EQ (editor->loopModeEnabled, c.loop) << c.status;
        EXPECT_EQ (editor->loopModeButton.findColour (juce::TextButton::buttonColourId), juce::Colour (c.loop ? 0xff3a7bd5 : 0xff4e4e5a)) << c.status;
        // Lets this import finish before the next case starts. The count must be 12 in later
        // rounds too, so cards from earlier rounds must not pile up.
        ASSERT_TRUE (pumpUntil ([this] { return editor->cards.size() == 12 && ! editor->isBusy(); }));
    }
}

TEST_F (TonverkImportFlow, OneShotTurnsTheEditorToOneShot)
{
    auto* dialog = dropFolder();
    ASSERT_NE (dialog, nullptr);
    // Marks an algorithm first to show that it makes no difference once one shot is chosen.
    dialog->fluxButton.triggerClick();
    dialog->oneShotButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openTonverkDialog() == nullptr; }, 10000));
    ASSERT_TRUE (pumpUntil ([this] { return editor->cards.size() == 12 && ! editor->isBusy(); }));
    EXPECT_FALSE (editor->loopModeEnabled);
    // Equal loop points count as no loop, so this accepts any pair that doesn't enclose a stretch
    // of audio.
    for (const auto& s : editor->samples)
        EXPECT_FALSE (s.loopStart < s.loopEnd);
}

TEST_F (TonverkImportFlow, MissingSampleFailsWithoutADialog)
{
    drop.getChildFile ("audio/Keys.wav").deleteFile();
    juce::StringArray boxes;
    // Replaces the message box with a recorder, so nothing waits for a click and the text can be
    // compared.
    editor->showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String& message)
    { boxes.add (title + ": " + message); };
    editor->importFiles (collectImportableFiles ({ drop }));
    // A fixed wait, because the dialog is expected not to appear and there is no event to wait
    // for.
    pump (300);
    EXPECT_EQ (openTonverkDialog(), nullptr);
    EXPECT_EQ (editor->statusLabel.getText(),
               "Tonverk import failed: Sample from .elmulti not found: /Volumes/Tonverk/Samples/KEYS.wav");
    EXPECT_TRUE (editor->samples.empty());
    // On the landing screen the refusal is also shown in a box.
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_EQ (boxes[0], "Nothing imported: " + editor->statusLabel.getText());
}

TEST_F (TonverkImportFlow, EscapeKeepsEverythingCancelOnlyReports)
{
    // Puts one ordinary sample into the editor first, so that the later checks have existing
    // content and settings to compare with.
    editor->importFiles (collectImportableFiles ({ drop.getChildFile ("unrelated one.wav") }));
    ASSERT_TRUE (pumpUntil ([] { return editor_test::openImportDialog() != nullptr; }, 10000));
    editor_test::openImportDialog()->oneShotButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return editor->cards.size() == 1 && ! editor->isBusy(); }));
    const auto loopMode = editor->loopModeEnabled;
    const auto algorithm = editor->selectedLoopAlgorithm;
    const auto crossfade = editor->globalCrossfadeSlider.getValue();
    // A marker text: any status written by the escaped import would replace it.
    editor->statusLabel.setText ("before", juce::dontSendNotification);

    auto* dialog = dropFolder();
    ASSERT_NE (dialog, nullptr);
    auto* dialogWindow = dialog->findParentComponentOfClass<juce::DialogWindow>();
    dialog->helixButton.triggerClick();
    // The call goes through the Component base, but keyPressed is virtual, so the dialog window's
    // own handling still runs. Helix was clicked just before and must not reach the editor's
    // settings.
    EXPECT_TRUE (static_cast<juce::Component*> (dialogWindow)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([] { return openTonverkDialog() == nullptr; }, 10000));
    pump (200);
    EXPECT_EQ (editor->statusLabel.getText(), "before");
    ASSERT_EQ (editor->samples.size(), 1u);
    EXPECT_EQ (editor->samples[0].audioFile, drop.getChildFile ("unrelated one.wav"));
    EXPECT_EQ (editor->loopModeEnabled, loopMode);
    EXPECT_EQ (editor->selectedLoopAlgorithm, algorithm);
    EXPECT_EQ (editor->globalCrossfadeSlider.getValue(), crossfade);
    // Escape has to release the import state as well as close the window; the second drop below
    // must be able to open a new dialog.
    EXPECT_FALSE (editor->importPreparing.load());
    EXPECT_FALSE (editor->isBusy());

    dialog = dropFolder();
    ASSERT_NE (dialog, nullptr);
    dialog->cancelButton.triggerClick();
    // Waits for the status text, the one change Cancel may make; the sample and the loop settings
    // are then compared with the values saved before the first drop.
    ASSERT_TRUE (pumpUntil ([this] { return editor->statusLabel.getText() == "Tonverk import cancelled."; }, 10000));
    ASSERT_EQ (editor->samples.size(), 1u);
    EXPECT_EQ (editor->loopModeEnabled, loopMode);
    EXPECT_EQ (editor->selectedLoopAlgorithm, algorithm);
}
