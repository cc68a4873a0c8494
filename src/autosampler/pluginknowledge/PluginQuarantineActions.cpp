/*
 * Hides chosen plug-ins, restores one by its path, or empties the quarantine. Hiding keeps each
 * full description in a separate XML file beside the text list, which lets a restore put the
 * plug-in back without a scan. The path ties the two together: it starts each entry and is the
 * "file" attribute of the stored element. Changes are made in memory first and then saved, and the
 * view and panel hooks run near the end so that they see the final lists. Hooks may be empty and
 * are tested before use.
 */
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"

#include "autosampler/pluginknowledge/CallIfSet.h"
#include "autosampler/pluginknowledge/PluginHostFlags.h"
#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginScanResults.h"
#include "platform/FolderLock.h"

#include <optional>
#include <unordered_set>

namespace
{

void say (const std::function<void (const juce::String&)>& hook, const juce::String& text)
{
    if (hook)
        hook (text);
}

// What juce::PluginDescription::isDuplicateOf compares: entries equal here
// are the ones KnownPluginList::removeType takes out.
struct DuplicateKey
{
    juce::String file;
    int deprecatedUid = 0, uniqueId = 0;

    // Compares the two numbers first and the longer path only when they agree.
    bool operator== (const DuplicateKey& other) const
    {
        return deprecatedUid == other.deprecatedUid && uniqueId == other.uniqueId && file == other.file;
    }
};

struct DuplicateKeyHash
{
    size_t operator() (const DuplicateKey& key) const noexcept
    {
        // Uses the same three fields as the equality, so equal keys hash alike. The factor keeps
        // two equal ids from cancelling out: where an int hashes to itself, 5 and 5 would give 0,
        // but 155 ^ 5 gives 158.
        return key.file.hash() ^ (std::hash<int>() (key.uniqueId) * 31u) ^ std::hash<int>() (key.deprecatedUid);
    }
};

DuplicateKey duplicateKey (const juce::PluginDescription& d)
{
    return { d.fileOrIdentifier, d.deprecatedUid, d.uniqueId };
}

int removeTypesWithKeys (juce::KnownPluginList& list, const std::unordered_set<DuplicateKey, DuplicateKeyHash>& keys)
{
    // One set lookup for each listed plug-in, however many are leaving.
    return removeKnownPlugins (list, [&keys] (const juce::PluginDescription& d) { return keys.count (duplicateKey (d)) > 0; });
}

juce::String entryTime (const juce::Time& when)
{
    return when.formatted ("%Y-%m-%d %H:%M:%S");
}

juce::String userQuarantineEntryAt (const juce::PluginDescription& description, const juce::String& time)
{
    // The path has to come first, because a restore finds the entry by the text before the first
    // separator.
    return description.fileOrIdentifier.trim() + " | " + time + " | " + description.name + " (" + description.pluginFormatName
           + ")" + " | Hide plugins dialog";
}

// The path of a quarantine window row: its text before the first " | ", trimmed.
juce::String entryPath (const juce::String& entry)
{
    // An entry without a separator is taken whole, so a bare path can be restored too.
    return entry.upToFirstOccurrenceOf (" | ", false, false).trim();
}
} // namespace

juce::String userQuarantineEntry (const juce::PluginDescription& description, const juce::Time& when)
{
    return userQuarantineEntryAt (description, entryTime (when));
}

bool addQuarantinedDescriptions (const juce::File& file, const juce::Array<juce::PluginDescription>& descriptions,
                                 const PluginStoreLog& log)
{
    if (file == juce::File() || descriptions.isEmpty())
        return true;
    // Read and written under the folder's lock: another instance's additions
    // stay. A file that cannot be read is kept beside when the new one is written.
    const ScopedFolderLock folderLock (file.getParentDirectory());
    auto read = inspectPluginStoreXml (file, {});
    auto root = std::move (read.root);
    // With no usable root the file starts afresh; the damage noted by the read is passed on to the
    // write below.
    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> ("QUARANTINED_PLUGINS");

    // Lower-cased paths already there, whatever the tag of their element.
    std::unordered_set<juce::String> stored;
    for (const auto* child : root->getChildIterator())
        if (child->hasAttribute ("file"))
            stored.insert (child->getStringAttribute ("file").toLowerCase());

    bool added = false;
    for (const auto& d : descriptions)
    {
        const auto path = d.fileOrIdentifier.trim();
        // The insert both tests and records the path, so "/P/A.vst3" and "/p/a.vst3" in one
        // selection are stored once. A description already in the file is kept, not refreshed.
        if (path.isEmpty() || ! stored.insert (path.toLowerCase()).second)
            continue;
        auto* child = root->createNewChildElement ("PLUGIN_DESC");
        child->setAttribute ("file", path);
        // The release hands the element to `child`, which deletes it with the tree.
        child->addChildElement (d.createXml().release());
        added = true;
    }
    // When every path was already there, nothing is written and the result is still true.
    return ! added || writePluginStoreXml (file, *root, log, read.damage);
}

