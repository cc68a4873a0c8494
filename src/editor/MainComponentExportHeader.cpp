// The export header: set-up and callbacks of the target, format, tail, peak and
// switches, the target's defaults and popups, the naming pass for a target and
// the per-target enable states of the options. Message thread only.
#include "editor/MainComponent.h"

#include "settings/AppSettings.h"
#include "editor/ExportRules.h"
#include "editor/SampleCardComponent.h"
#include "export/ExportTargets.h"
#include "model/ExportNames.h"
#include "model/SampleMapping.h"
#include "model/SampleNaming.h"
#include "editor/ChangeIfDifferent.h"

namespace
{
// Alpha of the options that wavetable export does not use. It is lower than the 0.55 a peak
// control gets when velocity layers lock it, so the two states can be told apart.
constexpr float dimmedAlpha = 0.4f;

void setAlphaIfDifferent (juce::Component& c, float alpha)
{
    if (c.getAlpha() != alpha)
        c.setAlpha (alpha);
}

// A combo box shows its tooltip over its whole area only when its inner label
// carries it too.
void setComboTooltip (juce::ComboBox& box, const juce::String& tip)
{
    setTooltipIfDifferent (box, tip);
    // The label is found by type because the box does not hand it out; children that are not
    // labels are passed over.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            setTooltipIfDifferent (*label, tip);
}

// The naming pass shared by a target change and the header's Apply To All:
// velocities from names, the mapping, then one export name per sample.
void renameSetForTarget (std::vector<SampleModel>& set, const juce::String& targetKey, const juce::String& baseName)
{
    // The three steps build on each other: velocities are read from the names first, the mapping
    // then works on the whole set, and only after that are the layer and round robin flags taken.
    // Building names earlier would use a mapping that is about to change.
    for (auto& s : set)
        applyVelocityFromSampleName (s);
    assignSampleMapping (set);
    const auto* first = set.data();
    const auto* last = set.data() + set.size();
    // Both flags are worked out once over the whole set, so every name is built under the same
    // decision. The pointer range stays valid because nothing here adds or removes samples.
    const bool velocityLayers = samplesHaveVelocityLayers (first, last);
    const bool roundRobins = samplesHaveRoundRobins (first, last);
    // The builder may give no name for a sample; that sample then keeps the export name it had.
    for (size_t i = 0; i < set.size(); ++i)
        if (auto name = buildExportNameForTarget (set[i], (int) i, targetKey, baseName, velocityLayers, roundRobins))
            set[i].exportName = *name;
}

// The flag alone is not enough: the loop must also have a length. A sample with the flag set and
// both points at 100 counts as having no loop.
bool hasAnyLoop (const SampleModel& s) noexcept
{
    return s.hasExistingLoop && s.loopStart < s.loopEnd;
}
} // namespace

// The key is derived from the box on each call and not stored, so it follows the selection even
// when the box was set without a notification. The value "tonverk_wt" is the wavetable target,
// which many methods here treat apart.
juce::String MainComponent::currentExportTargetKey() const
{
    return exportTargetIdForDeviceBoxId (exportTargetBox.getSelectedId());
}

