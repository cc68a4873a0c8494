/*
 * Draws a bank of wavetables as a stack of curves and turns the controls around it into callbacks
 * for the owner. setTables reduces the audio to a few points per table and refits the Position and
 * Fade ranges; paint and the mouse code then work from those points. The position slider holds the
 * chosen position, so dragging in the display moves the slider, and its change handler does the
 * reporting and repainting. A morph sweep is drawn from a timer and leaves the slider alone.
 * Positions count from 0 inside the code and from 1 in what the user reads.
 */
#include "editor/WavetableViewComponent.h"

#include "looks/ThemePalette.h"
#include "wavetable/WavetableMutationNames.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 orangeColour = 0xffea580c;
constexpr juce::uint32 orangePressedColour = 0xffc2410c;

const char* const glideTooltip = "On glides between every table. Off jumps between about 24 tables, so the steps "
                                 "stay audible. Export follows this.";
const char* const abTooltip = "A / B opens a second mutation. The table starts on choice 1 and ends on choice 2. "
                              "Fade sets how many tables blend between them, from the two middle tables up to "
                              "the whole table.";
const char* const mixTooltip = "How hard the mutation hits. Drag to hear it, release to stop.";
const char* const emptyDisplayHint = "Drag Start and End on the highlighted sample.";

juce::Colour paletteColour (juce::uint32 argb) { return juce::Colour (argb); }

// Clamps before rounding, because a value outside 0 to 1 would wrap in the cast to a byte. An
// alpha of 0.28 gives 71.4 and so 71.
juce::uint8 alphaByte (double alpha)
{
    if (alpha <= 0.0)
        return 0;
    if (alpha >= 1.0)
        return 255;
    return (juce::uint8) std::lround (alpha * 255.0);
}

// With letClicksThrough the label ignores the mouse, so a click on it lands on the component
// behind. mouseDown relies on this for the Smooth and A / B labels, which act as part of their
// toggles.
void setUpWavetableLabel (juce::Component& parent, juce::Label& label, const juce::String& text, bool bold, float height,
                 juce::Justification justification, bool letClicksThrough)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
    if (letClicksThrough)
        label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}

void setUpSlider (juce::Slider& slider, int textBoxWidth, int decimals)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, 20);
    slider.setNumDecimalPlacesToDisplay (decimals);
}

void styleSlider (juce::Slider& slider, const ThemePalette& palette)
{
    slider.setColour (juce::Slider::textBoxTextColourId, paletteColour (palette.textPrimary));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, paletteColour (palette.controlRaised));
    slider.setColour (juce::Slider::textBoxOutlineColourId, paletteColour (palette.border));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (orangeColour));
    slider.setColour (juce::Slider::trackColourId, paletteColour (palette.accent));
    slider.setColour (juce::Slider::backgroundColourId, paletteColour (palette.controlRecessed));
}

// The selection is shown by colour alone: callers work out active from the selected mutation or
// the edited choice, so the buttons need no toggle state that could drift away from it.
void styleGridButton (juce::TextButton& button, bool active, const ThemePalette& palette)
{
    const auto fill = active ? juce::Colour (orangeColour) : paletteColour (palette.controlRecessed);
    const auto fillOn = active ? juce::Colour (orangePressedColour) : paletteColour (palette.controlRecessed);
    const auto text = active ? juce::Colours::white : paletteColour (palette.textPrimary);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fillOn);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}
} // namespace

// The height passed in is ignored, so the names in the grid keep one size however far resized
// squeezes the cells.
juce::Font WavetableViewComponent::MutationGridLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (11.0f, juce::Font::plain);
}

