// Find loop as the editor runs it, on notes a few cents off their nominal
// pitch, without a root note, decaying, and inharmonic: every algorithm's
// played seam is measured, and the Seamless Match rating has to agree with it.
#include "jobs/LoopJobSteps.h"
#include "support/SeamMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{
// Decay time constant of a note that loses about half its level over a loop.
constexpr double steepDecaySeconds = 1.5;

enum class Tone
{
    sine,
    organ,      // eight harmonics
    inharmonic, // stiff-string partials: no exact period
};

struct NoteCase
{
    Tone tone;
    int note;
    double rate;
    double cents;        // off the note's nominal pitch
    double decaySeconds; // 0: steady
    bool rootKnown;
    int algorithm;
    bool expert = false;
};

std::ostream& operator<< (std::ostream& os, const NoteCase& c)
{
    const char* tones[] = { "sine", "organ", "inharmonic" };
    const char* algorithms[] = { "Flux", "X-ray", "Helix" };
    return os << tones[(int) c.tone] << " note " << c.note << (c.cents >= 0 ? " +" : " ") << c.cents << " cents at " << c.rate << " Hz"
              << (c.decaySeconds > 0 ? ", decaying" : ", steady") << (c.rootKnown ? "" : ", no root") << ", " << algorithms[c.algorithm] << (c.expert ? ", Expert" : ", Easy");
}

SampleModel makeNoteSample (const NoteCase& c)
{
    const double f = 440.0 * std::pow (2.0, (c.note - 69) / 12.0 + c.cents / 1200.0);
    const int n = (int) std::lround (2.5 * c.rate);
    SampleModel s;
    s.fileName = "note.wav";
    s.sampleRate = c.rate;
    s.numberOfChannels = 2;
    s.length = n;
    s.rootNote = c.rootKnown ? c.note : -1;
    s.jobIdentity = 1;
    auto& audio = s.audio.edit();
    audio.setSize (2, n);
    const double attack = 0.02 * c.rate, release = 0.1 * c.rate;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / c.rate;
        double env = c.decaySeconds > 0.0 ? std::exp (-t / c.decaySeconds) : 1.0;
        if (i < attack)
            env *= i / attack;
        if (i > n - release)
            env *= (n - i) / release;
        for (int ch = 0; ch < 2; ++ch)
        {
            double v = 0.0;
            switch (c.tone)
            {
                case Tone::sine: v = std::sin (2.0 * M_PI * f * t + 0.4 * ch); break;
                case Tone::organ:
                    for (int k = 1; k <= 8; ++k)
                        v += std::sin (2.0 * M_PI * k * f * t + 0.7 * k + 0.3 * ch) / k;
                    v *= 0.5;
                    break;
                case Tone::inharmonic:
                    for (int k = 1; k <= 6; ++k)
                        v += std::sin (2.0 * M_PI * k * f * std::sqrt (1.0 + 0.0004 * k * k) * t + 0.9 * k + 0.3 * ch) / k;
                    v *= 0.5;
                    break;
            }
            audio.setSample (ch, i, (float) (0.7 * env * v));
        }
    }
    s.hasExistingLoop = false;
    return s;
}

juce::String algorithmKey (const SampleModel& s)
{
    return s.fluxMode ? "flux" : (s.helixMode ? "helix" : "algo1");
}

struct Outcome
{
    double seamRatio = 0.0;
    float score = 0.0f;
    juce::String rating;
    int loopStart = 0, loopEnd = 0;
};

Outcome findLoopAsTheEditorDoes (const NoteCase& c)
{
    auto s = makeNoteSample (c);
    LoopJobEditorChoice choice;
    choice.algorithm = c.algorithm;
    choice.expert = c.expert;
    auto copy = s;
    const auto result = runFindLoopSearchOnCopy (copy, 0, choice);
    applyFindLoopResultToSample (s, result, choice);

    Outcome o;
    o.loopStart = (int) s.loopStart;
    o.loopEnd = (int) s.loopEnd;
    o.score = findLoopSeamlessMatchScore (s, result, result.algorithm == 0);
    o.rating = seamlessMatchRating (o.score);
    const auto played = LoopEngine::renderCrossfadedLoop (s.audio, o.loopStart, o.loopEnd, s.crossfadeSamples, s.rootNote, s.sampleRate,
                                                          algorithmKey (s), s.crossfadeCurve.isEmpty() ? juce::String ("equal") : s.crossfadeCurve,
                                                          s.helixAssistPercent, s.helixBlendPreset);
    o.seamRatio = seam_test::loopSeamRatio (played, o.loopStart, o.loopEnd);
    return o;
}

