/*
 * Opens plug-in editor windows on a real X display and checks what they do to the window, the
 * plug-in, the audio device and the logs. A fixture wires a runtime, its editor windows and a log
 * in a temporary folder; a test publishes a CLAP or VST3 synth into it, shows the editor and then
 * runs the message loop by hand. Most expectations compare the state right after a call with the
 * state after pumping, so where a pump stands matters. A second fixture puts the panel's control
 * handlers over the same rig and replaces their outgoing calls with counters.
 */
#include "pluginhost/PluginTestSupport.h"
#include "support/FakeAudioDevice.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>
// JUCE's own display is synced before the test's connection reads back.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/WindowFocus.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/PluginControlHandlers.h"
#include "autosampler/panel/PluginEditorWindows.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "pluginhost/PluginHost.h"

#include <cstdlib>
#include <map>

using namespace plugintest;

namespace
{
// Timers and posted messages do not run while a test body holds the message thread, so delayed
// work such as attaching a GUI or a deferred close needs one of these pumps before it can be seen.
void pumpInPluginEditorWindows (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Tests the condition before the first pump, so one that already holds returns true without
// dispatching anything. It is also tested after the last 10 ms pump, before the time is compared
// again, so success at the very end still counts.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpInPluginEditorWindows (10);
    }
    return true;
}

using testing_support::bringToFront;

// Hands the key straight to the peer, with no X event involved. JUCE passes it on to whichever
// component has the keyboard focus, which is why callers bring the window to the front first. The
// assertion leaves this helper alone; the calling test goes on.
void pressEscape (juce::Component& window)
{
    ASSERT_NE (window.getPeer(), nullptr);
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
}

