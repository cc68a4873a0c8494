// The wavetable view on its own: its controls, the mouse on the table display,
// the morph sweep, the display copy and the layout, driven as a user would
// through a window on the X server, with the callbacks recorded.
#include "looks/ThemePalette.h"
#include "editor/EditorTestDriving.h"
#include "editor/WavetableViewComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// T tables of F samples end to end: table i is a sine whose level rises with i.
std::vector<float> sineBank (int tableCount, int frameLength)
{
    // One flat buffer in table-major order: sample i of table t sits at t * frameLength + i, the
    // layout that loadTables hands to setTables.
    std::vector<float> samples ((size_t) (tableCount * frameLength));
    // Levels run from 0.3 at the first table to 0.9 at the last, so with 3 tables they are 0.3,
    // 0.6 and 0.9. The max with 1 keeps the division valid for a single table, which gets level
    // 0.3.
    for (int t = 0; t < tableCount; ++t)
        for (int i = 0; i < frameLength; ++i)
            samples[(size_t) (t * frameLength + i)] =
                (0.3f + 0.6f * (float) t / (float) std::max (1, tableCount - 1))
                * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) frameLength);
    return samples;
}

// Counts and stores what the view reports, so a test can check both that a callback came and that
// no second one followed. Tests clear it by assigning an empty Recorder. The object stays at the
// same address, so the lambdas given to the view still point to it.
struct Recorder
{
    int mutationChanged = 0, dragStarts = 0, dragEnds = 0, playMorph = 0;
    std::vector<int> octaveSteps, sourcesChosen;
    // Each entry is a reported position and the glide flag sent with it. The position may differ
    // from the slider's own value, because without glide it is stepped.
    std::vector<std::pair<double, bool>> positions;

    // Replaces the view's seven callbacks with lambdas that capture this recorder by address, so
    // the recorder must stay where it is while the view can still call them. Attaching a second
    // time just overwrites the first set.
    void attach (WavetableViewComponent& view)
    {
        view.onMutationChanged = [this] { ++mutationChanged; };
        view.onDragPreviewStart = [this] { ++dragStarts; };
        view.onDragPreviewEnd = [this] { ++dragEnds; };
        view.onPlayMorph = [this] { ++playMorph; };
        view.onOctaveStep = [this] (int step) { octaveSteps.push_back (step); };
        view.onSourceSampleChosen = [this] (int index) { sourcesChosen.push_back (index); };
        view.onPreviewPositionChanged = [this] (double p, bool glide) { positions.emplace_back (p, glide); };
    }
};

// Gives each test a fresh view and recorder. State is often set straight on the view's members
// with notifications off, and then one real click, press or tick is made, so that whatever the
// recorder holds comes from that action.
class WavetableView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme flag is global and outlives the test, so it is set here before the view is
        // used and put back in TearDown. Otherwise a test that ends in the dark theme would change
        // the colours seen by the next one.
        darkThemeEnabled = false;
        // A size is needed before displayArea or any control's bounds can be used to aim the
        // mouse.
        view.setSize (900, 420);
        recorder.attach (view);
    }

    void TearDown() override
    {
        // Tests that never press the mouse have no window, hence the check.
        if (view.isOnDesktop())
            view.removeFromDesktop();
        darkThemeEnabled = false;
    }

    // The view as a window of its own, so presses go through JUCE's hit testing.
    juce::ComponentPeer& showOnDesktop()
    {
        view.setTopLeftPosition (30, 30);
        view.addToDesktop (0);
        view.setVisible (true);
        // Runs the message loop for a moment so the window system's events for the new window are
        // handled before any mouse event goes in.
        editor_test::pump (50);
        return *view.getPeer();
    }

    // Sends one mouse state to the window, in the view's own coordinates. A first call with down
    // true is a press, another with down still true at a new point is a drag, and one with down
    // false is the release. A test that presses must also release, or the next press would count
    // as a drag.
    void mouse (juce::Point<float> at, bool down)
    {
        auto& peer = showOnDesktop();
        // Each event is stamped 20 ms after the last, so time moves forward however fast the test
        // itself runs.
        time += 20;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                               down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                               0.0f, 0.0f, time);
    }

    // Press and release at the same point, with no drag between. A toggle reached through its
    // label still needs a pump afterwards, because the view posts that click.
    void click (juce::Point<float> at)
    {
        mouse (at, true);
        mouse (at, false);
    }

    // Buttons post their clicks; the message loop delivers them.
    void clickButton (juce::Button& button)
    {
        button.triggerClick();
        editor_test::pump (30);
    }

    // The short default of 64 samples keeps banks small. It must stay at 8 or more, since
    // setTables empties the display for shorter frames.
    void loadTables (int tableCount, int frameLength = 64)
    {
        view.setTables (sineBank (tableCount, frameLength), tableCount, frameLength);
    }

    // Puts the view straight into A / B mode without running the toggle's click handler, which
    // would pick choices and notify. It therefore has to keep the rule itself that
    // selectedMutation equals the choice being edited: with choices 3 and 5 and edited 1, the
    // selection is 3.
    void switchABOn (int choiceOne, int choiceTwo, int edited)
    {
        view.abToggle.setToggleState (true, juce::dontSendNotification);
        view.choiceOneMutation = choiceOne;
        view.choiceTwoMutation = choiceTwo;
        view.editedChoice = edited;
        view.selectedMutation = edited == 2 ? choiceTwo : choiceOne;
    }

    WavetableViewComponent view;
    Recorder recorder;
    // Starts at the present time and is advanced by mouse, so the stamps never run backwards
    // within a test.
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Bounds are relative to the parent, so for a direct child of the view the centre can be passed to
// mouse or click unchanged.
juce::Rectangle<float> boundsOf (const juce::Component& c) { return c.getBounds().toFloat(); }

