// The round-robin popups over their controls with scripted panel facts: the
// popup window's close paths (close button, Escape, the hidden close button)
// and its posted deletion, the setup popup adapting to the source and the
// layers, the slot editors' actions, the row's two buttons and the reopening
// after a source switch.
#include "autosampler/panel/RoundRobinPopups.h"

#include <gtest/gtest.h>

namespace
{
// Runs the popups against real JUCE controls, with lambdas standing in for the panel's facts and
// actions. A typical test builds a fresh rig, sets its flags or slots, then calls a popup method
// or a control's handler directly and reads back the slots, the controls, the learn slot and the
// window pointers. The lambdas read the rig's fields when they are called, so a test can switch
// source or layer halfway and see the next refresh pick it up. A closed window leaves its holder
// at once but dies later, so tests that follow one keep a SafePointer to it and turn the message
// loop before expecting null.
void pumpInRoundRobinPopups (int ms = 20)
{
    // Dispatches queued messages for about `ms` milliseconds and then returns, which is what lets
    // a posted window deletion happen inside a test. It has to run on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

const juce::KeyPress escape (juce::KeyPress::escapeKey);

// Holds the popups together with what they work on. The hooks are assigned in the constructor
// body, when every member already exists, so they may capture `this` and read flags declared after
// `popups`.
struct RoundRobinPopupsRig
{
    RoundRobinPopupsRig()
    {
        popups.sourceIsHardwareMode = [this] { return hardware; };
        popups.easyWorkflowMode = [this] { return easy; };
        popups.velocityLayersEnabled = [this] { return velocityLayers; };
        popups.secondLayerOn = [this] { return secondLayer; };
        popups.layer1Loaded = [this] { return layer1; };
        popups.layer1Isolated = [this] { return isolated; };
        popups.layer2Loaded = [this] { return layer2; };
        popups.velocityCount = [this] { return velocities; };
        popups.showStatus = [this] (const juce::String& text) { status = text; };
        popups.updateCaptureSummary = [this] { ++summaries; };
        popups.toggleRoundRobinLearn = [this] (int slot) { learnClicks.push_back (slot); };
        popups.wire();
        // The switch goes on silently and the controls are then refreshed by hand, so tests start
        // with Round Robin on; with it off the two row buttons open nothing.
        controls.roundRobinToggle.setToggleState (true, juce::dontSendNotification);
        popups.updateRoundRobinControlsForMode();
    }
    ~RoundRobinPopupsRig()
    {
        // Resetting deletes windows that are still open while the panels they show are alive. The
        // pump then runs deletions posted by earlier closes, so no window of this rig lingers into
        // the next test.
        popups.roundRobinSetupWindow.reset();
        popups.realRoundRobinWindow.reset();
        pumpInRoundRobinPopups();
    }

    // A learn running on `slot`, as the Learn click leaves it.
    void learning (int slot)
    {
        // The learn hook only records clicks, so a running learn is imitated by writing the shared
        // slot number and the button text directly. Tests then check that a close or a commit puts
        // `learnSlot` back to -1.
        learnSlot = slot;
        controls.slotControls[(size_t) slot].learnButton.setButtonText ("...");
    }
    RoundRobinSlotControls& row (int slot) { return controls.slotControls[(size_t) slot]; }

    // The controls, slots, learn slot and lock come before `popups` because it is constructed from
    // them. Members are destroyed in reverse order, so `popups` also goes before the things it
    // works on.
    RoundRobinControls controls;
    std::array<RoundRobinSlot, 2> slots;
    int learnSlot = -1;
    juce::CriticalSection lock;
    RoundRobinPopups popups { controls, slots, learnSlot, lock };
    // The defaults describe a plug-in source with an in-process instrument on layer 1 and no
    // second layer. A test changes only the facts it is about.
    bool hardware = false, easy = false, velocityLayers = false, secondLayer = false, layer1 = true, isolated = false,
         layer2 = false;
    int velocities = 0, summaries = 0;
    juce::String status;
    std::vector<int> learnClicks;
};
} // namespace

TEST (RrPopupWindow, EscapeAndTheCloseButtonRunTheCallbackAndOtherKeysGoOn)
{
    RrPopupWindow window ("Round Robin");
    // An empty std::function throws when called, so the window has to check for a callback and
    // still report the key as used.
    EXPECT_TRUE (window.keyPressed (escape)) << "Escape is consumed even with no callback yet";
    int closes = 0;
    window.closeCallback = [&] { ++closes; };
    EXPECT_TRUE (window.keyPressed (escape));
    EXPECT_EQ (closes, 1);
    window.closeButtonPressed();
    EXPECT_EQ (closes, 2);
    // A false result lets the key travel on to other handlers. The count stays at 2, which shows
    // that none of these keys reached the callback.
    for (const auto& key : { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::tabKey) })
        EXPECT_FALSE (window.keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (closes, 2);
}

// A close callback that retires its own window still has its captures when
// it goes on: the window, and so the callback, outlive the call.
TEST (RrPopupWindow, ACallbackThatRetiresItsWindowKeepsItsCapturesToTheEnd)
{
    juce::Component content;
    content.setSize (200, 100);
    auto holder = RrPopupWindow::open ("Round Robin", content);
    // The SafePointer turns null when the window is deleted, so it can tell a retired window from
    // a deleted one after `holder` has been emptied.
    juce::Component::SafePointer<RrPopupWindow> window (holder.get());
    std::string seen;
    // The 256-character marker is too long for the usual small-string buffer, so its text sits on
    // the heap and belongs to the closure. Had retirement destroyed the callback, the read that
    // follows would touch freed memory instead of returning the text.
    holder->closeCallback = [&holder, &seen, marker = std::string (256, 'r')]
    {
        retirePopupWindow (std::move (holder));
        seen = marker; // a capture read after the retirement
    };
    // Called through `window` because the callback moves `holder` away during the call.
    window->closeButtonPressed();
    EXPECT_EQ (seen, std::string (256, 'r'));
    EXPECT_EQ (holder, nullptr);
    EXPECT_EQ (content.getParentComponent(), nullptr);
    // Between retirement and the next turn of the loop the window exists but is hidden and has
    // released its content. Only the pump below deletes it.
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_FALSE (window->isVisible());
    pumpInRoundRobinPopups();
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST (RrPopupWindow, OpensAroundContentItDoesNotOwn)
{
    // Declared before the window so that the content outlives it. The unique_ptr is the sole
    // owner; a window that also deleted its content would cause a double delete.
    auto content = std::make_unique<juce::Component>();
    content->setSize (430, 150);
    auto window = RrPopupWindow::open ("Real round robin", *content);
    EXPECT_EQ (window->getName(), "Real round robin");
    EXPECT_EQ (window->getContentComponent(), content.get());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xfffafafa));
    // The window takes its size from the content, so the 430 by 150 set beforehand must survive
    // the opening.
    EXPECT_EQ (content->getWidth(), 430);
    EXPECT_EQ (content->getHeight(), 150);
    // A plain reset deletes the window immediately, unlike retirement. The content must come out
    // detached and still usable.
    window.reset();
    EXPECT_EQ (content->getParentComponent(), nullptr);
}

