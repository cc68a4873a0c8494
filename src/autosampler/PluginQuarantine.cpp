/*
 * Holds the quarantine entries in memory and keeps their list file in step with them. Loading
 * drops lines that record old scan failures, and refreshing the view drops those that only say a
 * plug-in is an effect. Either way the file is rewritten only when an entry went. The refresh then
 * rebuilds the text for the view and calls the listener, so it works on whatever the last load
 * left in memory.
 */
#include "autosampler/PluginQuarantine.h"

juce::String normaliseQuarantineReason (const juce::String& reason)
{
    const auto trimmed = reason.trim();
    // Aliases match whole and in exact case; other text comes back trimmed but otherwise
    // unchanged.
    if (trimmed.isEmpty())
        return "unknown";
    if (trimmed == "license" || trimmed == "license-prompt")
        return "license-prompt";
    if (trimmed == "effect-or-non-instrument")
        return "not-an-instrument";
    return trimmed;
}

PluginQuarantine::PluginQuarantine (juce::File file, PluginStoreLog logTo)
    : quarantineFile (std::move (file)), log (std::move (logTo))
{
}

namespace
{
// Scan failures that earlier versions put into the quarantine; the quarantine
// now holds only what the user put there.
bool isLegacyScanFailure (const juce::String& entry)
{
    static const char* const anyCase[] = { "no-types-found", "Sandbox scan failed (exit",
                                           "Recovered after previous scan crash", "Failed to start sandbox scan process",
                                           "Sandbox scan timeout", "License prompt during sandbox scan",
                                           "Manually skipped by user during sandbox scan" };
    if (entry.contains ("Sandbox scan failed (exit 0)"))
        return true;
    for (const auto* text : anyCase)
        if (entry.containsIgnoreCase (text))
            return true;
    return false;
}
} // namespace

bool PluginQuarantine::loadPluginQuarantineList()
{
    quarantineEntries = readListFileLines (quarantineFile);
    const auto before = quarantineEntries.size();
    // Runs backwards so that a removal never shifts an index still to be visited.
    for (int i = quarantineEntries.size(); --i >= 0;)
        if (isLegacyScanFailure (quarantineEntries[i]))
            quarantineEntries.remove (i);
    // With nothing dropped the load succeeds without writing; otherwise its result is that of the
    // save.
    return quarantineEntries.size() == before || savePluginQuarantineList();
}

bool PluginQuarantine::savePluginQuarantineList()
{
    if (quarantineFile == juce::File())
        return false;
    return writeListFile (quarantineFile, quarantineEntries, log);
}

bool PluginQuarantine::refreshQuarantineView()
{
    juce::StringArray kept;
    for (const auto& entry : quarantineEntries)
    {
        const auto lower = entry.toLowerCase();
        if (! lower.contains ("effect-or-non-instrument") && ! lower.contains ("not-an-instrument"))
            kept.add (entry);
    }

    bool saved = true;
    // Entries are only ever left out, so an equal count means an unchanged list.
    if (kept.size() != quarantineEntries.size())
    {
        quarantineEntries = kept;
        saved = savePluginQuarantineList();
    }
    quarantineViewText = quarantineEntries.isEmpty() ? juce::String ("No quarantined plugins.")
                                                     : quarantineEntries.joinIntoString ("\n");
    // Called last, when the new text is in place, and also when the save failed.
    if (onViewRefreshed)
        onViewRefreshed();
    return saved;
}
