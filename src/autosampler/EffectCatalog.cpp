/*
 * Derives the effects offered in the FX slot choosers from the scanned FX list, and keeps each
 * chooser's selection matched to them. Entries that are really instruments, are quarantined or
 * have a switched-off format are left out, and the rest are sorted by name. The build cache holds
 * the last inputs and results, so a rebuild redoes only what changed. An item id leads to a
 * position, the slot's index array turns that into a catalog index, and the catalog gives the
 * description. A rebuild therefore reads the picks before it replaces the catalog and selects them
 * again afterwards.
 */
#include "autosampler/EffectCatalog.h"

#include "autosampler/PluginHostFlags.h"
#include "autosampler/PluginKeys.h"
#include "autosampler/PluginLoadPolicy.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// ComboBox uses id 0 for no selection, so real items start at 1. The effect at position p has id p
// + 2.
constexpr int noneItemId = 1;
constexpr int firstEffectItemId = 2;

bool isPermissiveScanPlaceholder (const juce::PluginDescription& d)
{
    return d.category.containsIgnoreCase ("permissive scan");
}

// The instrument entries by name and file (folded: equal exactly when equal
// ignoring case), so each effect is looked up, not compared with every
// instrument.
struct InstrumentTwins
{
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
        // The caller passes the name already folded, because the same text also serves as its sort
        // key.
        const auto found = filesByName.find (foldedName);
        if (found == filesByName.end())
            return false;
        const auto file = foldPluginKeyCase (t.fileOrIdentifier.trim());
        const bool sameFile = std::any_of (found->second.begin(), found->second.end(), [&] (const juce::String* other)
                                           { return foldPluginKeyCase (other->trim()) == file; });
        // Permissive-scan placeholders and names containing OB-Xd are not treated as twins, even
        // when name and file match an instrument.
        return sameFile && ! isPermissiveScanPlaceholder (t) && ! t.name.containsIgnoreCase ("OB-Xd");
    }

    // The pointers refer to strings inside the array given to the constructor, so that array must
    // outlive this object and stay unmodified.
    std::unordered_map<std::string, std::vector<const juce::String*>> filesByName;
};

// Many effects call themselves instruments; their category or name gives them away.
bool instrumentFlaggedEntryIsEffect (const juce::PluginDescription& t)
{
    // The markers are lower case and contains() minds case, so the text is lowered first: a
    // category of "Fx|Reverb" matches "fx|".
    const auto text = (t.category + " " + t.name + " " + t.manufacturerName).toLowerCase();
    for (const auto* marker : { "audio effect", "|fx", "fx|", "music effect" })
        if (text.contains (marker))
            return true;
    // An effect-like name is not enough by itself; without audio inputs the entry remains an
    // instrument.
    return looksLikeEffectName (t.name) && t.numInputChannels > 0;
}

// A format other than these three cannot be switched off and passes.
bool formatSwitchedOff (const juce::String& format, const FxFormatSwitches& switches)
{
    return (format.equalsIgnoreCase ("VST3") && ! switches.vst3)
        || (format.equalsIgnoreCase ("AudioUnit") && ! switches.au)
        || (format.equalsIgnoreCase ("CLAP") && ! switches.clap);
}

juce::String chooserItemText (const juce::PluginDescription& d)
{
    return d.name + " (" + d.pluginFormatName + ")";
}

// What every FX chooser lists for the catalog: made once per rebuild and
// copied into each chooser that is refilled.
juce::PopupMenu chooserItems (const juce::Array<juce::PluginDescription>& catalog)
{
    juce::PopupMenu menu;
    menu.addItem (noneItemId, "(none)");
    for (int i = 0; i < catalog.size(); ++i)
        menu.addItem (i + firstEffectItemId, chooserItemText (catalog.getReference (i)));
    return menu;
}

