/*
 * Turns the text a sandboxed scan wrote into list entries and stability records. The text is read
 * as key=value lines: top-level keys plus numbered "plugin[N]." and "effect[N]." records, from
 * which describe builds the plug-in descriptions. readSandboxScanResult picks the outcome, from a
 * named instrument to a plain failure, and updates the lists, stability store, quarantine and
 * failures file to match. A bundle that gave no usable result can still be listed through a
 * placeholder. readScanResultClasses reads the same text but changes no store.
 */
#include "autosampler/pluginknowledge/PluginScanResults.h"

#include "autosampler/pluginknowledge/PluginKeys.h"
#include "platform/FolderLock.h"

#include <algorithm>
#include <limits>

// The lists, stores and flags are held by reference and must outlive this object. The failures
// file has its name from the start, though it need not exist yet.
PluginScanTargets::PluginScanTargets (juce::KnownPluginList& instrumentList, juce::KnownPluginList& effectList,
                                      PluginStores& pluginStores, PluginHostFlags& hostFlags)
    : instruments (instrumentList),
      effects (effectList),
      stores (pluginStores),
      flags (hostFlags),
      failuresFile (pluginStores.folder.getChildFile ("plugin-scan-failures.txt"))
{
}

namespace
{
// Leading blanks, an optional sign and the digits after it; 0 without digits.
// Values past the int range stop at its ends.
int lenientInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    juce::int64 value = 0;
    // One more than the largest int, so that "-2147483648" still fits after the sign is applied.
    // "99999999999" also stops here and is then cut to 2147483647 by the final limit.
    constexpr juce::int64 limit = juce::int64 (std::numeric_limits<int>::max()) + 1;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        // Limiting at every digit keeps the product far inside 64 bits, however many digits
        // follow.
        value = juce::jmin (limit, value * 10 + (p.getAndAdvance() - '0'));
    }
    if (negative)
        value = -value;
    return (int)juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

// A path from a result or a queue, never asserted on: a relative text names no file.
juce::File fileAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File::createFileWithoutCheckingPath (path) : juce::File();
}

// A missing file or relative text gives time 0.
juce::Time modificationTimeOf (const juce::String& path)
{
    const auto file = fileAt (path);
    return file.exists() ? juce::Time (fileModificationMs (file)) : juce::Time (0);
}

// The fields that a numbered record and the top level have in common. What a result leaves out
// stays empty or 0, and the functions that build descriptions choose the replacements.
struct ScanEntry
{
    juce::String name, format, manufacturer, category, version, file;
    int uniqueId = 0, deprecatedUid = 0, numInputs = 0, numOutputs = 0;

    // Keys are matched with their case and unknown ones are ignored. When a key is repeated, the
    // last value stays.
    void set (const juce::String& key, const juce::String& value)
    {
        if (key == "name") name = value;
        else if (key == "format") format = value;
        else if (key == "manufacturer") manufacturer = value;
        else if (key == "category") category = value;
        else if (key == "version") version = value;
        else if (key == "file") file = value;
        else if (key == "uniqueId") uniqueId = lenientInt (value);
        else if (key == "deprecatedUid") deprecatedUid = lenientInt (value);
        else if (key == "numInputs") numInputs = lenientInt (value);
        else if (key == "numOutputs") numOutputs = lenientInt (value);
    }
};

// Adds the scan's verdict to the common fields: whether it worked, why not, and how the preflight
// went.
struct TopLevelKeys : ScanEntry
{
    juce::String status, reason, preflight, preflightReason;
    bool instrument = false;
};

// Splits at the first "=", so "name=A=B" gives "name" and "A=B". Text without "=" becomes a key
// with an empty value.
std::pair<juce::String, juce::String> splitKeyValue (const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');
    if (equals < 0)
        return { text.trim(), {} };
    return { text.substring (0, equals).trim(), text.substring (equals + 1).trim() };
}

TopLevelKeys readTopLevelKeys (const juce::StringArray& lines)
{
    TopLevelKeys keys;
    for (const auto& line : lines)
    {
        // A record line such as "plugin[0].name=Pad" has the whole left side as its key, matches
        // nothing here and is ignored. A top-level "file" is dropped as well, because the
        // descriptions use the bundle path the caller gave.
        const auto [key, value] = splitKeyValue (line);
        if (key == "status") keys.status = value;
        else if (key == "reason") keys.reason = value;
        else if (key == "instrument") keys.instrument = value.equalsIgnoreCase ("true");
        else if (key == "preflight") keys.preflight = value;
        else if (key == "preflightReason") keys.preflightReason = value;
        else if (key != "file") keys.set (key, value);
    }
    return keys;
}

