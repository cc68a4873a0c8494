// Zone smoothing: measurement, the weighted comparison with neighbouring
// zones, the bounded corrections and the summary line.
#include "jobs/AutosampleZoneSmoothing.h"
#include "support/CapturedNotes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// 200 Hz has 240 frames to a period at this rate, so the default 96000 frames hold 400 whole
// periods.
constexpr double rate = 48000.0;

// A sine (200 Hz unless told) whose mid signal has the given RMS level; width
// is side RMS against mid RMS (side in quadrature).
SampleModel zone (int note, float loudnessDb, float width = 0.0f, int channels = 2, double freq = 200.0,
                  int frames = 96000)
{
    // A sine's peak is its RMS times the square root of 2: -6 dB gives 0.501 RMS and a peak of
    // about 0.709.
    const float amplitude = std::pow (10.0f, loudnessDb / 20.0f) * std::sqrt (2.0f);
    juce::AudioBuffer<float> audio (channels, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double phase = 2.0 * M_PI * freq * i / rate;
        const float mid = amplitude * (float) std::sin (phase);
        // Half the sum of the channels gives mid back and half their difference gives side, so
        // width changes the stereo image without changing the mid level. At width 0 both channels
        // are identical, and a mono zone carries the plain mid.
        const float side = width * amplitude * (float) std::cos (phase);
        audio.setSample (0, i, mid + side);
        if (channels > 1)
            audio.setSample (1, i, mid - side);
    }
    SampleModel s;
    s.rootNote = note;
    s.sampleRate = rate;
    s.numberOfChannels = channels;
    s.length = frames;
    s.audio = std::move (audio);
    // Starts as true so that a test can see the smoothing clear it once it has changed the audio.
    s.alreadyNormalizedToMinus3Db = true;
    return s;
}

// Squaring and adding the two correlations removes the phase, so a filter's phase shift does not
// count as a level change. The sum is not divided by the length: only differences between buffers
// of equal length and rate mean anything.
float bandLevelDb (const juce::AudioBuffer<float>& audio, double freq)
{
    // Correlation with the band's sine and cosine over whole periods.
    const int n = (int) (std::floor (audio.getNumSamples() / (rate / freq) - 1) * (rate / freq));
    double c = 0.0, s = 0.0;
    for (int i = 1000; i < n; ++i)
    {
        const double phase = 2.0 * M_PI * freq * i / rate;
        c += audio.getSample (0, i) * std::cos (phase);
        s += audio.getSample (0, i) * std::sin (phase);
    }
    return (float) (10.0 * std::log10 (c * c + s * s));
}
} // namespace

TEST (ZoneSmoothing, MeasuresMidLevelWidthAndSkipsWhatCannotBeMeasured)
{
    // Side at half the mid RMS must come back as width 0.5 while the level still reads -6 dB,
    // because loudness is taken from the mid signal alone.
    const auto m = measureZone (zone (60, -6.0f, 0.5f));
    EXPECT_TRUE (m.measured);
    EXPECT_TRUE (m.stereo);
    EXPECT_EQ (m.note, 60);
    EXPECT_NEAR (m.loudnessDb, -6.0f, 0.02f);
    EXPECT_NEAR (m.width, 0.5f, 0.01f);

    struct Case
    {
        const char* what;
        SampleModel sample;
        bool measured;
        int note;
    };
    SampleModel noRate = zone (60, -6.0f);
    noRate.sampleRate = 0.0;
    // A zone that cannot be measured still reports its root note. A root of -1 or 200 does not
    // prevent measuring, but the note comes back as -1. The silent case is not digital zero: its
    // peak is about 1.4e-10.
    Case cases[] = {
        { "short", zone (60, -6.0f, 0.0f, 2, 200.0, 63), false, 60 },
        { "silent", zone (60, -200.0f), false, 60 },
        { "no rate", noRate, false, 60 },
        { "no root", zone (-1, -6.0f), true, -1 },
        { "root 200", zone (200, -6.0f), true, -1 },
        { "mono", zone (50, -6.0f, 0.0f, 1), true, 50 },
    };
    for (auto& c : cases)
    {
        const auto r = measureZone (c.sample);
        EXPECT_EQ (r.measured, c.measured) << c.what;
        EXPECT_EQ (r.note, c.note) << c.what;
    }
    EXPECT_FALSE (measureZone (zone (50, -6.0f, 0.0f, 1)).stereo);
}

