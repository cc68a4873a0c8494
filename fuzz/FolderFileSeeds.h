/*
 * Writes starting inputs for nine readers and pairs each reader with its seed writer in one table.
 * Where the program has a writer for the format, the seed function runs it in the scratch folder
 * `work`, reads the bytes back and stores them through writeSeed; the other formats are spelled
 * out here as text. A caller walks targets(), gives a row's writeSeeds a corpus folder and a
 * scratch folder, and later passes inputs to the same row's read. The two folders must differ,
 * because several writers delete `work` before they return.
 */
#pragma once

// Seed corpora of the targets in FolderFileInputs.h: files the program's own
// writers made (a bundle's Info.plist, which a plug-in's maker writes, as an
// Audio Unit bundle has it), and the table of those targets.

#include "FolderFileInputs.h"
#include "pluginscan/RuntimeHost.h"

namespace folder_fuzz
{
// Creates the corpus folder on demand, so a writer can be called before it exists. A seed of the
// same name is replaced, so names must be unique within one target. The length comes from the
// std::string, so NUL bytes inside a seed are kept.
inline void writeSeed (const juce::File& seeds, const juce::String& name, const std::string& bytes)
{
    seeds.createDirectory();
    seeds.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
}

// What noteWorkItem writes: each item's full path and a NUL.
inline void writeWorkRecordSeeds (const juce::File& seeds, const juce::File&)
{
    const auto names = workItemNames();
    std::string all;
    for (int i = 0; i < names.size(); ++i)
    {
        // The NUL is added as a char, which std::string stores like any other character. As the
        // string literal "\0" it would add nothing, and the entries in `all` would run together
        // without a separator.
        const auto entry = std::string (workFolderToken) + "/" + names[i].toStdString() + '\0';
        writeSeed (seeds, "item-" + juce::String (i), entry);
        all += entry;
    }
    writeSeed (seeds, "all-items", all);
    writeSeed (seeds, "empty", {});
}

// Covers a filled library and an emptied one. The first save holds the presets loaded from the
// folder plus one built by hand with a non-ASCII name, an arpeggio order, a latch and a negative
// octave. Both saves go to the same file name, so the first result is copied to the corpus before
// the second save replaces it.
inline void writeKeyboardLibrarySeeds (const juce::File& seeds, const juce::File& work)
{
    freshFolder (work);
    auto library = loadKeyboardPresetLibraryFile (work, factoryKeyboardPresetTexts());
    KeyboardPreset own;
    // The bytes c3 a9 are UTF-8 for é. CharPointer_UTF8 is needed because juce::String takes a
    // plain char pointer as ASCII only.
    own.name = juce::String (juce::CharPointer_UTF8 ("Pad \xc3\xa9"));
    own.arpSeq = { 0, 2, 1, 3 };
    own.latch = true;
    own.octave = -1;
    library.presets.push_back (own);
    auto backup = KeyboardPresetBackup::none;
    saveKeyboardPresetLibraryFile (work, library.presets, 1, backup);
    writeSeed (seeds, "library", bytesOf (work.getChildFile (keyboardPresetLibraryFileName)));
    saveKeyboardPresetLibraryFile (work, {}, -1, backup);
    writeSeed (seeds, "empty-library", bytesOf (work.getChildFile (keyboardPresetLibraryFileName)));
    work.deleteRecursively();
    // The legacy "chord-progression-library.json" may be a bare array, read by the same code.
    writeSeed (seeds, "legacy-bare-array", "[{\"format\": \"brindlex-chord-progression\", \"name\": \"Old\", \"c0\": 12}, "
                                           "{\"name\": \"Older\", \"arpSeq\": [60, 64]}]");
}

// Gives one seed per preset of the loaded library, numbered from preset-0. The same scratch file
// is rewritten on each turn, so its bytes must be taken before the next preset is written.
inline void writeKeyboardPresetSeeds (const juce::File& seeds, const juce::File& work)
{
    freshFolder (work);
    int i = 0;
    // The loop binds to a member of the returned object directly, which keeps a returned temporary
    // alive until the loop ends. Going through an accessor function on the temporary would not
    // give that guarantee before C++23.
    for (const auto& preset : loadKeyboardPresetLibraryFile (work, factoryKeyboardPresetTexts()).presets)
    {
        const auto file = work.getChildFile ("preset.brindlex-keyboard-preset.json");
        writeKeyboardPresetFile (preset, file);
        writeSeed (seeds, "preset-" + juce::String (i++), bytesOf (file));
    }
    work.deleteRecursively();
}

// Makes two reports that fill different fields: a crash with a signal, a tag and stack frames, and
// a message with a logger and a text. Ids and times are fixed, so these inputs do not change from
// run to run.
inline void writeCrashReportSeeds (const juce::File& seeds, const juce::File&)
{
    CrashEvent crash;
    crash.eventId = "0123456789abcdef0123456789abcdef";
    crash.timestamp = 1700000000;
    crash.kind = "crash";
    crash.level = "fatal";
    crash.release = "brindlex@1.0.0";
    crash.environment = "production";
    crash.tags.set ("build", "release");
    crash.signal = 11;
    crash.signalName = "SIGSEGV";
    crash.frames = { "Brindlex+0x1234", "libc.so.6+0x29d90" };
    writeSeed (seeds, "crash", crashreport::formatReport (crash).toStdString());
    CrashEvent message;
    message.eventId = "fedcba9876543210fedcba9876543210";
    message.timestamp = 1700000100;
    message.kind = "message";
    message.level = "warning";
    message.logger = "brindlex";
    // The line break inside the text makes the report carry a value of two lines, which a format
    // read line by line has to tell apart from a new field.
    message.message = "Export failed: disk full\nsecond line";
    writeSeed (seeds, "message", crashreport::formatReport (message).toStdString());
}

// Both states are written to the same file, so each is read back before the next call replaces it.
// The first has an empty detail text, the second a detail with a colon and spaces in it.
inline void writeHostStateSeeds (const juce::File& seeds, const juce::File& work)
{
    freshFolder (work);
    const auto file = work.getChildFile ("state.txt");
    writeRuntimeHostState (file, "running", {}, 1700000000123, 42);
    writeSeed (seeds, "running", bytesOf (file));
    writeRuntimeHostState (file, "fail", "plugin-load-failed: no factory", 1700000000456, 0);
    writeSeed (seeds, "fail", bytesOf (file));
    work.deleteRecursively();
}

// What RuntimeHostClient writes: records of notes and a render, each from its seq line.
inline void writeHostCommandSeeds (const juce::File& seeds, const juce::File&)
{
    // Three records follow each other with no blank line, so only the next seq line separates
    // them. The last one ends without a line break, which covers a final line that runs to the end
    // of the data.
    writeSeed (seeds, "notes", "seq=1\r\ncmd=noteOn\r\nnote=60\r\nvelocity=100\r\ntimeMs=1700000000000\r\n"
                               "seq=2\r\ncmd=noteOff\r\nnote=60\r\ntimeMs=1700000000100\r\nseq=3\r\ncmd=allNotesOff\r\ntimeMs=1");
    writeSeed (seeds, "render", "seq=7\r\ncmd=render\r\nnote=57\r\nvelocity=90\r\ndurationMs=1000\r\ntailMs=500\r\n"
                                "outputPath=@H/autosample-render-7.wav\r\nstatePath=@H/state-7.bin\r\nsampleRate=48000\r\n"
                                "outputChannels=2\r\ntimeMs=1700000000200");
}

// The file xdg-user-dirs-update writes.
inline void writeUserDirsSeeds (const juce::File& seeds, const juce::File&)
{
    // Mixes a comment line with quoted values that start with $HOME; the second seed has an
    // absolute path without quotes, so both forms of a value are in the corpus.
    writeSeed (seeds, "user-dirs", "# This file is written by xdg-user-dirs-update\n"
                                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                   "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    writeSeed (seeds, "absolute", "XDG_DOCUMENTS_DIR=/tmp\n");
}

// The property list declares two components in one array. The first has all six keys, while the
// second leaves out description and version, so the reader also meets an entry with absent keys.
inline void writeInfoPlistSeeds (const juce::File& seeds, const juce::File&)
{
    writeSeed (seeds, "component", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                   "<plist version=\"1.0\"><dict>\n"
                                   "<key>CFBundleName</key><string>Synth</string>\n"
                                   "<key>CFBundleShortVersionString</key><string>1.2.3</string>\n"
                                   "<key>AudioComponents</key><array>\n"
                                   "<dict><key>type</key><string>aumu</string><key>subtype</key><string>Syn1</string>"
                                   "<key>manufacturer</key><string>Mkr1</string><key>name</key><string>Maker: Synth</string>"
                                   "<key>description</key><string>A synth</string><key>version</key><integer>65536</integer></dict>\n"
                                   "<dict><key>type</key><string>aufx</string><key>subtype</key><string>Dly1</string>"
                                   "<key>manufacturer</key><string>Mkr1</string><key>name</key><string>Maker: Delay</string></dict>\n"
                                   "</array></dict></plist>\n");
}

// Saves a folder whose name has spaces, an ampersand and an é, characters that a text format may
// have to escape or encode. The folder is created before it is saved, and the seed is copied out
// before `work` is deleted with both the folder and the file in it.
inline void writeRememberedFolderSeeds (const juce::File& seeds, const juce::File& work)
{
    const auto chosen = freshFolder (work).getChildFile (juce::String (juce::CharPointer_UTF8 ("Samples & Loops \xc3\xa9")));
    chosen.createDirectory();
    const auto file = work.getChildFile (RememberedFolderFiles::exportPath);
    saveRememberedFolder (file, chosen);
    writeSeed (seeds, "folder", bytesOf (file));
    work.deleteRecursively();
}

// One row of the table: a target's name, its reader and its seed writer.
struct Target
{
    const char* name;
    // Takes the input's bytes and length, a folder to work in and the callback that reports a
    // broken property.
    std::function<void (const void*, size_t, const juce::File&, const Fail&)> read;
    // `seeds` receives the corpus and `work` is scratch space. Some writers delete `work` at the
    // end, so passing one folder for both would wipe the seeds just written.
    std::function<void (const juce::File& seeds, const juce::File& work)> writeSeeds;
};

// Builds a new vector on each call, so a caller that keeps a pointer to a row must keep the vector
// too. The readers share one signature and so do the writers; a row that pairs a reader with
// another format's writer would still compile.
inline std::vector<Target> targets()
{
    return {
        { "work_records", readWorkRecordInput, writeWorkRecordSeeds },
        { "keyboard_library", readKeyboardLibraryInput, writeKeyboardLibrarySeeds },
        { "keyboard_preset", readKeyboardPresetInput, writeKeyboardPresetSeeds },
        { "crash_reports", readCrashReportInput, writeCrashReportSeeds },
        { "host_state", readHostStateInput, writeHostStateSeeds },
        { "info_plist", readInfoPlistInput, writeInfoPlistSeeds },
        { "remembered_folder", readRememberedFolderInput, writeRememberedFolderSeeds },
        { "host_command", readHostCommandInput, writeHostCommandSeeds },
        { "user_dirs", readUserDirsInput, writeUserDirsSeeds },
    };
}
} // namespace folder_fuzz
