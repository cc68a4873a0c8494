#include "liveplay/KeyboardPresetLibrary.h"

#include "platform/BundledAssets.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/SafeFileReplace.h"
#include "platform/StoreSync.h"

#include <limits>
#include <unordered_map>

namespace
{
bool readPresetText (const juce::String& text, KeyboardPreset& preset)
{
    juce::var root;
    if (! parseScreenedJson (text, root))
        return false;
    const auto* object = root.getDynamicObject();
    return object != nullptr && ! root.isArray() && keyboardPresetFromJson (*object, preset);
}
} // namespace

namespace
{
struct KeyboardPresetLibraryRead
{
    std::vector<KeyboardPreset> presets;
    int selected = -1;
    bool whole = true; // nothing in the file was left out
    juce::String why;  // when not whole: what was left out, in a few words
};

KeyboardPresetLibraryRead readKeyboardPresetLibrary (const juce::File& file)
{
    KeyboardPresetLibraryRead read;
    // Unreadable, broken or over-deep text leaves root void.
    juce::var root;
    juce::String refusal;
    readScreenedJsonFile (file, std::numeric_limits<int>::max(), root, &refusal);
    const juce::Array<juce::var>* items = nullptr;
    if (root.isArray())
    {
        items = root.getArray();
    }
    else if (auto* object = root.getDynamicObject())
    {
        if (object->hasProperty ("lastSelectedPresetIndex"))
            read.selected = juce::jlimit (-1, 1 << 20, jsonValueToInt (object->getProperty ("lastSelectedPresetIndex")));
        items = object->getProperty ("items").getArray();
    }
    else
    {
        // Unreadable text or a root that is no library: only an empty file loses nothing.
        read.whole = file.getSize() == 0;
        read.why = refusal.isNotEmpty() ? refusal : juce::String (root.isVoid() ? "not valid JSON" : "not a preset library");
    }

    if (items != nullptr)
    {
        for (const auto& item : *items)
        {
            KeyboardPreset preset;
            if (auto* object = item.getDynamicObject(); object != nullptr && ! item.isArray()
                                                        && keyboardPresetFromJson (*object, preset))
                read.presets.push_back (std::move (preset));
            else
                read.whole = false;
        }
        if (! read.whole)
            read.why = "an item that is no preset";
    }
    return read;
}

// The library as the merge of platform/StoreSync.h sees it: an entry a
// preset, its whole JSON text; equal presets are told apart by their place
// among the equal ones, so each is kept.
StoreEntries libraryEntries (const std::vector<KeyboardPreset>& presets)
{
    StoreEntries entries;
    entries.reserve (presets.size());
    std::unordered_map<juce::String, int> seen;
    for (const auto& preset : presets)
    {
        const auto text = writeOneLineJson (keyboardPresetToJson (preset));
        const auto occurrence = seen[text]++;
        entries.push_back ({ occurrence == 0 ? text : text + "\n" + juce::String (occurrence), text, {} });
    }
    return entries;
}

// Copies the library file aside before a save replaces it (see
// KeyboardPresetBackup); returns the copy.
juce::Result copyLibraryAside (const juce::File& folder, const juce::File& file, KeyboardPresetBackup kind, juce::File& copy)
{
    auto backup = folder.getChildFile (keyboardPresetLibraryBackupName);
    const bool replaceable = kind == KeyboardPresetBackup::replaced && backup.existsAsFile()
                             && readKeyboardPresetLibrary (backup).whole;
    if (backup.exists() && ! replaceable)
        backup = folder.getNonexistentChildFile (keyboardPresetLibraryFileName, ".bak", true);
    if (auto copied = replaceFileWithCopy (backup, file); copied.failed())
        return copied;
    copy = backup;
    return juce::Result::ok();
}
} // namespace