// The direct children of a window and their bounds, as the X server has them.
std::vector<juce::Rectangle<int>> childWindows (NativeView window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    // False keeps events that have already arrived in the queue, so JUCE can still dispatch them
    // later.
    XSync (display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<juce::Rectangle<int>> result;
    // The outputs start as null and zero, so a window without children and a query that fails both
    // end as an empty list.
    XQueryTree (display, (::Window)window, &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i)
    {
        ::Window r = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        // X gives the position relative to the parent window, so a child that fills its parent
        // reads as 0, 0 and the parent's size, and can be compared with a component's local
        // bounds.
        XGetGeometry (display, children[i], &r, &x, &y, &w, &h, &border, &depth);
        result.push_back ({ x, y, (int)w, (int)h });
    }
    if (children != nullptr)
        XFree (children);
    return result;
}

// Sets a variable for the length of a test body. It keeps the pointer and not a copy, so the name
// must outlive it, as a string literal does. The destructor removes the variable and does not
// bring back an earlier value.
class ScopedEnv
{
public:
    ScopedEnv (const char* nameToUse, const char* value) : name (nameToUse) { setenv (name, value, 1); }
    ~ScopedEnv() { unsetenv (name); }

private:
    const char* name;
};

// The runtime with its log, the editor windows over it, and a layer-1
// instrument the test loads and publishes.
struct EditorRig : public ::testing::Test
{
    EditorRig()
        : folder (testing_support::makeTempFolder ("editors")),
          log (folder.getChildFile ("diagnostics.log"), folder.getChildFile ("trace.log")), windows (runtime)
    {
        runtime.log = &log;
        // Reads the processor at the time of each call, so the windows see a later publish or
        // unload and hold no pointer of their own from setup.
        windows.layer1Instance = [this] { return runtime.layer1RealtimeProcessor.load(); };
        windows.showStatus = [this] (const juce::String& text) { statusTexts.add (text); };
        // Window places are stored in the rig's temporary folder, where a test can read them back.
        windows.sizesFile = folder.getChildFile ("plugin-ui-sizes.xml");
    }

    // The editor window goes before the plug-in it shows, and the runtime leaves the device's
    // callbacks while both still exist. The members are destroyed after that.
    ~EditorRig() override
    {
        windows.deletePluginEditorWindow();
        runtime.unloadPlugin (0);
        if (deviceManager != nullptr)
            deviceManager->removeAudioCallback (&runtime);
    }

    // Takes ownership of the instance and puts it in slot 0. The description is fetched first
    // because the move leaves the pointer empty. A null instance, such as a failed VST3 creation,
    // stops here with a test failure.
    void publish (std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        ASSERT_NE (instance, nullptr);
        const auto description = instance->getPluginDescription();
        runtime.publishInstrument (0, std::move (instance), description, {});
        // Cleared after publishing, so that a test can go on to show the editor at once, without
        // pumping first.
        runtime.settleUntilMs = 0;
    }

    // Loads the first entry of the installed CLAP file and wraps it as a JUCE instance. The
    // description is filled in by hand here, while the VST3 path gets its own from scanning the
    // bundle.
    void publishClapSynth()
    {
        std::string error;
        auto plugin = ph::clap_load (installedClap(), 0, error);
        ASSERT_NE (plugin, nullptr) << error;
        juce::PluginDescription description;
        description.name = "Brindlex Test Synth";
        description.pluginFormatName = "CLAP";
        description.fileOrIdentifier = installedClap();
        description.isInstrument = true;
        publish (std::make_unique<BrindlexPhClapAudioPluginInstance> (description, std::move (plugin)));
    }

    // Publishes the first class in the bundle that is an instrument and passes over the others.
    // The instance is created for 48000 Hz and blocks of 512, whatever rate a fake device is
    // opened with later.
    void publishVst3Synth()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, installedVst3());
        for (auto* description : found)
            if (description->isInstrument)
            {
                juce::String error;
                publish (format.createInstanceFromDescription (*description, 48000.0, 512, error));
                return;
            }
        FAIL() << "no synth class in the test bundle";
    }

    // Opens the scripted device with blocks of 256 and attaches the runtime. JUCE tells a new
    // callback about a device that is already open, so the runtime learns the rate here. The
    // windows get a plain pointer; the rig stays the owner.
    void openFakeDevice (double rate)
    {
        deviceManager = fake_audio::openFakeDeviceManager (script, rate, 256);
        ASSERT_NE (deviceManager, nullptr);
        deviceManager->addAudioCallback (&runtime);
        windows.previewDeviceManager = deviceManager.get();
    }

    // Counts the entries that end with the given text, so anything the log writes in front of a
    // message is ignored, but text after it prevents a match. The flush comes first because the
    // count is taken from the file on disk.
    int logged (const juce::String& line)
    {
        log.flush();
        int count = 0;
        for (const auto& entry : juce::StringArray::fromLines (folder.getChildFile ("diagnostics.log").loadFileAsString()))
            count += entry.endsWith (line) ? 1 : 0;
        return count;
    }

    // Needs an open CLAP editor window, since it goes through that pointer unchecked. Gives 0
    // while the content has no peer.
    NativeView clapContentWindow() const
    {
        auto* peer = windows.clapEditorWindow->getContentComponent()->getPeer();
        return peer != nullptr ? getWindowContentView (peer->getNativeHandle()) : 0;
    }

    // The order of the members matters: they are built downwards and destroyed upwards. The window
    // manager is there before any window, the log outlives the runtime that points to it, the
    // runtime outlives the windows that refer to it, and the device manager goes first of all.
    testing_support::WindowManager windowManager;
    juce::File folder;
    PluginHostLog log;
    AutosamplerRuntime runtime;
    PluginEditorWindows windows;
    juce::StringArray statusTexts;
    // Shared with the fake device, so a test can read from it how often the device was opened.
    std::shared_ptr<fake_audio::FakeDeviceScript> script = std::make_shared<fake_audio::FakeDeviceScript>();
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
};

using ClapEditorWindow = EditorRig;
using Vst3EditorWindow = EditorRig;

