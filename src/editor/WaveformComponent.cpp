/*
 * Draws a sample's waveform with its loop, crossfade, trim and region marks, and lets the user
 * drag the loop and region edges. Painting and mouse handling share sampleToX() and xToSample(),
 * so a handle is grabbed where it is drawn. WaveformSummary holds block minima and maxima, from
 * which drawWaveform() builds one cached bar per pixel column. Below the wave, a zoomable strip
 * puts the end of the loop next to its start to show the jump between them. Drags write straight
 * into the SampleModel and report to the owner through callbacks.
 */
#include "editor/WaveformComponent.h"

#include "looks/ThemePalette.h"
#include "editor/SampleCardLookAndFeels.h"

#include <cmath>

namespace
{
using Frames = juce::int64;

// Averages the channels into one value for drawing. The buffer needs at least one channel, as the
// sum is divided by the channel count, and i must lie inside the buffer.
float frameMean (const juce::AudioBuffer<float>& b, Frames i) noexcept
{
    const int channels = b.getNumChannels();
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
        sum += b.getReadPointer (c)[i];
    return sum / (float) channels;
}

// Needs lo <= hi. The drag code raises its upper limits with jmax to keep that true for very short
// samples.
Frames clampFrames (Frames v, Frames lo, Frames hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

constexpr float transitionCaptionFontHeight = 10.0f;
// The caption's line at the strip's bottom: the font and its 2-pixel inset.
constexpr int transitionCaptionHeight = 14;

void verticalLine (juce::Graphics& g, float x, float thickness, juce::Rectangle<int> area)
{
    // The line is centred on x: at 100 with a thickness of 1.5 it covers 99.25 to 100.75.
    g.fillRect (juce::Rectangle<float> (x - thickness * 0.5f, (float) area.getY(), thickness, (float) area.getHeight()));
}

void labelledHandle (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill, const juce::String& text,
                     float fontHeight)
{
    g.setColour (fill);
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (fontHeight, juce::Font::bold));
    g.drawText (text, box, juce::Justification::centred, false);
}
// The Helix figures, below the row of loop flags and drawn over everything
// else, so that an end flag in the corner leaves them readable. Right-aligned,
// but left of a loop marker's line that would run through them (a loop that
// ends at the sample's end puts its line at the right edge).
void drawHelixFigures (juce::Graphics& g, juce::Rectangle<int> area, int percent, double maxDiff, double meanDiff,
                       std::initializer_list<float> markerLines)
{
    const juce::Font font (9.0f, juce::Font::bold);
    g.setColour (themeEntry (11));
    g.setFont (font);
    const juce::String text = "Helix " + juce::String (juce::jlimit (0, 100, percent)) + "%  maxDiff="
                            + juce::String (maxDiff, 6) + "  meanDiff=" + juce::String (meanDiff, 6);
    // Clears the 14-pixel flags that drawMarkers() puts along the top edge, plus 2 pixels of
    // space.
    constexpr int flagRow = 14 + 2;
    const int left = area.getX() + 6, right = area.getRight() - 6;
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 1;
    int end = right;
    // Moving the text away from one line can push it onto a line that was already tested, hence
    // the second pass. With right at 394, a text width of 150 and lines at 238 and 392, the first
    // pass skips 238 and moves the end to 388; the second then finds 238 in the way and moves the
    // end to 234.
    for (int pass = 0; pass < 2; ++pass)
        for (const float line : markerLines)
            if (line > (float) (end - textWidth - 3) && line < (float) (end + 3))
                end = (int) std::floor (line) - 4;
    // If there is no room left of the lines, the text goes back to the right edge and accepts the
    // overlap.
    if (end - textWidth < left)
        end = right;
    g.drawText (text,
                juce::Rectangle<int> (left, area.getY() + flagRow, juce::jmax (end - left, 0),
                                      juce::jmax (area.getHeight() - flagRow - 4, 0)),
                juce::Justification::topRight, false);
}
} // namespace

//==============================================================================
void WaveformSummary::clear()
{
    // A null source makes matches() fail, so the next draw rebuilds the summary.
    source = nullptr;
    frames = 0;
    channels = 0;
    fineMin.clear();
    fineMax.clear();
    coarseMin.clear();
    coarseMax.clear();
}

// Compares the address and dimensions of the buffer, not its values, so a buffer edited in place
// still matches until clear() runs.
bool WaveformSummary::matches (const juce::AudioBuffer<float>& b) const noexcept
{
    return source != nullptr && b.getNumChannels() == channels && b.getNumSamples() == frames
        && b.getNumChannels() > 0 && b.getReadPointer (0) == source;
}

void WaveformSummary::build (const juce::AudioBuffer<float>& b)
{
    clear();
    if (b.getNumChannels() < 1 || b.getNumSamples() < 1)
        return;

    frames = b.getNumSamples();
    channels = b.getNumChannels();
    source = b.getReadPointer (0);

    // Counts complete blocks only; rangeMinMax() reads the frames left at the end directly from
    // the buffer.
    const size_t fineCount = (size_t) (frames / fineBlock);
    fineMin.assign (fineCount, 1.0f);
    fineMax.assign (fineCount, -1.0f);
    std::vector<float> meanBlock ((size_t) fineBlock);
    for (size_t k = 0; k < fineCount; ++k)
    {
        const int first = (int) k * fineBlock;
        std::fill (meanBlock.begin(), meanBlock.end(), 0.0f);
        // The channels are summed before the extremes are taken, so the result describes the
        // averaged signal: 0.5 and -0.5 in the same frame cancel to 0. Dividing the two extremes
        // afterwards gives the same result as dividing every frame.
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::add (meanBlock.data(), b.getReadPointer (c, first), fineBlock);
        const auto range = juce::FloatVectorOperations::findMinAndMax (meanBlock.data(), fineBlock);
        fineMin[k] = range.getStart() / (float) channels;
        fineMax[k] = range.getEnd() / (float) channels;
    }

    constexpr int perCoarse = coarseBlock / fineBlock;
    // Fine blocks that do not fill a coarse block get no coarse entry and are used one by one.
    const size_t coarseCount = fineCount / perCoarse;
    coarseMin.assign (coarseCount, 1.0f);
    coarseMax.assign (coarseCount, -1.0f);
    for (size_t k = 0; k < coarseCount; ++k)
        for (size_t j = k * perCoarse; j < (k + 1) * perCoarse; ++j)
        {
            coarseMin[k] = juce::jmin (coarseMin[k], fineMin[j]);
            coarseMax[k] = juce::jmax (coarseMax[k], fineMax[j]);
        }
}

