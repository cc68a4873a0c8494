#include "editor/ScreenKeyboardFlyout.h"

#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "liveplay/ChordTable.h"

#include <tuple>

namespace
{
const juce::Colour white (0xffffffff);

void styleTextButton (juce::TextButton& b, juce::Colour off, juce::Colour on, juce::Colour textOff, juce::Colour textOn)
{
    b.setColour (juce::TextButton::buttonColourId, off);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOffId, textOff);
    b.setColour (juce::TextButton::textColourOnId, textOn);
}

void styleToggleLikeLatch (juce::TextButton& b)
{
    styleTextButton (b, juce::Colour (0xff2a2a30), juce::Colour (0xff3a7bd5), juce::Colour (0xffbcbcc2), white);
    b.setClickingTogglesState (true);
}

void stylePlain (juce::TextButton& b)
{
    styleTextButton (b, juce::Colour (0x22ffffff), juce::Colour (0x33ffffff), white, white);
}

void styleSectionLabel (juce::Label& l, const juce::String& text)
{
    l.setText (text, juce::dontSendNotification);
    l.setFont (juce::Font (11.5f, juce::Font::bold));
    l.setJustificationType (juce::Justification::centredLeft);
    l.setColour (juce::Label::textColourId, juce::Colour (0xff8d93a0));
}

void styleSelector (juce::ComboBox& box, juce::LookAndFeel& upward)
{
    box.setColour (juce::ComboBox::textColourId, white);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x44000000));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff55555a));
    box.setColour (juce::ComboBox::arrowColourId, white);
    box.setLookAndFeel (&upward);
}

// Places a row's controls left to right within [x, right).
struct RowPlacer
{
    int x, y, right;
    std::vector<juce::Rectangle<int>>& separators;

    int available() const { return std::max (0, right - x); }
    void place (juce::Component& c, int nominal)
    {
        const int w = std::min (nominal, available());
        c.setBounds (x, y, w, 32);
        x += w;
    }
    void gap (int g) { x += std::min (g, available()); }
    void separator()
    {
        x += std::min (14, available());
        separators.push_back ({ x - 7, y + 6, 1, 20 });
    }
};

// The chord slots' items: "-" then the chord table, built once. Adding the
// items one by one on every call-out took longer than a layout of the window.
const juce::PopupMenu& chordSlotMenu()
{
    static const juce::PopupMenu menu = []
    {
        juce::PopupMenu m;
        m.addItem (1, "-");
        const auto& table = chordTable();
        for (size_t k = 0; k < table.size(); ++k)
            m.addItem ((int) k + 2, table[k].name);
        return m;
    }();
    return menu;
}

// The settings a preset and the remembered state have in common, by name.
template <typename Settings>
auto sharedFields (Settings& s)
{
    return std::tie (s.arpSeq, s.c0, s.c1, s.c2, s.c3, s.speedId, s.arpDiv, s.arpMode, s.latch, s.octave);
}
} // namespace

juce::PopupMenu::Options EditorScreenKbDetail::UpwardComboPopupLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                                                          juce::Label& label)
{
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards);
}

juce::Font EditorScreenKbDetail::CallOutLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (std::min (13.0f, (float) buttonHeight * 0.6f));
}

namespace
{
const juce::Identifier spareContentProperty ("screenKeyboardSpareContent");

// Lives in the editor's properties, so the content goes when the editor does.
struct SpareContent : public juce::ReferenceCountedObject
{
    std::unique_ptr<ScreenKeyboardFlyout> content;
};
} // namespace

void keepSpareScreenKeyboardContent (MainComponent& editor, std::unique_ptr<ScreenKeyboardFlyout> content)
{
    auto* holder = new SpareContent();
    holder->content = std::move (content);
    editor.getProperties().set (spareContentProperty, juce::var (holder));
}

std::unique_ptr<ScreenKeyboardFlyout> takeSpareScreenKeyboardContent (MainComponent& editor)
{
    auto& properties = editor.getProperties();
    std::unique_ptr<ScreenKeyboardFlyout> content;
    if (auto* holder = dynamic_cast<SpareContent*> (properties[spareContentProperty].getObject()))
        content = std::move (holder->content);
    properties.remove (spareContentProperty);
    return content;
}

bool hasSpareScreenKeyboardContent (MainComponent& editor)
{
    auto* holder = dynamic_cast<SpareContent*> (editor.getProperties()[spareContentProperty].getObject());
    return holder != nullptr && holder->content != nullptr;
}

int screenKeyboardCallOutWidth (int windowWidth) noexcept
{
    return windowWidth < 729 ? 680 : std::min (windowWidth - 48, 1100);
}

//==============================================================================
ScreenKeyboardFlyout::SoftPlayHintRing::SoftPlayHintRing()
{
    setInterceptsMouseClicks (false, false);
}

ScreenKeyboardFlyout::SoftPlayHintRing::~SoftPlayHintRing()
{
    stopTimer();
}

void ScreenKeyboardFlyout::SoftPlayHintRing::visibilityChanged()
{
    if (isVisible())
        startTimer (71);
    else
        stopTimer();
}

void ScreenKeyboardFlyout::SoftPlayHintRing::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto t = juce::Time::getMillisecondCounterHiRes();
    const float c = (float) (0.26 + 0.24 * (0.5 + 0.5 * std::sin (0.0033 * t)));
    const auto r = getLocalBounds().toFloat();
    g.setColour (white.withAlpha (c));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 2.5f);
    g.setColour (juce::Colour (0xff3a7bd5).withAlpha (std::min (1.0f, 0.9f * c)));
    g.drawRoundedRectangle (r.reduced (2.75f), 4.0f, 1.4f);
}