// Every field, so a catalog entry is known to be the list entry it was
// copied from (texts copied from each other compare by pointer).
bool sameDescription (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    // A field missing from this comparison would let a changed entry pass as unchanged and keep
    // outdated facts.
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
    // Equal sizes are what make the shared index below valid for both arrays.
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
    // Changes in other fields, such as the version, do not make the twin index stale and so cause
    // no rebuild of it. Texts are compared with case, so a change of case alone does rebuild it.
    return sameEntries (a, b, [] (const juce::PluginDescription& x, const juce::PluginDescription& y)
                        { return x.isInstrument == y.isInstrument && x.name == y.name && x.fileOrIdentifier == y.fileOrIdentifier; });
}

bool sameSwitches (const FxFormatSwitches& a, const FxFormatSwitches& b)
{
    return a.vst3 == b.vst3 && a.au == b.au && a.clap == b.clap;
}

// What the catalog knows of one FX list entry: its folded name (the sort
// key), whether it is offered and, once made, its chooser item text.
struct EntryFacts
{
    std::string foldedName;
    bool offered = false;
    juce::String itemText;
};

// Runs the exclusion tests in turn. An early return leaves the entry not offered but with its
// folded name set, so the facts still line up one to one with the FX list.
EntryFacts factsOf (const juce::PluginDescription& t, const InstrumentTwins& twins, const QuarantineKeyIndex& quarantined,
                    const FxFormatSwitches& switches)
{
    EntryFacts facts;
    facts.foldedName = foldPluginKeyCase (t.name);
    const auto& name = facts.foldedName;
    if (twins.isTwin (t, name))
        return facts;
    // An entry flagged as an instrument gets through only when its texts or its name and inputs
    // mark it as an effect.
    if (t.isInstrument && ! instrumentFlaggedEntryIsEffect (t))
        return facts;
    const auto trimmed = t.name.trim();
    // The quarantine lookup wants the folded name without outer spaces. When trimming removed
    // nothing, the name folded above is reused.
    if (quarantined.contains (t, trimmed.length() == t.name.length() ? name : foldPluginKeyCase (trimmed)))
        return facts;
    facts.offered = ! formatSwitchedOff (t.pluginFormatName, switches);
    return facts;
}

// The positions of the offered entries, sorted by folded name (equal names
// keep the list's order).
std::vector<int> catalogOrder (const std::vector<EntryFacts>& facts)
{
    // The result holds positions in the FX list, not entries. For Zoom, Echo (not offered) and
    // Delay it is 2, 0.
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
    // Expects one old fact per old entry. Reused facts are moved out of oldFacts, so the caller
    // must replace that vector with the result.
    const int oldSize = oldEntries.size(), size = entries.size();
    const int shared = juce::jmin (oldSize, size);
    int front = 0;
    while (front < shared && sameDescription (oldEntries.getReference (front), entries.getReference (front)))
        ++front;
    // The back run stops where the front run ended, so no old fact is moved twice. Going from A, A
    // to A, A, A gives front 2 and back 0, and one new fact is made.
    int back = 0;
    while (back < shared - front
           && sameDescription (oldEntries.getReference (oldSize - 1 - back), entries.getReference (size - 1 - back)))
        ++back;

    std::vector<EntryFacts> facts;
    facts.reserve ((size_t)size);
    for (int i = 0; i < front; ++i)
        facts.push_back (std::move (oldFacts[(size_t)i]));
    // Only the middle is worked out anew. When A is inserted before B, C, front is 0 and back is
    // 2, so just index 0 is made.
    for (int i = front; i < size - back; ++i)
        facts.push_back (makeFacts (entries.getReference (i)));
    // The tail is read at its old positions, which differ from the new ones when the list grew or
    // shrank.
    for (int i = oldSize - back; i < oldSize; ++i)
        facts.push_back (std::move (oldFacts[(size_t)i]));
    return facts;
}

juce::Array<juce::PluginDescription> catalogFrom (const juce::Array<juce::PluginDescription>& fxEntries,
                                                  const std::vector<int>& order)
{
    juce::Array<juce::PluginDescription> catalog;
    catalog.ensureStorageAllocated ((int)order.size());
    for (const auto index : order)
        catalog.add (fxEntries.getReference (index));
    return catalog;
}

