// The real program under openbox on this test's X server, from a settings
// folder nobody has used, with the test plug-ins in its home's ~/.clap and
// ~/.vst3, clicked as a user clicks (xdotool): New Autosample, "Scan for
// Plugins", "Incremental Scan". The scan fills both caches; a second scan
// starts no child; a touched bundle is the only one scanned again; after a
// restart the lists are back and nothing is due. The crash-recovery walks
// scan a plug-in that ends or freezes the program at load, pick it and start
// again. Screenshots of each step are kept in test-artefacts as
// scan-click-through-*.
//
// The program runs as a copy beside a scan program that notes each bundle it
// is started for and then runs the real one: that note is how the test counts
// the children. Where to click comes from an editor in this process sized as
// the program's window: the same layout code places both.
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PluginChooserCallout.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <utime.h>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using editor_test::pump;

bool installedInScanClickThrough (const char* program)
{
    return juce::File ("/usr/bin").getChildFile (program).existsAsFile();
}

void keepInScanClickThrough (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (editor_test::saveTestArtefact (image, "scan-click-through-" + name)) << name;
}

// Waits up to the limit for the condition; true once it holds.
bool waitForInScanClickThrough (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (100ms);
    }
    return condition();
}

void clickInWindowInScanClickThrough (unsigned long window, juce::Point<int> at)
{
    menu_windows::run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
                                              juce::String (at.y), "click", "1" });
}

// Where "Incremental Scan" lies in the scan question, from the same question
// asked here by the shadow editor's scan row; it is closed unanswered.
click_through::AlertButtonSpot incrementalSpot (AutosamplerComponent& panel)
{
    panel.scanQueue.scanPlugins();
    return click_through::buttonInShownAlert ("Incremental Scan");
}

