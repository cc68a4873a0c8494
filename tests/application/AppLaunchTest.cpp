// Starts the real Brindlex program on this test's private X server with a
// private HOME, and checks window placement, quitting, stored bounds and the
// once-only legacy clean-up across two starts.
#include "support/ScreenCapture.h"

#include "looks/ThemePalette.h"
#include "editor/WindowSizing.h"

#include "LaunchSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace launch_support;

// Returns the saved window rectangle as raw text in the order x, y, width, height, such as
// "173,43,1574,994". The result is empty when the file is missing or does not parse, and also when
// it has no such entry, so a comparison with expected bounds fails in each case.
juce::String storedBounds (const juce::File& home)
{
    auto xml = juce::parseXML (home.getChildFile (".config/Brindlex/Brindlex.settings"));
    if (xml == nullptr)
        return {};
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "mainWindowBounds")
            return value->getStringAttribute ("val");
    return {};
}

// Changes an entry that is already there and adds none: without a mainWindowBounds value the file
// is written back with its settings unchanged. Call it between two starts, after one that has
// stored its bounds. A failing ASSERT here leaves this function only; the calling test goes on.
void writeStoredBounds (const juce::File& home, const juce::String& bounds)
{
    auto file = home.getChildFile (".config/Brindlex/Brindlex.settings");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "mainWindowBounds")
            value->setAttribute ("val", bounds);
    ASSERT_TRUE (xml->writeTo (file));
}
} // namespace

// Both starts use the same home, so the second one meets the settings file and the marker that the
// first one left.
TEST (AppLaunch, FirstStartPlacesWindowStoresBoundsAndCleansUpOnce)
{
    auto home = testing_support::makeTempFolder ("launch-home");
    auto desktop = home.getChildFile ("Desktop");
    desktop.createDirectory();
    auto legacyLog = desktop.getChildFile ("Brindlex-offline-render.log");
    auto legacyReport = desktop.getChildFile ("brindlex-exs-slice-report-1.txt");
    auto keep = desktop.getChildFile ("notes.txt");
    // Two files the clean-up has to take and one it has to leave, all there before the program
    // first runs.
    for (auto* f : { &legacyLog, &legacyReport, &keep })
        f->create();

    // Xvfb's single 1920x1080 screen is the primary display, all of it usable.
    const auto expected = WindowSizing::initialBoundsFor ({ 0, 0, 1920, 1080 }, 1200, 740);
    // Fixes the computed rectangle to plain numbers, so a change in the sizing code shows here and
    // does not just move the expectation along with it. The window is centred: (1920 - 1574) / 2 =
    // 173 and (1080 - 994) / 2 = 43.
    ASSERT_EQ (expected, juce::Rectangle<int> (173, 43, 1574, 994));

    auto first = runAndClose (home);
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (*first, expected);
    EXPECT_EQ (storedBounds (home), "173,43,1574,994");
    EXPECT_TRUE (home.getChildFile (".config/Brindlex/.legacy-desktop-cleanup-done").existsAsFile());
    EXPECT_FALSE (legacyLog.exists());
    EXPECT_FALSE (legacyReport.exists());
    EXPECT_TRUE (keep.exists());

    // Second start: the stored bounds are restored and the clean-up does not run again.
    legacyLog.create();
    // Differs from the first-start placement in position and size, so a restored window cannot be
    // mistaken for one placed afresh.
    writeStoredBounds (home, "100,60,1300,800");

    auto second = runAndClose (home);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (*second, juce::Rectangle<int> (100, 60, 1300, 800));
    EXPECT_EQ (storedBounds (home), "100,60,1300,800");
    // The first start deleted this file; put back since, it has to outlive the second.
    EXPECT_TRUE (legacyLog.exists());
}

// One short side is enough to drop the whole stored rectangle. The width 1300 is above the 1200
// that the first test gives to initialBoundsFor, but the height 500 is below its 740, so the
// position 100,60 is ignored as well and the window gets the first-start placement.
TEST (AppLaunch, StoredBoundsBelowTheMinimumAreIgnored)
{
    auto home = testing_support::makeTempFolder ("launch-small");
    auto settings = home.getChildFile (".config/Brindlex/Brindlex.settings");
    settings.getParentDirectory().createDirectory();
    // sentryConsentAsked marks the consent question as already asked, so this start differs from a
    // used account only in the bounds under test.
    settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"mainWindowBounds\" val=\"100,60,1300,500\"/>\n"
                              "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                              "</PROPERTIES>\n");

    auto bounds = runAndClose (home);
    ASSERT_TRUE (bounds.has_value());
    EXPECT_EQ (*bounds, juce::Rectangle<int> (173, 43, 1574, 994));
}

