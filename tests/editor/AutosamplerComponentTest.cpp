// The autosampler panel: the scan row's quarantine buttons reach the
// quarantine, the status line shows their texts, the panel takes an open
// quarantine window with it, and its profile object travels in the editor's
// profile file.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/runtime/FakePlugins.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "session/ProfileFile.h"
#include "session/SessionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using editor_test::pump;

namespace
{
int quarantineWindows()
{
    int count = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        count += juce::TopLevelWindow::getTopLevelWindow (i)->getName() == "Quarantine" ? 1 : 0;
    return count;
}
} // namespace

TEST (AutosamplerComponent, TheRowsQuarantineButtonsReachTheQuarantine)
{
    auto panel = std::make_unique<AutosamplerComponent> (AutosamplerComponentSetup { testing_support::makeTempFolder ("scan-panel-stores"), {}, {} });
    panel->setSize (900, 700);
    auto& row = panel->scanRow;
    EXPECT_TRUE (row.quarantineSelectedButton.isEnabled());

    row.quarantineSelectedButton.triggerClick();
    pump (40);
    EXPECT_EQ (panel->options.statusLabel.getText(), "No plugins in the list.");

    panel->stores.quarantine.quarantineEntries = { "/p/A.vst3 | user" };
    row.showQuarantineButton.triggerClick();
    pump (40);
    ASSERT_EQ (quarantineWindows(), 1);
    auto* content = panel->quarantineControls.getQuarantineWindow()->getListContent();
    EXPECT_EQ (content->getEntries().size(), 1);

    row.clearQuarantineButton.triggerClick();
    pump (40);
    EXPECT_EQ (panel->options.statusLabel.getText(), "Quarantine cleared.");
    EXPECT_TRUE (content->getEntries().isEmpty());
    EXPECT_EQ (panel->stores.quarantine.file().loadFileAsString(), "");

    panel.reset();
    pump (40);
    EXPECT_EQ (quarantineWindows(), 0);
}

