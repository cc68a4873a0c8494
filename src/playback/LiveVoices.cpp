/*
 * Starts, releases and renders the voices of live notes. A note-on can have its sample starts
 * worked out beforehand by prepareSampleVoiceStarts; startSampleVoiceLocked then takes the
 * round-robin step, finds a voice slot and copies the matching start into it. Note-offs only mark
 * voices as held or releasing, and the renderers step the envelope until a released voice ends.
 * For each block renderLive clears the output, lets every active voice add to it, then applies
 * reverb and the output scale. The voices, settings and counters are shared by all of this, and
 * nothing here takes a lock itself.
 */
#include "playback/PlaybackEngine.h"

#include <cmath>

namespace
{
constexpr float wavetableVoiceGain = 1.4125376f; // +3 dB
constexpr float liveOutputScale = 0.70794576f;   // -3 dB
// Sizes the fixed pointer arrays on the stack, so rendering needs no allocation for them. Outputs
// beyond this number get nothing from the voices.
constexpr int maxOutputChannels = 32;

struct ReverbLevelSettings
{
    float roomSize, damping, lfoRateHz, depth, mix, tailSeconds;
};

ReverbLevelSettings reverbSettingsFor (int level) noexcept
{
    switch (level)
    {
        case 1: return { 0.27f, 0.58f, 0.2f, 0.05f, 0.1f, 1.0f };
        case 2: return { 0.5f, 0.46f, 0.27f, 0.08f, 0.22f, 1.6f };
        case 3: return { 0.74f, 0.36f, 0.34f, 0.1f, 0.34f, 2.4f };
        // Level 0 and unknown levels have a tail of 0 seconds, so renderLive keeps no reverb tail
        // for them.
        default: return { 0.5f, 0.46f, 0.27f, 0.08f, 0.22f, 0.0f };
    }
}

// The buffer a voice reads: the baked loop unless there is none, the sample is
// a one-shot, or live play runs as one-shot.
const juce::AudioBuffer<float>& voiceBuffer (const SampleModel& s, int livePlayMode) noexcept
{
    const bool useRaw = s.renderedLoop.getNumChannels() == 0 || s.renderedLoop.getNumSamples() < 2
                        || s.oneShot || livePlayMode == livePlayOneShot;
    return useRaw ? s.audio : s.renderedLoop;
}

// Returns the frame just after the sign change in channel 0, searching at most span frames on, or
// the clamped start when there is none. The search begins at frame 1 or later because it reads the
// frame before. Values -0.2, 0.1 give the index of 0.1; leading silence counts as a crossing at
// its first non-zero frame.
juce::int64 firstZeroCrossing (const juce::AudioBuffer<float>& b, juce::int64 from, int span) noexcept
{
    const juce::int64 n = b.getNumSamples();
    if (n <= 2 || b.getNumChannels() == 0)
        return juce::jlimit<juce::int64> (0, std::max<juce::int64> (n - 1, 0), from);

    const auto* x = b.getReadPointer (0);
    const auto s = juce::jlimit<juce::int64> (1, n - 1, from);
    const auto e = juce::jlimit<juce::int64> (s, n - 1, s + (span >= 2 ? span : 1));

    for (auto i = s; i <= e; ++i)
        if ((x[i - 1] <= 0.0f && 0.0f < x[i]) || (x[i - 1] >= 0.0f && 0.0f > x[i]))
            return i;

    return s;
}

// Frees the slot for a new note. The other fields keep their old values until a start overwrites
// them.
void deactivate (PlaybackEngine::Voice& v) noexcept
{
    v.active = false;
    v.releasing = false;
    v.held = false;
}

// What rendering a sample voice reads: the buffer, the loop as it lies in the
// buffer (its end exclusive: it may be the buffer's length) and where each
// output channel comes from (output k reads channel min (k, channels - 1)).
struct VoiceReads
{
    int frames = 0, channels = 0, outChannels = 0;
    bool looping = false, mono = false;
    juce::int64 loopA = 0, loopB = 0;
    double wrapLength = 1.0;
    float monoScale = 1.0f;
    const float* const* in = nullptr;
    float* outs[maxOutputChannels] {};
    const float* sourceOf[maxOutputChannels] {};
};

// False when the voice has nothing to play: its sample left the set (it would
// never end by itself and would keep the audition silent) or is empty.
bool voiceReads (VoiceReads& r, const PlaybackEngine::Voice& v, const std::vector<SampleModel>& samples, int livePlayMode,
                 bool monoMonitoring, const juce::AudioSourceChannelInfo& info) noexcept
{
    if (v.sampleIndex < 0 || v.sampleIndex >= (int) samples.size())
        return false;
    const auto& b = voiceBuffer (samples[(size_t) v.sampleIndex], livePlayMode);
    r.frames = b.getNumSamples();
    r.channels = b.getNumChannels();
    // Interpolation reads two neighbouring frames, and the loop clamp below needs frames - 2 to be
    // zero or more.
    if (r.frames < 2 || r.channels == 0)
        return false;

    r.looping = v.hasLoop && v.loopAllowed;
    // The buffer may have changed since the voice started, for instance with the play mode, so the
    // loop is fitted to the present buffer: at least one frame long and never past its end.
    r.loopA = juce::jlimit<juce::int64> (0, r.frames - 2, v.loopStart);
    r.loopB = std::max (r.loopA + 1, std::min (v.loopEnd, (juce::int64) r.frames));
    // Taken from the voice's own loop, not the clamped one, so a jump goes back by the length the
    // voice was started with. It is at least 1 because fmod divides by it.
    r.wrapLength = v.loopEnd - v.loopStart < 2 ? 1.0 : (double) (v.loopEnd - v.loopStart);

    // Voices feed at most the first maxOutputChannels outputs.
    r.outChannels = std::min (info.buffer->getNumChannels(), maxOutputChannels);
    for (int ch = 0; ch < r.outChannels; ++ch)
        r.outs[ch] = info.buffer->getWritePointer (ch, info.startSample);
    // Mono monitoring averages all channels of the sample, which only matters with two or more.
    r.mono = monoMonitoring && r.channels >= 2;
    r.monoScale = 1.0f / (float) r.channels;
    r.in = b.getArrayOfReadPointers();
    for (int ch = 0; ch < r.outChannels; ++ch)
        r.sourceOf[ch] = r.in[std::min (ch, r.channels - 1)];
    return true;
}

// Adds one frame read between index and next, scaled, to the outputs.
inline void addFrame (const VoiceReads& r, int i, juce::int64 index, juce::int64 next, float fraction, float scale) noexcept
{
    // Linear interpolation: values 0.2 and 0.6 at fraction 0.25 give 0.3. The result is added, not
    // assigned, because all voices share the same outputs.
    if (r.mono)
    {
        float sum = 0.0f;
        for (int c = 0; c < r.channels; ++c)
            sum += r.in[c][index] + (r.in[c][next] - r.in[c][index]) * fraction;
        const auto value = sum * r.monoScale * scale;
        for (int ch = 0; ch < r.outChannels; ++ch)
            r.outs[ch][i] += value;
    }
    else
    {
        for (int ch = 0; ch < r.outChannels; ++ch)
        {
            const auto* x = r.sourceOf[ch];
            r.outs[ch][i] += (x[index] + (x[next] - x[index]) * fraction) * scale;
        }
    }
}

// One frame of the envelope; false when the release has ended the voice.
bool stepEnvelope (PlaybackEngine::Voice& v) noexcept
{
    // Called after the frame has been written, so a new voice's first frame has envelope 0. On
    // false the caller must stop rendering the voice at once.
    if (v.releasing)
    {
        v.envelope -= v.releaseStep;
        if (v.envelope <= 0.0f)
        {
            deactivate (v);
            return false;
        }
    }
    else if (v.envelope < 1.0f)
    {
        // The floor lets the envelope rise even with an attack step of zero.
        v.envelope = std::min (1.0f, v.envelope + std::max (v.attackStep, 1.0e-6f));
    }
    return true;
}
} // namespace

