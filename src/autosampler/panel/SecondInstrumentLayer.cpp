#include "autosampler/panel/SecondInstrumentLayer.h"

#include "autosampler/panel/PluginEditorLayout.h"
#include "autosampler/pluginknowledge/PluginIsolation.h"
#include "autosampler/panel/SegmentButtonStyle.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

namespace
{
constexpr juce::uint32 layer2WindowBackground = 0xff2a2a2e;

bool isClapDescription (const juce::PluginDescription& d)
{
    return d.pluginFormatName.equalsIgnoreCase ("CLAP");
}
} // namespace

double splitFadeSeedSeconds (double globalFadeSeconds)
{
    return juce::jlimit (0.05, 10.0, globalFadeSeconds);
}

// ---- the editor window -------------------------------------------------------------

Layer2DocWindow::Layer2DocWindow (SecondInstrumentLayer& ownerToUse, juce::AudioPluginInstance& instance,
                                  const PluginLoadPolicy& policy)
    : juce::DocumentWindow ("Plugin (layer 2)", juce::Colour (layer2WindowBackground), juce::DocumentWindow::closeButton,
                            true),
      owner (ownerToUse)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (false);
    setOpaque (true);

    const auto d = instance.getPluginDescription();
    const bool vital = d.name.contains ("Vital");
    const bool roland = d.manufacturerName.contains ("Roland") || d.fileOrIdentifier.contains ("jp.co.roland");
    const bool rolandModel
        = roland && matchesRolandModelList ((d.name + " " + d.fileOrIdentifier + " " + d.manufacturerName).toLowerCase());
    const bool userLeanAu = d.pluginFormatName == "AudioUnit" && owner.editorWindows.minimalAuHostUi;
    simpleEmbed = vital || rolandModel || userLeanAu || policy.simpleUiEmbed;
    generic = policy.genericEditor;

    juce::AudioProcessorEditor* editor = nullptr;
    if (generic)
        editor = new juce::GenericAudioProcessorEditor (instance);
    else if ((editor = instance.createEditorIfNeeded()) == nullptr)
        editor = new juce::GenericAudioProcessorEditor (instance);
    if (! simpleEmbed && owner.editorWindows.pluginUiHalf)
        editor->setScaleFactor (0.5f);
    editor->setOpaque (true);
    setContentOwned (editor, true);

    const auto place = [this]
    {
        if (const auto position = fitPluginWindowOnScreen (owner.editorWindows.pluginWindowPlacement, getWidth(), getHeight()))
            setTopLeftPosition (*position);
    };
    const int editorWidth = editor->getWidth(), editorHeight = editor->getHeight();
    if (simpleEmbed && generic)
    {
        const int w = std::max (280, editorWidth), h = std::max (200, editorHeight);
        setResizable (false, false);
        decoratorConstrainer.setSizeLimits (w, h, w, h);
        setConstrainer (&decoratorConstrainer);
        centreWithSize (w, h);
        place();
        setVisible (true);
    }
    else if (simpleEmbed)
    {
        const bool resizable = editor->isResizable();
        setResizable (resizable, resizable);
        if (resizable)
            decoratorConstrainer.setSizeLimits (360, 240, 2200, 1600);
        else
            decoratorConstrainer.setSizeLimits (std::max (1, editorWidth), std::max (1, editorHeight), 2200, 1600);
        setConstrainer (&decoratorConstrainer);
        centreWithSize (std::max (360, editorWidth), std::max (240, editorHeight));
        place();
        setVisible (true);
    }
    else
    {
        setResizable (editor->isResizable(), false);
        if (auto* own = editor->getConstrainer())
            decoratorConstrainer.setSizeLimits (own->getMinimumWidth(), own->getMinimumHeight(), own->getMaximumWidth(),
                                                own->getMaximumHeight());
        setConstrainer (&decoratorConstrainer);
        setVisible (true);
        place();
        // Some editors draw their first frame only after a size change.
        juce::MessageManager::callAsync (
            [weakEditor = juce::Component::SafePointer<juce::Component> (editor)]
            {
                if (weakEditor == nullptr || weakEditor->getWidth() <= 0 || weakEditor->getHeight() <= 0)
                    return;
                const int height = weakEditor->getHeight();
                weakEditor->setSize (weakEditor->getWidth(), height + 1);
                weakEditor->setSize (weakEditor->getWidth(), height);
                weakEditor->repaint();
            });
    }
}

