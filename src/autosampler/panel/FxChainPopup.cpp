/*
 * Runs the floating FX chain window: clicks in its four slot rows go to EffectSlots, which owns
 * the choosers and the effects' editor windows. Opening rebuilds the catalogs, colours and sizes
 * the content panel and puts a window around it; closing gives up the window, while the panel and
 * its controls live on as members. updateFxChainButtonTooltip sets which rows and route buttons
 * show, and the layout reads that visibility, so on opening it runs first. Handlers that change
 * the chain ask the run lock before acting. Callbacks that may arrive after this object is gone
 * test a weak reference.
 */
#include "autosampler/panel/FxChainPopup.h"
#include "looks/ComponentColours.h"

#include "looks/BrindlexAutoLookAndFeel.h"
#include "looks/ThemePalette.h"
#include "autosampler/panel/PanelControlKit.h"
#include "autosampler/panel/PluginEditorWindows.h"
#include "autosampler/panel/WindowPlacement.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

#include <cmath>

namespace
{
const juce::String hintText ("Serial effect chain after the instrument. Cached FX load automatically - use Rescan only "
                             "after installing new plugins.");

// [x] of the width formula: nearest integer, ties to even.
int nearest (float x)
{
    // nearbyint follows the current rounding mode, which is ties to even by default: 47.5 gives
    // 48, and 62.5 would give 62.
    return (int)std::nearbyint (x);
}

// Shared by the panel's paint and the window's background colour, so that no differently coloured
// edge shows around the content.
juce::Colour popupBackground()
{
    return darkThemeEnabled ? juce::Colour (getThemePalette().surfaceBackground) : juce::Colour (0xfffafafa);
}
} // namespace

void FxPopupContentPanel::paint (juce::Graphics& g)
{
    g.fillAll (popupBackground());
}

// a is "Load" or "Show UI", b is "Up" or "Dn", c the chooser, and d the label, the gaps and any
// route buttons. At scale 1 with routes, 192 + 164 + 2 * (72 + 28) = 556 stays under the 632
// floor, so the result is 660. At 1.25 it is 232 + 205 + 2 * (90 + 35) = 687, so 715.
int fxChainPopupContentWidth (float uiScale, bool easyWorkflowMode, bool secondLayerOn)
{
    const float s = juce::jlimit (1.0f, 1.25f, uiScale);
    const int a = juce::jmax (72, nearest (72.0f * s));
    const int b = juce::jmax (fxMoveButtonWidth, nearest ((float) fxMoveButtonWidth * s));
    const bool routes = ! easyWorkflowMode && secondLayerOn;
    const int c = routes ? 164 : 220;
    // The slot labels grow with the text as the buttons do.
    const int labelGrowth = juce::jmax (40, nearest (40.0f * s)) - 40;
    // 64 is the 40 px label plus the gaps of 4, 4, 8 and 8 that layoutFxSlotRow leaves. With
    // routes, 78 covers these, the further gap of 8 before "L1" and 6 px to spare. A changed gap
    // there needs the same change here.
    const int d = (routes ? 3 * juce::jmax (38, nearest (38.0f * s)) + 78 : 64) + labelGrowth;
    const int w0 = d + juce::jmax (c, nearest ((float)c * s)) + 2 * (a + b);
    // The 28 px are the layout's inset of 14 on both sides.
    return juce::jmax (632, w0) + 28;
}

// A closed popup gives a state with every flag false. In an open one the first slot has no "Up"
// and the last no "Down", as there is no neighbour to swap with. The run lock is not considered
// here; the caller adds it.
FxSlotRowState describeFxSlotRow (int slot, bool popupOpen, bool easyWorkflowMode, bool secondLayerOn, bool slotOccupied)
{
    FxSlotRowState state;
    state.rowVisible = popupOpen;
    state.routesVisible = popupOpen && ! easyWorkflowMode && secondLayerOn;
    if (popupOpen)
    {
        state.upEnabled = slot > 0;
        state.downEnabled = slot < EffectSlots::slotCount - 1;
        state.showUiEnabled = slotOccupied;
    }
    return state;
}