// Initial values are set without notification, so building the view reports nothing. The owner's
// callbacks are tested at each call, since they may still be empty. The handlers capture this,
// which holds because the controls are used as members of this component. The A / B choices and
// Fade are added hidden and wait for switchAB.
WavetableViewComponent::WavetableViewComponent()
{
    sourceSampleBox.onChange = [this] { chooseSourceSample(); };
    addAndMakeVisible (sourceSampleBox);

    octaveDownButton.setTooltip ("One octave down. At most three octaves from the sample, and not below C0.");
    octaveDownButton.onClick = [this] { if (onOctaveStep) onOctaveStep (-1); };
    addAndMakeVisible (octaveDownButton);

    setUpWavetableLabel (*this, octaveLabel, "C3", true, 13.0f, juce::Justification::centred, true);
    octaveLabel.setTooltip ("Pitch for Play morph and the position slider. C0 is the bottom, C8 is the top.");

    octaveUpButton.setTooltip ("One octave up. At most three octaves from the sample, and not above C8.");
    octaveUpButton.onClick = [this] { if (onOctaveStep) onOctaveStep (1); };
    addAndMakeVisible (octaveUpButton);

    playMorphButton.setColour (juce::TextButton::buttonColourId, juce::Colour (orangeColour));
    playMorphButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (orangePressedColour));
    playMorphButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    playMorphButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    playMorphButton.setTooltip ("Play the note shown beside this button and sweep through every table.");
    playMorphButton.onClick = [this] { if (onPlayMorph) onPlayMorph(); };
    addAndMakeVisible (playMorphButton);

    glideToggle.setClickingTogglesState (true);
    glideToggle.setToggleState (false, juce::dontSendNotification);
    glideToggle.setTooltip (glideTooltip);
    glideToggle.onClick = [this]
    {
        notifyPreviewPosition();
        repaint();
    };
    addAndMakeVisible (glideToggle);

    setUpWavetableLabel (*this, glideLabel, "Smooth", false, 12.0f, juce::Justification::centredLeft, true);
    glideLabel.setTooltip (glideTooltip);

    setUpWavetableLabel (*this, positionLabel, "Position", true, 12.0f, juce::Justification::centredLeft, false);

    setUpSlider (positionSlider, 58, 2);
    positionSlider.setRange (0.0, 0.0, 0.01);
    positionSlider.setValue (0.0, juce::dontSendNotification);
    // The box counts tables from 1 while the value counts from 0.
    positionSlider.textFromValueFunction = [] (double value) { return juce::String (value + 1.0, 2); };
    // The inverse of the text function above: typing 5.00 selects value 4, the fifth table. Both
    // have to change together, or a typed number would land on a different table from the one
    // shown.
    positionSlider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() - 1.0; };
    positionSlider.updateText();
    positionSlider.setTooltip ("Drag to hear this position when nothing else is playing. Release the mouse and the "
                               "note stops. If the keyboard, arp, chords or sequencer is already playing, the "
                               "slider only moves the table.");
    positionSlider.onDragStart = [this] { if (onDragPreviewStart) onDragPreviewStart(); };
    positionSlider.onDragEnd = [this] { if (onDragPreviewEnd) onDragPreviewEnd(); };
    positionSlider.onValueChange = [this]
    {
        notifyPreviewPosition();
        repaint();
    };
    addAndMakeVisible (positionSlider);

    abToggle.setClickingTogglesState (true);
    abToggle.setToggleState (false, juce::dontSendNotification);
    abToggle.setTooltip (abTooltip);
    abToggle.onClick = [this] { switchAB(); };
    addAndMakeVisible (abToggle);

    setUpWavetableLabel (*this, abLabel, "A / B", false, 12.0f, juce::Justification::centredLeft, true);
    abLabel.setTooltip (abTooltip);

    choiceOneButton.setTooltip ("Choice 1 fills tables 1-32.");
    choiceOneButton.onClick = [this] { chooseChoice (1); };
    addChildComponent (choiceOneButton);

    choiceTwoButton.setTooltip ("Choice 2 fills tables 33-64.");
    choiceTwoButton.onClick = [this] { chooseChoice (2); };
    addChildComponent (choiceTwoButton);

    setUpWavetableLabel (*this, bankSizeLabel, {}, true, 12.0f, juce::Justification::centredLeft, true);

    setUpWavetableLabel (*this, mutationsLabel, "Mutations", true, 12.0f, juce::Justification::centredLeft, true);
    mutationsLabel.setTooltip (wavetableMutationsHelpText);

    mutationsHelpButton.setTooltip (wavetableMutationsHelpText);
    mutationsHelpButton.onClick = [this] { showMutationsHelp(); };
    addAndMakeVisible (mutationsHelpButton);

    // Mutation ids start at 1 and array indices at 0, hence k + 1 for the name, the tooltip and
    // the click. The lambda copies k, as the loop variable is gone by the time a button is
    // clicked.
    for (int k = 0; k < (int) mutationButtons.size(); ++k)
    {
        auto& button = mutationButtons[(size_t) k];
        button.setButtonText (wavetableMutationName (k + 1));
        button.setTooltip (wavetableMutationTooltip (k + 1));
        button.setLookAndFeel (&mutationGridLookAndFeel);
        button.onClick = [this, k] { selectMutation (k + 1); };
        addAndMakeVisible (button);
    }

    // Set up by hand because setUpWavetableLabel would make the label visible, while Fade has to
    // stay hidden until A / B is switched on.
    fadeLabel.setText ("Fade", juce::dontSendNotification);
    fadeLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    fadeLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (fadeLabel);

    setUpSlider (fadeSlider, 52, 0);
    fadeSlider.setRange (2.0, 32.0, 1.0);
    fadeSlider.setValue (13.0, juce::dontSendNotification);
    fadeSlider.onDragStart = [this] { if (onDragPreviewStart) onDragPreviewStart(); };
    fadeSlider.onDragEnd = [this] { if (onDragPreviewEnd) onDragPreviewEnd(); };
    fadeSlider.onValueChange = [this] { fadeChanged(); };
    addChildComponent (fadeSlider);

    setUpWavetableLabel (*this, mixLabel, "Mix", true, 12.0f, juce::Justification::centredLeft, false);
    mixLabel.setTooltip (mixTooltip);

    setUpSlider (mixSlider, 44, 0);
    mixSlider.setRange (0.0, 100.0, 1.0);
    mixSlider.setValue (0.0, juce::dontSendNotification);
    mixSlider.setTooltip (mixTooltip);
    mixSlider.onDragStart = [this] { if (onDragPreviewStart) onDragPreviewStart(); };
    mixSlider.onDragEnd = [this] { if (onDragPreviewEnd) onDragPreviewEnd(); };
    mixSlider.onValueChange = [this] { if (onMutationChanged) onMutationChanged(); };
    addAndMakeVisible (mixSlider);

    addAndMakeVisible (blendLabel);

    refreshMutationGrid();
    updateFadeTooltip();
}

