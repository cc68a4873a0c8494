#pragma once

// The Helix search's seam profiles, blend preview and end search, reachable from tests.

#include "loop/SeamScoring.h"

#include <functional>
#include <vector>

// Profile of the W samples just before a candidate position.
struct HelixSeamFeature
{
    int position = 0;
    float level = 0.0f;
    float crest = 0.0f;
    float zeroCrossingRate = 0.0f;
    float positiveChange = 0.0f;
    float tilt = 0.0f;
    float maxStep = 0.0f;
    float absoluteChange = 0.0f;
    float period = 0.0f;
    bool periodValid = false;
    float roughness = 0.0f;
};

// Profiles of first, first + step, ... up to last (positions with p - W < rs or
// p > re skipped), smoothest first, at most 28.
std::vector<HelixSeamFeature> collectHelixSeamFeatures (int first,
                                                        int last,
                                                        int step,
                                                        int W,
                                                        int rs,
                                                        int re,
                                                        const std::vector<float>& mono,
                                                        double sampleRate);

struct HelixBlendPreview
{
    int length = 0; // 0 when the blend cannot run
    double maxDifference = 3.4028235e38;
    double meanDifference = 3.4028235e38;
};

// The blend length the Helix render would use and how far apart the two stretches
// it mixes are.
HelixBlendPreview previewHelixSeamBlend (const std::vector<float>& mono, int loopStart, int loopEnd, int assistPercent);

struct HelixEndChoice
{
    int end = 0;
    double cost = 3.4028235e38;
};

// Best loop end within radius of currentEnd for the blend that follows, between
// lowestEnd and highestEnd.
HelixEndChoice refineHelixLoopEnd (const std::vector<float>& mono,
                                   int loopStart,
                                   int currentEnd,
                                   int lowestEnd,
                                   int highestEnd,
                                   int assistPercent,
                                   PeriodHint period,
                                   int radius);

namespace helixdetail
{
// The straightforward form of the profiles: every sample range-checked, the
// ramp divided out per sample. Same parameters as collectHelixSeamFeatures.
decltype (collectHelixSeamFeatures) collectHelixSeamFeaturesDirect;

// The straightforward forms of the two wide searches, kept to check the fast ones.
HelixEndChoice refineHelixLoopEndDirect (const std::vector<float>& mono,
                                         int loopStart,
                                         int currentEnd,
                                         int lowestEnd,
                                         int highestEnd,
                                         int assistPercent,
                                         PeriodHint period,
                                         int radius);

// Indices of the start and end profiles findLoopHelix joins: the lowest cost
// among pairs more than M apart, the first in order among equals; -1 when no
// pair is that far apart. The direct form reads the profiles' periods; the
// other takes profiles without them and measures (with measurePeriod) only
// those of profiles that can still decide the choice.
struct FeaturePair
{
    int start = -1;
    int end = -1;
};
FeaturePair joinSeamFeaturesDirect (const std::vector<HelixSeamFeature>& starts, const std::vector<HelixSeamFeature>& ends, const std::vector<float>& x, int W, int M);
FeaturePair joinSeamFeatures (std::vector<HelixSeamFeature>& starts,
                              std::vector<HelixSeamFeature>& ends,
                              const std::vector<float>& x,
                              int W,
                              int M,
                              const std::function<void (HelixSeamFeature&)>& measurePeriod);

struct AlignedPair
{
    int start = 0;
    int end = 0;
};
// Best (start, end) among starts s1 .. s1 - V and ends near e1; exhaustive turns
// the early exits off.
AlignedPair fineAlign (const std::vector<float>& x, int s1, int e1, int rs, int M, int V, int H, PeriodHint period, bool exhaustive);
// The same search pair by pair in its own order, each ruled out only against
// the best so far; kept to check the fast form.
AlignedPair fineAlignDirect (const std::vector<float>& x, int s1, int e1, int rs, int M, int V, int H, PeriodHint period, bool exhaustive);
} // namespace helixdetail
