/*
 * Finds the folders and display a test works with, and checks whether a read gets stuck on a FIFO
 * that has no writer. HOME and DISPLAY are looked up on each call, so a later change to them shows
 * at once.
 */
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace testing_support
{
juce::File testHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File makeTempFolder (const juce::String& prefix)
{
    // Creating the folder right away makes the next call with this prefix pick another name.
    auto folder = testHome().getChildFile ("tmp").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

juce::String testDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
}

juce::File sourceDir()
{
    return juce::File (BRINDLEX_SOURCE_DIR);
}

juce::File binaryDir()
{
    return juce::File (BRINDLEX_BINARY_DIR);
}

bool returnsWithoutWaitingOnFifo (const juce::File& file, const std::function<void()>& read,
                                  std::chrono::milliseconds patience)
{
    if (::mkfifo (file.getFullPathName().toRawUTF8(), 0600) != 0)
        return false;

    std::atomic<bool> done { false };
    std::thread reader ([&]
    {
        read();
        done = true;
    });

    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (! done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // Taken before the loop below, which sets done even for a stalled read.
    const bool returned = done;

    // A reader stuck opening the FIFO is let through, then reads its end.
    while (! done)
    {
        // With O_NONBLOCK the open fails at once while nobody is reading, so this loop cannot get
        // stuck itself.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    reader.join();
    return returned;
}
} // namespace testing_support
