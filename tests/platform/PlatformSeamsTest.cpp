// The small Linux stand-ins for macOS services: the debugger check, the
// microphone permission, the loop-back MIDI port names, the memory prefault
// and zeroed pages.
#include "platform/DebuggerCheck.h"
#include "platform/HardwareMidiOut.h"
#include "platform/MemoryPrefault.h"
#include "platform/MicrophonePermission.h"
#include "platform/ZeroedPages.h"
#include "support/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST (MemoryPrefault, WrittenMemoryKeepsItsContentsAndAnyRangeIsAccepted)
{
    // Unaligned starts and ends, ranges inside one page, empty and null ones:
    // nothing written is lost and nothing outside the range is touched.
    std::vector<unsigned char> bytes (5 * 4096 + 123);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)(i * 31 + 7);
    const auto before = bytes;
    const std::pair<size_t, size_t> ranges[] = { { 0, bytes.size() }, { 1, bytes.size() - 2 }, { 100, 50 }, { 4000, 200 }, { 7, 0 } };
    for (const auto& [offset, length] : ranges)
        prefaultForWriting (bytes.data() + offset, length);
    prefaultForWriting (nullptr, 4096);
    EXPECT_EQ (bytes, before);

    // Fresh memory reads as zeros and takes writes as usual.
    std::vector<float> fresh;
    fresh.reserve (300000);
    prefaultForWriting (fresh.data(), sizeof (float) * fresh.capacity());
    fresh.assign (300000, 0.25f);
    EXPECT_EQ (std::count (fresh.begin(), fresh.end(), 0.25f), 300000);
}

using testing_support::pageSize;
using testing_support::residentPages;

// A block reads as zeros and costs no memory before it is used, however often
// blocks of its size were freed before (reused heap memory would not be zero);
// backing it for writing keeps what was written and backs every page.
TEST (ZeroedPages, ReadsAsZerosAndIsBackedOnlyWhereWrittenOrWhenAsked)
{
    constexpr size_t bytes = 2 * 262144 * sizeof (float);
    for (int round = 0; round < 3; ++round)
    {
        ZeroedPages block (bytes);
        ASSERT_NE (block.data(), nullptr);
        EXPECT_EQ (block.size(), bytes);
        EXPECT_EQ (residentPages (block), 0u) << "round " << round;
        auto* samples = static_cast<float*> (block.data());
        const auto count = bytes / sizeof (float);
        EXPECT_EQ ((size_t)std::count (samples, samples + count, 0.0f), count) << "round " << round;
        // Written as a buffer would be, to be found again by the next round.
        std::fill (samples, samples + count / 2, 0.5f);
        EXPECT_GE (residentPages (block), bytes / 2 / pageSize());
    }

    ZeroedPages block (bytes);
    auto* samples = static_cast<float*> (block.data());
    samples[12345] = 0.75f;
    block.backForWriting();
    EXPECT_EQ (residentPages (block), bytes / pageSize());
    EXPECT_EQ (samples[12345], 0.75f);
    EXPECT_EQ (std::count (samples, samples + bytes / sizeof (float), 0.0f), (std::ptrdiff_t)(bytes / sizeof (float) - 1));

    ZeroedPages empty (0);
    empty.backForWriting();
    EXPECT_EQ (empty.size(), 0u);
}
