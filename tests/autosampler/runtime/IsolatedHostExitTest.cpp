// The isolated host as previews meet it: the scan program (on its paced fake
// device) hosting the VST3 test synth, which the isolated-host list requires,
// with the panel timer's supervision ticking on every turn of the message
// loop. However the host ends (a crash at a note, two crashes, a hang), its
// end is reported once and before the restart that replaces it; when three
// restarts fail the same pick loads the plug-in again.
#include "LoaderTestSupport.h"
#include "pluginhost/PluginTestSupport.h"

#include "autosampler/runtime/PluginRuntimeSupervision.h"

using namespace loader_test;

namespace
{
juce::PluginDescription vst3TestSynth()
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

// The loader, the host client and the supervision wired as the panel wires them.
struct SupervisedHost
{
    SupervisedHost() : rig (juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST)), starter (rig.host),
                       supervision (rig.runtime, starter, rig.stores.crashRecoveryMarker, rig.loader.reprepareMarkerWritten)
    {
        rig.loader.createPluginInstance = [this] (const juce::PluginDescription& d, double rate, int block, juce::String& error) {
            return rig.loader.pluginFormatManager.createPluginInstance (d, rate, block, error);
        };
        supervision.showStatus = [this] (const juce::String& text)
        {
            rig.statuses.add (text);
            if (text.startsWith ("Isolated host recovered automatically"))
                events.add ("recovered");
            else if (text.startsWith ("Isolated host restart") || text == PluginRuntimeSupervision::repeatedFailureText)
                events.add ("restart failed");
        };
        supervision.findRestartDescription = [this]
        {
            return findRestartablePluginDescription (rig.loader.instrumentCatalog, known, rig.runtime.loadedPluginIdentifier,
                                                     rig.loader.loadedPluginName, rig.loader.loadedPluginFormat,
                                                     rig.runtime.layer1Instance != nullptr);
        };
        supervision.loadStartPending = [this] { return rig.loader.isolatedStartPending(); };
        supervision.diagnostics = [this] (const juce::String& line) { diagnostics.add (line); };
        rig.loader.resetRuntimeHostRestarts = [this] { supervision.resetRestartCount(); };
        rig.loader.isolatedHostGaveUp = [this] { return supervision.restartsGaveUp(); };
        rig.loader.runtimeHostEnded = [this] (const juce::String& why)
        {
            events.add ("ended: " + why);
            supervision.hostEnded();
        };
    }

    // Runs the message loop with the supervision's tick on every turn.
    bool tickUntil (const std::function<bool()>& condition, double seconds)
    {
        return pumpUntil ([&]
        {
            supervision.superviseRestart();
            return condition();
        }, seconds);
    }

    bool load()
    {
        const auto before = rig.statuses.size();
        rig.loader.loadSelectedPlugin (2);
        return tickUntil ([&]
        {
            for (int i = before; i < rig.statuses.size(); ++i)
                if (rig.statuses[i].startsWith ("Loaded: ") || rig.statuses[i].startsWith ("Load blocked: "))
                    return true;
            return false;
        }, 60.0) && rig.runtime.runtimeHostPluginKey == synth.createIdentifierString();
    }

    // Three previews through the host, each note ended.
    void threeNotes()
    {
        for (const int note : { 60, 62, 64 })
        {
            rig.host.appendRuntimeHostCommand ("noteOn", note, 100);
            tickUntil ([] { return false; }, 0.15);
            rig.host.appendRuntimeHostCommand ("noteOff", note, 0);
            tickUntil ([] { return false; }, 0.15);
        }
    }

    LoaderRig rig;
    RuntimeHostClientStarter starter;
    PluginRuntimeSupervision supervision;
    const juce::KnownPluginList known;
    juce::PluginDescription synth = vst3TestSynth();
    juce::StringArray events, diagnostics;
};
} // namespace

