/*
 * Drives the saving and loading of profiles through a whole MainComponent and checks three things
 * after each step: the editor's settings, the files on disk and the words the user is told. A
 * ChooserHook takes the place of the file dialog and the result box, so a test picks a file by
 * calling the callback the editor handed over. Settings are compared as JSON text captured from
 * one editor before a save and from another after the load. Some tests go through the menu
 * commands, others call the read and write methods directly.
 */
#include "editor/BrindlexMenuBar.h"
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"
#include "liveplay/KeyboardPresetLibrary.h"
#include "session/SessionFixtures.h"
#include "support/CapturedNotes.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace session_fixtures;

namespace
{
class ProfileEditorTest : public ::testing::Test
{
protected:
    // Runs after the test body has returned, when the editors the body owned are already
    // destroyed, so none of them is left to use the settings files closed here.
    void TearDown() override { appProperties().closeFiles(); }
};

struct ChooserHook
{
    // One request for a file dialog. Nothing is picked until the test calls onChosen, so it can
    // first check the title and the suggested place.
    struct Shown
    {
        juce::String title;
        juce::File initial;
        std::function<void (const juce::File&)> onChosen;
    };
    // Grows with each request and is never cleared. A hook attached to two editors in turn numbers
    // their dialogs in one sequence.
    std::vector<Shown> shown;
    // The titles of the boxes the landing screen told the results in.
    juce::StringArray boxes;

    // Both lambdas capture this hook by address, so it must neither move nor be destroyed while
    // the editor may still call them. The box's message and the dialog's flags are dropped; only
    // titles, start file and callback are kept.
    void attach (MainComponent& editor)
    {
        editor.showImportRefusalBox = [this] (const juce::String& title, const juce::String&) { boxes.add (title); };
        editor.launchFileChooser = [this] (const juce::String& title, const juce::File& initial, int,
                                           std::function<void (const juce::File&)> onChosen)
        { shown.push_back ({ title, initial, std::move (onChosen) }); };
    }
};

// The state as one text, so a failure shows the member that differs.
juce::String describeInProfileEditor (const EditorProfileState& state)
{
    return juce::JSON::toString (editorProfileStateToJson (state), true);
}

// All fields but the name keep their defaults, so presets in these tests differ by name alone.
KeyboardPreset namedPreset (const juce::String& name)
{
    KeyboardPreset p;
    p.name = name;
    return p;
}
} // namespace

