/*
 * Keeps the known effect plug-ins and derives the sorted catalog of those on offer. Loading reads
 * the cache file, drops placeholders, then merges duplicates, and each of these two steps writes
 * the file back if it removed something. buildCatalog boils every entry down to EntryFacts, orders
 * the offered ones and stores inputs, facts and order in BuildCache, so a later call redoes just
 * what has changed; buildFxCatalog does the same work without a cache. builtCatalogSize and
 * builtItemText read the stored order, so their positions refer to the catalog last built.
 */
#include "autosampler/pluginknowledge/EffectList.h"

#include "autosampler/pluginknowledge/PluginHostFlags.h"
#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// The category text alone marks a placeholder. Loading removes such entries, and isTwin does not
// hide them.
bool isPermissiveScanPlaceholder (const juce::PluginDescription& d)
{
    return d.category.containsIgnoreCase ("permissive scan");
}

// The instrument entries by name and file (folded: equal exactly when equal
// ignoring case), so each effect is looked up, not compared with every
// instrument.
struct InstrumentTwins
{
    // Stores pointers to the entries' file strings, so the array must outlive this object and must
    // not be changed or moved from meanwhile.
    explicit InstrumentTwins (const juce::Array<juce::PluginDescription>& instrumentEntries)
    {
        // Files are folded only for names an effect shares: most never do.
        for (const auto& i : instrumentEntries)
            if (i.isInstrument)
                filesByName[foldPluginKeyCase (i.name)].push_back (&i.fileOrIdentifier);
    }

    // The instrument list holds T as an instrument (same name and file): a
    // bundle that reports both kinds is offered as an instrument only.
    bool isTwin (const juce::PluginDescription& t, const std::string& foldedName) const
    {
        // The key must come from foldPluginKeyCase on the untrimmed name, as in the constructor,
        // or the lookup misses.
        const auto found = filesByName.find (foldedName);
        if (found == filesByName.end())
            return false;
        // Files are compared trimmed on both sides, unlike the names.
        const auto file = foldPluginKeyCase (t.fileOrIdentifier.trim());
        const bool sameFile = std::any_of (found->second.begin(), found->second.end(), [&] (const juce::String* other)
                                           { return foldPluginKeyCase (other->trim()) == file; });
        // Two exceptions stay on offer despite an equal name and file: placeholders and names
        // containing "OB-Xd".
        return sameFile && ! isPermissiveScanPlaceholder (t) && ! t.name.containsIgnoreCase ("OB-Xd");
    }

    std::unordered_map<std::string, std::vector<const juce::String*>> filesByName;
};

// Many effects call themselves instruments; their category or name gives them away.
bool instrumentFlaggedEntryIsEffect (const juce::PluginDescription& t)
{
    // The markers are lower case and contains() is case-sensitive, hence toLowerCase. A category
    // such as "Fx|Reverb" matches through "fx|", and "Instrument|Fx" through "|fx".
    const auto text = (t.category + " " + t.name + " " + t.manufacturerName).toLowerCase();
    for (const auto* marker : { "audio effect", "|fx", "fx|", "music effect" })
        if (text.contains (marker))
            return true;
    // An effect-like name counts only together with audio inputs, so a synth without inputs
    // remains an instrument whatever its name.
    return looksLikeEffectName (t.name) && t.numInputChannels > 0;
}

// A format without a switch of its own is not turned off here.
bool formatSwitchedOff (const juce::String& format, const FxFormatSwitches& switches)
{
    return (format.equalsIgnoreCase ("VST3") && ! switches.vst3)
        || (format.equalsIgnoreCase ("AudioUnit") && ! switches.au)
        || (format.equalsIgnoreCase ("CLAP") && ! switches.clap);
}

