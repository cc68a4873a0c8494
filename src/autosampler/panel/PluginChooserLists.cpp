/*
 * Turns the scanned plug-in list into the items of two combo boxes that share one sorted list. A
 * rebuild notes both selections as identifier strings, refreshes the filtered list when its inputs
 * changed, marks which entries hold the search field's text, and then fills one index map per
 * chooser. Items take their ids from map positions, so list, maps and items belong to one rebuild
 * and have to be replaced together. The selections come back last, by identifier, because
 * positions and ids may have moved. Lower-cased search texts and item texts are kept between
 * rebuilds, so typing costs only substring searches and refilling the items.
 */
#include "autosampler/panel/PluginChooserLists.h"

#include "autosampler/pluginknowledge/PluginKeys.h"

#include <algorithm>
#include <optional>

namespace
{
// A combo box reports 0 when nothing is selected, so the fixed first item takes 1 and list entries
// start at 2.
constexpr int noPluginItemId = 1;

// Ignoring case, as the list's lower-cased texts compare.
bool holds (const juce::String& lowerText, const char* lowerWord)
{
    return lowerText.contains (lowerWord);
}

// A lower rank sorts earlier. With "CLAP" preferred, CLAP gets 0, VST3 1 and AudioUnit 2; without
// a preference CLAP gets 3.
int formatRank (const juce::String& format, const juce::String& preferred)
{
    if (preferred.isNotEmpty() && format.equalsIgnoreCase (preferred))
        return 0;
    if (format.equalsIgnoreCase ("VST3"))
        return 1;
    if (format.equalsIgnoreCase ("AudioUnit"))
        return 2;
    if (format.equalsIgnoreCase ("CLAP"))
        return 3;
    if (format.equalsIgnoreCase ("VST") || format.equalsIgnoreCase ("VST2"))
        return 4;
    return 5;
}

// The same text, or the same characters in another buffer.
bool sameText (const juce::String& a, const juce::String& b)
{
    // Strings copied from one another share a buffer, so the address test usually settles it; the
    // character comparison covers equal texts that were built separately.
    return a.getCharPointer().getAddress() == b.getCharPointer().getAddress() || a == b;
}

// Two scanned lists hold the same descriptions as far as the choosers read
// them; copies of one list share their texts, so this rarely compares characters.
bool sameScannedList (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    // The comparison goes position by position, so the same descriptions in another order count as
    // a change.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
    {
        const auto& x = a.getReference (i);
        const auto& y = b.getReference (i);
        // The cheap flag and number comparisons come before the texts. A difference in a field not
        // compared here, such as the version, counts as no change, and the list then keeps the
        // description it already has.
        if (x.isInstrument != y.isInstrument || x.uniqueId != y.uniqueId || x.deprecatedUid != y.deprecatedUid
            || ! sameText (x.name, y.name) || ! sameText (x.pluginFormatName, y.pluginFormatName)
            || ! sameText (x.category, y.category) || ! sameText (x.manufacturerName, y.manufacturerName)
            || ! sameText (x.fileOrIdentifier, y.fileOrIdentifier))
            return false;
    }
    return true;
}

// The space between parts keeps words apart: "Pad" and "VST3" become "pad vst3", so a search for
// "pad vst3" matches across the two fields while "padvst3" does not.
juce::String joinedLowerCase (std::initializer_list<const juce::String*> parts)
{
    juce::String joined;
    joined.preallocateBytes (256);
    bool first = true;
    for (const auto* part : parts)
    {
        if (! first)
            joined << ' ';
        joined << *part;
        first = false;
    }
    return joined.toLowerCase();
}
} // namespace

juce::String pluginChooserItemText (const juce::PluginDescription& description, const juce::String& stabilityState,
                                    const juce::String& stabilityReason)
{
    juce::String text;
    // The 16 spare bytes cover the longest addition: 3 for the brackets and the space before them
    // plus 11 for " [unstable]", 14 in all.
    text.preallocateBytes ((size_t)(description.name.getNumBytesAsUTF8() + description.pluginFormatName.getNumBytesAsUTF8() + 16));
    text << description.name << " (" << description.pluginFormatName << ")";
    if (showsWarnTag (stabilityState, stabilityReason))
        text << " [warn]";
    else if (stabilityState == "unstable")
        text << " [unstable]";
    return text;
}

