// Test CLAP bundle of four plug-ins on our own ABI declarations: a synth, an
// effect, a drum with two stereo outputs and a synth that takes only CLAP note
// events. Each logs the host's calls and every CLAP rule the host breaks to
// the file named by BRINDLEX_TEST_PLUGIN_LOG, and injects the faults of
// FaultInjection.h.

#include "../FaultInjection.h"
#include "../PluginLogLine.h"
#include "../TestSine.h"
#include "pluginhost/clap/ClapAbi.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace brindlex_test_plugin;

namespace
{

enum class Kind
{
    synth,
    effect,
    drum,
    noteSynth,
};

const char* const synthFeatures[] = { "instrument", "synthesizer", "stereo", nullptr };
const char* const effectFeatures[] = { "audio-effect", "stereo", nullptr };
const char* const drumFeatures[] = { "drum", "instrument", nullptr };
const char* const noteSynthFeatures[] = { "instrument", "mono", nullptr };

const clap_plugin_descriptor_t descriptors[] = {
    { CLAP_VERSION, "org.brindlex.test.synth", "Brindlex Test Synth", "Brindlex Tests", "", "", "", "1.0.0",
      "sine per note", synthFeatures },
    { CLAP_VERSION, "org.brindlex.test.effect", "Brindlex Test Effect", "Brindlex Tests", "", "", "", "1.0.1", "gain",
      effectFeatures },
    { CLAP_VERSION, "org.brindlex.test.drum", "Brindlex Test Drum", "Brindlex Tests", "", "", "", "1.0.2",
      "decaying sine per note", drumFeatures },
    { CLAP_VERSION, "org.brindlex.test.notesynth", "Brindlex Test Note Synth", "Brindlex Tests", "", "", "", nullptr,
      "sine per CLAP note", noteSynthFeatures },
};
constexpr uint32_t pluginCount = 4;

// BRINDLEX_TEST_CLAP_FIRST=<i> lists descriptor i first (the rest follow in
// turn), so a bundle whose first plug-in is an effect can be had.
uint32_t firstDescriptor()
{
    static const uint32_t first = [] {
        const char* text = std::getenv ("BRINDLEX_TEST_CLAP_FIRST");
        return text != nullptr ? (uint32_t)std::atoi (text) % pluginCount : 0u;
    }();
    return first;
}

// BRINDLEX_TEST_CLAP_LONG_NAME=<bytes> describes the synth with a name about
// that long: "Ab<tab>c\u00e9 " over and over, control characters along it.
const clap_plugin_descriptor_t* longNamedSynth()
{
    static const clap_plugin_descriptor_t* described = []() -> const clap_plugin_descriptor_t* {
        const char* text = std::getenv ("BRINDLEX_TEST_CLAP_LONG_NAME");
        if (text == nullptr)
            return nullptr;
        static std::string name;
        const std::string piece = "Ab\tc\xC3\xA9 ";
        for (size_t bytes = (size_t)std::atol (text); name.size() + piece.size() <= bytes;)
            name += piece;
        static clap_plugin_descriptor_t copy = descriptors[0];
        copy.name = name.c_str();
        return &copy;
    }();
    return described;
}

std::atomic<int> entryInits{ 0 };
std::atomic<int> liveInstances{ 0 };

struct Voice
{
    int key = -1;
    int channel = 0;
    double phase = 0.0;
    double amplitude = 0.0;
    double envelope = 1.0;
};

struct Instance
{
    clap_plugin_t plugin{};
    Kind kind = Kind::synth;
    const clap_host_t* host = nullptr;
    std::thread::id mainThread;
    std::thread::id processingThread;
    bool activated = false;
    bool processing = false;
    bool loggedProcess = false;
    double sampleRate = 0.0;
    uint32_t minFrames = 0, maxFrames = 0;
    double gain = 1.0;
    double detune = 0.0;
    int blocks = 0;
    int noteOns = 0;
    bool nanFromNoteOn = false;
    // The fault asked for when this instance was made.
    FaultRequest fault = requestedFault();
    int mainThreadCalls = 0;
    std::vector<Voice> voices;