//==============================================================================
ScreenKeyboardFlyout::ScreenKeyboardFlyout (MainComponent& e, int hint)
    : editor (&e), playHint (hint), player (playerOutput())
{
    setLookAndFeel (&ownLookAndFeel);
    buildControls();

    keyboard.plainKeys = true;
    keyboard.onNoteDown = [this] (int n) {
        const auto stepsBefore = player.getSteps().size();
        player.keyDown (n);
        if (player.isSequencerMode() && player.getSteps().size() != stepsBefore)
            storeKeyboardState();
        syncFromPlayer();
    };
    keyboard.onNoteUp = [this] (int n) {
        player.keyUp (n);
        syncFromPlayer();
    };
    keyboard.onSampledNoteClick = [this] (int n) {
        if (editor != nullptr)
            editor->jumpToSampleForScreenKey (n);
    };

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &keyboard, &modeLabel, &latchButton, &allNotesOffButton, &sampledKeysLabel, &sampledKeysSwitch, &hideButton,
             &closeButton, &arpButton, &seqButton, &rrButton, &stepLengthBox, &clearButton, &sequencePlayButton, &stepLabel,
             &midiRecordButton, &chordLabel, &resetButton, &chordSlotBoxes[0], &chordSlotBoxes[1], &chordSlotBoxes[2],
             &chordSlotBoxes[3], &chordPlayButton, &chordSpeedBox, &octaveDownButton, &octaveResetButton, &octaveUpButton,
             &midiFillButton, &libraryLabel, &presetBox, &presetNameEditor, &saveButton, &loadButton, &deleteButton,
             &exportButton, &importButton })
        addAndMakeVisible (c);
    addChildComponent (softPlayHintRing);

    startOpening();
}

