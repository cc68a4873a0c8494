/*
 * Gives tests an InstrumentLoader whose plug-in creation they script and whose effects they can
 * read back. The loader's creation callback is replaced: a description listed as failing returns
 * its error, and otherwise a sine-synth fake is built and its address noted. A test fills the
 * catalog, opens the device if it needs sound, drives the loader, and pumps messages for work that
 * finishes later. Audio is pulled one block at a time through the device callback, so openDevice
 * has to come before block or playNote. Status texts, button updates and editor window calls
 * collect in plain members for the test to compare.
 */
#pragma once

// The instrument loader with everything it talks to: a runtime on a fake
// preview device behind a real juce::AudioDeviceManager, the stores and log in
// a fresh folder, a runtime host client running the program a test names, a
// recording stand-in for the editor windows, and the panel's sinks recorded.
#include "FakePlugins.h"
#include "support/FakeAudioDevice.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include "autosampler/runtime/InstrumentLoader.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <vector>

namespace loader_test
{

using testing_support::ScopedEnvironment;

inline bool pumpUntil (const std::function<bool()>& condition, double seconds)
{
    return testing_support::pumpMessagesUntil (condition, seconds);
}

inline void pumpFor (int ms)
{
    // The condition never holds, so the message loop runs for the full time: 250 ms becomes a wait
    // of 0.25 s.
    pumpUntil ([] { return false; }, ms / 1000.0);
}

// The editor windows' seam: records each call and runs an optional check.
struct RecordingEditorWindows : PluginEditorWindowSeam
{
    void deletePluginEditorWindow() override
    {
        // The call is recorded before the check runs, so onDelete already sees this "delete" in
        // calls and can inspect the state at that moment.
        calls.push_back ("delete");
        if (onDelete)
            onDelete();
    }
    void showPluginWindow() override { calls.push_back ("show"); }
    int count (const std::string& call) const { return (int)std::count (calls.begin(), calls.end(), call); }

    // Both kinds of call share one list, which keeps their order relative to each other.
    std::vector<std::string> calls;
    std::function<void()> onDelete;
};

// Without a file, the name and format make up the path: "Synth" as "VST3" becomes
// "/fake/VST3/Synth". The id is a hash of both, so the same arguments give the same description
// each time, and one name in two formats gives two plug-ins.
inline juce::PluginDescription instrument (const juce::String& name, const juce::String& format,
                                           const juce::String& file = {}, bool isInstrument = true)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = format;
    d.fileOrIdentifier = file.isNotEmpty() ? file : "/fake/" + format + "/" + name;
    d.manufacturerName = "Tests";
    d.isInstrument = isInstrument;
    d.uniqueId = (name + format).hashCode();
    return d;
}

