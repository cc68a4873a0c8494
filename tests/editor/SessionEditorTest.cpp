/*
 * Saves and opens session archives through a real MainComponent and checks the editor's state
 * afterwards, with the status line as the main sign of how each attempt ended. Damaged input is
 * made from a valid archive: its entries are read into name and data pairs, one is changed,
 * removed or added, and the result is zipped again for another editor to open. File choosers and
 * confirmation questions are replaced by lambdas that record the request, and the test answers by
 * calling the stored callback itself. Samples and cards are set up together, because focusing a
 * sample relies on both.
 */
#include "editor/BrindlexMenuBar.h"
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"
#include "model/SampleMapping.h"
#include "platform/UserFolders.h"
#include "session/RememberedFolders.h"
#include "session/SessionFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace session_fixtures;

namespace
{
class SessionEditorTest : public ::testing::Test
{
protected:
    // The editors are local to the test bodies, so they are already destroyed when the settings
    // files close.
    void TearDown() override { appProperties().closeFiles(); }
};

// A set the editor can hold as it stands: X-ray owns the loop state of every
// looped sample, and the mapping has already run.
std::vector<SampleModel> editorReadySet (const juce::File& sessionFile)
{
    auto set = makeFullSession().samples;
    for (auto& s : set)
    {
        s.fluxMode = false;
        s.helixMode = false;
        s.helixManualPending = false;
        s.crossfadeCurve = "linear";
        // At least 1, so that an empty or reversed loop cannot give the limit below a negative
        // upper bound.
        const auto length = std::max<juce::int64> (1, s.loopEnd - s.loopStart);
        // Raises the crossfade to a fifth of the loop, then caps it at half. For a loop of 1000
        // samples, 50 becomes 200, 300 stays and 700 becomes 500.
        s.crossfadeSamples = (int) juce::jlimit<juce::int64> (0, length / 2, std::max<juce::int64> (s.crossfadeSamples, std::llround (0.2 * (double) length)));
        s.audioFile = sessionFile;
        s.renderedLoop.setSize (0, 0);
    }
    // Needs at least three samples in the fixture set. This one is changed after the loop above,
    // which would otherwise overwrite its Helix values.
    set[2].hasExistingLoop = false; // keeps its own Helix values
    set[2].helixMode = true;
    set[2].crossfadeCurve = "late";
    // Comes last because the mapping works on the set as a whole, after all per-sample changes.
    assignSampleMapping (set);
    return set;
}

// Puts every setting a session carries away from its default.
void setEditorState (MainComponent& editor, const std::vector<SampleModel>& set)
{
    // The samples and their cards must be in place before focusSample (1) below, which needs a
    // second sample. The controls are set without notifications, so no listener reacts to one
    // value by changing another.
    editor.samples = set;
    editor.rebuildSampleCards();
    editor.expertMode = true;
    editor.selectedLoopAlgorithm = 1;
    editor.focusSample (1);
    editor.headerCollapsed = true;
    // The name holds a two-byte UTF-8 character and double quotes, which JSON has to escape, so a
    // mistake in encoding or escaping would show after reopening.
    editor.namePrefixEditor.setText (juce::String::fromUTF8 ("Caf\xc3\xa9 \"x\""), false);
    editor.loopModeEnabled = false;
    editor.wavetableProfileId = 7;
    editor.refreshExportAudioFormatBox (5);
    editor.tailModeBox.setSelectedId (2, juce::dontSendNotification);
    editor.exportPeakSlider.setValue (-0.3, juce::dontSendNotification);
    editor.loopOnReleaseToggle.setToggleState (true, juce::dontSendNotification);
    editor.releaseTailToggle.setToggleState (false, juce::dontSendNotification);
    editor.exportLoopOnlyToggle.setToggleState (true, juce::dontSendNotification);
    editor.exportMonoToggle.setToggleState (true, juce::dontSendNotification);
    editor.livePlayModeBox.setSelectedId (2, juce::dontSendNotification);
    editor.liveFadeInToggle.setToggleState (true, juce::dontSendNotification);
    editor.liveFadeOutToggle.setToggleState (true, juce::dontSendNotification);
    editor.liveAttackSlider.setValue (5.5, juce::dontSendNotification);
    editor.liveReleaseSlider.setValue (7.25, juce::dontSendNotification);
    editor.liveMonoMonitorToggle.setToggleState (true, juce::dontSendNotification);
    // Button index 2 stands for reverb id 3, which the round-trip test checks in the captured
    // state.
    editor.reverbButtons[2].setToggleState (true, juce::dontSendNotification);
    editor.globalCrossfadeSlider.setValue (17.0, juce::dontSendNotification);
    editor.expertHeaderLayoutVersion = 2;
    editor.expertHeaderTabIndex = 0;
    editor.livePlayTabSelected = true;
    editor.waveformZoomSlider.setValue (13.0, juce::dontSendNotification);
    editor.importLoopModeBox.setSelectedId (2, juce::dontSendNotification);
    const auto full = makeFullSession();
    // The slots and the filled flags are separate members and must agree: slot 1 is emptied here
    // and marked false below, while the other three keep their data.
    editor.batchLoopSnapshotSlots = full.ui.batchLoopSnapshots;
    editor.batchLoopSnapshotSlots[1].clear(); // an unfilled slot holds nothing
    editor.batchLoopSnapshotFilled = { true, false, true, true };
}

using Entries = std::vector<std::pair<juce::String, juce::MemoryBlock>>;

Entries readEntries (const juce::File& archive)
{
    return readArchiveEntries (archive);
}

// Writes the entries under exactly the names given, so an archive can hold a path such as
// ../escaped.txt or lack an entry altogether. The ASSERT inside leaves only this helper, not the
// calling test.
void writeZip (const juce::File& target, const Entries& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data, true), 0, name, juce::Time::getCurrentTime());
    // Without this, the output stream would append to an older archive of the same name.
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk());
    builder.writeToStream (out, nullptr);
}

