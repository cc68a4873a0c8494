#pragma once

// Inputs of the fuzz targets for the other files the program reads from its
// data folder or is handed: work records, the keyboard preset library and a
// preset import, pending crash reports, the runtime host's state and command
// files, a bundle's Info.plist, the remembered-folder files and the XDG
// user-dirs file. Shared with the
// GoogleTest that runs the kept regression inputs; each reads the bytes as the
// program reads that file and checks through `fail` what must hold.

#include "autosampler/runtime/RuntimeHostClient.h"
#include "liveplay/KeyboardPresetLibrary.h"
#include "platform/CrashReport.h"
#include "platform/UserFolders.h"
#include "platform/WorkLeftovers.h"
#include "pluginscan/InfoPlistComponents.h"
#include "pluginscan/RuntimeCommand.h"
#include "session/RememberedFolders.h"
#include "ScreenChecks.h"

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <set>
#include <string>

namespace folder_fuzz
{
using Fail = std::function<void (const juce::String&)>;

inline juce::File freshFolder (const juce::File& folder)
{
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

inline juce::File writeInput (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    if (size > 0)
        file.replaceWithData (data, size);
    else
        file.create();
    return file;
}

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// Work records name items by full path; the inputs name them below "@W", which
// stands for the user's folder of each run (the seeds are written so).
inline const char* const workFolderToken = "@W";

// The items a record may name in the user's folder, with fixed UUIDs.
inline juce::StringArray workItemNames()
{
    return { ".Set.brindlex.0123456789abcdef0123456789abcdef.part",
             ".Folder.brindlex.fedcba9876543210fedcba9876543210.old",
             ".brindlex-export-00112233445566778899aabbccddeeff",
             "notes.txt" };
}

// A record found at start by cleanUpWorkLeftovers. What it removes or puts
// back lies in the user's folder, was named whole by the record and is one of
// the program's own names; the user's file stays; a record is removed, or kept
// beside whole when it held anything else.
inline void readWorkRecordInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto user = folder.getChildFile ("user");
    const auto records = folder.getChildFile ("records");
    records.createDirectory();
    const auto names = workItemNames();
    user.getChildFile (names[0]).create();
    user.getChildFile (names[1]).getChildFile ("session.json").create();
    const auto staging = user.getChildFile (names[2]);
    staging.getChildFile (stagingFilesFolder).createDirectory();
    staging.getChildFile (stagingEarlierFolder).getChildFile ("Pad.sfz").create();
    staging.getChildFile (stagingCommitMarker).create();
    user.getChildFile (names[3]).replaceWithText ("the user's");

    std::string bytes (static_cast<const char*> (data), size);
    const auto userPath = user.getFullPathName().toStdString();
    for (auto at = bytes.find (workFolderToken); at != std::string::npos; at = bytes.find (workFolderToken, at + userPath.size()))
        bytes.replace (at, 2, userPath);
    const auto record = records.getChildFile ("00000000000000000000000000000001.record");
    writeInput (record, bytes.data(), bytes.size());

    // The entries that came whole: each ended by a NUL.
    std::set<std::string> whole;
    for (size_t start = 0, end; (end = bytes.find ('\0', start)) != std::string::npos; start = end + 1)
        whole.insert (bytes.substr (start, end - start));

    const auto report = cleanUpWorkLeftovers ({ records, {}, {} });
    juce::StringArray touched (report.removed);
    touched.addArray (report.restored);
    for (const auto& path : touched)
        if (! path.startsWith (user.getFullPathName() + "/"))
            fail ("a clean-up touched " + path + ", outside the folder its record named");
    for (const auto& path : report.removed)
        if (whole.count (path.toStdString()) == 0 || ! isWorkItemBesideUserFiles (juce::File (path).getFileName()))
            fail ("removed " + path + ", which no whole entry named as a work item");
    for (const auto& name : names)
    {
        const auto item = user.getChildFile (name);
        if (whole.count (item.getFullPathName().toStdString()) == 0 && ! item.exists())
            fail ("removed " + name + ", which no whole entry named");
    }
    if (user.getChildFile (names[3]).loadFileAsString() != "the user's")
        fail ("the user's file changed");

    const auto aside = record.getSiblingFile (record.getFileName() + ".bak");
    if (record.exists())
        fail ("the record is still there");
    if (report.unreadableRecords.isEmpty() == aside.exists())
        fail ("a record was kept beside without a word, or the other way round");
    if (aside.exists() && bytesOf (aside) != bytes)
        fail ("the record kept beside is not the record");
}

inline juce::String presetText (const KeyboardPreset& preset)
{
    return juce::JSON::toString (keyboardPresetToJson (preset), true);
}

// "keyboard-presets.json" read at start, saved as the program saves it and
// read again: the same presets and selection come back, and a file the save
// would lose something of is first copied to the backup.
inline void readKeyboardLibraryInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto file = writeInput (folder.getChildFile (keyboardPresetLibraryFileName), data, size);
    const auto original = bytesOf (file);
    const juce::StringArray factory { "{\"name\":\"Factory\",\"c0\":1,\"c1\":2,\"c2\":3,\"c3\":4}" };
    const auto load = loadKeyboardPresetLibraryFile (folder, factory);
    if (load.lastSelected < -1)
        fail ("a selection below -1 was read");
    for (const auto& preset : load.presets)
        screen_checks::checkStrictUtf8 (preset.name, "a preset's name", fail);

