#pragma once

// Faults the test plug-ins inject on request, read from
// BRINDLEX_TEST_PLUGIN_FAULT=<kind>@<stage> or, when that is not set, from a
// file beside the plug-in's binary named as the binary plus ".fault" (one
// installed copy then misbehaves while the others in the same process do
// not). Kinds: fail, null, crash, abort, throw, hang, exit (the process ends
// with status 0), a signal name (SIGBUS, SIGILL, ...), nan<K> (NaN output
// after K good blocks). The stage "first-process" is the first process call only;
// "note<K>" is the K-th note-on (counted from 1, velocity above 0), checked
// with faultAtNoteOn so the audio thread compares numbers, not texts.
#include <chrono>
#include <dlfcn.h>
#include <fstream>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

// The request is read afresh at each set-up call and when an instance is
// made, never kept for the module's life: a host may keep a module loaded for
// the whole process (JUCE keeps every VST3 module it opened), and a test's
// request must reach the plug-ins it makes and no later test's. An instance
// keeps the request it was made under for its audio-thread calls, so the audio
// thread compares what it holds and reads no environment or file.
namespace brindlex_test_plugin
{
namespace
{

enum class Fault
{
    none,
    fail,
    null,
    nan,
};

struct FaultRequest
{
    std::string kind;
    std::string stage;
    int nanAfterBlocks = 0;
    int noteOnIndex = 0; // the K of a "note<K>" stage, else 0
};

// The request written beside this binary, or empty.
std::string faultFileBesideBinary()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<const void*> (&faultFileBesideBinary), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::ifstream in (std::string (info.dli_fname) + ".fault");
    std::string line;
    std::getline (in, line);
    while (! line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

FaultRequest requestedFault()
{
    FaultRequest request;
    const char* text = std::getenv ("BRINDLEX_TEST_PLUGIN_FAULT");
    const std::string value = text != nullptr ? std::string (text) : faultFileBesideBinary();
    if (value.empty())
        return request;
    const auto at = value.find ('@');
    if (at == std::string::npos)
        return request;
    request.kind = value.substr (0, at);
    request.stage = value.substr (at + 1);
    if (request.kind.rfind ("nan", 0) == 0)
    {
        request.nanAfterBlocks = std::atoi (request.kind.c_str() + 3);
        request.kind = "nan";
    }
    if (request.stage.rfind ("note", 0) == 0)
        request.noteOnIndex = std::atoi (request.stage.c_str() + 4);
    return request;
}

int signalByName (const std::string& name)
{
    static const struct
    {
        const char* name;
        int number;
    } signals[] = { { "SIGSEGV", SIGSEGV }, { "SIGBUS", SIGBUS },   { "SIGILL", SIGILL },   { "SIGFPE", SIGFPE }, { "SIGPIPE", SIGPIPE },
                    { "SIGABRT", SIGABRT }, { "SIGTERM", SIGTERM }, { "SIGKILL", SIGKILL }, { "SIGTRAP", SIGTRAP } };
    for (const auto& s : signals)
        if (name == s.name)
            return s.number;
    return 0;
}

// Acts out the requested kind: faults that end or stall the process happen
// here; the others are returned for the caller to act out.
Fault actOut (const FaultRequest& request, const char* stage)
{
    if (request.kind == "fail")
        return Fault::fail;
    if (request.kind == "null")
        return Fault::null;
    if (request.kind == "nan")
        return Fault::nan;
    if (request.kind == "crash")
    {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (request.kind == "abort")
        std::abort();
    if (request.kind == "exit")
        std::_Exit (0);
    if (request.kind == "throw")
        throw std::runtime_error (std::string ("test plug-in fault at ") + stage);
    if (request.kind == "hang")
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
    if (const int number = signalByName (request.kind))
        std::raise (number);
    return Fault::none;
}

// Runs the fault `request` asks for at `stage`.
Fault faultAt (const FaultRequest& request, const char* stage)
{
    if (request.stage != stage)
        return Fault::none;
    return actOut (request, stage);
}

// Runs the fault asked for now at `stage` (the module's and an instance's
// set-up calls, on the host's main thread).
Fault faultAt (const char* stage)
{
    return faultAt (requestedFault(), stage);
}

// Runs the fault `request` asks for at the `count`-th note-on ("note<K>" stages).
Fault faultAtNoteOn (const FaultRequest& request, int count)
{
    if (request.noteOnIndex <= 0 || request.noteOnIndex != count)
        return Fault::none;
    return actOut (request, "note-on");
}

} // namespace
} // namespace brindlex_test_plugin
