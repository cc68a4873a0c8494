/*
 * Plays notes through the real engine and checks its voices and the rendered samples without an
 * audio device. A test installs a sample set, sends note events and then pulls blocks; envelopes
 * advance only while blocks are rendered, so the frame counts decide what can be seen. Voices,
 * settings and the audition share one source object behind a mutex, which the tests take when they
 * touch its fields directly. The later tests compare whole blocks with a reference: a reverb set
 * up by hand, and the frame-by-frame form of the voice renderer.
 */
#include "PlaybackTestSupport.h"
#include "support/SeamMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playback_test;

namespace
{
// The fixture base supplies the engine and the source that the tests use by name.
class LiveVoices : public ::testing::Test, public EngineFixture
{
protected:
    // The source keeps only a pointer, so the set must live as long as notes and blocks may use
    // it. The reverb level is overwritten on each call and returns to 0 when it is left out.
    void useSet (std::vector<SampleModel>& set, int reverbLevel = 0)
    {
        const std::lock_guard lock (source.mutex);
        source.liveSamples = &set;
        source.liveEnabled = true;
        source.reverbLevel = reverbLevel;
    }

    // Takes the source's mutex itself, so tests call it outside their own locked blocks.
    int activeVoices()
    {
        const std::lock_guard lock (source.mutex);
        int n = 0;
        for (const auto& v : source.voices)
            n += v.active ? 1 : 0;
        return n;
    }

    // Returns the first active voice with this note, or null. The pointer leads into the engine's
    // own voice array, so what it shows changes with later events and blocks.
    const PlaybackEngine::Voice* voiceOf (int note)
    {
        for (const auto& v : source.voices)
            if (v.active && v.note == note)
                return &v;
        return nullptr;
    }
};

SampleModel rooted (SampleModel s, int root)
{
    s.rootNote = root;
    return s;
}
} // namespace

// A step is one divided by the length of the ramp in frames. At 48 kHz, 8 ms is 384 frames and 320
// ms is 15360. A switched-off stage still ramps, over 3 ms (144 frames) for the attack and 4 ms
// (192 frames) for the release.
TEST_F (LiveVoices, EnvelopeStepsFromTheSettings)
{
    struct Case { bool attackOn; float attackMs; bool releaseOn; float releaseMs; double rate; float attack; float release; };
    const Case cases[] = {
        { false, 8.0f, false, 320.0f, 48000.0, 1.0f / 144.0f, 1.0f / 192.0f },
        { true, 8.0f, true, 320.0f, 48000.0, 1.0f / 384.0f, 1.0f / 15360.0f },
        { true, 1.0f, true, 10.0f, 48000.0, 1.0f / 144.0f, 1.0f / 480.0f }, // attack floor 3 ms
        { true, 120.0f, true, 2000.0f, 44100.0, 1.0f / 5292.0f, 1.0f / 88200.0f },
        { false, 8.0f, false, 320.0f, 100.0, 1.0f, 1.0f },                    // at least one frame
    };
    for (const auto& c : cases)
    {
        engine.setLivePlaySettings (0, c.attackOn, c.releaseOn, c.attackMs, c.releaseMs, 0);
        const std::lock_guard lock (source.mutex);
        // Written directly so that each row has its own rate. At 100 Hz a 3 ms ramp is 0.3 of a
        // frame and is raised to one frame, which caps the step at 1.
        source.sampleRate = c.rate;
        EXPECT_FLOAT_EQ (source.attackStepLocked(), c.attack) << c.attackMs << " at " << c.rate;
        EXPECT_FLOAT_EQ (source.releaseStepLocked(), c.release) << c.releaseMs << " at " << c.rate;
    }
}

TEST_F (LiveVoices, SettingsClampAttackAndRelease)
{
    struct Case { float attackIn, releaseIn, attack, release; };
    // The attack is kept within 1 to 1200 ms and the release within 10 to 6000 ms. The 3 ms attack
    // floor is not applied to the stored value, only when the step is computed.
    const Case cases[] = { { 0.0f, 0.0f, 1.0f, 10.0f }, { 5000.0f, 9000.0f, 1200.0f, 6000.0f }, { 30.0f, 500.0f, 30.0f, 500.0f } };
    for (const auto& c : cases)
    {
        engine.setLivePlaySettings (1, true, false, c.attackIn, c.releaseIn, 3);
        EXPECT_FLOAT_EQ (source.attackMs, c.attack);
        EXPECT_FLOAT_EQ (source.releaseMs, c.release);
        EXPECT_EQ (source.livePlayMode, 1);
        EXPECT_EQ (source.reverbLevel, 3);
    }
}

