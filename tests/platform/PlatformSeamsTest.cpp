// The small Linux stand-ins for macOS services: the debugger check, the
// microphone permission and the loop-back MIDI port names.
#include "platform/DebuggerCheck.h"
#include "platform/HardwareMidiOut.h"
#include "platform/MicrophonePermission.h"

#include <gtest/gtest.h>

TEST (DebuggerCheck, ReadsTheTracerFromTheStatusText)
{
    struct Case
    {
        const char* text;
        int tracer;
    };
    const Case cases[] = {
        { "Name:\tBrindlex\nState:\tS (sleeping)\nTracerPid:\t0\nUid:\t1000\n", 0 },
        { "Name:\tBrindlex\nTracerPid:\t4242\nUid:\t1000\n", 4242 },
        { "TracerPid:   17", 17 },
        { "Name:\tBrindlex\n", 0 },        // no line
        { "TracerPid:\tabc\n", 0 },        // unreadable
        { "TracerPid:\t-3\n", 0 },
        { "NotTracerPid:\t99\nTracerPid:\t5\n", 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::tracerPidFromStatus (c.text), c.tracer) << c.text;
    // The tests run untraced.
    EXPECT_FALSE (platform::isRunningUnderDebugger());
}

TEST (MicrophonePermission, LinuxAlwaysGrantsAndAnswersEachRequestOnce)
{
    auto permission = platform::makeSystemMicrophonePermission();
    EXPECT_EQ (permission->status(), platform::MicrophonePermissionStatus::granted);
    int answers = 0;
    permission->request ([&] { ++answers; });
    EXPECT_EQ (answers, 1);
    permission->request ({}); // no answer wanted
    EXPECT_EQ (permission->status(), platform::MicrophonePermissionStatus::granted);
}

TEST (HardwareMidiOut, LoopBackPortsAreIacAndMidiThrough)
{
    EXPECT_TRUE (platform::isLoopBackMidiPortName ("IAC Driver Bus 1"));
    EXPECT_TRUE (platform::isLoopBackMidiPortName ("Midi Through Port-0"));
    EXPECT_TRUE (platform::isLoopBackMidiPortName ("MIDI THROUGH"));
    EXPECT_FALSE (platform::isLoopBackMidiPortName ("USB MIDI Interface"));
    EXPECT_FALSE (platform::isLoopBackMidiPortName ("Midi Thru"));
    EXPECT_FALSE (platform::isLoopBackMidiPortName (""));
    // A machine without ALSA's sequencer lists nothing and opens nothing.
    auto outputs = platform::makeSystemHardwareMidiOut();
    EXPECT_EQ (outputs->openOutput ("no such port"), nullptr);
}
