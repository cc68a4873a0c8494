/*
 * Keeps the range slider, the four Start / End selectors and the keyboard's highlighted span in
 * step, and switches between a continuous range and individually picked notes. An edit of the
 * selectors is turned into MIDI notes and written to the slider; an edit of the slider is recorded
 * in `rangeStartNote` / `rangeEndNote` and written back to the selectors. Selector writes are
 * silent and slider writes post their notification, so the two handlers never call each other in a
 * loop. While `plan.customNoteSelectionActive` is set both handlers return at once, and the picked
 * notes drive the slider instead.
 */
#include "autosampler/panel/NoteRangeControls.h"
#include "looks/ComponentColours.h"

#include "looks/ThemePalette.h"
#include "autosampler/panel/SegmentButtonStyle.h"

namespace
{
constexpr juce::uint32 captionArgb = 0xff5a5955, dimmedCaptionArgb = 0xff8a8985;

int roundedNote (double value)
{
    return juce::roundToInt (value);
}
} // namespace

NoteRangeControls::NoteRangeControls (CapturePlanControls& p, AutosamplerKeyboardComponent& k) : plan (p), keyboard (k) {}

// Ids count from 1, so both are shifted to 0-based before use. Note id 1 with octave id 2 gives 12
// * 1 + 0 + 24 = 36 when middle C is C3, and 24 when it is C4. The last clamp matters at the top:
// ids 12 and 9 would give 131 with C3 naming and become 127.
int NoteRangeControls::midiNoteFromSelection (Selection selection, bool middleCIs3)
{
    const int n = juce::jlimit (0, 11, selection.noteId - 1);
    const int k = juce::jlimit (0, 8, selection.octaveId - 1);
    return juce::jlimit (0, 127, 12 * k + n + (middleCIs3 ? 24 : 12));
}

// Note 60 with C3 naming gives 60 / 12 - 2 = 3, so octave id 4 and note id 1. Notes below or above
// the nine octaves keep their letter and take the nearest octave: note 10 becomes ids 11 and 1,
// which convert back to 34. The pair is therefore an exact inverse only for notes the selectors
// can name.
NoteRangeControls::Selection NoteRangeControls::selectionFromMidiNote (int note, bool middleCIs3)
{
    const int m = juce::jlimit (0, 127, note);
    const int k = m / 12 - (middleCIs3 ? 2 : 1);
    return { m % 12 + 1, juce::jlimit (0, 8, k) + 1 };
}

NoteRangeControls::Selection NoteRangeControls::startSelection() const
{
    return { plan.easyStartNote.getSelectedId(), plan.easyStartOctave.getSelectedId() };
}

NoteRangeControls::Selection NoteRangeControls::endSelection() const
{
    return { plan.easyEndNote.getSelectedId(), plan.easyEndOctave.getSelectedId() };
}

void NoteRangeControls::configure()
{
    rangeStartLabel.setText ("Start", juce::dontSendNotification);
    rangeEndLabel.setText ("End", juce::dontSendNotification);
    for (auto* label : { &rangeStartLabel, &rangeEndLabel })
        setColourOf (*label, juce::Label::textColourId, juce::Colour (captionArgb));

    // c1 to c6: MIDI 36 to 96 with "C3 = 60".
    plan.easyStartNote.setSelectedId (1, juce::dontSendNotification);
    // Octave ids are one above the octave number: id 2 gives 12 * 1 + 24 = 36, id 7 gives 12 * 6 +
    // 24 = 96.
    plan.easyStartOctave.setSelectedId (2, juce::dontSendNotification);
    plan.easyEndNote.setSelectedId (1, juce::dontSendNotification);
    plan.easyEndOctave.setSelectedId (7, juce::dontSendNotification);
    for (auto* box : { &plan.easyStartNote, &plan.easyStartOctave, &plan.easyEndNote, &plan.easyEndOctave })
        box->onChange = [this] { rangeCombosChanged(); };

    plan.rangeSlider.onValueChange = [this] { rangeSliderChanged(); };

    // JUCE flips the toggle before it calls `onClick`, so `customNotesClicked` reads the state the
    // user asked for.
    plan.customNotesButton.setClickingTogglesState (true);
    plan.customNotesButton.setTooltip ("Pick individual notes with Shift+click on the keyboard. Range updates from lowest/highest selection.");
    plan.customNotesButton.onClick = [this] { customNotesClicked(); };

    keyboard.onNoteDown = [this] (int note) { keyboardNoteOn (note); };
    keyboard.onNoteUp = [this] (int note) { keyboardNoteOff (note); };
    keyboard.onShiftClickNote = [this] (int note) { keyboardShiftClick (note); };

    updateCustomNoteSelectionControls();
    // The slider has the last word: its current values replace the selector ids set above.
    syncRangeCombosFromSlider();
}