// A copy of the program whose scan program notes each bundle in children.
void installProgram (const juce::File& bin, const juce::File& children)
{
    ASSERT_TRUE (bin.createDirectory());
    const auto program = bin.getChildFile ("Brindlex");
    ASSERT_TRUE (brindlexBinary().copyFileTo (program) && program.setExecutePermission (true));
    const auto scan = bin.getChildFile ("BrindlexPluginScan");
    // Called as: --scan-plugin <bundle> --scan-output <file>.
    ASSERT_TRUE (scan.replaceWithText ("#!/bin/sh\necho \"$2\" >> '" + children.getFullPathName() + "'\nexec '"
                                       + brindlexBinary().getSiblingFile ("BrindlexPluginScan").getFullPathName()
                                       + "' \"$@\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (scan.setExecutePermission (true));
}

juce::StringArray startedChildren (const juce::File& children)
{
    juce::StringArray lines;
    lines.addLines (children.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

// The plug-in stores in the data folder: each file's bytes by its name.
std::map<juce::String, juce::String> pluginStores (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "plugin-*"))
        files[f.getFileName()] = f.loadFileAsString() + "@" + juce::String (f.getLastModificationTime().toMilliseconds());
    return files;
}

juce::String xmllintErrors (const juce::File& file)
{
    juce::ChildProcess lint;
    if (! testing_support::startProgram (lint, juce::StringArray { "xmllint", "--noout", file.getFullPathName() }, juce::ChildProcess::wantStdErr))
        return "xmllint did not start";
    const auto output = lint.readAllProcessOutput();
    lint.waitForProcessToFinish (20000);
    return lint.getExitCode() == 0 ? juce::String() : "xmllint: " + output;
}

// One run of the program copy; killed if it is still there at the end.
class Program
{
public:
    Program (const juce::File& bin, const juce::File& home)
        : stderrFile (home.getChildFile ("stderr.txt")),
          pid (spawnProgram (bin.getChildFile ("Brindlex").getFullPathName(), {},
                             { "HOME=" + home.getFullPathName(),
                               "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                               "DISPLAY=" + testing_support::testDisplay(), "PATH=/usr/bin:/bin",
                               // The test's ALSA configuration, which lists no device: the
                               // program's words on its silent output are the shadow's.
                               "ALSA_CONFIG_PATH=" + juce::SystemStats::getEnvironmentVariable ("ALSA_CONFIG_PATH", {}) },
                             stderrFile))
    {
    }

    ~Program()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    // The main window once it has its size and has stopped moving.
    std::optional<unsigned long> settledWindow() const { return click_through::settledMainWindow(); }

    // Closes the window as a window manager does; the exit status.
    std::optional<int> close (unsigned long window)
    {
        // A repeated request wakes a program whose event was queued unseen.
        for (int attempt = 0; attempt < 30; ++attempt)
        {
            requestWindowClose (window);
            for (int wait = 0; wait < 20; ++wait)
            {
                int status = 0;
                if (waitpid (pid, &status, WNOHANG) == pid)
                {
                    pid = -1;
                    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                }
                std::this_thread::sleep_for (50ms);
            }
        }
        return std::nullopt;
    }

    // The exit status once it ended by itself, or nothing within the limit.
    std::optional<int> waitForExit (std::chrono::milliseconds limit)
    {
        const auto deadline = Clock::now() + limit;
        do
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            std::this_thread::sleep_for (50ms);
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    juce::String errors() const { return stderrFile.loadFileAsString(); }
    pid_t processId() const { return pid; }

private:
    juce::File stderrFile;
    pid_t pid = -1;
};

// The program's main window with the shadow editor laid out as its content.
class ScanClickThroughWindow : public click_through::ShadowedWindow
{
public:
    using ShadowedWindow::ShadowedWindow;

    // Two equal captures in a row: nothing is still being drawn.
    juce::Image settled (const juce::String& name) const
    {
        auto previous = capture();
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            std::this_thread::sleep_for (300ms);
            auto next = capture();
            if (next.isValid() && previous.isValid() && next.getBounds() == previous.getBounds()
                && same (next, previous, next.getBounds()))
                break;
            previous = next;
        }
        keepInScanClickThrough (previous, name);
        return previous;
    }

    static bool same (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        area = area.getIntersection (a.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    AutosamplerComponent* panel() { return dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get()); }

    // New Autosample, clicked again only while the scan row has not shown.
    ::testing::AssertionResult openAutosampler (const juce::String& name)
    {
        followSize();
        const auto before = capture();
        const auto button = onScreen (shadow.autosampleButton).getCentre();
        shadow.startNewAutosample();
        followSize();
        if (panel() == nullptr)
            return ::testing::AssertionFailure() << "the shadow editor has no scan panel";
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            clickInWindowInScanClickThrough (id, button);
            if (waitForInScanClickThrough ([&]
                         {
                             followSize();
                             return ! same (capture(), before, onScreen (panel()->scanRow.scanButton));
                         },
                         10s))
            {
                settled (name);
                return ::testing::AssertionSuccess();
            }
        }
        keepInScanClickThrough (capture(), name + "-no-scan-row");
        return ::testing::AssertionFailure() << "New Autosample did not show the scan row";
    }

    // With instruments already known the scan panel starts collapsed (the
    // shadow, whose own list is empty, is collapsed to match): "Plugin
    // scan..." opens it, clicked again only while the scan row has not shown.
    // The shadow's instrument chooser gets the program's list too, so the
    // row it shares with "Plugin scan..." is as wide.
    ::testing::AssertionResult openCollapsedScanPanel (const juce::String& name, const juce::File& instrumentCache)
    {
        followKnownList (instrumentCache);
        const auto before = capture();
        const auto button = onScreen (panel()->pluginControls.scanAreaButton).getCentre();
        panel()->pluginControls.scanAreaButtonClicked();
        followSize();
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            clickInWindowInScanClickThrough (id, button);
            if (waitForInScanClickThrough ([&]
                         {
                             followSize();
                             return ! same (capture(), before, onScreen (panel()->scanTabs));
                         },
                         15s))
            {
                settled (name);
                return ::testing::AssertionSuccess();
            }
        }
        keepInScanClickThrough (capture(), name + "-no-scan-panel");
        return ::testing::AssertionFailure() << "\"Plugin scan...\" did not open the scan panel";
    }

    // "Scan for Plugins" then "Incremental Scan", each clicked again only
    // while its effect (the question shown, then gone) has not happened.
    ::testing::AssertionResult incrementalScan (const juce::String& name)
    {
        followSize();
        const auto answer = incrementalSpot (*panel());
        if (! answer.found())
            return ::testing::AssertionFailure() << "no Incremental Scan button in the shadow question";
        std::optional<unsigned long> question;
        for (int attempt = 0; attempt < 4 && ! question; ++attempt)
        {
            followSize();
            clickInWindowInScanClickThrough (id, onScreen (panel()->scanRow.scanButton).getCentre());
            waitForInScanClickThrough ([&] { return (question = findViewableWindow ("Plugin Scan")).has_value(); }, 10s);
        }
        if (! question)
        {
            keepInScanClickThrough (capture(), name + "-no-question");
            return ::testing::AssertionFailure() << "\"Scan for Plugins\" asked nothing";
        }
        return click_through::answerShownAlert ("Plugin Scan", answer,
                                                [&] (const juce::Image& question) { keepInScanClickThrough (question, name + "-question"); });
    }

    // The scan-path field as shown: its background (its most common colour)
    // and how many of its pixels stand out from it as text does.
    struct FieldLook
    {
        juce::Colour background;
        int textPixels = 0;
    };

    FieldLook scanPathField (const juce::Image& image)
    {
        followSize();
        const auto area = onScreen (panel()->scanRow.scanPathsEditor).reduced (4).getIntersection (image.getBounds());
        std::map<juce::uint32, int> counts;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];
        FieldLook look;
        if (counts.empty())
            return look;
        look.background = juce::Colour (std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b)
                                                          { return a.second < b.second; })->first);
        for (const auto& [argb, count] : counts)
            if (click_through::colourDistance (juce::Colour (argb), look.background) > 300)
                look.textPixels += count;
        return look;
    }

    // Clicks the header's theme switch (its moon half for dark, its sun half
    // for light) until the scan-path field takes that theme's background.
    ::testing::AssertionResult switchTheme (bool dark, const juce::String& name)
    {
        const auto isDark = [] (juce::Colour c) { return c.getPerceivedBrightness() < 0.5f; };
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            followSize();
            const auto toggle = onScreen (shadow.themeToggleButton);
            clickInWindowInScanClickThrough (id, { dark ? toggle.getRight() - toggle.getWidth() / 4 : toggle.getX() + toggle.getWidth() / 4,
                                 toggle.getCentreY() });
            if (waitForInScanClickThrough ([&] { return isDark (scanPathField (capture()).background) == dark; }, 10s))
            {
                shadow.themeToggleButton.onToggle (dark);
                settled (name);
                return ::testing::AssertionSuccess();
            }
        }
        keepInScanClickThrough (capture(), name + "-not-switched");
        return ::testing::AssertionFailure() << "the theme switch did not turn the scan row " << (dark ? "dark" : "light");
    }

    // The shadow editor's drawing of the area with the scan row showing status.
    juce::Image shadowDrawing (juce::Rectangle<int> areaOnScreen, const juce::String& status)
    {
        followSize();
        panel()->scanner.statusText = status;
        panel()->scanRow.refresh();
        pump (20);
        return shadow.createComponentSnapshot (areaOnScreen.translated (0, -top), true, 1.0f);
    }

    // The shadow holds the program's instrument list (and, when given, its
    // stability store) and, as the program does with a list, starts with
    // the scan panel collapsed.
    void followKnownList (const juce::File& instrumentCache, const juce::File& stabilityStore = {}, bool collapse = true)
    {
        auto& shadowPanel = *panel();
        if (const auto xml = juce::parseXML (instrumentCache))
            shadowPanel.knownPluginList.recreateFromXml (*xml);
        if (stabilityStore.existsAsFile())
        {
            EXPECT_TRUE (stabilityStore.copyFileTo (shadowPanel.stores.stability.file()));
            shadowPanel.stores.stability.loadPluginStabilityStore();
        }
        shadowPanel.refreshPluginChooserLists();
        if (collapse && shadowPanel.pluginControls.pluginScanSectionVisible)
            shadowPanel.pluginControls.collapseScanPanelClicked();
        followSize();
    }

    // A control looks in the capture as it draws in the shadow: its text,
    // its enabled state and its colours.
    bool shownInShadow (const juce::Component& control) const
    {
        for (auto* c = &control; c != nullptr && c != &shadow; c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        return ! control.getBounds().isEmpty();
    }

    ::testing::AssertionResult looksAsInShadow (const juce::Image& shown, juce::Component& control, const juce::String& what)
    {
        const auto area = onScreen (control).getIntersection (shown.getBounds());
        if (area.isEmpty() || ! shownInShadow (control))
            return ::testing::AssertionFailure() << what << " is not shown in the shadow";
        const auto drawn = shadow.createComponentSnapshot (area.translated (0, -top), true, 1.0f);
        const auto differing = click_through::differingPixels (shown, area, drawn);
        if (differing < 25)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << ": " << differing << " pixels of " << area.toString() << " differ";
    }

    // The status line shows `expected`: nearer to it than to an empty line or
    // to the same text naming another plug-in.
    void expectStatusLine (const juce::Image& shown, const juce::String& expected, const juce::String& step)
    {
        const auto area = onScreen (panel()->options.statusLabel).getIntersection (shown.getBounds());
        ASSERT_FALSE (area.isEmpty()) << step;
        const auto withText = click_through::differingPixels (shown, area, statusLineDrawing (area, expected));
        const auto withoutText = click_through::differingPixels (shown, area, statusLineDrawing (area, {}));
        const auto otherText = click_through::differingPixels (shown, area, statusLineDrawing (area, expected + " Another"));
        EXPECT_GT (withoutText, 100) << step << ": the status line is empty";
        EXPECT_LT (withText * 10, withoutText) << step << ": the status line does not show \"" << expected << "\"";
        EXPECT_LT (withText * 3, otherText) << step << ": the status line shows more than \"" << expected << "\"";
        panel()->showStatus (expected);
    }

    // The path line and the plug-in row's buttons read as the shadow, in the
    // state the step expects, shows them.
    void expectPluginRowReads (const juce::Image& shown, const juce::String& pathText, const juce::String& step)
    {
        auto& shadowPanel = *panel();
        shadowPanel.updatePluginPathStatusLabel();
        EXPECT_EQ (shadowPanel.options.pluginPathStatusLabel.getText(), pathText) << step;
        pump (20);
        EXPECT_TRUE (looksAsInShadow (shown, shadowPanel.options.pluginPathStatusLabel, step + ": the path line"));
        auto& controls = shadowPanel.pluginControls;
        auto& layers = shadowPanel.pluginLayers;
        for (auto* button : { &controls.loadButton, &layers.layer1ShowUiButton, &controls.scanAreaButton,
                              &shadowPanel.options.startAutosamplingButton, &layers.layer2LoadButton, &layers.layer2ShowUiButton })
        {
            if (shownInShadow (*button))
            {
                EXPECT_TRUE (looksAsInShadow (shown, *button, step + ": \"" + button->getButtonText() + "\""
                                                                   + (button->isEnabled() ? " (enabled)" : " (disabled)")));
            }
        }
    }

    // The same with the panel's status line showing status.
    juce::Image statusLineDrawing (juce::Rectangle<int> areaOnScreen, const juce::String& status)
    {
        followSize();
        panel()->showStatus (status);
        pump (20);
        return shadow.createComponentSnapshot (areaOnScreen.translated (0, -top), true, 1.0f);
    }
};

