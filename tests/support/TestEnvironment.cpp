#include "support/TestEnvironment.h"

namespace testing_support
{
juce::File testHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File makeTempFolder (const juce::String& prefix)
{
    auto folder = testHome().getChildFile ("tmp").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

juce::String testDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
}

juce::File sourceDir()
{
    return juce::File (BRINDLEX_SOURCE_DIR);
}

juce::File binaryDir()
{
    return juce::File (BRINDLEX_BINARY_DIR);
}
} // namespace testing_support