// Both catalogs give every position the same item text and identifier string.
bool sameChooserItems (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    // Fields not compared here, such as the version, may differ while the choosers keep their
    // items, since neither the item text nor the identifier depends on them.
    return sameEntries (a, b, [] (const juce::PluginDescription& x, const juce::PluginDescription& y)
                        {
                            return x.name == y.name && x.pluginFormatName == y.pluginFormatName
                                && x.fileOrIdentifier == y.fileOrIdentifier && x.uniqueId == y.uniqueId
                                && x.deprecatedUid == y.deprecatedUid;
                        });
}

bool chooserHasItemText (const juce::ComboBox& chooser, const juce::String& text)
{
    for (int i = 0; i < chooser.getNumItems(); ++i)
        if (chooser.getItemText (i) == text)
            return true;
    return false;
}

// What an orphaned slot shows. ComboBox::setText selects an item with the same
// text, so a name that equals an item's text is marked as the loaded one.
juce::String loadedEffectText (const juce::ComboBox& chooser, const juce::AudioPluginInstance& effect)
{
    // The name in the description comes first, then the one the instance reports. With neither,
    // the marker alone is shown, so the slot is not blank.
    auto name = effect.getPluginDescription().name;
    if (name.isEmpty())
        name = effect.getName();
    if (name.isEmpty() || chooserHasItemText (chooser, name))
        name += " (loaded)";
    return name;
}
} // namespace

// Builds the catalog from scratch without the cache, using the same tests and sort order as
// EffectCatalog::buildCatalog. The result holds copies, so it does not depend on the arrays passed
// in.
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

// Without a loaded effect nothing matches. Identifiers are compared ignoring case, as in the
// chooser lookups.
bool fxInstanceMatchesDescription (const juce::PluginDescription& description, const juce::AudioPluginInstance* effect)
{
    return effect != nullptr
        && effect->getPluginDescription().createIdentifierString().equalsIgnoreCase (description.createIdentifierString());
}

// The inputs of the last build with what was derived from them. The facts and the order both index
// into fxEntries, so the three have to be updated together.
struct EffectCatalog::BuildCache
{
    bool built = false;
    juce::Array<juce::PluginDescription> fxEntries, instrumentEntries;
    juce::StringArray quarantineEntries;
    FxFormatSwitches switches;
    std::optional<InstrumentTwins> twins; // points into instrumentEntries
    std::optional<QuarantineKeyIndex> quarantined;
    std::vector<EntryFacts> facts; // one per entry of fxEntries
    std::vector<int> order;        // catalogOrder (facts)
};

EffectCatalog::EffectCatalog (juce::File cacheFile, PluginStoreLog logTo, PluginDescriptionMatching matchingRules)
    : buildCache (std::make_unique<BuildCache>()),
      fxCacheFile (std::move (cacheFile)), log (std::move (logTo)), matching (std::move (matchingRules))
{
}

// Defined here because the unique_ptr needs the complete BuildCache to delete it, and that type is
// only complete in this file.
EffectCatalog::~EffectCatalog() = default;

void EffectCatalog::writeLog (const juce::String& line) const
{
    if (log)
        log (line);
    else
        juce::Logger::writeToLog (line);
}

// The list is emptied before the entries are read, so they must be a separate array and not refer
// into fxList.
void EffectCatalog::replaceFxListEntries (const juce::Array<juce::PluginDescription>& entries)
{
    fxList.clear();
    // addType inserts at the front: adding from the last entry up keeps the order.
    for (int i = entries.size(); --i >= 0;)
        fxList.addType (entries.getReference (i));
}

// Loads the stored list, drops placeholders and then merges duplicates. Each cleanup saves the
// file only when it removed something, so an unchanged list is not written back.
void EffectCatalog::loadKnownPluginListCache()
{
    loadPluginListCache (fxCacheFile, fxList, log);

    const auto entries = fxList.getTypes();
    juce::Array<juce::PluginDescription> kept;
    for (const auto& entry : entries)
        if (! isPermissiveScanPlaceholder (entry))
            kept.add (entry);
    if (kept.size() < entries.size())
    {
        writeLog ("FX cache migration: clearing " + juce::String (entries.size() - kept.size())
                  + " permissive placeholders (use Plugin Scan with FX enabled).");
        replaceFxListEntries (kept);
        saveKnownPluginListCache();
    }
    // Placeholders are gone by now, so one of them cannot win over a real entry in the merge.
    dedupeFxCatalog();
}

