/*
 * Runs the editor's on-screen keyboard call-out and the loading, saving, importing and exporting
 * of its keyboard presets. A click on the keyboard button reveals a hidden call-out, closes a
 * shown one, or queues the opening of a new one. Opening tears down older call-outs, makes sure
 * live play is on, and then puts a box around a new or reused flyout. screenKeyboardCallOut points
 * at the current box, screenKeyboardHidden tells a deliberate hide from a box on its way out, and
 * the records own box and flyout together. Presets are read during wiring, and a save also takes
 * over what the library file ended up holding.
 */
#include "editor/MainComponent.h"

#include "settings/AppSettings.h"
#include "editor/EditorFileChooser.h"
#include "editor/SampleCardComponent.h"
#include "editor/ScreenKeyboardFlyout.h"
#include "liveplay/KeyboardPresetLibrary.h"

namespace
{
const juce::String fabOpenTooltip ("Open the on-screen keyboard for live play and latch on the focused sample.");
const juce::String fabHiddenTooltip ("Show the on-screen keyboard. Sequence, arp, and chords keep playing.");

// Shows the box asynchronously and returns at once, so code after a call runs before the user has
// answered.
void warn (const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK");
}
} // namespace

void MainComponent::wireScreenKeyboard()
{
    keyboardFabButton.setTooltip (fabOpenTooltip);
    keyboardFabButton.onClick = [this] { keyboardFabButtonClicked(); };
    // The folder has to be set before the load, which reads the library from it.
    keyboardPresetFolder = getAppDataDirectory();
    loadKeyboardPresetLibrary();
}

// Finds the flyout through the record whose box is the current call-out. The record keeps
// ownership, so don't hold the pointer beyond its lifetime.
ScreenKeyboardFlyout* MainComponent::screenKeyboardFlyout() const
{
    for (const auto& r : screenKeyboardCallOutRecords)
        if (r->box.get() == screenKeyboardCallOut.getComponent())
            return r->flyout.get();
    return nullptr;
}

bool MainComponent::ensureLivePlayForScreenKeyboard()
{
    if (! livePlayEnabled.load())
        updateLivePlayStatus (true);
    // The flag is read again because the request to start may not succeed: the result is the state
    // reached, not the state asked for.
    return livePlayEnabled.load();
}

void MainComponent::jumpToSampleForScreenKey (int note)
{
    jumpToSampleForLiveNote (sampleIndexForLiveNote (note, 100));
}

namespace
{
// Tears a call-out down now and has its box dismissed: a call-out opened next
// installs its hooks only after this one has removed its own.
void dismissCallOut (MainComponent& editor, juce::CallOutBox* box)
{
    for (const auto& r : editor.screenKeyboardCallOutRecords)
        if (r->box.get() == box && r->flyout != nullptr)
            r->flyout->teardown();
    // The command is only queued, so the box still exists when this returns and its record is
    // still listed. Code that walks the records must expect call-outs on their way out.
    if (box != nullptr)
        box->postCommandMessage (screenKeyboardDismissCommandId);
}
} // namespace

