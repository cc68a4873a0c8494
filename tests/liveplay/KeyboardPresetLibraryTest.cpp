// The keyboard preset library file: reading current, legacy and damaged files,
// factory seeding, the backup of a file a save would shorten, the written
// file as jq reads it, and two windows saving into one folder.
#include "liveplay/KeyboardPresetLibrary.h"
#include "support/ChildProcess.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Keeps order and duplicates, so comparing the result with a list also checks count and sequence.
// The other fields of a preset play no part in it.
juce::StringArray names (const std::vector<KeyboardPreset>& presets)
{
    juce::StringArray n;
    for (const auto& p : presets)
        n.add (p.name);
    return n;
}

// Failures come back as text instead of stopping the test, so the caller's EXPECT_EQ shows them in
// place of the expected output. The -c option prints each result on one line, which lets callers
// compare against short literals.
juce::String jq (const juce::String& filter, const juce::File& file)
{
    juce::ChildProcess process;
    if (! testing_support::startProgram (process, juce::StringArray { "jq", "-c", filter, file.getFullPathName() }))
        return "jq did not start";
    // Read before waiting: a program that fills the output pipe blocks until someone empties it.
    // The exit code is asked for after the wait, once the process has had time to end.
    const auto out = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    // trimEnd takes off the newline after the last result; newlines between several results stay
    // and belong to the expected text.
    return process.getExitCode() == 0 ? out.trimEnd() : "jq failed: " + out;
}
} // namespace

TEST (KeyboardPresetLibrary, ReadingCases)
{
    struct Case
    {
        const char* what;
        // Null leaves the folder without any library file.
        const char* fileName;
        const char* text;
        juce::StringArray expectedNames;
        // -1 stands for no selection. An index past the last item also reads as -1, as with 5 for
        // three items.
        int expectedSelection;
        // The two flags are independent: an empty but valid file is seeded without a backup, while
        // a file with some bad items asks for a backup and keeps its good items without seeding.
        bool seeded, backup;
    };
    // A library nested this deep used to crash every start; now it counts as damaged.
    std::string deep = "{\"items\": [{\"name\": \"a\"}, ";
    // The brackets balance, so the text is well formed and holds a good item "a" as well. The case
    // expects the factory names all the same: too deep a nesting rejects the whole file, not just
    // the item it is in.
    deep.append (60000, '[').append (60000, ']').append ("]}");
    // 2.5 MB of one object's members held an unpainted window for some 40 s.
    std::string members = "{\"items\": [{\"name\": \"a\"}]";
    // Starting at 1000000 keeps each number at seven digits and each member name different, from
    // m1000000 to m1159999, so no member replaces an earlier one.
    for (int i = 0; i < 160000; ++i)
        members.append (", \"m").append (std::to_string (1000000 + i)).append ("\": 1");
    members.append ("}");
    // The first two cases point into deep and members through c_str(), so both strings must stay
    // alive and unchanged until the loop below is done.
    const Case cases[] = {
        { "nested too deep", "keyboard-presets.json", deep.c_str(), { "melancholia", "a-new-day" }, 0, true, true },
        { "160,000 members", "keyboard-presets.json", members.c_str(), { "melancholia", "a-new-day" }, 0, true, true },
        { "current file with a selection", "keyboard-presets.json",
          R"({"formatVersion": 2, "items": [{"name": "a"}, {"name": "b"}], "lastSelectedPresetIndex": 1})", { "a", "b" }, 1, false, false },
        { "selection beyond the items", "keyboard-presets.json",
          R"({"formatVersion": 2, "items": [{"name": "a"}, {"name": "b"}, {"name": "c"}], "lastSelectedPresetIndex": 5})",
          { "a", "b", "c" }, -1, false, false },
        { "one bad item among good ones", "keyboard-presets.json",
          R"({"items": [{"name": "a"}, {"format": "x", "name": "bad"}, 7, {"name": "c"}]})", { "a", "c" }, -1, false, true },
        { "no valid item", "keyboard-presets.json", R"({"items": [{"c0": 3}]})",
          { "melancholia", "a-new-day" }, 0, true, true },
        { "unreadable text", "keyboard-presets.json", "{\"items\": [", { "melancholia", "a-new-day" }, 0, true, true },
        { "empty but valid", "keyboard-presets.json", R"({"formatVersion": 2, "items": []})",
          { "melancholia", "a-new-day" }, 0, true, false },
        { "legacy bare array", "chord-progression-library.json",
          R"([{"format": "brindlex-chord-progression", "name": "old1"}, {"format": "brindlex-chord-progression", "name": "old2"}])",
          { "old1", "old2" }, -1, false, false },
        { "legacy library object", "chord-progression-library.json",
          R"({"items": [{"name": "x"}], "lastSelectedPresetIndex": 0})", { "x" }, 0, false, false },
        { "nothing at all", nullptr, nullptr, { "melancholia", "a-new-day" }, 0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Made anew for each case, since a file left by an earlier case would spoil the later
        // ones: the legacy cases need the current file to be absent, and the last case needs both
        // absent.
        const auto folder = testing_support::makeTempFolder ("library");
        if (c.fileName != nullptr)
        {
            ASSERT_TRUE (folder.getChildFile (c.fileName).replaceWithText (c.text));
        }

        const auto load = loadKeyboardPresetLibraryFile (folder, factoryKeyboardPresetTexts());
        EXPECT_EQ (names (load.presets), c.expectedNames);
        EXPECT_EQ (load.lastSelected, c.expectedSelection);
        EXPECT_EQ (load.seeded, c.seeded);
        // Loading just reports that a backup is due. Making it is the job of the save, which is
        // told through its pending argument.
        EXPECT_EQ (load.backupBeforeSave, c.backup);
    }
}

// Far more presets than anyone saves by hand, each with a long step sequence,
// stay within the limits of the JSON screen.
TEST (KeyboardPresetLibrary, ALargeLibraryReadsBackWhole)
{
    std::vector<KeyboardPreset> presets;
    for (int i = 0; i < 20000; ++i)
    {
        KeyboardPreset p;
        p.name = "Progression " + juce::String (i);
        // Runs from 1 to 8000 and starts over: preset 7999 gets 8000, preset 8000 gets 1 again.
        p.c0 = 1 + i % 8000;
        for (int step = 0; step < 64; ++step)
            p.arpSeq.push_back (36 + (i + step) % 60);
        p.latch = (i & 1) != 0;
        presets.push_back (std::move (p));
    }
    const auto folder = testing_support::makeTempFolder ("library");
    auto pending = KeyboardPresetBackup::none;
    // 19999 is the index of the last preset, the highest selection this library can have.
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, presets, 19999, pending).wasOk());
    const auto load = loadKeyboardPresetLibraryFile (folder, factoryKeyboardPresetTexts());
    // Compares whole presets. EXPECT_TRUE around the comparison prints just "false" on a mismatch,
    // where EXPECT_EQ would try to print both vectors.
    EXPECT_TRUE (load.presets == presets);
    EXPECT_EQ (load.lastSelected, 19999);
    EXPECT_FALSE (load.backupBeforeSave);
}

