#pragma once

// Mutation ids 1..16 as the view's grid shows them: the name is the button
// text, the tooltip the button's tooltip. Ids are clamped to 1..16.
inline constexpr int wavetableMutationCount = 16;
inline constexpr int wavetableMutationOff = 1;

const char* wavetableMutationName (int id) noexcept;
const char* wavetableMutationTooltip (int id) noexcept;
