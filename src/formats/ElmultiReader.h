#pragma once

// Reads an Elektron Tonverk multi-sample map (".elmulti", a small TOML-like
// text of key zones, velocity layers and sample slots) into one sample per
// usable slot, with the slot's audio a view of its source's. Whole-file
// slots and slices of one long recording ("trim-start"/"trim-end") are served
// by the same walk. Runs on the caller's thread, with the help of its
// decoder's threads when it has some; no state between calls.

#include "model/SampleModel.h"
#include "model/SourceAudio.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

enum class ElmultiSlotStrategy
{
    none = 0,
    forward = 1,
    randomNoRepeat = 2
};

struct ElmultiSampleSlot
{
    juce::String sample; // unquoted, as written
    int pitch = 60;
    juce::int64 trimStart = 0;
    std::optional<juce::int64> trimEnd;
    std::optional<int> velocity; // 1..127
    ElmultiSlotStrategy strategy = ElmultiSlotStrategy::none;
    std::optional<int> roundRobin;
};

struct ElmultiMapping
{
    std::vector<SampleModel> samples; // slot order
    juce::String name;                // sanitised, never empty
    bool usesTrims = false;
};

// The map text larger than this is refused; real maps are a few kilobytes.
constexpr juce::int64 maxElmultiFileBytes = 4 * 1024 * 1024;

// Where the reader gets its sources decoded and its slices cut. It is first
// told every distinct source file in the order the map first uses them, then
// asks for each once, in that order, and stops asking at the first failure.
class ElmultiSourceDecoder
{
public:
    virtual ~ElmultiSourceDecoder() = default;
    virtual void prepare (const std::vector<juce::File>& sources) = 0;
    // Source `index` of the prepared list as readSourceAudioFile gives it
    // (mono as two channels); on failure no value and its error text.
    virtual std::optional<SourceAudio> take (size_t index, juce::String& error) = 0;
    // Runs job(0) ... job(count - 1), each once, in any order or at the same
    // time, and returns when all have run. By default one after the other here.
    virtual void runEach (size_t count, const std::function<void (size_t)>& job);
};

// Decodes each source when it is asked for, on the caller's thread.
class ElmultiSourcesOneByOne : public ElmultiSourceDecoder
{
public:
    void prepare (const std::vector<juce::File>& sources) override { files = sources; }
    std::optional<SourceAudio> take (size_t index, juce::String& error) override;

private:
    std::vector<juce::File> files;
};

// Sample files are looked up as written (absolute, "~", relative to the map,
// per component without regard to case), then among `companions` by lower-case
// file name. On failure no value and `error` holds why; on success `error` is
// untouched. Each source is decoded once; its slots share its audio (views of it).
std::optional<ElmultiMapping> readElmultiMapping (const juce::File& file, const juce::Array<juce::File>& companions,
                                                  juce::String& error, ElmultiSourceDecoder& decoder);
// The same with the sources decoded one after the other on the caller's thread.
std::optional<ElmultiMapping> readElmultiMapping (const juce::File& file, const juce::Array<juce::File>& companions,
                                                  juce::String& error);

// The committed slots of a map text, round robins assigned, files not looked up.
std::vector<ElmultiSampleSlot> parseElmultiSlots (const juce::String& text, juce::String& mapName);

juce::String unquoteElmultiValue (const juce::String& value);
std::optional<juce::int64> parseElmultiInteger (const juce::String& value);
// 1..127, or no value for 0 and below.
std::optional<int> parseElmultiVelocity (const juce::String& value);

// The end of a slice [start, end) of `audio` once its sounding tail has run on
// into the quiet, never beyond `limit`.
juce::int64 extendElmultiSliceTail (const juce::AudioBuffer<float>& audio, juce::int64 start, juce::int64 end,
                                    juce::int64 limit);
