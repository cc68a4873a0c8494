#pragma once

// Finds the sample file an EXS zone names: exact paths first (without regard
// to case per path component), then a case-insensitive search of the
// instrument's folder and the sampler content folders, and for ".caf" names
// the best-fitting pool file beside the instrument. Folder indexes are built
// once per folder and kept in one process-wide cache behind a mutex; any thread.

#include <juce_core/juce_core.h>

#include <functional>

// Folders searched below a search folder: a file deeper than this is not indexed.
constexpr int maxExsIndexDepth = 6;
// A .caf of at most this many bytes is no pool.
constexpr juce::int64 minExsPoolBytes = 65536;

// The existing regular file the zone's sample name leads to, or an empty File.
juce::File findExsSampleFile (const juce::File& exsFile, const juce::String& sampleName);

// The folders searched for an instrument, in order, existing ones only, without
// duplicates: its own folder, the factory samples beside a "Sampler
// Instruments" folder, then the shared content folders.
juce::Array<juce::File> exsSearchFolders (const juce::File& exsFile);

// The shared content folders for an instrument: "Audio Music Apps" in the XDG
// music folder, its "EXS Factory Samples" and that folder's sub-folder named
// like the instrument's folder. (The fixed system folders of the sampler's
// home platform never exist here.) Tests replace them; an empty function
// restores the default.
using ExsContentFolderSource = std::function<juce::Array<juce::File> (const juce::File& exsFile)>;
void setExsContentFolderSource (ExsContentFolderSource source);

// Forgets every folder index (a folder's later files are found again).
void clearExsFolderIndexCache();

// The pool choice alone: the .caf beside the instrument that fits the
// instrument and sample names best, or an empty File.
juce::File chooseExsPoolFile (const juce::File& exsFile, const juce::String& sampleName);
