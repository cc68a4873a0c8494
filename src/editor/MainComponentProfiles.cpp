// Profile save and load on the editor's side: the choosers, copying the
// editor's settings into the profile record and back, and the refreshes a
// load needs. A profile never touches the samples' audio or loops.
#include "editor/MainComponent.h"

#include "editor/EditorFileChooser.h"
#include "session/ProfileFile.h"
#include "session/RememberedFolders.h"
#include "session/SessionState.h"
#include "export/ExportTargets.h"

namespace
{

// Save and load share this, so both use the same file pattern. The chooser is kept in
// activeFileChooser, the same member the plugin load test uses.
void showProfileChooser (MainComponent& editor, const juce::String& title, const juce::File& initial, int flags,
                         std::function<void (const juce::File&)> onChosen)
{
    showEditorFileChooser (editor, &MainComponent::activeFileChooser, title, initial, "*.profile", flags,
                           std::move (onChosen));
}
} // namespace

// Takes a snapshot of the controls and fields as they are now. It supplies the content for saving
// and is also handed to the reader on loading, so a new setting has to be added here as well as in
// the apply methods.
EditorProfileState MainComponent::captureEditorProfileState() const
{
    EditorProfileState s;
    s.expertMode = expertMode;
    s.exportDeviceId = exportTargetBox.getSelectedId();
    // The remembered format goes in beside the one shown, because the box's choice depends on the
    // target and need not be the one to save.
    s.exportFormatId = exportFormatIdForSave (exportTargetBox.getSelectedId(), savedExportFormatId,
                                              exportFormatBox.getSelectedId());
    s.wavetableProfileId = wavetableProfileId;
    s.tailModeId = tailModeBox.getSelectedId();
    s.exportPeak = exportPeakSlider.getValue();
    s.editorPreviewGain = editorPreviewGainSlider.getValue();
    s.hardwareLivePreviewGain = hardwareLivePreviewGainSlider.getValue();
    s.loopOnRelease = loopOnReleaseToggle.getToggleState();
    s.expertReleaseTail = releaseTailToggle.getToggleState();
    s.exportLoopOnly = exportLoopOnlyToggle.getToggleState();
    s.exportMono = exportMonoToggle.getToggleState();
    s.namePrefix = namePrefixEditor.getText();
    s.selectedLoopAlgorithm = selectedLoopAlgorithm;
    s.selectedHelixAssistPercent = selectedHelixAssistPercent;
    s.selectedHelixBlendPreset = selectedHelixBlendPreset;
    s.globalCrossfade = globalCrossfadeSlider.getValue();
    s.livePlayModeId = livePlayModeBox.getSelectedId();
    s.liveAttack = liveAttackSlider.getValue();
    s.liveRelease = liveReleaseSlider.getValue();
    s.liveFadeIn = liveFadeInToggle.getToggleState();
    s.liveFadeOut = liveFadeOutToggle.getToggleState();
    s.liveRoundRobin = roundRobinPlay;
    s.liveMonoMonitor = liveMonoMonitorToggle.getToggleState();
    // Four toggles become one number. applyEditorSettings does the reverse with button index + 1,
    // so the order here has to stay 0 to 3.
    s.liveReverbId = liveReverbIdFromToggles ({ reverbButtons[0].getToggleState(), reverbButtons[1].getToggleState(),
                                                reverbButtons[2].getToggleState(), reverbButtons[3].getToggleState() });
    s.expertHeaderLayoutVersion = expertHeaderLayoutVersion;
    s.expertHeaderTabIndex = expertHeaderTabIndex;
    s.expertEditorPlaybackUseLoop = loopModeEnabled;
    s.headerCollapsed = headerCollapsed;
    s.midiInId = midiInputBox.getSelectedId();
    s.waveformZoom = waveformZoomSlider.getValue();
    s.importLoopModeId = importLoopModeBox.getSelectedId();
    s.keyboardPresets = keyboardPresets;
    s.keyboardPresetLastSelectedListIndex = keyboardPresetLastSelectedListIndex;
    return s;
}

