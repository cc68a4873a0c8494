/*
 * Assembles the autosampler panel from its parts and holds the glue between them. The constructor
 * builds the parts, hands them callbacks into the panel and pointers to each other, and only then
 * runs the startup phase. A change in a control or part comes back through a few shared
 * refreshers: refreshVisibility decides what is shown, layoutPanel places it, and
 * updateCaptureSummary recomputes the plan texts from captureSettings. Loading, effects, previews
 * and measurements all work on the one runtime object. The destructor takes this down in a fixed
 * order: threads, device callbacks, plug-ins, then windows and looks.
 */
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerPanelPainter.h"

#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerPanelProfile.h"
#include "autosampler/panel/AutosamplerSettingsTable.h"
#include "autosampler/runtime/PreviewOutputProblem.h"
#include "autosampler/plan/CaptureSummary.h"
#include "autosampler/pluginknowledge/PluginDescriptionMatch.h"
#include "autosampler/panel/PluginRowVisibility.h"
#include "pluginbridge/PluginFormatRegistration.h"

namespace
{
// A default-constructed File means that the setup named no folder, and the stores then go to the
// application data directory. Any other folder is taken as given, without a check here that it
// exists.
juce::File storeFolderOf (const juce::File& folder)
{
    return folder == juce::File() ? getAppDataDirectory() : folder;
}

// The settings carry the log's address and not a copy, so the log has to outlive the runtime host
// client built from them.
RuntimeHostClientSettings hostSettings (const juce::File& folder, PluginHostLog& log)
{
    RuntimeHostClientSettings settings;
    settings.folder = folder;
    settings.log = &log;
    return settings;
}

// Looks at the direct children of `parent` only; a call-out hanging on a deeper component has to
// be looked for with that component as the parent.
void callOutsDismiss (juce::Component& parent)
{
    // Counts down from the last child, so the indices still to be visited stay valid even if a box
    // leaves the parent while the loop runs.
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (parent.getChildComponent (i)))
            box->dismiss();
}
} // namespace

// C++ initialises members in the order the class declares them, and many here take references to
// others: the stores' folder goes into runtimeHost, the loader's format manager into effectSlots,
// effectSlots into fxChainPopup. Declaring a member above one it uses in its initialiser would
// hand it an object not yet built. A null microphone permission or MIDI output in the setup is
// replaced by the system's own before later members bind references to it.
AutosamplerComponent::AutosamplerComponent (AutosamplerComponentSetup setup, const AddDeviceTypes& addDeviceTypes)
    : hostLog (PluginHostLog::defaultDiagnosticsFile(), PluginHostLog::defaultLiveTraceFile()),
      stores (storeFolderOf (setup.storeFolder), hostLog.storeLog()),
      effectCatalog (stores.fxCacheFile, stores.log, {}),
      microphonePermission (setup.microphonePermission != nullptr ? std::move (setup.microphonePermission)
                                                                   : platform::makeSystemMicrophonePermission()),
      hardwareMidiOutputs (setup.hardwareMidiOutputs != nullptr ? std::move (setup.hardwareMidiOutputs)
                                                                : platform::makeSystemHardwareMidiOut()),
      runtimeHost (hostSettings (stores.folder, hostLog)),
      loader (runtime, runtimeHost, stores, hostLog),
      editorWindows (runtime),
      effectSlots (runtime, effectCatalog, loader.pluginFormatManager, loader.pluginFormatsRegistered),
      fxChainPopup (effectSlots),
      pluginControls (runtime, editorWindows),
      scanTargets (knownPluginList, effectCatalog.fxList, stores, hostFlags),
      scanner (scanTargets),
      scanQueue (scanner, scanTargets, makeScanHooks()),
      scanRow (scanQueue, scanner, hostFlags, [this] { savePluginHostFlags(); }),
      quarantineControls (*this, stores, knownPluginList, effectCatalog),
      microphoneAccess (*microphonePermission),
      sourceSwitch (runtime, previewDeviceManager, hardwareInputDeviceManager, microphoneAccess),
      notePreviews (runtime, &runtimeHost, *hardwareMidiOutputs),
      hardwareInput (runtime, sourceSwitch, notePreviews, *hardwareMidiOutputs, hardwareInputDeviceManager,
                     previewDeviceManager, microphoneAccess),
      noiseFloor (runtime, hardwareInput),
      velocityCalibration (runtime, hardwareInput, notePreviews)
{
    // The layout hooks come first because resized goes straight to panelLayout, and any later step
    // that changes the panel's size or content can lead there.
    wirePanelLayout();
    // Both managers get the same extra device types, so the preview output and the hardware input
    // choose from the same kinds of device. An empty function adds nothing.
    if (addDeviceTypes)
        for (auto* manager : { &previewDeviceManager, &hardwareInputDeviceManager })
            addDeviceTypes (*manager);
    wireRuntimeAndLoading();
    wireEffects();
    wireCaptureOptionRows();
    wireQuarantine();
    wireSourceSwitch();
    wireStores();
    // The looks go on before the children: one restyle pass (the theme's, at
    // the end of the start) reaches them all.
    installLooks();
    buildChildren();
    loadLogo();
    wireControls();
    wireRoundRobinPopups();
    wireCapture();
    wireHardwareRow();
    wireCaptureModeAndRange();
    wireNotePlanAndOptions();
    wirePluginChoosersAndSwitches();
    wirePluginRefresh();
    wireDualLayerAndFx();
    wireSecondLayer();
    configureScanAndSourceSwitches();
    wireComputerKeyboard();
    wireRuntimeSupervision();
    wirePanelTimer();
    // Stays behind the wiring steps: whatever the startup phase sets off has to find its callbacks
    // filled in, and an empty std::function throws when it is called.
    runStartupPhase();
    // The section keeps working on the target it is given here, so the target is made first and
    // held by the panel as well.
    profileTarget = makeAutosamplerPanelProfileTarget (*this);
    profileSection = std::make_unique<AutosamplerProfileSection> (*profileTarget);
    // The layer-2 keys load layer 2 now; nothing is carried over unloaded.
    profileSection->passLayer2Through = false;
    colourChangesWhileBuilding.close();
}