// Every field, so a catalog entry is known to be the list entry it was
// copied from (texts copied from each other compare by pointer).
bool sameDescription (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    return a.name == b.name && a.fileOrIdentifier == b.fileOrIdentifier && a.uniqueId == b.uniqueId
        && a.deprecatedUid == b.deprecatedUid && a.pluginFormatName == b.pluginFormatName && a.category == b.category
        && a.descriptiveName == b.descriptiveName && a.manufacturerName == b.manufacturerName && a.version == b.version
        && a.lastFileModTime == b.lastFileModTime && a.lastInfoUpdateTime == b.lastInfoUpdateTime
        && a.isInstrument == b.isInstrument && a.numInputChannels == b.numInputChannels
        && a.numOutputChannels == b.numOutputChannels && a.hasSharedContainer == b.hasSharedContainer
        && a.hasARAExtension == b.hasARAExtension;
}

// Both lists have as many entries, pairwise the same by `same`.
template <typename Same>
bool sameEntries (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b, Same&& same)
{
    // The size test makes the index valid in both lists. Entries are compared by position, so a
    // mere reordering counts as a change.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (! same (a.getReference (i), b.getReference (i)))
            return false;
    return true;
}

bool sameDescriptions (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    return sameEntries (a, b, sameDescription);
}

// The parts of the instrument list the catalog reads (InstrumentTwins).
bool sameInstrumentKeys (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    // Comparing just these fields means that, say, a new version number on an instrument does not
    // force the catalog to be rebuilt.
    return sameEntries (a, b, [] (const juce::PluginDescription& x, const juce::PluginDescription& y)
                        { return x.isInstrument == y.isInstrument && x.name == y.name && x.fileOrIdentifier == y.fileOrIdentifier; });
}

bool sameSwitches (const FxFormatSwitches& a, const FxFormatSwitches& b)
{
    return a.vst3 == b.vst3 && a.au == b.au && a.clap == b.clap;
}

// What the catalog knows of one FX list entry: its folded name (the sort
// key), whether it is offered and, once made, its item text.
struct EntryFacts
{
    std::string foldedName;
    bool offered = false;
    juce::String itemText;
};

// facts.offered starts as false, so each early return hides the entry. The folded name is filled
// in before the first test, and hidden entries keep their facts too, because the facts must line
// up with the list by index.
EntryFacts factsOf (const juce::PluginDescription& t, const InstrumentTwins& twins, const QuarantineKeyIndex& quarantined,
                    const FxFormatSwitches& switches)
{
    EntryFacts facts;
    facts.foldedName = foldPluginKeyCase (t.name);
    const auto& name = facts.foldedName;
    // Tested before the instrument flag, so an entry with a twin is hidden even if its category
    // says effect.
    if (twins.isTwin (t, name))
        return facts;
    if (t.isInstrument && ! instrumentFlaggedEntryIsEffect (t))
        return facts;
    const auto trimmed = t.name.trim();
    // The quarantine lookup wants the folded form of the trimmed name. When trimming removed
    // nothing, the name folded above is that form already and the second folding is saved.
    if (quarantined.contains (t, trimmed.length() == t.name.length() ? name : foldPluginKeyCase (trimmed)))
        return facts;
    facts.offered = ! formatSwitchedOff (t.pluginFormatName, switches);
    return facts;
}

// The positions of the offered entries, sorted by folded name (equal names
// keep the list's order).
std::vector<int> catalogOrder (const std::vector<EntryFacts>& facts)
{
    // Positions are sorted instead of the descriptions, so the sort moves integers. Entries delay,
    // chorus, a hidden one and delay again give the order 1, 0, 3.
    std::vector<int> order;
    order.reserve (facts.size());
    for (size_t i = 0; i < facts.size(); ++i)
        if (facts[i].offered)
            order.push_back ((int)i);
    std::stable_sort (order.begin(), order.end(),
                      [&facts] (int a, int b) { return facts[(size_t)a].foldedName < facts[(size_t)b].foldedName; });
    return order;
}

