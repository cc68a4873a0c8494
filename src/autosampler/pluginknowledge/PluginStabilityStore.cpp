/*
 * Keeps plug-in stability records in three maps (state, reasons, bundle time) saved as one XML
 * file, and a text list of plug-ins for the isolated host. Loading fills the maps and notes what
 * was read as the base for later merges; recording an outcome changes the maps under the plug-in's
 * two keys and then saves. A save hands the maps to saveMergedStore as entries, with one callback
 * that rereads the file and one that writes the result. While a SaveBatch lives, a save only sets
 * a flag, and the end of the outermost batch does the work.
 */
#include "autosampler/pluginknowledge/PluginStabilityStore.h"

#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginStoreSync.h"
#include "platform/FolderLock.h"

#include <unordered_set>
#include <utility>

// Keeps three members in step: keys[i] and values[i] form a pair, and positionByUpperKey maps the
// upper-cased key to i. Setting "Abc" to "1" and then "ABC" to "2" leaves one pair, "Abc" with
// "2".
void CaselessStringMap::set (const juce::String& key, const juce::String& value)
{
    // Counted even when the new value equals the old one, so a reader may refresh without need but
    // does not miss a change.
    ++changes;
    // keys.size() is the position the pair gets if it is appended below. For a known key
    // try_emplace leaves the index alone and returns the existing position.
    const auto [position, added] = positionByUpperKey.try_emplace (key.toUpperCase(), keys.size());
    if (! added)
    {
        values.set (position->second, value);
        return;
    }
    keys.add (key);
    values.add (value);
}

juce::String CaselessStringMap::getValue (const juce::String& key, const juce::String& defaultReturnValue) const
{
    const auto i = indexOf (key);
    return i >= 0 ? values[i] : defaultReturnValue;
}

const juce::String& CaselessStringMap::operator[] (const juce::String& key) const
{
    // For an absent key the index is -1, for which StringArray returns a reference to an empty
    // string. A reference to a stored value holds only until the map changes.
    return values[indexOf (key)];
}

int CaselessStringMap::removeKeysExactly (const juce::String& text)
{
    int removed = 0;
    // Runs backwards so that a removal shifts only pairs already visited.
    for (int i = keys.size(); --i >= 0;)
    {
        if (keys[i].trim() == text)
        {
            keys.remove (i);
            values.remove (i);
            ++removed;
        }
    }
    // Each removal moves the later pairs down, so the stored positions no longer fit and the index
    // is rebuilt from the keys. When nothing went, the change count stays as it was.
    if (removed > 0)
    {
        ++changes;
        positionByUpperKey.clear();
        for (int i = 0; i < keys.size(); ++i)
            positionByUpperKey.emplace (keys[i].toUpperCase(), i);
    }
    return removed;
}

void CaselessStringMap::clear()
{
    ++changes;
    keys.clear();
    values.clear();
    positionByUpperKey.clear();
}

int CaselessStringMap::indexOf (const juce::String& key) const
{
    const auto found = positionByUpperKey.find (key.toUpperCase());
    return found != positionByUpperKey.end() ? found->second : -1;
}

PluginStabilityStore::PluginStabilityStore (juce::File file, PluginStoreLog logTo)
    : pluginStabilityFile (std::move (file)), log (std::move (logTo))
{
}

namespace
{
// A prefix lets anything follow, so "exit-1" matches "exit-"; the second group must be the entire
// reason.
bool isScanFindingReason (const juce::String& reason)
{
    for (const auto* prefix : { "preflight-", "create-instance-failed", "exception-during-preflight", "exit-" })
        if (reason.startsWith (prefix))
            return true;
    for (const auto* whole : { "sandbox-timeout", "no-scan-output", "recovered-after-previous-host-crash", "manually-skipped",
                               "license-prompt" })
        if (reason == whole)
            return true;
    return false;
}

// An entry's fields travel to the file joined by line breaks, so no field may
// hold one (a reason read from a file or a plug-in's message could); XML reads
// a raw line break in an attribute as a space as well.
juce::String stabilityFieldOnOneLine (const juce::String& text)
{
    // The pair "\r\n" is replaced first so that it gives one space, not two. After that each
    // single "\r" or "\n" becomes a space, one for one.
    return text.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ").trim();
}

// The file's ENTRY elements into the maps, as loading reads them.
void readStabilityEntries (const juce::XmlElement& root, CaselessStringMap& states, CaselessStringMap& reasons,
                           CaselessStringMap& mtimes)
{
    for (const auto* entry : root.getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase ("ENTRY"))
            continue;
        const auto key = entry->getStringAttribute ("key").trim();
        if (key.isEmpty())
            continue;
        // A later ENTRY whose key is equal ignoring case replaces the earlier state and reason.
        // "untested" stands in only for a missing attribute; one that is present but empty stays
        // empty.
        states.set (key, stabilityFieldOnOneLine (entry->getStringAttribute ("state", "untested")));
        reasons.set (key, stabilityFieldOnOneLine (entry->getStringAttribute ("reason")));
        if (const auto mtime = stabilityFieldOnOneLine (entry->getStringAttribute ("mtimeMs"));
            mtime.isNotEmpty() && key.startsWith ("/"))
            mtimes.set (key.toLowerCase(), mtime);
    }
}