TEST (KeyboardPresetLibrary, UnreadableFactoryPresetsLeaveTheLibraryEmpty)
{
    const auto folder = testing_support::makeTempFolder ("library");
    // Three ways for a factory text to be unusable: valid JSON with an array where an object is
    // needed, no JSON at all, and an empty text. The folder has no library either, yet seeded
    // stays false because no preset went in.
    const auto load = loadKeyboardPresetLibraryFile (folder, { "[{\"name\": \"in an array\"}]", "not json", "" });
    EXPECT_TRUE (load.presets.empty());
    EXPECT_EQ (load.lastSelected, -1);
    EXPECT_FALSE (load.seeded);
}

TEST (KeyboardPresetLibrary, SaveKeepsADamagedFileAsBackupAndLegacyFileUntouched)
{
    const auto folder = testing_support::makeTempFolder ("library");
    const auto current = folder.getChildFile (keyboardPresetLibraryFileName);
    // The first item is good and the second has a format the reader does not accept. Loading drops
    // "mine", so a save of the loaded list would lose it for good without the backup.
    const juce::String damaged = R"({"items": [{"name": "keep"}, {"format": "future-format", "name": "mine"}]})";
    ASSERT_TRUE (current.replaceWithText (damaged));

    auto load = loadKeyboardPresetLibraryFile (folder, factoryKeyboardPresetTexts());
    ASSERT_TRUE (load.backupBeforeSave);
    // The save takes this by reference and sets it back to none once the backup is made. It
    // therefore has to be set again before each later save that is to keep a backup.
    auto pending = KeyboardPresetBackup::damaged;
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, load.presets, -1, pending).wasOk());
    EXPECT_EQ (pending, KeyboardPresetBackup::none);
    // The backup is the complete earlier text, including the item the reader dropped.
    EXPECT_EQ (folder.getChildFile (keyboardPresetLibraryBackupName).loadFileAsString(), damaged);

    // A second damaged file later never overwrites the first backup, nor
    // does a library a profile replaced.
    ASSERT_TRUE (current.replaceWithText ("garbage"));
    load = loadKeyboardPresetLibraryFile (folder, factoryKeyboardPresetTexts());
    ASSERT_TRUE (load.backupBeforeSave);
    pending = KeyboardPresetBackup::damaged;
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, load.presets, load.lastSelected, pending).wasOk());
    EXPECT_EQ (folder.getChildFile (keyboardPresetLibraryBackupName).loadFileAsString(), damaged);
    // The second backup went to another name that also ends in .bak, beside the first.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.bak").size(), 2);
    // The file on disk is a good library at this point, written by the save above. The backup is
    // made because the caller asks for it, not because of any damage, and brings the count to
    // three.
    pending = KeyboardPresetBackup::replaced;
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, load.presets, load.lastSelected, pending).wasOk());
    EXPECT_EQ (folder.getChildFile (keyboardPresetLibraryBackupName).loadFileAsString(), damaged);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.bak").size(), 3);

    // Legacy: read, never changed; the save writes the current name beside it.
    const auto legacyFolder = testing_support::makeTempFolder ("legacy");
    const auto legacy = legacyFolder.getChildFile (legacyKeyboardPresetLibraryFileName);
    // The nameless second item is not read, but unlike in a current file this asks for no backup:
    // the save writes to a different name, so the legacy text with that item stays where it is.
    const juce::String legacyText = R"([{"name": "old"}, {"name": ""}])";
    ASSERT_TRUE (legacy.replaceWithText (legacyText));
    load = loadKeyboardPresetLibraryFile (legacyFolder, factoryKeyboardPresetTexts());
    EXPECT_FALSE (load.backupBeforeSave);
    pending = KeyboardPresetBackup::none;
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (legacyFolder, load.presets, -1, pending).wasOk());
    EXPECT_EQ (legacy.loadFileAsString(), legacyText);
    // No factory texts are passed, so a library that failed to read would come back empty and
    // could not be hidden by seeded presets.
    EXPECT_EQ (names (loadKeyboardPresetLibraryFile (legacyFolder, {}).presets), juce::StringArray { "old" });
}

