// The real panel's dual-layer rows and FX chain slots: the split note
// selectors read and write the runtime's split note under either middle-C
// naming, the split rows' switches reach the runtime, and during a capture
// run the effect slots, Layer / Split and the split Mono switches are
// disabled and refuse, working again once the run has ended, also when the
// run refreshed the plug-in rows itself.
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

using editor_test::pump;

namespace
{
AutosamplerComponentSetup setupIn (const char* name)
{
    return AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} };
}

void selectMiddleC (AutosamplerComponent& panel, int id)
{
    panel.plan.middleCBox.setSelectedId (id, juce::sendNotificationSync);
}

juce::String shownSplitNote (AutosamplerComponent& panel)
{
    return panel.pluginLayers.splitNoteBox.getText() + "/" + panel.pluginLayers.splitOctaveBox.getText();
}

// The test bundle's effect class, as a scan lists it.
juce::PluginDescription testEffect()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, BRINDLEX_TEST_VST3);
    for (auto* d : found)
        if (! d->isInstrument)
            return *d;
    ADD_FAILURE() << "no effect class in " << BRINDLEX_TEST_VST3;
    return {};
}

juce::String effectIn (AutosamplerComponent& panel, int slot)
{
    const auto& effect = panel.runtime.fxSlotPlugins[(size_t)slot];
    return effect != nullptr ? effect->getPluginDescription().name : juce::String();
}
} // namespace

TEST (AutosamplerDualLayer, TheSplitNoteShowsUnderEitherMiddleCAndTheSelectorsStoreIt)
{
    AutosamplerComponent panel (setupIn ("split-note"));
    ASSERT_EQ (panel.runtime.dualLayerSplitMidi.load(), 60);
    EXPECT_EQ (shownSplitNote (panel), "c/3");
    EXPECT_EQ (panel.pluginLayers.splitNoteBox.getNumItems(), 12);
    EXPECT_EQ (panel.pluginLayers.splitOctaveBox.getNumItems(), 9);

    // Switching the naming shows the same note the other way and keeps it.
    selectMiddleC (panel, 2);
    EXPECT_EQ (shownSplitNote (panel), "c/4");
    EXPECT_EQ (panel.runtime.dualLayerSplitMidi.load(), 60);
    selectMiddleC (panel, 1);
    EXPECT_EQ (shownSplitNote (panel), "c/3");
    EXPECT_EQ (panel.runtime.dualLayerSplitMidi.load(), 60);

    // A stored note is shown, its octave held to 0..8.
    struct Shown
    {
        int note, middleC;
        const char* shown;
    };
    for (const auto& c : { Shown { 0, 1, "c/0" }, Shown { 5, 1, "f/0" }, Shown { 120, 2, "c/8" }, Shown { 127, 1, "g/8" },
                           Shown { 61, 2, "c#/4" } })
    {
        panel.runtime.dualLayerSplitMidi = c.note;
        panel.plan.middleCBox.setSelectedId (c.middleC, juce::dontSendNotification);
        panel.dualLayer.showSplitNote();
        EXPECT_EQ (shownSplitNote (panel), c.shown) << c.note;
        EXPECT_EQ (panel.runtime.dualLayerSplitMidi.load(), c.note) << "showing never changes the note";
    }

    // A pick stores the note the selectors name under the current naming.
    struct Picked
    {
        int middleC, nameId, octaveId, stored;
    };
    for (const auto& c : { Picked { 1, 1, 4, 60 }, Picked { 2, 1, 5, 60 }, Picked { 1, 1, 1, 24 }, Picked { 2, 1, 1, 12 },
                           Picked { 1, 12, 9, 127 }, Picked { 2, 12, 9, 119 }, Picked { 1, 10, 4, 69 } })
    {
        selectMiddleC (panel, c.middleC);
        panel.pluginLayers.splitNoteBox.setSelectedId (c.nameId, juce::sendNotificationSync);
        panel.pluginLayers.splitOctaveBox.setSelectedId (c.octaveId, juce::sendNotificationSync);
        EXPECT_EQ (panel.runtime.dualLayerSplitMidi.load(), c.stored) << c.middleC << " " << c.nameId << " " << c.octaveId;
        EXPECT_EQ (panel.captureSettings().dualLayerSplitMidi, c.stored);
    }

    // The keyboard marks the split note while Split shows.
    panel.setEasyWorkflowMode (false);
    panel.pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    panel.pluginLayers.splitModeButton.triggerClick();
    pump (40);
    EXPECT_EQ (panel.keyboard.markerNote, 69);
}

