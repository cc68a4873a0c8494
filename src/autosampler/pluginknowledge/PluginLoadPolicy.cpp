/*
 * Works out hosting precautions for one plug-in by layering rules over a fresh policy in a fixed
 * order. CLAP takes a short path that returns early. Other formats first get a base risk, settle
 * time and warm-up length, then the maker, allow-list, name and crash-history rules adjust it. A
 * later rule overwrites an earlier one, so moving a block changes the outcome. The bundle may be
 * walked on disk during the call, which makes a policy costlier than its other inputs suggest.
 */
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"

#include "autosampler/pluginknowledge/PluginKeys.h"

#include <filesystem>

namespace
{
// 50 * 1024 * 1024 bytes. The comparison is strict, so a bundle of exactly this size does not
// count as large.
constexpr juce::int64 largeBundleBytes = 52428800;

// The search is case-sensitive: callers pass lower-cased text, so a word with a capital in it
// would never match.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text.contains (word))
            return true;
    return false;
}

// Matched inside the maker name ignoring case, so an entry need not be the maker's whole name.
const juce::StringArray& largeLibraryVendors()
{
    static const juce::StringArray vendors { "Spectrasonics", "Native Instruments", "UVI", "East West", "PLAY", "Output",
                                             "Heavyocity", "Orchestral Tools" };
    return vendors;
}

// Expects all four texts lower-cased. The last word list is searched in the maker only, while
// "protect" is looked for everywhere but there.
bool needsCautiousHosting (const juce::String& name, const juce::String& maker, const juce::String& file, const juce::String& identifier)
{
    return name.contains ("protect") || file.contains ("protect") || identifier.contains ("protect") || file.contains ("ilok")
           || identifier.contains ("ilok")
           || containsAny (maker, { "pace", "softube", "waves", "plugin alliance", "slate digital", "eventide" });
}

// Only switches flags on and leaves risk, timings and isolation alone. The name exception skips
// the pauses here, but does not clear one that an earlier rule set.
void applyCrashHistory (PluginLoadPolicy& policy, const juce::PluginDescription& description)
{
    policy.strictBlockSizeMatch = policy.noPersistUiBounds = policy.simpleUiEmbed = true;
    if (! description.name.containsIgnoreCase ("Vital"))
        policy.pauseDeviceOnUiOpen = policy.pauseDeviceOnUiClose = true;
}

void applyExtraBold (PluginLoadPolicy& policy)
{
    policy.strictBlockSizeMatch = policy.noPersistUiBounds = policy.simpleUiEmbed = true;
    policy.pauseDeviceOnUiOpen = policy.pauseDeviceOnUiClose = true;
}
} // namespace

juce::String describePluginRisk (int risk)
{
    return risk == 0 ? "low" : risk == 2 ? "high" : "medium";
}

bool isNativeUiAllowListed (const juce::StringArray& nativeUiAllowList, const juce::PluginDescription& description)
{
    for (const auto& entry : nativeUiAllowList)
        if (pluginEntryFormMatches (entry, description))
            return true;
    return false;
}

juce::StringArray loadNativeUiAllowList (const juce::File& file, const PluginStoreLog& log)
{
    return readUserListEntriesOrAddDefaults (file, log, [&file, &log]
    {
        appendToPluginStoreFile (file,
                                 "# Plugins that should always use native editor UI (one per line)\n"
                                 "# Format: Name|Manufacturer (contains match) OR full plugin identifier\n"
                                 "MiniFreak|Arturia\nVital|\n",
                                 log);
        // Repeats the entries appended above: this array serves the current run, the file text
        // serves later ones.
        return juce::StringArray { "MiniFreak|Arturia", "Vital|" };
    });
}

bool isExtraBoldPlugin (const juce::PluginDescription& description)
{
    const auto& format = description.pluginFormatName;
    if (! format.equalsIgnoreCase ("AudioUnit") && ! format.equalsIgnoreCase ("CLAP"))
        return false;
    return description.fileOrIdentifier.containsIgnoreCase ("extrabold")
           || description.createIdentifierString().containsIgnoreCase ("extrabold");
}