//==============================================================================
float PlaybackEngine::BufferPlaybackSource::attackStepLocked() const noexcept
{
    // The attack lasts at least 3 ms, even when switched off: at 48000 Hz that is 144 frames, a
    // step of about 0.0069. The outer max keeps the step at 1 or below and the divisor above zero.
    const double a = attackEnabled ? attackMs / 1000.0 : 0.0;
    return (float) (1.0 / std::max (sampleRate * std::max (a, 0.003), 1.0));
}

float PlaybackEngine::BufferPlaybackSource::releaseStepLocked() const noexcept
{
    // An enabled release lasts at least 10 ms, a disabled one 4 ms (192 frames at 48000 Hz). The
    // step is meant for a fall from full level, so a voice released at half level ends in half the
    // time.
    const double r = releaseEnabled ? std::max (releaseMs / 1000.0, 0.01) : 0.004;
    return (float) (1.0 / std::max (sampleRate * r, 1.0));
}

bool PlaybackEngine::BufferPlaybackSource::anyVoiceActive() const noexcept
{
    for (const auto& v : voices)
        if (v.active)
            return true;
    return false;
}

// Silences everything at once, without a release. The round-robin counters are left as they are,
// so cycling goes on where it was.
void PlaybackEngine::BufferPlaybackSource::clearVoicesLocked() noexcept
{
    for (auto& v : voices)
    {
        v.active = false;
        v.releasing = false;
        v.held = false;
        v.note = -1;
        v.sampleIndex = -1;
        v.position = 0.0;
        v.envelope = 0.0f;
    }
}