TEST (AppLaunch, MenuBarShowsTheStoredTheme)
{
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        // A new home for each theme, so nothing saved by the light run can reach the dark one.
        auto home = testing_support::makeTempFolder ("launch-theme");
        auto settings = home.getChildFile (".config/Brindlex/Brindlex.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n")
                                  + "  <VALUE name=\"uiDarkThemeEnabled\" val=\"" + (dark ? "1" : "0") + "\"/>\n"
                                  + "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n</PROPERTIES>\n");
        // Taken from the palette code itself, so a new panel colour needs no change here.
        const auto expected = juce::Colour ((dark ? buildDarkThemePalette() : buildLightThemePalette()).panelBackground);

        // The bar's right end, past its last item, as the X server shows it.
        juce::Colour shown;
        // The callback looks at the window while the program is up; the colour it finds is kept in
        // shown, outside the callback, for the check after the program has closed.
        const auto bounds = runAndClose (home, [&] (Window window)
        {
            // Up to 50 looks 100 ms apart, about five seconds, because an early capture can come
            // before the bar is painted. A match ends the loop; without one, the last colour seen
            // stays in shown for the failure message.
            for (int attempt = 0; attempt < 50 && shown != expected; ++attempt)
            {
                int width = 0, height = 0;
                std::vector<std::uint32_t> pixels;
                // The pixels lie row by row, so this is row 5, 20 pixels in from the right: at a
                // width of 1574 the index is 5 * 1574 + 1554 = 9424. The size conditions come
                // first because a tiny window would put that index outside the image. A failed
                // capture leaves shown as it was.
                if (captureX11Window ((unsigned long) window, width, height, pixels) && width > 40 && height > 10)
                    shown = juce::Colour (pixels[(size_t) (5 * width + width - 20)]);
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }
        });
        ASSERT_TRUE (bounds.has_value());
        EXPECT_EQ (shown, expected) << shown.toDisplayString (false);
    }
}

// Each role gets a plug-in path that leads to no usable plug-in. The scan still exits with 0 and
// puts the failure in its file, while the runtime host exits with 1 as well as writing it.
TEST (AppLaunch, WorkerRolesWriteTheScanProgramsFiles)
{
    const struct
    {
        // The words OUT and CMD are swapped for full paths in the loop, once the home exists.
        const char* args;
        int status;
        // Only the beginning is compared, because the number after "heartbeatMs=" is left open.
        const char* file; // how the written file begins
    } roles[] = {
        { "--scan-plugin /nowhere/Old.vst --scan-output OUT", 0, "status=fail\r\nreason=no-matching-format" },
        // Audio Units do not exist on Linux.
        { "--scan-plugin /nowhere/Mac.component --scan-output OUT", 0, "status=fail\r\nreason=no-matching-format" },
        { "--runtime-host-plugin /nowhere/Old.vst --runtime-host-state OUT", 1,
          "status=fail\r\nreason=no-matching-format\r\nheartbeatMs=" },
        { "--runtime-host-plugin /nowhere/Synth.clap --runtime-host-state OUT --runtime-host-command CMD", 1,
          "status=fail\r\nreason=no-types-found\r\nheartbeatMs=" },
    };

    for (const auto& role : roles)
    {
        auto home = testing_support::makeTempFolder ("launch-role");
        // A folder with a space: each argument reaches the role whole.
        auto folder = home.getChildFile ("role files");
        folder.createDirectory();
        auto out = folder.getChildFile ("out.txt");
        // Split first and filled in afterwards: the folder's name holds a space, and splitting a
        // finished command line at spaces would cut the path in two.
        auto args = juce::StringArray::fromTokens (role.args, " ", "");
        args.set (args.indexOf ("OUT"), out.getFullPathName());
        // Only the last row has CMD. For a word that is absent indexOf gives -1, which is no index
        // to set.
        if (args.contains ("CMD"))
            args.set (args.indexOf ("CMD"), folder.getChildFile ("command.txt").getFullPathName());

        AppProcess app (home, args, home.getChildFile ("stderr.txt"));
        ASSERT_TRUE (app.started());
        const auto status = app.waitForExit (std::chrono::seconds (30));
        ASSERT_TRUE (status.has_value()) << role.args;
        EXPECT_EQ (*status, role.status) << role.args;
        // A file that was never written loads as an empty string, so it fails here too.
        EXPECT_TRUE (out.loadFileAsString().startsWith (role.file)) << out.loadFileAsString();
    }
}

