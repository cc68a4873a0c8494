#include "pluginhost/PluginHost.h"

namespace ph
{

uint32_t vst3_count_plugins(const std::string&)
{
    return 0;
}

std::shared_ptr<IPlugin> vst3_load(const std::string& bundlePath, uint32_t, std::string& error)
{
    error = "VST3-Module können noch nicht geladen werden: " + bundlePath;
    return {};
}

} // namespace ph
