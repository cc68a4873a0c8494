/*
 * Parses the text of an .elmulti map line by line into slots, finds the audio file of each slot,
 * and cuts one sample per slot out of the decoded sources. A single ParserState carries pitch,
 * velocity and strategy down to the slots, and a slot is committed when the next header or the end
 * of the text arrives. readElmultiMapping then resolves the files, collects the slice starts,
 * plans the sources, and takes and cuts them one source at a time. The slice starts of the whole
 * map must be known before the first cut, since a slice may end where the next one in its file
 * begins.
 */
#include "formats/ElmultiReader.h"

#include "formats/SfzFiles.h"
#include "model/FileNameSanitiser.h"
#include "model/SampleNaming.h"
#include "model/SourceAudio.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace
{
// Decides which keys are heeded: velocity and strategy count only in velocityLayer, sample and the
// trims only in sampleSlot, while name and pitch are read in any section, even before the first
// header.
enum class Section
{
    other,
    velocityLayer,
    sampleSlot
};

// What the lines read so far have set. No header resets the pitch, so it holds until another pitch
// line replaces it; velocity and strategy belong to the current layer and are handed to each of
// its slots at commit.
struct ParserState
{
    int pitch = 60;
    std::optional<int> velocity;
    ElmultiSlotStrategy strategy = ElmultiSlotStrategy::none;
    ElmultiSampleSlot slot;
    bool slotOpen = false;
    Section section = Section::other;
};

void commitSampleSlot (ParserState& state, std::vector<ElmultiSampleSlot>& slots)
{
    // A slot without a sample stays open: the next slot section goes on filling it.
    if (! state.slotOpen || state.slot.sample.trim().isEmpty())
        return;
    // Pitch, velocity and strategy are taken at commit, not when the slot opens, so a pitch line
    // that follows the sample line under the same header still counts for this slot.
    auto slot = state.slot;
    slot.pitch = juce::jlimit (0, 127, state.pitch);
    if (state.velocity)
        slot.velocity = state.velocity;
    slot.strategy = state.strategy;
    slot.trimStart = std::max<juce::int64> (slot.trimStart, 0);
    if (slot.trimEnd)
        slot.trimEnd = std::max<juce::int64> (*slot.trimEnd, 0);
    slots.push_back (slot);
    // A fresh slot keeps these trims out of the next one, and the cleared flag makes a second
    // commit without new keys add nothing.
    state.slot = {};
    state.slotOpen = false;
}

// Blanks and quotes are removed before the match, so "Random No Repeat" is found as
// "randomnorepeat". Other text gives no value, and the caller then leaves the layer's strategy as
// it was.
std::optional<ElmultiSlotStrategy> parseStrategy (const juce::String& value)
{
    const auto text = unquoteElmultiValue (value).toLowerCase().removeCharacters (" \t'\"");
    if (text.contains ("randomnorepeat"))
        return ElmultiSlotStrategy::randomNoRepeat;
    if (text.contains ("forward"))
        return ElmultiSlotStrategy::forward;
    return std::nullopt;
}

void handleKeyValue (const juce::String& line, ParserState& state, juce::String& mapName)
{
    const int equals = line.indexOfChar ('=');
    if (equals <= 0)
        return;
    const auto key = line.substring (0, equals).trim().toLowerCase();
    const auto value = line.substring (equals + 1).trim();

    if (key == "name")
        mapName = unquoteElmultiValue (value);
    else if (key == "pitch")
    {
        // A value that does not parse keeps the earlier pitch, and one out of range is clamped:
        // 200 becomes 127.
        if (const auto pitch = parseElmultiInteger (value))
            state.pitch = (int) juce::jlimit<juce::int64> (0, 127, *pitch);
    }
    else if (state.section == Section::velocityLayer && key == "velocity")
    {
        if (const auto velocity = parseElmultiVelocity (value))
            state.velocity = velocity;
    }
    else if (state.section == Section::velocityLayer && key == "strategy")
    {
        if (const auto strategy = parseStrategy (value))
            state.strategy = *strategy;
    }
    else if (state.section == Section::sampleSlot && key == "sample")
    {
        state.slot.sample = unquoteElmultiValue (value);
        state.slotOpen = true;
    }
    else if (state.section == Section::sampleSlot && (key == "trim-start" || key == "trim-end"))
    {
        if (const auto frame = parseElmultiInteger (value))
        {
            if (key == "trim-start")
                state.slot.trimStart = std::max<juce::int64> (*frame, 0);
            else
                state.slot.trimEnd = std::max<juce::int64> (*frame, 0);
            // A trim line opens the slot too, so the trims may stand before or after the sample
            // line.
            state.slotOpen = true;
        }
    }
}

void handleHeader (const juce::String& line, ParserState& state, std::vector<ElmultiSampleSlot>& slots)
{
    // Must run before the section and layer values change: the finished slot still needs the
    // strategy and velocity that the branches below may reset.
    commitSampleSlot (state, slots);
    const auto header = line.toLowerCase();
    if (header.startsWith ("[[key-zones.velocity-layers.sample-slots]]"))
    {
        state.section = Section::sampleSlot;
    }
    else if (header.startsWith ("[[key-zones.velocity-layers]]"))
    {
        state.section = Section::velocityLayer;
        // A new layer starts without strategy and velocity, so one that lacks these lines does not
        // inherit them from the layer before. A sample-slot header leaves both alone, so the slots
        // of a layer share them.
        state.strategy = ElmultiSlotStrategy::none;
        state.velocity.reset();
    }
    else
    {
        state.section = Section::other;
        state.strategy = ElmultiSlotStrategy::none;
    }
}

// Numbers runs of neighbouring slots that agree in pitch, sample and velocity, from 1 up in list
// order. Equal slots that are not next to each other form separate runs.
void assignRoundRobins (std::vector<ElmultiSampleSlot>& slots)
{
    size_t i = 0;
    while (i < slots.size())
    {
        const auto& first = slots[i];
        size_t end = i + 1;
        while (end < slots.size() && slots[end].pitch == first.pitch && slots[end].sample == first.sample
               && slots[end].velocity == first.velocity)
            ++end;
        const auto count = end - i;
        // The first slot's strategy decides for the whole run. Three alike slots without a
        // strategy get 1, 2, 3 and a single one gets no number; with randomNoRepeat even a single
        // slot gets 1; a forward run stays unnumbered.
        if (first.strategy == ElmultiSlotStrategy::randomNoRepeat
            || (count >= 2 && first.strategy == ElmultiSlotStrategy::none))
            for (size_t k = i; k < end; ++k)
                slots[k].roundRobin = (int) (k - i + 1);
        i = end;
    }
}

// Root mean square of the channels' average over [from, to), so opposite channels cancel: 0.5 and
// -0.5 count as silence. The caller must pass at least one channel and a range inside the buffer;
// an empty range is measured as one frame.
double rmsOfMonoMix (const juce::AudioBuffer<float>& audio, juce::int64 from, juce::int64 to)
{
    const int channels = audio.getNumChannels();
    const auto frames = std::max<juce::int64> (to - from, 1);
    double sum = 0.0;
    for (auto f = from; f < from + frames; ++f)
    {
        float mix = 0.0f;
        for (int c = 0; c < channels; ++c)
            mix += audio.getSample (c, (int) f);
        const double m = (double) (mix / (float) channels);
        sum += m * m;
    }
    return std::sqrt (sum / (double) frames);
}

// A slot whose file has been found. The list keeps the slot order, and its indexes are what
// SourcePlan stores and what places the cut samples.
struct ResolvedSlot
{
    juce::File file;
    int note = 60;
    juce::int64 trimStart = 0;
    std::optional<juce::int64> trimEnd;
    std::optional<int> velocity;
    std::optional<int> roundRobin;
};

juce::File findSampleFile (const juce::File& mapFile, const juce::String& sample,
                           const std::map<juce::String, juce::File>& companions)
{
    // As written: absolute, "~" or relative to the map, each component matched
    // without regard to case when the exact path is missing.
    if (const auto direct = resolveSfzPath (mapFile.getParentDirectory(), sample); isRegularFile (direct))
        return direct;
    // The folders are dropped for the second try: "Drums/Kick.WAV" looks for the companion
    // "kick.wav". When that fails too, the empty File returned makes the caller refuse the whole
    // map.
    const auto name = sample.fromLastOccurrenceOf ("/", false, false).toLowerCase();
    if (const auto hit = companions.find (name); hit != companions.end() && isRegularFile (hit->second))
        return hit->second;
    return {};
}

// The trim-starts of the slots cut from each file (full paths compared without
// regard to case), sorted: the next slice start is then the smallest one above
// a slice's start in any list order, so a map not written in time order slices
// the same way.
using SliceStarts = std::map<juce::String, std::vector<juce::int64>>;

juce::String sliceStartsKey (const juce::File& file)
{
    return file.getFullPathName().toUpperCase(); // as equalsIgnoreCase compares
}

SliceStarts sliceStartsByFile (const std::vector<ResolvedSlot>& slots)
{
    SliceStarts starts;
    for (const auto& slot : slots)
        starts[sliceStartsKey (slot.file)].push_back (slot.trimStart);
    for (auto& entry : starts)
        std::sort (entry.second.begin(), entry.second.end());
    return starts;
}

// The smallest start strictly above the given one. Slots that share a start, such as round robins,
// therefore do not end each other's slice at once. The file must be one that sliceStartsByFile has
// seen, as at() throws on an unknown key.
std::optional<juce::int64> nextSliceStart (const SliceStarts& starts, const juce::File& file, juce::int64 start)
{
    const auto& list = starts.at (sliceStartsKey (file));
    const auto next = std::upper_bound (list.begin(), list.end(), start);
    return next != list.end() ? std::optional<juce::int64> (*next) : std::nullopt;
}

// The distinct sources in order of first use (full paths as written) and the
// slots each one serves, in list order.
struct SourcePlan
{
    std::vector<juce::File> files;
    std::vector<std::vector<size_t>> slotsOfSource;
};

SourcePlan planSources (const std::vector<ResolvedSlot>& slots)
{
    SourcePlan plan;
    std::map<juce::String, size_t> indexOfPath;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // The size before the insert is the index the new file is about to get; for a known path
        // emplace changes nothing and returns the earlier entry. Slots on files A, B, A give files
        // {A, B} and slot lists {0, 2} and {1}.
        const auto [entry, added] = indexOfPath.emplace (slots[i].file.getFullPathName(), plan.files.size());
        if (added)
        {
            plan.files.push_back (slots[i].file);
            plan.slotsOfSource.emplace_back();
        }
        plan.slotsOfSource[entry->second].push_back (i);
    }
    return plan;
}