// Replaces any current call-out with a new one pointing at the anchor, or at the card if there is
// none. The anchor is in screen coordinates. A failed live play start comes after the old call-out
// was dismissed, so it leaves the editor without one.
void MainComponent::showEditorScreenKeyboardForCard (SampleCardComponent& card, std::optional<juce::Rectangle<int>> anchor,
                                                     int playHint)
{
    // Refused before any state changes, so a call-out that is already open stays as it is.
    if (autosamplerOpen)
    {
        warn ("Screen keyboard", "Close the Autosampler to use live play in the editor.");
        return;
    }
    if (samples.empty())
        return;

    if (auto* old = screenKeyboardCallOut.getComponent())
    {
        screenKeyboardHidden = false;
        keyboardFabButton.setTooltip (fabOpenTooltip);
        // Cleared before the teardown, so anything that asks for the current call-out meanwhile
        // finds none.
        screenKeyboardCallOut = nullptr;
        dismissCallOut (*this, old);
    }
    screenKeyboardHidden = false;
    // Any call-out still on its way out finishes first.
    for (const auto& r : screenKeyboardCallOutRecords)
        if (r->flyout != nullptr)
            r->flyout->teardown();

    // A card that isn't in the list leaves the focus where it was.
    for (int i = 0; i < (int) cards.size(); ++i)
        if (cards[(size_t) i].get() == &card)
            focusedIndex = i;

    // Live play comes before the record is made, so a failure leaves no half-built call-out in the
    // list.
    if (! ensureLivePlayForScreenKeyboard())
    {
        warn ("Live Play", "Live Play could not be started.");
        return;
    }

    auto record = std::make_unique<ScreenKeyboardCallOutRecord>();
    // A spare flyout is taken over if there is one; reopen then gives it the hint that a new one
    // gets through its constructor.
    record->flyout = takeSpareScreenKeyboardContent (*this);
    if (record->flyout != nullptr)
        record->flyout->reopen (playHint);
    else
        record->flyout = std::make_unique<ScreenKeyboardFlyout> (*this, playHint);
    // Sized before the box is built, since a call-out box is laid out around the size of its
    // content.
    record->flyout->setSize (screenKeyboardCallOutWidth (getWidth()), 246);

    juce::Rectangle<int> area;
    if (anchor.has_value() && anchor->getWidth() > 0 && anchor->getHeight() > 0)
    {
        area = *anchor;
    }
    else
    {
        // Without a usable anchor, a 12 by 12 spot near the card's bottom centre serves. A card at
        // x 100, 300 wide, with its bottom at 500, gives x 100 + 150 - 6 = 244 and y 486.
        const auto c = card.getScreenBounds();
        area = { c.getX() + c.getWidth() / 2 - 6, c.getBottom() - 14, 12, 12 };
    }
    // Only the position is converted from screen to editor coordinates; the size carries over
    // unchanged.
    area = area.withPosition (getLocalPoint (nullptr, area.getPosition()));

    record->box = std::make_unique<ScreenKeyboardCallOutBox> (*record->flyout, area, *this, *record);
    record->box->setVisible (true);
    record->box->toFront (false);
    screenKeyboardCallOut = record->box.get();
    // Moving the unique_ptr leaves the record itself at its address, so the references given to
    // the box above stay valid.
    screenKeyboardCallOutRecords.push_back (std::move (record));
}

void MainComponent::closeEditorScreenKeyboard()
{
    // A box that is invisible without having been hidden on purpose is already going away: it is
    // forgotten here rather than dismissed a second time.
    if (auto* box = screenKeyboardCallOut.getComponent(); box != nullptr && ! box->isVisible() && ! screenKeyboardHidden)
        screenKeyboardCallOut = nullptr;
    if (auto* box = screenKeyboardCallOut.getComponent())
    {
        screenKeyboardCallOut = nullptr;
        dismissCallOut (*this, box);
    }
    screenKeyboardHidden = false;
    keyboardFabButton.setTooltip (fabOpenTooltip);
}

// Hiding changes only the box's visibility; box and flyout live on, so showing it again needs no
// rebuild.
void MainComponent::setEditorScreenKeyboardHidden (bool hidden)
{
    auto* box = screenKeyboardCallOut.getComponent();
    if (box == nullptr)
    {
        screenKeyboardHidden = false;
        keyboardFabButton.setTooltip (fabOpenTooltip);
        return;
    }
    // Set before the visibility changes, because an invisible box with this flag down counts as
    // stale.
    screenKeyboardHidden = hidden;
    box->setVisible (! hidden);
    if (hidden)
    {
        keyboardFabButton.setTooltip (fabHiddenTooltip);
    }
    else
    {
        box->toFront (false);
        keyboardFabButton.setTooltip (fabOpenTooltip);
    }
}

namespace
{
// A hidden call-out that is gone, or a visible one no longer shown, is forgotten.
void forgetStaleCallOut (MainComponent& e)
{
    // The safe pointer turns null when its box is deleted, so a raised flag with no box means the
    // hidden call-out has been destroyed.
    if (e.screenKeyboardHidden && e.screenKeyboardCallOut == nullptr)
        e.screenKeyboardHidden = false;
    if (auto* box = e.screenKeyboardCallOut.getComponent(); box != nullptr && ! e.screenKeyboardHidden && ! box->isVisible())
        e.screenKeyboardCallOut = nullptr;
}
} // namespace

