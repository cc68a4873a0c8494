// Mouse editing of the waveform view: marker drags and their limits, Move
// Both, the wavetable region edges and the wheel.
#include "editor/WaveformComponent.h"

#include <gtest/gtest.h>

namespace
{
juce::MouseEvent mouseAtInWaveformMouse (juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> p (x, y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, now, p, now, 1, false);
}

juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w;
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

// A parent that records the wheel events that reach it.
struct WheelParent : juce::Component
{
    int wheelEvents = 0;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
};

class WaveformMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sample.sampleRate = 48000.0;
        sample.length = 100000;
        sample.audio.setSize (1, 100000);
        sample.audio.clear();
        sample.hasExistingLoop = true;
        sample.loopStart = 20000;
        sample.loopEnd = 60000;
        parent.addAndMakeVisible (view);
        parent.setSize (1000, 160);
        view.setBounds (0, 0, 1000, 160); // 100 frames per pixel, strip below y 103
        view.setSample (&sample);
        view.onLoopPointsDragged = [this] { ++dragged; };
        view.onLoopDragEnded = [this] { ++ended; };
        view.onRegionDragEnded = [this] { ++regionEnded; };
    }

    // Press at x, drag to each x in turn, release.
    void drag (float fromX, std::initializer_list<float> toX, float y = 50.0f)
    {
        view.mouseDown (mouseAtInWaveformMouse (view, fromX, y));
        for (float x : toX)
            view.mouseDrag (mouseAtInWaveformMouse (view, x, y));
        view.mouseUp (mouseAtInWaveformMouse (view, toX.size() > 0 ? *(toX.end() - 1) : fromX, y));
    }

    SampleModel sample;
    WheelParent parent;
    WaveformComponent view;
    int dragged = 0, ended = 0, regionEnded = 0;
};
} // namespace

TEST_F (WaveformMouse, MarkerDragsStopShortOfEachOther)
{
    sample.crossfadeSamples = 1000;

    drag (200.0f, { 700.0f }); // start towards and past the end
    EXPECT_EQ (sample.loopStart, 60000 - 1000 - 1);
    EXPECT_EQ (dragged, 1);
    EXPECT_EQ (ended, 1);

    sample.loopStart = 20000;
    drag (600.0f, { 100.0f }); // end towards and past the start
    EXPECT_EQ (sample.loopEnd, 20000 + 1000 + 1);

    sample.loopEnd = 60000;
    drag (600.0f, { 1000.0f }); // end past the sample's end
    EXPECT_EQ (sample.loopEnd, 99999);

    // The crossfade handle sits at E - xf = 59000 (x 590): never more than half
    // the loop nor more than the start.
    sample.loopEnd = 60000;
    sample.loopStart = 20000;
    drag (590.0f, { 0.0f });
    EXPECT_EQ (sample.crossfadeSamples, 20000);
    sample.loopStart = 5000;
    sample.crossfadeSamples = 1000;
    drag (590.0f, { 0.0f });
    EXPECT_EQ (sample.crossfadeSamples, 5000);
}

TEST_F (WaveformMouse, ShortSamplesCannotInvertTheLoop)
{
    sample.length = 8;
    sample.audio.setSize (1, 8);
    sample.loopStart = 2;
    sample.loopEnd = 6;
    // 125 pixels per frame: the end marker sits at x 750.
    drag (750.0f, { 0.0f });
    EXPECT_EQ (sample.loopStart, 2);
    EXPECT_EQ (sample.loopEnd, 3);

    sample.loopEnd = 6;
    drag (250.0f, { 1000.0f });
    EXPECT_EQ (sample.loopStart, 5);
    EXPECT_LT (sample.loopStart, sample.loopEnd);
}

TEST_F (WaveformMouse, MoveBothKeepsTheLength)
{
    view.moveWholeLoop = true;
    drag (200.0f, { 250.0f, 300.0f });
    EXPECT_EQ (sample.loopStart, 30000);
    EXPECT_EQ (sample.loopEnd, 70000);

    // Past the sample's end the loop stops at len - 1 and keeps its length.
    drag (700.0f, { 800.0f, 900.0f, 1000.0f });
    EXPECT_EQ (sample.loopEnd, 99999);
    EXPECT_EQ (sample.loopEnd - sample.loopStart, 40000);

    // Before the start it stops at 0.
    drag (view.sampleToX ((double) sample.loopStart), { 500.0f, 300.0f, 100.0f, 0.0f });
    EXPECT_EQ (sample.loopStart, 0);
    EXPECT_EQ (sample.loopEnd, 40000);
}

TEST_F (WaveformMouse, ClickWithoutMovementStillEndsTheDrag)
{
    drag (200.0f, {});
    EXPECT_EQ (dragged, 0);
    EXPECT_EQ (ended, 1);
    EXPECT_EQ (sample.loopStart, 20000);

    // Far from every marker: nothing is grabbed and nothing reported.
    drag (400.0f, { 450.0f });
    EXPECT_EQ (dragged, 0);
    EXPECT_EQ (ended, 1);
}