Layer2DocWindow::~Layer2DocWindow()
{
    setConstrainer (nullptr);
    clearContentComponent();
}

void Layer2DocWindow::closeButtonPressed()
{
    setVisible (false);
    owner.layer2WindowCloseRequested();
}

// ---- the layer ---------------------------------------------------------------------

SecondInstrumentLayer::SecondInstrumentLayer (AutosamplerRuntime& rt, RuntimeHostClient& host, InstrumentLoader& l,
                                              PluginEditorWindows& windows, PluginLayerControls& controls,
                                              SplitCaptureRows& splitRows, CaptureOptionControls& o,
                                              DualLayerControls& dual)
    : runtime (rt), runtimeHost (host), loader (l), editorWindows (windows), layers (controls), rows (splitRows),
      options (o), dualLayer (dual)
{
}

SecondInstrumentLayer::~SecondInstrumentLayer()
{
    *alive = false;
    deleteLayer2EditorWindow();
}

void SecondInstrumentLayer::status (const juce::String& text)
{
    if (showStatus)
        showStatus (text);
}

void SecondInstrumentLayer::diagnostics (const juce::String& line)
{
    loader.log.appendPluginHostDiagnostics (line);
}

void SecondInstrumentLayer::call (const std::function<void()>& hook)
{
    if (hook)
        hook();
}

PluginLoadPolicy SecondInstrumentLayer::policyFor (const juce::PluginDescription& description) const
{
    if (makePolicy)
        return makePolicy (description);
    return makePluginLoadPolicy (description, loader.stores.stability, runtime.nativeUiAllowList);
}

bool SecondInstrumentLayer::layer2Possible() const
{
    auto* layer1 = runtime.layer1Instance.get();
    if (layer1 == nullptr)
        return false;
    const bool clap = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (layer1) != nullptr
                      || isClapDescription (layer1->getPluginDescription());
    return ! clap && runtime.runtimeHostPluginKey.isEmpty() && runtimeHost.getRuntimeHostPluginKey().isEmpty()
           && ! runtime.isolatedRequested.load();
}

bool SecondInstrumentLayer::mustRunIsolatedOrElsewhere (const juce::PluginDescription& d, const PluginLoadPolicy& policy) const
{
    const auto& isolatedList = loader.stores.isolatedHosts.isolatedHostPlugins;
    return policy.useAVAudioEngineRendering || policy.requireIsolated || isClapDescription (d)
           || shouldUseIsolatedHost (d, isolatedList, runtime.nativeUiAllowList) || isIsolationMandatory (d, isolatedList);
}

int SecondInstrumentLayer::layer2ChannelCount() const
{
    int channels = runtime.isMonoCaptureForLayer (2) ? 1 : 2;
    if (auto* devices = loader.previewDeviceManager)
        if (auto* device = devices->getCurrentAudioDevice())
            channels = std::min (channels, std::max (1, device->getActiveOutputChannels().countNumberOfSetBits()));
    return channels;
}

void SecondInstrumentLayer::endLoadInProgress()
{
    // The marker file names the plug-in a crash would be blamed on; with
    // layer 1 still loaded that is layer 1 again, as before the load.
    auto& marker = loader.stores.crashRecoveryMarker;
    if (runtime.layer1Instance != nullptr && runtime.runtimeHostPluginKey.isEmpty())
        marker.markPluginLoadInProgress (loader.findLoadedPluginDescription());
    else
        marker.clearPluginLoadInProgress();
}