//==============================================================================
TEST_F (WavetableView, MutationButtonsSetMixAndNotifyOnceForEachChange)
{
    // One click on the mutation grid: the state before it, the id clicked, and the Mix and
    // notification count expected after it. The choices and edited fields matter just in the rows
    // with abOn set.
    struct Case
    {
        const char* what;
        bool abOn;
        int choiceOne, choiceTwo, edited;
        double mixBefore;
        // Ids count from 1 while the button array counts from 0, so id 4 is mutationButtons[3]. Id
        // 1 stands for mutation off.
        int clickedId;
        double mixAfter;
        int notifications;
    };
    // Rows run on the same view and the selection carries over. The fourth row relies on this: the
    // third leaves id 1 selected with Mix 0, so clicking id 1 again alters nothing and must stay
    // silent. In the A / B rows Mix falls to 0 only when both choices are off; with choice 2 still
    // at 5, turning choice 1 off leaves Mix at 30.
    const Case cases[] = {
        { "Fold with Mix 0 raises Mix to 45", false, 1, 8, 1, 0.0, 4, 45.0, 1 },
        { "Drive with Mix 45 notifies directly", false, 1, 8, 1, 45.0, 5, 45.0, 1 },
        { "mutation off with Mix 30 drops Mix to 0", false, 1, 8, 1, 30.0, 1, 0.0, 1 },
        { "mutation off with Mix 0 changes nothing", false, 1, 8, 1, 0.0, 1, 0.0, 0 },
        { "A / B: choice 2 off while choice 1 is off", true, 1, 5, 2, 30.0, 1, 0.0, 1 },
        { "A / B: choice 1 off while choice 2 mutates", true, 3, 5, 1, 30.0, 1, 30.0, 1 },
        { "A / B: a mutation for choice 2 with Mix 0", true, 1, 1, 2, 0.0, 12, 45.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.abOn)
            switchABOn (c.choiceOne, c.choiceTwo, c.edited);
        else
            view.abToggle.setToggleState (false, juce::dontSendNotification);
        // Set silently, so the count below holds just what the click causes.
        view.mixSlider.setValue (c.mixBefore, juce::dontSendNotification);
        recorder.mutationChanged = 0;

        clickButton (view.mutationButtons[(size_t) (c.clickedId - 1)]);

        EXPECT_EQ (view.mixSlider.getValue(), c.mixAfter);
        // A click can change both the mutation and Mix, as when id 5 with Mix 30 becomes id 1 with
        // Mix 0. That must still arrive as one notification, not one for each control.
        EXPECT_EQ (recorder.mutationChanged, c.notifications);
        EXPECT_EQ (view.selectedMutation, c.clickedId);
        if (c.abOn)
        {
            // The click must be stored in the choice under edit as well as in selectedMutation, or
            // switching between the choices would lose it.
            EXPECT_EQ (c.edited == 2 ? view.choiceTwoMutation : view.choiceOneMutation, c.clickedId);
        }
    }
}

TEST_F (WavetableView, MutationGridHighlightsOnlyTheSelectedButton)
{
    // Index 3 is id 4. The loop then looks at all 16 buttons, so a highlight left behind on an
    // earlier selection would fail too.
    clickButton (view.mutationButtons[3]);
    const auto orange = juce::Colour (0xffea580c);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (view.mutationButtons[(size_t) k].findColour (juce::TextButton::buttonColourId) == orange, k == 3) << k;
    EXPECT_EQ (view.mutationButtons[3].getButtonText(), "Fold");
    EXPECT_EQ (view.mutationButtons[15].getButtonText(), "Mirror");
}

TEST_F (WavetableView, SwitchingABOnPicksTwoDifferentChoicesAndShowsFade)
{
    // The selection and choice 2 before the toggle is clicked, then both choices expected after
    // it. Choice 1 takes the current selection, and choice 2 moves only if it would be the same.
    struct Case
    {
        int selected, choiceTwoBefore;
        int choiceOne, choiceTwo;
    };
    const Case cases[] = {
        { 8, 8, 8, 16 },  // FM on both sides: choice 2 moves to Mirror
        { 3, 8, 3, 8 },   // already different: choice 2 stays
        { 16, 16, 16, 8 }, // Mirror on both sides: choice 2 moves to FM
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        view.abToggle.setToggleState (false, juce::dontSendNotification);
        view.selectedMutation = c.selected;
        view.choiceTwoMutation = c.choiceTwoBefore;
        // Starts on the side that is not expected, so the later check for 1 shows that switching
        // on resets which choice is edited.
        view.editedChoice = 2;
        recorder.mutationChanged = 0;

        clickButton (view.abToggle);

        EXPECT_TRUE (view.abToggle.getToggleState());
        EXPECT_EQ (view.choiceOneMutation, c.choiceOne);
        EXPECT_EQ (view.choiceTwoMutation, c.choiceTwo);
        EXPECT_EQ (view.editedChoice, 1);
        EXPECT_EQ (recorder.mutationChanged, 1);
        // Being visible is not enough: a control shown without a new layout could have empty
        // bounds, so both are checked.
        for (auto* shown : std::initializer_list<juce::Component*> { &view.choiceOneButton, &view.choiceTwoButton,
                                                                    &view.fadeLabel, &view.fadeSlider })
        {
            EXPECT_TRUE (shown->isVisible());
            EXPECT_FALSE (shown->getBounds().isEmpty());
        }
    }

    // Off again: the choices are kept for next time and the A / B controls hide.
    clickButton (view.abToggle);
    // The last row left A / B on with choices 16 and 8, so this click turns it off. It also
    // notifies, which makes the count 2: one for on and one for off since that row's reset.
    EXPECT_FALSE (view.abToggle.getToggleState());
    EXPECT_EQ (view.choiceOneMutation, 16);
    EXPECT_EQ (view.choiceTwoMutation, 8);
    EXPECT_FALSE (view.fadeSlider.isVisible());
    EXPECT_FALSE (view.choiceTwoButton.isVisible());
    EXPECT_EQ (recorder.mutationChanged, 2);
}

