// The real program on a real audio path, as a user hears it: a private
// PulseAudio server with a null sink behind ALSA's default (a private
// .asoundrc in the program's fresh home), the real window under openbox on
// this test's X server. New Autosample, a scan, the project's CLAP test synth
// picked in the instrument chooser, then a key of the panel's keyboard held
// and a computer key held: the recording of the sink's monitor (parecord)
// holds each note at its pitch, well above silence; then the test effect at
// gain 0.5 in the FX chain, and the same key 6 dB lower. A control tone played
// through ALSA's default first proves the path, so a machine whose path is
// broken fails as such, not as the program. Screenshots are kept in
// test-artefacts as real-audio-click-through-*.
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "support/PrivatePulseServer.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using testing_support::PrivatePulseServer;

bool installedInRealAudioClickThrough (const char* program)
{
    return juce::File ("/usr/bin").getChildFile (program).existsAsFile();
}

bool waitForInRealAudioClickThrough (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (200ms);
    }
    return condition();
}

bool prepareSettingsInRealAudioClickThrough (const juce::File& data)
{
    return data.createDirectory()
           && data.getChildFile ("Brindlex.settings")
                  .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                    "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                                    "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n"
                                    "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n"
                                    "</PROPERTIES>\n");
}

class Window : public click_through::ShadowedWindow
{
public:
    using ShadowedWindow::ShadowedWindow;

    AutosamplerComponent* panel() { return dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get()); }

    void keep (const juce::String& name) const
    {
        std::this_thread::sleep_for (300ms);
        EXPECT_TRUE (editor_test::saveTestArtefact (capture(), "real-audio-click-through-" + name)) << name;
    }

    void click (juce::Point<int> at) const
    {
        click_through::run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) id), juce::String (at.x),
                              juce::String (at.y), "click", "1" });
        std::this_thread::sleep_for (300ms);
    }

    bool changed (juce::Rectangle<int> area, const juce::Image& before) const
    {
        return click_through::differingPixels (capture(), area, before.getClippedImage (area)) > 20;
    }
};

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
} // namespace

TEST (RealAudioClickThrough, TheClapSynthSoundsOnTheDefaultOutputFromThePanelKeyboardAndAComputerKey)
{
    ASSERT_TRUE (installedInRealAudioClickThrough ("openbox") && installedInRealAudioClickThrough ("xdotool")) << "scripts/install-deps.sh installs openbox and xdotool";
    const auto home = testing_support::makeTempFolder ("real-audio-click-through");

    // The audio path, and the proof that it carries sound.
    PrivatePulseServer server (home.getChildFile ("pulse"));
    juce::String why;
    ASSERT_TRUE (server.start (why)) << "the machine has no working audio path: " << why;
    ASSERT_TRUE (server.pointAlsaDefaultAt (home));
    ASSERT_TRUE (server.controlToneArrives (home, why)) << "the machine's audio path is broken: " << why;

    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto data = home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (prepareSettingsInRealAudioClickThrough (data));
    juce::File clap, vst3;
    ASSERT_TRUE (click_through::installTestPlugins (home, clap, vst3));

    // The machine's ALSA configuration (no ALSA_CONFIG_PATH), which reads
    // this home's .asoundrc.
    const auto stderrFile = home.getChildFile ("stderr.txt");
    juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                    "DISPLAY=" + testing_support::testDisplay(), "PATH=/usr/bin:/bin",
                                    // The test effect's gain, for step 6.
                                    "BRINDLEX_TEST_CLAP_EFFECT_GAIN=0.5" };
    if (const auto* options = std::getenv ("ASAN_OPTIONS"))
        environment.add ("ASAN_OPTIONS=" + juce::String (options));
    AppProcess program (juce::StringArray(), environment, stderrFile);
    ASSERT_TRUE (program.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << stderrFile.loadFileAsString();
    Window window (*id);
    window.keep ("1-landing");

    // 1. New Autosample: the scan row shows.
    window.followSize();
    const auto newAutosample = window.onScreen (window.shadow.autosampleButton).getCentre();
    window.shadow.startNewAutosample();
    window.followSize();
    auto* panel = window.panel();
    ASSERT_NE (panel, nullptr);
    const auto scanButton = window.onScreen (panel->scanRow.scanButton);
    auto before = window.capture();
    for (int attempt = 0; attempt < 4 && ! window.changed (scanButton, before); ++attempt)
    {
        window.click (newAutosample);
        waitForInRealAudioClickThrough ([&] { return window.changed (scanButton, before); }, 10s);
    }
    window.keep ("2-new-autosample");

    // 2. "Scan for Plugins", "Incremental Scan": the synth is listed.
    panel->scanQueue.scanPlugins();
    const auto incremental = click_through::buttonInShownAlert ("Incremental Scan");
    ASSERT_TRUE (incremental.found());
    std::optional<unsigned long> question;
    for (int attempt = 0; attempt < 4 && ! question; ++attempt)
    {
        window.click (window.onScreen (panel->scanRow.scanButton).getCentre());
        waitForInRealAudioClickThrough ([&] { return (question = findViewableWindow ("Plugin Scan")).has_value(); }, 10s);
    }
    ASSERT_TRUE (question.has_value()) << "\"Scan for Plugins\" asked nothing";
    ASSERT_TRUE (click_through::answerShownAlert ("Plugin Scan", incremental, [&] (const juce::Image&) { window.keep ("3-question"); }));
    const auto cache = data.getChildFile ("plugin-cache.xml");
    ASSERT_TRUE (waitForInRealAudioClickThrough ([&] { return cache.loadFileAsString().contains ("Brindlex Test Synth"); }, 120s))
        << stderrFile.loadFileAsString();
    std::this_thread::sleep_for (1500ms);
    window.keep ("4-scanned");

    // 3. The CLAP synth picked: its name typed into the chooser's search,
    // Return takes the row. The shadow lists what the program listed.
    if (const auto xml = juce::parseXML (cache))
        panel->knownPluginList.recreateFromXml (*xml);
    panel->refreshPluginChooserLists();
    window.followSize();
    auto& chooser = panel->pluginControls.layer1Chooser;
    int synthItem = -1;
    for (int i = 0; i < chooser.getNumItems(); ++i)
        if (chooser.getItemText (i) == "Brindlex Test Synth (CLAP)")
            synthItem = i;
    ASSERT_GE (synthItem, 0) << "the chooser does not list the CLAP synth";
    const auto loadButton = window.onScreen (panel->pluginControls.loadButton);
    before = window.capture();
    for (int attempt = 0; attempt < 3 && ! window.changed (loadButton, before); ++attempt)
    {
        window.click (window.onScreen (chooser).getCentre());
        click_through::run ({ "xdotool", "type", "--delay", "60", "Brindlex Test Synth (CLAP)" });
        std::this_thread::sleep_for (400ms);
        click_through::run ({ "xdotool", "key", "Return" });
        waitForInRealAudioClickThrough ([&] { return window.changed (loadButton, before); }, 15s);
    }
    std::this_thread::sleep_for (1500ms);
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

    const auto exitStatus = click_through::quitDiscardingChanges (program, *id);
    EXPECT_TRUE (exitStatus.has_value()) << stderrFile.loadFileAsString();
}