// The members are still complete while this body runs; they are destroyed only after it returns.
// Refreshes posted earlier by postChooserRefresh may still be waiting in the message queue, and
// clearing the `alive` flag turns them into no-ops from the first line on.
AutosamplerComponent::~AutosamplerComponent()
{
    *alive = false;
    // No tick may reach panelTimer while the parts it looks at are being taken down.
    stopTimer();
    // Each name is reported after its step has returned, so the last name a listener received
    // tells which step a stuck shutdown is waiting in. Without a listener the calls cost nothing.
    const auto done = [this] (const char* step)
    {
        if (onShutdownStep)
            onShutdownStep (step);
    };
    // 1. The capture thread sees the cancel flag and is joined.
    captureControl.cancelAndJoin();
    done ("capture thread joined");
    // A key still down sounds on (a hardware synthesizer too) unless its
    // note ends while the previews can still send it.
    computerKeyboard.releaseAllHeldKeys();
    // 2. The measurements' workers end while the instruments and the input
    // they use are still there (the calibration's last re-prepare runs here).
    velocityCalibration.stopVelocityCalibration();
    hardwareRow.diagnostics.stop();
    done ("velocity calibration stopped");
    noiseFloor.stopNoiseFloorAnalysis();
    done ("noise-floor analysis stopped");
    // 3. No device calls the runtime from here on.
    sourceSwitch.detachPreviewCallback();
    sourceSwitch.detachHardwareCallback();
    done ("device callbacks detached");
    // 4. The isolated host first, then both layers.
    runtimeHost.shutdownRuntimeHost();
    done ("runtime host ended");
    loader.unloadPlugin();
    loader.unloadLayer2Plugin();
    done ("instruments released");
    // 5., 6. Call-outs asked to close, the popup window deleted; its content
    // is a member and stays until the members go.
    dismissOpenCallOuts();
    done ("call-outs dismissed");
    // Moving the window out leaves the member null before the window is destroyed, so code that
    // runs meanwhile and tests fxChainPopup.fxChainPopup finds no popup instead of one that is
    // half gone.
    if (auto window = std::move (fxChainPopup.fxChainPopup))
    {
        window->clearContentComponent();
        window.reset();
    }
    done ("FX chain popup closed");
    // 7. Each effect's window, then the effect.
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        effectSlots.clearFxSlot (slot);
    done ("effects released");
    // 8. No control keeps the panel's looks.
    captureMode.releaseLookAndFeels();
    detachLooks();
    done ("looks detached");
}

// ---- wiring ----

PluginScanQueueHooks AutosamplerComponent::makeScanHooks()
{
    // Called from the constructor's initialiser list, when members declared after scanQueue do not
    // exist yet. The lambdas below only capture the panel and reach for its members when they are
    // called, so none of them may run before construction is over.
    PluginScanQueueHooks hooks;
    // A source switch counts as busy just like a capture or a measurement, so the queue gets one
    // answer for all three.
    hooks.isCaptureOrSourceSwitchRunning = [this]
    { return isCaptureOrMeasurementRunning() || sourceSwitch.sourceSwitchInProgress.load(); };
    hooks.askScanKind = askPluginScanKind;
    hooks.registerPluginFormats = [this] { registerPluginFormats (loader.pluginFormatManager, loader.pluginFormatsRegistered); };
    hooks.unloadInstruments = [this]
    {
        // The status line says what the scan unloaded, as "No Plugin" does.
        loader.unloadPluginForUser();
        loader.unloadLayer2Plugin();
    };
    hooks.closeEditorWindow = [this] { editorWindows.deletePluginEditorWindow(); };
    hooks.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    hooks.refreshPluginControls = [this] { refreshPluginControls(); };
    hooks.onDisplayChanged = [this] { scanRow.refresh(); };
    return hooks;
}

void AutosamplerComponent::wireStores()
{
    // The "AU" box is hidden here, so the flags start with it off.
    hostFlags.scanPluginFilterAu = false;
    scanTargets.replaceKnownEffectEntry = [this] (const juce::PluginDescription& d) { replaceKnownEffectEntry (effectCatalog.fxList, d); };
    scanTargets.saveKnownPluginListCache = [this] { effectCatalog.saveKnownPluginListCache(); };
    scanner.onDisplayChanged = [this] { scanRow.refresh(); };
    // Duplicates are removed first, so the lists that follow are rebuilt after the catalogue has
    // shrunk. The effect slots' catalogues also take the quarantine entries. The controls are
    // refreshed last, when the lists they reflect are in place.
    scanner.onQueueEnded = [this]
    {
        effectCatalog.dedupeFxCatalog();
        refreshPluginChooserLists();
        effectSlots.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries);
        refreshPluginControls();
    };
}

