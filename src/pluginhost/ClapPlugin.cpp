/*
 * Loads CLAP plug-ins from shared libraries, describes them for a scan and runs them behind the
 * IPlugin interface. The scan, count and load functions at the end go through ClapLibrary::open,
 * which shares one initialised library between its users. A loaded plug-in moves from activate,
 * which reads its ports and sizes the buffers, to process, which cuts the caller's block into
 * pieces and gives each its channel pointers and sorted events. In the other direction, the
 * plug-in calls the host tables, which find their ClapPlugin through host_data. What it asks for
 * there, such as callbacks, fds and timers, is stored and served when pump_main_thread runs, so
 * the owner has to call that regularly.
 */
#include "pluginhost/ClapPlugin.h"

#include "pluginhost/BlockPieces.h"
#include "pluginhost/clap/ClapAbi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>

namespace ph
{
namespace
{

namespace fs = std::filesystem;

// ---- opening a bundle ----------------------------------------------------

enum class OpenFailure
{
    none,
    // The one failure that comes with a loader message; callers test for it first and build their
    // own text.
    dlopen,
    symbol,
    // Also used when the entry has no init function at all.
    init,
    factory,
};

// One opened CLAP library: loaded, its entry initialised and its factory
// fetched once, however many plug-ins and scans use it at a time. The entry
// rules ask for one `init` and one matching `deinit` per load, and plug-ins
// may free shared state in `deinit`, so a rescan or a second instance of a
// loaded bundle shares the same object; `deinit` and `dlclose` run after the
// last user is gone.
class ClapLibrary
{
public:
    ClapLibrary (const ClapLibrary&) = delete;
    ClapLibrary& operator= (const ClapLibrary&) = delete;

    // Returns the library, or null with `failure` naming the step that did not succeed;
    // `loaderMessage` is written only when dlopen itself fails. The registry lock is held for the
    // whole call, so two threads opening the same file cannot both initialise it.
    static std::shared_ptr<ClapLibrary> open (const std::string& bundlePath, const std::string& libraryFile,
                                              OpenFailure& failure, std::string& loaderMessage)
    {
        failure = OpenFailure::none;
        const std::lock_guard lock (registryMutex());
        // Clears an older loader error, so the text read after a failed dlopen belongs to this
        // call.
        dlerror();
        // RTLD_NOW makes missing symbols fail here instead of at a later call, and RTLD_LOCAL
        // keeps the symbols of one plug-in from satisfying those of another.
        void* handle = dlopen (libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* message = dlerror();
            loaderMessage = message != nullptr ? message : "";
            failure = OpenFailure::dlopen;
            return {};
        }

        // The loader hands out the same handle for the same library file,
        // whatever path led to it: one object per handle.
        if (auto found = registry().find (handle); found != registry().end())
            if (auto existing = found->second.lock())
            {
                dlclose (handle); // the existing object holds its own reference
                return existing;
            }

        // Until the object owns it, the handle is closed on every way out,
        // also when an entry function throws.
        std::unique_ptr<void, int (*) (void*)> ownedHandle (handle, dlclose);
        const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
        if (entry == nullptr)
        {
            failure = OpenFailure::symbol;
            return {};
        }
        // The entry gets the path of the bundle, not of the library file inside it. After a failed
        // init no deinit follows; closing the handle is enough.
        if (entry->init == nullptr || ! entry->init (bundlePath.c_str()))
        {
            failure = OpenFailure::init;
            return {};
        }
        const auto* factory = entry->get_factory != nullptr
                                  ? static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID))
                                  : nullptr;
        if (factory == nullptr)
        {
            failure = OpenFailure::factory;
            // init has succeeded by now, so it needs its deinit before the handle closes.
            entry->deinit();
            return {};
        }

        // Released through close(), which takes the registry's lock itself.
        std::shared_ptr<ClapLibrary> library (new ClapLibrary (ownedHandle.release(), entry, factory),
                                              [] (ClapLibrary* closing) { closing->close(); });
        // Stored as a weak reference, so the registry itself does not keep a library loaded. An
        // expired entry left under the same handle is overwritten.
        registry()[handle] = library;
        return library;
    }

    const clap_plugin_factory_t* factory() const { return pluginFactory; }

private:
    ClapLibrary (void* handle, const clap_plugin_entry_t* entry, const clap_plugin_factory_t* factory)
        : handle (handle), entry (entry), pluginFactory (factory)
    {
    }

    // Runs as the shared_ptr's deleter once the last user lets go. It must not be called while the
    // registry lock is held, because the mutex is not recursive.
    void close()
    {
        {
            const std::lock_guard lock (registryMutex());
            // A load in between may have registered a new object for the handle.
            if (auto found = registry().find (handle); found != registry().end() && found->second.expired())
                registry().erase (found);
            // The entry lies inside the library, so deinit has to run before dlclose. Both stay
            // under the lock, so no open can run between them.
            entry->deinit();
            dlclose (handle);
        }
        delete this;
    }

    static std::mutex& registryMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // Keyed by the loader's handle rather than by path, so two paths to one file meet in the same
    // entry.
    static std::map<void*, std::weak_ptr<ClapLibrary>>& registry()
    {
        static std::map<void*, std::weak_ptr<ClapLibrary>> libraries;
        return libraries;
    }

    // One dlopen reference, given back in close(). The entry and factory pointers below are valid
    // only as long as it is held.
    void* handle;
    const clap_plugin_entry_t* entry;
    const clap_plugin_factory_t* pluginFactory;
};

