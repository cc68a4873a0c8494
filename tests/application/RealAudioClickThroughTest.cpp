// The real program on a real audio path, as a user hears it: a private
// PulseAudio server with a null sink behind ALSA's default (a private
// .asoundrc in the program's fresh home), the real window under openbox on
// this test's X server. New Autosample, a scan, the project's CLAP test synth
// picked in the instrument chooser, then a key of the panel's keyboard held
// and a computer key held: the recording of the sink's monitor (parecord)
// holds each note at its pitch, well above silence; then the test effect at
// gain 0.5 in the FX chain, and the same key 6 dB lower; the effect's "Show
// UI" shows its own GUI, and that of an effect with nothing to show (no GUI,
// no parameters) opens no window and says so. A control tone played
// through ALSA's default first proves the path, so a machine whose path is
// broken fails as such, not as the program. Walks of the VST3 synth in the
// isolated host at real-time pace stop a run and start it again at once,
// close the window or stop again while a run waits for the cut note, freeze
// the host, keep a long note, and hear the plug-in window's edits on the keys.
// Screenshots are kept in test-artefacts as real-audio-click-through-*.
#include "autosampler/capture/IsolatedNoteRender.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "looks/ThemePalette.h"
#include "autosampler/panel/PluginControlRefresh.h"
#include "autosampler/runtime/PreviewOutputProblem.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include "RealAudioSession.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <sys/stat.h>