    // Editor
    Display* display = nullptr;
    Window window = 0;
    bool guiCreated = false;
    // Written by the resize thread too.
    std::atomic<uint32_t> width{ 400 }, height{ 300 };
    clap_id timer = CLAP_INVALID_ID;
    bool resizeRequested = false;
    std::thread resizeThread;
    std::atomic<bool> stopResizeThread{ false };
};

// BRINDLEX_TEST_CLAP_EDITOR: "fixed" makes the editor refuse resizing;
// "thread-resize" makes it take 420 x 320 a second after show and ask the
// host for that size from a thread of its own. Otherwise it asks for
// 420 x 320 once from its first timer tick without taking the size itself.
enum class EditorMode
{
    standard,
    fixed,
    threadResize,
};

EditorMode editorMode()
{
    static const EditorMode mode = [] {
        const char* text = std::getenv ("BRINDLEX_TEST_CLAP_EDITOR");
        if (text != nullptr && std::strcmp (text, "fixed") == 0)
            return EditorMode::fixed;
        if (text != nullptr && std::strcmp (text, "thread-resize") == 0)
            return EditorMode::threadResize;
        return EditorMode::standard;
    }();
    return mode;
}

Instance* self (const clap_plugin_t* plugin)
{
    return static_cast<Instance*> (plugin->plugin_data);
}

void checkMainThread (const Instance* instance, const char* call)
{
    if (std::this_thread::get_id() != instance->mainThread)
        RULE ("%s off the main thread", call);
}

template <typename T>
const T* hostExtension (const Instance* instance, const char* id)
{
    return static_cast<const T*> (instance->host->get_extension (instance->host, id));
}

// ---- ports --------------------------------------------------------------

struct PortShape
{
    uint32_t channels;
    clap_id id;
    clap_id inPlacePair;
};

// At most two ports per side; held in fixed storage, so processing allocates nothing.
struct PortList
{
    PortShape ports[2];
    uint32_t count;
    size_t size() const { return count; }
    const PortShape& operator[] (size_t i) const { return ports[i]; }
};

PortList portsOf (Kind kind, bool isInput)
{
    const PortShape none{ 0, CLAP_INVALID_ID, CLAP_INVALID_ID };
    switch (kind)
    {
        case Kind::synth: return isInput ? PortList{ {}, 0 } : PortList{ { { 2, 0, CLAP_INVALID_ID }, none }, 1 };
        case Kind::effect:
            return isInput ? PortList{ { { 2, 10, CLAP_INVALID_ID }, none }, 1 }
                           : PortList{ { { 2, 20, 10 }, none }, 1 };
        case Kind::drum:
            return isInput ? PortList{ {}, 0 }
                           : PortList{ { { 2, 0, CLAP_INVALID_ID }, { 2, 1, CLAP_INVALID_ID } }, 2 };
        case Kind::noteSynth: return isInput ? PortList{ {}, 0 } : PortList{ { { 1, 0, CLAP_INVALID_ID }, none }, 1 };
    }
    return { {}, 0 };
}

const clap_plugin_audio_ports_t audioPorts = {
    [] (const clap_plugin_t* plugin, bool isInput)
    {
        checkMainThread (self (plugin), "audio_ports.count");
        return uint32_t (portsOf (self (plugin)->kind, isInput).size());
    },
    [] (const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        const auto ports = portsOf (self (plugin)->kind, isInput);
        if (index >= ports.size())
            return false;
        info->id = ports[index].id;
        std::snprintf (info->name, sizeof (info->name), "%s %u", isInput ? "In" : "Out", index);
        info->flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0;
        info->channel_count = ports[index].channels;
        info->port_type = ports[index].channels == 2 ? "stereo" : "mono";
        info->in_place_pair = ports[index].inPlacePair;
        return true;
    },
};

const clap_plugin_note_ports_t notePorts = {
    [] (const clap_plugin_t* plugin, bool isInput)
    { return uint32_t (isInput && self (plugin)->kind != Kind::effect ? 1 : 0); },
    [] (const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_note_port_info_t* info)
    {
        if (! isInput || index != 0 || self (plugin)->kind == Kind::effect)
            return false;
        info->id = 0;
        const bool notesOnly = self (plugin)->kind == Kind::noteSynth;
        info->supported_dialects = notesOnly ? CLAP_NOTE_DIALECT_CLAP : CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = notesOnly ? CLAP_NOTE_DIALECT_CLAP : CLAP_NOTE_DIALECT_MIDI;
        std::snprintf (info->name, sizeof (info->name), "Notes");
        return true;
    },
};

// ---- parameters ---------------------------------------------------------

const clap_plugin_params_t params = {
    [] (const clap_plugin_t*) { return uint32_t (2); },
    [] (const clap_plugin_t*, uint32_t index, clap_param_info_t* info)
    {
        if (index > 1)
            return false;
        info->id = index == 0 ? gainParamId : detuneParamId;
        info->flags = CLAP_PARAM_IS_AUTOMATABLE;
        info->cookie = nullptr;
        std::snprintf (info->name, sizeof (info->name), "%s", index == 0 ? "Gain" : "Detune");
        info->module[0] = 0;
        info->min_value = index == 0 ? 0.0 : -100.0;
        info->max_value = index == 0 ? 2.0 : 100.0;
        info->default_value = index == 0 ? 1.0 : 0.0;
        return true;
    },
    [] (const clap_plugin_t* plugin, clap_id id, double* value)
    {
        if (id == gainParamId)
            *value = self (plugin)->gain;
        else if (id == detuneParamId)
            *value = self (plugin)->detune;
        else
            return false;
        return true;
    },
    [] (const clap_plugin_t*, clap_id, double value, char* buffer, uint32_t capacity)
    {
        std::snprintf (buffer, capacity, "%g", value);
        return true;
    },
    [] (const clap_plugin_t*, clap_id, const char* text, double* value)
    {
        *value = std::atof (text);
        return true;
    },
    [] (const clap_plugin_t*, const clap_input_events_t*, const clap_output_events_t*) {},
};

// ---- editor -------------------------------------------------------------

void requestResizeOnce (Instance* instance)
{
    if (instance->resizeRequested || editorMode() != EditorMode::standard)
        return;
    instance->resizeRequested = true;
    if (const auto* gui = hostExtension<clap_host_gui_t> (instance, CLAP_EXT_GUI))
        logLine ("request_resize %s", gui->request_resize (instance->host, 420, 320) ? "accepted" : "refused");
}

const clap_plugin_timer_support_t timerSupport = {
    [] (const clap_plugin_t* plugin, clap_id)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "on_timer");
        logLine ("on_timer");
        requestResizeOnce (instance);
        if (instance->window != 0)
        {
            XWindowAttributes attributes{};
            XGetWindowAttributes (instance->display, instance->window, &attributes);
            if (uint32_t (attributes.width) != instance->width || uint32_t (attributes.height) != instance->height)
                XResizeWindow (instance->display, instance->window, instance->width, instance->height);
        }
        // Asks the server for an Expose, so the connection's fd has something to read.
        if (instance->window != 0)
        {
            XClearArea (instance->display, instance->window, 0, 0, 1, 1, True);
            XFlush (instance->display);
        }
    },
};