// The "plugin[N]." or "effect[N]." records, in index order.
std::vector<ScanEntry> readEntries (const juce::StringArray& lines, const juce::String& prefix)
{
    // The prefix includes the bracket. "plugin[2].name=Pad" makes the list three long and fills
    // the last record; records 0 and 1 stay blank unless other lines fill them. Callers must
    // therefore skip records without a name, and the size tells the highest index, not how many
    // were written.
    std::vector<ScanEntry> entries;
    for (const auto& line : lines)
    {
        if (! line.substring (0, prefix.length()).equalsIgnoreCase (prefix))
            continue;
        const auto close = line.indexOfChar (']');
        // At least one character must stand between the brackets, so "plugin[]" is skipped.
        if (close < prefix.length() + 1)
            continue;
        const auto index = lenientInt (line.substring (prefix.length(), close));
        // The upper bound keeps a single line with a huge index from making the list grow to that
        // size.
        if (index < 0 || index > maxScanResultEntryIndex)
            continue;
        const auto rest = line.substring (close + 1).trim();
        if (! rest.startsWithChar ('.'))
            continue;
        const auto [key, value] = splitKeyValue (rest.substring (1));
        if (entries.size() <= (size_t)index)
            entries.resize ((size_t)index + 1);
        entries[(size_t)index].set (key, value);
    }
    return entries;
}

// Takes two paths because they can differ: file is what the entry points to, bundlePath is where
// the modification time is read.
juce::PluginDescription describe (const juce::String& name, const juce::String& format, const juce::String& manufacturer,
                                  const juce::String& category, const juce::String& version, const juce::String& file,
                                  const juce::String& bundlePath, int uniqueId, int deprecatedUid, bool isInstrument,
                                  int numInputs, int numOutputs)
{
    juce::PluginDescription d;
    d.name = d.descriptiveName = name;
    d.pluginFormatName = format;
    d.manufacturerName = manufacturer;
    d.category = category;
    d.version = version;
    d.fileOrIdentifier = file;
    // Candidate selection compares this time with the one on disk, so it has to be the bundle's
    // own for an unchanged bundle to be passed over next time.
    d.lastFileModTime = modificationTimeOf (bundlePath);
    d.lastInfoUpdateTime = juce::Time::getCurrentTime();
    d.uniqueId = uniqueId;
    d.deprecatedUid = deprecatedUid;
    d.isInstrument = isInstrument;
    d.numInputChannels = numInputs;
    d.numOutputChannels = numOutputs;
    return d;
}

// Channel counts are taken as reported, even 0, unlike in entryInstrument.
juce::PluginDescription topLevelInstrument (const TopLevelKeys& k, const juce::String& bundlePath)
{
    return describe (k.name, k.format, k.manufacturer, k.category, k.version, bundlePath, bundlePath, k.uniqueId,
                     k.deprecatedUid, true, k.numInputs, k.numOutputs);
}

// Format and manufacturer fall back to the top level, and the file to the bundle path. Category
// and version do not, and an output count below 1 becomes 2.
juce::PluginDescription entryInstrument (const ScanEntry& e, const TopLevelKeys& k, const juce::String& bundlePath)
{
    return describe (e.name, e.format.isNotEmpty() ? e.format : k.format,
                     e.manufacturer.isNotEmpty() ? e.manufacturer : k.manufacturer, e.category, e.version,
                     e.file.isNotEmpty() ? e.file : bundlePath, bundlePath, e.uniqueId, e.deprecatedUid, true, e.numInputs,
                     e.numOutputs < 1 ? 2 : e.numOutputs);
}

// Uses nothing from the top level, and a "file" key in the record is ignored in favour of the
// bundle path. An empty category becomes "Effect".
juce::PluginDescription entryEffect (const ScanEntry& e, const juce::String& bundlePath)
{
    return describe (e.name, e.format, e.manufacturer, e.category.isNotEmpty() ? e.category : juce::String ("Effect"),
                     e.version, bundlePath, bundlePath, e.uniqueId, e.deprecatedUid, false, e.numInputs,
                     e.numOutputs < 1 ? 2 : e.numOutputs);
}

// For an effect result that describes itself in the top-level keys rather than in records.
juce::PluginDescription topLevelEffect (const TopLevelKeys& k, const juce::String& bundlePath)
{
    return describe (k.name, k.format, k.manufacturer, k.category.isNotEmpty() ? k.category : juce::String ("Effect"),
                     k.version, bundlePath, bundlePath, k.uniqueId, k.deprecatedUid, false, k.numInputs, k.numOutputs);
}

