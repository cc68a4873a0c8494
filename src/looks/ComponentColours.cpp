#include "looks/ComponentColours.h"

#include <unordered_map>
#include <utility>
#include <vector>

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

struct Deferred
{
    int openScopes = 0;
    std::vector<juce::Component::SafePointer<juce::Component>> controls;
};

Deferred& deferred()
{
    static Deferred state;
    return state;
}

bool rebuildsOnColourChange (juce::Component& c)
{
    return dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr;
}

void deferColourChange (juce::Component& c)
{
    auto& controls = deferred().controls;
    for (const auto& control : controls)
        if (control.getComponent() == &c)
            return;
    controls.emplace_back (&c);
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
    if (! changed)
        return;
    if (deferred().openScopes > 0 && rebuildsOnColourChange (target))
        deferColourChange (target);
    else
        target.colourChanged();
}

DeferredColourChanges::DeferredColourChanges()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++deferred().openScopes;
}

DeferredColourChanges::~DeferredColourChanges()
{
    close();
}

void DeferredColourChanges::close()
{
    if (! std::exchange (open, false))
        return;
    auto& state = deferred();
    if (--state.openScopes > 0)
        return;
    // A change may colour more controls; those are told at once now.
    auto controls = std::move (state.controls);
    state.controls.clear();
    for (auto& control : controls)
        if (auto* c = control.getComponent())
            c->colourChanged();
}
