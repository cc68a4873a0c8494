#pragma once

#include "tours/OnboardingOverlayComponent.h"

#include <vector>

// The tours' texts, in the order they show.
namespace TourSteps
{
std::vector<OnboardingTourStep> landing();
std::vector<OnboardingTourStep> easyAutosampler();
// Steps 3 to 6 in their Loop or One Shot form.
std::vector<OnboardingTourStep> postHandoff (bool loops);

// The step indices the editor tours record while their list is built (-1
// when the tour has no such step).
struct RecordedSteps
{
    int findLoop = -1, playback = -1, keyboard = -1, helixZoom = -1, loopRegion = -1;
};
std::vector<OnboardingTourStep> easyEditor (bool loops, bool loopMaterial, RecordedSteps& recorded);
std::vector<OnboardingTourStep> expertEditorTabbed (bool loops, bool loopMaterial, RecordedSteps& recorded);
std::vector<OnboardingTourStep> expertEditorClassic (RecordedSteps& recorded);
OnboardingTourStep expertAutosamplerIntro();
} // namespace TourSteps
