// Loading an instrument the isolated-host list names: the isolated host is
// chosen before the plug-in does anything in this process. Against the scan
// program (built with a paced fake device) hosting the VST3 test synth, and
// against the scripted stand-in host with in-process fakes.
#include "autosampler/runtime/LoaderTestSupport.h"
#include "pluginhost/PluginTestSupport.h"

#include "autosampler/panel/PanelTimer.h"
#include "autosampler/runtime/PluginRuntimeSupervision.h"

#include <csignal>
#include <unistd.h>

using namespace loader_test;

namespace
{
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

// Opens the device and picks "Script Synth", a stand-in host's script listed
// by `entryPrefix` + "Script Synth|", with `others` after it in the catalog.
juce::PluginDescription loadScripted (LoaderRig& rig, const juce::String& lines, const juce::String& entryPrefix = {},
                                      const juce::Array<juce::PluginDescription>& others = {})
{
    rig.openDevice();
    const auto d = scripted (rig, "Script Synth", lines);
    rig.stores.isolatedHosts.isolatedHostPlugins.add (entryPrefix + "Script Synth|");
    auto catalog = others;
    catalog.insert (0, d);
    rig.setCatalog (catalog);
    rig.loader.loadSelectedPlugin (2);
    return d;
}

// The synth's log lines written by process `pid`.
juce::StringArray linesOf (const juce::File& pluginLog, int pid)
{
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
    ScopedEnvironment env ({ { "DISPLAY", "" },
                             { "BRINDLEX_TEST_PLUGIN_LOG", pluginLog.getFullPathName().toStdString() },
                             { "BRINDLEX_TEST_PLUGIN_LOG_PID", "1" },
                             { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" } });
    rig.loader.createPluginInstance = [&] (const juce::PluginDescription& d, double rate, int block, juce::String& error) {
        return rig.loader.pluginFormatManager.createPluginInstance (d, rate, block, error);
    };
    rig.openDevice();
    const auto synth = testSynth();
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
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (rig.block (256).getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (rig.loader.rearmPluginAfterEditorClose());
    EXPECT_TRUE (rig.runtime.pluginProcessingEnabled.load()) << "the device restart silenced the host";

    // A note reaches the synth in the host.
    const int hostPid = rig.host.getProcessId();
    ASSERT_GT (hostPid, 0);
    rig.host.appendRuntimeHostCommand ("noteOn", 60, 100);
    rig.host.appendRuntimeHostCommand ("noteOff", 60, 0);
    EXPECT_TRUE (pumpUntil ([&] { return hasLineStarting (linesOf (pluginLog, hostPid), "note-on"); }, 20.0));
    EXPECT_TRUE (hasLineStarting (linesOf (pluginLog, hostPid), "setActive 1"));

    // The application made the instance (its editor and state live here) but
    // never activated or ran it.
    const auto ours = linesOf (pluginLog, (int)getpid());
    EXPECT_TRUE (hasLineStarting (ours, "initialize")) << pluginLog.loadFileAsString();
    EXPECT_FALSE (hasLineStarting (ours, "setActive 1")) << ours.joinIntoString ("\n");
    EXPECT_FALSE (hasLineStarting (ours, "process")) << ours.joinIntoString ("\n");

    // Unloading ends the host before the editor goes and the instance is deleted.
    bool hostGoneFirst = false;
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
    const auto layer2Description = layer2->description();
    rig.runtime.publishInstrument (1, std::move (layer2), layer2Description, {});
    rig.runtime.pluginInstrumentLayerEnabled = true;

    rig.stores.isolatedHosts.isolatedHostPlugins.add ("require:" + synth.name + "|");
    rig.setCatalog ({ synth });
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 60.0)) << rig.statuses.joinIntoString ("\n");

    const auto text = rig.statuses[rig.statuses.size() - 1];
    EXPECT_TRUE (text.startsWith ("Load blocked: " + synth.name + " (VST3). Isolated runtime failed (")) << text;
    EXPECT_TRUE (text.endsWith ("). In-process blocked for safety.")) << text;
    EXPECT_EQ (rig.showUi.back(), false);
    EXPECT_FALSE (rig.runtime.pluginInstrumentLayerEnabled.load());
    EXPECT_EQ (rig.secondLayerOffCalls, 1);
    EXPECT_EQ (rig.runtime.layer2Instance, nullptr);
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_TRUE (rig.runtime.isolationRequired.load());
    EXPECT_NE (rig.runtime.layer1Instance, nullptr) << "loaded, but silent";

    // Nothing here prepares it afterwards either.
    rig.openDevice (44100.0, 256);
    EXPECT_EQ (rig.block (256).getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (rig.loader.rearmPluginAfterEditorClose());
    EXPECT_FALSE (hasLineStarting (linesOf (pluginLog, (int)getpid()), "setActive 1"));
    pumpFor (300);
    EXPECT_EQ (rig.windows.count ("show"), 0);
}

TEST (IsolatedLoading, APreferredHostThatFailsFallsBackInProcessOnlyThen)
{
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    loadScripted (rig, "sleep 300\nstate status=fail|reason=scripted-failure|heartbeatMs=1\nexit 1");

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
    EXPECT_EQ (plugin->prepares.load(), 1);
    EXPECT_GE (plugin->blocks.load(), 1) << "warmed up";
    EXPECT_FALSE (rig.runtime.isolatedRequested.load());
    EXPECT_TRUE (rig.runtime.runtimeHostPluginKey.isEmpty());
    EXPECT_EQ (rig.showUi.back(), true);
    EXPECT_GT (rig.playNote (60), 0.01f);
}

TEST (IsolatedLoading, ARunningHostKeepsTheFakeInstanceUnpreparedThroughDeviceRestartsAndReprepares)
{
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    const auto d = loadScripted (rig, "beat 50");
    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 20.0)) << rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: Script Synth (VST3). Isolated runtime active.");
    EXPECT_EQ (rig.runtime.runtimeHostPluginKey, d.createIdentifierString());

    auto* plugin = rig.created.at (0);
    rig.openDevice (44100.0, 128);
    rig.openDevice (48000.0, 1024, 1);
    {
        const juce::ScopedLock scoped (rig.runtime.pluginAudioLock);
        EXPECT_FALSE (rig.runtime.rePrepare (256, 2, false));
    }
    EXPECT_FALSE (rig.loader.rearmPluginAfterEditorClose());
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
    ASSERT_TRUE (pumpUntil ([&] { return rig.runtime.runtimeHostPluginKey.isEmpty(); }, 10.0));
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_EQ (rig.block (1024).getMagnitude (0, 1024), 0.0f);
    EXPECT_EQ (plugin->prepares.load(), 0);
}

TEST (IsolatedLoading, UnloadingWhileTheHostStartsEndsTheStartAndNothingFinishesLater)
{
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    loadScripted (rig, "sleep 300\nbeat 50", {}, { instrument ("Plain Synth", "VST3") });
    ASSERT_TRUE (rig.loader.isolatedStartPending());
    const int pid = rig.host.getProcessId();
    ASSERT_GT (pid, 0);

    // A new pick while the host starts: the start ends, the new one loads.
    rig.loader.loadSelectedPlugin (3);
    EXPECT_FALSE (rig.loader.isolatedStartPending());
    EXPECT_NE (::kill (pid, 0), 0) << "the starting host was left running";
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: Plain Synth (VST3).");
    pumpFor (1000);
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: Plain Synth (VST3).");
    EXPECT_TRUE (rig.runtime.runtimeHostPluginKey.isEmpty());
    EXPECT_GT (rig.playNote (60), 0.01f);
}

// The panel timer's supervision restarts it, as the panel wires it.
TEST (IsolatedLoading, AHostThatMustRunIsolatedComesBackAfterItEndsAndPlaysAgain)
{
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    RuntimeHostClientStarter starter (rig.host);
    PluginRuntimeSupervision supervision (rig.runtime, starter, rig.stores.crashRecoveryMarker,
                                          rig.loader.reprepareMarkerWritten);
    const juce::KnownPluginList known;
    supervision.showStatus = [&] (const juce::String& text) { rig.statuses.add (text); };
    supervision.findRestartDescription = [&]
    {
        return findRestartablePluginDescription (rig.loader.instrumentCatalog, known, rig.runtime.loadedPluginIdentifier,
                                                 rig.loader.loadedPluginName, rig.loader.loadedPluginFormat,
                                                 rig.runtime.layer1Instance != nullptr);
    };
    supervision.loadStartPending = [&] { return rig.loader.isolatedStartPending(); };
    rig.loader.resetRuntimeHostRestarts = [&] { supervision.resetRestartCount(); };
    juce::StringArray ended;
    rig.loader.runtimeHostEnded = [&] (const juce::String& why)
    {
        ended.add (why);
        supervision.hostEnded();
    };
    // The timer's step on every turn of the message loop.
    const auto ticking = [&] (std::function<bool()> condition)
    {
        return [&supervision, condition]
        {
            supervision.superviseRestart();
            return condition();
        };
    };

    // Runs for about half a second, then exits; every restart does the same.
    const auto d = loadScripted (rig, "beat 50 10\nexit 0", "require:");
    ASSERT_TRUE (pumpUntil (ticking ([&] { return finished (rig); }), 20.0)) << rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: Script Synth (VST3). Isolated runtime active.");

    ASSERT_TRUE (pumpUntil (ticking ([&] { return ! ended.isEmpty(); }), 10.0));
    EXPECT_EQ (ended[0], "runtime host exited (0)");
    ASSERT_TRUE (pumpUntil (ticking ([&] { return rig.runtime.runtimeHostPluginKey == d.createIdentifierString(); }), 10.0));
    EXPECT_TRUE (rig.statuses.contains ("Isolated runtime plugin process exited. Waiting for isolated host restart."));
    EXPECT_TRUE (rig.statuses.contains ("Isolated host recovered automatically for Script Synth."));
    EXPECT_TRUE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_EQ (rig.created.at (0)->prepares.load(), 0);

    // Unloading stops the restarts.
    rig.loader.unloadPlugin();
    const int endings = ended.size();
    pumpUntil (ticking ([] { return false; }), 2.5);
    EXPECT_EQ (rig.host.getRuntimeHostState(), 0);
    EXPECT_EQ (ended.size(), endings);
}

TEST (IsolatedLoading, AClapPluginTheListRequiresIsolatedIsBlockedWithTheRuleAndTheReason)
{
    // The isolated host runs no CLAP plug-in, so none is started for it: the
    // text names the rule that blocked the load and why no host runs. The
    // block is a failed load: nothing is made here, nothing is loaded, the
    // log has no success line and no marker is left.
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    rig.openDevice();
    const auto clap = instrument ("XSine Instrument", "CLAP");
    rig.stores.isolatedHosts.isolatedHostPlugins.add ("require:XSine Instrument|");
    rig.setCatalog ({ clap });
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 20.0)) << rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1],
               "Load blocked: XSine Instrument (CLAP) must run in the isolated host (the isolated-host list requires it), "
               "but the isolated host does not run CLAP plug-ins.");
    EXPECT_EQ (rig.host.getRuntimeHostState(), 0);
    EXPECT_EQ (rig.creations, 0);
    EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    EXPECT_EQ (rig.runtime.layer1RealtimeProcessor.load(), nullptr);
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_TRUE (rig.runtime.loadedPluginIdentifier.isEmpty());
    EXPECT_TRUE (rig.loader.loadedPluginName.isEmpty());
    EXPECT_EQ (rig.showUi.back(), false);
    const auto diagnostics = rig.diagnostics();
    EXPECT_FALSE (diagnostics.contains ("loadSelectedPlugin: success")) << diagnostics;
    EXPECT_TRUE (diagnostics.contains ("loadSelectedPlugin: blocked: Load blocked: XSine Instrument (CLAP)")) << diagnostics;
    EXPECT_FALSE (rig.stores.crashRecoveryMarker.file().existsAsFile());
    EXPECT_EQ (rig.playNote(), 0.0f);

    // Nor is it made as the fallback of a same-named instrument that fails.
    const auto vst3 = instrument ("XSine Instrument", "VST3");
    rig.fail (vst3, "no such module");
    rig.setCatalog ({ vst3, clap });
    rig.statuses.clear();
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (pumpUntil ([&] { return finished (rig); }, 20.0)) << rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (rig.creations, 1);
    EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    EXPECT_TRUE (rig.statuses.joinIntoString ("\n").contains ("Load failed: XSine Instrument [Load blocked: XSine Instrument (CLAP)"))
        << rig.statuses.joinIntoString ("\n");
}