juce::MemoryBlock textBlock (const juce::String& text)
{
    // The size leaves out the terminating zero, which would otherwise become part of the entry.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Gives an empty string if the archive has no session.json. The length is passed along because a
// memory block has no terminating zero.
juce::String jsonOf (const Entries& entries)
{
    for (const auto& [name, data] : entries)
        if (name == "session.json")
            return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    return {};
}

// Works on a copy, so every damaged archive starts from the same valid entries. A name that does
// not occur changes nothing, and the order of the entries stays.
Entries replaced (Entries entries, const juce::String& name, const juce::MemoryBlock& data)
{
    for (auto& e : entries)
        if (e.first == name)
            e.second = data;
    return entries;
}

Entries without (Entries entries, const juce::String& name)
{
    std::erase_if (entries, [&] (const auto& e) { return e.first == name; });
    return entries;
}

// Two samples with different channel counts, lengths and sample rates. Saved, they make an archive
// of three entries: session.json and one WAV file for each.
std::vector<SampleModel> smallSet()
{
    std::vector<SampleModel> set;
    set.push_back (makeSample ("Keep A.wav", 2, 600, 48000.0, 1));
    set.push_back (makeSample ("Keep B.wav", 1, 500, 44100.0, 2));
    return set;
}
} // namespace

