// Loading and unloading the autosampler's instruments with in-process fake
// plug-ins (created through the loader's factory seam).
#include "LoaderTestSupport.h"

#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "RuntimeTestSupport.h"

#include "pluginbridge/PluginFormatRegistration.h"

#include <atomic>
#include <thread>

using namespace loader_test;

TEST (InstrumentLoader, AChooserItemOutsideTheCatalogLoadsNothing)
{
    LoaderRig rig;
    rig.setCatalog ({ instrument ("Synth", "VST3") });
    rig.loader.instrumentCatalogIndices.add (7); // item 3 names no catalog entry
    // Chooser item 2 stands for the first place in instrumentCatalogIndices. Items -1, 0 and 1
    // therefore lie before the array, item 4 lies past its two places, and item 3 reads the index
    // 7, which a catalog of one entry does not have.
    for (const int item : { -1, 0, 1, 3, 4 })
    {
        SCOPED_TRACE (item);
        // Cleared on each pass so that the comparison sees only the message for this item.
        rig.statuses.clear();
        rig.loader.loadSelectedPlugin (item);
        EXPECT_EQ (rig.statuses, juce::StringArray ("Select a plugin first."));
        EXPECT_EQ (rig.creations, 0);
    }
}

// The three cases are a fallback that works, a name that differs only in case and so does not
// count as the same plug-in, and a fallback of the right name that fails as well.
TEST (InstrumentLoader, AFailedFormatFallsBackOnlyToAnEntryOfExactlyTheSameName)
{
    struct Case
    {
        const char* fallbackName;
        bool fallbackFails;
        bool loads;
    };
    for (const auto& c : { Case { "Synth X", false, true }, Case { "synth x", false, false }, Case { "Synth X", true, false } })
    {
        SCOPED_TRACE (c.fallbackName + juce::String (c.fallbackFails ? " failing" : ""));
        LoaderRig rig;
        const auto vst3 = instrument ("Synth X", "VST3");
        const auto clap = instrument (c.fallbackName, "CLAP");
        rig.setCatalog ({ vst3, clap });
        rig.fail (vst3, "boom");
        // The fallback fails with an empty error text. The final message must still quote "boom",
        // the error of the entry that was picked.
        if (c.fallbackFails)
            rig.fail (clap, "");
        rig.loader.loadSelectedPlugin (2);

        if (c.loads)
        {
            EXPECT_TRUE (rig.statuses.contains ("Load fallback OK: Synth X (CLAP)"));
            EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: Synth X (CLAP).");
            // The stored identifier and format belong to the entry that really loaded, not to the
            // one picked in the chooser.
            EXPECT_EQ (rig.runtime.loadedPluginIdentifier, clap.createIdentifierString());
            EXPECT_EQ (rig.loader.loadedPluginFormat, "CLAP");
            // The marker file stays on disk for as long as the plug-in is loaded; unloading or a
            // failed load removes it.
            EXPECT_TRUE (rig.stores.crashRecoveryMarker.file().existsAsFile());
            continue;
        }
        EXPECT_TRUE (rig.statuses.contains ("Load failed: Synth X [boom]")) << rig.statuses.joinIntoString ("\n");
        EXPECT_EQ (rig.statuses[rig.statuses.size() - 1],
                   "Plugin load failed: boom - no quarantine; fix or retry, or use Hide Plugins if you want it removed from the list.");
        // The failure is recorded against the picked VST3 with its own error text, also when a
        // fallback was tried after it.
        EXPECT_EQ (rig.stores.stability.getPluginStabilityState (vst3), "warn");
        EXPECT_EQ (rig.stores.stability.getPluginStabilityReason (vst3), "boom");
        EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
        EXPECT_FALSE (rig.stores.crashRecoveryMarker.file().exists());
        // The last request about the plug-in's interface must be to hide it, since nothing is
        // loaded.
        EXPECT_EQ (rig.showUi.back(), false);
    }
}