// Every way of closing the setup popup ends the learn, takes the content out
// and lets the window go only on a later turn of the message loop: the close
// runs inside the window's own callback, which must not be deleted under it.
TEST (RoundRobinPopups, EveryCloseEndsTheLearnAndPostsTheWindowsDeletion)
{
    // Each entry closes the popup by a different route: through the native peer as a real key
    // press would arrive, by the window's key handler, by its title-bar button, and by the panel's
    // own button, whose handler is called directly. The checks in the loop are the same for each.
    const std::vector<std::pair<const char*, std::function<void (RoundRobinPopupsRig&, RrPopupWindow&)>>> closers {
        { "Escape through the window's peer", [] (RoundRobinPopupsRig&, RrPopupWindow& w) { ASSERT_TRUE (w.getPeer()->handleKeyPress (escape)); } },
        { "Escape", [] (RoundRobinPopupsRig&, RrPopupWindow& w) { EXPECT_TRUE (w.keyPressed (escape)); } },
        { "close button", [] (RoundRobinPopupsRig&, RrPopupWindow& w) { w.closeButtonPressed(); } },
        { "the hidden close button", [] (RoundRobinPopupsRig& r, RrPopupWindow&) { r.controls.setupCloseButton.onClick(); } },
    };
    for (const auto& [name, close] : closers)
    {
        SCOPED_TRACE (name);
        RoundRobinPopupsRig r;
        r.popups.showRoundRobinPopup();
        ASSERT_NE (r.popups.roundRobinSetupWindow, nullptr);
        // Slot 1 is learning when the popup closes, so ending the learn has to restore the right
        // row's button and not just the first one's.
        r.learning (1);
        juce::Component::SafePointer<RrPopupWindow> window (r.popups.roundRobinSetupWindow.get());
        // The learn highlight is painted on by hand, since the rig's learn hook does not do it.
        // The close must bring back the resting colour as well as the caption.
        r.row (1).learnButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2872cc));

        close (r, *window);

        EXPECT_EQ (r.popups.roundRobinSetupWindow, nullptr);
        EXPECT_EQ (r.learnSlot, -1);
        EXPECT_EQ (r.row (1).learnButton.getButtonText(), "Learn");
        EXPECT_EQ (r.row (1).learnButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xfff7f6f3));
        EXPECT_EQ (r.controls.roundRobinSetupPanel.getParentComponent(), nullptr);
        // The window still exists, hidden and empty, until the loop turns.
        ASSERT_NE (window.getComponent(), nullptr);
        EXPECT_FALSE (window->isVisible());
        EXPECT_EQ (window->getContentComponent(), nullptr);
        pumpInRoundRobinPopups();
        EXPECT_EQ (window.getComponent(), nullptr);

        // The controls are all still in the content panel, and it opens again.
        for (auto& row : r.controls.slotControls)
            EXPECT_EQ (row.fromSlider.getParentComponent(), &r.controls.roundRobinSetupPanel);
        // A second opening proves that the panel was released properly by the retired window and
        // can be given to a new one.
        r.popups.showRoundRobinPopup();
        EXPECT_NE (r.popups.roundRobinSetupWindow, nullptr);
    }
}

