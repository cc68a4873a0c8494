/*
 * Backs the hosting tests with installed bundles, a log, a fault switch, a child process with a
 * time limit and predicted audio. Bundles go into folders under HOME, while the log path and the
 * fault name are handed over as environment variables, so their objects must exist before the
 * plug-in code reads them. The expected sine uses helpers from the test plug-ins' own header,
 * which allows exact comparison of samples.
 */
#include "PluginTestSupport.h"

#include "../plugins/TestSine.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plugintest
{

namespace
{
std::string installClapBundle (const char* built, const char* name)
{
    const auto folder = fs::path (std::getenv ("HOME")) / ".clap";
    const auto target = folder / name;
    fs::create_directories (folder);
    // A loaded copy is mapped: a new file replaces it by rename, never by rewriting it in place.
    const auto fresh = folder / (std::string (name) + ".new");
    fs::copy_file (built, fresh, fs::copy_options::overwrite_existing);
    fs::rename (fresh, target);
    return target.string();
}
} // namespace

std::string installedClap()
{
    return installClapBundle (BRINDLEX_TEST_CLAP, "BrindlexTest.clap");
}

std::string installedPlainClap()
{
    return installClapBundle (BRINDLEX_TEST_CLAP_PLAIN, "BrindlexTestPlain.clap");
}

std::string installedVst3()
{
    const auto folder = fs::path (std::getenv ("HOME")) / ".vst3";
    const auto target = folder / "BrindlexTestVst3.vst3";
    fs::create_directories (folder);
    // A bundle already there is kept: this one is copied as a folder tree, and rename cannot
    // replace a folder that has contents.
    if (! fs::exists (target))
    {
        const auto fresh = folder / "BrindlexTestVst3.vst3.new";
        fs::copy (BRINDLEX_TEST_VST3, fresh, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::rename (fresh, target);
    }
    return target.string();
}

PluginLog::PluginLog()
{
    // Numbers the files within one process: plugin-log-1.txt, then plugin-log-2.txt. A file of
    // that name left by an earlier run is removed, as the plug-ins append.
    static int counter = 0;
    path = (fs::path (std::getenv ("HOME")) / ("plugin-log-" + std::to_string (++counter) + ".txt")).string();
    fs::remove (path);
    setenv ("BRINDLEX_TEST_PLUGIN_LOG", path.c_str(), 1);
}

PluginLog::~PluginLog()
{
    unsetenv ("BRINDLEX_TEST_PLUGIN_LOG");
    std::error_code ignored;
    fs::remove (path, ignored);
}

std::vector<std::string> PluginLog::lines() const
{
    // The file is read afresh on each call, so polling sees new lines; a log not yet written fails
    // to open and gives an empty list.
    std::vector<std::string> result;
    std::ifstream in (path);
    for (std::string line; std::getline (in, line);)
        result.push_back (line);
    return result;
}

bool PluginLog::contains (const std::string& prefix) const
{
    for (const auto& line : lines())
        if (line.rfind (prefix, 0) == 0)
            return true;
    return false;
}

int PluginLog::count (const std::string& text) const
{
    int result = 0;
    for (const auto& line : lines())
        result += line == text;
    return result;
}

std::vector<std::string> PluginLog::rules() const
{
    std::vector<std::string> result;
    for (const auto& line : lines())
        if (line.rfind ("RULE: ", 0) == 0)
            result.push_back (line);
    return result;
}

void PluginLog::clear() const
{
    std::ofstream truncate (path, std::ios::trunc);
}

ScopedFault::ScopedFault (const std::string& fault)
{
    setenv ("BRINDLEX_TEST_PLUGIN_FAULT", fault.c_str(), 1);
}

ScopedFault::~ScopedFault()
{
    unsetenv ("BRINDLEX_TEST_PLUGIN_FAULT");
}

ChildResult runInChild (const std::function<void()>& body, int timeoutSeconds)
{
    const pid_t child = fork();
    if (child == 0)
    {
        body();
        // Ends the child without exit handlers or static destructors, and keeps it from returning
        // into the parent's remaining tests.
        _exit (0);
    }
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (timeoutSeconds);
    // WNOHANG returns 0 while the child still runs and fills the status once it has ended, so this
    // polls every 10 ms.
    while (waitpid (child, &result.status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (child, SIGKILL);
            // Waits without WNOHANG to reap the killed child; the status then reports SIGKILL
            // unless it had ended just before.
            waitpid (child, &result.status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return result;
}

Block::Block (uint32_t channels, uint32_t frames, float fill) : data (channels, std::vector<float> (frames, fill))
{
    for (auto& channel : data)
        pointers.push_back (channel.data());
    // The buffer borrows this array, which in turn points into `data`, so neither vector may be
    // resized afterwards.
    buffer.channels = pointers.data();
    buffer.numChannels = channels;
    buffer.numFrames = frames;
}

std::vector<float> expectedSine (const std::vector<HeldNote>& notes, uint32_t frames, double sampleRate, double gain,
                                 double detune, bool decaying, bool floatVelocity)
{
    using namespace brindlex_test_plugin;
    std::vector<float> out (frames, 0.0f);
    std::vector<double> phases (notes.size(), 0.0), envelopes (notes.size(), 1.0);
    for (uint32_t i = 0; i < frames; ++i)
    {
        double sum = 0.0;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (i < notes[n].startFrame)
                continue;
            // The float path rounds in the reciprocal and again in the product before widening, so
            // velocity 100 can differ in its last bits from 100 / 127.0.
            const double velocity =
                floatVelocity ? double (float (notes[n].velocity) * (1.0f / 127.0f)) : notes[n].velocity / 127.0;
            // Phase and envelope advance after use, so a note's first frame is sin(0) = 0; with
            // startFrame 10, frames 0 to 9 add nothing.
            sum += noteAmplitude (velocity, gain) * envelopes[n] * std::sin (phases[n]);
            phases[n] += phaseIncrement (notes[n].key, detune, sampleRate);
            if (decaying)
                envelopes[n] *= drumDecay;
        }
        out[i] = float (sum);
    }
    return out;
}

ph::MidiEvent noteOn (uint32_t offset, uint8_t key, uint8_t velocity)
{
    return { offset, 0x90, key, velocity };
}

} // namespace plugintest
