// The plug-in row of the autosampler panel says what the program holds, read
// in the real window after each change a user brings about: the real program
// on the real audio path (RealAudioSession.h) from a fresh settings folder,
// New Autosample, a scan, Expert, then picks in the instrument chooser. After
// each load, block, unload, give-up and scan the walk compares the status
// line, the path line, the Load button (text and enabled state), "Show UI"
// and layer 1's level and pan (enabled state) with the same controls drawn by
// the shadow panel in that state.
// Screenshots are kept in test-artefacts as plugin-load-state-click-through-*.
#include "autosampler/panel/PluginControlRefresh.h"
#include "autosampler/runtime/PluginRuntimeSupervision.h"

#include "RealAudioSession.h"

#include <sys/stat.h>

namespace
{
using namespace real_audio;

// What the plug-in row should read.
struct RowReading
{
    juce::String status, path, loadText;
    bool loadEnabled = false, showUiEnabled = false;
};

// The path line's inputs for the texts the walks expect.
PluginPathStatusInputs pathInputsFor (const juce::String& text)
{
    PluginPathStatusInputs in;
    in.instrumentLoaded = text != "Path: No Plugin";
    in.isolatedRequested = text == "Path: Isolated Host Failed";
    in.playbackEnabled = in.preparedForRealtime = text == "Path: Realtime Armed";
    return in;
}

juce::String plainDiagnostics (const juce::File& home)
{
    for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "plugin-host-diagnostics.log"))
        return f.loadFileAsString();
    return {};
}

// The lines the diagnostics log holds for the last load.
juce::String lastLoadLines (const juce::File& home)
{
    return plainDiagnostics (home).fromLastOccurrenceOf ("loadSelectedPlugin: begin", true, false);
}

class PluginLoadStateWalk
{
public:
    explicit PluginLoadStateWalk (RealAudioSession& s) : session (s), window (*s.window), panel (*s.panel)
    {
        window.artefactPrefix = "plugin-load-state-click-through-";
    }

    // Easy / Expert as the user sees it: the panel's own pair, or the
    // editor's header pair when that carries the switch.
    ::testing::AssertionResult switchToExpert()
    {
        juce::Button& expert = panel.header.expertButton.isVisible() ? static_cast<juce::Button&> (panel.header.expertButton)
                                                                     : window.shadow.expertModeButton;
        const auto spot = window.onScreen (expert).getCentre();
        const auto before = window.capture();
        expert.triggerClick();
        editor_test::pump (60);
        window.followSize();
        const auto area = window.onScreen (panel);
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            window.click (spot);
            if (waitForInRealAudioClickThrough ([&] { return click_through::differingPixels (window.capture(), area, before.getClippedImage (area)) > 300; },
                                                10s))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "Expert did not change the panel";
    }

