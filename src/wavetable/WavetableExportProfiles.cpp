/*
 * Holds the file format and table layout of twelve synthesizers as constant data and finds a row
 * by its id. The lookup goes by position and compares no ids, so the rows have to stay in id
 * order. Nothing here changes after start-up, so several threads can read it at the same time.
 */
#include "wavetable/WavetableExportProfiles.h"

// Values are matched to the struct's fields by position: id, name, description, frame length,
// table count, exact-count flag, sample rate, bits, sample format and clm flag. Two neighbouring
// numbers swapped would still compile. Row 12, for example, asks for exactly 64 tables of 1024
// frames, 65536 samples in all, at 96 kHz in 32-bit float.
const std::array<WavetableExportProfile, 12> wavetableExportProfiles { {
    { 1, "Tonverk  64 frames, 48 kHz",
      "Elektron Tonverk. 48 kHz, 32-bit float, mono, up to 64 frames of 2048. The file keeps the name you type.",
      2048, 64, false, 48000.0, 32, 0, false },
    { 2, "Serum  256 frames, 44.1 kHz",
      "Xfer Serum. 44.1 kHz, 32-bit float, mono, 2048 samples per frame, up to 256 frames. A clm chunk stores the frame size. Smooth turns on linear interpolation. The factory flag stays off.",
      2048, 256, false, 44100.0, 32, 0, true },
    { 3, "Vital  256 frames, 88.2 kHz",
      "Vital. 88.2 kHz, 16-bit, mono, 2048 samples per frame, up to 256 frames. Vital reads the interpolation flag from the clm chunk.",
      2048, 256, false, 88200.0, 16, 1, true },
    { 4, "Pigments / Massive  256 frames",
      "Arturia Pigments 7 and NI Massive XL slice the WAV into consecutive 2048-sample blocks, up to 256 frames. Written as 48 kHz, 32-bit float, mono.",
      2048, 256, false, 48000.0, 32, 0, false },
    { 5, "Ableton  256 x 1024",
      "Ableton Wavetable uses 1024 samples per frame internally and converts Serum's 2048 down to 1024. This file is already 1024, up to 256 frames, 44.1 kHz, 32-bit float.",
      1024, 256, false, 44100.0, 32, 0, false },
    { 6, "Phase Plant  256 frames",
      "Kilohearts Phase Plant imports a WAV only at exactly 256 frames of 2048 (524288 samples). 48 kHz, 32-bit float, mono.",
      2048, 256, true, 48000.0, 32, 0, false },
    { 7, "Korg  64 frames, 32-bit float",
      "Korg modwave / multi/poly. Up to 64 frames of 2048, 32-bit float, 48 kHz, mono.",
      2048, 64, false, 48000.0, 32, 0, false },
    { 8, "Korg  64 x 256, 16-bit",
      "Korg modwave / multi/poly alternate format. Up to 64 frames of 256, 16-bit PCM, 48 kHz, mono.",
      256, 64, false, 48000.0, 16, 1, false },
    { 9, "Bento  256 frames, 48 kHz",
      "1010music Bento. Mono WAV, 2048 samples per frame, 1 to 256 frames, 48 kHz, 24-bit.",
      2048, 256, false, 48000.0, 24, 1, false },
    { 10, "Fireball  256 frames",
      "1010music Fireball. Exactly 256 frames of 2048, mono, 48 kHz, 24-bit.",
      2048, 256, true, 48000.0, 24, 1, false },
    { 11, "PPG / Behringer Wave  64 x 128",
      "Behringer Wave, in the style of the PPG Wave 2.2/2.3. SynthTribe stores 64 waves of 128 samples from a mono WAV. This file is already 64 x 128, 16-bit, 48 kHz.",
      128, 64, true, 48000.0, 16, 1, false },
    { 12, "3rd Wave  64 x 1024, 96 kHz",
      "Groove Synthesis 3rd Wave user wavetable. 96 kHz mono WAV, exactly 64 frames of 1024 samples.",
      1024, 64, true, 96000.0, 32, 0, false },
} };

const WavetableExportProfile& wavetableExportProfileFor (int id) noexcept
{
    // Ids start at 1 while the array starts at 0, so id 6 reads element 5. Ids 0 and 13 both give
    // row 1, which leaves the caller with a valid reference to static data.
    if (id < 1 || id > static_cast<int> (wavetableExportProfiles.size()))
        return wavetableExportProfiles.front();
    return wavetableExportProfiles[static_cast<std::size_t> (id - 1)];
}
