#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What a caller asks of a loop search. Plain record, filled field by field.
struct FindLoopOptions
{
    // Stored as int: the editor, the import dialog and profiles use the same index.
    // Any other value runs Helix without the range fit.
    enum class Algorithm : int
    {
        Flux = 0,
        XRay = 1,
        Helix = 2
    };

    float xrayBalance = 0.7f;
    std::optional<int> rootNote;
    std::optional<int> searchStart;
    std::optional<int> searchEnd;
    std::optional<int> currentLoopStart;
    std::optional<int> currentLoopEnd;
    std::optional<int> phaseAnchor;       // Flux only
    std::optional<float> referencePeriod; // Flux only, with phaseAnchor
    int helixAssistPercent = 40;
    float localWindowFraction = 0.1f;
    bool tightLocalWindow = false;
    bool preferLongLoop = false;
    bool fitToSearchRange = false;
    Algorithm algorithm = Algorithm::Helix;

    // Windows the calling job applies to the result itself; the engine never reads them.
    bool hasTargetWindows = false;
    int startWindowMin = 0;
    int startWindowMax = 0;
    int endWindowMin = 0;
    int endWindowMax = 0;
};

// The found loop (end exclusive) with its crossfade and informative quality figures.
struct LoopSearchResult
{
    int loopStart = 0;
    int loopEnd = 0;
    int crossfadeSamples = 0;
    float score = 0.0f;
    float meanSeamCorrelation = 0.0f;
    float seamConsistency = 0.0f;
    float minSeamCorrelation = 0.0f;
    float endCorrelation = 0.0f;
    float periodMatch = 0.0f;
    float slopeAgreement = 0.0f;
    float edgeMismatch = 0.0f;
};

// One sign change of a mono signal; index is the frame after the change.
struct ZeroCrossing
{
    int index = 0;
    int direction = 0; // +1 rising, -1 falling
    float magnitude = 0.0f;
    int distance = 0; // from the centre of the scan
};

// The loop finder and the crossfade renderer. Stateless: every function reads
// caller-owned audio, is reentrant and takes no locks. Searches never fail:
// material they cannot analyse gets a fixed loop, and every loop returned lies
// inside the buffer (0 <= loopStart < loopEnd <= length) whenever the buffer has
// at least two frames.
class LoopEngine
{
public:
    static void findLoop (LoopSearchResult& out,
                          const juce::AudioBuffer<float>& buffer,
                          const FindLoopOptions& options,
                          double sampleRate);

    static void fitLoopToSearchRange (LoopSearchResult& result, int rangeStart, int rangeEnd, bool preferLongLoop);

    // The pitch period Flux locks its loops to, measured over the region to a
    // small fraction of a frame near the root note's nominal period (or near
    // the autocorrelation's lag); 0 when there is none.
    static float measureNotePeriod (const juce::AudioBuffer<float>& buffer,
                                    std::optional<int> rootNote,
                                    double sampleRate,
                                    int regionStart,
                                    int regionEnd);

    static void findLoopXray (LoopSearchResult& out,
                              const juce::AudioBuffer<float>& buffer,
                              const FindLoopOptions& options,
                              double sampleRate);

    static void findLoopHelix (LoopSearchResult& out,
                               const juce::AudioBuffer<float>& buffer,
                               const FindLoopOptions& options,
                               double sampleRate);

    // A copy of the source whose frames before the loop end blend into the frames
    // before the loop start. algorithm is "flux", "helix" or anything else (standard).
    static juce::AudioBuffer<float> renderCrossfadedLoop (const juce::AudioBuffer<float>& source,
                                                          int loopStart,
                                                          int loopEnd,
                                                          int crossfadeSamples,
                                                          int rootNote,
                                                          double sampleRate,
                                                          const juce::String& algorithm,
                                                          const juce::String& curve,
                                                          int helixAssistPercent,
                                                          int helixBlendPreset);

    // How many frames renderCrossfadedLoop would blend (0 when none).
    static int effectiveCrossfadeLength (int loopStart,
                                         int loopEnd,
                                         int crossfadeSamples,
                                         int sampleLength,
                                         int rootNote,
                                         const juce::String& algorithm,
                                         double sampleRate,
                                         int helixAssistPercent);

    // Rewrites every frame after the loop end of a rendered loop so that the loop
    // keeps playing and decays instead of jumping into the recorded tail.
    static void smoothRenderedSeam (juce::AudioBuffer<float>& rendered,
                                    const juce::AudioBuffer<float>& source,
                                    int loopStart,
                                    int loopEnd,
                                    int rootNote,
                                    double sampleRate);

private:
    // findLoopXray on the buffer's channel average (mixToMono), for a search
    // that has it already.
    static void findLoopXrayOnMono (LoopSearchResult& out, const std::vector<float>& mono, const FindLoopOptions& options, double sampleRate);

    // Returns the period the loop is locked to in frames (0 when none).
    static float findLoopFlux (LoopSearchResult& out,
                               const juce::AudioBuffer<float>& buffer,
                               const FindLoopOptions& options,
                               double sampleRate);
};

// One of "linear", "smooth", "late", "equal" (the default for anything else).
juce::String normaliseCrossfadeCurveName (const juce::String& curve);

// Channel average, one value per frame.
std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer);

// mixToMono into a vector lent by the calling thread and given back when this
// ends: searches run one after another on a worker reuse its memory instead of
// writing a fresh copy of the note each time (first touches of fresh pages
// cost more than the copy itself).
class PooledMonoMix
{
public:
    explicit PooledMonoMix (const juce::AudioBuffer<float>& buffer);
    ~PooledMonoMix();
    PooledMonoMix (const PooledMonoMix&) = delete;
    PooledMonoMix& operator= (const PooledMonoMix&) = delete;

    const std::vector<float>& signal() const noexcept { return mono; }

private:
    std::vector<float> mono;
};

// Sign changes within radius of centre, in ascending frame order.
std::vector<ZeroCrossing> findZeroCrossings (const std::vector<float>& signal, int centre, int radius);
