/*
 * Turns region records into key ranges and sort orders, and escapes text for XML. For key ranges,
 * collectKeyRangeInputs reads notes, routes and split note, buildKeyRangeMap merges repeats and
 * divides the notes into layers, and assignKeyRanges sets the borders between neighbours. That
 * path needs a list sorted by note, since repeats are recognised only when adjacent. The
 * comparators at the end all run through one comparison over a list of keys.
 */
#include "export/writers/RegionAccess.h"

#include <algorithm>

int getRegionIntProperty (const juce::DynamicObject& region, const juce::Identifier& name, int defaultValue)
{
    // The default covers absence only; a property that is present with the value 0 comes back as
    // 0.
    if (! region.hasProperty (name))
        return defaultValue;
    return static_cast<int> (region.getProperty (name));
}

bool getRegionBoolProperty (const juce::DynamicObject& region, const juce::Identifier& name)
{
    return region.hasProperty (name) && static_cast<bool> (region.getProperty (name));
}

namespace
{
// Halving that rounds toward negative infinity, as the key split needs for
// negative split limits and odd sums alike.
int floorHalf (int sum) noexcept
{
    // Plain division truncates toward zero, so -3 / 2 would be -1; here it becomes -((3 + 1) / 2)
    // = -2.
    return sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
}
} // namespace

void assignKeyRanges (KeyRangeMap& map, const std::vector<int>& notes, int splitNote, int layer)
{
    for (const int note : notes)
    {
        // Finds the first match by value. A repeated note would find its own twin as the next
        // neighbour, hence the need for a list without duplicates.
        const auto first = static_cast<size_t> (std::find (notes.begin(), notes.end(), note) - notes.begin());

        const bool hasPrevious = first > 0 && notes[first - 1] >= 0;
        const bool hasNext = first + 1 < notes.size() && notes[first + 1] >= 0;

        KeyRange range;
        // Both borders come from the same half sum, so neighbours meet without gap or overlap: for
        // 60 and 65 it is 62, so 60 ends at 62 and 65 starts at 63. The outermost notes extend to
        // 0 and 127.
        range.lo = hasPrevious ? floorHalf (notes[first - 1] + note) + 1 : 0;
        range.hi = hasNext ? floorHalf (note + notes[first + 1]) : 127;

        // The split limit is applied after the midpoints and may empty the range: notes 70 and 72
        // in the lower layer with split note 60 leave 72 with lo 72 and hi 59.
        if (splitNote >= 0 && layer == keyRangeLowerLayer)
            range.hi = std::min (range.hi, splitNote - 1);
        if (splitNote >= 0 && layer == keyRangeUpperLayer)
            range.lo = std::max (range.lo, splitNote);

        map[note] = range;
    }
}

KeyRangeMap buildKeyRangeMap (const std::vector<int>& notes, const std::vector<int>& routes, int splitNote)
{
    KeyRangeMap map;
    if (notes.empty())
        return map;

    // Looks at the last entry only, which is enough in an ascending list, where equal notes stand
    // side by side.
    auto appendDistinct = [] (std::vector<int>& list, int note)
    {
        if (list.empty() || list.back() != note)
            list.push_back (note);
    };

    // Without a split note the routes have no effect.
    if (splitNote < 0)
    {
        std::vector<int> single;
        for (const int note : notes)
            appendDistinct (single, note);
        assignKeyRanges (map, single, -1, keyRangeSingleLayer);
        return map;
    }

    // Midpoints are taken within a layer, never across the split. Notes 48 and 72 with split note
    // 60 get 0..59 and 60..127, not a border halfway between them by neighbourhood.
    std::vector<int> lower, upper;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const int note = notes[i];
        // The split note itself belongs to the upper layer. A positive route overrides this
        // choice; a routes list shorter than the notes leaves the rest to the note.
        int layer = note >= splitNote ? keyRangeUpperLayer : keyRangeLowerLayer;
        if (i < routes.size() && routes[i] > 0)
            layer = routes[i];

        appendDistinct (layer == keyRangeUpperLayer ? upper : lower, note);
    }

    // Upper second: a note routed to both layers keeps its upper range.
    assignKeyRanges (map, lower, splitNote, keyRangeLowerLayer);
    assignKeyRanges (map, upper, splitNote, keyRangeUpperLayer);
    return map;
}

KeyRangeInputs collectKeyRangeInputs (const juce::Array<juce::var>& sortedRegions, const juce::Identifier& noteKey)
{
    static const juce::Identifier splitKey { "dualLayerSplitMidi" };
    static const juce::Identifier routeKey { "dualLayerRoute" };

    KeyRangeInputs inputs;
    for (const auto& element : sortedRegions)
    {
        const auto* region = element.getDynamicObject();
        if (region == nullptr)
            continue;

        // The first region that has the key decides for the whole list. Clamping keeps the result
        // at 0 or more, so a stored negative value means split note 0, not "no split".
        if (inputs.splitNote == -1 && region->hasProperty (splitKey))
            inputs.splitNote = juce::jlimit (0, 127, getRegionIntProperty (*region, splitKey, -1));

        // Notes and routes grow in step, and skipped elements add to neither, because
        // buildKeyRangeMap matches them by index.
        inputs.notes.push_back (juce::jlimit (0, 127, getRegionIntProperty (*region, noteKey, 60)));
        inputs.routes.push_back (getRegionIntProperty (*region, routeKey, 0));
    }
    return inputs;
}

