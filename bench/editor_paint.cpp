// The editor window holding real sample cards (see EditorWithCards.h): its
// repaint, its layout pass, building the cards of a set, and one mouse-wheel
// step through 2,000 cards. Each runs at several set sizes, so the ratio
// between the rows shows how a path grows with the number of cards.
#include "EditorWithCards.h"

#include <benchmark/benchmark.h>

#include <chrono>

using bench_cards::EditorWithCards;

namespace
{
// Everything the window shows, the header and the visible cards, painted.
void editorRepaintWithCards (benchmark::State& state)
{
    EditorWithCards fixture ((int) state.range (0), state.range (1) != 0);
    juce::Image image (juce::Image::ARGB, bench_cards::windowWidth, bench_cards::windowHeight, true);
    fixture.scrollTo ((int) state.range (0) / 2);

    for (auto _ : state)
    {
        fixture.paint (image, fixture.editor->getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (700, 450));
    }
}

// The window's layout pass (as on a resize), header and cards.
void editorLayoutWithCards (benchmark::State& state)
{
    EditorWithCards fixture ((int) state.range (0), state.range (1) != 0);
    int width = bench_cards::windowWidth;

    for (auto _ : state)
    {
        width = width == bench_cards::windowWidth ? bench_cards::windowWidth - 40 : bench_cards::windowWidth;
        fixture.editor->setSize (width, bench_cards::windowHeight);
        benchmark::DoNotOptimize (fixture.editor->cardsContainer.getHeight());
    }
}

// Replacing every card of a set on the message thread, until the last new
// card is built and the last old one destroyed. The counter longest_slice_ms
// is the longest stretch the message loop was kept from running: what decides
// whether the window stays responsive; first_slice_ms the longest first one
// (the call that starts the build).
void cardsBuiltForSet (benchmark::State& state)
{
    EditorWithCards fixture ((int) state.range (0), true);
    auto& editor = *fixture.editor;
    const auto set = bench_cards::makeSet ((int) state.range (0));
    double longestSlice = 0.0, firstSlice = 0.0;

    using clock = std::chrono::steady_clock;
    const auto ms = [] (clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); };

    for (auto _ : state)
    {
        // The cards still point into the set, whose storage stays the same.
        state.PauseTiming();
        editor.samples = set;
        state.ResumeTiming();

        auto start = clock::now();
        editor.rebuildSampleCards();
        firstSlice = std::max (firstSlice, ms (clock::now() - start));
        longestSlice = std::max (longestSlice, firstSlice);
        // The slices in the order the message loop runs them: the old cards'
        // destruction was queued first, then the build's next slice.
        for (bool more = true; more || editor.retiredSampleCardsLeft();)
        {
            for (const bool destroying : { true, false })
            {
                if (destroying ? ! editor.retiredSampleCardsLeft() : ! more)
                    continue;
                start = clock::now();
                if (destroying)
                    editor.destroyRetiredSampleCards (4.0);
                else
                    more = editor.buildNextSampleCardSlice();
                longestSlice = std::max (longestSlice, ms (clock::now() - start));
            }
        }
        benchmark::DoNotOptimize (editor.cards.size());
    }
    state.counters["longest_slice_ms"] = longestSlice;
    state.counters["first_slice_ms"] = firstSlice;
}

// One mouse-wheel step down the cards viewport and the repaint of the cards
// area it causes.
void cardsScrolledOneWheelStep (benchmark::State& state)
{
    EditorWithCards fixture ((int) state.range (0), true);
    auto& viewport = fixture.editor->cardsViewport;
    juce::Image image (juce::Image::ARGB, bench_cards::windowWidth, bench_cards::windowHeight, true);
    const auto area = fixture.cardsArea();
    const auto centre = viewport.getLocalBounds().getCentre().toFloat();
    fixture.scrollTo ((int) state.range (0) / 2);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.25f; // one notch of a common mouse
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &viewport,
                                  &viewport, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 0,
                                  false);
    int steps = 0;
    for (auto _ : state)
    {
        // Back and forth, so a long run stays in the middle of the set.
        wheel.deltaY = (steps++ / 40) % 2 == 0 ? -0.25f : 0.25f;
        viewport.mouseWheelMove (event, wheel);
        fixture.paint (image, area);
        benchmark::DoNotOptimize (image.getPixelAt (700, 450));
    }
}
} // namespace

BENCHMARK (editorRepaintWithCards)->ArgNames ({ "cards", "expert" })->ArgsProduct ({ { 100, 500, 1000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (editorLayoutWithCards)->ArgNames ({ "cards", "expert" })->ArgsProduct ({ { 100, 500, 1000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (cardsBuiltForSet)->ArgName ("cards")->Arg (100)->Arg (500)->Arg (1000)->Unit (benchmark::kMillisecond)
    ->Iterations (3);
BENCHMARK (cardsScrolledOneWheelStep)->ArgName ("cards")->Arg (2000)->Unit (benchmark::kMillisecond);
