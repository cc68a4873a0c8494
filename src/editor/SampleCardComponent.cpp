// Sample card: construction, audition state, tour areas, text scale, theme
// colours, button styles and the lock button. Handlers, layout and refreshes
// live in the SampleCard*.cpp files beside this one.
#include "editor/SampleCardComponent.h"

#include "looks/ThemePalette.h"
#include "editor/SampleCardLookAndFeels.h"

#include <algorithm>
#include <map>
#include <utility>

namespace
{
const juce::String rootTooltip =
    "The root note is read from the embedded metadata first (e.g. AIFF INST or WAV smpl). If missing, Brindlex parses "
    "the file name (e.g. \"...C3...\", \"..._60...\").\n"
    "If neither yields a note, type a value here (e.g. C3, F#4, MIDI 0-127) or assign via live preview.\n"
    "In the list on the left, detected notes appear after the name; cards without a root sort to the end.";

const juce::String lockTooltip = "Lock this sample's loop. Locked samples keep their result when you switch algorithms "
                                 "or run Find loop / Apply to all on others.";

// Leaves a label alone when its font already fits, so that setting the same text scale again does
// not make every label update itself.
void setFontIfDifferent (juce::Label& label, const juce::Font& font)
{
    if (label.getFont() != font)
        label.setFont (font);
}

// An empty rectangle does not count in a JUCE union, so an area can start as {} and grow: {} with
// (10, 5, 40, 20) gives (10, 5, 40, 20), not a rectangle stretched to the origin.
juce::Rectangle<int> unite (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    return a.getUnion (b);
}
} // namespace

