/*
 * Settles which note a preview plays and renders the audio of a bank swept up and down through its
 * tables. The note function turns a requested octave offset into one that fits; the renderer takes
 * a note number, steps a phase through the tables at that pitch and mixes two neighbouring tables
 * for each sample. Neither keeps state between calls.
 */
#include "wavetable/WavetablePreview.h"

#include <algorithm>
#include <cmath>

WavetableNoteRange wavetablePlayNoteFor (const SampleModel* source, int octaveOffset)
{
    WavetableNoteRange range;
    if (source != nullptr)
    {
        range.middleCIsC3 = source->noteNameMiddleCIs3;
        range.base = source->rootNote >= 0 && source->rootNote <= 127 ? source->rootNote : (range.middleCIsC3 ? 60 : 48);
    }
    range.low = range.middleCIsC3 ? 24 : 12;
    range.high = range.middleCIsC3 ? 120 : 108;

    const auto fits = [&] (int offset)
    {
        const int note = range.base + 12 * offset;
        return offset >= -3 && offset <= 3 && note >= range.low && note <= range.high;
    };
    int offset = octaveOffset;
    // The loop ends at offset 0 without checking it. With base 110 and high 120, offset 2 gives
    // 134 and offset 1 gives 122, so 0 remains.
    while (offset != 0 && ! fits (offset))
        offset += offset > 0 ? -1 : 1;
    range.octaveOffset = std::clamp (offset, -3, 3);

    const int note = range.base + 12 * range.octaveOffset;
    // A root outside the range can get here with offset 0: root 10 with low 24 plays 24.
    range.note = note >= range.low && note <= range.high ? note : std::clamp (range.base, range.low, range.high);
    return range;
}

std::vector<float> renderWavetableMorphSweep (const TonverkWavetableBank& bank, int note, bool glide)
{
    std::vector<float> out (static_cast<std::size_t> (wavetableSweepFrames), 0.0f);
    if (bank.tableCount <= 0)
        return out;

    const int f = effectiveFrameLength (bank);
    const int last = bank.tableCount - 1;
    const bool frozen = bank.tableCount == 1;
    // Without glide, larger banks skip tables: 49 tables give 48 / 23 = 2, so the sweep stops on
    // every second one.
    const int step = bank.tableCount > 24 ? (bank.tableCount - 1) / 23 : 1;
    const double increment = 440.0 * std::pow (2.0, (note - 69) / 12.0) * f / wavetableSweepRate;

    const auto readTable = [&] (int table, double phase) -> float
    {
        if (! isWholeTable (bank, table))
            return 0.0f;
        const float* t = bank.samples.data() + static_cast<std::size_t> (table) * static_cast<std::size_t> (f);
        const int i0 = static_cast<int> (phase);
        const int i1 = (i0 + 1) % f;
        const auto frac = static_cast<float> (phase - i0);
        return t[i0] + frac * (t[i1] - t[i0]);
    };

    double phase = 0.0;
    for (int i = 0; i < wavetableSweepFrames; ++i)
    {
        const double o = static_cast<double> (i) / (wavetableSweepFrames - 1);
        double u = std::clamp (2.0 * last * (o < 0.5 ? o : 1.0 - o), 0.0, static_cast<double> (last));
        if (! glide && ! frozen)
        {
            u = static_cast<double> (std::llround (u / step) * step);
            // Rounding can pass the end: 72 tables give step 3, and u near 71 becomes 24 * 3 = 72,
            // which falls back to 69.
            if (u > last)
                u = last - (last % step);
        }
        const int a = std::clamp (static_cast<int> (std::floor (u)), 0, last);
        const int b = std::min (a + 1, last);
        // Weights that add up to one: neighbouring tables are alike, so an
        // equal-power fade would swell up to 3 dB between them; this one never
        // exceeds the tables' own peak.
        const float weight = glide ? static_cast<float> (u - a) : 0.0f;
        out[static_cast<std::size_t> (i)] = readTable (b, phase) * weight + readTable (a, phase) * (1.0f - weight);
        // The wrap keeps phase below f, so i0 in readTable stays inside the table.
        phase = std::fmod (phase + increment, static_cast<double> (f));
    }
    return out;
}
