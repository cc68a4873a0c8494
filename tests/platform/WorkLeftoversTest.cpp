// The start-up clean-up: work folders in the temporary folder and the items
// that records of gone instances list are removed; what a running instance
// owns, names this program does not make and links are left alone; a
// delivery or a session save cut short puts the user's earlier files back.
#include "platform/WorkLeftovers.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Gives 32 lower-case hex digits without dashes, the form the name checks below depend on.
juce::String uuid()
{
    return juce::Uuid().toString();
}

// Writes a record by hand, with no running owner, as a killed instance would leave it: UTF-8
// paths, each ended by a zero byte, the last one included. The ending zero is what tells a whole
// entry from a cut one.
void writeRecord (const juce::File& recordFolder, const juce::StringArray& paths)
{
    std::string bytes;
    for (const auto& p : paths)
        bytes += p.toStdString() + '\0';
    ASSERT_TRUE (recordFolder.getChildFile (uuid() + ".record").replaceWithData (bytes.data(), bytes.size()));
}

// A work folder in the temporary folder is named by one of these followed directly by a UUID.
const std::initializer_list<const char*> prefixes { "brindlex-session-write-", "brindlex-session-read-", "brindlex_export_" };
} // namespace

// Fills one temporary folder with true leftovers and with near misses that each differ in a single
// respect, then expects exactly the leftovers to go.
TEST (WorkLeftovers, TemporaryFolderKeepsOnlyWhatIsOwnedOrNotOurs)
{
    const auto temp = testing_support::makeTempFolder ("leftover-temp");
    juce::StringArray gone;
    for (const char* prefix : prefixes)
    {
        const auto folder = temp.getChildFile (juce::String (prefix) + uuid());
        // The folders are not empty, so removing them has to take their contents along.
        ASSERT_TRUE (folder.getChildFile ("audio").createDirectory());
        ASSERT_TRUE (folder.getChildFile ("audio/sample-0001.wav").replaceWithText ("wav"));
        gone.add (folder.getFullPathName());
    }

    // Its name has the same form as the first leftover's; only its being owned by this running
    // process keeps it.
    const auto owned = makeWorkFolder (temp, "brindlex-session-write-");
    ASSERT_NE (owned, juce::File());
    const auto outside = testing_support::makeTempFolder ("leftover-outside");
    ASSERT_TRUE (outside.getChildFile ("keep.txt").replaceWithText ("keep"));
    // The link's name fits a work folder, so only its being a link spares it. Following it would
    // delete keep.txt in the folder it points to.
    const auto link = temp.getChildFile ("brindlex_export_" + uuid());
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    // In turn: a known prefix without a UUID, a UUID in upper case, and a UUID after an unknown
    // prefix.
    const juce::String notOurs[] = { "brindlex-session-write-notauuid", "brindlex_export_" + uuid().toUpperCase(),
                                     "someone-else-" + uuid() };
    for (const auto& name : notOurs)
        ASSERT_TRUE (temp.getChildFile (name).createDirectory());
    ASSERT_TRUE (temp.getChildFile ("brindlex_export_" + uuid()).replaceWithText ("a file, not a work folder"));

    // With no record folder given, only the temporary folder is swept.
    const auto report = cleanUpWorkLeftovers ({ {}, temp, prefixes });
    auto removed = report.removed;
    // Folder listings come in no fixed order, so both lists are sorted before they are compared.
    // The comparison is exact: the plain file with a work folder's name must not be in the report
    // either.
    removed.sort (false);
    gone.sort (false);
    EXPECT_EQ (removed.joinIntoString ("\n"), gone.joinIntoString ("\n"));
    EXPECT_EQ (report.stillOwned, 1);
    EXPECT_TRUE (owned.isDirectory());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (outside.getChildFile ("keep.txt").loadFileAsString(), "keep");
    for (const auto& name : notOurs)
        EXPECT_TRUE (temp.getChildFile (name).isDirectory()) << name;

    // Once its owner lets go, it is a leftover like the others.
    removeWorkFolder (owned);
    EXPECT_FALSE (owned.exists());
}