    // Draws the row as `reading` says in the shadow and waits until the
    // program's window shows the same; the window is kept under `name`.
    ::testing::AssertionResult reads (const RowReading& reading, const juce::String& name,
                                      std::chrono::milliseconds limit = 20s)
    {
        auto& status = panel.options.statusLabel;
        auto& path = panel.options.pluginPathStatusLabel;
        auto& load = panel.pluginControls.loadButton;
        auto& showUi = panel.pluginLayers.layer1ShowUiButton;
        auto& level = panel.pluginLayers.layer1LevelSlider;
        auto& pan = panel.pluginLayers.layer1PanSlider;
        window.followSize();
        editor_test::pump (40);
        // Drawn at once: the shadow panel's own timer sets the path line from
        // the shadow's state (nothing loaded) on its next tick.
        panel.showStatus (reading.status);
        const auto pathStatus = describePluginPathStatus (pathInputsFor (reading.path), darkThemeEnabled, getThemePalette());
        if (pathStatus.text != reading.path)
            return ::testing::AssertionFailure() << "the walk has no drawing of " << reading.path;
        showPluginPathStatus (path, pathStatus);
        showLoadButtonLook (load, reading.loadText == "Loaded", "Load Plugin");
        load.setEnabled (reading.loadEnabled);
        showUi.setEnabled (reading.showUiEnabled);
        // Layer 1's level and pan act on a loaded instrument only.
        const bool instrumentHeld = reading.path != "Path: No Plugin";
        level.setEnabled (instrumentHeld);
        pan.setEnabled (instrumentHeld);

        struct Part
        {
            const char* what;
            juce::Component* control;
            juce::Image drawn;
            int differing = 0;
        };
        std::vector<Part> parts { { "the status line", &status, {} }, { "the path line", &path, {} },
                                  { "the Load button", &load, {} }, { "Show UI", &showUi, {} } };
        if (level.isVisible())
            for (auto* slider : { &level, &pan })
                parts.push_back ({ slider == &level ? "layer 1 level" : "layer 1 pan", slider, {} });
        auto& shadow = window.shadow;
        for (auto& part : parts)
            part.drawn = shadow.createComponentSnapshot (shadow.getLocalArea (part.control, part.control->getLocalBounds()), true, 1.0f);
        const auto allMatch = [&]
        {
            const auto capture = window.capture();
            bool all = true;
            for (auto& part : parts)
            {
                part.differing = click_through::differingPixels (capture, window.onScreen (*part.control), part.drawn);
                all = all && part.differing < 25;
            }
            return all;
        };
        const bool matched = waitForInRealAudioClickThrough (allMatch, limit);
        window.keep (name);
        if (matched)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << name << ":";
        for (const auto& part : parts)
            if (part.differing >= 25)
            {
                failure << " " << part.what << " differs in " << part.differing << " pixels;";
                editor_test::saveTestArtefact (part.drawn, window.artefactPrefix + name + "-drawn-" + juce::String (part.what).replace (" ", "-"));
            }
        return failure << " expected \"" << reading.status << "\", \"" << reading.path << "\", \"" << reading.loadText << "\" "
                       << (reading.loadEnabled ? "enabled" : "disabled") << ", Show UI "
                       << (reading.showUiEnabled ? "enabled" : "disabled") << ", level and pan "
                       << (instrumentHeld ? "enabled" : "disabled");
    }

    // Whether `label` shows `text` (drawn by the shadow) within `limit`.
    bool shows (juce::Label& label, const juce::String& text, std::chrono::milliseconds limit)
    {
        label.setText (text, juce::dontSendNotification);
        const auto drawn = window.shadow.createComponentSnapshot (window.shadow.getLocalArea (&label, label.getLocalBounds()), true, 1.0f);
        return waitForInRealAudioClickThrough (
            [&] { return click_through::differingPixels (window.capture(), window.onScreen (label), drawn) < 25; }, limit);
    }

    // The plug-in's editor, which a load opens by itself after the settle
    // time, closed again: it may lie over the panel's row.
    void closeEditorIfShown()
    {
        if (waitForInRealAudioClickThrough ([] { return findViewableWindow ("Plugin UI").has_value(); }, 8s))
        {
            window.keep ("editor-shown");
            for (int attempt = 0; attempt < 5; ++attempt)
                if (const auto editor = findViewableWindow ("Plugin UI"))
                {
                    requestWindowClose (*editor);
                    waitForInRealAudioClickThrough ([] { return ! findViewableWindow ("Plugin UI").has_value(); }, 3s);
                }
        }
    }

    RealAudioSession& session;
    RealAudioWindow& window;
    AutosamplerComponent& panel;
};
} // namespace

// The CLAP synth loaded, then "No Plugin": the row no longer reads "Loaded",
// "Show UI" is off and the status line says what was unloaded; the same with
// the synth's editor left open.
TEST (PluginLoadStateClickThrough, NoPluginAfterALoadLeavesNothingReadingAsLoaded)
{
    RealAudioSession session;
    ASSERT_TRUE (session.startAndScan ({}));
    PluginLoadStateWalk walk (session);
    ASSERT_TRUE (walk.switchToExpert());
    walk.window.keep ("unload-1-expert");

    ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)")) << "the chooser does not list the CLAP synth";
    walk.closeEditorIfShown();
    EXPECT_TRUE (walk.reads ({ "Loaded: Brindlex Test Synth (CLAP).", "Path: Realtime Armed", "Loaded", false, true },
                             "unload-2-loaded"));

    ASSERT_TRUE (session.pick ("No Plugin"));
    EXPECT_TRUE (walk.reads ({ "Unloaded: Brindlex Test Synth (CLAP).", "Path: No Plugin", "Load Plugin", false, false },
                             "unload-3-no-plugin"));

    // Again, now with the synth's editor still open: the unload closes it.
    ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)"));
    ASSERT_TRUE (waitForInRealAudioClickThrough ([] { return findViewableWindow ("Plugin UI").has_value(); }, 10s));
    walk.window.keep ("unload-4-editor-open");
    ASSERT_TRUE (session.pick ("No Plugin"));
    EXPECT_TRUE (waitForInRealAudioClickThrough ([] { return ! findViewableWindow ("Plugin UI").has_value(); }, 10s));
    EXPECT_TRUE (walk.reads ({ "Unloaded: Brindlex Test Synth (CLAP).", "Path: No Plugin", "Load Plugin", false, false },
                             "unload-5-no-plugin-with-editor"));

    const auto exitStatus = click_through::quitDiscardingChanges (*session.program, walk.window.id);
    EXPECT_TRUE (exitStatus.has_value()) << session.stderrFile.loadFileAsString();
}