TEST (IsolatedHostExits, EveryExitIsReportedOnceBeforeItsRestart)
{
    struct Case
    {
        const char* what;
        const char* fault;
        int crashes;
        const char* ending;
    };
    const Case cases[] = {
        { "a crash on the third note", "crash@note3", 1, "runtime host exited (" },
        { "two crashes in one session", "crash@note3", 2, "runtime host exited (" },
        { "a hang", "hang@note3", 1, "runtime host: heartbeat lost" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedEnvironment env ({ { "DISPLAY", "" }, { "BRINDLEX_TEST_PLUGIN_FAULT", c.fault } });
        SupervisedHost host;
        host.rig.openDevice();
        host.rig.stores.isolatedHosts.isolatedHostPlugins.add ("require:" + host.synth.name + "|");
        host.rig.setCatalog ({ host.synth });
        ASSERT_TRUE (host.load()) << host.rig.statuses.joinIntoString ("\n");

        for (int crash = 0; crash < c.crashes; ++crash)
        {
            const int pid = host.rig.host.getProcessId();
            host.threeNotes();
            ASSERT_TRUE (host.tickUntil ([&]
            {
                return host.rig.host.getProcessId() > 0 && host.rig.host.getProcessId() != pid
                       && host.rig.host.getRuntimeHostState() == 2;
            }, 30.0)) << host.events.joinIntoString ("\n");
        }
        // Each end once, each before the restart that followed it.
        juce::StringArray expected;
        for (int crash = 0; crash < c.crashes; ++crash)
        {
            expected.add (c.ending);
            expected.add ("recovered");
        }
        ASSERT_EQ (host.events.size(), expected.size()) << host.events.joinIntoString ("\n");
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_TRUE (host.events[i].startsWith (expected[i].startsWith ("runtime") ? "ended: " + expected[i] : expected[i]))
                << i << ": " << host.events.joinIntoString ("\n");
        EXPECT_EQ (host.diagnostics.size(), c.crashes) << host.diagnostics.joinIntoString ("\n");
        EXPECT_TRUE (host.rig.runtime.pluginProcessingEnabled.load());
    }
}

TEST (IsolatedHostExits, AfterThreeFailedRestartsTheSamePickLoadsAgain)
{
    ScopedEnvironment env (std::map<std::string, std::string> { { "DISPLAY", "" } });
    SupervisedHost host;
    host.rig.openDevice();
    host.rig.stores.isolatedHosts.isolatedHostPlugins.add ("require:" + host.synth.name + "|");
    host.rig.setCatalog ({ host.synth });
    ASSERT_TRUE (host.load()) << host.rig.statuses.joinIntoString ("\n");
    const auto key = host.rig.runtime.loadedPluginIdentifier;

    // Every host started from now on fails as it activates the synth.
    {
        ScopedEnvironment failing (std::map<std::string, std::string> { { "BRINDLEX_TEST_PLUGIN_FAULT", "crash@activate" } });
        ::kill (host.rig.host.getProcessId(), SIGKILL);
        ASSERT_TRUE (host.tickUntil ([&] { return host.supervision.restartsGaveUp(); }, 60.0))
            << host.events.joinIntoString ("\n");
        host.tickUntil ([] { return false; }, 2.6);
    }
    EXPECT_EQ (host.rig.statuses[host.rig.statuses.size() - 1], PluginRuntimeSupervision::repeatedFailureText);
    // Nothing was unloaded: the loaded key stays.
    EXPECT_EQ (host.rig.runtime.loadedPluginIdentifier, key);
    ASSERT_NE (host.rig.runtime.layer1Instance, nullptr);
    const int updatesBefore = host.rig.loadButtonUpdates;
    EXPECT_GT (updatesBefore, 0);

    // The same pick loads the plug-in again, and the host plays.
    ASSERT_TRUE (host.load()) << host.rig.statuses.joinIntoString ("\n");
    EXPECT_EQ (host.rig.statuses[host.rig.statuses.size() - 1],
               "Loaded: " + host.synth.name + " (VST3). Isolated runtime active.");
    EXPECT_FALSE (host.supervision.restartsGaveUp());
    EXPECT_TRUE (host.rig.runtime.pluginProcessingEnabled.load());
}