const clap_plugin_posix_fd_support_t fdSupport = {
    [] (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "on_fd");
        logLine ("on_fd");
        if (instance->display == nullptr || fd != ConnectionNumber (instance->display))
            RULE ("on_fd for an fd never registered");
        else
            while (XPending (instance->display) > 0)
            {
                XEvent event;
                XNextEvent (instance->display, &event);
            }
    },
};

const clap_plugin_gui_t gui = {
    [] (const clap_plugin_t*, const char* api, bool floating)
    { return ! floating && api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0; },
    [] (const clap_plugin_t*, const char** api, bool* floating)
    {
        *api = CLAP_WINDOW_API_X11;
        *floating = false;
        return true;
    },
    [] (const clap_plugin_t* plugin, const char* api, bool floating)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "gui.create");
        logLine ("gui.create");
        if (faultAt ("gui-create") == Fault::fail)
            return false;
        if (floating || std::strcmp (api, CLAP_WINDOW_API_X11) != 0)
            return false;
        instance->display = XOpenDisplay (nullptr);
        if (instance->display == nullptr)
            return false;
        instance->guiCreated = true;
        instance->host->request_callback (instance->host);
        return true;
    },
    [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "gui.destroy");
        logLine ("gui.destroy");
        if (! instance->guiCreated)
            RULE ("gui.destroy without gui.create");
        if (const auto* fds = hostExtension<clap_host_posix_fd_support_t> (instance, CLAP_EXT_POSIX_FD_SUPPORT);
            fds != nullptr && instance->display != nullptr && instance->window != 0)
            fds->unregister_fd (instance->host, ConnectionNumber (instance->display));
        instance->stopResizeThread = true;
        if (instance->resizeThread.joinable())
            instance->resizeThread.join();
        if (const auto* timers = hostExtension<clap_host_timer_support_t> (instance, CLAP_EXT_TIMER_SUPPORT);
            timers != nullptr && instance->timer != CLAP_INVALID_ID)
            timers->unregister_timer (instance->host, instance->timer);
        instance->timer = CLAP_INVALID_ID;
        if (instance->window != 0)
            XDestroyWindow (instance->display, instance->window);
        instance->window = 0;
        if (instance->display != nullptr)
            XCloseDisplay (instance->display);
        instance->display = nullptr;
        instance->guiCreated = false;
    },
    [] (const clap_plugin_t*, double) { return false; },
    [] (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height)
    {
        *width = self (plugin)->width;
        *height = self (plugin)->height;
        return true;
    },
    [] (const clap_plugin_t* plugin)
    {
        logLine ("can_resize");
        return editorMode() != EditorMode::fixed;
    },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints)
    {
        *hints = { true, true, false, 0, 0 };
        return true;
    },
    [] (const clap_plugin_t*, uint32_t*, uint32_t*) { return true; },
    [] (const clap_plugin_t* plugin, uint32_t width, uint32_t height)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "gui.set_size");
        logLine ("set_size %u %u", width, height);
        instance->width = width;
        instance->height = height;
        if (instance->window != 0)
        {
            XResizeWindow (instance->display, instance->window, width, height);
            XFlush (instance->display);
        }
        return true;
    },
    [] (const clap_plugin_t* plugin, const clap_window_t* window)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "gui.set_parent");
        logLine ("set_parent");
        if (! instance->guiCreated || window == nullptr || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0)
        {
            RULE ("set_parent without an x11 window after create");
            return false;
        }
        instance->window = XCreateSimpleWindow (instance->display, Window (window->x11), 0, 0, instance->width,
                                                instance->height, 0, 0, 0x336699);
        XSelectInput (instance->display, instance->window, ExposureMask | StructureNotifyMask);
        XFlush (instance->display);
        const auto* fds = hostExtension<clap_host_posix_fd_support_t> (instance, CLAP_EXT_POSIX_FD_SUPPORT);
        const auto* timers = hostExtension<clap_host_timer_support_t> (instance, CLAP_EXT_TIMER_SUPPORT);
        if (fds == nullptr || timers == nullptr)
        {
            RULE ("host offers no posix-fd-support or timer-support on Linux");
            return true;
        }
        if (! fds->register_fd (instance->host, ConnectionNumber (instance->display), CLAP_POSIX_FD_READ))
            RULE ("register_fd refused");
        if (! timers->register_timer (instance->host, 10, &instance->timer))
            RULE ("register_timer refused");
        return true;
    },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        logLine ("show");
        if (instance->window != 0)
        {
            XMapWindow (instance->display, instance->window);
            XFlush (instance->display);
        }
        if (editorMode() == EditorMode::threadResize && ! instance->resizeThread.joinable())
        {
            instance->stopResizeThread = false;
            instance->resizeThread = std::thread (
                [instance]
                {
                    for (int waited = 0; waited < 1000 && ! instance->stopResizeThread; waited += 10)
                        std::this_thread::sleep_for (std::chrono::milliseconds (10));
                    if (instance->stopResizeThread)
                        return;
                    instance->width = 420;
                    instance->height = 320;
                    const auto* gui = hostExtension<clap_host_gui_t> (instance, CLAP_EXT_GUI);
                    if (gui != nullptr)
                        logLine ("request_resize %s from a thread",
                                 gui->request_resize (instance->host, 420, 320) ? "accepted" : "refused");
                });
        }
        return true;
    },
    [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        logLine ("hide");
        if (instance->window != 0)
        {
            XUnmapWindow (instance->display, instance->window);
            XFlush (instance->display);
        }
        return true;
    },
};

