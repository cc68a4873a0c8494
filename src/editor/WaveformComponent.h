#pragma once

#include "model/SampleModel.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

// Minimum and maximum of the channel average over fixed blocks of a buffer, on
// two levels, so that a column of the waveform reads a few dozen values instead
// of every frame. Rebuilt only when the drawn buffer changes.
class WaveformSummary
{
public:
    static constexpr int fineBlock = 32;
    static constexpr int coarseBlock = 1024;

    void build (const juce::AudioBuffer<float>& buffer);
    void clear();

    // Whether the summary was built from this buffer as it is now laid out in memory.
    bool matches (const juce::AudioBuffer<float>& buffer) const noexcept;

    // Min and max of the channel average over frames [first, last); min 1 and
    // max -1 when the range is empty.
    void rangeMinMax (const juce::AudioBuffer<float>& buffer, juce::int64 first, juce::int64 last, float& lo,
                      float& hi) const noexcept;

private:
    const float* source = nullptr;
    int frames = 0, channels = 0;
    std::vector<float> fineMin, fineMax, coarseMin, coarseMax;
};

// One sample's waveform with its loop, crossfade, trims, playhead, Helix blend
// preview, transition view and wavetable region, and the mouse editing of the
// loop markers, the crossfade handle and the region edges. Writes the sample's
// loop points, crossfade and region directly; reports through three callbacks.
class WaveformComponent : public juce::Component
{
public:
    enum class DragMode
    {
        none = 0,
        loopStart = 1,
        loopEnd = 2,
        crossfade = 3,
        regionStart = 4,
        regionEnd = 5
    };

    WaveformComponent();
    ~WaveformComponent() override;

    // Called once per drag of a loop marker or the crossfade handle, at its
    // first movement and before anything is written.
    std::function<void()> onLoopDragStarting;
    std::function<void()> onLoopPointsDragged;
    std::function<void()> onRegionDragEnded;
    std::function<void()> onLoopDragEnded;

    // Shows a sample (null for none) and hides the playhead. The waveform is
    // drawn from the sample's buffer in memory: no file is read and no thread
    // is started per card, so thousands of cards cost no threads.
    void setSample (SampleModel* newSample);
    SampleModel* getSample() const noexcept { return sample; }

    // The drawn buffer changed in place (trim, new rendered loop): rebuild the
    // waveform summary at the next paint.
    void audioChanged() noexcept { summary.clear(); ++audioVersion; }

    float sampleToX (double frame) const;
    double xToSample (float x) const;
    juce::Rectangle<int> getLoopRegionBounds() const;
    static juce::Rectangle<int> markerHitBounds (int top, int height, juce::Rectangle<int> viewSize, float markerX);

    juce::Rectangle<int> getWaveArea() const;
    juce::Rectangle<int> getTransitionStrip() const;
    DragMode getDragMode() const noexcept { return dragMode; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    float zoom = 1.0f;
    bool moveWholeLoop = false;
    bool wavetableMode = false;
    bool playheadVisible = false;
    double playheadSample = 0.0;

    // Frames n of the Helix blend preview for the sample as it is (0 when none).
    static int helixBlendFrames (const SampleModel& s);

private:
    bool hasLoop() const;
    bool framedLayout() const;
    bool loopShown() const;
    const juce::AudioBuffer<float>& drawnBuffer() const;
    bool markerHit (float markerX, float pointerX) const;
    void drawWaveform (juce::Graphics&, juce::Rectangle<int> area, const juce::AudioBuffer<float>&);
    void drawMarkers (juce::Graphics&, juce::Rectangle<int> area);
    void drawHelixPreview (juce::Graphics&, juce::Rectangle<int> area, int n, const juce::AudioBuffer<float>&);
    void drawTransitionView (juce::Graphics&, juce::Rectangle<int> strip, const juce::AudioBuffer<float>&);
    void drawWavetableRegion (juce::Graphics&, juce::Rectangle<int> area);
    void drawHelixHint (juce::Graphics&, juce::Rectangle<int> area);

    SampleModel* sample = nullptr;
    DragMode dragMode = DragMode::none;
    bool loopDragMoved = false;
    juce::int64 pressLoopStart = 0, pressLoopEnd = 0, pressSample = 0, pressLoopLength = 0;

    WaveformSummary summary;
    std::uint64_t audioVersion = 0;

    // What the last paint drew for the waveform bars and the transition view:
    // a repaint for the playhead or a marker reuses them while the audio, the
    // area and the loop stay the same.
    struct BarCache
    {
        const float* data = nullptr;
        int frames = 0, channels = 0;
        std::uint64_t version = 0;
        juce::Rectangle<int> area;
        bool whole = false; // integer bars
        juce::RectangleList<int> wholeBars;
        juce::RectangleList<float> bars;
    } barCache;

    struct StripCache
    {
        const float* data = nullptr;
        int frames = 0;
        std::uint64_t version = 0;
        juce::Rectangle<int> strip;
        juce::int64 start = -1, end = -1, window = -1;
        bool shown = false;
        juce::RectangleList<int> spans;
    } stripCache;

    // The Helix metrics read up to half a loop of frames: kept until the loop,
    // n or the audio changes.
    struct HelixMetrics
    {
        juce::int64 start = -1, end = -1;
        int n = -1;
        std::uint64_t version = 0;
        const float* data = nullptr;
        double maxDiff = 0.0, meanDiff = 0.0;
    } helixMetrics;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
