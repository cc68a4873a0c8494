/*
 * Answers how long a table is and whether it lies inside the sample vector, and brings tables to a
 * common peak in place. Bank-wide normalising checks that a table is whole, then removes DC,
 * scales to the target peak and lifts cycles with a low RMS; tidying a single frame stops after
 * the scaling. Both use the helper that subtracts the mean and returns the peak, so gains are
 * worked out on a table without DC.
 */
#include "wavetable/TonverkWavetableBank.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float liftThresholdRms = 0.5167702f;

float removeMeanAndFindPeak (float* table, int length) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += table[i];
    const auto mean = static_cast<float> (sum / length);
    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        table[i] -= mean;
        peak = std::max (peak, std::abs (table[i]));
    }
    return peak;
}

void scaleTable (float* table, int length, float gain) noexcept
{
    for (int i = 0; i < length; ++i)
        table[i] *= gain;
}

void normaliseTable (float* table, int length) noexcept
{
    const float peak = removeMeanAndFindPeak (table, length);
    // A near-silent table leaves with its mean removed but no gain, which keeps the division by
    // the peak from blowing up noise.
    if (peak < 1.0e-8f)
        return;
    scaleTable (table, length, wavetablePeakLevel / peak);

    double squares = 0.0;
    for (int i = 0; i < length; ++i)
        squares += static_cast<double> (table[i]) * table[i];
    // With the peak at 0.891, a sine has an RMS of about 0.63 and is left alone, while a spiky
    // cycle falls below the threshold.
    const auto rms = static_cast<float> (std::sqrt (squares / length));
    if (rms >= liftThresholdRms)
        return;

    // An RMS of 0.2 gives a drive of about 2.58; anything under about 0.16 is held at 3.2.
    // Dividing by tanh (drive) maps a sample at the target peak back onto it, while smaller ones
    // rise.
    const float drive = std::clamp (liftThresholdRms / std::max (rms, 1.0e-4f), 1.0f, 3.2f);
    const float h = std::max (std::tanh (drive), 1.0e-4f);
    for (int i = 0; i < length; ++i)
        table[i] = std::tanh (table[i] / wavetablePeakLevel * drive) / h * wavetablePeakLevel;
    // Saturating a lopsided cycle shifts its mean: the table leaves without DC.
    const float newPeak = removeMeanAndFindPeak (table, length);
    if (newPeak > 1.0e-6f)
        scaleTable (table, length, wavetablePeakLevel / newPeak);
}
} // namespace

int effectiveFrameLength (int frameLength) noexcept
{
    return frameLength >= 8 ? frameLength : 2048;
}

int effectiveFrameLength (const TonverkWavetableBank& bank) noexcept
{
    return effectiveFrameLength (bank.frameLength);
}

bool isWholeTable (const TonverkWavetableBank& bank, int table) noexcept
{
    const auto f = static_cast<std::size_t> (effectiveFrameLength (bank));
    // The sign test comes first because a negative index would turn huge in the unsigned product.
    return table >= 0 && table < bank.tableCount && (static_cast<std::size_t> (table) + 1) * f <= bank.samples.size();
}

bool isUsableWavetableBank (const TonverkWavetableBank& bank) noexcept
{
    return bank.tableCount > 0 && ! bank.samples.empty()
        && bank.samples.size() >= static_cast<std::size_t> (effectiveFrameLength (bank));
}

void normaliseTonverkWavetableBank (TonverkWavetableBank& bank) noexcept
{
    if (! isUsableWavetableBank (bank))
        return;
    const int f = effectiveFrameLength (bank);
    for (int t = 0; t < bank.tableCount; ++t)
        if (isWholeTable (bank, t))
            normaliseTable (bank.samples.data() + static_cast<std::size_t> (t) * static_cast<std::size_t> (f), f);
}

void tidyWavetableFrame (float* table, int length) noexcept
{
    if (table == nullptr || length <= 0)
        return;
    const float peak = removeMeanAndFindPeak (table, length);
    if (peak > 1.0e-6f)
        scaleTable (table, length, wavetablePeakLevel / peak);
}