// The parts receive pointers to the panel's own log, stores, device manager and plug-in list, not
// copies. A change made through one part is seen by the others at once, and none of these objects
// may be destroyed while a part still uses its pointer.
void AutosamplerComponent::wireRuntimeAndLoading()
{
    runtime.log = &hostLog;
    runtime.stores = &stores;
    runtime.showStatus = [this] (const juce::String& text) { showStatus (text); };
    // Progress from the runtime shares the scanner's text field, so the scan row shows whichever
    // of the two wrote last.
    runtime.showProgress = [this] (const juce::String& text)
    {
        scanner.progressText = text;
        scanRow.refresh();
    };
    runtime.refreshPluginControls = [this] { refreshPluginControls(); };
    runtime.fxSlotChanged = [this] (int slot) { fxSlotChanged (slot); };

    loader.previewDeviceManager = &previewDeviceManager;
    loader.editorWindows = &loaderEditorWindows;
    loader.instrumentPluginList = &knownPluginList;
    loader.showStatus = [this] (const juce::String& text) { showStatus (text); };
    loader.setShowUiEnabled = [this] (bool enabled) { pluginLayers.layer1ShowUiButton.setEnabled (enabled); };
    // The toggle is set without a notification, so its click handler does not run in answer to the
    // loader. That handler is also what copies the toggle into pluginInstrumentLayerEnabled, so
    // the flag is cleared by hand; without that line the switch would show off while the runtime
    // still had the layer on.
    loader.secondLayerSwitchedOff = [this]
    {
        pluginLayers.secondLayerToggle.setToggleState (false, juce::dontSendNotification);
        runtime.pluginInstrumentLayerEnabled = false;
    };
    loader.updateLoadPluginButton = [this] { updateLoadPluginButton(); };
    loader.updateLoadButtonState = [this] { updateLoadPluginButton(); };
    loader.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    loader.updateFxSlotControls = [this] (int slot) { updateFxSlotControls (slot); };

    editorWindows.layer1Instance = [this] { return runtime.layer1Instance.get(); };
    editorWindows.findLoadedPluginDescription = [this] { return loader.findLoadedPluginDescription(); };
    editorWindows.showStatus = [this] (const juce::String& text) { showStatus (text); };
    editorWindows.isolatedHostGaveUp = [this] { return runtimeSupervision.restartsGaveUp(); };
    // The owner's placement function is looked up at each call, so it may be set after the panel
    // was built. Without one the answer is nullopt, and no position is prescribed for the window.
    editorWindows.pluginWindowPlacement = [this] (int width, int height) -> std::optional<juce::Point<int>>
    { return getPluginWindowPosition ? getPluginWindowPosition (width, height) : std::nullopt; };
    editorWindows.topLevelWindow = [this] { return getTopLevelComponent(); };
    editorWindows.returnFocusToPanel = [this]
    {
        // A component that is not showing cannot take the keyboard focus, and raising its window
        // would bring something forward for no gain.
        if (! isShowing())
            return;
        if (auto* top = getTopLevelComponent())
            top->toFront (true);
        // Bringing the window to the front may put the focus on the window itself or on another
        // child, so the panel asks for it afterwards; the other way round it could lose it again.
        grabKeyboardFocus();
    };
    // State is handed over at two moments: when the user closes layer 1's editor, and ahead of a
    // preview note-on on the host. The second uses the variant for changed state, since notes come
    // often and an unconditional handover would burden each of them.
    editorWindows.layer1EditorClosedByUser = [this] { stateHandover.handOver(); };
    notePreviews.beforeHostNoteOn = [this] { stateHandover.handOverIfChanged(); };
    editorWindows.previewDeviceManager = &previewDeviceManager;
    editorWindows.sizesFile = stores.folder.getChildFile ("plugin-ui-sizes.xml");

    // The chooser's "No Plugin": the status line says what was unloaded.
    pluginControls.unloadPlugin = [this] { loader.unloadPluginForUser(); };
    pluginControls.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    pluginControls.updateLoadPluginButton = [this] { updateLoadPluginButton(); };
    pluginControls.refreshSourceModeUi = [this] { refreshSourceModeUi(); };
    pluginControls.layoutPanel = [this] { layoutPanel(); };
    // Layer 1 is loaded by its identifier string and not by its item id, because ids move when the
    // list is rebuilt. This callback translates the id while the list it came from still stands.
    pluginControls.layer1ItemIdentifier = [this] (int itemId) { return chooserLists.itemIdentifier (0, itemId); };
    pluginControls.loadSelectedPlugin = [this] (const juce::String& identifier) { loadInstrumentByIdentifier (identifier); };

    // The previews look at the loader's own slots through this pointer, so there is no second copy
    // that could fall out of step.
    notePreviews.roundRobinSlots = &loader.roundRobinSlots;
}

void AutosamplerComponent::wireEffects()
{
    effectSlots.previewDeviceManager = &previewDeviceManager;
    // Effect loading reports in the same place as the runtime's progress, the scanner's text in
    // the scan row.
    effectSlots.showProgress = [this] (const juce::String& text)
    {
        scanner.progressText = text;
        scanRow.refresh();
    };
    effectSlots.updateFxSlotControls = [this] (int slot) { updateFxSlotControls (slot); };
    effectSlots.updateFxChainButtonTooltip = [this] { fxChainPopup.updateFxChainButtonTooltip(); };

    fxChainPopup.uiScale = [this] { return autoLookAndFeel.uiScale; };
    fxChainPopup.easyWorkflowMode = [this] { return runtime.easyWorkflowMode.load(); };
    fxChainPopup.secondLayerOn = [this] { return runtime.pluginInstrumentLayerEnabled.load(); };
    fxChainPopup.sourceIsHardwareMode = [this] { return runtime.sourceIsHardwareMode.load(); };
    // Both conditions have to hold. An instance that exists while isolation is requested counts as
    // not rendering in the process, and so does having no instance at all.
    fxChainPopup.instrumentRendersInProcess = [this]
    { return runtime.layer1Instance != nullptr && ! runtime.isolatedRequested.load(); };
    fxChainPopup.pluginScanInProgress = [this] { return scanner.isScanning(); };
    fxChainPopup.rebuildPluginCatalogs = [this]
    { effectSlots.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries); };
    fxChainPopup.scanPluginsWithFx = [this]
    {
        // With both boxes off, both are switched on, so the scan covers instruments as well as
        // effects. With effects already on, the user's choice stands: effects on and instruments
        // off is left exactly so.
        if (! scanRow.fxBox.getToggleState())
        {
            if (! scanRow.instrumentsBox.getToggleState())
                scanRow.instrumentsBox.setToggleState (true, juce::sendNotificationSync);
            // Sent synchronously, so the box's handlers have finished before scanQueue.scanPlugins
            // starts below. An asynchronous notification could arrive after the scan had begun
            // with the old choice.
            scanRow.fxBox.setToggleState (true, juce::sendNotificationSync);
        }
        // The scan section is opened and laid out before the scan starts, so its progress has a
        // visible place from the beginning.
        pluginControls.pluginScanSectionVisible = true;
        pluginControls.setScanAreaButtonText();
        refreshVisibility();
        layoutPanel();
        scanQueue.scanPlugins();
    };
    fxChainPopup.dismissOpenCallOuts = [this] { dismissOpenCallOuts(); };
    // Copies the function assigned to effectSlots further up, so this line has to stay below that
    // assignment; above it, the popup would receive an empty function.
    fxChainPopup.showProgress = effectSlots.showProgress;
}