// The facts of `entries`, taking over those of the entries that sit unchanged
// at the front and the back of the old list (a scan adds or replaces a few
// entries; the list inserts at its front).
template <typename MakeFacts>
std::vector<EntryFacts> updatedFacts (const juce::Array<juce::PluginDescription>& oldEntries, std::vector<EntryFacts>& oldFacts,
                                      const juce::Array<juce::PluginDescription>& entries, MakeFacts&& makeFacts)
{
    // oldFacts must match oldEntries index by index. Reused facts are moved out of it, along with
    // any item text already made, so the caller has to replace oldFacts with the result. If X is
    // inserted before A, B, C, the front matches 0 entries and the back 3, and just X is worked
    // out.
    const int oldSize = oldEntries.size(), size = entries.size();
    const int shared = juce::jmin (oldSize, size);
    int front = 0;
    while (front < shared && sameDescription (oldEntries.getReference (front), entries.getReference (front)))
        ++front;
    int back = 0;
    // The limit shared - front stops the two runs from overlapping. When A, A grows to A, A, A,
    // the front already claims both old entries; without the limit the back would claim them again
    // and move from emptied facts.
    while (back < shared - front
           && sameDescription (oldEntries.getReference (oldSize - 1 - back), entries.getReference (size - 1 - back)))
        ++back;

    std::vector<EntryFacts> facts;
    facts.reserve ((size_t)size);
    for (int i = 0; i < front; ++i)
        facts.push_back (std::move (oldFacts[(size_t)i]));
    // Covers the new list's middle part. It is empty after a plain removal: A, B, C to A, C
    // matches one entry at each end and makes no new facts.
    for (int i = front; i < size - back; ++i)
        facts.push_back (makeFacts (entries.getReference (i)));
    for (int i = oldSize - back; i < oldSize; ++i)
        facts.push_back (std::move (oldFacts[(size_t)i]));
    return facts;
}

// The positions in order must have been worked out from this same fxEntries.
juce::Array<juce::PluginDescription> catalogFrom (const juce::Array<juce::PluginDescription>& fxEntries,
                                                  const std::vector<int>& order)
{
    juce::Array<juce::PluginDescription> catalog;
    catalog.ensureStorageAllocated ((int)order.size());
    for (const auto index : order)
        catalog.add (fxEntries.getReference (index));
    return catalog;
}
} // namespace

// Takes every input as an argument and examines each entry on each call. The filter and order are
// those of EffectList::buildCatalog, since both go through factsOf and catalogOrder.
juce::Array<juce::PluginDescription> buildFxCatalog (const juce::Array<juce::PluginDescription>& fxEntries,
                                                     const juce::Array<juce::PluginDescription>& instrumentEntries,
                                                     const juce::StringArray& quarantineEntries,
                                                     const FxFormatSwitches& switches)
{
    const InstrumentTwins twins (instrumentEntries);
    const QuarantineKeyIndex quarantined (quarantineEntries);
    std::vector<EntryFacts> facts;
    facts.reserve ((size_t)fxEntries.size());
    for (const auto& t : fxEntries)
        facts.push_back (factsOf (t, twins, quarantined, switches));
    return catalogFrom (fxEntries, catalogOrder (facts));
}

// The format tells apart two builds of one plug-in, such as "Reverb (VST3)" and "Reverb (CLAP)".
juce::String fxCatalogItemText (const juce::PluginDescription& d)
{
    return d.name + " (" + d.pluginFormatName + ")";
}

// A null effect matches no description. The identifier strings are compared ignoring case.
bool fxInstanceMatchesDescription (const juce::PluginDescription& description, const juce::AudioPluginInstance* effect)
{
    return effect != nullptr
        && effect->getPluginDescription().createIdentifierString().equalsIgnoreCase (description.createIdentifierString());
}

// The members depend on each other: facts runs parallel to fxEntries, and order holds indexes into
// both. Replacing one without the others would pair names and texts with the wrong plug-ins.
struct EffectList::BuildCache
{
    // Forces the first build. Without it, empty input lists would equal the empty defaults, and
    // twins and quarantined would be dereferenced without ever being set.
    bool built = false;
    juce::Array<juce::PluginDescription> fxEntries, instrumentEntries;
    juce::StringArray quarantineEntries;
    FxFormatSwitches switches;
    std::optional<InstrumentTwins> twins; // points into instrumentEntries
    std::optional<QuarantineKeyIndex> quarantined;
    std::vector<EntryFacts> facts; // one per entry of fxEntries
    std::vector<int> order;        // catalogOrder (facts)
};

