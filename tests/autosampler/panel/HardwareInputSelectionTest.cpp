// The hardware source's input and MIDI output: device lists, opening the
// chosen input with its retries, channel pairs, the remembered choices, the
// permission answers and the end of a switch, on fake devices.
#include "HardwareTestRig.h"

#include <gtest/gtest.h>

using hardware_test::HardwareRig;
using hardware_test::itemTexts;
using platform::MicrophonePermissionStatus;

namespace
{
// Builds the enabled-channel mask with bit n for channel n, so { 1, 3 } sets bits 1 and 3. Order
// and duplicates make no difference.
juce::BigInteger channels (std::initializer_list<int> enabled)
{
    juce::BigInteger bits;
    for (int c : enabled)
        bits.setBit (c);
    return bits;
}
} // namespace

TEST (HardwareInputPairs, LabelsAndEnabledChannels)
{
    // A tuple holds the left channel, the right channel and the label. A last channel without a
    // partner appears as both left and right.
    struct Case
    {
        juce::StringArray names;
        juce::BigInteger enabled;
        std::vector<std::tuple<int, int, const char*>> pairs;
    };
    // Channels are grouped by position, 0 with 1 and 2 with 3, and one enabled channel keeps its
    // whole pair: { 1, 3 } lists both pairs. With only channel 2 enabled, the first pair is
    // dropped. An underscore is no word boundary, so "capture_1" and "capture_2" stay whole, and
    // the trailing blank of "Analog In 7 " is trimmed.
    const std::vector<Case> cases {
        { { "Input 1", "Input 2" }, channels ({ 0, 1 }), { { 0, 1, "Input 1 + 2" } } },
        { { "Left", "Right" }, channels ({ 0, 1 }), { { 0, 1, "Left + Right" } } },
        { { "In 1", "In 2", "In 3" }, channels ({ 0, 1, 2 }), { { 0, 1, "In 1 + 2" }, { 2, 2, "In 3" } } },
        { { "In 1", "In 2", "In 3" }, channels ({ 2 }), { { 2, 2, "In 3" } } },
        { { "In 1", "In 2", "In 3", "In 4" }, channels ({ 1, 3 }), { { 0, 1, "In 1 + 2" }, { 2, 3, "In 3 + 4" } } },
        { { "In 1", "In 2", "In 3", "In 4" }, {}, {} },
        // The common prefix ignores case and stops at a word boundary.
        { { "INPUT 1", "input 2" }, channels ({ 0 }), { { 0, 1, "INPUT 1 + 2" } } },
        { { "Mic", "Mic 2" }, channels ({ 0, 1 }), { { 0, 1, "Mic + Mic 2" } } },
        { { "capture_1", "capture_2" }, channels ({ 0, 1 }), { { 0, 1, "capture_1 + capture_2" } } },
        { { "Analog In 7 ", "Analog In 8" }, channels ({ 0, 1 }), { { 0, 1, "Analog In 7 + 8" } } },
    };
    for (const auto& c : cases)
    {
        const auto pairs = buildInputPairs (c.names, c.enabled);
        // Has to be fatal, because the loop below indexes both lists by the built one's size.
        ASSERT_EQ (pairs.size(), c.pairs.size()) << c.names.joinIntoString (",");
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            EXPECT_EQ (pairs[i].first, std::get<0> (c.pairs[i]));
            EXPECT_EQ (pairs[i].second, std::get<1> (c.pairs[i]));
            EXPECT_EQ (pairs[i].label, juce::String (std::get<2> (c.pairs[i])));
        }
    }
}

