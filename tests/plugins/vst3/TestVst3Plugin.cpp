// Test VST3 module written on the SDK's interfaces alone: a synth whose
// component is its own controller (the sine of TestSine.h, with gain, detune
// and a cost parameter) and an effect with a separate, connected controller.
// Both log the host's calls and the rules it breaks to
// BRINDLEX_TEST_PLUGIN_LOG, and inject the faults of FaultInjection.h.

#include "../FaultInjection.h"
#include "../PluginLogLine.h"
#include "../TestSine.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace Steinberg;
using namespace brindlex_test_plugin;

// Interface ids the SDK's id sources leave to the module that uses them.
namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
namespace Linux
{
DEF_CLASS_IID (IRunLoop)
DEF_CLASS_IID (IEventHandler)
DEF_CLASS_IID (ITimerHandler)
} // namespace Linux
} // namespace Steinberg

namespace
{

// Writing each event and parameter change to the log opens a file on the audio thread: only on request.
bool logsMidi()
{
    // Read at each event: one process may load the module before a test sets it.
    return std::getenv ("BRINDLEX_TEST_PLUGIN_LOG_MIDI") != nullptr;
}

// Fixed when a TestObject is made, it decides which interfaces, buses and parameters that object
// shows.
enum class Role
{
    synth,
    effect,
    effectController,
};

// The class info, createInstance and, for the controller, getControllerClassId all use these ids,
// so a changed id stays consistent as long as it is changed here alone.
const TUID synthCid = INLINE_UID (0x42524e44, 0x54535953, 0x594e5448, 0x00000001);
const TUID effectCid = INLINE_UID (0x42524e44, 0x54534546, 0x46454354, 0x00000002);
const TUID effectControllerCid = INLINE_UID (0x42524e44, 0x54534354, 0x524c4c52, 0x00000003);

// A parameter's range in plain units. The host sees values from 0 to 1, and toNormalised and
// normalizedParamToPlain convert between the two with this range.
struct ParamSpec
{
    Vst::ParamID id;
    const char* title;
    double min, max, defaultValue;
};

// The position in this table is also the parameter's index for the host and its slot in
// normalised. A fourth entry would need paramCount and the size of that array to grow with it, and
// changing the order changes the meaning of a saved state.
const ParamSpec synthParams[] = { { gainParamId, "Gain", 0.0, 2.0, 1.0 },
                                  { detuneParamId, "Detune", -100.0, 100.0, 0.0 },
                                  { 3, "Cost", 0.0, 100.0, 0.0 } };
// The effect and its controller share this table, so both resolve the same id to slot 0.
const ParamSpec effectParams[] = { { gainParamId, "Gain", 0.0, 2.0, 1.0 } };

// Counts the TestObject and TestView instances that exist; constructors add and destructors
// subtract. ModuleExit reports a count above zero as a reference the host still holds. The static
// factory is not counted.
std::atomic<int> liveObjects{ 0 };

// One sounding note. Key and channel together identify it for the matching note-off; phase is the
// running argument of the sine and is kept here so that the wave goes on smoothly from one render
// call to the next.
struct Voice
{
    int key;
    int channel;
    double phase;
    double amplitude;
};

// Every object of the module deletes itself when its last reference goes.
#define TEST_OBJECT_REFERENCE_COUNTING                                                                                 \
    uint32 PLUGIN_API addRef() override                                                                                \
    {                                                                                                                  \
        return ++references;                                                                                           \
    }                                                                                                                  \
    uint32 PLUGIN_API release() override                                                                               \
    {                                                                                                                  \
        const auto left = --references;                                                                                \
        if (left == 0)                                                                                                 \
            delete this;                                                                                               \
        return left;                                                                                                   \
    }

// The end of every queryInterface: a found interface is handed out with a new reference.
template <typename Object>
tresult answerQuery (Object* object, void** obj)
{
    // Relies on the caller having written either an interface pointer or null to *obj on every
    // path; an output left untouched would be taken for a match.
    if (*obj == nullptr)
        return kNoInterface;
    object->addRef();
    return kResultOk;
}

// The synth's editor: an X11 child window of the host's window, served through
// the frame's run loop (its connection's fd and a timer); it asks its frame
// for a new size once. A click in it moves a parameter as a knob of a real
// editor would, through the host's component handler: the left button
// Detune, the right button Gain.
class TestView : public IPlugView, public Linux::IEventHandler, public Linux::ITimerHandler
{
public:
    // The object starts with one reference, which belongs to whoever called createView. The
    // callback receives true for the right mouse button and false otherwise.
    explicit TestView (std::function<void (bool)> clicked) : onClick (std::move (clicked)) { ++liveObjects; }
    virtual ~TestView() { --liveObjects; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // Each interface is a separate base with its own address inside the object, so the cast
        // has to name the base that was asked for. FUnknown is answered through IPlugView because
        // three bases derive from it and a plain conversion would be ambiguous.
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPlugView::iid))
            *obj = static_cast<IPlugView*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IEventHandler::iid))
            *obj = static_cast<Linux::IEventHandler*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::ITimerHandler::iid))
            *obj = static_cast<Linux::ITimerHandler*> (this);
        else
            *obj = nullptr;
        return answerQuery (this, obj);
    }
    TEST_OBJECT_REFERENCE_COUNTING

    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override
    {
        // X11 embedding is the one window type accepted, and attached checks for the same type
        // again.
        return std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
    }
    // Opens the view's own X connection, creates the child window, then registers with the run
    // loop found through the frame. That is why setFrame has to come first. Everything acquired
    // here is given back in removed.
    tresult PLUGIN_API attached (void* parent, FIDString type) override
    {
        logLine ("attached");
        if (std::strcmp (type, kPlatformTypeX11EmbedWindowID) != 0 || frame == nullptr)
        {
            RULE ("attached without an X11 window id or before setFrame");
            return kResultFalse;
        }
        // A private connection keeps this window's events apart from the host's, but it also means
        // nobody reads them unless its descriptor is registered with the run loop below.
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return kResultFalse;
        // For this platform type the parent pointer is not an address: it carries the X window id
        // itself, hence the cast through an integer. The size is the current one, so an onSize
        // that arrived before attaching is honoured.
        window = XCreateSimpleWindow (display, Window (reinterpret_cast<uintptr_t> (parent)), 0, 0, size.getWidth(),
                                      size.getHeight(), 0, 0, 0x669933);
        XSelectInput (display, window, ExposureMask | StructureNotifyMask | ButtonPressMask);
        XMapWindow (display, window);
        // Xlib buffers requests, so without the flush the window might not appear until something
        // else made the connection write.
        XFlush (display);
        // A successful query returns a counted reference, which removed releases. Without a run
        // loop the view still counts as attached and its window stays, but no events or timer
        // calls reach it.
        if (frame->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&runLoop)) != kResultOk ||
            runLoop == nullptr)
        {
            RULE ("the frame offers no IRunLoop");
            return kResultOk;
        }
        // The descriptor of the X connection becomes readable when the server sends something,
        // which leads to onFDIsSet.
        runLoop->registerEventHandler (this, ConnectionNumber (display));
        // The interval is in milliseconds, so onTimer is due about a hundred times a second.
        runLoop->registerTimer (this, 10);
        return kResultOk;
    }
    tresult PLUGIN_API removed() override
    {
        logLine ("removed");
        // Both registrations go before the run loop is released and the display closed, so the
        // loop has no handler left that could be called for a closed connection. The pointers are
        // cleared, so a second call finds nothing to undo.
        if (runLoop != nullptr)
        {
            runLoop->unregisterEventHandler (this);
            runLoop->unregisterTimer (this);
            runLoop->release();
            runLoop = nullptr;
        }
        if (display != nullptr)
        {
            // The window belongs to this connection and has to be destroyed while the connection
            // is still open.
            XDestroyWindow (display, window);
            XCloseDisplay (display);
            display = nullptr;
        }
        return kResultOk;
    }
    tresult PLUGIN_API onWheel (float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown (char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp (char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize (ViewRect* rect) override
    {
        *rect = size;
        return kResultOk;
    }
    // The host's answer to a resize, also possible before attaching: the size is then only stored,
    // and attached creates the window with it.
    tresult PLUGIN_API onSize (ViewRect* rect) override
    {
        logLine ("onSize %d %d", rect->getWidth(), rect->getHeight());
        size = *rect;
        if (display != nullptr)
        {
            XResizeWindow (display, window, size.getWidth(), size.getHeight());
            XFlush (display);
        }
        return kResultOk;
    }
    tresult PLUGIN_API onFocus (TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame (IPlugFrame* newFrame) override
    {
        // The frame is borrowed, with no reference taken. A null frame makes attached refuse and
        // stops onTimer from asking for a size.
        frame = newFrame;
        return kResultOk;
    }
    // Refuses resizing by the user; the single size change that onTimer requests goes through the
    // frame instead.
    tresult PLUGIN_API canResize() override { return kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint (ViewRect*) override { return kResultOk; }

    void PLUGIN_API onFDIsSet (Linux::FileDescriptor) override
    {
        logLine ("onFDIsSet");
        // Drains everything that is pending. Xlib may read several events from the socket at once,
        // and those left in its queue would not make the descriptor readable again. Checking
        // XPending first also keeps XNextEvent from blocking the host's thread.
        while (display != nullptr && XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            // True stands for the right button, which createView's callback maps to Gain; other
            // buttons give false and move Detune.
            if (event.type == ButtonPress && onClick)
                onClick (event.xbutton.button == Button3);
        }
    }
    void PLUGIN_API onTimer() override
    {
        logLine ("onTimer");
        if (! resizeAsked && frame != nullptr)
        {
            // Set before the call because resizeView may lead the host straight back into this
            // view, and the request must be made once only.
            resizeAsked = true;
            // Twenty pixels more each way than the initial 400 by 300, so a host that follows the
            // request can be told from one that ignores it.
            ViewRect wanted (0, 0, 420, 320);
            frame->resizeView (this, &wanted);
        }
        // Asks the server for an Expose, so the connection's fd has something to read.
        if (display != nullptr)
        {
            // The last argument asks for exposure events. The resulting Expose makes the
            // descriptor readable, so each timer tick also exercises onFDIsSet, even when nobody
            // touches the window.
            XClearArea (display, window, 0, 0, 1, 1, True);
            XFlush (display);
        }
    }

private:
    std::atomic<uint32> references{ 1 };
    IPlugFrame* frame = nullptr;
    Linux::IRunLoop* runLoop = nullptr;
    Display* display = nullptr;
    Window window = 0;
    ViewRect size{ 0, 0, 400, 300 };
    bool resizeAsked = false;
    std::function<void (bool)> onClick;
};

// One class plays every role; queryInterface answers only for the interfaces of its role.
class TestObject : public Vst::IComponent,
                   public Vst::IAudioProcessor,
                   public Vst::IEditController,
                   public Vst::IConnectionPoint
{
public:
    explicit TestObject (Role role) : role (role)
    {
        ++liveObjects;
        // Starts each parameter at its default in normalised form: Gain 1.0 in 0 to 2 becomes 0.5,
        // Detune 0 in -100 to 100 also becomes 0.5, and Cost 0 stays 0.
        for (size_t i = 0; i < paramCount(); ++i)
            normalised[i] = toNormalised (paramSpecs()[i], paramSpecs()[i].defaultValue);
        // Room for 128 voices up front, so that adding a voice during process allocates nothing
        // until more than 128 are held at once.
        voices.reserve (128);
        // A sample-based instrument's state takes megabytes: on request the
        // state carries that many bytes more, which a set state replaces.
        if (const char* bytes = std::getenv ("BRINDLEX_TEST_PLUGIN_STATE_BYTES"))
            for (long i = 0, n = std::atol (bytes); i < n; ++i)
                extraState.push_back ((char) ((i * 7 + 13) % 251));
    }
    virtual ~TestObject() { --liveObjects; }

    // ---- FUnknown
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // The synth is both processor and controller, the effect is a processor only and its
        // controller a controller only. Just the latter two can be connected to each other, since
        // the synth has no second half to talk to.
        const bool processor = role != Role::effectController;
        const bool controller = role != Role::effect;
        const bool connection = role != Role::synth;
        // IPluginBase is reached through both IComponent and IEditController, so one path has to
        // be picked per role. The same path serves every request for FUnknown, because hosts
        // compare that pointer to tell whether two interfaces belong to one object.
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPluginBase::iid))
            *obj = processor ? static_cast<FUnknown*> (static_cast<Vst::IComponent*> (this))
                             : static_cast<FUnknown*> (static_cast<Vst::IEditController*> (this));
        else if (processor && FUnknownPrivate::iidEqual (iid, Vst::IComponent::iid))
            *obj = static_cast<Vst::IComponent*> (this);
        else if (processor && FUnknownPrivate::iidEqual (iid, Vst::IAudioProcessor::iid))
            *obj = static_cast<Vst::IAudioProcessor*> (this);
        else if (controller && FUnknownPrivate::iidEqual (iid, Vst::IEditController::iid))
            *obj = static_cast<Vst::IEditController*> (this);
        else if (connection && FUnknownPrivate::iidEqual (iid, Vst::IConnectionPoint::iid))
            *obj = static_cast<Vst::IConnectionPoint*> (this);
        else
            *obj = nullptr;
        return answerQuery (this, obj);
    }
    TEST_OBJECT_REFERENCE_COUNTING

    // ---- IPluginBase
    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        logLine ("initialize %s", roleName());
        // A broken rule is reported and the call then goes on as usual, so a test sees the host's
        // later behaviour too.
        if (initialised)
            RULE ("%s initialised twice", roleName());
        if (context == nullptr)
            RULE ("%s initialised without a host context", roleName());
        // Returns before the flag is set. A host that goes on to terminate or activate the object
        // after this failure is therefore reported by those methods.
        if (faultAt ("initialize") == Fault::fail)
            return kResultFalse;
        initialised = true;
        return kResultOk;
    }
    tresult PLUGIN_API terminate() override
    {
        logLine ("terminate %s", roleName());
        if (! initialised)
            RULE ("%s terminated without being initialised", roleName());
        // The host is expected to disconnect both halves before it terminates either of them.
        if (peer != nullptr)
            RULE ("%s terminated while connected", roleName());
        // Drops the reference to the host's handler, which would otherwise keep it alive for as
        // long as this object.
        setComponentHandler (nullptr);
        initialised = false;
        return kResultOk;
    }

    // ---- IComponent
    tresult PLUGIN_API getControllerClassId (TUID classId) override
    {
        // For the synth this answer tells the host to query the component itself for
        // IEditController; the effect names the class of its separate controller, which the host
        // then creates through the factory.
        if (role != Role::effect)
            return kNotImplemented;
        std::memcpy (classId, effectControllerCid, sizeof (TUID));
        return kResultOk;
    }
    tresult PLUGIN_API setIoMode (Vst::IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override
    {
        // The condition covers the whole comparison: each role has one audio output, and only the
        // effect has an audio input. The synth has one event input instead.
        if (type == Vst::kAudio)
            return dir == Vst::kOutput || role == Role::effect ? 1 : 0;
        return type == Vst::kEvent && dir == Vst::kInput && role == Role::synth ? 1 : 0;
    }
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        // The second test matters for index 0 too: asking for the effect's event input gives a
        // count of 0 and is refused.
        if (index != 0 || index >= getBusCount (type, dir))
            return kInvalidArgument;
        bus.mediaType = type;
        bus.direction = dir;
        // Audio buses are stereo; the event bus offers 16 channels.
        bus.channelCount = type == Vst::kAudio ? 2 : 16;
        const char* name = type == Vst::kEvent ? "Notes" : dir == Vst::kInput ? "Input" : "Output";
        // Writes all 128 characters, so the name is terminated and nothing from the caller's
        // memory remains after it.
        for (int i = 0; i < 128; ++i)
            bus.name[i] = i < int (std::strlen (name)) ? char16 (name[i]) : 0;
        bus.busType = Vst::kMain;
        bus.flags = Vst::BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus (Vst::MediaType, Vst::BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive (TBool state) override
    {
        logLine ("setActive %d", state ? 1 : 0);
        if (state && ! initialised)
            RULE ("activated before initialise");
        // Only activation can be made to fail; deactivation goes through, so the host can still
        // clean up.
        if (state && faultAt ("activate") == Fault::fail)
            return kResultFalse;
        componentActive = state;
        // Notes still held are dropped on deactivation and do not sound after the next activation,
        // unless a test asks for them to be kept.
        if (! state && ! keepsVoicesWhenDeactivated())
            voices.clear();
        return kResultOk;
    }
    tresult PLUGIN_API setState (IBStream* state) override
    {
        // The state begins with the three normalised values, 24 bytes with 8-byte doubles, for
        // every role. If they cannot be read, the extra bytes held so far are kept.
        if (state == nullptr || state->read (normalised, sizeof (normalised), nullptr) != kResultOk)
            return kResultFalse;
        extraState.clear();
        char block[65536];
        // Reads until the stream hands out nothing more. With 100000 extra bytes and a stream that
        // fills each request, the reads give 65536, then 34464, then 0, which ends the loop.
        for (int32 got = 0; state->read (block, (int32) sizeof (block), &got) == kResultOk && got > 0;)
            extraState.insert (extraState.end(), block, block + got);
        return kResultOk;
    }
    tresult PLUGIN_API getState (IBStream* state) override
    {
        // Writes the layout that setState reads: values first, then the extra bytes, if there are
        // some. The chain stops at the first failing write, and the host is told that saving
        // failed.
        return state != nullptr && state->write (normalised, sizeof (normalised), nullptr) == kResultOk
                       && (extraState.empty() || state->write (extraState.data(), (int32) extraState.size(), nullptr) == kResultOk)
                   ? kResultOk
                   : kResultFalse;
    }

    // ---- IAudioProcessor
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        const int32 wantedIns = role == Role::effect ? 1 : 0;
        // The counts are compared first, so the arrays are only read where an element is known to
        // be announced. Nothing is stored: an arrangement is either the fixed stereo one or
        // refused.
        if (numIns != wantedIns || numOuts != 1 || outputs[0] != Vst::SpeakerArr::kStereo ||
            (numIns == 1 && inputs[0] != Vst::SpeakerArr::kStereo))
            return kResultFalse;
        return kResultTrue;
    }
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override
    {
        if (index != 0 || (dir == Vst::kInput && role != Role::effect))
            return kInvalidArgument;
        arr = Vst::SpeakerArr::kStereo;
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize (int32 size) override
    {
        // Only 32-bit samples are supported, so render uses channelBuffers32 without looking at
        // the sample size.
        return size == Vst::kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        logLine ("setupProcessing %g %d", setup.sampleRate, setup.maxSamplesPerBlock);
        // Sample rate and block size may only change while the component is inactive, because
        // process relies on both.
        if (componentActive)
            RULE ("setupProcessing while active");
        if (faultAt ("setup") == Fault::fail)
            return kResultFalse;
        sampleRate = setup.sampleRate;
        // Remembered so that process can report a block longer than the host announced here. It
        // starts at 0, so a block that arrives without any setup is reported as well.
        maxSamples = setup.maxSamplesPerBlock;
        return kResultOk;
    }
    tresult PLUGIN_API setProcessing (TBool state) override
    {
        logLine ("setProcessing %d", state ? 1 : 0);
        return kResultOk;
    }
    tresult PLUGIN_API process (Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // ---- IEditController
    tresult PLUGIN_API setComponentState (IBStream* state) override { return setState (state); }
    int32 PLUGIN_API getParameterCount() override { return int32 (paramCount()); }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        if (index < 0 || size_t (index) >= paramCount())
            return kInvalidArgument;
        const auto& spec = paramSpecs()[index];
        // Clearing first leaves both titles terminated, as the loop copies only the visible
        // characters.
        info = {};
        info.id = spec.id;
        for (int i = 0; spec.title[i] != 0; ++i)
            info.title[i] = info.shortTitle[i] = char16 (spec.title[i]);
        // Zero steps marks a continuous parameter.
        info.stepCount = 0;
        info.defaultNormalizedValue = toNormalised (spec, spec.defaultValue);
        info.unitId = 0; // the root unit
        info.flags = Vst::ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override
    {
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), "%.3f", normalizedParamToPlain (id, value));
        for (int i = 0; i < 64; ++i)
            text[i] = char16 (buffer[i]);
        return kResultOk;
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID, Vst::TChar*, Vst::ParamValue&) override
    {
        return kNotImplemented;
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override
    {
        const auto* spec = findSpec (id);
        // Linear, the inverse of toNormalised within the range: Detune at 0.75 gives -100 + 0.75 *
        // 200 = 50. An unknown id returns the value unchanged.
        return spec != nullptr ? spec->min + value * (spec->max - spec->min) : value;
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        const auto* spec = findSpec (id);
        return spec != nullptr ? toNormalised (*spec, value) : value;
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override
    {
        const auto index = specIndex (id);
        return index >= 0 ? normalised[index] : 0.0;
    }
    // Used by the host on the controller side and by process for incoming changes. For the synth
    // both act on the same array; the effect's component and controller each hold their own copy.
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        const auto index = specIndex (id);
        if (index < 0)
            return kInvalidArgument;
        normalised[index] = value;
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        // The new handler is referenced before the old one is released. In the other order,
        // setting the same handler again could destroy it in between.
        if (handler != nullptr)
            handler->addRef();
        if (componentHandler != nullptr)
            componentHandler->release();
        componentHandler = handler;
        return kResultOk;
    }
    IPlugView* PLUGIN_API createView (FIDString name) override
    {
        // Only the synth has an editor, and only the standard editor view is offered.
        if (role != Role::synth || std::strcmp (name, Vst::ViewType::kEditor) != 0)
            return nullptr;
        // A click moves Gain by 0.25 or Detune by 10, in plain units.
        return new TestView ([this] (bool gain) { nudge (gain ? gainParamId : detuneParamId, gain ? 0.25 : 10.0); });
    }

    // A parameter moved by a step (wrapping at the top), told to the host as an edit.
    void nudge (Vst::ParamID id, double step)
    {
        const auto index = specIndex (id);
        if (index < 0)
            return;
        const auto& spec = paramSpecs()[index];
        // Works in plain units and stores the result normalised: Gain at 1.0 goes to 1.25 and is
        // stored as 0.625. From 2.0 the step would give 2.25, which is above the maximum, so it
        // starts again at 0.
        auto plain = normalizedParamToPlain (id, normalised[index]) + step;
        // The small margin allows for rounding in the conversions: a Detune that lands a hair
        // above 100 counts as the top and does not wrap too early.
        if (plain > spec.max + 1.0e-9)
            plain = spec.min;
        normalised[index] = toNormalised (spec, plain);
        logLine ("editor click: %s %.3f", spec.title, plain);
        if (componentHandler == nullptr)
            return;
        // The begin and end calls bracket the change as one gesture, as for a knob pressed, turned
        // and let go. The value passed is the normalised one.
        componentHandler->beginEdit (id);
        componentHandler->performEdit (id, normalised[index]);
        componentHandler->endEdit (id);
    }

    // ---- IConnectionPoint
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override
    {
        logLine ("connect %s", roleName());
        // One connection at a time; a second one needs a disconnect first.
        if (other == nullptr || peer != nullptr)
            return kResultFalse;
        peer = other;
        return kResultOk;
    }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override
    {
        logLine ("disconnect %s", roleName());
        // The connection is cleared even after a mismatch, so terminate does not report the same
        // mistake a second time.
        if (other != peer)
            RULE ("%s disconnected from a point it was not connected to", roleName());
        peer = nullptr;
        return kResultOk;
    }
    tresult PLUGIN_API notify (Vst::IMessage*) override { return kResultOk; }

private:
    const char* roleName() const
    {
        return role == Role::synth ? "synth" : role == Role::effect ? "effect" : "effect-controller";
    }
    const ParamSpec* paramSpecs() const { return role == Role::synth ? synthParams : effectParams; }
    size_t paramCount() const { return role == Role::synth ? 3 : 1; }
    // Turns a parameter id into its table position, or -1 if this role has no such parameter.
    // Callers must check the sign before using it as an index.
    int specIndex (Vst::ParamID id) const
    {
        for (size_t i = 0; i < paramCount(); ++i)
            if (paramSpecs()[i].id == id)
                return int (i);
        return -1;
    }
    const ParamSpec* findSpec (Vst::ParamID id) const
    {
        const auto index = specIndex (id);
        return index >= 0 ? &paramSpecs()[index] : nullptr;
    }
    static double toNormalised (const ParamSpec& spec, double plain)
    {
        // Clamps to 0 to 1, so a plain value beyond the range ends at its nearer limit: Gain 3.0
        // gives 1.5 and is stored as 1.0.
        const double n = (plain - spec.min) / (spec.max - spec.min);
        return n < 0.0 ? 0.0 : n > 1.0 ? 1.0 : n;
    }
    double plain (Vst::ParamID id) { return normalizedParamToPlain (id, getParamNormalized (id)); }

    void applyEvent (const Vst::Event& e);
    void render (Vst::ProcessData& data, int32 from, int32 to);

    Role role;
    std::atomic<uint32> references{ 1 };
    bool initialised = false;
    bool componentActive = false;
    bool loggedProcess = false;
    // Blocks that passed the bus checks in process; the first-process and NaN faults count by it.
    int blocks = 0;
    int noteOns = 0;
    // Never reset: once the chosen note-on has arrived, every later block that is rendered carries
    // NaN.
    bool nanFromNoteOn = false;
    // The fault asked for when this object was made.
    const FaultRequest fault = requestedFault();
    double sampleRate = 44100.0;
    int32 maxSamples = 0;
    // Three slots for every role, although the effect uses only the first, so the saved state has
    // the same size throughout.
    double normalised[3] = {};
    std::vector<char> extraState;
    std::vector<Voice> voices;
    // Borrowed, without a reference; disconnect ends its use.
    Vst::IConnectionPoint* peer = nullptr;
    // Holds a reference, taken and given back in setComponentHandler.
    Vst::IComponentHandler* componentHandler = nullptr;
};

void TestObject::applyEvent (const Vst::Event& e)
{
    if (e.type == Vst::Event::kNoteOnEvent)
    {
        if (logsMidi())
            logLine ("note-on %d %d %.6f %d", e.noteOn.channel, e.noteOn.pitch, double (e.noteOn.velocity),
                     e.sampleOffset);
        // The counter sits behind the velocity test, so a note-on with velocity 0 is not counted
        // towards the note at which the fault is due.
        if (e.noteOn.velocity > 0.0f && faultAtNoteOn (fault, ++noteOns) == Fault::nan)
            nanFromNoteOn = true;
        voices.push_back ({ e.noteOn.pitch, e.noteOn.channel, 0.0, double (e.noteOn.velocity) });
    }
    else if (e.type == Vst::Event::kNoteOffEvent)
    {
        if (logsMidi())
            logLine ("note-off %d %d %.6f %d", e.noteOff.channel, e.noteOff.pitch, double (e.noteOff.velocity),
                     e.sampleOffset);
        // Removes every voice with this key and channel, so a key struck twice is silenced by a
        // single note-off. erase returns the next element, which is why the iterator moves on only
        // when nothing was removed.
        for (auto it = voices.begin(); it != voices.end();)
            it = it->key == e.noteOff.pitch && it->channel == e.noteOff.channel ? voices.erase (it) : it + 1;
    }
    else if (logsMidi())
        logLine ("event type %d", e.type);
}

// Fills the frames from from up to but not including to, with the voices as they are now. process
// calls it once per stretch between events; an empty stretch writes nothing.
void TestObject::render (Vst::ProcessData& data, int32 from, int32 to)
{
    auto& out = data.outputs[0];
    if (role == Role::effect)
    {
        const double gain = plain (gainParamId);
        for (int32 c = 0; c < out.numChannels; ++c)
            for (int32 i = from; i < to; ++i)
                out.channelBuffers32[c][i] = float (data.inputs[0].channelBuffers32[c][i] * gain);
        return;
    }
    const double gain = plain (gainParamId), detune = plain (detuneParamId);
    // The fraction is cut off, so a cost of 37.9 runs 37 rounds per frame.
    const int cost = int (plain (3));
    for (int32 i = from; i < to; ++i)
    {
        double sum = 0.0;
        for (auto& voice : voices)
        {
            sum += noteAmplitude (voice.amplitude, gain) * std::sin (voice.phase);
            voice.phase += phaseIncrement (voice.key, detune, sampleRate);
        }
        // The cost parameter burns time per frame, for benchmarks that need a heavier plug-in.
        volatile double burn = sum;
        // Runs for each frame even when no voice sounds, so the load depends on the cost and not
        // on the notes. The volatile variable keeps the compiler from removing a loop whose result
        // is never used.
        for (int k = 0; k < cost; ++k)
            burn = burn * 0.999999 + 1e-12;
        for (int32 c = 0; c < out.numChannels; ++c)
            out.channelBuffers32[c][i] = float (sum);
    }
}

tresult PLUGIN_API TestObject::process (Vst::ProcessData& data)
{
    // Logged once per object, so the log shows that processing began without growing with every
    // block.
    if (! loggedProcess)
    {
        logLine ("process");
        loggedProcess = true;
    }
    if (! componentActive)
        RULE ("process while inactive");
    if (data.numSamples > maxSamples)
        RULE ("block of %d beyond the prepared %d", data.numSamples, maxSamples);
    const int32 wantedIns = role == Role::effect ? 1 : 0;
    if (data.numOutputs != 1 || data.numInputs != wantedIns)
    {
        // A wrong bus count ends the call, because the code below indexes the buses by the
        // expected layout. The reports above it let the block go on.
        RULE ("%d inputs and %d outputs given", data.numInputs, data.numOutputs);
        return kResultFalse;
    }
    for (auto* buses : { data.inputs, data.outputs })
        for (int32 b = 0; b < (buses == data.inputs ? data.numInputs : data.numOutputs); ++b)
        {
            // A wrong channel count is only reported, while a missing buffer stops the block
            // before anything is written through it.
            if (buses[b].numChannels != 2)
                RULE ("bus with %d channels", buses[b].numChannels);
            for (int32 c = 0; c < buses[b].numChannels; ++c)
                if (buses[b].channelBuffers32 == nullptr || buses[b].channelBuffers32[c] == nullptr)
                {
                    RULE ("bus channel %d has no buffer", c);
                    return kResultFalse;
                }
        }

    // Counted after the checks, so a refused block does not use up the first one. The
    // first-process fault therefore strikes exactly one block, while the process fault below
    // applies to each.
    const bool firstBlock = blocks++ == 0;
    if (firstBlock && faultAt (fault, "first-process") == Fault::fail)
        return kResultFalse;
    // The sample count is raised to at least 0 before the cast, as a negative number would turn
    // into a huge unsigned one.
    paceLikeRealTime ((unsigned)std::max (0, (int)data.numSamples), sampleRate);
    // Failing here leaves the block's parameter changes and events unapplied.
    const auto processFault = faultAt (fault, "process");
    if (processFault == Fault::fail)
        return kResultFalse;

    if (auto* changes = data.inputParameterChanges)
        for (int32 i = 0; i < changes->getParameterCount(); ++i)
            if (auto* queue = changes->getParameterData (i); queue != nullptr && queue->getPointCount() > 0)
            {
                int32 offset = 0;
                Vst::ParamValue value = 0.0;
                // Only the last point of each queue is used, and it applies to the whole block.
                // With points at offsets 0 and 200, the value from 200 is already heard at frame
                // 0.
                queue->getPoint (queue->getPointCount() - 1, offset, value);
                setParamNormalized (queue->getParameterId(), value);
                if (logsMidi())
                    logLine ("param %u points %d offset %d value %.6f", queue->getParameterId(), queue->getPointCount(),
                             offset, value);
            }

    int32 frame = 0;
    const int32 eventCount = data.inputEvents != nullptr ? data.inputEvents->getEventCount() : 0;
    // Runs one round more than there are events, and that round renders what is left after the
    // last one. With 512 frames and a note-on at 100 it renders 0 to 100, adds the voice, then
    // renders 100 to 512. Without events, the single round covers the whole block.
    for (int32 e = 0; e <= eventCount; ++e)
    {
        Vst::Event event{};
        const bool haveEvent = e < eventCount && data.inputEvents->getEvent (e, event) == kResultOk;
        // The offset is held between the frames already rendered and the block's end. An event at
        // 50 that follows one at 100 is applied at 100, so no frame is rendered twice; one at 600
        // in a block of 512 takes effect at 512.
        const int32 until =
            haveEvent ? std::min (std::max (event.sampleOffset, frame), data.numSamples) : data.numSamples;
        render (data, frame, until);
        frame = until;
        // Applied after the stretch before it is rendered, so a note starts at its own frame and a
        // released one sounds up to its offset.
        if (haveEvent)
            applyEvent (event);
    }
    // The block has been counted already: with nanAfterBlocks at 3, the first three blocks stay
    // normal and the fourth is the first to carry NaN. It is written after rendering, which would
    // overwrite it, and one sample per channel is enough for a host to detect.
    if ((processFault == Fault::nan && blocks > fault.nanAfterBlocks) || nanFromNoteOn)
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
            data.outputs[0].channelBuffers32[c][0] = std::numeric_limits<float>::quiet_NaN();
    return kResultOk;
}

// ---- factory ------------------------------------------------------------------

class Factory : public IPluginFactory2
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPluginFactory::iid) ||
            FUnknownPrivate::iidEqual (iid, IPluginFactory2::iid))
        {
            *obj = this;
            // No reference is added because the factory is a static object; its addRef and release
            // return 1 and never delete it.
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        *info = PFactoryInfo ("Brindlex Tests", "", "", PFactoryInfo::kUnicode);
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 3; }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        PClassInfo2 full;
        // Both queries draw on getClassInfo2, so the older, shorter description cannot differ from
        // the newer one. A bad index is refused there.
        if (getClassInfo2 (index, &full) != kResultOk)
            return kInvalidArgument;
        *info = PClassInfo (full.cid, full.cardinality, full.category, full.name);
        return kResultOk;
    }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        // The indices 0 to 2 have to match countClasses. The separate controller is listed with
        // its own category, so a host looking for audio effects has to pass over index 1.
        switch (index)
        {
            case 0:
                *info =
                    PClassInfo2 (synthCid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Brindlex Test VST3 Synth",
                                 Vst::kDistributable, "Instrument|Synth", "Brindlex Tests", "1.0.0", kVstVersionString);
                return kResultOk;
            case 1:
                *info = PClassInfo2 (effectControllerCid, PClassInfo::kManyInstances, kVstComponentControllerClass,
                                     "Brindlex Test VST3 Effect Controller", 0, "", "Brindlex Tests", "1.0.0",
                                     kVstVersionString);
                return kResultOk;
            case 2:
                *info = PClassInfo2 (effectCid, PClassInfo::kManyInstances, kVstAudioEffectClass,
                                     "Brindlex Test VST3 Effect", Vst::kDistributable, "Fx", "Brindlex Tests", "1.0.0",
                                     kVstVersionString);
                return kResultOk;
            default: return kInvalidArgument;
        }
    }
    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;
        // Checked before anything is built, with the output already null, so the host gets a
        // failure and no object.
        if (faultAt ("create") == Fault::null)
            return kResultFalse;
        TestObject* object = nullptr;
        if (FUnknownPrivate::iidEqual (cid, synthCid))
            object = new TestObject (Role::synth);
        else if (FUnknownPrivate::iidEqual (cid, effectCid))
            object = new TestObject (Role::effect);
        else if (FUnknownPrivate::iidEqual (cid, effectControllerCid))
            object = new TestObject (Role::effectController);
        if (object == nullptr)
            return kInvalidArgument;
        // A new object has one reference and a successful query adds a second; the release drops
        // the first and leaves the host as sole owner. If the interface is not offered for this
        // role, the same release takes the count from 1 to 0 and deletes the object.
        const auto result = object->queryInterface (iid, obj);
        object->release();
        return result;
    }
};

// Static, so it lasts as long as the module is loaded, and it is shared by all callers of
// GetPluginFactory.
Factory factory;

} // namespace

extern "C"
{

    SMTG_EXPORT_SYMBOL bool ModuleEntry (void*)
    {
        logLine ("ModuleEntry");
        // Returning false tells the host that the module could not start.
        return faultAt ("module-entry") != Fault::fail;
    }

    SMTG_EXPORT_SYMBOL bool ModuleExit()
    {
        logLine ("ModuleExit");
        // By now the host should have released every component, controller and view, so anything
        // still counted is reported. The exit itself succeeds either way.
        if (liveObjects > 0)
            RULE ("ModuleExit with %d objects alive", liveObjects.load());
        return true;
    }

    SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        if (faultAt ("factory") == Fault::null)
            return nullptr;
        // Handed out without a new reference, which is harmless here since the factory ignores its
        // count.
        return &factory;
    }

} // extern "C"