// ---- processing ---------------------------------------------------------

// BRINDLEX_TEST_PLUGIN_LOG_MIDI: every note event and controller to the log,
// as the VST3 test plug-in writes them.
bool logsMidi()
{
    // Read at each event: one process may load the module before a test sets it.
    return std::getenv ("BRINDLEX_TEST_PLUGIN_LOG_MIDI") != nullptr;
}

void startNote (Instance* instance, int key, int channel, double velocity)
{
    if (velocity > 0.0 && faultAtNoteOn (instance->fault, ++instance->noteOns) == Fault::nan)
        instance->nanFromNoteOn = true;
    Voice voice;
    voice.key = key;
    voice.channel = channel;
    voice.amplitude = velocity;
    instance->voices.push_back (voice);
}

void stopNote (Instance* instance, int key, int channel)
{
    for (auto it = instance->voices.begin(); it != instance->voices.end();)
        it = it->key == key && it->channel == channel ? instance->voices.erase (it) : it + 1;
}

void applyEvent (Instance* instance, const clap_event_header_t* header)
{
    if (header->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    switch (header->type)
    {
        case CLAP_EVENT_MIDI:
        {
            if (header->size != sizeof (clap_event_midi_t))
                RULE ("MIDI event of size %u", header->size);
            if (instance->kind == Kind::noteSynth)
            {
                RULE ("MIDI event on a note port without the MIDI dialect");
                return;
            }
            const auto* midi = reinterpret_cast<const clap_event_midi_t*> (header);
            const int kind = midi->data[0] & 0xf0, channel = midi->data[0] & 0x0f;
            const bool on = kind == 0x90 && midi->data[2] > 0;
            if (logsMidi() && (kind == 0x80 || kind == 0x90))
                logLine ("%s %d %d %.6f %u", on ? "note-on" : "note-off", channel, midi->data[1], midi->data[2] / 127.0,
                         header->time);
            else if (logsMidi() && kind == 0xb0)
                logLine ("cc %d %d %d %u", channel, midi->data[1], midi->data[2], header->time);
            if (on)
                startNote (instance, midi->data[1], channel, midi->data[2] / 127.0);
            else if (kind == 0x80 || kind == 0x90)
                stopNote (instance, midi->data[1], channel);
            else if (kind == 0xb0 && (midi->data[1] == 120 || midi->data[1] == 123))
                for (auto it = instance->voices.begin(); it != instance->voices.end();)
                    it = it->channel == channel ? instance->voices.erase (it) : it + 1;
            return;
        }
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        {
            if (header->size != sizeof (clap_event_note_t))
                RULE ("note event of size %u", header->size);
            const auto* note = reinterpret_cast<const clap_event_note_t*> (header);
            if (logsMidi())
                logLine ("%s %d %d %.6f %u", header->type == CLAP_EVENT_NOTE_ON ? "note-on" : "note-off", note->channel,
                         note->key, note->velocity, header->time);
            if (header->type == CLAP_EVENT_NOTE_ON)
                startNote (instance, note->key, note->channel, note->velocity);
            else
                stopNote (instance, note->key, note->channel);
            return;
        }
        case CLAP_EVENT_PARAM_VALUE:
        {
            if (header->size != sizeof (clap_event_param_value_t))
                RULE ("parameter event of size %u", header->size);
            const auto* param = reinterpret_cast<const clap_event_param_value_t*> (header);
            if (param->param_id == gainParamId)
                instance->gain = param->value;
            else if (param->param_id == detuneParamId)
                instance->detune = param->value;
            else
                RULE ("parameter event for unknown id %u", param->param_id);
            return;
        }
        default: return;
    }
}

bool checkBuffers (const Instance* instance, const clap_audio_buffer_t* buffers, uint32_t count, bool isInput)
{
    const auto ports = portsOf (instance->kind, isInput);
    if (count != ports.size())
    {
        RULE ("%u %s ports given, %zu declared", count, isInput ? "input" : "output", ports.size());
        return false;
    }
    bool usable = true;
    for (uint32_t p = 0; p < count; ++p)
    {
        if (buffers[p].channel_count != ports[p].channels)
        {
            RULE ("%s port %u has %u channels, %u declared", isInput ? "input" : "output", p, buffers[p].channel_count,
                  ports[p].channels);
            usable = false;
        }
        for (uint32_t c = 0; c < buffers[p].channel_count; ++c)
            if (buffers[p].data32 == nullptr || buffers[p].data32[c] == nullptr)
            {
                RULE ("%s port %u channel %u has no buffer", isInput ? "input" : "output", p, c);
                usable = false;
            }
    }
    return usable;
}

void renderVoices (Instance* instance, float* const* outputs, uint32_t channels, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i)
    {
        double sum = 0.0;
        for (auto& voice : instance->voices)
        {
            sum += noteAmplitude (voice.amplitude, instance->gain) * voice.envelope * std::sin (voice.phase);
            voice.phase += phaseIncrement (voice.key, instance->detune, instance->sampleRate);
            if (instance->kind == Kind::drum)
                voice.envelope *= drumDecay;
        }
        for (uint32_t c = 0; c < channels; ++c)
            outputs[c][i] = float (sum);
    }
}

