/*
 * Checks the FX chain popup's content width, slot row states and button tooltips through free
 * functions that take plain values, so no popup is built. The first two checks walk a table of
 * cases, and a failing row prints its inputs. The expectations are non-fatal, so the rows after a
 * failing one still run.
 */
#include "autosampler/panel/FxChainPopup.h"

#include <gtest/gtest.h>

TEST (FxChainPopupTables, ContentWidthFollowsScaleAndRoutes)
{
    struct Case
    {
        float scale;
        bool easy, secondLayer;
        int width;
    };
    // The width has a floor: 484 and 556 both come out as 660. In these rows only a scale above 1
    // with Easy mode off and a second layer exceeds it.
    const Case cases[] = {
        { 1.0f, true, false, 660 },  // W0 = 64 + 220 + 2 x 100 = 484
        { 1.0f, false, true, 660 },  // W0 = 192 + 164 + 200 = 556
        { 1.0f, true, true, 660 },   // Easy mode has no routes
        { 1.25f, false, true, 715 }, // a 90, b 35, d 3 x [47.5] + 78 + (50 - 40) = 232, [205]: 687
        { 1.25f, false, false, 660 },
        { 2.0f, false, true, 715 },  // the scale stops at 1.25
        { 0.5f, false, true, 660 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fxChainPopupContentWidth (c.scale, c.easy, c.secondLayer), c.width)
            << c.scale << " easy " << c.easy << " second " << c.secondLayer;
}

TEST (FxChainPopupTables, SlotRowsShowTheirButtonsOnlyWhileOpen)
{
    struct Case
    {
        int slot;
        bool open, easy, second, occupied;
        FxSlotRowState state;
    };
    // Slot 0 cannot move up and slot 3 cannot move down. The last row is occupied and has a second
    // layer, yet being closed clears all five flags.
    const Case cases[] = {
        { 0, true, true, true, true, { true, false, false, true, true } },
        { 1, true, false, true, false, { true, true, true, true, false } },
        { 3, true, false, true, true, { true, true, true, false, true } },
        { 2, true, false, false, true, { true, false, true, true, true } },
        { 1, false, false, true, true, { false, false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        const auto s = describeFxSlotRow (c.slot, c.open, c.easy, c.second, c.occupied);
        const auto& e = c.state;
        // A field added to FxSlotRowState goes unchecked until it is named in both ties.
        EXPECT_EQ (std::tie (s.rowVisible, s.routesVisible, s.upEnabled, s.downEnabled, s.showUiEnabled),
                   std::tie (e.rowVisible, e.routesVisible, e.upEnabled, e.downEnabled, e.showUiEnabled))
            << "slot " << c.slot << " open " << c.open;
    }
    EXPECT_EQ (fxChainButtonTooltip (true), "Open FX chain setup (up to 4 serial FX slots after the instrument).");
    EXPECT_EQ (fxChainButtonTooltip (false),
               "Open FX chain setup. Load an instrument first to hear FX during preview/autosample.");
}