// The instruments of a result have a name: the top-level one, or with two
// or more entries one of theirs.
bool namesAnInstrument (const TopLevelKeys& keys, const juce::StringArray& lines)
{
    // The limit of two has to match the one in readSandboxScanResult: below it that method lists
    // the top-level name, so that is the name that must exist.
    const auto entries = readEntries (lines, "plugin[");
    if (entries.size() < 2)
        return keys.name.isNotEmpty();
    return std::any_of (entries.begin(), entries.end(), [] (const ScanEntry& e) { return e.name.isNotEmpty(); });
}

// Falls back to the whole text when no such file exists, so a message still names something.
juce::String displayNameOf (const juce::String& bundlePath)
{
    const auto file = fileAt (bundlePath);
    return file.exists() ? file.getFileName() : bundlePath;
}
} // namespace

// Neither the include flags nor the quarantine play a part here. A status other than "ok" gives an
// empty array.
juce::Array<juce::PluginDescription> readScanResultClasses (const juce::String& resultText, const juce::String& bundlePath)
{
    juce::StringArray lines;
    lines.addLines (resultText);
    const auto keys = readTopLevelKeys (lines);
    juce::Array<juce::PluginDescription> classes;
    if (keys.status != "ok")
        return classes;
    if (keys.instrument)
    {
        for (const auto& entry : readEntries (lines, "plugin["))
            if (entry.name.isNotEmpty())
                classes.add (entryInstrument (entry, keys, bundlePath));
        // The top level stands in when no record has a name. A single named record is used as it
        // is here, whereas readSandboxScanResult needs two before it reads records.
        if (classes.isEmpty() && keys.name.isNotEmpty())
            classes.add (topLevelInstrument (keys, bundlePath));
    }
    for (const auto& entry : readEntries (lines, "effect["))
        if (entry.name.isNotEmpty())
            classes.add (entryEffect (entry, bundlePath));
    return classes;
}

PluginScanResultReader::PluginScanResultReader (PluginScanTargets& scanTargets)
    : targets (scanTargets)
{
}

