#pragma once

// Shared tools of the loop searches for judging and polishing a candidate pair
// (s, e) in a mono signal: the loop plays x[s] .. x[e - 1] and then x[s] again.

#include <optional>
#include <utility>
#include <vector>

// Each member is 1 when it cannot be measured.
struct SeamMetrics
{
    float waveMismatch = 1.0f;
    float levelJump = 1.0f;
    float slopeJump = 1.0f;
    float curvatureJump = 1.0f;
    float slopeShapeMismatch = 1.0f;

    bool passes() const noexcept { return curvatureJump <= 0.7f && slopeJump <= 0.55f && levelJump <= 0.4f; }
    float seamScore() const noexcept { return 0.45f * levelJump + 0.35f * slopeJump + 0.2f * curvatureJump; }
};

struct EndProbe
{
    int position = 0;
    bool passes = false;
    float windowError = 0.0f;
    float levelPenalty = 0.0f;
    float seamCost = 0.0f;
    float seamScore = 0.0f;
};

struct SeamWindowError
{
    float total = 0.0f;
    float slope = 0.0f;
};

using PeriodHint = std::optional<float>;

SeamMetrics measureSeam (const std::vector<float>& x, int s, int e, PeriodHint period);

// FLT_MAX and 0 when the pair cannot be judged.
SeamWindowError seamWindowError (const std::vector<float>& x, int s, int e, PeriodHint period);

// Weighted sum of seven seam faults, lower is better; FLT_MAX when not judgeable.
float seamCost (const std::vector<float>& x, int s, int e, PeriodHint period);

EndProbe probeLoopEnd (const std::vector<float>& x,
                       PeriodHint period,
                       int start,
                       int endEstimate,
                       int radius,
                       int minLength,
                       int endLimit,
                       int maxLength);

int settleLoopEnd (const std::vector<float>& x, PeriodHint period, int start, int targetEnd, int radius, int lowerEnd, int upperEnd);

std::pair<int, int> refineLoopPair (const std::vector<float>& x,
                                    int start,
                                    int end,
                                    int minStart,
                                    int endLimit,
                                    int minLength,
                                    int maxLength,
                                    int startRadius,
                                    int endRadius,
                                    PeriodHint period);

std::optional<float> estimatePeriodByAutocorrelation (const std::vector<float>& x, int regionStart, int regionEnd, double sampleRate);

int snapToZeroCrossing (const std::vector<float>& x,
                        double period,
                        double referencePeriod,
                        int target,
                        int anchor,
                        int radius,
                        int lowerLimit,
                        int upperLimit);

namespace seamdetail
{
// seamCost with an early exit: when the cheap terms alone already exceed cutoff,
// returns a lower bound above cutoff instead of the full cost. Below the cutoff
// the value is exactly seamCost's.
float seamCostBelow (const std::vector<float>& x, int s, int e, PeriodHint period, float cutoff);
// The same values with every term worked out on its own, term by term.
float seamCostBelowDirect (const std::vector<float>& x, int s, int e, PeriodHint period, float cutoff);

// seamCost's period fit of a loop of length L to a usable period (above 8).
float periodFit (int L, float period) noexcept;

// The pass state and seam score of measureSeam without its two correlations.
std::pair<bool, float> seamPassAndScore (const std::vector<float>& x, int s, int e);

// Lag in minLag..maxLag with the highest normalised correlation of w[k] and w[k + lag]
// over even k with k + lag < length; the earliest lag wins ties. Found by FFT and
// confirmed by direct sums, so the answer equals bestAutocorrelationLagDirect's.
struct LagScore
{
    int lag = 0;
    double score = -2.0;
};
LagScore bestAutocorrelationLag (const float* w, int length, int minLag, int maxLag);
double lagScore (const float* w, int length, int lag);
LagScore bestAutocorrelationLagDirect (const float* w, int length, int minLag, int maxLag);
} // namespace seamdetail