void SecondInstrumentLayer::updateLayer2Availability()
{
    const bool hidden = runtime.sourceIsHardwareMode.load() || runtime.easyWorkflowMode.load();
    auto& toggle = layers.secondLayerToggle;
    toggle.setVisible (! hidden);
    if (hidden)
        toggle.setEnabled (! runLock.active());
    else
    {
        const bool possible = layer2Possible();
        // Without layer 2 possible the toggle can still be switched off; a run
        // keeps it as it is.
        toggle.setEnabled ((possible || toggle.getToggleState()) && ! runLock.active());
        toggle.setTooltip (possible                               ? availableTooltip
                           : runtime.layer1Instance == nullptr ? noLayer1Tooltip
                                                               : unavailableTooltip);
    }
    const bool dual = ! hidden && toggle.getToggleState();

    for (auto* c : std::initializer_list<juce::Component*> {
             &layers.layer1Caption, &layers.pluginCaption, &layers.statusCaption, &layers.routingCaption,
             &layers.layer2Caption, &layers.layer2Chooser, &layers.layer2LoadButton, &layers.layer2ShowUiButton,
             &layers.layer2LevelSlider, &layers.layer2PanSlider, &layers.layerModeButton, &layers.splitModeButton })
        c->setVisible (dual);
    for (auto* c : std::initializer_list<juce::Component*> { &layers.gainCaption, &layers.panCaption,
                                                            &layers.layer1LevelSlider, &layers.layer1PanSlider })
        c->setVisible (! hidden);
    layers.layer2SearchButton.setVisible (false);

    const bool layer1Loaded = runtime.layer1Instance != nullptr;
    const bool layer2Loaded = runtime.layer2Instance != nullptr;
    layers.layer1LevelSlider.setEnabled (layer1Loaded);
    layers.layer1PanSlider.setEnabled (layer1Loaded);
    layers.layer2LevelSlider.setEnabled (dual && layer2Loaded);
    layers.layer2PanSlider.setEnabled (dual && layer2Loaded);
    layers.layer2ShowUiButton.setEnabled (dual && layer2Loaded && runtime.pluginProcessingEnabled.load());

    const bool split = dual && runtime.dualLayerPlayMode.load() == 1;
    for (auto* c : std::initializer_list<juce::Component*> { &layers.splitNoteCaption, &layers.splitNoteBox,
                                                            &layers.splitOctaveBox })
        c->setVisible (split);

    call (updateSplitCaptureRows);
    call (updateFxChainButtonTooltip);
}

void SecondInstrumentLayer::loadSelectedPluginLayer2()
{
    if (! layers.secondLayerToggle.getToggleState())
        return;
    if (runLock.refuses (layer2HeldByRunText))
        return;
    if (! layer2Possible())
    {
        status (layer1PathRequiredText);
        return;
    }
    const auto selected = selectedLayer2Description ? selectedLayer2Description() : std::nullopt;
    if (! selected.has_value())
    {
        status (selectFirstText);
        return;
    }
    const auto& d = *selected;
    if (! d.isInstrument)
    {
        status (instrumentsOnlyText);
        return;
    }
    if (runtime.layer2Instance != nullptr && pluginInstanceMatchesIdentifier (d, runtime.layer2Instance.get()))
    {
        call (updateLoadButtonState);
        return;
    }

    // Only an instance that is there goes: with none, the round-robin slots a
    // profile aimed at layer 2 stay for the instance loading now.
    if (runtime.layer2Instance != nullptr)
        loader.unloadLayer2Plugin();
    loader.stores.crashRecoveryMarker.markPluginLoadInProgress (d);
    diagnostics ("loadSelectedPluginLayer2: create name=" + d.name + " format=" + d.pluginFormatName);

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (const auto& create = createPluginInstance ? createPluginInstance : loader.createPluginInstance)
        instance = create (d, 44100.0, 512, error);
    else
        instance = loader.pluginFormatManager.createPluginInstance (d, 44100.0, 512, error);
    if (instance != nullptr)
    {
        loadLayer2 (instance, d, error);
        instance.reset();
        return;
    }

    diagnostics ("loadSelectedPluginLayer2: create failed: " + (error.isEmpty() ? juce::String ("unknown error") : error));
    loader.stores.stability.recordPluginStabilityOutcome (d, "warn", error.isEmpty() ? juce::String ("create-instance-failed")
                                                                                     : error);
    status ("Layer 2 load failed: " + d.name + " [" + (error.isEmpty() ? juce::String ("unknown") : error) + "]");
    endLoadInProgress();
    call (refreshPluginChooserLists);
}