// The scan-path field reads on its background: many pixels of text stand out.
void expectReadableField (const ScanClickThroughWindow::FieldLook& look, const juce::String& step)
{
    EXPECT_GE (look.textPixels, 150) << step << ": the scan-path field's text does not stand out from its background "
                                     << look.background.toDisplayString (false) << " (test-artefacts scan-click-through-*)";
}

// Waits until the stores have been written and stay as they are.
std::map<juce::String, juce::String> settledStores (const juce::File& folder,
                                                    const std::function<bool (const std::map<juce::String, juce::String>&)>& done)
{
    std::map<juce::String, juce::String> last;
    for (int attempt = 0; attempt < 240; ++attempt)
    {
        auto now = pluginStores (folder);
        if (done (now) && now == last)
            return now;
        last = std::move (now);
        std::this_thread::sleep_for (500ms);
    }
    return {};
}

// The privacy question answered, the first-start size of a 1600 x 1000 area.
::testing::AssertionResult prepareSettingsInScanClickThrough (const juce::File& data)
{
    if (data.createDirectory()
        && data.getChildFile ("Brindlex.settings")
               .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                 "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                                 "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n"
                                 "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n"
                                 "</PROPERTIES>\n"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot write the settings in " << data.getFullPathName();
}
} // namespace

