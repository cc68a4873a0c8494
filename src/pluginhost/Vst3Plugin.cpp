#include "pluginhost/BlockPieces.h"
#include "pluginhost/PluginHost.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <poll.h>

namespace ph
{
namespace
{

using namespace Steinberg;
namespace fs = std::filesystem;

constexpr const char* audioModuleClass = "Audio Module Class";

bool sameIid (const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual (a, b);
}

std::string utf8FromUtf16 (const char16* text)
{
    std::string out;
    for (size_t i = 0; text[i] != 0; ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xd800 && c < 0xdc00 && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (uint32_t (text[++i]) - 0xdc00);
        if (c < 0x80)
            out += char (c);
        else if (c < 0x800)
            out += { char (0xc0 | (c >> 6)), char (0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            out += { char (0xe0 | (c >> 12)), char (0x80 | ((c >> 6) & 0x3f)), char (0x80 | (c & 0x3f)) };
        else
            out += { char (0xf0 | (c >> 18)), char (0x80 | ((c >> 12) & 0x3f)), char (0x80 | ((c >> 6) & 0x3f)),
                     char (0x80 | (c & 0x3f)) };
    }
    return out;
}

// A MIDI velocity as VST3 carries it, rounded as JUCE's hosting rounds it, so
// both hosts hand a plug-in the same value.
float velocityOf (uint8_t velocity)
{
    return float (velocity) * (1.0f / 127.0f);
}

// ---- host context ------------------------------------------------------------

class PhHostApplication : public Vst::HostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "ph::PluginHost";
        size_t i = 0;
        for (; text[i] != 0 && i < 127; ++i)
            name[i] = char16 (text[i]);
        name[i] = 0;
        return kResultOk;
    }
};

// Created on the first load and kept for the program's life; loads run on one thread at a time.
PhHostApplication& hostContext()
{
    static PhHostApplication* context = new PhHostApplication();
    return *context;
}

// ---- module --------------------------------------------------------------------

// One loaded ".vst3" module: its shared object and its factory. Shared by the
// plug-ins made from it, so it stays loaded while any of them exists.
class Module
{
public:
    // One module object per library file: a second load while plug-ins of the
    // first exist shares it, so ModuleExit runs once, after the last of them.
    static std::shared_ptr<Module> load (const std::string& bundlePath, std::string& error)
    {
        static std::mutex mutex;
        static std::map<std::string, std::weak_ptr<Module>> loaded;
        std::error_code ec;
        auto key = fs::weakly_canonical (bundlePath, ec).string();
        if (ec)
            key = bundlePath;
        const std::lock_guard lock (mutex);
        if (auto existing = loaded[key].lock())
            return existing;
        auto module = open (bundlePath, error);
        loaded[key] = module;
        return module;
    }

    ~Module()
    {
        factory->release();
        moduleExit();
        dlclose (handle);
    }

private:
    static std::shared_ptr<Module> open (const std::string& bundlePath, std::string& error)
    {
        std::error_code ec;
        std::string file = bundlePath;
        if (fs::is_directory (bundlePath, ec))
        {
            const fs::path bundle (bundlePath);
            file = (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
            if (! fs::is_regular_file (file, ec))
            {
                error = "Could not find the module's shared library: " + file;
                return {};
            }
        }
        dlerror();
        void* handle = dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* message = dlerror();
            error = "dlopen failed: " + std::string (message != nullptr ? message : file);
            return {};
        }
        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*)();
        auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
        auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        if (getFactory == nullptr)
            error = "The shared library does not export the required 'GetPluginFactory' function";
        else if (entry == nullptr)
            error = "The shared library does not export the required 'ModuleEntry' function";
        else if (exit == nullptr)
            error = "The shared library does not export the required 'ModuleExit' function";
        else if (! entry (handle))
            error = "Calling 'ModuleEntry' failed";
        if (! error.empty())
        {
            dlclose (handle);
            return {};
        }
        IPluginFactory* factory = getFactory();
        if (factory == nullptr)
        {
            error = "Calling 'GetPluginFactory' returned nullptr";
            exit();
            dlclose (handle);
            return {};
        }
        return std::shared_ptr<Module> (new Module (handle, factory, exit));
    }

public:
    IPluginFactory* getFactory() const { return factory; }

