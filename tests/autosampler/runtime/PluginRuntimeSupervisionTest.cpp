// The panel timer's watch over the isolated runtime host, on a fake host
// starter and an injected clock: the texts of an ended host, the three
// restart attempts and what follows them, and the re-prepare crash marker.
#include "FakePlugins.h"
#include "support/TestEnvironment.h"

#include "autosampler/runtime/PluginRuntimeSupervision.h"

#include <gtest/gtest.h>

namespace
{
// Starts report when the test says so; each start is kept.
struct FakeHostStarter : RuntimeHostStarter
{
    // Plain reads of the fields below, so a test can also set `state` and `running` directly,
    // without going through a start.
    int hostState() override { return state; }
    bool hostRunning() override { return running; }
    bool startHost (const juce::PluginDescription& d, juce::String& reason,
                    RuntimeHostClient::StartContinuation onFinished) override
    {
        // Kept before the refusal check, so a refused start is counted in `started` as well as an
        // accepted one.
        started.push_back (d);
        if (refuseWith.isNotEmpty())
        {
            reason = refuseWith;
            return false;
        }
        state = 1;
        // Held, not called: the tick that asked for the start returns while the host is still
        // starting, and the outcome arrives only when the test calls finish().
        pending = std::move (onFinished);
        return true;
    }
    // Ends the start under way; one must be pending, since the stored continuation is called
    // without a check.
    void finish (bool ok, const juce::String& reason = {})
    {
        // The state is set before the continuation runs, so whatever the supervision reads from
        // the host inside it already matches the outcome.
        state = ok ? 2 : 0;
        running = ok;
        // Moved to a local and cleared before the call, so a continuation that starts the host
        // again can store its own without this function wiping it afterwards.
        auto continuation = std::move (pending);
        pending = nullptr;
        continuation (ok, reason);
    }
    // Changes only what the host reports. The supervision is not told, so a test that wants the
    // exit handled calls hostEnded() itself.
    void end()
    {
        state = 0;
        running = false;
    }

    // 0 with no host, 1 from an accepted start until finish(), 2 after a start that succeeded.
    int state = 0;
    bool running = false;
    juce::String refuseWith;
    std::vector<juce::PluginDescription> started;
    RuntimeHostClient::StartContinuation pending;
};

// The id is taken from the name alone, so two descriptions with the same name differ only by file
// and by whatever the test changes afterwards.
juce::PluginDescription synth (const juce::String& name = "Iso Synth", const juce::String& file = "/plugins/Iso Synth.vst3")
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = file;
    d.uniqueId = name.hashCode();
    return d;
}

// A runtime with an isolated plug-in loaded and no host running, which is the condition under
// which a tick starts a restart. The callbacks capture `this`, so an object of this type must stay
// where it was built. Every text the supervision shows or logs is collected in order.
struct Supervised
{
    Supervised()
    {
        runtime.isolatedRequested = true;
        runtime.layer1Instance = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
        supervision.nowMs = [this] { return now; };
        supervision.showStatus = [this] (const juce::String& text) { statuses.add (text); };
        supervision.diagnostics = [this] (const juce::String& line) { diagnosticLines.add (line); };
        supervision.findLoadedPluginDescription = [this] { return loaded; };
        supervision.findRestartDescription = [this] { return restartWith; };
        supervision.loadStartPending = [this] { return loadStarting; };
    }
    // One timer tick at `at` ms; true when it ended the tick.
    bool tickAt (juce::int64 at)
    {
        // Set before the call because the supervision reads the time through nowMs, which returns
        // this field.
        now = at;
        return supervision.superviseRestart();
    }

    juce::File folder = testing_support::makeTempFolder ("supervision");
    CrashRecoveryMarker marker { folder.getChildFile ("plugin-runtime-state.txt"), {} };
    AutosamplerRuntime runtime;
    FakeHostStarter host;
    bool markerWritten = false;
    // Takes references to the four members above, so it has to be declared after them.
    // `markerWritten` is shared: the supervision changes it and the tests read it.
    PluginRuntimeSupervision supervision { runtime, host, marker, markerWritten };

    juce::int64 now = 0;
    juce::StringArray statuses, diagnosticLines;
    juce::PluginDescription loaded = synth();
    // What the next attempt will start; reset() stands for a plug-in whose description cannot be
    // found.
    std::optional<juce::PluginDescription> restartWith = synth();
    bool loadStarting = false;
};

const juce::String repeated ("Isolated host failed repeatedly. Please reload plugin.");
} // namespace