// Opening lays the panel out for the current facts. Layer buttons appear only for a plug-in source
// with the second layer both switched on and loaded; otherwise a slot stored on layer 2 is moved
// back to 1. With the switch off and an instrument still loaded, for example, targetLayer goes
// from 2 to 1 and the width is 680 instead of 716.
TEST (RoundRobinPopups, TheSetupPopupFollowsTheSourceAndTheSecondLayer)
{
    struct Case
    {
        const char* name;
        bool hardware, secondLayer, layer2;
        int width;
        bool learnShown, layerShown;
        int targetLayerAfter; // slot 0 stored on layer 2
        const char* caption;
    };
    for (const auto& c : { Case { "plug-in, second layer on, none loaded", false, true, false, 680, true, false, 1, "or CC" },
                           Case { "plug-in with a layer-2 instrument", false, true, true, 716, true, true, 2, "or CC" },
                           Case { "plug-in, second layer off", false, false, true, 680, true, false, 1, "or CC" },
                           Case { "hardware", true, true, true, 600, false, false, 1, "MIDI CC" } })
    {
        SCOPED_TRACE (c.name);
        RoundRobinPopupsRig r;
        r.hardware = c.hardware;
        r.secondLayer = c.secondLayer;
        r.layer2 = c.layer2;
        r.slots[0].targetLayer = 2;
        // The two controller numbers differ so that the field reveals which one was read: 11 for
        // hardware, 74 for a plug-in. Slot 1 keeps its defaults, and its field must come up empty.
        r.slots[0].hardwareMidiCc = 11;
        r.slots[0].pluginMidiCc = 74;
        r.slots[0].parameterName = "Cutoff";
        r.slots[1].parameterName = "Detune";
        r.popups.showRoundRobinPopup();
        auto* window = r.popups.roundRobinSetupWindow.get();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Round Robin");
        EXPECT_EQ (window->getContentComponent(), &r.controls.roundRobinSetupPanel);
        EXPECT_EQ (r.controls.roundRobinSetupPanel.getWidth(), c.width);
        EXPECT_EQ (r.controls.roundRobinSetupPanel.getHeight(), 174);
        EXPECT_FALSE (r.controls.setupCloseButton.isVisible());
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ (r.row (s).learnButton.isVisible(), c.learnShown);
            EXPECT_EQ (r.row (s).parameterLabel.isVisible(), c.learnShown);
            EXPECT_EQ (r.row (s).layerButton.isVisible(), c.layerShown);
            EXPECT_EQ (r.row (s).controllerCaption.getText(), c.caption);
            EXPECT_TRUE (r.row (s).controllerField.isVisible());
            // The column captions stand over their columns in every variant.
            EXPECT_EQ (r.row (s).fromSlider.getX(), r.controls.fromCaption.getX());
            EXPECT_EQ (r.row (s).toSlider.getX(), r.controls.toCaption.getX());
            EXPECT_EQ (r.row (s).stepsBox.getX(), r.controls.stepsCaption.getX());
            // Keeps at least 14 pixels free at the right edge. In the 716-pixel layout the reset
            // button may therefore reach x = 702 at most.
            EXPECT_LE (r.row (s).resetButton.getRight(), c.width - 14);
        }
        EXPECT_EQ (r.slots[0].targetLayer, c.targetLayerAfter);
        EXPECT_EQ (r.row (0).layerButton.getButtonText(), c.targetLayerAfter == 2 ? "L2" : "L1");
        EXPECT_EQ (r.row (0).controllerField.getText(), c.hardware ? "11" : "74");
        EXPECT_TRUE (r.row (1).controllerField.isEmpty());
        if (! c.hardware)
        {
            // A plug-in CC wins over a stored parameter name.
            EXPECT_EQ (r.row (0).parameterLabel.getText(), "(CC 74)");
            EXPECT_EQ (r.row (1).parameterLabel.getText(), "Detune");
            EXPECT_TRUE (r.row (0).controllerField.getTooltip().startsWith ("Optional: type a MIDI CC number"));
        }
        else
            EXPECT_TRUE (r.row (0).controllerField.getTooltip().startsWith ("Controller number (0-127) that Brindlex"));
    }
}