// Sets fields and controls without notifications, so no change handler runs while the settings are
// half old and half new. The caller therefore has to do the refreshes. Preview gains, round robin
// and keyboard presets are not handled here but in applyEditorProfileState.
void MainComponent::applyEditorSettings (const EditorProfileState& s)
{
    expertMode = s.expertMode;
    // The state is held twice, in the editor and in the chevron button. Either one differing is
    // enough to bring both into line and redraw the button.
    if (headerCollapsed != s.headerCollapsed || chevronButton.collapsed != s.headerCollapsed)
    {
        headerCollapsed = s.headerCollapsed;
        chevronButton.collapsed = headerCollapsed;
        chevronButton.repaint();
    }

    selectedLoopAlgorithm = s.selectedLoopAlgorithm;
    selectedHelixAssistPercent = s.selectedHelixAssistPercent;
    helixAmountSlider.setValue (selectedHelixAssistPercent, juce::dontSendNotification);
    selectedHelixBlendPreset = s.selectedHelixBlendPreset;
    if (s.namePrefix != namePrefixEditor.getText())
        namePrefixEditor.setText (s.namePrefix, false);

    // The limit matters because the id comes from a file: 0 becomes 1 and 40 becomes 12.
    wavetableProfileId = juce::jlimit (1, 12, s.wavetableProfileId);
    savedExportFormatId = s.exportFormatId;
    // Reset before the refresh, which then does not find the earlier target noted there. For the
    // wavetable target no format is passed on, but the profile's choice is still kept in
    // savedExportFormatId.
    exportFormatBoxTarget = -1;
    if (exportTargetBox.getSelectedId() == wavetableTargetId)
        refreshExportAudioFormatBox (std::nullopt);
    else
        refreshExportAudioFormatBox (s.exportFormatId);
    // Accepts any stored number: 2 and above choose the second entry, everything else the first,
    // so the box never ends up without a selection. The import loop mode below is treated the same
    // way.
    tailModeBox.setSelectedId (s.tailModeId >= 2 ? 2 : 1, juce::dontSendNotification);
    exportPeakSlider.setValue (s.exportPeak, juce::dontSendNotification);
    loopOnReleaseToggle.setToggleState (s.loopOnRelease, juce::dontSendNotification);
    releaseTailToggle.setToggleState (s.expertReleaseTail, juce::dontSendNotification);
    exportLoopOnlyToggle.setToggleState (s.exportLoopOnly, juce::dontSendNotification);
    exportMonoToggle.setToggleState (s.exportMono, juce::dontSendNotification);

    midiInputBox.setSelectedId (s.midiInId, juce::dontSendNotification);
    livePlayModeBox.setSelectedId (s.livePlayModeId, juce::dontSendNotification);
    liveFadeInToggle.setToggleState (s.liveFadeIn, juce::dontSendNotification);
    liveFadeOutToggle.setToggleState (s.liveFadeOut, juce::dontSendNotification);
    liveAttackSlider.setValue (s.liveAttack, juce::dontSendNotification);
    liveReleaseSlider.setValue (s.liveRelease, juce::dontSendNotification);
    liveMonoMonitorToggle.setToggleState (s.liveMonoMonitor, juce::dontSendNotification);
    // The label's colour is set by hand, as the silent toggle change above runs no handler: orange
    // while monitoring in mono, the usual light text otherwise.
    liveMonoMonitorToggle.setColour (juce::ToggleButton::textColourId,
                                     juce::Colour (s.liveMonoMonitor ? 0xFFFFB366 : 0xFFF0F0F2));
    // A choice outside 1..4 turns every reverb toggle off.
    for (size_t i = 0; i < reverbButtons.size(); ++i)
        reverbButtons[i].setToggleState (s.liveReverbId == (int) i + 1, juce::dontSendNotification);
    // With reverb off the combo box keeps its last choice, since only 1 to 4 are passed on to it.
    // An id of 3 lights the button at index 2 and selects entry 3.
    if (s.liveReverbId >= 1 && s.liveReverbId <= 4)
        reverbCombo.setSelectedId (s.liveReverbId, juce::dontSendNotification);

    // The samples keep their own crossfades.
    globalCrossfadeSlider.setValue (s.globalCrossfade, juce::dontSendNotification);

    // Limited before the cast to 8 bits, so a stored 256 becomes 2 and does not wrap round to 0.
    expertHeaderLayoutVersion = (juce::uint8) juce::jlimit (0, 2, s.expertHeaderLayoutVersion);
    expertHeaderTabIndex = juce::jlimit (0, 2, s.expertHeaderTabIndex);
    livePlayTabSelected = expertHeaderTabIndex == 0;
    // The tab bar may have fewer tabs than the stored index allows: with two tabs an index of 2
    // selects tab 1, while expertHeaderTabIndex keeps 2. The false holds back the change message.
    expertTabs.setCurrentTabIndex (juce::jmin (expertHeaderTabIndex, expertTabs.getNumTabs() - 1), false);

    // Slider and waveform view get the same limited value; the view is set directly because the
    // slider sends no notification.
    const double zoom = juce::jlimit (1.0, 40.0, s.waveformZoom);
    waveformZoomSlider.setValue (zoom, juce::dontSendNotification);
    waveformView.zoom = (float) zoom;
    waveformView.repaint();

    importLoopModeBox.setSelectedId (s.importLoopModeId >= 2 ? 2 : 1, juce::dontSendNotification);
    // Only the flag changes here. The panel and the samples learn of it through
    // handLoopModeToPanelAndSamples, which the caller has to run afterwards.
    loopModeEnabled = s.expertEditorPlaybackUseLoop;
}