TEST (AutosamplerDualLayer, TheTableHeadersAreSmallMutedCaptionsThatLetClicksThrough)
{
    AutosamplerComponent panel (setupIn ("dual-layer-headers"));
    auto& l = panel.pluginLayers;
    auto& r = panel.splitRows;
    const std::array<std::pair<juce::Label*, const char*>, 8> headers {
        { { &l.pluginCaption, "PLUGIN" }, { &l.statusCaption, "STATUS" }, { &l.gainCaption, "GAIN" },
          { &l.panCaption, "PAN" }, { &r.lengthCaption, "LENGTH (S)" }, { &r.loopModeCaption, "LOOP MODE" },
          { &r.monoCaption, "MONO" }, { &r.releaseFadeCaption, "RELEASE FADE" } }
    };
    for (auto [label, text] : headers)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (label->getText(), text);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 11.0f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xff8a8985));
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
    // The routing caption keeps its own, larger plain font.
    EXPECT_FLOAT_EQ (l.routingCaption.getFont().getHeight(), 12.0f);
    EXPECT_FALSE (l.routingCaption.getFont().isBold());
}

TEST (AutosamplerDualLayer, TheSplitRowsStartFromTheGlobalValuesAndTheirSwitchesReachTheRuntime)
{
    // The sliders' ranges and start values.
    juce::Slider sustain, fade;
    configureSplitSustainSlider (sustain, 4.0);
    EXPECT_EQ (sustain.getMinimum(), 0.1);
    EXPECT_EQ (sustain.getMaximum(), 300.0);
    EXPECT_NEAR (sustain.proportionOfLengthToValue (0.5), 10.0, 1.0e-9) << "10 s in the middle of the track";
    EXPECT_EQ (sustain.getValue(), 4.0);
    struct Case
    {
        double global, start;
    };
    for (const auto& c : { Case { 0.0, 0.05 }, Case { 12.0, 10.0 }, Case { 1.0, 1.0 } })
    {
        configureSplitFadeSlider (fade, c.global);
        EXPECT_EQ (fade.getValue(), c.start) << c.global;
    }

    AutosamplerComponent panel (setupIn ("split-rows"));
    auto& l1 = panel.splitRows.rows[0];
    auto& l2 = panel.splitRows.rows[1];
    EXPECT_EQ (l1.sustain.getValue(), panel.options.sustainSlider.getValue());
    EXPECT_EQ (l2.fade.getValue(), juce::jlimit (0.05, 10.0, panel.options.releaseFadeSlider.getValue()));
    EXPECT_TRUE (panel.splitRows.lastL1NoteToggle.getToggleState());
    EXPECT_FALSE (panel.splitRows.lastL1NoteToggle.isVisible());
    EXPECT_TRUE (l1.mono.getButtonText().isEmpty());

    panel.setEasyWorkflowMode (false);
    panel.pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    panel.pluginLayers.splitModeButton.triggerClick();
    pump (40);
    ASSERT_EQ (panel.runtime.dualLayerPlayMode.load(), 1);
    EXPECT_TRUE (panel.pluginLayers.splitModeButton.getToggleState());
    EXPECT_FALSE (panel.pluginLayers.layerModeButton.getToggleState());
    ASSERT_TRUE (l2.mono.isVisible());

    l2.mono.triggerClick();
    pump (40);
    EXPECT_TRUE (panel.runtime.dualLayerSplitMonoL2.load());
    EXPECT_FALSE (panel.runtime.dualLayerSplitMonoL1.load());
    EXPECT_TRUE (panel.runtime.isMonoCaptureForLayer (2));
    EXPECT_TRUE (panel.captureSettings().dualLayerSplitMonoL2);

    // One Shot on layer 1 leaves layer 2's choice alone.
    l1.oneShot.triggerClick();
    pump (40);
    panel.setSize (1200, 900);
    editor_test::saveTestArtefact (panel.createComponentSnapshot (panel.getLocalBounds()), "autosampler-split-rows");
    EXPECT_FALSE (panel.captureSettings().dualLayerSplitLoopModeL1);
    EXPECT_TRUE (panel.captureSettings().dualLayerSplitLoopModeL2);

    panel.pluginLayers.layerModeButton.triggerClick();
    pump (40);
    EXPECT_EQ (panel.runtime.dualLayerPlayMode.load(), 0);
    EXPECT_TRUE (panel.pluginLayers.layerModeButton.getToggleState());
    EXPECT_FALSE (panel.runtime.isMonoCaptureForLayer (2)) << "both layers follow the global Mono again";
}

