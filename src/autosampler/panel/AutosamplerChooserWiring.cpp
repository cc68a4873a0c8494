// The plug-in rows of the panel: both instrument choosers with their overlay
// buttons, search and Load buttons, "Second Layer", the format, scan and host
// switches and the four layer mix faders. The handlers are
// PluginControlHandlers'; this file connects them to the panel.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PanelControlKit.h"

namespace
{
constexpr const char* layer1ChooserTooltip
    = "Scanned instruments in the list. Changing the selection loads that instrument; use Load Plugin to force a "
      "reload of the current choice.";
constexpr const char* layer2ChooserTooltip
    = "Second instrument when dual-layer mode is on. Same behavior as layer 1: changing the selection loads that "
      "instrument when Load (layer 2) is available.";
constexpr const char* loadTooltip = "Load the selected instrument into the host. Choosing an entry in the list already "
                                    "loads it; use this if you want an explicit reload.";
constexpr const char* loadLayer2Tooltip = "Load the selected instrument for layer 2 (in-process VST3/AU only).";
constexpr const char* showUiTooltip = "Open or focus the instrument editor window.";
constexpr const char* showLayer2UiTooltip = "Open or focus the layer 2 instrument editor.";
constexpr const char* scanTooltip = "Scans configured folders for new or updated plugin bundles (incremental). "
                                    "Shift+click Scan to queue all plugin files again (full candidate pass).";
constexpr const char* minimalAuTooltip
    = "Less host-driven resizing for all Audio Units - often helps with Roland/jitter or white margins. If an AU "
      "window stays blank, turn this off.";
constexpr const char* gainTooltip = "Layer %d level (0-200%%): linear gain after the synth. Dual: both layers receive "
                                    "the same MIDI velocity; balance with these faders.";
constexpr const char* panTooltip
    = "Layer %d stereo pan (-100%% left to +100%% right). Applied after the synth, before summing layers.";

juce::String layerText (const char* format, int layer)
{
    return juce::String::formatted (format, layer);
}

// A switch's text and tick colours; the disabled tick only where given.
void switchColours (std::initializer_list<juce::ToggleButton*> toggles, juce::uint32 text, juce::uint32 tick,
                    juce::uint32 disabledTick = 0)
{
    for (auto* toggle : toggles)
    {
        setColours (*toggle, { { juce::ToggleButton::textColourId, juce::Colour (text) },
                               { juce::ToggleButton::tickColourId, juce::Colour (tick) } });
        if (disabledTick != 0)
            setColourOf (*toggle, juce::ToggleButton::tickDisabledColourId, juce::Colour (disabledTick));
    }
}
} // namespace