// Entries without a name (a cache written before unnamed results became
// placeholders) are no formats of one plug-in: the pick that fails loads
// nothing else.
TEST (InstrumentLoader, ANamelessPickNeverFallsBackToAnotherNamelessEntry)
{
    // An empty name and one of blanks only both count as no name. A plain comparison would find
    // the two entries equal and treat them as formats of one plug-in.
    for (const auto* name : { "", "  " })
    {
        LoaderRig rig;
        // The file paths differ, so these are two separate plug-ins that share nothing but the
        // lack of a name.
        const auto picked = instrument (name, "VST3", "/fake/one.vst3");
        const auto other = instrument (name, "VST3", "/fake/other.vst3");
        rig.setCatalog ({ picked, other });
        // Only the pick is made to fail. A wrong fallback to the other entry would succeed and
        // show up as a second creation.
        rig.fail (picked, "boom");
        rig.loader.loadSelectedPlugin (2);
        EXPECT_EQ (rig.creations, 1) << "a second plug-in was created";
        EXPECT_FALSE (rig.statuses.joinIntoString ("\n").contains ("trying fallback format"));
        EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
        EXPECT_EQ (rig.runtime.loadedPluginIdentifier, "");
    }
}

// Swapping the VST3 for its Audio Unit matches names without regard to case, so "Big Synth" finds
// "BIG SYNTH". This is looser than the fallback after a failed load, which needs exactly the same
// name.
TEST (InstrumentLoader, AListedVst3LoadsAsItsSameNamedAudioUnitWithTheSafeguardText)
{
    const auto vst3 = instrument ("Big Synth", "VST3");
    const auto au = instrument ("BIG SYNTH", "AudioUnit");
    // A "Name|Maker" entry names both formats; the VST3's identifier string
    // names only the VST3, so its Audio Unit runs here.
    for (const auto& [entry, suffix] :
         { std::pair<juce::String, juce::String> { "big synth|",
                                                   " Isolated runtime failed (runtime-host-helper-missing), using in-process fallback." },
           std::pair<juce::String, juce::String> { vst3.createIdentifierString(), "" } })
    {
        SCOPED_TRACE (entry);
        LoaderRig rig; // its host program is missing: an isolated start fails at once
        rig.openDevice();
        rig.setCatalog ({ vst3, au });
        rig.stores.isolatedHosts.isolatedHostPlugins.add (entry);
        rig.loader.loadSelectedPlugin (2);
        // Exactly two messages: the swap happens before anything is created, so no failed VST3
        // attempt is reported in between.
        ASSERT_EQ (rig.statuses.size(), 2);
        EXPECT_EQ (rig.statuses[0], "Applying isolated-host compatibility safeguards. Loading plugin: BIG SYNTH (AudioUnit)...");
        // With the entry by name, the Audio Unit is also meant to run isolated; that start fails,
        // the load goes on in-process, and the suffix says why. With the VST3's identifier string
        // no isolated start is tried for the Audio Unit, so the suffix is empty.
        EXPECT_EQ (rig.statuses[1], "Loaded: BIG SYNTH (AudioUnit)." + suffix);
        EXPECT_EQ (rig.runtime.loadedPluginIdentifier, au.createIdentifierString());
        EXPECT_TRUE (rig.diagnostics().contains ("loadSelectedPlugin: isolated-host format override VST3 -> AudioUnit for Big Synth"));
        // Playing a note proves that the instance is connected to the audio callback and not
        // merely reported as loaded.
        EXPECT_GT (rig.playNote(), 0.01f);
    }
}

TEST (InstrumentLoader, ADebuggerIsMentionedBeforeTheLoad)
{
    LoaderRig rig;
    rig.setCatalog ({ instrument ("Synth", "VST3") });
    // The check is a replaceable function, so the test gives the same result with or without a
    // real debugger.
    rig.loader.isDebuggerAttached = [] { return true; };
    rig.loader.loadSelectedPlugin (2);
    // The warning sits between the first status and the result, and it does not stop the load.
    EXPECT_EQ (rig.statuses[1], "Debugger detected: some complex plugins may fail to load. Test normal run if needed.");
    EXPECT_EQ (rig.statuses[2], "Loaded: Synth (VST3).");
    EXPECT_TRUE (rig.diagnostics().contains ("loadSelectedPlugin: debugger-attached warning"));
}

