#include "autosampler/plan/CapturePlan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A double as int without undefined behaviour for values outside int's range.
int toIntSaturating (double value, bool roundHalfAway)
{
    if (std::isnan (value))
        return 0;
    value = roundHalfAway ? std::round (value) : std::trunc (value);
    constexpr double lowest = (double) std::numeric_limits<int>::min();
    constexpr double highest = (double) std::numeric_limits<int>::max();
    return (int) std::clamp (value, lowest, highest);
}

bool isVelocitySeparator (juce::juce_wchar c)
{
    return c == ',' || c == ';' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int singleVelocityOf (const CapturePlanSettings& settings)
{
    return toIntSaturating (settings.singleVelocity, false);
}
} // namespace

bool isSplitPlayModeSelected (const CapturePlanSettings& settings)
{
    return ! settings.easyWorkflowMode && ! settings.sourceIsHardwareMode && settings.pluginInstrumentLayerEnabled
           && settings.dualLayerPlayMode == 1;
}

bool isKeyboardSplitInForce (const CapturePlanSettings& settings)
{
    return isSplitPlayModeSelected (settings) && settings.layer2ProcessorLoaded;
}

int roundedRangeNote (double sliderValue)
{
    return toIntSaturating (sliderValue, true);
}

juce::Array<int> makeSteppedNoteList (int low, int high, int step, bool splitActive, int splitNote)
{
    juce::Array<int> notes;
    if (high < low)
    {
        notes.add (high);
    }
    else
    {
        const juce::int64 stride = std::max (step, 1);
        for (juce::int64 note = low; note <= high; note += stride)
            notes.add ((int) note);
        if (notes.getLast() != high)
            notes.add (high);
    }

    if (splitActive && splitNote > 0)
    {
        const int below = splitNote - 1;
        if (below <= high && low < splitNote && ! notes.contains (below))
            notes.add (below);
    }

    if (notes.size() >= 2)
        notes.sort();
    return notes;
}

juce::Array<int> buildCaptureNoteList (const CapturePlanSettings& settings)
{
    const bool split = isKeyboardSplitInForce (settings);
    if (settings.customNoteSelectionActive)
    {
        auto notes = settings.customSelectedMidiNotes;
        notes.sort();
        const int splitNote = settings.dualLayerSplitMidi;
        if (! split || notes.isEmpty() || splitNote <= 0)
            return notes;
        const int below = splitNote - 1;
        if (notes.getFirst() < splitNote && notes.getLast() >= below && ! notes.contains (below))
        {
            notes.add (below);
            notes.sort();
        }
        return notes;
    }

    return makeSteppedNoteList (roundedRangeNote (settings.rangeStart), roundedRangeNote (settings.rangeEnd),
                                std::max (1, settings.noteStep), split, settings.dualLayerSplitMidi);
}

int readVelocityToken (const juce::String& token)
{
    auto p = token.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    // Anything past 127 clamps to 127 below, so the magnitude stops growing
    // there instead of overflowing on long digit runs.
    int magnitude = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (magnitude <= 1000)
            magnitude = magnitude * 10 + (int) (*p - '0');
        ++p;
    }
    return std::clamp (negative ? -magnitude : magnitude, 1, 127);
}

std::vector<int> parseVelocityList (const CapturePlanSettings& settings)
{
    if (settings.easyWorkflowMode || ! settings.velocityLayersEnabled)
        return { singleVelocityOf (settings) };

    std::vector<int> velocities;
    const auto take = [&velocities] (const juce::String& raw)
    {
        const auto token = raw.trim();
        if (token.isEmpty())
            return;
        const int velocity = readVelocityToken (token);
        if (std::find (velocities.begin(), velocities.end(), velocity) == velocities.end())
            velocities.push_back (velocity);
    };

    // Separators split outside quotes; a quote opens a group that only the
    // same quote character closes, and the quotes stay in the token.
    const auto& text = settings.velocityLayerValues;
    auto tokenStart = text.getCharPointer();
    juce::juce_wchar openQuote = 0;
    for (auto p = text.getCharPointer();; ++p)
    {
        const auto c = *p;
        if (c == 0)
        {
            take (juce::String (tokenStart, p));
            break;
        }
        if (openQuote != 0)
        {
            if (c == openQuote)
                openQuote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            openQuote = c;
        }
        else if (isVelocitySeparator (c))
        {
            take (juce::String (tokenStart, p));
            tokenStart = p + 1;
        }
    }

    if (velocities.empty())
        return { singleVelocityOf (settings) };
    return velocities;
}

juce::String midiNoteName (int note, bool middleCIs3)
{
    static const char* const names[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    const int pitch = note % 12 > 0 ? note % 12 : 0;
    const int octave = note / 12 - 1 - (middleCIs3 ? 1 : 0);
    return juce::String (names[pitch]) + juce::String (octave);
}