// With combine mode 1, a slot whose steps are 0 or 1 takes the velocity count, capped at 9,
// provided there is more than one velocity: 12 velocities over a stored 1 give 9. A stored 5 is
// kept. Where no seeding applies, a stored 0 becomes 3.
TEST (RoundRobinPopups, StepsAreSeededFromTheVelocitiesOnlyWhenASlotHasNone)
{
    struct Case
    {
        int combineMode, velocities, storedSteps, stepsAfter, shown;
    };
    for (const auto& c : { Case { 1, 4, 0, 4, 4 }, Case { 1, 12, 1, 9, 9 }, Case { 1, 4, 5, 5, 5 }, Case { 1, 1, 0, 3, 3 },
                           Case { 0, 4, 0, 3, 3 }, Case { 0, 0, 12, 12, 9 } })
    {
        SCOPED_TRACE (testing::Message() << "combine " << c.combineMode << ", velocities " << c.velocities << ", steps "
                                         << c.storedSteps);
        RoundRobinPopupsRig r;
        r.controls.roundRobinVelocityCombineMode = c.combineMode;
        r.velocities = c.velocities;
        r.slots[0].steps = c.storedSteps;
        r.popups.showRoundRobinPopup();
        // The stored and the shown value are checked separately because they can differ: a stored
        // 12 stays 12 in the slot while the box selects 9.
        EXPECT_EQ (r.slots[0].steps, c.stepsAfter);
        EXPECT_EQ (r.row (0).stepsBox.getSelectedId(), c.shown);
    }
}

TEST (RoundRobinPopups, ASecondOpenOnlyRefreshesTheOpenWindow)
{
    RoundRobinPopupsRig r;
    r.popups.showRoundRobinPopup();
    auto* first = r.popups.roundRobinSetupWindow.get();
    // Zero works as a probe here, because a fresh opening would replace it with 3. If it is still
    // 0 after the second call, the slot rows were not set up again.
    r.slots[0].steps = 0;
    r.hardware = true;
    r.popups.showRoundRobinPopup();
    EXPECT_EQ (r.popups.roundRobinSetupWindow.get(), first);
    EXPECT_EQ (r.slots[0].steps, 0) << "the slot rows are not recomputed";
    // The hardware layout would be 600 wide, so 680 shows that the open panel was not laid out
    // again although the source changed. Replacing the layout is the job of
    // reopenSetupAfterSourceSwitch.
    EXPECT_EQ (r.controls.roundRobinSetupPanel.getWidth(), 680);
    EXPECT_TRUE (r.controls.setupInstructionLabel.getText().startsWith ("Enter a MIDI CC number")) << "the texts are";
}

// The source decides first, so hardware disables Learn even with an instrument loaded. For a
// plug-in source a missing instrument comes next, then the isolated or in-process wording, and the
// dual-layer sentence is added at the end.
TEST (RoundRobinPopups, TheInstructionAndLearnFollowTheSourceAndTheInstrument)
{
    struct Case
    {
        const char* name;
        bool hardware, layer1, isolated, dualLayer;
        const char* text;
        bool learnEnabled;
    };
    for (const auto& c :
         { Case { "hardware", true, true, false, false,
                  "Enter a MIDI CC number (0-127) for each slot, then set From, To, and Steps. During autosampling, Brindlex "
                  "sends those CC messages to your synth using the MIDI output you selected above.",
                  false },
           Case { "no instrument", false, false, false, false, "Load a plugin first to use Round Robin Learn.", false },
           Case { "in process", false, true, false, false,
                  "Assign plugin parameters with Learn, set value range (0-127) and steps.", true },
           Case { "in process, two layers", false, true, false, true,
                  "Assign plugin parameters with Learn, set value range (0-127) and steps. Dual-Layer: pick L1 or L2 per slot "
                  "to choose which plugin a knob belongs to.",
                  true },
           Case { "isolated", false, true, true, false,
                  "Click Learn, then move a control in the plugin window. Set From, To, and Steps. Batch export: in-process "
                  "VST3/AU/CLAP; not isolated host.",
                  true },
           Case { "isolated, two layers", false, true, true, true,
                  "Click Learn, then move a control in the plugin window. Set From, To, and Steps. Batch export: in-process "
                  "VST3/AU/CLAP; not isolated host. Dual-Layer: switch L1/L2 per slot to target the right plugin.",
                  true } })
    {
        SCOPED_TRACE (c.name);
        RoundRobinPopupsRig r;
        r.hardware = c.hardware;
        r.layer1 = c.layer1;
        r.isolated = c.isolated;
        // Both facts are set together, since the layer choice needs the second layer to be on and
        // to have an instrument.
        r.secondLayer = r.layer2 = c.dualLayer;
        // The rig leaves this hook unset and only this test supplies one. The label font must
        // follow it: 13 * 1.25 = 16.25.
        r.popups.uiScale = [] { return 1.25f; };
        // No popup is open here; the refresh works on the controls alone, so texts and enabled
        // states can be checked without a window.
        r.popups.refreshRoundRobinPopupTexts();
        EXPECT_EQ (r.controls.setupInstructionLabel.getText(), c.text);
        EXPECT_FLOAT_EQ (r.controls.setupInstructionLabel.getFont().getHeight(), 13.0f * 1.25f);
        for (auto& row : r.controls.slotControls)
            EXPECT_EQ (row.learnButton.isEnabled(), c.learnEnabled);
    }
}