// The user's isolated-host list requires the isolated host for both test
// synths. The CLAP synth, which that host cannot run, is a failed load; the
// VST3 synth's host exits as it starts to play (the plug-in's fault switch,
// set once the scan is over) until the panel's three restarts give up; then
// "No Plugin" unloads it.
TEST (PluginLoadStateClickThrough, ABlockedLoadAndAHostThatGaveUpNeverReadAsLoaded)
{
    RealAudioSession session;
    ASSERT_TRUE (session.startAndScan ({},
                                       [] (const juce::File& data)
                                       {
                                           // The host takes commands only in a folder no one else can write.
                                           return chmod (data.getFullPathName().toRawUTF8(), 0700) == 0
                                                  && data.getChildFile ("plugin-isolated-host-list.txt")
                                                         .replaceWithText ("require:Brindlex Test Synth|\n"
                                                                           "require:Brindlex Test VST3 Synth|\n",
                                                                           false, false, "\n");
                                       }));
    const auto fault = session.home.getChildFile (".vst3/BrindlexTestVst3.vst3/Contents/x86_64-linux/BrindlexTestVst3.so.fault");
    ASSERT_TRUE (fault.replaceWithText ("exit@activate\n", false, false, "\n"));
    PluginLoadStateWalk walk (session);
    auto& panel = walk.panel;
    ASSERT_TRUE (walk.switchToExpert());
    walk.window.keep ("blocked-1-expert");

    // The CLAP synth: blocked, nothing loaded.
    ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)", panel.options.statusLabel));
    EXPECT_TRUE (walk.reads ({ "Load blocked: Brindlex Test Synth (CLAP) must run in the isolated host (the isolated-host list "
                               "requires it), but the isolated host does not run CLAP plug-ins.",
                               "Path: No Plugin", "Load Plugin", true, false },
                             "blocked-2-clap-blocked"));
    const auto blockedLines = lastLoadLines (session.home);
    EXPECT_TRUE (blockedLines.contains ("loadSelectedPlugin: blocked: ")) << blockedLines;
    EXPECT_FALSE (blockedLines.contains ("loadSelectedPlugin: success")) << blockedLines;
    EXPECT_FALSE (blockedLines.contains ("createPluginInstance")) << blockedLines;

    // The VST3 synth: its host exits, three restarts fail, the panel gives up.
    ASSERT_TRUE (session.pick ("Brindlex Test VST3 Synth", panel.options.statusLabel));
    ASSERT_TRUE (waitForInRealAudioClickThrough (
        [&] { return plainDiagnostics (session.home).contains ("isolated runtime host failed (fallback blocked)"); }, 60s))
        << plainDiagnostics (session.home);
    EXPECT_TRUE (walk.reads ({ PluginRuntimeSupervision::repeatedFailureText, "Path: Isolated Host Failed", "Load Plugin", true, true },
                             "blocked-3-host-gave-up", 60s));

    // "Show UI" after the give-up: the give-up's words again, never a wait
    // for a host that will not come back (the give-up's own repeat, every
    // 2.5 s, would hide that within seconds: looked at for two).
    walk.window.click (walk.window.onScreen (panel.pluginLayers.layer1ShowUiButton).getCentre());
    EXPECT_FALSE (walk.shows (panel.options.statusLabel, "Plugin is still stabilizing. Please wait a moment.", 2s));
    EXPECT_TRUE (walk.reads ({ PluginRuntimeSupervision::repeatedFailureText, "Path: Isolated Host Failed", "Load Plugin", true, true },
                             "blocked-3b-show-ui-after-give-up"));

    // "No Plugin": the synth is unloaded.
    ASSERT_TRUE (session.pick ("No Plugin", panel.options.statusLabel));
    EXPECT_TRUE (walk.reads ({ "Unloaded: Brindlex Test VST3 Synth (VST3).", "Path: No Plugin", "Load Plugin", false, false },
                             "blocked-4-no-plugin"));

    const auto exitStatus = click_through::quitDiscardingChanges (*session.program, walk.window.id);
    EXPECT_TRUE (exitStatus.has_value()) << session.stderrFile.loadFileAsString();
}