clap_process_status process (const clap_plugin_t* plugin, const clap_process_t* process)
{
    auto* instance = self (plugin);
    if (! instance->loggedProcess)
    {
        logLine ("process");
        instance->loggedProcess = true;
    }
    if (! instance->activated)
        RULE ("process while inactive");
    if (! instance->processing)
        RULE ("process before start_processing");
    else if (std::this_thread::get_id() != instance->processingThread)
        RULE ("start_processing and process on different threads");
    if (process->frames_count < instance->minFrames || process->frames_count > instance->maxFrames)
        RULE ("frames_count %u outside %u..%u", process->frames_count, instance->minFrames, instance->maxFrames);
    if (! checkBuffers (instance, process->audio_inputs, process->audio_inputs_count, true) ||
        ! checkBuffers (instance, process->audio_outputs, process->audio_outputs_count, false))
        return CLAP_PROCESS_ERROR;

    const bool firstBlock = instance->blocks++ == 0;
    paceLikeRealTime (process->frames_count, instance->sampleRate);
    // Main-thread work asked for from the audio thread, three times at once.
    if (firstBlock)
        for (int i = 0; i < 3; ++i)
            instance->host->request_callback (instance->host);
    if (firstBlock && faultAt (instance->fault, "first-process") == Fault::fail)
        return CLAP_PROCESS_ERROR;
    const auto fault = faultAt (instance->fault, "process");
    if (fault == Fault::fail)
        return CLAP_PROCESS_ERROR;

    // Every event is read first and applied later, as a plug-in that sorts or
    // groups them does: each record must stay valid for the whole call.
    const uint32_t eventCount = process->in_events->size (process->in_events);
    const clap_event_header_t* events[512];
    const uint32_t held = eventCount < 512 ? eventCount : 512;
    for (uint32_t e = 0; e < held; ++e)
    {
        events[e] = process->in_events->get (process->in_events, e);
        if (events[e] == nullptr)
            RULE ("input event %u is null", e);
        else if (events[e]->time >= process->frames_count)
            RULE ("event time %u beyond the block of %u", events[e]->time, process->frames_count);
        else if (e > 0 && events[e - 1] != nullptr && events[e]->time < events[e - 1]->time)
            RULE ("input events not sorted by time");
    }
    for (uint32_t e = 1; e < held; ++e)
        if (events[e] != nullptr && events[e] == events[e - 1])
            RULE ("two input events share one record");

    const auto& out = process->audio_outputs[0];
    uint32_t frame = 0;
    for (uint32_t e = 0; e <= held; ++e)
    {
        const uint32_t until = e < held && events[e] != nullptr ? std::min (events[e]->time, process->frames_count)
                                                                : process->frames_count;
        if (instance->kind == Kind::effect)
        {
            const auto& in = process->audio_inputs[0];
            for (uint32_t c = 0; c < out.channel_count; ++c)
                for (uint32_t i = frame; i < until; ++i)
                    out.data32[c][i] = float (in.data32[c][i] * instance->gain);
        }
        else
        {
            renderVoices (instance, out.data32, out.channel_count, frame, until);
        }
        frame = std::max (frame, until);
        if (e < held && events[e] != nullptr)
            applyEvent (instance, events[e]);
    }
    if (instance->kind == Kind::drum)
        for (uint32_t c = 0; c < process->audio_outputs[1].channel_count; ++c)
            std::memcpy (process->audio_outputs[1].data32[c], out.data32[0], process->frames_count * sizeof (float));

    if ((fault == Fault::nan && instance->blocks > instance->fault.nanAfterBlocks) || instance->nanFromNoteOn)
        for (uint32_t c = 0; c < out.channel_count; ++c)
            out.data32[c][0] = std::numeric_limits<float>::quiet_NaN();
    return CLAP_PROCESS_CONTINUE;
}

