#pragma once

// The real program on a real audio path: a private PulseAudio server with a
// null sink behind ALSA's default (a private .asoundrc in the program's fresh
// home), the real window under openbox on the test's X server, the test
// plug-ins installed and scanned. Shared by the click-throughs that play.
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

namespace real_audio
{
using namespace launch_support;
using namespace std::chrono_literals;
using testing_support::PrivatePulseServer;

inline bool installedInRealAudioClickThrough (const char* program)
{
    return juce::File ("/usr/bin").getChildFile (program).existsAsFile();
}

inline bool waitForInRealAudioClickThrough (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return click_through::waitFor (condition, limit);
}

class RealAudioWindow : public click_through::ShadowedWindow
{
public:
    using ShadowedWindow::ShadowedWindow;

    AutosamplerComponent* panel()
    {
        auto* shown = dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get());
        // The shadow plays nothing: it draws no sentence about an output of its
        // own; a walk that expects the program's sentence writes it out.
        if (shown != nullptr)
            shown->setEditorDeviceManager (nullptr);
        return shown;
    }

    void keep (const juce::String& name) const
    {
        std::this_thread::sleep_for (300ms);
        EXPECT_TRUE (editor_test::saveTestArtefact (capture(), artefactPrefix + name)) << name;
    }

    // The screenshots' names begin with it.
    juce::String artefactPrefix = "real-audio-click-through-";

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

// How the audio path stands: carrying sound, its server stopped once the
// program's window shows (before New Autosample), or ALSA's default pointed
// from the start at a socket no server answers on or at a missing hw: card.
enum class AudioPath
{
    working,
    stoppedAfterStart,
    neverAnswers,
    missingCard
};

// The program on the private server's path with a fresh home and the test
// plug-ins: New Autosample, "Scan for Plugins" answered "Incremental Scan",
// the shadow then listing what the program found. Screenshots 1 to 4.
struct RealAudioSession
{
    juce::File home = testing_support::makeTempFolder ("real-audio-click-through");
    PrivatePulseServer server { home.getChildFile ("pulse") };
    testing_support::WindowManager windowManager;
    juce::File data = home.getChildFile (".config/Brindlex");
    juce::File stderrFile = home.getChildFile ("stderr.txt");
    // The program's environment, set by startAndScan.
    juce::StringArray environment;
    std::unique_ptr<AppProcess> program;
    std::unique_ptr<RealAudioWindow> window;
    AutosamplerComponent* panel = nullptr;

