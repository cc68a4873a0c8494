// The smallest test CLAP effect, on our own ABI declarations: one plug-in,
// "Brindlex Test Plain Effect", whose stereo input goes to its stereo output
// unchanged. It offers the audio ports and nothing else: no GUI and no
// parameters, as many small effects do.

#include "pluginhost/clap/ClapAbi.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const features[] = { "audio-effect", "stereo", nullptr };

const clap_plugin_descriptor_t descriptor = { CLAP_VERSION, "org.brindlex.test.plaineffect", "Brindlex Test Plain Effect",
                                              "Brindlex Tests", "", "", "", "1.0.0", "passes its input through", features };

uint32_t portCount (const clap_plugin_t*, bool)
{
    return 1;
}

bool portInfo (const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (index != 0)
        return false;
    info->id = isInput ? 1 : 2;
    std::snprintf (info->name, sizeof (info->name), "%s", isInput ? "In" : "Out");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = "stereo";
    info->in_place_pair = isInput ? 2 : 1;
    return true;
}

const clap_plugin_audio_ports_t audioPorts = { portCount, portInfo };

bool init (const clap_plugin_t*)
{
    return true;
}

void destroy (const clap_plugin_t* plugin)
{
    delete plugin;
}

bool activate (const clap_plugin_t*, double, uint32_t, uint32_t)
{
    return true;
}

void deactivate (const clap_plugin_t*) {}

bool startProcessing (const clap_plugin_t*)
{
    return true;
}

void stopProcessing (const clap_plugin_t*) {}

void reset (const clap_plugin_t*) {}

clap_process_status process (const clap_plugin_t*, const clap_process_t* p)
{
    if (p->audio_inputs_count < 1 || p->audio_outputs_count < 1)
        return CLAP_PROCESS_CONTINUE;
    const auto& in = p->audio_inputs[0];
    auto& out = p->audio_outputs[0];
    for (uint32_t c = 0; c < out.channel_count; ++c)
    {
        const float* source = c < in.channel_count ? in.data32[c] : nullptr;
        if (source == nullptr)
            std::memset (out.data32[c], 0, sizeof (float) * p->frames_count);
        else if (source != out.data32[c])
            std::memcpy (out.data32[c], source, sizeof (float) * p->frames_count);
    }
    return CLAP_PROCESS_CONTINUE;
}

const void* getExtension (const clap_plugin_t*, const char* id)
{
    return std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0 ? &audioPorts : nullptr;
}

void onMainThread (const clap_plugin_t*) {}

uint32_t pluginCount (const clap_plugin_factory_t*)
{
    return 1;
}

const clap_plugin_descriptor_t* pluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t*, const char* id)
{
    if (std::strcmp (id, descriptor.id) != 0)
        return nullptr;
    return new clap_plugin_t { &descriptor, nullptr,        init,   destroy, activate,     deactivate,
                               startProcessing, stopProcessing, reset, process, getExtension, onMainThread };
}

const clap_plugin_factory_t factory = { pluginCount, pluginDescriptor, createPlugin };

bool entryInit (const char*)
{
    return true;
}

void entryDeinit() {}

const void* getFactory (const char* id)
{
    return std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) const clap_plugin_entry_t clap_entry = { CLAP_VERSION, entryInit,
                                                                                              entryDeinit, getFactory };