// A count of 0 is reported only while a search is active; without one the default text stays. With
// a search, 3 matches and no selection the result is "3 matches - click to select".
juce::String pluginChooserPlaceholderText (bool hasSearchText, int count, bool nothingSelected, const juce::String& defaultText)
{
    if (count <= 0)
        return hasSearchText ? juce::String ("No plugins match your search") : defaultText;
    if (hasSearchText && nothingSelected)
        return count == 1 ? juce::String ("1 match - click to select") : juce::String (count) + " matches - click to select";
    return defaultText;
}

void updateChooserPlaceholderText (juce::ComboBox& chooser, bool hasSearchText, int count, const juce::String& defaultText)
{
    // Reads the chooser's current selection, so call this after the selection has been restored;
    // otherwise the match count could be prepared for a chooser that is about to select an entry.
    const auto text = pluginChooserPlaceholderText (hasSearchText, count, chooser.getSelectedId() == 0, defaultText);
    if (chooser.getTextWhenNothingSelected() != text)
    {
        chooser.setTextWhenNothingSelected (text);
        chooser.repaint();
    }
}

bool comparePluginEntries (const juce::PluginDescription& a, const juce::PluginDescription& b,
                           const juce::StringPairArray& formatPreferences)
{
    // Sorting needs a strict order: two entries equal in name, rank and format compare false both
    // ways.
    if (const int byName = a.name.compareIgnoreCase (b.name); byName != 0)
        return byName < 0;
    // The names are equal ignoring case at this point, so the preference found under the first
    // name serves both entries and the result does not depend on the argument order.
    const auto preferred = formatPreferences.getValue (a.name.trim().toLowerCase(), {});
    const int rankA = formatRank (a.pluginFormatName, preferred), rankB = formatRank (b.pluginFormatName, preferred);
    if (rankA != rankB)
        return rankA < rankB;
    return a.pluginFormatName.compareIgnoreCase (b.pluginFormatName) < 0;
}

bool passesChooserFormatFilters (const juce::String& format, const ChooserFormatFilters& filters)
{
    if (format.equalsIgnoreCase ("VST3"))
        return filters.vst3;
    if (format.equalsIgnoreCase ("AudioUnit"))
        return filters.au;
    if (format.equalsIgnoreCase ("CLAP"))
        return filters.clap;
    return ! (format.equalsIgnoreCase ("VST") || format.equalsIgnoreCase ("VST2"));
}

// Compares prefixes only, so it can say yes wrongly: the name "Pad" also fits a key starting
// "VST3-Pad 2". Callers therefore compare the full identifier string after a yes.
bool identifierMayName (const juce::String& key, const juce::PluginDescription& d)
{
    auto p = key.getCharPointer();
    const int formatLength = d.pluginFormatName.length();
    if (p.compareIgnoreCaseUpTo (d.pluginFormatName.getCharPointer(), formatLength) != 0)
        return false;
    // A key shorter than the format name has already failed the comparison above, so this step
    // cannot run past the key's end.
    p += formatLength;
    if (*p != '-')
        return false;
    ++p;
    return p.compareIgnoreCaseUpTo (d.name.getCharPointer(), d.name.length()) == 0;
}

// Keeps references and reads nothing yet, so the stores, choosers and arrays must outlive this
// object. The choosers stay as they are until the first refresh.
PluginChooserLists::PluginChooserLists (const juce::KnownPluginList& known, const PluginStores& storesToRead,
                                        juce::ComboBox& layer1, juce::ComboBox& layer2,
                                        juce::Array<juce::PluginDescription>& list, juce::Array<int>& layer1Map)
    : instrumentKnownPluginList (known), stores (storesToRead), layer1Chooser (layer1), layer2Chooser (layer2),
      instrumentPluginList (list), layer1ChooserIndexMap (layer1Map)
{
}

// The returned pointer leads into the shared list and is good only until that list is next
// rebuilt; copy what is needed before a refresh.
const juce::PluginDescription* PluginChooserLists::selectedDescription (const juce::ComboBox& chooser,
                                                                        const juce::Array<int>& indexMap) const
{
    const int id = chooser.getSelectedId();
    // With the map { 4, 7 }, id 3 gives position 1 and so list entry 7. Ids 0 and 1 stand for no
    // entry.
    if (id < 2 || ! juce::isPositiveAndBelow (id - 2, indexMap.size()))
        return nullptr;
    const int index = indexMap.getUnchecked (id - 2);
    // The list and the first chooser's map live outside this object, so a map entry is checked
    // against the current list size before use.
    return juce::isPositiveAndBelow (index, instrumentPluginList.size()) ? &instrumentPluginList.getReference (index) : nullptr;
}