juce::String fxChainButtonTooltip (bool instrumentRendersInProcess)
{
    return instrumentRendersInProcess ? "Open FX chain setup (up to 4 serial FX slots after the instrument)."
                                      : "Open FX chain setup. Load an instrument first to hear FX during preview/autosample.";
}

FxDocWindow::FxDocWindow (const juce::String& title, Entries& entriesToUse)
    : juce::DocumentWindow (title, juce::Colour (0xff2a2a2e), juce::DocumentWindow::closeButton, true), entries (entriesToUse)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
}

FxDocWindow::~FxDocWindow()
{
    // Deletes the editor given through setContentOwned. JUCE wants an editor gone before its
    // processor, so this window has to be deleted before the effect it shows.
    clearContentComponent();
}

void FxDocWindow::closeButtonPressed()
{
    // Emptying the entry deletes this window: nothing may follow.
    retire (entries, this);
}

// The window is found by its address, not by a slot number. A window that no entry holds changes
// nothing.
void FxDocWindow::retire (Entries& entries, const juce::DocumentWindow* window)
{
    for (auto& entry : entries)
        if (entry.get() == window)
        {
            // `window` dangles from here on, so the search ends at once.
            entry.reset();
            return;
        }
}

FxChainPopup::FxChainPopup (EffectSlots& slotsToUse) : slots (slotsToUse)
{
    fxChainButton.onClick = [this] { showFxChainPopup(); };
    hintLabel.setText (hintText, juce::dontSendNotification);
    hintLabel.setJustificationType (juce::Justification::topLeft);
    hintLabel.setComponentID (BrindlexAutoLookAndFeel::wrappingLabelId);
    scanFxButton.setTooltip ("Opens the normal Plugin Scan (Instruments + FX). Same sandbox pass as DAWs - no UI freeze.");
    scanFxButton.onClick = [this] { scanFxPlugins(); };
    // The click flips the switch before onClick runs, so the handler already reads the new state.
    // addChildComponent leaves the controls hidden until updateFxChainButtonTooltip shows them.
    for (auto* formatSwitch : { &vst3Switch, &auSwitch, &clapSwitch })
    {
        formatSwitch->setClickingTogglesState (true);
        formatSwitch->onClick = [this, formatSwitch] { formatSwitchClicked (*formatSwitch); };
        fxPopupContentPanel.addChildComponent (*formatSwitch);
    }
    // Without a notification, so taking over the catalog's settings starts no rebuild.
    vst3Switch.setToggleState (slots.catalog.formatSwitches.vst3, juce::dontSendNotification);
    auSwitch.setToggleState (slots.catalog.formatSwitches.au, juce::dontSendNotification);
    clapSwitch.setToggleState (slots.catalog.formatSwitches.clap, juce::dontSendNotification);
    fxPopupContentPanel.addChildComponent (hintLabel);
    fxPopupContentPanel.addChildComponent (scanFxButton);

    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        auto& row = rows[(size_t)slot];
        row.label.setText ("FX " + juce::String (slot + 1), juce::dontSendNotification);
        setColourOf (row.label, juce::Label::textColourId, juce::Colour (0xff5a5955));
        row.label.setJustificationType (juce::Justification::centredLeft);
        row.up.setTooltip ("Move this FX slot up in the chain (swap with slot above).");
        row.down.setTooltip ("Move this FX slot down in the chain (swap with slot below).");
        row.up.onClick = [this, slot]
        {
            // The button's enabled state dates from the last refresh, so the lock is asked again
            // at the click. The slot is tested first: a click that could do nothing anyway raises
            // no refusal.
            if (slot > 0 && ! refusedDuringRun())
                slots.swapFxSlots (slot, slot - 1);
        };
        row.down.onClick = [this, slot]
        {
            if (slot <= 2 && ! refusedDuringRun())
                slots.swapFxSlots (slot, slot + 1);
        };
        row.load.onClick = [this, slot]
        {
            if (! refusedDuringRun())
                slots.loadSelectedPluginFx (slot);
        };
        // The chooser belongs to EffectSlots. This handler captures `this`, which is why the
        // destructor has to replace it.
        slots.fxSlotChoosers[(size_t)slot].onChange = [this, slot] { slotChooserChanged (slot); };
        row.showUi.onClick = [this, slot] { showPluginWindowFx (slot); };
        row.l1.onClick = [this, slot] { setRoute (slot, 0); };
        row.l2.onClick = [this, slot] { setRoute (slot, 1); };
        row.both.onClick = [this, slot] { setRoute (slot, 2); };
        // One segmented group of three.
        row.l1.setConnectedEdges (juce::Button::ConnectedOnRight);
        // Connected edges are drawn without rounded corners, so the middle button joins on both
        // sides and the outer two on their inner side.
        row.l2.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        row.both.setConnectedEdges (juce::Button::ConnectedOnLeft);
        for (juce::Component* c : { (juce::Component*)&row.label, (juce::Component*)&row.up, (juce::Component*)&row.down,
                                    (juce::Component*)&slots.fxSlotChoosers[(size_t)slot], (juce::Component*)&row.search,
                                    (juce::Component*)&row.load, (juce::Component*)&row.showUi, (juce::Component*)&row.l1,
                                    (juce::Component*)&row.l2, (juce::Component*)&row.both })
            fxPopupContentPanel.addChildComponent (c);
    }
}