std::optional<juce::PluginDescription> findQuarantinedDescription (const juce::File& file, const juce::String& path,
                                                                   const PluginStoreLog& log)
{
    if (file == juce::File())
        return std::nullopt;
    const auto root = readPluginStoreXml (file, {}, log);
    if (root == nullptr)
        return std::nullopt;
    // Only letter case is ignored here, so the caller has to trim the path.
    const auto key = path.toLowerCase();
    for (const auto* child : root->getChildIterator())
    {
        if (child->getStringAttribute ("file").toLowerCase() != key)
            continue;
        // "PLUGIN" is the tag that JUCE's createXml gives a description. One that does not load is
        // passed over, and the search goes on to the next element with this path.
        if (const auto* stored = child->getChildByName ("PLUGIN"))
        {
            juce::PluginDescription d;
            if (d.loadFromXml (*stored))
                return d;
        }
    }
    return std::nullopt;
}

PluginQuarantineActions::PluginQuarantineActions (PluginStores& pluginStores, juce::KnownPluginList& instrumentList,
                                                  EffectList& effectList)
    : descriptionsFile (pluginStores.folder.getChildFile ("plugin-quarantine-descriptions.xml")),
      stores (pluginStores), instruments (instrumentList), effects (effectList)
{
}

// Works on its own copy of the selection, so taking plug-ins out of the lists cannot disturb the
// loop.
int PluginQuarantineActions::quarantineSelectedPlugins (juce::Array<juce::PluginDescription> selection)
{
    if (selection.isEmpty())
        return 0;

    // One time for every entry of the confirmation, formatted once.
    const auto time = entryTime (now ? now() : juce::Time::getCurrentTime());
    auto& entries = stores.quarantine.quarantineEntries;
    std::unordered_set<juce::String> seen;
    juce::Array<juce::PluginDescription> quarantined;
    std::unordered_set<DuplicateKey, DuplicateKeyHash> leaving;
    juce::StringArray ids;
    for (const auto& d : selection)
    {
        // A plug-in in both lists can be ticked twice.
        const auto id = d.createIdentifierString();
        if (! seen.insert (id).second)
            continue;
        // Without a path the entry could never be found again by a restore, so such a plug-in is
        // skipped.
        if (d.fileOrIdentifier.trim().isEmpty())
            continue;
        entries.add (userQuarantineEntryAt (d, time));
        quarantined.add (d);
        ids.add (id);
        leaving.insert (duplicateKey (d));
    }

    // No entry has been added when this is reached, so returning without a save leaves list and
    // file alike.
    if (quarantined.isEmpty())
    {
        say (showStatus, "No valid plugins selected to quarantine.");
        return 0;
    }

    // The lists lose the plug-ins before anything loaded from them is unloaded.
    removeTypesWithKeys (instruments, leaving);
    removeTypesWithKeys (effects.fxList, leaving);
    // The loaded plug-in is asked for again for each id, because an unload in an earlier turn may
    // have changed it.
    for (const auto& id : ids)
    {
        // An empty identifier means nothing is loaded there and must not match.
        const auto isThis = [&id] (const juce::String& loadedId) { return loadedId.isNotEmpty() && loadedId.equalsIgnoreCase (id); };
        if (seam.layer1Identifier && isThis (seam.layer1Identifier()))
            callIfSet (seam.unloadPlugin);
        if (seam.layer2Identifier && isThis (seam.layer2Identifier()))
            callIfSet (seam.unloadLayer2Plugin);
        if (seam.fxSlotIdentifier && seam.clearFxSlot)
            for (int slot = 0; slot < EffectList::fxSlotCount; ++slot)
                if (isThis (seam.fxSlotIdentifier (slot)))
                    seam.clearFxSlot (slot);
    }

    // Each file once per confirmation, the descriptions (which are read
    // first) before the list; a failed write is logged by the store and the
    // lists change all the same.
    addQuarantinedDescriptions (descriptionsFile, quarantined, stores.log);
    stores.quarantine.savePluginQuarantineList();

    // Counts distinct plug-ins with a path, not ticks: three ticks with one repeat give 2.
    const auto count = quarantined.size();
    saveInstrumentPluginListCache (stores.instrumentCacheFile, instruments, stores.log);
    effects.saveKnownPluginListCache();
    say (showStatus, "Quarantined " + juce::String (count) + (count == 1 ? " plugin." : " plugins."));
    callIfSet (refreshPluginChooserLists);
    callIfSet (rebuildPluginCatalogs);
    callIfSet (updateLoadPluginButton);
    stores.quarantine.refreshQuarantineView();
    callIfSet (layoutPanel);
    return count;
}

