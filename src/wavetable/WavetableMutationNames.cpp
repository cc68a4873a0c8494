/*
 * Turns a mutation id into its button text and tooltip through one table, where id n is row n - 1.
 */
#include "wavetable/WavetableMutationNames.h"

#include <algorithm>
#include <array>

namespace
{
struct MutationText
{
    const char* name;
    const char* tooltip;
};

// The row order must match the ids the mutation code switches on: row 4 is Fold and id 4 folds. A
// row too few would still compile and leave null pointers at the end.
constexpr std::array<MutationText, wavetableMutationCount> mutationTexts { {
    { "mutation off", "Mutation off: the analysed tables, unchanged." },
    { "Bright", "Brighten: lift the upper harmonics." },
    { "Hollow", "Hollow: take out the even harmonics." },
    { "Fold", "Fold: wavefold the cycle." },
    { "Drive", "Drive: soft saturation." },
    { "Crush", "Crush: reduce bit depth." },
    { "Sync", "Hard sync: reset the cycle early." },
    { "FM", "Self FM: modulate the phase with the cycle itself." },
    { "Formant", "Formant: shift the spectral envelope." },
    { "Metal", "Metal: inharmonic partials." },
    { "Phase", "Phase scramble: randomise harmonic phase." },
    { "Scream", "Scream: Chebyshev waveshaping." },
    { "Blur", "Blur tables: smear neighbouring frames." },
    { "Sharp", "Sharpen tables: exaggerate frame-to-frame change." },
    { "Reverse", "Reverse: flip each cycle." },
    { "Mirror", "Mirror: fold the cycle onto itself." },
} };

const MutationText& textFor (int id) noexcept
{
    // Clamping first keeps the index in range: id 0 reads row 1, id 20 reads row 16.
    return mutationTexts[static_cast<std::size_t> (std::clamp (id, 1, wavetableMutationCount) - 1)];
}
} // namespace

const char* wavetableMutationName (int id) noexcept
{
    return textFor (id).name;
}

const char* wavetableMutationTooltip (int id) noexcept
{
    return textFor (id).tooltip;
}
