/*
 * Runs the VST3 loader against a test bundle holding a synth at index 0 and an effect at index 1.
 * Results are checked from two sides: what the host API returns or renders, and what the plug-in
 * wrote to its log, including broken host rules. Faults are switched on by environment variable,
 * and those that crash run in a forked child. Tests that check the log for teardown release the
 * plug-in first.
 */
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using namespace plugintest;

namespace
{

constexpr double rate = 48000.0;

class Vst3Hosting : public ::testing::Test
{
protected:
    std::shared_ptr<ph::IPlugin> load (uint32_t index)
    {
        std::string error;
        auto plugin = ph::vst3_load (installedVst3(), index, error);
        // ASSERT_NE cannot be used here because it returns void; callers that need a hard stop
        // assert again.
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // Built before the test body and destroyed after it, so the log variable is set for each load
    // and the file outlives plug-ins held in local variables.
    PluginLog log;
};

TEST_F (Vst3Hosting, CountsAndLoadsOnlyAudioProcessorClasses)
{
    ph::PluginHost host;
    const auto bundle = installedVst3();
    EXPECT_EQ (host.count_plugins ("~/.vst3/BrindlexTestVst3.vst3"), 2u);

    auto synth = host.load ("~/.vst3/BrindlexTestVst3.vst3", 0);
    ASSERT_NE (synth, nullptr) << host.last_error();
    EXPECT_EQ (synth->format(), 2);
    EXPECT_EQ (synth->name(), "Brindlex Test VST3 Synth");
    EXPECT_EQ (synth->vendor(), "Brindlex Tests");
    auto effect = host.load (bundle, 1);
    ASSERT_NE (effect, nullptr) << host.last_error();
    EXPECT_EQ (effect->name(), "Brindlex Test VST3 Effect");

    EXPECT_EQ (host.load (bundle, 2), nullptr);
    EXPECT_EQ (host.last_error(), "Plugin-Index 2 außerhalb (0..1)");
    EXPECT_FALSE (synth->editor_can_resize());
    EXPECT_FALSE (synth->set_editor_size (400, 300));
    EXPECT_TRUE (synth->has_editor());
    EXPECT_FALSE (effect->has_editor());
}

TEST_F (Vst3Hosting, FailuresLeaveTheirTextsAndUnloadTheModule)
{
    const auto bundle = installedVst3();
    struct Row
    {
        const char* fault;
        const char* error;
    };
    const Row rows[] = {
        { "fail@module-entry", "Calling 'ModuleEntry' failed" },
        { "null@factory", "Calling 'GetPluginFactory' returned nullptr" },
        { "null@create", "IComponent konnte nicht erstellt werden" },
        { "fail@initialize", "IComponent::initialize() fehlgeschlagen" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.fault);
        // Set before the load and cleared at the end of the row, so each failure meets only its
        // own fault.
        const ScopedFault fault (row.fault);
        log.clear();
        std::string error;
        EXPECT_EQ (ph::vst3_load (bundle, 0, error), nullptr);
        EXPECT_EQ (error, row.error);
        EXPECT_TRUE (log.rules().empty()) << log.rules().front();
    }
    std::string error;
    EXPECT_EQ (ph::vst3_load (bundle + "-missing.vst3", 0, error), nullptr);
    EXPECT_FALSE (error.empty());
    EXPECT_EQ (ph::vst3_count_plugins (bundle + "-missing.vst3"), 0u);
}

TEST_F (Vst3Hosting, SynthPlaysTheSineWithParametersAndAMonoCaller)
{
    auto synth = load (0);
    ASSERT_NE (synth, nullptr);
    const auto params = synth->parameters();
    ASSERT_EQ (params.size(), 3u);
    EXPECT_EQ (params[0].name, "Gain");
    EXPECT_EQ (params[1].min, -100.0);
    EXPECT_EQ (params[2].name, "Cost");
    EXPECT_EQ (params[0].defaultValue, 1.0);

    ASSERT_TRUE (synth->activate (rate, 256));
    setenv ("BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1", 1);
    // The number is the parameter's id, not its position in the list: 1 reaches the gain at
    // params[0], 2 the detune at params[1].
    synth->set_parameter (1, 2.0);
    synth->set_parameter (1, 1.5);
    synth->set_parameter (1, 0.5);
    synth->set_parameter (2, 30.0);
    EXPECT_DOUBLE_EQ (synth->get_parameter (1), 0.5) << "the controller is told at once";
    // The 0.7 fill must vanish: the expected block is the pure sine, so output replaces the
    // caller's samples instead of adding to them.
    Block block (1, 256, 0.7f);
    synth->process (block.buffer, { noteOn (10, 60), noteOn (20, 64, 80) });
    const auto expected = expectedSine ({ { 60, 100, 10 }, { 64, 80, 20 } }, 256, rate, 0.5, 30.0, false, true);
    EXPECT_EQ (block.data[0], expected);
    unsetenv ("BRINDLEX_TEST_PLUGIN_LOG_MIDI");
    // The log shows normalised values: 0.25 is 0.5 on a scale of 0 to 2, and 0.65 is 30 on a scale
    // of -100 to 100, (30 + 100) / 200.
    EXPECT_EQ (log.count ("param 1 points 1 offset 0 value 0.250000"), 1) << "three settings, one point with the last";
    EXPECT_EQ (log.count ("param 2 points 1 offset 0 value 0.650000"), 1);

    // 300 frames exceed the 256 passed to activate, so this also covers a caller's block longer
    // than the agreed size.
    Block stereo (3, 300, 0.2f);
    synth->process (stereo.buffer, {});
    EXPECT_EQ (stereo.data[2], std::vector<float> (300, 0.0f)) << "a channel beyond the bus is replaced by silence";
    synth.reset();
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (Vst3Hosting, OwnControllerInitialisedOnceAndConnectionsCutBeforeTermination)
{
    {
        // The inner scope destroys both plug-ins before the log is read, so their teardown and the
        // module's exit are already in it.
        auto synth = load (0);
        auto effect = load (1);
        ASSERT_NE (effect, nullptr);
        ASSERT_TRUE (effect->activate (rate, 64));
        effect->set_parameter (1, 2.0);
        Block block (2, 64);
        // The ramp's steps of 1/128 are exact in float, so doubling the last one, 63/128, gives
        // exactly 0.984375.
        for (uint32_t i = 0; i < 64; ++i)
            block.data[0][i] = block.data[1][i] = float (i) / 128.0f;
        effect->process (block.buffer, {});
        EXPECT_EQ (block.data[1][63], float (double (63.0f / 128.0f) * 2.0));
    }
    EXPECT_EQ (log.count ("initialize synth"), 1);
    EXPECT_EQ (log.count ("terminate synth"), 1);
    EXPECT_EQ (log.count ("initialize effect-controller"), 1);
    EXPECT_EQ (log.count ("connect effect"), 1);
    EXPECT_EQ (log.count ("disconnect effect-controller"), 1);
    EXPECT_EQ (log.lines().back(), "ModuleExit");
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (Vst3Hosting, MidiIsConvertedAndLimitedPerBlock)
{
    setenv ("BRINDLEX_TEST_PLUGIN_LOG_MIDI", "1", 1);
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 512));
    // Velocity 0 turns a note-on into a note-off, and the 0xb0 and 0xe0 events leave no note line,
    // so three of these five show up in the list.
    std::vector<ph::MidiEvent> events{
        { 0, 0x91, 60, 127 }, { 1, 0x91, 60, 0 }, { 2, 0xb0, 7, 100 }, { 3, 0xe0, 0, 64 }, { 4, 0x82, 61, 64 }
    };
    for (uint32_t i = 0; i < 300; ++i)
        events.push_back (noteOn (5 + i, uint8_t (i % 100), 1));
    Block block (2, 512);
    synth->process (block.buffer, events);
    unsetenv ("BRINDLEX_TEST_PLUGIN_LOG_MIDI");

    std::vector<std::string> notes;
    for (const auto& line : log.lines())
        if (line.rfind ("note-", 0) == 0 || line.rfind ("event", 0) == 0)
            notes.push_back (line);
    ASSERT_EQ (notes.size(), 256u);
    EXPECT_EQ (notes[0], "note-on 1 60 1.000000 0");
    EXPECT_EQ (notes[1], "note-off 1 60 0.000000 1");
    EXPECT_EQ (notes[2], "note-off 2 61 " + std::to_string (double (64.0f * (1.0f / 127.0f))).substr (0, 8) + " 4");
    // Three lines come from the first events, so entry 255 is the generated note with i = 252: key
    // 252 % 100 = 52, offset 5 + 252 = 257, velocity 1/127.
    EXPECT_EQ (notes[255], "note-on 0 52 0.007874 257");
}

TEST_F (Vst3Hosting, RefusedSetupLeavesThePluginInactive)
{
    const ScopedFault fault ("fail@setup");
    auto synth = load (0);
    EXPECT_FALSE (synth->activate (rate, 64));
    EXPECT_FALSE (synth->is_active());
}

TEST_F (Vst3Hosting, CrashesStayInTheirChild)
{
    for (const auto* fault : { "crash@process", "SIGBUS@setup" })
    {
        SCOPED_TRACE (fault);
        const auto result = runInChild (
            [&]
            {
                setenv ("BRINDLEX_TEST_PLUGIN_FAULT", fault, 1);
                std::string error;
                auto plugin = ph::vst3_load (installedVst3(), 0, error);
                // Exit codes 3 and 4 mark a failed start and a survived process call; either makes
                // WIFSIGNALED false, and the assertion prints the code.
                if (plugin == nullptr || ! plugin->activate (rate, 64))
                    _exit (3);
                Block block (2, 64);
                plugin->process (block.buffer, { noteOn (0, 60) });
                _exit (4);
            },
            30);
        ASSERT_TRUE (WIFSIGNALED (result.status)) << WEXITSTATUS (result.status);
        EXPECT_EQ (WTERMSIG (result.status), std::string (fault)[0] == 'c' ? SIGSEGV : SIGBUS);
    }
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 64));
    Block block (2, 64);
    synth->process (block.buffer, { noteOn (0, 60) });
    EXPECT_EQ (block.data[0], expectedSine ({ { 60, 100, 0 } }, 64, rate, 1.0, 0.0, false, true));
}

} // namespace