const juce::PluginDescription* PluginChooserLists::selectedDescription (int layer) const
{
    // Layers count from 0 here: 1 means the second chooser, and any other value falls to the
    // first.
    return layer == 1 ? selectedDescription (layer2Chooser, layer2ChooserIndexMap)
                      : selectedDescription (layer1Chooser, layer1ChooserIndexMap);
}

// Follows the same path from id to list entry as selectedDescription, but for an item that need
// not be selected. An id without an entry gives an empty string.
juce::String PluginChooserLists::itemIdentifier (int layer, int itemId) const
{
    const auto& map = layer == 1 ? layer2ChooserIndexMap : layer1ChooserIndexMap;
    if (itemId < 2 || ! juce::isPositiveAndBelow (itemId - 2, map.size()))
        return {};
    const int index = map.getUnchecked (itemId - 2);
    return juce::isPositiveAndBelow (index, instrumentPluginList.size())
               ? instrumentPluginList.getReference (index).createIdentifierString()
               : juce::String();
}

void PluginChooserLists::updateEligible (const Inputs& in)
{
    auto types = instrumentKnownPluginList.getTypes();
    const auto& quarantineEntries = stores.quarantine.quarantineEntries;
    const auto& preferences = stores.formatPreferences.pluginFormatPreferences;
    // Everything the filter and the order depend on is compared with the copies taken at the last
    // build. The size check also forces a rebuild when the shared array was resized elsewhere,
    // since the search texts are matched to it by position. The scanned list comes last because it
    // is the longest comparison.
    if (eligibleValid && instrumentPluginList.size() == (int)eligibleTexts.size() && in.formats == eligibleFormats
        && quarantineEntries == eligibleQuarantine && preferences == eligiblePreferences && sameScannedList (types, eligibleFrom))
        return;

    // 3.1 - 3.6: instruments only, no effects by kind or name, nothing the
    // quarantine names, the formats the switches let through.
    // Built only when there is a plug-in to look up: a large list costs the start nothing.
    const auto quarantine = types.isEmpty() ? std::optional<QuarantineKeyIndex>() : std::optional (QuarantineKeyIndex (quarantineEntries));
    juce::Array<juce::PluginDescription> kept;
    for (const auto& d : types)
    {
        if (! d.isInstrument || d.name.containsIgnoreCase ("OB-Xd"))
            continue;
        if (const auto kind = (d.name + " " + d.category).toLowerCase();
            holds (kind, "effect-or-non-instrument") || holds (kind, "non-instrument") || holds (kind, "audio effect"))
            continue;
        // The quarantine index exists whenever this loop runs, because it is left out only for an
        // empty scanned list.
        if (looksLikeEffectName (d.name) || quarantine->contains (d)
            || ! passesChooserFormatFilters (d.pluginFormatName, in.formats))
            continue;
        kept.add (d);
    }
    // 4. Filtering keeps this order, so the searches sort nothing.
    std::sort (kept.begin(), kept.end(), [&preferences] (const auto& a, const auto& b)
               { return comparePluginEntries (a, b, preferences); });

    // Done after the sort, as entry i of the texts must describe entry i of the list. Clearing
    // first also drops the cached item texts, which belonged to the old positions.
    eligibleTexts.clear();
    eligibleTexts.resize ((size_t)kept.size());
    for (int i = 0; i < kept.size(); ++i)
    {
        const auto& d = kept.getReference (i);
        auto& texts = eligibleTexts[(size_t)i];
        // Only this text includes the file or identifier, so part of a path can match in the
        // search field but not in a layer's own search.
        texts.listSearch = joinedLowerCase ({ &d.name, &d.manufacturerName, &d.fileOrIdentifier, &d.pluginFormatName });
        texts.layerSearch = joinedLowerCase ({ &d.name, &d.pluginFormatName, &d.manufacturerName });
    }
    // Swapping hands the new list over without copying. Pointers into the previous list end here,
    // since its contents are destroyed when this method returns.
    instrumentPluginList.swapWith (kept);
    eligibleFrom.swapWith (types);
    // These copies are what the next call compares against, so an input added to the filter or the
    // sort needs its own copy here and its own test above.
    eligibleQuarantine = quarantineEntries;
    eligibleFormats = in.formats;
    eligiblePreferences = preferences;
    eligibleValid = true;
}

