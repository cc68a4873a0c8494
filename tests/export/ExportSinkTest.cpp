/*
 * Exercises both deliveries of an export sink, into a folder and into a zip archive, with real
 * files in temporary folders. Files are first added to the sink under a path that starts with a
 * root component, and reach the destination only through commitToFolder or writeZip. Folder
 * delivery drops that root, whereas zip entries keep it. Several tests plant older files at the
 * destination beforehand, to show that a failed or abandoned export leaves them as they were.
 */
#include "export/ExportSink.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Returns the file so that a test can create it and keep its handle in a single expression.
juce::File writeTextInExportSink (const juce::File& file, const juce::String& text)
{
    file.replaceWithText (text);
    return file;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Recurses and lists folders and hidden entries too, so staging remains left inside an export
    // folder would show up in the expected lists.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (folder));
    // Directory iteration has no guaranteed order; sorting without regard to case makes the lists
    // comparable.
    names.sort (true);
    return names;
}
} // namespace

TEST (ExportSink, FolderPathsDropTheRootComponent)
{
    struct Case { const char* path; const char* expected; };
    // A path with a single component has no root to drop and is kept whole. Backslashes count as
    // separators and come out as forward slashes, leading slashes are skipped before the root is
    // taken, and a root with nothing after it gives an empty path.
    const Case cases[] = {
        { "Name.preset/patch.json", "patch.json" },
        { "Name/Samples/x.wav", "Samples/x.wav" },
        { "x.wav", "x.wav" },
        { "Root\\Sub\\x.wav", "Sub/x.wav" },
        { "//Root/x.wav", "x.wav" },
        { "Root/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ExportSink::folderRelativePath (c.path), juce::String (c.expected)) << c.path;
}

TEST (ExportSink, PathsThatCouldLeaveTheExportAreRefusedNamingTheFile)
{
    // 196 characters plus ".exs" make exactly 200 bytes, the longest name still accepted; the next
    // one reaches 204. The limit applies to one component, so the "N/" in front does not count.
    const auto longest = juce::String::repeatedString ("n", 196) + ".exs";
    const auto tooLong = juce::String::repeatedString ("n", 200) + ".exs";
    const juce::String badCharacters = " holds characters a file name cannot have (separators, control characters, blanks at its end).";
    struct Case { juce::String path; juce::String reason; };
    // An empty reason marks a path that must be accepted. A leading slash is reported with the
    // whole path, not as a component without a name, and backslashes are split like slashes, so
    // "Pad\\..\\x.wav" is caught as well.
    const Case cases[] = {
        { "Pad/Pad C3.wav", {} }, { "x.wav", {} }, { "Pad/Sub/x.wav", {} }, { "N/" + longest, {} },
        { "../x.wav", "The file name \"..\" would leave the export." },
        { "Pad/../../x.wav", "The file name \"..\" would leave the export." },
        { "Pad/./x.wav", "The file name \".\" would leave the export." },
        { "/etc/x.wav", "The path \"/etc/x.wav\" would leave the export." },
        { "Pad\\..\\x.wav", "The file name \"..\" would leave the export." },
        { "Pad//x.wav", "A file of the export has no name." },
        { "", "A file of the export has no name." },
        { "N/" + tooLong, "The file name \"" + tooLong + "\" is longer than 200 bytes (204)." },
        { "Pad/.hidden.wav", "The file name \".hidden.wav\" starts with a dot or a blank." },
        { "Pad/a\tb.wav", "The file name \"a\tb.wav\"" + badCharacters },
        { "Pad/x.wav ", "The file name \"x.wav \"" + badCharacters },
    };
    for (const auto& c : cases)
    {
        // Both functions must agree: a path is contained exactly when there is no reason against
        // it.
        EXPECT_EQ (ExportSink::isContainedPath (c.path), c.reason.isEmpty()) << c.path;
        EXPECT_EQ (ExportSink::whyNotContained (c.path), c.reason) << c.path;
    }

    // A refused path writes nothing and fails the export with its reason, in both deliveries.
    const auto root = testing_support::makeTempFolder ("sink-refused");
    // The export folder sits one level below root, so a file that climbs out of it can be looked
    // for inside the test's own temporary folder.
    const auto folder = root.getChildFile ("out");
    ASSERT_TRUE (folder.createDirectory());
    auto sink = ExportSink::forFolder (folder);
    const char data[] = "x";
    sink->addData (data, 1, 9, "Pad/../../escaped.txt");
    // addData reports nothing at the call; the failure is kept in the sink and read back here, and
    // it also makes the later commit return false.
    EXPECT_FALSE (sink->allWritesOk());
    EXPECT_EQ (sink->failureReason(), "The file name \"..\" would leave the export.");
    juce::Array<juce::File> written;
    EXPECT_FALSE (sink->commitToFolder (written));
    EXPECT_FALSE (root.getChildFile ("escaped.txt").exists());
    // The sink still exists at this point, so its staging must not be visible in the folder
    // either.
    EXPECT_TRUE (namesIn (folder).isEmpty());

    auto zip = ExportSink::forZip();
    zip->addData (data, 1, 9, "N/" + tooLong);
    // The zip sink refuses the path when it is added, before any archive is written.
    EXPECT_FALSE (zip->allWritesOk());
    EXPECT_EQ (zip->failureReason(), "The file name \"" + tooLong + "\" is longer than 200 bytes (204).");
}

// The export folder removed while the export is staged: the failure says so.
TEST (ExportSink, ARemovedExportFolderIsTheReason)
{
    const auto folder = testing_support::makeTempFolder ("sink-removed").getChildFile ("out");
    ASSERT_TRUE (folder.createDirectory());
    const char data[] = "x";
    // Covers the folder vanishing before anything is staged, and after one file has already been
    // staged successfully.
    for (const bool beforeStaging : { true, false })
    {
        SCOPED_TRACE (beforeStaging);
        // Needed on the second pass, because the first one deleted the folder; creating a folder
        // that exists succeeds.
        ASSERT_TRUE (folder.createDirectory());
        auto sink = ExportSink::forFolder (folder);
        if (! beforeStaging)
            sink->addData (data, 1, 9, "Pad/first.txt");
        ASSERT_TRUE (folder.deleteRecursively());
        sink->addData (data, 1, 9, "Pad/Pad.sfz");
        juce::Array<juce::File> written;
        EXPECT_FALSE (sink->commitToFolder (written));
        EXPECT_EQ (sink->failureReason(), "The folder \"" + folder.getFullPathName() + "\" does not exist.");
    }
}

// Staged files reach the folder only on commit, replacing earlier files of
// the same name; files the export does not write stay.
TEST (ExportSink, FolderFilesArriveOnlyWhenCommitted)
{
    const auto folder = testing_support::makeTempFolder ("sink-folder");
    writeTextInExportSink (folder.getChildFile ("Pad.sfz"), "old preset");
    writeTextInExportSink (folder.getChildFile ("notes.txt"), "mine");
    // The source lives in another temporary folder, so it cannot appear in the listing of the
    // export folder at the end.
    const auto source = writeTextInExportSink (testing_support::makeTempFolder ("sink-src").getChildFile ("a.wav"), "new wav");

    auto sink = ExportSink::forFolder (folder);
    sink->addFile (source, 9, "Pad/Pad C3.wav");
    const juce::String preset ("new preset");
    // getNumBytesAsUTF8 leaves out the terminating null, so just the 10 bytes of text are stored.
    sink->addData (preset.toRawUTF8(), preset.getNumBytesAsUTF8(), 9, "Pad/Pad.sfz");
    ASSERT_TRUE (sink->allWritesOk());

    EXPECT_EQ (folder.getChildFile ("Pad.sfz").loadFileAsString(), "old preset");
    EXPECT_FALSE (folder.getChildFile ("Pad C3.wav").exists());

    juce::Array<juce::File> written;
    ASSERT_TRUE (sink->commitToFolder (written));
    // Counts what this export delivered; notes.txt lies in the same folder but is not part of it.
    EXPECT_EQ (written.size(), 2);
    EXPECT_EQ (folder.getChildFile ("Pad.sfz").loadFileAsString(), "new preset");
    EXPECT_EQ (folder.getChildFile ("Pad C3.wav").loadFileAsString(), "new wav");
    // The listing is recursive and the sink is still alive, so this also shows that commit removed
    // the work folder.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "notes.txt", "Pad C3.wav", "Pad.sfz" }));
}

// A file the export wrote into the sink's work folder is moved into the
// delivery, not copied; any other source stays where it is. A moved file that
// is gone by the delivery fails it before anything in the folder changes.
TEST (ExportSink, WorkFolderFilesAreMovedIn)
{
    const auto folder = testing_support::makeTempFolder ("sink-work");
    writeTextInExportSink (folder.getChildFile ("Pad C3.wav"), "old wav");
    const auto outside = writeTextInExportSink (testing_support::makeTempFolder ("sink-work-src").getChildFile ("b.wav"), "copied");

    // A zip sink has no work folder and answers with an empty File; callers must check for that
    // before writing into it.
    EXPECT_EQ (ExportSink::forZip()->workFolder(), juce::File());

    auto sink = ExportSink::forFolder (folder);
    const auto work = sink->workFolder();
    ASSERT_TRUE (work.isAChildOf (folder));
    const auto rendered = writeTextInExportSink (work.getChildFile ("render.wav"), "rendered");
    sink->addFile (rendered, 9, "Pad/Pad C3.wav");
    sink->addFile (outside, 9, "Pad/Sub/Pad D3.wav");
    ASSERT_TRUE (sink->allWritesOk());
    // The move happens in addFile, not at commit, so the caller must not use the rendered file
    // after adding it.
    EXPECT_FALSE (rendered.exists());
    EXPECT_TRUE (outside.existsAsFile());

    juce::Array<juce::File> written;
    ASSERT_TRUE (sink->commitToFolder (written));
    EXPECT_EQ (folder.getChildFile ("Pad C3.wav").loadFileAsString(), "rendered");
    EXPECT_EQ (folder.getChildFile ("Sub/Pad D3.wav").loadFileAsString(), "copied");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Pad C3.wav", "Sub", "Sub/Pad D3.wav" }));

    // The staged file vanishes before the delivery: nothing moves.
    auto failing = ExportSink::forFolder (folder);
    // Two sinks were open on the same folder. Destroying the first must leave the second one's
    // work folder usable, as the next lines write into it.
    sink.reset();
    const auto doomed = writeTextInExportSink (failing->workFolder().getChildFile ("render.wav"), "newer");
    failing->addFile (doomed, 9, "Pad/Pad C3.wav");
    ASSERT_TRUE (failing->allWritesOk());
    // The staged copy carries its final name, so it is searched for by that name throughout the
    // work folder instead of at an assumed location.
    for (const auto& entry : juce::RangedDirectoryIterator (failing->workFolder(), true, "Pad C3.wav"))
        ASSERT_TRUE (entry.getFile().deleteFile());
    EXPECT_FALSE (failing->commitToFolder (written));
    // Was true before the commit: a failed delivery also turns this flag.
    EXPECT_FALSE (failing->allWritesOk());
    EXPECT_EQ (folder.getChildFile ("Pad C3.wav").loadFileAsString(), "rendered");
    // The failed sink still exists, yet its work folder is already gone and the earlier delivery
    // is complete.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Pad C3.wav", "Sub", "Sub/Pad D3.wav" }));
}

TEST (ExportSink, DiscardedFolderExportLeavesNothing)
{
    const auto folder = testing_support::makeTempFolder ("sink-discard");
    writeTextInExportSink (folder.getChildFile ("Pad.sfz"), "old preset");
    {
        // The inner scope ends the sink's life without a commit, so its destructor has to clear
        // the staged files.
        auto sink = ExportSink::forFolder (folder);
        const char data[] = "new";
        sink->addData (data, 3, 9, "Pad/Pad.sfz");
        sink->addData (data, 3, 9, "Pad/Pad C3.wav");
    } // destroyed without commit
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Pad.sfz" }));
    EXPECT_EQ (folder.getChildFile ("Pad.sfz").loadFileAsString(), "old preset");
}

TEST (ExportSink, ZipReplacesTheDestinationOnlyWhenComplete)
{
    const auto folder = testing_support::makeTempFolder ("sink-zip");
    const auto destination = writeTextInExportSink (folder.getChildFile ("Pad.zip"), "earlier archive");
    const auto source = writeTextInExportSink (folder.getChildFile ("source.wav"), "wav bytes");

    // A source that is gone by the time the archive is written fails the
    // write; the earlier archive survives and no temporary file is left.
    {
        auto sink = ExportSink::forZip();
        sink->addFile (source, 9, "Pad/Pad C3.wav");
        sink->addFile (folder.getChildFile ("missing.wav"), 9, "Pad/Pad D3.wav");
        // The missing source surfaces here as writeFailed, which is distinct from couldNotOpen for
        // a destination that cannot be created.
        EXPECT_EQ (sink->writeZip (destination), ExportSink::ZipResult::writeFailed);
        EXPECT_EQ (destination.loadFileAsString(), "earlier archive");
        EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Pad.zip", "source.wav" }));
    }

    auto sink = ExportSink::forZip();
    sink->addFile (source, 9, "Pad/Pad C3.wav");
    const char text[] = "<region> sample=Pad C3.wav\n";
    // Subtracts the terminating null of the literal, which would otherwise become part of the
    // stored text.
    sink->addData (text, sizeof (text) - 1, 9, "Pad/Pad.sfz");
    ASSERT_EQ (sink->writeZip (destination), ExportSink::ZipResult::ok);

    juce::ZipFile zip (destination);
    ASSERT_EQ (zip.getNumEntries(), 2);
    // Entries appear in the order they were added, with the root component still in front.
    EXPECT_EQ (zip.getEntry (0)->filename, "Pad/Pad C3.wav");
    EXPECT_EQ (zip.getEntry (1)->filename, "Pad/Pad.sfz");
    // createStreamForEntry hands over a new stream that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (1));
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->readEntireStreamAsString(), juce::String (text));

    // A destination that cannot be written (its folder is missing).
    EXPECT_EQ (sink->writeZip (folder.getChildFile ("missing/Pad.zip")), ExportSink::ZipResult::couldNotOpen);
}
