// The runtime host in its own process: the scan program built with a paced
// fake output device that records what it plays.
#include "pluginhost/PluginTestSupport.h"
#include "pluginscan/ScanTestSupport.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sndfile.h>
#include <thread>

namespace
{
struct Wav
{
    int frames = 0, rate = 0, channels = 0;
    std::vector<float> samples; // interleaved
};

std::optional<Wav> readWav (const juce::File& file)
{
    SF_INFO info {};
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sf == nullptr)
        return std::nullopt;
    Wav wav { (int)info.frames, info.samplerate, info.channels, {} };
    wav.samples.resize ((size_t)(info.frames * info.channels));
    sf_readf_float (sf, wav.samples.data(), info.frames);
    sf_close (sf);
    return wav;
}

// Frequency of channel 0 of interleaved audio, from rising zero crossings.
double frequencyOf (const std::vector<float>& samples, int channels, double rate, size_t first, size_t count)
{
    int crossings = 0;
    size_t firstCrossing = 0, lastCrossing = 0;
    for (size_t i = first + 1; i < first + count && (i * channels) < samples.size(); ++i)
        if (samples[(i - 1) * channels] < 0.0f && samples[i * channels] >= 0.0f)
        {
            if (crossings++ == 0)
                firstCrossing = i;
            lastCrossing = i;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / double (lastCrossing - firstCrossing);
}

class RuntimeHost : public ::testing::Test
{
protected:
    juce::File folder = scantest::privateFolder ("host");
    juce::File state = folder.getChildFile ("state.txt");
    juce::File command = folder.getChildFile ("command.txt");
    juce::File record = folder.getChildFile ("device.raw");
    juce::File log = folder.getChildFile ("plugin.log");
    std::unique_ptr<testing_support::ChildProcess> host;
    int64_t seq = 0;

    void start (const std::string& plugin, std::map<std::string, std::string> env = {}, double deviceRate = 48000.0)
    {
        state.deleteFile(); // an earlier host's state must not pass for this one's
        env.emplace ("DISPLAY", "");
        env.emplace ("BRINDLEX_TEST_DEVICE_RATE", std::to_string (deviceRate));
        env.emplace ("BRINDLEX_TEST_DEVICE_RECORD", record.getFullPathName().toStdString());
        env.emplace ("BRINDLEX_TEST_PLUGIN_LOG", log.getFullPathName().toStdString());
        host = std::make_unique<testing_support::ChildProcess> (
            std::vector<std::string> { BRINDLEX_PLUGIN_SCAN_TEST_HOST, "--runtime-host-plugin", plugin,
                                       "--runtime-host-state", state.getFullPathName().toStdString(),
                                       "--runtime-host-command", command.getFullPathName().toStdString() },
            env);
    }

    std::string status()
    {
        const auto text = juce::String (scantest::fileBytes (state));
        return text.upToFirstOccurrenceOf ("\r\nheartbeatMs=", false, false).toStdString();
    }

    bool waitFor (const std::function<bool()>& condition, double seconds = 20.0)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    void startRunning (const std::string& plugin, std::map<std::string, std::string> env = {}, double deviceRate = 48000.0)
    {
        start (plugin, env, deviceRate);
        ASSERT_TRUE (waitFor ([this] { return status() == "status=running"; })) << status();
    }

    void send (const juce::String& lines)
    {
        ASSERT_TRUE (command.replaceWithText ("seq=" + juce::String (++seq) + "\n" + lines + "\ntimeMs=1"));
    }

    // Renders and waits for the file (or the time-out when none comes).
    std::optional<Wav> render (const juce::String& lines, const juce::File& out, double seconds = 20.0)
    {
        send ("cmd=render\n" + lines + "\noutputPath=" + out.getFullPathName());
        // Whenever anything is at the path, it is the whole file.
        std::set<int64_t> sizesSeen;
        waitFor ([&] {
            if (out.existsAsFile())
                sizesSeen.insert (out.getSize());
            return ! sizesSeen.empty();
        }, seconds);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        if (out.existsAsFile())
            sizesSeen.insert (out.getSize());
        EXPECT_LE (sizesSeen.size(), 1u) << "a partial file was seen";
        return readWav (out);
    }

    // What the device played, from the `fromByte`-th byte of the recording on.
    std::vector<float> recorded (int64_t fromByte = 0)
    {
        juce::MemoryBlock data;
        record.loadFileAsData (data);
        const auto from = (size_t)std::min<int64_t> (fromByte, (int64_t)data.getSize());
        std::vector<float> samples ((data.getSize() - from) / sizeof (float));
        std::memcpy (samples.data(), (const char*)data.getData() + from, samples.size() * sizeof (float));
        return samples;
    }
};
} // namespace

