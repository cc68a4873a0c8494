#pragma once

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/panel/DualLayerControls.h"
#include "autosampler/runtime/InstrumentLoader.h"
#include "autosampler/panel/PluginEditorWindows.h"
#include "autosampler/panel/PluginLayerControls.h"
#include "autosampler/panel/RunLockSeam.h"
#include "autosampler/panel/SplitCaptureRows.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class SecondInstrumentLayer;

// The layer-2 instrument's editor in a window of its own. The user's close
// hides it at once; the owner deletes it on the next message-loop turn, never
// inside its own callback.
class Layer2DocWindow : public juce::DocumentWindow
{
public:
    Layer2DocWindow (SecondInstrumentLayer& owner, juce::AudioPluginInstance& instance, const PluginLoadPolicy& policy);
    ~Layer2DocWindow() override;

    void closeButtonPressed() override;

    // The window's own size limits: the editor's for a normal window, fixed
    // ones for a simple embed.
    juce::ComponentBoundsConstrainer decoratorConstrainer;
    bool simpleEmbed = false, generic = false;

private:
    SecondInstrumentLayer& owner;
};

// The release fade a split side starts from when Split is entered: the global
// fade limited to the split rows' 0.05 .. 10 seconds.
double splitFadeSeedSeconds (double globalFadeSeconds);

// The second instrument layer beside the loader's layer 1: when it may be
// used and what the "Second Layer" row shows, loading and replacing the
// layer-2 instrument, its editor window, and the Layer / Split play mode.
//
// Layer 2 is hosted only in-process on the ordinary VST3 path: never for a
// CLAP instrument, never with the isolated runtime host, on either layer.
// A new instance is configured, prepared and warmed up under
// `pluginAudioLock` before the audio callback sees it, so the callback sees
// the old complete instance, none, or the new prepared one.
//
// While a capture, calibration or noise-floor run holds the instruments
// (`runLock`), loading layer 2 and changing the play mode refuse with a
// status text: a pass holds `pluginAudioLock`, and the run would render
// another instrument in the middle.
//
// Message thread only. Unset hooks are skipped.
class SecondInstrumentLayer
{
public:
    SecondInstrumentLayer (AutosamplerRuntime& runtime, RuntimeHostClient& runtimeHost, InstrumentLoader& loader,
                           PluginEditorWindows& editorWindows, PluginLayerControls& layers, SplitCaptureRows& rows,
                           CaptureOptionControls& options, DualLayerControls& dualLayer);
    ~SecondInstrumentLayer();

    // ---- seams the owner fills ----
    RunLockSeam runLock;
    std::function<void (const juce::String&)> showStatus;
    // The layer-2 chooser's valid pick (an item standing for a listed
    // instrument), or none.
    std::function<std::optional<juce::PluginDescription>()> selectedLayer2Description;
    // Default: the loader's own factory.
    InstrumentLoader::InstanceFactory createPluginInstance;
    std::function<void()> updateLoadButtonState, refreshPluginChooserLists, updateSplitCaptureRows,
        updateMonoCaptureControls, updateFxChainButtonTooltip, repreparePluginsForCaptureChannelLayout,
        updateCaptureSummary, layoutPanel;
    // The round-robin slots' layer labels and, when open, the setup popup's layout.
    std::function<void()> refreshRoundRobinLayers;
    // Releases the note held on the panel keyboard (the MIDI panic).
    std::function<void()> releaseKeyboardNote;
    // The global Loop (true) or One Shot capture the split rows start from.
    std::function<bool()> globalLoopMode;
    // The load policy of a description; default: the loader's stores.
    std::function<PluginLoadPolicy (const juce::PluginDescription&)> makePolicy;

    // ---- the operations ----
    // A layer-1 instrument is loaded in-process, not CLAP, not in the
    // isolated host.
    bool layer2Possible() const;
    // The "Second Layer" toggle and the layer-2 row for the current state.
    void updateLayer2Availability();
    // Loads the layer-2 chooser's pick.
    void loadSelectedPluginLayer2();
    // Checks and installs a created instance; takes it (the pointer is then
    // null) only when it became layer 2.
    void loadLayer2 (std::unique_ptr<juce::AudioPluginInstance>& instance, const juce::PluginDescription& description,
                     const juce::String& error);
    void deleteLayer2EditorWindow();
    void showPluginWindowLayer2();
    // Keyboard split (1) or both layers on every key (any other value: 0).
    void setDualLayerPlayMode (int mode);
    // The user's close of the editor window: hidden now, deleted on the next turn.
    void layer2WindowCloseRequested();

    bool isLayer2EditorWindowOpen() const noexcept { return layer2EditorWindow != nullptr; }

    // Set while an editor window is being built.
    bool pluginUiOpening = false;
    std::unique_ptr<Layer2DocWindow> layer2EditorWindow;

    static constexpr const char* layer1PathRequiredText
        = "Second layer: layer 1 must use the normal in-process VST3/AU path (not CLAP, isolated host, or AVAudioEngine).";
    static constexpr const char* selectFirstText = "Layer 2: select an instrument first.";
    static constexpr const char* instrumentsOnlyText = "Layer 2: instruments only.";
    static constexpr const char* unsupportedPathText
        = "Layer 2: CLAP, isolated host, and AVAudioEngine are not supported for dual instrument mode.";
    static constexpr const char* prepareFailedText = "Layer 2: prepare for realtime audio failed.";
    static constexpr const char* stabilizingText = "Plugin is still stabilizing. Please wait a moment.";
    static constexpr const char* loadLayer2FirstText = "Load layer 2 first.";
    static constexpr const char* editorFailedText = "Layer 2 plugin UI failed to open.";
    static constexpr const char* layer2HeldByRunText
        = "Layer 2 stays as it is until the capture or measurement has finished.";
    static constexpr const char* availableTooltip
        = "Enable a second instrument row (layer 2) and mix both for autosampling. In-process VST3/AU only - not with "
          "CLAP, isolated host, or AVAudioEngine rendering.";
    static constexpr const char* noLayer1Tooltip
        = "Load a plugin in layer 1 first. Then you can enable a second instrument layer (in-process VST3/AU only - "
          "not with CLAP, isolated host, or AVAudioEngine).";
    static constexpr const char* unavailableTooltip
        = "Second layer is unavailable with this plugin setup (CLAP, isolated host, or AVAudioEngine). Use an "
          "in-process VST3 or AU plug-in in layer 1.";

    AutosamplerRuntime& runtime;
    RuntimeHostClient& runtimeHost;
    InstrumentLoader& loader;
    PluginEditorWindows& editorWindows;

private:
    friend class Layer2DocWindow;

    void status (const juce::String& text);
    void diagnostics (const juce::String& line);
    static void call (const std::function<void()>& hook);
    PluginLoadPolicy policyFor (const juce::PluginDescription& description) const;
    bool mustRunIsolatedOrElsewhere (const juce::PluginDescription& description, const PluginLoadPolicy& policy) const;
    int layer2ChannelCount() const;
    // The crash marker goes back to naming layer 1 (or nothing) once a
    // layer-2 load has ended either way.
    void endLoadInProgress();
    void seedSplitRowsFromGlobal();
    void midiPanic();

    PluginLayerControls& layers;
    SplitCaptureRows& rows;
    CaptureOptionControls& options;
    DualLayerControls& dualLayer;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
