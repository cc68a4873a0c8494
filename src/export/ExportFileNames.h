#pragma once

#include <juce_core/juce_core.h>

#include <set>

// File names inside an export come from sample names and the user's patch
// name. Each becomes one path component that cannot leave the export folder
// or archive, and no two samples may land on one file.

// One safe path component: sanitiseFileName, control characters as "_",
// leading dots dropped (they would hide the file), long names cut to a length
// every file system takes; a name that is empty or made only of dots ("." and
// "..") gives the fallback (made safe too).
juce::String makeSafeExportFileName (const juce::String& name, const juce::String& fallback);

// The one length rule for every file an export writes: the name before its
// extension (and before the " (2)" that keeps a WAV distinct) is a safe path
// component of at most exportFileStemBytes bytes, so that with either, up to
// the longest extension (".dspreset"), it stays within the limit
// isSafeExportFileName checks.
inline constexpr size_t exportFileNameBytes = 200;
inline constexpr size_t exportFileStemBytes = exportFileNameBytes - 16;
juce::String makeSafeExportFileStem (const juce::String& name, const juce::String& fallback);

// True when the text is already one safe path component.
bool isSafeExportFileName (const juce::String& name);

// Why a name is no safe path component, in words for the user naming it;
// empty when it is one.
juce::String describeUnsafeExportFileName (const juce::String& name);

// The Bitwig sample name of a WAV file name: every "#" becomes "s".
juce::String bitwigSampleName (const juce::String& wavFileName);

// Hands out the file bases (names without ".wav") of one export: each safe
// for the target (SFZ names also readable by SFZ players, Tonverk names
// without apostrophes, EXS names in printable ASCII) and distinct, ignoring
// case, in the form the target stores it (the Bitwig sample name for
// "bitwig"). A clash gets " (2)", " (3)" ... appended.
class ExportFileNamer
{
public:
    explicit ExportFileNamer (juce::String targetId);

    juce::String claimFileBase (const juce::String& exportName);

    // How many claims had to be changed to stay distinct.
    int disambiguatedCount() const noexcept { return disambiguated; }

private:
    juce::String storedNameKey (const juce::String& base) const;

    juce::String targetId;
    std::set<juce::String> taken;
    int disambiguated = 0;
};

// The file bases of a whole list at once (same rules as ExportFileNamer).
juce::StringArray makeDistinctExportFileBases (const juce::StringArray& exportNames, const juce::String& targetId);

// True when two names of the list would be one file (ignoring case).
bool hasClashingExportFileNames (const juce::StringArray& fileNames);
