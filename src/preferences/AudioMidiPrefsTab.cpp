#include "preferences/AudioMidiPrefsTab.h"

#include "settings/AppSettings.h"
#include "preferences/PreferencesLabels.h"

namespace
{
constexpr int defaultColumnWidth = 520;

const char* const hardwareRunNotice =
    "A capture, measurement or hardware test is running: the audio input and MIDI output stay as they are until it ends.";

// Channel count a selector is built for: the device's channel names, else
// from the set-up (the fallback when the default channels are used).
int channelCountFor (juce::AudioDeviceManager& manager, bool input, int defaultCount)
{
    if (auto* device = manager.getCurrentAudioDevice())
    {
        const int named = input ? device->getInputChannelNames().size() : device->getOutputChannelNames().size();
        if (named > 0)
            return named;
    }
    const auto setup = manager.getAudioDeviceSetup();
    if (input ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels)
        return defaultCount;
    const int highest = (input ? setup.inputChannels : setup.outputChannels).getHighestBit();
    return highest >= 0 ? highest + 1 : defaultCount;
}

juce::String currentDeviceName (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr ? device->getName() : juce::String();
}
} // namespace

AudioMidiPrefsTab::AudioMidiPrefsTab (AutosamplerHardwareLink* hardware, juce::AudioDeviceManager& outputs,
                                      std::function<void()> reconnect, platform::HardwareMidiOut& midi,
                                      bool columnLater)
    : link (hardware), engine (&outputs), midiOutputs (midi), reconnectAudio (std::move (reconnect)),
      // Given with the labels, the texts cost no change message each.
      outputHeading ({}, "Audio output (editor + live preview)"),
      outputText ({}, "Editor playback and plugin preview. Brindlex opens at 48 kHz when supported. Autosampler plugin "
                      "preview uses this output; it is reapplied when you close Preferences. If headphones do not "
                      "switch, use Reconnect or pick the device below."),
      inputHeading ({}, "Audio input (hardware autosampler)"),
      inputText ({}, "Recording input for hardware autosampling (separate from editor output). Enable every channel "
                     "your interface provides, e.g. inputs 3-8 on an 8-channel interface. The device you pick here is "
                     "also used in the Autosampler hardware strip."),
      midiHeading ({}, "MIDI output (hardware autosampler)"),
      midiText ({}, "When you autosample a hardware synth, MIDI note events are sent to this port. The same port is "
                    "shown in the Autosampler hardware strip; changes here apply immediately."),
      footerLabel ({}, "Scroll for all audio sections. Routing is saved when you change a device or channel.")
{
    using namespace PreferencesLabels;
    engine->addChangeListener (this);

    viewport.setViewedComponent (&scrollPanel, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // The column's controls are made ready here and join it in buildColumn.
    styleSectionHeading (outputHeading);
    styleBodyText (outputText);
    reconnectButton.onClick = [this]
    {
        if (reconnectAudio)
            reconnectAudio();
    };
    styleSectionHeading (inputHeading);
    styleBodyText (inputText);
    styleSectionHeading (midiHeading);
    styleBodyText (midiText);
    midiOutputBox.setTooltip ("Choose the MIDI output device for hardware autosampling.");
    midiOutputBox.onChange = [this] { onMidiOutputChosen(); };

    fillMidiOutputList();

    if (link != nullptr)
    {
        hardwareRunLocked = link->hardwareRunActive();
        // Re-opening the input under a run would cut its recording off.
        if (! hardwareRunLocked)
            reopenHardwareInput();
        inputDeviceManager = &link->hardwareInputDevices();
        inputDeviceManager->addChangeListener (this);
    }

    style (noticeLabel, 12.0f, juce::Font::plain, 0xFFE1B86B, juce::Justification::topLeft);
    style (footerLabel, 12.0f, juce::Font::plain, 0xFF8B8D95, juce::Justification::topLeft);

    updateHardwareRunLock();
    if (link != nullptr)
        startTimer (500);
    if (! columnLater)
        buildColumn();
}

void AudioMidiPrefsTab::buildColumn()
{
    jassert (constructing);
    for (auto* control : std::initializer_list<juce::Component*> { &outputHeading, &outputText, &reconnectButton,
                                                                  &inputHeading, &inputText, &midiHeading, &midiText,
                                                                  &midiOutputBox, &footerLabel })
        scrollPanel.addAndMakeVisible (control);
    // Shown only while it has something to say.
    scrollPanel.addChildComponent (noticeLabel);
    rebuildOutputSelector();
    rebuildInputSelector();
    restoringInput = false;
    constructing = false;
    layoutScrollPanel (columnWidth());
}

AudioMidiPrefsTab::~AudioMidiPrefsTab()
{
    stopTimer();
    engine->removeChangeListener (this);
    if (inputDeviceManager != nullptr)
        inputDeviceManager->removeChangeListener (this);
    midiOutputBox.onChange = nullptr;
}

void AudioMidiPrefsTab::reopenHardwareInput()
{
    restoringInput = true;
    std::unique_ptr<juce::XmlElement> saved;
    if (auto* settings = getUserSettings())
        saved = settings->getXmlValue ("autosamplerHardwareAudioInputSetupXml");

    auto& manager = link->hardwareInputDevices();
    // closeAudioDevice stops the device before it releases it.
    manager.closeAudioDevice();
    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.sampleRate = 48000.0;
    preferred.bufferSize = 0;
    manager.initialise (64, 0, saved.get(), true, {}, &preferred);
    link->applySavedHardwareAudioInput();
}

void AudioMidiPrefsTab::resized()
{
    viewport.setBounds (14, 14, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 28));
    // While constructing, buildColumn lays the column out once, at the end.
    if (! constructing)
        layoutScrollPanel (columnWidth());
}

