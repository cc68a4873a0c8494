#pragma once

#include "wavetable/TonverkWavetableBank.h"

#include <juce_core/juce_core.h>

// The A / B bank: choice one mutated and choice two mutated, both read along
// their own tables at the same relative position, crossfaded at equal power
// over the middle fadeValue tables of profileTableCount (2..256) output
// tables, then normalised. Empty (0 tables of 2048) when either mutation gives
// no whole table.
TonverkWavetableBank blendTonverkWavetableBanks (const TonverkWavetableBank& analysed,
                                                 int choiceOneMutation,
                                                 int choiceTwoMutation,
                                                 float amount,
                                                 double fadeValue,
                                                 int profileTableCount);

// "1 <name>  ·  2 <name>  ·  fade <first>-<last>", naming the 1-based tables of
// the fade among shownTables tables.
juce::String wavetableBlendLabelText (int choiceOneMutation, int choiceTwoMutation, int shownTables, double fadeValue);