// The refusal has to come before the current instrument is unloaded. If the loader cleared the
// layer first and looked at the kind of plug-in afterwards, the identifier would be empty and the
// second note silent.
TEST (InstrumentLoader, PickingAnEffectKeepsTheLoadedInstrumentPlaying)
{
    LoaderRig rig;
    rig.openDevice();
    const auto synth = instrument ("Synth", "VST3");
    // The final false marks Echo as an effect, which makes it item 3 in the chooser but not
    // loadable as an instrument.
    rig.setCatalog ({ synth, instrument ("Echo", "VST3", {}, false) });
    rig.loader.loadSelectedPlugin (2);
    ASSERT_GT (rig.playNote (60), 0.01f);

    rig.loader.loadSelectedPlugin (3);
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Only instruments are supported in this step.");
    EXPECT_EQ (rig.runtime.loadedPluginIdentifier, synth.createIdentifierString());
    // A different note from the first one, so what is heard is a newly started note.
    EXPECT_GT (rig.playNote (64), 0.01f) << "the instrument fell silent";
}

// A second pick of the same entry must not create, unload or report anything: the instance keeps
// its address, the creation count stays at 1 and no status appears.
TEST (InstrumentLoader, PickingTheLoadedInstrumentOnlyRefreshesTheLoadButton)
{
    LoaderRig rig;
    rig.setCatalog ({ instrument ("Synth", "VST3") });
    rig.loader.loadSelectedPlugin (2);
    auto* first = rig.runtime.layer1Instance.get();
    // Taken after the first load, because that load may have updated the button as well; only the
    // one further update is checked.
    const int updates = rig.loadButtonUpdates;
    rig.statuses.clear();
    rig.loader.loadSelectedPlugin (2);
    EXPECT_EQ (rig.runtime.layer1Instance.get(), first);
    EXPECT_EQ (rig.loadButtonUpdates, updates + 1);
    EXPECT_TRUE (rig.statuses.isEmpty());
    EXPECT_EQ (rig.creations, 1);
}

// The loader takes the channel count from the open device, then prepares the plug-in at that
// device's rate and block size.
TEST (InstrumentLoader, ADeviceWithOneOutputGetsTheMonoLayoutAtTheDeviceFormat)
{
    for (const int outputs : { 1, 2 })
    {
        SCOPED_TRACE (outputs);
        LoaderRig rig;
        rig.openDevice (44100.0, 256, outputs);
        rig.setCatalog ({ instrument ("Synth", "VST3") });
        rig.loader.loadSelectedPlugin (2);
        auto* plugin = rig.loadedFake();
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), outputs);
        // 44100 and 256 are the values passed to openDevice above, so the plug-in was prepared for
        // the device in use.
        EXPECT_EQ (plugin->preparedRate.load(), 44100.0);
        EXPECT_EQ (plugin->preparedBlock.load(), 256);
        EXPECT_TRUE (rig.diagnostics().contains (outputs == 1 ? "loadSelectedPlugin: mono bus layout"
                                                              : "loadSelectedPlugin: stereo bus layout"));
    }
}

// Skipping wins over deferring when both are set, as the third case shows by its log line. When
// neither is set, at least one block runs, so a policy of 0 blocks still gives 1, and 3 gives 3.
TEST (InstrumentLoader, WarmUpFollowsThePolicy)
{
    struct Case
    {
        bool skip, defer;
        int warmupBlocks, expectedBlocks;
        const char* line;
    };
    for (const auto& c : { Case { true, false, 8, 0, "startup warmup skipped by policy" },
                           Case { false, true, 8, 0, "startup warmup deferred (requires audio-thread context)" },
                           Case { true, true, 8, 0, "startup warmup skipped by policy" },
                           Case { false, false, 0, 1, nullptr }, Case { false, false, 3, 3, nullptr } })
    {
        SCOPED_TRACE (juce::String (c.skip ? "skip " : "") + (c.defer ? "defer " : "") + juce::String (c.warmupBlocks));
        LoaderRig rig;
        // The plug-in is handed straight to the warm-up and not loaded, so the block count holds
        // nothing but warm-up blocks.
        runtime_test::FakePlugin plugin (runtime_test::FakePlugin::Kind::sineSynth);
        PluginLoadPolicy policy;
        policy.skipWarmupProcessBlock = c.skip;
        policy.requireAudioThreadForWarmup = c.defer;
        policy.warmupBlocks = c.warmupBlocks;
        // The 1 and 16 passed here are deliberately smaller than the 2 channels and 32 samples the
        // plug-in must receive, which shows that both are raised.
        rig.loader.runStartupWarmup (plugin, 1, 16, policy);
        EXPECT_EQ (plugin.blocks.load(), c.expectedBlocks);
        if (c.expectedBlocks > 0)
        {
            // At least 32 samples, and as wide as the plug-in's buses.
            EXPECT_EQ (plugin.lastBlockLength.load(), 32);
            EXPECT_EQ (plugin.lastChannels.load(), 2);
        }
        // The cases that run blocks carry no log line to look for.
        if (c.line != nullptr)
        {
            EXPECT_TRUE (rig.diagnostics().contains (juce::String ("loadSelectedPlugin: ") + c.line));
        }
    }
}