TEST (HardwareInputLists, DevicesOutputsAndTheirPlaceholders)
{
    HardwareRig hw;
    hw.input.fillHardwareDeviceCombos();
    // One list covers all device types, and the type in brackets tells equal names apart.
    EXPECT_EQ (itemTexts (hw.input.audioInputCombo),
               (juce::StringArray { "USB Interface [ALSA]", "Built-in Mic [ALSA]", "system [JACK]" }));
    EXPECT_TRUE (hw.input.audioInputCombo.getTooltip().isEmpty());
    // A port without a name is listed by its identifier.
    EXPECT_EQ (itemTexts (hw.input.midiOutCombo), (juce::StringArray { "Synth A", "midi-b" }));
    // Runs parallel to the combo's items: the item at index i opens the identifier at index i. A
    // port left out of one list but not the other would make later choices open the wrong output.
    EXPECT_EQ (hw.input.hardwareMidiOutIdentifiers, (juce::StringArray { "midi-a", "midi-b" }));
    EXPECT_EQ (hw.input.midiOutCombo.getSelectedId(), 0);

    // No MIDI output at all; a port with neither name nor identifier keeps
    // the items in step with the identifiers.
    hw.synth.devices.clear();
    hw.input.fillHardwareDeviceCombos();
    EXPECT_EQ (itemTexts (hw.input.midiOutCombo), (juce::StringArray { "No MIDI OUT found" }));
    EXPECT_EQ (hw.input.midiOutCombo.getSelectedId(), 1);
    // The placeholder has id 1, as a first real port would. The open must refuse it, since no
    // identifier stands behind it.
    EXPECT_FALSE (hw.input.openChosenMidiOutput());
    // A port with neither text still takes its place and is labelled by its position. Skipping it
    // would shift "Synth C" onto the wrong identifier.
    hw.synth.add ("", "");
    hw.synth.add ("Synth C", "midi-c");
    hw.input.fillHardwareDeviceCombos();
    EXPECT_EQ (itemTexts (hw.input.midiOutCombo), (juce::StringArray { "MIDI output 1", "Synth C" }));

    // Without the permission: one placeholder with the advice, no devices.
    hw.permission.current = MicrophonePermissionStatus::denied;
    hw.input.fillHardwareDeviceCombos();
    EXPECT_EQ (itemTexts (hw.input.audioInputCombo), (juce::StringArray { "Microphone access required" }));
    EXPECT_EQ (hw.input.audioInputCombo.getSelectedId(), 1);
    EXPECT_TRUE (hw.input.audioInputCombo.getTooltip().contains ("Refresh devices"));
    // The placeholder is selected although no device name backs it, so a selected id alone does
    // not prove that a device was chosen.
    EXPECT_TRUE (hw.input.inputDeviceNames.isEmpty());
    hw.permission.current = MicrophonePermissionStatus::granted;
    hw.input.fillHardwareDeviceCombos();
    EXPECT_TRUE (hw.input.audioInputCombo.getTooltip().isEmpty());

    // No input device anywhere.
    hw.inputType->devices.clear();
    // Both types have to be emptied, because the input list is gathered from the two of them.
    hw.jackType->devices.clear();
    hw.input.fillHardwareDeviceCombos();
    EXPECT_EQ (itemTexts (hw.input.audioInputCombo), (juce::StringArray { "No audio input found" }));
    EXPECT_FALSE (hw.input.openHardwareInputDeviceFromSelection());
    EXPECT_TRUE (hw.lastStatus().startsWith ("No audio input devices found."));
}

TEST (HardwareInputLists, ChoicesSurviveARefillAndTheStoredOnesComeBack)
{
    HardwareRig hw;
    // Written before the first fill, which is when the stored choices are read into the empty
    // combos.
    hw.properties->setValue (HardwareSettingsKeys::audioInputType, "ALSA");
    hw.properties->setValue (HardwareSettingsKeys::audioInputDevice, "Unplugged Box");
    hw.properties->setValue (HardwareSettingsKeys::midiOutIdentifier, "midi-b");
    hw.input.fillHardwareDeviceCombos();
    // The stored device stays listed and chosen while it is not connected.
    EXPECT_EQ (hw.input.audioInputCombo.getText(), "Unplugged Box [ALSA]");
    EXPECT_EQ (hw.input.midiOutCombo.getText(), "midi-b");
    // Zero-based, while the combo's ids start at 1: "midi-b" is index 1 and id 2.
    EXPECT_EQ (hw.previews.selectedMidiOutputIndex, 1);

    // A choice made since wins over the stored one.
    hw.input.midiOutCombo.setSelectedId (1, juce::dontSendNotification);
    // Without a notification the stored keys still name the old choices. The refill must therefore
    // take the selection from the combos, or the two expectations below would see the stored ones
    // again.
    hw.input.audioInputCombo.setSelectedId (2, juce::dontSendNotification);
    hw.input.fillHardwareDeviceCombos();
    EXPECT_EQ (hw.input.midiOutCombo.getText(), "Synth A");
    EXPECT_EQ (hw.input.audioInputCombo.getText(), "Built-in Mic [ALSA]");

    // Picking writes the keys at once.
    hw.input.midiOutCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (hw.properties->getValue (HardwareSettingsKeys::midiOutIdentifier), "midi-b");
    EXPECT_TRUE (hw.previews.isHardwareMidiOutOpen());
    EXPECT_EQ (hw.previews.getHardwareMidiOutIdentifier(), "midi-b");
    hw.input.audioInputCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (hw.properties->getValue (HardwareSettingsKeys::audioInputType), "JACK");
    EXPECT_EQ (hw.properties->getValue (HardwareSettingsKeys::audioInputDevice), "system");
    EXPECT_TRUE (hw.lastStatus().startsWith ("Using input: system [JACK] (2 ch)"));

    // An unavailable store: defaults read, nothing written, the open works.
    HardwareRig bare;
    // The rig's properties still exist but are reported as unavailable. The primed state then
    // lives only in the input object, as the two checks below show.
    bare.settingsAvailable = false;
    EXPECT_TRUE (bare.openInput ("Built-in Mic"));
    EXPECT_FALSE (bare.properties->containsKey (HardwareSettingsKeys::audioPrimed));
    EXPECT_TRUE (bare.input.hardwareAudioPrimed);
}