// The handlers over the same rig, their seams counted.
struct HandlerRig : public EditorRig
{
    HandlerRig() : handlers (runtime, windows)
    {
        handlers.unloadPlugin = [this] { ++unloads; };
        handlers.refreshPluginChooserLists = [this] { ++refills; };
        handlers.updateLoadPluginButton = [this] { ++buttonUpdates; };
        handlers.layoutPanel = [this] { ++layouts; };
        // Looks the identifier up at the moment of the pick, so a test can change the map in
        // between. An id that was never recorded gives an empty string.
        handlers.layer1ItemIdentifier = [this] (int id) { return offered[id]; };
        handlers.loadSelectedPlugin = [this] (const juce::String& identifier) { loads.add (identifier); };
        // Ids start at 1 because a JUCE combo box uses 0 for "nothing selected". The placeholder
        // has no entry in the map; ids 2 and 3 do.
        handlers.layer1Chooser.addItem ("(choose a plug-in)", 1);
        handlers.layer1Chooser.addItem ("Synth A", 2);
        handlers.layer1Chooser.addItem ("Synth B", 3);
        offered[2] = "id-a";
        offered[3] = "id-b";
    }

    PluginControlHandlers handlers;
    std::map<int, juce::String> offered;
    int unloads = 0, refills = 0, buttonUpdates = 0, layouts = 0;
    juce::StringArray loads;
};
using PluginControlHandling = HandlerRig;
} // namespace

TEST_F (ClapEditorWindow, ShowUiAttachesTheGuiAsAFittedChildAndEscapeClosesBoth)
{
    PluginLog pluginLog;
    publishClapSynth();
    windows.showPluginWindow();
    ASSERT_NE (windows.clapEditorWindow, nullptr);
    EXPECT_TRUE (windows.clapEditorWindow->isVisible());
    // Nothing has been pumped since the window was shown, so this and the next check see the stage
    // before the delayed attach.
    EXPECT_FALSE (pluginLog.contains ("gui.create")) << "the GUI comes a moment after the window";
    EXPECT_TRUE (childWindows (clapContentWindow()).empty());

    ASSERT_TRUE (pumpUntil ([&] { return pluginLog.contains ("show"); }));
    pumpInPluginEditorWindows (100);
    ASSERT_NE (windows.clapEditorWindow, nullptr);
    auto* content = windows.clapEditorWindow->getContentComponent();
    // Asks the X server anew on each poll. Exactly one child must sit at the content's origin with
    // its full size; a second child or an offset of one pixel fails. X counts in pixels, so the
    // comparison relies on a display scale of 1.
    const auto fitted = [&]
    {
            const auto children = childWindows (clapContentWindow());
        return children.size() == 1 && children[0] == content->getLocalBounds();
    };
    EXPECT_TRUE (pumpUntil (fitted, 2000)) << "the GUI's window fills the content";
    EXPECT_EQ (logged ("showPluginWindow: CLAP editor attached"), 1);

    // Showing again only raises it.
    auto* open = windows.clapEditorWindow.get();
    windows.showPluginWindow();
    EXPECT_EQ (windows.clapEditorWindow.get(), open);

    ASSERT_TRUE (bringToFront (*windows.clapEditorWindow));
    pressEscape (*windows.clapEditorWindow);
    // No pump since the key press: Escape has to close the window within the call itself.
    EXPECT_EQ (windows.clapEditorWindow, nullptr);
    EXPECT_TRUE (pluginLog.contains ("gui.destroy"));
    pumpInPluginEditorWindows (100);
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}

