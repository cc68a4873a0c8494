/*
 * Manages the devices of the hardware source: it fills the selectors, opens the chosen MIDI output
 * and audio input, groups the input channels into pairs and remembers the choices in the settings.
 * The device lists run parallel to the selector items, so a selected index leads to its device,
 * and list and selector are refilled together. A selection, a refresh, a source switch and a
 * granted permission all lead to the same opening routine, which writes the resulting channel
 * state to the runtime. Handlers that could disturb a running job ask devicesBusy() first. Answers
 * that arrive later hold a weak token and do nothing once this object is gone.
 */
#include "autosampler/capture/HardwareInputDevices.h"

#include "settings/AppSettings.h"
#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/runtime/SoundSourceSwitch.h"
#include "autosampler/runtime/SplitRestore.h"

#include <cmath>

// Returns true when the time has passed and false when the flag fell first; a flag that is already
// down gives false even for 0 ms. A wait of 25 ms sleeps in slices of about 10, 10 and 5 ms, so a
// stop is noticed within one slice. Rounding the rest up to at least 1 ms keeps the last slice
// from spinning.
bool pauseWhile (const std::atomic<bool>& keepGoing, int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (keepGoing.load())
    {
        const auto left = end - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            return true;
        juce::Thread::sleep (std::max (1, std::min (10, (int)std::ceil (left))));
    }
    return false;
}

float bufferPeak (const juce::AudioBuffer<float>& buffer, int samples)
{
    float peak = 0.0f;
    // The count is held to the buffer's length, and a count of zero or less gives a peak of 0
    // without asking the buffer.
    const int n = std::min (samples, buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels() && n > 0; ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, n));
    return peak;
}

juce::String inputPairLabel (const juce::String& left, const juce::String& right)
{
    // The longest common prefix (ignoring case) shorter than the left name,
    // cut back to a word boundary.
    int common = 0;
    // "Input 10" and "Input 11" share seven characters; going back to the space leaves six, and
    // the label reads "Input 10 + 11". "Analog1" and "Analog2" have no space to go back to, so
    // both names stay whole. An empty left name makes the limit -1 and the loop does not run.
    const int limit = std::min (left.length() - 1, right.length());
    while (common < limit
           && juce::CharacterFunctions::toLowerCase (left[common]) == juce::CharacterFunctions::toLowerCase (right[common]))
        ++common;
    while (common > 0 && ! juce::CharacterFunctions::isWhitespace (left[common - 1]))
        --common;
    return left.trim() + " + " + right.substring (common).trim();
}

std::vector<InputPair> buildInputPairs (const juce::StringArray& channelNames, const juce::BigInteger& enabled)
{
    std::vector<InputPair> pairs;
    const int count = channelNames.size();
    for (int i = 0; i < count; i += 2)
    {
        // With an odd count the last channel is its own partner: five channels give 0/1, 2/3 and
        // 4/4. A pair is listed when at least one of its channels is enabled.
        const int partner = std::min (count - 1, i + 1);
        const bool listed = enabled[i] || (i != count - 1 && enabled[partner]);
        if (! listed)
            continue;
        InputPair pair { i, partner, {} };
        pair.label = partner > i ? inputPairLabel (channelNames[i], channelNames[partner]) : channelNames[i].trim();
        pairs.push_back (pair);
    }
    return pairs;
}

HardwareInputDevices::HardwareInputDevices (AutosamplerRuntime& r, SoundSourceSwitch& s, NotePreviews& p,
                                            platform::HardwareMidiOut& outputs, juce::AudioDeviceManager& hardware,
                                            juce::AudioDeviceManager& preview, MicrophoneAccess& a,
                                            PostToMessageThread poster)
    : runtime (r), sourceSwitch (s), previews (p), midiOutputs (outputs), hardwareDeviceManager (hardware),
      previewDeviceManager (preview), access (a), post (std::move (poster)),
      self (std::make_shared<HardwareInputDevices*> (this))
{
    settings = [] { return getUserSettings(); };
    // Read once here and raised by the first successful opening. reopenAfterRefresh() uses it to
    // tell whether the input may be opened without a fresh choice.
    if (auto* store = settings())
        hardwareAudioPrimed = store->getBoolValue (HardwareSettingsKeys::audioPrimed, false);
    sourceSwitch.hardwareSwitchBody = [this] { finishHardwareSourceSwitchDeferredIoBody(); };
}