void NoteRangeControls::addTo (juce::Component& panel)
{
    panel.addChildComponent (rangeStartLabel);
    panel.addChildComponent (rangeEndLabel);
}

void NoteRangeControls::syncRangeCombosFromSlider()
{
    const bool middleCIs3 = plan.middleCIs3();
    const auto start = selectionFromMidiNote (roundedNote (plan.rangeSlider.getMinValue()), middleCIs3);
    const auto end = selectionFromMidiNote (roundedNote (plan.rangeSlider.getMaxValue()), middleCIs3);
    plan.easyStartNote.setSelectedId (start.noteId, juce::dontSendNotification);
    plan.easyStartOctave.setSelectedId (start.octaveId, juce::dontSendNotification);
    plan.easyEndNote.setSelectedId (end.noteId, juce::dontSendNotification);
    plan.easyEndOctave.setSelectedId (end.octaveId, juce::dontSendNotification);
}

void NoteRangeControls::updateCustomNoteSelectionControls()
{
    const bool custom = plan.customNoteSelectionActive;
    styleSegmentButton (plan.customNotesButton, custom);
    for (juce::Component* c : { (juce::Component*) &plan.everyCaption, (juce::Component*) &plan.noteStepBox,
                                (juce::Component*) &plan.semitonesCaption, (juce::Component*) &rangeStartLabel,
                                (juce::Component*) &plan.easyStartNote, (juce::Component*) &plan.easyStartOctave,
                                (juce::Component*) &rangeEndLabel, (juce::Component*) &plan.easyEndNote,
                                (juce::Component*) &plan.easyEndOctave })
        c->setEnabled (! custom);
    // The slider stays enabled (it still shows the picked span) but takes no clicks.
    plan.rangeSlider.setInterceptsMouseClicks (! custom, ! custom);

    const auto& palette = getThemePalette();
    const auto caption = darkThemeEnabled ? juce::Colour (custom ? palette.textMuted : palette.textSecondary)
                                          : juce::Colour (custom ? dimmedCaptionArgb : captionArgb);
    for (auto* label : { &plan.everyCaption, &plan.semitonesCaption, &rangeStartLabel, &rangeEndLabel })
        setColourOf (*label, juce::Label::textColourId, caption);
}

// Expects the picks in `plan.customSelectedMidiNotes` to be up to date and derives the slider,
// selectors and keyboard from them. Picks 64, 48 and 55 sort to 48, 55, 64 and give the span 48 to
// 64. With no picks left the slider keeps its last span.
void NoteRangeControls::applyKeyboardSelectionToRange()
{
    if (! plan.customNoteSelectionActive)
        return;
    auto& notes = plan.customSelectedMidiNotes;
    // The first and last entries stand for the lowest and highest pick below, which holds only
    // after sorting.
    notes.sort();
    if (! notes.isEmpty())
    {
        // The values change at once and only the notification is posted, so the next line already
        // reads the new span. `rangeSliderChanged` ignores that notification in this mode, which
        // keeps the stored range intact for the way back.
        plan.rangeSlider.setMinAndMaxValues (notes.getFirst(), notes.getLast(), juce::sendNotificationAsync);
        syncRangeCombosFromSlider();
    }
    const int low = juce::jlimit (0, 127, roundedNote (plan.rangeSlider.getMinValue()));
    keyboard.rangeLowNote = low;
    keyboard.rangeHighNote = juce::jmax (low, juce::jmin (127, roundedNote (plan.rangeSlider.getMaxValue())));
    keyboard.rangeStep = 1;
    keyboard.repaint();
    keyboard.customSelectionMode = true;
    keyboard.customSelectionNotes = notes;
    keyboard.customSelectionNotes.sort();
    keyboard.repaint();
    plan.rangeSlider.repaint();
    if (updateCaptureSummary)
        updateCaptureSummary();
}