WavetableViewComponent::~WavetableViewComponent()
{
    stopTimer();
    // The grid's look-and-feel is a member: the buttons must let go of it first.
    for (auto& button : mutationButtons)
        button.setLookAndFeel (nullptr);
}

//==============================================================================
void WavetableViewComponent::setTables (const std::vector<float>& samples, int tableCount, int frameLength)
{
    // samples holds the tables one after another, frameLength values each. They are reduced here,
    // once per bank, to displayPointsPerTable values per table, so the cost of a repaint does not
    // grow with the frame length.
    tables.clear();

    // Without a usable bank the list stays empty, which makes paint show the hint and mouseDown
    // refuse a drag. The position range shrinks to the single value 0 so that no old position
    // outlives its tables.
    if (tableCount < 1 || frameLength < 8)
    {
        positionSlider.setRange (0.0, 0.0, 0.01);
        positionSlider.setValue (0.0, juce::dontSendNotification);
        repaint();
        return;
    }

    const auto frames = (size_t) frameLength;
    tables.assign ((size_t) tableCount, std::vector<float> ((size_t) displayPointsPerTable, 0.0f));

    for (size_t i = 0; i < tables.size(); ++i)
    {
        if (samples.size() < frames * (i + 1))
            continue; // a missing table stays a flat line

        const float* table = samples.data() + i * frames;
        auto& points = tables[i];

        for (size_t j = 0; j < points.size(); ++j)
        {
            // The loudest sample of each slice keeps peaks visible at any frame length.
            const auto a = std::min (frames * j / (size_t) displayPointsPerTable, frames - 1);
            // Frame b also starts the next slice and is still included, so neighbouring slices
            // share a frame. When frameLength equals displayPointsPerTable, point j looks at
            // frames j and j + 1. With fewer frames than points, a and b can coincide and a frame
            // is simply repeated. The limit of frames - 1 keeps the last slice inside its own
            // table.
            const auto b = std::min (frames * (j + 1) / (size_t) displayPointsPerTable, frames - 1);
            float loudest = table[a];
            // Sizes are compared without sign but the value is stored with it: of 0.5 and -0.9 the
            // point becomes -0.9. On a tie the earlier frame stays.
            for (size_t s = a + 1; s <= b; ++s)
                if (std::abs (table[s]) > std::abs (loudest))
                    loudest = table[s];
            points[j] = loudest;
        }
    }

    // Read before setRange, which would pull the value into the new range. The old position is
    // then carried over as far as the new bank allows: position 40 becomes 31 when the new bank
    // has 32 tables. No notification is sent, so a caller that needs the new position has to ask
    // for it.
    const double oldPosition = positionSlider.getValue();
    const double last = (double) (tableCount - 1);
    if (tableCount >= 2)
        positionSlider.setRange (0.0, last, 0.01);
    else
        positionSlider.setRange (0.0, 0.0, 0.0);
    positionSlider.setValue (juce::jlimit (0.0, last, oldPosition), juce::dontSendNotification);
    positionSlider.setEnabled (tableCount >= 2);

    // At least 2, as the Fade range starts there and must not end below its start, even for a
    // single table.
    const int maxFade = std::max (tableCount, 2);
    const double oldFade = fadeSlider.getValue();
    fadeSlider.setRange (2.0, (double) maxFade, 1.0);
    // Until the user has moved Fade it follows the bank size, at about a fifth of the tables: 64
    // tables give 63 * 0.2 + 1 = 13.6, so 14. After that the user's own value is kept and merely
    // clamped to the new range.
    const double fade = fadeTouched ? oldFade : (double) std::lround ((tableCount - 1) * 0.2 + 1.0);
    fadeSlider.setValue (juce::jlimit (2.0, (double) maxFade, fade), juce::dontSendNotification);

    updateFadeTooltip();
    repaint();
}

// Item ids are the index in names plus 1, because a combo box uses id 0 for no selection. An empty
// name adds no item but still uses up its id: for "A", "" and "C" the ids are 1 and 3, and
// choosing "C" reports index 2. A negative selectedIndex selects the first id, one past the end
// the last.
void WavetableViewComponent::setProfileChoices (const juce::StringArray& names, int selectedIndex)
{
    sourceSampleBox.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            sourceSampleBox.addItem (names[i], i + 1);

    if (names.isEmpty())
        return;

    const int id = selectedIndex < 0 ? 1 : std::min (selectedIndex + 1, names.size());
    sourceSampleBox.setSelectedId (id, juce::dontSendNotification);
}

// Ends the drawn sweep and does not call back to the owner, so the owner can call it while it
// stops the sound itself. A previewPosition of -1 means that no sweep position exists.
void WavetableViewComponent::stopPreview()
{
    sweepPlaying = false;
    previewPosition = -1.0;
    stopTimer();
    repaint();
}

// Starts the drawing of a sweep; playing the sound is up to the owner. seconds has to be above 0,
// since timerCallback divides by it. Calling this during a sweep starts over from the first table.
void WavetableViewComponent::startMorphSweep (double seconds)
{
    sweepDuration = seconds;
    sweepElapsed = 0.0;
    sweepPlaying = true;
    previewPosition = 0.0;
    startTimer (33);
    repaint();
}

