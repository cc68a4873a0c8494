// Sample cards: one repaint of a card holding a 60 s 96 kHz stereo sample (the
// waveform reads its per-block summary, never every frame), and the refresh
// after one loop edit in an editor with 500 cards. Needs an X display (run
// under xvfb-run); cards are painted into an image, not on screen.
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
SampleModel makeSample (double seconds, double rate, int channels, int root)
{
    SampleModel s;
    const int frames = (int) (seconds * rate);
    s.fileName = "note" + juce::String (root) + ".wav";
    s.sampleRate = rate;
    s.numberOfChannels = channels;
    s.length = frames;
    s.audio.setSize (channels, frames);
    const double step = juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (root - 69) / 12.0) / rate;
    for (int c = 0; c < channels; ++c)
    {
        auto* d = s.audio.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            d[i] = (float) (0.6 * std::sin (step * i) * std::exp (-0.2 * i / rate));
    }
    s.hasExistingLoop = true;
    s.loopStart = frames / 4;
    s.loopEnd = frames / 2;
    s.crossfadeSamples = 2000;
    s.rootNote = root;
    s.exportName = "Piano " + juce::String (root);
    return s;
}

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

struct EditorWith500Cards
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<MainComponent> editor;

    EditorWith500Cards()
    {
        editor = std::make_unique<MainComponent>();
        editor->headerCollapsed = false;
        editor->expertMode = true;
        for (int i = 0; i < 500; ++i)
            editor->samples.push_back (makeSample (0.5, 48000.0, 2, 21 + i % 88));
        editor->setSize (1400, 900);
        editor->rebuildSampleCards();
        editor->resized();
    }

    ~EditorWith500Cards() { editor.reset(); }
};

// A nudge on one card of 500, as the editor refreshes after it: that card's
// preview and controls, then the card list (undo snapshots are not included).
void refreshAfterOneEdit (benchmark::State& state)
{
    EditorWith500Cards fixture;
    auto& editor = *fixture.editor;
    auto* card = editor.sampleCardAt (250);
    int delta = 1;

    for (auto _ : state)
    {
        nudgeLoop (*card->sample, delta, 0);
        delta = -delta;
        card->rebuildLoopPreview();
        card->refreshFromModel();
        editor.layoutSampleCards();
        benchmark::DoNotOptimize (card->sample->loopStart);
    }
}

// For comparison: every card refreshed, as after a mode switch.
void refreshAllCards (benchmark::State& state)
{
    EditorWith500Cards fixture;
    auto& editor = *fixture.editor;

    for (auto _ : state)
    {
        for (int i = 0; i < 500; ++i)
            editor.sampleCardAt (i)->refreshFromModel();
        benchmark::DoNotOptimize (editor.cards.size());
    }
}
} // namespace

BENCHMARK (paintOneLongCard)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintLongWaveform)->Unit (benchmark::kMicrosecond);
BENCHMARK (summaryBuild)->Unit (benchmark::kMillisecond);
BENCHMARK (refreshAfterOneEdit)->Unit (benchmark::kMillisecond);
BENCHMARK (refreshAllCards)->Unit (benchmark::kMillisecond);
