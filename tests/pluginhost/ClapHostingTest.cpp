/*
 * Tests the library's CLAP host directly, without JUCE: scanning and loading with every expected
 * error text, then playing, parameters, lifetime and crashes. The test plug-in misbehaves on
 * request through named faults and writes the calls it receives to a log, which the tests read for
 * order, counts and broken rules. Rendered audio is compared exactly with a computed sine. Several
 * tests also check that the shared library is unloaded once its last user is gone, since a
 * leftover reference would carry plug-in state into the next load.
 */
#include "PluginTestSupport.h"

#include "pluginhost/ClapPlugin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

using namespace plugintest;
namespace fs = std::filesystem;

namespace
{

// RTLD_NOLOAD opens nothing new; it yields a handle only if the library is already in the process.
// Such a handle adds a reference, so it must be closed again, or the check itself would keep the
// library loaded.
bool libraryStillLoaded (const std::string& file)
{
    void* handle = dlopen (file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose (handle);
    return true;
}

// HOME must be set, since a path cannot be built from a null pointer.
std::string homeFile (const std::string& name)
{
    return (fs::path (std::getenv ("HOME")) / ".clap" / name).string();
}

TEST (ClapFailures, EveryStageFailsWithItsTextAndLeavesNothingLoaded)
{
    const auto bundle = installedClap();
    // A null scanError marks faults that strike after the point where a scan stops, so only
    // loading is expected to fail.
    struct Row
    {
        const char* fault;
        uint32_t index;
        const char* scanError;
        const char* loadError;
        uint32_t count;
    };
    // The rows follow the order of loading: entry, factory, count, index, descriptor, creation,
    // init. The row without a fault asks for index 4 of four plug-ins, one past the last. Counting
    // needs no descriptor and no instance, so the count stays 4 from that row on.
    const Row rows[] = {
        { "fail@entry-init", 0, "clap_entry->init() fehlgeschlagen", "clap_entry->init() fehlgeschlagen", 0 },
        { "null@factory", 0, "Keine Plugin-Factory", "Keine Plugin-Factory", 0 },
        { "fail@count", 0, "Factory liefert 0 Plugins", "Plugin-Index 0 außerhalb: die Factory liefert 0 Plugins", 0 },
        { "", 4, "plugin_index außerhalb", "Plugin-Index 4 außerhalb von 0..3", 4 },
        { "null@descriptor", 1, "Kein Descriptor", "Kein Descriptor", 4 },
        { "null@create", 0, nullptr, "create_plugin() = null", 4 },
        { "fail@init", 2, nullptr, "plugin->init() fehlgeschlagen", 4 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.fault) + " index " + std::to_string (row.index));
        const ScopedFault fault (row.fault);
        const PluginLog log;
        if (row.scanError != nullptr)
        {
            ph::ClapBundleScanResult result;
            EXPECT_FALSE (ph::scan_clap_bundle (bundle, row.index, result));
            EXPECT_FALSE (result.found);
            EXPECT_EQ (result.error, row.scanError);
        }
        EXPECT_EQ (ph::clap_count_plugins (bundle), row.count);

        std::string error;
        EXPECT_EQ (ph::clap_load (bundle, row.index, error), nullptr);
        EXPECT_EQ (error, row.loadError);
        // A failed load must give back its reference to the library, whatever stage it reached.
        EXPECT_FALSE (libraryStillLoaded (bundle));
        EXPECT_TRUE (log.rules().empty());
        const auto lines = log.lines();
        ASSERT_FALSE (lines.empty());
        // CLAP forbids deinit after an init that returned false. In all other rows init succeeded,
        // so deinit has to be the last call.
        if (std::string (row.fault) == "fail@entry-init")
            EXPECT_FALSE (log.contains ("entry.deinit"));
        else
            EXPECT_EQ (lines.back(), "entry.deinit");
    }
}

TEST (ClapFailures, LoaderFailuresNameThePathsAndHintOnlyWhenTheBundleIsMissing)
{
    installedClap();
    const auto broken = homeFile ("Broken.clap");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is scanned.
    std::ofstream (broken) << "not a shared object";
    ph::ClapBundleScanResult result;
    EXPECT_FALSE (ph::scan_clap_bundle (broken, 0, result));
    ASSERT_EQ (result.error.rfind ("dlopen: ", 0), 0u);
    // The system's own wording varies, so it is taken from the scan, past the 8 characters of
    // "dlopen: ", and expected again in the load error.
    const auto message = result.error.substr (8);
    EXPECT_FALSE (message.empty());

    std::string error;
    EXPECT_EQ (ph::clap_load (broken, 0, error), nullptr);
    // For a plain file the given path and the dlopen target are the same. Comparing the whole text
    // also shows that no hint follows, because the file exists.
    EXPECT_EQ (error,
               "dlopen: " + message + "\n  angegebener Pfad: \"" + broken + "\"\n  dlopen-Ziel: \"" + broken + "\"");
    EXPECT_EQ (ph::clap_count_plugins (broken), 0u);

    const auto missing = homeFile ("Missing.clap");
    EXPECT_EQ (ph::clap_load (missing, 0, error), nullptr);
    EXPECT_NE (error.find ("\n  dlopen-Ziel: \"" + missing + "\""), std::string::npos);
    const std::string hint = "\n  Hinweis: Datei/Bundle existiert nicht unter diesem Pfad. CLAP ist meist eine Datei "
                             "„Name.clap“. Im Terminal: ls ~/.clap/ — exakten Namen verwenden.";
    // Checked first because the subtraction below is unsigned and would wrap around for a shorter
    // text.
    ASSERT_GE (error.size(), hint.size());
    EXPECT_EQ (error.substr (error.size() - hint.size()), hint);
}

TEST (ClapFailures, SharedObjectWithoutEntrySymbol)
{
    installedClap();
    // The test VST3 module is a harmless shared object without the CLAP entry.
    const auto noEntry = homeFile ("NoEntry.clap");
    // dlopen succeeds on this copy, so the failure comes from the symbol lookup, and its text is
    // free of paths.
    fs::copy_file (fs::path (BRINDLEX_TEST_VST3) / "Contents" / "x86_64-linux" / "BrindlexTestVst3.so", noEntry,
                   fs::copy_options::overwrite_existing);

    ph::ClapBundleScanResult result;
    EXPECT_FALSE (ph::scan_clap_bundle (noEntry, 0, result));
    EXPECT_EQ (result.error, "Kein clap_entry Symbol");
    std::string error;
    EXPECT_EQ (ph::clap_load (noEntry, 0, error), nullptr);
    EXPECT_EQ (error, "Kein clap_entry Symbol");
    EXPECT_EQ (ph::clap_count_plugins (noEntry), 0u);
}

TEST (ClapScan, DescriptionsOfEveryPluginWithoutCreatingOne)
{
    const auto bundle = installedClap();
    const PluginLog log;
    struct Expected
    {
        const char* name;
        const char* id;
        const char* version;
        bool instrument;
    };
    const Expected expected[] = {
        { "Brindlex Test Synth", "org.brindlex.test.synth", "1.0.0", true },
        { "Brindlex Test Effect", "org.brindlex.test.effect", "1.0.1", false },
        { "Brindlex Test Drum", "org.brindlex.test.drum", "1.0.2", true },
        { "Brindlex Test Note Synth", "org.brindlex.test.notesynth", "", true },
    };
    for (uint32_t i = 0; i < 4; ++i)
    {
        ph::ClapBundleScanResult result;
        // A text left from an earlier call must be cleared by a successful scan.
        result.error = "stale";
        ASSERT_TRUE (ph::scan_clap_bundle (bundle, i, result));
        EXPECT_TRUE (result.found);
        EXPECT_EQ (result.pluginCount, 4u);
        EXPECT_EQ (result.name, expected[i].name);
        EXPECT_EQ (result.vendor, "Brindlex Tests");
        EXPECT_EQ (result.id, expected[i].id);
        EXPECT_EQ (result.version, expected[i].version);
        EXPECT_EQ (result.isInstrument, expected[i].instrument);
        EXPECT_EQ (result.error, "");
    }
    // Names, versions and the instrument flag come from descriptors alone; no plug-in instance is
    // made for them.
    EXPECT_FALSE (log.contains ("create"));
    EXPECT_FALSE (libraryStillLoaded (bundle));
}

TEST (ClapScan, BundleFoldersFindTheirLibrary)
{
    installedClap();
    const auto root = fs::path (std::getenv ("HOME")) / "bundles";
    // One bundle's library bears the bundle's name, the other's has a different name and an
    // extension. Both must be found inside the folder.
    const auto named = root / "Named.clap" / "Contents" / "MacOS";
    const auto other = root / "Other.clap" / "Contents" / "MacOS";
    fs::create_directories (named);
    fs::create_directories (other);
    fs::copy_file (BRINDLEX_TEST_CLAP, named / "Named", fs::copy_options::overwrite_existing);
    fs::copy_file (BRINDLEX_TEST_CLAP, other / "Whatever.so", fs::copy_options::overwrite_existing);

    for (const auto* bundle : { "Named.clap", "Other.clap" })
    {
        const auto path = (root / bundle).string();
        EXPECT_EQ (ph::clap_count_plugins (path), 4u) << bundle;
        std::string error;
        EXPECT_NE (ph::clap_load (path, 1, error), nullptr) << error;
    }
    EXPECT_EQ (ph::clap_library_file ((root / "Named.clap").string()), (named / "Named").string());
    // This bundle was not created, so there is no library to find and the path comes back
    // unchanged, leaving the error to the loader.
    EXPECT_EQ (ph::clap_library_file ((root / "Empty.clap").string()), (root / "Empty.clap").string());
}

// ---- playing -------------------------------------------------------------

class ClapPlay : public ::testing::Test
{
protected:
    // Reports a failed load with EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    std::shared_ptr<ph::IPlugin> load (uint32_t index)
    {
        std::string error;
        auto plugin = ph::clap_load (installedClap(), index, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    PluginLog log;
    static constexpr double rate = 48000.0;
};

TEST_F (ClapPlay, SynthRendersTheSineWithParameterChangesBeforeTheNotes)
{
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 256));
    // Set in the order 2, 1 before the block. The expected sine has gain 0.5 and detune 30 from
    // the first note's first sample, so the changes must be delivered ahead of the notes.
    synth->set_parameter (2, 30.0);
    synth->set_parameter (1, 0.5);
    // The 0.7 fill must vanish: the synth's output replaces the caller's samples.
    Block block (2, 256, 0.7f);
    synth->process (block.buffer, { noteOn (10, 60), noteOn (20, 64, 80) });
    const auto expected = expectedSine ({ { 60, 100, 10 }, { 64, 80, 20 } }, 256, rate, 0.5, 30.0);
    EXPECT_EQ (block.data[0], expected);
    EXPECT_EQ (block.data[1], expected);
    EXPECT_DOUBLE_EQ (synth->get_parameter (1), 0.5);
    EXPECT_DOUBLE_EQ (synth->get_parameter (2), 30.0);
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapPlay, BlocksLongerThanTheMaximumAreSplitAndMonoCallersPlay)
{
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 256));
    // 600 frames need at least three pieces of up to 256, and the note at 300 must be counted from
    // the start of its piece; in one that begins at 256 it sits at 44. The single channel checks a
    // caller with fewer channels than the stereo pair.
    Block block (1, 600);
    synth->process (block.buffer, { noteOn (0, 69), noteOn (300, 72) });
    EXPECT_EQ (block.data[0], expectedSine ({ { 69, 100, 0 }, { 72, 100, 300 } }, 600, rate, 1.0, 0.0));
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapPlay, EffectRendersInPlaceOnItsDeclaredPair)
{
    auto effect = load (1);
    ASSERT_TRUE (effect->activate (rate, 64));
    effect->set_parameter (1, 2.0);
    Block block (2, 64);
    // The ramp is both input and output, as the effect works on the caller's memory. Frame 32 goes
    // in as 0.5 and comes out as 1.0.
    for (uint32_t i = 0; i < 64; ++i)
        block.data[0][i] = block.data[1][i] = float (i) / 64.0f;
    effect->process (block.buffer, {});
    // Multiplies in double and rounds to float once, so the comparison can be exact.
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ (block.data[1][i], float (double (float (i) / 64.0f) * 2.0)) << i;
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapPlay, DrumGetsEveryDeclaredPortAndNoteSynthGetsCLAPNotes)
{
    auto drum = load (2);
    ASSERT_TRUE (drum->activate (rate, 128));
    Block drumBlock (2, 128);
    drum->process (drumBlock.buffer, { noteOn (5, 50) });
    // The last argument selects the drum's expected waveform, as in the bridge's test of each
    // entry.
    EXPECT_EQ (drumBlock.data[0], expectedSine ({ { 50, 100, 5 } }, 128, rate, 1.0, 0.0, true));

    auto noteSynth = load (3);
    ASSERT_TRUE (noteSynth->activate (rate, 128));
    Block block (2, 128, 0.3f);
    // The controller event follows the note and must leave the sound unchanged without breaking a
    // rule.
    noteSynth->process (block.buffer, { noteOn (7, 62), { 9, 0xb0, 7, 100 } });
    EXPECT_EQ (block.data[0], expectedSine ({ { 62, 100, 7 } }, 128, rate, 1.0, 0.0));
    EXPECT_EQ (block.data[1], std::vector<float> (128, 0.0f))
        << "the mono plug-in's output replaces the second channel";
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapPlay, LifecycleFollowsTheContract)
{
    auto synth = load (0);
    // Processing before activation must leave the caller's samples as they were, here 0.25, in
    // contrast to the bridge, which silences them.
    Block untouched (2, 32, 0.25f);
    synth->process (untouched.buffer, { noteOn (0, 60) });
    EXPECT_EQ (untouched.data[0], std::vector<float> (32, 0.25f));

    ASSERT_TRUE (synth->activate (rate, 256));
    // Activating an active plug-in succeeds but changes nothing. The sine at 48,000 Hz and the
    // single activate line in the log both prove it.
    EXPECT_TRUE (synth->activate (44100.0, 512));
    EXPECT_TRUE (synth->is_active());
    Block block (2, 256);
    synth->process (block.buffer, { noteOn (0, 60) });
    EXPECT_EQ (block.data[0], expectedSine ({ { 60, 100, 0 } }, 256, rate, 1.0, 0.0)) << "the first rate stays";
    synth->deactivate();
    EXPECT_FALSE (synth->is_active());
    // A second deactivate is allowed and does nothing.
    synth->deactivate();

    // Parameters can still be read once the plug-in is inactive.
    const auto params = synth->parameters();
    ASSERT_EQ (params.size(), 2u);
    EXPECT_EQ (params[0].id, 1u);
    EXPECT_EQ (params[0].name, "Gain");
    EXPECT_EQ (params[0].max, 2.0);
    EXPECT_EQ (params[1].name, "Detune");
    EXPECT_EQ (params[1].min, -100.0);

    synth.reset();
    const auto lines = log.lines();
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back(), "entry.deinit");
    EXPECT_EQ (log.count ("activate 48000 1 256"), 1);
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