TEST_F (WavetableView, ChoiceButtonsChooseWhatTheGridEditsWithoutNotifying)
{
    // Switching on notifies by itself, so the count is cleared afterwards.
    clickButton (view.abToggle); // choice 1 = 1, choice 2 = 8
    recorder.mutationChanged = 0;
    const auto orange = juce::Colour (0xffea580c);

    clickButton (view.choiceTwoButton);
    EXPECT_EQ (view.editedChoice, 2);
    EXPECT_EQ (view.selectedMutation, 8);
    EXPECT_EQ (view.choiceTwoButton.findColour (juce::TextButton::buttonColourId), orange);
    EXPECT_NE (view.choiceOneButton.findColour (juce::TextButton::buttonColourId), orange);
    // Choosing a side also moves the grid's highlight to that side's mutation: id 8 is the button
    // at index 7.
    EXPECT_EQ (view.mutationButtons[7].findColour (juce::TextButton::buttonColourId), orange);

    clickButton (view.mutationButtons[10]); // Phase for choice 2
    EXPECT_EQ (view.choiceTwoMutation, 11);
    EXPECT_EQ (view.choiceOneMutation, 1);

    // Going back must bring up choice 1 as it was, untouched by the grid click made for choice 2.
    clickButton (view.choiceOneButton);
    EXPECT_EQ (view.selectedMutation, 1);
    EXPECT_EQ (recorder.mutationChanged, 1); // only the Phase click
}

//==============================================================================
TEST_F (WavetableView, PressOnTheLabelsClicksTheirToggles)
{
    loadTables (64);
    // A position between tables makes the glide setting visible in the report: 40.6 passes through
    // with glide on and becomes 40 with it off, since 64 tables are stepped by 2.
    view.positionSlider.setValue (40.6, juce::dontSendNotification);
    showOnDesktop();

    // The press goes to the view, not the label, and the view posts the toggle's click.
    const auto glideAt = boundsOf (view.glideLabel).getCentre();
    // The label must not take the mouse itself. If it did, the view would never see the press and
    // the toggle would stay as it is.
    EXPECT_EQ (view.getComponentAt (glideAt.toInt()), &view);
    click (glideAt);
    editor_test::pump (30);
    EXPECT_TRUE (view.glideToggle.getToggleState());
    // Flipping glide reports the position again although the slider has not moved, because the
    // same slider value now means a different position.
    ASSERT_EQ (recorder.positions.size(), 1u);
    EXPECT_DOUBLE_EQ (recorder.positions[0].first, 40.6);
    EXPECT_TRUE (recorder.positions[0].second);

    click (glideAt);
    editor_test::pump (30);
    EXPECT_FALSE (view.glideToggle.getToggleState());
    ASSERT_EQ (recorder.positions.size(), 2u);
    EXPECT_DOUBLE_EQ (recorder.positions[1].first, 40.0); // stepped again
    EXPECT_FALSE (recorder.positions[1].second);

    click (boundsOf (view.abLabel).getCentre());
    editor_test::pump (30);
    EXPECT_TRUE (view.abToggle.getToggleState());
    EXPECT_TRUE (view.fadeSlider.isVisible());
    EXPECT_EQ (recorder.mutationChanged, 1);
    // The view handles label presses in the same place as presses on the table display, so this
    // checks that a label does not start a preview note.
    EXPECT_EQ (recorder.dragStarts, 0);
}

TEST_F (WavetableView, PressOnTheDisplayMovesThePositionAndHoldsAPreview)
{
    // The pointer's height in the display gives the position as fraction times (tables - 1):
    // half-way down 64 tables is 0.5 * 63 = 31.5, and for one table it is 0.
    struct Case
    {
        int tableCount;
        float fractionDown;
        double position;
    };
    const Case cases[] = {
        { 64, 0.0f, 0.0 },   // the back table
        { 64, 0.5f, 31.5 },  // half-way down
        { 1, 0.5f, 0.0 },    // a single table never moves
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tableCount);
        loadTables (c.tableCount);
        view.glideToggle.setToggleState (true, juce::dontSendNotification);
        // Starting at 10 makes the move to the back table a real change from 10 to 0. From 0 the
        // slider would not change and no position would be reported.
        view.positionSlider.setValue (c.tableCount > 1 ? 10.0 : 0.0, juce::dontSendNotification);
        recorder = {};
        recorder.attach (view);

        const auto area = view.displayArea().toFloat();
        const juce::Point<float> at (area.getCentreX(), area.getY() + c.fractionDown * area.getHeight());
        mouse (at, true);

        // The press has been handled by the time mouse returns, so the held state can be checked
        // without running the message loop.
        EXPECT_TRUE (view.draggingDisplay);
        EXPECT_EQ (recorder.dragStarts, 1);
        EXPECT_EQ (recorder.dragEnds, 0);
        EXPECT_DOUBLE_EQ (view.positionSlider.getValue(), c.position);

        if (c.tableCount > 1)
        {
            ASSERT_EQ (recorder.positions.size(), 1u);
            EXPECT_DOUBLE_EQ (recorder.positions[0].first, view.positionSlider.getValue());
        }
        else
        {
            // A single table still gives a preview note, but with nowhere to move there is no
            // position to report.
            EXPECT_TRUE (recorder.positions.empty());
        }

        // The release ends the preview and also frees the button for the next row, whose press
        // would otherwise be a drag.
        mouse (at, false);
        EXPECT_FALSE (view.draggingDisplay);
        EXPECT_EQ (recorder.dragEnds, 1);
    }
}

