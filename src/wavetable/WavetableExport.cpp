/*
 * Turns the shown bank into a mono WAV file and derives a base name for it. The export picks a
 * profile, renders a crossfaded bank when glide has to be written into the tables themselves,
 * builds the WAV in memory, adds the clm chunk if the profile asks for one, and replaces the
 * target file as its last step. A failure while building therefore returns a reason before the
 * target is touched. The crossfade can also be called alone, with a finishing function of the
 * caller's choice.
 */
#include "wavetable/WavetableExport.h"

#include "model/AudioFileLoader.h"
#include "model/FileNameSanitiser.h"
#include "platform/SafeFileReplace.h"
#include "wavetable/WavetableExportProfiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
bool isNameSeparator (juce::juce_wchar c) noexcept
{
    return c == '_' || c == '-' || juce::CharacterFunctions::isWhitespace (c);
}

bool isNoteLetter (juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
}

bool isAccidental (juce::juce_wchar c) noexcept
{
    return c == '#' || c == 'b' || c == 'B';
}

// regex_replace of the first match of "[_\-\s]+[A-Ga-g](?:#|b)?-?\d{1,2}\s*$"
// (ignoring case) by "". Hand-written: the match is anchored at the end, so it
// is found by walking back, and the leftmost of the possible starts wins as it
// does for the regular expression.
juce::String cutTrailingNoteName (const juce::String& name)
{
    // The copy gives indexed access for walking back, and its indices count characters, as
    // substring below expects.
    const auto chars = juce::Array<juce::juce_wchar> (name.toUTF32().getAddress(), name.length());
    int end = chars.size();
    while (end > 0 && juce::CharacterFunctions::isWhitespace (chars[end - 1]))
        --end;
    int digitsStart = end;
    while (digitsStart > 0 && chars[digitsStart - 1] >= '0' && chars[digitsStart - 1] <= '9')
        --digitsStart;
    const int digits = end - digitsStart;
    // "Pad C100" has three digits at its end and is returned whole, as is a name that ends without
    // a digit.
    if (digits < 1 || digits > 2)
        return name;

    int best = -1;
    // The optional dash and accidental make four readings. In "Lead_Bb3" the b could be a note
    // letter or an accidental, and just the second reading reaches the separator, which leaves
    // "Lead". In "Pad_C-1" the dash reading is the one that matches.
    for (const bool dash : { false, true })
        for (const bool accidental : { false, true })
        {
            int at = digitsStart;
            if (dash && ! (at > 0 && chars[at - 1] == '-'))
                continue;
            at -= dash ? 1 : 0;
            if (accidental && ! (at > 0 && isAccidental (chars[at - 1])))
                continue;
            at -= accidental ? 1 : 0;
            if (! (at > 0 && isNoteLetter (chars[at - 1])))
                continue;
            --at;
            int start = at;
            while (start > 0 && isNameSeparator (chars[start - 1]))
                --start;
            // At least one separator must stand before the note letter: "Pad3" ends in a letter
            // from a to g and a digit, yet keeps its name.
            if (start < at && (best < 0 || start < best))
                best = start;
        }
    return best < 0 ? name : name.substring (0, best);
}

void normaliseOneTable (float* table, int length)
{
    // Wrapping the table as a bank of one gives it the full treatment, including the lift. The
    // length has to be 8 or more; a shorter one would count as 2048 samples, and the table would
    // come back unchanged.
    TonverkWavetableBank single { std::vector<float> (table, table + length), 1, length };
    normaliseTonverkWavetableBank (single);
    std::copy (single.samples.begin(), single.samples.end(), table);
}

struct WavFormat
{
    double sampleRate;
    int bitsPerSample; // 32 is floating point
};

WavFormat wavFormatFor (const WavetableExportProfile& profile) noexcept
{
    const double rate = profile.sampleRate >= 1000.0 ? profile.sampleRate : 48000.0;
    // Integer samples need both a depth below 32 and a non-zero sampleFormat; the depth is then
    // held to 16..24, so 8 becomes 16. Other profiles get 32-bit floating point.
    if (profile.bitsPerSample < 32 && profile.sampleFormat != 0)
        return { rate, std::max (std::min (profile.bitsPerSample, 24), 16) };
    return { rate, 32 };
}