void SecondInstrumentLayer::loadLayer2 (std::unique_ptr<juce::AudioPluginInstance>& instance,
                                        const juce::PluginDescription& d, const juce::String& error)
{
    // The caller still deletes an instance a refusal did not take.
    if (runLock.refuses (layer2HeldByRunText))
        return;
    if (instance == nullptr)
    {
        status ("Layer 2 load failed: " + error);
        loader.stores.stability.recordPluginStabilityOutcome (d, "warn", error.isEmpty() ? juce::String ("create-instance-failed")
                                                                                         : error);
        endLoadInProgress();
        call (refreshPluginChooserLists);
        return;
    }
    const auto policy = policyFor (d);
    if (mustRunIsolatedOrElsewhere (d, policy))
    {
        status (unsupportedPathText);
        loader.stores.stability.recordPluginStabilityOutcome (d, "warn", "layer2-unsupported-path");
        endLoadInProgress();
        call (refreshPluginChooserLists);
        return;
    }

    bool prepared = false;
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        diagnostics ("loadLayer2: configure + prepare");
        const int channels = layer2ChannelCount();
        try
        {
            runtime.preparePluginForRealtime (*instance, channels, true);
            loader.runStartupWarmup (*instance, channels, runtime.preparedBlockSize, policy);
            // Published only now, fully prepared; an earlier instance goes.
            runtime.adoptInstrumentLocked (1, std::move (instance), d, true);
            prepared = true;
        }
        catch (...)
        {
            runtime.layer2RealtimeProcessor = nullptr;
            diagnostics ("loadLayer2: prepare failed");
        }
    }
    if (! prepared)
    {
        instance.reset();
        runtime.unloadPlugin (1);
        status (prepareFailedText);
        endLoadInProgress();
        call (refreshPluginChooserLists);
        return;
    }

    status ("Layer 2 loaded: " + d.name + " (" + d.pluginFormatName
            + "). Optional: Calibrate v127 if you want input gain matched to v127 peaks.");
    call (updateLoadButtonState);
    endLoadInProgress();
    call (refreshPluginChooserLists);
    updateLayer2Availability();
    call (refreshRoundRobinLayers);
}

void SecondInstrumentLayer::deleteLayer2EditorWindow()
{
    auto window = std::move (layer2EditorWindow);
    if (window == nullptr)
        return;
    auto* instance = runtime.layer2Instance.get();
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        if (instance != nullptr)
            instance->suspendProcessing (true);
    }
    // The editor tells its processor it goes (JUCE's editor destructor).
    window.reset();
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        if (instance != nullptr)
            instance->suspendProcessing (false);
    }
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* top = desktop.getComponent (i))
            top->setEnabled (true);
}

void SecondInstrumentLayer::layer2WindowCloseRequested()
{
    juce::MessageManager::callAsync (
        [this, weak = std::weak_ptr<bool> (alive)]
        {
            if (const auto owner = weak.lock(); owner != nullptr && *owner)
                deleteLayer2EditorWindow();
        });
}