namespace
{
using namespace real_audio;

// What the sink heard while `hold` held a note: its strongest frequency and
// its level there.
struct Heard
{
    double hz = 0.0, level = 0.0;
    float peak = 0.0f;
};

Heard recordWhile (const PrivatePulseServer& server, const std::function<void()>& press, const std::function<void()>& release)
{
    auto recording = server.record();
    press();
    std::this_thread::sleep_for (1500ms);
    release();
    std::this_thread::sleep_for (300ms);
    const auto audio = recording->stop();
    Heard heard;
    heard.peak = testing_support::peakOf (audio, 0, audio.getNumSamples());
    // The note's pitch over the whole recording, then its level in the tenth
    // of a second where it is strongest (the note lasts 1.5 s of it): a busy
    // machine leaves gaps in the server's stream, and a longer window holding
    // one reads the note lower than it sounds.
    heard.hz = testing_support::strongestFrequency (audio, 0, audio.getNumSamples(), PrivatePulseServer::rate);
    const int window = (int)(PrivatePulseServer::rate / 10);
    for (int start = 0; start + window <= audio.getNumSamples(); start += window / 4)
        heard.level = std::max (heard.level,
                                testing_support::toneAmplitude (audio, start, window, heard.hz, PrivatePulseServer::rate));
    return heard;
}

// The program's label where the shadow's `label` lies reads `text` (drawn by
// the shadow with the looks `look` gives it); waits up to 10 s for it. Only
// the label's first `width` pixels when given: the plug-in's own window, which
// opens with a load, covers the rest of the path line.
::testing::AssertionResult readsInRealAudioClickThrough (RealAudioWindow& window, juce::Label& label, const juce::String& text,
                                                         const std::function<void (juce::Label&)>& look = {}, int width = 0)
{
    label.setText (text, juce::dontSendNotification);
    if (look)
        look (label);
    auto area = window.onScreen (label);
    auto drawn = window.shadow.createComponentSnapshot (window.shadow.getLocalArea (&label, label.getLocalBounds()), true, 1.0f);
    if (width > 0)
    {
        area = area.withWidth (width);
        drawn = drawn.getClippedImage (drawn.getBounds().withWidth (width));
    }
    int differing = 0;
    if (waitForInRealAudioClickThrough (
            [&] { return (differing = click_through::differingPixels (window.capture(), area, drawn)) < 25; }, 10s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from \"" << text << "\"";
}

// The path line drawn as the panel draws it for a plug-in prepared for real
// time (or none) with no preview output, or with one.
std::function<void (juce::Label&)> pathLook (bool instrumentLoaded, bool outputOpen)
{
    return [instrumentLoaded, outputOpen] (juce::Label& label)
    {
        PluginPathStatusInputs in;
        in.instrumentLoaded = instrumentLoaded;
        in.playbackEnabled = in.preparedForRealtime = true;
        in.previewOutputOpen = outputOpen;
        showPluginPathStatus (label, describePluginPathStatus (in, darkThemeEnabled, getThemePalette()));
    };
}

// The status line's words followed by the output's sentence, as the panel
// joins them.
juce::String followedBy (const juce::String& status, const juce::String& sentence)
{
    const auto base = status.upToFirstOccurrenceOf (previewOutputProblemStart, false, false).trimEnd();
    if (base.isEmpty())
        return sentence;
    return base + (juce::String (".!?:").containsChar (base.getLastCharacter()) ? " " : ". ") + sentence;
}

// A load button drawn with the "Loaded" look, or `text` enabled.
std::function<void (juce::TextButton&)> loadLook (bool loaded, const juce::String& text)
{
    return [loaded, text] (juce::TextButton& button) { showLoadButtonLook (button, loaded, text); };
}

::testing::AssertionResult buttonReadsInRealAudioClickThrough (RealAudioWindow& window, juce::TextButton& button,
                                                               const std::function<void (juce::TextButton&)>& look)
{
    look (button);
    const auto drawn = window.shadow.createComponentSnapshot (window.shadow.getLocalArea (&button, button.getLocalBounds()), true, 1.0f);
    int differing = 0;
    if (waitForInRealAudioClickThrough (
            [&] { return (differing = click_through::differingPixels (window.capture(), window.onScreen (button), drawn)) < 25; }, 10s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels of \"" << button.getButtonText() << "\" differ";
}
} // namespace

TEST (RealAudioClickThrough, TheClapSynthSoundsOnTheDefaultOutputFromThePanelKeyboardAndAComputerKey)
{
    RealAudioSession session;
    // The test effect's gain, for step 6; the plain effect for step 8.
    ASSERT_TRUE (session.startAndScan ({ "BRINDLEX_TEST_CLAP_EFFECT_GAIN=0.5" }, [] (const juce::File& data)
                                       { return click_through::installPlainTestEffect (data.getParentDirectory().getParentDirectory()); }));
    auto& window = *session.window;
    auto* panel = session.panel;
    auto& server = session.server;
    auto& program = *session.program;
    const auto& stderrFile = session.stderrFile;
    const auto id = std::optional<unsigned long> (window.id);

    // 3. The CLAP synth picked.
    ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)")) << "the chooser does not list the CLAP synth";
    std::this_thread::sleep_for (1500ms);
    // The output plays: the status line says only the load, the path line is armed.
    EXPECT_TRUE (readsInRealAudioClickThrough (window, panel->options.statusLabel, "Loaded: Brindlex Test Synth (CLAP)."));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, panel->options.pluginPathStatusLabel, "Path: Realtime Armed",
                                               pathLook (true, true), 200));
    window.keep ("5-synth-loaded");

    // 4. A key of the panel's keyboard held: A4.
    const auto keys = window.onScreen (panel->keyboard);
    int keyX = -1;
    const int keyY = panel->keyboard.getHeight() - 8;
    for (int x = 0; x < panel->keyboard.getWidth() && keyX < 0; ++x)
        if (AutosamplerKeyboardComponent::noteAtPosition (panel->keyboard.getWidth(), panel->keyboard.getHeight(), x, keyY) == 69)
            keyX = x + 4;
    ASSERT_GE (keyX, 0) << "the panel's keyboard shows no A4";
    const juce::Point<int> key { keys.getX() + keyX, keys.getY() + keyY };
    const auto byMouse = recordWhile (
        server,
        [&]
        {
            click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *id), juce::String (key.x),
                                  juce::String (key.y), "mousedown", "1" });
            window.keep ("6-key-held");
        },
        [&] { click_through::run ({ "xdotool", "mouseup", "1" }); });
    EXPECT_NEAR (byMouse.hz, 440.0, 3.0) << "peak " << byMouse.peak;
    EXPECT_GT (juce::Decibels::gainToDecibels (byMouse.level, -200.0), -45.0) << "at " << byMouse.hz << " Hz, peak " << byMouse.peak;

    // 5. A computer key held: H plays A4 at the panel's octave 0.
    const auto byKey = recordWhile (
        server,
        [&] {
            click_through::run ({ "xdotool", "keydown", "h" });
            window.keep ("7-computer-key-held");
        },
        [&] { click_through::run ({ "xdotool", "keyup", "h" }); });
    EXPECT_NEAR (byKey.hz, 440.0, 3.0) << "peak " << byKey.peak;
    EXPECT_GT (juce::Decibels::gainToDecibels (byKey.level, -200.0), -45.0) << "at " << byKey.hz << " Hz, peak " << byKey.peak;

    // 6. The test effect (its gain 0.5 in this run) in the FX chain's first
    // slot: the same key sounds 6 dB lower. "FX Chain..." opens the chain's
    // window; the slot's chooser takes the effect's name typed into its search.
    auto& chain = panel->fxChainPopup;
    const auto chainButton = window.onScreen (chain.fxChainButton).getCentre();
    chain.showFxChainPopup();
    ASSERT_NE (chain.fxChainPopup, nullptr);
    auto& slotChooser = panel->effectSlots.fxSlotChoosers[0];
    const auto chooserInWindow = chain.fxChainPopup->getLocalArea (&slotChooser, slotChooser.getLocalBounds()).getCentre();
    auto& secondChooser = panel->effectSlots.fxSlotChoosers[1];
    const auto chooserInWindow2 = chain.fxChainPopup->getLocalArea (&secondChooser, secondChooser.getLocalBounds()).getCentre();
    std::array<juce::Point<int>, 2> showUiInWindow;
    for (size_t slot = 0; slot < showUiInWindow.size(); ++slot)
    {
        auto& showUi = chain.rows[slot].showUi;
        showUiInWindow[slot] = chain.fxChainPopup->getLocalArea (&showUi, showUi.getLocalBounds()).getCentre();
    }
    chain.closeFxChainPopup();
    editor_test::pump (200);
    std::optional<unsigned long> chainWindow;
    for (int attempt = 0; attempt < 3 && ! chainWindow; ++attempt)
    {
        window.click (chainButton);
        waitForInRealAudioClickThrough ([&] { return (chainWindow = findViewableWindow ("FX Chain")).has_value(); }, 10s);
    }
    ASSERT_TRUE (chainWindow.has_value()) << "\"FX Chain...\" opened no window";
    std::this_thread::sleep_for (800ms);
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage (*chainWindow),
                                                "real-audio-click-through-8-fx-chain"));
    click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *chainWindow),
                          juce::String (chooserInWindow.x), juce::String (chooserInWindow.y), "click", "1" });
    std::this_thread::sleep_for (800ms);
    click_through::run ({ "xdotool", "type", "--delay", "60", "Brindlex Test Effect (CLAP)" });
    std::this_thread::sleep_for (400ms);
    click_through::run ({ "xdotool", "key", "Return" });
    std::this_thread::sleep_for (2s);
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage (*chainWindow),
                                                "real-audio-click-through-9-effect-loaded"));
    // The computer key goes to the main window again.
    window.click (window.onScreen (panel->options.statusLabel).getCentre());
    const auto throughEffect = recordWhile (
        server,
        [&] {
            click_through::run ({ "xdotool", "keydown", "h" });
            window.keep ("10-computer-key-through-effect");
        },
        [&] { click_through::run ({ "xdotool", "keyup", "h" }); });
    EXPECT_NEAR (throughEffect.hz, 440.0, 3.0) << "peak " << throughEffect.peak;
    EXPECT_NEAR (juce::Decibels::gainToDecibels (throughEffect.level / byKey.level, -200.0), -6.02, 1.0)
        << "through the effect " << throughEffect.level << " (peak " << throughEffect.peak << "), without " << byKey.level
        << " (peak " << byKey.peak << ")";

    // Nothing sounds once the keys are up.
    auto recording = server.record();
    std::this_thread::sleep_for (800ms);
    const auto after = recording->stop();
    EXPECT_LT (testing_support::peakOf (after, 0, after.getNumSamples()), 0.001f);

    // 7. FX 1's "Show UI": the effect's own GUI (the test effect draws its
    // window in 0x336699), in a window of its own beside the chain.
    const auto chainWindowBounds = windowBoundsOnScreen (*chainWindow);
    const auto clickInChain = [&] (juce::Point<int> at)
    {
        click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) *chainWindow), juce::String (at.x),
                              juce::String (at.y), "click", "1" });
        std::this_thread::sleep_for (600ms);
    };
    clickInChain (showUiInWindow[0]);
    std::optional<unsigned long> effectWindow;
    ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return (effectWindow = findViewableWindow ("FX: Brindlex Test Effect")).has_value(); },
                                                 10s))
        << "FX 1's Show UI opened no window";
    const auto guiShown = [&]
    {
        const auto image = editor_test::captureX11WindowImage (*effectWindow);
        int blue = 0;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                blue += (image.getPixelAt (x, y).getARGB() & 0xffffff) == 0x336699 ? 1 : 0;
        return blue * 16 > image.getWidth() * image.getHeight() / 2;
    };
    EXPECT_TRUE (waitForInRealAudioClickThrough (guiShown, 10s)) << "the window does not show the effect's GUI";
    EXPECT_FALSE (windowBoundsOnScreen (*effectWindow).intersects (chainWindowBounds.reduced (8)))
        << windowBoundsOnScreen (*effectWindow).toString() << " over " << chainWindowBounds.toString();
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage (*effectWindow),
                                                "real-audio-click-through-11-effect-gui"));
    requestWindowClose (*effectWindow);
    EXPECT_TRUE (waitForInRealAudioClickThrough ([] { return ! findViewableWindow ("FX: Brindlex Test Effect").has_value(); }, 10s));

    // 8. The plain effect (no GUI, no parameters) in FX 2: its "Show UI"
    // opens no window, and the progress line says why.
    clickInChain (chooserInWindow2);
    click_through::run ({ "xdotool", "type", "--delay", "60", "Brindlex Test Plain Effect (CLAP)" });
    std::this_thread::sleep_for (400ms);
    click_through::run ({ "xdotool", "key", "Return" });
    // The chain's window lies over the rest of the line.
    EXPECT_TRUE (readsInRealAudioClickThrough (window, panel->scanRow.progressLabel, "FX loaded: Brindlex Test Plain Effect", {}, 420));
    clickInChain (showUiInWindow[1]);
    EXPECT_TRUE (readsInRealAudioClickThrough (window, panel->scanRow.progressLabel,
                                               "FX 2: Brindlex cannot show this effect's controls.", {}, 420));
    EXPECT_FALSE (waitForInRealAudioClickThrough ([] { return findViewableWindow ("FX: Brindlex Test Plain Effect").has_value(); }, 3s));
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage (*chainWindow),
                                                "real-audio-click-through-12-plain-effect"));
    window.keep ("13-plain-effect-told");

    const auto exitStatus = click_through::quitDiscardingChanges (program, *id);
    EXPECT_TRUE (exitStatus.has_value()) << stderrFile.loadFileAsString();
}

