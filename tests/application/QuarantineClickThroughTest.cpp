// The real program under openbox, from the landing screen with the test
// plug-ins in a fresh home, clicked as a user clicks (xdotool): New
// Autosample, Expert, an incremental scan, "Hide Plugins" answered "Both", the
// VST3 effect and the CLAP synth moved to the quarantine, the effect restored
// from the Quarantine window, and a restart. The CLAP bundle's plug-ins stay
// out of the instrument cache, and the effect catalog built from the same
// files offers the VST3 effect but no CLAP effect. Screenshots of each step are
// kept in test-artefacts as quarantine-click-through-*.png.
//
// Where to click comes from the same components built in this process: a
// shadow editor sized as the program's window, and the same boxes, dialog and
// window opened here over the same lists.
#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "support/ScreenCapture.h"

#include "autosampler/panel/PluginQuarantineControls.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace
{
using namespace click_through;
using namespace launch_support;
using namespace std::chrono_literals;
using editor_test::pump;

void saveArtefact (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "quarantine-click-through-" + name)) << name;
}

// The whole screen: the main window with any dialog over it.
void keepScreen (const juce::String& name)
{
    std::this_thread::sleep_for (600ms);
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto root = DefaultRootWindow (display);
    XCloseDisplay (display);
    saveArtefact (editor_test::captureX11WindowImage ((unsigned long) root), name);
}

// Visible windows with exactly this title, newest last.
juce::StringArray windowsNamed (const juce::String& title)
{
    return juce::StringArray::fromLines (run ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }));
}

int windowWidth (const juce::String& id)
{
    for (const auto& line : juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", id })))
        if (line.startsWith ("WIDTH="))
            return line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    return 0;
}

// A window of this title at least this wide, waited for.
std::optional<juce::String> waitForWindow (const juce::String& title, int minimumWidth = 0, int quarterSeconds = 60)
{
    for (int attempt = 0; attempt < quarterSeconds; ++attempt)
    {
        for (const auto& id : windowsNamed (title))
            if (id.isNotEmpty() && windowWidth (id) >= minimumWidth)
                return id;
        std::this_thread::sleep_for (250ms);
    }
    return std::nullopt;
}

void clickInWindowInQuarantineClickThrough (const juce::String& id, juce::Point<int> at)
{
    run ({ "xdotool", "mousemove", "--window", id, juce::String (at.x), juce::String (at.y), "click", "1" });
    std::this_thread::sleep_for (400ms);
}

// Clicks until the condition holds (a busy machine or a focus hand-over can
// drop a click); false when it never did.
bool clickUntil (const std::function<void()>& click, const std::function<bool()>& done, int attempts = 5, int waitQuarters = 20)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        click();
        for (int wait = 0; wait < waitQuarters; ++wait)
        {
            if (done())
                return true;
            std::this_thread::sleep_for (250ms);
        }
    }
    return done();
}

bool waitForInQuarantineClickThrough (const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (done())
            return true;
        std::this_thread::sleep_for (250ms);
    }
    return done();
}


juce::Array<juce::PluginDescription> listFromCache (const juce::File& file)
{
    juce::KnownPluginList list;
    loadPluginListCache (file, list);
    return list.getTypes();
}

// Where the Hide plugins dialog's check boxes and "Move to quarantine" lie in
// its window, and "Move" in the question, for these lists in "Both" mode.
struct HideDialogSpots
{
    std::map<juce::String, juce::Point<int>> boxes; // by the box's text
    juce::Point<int> move;
    AlertButtonSpot confirm;
};

HideDialogSpots hideDialogSpots (const juce::Array<juce::PluginDescription>& instruments, const juce::Array<juce::PluginDescription>& fx,
                                 const juce::StringArray& ticked)
{
    HideDialogSpots spots;
    launchHidePluginsDialog (nullptr, std::make_unique<HidePluginsDialogContent> (instruments, fx, 2, nullptr, nullptr));
    pump (100);
    auto* window = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    if (window == nullptr)
        return spots;
    auto* content = dynamic_cast<HidePluginsDialogContent*> (window->getContentComponent());
    for (auto* box : content->listPanel->toggles)
    {
        spots.boxes[box->getButtonText()] = window->getLocalPoint (box, box->getLocalBounds().getCentre());
        box->setToggleState (ticked.contains (box->getButtonText()), juce::dontSendNotification);
    }
    spots.move = window->getLocalPoint (&content->moveButton, content->moveButton.getLocalBounds().getCentre());
    content->moveButton.triggerClick();
    pump (100);
    spots.confirm = buttonInShownAlert ("Move");
    window->exitModalState (0);
    pump (100);
    return spots;
}