FxChainPopup::~FxChainPopup()
{
    // The panel is a member of this object and not the window's to delete, so it is detached
    // before the window goes.
    if (fxChainPopup != nullptr)
        fxChainPopup->clearContentComponent();
    fxChainPopup.reset();
    // The choosers outlive this popup: their changes go straight to the slots again.
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        auto& chooser = slots.fxSlotChoosers[(size_t)slot];
        fxPopupContentPanel.removeChildComponent (&chooser);
        // The capture binds the EffectSlots object itself and not this popup's member, so the
        // handler stays valid for as long as the chooser it sits in.
        chooser.onChange = [&slots = slots, slot] { slots.fxChooserChanged (slot); };
    }
}

void FxChainPopup::formatSwitchClicked (juce::ToggleButton& clicked)
{
    // One shown format stays on; the hidden "AU" counts for nothing.
    panel_kit::keepOneSwitchOn (clicked, { &vst3Switch, auSwitch.isVisible() ? &auSwitch : nullptr, &clapSwitch });
    // Read after the rule above has been applied, so the catalog gets the switches as they finally
    // stand; the rebuild then filters by them.
    slots.catalog.formatSwitches = { vst3Switch.getToggleState(), auSwitch.getToggleState(), clapSwitch.getToggleState() };
    if (rebuildPluginCatalogs)
        rebuildPluginCatalogs();
}

// The suppress flag is tested before the lock, because a change made by the program must not bring
// up the refusal message.
void FxChainPopup::slotChooserChanged (int slot)
{
    // A swap reselecting the choosers is no pick.
    if (slots.catalog.suppressFxChooserChange)
        return;
    if (refusedDuringRun())
    {
        // The chooser shows the effect the run keeps.
        slots.catalog.refillFxSlotChooser (slots.fxSlotChoosers[(size_t)slot], slots.catalog.fxSlotCatalogIndices[(size_t)slot],
                                           slots.runtime.fxSlotPlugins[(size_t)slot].get());
        return;
    }
    slots.fxChooserChanged (slot);
}

// Route 0 is L1, 1 is L2 and 2 is both layers, as styleFxSlotLayerRouteButtons reads them. The
// store comes before the refresh, which would otherwise paint the old choice.
void FxChainPopup::setRoute (int slot, int route)
{
    if (slot < 0 || slot >= EffectSlots::slotCount || refusedDuringRun())
        return;
    slots.runtime.fxSlotLayerRoutes[(size_t)slot] = route;
    if (updateFxSlotLayerRouteButtons)
        updateFxSlotLayerRouteButtons();
}

