// The runtime host client against a scripted stand-in host and against the
// scan program built with a paced fake device, hosting the VST3 test synth.
#include "autosampler/pluginknowledge/PluginHostLog.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Children of this process the system still lists as zombies.
std::vector<int> zombieChildren()
{
    std::vector<int> zombies;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const int pid = entry.getFileName().getIntValue();
        // Names in /proc that are not process numbers parse as 0 and are passed over.
        if (pid <= 0)
            continue;
        // The line reads "pid (command) state parent ...". The command may itself hold spaces and
        // brackets, so the split starts after the last ")": "42 (a (b) c) Z 17" gives "Z" and
        // "17". A process that ended in the meantime yields no fields and is skipped.
        const auto stat = entry.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 1 && fields[1].getIntValue() == (int)getpid() && fields[0] == "Z")
            zombies.push_back (pid);
    }
    return zombies;
}

bool processExists (int pid)
{
    // Signal 0 sends nothing and just asks whether the process exists. A zombie still counts as
    // existing, so false also means reaped. The test for a positive number matters because kill
    // gives 0 and -1 a wider meaning, and -1 is what the client reports without a host.
    return pid > 0 && ::kill (pid, 0) == 0;
}

using testing_support::ScopedEnvironment;

// Turns the message loop on this thread, without which the client's outcomes would not arrive.
// Returns false when the time runs out; with a condition that is never true it simply lets time
// pass.
bool pumpUntil (const std::function<bool()>& condition, double seconds)
{
    return testing_support::pumpMessagesUntil (condition, seconds);
}

class RuntimeHostClientTest : public ::testing::Test
{
protected:
    RuntimeHostClientTest()
    {
        // The client uses a folder it is given only if others cannot write to it, and would
        // otherwise take one of its own. The tests that look into `folder` rely on this.
        chmod (folder.getFullPathName().toRawUTF8(), 0700);
    }

    juce::File folder = testing_support::makeTempFolder ("runtimehost");
    // Declared after the folder and before the client, so the client is destroyed first and can
    // log until its end.
    PluginHostLog log { folder.getChildFile ("diagnostics.log"), juce::File() };

    RuntimeHostClientSettings settings (const juce::File& program)
    {
        RuntimeHostClientSettings s;
        s.program = program;
        s.folder = folder;
        s.log = &log;
        return s;
    }

    // A stand-in host's script, as the "plug-in" it is started for.
    juce::PluginDescription script (const juce::String& lines)
    {
        // A new number for each script, so a later start does not overwrite the file an earlier
        // host was given.
        const auto file = folder.getChildFile ("script" + juce::String (++scripts) + ".txt");
        file.replaceWithText (lines);
        juce::PluginDescription d;
        d.name = "Script";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = file.getFullPathName();
        return d;
    }

    static juce::PluginDescription testSynth()
    {
        juce::PluginDescription d;
        d.name = "Brindlex Test VST3 Synth";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = BRINDLEX_TEST_VST3;
        return d;
    }

    juce::String logged()
    {
        // Lines may still wait in the log's queue; without the flush the file could lack the
        // latest ones.
        log.flush();
        return log.pluginHostDiagnosticsFile.loadFileAsString();
    }

    std::string commandBytes() const
    {
        return client->getCommandFile().loadFileAsString().toStdString();
    }

    // Starts and waits for the outcome.
    std::pair<bool, juce::String> startAndWait (const juce::PluginDescription& d, double seconds = 30.0)
    {
        std::optional<std::pair<bool, juce::String>> outcome;
        juce::String reason;
        if (! client->startRuntimeHost (d, reason, [&] (bool running, const juce::String& why) { outcome = { running, why }; }))
            return { false, reason };
        pumpUntil ([&] { return outcome.has_value(); }, seconds);
        return outcome.value_or (std::pair<bool, juce::String> { false, "no outcome" });
    }

    std::unique_ptr<RuntimeHostClient> client;
    int scripts = 0;
};

// Reads the number of the last command the host reports as taken. The -2 for a missing file or
// line is below any number the tests wait for, so a wait simply goes on.
juce::int64 lastSeqOf (const juce::File& stateFile)
{
    for (const auto& line : juce::StringArray::fromLines (stateFile.loadFileAsString()))
        if (line.startsWith ("lastSeq="))
            return line.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
    return -2;
}