TEST_F (SessionEditorTest, SavedAndReopenedSetEqualsTheOriginal)
{
    const auto folder = testing_support::makeTempFolder ("editor-session");
    const auto sessionFile = folder.getChildFile ("Set.brindlex");
    const auto set = editorReadySet (sessionFile);

    std::vector<SampleModel> expectedSamples;
    SessionUiState expectedUi;
    {
        // This editor is gone at the end of the block, so the second one can take the state only
        // from the file.
        MainComponent editor;
        setEditorState (editor, set);
        // Taken from the editor rather than from the set passed in, so the comparison is with what
        // was actually saved.
        expectedSamples = editor.samples;
        expectedUi = editor.captureSessionUiState();
        // Checks that the setup has taken effect. If the state were still at its defaults, the
        // later comparison could pass without proving anything.
        ASSERT_EQ (expectedUi.selectedSampleIndex, 1);
        ASSERT_EQ (expectedUi.liveReverbId, 3);

        // Another extension is replaced, so Set.txt is saved as Set.brindlex, the file checked
        // below.
        editor.saveSessionToFile (folder.getChildFile ("Set.txt"));
        EXPECT_EQ (editor.statusLabel.getText(), "Session saved: Set.brindlex");
        EXPECT_EQ (editor.currentSessionFile, sessionFile);
        EXPECT_EQ (editor.lastSessionFolder, folder);
        EXPECT_EQ (editor.sessionBrowserPathFile.loadFileAsString(), folder.getFullPathName());
    }

    MainComponent reopened;
    // Starts with other samples and an undo step, so the open has to replace existing content and
    // empty the history rather than fill a blank editor.
    reopened.samples = smallSet();
    reopened.rebuildSampleCards();
    reopened.pushUndoSnapshot();
    reopened.openSessionFile (sessionFile);

    EXPECT_EQ (reopened.statusLabel.getText(), "Session loaded: Set.brindlex");
    EXPECT_EQ (reopened.currentSessionFile, sessionFile);
    ASSERT_EQ (reopened.samples.size(), expectedSamples.size());
    for (size_t i = 0; i < expectedSamples.size(); ++i)
    {
        // The open renders loop previews and sets one-shot flags from the
        // Loop / One Shot mode; neither is stored.
        auto sample = reopened.samples[i];
        EXPECT_EQ (sample.oneShot, ! reopened.loopModeEnabled);
        EXPECT_EQ (sample.renderedLoop.getNumSamples() > 0, sample.hasExistingLoop);
        sample.renderedLoop.setSize (0, 0);
        sample.oneShot = false;
        expectSameSample (expectedSamples[i], sample, sessionFile);
    }
    expectSameUi (expectedUi, reopened.captureSessionUiState());

    EXPECT_EQ (reopened.focusedIndex, 1);
    EXPECT_EQ (reopened.cards.size(), expectedSamples.size());
    EXPECT_TRUE (reopened.undoSnapshots.empty());
    EXPECT_TRUE (reopened.redoSnapshots.empty());
    EXPECT_EQ (reopened.sampleSelector.getNumItems(), 3);
    // Item ids are one above the sample index, so focused index 1 is id 2.
    EXPECT_EQ (reopened.sampleSelector.getSelectedId(), 2);
    EXPECT_FLOAT_EQ (reopened.waveformView.zoom, 13.0f);
    {
        // The playback source's fields are guarded by its mutex, so they are read under the lock.
        // Opening replaces the samples, so the preview pointer must refer to an element of the new
        // set; one into the old set would dangle.
        std::lock_guard<std::mutex> lock (reopened.playbackEngine.source.mutex);
        EXPECT_EQ (reopened.playbackEngine.source.previewSample, &reopened.samples[1]);
        EXPECT_EQ (reopened.playbackEngine.source.liveSamples, &reopened.samples);
    }

    // A second save of the reopened editor writes the same state again.
    reopened.saveSession (false);
    EXPECT_EQ (reopened.statusLabel.getText(), "Session saved: Set.brindlex");
}