// Unset seams count as scale 1, easy workflow and no second layer, which gives the narrow width of
// 660. The panel is sized even without a window, because showFxChainPopup needs its size before
// opening one. An open window is centred again, so one the user has moved jumps back.
void FxChainPopup::sizeContentAndWindow()
{
    const int width = fxChainPopupContentWidth (uiScale ? uiScale() : 1.0f, easyWorkflowMode ? easyWorkflowMode() : true,
                                                secondLayerOn ? secondLayerOn() : false);
    fxPopupContentPanel.setSize (width, fxChainPopupContentHeight);
    if (fxChainPopup != nullptr)
        fxChainPopup->centreWithSize (width, fxChainPopup->getTitleBarHeight() + fxChainPopupContentHeight);
}

void FxChainPopup::fitOpenPopupToRows()
{
    if (fxChainPopup == nullptr)
        return;
    sizeContentAndWindow();
    layoutRows();
}

// The owner's layout replaces the rows below entirely once it is set. Both ways need the panel's
// final size, so sizeContentAndWindow has to come first.
void FxChainPopup::layoutRows()
{
    if (layoutFxChainPopup)
    {
        layoutFxChainPopup();
        return;
    }
    // Provisional rows until the panel lays them out.
    auto area = fxPopupContentPanel.getLocalBounds().reduced (10);
    auto top = area.removeFromTop (28);
    // At a width of 660 the area is 640 wide: the hint gets 250, the scan button 170 and the three
    // switches 210, which leaves 10 spare.
    hintLabel.setBounds (top.removeFromLeft (area.getWidth() - 390));
    scanFxButton.setBounds (top.removeFromLeft (170).reduced (2));
    for (auto* formatSwitch : { &vst3Switch, &auSwitch, &clapSwitch })
        formatSwitch->setBounds (top.removeFromLeft (70));
    area.removeFromTop (8);
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        auto& row = rows[(size_t)slot];
        auto line = area.removeFromTop (36).reduced (0, 4);
        row.label.setBounds (line.removeFromLeft (44));
        row.up.setBounds (line.removeFromLeft (36));
        row.down.setBounds (line.removeFromLeft (36));
        // Relies on the visibility that updateFxChainButtonTooltip set; a refresh after the layout
        // would leave the route buttons without room.
        const bool routes = row.l1.isVisible();
        if (routes)
        {
            row.both.setBounds (line.removeFromRight (48));
            row.l2.setBounds (line.removeFromRight (38));
            row.l1.setBounds (line.removeFromRight (38));
        }
        row.showUi.setBounds (line.removeFromRight (72));
        row.load.setBounds (line.removeFromRight (72));
        row.search.setBounds (line.removeFromRight (22));
        // The chooser takes what is left. From 640 px, the label, "Up" and "Dn" use 116 and the
        // three buttons on the right 166, leaving 358, or 234 beside the route buttons' 124.
        slots.fxSlotChoosers[(size_t)slot].setBounds (line);
    }
}

void FxChainPopup::lookChanged()
{
    // A closed popup's controls take the look when it opens.
    if (fxChainPopup != nullptr)
        fxPopupContentPanel.sendLookAndFeelChange();
}