// Snaps a position to the stops used while Smooth is off. Up to 24 tables each table is a stop.
// Above that the step is a whole number: 64 tables give 63 / 23 = 2 and 256 tables give 255 / 23 =
// 11. Playback reports, the sweep and paint all go through here, so that what is drawn and what is
// reported agree.
double WavetableViewComponent::stepSweepPosition (double p, int tableCount)
{
    const int last = tableCount - 1;
    if (last <= 0)
        return p;

    const int step = tableCount <= 24 ? 1 : (tableCount - 1) / 23;
    auto stepped = std::llround (p / step) * (long long) step;
    // Rounding can land beyond the last table, and the result then falls back to the highest
    // multiple of step. With 64 tables, p = 63 gives 31.5, rounded to 32 and so 64, which becomes
    // 63 - 63 % 2 = 62.
    if (stepped > last)
        stepped = last - (last % step);
    return (double) stepped;
}

// The part left over by the rows of resized, whose heights are repeated here; a row height changed
// in one place has to change in the other. At a height of 300 the inner height is 284, and 284 -
// 32 - 28 - 50 - 26 leaves 148, from y 40 to 188, which is where resized puts the position row.
// When space runs short the display is the first to vanish, as it gets what remains after the
// rows.
juce::Rectangle<int> WavetableViewComponent::displayArea() const
{
    const int innerW = std::max (0, getWidth() - 20);
    const int innerH = std::max (0, getHeight() - 16);
    const int top = std::min (32, innerH);
    int rest = innerH - top;
    rest -= std::min (28, rest); // bottom row
    rest -= std::min (50, rest); // mutation grid
    const int height = rest - std::min (26, rest); // position row
    return { 10, 8 + top, innerW, height };
}

//==============================================================================
void WavetableViewComponent::applyThemeColours()
{
    // paint runs this on every pass, so a changed palette shows at the next repaint. JUCE reports
    // a colour change only when the stored value differs, so setting the same colours again does
    // not keep asking for repaints.
    const auto& palette = getThemePalette();
    const auto primary = paletteColour (palette.textPrimary);
    const auto secondary = paletteColour (palette.textSecondary);

    for (auto* label : { &positionLabel, &glideLabel, &abLabel, &mixLabel, &mutationsLabel, &fadeLabel, &octaveLabel })
        label->setColour (juce::Label::textColourId, primary);
    for (auto* label : { &bankSizeLabel, &blendLabel })
        label->setColour (juce::Label::textColourId, secondary);

    mutationsHelpButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    mutationsHelpButton.setColour (juce::TextButton::textColourOffId, secondary);

    for (auto* slider : { &positionSlider, &mixSlider, &fadeSlider })
        styleSlider (*slider, palette);

    for (auto* button : { &octaveDownButton, &octaveUpButton })
    {
        button->setColour (juce::TextButton::buttonColourId, paletteColour (palette.controlRecessed));
        button->setColour (juce::TextButton::buttonOnColourId, paletteColour (palette.controlRecessed));
        button->setColour (juce::TextButton::textColourOffId, primary);
        button->setColour (juce::TextButton::textColourOnId, primary);
    }

    for (auto* toggle : { &glideToggle, &abToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, primary);
        toggle->setColour (juce::ToggleButton::tickColourId, juce::Colour (orangeColour));
    }

    refreshMutationGrid();
}

// Derives the highlight of the grid and of the two choice buttons from selectedMutation,
// editedChoice and the A / B toggle. Code that changes one of these has to call it afterwards. The
// choice buttons light up only while A / B is on.
void WavetableViewComponent::refreshMutationGrid()
{
    const auto& palette = getThemePalette();

    for (int k = 0; k < (int) mutationButtons.size(); ++k)
        styleGridButton (mutationButtons[(size_t) k], k + 1 == selectedMutation, palette);

    const bool abOn = abToggle.getToggleState();
    styleChoiceButton (choiceOneButton, abOn && editedChoice == 1);
    styleChoiceButton (choiceTwoButton, abOn && editedChoice == 2);

    abToggle.setColour (juce::ToggleButton::textColourId, paletteColour (palette.textPrimary));
    abToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (orangeColour));
}

void WavetableViewComponent::styleChoiceButton (juce::TextButton& button, bool active)
{
    styleGridButton (button, active, getThemePalette());
}

// Works out which tables the fade covers, for the text alone. With 64 tables and Fade 14 the span
// starts at index (64 - 14) / 2 = 25, so the text says 26 to 39. Fade 2 gives 32 to 33, the two
// middle tables.
void WavetableViewComponent::updateFadeTooltip()
{
    // An empty or single-table bank is treated as two tables, so the text still names a valid
    // span, 1 to 2.
    const int shown = std::max ((int) tables.size(), 2);
    // The limit is written as a long because lround returns one and std::min needs both arguments
    // to have the same type.
    auto fade = std::min (std::lround (fadeSlider.getValue()), 256L);
    if (fade < 3)
        fade = 2;
    const int span = std::min (shown, (int) fade);
    const int first = (shown - span) / 2;

    const auto text = "How long mutation 1 blends into mutation 2, centred on the table. Now tables "
                      + juce::String (first + 1) + " to " + juce::String (first + span)
                      + ". Shortest is the two middle tables. Longest fades across the whole table.";
    fadeSlider.setTooltip (text);
    fadeLabel.setTooltip (text);
}

