// The real BrindlexPluginScan, started as the application starts it.
#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "pluginhost/ClapPlugin.h"
#include "pluginhost/PluginTestSupport.h"
#include "pluginscan/ScanTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>

using scantest::joined;

namespace
{
// Compared byte for byte with the program's whole output in the cases that expect status 2, so the
// line breaks and the final newline belong to the text.
const std::string usage =
    "Usage: BrindlexPluginScan --scan-plugin <path> --scan-output <file> [--load-preflight] [--runtime-probe] [--scan-fx]\n"
    "   or: BrindlexPluginScan --runtime-host-plugin <path> --runtime-host-state <file> [--runtime-host-command <file>]\n";
// Written without a final newline, the form resultLines returns for a file. The cases that read
// the program's output instead add "\n" themselves.
const std::string noFormat = "status=fail\nreason=no-matching-format";

// The prefix goes before each key, so "" gives the top-level block and "plugin[0]." gives lines
// such as "plugin[0].name=Brindlex Test VST3 Synth". Callers compare the whole result text, so the
// order of the keys counts as much as their values.
std::string synthKeys (const std::string& prefix, const std::string& file)
{
    return joined ({ prefix + "name=Brindlex Test VST3 Synth", prefix + "format=VST3", prefix + "manufacturer=Brindlex Tests",
                     prefix + "category=Instrument|Synth", prefix + "version=1.0.0", prefix + "uniqueId=1163944072",
                     prefix + "deprecatedUid=-1222031959", prefix + "numInputs=0", prefix + "numOutputs=2", prefix + "file=" + file });
}

// Same keys in the same order as synthKeys, here with two inputs. An effect scan expects this
// block with an empty prefix, a plain scan expects it under "effect[0].".
std::string effectKeys (const std::string& prefix, const std::string& file)
{
    return joined ({ prefix + "name=Brindlex Test VST3 Effect", prefix + "format=VST3", prefix + "manufacturer=Brindlex Tests",
                     prefix + "category=Fx", prefix + "version=1.0.0", prefix + "uniqueId=-151253456",
                     prefix + "deprecatedUid=1808472536", prefix + "numInputs=2", prefix + "numOutputs=2", prefix + "file=" + file });
}

class ScanProgram : public ::testing::Test
{
protected:
    // Declared before `result`, which is built from it. gtest makes a new fixture object for each
    // test, so each test scans into its own folder.
    juce::File folder = scantest::privateFolder ("scan");
    juce::File result = folder.getChildFile ("result.txt");

    // Scans into the result file; returns the lines and checks the status.
    std::string scanToFile (const std::string& plugin, std::vector<std::string> flags, int expectedStatus = 0,
                            const std::map<std::string, std::string>& env = {})
    {
        // `result` is read at call time, so a test that assigns another file to it changes both
        // the path passed here and the file read below.
        std::vector<std::string> args { "--scan-plugin", plugin, "--scan-output", result.getFullPathName().toStdString() };
        args.insert (args.end(), flags.begin(), flags.end());
        const auto run = scantest::runScanProgram (args, env);
        // A wrong status is a non-fatal failure and the lines are still returned. The result file
        // is not deleted before the run: a test that must know whether this very run wrote it
        // deletes it first.
        EXPECT_EQ (run.end.exitStatus, expectedStatus) << plugin;
        return scantest::resultLines (result);
    }
};
} // namespace