// Gives an empty text for `none` and `dlopen`: the first is no failure, and for the second the
// callers use the loader's own message.
const char* openFailureText (OpenFailure failure)
{
    switch (failure)
    {
        case OpenFailure::symbol: return "Kein clap_entry Symbol";
        case OpenFailure::init: return "clap_entry->init() fehlgeschlagen";
        case OpenFailure::factory: return "Keine Plugin-Factory";
        default: return "";
    }
}

// Plug-ins may leave descriptor texts null, and building a std::string from null is undefined. The
// result is a copy, so it outlives the library it came from.
std::string textOrEmpty (const char* text)
{
    return text != nullptr ? text : "";
}

// The list ends with a null pointer, and one exact match is enough: { "audio-effect", "sampler",
// null } counts as an instrument, "Sampler" does not.
bool featuresNameInstrument (const char* const* features)
{
    if (features == nullptr)
        return false;
    static constexpr const char* instrumentFeatures[] = { "instrument", "synthesizer", "sampler", "drum",
                                                          "drum-machine" };
    for (auto feature = features; *feature != nullptr; ++feature)
        for (const char* wanted : instrumentFeatures)
            if (std::strcmp (*feature, wanted) == 0)
                return true;
    return false;
}

// ---- the plug-in -----------------------------------------------------------

class ClapPlugin;

// Records the host hands to plug-ins in place of MIDI, note and parameter
// events. Each event of a block keeps its own record for the whole call.
union EventRecord
{
    // Each of the event structs begins with this header, so a pointer to it serves for whichever
    // member was written; the plug-in tells them apart by the header's type.
    clap_event_header_t header;
    clap_event_midi_t midi;
    clap_event_note_t note;
    clap_event_param_value_t param;
};

// Lives on the heap under a unique_ptr: the plug-in keeps the address it got at creation, so the
// record may change owners but must not move.
struct HostRecord
{
    clap_host_t host{};
};

// Null before the ClapPlugin constructor sets host_data and again once its destructor has cleared
// it; the host functions then refuse or ignore the call.
ClapPlugin* pluginOf (const clap_host_t* host)
{
    return host != nullptr ? static_cast<ClapPlugin*> (host->host_data) : nullptr;
}

// Wraps a plug-in whose init has already succeeded and owns it until destroy. process belongs to
// the audio thread, the editor and pump functions to the main thread. `pending` has no lock of its
// own, so set_parameter and process must be kept apart by the caller.
class ClapPlugin final : public IPlugin
{
public:
    ClapPlugin (std::shared_ptr<ClapLibrary> library, const clap_plugin_t* plugin, std::unique_ptr<HostRecord> hostRecord)
        : library (std::move (library)), plugin (plugin), descriptor (plugin->desc),
          hostRecord (std::move (hostRecord))
    {
        // From here on, calls of the plug-in through the host record reach this object.
        this->hostRecord->host.host_data = this;
        params = static_cast<const clap_plugin_params_t*> (extension (CLAP_EXT_PARAMS));
        gui = static_cast<const clap_plugin_gui_t*> (extension (CLAP_EXT_GUI));
    }

    ~ClapPlugin() override
    {
        // Cut first, so that anything the plug-in asks of the host while it is taken down finds no
        // owner instead of a half-destroyed object.
        hostRecord->host.host_data = nullptr;
        {
            const std::lock_guard lock (handlerMutex);
            resizeHandler = nullptr;
        }
        // The order below matters: deactivate, then the editor, then the plug-in. The host record
        // outlives destroy, since the plug-in may still use its host pointer there, and the
        // library goes last because the code being run lies in it.
        if (active)
            stopAndDeactivate();
        if (editorOpen && gui != nullptr)
        {
            gui->hide (plugin);
            gui->destroy (plugin);
            editorOpen = false;
        }
        plugin->destroy (plugin);
        hostRecord.reset();
        library.reset(); // the library's last user ends it
    }

    int format() const override { return formatClap; }
    std::string name() const override { return descriptor != nullptr ? textOrEmpty (descriptor->name) : ""; }
    std::string vendor() const override { return descriptor != nullptr ? textOrEmpty (descriptor->vendor) : ""; }

    bool activate (double sampleRate, uint32_t maxBlockSize) override
    {
        // While active, a second call keeps the present rate and block size; new values need a
        // deactivate first.
        if (active)
            return true;
        // Ports may change only while inactive, so they are read here, before the plug-in activates.
        readPorts (std::max<uint32_t> (maxBlockSize, 1));
        // The plug-in is promised 1 to maxBlockSize frames for each call, the same limit readPorts
        // stored in maxFrames, so the pieces cut in process keep that promise. A block size of 0
        // counts as 1.
        if (! plugin->activate (plugin, sampleRate, 1, std::max<uint32_t> (maxBlockSize, 1)))
            return false;
        active = true;
        // start_processing is left to the first process call, since it belongs on the audio
        // thread.
        processing = false;
        if (gui == nullptr)
            gui = static_cast<const clap_plugin_gui_t*> (extension (CLAP_EXT_GUI));
        return true;
    }

    void deactivate() override
    {
        if (active)
            stopAndDeactivate();
    }

    bool is_active() const override { return active; }

    // Just leaves a flag, so it can be called from another thread; several requests before the
    // next block become a single reset.
    void reset() override { resetRequested = true; }