// Reports the slider position, from 0 to the last table, together with the Smooth state. With
// Smooth off the position is snapped first: in a bank of 64 tables 10.6 is sent as 10, the same
// table that paint highlights.
void WavetableViewComponent::notifyPreviewPosition()
{
    if (! onPreviewPositionChanged)
        return;

    const int count = (int) tables.size();
    const int last = std::max (0, count - 1);
    const bool glide = glideToggle.getToggleState();
    double position = juce::jlimit (0.0, (double) last, positionSlider.getValue());
    if (! glide && last > 0)
        position = stepSweepPosition (position, count);
    onPreviewPositionChanged (position, glide);
}

//==============================================================================
void WavetableViewComponent::chooseSourceSample()
{
    // Id 0 means nothing is selected and is not reported. Subtracting 1 undoes the offset from
    // setProfileChoices.
    const int id = sourceSampleBox.getSelectedId();
    if (onSourceSampleChosen && id > 0)
        onSourceSampleChosen (id - 1);
}

// Switching on turns the single mutation into choice 1 and starts by editing that choice.
// Switching off leaves selectedMutation as it is, so the mutation last shown in the grid, possibly
// choice 2, carries on as the single one.
void WavetableViewComponent::switchAB()
{
    const bool abOn = abToggle.getToggleState();
    if (abOn)
    {
        choiceOneMutation = selectedMutation;
        // The two choices must start out different, or there would be nothing to blend between.
        // Choice 2 moves to 8, or to 16 when 8 is the one already taken.
        if (choiceTwoMutation == choiceOneMutation)
            choiceTwoMutation = choiceTwoMutation == 8 ? 16 : 8;
        editedChoice = 1;
    }

    for (auto* control : std::initializer_list<juce::Component*> { &choiceOneButton, &choiceTwoButton, &fadeLabel, &fadeSlider })
        control->setVisible (abOn);

    refreshMutationGrid();
    updateFadeTooltip();
    // The size of the view has not changed, so JUCE would not call this by itself. It has to
    // follow setVisible, as the bottom row gives space to the choice buttons and Fade only when
    // they are visible.
    resized();
    if (onMutationChanged)
        onMutationChanged();
}

// Changes which choice the grid edits, not the sound, so onMutationChanged is not called.
// selectedMutation takes over the id of that choice so that the grid highlights it.
void WavetableViewComponent::chooseChoice (int choice)
{
    editedChoice = choice;
    selectedMutation = choice == 2 ? choiceTwoMutation : choiceOneMutation;
    refreshMutationGrid();
}

// With A / B on the id goes to the choice being edited, otherwise it is the single mutation;
// selectedMutation is updated in both cases because the highlight depends on it. The mix slider is
// adjusted last, since its handler informs the owner at once and the owner may read the choices
// back.
void WavetableViewComponent::selectMutation (int id)
{
    id = juce::jlimit (1, wavetableMutationCount, id);
    const bool abOn = abToggle.getToggleState();

    if (abOn)
    {
        if (editedChoice == 2)
            choiceTwoMutation = id;
        else
            choiceOneMutation = id;
    }

    selectedMutation = id;
    refreshMutationGrid();

    // An id of 1 counts as off. With A / B on both choices have to be off, as one active choice
    // still needs Mix.
    const bool allOff = abOn ? (choiceOneMutation <= 1 && choiceTwoMutation <= 1) : selectedMutation <= 1;
    if (allOff)
    {
        // Fires onMutationChanged through the slider only when Mix was above 0.
        mixSlider.setValue (0.0, juce::sendNotificationSync);
        return;
    }

    // A mutation picked at Mix 0 would make no difference, so Mix jumps to 45 and its handler
    // calls onMutationChanged. If Mix is already up, the call is made directly. Either way the
    // owner hears about the choice once.
    if (mixSlider.getValue() < 1.0)
        mixSlider.setValue (45.0, juce::sendNotificationSync);
    else if (onMutationChanged)
        onMutationChanged();
}

// Runs for changes that send a notification. setTables sets Fade silently, so its own default does
// not count as touched and keeps following the bank size.
void WavetableViewComponent::fadeChanged()
{
    fadeTouched = true;
    updateFadeTooltip();
    if (onMutationChanged)
        onMutationChanged();
}

// Takes the text from the button's tooltip, so the box and the tooltip cannot differ. The call
// returns at once, while the box is still open.
void WavetableViewComponent::showMutationsHelp()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Mutations",
                                            mutationsHelpButton.getTooltip(), "OK", this);
}

//==============================================================================
void WavetableViewComponent::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the two toggle labels arrive here because those labels let the mouse through.
    const auto position = event.getEventRelativeTo (this).position;

    if (glideLabel.getBounds().toFloat().contains (position))
    {
        draggingDisplay = false;
        glideToggle.triggerClick(); // posted, so the toggle flips as if clicked itself
        return;
    }

    if (abLabel.getBounds().toFloat().contains (position))
    {
        draggingDisplay = false;
        abToggle.triggerClick();
        return;
    }

    if (displayArea().toFloat().contains (position))
    {
        // An empty display starts no drag, and mouseUp then sends no end for a preview that was
        // never started.
        draggingDisplay = ! tables.empty();
        if (draggingDisplay)
        {
            // The preview starts before the position moves, so the owner already knows about the
            // drag when the new position is reported.
            if (onDragPreviewStart)
                onDragPreviewStart();
            movePositionFromPointer (position.y);
        }
        return;
    }

    draggingDisplay = false;
}