TEST (PluginRuntimeSupervision, ThreeFailedRestartsThenTheRepeatedTextAtMostEvery2500Ms)
{
    Supervised s;
    // The ticks run at 0, 2000 and 4000 ms after this for the three attempts, and the later times
    // in the test are counted from it too.
    const juce::int64 t0 = 100000;
    EXPECT_FALSE (s.tickAt (t0));
    ASSERT_EQ (s.host.started.size(), 1u) << "the first attempt comes at the first tick";
    EXPECT_EQ (s.runtime.runtimeHostPluginKey, "__starting__");
    EXPECT_FALSE (s.tickAt (t0 + 1500)) << "a start under way is left alone";
    s.host.finish (false, "runtime-host-exited");
    // One millisecond short of the spacing: the first attempt has already failed, yet the second
    // must wait until 2000 ms after the first began.
    EXPECT_FALSE (s.tickAt (t0 + 1999));
    EXPECT_EQ (s.host.started.size(), 1u) << "attempts are 2000 ms apart";
    EXPECT_FALSE (s.tickAt (t0 + 2000));
    s.host.finish (false, "runtime-host-timeout");
    EXPECT_FALSE (s.tickAt (t0 + 4000));
    s.host.finish (false, "runtime-host-exited");
    EXPECT_EQ (s.host.started.size(), 3u);
    EXPECT_EQ (s.statuses, juce::StringArray ({ "Isolated host restart attempt 1 failed (runtime-host-exited). Retrying...",
                                                "Isolated host restart attempt 2 failed (runtime-host-timeout). Retrying...",
                                                "Isolated host restart failed (runtime-host-exited). Please reload plugin." }));
    EXPECT_TRUE (s.runtime.runtimeHostPluginKey.isEmpty());

    // No fourth attempt; the ticks end here and repeat the text 2500 ms apart.
    s.statuses.clear();
    // Ticks of 33 ms, the last at t0 + 11986. Three texts fit only if the first one waits as well:
    // shown at once at 4033, they would fall at 4033, 6541, 9049 and 11557, which makes four.
    for (juce::int64 t = t0 + 4033; t <= t0 + 12000; t += 33)
        EXPECT_TRUE (s.tickAt (t));
    EXPECT_EQ (s.host.started.size(), 3u);
    EXPECT_EQ (s.statuses.joinIntoString ("|"), repeated + "|" + repeated + "|" + repeated);
    EXPECT_FALSE (s.runtime.pluginProcessingEnabled.load());

    // A new load starts over.
    s.supervision.resetRestartCount();
    // The next tick starts a host at once, because the last attempt, at t0 + 4000, is far more
    // than 2000 ms ago. It returns false again, as the attempts are no longer used up.
    EXPECT_FALSE (s.tickAt (t0 + 12033));
    EXPECT_EQ (s.host.started.size(), 4u);
}

TEST (PluginRuntimeSupervision, ASuccessResetsTheCountSoALaterCrashGetsThreeAttemptsAgain)
{
    Supervised s;
    s.tickAt (1000);
    s.host.finish (false, "runtime-host-exited");
    s.tickAt (3000);
    s.host.finish (true);
    EXPECT_EQ (s.statuses[s.statuses.size() - 1], "Isolated host recovered automatically for Iso Synth.");
    // The key held "__starting__" during the start. Success replaces it with the identifier of the
    // plug-in that was started, whereas a failure leaves it empty.
    EXPECT_EQ (s.runtime.runtimeHostPluginKey, synth().createIdentifierString());
    EXPECT_TRUE (s.runtime.pluginProcessingEnabled.load());
    EXPECT_TRUE (s.runtime.firstCbPending.load());
    EXPECT_EQ (s.supervision.runtimeHostRestartCount.load(), 0);
    EXPECT_FALSE (s.tickAt (4000));
    EXPECT_EQ (s.host.started.size(), 2u) << "a running host is left alone";

    // It crashes: the exit text, then three attempts again.
    s.host.end();
    // Called after the fake host is down, so the supervision finds state 0 and not a running host.
    s.supervision.hostEnded();
    EXPECT_EQ (s.statuses[s.statuses.size() - 1],
               "Isolated runtime plugin process exited. Waiting for isolated host restart.");
    EXPECT_EQ (s.diagnosticLines, juce::StringArray ({ "runtime host: worker exited unexpectedly" }));
    EXPECT_FALSE (s.runtime.pluginProcessingEnabled.load());
    s.statuses.clear();
    // Spaced by exactly 2000 ms, so each tick makes one attempt. With the two starts before the
    // crash that gives five in all.
    for (juce::int64 t : { 10000, 12000, 14000 })
    {
        EXPECT_FALSE (s.tickAt (t));
        s.host.finish (false, "x");
    }
    EXPECT_EQ (s.host.started.size(), 5u);
    // The second failure after the crash is named attempt 2, so the numbering began again at 1 and
    // did not go on from the failure before the recovery.
    EXPECT_EQ (s.statuses[1], "Isolated host restart attempt 2 failed (x). Retrying...");
    EXPECT_EQ (s.statuses[2], "Isolated host restart failed (x). Please reload plugin.");
    // 2500 ms after the third attempt at 14000: the attempts are used up, so the tick ends here.
    EXPECT_TRUE (s.tickAt (16500));
}

