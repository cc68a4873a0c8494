// The real program started on a settings folder whose keyboard preset library
// holds one object of 160,000 members (2.5 MB): JUCE's parser took some 40 s
// over it, with the window not yet painted. The window comes about as soon as
// on a fresh folder, its message thread answers a close request at once, and
// the library is kept beside.
#include "LaunchSupport.h"

#include "liveplay/KeyboardPresetLibrary.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using Clock = std::chrono::steady_clock;

struct StartTimes
{
    double shown = 0;  // from the start until the window is placed
    double closed = 0; // from then until the program ended on a close request
};

std::optional<StartTimes> timedStart (const juce::File& home)
{
    const auto started = Clock::now();
    Clock::time_point shownAt;
    if (! launch_support::runAndClose (home, [&shownAt] (unsigned long) { shownAt = Clock::now(); }))
        return std::nullopt;
    return StartTimes { std::chrono::duration<double> (shownAt - started).count(),
                        std::chrono::duration<double> (Clock::now() - shownAt).count() };
}
} // namespace

TEST (KeyboardLibraryStartup, ALibraryOfManyMembersHoldsNeitherTheWindowNorItsThread)
{
    const auto fresh = timedStart (testing_support::makeTempFolder ("library-start-fresh"));
    ASSERT_TRUE (fresh.has_value());
    std::cout << "a fresh folder: window after " << fresh->shown << " s, closed " << fresh->closed << " s later\n";

    const auto home = testing_support::makeTempFolder ("library-start");
    const auto data = home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (data.createDirectory());
    juce::MemoryOutputStream text;
    text << "{\"formatVersion\": 2, \"items\": [{\"name\": \"Mine\"}]";
    for (int i = 0; i < 160000; ++i)
        text << ", \"m" << (1000000 + i) << "\": 1";
    text << "}";
    ASSERT_TRUE (data.getChildFile (keyboardPresetLibraryFileName).replaceWithData (text.getData(), text.getDataSize()));

    const auto times = timedStart (home);
    ASSERT_TRUE (times.has_value());
    std::cout << "160,000 members: window after " << times->shown << " s, closed " << times->closed << " s later\n";
    // A busy machine slows every start alike; the library cost tens of seconds of its own.
    EXPECT_LT (times->shown, std::max (10.0, 3 * fresh->shown));
    EXPECT_LT (times->closed, std::max (3.0, 3 * fresh->closed));

    juce::MemoryBlock kept;
    ASSERT_TRUE (data.getChildFile (keyboardPresetLibraryBackupName).loadFileAsData (kept));
    EXPECT_TRUE (kept == juce::MemoryBlock (text.getData(), text.getDataSize())) << "the library was not kept beside";
}