TEST_F (ProfileEditorTest, SaveWritesTheProfileNameAndLoadBringsSettingsBack)
{
    for (int id : { MenuCommandIds::loadProfile, MenuCommandIds::saveProfile })
        EXPECT_TRUE (MainComponent::isMenuCommandAvailable (id)) << id;

    const auto folder = testing_support::makeTempFolder ("editor-profile");
    ChooserHook hook;
    auto saved = std::make_unique<MainComponent>();
    hook.attach (*saved);
    saved->lastProfileFolder = folder;
    saved->expertMode = true;
    saved->selectedLoopAlgorithm = 0;
    saved->selectedHelixBlendPreset = 9;
    // One Shot with no looped sample: the export options keep loop-on-release off.
    saved->loopModeEnabled = false;
    // The controls are set without notification, so no listener runs in between and alters a
    // setting placed earlier.
    saved->loopOnReleaseToggle.setToggleState (false, juce::dontSendNotification);
    saved->importLoopModeBox.setSelectedId (2, juce::dontSendNotification);
    saved->namePrefixEditor.setText ("Kit ", false);
    saved->liveAttackSlider.setValue (40.0, juce::dontSendNotification);
    saved->hardwareLivePreviewGainSlider.setValue (6.0, juce::dontSendNotification);
    saved->keyboardPresets = { namedPreset ("Pad"), namedPreset ("Lead") };
    // Taken before the save, this is the yardstick for both the successful load and the refused
    // one further down.
    const auto before = saved->captureEditorProfileState();

    saved->handleMenuCommand (MenuCommandIds::saveProfile);
    ASSERT_EQ (hook.shown.size(), 1u);
    EXPECT_EQ (hook.shown[0].title, "Save Profile");
    EXPECT_EQ (hook.shown[0].initial, folder.getChildFile ("my-profile.profile"));
    // The wrong extension is replaced, not added to: my.txt becomes my.profile, and neither my.txt
    // nor my.txt.profile is the expected result.
    hook.shown[0].onChosen (folder.getChildFile ("my.txt"));
    EXPECT_EQ (saved->statusLabel.getText(), "Profile saved: my.profile");
    EXPECT_EQ (hook.boxes, juce::StringArray ("Profile saved"));
    EXPECT_FALSE (folder.getChildFile ("my.txt").exists());
    const auto file = folder.getChildFile ("my.profile");
    ASSERT_TRUE (file.existsAsFile());
    juce::String output;
    // A separate JSON parser reads the file, so a mistake shared by the editor's own writer and
    // reader would still show. With -e, jq exits with 0 only if the comparison yields true.
    EXPECT_EQ (runProgram ({ "jq", "-e", ".editor.selectedHelixBlendPreset == 9", file.getFullPathName() }, output), 0)
        << output;

    // An existing my.profile is asked about before the second save replaces it.
    const auto firstText = file.loadFileAsString();
    std::vector<std::function<void (bool)>> questions;
    // The answer is stored instead of given, which leaves the second save pending until
    // questions[0] is called.
    saved->askToConfirm = [&] (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)> answer)
    { questions.push_back (std::move (answer)); };
    saved->handleMenuCommand (MenuCommandIds::saveProfile);
    ASSERT_EQ (hook.shown.size(), 2u);
    hook.shown[1].onChosen (folder.getChildFile ("my.txt"));
    ASSERT_EQ (questions.size(), 1u);
    // False means keep the existing file, so its text must equal the one read after the first
    // save.
    questions[0] (false);
    EXPECT_EQ (file.loadFileAsString(), firstText);
    EXPECT_EQ (saved->statusLabel.getText(), "Profile not saved: my.profile was kept as it was.");
    // The editor goes first because its askToConfirm lambda refers to questions, a local that
    // would otherwise be destroyed before it.
    saved.reset();

    // A fresh editor loads every setting back.
    MainComponent loaded;
    hook.attach (loaded);
    loaded.handleMenuCommand (MenuCommandIds::loadProfile);
    // Entries 0 and 1 are the two saves, so the load dialog is entry 2.
    ASSERT_EQ (hook.shown.size(), 3u);
    EXPECT_EQ (hook.shown[2].title, "Load Profile");
    EXPECT_EQ (hook.shown[2].initial, folder); // the remembered folder
    hook.shown[2].onChosen (file);
    EXPECT_EQ (loaded.statusLabel.getText(), "Profile loaded: my.profile");
    EXPECT_EQ (describeInProfileEditor (loaded.captureEditorProfileState()), describeInProfileEditor (before));

    // A refused file changes nothing.
    const auto broken = folder.getChildFile ("broken.profile");
    // The loaded editor has expertMode true and this file says false. If the settings were applied
    // before the version was checked, the comparison below would differ.
    ASSERT_TRUE (broken.replaceWithText (R"({"formatVersion": 0, "editor": {"expertMode": false}})"));
    EXPECT_FALSE (loaded.readProfileFile (broken));
    EXPECT_EQ (loaded.statusLabel.getText(), "Profile load failed: Unknown profile format version.");
    EXPECT_EQ (describeInProfileEditor (loaded.captureEditorProfileState()), describeInProfileEditor (before));
}

