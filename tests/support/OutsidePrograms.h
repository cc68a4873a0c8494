#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace testing_support
{
// The outside programs a test may start are those of tests/outside-programs.txt,
// whose packages the test command checks against scripts/install-deps.sh: a
// program that is not there would pass on a developer's machine and fail on a
// fresh one. A program named by a path outside the system's folders is one of
// ours (built here, or a copy of one) and needs no entry.

// What stands against starting argv: empty when nothing does, otherwise a
// message naming each unlisted program. A program run through env, and each
// command of a shell line (sh -c: simple commands joined by pipes and lists),
// is checked as if started directly; a line the check cannot read is refused.
std::string refusalToStart (const std::vector<std::string>& argv);

// Records a test failure with the refusal, if any; true when argv may start.
bool mayStart (const std::vector<std::string>& argv);
bool mayStart (const juce::StringArray& argv);

// juce::ChildProcess::start, once mayStart allows it.
bool startProgram (juce::ChildProcess& process, const juce::StringArray& argv,
                   int streamFlags = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
} // namespace testing_support