TEST_F (ScanProgram, CommandLineChoosesTheJob)
{
    const auto vst = folder.getChildFile ("Thing.vst").getFullPathName().toStdString();
    const auto state = folder.getChildFile ("state.txt");
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string output;
    };
    // An empty output field means the program must print nothing at all. "Thing.vst" is never
    // created, so the cases that reach the scan end in no-matching-format without loading a
    // plug-in.
    const Case cases[] = {
        { {}, 2, usage },
        { { "", " " }, 2, usage }, // blank arguments are no tokens
        { { vst }, 0, noFormat + "\n" },
        // No output file: the first token is the path to scan.
        { { "--scan-plugin", vst }, 0, noFormat + "\n" },
        // An option as the last token counts as absent.
        { { vst, "--scan-output" }, 0, noFormat + "\n" },
        // Options are case-sensitive.
        { { vst, "--Scan-Output", result.getFullPathName().toStdString() }, 0, noFormat + "\n" },
        // Host options win over scan options.
        { { "--scan-plugin", vst, "--scan-output", result.getFullPathName().toStdString(), "--runtime-host-plugin", vst,
            "--runtime-host-state", state.getFullPathName().toStdString() },
          1, "" },
    };
    for (const auto& c : cases)
    {
        result.deleteFile();
        const auto run = scantest::runScanProgram (c.args);
        EXPECT_EQ (run.end.exitStatus, c.status) << joined (c.args);
        EXPECT_EQ (run.output, c.output) << joined (c.args);
    }
    // The last case names this file as scan output next to the host options. Its absence shows
    // that the host job ran instead of the scan, not in addition to it.
    EXPECT_FALSE (result.exists());
    // The state file separates its lines with CRLF, unlike the printed output above. The search
    // stops at "heartbeatMs=" because the value after it differs from run to run.
    EXPECT_NE (scantest::fileBytes (state).find ("status=fail\r\nreason=no-matching-format\r\nheartbeatMs="), std::string::npos);

    // An option given twice: the first value counts.
    const auto clap = plugintest::installedClap();
    // The two paths lead to different outcomes: the first has no matching format, the second is a
    // working CLAP bundle. A program that took the last value would write status=ok here.
    scantest::runScanProgram ({ "--scan-plugin", vst, "--scan-plugin", clap, "--scan-output", result.getFullPathName().toStdString() });
    EXPECT_EQ (scantest::resultLines (result), noFormat);
}

TEST_F (ScanProgram, PathsKeepSpacesQuotesAndTabs)
{
    // The folder name carries spaces, double quotes and a tab, and the plug-in and the output file
    // both lie below it, so one scan covers both path arguments.
    const auto odd = folder.getChildFile ("a \"quoted\" b\tc");
    ASSERT_TRUE (odd.createDirectory());
    const auto plugin = odd.getChildFile ("My Synth.clap");
    ASSERT_TRUE (juce::File (BRINDLEX_TEST_CLAP).copyFileTo (plugin));
    // Pointing the fixture's member at the odd name makes scanToFile pass this path and read the
    // same one back.
    result = odd.getChildFile ("out \"1\"\t.txt");

    const auto lines = scanToFile (plugin.getFullPathName().toStdString(), {});
    EXPECT_NE (lines.find ("status=ok\ninstrument=true\nname=Brindlex Test Synth"), std::string::npos);
    // The tab of the path is a control character: it reaches the file as a space.
    const auto shown = plugin.getFullPathName().replaceCharacter ('\t', ' ').toStdString();
    // The newline on each side ties the match to one complete line, so a path cut short or
    // carrying extra text does not pass.
    EXPECT_NE (lines.find ("\nfile=" + shown + "\n"), std::string::npos) << lines;
}

