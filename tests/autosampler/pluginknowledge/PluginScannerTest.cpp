// The scanner runs each bundle in its own child of a stand-in scan program
// whose bundle file says what to do: results are read, failures become
// placeholders with their reason, and no child, result file or descriptor
// is left behind.
#include "ScanTestFixture.h"
#include "autosampler/pluginknowledge/PluginScanner.h"

#include <chrono>
#include <thread>
#include <unistd.h>

namespace
{
// Adds a scanner with a hand-driven clock to the shared scan folder and stores. The scanner is the
// last member, so it is destroyed first, while the clock its callback reads and the base's targets
// still exist.
struct ScannerFixture : ScanFixture
{
    explicit ScannerFixture (juce::File program = juce::File (BRINDLEX_FAKE_PLUGIN_SCAN))
    {
        PluginScannerSettings settings;
        settings.program = std::move (program);
        // The lambda captures this, so the scanner is tied to the fixture's address. Time stands
        // still unless a test sets clock, which keeps a slow machine from causing a scan timeout
        // by accident.
        settings.clockMs = [this] { return clock; };
        scanner = std::make_unique<PluginScanner> (targets, settings);
    }

    // A fake bundle: a file whose lines the stand-in program acts out.
    juce::File fakeBundle (const juce::String& name, const juce::String& commands) const
    {
        // The bundle is a plain file rather than a folder, and its text is the script for the
        // child, for example "exit 3".
        const auto file = bundle (name, false);
        file.replaceWithText (commands);
        return file;
    }

    // Ticks until the queue ends (or the patience runs out).
    bool runToEnd (double seconds = 60.0)
    {
        // The patience is measured in real time because the scanner's own clock does not move in
        // this loop. A child that hangs would otherwise keep it going without end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (scanner->isScanning() && std::chrono::steady_clock::now() < deadline)
        {
            // The queue moves on only when tick is called, so the short sleep below merely gives
            // the child time to work between polls.
            scanner->tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return ! scanner->isScanning();
    }

    juce::String reasonOf (const juce::String& instrumentName) const
    {
        // Goes from the listed name to its description and then to the store. The marker text
        // keeps "not in the list" apart from an empty reason when a check fails.
        const auto d = find (instruments, instrumentName);
        return d ? stores.stability.getPluginStabilityReason (*d) : juce::String ("<not listed>");
    }

    juce::int64 clock = 0;
    std::unique_ptr<PluginScanner> scanner;
};

// Script for a successful instrument scan. It ends in a line break so that a test can append more
// commands, such as "commit\nsleep 60000", or put others in front.
juce::String resultCommandsInPluginScanner (const juce::String& name, int uniqueId)
{
    return "write status=ok\nwrite instrument=true\nwrite name=" + name + "\nwrite format=VST3\nwrite uniqueId="
           + juce::String (uniqueId) + "\nwrite numOutputs=2\nwrite preflight=ok\n";
}

// Good only for comparing two calls: the walk holds the directory itself open while it counts,
// which affects both totals alike.
int countDescriptors()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*",
                                                            juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        juce::ignoreUnused (entry);
        ++count;
    }
    return count;
}

// Children of this process that still exist, zombies included.
juce::StringArray ourChildren()
{
    // A child that has exited but was not waited for keeps its /proc entry, so a missing reap
    // shows up here with the state Z.
    juce::StringArray children;
    const auto self = juce::String (getpid());
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // Folders in /proc that are not processes have no such file. The text is then empty, there
        // are no fields, and the size check below passes over them.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // pid (comm) state ppid ...: the fields after the last ")".
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        // With "42 (a) b) Z 7 ..." the text after the last bracket is "Z 7 ...", so field 0 is the
        // state and field 1 the parent. Cutting at the first bracket would go wrong for a program
        // name that contains one.
        if (fields.size() > 1 && fields[1] == self)
            children.add (entry.getFile().getFileName() + " " + fields[0]);
    }
    return children;
}

juce::StringArray scannerResultFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "plugin-scan-result-*"))
        names.add (f.getFileName());
    return names;
}
} // namespace