// The order of the tests decides the outcome: instrument without a name, instrument, other
// successful result, "no-types-found", then failure. Each of these paths removes the bundle's
// lines from the failures file, so a bundle that was scanned to an answer no longer counts as
// failed before.
ScanResultReading PluginScanResultReader::readSandboxScanResult (int exitCode, const juce::String& resultText,
                                                                 const juce::String& bundlePath)
{
    auto& stability = targets.stores.stability;
    // One save of the stability store for the whole result file.
    const PluginStabilityStore::SaveBatch oneStabilitySave (stability);
    const auto displayName = displayNameOf (bundlePath);
    juce::StringArray lines;
    lines.addLines (resultText);
    const auto keys = readTopLevelKeys (lines);
    // Both are needed: a process that wrote "ok" but ended with another exit code is handled as a
    // failure.
    const bool ok = exitCode == 0 && keys.status == "ok";
    const auto removeFailureLines = [&] { removePathFromListFile (targets.failuresFile, bundlePath, targets.stores.log); };

    // A retried bundle leaves the quarantine before its plug-ins are listed:
    // its entry names the bundle path, which would keep its effects out.
    if (ok && pluginScanIsRetry)
        takeOutOfQuarantine (bundlePath);

    // An instrument result that names no instrument (its name empty, or cut
    // off with the rest of an over-long result) would be listed as "()" and
    // picked by that empty name: it is listed under its file name instead.
    if (ok && keys.instrument && ! namesAnInstrument (keys, lines))
    {
        // The scan itself succeeded, yet this is reported as a failure, because what gets listed
        // is a placeholder.
        removeFailureLines();
        addPermissiveScanPlaceholder (bundlePath, unnamedInstrumentReason);
        return { ScanResultBranch::failure,
                 "Scan incomplete - listed anyway: " + displayName + " [" + unnamedInstrumentReason + "]" };
    }

    if (ok && keys.instrument)
    {
        if (targets.flags.scanIncludeInstruments)
        {
            // Any preflight value other than "warn" is recorded as "ok"; the preflight reason is
            // passed along either way.
            const auto state = keys.preflight == "warn" ? "warn" : "ok";
            const auto entries = readEntries (lines, "plugin[");
            // A list shorter than two means the top-level keys describe the one instrument.
            if (entries.size() < 2)
            {
                const auto description = topLevelInstrument (keys, bundlePath);
                targets.instruments.addType (description);
                stability.recordPluginStabilityOutcome (description, state, keys.preflightReason);
            }
            else
            {
                for (const auto& entry : entries)
                {
                    if (entry.name.isEmpty())
                        continue;
                    const auto description = entryInstrument (entry, keys, bundlePath);
                    targets.instruments.addType (description);
                    stability.recordPluginStabilityOutcome (description, state, keys.preflightReason);
                }
            }
        }
        // Read even when instruments are not wanted, because one bundle can hold both kinds. The
        // count is 0 when FX are off.
        const auto effectCount = readScanResultEffects (lines, bundlePath);
        // The tag tells candidate selection that the effect side is settled. It is given only when
        // effects were looked for and none was listed; with FX off, a later scan that includes
        // them must still be able to pick the bundle.
        stability.noteStabilityReasonForPath (bundlePath,
                                              targets.flags.scanIncludeFx && effectCount == 0 ? "instrument-or-non-effect" : "");
        removeFailureLines();
        return { ScanResultBranch::instrument, "Scan OK: " + keys.name + " (" + keys.format + ")" };
    }

    // Whatever succeeded without being an instrument is handled as an effect.
    if (ok)
    {
        // The effect branch; a retried bundle is listed the same way, so it is
        // not lost from both the quarantine and the lists.
        auto reason = keys.reason.isNotEmpty() ? keys.reason : juce::String ("effect-or-non-instrument");
        // A stored crash tag stays with the bundle.
        mergeStabilityReasonTags (stability.pluginStabilityReasons.getValue (bundlePath, {}), reason);
        // The maps are set directly here, so the save has to be asked for; the batch opened at the
        // top joins it with the other saves.
        stability.pluginStabilityStates.set (bundlePath, "warn");
        stability.pluginStabilityReasons.set (bundlePath, reason);
        stability.savePluginStabilityStore();
        removeFailureLines();
        readScanResultEffects (lines, bundlePath);

        // Looks for effect lines in the text rather than for effects that were listed. If all
        // records were passed over, for instance because they are quarantined, the top-level name
        // must not bring the bundle in after all.
        bool hasEffectLines = false;
        for (const auto& line : lines)
            hasEffectLines = hasEffectLines || line.substring (0, 7).equalsIgnoreCase ("effect[");
        if (! hasEffectLines && keys.name.isNotEmpty() && targets.flags.scanIncludeFx)
        {
            const auto description = topLevelEffect (keys, bundlePath);
            if (! listContainsPluginKey (targets.stores.quarantine.quarantineEntries, description))
            {
                addEffect (description);
                // addEffect does not save by itself, and readScanResultEffects saved nothing,
                // since there were no effect lines.
                if (targets.saveKnownPluginListCache)
                    targets.saveKnownPluginListCache();
            }
        }
        stability.noteStabilityReasonForPath (bundlePath,
                                              targets.flags.scanIncludeInstruments ? "effect-or-non-instrument" : "");
        // A retry returns its own branch with an empty text, so the wording is left to the caller.
        if (pluginScanIsRetry)
            return { ScanResultBranch::retry, {} };
        return { ScanResultBranch::effect,
                 "Scan classified as effect: " + displayName + " [" + normaliseQuarantineReason (keys.reason) + "]" };
    }

    // Reached whatever the exit code was, and kept apart from other failures so that the message
    // can suggest loading the plug-in.
    if (keys.reason == "no-types-found")
    {
        addPermissiveScanPlaceholder (bundlePath, "no-types-found");
        removeFailureLines();
        return { ScanResultBranch::unclassified,
                 "Scan could not classify " + displayName + " - added to list anyway (no-types-found). Try Load." };
    }

    removeFailureLines();
    const auto reason = failedScanReason (exitCode, keys.status, keys.reason);
    addPermissiveScanPlaceholder (bundlePath, reason);
    return { ScanResultBranch::failure, "Scan incomplete - listed anyway: " + displayName + " [" + reason + "]" };
}

// Lists the named effect records that are not quarantined and returns how many those were. Returns
// 0 without reading anything when FX are off.
int PluginScanResultReader::readScanResultEffects (const juce::StringArray& lines, const juce::String& bundlePath)
{
    if (! targets.flags.scanIncludeFx)
        return 0;
    int count = 0;
    for (const auto& entry : readEntries (lines, "effect["))
    {
        if (entry.name.isEmpty())
            continue;
        const auto description = entryEffect (entry, bundlePath);
        if (listContainsPluginKey (targets.stores.quarantine.quarantineEntries, description))
            continue;
        addEffect (description);
        ++count;
    }
    // One save covers all records of the result.
    if (count > 0 && targets.saveKnownPluginListCache)
        targets.saveKnownPluginListCache();
    return count;
}