//==============================================================================
void MainComponent::setUpExportHeaderControls()
{
    namePrefixEditor.setFont (juce::Font (12.0f, juce::Font::plain));
    // As high as the boxes beside it, which centre their text: the name takes
    // the middle line too (a top indent would push it above the middle).
    namePrefixEditor.setJustification (juce::Justification::centredLeft);
    namePrefixEditor.setIndents (namePrefixEditor.getLeftIndent(), 0);
    // Return and Escape stop at the field, so leaving it does not also trigger a key action of a
    // parent component.
    namePrefixEditor.setEscapeAndReturnKeysConsumed (true);
    // Moving the caret to the start scrolls a long name back, so the field shows its beginning
    // once editing ends.
    namePrefixEditor.onFocusLost = [this] { namePrefixEditor.setCaretPosition (0); };
    // Return and Escape do the same thing: neither restores the earlier text. The editor takes the
    // focus afterwards, so that the next key presses reach it and not the name field.
    const auto leaveNameField = [this]
    {
        namePrefixEditor.giveAwayKeyboardFocus();
        grabKeyboardFocus();
    };
    namePrefixEditor.onReturnKey = leaveNameField;
    namePrefixEditor.onEscapeKey = leaveNameField;
    applyToAllHeaderButton.onClick = [this] { applyPatchNameToAll(); };

    // The start values are set silently. The change handlers refresh the estimate or write
    // settings, and must run for a user's choice, not for set-up.
    tailModeBox.setSelectedId (1, juce::dontSendNotification);
    exportFormatBox.setSelectedId (1, juce::dontSendNotification);

    exportPeakSlider.setValue (-1.0, juce::dontSendNotification);
    exportPeakSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 18);
    exportPeakSlider.setNumDecimalPlacesToDisplay (1);
    exportPeakSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff2a2a2e));
    exportPeakSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff4a9aea));
    exportPeakSlider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    exportPeakSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xfff0f0f2));
    exportPeakSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff232327));
    exportPeakSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff444448));
    exportPeakSlider.onValueChange = [this]
    {
        statusLabel.setText ("Export peak: " + juce::String (exportPeakSlider.getValue(), 1) + " dBFS",
                             juce::dontSendNotification);
    };

    loopOnReleaseToggle.setToggleState (true, juce::dontSendNotification);
    exportLoopOnlyToggle.setToggleState (false, juce::dontSendNotification);
    exportMonoToggle.setToggleState (false, juce::dontSendNotification);

    // The format box has two meanings. For the wavetable target its ids are profiles from 1 to 12;
    // for the other targets they are audio formats. The two are kept in separate fields, so
    // switching to wavetable and back does not mix a profile with a format.
    exportFormatBox.onChange = [this]
    {
        const int id = exportFormatBox.getSelectedId();
        if (currentExportTargetKey() != "tonverk_wt")
        {
            // Id 0 means that nothing is selected, as can happen while the box is empty; it must
            // not replace the remembered format.
            if (id > 0)
                savedExportFormatId = id;
        }
        else if (id >= 1 && id <= 12 && id != wavetableProfileId)
        {
            wavetableProfileId = id;
            if (auto* settings = getUserSettings())
            {
                settings->setValue (ExportSettingsKeys::wavetableExportProfileId, id);
                saveSettingsFileIfNeeded (*settings);
            }
            if (wavetableProfileDescription)
                setComboTooltip (exportFormatBox, wavetableProfileDescription (id));
            // The profile is stored even with no samples loaded, but there is a source to rebuild
            // only when the set has some.
            if (! samples.empty())
                requestWavetableSourceRebuild();
        }
        refreshExportEstimate();
    };
    tailModeBox.onChange = [this] { refreshExportEstimate(); };
    exportMonoToggle.onClick = [this] { refreshExportEstimate(); };

    exportTargetBox.onChange = [this]
    {
        // The earlier target is read before anything below can replace it, because the hint at the
        // end depends on the pair of old and new target.
        const int previous = lastExportDeviceId;
        exportFormatBoxTarget = -1;
        // This is the user's own pick, so it is remembered in the settings and announced in the
        // status line, unlike the call in restoreExportTarget.
        applyExportDeviceDefaults (true, true);
        refreshExportAudioFormatBox ({});
        refreshExportEstimate();
        const int chosen = exportTargetBox.getSelectedId();
        lastExportDeviceId = chosen;
        const auto description = wavetableProfileDescription
                                     ? wavetableProfileDescription (juce::isPositiveAndNotGreaterThan (wavetableProfileId, 12)
                                                                        ? wavetableProfileId
                                                                        : 1)
                                     : juce::String();
        if (const auto hint = exportTargetChangeHint (previous, chosen, description))
            showExportHint (hint->title, hint->body);
        // The layout runs again because the target decides which controls and texts the header
        // carries.
        resized();
    };

    // The estimate follows each click, but the hint is shown only when the switch goes on and the
    // target is the plain Tonverk one.
    exportLoopOnlyToggle.onClick = [this]
    {
        refreshExportEstimate();
        if (exportLoopOnlyToggle.getToggleState() && exportTargetBox.getSelectedId() == ExportTargetIds::tonverk)
        {
            const auto hint = tonverkLoopOnlyHint();
            showExportHint (hint.title, hint.body);
        }
    };

    exportSizeLabel.setJustificationType (juce::Justification::centredRight);
    exportSizeLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    exportSizeLabel.setColour (juce::Label::textColourId, juce::Colour (0xff5c5c66));
    batchStatsLabel.setJustificationType (juce::Justification::centredRight);
    batchStatsLabel.setFont (juce::Font (14.5f, juce::Font::bold));
    batchStatsLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    batchStatsLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff3a7bd5));
    batchStatsLabel.setBorderSize ({ 2, 8, 2, 8 });
    // At a scale of 1.0 the label never squeezes its text to fit; layoutExportRow measures the
    // text at its natural width and relies on that.
    batchStatsLabel.setMinimumHorizontalScale (1.0f);
    batchStatsLabel.setInterceptsMouseClicks (false, false);
    batchStatsLabel.setOpaque (true);

    // Runs after the handlers and start values are in place, because it overwrites some of those
    // values with the defaults of the restored target.
    restoreExportTarget();

    setComboTooltip (exportTargetBox, "Target device for export - sets default sample rate, format, and folder layout.");
    setComboTooltip (exportFormatBox, "Audio format for exported files.");
    setComboTooltip (tailModeBox, "How the tail after the loop is shaped on export.");
    exportPeakSlider.setTooltip ("Export peak ceiling in dBFS (-6.0 to -0.1). Caps the loudest sample on each layer.");

    zipButton.onClick = [this]
    {
        // Wavetable export has no ZIP form, so the click is dropped before exportToFolder is
        // touched.
        if (currentExportTargetKey() == "tonverk_wt")
            return;
        // The delivery has to be set before the export starts: the dispatch and the dialog set-up
        // read exportToFolder to choose their path.
        exportToFolder = false;
        exportAllWav();
    };
    folderButton.onClick = [this]
    {
        exportToFolder = true;
        exportAllWav();
    };
    zipButton.setTooltip ("Export as a ZIP with the same folder layout your target device expects.");
    folderButton.setTooltip ("Export as a folder with WAVs and preset files (same layout as the ZIP, uncompressed).");
}