// Order matters throughout: the target with its defaults first, then the profile's own settings
// over them, then what depends on those settings, and layout and repaint last.
void MainComponent::applyEditorProfileState (const juce::var& editorObject)
{
    // The current settings are passed in along with the profile's object. If nothing usable comes
    // back, the method returns before any control has changed.
    const auto read = readEditorProfileState (editorObject, captureEditorProfileState());
    if (! read)
        return;
    const auto& s = read->state;

    // Has to be compared now, because applyEditorSettings overwrites expertMode.
    const bool modeChanged = expertMode != s.expertMode;
    // Before the target, whose change handler names the wavetable profile.
    wavetableProfileId = s.wavetableProfileId;
    // The one control set with notification: the target's defaults apply,
    // and the settings the profile holds then replace them.
    exportTargetBox.setSelectedId (s.exportDeviceId, juce::sendNotificationSync);
    applyEditorSettings (s);
    refreshExpertHeaderTabs();

    editorPreviewGainSlider.setValue (s.editorPreviewGain, juce::dontSendNotification);
    editorPreviewGain = (float) s.editorPreviewGain;
    // The gain is held in three places: slider, the editor's own value and the playback engine.
    // With a silent slider change each must be set here.
    playbackEngine.outputGain = editorPreviewGain.load();
    hardwareLivePreviewGainSlider.setValue (s.hardwareLivePreviewGain, juce::dontSendNotification);
    hardwareLivePreviewGain = (float) s.hardwareLivePreviewGain;
    if (autosampler != nullptr)
        autosampler->setPreviewGains (&editorPreviewGain, &hardwareLivePreviewGain);

    roundRobinPlay = s.liveRoundRobin;
    roundRobinToggle.setToggleState (s.liveRoundRobin, juce::dontSendNotification);

    handLoopModeToPanelAndSamples();

    // Presets are replaced only if the reader says the profile brought some; otherwise library and
    // selection stay as they are. Saving comes last, after the pending backup kind has been
    // settled.
    if (read->keyboardPresetsReplaced)
    {
        keyboardPresets = s.keyboardPresets;
        keyboardPresetLastSelectedListIndex = s.keyboardPresetLastSelectedListIndex;
        if (onKeyboardPresetsChanged)
            onKeyboardPresetsChanged();
        // The replaced library stays on disk beside the new one (a damaged
        // file's backup, still due, is kept as such).
        if (keyboardPresetBackupPending == KeyboardPresetBackup::none)
            keyboardPresetBackupPending = KeyboardPresetBackup::replaced;
        saveKeyboardPresetLibrary();
    }

    styleToggleButton (easyModeButton, ! expertMode);
    styleToggleButton (expertModeButton, expertMode);
    easyModeButton.setToggleState (! expertMode, juce::dontSendNotification);
    expertModeButton.setToggleState (expertMode, juce::dontSendNotification);

    // The controls above were set silently, so what their handlers would have done is caught up by
    // these calls.
    syncLiveReverbButtons();
    updateCrossfadeControls();
    applyLivePlaySettings();
    updateExportOptionsForTarget();
    // An unchanged target sends no change, yet the wavetable profile may be new.
    refreshExportPackagingOptions();
    // A changed way of working redraws as its buttons do: the cards take it,
    // and the header the other mode painted goes.
    if (modeChanged)
    {
        applyModeToCards();
        layoutSampleCards();
    }
    resized();
    repaint();
}