// A run renders through the instruments and the chain: a pick, Load, Up / Dn,
// a route, Layer / Split and the split Mono switches would take the plug-in
// lock the run's passes hold, and later passes would render another chain.
TEST (AutosamplerRunLock, DuringARunTheEffectSlotsLayerSplitAndMonoRefuseAndAfterItTheyWork)
{
    AutosamplerComponent panel (setupIn ("run-lock"));
    panel.setSize (1200, 900);
    const auto effect = testEffect();
    panel.effectCatalog.fxList.addType (effect);
    panel.effectSlots.rebuildPluginCatalogs (panel.knownPluginList, {});
    panel.setEasyWorkflowMode (false);
    panel.pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    panel.fxChainPopup.fxChainButton.triggerClick();
    pump (60);
    ASSERT_NE (panel.fxChainPopup.fxChainPopup, nullptr);
    const auto popupShot = [&] (const char* name)
    {
        auto& content = panel.fxChainPopup.fxPopupContentPanel;
        editor_test::saveTestArtefact (content.createComponentSnapshot (content.getLocalBounds()), name);
    };

    const auto pick = [&] (int slot)
    {
        panel.effectCatalog.selectFxByIdentifier (panel.effectSlots.fxSlotChoosers[(size_t)slot],
                                                  panel.effectCatalog.fxSlotCatalogIndices[(size_t)slot],
                                                  effect.createIdentifierString(), juce::sendNotificationSync);
    };
    // Until routed, every slot's effect follows both layers.
    for (const auto& route : panel.runtime.fxSlotLayerRoutes)
        EXPECT_EQ (route.load(), 2);
    pick (0);
    ASSERT_EQ (effectIn (panel, 0), "Brindlex Test VST3 Effect") << panel.scanner.progressText;

    auto& slot0 = panel.fxChainPopup.rows[0];
    auto& slot1 = panel.fxChainPopup.rows[1];
    auto& l1 = panel.splitRows.rows[0];
    const auto locked = [&]
    {
        return std::vector<bool> { panel.effectSlots.fxSlotChoosers[1].isEnabled(), slot1.search.isEnabled(),
                                   slot0.down.isEnabled(), slot1.up.isEnabled(), slot0.l2.isEnabled(),
                                   panel.pluginLayers.layerModeButton.isEnabled(),
                                   panel.pluginLayers.splitModeButton.isEnabled(), l1.mono.isEnabled() };
    };
    const std::vector<bool> allEnabled (8, true), allDisabled (8, false);
    EXPECT_EQ (locked(), allEnabled);

    // The panel timer follows the run.
    panel.captureControl.autosampleRunning = true;
    EXPECT_TRUE (editor_test::pumpUntil ([&] { return locked() == allDisabled; }, 5000));
    popupShot ("autosampler-fx-during-run");

    // Each refuses with its reason and changes nothing.
    const auto status = [&] { return panel.options.statusLabel.getText(); };
    panel.showStatus ({});
    pick (1);
    EXPECT_EQ (effectIn (panel, 1), "");
    EXPECT_EQ (panel.effectSlots.fxSlotChoosers[1].getSelectedId(), 1) << "the chooser shows the empty slot again";
    EXPECT_EQ (status(), FxChainPopup::fxChangeRefusedText);

    // "Load" of a slot whose chooser shows the effect.
    panel.effectCatalog.selectFxByIdentifier (panel.effectSlots.fxSlotChoosers[1], panel.effectCatalog.fxSlotCatalogIndices[1],
                                              effect.createIdentifierString(), juce::dontSendNotification);
    panel.updateFxSlotControls (1);
    EXPECT_FALSE (slot1.load.isEnabled());
    for (auto* click : { &slot1.load.onClick, &slot0.down.onClick, &slot1.up.onClick, &slot0.l2.onClick })
    {
        panel.showStatus ({});
        (*click)();
        EXPECT_EQ (status(), FxChainPopup::fxChangeRefusedText);
    }
    EXPECT_EQ (effectIn (panel, 0), "Brindlex Test VST3 Effect");
    EXPECT_EQ (effectIn (panel, 1), "");
    EXPECT_EQ (panel.runtime.fxSlotLayerRoutes[0].load(), 2);

    panel.showStatus ({});
    panel.pluginLayers.splitModeButton.onClick();
    EXPECT_EQ (panel.runtime.dualLayerPlayMode.load(), 0);
    EXPECT_EQ (status(), DualLayerControls::refusedText);

    // A click toggles the switch before its callback: the refusal puts it back.
    panel.showStatus ({});
    l1.mono.setToggleState (true, juce::dontSendNotification);
    l1.mono.onClick();
    EXPECT_FALSE (l1.mono.getToggleState());
    EXPECT_FALSE (panel.runtime.dualLayerSplitMonoL1.load());
    EXPECT_EQ (status(), DualLayerControls::refusedText);

    // Disabled controls ignore clicks.
    panel.pluginLayers.layerModeButton.triggerClick();
    slot0.down.triggerClick();
    pump (40);
    EXPECT_EQ (effectIn (panel, 0), "Brindlex Test VST3 Effect");

    // After the run everything works again: Dn moves the effect to FX 2.
    panel.captureControl.autosampleRunning = false;
    EXPECT_TRUE (editor_test::pumpUntil ([&] { return locked() == allEnabled; }, 5000));
    EXPECT_TRUE (slot1.load.isEnabled());
    slot1.load.triggerClick();
    pump (40);
    EXPECT_EQ (effectIn (panel, 1), "Brindlex Test VST3 Effect");
    panel.effectSlots.clearFxSlot (1);
    slot0.down.triggerClick();
    pump (40);
    EXPECT_EQ (effectIn (panel, 0), "");
    EXPECT_EQ (effectIn (panel, 1), "Brindlex Test VST3 Effect");
    popupShot ("autosampler-fx-after-dn");
    slot1.l2.triggerClick();
    pump (40);
    EXPECT_EQ (panel.runtime.fxSlotLayerRoutes[1].load(), 1);
    panel.pluginLayers.splitModeButton.triggerClick();
    pump (40);
    EXPECT_EQ (panel.runtime.dualLayerPlayMode.load(), 1);
    l1.mono.triggerClick();
    pump (40);
    EXPECT_TRUE (panel.runtime.dualLayerSplitMonoL1.load());
    pick (0);
    EXPECT_EQ (effectIn (panel, 0), "Brindlex Test VST3 Effect");
}