// Brings back the last target and wavetable profile at start-up. It changes the boxes silently and
// then makes the same calls as the box's change handler, but without saving, announcing or showing
// a hint.
void MainComponent::restoreExportTarget()
{
    int deviceId = ExportTargetIds::tonverk;
    if (auto* settings = getUserSettings())
    {
        // The fallback of -1 fails the range check below, so a missing entry and a stored value
        // such as 13 both leave the Tonverk default in place.
        const int stored = settings->getIntValue (ExportSettingsKeys::exportDeviceLastUserPick, -1);
        if (stored >= 1 && stored <= 12)
            deviceId = stored;
        // The current profile serves as its own fallback: with no stored entry, the field keeps
        // its value. It has to be settled before the format box is refreshed further down.
        const int profile = settings->getIntValue (ExportSettingsKeys::wavetableExportProfileId, wavetableProfileId);
        if (profile >= 1 && profile <= 12)
            wavetableProfileId = profile;
    }

    exportTargetBox.setSelectedId (deviceId, juce::dontSendNotification);
    // Recorded here so that the first change by the user has a correct earlier target to compare
    // with.
    lastExportDeviceId = exportTargetBox.getSelectedId();
    applyExportDeviceDefaults (false, false);
    exportFormatBoxTarget = -1;
    refreshExportAudioFormatBox ({});
    // With the wavetable target the box holds a profile id, which must not be taken for an audio
    // format.
    if (currentExportTargetKey() != "tonverk_wt" && exportFormatBox.getSelectedId() > 0)
        savedExportFormatId = exportFormatBox.getSelectedId();
    refreshExportEstimate();
}

//==============================================================================
void MainComponent::applyExportDeviceDefaults (bool rememberPick, bool announce)
{
    const int id = exportTargetBox.getSelectedId();
    const auto defaults = exportTargetDefaults (id);
    if (! defaults.has_value())
        return;

    // A target without a preferred format leaves the user's choice alone. The release switch below
    // works the same way, while the tail mode is given by every target that has defaults.
    if (defaults->audioFormatId.has_value())
        exportFormatBox.setSelectedId (*defaults->audioFormatId, juce::dontSendNotification);
    tailModeBox.setSelectedId (defaults->tailModeId, juce::dontSendNotification);
    if (defaults->loopOnRelease.has_value())
        loopOnReleaseToggle.setToggleState (*defaults->loopOnRelease, juce::dontSendNotification);

    updateExportOptionsForTarget();
    // The names are rebuilt before the cards are refreshed; the other way round the cards would go
    // on showing the names of the earlier target.
    applyExportDeviceNaming();
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->refreshFromModel();

    if (announce)
        statusLabel.setText ("Export defaults switched to " + exportTargetBox.getText() + ".", juce::dontSendNotification);

    refreshExportPackagingOptions();

    if (rememberPick)
        if (auto* settings = getUserSettings())
        {
            settings->setValue (ExportSettingsKeys::exportDeviceLastUserPick, id);
            saveSettingsFileIfNeeded (*settings);
        }
}

