#include "app/ComponentColours.h"

#include <unordered_map>

namespace
{
// The property name a component keeps a colour id under, learnt once from
// JUCE itself: building it again for each colour looks it up in JUCE's string
// pool, which was a large part of the panel's start. Message thread only, as
// every colour change is.
const juce::Identifier& colourPropertyName (int colourId)
{
    static std::unordered_map<int, juce::Identifier> names;
    if (const auto found = names.find (colourId); found != names.end())
        return found->second;
    juce::Component probe;
    probe.setColour (colourId, juce::Colours::black);
    return names.emplace (colourId, probe.getProperties().getName (0)).first->second;
}
} // namespace

void setColours (juce::Component& target, std::initializer_list<ColourSetting> colours)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& properties = target.getProperties();
    bool changed = false;
    // Stored as JUCE's own setColour stores them, one notification at the end.
    for (const auto& setting : colours)
        changed = properties.set (colourPropertyName (setting.id), (int) setting.colour.getARGB()) || changed;
    if (changed)
        target.colourChanged();
}