// Ends the notes that noteOffLocked kept sounding under the latch; voices whose key is still down
// are not held and play on.
void PlaybackEngine::BufferPlaybackSource::releaseHeldVoicesLocked() noexcept
{
    const auto step = releaseStepLocked();
    for (auto& v : voices)
    {
        if (v.active && v.held)
        {
            v.held = false;
            v.releasing = true;
            v.releaseStep = step;
        }
    }
}

void PlaybackEngine::BufferPlaybackSource::noteOffLocked (int note, bool respectLatch) noexcept
{
    const auto step = releaseStepLocked();
    for (auto& v : voices)
    {
        // A voice already releasing is skipped, so a second note-off can't change the step of a
        // fade under way.
        if (! v.active || v.note != note || v.releasing)
            continue;

        if (respectLatch && latchOn)
        {
            // Under the latch the voice keeps sounding, merely marked as held. A new note-on for
            // the same note may then replace it.
            v.held = true;
        }
        else
        {
            v.held = false;
            v.releasing = true;
            v.releaseStep = step;
        }
    }
}

bool PlaybackEngine::BufferPlaybackSource::wavetableReadyForNotesLocked() const noexcept
{
    // The table limits match those renderWavetableVoice checks again for each block, since the
    // table can change while a note sounds.
    return wavetableEnabled && wavetableTableCount > 0 && wavetableFrameLength >= 8 && liveEnabled;
}

void PlaybackEngine::BufferPlaybackSource::startWavetableVoiceLocked (int note, int velocity) noexcept
{
    if (voices.empty())
        return;

    // A note whose key is still down isn't started twice. A held one is cut and starts afresh,
    // which also frees its slot for the search below.
    for (auto& v : voices)
    {
        if (! v.active || v.releasing || ! v.wavetable || v.note != note)
            continue;
        if (! v.held)
            return;
        v.active = false;
        v.held = false;
    }

    // The first slot is the fallback when none is free, so a wavetable note then takes over
    // whatever voice sounds there.
    auto* voice = &voices.front();
    for (auto& v : voices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }
    }

    const auto n = juce::jlimit (0, 127, note);
    auto& v = *voice;
    v.active = true;
    v.releasing = false;
    v.held = false;
    v.wavetable = true;
    // The note is stored unclamped, so that noteOffLocked finds the voice by the number it was
    // started with; only the pitch uses the clamped one.
    v.note = note;
    // A negative index never equals a sample's, so the no-retrigger test of startSampleVoiceLocked
    // can't mistake this voice for a sample.
    v.sampleIndex = -2;
    v.rootNote = note;
    v.position = 0.0;
    // Table frames to advance per output frame: note 69 with 2048 frames at 48000 Hz gives 440 *
    // 2048 / 48000, about 18.77.
    v.increment = 440.0 * std::pow (2.0, (n - 69) / 12.0) * wavetableFrameLength / std::max (sampleRate, 1.0);
    v.envelope = 0.0f;
    v.attackStep = attackStepLocked();
    v.releaseStep = 0.0f;
    v.gain = std::sqrt (juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f));
    v.hasLoop = true;
    v.loopAllowed = true;
    v.loopStart = 0;
    v.loopEnd = wavetableFrameLength;
}