// Renames the set after a target change. The typed prefix wins; when it is blank, a base is
// derived from the sample names. If that is empty too, the existing export names stay, since there
// is nothing to build on.
void MainComponent::applyExportDeviceNaming()
{
    const int id = exportTargetBox.getSelectedId();
    const auto key = exportTargetIdForDeviceBoxId (id);
    // Wavetable export writes a single file, so its samples need no names of their own. The empty
    // set is turned away before a base name is derived from it.
    if (id < 1 || id > 12 || samples.empty() || key == "tonverk_wt")
        return;

    auto base = namePrefixEditor.getText().trim();
    if (base.isEmpty())
        base = cleanSampleBaseName (samples.data(), samples.data() + samples.size());
    if (base.isEmpty())
        return;
    renameSetForTarget (samples, key, base);
}

// The button's version of applyExportDeviceNaming. It takes only the typed prefix and has no
// fallback: a field that is blank after trimming changes nothing and leaves the status line as it
// is.
void MainComponent::applyPatchNameToAll()
{
    const auto prefix = namePrefixEditor.getText().trim();
    const auto key = currentExportTargetKey();
    if (prefix.isEmpty() || key == "tonverk_wt")
        return;

    renameSetForTarget (samples, key, prefix);
    statusLabel.setText ("Prefix applied to all samples.", juce::dontSendNotification);
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->refreshFromModel();
}

