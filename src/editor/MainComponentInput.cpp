// What reaches the editor from outside its controls: dropped files, keys,
// clicks, the sample list's rows and change notifications. Message thread only.
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/SampleCardComponent.h"
#include "import/ImportFileList.h"
#include "model/SampleNaming.h"

namespace
{
bool isUpper (int keyCode, char letter)
{
    return juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) keyCode) == (juce::juce_wchar) letter;
}

// A dropped path the import can take: an existing folder or a supported file.
bool isImportablePath (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return file.isDirectory() || isSupportedImportFile (file);
}

bool isInsideTextEditor (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;
    return false;
}
} // namespace

//==============================================================================
// Drag and drop.

bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isImportablePath (path))
            return true;
    return false;
}

void MainComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    // The highlight belongs to the empty editor's drop zone only.
    if (! samples.empty() || files.isEmpty())
    {
        fileDragActive = false;
        return;
    }

    fileDragActive = isInterestedInFileDrag (files);
    if (fileDragActive)
        repaint();
}

void MainComponent::fileDragExit (const juce::StringArray&)
{
    if (! fileDragActive)
        return;
    fileDragActive = false;
    repaint();
}

void MainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    fileDragActive = false;
    repaint();

    if (! files.isEmpty())
    {
        guidedTours->endLandingTourForImport();
        guidedTours->importFilesChosen();
    }

    juce::Array<juce::File> importable;
    for (const auto& path : files)
        if (isImportablePath (path))
            importable.add (juce::File (path));
    if (importable.isEmpty())
        return;

    importFiles (collectImportableFiles (importable));
}

//==============================================================================
// Sample list.

int MainComponent::getNumRows()
{
    return (int) samples.size();
}

void MainComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colour (0xff21304d));

    g.setColour (rowIsSelected ? juce::Colours::white : juce::Colour (getThemePalette().textPrimary));
    if (row < 0 || row >= (int) samples.size())
        return;

    const auto& s = samples[(size_t) row];
    g.setOpacity (s.includeInExport ? 1.0f : 0.55f);
    g.drawText (sampleListRowText (s), 8, 0, width - 12, height, juce::Justification::centredLeft, true);
    g.setOpacity (1.0f);
}

juce::String MainComponent::sampleListRowText (const SampleModel& s)
{
    juce::String text (s.includeInExport ? "[x] " : "[ ] ");
    text << s.fileName << "  -  ";
    if (s.rootNote >= 0 && s.rootNote <= 127)
    {
        const auto name = formatNoteName (s.rootNote, s.noteNameMiddleCIs3);
        text << (name.isEmpty() ? juce::String ("?") : name) << " (" << s.rootNote << ")";
    }
    else
    {
        text << "?";
    }
    return text;
}

void MainComponent::selectedRowsChanged (int lastRowSelected)
{
    // The list also reports the editor's own selectRow calls, and a selection
    // it drops when the set shrank; neither may move the focus the editor set.
    if (lastRowSelected == focusedIndex || (lastRowSelected < 0 && ! sampleList.isShowing()))
        return;
    focusSample (lastRowSelected);
}

//==============================================================================
// Change notifications.

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &playbackEngine)
        return;

    // The explicitly chosen device is remembered at once, so the next start
    // reopens the same device.
    auto* settings = getUserSettings();
    auto state = playbackEngine.createStateXml();
    if (state != nullptr)
    {
        if (settings != nullptr)
        {
            settings->setValue ("audioDeviceSetupXml", state.get());
            saveSettingsNow();
        }
        std::lock_guard<std::mutex> lock (playbackEngine.getDeviceMutex());
        playbackEngine.savedDeviceSetup = std::move (state);
    }
    else if (settings != nullptr)
    {
        settings->removeValue ("audioDeviceSetupXml");
        saveSettingsNow();
    }
}

//==============================================================================
// Mouse.

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    // The desktop reports clicks in every window; only those in the editor's
    // window concern it (a dialog or popup of its own keeps its focus).
    if (e.eventComponent == nullptr || e.eventComponent->getTopLevelComponent() != getTopLevelComponent())
        return;

    // A click outside a text field takes the keyboard focus away from it, so
    // that the keys play notes and shortcuts again.
    if (isInsideTextEditor (e.eventComponent))
        return;

    auto* focused = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    if (focused == nullptr)
        return;

    for (auto* p = focused->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (p->getWantsKeyboardFocus() && p->isShowing())
        {
            focused->giveAwayKeyboardFocus();
            p->grabKeyboardFocus();
            return;
        }

    focused->giveAwayKeyboardFocus();
    if (isShowing())
        grabKeyboardFocus();
}