// The note lines of the synth's log, in order: "on 60", "off 60".
std::vector<std::string> noteEvents (const juce::File& pluginLog)
{
    std::vector<std::string> events;
    for (const auto& line : juce::StringArray::fromLines (pluginLog.loadFileAsString()))
    {
        // The third word is the note number; the second is not used. Shorter lines and other kinds
        // of entries are ignored.
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words.size() >= 3 && (words[0] == "note-on" || words[0] == "note-off"))
            events.push_back ((words[0] == "note-on" ? "on " : "off ") + words[2].toStdString());
    }
    return events;
}
// Reports the first difference rather than two long lists.
void expectEvents (const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    // Compares the common part first, so a lost or swapped event is named by its index. The sizes
    // matter only when that part agrees, and then reveal events missing or added at the end.
    for (size_t i = 0; i < std::min (got.size(), expected.size()); ++i)
        if (got[i] != expected[i])
        {
            ADD_FAILURE() << "event " << i << ": " << got[i] << " where " << expected[i] << " was expected";
            return;
        }
    EXPECT_EQ (got.size(), expected.size());
}
} // namespace

TEST_F (RuntimeHostClientTest, StartCasesEndWithTheirReasonAndLeaveNoChildBehind)
{
    const auto notExecutable = folder.getChildFile ("not-executable");
    notExecutable.replaceWithText ("#!/bin/sh\nexit 0\n");
    // The file exists but may not be run, which separates "start-failed" from the "helper-missing"
    // of the two cases above it.
    chmod (notExecutable.getFullPathName().toRawUTF8(), 0644);
    const juce::File fake (BRINDLEX_FAKE_RUNTIME_HOST);

    struct Case
    {
        const char* what;
        juce::File program;
        juce::String identifier; // "script:" + lines, or the identifier itself
        // 120000 is out of reach within the 20 seconds waited below, so a timeout cannot hide
        // another reason. The silent host gets 600 and really runs into it.
        juce::int64 startLimitMs;
        bool running;
        const char* reason;
    };
    const Case cases[] = {
        { "blank identifier", fake, "  ", 120000, false, "missing-file-identifier" },
        { "no program", folder.getChildFile ("missing"), "script:exit 0", 120000, false, "runtime-host-helper-missing" },
        { "program is a folder", folder, "script:exit 0", 120000, false, "runtime-host-helper-missing" },
        { "not executable", notExecutable, "script:exit 0", 120000, false, "runtime-host-start-failed" },
        { "fail with reason", fake, "script:state status=fail|reason=clap-isolated-runtime-not-supported|heartbeatMs=1\nexit 6",
          120000, false, "clap-isolated-runtime-not-supported" },
        { "fail without reason", fake, "script:state status=fail|heartbeatMs=1\nexit 1", 120000, false,
          "runtime-host-failed" },
        { "fail, host still alive", fake, "script:state status=fail|reason=no-types-found|heartbeatMs=1\nhang", 120000,
          false, "no-types-found" },
        { "dies before reporting", fake, "script:state status=starting|heartbeatMs=1\nsleep 100\nexit 3", 120000, false,
          "runtime-host-exited" },
        { "silent past the limit", fake, "script:hang", 600, false, "runtime-host-timeout" },
        { "runs", fake, "script:sleep 200\nbeat 100", 120000, true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto s = settings (c.program);
        s.startLimitMs = c.startLimitMs;
        client = std::make_unique<RuntimeHostClient> (s);
        // The prefix "script:" is seven characters long; what follows goes into a script file
        // whose path becomes the identifier.
        auto d = c.identifier.startsWith ("script:") ? script (c.identifier.substring (7)) : juce::PluginDescription();
        if (! c.identifier.startsWith ("script:"))
            d.fileOrIdentifier = c.identifier;

        // Stays -1 when the start is refused, and processExists answers false for it, so the
        // checks at the end hold for those cases as well.
        int pid = -1;
        std::optional<std::pair<bool, juce::String>> outcome;
        juce::String reason;
        // True means merely that the start is under way. The state is then 1, it becomes 2 once
        // the host runs, and 0 stands for no host.
        if (client->startRuntimeHost (d, reason, [&] (bool running, const juce::String& why) { outcome = { running, why }; }))
        {
            pid = client->getProcessId();
            EXPECT_GT (pid, 0);
            EXPECT_EQ (client->getRuntimeHostState(), 1);
            ASSERT_TRUE (pumpUntil ([&] { return outcome.has_value(); }, 20.0));
        }
        else
        {
            outcome = { false, reason };
            EXPECT_EQ (client->getProcessId(), -1);
        }
        EXPECT_EQ (outcome->first, c.running);
        EXPECT_EQ (outcome->second, c.reason);
        EXPECT_EQ (client->getRuntimeHostState(), c.running ? 2 : 0);
        EXPECT_EQ (client->pluginProcessingEnabled.load(), c.running);
        // The plug-in key and the processing flag follow the running state; a failed start must
        // leave neither behind.
        EXPECT_EQ (client->getRuntimeHostPluginKey().isNotEmpty(), c.running);
        if (! c.running)
        {
            // Checked as soon as the outcome is known and before the client goes, so the
            // destructor cannot do the cleaning up unnoticed. This matters most for the host that
            // reports a failure and then hangs.
            EXPECT_FALSE (processExists (pid)) << "the host is killed and reaped";
        }
        // Ends the one host that runs; the destructor has to reap it too.
        client.reset();
        EXPECT_FALSE (processExists (pid));
        EXPECT_TRUE (zombieChildren().empty());
    }
}

TEST_F (RuntimeHostClientTest, StartingLeavesTheMessageThreadFreeAndAnUnloadOrNewLoadEndsIt)
{
    client = std::make_unique<RuntimeHostClient> (settings (juce::File (BRINDLEX_FAKE_RUNTIME_HOST)));
    // Reports "starting" and then sleeps for three seconds, which leaves time to act while the
    // start is unfinished.
    const auto slow = script ("state status=starting|heartbeatMs=1\nsleep 3000\nbeat 100");
    bool finished = false;
    juce::String reason;
    ASSERT_TRUE (client->startRuntimeHost (slow, reason, [&] (bool, const juce::String&) { finished = true; }));
    const auto first = client->getProcessId();

    bool posted = false;
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    // A message posted now is delivered only if the loop turns. Half a second is far below the
    // script's three, so a start that blocked until the host was ready would fail here.
    juce::MessageManager::callAsync ([&] { posted = true; });
    ASSERT_TRUE (pumpUntil ([&] { return posted; }, 2.0));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - startedAt, 500.0);
    EXPECT_EQ (client->getRuntimeHostState(), 1);

    // A new load ends the start under way.
    ASSERT_TRUE (client->startRuntimeHost (slow, reason, [&] (bool, const juce::String&) { finished = true; }));
    // Checked directly after the call, with no pumping in between: the old host is gone when the
    // new start returns.
    EXPECT_FALSE (processExists (first));
    const auto second = client->getProcessId();
    EXPECT_NE (second, first);

    // So does an unload; neither start reports.
    pumpUntil ([] { return false; }, 0.3);
    client->shutdownRuntimeHost();
    EXPECT_EQ (client->getRuntimeHostState(), 0);
    EXPECT_FALSE (processExists (second));
    // Longer than the script's sleep, so a late report from either host would have arrived by now.
    pumpUntil ([] { return false; }, 3.5);
    EXPECT_FALSE (finished);
    EXPECT_TRUE (zombieChildren().empty());
}