// The limit itself still counts as fast: 15000 ms clears the tag and 15001 ms sets it. The last
// pass sets it again, which the policy check after the loop relies on.
TEST (InstrumentLoader, ALoadOver15000MsIsTaggedSlowAndAFastOneClearsTheTag)
{
    LoaderRig rig;
    const auto synth = instrument ("Synth", "VST3");
    rig.setCatalog ({ synth, instrument ("Other", "VST3") });
    juce::int64 now = 1000000;
    juce::int64 loadTakes = 0;
    // The loader reads the time from this variable, so a load can seem to take 15 seconds without
    // any waiting.
    rig.loader.wallClockMs = [&] { return now; };
    // Creating a plug-in is the only thing that moves the clock, so the time measured for a load
    // is exactly loadTakes.
    rig.onCreate = [&] (const juce::PluginDescription&) { now += loadTakes; };

    // Reads the reasons of the synth alone; the equally slow loads of the other plug-in do not
    // show up here.
    const auto reasons = [&] { return rig.stores.stability.getPluginStabilityReason (synth); };
    for (const auto& [takes, tagged] : { std::pair { 15001, true }, std::pair { 15000, false }, std::pair { 15001, true } })
    {
        SCOPED_TRACE (takes);
        loadTakes = takes;
        rig.loader.loadSelectedPlugin (3); // something else first, so the synth loads again
        loadTakes = takes;
        rig.loader.loadSelectedPlugin (2);
        EXPECT_EQ (reasons().contains ("history-slow-load"), tagged) << reasons();
    }
    // The tag makes the next load settle longer.
    EXPECT_EQ (makePluginLoadPolicy (synth, rig.stores.stability, {}).settleMs, 1200);
}

// Creation succeeds here and the failure comes one step later, so everything set up by then has to
// be undone: the instance, the audio thread's pointer to it, the identifier and the marker file.
TEST (InstrumentLoader, APrepareThatThrowsLoadsNothingAndSaysSo)
{
    LoaderRig rig;
    rig.openDevice();
    const auto synth = instrument ("Synth", "VST3");
    rig.setCatalog ({ synth });
    rig.throwOnPrepare = true;
    rig.loader.loadSelectedPlugin (2);
    // The message names the step that failed, which tells this case apart from a plug-in that
    // could not be created.
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1],
               "Plugin load failed: prepare-for-realtime failed - no quarantine; retry or use Hide Plugins.");
    EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    // The audio thread plays through this pointer, so it must not outlive the instance it points
    // to.
    EXPECT_EQ (rig.runtime.layer1RealtimeProcessor.load(), nullptr);
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_EQ (rig.stores.stability.getPluginStabilityReason (synth), "prepare-for-realtime-failed");
    EXPECT_FALSE (rig.stores.crashRecoveryMarker.file().exists());
    EXPECT_TRUE (rig.runtime.loadedPluginIdentifier.isEmpty());
}

TEST (InstrumentLoader, TheEditorOpensAfterTheSettleTimeOnlyForThePluginSource)
{
    for (const bool hardware : { false, true })
    {
        SCOPED_TRACE (hardware ? "hardware source" : "plug-in source");
        LoaderRig rig;
        rig.openDevice();
        const auto synth = instrument ("Synth", "VST3");
        rig.setCatalog ({ synth });
        rig.runtime.sourceIsHardwareMode = hardware;
        // Read before the load, so that the wait below follows the policy for this plug-in and not
        // a fixed number.
        const auto settle = makePluginLoadPolicy (synth, rig.stores.stability, {}).settleMs;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        rig.loader.loadSelectedPlugin (2);
        // Still zero when the load returns: the editor is opened later from the message loop,
        // which runs only once the test pumps it.
        EXPECT_EQ (rig.windows.count ("show"), 0);
        // Gives up 600 ms after the settle time. With the hardware source nothing ends the wait
        // early, so the full time passes before the zero count is accepted.
        pumpUntil ([&] { return rig.windows.count ("show") > 0; }, (settle + 600) / 1000.0);
        EXPECT_EQ (rig.windows.count ("show"), hardware ? 0 : 1);
        if (! hardware)
        {
            // The window may not appear before the settle time plus 120 ms, with 15 ms allowed for
            // timer tolerance. For a settle time of 1200 ms that means no earlier than 1305 ms
            // after the start.
            EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, settle + 120 - 15);
        }
    }
}