// Finds the extremes over frames first up to but not including last, using the largest stored
// blocks that fit. An empty range leaves lo at 1 and hi at -1. The buffer must be the one the
// summary was built from.
void WaveformSummary::rangeMinMax (const juce::AudioBuffer<float>& b, Frames first, Frames last, float& lo,
                                   float& hi) const noexcept
{
    lo = 1.0f;
    hi = -1.0f;
    last = juce::jmin (last, (Frames) frames);
    Frames i = juce::jmax (first, (Frames) 0);

    const auto scan = [&] (Frames f)
    {
        const float v = frameMean (b, f);
        lo = juce::jmin (lo, v);
        hi = juce::jmax (hi, v);
    };

    // Single frames lead up to the next block boundary. With blocks of 64 and 256, for
    // illustration, the range 60 to 600 reads 60-63 singly, three fine blocks, the coarse block at
    // 256, the fine block at 512, and 576-599 singly.
    while (i < last && i % fineBlock != 0)
        scan (i++);
    while (i + fineBlock <= last)
    {
        // A coarse block is used only when it starts on its own boundary and lies wholly inside
        // the range; otherwise it would bring in peaks from outside the column.
        if (i % coarseBlock == 0 && i + coarseBlock <= last && (size_t) (i / coarseBlock) < coarseMin.size())
        {
            lo = juce::jmin (lo, coarseMin[(size_t) (i / coarseBlock)]);
            hi = juce::jmax (hi, coarseMax[(size_t) (i / coarseBlock)]);
            i += coarseBlock;
        }
        else
        {
            lo = juce::jmin (lo, fineMin[(size_t) (i / fineBlock)]);
            hi = juce::jmax (hi, fineMax[(size_t) (i / fineBlock)]);
            i += fineBlock;
        }
    }
    while (i < last)
        scan (i++);
}

//==============================================================================
WaveformComponent::WaveformComponent()
{
    setOpaque (true);
}

WaveformComponent::~WaveformComponent() = default;

// Keeps the pointer, not a copy, so the model has to stay alive until another one or null is set.
// Passing the same model again hides the playhead and repaints, but does not call audioChanged().
void WaveformComponent::setSample (SampleModel* newSample)
{
    const bool changed = newSample != sample;
    sample = newSample;
    playheadVisible = false;
    if (changed)
        audioChanged();
    repaint();
}

//==============================================================================
bool WaveformComponent::hasLoop() const
{
    // The strict comparison makes an empty loop, with start equal to end, count as no loop.
    return sample != nullptr && sample->hasExistingLoop && sample->loopStart < sample->loopEnd;
}

// The framed layout insets the wave by 6 pixels and has no transition strip. A one-shot gets it
// only if it still carries a loop; one without a loop keeps the plain layout.
bool WaveformComponent::framedLayout() const
{
    return wavetableMode || (hasLoop() && sample->oneShot);
}

bool WaveformComponent::loopShown() const
{
    return hasLoop() && ! sample->oneShot && ! wavetableMode;
}

// Prefers the rendered loop once it has at least two frames, except for one-shots, which show
// their own audio. The caller must have checked that sample is not null.
const juce::AudioBuffer<float>& WaveformComponent::drawnBuffer() const
{
    if (! sample->oneShot && sample->renderedLoop.getNumChannels() >= 1 && sample->renderedLoop.getNumSamples() >= 2)
        return sample->renderedLoop;
    return sample->audio;
}

juce::Rectangle<int> WaveformComponent::getWaveArea() const
{
    const int W = getWidth(), H = getHeight();
    if (framedLayout())
        return { 6, 6, juce::jmax (W - 12, 0), juce::jmax (H - 12, 0) };
    // The plain layout gives the wave the top 100 pixels, or all of a lower view.
    const int waveHeight = H < 1 ? 0 : juce::jmin (H, 100);
    return { 0, 0, juce::jmax (W, 0), waveHeight };
}

juce::Rectangle<int> WaveformComponent::getTransitionStrip() const
{
    if (framedLayout())
        return {};
    const int W = getWidth(), H = getHeight();
    // Uses the same wave height as getWaveArea(), so the two have to change together. At a height
    // of 160 the wave takes 100, the gap 3 and the strip 52; at 120 the strip gets 17, and at 100
    // or less it has no height.
    const int waveHeight = H < 1 ? 0 : juce::jmin (H, 100);
    const int gap = juce::jmin (H - waveHeight, 3);
    return { 0, waveHeight + gap, W, juce::jmax (0, juce::jmin (H - waveHeight - gap, 52)) };
}

// Maps a frame to a pixel, limited to the wave area. With 48000 frames over 400 pixels starting at
// 0, frame 12000 lands at 100, and frame 48000 on the right edge.
float WaveformComponent::sampleToX (double frame) const
{
    if (sample == nullptr || sample->length < 1)
        return 0.0f;
    const auto area = getWaveArea();
    const double d = sample->length >= 2 ? (double) sample->length : 1.0;
    return (float) (area.getX() + area.getWidth() * juce::jlimit (0.0, 1.0, frame / d));
}

// The inverse of sampleToX(). At the right edge it returns length itself, one past the last frame,
// so the drag code limits the result further.
double WaveformComponent::xToSample (float x) const
{
    if (sample == nullptr || sample->length < 1)
        return 0.0;
    const auto area = getWaveArea();
    return (double) sample->length
         * juce::jlimit (0.0, 1.0, (double) (x - (float) area.getX()) / (double) juce::jmax (area.getWidth(), 1));
}