HardwareInputDevices::~HardwareInputDevices()
{
    // Dropping the token makes pending permission answers and posted refreshes do nothing. The
    // switch body holds a plain pointer to this object instead, so it has to be taken out by hand.
    self.reset();
    sourceSwitch.hardwareSwitchBody = nullptr;
}

// The result can be null, and callers have to test it; without settings the devices still work but
// nothing is remembered.
juce::PropertiesFile* HardwareInputDevices::store() const
{
    return settings ? settings() : nullptr;
}

void HardwareInputDevices::status (const juce::String& text)
{
    if (showStatus)
        showStatus (text);
}

void HardwareInputDevices::notice (const juce::String& text)
{
    if (showPermissionNotice)
        showPermissionNotice (text);
    else
        status (text);
}

bool HardwareInputDevices::devicesBusy() const
{
    // An unset runActive counts as no run, so the runtime alone decides then.
    return runtime.hardwareWorkRunning() || (runActive && runActive());
}

int HardwareInputDevices::midiChannel() const
{
    return juce::jlimit (1, 16, previews.midiChannelItemId);
}

HardwareInputFormat HardwareInputDevices::currentFormat() const
{
    HardwareInputFormat format;
    // The runtime's rate is the starting value, and an open device overrides it when it reports a
    // finite, positive one. With neither known the rate can stay at zero, which is why the capture
    // start and the diagnostics length bring their own fallback.
    format.sampleRate = runtime.inputDeviceSampleRate.load();
    if (auto* device = hardwareDeviceManager.getCurrentAudioDevice())
    {
        const double rate = device->getCurrentSampleRate();
        if (std::isfinite (rate) && rate > 0.0)
            format.sampleRate = rate;
        if (device->getCurrentBufferSizeSamples() > 0)
            format.blockSize = device->getCurrentBufferSizeSamples();
    }
    return format;
}

// ---- remembered choices ------------------------------------------------------------

std::pair<juce::String, juce::String> HardwareInputDevices::loadHardwareAudioInputSelection()
{
    if (auto* s = store())
        return { s->getValue (HardwareSettingsKeys::audioInputType), s->getValue (HardwareSettingsKeys::audioInputDevice) };
    return {};
}

void HardwareInputDevices::saveHardwareAudioInputSelection (const juce::String& type, const juce::String& device)
{
    // An entry is found again by type and name together, so a half-known choice leaves the stored
    // one untouched.
    if (type.trim().isEmpty() || device.trim().isEmpty())
        return;
    if (auto* s = store())
    {
        s->setValue (HardwareSettingsKeys::audioInputType, type);
        s->setValue (HardwareSettingsKeys::audioInputDevice, device);
        if (! saveSettingsFileIfNeeded (*s) && runtime.log != nullptr)
            runtime.log->appendPluginHostDiagnostics ("saveHardwareAudioInputSelection: settings not saved");
    }
}

void HardwareInputDevices::saveHardwareAudioInputSetup()
{
    const auto setup = hardwareDeviceManager.getAudioDeviceSetup();
    const auto type = hardwareDeviceManager.getCurrentAudioDeviceType();
    auto name = setup.inputDeviceName;
    // When the manager reports no input name, the one remembered last is used. The stored device
    // is then not lost by saving a setup without a name.
    if (name.isEmpty())
        name = loadHardwareAudioInputSelection().second;
    if (name.isNotEmpty())
        saveHardwareAudioInputSelection (type, name);
    auto* s = store();
    if (s == nullptr)
        return;
    // Without a state to save, createStateXml() returns null and the stored XML stays as it was.
    if (auto xml = hardwareDeviceManager.createStateXml())
    {
        if (name.isNotEmpty() && xml->getStringAttribute ("audioDeviceName").isEmpty())
            xml->setAttribute ("audioDeviceName", name);
        s->setValue (HardwareSettingsKeys::audioInputSetupXml, xml.get());
        if (! saveSettingsFileIfNeeded (*s) && runtime.log != nullptr)
            runtime.log->appendPluginHostDiagnostics ("saveHardwareAudioInputSetup: settings not saved");
    }
}