TEST (ZoneSmoothing, LouderMiddleZoneIsEvenedOut)
{
    std::vector<SampleModel> set { zone (48, -12.0f), zone (60, -6.0f), zone (72, -12.0f) };
    // Every target comes from the levels before any correction. Had the middle zone been lowered
    // first, the last one would rise by about 0.56 dB instead of 0.715, and the outer two would no
    // longer match.
    const auto outcome = applyZoneSmoothing (set);
    EXPECT_EQ (outcome.loudnessCount, 3);
    EXPECT_EQ (outcome.brightnessCount, 0);
    EXPECT_EQ (outcome.widthCount, 0);
    // Weights are exp(-0.5 d²/36) for d semitones: 1 for the zone itself, 0.135 at 12 and 0.0003
    // at 24. The middle averages (-6 - 2 x 0.135 x 12) / 1.271 = -7.28 dB, so it drops 1.28. An
    // outer zone averages -11.285 dB and rises 0.715.
    const float expected[] = { -12.0f + 0.715f, -6.0f - 1.28f, -12.0f + 0.715f };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (measureZone (set[i]).loudnessDb, expected[i], 0.02f) << i;
    // The largest correction is a cut, yet it is reported as a positive size.
    EXPECT_NEAR (outcome.maxLoudnessDb, 1.28f, 0.01f);
    EXPECT_TRUE (outcome.summary().startsWith ("Zone smoothing: 3 correction(s) across 3 zone(s) - loudness 3 (max 1.28 dB)"))
        << outcome.summary();
}

TEST (ZoneSmoothing, HoleIsRaisedByTheLimitAndPeakGuardHolds)
{
    // A quiet zone one semitone from two loud ones; its sine carries a spike
    // that the +2.5 dB would push above 0.96.
    std::vector<SampleModel> set { zone (59, -6.0f, 0.0f, 1), zone (60, -16.0f, 0.0f, 1), zone (61, -6.0f, 0.0f, 1) };
    set[1].audio.edit().setSample (0, 50000, 0.9f);
    // A loop rendered from the old audio would be stale after a gain change, so a filled buffer is
    // placed here to show that it gets emptied.
    set[1].renderedLoop = juce::AudioBuffer<float> (1, 16);
    // Taken after the spike is written, so the spike is part of both measurements and cancels out
    // of the difference.
    const float before = measureZone (set[1]).loudnessDb;
    applyZoneSmoothing (set);
    const auto& hole = set[1];
    EXPECT_NEAR (hole.audio.getMagnitude (0, 0, hole.audio.getNumSamples()), 0.96f, 1e-5f);
    // 0.9 x 10^(2.5/20) = 1.2: the guard takes back 20 log10(1.2 / 0.96) dB.
    const float guard = 20.0f * std::log10 (0.9f * std::pow (10.0f, 2.5f / 20.0f) / 0.96f);
    // The guard takes back about 1.94 dB, which leaves a rise of only 0.56 dB. It scales the whole
    // zone instead of clipping the spike, or the RMS would have risen by nearly the full 2.5 dB.
    EXPECT_NEAR (measureZone (hole).loudnessDb - before, 2.5f - guard, 0.02f);
    EXPECT_EQ (hole.renderedLoop.getNumChannels(), 0);
    EXPECT_FALSE (hole.alreadyNormalizedToMinus3Db);
    // The loud neighbours are lowered by the limit too.
    EXPECT_NEAR (measureZone (set[0]).loudnessDb, -8.5f, 0.02f);
}

TEST (ZoneSmoothing, TiltMovesTheBandsEitherSideOfOneKilohertz)
{
    juce::AudioBuffer<float> audio (1, 96000);
    for (int i = 0; i < 96000; ++i)
        audio.setSample (0, i, 0.3f * (float) (std::sin (2.0 * M_PI * 100.0 * i / rate) + std::sin (2.0 * M_PI * 10000.0 * i / rate)));
    // The test tones lie a decade below and above the split. Both levels are read first because
    // the tilt works in place.
    const float low = bandLevelDb (audio, 100.0), high = bandLevelDb (audio, 10000.0);
    applyBrightnessTilt (audio, 1.5f, rate);
    // The one-pole split is gentle: each band moves by most of the tilt.
    EXPECT_NEAR (bandLevelDb (audio, 100.0) - low, -1.5f, 0.25f);
    EXPECT_NEAR (bandLevelDb (audio, 10000.0) - high, 1.5f, 0.25f);

    // A zone 3 dB darker than its neighbours gets half of that as tilt.
    std::vector<SampleModel> set;
    for (int note : { 59, 60, 61 })
    {
        captured_notes::Spec spec { .root = note, .seconds = 1.6, .rate = rate, .channels = 1, .brightness = note == 60 ? 0.3f : 0.5f };
        set.push_back (captured_notes::make (spec));
    }
    const auto m = measureZone (set[1]);
    // Same weighting as for loudness: one semitone away weighs 0.986, the zone itself 1. It must
    // be computed before the smoothing rewrites the set.
    const double average = (measureZone (set[0]).brightnessDb * std::exp (-0.5 / 36.0) + m.brightnessDb
                            + measureZone (set[2]).brightnessDb * std::exp (-0.5 / 36.0))
                         / (1.0 + 2.0 * std::exp (-0.5 / 36.0));
    // Ensures an expected tilt of at least 0.4 dB, so the checks below do not rest on a negligible
    // difference.
    ASSERT_GT (average - m.brightnessDb, 0.8);
    const auto before = set[1].audio.read();
    const auto outcome = applyZoneSmoothing (set);
    EXPECT_GE (outcome.brightnessCount, 1);
    // The middle zone lies about 0.66 of the brightness gap from its average, an outer one about
    // 0.34, so the maximum belongs to the middle. The tilt is capped at 2 dB, reached when the
    // difference is 4 dB.
    EXPECT_NEAR (outcome.maxBrightnessDb, std::min (2.0, 0.5 * (average - m.brightnessDb)), 0.01);
    EXPECT_NE (set[1].audio.getSample (0, 20000), before.getSample (0, 20000));
}

