/*
 * Turns clicks, picks and typing in the plug-in area into loads, unloads, editor reopening and
 * list filtering. An event enters through a callback set in the constructor or a handler the owner
 * calls, changes the flags and filters held here, and leaves through the owner's std::function
 * seams. The search and scan handlers set their state before the refresh and layout seams run, so
 * those can read the new values. One search field serves both layers, with
 * pluginSearchTargetsLayer2 choosing whose filter it edits. Work that must wait for the message
 * loop is posted with a weak reference.
 */
#include "autosampler/panel/PluginControlHandlers.h"

#include "autosampler/runtime/InstrumentLoader.h"
#include "autosampler/panel/PluginChooserCallout.h"
#include "autosampler/pluginknowledge/CallIfSet.h"

namespace
{
constexpr int placeholderItemId = 1;

// Enabled itself and in every parent, as a click would find it.
bool enabledAllTheWay (const juce::Component& component)
{
    // One disabled ancestor is enough to answer false, so a Load button inside a disabled panel
    // also blocks the automatic load in chooserChanged.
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
    loadButton.onClick = [this] { loadButtonClicked(); };
    // With this set, JUCE flips the toggle before onClick runs, so the handler below already sees
    // the new state.
    pluginUiHalfToggle.setClickingTogglesState (true);
    pluginUiHalfToggle.onClick = [this]
    {
        if (refuseWhileRunHoldsInstrument())
        {
            // Undoes the flip the click has made; without a notification, so the handler is not
            // entered again.
            pluginUiHalfToggle.setToggleState (! pluginUiHalfToggle.getToggleState(), juce::dontSendNotification);
            return;
        }
        // Stored before pluginUiHalfClicked, which may close the editor window and post its
        // reopening.
        editorWindows.pluginUiHalf = pluginUiHalfToggle.getToggleState();
        pluginUiHalfClicked();
    };
    scanAreaButton.onClick = [this] { scanAreaButtonClicked(); };
    collapseScanPanelButton.setTitle ("Collapse plugin scan panel");
    collapseScanPanelButton.setTooltip ("Collapse plugin scan panel");
    {
        // An upward chevron.
        juce::Path chevron;
        chevron.startNewSubPath (2.0f, 9.0f);
        chevron.lineTo (7.0f, 4.0f);
        chevron.lineTo (12.0f, 9.0f);
        juce::DrawablePath image;
        image.setPath (chevron);
        image.setFill (juce::FillType());
        image.setStrokeFill (juce::Colour (0xff52525b));
        image.setStrokeType (juce::PathStrokeType (1.6f));
        // The button keeps its own copy of the drawable, so the local image may go out of scope
        // here.
        collapseScanPanelButton.setImages (&image);
    }
    collapseScanPanelButton.onClick = [this] { collapseScanPanelClicked(); };

    // The search field: one line, room on the right for its close button.
    pluginSearchField.setTextToShowWhenEmpty ("Search plugins...", juce::Colour (0xff9a9aa0));
    pluginSearchField.setMultiLine (false);
    pluginSearchField.setReturnKeyStartsNewLine (false);
    pluginSearchField.setBorder (juce::BorderSize<int> (1, 6, 1, 24));
    pluginSearchField.onTextChange = [this] { searchTextChanged(); };
    pluginSearchField.onReturnKey = [this] { closePluginSearchField(); };
    pluginSearchField.onEscapeKey = [this] { closePluginSearchField(); };
    pluginSearchField.onFocusLost = [this] { searchFocusLost(); };
    pluginSearchCloseButton.setTooltip ("Close search (clears filter if any)");
    pluginSearchCloseButton.setWantsKeyboardFocus (false);
    pluginSearchCloseButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pluginSearchCloseButton.onClick = [this] { closePluginSearchField(); };
    setScanAreaButtonText();
}

// Handlers call this before they touch the instrument. The refusal holds even when no status
// display is connected; the test of showStatus affects the message alone.
bool PluginControlHandlers::refuseWhileRunHoldsInstrument()
{
    if (! runActive())
        return false;
    if (showStatus)
        showStatus (InstrumentLoader::instrumentHeldByRunText);
    return true;
}

void PluginControlHandlers::layer1ChooserChanged()
{
    chooserChanged (layer1Chooser, false);
}

void PluginControlHandlers::layer2ChooserChanged()
{
    if (layer2Chooser != nullptr)
        chooserChanged (*layer2Chooser, true);
}

// A real pick loads at once if the Load button could be clicked; the placeholder item unloads
// instead. In both cases the chooser's "none chosen" flag records which of the two the user did
// last.
void PluginControlHandlers::chooserChanged (juce::ComboBox& chooser, bool layer2)
{
    // The seams called below may change the chooser themselves; the flag stops such a change from
    // being handled as a new pick by the user.
    if (chooserUpdateInProgress)
        return;
    if (refuseWhileRunHoldsInstrument())
    {
        // The chooser goes back to showing what is loaded: the refused pick
        // must not count as the selection the rebuild keeps.
        chooserUpdateInProgress = true;
        chooser.setSelectedId (0, juce::dontSendNotification);
        chooserUpdateInProgress = false;
        callIfSet (refreshPluginChooserLists);
        return;
    }
    const auto id = chooser.getSelectedId();
    auto& noneChosen = layer2 ? layer2ChooserNoneChosen : pluginChooserNoneChosen;
    if (id == placeholderItemId)
    {
        // The guard spans the unload and the reset to id 0, and is released before the lists are
        // refreshed.
        chooserUpdateInProgress = true;
        callIfSet (layer2 ? unloadLayer2Plugin : unloadPlugin);
        chooser.setSelectedId (0, juce::dontSendNotification);
        // Set before the refresh, so a rebuild that reads the flag finds the user's choice of no
        // plug-in.
        noneChosen = true;
        chooserUpdateInProgress = false;
        callIfSet (refreshPluginChooserLists);
        return;
    }
    noneChosen = false;
    // With a hardware source the pick still updates the button state, but nothing is loaded.
    const bool pluginSource = ! runtime.sourceIsHardwareMode.load();
    if (layer2)
    {
        // Runs before the enabled test on the next lines, because that test has to see the button
        // as it stands for the new pick.
        callIfSet (updateLoadButtonState);
        if (pluginSource && loadLayer2Button != nullptr && enabledAllTheWay (*loadLayer2Button))
            callIfSet (loadSelectedPluginLayer2);
    }
    else
    {
        callIfSet (updateLoadPluginButton);
        // Like a click, the load needs the button to be enabled after the update above; a button
        // left disabled makes the pick a selection and no more.
        if (pluginSource && enabledAllTheWay (loadButton) && loadSelectedPlugin)
        {
            // Resolved now, by what the item stood for when it was offered.
            const auto identifier = layer1ItemIdentifier ? layer1ItemIdentifier (id) : juce::String();
            // An empty identifier means that the item names no instrument, so the load is skipped.
            if (identifier.isNotEmpty())
                loadSelectedPlugin (identifier);
        }
    }
    // Comes after the load because closing clears the filter and rebuilds the lists, which can
    // shift the item ids used above. Leftover text counts as well as an open field.
    if (pluginSearchFieldOpen || pluginSearchField.getText().isNotEmpty())
        closePluginSearchField();
}

void PluginControlHandlers::loadButtonClicked()
{
    if (! refuseWhileRunHoldsInstrument())
        callIfSet (reloadSelectedPlugin);
}

void PluginControlHandlers::loadLayer2ButtonClicked()
{
    if (! refuseWhileRunHoldsInstrument())
        callIfSet (loadSelectedPluginLayer2);
}

// The toggle has already flipped when this runs, so its state is the one the user asked for. A
// refusal flips it back without a notification.
void PluginControlHandlers::secondLayerClicked (juce::Button& toggle)
{
    if (refuseWhileRunHoldsInstrument())
    {
        toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
        return;
    }
    if (toggle.getToggleState())
    {
        // A filter left from an earlier search would hide entries from the newly shown layer-2
        // list.
        if (layer2SearchFilter.isNotEmpty())
        {
            layer2SearchFilter.clear();
            // A search still open on the layer-2 list closes with its filter.
            if (pluginSearchFieldOpen && pluginSearchTargetsLayer2)
                closePluginSearchField();
        }
        callIfSet (refreshPluginChooserLists);
    }
    else
    {
        callIfSet (unloadLayer2Plugin);
    }
    // Both directions forget an earlier choice of no plug-in, so the layer starts afresh. This
    // happens before the owner's refresh chain is called.
    layer2ChooserNoneChosen = false;
    callIfSet (secondLayerSwitched);
}

// Reopens an editor that is already open, so that it comes up at the new scale. With no window, no
// instance or a CLAP plug-in nothing happens here, and the stored pluginUiHalf remains as the
// toggle left it.
void PluginControlHandlers::pluginUiHalfClicked()
{
    auto* instance = editorWindows.layer1Instance ? editorWindows.layer1Instance() : nullptr;
    if (editorWindows.pluginEditorWindow == nullptr || instance == nullptr
        || instance->getPluginDescription().pluginFormatName.equalsIgnoreCase ("CLAP"))
        return;
    // The old window goes now and the new one is made in a later message, so the two steps do not
    // share one call.
    editorWindows.deletePluginEditorWindow();
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<PluginControlHandlers> (this)]
        {
            auto* self = weak.get();
            // Between the post and this call the handlers may have been destroyed or the
            // instrument unloaded, so both are tested again.
            if (self != nullptr && self->editorWindows.layer1Instance && self->editorWindows.layer1Instance() != nullptr)
                self->editorWindows.showPluginWindow();
        });
}

