// The panel's round-robin popups: "MIDI CC mapping..." and "Real round
// robin..." open their windows around the popups' controls, which never sit
// in the panel; Escape closes like the close button; Easy mode closes them;
// a switch to the hardware source reopens an open setup popup with the
// hardware controls.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/HardwareTestRig.h"
#include "editor/EditorTestDriving.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using editor_test::pump;
using editor_test::pumpUntil;

namespace
{
// triggerClick() only posts the click as a message, so the handler runs while pump() turns the
// loop. Without the pump, the checks after a call would see the state from before the click.
void clickInAutosamplerRoundRobinPopup (juce::Button& button)
{
    button.triggerClick();
    pump (30);
}

// The popup as the X server shows it, kept for a look.
void keepPicture (juce::Component& window, const juce::String& name)
{
    // The picture is read from the window on screen, so a freshly opened popup first gets time to
    // be mapped and painted.
    pump (150);
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureWindowImage (window), name)) << name;
}

// A fresh Expert panel on fake hardware devices, Round Robin switched on.
struct Panel
{
    // The member initialisers have already run here, so both scripts exist before the device type
    // takes its references to them. Permission, synth and device type are each filled in before
    // ownership moves to the panel or its device manager.
    Panel()
    {
        auto permission = std::make_unique<ScriptedMicrophonePermission>();
        permission->current = platform::MicrophonePermissionStatus::granted;
        auto synth = std::make_unique<hardware_test::FakeSynth>();
        synth->add ("Synth A", "midi-a");
        panel = std::make_unique<AutosamplerComponent> (AutosamplerComponentSetup {
            testing_support::makeTempFolder ("panel-rr-popups"), std::move (permission), std::move (synth) });
        auto type = std::make_unique<hardware_test::FakeInputDeviceType> ("FakeIn", audio, inputScript);
        type->devices = { { "USB Interface", { "Input 1", "Input 2" } } };
        panel->hardwareInputDeviceManager.addAudioDeviceType (std::move (type));
        panel->setSize (1000, 1200);
        panel->setEasyWorkflowMode (false);
        // This has to follow the switch to Expert, because Easy hides the toggle. It also has to
        // precede each test's popup clicks, since no popup opens while Round Robin is off.
        clickInAutosamplerRoundRobinPopup (panel->roundRobin.roundRobinToggle);
    }
    ~Panel()
    {
        // Closed popups are deleted on a later turn of the message loop. The panel goes first and
        // the loop is then pumped while the scripts are still alive, so nothing left pending
        // reaches the next test.
        panel.reset();
        pump (20);
    }

    // Both accessors read the owning pointer afresh and give null while the popup is closed. A raw
    // pointer kept across a close or a source switch may dangle, which is why the tests hold a
    // SafePointer instead.
    RrPopupWindow* setupWindow() const { return panel->roundRobinPopups.roundRobinSetupWindow.get(); }
    RrPopupWindow* realWindow() const { return panel->roundRobinPopups.realRoundRobinWindow.get(); }

    std::shared_ptr<fake_audio::FakeDeviceScript> audio = std::make_shared<fake_audio::FakeDeviceScript>();
    std::shared_ptr<hardware_test::InputScript> inputScript = std::make_shared<hardware_test::InputScript>();
    std::unique_ptr<AutosamplerComponent> panel;
};
} // namespace