void HardwareInputDevices::markHardwareAudioPrimed()
{
    if (auto* s = store())
    {
        s->setValue (HardwareSettingsKeys::audioPrimed, true);
        if (! saveSettingsFileIfNeeded (*s) && runtime.log != nullptr)
            runtime.log->appendPluginHostDiagnostics ("markHardwareAudioPrimed: settings not saved");
    }
}

// ---- device lists ------------------------------------------------------------------

void HardwareInputDevices::addAudioInputListEntry (const juce::String& type, const juce::String& name, int& nextId)
{
    // A skipped entry uses up no id, so the ids run from 1 without gaps and the entry at index i
    // has the id i + 1. The selection code in fillHardwareDeviceCombos() counts on that, and on
    // both lists growing together.
    if (type.trim().isEmpty() || name.trim().isEmpty()
        || findAudioInputItem (inputDeviceNames, inputDeviceTypes, name, type) >= 0)
        return;
    inputDeviceTypes.add (type);
    inputDeviceNames.add (name);
    audioInputChoices().addItem (name + " [" + type + "]", nextId++);
}

void HardwareInputDevices::syncMidiSelectionToPreviews()
{
    // The list and the index are handed over together so that they fit each other. With no ports
    // the selector shows a placeholder at index 0, but the list is empty, so the index becomes -1.
    previews.midiOutputIdentifiers = hardwareMidiOutIdentifiers;
    const int index = midiOutChoices().getSelectedItemIndex();
    previews.selectedMidiOutputIndex = index >= 0 && index < hardwareMidiOutIdentifiers.size() ? index : -1;
}

void HardwareInputDevices::fillHardwareDeviceCombos()
{
    // The current choices are kept by identifier, type and name rather than by index, since a
    // rescan can change the order of the entries.
    juce::String rememberedMidi;
    const int midiIndex = midiOutChoices().getSelectedItemIndex();
    if (midiIndex >= 0 && midiIndex < hardwareMidiOutIdentifiers.size())
        rememberedMidi = hardwareMidiOutIdentifiers[midiIndex];
    juce::String rememberedType, rememberedName;
    const int inputIndex = audioInputChoices().getSelectedItemIndex();
    if (inputIndex >= 0 && inputIndex < inputDeviceTypes.size() && inputIndex < inputDeviceNames.size())
    {
        rememberedType = inputDeviceTypes[inputIndex];
        rememberedName = inputDeviceNames[inputIndex];
    }

    hardwareMidiOutIdentifiers.clear();
    inputDeviceTypes.clear();
    inputDeviceNames.clear();
    midiOutChoices().clear();

    const auto outputs = midiOutputs.availableOutputs();
    for (int k = 0; k < outputs.size(); ++k)
    {
        hardwareMidiOutIdentifiers.add (outputs[k].identifier);
        // A port with neither name nor identifier still needs a text: the
        // selector drops an empty item, which would shift every later one.
        auto text = outputs[k].name.isNotEmpty() ? outputs[k].name : outputs[k].identifier;
        if (text.isEmpty())
            text = "MIDI output " + juce::String (k + 1);
        midiOutChoices().addItem (text, k + 1);
    }
    if (outputs.isEmpty())
    {
        midiOutChoices().addItem (noMidiOutItem, 1);
        midiOutChoices().setSelectedId (1);
    }
    else
    {
        const auto storedMidi = store() != nullptr ? store()->getValue (HardwareSettingsKeys::midiOutIdentifier)
                                                   : juce::String();
        // The choice shown before the rescan comes ahead of the stored one. When neither is in the
        // new list, id 0 leaves the selector empty instead of picking a port unasked.
        int index = rememberedMidi.isNotEmpty() ? hardwareMidiOutIdentifiers.indexOf (rememberedMidi) : -1;
        if (index < 0 && storedMidi.isNotEmpty())
            index = hardwareMidiOutIdentifiers.indexOf (storedMidi);
        midiOutChoices().setSelectedId (index >= 0 ? index + 1 : 0);
    }
    syncMidiSelectionToPreviews();

    audioInputChoices().clear();
    // Without the permission no input is scanned. The lists were emptied above and stay so, and
    // the placeholder's index therefore leads to no device.
    if (access.status() != platform::MicrophonePermissionStatus::granted)
    {
        audioInputChoices().addItem (microphoneRequiredItem, 1);
        audioInputChoices().setTooltip (microphoneRequiredTooltip);
        audioInputChoices().setSelectedId (1);
        return;
    }

    int nextId = 1;
    for (auto* type : hardwareDeviceManager.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        for (const auto& name : type->getDeviceNames (true))
            addAudioInputListEntry (type->getTypeName(), name, nextId);
    }
    // The device in the current setup and the stored one are added even if the scan did not report
    // them, so a remembered choice does not vanish from the selector. Those already listed are
    // skipped by the helper.
    if (auto* current = hardwareDeviceManager.getCurrentDeviceTypeObject())
        addAudioInputListEntry (current->getTypeName(), hardwareDeviceManager.getAudioDeviceSetup().inputDeviceName,
                                nextId);
    const auto stored = loadHardwareAudioInputSelection();
    addAudioInputListEntry (stored.first, stored.second, nextId);

    audioInputChoices().setTooltip ({});
    if (inputDeviceTypes.isEmpty())
    {
        audioInputChoices().addItem (noAudioInputItem, 1);
        audioInputChoices().setSelectedId (1);
        return;
    }
    int index = rememberedName.isNotEmpty()
                    ? findAudioInputItem (inputDeviceNames, inputDeviceTypes, rememberedName, rememberedType)
                    : -1;
    if (index < 0 && stored.second.isNotEmpty())
        index = findAudioInputItem (inputDeviceNames, inputDeviceTypes, stored.second, stored.first);
    audioInputChoices().setSelectedId (index >= 0 ? index + 1 : 0);
}

