#pragma once

// What each card step of the Easy and Expert editor tours describes on the
// card it lights (the file name row, the root note, the loop handles, the trim
// panel, the play buttons ...), and whether the user can see each of them
// whole: inside the spotlight, the cards view and the window, and neither
// under the tour's card nor under the wavetable panel. Shared by the tests
// that walk the tours in this process and by the walk in the real window.
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/WavetableViewComponent.h"
#include "tours/GuidedTours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tour_card_areas
{
struct NamedArea
{
    juce::String name;
    juce::Rectangle<int> area; // editor coordinates
};

// The areas the current step of the running editor tour describes; none for
// a step about the header, the keyboard or the whole stack.
inline std::vector<NamedArea> describedAreas (MainComponent& editor, GuidedTours& tours)
{
    auto* overlay = tours.overlay();
    if (overlay == nullptr || ! overlay->isVisible())
        return {};
    const int step = overlay->currentStep;
    const bool easy = tours.activeTourKind == GuidedTourKind::EasyEditor;
    const bool expert = tours.activeTourKind == GuidedTourKind::ExpertEditor && editor.expertHeaderLayoutVersion == 2;
    if (! easy && ! expert)
        return {};

    const int n = (int) editor.cards.size();
    const int focused = n > 0 ? juce::jlimit (0, n - 1, editor.focusedIndex) : -1;
    const bool loops = easy ? tours.easyEditorTourLoops : tours.expertEditorTourLoops;
    const auto on = [&] (int card, const juce::String& name, juce::Rectangle<int> (SampleCardComponent::*bounds) (juce::Component&) const)
    {
        auto* c = editor.sampleCardAt (card);
        return NamedArea { name, c != nullptr ? (c->*bounds) (editor) : juce::Rectangle<int>() };
    };
    const int card = tours.chooseTourCardIndex();
    if (step == (easy ? 4 : 10))
        return { on (focused, "the focused card's top row", &SampleCardComponent::getSnapshotControlsBoundsIn) };
    if (step == (easy ? 5 : 11))
        return { on (card, "the snapshot row", &SampleCardComponent::getSnapshotControlsBoundsIn) };
    if (step == (easy ? 6 : 12))
        return { on (card, "the root label and editor", &SampleCardComponent::getRootNoteBoundsIn) };
    if (expert && step == tours.tourHelixZoomStep)
        return { on (card, "Helix assist, Zoom and Trim", &SampleCardComponent::getHelixZoomBoundsIn) };
    if (step == (easy ? 7 : tours.tourLoopRegionStep))
    {
        if (loops)
            return { on (card, "the waveform's loop area with S and E", &SampleCardComponent::getWaveformLoopBoundsIn),
                     on (card, "the trim panel", &SampleCardComponent::getTrimPanelBoundsIn) };
        return { on (card, "the trim panel", &SampleCardComponent::getTrimPanelBoundsIn),
                 on (card, "the play buttons", &SampleCardComponent::getPlayButtonsBoundsIn) };
    }
    if (step == tours.tourFindLoopStep)
        return { on (card, "Find loop and Apply", &SampleCardComponent::getLoopActionBoundsIn) };
    if (step == tours.tourPlaybackStep)
        return { on (card, "the play buttons", &SampleCardComponent::getPlayButtonsBoundsIn) };
    return {};
}

// What keeps the described areas of the current step from being seen whole;
// empty when nothing does.
inline juce::StringArray problems (MainComponent& editor, GuidedTours& tours)
{
    juce::StringArray found;
    auto& overlay = *tours.overlay();
    const auto view = editor.getLocalArea (&editor.cardsViewport, editor.cardsViewport.getLocalBounds());
    const auto window = editor.getLocalBounds();
    const bool panelShown = editor.wavetableView != nullptr && editor.wavetableView->isVisible();
    const auto panel = panelShown ? editor.wavetableView->getBounds() : juce::Rectangle<int>();
    for (const auto& [name, area] : describedAreas (editor, tours))
    {
        const auto where = name + " " + area.toString();
        // An area the card's mode hides (no loop handles on a one-shot or in
        // the wavetable mode, no trim panel in Easy) is not looked for.
        if (area.isEmpty())
            continue;
        if (overlay.spotlight.getIntersection (area) != area)
            found.add (where + " is not whole in the spotlight " + overlay.spotlight.toString());
        else if (view.getIntersection (area) != area)
            found.add (where + " is not whole in the cards view " + view.toString());
        else if (window.getIntersection (area) != area)
            found.add (where + " is not whole in the window");
        else if (area.intersects (overlay.cardBounds))
            found.add (where + " is under the tour's card " + overlay.cardBounds.toString());
        else if (area.intersects (panel))
            found.add (where + " is under the wavetable panel " + panel.toString());
    }
    return found;
}
} // namespace tour_card_areas
