// A child process saves a session and exports into a folder and a ZIP, as the
// editor does, and is killed (SIGKILL) at several points of those writes. The
// earlier session and exports stay whole, and the next start of the real
// program removes every work file the kills left behind.
#include "LaunchSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// The helper with the program's HOME, settings folder and temporary folder.
class Helper
{
public:
    Helper (const juce::File& home, const juce::File& temporary, const juce::StringArray& args)
        : pid (launch_support::spawnProgram (BRINDLEX_WRITE_SAFETY_HELPER, args,
                                             { "HOME=" + home.getFullPathName(),
                                               "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                               "TMPDIR=" + temporary.getFullPathName(),
                                               "PATH=/usr/bin:/bin" },
                                             home.getChildFile ("helper-stderr.txt")))
    {
    }

    ~Helper() { kill(); }

    // The exit status (128 + signal for a killed one).
    int kill (int signal = SIGKILL)
    {
        if (pid <= 0)
            return status;
        ::kill (pid, signal);
        return wait();
    }

    int wait()
    {
        if (pid <= 0)
            return status;
        int raw = 0;
        waitpid (pid, &raw, 0);
        pid = -1;
        status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
        return status;
    }

    bool running() const
    {
        return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0;
    }

private:
    pid_t pid = -1;
    int status = -1;
};

juce::StringArray entriesStartingWith (const juce::File& folder, const juce::String& prefix)
{
    juce::StringArray names;
    if (DIR* dir = opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = readdir (dir))
            if (juce::String name (entry->d_name); name != "." && name != ".." && name.startsWith (prefix))
                names.add (name);
        closedir (dir);
    }
    return names;
}

// Every file under root, by relative path, hidden ones included.
std::map<juce::String, juce::MemoryBlock> filesUnder (const juce::File& root)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto name = entry.getFile().getRelativePathFrom (root);
        if (entry.isDirectory())
            files[name + "/"];
        else
            entry.getFile().loadFileAsData (files[name]);
    }
    return files;
}

// A ZIP that opens and whose entries all read whole.
int readableEntries (const juce::File& archive)
{
    juce::ZipFile zip (archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return -1;
        juce::MemoryBlock bytes;
        if (in->readIntoMemoryBlock (bytes) != (size_t) zip.getEntry (i)->uncompressedSize)
            return -1;
    }
    return zip.getNumEntries();
}

// The session and the ZIP are the earlier bytes, or (when a kill came after
// the rename) a whole new archive with the same entries; the folder export
// renders the same bytes every time, so each of its files is the earlier one.
void expectEarlierFilesWhole (const std::map<juce::String, juce::MemoryBlock>& earlier, const juce::File& user,
                              bool folderToo, const juce::String& when)
{
    for (const auto& [name, bytes] : earlier)
    {
        const auto file = user.getChildFile (name);
        const bool archive = name == "Set.brindlex" || name == "Pad.zip";
        if (! archive && ! folderToo)
            continue;
        if (name.endsWith ("/"))
        {
            EXPECT_TRUE (file.isDirectory()) << name << " " << when;
            continue;
        }
        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now)) << name << " is gone " << when;
        if (now == bytes)
            continue;
        EXPECT_TRUE (archive) << name << " changed " << when;
        if (archive)
        {
            const auto before = user.getChildFile (".earlier-" + name);
            before.replaceWithData (bytes.getData(), bytes.getSize());
            EXPECT_EQ (readableEntries (file), readableEntries (before)) << name << " is not whole " << when;
            before.deleteFile();
        }
    }
}
} // namespace

TEST (WriteSafety, KilledSavesAndExportsLeaveNothingTheNextStartKeeps)
{
    const auto home = testing_support::makeTempFolder ("kill-home");
    const auto temporary = home.getChildFile ("tmp");
    const auto user = home.getChildFile ("user");
    ASSERT_TRUE (temporary.createDirectory());
    ASSERT_TRUE (user.createDirectory());
    const auto records = home.getChildFile (".config/Brindlex/work-records");
    const auto session = user.getChildFile ("Set.brindlex");
    const auto folder = user.getChildFile ("Pad");
    const auto zip = user.getChildFile ("Pad.zip");
    const juce::StringArray args { records.getFullPathName(), session.getFullPathName(), folder.getFullPathName(),
                                   zip.getFullPathName() };

    // The earlier files.
    {
        auto once = args;
        once.add ("once");
        Helper helper (home, temporary, once);
        ASSERT_EQ (helper.wait(), 0) << home.getChildFile ("helper-stderr.txt").loadFileAsString();
    }
    const auto earlier = filesUnder (user);
    ASSERT_EQ (readableEntries (session), 7);
    ASSERT_EQ (readableEntries (zip), 7);

    struct KillPoint
    {
        const char* what;
        juce::File place;
        const char* prefix;
    };
    const KillPoint points[] = {
        { "while the session's audio is written to its work folder", temporary, "brindlex-session-write-" },
        { "while the session archive is written beside the session", user, ".Set.brindlex." },
        { "while the export's temporary WAVs are written", temporary, "brindlex_export_" },
        { "while the folder export is staged in the export folder", folder, ".brindlex-export-" },
        { "while the ZIP is written beside the earlier one", user, ".Pad.zip." },
    };

    auto loop = args;
    loop.add ("loop");
    for (const auto& point : points)
    {
        Helper helper (home, temporary, loop);
        bool seen = false;
        for (const auto deadline = Clock::now() + std::chrono::seconds (60); ! seen && Clock::now() < deadline;)
        {
            seen = ! entriesStartingWith (point.place, point.prefix).isEmpty();
            if (! seen)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        EXPECT_EQ (helper.kill(), 128 + SIGKILL) << point.what << ": "
                                                 << home.getChildFile ("helper-stderr.txt").loadFileAsString();
        EXPECT_TRUE (seen) << point.what << " never happened";
        expectEarlierFilesWhole (earlier, user, false, point.what);
    }

    // The kills did leave work files behind.
    int left = 0;
    for (const auto& point : points)
        left += entriesStartingWith (point.place, point.prefix).size();
    EXPECT_GT (left, 0);
    EXPECT_FALSE (entriesStartingWith (records, "").isEmpty());

    // The next start of the real program, on the same home and temporary folder.
    ASSERT_TRUE (launch_support::runAndClose (home, {}, { "TMPDIR=" + temporary.getFullPathName() }).has_value());

    for (const auto& point : points)
        EXPECT_TRUE (entriesStartingWith (point.place, point.prefix).isEmpty()) << point.what;
    EXPECT_EQ (entriesStartingWith (temporary, "brindlex").joinIntoString (", "), "");
    EXPECT_EQ (entriesStartingWith (user, ".").joinIntoString (", "), "");
    EXPECT_EQ (entriesStartingWith (folder, ".").joinIntoString (", "), "");
    EXPECT_EQ (entriesStartingWith (records, "").joinIntoString (", "), "");
    expectEarlierFilesWhole (earlier, user, true, "after the next start");
    auto names = filesUnder (user);
    EXPECT_EQ (names.size(), earlier.size());
    for (const auto& [name, bytes] : earlier)
        EXPECT_EQ (names.count (name), 1u) << name;
}
