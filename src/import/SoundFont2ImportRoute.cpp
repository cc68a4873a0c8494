/*
 * Reads each SoundFont, settles on one preset, resolves its zones and appends the samples built
 * from them. A file with several presets and no pending answer stops the route: the samples
 * appended so far are removed and the preset list is returned, or a refusal if several files were
 * given. The caller stores the answer in `pending` and calls again. A file that fails sets
 * importErrorText and the loop goes on to the next.
 */
#include "import/SoundFont2ImportRoute.h"

#include "formats/SoundFont2Reader.h"

#include <algorithm>
#include "import/SoundFont2Zones.h"

// The index keeps two presets of the same name in one file apart: "/s/a.sf2|0|Piano" and
// "/s/a.sf2|1|Piano".
juce::String soundFont2PresetGroupId (const juce::File& file, int presetIndex, const juce::String& presetName)
{
    return file.getFullPathName() + "|" + juce::String (presetIndex) + "|" + presetName;
}

namespace
{
SfzOptionList presetOptions (const SoundFont2File& sf)
{
    SfzOptionList options;
    for (size_t i = 0; i < sf.presets.size(); ++i)
    {
        const auto& p = sf.presets[i];
        // Global zones only hold defaults for the other zones of the preset, so they are left out
        // of the count shown.
        const auto zones = (int) std::count_if (p.zones.begin(), p.zones.end(), [] (const auto& z) { return ! z.isGlobal; });
        // No preset is skipped, so option i is preset i. An unnamed one shows its index from 0.
        options.emplace_back (p.name.isNotEmpty() ? p.name : "Preset " + juce::String ((int) i), zones);
    }
    return options;
}
} // namespace

Sf2RouteResult importSoundFont2Files (const juce::Array<juce::File>& sf2Files, Sf2PendingChoice& pending,
                                      std::vector<SampleModel>& collected, juce::String& importErrorText)
{
    const auto collectedBefore = collected.size();
    Sf2RouteResult result;
    const auto stop = [&] (Sf2RouteResult::Outcome outcome)
    {
        // Shrinks back to the earlier size, which keeps samples of other routes.
        collected.resize (collectedBefore);
        result.outcome = outcome;
        return result;
    };

    for (const auto& file : sf2Files)
    {
        SoundFont2File sf;
        juce::String error;
        if (! readSoundFont2 (file, sf, error))
        {
            importErrorText = error.isNotEmpty() ? error : "SF2 import failed: " + file.getFileName();
            continue;
        }
        if (sf.presets.empty())
        {
            importErrorText = "SoundFont has no presets: " + file.getFileName();
            continue;
        }

        int index = 0;
        // A pending entry with a negative index counts as unanswered. A file with one preset needs
        // no answer and uses index 0.
        if (pending.names (file) && pending.presetIndex >= 0)
            index = pending.presetIndex;
        else if (sf.presets.size() >= 2)
        {
            if (sf2Files.size() > 1)
            {
                result.statusText = "Multiple SoundFonts dropped. Please import one .sf2 at a time when it contains multiple presets.";
                return stop (Sf2RouteResult::Outcome::refused);
            }
            result.file = file;
            result.options = presetOptions (sf);
            return stop (Sf2RouteResult::Outcome::needsChoice);
        }

        // Only a pending index can be too large, as index 0 exists in a list that is not empty.
        if (index >= (int) sf.presets.size())
        {
            pending.clear();
            importErrorText = "SF2 preset index out of range";
            continue;
        }

        const auto& preset = sf.presets[(size_t) index];
        const auto groupId = soundFont2PresetGroupId (file, index, preset.name);
        const auto zones = resolveSoundFont2Zones (sf, index);
        // A list that reaches the limit is refused whole, not imported in part.
        if (zones.size() >= maxResolvedSoundFont2Zones)
        {
            importErrorText = "SoundFont preset '" + preset.name + "' has more zones than can be imported.";
            if (pending.names (file))
                pending.clear();
            continue;
        }
        if (zones.empty())
        {
            importErrorText = "SoundFont preset '" + preset.name + "' has no playable zones.";
            if (pending.names (file))
                pending.clear();
            continue;
        }
        buildSoundFont2Samples (sf, index, zones, groupId, collected, importErrorText);
        // The answer is dropped after use, as on the two zone failures above, so the next import
        // of this file asks again.
        if (pending.names (file))
            pending.clear();
    }
    return result;
}
