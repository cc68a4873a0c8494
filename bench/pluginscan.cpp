// Isolation costs of the scan program against the same work in one process:
// 88 renders of 2 s + 1 s tail at 48 kHz through the runtime host's command
// file (as the application drives it: one command, wait for the WAV) against
// JUCE's VST3 hosting in-process; and 100 copies of the VST3 test synth
// scanned one child each against scanAndAddFile in one process.
#include "pluginscan/RuntimeAudioCallback.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves the declaration of environ to the program. spawn passes it on, so a variable set
// here with setenv reaches the children.
extern char** environ;

namespace
{
// One render per note from 21 to 108, the range of a piano keyboard.
constexpr int renders = 88;
constexpr int copies = 100;
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Starts a child without waiting for it. The argument pointers borrow from args, which lives until
// posix_spawn has returned. The program is not searched for in PATH, so the first argument has to
// be a path.
pid_t spawn (const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    // The argument array has to end with a null pointer, which is how its length is found.
    argv.push_back (nullptr);
    pid_t pid = -1;
    posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return pid;
}

// Blocks until the child ends and reaps it. The result is the raw wait status, not the exit code.
int waitFor (pid_t pid)
{
    int status = 0;
    waitpid (pid, &status, 0);
    return status;
}

// Returns an empty folder in the home directory that only its owner can enter. Whatever an earlier
// run left under that name is deleted, so no old state or output file can be taken for a new one.
juce::File privateFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    chmod (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

void rendersThroughHost (benchmark::State& state)
{
    const auto folder = privateFolder ("host-renders");
    const auto stateFile = folder.getChildFile ("state.txt");
    const auto command = folder.getChildFile ("command.txt");
    setenv ("DISPLAY", "", 1);
    const auto pid = spawn ({ BRINDLEX_PLUGIN_SCAN_TEST_HOST, "--runtime-host-plugin", BRINDLEX_TEST_VST3, "--runtime-host-state",
                              stateFile.getFullPathName().toStdString(), "--runtime-host-command",
                              command.getFullPathName().toStdString() });
    // The host writes its state file once it is up. Waiting for that here keeps process start and
    // plug-in loading out of the measured time.
    while (! stateFile.loadFileAsString().startsWith ("status=running"))
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    int seq = 0;
    for (auto _ : state)
        for (int i = 0; i < renders; ++i)
        {
            const auto out = folder.getChildFile ("note" + juce::String (i) + ".wav");
            // The new file is recognised by its size alone, so the old one must be gone before the
            // command is written.
            out.deleteFile();
            // Each command gets a new sequence number, so two in a row never have the same text.
            // The first one asks for seq 0 and note 21, held for 2,000 ms with a 1,000 ms tail.
            command.replaceWithText ("seq=" + juce::String (seq++) + "\ncmd=render\nnote=" + juce::String (21 + i)
                                     + "\nvelocity=100\ndurationMs=2000\ntailMs=1000\nsampleRate=48000\noutputPath="
                                     + out.getFullPathName());
            while (out.getSize() == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    // The host is still running when the renders are done, so it is killed, then reaped to leave
    // no zombie behind.
    kill (pid, SIGKILL);
    waitFor (pid);
}

// Does the same renders with no second process: the plug-in is created and prepared once, before
// the timing, then reused for all 88 notes. Writing the WAV is timed here as well, since the other
// side waits for its file.
void rendersInProcess (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = privateFolder ("direct-renders");
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, BRINDLEX_TEST_VST3);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], rate, blockSize, error);
    plugin->setPlayConfigDetails (0, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);
    const int total = int (3.0 * rate);
    juce::AudioBuffer<float> result (2, total), block (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
        for (int i = 0; i < renders; ++i)
        {
            // 144,000 frames make 281 full blocks and a last one of 128 frames, which is why n is
            // computed for each block.
            for (int position = 0; position < total; position += blockSize)
            {
                const int n = std::min (blockSize, total - position);
                // The last argument keeps the allocated memory, so shrinking to 128 frames and
                // growing back to 512 for the next note costs no allocation.
                block.setSize (2, n, false, false, true);
                block.clear();
                midi.clear();
                if (position == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 21 + i, (juce::uint8)100), 0);
                // The window is one block wide, so exactly one block start falls into it. 2 s is
                // frame 96,000, which is no multiple of 512, so the release goes out at the next
                // block start, frame 96,256.
                if (position >= int (2.0 * rate) && position < int (2.0 * rate) + blockSize)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 21 + i), 0);
                plugin->processBlock (block, midi);
                applyOutputPeakCeiling (block);
                for (int c = 0; c < 2; ++c)
                    result.copyFrom (c, position, block, c, 0, n);
            }
            const auto out = folder.getChildFile ("note" + juce::String (i) + ".wav");
            out.deleteFile();
            auto stream = out.createOutputStream();
            // The writer takes over the stream, hence the release. Its destructor at the end of
            // each pass finishes the WAV header and closes the file.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.release(), rate, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (result, 0, total);
        }
    plugin->releaseResources();
}

// Gives each copy its own path, from Synth0.vst3 to Synth99.vst3, so that every scan meets a
// bundle of its own. Both scan benchmarks call this before their timed loops, so the copying is
// not measured.
std::vector<juce::File> bundleCopies()
{
    const auto folder = privateFolder ("scan-copies");
    std::vector<juce::File> bundles;
    for (int i = 0; i < copies; ++i)
    {
        const auto copy = folder.getChildFile ("Synth" + juce::String (i) + ".vst3");
        juce::File (BRINDLEX_TEST_VST3).copyDirectoryTo (copy);
        bundles.push_back (copy);
    }
    return bundles;
}

void scansInChildren (benchmark::State& state)
{
    const auto bundles = bundleCopies();
    setenv ("DISPLAY", "", 1);
    for (auto _ : state)
        for (const auto& bundle : bundles)
        {
            const auto out = bundle.getSiblingFile (bundle.getFileNameWithoutExtension() + ".txt");
            // Each child is waited for before the next one starts, so the scans run one after
            // another, as they do in the single process.
            waitFor (spawn ({ BRINDLEX_PLUGIN_SCAN, "--scan-plugin", bundle.getFullPathName().toStdString(), "--scan-output",
                              out.getFullPathName().toStdString() }));
        }
}

void scansInProcess (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto bundles = bundleCopies();
    juce::VST3PluginFormat format;
    for (auto _ : state)
        for (const auto& bundle : bundles)
        {
            // A new list for every bundle means that no scan is shortened or slowed by the entries
            // of earlier ones.
            juce::KnownPluginList list;
            juce::OwnedArray<juce::PluginDescription> found;
            list.scanAndAddFile (bundle.getFullPathName(), false, found, format);
            benchmark::DoNotOptimize (found.size());
        }
}
} // namespace

// One iteration is already a whole batch of 88 renders or 100 scans, so each benchmark runs a
// single one.
BENCHMARK (rendersThroughHost)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (rendersInProcess)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (scansInChildren)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (scansInProcess)->Unit (benchmark::kMillisecond)->Iterations (1);
