#pragma once

#include "wavetable/TonverkWavetableBank.h"

#include <juce_core/juce_core.h>

// The file name proposed for a wavetable export, without ".wav": the name
// prefix (or the set's default name when it is empty), stripped of a
// consolidation suffix, a ".wav" ending, a trailing note name and trailing
// separators; "Brindlex Wavetable" when nothing is left; a legal file name.
juce::String wavetableExportBaseName (const juce::String& namePrefix, const juce::String& setDefaultName);

// Crossfades a bank to exactly tableCount tables (clamped to 1..256) with
// equal-power weights between neighbouring tables; a table beyond the sample
// vector reads as silence. Tables landing exactly on a shown table are copied
// unchanged; finishBlended (when set) runs on every table made of two.
TonverkWavetableBank crossfadeWavetableTables (const TonverkWavetableBank& bank, int tableCount,
                                               void (*finishBlended) (float* table, int length));

// The bank a glide export writes: tableCount tables across the shown ones,
// each blended table normalised once. Shown tables are already normalised and
// the quiet-table lift is not idempotent, so tables taken over as they are stay
// exactly as heard.
TonverkWavetableBank renderWavetableGlideBank (const TonverkWavetableBank& shown, int tableCount);

// "<!>2048 10000000 Brindlex": the frame length (four digits at least) and the
// interpolation flag of a "clm " chunk.
juce::String wavetableClmText (int frameLength, bool glide);

// Puts a "clm " chunk holding text just before the "data" chunk of a WAV file
// in memory and corrects the RIFF size. On failure the block is unchanged.
juce::Result insertWavetableClmChunk (juce::MemoryBlock& wavFile, const juce::String& text);

struct WavetableExportOutcome
{
    bool ok = false;
    juce::String statusText;
    int tables = 0;
    int frameLength = 0;
};

// Writes the shown bank as one mono WAV file in the format of a profile. The
// whole file (with its clm chunk) is made first and replaces the target only
// when complete: a failure leaves an earlier file as it was. The file is taken
// as named (the caller adds ".wav"). Runs on any thread.
WavetableExportOutcome writeTonverkWavetableFile (const TonverkWavetableBank& shown, int profileId, bool glide,
                                                  const juce::File& file);
