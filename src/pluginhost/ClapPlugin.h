#pragma once

#include "pluginhost/PluginHost.h"

namespace ph
{

// One CLAP plug-in's description, read without creating the plug-in.
struct ClapBundleScanResult
{
    bool found = false;
    uint32_t pluginCount = 0;
    bool isInstrument = false;
    std::string name;
    std::string vendor;
    std::string id;
    std::string version;
    std::string error;
};

bool scan_clap_bundle (const std::string& bundlePath, uint32_t index, ClapBundleScanResult& result);

// The shared object a bundle path names: the path itself when it is a file,
// else Contents/MacOS/<stem>, else the first regular file in Contents/MacOS.
std::string clap_library_file (const std::string& bundlePath);

} // namespace ph