void PluginControlHandlers::togglePluginSearch (int layer)
{
    if (pluginSearchFieldOpen)
    {
        closePluginSearchField();
        return;
    }
    // Layers count from zero: 1 means the second layer, and any other value means the first.
    pluginSearchTargetsLayer2 = layer == 1;
    // Must be set before placeSearchField, which returns at once while the search is closed.
    pluginSearchFieldOpen = true;
    placeSearchField();
    // Without a notification, since the text comes from the filter and need not be written back to
    // it; the refresh is called below instead.
    pluginSearchField.setText (pluginSearchTargetsLayer2 ? layer2SearchFilter : layer1SearchFilter, juce::dontSendNotification);
    pluginSearchField.setVisible (true);
    pluginSearchField.toFront (false);
    updateSearchCloseButtons();
    callIfSet (refreshPluginChooserLists);
    callIfSet (layoutPanel);
    // JUCE expects a component to be on screen when it takes the keyboard focus, so a hidden panel
    // skips this step.
    if (pluginSearchField.isShowing())
        pluginSearchField.grabKeyboardFocus();
}

void PluginControlHandlers::placeSearchField()
{
    auto* parent = pluginSearchField.getParentComponent();
    auto* anchor = pluginSearchTargetsLayer2 ? layer2SearchButton : layer1SearchButton;
    if (! pluginSearchFieldOpen || parent == nullptr || anchor == nullptr)
        return;
    // The search button may sit in a different parent, so its bounds are first converted to the
    // coordinates of the field's parent.
    const auto field = chooser_callout::searchFieldBounds (parent->getLocalArea (anchor, anchor->getLocalBounds()),
                                                           parent->getWidth());
    pluginSearchField.setBounds (field);
    pluginSearchField.toFront (false);
    pluginSearchCloseButton.setBounds (chooser_callout::searchCloseButtonBounds (field));
    // Raised after the field, because the button lies inside the field's bounds and would
    // otherwise be covered.
    pluginSearchCloseButton.toFront (false);
}

