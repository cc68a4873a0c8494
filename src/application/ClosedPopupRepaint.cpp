/*
 * Compares the visible windows of the program with those seen on the previous tick and repaints
 * what a vanished one had covered. A timer drives checkNow, which takes a fresh snapshot, looks up
 * each remembered window in it, and then keeps the snapshot for the next tick. A hidden window
 * counts as gone just like a deleted one.
 */
#include "application/ClosedPopupRepaint.h"

#include <algorithm>

namespace
{
constexpr int checkIntervalMs = 10;
} // namespace

ClosedPopupRepaint::ClosedPopupRepaint()
{
    startTimer (checkIntervalMs);
}

ClosedPopupRepaint::~ClosedPopupRepaint()
{
    stopTimer();
}

void ClosedPopupRepaint::checkNow()
{
    std::vector<Popup> shown;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (auto& c = peer->getComponent(); c.isVisible())
                shown.push_back ({ &c, peer, c.getScreenBounds() });

    for (const auto& earlier : popups)
    {
        const bool stillShown = std::any_of (shown.begin(), shown.end(), [&] (const Popup& p)
        {
            // Both must match: a deleted component's SafePointer turns null, so a new window
            // reusing the old peer's address is not mistaken for it. The old peer may be gone and
            // is only compared, never dereferenced.
            return p.peer == earlier.peer && p.component == earlier.component;
        });
        if (stillShown)
            continue;

        // Every other window draws what the popup covered, itself included
        // when it has moved.
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer != earlier.peer)
            {
                auto& window = peer->getComponent();
                // A pixel or two more: a window's edge may fall between pixels.
                const auto local = window.getLocalArea (nullptr, earlier.screenArea).expanded (2);
                if (window.getLocalBounds().intersects (local))
                    window.repaint (local.getIntersection (window.getLocalBounds()));
            }
    }
    // Replaced only after the comparison, which needs the old list; on the first tick that list is
    // empty and nothing is repainted.
    popups = std::move (shown);
}