// The sample of one slot: its bounds, tail and audio, a view of the source's
// audio (every slot of a source shares it). Slots of one source may be cut at
// the same time.
SampleModel cutSlot (const ResolvedSlot& slot, const SourceAudio& source, const SharedAudioBuffer& audio,
                     juce::int64 length, const SliceStarts& starts, bool usesTrims)
{
    // A trim-start past the end of the source falls back to the last frame, so the slice still has
    // at least one.
    const auto start = juce::jlimit<juce::int64> (0, length - 1, slot.trimStart);
    const auto next = nextSliceStart (starts, slot.file, start);
    // A trim-end counts only when it lies above the start; otherwise the slice runs to the next
    // start in the file, or to its end. With starts 0, 12000 and 24000 in 48000 frames, the slot
    // at 12000 without a trim-end stops at 24000.
    const auto candidate = slot.trimEnd && *slot.trimEnd > start ? *slot.trimEnd : next ? *next : length;
    // The hard bound, for the tail as well. In the same example a trim-end of 30000 is cut back to
    // 24000, while 20000 stands but may grow up to 24000. A next start beyond the source is
    // ignored.
    const auto limit = next && *next < length ? *next : length;
    auto end = std::min (candidate, limit);
    if (usesTrims)
        end = extendElmultiSliceTail (audio, start, end, limit);
    const auto sliceLength = std::max<juce::int64> (end - start, 1);

    SampleModel sample;
    sample.audioFile = source.file;
    sample.format = source.format;
    sample.sampleRate = source.sampleRate;
    sample.numberOfChannels = audio.getNumChannels();
    sample.length = sliceLength;
    // A slot that covers the whole buffer shares it as it is; a view is made only for a part.
    sample.audio = start == 0 && sliceLength == audio.getNumSamples() ? audio : audio.view ((int) start, (int) sliceLength);
    sample.rootNote = slot.note;
    if (slot.velocity)
        sample.autosampleVelocity = *slot.velocity;
    if (slot.roundRobin)
        sample.autosampleRoundRobinIndex = *slot.roundRobin;
    sample.autosampleSustainSamples = (int) (sliceLength - 1);
    sample.autosampleLockedOutputSamples = 0;
    sample.loopStart = sample.loopEnd = 0;
    sample.crossfadeSamples = 0;
    sample.hasExistingLoop = sample.preserveExistingLoop = false;
    sample.fluxMode = sample.helixMode = sample.helixManualPending = false;
    sample.alreadyNormalizedToMinus3Db = false;
    sample.includeInExport = true;
    auto base = source.file.getFileNameWithoutExtension().trim();
    if (base.isEmpty())
        base = "slice";
    sample.fileName = base + " " + formatNoteName (slot.note, true) + "." + source.format;
    return sample;
}
} // namespace