ScreenKeyboardFlyout::~ScreenKeyboardFlyout()
{
    teardown();
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

ScreenKeyboardOutput ScreenKeyboardFlyout::playerOutput()
{
    return { [this] (int note) { return editor != nullptr && editor->startLivePlayNote (note, 100); },
             [this] (int note) {
                 if (editor != nullptr)
                     editor->playbackEngine.noteOff (note, true);
             },
             [this] { silenceLiveVoices(); },
             [this] (int ms) {
                 stopTimer();
                 startTimer (ms);
             },
             [this] { stopTimer(); } };
}

void ScreenKeyboardFlyout::reopen (int hint)
{
    jassert (tornDown);
    if (! tornDown || editor == nullptr)
        return;
    playHint = hint;
    tornDown = false;

    // Back to how new content starts; the controls keep their look.
    player = ScreenKeyboardPlayer (playerOutput());
    for (auto* b : { &latchButton, &sequencePlayButton, &midiRecordButton, &chordPlayButton, &midiFillButton })
        b->setToggleState (false, juce::dontSendNotification);
    sampledKeysSwitch.setToggleState (false, juce::dontSendNotification);
    stepLengthBox.setSelectedId (3, juce::dontSendNotification);
    for (auto& box : chordSlotBoxes)
        box.setSelectedId (1, juce::dontSendNotification);
    chordSpeedBox.setSelectedId (1, juce::dontSendNotification);
    presetNameEditor.setText ({}, juce::dontSendNotification);

    startOpening();
    placePlayHintRing();
}

void ScreenKeyboardFlyout::startOpening()
{
    auto& e = *editor;

    // The remembered settings of an earlier call-out.
    const auto& state = e.screenKeyboardState;
    if (state.valid)
    {
        KeyboardPreset remembered;
        sharedFields (remembered) = sharedFields (state);
        setPlayerControls (remembered);
        sampledKeysSwitch.setToggleState (state.showSampledKeys, juce::dontSendNotification);
    }
    sampledKeysLabel.setColour (juce::Label::textColourId, juce::Colour (sampledKeysSwitch.getToggleState() ? 0xffffb366 : 0xffaaaaaa));

    e.onShowSampledKeysChanged = [this] (bool on) {
        sampledKeysSwitch.setToggleState (on, juce::dontSendNotification);
        sampledKeysLabel.setColour (juce::Label::textColourId, juce::Colour (on ? 0xffffb366 : 0xffaaaaaa));
        refreshSampledKeys();
    };
    e.showSampledKeysToggle.setToggleState (sampledKeysSwitch.getToggleState(), juce::dontSendNotification);
    e.showSampledKeysToggle.setColour (juce::ToggleButton::textColourId,
                                       juce::Colour (sampledKeysSwitch.getToggleState() ? 0xffffb366 : 0xfff0f0f2));

    refreshSampledKeys();
    updateOctaveButtons();
    refreshChordFillHighlight();
    styleModeButtons();

    const bool rr = MainComponent::roundRobinsExist (e.samples);
    rrButton.setEnabled (rr);
    rrButton.setToggleState (e.roundRobinPlay, juce::dontSendNotification);
    rrButton.setAlpha (rr ? 1.0f : 0.4f);

    fillKeyboardPresetSelector();
    if (presetBox.getSelectedId() > 1)
        applyKeyboardPreset (keyboardPresetAt (presetBox.getSelectedId() - 2));

    installHooks();
    updateMidiArpInputEnabled();
    syncFromPlayer();
}

void ScreenKeyboardFlyout::buildControls()
{
    styleToggleLikeLatch (latchButton);
    latchButton.setTooltip ("Latch: held notes stay active until All notes off. Required for external MIDI to Arp input.");
    latchButton.onClick = [this] {
        keyboard.setLatchEnabled (latchButton.getToggleState());
        updateMidiArpInputEnabled();
        storeKeyboardState();
    };

    stylePlain (allNotesOffButton);
    allNotesOffButton.onClick = [this] { allNotesOff(); };

    sampledKeysLabel.setText ("Show sampled keys", juce::dontSendNotification);
    sampledKeysLabel.setFont (juce::Font (11.0f));
    sampledKeysLabel.setJustificationType (juce::Justification::centredLeft);
    sampledKeysLabel.setInterceptsMouseClicks (false, false);
    sampledKeysSwitch.setLookAndFeel (&sampledKeysSwitchLookAndFeel);
    sampledKeysSwitch.setTooltip ("Highlight keys that already have a sample. Live play (on-screen, MIDI, or computer keyboard) "
                                  "jumps to the zone-owning sample card and keeps it marked in orange.");
    sampledKeysSwitch.onClick = [this] {
        const bool on = sampledKeysSwitch.getToggleState();
        sampledKeysLabel.setColour (juce::Label::textColourId, juce::Colour (on ? 0xffffb366 : 0xffaaaaaa));
        refreshSampledKeys();
        storeKeyboardState();
        if (editor != nullptr)
            editor->setShowSampledKeys (on, true);
    };

    for (auto* b : { &hideButton, &closeButton })
        styleTextButton (*b, juce::Colours::transparentBlack, juce::Colour (0x33ffffff), white, white);
    hideButton.setTooltip ("Hide the keyboard. Sequence, arp, and chords keep playing.");
    hideButton.onClick = [this] {
        if (editor != nullptr)
            editor->setEditorScreenKeyboardHidden (true);
    };
    closeButton.setTooltip ("Close the on-screen keyboard and stop the sequence. (Or tap the piano icon below.)");
    closeButton.onClick = [this] {
        auto* box = findParentComponentOfClass<juce::CallOutBox>();
        if (editor != nullptr && box != nullptr && editor->screenKeyboardCallOut == box)
        {
            editor->closeEditorScreenKeyboard();
            return;
        }
        teardown();
        if (box != nullptr)
            box->dismiss();
    };

    styleSectionLabel (modeLabel, "MODE");
    arpButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    arpButton.setTooltip ("Arpeggiator: hold keys to cycle through them rhythmically.");
    arpButton.onClick = [this] { setSequencerMode (false); };
    seqButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    seqButton.setTooltip ("Sequencer: press keys one by one to record a step sequence, then play it back.");
    seqButton.onClick = [this] { setSequencerMode (true); };

    styleToggleLikeLatch (rrButton);
    rrButton.setTooltip ("Round Robin: cycle through sampled RR layers sequentially on each note-on. Off = always play RR1.");
    rrButton.onClick = [this] {
        if (editor == nullptr)
            return;
        editor->roundRobinPlay = rrButton.getToggleState();
        editor->roundRobinToggle.setToggleState (editor->roundRobinPlay, juce::dontSendNotification);
    };

    stepLengthBox.addItemList ({ "Off", "1/4", "1/8", "1/16" }, 1);
    stepLengthBox.setSelectedId (3, juce::dontSendNotification);
    stepLengthBox.setTooltip ("Step length at 120 BPM.");
    styleSelector (stepLengthBox, upwardComboLookAndFeel);
    stepLengthBox.onChange = [this] {
        player.setStepLength (stepLengthBox.getSelectedId());
        syncFromPlayer();
        storeKeyboardState();
    };

    stylePlain (clearButton);
    clearButton.setTooltip ("Clear the arpeggio / sequence.");
    clearButton.onClick = [this] {
        player.clear();
        syncFromPlayer();
        storeKeyboardState();
    };

    stylePlain (sequencePlayButton);
    sequencePlayButton.setClickingTogglesState (true);
    sequencePlayButton.setTooltip ("Play or stop the arpeggio / sequence.");
    sequencePlayButton.onClick = [this] {
        if (sequencePlayButton.getToggleState())
            player.startSequence();
        else
            player.stopSequence();
        syncFromPlayer();
    };

    stepLabel.setFont (juce::Font (11.0f));
    stepLabel.setJustificationType (juce::Justification::centredLeft);
    stepLabel.setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));

    styleToggleLikeLatch (midiRecordButton);
    midiRecordButton.setTooltip ("Seq only: while on, each note-on (on-screen keys OR external MIDI) appends the next step. "
                                 "Turn off to stop. Mutually exclusive with MIDI fill.");
    midiRecordButton.onClick = [this] {
        const bool on = midiRecordButton.getToggleState();
        if (on && editor != nullptr)
        {
            midiFillButton.setToggleState (false, juce::dontSendNotification);
            std::lock_guard lock (editor->midiChordFill.mutex);
            editor->midiChordFill.active = false;
            editor->midiChordFill.slot = 0;
            editor->midiChordFill.heldNotes.clear();
            editor->midiChordFill.collectedNotes.clear();
        }
        refreshChordFillHighlight();
        player.midiRecord = on;
        if (editor != nullptr)
        {
            std::lock_guard lock (editor->midiStepRecord.mutex);
            editor->midiStepRecord.enabled = on;
        }
    };

    styleSectionLabel (chordLabel, "CHORD LOOP");
    chordLabel.setTooltip ("These four menus pick chords for an automatic progression. The on-screen piano still plays one note "
                           "at a time like a normal keyboard; it does not \"arm\" a chord onto each key. Press Play to hear "
                           "the progression.");

    stylePlain (resetButton);
    resetButton.setTooltip ("Clear all four chord slots. If MIDI fill is active, assignment restarts at slot 1.");
    resetButton.onClick = [this] {
        for (auto& box : chordSlotBoxes)
            box.setSelectedId (1, juce::dontSendNotification);
        player.resetChordSlots();
        storeKeyboardState();
        if (editor != nullptr)
        {
            std::lock_guard lock (editor->midiChordFill.mutex);
            editor->midiChordFill.slot = 0;
            editor->midiChordFill.heldNotes.clear();
            editor->midiChordFill.collectedNotes.clear();
        }
        refreshChordFillHighlight();
    };

    for (int i = 0; i < 4; ++i)
    {
        auto& box = chordSlotBoxes[(size_t) i];
        *box.getRootMenu() = chordSlotMenu();
        box.setSelectedId (1, juce::dontSendNotification);
        box.setTooltip ("Chord for this step in the progression. Hearing it requires Play; clicking the piano keys still "
                        "sends single notes only.");
        styleSelector (box, upwardComboLookAndFeel);
        box.onChange = [this, i] {
            player.setChordSlot (i, chordSlotBoxes[(size_t) i].getSelectedId());
            storeKeyboardState();
        };
    }

    stylePlain (chordPlayButton);
    chordPlayButton.setClickingTogglesState (true);
    chordPlayButton.setTooltip ("Start or stop the four-chord progression at 120 BPM (one chord per bar). This is separate "
                                "from the piano keys: keys stay single-note preview; Play sends the chord sequence. Extra "
                                "bass: root one and two octaves down.");
    chordPlayButton.onClick = [this] {
        if (chordPlayButton.getToggleState())
            player.startChords();
        else
            player.stopChords();
        syncFromPlayer();
    };

    chordSpeedBox.addItemList ({ "1/1", "1/2", "1/4" }, 1);
    chordSpeedBox.setSelectedId (1, juce::dontSendNotification);
    chordSpeedBox.setTooltip ("Chord progression bar length at 120 BPM: 1/1 = one bar per 2 s, 1/2 = 4 s, 1/4 = 8 s per chord.");
    styleSelector (chordSpeedBox, upwardComboLookAndFeel);
    chordSpeedBox.onChange = [this] {
        player.setChordSpeed (chordSpeedBox.getSelectedId());
        storeKeyboardState();
    };

    for (auto* b : { &octaveDownButton, &octaveResetButton, &octaveUpButton, &saveButton, &loadButton, &deleteButton,
                     &exportButton, &importButton })
        stylePlain (*b);
    octaveDownButton.setTooltip ("Transpose keyboard, arp, and chord playback one octave down.");
    octaveDownButton.onClick = [this] { setOctaveOffset (player.getOctaveOffset() - 1); };
    octaveResetButton.setTooltip ("Default pitch (no octave shift).");
    octaveResetButton.onClick = [this] { setOctaveOffset (0); };
    octaveUpButton.setTooltip ("Transpose one octave up.");
    octaveUpButton.onClick = [this] { setOctaveOffset (player.getOctaveOffset() + 1); };

    styleToggleLikeLatch (midiFillButton);
    midiFillButton.setTooltip ("Play four chords on your MIDI keyboard (triad or seventh is enough). Each time all keys are "
                               "released the highlighted slot is filled, then the next one. After slot 4 it wraps back to "
                               "slot 1 automatically; no need to toggle off and on again. Turn off to stop. MIDI is still "
                               "routed to Live Play (enable Live Play if needed).");
    midiFillButton.onClick = [this] {
        if (editor == nullptr)
            return;
        if (midiFillButton.getToggleState())
        {
            midiRecordButton.setToggleState (false, juce::dontSendNotification);
            player.midiRecord = false;
            {
                std::lock_guard lock (editor->midiStepRecord.mutex);
                editor->midiStepRecord.enabled = false;
            }
            std::lock_guard lock (editor->midiChordFill.mutex);
            editor->midiChordFill.active = true;
            editor->midiChordFill.slot = 0;
            editor->midiChordFill.heldNotes.clear();
            editor->midiChordFill.collectedNotes.clear();
        }
        else
        {
            std::lock_guard lock (editor->midiChordFill.mutex);
            editor->midiChordFill.active = false;
        }
        refreshChordFillHighlight();
    };

    styleSectionLabel (libraryLabel, "LIBRARY");
    styleSelector (presetBox, upwardComboLookAndFeel);
    presetBox.onChange = [this] { presetSelected(); };

    presetNameEditor.setTextToShowWhenEmpty ("Preset name", juce::Colour (0xff9999a0));
    presetNameEditor.setTooltip ("Optional. If empty when you save, entries are named Keyboard Preset 1, 2, ... automatically.");
    presetNameEditor.setFont (juce::Font (13.0f));
    presetNameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x44000000));
    presetNameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff55555a));
    presetNameEditor.setColour (juce::TextEditor::textColourId, white);
    presetNameEditor.onReturnKey = [this] { presetNameEditor.giveAwayKeyboardFocus(); };
    presetNameEditor.onEscapeKey = [this] { presetNameEditor.giveAwayKeyboardFocus(); };

    saveButton.setTooltip ("Save the current keyboard state (chords, arp/seq, latch, octave, RR) as a preset. Uses the name "
                           "field, or Keyboard Preset N if it is empty. The library is also written to the settings folder "
                           "so it survives app restarts.");
    saveButton.onClick = [this] { savePreset(); };
    loadButton.setTooltip ("Apply the selected keyboard preset.");
    loadButton.onClick = [this] { presetSelected(); };
    deleteButton.setTooltip ("Remove the selected preset from the library.");
    deleteButton.onClick = [this] { deletePreset(); };
    exportButton.setTooltip ("Export the selected keyboard preset to a JSON file (or the current state if none is selected).");
    exportButton.onClick = [this] { exportPreset(); };
    importButton.setTooltip ("Import a keyboard preset from JSON (use Save to add it to the library).");
    importButton.onClick = [this] {
        if (editor != nullptr)
            editor->launchKeyboardPresetImport();
    };
}