void AutosamplerComponent::wirePluginChoosersAndSwitches()
{
    auto& c = pluginControls;
    auto& l = pluginLayers;

    // A run holds the instrument: its choosers, Load buttons and reloading
    // switches refuse, and so does the load behind them.
    c.runHoldsInstrument = [this] { return isCaptureOrMeasurementRunning(); };
    c.showStatus = [this] (const juce::String& text) { showStatus (text); };
    loader.runHoldsInstrument = c.runHoldsInstrument;

    // The choosers, shown only: a click over one opens its chooser.
    c.layer1Chooser.setTextWhenNothingSelected ("Choose Plugin");
    c.layer1Chooser.setTooltip (layer1ChooserTooltip);
    l.layer2Chooser.setTextWhenNothingSelected ("Choose Layer 2 Plugin");
    l.layer2Chooser.setTooltip (layer2ChooserTooltip);
    l.layer2Chooser.onChange = [this] { pluginControls.layer2ChooserChanged(); };
    c.layer2Chooser = &l.layer2Chooser;
    c.loadLayer2Button = &l.layer2LoadButton;
    c.unloadLayer2Plugin = [this] { loader.unloadLayer2Plugin(); };
    c.updateLoadButtonState = [this] { updateLoadPluginButton(); };
    c.layer1ChooserButton.attachTo (c.layer1Chooser);
    c.layer1ChooserButton.onClick = [this] { openInstrumentChooserCallout (0); };
    c.layer2ChooserButton.attachTo (l.layer2Chooser);
    c.layer2ChooserButton.onClick = [this] { openInstrumentChooserCallout (1); };
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        c.fxChooserButtons[(size_t)slot].attachTo (effectSlots.fxSlotChoosers[(size_t)slot]);
        c.fxChooserButtons[(size_t)slot].onClick = [this, slot] { openFxChooserCallout (slot); };
    }

    // Load and Show UI.
    c.loadButton.setButtonText ("Load Plugin");
    c.loadButton.setTooltip (loadTooltip);
    c.reloadSelectedPlugin = [this] { loader.loadSelectedPlugin (pluginControls.layer1Chooser.getSelectedId()); };
    l.layer2LoadButton.setTooltip (loadLayer2Tooltip);
    l.layer2LoadButton.onClick = [this] { pluginControls.loadLayer2ButtonClicked(); };
    l.layer1ShowUiButton.setTooltip (showUiTooltip);
    l.layer2ShowUiButton.setTooltip (showLayer2UiTooltip);
    l.layer2ShowUiButton.setEnabled (false);

    // The search over either list.
    c.layer1SearchButton = &l.layer1SearchButton;
    c.layer2SearchButton = &l.layer2SearchButton;
    l.layer1SearchButton.onClick = [this] { pluginControls.togglePluginSearch (0); };
    l.layer2SearchButton.onClick = [this] { pluginControls.togglePluginSearch (1); };

    // "Second Layer".
    l.secondLayerToggle.setToggleState (false, juce::dontSendNotification);
    l.secondLayerToggle.onClick = [this] { pluginControls.secondLayerClicked (pluginLayers.secondLayerToggle); };
    c.secondLayerSwitched = [this]
    {
        runtime.pluginInstrumentLayerEnabled = pluginLayers.secondLayerToggle.getToggleState();
        refreshVisibility();
        updateLoadPluginButton();
        refreshPluginControls();
        updateCaptureSummary();
        layoutPanel();
    };

    // The instrument list's format filters: one shown format stays on. No
    // Audio Units exist here, so "AU" never shows and never counts.
    for (auto* filter : { &l.filterVst3, &l.filterAu, &l.filterClap, &l.filterVst2 })
        filter->onClick = [this, filter] { guardChooserFormatFilters (*filter); };
    l.filterAu.setVisible (false);
    l.filterVst2.setToggleState (false, juce::dontSendNotification);
    l.filterVst2.setEnabled (false);
    l.filterVst2.setVisible (false);
    hostFlags.experimentalVst3LoadGate = true;

    // The scan row's switches, saved with every click by the row itself.
    scanRow.scanButton.setTooltip (scanTooltip);
    scanRow.instrumentsBox.setTooltip ("Include software instruments in Plugin Scan results.");
    scanRow.fxBox.setTooltip ("Include audio effects in Plugin Scan results (fills the FX chain list).");
    scanRow.vst3Box.setTooltip ("Include VST3 bundles when scanning plugin folders.");
    scanRow.auBox.setTooltip ("Include Audio Unit (.component) bundles when scanning.");
    scanRow.clapBox.setTooltip ("Include CLAP plugins when scanning.");

    auto& vst2Scan = scanRow.vst2Box;
    vst2Scan.setToggleState (false, juce::dontSendNotification);
    vst2Scan.setEnabled (false);
    vst2Scan.setVisible (false);
    vst2Scan.setTooltip ("Legacy VST2 scan is disabled in this build.");

    // The switches' colours as built; the theme pass recolours them.
    switchColours ({ &l.filterVst3, &l.filterAu, &l.filterClap, &l.filterVst2, &scanRow.vst3Box, &scanRow.auBox,
                     &scanRow.clapBox, &scanRow.vst2Box, &l.minimalAuToggle },
                   0xff1a1a18, 0xff1c5fa8, 0xff6f6f76);
    switchColours ({ &fxChainPopup.vst3Switch, &fxChainPopup.auSwitch, &fxChainPopup.clapSwitch }, 0xff5a5955, 0xff2872cc);
    switchColours ({ &scanRow.instrumentsBox, &scanRow.fxBox }, 0xff1a1a18, 0xff1c5fa8);

    // Host switches.
    l.minimalAuToggle.setTooltip (minimalAuTooltip);
    l.minimalAuToggle.onClick = [this]
    {
        editorWindows.minimalAuHostUi = pluginLayers.minimalAuToggle.getToggleState();
        hostFlags.minimalAuHostUiForAll = editorWindows.minimalAuHostUi;
        savePluginHostFlags();
    };

    // The layer mix: each fader returns to unity or centre on a double- or
    // Alt-click and ignores the wheel; any change copies all four.
    for (auto [slider, layer, gain] : { std::tuple { &l.layer1LevelSlider, 1, true }, std::tuple { &l.layer2LevelSlider, 2, true },
                                        std::tuple { &l.layer1PanSlider, 1, false }, std::tuple { &l.layer2PanSlider, 2, false } })
    {
        slider->setRange (gain ? 0.0 : -1.0, gain ? 2.0 : 1.0, 0.01);
        slider->setValue (gain ? 1.0 : 0.0, juce::dontSendNotification);
        slider->setDoubleClickReturnValue (true, gain ? 1.0 : 0.0);
        slider->setScrollWheelEnabled (false);
        slider->setTooltip (layerText (gain ? gainTooltip : panTooltip, layer));
        slider->onValueChange = [this] { copyLayerMixValues(); };
    }
    copyLayerMixValues();
}

void AutosamplerComponent::copyLayerMixValues()
{
    auto& l = pluginLayers;
    runtime.layer1Level.store ((float)l.layer1LevelSlider.getValue(), std::memory_order_relaxed);
    runtime.layer2Level.store ((float)l.layer2LevelSlider.getValue(), std::memory_order_relaxed);
    runtime.layer1Pan.store ((float)l.layer1PanSlider.getValue(), std::memory_order_relaxed);
    runtime.layer2Pan.store ((float)l.layer2PanSlider.getValue(), std::memory_order_relaxed);
}

void AutosamplerComponent::guardChooserFormatFilters (juce::ToggleButton& clicked)
{
    auto& l = pluginLayers;
    panel_kit::keepOneSwitchOn (clicked, { &l.filterVst3, l.filterAu.isVisible() ? &l.filterAu : nullptr, &l.filterClap });
    refreshPluginChooserLists();
}

void AutosamplerComponent::followRunForPluginControls()
{
    // The controls show a run's start and end on the next tick; the handlers
    // refuse meanwhile. The plug-in rows are refreshed from other paths too
    // (a run's end refreshes them itself), so the run lock keeps its own record.
    const bool running = isCaptureOrMeasurementRunning();
    if (running != pluginControlsShowRun)
    {
        pluginControlsShowRun = running;
        refreshPluginControls();
    }
    if (running != runLockShowsRun)
    {
        runLockShowsRun = running;
        updateRunLockedControls();
    }
}