TEST_F (RuntimeHostClientTest, CommandRecordsAreWrittenAsTheHostReadsThemAndKeptUntilTaken)
{
    client = std::make_unique<RuntimeHostClient> (settings (juce::File (BRINDLEX_FAKE_RUNTIME_HOST)));
    // Nothing is written while no host runs.
    client->appendRuntimeHostCommand ("noteOn", 60, 100);
    EXPECT_FALSE (client->getCommandFile().exists());

    // A host that never takes anything: every record stays, in seq order.
    ASSERT_TRUE (startAndWait (script ("beat 50")).first);
    // Gets number 1, so the command refused above used up none.
    client->appendRuntimeHostCommand ("noteOff", 60, 0);
    // The pattern has to match the whole file. Records are joined by a line end and the last one
    // has none, so a reader cannot count on a closing line break. The time has 13 digits, as
    // milliseconds since 1970 do today.
    const std::string first = "seq=1\r\ncmd=noteOff\r\nnote=60\r\nvelocity=0\r\ntimeMs=[0-9]{13}";
    EXPECT_TRUE (std::regex_match (commandBytes(), std::regex (first))) << commandBytes();
    // Negative values stand for "not given": neither a note nor a velocity line is written.
    client->appendRuntimeHostCommand ("allNotesOff", -1, -1);
    const std::string both = first + "\r\nseq=2\r\ncmd=allNotesOff\r\ntimeMs=[0-9]{13}";
    EXPECT_TRUE (std::regex_match (commandBytes(), std::regex (both))) << commandBytes();

    // A host that takes what it reads: records it reported leave the file at
    // the next write, and the numbers start at 1 again.
    ASSERT_TRUE (startAndWait (script ("beat 20 take")).first);
    client->appendRuntimeHostCommand ("noteOn", 61, 90);
    EXPECT_TRUE (std::regex_match (commandBytes(), std::regex ("seq=1\r\ncmd=noteOn\r\nnote=61\r\nvelocity=90\r\ntimeMs=[0-9]{13}")))
        << commandBytes();
    // The host has to report record 1 before the next write, because that write is what drops the
    // records already taken.
    ASSERT_TRUE (pumpUntil ([&] { return lastSeqOf (client->getStateFile()) == 1; }, 5.0));
    client->appendRuntimeHostCommand ("noteOff", 61, -1);
    EXPECT_TRUE (std::regex_match (commandBytes(), std::regex ("seq=2\r\ncmd=noteOff\r\nnote=61\r\ntimeMs=[0-9]{13}")))
        << commandBytes();

    // The shutdown's all-notes-off is the last thing written.
    client->shutdownRuntimeHost();
    // Searched for and not matched as a whole, since record 2 may or may not have been taken by
    // the time of the shutdown.
    EXPECT_NE (commandBytes().find ("seq=3\r\ncmd=allNotesOff\r\ntimeMs="), std::string::npos) << commandBytes();
    const auto afterShutdown = commandBytes();
    client->appendRuntimeHostCommand ("noteOn", 62, 100);
    EXPECT_EQ (commandBytes(), afterShutdown);

    // Render files must lie in the client's folder.
    ASSERT_TRUE (startAndWait (script ("beat 50")).first);
    RuntimeHostRender outside;
    outside.note = 60;
    outside.durationMs = 100;
    outside.output = testing_support::makeTempFolder ("elsewhere").getChildFile ("x.wav");
    // 0 is the answer to a refused command, while accepted ones count from 1.
    EXPECT_EQ (client->appendRuntimeHostRender (outside), 0);
    auto inside = outside;
    inside.output = client->getFolder().getChildFile ("x.wav");
    // Number 1 again: a new host starts a new count, and the refused render did not use a number.
    EXPECT_EQ (client->appendRuntimeHostRender (inside), 1);
}

