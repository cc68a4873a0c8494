// Loading an instrument the isolated-host list names: the isolated host is
// chosen before the plug-in does anything in this process. Against the scan
// program (built with a paced fake device) hosting the VST3 test synth, and
// against the scripted stand-in host with in-process fakes.
#include "LoaderTestSupport.h"
#include "pluginhost/PluginTestSupport.h"

#include <csignal>
#include <unistd.h>

using namespace loader_test;

namespace
{
// Returns a copy of the first instrument type found in the installed VST3, since the scan's own
// list is freed on return. With none found the test is marked failed but carries on with an empty
// description.
juce::PluginDescription testSynth()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::String (plugintest::installedVst3()));
    for (auto* d : found)
        if (d->isInstrument)
            return *d;
    ADD_FAILURE() << "the VST3 test synth was not found";
    return {};
}

// A stand-in host's script, as the "plug-in" file it is started for.
juce::PluginDescription scripted (LoaderRig& rig, const juce::String& name, const juce::String& lines)
{
    const auto file = rig.folder.getChildFile (name + ".txt");
    file.replaceWithText (lines);
    return instrument (name, "VST3", file.getFullPathName());
}

// The synth's log lines written by process `pid`.
juce::StringArray linesOf (const juce::File& pluginLog, int pid)
{
    // The match includes the space before "pid=" and must end the line, so 12 takes neither
    // "pid=123" nor "pid=412". The tag is then cut off: "setActive 1 pid=412" becomes "setActive
    // 1" for process 412.
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (pluginLog.loadFileAsString()))
        if (line.endsWith (" pid=" + juce::String (pid)))
            lines.add (line.upToLastOccurrenceOf (" pid=", false, false));
    return lines;
}

bool hasLineStarting (const juce::StringArray& lines, const juce::String& start)
{
    for (const auto& line : lines)
        if (line.startsWith (start))
            return true;
    return false;
}

// True once a load has ended in any of its three ways, so a failure stops the wait at once instead
// of running out the timeout. It looks at every status so far and stays true after the first
// ending, which suits one load per rig.
bool finished (const LoaderRig& rig)
{
    for (const auto& s : rig.statuses)
        if (s.startsWith ("Loaded: ") || s.startsWith ("Load blocked: ") || s.startsWith ("Plugin load failed"))
            return true;
    return false;
}
} // namespace

TEST (IsolatedLoading, TheListedSynthPlaysInTheHostAndNeverRunsInTheApplication)
{
    LoaderRig rig (juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST));
    const auto pluginLog = rig.folder.getChildFile ("synth.log");
    // Application and host write to the same log file, so the pid on each line is what lets
    // linesOf tell them apart. The variables have to be set before the load starts the host.
    ScopedEnvironment env ({ { "DISPLAY", "" },
                             { "BRINDLEX_TEST_PLUGIN_LOG", pluginLog.getFullPathName().toStdString() },
                             { "BRINDLEX_TEST_PLUGIN_LOG_PID", "1" },
                             { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" } });
    // Creates the real VST3 here instead of a fake, so that the log shows what this process did
    // with it.
    rig.loader.createPluginInstance = [&] (const juce::PluginDescription& d, double rate, int block, juce::String& error) {
        return rig.loader.pluginFormatManager.createPluginInstance (d, rate, block, error);
    };
    rig.openDevice();
    const auto synth = testSynth();
    // Without the "require:" prefix the host is only preferred: if it fails to start, the plug-in
    // may run in-process. The final status below therefore has to name the isolated runtime, as
    // "Loaded: " alone would also fit the fallback.
    rig.stores.isolatedHosts.isolatedHostPlugins.add (synth.name + "|");
    rig.setCatalog ({ synth });

    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 60.0)) << rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: " + synth.name + " (VST3). Isolated runtime active.");
    ASSERT_NE (rig.runtime.layer1Instance, nullptr);
    EXPECT_NE (rig.runtime.layer1RealtimeProcessor.load(), nullptr) << "published for its editor and supervision";
    EXPECT_TRUE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_EQ (rig.showUi.back(), true);

    // Everything that used to prepare it again: a device restart at a new
    // format, previews through the callback, the editor re-arm.
    rig.openDevice (44100.0, 256);
    // The host does the playing, so this process's callback must give exact silence; any sample
    // above zero would mean the local instance ran.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (rig.block (256).getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (rig.loader.rearmPluginAfterEditorClose());
    EXPECT_TRUE (rig.runtime.pluginProcessingEnabled.load()) << "the device restart silenced the host";

    // A note reaches the synth in the host.
    const int hostPid = rig.host.getProcessId();
    // The pid is also used with kill further down, where 0 would address the test's own process
    // group, so the test stops here without a real one.
    ASSERT_GT (hostPid, 0);
    rig.host.appendRuntimeHostCommand ("noteOn", 60, 100);
    rig.host.appendRuntimeHostCommand ("noteOff", 60, 0);
    // The note is handled in another process, so its log line turns up some time after the command
    // is sent and has to be waited for.
    EXPECT_TRUE (pumpUntil ([&] { return hasLineStarting (linesOf (pluginLog, hostPid), "note-on"); }, 20.0));
    EXPECT_TRUE (hasLineStarting (linesOf (pluginLog, hostPid), "setActive 1"));

    // The application made the instance (its editor and state live here) but
    // never activated or ran it.
    const auto ours = linesOf (pluginLog, (int)getpid());
    // Shows that this process does write to the log; without it the two checks for absent lines
    // would pass on an empty log.
    EXPECT_TRUE (hasLineStarting (ours, "initialize")) << pluginLog.loadFileAsString();
    EXPECT_FALSE (hasLineStarting (ours, "setActive 1")) << ours.joinIntoString ("\n");
    EXPECT_FALSE (hasLineStarting (ours, "process")) << ours.joinIntoString ("\n");

    // Unloading ends the host before the editor goes and the instance is deleted.
    bool hostGoneFirst = false;
    // Runs inside unloadPlugin and records the state at that moment. Signal 0 sends nothing and
    // only asks whether the pid exists, so a non-zero result means the host has gone. If the
    // callback never ran, the flag would stay false and the test would fail.
    rig.windows.onDelete = [&] {
        hostGoneFirst = rig.host.getRuntimeHostState() == 0 && ::kill (hostPid, 0) != 0
                        && rig.runtime.layer1Instance != nullptr;
    };
    rig.loader.unloadPlugin();
    EXPECT_TRUE (hostGoneFirst);
    EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    EXPECT_TRUE (rig.runtime.runtimeHostPluginKey.isEmpty());
    EXPECT_FALSE (rig.runtime.isolatedRequested.load());
}