// Opens the window or, if it is open already, refreshes it and brings it forward. Installing a new
// look notifies the controls by itself; with the same look a closed popup is told explicitly,
// while an open one got the news through lookChanged.
void FxChainPopup::showFxChainPopup()
{
    // The look's colours may have changed while the popup was closed.
    if (contentLook != nullptr && &fxPopupContentPanel.getLookAndFeel() != contentLook)
        fxPopupContentPanel.setLookAndFeel (contentLook);
    else if (fxChainPopup == nullptr)
        fxPopupContentPanel.sendLookAndFeelChange();
    // Done on every call, so that the choosers offer the current effects before the window comes
    // up.
    if (rebuildPluginCatalogs)
        rebuildPluginCatalogs();
    if (fxChainPopup != nullptr)
    {
        applyFxPopupColours();
        sizeContentAndWindow();
        layoutRows();
        fxChainPopup->toFront (true);
        return;
    }

    sizeContentAndWindow();
    hintLabel.setText (hintText, juce::dontSendNotification);
    applyFxPopupColours();
    fxChainPopup = RrPopupWindow::open ("FX Chain", fxPopupContentPanel);
    fxChainPopup->setBackgroundColour (popupBackground());
    // The close button and Escape retire the window, which runs this very
    // callback: the window goes on a posted message, never inside it.
    fxChainPopup->closeCallback = [weak = juce::WeakReference<FxChainPopup> (this)]
    {
        // The window can outlive this object, since closing passes it on for later deletion, so
        // the callback must not rely on `this`.
        if (auto* self = weak.get())
            self->closeFxChainPopup();
    };
    // The earlier calls prepared the panel while there was no window yet. Colours and size are
    // applied again so that they reach the window too.
    applyFxPopupColours();
    sizeContentAndWindow();
    updateFxChainButtonTooltip();
    layoutRows();
}

// Call-outs are dismissed even if no window is open. Calling this on a closed popup is otherwise
// harmless.
void FxChainPopup::closeFxChainPopup()
{
    if (dismissOpenCallOuts)
        dismissOpenCallOuts();
    if (fxChainPopup == nullptr)
        return;
    // Gives up the pointer before the refresh below, which then sees a closed popup and hides the
    // rows.
    retirePopupWindow (std::move (fxChainPopup));
    updateFxChainButtonTooltip();
}

// Does far more than the tooltip: it sets visibility and enabled state across the popup from the
// seams, the slots and the run lock. Nothing here watches for changes, so it has to be called
// after a run starts or ends, a slot is filled or emptied, or the workflow changes.
void FxChainPopup::updateFxChainButtonTooltip()
{
    const bool hardware = sourceIsHardwareMode && sourceIsHardwareMode();
    fxChainButton.setVisible (! hardware);
    if (! hardware)
    {
        fxChainButton.setEnabled (true);
        fxChainButton.setTooltip (fxChainButtonTooltip (instrumentRendersInProcess && instrumentRendersInProcess()));
    }
    const bool open = fxChainPopup != nullptr;
    // Without the seam the workflow counts as easy, which keeps the route buttons hidden.
    const bool easy = easyWorkflowMode ? easyWorkflowMode() : true;
    const bool second = secondLayerOn && secondLayerOn();
    const bool locked = runLock.active();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        auto& row = rows[(size_t)slot];
        const auto state = describeFxSlotRow (slot, open, easy, second, slots.runtime.fxSlotPlugins[(size_t)slot] != nullptr);
        for (juce::Component* c : { (juce::Component*)&row.label, (juce::Component*)&row.up, (juce::Component*)&row.down,
                                    (juce::Component*)&slots.fxSlotChoosers[(size_t)slot], (juce::Component*)&row.search,
                                    (juce::Component*)&row.load, (juce::Component*)&row.showUi })
            c->setVisible (state.rowVisible);
        for (auto* route : { &row.l1, &row.l2, &row.both })
        {
            route->setVisible (state.routesVisible);
            route->setEnabled (! locked);
        }
        row.up.setEnabled (state.upEnabled && ! locked);
        row.down.setEnabled (state.downEnabled && ! locked);
        // Independent of the run lock: looking at an effect's controls does not change the chain.
        row.showUi.setEnabled (state.showUiEnabled);
        slots.fxSlotChoosers[(size_t)slot].setEnabled (! locked);
        row.search.setEnabled (! locked);
    }
    for (juce::Component* c : { (juce::Component*)&vst3Switch, (juce::Component*)&clapSwitch,
                                (juce::Component*)&hintLabel, (juce::Component*)&scanFxButton })
        c->setVisible (open);
    // No Audio Units exist here: their switch never shows.
    auSwitch.setVisible (false);
    if (updateFxSlotLayerRouteButtons)
        updateFxSlotLayerRouteButtons();
    if (updateFxChainButtonColours)
        updateFxChainButtonColours();
}

