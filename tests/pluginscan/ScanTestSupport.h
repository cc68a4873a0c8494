#pragma once

#include "support/ChildProcess.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace scantest
{
// A new folder only this user can enter.
juce::File privateFolder (const juce::String& prefix);

// Runs the real BrindlexPluginScan without a display.
testing_support::ChildRun runScanProgram (const std::vector<std::string>& arguments,
                                          const std::map<std::string, std::string>& environment = {},
                                          double timeoutSeconds = 60.0);

// A result or state file's raw bytes as text ("" when missing).
std::string fileBytes (const juce::File& file);

// The result file's lines joined by "\n", after checking the file's form:
// CRLF between lines, none after the last, no byte-order mark.
std::string resultLines (const juce::File& file);

std::string joined (const std::vector<std::string>& lines);
} // namespace scantest