// Strips one pair of quotes, only when both ends carry the same kind. The length check keeps a
// lone quote character from counting as both ends. Blanks inside the quotes are trimmed as well.
juce::String unquoteElmultiValue (const juce::String& value)
{
    auto text = value.trim();
    if (text.length() >= 2
        && ((text.startsWithChar ('\'') && text.endsWithChar ('\''))
            || (text.startsWithChar ('"') && text.endsWithChar ('"'))))
        text = text.substring (1, text.length() - 1);
    return text.trim();
}

// Reads the leading whole number and ignores what follows: "44100 # x" gives 44100 and "12-5"
// gives 12. Text that does not begin with a digit or sign gives no value, while a sign alone gives
// 0.
std::optional<juce::int64> parseElmultiInteger (const juce::String& value)
{
    const auto text = value.trim();
    const auto run = text.initialSectionContainingOnly ("+-0123456789");
    if (run.isEmpty())
        return std::nullopt;
    auto p = run.getCharPointer();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');
    juce::int64 result = 0;
    // Low enough that one more multiplication by ten plus a digit still fits in 64 bits, so a very
    // long number stops at this value instead of overflowing.
    constexpr auto maxValue = std::numeric_limits<juce::int64>::max() / 10 - 10;
    for (; *p >= '0' && *p <= '9'; ++p)
        result = std::min (maxValue, result * 10 + (juce::int64) (*p - '0'));
    return negative ? -result : result;
}