// ---- the isolated host at real-time pace: Stop, Start, Quit, a frozen host, edits ----

namespace
{
// The walks below: the paced VST3 synth in the isolated host (the user's
// isolated-host list names it), notes of `sustain` seconds at the Custom
// Notes `notes`, the diagnostics log and the settings folder watched.
struct IsolatedWalk
{
    RealAudioSession session;
    RealAudioWindow* window = nullptr;
    AutosamplerComponent* panel = nullptr;
    juce::File pluginLog = session.home.getChildFile ("plugin.log");
    double sustainSeconds = 0.0;

    ::testing::AssertionResult start (const juce::String& prefix, const juce::String& sustain, std::initializer_list<int> notes)
    {
        if (auto started = session.startAndScan (
                { "BRINDLEX_TEST_PLUGIN_PACED=1", "BRINDLEX_TEST_PLUGIN_LOG=" + pluginLog.getFullPathName() },
                [] (const juce::File& data)
                {
                    // The host takes commands only in a folder no one else can write.
                    return chmod (data.getFullPathName().toRawUTF8(), 0700) == 0
                           && data.getChildFile ("plugin-isolated-host-list.txt")
                                  .replaceWithText ("Brindlex Test VST3 Synth|\n", false, false, "\n");
                });
            ! started)
            return started;
        window = session.window.get();
        panel = session.panel;
        window->artefactPrefix = "real-audio-click-through-" + prefix + "-";
        if (! session.pick ("Brindlex Test VST3 Synth"))
            return ::testing::AssertionFailure() << "the chooser does not list the VST3 synth";
        if (! waitForInRealAudioClickThrough ([&] { return diagnostics().contains ("runtime host: running for"); }, 60s))
            return ::testing::AssertionFailure() << "the isolated host did not start: " << diagnostics();
        window->keep ("1-isolated-synth-loaded");

        // The sustain typed into its box, then "Custom Notes" and the notes
        // shift-clicked on the panel's keyboard.
        auto* sustainBox = click_through::sliderTextBox (panel->options.sustainSlider);
        if (sustainBox == nullptr)
            return ::testing::AssertionFailure() << "the sustain slider shows no text box";
        window->click (window->onScreen (*sustainBox).getCentre());
        click_through::run ({ "xdotool", "key", "ctrl+a", "BackSpace" });
        click_through::run ({ "xdotool", "type", "--delay", "60", sustain });
        click_through::run ({ "xdotool", "key", "Return" });
        window->click (window->onScreen (panel->plan.customNotesButton).getCentre());
        for (const int note : notes)
        {
            const auto key = keyOnScreen (note);
            if (! key.has_value())
                return ::testing::AssertionFailure() << "the panel's keyboard shows no note " << note;
            click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) window->id),
                                  juce::String (key->x), juce::String (key->y), "keydown", "shift", "click", "1", "keyup",
                                  "shift" });
            std::this_thread::sleep_for (300ms);
        }
        window->keep ("2-plan");
        sustainSeconds = sustain.getDoubleValue();
        return ::testing::AssertionSuccess();
    }

    // Where `note` lies on the panel's keyboard, in the window.
    std::optional<juce::Point<int>> keyOnScreen (int note) const
    {
        const auto keys = window->onScreen (panel->keyboard);
        const int keyY = panel->keyboard.getHeight() - 8;
        for (int x = 0; x < panel->keyboard.getWidth(); ++x)
            if (AutosamplerKeyboardComponent::noteAtPosition (panel->keyboard.getWidth(), panel->keyboard.getHeight(), x, keyY) == note)
                return juce::Point<int> { keys.getX() + x + 4, keys.getY() + keyY };
        return std::nullopt;
    }

    juce::String diagnostics() const
    {
        for (const auto& f : session.home.findChildFiles (juce::File::findFiles, true, "plugin-host-diagnostics.log"))
            return f.loadFileAsString();
        return {};
    }

    // The diagnostics' lines holding `fragment` from the `run`-th run's start on (0: all).
    juce::StringArray runLines (const juce::String& fragment, int run) const
    {
        juce::StringArray found;
        int runs = 0;
        for (const auto& line : juce::StringArray::fromLines (diagnostics()))
        {
            runs += line.contains ("offlineRender: jobStart path=isolated") ? 1 : 0;
            if (runs >= run && line.contains (fragment))
                found.add (line);
        }
        return found;
    }

    juce::StringArray renderFiles() const
    {
        juce::StringArray names;
        for (const auto& f : session.data.findChildFiles (juce::File::findFiles, false, "*autosample-render*"))
            names.add (f.getFileName());
        return names;
    }

    // "Start Autosampling" or "Stop".
    void clickStart() const { window->click (window->onScreen (panel->options.startAutosamplingButton).getCentre()); }

    // Start, then waits for the `run`-th run's first line, which must show
    // the sustain typed.
    ::testing::AssertionResult startRun (int run) const
    {
        clickStart();
        if (! waitForInRealAudioClickThrough ([&] { return runLines ("jobStart path=isolated", 0).size() >= run; }, 20s))
            return ::testing::AssertionFailure() << "run " << run << " did not start: " << diagnostics();
        const auto line = runLines ("jobStart path=isolated", 0)[run - 1];
        if (! line.contains (" sustainSec=" + juce::String (sustainSeconds, 3) + " "))
            return ::testing::AssertionFailure() << "the run's sustain is not the one typed: " << line;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult statusReads (const juce::String& text) const
    {
        return readsInRealAudioClickThrough (*window, panel->options.statusLabel, text);
    }

    // The cards take the panel's place: a good part of its area changes from
    // `before` (one card covers less of it than two).
    bool cardsShown (const juce::Image& before, std::chrono::seconds limit, int partsOfArea = 3) const
    {
        const auto area = window->onScreen (*panel);
        return waitForInRealAudioClickThrough (
            [&] { return click_through::differingPixels (window->capture(), area, before.getClippedImage (area))
                         > area.getWidth() * area.getHeight() / partsOfArea; },
            limit);
    }

    // The isolated host: the process in its host role whose files lie in
    // this session's settings folder.
    int hostProcessId() const
    {
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const int pid = entry.getFileName().getIntValue();
            // A /proc file tells no size: read to its end.
            std::ifstream in (entry.getChildFile ("cmdline").getFullPathName().toStdString(), std::ios::binary);
            std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            std::replace (bytes.begin(), bytes.end(), '\0', ' ');
            const auto arguments = juce::String::fromUTF8 (bytes.c_str());
            if (pid <= 0)
                continue;
            if (arguments.contains ("--runtime-host-plugin") && arguments.contains (session.data.getFullPathName()))
                return pid;
        }
        return -1;
    }
};