// A state handed over with "loadState" lies in the client's folder; its file
// goes once the host took the command, or with a host that never did.
TEST_F (RuntimeHostClientTest, AHandedStateFileGoesOnceTakenOrWithItsHost)
{
    client = std::make_unique<RuntimeHostClient> (settings (juce::File (BRINDLEX_FAKE_RUNTIME_HOST)));
    const auto stateIn = [&] (const juce::String& name)
    {
        const auto file = client->getFolder().getChildFile (name);
        file.replaceWithText ("state");
        return file;
    };
    EXPECT_EQ (client->appendRuntimeHostLoadState (stateIn ("none.bin")), 0) << "no host runs";

    ASSERT_TRUE (startAndWait (script ("beat 20 take")).first);
    const auto outside = testing_support::makeTempFolder ("elsewhere").getChildFile ("state.bin");
    outside.replaceWithText ("state");
    EXPECT_EQ (client->appendRuntimeHostLoadState (outside), 0);
    // The file of a refused command is left alone; the client deletes what it accepted.
    EXPECT_TRUE (outside.existsAsFile());
    const auto taken = stateIn ("taken.bin");
    const auto seq = client->appendRuntimeHostLoadState (taken);
    ASSERT_GT (seq, 0);
    EXPECT_NE (commandBytes().find ("seq=" + std::to_string (seq) + "\r\ncmd=loadState\r\nstatePath="
                                    + taken.getFullPathName().toStdString() + "\r\ntimeMs="),
               std::string::npos)
        << commandBytes();
    // Pumping is needed here, as the file goes some time after the host has reported the command
    // and not during the append.
    EXPECT_TRUE (pumpUntil ([&] { return ! taken.exists(); }, 5.0)) << "the stand-in host took it without deleting it";

    ASSERT_TRUE (startAndWait (script ("beat 50")).first);
    const auto neverTaken = stateIn ("never.bin");
    ASSERT_GT (client->appendRuntimeHostLoadState (neverTaken), 0);
    pumpUntil ([] { return false; }, 0.3);
    // The host has not taken the command and could still read the file, so it must not be deleted
    // early.
    EXPECT_TRUE (neverTaken.existsAsFile());
    client->shutdownRuntimeHost();
    EXPECT_FALSE (neverTaken.exists());
}