// The filter must be stored before the lists are refreshed. The close button is updated last, as
// its tooltip depends on whether there is text.
void PluginControlHandlers::searchTextChanged()
{
    (pluginSearchTargetsLayer2 ? layer2SearchFilter : layer1SearchFilter) = pluginSearchField.getText();
    callIfSet (refreshPluginChooserLists);
    updateSearchCloseButtons();
}

void PluginControlHandlers::updateSearchCloseButtons()
{
    if (! pluginSearchFieldOpen)
    {
        pluginSearchCloseButton.setVisible (false);
        return;
    }
    const bool fieldShown = pluginSearchField.isVisible();
    pluginSearchCloseButton.setVisible (fieldShown);
    if (! fieldShown)
        return;
    pluginSearchCloseButton.setTooltip (pluginSearchField.getText().isNotEmpty() ? "Clear search and close" : "Close search");
    pluginSearchCloseButton.toFront (false);
}

// No focused component answers false, so the search closes when the focus goes nowhere. Search
// buttons and the close button match by identity; the field and the choosers also match through
// their children.
bool PluginControlHandlers::keepsPluginSearchOpen (const juce::Component* focused) const
{
    if (focused == nullptr)
        return false;
    const auto inside = [focused] (const juce::Component* c)
    { return c != nullptr && (focused == c || c->isParentOf (focused)); };
    return inside (&pluginSearchField) || focused == &pluginSearchCloseButton
           || (layer1SearchButton != nullptr && focused == layer1SearchButton)
           || (layer2SearchButton != nullptr && focused == layer2SearchButton) || inside (&layer1Chooser)
           || inside (layer2Chooser);
}

