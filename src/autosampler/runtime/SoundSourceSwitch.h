#pragma once

#include "autosampler/runtime/NotePreviews.h"
#include "platform/MicrophonePermission.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

class AutosamplerRuntime;

// The autosampler's two sound sources and the preview output: moves the
// runtime's device callback between the preview output device (an instrument
// plug-in) and the hardware input device (a hardware synthesizer), in a chain
// of steps posted to the message thread so that the status text shows before
// slow device work and a second click cannot interleave with a running
// switch. The preview output follows the editor's output device.
//
// Message thread only; the permission answer may arrive on any thread and is
// posted back. The panel owns one (declared after the runtime and both device
// managers: it detaches the callback when it goes) and receives its interface
// steps through the sinks below.
class SoundSourceSwitch
{
public:
    SoundSourceSwitch (AutosamplerRuntime& runtime, juce::AudioDeviceManager& previewDeviceManager,
                       juce::AudioDeviceManager& hardwareDeviceManager, platform::MicrophonePermission& permission,
                       PostToMessageThread post = postWithMessageManager());
    ~SoundSourceSwitch();

    // ---- collaborators ----
    // The editor's playback device manager; null: nothing to follow.
    juce::AudioDeviceManager* editorDeviceManager = nullptr;
    // The editor's own sentence for an output it could not open (unset or
    // empty: none).
    std::function<juce::String()> editorOutputProblem;
    // A run of `work` after `ms` milliseconds (juce::Timer::callAfterDelay by default).
    std::function<void (int ms, std::function<void()>)> postAfterDelay;

    // ---- panel sinks (each may stay unset) ----
    std::function<void (const juce::String&)> showStatus;
    std::function<void()> closePluginSearch;
    // The source flag changed (true: hardware): the mono capture toggle and
    // its controls follow at once.
    std::function<void (bool hardware)> sourceChanged;
    // The last interface step of each switch: buttons, control sets,
    // calibration button, start button colours, round-robin popup, layout.
    std::function<void()> showPluginSourceControls, showHardwareSourceControls;
    std::function<void()> saveHostFlags;
    std::function<void()> refreshPluginControls;
    // Easy or Expert was chosen: restyle, resize an open chooser, re-layout.
    std::function<void (bool easy)> workflowChanged;
    // The hardware switch's device work (MIDI output, audio input), which
    // ends by clearing sourceSwitchInProgress in a posted step. Unset: a
    // stand-in that only does the clearing.
    std::function<void()> hardwareSwitchBody;

    // ---- the panel's controls ----
    void switchToPluginSource();   // "VST/AU/CLAP"
    void switchToHardwareSource(); // "Hardware"
    void selectEasyWorkflow();
    void selectExpertWorkflow();

    // Mirrors the editor's output device, type, rate and buffer size on the
    // preview device; with `attach`, registers the callback afterwards while
    // the plug-in source is selected.
    void syncPreviewAudioOutputWithEditor (bool attach);
    // "Reconnect audio": a preview device that stopped (its sound server went
    // away and came back) or failed to open is opened again on its own
    // set-up, without reading the editor's device while that reopens.
    void reopenStoppedPreviewOutput (bool attach);
    // The editor opened the panel: the preview device runs with the callback.
    void ensurePreviewAudioAttachedForPluginPath();
    // Empty while the plug-in source's preview output plays (or there is no
    // editor output to follow); otherwise the one sentence saying why it is
    // silent. Read from the devices on each call.
    juce::String previewOutputProblem() const;

    // The steps of the chain, each posted by the one before.
    void completePluginSourceSwitchDeferredSyncPreview();
    void completePluginSourceSwitchDeferredAttachPreview();
    void completePluginSourceSwitchDeferredPrepare();
    void completePluginSourceSwitchDeferredInterface();
    void completeHardwareSourceSwitchDeferredIo();
    void finishHardwareSourceSwitchDeferredIoBody();

    // Registering the runtime's callback with either device manager.
    void attachPreviewCallback();
    void detachPreviewCallback();
    void attachHardwareCallback();
    void detachHardwareCallback();

    // ---- state ----
    std::atomic<bool> sourceSwitchInProgress { false };
    std::atomic<int> sourceSwitchGeneration { 0 };
    bool previewCallbackAttached = false;
    bool hardwareCallbackAttached = false;
    // A capture run closed the preview device; it restarts before use.
    bool previewDeviceRestartPending = false;
    // The last sync could not open the editor's output: nothing else is tried.
    bool previewOpenFailed = false;
    // What that open returned.
    juce::String previewOpenError;
    // The set-up the preview last followed (a failed open clears the manager's names).
    juce::AudioDeviceManager::AudioDeviceSetup lastPreviewSetup;

    static constexpr const char* microphoneQuestionText =
        "Brindlex needs microphone access for hardware audio. Approve the macOS dialog if it appears.";

private:
    // The preview device stopped or its last open failed (and no run holds it closed).
    bool previewOutputNeedsReopening() const;
    void applyPreviewSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup, bool attach, juce::String logLine);
    void log (const juce::String& line);
    void postStep (void (SoundSourceSwitch::*step)());
    void prepareLayerForDevice (juce::AudioPluginInstance& plugin, juce::AudioIODevice* device);

    AutosamplerRuntime& runtime;
    juce::AudioDeviceManager& previewDeviceManager;
    juce::AudioDeviceManager& hardwareDeviceManager;
    platform::MicrophonePermission& permission;
    PostToMessageThread post;
    std::shared_ptr<SoundSourceSwitch*> self;

    JUCE_DECLARE_NON_COPYABLE (SoundSourceSwitch)
};