// ---- plug-in ------------------------------------------------------------

const clap_plugin_t* createPlugin (const clap_host_t* host, uint32_t index)
{
    auto* instance = new Instance;
    instance->kind = Kind (index);
    instance->host = host;
    instance->mainThread = std::this_thread::get_id();
    instance->voices.reserve (128);
    // BRINDLEX_TEST_CLAP_EFFECT_GAIN=<g>: the effect starts at this gain (1 without).
    if (const char* gain = std::getenv ("BRINDLEX_TEST_CLAP_EFFECT_GAIN"); gain != nullptr && instance->kind == Kind::effect)
        instance->gain = std::atof (gain);
    auto& p = instance->plugin;
    p.desc = &descriptors[index];
    p.plugin_data = instance;
    p.init = [] (const clap_plugin_t* plugin)
    {
        logLine ("init");
        return faultAt ("init") != Fault::fail;
    };
    p.destroy = [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        logLine ("destroy");
        if (instance->activated)
            RULE ("destroy while active");
        if (instance->guiCreated)
            RULE ("destroy with the editor open");
        delete instance;
        --liveInstances;
    };
    p.activate = [] (const clap_plugin_t* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "activate");
        logLine ("activate %g %u %u", sampleRate, minFrames, maxFrames);
        if (instance->activated)
            RULE ("activate while active");
        if (faultAt ("activate") == Fault::fail)
            return false;
        instance->activated = true;
        instance->sampleRate = sampleRate;
        instance->minFrames = minFrames;
        instance->maxFrames = maxFrames;
        return true;
    };
    p.deactivate = [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        logLine ("deactivate");
        if (! instance->activated)
            RULE ("deactivate while inactive");
        if (instance->processing)
            RULE ("deactivate while processing");
        instance->activated = false;
        if (! keepsVoicesWhenDeactivated())
            instance->voices.clear();
    };
    p.start_processing = [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        logLine ("start_processing");
        if (! instance->activated)
            RULE ("start_processing while inactive");
        instance->processing = true;
        instance->processingThread = std::this_thread::get_id();
        return faultAt (instance->fault, "start-processing") != Fault::fail;
    };
    p.stop_processing = [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        logLine ("stop_processing");
        if (! instance->processing)
            RULE ("stop_processing without start_processing");
        instance->processing = false;
    };
    p.reset = [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        logLine ("reset");
        if (! instance->activated || ! instance->processing)
            RULE ("reset while not processing");
        instance->voices.clear();
    };
    p.process = process;
    p.get_extension = [] (const clap_plugin_t*, const char* id) -> const void*
    {
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
            return &params;
        if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
            return &audioPorts;
        if (std::strcmp (id, CLAP_EXT_NOTE_PORTS) == 0)
            return &notePorts;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return &gui;
        if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
            return &fdSupport;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return &timerSupport;
        return nullptr;
    };
    p.on_main_thread = [] (const clap_plugin_t* plugin)
    {
        auto* instance = self (plugin);
        checkMainThread (instance, "on_main_thread");
        logLine ("on_main_thread");
        // The first call asks for one more, arriving while the host serves the others.
        if (instance->mainThreadCalls++ == 0)
            instance->host->request_callback (instance->host);
    };
    ++liveInstances;
    return &instance->plugin;
}