// The ENTRY elements the maps make, each an entry of the merge with another
// instance's saves (keys ignore case): those with a state first, then keys
// with only a bundle time, then keys with only reasons.
StoreEntries stabilityEntriesOf (const CaselessStringMap& states, const CaselessStringMap& reasons, const CaselessStringMap& mtimes)
{
    StoreEntries entries;
    entries.reserve ((size_t) states.size());
    std::unordered_set<juce::String> written;
    auto addEntry = [&] (const juce::String& key, const juce::String& state)
    {
        const auto mtime = mtimes.getValue (key.toLowerCase(), {});
        // The upper-cased key is the name the merge matches by, and the second field keeps the
        // spelling for the file. The text holds one field per line, such as "warn\nexit-1\n5000".
        // An empty reason still takes its line, so the time is third whenever there is one.
        entries.push_back ({ key.toUpperCase(), key,
                             state + "\n" + reasons.getValue (key, {}) + (mtime.isNotEmpty() ? "\n" + mtime : juce::String()) });
        // Lower-cased because the maps may spell a key differently: a state under "/x/A.vst3" has
        // its time under "/x/a.vst3", and the later passes must not write that bundle twice.
        written.insert (key.toLowerCase());
    };

    for (const auto& key : states.getAllKeys())
        addEntry (key, states.getValue (key, "untested"));
    // A key with only a bundle time was seen by a scan that found nothing wrong.
    for (const auto& key : mtimes.getAllKeys())
        if (! written.contains (key.toLowerCase()))
            addEntry (key, "ok");
    // A key with only reasons (a host tag for a plug-in never scanned) keeps them.
    for (const auto& key : reasons.getAllKeys())
        if (! written.contains (key.toLowerCase()))
            addEntry (key, "untested");
    return entries;
}

// An empty value counts as absent, so an empty text under the identifier falls through to the file
// key. State and reason are looked up separately and may therefore come from different keys.
juce::String firstNonEmpty (const CaselessStringMap& map, const juce::PluginDescription& description)
{
    for (const auto& key : { pluginIdentifierKey (description), pluginFileKey (description) })
        if (key.isNotEmpty())
            if (const auto value = map.getValue (key, {}); value.isNotEmpty())
                return value;
    return {};
}
} // namespace

void PluginStabilityStore::loadPluginStabilityStore()
{
    pluginStabilityStates.clear();
    pluginStabilityReasons.clear();
    pluginStabilityMtimes.clear();

    const auto xml = readPluginStoreXml (pluginStabilityFile, "PLUGIN_STABILITY", log);
    if (xml == nullptr)
    {
        // The noted base is empty too, in step with the maps just cleared.
        noteStoreEntriesRead (pluginStabilityFile, {});
        return;
    }

    readStabilityEntries (*xml, pluginStabilityStates, pluginStabilityReasons, pluginStabilityMtimes);
    // What this instance read: its later saves keep what another changed meanwhile.
    noteStoreEntriesRead (pluginStabilityFile, stabilityStoreEntries());

    // The change of states comes after the entries are noted, so the base still holds "unstable"
    // and the new "warn" counts as a change made by this instance.
    bool migrated = false;
    for (const auto& key : pluginStabilityStates.getAllKeys())
    {
        if (pluginStabilityStates[key].trim() == "unstable" && isScanFindingReason (pluginStabilityReasons[key].trim()))
        {
            // The key is already present, so this replaces a value and leaves the key array alone;
            // the loop over that array stays valid.
            pluginStabilityStates.set (key, "warn");
            migrated = true;
        }
    }
    if (migrated)
        savePluginStabilityStore();
}