TEST (IsolatedLoading, ARequiredHostThatCrashesBlocksTheLoadAndTheApplicationLives)
{
    const auto synth = testSynth();
    LoaderRig rig (juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST));
    const auto pluginLog = rig.folder.getChildFile ("synth.log");
    // Activating the synth crashes whichever process does it: this one too.
    ScopedEnvironment env ({ { "DISPLAY", "" },
                             { "BRINDLEX_TEST_PLUGIN_LOG", pluginLog.getFullPathName().toStdString() },
                             { "BRINDLEX_TEST_PLUGIN_LOG_PID", "1" },
                             { "BRINDLEX_TEST_PLUGIN_FAULT", "crash@activate" } });
    rig.loader.createPluginInstance = [&] (const juce::PluginDescription& d, double rate, int block, juce::String& error) {
        return rig.loader.pluginFormatManager.createPluginInstance (d, rate, block, error);
    };
    rig.openDevice();
    // A second layer that loading must switch off.
    auto layer2 = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
    // Read before the move on the next line, which leaves layer2 empty.
    const auto layer2Description = layer2->description();
    rig.runtime.publishInstrument (1, std::move (layer2), layer2Description, {});
    rig.runtime.pluginInstrumentLayerEnabled = true;

    // The "require:" prefix rules out the in-process fallback, so a failed host must end in "Load
    // blocked" and not in "Loaded".
    rig.stores.isolatedHosts.isolatedHostPlugins.add ("require:" + synth.name + "|");
    rig.setCatalog ({ synth });
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 60.0)) << rig.statuses.joinIntoString ("\n");

    const auto text = rig.statuses[rig.statuses.size() - 1];
    // Only the start and end of the text are checked, as the reason in the parentheses depends on
    // how the host's crash was noticed.
    EXPECT_TRUE (text.startsWith ("Load blocked: " + synth.name + " (VST3). Isolated runtime failed (")) << text;
    EXPECT_TRUE (text.endsWith ("). In-process blocked for safety.")) << text;
    EXPECT_EQ (rig.showUi.back(), false);
    EXPECT_FALSE (rig.runtime.pluginInstrumentLayerEnabled.load());
    EXPECT_EQ (rig.secondLayerOffCalls, 1);
    EXPECT_EQ (rig.runtime.layer2Instance, nullptr);
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    // The requirement outlives the failed load, so the device restart and editor re-arm below
    // still must not prepare the instance that stays loaded.
    EXPECT_TRUE (rig.runtime.isolationRequired.load());
    EXPECT_NE (rig.runtime.layer1Instance, nullptr) << "loaded, but silent";

    // Nothing here prepares it afterwards either.
    rig.openDevice (44100.0, 256);
    EXPECT_EQ (rig.block (256).getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (rig.loader.rearmPluginAfterEditorClose());
    EXPECT_FALSE (hasLineStarting (linesOf (pluginLog, (int)getpid()), "setActive 1"));
    // Gives a delayed editor opening time to happen, so that a count of zero means something.
    pumpFor (300);
    EXPECT_EQ (rig.windows.count ("show"), 0);
}

