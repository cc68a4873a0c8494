/*
 * Remembers across runs which plug-in was being loaded or re-prepared, whether its load was slow
 * and which format was last loaded for a name. Callers must write the marker before the risky step
 * and clear it afterwards, so that one found at start means the step did not finish;
 * recoverFromPreviousRun turns it into warn entries in the stability store. recordLoadDuration
 * adds or removes the slow-load tag in that same store. PluginFormatPreferences keeps a map of its
 * own and saves it through saveMergedStore.
 */
#include "autosampler/pluginknowledge/PluginLoadHistory.h"

#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginStoreSync.h"

namespace
{
const juce::String repreparePrefix ("reprepare|");
const juce::String slowLoadTag ("history-slow-load");
constexpr juce::int64 slowLoadMs = 15000;

// The file's ENTRY pairs whose name and format are both not empty, the last
// of a name winning.
void readFormatPreferences (const juce::XmlElement* root, juce::StringPairArray& map)
{
    if (root == nullptr)
        return;
    for (const auto* entry : root->getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase ("ENTRY"))
            continue;
        // Names are lower-cased to serve as keys, so "Synth" and "synth" share one entry; the
        // format keeps its case.
        const auto name = entry->getStringAttribute ("name").trim().toLowerCase();
        const auto format = entry->getStringAttribute ("format").trim();
        if (name.isNotEmpty() && format.isNotEmpty())
            map.set (name, format);
    }
}

StoreEntries formatPreferenceEntriesOf (const juce::StringPairArray& map)
{
    StoreEntries entries;
    const auto& names = map.getAllKeys();
    const auto& formats = map.getAllValues();
    for (int i = 0; i < names.size(); ++i)
        entries.push_back ({ names[i].toLowerCase(), names[i], formats[i] });
    return entries;
}
} // namespace

juce::String crashRecoveryKeyOf (const juce::PluginDescription& description)
{
    const auto file = pluginFileKey (description);
    return file.isNotEmpty() ? file : pluginIdentifierKey (description);
}

CrashRecoveryMarker::CrashRecoveryMarker (juce::File file, PluginStoreLog logTo)
    : markerFile (std::move (file)), log (std::move (logTo))
{
}

void CrashRecoveryMarker::write (const juce::String& text)
{
    // A marker that cannot be written does not stop the load; the log says so.
    if (markerFile != juce::File())
        writePluginStoreText (markerFile, text, log);
}

void CrashRecoveryMarker::remove()
{
    // deleteFile also succeeds when there is no file, so clearing twice logs nothing.
    if (markerFile != juce::File() && ! markerFile.deleteFile())
        writePluginStoreLogLine (log, "Could not remove " + markerFile.getFullPathName());
}

void CrashRecoveryMarker::markPluginLoadInProgress (const juce::PluginDescription& description)
{
    crashRecoveryMarkerKey = crashRecoveryKeyOf (description);
    // Without a key nothing is written, as the next start could not tell which plug-in to mark.
    if (crashRecoveryMarkerKey.isNotEmpty())
        write (crashRecoveryMarkerKey);
}

void CrashRecoveryMarker::clearPluginLoadInProgress()
{
    crashRecoveryMarkerKey = {};
    remove();
}

void CrashRecoveryMarker::markReprepareInProgress (const juce::PluginDescription& description)
{
    // Uses the same file as the load marker; the prefix tells the two apart at the next start.
    write (repreparePrefix + crashRecoveryKeyOf (description));
}

void CrashRecoveryMarker::clearReprepareMarker (const juce::PluginDescription& description)
{
    if (! markerFile.existsAsFile())
        return;
    const auto text = markerFile.loadFileAsString().trim();
    // Removes the marker only when it names this plug-in's re-prepare. A load marker or one for
    // another plug-in stays, whereas clearPluginLoadInProgress deletes the file whatever it holds.
    if (text.startsWithIgnoreCase (repreparePrefix)
        && text.substring (repreparePrefix.length()).trim().equalsIgnoreCase (crashRecoveryKeyOf (description)))
        remove();
}

juce::String CrashRecoveryMarker::recoverFromPreviousRun (PluginStabilityStore& stability,
                                                          const juce::Array<juce::PluginDescription>& listed)
{
    if (! markerFile.existsAsFile())
        return {};

    auto key = markerFile.loadFileAsString().trim();
    juce::String reason ("recovered-after-previous-host-crash");
    juce::String status ("Recovered from previous plugin crash: ");
    if (key.startsWithIgnoreCase (repreparePrefix))
    {
        // "reprepare|/P/Synth.vst3" leaves "/P/Synth.vst3" as the key, of which the status text
        // shows "Synth.vst3".
        key = key.substring (repreparePrefix.length()).trim();
        reason = "recovered-after-reprepare-crash";
        status = "Recovered from previous plugin crash during callback re-prepare: ";
    }
    if (key.isEmpty())
    {
        // A marker without a key can mark nothing, so it is dropped rather than read again at the
        // next start.
        remove();
        return {};
    }

    juce::StringArray keys (key);
    // One file can hold several plug-ins, so the identifier of each listed one with this key is
    // marked too. The marker's own key is marked even when no listed plug-in has it.
    for (const auto& description : listed)
        if (crashRecoveryKeyOf (description).equalsIgnoreCase (key))
            keys.addIfNotAlreadyThere (pluginIdentifierKey (description), true);
    for (const auto& marked : keys)
    {
        stability.pluginStabilityStates.set (marked, "warn");
        stability.pluginStabilityReasons.set (marked, reason);
    }
    status += key.fromLastOccurrenceOf ("/", false, false);
    // The marker stays until the mark is on disk, so the next start marks it again.
    if (! stability.savePluginStabilityStore())
        return status + ". Marked as warn for this session only: the plugin stability store could not be saved.";
    remove();
    return status + ". Marked as warn.";
}

