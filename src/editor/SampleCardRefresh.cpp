// Sample card: bringing every control in line with the sample, the crossfaded
// loop preview, the Seamless Match score and the root-note entry.
#include "editor/SampleCardComponent.h"

#include "looks/ThemePalette.h"
#include "editor/SampleCardRules.h"
#include "model/SampleNaming.h"
#include "editor/ChangeIfDifferent.h"

namespace
{

// Asks for the real state of the buttons instead of the one in the last mouse event, so a release
// that this card was not told about still counts.
bool anyMouseButtonDown()
{
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}
} // namespace

// Copies the sample's state into the controls and works out which of them are visible and enabled.
// Values are set without notifications, so the refresh does not come back as user edits. It also
// writes to the model in one place: refreshTrimControls clamps the trim previews.
void SampleCardComponent::refreshFromModel()
{
    // Ends an edit gesture that is still marked active although no mouse button is held. The flag
    // is cleared before the callback, so a refresh started from inside it does not report the end
    // a second time.
    if (editGestureActive && ! anyMouseButtonDown())
    {
        editGestureActive = false;
        if (onEditGesture)
            onEditGesture (*this, false);
    }

    // While this is set, commitRootNoteText returns at once. The root editor's setText below
    // notifies its listeners, and its text must not be taken for a note the user typed.
    updatingFromModel = true;
    auto& s = *sample;

    exportNameLabel.setText (s.exportName.isNotEmpty() ? s.exportName + ".wav" : s.fileName, juce::dontSendNotification);
    exportToggle.setToggleState (s.includeInExport, juce::dontSendNotification);
    exportNameLabel.setAlpha (s.includeInExport ? 1.0f : 0.55f);
    infoLabel.setAlpha (s.includeInExport ? 1.0f : 0.55f);

    refreshLabelColours();
    infoLabel.setText (refreshInfoText(), juce::dontSendNotification);

    const auto rootText = midiNoteToName (s.rootNote, s.noteNameMiddleCIs3);
    // Comparing first leaves the editor untouched when the note has not changed.
    if (rootEditor.getText() != rootText)
        rootEditor.setText (rootText);
    applyRootEditorColours();

    const bool oneShot = isOneShot();
    const bool loopControls = hasValidLoop() && ! wavetableMode && ! oneShot;
    // A one-shot has no loop to decide on, so a pending manual step does not count for it.
    const bool pendingManual = s.helixManualPending && ! oneShot;
    const bool lastActionUnset = s.helixLastActionLoopStart < 0 || s.helixLastActionLoopEnd < 0;
    const bool loopMoved = s.loopStart != s.helixLastActionLoopStart || s.loopEnd != s.helixLastActionLoopEnd;
    const bool findAllowed = ! expertMode || ! s.helixManualPending || lastActionUnset || loopMoved;
    const bool helixButtonShown = ! oneShot && helixModeActive && ! s.fluxMode;

    if (lockButton != nullptr)
    {
        lockButton->setVisible (! oneShot);
        lockButton->setToggleState (s.loopResultLocked, juce::dontSendNotification);
        lockButton->setEnabled (! s.findLoopInProgress);
        setTooltipIfDifferent (*lockButton, s.loopResultLocked
                                                ? "Unlock to allow Find loop / Apply to all / algorithm changes on this sample."
                                                : "Lock this sample's loop. Locked samples keep their result when you switch "
                                                  "algorithms or run Find loop / Apply to all on others.");
    }

    findLoopButton.setVisible (! oneShot);
    setTextIfDifferent (findLoopButton, s.findLoopInProgress ? "Finding..." : "Find loop");
    // A button nobody receives stays disabled rather than doing nothing.
    findLoopButton.setEnabled (! pendingManual && ! s.loopResultLocked && ! s.findLoopInProgress && findAllowed
                               && onFindLoop != nullptr);
    applyToAllButton.setVisible (! oneShot);
    applyToAllButton.setEnabled (! pendingManual && onApplyToAll != nullptr);
    applyHelixButton.setVisible (helixButtonShown);
    if (helixButtonShown)
        applyHelixButton.setEnabled (! s.findLoopInProgress && onApplyHelix != nullptr);

    // The crossfade row and the helix row exclude each other: helixApplyPending picks one of them,
    // and neither shows without loopControls, that is, for a one-shot, in wavetable mode or
    // without a valid loop.
    const bool crossfadeShown = loopControls && ! helixApplyPending();
    const bool helixShown = loopControls && helixApplyPending();
    // The casts give the list a single element type; pointers to different control classes could
    // not be deduced as one.
    for (juce::Component* c : { (juce::Component*) &crossfadeLabel, (juce::Component*) &crossfadeSlider,
                                (juce::Component*) &crossfadeValueLabel, (juce::Component*) &seamlessLabel,
                                (juce::Component*) &seamlessValueLabel })
        c->setVisible (crossfadeShown);
    for (auto& b : curveButtons)
        b.setVisible (crossfadeShown);
    for (juce::Component* c : { (juce::Component*) &helixAmountLabel, (juce::Component*) &helixAmountSlider,
                                (juce::Component*) &helixAmountValueLabel })
        c->setVisible (helixShown);

    playFromStartButton.setVisible (true);
    playFullButton.setVisible (true);
    playLoopButton.setVisible (! wavetableMode);
    refreshPlayButtons();

    snapshotLabel.setVisible (loopControls);
    moveBothToggle.setVisible (loopControls);
    snapshotResetButton.setVisible (loopControls);
    for (auto& slot : snapshotSlotButtons)
        slot.setVisible (loopControls);

    refreshCrossfadeSlider();

    const int helixAmount = juce::jlimit (0, 100, s.helixAssistPercent);
    helixAmountSlider.setValue (helixAmount, juce::dontSendNotification);
    helixAmountValueLabel.setText (juce::String (helixAmount) + "%", juce::dontSendNotification);

    refreshCurveButtons();
    styleSnapshotRow();
    styleTrimModeButtons();

    zoomSlider.setValue (waveform.zoom, juce::dontSendNotification);
    refreshTrimControls();

    waveform.setSample (sample);
    waveform.moveWholeLoop = moveBothToggle.getToggleState();
    waveform.repaint();

    // Called directly because JUCE calls it by itself only when the size changes, while here it is
    // the visibility that has changed. It therefore has to come after the setVisible calls above.
    resized();
    updatingFromModel = false;

    // The score is worked out only while its row is visible. Otherwise the stored score drops to 0
    // and the label shows dashes, so no rating of an earlier loop stays behind.
    if (crossfadeShown)
    {
        setSeamlessMatch (cardSeamlessPercent (s) / 100.0f);
    }
    else
    {
        seamlessMatchScore = 0.0;
        seamlessValueLabel.setText ("--", juce::dontSendNotification);
    }

    stylePlayModeButton (playFullButton, 1);
    stylePlayModeButton (playFromStartButton, 2);
    stylePlayModeButton (playLoopButton, 3);
}