TEST (KeyboardPresetLibrary, WrittenLibraryAsJqReadsIt)
{
    const auto folder = testing_support::makeTempFolder ("library");
    auto pending = KeyboardPresetBackup::none;
    KeyboardPreset one;
    one.name = "one";
    // The values go in by position, so they depend on the order of the members of KeyboardPreset.
    // Apart from the defaults in "one", this gives the comparison at the end of the test a preset
    // with most fields set.
    std::vector<KeyboardPreset> presets { one, { "two", 2, 3, 4, 5, 2, { 60, 67 }, 2, 2, true, 1, true } };
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, presets, 1, pending).wasOk());
    const auto file = folder.getChildFile (keyboardPresetLibraryFileName);
    EXPECT_FALSE (file.loadFileAsString().containsChar ('\n'));
    // keys_unsorted gives the members in file order, where keys would sort them. The filter has
    // four results separated by commas, hence four lines in the expected text.
    EXPECT_EQ (jq ("[keys_unsorted[]], .lastSelectedPresetIndex, [.items[].name], .items[1].arpSeq", file),
               "[\"formatVersion\",\"items\",\"lastSelectedPresetIndex\"]\n1\n[\"one\",\"two\"]\n[60,67]");

    // Without a selection the member is left out of the file altogether, not written as -1.
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, presets, -1, pending).wasOk());
    EXPECT_EQ (jq ("has(\"lastSelectedPresetIndex\")", file), "false");

    // Covers the fields the jq filters did not look at, since whole presets are compared.
    const auto back = loadKeyboardPresetLibraryFile (folder, {});
    EXPECT_EQ (back.presets, presets);
}