TEST_F (RuntimeHost, FailuresEndWithTheirReasonAndStatus)
{
    const auto clap = plugintest::installedClap();
    struct Case
    {
        std::string plugin;
        std::map<std::string, std::string> env;
        int exitStatus;
        std::string state;
    };
    const Case cases[] = {
        { folder.getChildFile ("Old.vst").getFullPathName().toStdString(), {}, 1, "status=fail\r\nreason=no-matching-format" },
        { clap, {}, 6, "status=fail\r\nreason=clap-isolated-runtime-not-supported" },
        { clap, { { "BRINDLEX_TEST_CLAP_FIRST", "1" } }, 1, "status=fail\r\nreason=effect-or-non-instrument" },
        { folder.getChildFile ("Broken.CLAP").getFullPathName().toStdString(), {}, 1, "status=fail\r\nreason=no-types-found" },
    };
    for (const auto& c : cases)
    {
        // Files of an earlier host are removed first, so their command never runs.
        ASSERT_TRUE (command.replaceWithText ("seq=0\ncmd=noteOn\nnote=60"));
        start (c.plugin, c.env);
        const auto end = host->wait (30.0);
        EXPECT_EQ (end.exitStatus, c.exitStatus) << c.plugin;
        EXPECT_EQ (status().rfind (c.state, 0), 0u) << status();
        EXPECT_FALSE (command.exists());
    }
}

TEST_F (RuntimeHost, BeatsAndPlaysNotesOnce)
{
    startRunning (plugintest::installedVst3(), { { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" } });
    std::set<std::string> beats;
    waitFor ([&] {
        beats.insert (scantest::fileBytes (state));
        return beats.size() >= 4;
    }, 5.0);
    EXPECT_GE (beats.size(), 4u);
    for (const auto& beat : beats)
        EXPECT_EQ (beat.rfind ("status=running\r\nheartbeatMs=", 0), 0u) << beat;

    send ("cmd=noteOn\nnote=69\nvelocity=300");
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("note-on"); }));
    std::this_thread::sleep_for (std::chrono::milliseconds (300)); // the same file read again runs nothing
    send ("cmd=noteOff\nnote=69");
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    send ("cmd=noteOff"); // no note: used up without effect
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    seq -= 5;
    send ("cmd=noteOn\nnote=70"); // an older seq is ignored
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
    int noteOns = 0;
    for (const auto& line : lines)
        noteOns += line.startsWith ("note-on") ? 1 : 0;
    EXPECT_EQ (noteOns, 1);
    EXPECT_TRUE (log.loadFileAsString().contains ("note-on 0 69 1.000000"));
    int noteOffs = 0;
    for (const auto& line : lines)
        noteOffs += line.startsWith ("note-off 0 69") ? 1 : 0;
    EXPECT_EQ (noteOffs, 1);

    const auto played = recorded();

    // Notes outside 0..127 are ignored (masked, 200 played 72 and 130 played
    // 2); velocity 0 is sent as 1.
    seq += 10;
    for (const auto* outside : { "note=200", "note=130", "note=-5" })
    {
        send (juce::String ("cmd=noteOn\n") + outside);
        const auto taken = "lastSeq=" + juce::String (seq);
        ASSERT_TRUE (waitFor ([&] {
            return juce::StringArray::fromLines (juce::String (scantest::fileBytes (state))).contains (taken);
        })) << outside;
    }
    send ("cmd=noteOn\nnote=71\nvelocity=0");
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("note-on 0 71 0.007874"); }));
    EXPECT_FALSE (log.loadFileAsString().contains ("note-on 0 72 "));
    EXPECT_FALSE (log.loadFileAsString().contains ("note-on 0 2 "));
    send ("cmd=allNotesOff");

    EXPECT_NEAR (frequencyOf (played, 2, 48000.0, 0, played.size() / 2), 440.0, 5.0);
    float peak = 0.0f;
    for (const auto s : played)
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.01f);
    EXPECT_LE (peak, 0.8912509f + 1e-6f);
}