// Renders the crossfaded loop from the current audio and settings, hands it to the sample under
// the playback lock, then redraws the waveform and rates the seam. It runs the render
// synchronously; schedulePreviewRebuild is the way to ask for it repeatedly at low cost.
void SampleCardComponent::rebuildLoopPreview()
{
    auto& s = *sample;
    // Cleared before the check below, so a sample without a loop does not stay marked as outdated.
    s.renderedLoopOutdated = false;
    if (s.audio.getNumSamples() < 1 || ! s.hasExistingLoop || s.loopStart >= s.loopEnd)
    {
        // The audio may have changed in place (a trim) even without a loop.
        waveform.audioChanged();
        waveform.repaint();
        return;
    }

    // An empty curve name counts as "equal", the same reading refreshCurveButtons uses to light
    // its button.
    const juce::String curve = s.crossfadeCurve.isEmpty() ? juce::String ("equal") : s.crossfadeCurve;
    auto rendered = loopEngine.renderCrossfadedLoop (s.audio, (int) s.loopStart, (int) s.loopEnd, s.crossfadeSamples,
                                                     s.rootNote, s.sampleRate, loopAlgorithmKey (s), curve,
                                                     s.helixAssistPercent, s.helixBlendPreset);
    // The smoothing step runs only if the hook is set and agrees. A root note outside 0..127 is
    // handed on as -1.
    if (shouldSmoothLoopSeam && shouldSmoothLoopSeam (s))
        loopEngine.smoothRenderedSeam (rendered, s.audio, (int) s.loopStart, (int) s.loopEnd,
                                       s.rootNote >= 0 && s.rootNote <= 127 ? s.rootNote : -1, s.sampleRate);

    // The audition reads the rendered loop on the audio thread under this lock;
    // the old buffer is released after the lock, with `fresh`.
    SharedAudioBuffer fresh (std::move (rendered));
    {
        // Only the swap happens under the lock; the slow rendering is already done, so the audio
        // thread is held up as briefly as possible.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        std::swap (s.renderedLoop, fresh);
    }

    waveform.audioChanged();
    waveform.repaint();
    // Has to follow the swap: in helix mode cardSeamlessPercent reads the rendered loop, and any
    // earlier it would rate the previous one.
    setSeamlessMatch (cardSeamlessPercent (s) / 100.0f);
}