juce::String removeSlowLoadHistoryTag (const juce::String& reason)
{
    // Splitting and joining also evens out the separators: "a;history-slow-load;b" becomes "a; b".
    auto tags = splitReasonTags (reason);
    tags.removeString (slowLoadTag, true);
    return tags.joinIntoString ("; ");
}

bool recordLoadDuration (PluginStabilityStore& stability, const juce::PluginDescription& description, juce::int64 loadStartMs,
                         juce::int64 nowMs, const PluginStoreLog& diagnostics)
{
    // Without a start time there is no duration to judge; the result is true because no save
    // failed.
    if (loadStartMs <= 0)
        return true;
    const auto elapsed = nowMs - loadStartMs;
    auto note = [&diagnostics] (const juce::String& line) { writePluginStoreLogLine (diagnostics, line); };

    // Exactly 15000 ms is not slow and goes on to the tag removal below.
    if (elapsed > slowLoadMs)
    {
        const bool saved = stability.addPluginStabilityReasonTag (description, slowLoadTag);
        note ("loadSelectedPlugin: slow-load history recorded (" + juce::String (elapsed) + "ms)");
        return saved;
    }

    bool changed = false;
    // The tag may stand under either key, so both are handled before the one save. A reason that
    // held nothing else becomes an empty text.
    for (const auto& key : { pluginIdentifierKey (description), pluginFileKey (description) })
    {
        if (key.isEmpty())
            continue;
        const auto reasons = stability.pluginStabilityReasons.getValue (key, {});
        const auto kept = removeSlowLoadHistoryTag (reasons);
        if (kept != reasons)
        {
            stability.pluginStabilityReasons.set (key, kept);
            changed = true;
        }
    }
    if (! changed)
        return true;
    const bool saved = stability.savePluginStabilityStore();
    note ("loadSelectedPlugin: removed stale history-slow-load tag (load " + juce::String (elapsed) + "ms)");
    return saved;
}

PluginFormatPreferences::PluginFormatPreferences (juce::File file, PluginStoreLog logTo)
    : pluginFormatPreferencesFile (std::move (file)), log (std::move (logTo))
{
}

void PluginFormatPreferences::loadPluginFormatPreferences()
{
    pluginFormatPreferences.clear();
    const auto xml = readPluginStoreXml (pluginFormatPreferencesFile, "PLUGIN_FORMAT_PREFERENCES", log);
    readFormatPreferences (xml.get(), pluginFormatPreferences);
    noteStoreEntriesRead (pluginFormatPreferencesFile, formatPreferenceEntriesOf (pluginFormatPreferences));
}

bool PluginFormatPreferences::rememberLoadedFormat (const juce::PluginDescription& description)
{
    // Same trimming and lower-casing as in readFormatPreferences, so a newly loaded format
    // replaces the one read from the file.
    const auto name = description.name.trim().toLowerCase();
    const auto format = description.pluginFormatName.trim();
    if (name.isEmpty() || format.isEmpty())
        return true;
    pluginFormatPreferences.set (name, format);
    return savePluginFormatPreferences();
}

bool PluginFormatPreferences::savePluginFormatPreferences()
{
    // Without a file the preferences last for this session; that is not reported as a failure.
    if (pluginFormatPreferencesFile == juce::File())
        return true;
    const auto& file = pluginFormatPreferencesFile;
    return saveMergedStore (
        file, formatPreferenceEntriesOf (pluginFormatPreferences),
        [&file] (juce::String& damage)
        {
            // Reads the file as it is at save time, not as it was at load, and reports its damage
            // through the parameter.
            auto read = inspectPluginStoreXml (file, "PLUGIN_FORMAT_PREFERENCES");
            damage = read.damage;
            juce::StringPairArray onDisk;
            readFormatPreferences (read.root.get(), onDisk);
            return formatPreferenceEntriesOf (onDisk);
        },
        [this, &file] (const StoreEntries& entries, const juce::String& damage)
        {
            juce::XmlElement root ("PLUGIN_FORMAT_PREFERENCES");
            // Writes the entries handed in by saveMergedStore, which need not equal the map in
            // memory.
            for (const auto& stored : entries)
            {
                auto* entry = root.createNewChildElement ("ENTRY");
                entry->setAttribute ("name", stored.name);
                entry->setAttribute ("format", stored.text);
            }
            return writePluginStoreXml (file, root, log, damage);
        });
}