// A drag that began in the display goes on outside it; movePositionFromPointer clamps it to the
// first or last table.
void WavetableViewComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (draggingDisplay)
        movePositionFromPointer (event.getEventRelativeTo (this).position.y);
}

void WavetableViewComponent::mouseUp (const juce::MouseEvent&)
{
    if (! draggingDisplay)
        return;

    draggingDisplay = false;
    if (onDragPreviewEnd)
        onDragPreviewEnd();
}

// Maps the height in the display to a position, with the first table at the top as in paint. With
// 64 tables and a display from y 40 that is 148 high, a pointer at y 114 is halfway and gives
// 31.5. The synchronous notification runs the slider's change handler, which reports the position
// and repaints. With fewer than two tables the position is 0.
void WavetableViewComponent::movePositionFromPointer (float pointerY)
{
    const int count = (int) tables.size();
    double position = 0.0;
    if (count >= 2)
    {
        const auto area = displayArea();
        const double along = ((double) pointerY - area.getY()) / std::max (1, area.getHeight());
        position = (count - 1) * juce::jlimit (0.0, 1.0, along);
    }
    positionSlider.setValue (position, juce::sendNotificationSync);
}

void WavetableViewComponent::lookAndFeelChanged()
{
    applyThemeColours();
    repaint();
}

//==============================================================================
void WavetableViewComponent::timerCallback()
{
    if (! sweepPlaying)
    {
        stopTimer();
        return;
    }

    // A fixed step per tick keeps the drawing in step with the rendered sweep
    // however late the ticks arrive.
    sweepElapsed += 1.0 / 30.0;
    // Progress may pass 1 on the last tick and is clamped below before it is used.
    const double progress = sweepElapsed / sweepDuration;

    const int count = (int) tables.size();
    const int last = std::max (0, count - 1);
    const double clamped = juce::jlimit (0.0, 1.0, progress);
    // Goes up through the tables and back down again: with 64 tables, progress 0.25 gives 31.5,
    // 0.5 gives 63 and 0.75 gives 31.5 once more.
    double position = juce::jlimit (0.0, (double) last, 2.0 * std::min (clamped, 1.0 - clamped) * last);
    if (! glideToggle.getToggleState() && last > 0)
        position = stepSweepPosition (position, count);
    previewPosition = position;

    if (clamped < 1.0)
    {
        repaint();
        return;
    }

    sweepPlaying = false;
    previewPosition = -1.0;
    stopTimer();
    repaint();
}