TEST (AutosamplerRoundRobinPopups, BothButtonsOpenTheirWindowAndEscapeClosesLikeTheCloseButton)
{
    Panel p;
    auto& rr = p.panel->roundRobin;
    const auto controls = rr.popupControls();
    // Baseline for the end of the test: after all the opening and closing, the setup panel must
    // hold as many children as now.
    const int setupChildren = rr.roundRobinSetupPanel.getNumChildComponents();
    // isParentOf() looks through the whole parent chain, so a control nested deep inside the panel
    // would be found as well.
    const auto noneInThePanel = [&]
    {
        for (auto* c : controls)
            if (p.panel->isParentOf (c))
                return false;
        return true;
    };
    EXPECT_TRUE (noneInThePanel());
    ASSERT_TRUE (rr.setupButton.isVisible());
    EXPECT_EQ (rr.setupButton.getButtonText(), "MIDI CC mapping...");
    EXPECT_FALSE (rr.setupButton.getBounds().isEmpty());
    EXPECT_TRUE (rr.realRoundRobinButton.isVisible());

    // "MIDI CC mapping...": the setup popup around its controls.
    clickInAutosamplerRoundRobinPopup (rr.setupButton);
    ASSERT_NE (p.setupWindow(), nullptr);
    EXPECT_EQ (p.setupWindow()->getName(), "Round Robin");
    EXPECT_TRUE (p.setupWindow()->isVisible());
    EXPECT_TRUE (p.setupWindow()->isAlwaysOnTop());
    EXPECT_EQ (rr.roundRobinSetupPanel.getWidth(), 680);
    // Each control must belong to the popup's window, be showing, which needs every parent visible
    // too, and have been given a size by the layout. The casts give the four control types one
    // pointer type for the list.
    for (auto& row : rr.slotControls)
        for (juce::Component* c : { (juce::Component*) &row.learnButton, (juce::Component*) &row.controllerField,
                                    (juce::Component*) &row.fromSlider, (juce::Component*) &row.resetButton })
        {
            EXPECT_EQ (c->getTopLevelComponent(), p.setupWindow());
            EXPECT_TRUE (c->isShowing());
            EXPECT_FALSE (c->getBounds().isEmpty());
        }
    EXPECT_EQ (rr.setupInstructionLabel.getText(), "Load a plugin first to use Round Robin Learn.");
    EXPECT_FALSE (rr.slotControls[0].learnButton.isEnabled());

    // Escape as the window's peer delivers it, with a learn running.
    p.panel->loader.roundRobinLearnSlot = 0;
    // The running learn is imitated by setting the slot and the button's text by hand, since the
    // Learn button is disabled without a plug-in. Slot 0 stands for the first row, and -1 means
    // that no learn is running.
    rr.slotControls[0].learnButton.setButtonText ("...");
    // A SafePointer turns null when its component is deleted, which tells a window that is merely
    // closed from one that is gone.
    juce::Component::SafePointer<RrPopupWindow> escaped (p.setupWindow());
    ASSERT_TRUE (escaped->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (p.setupWindow(), nullptr);
    EXPECT_EQ (p.panel->loader.roundRobinLearnSlot, -1);
    EXPECT_EQ (rr.slotControls[0].learnButton.getButtonText(), "Learn");
    // The setup panel belongs to the round-robin controls and not to the window, so closing
    // detaches it and it can be shown again later.
    EXPECT_EQ (rr.roundRobinSetupPanel.getParentComponent(), nullptr);
    // The window closes from inside its own key handler. Deleting it there would destroy an object
    // whose code is still running, so the owner lets go at once and the deletion follows later.
    EXPECT_NE (escaped.getComponent(), nullptr) << "deleted on a later turn of the loop";
    pump (20);
    EXPECT_EQ (escaped.getComponent(), nullptr);

    // The close button ends the same way.
    clickInAutosamplerRoundRobinPopup (rr.setupButton);
    ASSERT_NE (p.setupWindow(), nullptr);
    juce::Component::SafePointer<RrPopupWindow> closed (p.setupWindow());
    closed->closeButtonPressed();
    EXPECT_EQ (p.setupWindow(), nullptr);
    EXPECT_EQ (rr.roundRobinSetupPanel.getParentComponent(), nullptr);
    pump (20);
    EXPECT_EQ (closed.getComponent(), nullptr);

    // "Real round robin..." in its own window; back to the setup closes it.
    clickInAutosamplerRoundRobinPopup (rr.setupButton);
    clickInAutosamplerRoundRobinPopup (rr.realRoundRobinButton);
    // The mode follows the button clicked last, 1 for the real round robin and 0 for the MIDI CC
    // setup, and the other popup closes with the change.
    EXPECT_EQ (rr.roundRobinMode, 1);
    EXPECT_EQ (p.setupWindow(), nullptr);
    ASSERT_NE (p.realWindow(), nullptr);
    EXPECT_EQ (p.realWindow()->getName(), "Real round robin");
    EXPECT_EQ (rr.realCountBox.getTopLevelComponent(), p.realWindow());
    keepPicture (*p.realWindow(), "rr-real-round-robin");
    // Here the key goes straight to the window instead of through its peer; the true result says
    // that the key was used up.
    EXPECT_TRUE (p.realWindow()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (p.realWindow(), nullptr);
    clickInAutosamplerRoundRobinPopup (rr.realRoundRobinButton);
    clickInAutosamplerRoundRobinPopup (rr.setupButton);
    EXPECT_EQ (rr.roundRobinMode, 0);
    EXPECT_EQ (p.realWindow(), nullptr);
    ASSERT_NE (p.setupWindow(), nullptr);

    // Closed again, no control is lost or left in two places.
    p.setupWindow()->closeButtonPressed();
    pump (20);
    EXPECT_EQ (rr.roundRobinSetupPanel.getNumChildComponents(), setupChildren);
    EXPECT_TRUE (noneInThePanel());
    for (auto* c : controls)
        EXPECT_TRUE (c->getParentComponent() == &rr.roundRobinSetupPanel || c->getParentComponent() == &rr.realRoundRobinPanel);
}

TEST (AutosamplerRoundRobinPopups, EasyModeAndRoundRobinOffCloseThePopups)
{
    Panel p;
    auto& rr = p.panel->roundRobin;
    clickInAutosamplerRoundRobinPopup (rr.setupButton);
    ASSERT_NE (p.setupWindow(), nullptr);
    p.panel->loader.roundRobinLearnSlot = 1;
    // This is a direct call and not a posted click, so the popup must be closed and the learn
    // ended by the time it returns, with no pump in between.
    p.panel->setEasyWorkflowMode (true);
    EXPECT_EQ (p.setupWindow(), nullptr);
    EXPECT_EQ (p.panel->loader.roundRobinLearnSlot, -1);
    EXPECT_FALSE (rr.roundRobinToggle.isVisible());
    EXPECT_FALSE (rr.setupButton.isVisible());

    p.panel->setEasyWorkflowMode (false);
    // Round Robin was not clicked again, so the button's return shows that the setting outlived
    // the stay in Easy.
    EXPECT_TRUE (rr.setupButton.isVisible());
    clickInAutosamplerRoundRobinPopup (rr.realRoundRobinButton);
    ASSERT_NE (p.realWindow(), nullptr);
    clickInAutosamplerRoundRobinPopup (rr.roundRobinToggle);
    EXPECT_EQ (p.realWindow(), nullptr);
    EXPECT_FALSE (rr.setupButton.isVisible());
    // A hidden button still accepts triggerClick() while it is enabled, so being invisible does
    // not by itself keep the popup shut.
    clickInAutosamplerRoundRobinPopup (rr.setupButton);
    EXPECT_EQ (p.setupWindow(), nullptr) << "nothing opens while Round Robin is off";
}

// "Linked to Vel." sets the slots' steps and opens the setup popup showing them.
TEST (AutosamplerRoundRobinPopups, LinkedToVelocityOpensTheSetupWithTheLayerCount)
{
    Panel p;
    auto& rr = p.panel->roundRobin;
    p.panel->plan.velocityLayersToggle.setToggleState (true, juce::sendNotificationSync);
    // The list names five layers, so linking must give five steps. The text change is announced
    // through the message loop, hence the pump before the buttons are checked.
    p.panel->plan.velocityLayerValues.setText ("30,60,90,110,127", true);
    pump (20);
    EXPECT_EQ (rr.setupButton.getButtonText(), "MIDI CC") << "compact beside the velocity row";
    ASSERT_TRUE (rr.linkedButton.isVisible());
    clickInAutosamplerRoundRobinPopup (rr.linkedButton);
    ASSERT_NE (p.setupWindow(), nullptr);
    // The steps box uses the step count as its item id, so five layers appear as id 5 in both
    // slots.
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (p.panel->loader.roundRobinSlots[(size_t) slot].steps, 5);
        EXPECT_EQ (rr.slotControls[(size_t) slot].stepsBox.getSelectedId(), 5);
    }
}

// Each source switch's completion ends a learn and replaces an open setup
// popup with one for the new source.
TEST (AutosamplerRoundRobinPopups, SourceSwitchesReopenTheSetupPopupWithTheNewSourcesControls)
{
    Panel p;
    auto& rr = p.panel->roundRobin;
    // The hardware controller number is stored while the plug-in source is active; it must appear
    // as "74" in the field once the hardware controls are shown.
    p.panel->loader.roundRobinSlots[0].hardwareMidiCc = 74;
    clickInAutosamplerRoundRobinPopup (rr.setupButton);
    ASSERT_NE (p.setupWindow(), nullptr);
    EXPECT_EQ (rr.slotControls[0].controllerCaption.getText(), "or CC");
    keepPicture (*p.setupWindow(), "rr-setup-plugin-source");
    p.panel->loader.roundRobinLearnSlot = 0;
    rr.slotControls[0].learnButton.setButtonText ("...");
    juce::Component::SafePointer<RrPopupWindow> before (p.setupWindow());

    clickInAutosamplerRoundRobinPopup (p.panel->header.hardwareSourceButton);
    // The switch goes on after the click has returned, so its flag is awaited for up to five
    // seconds. The flag is also false before a switch begins, so the next line confirms that the
    // source really changed.
    ASSERT_TRUE (pumpUntil ([&] { return ! p.panel->sourceSwitch.sourceSwitchInProgress.load(); }, 5000));
    ASSERT_TRUE (p.panel->runtime.sourceIsHardwareMode.load());
    ASSERT_NE (p.setupWindow(), nullptr);
    EXPECT_NE (p.setupWindow(), before.getComponent());
    EXPECT_EQ (before.getComponent(), nullptr);
    EXPECT_TRUE (p.setupWindow()->isVisible());
    EXPECT_EQ (p.panel->loader.roundRobinLearnSlot, -1);
    EXPECT_EQ (rr.slotControls[0].learnButton.getButtonText(), "Learn");
    // The setup panel is 600 px wide for hardware, without the Learn buttons, and 680 px for a
    // plug-in.
    EXPECT_EQ (rr.roundRobinSetupPanel.getWidth(), 600);
    EXPECT_EQ (rr.slotControls[0].controllerCaption.getText(), "MIDI CC");
    EXPECT_EQ (rr.slotControls[0].controllerField.getText(), "74");
    EXPECT_FALSE (rr.slotControls[0].learnButton.isVisible());
    EXPECT_TRUE (rr.setupInstructionLabel.getText().startsWith ("Enter a MIDI CC number"));
    EXPECT_EQ (rr.setupButton.getButtonText(), "Round Robin setup...");
    keepPicture (*p.setupWindow(), "rr-setup-hardware-source");

    juce::Component::SafePointer<RrPopupWindow> hardwarePopup (p.setupWindow());
    clickInAutosamplerRoundRobinPopup (p.panel->header.pluginSourceButton);
    ASSERT_TRUE (pumpUntil ([&] { return ! p.panel->sourceSwitch.sourceSwitchInProgress.load(); }, 5000));
    ASSERT_FALSE (p.panel->runtime.sourceIsHardwareMode.load());
    // Gives the replaced hardware popup's delayed deletion a turn of the loop before its pointer
    // is expected to be null.
    pump (20);
    ASSERT_NE (p.setupWindow(), nullptr);
    EXPECT_EQ (hardwarePopup.getComponent(), nullptr);
    EXPECT_EQ (rr.roundRobinSetupPanel.getWidth(), 680);
    EXPECT_EQ (rr.slotControls[0].controllerCaption.getText(), "or CC");
    EXPECT_TRUE (rr.slotControls[0].learnButton.isVisible());
    EXPECT_EQ (rr.setupButton.getButtonText(), "MIDI CC mapping...");
}