    // `environment`: more "NAME=value" entries; `prepare` writes into the
    // data folder before the program starts.
    ::testing::AssertionResult startAndScan (const juce::StringArray& extraEnvironment,
                                             const std::function<bool (const juce::File& data)>& prepare = {},
                                             AudioPath path = AudioPath::working)
    {
        if (! installedInRealAudioClickThrough ("openbox") || ! installedInRealAudioClickThrough ("xdotool"))
            return ::testing::AssertionFailure() << "scripts/install-deps.sh installs openbox and xdotool";
        // The audio path, and the proof that it carries sound.
        juce::String why;
        if (! server.start (why))
            return ::testing::AssertionFailure() << "the machine has no working audio path: " << why;
        if (! server.pointAlsaDefaultAt (home))
            return ::testing::AssertionFailure() << "cannot write the .asoundrc";
        if (! server.controlToneArrives (home, why))
            return ::testing::AssertionFailure() << "the machine's audio path is broken: " << why;
        if ((path == AudioPath::neverAnswers && ! server.pointAlsaDefaultAtSilence (home))
            || (path == AudioPath::missingCard && ! PrivatePulseServer::pointAlsaDefaultAtMissingCard (home)))
            return ::testing::AssertionFailure() << "cannot write the .asoundrc";
        if (! windowManager.running())
            return ::testing::AssertionFailure() << "openbox did not start";
        if (! click_through::writeFirstLaunchSettings (home, true) || (prepare && ! prepare (data)))
            return ::testing::AssertionFailure() << "cannot prepare " << data.getFullPathName();
        juce::File clap, vst3;
        if (auto installed = click_through::installTestPlugins (home, clap, vst3); ! installed)
            return installed;

        // The machine's ALSA configuration (no ALSA_CONFIG_PATH), which reads
        // this home's .asoundrc.
        environment = { "HOME=" + home.getFullPathName(),
                        "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                        "DISPLAY=" + testing_support::testDisplay(), "PATH=/usr/bin:/bin" };
        environment.addArray (extraEnvironment);
        if (const auto* options = std::getenv ("ASAN_OPTIONS"))
            environment.add ("ASAN_OPTIONS=" + juce::String (options));
        if (auto launched = launch(); ! launched)
            return launched;
        if (path == AudioPath::stoppedAfterStart)
        {
            server.stop();
            // The program's stream notices within a second.
            std::this_thread::sleep_for (3s);
        }

        // 1. New Autosample: the scan row shows.
        if (auto opened = openNewAutosample(); ! opened)
            return opened;

        // 2. "Scan for Plugins", "Incremental Scan": the synths are listed.
        if (auto asked = scanIncrementally(); ! asked)
            return asked;
        const auto cache = data.getChildFile ("plugin-cache.xml");
        if (! waitForInRealAudioClickThrough ([&] { return cache.loadFileAsString().contains ("Brindlex Test Synth"); }, 120s))
            return ::testing::AssertionFailure() << stderrFile.loadFileAsString();
        std::this_thread::sleep_for (1500ms);
        window->keep ("4-scanned");
        showScannedPlugins();
        return ::testing::AssertionSuccess();
    }

    // "Scan for Plugins" clicked and answered "Incremental Scan": screenshot 3.
    ::testing::AssertionResult scanIncrementally()
    {
        panel->scanQueue.scanPlugins();
        const auto incremental = click_through::buttonInShownAlert ("Incremental Scan");
        if (! incremental.found())
            return ::testing::AssertionFailure() << "the scan's question shows no \"Incremental Scan\"";
        std::optional<unsigned long> question;
        for (int attempt = 0; attempt < 4 && ! question; ++attempt)
        {
            window->click (window->onScreen (panel->scanRow.scanButton).getCentre());
            waitForInRealAudioClickThrough ([&] { return (question = findViewableWindow ("Plugin Scan")).has_value(); }, 10s);
        }
        if (! question.has_value())
            return ::testing::AssertionFailure() << "\"Scan for Plugins\" asked nothing";
        if (! click_through::answerShownAlert ("Plugin Scan", incremental, [&] (const juce::Image&) { window->keep ("3-question"); }))
            return ::testing::AssertionFailure() << "the scan's question was not answered";
        return ::testing::AssertionSuccess();
    }

    // The shadow lists what the program's scan found.
    void showScannedPlugins()
    {
        if (const auto xml = juce::parseXML (data.getChildFile ("plugin-cache.xml")))
            panel->knownPluginList.recreateFromXml (*xml);
        panel->refreshPluginChooserLists();
        window->followSize();
    }

    // The program started (again) on this home and environment, its main
    // window shown: screenshot 1.
    ::testing::AssertionResult launch()
    {
        window.reset();
        panel = nullptr;
        // An ended run's window goes with its connection to the X server.
        waitForInRealAudioClickThrough ([] { return ! findViewableWindow ("Brindlex").has_value(); }, 10s);
        program = std::make_unique<AppProcess> (juce::StringArray(), environment, stderrFile);
        if (! program->started())
            return ::testing::AssertionFailure() << "the program did not start";
        const auto id = click_through::settledMainWindow();
        if (! id.has_value())
            return ::testing::AssertionFailure() << "the main window did not appear: " << stderrFile.loadFileAsString();
        window = std::make_unique<RealAudioWindow> (*id);
        window->keep ("1-landing");
        return ::testing::AssertionSuccess();
    }

    // "New Autosample" clicked until the panel's scan row shows (or, for a
    // start that knows its plug-ins and hides the scan row, `watched`):
    // screenshot 2.
    ::testing::AssertionResult openNewAutosample (std::function<juce::Component& (AutosamplerComponent&)> watched = {})
    {
        window->followSize();
        const auto newAutosample = window->onScreen (window->shadow.autosampleButton).getCentre();
        window->shadow.startNewAutosample();
        window->followSize();
        panel = window->panel();
        if (panel == nullptr)
            return ::testing::AssertionFailure() << "the shadow shows no panel";
        const auto scanButton = window->onScreen (watched ? watched (*panel) : panel->scanRow.scanButton);
        auto before = window->capture();
        for (int attempt = 0; attempt < 4 && ! window->changed (scanButton, before); ++attempt)
        {
            window->click (newAutosample);
            waitForInRealAudioClickThrough ([&] { return window->changed (scanButton, before); }, 10s);
        }
        window->keep ("2-new-autosample");
        return ::testing::AssertionSuccess();
    }

    // The chooser's first item starting with `name`: its text typed into the
    // chooser's search, Return takes the row. False when none is listed.
    bool pick (const juce::String& name) { return pick (name, panel->pluginControls.loadButton); }

    // The same, judged by a change where `watched` lies.
    bool pick (const juce::String& name, const juce::Component& watched)
    {
        auto& chooser = panel->pluginControls.layer1Chooser;
        juce::String item;
        for (int i = 0; i < chooser.getNumItems() && item.isEmpty(); ++i)
            if (chooser.getItemText (i).startsWith (name))
                item = chooser.getItemText (i);
        if (item.isEmpty())
            return false;
        const auto loadButton = window->onScreen (watched);
        const auto before = window->capture();
        for (int attempt = 0; attempt < 3 && ! window->changed (loadButton, before); ++attempt)
        {
            window->click (window->onScreen (chooser).getCentre());
            click_through::run ({ "xdotool", "type", "--delay", "60", item });
            std::this_thread::sleep_for (400ms);
            click_through::run ({ "xdotool", "key", "Return" });
            waitForInRealAudioClickThrough ([&] { return window->changed (loadButton, before); }, 15s);
        }
        return true;
    }
};
} // namespace real_audio