// Plug-ins of one library, a rescan and a count while they live, and the same
// library reached through a link: its entry is initialised once and ended once,
// after the last of them (plug-ins may free shared state in deinit).
TEST_F (ClapPlay, OneEntryPerLibraryWhileItsPluginsLive)
{
    // Counts from the log how often the entry was started and ended. The init line carries more
    // text after its name, so it is matched by its beginning.
    const auto entryCalls = [this]
    {
        int inits = 0, deinits = 0;
        for (const auto& line : log.lines())
        {
            inits += line.rfind ("entry.init ", 0) == 0 ? 1 : 0;
            deinits += line == "entry.deinit" ? 1 : 0;
        }
        return std::pair { inits, deinits };
    };
    const auto bundle = installedClap();
    const auto links = fs::path (std::getenv ("HOME")) / "links";
    fs::create_directories (links);
    const auto linked = (links / "Linked.clap").string();
    // A link left by an earlier run has to go, because create_symlink throws if the name is taken.
    fs::remove (linked);
    fs::create_symlink (bundle, linked);

    // Loaded from this one install: a fresh install would be another file.
    std::string error;
    auto synth = ph::clap_load (bundle, 0, error);
    auto effect = ph::clap_load (bundle, 1, error);
    ASSERT_TRUE (synth != nullptr && effect != nullptr) << error;
    ph::ClapBundleScanResult scan;
    // Scan and count each open and release the library on their own, which must not end the entry
    // under the two living plug-ins.
    EXPECT_TRUE (ph::scan_clap_bundle (bundle, 2, scan));
    EXPECT_EQ (ph::clap_count_plugins (bundle), 4u);
    // The link is a second path to the same file. Keyed by path alone, this load would start the
    // entry again and the count would be 2.
    auto drum = ph::clap_load (linked, 2, error);
    ASSERT_NE (drum, nullptr) << error;
    EXPECT_EQ (entryCalls(), std::pair (1, 0));

    synth.reset();
    effect.reset();
    EXPECT_EQ (entryCalls(), std::pair (1, 0)) << "the drum still lives";
    EXPECT_TRUE (libraryStillLoaded (bundle));
    drum.reset();
    EXPECT_EQ (entryCalls(), std::pair (1, 1));
    EXPECT_FALSE (libraryStillLoaded (bundle));

    // A load after the last release starts the library afresh.
    EXPECT_EQ (ph::clap_count_plugins (bundle), 4u);
    // A count with nothing else loaded goes through a full start and end, so both numbers rise by
    // one.
    EXPECT_EQ (entryCalls(), std::pair (2, 2));
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapPlay, PendingChangesAreDroppedAfterAFailedProcess)
{
    const ScopedFault fault ("fail@process");
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 64));
    synth->set_parameter (1, 0.25);
    Block block (2, 64);
    synth->process (block.buffer, {});
    // The value stays at 1.0: the change to 0.25 was lost with the failed block, and the second
    // call below must not bring it back.
    EXPECT_DOUBLE_EQ (synth->get_parameter (1), 1.0);
    synth->process (block.buffer, {});
    EXPECT_DOUBLE_EQ (synth->get_parameter (1), 1.0) << "the change was not sent again";
}