namespace
{
// A CLAP plug-in as the hosting library wraps it, with or without an editor.
class EditorlessOrNotClap : public ph::IPlugin
{
public:
    explicit EditorlessOrNotClap (bool editor) : withEditor (editor) {}
    int format() const override { return 1; }
    std::string name() const override { return "XSine Instrument"; }
    std::string vendor() const override { return "Tests"; }
    bool activate (double, uint32_t) override { return true; }
    void deactivate() override {}
    bool is_active() const override { return true; }
    void process (ph::AudioBuffer&, const std::vector<ph::MidiEvent>&) override {}
    std::vector<ph::ParamInfo> parameters() override { return {}; }
    void set_parameter (uint32_t, double) override {}
    double get_parameter (uint32_t) override { return 0.0; }
    // The one answer that differs between the two cases; everything else about the plug-in stays
    // fixed.
    bool has_editor() override { return withEditor; }
    // No view is returned, which is enough here because the test only counts the show calls made
    // to the recording windows.
    void* open_editor (void*) override { return nullptr; }
    void close_editor() override {}
    bool editor_size (uint32_t&, uint32_t&) override { return false; }
    void set_resize_request_handler (std::function<void (uint32_t, uint32_t)>) override {}
    bool editor_can_resize() override { return false; }
    bool set_editor_size (uint32_t, uint32_t) override { return false; }
    void pump_main_thread() override {}

    bool withEditor;
};
} // namespace

// After the settle time the load opens the editor of a CLAP plug-in that has
// one; one without an editor opens nothing, so "Loaded: ..." stays the last word.
TEST (InstrumentLoader, TheEditorOpensUnaskedOnlyForACLAPPluginThatHasOne)
{
    for (const bool editor : { true, false })
    {
        SCOPED_TRACE (editor ? "with an editor" : "without an editor");
        LoaderRig rig;
        rig.openDevice();
        const auto synth = instrument ("XSine Instrument", "CLAP");
        rig.setCatalog ({ synth });
        // Replaces the rig's factory so that the loader receives the real CLAP wrapper class
        // around the stub plug-in. The flag is captured by value, so the factory does not depend
        // on the loop variable.
        rig.loader.createPluginInstance = [editor] (const juce::PluginDescription& d, double, int, juce::String&)
            -> std::unique_ptr<juce::AudioPluginInstance>
        { return std::make_unique<BrindlexPhClapAudioPluginInstance> (d, std::make_shared<EditorlessOrNotClap> (editor)); };
        rig.loader.loadSelectedPlugin (2);
        ASSERT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: XSine Instrument (CLAP).");
        const auto settle = makePluginLoadPolicy (synth, rig.stores.stability, {}).settleMs;
        // Without an editor this waits out the whole time, so an editor call that came late would
        // still be caught.
        pumpUntil ([&] { return rig.windows.count ("show") > 0; }, (settle + 600) / 1000.0);
        EXPECT_EQ (rig.windows.count ("show"), editor ? 1 : 0);
        // Checked again after the wait, because an attempt to open an editor could have added a
        // message of its own.
        EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Loaded: XSine Instrument (CLAP).");
    }
}

TEST (InstrumentLoader, TheEditorCallIsDroppedWhenTheLoaderIsGone)
{
    // Created outside the rig's scope so that it outlives the loader; a late call would then be
    // counted here and not reach a destroyed object.
    auto windows = std::make_unique<RecordingEditorWindows>();
    {
        LoaderRig rig;
        rig.loader.editorWindows = windows.get();
        rig.setCatalog ({ instrument ("Synth", "VST3") });
        rig.loader.loadSelectedPlugin (2);
    }
    // Runs the message loop after the loader has been destroyed, giving a delayed call that is
    // still pending the chance to fire.
    pumpFor (1500);
    EXPECT_EQ (windows->count ("show"), 0);
}