// Each case gets its own fixture, so no list entry or stability reason carries over. The bundle is
// always Case.vst3, and a failed scan is therefore expected under the placeholder name "Case".
TEST (PluginScanner, EachKindOfChildEndsAsItShould)
{
    struct Case
    {
        const char* label;
        juce::String commands;
        juce::String expectedInstrument; // name listed
        // The exit code becomes the reason only when a result was committed: "exit 3" after a
        // failed result gives exit-3, while "exit 3" alone gives no-scan-output.
        juce::String reason;             // its stability reason
        // A death by signal is reported as 128 plus the signal number: 128 + 11 = 139 for the
        // crashes and 128 + 9 = 137 for the SIGKILL.
        int exitCode;
    } const cases[] = {
        { "result", resultCommandsInPluginScanner ("Fake Synth", 11), "Fake Synth", "instrument-or-non-effect", 0 },
        { "exit 3, failure without a reason", "write status=fail\ncommit\nexit 3", "Case", "exit-3", 3 },
        { "exit 3 without a result", "exit 3", "Case", "no-scan-output", 3 },
        { "crash under the handler", "crash-handled", "Case", "plugin-crash-signal-11", 139 },
        { "crash without a handler", "crash", "Case", "no-scan-output", 139 },
        { "fail, then SIGKILL", "write status=fail\ncommit\nkill", "Case", "exit-137", 137 },
        { "floods both streams", "flood 1048576\n" + resultCommandsInPluginScanner ("Loud Synth", 12), "Loud Synth", "instrument-or-non-effect", 0 },
        { "exits 0 without a result", "exit 0", "Case", "no-scan-output", 0 },
    };
    for (const auto& c : cases)
    {
        ScannerFixture f;
        const auto bundle = f.fakeBundle ("Case.vst3", c.commands);
        ASSERT_TRUE (f.scanner->startQueue ({ bundle }, false, true, true)) << c.label;
        EXPECT_TRUE (f.scanner->isChildRunning()) << c.label;
        ASSERT_TRUE (f.runToEnd()) << c.label;
        EXPECT_EQ (f.scanner->getLastExitCode(), c.exitCode) << c.label;
        ASSERT_TRUE (ScanFixture::find (f.instruments, c.expectedInstrument).has_value()) << c.label;
        // Read straight from the map under the bundle's full path, so this also fixes the key that
        // a scan writes to, for real results and placeholders alike.
        EXPECT_EQ (f.stores.stability.pluginStabilityReasons[bundle.getFullPathName()], c.reason) << c.label;
        EXPECT_TRUE (scannerResultFilesIn (f.folder).isEmpty()) << c.label;
        EXPECT_FALSE (f.scanner->getStateFile().exists()) << c.label;
    }
}

