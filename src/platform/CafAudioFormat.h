#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Reader for Core Audio Format (.caf) files: linear PCM, integer 8/16/24/32
// bit or float 32/64 bit, big- or little-endian. Compressed CAF files are
// refused. JUCE's own Core Audio reader exists only on macOS.
//
// Metadata the reader reports (in metadataValues):
//   "MidiUnityNote"            the base note of the `inst` chunk, rounded
//   "Loop0Start", "Loop0End"   the sustain loop; the end is exclusive (CAF
//                              markers sit at frame boundaries, as AIFF ones do)
// The loop comes from sustain-loop markers ('slbg'/'slen') in `mark` or `regn`,
// else from the region the `inst` chunk names as its sustain region when that
// region loops, else from release-loop markers ('rlbg'/'rlen').
class CafAudioFormat final : public juce::AudioFormat
{
public:
    CafAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    // Reading only: nothing in the program writes CAF.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    // Why a stream is not a readable CAF file ("" when it is one). The stream
    // is left at its start.
    static juce::String describeProblem (juce::InputStream& stream);

    struct Layout
    {
        double sampleRate = 0.0;
        int numChannels = 0;
        int bitsPerSample = 0;
        bool isFloat = false;
        bool littleEndian = false;
        juce::int64 audioStart = 0;   // first byte of the first frame
        juce::int64 numFrames = 0;
        juce::StringPairArray metadata;
    };

    // Parses the header and chunk table; a refusal fills the error text.
    static std::optional<Layout> parse (juce::InputStream& stream, juce::String& error);
};