namespace
{
// Attribute values also keep tab and line breaks (as character references,
// which readers do not normalise to spaces) and drop what XML 1.0 forbids.
juce::String escapeXmlText (const juce::String& text, bool forAttribute)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 16);

    for (auto c : text)
    {
        // The continue statements act on the surrounding loop, so a replaced character skips the
        // general handling below.
        switch (c)
        {
            case '"': result << "&quot;"; continue;
            case '&': result << "&amp;"; continue;
            case '<': result << "&lt;"; continue;
            case '>': result << "&gt;"; continue;
            default: break;
        }
        // Outside attributes the remaining characters pass unchanged, control characters included.
        if (! forAttribute)
            result << juce::String::charToString (c);
        else if (c == '\t' || c == '\n' || c == '\r')
            result << "&#" << static_cast<int> (c) << ";";
        else if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF && ! (c >= 0xD800 && c <= 0xDFFF))
            result << juce::String::charToString (c);
    }
    return result;
}
} // namespace

juce::String escapeXml (const juce::String& text)
{
    return escapeXmlText (text, false);
}

juce::String escapeXmlAttribute (const juce::String& text)
{
    return escapeXmlText (text, true);
}

namespace
{
const juce::Identifier pitchKey { "pitch" };
const juce::Identifier velocityKey { "velocity" };
const juce::Identifier roundRobinKey { "rrIndex" };
const juce::Identifier rootNoteKey { "rootnote" };

// Plain read: absent keys are 0, as juce::var converts a void value.
int plainInt (const juce::DynamicObject& region, const juce::Identifier& key)
{
    return static_cast<int> (region.getProperty (key));
}

// One step of a comparison. Unless withPresenceDefault is set, a missing property reads as 0 and
// absentValue is ignored.
struct OrderKey
{
    // Not owned; points to one of the identifiers above.
    const juce::Identifier* key;
    bool descending = false;
    bool withPresenceDefault = false;
    int absentValue = 0;
};

bool lessByKeys (const juce::DynamicObject& a, const juce::DynamicObject& b, std::initializer_list<OrderKey> keys)
{
    // The first key with different values decides. Full equality ends in false, as std::sort
    // requires of a less-than.
    for (const auto& k : keys)
    {
        const int va = k.withPresenceDefault ? getRegionIntProperty (a, *k.key, k.absentValue) : plainInt (a, *k.key);
        const int vb = k.withPresenceDefault ? getRegionIntProperty (b, *k.key, k.absentValue) : plainInt (b, *k.key);
        if (va != vb)
            return k.descending ? va > vb : va < vb;
    }
    return false;
}

// Elements without an object compare equal to everything.
bool lessByKeys (const juce::var& a, const juce::var& b, std::initializer_list<OrderKey> keys)
{
    const auto* ra = a.getDynamicObject();
    const auto* rb = b.getDynamicObject();
    if (ra == nullptr || rb == nullptr)
        return false;
    return lessByKeys (*ra, *rb, keys);
}
} // namespace

bool regionLessByPitchVelocityRoundRobin (const juce::var& a, const juce::var& b)
{
    // The default of -1 places a region without "rrIndex" ahead of one with index 0.
    return lessByKeys (a, b, { { &pitchKey }, { &velocityKey }, { &roundRobinKey, false, true, -1 } });
}

bool regionLessByPitchRoundRobinVelocity (const juce::var& a, const juce::var& b)
{
    // Round robin outranks velocity here, so within a pitch one round robin's velocities stand
    // together in ascending order.
    return lessByKeys (a, b, { { &pitchKey }, { &roundRobinKey, false, true, -1 }, { &velocityKey } });
}

bool regionLessByRootNoteVelocity (const juce::var& a, const juce::var& b)
{
    return lessByKeys (a, b, { { &rootNoteKey }, { &velocityKey } });
}

bool regionLessByPitch (const juce::var& a, const juce::var& b)
{
    // Regions of equal pitch compare equal, and std::sort leaves their relative order open.
    return lessByKeys (a, b, { { &pitchKey } });
}

bool regionLessByVelocityDescRoundRobin (const juce::DynamicObject& a, const juce::DynamicObject& b)
{
    // Highest velocity first. A missing round robin counts as 0 here and so ties with index 0
    // instead of preceding it.
    return lessByKeys (a, b, { { &velocityKey, true }, { &roundRobinKey, false, true, 0 } });
}

bool regionLessByRoundRobin (const juce::DynamicObject& a, const juce::DynamicObject& b)
{
    return lessByKeys (a, b, { { &roundRobinKey, false, true, 0 } });
}