bool HardwareInputDevices::openChosenMidiOutput()
{
    // The previews take over the selection shown now before they are asked to open it.
    syncMidiSelectionToPreviews();
    return previews.ensureHardwareMidiOutOpen();
}

// ---- opening the input -------------------------------------------------------------

juce::String HardwareInputDevices::applyHardwareInputSetupWithRetry (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    auto error = hardwareDeviceManager.setAudioDeviceSetup (setup, false);
    if (error.isEmpty())
        return {};
    // The second try starts from a closed device after a short pause, and its error is the one the
    // caller sees.
    hardwareDeviceManager.closeAudioDevice();
    juce::Thread::sleep (35);
    return hardwareDeviceManager.setAudioDeviceSetup (setup, false);
}

// The opening goes from permission and selection through a fresh initialise to the setup with its
// fallbacks, and ends by publishing the channel state. False does not have to mean failure: while
// the permission is being asked for, the answer calls this method again.
bool HardwareInputDevices::openHardwareInputDeviceFromSelection()
{
    if (! runtime.sourceIsHardwareMode.load())
        return false;

    if (access.status() != platform::MicrophonePermissionStatus::granted)
    {
        // The generation is kept with the request. If the source is switched while the request is
        // open, the late answer finds another number and is dropped, so it does not open an input
        // for a choice that no longer holds.
        const int generation = sourceSwitch.sourceSwitchGeneration.load();
        std::weak_ptr<HardwareInputDevices*> weak = self;
        access.requestMicrophoneAccess ([weak, generation] (bool granted)
        {
            auto alive = weak.lock();
            if (alive == nullptr)
                return;
            auto& owner = **alive;
            if (owner.sourceSwitch.sourceSwitchGeneration.load() != generation
                || ! owner.runtime.sourceIsHardwareMode.load())
                return;
            if (! granted)
            {
                owner.status (juce::String ("Microphone permission denied. ") + inputAdvice);
                return;
            }
            // While access was missing the input lists were left empty, so they have to be filled
            // before the second attempt can find a selection.
            owner.fillHardwareDeviceCombos();
            owner.openHardwareInputDeviceFromSelection();
        });
        status ("Waiting for microphone permission...");
        return false;
    }

    if (inputDeviceNames.isEmpty() || inputDeviceTypes.isEmpty())
    {
        status (juce::String ("No audio input devices found. ") + inputAdvice);
        return false;
    }
    int index = audioInputChoices().getSelectedItemIndex();
    if (index < 0)
    {
        status ("Pick an audio input above to start monitoring.");
        return false;
    }
    // An index beyond the lists falls back to the first entry, which exists because empty lists
    // were turned away above.
    if (index >= inputDeviceNames.size() || index >= inputDeviceTypes.size())
    {
        audioInputChoices().setSelectedItemIndex (0);
        index = 0;
    }
    const auto type = inputDeviceTypes[index];
    const auto device = inputDeviceNames[index];

    // The callback is off while the device is closed and set up anew, and goes back on only if it
    // was on before. An input that was not attached stays so until the opening has succeeded.
    const bool wasRegistered = sourceSwitch.hardwareCallbackAttached;
    if (wasRegistered)
        sourceSwitch.detachHardwareCallback();
    hardwareDeviceManager.closeAudioDevice();

    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.sampleRate = 48000.0;
    preferred.bufferSize = 0;
    preferred.useDefaultInputChannels = true;
    preferred.useDefaultOutputChannels = true;
    std::unique_ptr<juce::XmlElement> savedSetup;
    if (auto* s = store())
        savedSetup = s->getXmlValue (HardwareSettingsKeys::audioInputSetupXml);
    // The second result is not looked at, because a failure here is not final: the setup below
    // names the chosen device and reports its own error.
    if (hardwareDeviceManager.initialise (64, 0, savedSetup.get(), false, {}, &preferred).isNotEmpty())
        hardwareDeviceManager.initialise (64, 0, savedSetup.get(), false, {}, &preferred);

    if (wasRegistered)
        sourceSwitch.attachHardwareCallback();
    // Device names belong to a device type, so the type is set before the setup is read and given
    // the new name.
    if (hardwareDeviceManager.getCurrentAudioDeviceType() != type)
        hardwareDeviceManager.setCurrentAudioDeviceType (type, false);

    auto setup = hardwareDeviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = device;
    // This manager only records, so the output side is emptied.
    setup.outputDeviceName = {};
    setup.outputChannels.clear();
    setup.useDefaultOutputChannels = false;
    int buffer = setup.bufferSize > 0 ? setup.bufferSize : 512;
    // A size below the floor is raised and a larger one kept: 256 becomes 512, or 1024 when the
    // device name contains "usb", while 2048 stays.
    buffer = std::max (buffer, device.containsIgnoreCase ("usb") ? 1024 : 512);
    setup.bufferSize = buffer;
    // The input follows the output's rate, taken from the runtime or, failing that, from the
    // preview device. The negated test also catches a value that is not a number. When neither
    // gives a usable rate, the setup keeps the one it has.
    double rate = runtime.outputDeviceSampleRate.load();
    if (! (rate > 0.0))
        if (auto* previewDevice = previewDeviceManager.getCurrentAudioDevice())
            rate = previewDevice->getCurrentSampleRate();
    if (std::isfinite (rate) && rate > 0.0)
        setup.sampleRate = rate;
    // The device's own channels: every one it has (up to the 64 asked for).
    // JUCE's "default channels" would keep the count a saved setup left.
    auto useDefaultInputs = [&setup]
    {
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, 64, true);
    };
    // The full channel range is also set when the setup asks for explicit channels but lists none,
    // since that would open the device without any input.
    if (device.containsIgnoreCase ("BlackHole") || device.containsIgnoreCase ("VB-Audio")
        || (! setup.useDefaultInputChannels && setup.inputChannels.isZero()))
        useDefaultInputs();

    auto error = applyHardwareInputSetupWithRetry (setup);
    if (error.isNotEmpty())
    {
        // The fallback gives way in steps: first all channels, then a rate of 0, which leaves the
        // choice of rate to JUCE. Each step brings its own retry, so a device gets up to six
        // attempts before the error is shown.
        useDefaultInputs();
        error = applyHardwareInputSetupWithRetry (setup);
        if (error.isNotEmpty() && setup.sampleRate > 0.0)
        {
            setup.sampleRate = 0.0;
            error = applyHardwareInputSetupWithRetry (setup);
        }
    }
    if (error.isNotEmpty())
    {
        status ("Audio input setup failed: " + error + ". " + inputAdvice);
        return false;
    }

    const auto current = hardwareDeviceManager.getAudioDeviceSetup();
    auto* open = hardwareDeviceManager.getCurrentAudioDevice();
    // A setup can go through without leaving an active input, so success is judged by the channels
    // of the open device and not by the empty error text.
    const int channels = open != nullptr ? open->getActiveInputChannels().countNumberOfSetBits() : 0;
    runtime.inputChannelCount = channels;
    runtime.inputPeakLevel = 0.0f;
    runtime.inputRmsLevel = 0.0f;
    // The old pair's numbers belong to the previous opening. They are cleared here, and
    // refreshHardwareInputPairs() below sets the new ones.
    runtime.selectedInputChannelLeft = -1;
    runtime.selectedInputChannelRight = -1;

    if (open != nullptr && channels > 0)
    {
        status ("Using input: " + current.inputDeviceName + " [" + type + "] (" + juce::String (channels)
                + " ch). Live monitor goes to your editor output.");
        refreshHardwareInputPairs();
        saveHardwareAudioInputSetup();
        if (runtime.sourceIsHardwareMode.load())
        {
            sourceSwitch.attachHardwareCallback();
            sourceSwitch.attachPreviewCallback();
        }
        // Noted in memory and in the settings, so a later refresh reopens the input without
        // waiting for a choice, in this session and in the next.
        hardwareAudioPrimed = true;
        markHardwareAudioPrimed();
        return true;
    }
    status ("No active input channels for " + device + ". " + inputAdvice);
    return false;
}