namespace
{
// Both texts must match what the program writes to stderr. They are also used to check that a
// report is absent, and such a check would pass without meaning anything if the program's wording
// changed and these did not.
const juce::String playbackReport ("Brindlex --stress-playback-engine: exit ");
const juce::String editorReport ("Brindlex --stress-editor-undo: ");

// The exit code the playback self-test's report line names, or -1 without one.
int reportedPlaybackCode (const juce::String& errors)
{
    // The last report counts if there are several. getIntValue stops at the first character after
    // the digits, so "exit 4" and a line break give 4.
    const auto at = errors.lastIndexOf (playbackReport);
    return at < 0 ? -1 : errors.substring (at + playbackReport.length()).getIntValue();
}
} // namespace

// With several switches given, one role runs: in the second row the playback test and not the
// editor test, in the third the scan and neither self-test.
TEST (AppLaunch, SelfTestSwitchesChooseOneRole)
{
    const struct
    {
        const char* args;
        // Exactly one of the two is true in each row, and the else branch below relies on that: no
        // playback test means the scan ran.
        bool playbackTest, scanRole;
    } cases[] = {
        { "--stress-playback-engine", true, false },
        { "--stress-editor-undo --stress-playback-engine", true, false },
        { "--stress-playback-engine --stress-editor-undo --scan-plugin /nowhere/Old.vst --scan-output OUT", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args);
        auto home = testing_support::makeTempFolder ("launch-selftest");
        auto out = home.getChildFile ("scan.txt");
        auto args = juce::StringArray::fromTokens (c.args, " ", "");
        if (args.contains ("OUT"))
            args.set (args.indexOf ("OUT"), out.getFullPathName());
        auto stderrFile = home.getChildFile ("stderr.txt");

        AppProcess app (home, args, stderrFile);
        ASSERT_TRUE (app.started());
        const auto status = app.waitForExit (std::chrono::seconds (60));
        ASSERT_TRUE (status.has_value());
        const auto errors = stderrFile.loadFileAsString();

        EXPECT_FALSE (errors.contains (editorReport)) << errors;
        // The home is new for each row, so this file can only come from the program just run and
        // shows whether it took the scan role.
        EXPECT_EQ (out.existsAsFile(), c.scanRole);
        if (c.playbackTest)
        {
            // No sound card: the first open fails (4). 0 only when a device
            // really opened every time; an exception (2) never passes.
            EXPECT_TRUE (*status == 0 || *status == 4) << *status << "\n" << errors;
            // The report must name the code the process really ended with, which also rules out
            // the -1 of a missing report. The next check adds that nothing is printed after it.
            EXPECT_EQ (reportedPlaybackCode (errors), *status) << errors;
            EXPECT_TRUE (errors.endsWith (playbackReport + juce::String (*status) + "\n")) << errors;
        }
        else
        {
            EXPECT_EQ (*status, 0);
            EXPECT_FALSE (errors.contains (playbackReport)) << errors;
            EXPECT_TRUE (out.loadFileAsString().startsWith ("status=fail\r\nreason=no-matching-format"));
        }
    }
}

TEST (AppLaunch, EditorSelfTestPassesOnAFreshSettingsFolder)
{
    // No settings yet: the consent question is posted first and must not block.
    auto home = testing_support::makeTempFolder ("launch-editor-selftest");
    auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess app (home, { "--stress-editor-undo" }, stderrFile);
    ASSERT_TRUE (app.started());
    // Twice the time given to the playback test, for 120 rounds. A question that blocked the run
    // would show as no exit status here.
    const auto status = app.waitForExit (std::chrono::seconds (120));
    ASSERT_TRUE (status.has_value());
    const auto errors = stderrFile.loadFileAsString();
    EXPECT_EQ (*status, 0) << errors;
    // Only the end of the output is fixed, so messages printed earlier do no harm, but these two
    // lines must come last.
    EXPECT_TRUE (errors.endsWith ("runEditorUndoRedoStressTest: finished OK (120 rounds, 2 samples).\n"
                                  "Brindlex --stress-editor-undo: OK (exit 0)\n"))
        << errors;
}

namespace
{
// Everything a normal start gets but a display: DISPLAY unset, or naming one
// nobody answers on (as TestMain's headless programs have).
juce::StringArray environmentWithoutADisplay (const juce::File& home, const juce::String& display)
{
    // HOME and XDG_CONFIG_HOME both lead into the test's home, so settings are kept there and not
    // in the account of whoever runs the tests.
    juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                    "PATH=/usr/bin:/bin" };
    // With an empty display the variable is left out altogether, not set to an empty value.
    if (display.isNotEmpty())
        environment.add ("DISPLAY=" + display);
    return environment;
}
} // namespace