// The hook, when set, takes over completely; otherwise the effect is added to the list directly.
void PluginScanResultReader::addEffect (const juce::PluginDescription& description)
{
    if (targets.replaceKnownEffectEntry)
        targets.replaceKnownEffectEntry (description);
    else
        targets.effects.addType (description);
}

void PluginScanResultReader::addPermissiveScanPlaceholder (const juce::String& bundlePath, const juce::String& reason)
{
    const auto p = bundlePath.trim();
    // A placeholder is always declared an instrument, so a bundle whose path or reason sounds like
    // an effect gets none. The reason is part of the tested text, so its wording matters too.
    if (p.isEmpty() || looksLikeEffectName (p + " " + reason))
        return;

    auto& stability = targets.stores.stability;
    // An entry already listed for this path keeps its real description and is just recorded as
    // "warn". Adding a placeholder beside it would list the bundle twice.
    for (const auto& listed : targets.instruments.getTypes())
    {
        if (listed.fileOrIdentifier.trim().equalsIgnoreCase (p))
        {
            stability.recordPluginStabilityOutcome (listed, "warn", reason);
            return;
        }
    }
    const auto placeholder = makePermissiveScanPlaceholder (p);
    targets.instruments.addType (placeholder);
    stability.recordPluginStabilityOutcome (placeholder, "warn", reason);
    stability.noteStabilityReasonForPath (p, {});
}

// Drops every entry of the bundle, ignoring case, then saves and refreshes the view, even if none
// matched. It has to run before effects are added, because they are checked against these entries.
void PluginScanResultReader::takeOutOfQuarantine (const juce::String& bundlePath)
{
    auto& quarantine = targets.stores.quarantine;
    const auto key = bundlePath.trim().toLowerCase();
    juce::StringArray kept;
    for (const auto& entry : quarantine.quarantineEntries)
        if (quarantineEntryKey (entry).toLowerCase() != key)
            kept.add (entry);
    quarantine.quarantineEntries = kept;
    quarantine.savePluginQuarantineList();
    quarantine.refreshQuarantineView();
}

juce::PluginDescription makePermissiveScanPlaceholder (const juce::String& bundlePath)
{
    const auto p = bundlePath.trim();
    const auto file = juce::File::createFileWithoutCheckingPath (p);
    const auto extension = file.getFileExtension().toLowerCase();

    juce::PluginDescription d;
    d.name = d.descriptiveName = file.getFileNameWithoutExtension();
    // Any other extension, or none, is taken as VST3.
    d.pluginFormatName = extension == ".component" ? "AudioUnit" : extension == ".vst" ? "VST" : extension == ".clap" ? "CLAP" : "VST3";
    d.category = "Instrument (permissive scan)";
    d.manufacturerName = "Unknown";
    d.fileOrIdentifier = p;
    d.lastFileModTime = modificationTimeOf (p);
    d.lastInfoUpdateTime = juce::Time::getCurrentTime();
    // Derived from the path text, so the same path gets the same id in every run, and bundles that
    // share a file name normally still differ.
    d.uniqueId = p.hashCode();
    d.deprecatedUid = 0;
    d.isInstrument = true;
    d.numInputChannels = 0;
    d.numOutputChannels = 2;
    d.hasSharedContainer = false;
    d.hasARAExtension = false;
    return d;
}

bool removePathFromListFile (const juce::File& listFile, const juce::String& path, const PluginStoreLog& log)
{
    if (listFile == juce::File())
        return false;
    // A blank path stops here, as its empty key would match the blank lines of the file.
    const auto key = path.trim().toLowerCase();
    if (key.isEmpty())
        return false;
    const ScopedFolderLock folderLock (listFile.getParentDirectory()); // another instance's lines stay
    juce::StringArray kept;
    for (const auto& line : readListFileLines (listFile, log))
    {
        // A line without "|" is compared as a whole. The path "/P/a.vst3" removes
        // "/p/A.vst3|exit-1", since case and surrounding blanks do not count.
        const auto bar = line.indexOfChar ('|');
        if ((bar >= 0 ? line.substring (0, bar) : line).trim().toLowerCase() != key)
            kept.add (line);
    }
    // The list is written back even when no line matched, so the result tells about the write, not
    // whether the path was found.
    return writeListFile (listFile, kept, log);
}

// A license status wins over any reason given. Without a reason the exit code is used, so 11 gives
// "exit-11", and an empty result from a process that ended normally gives "exit-0".
juce::String failedScanReason (int exitCode, const juce::String& status, const juce::String& reason)
{
    if (status.equalsIgnoreCase ("license"))
        return "license-prompt";
    if (reason.isEmpty())
        return "exit-" + juce::String (exitCode);
    return normaliseQuarantineReason (reason);
}