TEST (AutosamplerRunLock, ACalibrationOrANoiseFloorRunLocksThemToo)
{
    AutosamplerComponent panel (setupIn ("run-kinds"));
    panel.setEasyWorkflowMode (false);
    panel.pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    auto& split = panel.pluginLayers.splitModeButton;
    auto& runtime = panel.runtime;
    for (auto* flag : { &runtime.velocityCalibrationRunning, &runtime.noiseFloorRunning, &runtime.hardwareDiagnosticsRunning })
    {
        *flag = true;
        EXPECT_TRUE (editor_test::pumpUntil ([&] { return ! split.isEnabled(); }, 5000));
        EXPECT_FALSE (panel.effectSlots.fxSlotChoosers[0].isEnabled());
        panel.showStatus ({});
        split.onClick();
        EXPECT_EQ (runtime.dualLayerPlayMode.load(), 0);
        EXPECT_EQ (panel.options.statusLabel.getText(), DualLayerControls::refusedText);

        *flag = false;
        EXPECT_TRUE (editor_test::pumpUntil ([&] { return split.isEnabled(); }, 5000));
        EXPECT_TRUE (panel.effectSlots.fxSlotChoosers[0].isEnabled());
    }
    split.triggerClick();
    pump (40);
    EXPECT_EQ (runtime.dualLayerPlayMode.load(), 1);
}