    void process (AudioBuffer& buffer, const std::vector<MidiEvent>& events) override
    {
        // Parameter changes stay in `pending` while inactive and go out with the first block after
        // activation.
        if (! active)
            return;
        // Processing starts on the thread that processes.
        if (! processing)
        {
            plugin->start_processing (plugin);
            processing = true;
        }
        // CLAP resets on the audio thread while processing: a reset asked for
        // elsewhere waits for this call.
        if (resetRequested.exchange (false) && plugin->reset != nullptr)
            plugin->reset (plugin);
        // With maxFrames 512, a block of 1200 frames becomes the pieces 0 to 511, 512 to 1023 and
        // 1024 to 1199, the last one marked isLast.
        forEachPiece (buffer.numFrames, maxFrames,
                      [&] (uint32_t start, uint32_t frames, bool isLast)
                      { processChunk (buffer, events, start, frames, isLast); });
        // Cleared after the last piece; the piece at start 0 has already delivered the changes.
        // The capacity stays, so later changes need no new memory up to that size.
        pending.clear();
    }

    std::vector<ParamInfo> parameters() override
    {
        std::vector<ParamInfo> result;
        if (params == nullptr)
            return result;
        const auto count = params->count (plugin);
        for (uint32_t i = 0; i < count; ++i)
        {
            clap_param_info_t info{};
            // A parameter the plug-in cannot describe is left out, so positions in the result may
            // differ from the plug-in's indices; refer to parameters by id.
            if (! params->get_info (plugin, i, &info))
                continue;
            // The name is a fixed array that may be filled to its end without a terminator, so its
            // length is bounded by the array size.
            result.push_back ({ info.id, std::string (info.name, strnlen (info.name, sizeof (info.name))),
                                info.min_value, info.max_value, info.default_value });
        }
        return result;
    }

    // Off the audio thread, under the caller's lock of the audio: the changes
    // and the events of the next block both fit the list it fills.
    void set_parameter (uint32_t id, double value) override
    {
        // Changes are kept in the order they were made, with no merging: two values for one id
        // both reach the plug-in, the later one last.
        pending.emplace_back (id, value);
        reserveEventRecords();
    }

    double get_parameter (uint32_t id) override
    {
        // Asks the plug-in itself, so a value still waiting in `pending` does not show up yet.
        // Gives 0.0 when the plug-in has no parameters extension.
        double value = 0.0;
        if (params != nullptr)
            params->get_value (plugin, id, &value);
        return value;
    }

    bool has_editor() override { return gui != nullptr; }