std::optional<int> parseElmultiVelocity (const juce::String& value)
{
    const auto text = unquoteElmultiValue (value).toStdString();
    // The leading decimal number only: no hexadecimal, infinity or NaN forms.
    size_t n = 0;
    if (n < text.size() && (text[n] == '+' || text[n] == '-'))
        ++n;
    const auto digitsFrom = n;
    while (n < text.size() && std::isdigit ((unsigned char) text[n]))
        ++n;
    if (n < text.size() && text[n] == '.')
        for (++n; n < text.size() && std::isdigit ((unsigned char) text[n]);)
            ++n;
    // No digit was found before or after the point, as in "", "-" or ".".
    if (n == digitsFrom || (n == digitsFrom + 1 && text[digitsFrom] == '.'))
        return std::nullopt;
    // The exponent is taken only when digits follow it: "0.5e" is read as 0.5.
    if (n < text.size() && (text[n] == 'e' || text[n] == 'E'))
    {
        auto e = n + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && std::isdigit ((unsigned char) text[e]))
        {
            while (e < text.size() && std::isdigit ((unsigned char) text[e]))
                ++e;
            n = e;
        }
    }
    const double v = std::strtod (text.substr (0, n).c_str(), nullptr);
    if (! (v > 0.0) || ! std::isfinite (v))
        return std::nullopt;
    // A value of 1.0 scales to 127.5, rounds to 128 and is clamped to 127; 0.5 gives 63.75 and so
    // 64; 0.001 rounds to 0 and is raised to 1. The cap at 1000 keeps huge input within the range
    // of the rounding and the cast.
    const double scaled = std::min (v * 255.0 * 0.5, 1000.0);
    return juce::jlimit (1, 127, (int) std::lround (scaled));
}