TEST (AppLaunch, EditorSelfTestWithoutADisplayFails)
{
    auto home = testing_support::makeTempFolder ("launch-no-display");
    auto stderrFile = home.getChildFile ("stderr.txt");
    // Here AppProcess takes a ready-made environment where the other tests pass the home; the {}
    // leaves DISPLAY unset.
    AppProcess app (juce::StringArray { "--stress-editor-undo" }, environmentWithoutADisplay (home, {}), stderrFile);
    ASSERT_TRUE (app.started());
    const auto status = app.waitForExit (std::chrono::seconds (30));
    ASSERT_TRUE (status.has_value());
    const auto errors = stderrFile.loadFileAsString();
    // The self-test has to fail by itself with a reason and its own closing line, so a machine
    // without a display cannot pass for a successful run.
    EXPECT_EQ (*status, 1) << errors;
    EXPECT_TRUE (errors.endsWith ("runEditorUndoRedoStressTest: FAIL (DISPLAY is not set, so there is no display to run the editor on)\n"
                                  "Brindlex --stress-editor-undo: FAIL (exit 1)\n"))
        << errors;
}

TEST (AppLaunch, WithoutADisplayANormalStartSaysSoInOneLineAndFails)
{
    const struct
    {
        // The first row leaves DISPLAY unset, the second names a display that nobody answers on;
        // the message must tell the two apart.
        const char* display;
        const char* line;
    } cases[] = {
        { "", "Brindlex needs an X display: DISPLAY is not set.\n" },
        { ":65535", "Brindlex needs an X display: could not open the X display \":65535\" (DISPLAY).\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display);
        auto home = testing_support::makeTempFolder ("launch-no-display");
        const auto stderrFile = home.getChildFile ("stderr.txt");
        // The machine's own sound setup: the line comes before any audio library would speak.
        AppProcess app (juce::StringArray {}, environmentWithoutADisplay (home, c.display), stderrFile);
        ASSERT_TRUE (app.started());
        const auto status = app.waitForExit (std::chrono::seconds (30));
        ASSERT_TRUE (status.has_value());
        // 1, not 128 + a signal: no crash.
        EXPECT_EQ (*status, 1);
        // The whole output is compared, not just its end as for the self-tests, so one extra line
        // from any library fails the test.
        EXPECT_EQ (stderrFile.loadFileAsString(), c.line);
    }
}

// The scan and the playback test need no window, so neither kind of missing display may stop them
// or change their results.
TEST (AppLaunch, WindowlessRolesRunWithoutADisplay)
{
    for (const auto* display : { "", ":65535" })
    {
        SCOPED_TRACE (display);
        auto home = testing_support::makeTempFolder ("launch-no-display-role");
        const auto out = home.getChildFile ("scan.txt");
        auto environment = environmentWithoutADisplay (home, display);
        // The bare environment carries no sound settings, so the test run's own ALSA configuration
        // is handed on here. Without it the playback test would meet the machine's sound setup. If
        // the variable is not set, nothing is added.
        if (const auto alsa = juce::SystemStats::getEnvironmentVariable ("ALSA_CONFIG_PATH", {}); alsa.isNotEmpty())
            environment.add ("ALSA_CONFIG_PATH=" + alsa);

        AppProcess scan (juce::StringArray { "--scan-plugin", "/nowhere/Old.vst", "--scan-output", out.getFullPathName() },
                         environment, home.getChildFile ("scan-stderr.txt"));
        ASSERT_TRUE (scan.started());
        const auto scanned = scan.waitForExit (std::chrono::seconds (30));
        ASSERT_TRUE (scanned.has_value());
        EXPECT_EQ (*scanned, 0);
        EXPECT_TRUE (out.loadFileAsString().startsWith ("status=fail\r\nreason=no-matching-format")) << out.loadFileAsString();

        // The scan has ended before the playback test starts in the same home; separate stderr
        // files keep the checks below to the playback test's output.
        const auto stderrFile = home.getChildFile ("playback-stderr.txt");
        AppProcess playback (juce::StringArray { "--stress-playback-engine" }, environment, stderrFile);
        ASSERT_TRUE (playback.started());
        const auto status = playback.waitForExit (std::chrono::seconds (60));
        ASSERT_TRUE (status.has_value());
        const auto errors = stderrFile.loadFileAsString();
        // No sound card: 4 (the first open fails), or 0 where a device opened.
        EXPECT_TRUE (*status == 0 || *status == 4) << *status << "\n" << errors;
        EXPECT_TRUE (errors.endsWith (playbackReport + juce::String (*status) + "\n")) << errors;
        // This is the text a normal start fails with; here it would mean that the display was
        // checked before the role was chosen.
        EXPECT_FALSE (errors.contains ("needs an X display")) << errors;
    }
}