TEST_F (WavetableView, DraggingOverTheDisplayFollowsThePointerAndClampsToTheTables)
{
    loadTables (64);
    view.glideToggle.setToggleState (true, juce::dontSendNotification);
    const auto area = view.displayArea().toFloat();
    const float x = area.getCentreX();

    mouse ({ x, area.getY() + area.getHeight() * 0.25f }, true);
    // A quarter of the way down is 0.25 * 63 = 15.75. The small tolerance leaves room for rounding
    // of the slider's value.
    EXPECT_NEAR (view.positionSlider.getValue(), 15.75, 0.011);
    // Once pressed in the display, the drag keeps following the pointer outside it, and the value
    // is held to 0..63 instead of running past the tables.
    mouse ({ x, area.getBottom() + 200.0f }, true); // far below: the front table
    EXPECT_DOUBLE_EQ (view.positionSlider.getValue(), 63.0);
    mouse ({ x, 0.0f }, true);                      // above: the back table
    EXPECT_DOUBLE_EQ (view.positionSlider.getValue(), 0.0);
    mouse ({ x, 0.0f }, false);

    EXPECT_EQ (recorder.dragStarts, 1);
    EXPECT_EQ (recorder.dragEnds, 1);
    // One report for each of the three moves. The release is at the last drag point, so it adds no
    // fourth, and the preview starts once however many drags follow.
    EXPECT_EQ (recorder.positions.size(), 3u);
}

TEST_F (WavetableView, PressesWithoutTablesOrOutsideTheDisplayRaiseNothing)
{
    const auto area = view.displayArea().toFloat();
    // Even the middle of the display must ignore a press until tables are loaded, so this click
    // has to come before loadTables.
    click (area.getCentre()); // no tables yet
    EXPECT_FALSE (view.draggingDisplay);

    loadTables (64);
    click ({ 4.0f, 4.0f }); // the view's margin
    click (boundsOf (view.positionLabel).getCentre());

    EXPECT_EQ (recorder.dragStarts, 0);
    EXPECT_EQ (recorder.dragEnds, 0);
    EXPECT_TRUE (recorder.positions.empty());
    EXPECT_EQ (view.positionSlider.getValue(), 0.0);
}

TEST_F (WavetableView, SliderDragsHoldAPreviewNoteUntilRelease)
{
    loadTables (64);
    // The toggle is set silently, so its click handler does not run. The Fade slider is then shown
    // and laid out by hand, since it needs visible, non-empty bounds for the mouse to reach it.
    view.abToggle.setToggleState (true, juce::dontSendNotification);
    view.fadeSlider.setVisible (true);
    view.resized();

    for (auto* slider : { &view.positionSlider, &view.mixSlider, &view.fadeSlider })
    {
        SCOPED_TRACE (slider == &view.positionSlider ? "Position" : slider == &view.mixSlider ? "Mix" : "Fade");
        // Cleared for each slider, so each must give its own start and end.
        recorder.dragStarts = recorder.dragEnds = 0;
        // A point on the track, left of the text box.
        const auto at = view.getLocalPoint (slider, juce::Point<int> (slider->getWidth() / 4, slider->getHeight() / 2)).toFloat();
        // The start is checked after the press alone, before any movement: holding the thumb still
        // is enough to sound the preview.
        mouse (at, true);
        EXPECT_EQ (recorder.dragStarts, 1);
        mouse (at + juce::Point<float> (8.0f, 0.0f), true);
        mouse (at + juce::Point<float> (8.0f, 0.0f), false);
        EXPECT_EQ (recorder.dragEnds, 1);
    }
}

TEST_F (WavetableView, ButtonsRaiseTheirCallbacks)
{
    clickButton (view.octaveDownButton);
    clickButton (view.octaveUpButton);
    clickButton (view.playMorphButton);
    // The order matters here as well as the values: down gives -1 first, then up gives 1.
    EXPECT_EQ (recorder.octaveSteps, (std::vector<int> { -1, 1 }));
    EXPECT_EQ (recorder.playMorph, 1);
}

TEST_F (WavetableView, HelpButtonOpensTheMutationsHelp)
{
    showOnDesktop();
    clickButton (view.mutationsHelpButton);

    juce::AlertWindow* box = nullptr;
    // The box opens through the message loop, so the desktop's windows are searched again until an
    // alert appears or the time limit passes. The view's own window is in that list too, which the
    // cast filters out.
    ASSERT_TRUE (editor_test::pumpUntil ([&]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                box = w;
        return box != nullptr;
    }, 5000));
    EXPECT_EQ (box->getName(), "Mutations");
    EXPECT_EQ (box->getDescription(), "Mutations. " + view.mutationsHelpButton.getTooltip());
    EXPECT_EQ (box->getNumButtons(), 1);
    // Closes the box as if dismissed, and the pump lets that finish before the fixture is torn
    // down. The pointer must not be used after this.
    box->exitModalState (0);
    editor_test::pump (50);
}

//==============================================================================
TEST_F (WavetableView, PositionNotificationsAreClampedAndSteppedWithoutGlide)
{
    // The slider value set, and the position that should be reported for it. Without glide the
    // report falls on a grid whose spacing depends on the table count: 1 for 20 tables, 2 for 64
    // and 11 for 256, so 16 of 256 is reported as 11.
    struct Case
    {
        int tableCount;
        bool glide;
        double set, reported;
    };
    const Case cases[] = {
        { 64, false, 40.6, 40.0 },
        { 64, false, 63.0, 62.0 },   // 63 is not on the grid of 2: the last step below
        { 64, true, 40.6, 40.6 },
        { 256, false, 255.0, 253.0 }, // steps of 11: 0 .. 253
        { 256, false, 16.0, 11.0 },
        { 20, false, 7.3, 7.0 },       // up to 24 tables every table is a step
        { 20, true, 7.3, 7.3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tableCount) + " tables at " + juce::String (c.set));
        loadTables (c.tableCount);
        view.glideToggle.setToggleState (c.glide, juce::dontSendNotification);
        // Back to 0 silently first, because a slider sends nothing when its value does not change.
        // Every row then sets a value above 0 and so must notify.
        view.positionSlider.setValue (0.0, juce::dontSendNotification);
        recorder.positions.clear();
        // Sync means the callback has run by the time this returns, so the list can be read at
        // once.
        view.positionSlider.setValue (c.set, juce::sendNotificationSync);
        ASSERT_EQ (recorder.positions.size(), 1u);
        EXPECT_NEAR (recorder.positions[0].first, c.reported, 1e-9);
        EXPECT_EQ (recorder.positions[0].second, c.glide);
    }
}