void HardwareInputDevices::refreshHardwareInputPairs()
{
    inputPairChoices().clear();
    inputPairFirstChannels.clear();
    inputPairSecondChannels.clear();
    // No pair is in force until one is selected below, so an input without a device or without
    // pairs leaves -1 here.
    pairInForce = -1;
    auto* device = hardwareDeviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const auto setup = hardwareDeviceManager.getAudioDeviceSetup();
    const auto pairs = buildInputPairs (device->getInputChannelNames(), setup.inputChannels);
    for (const auto& pair : pairs)
    {
        inputPairFirstChannels.add (pair.first);
        inputPairSecondChannels.add (pair.second);
        // Only a lone last channel can have an empty label, because a pair's label holds at least
        // the plus sign. An unnamed channel with index 2 reads "In 3".
        inputPairChoices().addItem (pair.label.isNotEmpty() ? pair.label : "In " + juce::String (pair.first + 1),
                                inputPairChoices().getNumItems() + 1);
    }
    const int count = inputPairChoices().getNumItems();
    if (count == 0)
        return;

    auto* s = store();
    // The stored index is used when it fits the present list; otherwise the runtime's current pair
    // is looked up. The opening has just set that pair to -1, so with no stored index the first
    // pair is taken.
    int index = s != nullptr ? s->getIntValue (HardwareSettingsKeys::audioInputPairIndex, -1) : -1;
    if (s == nullptr || index < 0 || index >= count)
    {
        const int left = runtime.selectedInputChannelLeft.load(), right = runtime.selectedInputChannelRight.load();
        for (int i = 0; i < inputPairFirstChannels.size(); ++i)
            if (inputPairFirstChannels[i] == left && inputPairSecondChannels[i] == right)
                index = i;
    }
    if (index < 0)
        index = 0;
    inputPairChoices().setSelectedItemIndex (index);
    pairInForce = index;
    if (index < inputPairFirstChannels.size() && index < inputPairSecondChannels.size())
    {
        runtime.selectedInputChannelLeft = inputPairFirstChannels[index];
        runtime.selectedInputChannelRight = inputPairSecondChannels[index];
    }
}