    // The factory's audio processor classes, in its order.
    std::vector<PClassInfo> audioClasses() const
    {
        std::vector<PClassInfo> result;
        const auto count = factory->countClasses();
        for (int32 i = 0; i < count; ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, audioModuleClass) == 0)
                result.push_back (info);
        }
        return result;
    }

    std::string vendorOf (const PClassInfo& wanted) const
    {
        IPluginFactory2* factory2 = nullptr;
        if (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) == kResultOk &&
            factory2 != nullptr)
        {
            std::string vendor;
            for (int32 i = 0; i < factory2->countClasses(); ++i)
            {
                PClassInfo2 info{};
                if (factory2->getClassInfo2 (i, &info) == kResultOk && sameIid (info.cid, wanted.cid))
                    vendor = info.vendor;
            }
            factory2->release();
            if (! vendor.empty())
                return vendor;
        }
        PFactoryInfo info{};
        factory->getFactoryInfo (&info);
        return info.vendor;
    }

private:
    Module (void* handle, IPluginFactory* factory, bool (*moduleExit)())
        : handle (handle), factory (factory), moduleExit (moduleExit)
    {
    }

    void* handle;
    IPluginFactory* factory;
    bool (*moduleExit)();
};

// ---- process data ----------------------------------------------------------------

// Host-owned interfaces live as long as the plug-in object: reference counting counts nothing.
#define PH_OWNED_UNKNOWN(Interface)                                                                                    \
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override                                            \
    {                                                                                                                  \
        if (sameIid (iid, FUnknown::iid) || sameIid (iid, Interface::iid))                                             \
        {                                                                                                              \
            *obj = static_cast<Interface*> (this);                                                                     \
            return kResultOk;                                                                                          \
        }                                                                                                              \
        *obj = nullptr;                                                                                                \
        return kNoInterface;                                                                                           \
    }                                                                                                                  \
    uint32 PLUGIN_API addRef() override                                                                                \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    uint32 PLUGIN_API release() override                                                                               \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

class ValueQueue final : public Vst::IParamValueQueue
{
public:
    PH_OWNED_UNKNOWN (Vst::IParamValueQueue)

    void reset (Vst::ParamID newId)
    {
        id = newId;
        count = 0;
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        sampleOffset = offset;
        value = pointValue;
        return kResultOk;
    }

    // One point per block at most: the host sends every change at offset 0, a later value replacing the earlier.
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        offset = sampleOffset;
        pointValue = value;
        count = 1;
        index = 0;
        return kResultOk;
    }

private:
    Vst::ParamID id = 0;
    int32 count = 0;
    int32 offset = 0;
    Vst::ParamValue pointValue = 0.0;
};

class ParameterChanges : public Vst::IParameterChanges
{
public:
    PH_OWNED_UNKNOWN (Vst::IParameterChanges)

    void setMaxParameters (size_t count)
    {
        queues.resize (std::max (queues.size(), count));
        used = 0;
    }

    void clear() { used = 0; }

    int32 PLUGIN_API getParameterCount() override { return int32 (used); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && size_t (index) < used ? &queues[size_t (index)] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < used; ++i)
            if (queues[i].getParameterId() == id)
            {
                index = int32 (i);
                return &queues[i];
            }
        if (used == queues.size())
            queues.emplace_back(); // more distinct parameters than prepared for: the one allocation allowed
        queues[used].reset (id);
        index = int32 (used);
        return &queues[used++];
    }

private:
    std::deque<ValueQueue> queues;
    size_t used = 0;
};

class EventList : public Vst::IEventList
{
public:
    PH_OWNED_UNKNOWN (Vst::IEventList)

    static constexpr size_t capacity = 256;

    EventList() { events.reserve (capacity); }
    void clear() { events.clear(); }

