#include "autosampler/panel/WindowPlacement.h"

namespace
{
constexpr int gap = 12;

const PlacementDisplay* displayFor (juce::Point<int> point, const std::vector<PlacementDisplay>& displays)
{
    for (const auto& display : displays)
        if (display.totalArea.contains (point))
            return &display;

    const PlacementDisplay* nearest = nullptr;
    double nearestDistance = 0.0;
    for (const auto& display : displays)
    {
        const auto distance = display.totalArea.getCentre().toDouble().getDistanceFrom (point.toDouble());
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = &display;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// The upper limit first, then the lower one, so the lower wins when both clash.
int keepWithin (int value, int lowest, int highest)
{
    return juce::jmax (lowest, juce::jmin (value, highest));
}
} // namespace

juce::Point<int> windowPositionBesideAnchor (juce::Rectangle<int> anchor, juce::Point<int> size,
                                             const std::vector<PlacementDisplay>& displays)
{
    juce::Point<int> position (anchor.getRight() + gap, anchor.getY());
    const auto* display = displayFor (anchor.getCentre(), displays);
    if (display == nullptr)
        return position;

    const auto& area = display->userArea;
    if (position.x + size.x > area.getRight())
        position.x = anchor.getX() - size.x - gap;
    position.x = keepWithin (position.x, area.getX(), area.getRight() - size.x);
    position.y = keepWithin (position.y, area.getY(), area.getBottom() - size.y);
    return position;
}

juce::Point<int> windowPositionBesideComponent (const juce::Component& anchor, juce::Point<int> size)
{
    std::vector<PlacementDisplay> displays;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        displays.push_back ({ display.totalArea, display.userArea });
    return windowPositionBesideAnchor (anchor.getScreenBounds(), size, displays);
}

void placeWindowBesideComponent (juce::Component* anchor, juce::Component& window)
{
    if (anchor == nullptr)
    {
        window.centreWithSize (window.getWidth(), window.getHeight());
        return;
    }

    const auto size = juce::Point<int> (window.getWidth(), window.getHeight());
    const auto position = windowPositionBesideComponent (*anchor, size);
    window.setBounds (position.x, position.y, size.x, size.y);
}