void PluginControlHandlers::searchFocusLost()
{
    // closePluginSearchField lowers the flag before it hides the field, so a focus loss caused by
    // that hiding ends here and posts nothing.
    if (! pluginSearchFieldOpen)
        return;
    // Decided a turn later, once a click on a search button or a chooser has
    // moved the focus there.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<PluginControlHandlers> (this)]
        {
            auto* self = weak.get();
            // The search may have been closed in the meantime, for instance with Return or Escape,
            // and then a second close would refresh and lay out for nothing.
            if (self == nullptr || ! self->pluginSearchFieldOpen)
                return;
            auto* focused = self->focusedComponent ? self->focusedComponent() : juce::Component::getCurrentlyFocusedComponent();
            if (! self->keepsPluginSearchOpen (focused))
                self->closePluginSearchField();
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

// The flag changes first, then the caption, then the source-mode controls, and the layout comes
// last to place what is now visible.
void PluginControlHandlers::scanAreaButtonClicked()
{
    pluginScanSectionVisible = ! pluginScanSectionVisible;
    setScanAreaButtonText();
    callIfSet (refreshSourceModeUi);
    callIfSet (layoutPanel);
}

void PluginControlHandlers::collapseScanPanelClicked()
{
    // A collapse of a hidden panel is ignored; unlike the scan button, this handler can hide the
    // panel but not show it.
    if (! pluginScanSectionVisible)
        return;
    pluginScanSectionVisible = false;
    setScanAreaButtonText();
    callIfSet (refreshSourceModeUi);
    callIfSet (layoutPanel);
}

// Closing also drops the filter of the list last searched, and the other layer's filter stays. It
// may be called with the search already closed, in which case it clears what is left and refreshes
// again.
void PluginControlHandlers::closePluginSearchField()
{
    (pluginSearchTargetsLayer2 ? layer2SearchFilter : layer1SearchFilter).clear();
    // The text is emptied without a notification, so searchTextChanged does not run; the refresh
    // at the end applies the cleared filter.
    if (pluginSearchField.getText().isNotEmpty())
        pluginSearchField.setText ({}, juce::dontSendNotification);
    pluginSearchFieldOpen = false;
    // The casts give both members one common pointer type, which the braced list needs for its
    // element type.
    for (juce::Component* c : { (juce::Component*)&pluginSearchField, (juce::Component*)&pluginSearchCloseButton })
    {
        c->setVisible (false);
        c->setBounds ({});
    }
    callIfSet (refreshPluginChooserLists);
    callIfSet (layoutPanel);
}