// Gives the area around a marker, 14 pixels either side of its own: a marker at 100 covers 86 up
// to 115. It is cut at the edges of the view, so a marker at 10 covers 0 to 25, and it is empty
// when nothing is left.
juce::Rectangle<int> WaveformComponent::markerHitBounds (int top, int height, juce::Rectangle<int> viewSize, float markerX)
{
    const int r = juce::roundToInt (markerX);
    const int left = r < 15 ? 0 : r - 14;
    const int right = juce::jmin (viewSize.getWidth(), r + 15);
    const int t = juce::jmax (top, 0);
    const int bottom = juce::jmin (viewSize.getHeight(), top + height);
    if (right < left || bottom < t)
        return {};
    return { left, t, right - left, bottom - t };
}

juce::Rectangle<int> WaveformComponent::getLoopRegionBounds() const
{
    if (sample == nullptr || sample->length <= 0 || ! loopShown())
        return {};

    const int H = getHeight();
    const int waveHeight = H < 1 ? 0 : juce::jmin (H, 100);
    const auto view = getLocalBounds();
    // The union also covers everything between the two markers, not just the areas around them.
    auto bounds = markerHitBounds (0, waveHeight, view, sampleToX ((double) sample->loopStart))
                      .getUnion (markerHitBounds (0, waveHeight, view, sampleToX ((double) sample->loopEnd)));
    // While the manual range is pending, drawMarkers() shows no crossfade handle, so none is
    // added.
    if (! sample->helixManualPending && sample->crossfadeSamples > 0)
        bounds = bounds.getUnion (
            markerHitBounds (0, waveHeight, view, sampleToX ((double) (sample->loopEnd - sample->crossfadeSamples))));
    return bounds.isEmpty() ? juce::Rectangle<int>() : bounds;
}

// Accepts 12 pixels on each side of the line as well as the 16-pixel handle box with 6 pixels
// around it. For m = 100 that is 86 to 114. Near the edges h follows the box as it is pushed back
// inside: in a view 400 wide, m = 400 gives 378 to 400.
bool WaveformComponent::markerHit (float m, float px) const
{
    const float W = (float) getWidth();
    const float h = juce::jlimit (0.0f, juce::jmax (W - 16.0f, 0.0f), m - 8.0f);
    const float lo = juce::jmax (0.0f, juce::jmin (m - 12.0f, h - 6.0f));
    const float hi = juce::jmin (W, juce::jmax (m + 12.0f, h + 22.0f));
    return px >= lo && px <= hi;
}

// Derives the blend length from the assist percentage: up to 70 % of the loop, capped at half the
// loop and at the frames before its start. A loop from 1000 to 2000 at 50 % gives 350. At 2 % the
// 14 frames are raised to 16, and at 1 % the 7 frames count as none. The cap comes last and can go
// below 9, which is why the callers test for n >= 9 themselves.
int WaveformComponent::helixBlendFrames (const SampleModel& s)
{
    const Frames S = s.loopStart, E = s.loopEnd;
    const Frames L = E - S >= 2 ? E - S : 1;
    const int pct = juce::jlimit (0, 100, s.helixAssistPercent);
    if (! (S > 0 && pct > 0))
        return 0;
    const auto k = (Frames) std::lround ((double) pct / 100.0 * 0.7 * (double) L);
    if (k < 9)
        return 0;
    return (int) juce::jmin (juce::jmax (k, (Frames) 16), juce::jmin (L / 2, S));
}

//==============================================================================
void WaveformComponent::mouseDown (const juce::MouseEvent& e)
{
    dragMode = DragMode::none;
    loopDragMoved = false;
    if (sample == nullptr)
        return;

    const float px = e.position.x, py = e.position.y;
    const int H = getHeight();

    // A wavetable region takes the mouse for itself: this branch returns even when no edge was
    // hit, so the loop cannot be grabbed behind it.
    if (wavetableMode && sample->wavetableRegionSet && sample->wavetableRegionStart < sample->wavetableRegionEnd)
    {
        // The framed wave runs from 6 to H - 6; the press may be 2 pixels above it or 1 below.
        if (py < 4.0f || py > (float) (juce::jmax (H - 12, 0) + 7))
            return;
        const float a = sampleToX ((double) sample->wavetableRegionStart);
        const float b = sampleToX ((double) sample->wavetableRegionEnd);
        const bool hitA = markerHit (a, px), hitB = markerHit (b, px);
        // When both edges are in reach the nearer one wins, and a tie goes to the start.
        if (hitA && hitB)
            dragMode = std::abs (px - b) < std::abs (px - a) ? DragMode::regionEnd : DragMode::regionStart;
        else if (hitA)
            dragMode = DragMode::regionStart;
        else if (hitB)
            dragMode = DragMode::regionEnd;
        return;
    }

    if (! hasLoop() || sample->oneShot)
        return;

    // The same tolerance of 2 pixels above and 1 below, applied to whichever layout is showing.
    const float lo = wavetableMode ? 4.0f : -2.0f;
    const float hi = wavetableMode ? (float) (juce::jmax (H - 12, 0) + 7) : (float) (juce::jmax (juce::jmin (H, 100), 0) + 1);
    if (py < lo || py > hi)
        return;

    const Frames S = sample->loopStart, E = sample->loopEnd, xf = sample->crossfadeSamples;
    float bestDistance = 0.0f;
    // Keeps the nearest handle within reach. Only a strictly smaller distance replaces an earlier
    // one, so ties go to the start, then the end, then the crossfade.
    const auto consider = [&] (DragMode mode, float x)
    {
        if (! markerHit (x, px))
            return;
        const float d = std::abs (px - x);
        if (dragMode == DragMode::none || d < bestDistance)
        {
            dragMode = mode;
            bestDistance = d;
        }
    };
    consider (DragMode::loopStart, sampleToX ((double) S));
    consider (DragMode::loopEnd, sampleToX ((double) E));
    if (xf > 0)
        consider (DragMode::crossfade, sampleToX ((double) (E - xf)));

    if (dragMode != DragMode::none)
    {
        // A whole-loop drag works from these press values and not from the last event's result, so
        // limits hit on the way do not add up and moving the pointer back brings the loop back.
        pressLoopStart = S;
        pressLoopEnd = E;
        pressSample = std::llround (xToSample (px));
        pressLoopLength = juce::jmax (E - S, (Frames) 1);
    }
}

void WaveformComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (sample == nullptr || dragMode == DragMode::none)
        return;

    auto& s = *sample;
    const Frames p = std::llround (xToSample (e.position.x));
    const Frames len = s.length;

    if (dragMode == DragMode::regionStart)
    {
        // The start stops 32 frames before the end and never goes below 0: with the end at 1000, a
        // pointer at 990 gives 968.
        s.wavetableRegionStart = juce::jmax (juce::jmin (p, juce::jmax (s.wavetableRegionEnd, (Frames) 32) - 32), (Frames) 0);
        repaint();
        return;
    }
    if (dragMode == DragMode::regionEnd)
    {
        // The minimum length is applied after the pointer's own limit: with the start at 500, a
        // pointer at 510 gives 532.
        s.wavetableRegionEnd = juce::jmax (juce::jmin (p, juce::jmax (len, (Frames) 2) - 1), s.wavetableRegionStart + 32);
        repaint();
        return;
    }

    // Checked again on each event, because the model may have changed since the press.
    if (! hasLoop() || s.oneShot)
        return;

    // Fires once per drag, before any loop value is written, so the listener still sees the old
    // loop. A click without movement does not trigger it.
    if (! loopDragMoved)
    {
        loopDragMoved = true;
        if (onLoopDragStarting)
            onLoopDragStarting();
    }

    const Frames S = s.loopStart, E = s.loopEnd;
    // A negative crossfade counts as none. The limits below keep the crossfade plus one frame
    // between start and end: with the end at 2000 and a crossfade of 200, the start can reach
    // 1799.
    const Frames c = juce::jmax (s.crossfadeSamples, 0);
    // Short samples get the same limits as long ones: without them a drag
    // could put the start after the end.
    const auto startLimit = [&] (Frames v) { return clampFrames (v, 0, juce::jmax (E - c - 1, (Frames) 0)); };
    // With the start at 1000 and a crossfade of 200 in a sample of 5000 frames, the end can move
    // between 1201 and 4999.
    const auto endLimit = [&] (Frames v) { return clampFrames (v, S + c + 1, juce::jmax (len - 1, S + c + 1)); };

    if (dragMode == DragMode::crossfade)
    {
        // The crossfade is the pointer's distance from the loop end, at most half the loop and no
        // more than the frames before its start. A loop from 300 to 1300 allows 300, not 500.
        s.crossfadeSamples = (int) clampFrames (E - p, 0, juce::jmax (juce::jmin ((E - S) / 2, S), (Frames) 0));
    }
    else if (moveWholeLoop)
    {
        const Frames L = pressLoopLength;
        // The distance from the press, not the pointer position itself, so the loop does not jump
        // when the handle was grabbed off its line.
        const Frames d = p - pressSample;
        Frames shift = d;
        Frames ns = pressLoopStart + d;
        // At the left edge the shift itself is shortened, so the end moves by the same amount and
        // the length stays.
        if (ns < 0)
        {
            shift = -pressLoopStart;
            ns = 0;
        }
        Frames ne = pressLoopEnd + shift;
        // Past the right edge both ends move back together: with 5000 frames, an end at 5100
        // becomes 4999 and the start drops by 101.
        if (ne >= len)
        {
            ns += len - 1 - ne;
            ne = len - 1;
        }
        ns = clampFrames (ns, 0, juce::jmax (len, (Frames) 2) - 2);
        ne = clampFrames (ne, ns + 1, juce::jmax (len - 1, ns + 1));
        // Reached when the limits above changed the length. The end is rebuilt from the start at
        // the pressed length, then the start from the end, so the length is restored as far as the
        // sample allows.
        if (ne - ns != L)
        {
            ne = clampFrames (ns + L, ns + 1, juce::jmax (len - 1, ns + 1));
            ns = juce::jmax (juce::jmin (ne - L, ne - 1), (Frames) 0);
        }
        // The held handle also gets the limit of a single-edge drag, measured against the loop as
        // it stood before this event. The other edge then follows at the pressed length.
        if (dragMode == DragMode::loopStart)
        {
            ns = juce::jmin (ns, juce::jmax (E - c - 1, (Frames) 0));
            ne = clampFrames (ns + L, ns + 1, juce::jmax (len - 1, ns + 1));
        }
        else
        {
            ne = endLimit (ne);
            ns = juce::jmax (juce::jmin (ne - L, ne - 1), (Frames) 0);
        }
        s.loopStart = ns;
        s.loopEnd = ne;
    }
    else if (dragMode == DragMode::loopStart)
    {
        s.loopStart = startLimit (p);
    }
    else
    {
        s.loopEnd = endLimit (p);
    }

    // Called for each loop or crossfade drag event, even if the limits left the values as they
    // were.
    if (onLoopPointsDragged)
        onLoopPointsDragged();
    repaint();
}

void WaveformComponent::mouseUp (const juce::MouseEvent&)
{
    // The mode is cleared before the callbacks run, so code they trigger finds no drag in
    // progress.
    const auto mode = dragMode;
    dragMode = DragMode::none;

    if (mode == DragMode::regionStart || mode == DragMode::regionEnd)
    {
        if (onRegionDragEnded)
            onRegionDragEnded();
    }
    else if (mode != DragMode::none)
    {
        // Also runs after a press that never moved, so this callback can arrive without
        // onLoopDragStarting before it.
        if (onLoopDragEnded)
            onLoopDragEnded();
    }
}

void WaveformComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool zoomKey = e.mods.isCtrlDown() || e.mods.isCommandDown();
    if (sample != nullptr && std::abs (wheel.deltaY) >= 0.001f && zoomKey)
    {
        const auto strip = getTransitionStrip();
        // Zooming works over the strip, or over the wave when the strip has no height.
        const auto target = strip.getHeight() >= 1 ? strip : getWaveArea();
        if (target.contains (e.getPosition()))
        {
            // The two factors are reciprocal, so one step up and one down return to the same zoom,
            // within the range 1 to 40.
            zoom = juce::jlimit (1.0f, 40.0f, zoom * (wheel.deltaY > 0.0f ? 1.15f : 0.8695652f));
            repaint();
            return;
        }
    }

    // Everything else scrolls the card list around the view.
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
}

//==============================================================================
void WaveformComponent::paint (juce::Graphics& g)
{
    // The view is opaque so its card need not paint under it: the corners
    // outside the rounded background take the card's colour.
    const auto bounds = getLocalBounds();
    g.setColour (themeEntry (1));
    for (auto corner : { bounds.withSize (6, 6), bounds.withTrimmedLeft (bounds.getWidth() - 6).withHeight (6),
                         bounds.withTrimmedTop (bounds.getHeight() - 6).withWidth (6),
                         bounds.withTrimmedLeft (bounds.getWidth() - 6).withTrimmedTop (bounds.getHeight() - 6) })
        g.fillRect (corner);
    g.setColour (themeEntry (30));
    fillRoundedBox (g, getLocalBounds(), 6.0f);
    g.setColour (themeEntry (31));
    drawRoundedBoxOutline (g, getLocalBounds(), 6.0f);

    // Everything below relies on a sample with at least one frame.
    if (sample == nullptr || sample->length < 1)
    {
        g.setColour (themeEntry (12));
        g.drawFittedText ("No waveform loaded", getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    const auto& s = *sample;
    const auto area = getWaveArea();
    const auto& buffer = drawnBuffer();
    const bool shown = loopShown();
    const Frames S = s.loopStart, E = s.loopEnd, xf = s.crossfadeSamples;
    const float top = (float) area.getY(), height = (float) area.getHeight();
    // A reversed pair of edges gives a band of zero width.
    const auto band = [&] (float x0, float x1) { g.fillRect (juce::Rectangle<float> (x0, top, juce::jmax (x1 - x0, 0.0f), height)); };

    if (shown)
    {
        g.setColour (juce::Colour (s.helixManualPending ? 0x2A2563EBu : 0x0D2563EBu));
        band (sampleToX ((double) S), sampleToX ((double) E));
        if (xf > 0)
        {
            g.setColour (juce::Colour (0x14D97706u));
            const float x0 = sampleToX ((double) S);
            // The width is measured at the loop end but drawn from the loop start, which shows
            // where the faded stretch plays.
            band (x0, x0 + juce::jmax (sampleToX ((double) E) - sampleToX ((double) (E - xf)), 0.0f));
        }
    }

    const int n = helixBlendFrames (s);
    const bool helixFigures = shown && s.helixMode && xf == 0 && ! s.helixManualPending && n >= 9;
    // Drawn before the waveform so that the bars stay on top of the bands. It also brings
    // helixMetrics up to date, which the figures further down read.
    if (helixFigures)
        drawHelixPreview (g, area, n, buffer);

    g.setColour (juce::Colour (0x24DC2626u));
    if (s.trimStartPreview > 0)
        band ((float) area.getX(), sampleToX ((double) s.trimStartPreview));
    if (s.trimEndPreview > 0)
    {
        // The trimmed stretch counts back from the audio's own frame count, or from length if the
        // audio is empty: 8000 frames off 48000 shade from 40000 to the right edge.
        const Frames base = juce::jmax ((Frames) 1, s.audio.getNumSamples() > 0 ? (Frames) s.audio.getNumSamples() : s.length);
        band (sampleToX ((double) (base - s.trimEndPreview)), (float) area.getRight());
    }

    if (buffer.getNumChannels() >= 1 && buffer.getNumSamples() >= 2)
        drawWaveform (g, area, buffer);

    if (shown)
        drawMarkers (g, area);
    if (helixFigures)
    {
        // Where drawMarkers put the loop's lines.
        const float W = (float) getWidth();
        const auto lineAt = [W] (float x) { return juce::jlimit (1.0f, juce::jmax (W - 2.0f, 1.0f), x); };
        drawHelixFigures (g, area, s.helixAssistPercent, helixMetrics.maxDiff, helixMetrics.meanDiff,
                          { lineAt (sampleToX ((double) S)), lineAt (sampleToX ((double) E)) });
    }

    const auto strip = getTransitionStrip();
    if (! framedLayout() && strip.getWidth() >= 1 && strip.getHeight() >= 1)
        drawTransitionView (g, strip, buffer);

    if (playheadVisible && area.getWidth() > 0 && area.getHeight() > 0)
    {
        // The position is rounded and limited to a real frame, then kept 1 pixel inside the area,
        // so the line is not cut in half at the edges.
        const auto frame = clampFrames (std::llround (playheadSample), 0, s.length - 1);
        const float x = juce::jlimit ((float) area.getX() + 1.0f, (float) area.getRight() - 1.0f, sampleToX ((double) frame));
        // The wider dark line goes first, one pixel to the right, and acts as a shadow that keeps
        // the playhead visible over the bars.
        g.setColour (juce::Colour (0x55000000u));
        verticalLine (g, x + 1.0f, 3.0f, area);
        g.setColour (juce::Colour (0xFFF43F5Eu));
        verticalLine (g, x, 2.0f, area);
    }

    if (wavetableMode && s.wavetableRegionSet && s.wavetableRegionEnd > s.wavetableRegionStart)
        drawWavetableRegion (g, area);

    if (s.helixManualPending && shown)
        drawHelixHint (g, area);
}

void WaveformComponent::drawWaveform (juce::Graphics& g, juce::Rectangle<int> area, const juce::AudioBuffer<float>& b)
{
    auto& cache = barCache;
    const float* data = b.getReadPointer (0);
    // Bars are rebuilt only when the buffer, the audio version or the area changes. The playhead
    // moves without touching any of these, so its repaints reuse the list.
    if (cache.data != data || cache.frames != b.getNumSamples() || cache.channels != b.getNumChannels()
        || cache.version != audioVersion || cache.area != area)
    {
        // A resize needs new bars but not a new summary, so the scan of the whole buffer is
        // skipped when it still matches.
        if (! summary.matches (b))
            summary.build (b);

        cache.data = data;
        cache.frames = b.getNumSamples();
        cache.channels = b.getNumChannels();
        cache.version = audioVersion;
        cache.area = area;
        cache.bars.clear();
        cache.wholeBars.clear();

        const Frames frames = b.getNumSamples();
        const int columns = juce::jmax (area.getWidth(), 1);
        const double perColumn = (double) frames / (double) columns;
        // With fewer than 6 frames per column the bars are slightly wider and overlap, which
        // closes the gaps in a sparse wave. 2000 frames over 400 columns give 5 and wide bars;
        // 48000 give 120 and whole pixels.
        const float barWidth = perColumn < 6.0 ? 1.25f : 1.0f;
        const float mid = (float) (area.getY() + area.getHeight() / 2);
        // Full scale reaches 46 % of the height to each side: in an area 100 high, 46 pixels above
        // and below the middle.
        const float scale = 0.46f * (float) area.getHeight();

        // Bars one pixel wide on whole columns are drawn on whole pixels:
        // much cheaper to fill, and no visible difference at that density.
        cache.whole = barWidth == 1.0f;
        cache.bars.ensureStorageAllocated (cache.whole ? 0 : columns);
        cache.wholeBars.ensureStorageAllocated (cache.whole ? columns : 0);
        for (int c = 0; c < columns; ++c)
        {
            // Each column starts where the previous one ended, so no peak is lost: 1000 frames
            // over 400 columns give 0-2, then 2-5, ends excluded. With fewer frames than columns,
            // first + 1 makes each column show one frame.
            const Frames first = (Frames) c * frames / columns;
            const Frames last = juce::jmin (juce::jmax (first + 1, (Frames) (c + 1) * frames / columns), frames);
            float lo = 1.0f, hi = -1.0f;
            summary.rangeMinMax (b, first, last, lo, hi);

            // y grows downwards, so the highest value gives the top of the bar.
            float y0 = mid - hi * scale, y1 = mid - lo * scale;
            // Silence would give a bar without height; widening it around its centre keeps a
            // visible line.
            if (y1 - y0 < 1.25f)
            {
                const float centre = (y0 + y1) * 0.5f;
                y0 = centre - 0.625f;
                y1 = centre + 0.625f;
            }
            const float top = juce::jmin (y0, y1), height = juce::jmax (std::abs (y1 - y0), 0.5f);
            const float x = (float) (area.getX() + c) - (barWidth - 1.0f) * 0.5f;
            if (cache.whole)
            {
                // Rounded outwards to whole pixels: a bar from 49.375 to 50.625 covers rows 49 and
                // 50.
                const int t = (int) std::floor (top);
                cache.wholeBars.addWithoutMerging ({ (int) x, t, 1, juce::jmax (1, (int) std::ceil (top + height) - t) });
            }
            else
            {
                cache.bars.addWithoutMerging ({ x, top, barWidth, height });
            }
        }
    }

    // The colour is not part of the cache, so a theme change needs no new bars.
    g.setColour (themeEntry (32));
    if (cache.whole)
        g.fillRectList (cache.wholeBars);
    else
        g.fillRectList (cache.bars);
}

void WaveformComponent::drawMarkers (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& s = *sample;
    const float W = (float) getWidth();
    // Keeps a line at the very edge visible, such as that of a loop ending with the sample.
    const auto clampX = [W] (float x) { return juce::jlimit (1.0f, juce::jmax (W - 2.0f, 1.0f), x); };
    const float xs = sampleToX ((double) s.loopStart), xe = sampleToX ((double) s.loopEnd);

    // A pending manual range shows two bare lines, without handles or crossfade marks.
    if (s.helixManualPending)
    {
        g.setColour (juce::Colour (0xFF2563EBu));
        verticalLine (g, clampX (xs), 1.25f, area);
        verticalLine (g, clampX (xe), 1.25f, area);
        return;
    }

    const auto handleBox = [&] (float x)
    {
        // The flag is centred on its line but kept inside the view: in a width of 400, a line at
        // 400 has its flag at 386.
        return juce::Rectangle<float> (juce::jlimit (0.0f, juce::jmax (W - 14.0f, 0.0f), x - 7.0f), (float) area.getY(), 14.0f, 14.0f);
    };
    const auto marker = [&] (float x, juce::uint32 colour, const char* text)
    {
        g.setColour (juce::Colour (colour));
        verticalLine (g, clampX (x), 1.5f, area);
        labelledHandle (g, handleBox (x), juce::Colour (colour), text, 9.0f);
    };
    marker (xs, 0xFF16A34Au, "S");
    marker (xe, 0xFFDC2626u, "E");

    if (s.crossfadeSamples > 0)
    {
        // The crossfade is marked before the start and before the end of the loop. Only the line
        // before the end gets a handle, as that is the one mouseDown() offers for dragging.
        const float xa = sampleToX ((double) (s.loopStart - s.crossfadeSamples));
        const float xb = sampleToX ((double) (s.loopEnd - s.crossfadeSamples));
        g.setColour (juce::Colour (0xFFD97706u));
        verticalLine (g, xa, 1.0f, area);
        verticalLine (g, xb, 1.0f, area);
        labelledHandle (g, handleBox (xb), juce::Colour (0xBFD97706u), "X", 9.0f);
    }
}

// Marks the n frames before the loop start and the n frames before its end, and measures how much
// the two stretches differ. n comes from helixBlendFrames(), which never exceeds the loop start,
// so the first stretch cannot begin before frame 0.
void WaveformComponent::drawHelixPreview (juce::Graphics& g, juce::Rectangle<int> area, int n,
                                          const juce::AudioBuffer<float>& b)
{
    const auto& s = *sample;
    const Frames S = s.loopStart, E = s.loopEnd;
    const float top = (float) area.getY(), height = (float) area.getHeight();

    const auto bandAndOutline = [&] (Frames from, Frames to, juce::uint32 fill, juce::uint32 outline)
    {
        const float x0 = sampleToX ((double) from), x1 = sampleToX ((double) to);
        const juce::Rectangle<float> r (x0, top, juce::jmax (x1 - x0, 0.0f), height);
        g.setColour (juce::Colour (fill));
        g.fillRect (r);
        g.setColour (juce::Colour (outline));
        // At least 1 pixel wide, so a very short blend still shows an outline.
        g.drawRect (r.withWidth (juce::jmax (r.getWidth(), 1.0f)), 1.0f);
    };
    bandAndOutline (S - n, S, 0x283B82F6u, 0xFF3B82F6u);
    bandAndOutline (E - n, E, 0x28F59E0Bu, 0xFFF59E0Bu);

    auto& m = helixMetrics;
    const float* data = b.getNumChannels() > 0 ? b.getReadPointer (0) : nullptr;
    // The comparison runs over n frames in each channel, so its result is kept until the loop, the
    // blend length or the audio changes.
    if (m.start != S || m.end != E || m.n != n || m.version != audioVersion || m.data != data)
    {
        // Resets both figures to 0, where they stay if the buffer is too short for the comparison
        // below.
        m = { S, E, n, audioVersion, data, 0.0, 0.0 };
        const int channels = b.getNumChannels();
        if (channels > 0 && S - n >= 0 && E - n >= 0 && b.getNumSamples() >= S && b.getNumSamples() >= E)
        {
            double sum = 0.0;
            for (int c = 0; c < channels; ++c)
            {
                const float* x = b.getReadPointer (c);
                for (int k = 0; k < n; ++k)
                {
                    // Compares frames at the same distance from the two loop points: for a loop
                    // from 1000 to 2000 with n = 350, frame 650 goes with 1650, up to 999 with
                    // 1999.
                    const double d = std::abs ((double) x[S - n + k] - (double) x[E - n + k]);
                    m.maxDiff = juce::jmax (m.maxDiff, d);
                    sum += d;
                }
            }
            m.meanDiff = sum / ((double) channels * n);
        }
    }
}

void WaveformComponent::drawTransitionView (juce::Graphics& g, juce::Rectangle<int> strip, const juce::AudioBuffer<float>& b)
{
    const auto& s = *sample;
    const auto stripF = strip.toFloat();
    if (darkThemeEnabled)
        g.setColour (themeEntry (30).brighter (0.04f));
    else
        g.setColour (juce::Colour (0xFFF0FDF4u));
    fillRoundedBox (g, strip, 6.0f);
    g.setColour (darkThemeEnabled ? themeEntry (31) : juce::Colour (0xFFDCFCE7u));
    drawRoundedBoxOutline (g, strip, 6.0f);

    const bool shown = loopShown();
    const Frames S = s.loopStart, E = s.loopEnd, xf = juce::jmax (s.crossfadeSamples, 0);
    const bool helixPreview = shown && s.helixMode && s.crossfadeSamples == 0;
    const int half = strip.getWidth() / 2;
    const float zoomDivisor = juce::jmax (zoom, 1.0f);

    // Each half shows 80 ms or twice the crossfade, whichever is longer, and at least 512 frames
    // before zooming. At 48000 Hz that is 3840 frames, and 960 at zoom 4. After zooming, 32 frames
    // is the minimum.
    Frames plainWindow = juce::jmax ((Frames) std::llround (s.sampleRate * 0.08), 2 * xf);
    plainWindow = juce::jmax (plainWindow, (Frames) 512);
    plainWindow = (Frames) std::llround ((double) plainWindow / zoomDivisor);
    if (plainWindow < 33)
        plainWindow = 32;

    if (b.getNumChannels() >= 1 && b.getNumSamples() >= 2)
    {
        Frames w = plainWindow;
        const int n = helixBlendFrames (s);
        // The blend preview shows exactly the blended stretch at zoom 1, instead of the 80 ms
        // window.
        if (helixPreview && n >= 9)
        {
            w = (Frames) std::llround ((double) n / zoomDivisor);
            if (w < 33)
                w = 32;
        }

        const Frames total = b.getNumSamples();
        // The left half ends at the loop end and the right half begins at the loop start, so the
        // centre line is the jump the listener hears. Without a shown loop both halves meet in the
        // middle of the buffer and the curve runs on.
        const Frames leftFirst = shown ? E - w : total / 2 - w;
        const Frames rightFirst = shown ? S : total / 2;
        // The curve keeps to the strip above its caption's line.
        const auto curveArea = strip.withTrimmedBottom (juce::jmin (transitionCaptionHeight, strip.getHeight() / 2));
        const float mid = (float) (curveArea.getY() + curveArea.getHeight() / 2);
        const float amplitude = 0.45f * (float) curveArea.getHeight();

        auto& cache = stripCache;
        const float* data = b.getReadPointer (0);
        // cache.start holds the first frame of the right half and cache.end that of the left half,
        // not the loop points themselves.
        if (cache.data != data || cache.frames != (int) total || cache.version != audioVersion || cache.strip != strip
            || cache.start != rightFirst || cache.end != leftFirst || cache.window != w || cache.shown != shown)
        {
            // The empty braces at the end also drop the old spans, as the polylines below only add
            // to the list.
            cache = { data, (int) total, audioVersion, strip, rightFirst, leftFirst, w, shown, {} };
            // Each column joins its point to the previous one with a run of
            // whole pixels as thick as the line: a dense polyline without the
            // cost of stroking a path on every repaint.
            const auto polyline = [&] (Frames a, int firstColumn, int endColumn)
            {
                const int columns = endColumn - firstColumn;
                if (columns < 1)
                    return;
                // With fewer than 6 frames per column the curve is sparse and gets a 2-pixel line.
                const int thickness = (double) w / (double) columns < 6.0 ? 2 : 1;
                float previous = 0.0f;
                for (int i = firstColumn; i < endColumn; ++i)
                {
                    const auto offset = (Frames) std::floor ((double) (i - firstColumn) / (double) juce::jmax (columns, 1)
                                                              * (double) juce::jmax (w, (Frames) 1));
                    // The window can reach past either end of the buffer, for example when the
                    // loop ends sooner than one window; the first or last frame is then repeated.
                    const float y = mid + frameMean (b, clampFrames (a + offset, 0, total - 1)) * amplitude;
                    // The first column of a half starts from its own point, so no stroke joins the
                    // two halves and a step at the loop point stays visible.
                    const float from = i == firstColumn ? y : previous;
                    const int top = (int) std::floor (juce::jmin (from, y) - 0.5f * (float) (thickness - 1));
                    const int bottom = (int) std::ceil (juce::jmax (from, y) + 0.5f * (float) (thickness - 1)) + 1;
                    cache.spans.addWithoutMerging ({ strip.getX() + i, top, 1, juce::jmax (1, bottom - top) });
                    previous = y;
                }
            };
            polyline (leftFirst, 0, half);
            polyline (rightFirst, half, strip.getWidth());
        }
        g.setColour (themeEntry (33));
        g.fillRectList (cache.spans);
    }

    g.setColour (themeEntry (8));
    g.fillRect (juce::Rectangle<float> ((float) half - 0.25f, stripF.getY(), 0.5f, stripF.getHeight()));

    // The shading is scaled by plainWindow, which matches the curve here: a crossfade above 0
    // rules out the blend preview and its shorter window.
    if (shown && xf > 0)
    {
        const float sw = (float) strip.getWidth();
        const float halfW = (float) (strip.getWidth() / 2);
        const auto xA = [&] (Frames f)
        {
            // Maps the last plainWindow frames before the loop end onto the left half. With a
            // window of 3840, a crossfade of 960 and halves of 200 pixels, the shading starts at
            // 150, and on the right it ends at 250.
            return stripF.getX() + halfW * juce::jlimit (0.0f, 1.0f, (float) (f + plainWindow - E) / (float) plainWindow);
        };
        const auto xB = [&] (Frames f)
        {
            return stripF.getX() + halfW + (sw - halfW) * juce::jlimit (0.0f, 1.0f, (float) (f - S) / (float) plainWindow);
        };
        g.setColour (juce::Colour (0x2200B450u));
        const float a0 = xA (E - xf), b1 = xB (S + xf);
        g.fillRect (juce::Rectangle<float> (a0, stripF.getY(), juce::jmax ((float) half - a0, 0.0f), stripF.getHeight()));
        g.fillRect (juce::Rectangle<float> ((float) half, stripF.getY(), juce::jmax (b1 - (float) half, 0.0f), stripF.getHeight()));
    }

    g.setColour (themeEntry (12));
    g.setFont (juce::Font (transitionCaptionFontHeight));
    // The zoom is rounded for display, so 1.15 still reads as 1x.
    const juce::String label = juce::String (helixPreview ? "Helix blend preview" : "Transition view") + "  |  Zoom "
                             + juce::String (juce::roundToInt (zoom)) + "x";
    g.drawFittedText (label,
                      juce::Rectangle<int> (6, strip.getY() + 2, juce::jmax (strip.getWidth() - 12, 0),
                                            juce::jmax (strip.getHeight() - 4, 0)),
                      juce::Justification::bottomLeft, 1);
}

void WaveformComponent::drawWavetableRegion (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& s = *sample;
    const float W = (float) getWidth();
    const float xa = sampleToX ((double) s.wavetableRegionStart), xb = sampleToX ((double) s.wavetableRegionEnd);
    g.setColour (juce::Colour (0x55EA580Cu));
    g.fillRect (juce::Rectangle<float> (xa, (float) area.getY(), juce::jmax (xb - xa, 0.0f), (float) area.getHeight()));

    for (auto [x, text] : { std::pair<float, const char*> { xa, "A" }, { xb, "B" } })
    {
        g.setColour (juce::Colour (0xFFEA580Cu));
        verticalLine (g, juce::jlimit (1.0f, juce::jmax (W - 2.0f, 1.0f), x), 1.6f, area);
        // The box is 16 wide and starts 8 left of the line, the same measures that markerHit()
        // uses, so the drawn handle and its grab area stay together.
        const juce::Rectangle<float> box (juce::jlimit (0.0f, juce::jmax (W - 16.0f, 0.0f), x - 8.0f), (float) area.getY(), 16.0f, 14.0f);
        labelledHandle (g, box, juce::Colour (0xFFEA580Cu), text, 10.0f);
    }
}

void WaveformComponent::drawHelixHint (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& s = *sample;
    const float xs = sampleToX ((double) s.loopStart);
    const int R = juce::roundToInt (sampleToX ((double) s.loopEnd) - xs);
    // The box is 12 pixels narrower than the loop. Below 25 pixels of box width, a loop of under
    // 37, or in an area less than 23 high, the hint is left out.
    if (R - 12 < 25 || area.getHeight() < 23)
        return;

    const juce::Rectangle<int> box (juce::roundToInt (xs) + 6, area.getY() + 4, juce::jmax (R - 12, 0),
                                    juce::jmax (area.getHeight() - 8, 0));
    g.setColour (juce::Colour (0x86000000u));
    g.fillRoundedRectangle (box.toFloat(), 4.0f);
    g.setColour (juce::Colours::white);
    // A box under 170 pixels gets the short text, as the two-line instruction needs more room.
    if (R - 12 < 170)
    {
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawFittedText ("Apply Helix", box, juce::Justification::centred, 1);
    }
    else
    {
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawFittedText ("Drag both edges to set your loop range,\nthen click Apply Helix.", box,
                          juce::Justification::centred, 2);
    }
}
