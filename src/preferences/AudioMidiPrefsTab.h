#pragma once

#include "preferences/AutosamplerHardwareLink.h"

#include "platform/HardwareMidiOut.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

// The "Audio & MIDI" page: the editor's output device, the hardware
// autosampler's input device and MIDI output, in one scrolling column. The
// two selectors change the device managers directly; input changes are stored
// through the panel, output changes by the editor's own listener.
//
// While the panel runs a capture, measurement or diagnostics on the hardware,
// the page leaves the input device and MIDI output alone (no re-open at
// opening, no switch) and says why: changing them would lose the recording.
class AudioMidiPrefsTab : public juce::Component, public juce::ChangeListener, private juce::Timer
{
public:
    // link: the panel's hardware source, or null without a panel (no input
    // selector, MIDI list disabled). outputs: the editor's playback engine.
    // columnLater: the column's controls and the two device selectors wait
    // for buildColumn, for a page that joins its parents first (each change of
    // a combo box's parents builds its text label anew, and the selectors hold
    // several).
    AudioMidiPrefsTab (AutosamplerHardwareLink* link, juce::AudioDeviceManager& outputs,
                       std::function<void()> reconnectAudio, platform::HardwareMidiOut& midiOutputs,
                       bool columnLater = false);
    ~AudioMidiPrefsTab() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Once: the column's controls, the output selector, then the input
    // selector; then the column's layout.
    void buildColumn();
    void rebuildOutputSelector();
    void rebuildInputSelector();
    void layoutScrollPanel (int width);
    // The MIDI list from the outputs, the open port (or the first) selected.
    void fillMidiOutputList();
    void onMidiOutputChosen();
    // Locks or unlocks the input section and MIDI list for a hardware run.
    void updateHardwareRunLock();

    // What closing the window does for the panel: the preview output follows
    // the editor's output and the hardware strip shows the choices made here;
    // both skipped while a hardware run is going on.
    void windowClosing();

    class ScrollPanel : public juce::Component
    {
    public:
        explicit ScrollPanel (AudioMidiPrefsTab& owner) : page (&owner) {}
        void resized() override;
        // A selector that grew or shrank (its advanced settings shown or
        // hidden) moves the rows below it.
        void childBoundsChanged (juce::Component* child) override;
        AudioMidiPrefsTab* page;
    };

    // JUCE's selector takes the height its rows need whenever it lays itself
    // out, but not when its settings panel grows inside it ("Show advanced
    // settings..."): this one lays itself out again then, so its height
    // always holds all its rows.
    class DeviceSelector : public juce::AudioDeviceSelectorComponent
    {
    public:
        using juce::AudioDeviceSelectorComponent::AudioDeviceSelectorComponent;
        void childBoundsChanged (juce::Component* child) override;

    private:
        bool layingOut = false;
    };

    AutosamplerHardwareLink* link = nullptr;
    juce::AudioDeviceManager* engine = nullptr;
    juce::AudioDeviceManager* inputDeviceManager = nullptr;
    platform::HardwareMidiOut& midiOutputs;
    std::function<void()> reconnectAudio;

    juce::Viewport viewport;
    ScrollPanel scrollPanel { *this };
    juce::Label outputHeading, outputText;
    juce::TextButton reconnectButton { "Reconnect audio" };
    std::unique_ptr<juce::AudioDeviceSelectorComponent> outputSelector;
    int outputSelectorChannels = 0;
    juce::String outputSelectorDeviceName;
    juce::Label inputHeading, inputText;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> inputSelector;
    int inputSelectorChannels = 0;
    juce::String inputSelectorDeviceName;
    juce::Label midiHeading, midiText;
    juce::ComboBox midiOutputBox;
    juce::StringArray midiOutputIdentifiers;
    // Why the hardware controls are locked, or that a chosen port is gone.
    juce::Label noticeLabel;
    juce::Label footerLabel;
    int contentHeight = 0;
    // Each device selector keeps at least this much of the column.
    static constexpr int selectorRowHeight = 220;
    bool restoringInput = false;
    bool hardwareRunLocked = false;

private:
    void timerCallback() override;
    void reopenHardwareInput();
    void relayoutScrollPanel();
    // Where the column's sections start, and its height.
    struct ColumnRows
    {
        int input = 0, midi = 0, footer = 0, height = 0;
    };
    ColumnRows columnRows() const;
    // The viewport's width, less the scroll bar when the column needs one.
    int columnWidth() const;
    bool constructing = true;
    bool layingOutColumn = false;
    // A new selector on the manager unless the one there was built for the
    // same device and channel count; true when it was replaced.
    bool replaceSelector (std::unique_ptr<juce::AudioDeviceSelectorComponent>& selector, int& builtChannels,
                          juce::String& builtName, juce::AudioDeviceManager& manager, bool input);
    void showNotice (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiPrefsTab)
};