TEST (AutosamplerComponent, TheProfileCarriesTheHidePluginsListChoice)
{
    AutosamplerComponent panel (AutosamplerComponentSetup { testing_support::makeTempFolder ("scan-panel-profile"), {}, {} });
    EXPECT_EQ (panel.quarantineControls.hidePluginsCatalogMode, -1);
    EXPECT_EQ ((int) panel.writeProfileState()["hidePluginsCatalogMode"], -1);
    struct Case
    {
        juce::var stored;
        int mode;
    };
    for (const auto& c : { Case { 5, 2 }, Case { 2, 2 }, Case { 0, 0 }, Case { -7, -1 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (c.stored.toString());
        auto* object = new juce::DynamicObject();
        object->setProperty ("pluginLayer1Mix", 0.5);
        object->setProperty ("hidePluginsCatalogMode", c.stored);
        panel.applyProfileState (juce::var (object));
        EXPECT_EQ (panel.quarantineControls.hidePluginsCatalogMode, c.mode);
        const auto written = panel.writeProfileState();
        EXPECT_EQ ((int) written["hidePluginsCatalogMode"], c.mode);
        EXPECT_EQ ((double) written["pluginLayer1Mix"], 0.5);
    }
    // A profile without the key leaves the choice alone.
    panel.applyProfileState (juce::var (new juce::DynamicObject()));
    EXPECT_EQ (panel.quarantineControls.hidePluginsCatalogMode, 1);
    pump (40);
}

// The editor's profile file holds the panel's object; loading it sets the
// panel before the editor's loop mode, which decides Loop or One Shot. A
// profile saved before the panel had an object leaves the panel alone.
TEST (AutosamplerComponent, TheEditorsProfileFileCarriesThePanelsSettings)
{
    const auto folder = testing_support::makeTempFolder ("panel-profile-file");
    const auto file = folder.getChildFile ("panel.profile");
    {
        MainComponent saved;
        saved.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
        auto* panel = dynamic_cast<AutosamplerComponent*> (saved.autosampler.get());
        ASSERT_NE (panel, nullptr);
        panel->plan.noteStepBox.setSelectedId (3, juce::sendNotificationSync);
        panel->plan.c4Button.triggerClick();
        panel->options.fluxButton.triggerClick();
        pump (40);
        ASSERT_TRUE (saved.writeProfileFile (file));
    }
    juce::String output;
    EXPECT_EQ (session_fixtures::runProgram ({ "jq", "-e", ".autosampler.noteStep == 3 and .autosampler.middleCIs3 == false "
                                               "and .autosampler.loopFindAlgorithm == \"flux\"",
                                               file.getFullPathName() },
                                             output),
               0)
        << output;

    MainComponent loaded;
    juce::StringArray boxes;
    loaded.showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String&) { boxes.add (title); };
    auto* panel = dynamic_cast<AutosamplerComponent*> (loaded.autosampler.get());
    ASSERT_NE (panel, nullptr);
    panel->setCaptureLoopMode (! loaded.loopModeEnabled);
    ASSERT_TRUE (loaded.readProfileFile (file));
    pump (40);
    EXPECT_EQ (loaded.statusLabel.getText(), "Profile loaded: panel.profile");
    EXPECT_EQ (boxes, juce::StringArray ("Profile loaded")); // on the landing screen
    EXPECT_EQ (panel->plan.noteStepBox.getSelectedId(), 3);
    EXPECT_TRUE (panel->plan.c4Button.getToggleState());
    EXPECT_EQ (panel->getLoopAlgorithmChoiceId(), 1);
    EXPECT_EQ (panel->isCaptureLoopMode(), loaded.loopModeEnabled);

    // An older profile: no "autosampler" object at all.
    ProfileFileContent old;
    old.editor = loaded.captureEditorProfileState();
    const auto oldFile = folder.getChildFile ("old.profile");
    ASSERT_TRUE (oldFile.replaceWithText (profileFileText (old, juce::Time::getCurrentTime())));
    ASSERT_FALSE (oldFile.loadFileAsString().contains ("autosampler"));
    panel->plan.noteStepBox.setSelectedId (9, juce::sendNotificationSync);
    ASSERT_TRUE (loaded.readProfileFile (oldFile));
    pump (40);
    EXPECT_EQ (panel->plan.noteStepBox.getSelectedId(), 9);
    EXPECT_TRUE (panel->plan.c4Button.getToggleState());
    EXPECT_EQ (panel->getLoopAlgorithmChoiceId(), 1);

    // What the panel could not bring back shows in the editor's status line
    // as well, which is the one in view while the panel is closed.
    ProfileFileContent gone;
    gone.editor = old.editor;
    auto* section = new juce::DynamicObject();
    section->setProperty ("pluginIdentifier", "VST3-Gone Synth-1-2");
    section->setProperty ("pluginName", "Gone Synth");
    gone.autosampler = juce::var (section);
    const auto goneFile = folder.getChildFile ("gone.profile");
    ASSERT_TRUE (goneFile.replaceWithText (profileFileText (gone, juce::Time::getCurrentTime())));
    ASSERT_TRUE (loaded.readProfileFile (goneFile));
    EXPECT_EQ (loaded.statusLabel.getText(), "Profile loaded: gone.profile  |  Profile plugin not found: Gone Synth");
    pump (40);
    EXPECT_EQ (loaded.statusLabel.getText(), "Profile loaded: gone.profile  |  Profile plugin not found: Gone Synth");
    // The panel's own line leads with it; on a machine with no output the
    // sentence saying so follows.
    EXPECT_EQ (panel->options.statusLabel.getText().upToFirstOccurrenceOf (". Instrument previews are silent: ", false, false),
               "Profile plugin not found: Gone Synth");
}

namespace
{
// A fake instrument or effect that notes its release, and whether the
// preview device could still call the runtime at that moment. A release the
// running calibration asks for is its re-prepare (noted once in a row).
class LoggingPlugin : public runtime_test::FakePlugin
{
public:
    LoggingPlugin (Kind kind, juce::String tag, juce::StringArray& log, const bool& callbackAttached,
                   const std::atomic<bool>& calibrationRunning)
        : runtime_test::FakePlugin (kind, kind == Kind::onePole ? effectBuses() : instrumentBuses(), tag), log (log),
          attached (callbackAttached), calibrating (calibrationRunning)
    {
    }
    void releaseResources() override
    {
        if (calibrating.load())
        {
            const auto line = "re-prepare " + getName();
            if (log.isEmpty() || log[log.size() - 1] != line)
                log.add (line);
            return;
        }
        log.add ("release " + getName() + (attached ? " (callback attached)" : ""));
    }

private:
    juce::StringArray& log;
    const bool& attached;
    const std::atomic<bool>& calibrating;
};

// A call-out that notes when the dismissal it was asked for arrives.
class LoggingCallOut : public juce::CallOutBox
{
public:
    LoggingCallOut (juce::Component& content, juce::Component& parent, juce::StringArray& log)
        : juce::CallOutBox (content, { 10, 10, 20, 20 }, &parent), log (log)
    {
    }
    void handleCommandMessage (int commandId) override
    {
        log.add ("call-out dismissed");
        juce::CallOutBox::handleCommandMessage (commandId);
    }

private:
    juce::StringArray& log;
};
} // namespace

// The destructor's order: the capture thread is cancelled and joined, the
// running calibration (its last re-prepare served) and the noise-floor
// analysis are stopped, then the device callbacks go, the isolated host ends, the instruments are
// released, open call-outs are asked to close, the FX chain window goes
// (its content stays) and only then the effects are released.
TEST (AutosamplerComponent, ShutdownStopsTheWorkerAndDetachesAudioBeforeReleasingPlugins)
{
    juce::StringArray log;
    juce::Label callOutContent;
    callOutContent.setSize (80, 20);
    std::unique_ptr<LoggingCallOut> callOut;
    {
        auto panel = std::make_unique<AutosamplerComponent> (
            AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-shutdown"), {}, {} });
        panel->openDevicesAfterStart();
        auto& runtime = panel->runtime;
        const bool& attached = panel->sourceSwitch.previewCallbackAttached;
        ASSERT_TRUE (attached);

        for (int layer : { 0, 1 })
        {
            auto synth = std::make_unique<LoggingPlugin> (LoggingPlugin::Kind::sineSynth, "L" + juce::String (layer + 1), log,
                                                          attached, runtime.velocityCalibrationRunning);
            const auto description = synth->description();
            runtime.publishInstrument (layer, std::move (synth), description, {});
        }
        auto effect = std::make_unique<LoggingPlugin> (LoggingPlugin::Kind::onePole, "FX1", log, attached,
                                                       runtime.velocityCalibrationRunning);
        const auto effectDescription = effect->description();
        runtime.setFxSlotPlugin (0, std::move (effect), effectDescription);

        panel->fxChainPopup.showFxChainPopup();
        ASSERT_NE (panel->fxChainPopup.fxChainPopup, nullptr);
        auto& content = panel->fxChainPopup.fxPopupContentPanel;
        callOut = std::make_unique<LoggingCallOut> (callOutContent, content, log);
        ASSERT_EQ (callOut->getParentComponent(), &content);

        // "Calibrate v127" runs: its worker renders and then waits for the
        // message thread, which this test does not serve, to re-prepare.
        panel->velocityCalibration.captureNoteList = [] { return std::vector<int> { 60, 64 }; };
        panel->velocityCalibration.calibrationClicked();
        ASSERT_TRUE (panel->velocityCalibration.isRunning());
        // The analysis is known by its running flag alone.
        runtime.noiseFloorRunning = true;

        // Preparing releases first; only the shutdown's releases count.
        log.clear();
        std::atomic<bool> workerStarted { false };
        // The run holds its worker at its first step until the cancel flag is
        // set, then works on for a moment; its plan, above the memory limit,
        // is then refused without touching the plug-ins.
        auto& runner = panel->captureControl.autosampleThread;
        CaptureJobServices services;
        services.runtime = &runtime;
        services.memoryLimitBytes = 1;
        services.oneTimeCleanup = [&]
        {
            workerStarted = true;
            while (! runner.cancelFlag().load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            log.add ("worker ended");
        };
        runner.start ({}, services);
        while (! workerStarted)
            std::this_thread::yield();

        panel->onShutdownStep = [&, p = panel.get()] (const char* step)
        {
            juce::String line (step);
            if (line == "FX chain popup closed")
                line << (p->fxChainPopup.fxChainPopup == nullptr && content.getParentComponent() == nullptr
                                 && content.getIndexOfChildComponent (callOut.get()) >= 0
                             ? " (content kept)"
                             : " (content lost)");
            if ((line == "velocity calibration stopped" && p->velocityCalibration.isRunning())
                || (line == "noise-floor analysis stopped" && p->noiseFloor.isRunning()))
                line << " (still running)";
            log.add (line);
        };
        panel.reset();
    }
    EXPECT_EQ (log.joinIntoString (" | "), juce::StringArray ({ "worker ended", "capture thread joined", "re-prepare L1",
                                         "velocity calibration stopped", "noise-floor analysis stopped", "device callbacks detached",
                                         "runtime host ended", "release L1", "release L2", "instruments released",
                                         "call-outs dismissed", "FX chain popup closed (content kept)", "release FX1",
                                         "effects released", "looks detached" }).joinIntoString (" | "));
    // The dismissal arrives on a later turn, to a box whose parent is gone.
    pump (60);
    EXPECT_EQ (log[log.size() - 1], "call-out dismissed");
    EXPECT_EQ (callOut->getParentComponent(), nullptr);
    callOut.reset();
}

// The slider text boxes take their colours on a later turn, not during the
// notification; a refresh still pending when the panel goes does nothing.
TEST (AutosamplerComponent, TheLookAndFeelRefreshIsPostedAndDiesWithThePanel)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-look"), {}, {} });
    pump (40);
    const auto textBox = [&]() -> juce::Label*
    {
        for (auto* child : panel->options.sustainSlider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    };
    const juce::Colour lightOutline (0xFF64748Bu);
    ASSERT_NE (textBox(), nullptr);
    EXPECT_EQ (&panel->options.sustainSlider.getLookAndFeel(), &panel->autoLookAndFeel);
    EXPECT_EQ (textBox()->findColour (juce::Label::outlineColourId), lightOutline);
    // The slider builds a fresh text box at the change from its own colours
    // (a marker here); the panel's colours come later.
    panel->options.sustainSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::red);
    panel->sendLookAndFeelChange();
    ASSERT_NE (textBox(), nullptr);
    EXPECT_EQ (textBox()->findColour (juce::Label::outlineColourId), juce::Colours::red);
    pump (40);
    EXPECT_EQ (textBox()->findColour (juce::Label::outlineColourId), lightOutline);

    panel->sendLookAndFeelChange();
    panel.reset();
    pump (40); // the posted refresh finds no panel (clean under AddressSanitizer)
}

// The editor's hand-over calls on the real panel: "helix" and the clamped
// blend on the way in, blends 0 and 7 back as 1 and 4, and "Back to Editor".
TEST (AutosamplerComponent, TheEditorsHandOverReachesTheRealPanel)
{
    auto editor = std::make_unique<MainComponent>();
    editor->setSize (1400, 900);
    editor->samples = { editor_test::loopedNote (48), editor_test::loopedNote (60) };
    editor->rebuildSampleCards();
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);

    editor->expertMode = false;
    editor->selectedLoopAlgorithm = 0;
    editor->selectedHelixBlendPreset = 9;
    editor->openAutosampler();
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->isEasyWorkflowMode());
    EXPECT_EQ (panel->getLoopAlgorithmChoiceId(), 3);
    EXPECT_EQ (panel->getHelixBlendPreset(), 4);
    EXPECT_TRUE (panel->options.helixBlendButtons[3].getToggleState());

    for (auto [panelBlend, expected] : { std::pair { 0, 1 }, std::pair { 7, 4 } })
    {
        editor->samples[1].helixMode = true;
        editor->openAutosampler();
        panel->setHelixBlendPreset (panelBlend);
        editor->closeAutosampler();
        EXPECT_EQ (editor->selectedHelixBlendPreset, expected);
        EXPECT_EQ (editor->samples[1].helixBlendPreset, expected);
        EXPECT_FALSE (editor->autosamplerOpen);
    }

    editor->expertMode = true;
    editor->selectedLoopAlgorithm = 1;
    editor->openAutosampler();
    EXPECT_FALSE (panel->isEasyWorkflowMode());
    EXPECT_EQ (panel->getLoopAlgorithmChoiceId(), 2);
    panel->options.fluxButton.triggerClick();
    pump (20);
    // The panel's Easy button reaches the editor.
    panel->header.easyButton.triggerClick();
    pump (20);
    EXPECT_FALSE (editor->expertMode);
    panel->header.backToEditorButton.triggerClick();
    pump (20);
    EXPECT_FALSE (editor->autosamplerOpen);
    EXPECT_EQ (editor->samples.size(), 2u);
}