void MainComponent::keyboardFabButtonClicked()
{
    if (cards.empty())
        return;

    forgetStaleCallOut (*this);
    if (screenKeyboardCallOut != nullptr)
    {
        if (screenKeyboardHidden)
            setEditorScreenKeyboardHidden (false);
        else
            closeEditorScreenKeyboard();
        return;
    }

    // The opening waits for a later message, by which time the editor may be gone, hence the safe
    // pointer. The anchor is taken now, from where the button was when clicked.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this),
                                      anchor = keyboardFabButton.getScreenBounds()] {
        if (safe == nullptr || safe->cards.empty())
            return;
        forgetStaleCallOut (*safe);
        // Checked again because things may have changed since the click: of two openings queued by
        // quick clicks, the second finds the first one's call-out and stops.
        if (safe->screenKeyboardCallOut != nullptr)
            return;
        // The focus may be -1 or out of date, in which case the first card is used.
        auto* card = safe->sampleCardAt (safe->focusedIndex);
        if (card == nullptr)
            card = safe->sampleCardAt (0);
        if (card != nullptr)
            safe->showEditorScreenKeyboardForCard (*card, anchor, 0);
    });
}

void MainComponent::setShowSampledKeys (bool on, bool fromCallOut)
{
    // A state not yet valid is reset to its defaults first, so the flag below isn't stored among
    // leftover values.
    if (! screenKeyboardState.valid)
    {
        screenKeyboardState = {};
        screenKeyboardState.valid = true;
    }
    screenKeyboardState.showSampledKeys = on;
    showSampledKeysToggle.setToggleState (on, juce::dontSendNotification);
    showSampledKeysToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (on ? 0xffffb366 : 0xfff0f0f2));
    // A change that came from the call-out isn't reported back to it, which avoids an echo.
    if (! fromCallOut && onShowSampledKeysChanged)
        onShowSampledKeysChanged (on);
    // Switching off also clears highlights already lit, and repaints just the cards that had one.
    if (! on)
    {
        liveHighlightedSampleIndex = -1;
        for (int i = 0; i < (int) cards.size(); ++i)
            if (auto* card = sampleCardAt (i); card != nullptr && card->liveNoteHighlight)
            {
                card->liveNoteHighlight = false;
                card->repaint();
            }
    }
}

//==============================================================================
void MainComponent::loadKeyboardPresetLibrary()
{
    auto load = loadKeyboardPresetLibraryFile (keyboardPresetFolder, factoryKeyboardPresetTexts());
    // An empty result keeps the presets already in memory.
    if (! load.presets.empty())
        keyboardPresets = std::move (load.presets);
    // Checked against the list now held, as load.presets may have been moved from. An index of 5
    // with 4 presets becomes -1, meaning no selection.
    keyboardPresetLastSelectedListIndex = load.lastSelected >= 0 && load.lastSelected < (int) keyboardPresets.size()
                                              ? load.lastSelected
                                              : -1;
    // Has to be set before the save below, which passes it on to decide about the backup.
    keyboardPresetBackupPending = load.backupBeforeSave ? KeyboardPresetBackup::damaged : KeyboardPresetBackup::none;
    if (load.seeded)
    {
        if (onKeyboardPresetsChanged)
            onKeyboardPresetsChanged();
    }
    // An ordinary load writes nothing; only seeded or damaged libraries are saved back straight
    // away.
    if (! load.seeded && ! load.backupBeforeSave)
        return;

    // A damaged library is copied aside at once, and the user told so, as
    // for the settings file: otherwise the presets just became others.
    const auto file = keyboardPresetFolder.getChildFile (keyboardPresetLibraryFileName);
    const auto outcome = load.seeded ? "the factory presets are in its place." : "the presets it held that could be read are kept.";
    const auto saved = saveKeyboardPresetLibrary();
    if (! load.backupBeforeSave)
        return;
    // The notice follows what the save achieved: a named copy if a backup was made, otherwise a
    // warning while the backup is still pending.
    if (saved.backup != juce::File())
        reportStartNotice (keyboardPresetsNotReadTitle, file.getFullPathName() + " could not be read (" + load.damage + "): kept as "
                                                            + saved.backup.getFileName() + " beside it; " + outcome);
    else if (keyboardPresetBackupPending != KeyboardPresetBackup::none)
        reportStartNotice (keyboardPresetsNotReadTitle, file.getFullPathName() + " could not be read (" + load.damage
                                                            + ") and could not be kept aside; it stays as it is until the presets are saved.");
}