void AutosamplerComponent::wireQuarantine()
{
    auto& actions = quarantineControls.actions;
    // An empty string is the answer for "nothing loaded here". Layer 2 and the effect slots answer
    // the same way, so the actions can compare a quarantined plug-in with each place without
    // touching a null instance.
    actions.seam.layer1Identifier = [this]
    {
        return runtime.layer1Instance != nullptr ? runtime.findLoadedPluginDescription (0).createIdentifierString()
                                                 : juce::String();
    };
    actions.seam.layer2Identifier = [this]
    {
        return runtime.layer2Instance != nullptr ? runtime.findLoadedPluginDescription (1).createIdentifierString()
                                                 : juce::String();
    };
    actions.seam.unloadPlugin = [this] { loader.unloadPlugin(); };
    actions.seam.unloadLayer2Plugin = [this] { loader.unloadLayer2Plugin(); };
    actions.seam.fxSlotIdentifier = [this] (int slot)
    {
        const auto& effect = runtime.fxSlotPlugins[(size_t)slot];
        return effect != nullptr ? effect->getPluginDescription().createIdentifierString() : juce::String();
    };
    actions.seam.clearFxSlot = [this] (int slot) { effectSlots.clearFxSlot (slot); };
    actions.showStatus = [this] (const juce::String& text) { showStatus (text); };
    // Unlike the progress callbacks of the runtime and the effects, this one goes to the status
    // line and leaves the scan row's text alone.
    actions.showProgress = [this] (const juce::String& text) { showStatus (text); };
    actions.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    actions.rebuildPluginCatalogs = [this]
    { effectSlots.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries); };
    actions.updateLoadPluginButton = [this]
    {
        updateLoadPluginButton();
        scanRow.refresh();
    };
    actions.layoutPanel = [this] { layoutPanel(); };
    actions.scanFailuresFile = [this] { return scanTargets.failuresFile; };
    quarantineControls.retryQuarantinedPlugin = [this] (const juce::String& path) { return scanQueue.retryQuarantinedPlugin (path); };
    scanRow.onProgressShown = [this] (const juce::String& progress) { quarantineControls.showScanProgress (progress); };
    // The scan box grows with the folders its path field shows.
    scanRow.onPathLinesChanged = [this] { layoutPanel(); };
    scanRow.quarantineSelectedButton.onClick = [this] { quarantineControls.showHidePluginsDialog(); };
    scanRow.showQuarantineButton.onClick = [this] { quarantineControls.showQuarantineWindow(); };
    scanRow.clearQuarantineButton.onClick = [this] { quarantineControls.clearQuarantine(); };
}

void AutosamplerComponent::wireSourceSwitch()
{
    sourceSwitch.showStatus = [this] (const juce::String& text) { showStatus (text); };
    hardwareInput.showStatus = [this] (const juce::String& text) { showStatus (text); };
    sourceSwitch.closePluginSearch = [this] { pluginControls.closePluginSearchField(); };
    sourceSwitch.sourceChanged = [this] (bool hardwareSource)
    {
        header.showSource (hardwareSource);
        styleStateButtons();
    };
    sourceSwitch.showHardwareSourceControls = [this]
    {
        refreshSourceModeUi();
        layoutPanel();
    };
    // "Switching to plugin..." gives way to the capture summary once the
    // switch is done; the hardware switch replaces its own text.
    sourceSwitch.showPluginSourceControls = [this]
    {
        refreshSourceModeUi();
        layoutPanel();
        updateCaptureSummary();
    };
    sourceSwitch.saveHostFlags = [this] { savePluginHostFlags(); };
    sourceSwitch.refreshPluginControls = [this] { refreshPluginControls(); };
    // The counterpart of setEasyWorkflowMode for a change that starts in sourceSwitch. The
    // refreshes are the same, but here the owner is told through onEasyModeChanged, and it is told
    // last, when the panel already shows the new workflow.
    sourceSwitch.workflowChanged = [this] (bool easy)
    {
        header.showWorkflow (easy);
        refreshSourceModeUi();
        // An open effect-chain window's rows gain or lose their route buttons.
        fxChainPopup.fitOpenPopupToRows();
        layoutPanel();
        updateCaptureSummary();
        if (onEasyModeChanged)
            onEasyModeChanged (easy);
    };
}

// addChildComponent adds a child without making it visible, so the ones added that way stay hidden
// until refreshVisibility or their row's own refresh shows them. The order is also the stacking
// order: where two overlap, the one added later lies on top.
void AutosamplerComponent::buildChildren()
{
    header.addTo (*this);
    options.addTo (*this);
    plan.addTo (*this);
    addChildComponent (pluginControls.layer1Chooser);
    addChildComponent (pluginControls.loadButton);
    addChildComponent (pluginControls.pluginUiHalfToggle);
    addChildComponent (pluginControls.scanAreaButton);
    addChildComponent (pluginControls.pluginSearchField);
    addChildComponent (pluginControls.pluginSearchCloseButton);
    pluginLayers.addTo (*this);
    addChildComponent (fxChainPopup.fxChainButton);
    splitRows.addTo (*this);
    roundRobin.addTo (*this);
    hardware.addTo (*this);
    addChildComponent (scanTabs);
    addChildComponent (keyboard);
    captureMode.addTo (*this);
    noteRange.addTo (*this);
}

void AutosamplerComponent::wireControls()
{
    // The owner's callbacks are tested at the moment of the click, not here, so they can be set,
    // replaced or left empty after the panel has been built.
    header.backToEditorButton.onClick = [this]
    {
        if (onCloseRequested)
            onCloseRequested();
    };
    header.settingsButton.onClick = [this]
    {
        if (onOpenPreferences)
            onOpenPreferences();
    };
    header.easyButton.onClick = [this] { sourceSwitch.selectEasyWorkflow(); };
    header.expertButton.onClick = [this] { sourceSwitch.selectExpertWorkflow(); };
    header.pluginSourceButton.onClick = [this] { sourceButtonClicked (false); };
    header.hardwareSourceButton.onClick = [this] { sourceButtonClicked (true); };

    // The note plan, round-robin row, capture options, naming, tail and loop
    // detection are wired in AutosamplerOptionsWiring.cpp.
    pluginLayers.layer1ShowUiButton.onClick = [this] { editorWindows.showPluginWindow(); };
    roundRobin.wirePopupControls (loader.roundRobinSlots, [this] { updateCaptureSummary(); });
}

