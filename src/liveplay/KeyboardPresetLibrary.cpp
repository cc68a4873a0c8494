#include "liveplay/KeyboardPresetLibrary.h"

#include "platform/BundledAssets.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/SafeFileReplace.h"

#include <limits>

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
};

KeyboardPresetLibraryRead readKeyboardPresetLibrary (const juce::File& file)
{
    KeyboardPresetLibraryRead read;
    // Unreadable, broken or over-deep text leaves root void.
    juce::var root;
    readScreenedJsonFile (file, std::numeric_limits<int>::max(), root);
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
    }
    return read;
}
} // namespace

KeyboardPresetLibraryLoad loadKeyboardPresetLibraryFile (const juce::File& folder,
                                                         const juce::StringArray& factoryPresetTexts)
{
    KeyboardPresetLibraryLoad result;

    auto file = folder.getChildFile (keyboardPresetLibraryFileName);
    const bool current = file.existsAsFile();
    if (! current)
        file = folder.getChildFile (legacyKeyboardPresetLibraryFileName);

    int selected = -1;
    if (file.existsAsFile())
    {
        auto read = readKeyboardPresetLibrary (file);
        result.presets = std::move (read.presets);
        selected = read.selected;
        // Only the current file is ever replaced by a save; the legacy one stays as it is.
        result.backupBeforeSave = current && ! read.whole;
    }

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
                                            int lastSelected, KeyboardPresetBackup& backupPending)
{
    if (! folder.isDirectory() && ! folder.createDirectory())
        return juce::Result::fail ("Could not create the folder " + folder.getFullPathName() + ".");

    const auto file = folder.getChildFile (keyboardPresetLibraryFileName);
    if (backupPending != KeyboardPresetBackup::none && file.existsAsFile())
    {
        auto backup = folder.getChildFile (keyboardPresetLibraryBackupName);
        const bool replaceable = backupPending == KeyboardPresetBackup::replaced && backup.existsAsFile()
                                 && readKeyboardPresetLibrary (backup).whole;
        if (backup.exists() && ! replaceable)
            backup = folder.getNonexistentChildFile (keyboardPresetLibraryFileName, ".bak", true);
        if (auto copied = replaceFileWithCopy (backup, file); copied.failed())
            return copied;
    }
    backupPending = KeyboardPresetBackup::none;

    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("formatVersion", 2);
    juce::Array<juce::var> items;
    for (const auto& p : presets)
        items.add (keyboardPresetToJson (p));
    root->setProperty ("items", items);
    if (lastSelected >= 0 && lastSelected < (int) presets.size())
        root->setProperty ("lastSelectedPresetIndex", lastSelected);

    const auto text = writeOneLineJson (rootVar);
    return replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::StringArray factoryKeyboardPresetTexts()
{
    juce::StringArray texts;
    for (const auto* name : factoryKeyboardPresetFiles)
        if (const auto text = findBundledAssetText (juce::String ("keyboard-presets/") + name); text.isNotEmpty())
            texts.add (text);
    return texts;
}
