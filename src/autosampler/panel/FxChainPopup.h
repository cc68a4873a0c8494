#pragma once

#include "autosampler/panel/EffectSlots.h"
#include "pluginhost/PluginTypes.h"
#include "autosampler/panel/RrPopupWindow.h"
#include "autosampler/panel/RunLockSeam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The FX chain popup's content: it only paints its background; the rows on
// it belong to FxChainPopup.
class FxPopupContentPanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};

// The popup's content width for the panel's UI scale (1.0 .. 1.25): wider
// with the route buttons of two layers (Expert mode with "Second Layer" on).
int fxChainPopupContentWidth (float uiScale, bool easyWorkflowMode, bool secondLayerOn);
// The width of a slot's "Up" and "Dn" buttons at scale 1: their bold text
// needs 16 px of the 8 px narrower text box (20 at 125 %).
constexpr int fxMoveButtonWidth = 28;
constexpr int fxChainPopupContentHeight = 304;

// What one slot row shows while the popup is open or closed.
struct FxSlotRowState
{
    bool rowVisible = false;    // label, Up, Dn, chooser, search, Load, Show UI
    bool routesVisible = false; // L1, L2, Both
    bool upEnabled = false, downEnabled = false, showUiEnabled = false;
};
FxSlotRowState describeFxSlotRow (int slot, bool popupOpen, bool easyWorkflowMode, bool secondLayerOn, bool slotOccupied);

// The "FX Chain..." button's tooltip.
juce::String fxChainButtonTooltip (bool instrumentRendersInProcess);

// An effect's editor window; its close empties the entry that holds it
// (found afresh: a swap moves windows between slots).
class FxDocWindow : public juce::DocumentWindow
{
public:
    using Entries = std::array<std::unique_ptr<juce::DocumentWindow>, EffectSlots::slotCount>;
    FxDocWindow (const juce::String& title, Entries& entries);
    ~FxDocWindow() override;
    void closeButtonPressed() override;
    // Empties the entry holding `window`, which deletes it.
    static void retire (Entries& entries, const juce::DocumentWindow* window);

private:
    Entries& entries;
};

// The floating FX chain setup: four slot rows over the effect slots, the
// effect format switches, a hint and the rescan button, each effect's editor
// beside it. Message thread only.
class FxChainPopup
{
public:
    explicit FxChainPopup (EffectSlots& slots);
    ~FxChainPopup();

    // ---- seams the owner fills ----
    std::function<float()> uiScale;                 // 1.0 .. 1.25
    std::function<bool()> easyWorkflowMode, secondLayerOn, sourceIsHardwareMode;
    std::function<bool()> instrumentRendersInProcess; // loaded, not isolated
    std::function<bool()> pluginScanInProgress;
    // Rebuilds the catalog with the panel's instrument list and quarantine.
    std::function<void()> rebuildPluginCatalogs;
    // Turns the scan row's "FX" box on (and "Instruments" when neither is),
    // shows the scan area and starts a scan.
    std::function<void()> scanPluginsWithFx;
    // Later refreshers, standing in until the panel has them.
    std::function<void()> dismissOpenCallOuts, layoutFxChainPopup, updateFxChainButtonColours, updateFxSlotLayerRouteButtons;
    // The look the popup's controls are drawn with (the panel's), installed
    // on the content when the popup opens; the theme's changes reach an open
    // popup through `lookChanged`.
    juce::LookAndFeel* contentLook = nullptr;
    void lookChanged();
    std::function<void (const juce::String&)> showProgress; // the scan row's progress label
    // A capture, calibration or noise-floor run renders through the chain:
    // while it is active the slot choosers, "Load", Up / Dn and the routes
    // are disabled and refuse with `fxChangeRefusedText`.
    RunLockSeam runLock;
    static constexpr const char* fxChangeRefusedText = "The FX chain stays as it is until the capture or measurement "
                                                       "has finished.";

    // ---- the calls ----
    void showFxChainPopup();
    void closeFxChainPopup();
    void updateFxChainButtonTooltip();
    void applyFxPopupColours();
    // The effect's editor: its own, a CLAP plug-in's GUI, else JUCE's generic
    // one for its parameters; with none of these no window opens and the
    // progress line says so (`cannotShowControlsText`).
    void showPluginWindowFx (int slot);
    static juce::String cannotShowControlsText (int slot);
    void scanFxPlugins();
    // An open window takes the width its slot rows need now (workflow,
    // "Second Layer", UI scale), centred again, and lays them out; a closed
    // one is left alone.
    void fitOpenPopupToRows();

    struct SlotRow
    {
        juce::Label label;
        juce::TextButton up { "Up" }, down { "Dn" }, search { "Search" }, load { "Load" }, showUi { "Show UI" };
        juce::TextButton l1 { "L1" }, l2 { "L2" }, both { "Both" };
    };

    EffectSlots& slots;
    juce::TextButton fxChainButton { "FX Chain..." };
    FxPopupContentPanel fxPopupContentPanel;
    juce::Label hintLabel;
    juce::TextButton scanFxButton { "Rescan via Plugin Scan..." };
    juce::ToggleButton vst3Switch { "VST3" }, auSwitch { "AU" }, clapSwitch { "CLAP" };
    std::array<SlotRow, EffectSlots::slotCount> rows;
    std::unique_ptr<RrPopupWindow> fxChainPopup;

private:
    void showClapEffectWindow (int slot, juce::AudioPluginInstance& effect, ph::IPlugin& clap);
    void sizeContentAndWindow();
    void layoutRows();
    void formatSwitchClicked (juce::ToggleButton& clicked);
    void setRoute (int slot, int route);
    void slotChooserChanged (int slot);
    bool refusedDuringRun() const { return runLock.refuses (fxChangeRefusedText); }

    JUCE_DECLARE_WEAK_REFERENCEABLE (FxChainPopup)
    JUCE_DECLARE_NON_COPYABLE (FxChainPopup)
};
