#pragma once

#include "autosampler/plan/RoundRobinSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// One round-robin slot's row of the setup popup.
struct RoundRobinSlotControls
{
    juce::TextButton layerButton { "L1" }, learnButton { "Learn" }, resetButton { "Reset" };
    juce::Label controllerCaption, parameterLabel;
    juce::TextEditor controllerField;
    juce::Slider fromSlider, toSlider;
    juce::ComboBox stepsBox;
};

// The round-robin row: the "Round Robin" switch with its caption, the setup
// and real round-robin buttons, and Independent or Linked to Vel. with its
// hint; and the controls of the two popups those buttons open, each popup's
// controls inside its content panel (the slots of the setup popup, the pass
// count of the real round-robin popup). `RoundRobinPopups` shows the panels.
class RoundRobinControls
{
public:
    RoundRobinControls();

    // The row's controls go onto the panel; the popups' controls stay in
    // their content panels.
    void addTo (juce::Component& panel);
    // The popups' value handlers: From, To and Steps write the slot, the
    // pass count writes `roundRobinRealCount`; each then calls `refreshSummary`.
    void wirePopupControls (std::array<RoundRobinSlot, 2>& slots, std::function<void()> refreshSummary);
    // Every control of the setup popup (header, then slot by slot), then the
    // real round-robin ones.
    std::vector<juce::Component*> popupControls();

    juce::ToggleButton roundRobinToggle { "Round Robin" };
    juce::Label randomizeCaption, multipleRoundsCaption, linkInfoLabel;
    juce::TextButton setupButton { "MIDI CC mapping..." }, realRoundRobinButton { "Real round robin..." };
    juce::TextButton independentButton { "Independent" }, linkedButton { "Linked to Vel." };

    // ---- the setup popup ----
    // Its content: parent of the header and the slot rows.
    juce::Component roundRobinSetupPanel;
    std::array<RoundRobinSlotControls, 2> slotControls;
    juce::Label setupInstructionLabel, fromCaption, toCaption, stepsCaption;
    juce::TextButton setupCloseButton { "Close" }; // never shown; the window's close runs its action

    // ---- the real round-robin popup ----
    juce::Component realRoundRobinPanel;
    juce::Label realInstructionLabel, realCountCaption;
    juce::ComboBox realCountBox;

    // 0 variation passes, 1 real round robin; the real passes per note;
    // 0 Independent, 1 Linked to velocity.
    int roundRobinMode = 0;
    int roundRobinRealCount = 2;
    int roundRobinVelocityCombineMode = 0;

    // The pass count a selector id stands for: 1..9 (nothing chosen: 1).
    static int realCountForId (int id) { return id > 9 ? 9 : (id < 2 ? 1 : id); }

private:
    bool isRealPopupControl (const juce::Component& c) const;
};