// The status line is the plan's summary, refreshed by the controls it reads.
TEST (AutosamplerComponent, TheStatusLineSummarisesThePlanTheControlsHold)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-summary"), {}, {} });
    const auto line = [&] { return panel->options.statusLabel.getText(); };
    EXPECT_TRUE (line().startsWith ("11 notes x 1 vel  =  11 samples  |  4.0s sustain  |  Loop")) << line();
    EXPECT_EQ (panel->plan.rangeLabel.getText(), panel->plan.rangeLabel.getText().trim());
    EXPECT_TRUE (panel->plan.rangeLabel.getText().isNotEmpty());

    panel->plan.noteStepBox.setSelectedId (12, juce::sendNotificationSync);
    EXPECT_TRUE (line().startsWith ("6 notes x 1 vel  =  6 samples")) << line();
    EXPECT_EQ (panel->keyboard.rangeStep, 12);

    panel->header.expertButton.triggerClick();
    pump (20);
    panel->plan.velocityLayersToggle.triggerClick();
    pump (20);
    EXPECT_TRUE (panel->plan.velocityLayerValues.isVisible());
    panel->plan.velocityLayerValues.setText ("30,60,90,110", true);
    pump (40);
    EXPECT_TRUE (line().startsWith ("6 notes x 4 vel  =  24 samples")) << line();

    panel->options.oneShotButton.triggerClick();
    pump (20);
    EXPECT_TRUE (line().contains ("sustain  |  One Shot  |")) << line();
    EXPECT_FALSE (panel->options.helixButton.isEnabled());
}