// However the user closes the editor, the panel answers again afterwards: a
// modal component left hidden (which would take every click) lets go, one
// still on screen stays, and the panel takes the keyboard focus back.
TEST_F (ClapEditorWindow, AfterEscapeOrTheCloseButtonThePanelAnswersAndHasTheFocus)
{
    // Both ways of closing run in the same rig, so the second round publishes a new synth over the
    // first round's.
    for (const bool escape : { true, false })
    {
        SCOPED_TRACE (escape ? "Escape" : "close button");
        PluginLog pluginLog;
        publishClapSynth();
        int focusReturned = 0;
        windows.returnFocusToPanel = [&focusReturned] { ++focusReturned; };
        juce::Component hiddenModal, shownModal;

        windows.showPluginWindow();
        ASSERT_NE (windows.clapEditorWindow, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return pluginLog.contains ("show"); }));
        if (escape)
        {
            ASSERT_TRUE (bringToFront (*windows.clapEditorWindow));
            pressEscape (*windows.clapEditorWindow);
        }
        else
        {
            windows.clapEditorWindow->closeButtonPressed();
        }
        EXPECT_EQ (windows.clapEditorWindow, nullptr);
        // Left modal while the window went (a modal component takes every
        // key and click of the other windows).
        for (auto* c : { &hiddenModal, &shownModal })
        {
            // The components turn modal after the close but before the next pump, so the work that
            // the close left for later finds them in place.
            c->setSize (40, 40);
            c->addToDesktop (0);
            c->enterModalState (false);
        }
        // Has to follow enterModalState, which makes the component visible itself.
        hiddenModal.setVisible (false);
        EXPECT_TRUE (pumpUntil ([&] { return focusReturned > 0; }, 2000));
        // The wait above ends at the first call; this makes sure that it was not made twice.
        EXPECT_EQ (focusReturned, 1);
        // The argument false asks whether the component is modal at all. With true, this one would
        // fail the question merely by lying beneath the other modal component, and the check would
        // prove nothing.
        EXPECT_FALSE (hiddenModal.isCurrentlyModal (false));
        EXPECT_TRUE (shownModal.isCurrentlyModal (false));
        // Otherwise this component would still block the other windows in the next round. The pump
        // after it lets the modal state finish while the component exists.
        shownModal.exitModalState (0);
        pumpInPluginEditorWindows (50);
    }
}

TEST_F (ClapEditorWindow, ClosedWithinTheFirst100msOpensNoGui)
{
    PluginLog pluginLog;
    publishClapSynth();
    windows.showPluginWindow();
    ASSERT_NE (windows.clapEditorWindow, nullptr);
    // Follows the show without a pump, so the delay cannot have run out yet. The 400 ms afterwards
    // are long enough for a forgotten attach to show itself.
    windows.clapEditorWindow->closeButtonPressed();
    EXPECT_EQ (windows.clapEditorWindow, nullptr);
    pumpInPluginEditorWindows (400);
    EXPECT_FALSE (pluginLog.contains ("gui.create"));
    EXPECT_EQ (logged ("showPluginWindow: CLAP editor attached"), 0);
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}

TEST_F (ClapEditorWindow, AFixedSizeGuiSnapsTheWindowBack)
{
    // Set before the synth is loaded, so the plug-in finds it from the start.
    ScopedEnv mode ("BRINDLEX_TEST_CLAP_EDITOR", "fixed");
    PluginLog pluginLog;
    publishClapSynth();
    windows.showPluginWindow();
    ASSERT_TRUE (pumpUntil ([&] { return pluginLog.contains ("show"); }));
    pumpInPluginEditorWindows (400);
    ASSERT_NE (windows.clapEditorWindow, nullptr);
    auto& window = *windows.clapEditorWindow;
    EXPECT_FALSE (window.isResizable());
    EXPECT_EQ (window.getContentComponent()->getBounds().getWidth(), 400);

    // Sets the outer size, which includes the window's frame, so the checks look at the content:
    // asked for 700 by 600, it must be back at 400 by 300 with no pump in between.
    window.setSize (700, 600);
    EXPECT_EQ (window.getContentComponent()->getWidth(), 400);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 300);
    windows.closeClapEditor();
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}