juce::String failureAtVelocity (const juce::String& failLine, const juce::String& note)
{
    const auto velocity = failLine.fromFirstOccurrenceOf (" vel=", false, false).upToFirstOccurrenceOf (" ", false, false);
    return "Isolated autosample render failed at " + note + " (v" + velocity + "). Helper process likely exited or timed out.";
}
} // namespace

// The VST3 synth in the isolated host (the user's isolated-host list names
// it), rendering at real-time pace as a heavy streaming instrument does, on
// the real audio path. A short plan: C1 and C2 at 3.5 s each, so that the
// rest of a note cut after a second and the next note's own render outlast
// one render time-out (10 s). Start, Stop after a second, Start again half a
// second later: the status line says the host is finishing the cut note,
// then both notes come back and show as cards; no render file is left in
// the settings folder, then or after quitting. Screenshots
// real-audio-click-through-stop-*.
TEST (RealAudioClickThrough, AnIsolatedRunStoppedAndStartedAgainKeepsEveryNoteAndLeavesNoRenderFile)
{
    IsolatedWalk walk;
    ASSERT_TRUE (walk.start ("stop", "3.5", { 36, 48 }));
    auto& window = *walk.window;
    auto& panel = *walk.panel;

    // 3. Start, Stop after a second, Start again half a second later.
    ASSERT_TRUE (walk.startRun (1));
    std::this_thread::sleep_for (1s);
    walk.clickStart();
    ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return walk.runLines ("isolated FAIL", 0).size() == 1; }, 10s))
        << "the Stop did not end the first run: " << walk.diagnostics();
    std::this_thread::sleep_for (500ms);
    const auto beforeSecond = window.capture();
    walk.clickStart();

    // The status line says why the second run waits.
    EXPECT_TRUE (readsInRealAudioClickThrough (window, panel.options.statusLabel, IsolatedNoteRender::waitingForCancelledNoteText));
    window.keep ("3-waiting-for-the-cut-note");

    // 4. Every note comes back, and the cards take the panel's place.
    EXPECT_TRUE (walk.cardsShown (beforeSecond, 90s)) << walk.diagnostics();
    std::this_thread::sleep_for (2s);
    window.keep ("4-cards");
    const auto done = walk.runLines ("isolated done", 2);
    ASSERT_EQ (done.size(), 2) << walk.diagnostics();
    EXPECT_TRUE (walk.runLines ("isolated FAIL", 0)[0].contains ("midi=36 ")) << walk.diagnostics();
    EXPECT_TRUE (done[0].contains ("midi=36 ")) << walk.diagnostics();
    EXPECT_TRUE (done[1].contains ("midi=48 ")) << walk.diagnostics();
    EXPECT_TRUE (walk.runLines ("isolated FAIL", 2).isEmpty()) << walk.diagnostics();
    EXPECT_TRUE (walk.renderFiles().isEmpty()) << walk.renderFiles().joinIntoString (", ") << "\n" << walk.diagnostics();

    const auto exitStatus = click_through::quitDiscardingChanges (*walk.session.program, window.id);
    EXPECT_TRUE (exitStatus.has_value()) << walk.session.stderrFile.loadFileAsString();
    EXPECT_TRUE (walk.renderFiles().isEmpty()) << walk.renderFiles().joinIntoString (", ");
}