bool PluginQuarantineActions::restoreQuarantinedPlugin (const juce::String& rawPath)
{
    const auto path = rawPath.trim();
    if (path.isEmpty())
        return false;
    auto& entries = stores.quarantine.quarantineEntries;
    // Drops every entry with this path, so a plug-in quarantined twice needs one restore. The
    // comparison is exact, unlike the lookup of the description, which ignores case.
    juce::StringArray kept;
    for (const auto& entry : entries)
        if (entryPath (entry) != path)
            kept.add (entry);
    // An unknown path ends here, before any file or list is touched.
    if (kept.size() == entries.size())
        return false;
    // The stored description is read before the list changes on the disk.
    const auto d = findQuarantinedDescription (descriptionsFile, path, stores.log);
    entries = kept;
    stores.quarantine.savePluginQuarantineList();

    if (d.has_value())
    {
        if (d->isInstrument)
        {
            // JUCE replaces a duplicate when adding a type, so an instrument that is already
            // listed is not doubled.
            instruments.addType (*d);
            saveInstrumentPluginListCache (stores.instrumentCacheFile, instruments, stores.log);
        }
        else
        {
            // An effect goes back where effects are offered; one listed again
            // meanwhile (a scan) is replaced, not doubled.
            replaceKnownEffectEntry (effects.fxList, *d);
            effects.saveKnownPluginListCache();
            callIfSet (rebuildPluginCatalogs);
        }
        say (showProgress, "Restored: " + d->name + " (" + d->pluginFormatName + ")");
    }
    else
    {
        // The path may be an Audio Unit identifier, which the usual juce::File constructor asserts
        // on as not absolute. This form takes it as it stands, and only its last part is shown.
        say (showProgress, "Restored from quarantine: " + juce::File::createFileWithoutCheckingPath (path).getFileName()
                               + " - run Scan to re-import.");
    }

    auto& stability = stores.stability;
    // The sum evaluates both calls, so the reason goes even when no state was stored, and one
    // removal from either map is enough to save.
    const auto removed = stability.pluginStabilityStates.removeKeysExactly (path)
                         + stability.pluginStabilityReasons.removeKeysExactly (path);
    if (removed > 0)
        stability.savePluginStabilityStore();
    // The hook is asked at the time of the restore; an empty hook or an empty file skips the step.
    if (scanFailuresFile)
        if (const auto failures = scanFailuresFile(); failures != juce::File())
            removePathFromListFile (failures, path, stores.log);

    stores.quarantine.refreshQuarantineView();
    callIfSet (refreshPluginChooserLists);
    callIfSet (updateLoadPluginButton);
    return true;
}

// Empties the list only: unlike a restore, it adds nothing back to the plug-in lists and leaves
// the stability states and stored descriptions alone. The refresh finds nothing to drop in an
// empty list, so it does not save a second time.
void PluginQuarantineActions::clearQuarantine()
{
    stores.quarantine.quarantineEntries.clear();
    stores.quarantine.savePluginQuarantineList();
    stores.quarantine.refreshQuarantineView();
    say (showStatus, "Quarantine cleared.");
}