TEST_F (RuntimeHostClientTest, TwoWritersKeepEveryRecordWholeAndInSeqOrder)
{
    client = std::make_unique<RuntimeHostClient> (settings (juce::File (BRINDLEX_FAKE_RUNTIME_HOST)));
    ASSERT_TRUE (startAndWait (script ("beat 50")).first);
    // The capture job's thread renders while the message thread previews.
    std::thread job ([this] {
        RuntimeHostRender render;
        render.note = 60;
        render.durationMs = 100;
        render.output = client->getFolder().getChildFile ("r.wav");
        for (int i = 0; i < 200; ++i)
            client->appendRuntimeHostRender (render);
    });
    for (int i = 0; i < 200; ++i)
        client->appendRuntimeHostCommand ("noteOn", 60, 100);
    job.join();

    // This host takes nothing, so all 400 records are still in the file.
    const auto lines = juce::StringArray::fromLines (client->getCommandFile().loadFileAsString());
    int expectedSeq = 1, renders = 0, notes = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (! lines[i].startsWith ("seq="))
            continue;
        // The number expected next goes up by one per record, so a gap, a repeat or a swap shows
        // at once. The command has to stand on the very next line, which a record torn apart by
        // the other writer would break.
        EXPECT_EQ (lines[i], "seq=" + juce::String (expectedSeq++));
        renders += lines[i + 1] == "cmd=render" ? 1 : 0;
        notes += lines[i + 1] == "cmd=noteOn" ? 1 : 0;
    }
    EXPECT_EQ (renders, 200);
    EXPECT_EQ (notes, 200);
}

TEST_F (RuntimeHostClientTest, AFolderOthersCanWriteIsReplacedByAPrivateOne)
{
    chmod (folder.getFullPathName().toRawUTF8(), 0777);
    juce::File used;
    {
        // The inner scope ends the client, which must remove the replacement folder it made.
        RuntimeHostClient open (settings (juce::File (BRINDLEX_FAKE_RUNTIME_HOST)));
        used = open.getFolder();
        EXPECT_NE (used, folder);
        struct stat info {};
        ASSERT_EQ (stat (used.getFullPathName().toRawUTF8(), &info), 0);
        // Masks out the file type bits and leaves the permissions, which must be the owner's
        // alone.
        EXPECT_EQ (info.st_mode & 0777, 0700u);
        EXPECT_TRUE (open.getCommandFile().isAChildOf (used));
    }
    EXPECT_FALSE (used.exists());
    chmod (folder.getFullPathName().toRawUTF8(), 0700);
    RuntimeHostClient trusted (settings (juce::File (BRINDLEX_FAKE_RUNTIME_HOST)));
    // Once it is private the same folder is used as it is, so the permissions decided the matter
    // and not the path.
    EXPECT_EQ (trusted.getFolder(), folder);
}

