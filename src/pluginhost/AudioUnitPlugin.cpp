#include "pluginhost/PluginHost.h"

// Audio Units exist only on macOS: a ".component" bundle is recognised, but
// nothing is opened and the load fails with a text the user can act on.
namespace ph
{

uint32_t au_count_plugins (const std::string&)
{
    return 0;
}

std::shared_ptr<IPlugin> au_load (const std::string&, uint32_t, std::string& error)
{
    error = "Audio-Unit-Plugins werden unter Linux nicht unterstützt";
    return {};
}

} // namespace ph