juce::Result wavFileInMemory (const TonverkWavetableBank& bank, const WavFormat& format, juce::MemoryBlock& into)
{
    const int f = effectiveFrameLength (bank);
    const auto total = static_cast<std::size_t> (bank.tableCount) * static_cast<std::size_t> (f);
    juce::AudioBuffer<float> audio (1, static_cast<int> (total));
    audio.clear();
    // A bank with fewer samples than its table count calls for is padded with the silence cleared
    // above.
    std::copy_n (bank.samples.begin(), std::min (total, bank.samples.size()), audio.getWritePointer (0));

    // The unique_ptr keeps the stream until a writer exists, so it is freed when creation fails;
    // releasing it earlier would leak it then.
    auto stream = std::make_unique<juce::MemoryOutputStream> (into, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), format.sampleRate, 1, format.bitsPerSample, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("Could not open a WAV writer for this wavetable format.");
    stream.release(); // the writer owns it now
    const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // This also destroys the stream, which trims the memory block to the bytes written, so it has
    // to happen before the caller reads the block.
    writer.reset(); // completes the header
    if (! written)
        return juce::Result::fail ("Could not write wavetable audio.");
    return juce::Result::ok();
}

juce::uint32 readLittleEndian32 (const juce::MemoryBlock& block, std::size_t at) noexcept
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + at);
}

void appendLittleEndian32 (juce::MemoryOutputStream& out, juce::uint32 value)
{
    out.writeInt (static_cast<int> (value)); // MemoryOutputStream writes little-endian
}

WavetableExportOutcome failed (const juce::String& reason)
{
    return { false, "Wavetable export failed: " + reason, 0, 0 };
}
} // namespace

juce::String wavetableExportBaseName (const juce::String& namePrefix, const juce::String& setDefaultName)
{
    auto name = namePrefix.isNotEmpty() ? namePrefix : setDefaultName;
    name = stripConsolidatedSuffix (name);
    // The extension goes before the note name because the note search is anchored at the end:
    // "Pad_C3.wav" becomes "Pad_C3", then "Pad".
    if (name.endsWithIgnoreCase (".wav"))
        name = name.dropLastCharacters (4);
    name = cutTrailingNoteName (name);
    name = name.trimCharactersAtEnd (" -_");
    // A name that is nothing but a note, such as "_C3", is empty by now and takes the fallback.
    if (name.isEmpty())
        name = "Brindlex Wavetable";
    return sanitiseFileName (name);
}

TonverkWavetableBank crossfadeWavetableTables (const TonverkWavetableBank& bank, int tableCount,
                                               void (*finishBlended) (float* table, int length))
{
    const int f = effectiveFrameLength (bank);
    const int w = std::clamp (tableCount, 1, 256);
    // A bank without tables counts as one missing table, which keeps the clamp below valid and
    // gives silent output.
    const int t = std::max (bank.tableCount, 1);
    TonverkWavetableBank out { std::vector<float> (static_cast<std::size_t> (w) * static_cast<std::size_t> (f), 0.0f), w, f };

    const auto tableOf = [&] (int index) -> const float*
    {
        return isWholeTable (bank, index) ? bank.samples.data() + static_cast<std::size_t> (index) * static_cast<std::size_t> (f)
                                          : nullptr;
    };
    for (int i = 0; i < w; ++i)
    {
        // Spreads the outputs so that the first and last land exactly on the first and last source
        // table. From 4 tables to 7 the step is 0.5: output 1 mixes tables 0 and 1 at about 0.707
        // each, output 2 is table 1 itself. A single output takes table 0 and avoids dividing by
        // zero.
        const double pos = w > 1 ? static_cast<double> (i) * (t - 1) / (w - 1) : 0.0;
        const int i0 = std::clamp (static_cast<int> (std::floor (pos)), 0, t - 1);
        const int i1 = std::min (i0 + 1, t - 1);
        const float theta = static_cast<float> (pos - i0) * juce::MathConstants<float>::halfPi;
        const float weightNext = std::sin (theta);
        const float weightCurrent = std::cos (theta);
        const float* current = tableOf (i0);
        const float* next = tableOf (i1);
        float* dest = out.samples.data() + static_cast<std::size_t> (i) * static_cast<std::size_t> (f);
        for (int k = 0; k < f; ++k)
            dest[k] = (next != nullptr ? next[k] : 0.0f) * weightNext + (current != nullptr ? current[k] : 0.0f) * weightCurrent;
        // An output that lands exactly on a source table is a plain copy and skips finishing.
        // Normalising it again could alter it, since the lift is not idempotent.
        if (theta != 0.0f && finishBlended != nullptr)
            finishBlended (dest, f);
    }
    return out;
}

TonverkWavetableBank renderWavetableGlideBank (const TonverkWavetableBank& shown, int tableCount)
{
    // The two weights can add up to about 1.41, so mixed tables are normalised back to the common
    // peak.
    return crossfadeWavetableTables (shown, tableCount, normaliseOneTable);
}