// Calls made before the message loop gets round to the update are merged by JUCE into one
// handleAsyncUpdate, so twenty quick slider steps can cost a single render. The outdated mark is
// set at once, ahead of that render.
void SampleCardComponent::schedulePreviewRebuild()
{
    sample->renderedLoopOutdated = true;
    previewRebuildPending = true;
    triggerAsyncUpdate();
}

void SampleCardComponent::handleAsyncUpdate()
{
    if (! previewRebuildPending)
        return;
    // Cleared before the rebuild, so a request that arrives during it is kept and handled by the
    // next update.
    previewRebuildPending = false;
    rebuildLoopPreview();
}

void SampleCardComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    commitRootNoteText();
    // The flag is taken from the actual focus, before it is given away. Without focus no loss
    // would follow, and a flag left set could swallow a later, real one.
    ignoreRootFocusLoss = editor.hasKeyboardFocus (false);
    editor.giveAwayKeyboardFocus();
}

void SampleCardComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Writes the model's note back without notifying listeners, which discards what was typed. The
    // focus flag then works as it does for the return key.
    editor.setText (midiNoteToName (sample->rootNote, sample->noteNameMiddleCIs3), false);
    ignoreRootFocusLoss = editor.hasKeyboardFocus (false);
    editor.giveAwayKeyboardFocus();
}

void SampleCardComponent::refreshCrossfadeSlider()
{
    // The slider position follows a square-root curve, so it is not the crossfade's percentage of
    // the loop. Without a valid loop both the slider and the label show 0.
    crossfadeSlider.setValue (sliderValueForCrossfade (*sample), juce::dontSendNotification);
    crossfadeValueLabel.setText (juce::String (hasValidLoop() ? sample->crossfadeSamples : 0) + " smp",
                                 juce::dontSendNotification);
    waveform.repaint();
}

void SampleCardComponent::refreshCurveButtons()
{
    const juce::String curve = sample->crossfadeCurve.isEmpty() ? juce::String ("equal") : sample->crossfadeCurve;
    // The order must match curveButtons, since the index links a name to its button, and there
    // must be a name for each button. A curve name not in the list leaves the buttons all off.
    static const char* const names[] { "equal", "smooth", "late", "linear" };
    for (size_t i = 0; i < curveButtons.size(); ++i)
    {
        const bool on = curve == names[i];
        curveButtons[i].setToggleState (on, juce::dontSendNotification);
        styleAccentToggle (curveButtons[i], on);
    }
}

void SampleCardComponent::refreshTrimControls()
{
    auto& s = *sample;
    const auto limits = cardTrimLimits (s);
    // A JUCE slider needs a maximum above its minimum, so the range is at least 0..1 even when
    // nothing may be trimmed. The clamp below still holds the value at 0 in that case.
    startTrimSlider.setRange (0.0, (double) juce::jmax (limits.startMaximum, 1), 1.0);
    endTrimSlider.setRange (0.0, (double) juce::jmax (limits.endMaximum, 1), 1.0);

    // Both limits were taken before either preview is clamped. In a sample of 1000 frames without
    // a loop, an end preview of 300 leaves 699 as the largest start preview.
    s.trimStartPreview = juce::jlimit (0, limits.startMaximum, s.trimStartPreview);
    s.trimEndPreview = juce::jlimit (0, limits.endMaximum, s.trimEndPreview);
    startTrimSlider.setValue (s.trimStartPreview, juce::dontSendNotification);
    endTrimSlider.setValue (s.trimEndPreview, juce::dontSendNotification);
    startTrimValueLabel.setText (juce::String (s.trimStartPreview), juce::dontSendNotification);
    endTrimValueLabel.setText (juce::String (s.trimEndPreview), juce::dontSendNotification);
    refreshTrimSliderColours();
}