TEST (HardwareInputOpen, OpensTheChosenInputAndRemembersIt)
{
    HardwareRig hw;
    // The output runs at 44.1 kHz before the input opens, and the runtime is told the same rate.
    // That is the rate the input is expected to take over.
    hw.preview.openOutput (44100.0);
    hw.rig.runtime.outputDeviceSampleRate = 44100.0;
    ASSERT_TRUE (hw.openInput ("USB Interface"));
    EXPECT_EQ (hw.lastStatus(),
               "Using input: USB Interface [ALSA] (4 ch). Live monitor goes to your editor output.");
    const auto setup = hw.hardwareManager.getAudioDeviceSetup();
    EXPECT_EQ (setup.inputDeviceName, "USB Interface");
    // The hardware manager opens the input alone. Playback stays with the separate preview output,
    // and so both callbacks are attached below.
    EXPECT_TRUE (setup.outputDeviceName.isEmpty());
    EXPECT_GE (hw.inputScript->lastBlock, 1024) << "a USB device gets the larger buffer";
    EXPECT_EQ (setup.sampleRate, 44100.0) << "the input follows the preview output's rate";
    // Four channels make two pairs. With nothing stored the first is chosen, which gives channels
    // 0 and 1.
    EXPECT_EQ (hw.rig.runtime.inputChannelCount, 4);
    EXPECT_EQ (itemTexts (hw.input.inputPairCombo), (juce::StringArray { "Input 1 + 2", "Input 3 + 4" }));
    EXPECT_EQ (hw.input.inputPairCombo.getSelectedItemIndex(), 0);
    EXPECT_EQ (hw.rig.runtime.selectedInputChannelLeft, 0);
    EXPECT_EQ (hw.rig.runtime.selectedInputChannelRight, 1);
    EXPECT_TRUE (hw.sources.hardwareCallbackAttached);
    EXPECT_TRUE (hw.sources.previewCallbackAttached);
    EXPECT_EQ (hw.properties->getValue (HardwareSettingsKeys::audioInputType), "ALSA");
    EXPECT_EQ (hw.properties->getValue (HardwareSettingsKeys::audioInputDevice), "USB Interface");
    EXPECT_TRUE (hw.properties->getBoolValue (HardwareSettingsKeys::audioPrimed));

    // The pair picked is stored and restored by the next open.
    hw.input.inputPairCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (hw.rig.runtime.selectedInputChannelLeft, 2);
    EXPECT_EQ (hw.properties->getIntValue (HardwareSettingsKeys::audioInputPairIndex), 1);
    // Opening rebuilds the pair list, so the second pair, channels 2 and 3, can only come back
    // through the stored index.
    ASSERT_TRUE (hw.input.openHardwareInputDeviceFromSelection());
    EXPECT_EQ (hw.input.inputPairCombo.getSelectedItemIndex(), 1);
    EXPECT_EQ (hw.rig.runtime.selectedInputChannelRight, 3);

    // A stored index past a shorter list, matching no pair: no choice (the
    // monitor, which takes the loudest pair, is off).
    hw.input.monitorClicked (false);
    // This device offers a single pair, so the stored index 1 has no match. It is not clamped to
    // 0: the combo shows nothing and the left channel becomes -1.
    ASSERT_TRUE (hw.openInput ("Built-in Mic"));
    EXPECT_EQ (itemTexts (hw.input.inputPairCombo), (juce::StringArray { "Left + Right" }));
    EXPECT_EQ (hw.input.inputPairCombo.getSelectedId(), 0);
    EXPECT_EQ (hw.rig.runtime.selectedInputChannelLeft, -1);

    // With the plug-in source nothing happens, not even a text.
    hw.rig.runtime.sourceIsHardwareMode = false;
    // Counting the texts also catches a repeated status, which comparing the last text would miss.
    const int texts = hw.statusTexts.size();
    EXPECT_FALSE (hw.input.openHardwareInputDeviceFromSelection());
    EXPECT_EQ (hw.statusTexts.size(), texts);
}