// Passes loopModeEnabled on to everything that follows it: the panel if there is one, the samples,
// and the capture mode buttons. Callers set the flag first.
void MainComponent::handLoopModeToPanelAndSamples()
{
    if (autosampler != nullptr)
    {
        autosampler->setCaptureLoopMode (loopModeEnabled);
        autosampler->repaint();
    }
    applyLoopModeToSamples();
    updateCaptureModeButtons();
}

//==============================================================================
void MainComponent::saveProfileBrowserPath()
{
    saveRememberedFolder (profileBrowserPathFile, lastProfileFolder);
}

// Only opens the chooser; the saving happens later in the callback. By then the editor may be
// gone, or the user may have cancelled, which gives an empty path, and in both cases nothing is
// written.
void MainComponent::saveProfileFromDialog()
{
    const auto start = chooserStartFolder (lastProfileFolder);
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    showProfileChooser (*this, "Save Profile", start.getChildFile ("my-profile.profile"), flags,
                        [safe = juce::WeakReference<MainComponent> (this)] (const juce::File& chosen)
                        {
                            if (auto* editor = safe.get(); editor != nullptr && chosen.getFullPathName().isNotEmpty())
                                editor->saveProfileToChosenFile (chosen);
                        });
}

// The folder is remembered at once, even if the user then declines to replace a file or the
// writing fails.
void MainComponent::saveProfileToChosenFile (const juce::File& chosen)
{
    lastProfileFolder = chosen.getParentDirectory();
    saveProfileBrowserPath();

    // The dialog asked about the name the user typed; the profile is written
    // with its own extension, which may name another existing file.
    const auto target = withProfileSuffix (chosen);
    // If the name is unchanged, the chooser has already asked about overwriting. If the user typed
    // "lead" and lead.profile exists, the chooser saw no conflict, so the question is asked below.
    if (target == chosen || ! target.exists())
    {
        writeProfileFile (target);
        return;
    }
    const auto message = "\"" + target.getFileName() + "\" already exists in "
                       + target.getParentDirectory().getFullPathName()
                       + ".\n\nThe profile is saved with the .profile extension, so it would replace that file. Replace it?";
    // The answer comes after this method has returned, so target is captured by value and the
    // editor weakly.
    askYesNo (*this, "Replace existing file?", message, "Replace",
              [safe = juce::WeakReference<MainComponent> (this), target] (bool confirmed)
              {
                  auto* editor = safe.get();
                  if (editor == nullptr)
                      return;
                  if (confirmed)
                      editor->writeProfileFile (target);
                  else
                      editor->reportFileResult ("Profile not saved: " + target.getFileName() + " was kept as it was.", false);
              });
}

