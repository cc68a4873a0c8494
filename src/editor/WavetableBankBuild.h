#pragma once

#include "wavetable/TonverkWavetableBank.h"

class WavetableViewComponent;

// What the mutation controls of the wavetable view ask for, read once on the
// message thread so the bank can be built anywhere.
struct WavetableMutationSettings
{
    bool blend = false;
    int mutation = 1;          // the single mutation (blend off)
    int choiceOne = 1, choiceTwo = 8;
    float amount = 0.0f;       // Mix / 100
    double fade = 13.0;
    int profileTableCount = 64;
};

// The view's settings; without a view mutation 1 at amount 0, blend off.
WavetableMutationSettings readWavetableMutationSettings (const WavetableViewComponent* view, int profileId);

// The shown bank: one mutation, or the A / B blend, of the analysed bank;
// normalised. Pure: runs on the bank worker as well as on the message thread.
TonverkWavetableBank buildShownWavetableBank (const TonverkWavetableBank& analysed,
                                              const WavetableMutationSettings& settings);