TEST (ScanClickThrough, ScansOnlyWhatChangedAndTheListsSurviveARestart)
{
    ASSERT_TRUE (installedInScanClickThrough ("openbox") && installedInScanClickThrough ("xdotool") && installedInScanClickThrough ("xmllint"))
        << "scripts/install-deps.sh installs openbox, xdotool and xmllint";

    auto home = testing_support::makeTempFolder ("scan-click-through");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto data = home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (prepareSettingsInScanClickThrough (data));
    juce::File clap, vst3;
    ASSERT_TRUE (click_through::installTestPlugins (home, clap, vst3));
    const auto bin = home.getChildFile ("bin");
    const auto children = home.getChildFile ("children.txt");
    installProgram (bin, children);
    if (HasFatalFailure())
        return;
    const auto instrumentCache = data.getChildFile ("plugin-cache.xml");
    const auto fxCache = data.getChildFile ("plugin-fx-cache.xml");
    const auto cachesWritten = [&] (const std::map<juce::String, juce::String>& stores)
    { return stores.count (instrumentCache.getFileName()) > 0 && stores.count (fxCache.getFileName()) > 0; };

    std::map<juce::String, juce::String> afterTouch;
    {
        Program program (bin, home);
        const auto id = program.settledWindow();
        ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << program.errors();
        ScanClickThroughWindow window (*id);
        window.settled ("1-landing");

        // 1. New Autosample, the scan row, an incremental scan.
        ASSERT_TRUE (window.openAutosampler ("2-scan-row"));
        const auto lightField = window.scanPathField (window.settled ("2-scan-row"));
        EXPECT_GT (lightField.background.getPerceivedBrightness(), 0.5f) << "the program did not start light";
        expectReadableField (lightField, "light theme");
        ASSERT_TRUE (window.incrementalScan ("3-first-scan"));

        // 2. Both bundles scanned, each once; both caches written and well formed.
        const auto first = settledStores (data, [&] (const auto& stores)
                                          { return cachesWritten (stores); });
        window.settled ("4-summary");
        ASSERT_FALSE (first.empty()) << "the scan wrote no caches";
        auto started = startedChildren (children);
        started.sort (false);
        ASSERT_EQ (started, juce::StringArray (clap.getFullPathName(), vst3.getFullPathName()))
            << program.errors() << data.getChildFile ("plugin-scan-failures.txt").loadFileAsString()
            << data.getChildFile ("plugin-stability.xml").loadFileAsString() << [&]
               {
                   juce::String logs;
                   for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*.log"))
                       logs << f.getFullPathName() << ":\n" << f.loadFileAsString() << "\n";
                   return logs;
               }();
        for (const auto& cache : { instrumentCache, fxCache })
        {
            EXPECT_EQ (xmllintErrors (cache), "") << cache.getFullPathName();
            EXPECT_TRUE (cache.loadFileAsString().contains ("BrindlexTest")) << cache.getFullPathName();
        }

        // 3. Nothing new: the question is answered and no child starts, no store changes.
        ASSERT_TRUE (window.incrementalScan ("5-second-scan"));
        // The scan starts its first child while answering: the absence is
        // judged once the screen has settled after the answer.
        std::this_thread::sleep_for (2s);
        window.settled ("6-nothing-new");
        EXPECT_EQ (startedChildren (children).size(), 2) << startedChildren (children).joinIntoString (", ");
        EXPECT_EQ (pluginStores (data), first) << "a scan with nothing new rewrote a plug-in store";

        // A touched bundle is the only one scanned again.
        const auto later = (clap.getLastModificationTime().toMilliseconds() / 1000) + 7;
        const struct utimbuf times { (time_t) later, (time_t) later };
        ASSERT_EQ (utime (clap.getFullPathName().toRawUTF8(), &times), 0);
        ASSERT_TRUE (window.incrementalScan ("7-touched-scan"));
        afterTouch = settledStores (data, [&] (const auto& stores)
                                    { return startedChildren (children).size() >= 3 && stores != first && cachesWritten (stores); });
        window.settled ("8-touched-summary");
        ASSERT_FALSE (afterTouch.empty()) << "the touched bundle was not scanned again";
        EXPECT_EQ (startedChildren (children), juce::StringArray (startedChildren (children)[0], startedChildren (children)[1],
                                                                   clap.getFullPathName()));
        for (const auto& cache : { instrumentCache, fxCache })
            EXPECT_EQ (xmllintErrors (cache), "") << cache.getFullPathName();

        EXPECT_EQ (program.close (*id), std::optional<int> (0)) << program.errors();
    }

    // 4. A restart: the lists are back, so an incremental scan finds nothing due.
    const auto cachesBefore = instrumentCache.loadFileAsString() + fxCache.loadFileAsString();
    {
        Program program (bin, home);
        const auto id = program.settledWindow();
        ASSERT_TRUE (id.has_value()) << "the main window did not appear after the restart: " << program.errors();
        ScanClickThroughWindow window (*id);
        ASSERT_TRUE (window.openAutosampler ("9-restarted-scan-row"));
        EXPECT_EQ (startedChildren (children).size(), 3) << "the restart scanned";
        ASSERT_TRUE (window.openCollapsedScanPanel ("9b-restarted-scan-panel", instrumentCache));
        ASSERT_TRUE (window.incrementalScan ("10-restarted-scan"));
        std::this_thread::sleep_for (2s);
        window.settled ("11-restarted-nothing-new");
        EXPECT_EQ (startedChildren (children).size(), 3) << "after a restart the lists were gone and a scan ran: "
                                                        << startedChildren (children).joinIntoString (", ");
        EXPECT_EQ (instrumentCache.loadFileAsString() + fxCache.loadFileAsString(), cachesBefore);

        // The scan-path field follows the theme both ways.
        ASSERT_TRUE (window.switchTheme (true, "12-dark-theme"));
        expectReadableField (window.scanPathField (window.settled ("12-dark-theme")), "switched to dark");
        ASSERT_TRUE (window.switchTheme (false, "13-light-theme-again"));
        expectReadableField (window.scanPathField (window.settled ("13-light-theme-again")), "switched back to light");
        darkThemeEnabled = false;
        EXPECT_EQ (program.close (*id), std::optional<int> (0)) << program.errors();
    }
}