EffectList::EffectList (juce::File cacheFile, PluginStoreLog logTo, PluginDescriptionMatching matchingRules)
    : buildCache (std::make_unique<BuildCache>()),
      fxCacheFile (std::move (cacheFile)), log (std::move (logTo)), matching (std::move (matchingRules))
{
}

// Defined here because unique_ptr needs the complete BuildCache type to delete it.
EffectList::~EffectList() = default;

void EffectList::writeLog (const juce::String& line) const
{
    if (log)
        log (line);
    else
        juce::Logger::writeToLog (line);
}

void EffectList::replaceFxListEntries (const juce::Array<juce::PluginDescription>& entries)
{
    fxList.clear();
    // addType inserts at the front: adding from the last entry up keeps the order.
    for (int i = entries.size(); --i >= 0;)
        fxList.addType (entries.getReference (i));
}

void EffectList::loadKnownPluginListCache()
{
    loadPluginListCache (fxCacheFile, fxList, log);

    const auto entries = fxList.getTypes();
    juce::Array<juce::PluginDescription> kept;
    for (const auto& entry : entries)
        if (! isPermissiveScanPlaceholder (entry))
            kept.add (entry);
    // The cache file is rewritten only when a placeholder was dropped, so an ordinary load does
    // not write here.
    if (kept.size() < entries.size())
    {
        writeLog ("FX cache migration: clearing " + juce::String (entries.size() - kept.size())
                  + " permissive placeholders (use Plugin Scan with FX enabled).");
        replaceFxListEntries (kept);
        saveKnownPluginListCache();
    }
    // Runs once the placeholders are gone, so that none can be kept in place of a real duplicate.
    dedupeFxCatalog();
}

bool EffectList::saveKnownPluginListCache() const
{
    return savePluginListCache (fxCacheFile, fxList, log);
}

void EffectList::dedupeFxCatalog()
{
    const auto entries = fxList.getTypes();
    // Without a matching rule duplicates cannot be recognised, and the list stays as it is.
    if (entries.size() < 2 || ! matching.descriptionsMatch)
        return;

    // With no path rule set both paths come out empty, the bundle test ties, and the unique id and
    // file time decide.
    const auto bundlePath = [this] (const juce::String& file)
    { return matching.normalisedBundlePath ? matching.normalisedBundlePath (file) : juce::String(); };

    juce::Array<juce::PluginDescription> kept;
    for (const auto& t : entries)
    {
        // Compares with the entries kept so far, so several duplicates are settled one after
        // another: the winner of the first pair meets the third.
        const auto k = std::find_if (kept.begin(), kept.end(), [&] (const juce::PluginDescription& candidate)
                                     { return matching.descriptionsMatch (candidate, t); });
        if (k == kept.end())
        {
            kept.add (t);
            continue;
        }

        // The entry whose bundle exists wins, then one with a unique id, then the newer file.
        const auto keptHasBundle = bundlePath (k->fileOrIdentifier).isNotEmpty();
        const auto newHasBundle = bundlePath (t.fileOrIdentifier).isNotEmpty();
        // For example, a new entry with a unique id replaces a kept one whose id is 0, even if the
        // kept file is newer. Equal file times leave the kept entry.
        bool replace;
        if (keptHasBundle != newHasBundle)
            replace = newHasBundle;
        else if ((k->uniqueId == 0) != (t.uniqueId == 0))
            replace = k->uniqueId == 0;
        else
            replace = k->lastFileModTime < t.lastFileModTime;
        // Overwrites in place, so the winner takes the list position of the first duplicate.
        if (replace)
            *k = t;
    }

    // Each merge leaves kept one entry shorter, so equal sizes mean nothing was merged and the
    // list and file need no update.
    if (kept.size() == entries.size())
        return;
    replaceFxListEntries (kept);
    saveKnownPluginListCache();
    writeLog ("FX catalog dedupe: " + juce::String (entries.size()) + " -> " + juce::String (kept.size()));
}

