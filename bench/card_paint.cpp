// Sample cards: one repaint of a card holding a 60 s 96 kHz stereo sample (the
// waveform reads its per-block summary, never every frame), and one card
// edited in the editor window with 100, 500 or 1,000 cards: the cost of an
// edit should not grow with the set. Needs an X display (run under xvfb-run);
// cards are painted into an image, not on screen.
#include "EditorWithCards.h"
#include "editor/SampleCardRules.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using bench_cards::makeSample;

void paintOneLongCard (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LoopEngine loops;
    PlaybackEngine playback;
    auto sample = makeSample (60.0, 96000.0, 2, 48);
    {
        SampleCardComponent card (sample, loops, playback);
        card.setSize (1368, 292);
        card.setVisible (true);
        card.rebuildLoopPreview();
        juce::Image image (juce::Image::ARGB, 1368, 292, true);
        {
            juce::Graphics g (image); // the first paint builds the summary
            card.paintEntireComponent (g, true);
        }

        for (auto _ : state)
        {
            juce::Graphics g (image);
            card.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (600, 150));
        }
    }
}

// The waveform alone, without the card's buttons and labels.
void paintLongWaveform (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto sample = makeSample (60.0, 96000.0, 2, 48);
    WaveformComponent view;
    view.setSize (1344, 130);
    view.setSample (&sample);
    juce::Image image (juce::Image::ARGB, 1344, 130, true);
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 60));
    }
}

void summaryBuild (benchmark::State& state)
{
    auto sample = makeSample (60.0, 96000.0, 2, 48);
    WaveformSummary summary;
    for (auto _ : state)
    {
        summary.build (sample.audio);
        benchmark::DoNotOptimize (summary.matches (sample.audio));
    }
}

// One edit on the card in the middle of a set, through the card's own
// control as a click runs it (undo point included), then the window's repaint
// of that card: a loop nudge (the card keeps its height) or Export switched
// off and on (the card and every card below it move).
void oneCardEditedWithCards (benchmark::State& state)
{
    bench_cards::EditorWithCards fixture ((int) state.range (0), true);
    auto& editor = *fixture.editor;
    const int index = (int) state.range (0) / 2 + 1; // a card with a loop, in the export
    fixture.scrollTo (index);
    auto* card = editor.sampleCardAt (index);
    juce::Image image (juce::Image::ARGB, bench_cards::windowWidth, bench_cards::windowHeight, true);
    const bool toggleExport = state.range (1) != 0;
    int delta = 1;

    for (auto _ : state)
    {
        if (toggleExport)
        {
            card->exportToggle.setToggleState (! card->exportToggle.getToggleState(), juce::dontSendNotification);
            card->exportToggle.onClick();
        }
        else
            card->nudgeButtons[delta > 0 ? 1 : 0].onClick();
        delta = -delta;
        card->handleUpdateNowIfNeeded();
        const auto area = editor.getLocalArea (card, card->getLocalBounds()).getIntersection (fixture.cardsArea());
        fixture.paint (image, area.isEmpty() ? fixture.cardsArea() : area);
        benchmark::DoNotOptimize (card->sample->loopStart);
    }
}
} // namespace

BENCHMARK (paintOneLongCard)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintLongWaveform)->Unit (benchmark::kMicrosecond);
BENCHMARK (summaryBuild)->Unit (benchmark::kMillisecond);
BENCHMARK (oneCardEditedWithCards)->ArgNames ({ "cards", "exportToggled" })->ArgsProduct ({ { 100, 500, 1000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