    int32 PLUGIN_API getEventCount() override { return int32 (events.size()); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || size_t (index) >= events.size())
            return kResultFalse;
        e = events[size_t (index)];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        if (events.size() >= capacity)
            return kResultFalse;
        events.push_back (e);
        return kResultOk;
    }

private:
    std::vector<Vst::Event> events;
};

// ---- editor frame ------------------------------------------------------------------

// The editor's frame: it grants resize requests and runs the view's fds and
// timers when the host pumps the main thread.
class PlugFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown::iid) || sameIid (iid, IPlugFrame::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (sameIid (iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        return view->onSize (newSize);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        const auto before = handlers.size();
        std::erase_if (handlers, [handler] (const Handler& h) { return h.handler == handler; });
        return handlers.size() != before ? kResultOk : kResultFalse;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        const auto period = std::chrono::milliseconds (std::max<Linux::TimerInterval> (milliseconds, 1));
        timers.push_back ({ handler, period, Clock::now() + period });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        const auto before = timers.size();
        std::erase_if (timers, [handler] (const Timer& t) { return t.handler == handler; });
        return timers.size() != before ? kResultOk : kResultFalse;
    }

    void serve()
    {
        if (! handlers.empty())
        {
            std::vector<pollfd> polled;
            for (const auto& h : handlers)
                polled.push_back ({ h.fd, POLLIN, 0 });
            if (poll (polled.data(), polled.size(), 0) > 0)
                for (const auto& p : polled)
                    if (p.revents != 0)
                        for (auto& h : std::vector<Handler> (handlers))
                            if (h.fd == p.fd)
                                h.handler->onFDIsSet (p.fd);
        }
        const auto now = Clock::now();
        std::vector<Linux::ITimerHandler*> due;
        for (auto& timer : timers)
            if (timer.due <= now)
            {
                due.push_back (timer.handler);
                timer.due = now + timer.period;
            }
        for (auto* handler : due)
            handler->onTimer();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Handler
    {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Clock::duration period;
        Clock::time_point due;
    };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};

// ---- the plug-in ---------------------------------------------------------------------

// The buses of one direction: what the plug-in is given and the memory of its own behind it.
struct BusLayout
{
    std::vector<Vst::AudioBusBuffers> buses;
    std::vector<std::vector<float*>> pointers;
    std::vector<std::vector<float*>> scratch;
};

class Vst3Plugin final : public IPlugin
{
public:
    Vst3Plugin (std::shared_ptr<Module> module, Vst::IComponent* component, Vst::IEditController* controller,
                bool controllerIsComponent, Vst::IConnectionPoint* componentConnection,
                Vst::IConnectionPoint* controllerConnection, const PClassInfo& info, std::string vendor)
        : module (std::move (module)), component (component), controller (controller),
          controllerIsComponent (controllerIsComponent), componentConnection (componentConnection),
          controllerConnection (controllerConnection), classInfo (info), vendorName (std::move (vendor))
    {
        if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
            processor = nullptr;
        pending.reserve (256);
    }

    ~Vst3Plugin() override
    {
        if (active)
            stopProcessing();
        close_editor();
        // Connections are cut before either side terminates.
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        if (componentConnection != nullptr)
            componentConnection->release();
        if (controllerConnection != nullptr)
            controllerConnection->release();
        // A component that is its own controller was initialised once and is terminated once.
        if (controller != nullptr && ! controllerIsComponent)
            controller->terminate();
        component->setActive (false);
        component->terminate();
        if (processor != nullptr)
            processor->release();
        if (controller != nullptr)
            controller->release();
        component->release();
    }

    int format() const override { return formatVst3; }
    std::string name() const override { return classInfo.name; }
    std::string vendor() const override { return vendorName; }

    bool activate (double sampleRate, uint32_t maxBlockSize) override
    {
        if (active)
            return true;
        if (processor == nullptr)
            return false;
        for (auto direction : { Vst::kInput, Vst::kOutput })
        {
            const auto count = component->getBusCount (Vst::kAudio, direction);
            for (int32 i = 0; i < count; ++i)
            {
                Vst::BusInfo info{};
                component->getBusInfo (Vst::kAudio, direction, i, info);
                component->activateBus (Vst::kAudio, direction, i, i == 0);
            }
        }
        Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, int32 (std::max<uint32_t> (maxBlockSize, 1)),
                                 sampleRate };
        if (processor->setupProcessing (setup) != kResultOk)
            return false;
        if (component->setActive (true) != kResultOk)
            return false;
        prepareBuses (std::max<uint32_t> (maxBlockSize, 1));
        inputChanges.setMaxParameters (256);
        active = true;
        processor->setProcessing (true);
        return true;
    }

    void deactivate() override
    {
        if (active)
            stopProcessing();
    }

    bool is_active() const override { return active; }

    void process (AudioBuffer& buffer, const std::vector<MidiEvent>& events) override
    {
        if (! active || processor == nullptr)
            return;
        forEachPiece (buffer.numFrames, maxFrames,
                      [&] (uint32_t start, uint32_t frames, bool isLast)
                      { processChunk (buffer, events, start, frames, isLast); });
    }

    std::vector<ParamInfo> parameters() override
    {
        std::vector<ParamInfo> result;
        if (controller == nullptr)
            return result;
        const auto count = controller->getParameterCount();
        for (int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo (i, info) != kResultOk)
                continue;
            result.push_back ({ info.id, utf8FromUtf16 (info.title), controller->normalizedParamToPlain (info.id, 0.0),
                                controller->normalizedParamToPlain (info.id, 1.0),
                                controller->normalizedParamToPlain (info.id, info.defaultNormalizedValue) });
        }
        return result;
    }

    void set_parameter (uint32_t id, double value) override
    {
        if (controller == nullptr)
            return;
        const auto normalised = controller->plainParamToNormalized (id, value);
        controller->setParamNormalized (id, normalised);
        const std::lock_guard lock (pendingMutex);
        pending.emplace_back (id, normalised);
    }

    double get_parameter (uint32_t id) override
    {
        if (controller == nullptr)
            return 0.0;
        return controller->normalizedParamToPlain (id, controller->getParamNormalized (id));
    }

    bool has_editor() override
    {
        if (controller == nullptr)
            return false;
        IPlugView* view = controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return false;
        view->release();
        return true;
    }

    void* open_editor (void* parentView) override
    {
        if (controller == nullptr || view != nullptr)
            return nullptr;
        IPlugView* created = controller->createView (Vst::ViewType::kEditor);
        if (created == nullptr)
            return nullptr;
        if (created->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue)
        {
            created->setFrame (&frame);
            if (created->attached (parentView, kPlatformTypeX11EmbedWindowID) == kResultOk)
            {
                view = created;
                return parentView;
            }
            created->setFrame (nullptr);
        }
        created->release();
        return nullptr;
    }

    void close_editor() override
    {
        if (view == nullptr)
            return;
        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
    }

    bool editor_size (uint32_t& width, uint32_t& height) override
    {
        if (view == nullptr)
            return false;
        ViewRect rect{};
        if (view->getSize (&rect) != kResultOk)
            return false;
        width = uint32_t (rect.right - rect.left);
        height = uint32_t (rect.bottom - rect.top);
        return true;
    }

    void set_resize_request_handler (std::function<void (uint32_t, uint32_t)>) override {}
    bool editor_can_resize() override { return false; }
    bool set_editor_size (uint32_t, uint32_t) override { return false; }

    // X11 editors register fds and timers with the frame; they run here.
    void pump_main_thread() override
    {
        if (view != nullptr)
            frame.serve();
    }

private:
    void stopProcessing()
    {
        processor->setProcessing (false);
        component->setActive (false);
        inputs = {};
        outputs = {};
        scratch.clear();
        active = false;
    }

    uint32_t busChannels (Vst::BusDirection direction, int32 index)
    {
        Vst::SpeakerArrangement arrangement = 0;
        if (processor->getBusArrangement (direction, index, arrangement) == kResultOk)
            return uint32_t (Vst::SpeakerArr::getChannelCount (arrangement));
        Vst::BusInfo info{};
        component->getBusInfo (Vst::kAudio, direction, index, info);
        return uint32_t (std::max<int32> (info.channelCount, 0));
    }

    // Every channel of every bus gets memory of its own, so none is ever null;
    // process points the main buses' first channels at the caller's audio.
    void prepareBuses (uint32_t maxBlockSize)
    {
        maxFrames = maxBlockSize;
        uint32_t total = 0;
        std::vector<uint32_t> inputCounts, outputCounts;
        for (int32 i = 0; i < component->getBusCount (Vst::kAudio, Vst::kInput); ++i)
            total += inputCounts.emplace_back (busChannels (Vst::kInput, i));
        for (int32 i = 0; i < component->getBusCount (Vst::kAudio, Vst::kOutput); ++i)
            total += outputCounts.emplace_back (busChannels (Vst::kOutput, i));
        scratch.assign (size_t (total) * maxFrames, 0.0f);
        size_t next = 0;
        const auto build = [&] (BusLayout& layout, const std::vector<uint32_t>& counts)
        {
            layout.buses.assign (counts.size(), Vst::AudioBusBuffers{});
            layout.pointers.assign (counts.size(), {});
            layout.scratch.assign (counts.size(), {});
            for (size_t b = 0; b < counts.size(); ++b)
            {
                for (uint32_t c = 0; c < counts[b]; ++c, ++next)
                    layout.scratch[b].push_back (scratch.data() + next * maxFrames);
                layout.pointers[b] = layout.scratch[b];
                layout.buses[b].numChannels = int32 (counts[b]);
                layout.buses[b].silenceFlags = 0;
                layout.buses[b].channelBuffers32 = layout.pointers[b].data();
            }
        };
        build (inputs, inputCounts);
        build (outputs, outputCounts);
    }

    void bindMainBus (BusLayout& layout, AudioBuffer& buffer, uint32_t start, uint32_t frames, bool clearScratch)
    {
        for (size_t b = 0; b < layout.buses.size(); ++b)
            for (size_t c = 0; c < layout.pointers[b].size(); ++c)
            {
                const bool caller = b == 0 && c < buffer.numChannels && buffer.channels[c] != nullptr;
                layout.pointers[b][c] = caller ? buffer.channels[c] + start : layout.scratch[b][c];
                if (! caller && clearScratch)
                    std::fill_n (layout.scratch[b][c], frames, 0.0f);
            }
    }

    void processChunk (AudioBuffer& buffer, const std::vector<MidiEvent>& midi, uint32_t start, uint32_t frames,
                       bool lastChunk)
    {
        bindMainBus (inputs, buffer, start, frames, true);
        bindMainBus (outputs, buffer, start, frames, false);

        inputChanges.clear();
        if (start == 0)
        {
            const std::lock_guard lock (pendingMutex);
            for (const auto& [id, value] : pending)
            {
                int32 index = 0;
                if (auto* queue = inputChanges.addParameterData (id, index))
                    queue->addPoint (0, value, index);
            }
            pending.clear();
        }

        eventList.clear();
        for (const auto& event : midi)
        {
            if (! eventInPiece (event.sampleOffset, start, frames, lastChunk))
                continue;
            Vst::Event e{};
            e.busIndex = 0;
            e.sampleOffset = int32 (eventTimeInPiece (event.sampleOffset, start, frames));
            e.flags = Vst::Event::kIsLive;
            const auto kind = event.status & 0xf0;
            const auto channel = int16 (event.status & 0x0f);
            if (kind == 0x90 && event.data2 > 0)
            {
                e.type = Vst::Event::kNoteOnEvent;
                e.noteOn = { channel, int16 (event.data1), 0.0f, velocityOf (event.data2), 0, -1 };
            }
            else if (kind == 0x90 || kind == 0x80)
            {
                e.type = Vst::Event::kNoteOffEvent;
                e.noteOff = { channel, int16 (event.data1), kind == 0x80 ? velocityOf (event.data2) : 0.0f, -1, 0.0f };
            }
            else
                continue;
            eventList.addEvent (e);
        }

        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = int32 (frames);
        data.numInputs = int32 (inputs.buses.size());
        data.numOutputs = int32 (outputs.buses.size());
        data.inputs = inputs.buses.empty() ? nullptr : inputs.buses.data();
        data.outputs = outputs.buses.empty() ? nullptr : outputs.buses.data();
        data.inputParameterChanges = &inputChanges;
        data.inputEvents = &eventList;
        processor->process (data);

        const uint32_t rendered = outputs.buses.empty() ? 0 : uint32_t (outputs.buses[0].numChannels);
        for (uint32_t c = rendered; c < buffer.numChannels; ++c)
            if (buffer.channels[c] != nullptr)
                std::fill_n (buffer.channels[c] + start, frames, 0.0f);
    }

    std::shared_ptr<Module> module;
    Vst::IComponent* component;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller;
    bool controllerIsComponent;
    Vst::IConnectionPoint* componentConnection;
    Vst::IConnectionPoint* controllerConnection;
    PClassInfo classInfo;
    std::string vendorName;
    IPlugView* view = nullptr;
    PlugFrame frame;
    bool active = false;

    uint32_t maxFrames = 1;
    std::vector<float> scratch;
    BusLayout inputs, outputs;
    ParameterChanges inputChanges;
    EventList eventList;
    std::mutex pendingMutex;
    std::vector<std::pair<uint32_t, double>> pending;
};

} // namespace

