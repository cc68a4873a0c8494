// The real program started on settings folders holding files that once held
// the start: a damaged work record hung it for good, a large damaged list
// held the window back for many seconds. Each start shows the window within
// 2 s of a fresh folder's start, which is measured first, and its message
// thread answers at once: a close request is carried out straight away.
#include "LaunchSupport.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

std::string randomBytes (size_t size, int seed)
{
    juce::Random random (seed);
    std::string bytes (size, '\0');
    for (auto& b : bytes)
        b = (char) random.nextInt (256);
    return bytes;
}

// Lines of 1 to 120 printable characters, as a list of that size at most holds.
std::string randomTextLines (size_t size, int seed)
{
    juce::Random random (seed);
    std::string text;
    text.reserve (size);
    while (text.size() < size)
    {
        for (int i = random.nextInt ({ 1, 121 }); --i >= 0;)
            text += (char) random.nextInt ({ 32, 127 });
        text += '\n';
    }
    text.resize (size);
    return text;
}

std::string bytesIn (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

struct DamagedFolder
{
    const char* name;
    // Writes the damaged file (and whatever goes with it) into the data folder
    // and returns its path there.
    std::function<juce::File (const juce::File& data)> prepare;
    // How the start left that file; empty when nothing is asked of it.
    std::function<void (const juce::File& file, const std::string& bytes)> check;
};

juce::File writeFile (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

// The damaged file was set aside whole (the program may have started a new
// one in its place).
void keptBeside (const juce::File& file, const std::string& bytes)
{
    EXPECT_TRUE (bytesIn (file.getSiblingFile (file.getFileName() + ".bak")) == bytes) << "not kept beside";
}

// A list larger than any real one: set aside whole, and the diagnostics log
// says so as the store writes it.
void listKeptBesideAndLogged (const juce::File& file, const std::string& bytes)
{
    keptBeside (file, bytes);
    const auto home = file.getParentDirectory().getParentDirectory().getParentDirectory();
    const auto log = home.getChildFile (".local/state/Brindlex/plugin-host-diagnostics.log").loadFileAsString();
    EXPECT_TRUE (log.contains (file.getFullPathName() + " could not be read (larger than 4 MB): kept as " + file.getFileName()
                               + ".bak beside it; the store starts empty."))
        << log;
}

std::vector<DamagedFolder> damagedFolders()
{
    const auto recordName = juce::Uuid().toString() + ".record";
    return {
        { "a work record of a broken character before two slashes", [recordName] (const juce::File& data)
          { return writeFile (data.getChildFile ("work-records").getChildFile (recordName), std::string ("\xca//\0", 4)); },
          keptBeside },
        { "a quarantine list of 40 MB of random bytes", [] (const juce::File& data)
          { return writeFile (data.getChildFile ("plugin-quarantine.txt"), randomBytes (40 << 20, 1)); },
          listKeptBesideAndLogged },
        { "a quarantine list one byte over the cap", [] (const juce::File& data)
          { return writeFile (data.getChildFile ("plugin-quarantine.txt"), randomBytes ((size_t) (4 << 20) + 1, 4)); },
          listKeptBesideAndLogged },
        // Under the cap: read, in time that grows with its size alone.
        { "a quarantine list just under the cap of random bytes", [] (const juce::File& data)
          { return writeFile (data.getChildFile ("plugin-quarantine.txt"), randomBytes ((4 << 20) - 1, 2)); },
          {} },
        // Every line an entry: the most a list under the cap makes the start read.
        { "a quarantine list just under the cap of random text lines", [] (const juce::File& data)
          { return writeFile (data.getChildFile ("plugin-quarantine.txt"), randomTextLines ((4 << 20) - 1, 5)); },
          {} },
        { "a stability store of 40 MB of random bytes", [] (const juce::File& data)
          { return writeFile (data.getChildFile ("plugin-stability.xml"), randomBytes (40 << 20, 3)); },
          keptBeside },
        { "a stability store with an instruction in its content", [] (const juce::File& data)
          { return writeFile (data.getChildFile ("plugin-stability.xml"), "<PLUGIN_STABILITY><?\?>x"); },
          keptBeside },
        { "settings nested 100,000 deep", [] (const juce::File& data)
          {
              std::string text = "<PROPERTIES>";
              for (int i = 0; i < 100000; ++i)
                  text += "<a>";
              return writeFile (data.getChildFile ("Brindlex.settings"), text);
          },
          keptBeside },
        // One object of 160,000 members (2.5 MB): the JSON parser took some 40 s over it.
        { "a keyboard preset library of 160,000 members", [] (const juce::File& data)
          {
              std::string text = "{\"formatVersion\": 2, \"items\": [{\"name\": \"Mine\"}]";
              for (int i = 0; i < 160000; ++i)
                  text.append (", \"m").append (std::to_string (1000000 + i)).append ("\": 1");
              return writeFile (data.getChildFile ("keyboard-presets.json"), text + "}");
          },
          keptBeside },
    };
}

struct StartTimes
{
    double shown = 0;  // from the start until the window is on the screen
    double closed = 0; // from the first close request until the program ended
    juce::Rectangle<int> bounds;
};

// Starts the program on home, waits for its window and asks it to close
// (again every second: JUCE may leave an X event queued until the next one
// wakes it), as a user would who clicks the close button at once.
std::optional<StartTimes> startAndClose (const juce::File& home)
{
    const auto errors = home.getChildFile ("stderr.txt");
    const auto started = Clock::now();
    launch_support::AppProcess app (home, {}, errors);
    EXPECT_TRUE (app.started());

    // The peer is mapped small (128 x 128 at the origin) early on, before the
    // window is built and placed: the window counts once it has its size.
    std::optional<unsigned long> window;
    juce::Rectangle<int> bounds;
    while (! window && secondsSince (started) < 90)
    {
        window = launch_support::findViewableWindowOf (app.processId(), "Brindlex");
        if (window)
            bounds = launch_support::windowBoundsOnScreen (*window);
        if (window && (bounds.getWidth() < 600 || bounds.getHeight() < 400))
            window.reset();
        if (! window)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    EXPECT_TRUE (window.has_value()) << "the window did not appear: " << errors.loadFileAsString();
    if (! window)
        return std::nullopt;

    StartTimes times;
    times.shown = secondsSince (started);
    times.bounds = bounds;
    const auto asked = Clock::now();
    std::optional<int> status;
    while (! status && secondsSince (asked) < 90)
    {
        launch_support::requestWindowClose (*window);
        status = app.waitForExit (std::chrono::seconds (1));
    }
    EXPECT_EQ (status, std::optional<int> (0)) << errors.loadFileAsString();
    times.closed = secondsSince (asked);
    return times;
}
} // namespace

TEST (DamagedFolderStartup, TheWindowComesAtOnceAndAnswers)
{
    const auto fresh = startAndClose (testing_support::makeTempFolder ("damaged-folder-fresh"));
    ASSERT_TRUE (fresh.has_value());
    std::cout << "a fresh folder: window after " << fresh->shown << " s, closed " << fresh->closed << " s after the request\n";
    // A busy machine slows every start alike: no file may cost the start
    // more than 2 s of its own.
    const auto shownLimit = fresh->shown + 2.0;
    const auto closedLimit = std::max (3.0, 3 * fresh->closed);

    for (const auto& damaged : damagedFolders())
    {
        SCOPED_TRACE (damaged.name);
        const auto home = testing_support::makeTempFolder ("damaged-folder");
        const auto file = damaged.prepare (home.getChildFile (".config/Brindlex"));
        const auto bytes = bytesIn (file);

        const auto times = startAndClose (home);
        if (! times)
            continue; // reported; the other folders are still tried
        std::cout << damaged.name << ": window after " << times->shown << " s (at " << times->bounds.toString() << "), closed "
                  << times->closed << " s after the request\n";
        EXPECT_LT (times->shown, shownLimit);
        EXPECT_LT (times->closed, closedLimit);
        if (damaged.check)
            damaged.check (file, bytes);
        home.deleteRecursively();
    }
}