bool EffectCatalog::saveKnownPluginListCache() const
{
    return savePluginListCache (fxCacheFile, fxList, log);
}

// Compares each entry with those kept so far and merges it into the first match. Without a
// matching rule, or with fewer than two entries, nothing is touched.
void EffectCatalog::dedupeFxCatalog()
{
    const auto entries = fxList.getTypes();
    if (entries.size() < 2 || ! matching.descriptionsMatch)
        return;

    // With no path rule both bundles come out empty, which counts as a tie, and the choice falls
    // to the unique id.
    const auto bundlePath = [this] (const juce::String& file)
    { return matching.normalisedBundlePath ? matching.normalisedBundlePath (file) : juce::String(); };

    juce::Array<juce::PluginDescription> kept;
    for (const auto& t : entries)
    {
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
        bool replace;
        // The first test that tells the two apart decides. If both bundles exist and the kept
        // entry has id 0 while the new one has id 77, the new one wins whatever the file times.
        // Equal times keep the earlier entry.
        if (keptHasBundle != newHasBundle)
            replace = newHasBundle;
        else if ((k->uniqueId == 0) != (t.uniqueId == 0))
            replace = k->uniqueId == 0;
        else
            replace = k->lastFileModTime < t.lastFileModTime;
        // The winner takes over the earlier entry's place, so the list's order holds.
        if (replace)
            *k = t;
    }

    // Every entry was either kept or merged, so equal sizes mean there were no duplicates and
    // nothing needs saving.
    if (kept.size() == entries.size())
        return;
    replaceFxListEntries (kept);
    saveKnownPluginListCache();
    writeLog ("FX catalog dedupe: " + juce::String (entries.size()) + " -> " + juce::String (kept.size()));
}

// Brings the cache up to date and returns the new catalog, or nullopt when fxCatalog already
// equals it. It does not assign fxCatalog, so the caller can still compare old and new.
std::optional<juce::Array<juce::PluginDescription>> EffectCatalog::buildCatalog (const juce::KnownPluginList& instrumentList,
                                                                                  const juce::StringArray& quarantineEntries)
{
    auto& cache = *buildCache;
    // Starts true on the first build, which forces every part of the cache to be filled. Once true
    // it stays true through the checks below.
    bool indexesChanged = ! cache.built;
    auto instrumentEntries = instrumentList.getTypes();
    if (indexesChanged || ! sameInstrumentKeys (cache.instrumentEntries, instrumentEntries))
    {
        // The twins point into the cached array, so they are dropped before it is replaced and
        // built again from the strings at their new place.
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

    // Both optionals hold a value here, since the first build fills them and later ones only
    // replace them.
    const auto makeFacts = [&cache] (const juce::PluginDescription& t)
    { return factsOf (t, *cache.twins, *cache.quarantined, cache.switches); };
    auto fxEntries = fxList.getTypes();
    bool changed = indexesChanged;
    // A changed instrument list, quarantine or switch can alter the outcome for any effect, so no
    // old fact is reused.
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
        // This compares the old entries with the new ones, so it has to run before the cached
        // entries are replaced.
        cache.facts = updatedFacts (cache.fxEntries, cache.facts, fxEntries, makeFacts);
        cache.fxEntries = std::move (fxEntries);
        changed = true;
    }

    // The size is checked first so that the loop below stays within fxCatalog.
    if (! changed && fxCatalog.size() == (int)cache.order.size())
    {
        // Unchanged inputs; fxCatalog is what they build unless its owner changed it.
        bool same = true;
        for (size_t i = 0; same && i < cache.order.size(); ++i)
            same = sameDescription (fxCatalog.getReference ((int)i), cache.fxEntries.getReference (cache.order[i]));
        if (same)
            return std::nullopt;
    }
    // If only fxCatalog was altered from outside, the cached order is still right and the catalog
    // is simply copied out again.
    if (changed)
        cache.order = catalogOrder (cache.facts);
    return catalogFrom (cache.fxEntries, cache.order);
}