TEST_F (WaveformMouse, DragStartIsAnnouncedOnceBeforeTheFirstWrite)
{
    std::vector<std::pair<juce::int64, juce::int64>> loopAtStart;
    view.onLoopDragStarting = [&] { loopAtStart.push_back ({ sample.loopStart, sample.loopEnd }); };

    drag (200.0f, { 250.0f, 300.0f, 320.0f });
    ASSERT_EQ (loopAtStart.size(), 1u);
    EXPECT_EQ (loopAtStart[0], std::make_pair ((juce::int64) 20000, (juce::int64) 60000));
    EXPECT_EQ (sample.loopStart, 32000);

    // A click without movement starts nothing; the next drag is a new one.
    drag (320.0f, {});
    EXPECT_EQ (loopAtStart.size(), 1u);
    drag (600.0f, { 650.0f });
    ASSERT_EQ (loopAtStart.size(), 2u);
    EXPECT_EQ (loopAtStart[1], std::make_pair ((juce::int64) 32000, (juce::int64) 60000));
}

TEST_F (WaveformMouse, OneShotAndWavetableRegions)
{
    sample.oneShot = true;
    drag (200.0f, { 300.0f });
    EXPECT_EQ (sample.loopStart, 20000);
    EXPECT_EQ (ended, 0);
    sample.oneShot = false;

    // Framed layout: the area is inset by 6 pixels, 988 wide.
    view.wavetableMode = true;
    sample.wavetableRegionSet = true;
    sample.wavetableRegionStart = 10000;
    sample.wavetableRegionEnd = 50000;
    const float a = view.sampleToX (10000.0), b = view.sampleToX (50000.0);

    drag (a, { view.sampleToX (49990.0), view.sampleToX (80000.0) });
    EXPECT_EQ (sample.wavetableRegionStart, 50000 - 32);
    EXPECT_EQ (regionEnded, 1);
    EXPECT_EQ (ended, 0);
    EXPECT_EQ (sample.loopStart, 20000); // the loop markers are not grabbed in wavetable mode

    sample.wavetableRegionStart = 10000;
    drag (b, { 0.0f });
    EXPECT_EQ (sample.wavetableRegionEnd, 10000 + 32);
    drag (view.sampleToX ((double) sample.wavetableRegionEnd) + 1.0f, { 2000.0f });
    EXPECT_EQ (sample.wavetableRegionEnd, 99999);
    EXPECT_EQ (regionEnded, 3);
}

TEST_F (WaveformMouse, CtrlWheelZoomsAndPlainWheelScrollsTheParent)
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 130.0f, ctrl), wheel (0.2f));
    EXPECT_FLOAT_EQ (view.zoom, 1.15f);
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 130.0f, ctrl), wheel (-0.2f));
    EXPECT_NEAR (view.zoom, 1.0f, 1.0e-5);
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 130.0f, ctrl), wheel (-0.2f));
    EXPECT_EQ (view.zoom, 1.0f);
    for (int i = 0; i < 40; ++i)
        view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 130.0f, ctrl), wheel (1.0f));
    EXPECT_EQ (view.zoom, 40.0f);
    EXPECT_EQ (parent.wheelEvents, 0);

    // Over the wave area with the strip present, Ctrl scrolls instead; so do
    // plain and tiny wheel events anywhere.
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 50.0f, ctrl), wheel (0.2f));
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 130.0f), wheel (0.2f));
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 50.0f), wheel (-0.2f));
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 130.0f, ctrl), wheel (0.0005f));
    EXPECT_EQ (parent.wheelEvents, 4);
    EXPECT_EQ (view.zoom, 40.0f);

    // Without a strip (height <= 100) the wave area is the zoom target.
    view.setSize (1000, 100);
    view.zoom = 1.0f;
    view.mouseWheelMove (mouseAtInWaveformMouse (view, 500.0f, 50.0f, ctrl), wheel (0.2f));
    EXPECT_FLOAT_EQ (view.zoom, 1.15f);
}

TEST_F (WaveformMouse, LoopRegionBoundsAndMapping)
{
    EXPECT_FLOAT_EQ (view.sampleToX (50000.0), 500.0f);
    EXPECT_DOUBLE_EQ (view.xToSample (250.0f), 25000.0);
    EXPECT_EQ (view.getLoopRegionBounds(), juce::Rectangle<int> (186, 0, 429, 100));
    sample.crossfadeSamples = 30000;
    EXPECT_EQ (view.getLoopRegionBounds(), juce::Rectangle<int> (186, 0, 429, 100));
    sample.crossfadeSamples = 50000; // handle at x 100
    EXPECT_EQ (view.getLoopRegionBounds().getX(), 86);
    sample.oneShot = true;
    EXPECT_TRUE (view.getLoopRegionBounds().isEmpty());

    view.setSample (nullptr);
    EXPECT_EQ (view.sampleToX (10.0), 0.0f);
    EXPECT_TRUE (view.getLoopRegionBounds().isEmpty());
}