void FxChainPopup::applyFxPopupColours()
{
    fxPopupContentPanel.setOpaque (true);
    const auto labelText = darkThemeEnabled ? juce::Colour (getThemePalette().textSecondary) : juce::Colours::black;
    // In the light theme the hint is a dark grey, softer than the black slot labels; in the dark
    // theme both use the secondary text colour.
    setColourOf (hintLabel, juce::Label::textColourId, darkThemeEnabled ? labelText : juce::Colour (0xff555560));
    for (auto& row : rows)
        setColourOf (row.label, juce::Label::textColourId, labelText);
    if (fxChainPopup != nullptr)
    {
        const auto background = popupBackground();
        fxChainPopup->setBackgroundColour (background);
        fxChainPopup->setOpaque (background.isOpaque());
    }
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        if (slots.updateFxSlotControls)
            slots.updateFxSlotControls (slot);
}

// Tries the effect's own editor, then a CLAP GUI, then JUCE's generic editor, and reports on the
// progress line if none applies. An empty slot gets a message too, while a slot number out of
// range is ignored.
void FxChainPopup::showPluginWindowFx (int slot)
{
    if (slot < 0 || slot >= EffectSlots::slotCount)
        return;
    auto* effect = slots.runtime.fxSlotPlugins[(size_t)slot].get();
    if (effect == nullptr)
    {
        if (showProgress)
            showProgress ("Load an FX plugin in this slot first.");
        return;
    }
    auto& entry = slots.fxSlotEditorWindows[(size_t)slot];
    // An existing window is raised. createEditorIfNeeded would return the editor that is already
    // open, and a second window would then own it as well.
    if (entry != nullptr)
    {
        placeWindowBesideComponent (fxChainPopup.get(), *entry);
        entry->toFront (true);
        entry->setAlwaysOnTop (true);
        return;
    }
    auto* editor = effect->createEditorIfNeeded();
    if (editor == nullptr)
    {
        // The CLAP bridge gives JUCE neither an editor nor parameters.
        if (auto* bridge = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (effect))
            if (auto* clap = bridge->getPlugin(); clap != nullptr && clap->has_editor())
            {
                showClapEffectWindow (slot, *effect, *clap);
                return;
            }
        // A generic editor of no parameters would be an empty window.
        if (effect->getParameters().isEmpty())
        {
            if (showProgress)
                showProgress (cannotShowControlsText (slot));
            return;
        }
        editor = new juce::GenericAudioProcessorEditor (*effect);
    }
    auto window = std::make_unique<FxDocWindow> ("FX: " + effect->getName(), slots.fxSlotEditorWindows);
    // The raw pointer stays good after the move, as only the ownership passes to the entry.
    auto* shown = window.get();
    entry = std::move (window);
    shown->setContentOwned (editor, true);
    // Setting the content fitted the window to the editor; this adds a minimum. A window of 300 x
    // 500 becomes 480 x 500. Placing it comes afterwards because the position depends on the final
    // size.
    shown->setSize (juce::jmax (480, shown->getWidth()), juce::jmax (360, shown->getHeight()));
    placeWindowBesideComponent (fxChainPopup.get(), *shown);
    shown->setVisible (true);
    shown->setAlwaysOnTop (true);
}

// Counts slots from 1 as the row labels do, so slot 0 reads "FX 1".
juce::String FxChainPopup::cannotShowControlsText (int slot)
{
    return "FX " + juce::String (slot + 1) + ": Brindlex cannot show this effect's controls.";
}