//==============================================================================
void ScreenKeyboardFlyout::installHooks()
{
    auto& e = *editor;
    juce::Component::SafePointer<ScreenKeyboardFlyout> safe (this);
    e.onKeyboardPresetsChanged = [safe] {
        if (safe != nullptr)
            safe->fillKeyboardPresetSelector();
    };
    e.onKeyboardPresetImported = [safe] (KeyboardPreset p) {
        if (safe != nullptr)
            safe->applyKeyboardPreset (p);
    };
    {
        std::lock_guard lock (e.midiChordFill.mutex);
        e.midiChordFill.hook = [safe] (int slot, int id) {
            if (safe != nullptr)
                safe->handleChordFill (slot, id);
        };
        e.midiChordFill.active = false;
        e.midiChordFill.slot = 0;
        e.midiChordFill.heldNotes.clear();
        e.midiChordFill.collectedNotes.clear();
    }
    {
        std::lock_guard lock (e.midiStepRecord.mutex);
        e.midiStepRecord.hook = [safe] (int note) {
            if (safe != nullptr)
                safe->handleStepRecord (note);
        };
        e.midiStepRecord.enabled = false;
    }
    std::lock_guard lock (e.midiArpInput.mutex);
    e.midiArpInput.hook = [safe] (int note, bool on) {
        if (safe != nullptr)
            safe->handleArpInput (note, on);
    };
    e.midiArpInput.enabled = false;
}