TEST (HardwareInputOpen, ASavedSetupIsUsedAndWrittenBackWithTheDeviceName)
{
    HardwareRig hw;
    // What an earlier run kept: the manager's own settings without a name.
    juce::XmlElement saved ("DEVICESETUP");
    // Only the input's name is given; the attribute audioDeviceName is absent. Opening must write
    // it back, as checked below.
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioInputDeviceName", "system");
    // The property set stores the element as text and does not keep the pointer, so a local
    // element will do.
    hw.properties->setValue (HardwareSettingsKeys::audioInputSetupXml, &saved);
    ASSERT_TRUE (hw.openInput ("system", "JACK"));
    const auto written = hw.properties->getXmlValue (HardwareSettingsKeys::audioInputSetupXml);
    // getXmlValue returns null when the key is missing or does not parse, so this check must be
    // fatal before the pointer is used.
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("audioDeviceName"), "system");
    EXPECT_EQ (written->getStringAttribute ("deviceType"), "JACK");
}

TEST (HardwareInputOpen, LoopBackDriversOpenWithTheirDefaultChannels)
{
    // A saved setup that enabled only the first input channel.
    for (const auto& [device, channels] : { std::pair { "Built-in Mic", 1 }, std::pair { "my blackhole 2ch", 2 } })
    {
        // A fresh rig for each device, so the setup written back by the first open cannot reach
        // the second. In this loop `channels` is the expected count and hides the helper of that
        // name.
        HardwareRig hw;
        hw.inputType->devices.push_back ({ "my blackhole 2ch", { "In 1", "In 2" } });
        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", "ALSA");
        saved.setAttribute ("audioInputDeviceName", device);
        // The mask is a string of binary digits, so "1" enables channel 0 alone. The built-in
        // input keeps it and opens with 1 channel; the loop-back device ignores it and opens with
        // both.
        saved.setAttribute ("audioDeviceInChans", "1");
        hw.properties->setValue (HardwareSettingsKeys::audioInputSetupXml, &saved);
        ASSERT_TRUE (hw.openInput (device)) << device;
        EXPECT_EQ (hw.rig.runtime.inputChannelCount, channels) << device;
    }
}

TEST (HardwareInputOpen, RefusedSetupsAreRetriedThenReported)
{
    // Refusals of the chosen setup → opens of it, whether it opened, and the
    // rate the last one asked for (the device's own after two failed attempts).
    struct Case
    {
        // One setup is opened at most six times. The first four opens ask for 48000 and the last
        // two for 44100: three refusals end on the fourth open at 48000, four on the fifth at
        // 44100, and six use up every open and fail.
        int refusals, opens;
        bool opened;
        double lastRate;
    };
    for (const auto& c : { Case { 0, 1, true, 48000.0 }, Case { 1, 2, true, 48000.0 }, Case { 2, 3, true, 48000.0 },
                           Case { 3, 4, true, 48000.0 }, Case { 4, 5, true, 44100.0 }, Case { 6, 6, false, 44100.0 } })
    {
        HardwareRig hw;
        // Different from the device's own 44100, so the last rate tells which of the two was asked
        // for.
        hw.rig.runtime.outputDeviceSampleRate = 48000.0;
        hw.input.fillHardwareDeviceCombos();
        // Chosen silently, because a notification would open the device before the refusals below
        // are set.
        hw.input.audioInputCombo.setSelectedItemIndex (0, juce::dontSendNotification);
        // 1024 is the buffer size the chosen USB setup asks for. This keeps the manager's own
        // first open from using up one of the refusals.
        hw.inputScript->refusedBlock = 1024;
        hw.inputScript->refusals = c.refusals;
        const int before = hw.inputScript->opens;
        EXPECT_EQ (hw.input.openHardwareInputDeviceFromSelection(), c.opened) << c.refusals;
        std::vector<double> rates;
        {
            // The fake device records its opens under this mutex. The rates are copied in a small
            // scope, so the lock is gone before the checks run.
            const std::lock_guard lock (hw.inputScript->mutex);
            rates = hw.inputScript->openRates;
        }
        // The manager's own first open comes before the chosen setup's.
        EXPECT_EQ (hw.inputScript->opens - before - 1, c.opens) << c.refusals;
        EXPECT_EQ (rates.back(), c.lastRate) << c.refusals;
        if (c.opened)
            EXPECT_TRUE (hw.lastStatus().startsWith ("Using input: USB Interface [ALSA] (4 ch)"));
        else
            EXPECT_EQ (hw.lastStatus(), "Audio input setup failed: The fake input refused the setup. "
                                        + juce::String (HardwareInput::inputAdvice));
    }
}