//==============================================================================
void LoopResultLockButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool locked = getToggleState();
    const bool dark = darkThemeEnabled;
    // The half-pixel inset keeps the 1-pixel outline inside the button: a width of 24 gives edges
    // at 0.5 and 23.5. The lower limit of 0 stops a button narrower than a pixel from getting a
    // negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 1.0f, 0.0f));
    // The radius follows the height up to a limit: an inner height of 15 gives 5.25, and from 20
    // upwards it stays at 7.
    const float corner = juce::jmin (7.0f, 0.35f * r.getHeight());

    // The locked colours are the same in both themes; only the unlocked ones follow the theme.
    juce::Colour fill = locked ? juce::Colour (0xffea580c) : (dark ? themeEntry (4) : juce::Colour (0xffe8e8ec));
    if (down)
        fill = fill.brighter (0.08f);
    else if (highlighted)
        fill = fill.brighter (0.05f);
    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);

    g.setColour (locked ? juce::Colour (0xffc2410c) : (dark ? themeEntry (8) : juce::Colour (0xffc8c8d0)));
    g.drawRoundedRectangle (r, corner, 1.0f);

    const juce::Colour glyph = locked ? juce::Colours::white : (dark ? themeEntry (11) : juce::Colour (0xff4a4a52));
    // The whole padlock is measured in U, so it scales with the button and stays centred. A 24 by
    // 24 button has an inner side of 23, which makes U 13.34 and puts the glyph's left edge at 12
    // - 6.67 = 5.33.
    const float U = 0.58f * juce::jmin (r.getWidth(), r.getHeight());
    const float ox = r.getCentreX() - U / 2.0f, oy = r.getCentreY() - U / 2.0f;

    g.setColour (glyph);
    g.fillRoundedRectangle (ox + 0.2f * U, oy + 0.48f * U, 0.6f * U, 0.42f * U, 0.1f * U);

    // The keyhole is painted in the button's fill colour over the lock's body, so it looks cut
    // out. It has to come after the body and use the brightened fill of a hovered or pressed
    // button.
    g.setColour (fill);
    g.fillEllipse (ox + 0.5f * U - 0.09f * U, oy + 0.6f * U - 0.09f * U, 0.18f * U, 0.18f * U);
    g.fillRoundedRectangle (ox + 0.5f * U - 0.0405f * U, oy + 0.6f * U, 0.081f * U, 0.18f * U, 0.018f * U);

    // The left leg starts at 0.52 U, a little below the body's top edge at 0.48 U, so that no gap
    // shows between them.
    juce::Path shackle;
    shackle.startNewSubPath (ox + 0.32f * U, oy + 0.52f * U);
    if (locked)
    {
        shackle.lineTo (ox + 0.32f * U, oy + 0.3f * U);
        shackle.cubicTo (ox + 0.32f * U, oy + 0.13f * U, ox + 0.68f * U, oy + 0.13f * U, ox + 0.68f * U, oy + 0.3f * U);
        shackle.lineTo (ox + 0.68f * U, oy + 0.52f * U);
    }
    else
    {
        // The open shackle has no right leg: its curve ends in the air at 0.74 U across and 0.2 U
        // down, clear of the body.
        shackle.lineTo (ox + 0.32f * U, oy + 0.28f * U);
        shackle.cubicTo (ox + 0.32f * U, oy + 0.12f * U, ox + 0.58f * U, oy + 0.1f * U, ox + 0.74f * U, oy + 0.2f * U);
    }
    g.setColour (glyph);
    // The line width has a floor of 1.7 pixels, which takes over once U falls below about 13.1, so
    // the shackle stays readable on small buttons.
    g.strokePath (shackle, juce::PathStrokeType (juce::jmax (0.13f * U, 1.7f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

//==============================================================================
SampleCardComponent::SampleCardComponent (SampleModel& s, LoopEngine& loops, PlaybackEngine& playback)
    : sample (&s), loopEngine (loops), playbackEngine (playback)
{
    // While this is set, setColourOf only records colours. They reach the controls in one pass at
    // applyCollectedColours near the end, so nothing before that call may rely on reading a
    // control's colour back.
    collectingColours = true;
    appliedColours.reserve (160);
    // The children are given pointers to looks the card does not own, and the destructor takes
    // them away again.
    auto& looks = cardLookAndFeels();
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    setUpLabel (exportNameLabel, juce::Justification::centredLeft, 13.0f, true, 0xff1b1b1d);
    exportNameLabel.setLookAndFeel (&looks.label);
    addAndMakeVisible (exportNameLabel);

    exportToggle.setClickingTogglesState (true);
    exportToggle.setToggleState (s.includeInExport, juce::dontSendNotification);
    setColourOf (exportToggle, juce::ToggleButton::textColourId, juce::Colour (0xff232329));
    setColourOf (exportToggle, juce::ToggleButton::tickColourId, juce::Colour (0xff1c5fa8));
    setColourOf (exportToggle, juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff686870));
    exportToggle.onClick = [this] { exportToggleClicked(); };
    addAndMakeVisible (exportToggle);

    setUpLabel (infoLabel, juce::Justification::centredLeft, 12.0f, false, 0xff1b1b1d);
    addAndMakeVisible (infoLabel);
    exportNameLabel.setMinimumHorizontalScale (1.0f);
    infoLabel.setMinimumHorizontalScale (1.0f);

    rootLabel.setText ("Root", juce::dontSendNotification);
    setUpLabel (rootLabel, juce::Justification::centredLeft, 10.0f, false, 0xff8a8985);
    addAndMakeVisible (rootLabel);
    rootLabel.setMinimumHorizontalScale (1.0f);
    rootEditor.setFont (juce::Font (11.0f));
    rootEditor.setTextToShowWhenEmpty ("c3, F#4, or 60", juce::Colour (0xff6b6b72));
    rootEditor.addListener (this);
    // Losing focus commits the typed text unless ignoreRootFocusLoss is set. The exchange clears
    // the flag as it reads it, so one setting skips one focus loss and the next one commits again.
    rootEditor.onFocusLost = [this]
    {
        if (! std::exchange (ignoreRootFocusLoss, false))
            commitRootNoteText();
    };
    addAndMakeVisible (rootEditor);
    rootLabel.setTooltip (rootTooltip);
    rootEditor.setTooltip (rootTooltip);

    snapshotLabel.setText ("Snapshot", juce::dontSendNotification);
    setUpLabel (snapshotLabel, juce::Justification::centredRight, 11.0f, true, 0xff1b1b1d);
    seamlessLabel.setText ("Seamless Match", juce::dontSendNotification);
    setUpLabel (seamlessLabel, juce::Justification::centredLeft, 11.0f, false, 0xff6b6b72);
    seamlessValueLabel.setText ("--", juce::dontSendNotification);
    setUpLabel (seamlessValueLabel, juce::Justification::centredRight, 12.0f, true, 0xff6b6b72);
    addAndMakeVisible (snapshotLabel);
    addAndMakeVisible (seamlessLabel);
    addAndMakeVisible (seamlessValueLabel);
    snapshotLabel.setMinimumHorizontalScale (1.0f);

    addAndMakeVisible (waveform);

    lockButton = std::make_unique<LoopResultLockButton>();
    lockButton->setClickingTogglesState (true);
    lockButton->setTooltip (lockTooltip);
    lockButton->onClick = [this] { lockClicked(); };
    addAndMakeVisible (*lockButton);

    findLoopButton.setButtonText ("Find loop");
    applyToAllButton.setButtonText ("Apply to all");
    applyHelixButton.setButtonText ("Apply Helix");
    styleCardButton (findLoopButton);
    styleCardButton (applyToAllButton);
    setButtonColours (applyHelixButton, juce::Colour (0xffea580c), juce::Colour (0xffc2410c), juce::Colours::white);
    findLoopButton.setLookAndFeel (&looks.sized12);
    applyToAllButton.setLookAndFeel (&looks.sized12);
    applyHelixButton.setLookAndFeel (&looks.helixCallToAction);
    findLoopButton.onClick = [this] { findLoopClicked(); };
    applyToAllButton.onClick = [this] { if (onApplyToAll) onApplyToAll (*this); };
    applyHelixButton.onClick = [this] { if (onApplyHelix) onApplyHelix (*this); };
    addAndMakeVisible (findLoopButton);
    addAndMakeVisible (applyToAllButton);
    // Added hidden, unlike the controls around it; showSample makes the same exception when a card
    // is reused.
    addChildComponent (applyHelixButton);

    const std::array<std::pair<juce::TextButton*, PlaybackMode>, 3> playButtons {
        { { &playFullButton, PlaybackMode::Full }, { &playFromStartButton, PlaybackMode::FromStart },
          { &playLoopButton, PlaybackMode::Loop } }
    };
    playFullButton.setButtonText ("Play");
    playFromStartButton.setButtonText ("Start");
    playLoopButton.setButtonText ("Loop");
    // The lambda below copies the pair's parts under new names, because C++17 does not let a
    // lambda capture a structured binding directly.
    for (auto [button, mode] : playButtons)
    {
        styleCardButton (*button);
        button->setLookAndFeel (&looks.sized12);
        button->onClick = [this, b = button, m = mode] { playClicked (*b, m); };
        addAndMakeVisible (*button);
    }

    for (size_t i = 0; i < snapshotSlotButtons.size(); ++i)
    {
        auto& slot = snapshotSlotButtons[i];
        styleCardButton (slot);
        // The text counts from 1 but the handler gets the index from 0: the slot marked 1 calls
        // snapshotSlotClicked (0).
        slot.setButtonText (juce::String ((int) i + 1));
        slot.setLookAndFeel (&looks.sized10);
        slot.onClick = [this, i] { snapshotSlotClicked ((int) i); };
        addAndMakeVisible (slot);
    }
    styleCardButton (snapshotResetButton);
    snapshotResetButton.setLookAndFeel (&looks.sized11a);
    snapshotResetButton.onClick = [this] { snapshotResetClicked(); };
    styleCardButton (moveBothToggle);
    moveBothToggle.setLookAndFeel (&looks.sized11a);
    moveBothToggle.setClickingTogglesState (true);
    moveBothToggle.setToggleState (false, juce::dontSendNotification);
    setColourOf (moveBothToggle, juce::TextButton::buttonOnColourId, juce::Colour (cardLightColours::accent));
    setColourOf (moveBothToggle, juce::TextButton::textColourOnId, juce::Colours::white);
    moveBothToggle.onClick = [this] { waveform.moveWholeLoop = moveBothToggle.getToggleState(); };
    addAndMakeVisible (snapshotResetButton);
    addAndMakeVisible (moveBothToggle);

    // Shared setup of the crossfade, Helix and zoom sliders. The value handler is attached after
    // the range is set, so giving the slider its range cannot run it.
    const auto setUpSlider = [&] (juce::Slider& slider, juce::Label& label, const juce::String& text, double low,
                                  double high, std::function<void()> handler)
    {
        label.setText (text, juce::dontSendNotification);
        setUpLabel (label, juce::Justification::centredLeft, 11.0f, false, 0xff8a8985);
        label.setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (label);
        slider.setRange (low, high, 1.0);
        setSliderColours (slider);
        slider.setLookAndFeel (&looks.slider);
        slider.onValueChange = std::move (handler);
        addAndMakeVisible (slider);
        // With the wheel turned off, scrolling over the slider goes on to the parent component
        // instead of changing the value.
        slider.setScrollWheelEnabled (false);
    };
    setUpSlider (crossfadeSlider, crossfadeLabel, "Crossfade", 0.0, 100.0, [this] { crossfadeChanged(); });
    setUpLabel (crossfadeValueLabel, juce::Justification::centredLeft, 11.0f, false, 0xff5a5955);
    addAndMakeVisible (crossfadeValueLabel);
    setUpSlider (helixAmountSlider, helixAmountLabel, "Helix amount", 0.0, 100.0, [this] { helixAmountChanged(); });
    setUpLabel (helixAmountValueLabel, juce::Justification::centredLeft, 11.0f, false, 0xff5a5955);
    addAndMakeVisible (helixAmountValueLabel);
    setUpSlider (zoomSlider, zoomLabel, "Zoom", 1.0, 40.0, [this]
    {
        waveform.zoom = juce::jlimit (1.0f, 40.0f, (float) zoomSlider.getValue());
        waveform.repaint();
    });

    styleCardButton (trimToggleButton);
    trimToggleButton.setButtonText ("v Trim");
    trimToggleButton.onClick = [this] { if (onTrimPanelToggle) onTrimPanelToggle(); };
    addAndMakeVisible (trimToggleButton);
    trimToggleButton.setLookAndFeel (&looks.sized12);

    const std::array<const char*, 4> curveTexts { "Eq.", "Sm.", "Late", "Lin." };
    for (size_t i = 0; i < curveButtons.size(); ++i)
    {
        auto& b = curveButtons[i];
        setColourOf (b, juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        setColourOf (b, juce::TextButton::buttonOnColourId, juce::Colour (0xfffaf9f7));
        setColourOf (b, juce::TextButton::textColourOffId, juce::Colour (0xff8a8985));
        setColourOf (b, juce::TextButton::textColourOnId, juce::Colour (0xff1a1a18));
        // A click does not flip the button's own state; it only tells curveClicked which index was
        // chosen.
        b.setClickingTogglesState (false);
        b.setButtonText (curveTexts[i]);
        b.onClick = [this, i] { curveClicked ((int) i); };
        addAndMakeVisible (b);
        b.setLookAndFeel (&looks.sized11b);
    }

    // Builds the start side and then the end side with the same code. The handlers capture
    // startSide by value, since the loop variable is gone by the time they run.
    for (bool startSide : { true, false })
    {
        auto& label = startSide ? startTrimLabel : endTrimLabel;
        label.setText (startSide ? "Start trim" : "End trim", juce::dontSendNotification);
        label.setFont (juce::Font (11.0f));
        setColourOf (label, juce::Label::textColourId, juce::Colour (0xff8a8985));
        addAndMakeVisible (label);

        auto& slider = startSide ? startTrimSlider : endTrimSlider;
        slider.setRange (0.0, 20000.0, 1.0);
        setSliderColours (slider);
        slider.setLookAndFeel (&looks.slider);
        slider.onValueChange = [this, startSide] { trimSliderChanged (startSide); };
        addAndMakeVisible (slider);
        slider.setScrollWheelEnabled (false);

        auto& value = startSide ? startTrimValueLabel : endTrimValueLabel;
        value.setText ("0", juce::dontSendNotification);
        setUpLabel (value, juce::Justification::centred, 11.0f, false, 0xff666666);
        addAndMakeVisible (value);

        auto& batch = startSide ? startBatchAllButton : endBatchAllButton;
        batch.setButtonText ("Batch");
        batch.setClickingTogglesState (true);
        styleCardButton (batch);
        setColourOf (batch, juce::TextButton::buttonOnColourId, juce::Colour (cardLightColours::accent));
        setColourOf (batch, juce::TextButton::textColourOnId, juce::Colours::white);
        // The captured reference is bound to a member button, not to the loop's local name, so it
        // stays valid after the loop ends.
        batch.onClick = [this, startSide, &batch]
        {
            // The callback is picked and tested at click time, so the card's owner may set it
            // after construction or leave it empty.
            auto& callback = startSide ? onStartTrimBatchChanged : onEndTrimBatchChanged;
            if (callback)
                callback (*this, batch.getToggleState());
        };
        addAndMakeVisible (batch);
        batch.setLookAndFeel (&looks.sized11b);

        for (bool fade : { false, true })
        {
            auto& b = startSide ? (fade ? startFadeButton : startCutButton) : (fade ? endFadeButton : endCutButton);
            styleCardButton (b);
            b.onClick = [this, startSide, fade] { trimModeClicked (startSide, fade); };
            addAndMakeVisible (b);
            b.setLookAndFeel (&looks.sized11b);
        }

        auto& apply = startSide ? startApplyButton : endApplyButton;
        styleCardButton (apply);
        // Replaces two of the colours styleCardButton has just recorded. Both writes share one key
        // and the later one counts, so this has to follow the general style.
        setColourOf (apply, juce::TextButton::buttonColourId, juce::Colour (0xff1b1b1d));
        setColourOf (apply, juce::TextButton::textColourOffId, juce::Colours::white);
        apply.onClick = [this, startSide] { trimApplyClicked (startSide); };
        addAndMakeVisible (apply);
        apply.setLookAndFeel (&looks.sized11b);
    }

    const auto setUpNudge = [this, &looks] (juce::TextButton& button, int startDelta, int endDelta)
    {
        styleCardButton (button);
        button.setLookAndFeel (&looks.sized11b);
        button.onClick = [this, startDelta, endDelta]
        {
            if (onNudgeLoop)
                onNudgeLoop (*this, startDelta, endDelta);
        };
        addAndMakeVisible (button);
    };
    // Each pair holds the change to the loop start and to the loop end. The first four move the
    // start by -1, 1, -5 and 5, the last four move the end likewise, so index 6 means an end
    // change of -5. There must be a pair for every entry of nudgeButtons.
    const std::array<std::pair<int, int>, 8> deltas { { { -1, 0 }, { 1, 0 }, { -5, 0 }, { 5, 0 }, { 0, -1 }, { 0, 1 }, { 0, -5 }, { 0, 5 } } };
    for (size_t i = 0; i < nudgeButtons.size(); ++i)
        setUpNudge (nudgeButtons[i], deltas[i].first, deltas[i].second);

    for (auto* label : { &infoLabel, &rootLabel, &snapshotLabel, &seamlessLabel, &seamlessValueLabel, &crossfadeLabel,
                         &crossfadeValueLabel, &helixAmountLabel, &helixAmountValueLabel, &zoomLabel, &startTrimLabel,
                         &endTrimLabel, &startTrimValueLabel, &endTrimValueLabel })
        label->setLookAndFeel (&looks.label);

    waveform.onLoopDragStarting = [this] { beginEditGesture(); };
    waveform.onLoopPointsDragged = [this] { waveformDragged(); };
    waveform.onRegionDragEnded = [this] { if (onWavetableRegionChanged) onWavetableRegionChanged (*this); };
    waveform.onLoopDragEnded = [this] { waveformDragEnded(); };

    waveform.setSample (sample);
    waveform.moveWholeLoop = moveBothToggle.getToggleState();

    // These styles depend on the sample, so they come after the general ones and replace them
    // while colours are still being recorded. The single pass that follows ends the recording, and
    // the refresh from the model then sets its colours directly.
    styleSnapshotRow();
    styleTrimModeButtons();
    applyCollectedColours();

    refreshFromModel();
}

SampleCardComponent::~SampleCardComponent()
{
    // The timer and the pending update are stopped first, so that neither calls into a card being
    // taken apart. The child components are destroyed only after this body, so the card leaves the
    // root box's listeners, and the children let go of the looks, while all of them still exist.
    stopTimer();
    cancelPendingUpdate();
    rootEditor.removeListener (this);
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

bool SampleCardComponent::isAtRest() const
{
    // The focus and mouse tests include the child components. A root box keeps its editor once it
    // is built, so a card whose box was ever clicked or tabbed into does not count as at rest,
    // even after the focus has moved elsewhere.
    return ! hasKeyboardFocus (true) && ! isMouseButtonDown (true) && ! rootEditor.hasEditor() && ! editGestureActive
        && waveform.getDragMode() == WaveformComponent::DragMode::none;
}

void SampleCardComponent::parkWhileSetIsReplaced()
{
    // The timer and the pending update would run against a sample that is about to be replaced.
    // The sample pointer itself is left as it is, so showSample has to supply the new one before
    // the card is used again.
    stopTimer();
    cancelPendingUpdate();
    previewRebuildPending = false;
}

void SampleCardComponent::showSample (SampleModel& s)
{
    // Gives an existing card another sample. Waiting work goes first because it belongs to the old
    // sample; then the gesture, focus, playback and highlight states return to their idle values.
    // The control values and colours are not read from the new sample here, so a refresh has to
    // follow.
    parkWhileSetIsReplaced();
    sample = &s;
    editGestureActive = false;
    ignoreRootFocusLoss = false;
    playing = false;
    playbackMode = 0;
    focusFlashTicks = 0;
    liveNoteHighlight = false;
    // Set without notification, so the batch callbacks do not report a change the user did not
    // make.
    for (auto* toggle : { &moveBothToggle, &startBatchAllButton, &endBatchAllButton })
        toggle->setToggleState (false, juce::dontSendNotification);
    // The layout leaves some controls it has no room for shown but empty,
    // others hidden, depending on what the card showed before: every control
    // starts shown, as the constructor adds them, so the layout ends as it
    // does on a new card.
    for (auto* child : getChildren())
        child->setVisible (child != &applyHelixButton);
    waveform.zoom = 1.0f;
    waveform.playheadSample = 0.0;
    waveform.setSample (sample);
}

//==============================================================================
void SampleCardComponent::setPlaybackState (int mode, bool isPlaying)
{
    // Mode 1 is the whole sample, 2 from the start and 3 the loop; 0 means none. Both members are
    // stored before the buttons are styled, because stylePlayModeButton reads them.
    playbackMode = mode;
    playing = isPlaying;

    stylePlayModeButton (playFullButton, 1);
    stylePlayModeButton (playFromStartButton, 2);
    stylePlayModeButton (playLoopButton, 3);

    if (playing && playbackMode != 0)
    {
        // The timer starts before the sample is compared, so it runs even if the playback source
        // holds another sample at this moment. In that case the playhead is left as it was.
        startTimer (25);

        const SampleModel* current = nullptr;
        {
            // The source's fields are read under its mutex, and each lock covers only the copy, so
            // no drawing or comparing holds the source up. The copied pointer is compared but not
            // followed.
            std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
            current = playbackEngine.source.previewSample;
        }
        if (current != sample)
            return;

        double position = 0.0;
        {
            std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
            position = playbackEngine.source.position;
        }
        // The playhead is kept on a whole sample: position 1234.6 becomes 1235.
        waveform.playheadSample = (double) std::llround (position);
        waveform.playheadVisible = true;
        waveform.repaint();
        return;
    }

    // Reached when playback has stopped and also for mode 0, whatever isPlaying says.
    stopTimer();
    waveform.playheadVisible = false;
    waveform.repaint();
}

void SampleCardComponent::setTrimPanelVisible (bool shouldShow)
{
    // Stores the wish and changes the button's text, but does not lay the card out; showing or
    // hiding the panel's controls is a separate step.
    trimPanelVisible = shouldShow;
    const juce::String text = shouldShow ? "^ Trim" : "v Trim";
    if (trimToggleButton.getButtonText() != text)
        trimToggleButton.setButtonText (text);
}

//==============================================================================
juce::Rectangle<int> SampleCardComponent::getWaveformLoopBoundsIn (juce::Component& target) const
{
    // The loop region is given in the waveform's own coordinates, so the conversion starts from
    // the waveform and not from the card as in the methods below.
    return target.getLocalArea (&waveform, waveform.getLoopRegionBounds());
}

juce::Rectangle<int> SampleCardComponent::getPlayButtonsBoundsIn (juce::Component& target) const
{
    // A hidden card gives an empty rectangle, so the caller must treat an empty result as nothing
    // to point at. The other area methods below do the same.
    if (! isVisible())
        return {};
    juce::Rectangle<int> area;
    for (auto* b : { &playFullButton, &playFromStartButton, &playLoopButton })
        if (b->isVisible())
            area = unite (area, target.getLocalArea (this, b->getBounds()));
    return area;
}

juce::Rectangle<int> SampleCardComponent::getTrimPanelBoundsIn (juce::Component& target) const
{
    if (! isVisible())
        return {};
    juce::Rectangle<int> area;
    // The two panels are stored rectangles and not components, so their size stands in for a
    // visibility test. If both are empty, the result is empty too.
    if (trimPanelBounds.getWidth() >= 1 && trimPanelBounds.getHeight() >= 1)
        area = target.getLocalArea (this, trimPanelBounds);
    if (nudgePanelBounds.getWidth() > 0 && nudgePanelBounds.getHeight() > 0)
        area = unite (area, target.getLocalArea (this, nudgePanelBounds));
    return area;
}

juce::Rectangle<int> SampleCardComponent::getSnapshotControlsBoundsIn (juce::Component& target) const
{
    if (! isVisible())
        return {};
    juce::Rectangle<int> area;
    std::vector<const juce::Component*> parts { &exportToggle, &exportNameLabel, &moveBothToggle, &snapshotLabel };
    for (auto& slot : snapshotSlotButtons)
        parts.push_back (&slot);
    parts.push_back (&snapshotResetButton);
    for (auto* c : parts)
        if (c->isVisible())
            area = unite (area, target.getLocalArea (this, c->getBounds()));
    return area;
}

juce::Rectangle<int> SampleCardComponent::getRootNoteBoundsIn (juce::Component& target) const
{
    if (! isVisible())
        return {};
    return unite (target.getLocalArea (this, rootLabel.getBounds()), target.getLocalArea (this, rootEditor.getBounds()));
}

juce::Rectangle<int> SampleCardComponent::getLoopActionBoundsIn (juce::Component& target) const
{
    if (! isVisible())
        return {};
    juce::Rectangle<int> area;
    std::vector<const juce::Component*> parts { &findLoopButton, &applyHelixButton, &applyToAllButton };
    if (lockButton != nullptr)
        parts.push_back (lockButton.get());
    // Visibility alone is not enough here: the layout can leave a control it has no room for shown
    // but with empty bounds, and such a control has no place to report.
    for (auto* c : parts)
        if (c->isVisible() && ! c->getBounds().isEmpty())
            area = unite (area, target.getLocalArea (this, c->getBounds()));
    return area;
}

juce::Rectangle<int> SampleCardComponent::getHelixZoomBoundsIn (juce::Component& target) const
{
    if (! isVisible())
        return {};
    juce::Rectangle<int> area;
    // The casts give the list a single element type, which the compiler could not deduce from a
    // mix of labels, sliders and a button.
    for (const juce::Component* c : { (const juce::Component*) &helixAmountLabel, (const juce::Component*) &helixAmountSlider,
                                      (const juce::Component*) &helixAmountValueLabel, (const juce::Component*) &zoomLabel,
                                      (const juce::Component*) &zoomSlider, (const juce::Component*) &trimToggleButton })
        if (c->isVisible() && ! c->getBounds().isEmpty())
            area = unite (area, target.getLocalArea (this, c->getBounds()));
    return area;
}

//==============================================================================
void SampleCardComponent::setTextScale (float scale)
{
    // The scale is held between 1 and 1.25. A request for 1.5 becomes 1.25, which makes an
    // 11-point label 13.75 points high.
    const float s = juce::jlimit (1.0f, 1.25f, scale);
    // Has to be worked out before textScale is overwritten, as it decides below whether a new
    // layout is needed.
    const bool changed = textScale < s || textScale > s;
    textScale = s;

    // The base heights and bold styles repeat those given in the constructor, so a scale of 1
    // leaves a new card's fonts untouched. A height changed in one place has to be changed in the
    // other.
    setFontIfDifferent (exportNameLabel, juce::Font (13.0f * s, juce::Font::bold));
    setFontIfDifferent (infoLabel, juce::Font (12.0f * s));
    setFontIfDifferent (rootLabel, juce::Font (10.0f * s));
    const juce::Font rootFont (11.0f * s);
    if (rootEditor.getFont() != rootFont)
        rootEditor.setFont (rootFont);
    setFontIfDifferent (snapshotLabel, juce::Font (11.0f * s, juce::Font::bold));
    setFontIfDifferent (seamlessLabel, juce::Font (11.0f * s));
    setFontIfDifferent (seamlessValueLabel, juce::Font (12.0f * s, juce::Font::bold));
    for (auto* label : { &crossfadeLabel, &crossfadeValueLabel, &helixAmountLabel, &helixAmountValueLabel, &zoomLabel,
                         &startTrimLabel, &endTrimLabel, &startTrimValueLabel, &endTrimValueLabel })
        setFontIfDifferent (*label, juce::Font (11.0f * s));

    // These looks are not the card's own: they come from a function that takes no card, so this
    // scale is not kept per card.
    cardLookAndFeels().setTextScale (s);
    // The labels' widths follow their fonts ("Start trim" in large text).
    if (changed)
        resized();
    repaint();
}

void SampleCardComponent::applyThemeColours()
{
    const bool dark = darkThemeEnabled;
    // Remembers which theme the card's colours now belong to: 1 for dark, 0 for light.
    themeApplied = dark ? 1 : 0;
    refreshLabelColours();
    // The label colours above include the rating's: a shown rating keeps its own.
    if (seamlessValueLabel.getText() != "--")
        setSeamlessMatch ((float) seamlessMatchScore);

    for (auto* slider : { &crossfadeSlider, &helixAmountSlider, &zoomSlider, &startTrimSlider, &endTrimSlider })
    {
        const bool trimSlider = slider == &startTrimSlider || slider == &endTrimSlider;
        const bool trimmed = sample->trimStartPreview > 0 || sample->trimEndPreview > 0;
        setColourOf (*slider, juce::Slider::backgroundColourId, dark ? themeEntry (6) : juce::Colour (0xffd6d5d1));
        // In the dark theme a trim slider gets entry 14 while either trim preview is above 0, and
        // every other track gets entry 6. In the light theme all five get the same colour here,
        // and refreshTrimSliderColours then gives the two trim sliders their accent if they need
        // it.
        setColourOf (*slider, juce::Slider::trackColourId,
                           dark ? themeEntry (trimSlider && trimmed ? 14 : 6) : juce::Colour (0xff2f3c44));
        setColourOf (*slider, juce::Slider::thumbColourId, dark ? themeEntry (5) : juce::Colour (0xfffaf9f7));
    }
    refreshTrimSliderColours();

    styleCardButton (findLoopButton);
    styleCardButton (applyToAllButton);
    setButtonColours (applyHelixButton, juce::Colour (0xffea580c), juce::Colour (0xffc2410c), juce::Colours::white);

    // The general style goes on first. The play buttons get their state-dependent look further
    // down, which has to stay after this loop.
    for (auto* b : { &playFullButton, &playFromStartButton, &playLoopButton, &trimToggleButton, &snapshotResetButton })
        styleCardButton (*b);
    for (auto& b : nudgeButtons)
        styleCardButton (b);

    for (auto* b : { &startBatchAllButton, &endBatchAllButton })
    {
        styleCardButton (*b);
        // The general style gives both button states the same text colour and, in the dark theme,
        // the same background. The on colours are therefore replaced afterwards, or a switched-on
        // batch button would look switched off.
        setColourOf (*b, juce::TextButton::buttonOnColourId, dark ? themeEntry (14) : juce::Colour (cardLightColours::accent));
        setColourOf (*b, juce::TextButton::textColourOnId, juce::Colours::white);
    }
    for (auto* b : { &startApplyButton, &endApplyButton })
    {
        styleCardButton (*b);
        setColourOf (*b, juce::TextButton::buttonColourId, juce::Colour (0xff1b1b1d));
        setColourOf (*b, juce::TextButton::textColourOffId, juce::Colours::white);
    }

    // A toggle like the batch buttons: neutral off, the theme's accent on.
    styleCardButton (moveBothToggle);
    setColourOf (moveBothToggle, juce::TextButton::buttonOnColourId,
                 dark ? themeEntry (14) : juce::Colour (cardLightColours::accent));
    setColourOf (moveBothToggle, juce::TextButton::textColourOnId, juce::Colours::white);

    styleTrimModeButtons();
    refreshCurveButtons();
    styleSnapshotRow();
    // These numbers must match the modes given to setPlaybackState, or the wrong button would be
    // shown as playing.
    stylePlayModeButton (playFullButton, 1);
    stylePlayModeButton (playFromStartButton, 2);
    stylePlayModeButton (playLoopButton, 3);

    applyRootEditorColours();
    rootEditor.setTextToShowWhenEmpty ("c3, F#4, or 60", dark ? themeEntry (12) : juce::Colour (0xff6b6b72));
    repaint();
}

//==============================================================================
void SampleCardComponent::lookAndFeelChanged()
{
    applyRootEditorColours();
}

void SampleCardComponent::applyRootEditorColours()
{
    const bool dark = darkThemeEnabled;
    // A negative root note means none is set and gets the muted colour. Note 0 is a valid MIDI
    // note, so it takes the normal text colour.
    const auto text = sample->rootNote < 0 ? (dark ? themeEntry (12) : juce::Colour (0xff8a8985))
                                           : (dark ? themeEntry (10) : juce::Colour (0xff1b1b1d));
    setColourOf (rootEditor, juce::TextEditor::backgroundColourId, dark ? themeEntry (4) : juce::Colour (0xfff7f6f3));
    setColourOf (rootEditor, juce::TextEditor::outlineColourId, dark ? themeEntry (8) : juce::Colour (0xffc8c7c3));
    setColourOf (rootEditor, juce::TextEditor::textColourId, text);
    // An editor's text colour id affects text inserted later; text already in the box has to be
    // recoloured by this call.
    rootEditor.applyColourToAllText (text);
    setColourOf (rootEditor, juce::TextEditor::textColourId, text);
}

void SampleCardComponent::refreshLabelColours()
{
    const bool dark = darkThemeEnabled;
    // Takes a palette entry for the dark theme and a fixed colour for the light one, so each label
    // below lists both of its colours in one place.
    const auto set = [this, dark] (juce::Label& label, int entry, juce::uint32 light)
    { setColourOf (label, juce::Label::textColourId, dark ? themeEntry (entry) : juce::Colour (light)); };

    set (exportNameLabel, 10, 0xff1b1b1d);
    set (infoLabel, 12, 0xff1b1b1d);
    set (rootLabel, 12, 0xff8a8985);
    set (snapshotLabel, 11, 0xff1b1b1d);
    set (seamlessLabel, 12, 0xff6b6b72);
    set (seamlessValueLabel, 11, 0xff1b1b1d);
    for (auto* label : { &crossfadeLabel, &helixAmountLabel, &zoomLabel, &startTrimLabel, &endTrimLabel })
        set (*label, 12, 0xff8a8985);
    set (crossfadeValueLabel, 11, 0xff1b1b1d);
    set (helixAmountValueLabel, 11, 0xff1b1b1d);
    set (startTrimValueLabel, 11, 0xff666666);
    set (endTrimValueLabel, 11, 0xff666666);

    setColourOf (exportToggle, juce::ToggleButton::textColourId, dark ? themeEntry (10) : juce::Colour (0xff232329));
    setColourOf (exportToggle, juce::ToggleButton::tickColourId, dark ? themeEntry (14) : juce::Colour (0xff1c5fa8));
    setColourOf (exportToggle, juce::ToggleButton::tickDisabledColourId, dark ? themeEntry (13) : juce::Colour (0xff686870));
}

void SampleCardComponent::styleCardButton (juce::TextButton& b)
{
    // In the dark theme the off and on backgrounds are the same entry, so this style alone does
    // not show a toggle's state. Callers that need it set the on colours afterwards.
    if (darkThemeEnabled)
        setButtonColours (b, themeEntry (34), themeEntry (34), themeEntry (36));
    else
        setButtonColours (b, juce::Colour (cardLightColours::buttonBackground), juce::Colour (cardLightColours::buttonOn),
                          juce::Colour (cardLightColours::buttonText));
}

void SampleCardComponent::styleCardToggle (juce::TextButton& b, bool on)
{
    // The on state is painted into the ordinary button colour, so it shows even on a button whose
    // own toggle state is not set.
    if (! on)
        styleCardButton (b);
    else if (darkThemeEnabled)
        setButtonColours (b, themeEntry (14), themeEntry (15), juce::Colours::white);
    else
        setButtonColours (b, juce::Colour (cardLightColours::accent), juce::Colour (cardLightColours::accentOn),
                          juce::Colours::white);
}

void SampleCardComponent::styleAccentToggle (juce::TextButton& b, bool on)
{
    // Differs from styleCardToggle only when off: the button then has no background and uses the
    // quieter text colour.
    if (on)
        styleCardToggle (b, true);
    else
        setButtonColours (b, juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                          darkThemeEnabled ? themeEntry (12) : juce::Colour (cardLightColours::secondaryText));
}

void SampleCardComponent::stylePlayModeButton (juce::TextButton& b, int mode)
{
    const bool dark = darkThemeEnabled;
    // The enabled test comes first, so a disabled button does not look active even if its mode is
    // running. With mode 3 playing, only the enabled button styled with mode 3 gets the accent;
    // the other two fall through to the plain style.
    if (! b.isEnabled())
    {
        if (dark)
            setButtonColours (b, juce::Colour (0xff3d3d44), juce::Colour (0xff3d3d44), juce::Colour (0xfff2f2f5));
        else
            setButtonColours (b, juce::Colour (cardLightColours::buttonBackground), juce::Colour (cardLightColours::buttonOn),
                              juce::Colour (cardLightColours::disabledPlayText));
    }
    else if (playing && playbackMode == mode)
    {
        if (dark)
            setButtonColours (b, themeEntry (16), themeEntry (14), juce::Colours::white);
        else
            setButtonColours (b, juce::Colour (0xff4a95e5), juce::Colour (cardLightColours::accent), juce::Colours::white);
    }
    else
    {
        styleCardButton (b);
    }
}

void SampleCardComponent::refreshTrimSliderColours()
{
    // A trim on one side colours both sliders: with a start preview of 120 and an end preview of
    // 0, both tracks get the accent.
    const bool trimmed = sample->trimStartPreview > 0 || sample->trimEndPreview > 0;
    const auto colour = trimmed ? (darkThemeEnabled ? themeEntry (14) : juce::Colour (cardLightColours::accent))
                                : (darkThemeEnabled ? themeEntry (6) : juce::Colour (0xff2f3c44));
    setColourOf (startTrimSlider, juce::Slider::trackColourId, colour);
    setColourOf (endTrimSlider, juce::Slider::trackColourId, colour);
}

void SampleCardComponent::styleSnapshotRow()
{
    // A slot that holds a snapshot is shown as on. The sample must have an entry for every slot
    // button, as the index is used on both.
    for (size_t i = 0; i < snapshotSlotButtons.size(); ++i)
        styleCardToggle (snapshotSlotButtons[i], sample->loopSnapshots[i].valid);
    styleCardButton (snapshotResetButton);
}

void SampleCardComponent::styleTrimModeButtons()
{
    // Cut and Fade are drawn from one flag per side, so exactly one button of each pair is shown
    // as on.
    styleCardToggle (startCutButton, ! sample->trimStartUseFade);
    styleCardToggle (startFadeButton, sample->trimStartUseFade);
    styleCardToggle (endCutButton, ! sample->trimEndUseFade);
    styleCardToggle (endFadeButton, sample->trimEndUseFade);
}

//==============================================================================
void SampleCardComponent::setColourOf (juce::Component& c, int colourId, juce::Colour colour)
{
    // Setting a colour builds an identifier from its id every time; with
    // hundreds of cards refreshed together only the real changes are made.
    const auto [entry, added] = appliedColours.try_emplace ({ &c, colourId }, colour.getARGB());
    // A new key passes even though its stored value already equals the colour, as the control has
    // not received it yet. A colour given to a control without going through this method is
    // unknown to the table, and a later request for the recorded one would be skipped, so colour
    // changes belong here.
    if (! added && entry->second == colour.getARGB())
        return;
    entry->second = colour.getARGB();
    if (collectingColours)
    {
        // Each control and colour id is listed once, and later writes only change the stored
        // value. The start side's Apply button first records the general background and then
        // 0xff1b1b1d; it has one entry and ends up with the second.
        if (added)
            collectedColours.emplace_back (&c, colourId);
        return;
    }
    c.setColour (colourId, colour);
}

namespace
{
// The property a component keeps a colour id's colour under, as JUCE names
// it: asked of JUCE once per id, so the name is never built again.
const juce::Identifier& colourPropertyName (int colourId)
{
    // One table serves all cards and has no lock, so it relies on being used from the message
    // thread alone. References into a std::map stay valid as names are added, so a caller can keep
    // the one returned.
    static std::map<int, juce::Identifier> names;
    auto found = names.find (colourId);
    if (found == names.end())
    {
        // A blank component given one colour holds a single property, so the name at index 0 is
        // the one wanted.
        juce::Component probe;
        probe.setColour (colourId, juce::Colours::black);
        found = names.emplace (colourId, probe.getProperties().getName (0)).first;
    }
    return found->second;
}
} // namespace

void SampleCardComponent::applyCollectedColours()
{
    // A card has some 150 control colours. Each control gets all of its
    // colours as properties and then hears of them once, through the last
    // one given the ordinary way: what it shows is the same as after a
    // setColour call per colour, for a fraction of the work.
    collectingColours = false;
    // The list is moved into a local and recording is already off, so a colour set in response to
    // the changes below goes straight to its control and cannot alter the list being walked.
    auto colours = std::move (collectedColours);
    collectedColours = {};
    // Brings each control's colours together and keeps their recorded order within it. std::less
    // is used because a plain < gives no guaranteed order for pointers to unrelated objects.
    std::stable_sort (colours.begin(), colours.end(),
                      [] (const auto& a, const auto& b) { return std::less<juce::Component*>() (a.first, b.first); });
    for (size_t i = 0; i < colours.size(); ++i)
    {
        auto& [component, colourId] = colours[i];
        // Every listed key was put in the table by setColourOf, so this finds an entry and does
        // not create one. It reads the final colour, not the first one recorded.
        const auto colour = juce::Colour (appliedColours[{ component, colourId }]);
        auto& properties = component->getProperties();
        const auto& name = colourPropertyName (colourId);
        // True for the final entry of each control. For a list of A, A, B it is false, true, true,
        // so A and B each hear of their colours once.
        const bool last = i + 1 == colours.size() || colours[i + 1].first != component;
        if (! last)
        {
            // Stored as an integer ARGB value, the form in which JUCE keeps component colours, so
            // the control finds it as if it had been set the usual way. Writing the property does
            // not notify the control.
            properties.set (name, (int) colour.getARGB());
            continue;
        }
        properties.remove (name); // so that the control hears of the change
        component->setColour (colourId, colour);
    }
}

void SampleCardComponent::setButtonColours (juce::TextButton& b, juce::Colour button, juce::Colour on, juce::Colour text)
{
    // One text colour serves both states. A toggle that needs another on text colour sets it after
    // this call.
    setColourOf (b, juce::TextButton::buttonColourId, button);
    setColourOf (b, juce::TextButton::buttonOnColourId, on);
    setColourOf (b, juce::TextButton::textColourOffId, text);
    setColourOf (b, juce::TextButton::textColourOnId, text);
}

void SampleCardComponent::setUpLabel (juce::Label& label, juce::Justification justification, float height, bool bold,
                                      juce::uint32 colour)
{
    label.setJustificationType (justification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    // Goes through setColourOf and not straight to the label, so the colour is recorded and a
    // later theme change can tell whether it differs.
    setColourOf (label, juce::Label::textColourId, juce::Colour (colour));
}

void SampleCardComponent::setSliderColours (juce::Slider& slider)
{
    // These are the light theme's colours, whichever theme is on; applyThemeColours replaces them
    // when the theme is applied.
    setColourOf (slider, juce::Slider::backgroundColourId, juce::Colour (0xffd6d5d1));
    setColourOf (slider, juce::Slider::trackColourId, juce::Colour (0xff2f3c44));
    setColourOf (slider, juce::Slider::thumbColourId, juce::Colour (0xfffaf9f7));
}