// ---- the hardware controls ---------------------------------------------------------

void HardwareInputDevices::selectOpenInputEntry()
{
    // The selector goes back to the device that is in use, found by name and type, because that is
    // what the running job records.
    const int index = findAudioInputItem (inputDeviceNames, inputDeviceTypes,
                                          hardwareDeviceManager.getAudioDeviceSetup().inputDeviceName,
                                          hardwareDeviceManager.getCurrentAudioDeviceType());
    audioInputChoices().setSelectedId (index + 1);
}

void HardwareInputDevices::audioInputChosen()
{
    // Reopening the input under a running job would cut its recording.
    if (devicesBusy())
    {
        selectOpenInputEntry();
        notice (devicesBusyText);
        return;
    }
    if (! openHardwareInputDeviceFromSelection())
        notice ("Audio input selected. Please check input connection and permissions.");
    // The choice is stored even when the opening failed, so it is still there once the connection
    // or the permission has been put right.
    const int index = audioInputChoices().getSelectedItemIndex();
    if (index >= 0 && index < inputDeviceTypes.size() && index < inputDeviceNames.size())
        saveHardwareAudioInputSelection (inputDeviceTypes[index], inputDeviceNames[index]);
}

void HardwareInputDevices::inputPairChosen()
{
    // The pair is what each note's capture window records.
    if (devicesBusy())
    {
        // The selector already shows the new item at this point, so the index to go back to comes
        // from pairInForce.
        inputPairChoices().setSelectedItemIndex (pairInForce);
        notice (devicesBusyText);
        return;
    }
    const int index = inputPairChoices().getSelectedItemIndex();
    if (index < 0 || index >= inputPairFirstChannels.size() || index >= inputPairSecondChannels.size())
        return;
    pairInForce = index;
    runtime.selectedInputChannelLeft = inputPairFirstChannels[index];
    runtime.selectedInputChannelRight = inputPairSecondChannels[index];
    if (auto* s = store())
    {
        s->setValue (HardwareSettingsKeys::audioInputPairIndex, index);
        if (! saveSettingsFileIfNeeded (*s) && runtime.log != nullptr)
            runtime.log->appendPluginHostDiagnostics ("inputPairChosen: settings not saved");
    }
}