void ScreenKeyboardFlyout::removeHooks()
{
    auto& e = *editor;
    e.onShowSampledKeysChanged = nullptr;
    e.onKeyboardPresetsChanged = nullptr;
    e.onKeyboardPresetImported = nullptr;
    {
        std::lock_guard lock (e.midiChordFill.mutex);
        e.midiChordFill.hook = nullptr;
        e.midiChordFill.active = false;
        e.midiChordFill.slot = 0;
        e.midiChordFill.heldNotes.clear();
        e.midiChordFill.collectedNotes.clear();
    }
    {
        std::lock_guard lock (e.midiStepRecord.mutex);
        e.midiStepRecord.hook = nullptr;
        e.midiStepRecord.enabled = false;
    }
    std::lock_guard lock (e.midiArpInput.mutex);
    e.midiArpInput.hook = nullptr;
    e.midiArpInput.enabled = false;
}

void ScreenKeyboardFlyout::teardown()
{
    if (tornDown)
        return;
    tornDown = true;

    if (editor != nullptr)
        storeKeyboardState();
    stopTimer();
    if (editor != nullptr)
    {
        removeHooks();
        editor->screenKeyboardSequenceRunning = false;
    }

    player.releaseAll();
    keyboard.releaseAllHeldNotes();
    keyboard.setLatchEnabled (false);
    keyboard.externalNotes.clear();
    keyboard.setSampledNotes (false, {});

    // Closing silences every live voice, whoever started it.
    silenceLiveVoices();
    if (editor != nullptr)
    {
        editor->liveHighlightedSampleIndex = -1;
        resetCardsPlayback();
    }
}

void ScreenKeyboardFlyout::silenceLiveVoices()
{
    if (editor == nullptr)
        return;
    std::lock_guard lock (editor->playbackEngine.source.mutex);
    editor->playbackEngine.source.clearVoicesLocked();
}

void ScreenKeyboardFlyout::resetCardsPlayback()
{
    const int mode = editor->playbackEngine.source.mode.load();
    for (int i = 0; i < (int) editor->cards.size(); ++i)
        if (auto* card = editor->sampleCardAt (i))
            card->setPlaybackState (mode, false);
}

void ScreenKeyboardFlyout::storeKeyboardState()
{
    if (editor == nullptr)
        return;
    auto& s = editor->screenKeyboardState;
    const auto p = captureKeyboardPreset();
    sharedFields (s) = sharedFields (p);
    s.showSampledKeys = sampledKeysSwitch.getToggleState();
    s.valid = true;
}

void ScreenKeyboardFlyout::syncFromPlayer()
{
    sequencePlayButton.setToggleState (player.isArpRunning(), juce::dontSendNotification);
    sequencePlayButton.setButtonText (player.isArpRunning() ? "Stop" : "Play");
    chordPlayButton.setToggleState (player.isChordRunning(), juce::dontSendNotification);
    chordPlayButton.setButtonText (player.isChordRunning() ? "Stop" : "Play");
    midiRecordButton.setToggleState (player.midiRecord, juce::dontSendNotification);

    const auto marks = player.markedNotes();
    keyboard.externalNotes.clearQuick();
    for (auto n : marks)
        if (n >= 0 && n < 128)
            keyboard.externalNotes.add (n);
    keyboard.repaint();
    stepLabel.setText (player.stepLabelText(), juce::dontSendNotification);
    if (editor != nullptr && ! tornDown)
        editor->screenKeyboardSequenceRunning = player.anyRunning();
}

void ScreenKeyboardFlyout::timerCallback()
{
    player.tick();
    syncFromPlayer();
}

void ScreenKeyboardFlyout::refreshSampledKeys()
{
    juce::Array<int> notes;
    if (sampledKeysSwitch.getToggleState() && editor != nullptr)
    {
        std::set<int> roots;
        for (const auto& s : editor->samples)
            if (s.includeInExport && s.rootNote >= 0 && s.rootNote <= 127)
                roots.insert (s.rootNote);
        for (auto r : roots)
            notes.add (r);
    }
    keyboard.setSampledNotes (sampledKeysSwitch.getToggleState(), notes);
}

void ScreenKeyboardFlyout::refreshChordFillHighlight()
{
    int highlighted = -1;
    if (midiFillButton.getToggleState() && editor != nullptr)
    {
        std::lock_guard lock (editor->midiChordFill.mutex);
        if (editor->midiChordFill.active)
            highlighted = juce::jlimit (0, 3, editor->midiChordFill.slot);
    }
    for (int i = 0; i < 4; ++i)
    {
        auto& box = chordSlotBoxes[(size_t) i];
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (i == highlighted ? 0xff4ec0e8 : 0xff55555a));
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (i == highlighted ? 0x66001e2e : 0x44000000));
        box.repaint();
    }
}