namespace
{
// A session whose preview output never plays: after New Autosample and the
// scan the status line reads `firstStatus` and the path line "Path: No
// Plugin"; the CLAP synth loaded, the status line keeps `sentence` after
// "Loaded: ..." and the path line says "Path: No Audio Output", not "Path:
// Realtime Armed", also after a key is played (nothing reaches a server, so
// nothing is recorded) and after Preferences was opened and closed, when the
// status line reads `statusAfterPreferences`. Screenshots
// real-audio-click-through-<name>-*.
void expectTheSilenceTold (RealAudioSession& session, const juce::String& name, const juce::String& firstStatus,
                           const juce::String& sentence, const juce::String& statusAfterPreferences)
{
    auto& window = *session.window;
    auto& panel = *session.panel;
    auto& status = panel.options.statusLabel;
    auto& pathLine = panel.options.pluginPathStatusLabel;
    EXPECT_FALSE (sentence.containsIgnoreCase ("no channels"));

    EXPECT_TRUE (readsInRealAudioClickThrough (window, status, firstStatus));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, pathLine, "Path: No Plugin", pathLook (false, false)));
    EXPECT_TRUE (buttonReadsInRealAudioClickThrough (window, panel.options.startAutosamplingButton,
                                                     [] (juce::TextButton& b) { b.setButtonText ("Start Autosampling"); b.setEnabled (true); }));
    window.keep (name + "-1-panel");

    ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)")) << "the chooser does not list the CLAP synth";
    std::this_thread::sleep_for (1500ms);
    const auto loaded = "Loaded: Brindlex Test Synth (CLAP). " + sentence;
    EXPECT_TRUE (readsInRealAudioClickThrough (window, status, loaded));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, pathLine, "Path: No Audio Output", pathLook (true, false), 200));
    EXPECT_TRUE (buttonReadsInRealAudioClickThrough (window, panel.pluginControls.loadButton, loadLook (true, "Load")));
    window.keep (name + "-2-synth-loaded");

    window.click (window.onScreen (status).getCentre());
    click_through::run ({ "xdotool", "keydown", "h" });
    std::this_thread::sleep_for (800ms);
    click_through::run ({ "xdotool", "keyup", "h" });
    EXPECT_TRUE (readsInRealAudioClickThrough (window, status, loaded));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, pathLine, "Path: No Audio Output", pathLook (true, false), 200));
    window.keep (name + "-3-key-played");

    // Preferences opened and closed (its closing makes the preview follow
    // the editor's output again): the same words, nothing armed.
    click_through::choosePreferences (menu_windows::BarGeometry (windowBoundsOnScreen (window.id)));
    const auto preferences = settledWindow ("Preferences", { 400, 380 });
    ASSERT_TRUE (preferences.has_value());
    std::this_thread::sleep_for (500ms);
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage (preferences->first),
                                                "real-audio-click-through-" + name + "-4-preferences"));
    click_through::clickInWindow (preferences->first, { 300, 60 });
    std::this_thread::sleep_for (200ms);
    click_through::run ({ "xdotool", "key", "Escape" });
    EXPECT_TRUE (waitForInRealAudioClickThrough ([] { return ! findViewableWindow ("Preferences").has_value(); }, 10s));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, status, statusAfterPreferences));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, pathLine, "Path: No Audio Output", pathLook (true, false), 200));
    window.keep (name + "-5-preferences-closed");
}

void quitInRealAudioClickThrough (RealAudioSession& session)
{
    const auto exitStatus = click_through::quitDiscardingChanges (*session.program, session.window->id);
    EXPECT_TRUE (exitStatus.has_value()) << session.stderrFile.loadFileAsString();
}

// The server started again, then Settings > Preferences..., "Reconnect
// audio" clicked (the window kept as `shot` `settle` later) and Preferences
// closed with Escape.
::testing::AssertionResult serverBackAndAudioReconnected (RealAudioSession& session, const juce::String& shot,
                                                          std::chrono::milliseconds settle)
{
    juce::String why;
    if (! session.server.start (why))
        return ::testing::AssertionFailure() << why;
    click_through::choosePreferences (menu_windows::BarGeometry (windowBoundsOnScreen (session.window->id)));
    const auto preferences = settledWindow ("Preferences", { 400, 380 });
    if (! preferences.has_value())
        return ::testing::AssertionFailure() << "Preferences did not open";
    std::this_thread::sleep_for (500ms);
    click_through::clickInWindow (preferences->first, { 275, 151 });
    std::this_thread::sleep_for (settle);
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage (preferences->first),
                                                "real-audio-click-through-" + shot));
    click_through::run ({ "xdotool", "key", "Escape" });
    if (! waitForInRealAudioClickThrough ([] { return ! findViewableWindow ("Preferences").has_value(); }, 10s))
        return ::testing::AssertionFailure() << "Preferences did not close";
    return ::testing::AssertionSuccess();
}
} // namespace

// The sound server ends while the program runs, before New Autosample: the
// output went away, which is not an output the editor holds and that opens
// only once. The preview's failed open puts the sentence in place of the
// summary.
TEST (RealAudioClickThrough, AServerGoneAfterTheStartIsToldAsGoneAndThePathIsNeverArmed)
{
    RealAudioSession session;
    ASSERT_TRUE (session.startAndScan ({}, {}, AudioPath::stoppedAfterStart));
    const juce::String gone = "Instrument previews are silent: the audio output \"default\" went away (the driver reports: "
                              "Input/output error).";
    // Closing Preferences makes the preview try the output again, and its
    // failed open tells the reason once more in place of the load's words.
    expectTheSilenceTold (session, "gone", gone, gone, gone);
    if (::testing::Test::HasFatalFailure())
        return;

    // The server back and "Reconnect audio" in Preferences, which the preview
    // follows when Preferences closes: the sentence goes, the path line is
    // armed and a key sounds.
    auto& window = *session.window;
    auto& panel = *session.panel;
    ASSERT_TRUE (serverBackAndAudioReconnected (session, "gone-6-reconnected", 2s));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, panel.options.statusLabel, ""));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, panel.options.pluginPathStatusLabel, "Path: Realtime Armed",
                                               pathLook (true, true), 200));
    window.keep ("gone-7-output-back");
    window.click (window.onScreen (panel.options.statusLabel).getCentre());
    const auto heard = recordWhile (
        session.server, [] { click_through::run ({ "xdotool", "keydown", "h" }); },
        [] { click_through::run ({ "xdotool", "keyup", "h" }); });
    EXPECT_NEAR (heard.hz, 440.0, 3.0) << "peak " << heard.peak;
    EXPECT_GT (juce::Decibels::gainToDecibels (heard.level, -200.0), -45.0) << "at " << heard.hz << " Hz, peak " << heard.peak;
    quitInRealAudioClickThrough (session);
}

// ALSA's default points from the start at a sound server that does not
// answer, or at a hw: card the machine lacks: the editor opens no output and
// the panel gives the editor's reason, JUCE's "no channels" told as what it
// means. Nothing failed to open for the preview (there is no output to
// follow), so the summary keeps its place, and closing Preferences tries
// nothing again.
TEST (RealAudioClickThrough, AnOutputThatNeverOpensIsToldAndThePathIsNeverArmed)
{
    const juce::String none = "Instrument previews are silent: the audio output \"default\" could not be opened (the driver "
                              "found no output channels: the device is missing, busy, or its sound server does not answer).";
    for (const auto& [path, name] : { std::pair { AudioPath::neverAnswers, "silent" }, std::pair { AudioPath::missingCard, "no-card" } })
    {
        SCOPED_TRACE (name);
        RealAudioSession session;
        ASSERT_TRUE (session.startAndScan ({}, {}, path));
        expectTheSilenceTold (session, name, followedBy (session.panel->options.statusLabel.getText(), none), none,
                              "Loaded: Brindlex Test Synth (CLAP). " + none);
        quitInRealAudioClickThrough (session);
    }
}