TEST_F (ProfileEditorTest, AnEmptyPresetListKeepsTheLibraryAndAFullOneKeepsTheOldFileAside)
{
    const auto folder = testing_support::makeTempFolder ("editor-profile-presets");
    MainComponent editor;
    editor.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
    editor.keyboardPresetFolder = folder;
    editor.keyboardPresets = { namedPreset ("Mine") };
    // Puts the library on disk, so the later checks have a file text to compare with, not just the
    // list in memory.
    editor.saveKeyboardPresetLibrary();
    const auto library = folder.getChildFile (keyboardPresetLibraryFileName);
    const auto libraryText = library.loadFileAsString();
    ASSERT_TRUE (libraryText.contains ("Mine"));

    const auto empty = folder.getChildFile ("empty.profile");
    ASSERT_TRUE (empty.replaceWithText (R"({"formatVersion": 1, "editor": {"keyboardPresets": []}})"));
    // An empty list still counts as a successful load; it just leaves both the list in memory and
    // the library file alone.
    EXPECT_TRUE (editor.readProfileFile (empty));
    ASSERT_EQ (editor.keyboardPresets.size(), 1u);
    EXPECT_EQ (library.loadFileAsString(), libraryText);

    const auto shared = folder.getChildFile ("shared.profile");
    ASSERT_TRUE (shared.replaceWithText (R"({"formatVersion": 1, "editor": {"keyboardPresets": [{"name": "Theirs"}]}})"));
    EXPECT_TRUE (editor.readProfileFile (shared));
    ASSERT_EQ (editor.keyboardPresets.size(), 1u);
    EXPECT_EQ (editor.keyboardPresets[0].name, "Theirs");
    EXPECT_TRUE (library.loadFileAsString().contains ("Theirs"));
    // The backup is the previous library unchanged, so "Mine" can still be recovered after
    // "Theirs" has taken its place.
    EXPECT_EQ (folder.getChildFile (keyboardPresetLibraryBackupName).loadFileAsString(), libraryText);

    // Two more loads: still one backup, the library the last one replaced.
    const auto theirsText = library.loadFileAsString();
    const auto other = folder.getChildFile ("other.profile");
    ASSERT_TRUE (other.replaceWithText (R"({"formatVersion": 1, "editor": {"keyboardPresets": [{"name": "Other"}]}})"));
    // The library holds "Theirs" before and after this load, so whatever it does to the backup,
    // the load of other.profile must leave the "Theirs" text there.
    EXPECT_TRUE (editor.readProfileFile (shared));
    EXPECT_TRUE (editor.readProfileFile (other));
    EXPECT_EQ (editor.keyboardPresets[0].name, "Other");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.bak").size(), 1);
    EXPECT_EQ (folder.getChildFile (keyboardPresetLibraryBackupName).loadFileAsString(), theirsText);
}

TEST_F (ProfileEditorTest, ASaveOnAFullOrReadOnlyDiskSaysItFailedAndKeepsTheEarlierProfile)
{
    testing_support::SmallDisk disk ("profile-disk", 256 * 1024);
    // Where the small disk cannot be mounted the test is skipped with the reason, not failed.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    ChooserHook hook;
    auto editor = std::make_unique<MainComponent>();
    hook.attach (*editor);
    editor->lastProfileFolder = disk.folder();
    const auto file = disk.folder().getChildFile ("my.profile");
    // One complete save as the user does it: menu command, then the newest dialog answered with
    // the same file. It returns the status line that results.
    const auto save = [&]
    {
        editor->handleMenuCommand (MenuCommandIds::saveProfile);
        hook.shown.back().onChosen (file);
        return editor->statusLabel.getText();
    };
    ASSERT_EQ (save(), "Profile saved: my.profile");
    const auto before = testing_support::bytesOf (file);

    // The presets make the profile larger than the room left.
    for (int i = 0; i < 200; ++i)
        editor->keyboardPresets.push_back (namedPreset ("Preset " + juce::String (i)));
    disk.fill();
    // The later saves find my.profile already there. Answering yes at once lets them reach the
    // write that has to fail.
    editor->askToConfirm = [] (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)> answer)
    { answer (true); };
    EXPECT_EQ (save(), "Profile save failed: Could not write profile file.");
    EXPECT_EQ (hook.boxes, juce::StringArray ({ "Profile saved", "Profile save failed" }));
    EXPECT_TRUE (testing_support::bytesOf (file) == before);
    // The exact list of names also shows that the failed save left no partial or temporary file
    // behind.
    EXPECT_EQ (testing_support::namesIn (disk.folder()), juce::StringArray ({ "filler.bin", "my.profile" }));

    // Removed while the disk is still writable. With room free again, the read-only state is the
    // only cause left for the next failure.
    ASSERT_TRUE (disk.folder().getChildFile ("filler.bin").deleteFile());
    ASSERT_TRUE (disk.setReadOnly (true));
    EXPECT_EQ (save(), "Profile save failed: Could not write profile file.");
    EXPECT_TRUE (testing_support::bytesOf (file) == before);
    EXPECT_EQ (testing_support::namesIn (disk.folder()), juce::StringArray ("my.profile"));
    ASSERT_TRUE (disk.setReadOnly (false));
}