void AudioMidiPrefsTab::ScrollPanel::resized()
{
    page->layoutScrollPanel (getWidth());
}

void AudioMidiPrefsTab::ScrollPanel::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && (child == page->outputSelector.get() || child == page->inputSelector.get()))
        page->relayoutScrollPanel();
}

void AudioMidiPrefsTab::DeviceSelector::childBoundsChanged (juce::Component*)
{
    if (layingOut)
        return;
    const juce::ScopedValueSetter<bool> once (layingOut, true);
    resized();
}

void AudioMidiPrefsTab::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != inputDeviceManager)
    {
        rebuildOutputSelector();
        return;
    }
    if (restoringInput)
        return;
    // Under a hardware run the set-up belongs to the run, not to a choice made here.
    if (link != nullptr && ! hardwareRunLocked)
        link->saveHardwareAudioInputSetup();
    rebuildInputSelector();
}

bool AudioMidiPrefsTab::replaceSelector (std::unique_ptr<juce::AudioDeviceSelectorComponent>& selector, int& builtChannels,
                                         juce::String& builtName, juce::AudioDeviceManager& manager, bool input)
{
    const int channels = channelCountFor (manager, input, input ? 64 : 2);
    const auto name = currentDeviceName (manager);
    // A selector whose device did not change stays: the user may be working in it.
    if (selector != nullptr && channels == builtChannels && name == builtName)
        return false;

    builtChannels = channels;
    builtName = name;
    selector = std::make_unique<DeviceSelector> (manager, 0, input ? channels : 0, 0, input ? 0 : channels, false, false, true,
                                                 true);
    scrollPanel.addAndMakeVisible (*selector);
    return true;
}

void AudioMidiPrefsTab::rebuildOutputSelector()
{
    if (replaceSelector (outputSelector, outputSelectorChannels, outputSelectorDeviceName, *engine, false))
        relayoutScrollPanel();
}

void AudioMidiPrefsTab::rebuildInputSelector()
{
    if (inputDeviceManager == nullptr)
        return;
    if (replaceSelector (inputSelector, inputSelectorChannels, inputSelectorDeviceName, *inputDeviceManager, true))
    {
        inputSelector->setEnabled (! hardwareRunLocked);
        relayoutScrollPanel();
    }
}

void AudioMidiPrefsTab::relayoutScrollPanel()
{
    // The constructor lays the column out once, at its end; a selector taking
    // its height while the column is laid out is followed by that layout.
    if (! constructing && ! layingOutColumn)
        layoutScrollPanel (columnWidth());
}

AudioMidiPrefsTab::ColumnRows AudioMidiPrefsTab::columnRows() const
{
    // A selector takes the height it sets itself (taller with its advanced
    // settings shown), at least selectorRowHeight.
    const auto rowOf = [] (const juce::Component& selector) { return juce::jmax (selectorRowHeight, selector.getHeight()); };
    ColumnRows rows;
    rows.input = outputSelector != nullptr ? 136 + rowOf (*outputSelector) + 14 : 136;
    rows.midi = inputSelector != nullptr ? rows.input + 90 + rowOf (*inputSelector) + 14
                                         : (link != nullptr ? rows.input + 90 : rows.input + 94);
    // A notice takes a line above the footer while it has something to say.
    rows.footer = rows.midi + 120 + (noticeLabel.getText().isNotEmpty() ? 40 : 0);
    rows.height = rows.footer + 36;
    return rows;
}

int AudioMidiPrefsTab::columnWidth() const
{
    if (viewport.getWidth() < 1)
        return defaultColumnWidth;
    // The rows do not depend on the width: a column taller than the viewport
    // leaves room for the scroll bar, which would cover its right edge.
    const bool scrolls = columnRows().height > viewport.getHeight();
    return viewport.getWidth() - (scrolls ? viewport.getScrollBarThickness() : 0);
}

