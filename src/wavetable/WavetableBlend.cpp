/*
 * Makes a bank that moves from one mutation of a source bank to another, and the label that
 * describes the move. Each output table has a relative position from 0 to 1; both mutated banks
 * are read there with linear interpolation, weighted by a cosine and sine pair and summed, and the
 * result is normalised at the end. The label repeats the fade width and offset arithmetic of the
 * blend, so the two must change together.
 */
#include "wavetable/WavetableBlend.h"

#include "wavetable/WavetableMutationNames.h"
#include "wavetable/WavetableMutations.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxBlendTables = 256;

// The Fade value as a whole number of tables, 2 or more.
int fadeTables (double fadeValue, int atMost) noexcept
{
    if (! std::isfinite (fadeValue))
        return 2;
    // Clamping before rounding keeps the result within int range. A value of 2.4 gives 2, and 40
    // gives 40, or 16 when atMost is 16.
    const auto g = static_cast<int> (std::lround (std::clamp (fadeValue, -1.0, static_cast<double> (maxBlendTables))));
    return g < 3 ? 2 : std::min (g, atMost);
}

// One bank read at a relative position along its own tables, linear between
// neighbours; a table outside the sample vector reads as silence.
struct TablePosition
{
    const float* lower = nullptr;
    const float* upper = nullptr;
    double fraction = 0.0;

    // Needs a bank with at least one table, or the clamp limits would cross. With 5 tables and t =
    // 0.3 the position is 1.2: tables 1 and 2, counted from 0, with a fraction of 0.2. At t = 1
    // both indices are the last table.
    TablePosition (const TonverkWavetableBank& bank, double t)
    {
        const int f = effectiveFrameLength (bank);
        const double pos = (bank.tableCount - 1) * t;
        const int t0 = std::clamp (static_cast<int> (std::floor (pos)), 0, bank.tableCount - 1);
        const int t1 = std::min (t0 + 1, bank.tableCount - 1);
        fraction = pos - t0;
        const auto tableAt = [&bank, f] (int table) { return bank.samples.data() + static_cast<size_t> (table) * static_cast<size_t> (f); };
        if (isWholeTable (bank, t0))
        {
            lower = tableAt (t0);
            // When the neighbour is cut short, the lower table takes its place and the
            // interpolation has no effect.
            upper = isWholeTable (bank, t1) ? tableAt (t1) : lower;
        }
    }

    double at (int x) const noexcept
    {
        if (lower == nullptr)
            return 0.0;
        return lower[x] + (static_cast<double> (upper[x]) - lower[x]) * fraction;
    }
};
} // namespace

TonverkWavetableBank blendTonverkWavetableBanks (const TonverkWavetableBank& analysed,
                                                 int choiceOneMutation,
                                                 int choiceTwoMutation,
                                                 float amount,
                                                 double fadeValue,
                                                 int profileTableCount)
{
    const auto one = mutateTonverkWavetable (analysed, choiceOneMutation, amount);
    const auto two = mutateTonverkWavetable (analysed, choiceTwoMutation, amount);

    TonverkWavetableBank result;
    result.frameLength = 2048;
    if (! isWholeTable (one, 0) || ! isWholeTable (two, 0))
        return result;

    const int tables = std::clamp (profileTableCount, 2, maxBlendTables);
    const int f = effectiveFrameLength (one);
    const int fade = fadeTables (fadeValue, tables);
    // For 64 tables and a fade of 32 the offset is 16: counted from 0, table 16 is still pure
    // choice one and table 47 is the first of pure choice two.
    const int offset = (tables - fade) / 2;
    result.tableCount = tables;
    result.frameLength = f;
    result.samples.assign (static_cast<size_t> (tables) * static_cast<size_t> (f), 0.0f);

    for (int i = 0; i < tables; ++i)
    {
        // Equal power from choice one to choice two over the middle tables.
        double theta = 0.0;
        // The fade is at least 2, so the divisor fade - 1 below cannot be zero; at exactly 2 the
        // bank switches with no mixed table.
        if (i >= offset + fade - 1)
            theta = juce::MathConstants<double>::halfPi;
        else if (i > offset)
            theta = static_cast<double> (i - offset) / static_cast<double> (fade - 1) * juce::MathConstants<double>::halfPi;
        const double gainOne = std::cos (theta);
        const double gainTwo = std::sin (theta);

        const double t = static_cast<float> (i) / static_cast<float> (tables - 1);
        const TablePosition a (one, t);
        const TablePosition b (two, t);
        float* out = result.samples.data() + static_cast<size_t> (i) * static_cast<size_t> (f);
        for (int x = 0; x < f; ++x)
            out[x] = static_cast<float> (b.at (x) * gainTwo + a.at (x) * gainOne);
    }
    // Equal-power weights add up to about 1.41 at the midpoint, so similar tables would otherwise
    // end above the target peak.
    normaliseTonverkWavetableBank (result);
    return result;
}

juce::String wavetableBlendLabelText (int choiceOneMutation, int choiceTwoMutation, int shownTables, double fadeValue)
{
    const int tables = std::max (shownTables, 2);
    const int fade = fadeTables (fadeValue, tables);
    // Bounds counted from 1: 64 tables with a fade of 32 show as 17-48.
    const int first = (tables - fade) / 2 + 1;
    const int last = (tables - fade) / 2 + fade;
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    return "1 " + juce::String (wavetableMutationName (choiceOneMutation)) + dot
         + "2 " + juce::String (wavetableMutationName (choiceTwoMutation)) + dot
         + "fade " + juce::String (first) + "-" + juce::String (last);
}