// The short captions need velocity layers on and the buttons shown. The last two cases have
// velocity layers on but hide the buttons, by the switch or by easy mode, and so keep the long
// captions.
TEST (RoundRobinPopups, TheRowButtonsFollowTheSourceTheSwitchAndTheVelocityRow)
{
    struct Case
    {
        bool hardware, velocityLayers, easy, on;
        const char* setup;
        const char* real;
        bool shown;
    };
    for (const auto& c : { Case { false, false, false, true, "MIDI CC mapping...", "Real round robin...", true },
                           Case { false, true, false, true, "MIDI CC", "Real RR", true },
                           Case { true, false, false, true, "Round Robin setup...", "Real round robin...", true },
                           Case { true, true, false, true, "RR setup", "Real RR", true },
                           Case { false, true, false, false, "MIDI CC mapping...", "Real round robin...", false },
                           Case { false, true, true, true, "MIDI CC mapping...", "Real round robin...", false } })
    {
        SCOPED_TRACE (testing::Message() << c.setup << " / " << c.real << (c.easy ? " easy" : "") << (c.on ? "" : " off"));
        RoundRobinPopupsRig r;
        r.hardware = c.hardware;
        r.velocityLayers = c.velocityLayers;
        r.easy = c.easy;
        r.controls.roundRobinToggle.setToggleState (c.on, juce::dontSendNotification);
        // The rig already ran this once with its default facts, so it has to run again after the
        // case's flags are set. The popups read the facts only when asked.
        r.popups.updateRoundRobinControlsForMode();
        EXPECT_EQ (r.controls.roundRobinToggle.isVisible(), ! c.easy);
        EXPECT_EQ (r.controls.setupButton.getButtonText(), c.setup);
        EXPECT_EQ (r.controls.realRoundRobinButton.getButtonText(), c.real);
        EXPECT_EQ (r.controls.setupButton.isVisible(), c.shown);
        EXPECT_EQ (r.controls.realRoundRobinButton.isVisible(), c.shown);
        EXPECT_TRUE (r.controls.setupButton.getTooltip().contains (c.hardware ? "external synth" : "Learn a plugin parameter"));
    }
    // The mode's button shows as the chosen segment.
    RoundRobinPopupsRig r;
    // White text marks the chosen segment, so the text colour is enough to tell which mode the
    // pair displays.
    const auto on = [] (juce::TextButton& b) { return b.findColour (juce::TextButton::textColourOffId) == juce::Colours::white; };
    EXPECT_TRUE (on (r.controls.setupButton));
    EXPECT_FALSE (on (r.controls.realRoundRobinButton));
    r.controls.roundRobinMode = 1;
    r.popups.updateRoundRobinSetupButtons();
    EXPECT_FALSE (on (r.controls.setupButton));
    EXPECT_TRUE (on (r.controls.realRoundRobinButton));
}