TEST (PluginRuntimeSupervision, ARefusedStartAndAMissingDescriptionCountAsAttempts)
{
    Supervised s;
    // Without a description there is nothing to hand to the host, so the attempt ends inside the
    // tick with its own text and no start.
    s.restartWith.reset();
    s.tickAt (1000);
    EXPECT_TRUE (s.host.started.empty());
    EXPECT_EQ (s.statuses[0], "Isolated host requires plugin descriptor reload. Please reload plugin once.");

    s.restartWith = synth();
    // A refusal is reported by startHost() itself, so no finish() is needed. These ticks are
    // attempts 2 and 3, which is why the first refusal already reads "attempt 2".
    s.host.refuseWith = "runtime-host-helper-missing";
    s.tickAt (3000);
    s.tickAt (5000);
    EXPECT_EQ (s.statuses, juce::StringArray ({ "Isolated host requires plugin descriptor reload. Please reload plugin once.",
                                                "Isolated host restart attempt 2 failed (runtime-host-helper-missing). Retrying...",
                                                "Isolated host restart failed (runtime-host-helper-missing). Please reload plugin." }));
    // The repeated text is due exactly 2500 ms after the third attempt at 5000.
    EXPECT_TRUE (s.tickAt (7500));
    EXPECT_EQ (s.statuses[s.statuses.size() - 1], repeated);
}

TEST (PluginRuntimeSupervision, NothingRestartsWhileTheSupervisionIsDormantAndItResumesByItself)
{
    struct Case
    {
        const char* what;
        // Called with true to bring the condition about and with false to undo it, on the same
        // fixture.
        std::function<void (Supervised&, bool)> set;
    };
    const Case cases[] = {
        { "not isolated", [] (Supervised& s, bool on) { s.runtime.isolatedRequested = ! on; } },
        { "hardware source", [] (Supervised& s, bool on) { s.runtime.sourceIsHardwareMode = on; } },
        { "capture run", [] (Supervised& s, bool on) { s.runtime.autosampleJobRunning = on; } },
        { "calibration", [] (Supervised& s, bool on) { s.runtime.velocityCalibrationRunning = on; } },
        { "a load's start", [] (Supervised& s, bool on) { s.loadStarting = on; } },
        { "a host starting", [] (Supervised& s, bool on) { s.host.state = on ? 1 : 0; } },
        { "a host running", [] (Supervised& s, bool on)
          {
              s.host.state = on ? 2 : 0;
              s.host.running = on;
          } },
    };
    for (const auto& c : cases)
    {
        Supervised s;
        c.set (s, true);
        EXPECT_FALSE (s.tickAt (1000)) << c.what;
        EXPECT_TRUE (s.host.started.empty()) << c.what;
        c.set (s, false);
        // Only 33 ms after the dormant tick, and the start comes at once. Had that tick counted as
        // an attempt, the 2000 ms spacing would hold this one back until 3000.
        s.tickAt (1033);
        EXPECT_EQ (s.host.started.size(), 1u) << c.what;
    }

    // Outside the table because only the dormant half is checked: the instance is removed and not
    // put back.
    Supervised s;
    s.runtime.layer1Instance.reset();
    s.tickAt (1000);
    EXPECT_TRUE (s.host.started.empty()) << "nothing loaded";
}

TEST (PluginRuntimeSupervision, AnEndedHostHandsBackToAPreparedInProcessPluginOnly)
{
    // Owned by the test and declared before the loop, so it outlives every runtime that points to
    // it.
    runtime_test::FakePlugin realtime (runtime_test::FakePlugin::Kind::sineSynth);
    struct Case
    {
        // The first three are the conditions for the hand-back. `playing` is the expected result,
        // true only when the plug-in is not isolated, is published and is prepared.
        bool isolated, published, prepared, playing;
        const char* text;
    };
    const Case cases[] = {
        { true, true, true, false, "Isolated runtime plugin process exited. Waiting for isolated host restart." },
        { false, false, true, false, "Isolated runtime plugin process exited. Waiting for isolated host restart." },
        { false, true, false, false, "Isolated runtime plugin process exited. Waiting for isolated host restart." },
        { false, true, true, true, "Isolated runtime plugin process exited. Switched back to in-process plugin." },
    };
    for (const auto& c : cases)
    {
        Supervised s;
        s.runtime.isolatedRequested = c.isolated;
        s.runtime.layer1RealtimeProcessor = c.published ? &realtime : nullptr;
        s.runtime.preparedForRealtime = c.prepared;
        // Starts as the opposite of the expected value, so each case passes only if hostEnded()
        // really sets it.
        s.runtime.pluginProcessingEnabled = ! c.playing;
        s.supervision.hostEnded();
        EXPECT_EQ (s.runtime.pluginProcessingEnabled.load(), c.playing) << c.text;
        EXPECT_EQ (s.statuses, juce::StringArray (c.text));
        s.runtime.layer1RealtimeProcessor = nullptr;
    }
}

