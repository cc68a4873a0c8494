// One full repaint and one layout pass of the editor window holding 500
// placeholder sample cards, in Easy and Expert mode. Needs an X display (run
// under xvfb-run); the window itself is painted into an image, not on screen.
#include "editor/MainComponent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
class PlaceholderCard : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xffe8e8ec));
        g.setColour (juce::Colour (0xff3a7bd5));
        g.drawRect (getLocalBounds(), 2);
    }
};

struct EditorWith500Cards
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<MainComponent> editor;

    explicit EditorWith500Cards (bool expert)
    {
        editor = std::make_unique<MainComponent>();
        editor->headerCollapsed = false;
        editor->expertMode = expert;
        for (int i = 0; i < 500; ++i)
        {
            SampleModel s;
            s.fileName = "note" + juce::String (i);
            s.rootNote = 21 + i % 88;
            s.hasExistingLoop = i % 3 != 0;
            s.loopStart = 1000;
            s.loopEnd = 40000;
            s.includeInExport = i % 7 != 0;
            editor->samples.push_back (s);
            editor->cards.push_back (std::make_unique<PlaceholderCard>());
            editor->cardsContainer.addAndMakeVisible (*editor->cards.back());
        }
        editor->setSize (1400, 900);
        editor->resized();
    }

    ~EditorWith500Cards() { editor.reset(); }
};

void fullRepaint (benchmark::State& state)
{
    EditorWith500Cards fixture (state.range (0) != 0);
    juce::Image image (juce::Image::ARGB, 1400, 900, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        fixture.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (700, 450));
    }
}

void layoutPass (benchmark::State& state)
{
    EditorWith500Cards fixture (state.range (0) != 0);

    for (auto _ : state)
    {
        fixture.editor->resized();
        benchmark::DoNotOptimize (fixture.editor->cardsContainer.getHeight());
    }
}
} // namespace

BENCHMARK (fullRepaint)->ArgName ("expert")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (layoutPass)->ArgName ("expert")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