bool PluginChooserLists::refreshPluginChooserLists (const Inputs& in)
{
    // 1. What each chooser selects now, by identifier.
    juce::String previousKey[2];
    // Must come before the list is rebuilt: the maps still refer to the old list, and the
    // identifier string is a copy that outlives it.
    for (int layer = 0; layer < 2; ++layer)
        if (const auto* d = selectedDescription (layer))
            previousKey[layer] = d->createIdentifierString();

    // 2. - 4. The eligible instruments, in order, and which of them hold
    // the search field's text. The list keeps all of them and the index maps
    // offer only those the search keeps, so typing copies and sorts nothing.
    updateEligible (in);
    const auto search = in.listSearchText.trim().toLowerCase();
    // One mark per list entry, all set at first, so an empty search keeps everything. The marks
    // must be ready before the maps are built, as both maps read them.
    listMatches.assign ((size_t)instrumentPluginList.size(), 1);
    if (search.isNotEmpty())
        for (size_t i = 0; i < listMatches.size(); ++i)
            listMatches[i] = eligibleTexts[i].listSearch.contains (search) ? 1 : 0;

    // 5., 6. Each layer's own search, the loaded instrument kept.
    layer1ChooserIndexMap = buildChooserIndexMap (in.layer1SearchText);
    layer2ChooserIndexMap = buildChooserIndexMap (in.layer2SearchText);
    // The loaded instrument is added after the layer search, so it stays on offer even when that
    // search does not match it. It then counts as an entry in the placeholder and in the return
    // value.
    keepLoadedPluginListed (layer1ChooserIndexMap, in.layer1LoadedKey);
    keepLoadedPluginListed (layer2ChooserIndexMap, in.layer2LoadedKey);

    // 7. The items.
    for (auto [chooser, map] : { std::pair { &layer1Chooser, &layer1ChooserIndexMap }, std::pair { &layer2Chooser, &layer2ChooserIndexMap } })
    {
        // Clearing also drops the selection, which is why it is restored further down. Listeners
        // are not told, so a rebuild does not look like a user's choice.
        chooser->clear (juce::dontSendNotification);
        chooser->addItem ("No Plugin", noPluginItemId);
        chooser->addSeparator();
        addChooserItems (*chooser, *map);
    }

    const auto text1 = in.layer1SearchText.trim(), text2 = in.layer2SearchText.trim();
    // One filled map is enough. A chooser whose own map is empty then finds no key to restore,
    // ends with nothing selected, and gets the placeholder for 0 entries.
    if (! layer1ChooserIndexMap.isEmpty() || ! layer2ChooserIndexMap.isEmpty())
    {
        // 8. The selections back, and the placeholders.
        restoreChooserSelection (layer1Chooser, layer1ChooserIndexMap, previousKey[0], in.layer1LoadedKey);
        restoreChooserSelection (layer2Chooser, layer2ChooserIndexMap, previousKey[1], in.layer2LoadedKey);
        updateChooserPlaceholderText (layer1Chooser, text1.isNotEmpty(), layer1ChooserIndexMap.size(), "Choose Plugin");
        updateChooserPlaceholderText (layer2Chooser, text2.isNotEmpty(), layer2ChooserIndexMap.size(), "Choose Layer 2 Plugin");
        return true;
    }
    // 9. Nothing to offer.
    layer1Chooser.setSelectedId (0, juce::dontSendNotification);
    layer2Chooser.setSelectedId (0, juce::dontSendNotification);
    updateChooserPlaceholderText (layer1Chooser, text1.isNotEmpty(), 0, "Choose Plugin");
    updateChooserPlaceholderText (layer2Chooser, text2.isNotEmpty(), 0, "Choose Layer 2 Plugin");
    return false;
}

