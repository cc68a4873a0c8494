#pragma once

#include "autosampler/panel/RoundRobinControls.h"
#include "autosampler/plan/RoundRobinSlot.h"
#include "autosampler/panel/RrPopupWindow.h"

#include <array>
#include <functional>
#include <memory>

// The two round-robin popups of the autosampler panel around the content
// panels of `RoundRobinControls`: the setup popup ("Round Robin": the two
// slots, by plug-in parameter, plug-in MIDI CC or hardware MIDI CC) and the
// real round-robin popup (identical passes per note); the row's two buttons
// that open them, and the slot editors' actions. At most one window of each
// kind; the content panels outlive every window. Message thread only.
class RoundRobinPopups
{
public:
    RoundRobinPopups (RoundRobinControls& controls, std::array<RoundRobinSlot, 2>& slots, int& roundRobinLearnSlot,
                      juce::CriticalSection& pluginAudioLock);
    ~RoundRobinPopups();

    // ---- what the owner tells (unset: false, 0, 1.0, nothing) ----
    std::function<bool()> sourceIsHardwareMode, easyWorkflowMode, velocityLayersEnabled, secondLayerOn;
    // A layer-1 instrument in process or in the isolated host; the isolated
    // host runs it; a layer-2 instrument is loaded.
    std::function<bool()> layer1Loaded, layer1Isolated, layer2Loaded;
    // How many velocities the velocity list gives (none in Easy mode or with
    // the velocity layers off).
    std::function<int()> velocityCount;
    std::function<float()> uiScale;
    std::function<void (const juce::String&)> showStatus;
    std::function<void()> updateCaptureSummary;
    // A slot's Learn button: starts or ends that slot's parameter learn.
    std::function<void (int slot)> toggleRoundRobinLearn;
    // Run by `endRoundRobinLearn` when it ends a learn: the learn's baseline goes.
    std::function<void()> learnEnded;

    // Sets the actions of the row's two buttons, the hidden close button and
    // each slot's Learn, layer, controller field and Reset.
    void wire();

    // ---- the setup popup ----
    // Opens it for the current source and layers, or refreshes an open one
    // and brings it to the front.
    void showRoundRobinPopup();
    // Ends a learn, closes the popup, refreshes the row's buttons.
    void closeRoundRobinSetup();
    void refreshRoundRobinPopupTexts();
    void layoutRoundRobinPopup();
    void updateRoundRobinSlotLayerLabel (int slot);
    void endRoundRobinLearn();
    void toggleRoundRobinSlotLayer (int slot);
    void commitRoundRobinCcNumber (int slot);
    void resetRoundRobinSlot (int slot);
    // Forgets the slot's learned parameter (index or CLAP id, range, name).
    void clearLearnedParameter (int slot);

    // ---- the real round-robin popup ----
    void showRoundRobinRealPopup();
    void closeRealRoundRobinPopup();
    void layoutRealRoundRobinPopup();

    // ---- the row ----
    // "MIDI CC mapping..." and "Real round robin...": nothing while Round
    // Robin is off; else the mode, then its popup.
    void openRoundRobinParameterSetup();
    void openRealRoundRobinSetup();
    // The popups' part of the Round Robin switch: off ends a learn and closes
    // both popups; the row's buttons follow the switch.
    void onRoundRobinToggled();
    void updateRoundRobinSetupButtons();
    // The switch in Expert mode only; Easy mode ends a learn and closes both popups.
    void updateRoundRobinControlsForMode();
    // After a switch of the sound source: a learn ends, and an open setup
    // popup is closed and opened anew with the new source's controls.
    void reopenSetupAfterSourceSwitch();

    static constexpr int setupPopupHeight = 174;
    static constexpr int realPopupWidth = 430, realPopupHeight = 150;

    RoundRobinControls& controls;
    std::array<RoundRobinSlot, 2>& slots;
    int& roundRobinLearnSlot;
    juce::CriticalSection& pluginAudioLock;
    std::unique_ptr<RrPopupWindow> roundRobinSetupWindow, realRoundRobinWindow;

private:
    bool hardware() const;
    bool secondLayerUsable() const;
    void showControllerTexts (int slot);
    void summary();
    void status (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE (RoundRobinPopups)
};