struct LoaderRig
{
    // Members are built in the order they are declared, not the order written here. folder and log
    // must stay declared ahead of host, because hostSettings reads both while the rig is still
    // under construction.
    explicit LoaderRig (const juce::File& hostProgram = {})
        : folder (testing_support::makeTempFolder ("loader")),
          log (folder.getChildFile ("diagnostics.log"), folder.getChildFile ("trace.log")),
          stores (folder, log.storeLog()),
          host (hostSettings (hostProgram)),
          loader (runtime, host, stores, log)
    {
        runtime.log = &log;
        runtime.stores = &stores;
        loader.previewDeviceManager = &devices;
        loader.editorWindows = &windows;
        loader.showStatus = [this] (const juce::String& text) { statuses.add (text); };
        loader.setShowUiEnabled = [this] (bool on) { showUi.push_back (on); };
        loader.secondLayerSwitchedOff = [this] { ++secondLayerOffCalls; };
        loader.updateLoadPluginButton = [this] { ++loadButtonUpdates; };
        // The requested rate and block size are ignored; only the description decides what is
        // created.
        loader.createPluginInstance = [this] (const juce::PluginDescription& d, double, int, juce::String& error)
            -> std::unique_ptr<juce::AudioPluginInstance> {
            // Counted before anything can fail, so refused attempts are included, while created
            // lists only the successes. onCreate also runs first and may still add or remove a
            // failure for this description.
            ++creations;
            if (onCreate)
                onCreate (d);
            if (failures.count (d.createIdentifierString()) > 0)
            {
                // The entry is not used up: the same description keeps failing until the test
                // removes it.
                error = failures[d.createIdentifierString()];
                return nullptr;
            }
            auto plugin = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth,
                                                                      runtime_test::FakePlugin::instrumentBuses(), d.name);
            plugin->describedAs = d;
            // Set before the plug-in is returned, so it is in force by the time the loader
            // prepares it.
            if (throwOnPrepare)
                plugin->throwOnPrepare = true;
            // A non-owning pointer, as the caller receives the plug-in itself. An entry outlives
            // its plug-in once that is unloaded, so dereference it only while the plug-in is known
            // to be loaded.
            created.push_back (plugin.get());
            return plugin;
        };
        stores.isolatedHosts.loadIsolatedHostList();
        // The default entry names no test plug-in; each test lists its own.
        stores.isolatedHosts.isolatedHostPlugins.clear();
    }

    ~LoaderRig()
    {
        // Detaches the runtime before the device closes and before the members are destroyed. It
        // has no effect when openDevice was never called.
        devices.removeAudioCallback (&runtime);
        devices.closeAudioDevice();
    }

    // Called from the constructor's initialiser list, so it may use only members declared before
    // host.
    RuntimeHostClientSettings hostSettings (const juce::File& program)
    {
        const auto hostFolder = folder.getChildFile ("host");
        hostFolder.createDirectory();
        chmod (hostFolder.getFullPathName().toRawUTF8(), 0700);
        RuntimeHostClientSettings s;
        // Without a program, the path is one that is not meant to exist, so a default rig has no
        // host to launch.
        s.program = program != juce::File() ? program : juce::File ("/nonexistent/host");
        s.folder = hostFolder;
        s.log = &log;
        return s;
    }

    // Opens the fake preview device through the device manager, as the
    // panel's preview output does; blocks play only when asked for.
    void openDevice (double rate = 48000.0, int block = 512, int outputs = 2)
    {
        // The shared script is changed before the device is set up, so that the device opened
        // below works with these values.
        script->reportedRate = rate;
        script->bufferSize = block;
        script->outputChannelCount = outputs;
        // Tests may call openDevice again with another rate or size. The type and the callback are
        // added the first time only; a second round would register them twice.
        if (! deviceTypeAdded)
        {
            devices.addAudioDeviceType (std::make_unique<fake_audio::FakeAudioDeviceType> (script));
            devices.setCurrentAudioDeviceType ("Fake", true);
            devices.addAudioCallback (&runtime);
            deviceTypeAdded = true;
        }
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Fake Output";
        setup.sampleRate = rate;
        setup.bufferSize = block;
        setup.useDefaultOutputChannels = false;
        // Selects channels 0 to outputs - 1; for 2 outputs that is bits 0 and 1. The mask counts
        // because the default channels are switched off above.
        setup.outputChannels.setRange (0, outputs, true);
        setup.useDefaultInputChannels = false;
        const auto error = devices.setAudioDeviceSetup (setup, true);
        // A failed ASSERT leaves this helper only, not the calling test, which runs on with the
        // failure recorded.
        ASSERT_TRUE (error.isEmpty()) << error;
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    }

    // One block through the device's callback chain.
    juce::AudioBuffer<float> block (int n = 512, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, n);
        // Cleared first, so that anything found in the block was written by the callback.
        out.clear();
        script->renderBlock (out);
        return out;
    }

    // Plays until the settle window is over; the peak of what played then.
    float playNote (int note = 60, int blocks = 20)
    {
        runtime.settleUntilMs = 0;
        // The note goes straight into the runtime's queue, without the panel's clamping or
        // held-note count. No note-off follows, so it is still held on return. The default 20
        // blocks of 512 cover 10240 samples, about 213 ms at 48 kHz.
        runtime.queuePreviewMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            const auto out = block();
            peak = std::max (peak, out.getMagnitude (0, out.getNumSamples()));
        }
        return peak;
    }

    // The catalog the chooser offers; item id N >= 2 is entry N - 2.
    void setCatalog (const juce::Array<juce::PluginDescription>& entries)
    {
        loader.instrumentCatalog = entries;
        // Cleared so that a second call replaces the list. The indices map each entry to itself,
        // as with no filter: three entries give 0, 1, 2.
        loader.instrumentCatalogIndices.clear();
        for (int i = 0; i < entries.size(); ++i)
            loader.instrumentCatalogIndices.add (i);
    }
    void fail (const juce::PluginDescription& d, const juce::String& error) { failures[d.createIdentifierString()] = error; }

    runtime_test::FakePlugin* loadedFake() const
    {
        // Null both when nothing is loaded and when the loaded instance is not a fake.
        return dynamic_cast<runtime_test::FakePlugin*> (runtime.layer1Instance.get());
    }

    juce::String diagnostics()
    {
        // Flushed first so that lines still waiting to be written are in the file when it is read.
        log.flush();
        return log.pluginHostDiagnosticsFile.loadFileAsString();
    }

    juce::File folder;
    PluginHostLog log;
    PluginStores stores;
    AutosamplerRuntime runtime;
    RuntimeHostClient host;
    InstrumentLoader loader;
    RecordingEditorWindows windows;
    // Shared with the device type, so changes made here after the device is open still reach it.
    std::shared_ptr<fake_audio::FakeDeviceScript> script = std::make_shared<fake_audio::FakeDeviceScript>();
    juce::AudioDeviceManager devices;
    bool deviceTypeAdded = false;

    juce::StringArray statuses;
    std::vector<bool> showUi;
    int secondLayerOffCalls = 0, loadButtonUpdates = 0, creations = 0;
    bool throwOnPrepare = false;
    std::map<juce::String, juce::String> failures;
    std::function<void (const juce::PluginDescription&)> onCreate;
    std::vector<runtime_test::FakePlugin*> created;
};

} // namespace loader_test
