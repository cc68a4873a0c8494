/*
 * Checks how start-up arguments become one decision about what the program runs as. A raw line
 * goes through tokenise, or a ready-made argument list through fromArguments, and both yield the
 * token array that optionValue and chooseStartup read. Quotes stay on the tokens and come off only
 * when a value is read, so a path with spaces survives the splitting. The cases need no window,
 * file or process: the paths in them are plain text.
 */
#include "application/CommandLine.h"

#include <gtest/gtest.h>

using namespace CommandLine;

TEST (CommandLine, TokenisesAtWhitespaceAndKeepsQuotedStretches)
{
    // Runs of blanks, the tab and the CR LF pair each separate tokens without leaving empty ones,
    // so this line gives exactly four.
    const auto tokens = tokenise ("  --scan-plugin \"/a b/Synth.clap\"\t--scan-output\r\n/tmp/out.txt  ");
    ASSERT_EQ (tokens.size(), 4);
    EXPECT_EQ (tokens[0], "--scan-plugin");
    EXPECT_EQ (tokens[1], "\"/a b/Synth.clap\"");
    EXPECT_EQ (optionValue (tokens, scanPlugin), "/a b/Synth.clap");
    EXPECT_EQ (optionValue (tokens, scanOutput), "/tmp/out.txt");
}

TEST (CommandLine, ValueIsEmptyWhenOptionIsLastOrAbsent)
{
    // A value is the token after its option, so an option in last place has none and reads the
    // same as an absent one.
    EXPECT_EQ (optionValue (tokenise ("--scan-output x --scan-plugin"), scanPlugin), "");
    EXPECT_EQ (optionValue (tokenise ("--scan-output x"), scanPlugin), "");
    // With a repeated option the first one wins.
    EXPECT_EQ (optionValue (tokenise ("--scan-plugin a --scan-plugin b"), scanPlugin), "a");
}

TEST (CommandLine, ChoosesOneModeByPriority)
{
    using M = Mode;
    // Each row is a command line and the whole choice it must lead to; the paths stay empty when
    // the mode that uses them is not chosen.
    const struct
    {
        const char* line;
        Mode mode;
        // Kept apart from the mode because this self-test runs within a normal start; when the
        // playback self-test is also asked for, that mode wins and this stays false.
        bool editorSelfTest;
        const char* plugin;
        // The second path of the chosen mode: the scan's output file, or the runtime host's state
        // file.
        const char* output;
    } cases[] = {
        { "", M::normal, false, "", "" },
        { "--scan-plugin /p.clap --scan-output /o.txt", M::scanWorker, false, "/p.clap", "/o.txt" },
        { "--scan-plugin \"/my plugins/p.vst3\" --scan-output /o.txt", M::scanWorker, false, "/my plugins/p.vst3", "/o.txt" },
        // An unquoted path with a space splits; the first part is the value.
        { "--scan-plugin /my plugins/p.vst3 --scan-output /o.txt", M::scanWorker, false, "/my", "/o.txt" },
        // Incomplete worker switches are not given: start-up goes on.
        { "--scan-plugin", M::normal, false, "", "" },
        { "--scan-plugin /p.clap", M::normal, false, "", "" },
        { "--scan-output /o.txt --scan-plugin", M::normal, false, "", "" },
        { "--scan-plugin /p.clap --stress-playback-engine", M::playbackEngineSelfTest, false, "", "" },
        { "--runtime-host-plugin /p.clap --runtime-host-state /s.txt", M::runtimeHost, false, "/p.clap", "/s.txt" },
        { "--runtime-host-plugin /p.clap", M::normal, false, "", "" },
        // Scan beats runtime host, which beats the playback self-test.
        { "--runtime-host-plugin /r.clap --runtime-host-state /s.txt --scan-plugin /p.clap --scan-output /o.txt",
          M::scanWorker, false, "/p.clap", "/o.txt" },
        { "--stress-playback-engine --runtime-host-plugin /r.clap --runtime-host-state /s.txt", M::runtimeHost, false, "/r.clap", "/s.txt" },
        { "--stress-editor-undo --stress-playback-engine", M::playbackEngineSelfTest, false, "", "" },
        { "--stress-editor-undo", M::normal, true, "", "" },
        // Whole, case-sensitive tokens only.
        { "--Scan-Plugin /p.clap --scan-output /o.txt", M::normal, false, "", "" },
        { "--SCAN-PLUGIN /p.clap --SCAN-OUTPUT /o.txt", M::normal, false, "", "" },
        { "--scan-plugin=/p.clap --scan-output=/o.txt", M::normal, false, "", "" },
        { "--stress-playback-engine=1", M::normal, false, "", "" },
        { "--Stress-Editor-Undo", M::normal, false, "", "" },
        { "-stress-editor-undo", M::normal, false, "", "" },
        { "unrelated tokens --verbose", M::normal, false, "", "" },
    };

    for (const auto& c : cases)
    {
        // The line is printed with a failure, since the rows share these checks and nothing else
        // tells them apart.
        const auto choice = chooseStartup (tokenise (c.line));
        EXPECT_EQ (choice.mode, c.mode) << c.line;
        EXPECT_EQ (choice.editorSelfTest, c.editorSelfTest) << c.line;
        EXPECT_EQ (choice.pluginPath, juce::String (c.plugin)) << c.line;
        EXPECT_EQ (choice.outputPath, juce::String (c.output)) << c.line;
    }
}

TEST (CommandLine, ScanFlagsAreReadOnlyWithTheScanWorker)
{
    // The two flags take no value and are given here in the opposite order to the checks.
    auto choice = chooseStartup (tokenise ("--scan-plugin /p --scan-output /o --runtime-probe --load-preflight"));
    EXPECT_TRUE (choice.loadPreflight);
    EXPECT_TRUE (choice.runtimeProbe);

    // Flags are matched by case too: the misspelt one is ignored and its setting stays false.
    choice = chooseStartup (tokenise ("--scan-plugin /p --scan-output /o --Runtime-Probe"));
    EXPECT_FALSE (choice.runtimeProbe);
    EXPECT_FALSE (choice.loadPreflight);
}

TEST (CommandLine, ProcessArgumentsStayWhole)
{
    // Arguments already split by the system are not split again at spaces or tabs. The blank and
    // the empty one are dropped, so eight arguments give six tokens.
    const auto tokens = fromArguments ({ "--runtime-host-plugin", "/a b/\"S\"\tynth.vst3", " ", "", "--runtime-host-state",
                                         "\"/quoted/state.txt\"", "--runtime-host-command", "/c\".txt" });
    ASSERT_EQ (tokens.size(), 6);
    const auto choice = chooseStartup (tokens);
    EXPECT_EQ (choice.mode, Mode::runtimeHost);
    // The quotes inside this path do not enclose all of it, so they stay, as does the tab.
    EXPECT_EQ (choice.pluginPath, "/a b/\"S\"\tynth.vst3");
    EXPECT_EQ (choice.outputPath, "/quoted/state.txt"); // one surrounding pair is removed
    EXPECT_EQ (choice.commandPath, "/c\".txt");         // a lone quote stays
}