PluginStabilityStore::SaveBatch::SaveBatch (PluginStabilityStore& batched)
    : store (batched)
{
    ++store.heldBackBatches;
}

PluginStabilityStore::SaveBatch::~SaveBatch()
{
    // With two nested batches the inner end brings the count from 2 to 1 and leaves the flag set;
    // the outer end reaches 0, clears the flag and saves. The count has to be 0 before the call,
    // or the save would only set the flag again. The store must outlive its batches, which hold a
    // reference to it.
    if (--store.heldBackBatches == 0 && std::exchange (store.saveHeldBack, false))
        store.savePluginStabilityStore();
}

bool PluginStabilityStore::savePluginStabilityStore()
{
    if (pluginStabilityFile == juce::File())
        return false;
    if (heldBackBatches > 0)
    {
        saveHeldBack = true;
        return true;
    }

    // The merge works on entries built from the maps. What another instance added goes to the file
    // but not into this instance's maps, which pick it up at the next load.
    return saveMergedStore (
        pluginStabilityFile, stabilityStoreEntries(),
        [this] (juce::String& damage)
        {
            // Inspecting only describes damage and leaves the file where it is. The description
            // goes on to the write callback, where the damaged file is kept aside as part of its
            // replacement.
            auto read = inspectPluginStoreXml (pluginStabilityFile, "PLUGIN_STABILITY");
            damage = read.damage;
            // The file's entries pass through fresh maps and the same formatting as the entries in
            // memory, so both sides of the merge have equal text for equal content.
            CaselessStringMap states, reasons, mtimes;
            if (read.root != nullptr)
                readStabilityEntries (*read.root, states, reasons, mtimes);
            return stabilityEntriesOf (states, reasons, mtimes);
        },
        [this] (const StoreEntries& entries, const juce::String& damage)
        {
            juce::XmlElement root ("PLUGIN_STABILITY");
            for (const auto& stored : entries)
            {
                auto* entry = root.createNewChildElement ("ENTRY");
                entry->setAttribute ("key", stored.name);
                // Undoes the join made in stabilityEntriesOf. Empty fields keep their place:
                // "ok\n\n5000" gives state "ok", no reason and time "5000".
                const auto fields = juce::StringArray::fromTokens (stored.text, "\n", {});
                entry->setAttribute ("state", fields[0]);
                entry->setAttribute ("reason", fields[1]);
                if (fields.size() > 2)
                    entry->setAttribute ("mtimeMs", fields[2]);
            }
            return writePluginStoreXml (pluginStabilityFile, root, log, damage);
        });
}

StoreEntries PluginStabilityStore::stabilityStoreEntries() const
{
    return stabilityEntriesOf (pluginStabilityStates, pluginStabilityReasons, pluginStabilityMtimes);
}

bool PluginStabilityStore::recordPluginStabilityOutcome (const juce::PluginDescription& description, const juce::String& state,
                                                         const juce::String& reason)
{
    auto s = stabilityFieldOnOneLine (state);
    if (s.isEmpty())
        s = "untested";
    auto r = stabilityFieldOnOneLine (reason);

    for (const auto& key : { pluginIdentifierKey (description), pluginFileKey (description) })
    {
        if (key.isEmpty())
            continue;
        // This changes r in place and r lives on through the loop, so a "history-crash" found
        // under the identifier key is stored under the file key as well. Other tags of the old
        // reason are replaced.
        mergeStabilityReasonTags (pluginStabilityReasons.getValue (key, {}), r);
        pluginStabilityStates.set (key, s);
        pluginStabilityReasons.set (key, r);
    }
    return savePluginStabilityStore();
}

void PluginStabilityStore::noteStabilityReasonForPath (const juce::String& path, const juce::String& tag)
{
    const auto t = path.trim();
    if (t.isEmpty() || ! t.startsWith ("/") || ! juce::File (t).exists())
        return;

    // The full path has no trailing slash, so "/x/A.vst3/" and "/x/A.vst3" share one key.
    const auto full = juce::File (t).getFullPathName().trim();
    // The time is overwritten on each call, while a state already stored is kept. An empty tag
    // notes the time alone.
    pluginStabilityMtimes.set (full.toLowerCase(), juce::String (fileModificationMs (juce::File (full))));
    if (pluginStabilityStates.getValue (full, {}).isEmpty())
        pluginStabilityStates.set (full, "ok");
    if (tag.isNotEmpty())
        pluginStabilityReasons.set (full, appendReasonTag (pluginStabilityReasons.getValue (full, {}), tag));
}