void AutosamplerComponent::wireCaptureModeAndRange()
{
    captureMode.updateLoopAlgorithmButtons = [this] { updateLoopAlgorithmButtons(); };
    captureMode.updateCaptureSummary = [this] { updateCaptureSummary(); };
    // Only passes the choice on to the owner. The panel's own loopRenderMode is stored by
    // setCaptureLoopMode, together with the refreshes that belong to it.
    captureMode.captureLoopModeChosen = [this] (bool loop)
    {
        if (onCaptureLoopModeChanged)
            onCaptureLoopModeChanged (loop);
    };
    // Comes after the callbacks above, so anything configure reports already has somewhere to go.
    // The same holds for noteRange.configure below.
    captureMode.configure (autoLookAndFeel);

    noteRange.updateCaptureSummary = [this] { updateCaptureSummary(); };
    noteRange.repaintPanel = [this] { repaint(); };
    // Parsed anew from the current settings at each call, so a preview note follows an edit of the
    // velocity field without any cache to invalidate.
    noteRange.velocityList = [this] { return parseVelocityList (captureSettings()); };
    noteRange.noteOnPreview = [this] (int note, int velocity) { notePreviews.noteOnPreview (note, velocity); };
    noteRange.noteOffPreview = [this] (int note) { notePreviews.noteOffPreview (note); };
    // Covers a capture and the velocity calibration. A noise-floor analysis does not count here,
    // although it does for the capture's own measurementRunning callback.
    noteRange.captureOrCalibrationRunning = [this] { return captureControl.isRunning() || captureControl.isRunActive() || velocityCalibration.isRunning(); };
    noteRange.configure();
}

// ---- seam members ----

void AutosamplerComponent::setCaptureLoopMode (bool loop)
{
    // Stored first, so the refreshers below work with the new mode. onCaptureLoopModeChanged is
    // not called from here: an owner that sets the mode gets no echo of its own change.
    loopRenderMode = loop;
    options.showLoopMode (loop);
    updateLoopAlgorithmButtons();
    updateSustainAndTailControls();
    updateCaptureSummary();
}

void AutosamplerComponent::setLoopFindAlgorithmFromName (const juce::String& name)
{
    const auto key = name.trim().toLowerCase();
    // Case and outer spaces do not matter: " Flux " selects 1 and "XRAY" selects 2. Any other
    // name, an empty one included, selects 3, so an unknown name in stored settings still ends in
    // a valid choice.
    options.selectLoopAlgorithm (key == "flux" ? 1 : (key == "xray" ? 2 : 3));
    updateLoopAlgorithmButtons();
    updateCaptureSummary();
}

void AutosamplerComponent::setHelixBlendPreset (int preset)
{
    // A new blend refreshes the loop buttons but leaves the summary alone, unlike a change of the
    // algorithm itself.
    helixBlendPreset = preset;
    options.showHelixBlend (preset);
    updateLoopAlgorithmButtons();
}

void AutosamplerComponent::setEasyWorkflowMode (bool easy)
{
    // The flag is written before the refreshes because refreshVisibility reads the workflow from
    // the runtime, not from the header buttons. This path does not call onEasyModeChanged, so an
    // owner setting the mode is not notified of what it just did.
    runtime.easyWorkflowMode = easy;
    header.showWorkflow (easy);
    refreshSourceModeUi();
    // An open effect-chain window's rows gain or lose their route buttons.
    fxChainPopup.fitOpenPopupToRows();
    layoutPanel();
    updateCaptureSummary();
}

void AutosamplerComponent::updateLoopAlgorithmButtons()
{
    captureMode.syncLoopAlgorithmButtons();
}

void AutosamplerComponent::updateSustainAndTailControls()
{
    captureOptionRows.updateSustainAndTailControls();
}

// Builds a fresh snapshot at each call. Settings in the table that have a plan function copy their
// control's value into it; the others are skipped. The facts that come from the running parts,
// such as loaded instruments or an active capture, are written afterwards and so win over anything
// the table may have put in those fields.
CapturePlanSettings AutosamplerComponent::captureSettings() const
{
    CapturePlanSettings s;
    for (const auto& setting : autosamplerSettings())
        if (setting.plan)
            setting.plan (*this, s);

    s.layer1ProcessorLoaded = runtime.layer1Instance != nullptr;
    s.runtimeHostPluginKey = runtimeHost.getRuntimeHostPluginKey();
    s.layer2ProcessorLoaded = runtime.layer2Instance != nullptr;
    // A chosen output counts even while it is closed. Index 0 with a closed device gives true; a
    // negative index with a closed device gives false.
    s.hardwareMidiOutOpenOrChosen = notePreviews.isHardwareMidiOutOpen() || notePreviews.selectedMidiOutputIndex >= 0;
    // Either sign of a run is enough, so the plan treats the capture as running if just one of the
    // two says so.
    s.autosampleRunning = captureControl.isRunning() || captureControl.isRunActive();
    s.calibrationRunning = false;
    return s;
}

void AutosamplerComponent::updateCaptureSummary()
{
    const auto summary = buildCaptureSummary (captureSettings());
    plan.rangeLabel.setText (summary.rangeLabel, juce::dontSendNotification);
    // This replaces whatever the status line said before. A caller whose own message should remain
    // visible has to show it after this method, which is why showFileResult writes its text a
    // second time.
    showStatus (summary.summaryLine);

    // The link controls from the counts this summary built.
    roundRobinRow.showLinkState (summary.link, darkThemeEnabled);

    // The idle colours are put back only when the summary calls for them; otherwise the button
    // keeps the colours it has at the moment.
    if (summary.startButtonIdle)
    {
        setColours (options.startAutosamplingButton, { { juce::TextButton::buttonColourId, juce::Colour (startButtonIdleArgb) },
                                                       { juce::TextButton::textColourOffId, juce::Colour (startButtonIdleTextArgb) } });
    }

    styleStateButtons();

    // Range, step, custom notes and split marker come from the same summary as the texts, so the
    // keyboard and the labels cannot contradict each other. The fields are set directly, hence the
    // explicit repaint at the end.
    const auto& view = summary.keyboard;
    keyboard.rangeLowNote = view.shownLow;
    keyboard.rangeHighNote = view.shownHigh;
    keyboard.rangeStep = view.shownStep;
    keyboard.customSelectionMode = view.customSelectionActive;
    keyboard.customSelectionNotes = view.customNotes;
    keyboard.markerNote = view.splitMarker;
    keyboard.repaint();
}

