#pragma once

// The part of a hosting-library plug-in a test fake has no use for: no
// editor, no parameters, nothing to serve on the main thread.
#include "pluginhost/PluginTypes.h"

namespace plugintest
{
class EditorlessPlugin : public ph::IPlugin
{
public:
    std::vector<ph::ParamInfo> parameters() override { return {}; }
    void set_parameter (uint32_t, double) override {}
    double get_parameter (uint32_t) override { return 0.0; }
    bool has_editor() override { return false; }
    void* open_editor (void*) override { return nullptr; }
    void close_editor() override {}
    bool editor_size (uint32_t&, uint32_t&) override { return false; }
    void set_resize_request_handler (std::function<void (uint32_t, uint32_t)>) override {}
    bool editor_can_resize() override { return false; }
    bool set_editor_size (uint32_t, uint32_t) override { return false; }
    void pump_main_thread() override {}
};
} // namespace plugintest