TEST_F (SessionEditorTest, FailedOpenLeavesTheEditorAsItWas)
{
    const auto folder = testing_support::makeTempFolder ("editor-session-bad");
    const auto good = folder.getChildFile ("Good.brindlex");
    {
        MainComponent writer;
        writer.samples = smallSet();
        writer.saveSessionToFile (good);
        ASSERT_EQ (writer.statusLabel.getText(), "Session saved: Good.brindlex");
    }
    const auto entries = readEntries (good);
    // session.json and two WAV files; the cases below rely on these names.
    ASSERT_EQ (entries.size(), 3u);
    const auto json = jsonOf (entries);

    juce::MemoryBlock whole;
    ASSERT_TRUE (good.loadFileAsData (whole));
    const auto truncated = folder.getChildFile ("Truncated.brindlex");
    // A zip keeps its directory at the end, so half a file has none and no entry can be found.
    // That is why this case and the plain text file give the same message as an archive without
    // session.json.
    truncated.replaceWithData (whole.getData(), whole.getSize() / 2);
    const auto notZip = folder.getChildFile ("Text.brindlex");
    notZip.replaceWithText ("hello");

    const auto zipped = [&] (const juce::String& name, const Entries& e)
    {
        const auto f = folder.getChildFile (name);
        writeZip (f, e);
        return f;
    };

    // Each row pairs one kind of bad input with the text expected after "Session load failed: ".
    // The name only labels a failure in the trace.
    const struct
    {
        const char* name;
        juce::File file;
        juce::String expected; // "*" at the end: the text starts so
    } cases[] = {
        { "no such file", folder.getChildFile ("Missing.brindlex"), "Session file not found." },
        { "truncated zip", truncated, "session.json missing." },
        { "not a zip", notZip, "session.json missing." },
        { "missing session.json", zipped ("NoJson.brindlex", without (entries, "session.json")), "session.json missing." },
        { "invalid JSON", zipped ("Broken.brindlex", replaced (entries, "session.json", textBlock ("{\"samples\": ["))),
          "Invalid session.json." },
        { "wrong formatVersion is read anyway; a JSON array is not", zipped ("Array.brindlex", replaced (entries, "session.json", textBlock ("[2]"))),
          "Invalid session.json." },
        { "missing audio entry", zipped ("NoAudio.brindlex", without (entries, "audio/sample-0002.wav")),
          "Audio read failed: sample-0002.wav (Unsupported or unreadable source file: *" },
        { "../ entry", zipped ("Escape.brindlex", [&] { auto e = entries; e.emplace_back ("../escaped.txt", textBlock ("x")); return e; }()),
          "Could not open session archive: Entry ../escaped.txt is outside the target directory" },
        { "absolute audioFile",
          zipped ("Absolute.brindlex", replaced (entries, "session.json",
                                                 textBlock (json.replace ("audio/sample-0001.wav", "/etc/passwd")))),
          "Audio read failed: passwd (Audio file lies outside the session: /etc/passwd)" },
    };

    // One editor goes through all the cases, so anything a failed open leaves behind also shows up
    // in the cases after it.
    MainComponent editor;
    editor.samples = smallSet();
    editor.rebuildSampleCards();
    editor.focusSample (1);
    editor.pushUndoSnapshot();
    editor.currentSessionFile = folder.getChildFile ("Current.brindlex");
    const auto before = editor.samples;
    // The address is kept to compare identity: rebuilt cards would look the same but be different
    // objects.
    const auto* firstCard = editor.cards[0].get();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.openSessionFile (c.file);

        const auto status = editor.statusLabel.getText();
        // The asterisk is cut off before comparing. What follows it in the real message is a
        // temporary path or other detail that differs between runs.
        if (c.expected.endsWithChar ('*'))
            EXPECT_TRUE (status.startsWith ("Session load failed: " + c.expected.dropLastCharacters (1))) << status;
        else
            EXPECT_EQ (status, "Session load failed: " + c.expected);

        // Stops here if the count is wrong, since the loop below uses the old indices on the
        // editor's samples.
        ASSERT_EQ (editor.samples.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (editor.samples[i].fileName, before[i].fileName);
            EXPECT_EQ (editor.samples[i].audioFile, before[i].audioFile);
            EXPECT_EQ (editor.samples[i].loopEnd, before[i].loopEnd);
            EXPECT_EQ (editor.samples[i].audio.getNumChannels(), before[i].audio.getNumChannels());
        }
        EXPECT_EQ (editor.focusedIndex, 1);
        EXPECT_EQ (editor.undoSnapshots.size(), 1u);
        EXPECT_EQ (editor.cards[0].get(), firstCard);
        EXPECT_EQ (editor.currentSessionFile, folder.getChildFile ("Current.brindlex"));
        // An empty File means that the editor has taken over no unpack folder from the failed
        // attempt.
        EXPECT_EQ (editor.sessionReadFolder, juce::File());
    }
}

TEST_F (SessionEditorTest, LoopsBeyondTheAudioAreClampedBeforePlaybackSeesThem)
{
    const auto folder = testing_support::makeTempFolder ("editor-session-clamp");
    const auto good = folder.getChildFile ("Good.brindlex");
    {
        MainComponent writer;
        writer.samples = smallSet();
        writer.saveSessionToFile (good);
    }
    auto json = jsonOf (readEntries (good));
    // The replacements match the saved text exactly, with one space after the colon. The new
    // values are too large for 32 bits, negative, and the largest 32-bit int.
    json = json.replace ("\"loopEnd\": 500", "\"loopEnd\": 900000000000")
               .replace ("\"loopStart\": 150", "\"loopStart\": -5")
               .replace ("\"trimEndPreview\": 495", "\"trimEndPreview\": 2147483647");
    const auto bad = folder.getChildFile ("Wild.brindlex");
    writeZip (bad, replaced (readEntries (good), "session.json", textBlock (json)));

    MainComponent editor;
    editor.openSessionFile (bad);
    // Values out of range do not make the open fail; they are corrected and the session loads.
    ASSERT_EQ (editor.statusLabel.getText(), "Session loaded: Wild.brindlex");
    ASSERT_EQ (editor.samples.size(), 2u);
    for (const auto& s : editor.samples)
    {
        SCOPED_TRACE (s.fileName);
        EXPECT_GE (s.loopStart, 0);
        // The loop end may equal the length, while the trim end has to stay below it.
        EXPECT_LE (s.loopEnd, s.length);
        EXPECT_LT (s.trimEndPreview, s.length);
        for (const auto& snap : s.loopSnapshots)
            EXPECT_LE (snap.loopEnd, s.length);
    }
    EXPECT_EQ (editor.samples[0].loopStart, 0);
    EXPECT_LT (editor.samples[1].loopEnd, 900000000000);
}