// Until the chooser lists arrive the instrument chooser offers "No Plugin"
// (id 1) and the listed instruments by name from id 2; a pick loads the
// instrument the item stood for, and the format filters narrow the list.
TEST (AutosamplerComponent, TheInstrumentChooserListsInstrumentsByNameAndLoadsThePick)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-chooser"), {}, {} });
    const auto describe = [] (const juce::String& name, const juce::String& format)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.fileOrIdentifier = "/plugins/" + name + "." + format.toLowerCase();
        d.isInstrument = true;
        d.uniqueId = name.hashCode();
        return d;
    };
    panel->knownPluginList.addType (describe ("Zeta", "VST3"));
    panel->knownPluginList.addType (describe ("alpha", "CLAP"));
    panel->knownPluginList.addType (describe ("Mid", "VST3"));
    panel->refreshPluginChooserLists();

    auto& chooser = panel->pluginControls.layer1Chooser;
    const auto items = [&]
    {
        juce::StringArray texts;
        for (int i = 0; i < chooser.getNumItems(); ++i)
            texts.add (juce::String (chooser.getItemId (i)) + " " + chooser.getItemText (i));
        return texts;
    };
    EXPECT_EQ (items(), juce::StringArray ({ "1 No Plugin", "2 alpha (CLAP)", "3 Mid (VST3)", "4 Zeta (VST3)" }));
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (chooser.getTextWhenNothingSelected(), "Choose Plugin");

    juce::StringArray requested;
    panel->loader.createPluginInstance = [&] (const juce::PluginDescription& d, double, int, juce::String& error)
    {
        requested.add (d.name);
        error = "not in this test";
        return std::unique_ptr<juce::AudioPluginInstance>();
    };
    chooser.setSelectedId (3, juce::sendNotificationSync);
    pump (40);
    EXPECT_EQ (requested, juce::StringArray ({ "Mid" }));
    EXPECT_TRUE (panel->options.statusLabel.getText().isNotEmpty());

    // The failed load marked Mid "warn" for a reason no scan writes, so it
    // carries the tag. The CLAP filter off: the VST3 instruments only, ids
    // from 2 again.
    EXPECT_EQ (panel->stores.stability.getPluginStabilityState (describe ("Mid", "VST3")), "warn");
    panel->pluginLayers.filterClap.triggerClick();
    pump (20);
    EXPECT_EQ (items(), juce::StringArray ({ "1 No Plugin", "2 Mid (VST3) [warn]", "3 Zeta (VST3)" }));
    // Every format off is refused: the last one stays on.
    panel->pluginLayers.filterVst3.triggerClick();
    pump (20);
    EXPECT_TRUE (panel->pluginLayers.filterVst3.getToggleState());
    EXPECT_EQ (items().size(), 3);
}

