/*
 * Moves a loop read from an audio file into one slice's own frame numbers and writes it only after
 * all checks have passed.
 */
#include "model/SliceSourceLoop.h"

#include "model/AudioFileLoader.h"

bool applySourceLoopToSlice (SampleModel& slice, const juce::File& source, int sliceStart)
{
    if (! source.existsAsFile() || slice.length < 3 || source.getFileName().containsIgnoreCase ("consolidated"))
        return false;

    juce::int64 start = 0, end = 0;
    if (! readLoopPoints (source, start, end))
        return false;

    // With sliceStart 1000 and a slice of 500 frames, a source loop from 1200 to 1800 becomes 200
    // to 500.
    start = std::max<juce::int64> (0, start - sliceStart);
    end = std::min (slice.length, end - sliceStart);
    if (end <= start + 2)
        return false;

    slice.hasExistingLoop = true;
    slice.loopStart = start;
    slice.loopEnd = end;
    return true;
}
