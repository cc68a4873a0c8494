/*
 * Connects the plug-in area's controls to handlers that change the flags kept here and then call
 * back into the owner. Handlers update their own state first and ask for refreshes afterwards, so
 * the owner's callbacks see the new values. Callbacks that are not set are skipped. Reopening the
 * editor is the one step that is put off to a later message.
 */
#include "autosampler/PluginControlHandlers.h"

namespace
{
// The chooser item with this id stands for no plug-in: choosing it unloads the current one.
constexpr int placeholderItemId = 1;

void call (const std::function<void()>& f)
{
    if (f)
        f();
}

// Enabled itself and in every parent, as a click would find it.
bool enabledAllTheWay (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}
} // namespace

PluginControlHandlers::PluginControlHandlers (AutosamplerRuntime& runtimeToUse, PluginEditorWindows& windows)
    : runtime (runtimeToUse), editorWindows (windows)
{
    layer1Chooser.onChange = [this] { layer1ChooserChanged(); };
    // The button flips its state before onClick runs, so the handler reads the new value.
    pluginUiHalfToggle.setClickingTogglesState (true);
    pluginUiHalfToggle.onClick = [this]
    {
        editorWindows.pluginUiHalf = pluginUiHalfToggle.getToggleState();
        pluginUiHalfClicked();
    };
    scanAreaButton.onClick = [this] { scanAreaButtonClicked(); };
    collapseScanPanelButton.setTitle ("Collapse plugin scan panel");
    collapseScanPanelButton.setTooltip ("Collapse plugin scan panel");
    {
        // An upward chevron.
        juce::Path chevron;
        // The y axis points down, so the middle point at y = 4 is the tip above the two ends at y
        // = 9.
        chevron.startNewSubPath (2.0f, 9.0f);
        chevron.lineTo (7.0f, 4.0f);
        chevron.lineTo (12.0f, 9.0f);
        juce::DrawablePath image;
        image.setPath (chevron);
        image.setFill (juce::FillType());
        image.setStrokeFill (juce::Colour (0xff52525b));
        image.setStrokeType (juce::PathStrokeType (1.6f));
        collapseScanPanelButton.setImages (&image);
    }
    collapseScanPanelButton.onClick = [this] { collapseScanPanelClicked(); };
    pluginSearchCloseButton.onClick = [this] { closePluginSearchField(); };
    setScanAreaButtonText();
}

void PluginControlHandlers::layer1ChooserChanged()
{
    if (chooserUpdateInProgress)
        return;
    const auto id = layer1Chooser.getSelectedId();
    if (id == placeholderItemId)
    {
        // Keeps the handler from entering itself again if unloading changes the chooser. The flag
        // is lowered before the lists are refreshed.
        chooserUpdateInProgress = true;
        call (unloadPlugin);
        layer1Chooser.setSelectedId (0, juce::dontSendNotification);
        chooserUpdateInProgress = false;
        call (refreshPluginChooserLists);
        return;
    }
    // Runs before the test below, so a change it makes to the load button's enabled state already
    // counts.
    call (updateLoadPluginButton);
    // Choosing an item loads it at once, but only outside hardware mode and when the load button
    // could be clicked.
    if (! runtime.sourceIsHardwareMode.load() && enabledAllTheWay (loadButton) && loadSelectedPlugin)
    {
        // Resolved now, by what the item stood for when it was offered.
        const auto identifier = layer1ItemIdentifier ? layer1ItemIdentifier (id) : juce::String();
        if (identifier.isNotEmpty())
            loadSelectedPlugin (identifier);
    }
    // Comes after the load because closing the field refreshes the chooser lists, and the id must
    // be resolved before that.
    if (pluginSearchFieldOpen || pluginSearchField.getText().isNotEmpty())
        closePluginSearchField();
}

// Applies the new size by closing the editor and opening it again. Nothing happens without an open
// window or an instance, or for a CLAP plug-in.
void PluginControlHandlers::pluginUiHalfClicked()
{
    auto* instance = editorWindows.layer1Instance ? editorWindows.layer1Instance() : nullptr;
    if (editorWindows.pluginEditorWindow == nullptr || instance == nullptr
        || instance->getPluginDescription().pluginFormatName.equalsIgnoreCase ("CLAP"))
        return;
    editorWindows.deletePluginEditorWindow();
    // The new window opens from a later message, after the current click is finished. By then this
    // object or the instance may be gone, so the weak reference and the instance are both checked
    // again.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<PluginControlHandlers> (this)]
        {
            auto* self = weak.get();
            if (self != nullptr && self->editorWindows.layer1Instance && self->editorWindows.layer1Instance() != nullptr)
                self->editorWindows.showPluginWindow();
        });
}

void PluginControlHandlers::setScanAreaButtonText()
{
    const juce::String text = pluginScanSectionVisible ? "Hide plugin scan" : "Plugin scan...";
    if (scanAreaButton.getButtonText() != text)
    {
        scanAreaButton.setButtonText (text);
        scanAreaButton.repaint();
    }
}

void PluginControlHandlers::scanAreaButtonClicked()
{
    pluginScanSectionVisible = ! pluginScanSectionVisible;
    setScanAreaButtonText();
    call (refreshSourceModeUi);
    call (layoutPanel);
}

void PluginControlHandlers::collapseScanPanelClicked()
{
    if (! pluginScanSectionVisible)
        return;
    pluginScanSectionVisible = false;
    setScanAreaButtonText();
    call (refreshSourceModeUi);
    call (layoutPanel);
}

// Clears only the filter of the layer the search was aimed at. The text is emptied without
// notification, so no text-change handler runs, and the filter is already clear when the lists are
// refreshed.
void PluginControlHandlers::closePluginSearchField()
{
    (pluginSearchTargetsLayer2 ? layer2SearchFilter : layer1SearchFilter).clear();
    if (pluginSearchField.getText().isNotEmpty())
        pluginSearchField.setText ({}, juce::dontSendNotification);
    pluginSearchFieldOpen = false;
    for (juce::Component* c : { (juce::Component*)&pluginSearchField, (juce::Component*)&pluginSearchCloseButton })
    {
        c->setVisible (false);
        c->setBounds ({});
    }
    call (refreshPluginChooserLists);
    call (layoutPanel);
}