TEST (InstrumentLoader, TheFormatManagerHasJucesFormatsAndOneClapFormat)
{
    LoaderRig rig;
    juce::StringArray names;
    for (auto* format : rig.loader.pluginFormatManager.getFormats())
        names.add (format->getName());
    EXPECT_TRUE (names.contains ("VST3"));
    // indexOf returns the first match, so finding it at the last place also proves that CLAP is
    // registered only once.
    EXPECT_EQ (names.indexOf ("CLAP"), names.size() - 1);
    const int count = names.size();
    // Registering again with the same flag must add nothing, or each format would be listed twice.
    registerPluginFormats (rig.loader.pluginFormatManager, rig.loader.pluginFormatsRegistered);
    EXPECT_EQ (rig.loader.pluginFormatManager.getNumFormats(), count);
}

// ---- unloading ----------------------------------------------------------------------

TEST (InstrumentLoader, UnloadingARolandInstrumentPausesWithTheLockHeldWhileCallbacksStaySilent)
{
    // The maker's name is matched with case, so "Roland Corporation" gets the pause and "roland
    // lowercase" does not.
    for (const juce::String maker : { "Roland Corporation", "roland lowercase" })
    {
        SCOPED_TRACE (maker);
        LoaderRig rig;
        rig.openDevice();
        auto synth = instrument ("Synth", "VST3");
        synth.manufacturerName = maker;
        rig.setCatalog ({ synth });
        rig.loader.loadSelectedPlugin (2);
        ASSERT_GT (rig.playNote (60), 0.01f);

        // The device's thread keeps calling back while the message thread unloads.
        std::atomic<bool> stop { false };
        // Shared between the audio thread and the test's thread, hence atomic.
        std::atomic<int> calls { 0 }, loud { 0 };
        std::atomic<double> longestMs { 0.0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> out (2, 512);
            while (! stop)
            {
                const auto t0 = juce::Time::getMillisecondCounterHiRes();
                out.clear();
                rig.runtime.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
                // Only the audio thread writes this value, so reading it and storing the larger
                // one needs no further protection.
                longestMs = std::max (longestMs.load(), juce::Time::getMillisecondCounterHiRes() - t0);
                loud += out.getMagnitude (0, 512) > 0.0f ? 1 : 0;
                ++calls;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
        // Waits until the callbacks are really running, so the unload cannot start before the
        // thread does.
        while (calls < 3)
            std::this_thread::yield();
        // Sound from before the unload does not count; from here on each block is expected to be
        // silent.
        loud = 0;
        const int before = calls;
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        rig.loader.unloadPlugin();
        const auto took = juce::Time::getMillisecondCounterHiRes() - t0;
        const int during = calls - before;
        stop = true;
        audio.join();

        const bool roland = maker.contains ("Roland");
        if (roland)
        {
            EXPECT_GE (took, 200.0);
            // With 2 ms of sleep between calls, a pause of 200 ms has room for far more than 20
            // callbacks. If they waited for the lock held during the pause, only one or two would
            // be counted.
            EXPECT_GE (during, 20) << "the callbacks waited for the lock";
        }
        else
        {
            EXPECT_LT (took, 150.0);
        }
        // A callback stuck behind the lock would last about as long as the pause, 200 ms or more,
        // so 50 ms separates the two clearly.
        EXPECT_LT (longestMs.load(), 50.0);
        EXPECT_EQ (loud.load(), 0);
        EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    }
}

// The unload has to clean up in two situations: with no plug-in loaded but a marker file on disk,
// and with a loaded plug-in that has preview notes held and queued.
TEST (InstrumentLoader, UnloadingResetsTheStateAndRemovesALeftoverMarker)
{
    LoaderRig rig;
    // Nothing loaded, but a marker left behind.
    ASSERT_TRUE (rig.stores.crashRecoveryMarker.file().replaceWithText ("/left/over"));
    // There is no early return when nothing is loaded: the marker is removed and the editor window
    // is still told to go.
    rig.loader.unloadPlugin();
    EXPECT_FALSE (rig.stores.crashRecoveryMarker.file().exists());
    EXPECT_EQ (rig.windows.count ("delete"), 1);

    rig.openDevice();
    rig.setCatalog ({ instrument ("Synth", "VST3") });
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (rig.stores.crashRecoveryMarker.file().existsAsFile());
    // Held and queued preview notes belong to the instrument that is leaving; kept, they could
    // reach the next one loaded.
    rig.runtime.heldPreviewNotes = 3;
    rig.runtime.queuePreviewMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    rig.loader.unloadPlugin();
    EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    EXPECT_EQ (rig.runtime.layer1RealtimeProcessor.load(), nullptr);
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_FALSE (rig.runtime.preparedForRealtime.load());
    EXPECT_EQ (rig.runtime.heldPreviewNotes.load(), 0);
    EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 0);
    EXPECT_TRUE (rig.runtime.loadedPluginIdentifier.isEmpty());
    EXPECT_TRUE (rig.loader.loadedPluginName.isEmpty());
    EXPECT_TRUE (rig.loader.loadedPluginFile.isEmpty());
    // The remembered key is emptied together with the file, so the marker's state in memory and on
    // disk agree.
    EXPECT_TRUE (rig.stores.crashRecoveryMarker.crashRecoveryMarkerKey.isEmpty());
    EXPECT_FALSE (rig.stores.crashRecoveryMarker.file().exists());
    EXPECT_EQ (rig.showUi.back(), false);
}

TEST (InstrumentLoader, UnloadingTheSecondLayerResetsOnlyTheRoundRobinSlotAimedAtIt)
{
    LoaderRig rig;
    rig.openDevice();
    auto layer2 = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
    const auto d = layer2->description();
    // Layers are counted from 0 here, so 1 is the second layer, while targetLayer in the slots
    // below counts from 1 and calls the same layer 2.
    rig.runtime.publishInstrument (1, std::move (layer2), d, {});
    auto& slots = rig.loader.roundRobinSlots;
    slots[0].targetLayer = 2;
    slots[0].parameterIndex = 5;
    slots[0].parameterName = "Cutoff";
    slots[0].steps = 4;
    // The control case: this slot aims at the first layer and must keep its parameter index of 3.
    slots[1].targetLayer = 1;
    slots[1].parameterIndex = 3;
    rig.loader.roundRobinLearnSlot = 0;

    // Collects the callbacks in one list, so that their order is checked along with their
    // arguments.
    std::vector<juce::String> calls;
    rig.loader.releaseLayer2Plugin = [&] { calls.push_back ("release"); };
    rig.loader.showRoundRobinParameterLabel = [&] (int slot, const juce::String& text) {
        calls.push_back ("label " + juce::String (slot) + " " + text);
    };
    rig.loader.updateRoundRobinSlotLayerLabel = [&] (int slot) { calls.push_back ("layer " + juce::String (slot)); };
    // The learn's end still sees its slot, so it can reset that slot's Learn button.
    rig.loader.endRoundRobinLearn = [&] { calls.push_back ("end learn " + juce::String (rig.loader.roundRobinLearnSlot)); };
    rig.loader.unloadLayer2Plugin();

    EXPECT_EQ (rig.runtime.layer2Instance, nullptr);
    EXPECT_EQ (rig.runtime.layer2RealtimeProcessor.load(), nullptr);
    // Back to the defaults: first layer, no parameter (-1), an empty name and a single step.
    EXPECT_EQ (slots[0].targetLayer, 1);
    EXPECT_EQ (slots[0].parameterIndex, -1);
    EXPECT_TRUE (slots[0].parameterName.isEmpty());
    EXPECT_EQ (slots[0].steps, 1);
    EXPECT_EQ (slots[1].parameterIndex, 3);
    // The release comes first, then the reset slot's parameter label, then the layer labels of
    // both slots, including the one whose settings did not change, and the end of the learn last.
    EXPECT_EQ (calls, (std::vector<juce::String> { "release", "label 0 (none)", "layer 0", "layer 1", "end learn 0" }));
    // Cleared only after the callback, which still recorded slot 0.
    EXPECT_EQ (rig.loader.roundRobinLearnSlot, -1);
}

// A plug-in that keeps throwing is taken out in two steps: the audio side notices the failures
// during playback, and servicing the notices then performs the unload.
TEST (InstrumentLoader, ABypassNoticeRunsTheWholeUnload)
{
    LoaderRig rig;
    rig.openDevice();
    rig.setCatalog ({ instrument ("Synth", "VST3") });
    rig.loader.loadSelectedPlugin (2);
    ASSERT_TRUE (rig.stores.crashRecoveryMarker.file().existsAsFile());
    rig.loadedFake()->throwBlocks = 10;
    rig.playNote (60, 6);
    rig.runtime.serviceRealtimeNotices();
    EXPECT_EQ (rig.runtime.layer1Instance, nullptr);
    // The name and the marker are kept by the loader and its stores. Finding them cleared shows
    // that the notice went through the loader's own unload and did not just drop the instance.
    EXPECT_TRUE (rig.loader.loadedPluginName.isEmpty());
    EXPECT_FALSE (rig.stores.crashRecoveryMarker.file().exists());
    EXPECT_EQ (rig.windows.count ("delete"), 2); // the load's unload and the notice's
}

// ---- look-ups -----------------------------------------------------------------------

TEST (InstrumentLoader, TheLoadedDescriptionComesFromTheListTheCatalogOrTheLoadedStrings)
{
    // The sources are tried in order: the plug-in list if one is set, then the catalog, and last a
    // description put together from the loaded strings.
    LoaderRig rig;
    auto listed = instrument ("Listed", "VST3");
    listed.version = "from the list";
    // An identifier string does not include the version, so both copies answer to the same
    // identifier and the version tells which source was used.
    auto inCatalog = listed;
    inCatalog.version = "from the catalog";
    juce::KnownPluginList list;
    list.addType (listed);
    rig.setCatalog ({ inCatalog });
    rig.loader.loadedPluginName = "Name";
    rig.loader.loadedPluginFormat = "CLAP";
    rig.loader.loadedPluginFile = "/the/file";

    rig.runtime.loadedPluginIdentifier = listed.createIdentifierString();
    EXPECT_EQ (rig.loader.findLoadedPluginDescription().version, "from the catalog");
    // The list is set only now; until then the catalog had to supply the answer.
    rig.loader.instrumentPluginList = &list;
    EXPECT_EQ (rig.loader.findLoadedPluginDescription().version, "from the list");

    // Known to neither source, so the description is built from the loaded name and format, with
    // the identifier itself standing in as fileOrIdentifier.
    rig.runtime.loadedPluginIdentifier = "VST3-Gone-1-2";
    auto d = rig.loader.findLoadedPluginDescription();
    EXPECT_EQ (d.fileOrIdentifier, "VST3-Gone-1-2");
    EXPECT_EQ (d.name, "Name");
    EXPECT_EQ (d.pluginFormatName, "CLAP");

    // With no identifier either, the loaded file path takes that place.
    rig.runtime.loadedPluginIdentifier = {};
    d = rig.loader.findLoadedPluginDescription();
    EXPECT_EQ (d.fileOrIdentifier, "/the/file");
    // The loader keeps no maker's name among its loaded strings, so this field stays empty.
    EXPECT_TRUE (d.manufacturerName.isEmpty());
}

TEST (InstrumentLoader, InstanceLookUpsCompareIdentifiersAndTheMakersName)
{
    runtime_test::FakePlugin plugin (runtime_test::FakePlugin::Kind::sineSynth, runtime_test::FakePlugin::instrumentBuses(),
                                     "Synth");
    const auto own = plugin.description();
    auto other = own;
    // The format is part of the identifier string, so the same plug-in under another format does
    // not match.
    other.pluginFormatName = "VST3";
    EXPECT_TRUE (pluginInstanceMatchesIdentifier (own, &plugin));
    EXPECT_FALSE (pluginInstanceMatchesIdentifier (other, &plugin));
    EXPECT_FALSE (pluginInstanceMatchesIdentifier (own, nullptr));

    // The name must contain "Roland" in exactly this spelling. "ROLAND" and "roland" are not
    // recognised, and neither is an empty maker.
    for (const auto& [maker, roland] : { std::pair<const char*, bool> { "Roland Corporation", true },
                                         { "Roland", true }, { "ROLAND", false }, { "roland", false }, { "", false } })
    {
        plugin.maker = maker;
        EXPECT_EQ (isRolandPluginInstance (&plugin), roland) << maker;
    }
    // A null instance is answered with false, so callers can ask without checking first whether a
    // plug-in is loaded.
    EXPECT_FALSE (isRolandPluginInstance (nullptr));
}