// The increment is 2 to the power of (note - root + transpose + cents / 100) / 12, times the
// sample's rate over the device's. With -1200 cents and 96000 Hz, the halved pitch and the doubled
// rate cancel to 1.
TEST_F (LiveVoices, PitchIncrementFromNoteRootTuningAndRates)
{
    struct Case { int note; int transpose; int cents; double sampleRate; double increment; };
    const Case cases[] = {
        { 60, 0, 0, 48000.0, 1.0 },
        { 72, 0, 0, 48000.0, 2.0 },
        { 48, 0, 0, 48000.0, 0.5 },
        { 60, 0, 0, 24000.0, 0.5 },
        { 60, 12, 0, 48000.0, 2.0 },
        { 60, 0, -1200, 96000.0, 1.0 },
        { 61, 0, 0, 44100.0, std::pow (2.0, 1.0 / 12.0) * 44100.0 / 48000.0 },
    };
    for (const auto& c : cases)
    {
        std::vector<SampleModel> set { rooted (makeConstantSample (1000, 0.5f, c.sampleRate), 60) };
        set[0].importSfzTransposeSemitones = c.transpose;
        set[0].importSfzTuneCents = c.cents;
        useSet (set);
        engine.noteOn (c.note, 0, 127);
        const auto* v = voiceOf (c.note);
        ASSERT_NE (v, nullptr);
        EXPECT_NEAR (v->increment, c.increment, 1e-9) << c.note << " " << c.transpose << " " << c.cents;
        // Transpose and cents change the increment only; the voice keeps the sample's root.
        EXPECT_EQ (v->rootNote, 60);
        // Clears the voice before the next row: several rows play note 60, and a voice still
        // sounding would not be started again.
        engine.stopPreview();
    }
}

// An ordinary sample gets the square root of velocity / 127, about 0.5 for velocity 32. A velocity
// layer was already recorded at its loudness, so it plays at 1 whatever the velocity.
TEST_F (LiveVoices, VelocityGainUnlessTheSampleIsAVelocityLayer)
{
    auto layered = rooted (makeConstantSample (1000, 0.5f), 60);
    layered.autosampleUsedVelocityLayers = true;
    layered.autosampleVelocity = 40;
    std::vector<SampleModel> set { rooted (makeConstantSample (1000, 0.5f), 48), layered };
    useSet (set);

    engine.noteOn (48, 0, 32);
    // An index of -1 leaves the choice to the engine, while the call above names sample 0 itself.
    engine.noteOn (60, -1, 100);
    EXPECT_FLOAT_EQ (voiceOf (48)->gain, std::sqrt (32.0f / 127.0f));
    EXPECT_FLOAT_EQ (voiceOf (60)->gain, 1.0f);
}

TEST_F (LiveVoices, LivePathScaleAfterTheAttack)
{
    std::vector<SampleModel> set { rooted (makeConstantSample (48000, 1.0f), 60) };
    useSet (set);
    // Set to 1 so that the expected values contain the live path's own scale and nothing else.
    engine.outputGain = 1.0f;
    engine.noteOn (60, 0, 127);

    // Attack disabled: 1/144 per frame, so frame 144 is at full level.
    const auto out = render (source, 200);
    // The envelope is applied before it is stepped: frame 0 is silent, and frame 72 has reached
    // 72/144, or half.
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_NEAR (out.getSample (0, 72), 0.5f * 0.70794576f, 1e-5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 199), 0.70794576f);
    EXPECT_FLOAT_EQ (out.getSample (1, 199), 0.70794576f);

    // The attack is over by now, so a single frame shows the new gain, which applies in full from
    // the first frame of the block.
    engine.outputGain = 2.0f;
    EXPECT_FLOAT_EQ (render (source, 1).getSample (0, 0), 2.0f * 0.70794576f);
}