juce::String SampleCardComponent::refreshInfoText() const
{
    return cardInfoText (*sample);
}

void SampleCardComponent::refreshPlayButtons()
{
    const auto& s = *sample;
    const bool base = s.includeInExport && ! wavetableMode;
    // Each button asks for more than the one before: the full sample needs export to be on and
    // wavetable mode off, playing from the start also needs a sample that is not a one-shot, and
    // the loop button a valid loop on top.
    playFullButton.setEnabled (base);
    playFromStartButton.setEnabled (base && ! s.oneShot);
    playLoopButton.setEnabled (base && ! s.oneShot && hasValidLoop());
    // Their colours show whether they can play.
    stylePlayModeButton (playFullButton, 1);
    stylePlayModeButton (playFromStartButton, 2);
    stylePlayModeButton (playLoopButton, 3);

    const float alpha = wavetableMode ? 0.4f : 1.0f;
    // The empty text matters too: it removes the wavetable hint once that mode is left.
    const juce::String tip = wavetableMode ? "Not used in wavetable mode. Use Play morph and the position slider." : "";
    for (auto* b : { &playFullButton, &playFromStartButton, &playLoopButton })
    {
        b->setAlpha (alpha);
        setTooltipIfDifferent (*b, tip);
    }
}

void SampleCardComponent::setSeamlessMatch (float score)
{
    // Takes a score from 0 to 1; callers divide the percentage by 100 first. The clamped value is
    // the one that is stored and rated.
    seamlessMatchScore = juce::jlimit (0.0, 1.0, (double) score);
    const auto rating = seamlessRating (seamlessMatchScore);
    seamlessValueLabel.setText (rating.text, juce::dontSendNotification);
    setColourOf (seamlessValueLabel, juce::Label::textColourId, juce::Colour (rating.colour));
    repaint();
}

// Turns the text in the root box into the sample's note. Empty text clears the note, readable text
// sets it and renames the export, and unreadable text puts the old note back.
void SampleCardComponent::commitRootNoteText()
{
    if (updatingFromModel)
        return;

    auto& s = *sample;
    // Kept because exportNameForRootNote has to find the old note in the name after s.rootNote has
    // been overwritten.
    const int oldRoot = s.rootNote;
    const auto text = rootEditor.getText().trim();

    // The box still shows the model's own note: nothing was edited (a click
    // in and out), so the export name keeps its spelling.
    if (text == midiNoteToName (oldRoot, s.noteNameMiddleCIs3))
        return;

    if (text.isEmpty())
    {
        // Clearing the box stores -1 for no root note and leaves the export name as it is.
        s.rootNote = -1;
    }
    else
    {
        const auto parsed = parseNoteFromSampleName (text, s.noteNameMiddleCIs3);
        if (! parsed.has_value())
        {
            // setText notifies listeners, so the flag is raised for its duration to keep the
            // restored text from being committed. The setter puts the flag back on leaving the
            // block.
            const juce::ScopedValueSetter<bool> updating (updatingFromModel, true);
            rootEditor.setText (midiNoteToName (s.rootNote, s.noteNameMiddleCIs3));
            return;
        }
        s.rootNote = *parsed;
        s.exportName = exportNameForRootNote (s.exportName, s.audioFile, oldRoot, s.rootNote, s.noteNameMiddleCIs3);
    }

    // The root note goes into the render, so the preview is rebuilt first and the refresh then
    // rates the new loop. The callback comes last, when model and controls agree.
    rebuildLoopPreview();
    refreshFromModel();
    if (onRootNoteChanged)
        onRootNoteChanged (*this);
}
