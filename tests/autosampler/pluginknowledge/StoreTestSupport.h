#pragma once

#include "autosampler/pluginknowledge/PluginStoreFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace store_test
{
// Runs `saves` in a forked child whose file size limit is `limitBytes` and
// which ignores SIGXFSZ, so every write past the limit fails with EFBIG. The
// child's store log goes back through a pipe (no file, so no limit on it).
// Returns the logged lines, or a line starting "child:" when the child did not
// end cleanly.
juce::String logOfSavesOverFileSizeLimit (long limitBytes, const std::function<void (const PluginStoreLog&)>& saves);

juce::String xmllintErrors (const juce::File& file);

// A file's bytes exactly (no line-end or encoding changes); empty when missing.
std::string bytesOf (const juce::File& file);

// A description with the fields the plug-in keys are made of.
juce::PluginDescription describedPlugin (const juce::String& name, const juce::String& file, const juce::String& format = "VST3");
} // namespace store_test