// A profile that collapses the header hides the status line as it loads: its
// result is told in a box then, also a failure with the header collapsed,
// while with the header shown the status line alone tells it. The collapsed
// header lays no sample badge out again when the estimate changes.
TEST_F (ProfileEditorTest, ALoadThatCollapsesTheHeaderTellsItsResultInABox)
{
    const auto folder = testing_support::makeTempFolder ("editor-profile-collapsed");
    const auto collapsed = folder.getChildFile ("collapsed.profile"), expanded = folder.getChildFile ("expanded.profile");
    {
        MainComponent writer;
        ChooserHook quiet;
        quiet.attach (writer);
        writer.headerCollapsed = true;
        // The two profiles come from one editor and differ only in the header flag, so any
        // difference in how their results are told comes from that flag.
        ASSERT_TRUE (writer.writeProfileFile (collapsed));
        writer.headerCollapsed = false;
        ASSERT_TRUE (writer.writeProfileFile (expanded));
    }

    ChooserHook hook;
    // The box stands over the window the editor shows in.
    juce::DocumentWindow window ("Brindlex", juce::Colours::black, 0);
    auto* shown = new MainComponent();
    // The window takes ownership of the editor and deletes it, so the raw pointer and the
    // reference below hold only as long as the window does. False leaves the window's size as it
    // is.
    window.setContentOwned (shown, false);
    window.addToDesktop();
    window.setVisible (true);
    auto& editor = *shown;
    hook.attach (editor);
    editor.samples = captured_notes::run (2, 48, 12, { .seconds = 0.4 });
    editor.headerCollapsed = false;
    editor.setSize (1600, 976);
    window.setSize (1600, 976);
    editor.rebuildSampleCards();
    for (int i = 0; i < 200 && editor.cards.size() < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Lays everything out again now that the cards have been waited for, at most 200 turns of 10
    // ms.
    editor.resized();
    ASSERT_TRUE (editor.statusLabel.isVisible());
    ASSERT_TRUE (editor.batchStatsLabel.isVisible());

    // The counter-case comes first, while the list of boxes is still empty.
    ASSERT_TRUE (editor.readProfileFile (expanded));
    EXPECT_TRUE (hook.boxes.isEmpty()) << "the status line shows, yet a box told it";
    EXPECT_EQ (editor.statusLabel.getText(), "Profile loaded: expanded.profile");

    ASSERT_TRUE (editor.readProfileFile (collapsed));
    EXPECT_TRUE (editor.headerCollapsed);
    EXPECT_FALSE (editor.statusLabel.isVisible());
    EXPECT_EQ (hook.boxes, juce::StringArray ("Profile loaded"));
    EXPECT_FALSE (editor.batchStatsLabel.isVisible());
    EXPECT_TRUE (editor.exportRowBounds.isEmpty());
    // The Mono switch changes the estimate, which lays the export row out where it shows.
    editor.exportMonoToggle.triggerClick();
    // triggerClick only posts the click, so the message loop must run before the switch changes
    // and the estimate follows.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_FALSE (editor.batchStatsLabel.isVisible()) << "the estimate laid the badge out again";

    // The header is still collapsed from the load before, so the failure adds a second title to
    // the list.
    EXPECT_FALSE (editor.readProfileFile (folder.getChildFile ("missing.profile")));
    EXPECT_EQ (hook.boxes, juce::StringArray ({ "Profile loaded", "Profile load failed" }));
}