// A plug-in whose load was under way when the program last died: the next
// start marks it "warn" in the stability store, and the panel's status line
// says so in the real window, exactly as the panel draws that text.
TEST (ScanClickThrough, ACrashMarkerShowsItsRecoveryInTheStatusLineAndMarksThePluginWarn)
{
    ASSERT_TRUE (installedInScanClickThrough ("openbox") && installedInScanClickThrough ("xdotool")) << "scripts/install-deps.sh installs openbox and xdotool";

    auto home = testing_support::makeTempFolder ("scan-crash-marker");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto data = home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (prepareSettingsInScanClickThrough (data));
    const auto crashed = home.getChildFile (".clap/Crashed.clap");
    ASSERT_TRUE (crashed.getParentDirectory().createDirectory() && crashed.replaceWithText ("not a real plug-in"));
    const auto marker = data.getChildFile ("plugin-runtime-state.txt");
    ASSERT_TRUE (marker.replaceWithText (crashed.getFullPathName()));
    const juce::String expected ("Recovered from previous plugin crash: Crashed.clap. Marked as warn.");

    Program program (brindlexBinary().getParentDirectory(), home);
    const auto id = program.settledWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << program.errors();
    ScanClickThroughWindow window (*id);
    ASSERT_TRUE (window.openAutosampler ("crash-marker-1-status-line"));
    const auto shown = window.settled ("crash-marker-1-status-line");

    window.expectStatusLine (shown, expected, "crash-marker-1-status-line");
    const auto area = window.onScreen (window.panel()->options.statusLabel).getIntersection (shown.getBounds());
    EXPECT_LT (click_through::differingPixels (shown, area, window.statusLineDrawing (area, expected)) * 3,
               click_through::differingPixels (shown, area, window.statusLineDrawing (area, expected.replace ("Crashed", "Another"))))
        << "the status line names another plug-in";

    EXPECT_EQ (program.close (*id), std::optional<int> (0)) << program.errors();
    EXPECT_FALSE (marker.exists()) << "the crash marker stayed";
    const auto stability = juce::parseXML (data.getChildFile ("plugin-stability.xml"));
    ASSERT_NE (stability, nullptr);
    bool warned = false;
    for (const auto* entry : stability->getChildIterator())
        warned = warned || (entry->getStringAttribute ("key") == crashed.getFullPathName()
                            && entry->getStringAttribute ("state") == "warn"
                            && entry->getStringAttribute ("reason") == "recovered-after-previous-host-crash");
    EXPECT_TRUE (warned) << data.getChildFile ("plugin-stability.xml").loadFileAsString();
}