// The re-arm after a paused editor close prepares the in-process instrument
// again, but never one the isolated host runs.
TEST (AutosamplerComponent, TheEditorReArmSkipsAnInstrumentTheIsolatedHostRuns)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-rearm"), {}, {} });
    auto owned = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
    auto* synth = owned.get();
    const auto description = synth->description();
    panel->runtime.publishInstrument (0, std::move (owned), description, {});
    const int prepared = synth->prepares.load();

    panel->runtime.isolatedRequested = true;
    panel->editorWindows.rearmPluginForRealtime();
    EXPECT_EQ (synth->prepares.load(), prepared);

    panel->runtime.isolatedRequested = false;
    panel->editorWindows.rearmPluginForRealtime();
    EXPECT_EQ (synth->prepares.load(), prepared + 1);
}

// "Linked" gives each velocity layer one variant: both slots take the layer
// count as their steps and the link hint asks for a parameter while none is
// assigned; "Indep." goes back.
TEST (AutosamplerComponent, LinkedRoundRobinsTakeTheVelocityLayerCount)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-linked"), {}, {} });
    panel->setEasyWorkflowMode (false);
    panel->plan.velocityLayersToggle.setToggleState (true, juce::sendNotificationSync);
    panel->plan.velocityLayerValues.setText ("30,60,90,110", true);
    panel->roundRobin.roundRobinToggle.setToggleState (true, juce::sendNotificationSync);
    pump (40);
    ASSERT_TRUE (panel->roundRobin.linkedButton.isVisible());
    EXPECT_EQ (panel->roundRobin.linkedButton.getButtonText(), "Linked");

    panel->roundRobin.linkedButton.triggerClick();
    pump (20);
    EXPECT_EQ (panel->roundRobin.roundRobinVelocityCombineMode, 1);
    for (const auto& slot : panel->loader.roundRobinSlots)
        EXPECT_EQ (slot.steps, 4);
    // The setup popup opens with them.
    EXPECT_NE (panel->roundRobinPopups.roundRobinSetupWindow, nullptr);
    EXPECT_EQ (panel->roundRobin.slotControls[1].stepsBox.getSelectedId(), 4);
    EXPECT_TRUE (panel->roundRobin.linkInfoLabel.getText().startsWith ("Assign a CC/parameter"))
        << panel->roundRobin.linkInfoLabel.getText();
    EXPECT_TRUE (panel->options.statusLabel.getText().startsWith ("11 notes x 4 vel  =  44 samples"))
        << panel->options.statusLabel.getText();

    panel->roundRobin.independentButton.triggerClick();
    pump (20);
    EXPECT_EQ (panel->roundRobin.roundRobinVelocityCombineMode, 0);
    EXPECT_TRUE (panel->roundRobin.independentButton.getToggleState());
}