// Makes the menu from the cache, so it matches fxCatalog only once the result of buildCatalog has
// been stored there. Item texts are made on first use and kept with the facts; although the method
// is const, it writes them into the cache.
juce::PopupMenu EffectCatalog::builtChooserItems() const
{
    auto& cache = *buildCache;
    juce::PopupMenu menu;
    menu.addItem (noneItemId, "(none)");
    for (size_t i = 0; i < cache.order.size(); ++i)
    {
        const auto index = cache.order[i];
        auto& text = cache.facts[(size_t)index].itemText;
        if (text.isEmpty())
            text = chooserItemText (cache.fxEntries.getReference (index));
        menu.addItem ((int)i + firstEffectItemId, text);
    }
    return menu;
}

// Rebuilds the catalog and brings each slot's chooser in line with it. A slot without a chooser is
// skipped when filling.
void EffectCatalog::rebuildPluginCatalogs (const juce::KnownPluginList& instrumentList, const juce::StringArray& quarantineEntries,
                                           const std::array<FxSlotView, fxSlotCount>& slots,
                                           const std::function<void (int)>& updateFxSlotControls)
{
    // The picks, by identifier, before the positions change.
    std::array<juce::String, fxSlotCount> picks;
    // Positions only mean something in the old catalog: after an insertion the same item id could
    // name another effect.
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot].chooser != nullptr)
            picks[slot] = getSelectedFxIdentifier (*slots[slot].chooser, fxSlotCatalogIndices[slot]);

    // Stays true when buildCatalog returns nothing, as the items then still fit.
    bool itemsUnchanged = true;
    if (auto rebuilt = buildCatalog (instrumentList, quarantineEntries))
    {
        // Compared before the move, while the old catalog is still there.
        itemsUnchanged = sameChooserItems (fxCatalog, *rebuilt);
        fxCatalog = std::move (*rebuilt);
    }
    // The items, made once for all four choosers and only when one of them
    // is refilled.
    bool refill = ! itemsUnchanged;
    // A slot whose chooser is not the one filled last time needs items too, even if the catalog is
    // the same.
    for (size_t slot = 0; slot < slots.size(); ++slot)
        refill = refill || (slots[slot].chooser != nullptr && slots[slot].chooser != filledChoosers[slot]);
    const auto items = refill ? builtChooserItems() : juce::PopupMenu();

    suppressFxChooserChange = true;
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot].chooser != nullptr)
            fillFxSlotChooser (*slots[slot].chooser, fxSlotCatalogIndices[slot], slots[slot].effect, picks[slot],
                               itemsUnchanged && slots[slot].chooser == filledChoosers[slot], items);
    suppressFxChooserChange = false;
    // Null is recorded as well, so a chooser that appears in that slot later counts as new and
    // gets filled.
    for (size_t slot = 0; slot < slots.size(); ++slot)
        filledChoosers[slot] = slots[slot].chooser;

    // Called last, when the catalog, the choosers and the index arrays agree again, since the
    // callback may read all of them.
    if (updateFxSlotControls)
        for (int slot = 0; slot < fxSlotCount; ++slot)
            updateFxSlotControls (slot);
}

// Refills one chooser outside a rebuild. It makes the menu from fxCatalog itself and not from the
// cache, and it replaces the items in every case.
void EffectCatalog::refillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices,
                                         const juce::AudioPluginInstance* effect, const juce::String& pendingIdentifier) const
{
    fillFxSlotChooser (chooser, slotIndices, effect, pendingIdentifier, false, chooserItems (fxCatalog));
}

