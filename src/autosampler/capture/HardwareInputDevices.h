#pragma once

#include "autosampler/runtime/MicrophoneAccess.h"
#include "autosampler/runtime/NotePreviews.h"
#include "platform/HardwareMidiOut.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AutosamplerRuntime;
class SoundSourceSwitch;

// Settings of the hardware source (each write is saved at once).
namespace HardwareSettingsKeys
{
inline constexpr const char* audioInputType = "autosamplerHardwareAudioInputType";
inline constexpr const char* audioInputDevice = "autosamplerHardwareAudioInputDevice";
inline constexpr const char* audioInputPairIndex = "autosamplerHardwareAudioInputPairIndex";
inline constexpr const char* audioInputSetupXml = "autosamplerHardwareAudioInputSetupXml";
inline constexpr const char* audioPrimed = "autosamplerHardwareAudioPrimed";
inline constexpr const char* midiOutIdentifier = "autosamplerHardwareMidiOutIdentifier";
} // namespace HardwareSettingsKeys

// One entry of the channel pair list: the input channels captured as left and
// right (0-based, equal for a last odd channel) and the entry's text.
struct InputPair
{
    int first = 0, second = 0;
    juce::String label;
};

// The pairs offered for the enabled channels of a device with these channel
// names: 0+1, 2+3, ..., listed when either channel is enabled.
std::vector<InputPair> buildInputPairs (const juce::StringArray& channelNames, const juce::BigInteger& enabled);
// "Input 1" and "Input 2" read "Input 1 + 2"; "Left" and "Right" "Left + Right".
juce::String inputPairLabel (const juce::String& left, const juce::String& right);

// The rate and block size hardware work runs at: the input device's, read on
// the message thread when a job starts.
struct HardwareInputFormat
{
    double sampleRate = 0.0;
    int blockSize = 512;
};

// Sleeps `ms` milliseconds in slices of at most 10 ms, so a worker notices a
// stop at once; false as soon as `keepGoing` reads false.
bool pauseWhile (const std::atomic<bool>& keepGoing, int ms);

// The peak magnitude over the first `samples` samples of every channel.
float bufferPeak (const juce::AudioBuffer<float>& buffer, int samples);

// One of the hardware input's device lists as its selector shows it: the
// items, the selected one and a tooltip. Every change is made without a
// change notification. The panel's selectors implement it.
class DeviceChoiceList
{
public:
    virtual ~DeviceChoiceList() = default;

    virtual void clear() = 0;
    virtual void addItem (const juce::String& text, int itemId) = 0;
    virtual int getNumItems() const = 0;
    // -1 when nothing is selected.
    virtual int getSelectedItemIndex() const = 0;
    // 0 selects nothing.
    virtual void setSelectedId (int itemId) = 0;
    virtual void setSelectedItemIndex (int index) = 0;
    virtual void setTooltip (const juce::String& text) = 0;
};

// The hardware source's audio input and MIDI output: the device lists,
// opening the chosen input on its own device manager, the channel pairs, the
// remembered choices, the "Refresh devices" flow, the last step of a switch
// to the hardware source, and the capture window that the measurements
// record through. The three lists are shown by selectors the owner keeps
// (HardwareInput, the panel's): a choice there calls the handler below.
//
// Message thread only.
class HardwareInputDevices
{
public:
    HardwareInputDevices (AutosamplerRuntime& runtime, SoundSourceSwitch& sourceSwitch, NotePreviews& previews,
                          platform::HardwareMidiOut& midiOutputs, juce::AudioDeviceManager& hardwareDeviceManager,
                          juce::AudioDeviceManager& previewDeviceManager, MicrophoneAccess& access,
                          PostToMessageThread post);
    virtual ~HardwareInputDevices();

    // ---- collaborators and sinks ----
    // The settings store (the program's user settings by default); null:
    // reads give their defaults and writes are skipped.
    std::function<juce::PropertiesFile*()> settings;
    std::function<void (const juce::String&)> showStatus;
    // The hardware row's notice line; unset: the status line.
    std::function<void (const juce::String&)> showPermissionNotice;
    // The panel's part of the refresh after a switch to the hardware source
    // (start button colours, round-robin learn and popup, source mode
    // controls, layout, repaint); the switch ends after it.
    std::function<void()> postSwitchRefresh;
    // A capture, calibration or noise-floor run or the hardware test holds
    // the devices (the panel's run check); the runtime's job flags count too.
    std::function<bool()> runActive;