TEST (KeyboardPresetLibrary, FactoryPresetsShipWithTheProgram)
{
    // The bundled texts are the source tree's files, byte for byte, in seeding
    // order, and presets that jq and the reader accept.
    const auto texts = factoryKeyboardPresetTexts();
    // Must stop the test on a mismatch: the loop below uses one index for both lists and would run
    // past the end of the file name array if there were more texts than names.
    ASSERT_EQ (texts.size(), (int) std::size (factoryKeyboardPresetFiles));
    const auto folder = testing_support::makeTempFolder ("factory");
    const auto shipped = testing_support::sourceDir().getChildFile ("resources/keyboard-presets");
    for (int i = 0; i < texts.size(); ++i)
    {
        const auto* name = factoryKeyboardPresetFiles[i];
        EXPECT_EQ (texts[i], shipped.getChildFile (name).loadFileAsString()) << name;
        const auto copy = folder.getChildFile (name);
        // jq works on files, so the bundled text is written out first. That way jq checks the text
        // in the program and not the source file. Its answer keeps the JSON quotes, which is why
        // they are part of the expected string.
        ASSERT_TRUE (copy.replaceWithText (texts[i]));
        EXPECT_EQ (jq (".format", copy), "\"brindlex-keyboard-preset\"") << name;
    }
}

namespace
{
KeyboardPreset presetNamed (const juce::String& name, int c0 = 1)
{
    KeyboardPreset p;
    p.name = name;
    p.c0 = c0;
    return p;
}

// What another window leaves in the file: written straight to it.
void writeLibraryAsAnotherWindow (const juce::File& folder, const juce::StringArray& presetNames, int selected = -1)
{
    // Names go into the JSON text unescaped, so they must not contain quotes or backslashes. A
    // selection below 0 leaves the member out.
    juce::String items;
    for (const auto& name : presetNames)
        items << (items.isEmpty() ? "" : ", ") << "{\"name\": \"" << name << "\"}";
    // A failed ASSERT in a helper returns from the helper alone; the calling test would carry on
    // with the old file.
    ASSERT_TRUE (folder.getChildFile (keyboardPresetLibraryFileName)
                     .replaceWithText ("{\"formatVersion\": 2, \"items\": [" + items + "]"
                                       + (selected >= 0 ? ", \"lastSelectedPresetIndex\": " + juce::String (selected) : juce::String())
                                       + "}"));
}
} // namespace