void ScreenKeyboardFlyout::updateMidiArpInputEnabled()
{
    if (editor == nullptr || tornDown)
        return;
    std::lock_guard lock (editor->midiArpInput.mutex);
    editor->midiArpInput.enabled = ! player.isSequencerMode() && latchButton.getToggleState();
}

void ScreenKeyboardFlyout::updateOctaveButtons()
{
    const int o = player.getOctaveOffset();
    octaveDownButton.setEnabled (o >= 0);
    octaveUpButton.setEnabled (o <= 0);
    octaveResetButton.setEnabled (o != 0);
}

void ScreenKeyboardFlyout::styleModeButtons()
{
    for (auto [button, active] : { std::pair<juce::TextButton*, bool> { &arpButton, ! player.isSequencerMode() },
                                   { &seqButton, player.isSequencerMode() } })
    {
        const auto bg = juce::Colour (active ? 0xff3a7bd5 : 0xff4e4e5a);
        const auto text = active ? white : juce::Colour (0xffd8d8e6);
        styleTextButton (*button, bg, bg, text, text);
        button->repaint();
    }
    midiRecordButton.setEnabled (player.isSequencerMode());
    midiRecordButton.setAlpha (player.isSequencerMode() ? 1.0f : 0.45f);
    stepLabel.setText (player.stepLabelText(), juce::dontSendNotification);
}

void ScreenKeyboardFlyout::setSequencerMode (bool sequencer)
{
    if (! player.setSequencerMode (sequencer))
        return;
    midiRecordButton.setToggleState (false, juce::dontSendNotification);
    if (editor != nullptr)
    {
        std::lock_guard lock (editor->midiStepRecord.mutex);
        editor->midiStepRecord.enabled = false;
    }
    styleModeButtons();
    syncFromPlayer();
    updateMidiArpInputEnabled();
    storeKeyboardState();
}

void ScreenKeyboardFlyout::setOctaveOffset (int offset)
{
    if (! player.setOctaveOffset (offset))
        return;
    syncFromPlayer();
    updateOctaveButtons();
    storeKeyboardState();
}

void ScreenKeyboardFlyout::allNotesOff()
{
    keyboard.releaseAllHeldNotes();
    latchButton.setToggleState (false, juce::dontSendNotification);
    keyboard.setLatchEnabled (false);
    player.allNotesOff();
    syncFromPlayer();
    updateMidiArpInputEnabled();
    if (editor != nullptr)
    {
        editor->liveHighlightedSampleIndex = -1;
        resetCardsPlayback();
    }
    storeKeyboardState();
}

void ScreenKeyboardFlyout::handleChordFill (int slot, int chordId)
{
    if (slot < 0 || slot > 3 || editor == nullptr)
        return;
    const int id = clampChordId (chordId);
    chordSlotBoxes[(size_t) slot].setSelectedId (id, juce::dontSendNotification);
    player.setChordSlot (slot, id);
    player.updateTimerInterval();
    storeKeyboardState();
    bool active = false;
    {
        std::lock_guard lock (editor->midiChordFill.mutex);
        active = editor->midiChordFill.active;
    }
    if (! active)
        midiFillButton.setToggleState (false, juce::dontSendNotification);
    refreshChordFillHighlight();
}

void ScreenKeyboardFlyout::handleStepRecord (int note)
{
    if (player.recordStep (note))
    {
        syncFromPlayer();
        storeKeyboardState();
    }
}

void ScreenKeyboardFlyout::handleArpInput (int note, bool noteOn)
{
    player.arpInput (note, noteOn, latchButton.getToggleState());
    syncFromPlayer();
}

//==============================================================================
KeyboardPreset ScreenKeyboardFlyout::captureKeyboardPreset() const
{
    KeyboardPreset p;
    p.name = keyboardPresetNameFrom (presetNameEditor.getText());
    p.c0 = chordSlotBoxes[0].getSelectedId();
    p.c1 = chordSlotBoxes[1].getSelectedId();
    p.c2 = chordSlotBoxes[2].getSelectedId();
    p.c3 = chordSlotBoxes[3].getSelectedId();
    p.speedId = chordSpeedBox.getSelectedId();
    p.arpSeq = player.getSteps();
    p.arpDiv = stepLengthBox.getSelectedId();
    p.arpMode = player.isSequencerMode() ? 1 : 2;
    p.latch = latchButton.getToggleState();
    p.octave = player.getOctaveOffset();
    p.rrPlay = rrButton.getToggleState();
    return p;
}

void ScreenKeyboardFlyout::setPlayerControls (const KeyboardPreset& p)
{
    const int ids[] = { p.c0, p.c1, p.c2, p.c3 };
    for (int i = 0; i < 4; ++i)
    {
        chordSlotBoxes[(size_t) i].setSelectedId (clampChordId (ids[i]), juce::dontSendNotification);
        player.setChordSlot (i, ids[i]);
    }
    chordSpeedBox.setSelectedId (juce::jlimit (1, 3, p.speedId), juce::dontSendNotification);
    player.setSteps (p.arpSeq);
    stepLengthBox.setSelectedId (juce::jlimit (1, 4, p.arpDiv), juce::dontSendNotification);
    player.setModeQuietly (p.arpMode != 2);
    latchButton.setToggleState (p.latch, juce::dontSendNotification);
    keyboard.setLatchEnabled (p.latch);
    player.setOctaveQuietly (p.octave);
    // The new periods go in without touching what sounds; a running player's
    // clock restarts once with its new period.
    player.setStepLengthQuietly (stepLengthBox.getSelectedId());
    player.setChordSpeed (chordSpeedBox.getSelectedId());
}