    auto backupPending = load.backupBeforeSave ? KeyboardPresetBackup::damaged : KeyboardPresetBackup::none;
    if (saveKeyboardPresetLibraryFile (folder, load.presets, load.lastSelected, backupPending).failed())
        fail ("the library could not be saved");
    if (load.backupBeforeSave && bytesOf (folder.getChildFile (keyboardPresetLibraryBackupName)) != original)
        fail ("the file the save replaced was not kept as the backup");

    const auto again = loadKeyboardPresetLibraryFile (folder, {});
    if (again.presets.size() != load.presets.size() || again.backupBeforeSave)
        fail ("the saved library reads differently");
    for (size_t i = 0; i < again.presets.size() && i < load.presets.size(); ++i)
        if (presetText (again.presets[i]) != presetText (load.presets[i]))
            fail ("preset " + juce::String ((int) i) + " read differently after a save: " + presetText (load.presets[i]) + " became "
                  + presetText (again.presets[i]));
}

// A single preset file handed to Import: a preset, or one of the two refusals;
// an imported preset exports and imports again the same.
inline void readKeyboardPresetInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto file = writeInput (folder.getChildFile ("input.brindlex-keyboard-preset.json"), data, size);
    const auto read = readKeyboardPresetFile (file);
    if (! read.ok)
    {
        if (read.error != "Invalid JSON." && read.error != "Not a Brindlex keyboard preset file."
            && ! (read.error.startsWith ("Invalid keyboard preset file (") && read.error.endsWith (").")))
            fail ("an import was refused with " + read.error);
        return;
    }
    screen_checks::checkStrictUtf8 (read.preset.name, "an imported preset's name", fail);
    const auto exported = folder.getChildFile ("exported.brindlex-keyboard-preset.json");
    if (writeKeyboardPresetFile (read.preset, exported).failed())
        fail ("an imported preset could not be exported");
    const auto again = readKeyboardPresetFile (exported);
    if (! again.ok || presetText (again.preset) != presetText (read.preset))
        fail ("an exported preset imports differently: " + presetText (read.preset));
}

// A report waiting in the crash database's pending folder, read as the sender
// reads it: scrubbed, put in an envelope, and written and read again the same.
inline void readCrashReportInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto file = writeInput (crashreport::pendingFolder (folder).getChildFile ("report.crash"), data, size);
    auto parsed = crashreport::parseReport (file.loadFileAsString());
    if (! parsed)
        return;
    const auto text = crashreport::formatReport (*parsed);
    const auto again = crashreport::parseReport (text);
    if (! again || crashreport::formatReport (*again) != text)
        fail ("a report read differently once written again");
    crashreport::scrubEvent (*parsed);
    if (crashreport::makeEnvelope (*parsed, "https://key@example.invalid/1").isEmpty())
        fail ("a report that was read gave no envelope");
}

// The state file the runtime host writes and the client reads: one line each
// at most, the status and reason without line breaks.
inline void readHostStateInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto state = readRuntimeHostStateFile (writeInput (folder.getChildFile ("plugin-runtime-host-state.txt"), data, size));
    if (state.status.containsAnyOf ("\r\n") || state.reason.containsAnyOf ("\r\n"))
        fail ("a state value holds a line break");
}

inline const char* const hostFolderToken = "@H";