void AutosamplerComponent::setPreviewGains (std::atomic<float>* editorPreviewGain, std::atomic<float>* hardwareLivePreviewGain)
{
    // The runtime keeps these pointers and does not own the atomics. They have to stay valid for
    // as long as it may read them, which can be from the audio side, so the owner must not free
    // them before the panel has gone.
    runtime.editorPreviewGainSource = editorPreviewGain;
    runtime.hardwareLivePreviewGainSource = hardwareLivePreviewGain;
    // Without a hardware gain the monitor slider keeps its present position; there is no value to
    // show.
    if (hardwareLivePreviewGain != nullptr)
        hardwareRow.showMonitorGain (hardwareLivePreviewGain->load());
}

void AutosamplerComponent::setEditorDeviceManager (juce::AudioDeviceManager* editorDevices)
{
    sourceSwitch.editorDeviceManager = editorDevices;
    // The owner's function is wrapped rather than copied, so one set after this call is still
    // found. Until then the answer is an empty string, which showPreviewOutputProblem treats as no
    // problem.
    sourceSwitch.editorOutputProblem = [this] { return describeEditorOutputProblem ? describeEditorOutputProblem() : juce::String(); };
}

void AutosamplerComponent::resetStartButton()
{
    // Provisional until the capture job: the button offers a new run.
    options.startAutosamplingButton.setButtonText ("Start Autosampling");
    options.startAutosamplingButton.setEnabled (true);
    refreshPluginControls();
}

void AutosamplerComponent::attachPreviewAudio()
{
    // With the hardware source this does nothing, so callers need not check the mode before they
    // ask for the preview output.
    if (! runtime.sourceIsHardwareMode.load())
        sourceSwitch.ensurePreviewAudioAttachedForPluginPath();
}

bool AutosamplerComponent::handleLiveNote (int note, float velocity, bool noteOn)
{
    notePreviews.handleLiveNote (note, velocity, noteOn);
    // True for note-ons and note-offs alike, whether or not anything sounded; a caller cannot
    // learn from it that no instrument is loaded.
    return true;
}

juce::var AutosamplerComponent::writeProfileState() const
{
    // profileSection is created near the end of the constructor, so nothing that runs during the
    // start may come through here or through applyProfileState.
    return profileSection->write();
}

void AutosamplerComponent::applyProfileState (const juce::var& state)
{
    profileSection->apply (state);
}

// ---- refreshers ----

void AutosamplerComponent::showStatus (const juce::String& text)
{
    // The plain text goes into the label first. The call below then finds a text it did not write
    // itself, takes it as the new base and adds the output problem, if there is one.
    options.statusLabel.setText (text, juce::dontSendNotification);
    showPreviewOutputProblem();
}

void AutosamplerComponent::showPreviewOutputProblem()
{
    auto& label = options.statusLabel;
    // Anything written since the last call is the text the sentence follows;
    // a sentence of the output's own (the preview's open shows one) is
    // replaced by the one that holds now.
    if (label.getText() != statusWithOutputProblem)
        statusWithoutOutputProblem = label.getText().startsWith (previewOutputProblemStart) ? juce::String() : label.getText();
    shownOutputProblem = sourceSwitch.previewOutputProblem();
    // The line is rebuilt from the base text each time, never from the joined one. With the base
    // "Ready" and a problem P the label reads "Ready. P"; once P has cleared, the next call brings
    // back "Ready" alone.
    auto text = statusWithoutOutputProblem.trimEnd();
    // A base that already ends in one of the listed marks gets just a space: "Done." becomes
    // "Done. P". An empty base leaves the problem's sentence on its own.
    if (shownOutputProblem.isNotEmpty())
        text = text.isEmpty() ? shownOutputProblem
                              : text + (juce::String (".!?:").containsChar (text.getLastCharacter()) ? " " : ". ") + shownOutputProblem;
    // Remembered in its joined form, so the next call recognises its own text. Otherwise it would
    // take the joined line for a new base and append the sentence again.
    statusWithOutputProblem = text;
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

void AutosamplerComponent::showFileResult (const juce::String& text)
{
    showStatus (text);
    // Refreshes set off by the same action may end in updateCaptureSummary, which writes its own
    // line over the result. Showing the text again on the next turn of the message loop puts it
    // back on top. The safe pointer covers a panel deleted in between.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<AutosamplerComponent> (this), text]
                                     {
                                         if (safe != nullptr)
                                             safe->showStatus (text);
                                     });
}

void AutosamplerComponent::savePluginHostFlags()
{
    // The source mode lives in the runtime, so it is copied in at each save; otherwise the file
    // would keep the mode of an earlier one. The leading `::` of the next call is needed because
    // this method has the same name and would hide the free function.
    hostFlags.sourceIsHardwareMode = runtime.sourceIsHardwareMode.load();
    ::savePluginHostFlags (stores.hostFlagsFile, hostFlags, stores.log);
}

void AutosamplerComponent::postChooserRefresh()
{
    // Two checks guard the posted call. The weak pointer fails to lock once the members are gone,
    // and the flag behind it is already false while the destructor is still running. The lambda's
    // raw `this` is used only after both have passed.
    std::weak_ptr<bool> weak = alive;
    juce::MessageManager::callAsync ([this, weak]
                                     {
                                         if (const auto owner = weak.lock(); owner != nullptr && *owner)
                                             refreshPluginChooserLists();
                                     });
}