uint32_t vst3_count_plugins (const std::string& bundlePath)
{
    std::string error;
    auto module = Module::load (bundlePath, error);
    return module != nullptr ? uint32_t (module->audioClasses().size()) : 0;
}

std::shared_ptr<IPlugin> vst3_load (const std::string& bundlePath, uint32_t index, std::string& error)
{
    auto module = Module::load (bundlePath, error);
    if (module == nullptr)
        return {};
    auto* factory = module->getFactory();
    auto& context = hostContext();
    IPluginFactory3* factory3 = nullptr;
    if (factory->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3)) == kResultOk &&
        factory3 != nullptr)
    {
        factory3->setHostContext (&context);
        factory3->release();
    }

    const auto classes = module->audioClasses();
    if (index >= classes.size())
    {
        error = "Plugin-Index " + std::to_string (index) +
                (classes.empty() ? std::string (" außerhalb: das Modul hat keine Audio-Module-Klasse")
                                 : " außerhalb (0.." + std::to_string (classes.size() - 1) + ")");
        return {};
    }
    const auto& info = classes[index];

    Vst::IComponent* component = nullptr;
    if (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk ||
        component == nullptr)
    {
        error = "IComponent konnte nicht erstellt werden";
        return {};
    }
    if (component->initialize (&context) != kResultOk)
    {
        error = "IComponent::initialize() fehlgeschlagen";
        component->release();
        return {};
    }

    Vst::IEditController* controller = nullptr;
    bool controllerIsComponent = false;
    if (component->queryInterface (Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) == kResultOk &&
        controller != nullptr)
        controllerIsComponent = true;
    else
    {
        controller = nullptr;
        TUID controllerId{};
        if (component->getControllerClassId (controllerId) == kResultOk)
        {
            if (factory->createInstance (controllerId, Vst::IEditController::iid,
                                         reinterpret_cast<void**> (&controller)) != kResultOk)
                controller = nullptr;
        }
    }

    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    if (controller != nullptr)
    {
        // The component initialised above is not initialised again as its own controller.
        if (! controllerIsComponent)
            controller->initialize (&context);
        if (! controllerIsComponent &&
            component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection)) ==
                kResultOk &&
            controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection)) ==
                kResultOk &&
            componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
        else
        {
            if (componentConnection != nullptr)
                componentConnection->release();
            if (controllerConnection != nullptr)
                controllerConnection->release();
            componentConnection = controllerConnection = nullptr;
        }
    }
    return std::make_shared<Vst3Plugin> (module, component, controller, controllerIsComponent, componentConnection,
                                         controllerConnection, info, module->vendorOf (info));
}

} // namespace ph