SampleVoiceStart sampleVoiceStart (const SampleModel& s, int index, const LiveNoteChoice& choice, int note, int velocity,
                                   int livePlayMode, double deviceRate) noexcept
{
    SampleVoiceStart start;
    start.sampleIndex = index;
    // Nothing else is filled in for an unplayable sample, so playable must be tested before the
    // other fields are used.
    start.playable = s.includeInExport && s.length >= 2 && s.audio.getNumSamples() >= 2;
    if (! start.playable)
        return start;

    const auto root = (s.rootNote >= 0 && s.rootNote <= 127) ? s.rootNote : choice.fallbackRoot;
    const double t = s.importSfzTransposeSemitones + s.importSfzTuneCents / 100.0;
    // Makes up for differing rates: a 44100 Hz sample on a 48000 Hz device advances 0.91875 frames
    // at its root, and twice that, 1.8375, an octave above.
    const double k = deviceRate > 1.0 ? s.sampleRate / deviceRate : 1.0;
    start.rootNote = root;
    // At the root and without tuning the step is the bare rate ratio. With equal rates it is
    // exactly 1, so positions stay whole and frames are read without interpolation.
    start.increment = (note == root && std::abs (t) < 1.0e-6) ? k : std::pow (2.0, (note - root + t) / 12.0) * k;

    // A sample that belongs to a velocity layer plays at full gain, as velocity has already had
    // its say in the choice of recording. Otherwise gain is the square root of velocity / 127, so
    // about a quarter of the range gives half the gain.
    const bool velocityLayer = choice.chosenByVelocity || (s.autosampleVelocity >= 0 && s.autosampleUsedVelocityLayers);
    start.gain = velocityLayer ? 1.0f : std::sqrt (juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f));

    const auto length = s.length;
    // A loop needs at least two frames; a shorter one is treated as none.
    start.hasLoop = s.hasExistingLoop && s.loopStart + 1 < s.loopEnd;
    if (start.hasLoop)
    {
        // With 1000 frames, a loop from 200 to 5000 becomes 200 to 1000. The start stays at length
        // - 2 or below, so there is always room for an end after it.
        start.loopStart = std::max<juce::int64> (0, std::min (s.loopStart, length - 2));
        start.loopEnd = std::max (std::min (s.loopEnd, length), start.loopStart + 1); // exclusive: may be the length
        start.loopAllowed = ! s.oneShot && livePlayMode != livePlayOneShot;
    }
    else
    {
        start.loopStart = 0;
        start.loopEnd = length - 1;
        start.loopAllowed = false;
    }

    const auto& b = voiceBuffer (s, livePlayMode);
    // Loop-only play enters near the loop start; the other cases begin near the start of the
    // buffer. The search runs on the buffer the voice will read, as the position is an index into
    // it.
    start.position = (double) (livePlayMode == livePlayLoopOnly && start.hasLoop ? firstZeroCrossing (b, start.loopStart, 96)
                                                                                 : firstZeroCrossing (b, 1, 384));
    return start;
}

// Works out a start for every sample the note could end up with, since the counter that decides
// among the round-robin entries is read only later. The list grows here, so that
// startSampleVoiceLocked needs no allocation.
SampleVoiceStarts prepareSampleVoiceStarts (const std::vector<SampleModel>& samples, const LiveNoteChoice& choice, int note,
                                            int velocity, int livePlayMode, double deviceRate)
{
    // Mode and rate are kept with the starts because increment, loop and position depend on them;
    // startSampleVoiceLocked uses the starts only while both still match.
    SampleVoiceStarts prepared { livePlayMode, deviceRate, {} };
    if (samples.empty() || choice.sampleIndex < 0)
        return prepared;
    const auto add = [&] (int index)
    {
        // The same clamp as in startSampleVoiceLocked, so that its search by index finds this
        // entry.
        index = juce::jlimit (0, (int) samples.size() - 1, index);
        prepared.starts.push_back (sampleVoiceStart (samples[(size_t) index], index, choice, note, velocity, livePlayMode, deviceRate));
    };
    add (choice.sampleIndex);
    for (const int index : choice.roundRobinList)
        add (index);
    return prepared;
}