// Joins the editor's settings, the panel's state if there is a panel, and the sections kept from
// the last loaded profile, so loading and saving again does not lose members this code does not
// handle. The outcome is reported as well as returned.
bool MainComponent::writeProfileFile (const juce::File& target)
{
    ProfileFileContent content;
    content.editor = captureEditorProfileState();
    if (autosampler != nullptr)
        content.autosampler = autosampler->writeProfileState();
    content.otherMembers = keptProfileSections;

    const auto written = writeProfileFileAt (target, content, juce::Time::getCurrentTime());
    reportFileResult (written.wasOk() ? "Profile saved: " + target.getFileName() : "Profile save failed: " + written.getErrorMessage(),
                      written.failed());
    return written.wasOk();
}

void MainComponent::loadProfileFromDialog()
{
    showProfileChooser (*this, "Load Profile", chooserStartFolder (lastProfileFolder),
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [safe = juce::WeakReference<MainComponent> (this)] (const juce::File& chosen)
                        {
                            if (auto* editor = safe.get(); editor != nullptr && chosen.getFullPathName().isNotEmpty())
                                editor->readProfileFile (chosen);
                        });
}

// Applies the editor's part first, then the panel's, then the loop mode, and reports once at the
// end. A file that cannot be read changes no settings; just its folder is remembered.
bool MainComponent::readProfileFile (const juce::File& chosen)
{
    lastProfileFolder = chosen.getParentDirectory();
    saveProfileBrowserPath();

    const auto read = readProfileFileAt (chosen);
    if (! read.ok())
    {
        reportFileResult ("Profile load failed: " + read.error, true);
        return false;
    }

    // Replaced only after a good read, so a failed load leaves the sections of the earlier profile
    // for the next save.
    keptProfileSections = read.otherMembers;
    if (read.hasEditor)
        applyEditorProfileState (read.editor);
    const auto loadedText = "Profile loaded: " + chosen.getFileName();
    juce::String problem;
    if (read.hasAutosampler && autosampler != nullptr)
    {
        // This handler refers to a local variable and is valid only during applyProfileState. It
        // has to be replaced before the method returns, as the assignment below does. If several
        // problems arrive, the last one is reported.
        autosampler->onProfileProblem = [&problem] (const juce::String& text) { problem = text; };
        autosampler->applyProfileState (read.autosampler);
        // Problems found later (after a source switch or a load) are told as the
        // load's result; a late finish without any tells it again in the panel,
        // whose summary replaced it. The panel tells each twice: one box is enough.
        autosampler->onProfileProblem = [safe = juce::WeakReference<MainComponent> (this), loadedText,
                                         told = std::make_shared<juce::String>()] (const juce::String& text)
        {
            // An empty text means a late finish without problems, and that is worth telling only
            // while the panel is open.
            auto* editor = safe.get();
            if (editor == nullptr || (text.isEmpty() && ! editor->autosamplerOpen))
                return;
            const auto result = text.isEmpty() ? loadedText : loadedText + "  |  " + text;
            // The last told result sits behind a shared pointer, so copies of this handler compare
            // against the same text. Only on the landing screen is an equal result dropped.
            if (editor->isLandingScreen() && result == *told)
                return;
            *told = result;
            editor->reportFileResult (result, false);
        };
    }
    else if (autosampler != nullptr)
    {
        // Without this, a handler left from an earlier load could still report under that
        // profile's name.
        autosampler->onProfileProblem = nullptr;
    }
    // The editor's Loop / One Shot mode wins over whatever the panel's object set.
    handLoopModeToPanelAndSamples();
    // A problem in the panel's part does not make the load fail: its text is added after the file
    // name, the error flag stays false and the method returns true.
    reportFileResult (problem.isEmpty() ? loadedText : loadedText + "  |  " + problem, false);
    return true;
}