namespace
{
// The description keys of plug-in `index` of the test CLAP bundle.
std::string clapKeys (const std::string& prefix, const std::string& clap, uint32_t index, const std::map<std::string, std::string>& env = {})
{
    // The expected values come from scanning the bundle inside the test process. Variables the
    // scan program will get must therefore be set here too, or both sides would describe different
    // plug-ins.
    for (const auto& [name, value] : env)
        setenv (name.c_str(), value.c_str(), 1);
    ph::ClapBundleScanResult scan;
    const bool found = ph::scan_clap_bundle (clap, index, scan);
    // Cleared before anything is checked, so the settings cannot leak into later scans of this
    // process. The variables are removed, not put back to an earlier value.
    for (const auto& [name, value] : env)
        unsetenv (name.c_str());
    EXPECT_TRUE (found);
    // The id is computed from path, index and plug-in id together, so it cannot be a fixed number:
    // the path depends on where the test bundle is installed.
    const auto id = BrindlexClapPluginFormat::uniqueIdFor (clap, (int)index, juce::String::fromUTF8 (scan.id.c_str()));
    // Category and channel counts are constants for either plug-in: the effect is also expected
    // with 0 inputs and 2 outputs.
    return joined ({ prefix + "name=" + scan.name, prefix + "format=CLAP", prefix + "manufacturer=" + scan.vendor,
                     prefix + "category=CLAP", prefix + "version=" + scan.version, prefix + "uniqueId=" + std::to_string (id),
                     prefix + "deprecatedUid=0", prefix + "numInputs=0", prefix + "numOutputs=2", prefix + "file=" + clap });
}
} // namespace

TEST_F (ScanProgram, ClapInstrumentMatchesTheBridgesId)
{
    const auto clap = plugintest::installedClap();
    ph::ClapBundleScanResult scan;
    // Fatal on failure, because the id computed next is made from what this scan fills in.
    ASSERT_TRUE (ph::scan_clap_bundle (clap, 0, scan));
    const auto id = BrindlexClapPluginFormat::uniqueIdFor (clap, 0, juce::String::fromUTF8 (scan.id.c_str()));

    // Plug-in 0 is the instrument; the bundle's effect (plug-in 1) is listed
    // with the id the CLAP format gives that index.
    const auto expected = joined ({ "status=ok", "instrument=true", "name=Brindlex Test Synth", "format=CLAP",
                                    "manufacturer=Brindlex Tests", "category=CLAP", "version=1.0.0",
                                    "uniqueId=" + std::to_string (id), "deprecatedUid=0", "numInputs=0", "numOutputs=2",
                                    "file=" + clap, "preflight=ok", "runtimeProbe=ok", "effectCount=1",
                                    clapKeys ("effect[0].", clap, 1) });
    // The preflight and probe lines are expected without any flag, and the next check shows that
    // asking for both changes nothing in the text.
    EXPECT_EQ (scanToFile (clap, {}), expected);
    EXPECT_EQ (scanToFile (clap, { "--load-preflight", "--runtime-probe" }), expected);
    // Both sides of the comparisons above use the same bundle scan, so this literal name pins down
    // that plug-in 1 really is the effect.
    EXPECT_NE (expected.find ("effect[0].name=Brindlex Test Effect\n"), std::string::npos);

    // An effect scan takes the bundle's first effect.
    EXPECT_EQ (scanToFile (clap, { "--scan-fx", "--load-preflight" }),
               joined ({ "status=ok", "instrument=false", "reason=effect", clapKeys ("", clap, 1), "preflight=ok" }));

    // The probe of a CLAP plug-in is its activation: a failing one is no "ok".
    const auto failed = scanToFile (clap, { "--runtime-probe" }, 0, { { "BRINDLEX_TEST_PLUGIN_FAULT", "fail@activate" } });
    EXPECT_NE (failed.find ("preflight=warn\npreflightReason=activate-failed\nruntimeProbe=warn\nruntimeProbeReason=activate-failed"),
               std::string::npos)
        << failed;
}