TEST_F (WavetableView, StepsAreEvenlySpacedAndReachTheLastStep)
{
    // The counts lie on both sides of 24, where stepping begins to skip tables, and include sizes
    // such as 100 that the spacing does not divide evenly.
    for (int n : { 2, 24, 25, 64, 100, 256 })
    {
        SCOPED_TRACE (n);
        std::set<double> steps;
        // A step of 0.25 is exact in binary, so p lands precisely on n - 1 and the last position
        // is really tested.
        for (double p = 0.0; p <= n - 1; p += 0.25)
        {
            const double s = WavetableViewComponent::stepSweepPosition (p, n);
            EXPECT_EQ (s, std::floor (s));
            EXPECT_LE (std::abs (s - p), 6.0); // never more than half a step away
            steps.insert (s);
        }
        ASSERT_GE (steps.size(), 2u);
        // The gap between the first two steps is taken as the spacing, and each later step must be
        // a whole multiple of it. Exact comparison works because the steps are whole numbers.
        const double spacing = *std::next (steps.begin()) - *steps.begin();
        double expected = 0.0;
        for (double s : steps)
        {
            EXPECT_EQ (s, expected);
            expected += spacing;
        }
        // The last step may fall short of the last table, but by less than one spacing: 253
        // against 255 for 256 tables, with steps of 11.
        EXPECT_GT (*steps.rbegin(), n - 1 - spacing);
        EXPECT_LE (*steps.rbegin(), n - 1.0);
        EXPECT_GE (steps.size(), (size_t) std::min (n, 24));
        EXPECT_LE (steps.size(), 32u);
    }
    // With one table there is nothing to step to, and the position comes back as given.
    EXPECT_EQ (WavetableViewComponent::stepSweepPosition (0.3, 1), 0.3);
}

TEST_F (WavetableView, FadeTooltipNamesTheBlendedTablesAndFadeNotifies)
{
    // Fade is the number of tables blended, centred in the bank and named from 1. For 64 tables
    // and Fade 14, (64 - 14) / 2 = 25 tables lie before the blend, so it covers 26 to 39. With 5
    // tables and Fade 4 the odd one is left at the end: 1 to 4.
    struct Case
    {
        int tableCount;
        double fade;
        int first, last;
    };
    const Case cases[] = {
        { 256, 200.0, 29, 228 },
        { 64, 2.0, 32, 33 },
        { 64, 14.0, 26, 39 },
        { 64, 64.0, 1, 64 },
        { 5, 4.0, 1, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tableCount) + " tables, Fade " + juce::String (c.fade));
        loadTables (c.tableCount);
        // Cleared after loading, so the single notification expected below belongs to the Fade
        // move.
        recorder.mutationChanged = 0;
        view.fadeSlider.setValue (c.fade, juce::sendNotificationSync);
        const auto expected = "Now tables " + juce::String (c.first) + " to " + juce::String (c.last) + ".";
        EXPECT_TRUE (view.fadeSlider.getTooltip().contains (expected)) << view.fadeSlider.getTooltip();
        EXPECT_EQ (view.fadeLabel.getTooltip(), view.fadeSlider.getTooltip());
        EXPECT_TRUE (view.fadeTouched);
        EXPECT_EQ (recorder.mutationChanged, 1);
    }
}

//==============================================================================
TEST_F (WavetableView, SweepEndsOnTheTickThatReachesItsDuration)
{
    loadTables (64);
    view.startMorphSweep (4.0);
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 33);
    EXPECT_EQ (view.previewPosition, 0.0);

    // The ticks are called by hand with no message loop between them, so the sweep must measure
    // its time in ticks and not by the clock. The limit of 1000 stops the loop if the sweep never
    // ends.
    int ticks = 0;
    double highest = 0.0;
    std::set<double> visited;
    while (view.sweepPlaying && ticks < 1000)
    {
        view.timerCallback();
        ++ticks;
        // The tick that ends the sweep sets the position to -1, which means no playhead. Recording
        // it would put a false position in the set.
        if (view.sweepPlaying)
        {
            visited.insert (view.previewPosition);
            highest = std::max (highest, view.previewPosition);
        }
    }

    EXPECT_EQ (ticks, 121);
    EXPECT_EQ (view.previewPosition, -1.0);
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_EQ (highest, 62.0); // glide off: the last step, not the last table
    for (double p : visited)
    {
        EXPECT_EQ (std::fmod (p, 2.0), 0.0) << p; // 64 tables step by 2
    }
    EXPECT_EQ (view.positionSlider.getValue(), 0.0); // the sweep never moves Position
}

TEST_F (WavetableView, SweepWithGlidePassesFractionalPositionsAndReturns)
{
    loadTables (64);
    view.glideToggle.setToggleState (true, juce::dontSendNotification);
    view.startMorphSweep (4.0);

    bool fractional = false;
    double highest = 0.0, lastPosition = 0.0;
    // The sweep goes up to the last table and back to the first, about 126 tables over some 121
    // ticks. A tick may therefore miss the peak by around half a table, which the tolerance of 0.6
    // below allows for.
    while (view.sweepPlaying)
    {
        view.timerCallback();
        // Leaves before the closing tick is recorded. Its position of -1 would pass the check for
        // being below 1 even if the sweep had stopped far from the first table.
        if (! view.sweepPlaying)
            break;
        fractional = fractional || view.previewPosition != std::floor (view.previewPosition);
        highest = std::max (highest, view.previewPosition);
        lastPosition = view.previewPosition;
    }
    EXPECT_TRUE (fractional);
    EXPECT_NEAR (highest, 63.0, 0.6);
    EXPECT_LT (lastPosition, 1.0); // back at the first table
}