TEST_F (RuntimeHostClientTest, NotesWrittenBackToBackAllReachTheSynthInOrder)
{
    const auto pluginLog = folder.getChildFile ("synth.log");
    // Set before the client starts its host, because a child process takes over the environment as
    // it is at its start.
    ScopedEnvironment env ({ { "DISPLAY", "" },
                             { "BRINDLEX_TEST_PLUGIN_LOG", pluginLog.getFullPathName().toStdString() },
                             { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" } });
    client = std::make_unique<RuntimeHostClient> (settings (juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST)));
    ASSERT_TRUE (startAndWait (testSynth()).first);

    std::vector<std::string> expected;
    // Writes 400 events without a pause, so the host finds many commands at once. `first` may be
    // at most 78 for the notes to stay within 0 to 127; 30 gives 30 to 79 and 70 gives 70 to 119.
    const auto writePairs = [&] (int first) {
        for (int i = 0; i < 200; ++i)
        {
            const int note = first + i % 50;
            client->appendRuntimeHostCommand ("noteOn", note, 100);
            client->appendRuntimeHostCommand ("noteOff", note, 0);
            expected.push_back ("on " + std::to_string (note));
            expected.push_back ("off " + std::to_string (note));
        }
    };
    writePairs (30);
    // Waits for the number of events alone, so that a wrong order is reported by the comparison
    // and does not end as a timeout.
    ASSERT_TRUE (pumpUntil ([&] { return noteEvents (pluginLog).size() >= expected.size(); }, 20.0));
    expectEvents (noteEvents (pluginLog), expected);

    // Interleaved with a render: the live notes taken before it play first,
    // the render ends every key before its own note (the held 20 too), and
    // the pairs written while it renders come after it, all of them.
    client->appendRuntimeHostCommand ("noteOn", 20, 100);
    RuntimeHostRender render;
    render.note = 100;
    render.velocity = 100;
    // Four seconds and a 100 ms tail at 192 kHz are 787200 frames, enough work for the render to
    // be still busy when the next pairs are written.
    render.durationMs = 4000;
    render.tailMs = 100;
    render.sampleRate = 192000;
    render.output = client->getFolder().getChildFile ("render.wav");
    const auto renderSeq = client->appendRuntimeHostRender (render);
    ASSERT_GT (renderSeq, 0);
    // Written after the render, so it must arrive after it, although the render has already ended
    // the key.
    client->appendRuntimeHostCommand ("noteOff", 20, 0);
    // This part adds 132 events: the held note, 128 note-offs, the render's own pair and the late
    // note-off. With 400 before it and 400 after, the log ends at 932.
    expected.push_back ("on 20");
    for (int key = 0; key < 128; ++key)
        expected.push_back ("off " + std::to_string (key));
    expected.insert (expected.end(), { "on 100", "off 100", "off 20" });
    ASSERT_TRUE (pumpUntil ([&] { return lastSeqOf (client->getStateFile()) >= renderSeq; }, 10.0));
    // Taken between the host's report and the writing of the pairs, when a missing output file
    // means the render is still going. It is checked last, so a fast machine does not hide the
    // result of the comparison.
    const bool stillRendering = ! render.output.exists();
    writePairs (70);
    ASSERT_TRUE (pumpUntil ([&] { return noteEvents (pluginLog).size() >= expected.size(); }, 30.0));
    expectEvents (noteEvents (pluginLog), expected);
    EXPECT_TRUE (render.output.existsAsFile());
    EXPECT_TRUE (stillRendering) << "the pairs were meant to be written during the render";
    EXPECT_EQ (client->getRuntimeHostState(), 2);
}

TEST_F (RuntimeHostClientTest, AHungSynthIsKilledWithinTheHeartbeatLimitAndTheWindowStaysResponsive)
{
    ScopedEnvironment env ({ { "DISPLAY", "" }, { "BRINDLEX_TEST_PLUGIN_FAULT", "hang@process" } });
    client = std::make_unique<RuntimeHostClient> (settings (juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST)));
    juce::String ended;
    // Separate from the start's callback: it tells of a host that was running and then ended.
    client->onRuntimeHostEnded = [&] (const juce::String& why) { ended = why; };
    ASSERT_TRUE (startAndWait (testSynth()).first);
    const auto pid = client->getProcessId();

    // Idle beats keep it: the device runs while no note plays.
    pumpUntil ([] { return false; }, 4.0);
    ASSERT_EQ (client->getRuntimeHostState(), 2);

    // The note sets the synth's hang off, so the time is measured from here.
    client->appendRuntimeHostCommand ("noteOn", 60, 100);
    const auto noteAt = juce::Time::getMillisecondCounterHiRes();
    double longestGap = 0.0, lastTurn = noteAt;
    // A timer of the test's own: it stops with the test, where a pending
    // callAfterDelay would fire in a later test on this test's gone locals.
    struct Ping final : juce::Timer
    {
        std::function<void()> onTurn;
        void timerCallback() override { onTurn(); }
    } ping;
    // Each turn records the time since the one before. If finding the hang, killing the host or
    // reaping it blocked this thread, the next turn would come late and show as a long gap.
    ping.onTurn = [&] {
        const auto t = juce::Time::getMillisecondCounterHiRes();
        longestGap = std::max (longestGap, t - lastTurn);
        lastTurn = t;
        if (client->getRuntimeHostState() != 2)
            ping.stopTimer();
    };
    ping.startTimer (5);
    // The state returns to 0 by itself; nothing in the test shuts the host down.
    ASSERT_TRUE (pumpUntil ([&] { return client->getRuntimeHostState() == 0; }, 10.0));
    const auto took = juce::Time::getMillisecondCounterHiRes() - noteAt;
    // The last beat came up to one beat (300 ms) before the note.
    EXPECT_GT (took, 2600.0);
    EXPECT_LT (took, 4500.0);
    // The timer asks for a turn every 5 ms, so 250 allows for a loaded machine but not for a wait
    // of any length on the host.
    EXPECT_LT (longestGap, 250.0);
    EXPECT_EQ (ended, "runtime host: heartbeat lost");
    EXPECT_TRUE (logged().contains ("runtime host: heartbeat lost"));
    EXPECT_FALSE (processExists (pid));
    EXPECT_TRUE (zombieChildren().empty());
    EXPECT_FALSE (client->pluginProcessingEnabled.load());
    EXPECT_TRUE (client->getRuntimeHostPluginKey().isEmpty());
}

TEST_F (RuntimeHostClientTest, ASlowRenderBeatsBetweenItsBlocks)
{
    ScopedEnvironment env (std::map<std::string, std::string> { { "DISPLAY", "" } });
    auto s = settings (juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST));
    // A short limit keeps the test short: the render has to last longer than two seconds to prove
    // its point.
    s.heartbeatLimitMs = 1000;
    client = std::make_unique<RuntimeHostClient> (s);
    ASSERT_TRUE (startAndWait (testSynth()).first);

    // The synth's Cost parameter, carried in the render's state file, makes
    // every block slow.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The scan supplies the full description that creating an instance here requires.
    format.findAllTypesForFile (types, BRINDLEX_TEST_VST3);
    ASSERT_FALSE (types.isEmpty());
    juce::String error;
    auto synth = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (synth, nullptr) << error;
    for (auto* parameter : synth->getParameters())
        if (parameter->getName (32) == "Cost")
            parameter->setValueNotifyingHost (1.0f);
    juce::MemoryBlock blob;
    // The instance in this process serves to produce the state with the raised parameter. The
    // host's own instance gets it through the file, since the two share no memory.
    synth->getStateInformation (blob);
    synth.reset();
    const auto stateFile = client->getFolder().getChildFile ("render-state.bin");
    ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));

    // Long enough to outlast twice the limit on a fast, idle machine too (32 s
    // took 1.97 s on one).
    RuntimeHostRender render;
    // 80 seconds at 192 kHz are over 15 million frames. At the speed noted above they take about
    // 4.9 s, well past twice the limit, so a host that beat only between commands would be killed
    // midway.
    render.note = 69;
    render.durationMs = 80000;
    render.sampleRate = 192000;
    render.state = stateFile;
    render.output = client->getFolder().getChildFile ("slow.wav");
    ASSERT_GT (client->appendRuntimeHostRender (render), 0);
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    // Also stops when the host is lost, so that failure shows at once and not after a minute.
    ASSERT_TRUE (pumpUntil ([&] { return render.output.existsAsFile() || client->getRuntimeHostState() != 2; }, 60.0));
    const auto took = juce::Time::getMillisecondCounterHiRes() - startedAt;
    // Still running after a render longer than the limit: the beats must have come from within it.
    EXPECT_EQ (client->getRuntimeHostState(), 2);
    EXPECT_TRUE (render.output.existsAsFile());
    EXPECT_GT (took, 2.0 * (double)s.heartbeatLimitMs) << "the render must outlast the limit to show anything";
}