void HardwareInputDevices::midiOutputChosen()
{
    const int index = midiOutChoices().getSelectedItemIndex();
    const bool valid = index >= 0 && index < hardwareMidiOutIdentifiers.size();
    if (devicesBusy())
    {
        // The output in force: the open one, else the choice before this one
        // (the previews still hold it).
        const int before = previews.selectedMidiOutputIndex;
        const auto held = previews.isHardwareMidiOutOpen() ? previews.getHardwareMidiOutIdentifier()
                          : before >= 0 && before < hardwareMidiOutIdentifiers.size() ? hardwareMidiOutIdentifiers[before]
                                                                                       : juce::String();
        // Picking the output already in force is let through during a job, as it changes nothing.
        // Any other pick is turned back, and so is one that leads to no port.
        if (! valid || hardwareMidiOutIdentifiers[index] != held)
        {
            // If the output in force is no longer in the list, nothing is selected.
            const int kept = held.isNotEmpty() ? hardwareMidiOutIdentifiers.indexOf (held) : -1;
            midiOutChoices().setSelectedId (kept >= 0 ? kept + 1 : 0);
            // This must follow the reset of the selector: the previews copy what it shows, and
            // would otherwise take over the refused port.
            syncMidiSelectionToPreviews();
            notice (devicesBusyText);
            return;
        }
    }
    openChosenMidiOutput();
    if (! valid)
        return;
    if (auto* s = store())
    {
        s->setValue (HardwareSettingsKeys::midiOutIdentifier, hardwareMidiOutIdentifiers[index]);
        if (! saveSettingsFileIfNeeded (*s) && runtime.log != nullptr)
            runtime.log->appendPluginHostDiagnostics ("midiOutputChosen: settings not saved");
    }
}

bool HardwareInputDevices::midiChannelChosen (int itemId)
{
    if (devicesBusy())
    {
        notice (settingsBusyText);
        return false;
    }
    // Kept as given; midiChannel() limits it to 1..16 whenever it is read. The return value tells
    // the caller whether the change was taken.
    previews.midiChannelItemId = itemId;
    return true;
}