TEST (ZoneSmoothing, WidthStageNeedsThreeStereoZonesAndLeavesMonoAlone)
{
    // Identical channels between wider neighbours: r = 1.15, counted, audio unchanged.
    std::vector<SampleModel> set { zone (59, -6.0f, 0.3f), zone (60, -6.0f, 0.0f), zone (61, -6.0f, 0.3f) };
    const auto before = set[1].audio.read();
    const auto outcome = applyZoneSmoothing (set);
    EXPECT_EQ (outcome.loudnessCount, 0);
    // The weighted average width is about 0.199 for all three zones. The outer ones would need a
    // ratio of 0.66 and stop at 0.85; the middle stops at 1.15, but its side signal is zero and
    // scaling it changes nothing.
    EXPECT_EQ (outcome.widthCount, 3);
    EXPECT_NEAR (outcome.maxWidthRatio, 0.15f, 1e-4f);
    for (int i = 0; i < before.getNumSamples(); i += 97)
        EXPECT_EQ (set[1].audio.getSample (0, i), before.getSample (0, i));
    EXPECT_NEAR (measureZone (set[0]).width, 0.3f * 0.85f, 0.01f);

    // Two stereo zones and a mono one: no width stage at all.
    std::vector<SampleModel> mixed { zone (59, -6.0f, 0.3f), zone (60, -6.0f, 0.0f, 1), zone (61, -6.0f, 0.0f) };
    EXPECT_EQ (applyZoneSmoothing (mixed).widthCount, 0);
}

TEST (ZoneSmoothing, NothingHappensWithoutThreeMeasuredZonesOrWithinThresholds)
{
    std::vector<SampleModel> two { zone (48, -12.0f), zone (60, -6.0f) };
    const auto first = two[0].audio.read();
    const auto outcome = applyZoneSmoothing (two);
    EXPECT_EQ (outcome.loudnessCount + outcome.brightnessCount + outcome.widthCount, 0);
    EXPECT_TRUE (outcome.summary().isEmpty());
    // Frame 1234 is 34 frames into a period, where the sine is at about 0.78 of its peak, so a
    // gain change would show here; near a zero crossing it could go unseen.
    EXPECT_EQ (two[0].audio.getSample (0, 1234), first.getSample (0, 1234));

    // Unmeasurable zones still count as zones but are no points.
    std::vector<SampleModel> withHoles { zone (48, -12.0f), zone (-1, -6.0f), zone (60, -200.0f), zone (72, -12.0f) };
    // The rootless zone can be measured but has no place on the keyboard, and the near-silent one
    // has no level. Only notes 48 and 72 remain, one short of the three needed.
    EXPECT_EQ (applyZoneSmoothing (withHoles).loudnessPoints, 2);

    // The weighted averages differ from these levels by roughly 0.02 to 0.05 dB, too little to
    // count as a correction.
    std::vector<SampleModel> even { zone (48, -6.2f), zone (60, -6.0f), zone (72, -6.3f) };
    const auto evenOutcome = applyZoneSmoothing (even);
    EXPECT_EQ (evenOutcome.loudnessCount + evenOutcome.brightnessCount + evenOutcome.widthCount, 0);
    EXPECT_TRUE (evenOutcome.summary().isEmpty());
}

TEST (ZoneSmoothing, SummaryNamesEachStageThatCorrected)
{
    ZoneSmoothingOutcome o;
    o.loudnessPoints = 24;
    o.zones = 24;
    o.loudnessCount = 3;
    o.maxLoudnessDb = 1.85f;
    o.widthCount = 1;
    o.maxWidthRatio = 0.06f;
    // The total adds up the stage counts, 3 + 1, and the stage without corrections is left out.
    // The width ratio 0.06 is printed as a percentage.
    EXPECT_EQ (o.summary(), "Zone smoothing: 4 correction(s) across 24 zone(s) - loudness 3 (max 1.85 dB) - width 1 (max 6.0 %)");
    o.brightnessCount = 2;
    o.maxBrightnessDb = 1.5f;
    EXPECT_EQ (o.summary(), "Zone smoothing: 6 correction(s) across 24 zone(s) - loudness 3 (max 1.85 dB) - brightness 2 "
                            "(max 1.50 dB tilt) - width 1 (max 6.0 %)");
    // Fewer than three loudness points silence the line even though the counts are still set.
    o.loudnessPoints = 2;
    EXPECT_TRUE (o.summary().isEmpty());
}