// A host whose start hangs (the plug-in stalls while the host prepares it)
// is watched by the panel timer's load watchdogs, which end it long before
// the host start's own 120 s limit: the 20 s warning once, then at 45 s the
// abandon text; the host is ended, nothing is loaded and the start's result
// never arrives. A new pick while a start runs stops the watch with it.
TEST (IsolatedLoading, TheLoadWatchdogsEndAHostStartThatHangs)
{
    LoaderRig rig (juce::File (BRINDLEX_FAKE_RUNTIME_HOST));
    PanelTimer timer;
    juce::int64 now = 0;
    timer.clockMs = [&now] { return now; };
    timer.showStatus = [&rig] (const juce::String& text) { rig.statuses.add (text); };
    juce::StringArray logged;
    timer.diagnostics = [&logged] (const juce::String& line) { logged.add (line); };
    timer.abandonLoad = [&rig] { rig.loader.abandonWatchedLoad(); };
    rig.loader.loadWatch = &timer.loadWatch;

    loadScripted (rig, "sleep 300\nbeat 50", {}, { instrument ("Plain Synth", "VST3") });
    ASSERT_TRUE (rig.loader.isolatedStartPending());
    ASSERT_TRUE (timer.loadWatch.pluginLoadRunning.load());
    const int pid = rig.host.getProcessId();
    ASSERT_GT (pid, 0);
    const auto started = timer.loadWatch.pluginLoadStartMs.load();
    EXPECT_EQ (started, rig.loader.loadStartMs);

    for (const auto at : { 20000, 20001, 30000, 45000 })
    {
        now = started + at;
        timer.tick();
    }
    EXPECT_EQ (rig.statuses.joinIntoString ("\n").indexOf (PluginLoadWatch::slowText),
               rig.statuses.joinIntoString ("\n").lastIndexOf (PluginLoadWatch::slowText))
        << "the warning came more than once";
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], PluginLoadWatch::slowText);
    EXPECT_TRUE (rig.loader.isolatedStartPending());

    now = started + 45001;
    timer.tick();
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], PluginLoadWatch::abandonText);
    EXPECT_TRUE (logged.contains (PluginLoadWatch::abandonDiagnostic));
    EXPECT_FALSE (timer.loadWatch.pluginLoadRunning.load());
    EXPECT_FALSE (rig.loader.isolatedStartPending());
    EXPECT_NE (::kill (pid, 0), 0) << "the hanging host was left running";
    EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    EXPECT_TRUE (rig.runtime.loadedPluginIdentifier.isEmpty());
    EXPECT_FALSE (rig.stores.crashRecoveryMarker.file().exists());
    pumpFor (1000);
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], PluginLoadWatch::abandonText);

    // Picked again, then replaced while its host starts: the watch ends with the start.
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (timer.loadWatch.pluginLoadRunning.load());
    rig.loader.loadSelectedPlugin (3);
    EXPECT_FALSE (timer.loadWatch.pluginLoadRunning.load());
    now += 60000;
    timer.tick();
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: Plain Synth (VST3).");
}