// A device held after its first block (as a sound server may hold a new
// stream): "running" comes only once the device takes blocks again, so a
// note sent then is not held with the device.
TEST_F (RuntimeHost, RunningComesOnceTheDevicePlays)
{
    startRunning (plugintest::installedVst3(), { { "BRINDLEX_TEST_DEVICE_START_HOLD_MS", "1500" } });
    EXPECT_GE (recorded().size(), (size_t)3 * 512 * 2) << "\"running\" while the device was held";
}

TEST_F (RuntimeHost, LivePlayKeepsItsPitchOnADeviceBelow44100)
{
    // The synth is prepared at the device's own 22050 Hz: prepared at 44100 it
    // would play A4 an octave low.
    startRunning (plugintest::installedVst3(), {}, 22050.0);
    const auto before = record.getSize();
    send ("cmd=noteOn\nnote=69");
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    send ("cmd=allNotesOff");
    const auto played = recorded (before);
    ASSERT_GT (played.size(), 4000u);
    EXPECT_NEAR (frequencyOf (played, 2, 22050.0, 0, played.size() / 2), 440.0, 5.0);
}

TEST_F (RuntimeHost, RendersHoldTheSynthsSineAtTheirRates)
{
    startRunning (plugintest::installedVst3());
    struct Case
    {
        const char* lines;
        int rate, frames, channels;
    };
    const Case cases[] = {
        { "note=69\ndurationMs=1000\ntailMs=500\nsampleRate=48000", 48000, 72000, 2 },
        { "note=69\ndurationMs=1000\ntailMs=500\nsampleRate=8000", 48000, 72000, 2 },
        { "note=69\ndurationMs=1000\ntailMs=500\nsampleRate=30000", 44100, 66150, 2 },
        { "note=69\ndurationMs=500\nsampleRate=96000\noutputChannels=1", 96000, 48000, 1 },
    };
    int index = 0;
    for (const auto& c : cases)
    {
        const auto out = folder.getChildFile ("render" + juce::String (index++) + ".wav");
        const auto wav = render (c.lines, out);
        ASSERT_TRUE (wav.has_value()) << c.lines;
        EXPECT_EQ (wav->rate, c.rate);
        EXPECT_EQ (wav->frames, c.frames);
        EXPECT_EQ (wav->channels, c.channels);
        EXPECT_NEAR (frequencyOf (wav->samples, wav->channels, wav->rate, 0, (size_t)wav->rate / 2), 440.0, 2.0) << c.lines;
        // Nothing but the finished file is ever at the path's folder.
        EXPECT_FALSE (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size() > 0);
    }

    // Live play right after the 96 kHz render keeps its pitch.
    const auto before = record.getSize();
    send ("cmd=noteOn\nnote=69");
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    send ("cmd=allNotesOff");
    const auto played = recorded (before);
    EXPECT_NEAR (frequencyOf (played, 2, 48000.0, 0, played.size() / 2), 440.0, 5.0);

    // Paths outside the command file's folder are not written.
    const auto outside = testing_support::makeTempFolder ("outside").getChildFile ("x.wav");
    EXPECT_FALSE (render ("note=69\ndurationMs=100", outside, 1.0).has_value());
    // A render that cannot be written leaves no file and the host runs on.
    EXPECT_FALSE (render ("note=69\ndurationMs=100", folder.getChildFile ("missing/x.wav"), 1.0).has_value());
    EXPECT_TRUE (host->running());
}

TEST_F (RuntimeHost, NonFiniteAudioIsNeverPlayedOrWritten)
{
    startRunning (plugintest::installedVst3(), { { "BRINDLEX_TEST_PLUGIN_FAULT", "nan3@process" } });
    const auto out = folder.getChildFile ("nan.wav");
    ASSERT_TRUE (out.replaceWithText ("older render"));
    render ("note=69\ndurationMs=200", out, 2.0);
    // The older file goes, and nothing takes its place.
    EXPECT_TRUE (waitFor ([&] { return ! out.exists(); }, 5.0));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_FALSE (out.exists());
    // The state says why, so the application need not wait out its time-out.
    const auto rendered = juce::StringArray::fromLines (juce::String (scantest::fileBytes (state)));
    EXPECT_TRUE (rendered.contains ("renderedSeq=" + juce::String (seq))) << rendered.joinIntoString ("|");
    EXPECT_TRUE (rendered.contains ("renderOutcome=non-finite")) << rendered.joinIntoString ("|");

    send ("cmd=noteOn\nnote=69");
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    for (const auto s : recorded())
        ASSERT_TRUE (std::isfinite (s));
}