void AudioMidiPrefsTab::layoutScrollPanel (int width)
{
    const juce::ScopedValueSetter<bool> laying (layingOutColumn, true);
    const int w = juce::jmax (width, 320);
    // The selectors first: each lays itself out at the width and takes the
    // height its rows need, which the rows below follow.
    const auto placeSelector = [w] (juce::Component& selector, int y)
    { selector.setBounds (0, y, w, selector.getHeight() > 0 ? selector.getHeight() : selectorRowHeight); };
    if (outputSelector != nullptr)
        placeSelector (*outputSelector, 136);
    const int inputTop = columnRows().input;
    if (inputSelector != nullptr)
        placeSelector (*inputSelector, inputTop + 90);
    const auto rows = columnRows();
    outputHeading.setBounds (0, 0, w, 22);
    outputText.setBounds (0, 28, w, 56);
    reconnectButton.setBounds (0, 92, w, 34);

    inputHeading.setBounds (0, rows.input, w, 22);
    inputText.setBounds (0, rows.input + 28, w, 52);

    midiHeading.setBounds (0, rows.midi, w, 22);
    midiText.setBounds (0, rows.midi + 28, w, 44);
    midiOutputBox.setBounds (0, rows.midi + 78, w, 30);

    if (noticeLabel.getText().isNotEmpty())
        noticeLabel.setBounds (0, rows.midi + 120, w, 36);
    footerLabel.setBounds (0, rows.footer, w, 36);

    contentHeight = rows.height;
    scrollPanel.setSize (w, contentHeight);
}

void AudioMidiPrefsTab::fillMidiOutputList()
{
    midiOutputBox.setEnabled (link != nullptr && ! hardwareRunLocked);
    midiOutputBox.clear (juce::dontSendNotification);
    midiOutputIdentifiers.clear();

    const auto devices = midiOutputs.availableOutputs();
    for (int i = 0; i < devices.size(); ++i)
    {
        midiOutputIdentifiers.add (devices[i].identifier);
        midiOutputBox.addItem (devices[i].name.isNotEmpty() ? devices[i].name : devices[i].identifier, i + 1);
    }

    if (midiOutputBox.getNumItems() == 0)
    {
        midiOutputBox.addItem ("(No MIDI outputs)", 1);
        return;
    }

    const auto current = link != nullptr ? link->openMidiOutputIdentifier() : juce::String();
    const int index = midiOutputIdentifiers.indexOf (current);
    midiOutputBox.setSelectedItemIndex (juce::jmax (0, index), juce::dontSendNotification);
}

void AudioMidiPrefsTab::onMidiOutputChosen()
{
    if (link == nullptr || hardwareRunLocked)
        return;

    const int selected = midiOutputBox.getSelectedItemIndex();
    if (selected < 0 || selected >= midiOutputIdentifiers.size())
        return;

    const auto chosen = midiOutputIdentifiers[selected];
    const auto chosenName = midiOutputBox.getItemText (selected);
    const auto panelIdentifiers = link->refillHardwareDeviceLists();
    const int position = panelIdentifiers.indexOf (chosen);
    if (position < 0)
    {
        // The port went away since the list was filled: opening the panel's
        // first port instead would send the notes to another synth.
        fillMidiOutputList();
        showNotice ("The MIDI output \"" + chosenName + "\" is no longer available. Nothing was opened.");
        return;
    }

    showNotice ({});
    link->selectAndOpenMidiOutput (position);
}

void AudioMidiPrefsTab::updateHardwareRunLock()
{
    const bool locked = link != nullptr && link->hardwareRunActive();
    const bool changed = locked != hardwareRunLocked;
    hardwareRunLocked = locked;

    if (inputSelector != nullptr)
        inputSelector->setEnabled (! locked);
    midiOutputBox.setEnabled (link != nullptr && ! locked);

    if (locked)
        showNotice (hardwareRunNotice);
    else if (noticeLabel.getText() == hardwareRunNotice)
        showNotice ({});

    // A run that ended may have left another device or port in place.
    if (changed && ! locked)
    {
        fillMidiOutputList();
        rebuildInputSelector();
    }
}

void AudioMidiPrefsTab::showNotice (const juce::String& text)
{
    if (noticeLabel.getText() == text)
        return;
    noticeLabel.setText (text, juce::dontSendNotification);
    noticeLabel.setVisible (text.isNotEmpty());
    relayoutScrollPanel();
}

void AudioMidiPrefsTab::timerCallback()
{
    updateHardwareRunLock();
}

void AudioMidiPrefsTab::windowClosing()
{
    if (link == nullptr || link->hardwareRunActive())
        return;
    link->syncPreviewAudioOutputWithEditor (link->previewAttachedWithPluginSource());
    link->refreshHardwareSourceDevices();
}