// The engine's own result, before the editor fits it to its windows.
double engineSeamRatio (const NoteCase& c)
{
    const auto s = makeNoteSample (c);
    FindLoopOptions options;
    options.algorithm = (FindLoopOptions::Algorithm) c.algorithm;
    if (c.rootKnown)
        options.rootNote = c.note;
    LoopSearchResult r;
    LoopEngine::findLoop (r, s.audio, options, c.rate);
    const juce::String key = c.algorithm == 0 ? "flux" : (c.algorithm == 2 ? "helix" : "algo1");
    const auto played = LoopEngine::renderCrossfadedLoop (s.audio, r.loopStart, r.loopEnd, r.crossfadeSamples, s.rootNote, c.rate, key,
                                                          "equal", 40, 3);
    return seam_test::loopSeamRatio (played, r.loopStart, r.loopEnd);
}

class DetunedNoteLoop : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P (DetunedNoteLoop, PlayedSeamIsInaudibleAndRatedSo)
{
    const auto c = GetParam();
    const auto o = findLoopAsTheEditorDoes (c);
    ASSERT_LT (o.loopStart, o.loopEnd);
    SCOPED_TRACE (testing::Message() << "loop " << o.loopStart << ".." << o.loopEnd << ", seam ratio " << o.seamRatio << ", rated " << o.score);

    // Inharmonic partials never line up, and a note losing half its level
    // over the loop cannot join without a crossfade: there only the rating is
    // held to the seam.
    if (c.tone != Tone::inharmonic && c.decaySeconds < steepDecaySeconds)
    {
        EXPECT_LE (o.seamRatio, seam_test::foundLoopBound);
        EXPECT_LE (engineSeamRatio (c), seam_test::foundLoopBound) << "the engine's own loop";
    }

    // A seam that steps clearly more than the loop does is never rated
    // "Great"; one that steps no more than the loop does is rated at least "Good".
    if (o.seamRatio > seam_test::foundLoopBound)
    {
        EXPECT_NE (o.rating, "Great");
    }
    if (o.seamRatio <= 1.0)
    {
        EXPECT_TRUE (o.rating == "Great" || o.rating == "Good") << o.rating;
    }
}

std::vector<NoteCase> noteCases()
{
    std::vector<NoteCase> cases;
    struct Base
    {
        Tone tone;
        int note;
        double rate;
    };
    const Base bases[] = { { Tone::organ, 57, 44100.0 }, { Tone::sine, 64, 48000.0 }, { Tone::organ, 45, 96000.0 } };
    for (int algorithm = 0; algorithm < 3; ++algorithm)
    for (const bool expert : { false, true })
    {
        for (const auto& b : bases)
        {
            for (const double cents : { -10.0, -5.0, -1.0, 1.0, 5.0, 10.0 })
                cases.push_back ({ b.tone, b.note, b.rate, cents, 0.0, true, algorithm, expert });
            cases.push_back ({ b.tone, b.note, b.rate, -7.0, 0.0, false, algorithm, expert });
            cases.push_back ({ b.tone, b.note, b.rate, 4.0, 8.0, true, algorithm, expert });
            cases.push_back ({ b.tone, b.note, b.rate, -3.0, 8.0, false, algorithm, expert });
            cases.push_back ({ b.tone, b.note, b.rate, 2.0, steepDecaySeconds, true, algorithm, expert });
        }
        cases.push_back ({ Tone::inharmonic, 52, 48000.0, 0.0, 2.0, true, algorithm, expert });
        cases.push_back ({ Tone::inharmonic, 52, 44100.0, 3.0, 0.0, false, algorithm, expert });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Notes, DetunedNoteLoop, ::testing::ValuesIn (noteCases()));
} // namespace