TEST_F (ClapEditorWindow, ASizeAskedForFromThePluginsThreadIsTakenWithoutSendingItBack)
{
    ScopedEnv mode ("BRINDLEX_TEST_CLAP_EDITOR", "thread-resize");
    PluginLog pluginLog;
    publishClapSynth();
    windows.showPluginWindow();
    ASSERT_TRUE (pumpUntil ([&] { return pluginLog.contains ("request_resize accepted from a thread"); }));
    ASSERT_NE (windows.clapEditorWindow, nullptr);
    auto* content = windows.clapEditorWindow->getContentComponent();
    // The plug-in's request is accepted on its own thread, so the log line can come before the
    // window has changed. The size needs a wait of its own.
    ASSERT_TRUE (pumpUntil ([&] { return content->getWidth() == 420 && content->getHeight() == 320; }, 5000));
    pumpInPluginEditorWindows (300);
    // The window manager may report the size late, as a resize of its own.
    windows.clapEditorWindow->resized();
    pumpInPluginEditorWindows (100);
    // The plug-in already knows the size it asked for. A count above zero would mean that the
    // resize, or the late report imitated above, was sent back to it.
    EXPECT_EQ (pluginLog.count ("set_size 420 320"), 0);
    windows.closeClapEditor();
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}

TEST_F (ClapEditorWindow, RefusedUntilThePluginRenders)
{
    publishClapSynth();
    // Stays off for both attempts below, so the different text of the second comes from the
    // give-up callback alone.
    runtime.pluginProcessingEnabled = false;
    windows.showPluginWindow();
    EXPECT_EQ (windows.clapEditorWindow, nullptr);
    // Compares the whole list, so a second message from the same attempt would fail too.
    EXPECT_EQ (statusTexts, juce::StringArray ({ "Plugin is still stabilizing. Please wait a moment." }));

    // After the isolated host's give-up nothing settles: the refusal says so.
    bool gaveUp = true;
    windows.isolatedHostGaveUp = [&gaveUp] { return gaveUp; };
    windows.showPluginWindow();
    EXPECT_EQ (windows.clapEditorWindow, nullptr);
    EXPECT_EQ (statusTexts[1], "Isolated host failed repeatedly. Please reload plugin.");
}

TEST_F (Vst3EditorWindow, OpensInTheNormalLayoutAndHalfScaleWhenAsked)
{
    publishVst3Synth();
    windows.showPluginWindow();
    ASSERT_NE (windows.pluginEditorWindow, nullptr);
    auto& window = *windows.pluginEditorWindow;
    // Device start asks the runtime, which asks these windows.
    ASSERT_TRUE (runtime.isPluginEditorWindowOpen);
    // Goes through the callback that the windows installed in the runtime. The assertion before it
    // is needed because calling an empty std::function throws.
    EXPECT_TRUE (runtime.isPluginEditorWindowOpen());
    EXPECT_FALSE (window.simpleEmbed);
    ASSERT_NE (window.editor, nullptr);
    EXPECT_EQ (window.getContentComponent(), window.editor);
    EXPECT_FLOAT_EQ (window.scale, 1.0f);
    EXPECT_EQ (logged ("showPluginWindow: success"), 1);
    EXPECT_EQ (logged ("showPluginWindow: policy risk=low genericEditor=no pauseDeviceOnUiOpen=no "
                       "pauseDeviceOnUiClose=no persistUiBounds=yes vitalSimpleEmbed=no rolandMinimalHostUi=no "
                       "userLeanAuUi=no policySimpleUiEmbed=no simpleEmbed=no"),
               1);

    // The place is kept per plug-in: the close stores it.
    window.setTopLeftPosition (140, 160);
    // Taken before the close, since the window is gone when the stored place is compared with it.
    const auto placed = window.getBounds();
    windows.deletePluginEditorWindow();
    EXPECT_EQ (windows.pluginEditorWindow, nullptr);
    EXPECT_FALSE (runtime.isPluginEditorWindowOpen());
    // A new store reads the same file, so the place must have reached the disk and not just the
    // memory of the windows object.
    EXPECT_EQ (PluginUiSizes (windows.sizesFile, {}).loadPluginUiSizes (true, runtime.loadedPluginIdentifier), placed);
    // Set while no window is open: the scale of 0.5 is seen on the next window, opened at the same
    // plug-in.
    windows.pluginUiHalf = true;
    windows.showPluginWindow();
    ASSERT_NE (windows.pluginEditorWindow, nullptr);
    EXPECT_FLOAT_EQ (windows.pluginEditorWindow->scale, 0.5f);
}

