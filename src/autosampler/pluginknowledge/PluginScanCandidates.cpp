/*
 * Walks the plug-in search folders and decides which bundles a scan has to open.
 * collectPluginScanCandidates first fills a Selection with lower-case look-up keys from the
 * quarantine, the failures file and the two plug-in lists. Selection::walk then lists the folders
 * and passes each bundle outside other bundles to consider, which weighs the recorded state
 * against the file on disk and queues it or drops it. CLAP bundles found inside other bundles wait
 * until their search folder is walked. One Selection serves all search folders, so overlapping
 * folders share their record of what was seen.
 */
#include "autosampler/pluginknowledge/PluginScanCandidates.h"

#include "autosampler/pluginknowledge/PluginSearchFolders.h"
#include "autosampler/pluginknowledge/PluginStoreFiles.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
using FileId = std::pair<dev_t, ino_t>;
using TimeMap = std::unordered_map<std::string, juce::int64>;

// The map compares keys exactly, so callers must lower the path before they store or look up.
std::string keyOf (const juce::String& lowerPath)
{
    return lowerPath.toStdString();
}

// Maps each listed bundle that still exists to its recorded file time. A bundle may hold several
// plug-ins and so have several entries; the newest time wins, so 1000 and 2000 give 2000. A null
// list gives an empty map, which makes its bundles look unlisted.
TimeMap knownTimes (const juce::KnownPluginList* list)
{
    TimeMap times;
    if (list == nullptr)
        return times;
    for (const auto& d : list->getTypes())
    {
        const auto path = d.fileOrIdentifier.trim();
        if (path.isEmpty())
            continue;
        // juce::File asserts on a relative path, so such text is resolved against the working
        // directory first. An identifier that is no path then normally names no existing file and
        // is dropped below.
        const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName());
        if (! file.exists())
            continue;
        const auto key = keyOf (file.getFullPathName().trim().toLowerCase());
        const auto t = d.lastFileModTime.toMilliseconds();
        auto [it, inserted] = times.emplace (key, t);
        if (! inserted && t > it->second)
            it->second = t;
    }
    return times;
}

// The extension keeps its dot: "Synth.VST3" gives ".vst3", and a name without a dot gives an empty
// string.
juce::String lowerExtension (const char* name)
{
    const auto text = juce::String::fromUTF8 (name);
    const auto dot = text.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : text.substring (dot).toLowerCase();
}

// ".vst" belongs here although consider never selects it: the walk must see such a folder as a
// bundle, not as an ordinary folder to search.
bool isBundleExtension (const juce::String& ext)
{
    return ext == ".vst3" || ext == ".component" || ext == ".vst" || ext == ".clap";
}

struct Selection
{
    Selection (const PluginScanCandidateInputs& inputs, bool full) : in (inputs), fullRescan (full) {}

    // A reference, so the inputs must outlive the Selection.
    const PluginScanCandidateInputs& in;
    bool fullRescan = false;
    TimeMap instrumentTimes, effectTimes;
    // Sets: a list file of many lines costs each bundle one look-up.
    std::unordered_set<juce::String> quarantinedKeys, failureKeys;
    // Device and inode identify the real folder or bundle, whichever link or spelling led to it.
    std::set<FileId> visitedFolders, seenBundles;
    // Holds accepted bundles only; it also catches repeats of a path whose stat failed and which
    // therefore has no FileId.
    juce::StringArray seenPaths;
    juce::Array<juce::File> queue;

    // Leaves time untouched when the key is missing.
    static bool contains (const TimeMap& map, const juce::String& key, juce::int64& time)
    {
        const auto it = map.find (keyOf (key));
        if (it == map.end())
            return false;
        time = it->second;
        return true;
    }