// A scan and a visit to the Hardware source, each with the CLAP synth loaded
// first: the scan unloads the synth and the status line says so (not
// "Loaded"); the input row, which the hardware source fills with its input's
// levels, reads the calibrated input gain again once the plug-in source is
// back.
TEST (PluginLoadStateClickThrough, AScanAndAVisitToTheHardwareSourceLeaveTheRowSayingWhatIsHeld)
{
    RealAudioSession session;
    ASSERT_TRUE (session.startAndScan ({}));
    PluginLoadStateWalk walk (session);
    auto& panel = walk.panel;
    auto& window = walk.window;
    ASSERT_TRUE (walk.switchToExpert());
    window.keep ("scan-1-expert");

    ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)")) << "the chooser does not list the CLAP synth";
    walk.closeEditorIfShown();
    EXPECT_TRUE (walk.reads ({ "Loaded: Brindlex Test Synth (CLAP).", "Path: Realtime Armed", "Loaded", false, true },
                             "scan-2-loaded"));

    // The scan unloads the synth.
    ASSERT_TRUE (session.scanIncrementally());
    EXPECT_TRUE (walk.reads ({ "Unloaded: Brindlex Test Synth (CLAP).", "Path: No Plugin", "Load Plugin", true, false },
                             "scan-3-after-scan", 60s));

    // "Load Plugin" (the chooser still shows the synth) loads it again; then
    // Hardware and back.
    window.click (window.onScreen (panel.pluginControls.loadButton).getCentre());
    walk.closeEditorIfShown();
    EXPECT_TRUE (walk.reads ({ "Loaded: Brindlex Test Synth (CLAP).", "Path: Realtime Armed", "Loaded", false, true },
                             "scan-4-loaded-again"));
    auto& meter = panel.options.inputMeterLabel;
    const juce::String gain = "Input gain: 0.0 dB (x1.00)";
    EXPECT_TRUE (walk.shows (meter, gain, 10s));
    auto& header = panel.header;
    const auto hardwareButton = window.onScreen (header.hardwareSourceButton).getCentre();
    const auto pluginButton = window.onScreen (header.pluginSourceButton).getCentre();
    window.click (hardwareButton);
    // The hardware rows take the panel's place, the input meter among them
    // (screenshot scan-5).
    const auto shownAtStart = [&]
    {
        meter.setText (gain, juce::dontSendNotification);
        return window.shadow.createComponentSnapshot (window.shadow.getLocalArea (&meter, meter.getLocalBounds()), true, 1.0f);
    }();
    EXPECT_TRUE (waitForInRealAudioClickThrough (
        [&] { return click_through::differingPixels (window.capture(), window.onScreen (meter), shownAtStart) > 100; }, 20s))
        << "the hardware source's rows do not show";
    std::this_thread::sleep_for (1s);
    window.keep ("scan-5-hardware");
    window.click (pluginButton);
    EXPECT_TRUE (walk.shows (meter, gain, 10s)) << "the input row keeps the hardware input's reading";
    // The switch ends with the plan's summary on the status line (the
    // shadow's, in the same workflow).
    panel.updateCaptureSummary();
    const auto summary = panel.options.statusLabel.getText();
    EXPECT_TRUE (summary.contains (" samples")) << summary;
    EXPECT_TRUE (walk.reads ({ summary, "Path: Realtime Armed", "Loaded", false, true }, "scan-6-plugin-source-again"));

    const auto exitStatus = click_through::quitDiscardingChanges (*session.program, window.id);
    EXPECT_TRUE (exitStatus.has_value()) << session.stderrFile.loadFileAsString();
}
