/*
 * Takes two read-only counts over the collected samples and picks the status text for an empty
 * result; each call scans the whole vector afresh and caches nothing.
 */
#include "import/ImportCollection.h"

#include "import/LeadingSilence.h"

int countLoopMetadataSamples (const std::vector<SampleModel>& samples)
{
    // An end equal to the start is an empty range and is left out.
    return (int) std::count_if (samples.begin(), samples.end(), [] (const SampleModel& s)
                                { return s.hasExistingLoop && s.loopEnd > s.loopStart; });
}

int countLeadingSilenceSamples (const std::vector<SampleModel>& samples)
{
    return (int) std::count_if (samples.begin(), samples.end(), [] (const SampleModel& s)
                                { return findLeadingSilenceOnset (s.audio, s.sampleRate).has_value(); });
}

juce::String nothingImportedStatusText (const juce::String& importErrorText)
{
    return importErrorText.isNotEmpty() ? importErrorText : juce::String ("No supported files imported.");
}