//==============================================================================
// Keys.

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    // Cmd+0 (Ctrl+0 here) puts the UI scale back to 100 %.
    if (code == '0' && (mods.isCommandDown() || mods.isCtrlDown()))
    {
        applyUiScale (1.0f, true);
        return true;
    }

    if (key == juce::KeyPress::escapeKey && exportRunning.load())
    {
        cancelExport();
        return true;
    }

    // Cmd+Z is Ctrl+Z here. With no history the key goes on.
    if (isUpper (code, 'Z') && mods.isCommandDown() && ! samples.empty() && cardsViewport.isVisible()
        && ! autosamplerOpen && ! importRunning.load() && ! importPreparing.load())
    {
        if (! mods.isShiftDown() && ! undoSnapshots.empty())
        {
            undo();
            return true;
        }
        if (mods.isShiftDown() && ! redoSnapshots.empty())
        {
            redo();
            return true;
        }
    }

    if (textFieldHasKeyboardFocus())
        return false;

    if (computerKeyboard.keyPressed (key))
        return true;

    if (code == juce::KeyPress::spaceKey)
        return toggleLoopAuditionFromKeyboard();

    return false;
}

bool MainComponent::keyStateChanged (bool)
{
    computerKeyboard.keyStateChanged();
    return false;
}

void MainComponent::computerKeyNoteOn (int keyCode, int note)
{
    // With the autosampler panel open its notes go to the panel.
    if (autosamplerOpen && autosampler != nullptr)
    {
        computerKeysOnPanel.insert (keyCode);
        autosampler->handleLiveNote (note, (float) computerKeyVelocity / 127.0f, true);
        return;
    }
    if (livePlayEnabled.load() && ! startLivePlayNote (note, computerKeyVelocity))
        statusLabel.setText ("Live Play: no playable sample mapped.", juce::dontSendNotification);
}

void MainComponent::computerKeyNoteOff (int keyCode, int note)
{
    // A note the panel started ends there, open or not: its source (a
    // hardware synthesizer, the isolated host) would sound on otherwise.
    if (computerKeysOnPanel.erase (keyCode) > 0)
    {
        if (autosampler != nullptr)
            autosampler->handleLiveNote (note, 0.0f, false);
        return;
    }
    if (livePlayEnabled.load())
        playbackEngine.noteOff (note, true);
}

bool MainComponent::toggleLoopAuditionFromKeyboard()
{
    SampleCardComponent* card = nullptr;
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr && card == nullptr;
         c = c->getParentComponent())
        card = dynamic_cast<SampleCardComponent*> (c);
    if (card == nullptr || indexOfSample (card->sample) < 0)
        card = sampleCardAt (focusedIndex);
    if (card == nullptr)
        return false;

    if (importRunning.load() || findLoopRunning.load())
    {
        statusLabel.setText ("Please wait until loop finding finishes before playing.", juce::dontSendNotification);
        return true;
    }

    if (! card->sample->includeInExport)
    {
        statusLabel.setText ("Export is off - no sound preview for this card.", juce::dontSendNotification);
        return true;
    }

    if (reportAudioOutputUnavailable())
        return true;

    playbackEngine.setPreviewSample (card->sample);
    if (playbackEngine.source.playing.load() && playbackEngine.source.mode.load() == (int) PlaybackMode::Loop)
    {
        playbackEngine.stopPreview();
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* c = sampleCardAt ((int) i))
                c->setPlaybackState ((int) PlaybackMode::Loop, false);
    }
    else
    {
        playbackEngine.playLoop();
        showCardsPlaybackState();
    }

    updatePlayModeControls();
    return true;
}

//==============================================================================
void MainComponent::wireImportAndInput()
{
    sampleList.setModel (this);
    playbackEngine.addChangeListener (this);
    // Clicks anywhere in the window may have to take the focus off a text field.
    tooltips->onMouseDownInWindow = [this] (const juce::MouseEvent& e) { mouseDown (e); };

    importButton.onClick = [this] { newUploadClicked(); };
    computerKeyboard.noteOn = [this] (int keyCode, int note) { computerKeyNoteOn (keyCode, note); };
    computerKeyboard.noteOff = [this] (int keyCode, int note) { computerKeyNoteOff (keyCode, note); };
}
