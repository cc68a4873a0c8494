#pragma once

#include "session/SessionState.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace session_fixtures
{
// A sample whose every persisted member differs from its default. Audio values
// are seeded noise on the 24-bit grid, so a save and open keeps them exactly.
SampleModel makeSample (const juce::String& name, int channels, int frames, double rate, juce::uint32 seed);

// Stereo and mono samples with loops, all four snapshots and locks, plus an
// editor state with every member set and all four batch slots filled.
SessionContent makeFullSession();

// Compares every member a session stores. Opening widens mono audio to two
// identical channels and points audioFile at the session file, as the format says.
void expectSameSample (const SampleModel& original, const SampleModel& reopened, const juce::File& sessionFile);
void expectSameSnapshot (const LoopSnapshot& a, const LoopSnapshot& b);
void expectSameUi (const SessionUiState& a, const SessionUiState& b);

// The entries of a zip archive: name and unpacked bytes, in archive order.
using ArchiveEntries = std::vector<std::pair<juce::String, juce::MemoryBlock>>;
ArchiveEntries readArchiveEntries (const juce::File& archive);

// Runs a program (no shell); returns its exit code and fills output.
int runProgram (const juce::StringArray& arguments, juce::String& output);

// The JSON type a golden structure file names: bool, integer, double, string, array, object or null.
juce::String jsonTypeName (const juce::var& v);

// Names of the folders in parent that start with prefix.
juce::StringArray foldersStartingWith (const juce::File& parent, const juce::String& prefix);
} // namespace session_fixtures