// Sustain 4 s, C3 and C4: Start, Stop after 1.5 s, Start 0.8 s later, and
// while the status line says the host finishes the cut note, the window
// closed: the program ends within 2 s and leaves no render file.
TEST (RealAudioClickThrough, AWindowClosedWhileARunWaitsForTheCutNoteQuitsAtOnceAndLeavesNoRenderFile)
{
    IsolatedWalk walk;
    ASSERT_TRUE (walk.start ("quit", "4", { 60, 72 }));
    ASSERT_TRUE (walk.startRun (1));
    std::this_thread::sleep_for (1500ms);
    walk.clickStart();
    ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return walk.runLines ("isolated FAIL", 0).size() == 1; }, 10s))
        << "the Stop did not end the first run: " << walk.diagnostics();
    std::this_thread::sleep_for (800ms);
    ASSERT_TRUE (walk.startRun (2));
    EXPECT_TRUE (walk.statusReads (IsolatedNoteRender::waitingForCancelledNoteText));
    walk.window->keep ("3-waiting-for-the-cut-note");
    ASSERT_TRUE (walk.runLines ("isolated done", 2).isEmpty()) << "the cut note ended before the close: " << walk.diagnostics();

    auto closedAt = std::chrono::steady_clock::now();
    requestWindowClose (walk.window->id);
    std::optional<int> exitStatus;
    for (int attempt = 0; attempt < 5 && ! exitStatus; ++attempt)
    {
        exitStatus = walk.session.program->waitForExit (2s);
        if (! exitStatus && findViewableWindow ("Save changes?"))
        {
            EXPECT_TRUE (click_through::answerShownAlert ("Save changes?", click_through::buttonInShownAlert ("Don't Save")));
            closedAt = std::chrono::steady_clock::now();
        }
    }
    ASSERT_TRUE (exitStatus.has_value()) << "the program did not end: " << walk.diagnostics();
    EXPECT_LT (std::chrono::steady_clock::now() - closedAt, 2500ms);
    EXPECT_TRUE (walk.renderFiles().isEmpty()) << walk.renderFiles().joinIntoString (", ");
    // Nor after the host is gone.
    std::this_thread::sleep_for (1s);
    EXPECT_TRUE (walk.renderFiles().isEmpty()) << walk.renderFiles().joinIntoString (", ");
    EXPECT_TRUE (walk.runLines ("midi=60", 2).isEmpty()) << "the run stopped by the quit rendered: " << walk.diagnostics();
}

// Sustain 6 s, C3 and C4: Start; Stop after 1.5 s (the status line says the
// keys wait for the cut note); Start 0.8 s later; Stop 1.0 s later, while it
// waits; Start 0.8 s later: both notes come back and show as cards.
TEST (RealAudioClickThrough, ASecondStopWhileARunWaitsLeavesTheNextRunEveryNote)
{
    IsolatedWalk walk;
    ASSERT_TRUE (walk.start ("second-stop", "6", { 60, 72 }));
    ASSERT_TRUE (walk.startRun (1));
    std::this_thread::sleep_for (1500ms);
    walk.clickStart();
    ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return walk.runLines ("isolated FAIL", 0).size() == 1; }, 10s))
        << "the Stop did not end the first run: " << walk.diagnostics();
    EXPECT_TRUE (walk.statusReads (CaptureControl::cancelledWhileHostFinishesText));
    walk.window->keep ("3-cancelled-host-finishing");
    std::this_thread::sleep_for (800ms);
    ASSERT_TRUE (walk.startRun (2));
    EXPECT_TRUE (walk.statusReads (IsolatedNoteRender::waitingForCancelledNoteText));
    std::this_thread::sleep_for (1000ms);
    walk.clickStart();
    EXPECT_TRUE (walk.statusReads (CaptureControl::cancelledWhileHostFinishesText));
    walk.window->keep ("4-second-stop");
    std::this_thread::sleep_for (800ms);
    const auto beforeThird = walk.window->capture();
    ASSERT_TRUE (walk.startRun (3));

    EXPECT_TRUE (walk.cardsShown (beforeThird, 90s)) << walk.diagnostics();
    std::this_thread::sleep_for (2s);
    walk.window->keep ("5-cards");
    const auto done = walk.runLines ("isolated done", 3);
    ASSERT_EQ (done.size(), 2) << walk.diagnostics();
    EXPECT_TRUE (done[0].contains ("midi=60 ")) << walk.diagnostics();
    EXPECT_TRUE (done[1].contains ("midi=72 ")) << walk.diagnostics();
    EXPECT_EQ (walk.runLines ("isolated host free again after a cancelled note", 3).size(), 1) << walk.diagnostics();
    EXPECT_TRUE (walk.runLines ("isolated FAIL", 2).isEmpty()) << walk.diagnostics();
    EXPECT_TRUE (walk.runLines ("midi=", 2).size() == walk.runLines ("midi=", 3).size())
        << "the run stopped while waiting rendered: " << walk.diagnostics();
    EXPECT_TRUE (walk.renderFiles().isEmpty()) << walk.renderFiles().joinIntoString (", ");
    quitInRealAudioClickThrough (walk.session);
}

// Sustain 8 s, C3: the host frozen (SIGSTOP) a second into the note: the run
// fails within about 5 s, and the host's automatic recovery follows the
// failure on the status line. Then the same 8 s note with no Stop: kept.
TEST (RealAudioClickThrough, AFrozenHostFailsTheRunSoonAndALongNoteIsKept)
{
    IsolatedWalk walk;
    ASSERT_TRUE (walk.start ("long-note", "8", { 60 }));
    ASSERT_TRUE (walk.startRun (1));
    std::this_thread::sleep_for (1s);
    const int host = walk.hostProcessId();
    ASSERT_GT (host, 0) << "no isolated host runs";
    ASSERT_EQ (::kill (host, SIGSTOP), 0);
    const auto frozenAt = std::chrono::steady_clock::now();
    ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return walk.runLines ("isolated FAIL", 1).size() == 1; }, 15s))
        << walk.diagnostics();
    EXPECT_LT (std::chrono::steady_clock::now() - frozenAt, 6s);
    const auto failure = failureAtVelocity (walk.runLines ("isolated FAIL", 1)[0], "c5") + " 0 sample(s) kept.";
    ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return walk.runLines ("runtime host: running for", 1).size() == 1; }, 30s))
        << "the host was not started again: " << walk.diagnostics();
    EXPECT_TRUE (walk.statusReads (failure + " Isolated host recovered automatically for Brindlex Test VST3 Synth."));
    walk.window->keep ("3-frozen-host-failed");
    EXPECT_TRUE (walk.renderFiles().isEmpty()) << walk.renderFiles().joinIntoString (", ");

    const auto beforeSecond = walk.window->capture();
    ASSERT_TRUE (walk.startRun (2));
    EXPECT_TRUE (walk.cardsShown (beforeSecond, 60s)) << walk.diagnostics();
    std::this_thread::sleep_for (2s);
    walk.window->keep ("4-long-note-kept");
    ASSERT_EQ (walk.runLines ("isolated done", 2).size(), 1) << walk.diagnostics();
    EXPECT_TRUE (walk.runLines ("isolated FAIL", 2).isEmpty()) << walk.diagnostics();
    EXPECT_TRUE (walk.renderFiles().isEmpty()) << walk.renderFiles().joinIntoString (", ");
    quitInRealAudioClickThrough (walk.session);
}

