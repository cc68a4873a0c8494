// The round-robin row: "Linked to Vel." gives the passes the velocity count
// (at most 9) in the current round-robin mode and opens that mode's popup;
// "Independent" when already chosen does nothing at all; the switch off
// closes both popups and ends a learn; the popup buttons do nothing while
// the switch is off and close the other mode's popup when the mode changes;
// the hint shows and hides with the link state.
#include "autosampler/panel/gui/PanelRowTestSupport.h"
#include "autosampler/panel/RoundRobinRow.h"

#include <gtest/gtest.h>

using namespace panel_row_test;

namespace
{
struct RoundRobinRowRig
{
    RoundRobinRowRig()
    {
        settings.easyWorkflowMode = false;
        settings.velocityLayersEnabled = true;
        row.updateCaptureSummary = log.hook ("summary");
        row.updateRoundRobinLinkControls = log.hook ("link");
        row.updateRoundRobinSetupButtons = log.hook ("buttons");
        row.layoutPanel = log.hook ("layout");
        row.planSettings = [this] { return settings; };
        row.roundRobinSwitched = [this] (bool on) { log.add (on ? "switched on" : "switched off"); };
        row.repreparePluginsForCaptureChannelLayout = log.hook ("reprepare");
        row.endRoundRobinLearn = log.hook ("end learn");
        row.showRoundRobinPopup = log.hook ("show setup");
        row.showRoundRobinRealPopup = log.hook ("show real");
        row.closeRoundRobinSetupWindow = log.hook ("close setup");
        row.closeRealRoundRobinWindow = log.hook ("close real");
        row.configure();
    }

    RoundRobinControls controls;
    CaptureOptionControls options;
    std::array<RoundRobinSlot, 2> slots;
    RoundRobinRow row { controls, options, slots };
    CapturePlanSettings settings;
    HookLog log;
};
} // namespace

TEST (RoundRobinRow, ANewRowShowsIndependentAndTwoPasses)
{
    RoundRobinRowRig rig;
    auto& c = rig.controls;
    EXPECT_EQ (c.roundRobinVelocityCombineMode, 0);
    EXPECT_EQ (c.roundRobinMode, 0);
    EXPECT_EQ (c.realCountBox.getText(), "2 times");
    EXPECT_EQ (fill (c.independentButton), segmentOn);
    EXPECT_EQ (fill (c.linkedButton), segmentOff);
    EXPECT_EQ (c.independentButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (c.linkedButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);
    {
        bool self = true, children = true;
        c.linkInfoLabel.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
    }
    EXPECT_EQ (c.roundRobinToggle.getButtonText(), "Round Robin");
    EXPECT_EQ (rig.options.zoneSmoothingToggle.getButtonText(), "Zone Smoothing");
    for (auto* t : { &c.roundRobinToggle, &rig.options.zoneSmoothingToggle, &rig.options.extendedGapToggle,
                     &rig.options.monoToggle })
    {
        EXPECT_TRUE (t->getClickingTogglesState());
        EXPECT_EQ (t->findColour (juce::ToggleButton::tickColourId), juce::Colour (0xff2872cc));
        EXPECT_TRUE (t->getTooltip().isNotEmpty());
    }
    EXPECT_TRUE (rig.log.entries.isEmpty());

    // The options refresh the summary; Mono re-prepares first.
    rig.options.zoneSmoothingToggle.triggerClick();
    rig.options.extendedGapToggle.triggerClick();
    EXPECT_EQ (rig.log.click (rig.options.monoToggle), "summary, summary, reprepare, summary");
    EXPECT_TRUE (rig.options.zoneSmoothingToggle.getToggleState());
}

// Velocity list → what "Linked to Vel." sets, in both round-robin modes.
TEST (RoundRobinRow, LinkedToVelocitySetsThePassesFromTheVelocityCount)
{
    struct Case
    {
        const char* velocities;
        int expected; // 0: left as it was
    };
    const Case cases[] = {
        { "30,60,90,110", 4 },
        { "10,20,30,40,50,60,70,80,90,100,110,120", 9 },
        { "100", 0 },
        { "", 0 },
        { "64,64", 0 }, // one velocity after duplicates go
        { "1;127", 2 },
    };
    for (const int mode : { 0, 1 })
        for (const auto& c : cases)
        {
            RoundRobinRowRig rig;
            rig.controls.roundRobinMode = mode;
            rig.settings.velocityLayerValues = c.velocities;
            rig.controls.linkedButton.triggerClick();
            pump();
            const juce::String context = juce::String (c.velocities) + " mode " + juce::String (mode);
            const int steps = c.expected > 0 ? c.expected : 1;
            if (mode == 1)
            {
                EXPECT_EQ (rig.controls.roundRobinRealCount, c.expected > 0 ? c.expected : 2) << context;
                EXPECT_EQ (rig.controls.realCountBox.getSelectedId(), c.expected > 0 ? c.expected : 2) << context;
                EXPECT_EQ (rig.slots[0].steps, 1) << context;
            }
            else
            {
                for (size_t s = 0; s < 2; ++s)
                {
                    EXPECT_EQ (rig.slots[s].steps, steps) << context;
                    EXPECT_EQ (rig.controls.slotControls[s].stepsBox.getSelectedId(), c.expected > 0 ? c.expected : 3)
                        << context;
                }
                EXPECT_EQ (rig.controls.roundRobinRealCount, 2) << context;
            }
            EXPECT_EQ (rig.controls.roundRobinVelocityCombineMode, 1) << context;
            EXPECT_EQ (fill (rig.controls.linkedButton), segmentOn) << context;
            EXPECT_EQ (fill (rig.controls.independentButton), segmentOff) << context;
            const juce::String popup = mode == 1 ? "show real" : "show setup";
            EXPECT_EQ (rig.log.take(), (c.expected > 0 ? "summary, " : "") + juce::String ("link, summary, layout, ") + popup)
                << context;
        }
}

TEST (RoundRobinRow, ChoosingTheCurrentCombineModeAgainChangesNothing)
{
    RoundRobinRowRig rig;
    auto& c = rig.controls;
    // Independent twice: no refresh, no layout.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ (rig.log.click (c.independentButton), "");
        EXPECT_EQ (c.roundRobinVelocityCombineMode, 0);
        EXPECT_EQ (fill (c.independentButton), segmentOn);
    }
    // Linked twice: the second only opens the popup again.
    rig.settings.velocityLayerValues = "100";
    EXPECT_EQ (rig.log.click (c.linkedButton), "link, summary, layout, show setup");
    EXPECT_EQ (rig.log.click (c.linkedButton), "show setup");
    // Back to Independent once, then nothing.
    EXPECT_EQ (rig.log.click (c.independentButton), "link, summary, layout");
    EXPECT_EQ (c.roundRobinVelocityCombineMode, 0);
    EXPECT_EQ (fill (c.independentButton), segmentOn);
    EXPECT_EQ (fill (c.linkedButton), segmentOff);
    EXPECT_EQ (rig.log.click (c.independentButton), "");
}