const clap_plugin_factory_t factory = {
    [] (const clap_plugin_factory_t*)
    {
        logLine ("factory.count");
        return faultAt ("count") == Fault::fail ? 0u : pluginCount;
    },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    {
        if (faultAt ("descriptor") == Fault::null || index >= pluginCount)
            return nullptr;
        const auto chosen = (index + firstDescriptor()) % pluginCount;
        if (chosen == 0 && longNamedSynth() != nullptr)
            return longNamedSynth();
        return &descriptors[chosen];
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
    {
        logLine ("create %s", id);
        if (host == nullptr || host->get_extension == nullptr || host->request_callback == nullptr)
            RULE ("create_plugin without a complete host record");
        if (faultAt ("create") == Fault::null)
            return nullptr;
        for (uint32_t i = 0; i < pluginCount; ++i)
            if (std::strcmp (descriptors[i].id, id) == 0)
                return createPlugin (host, i);
        return nullptr;
    },
};

void entryDeinit()
{
    logLine ("entry.deinit");
    // Loads of one library are counted: only the last deinit ends it.
    const int remaining = --entryInits;
    if (remaining < 0)
        RULE ("deinit without init");
    else if (remaining == 0 && liveInstances > 0)
        RULE ("deinit with %d plug-ins alive", liveInstances.load());
}

} // namespace

extern "C" __attribute__ ((visibility ("default"))) const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION,
    [] (const char* path)
    {
        logLine ("entry.init %s", path);
        if (faultAt ("entry-init") == Fault::fail)
            return false;
        ++entryInits;
        return true;
    },
    entryDeinit,
    [] (const char* id) -> const void*
    {
        logLine ("entry.get_factory %s", id);
        if (faultAt ("factory") == Fault::null)
            return nullptr;
        return std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    },
};
