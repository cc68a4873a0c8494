#pragma once

#include "autosampler/AutosamplerTheme.h"
#include "autosampler/PluginEditorWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The handlers of the panel's plug-in area: the layer-1 chooser, the
// "UI 50%" toggle, the scan-area buttons and the search field's close. The
// controls live here until the panel takes them over. Message thread only.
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

    // ---- the handlers ----
    void layer1ChooserChanged();
    void pluginUiHalfClicked();
    void scanAreaButtonClicked();
    void collapseScanPanelClicked();
    void closePluginSearchField();

    AutosamplerRuntime& runtime;
    PluginEditorWindows& editorWindows;
    juce::ComboBox layer1Chooser;
    juce::TextButton loadButton { "Load" };
    juce::ToggleButton pluginUiHalfToggle { "UI 50%" };
    juce::TextButton scanAreaButton { "Plugin scan..." };
    juce::DrawableButton collapseScanPanelButton { "Collapse plugin scan panel", juce::DrawableButton::ImageFitted };
    juce::TextEditor pluginSearchField;
    ClearIconTextButton pluginSearchCloseButton;

    bool chooserUpdateInProgress = false;
    bool pluginScanSectionVisible = false;
    bool pluginSearchFieldOpen = false;
    bool pluginSearchTargetsLayer2 = false;
    juce::String layer1SearchFilter, layer2SearchFilter;

    // "Hide plugin scan" while the scan panel shows, else "Plugin scan...".
    void setScanAreaButtonText();

private:

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginControlHandlers)
    JUCE_DECLARE_NON_COPYABLE (PluginControlHandlers)
};