//==============================================================================
void WavetableViewComponent::paint (juce::Graphics& g)
{
    applyThemeColours();

    const auto& palette = getThemePalette();
    const bool dark = darkThemeEnabled;
    const int width = getWidth();
    const int height = getHeight();

    g.setColour (paletteColour (dark ? palette.surfaceBackground : palette.panelBackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (paletteColour (palette.border));
    // The half-pixel inset centres the one-pixel line on whole pixels, which keeps the border
    // sharp and inside the component.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (0, width - 1), (float) std::max (0, height - 1), 8.0f, 1.0f);

    const auto separator = paletteColour (palette.textMuted).withAlpha ((juce::uint8) 0x8c);
    // Draws a thin line in the 12-pixel gap that resized leaves after the component. The height is
    // taken as at least 24, so 8 pixels remain after the inset.
    auto drawSeparatorAfter = [&] (const juce::Component& c)
    {
        g.setColour (separator);
        g.fillRect (c.getRight() + 5, c.getY() + 8, 1, std::max (c.getHeight(), 24) - 16);
    };
    // A button squeezed almost to nothing in a narrow view gets no separator.
    if (choiceTwoButton.isVisible() && choiceTwoButton.getWidth() > 3)
        drawSeparatorAfter (choiceTwoButton);
    if (blendLabel.isVisible() && bankSizeLabel.isVisible() && bankSizeLabel.getWidth() >= 4)
        drawSeparatorAfter (bankSizeLabel);

    const auto area = displayArea();
    const auto box = area.toFloat();
    g.setColour (paletteColour (palette.waveformBackground));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (paletteColour (palette.waveformBorder));
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, (float) std::max (0, area.getWidth() - 1),
                            (float) std::max (0, area.getHeight() - 1), 6.0f, 1.0f);

    if (tables.empty())
    {
        g.setColour (paletteColour (palette.textMuted));
        g.drawFittedText (emptyDisplayHint, area, juce::Justification::centred, 2);
        return;
    }

    const int count = (int) tables.size();
    const int last = count - 1;
    const bool glide = glideToggle.getToggleState();
    // The same clamping and snapping as in notifyPreviewPosition, so the highlight marks the table
    // that was reported.
    double p = juce::jlimit (0.0, (double) last, positionSlider.getValue());
    if (! glide && last > 0)
        p = stepSweepPosition (p, count);
    const int current = juce::jlimit (0, last, (int) std::llround (p));
    const int lower = juce::jlimit (0, last, (int) std::floor (p));
    const int upper = std::min (lower + 1, last);
    const double frac = p - lower;
    // While no sweep runs this is -1, which matches no table in the loop below.
    const int playhead = sweepPlaying ? juce::jlimit (0, last, (int) std::llround (previewPosition)) : -1;

    {
        // The clip keeps strokes off the border. It is lifted at the end of this block, before the
        // caption is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.getX() + 2, area.getY() + 2, std::max (0, area.getWidth() - 4),
                            std::max (0, area.getHeight() - 4));

        const double W = area.getWidth();
        const double H = area.getHeight();
        // Sizes the curves so that the outer ones fit. At H = 148 the first term is 35.9 and the
        // limit 14.8, so amp is 14.8. The pad is then 0.92 * 14.8 + 8 = 21.6, and the baselines
        // spread over the remaining 104.8 pixels.
        const double amp = std::min (std::max ((0.5 * H - 8.0) / 1.84, 4.0), 0.1 * H);
        const double pad = 0.92 * amp + 8.0;
        const double usableH = std::max (1.0, H - 2.0 * pad);
        const double top = area.getY() + pad;
        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;

        // Draws from back to front, so later tables cover earlier ones. The first table sits at
        // the top at 58% of the width, the last at the bottom at 98%, each centred. A single table
        // takes the front place, as count - 1 would otherwise divide by zero.
        for (int i = 0; i < count; ++i)
        {
            const double t = count == 1 ? 1.0 : (double) i / (double) (count - 1);
            const double scale = 0.58 + 0.4 * t;
            const double baseline = top + t * usableH;
            const double left = area.getX() + (1.0 - scale) * W * 0.5;
            const double span = scale * W;

            const auto& points = tables[(size_t) i];
            const int m = (int) points.size();
            // Taking at least two points keeps the divisor at 1 or more.
            const double d = std::max (m, 2) - 1;
            juce::Path path;
            for (int k = 0; k < m; ++k)
            {
                const auto x = (float) (left + (k / d) * span);
                const auto y = (float) (baseline - points[(size_t) k] * amp);
                if (k == 0)
                    path.startNewSubPath (x, y);
                else
                    path.lineTo (x, y);
            }

            // With Smooth on, both tables around the position light up: 10.5 marks indices 10 and
            // 11. The upper one needs more than 0.02, so a position practically on a table marks
            // just that one. The highlight also takes precedence over the sweep's playhead in the
            // branches below.
            const bool highlighted = glide ? (i == lower || (i == upper && frac > 0.02)) : i == current;
            float strokeWidth = 1.0f;
            juce::Colour colour;
            if (highlighted)
            {
                strokeWidth = 2.1f;
                colour = juce::Colour (orangeColour);
            }
            else if (i == playhead)
            {
                strokeWidth = 1.7f;
                colour = dark ? juce::Colour (0xfff4f4f5) : paletteColour (palette.accent);
            }
            else if (dark)
            {
                // The colour constant has an empty top byte, so the alpha can be merged in. It
                // rises from 71 for the first table to 186 for the last, which makes the front
                // stand out.
                colour = juce::Colour (0x8fb4d4u | ((juce::uint32) alphaByte (0.28 + 0.45 * t) << 24));
            }
            else
            {
                // The palette colour brings its own alpha, which has to be masked out first, or
                // the two would mix bit by bit.
                colour = juce::Colour ((palette.waveformStroke & 0x00ffffffu)
                                       | ((juce::uint32) alphaByte (0.18 + 0.35 * t) << 24));
            }

            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (strokeWidth, joint, juce::PathStrokeType::rounded));
        }
    }

    const auto caption = glide ? "Blend " + juce::String (p + 1.0, 2) + " / " + juce::String (count)
                               : "Table " + juce::String (current + 1) + " / " + juce::String (count);
    g.setColour (paletteColour (palette.textPrimary));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (caption, area.getX(), area.getY() + 4, area.getWidth() - 8, 16, juce::Justification::centredRight);
}