void SecondInstrumentLayer::showPluginWindowLayer2()
{
    if (! runtime.pluginProcessingEnabled.load())
    {
        status (stabilizingText);
        return;
    }
    auto* instance = runtime.layer2Instance.get();
    if (instance == nullptr)
    {
        status (loadLayer2FirstText);
        return;
    }
    const auto policy = policyFor (instance->getPluginDescription());
    deleteLayer2EditorWindow();
    pluginUiOpening = true;

    auto* devices = editorWindows.previewDeviceManager;
    const bool devicePaused = policy.pauseDeviceOnUiOpen && devices != nullptr;
    if (devicePaused)
    {
        devices->closeAudioDevice();
        diagnostics ("showPluginWindowLayer2: pauseDeviceOnUiOpen (audio device closed)");
    }
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        instance->suspendProcessing (true);
    }
    try
    {
        layer2EditorWindow = std::make_unique<Layer2DocWindow> (*this, *instance, policy);
        diagnostics ("showPluginWindowLayer2: opened");
    }
    catch (...)
    {
        layer2EditorWindow.reset();
        diagnostics ("showPluginWindowLayer2: exception");
        status (editorFailedText);
    }
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        instance->suspendProcessing (false);
    }
    if (devicePaused)
    {
        devices->restartLastAudioDevice();
        diagnostics ("showPluginWindowLayer2: restartLastAudioDevice after layer-2 UI open");
    }
    pluginUiOpening = false;
    updateLayer2Availability();
}

void SecondInstrumentLayer::seedSplitRowsFromGlobal()
{
    const bool loop = globalLoopMode ? globalLoopMode() : true;
    for (auto& row : rows.rows)
    {
        row.sustain.setValue (options.sustainSlider.getValue(), juce::dontSendNotification);
        row.fade.setValue (splitFadeSeedSeconds (options.releaseFadeSlider.getValue()), juce::dontSendNotification);
        row.loop.setToggleState (loop, juce::dontSendNotification);
        row.oneShot.setToggleState (! loop, juce::dontSendNotification);
        styleSegmentButton (row.loop, loop);
        styleSegmentButton (row.oneShot, ! loop);
    }
}

void SecondInstrumentLayer::midiPanic()
{
    call (releaseKeyboardNote);
    runtimeHost.appendRuntimeHostCommand ("allNotesOff", -1, -1);
    {
        const juce::ScopedLock scoped (runtime.midiQueueMutex);
        runtime.pendingPreviewMidi.clear();
    }
    runtime.carryOverClearRequested = true;
    runtime.heldPreviewNotes = 0;
}

void SecondInstrumentLayer::setDualLayerPlayMode (int mode)
{
    const int previous = runtime.dualLayerPlayMode.load();
    diagnostics ("setDualLayerPlayMode: enter mode=" + juce::String (mode) + " prev=" + juce::String (previous)
                 + " l2=" + (runtime.layer2Instance != nullptr ? "1" : "0"));
    const int next = mode == 1 ? 1 : 0;
    const bool changed = next != previous;
    // A change re-prepares both layers, which a run is rendering.
    if (changed && runLock.refuses (DualLayerControls::refusedText))
    {
        dualLayer.showPlayMode();
        return;
    }
    runtime.dualLayerPlayMode = next;
    if (next == 1 && previous != 1)
        seedSplitRowsFromGlobal();
    if (changed)
        midiPanic();
    diagnostics ("setDualLayerPlayMode: after midi panic");
    dualLayer.showPlayMode();

    updateLayer2Availability();
    call (updateMonoCaptureControls);
    // A split side may capture in mono where both layers did not, or back.
    if (changed)
        call (repreparePluginsForCaptureChannelLayout);
    diagnostics ("setDualLayerPlayMode: after visibility");
    call (updateCaptureSummary);
    diagnostics ("setDualLayerPlayMode: after refreshSummary");
    call (layoutPanel);
    diagnostics ("setDualLayerPlayMode: after resized");
    diagnostics ("setDualLayerPlayMode: done");
}