std::vector<ElmultiSampleSlot> parseElmultiSlots (const juce::String& text, juce::String& mapName)
{
    std::vector<ElmultiSampleSlot> slots;
    ParserState state;
    // All three line-end styles are brought to "\n" first, so the text splits alike whichever one
    // it uses.
    const auto lines = juce::StringArray::fromTokens (text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'),
                                                      "\n", "");
    for (const auto& raw : lines)
    {
        const auto line = raw.trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        if (line.startsWith ("[["))
            handleHeader (line, state, slots);
        else
            handleKeyValue (line, state, mapName);
    }
    // No header follows the last slot, so it is committed here. Round robins come after that,
    // because they need complete runs.
    commitSampleSlot (state, slots);
    assignRoundRobins (slots);
    return slots;
}

juce::int64 extendElmultiSliceTail (const juce::AudioBuffer<float>& audio, juce::int64 start, juce::int64 end,
                                    juce::int64 limit)
{
    const juce::int64 frames = audio.getNumSamples();
    if (frames < 2)
        return 1;
    const auto s = juce::jlimit<juce::int64> (0, frames - 1, start);
    // From here on s < end <= limit <= frames holds, which the measurements below rely on to stay
    // inside the buffer.
    limit = std::max (std::min (limit, frames), s + 1);
    end = std::max (std::min (end, limit), s + 1);
    if (limit - s <= 512 || end - s <= 128 || audio.getNumChannels() < 1 || audio.hasBeenCleared())
        return end;

    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max (peak, audio.getMagnitude (c, (int) s, (int) (limit - s)));
    if (peak <= 1.0e-7f)
        return end;

    constexpr juce::int64 window = 256, hop = 64;
    // Quiet is relative to the loudest sample between the start and the limit: a peak of 0.5 gives
    // a threshold of 0.0175. The fixed floor takes over for very faint audio.
    const double threshold = (double) std::max (peak * 0.035f, 2.0e-5f);
    // The slice has already faded by its end, so there is no tail to follow.
    if (rmsOfMonoMix (audio, std::max (s, end - window), end) <= threshold)
        return end;
    if (end + window > limit)
        return end < limit ? end + 1 : end;

    int quiet = 0;
    juce::int64 from = end, lastEnd = end;
    // Four quiet windows in a row end the tail, and a loud one restarts the count. From an end of
    // 10000, quiet windows at 10000, 10064, 10128 and 10192 give 10448. If that never happens, the
    // last window that fits sets the end, at most 63 frames short of the limit.
    while (from + window <= limit)
    {
        lastEnd = from + window;
        quiet = rmsOfMonoMix (audio, from, lastEnd) <= threshold ? quiet + 1 : 0;
        if (quiet == 4)
            return lastEnd;
        from += hop;
    }
    return lastEnd;
}

void ElmultiSourceDecoder::runEach (size_t count, const std::function<void (size_t)>& job)
{
    for (size_t i = 0; i < count; ++i)
        job (i);
}

// Valid only after prepare has set the list; at() throws for an index outside it.
std::optional<SourceAudio> ElmultiSourcesOneByOne::take (size_t index, juce::String& error)
{
    return readSourceAudioFile (files.at (index), error, false);
}

std::optional<ElmultiMapping> readElmultiMapping (const juce::File& file, const juce::Array<juce::File>& companions,
                                                  juce::String& error)
{
    ElmultiSourcesOneByOne decoder;
    return readElmultiMapping (file, companions, error, decoder);
}