// Returns nullopt when fxCatalog already holds what would be built. Otherwise it returns the new
// catalog and leaves storing it to the caller; fxCatalog itself is not changed here.
std::optional<juce::Array<juce::PluginDescription>> EffectList::buildCatalog (const juce::KnownPluginList& instrumentList,
                                                                                  const juce::StringArray& quarantineEntries)
{
    auto& cache = *buildCache;
    // Carries through the three blocks below: once it is set, the later blocks refresh their part
    // without comparing, and all facts are rebuilt.
    bool indexesChanged = ! cache.built;
    auto instrumentEntries = instrumentList.getTypes();
    if (indexesChanged || ! sameInstrumentKeys (cache.instrumentEntries, instrumentEntries))
    {
        // The twins point into cache.instrumentEntries, so they are dropped before that array is
        // replaced. They are then rebuilt from the cached array, because the local one has been
        // moved from.
        cache.twins.reset();
        cache.instrumentEntries = std::move (instrumentEntries);
        cache.twins.emplace (cache.instrumentEntries);
        indexesChanged = true;
    }
    if (indexesChanged || cache.quarantineEntries != quarantineEntries)
    {
        cache.quarantineEntries = quarantineEntries;
        cache.quarantined.emplace (cache.quarantineEntries);
        indexesChanged = true;
    }
    if (indexesChanged || ! sameSwitches (cache.switches, formatSwitches))
    {
        cache.switches = formatSwitches;
        indexesChanged = true;
    }
    cache.built = true;

    // Reads the indexes and switches from the cache, so it may be used only after the blocks above
    // have brought them up to date. The first build has filled both optionals by then.
    const auto makeFacts = [&cache] (const juce::PluginDescription& t)
    { return factsOf (t, *cache.twins, *cache.quarantined, cache.switches); };
    auto fxEntries = fxList.getTypes();
    bool changed = indexesChanged;
    // A changed twin, quarantine or switch can alter the result for any entry, so no old facts are
    // reused, and item texts are made anew on request.
    if (indexesChanged)
    {
        cache.facts.clear();
        cache.facts.reserve ((size_t)fxEntries.size());
        for (const auto& t : fxEntries)
            cache.facts.push_back (makeFacts (t));
        cache.fxEntries = std::move (fxEntries);
    }
    else if (! sameDescriptions (cache.fxEntries, fxEntries))
    {
        // Must run before fxEntries is replaced, since it compares the old list with the new one
        // to see which facts still hold.
        cache.facts = updatedFacts (cache.fxEntries, cache.facts, fxEntries, makeFacts);
        cache.fxEntries = std::move (fxEntries);
        changed = true;
    }

    // The inputs are as before, but fxCatalog may have been altered elsewhere. A different size
    // settles that at once; otherwise each entry is checked against what the stored order gives.
    if (! changed && fxCatalog.size() == (int)cache.order.size())
    {
        // Unchanged inputs; fxCatalog is what they build unless its owner changed it.
        bool same = true;
        for (size_t i = 0; same && i < cache.order.size(); ++i)
            same = sameDescription (fxCatalog.getReference ((int)i), cache.fxEntries.getReference (cache.order[i]));
        if (same)
            return std::nullopt;
    }
    // Skipped when only fxCatalog was altered: the stored order is still right and the catalog is
    // copied out again from the cache.
    if (changed)
        cache.order = catalogOrder (cache.facts);
    return catalogFrom (cache.fxEntries, cache.order);
}

// Counts the entries of the last build, or 0 before the first; fxCatalog may differ until the
// caller stores the result.
int EffectList::builtCatalogSize() const
{
    return (int)buildCache->order.size();
}

// The position must be from 0 to builtCatalogSize() - 1. The reference points into the cached
// facts, so do not hold it across a call to buildCatalog, which may replace them.
const juce::String& EffectList::builtItemText (int position) const
{
    auto& cache = *buildCache;
    const auto index = cache.order[(size_t)position];
    auto& text = cache.facts[(size_t)index].itemText;
    // Made at the first request and then kept, so entries whose text is never asked for cost
    // nothing.
    if (text.isEmpty())
        text = fxCatalogItemText (cache.fxEntries.getReference (index));
    return text;
}