// A loaded effect decides the selection; the pending identifier counts only when the slot is
// empty.
void EffectCatalog::fillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices,
                                       const juce::AudioPluginInstance* effect, const juce::String& pendingIdentifier,
                                       bool itemsUnchanged, const juce::PopupMenu& items) const
{
    // Items already listing this very catalog are kept; only the selection is set again.
    const bool keepItems = itemsUnchanged && chooser.getNumItems() == fxCatalog.size() + 1
                           && slotIndices.size() == fxCatalog.size();
    // The count check allows for the extra "(none)" item: 10 effects need 11 items and 10 indices,
    // otherwise everything is refilled.
    if (! keepItems)
    {
        chooser.clear (juce::dontSendNotification);
        *chooser.getRootMenu() = items;
        slotIndices.clearQuick();
        slotIndices.ensureStorageAllocated (fxCatalog.size());
        // Each position maps to the same catalog index, so item id 5 is position 3 and catalog
        // entry 3.
        for (int i = 0; i < fxCatalog.size(); ++i)
            slotIndices.add (i);
    }

    if (effect == nullptr)
    {
        // No pick selects "(none)". A pick that has left the catalog selects nothing at all,
        // through selectFxByIdentifier.
        if (pendingIdentifier.isEmpty())
            chooser.setSelectedId (noneItemId, juce::dontSendNotification);
        else
            selectFxByIdentifier (chooser, slotIndices, pendingIdentifier, juce::dontSendNotification);
        return;
    }

    const auto loadedIdentifier = effect->getPluginDescription().createIdentifierString();
    for (int position = 0; position < slotIndices.size(); ++position)
    {
        if (fxCatalog.getReference (slotIndices.getUnchecked (position)).createIdentifierString().equalsIgnoreCase (loadedIdentifier))
        {
            chooser.setSelectedId (position + firstEffectItemId, juce::dontSendNotification);
            return;
        }
    }

    // The effect left the catalog but stays loaded: name it, select nothing.
    chooser.setSelectedId (0, juce::dontSendNotification);
    // Set after the selection is cleared, because clearing it empties the shown text too.
    chooser.setText (loadedEffectText (chooser, *effect), juce::dontSendNotification);
}

// Empty when nothing or "(none)" is selected, so an empty identifier stands for no pick.
juce::String EffectCatalog::getSelectedFxIdentifier (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices) const
{
    juce::PluginDescription selected;
    return getSelectedFxDescription (chooser, slotIndices, selected) ? selected.createIdentifierString() : juce::String();
}

void EffectCatalog::selectFxByIdentifier (juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                          const juce::String& identifier, juce::NotificationType notification) const
{
    for (int position = 0; position < slotIndices.size(); ++position)
    {
        const auto index = slotIndices.getUnchecked (position);
        // The index is checked against the current catalog, as the slot's array could come from a
        // longer one.
        if (index >= 0 && index < fxCatalog.size()
            && fxCatalog.getReference (index).createIdentifierString().equalsIgnoreCase (identifier))
        {
            chooser.setSelectedId (position + firstEffectItemId, notification);
            return;
        }
    }
    // Without a match any earlier selection is cleared, so the chooser does not go on showing a
    // different effect.
    chooser.setSelectedId (0, notification);
}

bool EffectCatalog::getSelectedFxDescription (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                              juce::PluginDescription& description) const
{
    // Id 0 gives -2 and "(none)" gives -1, so one test for negative positions rejects both. On
    // false the description is left as it was.
    const auto position = chooser.getSelectedId() - firstEffectItemId;
    if (position < 0 || position >= slotIndices.size())
        return false;
    const auto index = slotIndices.getUnchecked (position);
    if (index < 0 || index >= fxCatalog.size())
        return false;
    description = fxCatalog.getReference (index);
    return true;
}

// Works out the load button's text and state from the selection, the loaded effect and whether a
// scan is running.
FxSlotLoadButton EffectCatalog::describeFxSlotLoadButton (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                                          const juce::AudioPluginInstance* effect, bool scanRunning) const
{
    juce::PluginDescription selected;
    if (getSelectedFxDescription (chooser, slotIndices, selected))
    {
        // Checked before the scan state, so a selected effect that is already loaded reads
        // "Loaded" during a scan as well.
        if (fxInstanceMatchesDescription (selected, effect))
            return { "Loaded", false };
        return { "Load", ! scanRunning };
    }
    // No item selected while an effect is loaded: the chooser names that effect.
    if (chooser.getSelectedId() == 0 && effect != nullptr)
        return { "Loaded", false };
    // Reached with "(none)" selected, or with no selection and no effect: there is nothing to
    // load.
    return { "Load", false };
}