std::optional<ElmultiMapping> readElmultiMapping (const juce::File& file, const juce::Array<juce::File>& companions,
                                                  juce::String& error, ElmultiSourceDecoder& decoder)
{
    juce::String text;
    if (file.getFullPathName().isEmpty() || ! isRegularFile (file))
    {
        error = "ELMULTI file not found: " + file.getFullPathName();
        return std::nullopt;
    }
    switch (readRegularTextFile (file, maxElmultiFileBytes, text))
    {
        case TextReadResult::ok: break;
        case TextReadResult::notRegular: error = "ELMULTI file not found: " + file.getFullPathName(); return std::nullopt;
        case TextReadResult::tooLarge: error = "ELMULTI file is too large: " + file.getFileName(); return std::nullopt;
        case TextReadResult::unreadable: error = "ELMULTI file cannot be read: " + file.getFileName(); return std::nullopt;
    }
    if (text.trim().isEmpty())
    {
        error = "ELMULTI file is empty: " + file.getFileName();
        return std::nullopt;
    }

    juce::String mapName;
    const auto slots = parseElmultiSlots (text, mapName);
    if (slots.empty())
    {
        error = "No sample slots found in " + file.getFileName();
        return std::nullopt;
    }
    mapName = mapName.trim();
    if (mapName.isEmpty())
        mapName = file.getFileNameWithoutExtension().trim();

    // One trimmed slot turns on the tail search for the whole map, untrimmed slots included.
    const bool usesTrims = std::any_of (slots.begin(), slots.end(),
                                        [] (const auto& s) { return s.trimStart > 0 || s.trimEnd.has_value(); });

    std::map<juce::String, juce::File> companionIndex;
    for (const auto& companion : companions)
    {
        const auto extension = companion.getFileExtension().toLowerCase();
        // Other file types are left out. Of two companions whose names differ only in case or
        // folder, the later one replaces the earlier.
        if ((extension == ".wav" || extension == ".aif" || extension == ".aiff" || extension == ".flac")
            && isRegularFile (companion))
            companionIndex[companion.getFileName().toLowerCase()] = companion;
    }

    std::vector<ResolvedSlot> resolved;
    for (const auto& slot : slots)
    {
        // Every file is looked up before any decoding starts, so a missing sample fails the map
        // early.
        const auto found = findSampleFile (file, slot.sample, companionIndex);
        if (found == juce::File())
        {
            error = "Sample from .elmulti not found: " + slot.sample;
            return std::nullopt;
        }
        resolved.push_back ({ found, juce::jlimit (0, 127, slot.pitch), slot.trimStart, slot.trimEnd, slot.velocity,
                              slot.roundRobin });
    }

    const auto starts = sliceStartsByFile (resolved);
    const auto plan = planSources (resolved);
    decoder.prepare (plan.files);
    // Source by source in order of first use (so the first unreadable one in
    // list order fails the read), all its slots cut at once as views of it.
    std::vector<std::optional<SampleModel>> cut (resolved.size());
    for (size_t k = 0; k < plan.files.size(); ++k)
    {
        juce::String readError;
        auto source = decoder.take (k, readError);
        if (! source)
        {
            error = "Failed to read source sample for .elmulti: " + readError;
            return std::nullopt;
        }
        // The smaller of the stated length and the frames really held, so that a view cannot reach
        // past the buffer. A source without frames or channels is skipped, and its slots stay
        // empty in the cut list.
        const juce::int64 length = std::min<juce::int64> (source->length, source->audio.getNumSamples());
        if (length < 1 || source->numChannels < 1 || source->audio.getNumChannels() < 1)
            continue;
        // Indexes into the resolved list, not the parsed slots of the same name outside the loop.
        const auto& slots = plan.slotsOfSource[k];
        // The audio moves into the shared buffer here, so the jobs get it as its own argument and
        // use the source only for its file, format and rate.
        const SharedAudioBuffer audio (std::move (source->audio));
        decoder.runEach (slots.size(), [&] (size_t n)
        {
            // Each job writes its own element of a list sized beforehand, so jobs running at the
            // same time need no lock.
            cut[slots[n]] = cutSlot (resolved[slots[n]], *source, audio, length, starts, usesTrims);
        });
    }

    ElmultiMapping mapping;
    for (auto& sample : cut)
        if (sample)
            mapping.samples.push_back (std::move (*sample));

    if (mapping.samples.empty())
    {
        error = "No valid slices found in " + file.getFileName();
        return std::nullopt;
    }
    // Sanitising may leave nothing of the map's name; the file's own name is then used.
    mapping.name = sanitiseFileName (mapName);
    if (mapping.name.isEmpty())
        mapping.name = sanitiseFileName (file.getFileNameWithoutExtension());
    mapping.usesTrims = usesTrims;
    return mapping;
}