bool matchesRolandModelList (const juce::String& lowerText)
{
    return containsAny (lowerText, { "zenology", "jp.co.roland.px", "promars", "system-100", "system100", "system 100", "sh-101",
                                     "sh101", "system-101", "system101" });
}

// The disk queries take an error_code, so a missing or unreadable item counts as nothing instead
// of throwing. A result above `stopAbove` may be a partial sum and tells only that the limit was
// passed. A single file returns its full size, whatever the limit.
juce::int64 pluginBundleBytes (const juce::String& path, juce::int64 stopAbove)
{
    namespace fs = std::filesystem;
    if (path.isEmpty())
        return 0;
    const fs::path root (path.toStdString());
    std::error_code error;
    if (fs::is_regular_file (root, error))
    {
        const auto size = fs::file_size (root, error);
        return error ? 0 : static_cast<juce::int64> (size);
    }
    if (! fs::is_directory (root, error))
        return 0;

    // The default iterator does not descend into folder links, so a link back
    // up the tree is never walked. A link to one of the bundle's own files
    // would count that file twice; one to a file outside counts it.
    const auto inside = fs::weakly_canonical (root, error).string() + "/";
    juce::int64 total = 0;
    fs::recursive_directory_iterator it (root, fs::directory_options::skip_permission_denied, error);
    // When the walk cannot start or advance, the loop ends and the bytes counted so far are the
    // result.
    for (; ! error && it != fs::recursive_directory_iterator(); it.increment (error))
    {
        // The trailing slash in `inside` keeps a sibling such as "A.component2" from passing for a
        // part of "A.component". A broken link has no canonical path and is no regular file, so it
        // adds nothing.
        const bool linkIntoBundle = it->is_symlink (error) && fs::canonical (it->path(), error).string().starts_with (inside);
        if (! linkIntoBundle && it->is_regular_file (error))
        {
            const auto size = it->file_size (error);
            total += error ? 0 : static_cast<juce::int64> (size);
            error.clear();
            // With a limit of 52428800 and files of 31457280 bytes each, the walk stops after the
            // second one and returns 62914560.
            if (total > stopAbove)
                break;
        }
        error.clear();
    }
    return total;
}

