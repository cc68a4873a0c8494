#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One step of the Expert autosampler tour as the panel gives it: the id of the
// panel element it explains, its title and body.
struct AutosamplerTourStep
{
    int stepId = -1;
    juce::String title;
    juce::String body;
};

// What the tours need of the autosampler panel. The editor finds it on its
// panel (a panel that does not implement it gets the tours' fallbacks: the
// anchors point at the New Autosample button and the step actions skip the
// panel).
class AutosamplerTourAccess
{
public:
    virtual ~AutosamplerTourAccess() = default;

    // The Easy autosampler tour's spotlight for a step, in the editor's
    // coordinates (empty when the panel has nothing to show for it).
    virtual juce::Rectangle<int> getEasyTourStepBounds (int step, juce::Component& editor) = 0;

    // While set, a running plug-in scan leaves the instrument lists usable;
    // the panel refreshes its plug-in controls on every change.
    virtual void setTourKeepsPluginChoosersEnabled (bool keep) = 0;

    virtual bool isHardwareSourceSelected() const = 0;
    // Presses the plug-in source button as a click does (the panel's own run
    // guard decides whether the switch happens).
    virtual void clickPluginSourceButton() = 0;
    // Opens the plug-in scan area and starts a scan through the panel's scan
    // entry, which asks how to scan or refuses while a run is active.
    virtual void openScanAreaAndScan() = 0;

    // The Expert autosampler tour's steps and the bounds of one element, in
    // the editor's coordinates.
    virtual std::vector<AutosamplerTourStep> buildAutosamplerTourSteps (juce::Component& editor) = 0;
    virtual juce::Rectangle<int> getTourStepTargetBounds (int stepId, juce::Component& editor) = 0;
    // A second element the step explains that lies apart from the first
    // (empty: none), lit by a spotlight of its own.
    virtual juce::Rectangle<int> getTourStepSecondaryBounds (int /*stepId*/, juce::Component& /*editor*/) { return {}; }
};