// Two windows on one settings folder: a save merges what the other window
// saved since this one last read or wrote the file, ours first.
TEST (KeyboardPresetLibrary, ASaveKeepsWhatAnotherWindowSavedMeanwhile)
{
    const auto folder = testing_support::makeTempFolder ("library-merge");
    writeLibraryAsAnotherWindow (folder, { "Shared", "Twin", "Twin", "Old" });
    // This load sets the state that the next save compares with. The state is not handed over by
    // the test: the library code keeps it itself, and a file written by the helper above does not
    // change it.
    auto load = loadKeyboardPresetLibraryFile (folder, {});
    ASSERT_EQ (names (load.presets), juce::StringArray ({ "Shared", "Twin", "Twin", "Old" }));

    // The other window adds one and removes "Old"; this one removes a twin,
    // adds its own and selects it.
    writeLibraryAsAnotherWindow (folder, { "Shared", "Twin", "Twin", "Theirs" }, 3);
    auto ours = load.presets;
    // Takes out the second "Twin", leaving Shared, Twin, Old, Mine, with "Mine" at index 3. The
    // merge then drops "Old", which the other window removed, so "Mine" moves to 2. Twins are
    // counted one by one: two before, two there and one here leave one.
    ours.erase (ours.begin() + 2);
    ours.push_back (presetNamed ("Mine"));
    auto pending = KeyboardPresetBackup::none;
    KeyboardPresetLibrarySave saved;
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, ours, 3, pending, &saved).wasOk());
    const juce::StringArray merged { "Shared", "Twin", "Mine", "Theirs" };
    EXPECT_EQ (names (saved.presets), merged) << "ours first; their removal of what we left alone holds, ours holds too";
    EXPECT_EQ (saved.lastSelected, 2) << "the selection follows its preset";
    auto reread = loadKeyboardPresetLibraryFile (folder, {});
    EXPECT_EQ (names (reread.presets), merged);
    EXPECT_EQ (reread.lastSelected, 2);

    // This window holds the merged library now: the other window's removal
    // of its preset stays a removal at the next save here.
    writeLibraryAsAnotherWindow (folder, { "Shared", "Twin", "Mine" });
    // "Theirs" is still in the list passed in, but the previous save made it part of the known
    // state. Its absence from the file therefore reads as a removal. Measured against the first
    // load it would look like a new preset of this window and come back.
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, saved.presets, 2, pending, &saved).wasOk());
    EXPECT_EQ (names (saved.presets), juce::StringArray ({ "Shared", "Twin", "Mine" }));
    writeLibraryAsAnotherWindow (folder, { "Shared", "Twin", "Mine", "Theirs" });
    // The save before this one took "Theirs" out of the known state, so finding it in the file
    // again now counts as an addition.
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, saved.presets, 2, pending, &saved).wasOk());
    EXPECT_EQ (names (saved.presets), merged);

    // A preset changed there is theirs removed and theirs added; one changed
    // here likewise: both changes stay, each once.
    writeLibraryAsAnotherWindow (folder, { "Shared", "Twin", "Mine", "Theirs", "Theirs 2" });
    auto changed = saved.presets;
    // The file still has the unchanged "Shared". It equals the known state, so it goes as the one
    // removed here, and the changed one is written once, in its old place at the front.
    changed[0].c0 = 5;
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, changed, -1, pending, &saved).wasOk());
    EXPECT_EQ (names (saved.presets), juce::StringArray ({ "Shared", "Twin", "Mine", "Theirs", "Theirs 2" }));
    EXPECT_EQ (saved.presets[0].c0, 5);
    EXPECT_EQ (saved.lastSelected, -1);
    // Presets that leave the file through a merge are no damage, so none of these saves made a
    // backup.
    EXPECT_FALSE (folder.getChildFile (keyboardPresetLibraryBackupName).exists());

    // Two saves here with nothing written between: nothing there is lost or doubled.
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, saved.presets, 4, pending, &saved).wasOk());
    EXPECT_EQ (names (loadKeyboardPresetLibraryFile (folder, {}).presets), juce::StringArray ({ "Shared", "Twin", "Mine", "Theirs", "Theirs 2" }));
    EXPECT_EQ (saved.lastSelected, 4);

    // Damaged there meanwhile: ours are written whole, the damaged file kept aside.
    ASSERT_TRUE (folder.getChildFile (keyboardPresetLibraryFileName).replaceWithText ("{\"items\": [garbage"));
    // pending is none here. The save finds the damage on its own when it reads the file for
    // merging, makes the backup and reports both through saved. With nothing readable to merge,
    // the five earlier presets do not return.
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, { presetNamed ("Alone") }, 0, pending, &saved).wasOk());
    EXPECT_EQ (names (saved.presets), juce::StringArray ("Alone"));
    EXPECT_EQ (saved.backup, folder.getChildFile (keyboardPresetLibraryBackupName));
    EXPECT_EQ (saved.damage, "not valid JSON");
    EXPECT_EQ (saved.backup.loadFileAsString(), "{\"items\": [garbage");
}

TEST (KeyboardPresetLibraryTwoWindows, TwoWindowsSavingAtOnceKeepEachOthersPresets)
{
    const auto folder = testing_support::makeTempFolder ("library-two-windows");
    constexpr int count = 30;
    juce::StringArray seeded { "Shared" };
    for (const auto* tag : { "A", "B" })
        for (int i = 0; i < count; ++i)
            seeded.add (juce::String (tag) + "-gone-" + juce::String (i));
    // The file starts with 61 presets: "Shared" and 30 for each process to remove. Each process is
    // also expected to add 30 of its own.
    writeLibraryAsAnotherWindow (folder, seeded);

    const std::string saver = BRINDLEX_KEYBOARD_PRESET_SAVER, path = folder.getFullPathName().toStdString();
    testing_support::ChildProcess a ({ saver, path, "A", std::to_string (count) });
    // Both processes are started before either is waited for; waiting for the first any earlier
    // would run them one after the other and leave nothing to collide.
    testing_support::ChildProcess b ({ saver, path, "B", std::to_string (count) });
    const auto endA = a.wait (120), endB = b.wait (120);
    EXPECT_EQ (endA.exitStatus, std::optional<int> (0)) << a.output();
    EXPECT_EQ (endB.exitStatus, std::optional<int> (0)) << b.output();

    const auto kept = names (loadKeyboardPresetLibraryFile (folder, {}).presets);
    // Counts both kinds of failure and ends the checks at about ten, so that a thoroughly broken
    // run does not flood the log.
    int lost = 0;
    EXPECT_TRUE (kept.contains ("Shared"));
    for (const auto* tag : { "A", "B" })
        for (int i = 0; i < count && lost < 10; ++i)
        {
            const auto name = juce::String (tag) + "-" + juce::String (i);
            // Counting, unlike contains, also catches a preset that a merge wrote twice.
            if (std::count (kept.begin(), kept.end(), name) != 1)
            {
                ADD_FAILURE() << name << " was lost or doubled";
                ++lost;
            }
            if (kept.contains (juce::String (tag) + "-gone-" + juce::String (i)))
            {
                ADD_FAILURE() << tag << "-gone-" << i << " came back";
                ++lost;
            }
        }
    // 1 + 2 * 30 = 61, the same number as at the start, so the size proves nothing without the
    // checks by name above. It does catch names that belong to neither list.
    EXPECT_EQ (kept.size(), 1 + 2 * count) << kept.joinIntoString (", ");
    // A backup would mean that one process had found the file damaged while the other was saving.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.bak").size(), 0);
}