    // ---- lists parallel to the selectors' items ----
    juce::StringArray inputDeviceTypes, inputDeviceNames, hardwareMidiOutIdentifiers;
    juce::Array<int> inputPairFirstChannels, inputPairSecondChannels;
    // An input opened successfully once (kept in the settings).
    bool hardwareAudioPrimed = false;

    // ---- the audio input ----
    // Opens (or reopens) the chosen input and tells the outcome on the status
    // line; false at once, changing nothing, with the plug-in source.
    bool openHardwareInputDeviceFromSelection();
    std::pair<juce::String, juce::String> loadHardwareAudioInputSelection();
    void saveHardwareAudioInputSelection (const juce::String& type, const juce::String& device);
    void saveHardwareAudioInputSetup();
    void markHardwareAudioPrimed();
    void refreshHardwareInputPairs();
    // One attempt: set the setup; after an error close, wait 35 ms and set it
    // once more. The error text, empty on success.
    juce::String applyHardwareInputSetupWithRetry (const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    void addAudioInputListEntry (const juce::String& type, const juce::String& name, int& nextId);
    // Refills the MIDI output and audio input selectors, keeping their choices.
    void fillHardwareDeviceCombos();
    // Opens the MIDI output chosen in its selector; true when it is open.
    bool openChosenMidiOutput();

    // ---- the hardware controls ----
    void audioInputChosen();
    void inputPairChosen();
    void midiOutputChosen();
    // The row's settings: each refuses during a run, saying why, and
    // answers false so the control shows the value still in force.
    bool midiChannelChosen (int itemId);
    bool monitorClicked (bool on);
    bool monoClicked (bool on);
    void refreshDevicesClicked();
    // The switch's device work: lists, MIDI output, audio input, then the
    // posted refresh that ends the switch.
    void finishHardwareSourceSwitchDeferredIoBody();

    // ---- for the measurements (message thread) ----
    HardwareInputFormat currentFormat() const;
    // The MIDI channel chosen for the synthesizer, 1..16.
    int midiChannel() const;
    // A job records the input or plays the synthesizer: the devices must stay.
    bool devicesBusy() const;
    juce::AudioDeviceManager& hardwareInputDeviceManager() const { return hardwareDeviceManager; }

    // Texts (Linux wording where the system's own settings are meant).
    static constexpr const char* inputAdvice =
        "Check that the input is connected, free and allowed to record, then click \"Refresh devices\".";
    static constexpr const char* diagnosticsRunningText =
        "The hardware test is running: wait for its report first.";
    static constexpr const char* devicesBusyText =
        "Devices can't change while autosampling, a measurement or the hardware test runs.";
    static constexpr const char* settingsBusyText =
        "The MIDI channel, Monitor and Mono stay as they are while autosampling, a measurement or the hardware test "
        "runs.";
    static constexpr const char* microphoneRequiredItem = "Microphone access required";
    static constexpr const char* microphoneRequiredTooltip =
        "Brindlex needs microphone permission to list audio inputs. Check that the input is connected, free and "
        "allowed to record, then click \"Refresh devices\". Clicking Refresh also asks for the permission when "
        "applicable.";
    static constexpr const char* noMidiOutItem = "No MIDI OUT found";
    static constexpr const char* noAudioInputItem = "No audio input found";

protected:
    // The selectors of the MIDI outputs, the audio inputs and the input
    // channel pairs.
    virtual DeviceChoiceList& midiOutChoices() = 0;
    virtual DeviceChoiceList& audioInputChoices() = 0;
    virtual DeviceChoiceList& inputPairChoices() = 0;

private:
    void status (const juce::String& text);
    void notice (const juce::String& text);
    void syncMidiSelectionToPreviews();
    void selectOpenInputEntry();
    void reopenAfterRefresh();
    juce::PropertiesFile* store() const;

    AutosamplerRuntime& runtime;
    SoundSourceSwitch& sourceSwitch;
    NotePreviews& previews;
    platform::HardwareMidiOut& midiOutputs;
    juce::AudioDeviceManager& hardwareDeviceManager;
    juce::AudioDeviceManager& previewDeviceManager;
    MicrophoneAccess& access;
    PostToMessageThread post;
    std::shared_ptr<HardwareInputDevices*> self;
    // The pair item the channels in use came from (-1: none).
    int pairInForce = -1;

    JUCE_DECLARE_NON_COPYABLE (HardwareInputDevices)
};