TEST (RoundRobinPopups, BothButtonsOpenTheirPopupAndCloseTheOther)
{
    RoundRobinPopupsRig r;
    // Handlers are called directly through onClick in this test, so their effects can be checked
    // at once without turning the loop.
    r.controls.roundRobinToggle.setToggleState (false, juce::dontSendNotification);
    r.controls.setupButton.onClick();
    r.controls.realRoundRobinButton.onClick();
    EXPECT_EQ (r.popups.roundRobinSetupWindow, nullptr) << "nothing while Round Robin is off";
    EXPECT_EQ (r.popups.realRoundRobinWindow, nullptr);

    r.controls.roundRobinToggle.setToggleState (true, juce::dontSendNotification);
    r.controls.setupButton.onClick();
    ASSERT_NE (r.popups.roundRobinSetupWindow, nullptr);
    EXPECT_EQ (r.controls.roundRobinMode, 0);
    // Starts a learn in the setup popup so that opening the other popup has something to end,
    // besides a window to close.
    r.learning (0);

    r.controls.roundRobinRealCount = 4;
    r.controls.realRoundRobinButton.onClick();
    EXPECT_EQ (r.controls.roundRobinMode, 1);
    EXPECT_EQ (r.popups.roundRobinSetupWindow, nullptr);
    EXPECT_EQ (r.learnSlot, -1);
    ASSERT_NE (r.popups.realRoundRobinWindow, nullptr);
    auto& real = *r.popups.realRoundRobinWindow;
    EXPECT_EQ (real.getName(), "Real round robin");
    EXPECT_EQ (real.getContentComponent(), &r.controls.realRoundRobinPanel);
    EXPECT_EQ (r.controls.realCountBox.getSelectedId(), 4);
    EXPECT_EQ (r.controls.realRoundRobinPanel.getWidth(), 430);
    // The panel is 430 wide with 16 on either side, which leaves 430 - 2 * 16 = 398 for the
    // instruction.
    EXPECT_EQ (r.controls.realInstructionLabel.getBounds(), juce::Rectangle<int> (16, 14, 398, 48));
    EXPECT_EQ (r.controls.realCountCaption.getBounds(), juce::Rectangle<int> (16, 74, 150, 28));
    EXPECT_EQ (r.controls.realCountBox.getBounds(), juce::Rectangle<int> (176, 74, 150, 28));

    juce::Component::SafePointer<RrPopupWindow> realWindow (r.popups.realRoundRobinWindow.get());
    // `real` stays a valid reference through this call because closing only posts the deletion. It
    // must not be used after the pump.
    EXPECT_TRUE (real.keyPressed (escape));
    EXPECT_EQ (r.popups.realRoundRobinWindow, nullptr);
    EXPECT_NE (realWindow.getComponent(), nullptr);
    pumpInRoundRobinPopups();
    EXPECT_EQ (realWindow.getComponent(), nullptr);

    r.controls.realRoundRobinButton.onClick();
    r.controls.setupButton.onClick();
    EXPECT_EQ (r.controls.roundRobinMode, 0);
    EXPECT_EQ (r.popups.realRoundRobinWindow, nullptr);
    EXPECT_NE (r.popups.roundRobinSetupWindow, nullptr);

    // Round Robin off closes the popup and ends a learn.
    r.learning (1);
    // The toggle is set silently and its handler called once by hand, so the closing below comes
    // from that single call.
    r.controls.roundRobinToggle.setToggleState (false, juce::dontSendNotification);
    r.popups.onRoundRobinToggled();
    EXPECT_EQ (r.popups.roundRobinSetupWindow, nullptr);
    EXPECT_EQ (r.learnSlot, -1);
    EXPECT_FALSE (r.controls.setupButton.isVisible());
}

TEST (RoundRobinPopups, EasyModeClosesBothPopupsAndHidesTheSwitch)
{
    RoundRobinPopupsRig r;
    // The show methods are called directly because the row buttons would close the other popup,
    // and this test is about closing both in one go.
    r.popups.showRoundRobinPopup();
    r.popups.showRoundRobinRealPopup();
    r.learning (0);
    // Changing the flag alone does nothing. The popups notice easy mode when the update below asks
    // for it, so callers have to run that update after a mode change.
    r.easy = true;
    r.popups.updateRoundRobinControlsForMode();
    EXPECT_EQ (r.popups.roundRobinSetupWindow, nullptr);
    EXPECT_EQ (r.popups.realRoundRobinWindow, nullptr);
    EXPECT_EQ (r.learnSlot, -1);
    EXPECT_FALSE (r.controls.roundRobinToggle.isVisible());
    EXPECT_FALSE (r.controls.setupButton.isVisible());
}