// prepared may be null. When given, it must have been made from the same samples, note and
// velocity, because its entries are matched by index, play mode and rate alone.
void PlaybackEngine::BufferPlaybackSource::startSampleVoiceLocked (int note, const LiveNoteChoice& choice, int velocity,
                                                                   const SampleVoiceStarts* prepared) noexcept
{
    if (liveSamples == nullptr || liveSamples->empty() || choice.sampleIndex < 0)
        return;

    const auto& samples = *liveSamples;
    // The counter advances here, before the checks below, so a note that then turns out unplayable
    // or already sounding still uses up its turn.
    const auto index = juce::jlimit (0, (int) samples.size() - 1, takeRoundRobin (choice, roundRobinCounters));

    const SampleVoiceStart* start = nullptr;
    if (prepared != nullptr && prepared->livePlayMode == livePlayMode && prepared->sampleRate == sampleRate)
        for (const auto& known : prepared->starts)
            if (known.sampleIndex == index)
            {
                start = &known;
                break;
            }
    // Declared outside the branch because start points to it until the end of the method.
    SampleVoiceStart workedOut;
    if (start == nullptr)
    {
        workedOut = sampleVoiceStart (samples[(size_t) index], index, choice, note, velocity, livePlayMode, sampleRate);
        start = &workedOut;
    }

    if (! start->playable || voices.empty())
        return;

    for (auto& v : voices)
    {
        if (! v.active || v.releasing || v.note != note)
            continue;
        // A held voice of the same note makes way for the new one, so latched notes don't pile up.
        // Voices in release are passed over above and ring out beside the new voice.
        if (v.held)
        {
            v.active = false;
            v.held = false;
            continue;
        }
        // A different sample on the same note, such as the next round-robin entry, goes on to a
        // voice of its own.
        if (v.sampleIndex == index)
            return; // already sounding: no retrigger
    }

    Voice* voice = nullptr;
    for (auto& v : voices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }
    }

    if (voice == nullptr)
    {
        // Steal the quietest; a releasing voice counts at 35 % of its level.
        float lowest = 0.0f;
        for (auto& v : voices)
        {
            // A releasing voice at 0.8 counts as 0.28 and is taken before a sounding one at 0.3.
            // Only the envelope is compared, not the voice's gain.
            const auto level = v.envelope * (v.releasing ? 0.35f : 1.0f);
            if (voice == nullptr || level < lowest)
            {
                voice = &v;
                lowest = level;
            }
        }
    }

    auto& v = *voice;
    v.active = true;
    v.releasing = false;
    v.held = false;
    v.wavetable = false;
    v.note = note;
    v.sampleIndex = index;
    v.rootNote = start->rootNote;
    v.increment = start->increment;
    v.attackStep = attackStepLocked();
    // Starts from silence, even in a slot just taken from a sounding voice.
    v.envelope = 0.0f;
    v.releaseStep = 0.0f;
    v.gain = start->gain;
    v.hasLoop = start->hasLoop;
    v.loopStart = start->loopStart;
    v.loopEnd = start->loopEnd;
    v.loopAllowed = start->loopAllowed;
    v.position = start->position;
}

