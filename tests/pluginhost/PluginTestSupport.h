#pragma once

#include "pluginhost/PluginHost.h"

#include <functional>
#include <string>
#include <vector>

namespace plugintest
{

// The test CLAP bundle copied into the test home's ~/.clap folder.
std::string installedClap();
// The plain test effect's bundle (no GUI, no parameters) copied into the
// test home's ~/.clap folder.
std::string installedPlainClap();
// The test VST3 bundle copied into the test home's ~/.vst3 folder.
std::string installedVst3();

// The plug-ins' log file, fresh for each object; the plug-ins append to it.
class PluginLog
{
public:
    PluginLog();
    ~PluginLog();
    std::vector<std::string> lines() const;
    bool contains (const std::string& prefix) const;
    // How many lines read exactly `line`.
    int count (const std::string& line) const;
    // Lines reporting a CLAP rule the host broke.
    std::vector<std::string> rules() const;
    void clear() const;

private:
    std::string path;
};

// Sets BRINDLEX_TEST_PLUGIN_FAULT for its lifetime.
class ScopedFault
{
public:
    explicit ScopedFault (const std::string& fault);
    ~ScopedFault();
};

// Runs `body` in a forked child that ends with _exit(0) when the body returns.
// Returns the wait status; a child alive after `timeoutSeconds` is killed.
struct ChildResult
{
    int status = 0;
    bool timedOut = false;
};
ChildResult runInChild (const std::function<void()>& body, int timeoutSeconds);

// A block of `channels` channels over owned storage.
struct Block
{
    Block (uint32_t channels, uint32_t frames, float fill = 0.0f);
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    ph::AudioBuffer buffer;
};

// What the test synth renders for notes held from given frames: one sine per
// note, the same arithmetic as the plug-in's.
struct HeldNote
{
    int key;
    int velocity;
    uint32_t startFrame;
};
// VST3 carries velocities as floats: `floatVelocity` predicts that rounding.
std::vector<float> expectedSine (const std::vector<HeldNote>& notes, uint32_t frames, double sampleRate, double gain,
                                 double detune, bool decaying = false, bool floatVelocity = false);

ph::MidiEvent noteOn (uint32_t offset, uint8_t key, uint8_t velocity = 100);

} // namespace plugintest