// Python's json escapes every character beyond ASCII by default, one beyond
// U+FFFF as a surrogate pair: a preset and a library it wrote read with the
// right characters, and what the program writes Python reads as the same.
TEST (KeyboardPresetLibrary, FilesPythonWroteReadAndWriteTheirCharacters)
{
    const auto folder = testing_support::makeTempFolder ("python-presets");
    // The four bytes are U+1F3B9 in UTF-8. Python's escape for it is the pair d83c, dfb9: 0x1F3B9
    // - 0x10000 = 0xF3B9, whose upper ten bits are 0x3c and lower ten bits 0x3b9.
    const auto keyboard = juce::String (juce::CharPointer_UTF8 ("Pad \xf0\x9f\x8e\xb9"));
    const auto python = [] (const juce::String& script, const juce::File& file)
    {
        juce::ChildProcess process;
        if (! testing_support::startProgram (process, juce::StringArray { "python3", "-c", script, file.getFullPathName() }))
            return juce::String ("python3 did not start");
        const auto out = process.readAllProcessOutput();
        process.waitForProcessToFinish (30000);
        return process.getExitCode() == 0 ? out.trimEnd() : "python3 failed: " + out;
    };
    const auto preset = folder.getChildFile ("pad.brindlex-keyboard-preset.json");
    const auto library = folder.getChildFile (keyboardPresetLibraryFileName);
    // One script writes both files and derives the library's path from its argument by replacing
    // the file name, so the name in the script must match keyboardPresetLibraryFileName. It prints
    // nothing, so any output at all is an error text.
    ASSERT_EQ (python ("import json, sys\n"
                       "open(sys.argv[1], 'w').write(json.dumps({'format': 'brindlex-keyboard-preset', 'version': 2, 'name': 'Pad \\U0001F3B9'}))\n"
                       "open(sys.argv[1].replace('pad.brindlex-keyboard-preset.json', 'keyboard-presets.json'), 'w')"
                       ".write(json.dumps({'formatVersion': 2, 'items': [{'name': 'Pad \\U0001F3B9'}], 'lastSelectedPresetIndex': 0}))\n",
                       preset),
               "");
    // Makes sure the file really holds the escaped pair; with the plain character in it, the reads
    // below would not test the escapes.
    ASSERT_TRUE (preset.loadFileAsString().contains ("\\ud83c\\udfb9"));

    const auto imported = readKeyboardPresetFile (preset);
    ASSERT_TRUE (imported.ok) << imported.error;
    EXPECT_EQ (imported.preset.name, keyboard);
    const auto exported = folder.getChildFile ("exported.brindlex-keyboard-preset.json");
    ASSERT_TRUE (writeKeyboardPresetFile (imported.preset, exported).wasOk());
    // The comparison is made inside Python, which prints plain ASCII whatever the console's
    // encoding. The file's encoding is named because Python's default can depend on the system.
    EXPECT_EQ (python ("import json, sys\nprint(json.load(open(sys.argv[1], encoding='utf-8'))['name'] == 'Pad \\U0001F3B9')\n", exported),
               "True");

    auto load = loadKeyboardPresetLibraryFile (folder, {});
    EXPECT_FALSE (load.backupBeforeSave);
    EXPECT_EQ (names (load.presets), juce::StringArray (keyboard));
    auto pending = KeyboardPresetBackup::none;
    // Overwrites the library Python wrote, so the last check reads this program's own output.
    ASSERT_TRUE (saveKeyboardPresetLibraryFile (folder, load.presets, load.lastSelected, pending).wasOk());
    EXPECT_EQ (python ("import json, sys\nprint([p['name'] for p in json.load(open(sys.argv[1], encoding='utf-8'))['items']] "
                       "== ['Pad \\U0001F3B9'])\n",
                       library),
               "True");
}