// Monitoring also picks the loudest channels when no pair is chosen, and the
// capture window records them: neither switch changes during a run.
bool HardwareInputDevices::monitorClicked (bool on)
{
    if (devicesBusy())
    {
        notice (settingsBusyText);
        return false;
    }
    runtime.monitorEnabled = on;
    return true;
}

bool HardwareInputDevices::monoClicked (bool on)
{
    if (devicesBusy())
    {
        notice (settingsBusyText);
        return false;
    }
    runtime.hardwareMonoInput = on;
    // While a capture window is open just the switch is stored, so the channels of the note being
    // recorded do not change halfway.
    if (runtime.captureActive.load())
        return true;
    const int left = runtime.selectedInputChannelLeft.load(), right = runtime.selectedInputChannelRight.load();
    runtime.captureChannelLeft = left < 0 ? -1 : left;
    // With the pair 2/3, mono gives 2/2 and stereo 2/3. A missing right channel gives 2/2 as well,
    // and a missing left one sets both to -1.
    runtime.captureChannelRight = left < 0 ? -1 : (on || right < 0) ? left : right;
    return true;
}

void HardwareInputDevices::reopenAfterRefresh()
{
    // Until an input has been opened successfully, a refresh only updates the lists and asks for a
    // choice, and no device is opened unasked.
    if (! hardwareAudioPrimed)
        notice ("Device list updated. Choose an audio input in the dropdown (or use \"Test MIDI + Audio\") to "
                "activate capture.");
    else if (! openHardwareInputDeviceFromSelection())
        notice ("Audio input setup failed after refresh. Check the input selection.");
}

void HardwareInputDevices::refreshDevicesClicked()
{
    // A refresh reopens the input and may close the MIDI output a job uses.
    if (devicesBusy())
    {
        notice (devicesBusyText);
        return;
    }
    // The lists are refilled before anything is reopened, so the opening works with indices that
    // match the new entries.
    fillHardwareDeviceCombos();
    if (access.status() == platform::MicrophonePermissionStatus::granted)
    {
        reopenAfterRefresh();
        openChosenMidiOutput();
        return;
    }
    notice ("Requesting microphone access. Approve the request if one appears, or check that the input is allowed "
            "to record.");
    std::weak_ptr<HardwareInputDevices*> weak = self;
    access.requestMicrophoneAccess ([weak] (bool granted)
    {
        auto alive = weak.lock();
        if (alive == nullptr)
            return;
        auto& owner = **alive;
        // Refilled whatever the answer was, so the selector shows either the devices or the
        // permission placeholder.
        owner.fillHardwareDeviceCombos();
        if (granted)
            owner.reopenAfterRefresh();
        else if (owner.access.status() == platform::MicrophonePermissionStatus::denied)
            owner.notice (juce::String ("Microphone access denied. ") + inputAdvice);
        else
            owner.notice (juce::String ("Microphone access still off. Approve the request if one appears. ")
                          + inputAdvice);
    });
    // The MIDI output does not depend on the microphone permission, so it is opened without
    // waiting for the answer.
    openChosenMidiOutput();
}

void HardwareInputDevices::finishHardwareSourceSwitchDeferredIoBody()
{
    fillHardwareDeviceCombos();
    openChosenMidiOutput();
    // Read before the opening, so the notice below concerns the entry that was tried. A missing
    // permission or an empty selector gets no notice here, because the opening has already put its
    // own text on the status line.
    const int selected = audioInputChoices().getSelectedItemIndex();
    if (! openHardwareInputDeviceFromSelection()
        && access.status() == platform::MicrophonePermissionStatus::granted
        && selected >= 0 && selected < inputDeviceNames.size())
        notice ("Audio input setup failed. Try \"Refresh devices\" and reselect the input.");
    std::weak_ptr<HardwareInputDevices*> weak = self;
    post ([weak]
    {
        auto alive = weak.lock();
        if (alive == nullptr)
            return;
        auto& owner = **alive;
        if (owner.postSwitchRefresh)
            owner.postSwitchRefresh();
        // Lowered after the refresh, so the refresh still runs as part of the switch. Both happen
        // in a posted message and not in this call.
        owner.sourceSwitch.sourceSwitchInProgress = false;
    });
}