TEST (RoundRobinPopups, ControllerNumbersAreClampedAndReplaceALearnedParameter)
{
    RoundRobinPopupsRig r;
    r.popups.showRoundRobinPopup();
    auto& field = r.row (0).controllerField;
    auto& slot = r.slots[0];
    // Slot 0 starts with a learned parameter and a running learn, both of which a typed controller
    // number has to displace.
    slot.parameterIndex = 3;
    slot.parameterName = "Cutoff";
    r.learning (0);
    const int before = r.summaries;

    field.setText ("200"); // the field's own change notice commits it
    // Committing explicitly makes the result available at once instead of depending on when the
    // field delivers its change notice. 200 is above the MIDI range and is clamped to 127, both in
    // the slot and in the field.
    r.popups.commitRoundRobinCcNumber (0);
    EXPECT_EQ (slot.pluginMidiCc, 127);
    EXPECT_EQ (field.getText(), "127");
    EXPECT_EQ (r.row (0).parameterLabel.getText(), "(CC 127)");
    EXPECT_EQ (slot.parameterIndex, -1);
    EXPECT_TRUE (slot.parameterName.isEmpty());
    EXPECT_EQ (r.learnSlot, -1);
    // Only a rise is checked, since the field's own notice may commit as well and add to the
    // count.
    EXPECT_GT (r.summaries, before);

    // Emptied: no CC, and the learned parameter does not come back.
    field.setText ({}, false);
    r.popups.commitRoundRobinCcNumber (0);
    EXPECT_EQ (slot.pluginMidiCc, -1);
    EXPECT_EQ (r.row (0).parameterLabel.getText(), "(none)");

    // A stored name shows again when the CC goes.
    r.slots[1].parameterName = "Detune";
    // Name and number are written straight into the slot, a state that typing would not leave
    // because committing a number clears the name. Committing an empty field clears just the
    // number, so the name is still there to show.
    r.slots[1].pluginMidiCc = 20;
    r.row (1).controllerField.setText ({}, false);
    r.popups.commitRoundRobinCcNumber (1);
    EXPECT_EQ (r.row (1).parameterLabel.getText(), "Detune");

    // The hardware source writes its own number and leaves the label alone.
    r.hardware = true;
    // The 5 is a marker: with the hardware source on, the commit must write 64 to hardwareMidiCc
    // and leave this value untouched.
    slot.pluginMidiCc = 5;
    field.setText ("64", false);
    r.popups.commitRoundRobinCcNumber (0);
    EXPECT_EQ (slot.hardwareMidiCc, 64);
    EXPECT_EQ (slot.pluginMidiCc, 5);
    EXPECT_EQ (r.row (0).parameterLabel.getText(), "(none)");
    field.setText ({}, false);
    r.popups.commitRoundRobinCcNumber (0);
    EXPECT_EQ (slot.hardwareMidiCc, -1);

    // Return and focus loss commit as typing does.
    field.setText ("7", false);
    field.onReturnKey();
    EXPECT_EQ (slot.hardwareMidiCc, 7);
}

// Moving to layer 2 is refused with a status text while no instrument is loaded there. A
// successful move drops the learned parameter, which belonged to the other layer's plug-in, but
// keeps the controller number.
TEST (RoundRobinPopups, TheLayerButtonRoutesASlotAndClearsItsParameter)
{
    RoundRobinPopupsRig r;
    auto& slot = r.slots[0];
    auto& button = r.row (0).layerButton;
    r.layer2 = false;
    button.onClick();
    EXPECT_EQ (slot.targetLayer, 1);
    EXPECT_EQ (r.status, "Load a plugin in Layer 2 first to route this Round Robin slot to it.");

    r.layer2 = true;
    slot.parameterIndex = 4;
    slot.parameterName = "Cutoff";
    r.row (0).parameterLabel.setText ("Cutoff", juce::dontSendNotification);
    slot.pluginMidiCc = 74;
    button.onClick();
    EXPECT_EQ (slot.targetLayer, 2);
    EXPECT_EQ (button.getButtonText(), "L2");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2563eb));
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (slot.parameterIndex, -1);
    EXPECT_EQ (r.row (0).parameterLabel.getText(), "(none)");
    EXPECT_EQ (slot.pluginMidiCc, 74) << "the controller numbers stay";
    // The status names the parameter just removed, so its name has to be read before the slot is
    // cleared.
    EXPECT_EQ (r.status, "Cleared previous mapping (Cutoff). Click Learn and move a knob on Layer 2.");

    // Back to L1 even when the layer-2 instrument has gone.
    r.layer2 = false;
    button.onClick();
    EXPECT_EQ (slot.targetLayer, 1);
    EXPECT_EQ (button.getButtonText(), "L1");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xfff0f0f3));

    // Learn reaches the learn seam with its slot.
    r.row (1).learnButton.onClick();
    EXPECT_EQ (r.learnClicks, std::vector<int> { 1 });
}

