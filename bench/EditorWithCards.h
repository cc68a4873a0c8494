// The editor as the user has it: a window-sized MainComponent holding real
// sample cards, laid out, painted into an image instead of on screen. The
// benchmarks using it need an X display (run them under xvfb-run).
#pragma once

#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <cmath>

namespace bench_cards
{
inline SampleModel makeSample (double seconds, double rate, int channels, int root)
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

// A set of short stereo notes: every third has no loop, every seventh is left
// out of the export, so the cards come in their different heights.
inline std::vector<SampleModel> makeSet (int count)
{
    std::vector<SampleModel> set;
    set.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto s = makeSample (0.25, 48000.0, 2, 21 + i % 88);
        s.fileName = "note" + juce::String (i) + ".wav";
        s.hasExistingLoop = i % 3 != 0;
        s.includeInExport = i % 7 != 0;
        set.push_back (std::move (s));
    }
    return set;
}

constexpr int windowWidth = 1400, windowHeight = 900;

struct EditorWithCards
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<MainComponent> editor;

    EditorWithCards (int count, bool expert)
    {
        editor = std::make_unique<MainComponent>();
        editor->headerCollapsed = false;
        editor->expertMode = expert;
        editor->samples = makeSet (count);
        editor->setSize (windowWidth, windowHeight);
        buildAllCards();
        editor->resized();
    }

    ~EditorWithCards() { editor.reset(); }

    // Every card built, as the user sees them once the editor is idle again.
    void buildAllCards()
    {
        editor->rebuildSampleCards();
        while (editor->buildNextSampleCardSlice())
        {
        }
    }

    // The cards viewport's area in window coordinates: what a scroll repaints.
    juce::Rectangle<int> cardsArea() const
    {
        return editor->getLocalArea (&editor->cardsViewport, editor->cardsViewport.getLocalBounds());
    }

    // Paints the editor into image, clipped to area (window coordinates), as
    // the window's repaint of that area does.
    void paint (juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    // Scrolls the cards viewport so the card at index sits at its top.
    void scrollTo (int index)
    {
        if (auto* card = editor->sampleCardAt (index))
            editor->cardsViewport.setViewPosition (0, card->getY() - 8);
    }
};
} // namespace bench_cards
