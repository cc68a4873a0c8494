/*
 * The path is worked out afresh on each call and nothing is cached, so a changed XDG_STATE_HOME
 * counts from the next call.
 */
#include "platform/StateFolder.h"

juce::File brindlexStateFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
    const auto state = xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg)
                           ? juce::File (xdg)
                           : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state");
    return state.getChildFile ("Brindlex");
}