TEST (PluginRuntimeSupervision, TheReprepareMarkerFollowsTheFlagAndIsRemovedOnlyWhenItNamesThisPlugin)
{
    Supervised s;
    const auto& file = s.marker.file();
    // One step of the flag. The supervision acts on a change only, and `markerWritten` holds the
    // last value it followed.
    const auto follow = [&] (bool reprepare)
    {
        s.runtime.rePrepareInProgress = reprepare;
        s.supervision.followReprepareMarker();
        EXPECT_EQ (s.markerWritten, reprepare);
    };

    follow (true);
    EXPECT_EQ (file.loadFileAsString(), "reprepare|/plugins/Iso Synth.vst3");
    // Removed while the flag stays up, so that a marker written on every call, and not just on the
    // rising edge, would show as a new file.
    file.deleteFile();
    follow (true); // no edge: nothing written again
    EXPECT_FALSE (file.exists());
    follow (false);

    follow (true);
    follow (false);
    EXPECT_FALSE (file.exists()) << "the falling edge removes its own marker";

    // Another plug-in's marker (or a load's plain one) stays.
    for (const juce::String other : { "reprepare|/plugins/Other.vst3", "/plugins/Iso Synth.vst3" })
    {
        follow (true);
        // Replaced between the two edges, so the falling edge has to look at the file's content.
        // The second text names the right plug-in but lacks the "reprepare|" prefix, so it must
        // stay too.
        ASSERT_TRUE (file.replaceWithText (other));
        follow (false);
        EXPECT_EQ (file.loadFileAsString(), other);
        file.deleteFile();
    }

    // No file: nothing written, the edges still followed.
    CrashRecoveryMarker nowhere ({}, {});
    // Shares `markerWritten` with the first supervision. The last follow (false) left it false, so
    // raising the flag below is a rising edge for this one.
    PluginRuntimeSupervision noFile (s.runtime, s.host, nowhere, s.markerWritten);
    noFile.findLoadedPluginDescription = [] { return synth(); };
    s.runtime.rePrepareInProgress = true;
    noFile.followReprepareMarker();
    EXPECT_TRUE (s.markerWritten);
}

TEST (PluginRuntimeSupervision, TheRestartDescriptionIsTheChoosersEntryElseAKnownTypeMatchingEveryLoadedProperty)
{
    const auto a = synth ("Iso Synth", "/plugins/Iso Synth.vst3");
    auto bare = a;
    bare.fileOrIdentifier = {};
    auto clap = synth ("Iso Synth", "/plugins/Iso Synth.clap");
    clap.pluginFormatName = "CLAP";
    juce::KnownPluginList known;
    // Both types have the same name, so the name alone cannot tell them apart and the format has
    // to decide.
    known.addType (clap);
    known.addType (a);
    const auto key = a.createIdentifierString();

    struct Case
    {
        const char* what;
        juce::Array<juce::PluginDescription> chooser;
        juce::String key, name, format;
        // Whether an instance is loaded; without one the known list is not searched, as the third
        // case shows with the same chooser and key as the second.
        bool layer1;
        juce::String expectedFile; // empty: none found
    };
    // The case without properties reads its expected file from the list itself, so it does not
    // depend on the order in which the list keeps its types.
    const Case cases[] = {
        { "the chooser's entry", { clap, a }, key, "Iso Synth", "VST3", false, "/plugins/Iso Synth.vst3" },
        { "a chooser entry without a file: the known list", { bare }, key, "Iso Synth", "VST3", true, "/plugins/Iso Synth.vst3" },
        { "only the chooser without an instance", { bare }, key, "Iso Synth", "VST3", false, {} },
        { "name and format pick among the known types", {}, {}, "Iso Synth", "CLAP", true, "/plugins/Iso Synth.clap" },
        { "no property: the first usable known type", {}, {}, {}, {}, true, known.getTypes()[0].fileOrIdentifier },
        { "a name nobody has", {}, {}, "Other", {}, true, {} },
    };
    for (const auto& c : cases)
    {
        const auto found = findRestartablePluginDescription (c.chooser, known, c.key, c.name, c.format, c.layer1);
        // No result is turned into an empty string, which equals the empty `expectedFile` of the
        // cases that must find nothing.
        EXPECT_EQ (found.has_value() ? found->fileOrIdentifier : juce::String(), c.expectedFile) << c.what;
    }
}