//==============================================================================
void MainComponent::updateExportOptionsForTarget()
{
    // A valid focus decides alone: a focused one-shot locks the loop options even if other samples
    // have loops. With no focus, for example an index of -1, one looped sample anywhere is enough.
    // An empty set has no usable loop.
    bool usableLoop = false;
    if (focusedIndex >= 0 && focusedIndex < (int) samples.size())
        usableLoop = hasAnyLoop (samples[(size_t) focusedIndex]);
    else
        usableLoop = std::any_of (samples.begin(), samples.end(), hasAnyLoop);
    const bool velocityLayers = std::any_of (samples.begin(), samples.end(),
                                             [] (const SampleModel& s) { return s.autosampleUsedVelocityLayers; });

    // Loop mode keeps the options open even when no loop exists yet. Otherwise the tail goes to
    // mode 2 and both switches go off, so a locked control does not pass an earlier loop setting
    // on to the export, which reads the values whether or not the control is enabled.
    if (! usableLoop && ! loopModeEnabled)
    {
        tailModeBox.setSelectedId (2, juce::dontSendNotification);
        tailModeBox.setEnabled (false);
        loopOnReleaseToggle.setToggleState (false, juce::dontSendNotification);
        loopOnReleaseToggle.setEnabled (false);
        exportLoopOnlyToggle.setToggleState (false, juce::dontSendNotification);
        exportLoopOnlyToggle.setEnabled (false);
    }
    else
    {
        tailModeBox.setEnabled (true);
        loopOnReleaseToggle.setEnabled (true);
        loopOnReleaseToggle.setToggleState (true, juce::dontSendNotification);
        exportLoopOnlyToggle.setEnabled (true);
    }

    // One sample recorded with velocity layers is enough to lock the peak control for the whole
    // set.
    exportPeakSlider.setEnabled (! velocityLayers);
    setAlphaIfDifferent (exportPeakLabel, velocityLayers ? 0.55f : 1.0f);
    setAlphaIfDifferent (exportPeakSlider, velocityLayers ? 0.55f : 1.0f);

    // The peak slider and its label are left out on purpose: their alpha comes from the velocity
    // layers, and the loops over this list would overwrite it.
    const std::initializer_list<juce::Component*> options { &tailModeBox,           &exportTailLabel,
                                                             &exportMonoToggle,      &exportMonoLabel,
                                                             &exportLoopOnlyToggle,  &exportLoopOnlyLabel,
                                                             &loopOnReleaseToggle,   &loopOnReleaseLabel,
                                                             &livePlayModeBox,       &livePlayModeLabel };

    if (currentExportTargetKey() != "tonverk_wt")
    {
        // Only the alpha is reset for the whole list. The enabled state of the tail box and the
        // loop switches was decided above and must not be overwritten here.
        for (auto* c : options)
            setAlphaIfDifferent (*c, 1.0f);
        // The first pass does not touch these two, so they have to be enabled again here after a
        // stay on the wavetable target. The same goes for the labels and the Apply To All button.
        exportMonoToggle.setEnabled (true);
        livePlayModeBox.setEnabled (true);
        for (auto* label : { &exportTailLabel, &exportMonoLabel, &exportLoopOnlyLabel, &loopOnReleaseLabel,
                             &livePlayModeLabel, &exportPeakLabel })
            label->setEnabled (true);
        applyToAllHeaderButton.setEnabled (true);
        setAlphaIfDifferent (applyToAllHeaderButton, 1.0f);

        setComboTooltip (tailModeBox, "How the tail after the loop is shaped on export.");
        setTooltipIfDifferent (exportPeakSlider, "Export peak ceiling in dBFS (-6.0 to -0.1). Caps the loudest sample "
                                                 "on each layer.");
        setTooltipIfDifferent (exportMonoToggle, "Downmix stereo samples to mono on export (loops and crossfade "
                                                 "preserved). Does not change Live Play monitoring.");
        setTooltipIfDifferent (exportLoopOnlyToggle, "Export only the audio between loop start and loop end. "
                                                     "One-shots are skipped.");
        setTooltipIfDifferent (loopOnReleaseToggle, "One-shot playback continues through the release tail after the "
                                                    "loop end.");
        setComboTooltip (livePlayModeBox, "Audition mode: Start + Loop, Loop only, or One shot once.");
        setTooltipIfDifferent (applyToAllHeaderButton, "Apply this patch name to every included sample.");
        // An empty text removes the wavetable tooltip; the field has none for the other targets.
        setTooltipIfDifferent (namePrefixEditor, {});
        return;
    }

    // Overrides whatever the first pass enabled. The values of the controls are not changed here,
    // only their state and look.
    for (auto* c : options)
    {
        c->setEnabled (false);
        setAlphaIfDifferent (*c, dimmedAlpha);
    }
    exportPeakSlider.setEnabled (false);
    exportPeakLabel.setEnabled (false);
    setAlphaIfDifferent (exportPeakSlider, dimmedAlpha);
    setAlphaIfDifferent (exportPeakLabel, dimmedAlpha);
    applyToAllHeaderButton.setEnabled (false);
    setAlphaIfDifferent (applyToAllHeaderButton, dimmedAlpha);

    setComboTooltip (tailModeBox, "Not used for wavetable export. The file is one table of cycles, with no loop tail.");
    setTooltipIfDifferent (exportPeakSlider, "Not used for wavetable export. Each table is normalised in the editor.");
    setTooltipIfDifferent (exportMonoToggle, "Not used for wavetable export. The file is already mono.");
    setTooltipIfDifferent (exportLoopOnlyToggle, "Not used for wavetable export. The file is one table of cycles.");
    setTooltipIfDifferent (loopOnReleaseToggle, "Not used for wavetable export. There is no sample release tail.");
    setComboTooltip (livePlayModeBox, "Not used in wavetable mode. The keyboard plays the table at the held note.");
    setTooltipIfDifferent (applyToAllHeaderButton, "Wavetable export writes one file. The name on the left is that file.");
    setTooltipIfDifferent (namePrefixEditor, "File name for the wavetable. The save dialog opens with this name, and "
                                             "you can still change it there.");
}

//==============================================================================
void MainComponent::showExportHint (const juce::String& title, const juce::String& body)
{
    // The timer is stopped as well, so that no countdown goes on for a toast that is already
    // hidden.
    exportResultToastHideTimer.stopTimer();
    exportResultToast.setVisible (false);

    exportHintOverlay.titleText = title;
    exportHintOverlay.bodyText = body;
    // Fitting comes after the text is set and before the centring, because centring works from the
    // size the overlay has at that moment.
    exportHintOverlay.fitToBody();
    exportHintOverlay.repaint();

    exportHintOverlay.setVisible (true);
    // The centre is that of the window less 24 pixels on each side. A width of 1000 gives 952 / 2
    // + 24 = 500; a window narrower than 48 gives 24, never a negative position.
    exportHintOverlay.setCentrePosition (juce::jmax (0, getWidth() - 48) / 2 + 24,
                                         juce::jmax (0, getHeight() - 48) / 2 + 24);
    // The keyboard button is raised after the overlay, so that it stays reachable on top of it.
    exportHintOverlay.toFront (false);
    if (keyboardFabButton.isVisible())
        keyboardFabButton.toFront (false);
}