PluginLoadPolicy makePluginLoadPolicy (const juce::PluginDescription& description, const PluginStabilityStore& stability,
                                       const juce::StringArray& nativeUiAllowList)
{
    PluginLoadPolicy policy;
    const bool crashHistory = stability.hasCrashHistory (description);

    // CLAP ignores the maker lists, the bundle size and the slow-load reasons, and no rule here
    // sets `isolated`. The settle time stays 400 whatever the history.
    if (description.pluginFormatName.equalsIgnoreCase ("CLAP"))
    {
        policy.risk = 1;
        policy.settleMs = 400;
        policy.warmupBlocks = 0;
        policy.skipWarmupProcessBlock = true;
        if (isNativeUiAllowListed (nativeUiAllowList, description))
            policy.genericEditor = policy.pauseDeviceOnUiOpen = false;
        if (isExtraBoldPlugin (description))
            applyExtraBold (policy);
        if (crashHistory)
            applyCrashHistory (policy, description);
        if (policy.pauseDeviceOnUiOpen)
            policy.pauseDeviceOnUiClose = true;
        return policy;
    }

    const auto& maker = description.manufacturerName;
    const auto file = description.fileOrIdentifier;
    const auto identifier = description.createIdentifierString();
    bool largeVendor = false;
    for (const auto& vendor : largeLibraryVendors())
        largeVendor = largeVendor || maker.containsIgnoreCase (vendor);
    const bool audioUnit = description.pluginFormatName.equalsIgnoreCase ("AudioUnit");
    const bool cautious = needsCautiousHosting (description.name.toLowerCase(), maker.toLowerCase(), file.toLowerCase(), identifier.toLowerCase());
    const auto reason = stability.getPluginStabilityReason (description).toLowerCase();
    // The markers are searched anywhere in the lower-cased reason, so a reason holding several
    // tags can set both this and the slow type. The branches below then take the crash one.
    const bool crashType = containsAny (reason, { "history-crash", "recovered-after-previous-host-crash", "runtime-probe-failed",
                                                  "sandbox-timeout", "no-scan-output" });
    const bool slowType = containsAny (reason, { "history-slow-load", "preflight-timeout", "runtime-host-timeout" });
    const bool softube = audioUnit && maker.containsIgnoreCase ("softube");
    const bool rolandMaker = audioUnit && (maker.containsIgnoreCase ("Roland") || file.containsIgnoreCase ("jp.co.roland"));
    // Being a model implies the maker test, so both of these rules reach Audio Units only.
    const bool rolandModel = rolandMaker && matchesRolandModelList ((description.name + " " + file + " " + maker).toLowerCase());

    auto setBase = [&policy] (int risk, int settleMs, int warmupBlocks)
    {
        policy.risk = risk;
        policy.settleMs = settleMs;
        policy.warmupBlocks = warmupBlocks;
    };
    // The bundle is walked only when the maker alone does not decide.
    if (largeVendor || pluginBundleBytes (file, largeBundleBytes) > largeBundleBytes)
    {
        // The first matching branch decides: a large plug-in with a crash reason gets medium risk
        // and 2200 ms here, not the isolated base of the next branch.
        setBase (1, 2200, 20);
        policy.strictBlockSizeMatch = true;
    }
    else if (crashType)
    {
        setBase (2, 1500, 16);
        policy.isolated = policy.strictBlockSizeMatch = true;
    }
    else if (slowType)
    {
        setBase (1, 1200, 12);
        policy.strictBlockSizeMatch = true;
    }
    else if (audioUnit)
    {
        setBase (1, 600, 8);
    }
    else
    {
        setBase (0, 200, 4);
    }

    if (cautious)
    {
        policy.risk = 2;
        policy.isolated = true;
        policy.requireIsolated = false;
        // Raises the wait but never shortens it: a base of 600 becomes 1800, while 2200 from a
        // large bundle stays.
        policy.settleMs = juce::jmax (policy.settleMs, 1800);
        if (audioUnit)
            policy.pauseDeviceOnUiOpen = true;
        policy.strictBlockSizeMatch = policy.skipWarmupProcessBlock = policy.requireAudioThreadForWarmup = true;
    }
    // This maker word is also in the cautious list, so risk is already 2 and the settle time at
    // least 1800 by now.
    if (softube)
    {
        policy.isolated = true;
        policy.requireIsolated = false;
        policy.skipWarmupProcessBlock = policy.requireAudioThreadForWarmup = policy.strictBlockSizeMatch = true;
        policy.useAVAudioEngineRendering = false;
    }
    // Clears only these two flags; risk, isolation and block-size strictness from the rules above
    // stay. It has to follow the cautious rule, which may have set the pause, and to precede the
    // rules below, which may set it again.
    if (isNativeUiAllowListed (nativeUiAllowList, description))
        policy.genericEditor = policy.pauseDeviceOnUiOpen = false;
    if (isExtraBoldPlugin (description))
        applyExtraBold (policy);
    if (rolandModel)
        policy.noPersistUiBounds = true;
    if (rolandMaker)
        policy.pauseDeviceOnUiOpen = policy.pauseDeviceOnUiClose = policy.strictBlockSizeMatch = true;
    if (crashHistory)
        applyCrashHistory (policy, description);
    // The cautious rule sets the pause on opening alone, so this makes closing follow it. It comes
    // last because the allow list may have cleared the opening pause.
    if (audioUnit && policy.pauseDeviceOnUiOpen)
        policy.pauseDeviceOnUiClose = true;
    return policy;
}

bool looksLikeEffectName (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    // Here "eq" counts only between spaces or at an end of the text: "Pro EQ" matches, while
    // "Sequencer" and "EQ8" do not.
    if (lower.startsWith ("eq ") || lower.contains (" eq ") || lower.endsWith (" eq") || lower == "eq")
        return true;
    return containsAny (lower, { "maximizer", "limiter", "compressor", "equalizer", "reverb", "delay", "chorus", "phaser", "flanger",
                                 "saturator", "distortion", "transient", "de-esser", "vari speed", "varispeed", "ozone" });
}