TEST (RoundRobinPopups, ResetRestoresASlotAndItsEditors)
{
    RoundRobinPopupsRig r;
    r.popups.showRoundRobinPopup();
    auto& slot = r.slots[1];
    // Every field gets a value other than its default, so a field that Reset forgets would show
    // up. The initialiser is positional and must follow the declaration order of RoundRobinSlot.
    slot = { 5, true, 9u, -1.0, 2.0, "Cutoff", 20, 90, 7, 11, 74, 2 };
    auto& row = r.row (1);
    // The editors are moved away from their defaults without notices, so the slot and the summary
    // count are not disturbed before Reset is clicked.
    row.parameterLabel.setText ("Cutoff", juce::dontSendNotification);
    row.controllerField.setText ("74", false);
    row.fromSlider.setValue (20.0, juce::dontSendNotification);
    row.toSlider.setValue (90.0, juce::dontSendNotification);
    row.stepsBox.setSelectedId (7, juce::dontSendNotification);
    row.layerButton.setButtonText ("L2");
    const int before = r.summaries;

    row.resetButton.onClick();
    // A default-constructed slot is the reference for a reset one; the literal checks below also
    // pin the defaults themselves, such as the range 0 to 127 and 3 steps.
    const RoundRobinSlot expected;
    EXPECT_EQ (slot.parameterIndex, expected.parameterIndex);
    EXPECT_FALSE (slot.clapMapped);
    EXPECT_EQ (slot.clapParamId, 0u);
    EXPECT_EQ (slot.clapPlainMax, 1.0);
    EXPECT_TRUE (slot.parameterName.isEmpty());
    EXPECT_EQ (slot.midiFrom, 0);
    EXPECT_EQ (slot.midiTo, 127);
    EXPECT_EQ (slot.steps, 3);
    EXPECT_EQ (slot.hardwareMidiCc, -1);
    EXPECT_EQ (slot.pluginMidiCc, -1);
    EXPECT_EQ (slot.targetLayer, 1);
    EXPECT_EQ (row.parameterLabel.getText(), "(none)");
    EXPECT_TRUE (row.controllerField.isEmpty());
    EXPECT_EQ (row.fromSlider.getValue(), 0.0);
    EXPECT_EQ (row.toSlider.getValue(), 127.0);
    EXPECT_EQ (row.stepsBox.getSelectedId(), 3);
    EXPECT_EQ (row.layerButton.getButtonText(), "L1");
    // Exactly one refresh: putting the editors back must not set off their own handlers and count
    // again.
    EXPECT_EQ (r.summaries, before + 1);
    EXPECT_EQ (r.slots[0].steps, 3) << "the other slot keeps its own";
    // A text field can deliver its change notice on a later turn of the loop, so the slot is
    // checked once more after pumping.
    pumpInRoundRobinPopups();
    EXPECT_EQ (slot.pluginMidiCc, -1) << "emptying the field sent no late commit";
}

// After a source switch a learn ends, and an open setup popup is replaced by
// one for the new source; a closed one stays closed.
TEST (RoundRobinPopups, ASourceSwitchReopensAnOpenSetupPopupForTheNewSource)
{
    RoundRobinPopupsRig r;
    // First the closed case: the learn ends even with no popup open, and no window is created.
    r.learning (0);
    r.popups.reopenSetupAfterSourceSwitch();
    EXPECT_EQ (r.learnSlot, -1);
    EXPECT_EQ (r.popups.roundRobinSetupWindow, nullptr);

    r.popups.showRoundRobinPopup();
    juce::Component::SafePointer<RrPopupWindow> before (r.popups.roundRobinSetupWindow.get());
    EXPECT_EQ (r.row (0).controllerCaption.getText(), "or CC");
    r.learning (1);
    r.hardware = true;
    r.popups.reopenSetupAfterSourceSwitch();
    ASSERT_NE (r.popups.roundRobinSetupWindow, nullptr);
    // The old window is only retired at this point, so a new object has to have taken its place in
    // the holder.
    EXPECT_NE (r.popups.roundRobinSetupWindow.get(), before.getComponent());
    EXPECT_EQ (r.learnSlot, -1);
    EXPECT_EQ (r.controls.roundRobinSetupPanel.getWidth(), 600);
    EXPECT_EQ (r.row (0).controllerCaption.getText(), "MIDI CC");
    EXPECT_FALSE (r.row (0).learnButton.isVisible());
    // Both windows use the same panel, so the old one must have let go of it before the new one
    // takes it. The old window's later deletion must not pull the panel out again.
    EXPECT_EQ (r.popups.roundRobinSetupWindow->getContentComponent(), &r.controls.roundRobinSetupPanel);
    pumpInRoundRobinPopups();
    EXPECT_EQ (before.getComponent(), nullptr);
}
