// The panel's capture option rows against the split rows, and the effect-chain
// popup's layout and route buttons.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/FxChainPopupLayout.h"

void AutosamplerComponent::wireCaptureOptionRows()
{
    captureOptionRows.state = [this]
    {
        // A snapshot built afresh on each call. The four values are loaded one after another, so
        // they are not read as one atomic unit.
        SplitCaptureState s;
        s.easyWorkflowMode = runtime.easyWorkflowMode.load();
        s.sourceIsHardwareMode = runtime.sourceIsHardwareMode.load();
        s.secondLayerOn = runtime.pluginInstrumentLayerEnabled.load();
        s.dualLayerPlayMode = runtime.dualLayerPlayMode.load();
        return s;
    };
    captureOptionRows.loopRenderMode = [this] { return loopRenderMode; };
    captureOptionRows.updateLoopAlgorithmButtons = [this] { updateLoopAlgorithmButtons(); };
    captureOptionRows.fitOpenFxChainPopup = [this]
    {
        // The hook can be called while the popup is closed; then there is nothing to fit. When
        // open, the popup is refitted before the route buttons are restyled.
        if (fxChainPopup.fxChainPopup == nullptr)
            return;
        fxChainPopup.fitOpenPopupToRows();
        updateFxSlotLayerRouteButtons();
    };
    fxChainPopup.layoutFxChainPopup = [this] { layoutFxChainPopup(); };
    fxChainPopup.updateFxSlotLayerRouteButtons = [this] { updateFxSlotLayerRouteButtons(); };
}

void AutosamplerComponent::updateSplitCaptureRows()
{
    captureOptionRows.updateSplitCaptureRows();
}

void AutosamplerComponent::updateMonoCaptureControls()
{
    captureOptionRows.updateMonoCaptureControls();
}

void AutosamplerComponent::updateFxSlotLayerRouteButtons()
{
    styleFxSlotLayerRouteButtons (fxChainPopup, runtime.fxSlotLayerRoutes);
}

void AutosamplerComponent::layoutFxChainPopup()
{
    // One chooser button per effect slot, in slot order, handed over as base-class pointers for
    // the layout function to place.
    std::array<juce::Component*, EffectSlots::slotCount> overlays {};
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        overlays[(size_t)slot] = &pluginControls.fxChooserButtons[(size_t)slot];
    // Counts as dual only in the Expert workflow with the second layer on; the Easy workflow gives
    // false even if the layer flag is still set.
    const bool dual = ! runtime.easyWorkflowMode.load() && runtime.pluginInstrumentLayerEnabled.load();
    layoutFxChainPopupContent (fxChainPopup, overlays, autoLookAndFeel.uiScale, dual);
}