TEST_F (WavetableView, StoppingOrIdleTicksLeaveNoPlayhead)
{
    loadTables (64);
    view.startMorphSweep (4.0);
    for (int i = 0; i < 30; ++i)
        view.timerCallback();
    EXPECT_GT (view.previewPosition, 0.0);

    // Stopping midway must leave the same idle state as a sweep that runs to its end: not playing,
    // position -1 and no timer.
    view.stopPreview();
    EXPECT_FALSE (view.sweepPlaying);
    EXPECT_EQ (view.previewPosition, -1.0);
    EXPECT_FALSE (view.isTimerRunning());

    // A tick that arrives while idle stops the timer and moves nothing.
    view.startTimer (33);
    view.timerCallback();
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_EQ (view.previewPosition, -1.0);

    // Starting again restarts from the first table.
    view.startMorphSweep (2.0);
    EXPECT_TRUE (view.sweepPlaying);
    // The earlier sweep was stopped after 30 ticks, so this shows that neither its elapsed time
    // nor its position is carried over.
    EXPECT_EQ (view.sweepElapsed, 0.0);
    EXPECT_EQ (view.previewPosition, 0.0);
    view.stopPreview();
}

//==============================================================================
TEST_F (WavetableView, ProfileChoicesSkipEmptyNamesAndSelectSilently)
{
    // An item's id is its index in the list plus 1, because a ComboBox uses id 0 for no selection.
    // Skipped empty names still use up an index, so "Pad" at index 2 has id 3.
    struct Case
    {
        juce::StringArray names;
        int selectedIndex;
        int selectedId;
    };
    const Case cases[] = {
        { { "Lead", "", "Pad" }, 7, 3 },   // past the end: the last id
        { { "Lead", "", "Pad" }, -1, 1 },  // negative: the first id
        { { "Lead", "", "Pad" }, 2, 3 },
        { { "Lead", "Bass" }, 1, 2 },
        { {}, 0, 0 },                      // nothing to select
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names.joinIntoString (",") + " @" + juce::String (c.selectedIndex));
        view.setProfileChoices (c.names, c.selectedIndex);
        // A change sent later through the message loop would be missed by an immediate check, so
        // the loop runs before the recorder is expected to be empty.
        editor_test::pump (10);
        EXPECT_EQ (view.sourceSampleBox.getSelectedId(), c.selectedId);
        EXPECT_TRUE (recorder.sourcesChosen.empty());
    }

    view.setProfileChoices ({ "Lead", "", "Pad" }, 0);
    EXPECT_EQ (view.sourceSampleBox.getNumItems(), 2);
    EXPECT_EQ (view.sourceSampleBox.getItemId (0), 1);
    EXPECT_EQ (view.sourceSampleBox.getItemId (1), 3); // "Pad" keeps its index

    view.sourceSampleBox.setSelectedId (3, juce::sendNotificationSync); // as the user picks it
    // The callback gives the index in the original list and not the row in the box: id 3 is the
    // second row shown but is reported as 2.
    EXPECT_EQ (recorder.sourcesChosen, (std::vector<int> { 2 }));
}

TEST_F (WavetableView, DisplayCopyKeepsEachSliceLoudestSampleWithItsSign)
{
    const int frameLength = 2048;
    std::vector<float> samples ((size_t) (3 * frameLength), 0.1f);
    // Table 0: a negative spike beside a smaller positive one in one slice.
    samples[1000] = 0.5f;
    // 2048 samples are reduced to 180 slices, about 11 samples each. Samples 1000 and 1001 both
    // give slice 87 (1001 * 180 / 2048 = 87.98), so they compete and the louder negative one must
    // win.
    samples[1001] = -0.9f;
    // Table 1: equal magnitudes in one slice: the earlier one wins.
    samples[(size_t) frameLength + 10] = -0.7f;
    // Samples 10 and 11 of this table both fall in slice 0, so with equal magnitudes the order
    // decides.
    samples[(size_t) frameLength + 11] = 0.7f;
    // Table 2 is cut short: it is drawn flat.
    samples.resize ((size_t) (2 * frameLength + 100));

    view.setTables (samples, 3, frameLength);
    ASSERT_EQ (view.tables.size(), 3u);
    // The cut table also gets its full 180 points, so drawing can treat every table alike.
    for (const auto& table : view.tables)
        EXPECT_EQ (table.size(), 180u);

    const auto sliceOf = [&] (int index) { return (size_t) (index * 180 / frameLength); };
    EXPECT_EQ (view.tables[0][sliceOf (1001)], -0.9f);
    EXPECT_EQ (view.tables[0][0], 0.1f);
    EXPECT_EQ (view.tables[1][sliceOf (10)], -0.7f);
    // The 100 samples left of this table are 0.1, so zeros throughout show that an incomplete
    // table is dropped as a whole and not partly drawn.
    for (float v : view.tables[2])
        EXPECT_EQ (v, 0.0f);
}

