#pragma once

#include "autosampler/pluginknowledge/PluginScanResults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

// One folder of plug-in stores with the two lists a scan fills.
struct ScanFixture
{
    ScanFixture()
        : folder (testing_support::makeTempFolder ("scanstores")),
          stores (folder, [this] (const juce::String& line) { logged.add (line); }),
          targets (instruments, effects, stores, flags)
    {
    }

    // A bundle folder (or file) that exists, so its name and time can be read.
    juce::File bundle (const juce::String& name, bool asFolder = true) const
    {
        const auto file = folder.getChildFile ("bundles").getChildFile (name);
        if (asFolder)
            file.createDirectory();
        else
        {
            file.getParentDirectory().createDirectory();
            file.create();
        }
        return file;
    }

    static std::optional<juce::PluginDescription> find (const juce::KnownPluginList& list, const juce::String& name)
    {
        for (const auto& d : list.getTypes())
            if (d.name == name)
                return d;
        return std::nullopt;
    }

    static juce::StringArray names (const juce::KnownPluginList& list)
    {
        juce::StringArray result;
        for (const auto& d : list.getTypes())
            result.add (d.name);
        result.sort (false);
        return result;
    }

    juce::File folder;
    juce::StringArray logged;
    juce::KnownPluginList instruments, effects;
    PluginHostFlags flags;
    PluginStores stores;
    PluginScanTargets targets;
};