juce::String wavetableClmText (int frameLength, bool glide)
{
    // A frame length of 2048 with glide starts "<!>2048 10000000"; a length of 256 is padded to
    // "0256".
    return juce::String::formatted ("<!>%04d %d0000000 Brindlex", frameLength, glide ? 1 : 0);
}

juce::Result insertWavetableClmChunk (juce::MemoryBlock& wavFile, const juce::String& text)
{
    const auto size = wavFile.getSize();
    // 20 bytes hold the 12-byte RIFF header and one 8-byte chunk header.
    if (size < 20)
        return juce::Result::fail ("The WAV file is too short.");

    std::size_t pos = 12;
    for (;;)
    {
        if (pos + 8 > size)
            return juce::Result::fail ("The WAV file has no data chunk.");
        const auto* id = static_cast<const char*> (wavFile.getData()) + pos;
        if (std::memcmp (id, "data", 4) == 0)
            break;
        const std::size_t chunkSize = readLittleEndian32 (wavFile, pos + 4);
        // Steps over the 8-byte header, the contents and the pad byte that follows an odd size. A
        // 16-byte chunk at 12 leads to 36.
        const std::size_t next = pos + 8 + chunkSize + (chunkSize & 1);
        if (next + 8 > size)
            return juce::Result::fail ("A chunk of the WAV file runs past its end.");
        pos = next;
    }

    const auto bytes = text.toStdString();
    juce::MemoryBlock result;
    {
        // The inner scope matters: the block's size is exact once the stream has been destroyed,
        // and the checks below read it.
        juce::MemoryOutputStream out (result, false);
        out.write (wavFile.getData(), pos);
        out.write ("clm ", 4);
        appendLittleEndian32 (out, static_cast<juce::uint32> (bytes.size()));
        out.write (bytes.data(), bytes.size());
        // The size field holds the unpadded length. A text of 25 bytes is recorded as 25 and
        // followed by one zero, so the data chunk still starts on an even offset.
        if ((bytes.size() & 1) != 0)
            out.writeByte (0);
        out.write (static_cast<const char*> (wavFile.getData()) + pos, size - pos);
    }
    // The RIFF size is a 32-bit field that leaves out the first 8 bytes of the file. It has to be
    // rewritten because the inserted chunk made the file longer.
    if (result.getSize() - 8 > 0xffffffffu)
        return juce::Result::fail ("The WAV file would be too large.");
    const auto riffSize = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (result.getSize() - 8));
    std::memcpy (static_cast<char*> (result.getData()) + 4, &riffSize, 4);
    // Swapped in at the very end, so a failed call leaves the caller's block as it was.
    wavFile.swapWith (result);
    return juce::Result::ok();
}

WavetableExportOutcome writeTonverkWavetableFile (const TonverkWavetableBank& shown, int profileId, bool glide,
                                                  const juce::File& file)
{
    const auto& profile = wavetableExportProfileFor (profileId);
    const int f = effectiveFrameLength (shown);

    // The shown bank was normalised when it was made and is written as heard.
    const bool renders = glide && ! profile.writesClmChunk && shown.tableCount >= 2 && isWholeTable (shown, 0);
    const auto bank = renders ? renderWavetableGlideBank (shown, profile.tableCount) : shown;

    if (bank.tableCount <= 0 || bank.samples.size() < static_cast<std::size_t> (f))
        return failed ("No wavetable frames to write.");

    juce::MemoryBlock wav;
    if (const auto made = wavFileInMemory (bank, wavFormatFor (profile), wav); made.failed())
        return failed (made.getErrorMessage());
    if (profile.writesClmChunk && insertWavetableClmChunk (wav, wavetableClmText (f, glide)).failed())
        return failed ("Could not write the wavetable clm chunk.");

    // The complete file is in memory by now, so the target is replaced with finished data.
    if (const auto replaced = replaceFileWithData (file, wav.getData(), wav.getSize()); replaced.failed())
        return failed ("Could not create " + file.getFileName() + ". " + replaced.getErrorMessage());

    WavetableExportOutcome outcome;
    outcome.ok = true;
    // After a glide render this is the profile's table count held to 1..256, not the number of
    // tables shown.
    outcome.tables = bank.tableCount;
    outcome.frameLength = f;
    outcome.statusText = juce::String (profile.name) + ": " + file.getFileName() + "  (" + juce::String (bank.tableCount)
                         + " x " + juce::String (f) + ")";
    return outcome;
}