TEST_F (WavetableView, SetTablesAdaptsPositionAndFadeWithoutNotifying)
{
    loadTables (64);
    EXPECT_EQ (view.positionSlider.getMaximum(), 63.0);
    EXPECT_TRUE (view.positionSlider.isEnabled());
    EXPECT_EQ (view.fadeSlider.getMinimum(), 2.0);
    EXPECT_EQ (view.fadeSlider.getMaximum(), 64.0);
    EXPECT_EQ (view.fadeSlider.getValue(), 14.0); // a fifth of the tables while Fade is untouched

    view.positionSlider.setValue (40.0, juce::dontSendNotification);
    // Position 40 is beyond the new last table, 31, and is pulled down to it. Fade has not been
    // touched, so it follows the new table count.
    loadTables (32, 2048);
    EXPECT_EQ (view.positionSlider.getMaximum(), 31.0);
    EXPECT_EQ (view.positionSlider.getValue(), 31.0);
    EXPECT_EQ (view.fadeSlider.getValue(), 7.0);

    // Sent with notification on purpose: that is what marks Fade as touched, and from then on
    // loading keeps the user's value where the bank allows it.
    view.fadeSlider.setValue (30.0, juce::sendNotificationSync); // the user moves Fade
    // The Fade move itself notifies, so the recorder starts afresh and the silence checked at the
    // end is counted from here.
    recorder = {};
    recorder.attach (view);
    loadTables (256);
    EXPECT_EQ (view.fadeSlider.getValue(), 30.0); // touched: kept
    loadTables (16);
    EXPECT_EQ (view.fadeSlider.getValue(), 16.0); // touched: clamped to the tables

    loadTables (1);
    EXPECT_EQ (view.positionSlider.getMaximum(), 0.0);
    EXPECT_EQ (view.positionSlider.getValue(), 0.0);
    EXPECT_FALSE (view.positionSlider.isEnabled());
    // Fade's maximum never drops below its minimum of 2, even when the bank has one table, so the
    // slider keeps a valid range.
    EXPECT_EQ (view.fadeSlider.getMaximum(), 2.0);

    // A frame length below 8 empties the display and leaves Fade alone.
    loadTables (64);
    view.fadeSlider.setValue (20.0, juce::dontSendNotification);
    view.positionSlider.setValue (12.0, juce::dontSendNotification);
    // Seven samples is one below the shortest accepted frame. Position falls back to 0 with an
    // empty range, while Fade keeps its 20 and its maximum of 64 from the load before.
    view.setTables (sineBank (64, 7), 64, 7);
    EXPECT_TRUE (view.tables.empty());
    EXPECT_EQ (view.positionSlider.getMaximum(), 0.0);
    EXPECT_EQ (view.positionSlider.getValue(), 0.0);
    EXPECT_EQ (view.fadeSlider.getValue(), 20.0);
    EXPECT_EQ (view.fadeSlider.getMaximum(), 64.0);

    EXPECT_EQ (recorder.mutationChanged, 0);
    EXPECT_TRUE (recorder.positions.empty());
}

TEST_F (WavetableView, PositionTextBoxCountsTablesFromOne)
{
    loadTables (64);
    view.positionSlider.setValue (0.0, juce::dontSendNotification);
    // The text is the value plus 1 with two decimals, and reading text takes the 1 off again, so
    // 40.6 shows as 41.60 and typing 41.6 gives 40.6 back.
    EXPECT_EQ (view.positionSlider.getTextFromValue (0.0), "1.00");
    EXPECT_EQ (view.positionSlider.getTextFromValue (40.6), "41.60");
    EXPECT_DOUBLE_EQ (view.positionSlider.getValueFromText ("41.6"), 40.6);
}

//==============================================================================
TEST_F (WavetableView, ControlsNeverOverlapAtCommonSizes)
{
    struct Case
    {
        int width, height;
        bool abOn;
        const char* blendText;
    };
    const Case cases[] = {
        { 900, 420, false, "" },
        { 900, 420, true, "" },
        { 900, 420, true, "Fold into Mirror over 14 tables" },
        { 600, 300, false, "" },
        { 600, 300, true, "Fold into Mirror over 14 tables" },
        { 1400, 700, true, "Fold into Mirror over 14 tables" },
        { 760, 360, true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + (c.abOn ? " A / B" : "") + " " + c.blendText);
        // Set to the opposite state silently and then clicked, so each row ends in the wanted
        // state through the real click handler, which shows or hides the A / B controls.
        view.abToggle.setToggleState (! c.abOn, juce::dontSendNotification);
        clickButton (view.abToggle);
        ASSERT_EQ (view.abToggle.getToggleState(), c.abOn);
        view.blendLabel.setText (c.blendText, juce::dontSendNotification);
        view.setSize (c.width, c.height);
        // setSize does no layout when the size is unchanged, as in the first three rows, so the
        // new blend text would have no effect on the bounds without this call.
        view.resized();

        // Hidden controls and those given empty bounds take no space, so they are left out of the
        // comparison.
        std::vector<juce::Component*> shown;
        for (auto* child : view.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                shown.push_back (child);
        // Guards the loops below: with few or no controls collected they would pass without
        // checking anything.
        EXPECT_GE (shown.size(), 30u);

        const auto display = view.displayArea();
        EXPECT_GT (display.getHeight(), 100);
        for (size_t i = 0; i < shown.size(); ++i)
        {
            const auto a = shown[i]->getBounds();
            EXPECT_TRUE (view.getLocalBounds().reduced (8).contains (a)) << shown[i]->getName() << " " << a.toString();
            // The display is an area painted by the view and not a child component, so it needs
            // its own check against each control.
            EXPECT_FALSE (a.intersects (display)) << a.toString();
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (a.intersects (shown[j]->getBounds()))
                    << a.toString() << " overlaps " << shown[j]->getBounds().toString();
        }
        // Tests the first character, so rows with an empty text skip the width check.
        if (*c.blendText != 0)
        {
            EXPECT_GE (view.blendLabel.getWidth(), 40);
        }
    }
}

//==============================================================================
class WavetableViewPaint : public WavetableView
{
protected:
    // Compares the red, green and blue channels by their largest difference and ignores alpha:
    // 0xec580c against 0xea580c differs by 2 and passes at the default 3. On failure the message
    // shows both colours.
    static ::testing::AssertionResult near (juce::Colour actual, juce::uint32 expected, int tolerance = 3)
    {
        const auto e = juce::Colour (expected);
        const int d = juce::jmax (std::abs (actual.getRed() - e.getRed()), std::abs (actual.getGreen() - e.getGreen()),
                                  std::abs (actual.getBlue() - e.getBlue()));
        if (d <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << actual.toDisplayString (false) << " is not " << e.toDisplayString (false);
    }

    // Counts matching pixels in the area, right and bottom edges excluded. The wider tolerance of
    // 6 takes in pixels slightly changed by blending, so callers compare against rough minimums or
    // ratios and not exact counts.
    static int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near (image.getPixelAt (x, y), colour, 6))
                    ++count;
        return count;
    }
};