void NoteRangeControls::rangeCombosChanged()
{
    if (plan.customNoteSelectionActive)
        return;
    const bool middleCIs3 = plan.middleCIs3();
    const int start = midiNoteFromSelection (startSelection(), middleCIs3);
    int end = midiNoteFromSelection (endSelection(), middleCIs3);
    // Start wins when the two cross: Start 60 with End 48 moves the End selectors to 60 and leaves
    // a one-note range.
    if (end < start)
    {
        const auto moved = selectionFromMidiNote (start, middleCIs3);
        plan.easyEndNote.setSelectedId (moved.noteId, juce::dontSendNotification);
        plan.easyEndOctave.setSelectedId (moved.octaveId, juce::dontSendNotification);
        end = start;
    }
    plan.rangeSlider.setMinAndMaxValues (start, end, juce::sendNotificationAsync);
    keyboard.rangeLowNote = start;
    keyboard.rangeHighNote = juce::jmax (start, end);
    keyboard.rangeStep = plan.noteStep();
    keyboard.repaint();
    // Reads back what the slider accepted, since it holds values to its own limits.
    syncRangeCombosFromSlider();
    if (updateCaptureSummary)
        updateCaptureSummary();
}

void NoteRangeControls::rangeSliderChanged()
{
    if (plan.customNoteSelectionActive)
        return;
    // These two fields are what `customNotesClicked` restores, so they must follow each change
    // made outside Custom Notes.
    rangeStartNote = roundedNote (plan.rangeSlider.getMinValue());
    rangeEndNote = roundedNote (plan.rangeSlider.getMaxValue());
    if (updateCaptureSummary)
        updateCaptureSummary();
    if (repaintPanel)
        repaintPanel();
    syncRangeCombosFromSlider();
}

void NoteRangeControls::customNotesClicked()
{
    const bool wanted = plan.customNotesButton.getToggleState();
    // Button and mode already agree, so a repeated call must not clear the picks or overwrite the
    // stored range.
    if (wanted == plan.customNoteSelectionActive)
        return;
    if (wanted)
    {
        // Taken from the slider itself, because a posted change may not have reached
        // `rangeSliderChanged` yet.
        rangeStartNote = roundedNote (plan.rangeSlider.getMinValue());
        rangeEndNote = roundedNote (plan.rangeSlider.getMaxValue());
        plan.customSelectedMidiNotes.clearQuick();
        plan.customSelectedMidiNotes.minimiseStorageOverheads();
    }
    else
    {
        // The mode flag is still set here, but the posted notification arrives after it is cleared
        // below, so `rangeSliderChanged` handles it as a normal edit.
        plan.rangeSlider.setMinAndMaxValues (rangeStartNote, rangeEndNote, juce::sendNotificationAsync);
        syncRangeCombosFromSlider();
    }
    plan.customNoteSelectionActive = wanted;
    plan.customNotesButton.setToggleState (wanted, juce::dontSendNotification);
    // Reads the mode flag, so it has to come after the flag is written.
    updateCustomNoteSelectionControls();
    if (updateCaptureSummary)
        updateCaptureSummary();
}

void NoteRangeControls::keyboardNoteOn (int note)
{
    // The single velocity is the fallback; the first entry of a non-empty velocity list replaces
    // it. The lower limit is 1 because a MIDI note-on with velocity 0 means note-off.
    int velocity = juce::jlimit (1, 127, (int) plan.singleVelocitySlider.getValue());
    if (velocityList)
        if (const auto list = velocityList(); ! list.empty())
            velocity = juce::jlimit (1, 127, list.front());
    if (noteOnPreview)
        noteOnPreview (note, velocity);
}

void NoteRangeControls::keyboardNoteOff (int note)
{
    if (noteOffPreview)
        noteOffPreview (note);
}

void NoteRangeControls::keyboardShiftClick (int note)
{
    if (! plan.customNoteSelectionActive)
        return;
    if (captureOrCalibrationRunning && captureOrCalibrationRunning())
        return;
    const int m = juce::jlimit (0, 127, note);
    auto& notes = plan.customSelectedMidiNotes;
    // A second Shift+click on a note takes it out again, so the list holds no duplicates.
    if (notes.contains (m))
        notes.removeFirstMatchingValue (m);
    else
        notes.add (m);
    applyKeyboardSelectionToRange();
}
