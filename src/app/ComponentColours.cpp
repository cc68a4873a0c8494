#include "app/ComponentColours.h"

void setColours (juce::Component& target, std::initializer_list<ColourSetting> colours)
{
    // Collected on a bare component, whose notification does nothing, and
    // copied over at once.
    juce::Component staging;
    for (const auto& setting : colours)
        staging.setColour (setting.id, setting.colour);
    staging.copyAllExplicitColoursTo (target);
}
