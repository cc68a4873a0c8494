#pragma once

#include "pluginhost/PluginTypes.h"

namespace ph
{

// "~/" followed by anything becomes $HOME followed by the rest; every other
// path, and every path while HOME is unset, stays as written.
std::string expand_home_path (const std::string& path);

// Case-sensitive: ".clap" 1, ".vst3" 2, ".component" 3, anything else 0.
int plugin_format_from_path (const std::string& path);

// Loads one plug-in from a bundle path, picking the standard by extension.
// One host per job, used on one thread.
class PluginHost
{
public:
    PluginHost() = default;
    ~PluginHost() = default;

    uint32_t count_plugins (const std::string& path);
    std::shared_ptr<IPlugin> load (const std::string& path, uint32_t index);
    std::string last_error() const { return lastError; }

private:
    std::string lastError;
};

// Loaders use the path unchanged; each returns empty with `error` set on failure.
uint32_t clap_count_plugins (const std::string& bundlePath);
std::shared_ptr<IPlugin> clap_load (const std::string& bundlePath, uint32_t index, std::string& error);
uint32_t vst3_count_plugins (const std::string& bundlePath);
std::shared_ptr<IPlugin> vst3_load (const std::string& bundlePath, uint32_t index, std::string& error);
uint32_t au_count_plugins (const std::string& bundlePath);
std::shared_ptr<IPlugin> au_load (const std::string& bundlePath, uint32_t index, std::string& error);

} // namespace ph