TEST_F (Vst3EditorWindow, CloseThenEscapeClosesOnceAndRearmsAtTheDevicesRate)
{
    publishVst3Synth();
    openFakeDevice (44100.0);
    // The synth's own policy does not pause the device on close, as the policy line in the test
    // above shows, so the pause is switched on here.
    windows.makePolicy = [] (const juce::PluginDescription&)
    {
        PluginLoadPolicy policy;
        policy.pauseDeviceOnUiClose = true;
        return policy;
    };
    windows.showPluginWindow();
    ASSERT_NE (windows.pluginEditorWindow, nullptr);
    ASSERT_TRUE (bringToFront (*windows.pluginEditorWindow));
    // Counted after the editor has opened, so the single extra open expected below belongs to the
    // close.
    const int opensBefore = script->opens;
    // A rate that neither the device nor the instance uses. If 44100 stands here afterwards, the
    // close must have written it.
    runtime.preparedSampleRate = 96000.0;

    windows.pluginEditorWindow->closeButtonPressed();
    EXPECT_FALSE (windows.pluginEditorWindow->isVisible()) << "hidden at once";
    // The first close has hidden the window but not deleted it yet, so Escape still reaches a live
    // peer. This second request must not start another teardown, hence the counts of 1 below.
    pressEscape (*windows.pluginEditorWindow);
    ASSERT_TRUE (pumpUntil ([&] { return windows.pluginEditorWindow == nullptr; }));
    pumpInPluginEditorWindows (100);
    EXPECT_EQ (logged ("closePluginWindow: pausing device for safe AU editor teardown"), 1);
    EXPECT_EQ (logged ("closePluginWindow: device restarted after editor teardown"), 1);
    EXPECT_EQ (script->opens, opensBefore + 1);
    EXPECT_DOUBLE_EQ (runtime.preparedSampleRate, 44100.0) << "re-armed at the device's own rate";
    EXPECT_TRUE (runtime.preparedForRealtime.load());
    EXPECT_TRUE (runtime.firstCbPending.load());
}

TEST_F (Vst3EditorWindow, OnTheHardwareSourceClosingOnlyDeletes)
{
    publishVst3Synth();
    openFakeDevice (48000.0);
    windows.makePolicy = [] (const juce::PluginDescription&)
    {
        PluginLoadPolicy policy;
        policy.pauseDeviceOnUiClose = true;
        return policy;
    };
    // Same policy as in the test before; the source mode is what differs, and it must outweigh the
    // policy's wish to pause the device.
    runtime.sourceIsHardwareMode = true;
    windows.showPluginWindow();
    ASSERT_NE (windows.pluginEditorWindow, nullptr);
    const int opensBefore = script->opens;
    windows.pluginEditorWindow->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([&] { return windows.pluginEditorWindow == nullptr; }));
    EXPECT_EQ (logged ("closePluginWindow: pausing device for safe AU editor teardown"), 0);
    EXPECT_EQ (script->opens, opensBefore);
}

