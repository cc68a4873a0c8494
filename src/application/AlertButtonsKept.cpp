/*
 * Polls the desktop's visible alerts and makes each one with a cut-off button lay itself out
 * again.
 */
#include "application/AlertButtonsKept.h"

namespace
{
// True when a button of the alert lies outside it or outside its window.
bool buttonsCutOff (juce::AlertWindow& alert)
{
    auto area = alert.getLocalBounds();
    // Child bounds are relative to the alert, so the window's screen position is dropped. With a
    // 400 x 200 alert in a 400 x 150 window, a button spanning y 160 to 188 counts as cut off.
    if (auto* peer = alert.getPeer())
        area = area.getIntersection (peer->getBounds().withZeroOrigin());
    for (auto* child : alert.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr && child->isVisible()
            && ! area.contains (child->getBounds()))
            return true;
    return false;
}
} // namespace

AlertButtonsKept::AlertButtonsKept()
{
    startTimer (250);
}

AlertButtonsKept::~AlertButtonsKept()
{
    stopTimer();
}

void AlertButtonsKept::checkOpenAlerts()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            alert != nullptr && alert->isVisible() && buttonsCutOff (*alert))
        {
            alert->sendLookAndFeelChange();
            // Counts layouts, not distinct alerts: one still cut off at the next check counts
            // again.
            ++restoredCount;
        }
}