void ScreenKeyboardFlyout::applyKeyboardPreset (const KeyboardPreset& p)
{
    setPlayerControls (p);
    presetNameEditor.setText (p.name, juce::dontSendNotification);
    styleModeButtons();
    updateOctaveButtons();
    rrButton.setToggleState (p.rrPlay, juce::dontSendNotification);
    if (editor != nullptr)
    {
        editor->roundRobinPlay = p.rrPlay;
        editor->roundRobinToggle.setToggleState (p.rrPlay, juce::dontSendNotification);
    }
    syncFromPlayer();
    updateMidiArpInputEnabled();
    storeKeyboardState();
}

KeyboardPreset ScreenKeyboardFlyout::keyboardPresetAt (int index) const
{
    if (editor == nullptr || index < 0 || index >= (int) editor->keyboardPresets.size())
        return {};
    return editor->keyboardPresets[(size_t) index];
}

void ScreenKeyboardFlyout::fillKeyboardPresetSelector()
{
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItem ("(none)", 1);
    if (editor == nullptr)
        return;
    const auto& presets = editor->keyboardPresets;
    for (size_t i = 0; i < presets.size(); ++i)
        presetBox.addItem (presets[i].name, (int) i + 2);

    int id = 1;
    if (! presets.empty())
    {
        const int last = editor->keyboardPresetLastSelectedListIndex;
        id = 2;
        if (last >= 0 && last < (int) presets.size())
            id = last + 2;
        else
            for (size_t i = 0; i < presets.size(); ++i)
                if (presets[i].name == "melancholia")
                {
                    id = (int) i + 2;
                    break;
                }
    }
    presetBox.setSelectedId (id, juce::dontSendNotification);
}

void ScreenKeyboardFlyout::presetSelected()
{
    const int id = presetBox.getSelectedId();
    if (id < 2 || editor == nullptr)
        return;
    const int index = id - 2;
    if (index >= (int) editor->keyboardPresets.size())
    {
        applyKeyboardPreset (keyboardPresetAt (index));
        return;
    }
    // The save may bring in another window's presets: the chosen one is taken first.
    const auto chosen = editor->keyboardPresets[(size_t) index];
    editor->keyboardPresetLastSelectedListIndex = index;
    editor->saveKeyboardPresetLibrary();
    applyKeyboardPreset (chosen);
}

void ScreenKeyboardFlyout::savePreset()
{
    if (editor == nullptr)
        return;
    auto& presets = editor->keyboardPresets;
    auto p = captureKeyboardPreset();
    if (p.name.isEmpty())
    {
        p.name = "Keyboard Preset";
        for (int n = 1; n <= 99999; ++n)
        {
            const auto candidate = "Keyboard Preset " + juce::String (n);
            if (std::none_of (presets.begin(), presets.end(), [&] (const KeyboardPreset& q) { return q.name == candidate; }))
            {
                p.name = candidate;
                break;
            }
        }
    }
    p.c0 = juce::jlimit (1, 8000, p.c0);
    p.c1 = juce::jlimit (1, 8000, p.c1);
    p.c2 = juce::jlimit (1, 8000, p.c2);
    p.c3 = juce::jlimit (1, 8000, p.c3);
    p.speedId = juce::jlimit (1, 3, p.speedId);
    if (presets.size() >= 40)
        presets.erase (presets.begin());
    presets.push_back (p);
    editor->keyboardPresetLastSelectedListIndex = (int) presets.size() - 1;
    if (editor->onKeyboardPresetsChanged)
        editor->onKeyboardPresetsChanged();
    editor->saveKeyboardPresetLibrary();
    if (const auto saved = editor->keyboardPresetLastSelectedListIndex; saved >= 0)
        presetBox.setSelectedId (saved + 2, juce::dontSendNotification);
    presetNameEditor.setText (p.name, juce::dontSendNotification);
}

void ScreenKeyboardFlyout::deletePreset()
{
    const int id = presetBox.getSelectedId();
    if (id < 2 || editor == nullptr)
        return;
    auto& presets = editor->keyboardPresets;
    const int index = id - 2;
    if (index >= (int) presets.size())
        return;
    presets.erase (presets.begin() + index);
    auto& last = editor->keyboardPresetLastSelectedListIndex;
    const int count = (int) presets.size();
    if (count == 0)
        last = -1;
    else if (last == index)
        last = std::min (index, count - 1);
    else if (last > index)
        --last;
    if (last >= count)
        last = -1;
    if (editor->onKeyboardPresetsChanged)
        editor->onKeyboardPresetsChanged();
    editor->saveKeyboardPresetLibrary();
}

void ScreenKeyboardFlyout::exportPreset()
{
    if (editor == nullptr)
        return;
    const int id = presetBox.getSelectedId();
    auto p = id >= 2 ? keyboardPresetAt (id - 2) : captureKeyboardPreset();
    if (p.name.isEmpty())
        p.name = "Keyboard Preset";
    editor->launchKeyboardPresetExport (p);
}

//==============================================================================
void ScreenKeyboardFlyout::paint (juce::Graphics& g)
{
    const int W = getWidth();
    g.setColour (juce::Colour (0x33ffffff));
    for (auto y : rowLines)
        g.drawLine (12.0f, (float) y + 0.5f, (float) (W - 12), (float) y + 0.5f, 1.0f);
    g.setColour (juce::Colour (0x22ffffff));
    for (const auto& r : separators)
        g.fillRect (r);
}

