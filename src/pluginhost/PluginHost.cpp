#include "pluginhost/PluginHost.h"

#include <cstdlib>
#include <filesystem>

namespace ph
{

std::string expand_home_path (const std::string& path)
{
    if (path.size() < 2 || path[0] != '~' || path[1] != '/')
        return path;
    const char* home = std::getenv ("HOME");
    if (home == nullptr)
        return path;
    return std::string (home) + path.substr (1);
}

int plugin_format_from_path (const std::string& path)
{
    const auto extension = std::filesystem::path (path).extension().string();
    if (extension == ".clap")
        return formatClap;
    if (extension == ".vst3")
        return formatVst3;
    if (extension == ".component")
        return formatAudioUnit;
    return formatUnknown;
}

uint32_t PluginHost::count_plugins (const std::string& path)
{
    const auto expanded = expand_home_path (path);
    switch (plugin_format_from_path (expanded))
    {
        case formatClap: return clap_count_plugins (expanded);
        case formatVst3: return vst3_count_plugins (expanded);
        case formatAudioUnit: return au_count_plugins (expanded);
        default: return 0;
    }
}

std::shared_ptr<IPlugin> PluginHost::load (const std::string& path, uint32_t index)
{
    lastError.clear();
    const auto expanded = expand_home_path (path);
    switch (plugin_format_from_path (expanded))
    {
        case formatClap: return clap_load (expanded, index, lastError);
        case formatVst3: return vst3_load (expanded, index, lastError);
        case formatAudioUnit: return au_load (expanded, index, lastError);
        default:
            lastError = "Unbekanntes Plugin-Format: " + std::filesystem::path (expanded).extension().string();
            return {};
    }
}

} // namespace ph