// The scan panel: the scan row sits in the plug-in tab with the title, the
// scan-paths caption and the collapse button; on a fresh folder it shows,
// collapsing hides it and "Plugin scan..." brings it back.
TEST (AutosamplerComponent, TheScanRowLivesInThePluginTabAndCollapses)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-scan-tabs"), {}, {} });
    panel->setSize (1000, 900);
    auto& tabs = panel->scanTabs;
    ASSERT_EQ (tabs.getNumTabs(), 2);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Hardware", "Plugin (VST/AU/CLAP)" }));
    EXPECT_EQ (tabs.getTabBackgroundColour (1), juce::Colour (0xfff4f4f5));
    EXPECT_EQ (tabs.getTabBarDepth(), 1);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 1);
    auto* pluginTab = tabs.getTabContentComponent (1);
    ASSERT_NE (pluginTab, nullptr);
    auto& collapse = panel->pluginControls.collapseScanPanelButton;
    for (juce::Component* c : { (juce::Component*)&panel->scanRow, (juce::Component*)&collapse,
                                (juce::Component*)&tabs.titleLabel, (juce::Component*)&tabs.scanPathsCaption,
                                (juce::Component*)&tabs.pluginLoadHostLabel, (juce::Component*)&tabs.scanFormatsLabel })
        EXPECT_EQ (c->getParentComponent(), pluginTab);
    EXPECT_TRUE (pluginTab->isParentOf (&panel->scanRow.scanButton));
    EXPECT_EQ (tabs.titleLabel.getText(), "Plugin Scan");
    EXPECT_EQ (tabs.scanPathsCaption.getText(), "Scan paths: VST3, AU, CLAP (; separated)");
    EXPECT_EQ (tabs.pluginLoadHostLabel.getText(), "Plugin Load / Host");
    EXPECT_EQ (tabs.scanFormatsLabel.getText(), "VST3/AU/CLAP scan.");
    EXPECT_EQ (collapse.getTitle(), "Collapse plugin scan panel");

    // Nothing known yet: the panel shows, the scan row laid out inside it.
    EXPECT_TRUE (tabs.isVisible());
    EXPECT_EQ (panel->pluginControls.scanAreaButton.getButtonText(), "Hide plugin scan");
    EXPECT_FALSE (panel->scanRow.scanButton.getBounds().isEmpty());
    // The title and the collapse button share the title strip; the captions
    // with nothing to show have no place.
    EXPECT_FALSE (tabs.titleLabel.getBounds().isEmpty());
    EXPECT_FALSE (collapse.getBounds().isEmpty());
    EXPECT_FALSE (tabs.titleLabel.getBounds().intersects (collapse.getBounds()));
    EXPECT_EQ (tabs.titleLabel.getY(), 8);
    for (auto* caption : { &tabs.pluginLoadHostLabel, &tabs.scanFormatsLabel, &tabs.scanPathsCaption })
        EXPECT_TRUE (caption->getBounds().isEmpty()) << caption->getText();
    EXPECT_TRUE (panel->getLocalBounds().contains (panel->getLocalArea (&collapse, collapse.getLocalBounds())));
    EXPECT_TRUE (panel->getLocalBounds().contains (panel->getLocalArea (&panel->scanRow, panel->scanRow.getLocalBounds())));
    const int shownHeight = panel->getMinimumContentHeight();

    collapse.triggerClick();
    pump (40);
    EXPECT_FALSE (tabs.isVisible());
    EXPECT_EQ (panel->pluginControls.scanAreaButton.getButtonText(), "Plugin scan...");
    EXPECT_EQ (panel->getMinimumContentHeight(), shownHeight - 262)
        << "190 px of scan panel, its 12 px gap and 60 px for the path field's six folders";

    panel->pluginControls.scanAreaButton.triggerClick();
    pump (40);
    EXPECT_TRUE (tabs.isVisible());
    EXPECT_EQ (panel->getMinimumContentHeight(), shownHeight);

    // The hardware source hides it.
    panel->runtime.sourceIsHardwareMode = true;
    panel->pluginControls.refreshSourceModeUi();
    EXPECT_FALSE (tabs.isVisible());
}