TEST (HardwareInputPermission, AnswersForAnEarlierSwitchOpenNothing)
{
    HardwareRig hw;
    // With the answer still open, an attempt can only ask and return false. The device opens
    // later, from the answer, or not at all.
    hw.permission.current = MicrophonePermissionStatus::undetermined;
    hw.input.fillHardwareDeviceCombos();
    EXPECT_FALSE (hw.input.openHardwareInputDeviceFromSelection());
    EXPECT_EQ (hw.lastStatus(), "Waiting for microphone permission...");
    EXPECT_FALSE (hw.input.openHardwareInputDeviceFromSelection());
    // The second attempt joins the pending request instead of asking again.
    EXPECT_EQ (hw.permission.requests, 1) << "one prompt for both";

    // The source moved on: the grant opens nothing.
    ++hw.sources.sourceSwitchGeneration;
    hw.permission.answer (MicrophonePermissionStatus::granted);
    // The answer is handled in posted steps, so nothing has happened until they run. Without this
    // line the null check below would pass for the wrong reason.
    hw.steps.runAll();
    EXPECT_EQ (hw.hardwareManager.getCurrentAudioDevice(), nullptr);

    // The same switch: the grant refills the lists and opens the stored input.
    HardwareRig same;
    same.properties->setValue (HardwareSettingsKeys::audioInputType, "ALSA");
    same.properties->setValue (HardwareSettingsKeys::audioInputDevice, "Built-in Mic");
    same.permission.current = MicrophonePermissionStatus::undetermined;
    same.input.fillHardwareDeviceCombos();
    EXPECT_FALSE (same.input.openHardwareInputDeviceFromSelection());
    // The generation has not changed since the request, so this answer still counts. The combo had
    // only the placeholder, so the device must come from the stored keys.
    same.permission.answer (MicrophonePermissionStatus::granted);
    same.steps.runAll();
    ASSERT_NE (same.hardwareManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (same.lastStatus().startsWith ("Using input: Built-in Mic [ALSA] (2 ch)"));

    // A refusal says so, with the Linux advice.
    HardwareRig refused;
    refused.permission.current = MicrophonePermissionStatus::undetermined;
    refused.input.fillHardwareDeviceCombos();
    // The result does not matter here. The call is needed because it raises the request that is
    // answered next.
    refused.input.openHardwareInputDeviceFromSelection();
    refused.permission.answer (MicrophonePermissionStatus::denied);
    refused.steps.runAll();
    EXPECT_EQ (refused.lastStatus(), "Microphone permission denied. " + juce::String (HardwareInput::inputAdvice));
}

TEST (HardwareInputSwitch, TheSwitchOpensTheDevicesAndEndsAfterItsRefresh)
{
    HardwareRig hw;
    // The rig starts in hardware mode, so the plug-in source has to be set first for the switch to
    // have something to do.
    hw.rig.runtime.sourceIsHardwareMode = false;
    hw.properties->setValue (HardwareSettingsKeys::audioInputType, "ALSA");
    hw.properties->setValue (HardwareSettingsKeys::audioInputDevice, "Built-in Mic");
    hw.properties->setValue (HardwareSettingsKeys::midiOutIdentifier, "midi-a");
    hw.sources.switchToHardwareSource();
    // The switch does its work in posted steps. It counts as in progress until they have run,
    // which lets the test see both states.
    EXPECT_TRUE (hw.sources.sourceSwitchInProgress);
    hw.steps.runAll();
    EXPECT_FALSE (hw.sources.sourceSwitchInProgress);
    // The refresh comes once, at the end of the switch, when the devices are already open.
    EXPECT_EQ (hw.switchRefreshes, 1);
    EXPECT_TRUE (hw.previews.isHardwareMidiOutOpen());
    EXPECT_NE (hw.hardwareManager.getCurrentAudioDevice(), nullptr);

    // A selected input that will not open, with the permission granted.
    HardwareRig failing;
    failing.rig.runtime.sourceIsHardwareMode = false;
    failing.properties->setValue (HardwareSettingsKeys::audioInputType, "ALSA");
    failing.properties->setValue (HardwareSettingsKeys::audioInputDevice, "Unplugged Box");
    failing.sources.switchToHardwareSource();
    // A failed open must end the switch as well, or the panel would stay in the switching state.
    failing.steps.runAll();
    EXPECT_EQ (failing.lastNotice(), "Audio input setup failed. Try \"Refresh devices\" and reselect the input.");
    EXPECT_FALSE (failing.sources.sourceSwitchInProgress);

    // Back to the plug-in before the permission answer: nothing opens.
    HardwareRig late;
    late.rig.runtime.sourceIsHardwareMode = false;
    late.permission.current = MicrophonePermissionStatus::undetermined;
    late.properties->setValue (HardwareSettingsKeys::audioInputType, "ALSA");
    late.properties->setValue (HardwareSettingsKeys::audioInputDevice, "Built-in Mic");
    late.sources.switchToHardwareSource();
    // Runs the switch up to the permission request, where it stops. The input stays closed until
    // an answer comes.
    late.steps.runAll();
    EXPECT_EQ (late.permission.requests, 1);
    // (The switch waits for the answer, so a later one is simulated.)
    ++late.sources.sourceSwitchGeneration;
    late.rig.runtime.sourceIsHardwareMode = false;
    late.permission.answer (MicrophonePermissionStatus::granted);
    late.steps.runAll();
    EXPECT_EQ (late.hardwareManager.getCurrentAudioDevice(), nullptr);
    // An abandoned switch must not refresh, because the panel already belongs to the newer source.
    EXPECT_EQ (late.switchRefreshes, 0);
}

TEST (HardwareInputControls, RefreshDevicesTellsThePermissionOutcomesApart)
{
    HardwareRig hw;
    hw.properties->setValue (HardwareSettingsKeys::midiOutIdentifier, "midi-a");
    // Never opened: the lists only, and the MIDI output.
    hw.input.refreshDevicesClicked();
    // The input is left closed because it has never been opened. The MIDI output needs no
    // microphone permission, so the stored one is opened at once.
    EXPECT_TRUE (hw.lastNotice().startsWith ("Device list updated."));
    EXPECT_EQ (hw.hardwareManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (hw.previews.isHardwareMidiOutOpen());

    // Opened once: a refresh reopens it.
    ASSERT_TRUE (hw.openInput ("Built-in Mic"));
    // The earlier open set the primed flag, and closing the device does not clear it. That flag is
    // what makes the next refresh open the input again.
    hw.hardwareManager.closeAudioDevice();
    hw.input.refreshDevicesClicked();
    EXPECT_NE (hw.hardwareManager.getCurrentAudioDevice(), nullptr);

    // Denied: the request text, then the denial once the answer arrives.
    HardwareRig denied;
    denied.permission.current = MicrophonePermissionStatus::denied;
    denied.input.refreshDevicesClicked();
    // The first notice comes straight from the click and the outcome only after the posted steps,
    // so the two are checked on either side of runAll().
    EXPECT_TRUE (denied.lastNotice().startsWith ("Requesting microphone access."));
    denied.steps.runAll();
    EXPECT_EQ (denied.permission.requests, 0) << "no prompt while denied";
    EXPECT_EQ (denied.lastNotice(), "Microphone access denied. " + juce::String (HardwareInput::inputAdvice));

    // Still undetermined after the prompt closed.
    HardwareRig open;
    open.permission.current = MicrophonePermissionStatus::undetermined;
    open.input.refreshDevicesClicked();
    // The prompt can close without a decision. That gives its own notice, because the user may
    // still be asked again, unlike after a denial.
    open.permission.answer (MicrophonePermissionStatus::undetermined);
    open.steps.runAll();
    EXPECT_TRUE (open.lastNotice().startsWith ("Microphone access still off."));
}

TEST (HardwareInputControls, MonoAndMonitorFollowTheTogglesAndThePair)
{
    HardwareRig hw;
    // The pair is set directly in the runtime. The channel mapping needs no open device.
    hw.rig.runtime.selectedInputChannelLeft = 2;
    hw.rig.runtime.selectedInputChannelRight = 3;
    // Mono takes the left channel of the pair for both sides: the pair 2 and 3 is captured as 2
    // and 2.
    hw.input.monoClicked (true);
    EXPECT_EQ (hw.rig.runtime.captureChannelLeft, 2);
    EXPECT_EQ (hw.rig.runtime.captureChannelRight, 2);
    hw.input.monoClicked (false);
    EXPECT_EQ (hw.rig.runtime.captureChannelRight, 3);
    // A pair without a right channel falls back to its left one, even with Mono off.
    hw.rig.runtime.selectedInputChannelRight = -1;
    hw.input.monoClicked (false);
    EXPECT_EQ (hw.rig.runtime.captureChannelRight, 2);
    // No pair at all gives -1 on both sides. Mono must not turn a missing choice into a channel.
    hw.rig.runtime.selectedInputChannelLeft = -1;
    hw.input.monoClicked (true);
    EXPECT_EQ (hw.rig.runtime.captureChannelLeft, -1);
    EXPECT_EQ (hw.rig.runtime.captureChannelRight, -1);
    // An armed capture keeps its channels.
    hw.rig.runtime.selectedInputChannelLeft = 0;
    hw.rig.runtime.armCapture (16);
    // 5 is a marker that the handler would not compute. The selected pair starts at 0, so a
    // recalculation during the armed capture would show as 0.
    hw.rig.runtime.captureChannelLeft = 5;
    hw.input.monoClicked (false);
    EXPECT_EQ (hw.rig.runtime.captureChannelLeft, 5);
    hw.rig.runtime.finishCapture();

    hw.input.monitorClicked (false);
    EXPECT_FALSE (hw.rig.runtime.monitorEnabled);
}

TEST (HardwareInputControls, DevicesStayWhileAJobUsesThem)
{
    HardwareRig hw;
    ASSERT_TRUE (hw.openInput ("USB Interface"));
    hw.chooseMidiOutput ("midi-a");
    // Shares ownership of the open port, as a worker does for the length of its job.
    auto held = hw.previews.sharedHardwareMidiOut();
    ASSERT_NE (held, nullptr);

    // Any running hardware job blocks device changes. The diagnostics flag stands for one here, so
    // no real job is needed.
    hw.rig.runtime.hardwareDiagnosticsRunning = true;
    hw.input.midiOutCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (hw.lastNotice(), HardwareInput::devicesBusyText);
    EXPECT_EQ (hw.previews.getHardwareMidiOutIdentifier(), "midi-a");
    // A refused choice is also taken back in the combo; otherwise it would show an output that is
    // not the open one.
    EXPECT_EQ (hw.input.midiOutCombo.getText(), "Synth A");
    hw.input.audioInputCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (hw.hardwareManager.getAudioDeviceSetup().inputDeviceName, "USB Interface");
    EXPECT_EQ (hw.input.audioInputCombo.getText(), "USB Interface [ALSA]");
    // The opens are counted because a refresh that reopened the same input would leave the device
    // name unchanged.
    const int opens = hw.inputScript->opens;
    hw.input.refreshDevicesClicked();
    EXPECT_EQ (hw.inputScript->opens, opens);
    EXPECT_EQ (hw.lastNotice(), HardwareInput::devicesBusyText);
    // The selector asking for the open output again is fine.
    EXPECT_TRUE (hw.input.openChosenMidiOutput());

    // Once the job ended the change goes through, and a port a worker still
    // holds stays usable until it lets go.
    hw.rig.runtime.hardwareDiagnosticsRunning = false;
    hw.input.midiOutCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (hw.previews.getHardwareMidiOutIdentifier(), "midi-b");
    // The previews have already moved to "midi-b", but this message goes to the port the pointer
    // was taken from. A worker can therefore still send its note-offs to the synth it started.
    held->send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    EXPECT_EQ (hw.synth.received().back().first, "midi-a");
    // Two ports are alive, the held "midi-a" and the new "midi-b". Dropping the last reference
    // closes the old one and leaves 1.
    EXPECT_EQ (hw.synth.livePorts, 2);
    held.reset();
    EXPECT_EQ (hw.synth.livePorts, 1);
}