TEST_F (SessionEditorTest, MenuCommandsOpenTheSessionChoosers)
{
    for (int id : { MenuCommandIds::openSession, MenuCommandIds::saveSession, MenuCommandIds::saveSessionAs })
        EXPECT_TRUE (MainComponent::isMenuCommandAvailable (id)) << id;

    const auto folder = testing_support::makeTempFolder ("editor-session-menu");
    // Held by pointer so that the test can destroy the editor before its end and look at what
    // remains on disk.
    auto owner = std::make_unique<MainComponent>();
    auto& editor = *owner;
    editor.lastSessionFolder = folder;
    editor.samples = smallSet();
    editor.rebuildSampleCards();

    struct Shown
    {
        juce::String title;
        juce::File initial;
        int flags = 0;
        std::function<void (const juce::File&)> onChosen;
    };
    std::vector<Shown> shown;
    // Takes the place of the real chooser. The callback is kept instead of called, so the test can
    // look at the editor between the request and the answer, and can answer the same request
    // twice.
    editor.launchFileChooser = [&] (const juce::String& title, const juce::File& initial, int flags,
                                    std::function<void (const juce::File&)> onChosen)
    { shown.push_back ({ title, initial, flags, std::move (onChosen) }); };

    editor.statusLabel.setText ("before", juce::dontSendNotification);
    editor.handleMenuCommand (MenuCommandIds::saveSession);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Save Brindlex Session");
    // With no session file yet, the proposal is a default name in the last used folder.
    EXPECT_EQ (shown[0].initial, folder.getChildFile ("Untitled.brindlex"));
    EXPECT_NE (shown[0].flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (shown[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // An empty File stands for a cancelled dialog and must leave both the status text and the
    // current file alone.
    shown[0].onChosen ({}); // cancelled
    EXPECT_EQ (editor.statusLabel.getText(), "before");
    EXPECT_EQ (editor.currentSessionFile, juce::File());

    const auto sub = folder.getChildFile ("sub");
    sub.createDirectory();
    // The extension is matched without regard to case: the name is kept as typed, and no second
    // extension is added.
    shown[0].onChosen (sub.getChildFile ("Take.BRINDLEX"));
    EXPECT_EQ (editor.statusLabel.getText(), "Session saved: Take.BRINDLEX");
    EXPECT_EQ (editor.lastSessionFolder, sub);

    // Save with a known file asks nothing; Save As proposes the same file.
    editor.handleMenuCommand (MenuCommandIds::saveSession);
    EXPECT_EQ (shown.size(), 1u);
    editor.handleMenuCommand (MenuCommandIds::saveSessionAs);
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].initial, sub.getChildFile ("Take.BRINDLEX"));

    editor.handleMenuCommand (MenuCommandIds::openSession);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[2].title, "Open Brindlex Session");
    EXPECT_EQ (shown[2].initial, sub);
    EXPECT_EQ (shown[2].flags, 13);

    // Emptied first, so the two samples counted below can only come from the file.
    editor.samples.clear();
    editor.rebuildSampleCards();
    shown[2].onChosen (sub.getChildFile ("Take.BRINDLEX"));
    EXPECT_EQ (editor.statusLabel.getText(), "Session loaded: Take.BRINDLEX");
    EXPECT_EQ (editor.samples.size(), 2u);
    EXPECT_TRUE (editor.sessionReadFolder.isDirectory());

    // The unpack folder goes with the editor.
    const auto unpacked = editor.sessionReadFolder;
    owner.reset();
    EXPECT_FALSE (unpacked.exists());
}

