// The scan area's buttons, the source and workflow switches, and the refresh
// that brings the controls in line with the source, the workflow and the
// scan area.
#include "autosampler/AutosamplerComponent.h"

#include "app/ThemePalette.h"
#include "autosampler/SegmentButtonStyle.h"

namespace
{
// Alpha is kept in steps of 1/255.
void setAlphaIfChanged (juce::Component& c, float alpha)
{
    if (std::abs (c.getAlpha() - alpha) > 0.5f / 255.0f)
        c.setAlpha (alpha);
}
} // namespace

void AutosamplerComponent::configureScanAndSourceSwitches()
{
    auto& toggle = pluginControls.scanAreaButton;
    toggle.setTooltip ("Show or hide the plugin scan area (paths, scan-format switches beside Skip, scan buttons, "
                       "quarantine). The switches above \"Choose Plugin\" only narrow the instrument list; the "
                       "scan-row switches choose which bundle types are scanned on disk. \"Plugin scan...\" opens "
                       "downward; \"Hide plugin scan\" collapses like Close inside the panel.");
    auto& collapse = pluginControls.collapseScanPanelButton;
    collapse.setTooltip ("Collapse the plugin scan panel (same as the triangle control above).");
    collapse.setWantsKeyboardFocus (false);
    collapse.setTitle ("Collapse plugin scan panel");
    collapse.setEdgeIndent (2);

    // The states show by colour only: a click never toggles these.
    for (auto* b : { &header.hardwareSourceButton, &header.pluginSourceButton, &header.easyButton, &header.expertButton })
        b->setClickingTogglesState (false);
    header.hardwareSourceButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    header.pluginSourceButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    header.easyButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    header.expertButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
}

void AutosamplerComponent::syncSourceButtonsWithRun()
{
    const bool free = ! isCaptureOrMeasurementRunning();
    header.hardwareSourceButton.setEnabled (free);
    header.pluginSourceButton.setEnabled (free);
}

void AutosamplerComponent::refreshSourceModeUi()
{
    const bool easy = runtime.easyWorkflowMode.load();
    const bool hardwareSource = runtime.sourceIsHardwareMode.load();

    // With the hardware source the plug-in search closes and stays closed.
    if (hardwareSource && pluginControls.pluginSearchFieldOpen)
        pluginControls.closePluginSearchField();
    refreshVisibility();
    pluginControls.collapseScanPanelButton.setVisible (pluginControls.pluginScanSectionVisible && ! hardwareSource);
    // The round-robin hint follows the mode's link state.
    updateRoundRobinLinkControls();

    // Easy mode always captures with a short tail.
    options.fadeCaption.setText (easy ? "Release tail" : "Fade", juce::dontSendNotification);
    if (easy)
    {
        if (! options.shortTailButton.getToggleState())
        {
            options.shortTailButton.setToggleState (true, juce::dontSendNotification);
            options.trueZeroButton.setToggleState (false, juce::dontSendNotification);
        }
        setAlphaIfChanged (options.fadeCaption, 1.0f);
        setAlphaIfChanged (options.releaseFadeSlider, 1.0f);
        options.releaseFadeSlider.setEnabled (true);
        options.releaseFadeSlider.setTooltip (easyFadeTooltip);
    }
    else
    {
        options.extendedGapToggle.setVisible (! hardwareSource);
    }

    // Plug-in capture mono means nothing with the hardware source.
    options.monoToggle.setVisible (! hardwareSource);
    if (hardwareSource && options.monoToggle.getToggleState())
    {
        options.monoToggle.setToggleState (false, juce::dontSendNotification);
        runtime.pluginOfflineMono = false;
    }

    auto& hide = scanRow.quarantineSelectedButton;
    if (hide.getButtonText() != "Hide Plugins")
    {
        hide.setButtonText ("Hide Plugins");
        hide.repaint();
    }
    hide.setTooltip ("Opens a list of all scanned plugins. Tick one or more entries, then Move to quarantine to remove "
                     "them from the instrument list (nothing is uninstalled). Restore from the Quarantine window.");

    // The scan close cross is drawn in the workflow's colours; the dark
    // palette's control colours depend on which controls show.
    applyPanelThemeAccents();
    // The chooser overlays follow the choosers, the source and "Second Layer".
    updateChooserOverlayButtons();
    if (darkThemeEnabled)
    {
        applyControlThemeColours();
        sendLookAndFeelChange();
    }

    updateLoadPluginButton();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        updateFxSlotControls (slot);
    styleStateButtons();
    if (easy)
        updateSustainAndTailControls();
    else
        applyReleaseTailMode();
}
