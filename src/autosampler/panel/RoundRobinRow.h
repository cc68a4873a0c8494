#pragma once

#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/panel/RoundRobinControls.h"
#include "autosampler/plan/RoundRobinPlan.h"

#include <array>
#include <functional>

inline constexpr juce::uint32 roundRobinLinkWarningArgb = 0xffc47a20;
inline constexpr juce::uint32 roundRobinLinkMutedLightArgb = 0xff8a8985;

// The link info label's colour: amber for the warning, else the theme's muted text.
juce::uint32 roundRobinLinkInfoArgb (bool warning, bool darkTheme);

// The round-robin row and the capture options beside it: the "Round Robin"
// switch, the buttons that open the two round-robin popups (choosing the
// round-robin mode), Independent or Linked to velocity with its hint, and the
// "Zone Smoothing", "Extended Gap" and "Mono" switches. The popups' windows
// are not this row's: it reaches them through the window hooks.
//
// Message thread only. The panel owns it and sets the hooks before
// `configure`; an unset hook is skipped.
class RoundRobinRow
{
public:
    RoundRobinRow (RoundRobinControls& controls, CaptureOptionControls& options, std::array<RoundRobinSlot, 2>& slots);

    // Texts, colours, tooltips, the real pass count's selection and the
    // callbacks, in the panel's construction order.
    void configure();

    void onRoundRobinToggled();
    // "MIDI CC mapping..." and "Real round robin...": nothing while the
    // switch is off; otherwise the mode the popup stands for, closing the
    // other mode's popup when the mode changes, then the popup.
    void openRoundRobinParameterSetup();
    void openRealRoundRobinSetup();
    // "Independent": nothing when already chosen.
    void selectRoundRobinIndependent();
    // "Linked to Vel.": with two or more velocities the passes follow their
    // count (at most 9), then the mode becomes linked and the popup of the
    // current round-robin mode opens.
    void linkRoundRobinToVelocity();
    // Independent / Linked, the hint and the switch's caption as `link` says.
    void showLinkState (const RoundRobinLinkState& link, bool darkTheme);

    std::function<void()> updateCaptureSummary;
    std::function<void()> updateRoundRobinLinkControls;
    std::function<void()> updateRoundRobinSetupButtons;
    // Minimum height sync, layout and repaint.
    std::function<void()> layoutPanel;
    // The plan's settings as the controls hold them now.
    std::function<CapturePlanSettings()> planSettings;
    // The switch's new state, for the note previews.
    std::function<void (bool)> roundRobinSwitched;
    // "Mono" re-prepares the loaded instruments for one or two channels.
    std::function<void()> repreparePluginsForCaptureChannelLayout;
    // The popups' windows.
    std::function<void()> endRoundRobinLearn;
    std::function<void()> showRoundRobinPopup;
    std::function<void()> showRoundRobinRealPopup;
    std::function<void()> closeRoundRobinSetupWindow;
    std::function<void()> closeRealRoundRobinWindow;

private:
    void styleCombineMode();
    // 0 the parameter / MIDI CC setup, 1 real round robin.
    void openSetupForMode (int mode);

    RoundRobinControls& controls;
    CaptureOptionControls& options;
    std::array<RoundRobinSlot, 2>& slots;
};
