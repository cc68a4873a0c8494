// The in-process instrument's edits handed to the isolated host: the scan
// program hosts the VST3 test synth while an instance in this process is the
// one the user edits.
#include "autosampler/runtime/IsolatedStateHandover.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace
{
// Hz of channel 0 from its rising zero crossings.
double handoverRenderPitch (const juce::AudioBuffer<float>& audio, double rate)
{
    int crossings = 0, first = 0, last = 0;
    // The loop starts at 1 because each sample is compared with the one before it. Zero counts as
    // the upper side, so a crossing that lands on exact zeros is counted once.
    for (int i = 1; i < audio.getNumSamples(); ++i)
        if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
        {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    // N crossings enclose N - 1 whole periods. Five crossings from sample 100 to sample 500 at
    // 48000 Hz give 4 * 48000 / 400 = 480 Hz. A single crossing leaves first equal to last, so
    // fewer than two return 0 instead of dividing by zero.
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (double)(last - first);
}

juce::Array<juce::File> handoverStateFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, juce::String (IsolatedStateHandover::filePrefix) + "*");
}
} // namespace

TEST (IsolatedStateHandover, AnEditReachesTheHostOnceBeforeTheNextNoteAndNeverDuringARun)
{
    testing_support::ScopedEnvironment env (std::map<std::string, std::string> { { "DISPLAY", "" } });
    runtime_test::RuntimeRig rig;
    // Mode 0700 leaves the folder to its owner alone, and is set before the client is given the
    // folder.
    chmod (rig.folder.getFullPathName().toRawUTF8(), 0700);
    RuntimeHostClientSettings settings;
    settings.program = juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST);
    settings.folder = rig.folder;
    settings.log = &rig.log;
    RuntimeHostClient client (settings);
    IsolatedStateHandover handover (rig.runtime, client, &rig.log);

    // No host yet: nothing is sent.
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, BRINDLEX_TEST_VST3);
    const juce::PluginDescription* synth = nullptr;
    // There is no break, so with several instruments in the file the last one is used.
    for (const auto* type : types)
        if (type->isInstrument)
            synth = type;
    ASSERT_NE (synth, nullptr);
    juce::String error;
    auto instance = vst3.createInstanceFromDescription (*synth, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    // Ownership moves into the runtime below; this raw pointer is kept so that the test can still
    // turn a parameter on the same instance.
    auto* edited = instance.get();
    rig.runtime.publishInstrument (0, std::move (instance), *synth, {});
    EXPECT_TRUE (rig.runtime.layer1StateChanged.load()) << "a new instance's state is the host's to take";
    // The refused call must leave the change pending, because the first hand-over after the host
    // starts relies on it.
    EXPECT_FALSE (handover.handOverIfChanged());

    // Empty means no answer yet, so the wait below ends on a failed start as well as on a good
    // one.
    std::optional<bool> running;
    juce::String reason;
    ASSERT_TRUE (client.startRuntimeHost (*synth, reason, [&] (bool ok, const juce::String&) { running = ok; })) << reason;
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return running.has_value(); }, 60.0));
    ASSERT_TRUE (running.value_or (false));
    rig.runtime.runtimeHostPluginKey = client.getRuntimeHostPluginKey();

    // Sent once, then not again until a parameter moves.
    EXPECT_TRUE (handover.handOverIfChanged());
    // The successful hand-over used up the change, so a second call finds nothing to send.
    EXPECT_FALSE (handover.handOverIfChanged());
    juce::AudioProcessorParameter* detune = nullptr;
    for (auto* parameter : edited->getParameters())
        if (parameter->getName (32) == "Detune")
            detune = parameter;
    ASSERT_NE (detune, nullptr);
    detune->setValueNotifyingHost (0.75f); // +50 cents, as clicks in its window would
    EXPECT_TRUE (rig.runtime.layer1StateChanged.load());
    // The edit made just before stays pending through the run: the call is refused while the flag
    // is up and succeeds once it is down, with no further parameter change.
    rig.runtime.autosampleJobRunning = true;
    EXPECT_FALSE (handover.handOverIfChanged()) << "a run hands the state over with its renders";
    rig.runtime.autosampleJobRunning = false;
    EXPECT_TRUE (handover.handOverIfChanged());
    // The host deletes what it read; the client, what it took without.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return handoverStateFiles (rig.folder).isEmpty(); }, 10.0));

    // The host's own next note (a render carrying no state) is the edited one.
    RuntimeHostRender render;
    // Note 69 is A at 440 Hz, the reference for the pitch check below.
    render.note = 69;
    render.velocity = 100;
    render.durationMs = 500;
    render.sampleRate = 48000.0;
    render.output = rig.folder.getChildFile ("after-edit.wav");
    ASSERT_GT (client.appendRuntimeHostRender (render), 0);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return render.output.existsAsFile(); }, 20.0));
    // The reader takes over the released stream; the true argument deletes the stream if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        render.output.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Fifty cents up from 440 Hz is about 452.9 Hz. The unedited state would play 440 Hz, far
    // outside the tolerance of 2 Hz, so the edit must have arrived.
    EXPECT_NEAR (handoverRenderPitch (audio, reader->sampleRate), 440.0 * std::pow (2.0, 50.0 / 1200.0), 2.0);

    client.shutdownRuntimeHost();
    // This is the unconditional call, so the false result comes from the stopped host and not from
    // a lack of changes.
    EXPECT_FALSE (handover.handOver());
    rig.runtime.unloadPlugin (0);
}