void ScreenKeyboardFlyout::resized()
{
    const int W = getWidth(), H = getHeight();
    const int R = W - std::min (W - 24, 70);
    const int labelWidth = std::min (R - 24, 96);
    const int start = labelWidth + 22;
    const int right = R - 12;
    separators.clear();
    rowLines = { 53, 101, 149 };

    // Row 1: mode, step player, record, round robin, latch, all notes off, sampled keys.
    // A null component is a separator; gap is the space after a control.
    struct Item
    {
        juce::Component* c;
        int width = 0, gap = 0;
    };
    auto placeItems = [] (RowPlacer& row, std::initializer_list<Item> items) {
        for (const auto& item : items)
        {
            if (item.c == nullptr)
            {
                row.separator();
                continue;
            }
            row.place (*item.c, item.width);
            row.gap (item.gap);
        }
    };

    RowPlacer row1 { 12, 14, right, separators };
    placeItems (row1, { { &modeLabel, labelWidth, 10 }, { &arpButton, 50 }, { &seqButton, 50 }, { nullptr },
                        { &stepLengthBox, 72, 6 }, { &sequencePlayButton, 56, 6 }, { &clearButton, 60 }, { nullptr },
                        { &stepLabel, 70, 6 }, { &midiRecordButton, 112 }, { nullptr }, { &rrButton, 44, 6 },
                        { &latchButton, 56, 6 }, { &allNotesOffButton, 84, 6 } });
    if (const int rest = row1.available(); rest > 38)
    {
        row1.place (sampledKeysSwitch, 34);
        row1.gap (4);
        row1.place (sampledKeysLabel, std::min (rest - 38, 118));
    }
    else
    {
        sampledKeysSwitch.setBounds ({});
        sampledKeysLabel.setBounds ({});
    }

    // Row 2: the chord loop and the octave.
    chordLabel.setBounds (12, 62, labelWidth, 32);
    RowPlacer row2 { start, 62, right, separators };
    placeItems (row2, { { &resetButton, 44, 6 }, { &chordSlotBoxes[0], 74, 6 }, { &chordSlotBoxes[1], 74, 6 },
                        { &chordSlotBoxes[2], 74, 6 }, { &chordSlotBoxes[3], 74 }, { nullptr }, { &chordSpeedBox, 64, 6 },
                        { &chordPlayButton, 56 }, { nullptr }, { &octaveDownButton, 34, 3 }, { &octaveResetButton, 30, 3 },
                        { &octaveUpButton, 34 }, { nullptr } });
    row2.place (midiFillButton, row2.available());

    // Row 3: the library, right-aligned buttons.
    libraryLabel.setBounds (12, 110, labelWidth, 32);
    int x = right;
    auto placeLeft = [&] (juce::Component& c, int w) {
        w = std::min (w, std::max (0, x - start));
        x -= w;
        c.setBounds (x, 110, w, 32);
    };
    auto separatorLeft = [&] {
        const int g = std::min (14, std::max (0, x - start));
        x -= g;
        separators.push_back ({ x + 7, 116, 1, 20 });
    };
    placeLeft (importButton, 64);
    x -= std::min (4, std::max (0, x - start));
    placeLeft (exportButton, 64);
    separatorLeft();
    placeLeft (deleteButton, 56);
    x -= std::min (4, std::max (0, x - start));
    placeLeft (loadButton, 56);
    x -= std::min (4, std::max (0, x - start));
    placeLeft (saveButton, 56);
    separatorLeft();
    const int rest = std::max (0, x - start);
    const int selectorWidth = std::min (rest, 170);
    presetBox.setBounds (start, 110, selectorWidth, 32);
    const int nameX = start + selectorWidth + std::min (6, rest - selectorWidth);
    presetNameEditor.setBounds (nameX, 110, std::max (0, x - nameX), 32);

    if (H > 168)
        keyboard.setBounds (12, 158, W - 24, H - 168);
    else
        keyboard.setBounds ({});

    placePlayHintRing();

    hideButton.setBounds (W - 68, 19, 26, 22);
    closeButton.setBounds (W - 38, 19, 26, 22);
    hideButton.toFront (false);
    closeButton.toFront (false);
}

void ScreenKeyboardFlyout::placePlayHintRing()
{
    if (playHint == 1 || playHint == 2)
    {
        softPlayHintRing.setBounds ((playHint == 1 ? sequencePlayButton : chordPlayButton).getBounds());
        softPlayHintRing.setVisible (true);
        softPlayHintRing.toFront (false);
    }
    else
    {
        softPlayHintRing.setVisible (false);
    }
}

//==============================================================================
ScreenKeyboardCallOutBox::ScreenKeyboardCallOutBox (ScreenKeyboardFlyout& content, juce::Rectangle<int> area,
                                                    MainComponent& parent, ScreenKeyboardCallOutRecord& r)
    : juce::CallOutBox (content, area, &parent), record (&r)
{
}

ScreenKeyboardCallOutBox::~ScreenKeyboardCallOutBox() = default;

void ScreenKeyboardCallOutBox::handleCommandMessage (int commandId)
{
    if (commandId != screenKeyboardDismissCommandId)
        return;

    auto* r = std::exchange (record, nullptr);
    exitModalState (0);
    setVisible (false);
    if (r == nullptr)
        return;
    if (r->flyout != nullptr)
        r->flyout->teardown();

    // Deleted on a later turn: this box is still inside its own message handler.
    auto* owner = dynamic_cast<MainComponent*> (getParentComponent());
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (owner), r] {
        if (safe == nullptr)
            return;
        auto& records = safe->screenKeyboardCallOutRecords;
        // Its content, torn down, waits for the next call-out.
        if (r->flyout != nullptr && r->flyout->isTornDown() && ! hasSpareScreenKeyboardContent (*safe))
        {
            r->box.reset();
            keepSpareScreenKeyboardContent (*safe, std::move (r->flyout));
        }
        records.erase (std::remove_if (records.begin(), records.end(), [r] (const auto& p) { return p.get() == r; }),
                       records.end());
    });
}