// "Show UI", five clicks on the synth's Detune (+50 cents), C3 pressed: the
// key sounds at the edited pitch, as the next run renders it. A run of C3
// stopped half a second in: the status line says the keys wait for the cut
// note, then only that the run was cancelled, and the key sounds again at
// the edited pitch; the next run keeps its note.
TEST (RealAudioClickThrough, ThePlugInWindowsEditsReachTheKeysAsTheyReachTheRenders)
{
    IsolatedWalk walk;
    ASSERT_TRUE (walk.start ("edits", "1", { 60 }));
    auto& window = *walk.window;
    auto& panel = *walk.panel;
    const auto edited = 261.6256 * std::pow (2.0, 50.0 / 1200.0);
    const auto pressC3 = [&] {
        const auto key = walk.keyOnScreen (60);
        if (! key.has_value())
        {
            ADD_FAILURE() << "the panel's keyboard shows no C3";
            return Heard {};
        }
        return recordWhile (
            walk.session.server,
            [&] { click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) window.id),
                                        juce::String (key->x), juce::String (key->y), "mousedown", "1" }); },
            [&] { click_through::run ({ "xdotool", "mouseup", "1" }); });
    };

    std::optional<unsigned long> editor = findViewableWindow ("Plugin UI");
    for (int attempt = 0; attempt < 3 && ! editor; ++attempt)
    {
        window.click (window.onScreen (panel.pluginLayers.layer1ShowUiButton).getCentre());
        waitForInRealAudioClickThrough ([&] { return (editor = findViewableWindow ("Plugin UI")).has_value(); }, 10s);
    }
    ASSERT_TRUE (editor.has_value()) << "\"Show UI\" showed no editor";
    std::this_thread::sleep_for (800ms);
    // Raised above the main window, which it opened over.
    click_through::xdotool ({ "windowactivate", "--sync", juce::String ((juce::int64) *editor) });
    std::this_thread::sleep_for (300ms);
    const auto detuneClicks = [&] {
        int n = 0;
        for (const auto& line : juce::StringArray::fromLines (walk.pluginLog.loadFileAsString()))
            n += line.startsWith ("editor click: Detune ") ? 1 : 0;
        return n;
    };
    // Five clicks that reach it (a window just shown may take the first for
    // its focus).
    for (int attempt = 0; attempt < 15 && detuneClicks() < 5; ++attempt)
    {
        const auto before = detuneClicks();
        const auto size = windowBoundsOnScreen (*editor);
        click_through::clickInWindow (*editor, { size.getWidth() / 2, size.getHeight() / 2 });
        waitForInRealAudioClickThrough ([&] { return detuneClicks() > before; }, 2s);
    }
    ASSERT_EQ (detuneClicks(), 5) << walk.pluginLog.loadFileAsString();
    EXPECT_TRUE (walk.pluginLog.loadFileAsString().contains ("editor click: Detune 50.000"));
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage (*editor),
                                                "real-audio-click-through-edits-3-detuned-in-its-window"));

    // The key, with the window still open: the edited pitch.
    const auto heard = pressC3();
    EXPECT_NEAR (heard.hz, edited, 2.0) << "peak " << heard.peak;
    EXPECT_GT (juce::Decibels::gainToDecibels (heard.level, -200.0), -45.0) << "at " << heard.hz << " Hz";
    window.keep ("4-key-at-the-edited-pitch");

    // A run stopped inside its note: the keys wait for the cut note, and say so.
    ASSERT_TRUE (walk.startRun (1));
    std::this_thread::sleep_for (500ms);
    walk.clickStart();
    EXPECT_TRUE (walk.statusReads (CaptureControl::cancelledWhileHostFinishesText));
    window.keep ("5-cancelled-host-finishing");
    EXPECT_TRUE (walk.statusReads (CaptureCompletion::cancelledText));
    window.keep ("6-cancelled");
    const auto again = pressC3();
    EXPECT_NEAR (again.hz, edited, 2.0) << "peak " << again.peak;

    // The next run keeps its note, rendered from the same edited state.
    const auto beforeRun = window.capture();
    ASSERT_TRUE (walk.startRun (2));
    EXPECT_TRUE (walk.cardsShown (beforeRun, 60s, 5)) << walk.diagnostics();
    std::this_thread::sleep_for (2s);
    window.keep ("7-cards");
    EXPECT_EQ (walk.runLines ("isolated done", 2).size(), 1) << walk.diagnostics();
    EXPECT_TRUE (walk.runLines ("isolated FAIL", 2).isEmpty()) << walk.diagnostics();
    quitInRealAudioClickThrough (walk.session);
}