// Lays out the rows from fixed sizes. Each width is the smaller of the wanted size and what is
// left, and left shrinks by the same amount, so in a narrow view items shrink to zero instead of
// overlapping or going negative. Margins are 10 pixels at the sides and 8 at top and bottom.
void WavetableViewComponent::resized()
{
    const int innerW = std::max (0, getWidth() - 20);
    const int innerH = std::max (0, getHeight() - 16);

    // Top row, from the right: Play morph, +1, note, -1, then the source picker.
    const int rowH = std::min (28, innerH);
    const int buttonH = std::max (rowH, 4) - 4;
    int w = std::min (108, innerW);
    playMorphButton.setBounds (10 + innerW - w, 8, w, rowH);
    // From here on left is the free width measured from the left margin, so 10 + left is the x of
    // the item just placed.
    int left = innerW - w;
    left -= std::min (8, left);
    w = std::min (36, left);
    left -= w;
    octaveUpButton.setBounds (10 + left, 10, w, buttonH);
    left -= std::min (4, left);
    w = std::min (52, left);
    left -= w;
    octaveLabel.setBounds (10 + left, 8, w, rowH);
    left -= std::min (4, left);
    w = std::min (36, left);
    left -= w;
    octaveDownButton.setBounds (10 + left, 10, w, buttonH);
    left -= std::min (10, left);
    sourceSampleBox.setBounds (10, 8, std::min (360, left), rowH);

    // Bottom row: choices, bank size, blend text, Fade and Mix flush right.
    const int rest = innerH - rowH;
    const int rowB = std::min (28, rest);
    const int yB = 8 + innerH - rowB;
    const bool blendText = blendLabel.isVisible() && blendLabel.getText().isNotEmpty();
    const int avail = blendText ? innerW - 520 : innerW - 288;
    // The sliders share what remains after a reserve for the other items. At a width of 900
    // without blend text, avail is 880 - 288 = 592: Mix alone gets min (320, 296) = 296, while
    // with Fade visible both get min (210, 197) = 197.
    const int base = std::max (120, avail);
    int sliderW = 0;
    if (fadeSlider.isVisible())
        sliderW = avail < 330 ? 110 : std::min (blendText ? 160 : 210, base / 3);
    else
        sliderW = avail < 360 ? 180 : std::min (320, base / 2);

    // x and left describe the free strip: items on the left move x and shrink left, while the
    // sliders on the right shrink left alone.
    int x = 10;
    left = innerW;
    if (choiceOneButton.isVisible())
    {
        const int w1 = std::min (44, left);
        const int g1 = std::min (4, left - w1);
        left -= w1 + g1;
        const int w2 = std::min (44, left);
        left -= w2;
        const int g2 = std::min (12, left);
        left -= g2;
        choiceOneButton.setBounds (10, yB + 3, w1, std::max (rowB, 6) - 6);
        choiceTwoButton.setBounds (10 + w1 + g1, yB + 3, w2, std::max (rowB, 6) - 6);
        x = 10 + w1 + g1 + w2 + g2;
    }

    w = std::min (88, left);
    bankSizeLabel.setBounds (x, yB + 4, w, std::max (rowB, 8) - 8);
    x += w;
    left -= w;
    if (blendText)
    {
        const int g3 = std::min (12, left);
        x += g3;
        left -= g3;
    }

    const int sliderRowH = std::max (rowB, 4) - 4;
    // The extra 44 pixels hold the 40-pixel label in front of the slider.
    const int bw = std::min (sliderW + 44, left);
    const int bx = x + left - bw;
    mixLabel.setBounds (bx, yB + 2, std::min (40, bw), sliderRowH);
    mixSlider.setBounds (bx + std::min (40, bw), yB + 2, bw - std::min (40, bw), sliderRowH);
    left -= bw;

    if (fadeSlider.isVisible())
    {
        left -= std::min (10, left);
        const int fw = std::min (sliderW + 44, left);
        const int fx = x + left - fw;
        fadeLabel.setBounds (fx, yB + 2, std::min (40, fw), sliderRowH);
        fadeSlider.setBounds (fx + std::min (40, fw), yB + 2, fw - std::min (40, fw), sliderRowH);
        left -= fw;
    }

    // The text gets whatever remains between the bank size and the sliders, so it has to be placed
    // after both.
    if (blendText)
        blendLabel.setBounds (x, yB + 4, std::max (left, 0), std::max (rowB, 8) - 8);
    else
        blendLabel.setBounds (0, 0, 0, 0);

    // Mutation grid: two rows of eight above the bottom row.
    const int mid = rest - rowB;
    const int gridH = std::min (50, mid);
    const int gridY = 8 + rowH + mid - gridH;
    const int leftW = std::min (112, innerW / 5);
    const int gridX = leftW + 10;
    const int helpW = std::min (16, innerW / 5);
    const int helpY = gridY + (gridH - 18) / 2;
    mutationsHelpButton.setBounds (gridX - helpW, helpY, helpW, 18);
    mutationsHelpButton.toFront (false);
    mutationsLabel.setBounds (10, helpY, (leftW - helpW) - std::min (4, leftW - helpW), 18);
    // The 21 pixels are the seven gaps of 3 between eight cells. At an inner width of 880 the
    // label column takes 112, and (880 - 112 - 21) / 8 gives 93 per cell.
    const int cellW = std::max (0, (innerW - leftW - 21) / 8);
    const int cellH = std::max (0, (gridH - 3) / 2);
    // The index runs along a row first: k = 9, mutation 10, is the second cell of the second row.
    for (int k = 0; k < (int) mutationButtons.size(); ++k)
        mutationButtons[(size_t) k].setBounds (gridX + (k % 8) * (cellW + 3), gridY + (k / 8) * (cellH + 3), cellW, cellH);

    // Position row directly above the grid; the toggles sit at its right end.
    const int posH = std::min (26, mid - gridH);
    // Its top edge is also the bottom of displayArea when the view is tall enough for all rows.
    const int posY = gridY - posH;
    w = std::min (70, innerW);
    positionLabel.setBounds (10, posY, w, posH);
    left = innerW - w;
    const int gw = std::min (72, left);
    glideLabel.setBounds (10 + innerW - gw, posY, gw, posH);
    left -= gw;
    const int tw = std::min (34, left);
    // The free strip begins after the Position label at 10 + w, so its right end is 10 + w + left.
    // Each toggle is placed to the left of its label in this way.
    glideToggle.setBounds (10 + w + left - tw, posY, tw, posH);
    left -= tw;
    left -= std::min (10, left);
    const int aw = std::min (58, left);
    abLabel.setBounds (10 + w + left - aw, posY, aw, posH);
    left -= aw;
    const int abW = std::min (34, left);
    abToggle.setBounds (10 + w + left - abW, posY, abW, posH);
    left -= abW;
    positionSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 58, 20);
    // The slider comes last and takes the rest of the row, less a gap of 10 before the A / B
    // toggle.
    positionSlider.setBounds (w + 10, posY, left - std::min (10, left), posH);
}
