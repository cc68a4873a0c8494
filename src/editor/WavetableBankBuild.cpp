/*
 * Copies the mutation controls of the view into a plain settings struct, then turns an analysed
 * bank into the shown one from that struct alone, so the second step needs no component.
 */
#include "editor/WavetableBankBuild.h"

#include "editor/WavetableViewComponent.h"
#include "wavetable/WavetableBlend.h"
#include "wavetable/WavetableExportProfiles.h"
#include "wavetable/WavetableMutations.h"

WavetableMutationSettings readWavetableMutationSettings (const WavetableViewComponent* view, int profileId)
{
    WavetableMutationSettings settings;
    // Set before the null check, so the profile's table count is filled in without a view too.
    settings.profileTableCount = wavetableExportProfileFor (profileId).tableCount;
    if (view == nullptr)
        return settings;

    settings.blend = view->abToggle.getToggleState();
    settings.choiceOne = view->choiceOneMutation;
    settings.choiceTwo = view->choiceTwoMutation;
    // With A / B on, selectedMutation follows the choice being edited, so choice 1 is taken
    // instead.
    settings.mutation = settings.blend ? view->choiceOneMutation : view->selectedMutation;
    settings.amount = (float) (view->mixSlider.getValue() / 100.0);
    settings.fade = view->fadeSlider.getValue();
    return settings;
}

TonverkWavetableBank buildShownWavetableBank (const TonverkWavetableBank& analysed,
                                              const WavetableMutationSettings& settings)
{
    if (settings.blend)
        return blendTonverkWavetableBanks (analysed, settings.choiceOne, settings.choiceTwo, settings.amount,
                                           settings.fade, settings.profileTableCount);
    return mutateTonverkWavetable (analysed, settings.mutation, settings.amount);
}