namespace
{
void xdotoolInScanClickThrough (const juce::StringArray& arguments)
{
    menu_windows::run ("/usr/bin/xdotool", arguments);
}

// The call-out a layer's chooser (0 or 1) opens in the shadow panel, with
// `search` typed: its rows and its drawing over the shadow. The shadow holds
// the box itself, in place of JUCE's asynchronous box, which closes itself
// while the test process is not the active application (the program's
// window holds the focus).
struct ShadowCallout
{
    juce::StringArray rows;
    juce::Rectangle<int> area; // the list, on the screen
    juce::Image drawn;
};

ShadowCallout shadowCallout (ScanClickThroughWindow& window, int layer, const juce::String& search)
{
    ShadowCallout result;
    window.followSize();
    auto placed = window.panel()->instrumentChooserCallout (layer);
    if (placed.content == nullptr)
        return result;
    juce::CallOutBox box (*placed.content, placed.target, placed.host);
    box.setLookAndFeel (&PluginChooserCalloutLookAndFeel::shared());
    auto& callout = *placed.content;
    callout.searchField.setText (search, true);
    pump (40);
    for (const auto& entry : callout.getVisibleEntries())
        result.rows.add (entry.text);
    const auto windowArea = juce::Rectangle<int> (window.shadow.getWidth(), window.shadow.getHeight() + window.top);
    result.area = window.onScreen (callout.list).getIntersection (windowArea);
    result.drawn = window.shadow.createComponentSnapshot (result.area.translated (0, -window.top), true, 1.0f);
    box.setLookAndFeel (nullptr);
    return result;
}

// A layer's chooser clicked in the program, again while no call-out shows
// where the shadow's opens, and `search` typed into it. Unless a row was
// picked, the call-out is closed again (Escape) when the value goes,
// whichever way the step ends.
class ProgramCallout
{
public:
    ProgramCallout (ScanClickThroughWindow& w, int layer, const juce::String& search, juce::Rectangle<int> listArea,
                    const juce::String& name)
        : window (w), area (listArea)
    {
        auto& panel = *window.panel();
        auto& chooser = layer == 0 ? panel.pluginControls.layer1Chooser : panel.pluginLayers.layer2Chooser;
        window.followSize();
        before = window.capture();
        for (int attempt = 0; attempt < 3 && ! shown; ++attempt)
        {
            clickInWindowInScanClickThrough (window.id, window.onScreen (chooser).getCentre());
            shown = waitForInScanClickThrough ([&] { return click_through::changedPixels (window.capture(), before, area) > 40; }, 10s);
        }
        if (shown)
        {
            // The call-out takes keys once its search field has the focus.
            window.settled (name + "-opened");
            xdotoolInScanClickThrough ({ "type", "--delay", "60", search });
        }
    }

    ~ProgramCallout()
    {
        if (! shown)
            return;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            xdotoolInScanClickThrough ({ "key", "Escape" });
            if (waitForInScanClickThrough ([&] { return click_through::changedPixels (window.capture(), before, area) < 40; }, 5s))
                return;
        }
        ADD_FAILURE() << "the program's call-out stayed open";
    }

    // Return: the call-out takes its first row and closes.
    void pick()
    {
        xdotoolInScanClickThrough ({ "key", "Return" });
        shown = false;
    }

    bool shown = false;

private:
    ScanClickThroughWindow& window;
    juce::Rectangle<int> area;
    juce::Image before;
};

// The first row of the call-out a layer's chooser opens in the program, with
// `search` typed, picked (Return); the call-out found where the shadow's opens.
::testing::AssertionResult pickInProgramCallout (ScanClickThroughWindow& window, int layer, const juce::String& search,
                                                 const juce::String& name)
{
    const auto area = shadowCallout (window, layer, search).area;
    if (area.isEmpty())
        return ::testing::AssertionFailure() << name << ": the shadow opened no call-out";
    ProgramCallout callout (window, layer, search, area, name);
    if (! callout.shown)
        return ::testing::AssertionFailure() << name << ": the program opened no call-out";
    window.settled (name);
    callout.pick();
    return ::testing::AssertionSuccess();
}

// A layer's chooser (0 or 1) clicked in the program and `search` typed into
// the call-out it opens; the shadow opens the same call-out over its own
// lists. The program's rows read as the shadow's, tagged as the shadow's
// stores tag them, and clearly not as the same rows untagged. The call-out
// is closed again (Escape) in the program.
void expectCalloutRows (ScanClickThroughWindow& window, int layer, const juce::String& search,
                        const juce::StringArray& expectedRows, const juce::String& name)
{
    auto& shadowPanel = *window.panel();
    const auto tagged = shadowCallout (window, layer, search);
    shadowPanel.stores.stability.pluginStabilityStates.clear();
    shadowPanel.refreshPluginChooserLists();
    const auto untagged = shadowCallout (window, layer, search);
    shadowPanel.stores.stability.loadPluginStabilityStore();
    shadowPanel.refreshPluginChooserLists();
    EXPECT_EQ (tagged.rows, expectedRows) << name << ": the shadow's rows over the program's stores";
    ASSERT_FALSE (tagged.area.isEmpty()) << name << ": the shadow opened no call-out";

    const ProgramCallout program (window, layer, search, tagged.area, name);
    ASSERT_TRUE (program.shown) << name << ": the program opened no call-out";
    // The typed search has reached the rows once they read as the shadow's.
    waitForInScanClickThrough ([&] { return click_through::differingPixels (window.capture(), tagged.area, tagged.drawn) < 40; }, 10s);
    const auto shown = window.settled (name);
    const auto asTagged = click_through::differingPixels (shown, tagged.area, tagged.drawn);
    const auto asUntagged = click_through::differingPixels (shown, tagged.area, untagged.drawn);
    EXPECT_LT (asTagged, 40) << name << ": the call-out's rows do not read " << expectedRows.joinIntoString (" | ");
    EXPECT_GT (asUntagged, asTagged * 3 + 20) << name << ": the call-out's rows read as untagged as tagged";
}

