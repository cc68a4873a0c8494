#pragma once

#include "autosampler/panel/AutosamplerTheme.h"
#include "autosampler/panel/ChooserOverlayButton.h"
#include "autosampler/panel/PluginEditorWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The handlers of the panel's plug-in area: both instrument choosers and
// their Load buttons, "Second Layer", the "UI 50%" toggle, the scan-area
// buttons and the plug-in search field. The layer-1 controls live here; the
// layer-2 ones are the panel's, reached through the pointers below. While a
// run holds the instrument every handler that would load, unload or reopen
// it refuses and says why. Message thread only.
class PluginControlHandlers
{
public:
    PluginControlHandlers (AutosamplerRuntime& runtime, PluginEditorWindows& editorWindows);

    // ---- seams the owner fills ----
    std::function<void()> unloadPlugin, refreshPluginChooserLists, updateLoadPluginButton, refreshSourceModeUi;
    // Lays the panel out again and repaints it.
    std::function<void()> layoutPanel;
    // The identifier string of the instrument a layer-1 chooser item stood
    // for when the chooser was filled (ids are catalog positions, which a
    // rebuild shifts); empty when the item names none.
    std::function<juce::String (int itemId)> layer1ItemIdentifier;
    // Loads the instrument with this identifier string.
    std::function<void (const juce::String& identifier)> loadSelectedPlugin;
    // The "Load Plugin" click: loads the chooser's item again.
    std::function<void()> reloadSelectedPlugin;
    // Layer 2: unloading, loading the chooser's item, and the load buttons' looks.
    std::function<void()> unloadLayer2Plugin, loadSelectedPluginLayer2, updateLoadButtonState;
    // "Second Layer" was switched (the toggle shows the new state): the
    // owner's refresh chain (availability, load buttons, controls, layout).
    std::function<void()> secondLayerSwitched;
    // True while a capture, calibration, noise-floor or hardware test run
    // holds the instrument.
    std::function<bool()> runHoldsInstrument;
    std::function<void (const juce::String&)> showStatus;
    // The component holding the keyboard focus now (default: JUCE's).
    std::function<juce::Component*()> focusedComponent;

    // The panel's layer-2 controls and search buttons.
    juce::ComboBox* layer2Chooser = nullptr;
    juce::Button* loadLayer2Button = nullptr;
    juce::Component* layer1SearchButton = nullptr;
    juce::Component* layer2SearchButton = nullptr;

    // ---- the handlers ----
    void layer1ChooserChanged();
    void layer2ChooserChanged();
    void loadButtonClicked();
    void loadLayer2ButtonClicked();
    void secondLayerClicked (juce::Button& toggle);
    void pluginUiHalfClicked();
    void scanAreaButtonClicked();
    void collapseScanPanelClicked();
    void closePluginSearchField();
    // Closes an open search; otherwise opens it over layer 0's or layer 1's
    // list with that list's filter and gives it the keyboard focus.
    void togglePluginSearch (int layer);
    // The field's text becomes the filter of the list it serves.
    void searchTextChanged();
    // After the field lost the focus: posts one check that closes the search
    // unless the focus went to a component that keeps it open.
    void searchFocusLost();
    // The field, its close button, the search buttons and both choosers (or
    // anything inside the field or a chooser) keep the search open.
    bool keepsPluginSearchOpen (const juce::Component* focused) const;
    // The close button shows with the open field, its tooltip saying whether
    // closing also clears a filter.
    void updateSearchCloseButtons();
    // While the search is open: the field beside the search button that
    // opened it, its close button inside the field's right end.
    void placeSearchField();

    // Shows the refusal and answers true while a run holds the instrument.
    bool refuseWhileRunHoldsInstrument();
    bool runActive() const { return runHoldsInstrument && runHoldsInstrument(); }

    AutosamplerRuntime& runtime;
    PluginEditorWindows& editorWindows;
    juce::ComboBox layer1Chooser;
    juce::TextButton loadButton { "Load" };
    juce::ToggleButton pluginUiHalfToggle { "UI 50%" };
    juce::TextButton scanAreaButton { "Plugin scan..." };
    juce::DrawableButton collapseScanPanelButton { "Collapse plugin scan panel", juce::DrawableButton::ImageFitted };
    juce::TextEditor pluginSearchField;
    ClearIconTextButton pluginSearchCloseButton;
    // The transparent buttons over both instrument choosers and the four
    // effect choosers; a click over a chooser opens its chooser.
    ChooserOverlayButton layer1ChooserButton, layer2ChooserButton;
    std::array<ChooserOverlayButton, 4> fxChooserButtons;

    bool chooserUpdateInProgress = false;
    bool pluginScanSectionVisible = false;
    bool pluginSearchFieldOpen = false;
    bool pluginSearchTargetsLayer2 = false;
    // Set when the user chose "No Plugin" in that chooser.
    bool pluginChooserNoneChosen = false, layer2ChooserNoneChosen = false;
    juce::String layer1SearchFilter, layer2SearchFilter;

    // "Hide plugin scan" while the scan panel shows, else "Plugin scan...".
    void setScanAreaButtonText();

private:
    // The shared steps of both choosers' change handlers.
    void chooserChanged (juce::ComboBox& chooser, bool layer2);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginControlHandlers)
    JUCE_DECLARE_NON_COPYABLE (PluginControlHandlers)
};
