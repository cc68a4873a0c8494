/*
 * Answers each request from the autosampler panel's own objects, so both sides work with one
 * device manager, one set of selectors and one open MIDI output. The link holds no state but a
 * reference to the panel, which must outlive it. MIDI outputs are chosen by index, so an index
 * belongs to the lists as last filled.
 */
#include "editor/PanelHardwareLink.h"

#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/runtime/SplitRestore.h"

namespace
{
class PanelHardwareLink : public AutosamplerHardwareLink
{
public:
    explicit PanelHardwareLink (AutosamplerComponent& p) : panel (p) {}

    juce::AudioDeviceManager& hardwareInputDevices() override { return panel.hardwareInputDeviceManager; }

    juce::String openMidiOutputIdentifier() const override
    {
        return panel.notePreviews.isHardwareMidiOutOpen() ? panel.notePreviews.getHardwareMidiOutIdentifier()
                                                           : juce::String();
    }

    juce::StringArray refillHardwareDeviceLists() override
    {
        panel.hardwareInput.fillHardwareDeviceCombos();
        return panel.hardwareInput.hardwareMidiOutIdentifiers;
    }

    bool selectAndOpenMidiOutput (int index) override
    {
        auto& input = panel.hardwareInput;
        // The index has to fit both the identifier list and the combo. With 3 identifiers and 2
        // combo items, index 2 returns false and leaves the selection alone.
        if (index < 0 || index >= input.hardwareMidiOutIdentifiers.size() || index >= input.midiOutCombo.getNumItems())
            return false;
        // Without notification: the panel's own change handler would store the port.
        input.midiOutCombo.setSelectedItemIndex (index, juce::dontSendNotification);
        return input.openChosenMidiOutput();
    }

    void applySavedHardwareAudioInput() override
    {
        const auto saved = panel.hardwareInput.loadHardwareAudioInputSelection();
        restoreHardwareAudioInput (panel.hardwareInputDeviceManager, saved.first, saved.second);
    }

    void saveHardwareAudioInputSetup() override { panel.hardwareInput.saveHardwareAudioInputSetup(); }

    // The capture run keeps autosampleJobRunning set from start to end; the
    // measurements and the hardware test have their own flags.
    bool hardwareRunActive() const override { return panel.runtime.hardwareWorkRunning(); }

    bool previewAttachedWithPluginSource() const override
    {
        return panel.sourceSwitch.previewCallbackAttached && ! panel.runtime.sourceIsHardwareMode.load();
    }

    void syncPreviewAudioOutputWithEditor (bool reattach) override
    {
        panel.sourceSwitch.syncPreviewAudioOutputWithEditor (reattach);
    }

    void refreshHardwareSourceDevices() override
    {
        // Restored before the combos are filled and the manager's setup is read, so both see the
        // device the restore left.
        applySavedHardwareAudioInput();
        auto& input = panel.hardwareInput;
        input.fillHardwareDeviceCombos();

        // The entry of the device the manager has open, else of the saved choice.
        auto& manager = panel.hardwareInputDeviceManager;
        auto name = manager.getAudioDeviceSetup().inputDeviceName;
        auto type = manager.getCurrentAudioDeviceType();
        // Type and name are replaced together, so a saved name is not looked up under the
        // manager's current type.
        if (name.isEmpty())
            std::tie (type, name) = input.loadHardwareAudioInputSelection();
        const int index = findAudioInputItem (input.inputDeviceNames, input.inputDeviceTypes, name, type);
        if (index >= 0)
            input.audioInputCombo.setSelectedItemIndex (index, juce::dontSendNotification);

        // The selection above sends no notification, so its follow-up steps are called here. The
        // device is opened only while the source is in hardware mode.
        input.refreshHardwareInputPairs();
        if (panel.runtime.sourceIsHardwareMode.load())
            input.openHardwareInputDeviceFromSelection();
    }

private:
    AutosamplerComponent& panel;
};
} // namespace

std::unique_ptr<AutosamplerHardwareLink> makePanelHardwareLink (AutosamplerComponent& panel)
{
    return std::make_unique<PanelHardwareLink> (panel);
}