    void* open_editor (void* parentView) override
    {
        // The `false` asks for an embedded, not a floating, window. Nothing has to be undone when
        // one of these steps fails.
        if (gui == nullptr || ! gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false) ||
            ! gui->create (plugin, CLAP_WINDOW_API_X11, false))
            return nullptr;
        // Values to fall back on if get_size does not fill them in.
        uint32_t width = 800, height = 600;
        gui->get_size (plugin, &width, &height);
        if (gui->set_parent != nullptr)
        {
            clap_window_t window{};
            window.api = CLAP_WINDOW_API_X11;
            window.x11 = reinterpret_cast<unsigned long> (parentView);
            if (! gui->set_parent (plugin, &window))
            {
                // The editor was already created, so it must be destroyed again; editorOpen is
                // still false, and neither close_editor nor the destructor would do it.
                gui->destroy (plugin);
                return nullptr;
            }
        }
        // Read again, because being put into the parent may have changed the size.
        gui->get_size (plugin, &width, &height);
        if (gui->set_size != nullptr)
        {
            auto w = width, h = height;
            if (gui->adjust_size != nullptr)
                gui->adjust_size (plugin, &w, &h);
            gui->set_size (plugin, w, h);
        }
        gui->show (plugin);
        editorOpen = true;
        // Serves callbacks requested while the editor was being built at once, without waiting for
        // the next pump.
        serveMainThreadRequests();
        return parentView;
    }

    void close_editor() override
    {
        // Harmless when no editor is open, so repeated calls do not destroy it twice.
        if (gui == nullptr || ! editorOpen)
            return;
        gui->hide (plugin);
        gui->destroy (plugin);
        editorOpen = false;
    }

    bool editor_size (uint32_t& width, uint32_t& height) override
    {
        // Without an open editor this is false and leaves width and height untouched.
        return gui != nullptr && editorOpen && gui->get_size (plugin, &width, &height);
    }

    void set_resize_request_handler (std::function<void (uint32_t, uint32_t)> handler) override
    {
        const std::lock_guard lock (handlerMutex);
        resizeHandler = std::move (handler);
    }

    bool editor_can_resize() override
    {
        return gui != nullptr && editorOpen && gui->can_resize != nullptr && gui->can_resize (plugin);
    }

    bool set_editor_size (uint32_t width, uint32_t height) override
    {
        // Refused unless an editor is open, both sides are at least 80 and the plug-in allows
        // resizing: 79 x 600 is turned down before the plug-in is asked.
        if (gui == nullptr || ! editorOpen)
            return false;
        if (width < 80 || height < 80)
            return false;
        if (gui->can_resize == nullptr || ! gui->can_resize (plugin) || gui->set_size == nullptr)
            return false;
        // The plug-in may change both values to a size it supports, for example to keep its aspect
        // ratio, so the final size can differ from the one asked for; editor_size tells the
        // result.
        if (gui->adjust_size != nullptr)
            gui->adjust_size (plugin, &width, &height);
        return gui->set_size (plugin, width, height);
    }

    void pump_main_thread() override
    {
        // None of the three steps waits for anything, so this suits a regular timer of the user
        // interface.
        serveMainThreadRequests();
        serveFds();
        serveTimers();
    }

    // ---- host side, called through the host record ----

    void requestCallback() { mainThreadRequests.fetch_add (1); }

    bool requestResize (uint32_t width, uint32_t height)
    {
        // The handler is copied under the lock and called outside it, so it may itself set a new
        // handler without a deadlock.
        std::function<void (uint32_t, uint32_t)> handler;
        {
            const std::lock_guard lock (handlerMutex);
            handler = resizeHandler;
        }
        if (handler)
            handler (width, height);
        return true;
    }

    bool registerFd (int fd, clap_posix_fd_flags_t flags)
    {
        // An fd is listed at most once; a second registration fails, and changed flags go through
        // modifyFd.
        if (fd < 0 || findFd (fd) != fds.end())
            return false;
        fds.push_back ({ fd, flags });
        return true;
    }

    bool modifyFd (int fd, clap_posix_fd_flags_t flags)
    {
        auto found = findFd (fd);
        if (found == fds.end())
            return false;
        found->flags = flags;
        return true;
    }

    bool unregisterFd (int fd)
    {
        auto found = findFd (fd);
        if (found == fds.end())
            return false;
        fds.erase (found);
        return true;
    }

    bool registerTimer (uint32_t periodMs, clap_id* timerId)
    {
        if (timerId == nullptr)
            return false;
        // A period of 0 would be due again at once, so it is raised to 1 ms. The first call comes
        // one full period from now.
        const auto period = std::chrono::milliseconds (std::max<uint32_t> (periodMs, 1));
        // Ids count up from 1 and are not given out again when a timer is removed, so an old id
        // does not hit a newer timer.
        timers.push_back ({ nextTimerId, period, Clock::now() + period });
        *timerId = nextTimerId++;
        return true;
    }

    bool unregisterTimer (clap_id timerId)
    {
        auto found =
            std::find_if (timers.begin(), timers.end(), [timerId] (const Timer& t) { return t.id == timerId; });
        if (found == timers.end())
            return false;
        timers.erase (found);
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Fd
    {
        int fd;
        clap_posix_fd_flags_t flags;
    };

    struct Timer
    {
        clap_id id;
        Clock::duration period;
        Clock::time_point due;
    };

    // A port's channels take consecutive slots in the pointer tables. Inputs of 2 and 1 channels
    // and an output of 2 give firstScratch 0, 2 and 3, with five slots in total.
    struct Port
    {
        uint32_t channels = 0;
        uint32_t firstScratch = 0; // index of its first channel in the scratch pointer table
    };

    const void* extension (const char* id) const
    {
        return plugin->get_extension != nullptr ? plugin->get_extension (plugin, id) : nullptr;
    }

    std::vector<Fd>::iterator findFd (int fd)
    {
        return std::find_if (fds.begin(), fds.end(), [fd] (const Fd& f) { return f.fd == fd; });
    }

    void stopAndDeactivate()
    {
        // stop_processing is sent only if a process call had started it; activated but never
        // played, the plug-in is just deactivated.
        if (processing)
            plugin->stop_processing (plugin);
        processing = false;
        plugin->deactivate (plugin);
        active = false;
    }

    void readPortList (const clap_plugin_audio_ports_t* ports, bool isInput, std::vector<Port>& list,
                       std::vector<clap_id>& ids, uint32_t& scratchChannels)
    {
        list.clear();
        ids.clear();
        // Without the audio ports extension the plug-in has no ports here, and process hands it
        // empty buffer lists.
        if (ports == nullptr)
            return;
        const auto count = ports->count (plugin, isInput);
        for (uint32_t i = 0; i < count; ++i)
        {
            clap_audio_port_info_t info{};
            // Preset, so an output that names no pair is not taken for one paired with id 0.
            info.in_place_pair = CLAP_INVALID_ID;
            if (! ports->get (plugin, i, isInput, &info))
                info.channel_count = 0;
            // A port that cannot be read stays in the list with 0 channels, because the buffer
            // records must line up with the plug-in's port indices.
            list.push_back ({ info.channel_count, scratchChannels });
            // Inputs give their own id, outputs the id of the input they may share memory with;
            // readPorts compares the two.
            ids.push_back (isInput ? info.id : info.in_place_pair);
            scratchChannels += info.channel_count;
        }
    }

    void readPorts (uint32_t maxBlockSize)
    {
        maxFrames = maxBlockSize;
        const auto* audioPorts = static_cast<const clap_plugin_audio_ports_t*> (extension (CLAP_EXT_AUDIO_PORTS));
        // Counts on through both lists, so inputs and outputs never share a scratch channel.
        uint32_t scratchChannels = 0;
        std::vector<clap_id> inputIds, outputPairs;
        readPortList (audioPorts, true, inputPorts, inputIds, scratchChannels);
        readPortList (audioPorts, false, outputPorts, outputPairs, scratchChannels);
        // Rendering in place is allowed only where the main output names the main input as its pair.
        mainInPlace = ! inputIds.empty() && ! outputPairs.empty() && inputIds[0] != CLAP_INVALID_ID &&
                      outputPairs[0] == inputIds[0];
        // Widened before multiplying, so many channels with long blocks do not overflow 32 bits.
        // The pointers set below lead into this memory and must be rebuilt whenever it is assigned
        // anew.
        scratch.assign (size_t (scratchChannels) * maxFrames, 0.0f);
        scratchPointers.resize (scratchChannels);
        channelPointers.assign (scratchChannels, nullptr);
        for (uint32_t c = 0; c < scratchChannels; ++c)
            scratchPointers[c] = scratch.data() + size_t (c) * maxFrames;
        inputBuffers.assign (inputPorts.size(), clap_audio_buffer_t{});
        outputBuffers.assign (outputPorts.size(), clap_audio_buffer_t{});

        const auto* notePorts = static_cast<const clap_plugin_note_ports_t*> (extension (CLAP_EXT_NOTE_PORTS));
        // Without a note ports extension the plug-in gets MIDI. With one, the first input port
        // decides: MIDI if supported, otherwise CLAP notes, otherwise nothing. Parameter changes
        // are sent in each of these cases.
        noteDelivery = NoteDelivery::midi;
        if (notePorts != nullptr)
        {
            clap_note_port_info_t info{};
            if (notePorts->count (plugin, true) == 0 || ! notePorts->get (plugin, 0, true, &info))
                noteDelivery = NoteDelivery::none;
            else if ((info.supported_dialects & CLAP_NOTE_DIALECT_MIDI) == 0)
                noteDelivery = (info.supported_dialects & CLAP_NOTE_DIALECT_CLAP) != 0 ? NoteDelivery::clapNotes
                                                                                       : NoteDelivery::none;
        }
        // Memory is taken here, off the audio thread, so that filling the lists during process
        // normally needs none.
        pending.reserve (preparedParameterChanges);
        reserveEventRecords();
    }

    // The first piece of a block carries the pending parameter changes and
    // up to the prepared number of events.
    void reserveEventRecords()
    {
        // Uses the capacity of `pending`, not its size: if that list has grown to hold 512
        // changes, the records grow along with it here and not in process.
        const auto needed = pending.capacity() + preparedEventsPerProcess;
        if (eventRecords.capacity() < needed)
            eventRecords.reserve (needed);
    }

    void bindPorts (AudioBuffer& buffer, uint32_t start, uint32_t frames)
    {
        const auto bindPort = [&] (const Port& port, clap_audio_buffer_t& record, bool isMain, bool isInput)
        {
            for (uint32_t c = 0; c < port.channels; ++c)
            {
                const auto slot = port.firstScratch + c;
                float* scratchChannel = scratchPointers[slot];
                // Caller memory is used for the main port alone, and there for channels the caller
                // really has; other ports and surplus channels work on scratch.
                float* callerChannel = isMain && c < buffer.numChannels && buffer.channels[c] != nullptr
                                           ? buffer.channels[c] + start
                                           : nullptr;
                // Outputs render straight into the caller's channel. An input may point there only
                // when the plug-in accepts rendering in place, since output and input would
                // otherwise share memory without its knowledge.
                if (callerChannel != nullptr && (! isInput || mainInPlace))
                    channelPointers[slot] = callerChannel;
                else
                {
                    // Only inputs get here with a caller channel. For a mono caller and a stereo
                    // main input, channel 0 is copied and channel 1 is silent. Scratch outputs are
                    // cleared too, and what is rendered into them is not read.
                    if (callerChannel != nullptr)
                        std::memcpy (scratchChannel, callerChannel, frames * sizeof (float));
                    else
                        std::fill_n (scratchChannel, frames, 0.0f);
                    channelPointers[slot] = scratchChannel;
                }
            }
            // Points into channelPointers, which keeps its size until the next activate, so the
            // address stays valid while the plug-in runs.
            record.data32 = port.channels > 0 ? channelPointers.data() + port.firstScratch : nullptr;
            record.data64 = nullptr;
            record.channel_count = port.channels;
            record.latency = 0;
            // Marks no channel as constant, so the plug-in reads all samples.
            record.constant_mask = 0;
        };
        // Inputs are bound first, so a copied main input is taken before the output overwrites it.
        for (size_t p = 0; p < inputPorts.size(); ++p)
            bindPort (inputPorts[p], inputBuffers[p], p == 0, true);
        for (size_t p = 0; p < outputPorts.size(); ++p)
            bindPort (outputPorts[p], outputBuffers[p], p == 0, false);
    }

    void appendEvents (const std::vector<MidiEvent>& events, uint32_t start, uint32_t frames, bool lastChunk)
    {
        eventRecords.clear();
        // CLAP input events are sorted by time: the parameter changes at time 0 go first.
        if (start == 0)
            for (const auto& [id, value] : pending)
            {
                EventRecord record{};
                // The four -1 values leave note, port, channel and key open, so the change applies
                // to the parameter as a whole. The cookie is null, and the plug-in finds the
                // parameter by its id.
                record.param = { { sizeof (clap_event_param_value_t), 0, CLAP_CORE_EVENT_SPACE_ID,
                                   CLAP_EVENT_PARAM_VALUE, 0 },
                                 id,
                                 nullptr,
                                 -1,
                                 -1,
                                 -1,
                                 -1,
                                 value };
                eventRecords.push_back (record);
            }
        // Records keep the caller's order and are not sorted here, so `events` must already be in
        // order of sampleOffset.
        for (const auto& event : events)
        {
            if (! eventInPiece (event.sampleOffset, start, frames, lastChunk) || noteDelivery == NoteDelivery::none)
                continue;
            // Times count from the start of the piece: offset 700 in the piece from 512 becomes
            // 188. In a block of 1200 frames, offset 1300 falls into the last piece, 1024 with 176
            // frames, and is set to its last frame, 175.
            const auto time = eventTimeInPiece (event.sampleOffset, start, frames);
            EventRecord record{};
            if (noteDelivery == NoteDelivery::midi)
            {
                record.midi = { { sizeof (clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 },
                                0,
                                { event.status, event.data1, event.data2 } };
            }
            else
            {
                // The high half of the status is the kind, the low half the channel. 0x93, 60, 64
                // is a note-on for channel 3, key 60, with a velocity of 64 / 127, about 0.5.
                const auto kind = event.status & 0xf0;
                const bool noteOn = kind == 0x90 && event.data2 > 0;
                // In MIDI, a note-on with velocity 0 means note-off.
                const bool noteOff = kind == 0x80 || (kind == 0x90 && event.data2 == 0);
                // Controllers, pitch bend and other messages have no note form and are dropped for
                // plug-ins that take CLAP notes only.
                if (! noteOn && ! noteOff)
                    continue;
                record.note = { { sizeof (clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID,
                                  uint16_t (noteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0 },
                                -1,
                                0,
                                int16_t (event.status & 0x0f),
                                int16_t (event.data1),
                                event.data2 / 127.0 };
            }
            eventRecords.push_back (record);
        }
    }

    void processChunk (AudioBuffer& buffer, const std::vector<MidiEvent>& events, uint32_t start, uint32_t frames,
                       bool lastChunk)
    {
        // Has to run for each piece, as the caller's pointers move on with `start`.
        bindPorts (buffer, start, frames);
        appendEvents (events, start, frames, lastChunk);

        clap_input_events_t inEvents{};
        // The callbacks are plain functions without captures, so they find the records through
        // ctx. eventRecords must not change until process returns, because the plug-in may hold
        // pointers into it.
        inEvents.ctx = this;
        inEvents.size = [] (const clap_input_events_t* list)
        { return uint32_t (static_cast<ClapPlugin*> (list->ctx)->eventRecords.size()); };
        inEvents.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t*
        {
            auto& records = static_cast<ClapPlugin*> (list->ctx)->eventRecords;
            return index < records.size() ? &records[index].header : nullptr;
        };
        clap_output_events_t outEvents{};
        // Events sent by the plug-in are accepted and dropped.
        outEvents.try_push = [] (const clap_output_events_t*, const clap_event_header_t*) { return true; };

        clap_process_t processRecord{};
        // Tells the plug-in that no steady sample counter is available; the null transport below
        // likewise means that no tempo or position is given.
        processRecord.steady_time = -1;
        processRecord.frames_count = frames;
        processRecord.transport = nullptr;
        processRecord.audio_inputs = inputBuffers.data();
        processRecord.audio_outputs = outputBuffers.data();
        processRecord.audio_inputs_count = uint32_t (inputBuffers.size());
        processRecord.audio_outputs_count = uint32_t (outputBuffers.size());
        processRecord.in_events = &inEvents;
        processRecord.out_events = &outEvents;
        plugin->process (plugin, &processRecord);

        // The plug-in's output replaces the caller's channels, also those its main output lacks.
        const uint32_t rendered = outputPorts.empty() ? 0 : outputPorts[0].channels;
        // With a mono output and a stereo caller, channel 1 is silenced so that its input does not
        // sound through. Without any output port this covers all of the caller's channels.
        for (uint32_t c = rendered; c < buffer.numChannels; ++c)
            if (buffer.channels[c] != nullptr)
                std::fill_n (buffer.channels[c] + start, frames, 0.0f);
    }

    void serveMainThreadRequests()
    {
        if (plugin->on_main_thread == nullptr)
            return;
        // Takes the count and zeroes it in one step, so a request arriving from another thread
        // meanwhile is not lost. The loop also serves requests made inside on_main_thread itself.
        for (auto count = mainThreadRequests.exchange (0); count != 0; count = mainThreadRequests.exchange (0))
            for (uint32_t i = 0; i < count; ++i)
                plugin->on_main_thread (plugin);
    }

    void serveFds()
    {
        if (fds.empty())
            return;
        const auto* support =
            static_cast<const clap_plugin_posix_fd_support_t*> (extension (CLAP_EXT_POSIX_FD_SUPPORT));
        if (support == nullptr || support->on_fd == nullptr)
            return;
        // A copy of the list, since on_fd may register or remove fds, which would invalidate
        // iterators into `fds`.
        std::vector<pollfd> polled;
        for (const auto& f : fds)
            polled.push_back ({ f.fd,
                                short (((f.flags & CLAP_POSIX_FD_READ) ? POLLIN : 0) |
                                       ((f.flags & CLAP_POSIX_FD_WRITE) ? POLLOUT : 0)),
                                0 });
        // The timeout of 0 returns at once; neither "nothing ready" nor an error leaves anything
        // to serve.
        if (poll (polled.data(), polled.size(), 0) <= 0)
            return;
        for (const auto& p : polled)
        {
            clap_posix_fd_flags_t flags = 0;
            if (p.revents & POLLIN)
                flags |= CLAP_POSIX_FD_READ;
            if (p.revents & POLLOUT)
                flags |= CLAP_POSIX_FD_WRITE;
            // poll reports these without being asked, so a closed or broken fd reaches the plug-in
            // even if it registered for reading alone.
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                flags |= CLAP_POSIX_FD_ERROR;
            // The plug-in may have unregistered this fd from an earlier callback.
            if (flags != 0 && findFd (p.fd) != fds.end())
                support->on_fd (plugin, p.fd, flags);
        }
    }

    void serveTimers()
    {
        if (timers.empty())
            return;
        const auto* support = static_cast<const clap_plugin_timer_support_t*> (extension (CLAP_EXT_TIMER_SUPPORT));
        if (support == nullptr || support->on_timer == nullptr)
            return;
        const auto now = Clock::now();
        // Due ids are gathered before any callback runs, because on_timer may add or remove timers
        // and so invalidate the loop over them.
        std::vector<clap_id> due;
        for (auto& timer : timers)
            if (timer.due <= now)
            {
                due.push_back (timer.id);
                // Counted from now, not from the missed time: a 10 ms timer served 35 ms late
                // fires once and is next due in 10 ms, with no burst to catch up.
                timer.due = now + timer.period;
            }
        for (const auto id : due)
            support->on_timer (plugin, id);
    }

    enum class NoteDelivery
    {
        // Raw three-byte messages, passed on unchanged.
        midi,
        // Note-on and note-off records built from the MIDI bytes.
        clapNotes,
        none,
    };

    // Keeps the code behind `plugin` loaded and must be released after the plug-in is destroyed.
    std::shared_ptr<ClapLibrary> library;
    const clap_plugin_t* plugin;
    const clap_plugin_descriptor_t* descriptor;
    std::unique_ptr<HostRecord> hostRecord;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    bool active = false;
    // True from the first process call after activation until the plug-in is stopped.
    bool processing = false;
    bool editorOpen = false;

    static constexpr std::size_t preparedParameterChanges = 256;
    // Id and value pairs waiting for the next processed block.
    std::vector<std::pair<uint32_t, double>> pending;
    std::mutex handlerMutex;
    std::function<void (uint32_t, uint32_t)> resizeHandler;
    std::atomic<uint32_t> mainThreadRequests{ 0 };
    std::atomic<bool> resetRequested{ false };

    // Audio layout read at activate.
    uint32_t maxFrames = 1;
    std::vector<Port> inputPorts, outputPorts;
    bool mainInPlace = false;
    NoteDelivery noteDelivery = NoteDelivery::midi;
    std::vector<float> scratch;
    // scratchPointers stays fixed after activation, while channelPointers is filled for each piece
    // with either caller or scratch addresses.
    std::vector<float*> scratchPointers, channelPointers;
    std::vector<clap_audio_buffer_t> inputBuffers, outputBuffers;
    std::vector<EventRecord> eventRecords;

    // Main-thread services offered to the editor.
    std::vector<Fd> fds;
    std::vector<Timer> timers;
    clap_id nextTimerId = 1;
};

// ---- host extensions -------------------------------------------------------

const clap_host_gui_t hostGui = {
    [] (const clap_host_t*) {},
    [] (const clap_host_t* host, uint32_t width, uint32_t height)
    {
        // Without an owner the answer is false, so the plug-in knows its request was not taken.
        auto* owner = pluginOf (host);
        return owner != nullptr && owner->requestResize (width, height);
    },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*, bool) {},
};

// The functions stand in the order the CLAP struct declares them: register, modify, unregister.
const clap_host_posix_fd_support_t hostFdSupport = {
    [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
    {
        auto* owner = pluginOf (host);
        return owner != nullptr && owner->registerFd (fd, flags);
    },
    [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
    {
        auto* owner = pluginOf (host);
        return owner != nullptr && owner->modifyFd (fd, flags);
    },
    [] (const clap_host_t* host, int fd)
    {
        auto* owner = pluginOf (host);
        return owner != nullptr && owner->unregisterFd (fd);
    },
};

const clap_host_timer_support_t hostTimerSupport = {
    [] (const clap_host_t* host, uint32_t periodMs, clap_id* timerId)
    {
        auto* owner = pluginOf (host);
        return owner != nullptr && owner->registerTimer (periodMs, timerId);
    },
    [] (const clap_host_t* host, clap_id timerId)
    {
        auto* owner = pluginOf (host);
        return owner != nullptr && owner->unregisterTimer (timerId);
    },
};

std::unique_ptr<HostRecord> makeHostRecord()
{
    auto record = std::make_unique<HostRecord>();
    auto& host = record->host;
    host.clap_version = CLAP_VERSION;
    // Filled in by the ClapPlugin constructor, which runs after the plug-in's init.
    host.host_data = nullptr;
    host.name = "ph::PluginHost";
    host.vendor = "ph";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = [] (const clap_host_t*, const char* id) -> const void*
    {
        if (id == nullptr)
            return nullptr;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return &hostGui;
        if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
            return &hostFdSupport;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return &hostTimerSupport;
        // Null tells the plug-in that the host lacks the extension, as CLAP prescribes.
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* host)
    {
        if (auto* owner = pluginOf (host))
            owner->requestCallback();
    };
    return record;
}

} // namespace

// Finds the file for dlopen. A plain file is used as it is; a folder "Foo.clap" is searched for
// Contents/MacOS/Foo first. The error_code overloads keep a missing path from throwing.
std::string clap_library_file (const std::string& bundlePath)
{
    std::error_code ec;
    if (! fs::is_directory (bundlePath, ec))
        return bundlePath;
    const fs::path bundle (bundlePath);
    const auto named = bundle / "Contents" / "MacOS" / bundle.stem();
    if (fs::is_regular_file (named, ec))
        return named.string();
    // If no file has the bundle's name, the first regular file found is taken; the order of a
    // directory listing is not fixed.
    const auto folder = bundle / "Contents" / "MacOS";
    if (fs::is_directory (folder, ec))
        for (const auto& item : fs::directory_iterator (folder, ec))
            if (fs::is_regular_file (item.path(), ec))
                return item.path().string();
    // Nothing fitted, so dlopen gets the folder itself and reports the failure.
    return bundlePath;
}

// Describes one plug-in of a bundle without creating it. The library is released on return, and
// unloaded if nobody else uses it.
bool scan_clap_bundle (const std::string& bundlePath, uint32_t index, ClapBundleScanResult& result)
{
    // Clears values from an earlier scan, so on failure `found` keeps its initial value and no old
    // text remains.
    result = ClapBundleScanResult{};
    OpenFailure failure;
    std::string loaderMessage;
    const auto library = ClapLibrary::open (bundlePath, clap_library_file (bundlePath), failure, loaderMessage);
    if (failure == OpenFailure::dlopen)
    {
        result.error = "dlopen: " + loaderMessage;
        return false;
    }
    if (failure != OpenFailure::none)
    {
        result.error = openFailureText (failure);
        return false;
    }
    const auto* factory = library->factory();
    // Stored before the index is checked, so the caller learns the count even when the index is
    // out of range.
    result.pluginCount = factory->get_plugin_count (factory);
    if (result.pluginCount == 0)
    {
        result.error = "Factory liefert 0 Plugins";
        return false;
    }
    if (index >= result.pluginCount)
    {
        result.error = "plugin_index außerhalb";
        return false;
    }
    const auto* descriptor = factory->get_plugin_descriptor (factory, index);
    if (descriptor == nullptr)
    {
        result.error = "Kein Descriptor";
        return false;
    }
    result.found = true;
    result.name = textOrEmpty (descriptor->name);
    result.vendor = textOrEmpty (descriptor->vendor);
    result.id = textOrEmpty (descriptor->id);
    if (descriptor->version != nullptr)
        result.version = descriptor->version;
    result.isInstrument = featuresNameInstrument (descriptor->features);
    return true;
}

// Gives 0 both for a library that cannot be opened and for an empty factory; scan_clap_bundle
// supplies the reason.
uint32_t clap_count_plugins (const std::string& bundlePath)
{
    OpenFailure failure;
    std::string loaderMessage;
    const auto library = ClapLibrary::open (bundlePath, clap_library_file (bundlePath), failure, loaderMessage);
    if (library == nullptr)
        return 0;
    return library->factory()->get_plugin_count (library->factory());
}

// Returns a plug-in that is initialised but not yet active, or null with a text in `error`.
std::shared_ptr<IPlugin> clap_load (const std::string& bundlePath, uint32_t index, std::string& error)
{
    OpenFailure failure;
    std::string loaderMessage;
    const auto libraryFile = clap_library_file (bundlePath);
    auto library = ClapLibrary::open (bundlePath, libraryFile, failure, loaderMessage);
    if (failure == OpenFailure::dlopen)
    {
        error = "dlopen: " + loaderMessage + "\n  angegebener Pfad: \"" + bundlePath + "\"\n  dlopen-Ziel: \"" +
                libraryFile + "\"";
        struct stat status
        {
        };
        // The hint is added only when the path really does not exist; for an existing file the
        // loader's message has to explain the failure.
        if (::stat (bundlePath.c_str(), &status) != 0)
            error += "\n  Hinweis: Datei/Bundle existiert nicht unter diesem Pfad. CLAP ist meist eine Datei "
                     "„Name.clap“. Im Terminal: ls ~/.clap/ — exakten Namen verwenden.";
        return {};
    }
    if (failure != OpenFailure::none)
    {
        error = openFailureText (failure);
        return {};
    }
    const auto* factory = library->factory();
    const auto count = factory->get_plugin_count (factory);
    if (index >= count)
    {
        // With 3 plug-ins, index 5 yields the range "0..2". A count of 0 needs its own text, as
        // count - 1 would wrap to 4294967295.
        error = "Plugin-Index " + std::to_string (index) +
                (count == 0 ? std::string (" außerhalb: die Factory liefert 0 Plugins")
                            : " außerhalb von 0.." + std::to_string (count - 1));
        return {};
    }
    const auto* descriptor = factory->get_plugin_descriptor (factory, index);
    if (descriptor == nullptr)
    {
        error = "Kein Descriptor";
        return {};
    }
    auto hostRecord = makeHostRecord();
    // The plug-in remembers this host address, so the record is later moved into ClapPlugin by its
    // unique_ptr and never copied.
    const auto* plugin = factory->create_plugin (factory, &hostRecord->host, descriptor->id);
    if (plugin == nullptr)
    {
        error = "create_plugin() = null";
        return {};
    }
    if (! plugin->init (plugin))
    {
        error = "plugin->init() fehlgeschlagen";
        // A created plug-in must be destroyed even if its init fails. The local host record and
        // library are released after that, the library last.
        plugin->destroy (plugin);
        return {};
    }
    // Built only after init, because the constructor already asks the plug-in for its extensions.
    return std::make_shared<ClapPlugin> (std::move (library), plugin, std::move (hostRecord));
}

} // namespace ph