// The command file the application writes and the runtime host reads, in the
// host's private folder: a file that is no strict UTF-8 gives no command, and
// a render writes only inside that folder, whatever path it names.
inline void readHostCommandInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto hostFolder = folder.getChildFile ("host");
    hostFolder.createDirectory();
    ::chmod (hostFolder.getFullPathName().toRawUTF8(), 0700);
    // "@H" stands for the host's folder (the seeds are written so).
    std::string bytes (static_cast<const char*> (data), size);
    const auto hostPath = hostFolder.getFullPathName().toStdString();
    for (auto at = bytes.find (hostFolderToken); at != std::string::npos; at = bytes.find (hostFolderToken, at + hostPath.size()))
        bytes.replace (at, 2, hostPath);
    const auto file = writeInput (hostFolder.getChildFile ("plugin-runtime-host-command.txt"), bytes.data(), bytes.size());
    if (! isTrustedCommandFile (file))
        fail ("the host's own command file is not trusted");
    const auto lines = readRuntimeCommandFile (file);
    if (lines.has_value() != (bytes.size() <= (size_t) maximumRuntimeCommandFileBytes && isUtf8TextWithoutNul (bytes.data(), bytes.size())))
        fail ("the command file was read, or refused, against its size and text");
    if (! lines)
        return;
    // The file a path names as the system reads it: runs of slashes as one,
    // "." components dropped; ".." kept, which no path inside may hold.
    const auto named = [] (const juce::String& path)
    {
        juce::StringArray parts;
        parts.addTokens (path, "/", {});
        parts.removeEmptyStrings();
        parts.removeString (".");
        return "/" + parts.joinIntoString ("/");
    };
    const auto inside = hostFolder.getFullPathName() + "/";
    for (const auto& command : RuntimeCommand::parseRecords (*lines))
        for (const auto& path : { command.outputPath, command.statePath })
            if (isInsideFolder (path, hostFolder)
                && (! named (path).startsWith (inside) || named (path).contains ("/../") || named (path).endsWith ("/..")))
                fail ("a render would write " + path + ", outside " + hostFolder.getFullPathName());
}

// "user-dirs.dirs" in the configuration folder: the choosers and first saves
// start in an existing folder whatever it names.
inline void readUserDirsInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto config = folder.getChildFile ("config");
    folder.getChildFile ("Documents").createDirectory();
    writeInput (config.getChildFile ("user-dirs.dirs"), data, size);
    const auto earlier = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const bool hadEarlier = std::getenv ("XDG_CONFIG_HOME") != nullptr;
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    const auto documents = defaultDocumentsFolder();
    if (hadEarlier)
        ::setenv ("XDG_CONFIG_HOME", earlier.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_CONFIG_HOME");
    if (! documents.isDirectory())
        fail ("the documents folder " + documents.getFullPathName() + " is no folder");
}

// A bundle's Contents/Info.plist, read as the scan lists Audio Unit
// components: every one listed is a music device with its own id, and a
// second read adds none.
inline void readInfoPlistInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    screen_checks::checkCutHexReferenceRefused (data, size, fail);
    freshFolder (folder);
    const auto bundle = folder.getChildFile ("Synth.component");
    writeInput (bundle.getChildFile ("Contents").getChildFile ("Info.plist"), data, size);
    juce::OwnedArray<juce::PluginDescription> descriptions;
    addAudioComponentsFromInfoPlist (bundle.getFullPathName(), descriptions);
    std::set<int> ids;
    for (const auto* d : descriptions)
    {
        if (! ids.insert (d->uniqueId).second)
            fail ("two components have the id " + juce::String (d->uniqueId));
        if (! d->fileOrIdentifier.startsWith ("AudioUnit:Synths/aumu,") || ! d->isInstrument)
            fail ("a component that is no music device was listed: " + d->fileOrIdentifier);
    }
    const auto count = descriptions.size();
    addAudioComponentsFromInfoPlist (bundle.getFullPathName(), descriptions);
    if (descriptions.size() != count)
        fail ("a second read listed the components again");
}

// A remembered-folder file: a chooser starts in an existing folder whatever
// the file holds, and a folder remembered anew reads back as itself.
inline void readRememberedFolderInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    freshFolder (folder);
    const auto file = writeInput (folder.getChildFile (RememberedFolderFiles::exportPath), data, size);
    const auto start = loadRememberedFolder (file);
    if (! start.isDirectory())
        fail ("the chooser would start in " + start.getFullPathName() + ", which is no folder");
    const auto chosen = folder.getChildFile ("chosen");
    chosen.createDirectory();
    saveRememberedFolder (file, chosen);
    if (loadRememberedFolder (file) != chosen)
        fail ("a remembered folder read back as another");
}
} // namespace folder_fuzz