    // Queues the bundle if it passes every test. A null info means that stat failed: duplicates
    // are then found by path alone and the time comes from fileModificationMs.
    void consider (const juce::File& bundle, const struct stat* info)
    {
        const auto ext = bundle.getFileExtension().toLowerCase();
        if (! ((ext == ".vst3" && in.formatVst3) || (ext == ".component" && in.formatAu) || (ext == ".clap" && in.formatClap)))
            return;
        const auto path = bundle.getFullPathName();
        if (seenPaths.contains (path))
            return;
        if (info != nullptr && seenBundles.count ({ info->st_dev, info->st_ino }) != 0)
            return;

        const auto lower = path.toLowerCase();
        juce::String reason;
        if (in.stability != nullptr)
        {
            reason = in.stability->pluginStabilityReasons.getValue (path, {});
            if (reason.isEmpty())
                reason = in.stability->pluginStabilityReasons.getValue (lower, {});
        }
        // These tags are what earlier scans noted about the bundle. One known to hold nothing of
        // the single kind asked for is dropped here, before fullRescan is looked at, so a full
        // rescan leaves it out too.
        const bool notInstrument = reason.contains ("effect-or-non-instrument") || reason.contains ("not-an-instrument");
        const bool notEffect = reason.contains ("instrument-or-non-effect");
        if (! in.includeFx && notInstrument)
            return;
        if (! in.includeInstruments && notEffect)
            return;

        juce::int64 instrumentTime = 0, effectTime = 0;
        const bool hasInstrument = in.includeInstruments && contains (instrumentTimes, lower, instrumentTime);
        const bool hasEffect = in.includeFx && contains (effectTimes, lower, effectTime);
        bool hasRecorded = hasInstrument || hasEffect;
        // The newest record counts, from either list or the stability store. With 1000 in a list
        // and 3000 in the store, a file dated 3000 is unchanged.
        auto recorded = juce::jmax (hasInstrument ? instrumentTime : juce::int64 (0), hasEffect ? effectTime : juce::int64 (0));
        if (in.stability != nullptr)
            if (const auto stored = in.stability->pluginStabilityMtimes.getValue (lower, {}); stored.isNotEmpty())
            {
                const auto t = stored.getLargeIntValue();
                recorded = hasRecorded ? juce::jmax (recorded, t) : t;
                hasRecorded = true;
            }
        juce::int64 current = 0;
        if (info != nullptr)
            current = (juce::int64) info->st_mtim.tv_sec * 1000 + info->st_mtim.tv_nsec / 1000000;
        else
            current = fileModificationMs (bundle);
        // Any difference counts, not just a newer file, so putting an older version back also
        // triggers a scan.
        const bool changed = ! hasRecorded || recorded != current;

        // A side is settled when it is not asked for, is already listed, is known to be absent, or
        // was covered by the last scan that listed the other kind. Example: after an FX-only scan
        // a bundle is listed as an effect; with both boxes ticked and lastIncludedInstruments
        // false, its instrument side is open and the bundle is due.
        const bool instrumentSide = ! in.includeInstruments || hasInstrument || notInstrument
                                    || (hasEffect && in.lastIncludedInstruments);
        const bool effectSide = ! in.includeFx || hasEffect || notEffect || (hasInstrument && in.lastIncludedFx);
        const bool due = changed || ! instrumentSide || ! effectSide;
        if (! due && ! fullRescan)
            return;
        if (quarantinedKeys.count (lower) > 0)
            return;
        // Reached with due false only in a full rescan: an unchanged, settled bundle with a
        // failure line is left out, while a due one goes on and is moved to the end later.
        if (! due && failureKeys.count (lower) > 0)
            return;

        seenPaths.add (path);
        if (info != nullptr)
            seenBundles.insert ({ info->st_dev, info->st_ino });
        queue.add (bundle);
    }