TEST_F (ClapPlay, StartProcessingRunsOnTheAudioThreadAndDestructionUnloadsLast)
{
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 64));
    // Start of processing belongs to the audio thread in CLAP, so the first block runs on a thread
    // of its own, and the plug-in is destroyed here only after that thread has ended.
    std::thread audio (
        [&]
        {
            Block block (2, 64);
            synth->process (block.buffer, { noteOn (0, 60) });
            synth->process (block.buffer, {});
        });
    audio.join();
    synth.reset();
    const auto lines = log.lines();
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
    // Teardown in reverse order of setup: stop, deactivate, destroy, and the library's entry last,
    // as the plug-in's code must outlive the plug-in.
    const std::vector<std::string> tail (lines.end() - 4, lines.end());
    EXPECT_EQ (tail, (std::vector<std::string>{ "stop_processing", "deactivate", "destroy", "entry.deinit" }));
}

TEST_F (ClapPlay, OnePumpServesEveryRequestIncludingOnesMadeDuringIt)
{
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 64));
    Block block (2, 64);
    synth->process (block.buffer, {});
    const auto served = [&] { return log.count ("on_main_thread"); };
    // Requests made during process are only noted; serving them inside the block would run
    // main-thread work on the audio path.
    EXPECT_EQ (served(), 0);
    synth->pump_main_thread();
    EXPECT_EQ (served(), 4) << "three requests from the audio thread and one made while serving them";
    synth->pump_main_thread();
    // The first pump left nothing behind, so another one makes no further call.
    EXPECT_EQ (served(), 4);
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapPlay, NanFaultAppearsAfterTheGivenBlocks)
{
    const ScopedFault fault ("nan2@process");
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 64));
    Block block (2, 64);
    // The 2 in the fault's name is the number of good blocks: blocks 0 and 1 are normal and the
    // third is NaN.
    for (int b = 0; b < 2; ++b)
    {
        synth->process (block.buffer, {});
        EXPECT_FALSE (std::isnan (block.data[0][0])) << b;
    }
    synth->process (block.buffer, {});
    EXPECT_TRUE (std::isnan (block.data[0][0]));
}

