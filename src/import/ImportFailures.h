#pragma once

#include <juce_core/juce_core.h>

// Files an import could not take, kept so that a partly successful import
// still says what it left out.
struct ImportFailures
{
    int count = 0;
    juce::String firstReason;

    void add (const juce::String& reason)
    {
        if (count++ == 0)
            firstReason = reason;
    }

    void add (const ImportFailures& other)
    {
        if (other.count > 0 && count == 0)
            firstReason = other.firstReason;
        count += other.count;
    }
};

// " (1 file failed: <reason>)" / " (3 files failed: <first reason>)"; empty
// when nothing failed. Appended to a success message.
juce::String describeImportFailures (const ImportFailures& failures);