void AutosamplerComponent::fxSlotChanged (int slot)
{
    // A slot outside 0 to slotCount - 1 is ignored, since the arrays below are indexed with it
    // unchecked.
    if (! juce::isPositiveAndBelow (slot, EffectSlots::slotCount))
        return;
    // A slot that has just become empty loses its editor window, which would otherwise stand for
    // an effect that is no longer there, and its chooser is refilled with no effect selected. A
    // filled slot needs only the two updates at the end.
    if (runtime.fxSlotPlugins[(size_t)slot] == nullptr)
    {
        effectSlots.fxSlotEditorWindows[(size_t)slot].reset();
        effectCatalog.refillFxSlotChooser (effectSlots.fxSlotChoosers[(size_t)slot],
                                           effectCatalog.fxSlotCatalogIndices[(size_t)slot], nullptr);
    }
    updateFxSlotControls (slot);
    fxChainPopup.updateFxChainButtonTooltip();
}

void AutosamplerComponent::dismissOpenCallOuts()
{
    // The content panel is a member and can be searched at any time; the popup window exists only
    // while it is open, hence the null test before the second search.
    callOutsDismiss (fxChainPopup.fxPopupContentPanel);
    if (fxChainPopup.fxChainPopup != nullptr)
        callOutsDismiss (*fxChainPopup.fxChainPopup);
}

void AutosamplerComponent::closeWindowsOpenedByPanel()
{
    // The instrument choosers' call-outs hang on the panel, the effects' on the FX chain.
    callOutsDismiss (*this);
    dismissOpenCallOuts();
    // Only the windows are closed. The effects stay loaded in their slots, in contrast to
    // clearFxSlot in the destructor.
    for (auto& window : effectSlots.fxSlotEditorWindows)
        window.reset();
    fxChainPopup.closeFxChainPopup();
    editorWindows.deletePluginEditorWindow();
    secondLayer.deleteLayer2EditorWindow();
    roundRobinPopups.closeRoundRobinSetup();
    roundRobinPopups.closeRealRoundRobinPopup();
    quarantineControls.closeQuarantineWindow();
}

void AutosamplerComponent::refreshVisibility()
{
    // Works out visibility from these flags alone, so it can be called at any time and as often as
    // needed. It moves nothing: a caller that shows or hides whole rows follows it with
    // layoutPanel, or the space would not be redistributed.
    const bool easy = runtime.easyWorkflowMode.load();
    const bool hardwareSource = runtime.sourceIsHardwareMode.load();
    const bool secondLayer = runtime.pluginInstrumentLayerEnabled.load();
    // All three have to hold. A second layer in play mode 1 still gives false in Easy mode, and
    // the split rows further down stay hidden there.
    const bool split = ! easy && secondLayer && runtime.dualLayerPlayMode.load() == 1;
    const bool velocityLayers = plan.velocityLayersToggle.getToggleState();

    const auto show = [] (std::initializer_list<juce::Component*> components, bool visible)
    {
        for (auto* c : components)
            c->setVisible (visible);
    };
    // The editor's own header carries the way back, the workflow switch and the title.
    show ({ &header.backToEditorButton, &header.easyButton, &header.expertButton, &header.titleLabel }, false);
    if (logoDrawable != nullptr)
        logoDrawable->setVisible (false);
    show ({ &header.hardwareSourceButton, &header.pluginSourceButton,
            &options.startAutosamplingButton, &options.statusLabel, &options.pluginPathStatusLabel,
            &options.captureProgressBar, &plan.rangeLabel, &plan.rangeSlider, &plan.customNotesButton,
            &plan.everyCaption, &plan.noteStepBox, &plan.semitonesCaption, &plan.c3Button, &plan.c4Button,
            &options.sustainCaption, &options.sustainSlider, &options.fadeCaption, &options.releaseFadeSlider,
            &options.loopButton, &options.oneShotButton, &options.monoToggle, &plan.nameCaption, &plan.baseNameField,
            &keyboard },
          true);
    // Expert-only controls.
    show ({ &options.inputMeterLabel, &plan.velocityLayersToggle, &plan.separatorCaption, &plan.separatorBox,
            &plan.suffixCaption, &plan.suffixBox, &options.releaseTailCaption, &options.shortTailButton,
            &options.trueZeroButton, &options.zoneSmoothingToggle, &options.extendedGapToggle,
            &options.loopDetectionCaption, &options.fluxButton, &options.xrayButton, &options.helixButton,
            &options.helixBlendCaption, &options.helixBlendButtons[0], &options.helixBlendButtons[1],
            &options.helixBlendButtons[2], &options.helixBlendButtons[3] },
          ! easy);
    // The legacy MIDI policy stays a stored setting with no control shown.
    options.legacyMidiToggle.setVisible (false);
    // In the Expert workflow exactly one of these two pairs is shown, a list of velocities or a
    // single slider; in Easy both are hidden.
    show ({ &plan.layersCaption, &plan.velocityLayerValues }, ! easy && velocityLayers);
    show ({ &plan.velCaption, &plan.singleVelocitySlider }, ! easy && ! velocityLayers);
    // Independent / Linked and their hint follow the summary's link state.
    show ({ &roundRobin.randomizeCaption, &roundRobin.multipleRoundsCaption }, ! easy);
    // The switch, its two popup buttons and, in Easy mode, closing the popups.
    roundRobinPopups.updateRoundRobinControlsForMode();

    // The plug-in rows with the plug-in source, the hardware rows with the hardware source.
    show ({ &pluginControls.layer1Chooser,
            &pluginControls.loadButton, &pluginLayers.layer1ShowUiButton, &pluginLayers.layer1SearchButton,
            &fxChainPopup.fxChainButton, &pluginControls.scanAreaButton },
          ! hardwareSource);
    refreshPluginRowVisibility (*this);
    // Needs both the plug-in source and an opened scan section; switching to the hardware hides
    // the tabs but leaves the section's own flag set, so they return with the plug-in source.
    show ({ &scanTabs }, ! hardwareSource && pluginControls.pluginScanSectionVisible);
    // No Audio Units exist here: their host switch never shows.
    pluginLayers.minimalAuToggle.setVisible (false);
    // "Second Layer" and the layer-2 row: SecondInstrumentLayer::updateLayer2Availability.
    show ({ &pluginLayers.splitNoteCaption, &pluginLayers.splitNoteBox, &pluginLayers.splitOctaveBox,
            &splitRows.lengthCaption, &splitRows.loopModeCaption, &splitRows.monoCaption, &splitRows.releaseFadeCaption },
          split && ! hardwareSource);
    for (auto& row : splitRows.rows)
        show ({ &row.caption, &row.sustainCaption, &row.sustain, &row.loop, &row.oneShot, &row.fadeCaption, &row.fade,
                &row.mono },
              split && ! hardwareSource);
    // The calibration button is in this list too, but the call after it has the last word. With
    // the plug-in source in Expert it is hidden here and shown again there; in Easy it stays
    // hidden. The input meter is corrected the same way, so that call has to remain below both
    // lists.
    show ({ &hardware.midiCaption, &hardware.midiOutputBox, &hardware.channelCaption, &hardware.midiChannelBox,
            &hardware.audioCaption, &hardware.audioInputBox, &hardware.inputCaption, &hardware.channelPairBox,
            &hardware.monitorToggle, &hardware.monoInputToggle, &hardware.refreshDevicesButton,
            &hardware.testMidiAudioButton, &hardware.calibrationButton, &hardware.noiseFloorButton,
            &hardware.monitorVolumeCaption, &hardware.monitorVolumeSlider, &hardware.microphonePermissionLabel,
            &header.settingsButton },
          hardwareSource);
    // "Calibrate v127" serves the plug-in source too; Easy keeps it for the hardware.
    show ({ &hardware.calibrationButton, &options.inputMeterLabel }, ! easy || hardwareSource);
    updateSplitCaptureRows();
}

