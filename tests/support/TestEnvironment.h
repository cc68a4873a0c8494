#pragma once

#include <juce_core/juce_core.h>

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
} // namespace testing_support