TEST_F (RuntimeHost, CrashingSynthTakesOnlyItsHostDown)
{
    // Live: the first block the synth plays is its note-on's.
    startRunning (plugintest::installedVst3(), { { "BRINDLEX_TEST_PLUGIN_FAULT", "crash@process" } });
    send ("cmd=noteOn\nnote=60");
    EXPECT_EQ (host->wait (20.0).signal, SIGSEGV);

    // Offline: no WAV is left.
    seq = 0;
    startRunning (plugintest::installedVst3(), { { "BRINDLEX_TEST_PLUGIN_FAULT", "crash@process" } });
    const auto out = folder.getChildFile ("crash.wav");
    send ("cmd=render\nnote=60\ndurationMs=200\noutputPath=" + out.getFullPathName());
    const auto end = host->wait (20.0);
    EXPECT_EQ (end.signal, SIGSEGV);
    EXPECT_FALSE (out.exists());

    seq = 0;
    startRunning (plugintest::installedVst3());
    EXPECT_TRUE (render ("note=60\ndurationMs=200", out).has_value());
}

TEST_F (RuntimeHost, RealProgramWithoutAnAudioDeviceSaysSo)
{
    // The shipped program opens the system's default device; without one it fails with 4.
    testing_support::ChildProcess real ({ BRINDLEX_PLUGIN_SCAN, "--runtime-host-plugin", plugintest::installedVst3(),
                                          "--runtime-host-state", state.getFullPathName().toStdString() },
                                        { { "DISPLAY", "" } });
    const auto end = real.wait (10.0);
    if (end.timedOut)
    {
        EXPECT_EQ (status(), "status=running"); // this machine has a device
        return;
    }
    EXPECT_EQ (end.exitStatus, 4);
    EXPECT_EQ (status().rfind ("status=fail\r\nreason=runtime-host-audio-device-", 0), 0u) << status();
}

TEST_F (RuntimeHost, EndsSoonAfterItsParent)
{
    const auto pidFile = folder.getChildFile ("pid");
    // A shell starts the host in the background, writes its id and ends.
    const auto script = "'" + juce::String (BRINDLEX_PLUGIN_SCAN_TEST_HOST) + "' --runtime-host-plugin '"
                        + juce::String (plugintest::installedVst3()) + "' --runtime-host-state '" + state.getFullPathName()
                        + "' >/dev/null & echo $! > '" + pidFile.getFullPathName() + "'; exec sleep 30";
    testing_support::ChildProcess shell ({ "/bin/sh", "-c", script.toStdString() }, { { "DISPLAY", "" } });
    ASSERT_TRUE (waitFor ([this] { return status() == "status=running"; })) << status();
    const int hostPid = pidFile.loadFileAsString().trim().getIntValue();
    ASSERT_GT (hostPid, 0);

    shell.kill();
    const auto gone = [hostPid] {
        const auto stat = juce::File ("/proc/" + juce::String (hostPid) + "/stat").loadFileAsString();
        return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
    };
    EXPECT_TRUE (waitFor (gone, 1.0));
    if (! gone())
        ::kill (hostPid, SIGKILL);
}