TEST (PluginScanner, TimesOutJustPastTheLimitAndDeletesTheResult)
{
    // The result names the instrument "Sleepy", as the placeholder would. Only the reason checked
    // at the end shows that the committed result was not used.
    ScannerFixture f;
    const auto bundle = f.fakeBundle ("Sleepy.vst3", resultCommandsInPluginScanner ("Sleepy", 3) + "commit\nsleep 60000");
    ASSERT_TRUE (f.scanner->startQueue ({ bundle }, false, true, true));
    const auto pid = f.scanner->getChildProcessId();
    // The child writes its result and then sleeps.
    const auto result = f.scanner->getResultFile();
    // Waits up to 2000 * 5 ms = 10 s of real time without ticking, so the scanner's clock stays at
    // 0 and the timeout cannot start early.
    for (int i = 0; i < 2000 && ! result.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_TRUE (result.existsAsFile());

    f.clock = 1000;
    f.scanner->tick();
    EXPECT_EQ (f.scanner->progressText, "Scan 1/1: Sleepy.vst3 (1.0s)");
    // The limit itself is still allowed: at 15000 ms the child runs on, and one millisecond later
    // the same tick call ends it.
    f.clock = 15000;
    f.scanner->tick();
    EXPECT_TRUE (f.scanner->isChildRunning());
    f.clock = 15001;
    f.scanner->tick();
    EXPECT_FALSE (f.scanner->isScanning());
    // The /proc entry disappears only after the child has been reaped, so this proves more than
    // that it was killed.
    EXPECT_FALSE (juce::File ("/proc/" + juce::String (pid)).exists());
    EXPECT_FALSE (result.exists());
    EXPECT_EQ (f.reasonOf ("Sleepy"), "sandbox-timeout");
    EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP: 1 of 1 bundles could not be scanned.");
}

TEST (PluginScanner, AProgramThatCannotStartListsEveryBundleInOneCall)
{
    ScannerFixture f (juce::File ("/nonexistent/BrindlexPluginScan"));
    const auto first = f.fakeBundle ("First.vst3", "exit 0");
    const auto second = f.fakeBundle ("Second.vst3", "exit 0");
    // The call succeeds although no child can start. Both bundles fail within it, which takes the
    // queue index to 2 and leaves the progress text of the last one.
    ASSERT_TRUE (f.scanner->startQueue ({ first, second }, false, true, true));
    EXPECT_FALSE (f.scanner->isChildRunning());
    EXPECT_EQ (f.scanner->getQueueIndex(), 2);
    EXPECT_EQ (f.reasonOf ("First"), "sandbox-start-failed");
    EXPECT_EQ (f.reasonOf ("Second"), "sandbox-start-failed");
    EXPECT_EQ (f.scanner->progressText, "Sandbox could not start for Second.vst3 - listed anyway; try Load or rescan.");
    // The summary is looked at after one more tick, the step in which a test expects the queue to
    // finish.
    f.scanner->tick();
    EXPECT_FALSE (f.scanner->isScanning());
    EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP: 2 of 2 bundles could not be scanned.");
}

TEST (PluginScanner, SkipKillsTheChildAndListsTheBundle)
{
    ScannerFixture f;
    const auto stuck = f.fakeBundle ("Stuck.vst3", "sleep 60000");
    const auto next = f.fakeBundle ("Next.vst3", resultCommandsInPluginScanner ("Next", 5));
    ASSERT_TRUE (f.scanner->startQueue ({ stuck, next }, false, true, true));
    EXPECT_TRUE (f.scanner->skipVisible && f.scanner->skipEnabled);
    const auto pid = f.scanner->getChildProcessId();
    EXPECT_TRUE (f.scanner->skip());
    // No tick happens in between, so skip itself has to kill the child and wait for it before it
    // returns.
    EXPECT_FALSE (juce::File ("/proc/" + juce::String (pid)).exists());
    EXPECT_FALSE (f.scanner->skipEnabled);
    EXPECT_EQ (f.scanner->progressText,
               "Skipped scan for this plugin - it stays in the list; use Hide Plugins if you want it removed from the list.");
    EXPECT_EQ (f.reasonOf ("Stuck"), "manually-skipped-scan");
    // The first child is gone and the next bundle has not been started yet, so there is nothing to
    // skip. The ticks in runToEnd go on to Next.vst3.
    EXPECT_FALSE (f.scanner->skip());
    ASSERT_TRUE (f.runToEnd());
    EXPECT_TRUE (ScanFixture::find (f.instruments, "Next").has_value());
    EXPECT_FALSE (f.scanner->skipVisible);

    // "Skip" just after the child ended changes nothing: its result is read.
    ASSERT_TRUE (f.scanner->startQueue ({ f.fakeBundle ("Quick.vst3", resultCommandsInPluginScanner ("Quick", 6)) }, false, true, true));
    // State Z means that the child has ended but has not been reaped. Without this wait, skip
    // could meet a running child and really skip it.
    const auto proc = juce::File ("/proc/" + juce::String (f.scanner->getChildProcessId()) + "/stat");
    for (int i = 0; i < 2000 && ! proc.loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z"); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_FALSE (f.scanner->skip());
    ASSERT_TRUE (f.runToEnd());
    EXPECT_EQ (f.reasonOf ("Quick"), "instrument-or-non-effect");
    // The count belongs to one queue: the skipped bundle of the earlier queue does not spoil this
    // message.
    EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP successfully.");
}

TEST (PluginScanner, ResultFileNamesHaveNoLeadingZeros)
{
    // The number is written in lower-case hex. Zero still gets one digit, and 0x00abcdef loses its
    // two leading zeros.
    EXPECT_EQ (scanResultFileName (0), "plugin-scan-result-0.txt");
    EXPECT_EQ (scanResultFileName (0xffff), "plugin-scan-result-ffff.txt");
    EXPECT_EQ (scanResultFileName (0x00abcdefu), "plugin-scan-result-abcdef.txt");
    EXPECT_EQ (scanResultFileName (0xffffffffu), "plugin-scan-result-ffffffff.txt");
}

TEST (PluginScanner, TheEndOfAQueueSavesAndSaysWhetherAllWentWell)
{
    ScannerFixture f;
    int ended = 0;
    f.scanner->onQueueEnded = [&] { ++ended; };
    ASSERT_TRUE (f.scanner->startQueue ({ f.fakeBundle ("Good.vst3", resultCommandsInPluginScanner ("Good", 1)) }, false, true, false));
    // A refused call must leave the running queue alone: below, Good is still scanned and
    // onQueueEnded has run exactly once.
    EXPECT_FALSE (f.scanner->startQueue ({}, false, true, true));
    ASSERT_TRUE (f.runToEnd());
    EXPECT_EQ (ended, 1);
    EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP successfully.");
    EXPECT_EQ (f.scanner->progressText, "Plugin scan complete: 1 instruments, 0 FX (0 warn) from 1 candidates.");
    // The last argument of startQueue was false, which shows up here as FX not included. The flags
    // are checked in memory and then in the saved file.
    EXPECT_TRUE (f.flags.pluginScanLastIncludedInstruments);
    EXPECT_FALSE (f.flags.pluginScanLastIncludedFx);
    EXPECT_TRUE (f.stores.hostFlagsFile.loadFileAsString().contains ("pluginScanLastIncludedInstruments=\"1\""));
    EXPECT_TRUE (f.stores.instrumentCacheFile.loadFileAsString().contains ("Good"));
    EXPECT_TRUE (f.stores.stability.file().existsAsFile());
}

TEST (PluginScanner, AHundredMixedBundlesLeaveNothingBehind)
{
    // Taken before the fixture exists and compared after the inner block closes, so anything the
    // fixture or scanner keeps open counts as a leak.
    const auto descriptorsBefore = countDescriptors();
    {
        ScannerFixture f;
        juce::Array<juce::File> queue;
        const char* const kinds[] = { "exit 3", "crash-handled", "crash", "write status=fail\ncommit\nkill", "flood 100000\nexit 2" };
        for (int i = 0; i < 100; ++i)
        {
            const auto name = "Bundle" + juce::String (i).paddedLeft ('0', 3);
            // Even numbers succeed and odd ones fail, 50 each. For odd i the kind is (i / 2) % 5,
            // so 1, 3, 5, 7, 9 take kinds 0 to 4 and 11 starts again at 0; each kind comes up ten
            // times.
            queue.add (f.fakeBundle (name + ".vst3", i % 2 == 0 ? resultCommandsInPluginScanner ("Fake" + juce::String (i), 1000 + i)
                                                               : juce::String (kinds[(i / 2) % 5])));
        }
        ASSERT_TRUE (f.scanner->startQueue (queue, false, true, true));
        ASSERT_TRUE (f.runToEnd (120.0));
        // Each bundle ended once: one instrument or placeholder apiece.
        EXPECT_EQ (f.instruments.getNumTypes(), 100);
        EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP: 50 of 100 bundles could not be scanned.");
        EXPECT_TRUE (scannerResultFilesIn (f.folder).isEmpty());

        // Destroying the scanner mid-child kills and reaps it.
        ASSERT_TRUE (f.scanner->startQueue ({ f.fakeBundle ("Asleep.vst3", "sleep 60000") }, false, true, true));
        // Exactly one child: the sleeping one. A child left over from the hundred before would
        // raise the count.
        EXPECT_EQ (ourChildren().size(), 1);
        f.scanner.reset();
    }
    EXPECT_TRUE (ourChildren().isEmpty()) << ourChildren().joinIntoString (", ");
    EXPECT_EQ (countDescriptors(), descriptorsBefore);
}

TEST (PluginScanner, TheScanProgramIsTheOneBesideTheExecutableElseTheExecutable)
{
    const auto folder = testing_support::makeTempFolder ("scanlookup");
    const auto executable = folder.getChildFile ("app").getChildFile ("Brindlex");
    ASSERT_TRUE (executable.create());
    const auto helper = executable.getSiblingFile ("BrindlexPluginScan");

    EXPECT_EQ (locatePluginScanHelperBeside (executable), executable);
    // A folder with the helper's name must not be chosen, so the lookup has to ask for a file and
    // not just for something that exists.
    ASSERT_TRUE (helper.createDirectory());
    EXPECT_EQ (locatePluginScanHelperBeside (executable), executable);
    ASSERT_TRUE (helper.deleteRecursively() && helper.create());
    EXPECT_EQ (locatePluginScanHelperBeside (executable), helper);
}