TEST_F (WavetableViewPaint, ThemesColourTheViewItsDisplayAndTables)
{
    struct Case
    {
        bool dark;
        const char* name;
        juce::uint32 background, displayFill, textPrimary, inactiveButton, playhead;
    };
    const Case cases[] = {
        { false, "wavetable-view-light", 0xffe9e8e4, 0xfffafafa, 0xff2a2926, 0xffd6d5d1, 0xff4a9aea },
        { true, "wavetable-view-dark", 0xff2a2a30, 0xff1a1a1e, 0xffe8e8ed, 0xff151518, 0xfff4f4f5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the controls are used in this row, so their colours are taken from the theme
        // under test. TearDown restores the flag after the dark row.
        darkThemeEnabled = c.dark;
        loadTables (64, 256);
        view.glideToggle.setToggleState (false, juce::dontSendNotification);
        // With glide off this highlights table 40 alone, giving the orange pixels counted below.
        view.positionSlider.setValue (40.6, juce::dontSendNotification);
        view.bankSizeLabel.setText ("64 x 2048", juce::dontSendNotification);
        view.setProfileChoices ({ "Lead_C3", "Pad_C4" }, 0);
        clickButton (view.mutationButtons[3]);
        view.startMorphSweep (4.0);
        for (int i = 0; i < 30; ++i) // a quarter of the way: the playhead is on table 30
            view.timerCallback();
        showOnDesktop();
        view.resized();
        // The sweep's real timer is running, so this pump can move the playhead on from the ticks
        // made by hand. The checks below count playhead pixels and do not depend on which table it
        // is on.
        editor_test::pump (60);

        const auto shot = editor_test::captureWindowImage (view);
        ASSERT_TRUE (shot.isValid());
        EXPECT_TRUE (editor_test::saveTestArtefact (shot, c.name));
        // The window capture is kept as a saved picture, while the pixel checks use this snapshot.
        // At scale 1 its pixels match the view's coordinates, so displayArea can be used directly.
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);

        const auto area = view.displayArea();
        EXPECT_TRUE (near (image.getPixelAt (4, view.getHeight() / 2), c.background));
        EXPECT_TRUE (near (image.getPixelAt (area.getX() + 4, area.getY() + 4), c.displayFill));
        EXPECT_GT (countNear (image, area, 0xffea580c), 200); // the highlighted table
        EXPECT_GT (countNear (image, area, c.playhead), 100);  // the sweep's playhead table
        EXPECT_EQ (view.positionLabel.findColour (juce::Label::textColourId), juce::Colour (c.textPrimary));
        // Button 0 is inactive here because button 3 was clicked, so it shows the theme's plain
        // button colour.
        EXPECT_EQ (view.mutationButtons[0].findColour (juce::TextButton::buttonColourId), juce::Colour (c.inactiveButton));
        EXPECT_EQ (view.mixSlider.findColour (juce::Slider::backgroundColourId), juce::Colour (c.inactiveButton));
        // Stops the timer and closes the window, so the next row starts with no playhead and opens
        // a new window under its own theme.
        view.stopPreview();
        view.removeFromDesktop();
    }
}

TEST_F (WavetableViewPaint, GlideHighlightsTheTwoTablesAroundAFractionalPosition)
{
    loadTables (64, 256);
    const auto area = view.displayArea();
    // Draws the view at the given glide and position and returns the number of highlighted pixels.
    // Both values are set silently, and the snapshot paints from the current state, so no window
    // is needed.
    const auto orangeAt = [&] (bool glide, double position)
    {
        view.glideToggle.setToggleState (glide, juce::dontSendNotification);
        view.positionSlider.setValue (position, juce::dontSendNotification);
        return countNear (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f), area, 0xffea580c);
    };

    const int stepped = orangeAt (false, 40.6); // table 40 only
    const int between = orangeAt (true, 40.6);  // tables 40 and 41
    const int justPast = orangeAt (true, 40.01); // table 40 only
    // Has to hold before the ratios below mean anything: a count of 0 would make them a division
    // by zero.
    ASSERT_GT (stepped, 200);
    // Two highlighted tables give about twice the pixels of one. The range is wide because the two
    // curves differ in level and can partly cover each other.
    EXPECT_NEAR ((double) between / stepped, 2.0, 0.3);
    EXPECT_NEAR ((double) justPast / stepped, 1.0, 0.15);
}

TEST_F (WavetableViewPaint, EmptyDisplayShowsTheHintAndOneTableSpansTheFront)
{
    const auto area = view.displayArea();
    auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    // The hint text in entry 12 lies across the middle of the display.
    EXPECT_GT (countNear (image, area.withSizeKeepingCentre (area.getWidth(), 30), 0xff8a8985), 20);
    // Without tables nothing may be highlighted, which also shows that the orange found after
    // loading comes from the table.
    EXPECT_EQ (countNear (image, area, 0xffea580c), 0);

    // One table: drawn at the bottom, highlighted, 0.98 of the width wide.
    loadTables (1);
    image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    // The limits start swapped, so the first match sets both. If no orange is found the difference
    // stays negative and the width check fails.
    int leftmost = area.getRight(), rightmost = area.getX();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), 0xffea580c, 20))
            {
                leftmost = std::min (leftmost, x);
                rightmost = std::max (rightmost, x);
            }
    EXPECT_NEAR (rightmost - leftmost, 0.98 * area.getWidth(), 6.0);
}
} // namespace