// The sound server ends while a preview plays and comes back: the panel says
// the output went away and the path line "Path: No Audio Output"; once the
// server is back, "Reconnect audio" in Preferences and Preferences closed,
// the sentence goes, the path is armed again and C3 (the computer key A)
// sounds at its earlier level. Screenshots real-audio-click-through-back-*.
TEST (RealAudioClickThrough, APreviewThatPlayedWhenTheServerWentSoundsAgainAfterReconnectAudio)
{
    RealAudioSession session;
    ASSERT_TRUE (session.startAndScan ({}));
    auto& window = *session.window;
    auto& panel = *session.panel;
    auto& status = panel.options.statusLabel;
    auto& pathLine = panel.options.pluginPathStatusLabel;
    const juce::String loaded = "Loaded: Brindlex Test Synth (CLAP).";
    const auto buttonsRead = [&] (bool output)
    {
        EXPECT_TRUE (buttonReadsInRealAudioClickThrough (window, panel.pluginControls.loadButton, loadLook (true, "Load")))
            << (output ? "with" : "without") << " output";
        EXPECT_TRUE (buttonReadsInRealAudioClickThrough (window, panel.options.startAutosamplingButton,
                                                         [] (juce::TextButton& b) { b.setButtonText ("Start Autosampling"); b.setEnabled (true); }))
            << (output ? "with" : "without") << " output";
    };
    const auto c3 = [&]
    {
        window.click (window.onScreen (status).getCentre());
        return recordWhile (
            session.server, [] { click_through::run ({ "xdotool", "keydown", "a" }); },
            [] { click_through::run ({ "xdotool", "keyup", "a" }); });
    };

    // 1. The CLAP synth, and C3 heard.
    ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)")) << "the chooser does not list the CLAP synth";
    EXPECT_TRUE (readsInRealAudioClickThrough (window, status, loaded));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, pathLine, "Path: Realtime Armed", pathLook (true, true), 200));
    buttonsRead (true);
    window.keep ("back-1-synth-loaded");
    const auto before = c3();
    EXPECT_NEAR (before.hz, 261.63, 3.0) << "peak " << before.peak;
    EXPECT_GT (juce::Decibels::gainToDecibels (before.level, -200.0), -45.0) << "at " << before.hz << " Hz, peak " << before.peak;

    // 2. The server goes while the preview plays: told, the path disarmed.
    session.server.stop();
    const juce::String gone = "Instrument previews are silent: the audio output \"default\" went away (the driver reports: "
                              "Input/output error).";
    EXPECT_TRUE (readsInRealAudioClickThrough (window, status, followedBy (loaded, gone)));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, pathLine, "Path: No Audio Output", pathLook (true, false), 200));
    buttonsRead (false);
    window.keep ("back-2-server-gone");

    // 3. The server back, "Reconnect audio", Preferences closed.
    ASSERT_TRUE (serverBackAndAudioReconnected (session, "back-3-reconnected", 500ms));

    // 4. The sentence gone, the path armed, C3 at its earlier level.
    EXPECT_TRUE (readsInRealAudioClickThrough (window, status, loaded));
    EXPECT_TRUE (readsInRealAudioClickThrough (window, pathLine, "Path: Realtime Armed", pathLook (true, true), 200));
    buttonsRead (true);
    window.keep ("back-4-output-back");
    const auto after = c3();
    EXPECT_NEAR (after.hz, 261.63, 3.0) << "peak " << after.peak;
    EXPECT_NEAR (juce::Decibels::gainToDecibels (after.level / std::max (before.level, 1.0e-9), -200.0), 0.0, 3.0)
        << "after " << after.level << " (peak " << after.peak << "), before " << before.level << " (peak " << before.peak << ")";
    quitInRealAudioClickThrough (session);
}

// SIGTERM and SIGINT end the running program as a quit does, SIGKILL as a
// crash does: each sent with the CLAP synth loaded (its crash marker on disk).
// After SIGTERM or SIGINT the program exits within 2 s with status 0, the
// marker is gone and the next start says nothing of a crash; after SIGKILL
// the marker stays and the next start says the plug-in was recovered from a
// crash and marks it "warn". Screenshots real-audio-click-through-<signal>-*.
TEST (RealAudioClickThrough, SigtermAndSigintQuitAsAQuitDoesAndOnlySigkillLeavesTheCrashMark)
{
    RealAudioSession session;
    ASSERT_TRUE (session.startAndScan ({}));
    const auto marker = session.data.getChildFile ("plugin-runtime-state.txt");
    const auto stability = session.data.getChildFile ("plugin-stability.xml");
    const juce::String recovered = "Recovered from previous plugin crash: BrindlexTest.clap. Marked as warn.";
    const auto readsRecovered = [&] (std::chrono::milliseconds limit)
    {
        auto& label = session.panel->options.statusLabel;
        label.setText (recovered, juce::dontSendNotification);
        const auto drawn = session.window->shadow.createComponentSnapshot (
            session.window->shadow.getLocalArea (&label, label.getLocalBounds()), true, 1.0f);
        return waitForInRealAudioClickThrough (
            [&] { return click_through::differingPixels (session.window->capture(), session.window->onScreen (label), drawn) < 25; },
            limit);
    };

    struct Signal
    {
        int number;
        const char* name;
    };
    for (const auto& signal : { Signal { SIGTERM, "sigterm" }, Signal { SIGINT, "sigint" }, Signal { SIGKILL, "sigkill" } })
    {
        SCOPED_TRACE (signal.name);
        auto& window = *session.window;
        const auto prefix = "real-audio-click-through-" + juce::String (signal.name) + "-";
        window.artefactPrefix = prefix;
        ASSERT_TRUE (session.pick ("Brindlex Test Synth (CLAP)")) << "the chooser does not list the CLAP synth";
        EXPECT_TRUE (readsInRealAudioClickThrough (window, session.panel->options.statusLabel, "Loaded: Brindlex Test Synth (CLAP)."));
        EXPECT_TRUE (readsInRealAudioClickThrough (window, session.panel->options.pluginPathStatusLabel, "Path: Realtime Armed",
                                                   pathLook (true, true), 200));
        ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return marker.existsAsFile(); }, 10s));
        EXPECT_TRUE (marker.loadFileAsString().contains ("BrindlexTest.clap")) << marker.loadFileAsString();
        window.keep ("3-loaded");

        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ (kill (session.program->processId(), signal.number), 0);
        const auto exitStatus = session.program->waitForExit (10s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - sent);
        ASSERT_TRUE (exitStatus.has_value()) << "still running 10 s after the signal";
        if (signal.number == SIGKILL)
        {
            EXPECT_EQ (*exitStatus, 128 + SIGKILL);
            EXPECT_TRUE (marker.existsAsFile());
        }
        else
        {
            EXPECT_EQ (*exitStatus, 0) << session.stderrFile.loadFileAsString();
            EXPECT_LE (took.count(), 2000);
            EXPECT_FALSE (marker.existsAsFile()) << marker.loadFileAsString();
        }

        // The next start (the window above is gone).
        ASSERT_TRUE (session.launch());
        ASSERT_TRUE (session.openNewAutosample ([] (AutosamplerComponent& p) -> juce::Component&
                                                { return p.options.startAutosamplingButton; }));
        session.window->artefactPrefix = prefix;
        if (signal.number == SIGKILL)
        {
            EXPECT_TRUE (readsRecovered (10s));
            EXPECT_TRUE (stability.loadFileAsString().contains ("warn")) << stability.loadFileAsString();
        }
        else
        {
            // The status line holds the plan's summary (as the shadow's, on
            // the same defaults, written again now that it follows no output
            // of its own), no word of a crash.
            session.panel->updateCaptureSummary();
            const auto summary = session.panel->options.statusLabel.getText();
            EXPECT_TRUE (summary.contains (" samples")) << summary;
            EXPECT_TRUE (readsInRealAudioClickThrough (*session.window, session.panel->options.statusLabel, summary));
            EXPECT_FALSE (stability.loadFileAsString().contains ("warn")) << stability.loadFileAsString();
        }
        session.window->keep ("4-next-start");
        session.showScannedPlugins();
    }
    quitInRealAudioClickThrough (session);
}