TEST_F (PluginControlHandling, ThePlaceholderEntryUnloadsWithOneNotification)
{
    int changes = 0;
    // A copy of the handler, taken before the member is replaced, so the wrapper can count and
    // then call the original without calling itself.
    const auto handler = handlers.layer1Chooser.onChange;
    handlers.layer1Chooser.onChange = [&] { ++changes; handler(); };
    // Moves the selection off the placeholder silently. A combo box notifies when its selection
    // changes, so choosing id 1 next is sure to be a change.
    handlers.layer1Chooser.setSelectedId (2, juce::dontSendNotification);
    handlers.layer1Chooser.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (unloads, 1);
    EXPECT_EQ (refills, 1);
    // The refill is only a counter in this rig, so it is the handler that cleared the selection,
    // and it did so without a second notification.
    EXPECT_EQ (handlers.layer1Chooser.getSelectedId(), 0);
    EXPECT_TRUE (loads.isEmpty());
}

TEST_F (PluginControlHandling, APickLoadsWhatItWasOfferedAsAndOnlyUpdatesTheButtonOnTheHardwareSource)
{
    runtime.sourceIsHardwareMode = true;
    handlers.layer1Chooser.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (buttonUpdates, 1);
    EXPECT_TRUE (loads.isEmpty());

    runtime.sourceIsHardwareMode = false;
    // The list was rebuilt since: id 3 now stands for what the fill recorded.
    offered[3] = "id-moved";
    handlers.pluginSearchField.setText ("syn", juce::dontSendNotification);
    handlers.layer1Chooser.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (loads, juce::StringArray ("id-moved"));
    EXPECT_TRUE (handlers.pluginSearchField.getText().isEmpty()) << "a pick closes the search";

    handlers.loadButton.setEnabled (false);
    // Moves from id 3 to id 2, a real change, so the handler does run and it is the disabled
    // button that stops the load.
    handlers.layer1Chooser.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (loads.size(), 1) << "nothing loads while Load is disabled";
}

TEST_F (PluginControlHandling, HalfSizeReopensAVst3EditorAndLeavesAClapOne)
{
    publishVst3Synth();
    windows.showPluginWindow();
    ASSERT_NE (windows.pluginEditorWindow, nullptr);
    handlers.pluginUiHalfToggle.setToggleState (true, juce::sendNotificationSync); // as a click does
    // The old window goes within the click; the new one comes only with the message loop, so the
    // test has to wait for it.
    EXPECT_EQ (windows.pluginEditorWindow, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return windows.pluginEditorWindow != nullptr; }));
    EXPECT_FLOAT_EQ (windows.pluginEditorWindow->scale, 0.5f);
    windows.deletePluginEditorWindow();
    runtime.unloadPlugin (0);

    PluginLog pluginLog;
    publishClapSynth();
    windows.showPluginWindow();
    ASSERT_NE (windows.clapEditorWindow, nullptr);
    auto* clapWindow = windows.clapEditorWindow.get();
    // Calls the handler directly, with the toggle still on from the first half. The pump
    // afterwards gives a deferred reopen time to happen, and the same pointer shows that the CLAP
    // window was left alone.
    handlers.pluginUiHalfToggle.onClick();
    pumpInPluginEditorWindows (150);
    EXPECT_EQ (windows.clapEditorWindow.get(), clapWindow);
    EXPECT_EQ (windows.pluginEditorWindow, nullptr);
    windows.closeClapEditor();
}

TEST_F (PluginControlHandling, TheScanAreaButtonsToggleAndCollapsingAHiddenAreaDoesNothing)
{
    handlers.collapseScanPanelClicked();
    EXPECT_EQ (layouts, 0);
    EXPECT_EQ (handlers.scanAreaButton.getButtonText(), "Plugin scan...");

    handlers.scanAreaButtonClicked();
    EXPECT_TRUE (handlers.pluginScanSectionVisible);
    EXPECT_EQ (handlers.scanAreaButton.getButtonText(), "Hide plugin scan");
    handlers.collapseScanPanelClicked();
    EXPECT_FALSE (handlers.pluginScanSectionVisible);
    EXPECT_EQ (handlers.scanAreaButton.getButtonText(), "Plugin scan...");
    // One layout for showing the area and one for collapsing it; the first click, on the hidden
    // area, added none.
    EXPECT_EQ (layouts, 2);
}