// A run's start and end refresh the plug-in rows themselves before the panel
// timer sees them (the end of a capture does): the lock must follow the run
// all the same, and the split Mono switches with it.
TEST (AutosamplerRunLock, TheLockEndsWithTheRunWhenTheRunRefreshedThePluginRowsFirst)
{
    AutosamplerComponent panel (setupIn ("run-lock-refreshed"));
    panel.setEasyWorkflowMode (false);
    panel.pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    auto& split = panel.pluginLayers.splitModeButton;
    auto& mono = panel.splitRows.rows[1].mono;
    const auto lockShown = [&] (bool locked)
    {
        return split.isEnabled() != locked && panel.pluginLayers.layerModeButton.isEnabled() != locked
               && mono.isEnabled() != locked;
    };
    for (int run = 0; run < 2; ++run)
    {
        panel.captureControl.autosampleRunning = true;
        panel.refreshPluginControls();
        EXPECT_TRUE (editor_test::pumpUntil ([&] { return lockShown (true); }, 5000)) << "run " << run;

        panel.captureControl.autosampleRunning = false;
        panel.refreshPluginControls();
        EXPECT_TRUE (editor_test::pumpUntil ([&] { return lockShown (false); }, 5000)) << "run " << run;
    }
    split.triggerClick();
    pump (40);
    EXPECT_EQ (panel.runtime.dualLayerPlayMode.load(), 1);
    mono.triggerClick();
    pump (40);
    EXPECT_TRUE (panel.runtime.dualLayerSplitMonoL2.load());
}

// The global capture options give way to the split rows, and an open effect
// chain widens for the route buttons of two layers.
TEST (AutosamplerDualLayer, SplitDimsTheGlobalOptionsAndTheOpenChainWidensForTheRoutes)
{
    AutosamplerComponent panel (setupIn ("split-dims"));
    panel.setSize (1200, 900);
    panel.setEasyWorkflowMode (false);
    panel.setUiScale (1.25f);
    panel.fxChainPopup.fxChainButton.triggerClick();
    pump (40);
    ASSERT_NE (panel.fxChainPopup.fxChainPopup, nullptr);
    EXPECT_EQ (panel.fxChainPopup.fxPopupContentPanel.getWidth(), 660);
    EXPECT_TRUE (panel.fxChainPopup.rows[0].l1.getBounds().isEmpty());

    panel.pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    panel.pluginLayers.splitModeButton.triggerClick();
    pump (40);
    ASSERT_EQ (panel.runtime.dualLayerPlayMode.load(), 1);
    EXPECT_EQ (panel.fxChainPopup.fxPopupContentPanel.getWidth(), 715);
    EXPECT_EQ (panel.fxChainPopup.rows[0].l1.getBounds(), juce::Rectangle<int> (551, 106, 48, 32));
    auto& o = panel.options;
    EXPECT_FALSE (o.loopButton.isEnabled());
    EXPECT_EQ (o.oneShotButton.getTooltip(), CaptureOptionRows::splitLoopTooltip);
    EXPECT_FALSE (o.monoToggle.isEnabled());
    EXPECT_NEAR (o.monoToggle.getAlpha(), 0.42f, 0.01f);
    EXPECT_FALSE (o.sustainSlider.isEnabled());
    // The summary's restyle keeps the overridden pair neutral.
    panel.updateCaptureSummary();
    EXPECT_EQ (o.loopButton.findColour (juce::TextButton::textColourOffId),
               o.oneShotButton.findColour (juce::TextButton::textColourOffId));

    // The hardware source never splits: its sustain and fade stay usable
    // whatever the hidden Second Layer and Split say.
    panel.runtime.sourceIsHardwareMode = true;
    panel.updateSustainAndTailControls();
    EXPECT_TRUE (o.sustainSlider.isEnabled());
    EXPECT_NEAR (o.sustainSlider.getAlpha(), 1.0f, 0.01f);
    panel.runtime.sourceIsHardwareMode = false;

    panel.pluginLayers.layerModeButton.triggerClick();
    pump (40);
    EXPECT_TRUE (o.loopButton.isEnabled());
    EXPECT_TRUE (o.monoToggle.isEnabled());
    EXPECT_TRUE (o.sustainSlider.isEnabled());
    panel.fxChainPopup.closeFxChainPopup();
    pump (40);
}