TEST (RoundRobinRow, TheSwitchAndThePopupButtonsOpenAndCloseByMode)
{
    RoundRobinRowRig rig;
    auto& c = rig.controls;
    // Off: the popup buttons do nothing.
    c.setupButton.triggerClick();
    EXPECT_EQ (rig.log.click (c.realRoundRobinButton), "");
    EXPECT_EQ (c.roundRobinMode, 0);

    EXPECT_EQ (rig.log.click (c.roundRobinToggle), "switched on, buttons, link, summary, layout");

    // The real popup takes mode 1 and closes the setup popup, ending its learn.
    c.realRoundRobinButton.triggerClick();
    pump();
    EXPECT_EQ (c.roundRobinMode, 1);
    EXPECT_EQ (rig.log.take(), "end learn, close setup, buttons, summary, show real");
    // Same mode again: nothing to close.
    EXPECT_EQ (rig.log.click (c.realRoundRobinButton), "buttons, summary, show real");
    c.setupButton.triggerClick();
    pump();
    EXPECT_EQ (c.roundRobinMode, 0);
    EXPECT_EQ (rig.log.take(), "close real, buttons, summary, show setup");

    // Off: both popups close and a learn ends.
    c.roundRobinToggle.triggerClick();
    pump();
    EXPECT_FALSE (c.roundRobinToggle.getToggleState());
    EXPECT_EQ (rig.log.take(), "end learn, close setup, close real, switched off, buttons, link, summary, layout");
}

TEST (RoundRobinRow, TheHintFollowsTheLinkState)
{
    RoundRobinRowRig rig;
    auto& c = rig.controls;
    RoundRobinLinkState warning;
    warning.shown = true;
    warning.linkedSelected = true;
    warning.infoText = "Assign a CC/parameter";
    warning.infoIsWarning = true;
    warning.setsRoundRobinCaption = true;
    rig.row.showLinkState (warning, false);
    EXPECT_TRUE (c.linkInfoLabel.isVisible());
    EXPECT_EQ (c.independentButton.getButtonText(), "Indep.");
    EXPECT_EQ (c.linkedButton.getButtonText(), "Linked");
    EXPECT_EQ (c.linkInfoLabel.findColour (juce::Label::textColourId), juce::Colour (roundRobinLinkWarningArgb));
    EXPECT_EQ (fill (c.linkedButton), segmentOn);
    // Linked empties the switch's caption.
    EXPECT_EQ (c.randomizeCaption.getText(), "");

    rig.row.showLinkState (RoundRobinLinkState {}, false);
    for (auto* comp : { (juce::Component*) &c.independentButton, (juce::Component*) &c.linkedButton,
                        (juce::Component*) &c.linkInfoLabel })
        EXPECT_FALSE (comp->isVisible());
    EXPECT_EQ (c.linkInfoLabel.getText(), "");
}