// A panel control clicked in the shadow, then in the program until the
// window shows a change where `judged` lies in the shadow afterwards.
::testing::AssertionResult clickInBoth (ScanClickThroughWindow& window, juce::Button& control,
                                        const std::function<juce::Rectangle<int>()>& judged, const juce::String& name)
{
    window.followSize();
    const auto spot = window.onScreen (control).getCentre();
    control.triggerClick();
    pump (60);
    window.followSize();
    const auto before = window.capture();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        clickInWindowInScanClickThrough (window.id, spot);
        if (waitForInScanClickThrough ([&] { return ! ScanClickThroughWindow::same (window.capture(), before, judged()); }, 8s))
        {
            window.settled (name);
            return ::testing::AssertionSuccess();
        }
    }
    window.settled (name + "-unchanged");
    return ::testing::AssertionFailure() << name << ": the window did not change";
}
} // namespace

// A plug-in that ends the program at load, and one that freezes it there
// (the program then killed), each from a settings folder nobody has used:
// New Autosample, a scan of the folders holding it and the VST3 synth, the
// plug-in picked in the instrument chooser's call-out. The next start says
// "Recovered from previous plugin crash: <file>. Marked as warn." in the
// status line with the scan area closed, and both instrument choosers' call-
// outs list the plug-in tagged "[warn]" (the VST3 synth untagged). After
// each step the status line, the path line and the plug-in row's buttons
// read as the shadow shows them in the state expected. Screenshots are kept
// as scan-click-through-recovery-*.
TEST (ScanClickThrough, APluginThatEndedOrFrozeTheProgramIsTaggedWarnAfterTheRestart)
{
    ASSERT_TRUE (installedInScanClickThrough ("openbox") && installedInScanClickThrough ("xdotool")) << "scripts/install-deps.sh installs openbox and xdotool";

    struct Case
    {
        const char* label;
        const char* fault;
        bool freezes;
    };
    for (const auto& c : { Case { "exits", "exit@create", false }, Case { "freezes", "hang@create", true } })
    {
        SCOPED_TRACE (c.label);
        const juce::String step ("recovery-" + juce::String (c.label));
        auto home = testing_support::makeTempFolder ("scan-crash-" + juce::String (c.label));
        testing_support::WindowManager windowManager;
        ASSERT_TRUE (windowManager.running());
        const auto data = home.getChildFile (".config/Brindlex");
        ASSERT_TRUE (prepareSettingsInScanClickThrough (data));
        // The plug-in misbehaves when the program makes an instance, which a
        // scan does not: the scan lists it as any other.
        const auto faulty = home.getChildFile (".clap/BrindlexFaulty.clap");
        ASSERT_TRUE (faulty.getParentDirectory().createDirectory() && juce::File (BRINDLEX_TEST_CLAP).copyFileTo (faulty)
                     && faulty.getSiblingFile ("BrindlexFaulty.clap.fault").replaceWithText (juce::String (c.fault) + "\n", false, false, "\n"));
        const auto vst3 = home.getChildFile (".vst3/BrindlexTestVst3.vst3");
        ASSERT_TRUE (vst3.getParentDirectory().createDirectory() && juce::File (BRINDLEX_TEST_VST3).copyDirectoryTo (vst3));
        const auto instrumentCache = data.getChildFile ("plugin-cache.xml");
        const auto stabilityStore = data.getChildFile ("plugin-stability.xml");
        const auto marker = data.getChildFile ("plugin-runtime-state.txt");
        const auto bin = brindlexBinary().getParentDirectory();

        {
            Program program (bin, home);
            const auto id = program.settledWindow();
            ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << program.errors();
            ScanClickThroughWindow window (*id);
            ASSERT_TRUE (window.openAutosampler (step + "-1-scan-row"));
            ASSERT_TRUE (window.incrementalScan (step + "-2-scan"));
            ASSERT_TRUE (waitForInScanClickThrough ([&]
                                                    {
                                                        const auto listed = instrumentCache.loadFileAsString();
                                                        return listed.contains ("BrindlexFaulty") && listed.contains ("Brindlex Test VST3 Synth");
                                                    },
                                                    90s))
                << instrumentCache.loadFileAsString() << program.errors();
            std::this_thread::sleep_for (2s);

            // Scanned: nothing loaded, nothing chosen, so nothing to load.
            window.followKnownList (instrumentCache, stabilityStore, false);
            auto shown = window.settled (step + "-3-scanned");
            EXPECT_TRUE (window.looksAsInShadow (shown, window.panel()->options.statusLabel, step + "-3: the status line"));
            window.expectPluginRowReads (shown, "Path: No Plugin", step + "-3");

            // The faulty plug-in picked: the program ends, or stops answering,
            // while it makes the instance; its marker names the plug-in.
            ASSERT_TRUE (pickInProgramCallout (window, 0, "Brindlex Test Synth", step + "-4-pick-callout"));
            if (c.freezes)
            {
                EXPECT_TRUE (waitForInScanClickThrough ([&] { return marker.loadFileAsString() == faulty.getFullPathName(); }, 20s));
                EXPECT_FALSE (program.waitForExit (8s).has_value()) << "the frozen program ended by itself";
                keepInScanClickThrough (editor_test::captureX11WindowImage (*id), step + "-5-frozen");
                // The program is killed when it goes out of scope.
            }
            else
            {
                EXPECT_EQ (program.waitForExit (30s), std::optional<int> (0)) << "the program did not end at the load: " << program.errors();
            }
            EXPECT_EQ (marker.loadFileAsString(), faulty.getFullPathName());
        }

        // The restart: the recovery in the status line, the scan area closed.
        const juce::String recovered ("Recovered from previous plugin crash: BrindlexFaulty.clap. Marked as warn.");
        Program program (bin, home);
        const auto id = program.settledWindow();
        ASSERT_TRUE (id.has_value()) << "the main window did not appear after the restart: " << program.errors();
        ScanClickThroughWindow window (*id);
        ASSERT_TRUE (window.openAutosampler (step + "-6-restarted"));
        ASSERT_TRUE (waitForInScanClickThrough ([&] { return ! marker.exists(); }, 10s)) << "the marker stayed";
        window.followKnownList (instrumentCache, stabilityStore);
        auto shown = window.settled (step + "-6-restarted");
        window.expectStatusLine (shown, recovered, step + "-6");
        EXPECT_EQ (window.panel()->pluginControls.scanAreaButton.getButtonText(), "Plugin scan...");
        window.expectPluginRowReads (shown, "Path: No Plugin", step + "-6");
        EXPECT_TRUE (stabilityStore.loadFileAsString().contains ("recovered-after-previous-host-crash")) << stabilityStore.loadFileAsString();

        // Layer 1's call-out lists it tagged, the VST3 synth not.
        const juce::StringArray rows { "Brindlex Test Synth (CLAP) [warn]", "Brindlex Test VST3 Synth (VST3)" };
        expectCalloutRows (window, 0, "Brindlex", rows, step + "-7-layer1-callout");
        shown = window.settled (step + "-8-callout-closed");
        window.expectStatusLine (shown, recovered, step + "-8");
        window.expectPluginRowReads (shown, "Path: No Plugin", step + "-8");

        // Expert, the VST3 synth loaded in layer 1 (in the shadow too) and
        // "Second Layer": layer 2's call-out lists the plug-in tagged too.
        auto& shadowPanel = *window.panel();
        juce::Button& expert = shadowPanel.header.expertButton.isVisible() ? static_cast<juce::Button&> (shadowPanel.header.expertButton)
                                                                          : window.shadow.expertModeButton;
        ASSERT_TRUE (clickInBoth (window, expert, [&] { return window.onScreen (shadowPanel); }, step + "-9-expert"));
        auto& layer1 = shadowPanel.pluginControls.layer1Chooser;
        ASSERT_TRUE (pickInProgramCallout (window, 0, "VST3 Synth", step + "-9-pick-callout"));
        for (int i = 0; i < layer1.getNumItems(); ++i)
            if (layer1.getItemText (i).startsWith ("Brindlex Test VST3 Synth"))
                layer1.setSelectedId (layer1.getItemId (i), juce::sendNotificationSync);
        const auto programEditor = [&] { return findViewableWindowOf (program.processId(), "Plugin UI"); };
        EXPECT_TRUE (waitForInScanClickThrough ([&] { return programEditor().has_value(); }, 30s)) << "the VST3 synth showed no editor";
        pump (200);
        shadowPanel.editorWindows.deletePluginEditorWindow();
        for (int attempt = 0; attempt < 10 && programEditor(); ++attempt)
        {
            requestWindowClose (*programEditor());
            std::this_thread::sleep_for (500ms);
        }
        shown = window.settled (step + "-10-vst3-loaded");
        EXPECT_TRUE (window.looksAsInShadow (shown, shadowPanel.options.statusLabel, step + "-10: the status line"));
        window.expectPluginRowReads (shown, shadowPanel.options.pluginPathStatusLabel.getText(), step + "-10");
        EXPECT_TRUE (shadowPanel.options.pluginPathStatusLabel.getText().startsWith ("Path: ")
                     && shadowPanel.options.pluginPathStatusLabel.getText() != "Path: No Plugin")
            << shadowPanel.options.pluginPathStatusLabel.getText();
        ASSERT_TRUE (clickInBoth (window, shadowPanel.pluginLayers.secondLayerToggle,
                                  [&] { return window.onScreen (shadowPanel.pluginLayers.layer2Chooser); }, step + "-11-second-layer"));
        shown = window.settled (step + "-11-second-layer");
        EXPECT_TRUE (window.looksAsInShadow (shown, shadowPanel.options.statusLabel, step + "-11: the status line"));
        window.expectPluginRowReads (shown, shadowPanel.options.pluginPathStatusLabel.getText(), step + "-11");
        expectCalloutRows (window, 1, "Brindlex", rows, step + "-12-layer2-callout");

        EXPECT_EQ (program.close (*id), std::optional<int> (0)) << program.errors();
    }
}
