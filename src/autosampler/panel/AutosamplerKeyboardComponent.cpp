/*
 * Draws a 128-note piano keyboard and turns mouse clicks into note callbacks. The hit test and the
 * painting both take key positions from KeyGeometry, so a click lands on the key that is drawn
 * there. Without latch, one pressed note follows the mouse and ends on release or exit; with
 * latch, clicks toggle notes in a held list. Painting only reads this state, together with the
 * range, the selection, the sampled notes and the capture note, and lays the marks over the keys
 * in a fixed order.
 */
#include "autosampler/panel/AutosamplerKeyboardComponent.h"

#include <cmath>
#include <set>

namespace
{
// Left edge of each semitone within its octave, measured in white-key widths from C. Whole numbers
// are white keys and fractions are black keys, which straddle the gap between two white ones.
constexpr double keyOffsets[12] = { 0.0, 0.58, 1.0, 1.72, 2.0, 3.0, 3.51, 4.0, 4.65, 5.0, 5.79, 6.0 };

bool isBlack (int note) noexcept
{
    switch (note % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

struct KeyGeometry
{
    double W, H, w, B;

    // Leaves a 2-pixel margin on each side and never goes below zero for a tiny component. The 128
    // notes hold 75 white keys: ten octaves of seven, plus five. A width of 754 gives W = 750 and
    // w = 10.
    KeyGeometry (int width, int height)
        : W (std::max (0, width - 4)), H (std::max (0, height - 4)), w (W / 75.0), B (0.62 * H)
    {
    }

    // With w = 10, note 61 is in octave 5 at offset 0.58, so its left edge is 2 + 35.58 * 10 =
    // 357.8. The note must not be negative, as it indexes the offsets table.
    double left (int note) const noexcept { return 2.0 + (7.0 * (note / 12) + keyOffsets[note % 12]) * w; }
};

juce::Colour opaqueWithAlpha (juce::uint32 rgb, float alpha)
{
    // The pulse colours are written without an alpha byte, so it is filled in before the wanted
    // alpha is applied.
    return juce::Colour (rgb | 0xff000000u).withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

void fillRounded (juce::Graphics& g, juce::Colour c, double x, double y, double w, double h)
{
    g.setColour (c);
    g.fillRoundedRectangle ((float) x, (float) y, (float) w, (float) h, 2.0f);
}

void outlineRounded (juce::Graphics& g, juce::Colour c, double x, double y, double w, double h, float line)
{
    g.setColour (c);
    g.drawRoundedRectangle ((float) x, (float) y, (float) w, (float) h, 2.0f, line);
}
} // namespace

// Returns the note under the point, or -1 in the margins and outside. The caller passes the size
// in, so the result depends on nothing but the arguments.
int AutosamplerKeyboardComponent::noteAtPosition (int width, int height, int x, int y)
{
    const KeyGeometry k (width, height);
    if (x < 2 || x >= k.W + 2 || y < 2 || y >= k.H + 2)
        return -1;

    // Black keys are tried first because they lie over the white ones. With w = 10, x = 360 is
    // inside both note 60 and note 61: the upper part gives 61, and below the black keys it gives
    // 60.
    if (y < k.B + 2)
        for (int n = 0; n < 128; ++n)
            if (isBlack (n) && k.left (n) <= x && x < k.left (n) + std::max (0.7 * k.w, 1.0))
                return n;

    for (int n = 0; n < 128; ++n)
        if (! isBlack (n) && k.left (n) <= x && x < k.left (n) + std::max (k.w, 1.0))
            return n;
    return -1;
}

void AutosamplerKeyboardComponent::setSampledNotes (bool show, const juce::Array<int>& notes)
{
    showSampledNotes = show;
    // Skips the copy when the caller hands back this component's own array.
    if (&notes != &sampledNotes)
        sampledNotes = notes;
    if (sampledNotes.size() >= 2)
        sampledNotes.sort();
    repaint();
}

void AutosamplerKeyboardComponent::setLatchEnabled (bool enabled)
{
    if (enabled == latchEnabled)
        return;
    // Must come before the flag changes: with latch off, a click no longer toggles heldNotes, so
    // notes left there would keep sounding.
    if (! enabled)
        releaseAllHeldNotes();
    latchEnabled = enabled;
}

void AutosamplerKeyboardComponent::releaseAllHeldNotes()
{
    // The list is copied and emptied before the callbacks run, so a callback that comes back into
    // this component finds the notes already released. The pressed note below is handled the same
    // way.
    const auto held = heldNotes;
    heldNotes.clear();
    heldNotes.minimiseStorageOverheads();
    if (onNoteUp)
        for (auto n : held)
            onNoteUp (n);
    if (pressedNote >= 0)
    {
        const auto n = pressedNote;
        pressedNote = -1;
        if (onNoteUp)
            onNoteUp (n);
    }
    repaint();
}

void AutosamplerKeyboardComponent::pressNote (int n)
{
    // A drag sends many events over one key, and this keeps them from retriggering the note.
    if (n == pressedNote)
        return;
    // The old note ends before the new one starts, so a glide across the keys holds one note at a
    // time.
    if (pressedNote >= 0 && onNoteUp)
        onNoteUp (pressedNote);
    pressedNote = n;
    if (onNoteDown)
        onNoteDown (n);
    repaint();
}

void AutosamplerKeyboardComponent::endPressedNote()
{
    // A latched note outlasts the mouse button. Without latch, whichever of release and exit comes
    // first ends the note, and the second finds nothing pressed.
    if (latchEnabled || pressedNote < 0)
        return;
    const auto n = pressedNote;
    pressedNote = -1;
    if (onNoteUp)
        onNoteUp (n);
    repaint();
}

void AutosamplerKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    const int n = noteAtPosition (getWidth(), getHeight(), pos.x, pos.y);
    if (n < 0)
        return;

    // A shift-click in custom selection mode only edits the selection: it returns before a note
    // can sound.
    if (customSelectionMode && (e.mods.isShiftDown() || juce::ModifierKeys::currentModifiers.isShiftDown()))
    {
        if (onShiftClickNote)
            onShiftClickNote (n);
        return;
    }

    // Reported for whichever key was hit, whether or not it is in sampledNotes, and the key still
    // plays afterwards.
    if (showSampledNotes && onSampledNoteClick)
        onSampledNoteClick (n);

    if (latchEnabled)
    {
        if (heldNotes.contains (n))
        {
            heldNotes.removeFirstMatchingValue (n);
            if (onNoteUp)
                onNoteUp (n);
        }
        else
        {
            heldNotes.add (n);
            if (onNoteDown)
                onNoteDown (n);
        }
        repaint();
        return;
    }
    pressNote (n);
}

void AutosamplerKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (latchEnabled)
        return;
    const auto pos = e.getPosition();
    const int n = noteAtPosition (getWidth(), getHeight(), pos.x, pos.y);
    if (n >= 0)
        pressNote (n);
}

void AutosamplerKeyboardComponent::mouseUp (const juce::MouseEvent&)
{
    endPressedNote();
}

void AutosamplerKeyboardComponent::mouseExit (const juce::MouseEvent&)
{
    endPressedNote();
}

void AutosamplerKeyboardComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffd6d5d1));
    if (getHeight() - 4 < 4 || getWidth() - 4 < 4)
        return;

    const KeyGeometry k (getWidth(), getHeight());
    std::set<int> preview;
    if (customSelectionMode)
    {
        preview.insert (customSelectionNotes.begin(), customSelectionNotes.end());
    }
    else
    {
        // The step is at least 1, or a step of zero would loop forever. A range of 48 to 60 with a
        // step of 5 gives 48, 53 and 58.
        for (int n = rangeLowNote; n <= rangeHighNote; n += std::max (1, rangeStep))
            preview.insert (n);
        // The top note is added even when the step misses it, as with 60 in that example; the set
        // absorbs a duplicate.
        preview.insert (rangeHighNote);
    }

    // Plain keys and an empty custom selection grey out nothing.
    const bool allInRange = plainKeys || (customSelectionMode && customSelectionNotes.isEmpty());
    auto inRange = [&] (int n) { return allInRange || (rangeLowNote <= n && n <= rangeHighNote); };
    auto selected = [&] (int n) { return inRange (n) && ! plainKeys && preview.count (n) != 0; };
    auto held = [&] (int n) { return heldNotes.contains (n) || n == pressedNote || externalNotes.contains (n); };
    auto sampled = [&] (int n) { return showSampledNotes && sampledNotes.contains (n); };

    const auto t = (double) juce::Time::getMillisecondCounter();
    // Swings between 0.37 and 0.87 once every 800 ms, following the clock. It moves only as often
    // as something repaints the component.
    const float pulseAlpha = (float) (0.62 + 0.25 * std::sin (juce::MathConstants<double>::twoPi * std::fmod (t, 800.0) / 800.0));
    const double H = k.H, B = k.B;

    // White keys first, then the black keys over them; each kind has its own
    // colours and insets.
    struct KeyStyle
    {
        // Both styles below are filled by position, so the order of these fields must match their
        // value lists.
        juce::uint32 outOfRange, selectedTop, selectedBottom, plainTop, plainBottom;
        juce::uint32 pulse, pulseAlt, pulseOutline;
        double pulseInset, pulseOutlineInset;
        float pulseLine;
        juce::uint32 heldFill, heldOutline;
        double heldInsetX, heldInsetY, heldOutlineInsetX, heldOutlineInsetY;
        float heldLine;
        juce::uint32 sampledFill, sampledOutline;
        double sampledInsetX, sampledInsetY, sampledOutlineInsetX, sampledOutlineInsetY;
        float sampledLine;
    };
    static constexpr KeyStyle whiteStyle { 0xffc8c7c3, 0xff4a95e5, 0xff2872cc, 0xffffffff, 0xfff4f3f0,
                                           0x1e2b3f, 0x30415c, 0xa695b7e6, 0.5, 0.8, 1.2f,
                                           0x884a9aea, 0x8c4a9aea, 2.0, 3.0, 2.0, 3.0, 1.2f,
                                           0x55f97316, 0xb8fb923c, 1.2, 2.0, 0.8, 1.5, 1.4f };
    static constexpr KeyStyle blackStyle { 0xff8f8f97, 0xff1d5da6, 0xff143d6e, 0xff383838, 0xff1e1e1e,
                                           0x38557b, 0x4a5f80, 0xb295b7e6, 1.0, 0.9, 1.0f,
                                           0x996ab8f0, 0x8c8ec5ff, 1.2, 1.2, 1.0, 1.0, 1.0f,
                                           0x66ea580c, 0xc7fb923c, 0.8, 0.8, 0.6, 0.6, 1.2f };

    // Marks are drawn inset from the key: left by dx, down from y = 2 by dy,
    // narrower and shorter by the shrink amounts.
    auto paintKey = [&] (int n, const KeyStyle& st, double width, double height, bool white)
    {
        const double x = k.left (n);
        if (! inRange (n))
        {
            fillRounded (g, juce::Colour (st.outOfRange), x, 2, width, height);
        }
        else
        {
            const auto top = juce::Colour (selected (n) ? st.selectedTop : st.plainTop);
            const auto bottom = juce::Colour (selected (n) ? st.selectedBottom : st.plainBottom);
            g.setGradientFill (juce::ColourGradient (top, 0.0f, 2.0f, bottom, 0.0f, (float) (height + 2), false));
            g.fillRoundedRectangle ((float) x, 2.0f, (float) width, (float) height, 2.0f);
        }
        auto inset = [&] (double dx, double dy, double shrinkX, double shrinkY, juce::uint32 colour, bool fill, float line)
        {
            // A shrink of twice the offset centres the mark: a 9.5-wide key with an offset of 1.2
            // gets a mark 7.1 wide. Very narrow keys stop at zero.
            const double w = std::max (0.0, width - shrinkX), h = std::max (0.0, height - shrinkY);
            if (fill)
                fillRounded (g, juce::Colour (colour), x + dx, 2 + dy, w, h);
            else
                outlineRounded (g, juce::Colour (colour), x + dx, 2 + dy, w, h, line);
        };
        // Capture, held and sampled marks are separate tests, so a key can show all three, later
        // ones on top.
        if (n == activeCaptureNote)
        {
            const double p = st.pulseInset, o = st.pulseOutlineInset;
            fillRounded (g, opaqueWithAlpha (captureNoteAltStyle ? st.pulseAlt : st.pulse, pulseAlpha), x + p,
                         white ? 3.5 : 3.0, std::max (0.0, width - 2 * p), std::max (0.0, height - (white ? 3.0 : 2.0)));
            inset (o, o, 2 * o, 2 * o, st.pulseOutline, false, st.pulseLine);
        }
        if (held (n))
        {
            inset (st.heldInsetX, st.heldInsetY, 2 * st.heldInsetX, white ? 6.0 : 2 * st.heldInsetY, st.heldFill, true, 0);
            inset (st.heldOutlineInsetX, st.heldOutlineInsetY, 2 * st.heldOutlineInsetX,
                   white ? 6.0 : 2 * st.heldOutlineInsetY, st.heldOutline, false, st.heldLine);
        }
        if (sampled (n))
        {
            inset (st.sampledInsetX, st.sampledInsetY, 2 * st.sampledInsetX, white ? 4.0 : 2 * st.sampledInsetY,
                   st.sampledFill, true, 0);
            inset (st.sampledOutlineInsetX, st.sampledOutlineInsetY, 2 * st.sampledOutlineInsetX,
                   white ? 3.0 : 2 * st.sampledOutlineInsetY, st.sampledOutline, false, st.sampledLine);
        }
        if (white)
            outlineRounded (g, juce::Colour (0xffe0dfdb), x, 2, width, height, 0.5f);
    };

    for (int n = 0; n < 128; ++n)
        if (! isBlack (n))
            paintKey (n, whiteStyle, std::max (k.w, 1.0) - 0.5, H, true);
    for (int n = 0; n < 128; ++n)
        if (isBlack (n))
            paintKey (n, blackStyle, std::max (0.7 * k.w, 1.0), B, false);

    // Drawn last so that no key covers it. The range check also keeps a negative note, meaning no
    // marker, away from the offsets table.
    if (markerNote >= 0 && markerNote < 128)
    {
        const double x = k.left (markerNote);
        g.setColour (juce::Colour (0xe0e85d04));
        g.fillRect ((float) x - 1.0f, 2.0f, 3.0f, (float) H);
        const bool black = isBlack (markerNote);
        const double kw = black ? std::max (0.7 * k.w, 1.0) : std::max (k.w, 1.0);
        const double kh = black ? B : H;
        outlineRounded (g, juce::Colour (0x8ce85d04), x + 0.5, 2.5, std::max (0.0, kw - 1), std::max (0.0, kh - 1), 1.6f);
    }
}