// An entry needs both its search field mark and the layer's text. Indices are added in list order,
// so the map is sorted without further work.
juce::Array<int> PluginChooserLists::buildChooserIndexMap (const juce::String& searchText) const
{
    const auto text = searchText.trim().toLowerCase();
    juce::Array<int> map;
    map.ensureStorageAllocated (instrumentPluginList.size());
    // Takes the smallest of the three sizes because this can be called outside a refresh, when the
    // marks or texts may not match the list; before the first refresh the map is simply empty.
    const auto count = std::min ((size_t)instrumentPluginList.size(), std::min (listMatches.size(), eligibleTexts.size()));
    for (size_t i = 0; i < count; ++i)
        if (listMatches[i] != 0 && (text.isEmpty() || eligibleTexts[i].layerSearch.contains (text)))
            map.add ((int)i);
    return map;
}

// Returns the first match, or -1. The prefix test spares most entries the cost of building an
// identifier string.
int PluginChooserLists::findListIndex (const juce::String& key) const
{
    for (int i = 0; i < instrumentPluginList.size(); ++i)
    {
        const auto& d = instrumentPluginList.getReference (i);
        if (identifierMayName (key, d) && d.createIdentifierString().equalsIgnoreCase (key))
            return i;
    }
    return -1;
}

void PluginChooserLists::keepLoadedPluginListed (juce::Array<int>& indexMap, const juce::String& loadedKey) const
{
    if (loadedKey.isEmpty())
        return;
    // Only while the search field's filter keeps it.
    const int index = findListIndex (loadedKey);
    // The entry goes to the front, outside the sorted order, and so gets item id 2 while the
    // others move up by one. An entry already in the map keeps its place and is not added twice.
    if (index >= 0 && (size_t)index < listMatches.size() && listMatches[(size_t)index] != 0 && ! indexMap.contains (index))
        indexMap.insert (0, index);
}

juce::String PluginChooserLists::itemTextOf (int listIndex) const
{
    const auto& d = instrumentPluginList.getReference (listIndex);
    const auto& stability = stores.stability;
    const auto states = stability.pluginStabilityStates.changeCount(), reasons = stability.pluginStabilityReasons.changeCount();
    // An entry without a text slot, as when the shared list grew elsewhere, gets its text made
    // anew on each call.
    if ((size_t)listIndex >= eligibleTexts.size())
        return pluginChooserItemText (d, stability.getPluginStabilityState (d), stability.getPluginStabilityReason (d));
    // Made once and kept until the stability store changes.
    auto& texts = eligibleTexts[(size_t)listIndex];
    // Comparing the two change counts shows whether the stored tag may be out of date without
    // looking up the state and reason again.
    if (! texts.itemMade || texts.itemStates != states || texts.itemReasons != reasons)
    {
        texts.item = pluginChooserItemText (d, stability.getPluginStabilityState (d), stability.getPluginStabilityReason (d));
        texts.itemStates = states;
        texts.itemReasons = reasons;
        texts.itemMade = true;
    }
    return texts.item;
}

void PluginChooserLists::addChooserItems (juce::ComboBox& chooser, const juce::Array<int>& indexMap) const
{
    for (int k = 0; k < indexMap.size(); ++k)
    {
        const int index = indexMap.getUnchecked (k);
        // A skipped index still uses up its position k, so the remaining ids keep pointing at
        // their own map entries.
        if (juce::isPositiveAndBelow (index, instrumentPluginList.size()))
            chooser.addItem (itemTextOf (index), k + 2);
    }
}

void PluginChooserLists::restoreChooserSelection (juce::ComboBox& chooser, const juce::Array<int>& indexMap,
                                                  const juce::String& previousKey, const juce::String& loadedKey) const
{
    // The whole map is searched for the previous key before the loaded one is tried, so a user's
    // pending choice wins over the loaded instrument. If "No Plugin" was selected, the previous
    // key is empty and the loaded instrument, if listed, is selected.
    for (const auto* key : { &previousKey, &loadedKey })
    {
        if (key->isEmpty())
            continue;
        for (int k = 0; k < indexMap.size(); ++k)
        {
            const int index = indexMap.getUnchecked (k);
            if (! juce::isPositiveAndBelow (index, instrumentPluginList.size()))
                continue;
            const auto& d = instrumentPluginList.getReference (index);
            if (identifierMayName (*key, d) && d.createIdentifierString().equalsIgnoreCase (*key))
            {
                chooser.setSelectedId (k + 2, juce::dontSendNotification);
                return;
            }
        }
    }
    // Neither key is listed, for example because a search hides both, so the chooser falls back to
    // its placeholder.
    chooser.setSelectedId (0, juce::dontSendNotification);
}