void FxChainPopup::showClapEffectWindow (int slot, juce::AudioPluginInstance& effect, ph::IPlugin& clap)
{
    // As an instrument's GUI, beside the chain; the slot's clear, a new
    // effect in it and the panel's closing delete the window before the effect.
    ClapPluginEditorWindow::Host host;
    // Holds a plain reference, so the plug-in has to outlive the window.
    host.plugin = [&clap] { return &clap; };
    // The slots hold the window, not this popup, so the popup may be gone when a position is asked
    // for; no position is given then. With the chain window closed, the "FX Chain..." button is
    // the anchor.
    host.placement = [weak = juce::WeakReference<FxChainPopup> (this)] (int width, int height) -> std::optional<juce::Point<int>>
    {
        auto* self = weak.get();
        if (self == nullptr)
            return std::nullopt;
        const juce::Component* anchor = self->fxChainPopup != nullptr ? (juce::Component*)self->fxChainPopup.get()
                                                                         : (juce::Component*)&self->fxChainButton;
        return windowPositionBesideComponent (*anchor, { width, height });
    };
    host.limitingWindow = [weak = juce::WeakReference<FxChainPopup> (this)]() -> juce::Component*
    {
        auto* top = weak != nullptr ? weak->fxChainButton.getTopLevelComponent() : nullptr;
        // A button that is not in a window on the desktop yields a top component without a screen
        // area, which cannot limit anything.
        return top != nullptr && top->isOnDesktop() ? top : nullptr;
    };
    host.diagnostics = [&runtime = slots.runtime] (const juce::String& line)
    {
        if (runtime.log != nullptr)
            runtime.log->appendPluginHostDiagnostics (line);
    };
    auto window = std::make_unique<ClapPluginEditorWindow> ("FX: " + effect.getName(), std::move (host));
    auto* shown = window.get();
    window->onUserClose = [&entries = slots.fxSlotEditorWindows, shown] { FxDocWindow::retire (entries, shown); };
    // The caller has checked that the entry is empty; assigning to a filled one would delete its
    // window. The entry is set before open(), so the close handler can find it.
    slots.fxSlotEditorWindows[(size_t)slot] = std::move (window);
    shown->open();
    shown->setAlwaysOnTop (true);
}

void FxChainPopup::scanFxPlugins()
{
    if (pluginScanInProgress && pluginScanInProgress())
        return;
    // An always-on-top popup would cover the message box, so it steps down until the answer
    // arrives.
    const bool wasOnTop = fxChainPopup != nullptr && fxChainPopup->isAlwaysOnTop();
    if (wasOnTop)
        fxChainPopup->setAlwaysOnTop (false);
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::InfoIcon)
                             .withTitle ("FX Plugin Scan")
                             .withMessage ("Effects are collected by the normal Plugin Scan (same sandbox pass as "
                                           "instruments).\n\nThis opens Plugin Scan with FX enabled. Use Incremental or "
                                           "Full Rescan there - progress stays responsive.")
                             .withButton ("Open Plugin Scan")
                             .withButton ("Cancel")
                             .withAssociatedComponent (fxChainPopup != nullptr ? (juce::Component*)fxChainPopup.get()
                                                                               : (juce::Component*)&fxChainButton);
    // Returns at once, and the answer comes later. By then this object may be gone or the popup
    // closed, so both are checked again.
    juce::AlertWindow::showAsync (options,
                                  [weak = juce::WeakReference<FxChainPopup> (this), wasOnTop] (int result)
                                  {
                                      auto* self = weak.get();
                                      if (self == nullptr)
                                          return;
                                      if (wasOnTop && self->fxChainPopup != nullptr)
                                      {
                                          self->fxChainPopup->setAlwaysOnTop (true);
                                          self->fxChainPopup->toFront (true);
                                      }
                                      // 1 is the "Open Plugin Scan" button. With any other answer
                                      // the popup just gets its place on top back.
                                      if (result == 1 && self->scanPluginsWithFx)
                                          self->scanPluginsWithFx();
                                  });
}