// Where a row and "Restore Selected" lie in the Quarantine window (its
// title bar is the window manager's, outside the window), from the window's
// content laid out here at the size the program's window has on the screen:
// on a busy machine the window manager can leave that window at another size
// than the one asked for, and a copy shown here can come out resized too.
struct QuarantineWindowSpots
{
    juce::Point<int> row, restore;
};

QuarantineWindowSpots quarantineWindowSpots (const juce::StringArray& entries, int row, juce::Point<int> size)
{
    QuarantineListContent::Callbacks callbacks;
    callbacks.entries = [entries] { return entries; };
    QuarantineListContent content (callbacks);
    content.setSize (size.x, size.y);
    QuarantineWindowSpots spots;
    spots.row = content.getLocalPoint (&content.list, content.list.getRowPosition (row, true).getCentre());
    spots.restore = content.getLocalPoint (&content.restoreButton, content.restoreButton.getLocalBounds().getCentre());
    return spots;
}

juce::StringArray pluginsOfBundle (const juce::Array<juce::PluginDescription>& list, const juce::String& bundle)
{
    juce::StringArray names;
    for (const auto& d : list)
        if (d.fileOrIdentifier.containsIgnoreCase (bundle))
            names.add (d.name);
    return names;
}
} // namespace

TEST (QuarantineClickThrough, HidesTwoPluginsRestoresTheEffectAndKeepsTheBundleOutAfterARestart)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("quarantine-home");
    const auto clapBundle = home.getChildFile (".clap/BrindlexTest.clap");
    const auto vst3Bundle = home.getChildFile (".vst3/BrindlexTestVst3.vst3");
    ASSERT_TRUE (clapBundle.getParentDirectory().createDirectory() && vst3Bundle.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (BRINDLEX_TEST_CLAP).copyFileTo (clapBundle));
    ASSERT_TRUE (juce::File (BRINDLEX_TEST_VST3).copyDirectoryTo (vst3Bundle));
    const auto data = home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (data.createDirectory());
    data.getChildFile ("Brindlex.settings")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                          "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                          "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n"
                          "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n</PROPERTIES>\n");
    const auto instrumentCache = data.getChildFile ("plugin-cache.xml");
    const auto fxCache = data.getChildFile ("plugin-fx-cache.xml");
    const auto quarantineFile = data.getChildFile ("plugin-quarantine.txt");

    // Spots of the boxes the program asks, from the same boxes asked here.
    askHidePluginsCatalogMode (nullptr, [] (int) {});
    const auto both = buttonInShownAlert ("Both");
    ASSERT_TRUE (both.found());

    juce::StringArray clapInstrumentsScanned;
    const auto bounds = runAndClose (home, [&] (unsigned long id)
    {
        const int menuBar = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
        const auto windowId = juce::String ((juce::int64) id);
        MainComponent shadow;
        {
            Display* display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr);
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, (Window) id, &attributes);
            XCloseDisplay (display);
            shadow.setSize (attributes.width, attributes.height - menuBar);
        }
        const auto onScreen = [&] (const juce::Component& c)
        { return shadow.getLocalArea (&c, c.getLocalBounds()).translated (0, menuBar).getCentre(); };
        keepScreen ("1-landing");

        // 1. New Autosample: the scan row shows. The quarantine's buttons are
        // Expert controls: the editor header's "Expert" first, as the user does.
        const auto newAutosample = onScreen (shadow.autosampleButton);
        shadow.startNewAutosample();
        shadow.resized();
        pump (50);
        auto* panel = dynamic_cast<AutosamplerComponent*> (shadow.autosampler.get());
        ASSERT_NE (panel, nullptr);
        auto& row = panel->scanRow;
        ASSERT_TRUE (panel->isVisible() && row.isVisible() && ! row.getBounds().isEmpty());
        EXPECT_FALSE (row.quarantineSelectedButton.isVisible()) << "Hide Plugins shows in Easy";
        const auto expert = onScreen (shadow.expertModeButton);
        shadow.expertModeButton.triggerClick();
        pump (50);
        shadow.resized();
        pump (50);
        ASSERT_TRUE (row.isVisible() && row.quarantineSelectedButton.isVisible() && row.showQuarantineButton.isVisible());
        row.scanButton.onClick();
        const auto incremental = buttonInShownAlert ("Incremental Scan");
        ASSERT_TRUE (incremental.found());
        const auto scanSpot = onScreen (row.scanButton);
        ASSERT_TRUE (clickUntil ([&]
                                 {
                                     clickInWindowInQuarantineClickThrough (windowId, newAutosample);
                                     clickInWindowInQuarantineClickThrough (windowId, expert);
                                     clickInWindowInQuarantineClickThrough (windowId, scanSpot);
                                 },
                                 [&] { return waitForWindow ("Plugin Scan", 0, 1).has_value(); }))
            << "New Autosample, Expert and Scan for Plugins opened no scan question";
        keepScreen ("2-expert-scan-question");
        const auto scanQuestion = waitForWindow ("Plugin Scan");
        ASSERT_TRUE (scanQuestion.has_value());
        ASSERT_TRUE (clickUntil ([&] { clickInWindowInQuarantineClickThrough (*scanQuestion, placedIn (*scanQuestion, incremental)); },
                                 [&] { return ! waitForWindow ("Plugin Scan", 0, 1).has_value(); }));

        // The scan ends with both kinds listed and the flags saved.
        ASSERT_TRUE (waitForInQuarantineClickThrough ([&]
                              {
                                  const auto flags = data.getChildFile ("plugin-host-flags.xml").loadFileAsString();
                                  return flags.contains ("pluginScanLastIncludedFx=\"1\"")
                                         && fxCache.loadFileAsString().contains ("Brindlex Test VST3 Effect")
                                         && instrumentCache.loadFileAsString().contains ("Brindlex Test Synth");
                              },
                              120s))
            << "the scan did not finish: " << home.getChildFile ("stderr.txt").loadFileAsString();
        std::this_thread::sleep_for (1s);
        keepScreen ("3-scanned");
        clapInstrumentsScanned = pluginsOfBundle (listFromCache (instrumentCache), clapBundle.getFullPathName());

        // "Quarantine Selected", then "Both".
        const auto instruments = listFromCache (instrumentCache);
        const auto effects = listFromCache (fxCache);
        const juce::StringArray ticked { "Brindlex Test VST3 Effect   (VST3)", "Brindlex Test Synth   (CLAP)" };
        const auto dialogSpots = hideDialogSpots (instruments, effects, ticked);
        ASSERT_EQ (dialogSpots.boxes.count (ticked[0]) + dialogSpots.boxes.count (ticked[1]), 2u);
        ASSERT_TRUE (dialogSpots.confirm.found());
        const auto quarantineSelected = onScreen (row.quarantineSelectedButton);
        ASSERT_TRUE (clickUntil ([&] { clickInWindowInQuarantineClickThrough (windowId, quarantineSelected); },
                                 [&] { return waitForWindow ("Hide plugins", 0, 1).has_value(); }));
        keepScreen ("4-which-list");
        const auto question = waitForWindow ("Hide plugins");
        ASSERT_TRUE (question.has_value());
        ASSERT_TRUE (clickUntil ([&] { clickInWindowInQuarantineClickThrough (*question, placedIn (*question, both)); },
                                 [&] { return waitForWindow ("Hide plugins", 700, 1).has_value(); }))
            << "\"Both\" opened no dialog";

        // 2. The VST3 effect and the CLAP synth ticked; "Move to quarantine", "Move".
        const auto dialog = waitForWindow ("Hide plugins", 700);
        ASSERT_TRUE (dialog.has_value());
        std::this_thread::sleep_for (500ms);
        for (const auto& text : ticked)
            clickInWindowInQuarantineClickThrough (*dialog, dialogSpots.boxes.at (text));
        keepScreen ("5-ticked");
        ASSERT_TRUE (clickUntil ([&] { clickInWindowInQuarantineClickThrough (*dialog, dialogSpots.move); },
                                 [&] { return waitForWindow ("Move to quarantine", 0, 1).has_value(); }));
        const auto confirm = waitForWindow ("Move to quarantine");
        ASSERT_TRUE (confirm.has_value());
        keepScreen ("6-confirm");
        ASSERT_TRUE (clickUntil ([&] { clickInWindowInQuarantineClickThrough (*confirm, placedIn (*confirm, dialogSpots.confirm)); },
                                 [&] { return readListFileLines (quarantineFile).size() == 2; }))
            << quarantineFile.loadFileAsString();
        ASSERT_TRUE (waitForInQuarantineClickThrough ([&] { return ! waitForWindow ("Hide plugins", 0, 1).has_value(); }, 10s));
        keepScreen ("7-quarantined-2");
        const auto entries = readListFileLines (quarantineFile);
        EXPECT_TRUE (entries[0].startsWith (clapBundle.getFullPathName() + " | ")) << entries.joinIntoString ("\n");
        EXPECT_TRUE (entries[0].endsWith (" | Brindlex Test Synth (CLAP) | Hide plugins dialog"));
        EXPECT_TRUE (entries[1].startsWith (vst3Bundle.getFullPathName() + " | "));
        EXPECT_FALSE (fxCache.loadFileAsString().contains ("Brindlex Test VST3 Effect"));

        // 3. "Show Quarantine", the effect selected, "Restore Selected".
        const auto showQuarantine = onScreen (row.showQuarantineButton);
        ASSERT_TRUE (clickUntil ([&] { clickInWindowInQuarantineClickThrough (windowId, showQuarantine); },
                                 [&] { return waitForWindow ("Quarantine", 0, 1).has_value(); }));
        // Its spots once the window manager has placed it and it holds still.
        const auto placed = settledWindow ("Quarantine", { 1, 1 });
        ASSERT_TRUE (placed.has_value());
        const juce::String quarantineWindow ((juce::int64) placed->first);
        const auto spots = quarantineWindowSpots (entries, 1, windowSize (quarantineWindow));
        clickInWindowInQuarantineClickThrough (quarantineWindow, spots.row);
        keepScreen ("8-quarantine-window");
        ASSERT_TRUE (clickUntil ([&] { clickInWindowInQuarantineClickThrough (quarantineWindow, spots.restore); },
                                 [&] { return readListFileLines (quarantineFile).size() == 1; }))
            << quarantineFile.loadFileAsString();
        ASSERT_TRUE (waitForInQuarantineClickThrough ([&] { return fxCache.loadFileAsString().contains ("Brindlex Test VST3 Effect"); }, 10s));
        keepScreen ("9-restored");
        EXPECT_EQ (readListFileLines (quarantineFile)[0], entries[0]);

        // Back to Easy (the editor header's switch): the empty session has
        // nothing else to save on closing.
        const auto easy = onScreen (shadow.easyModeButton);
        clickInWindowInQuarantineClickThrough (windowId, easy);
        clickInWindowInQuarantineClickThrough (windowId, easy);
        keepScreen ("9b-easy-again");
    });
    ASSERT_TRUE (bounds.has_value());

    // 4. A restart: no plug-in of the CLAP bundle comes back to the instrument
    // cache, and its effect, still in the FX cache, is kept out of the catalog
    // (the quarantine names the bundle).
    EXPECT_TRUE (clapInstrumentsScanned.contains ("Brindlex Test Synth")) << clapInstrumentsScanned.joinIntoString (", ");
    ASSERT_TRUE (runAndClose (home, [&] (unsigned long) { keepScreen ("10-restarted"); }).has_value());
    const auto restartedInstruments = listFromCache (instrumentCache);
    EXPECT_TRUE (pluginsOfBundle (restartedInstruments, clapBundle.getFullPathName()).isEmpty())
        << pluginsOfBundle (restartedInstruments, clapBundle.getFullPathName()).joinIntoString (", ");
    EXPECT_FALSE (pluginsOfBundle (restartedInstruments, vst3Bundle.getFullPathName()).isEmpty());
    EXPECT_TRUE (pluginsOfBundle (listFromCache (fxCache), clapBundle.getFullPathName()).contains ("Brindlex Test Effect"));

    // The effect catalog built from the same files, as the panel builds it.
    const auto copy = testing_support::makeTempFolder ("quarantine-stores-copy");
    ASSERT_TRUE (data.copyDirectoryTo (copy));
    PluginStores stores (copy, {});
    juce::KnownPluginList instrumentList;
    EffectCatalog catalog (stores.fxCacheFile, {}, {});
    PluginHostFlags flags;
    PluginStartupState startup (stores, instrumentList, catalog, flags);
    startup.rebuildPluginCatalogs = [&] { catalog.rebuildPluginCatalogs (instrumentList, stores.quarantine.quarantineEntries, {}, {}); };
    loadPluginStoresAtStartup (startup);
    juce::StringArray offered;
    for (const auto& d : catalog.fxCatalog)
        offered.add (d.name + " (" + d.pluginFormatName + ")");
    EXPECT_TRUE (offered.contains ("Brindlex Test VST3 Effect (VST3)")) << offered.joinIntoString (", ");
    EXPECT_FALSE (offered.contains ("Brindlex Test Effect (CLAP)")) << offered.joinIntoString (", ");
}