KeyboardPresetLibrarySave MainComponent::saveKeyboardPresetLibrary()
{
    KeyboardPresetLibrarySave saved;
    const auto result = saveKeyboardPresetLibraryFile (keyboardPresetFolder, keyboardPresets, keyboardPresetLastSelectedListIndex,
                                                       keyboardPresetBackupPending, &saved);
    // Returns before the comparison below, so after a failed save the presets in memory stay as
    // they are.
    if (result.failed())
    {
        statusLabel.setText ("Keyboard presets not saved: " + result.getErrorMessage(), juce::dontSendNotification);
        return saved;
    }
    // Another window's presets, saved meanwhile, are shown here too.
    if (saved.presets != keyboardPresets || saved.lastSelected != keyboardPresetLastSelectedListIndex)
    {
        keyboardPresets = saved.presets;
        keyboardPresetLastSelectedListIndex = saved.lastSelected;
        if (onKeyboardPresetsChanged)
            onKeyboardPresetsChanged();
    }
    return saved;
}

void MainComponent::launchKeyboardPresetImport()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    showEditorFileChooser (*this, &MainComponent::activeFileChooser, "Import Keyboard Preset", documents,
                           keyboardPresetFilePatterns,
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [safe = juce::Component::SafePointer<MainComponent> (this)] (const juce::File& chosen) {
                               if (safe != nullptr)
                                   safe->importKeyboardPresetFile (chosen);
                           });
}

void MainComponent::importKeyboardPresetFile (const juce::File& chosen)
{
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return;
    const auto read = readKeyboardPresetFile (chosen);
    if (! read.ok)
    {
        warn ("Import", read.error);
        return;
    }
    // The preset is only handed to the listener; this method doesn't add it to the library or save
    // it.
    if (onKeyboardPresetImported)
        onKeyboardPresetImported (read.preset);
}

// Takes the preset by value and copies it into the callback, since the answer comes after this
// method has returned.
void MainComponent::launchKeyboardPresetExport (KeyboardPreset preset)
{
    const auto proposed = proposedKeyboardPresetExportFile (
        preset.name, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    // Asking about overwriting is left to writeKeyboardPresetExport: the suffix
    // it adds may name another file than the one the dialog saw.
    showEditorFileChooser (*this, &MainComponent::activeFileChooser, "Export Keyboard Preset", proposed,
                           keyboardPresetFilePatterns,
                           juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                           [safe = juce::Component::SafePointer<MainComponent> (this), preset] (const juce::File& chosen) {
                               if (safe != nullptr && chosen != juce::File())
                                   safe->writeKeyboardPresetExport (preset, chosen);
                           });
}

void MainComponent::writeKeyboardPresetExport (const KeyboardPreset& preset, const juce::File& chosen)
{
    const auto target = keyboardPresetExportTarget (chosen);
    // Holds its own copies of preset and target because it may run only once the question below is
    // answered. The warning appears even if the editor has closed by then; the status text needs
    // the editor.
    auto write = [safe = juce::Component::SafePointer<MainComponent> (this), preset, target] {
        if (auto result = writeKeyboardPresetFile (preset, target); result.failed())
        {
            warn ("Export", "Could not write the file.");
            if (safe != nullptr)
                safe->statusLabel.setText ("Keyboard preset not exported: " + result.getErrorMessage(),
                                           juce::dontSendNotification);
        }
    };
    // exists() is also true for a folder, so a target of that name leads to the question too.
    if (! target.exists())
    {
        write();
        return;
    }
    askYesNo (*this, "Replace existing file?",
              "\"" + target.getFileName() + "\" already exists in " + target.getParentDirectory().getFullPathName()
                  + ".\n\nReplace it?",
              "Replace", [write] (bool confirmed) {
                  if (confirmed)
                      write();
              });
}
