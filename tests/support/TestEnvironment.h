#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

namespace testing_support
{
// The private home folder of this test process (HOME and XDG_CONFIG_HOME
// point inside it, so no test touches the user's settings).
juce::File testHome();

// A fresh, empty folder inside the test home.
juce::File makeTempFolder (const juce::String& prefix);

// The display this process uses ("" when none was needed).
juce::String testDisplay();

juce::File sourceDir();
juce::File binaryDir();

// Makes a FIFO at `file`, runs `read` on a thread and waits up to `patience`
// for it. True when it returned by itself; otherwise a writer opens and
// closes the FIFO until the stalled read gives up, and the result is false.
bool returnsWithoutWaitingOnFifo (const juce::File& file, const std::function<void()>& read,
                                  std::chrono::milliseconds patience = std::chrono::seconds (5));
} // namespace testing_support