    // Lists one folder; returns its bundles and sub-folders in listing order.
    // Each real folder is listed once.
    void walk (const juce::File& folder, juce::Array<juce::File>& nestedClap, bool insideBundle)
    {
        const auto folderPath = folder.getFullPathName();
        struct stat folderInfo {};
        // stat follows links, so a linked folder passes, while a missing one ends here quietly.
        if (stat (folderPath.toRawUTF8(), &folderInfo) != 0 || ! S_ISDIR (folderInfo.st_mode))
            return;
        // Marked before its contents are read, so a link back to this folder finds it visited and
        // the recursion ends.
        if (! visitedFolders.insert ({ folderInfo.st_dev, folderInfo.st_ino }).second)
            return;

        DIR* dir = opendir (folderPath.toRawUTF8());
        if (dir == nullptr)
            return;
        struct Entry
        {
            juce::File file;
            bool isFolder;
            bool isLink;
        };
        // All entries are collected and the directory closed before any recursion, so a deep tree
        // does not hold one open handle per level.
        std::vector<Entry> entries;
        while (const auto* e = readdir (dir))
        {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // d_type describes the link itself, and some file systems report DT_UNKNOWN, so both
            // cases need a stat. A broken link counts as no folder.
            bool isFolder = e->d_type == DT_DIR;
            const bool isLink = e->d_type == DT_LNK;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
            {
                struct stat info {};
                const auto full = folderPath + "/" + juce::String::fromUTF8 (name);
                isFolder = stat (full.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
            }
            const auto ext = lowerExtension (name);
            // Only bundles and folders matter; plain files with other names are never selected.
            if (! isFolder && ! isBundleExtension (ext))
                continue;
            entries.push_back ({ folder.getChildFile (juce::String::fromUTF8 (name)), isFolder, isLink });
        }
        closedir (dir);
        // Links go last, so what the tree holds itself is reached by its own path.
        std::stable_partition (entries.begin(), entries.end(), [] (const Entry& e) { return ! e.isLink; });

        for (const auto& entry : entries)
        {
            const auto ext = entry.file.getFileExtension().toLowerCase();
            if (isBundleExtension (ext))
            {
                struct stat info {};
                const bool known = stat (entry.file.getFullPathName().toRawUTF8(), &info) == 0;
                // Within a bundle nothing goes to consider directly: ".clap" entries are put aside
                // for the caller and other bundle types are passed over.
                if (insideBundle)
                {
                    if (ext == ".clap")
                        nestedClap.add (entry.file);
                }
                else
                    consider (entry.file, known ? &info : nullptr);
                // The recursive CLAP search also finds ".clap" bundles inside other bundles.
                if (entry.isFolder && in.formatClap)
                    walk (entry.file, nestedClap, true);
            }
            else if (entry.isFolder)
                walk (entry.file, nestedClap, insideBundle);
        }
    }
};
} // namespace


juce::Array<juce::File> collectPluginScanCandidates (const PluginScanCandidateInputs& inputs, bool fullRescan)
{
    Selection s (inputs, fullRescan);
    for (const auto& entry : inputs.quarantineEntries)
    {
        // An entry such as "/p/A.vst3 | time | A (VST3)" gives the key "/p/a.vst3".
        const auto key = entry.upToFirstOccurrenceOf (" | ", false, false).trim();
        if (key.isNotEmpty())
            s.quarantinedKeys.insert (key.toLowerCase());
    }
    if (inputs.failuresFile.existsAsFile())
        for (const auto& line : readListFileLines (inputs.failuresFile))
            if (const auto key = line.upToFirstOccurrenceOf ("|", false, false).trim().toLowerCase(); key.isNotEmpty())
                s.failureKeys.insert (key);
    // Times are read just for the kinds being scanned, matching the checks in consider.
    if (inputs.includeInstruments)
        s.instrumentTimes = knownTimes (inputs.instruments);
    if (inputs.includeFx)
        s.effectTimes = knownTimes (inputs.effects);

    for (const auto& folder : resolvePluginSearchFolders (inputs.searchPathText, inputs.home))
    {
        juce::Array<juce::File> nestedClap;
        s.walk (folder, nestedClap, false);
        for (const auto& clap : nestedClap)
        {
            struct stat info {};
            const bool known = stat (clap.getFullPathName().toRawUTF8(), &info) == 0;
            s.consider (clap, known ? &info : nullptr);
        }
    }

    if (s.failureKeys.empty())
        return s.queue;
    // Splits the queue without reordering either half: A, B, C with B failed before becomes A, C,
    // B.
    juce::Array<juce::File> ordered, failedBefore;
    for (const auto& bundle : s.queue)
        (s.failureKeys.count (bundle.getFullPathName().toLowerCase()) > 0 ? failedBefore : ordered).add (bundle);
    ordered.addArray (failedBefore);
    return ordered;
}