TEST_F (RuntimeHost, RunsEveryRecordAboveTheLastTakenAndReportsItWithoutBeating)
{
    startRunning (plugintest::installedVst3(), { { "BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1" } });
    const auto field = [this] (const char* key) {
        for (const auto& line : juce::StringArray::fromLines (juce::String (scantest::fileBytes (state))))
            if (line.startsWith (key))
                return line.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
        return (juce::int64)-2;
    };
    EXPECT_EQ (field ("lastSeq="), -1);

    // Records the host took already stay in the file and do not run again.
    const juce::String records[] = { "seq=1\r\ncmd=noteOn\r\nnote=60\r\ntimeMs=1",
                                     "seq=2\r\ncmd=noteOff\r\nnote=60\r\ntimeMs=1",
                                     "seq=3\r\ncmd=noteOn\r\nnote=61\r\ntimeMs=1",
                                     "seq=4\r\ncmd=noteOff\r\nnote=61\r\ntimeMs=1" };
    std::set<juce::int64> beatsSeen;
    juce::String text;
    for (const auto& record : records)
    {
        text << (text.isEmpty() ? "" : "\r\n") << record;
        ASSERT_TRUE (command.replaceWithText (text));
        const auto taken = record.fromFirstOccurrenceOf ("seq=", false, false).getLargeIntValue();
        ASSERT_TRUE (waitFor ([&] { return field ("lastSeq=") == taken; }, 5.0));
        beatsSeen.insert (field ("heartbeatMs="));
    }
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("note-off 0 61"); }));
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
    juce::StringArray notes;
    for (const auto& line : lines)
        if (line.startsWith ("note-"))
            notes.add (line.upToFirstOccurrenceOf (" 0.", false, false));
    EXPECT_EQ (notes.joinIntoString ("|"), "note-on 0 60|note-off 0 60|note-on 0 61|note-off 0 61");
    // Taking a command rewrites the file but is no beat: four takes within a
    // beat or two leave at most two beat times.
    EXPECT_LE (beatsSeen.size(), 2u);

    // A note taken in the same pass as a render reaches the synth before the
    // render takes it away from the device.
    const auto out = folder.getChildFile ("after-note.wav");
    ASSERT_TRUE (command.replaceWithText ("seq=5\r\ncmd=noteOn\r\nnote=20\r\ntimeMs=1\r\nseq=6\r\ncmd=render\r\nnote=100\r\n"
                                          "durationMs=100\r\noutputPath=" + out.getFullPathName()));
    ASSERT_TRUE (waitFor ([&] { return out.existsAsFile(); }));
    const auto after = log.loadFileAsString();
    EXPECT_TRUE (after.contains ("note-on 0 20"));
    EXPECT_LT (after.indexOf ("note-on 0 20"), after.indexOf ("note-on 0 100"));
}

// The application's instrument edited in its window (here: an instance in
// this process with its detune at +50 cents): "loadState" gives the live
// plug-in that state, its file goes, and the keys play the edited sound.
// A state file outside the command file's folder is neither read nor deleted.
TEST_F (RuntimeHost, LoadStateGivesTheLivePlugInTheEditedStateAndDeletesTheFile)
{
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, plugintest::installedVst3());
    const juce::PluginDescription* synth = nullptr;
    for (const auto* type : types)
        if (type->isInstrument)
            synth = type;
    ASSERT_NE (synth, nullptr);
    juce::String error;
    auto edited = vst3.createInstanceFromDescription (*synth, 48000.0, 512, error);
    ASSERT_NE (edited, nullptr) << error;
    juce::AudioProcessorParameter* detune = nullptr;
    for (auto* parameter : edited->getParameters())
        if (parameter->getName (32) == "Detune")
            detune = parameter;
    ASSERT_NE (detune, nullptr);
    detune->setValueNotifyingHost (0.75f); // -100..100 cents
    juce::MemoryBlock blob;
    edited->getStateInformation (blob);
    ASSERT_GT (blob.getSize(), 0u);

    startRunning (plugintest::installedVst3());
    const auto taken = [this] (int64_t wanted) {
        return waitFor ([&] {
            return juce::StringArray::fromLines (juce::String (scantest::fileBytes (state)))
                .contains ("lastSeq=" + juce::String (wanted));
        });
    };
    const auto outside = testing_support::makeTempFolder ("outside-state").getChildFile ("state.bin");
    ASSERT_TRUE (outside.replaceWithData (blob.getData(), blob.getSize()));
    send ("cmd=loadState\nstatePath=" + outside.getFullPathName());
    ASSERT_TRUE (taken (seq));
    EXPECT_TRUE (outside.existsAsFile());

    const auto stateFile = folder.getChildFile ("edited.bin");
    ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));
    send ("cmd=loadState\nstatePath=" + stateFile.getFullPathName());
    ASSERT_TRUE (taken (seq));
    EXPECT_FALSE (stateFile.exists());
    EXPECT_TRUE (host->running());

    const auto before = record.getSize();
    send ("cmd=noteOn\nnote=69");
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    send ("cmd=allNotesOff");
    const auto played = recorded (before);
    ASSERT_GT (played.size(), 8000u);
    EXPECT_NEAR (frequencyOf (played, 2, 48000.0, 0, played.size() / 2), 440.0 * std::pow (2.0, 50.0 / 1200.0), 3.0);

    // A render without a state of its own keeps it too.
    const auto wav = render ("note=69\ndurationMs=500\nsampleRate=48000", folder.getChildFile ("edited.wav"));
    ASSERT_TRUE (wav.has_value());
    EXPECT_NEAR (frequencyOf (wav->samples, wav->channels, wav->rate, 0, 24000), 440.0 * std::pow (2.0, 50.0 / 1200.0), 2.0);
}