// Sets up each way a save or an export can be cut short, lists all the items in one record and
// cleans up once. The second half repeats the clean-up against a record this process still holds.
TEST (WorkLeftovers, RecordsOfGoneInstancesLeadToTheirItems)
{
    const auto records = testing_support::makeTempFolder ("leftover-records");
    const auto user = testing_support::makeTempFolder ("leftover-user");

    // A part file of a save that was killed, beside the earlier session.
    const auto session = user.getChildFile ("Set.brindlex");
    ASSERT_TRUE (session.replaceWithText ("earlier session"));
    const auto part = makePartFileFor (session);
    ASSERT_TRUE (part.replaceWithText ("half an archive"));

    // A staging folder of an export killed while rendering.
    const auto exportFolder = user.getChildFile ("Pad");
    ASSERT_TRUE (exportFolder.createDirectory());
    ASSERT_TRUE (exportFolder.getChildFile ("Pad.sfz").replaceWithText ("earlier preset"));
    const auto rendering = makeStagingFolderIn (exportFolder);
    ASSERT_TRUE (rendering.getChildFile (stagingFilesFolder).createDirectory());
    // Nothing has been moved into the user's folder yet at this stage, so the whole staging folder
    // can go and Pad.sfz needs no repair.
    ASSERT_TRUE (rendering.getChildFile (stagingFilesFolder).getChildFile ("Pad C3.wav").replaceWithText ("new wav"));

    // One killed while moving its files in: the earlier preset was set aside
    // and a new one stands in its place.
    const auto delivering = makeStagingFolderIn (exportFolder);
    ASSERT_TRUE (delivering.getChildFile (stagingEarlierFolder).createDirectory());
    ASSERT_TRUE (delivering.getChildFile (stagingCommitMarker).replaceWithText ("moving in"));
    // The same file name exists in the user's folder with new content, so putting the earlier file
    // back has to overwrite "new D3", not just fill a gap.
    ASSERT_TRUE (delivering.getChildFile (stagingEarlierFolder).getChildFile ("Pad D3.wav").replaceWithText ("earlier D3"));
    ASSERT_TRUE (exportFolder.getChildFile ("Pad D3.wav").replaceWithText ("new D3"));

    // A session folder set aside for an archive that never arrived, and one
    // whose archive did.
    const auto folderSession = user.getChildFile ("Folder.brindlex");
    // Nothing is created at Folder.brindlex itself, so the folder set aside holds the only copy of
    // that session and has to be moved back.
    const auto setAside = makeSetAsideFolderFor (folderSession);
    ASSERT_TRUE (setAside.createDirectory());
    ASSERT_TRUE (setAside.getChildFile ("session.json").replaceWithText ("{}"));
    const auto replacedSession = user.getChildFile ("Done.brindlex");
    ASSERT_TRUE (replacedSession.replaceWithText ("new archive"));
    // Here the new archive stands at the session's path, so the folder set aside is no longer
    // needed and is deleted.
    const auto replacedAside = makeSetAsideFolderFor (replacedSession);
    ASSERT_TRUE (replacedAside.createDirectory());
    ASSERT_TRUE (replacedAside.getChildFile ("session.json").replaceWithText ("{}"));

    // Names this program does not make stay, even when a record lists them.
    const auto notes = user.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("the user's"));

    // The last path names a part file that was never created: a listed item that is already gone
    // is passed over.
    writeRecord (records, { part.getFullPathName(), rendering.getFullPathName(), delivering.getFullPathName(),
                            setAside.getFullPathName(), replacedAside.getFullPathName(), notes.getFullPathName(),
                            user.getChildFile (".gone.brindlex." + uuid() + ".part").getFullPathName() });

    const auto report = cleanUpWorkLeftovers ({ records, {}, {} });
    // Seven paths are listed and four deleted: the part file, both staging folders and the
    // replaced session's old folder. Folder.brindlex's old folder is moved back, notes.txt is left
    // alone and the last path does not exist.
    EXPECT_EQ (report.removed.size(), 4) << report.removed.joinIntoString ("\n");
    EXPECT_EQ (session.loadFileAsString(), "earlier session");
    EXPECT_FALSE (part.exists());
    EXPECT_FALSE (rendering.exists());
    EXPECT_FALSE (delivering.exists());
    EXPECT_EQ (exportFolder.getChildFile ("Pad.sfz").loadFileAsString(), "earlier preset");
    EXPECT_EQ (exportFolder.getChildFile ("Pad D3.wav").loadFileAsString(), "earlier D3");
    EXPECT_EQ (folderSession.getChildFile ("session.json").loadFileAsString(), "{}");
    EXPECT_FALSE (setAside.exists());
    EXPECT_EQ (replacedSession.loadFileAsString(), "new archive");
    EXPECT_FALSE (replacedAside.exists());
    EXPECT_EQ (notes.loadFileAsString(), "the user's");
    // A record that has been dealt with is deleted as well, or each later start would go through
    // it again.
    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);

    // A running instance's record and items stay.
    ASSERT_TRUE (beginWorkRecord (records));
    const auto livePart = makePartFileFor (session);
    // Noted before it is written, so a process killed in between leaves a listed path without a
    // file, not a file that no record leads to.
    noteWorkItem (livePart);
    ASSERT_TRUE (livePart.replaceWithText ("being written"));
    const auto second = cleanUpWorkLeftovers ({ records, {}, {} });
    EXPECT_EQ (second.stillOwned, 1);
    EXPECT_TRUE (second.removed.isEmpty());
    EXPECT_TRUE (livePart.existsAsFile());
    endWorkRecord();
    EXPECT_EQ (records.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

// The name alone decides here; no file is created. It has to be a dot, a base name, a dot, a UUID
// and .part or .old, or else .brindlex-export- and a UUID with nothing after it.
TEST (WorkLeftovers, OnlyTheProgramsOwnNamesCount)
{
    const auto u = uuid();
    // Dropping the first character leaves 31 digits, one too few for a UUID.
    const struct { juce::String name; bool ours; } cases[] = {
        { ".Set.brindlex." + u + ".part", true },
        { ".Pad.zip." + u + ".part", true },
        { ".Set.brindlex." + u + ".old", true },
        { ".brindlex-export-" + u, true },
        { "." + u + ".part", false },            // no name before the UUID
        { "Set.brindlex." + u + ".part", false }, // not hidden
        { ".Set.brindlex." + u.toUpperCase() + ".part", false },
        { ".Set.brindlex." + u.substring (1) + ".part", false },
        { ".brindlex-export-" + u + "x", false },
        { "notes.txt", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isWorkItemBesideUserFiles (c.name), c.ours) << c.name;

    // A part file keeps within the file system's 255-byte names.
    const auto longName = juce::File ("/tmp").getChildFile (juce::String::repeatedString ("\xc3\xa9", 127) + ".brindlex");
    // The name is already 127 * 2 + 9 = 263 bytes. Two dots, 32 digits and .part add 39, so at
    // most 216 bytes of it can stay. The cut must spare the UUID and the ending, or the clean-up
    // would not know the file again.
    const auto longPart = makePartFileFor (longName);
    EXPECT_LE (longPart.getFileName().getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE (isWorkItemBesideUserFiles (longPart.getFileName()));
}

// Each case damages a record in its own way. Whole entries are still acted on, damaged ones are
// never completed by guessing, and the record's bytes are kept under another name.
TEST (WorkLeftovers, AnUnreadableRecordIsKeptBesideAndOnlyItsWholePathsAreTouched)
{
    const auto records = testing_support::makeTempFolder ("leftover-bad-records");
    const auto user = testing_support::makeTempFolder ("leftover-bad-user");
    const auto named = user.getChildFile (".Set.brindlex." + uuid() + ".part");
    const auto path = named.getFullPathName().toStdString();
    // Items no whole entry names: a cut entry, one with a broken character.
    const auto cut = user.getChildFile (".Cut.brindlex." + uuid() + ".part");
    // The file on disk has the whole two-byte character. CharPointer_UTF8 is needed because
    // juce::String takes a plain char pointer as ASCII.
    const auto broken = user.getChildFile (juce::String (juce::CharPointer_UTF8 (".Caf\xc3\xa9.brindlex.")) + uuid() + ".part");
    const auto brokenBytes = broken.getFullPathName().toStdString();

    const struct
    {
        const char* name;
        // Records contain zero bytes, so a C string would end too early. That is why the first
        // case gives its length: one broken byte, two slashes and the ending zero make 4.
        std::string bytes;
        const char* why;
        // True where the named file's path stands as a whole entry before the damage. In the case
        // with paths not in JUCE's form the doubled slash would lead to the same file, yet the
        // entry is refused and the file stays.
        bool removesNamed;
    } cases[] = {
        // Once held the start for good inside juce::File.
        { "a broken character before two slashes", std::string ("\xca//\0", 4), "1 entry is no full path in UTF-8", false },
        { "a broken character in a path", path + '\0' + brokenBytes.substr (0, brokenBytes.find ("\xc3\xa9") + 1) + ".x" + '\0',
          "1 entry is no full path in UTF-8", true },
        { "a cut last entry", path + '\0' + cut.getFullPathName().toStdString().substr (0, 20), "its last entry is cut", true },
        { "paths not in JUCE's form", std::string ("relative/.a.b.part") + '\0' + user.getFullPathName().toStdString() + "//"
                                          + named.getFileName().toStdString() + '\0',
          "2 entries are no full path in UTF-8", false },
        { "larger than any record", std::string ((size_t) (32 << 20) + 1, '\0'), "larger than 32 MB", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written anew in each round, since a case that removes the named file leaves none for the
        // next.
        for (const auto& item : { named, cut, broken })
            ASSERT_TRUE (item.replaceWithText ("part"));
        const auto record = records.getChildFile (uuid() + ".record");
        ASSERT_TRUE (record.replaceWithData (c.bytes.data(), c.bytes.size()));

        const auto report = cleanUpWorkLeftovers ({ records, {}, {} });
        EXPECT_EQ (report.removed, c.removesNamed ? juce::StringArray (named.getFullPathName()) : juce::StringArray());
        // Both sides are bools: the file must exist exactly when the case does not remove it.
        EXPECT_NE (named.existsAsFile(), c.removesNamed);
        // The cut entry is a mere beginning of a path and the broken one lacks half a character;
        // neither may lead to the file it resembles.
        EXPECT_TRUE (cut.existsAsFile() && broken.existsAsFile());
        EXPECT_EQ (report.unreadableRecords,
                   juce::StringArray (record.getFullPathName() + " could not be read (" + c.why + "): kept as " + record.getFileName()
                                      + ".bak beside it."));
        juce::MemoryBlock kept;
        EXPECT_TRUE (record.getSiblingFile (record.getFileName() + ".bak").loadFileAsData (kept));
        // The sizes are compared first, so memcmp does not read past the shorter block.
        EXPECT_TRUE (kept.getSize() == c.bytes.size() && std::memcmp (kept.getData(), c.bytes.data(), c.bytes.size()) == 0);
        EXPECT_FALSE (record.exists());

        // A record kept beside is not read again.
        const auto again = cleanUpWorkLeftovers ({ records, {}, {} });
        EXPECT_TRUE (again.removed.isEmpty() && again.unreadableRecords.isEmpty());
        // Clears away the .bak file too, so the next case starts with an empty record folder.
        records.deleteRecursively();
        records.createDirectory();
    }
}