// A 4 MiB plug-in name is cleaned in one pass: the scan ends well inside the
// 15 s the application gives a scan (a character-by-character clean took
// minutes), and every control character in it became a space.
TEST_F (ScanProgram, FourMebibyteNameIsCleanedWithinTheScanLimit)
{
    const auto clap = plugintest::installedClap();
    const size_t bytes = 4 << 20;
    std::vector<std::string> args { "--scan-plugin", clap, "--scan-output", result.getFullPathName().toStdString() };
    // Started directly because scanToFile takes no time limit and would run with the default of 60
    // s.
    const auto run = scantest::runScanProgram (args, { { "BRINDLEX_TEST_CLAP_LONG_NAME", std::to_string (bytes) } }, 15.0);
    ASSERT_EQ (run.end.exitStatus, 0);

    std::string expected;
    // Seven bytes: four for "Ab c", two for the accented letter in UTF-8, one for the final space.
    const std::string piece = "Ab c\xC3\xA9 ";
    // Adds whole pieces only, so no character is split at the limit: 4194304 / 7 leaves 599186
    // pieces, or 4194302 bytes.
    while (expected.size() + piece.size() <= bytes)
        expected += piece;
    const auto lines = scantest::resultLines (result);
    // The leading newline keeps "effect[0].name=" from matching, since a dot stands before "name"
    // there.
    const auto nameLine = lines.find ("\nname=");
    ASSERT_NE (nameLine, std::string::npos);
    // "\nname=" is 6 characters long, so the value starts at nameLine + 6. The search for its end
    // starts one past nameLine to skip that first newline. With nameLine 20 and the next newline
    // at 40, the value is the 14 bytes from 26 to 39.
    EXPECT_EQ (lines.substr (nameLine + 6, lines.find ('\n', nameLine + 1) - nameLine - 6), expected);
}

TEST_F (ScanProgram, ClapBundleWhoseFirstPlugInIsAnEffect)
{
    const auto clap = plugintest::installedClap();
    // With this variable index 0 is the effect. It has to go to clapKeys and to the scan program
    // alike, or index 0 would name a different plug-in on each side.
    const std::map<std::string, std::string> effectFirst { { "BRINDLEX_TEST_CLAP_FIRST", "1" } };
    // No instrument from plug-in 0; the effect list, then the effect once more.
    const auto effect = clapKeys ("", clap, 0, effectFirst);
    EXPECT_EQ (scanToFile (clap, {}, 0, effectFirst),
               joined ({ "status=ok", "instrument=false", "reason=effect-or-non-instrument", "effectCount=1",
                         clapKeys ("effect[0].", clap, 0, effectFirst), effect }));
    // An effect scan gives neither an effect list nor a runtimeProbe line, even with
    // --runtime-probe set.
    EXPECT_EQ (scanToFile (clap, { "--scan-fx", "--load-preflight", "--runtime-probe" }, 0, effectFirst),
               joined ({ "status=ok", "instrument=false", "reason=effect", effect, "preflight=ok" }));
}

TEST_F (ScanProgram, BrokenClapGivesTheLibrarysText)
{
    const auto broken = folder.getChildFile ("Broken.clap");
    ASSERT_TRUE (broken.replaceWithText ("not a shared object"));
    ph::ClapBundleScanResult scan;
    // The return value is not needed; the error text it leaves in `scan` is what the result file
    // must repeat.
    ph::scan_clap_bundle (broken.getFullPathName().toStdString(), 0, scan);
    // With an empty error the check below would only compare a bare "detail=".
    ASSERT_FALSE (scan.error.empty());
    // Carriage return, line feed and tab each become one space, position by position, because the
    // result format holds one key per line.
    EXPECT_EQ (scanToFile (broken.getFullPathName().toStdString(), {}),
               joined ({ "status=fail", "reason=no-types-found", "detail=" + juce::String::fromUTF8 (scan.error.c_str())
                                                                              .replaceCharacters ("\r\n\t", "   ")
                                                                              .toStdString() }));
}

