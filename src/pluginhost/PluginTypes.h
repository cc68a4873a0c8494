#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ph
{

// Format codes shared by plugin_format_from_path and IPlugin::format.
enum FormatCode : int
{
    formatUnknown = 0,
    formatClap = 1,
    formatVst3 = 2,
    formatAudioUnit = 3,
};

// One block of non-interleaved audio, processed in place.
struct AudioBuffer
{
    float** channels = nullptr;
    uint32_t numChannels = 0;
    uint32_t numFrames = 0;
};

struct MidiEvent
{
    uint32_t sampleOffset = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

// The most events one process call takes without allocating on the audio
// thread; a caller splits a block that brings more (the bridge does).
constexpr std::size_t preparedEventsPerProcess = 1024;

struct ParamInfo
{
    uint32_t id = 0;
    std::string name;
    double min = 0.0;
    double max = 0.0;
    double defaultValue = 0.0;
};

// One loaded plug-in of any standard. Created only by the loaders; the last
// shared owner's release deactivates it, closes its editor and unloads it.
class IPlugin
{
public:
    virtual ~IPlugin() = default;

    virtual int format() const = 0;
    virtual std::string name() const = 0;
    virtual std::string vendor() const = 0;

    // Returns true at once when already active, keeping the earlier settings.
    virtual bool activate (double sampleRate, uint32_t maxBlockSize) = 0;
    virtual void deactivate() = 0;
    virtual bool is_active() const = 0;
    // Audio thread. Leaves the buffer untouched while inactive.
    virtual void process (AudioBuffer& buffer, const std::vector<MidiEvent>& events) = 0;
    // Ends every sounding voice and clears the processing state, at the next
    // process call (a standard that has no such call ignores it).
    virtual void reset() {}

    virtual std::vector<ParamInfo> parameters() = 0;
    virtual void set_parameter (uint32_t id, double value) = 0;
    virtual double get_parameter (uint32_t id) = 0;

    // Main thread. On Linux the parent is an X11 window id passed as a pointer.
    virtual bool has_editor() = 0;
    virtual void* open_editor (void* parentView) = 0;
    virtual void close_editor() = 0;
    virtual bool editor_size (uint32_t& width, uint32_t& height) = 0;
    virtual void set_resize_request_handler (std::function<void (uint32_t, uint32_t)> handler) = 0;
    virtual bool editor_can_resize() = 0;
    virtual bool set_editor_size (uint32_t width, uint32_t height) = 0;
    virtual void pump_main_thread() = 0;

protected:
    IPlugin() = default;
    IPlugin (const IPlugin&) = delete;
    IPlugin& operator= (const IPlugin&) = delete;
};

using PluginPtr = std::shared_ptr<IPlugin>;

} // namespace ph