TEST_F (ClapPlay, ExceptionsOfThePluginReachTheCaller)
{
    const ScopedFault fault ("throw@process");
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 64));
    Block block (2, 64);
    // The library passes the exception on; turning it into silence is the bridge's part.
    EXPECT_THROW (synth->process (block.buffer, {}), std::runtime_error);
}

// Crashes and hangs run only in forked children; the test process then plays
// the good plug-in.
TEST_F (ClapPlay, CrashesAndHangsStayInTheirChild)
{
    struct Case
    {
        const char* fault;
        int signal;
    };
    // The hang has no signal of its own. It is expected to end by SIGKILL once its time is up, and
    // so it is the one case where timedOut must be true.
    const Case cases[] = {
        { "crash@process", SIGSEGV },  { "abort@process", SIGABRT }, { "SIGBUS@process", SIGBUS },
        { "SIGILL@activate", SIGILL }, { "crash@init", SIGSEGV },    { "hang@process", SIGKILL },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        // A hang gets 2 seconds, as it always uses up its limit, and the others get 30, which they
        // should not come near.
        const auto result = runInChild (
            [&]
            {
                // Set in the child's own environment, so the test process keeps running without
                // the fault.
                setenv ("BRINDLEX_TEST_PLUGIN_FAULT", c.fault, 1);
                std::string error;
                auto plugin = ph::clap_load (installedClap(), 0, error);
                // Exit code 3 means loading or activation failed politely, and 4 below means the
                // block was survived. Either fails the signal check, which prints the code. _exit
                // skips the exit handlers and static destructors inherited from the test process.
                if (plugin == nullptr || ! plugin->activate (rate, 64))
                    _exit (3);
                Block block (2, 64);
                plugin->process (block.buffer, { noteOn (0, 60) });
                _exit (4);
            },
            std::string (c.fault).rfind ("hang", 0) == 0 ? 2 : 30);
        EXPECT_EQ (result.timedOut, c.signal == SIGKILL);
        ASSERT_TRUE (WIFSIGNALED (result.status)) << "exit status " << WEXITSTATUS (result.status);
        EXPECT_EQ (WTERMSIG (result.status), c.signal);
    }
    // The test process itself must still load and play normally after six dead children.
    auto synth = load (0);
    ASSERT_TRUE (synth->activate (rate, 64));
    Block block (2, 64);
    synth->process (block.buffer, { noteOn (0, 60) });
    EXPECT_EQ (block.data[0], expectedSine ({ { 60, 100, 0 } }, 64, rate, 1.0, 0.0));
}

} // namespace