TEST_F (ScanProgram, Vst3BundleOutcomes)
{
    const auto vst3 = plugintest::installedVst3();
    // One bundle holds both kinds. The instrument appears twice, as the top-level block and as
    // plugin[0], while the effect is only listed.
    EXPECT_EQ (scanToFile (vst3, {}),
               joined ({ "status=ok", "instrument=true", synthKeys ("", vst3), "preflight=ok", "runtimeProbe=ok",
                         "pluginCount=1", synthKeys ("plugin[0].", vst3), "effectCount=1", effectKeys ("effect[0].", vst3) }));
    EXPECT_EQ (scanToFile (vst3, { "--scan-fx", "--load-preflight" }),
               joined ({ "status=ok", "instrument=false", "reason=effect", effectKeys ("", vst3), "preflight=ok" }));

    // The probe prepares the instance, so asking for it alone creates one.
    const auto log = folder.getChildFile ("plugin.log");
    // The returned lines are not looked at: the plug-in's own log is the evidence that an instance
    // was prepared.
    scanToFile (vst3, { "--runtime-probe" }, 0, { { "BRINDLEX_TEST_PLUGIN_LOG", log.getFullPathName().toStdString() } });
    EXPECT_TRUE (log.loadFileAsString().contains ("setupProcessing 44100 512"));
    log.deleteFile();

    EXPECT_EQ (scanToFile (folder.getChildFile ("Old.vst").getFullPathName().toStdString(), {}), noFormat);
}

TEST_F (ScanProgram, CrashingPluginLeavesItsSignal)
{
    const auto clap = plugintest::installedClap();
    // The first two kinds have names of their own, the others carry the signal's name. The number
    // is used both for the exit status and for the reason text.
    const std::pair<const char*, int> faults[] = { { "crash", SIGSEGV }, { "abort", SIGABRT }, { "SIGBUS", SIGBUS },
                                                   { "SIGILL", SIGILL },  { "SIGFPE", SIGFPE },  { "SIGPIPE", SIGPIPE } };
    for (const auto& [kind, signal] : faults)
    {
        // Without this, a run that wrote nothing would be judged by the file of the signal before
        // it.
        result.deleteFile();
        // The expected status is 128 plus the signal number, the way a shell reports it: SIGSEGV
        // is 11, which gives 139.
        const auto lines = scanToFile (clap, {}, 128 + signal,
                                       { { "BRINDLEX_TEST_PLUGIN_FAULT", std::string (kind) + "@entry-init" } });
        // Reads the raw bytes, so the CRLF and the missing final line end are part of the
        // comparison.
        EXPECT_EQ (scantest::fileBytes (result), "status=fail\r\nreason=plugin-crash-signal-" + std::to_string (signal)) << kind;
    }

    // A VST3 instrument crashing while the preflight prepares it.
    result.deleteFile();
    scanToFile (plugintest::installedVst3(), { "--load-preflight", "--runtime-probe" }, 128 + SIGSEGV,
                { { "BRINDLEX_TEST_PLUGIN_FAULT", "crash@setup" } });
    EXPECT_EQ (scantest::fileBytes (result), "status=fail\r\nreason=plugin-crash-signal-11");

    // The folder holds nothing but the result: no temporary file is left.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A throwing plug-in and a hanging one.
    EXPECT_EQ (scanToFile (clap, {}, 1, { { "BRINDLEX_TEST_PLUGIN_FAULT", "throw@entry-init" } }),
               "status=fail\nreason=exception-during-scan");
    // The throwing run has just written its failure here; the check below that no file exists
    // needs a clean start.
    result.deleteFile();
    // Started without runScanProgram, so the empty DISPLAY which that function adds has to be
    // given here.
    testing_support::ChildProcess hung ({ BRINDLEX_PLUGIN_SCAN, "--scan-plugin", clap, "--scan-output",
                                          result.getFullPathName().toStdString() },
                                        { { "BRINDLEX_TEST_PLUGIN_FAULT", "hang@entry-init" }, { "DISPLAY", "" } });
    const auto end = hung.wait (2.0);
    EXPECT_TRUE (end.timedOut);
    // SIGKILL cannot be caught, so the program has no chance to write a crash reason. The missing
    // file then also shows that nothing was written before the plug-in was entered.
    EXPECT_EQ (end.signal, SIGKILL);
    EXPECT_FALSE (result.exists());

    // The next scan of the good plug-in works as ever.
    EXPECT_NE (scanToFile (clap, {}).find ("status=ok\ninstrument=true"), std::string::npos);
}