KeyboardPresetLibraryLoad loadKeyboardPresetLibraryFile (const juce::File& folder,
                                                         const juce::StringArray& factoryPresetTexts)
{
    KeyboardPresetLibraryLoad result;

    const auto current = folder.getChildFile (keyboardPresetLibraryFileName);
    auto file = current;
    if (! file.existsAsFile())
        file = folder.getChildFile (legacyKeyboardPresetLibraryFileName);

    int selected = -1;
    if (file.existsAsFile())
    {
        auto read = readKeyboardPresetLibrary (file);
        result.presets = std::move (read.presets);
        selected = read.selected;
        // Only the current file is ever replaced by a save; the legacy one stays as it is.
        result.backupBeforeSave = file == current && ! read.whole;
        if (result.backupBeforeSave)
            result.damage = read.why;
    }
    // What the next save merges with: the presets read from the current file.
    noteStoreEntriesRead (current, file == current ? libraryEntries (result.presets) : StoreEntries());

    result.lastSelected = selected >= 0 && selected < (int) result.presets.size() ? selected : -1;

    if (result.presets.empty())
    {
        for (const auto& text : factoryPresetTexts)
        {
            KeyboardPreset preset;
            if (readPresetText (text, preset))
                result.presets.push_back (std::move (preset));
        }
        if (! result.presets.empty())
        {
            result.seeded = true;
            result.lastSelected = 0;
        }
    }
    return result;
}

juce::Result saveKeyboardPresetLibraryFile (const juce::File& folder, const std::vector<KeyboardPreset>& presets,
                                            int lastSelected, KeyboardPresetBackup& backupPending,
                                            KeyboardPresetLibrarySave* saved)
{
    if (! folder.isDirectory() && ! folder.createDirectory())
        return juce::Result::fail ("Could not create the folder " + folder.getFullPathName() + ".");

    const auto file = folder.getChildFile (keyboardPresetLibraryFileName);
    const auto ours = libraryEntries (presets);
    const auto selectedMatch = lastSelected >= 0 && lastSelected < (int) presets.size() ? ours[(size_t) lastSelected].match
                                                                                          : juce::String();
    // Presets by their entry's match: ours and those on the disk.
    std::unordered_map<juce::String, KeyboardPreset> byMatch;
    for (size_t i = 0; i < presets.size(); ++i)
        byMatch.emplace (ours[i].match, presets[i]);

    KeyboardPresetLibrarySave result;
    auto written = juce::Result::ok();
    const auto readDisk = [&] (juce::String& damage)
    {
        auto read = readKeyboardPresetLibrary (file);
        if (! read.whole)
            damage = read.why;
        const auto entries = libraryEntries (read.presets);
        for (size_t i = 0; i < entries.size(); ++i)
            byMatch.emplace (entries[i].match, read.presets[i]);
        return entries;
    };
    const auto write = [&] (const StoreEntries& merged, const juce::String& damage)
    {
        // What the file holds that the save drops is copied aside first: a
        // damaged file (read again just now, so one another window has
        // written whole since is not), or the library a profile replaced.
        const auto kind = damage.isNotEmpty() ? KeyboardPresetBackup::damaged : backupPending;
        if ((damage.isNotEmpty() || kind == KeyboardPresetBackup::replaced) && file.existsAsFile())
        {
            written = copyLibraryAside (folder, file, kind, result.backup);
            if (written.failed())
                return false;
            result.damage = damage;
        }
        backupPending = KeyboardPresetBackup::none;

        for (const auto& entry : merged)
        {
            if (entry.match == selectedMatch && selectedMatch.isNotEmpty())
                result.lastSelected = (int) result.presets.size();
            result.presets.push_back (byMatch.at (entry.match));
        }

        auto* root = new juce::DynamicObject();
        juce::var rootVar (root);
        root->setProperty ("formatVersion", 2);
        juce::Array<juce::var> items;
        for (const auto& p : result.presets)
            items.add (keyboardPresetToJson (p));
        root->setProperty ("items", items);
        if (result.lastSelected >= 0)
            root->setProperty ("lastSelectedPresetIndex", result.lastSelected);

        const auto text = writeOneLineJson (rootVar);
        written = replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
        return written.wasOk();
    };
    // Under the folder's lock another window's presets, saved since this one
    // read or wrote the file, are kept after ours.
    if (! saveMergedStore (file, ours, readDisk, write) && written.wasOk())
        written = juce::Result::fail ("Could not write " + file.getFullPathName() + ".");
    if (written.wasOk() && saved != nullptr)
    {
        // The caller holds the merged library from now on: it is what this
        // process read, so another window's removal of one of those presets
        // later stays a removal.
        noteStoreEntriesRead (file, libraryEntries (result.presets));
        *saved = std::move (result);
    }
    return written;
}

juce::StringArray factoryKeyboardPresetTexts()
{
    juce::StringArray texts;
    for (const auto* name : factoryKeyboardPresetFiles)
        if (const auto text = findBundledAssetText (juce::String ("keyboard-presets/") + name); text.isNotEmpty())
            texts.add (text);
    return texts;
}