TEST_F (SessionEditorTest, SaveAsksAgainWhenTheExtensionNamesAnotherExistingFile)
{
    const auto folder = testing_support::makeTempFolder ("editor-session-reask");
    const auto existing = folder.getChildFile ("Take.brindlex");
    // Plain text in place of an archive makes it easy to tell later whether the file was kept or
    // replaced.
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    MainComponent editor;
    editor.samples = smallSet();
    editor.rebuildSampleCards();

    std::vector<std::function<void (bool)>> questions;
    juce::String asked;
    editor.askToConfirm = [&] (const juce::String& title, const juce::String&, const juce::String&,
                               std::function<void (bool)> onAnswer)
    {
        asked = title;
        questions.push_back (std::move (onAnswer));
    };

    // The dialog checked "Take"; saving would write "Take.brindlex".
    editor.saveSessionToChosenFile (folder.getChildFile ("Take"));
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (asked, "Replace existing file?");
    // Refusing leaves the file untouched, and the editor does not adopt its name as the current
    // session.
    questions[0] (false);
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (editor.statusLabel.getText(), "Session not saved: Take.brindlex was kept as it was.");
    EXPECT_EQ (editor.currentSessionFile, juce::File());

    // The same choice asks again, so an earlier refusal is not remembered.
    editor.saveSessionToChosenFile (folder.getChildFile ("Take"));
    ASSERT_EQ (questions.size(), 2u);
    questions[1] (true);
    EXPECT_EQ (editor.statusLabel.getText(), "Session saved: Take.brindlex");
    EXPECT_NE (existing.loadFileAsString(), "keep me");

    // A name the dialog itself checked, or a new file, is saved without a question.
    editor.saveSessionToChosenFile (existing);
    editor.saveSessionToChosenFile (folder.getChildFile ("Other"));
    // Still two: the first name already carried the extension, and the second led to a file that
    // did not exist.
    EXPECT_EQ (questions.size(), 2u);
    EXPECT_TRUE (folder.getChildFile ("Other.brindlex").existsAsFile());
}

// An account without a documents folder: the first Save Session starts in the
// home folder and succeeds; failed saves name their reason in the status line.
TEST_F (SessionEditorTest, FirstSaveWorksWithoutDocumentsAndFailuresSayWhy)
{
    const auto home = testing_support::testHome();
    // The fallback to the home folder is only tested if there really is no documents folder, so
    // both conditions are checked before the editor is built.
    ASSERT_FALSE (home.getChildFile ("Documents").exists());
    ASSERT_EQ (defaultDocumentsFolder(), home);

    MainComponent editor;
    editor.samples = smallSet();
    editor.rebuildSampleCards();
    juce::File initial;
    std::function<void (const juce::File&)> onChosen;
    editor.launchFileChooser = [&] (const juce::String&, const juce::File& file, int, std::function<void (const juce::File&)> done)
    {
        initial = file;
        onChosen = std::move (done);
    };

    editor.handleMenuCommand (MenuCommandIds::saveSession);
    ASSERT_TRUE (onChosen != nullptr);
    EXPECT_EQ (initial, home.getChildFile ("Untitled.brindlex"));
    onChosen (initial); // the user takes the proposed name
    EXPECT_EQ (editor.statusLabel.getText(), "Session saved: Untitled.brindlex");
    EXPECT_TRUE (initial.existsAsFile());
    // This file lies in the test home rather than in a temporary folder of its own, so it is
    // removed by hand.
    initial.deleteFile();

    // Only the parent is created, so the save meets a folder that does not exist.
    const auto missing = testing_support::makeTempFolder ("editor-save-reasons").getChildFile ("gone");
    editor.saveSessionToFile (missing.getChildFile ("Set.brindlex"));
    EXPECT_EQ (editor.statusLabel.getText(), "Session save failed: Could not create session archive. The folder \""
                                                 + missing.getFullPathName() + "\" does not exist.");

    testing_support::SmallDisk disk ("editor-full-disk", 256 * 1024);
    // Mounting can fail on some machines. The test then counts as skipped with the reason, after
    // the checks above have already run.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    // Uses up the free space first, so that even the small archive of two short samples cannot be
    // written.
    disk.fill();
    editor.saveSessionToFile (disk.folder().getChildFile ("Set.brindlex"));
    EXPECT_EQ (editor.statusLabel.getText(), "Session save failed: Could not write session archive. The disk is full.");
    // Neither failed save has changed the current file: it is still the one from the last save
    // that succeeded.
    EXPECT_EQ (editor.currentSessionFile, home.getChildFile ("Untitled.brindlex"));
}