// Sets no state: a plug-in that was never scanned gets only reasons here and is written to the
// file as "untested". An empty tag counts as success without a save.
bool PluginStabilityStore::addPluginStabilityReasonTag (const juce::PluginDescription& description, const juce::String& tag)
{
    const auto t = tag.trim().toLowerCase();
    if (t.isEmpty())
        return true;
    for (const auto& key : { pluginIdentifierKey (description), pluginFileKey (description) })
        if (key.isNotEmpty())
            pluginStabilityReasons.set (key, appendStabilityReasonTag (pluginStabilityReasons.getValue (key, {}), t));
    return savePluginStabilityStore();
}

juce::String PluginStabilityStore::getPluginStabilityState (const juce::PluginDescription& description) const
{
    const auto state = firstNonEmpty (pluginStabilityStates, description);
    return state.isNotEmpty() ? state : juce::String ("untested");
}

juce::String PluginStabilityStore::getPluginStabilityReason (const juce::PluginDescription& description) const
{
    return firstNonEmpty (pluginStabilityReasons, description);
}

// Searches the one reason that getPluginStabilityReason picks, so the file key's reason counts
// only when the identifier has none.
bool PluginStabilityStore::hasCrashHistory (const juce::PluginDescription& description) const
{
    const auto reason = getPluginStabilityReason (description);
    return reason.contains ("history-crash") || reason.contains ("recovered-after-previous-host-crash")
           || reason.contains ("runtime-probe-failed");
}

// With "history-crash" stored, a new reason "exit-1" becomes "exit-1; history-crash". Without it
// the new reason is left exactly as given.
void mergeStabilityReasonTags (const juce::String& storedReason, juce::String& newReason)
{
    if (! storedReason.toLowerCase().contains ("history-crash"))
        return;
    auto tags = splitReasonTags (newReason);
    if (! tags.contains ("history-crash", true))
        tags.add ("history-crash");
    newReason = tags.joinIntoString ("; ");
}

juce::String appendReasonTag (const juce::String& existing, const juce::String& tag)
{
    // Looks for the tag anywhere in the text, so "exit-1" is not added to "exit-11".
    // appendStabilityReasonTag compares whole tags and would add it.
    if (tag.isEmpty() || existing.containsIgnoreCase (tag))
        return existing;
    if (existing.isEmpty())
        return tag;
    return existing + "; " + tag;
}

juce::String appendStabilityReasonTag (const juce::String& existing, const juce::String& tag)
{
    auto tags = splitReasonTags (existing);
    if (! tags.contains (tag, true))
        tags.add (tag);
    return tags.joinIntoString ("; ");
}

IsolatedHostList::IsolatedHostList (juce::File file, PluginStoreLog logTo)
    : isolatedHostListFile (std::move (file)), log (std::move (logTo))
{
}

bool IsolatedHostList::loadIsolatedHostList()
{
    // Stays true when the file already has entries; only a failed append of the default makes it
    // false. The default is returned to the list either way, so it applies to this run.
    bool written = true;
    isolatedHostPlugins = readUserListEntriesOrAddDefaults (isolatedHostListFile, log, [this, &written]
    {
        written = appendLine ("Modular|Softube");
        return juce::StringArray ("Modular|Softube");
    });
    return written;
}

bool IsolatedHostList::addToIsolatedHostList (const juce::String& entry)
{
    const auto trimmed = entry.trim();
    if (trimmed.isEmpty() || isolatedHostPlugins.contains (trimmed, true))
        return true;
    // The list in memory changes first, so the entry holds for this run even when the append
    // fails.
    isolatedHostPlugins.add (trimmed);
    return appendLine (trimmed);
}

bool IsolatedHostList::appendLine (const juce::String& entry)
{
    // The file is the user's: the line goes at the end and the header only
    // into a new (or empty) file, also when another instance writes meanwhile.
    const ScopedFolderLock folderLock (isolatedHostListFile.getParentDirectory());
    // Decided under the folder lock, so two instances cannot both find the file new and write the
    // header twice. appendToPluginStoreFile takes the lock of the same folder again, so that lock
    // has to allow nesting.
    const bool fresh = ! isolatedHostListFile.existsAsFile() || isolatedHostListFile.getSize() == 0;
    return appendToPluginStoreFile (isolatedHostListFile,
                                    (fresh ? "# Plugins that should run in isolated host (one per line)\n" : "") + entry + "\n", log);
}