//==============================================================================
void PlaybackEngine::BufferPlaybackSource::renderWavetableVoice (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept
{
    const auto count = wavetableTableCount;
    const auto frameLength = wavetableFrameLength;

    // The table may have been replaced since the note started, so its size is checked before any
    // pointer into it is formed.
    if (! wavetableEnabled || count <= 0 || frameLength < 8
        || wavetableData.size() < (size_t) count * (size_t) frameLength)
    {
        deactivate (v);
        return;
    }

    // Read once, so the table position stays constant within a block. With glide, 2.25 mixes
    // tables 2 and 3 at fraction 0.25; without it, 2.6 is rounded to table 3 alone.
    auto t = juce::jlimit (0.0, (double) (count - 1), wavetablePosition);
    if (! wavetableGlide)
        t = std::round (t);
    const auto table = juce::jlimit (0, count - 1, (int) std::floor (t));
    const auto fraction = wavetableGlide ? (float) (t - table) : 0.0f;
    const auto* lower = wavetableData.data() + (size_t) table * (size_t) frameLength;
    // At the last table the upper one is the same table, which keeps the pointer within the data.
    const auto* upper = wavetableData.data() + (size_t) std::min (table + 1, count - 1) * (size_t) frameLength;
    // Cosine and sine gains have squares that add up to 1: at fraction 0.25 they are about 0.92
    // and 0.38.
    const auto lowerGain = std::cos (fraction * juce::MathConstants<float>::halfPi);
    const auto upperGain = std::sin (fraction * juce::MathConstants<float>::halfPi);

    const auto readTable = [frameLength] (const float* x, double phase)
    {
        // The table is one cycle, so its last frame interpolates towards frame 0. The min covers a
        // phase that rounding has brought up to frameLength.
        const auto i = std::min ((int) phase, frameLength - 1);
        const auto j = i + 1 < frameLength ? i + 1 : 0;
        return x[i] + (x[j] - x[i]) * (float) (phase - i);
    };

    const auto outChannels = std::min (info.buffer->getNumChannels(), maxOutputChannels);
    float* outs[maxOutputChannels] {};
    for (int ch = 0; ch < outChannels; ++ch)
        outs[ch] = info.buffer->getWritePointer (ch, info.startSample);

    for (int i = 0; i < info.numSamples; ++i)
    {
        // Folds the position into the current table, whose length may differ from the one the note
        // started with.
        auto phase = std::fmod (v.position, (double) frameLength);
        if (phase < 0.0)
            phase += frameLength;

        float value = readTable (lower, phase);
        if (fraction > 0.0f)
            value = value * lowerGain + readTable (upper, phase) * upperGain;

        value *= v.envelope * v.gain * wavetableVoiceGain;
        for (int ch = 0; ch < outChannels; ++ch)
            outs[ch][i] += value;

        // Storing the folded phase keeps the position small however long the note lasts.
        v.position = phase + v.increment;

        if (! stepEnvelope (v))
            return;
    }
}

// The block form of renderSampleVoiceDirect, frame for frame the same output.
// Between loop jumps and the ends of the buffer, every frame reads frames
// index and index + 1 of the buffer; those runs go without the checks, clamps
// and wraps of a frame at an edge, which take the straightforward path.
void PlaybackEngine::BufferPlaybackSource::renderSampleVoice (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept
{
    VoiceReads r;
    if (! voiceReads (r, v, *liveSamples, livePlayMode, monoMonitoring, info))
    {
        deactivate (v);
        return;
    }
    const bool looping = r.looping;
    const auto& outs = r.outs;
    const auto& sourceOf = r.sourceOf;
    // The fast path uses the voice's own loop points for its jump, as the direct form does, so
    // both arrive at the same positions.
    const auto loopStartAt = (double) v.loopStart, loopEndAt = (double) v.loopEnd;
    const auto wrapLength = r.wrapLength;

    // A frame at position p runs on the fast path when p < runEnd: then p is
    // below the last frame (no end handling, no clamp), and inside a loop
    // index + 1 is still inside it (no wrap of the read).
    const double runEnd = looping ? std::min ((double) (r.frames - 1), (double) (r.loopB - 1)) : (double) (r.frames - 1);
    const bool stereoPair = ! r.mono && r.outChannels == 2;

    int i = 0;
    while (i < info.numSamples)
    {
        if (! (v.position >= 0.0 && v.position < runEnd))
        {
            // Edge frames, exactly as the straightforward form renders them:
            // without a loop the position never comes back, so the rest of the
            // block; in a loop, this frame.
            if (! looping || ! (v.position >= 0.0))
            {
                renderSampleVoiceDirect (v, juce::AudioSourceChannelInfo (info.buffer, info.startSample + i, info.numSamples - i));
                return;
            }
            juce::AudioSourceChannelInfo one (info.buffer, info.startSample + i, 1);
            // The direct form updates the voice itself, so the next turn picks up its position;
            // the voice may also have ended in this frame.
            renderSampleVoiceDirect (v, one);
            if (! v.active)
                return;
            ++i;
            continue;
        }

        // The run works on local copies, written back after it. releasing can be read once because
        // only the direct form starts a release during rendering.
        double position = v.position;
        float envelope = v.envelope;
        const float gain = v.gain;
        const float attack = std::max (v.attackStep, 1.0e-6f);
        const bool releasing = v.releasing;
        bool ended = false;

        // A jump back to the loop start stays within the run. It ends when the block does, when
        // the release is over, or when the position lands on an edge frame.
        for (; i < info.numSamples && position < runEnd; ++i)
        {
            const auto index = (juce::int64) position;
            const auto fraction = (float) (position - (double) index);
            const auto scale = envelope * gain;
            if (stereoPair)
            {
                const float* l = sourceOf[0];
                const float* r = sourceOf[1];
                outs[0][i] += (l[index] + (l[index + 1] - l[index]) * fraction) * scale;
                outs[1][i] += (r[index] + (r[index + 1] - r[index]) * fraction) * scale;
            }
            else
            {
                addFrame (r, i, index, index + 1, fraction, scale);
            }

            position += v.increment;
            // For a loop from 200 to 600, position 601 has offset 401 and goes to 201. The check
            // comes right after the step, so no frame is read from beyond the loop.
            if (looping && position >= loopEndAt)
            {
                // One loop length back is what the straightforward form's
                // fmod gives whenever the offset is below two lengths (fmod is
                // exact, and so is that subtraction).
                const double offset = std::max (position - loopStartAt, 0.0);
                position = loopStartAt + (offset < 2.0 * wrapLength ? offset - wrapLength : std::fmod (offset, wrapLength));
            }

            if (releasing)
            {
                envelope -= v.releaseStep;
                if (envelope <= 0.0f)
                {
                    ended = true;
                    ++i;
                    break;
                }
            }
            else if (envelope < 1.0f)
            {
                envelope = std::min (1.0f, envelope + attack);
            }
        }

        // Must come before another edge frame or the next block, both of which start from the
        // voice's fields.
        v.position = position;
        v.envelope = envelope;
        if (ended)
        {
            deactivate (v);
            return;
        }
    }
}

// The reference form: it handles every position, including loop seams and the end of the buffer,
// one frame at a time. renderSampleVoice hands it the frames it can't run through quickly, so a
// change to reading, stepping or wrapping must be made in both.
void PlaybackEngine::BufferPlaybackSource::renderSampleVoiceDirect (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept
{
    VoiceReads r;
    if (! voiceReads (r, v, *liveSamples, livePlayMode, monoMonitoring, info))
    {
        deactivate (v);
        return;
    }
    const bool looping = r.looping;
    const int frames = r.frames;
    const auto loopA = r.loopA, loopB = r.loopB;
    const auto wrapLength = r.wrapLength;
    const auto lastFrame = (double) (frames - 1);

    // The max keeps fmod's result from being negative. Position 1001.5 in a loop from 200 to 1000
    // gives 200 + 1.5 = 201.5.
    const auto wrap = [&v, wrapLength] (double p)
    { return (double) v.loopStart + std::fmod (std::max (p - (double) v.loopStart, 0.0), wrapLength); };

    for (int i = 0; i < info.numSamples; ++i)
    {
        if (v.position >= lastFrame)
        {
            if (looping)
            {
                v.position = wrap (v.position);
            }
            else if (! v.releasing)
            {
                // A sample that runs out doesn't stop dead: the read position stays clamped to the
                // last frame while the release fades that value out.
                v.releasing = true;
                v.releaseStep = releaseStepLocked();
            }
            else if (v.envelope <= 0.0f)
            {
                deactivate (v);
                return;
            }
        }

        // Inside a loop that ends at the last frame, reads go on towards the loop start.
        const auto p = looping && v.position < (double) loopB ? std::max (v.position, 0.0) : juce::jlimit (0.0, lastFrame, v.position);
        juce::int64 index;
        juce::int64 next;
        float fraction;

        // Before the loop start, the voice reads plainly through the lead-in; the branch below
        // serves that and voices that don't loop.
        if (looping && p >= (double) v.loopStart)
        {
            // Unclamped: the loop's last frame may be the buffer's, and reads on
            // towards the loop start.
            auto q = std::max (v.position, p);
            // Folds a position beyond the fitted loop back into it, which can happen when the
            // voice's own loop reaches past the present buffer.
            if (q >= (double) loopB)
                q = (double) loopA + std::fmod (q - (double) loopA, (double) std::max<juce::int64> (loopB - loopA, 1));
            index = juce::jlimit<juce::int64> (loopA, loopB - 1, (juce::int64) q); // q >= 0
            fraction = (float) (q - (double) index);
            // In a loop from 200 to 600, q = 599.25 reads frame 599 and, for the quarter step,
            // frame 200.
            next = index + 1 >= loopB ? loopA : index + 1;
        }
        else
        {
            index = (juce::int64) p;
            fraction = (float) (p - (double) index);
            next = std::min<juce::int64> (index + 1, frames - 1);
        }

        const auto scale = v.envelope * v.gain;

        addFrame (r, i, index, next, fraction, scale);

        // Stepping and wrapping follow the read, so the position left at the end of a block is the
        // next frame to play.
        v.position += v.increment;
        if (looping && v.position >= (double) v.loopEnd)
            v.position = wrap (v.position);

        if (! stepEnvelope (v))
            return;
    }
}

void PlaybackEngine::BufferPlaybackSource::renderLive (const juce::AudioSourceChannelInfo& info, bool anyActive) noexcept
{
    // The voices only add to the output, so whatever the buffer held must go first.
    info.clearActiveBufferRegion();

    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        if (v.wavetable)
            renderWavetableVoice (v, info);
        else if (straightforwardVoices)
            renderSampleVoiceDirect (v, info);
        else
            renderSampleVoice (v, info);
    }

    // Any active voice sets the tail to its full length, 48000 frames for level 1 at 48000 Hz.
    // Without one it shrinks by the block length, down to zero.
    if (anyActive)
        reverbTailFrames = (int) std::round (reverbSettingsFor (reverbLevel).tailSeconds * sampleRate);
    else
        reverbTailFrames = std::max (0, reverbTailFrames - info.numSamples);

    // Runs without voices too, so that the reverb of ended notes can still be heard.
    if (reverbLevel != 0 && info.buffer->getNumChannels() > 0)
        applyReverb (info);

    // A buffer still marked as cleared holds only zeros, so there is nothing to scale.
    if (! info.buffer->hasBeenCleared())
        info.buffer->applyGain (info.startSample, info.numSamples, liveOutputScale);
}

void PlaybackEngine::BufferPlaybackSource::applyReverb (const juce::AudioSourceChannelInfo& info)
{
    const auto settings = reverbSettingsFor (reverbLevel);

    reverbParameters.roomSize = settings.roomSize;
    reverbParameters.damping = settings.damping;
    // The reverb returns the wet signal alone, because the loop below modulates it before mixing
    // in the dry one.
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);

    auto& out = *info.buffer;
    const auto stereo = out.getNumChannels() >= 2;
    const auto channels = stereo ? 2 : 1;
    // Read before any write pointer is taken, since getWritePointer resets the cleared mark.
    const bool silent = out.hasBeenCleared();
    const auto mix = settings.mix;
    const auto depth = settings.depth;
    const auto phaseStep = juce::MathConstants<float>::twoPi * settings.lfoRateHz / (float) std::max (sampleRate, 1.0);

    // A block longer than prepared goes through in pieces of the prepared
    // length: the reverb and the LFO run on across them, and nothing grows
    // on the audio thread. Only a source never prepared makes its buffers here.
    if (dryBuffer.getNumSamples() < 1)
    {
        // Both buffers get two channels even for mono output, because the pointers to channel 1
        // are taken below in either case.
        dryBuffer.setSize (2, info.numSamples, false, false, true);
        wetBuffer.setSize (2, info.numSamples, false, false, true);
    }
    const auto piece = dryBuffer.getNumSamples();
    for (int done = 0; done < info.numSamples; done += piece)
    {
        const auto n = std::min (piece, info.numSamples - done);
        const auto start = info.startSample + done;

        for (int c = 0; c < channels; ++c)
        {
            if (silent)
                juce::FloatVectorOperations::clear (dryBuffer.getWritePointer (c), n);
            else
                juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (c), out.getReadPointer (c, start), n);
            // The reverb works in place, so it gets a copy and the dry signal survives for the
            // mix.
            juce::FloatVectorOperations::copy (wetBuffer.getWritePointer (c), dryBuffer.getReadPointer (c), n);
        }

        if (stereo)
            reverb.processStereo (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), n);
        else
            reverb.processMono (wetBuffer.getWritePointer (0), n);

        float* left = out.getWritePointer (0, start);
        float* right = stereo ? out.getWritePointer (1, start) : nullptr;
        const float* dryL = dryBuffer.getReadPointer (0);
        const float* dryR = dryBuffer.getReadPointer (1);
        const float* wetL = wetBuffer.getReadPointer (0);
        const float* wetR = wetBuffer.getReadPointer (1);

        for (int i = 0; i < n; ++i)
        {
            const auto s = std::sin (lfoPhase);
            // The LFO moves the wet level in opposite directions on the two sides: at its peak
            // with depth 0.08, left is scaled by 1.08 and right by 0.92. Level 2 then mixes 0.22
            // wet with 0.78 dry.
            left[i] = (1.0f + s * depth) * wetL[i] * mix + dryL[i] * (1.0f - mix);
            if (right != nullptr)
                right[i] = (1.0f - s * depth) * wetR[i] * mix + dryR[i] * (1.0f - mix);

            lfoPhase += phaseStep;
            // One subtraction is enough, as a step is always shorter than a full turn. It keeps
            // the phase small, and with it the precision of the sine.
            if (lfoPhase > juce::MathConstants<float>::twoPi)
                lfoPhase -= juce::MathConstants<float>::twoPi;
        }
    }
}