// ---- layout, theme, timer ----

void AutosamplerComponent::resized()
{
    panelLayout.layOut();
}

void AutosamplerComponent::paint (juce::Graphics& g)
{
    paintAutosamplerPanel (g, *this);
}

void AutosamplerComponent::wirePanelLayout()
{
    // panelLayout and minimumHeightSync meet only through these functions: the layout supplies the
    // minimum height and asks for a sync, at once or later, and the sync tells the owner when the
    // height has changed.
    minimumHeightSync.minimumHeight = [this] { return getMinimumContentHeight(); };
    minimumHeightSync.heightChanged = [this]
    {
        if (onMinimumHeightChanged)
            onMinimumHeightChanged();
    };
    minimumHeightSync.log = [this] (const juce::String& line) { hostLog.appendPluginHostDiagnostics (line); };
    panelLayout.syncMinimumHeight = [this] { minimumHeightSync.syncLayoutMinimumHeightIfNeeded(); };
    panelLayout.scheduleMinimumHeightSync = [this] { minimumHeightSync.scheduleLayoutMinimumHeightSync(); };
}

void AutosamplerComponent::layoutPanel()
{
    // The round-robin row's button texts follow the room the velocity row
    // leaves them, as the layout decides.
    roundRobinPopups.updateRoundRobinSetupButtons();
    // JUCE calls resized by itself only when the size changes. Here the content changed while the
    // bounds may be the same, so the layout is run by hand.
    resized();
    // Placing the children does not by itself redraw what the panel paints behind and around them.
    repaint();
    // The editor's window limits follow the panel's height in either workflow.
    minimumHeightSync.syncLayoutMinimumHeightIfNeeded();
}

int AutosamplerComponent::getMinimumContentHeight() const
{
    return panelLayout.minimumContentHeight();
}

void AutosamplerComponent::lookAndFeelChanged()
{
    // Restyled on a later turn, and only while the panel still exists.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<AutosamplerComponent> (this)]
                                     {
                                         // JUCE informs the panel before its children, and a
                                         // slider rebuilds its text box when it is informed.
                                         // Colours set at once would be lost together with the old
                                         // box, so the styling waits until the children have had
                                         // their turn.
                                         if (auto* panel = safe.getComponent())
                                             panel->applySliderLookAndFeels();
                                     });
}

void AutosamplerComponent::applySliderLookAndFeels()
{
    // The looks go on before the colours below, because a slider that receives a new look rebuilds
    // its text box and would drop colours set earlier. Sliders that already resolve to this look
    // are left alone, which spares them the rebuild.
    for (auto* slider : { &options.sustainSlider, &plan.singleVelocitySlider, &options.releaseFadeSlider,
                          &hardware.monitorVolumeSlider, &pluginLayers.layer1LevelSlider, &pluginLayers.layer2LevelSlider,
                          &pluginLayers.layer1PanSlider, &pluginLayers.layer2PanSlider })
        if (&slider->getLookAndFeel() != &autoLookAndFeel)
            slider->setLookAndFeel (&autoLookAndFeel);

    const auto& palette = getThemePalette();
    const bool dark = darkThemeEnabled;
    const auto background = juce::Colour (dark ? palette.controlBackground : 0xFFF8FAFCu);
    const auto text = juce::Colour (dark ? palette.textPrimary : 0xFF1B1B1Du);
    const auto outline = juce::Colour (dark ? palette.border : 0xFF64748Bu);
    // In the dark theme the accent is used at 0x59, which is 89 of 255 or about 35 percent, so
    // selected text stays readable through it. The light theme uses an opaque pale colour instead.
    const auto highlight = dark ? juce::Colour (palette.accent).withAlpha ((juce::uint8) 0x59) : juce::Colour (0xFFBFDBFEu);
    // A slider's text box is a plain Label among its children with no accessor of its own, so it
    // is found by type and the search stops at the first one. A slider without a text box is
    // simply passed over. The layer mix sliders get the look above but no colours here.
    for (auto* slider : { &options.sustainSlider, &plan.singleVelocitySlider, &options.releaseFadeSlider,
                          &hardware.monitorVolumeSlider })
        for (auto* child : slider->getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
            {
                // The two TextEditor colours are set on the label on purpose: when editing starts,
                // a JUCE label copies its explicitly set colours to the editor it creates.
                setColours (*box, { { juce::Label::backgroundColourId, background },
                                    { juce::Label::textColourId, text },
                                    { juce::Label::outlineColourId, outline },
                                    { juce::Label::textWhenEditingColourId, text },
                                    { juce::Label::backgroundWhenEditingColourId, background },
                                    { juce::Label::outlineWhenEditingColourId, outline },
                                    { juce::TextEditor::highlightColourId, highlight },
                                    { juce::TextEditor::highlightedTextColourId, text } });
                break;
            }
}

void AutosamplerComponent::timerCallback()
{
    panelTimer.tick();
}
