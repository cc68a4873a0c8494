// The panel's note step, middle C, sustain and velocity controls, the
// round-robin row with the capture options, and the file naming, release
// tail and loop detection: their hooks into the panel's refreshers.
#include "autosampler/panel/AutosamplerComponent.h"

#include "looks/ThemePalette.h"

void AutosamplerComponent::wireNotePlanAndOptions()
{
    // The text fields hand the keys back to whoever plays notes from them:
    // the nearest showing parent that takes the keyboard focus.
    const auto focusPanel = [this]
    {
        // The search starts at the panel itself and climbs through its parents. If none of them
        // both wants the focus and is showing, the focus stays where it is.
        for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
            if (c->getWantsKeyboardFocus() && c->isShowing())
            {
                c->grabKeyboardFocus();
                return;
            }
    };
    // One callable that is assigned to the three control groups below, so they refresh the capture
    // summary the same way.
    const auto summary = [this] { updateCaptureSummary(); };

    notePlan.updateCaptureSummary = summary;
    notePlan.updateRoundRobinLinkControls = [this] { updateRoundRobinLinkControls(); };
    notePlan.repaintPanel = [this] { repaint(); };
    notePlan.layoutPanel = [this] { layoutPanel(); };
    notePlan.focusPanel = focusPanel;
    // Read from the runtime at the time of the call rather than captured here, so a split note
    // changed later is seen.
    notePlan.splitNote = [this] { return runtime.dualLayerSplitMidi.load(); };
    notePlan.easyWorkflowMode = [this] { return runtime.easyWorkflowMode.load(); };
    notePlan.configure();
    notePlan.addTo (*this);

    // The hooks are assigned before configure() in each group, so they are already in place for
    // anything configure() triggers.
    roundRobinRow.updateCaptureSummary = summary;
    roundRobinRow.updateRoundRobinLinkControls = [this] { updateRoundRobinLinkControls(); };
    roundRobinRow.layoutPanel = [this] { layoutPanel(); };
    roundRobinRow.planSettings = [this] { return captureSettings(); };
    roundRobinRow.roundRobinSwitched = [this] (bool on) { notePreviews.roundRobinEnabled = on; };
    roundRobinRow.repreparePluginsForCaptureChannelLayout = [this]
    {
        // The mono flag is stored before the plug-ins are re-prepared, since that step works from
        // the runtime. It is stored even when repreparePluginsForCaptureChannelLayout returns
        // early, for example during a run.
        runtime.pluginOfflineMono = options.monoToggle.getToggleState();
        repreparePluginsForCaptureChannelLayout();
    };
    roundRobinRow.updateRoundRobinSetupButtons = [this] { roundRobinPopups.updateRoundRobinSetupButtons(); };
    roundRobinRow.endRoundRobinLearn = [this] { roundRobinPopups.endRoundRobinLearn(); };
    roundRobinRow.showRoundRobinPopup = [this] { roundRobinPopups.showRoundRobinPopup(); };
    roundRobinRow.showRoundRobinRealPopup = [this] { roundRobinPopups.showRoundRobinRealPopup(); };
    roundRobinRow.closeRoundRobinSetupWindow = [this] { roundRobinPopups.closeRoundRobinSetup(); };
    roundRobinRow.closeRealRoundRobinWindow = [this] { roundRobinPopups.closeRealRoundRobinPopup(); };
    roundRobinRow.configure();

    namingTailLoop.updateCaptureSummary = summary;
    namingTailLoop.updateLoopAlgorithmButtons = [this] { updateLoopAlgorithmButtons(); };
    namingTailLoop.updateSustainAndTailControls = [this] { updateSustainAndTailControls(); };
    namingTailLoop.focusPanel = focusPanel;
    namingTailLoop.configure();
    namingTailLoop.addTo (*this);
}

void AutosamplerComponent::applyMiddleCConvention()
{
    notePlan.applyMiddleCConvention();
}

void AutosamplerComponent::applyReleaseTailMode()
{
    namingTailLoop.applyReleaseTailMode();
}

void AutosamplerComponent::updateRoundRobinLinkControls()
{
    // The link description is derived from the current capture settings on each call, so it has to
    // be refreshed after a change to them.
    roundRobinRow.showLinkState (describeRoundRobinLink (captureSettings()), darkThemeEnabled);
}