TEST (IsolatedLoading, APreferredHostThatFailsFallsBackInProcessOnlyThen)
{
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    rig.openDevice();
    // The pause before the failure leaves time for the checks made while the start is pending. The
    // reason given here comes back in the final status as "failed (scripted-failure)".
    const auto d = scripted (rig, "Script Synth", "sleep 300\nstate status=fail|reason=scripted-failure|heartbeatMs=1\nexit 1");
    rig.stores.isolatedHosts.isolatedHostPlugins.add ("Script Synth|");
    rig.setCatalog ({ d });
    rig.loader.loadSelectedPlugin (2);

    // While the host starts, the instance exists but has not run here.
    ASSERT_EQ (rig.created.size(), 1u);
    auto* plugin = rig.created[0];
    EXPECT_TRUE (rig.loader.isolatedStartPending());
    EXPECT_EQ (plugin->prepares.load(), 0);
    EXPECT_EQ (rig.block().getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (plugin->blocks.load(), 0);

    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 20.0)) << rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1],
               "Loaded: Script Synth (VST3). Isolated runtime failed (scripted-failure), using in-process fallback.");
    // Exactly one prepare: it was 0 while the host was starting, so the fallback alone made it.
    EXPECT_EQ (plugin->prepares.load(), 1);
    EXPECT_GE (plugin->blocks.load(), 1) << "warmed up";
    EXPECT_FALSE (rig.runtime.isolatedRequested.load());
    EXPECT_TRUE (rig.runtime.runtimeHostPluginKey.isEmpty());
    EXPECT_EQ (rig.showUi.back(), true);
    // Audible output from this process's own callback, the reverse of the silence expected while a
    // host is starting or running.
    EXPECT_GT (rig.playNote (60), 0.01f);
}

// Uses a fake instance whose counters show any prepare or processed block in this process, while
// the scripted host stays up until the test kills it.
TEST (IsolatedLoading, ARunningHostKeepsTheFakeInstanceUnpreparedThroughDeviceRestartsAndReprepares)
{
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    rig.openDevice();
    const auto d = scripted (rig, "Script Synth", "beat 50");
    rig.stores.isolatedHosts.isolatedHostPlugins.add ("Script Synth|");
    rig.setCatalog ({ d });
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 20.0)) << rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: Script Synth (VST3). Isolated runtime active.");
    EXPECT_EQ (rig.runtime.runtimeHostPluginKey, d.createIdentifierString());

    auto* plugin = rig.created.at (0);
    rig.openDevice (44100.0, 128);
    rig.openDevice (48000.0, 1024, 1);
    {
        // rePrepare is called with the audio lock held, and the braces release it before the calls
        // that follow. False means nothing was prepared here.
        const juce::ScopedLock scoped (rig.runtime.pluginAudioLock);
        EXPECT_FALSE (rig.runtime.rePrepare (256, 2, false));
    }
    EXPECT_FALSE (rig.loader.rearmPluginAfterEditorClose());
    // Even with a preview note waiting, the four callbacks below must not run the local instance.
    rig.runtime.queuePreviewMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    for (int i = 0; i < 4; ++i)
        rig.block (1024);
    EXPECT_EQ (plugin->prepares.load(), 0);
    EXPECT_EQ (plugin->blocks.load(), 0);
    EXPECT_TRUE (rig.runtime.pluginProcessingEnabled.load());

    // The editor opens after the settle time: the host plays.
    EXPECT_TRUE (pumpUntil ([&] { return rig.windows.count ("show") == 1; }, 3.0));

    // The host dies: silence, and nothing runs here.
    ::kill (rig.host.getProcessId(), SIGKILL);
    // SIGKILL can't be caught, so the host ends without a last message and its loss has to be
    // noticed from this side. The key going empty is the sign that it was.
    ASSERT_TRUE (pumpUntil ([&] { return rig.runtime.runtimeHostPluginKey.isEmpty(); }, 10.0));
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_EQ (rig.block (1024).getMagnitude (0, 1024), 0.0f);
    // The entry is only a preference, yet losing a running host does not bring in the in-process
    // fallback; that belongs to a host that fails while starting, as in the test before.
    EXPECT_EQ (plugin->prepares.load(), 0);
}