TEST_F (LiveVoices, ReleaseEndsTheVoiceAndNoteOffHonoursTheLatch)
{
    std::vector<SampleModel> set { rooted (makeConstantSample (48000, 1.0f), 60) };
    useSet (set);
    engine.noteOn (60, 0, 127);
    // Lets the 144-frame attack finish, so that the release below starts from 1.
    render (source, 200);

    {
        const std::lock_guard lock (source.mutex);
        source.latchOn = true;
    }
    engine.noteOff (60, true);
    EXPECT_TRUE (voiceOf (60)->held);
    EXPECT_FALSE (voiceOf (60)->releasing);

    // The latch is still on; passing false as the second argument releases the voice regardless.
    engine.noteOff (60, false);
    EXPECT_TRUE (voiceOf (60)->releasing);
    // Release enabled at 320 ms: 15360 frames down from 1.
    render (source, 15350);
    EXPECT_EQ (activeVoices(), 1);
    render (source, 20);
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (LiveVoices, SameNoteDoesNotRetriggerButRestartsALatchedVoice)
{
    std::vector<SampleModel> set { rooted (makeConstantSample (48000, 1.0f), 60) };
    useSet (set);
    engine.noteOn (60, 0, 127);
    // After 100 of the 144 attack frames the envelope is near 0.69, while a voice started anew
    // would be at 0.
    render (source, 100);
    engine.noteOn (60, 0, 127);
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_GT (voiceOf (60)->envelope, 0.5f); // the running voice, not a new one

    {
        const std::lock_guard lock (source.mutex);
        source.latchOn = true;
    }
    engine.noteOff (60, true);
    engine.noteOn (60, 0, 127);
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_FALSE (voiceOf (60)->held);
    // A held voice starts over in place: the attack begins again from 0, the hold is cleared, and
    // no second voice appears.
    EXPECT_EQ (voiceOf (60)->envelope, 0.0f);
}

TEST_F (LiveVoices, StealsTheQuietestVoiceCountingReleasesAtThirtyFivePercent)
{
    std::vector<SampleModel> set { rooted (makeConstantSample (48000, 1.0f), 60) };
    useSet (set);
    // Fills all 64 voices in order, so that voice i plays note i and the indices below can stand
    // for notes.
    for (int note = 0; note < 64; ++note)
        engine.noteOn (note, 0, 127);
    ASSERT_EQ (activeVoices(), 64);

    {
        const std::lock_guard lock (source.mutex);
        // No block has been rendered, so the envelopes are still at 0; raising them all to 1
        // leaves only the three set below as candidates.
        for (auto& v : source.voices)
            v.envelope = 1.0f;
        source.voices[10].envelope = 0.2f;     // sustaining at 0.2
        // A release counts at 0.35 of its envelope, and 0.5 * 0.35 = 0.175 is below the 0.2 of
        // voice 10. By the raw envelope alone, voice 20 would not be the quietest.
        source.voices[20].envelope = 0.5f;     // releasing at 0.5: level 0.175
        source.voices[20].releasing = true;
        source.voices[30].envelope = 0.175f;   // a tie with voice 20 keeps the earlier one
    }
    engine.noteOn (100, 0, 127);
    EXPECT_EQ (source.voices[20].note, 100);
    EXPECT_EQ (source.voices[10].note, 10);
    EXPECT_EQ (source.voices[30].note, 30);
    EXPECT_EQ (activeVoices(), 64);
}

// Both roots are played in each round, so a counter shared between them would make root 60 skip
// variants.
TEST_F (LiveVoices, RoundRobinThroughNoteOnAndRootsKeepTheirOwnCounters)
{
    auto rr = [] (int root, int n, float level)
    {
        auto s = rooted (makeConstantSample (1000, level), root);
        s.importRoundRobinIndex = n;
        return s;
    };
    std::vector<SampleModel> set { rr (60, 1, 0.1f), rr (60, 2, 0.2f), rr (60, 3, 0.3f), rr (72, 1, 0.4f), rr (72, 2, 0.5f) };
    useSet (set);

    std::vector<int> played;
    for (int i = 0; i < 4; ++i)
    {
        engine.noteOn (60, -1, 100);
        engine.noteOn (72, -1, 100);
        played.push_back (voiceOf (60)->sampleIndex);
        // Stopping the voices does not reset the counters, so the next round continues the cycle.
        engine.stopPreview();
    }
    EXPECT_EQ (played, (std::vector<int> { 0, 1, 2, 0 }));
}

TEST_F (LiveVoices, LoopOnlyStartsAtTheFirstZeroCrossingFromTheLoopStart)
{
    // A sine of period 100: upward crossings at 0, 100, 200, ...
    auto s = rooted (makeSample (2000, deviceRate, 1, [] (int, int i)
                                 { return std::sin (juce::MathConstants<float>::twoPi * (float) (i % 100) / 100.0f + 0.01f); }),
                     60);
    // The phase offset of 0.01 puts each sign change between two frames. Frame 50 is the first
    // negative one and frame 100 the first positive one, which makes the start positions
    // unambiguous.
    s.hasExistingLoop = true;
    s.loopStart = 1030;
    s.loopEnd = 1900;
    std::vector<SampleModel> set { s };
    useSet (set);

    struct Case { int mode; double start; };
    // Loop only: crossing after 1030 is at 1050 (the downward one). Start and
    // loop / one shot: the first crossing from frame 1 is at 50.
    const Case cases[] = { { livePlayLoopOnly, 1050.0 }, { livePlayStartAndLoop, 50.0 }, { livePlayOneShot, 50.0 } };
    for (const auto& c : cases)
    {
        engine.setLivePlaySettings (c.mode, false, true, 8.0f, 320.0f, 0);
        engine.noteOn (60, 0, 127);
        EXPECT_DOUBLE_EQ (voiceOf (60)->position, c.start) << c.mode;
        // A one-shot voice ignores the loop although the sample has one.
        EXPECT_EQ (voiceOf (60)->loopAllowed, c.mode != livePlayOneShot);
        engine.stopPreview();
    }
}

// A wrap that drops or repeats a frame shows up as an irregular step in the sine, so each jump
// back to the loop start is measured against the waveform around it.
TEST_F (LiveVoices, LoopEndingOnTheLastFramePlaysEveryFrame)
{
    for (const int period : { 100, 48 })
    {
        SCOPED_TRACE (period);
        // Ten whole periods make the waveform continue across the jump; with another length, even
        // a correct wrap would have a step.
        const int loop = 10 * period;
        auto s = rooted (makeSineSample (2400, period), 60);
        s.hasExistingLoop = true;
        s.loopStart = 2400 - loop;
        s.loopEnd = 2400;
        std::vector<SampleModel> set { s };
        useSet (set);
        engine.setLivePlaySettings (livePlayLoopOnly, false, true, 8.0f, 320.0f, 0);
        engine.noteOn (60, 0, 127);
        // At the root and the device's rate the voice steps one frame at a time.
        const int start = (int) voiceOf (60)->position;

        // Long enough for the loop to repeat, so later jumps are tested as well as the first.
        const auto out = render (source, 3 * loop + 10);
        const auto* x = out.getReadPointer (0);
        // The voice moves one frame per output frame, so this is the output frame on which it
        // first returns to the loop start.
        const int firstJump = 2400 - start;
        // Keeps the first jump well clear of the 144-frame attack, whose ramp would distort the
        // comparison.
        ASSERT_GT (firstJump, 300);
        for (int jump = firstJump; jump < 3 * loop; jump += loop)
            EXPECT_LE (seam_test::playedSeamRatio (x, jump, 200, firstJump - 10), 1.0001) << "jump at " << jump;
        engine.stopPreview();
    }
}

TEST_F (LiveVoices, WavetableVoiceIncrementAndGain)
{
    // The sample is silent, so anything heard below must come from the bank.
    std::vector<SampleModel> set { rooted (makeConstantSample (100, 0.0f), 60) };
    useSet (set);

    const int frameLength = 2048;
    std::vector<float> bank ((size_t) frameLength * 2, 0.5f);
    engine.setWavetable (bank.data(), 2, frameLength, true);

    struct Case { int note; double increment; };
    // The increment is the note's frequency times the table length over the device rate: 440 *
    // 2048 / 48000 = 18.7733 for note 69, and twice that an octave up. Note -5 takes the pitch of
    // note 0, but the voice is still found under -5.
    const Case cases[] = { { 69, 18.773333 }, { 81, 37.546667 }, { 57, 9.386667 }, { -5, 440.0 * std::pow (2.0, -69.0 / 12.0) * 2048.0 / 48000.0 } };
    for (const auto& c : cases)
    {
        engine.noteOn (c.note, -1, 127);
        const auto* v = voiceOf (c.note);
        ASSERT_NE (v, nullptr);
        EXPECT_TRUE (v->wavetable);
        // A wavetable voice refers to no sample and carries -2 in place of an index.
        EXPECT_EQ (v->sampleIndex, -2);
        EXPECT_NEAR (v->increment, c.increment, 1e-6) << c.note;
        engine.stopPreview();
    }

    engine.noteOn (69, -1, 127);
    const auto out = render (source, 200);
    // The product of the two scale factors is about 1, so the constant bank value of 0.5 comes out
    // almost unchanged.
    EXPECT_NEAR (out.getSample (0, 199), 0.5f * 1.4125376f * 0.70794576f, 1e-5f);

    // Switching the bank off frees the voice at the next block.
    engine.setWavetable (nullptr, 0, 0, false);
    // Voices are freed by the renderer and not by setWavetable, so one block is needed, even if
    // only of a single frame.
    render (source, 1);
    EXPECT_EQ (activeVoices(), 0);
}

// With table 0 silent and table 1 at 1, the output shows the weight of table 1 directly. At
// position 0.25 with glide, that is the sine of a quarter of the way to 90 degrees, about 0.383.
TEST_F (LiveVoices, WavetableGlideMorphsEqualPower)
{
    std::vector<SampleModel> set { rooted (makeConstantSample (100, 0.0f), 60) };
    useSet (set);
    std::vector<float> bank (16, 0.0f);
    std::fill (bank.begin() + 8, bank.end(), 1.0f); // table 0 silent, table 1 at 1
    engine.setWavetable (bank.data(), 2, 8, true);

    struct Case { double position; bool glide; float expected; };
    const Case cases[] = {
        { 0.25, true, std::sin (0.25f * juce::MathConstants<float>::halfPi) },
        { 0.25, false, 0.0f },
        { 0.5, false, 1.0f }, // rounds half away from zero
        { 5.0, false, 1.0f },  // clamped to the last table
    };
    for (const auto& c : cases)
    {
        {
            const std::lock_guard lock (source.mutex);
            // The position counts tables: 0 is the first and 1 the last here. Without glide it is
            // rounded to a whole table, so 0.25 gives table 0.
            source.wavetablePosition = c.position;
            source.wavetableGlide = c.glide;
        }
        engine.noteOn (69, -1, 127);
        // The frame checked is 199, after the attack, so the envelope no longer affects the level.
        const auto out = render (source, 200);
        EXPECT_NEAR (out.getSample (0, 199), c.expected * 1.4125376f * 0.70794576f, 1e-5f) << c.position;
        engine.stopPreview();
    }
}

TEST_F (LiveVoices, StaleSampleIndexIsFreedAndTheAuditionPlaysAgain)
{
    // The levels 1, 0.25 and 0.5 differ so that the output tells which of the two sets or the
    // audition was heard.
    std::vector<SampleModel> first { rooted (makeConstantSample (48000, 1.0f), 60), rooted (makeConstantSample (48000, 1.0f), 72) };
    std::vector<SampleModel> shrunk { rooted (makeConstantSample (48000, 0.25f), 60) };
    useSet (first);
    engine.noteOn (72, 1, 127);
    render (source, 10);

    // The voice still points at index 1, which the new set of one sample does not have.
    useSet (shrunk);
    auto s = makeConstantSample (4000, 0.5f);
    engine.setPreviewSample (&s);
    {
        const std::lock_guard lock (source.mutex);
        source.startPlaybackMode (PlaybackMode::Loop);
    }
    // This block only drops the stale voice; the audition is expected in the block after it,
    // without the live path's scale.
    render (source, 1);
    EXPECT_EQ (activeVoices(), 0);

    const auto out = render (source, 300);
    EXPECT_FLOAT_EQ (out.getSample (0, 299), 0.5f);
}

// The sample must have more than one frame and be included, even when its index is given outright.
// The count after the first three notes covers them all, since nothing in between stops a voice.
TEST_F (LiveVoices, NoteOnPlaysNothingWithoutAPlayableSample)
{
    auto tooShort = rooted (makeConstantSample (1, 1.0f), 60);
    auto excluded = rooted (makeConstantSample (100, 1.0f), 60);
    excluded.includeInExport = false;
    std::vector<SampleModel> set { tooShort, excluded };

    engine.noteOn (60, -1, 100); // live play off
    useSet (set);
    engine.noteOn (60, 0, 100);
    engine.noteOn (60, 1, 100);
    EXPECT_EQ (activeVoices(), 0);

    std::vector<SampleModel> empty;
    useSet (empty);
    engine.noteOn (60, -1, 100);
    EXPECT_EQ (activeVoices(), 0);
}

TEST (LiveReverb, LevelsSetTheTailAndTheMix)
{
    // The tail lengths are for 48 kHz: 48000 frames are 1 s, 76800 are 1.6 s and 115200 are 2.4 s.
    // The unknown level 7 takes the mix of level 2 but has no tail.
    struct Case { int level; int tailFrames; float room, damping, lfoHz, depth, mix; };
    const Case cases[] = {
        { 1, 48000, 0.27f, 0.58f, 0.2f, 0.05f, 0.1f },
        { 2, 76800, 0.5f, 0.46f, 0.27f, 0.08f, 0.22f },
        { 3, 115200, 0.74f, 0.36f, 0.34f, 0.1f, 0.34f },
        { 7, 0, 0.5f, 0.46f, 0.27f, 0.08f, 0.22f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        // Repeatable noise within -1 to 1. The channel term makes left and right differ, so
        // swapped channels would fail the comparison.
        std::vector<SampleModel> set { rooted (makeSample (48000, deviceRate, 2, [] (int ch, int i)
                                                         { return (float) ((i * 7919 + ch * 104729) % 2001 - 1000) / 1000.0f; }),
                                               60) };
        // A fresh engine per level (the reverb smooths parameter changes), and
        // one with the reverb off for the dry signal.
        auto play = [&set] (PlaybackEngine& e, int level)
        {
            // Both engines get the same steps in the same order and differ only in the reverb
            // level, so the dry block is exactly what went into the wet one.
            e.source.prepareToPlay (512, deviceRate);
            {
                const std::lock_guard lock (e.source.mutex);
                e.source.liveSamples = &set;
                e.source.liveEnabled = true;
                e.source.reverbLevel = level;
            }
            e.noteOn (60, 0, 127);
            return render (e.source, 512);
        };
        PlaybackEngine wetEngine, dryEngine;
        const auto wet = play (wetEngine, c.level);
        auto dry = play (dryEngine, 0);
        EXPECT_EQ (wetEngine.source.reverbTailFrames, c.tailFrames);

        // Reference: the dry block (before -3 dB) through a reverb of the table's
        // settings, mixed with the LFO from phase 0.
        dry.applyGain (1.0f / 0.70794576f);
        juce::AudioBuffer<float> ref (dry);
        juce::Reverb reverb;
        juce::Reverb::Parameters p;
        p.roomSize = c.room;
        p.damping = c.damping;
        // The reverb delivers only its wet part; the dry share is added by hand below with the
        // weight 1 - mix.
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
        reverb.processStereo (ref.getWritePointer (0), ref.getWritePointer (1), 512);
        float phase = 0.0f;
        for (int i = 0; i < 512; ++i)
        {
            const auto s = std::sin (phase);
            // The LFO raises the wet part on the left while it lowers it on the right. At phase 0
            // the sine is 0 and both sides are equal.
            const auto left = ((1.0f + s * c.depth) * ref.getSample (0, i) * c.mix + dry.getSample (0, i) * (1.0f - c.mix)) * 0.70794576f;
            const auto right = ((1.0f - s * c.depth) * ref.getSample (1, i) * c.mix + dry.getSample (1, i) * (1.0f - c.mix)) * 0.70794576f;
            ASSERT_NEAR (wet.getSample (0, i), left, 1e-4f) << i;
            ASSERT_NEAR (wet.getSample (1, i), right, 1e-4f) << i;
            // Advanced after use, so frame 0 has phase 0. Over 512 frames the phase stays far
            // below one turn and needs no wrapping.
            phase += juce::MathConstants<float>::twoPi * c.lfoHz / 48000.0f;
        }
    }
}

TEST_F (LiveVoices, ReverbTailKeepsLivePlayRenderingThenTheAuditionReturns)
{
    std::vector<SampleModel> set { rooted (makeConstantSample (48000, 1.0f), 60) };
    useSet (set, 1);
    // With the release switched off the voice fades in 192 frames, so it ends within the next
    // block of 256.
    engine.setLivePlaySettings (0, false, false, 8.0f, 320.0f, 1);
    engine.noteOn (60, 0, 127);
    render (source, 256);
    engine.noteOff (60, false);
    render (source, 256); // released within 192 frames; still active at block start
    EXPECT_EQ (activeVoices(), 0);
    // The voice was active when the block began, so the tail is still at its full length and none
    // of it has been used up.
    EXPECT_EQ (source.reverbTailFrames, 48000);

    auto s = makeConstantSample (100000, 0.5f);
    engine.setPreviewSample (&s);
    {
        const std::lock_guard lock (source.mutex);
        source.startPlaybackMode (PlaybackMode::Loop);
    }
    // The audition plays: the tail no longer holds the live path.
    const auto out = render (source, 300);
    EXPECT_FLOAT_EQ (out.getSample (0, 299), 0.5f);

    {
        const std::lock_guard lock (source.mutex);
        // Ends the audition directly, so that the next block falls to the live path again.
        source.playing = false;
        source.mode = 0;
    }
    render (source, 512);
    // Only this block counts against the tail: the 300 frames of the audition did not shorten it.
    EXPECT_EQ (source.reverbTailFrames, 48000 - 512);
}

// The audition's read position is compared across a block with a sounding voice. It must not move,
// and the mode must survive, so that the audition can go on from the same place.
TEST_F (LiveVoices, LivePlayPausesTheAuditionWithoutChangingItsMode)
{
    struct Case { PlaybackMode mode; };
    const Case cases[] = { { PlaybackMode::Full }, { PlaybackMode::Transition }, { PlaybackMode::Stopped } };
    for (const auto& c : cases)
    {
        std::vector<SampleModel> set { rooted (makeConstantSample (48000, 1.0f), 60) };
        useSet (set);
        auto s = makeRampSample (100000);
        // Has far more frames than are rendered here, so the audition cannot come to its end
        // during the test.
        engine.setPreviewSample (&s);
        if (c.mode != PlaybackMode::Stopped)
        {
            const std::lock_guard lock (source.mutex);
            source.startPlaybackMode (c.mode);
        }
        const auto before = source.getNextReadPosition();

        engine.noteOn (60, 0, 127);
        render (source, 512);
        EXPECT_EQ (source.mode.load(), (int) c.mode);
        EXPECT_EQ (source.getNextReadPosition(), before); // the audition waits
        engine.stopPreview();
        render (source, 512);
    }
}

namespace
{
// A set that reaches every edge of the block renderer: stereo and mono,
// rates that give fractional steps, a baked loop, a loop that ends at the
// sample's length, a two-frame loop, a loop starting at frame 0, a short one-shot.
std::vector<SampleModel> edgeSet()
{
    // The slow change in amplitude and the phase offset per channel keep loop passes and channels
    // from looking alike, so a read from the wrong frame or channel changes the result.
    const auto wave = [] (int c, int i) { return std::sin (0.013f * (float) i + 0.7f * (float) c) * (0.6f + 0.0001f * (float) (i % 997)); };
    std::vector<SampleModel> set;
    auto looped = makeSample (6000, 44100.0, 2, wave);
    looped.hasExistingLoop = true;
    looped.loopStart = 1500;
    looped.loopEnd = 4100;
    looped.rootNote = 60;
    set.push_back (looped);

    auto baked = looped;
    baked.rootNote = 64;
    baked.renderedLoop = juce::AudioBuffer<float> (looped.audio);
    // Half the level of the plain audio, so that reading the wrong one of the two buffers changes
    // the output.
    baked.renderedLoop.applyGain (0.5f);
    set.push_back (baked);

    const auto withLoop = [&wave] (int length, double rate, int channels, int start, int end, int root)
    {
        auto s = makeSample (length, rate, channels, wave);
        s.hasExistingLoop = true;
        s.loopStart = start;
        s.loopEnd = end;
        s.rootNote = root;
        return s;
    };
    set.push_back (withLoop (3000, 32000.0, 1, 1000, 3000, 67)); // ends at the length: the last frame plays, then the loop start
    // A loop of two frames, 400 and 401, makes the voice wrap over and over within one block.
    set.push_back (withLoop (800, 48000.0, 2, 400, 402, 72));
    // At 96 kHz the voice steps about two frames at a time near the root, so it can land beyond
    // the loop end rather than on it.
    set.push_back (withLoop (900, 96000.0, 1, 0, 640, 76));

    auto oneShot = makeSample (700, 48000.0, 2, wave);
    oneShot.rootNote = 79;
    set.push_back (oneShot);
    return set;
}
} // namespace

// The block renderer gives, sample for sample, what the straightforward
// frame-by-frame form gives for the same events, in every live-play mode,
// with mono monitoring, on one to three output channels, across blocks of odd sizes.
TEST (LiveVoicesBlockForm, SameOutputAsFrameByFrame)
{
    struct Case { int mode; bool mono; int outputs; int reverb; bool attack; };
    const Case cases[] = {
        { livePlayStartAndLoop, false, 2, 0, false },
        { livePlayLoopOnly, false, 2, 2, true },
        { livePlayOneShot, false, 2, 0, false },
        { livePlayStartAndLoop, true, 2, 0, true },
        { livePlayStartAndLoop, false, 1, 0, false },
        { livePlayLoopOnly, true, 3, 0, false },
    };
    // Six sizes, the same as the period of the events below: notes start before a 512-frame block
    // and end before a 700-frame one.
    const int blockSizes[] = { 512, 37, 1, 700, 256, 129 };

    for (size_t c = 0; c < std::size (cases); ++c)
    {
        auto set = edgeSet();
        std::vector<juce::AudioBuffer<float>> outputs[2];
        // Pass 0 uses the block renderer and pass 1 the frame-by-frame form. A new engine for each
        // pass gives both the same starting state.
        for (int form = 0; form < 2; ++form)
        {
            PlaybackEngine engine;
            auto& source = engine.source;
            source.prepareToPlay (512, deviceRate);
            engine.setLivePlaySettings (cases[c].mode, cases[c].attack, true, 4.0f, 30.0f, cases[c].reverb);
            {
                const std::lock_guard lock (source.mutex);
                source.liveSamples = &set;
                source.liveEnabled = true;
                source.monoMonitoring = cases[c].mono;
                source.straightforwardVoices = form == 1;
            }
            for (int block = 0; block < 60; ++block)
            {
                // Each round starts every sample by its index, from two semitones below its root
                // to two above. The remainder is taken after the multiplication, so velocities run
                // from 30 to at most 126; block 12 gives 30 + 108 % 97 = 41.
                if (block % 6 == 0)
                    for (int k = 0; k < (int) set.size(); ++k)
                        engine.noteOn (set[(size_t) k].rootNote + (block / 6) % 5 - 2, k, 30 + 9 * block % 97);
                // Three blocks later block / 6 is unchanged, so these are the notes the round
                // started. Only samples at even indices are released; the others keep sounding
                // into later rounds.
                if (block % 6 == 3)
                    for (int k = 0; k < (int) set.size(); k += 2)
                        engine.noteOff (set[(size_t) k].rootNote + (block / 6) % 5 - 2, false);
                outputs[form].push_back (render (source, blockSizes[block % std::size (blockSizes)], cases[c].outputs));
            }
        }
        // Compared for equality without a tolerance, so both forms must do their arithmetic with
        // the same result down to the last bit.
        for (size_t b = 0; b < outputs[0].size(); ++b)
            for (int ch = 0; ch < cases[c].outputs; ++ch)
                for (int i = 0; i < outputs[0][b].getNumSamples(); ++i)
                    ASSERT_EQ (outputs[0][b].getSample (ch, i), outputs[1][b].getSample (ch, i)) << "case " << c << " block " << b << " channel " << ch << " frame " << i;
    }
}

// A loop may end at the sample's length: the last frame plays, and the frames
// between it and the loop start blend towards the loop start.
TEST_F (LiveVoices, LoopEndingAtTheLengthPlaysTheLastFrame)
{
    auto s = rooted (makeRampSample (200, deviceRate / 2.0), 60); // steps of half a frame
    s.hasExistingLoop = true;
    s.loopStart = 100;
    s.loopEnd = 200;
    std::vector<SampleModel> set { s };
    useSet (set);
    engine.setLivePlaySettings (livePlayStartAndLoop, false, true, 8.0f, 320.0f, 0);
    engine.noteOn (60, 0, 127);
    // The end is exclusive and may equal the length, so it must not be pulled back to 199.
    EXPECT_EQ (voiceOf (60)->loopEnd, 200);

    // One loop pass covers 100 source frames, or 200 output frames, so the loop is run through
    // several times.
    const auto out = render (source, 1600, 1);
    bool sawLast = false, sawBlend = false;
    // At half a frame per step, 400 output frames cover the whole sample, so from here on the
    // voice reads only inside the loop.
    for (int i = 400; i < 1600; ++i)
    {
        // Removes the live path's scale, which leaves the ramp's own value: the source frame that
        // was read.
        const float read = out.getSample (0, i) / 0.70794576f;
        // Blending the last frame with silence instead of the loop start would give 199 / 2 = 99.5
        // and fall below this bound.
        EXPECT_GE (read, 99.99f);
        EXPECT_LE (read, 199.01f);
        sawLast = sawLast || std::abs (read - 199.0f) < 1e-3f;
        sawBlend = sawBlend || std::abs (read - 149.5f) < 1e-3f;
    }
    EXPECT_TRUE (sawLast);
    EXPECT_TRUE (sawBlend);
}