// The round-robin popups' controls live in the popups, never in the panel,
// and reach the plan: a slot's Steps and the real pass count change the
// summary's passes.
TEST (AutosamplerComponent, TheRoundRobinPopupControlsReachThePlan)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-rr-controls"), {}, {} });
    panel->setSize (1000, 1200);
    auto& rr = panel->roundRobin;
    panel->setEasyWorkflowMode (false);
    for (auto* c : rr.popupControls())
        EXPECT_FALSE (panel->isParentOf (c));

    rr.roundRobinToggle.setToggleState (true, juce::sendNotificationSync);
    rr.roundRobinMode = 1;
    rr.realCountBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (rr.roundRobinRealCount, 5);
    EXPECT_EQ (panel->captureSettings().roundRobinRealCount, 5);
    const auto withFive = panel->options.statusLabel.getText();
    rr.realCountBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_NE (panel->options.statusLabel.getText(), withFive);

    rr.slotControls[0].stepsBox.setSelectedId (4, juce::sendNotificationSync);
    rr.slotControls[0].toSlider.setValue (90.0, juce::sendNotificationSync);
    EXPECT_EQ (panel->captureSettings().roundRobinSlots[0].steps, 4);
    EXPECT_EQ (panel->captureSettings().roundRobinSlots[0].midiTo, 90);
}
