// The real autosampler panel's half of a profile: every setting through a
// profile file onto a fresh panel with the VST3 test synth (its state comes
// back), a plug-in profile loaded on the hardware source, what a load says
// when a plug-in is missing, the controls the load sets, and every capture
// setting from its control through a profile into the next run.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerPanelProfile.h"
#include "autosampler/panel/CaptureControl.h"
#include "autosampler/plan/CaptureSummary.h"
#include "pluginhost/PluginTestSupport.h"
#include "session/ProfileFile.h"
#include "autosampler/panel/ProfileTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "Vst3TestSynth.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using profile_test::gainOf;
using profile_test::keysOf;
using profile_test::parse;

using testing_support::pumpMessagesUntil;

// The condition is never true, so this runs the message loop for the whole time given. It suits
// work that has no state to wait on.
void pumpInAutosamplerPanelProfile (double seconds)
{
    pumpMessagesUntil ([] { return false; }, seconds);
}

juce::PluginDescription vst3Synth()
{
    return vst3TestSynthDescription();
}


// A panel over its own temporary folder that already knows the test synth. Each rig in a test gets
// a different name, so a saved and a fresh panel share no stores through that folder.
struct PanelRig
{
    explicit PanelRig (const juce::String& name)
        : panel (AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} })
    {
        panel.setSize (1000, 900);
        synth = vst3Synth();
        panel.knownPluginList.addType (synth);
        // The synth has to be in the known list before the choosers are rebuilt from it; a
        // profile's identifier can then be matched to an entry.
        panel.refreshPluginChooserLists();
    }

    // Posted clicks and source switches have all run.
    void settle()
    {
        // A click from triggerClick is posted, so a switch may not have begun when this is called.
        // The first wait lets a running switch end, the short pump delivers posted clicks, and the
        // second wait covers a switch that those clicks began.
        pumpMessagesUntil ([this] { return ! panel.sourceSwitch.sourceSwitchInProgress.load(); }, 20.0);
        pumpInAutosamplerPanelProfile (0.15);
        pumpMessagesUntil ([this] { return ! panel.sourceSwitch.sourceSwitchInProgress.load(); }, 20.0);
    }

    // A borrowed pointer that the runtime owns: null while layer 1 is empty, and to be fetched
    // again after a load instead of being kept.
    juce::AudioPluginInstance* instance() { return panel.runtime.layer1Instance.get(); }
    juce::String status() { return panel.options.statusLabel.getText(); }

    AutosamplerComponent panel;
    juce::PluginDescription synth;
};

// Every key of the section, none at its default.
juce::String everyKeyJson (const juce::String& synthIdentifier, bool hardware)
{
    // Values are picked so that mistakes show. The custom notes are unsorted and lie inside the
    // range, so a load must narrow 40..80 to 41..79, and the settings of layer 1 and layer 2
    // mostly differ. The layer-2 identifier is empty and no plug-in state is given, so tests that
    // need either set it through an instance.
    return R"({"sourceIsHardwareMode":)" + juce::String (hardware ? "true" : "false") + R"(,"easyWorkflowMode":false,
        "rangeStart":40,"rangeEnd":80,"noteStep":3,"customNoteSelectionActive":true,"customSelectedMidiNotes":[79,41,45],
        "middleCIs3":false,"sustainSeconds":7.5,"velocityLayersEnabled":true,"singleVelocity":90,
        "velocityLayerValues":"20,40,127","tailFast":false,"shortTailFadeSeconds":2.5,"offlineMidiLegacy095ListOnly":true,
        "offlineSamplePlayerThrottle":true,"pluginOfflineMono":true,"loopRenderMode":false,"loopFindAlgorithm":"xray",
        "helixBlendPreset":2,"midiChannel":10,"monitorEnabled":false,"hardwareMonoInput":true,
        "pluginIdentifier":")" + synthIdentifier + R"(","pluginName":"Brindlex Test Synth",
        "pluginInstrumentLayerEnabled":true,"pluginIdentifierLayer2":"","pluginLayer1Mix":0.75,"pluginLayer2Mix":1.5,
        "pluginLayer1Pan":-0.5,"pluginLayer2Pan":0.25,"fxSlotLayerRoutes":[1,2,0,1],"dualLayerPlayMode":1,
        "dualLayerSplitMidi":66,"dualLayerSplitSustainSecL1":3.2,"dualLayerSplitSustainSecL2":6.4,
        "dualLayerSplitLoopModeL1":false,"dualLayerSplitLoopModeL2":true,"dualLayerSplitTailFadeSecL1":0.5,
        "dualLayerSplitTailFadeSecL2":2.0,"dualLayerSplitBoundarySampleL1":true,"dualLayerSplitMonoL1":true,
        "dualLayerSplitMonoL2":false,"namingBase":"Pad","namingSeparator":2,"namingNoteSuffix":2,"easyRangeStartNote":3,
        "easyRangeStartOctave":4,"easyRangeEndNote":5,"easyRangeEndOctave":8,"filterVst3":true,"filterAu":false,
        "filterClap":false,"filterVst2":false,"hidePluginsCatalogMode":1,"experimentalVst3LoadGate":false,
        "experimentalVst3InitWorker":true,"pluginUiHalf":true,"minimalAuHostUi":true,"roundRobinEnabled":true,
        "roundRobinMode":1,"roundRobinRealCount":4,"roundRobinVelocityCombineMode":1,"zoneSmoothingEnabled":true,
        "roundRobinSlots":[{"parameterIndex":2,"clapMapped":true,"clapParamId":-2147483647,"clapPlainMin":-1.0,
                            "clapPlainMax":5.0,"parameterName":"Detune","midiFrom":10,"midiTo":100,"steps":4,
                            "hardwareMidiCc":20,"pluginMidiCc":74,"targetLayer":2},
                           {"parameterIndex":-1,"clapMapped":false,"clapParamId":-2,"clapPlainMin":0.0,
                            "clapPlainMax":1.0,"parameterName":"","midiFrom":0,"midiTo":127,"steps":9,
                            "hardwareMidiCc":-1,"pluginMidiCc":-1,"targetLayer":1}]})";
}



// Saves through the profile file, checks the file with jq, and loads it back.
juce::var throughProfileFile (const juce::var& section, const juce::String& name)
{
    // Only the autosampler section is filled in, and hasAutosampler is checked after reading to
    // show that the section was recognised.
    ProfileFileContent content;
    content.autosampler = section;
    const auto file = testing_support::makeTempFolder (name).getChildFile ("set.profile");
    // Written as UTF-8 without a byte order mark and with its line endings as they are, so that an
    // outside JSON reader accepts it.
    EXPECT_TRUE (file.replaceWithText (profileFileText (content, juce::Time::getCurrentTime()), false, false, nullptr));
    juce::ChildProcess jq;
    // With -e, jq also exits with an error when the result is null or false, so a file without
    // rangeStart fails as well as one that does not parse.
    EXPECT_TRUE (testing_support::startProgram (jq, juce::StringArray { "jq", "-e", ".autosampler.rangeStart", file.getFullPathName() }));
    // Reading the output to its end waits for the program, which has to be over before its exit
    // code means anything.
    jq.readAllProcessOutput();
    EXPECT_EQ (jq.getExitCode(), 0u) << "jq does not read the profile";
    const auto read = readProfileFileAt (file);
    EXPECT_TRUE (read.ok()) << read.error;
    EXPECT_TRUE (read.hasAutosampler);
    return read.autosampler;
}

// The text `python3 -m base64 -d` makes of a Base64 text.
juce::MemoryBlock pythonDecoded (const juce::String& text, const juce::String& name)
{
    // Decoding with Python instead of JUCE checks that the text is standard Base64; an encoder and
    // decoder that shared a private variant would agree with each other and hide it.
    const auto in = testing_support::makeTempFolder (name).getChildFile ("state.b64");
    EXPECT_TRUE (in.replaceWithText (text));
    juce::ChildProcess python;
    // The shell is there for the redirections. Both paths stand in single quotes, so spaces in the
    // folder name do not split them.
    EXPECT_TRUE (testing_support::startProgram (python, juce::StringArray { "sh", "-c", "python3 -m base64 -d < '" + in.getFullPathName() + "' > '"
                                                                   + in.getFullPathName() + ".bin'" }));
    python.readAllProcessOutput();
    EXPECT_EQ (python.getExitCode(), 0u);
    // Stays empty if the decoded file is not there, and the caller's comparison then fails.
    juce::MemoryBlock bytes;
    juce::File (in.getFullPathName() + ".bin").loadFileAsData (bytes);
    return bytes;
}

void expectSameSections (const juce::var& expected, const juce::var& actual)
{
    // The key lists are compared as well as the values, because the loop below follows the
    // expected keys and would miss an extra one in the actual section.
    EXPECT_EQ (keysOf (actual), keysOf (expected));
    // Values are compared as JSON text because two vars holding objects are equal only if they
    // hold the same object, and roundRobinSlots is an array of objects.
    for (const auto& key : keysOf (expected))
        EXPECT_EQ (juce::JSON::toString (actual[juce::Identifier (key)], true),
                   juce::JSON::toString (expected[juce::Identifier (key)], true))
            << key;
}
} // namespace

// Saves one panel, loads the result on a second one through a real file, and then compares three
// things: the plug-in parameters, the whole section written again, and the controls.
TEST (AutosamplerPanelProfile, EveryKeyAndBothPluginStatesComeBackOnAFreshPanel)
{
    PanelRig saved ("profile-saved");
    const auto id = saved.synth.createIdentifierString();
    saved.panel.applyProfileState (parse (everyKeyJson (id, false)));
    // The load goes on through posted work, so the instance is looked at after settling.
    saved.settle();
    ASSERT_NE (saved.instance(), nullptr) << saved.status();
    EXPECT_EQ (saved.panel.runtime.loadedPluginIdentifier, id);
    // Gain away from its default, and a second instance on layer 2.
    auto* gain = gainOf (saved.instance());
    ASSERT_NE (gain, nullptr);
    // Layer 1 gets 0.8 and layer 2 gets 0.3 below, so a state that lands on the wrong layer shows.
    gain->setValueNotifyingHost (0.8f);
    {
        // Layer 2 is created and published by hand, since the JSON above leaves its identifier
        // empty. Writing the profile must then pick up its identifier and state from the runtime.
        juce::VST3PluginFormat format;
        juce::String error;
        auto layer2 = format.createInstanceFromDescription (saved.synth, 48000.0, 512, error);
        ASSERT_NE (layer2, nullptr) << error;
        gainOf (layer2.get())->setValueNotifyingHost (0.3f);
        saved.panel.runtime.publishInstrument (1, std::move (layer2), saved.synth, {});
    }
    // Taken after the gain was set and right before the profile is written, so both hold the same
    // state.
    juce::MemoryBlock instanceState;
    saved.instance()->getStateInformation (instanceState);

    const auto written = saved.panel.writeProfileState();
    EXPECT_EQ (keysOf (written), autosamplerProfileKeys()) << "67 keys in table order";
    EXPECT_EQ (pythonDecoded (written["pluginStateBase64"].toString(), "profile-state"), instanceState);
    // The settings as the panel took them (custom notes set the range).
    EXPECT_EQ ((int) written["rangeStart"], 41);
    // The lowest and highest of the custom notes 79, 41 and 45 replace the 40 and 80 given in the
    // JSON.
    EXPECT_EQ ((int) written["rangeEnd"], 79);
    EXPECT_FALSE ((bool) written["middleCIs3"]);
    EXPECT_FALSE ((bool) written["tailFast"]);
    EXPECT_EQ (written["loopFindAlgorithm"].toString(), "xray");
    // The id is an unsigned 32-bit number in the slot and a signed one in the profile: 0x80000001
    // is written as -2147483647 and has to come back as 0x80000001, which is checked further down.
    EXPECT_EQ ((int) written["roundRobinSlots"][0]["clapParamId"], -2147483647);

    PanelRig fresh ("profile-fresh");
    fresh.panel.applyProfileState (throughProfileFile (written, "profile-file"));
    fresh.settle();
    ASSERT_NE (fresh.instance(), nullptr) << fresh.status();
    ASSERT_NE (gainOf (fresh.instance()), nullptr);
    // A plug-in at its default gain would fail here, so this shows that the state was applied and
    // not just that the synth was loaded.
    EXPECT_NEAR (gainOf (fresh.instance())->getValue(), 0.8f, 1.0e-6f);
    // The layer-2 keys load layer 2 with its own state.
    ASSERT_NE (fresh.panel.runtime.layer2Instance, nullptr) << fresh.status();
    ASSERT_NE (gainOf (fresh.panel.runtime.layer2Instance.get()), nullptr);
    EXPECT_NEAR (gainOf (fresh.panel.runtime.layer2Instance.get())->getValue(), 0.3f, 1.0e-6f);
    // Writing again from the fresh panel covers the keys that have no check of their own here,
    // provided that the load and the save do not both skip the same key.
    expectSameSections (written, fresh.panel.writeProfileState());

    // And the controls show it.
    auto& p = fresh.panel;
    EXPECT_FALSE (p.isEasyWorkflowMode());
    EXPECT_TRUE (p.plan.c4Button.getToggleState());
    EXPECT_TRUE (p.options.trueZeroButton.getToggleState());
    EXPECT_FALSE (p.loopRenderMode) << "One Shot";
    EXPECT_TRUE (p.options.xrayButton.getToggleState());
    // The buttons are indexed from 0 and the presets from 1, so preset 2 is button 1.
    EXPECT_TRUE (p.options.helixBlendButtons[1].getToggleState());
    // Both start as true and are filled in by reference, so the check fails if the slider still
    // takes clicks itself.
    bool sliderTakesClicks = true, childrenTakeClicks = true;
    p.plan.rangeSlider.getInterceptsMouseClicks (sliderTakesClicks, childrenTakeClicks);
    EXPECT_FALSE (sliderTakesClicks) << "custom notes own the range";
    EXPECT_TRUE (p.pluginLayers.splitModeButton.getToggleState());
    EXPECT_EQ (p.runtime.layer2Level.load(), 1.5f);
    EXPECT_EQ (p.runtime.fxSlotLayerRoutes[1].load(), 2);
    EXPECT_EQ (p.roundRobin.realCountBox.getSelectedId(), 4);
    // The slot holds the name "Detune", hardware controller 20 and plug-in controller 74. On the
    // plug-in source the plug-in controller is the one shown, and it takes the place of the name
    // in the label.
    EXPECT_EQ (p.roundRobin.slotControls[0].parameterLabel.getText(), "(CC 74)");
    EXPECT_EQ (p.roundRobin.slotControls[0].controllerField.getText(), "74");
    EXPECT_EQ (p.roundRobin.slotControls[0].layerButton.getButtonText(), "L2");
    EXPECT_EQ (p.loader.roundRobinSlots[0].clapParamId, 0x80000001u);
    EXPECT_TRUE (p.splitRows.lastL1NoteToggle.getToggleState());
    EXPECT_TRUE (p.editorWindows.pluginUiHalf);
    EXPECT_TRUE (p.notePreviews.roundRobinEnabled);
    EXPECT_EQ (p.notePreviews.midiChannelItemId, 10);
}

// Loads a plug-in before switching to hardware, so the absent state follows from the source and
// not from a panel that had no plug-in to begin with.
TEST (AutosamplerPanelProfile, AHardwareProfileHoldsNoStateAndSwitchesThePanelToHardware)
{
    PanelRig saved ("profile-hw-saved");
    const auto id = saved.synth.createIdentifierString();
    saved.panel.applyProfileState (parse (everyKeyJson (id, false)));
    saved.settle();
    ASSERT_NE (saved.instance(), nullptr);
    saved.panel.header.hardwareSourceButton.triggerClick();
    saved.settle();
    ASSERT_TRUE (saved.panel.usesHardwareSource());
    const auto written = saved.panel.writeProfileState();
    // Two keys fewer than the 67 of a plug-in profile with both layers loaded.
    EXPECT_EQ (keysOf (written).size(), 65);
    EXPECT_FALSE (written.hasProperty ("pluginStateBase64"));

    PanelRig fresh ("profile-hw-fresh");
    fresh.panel.applyProfileState (throughProfileFile (written, "profile-hw-file"));
    fresh.settle();
    // The fresh panel starts on the plug-in source, so this shows that the load made the switch
    // and that it has finished.
    EXPECT_TRUE (fresh.panel.usesHardwareSource());
    expectSameSections (written, fresh.panel.writeProfileState());
}

// Covers a load that has to wait for a source switch: first with a plug-in that exists, then with
// one that does not. In both cases the outcome is read after the switch.
TEST (AutosamplerPanelProfile, APluginProfileLoadedOnTheHardwareSourceLoadsItsPluginAfterTheSwitch)
{
    PanelRig saved ("profile-deferred-saved");
    saved.panel.applyProfileState (parse (everyKeyJson (saved.synth.createIdentifierString(), false)));
    saved.settle();
    ASSERT_NE (saved.instance(), nullptr);
    // Moved off its default, so the check at the end tells a restored state from a newly created
    // plug-in.
    gainOf (saved.instance())->setValueNotifyingHost (0.8f);
    const auto written = saved.panel.writeProfileState();

    PanelRig onHardware ("profile-deferred-hw");
    onHardware.panel.header.hardwareSourceButton.triggerClick();
    onHardware.settle();
    ASSERT_TRUE (onHardware.panel.usesHardwareSource());
    // Picked on the hardware source (nothing loads there): the profile's
    // choice of the same entry still loads it once the switch has run.
    auto& chooser = onHardware.panel.pluginControls.layer1Chooser;
    // The notification is synchronous, so the chooser's handler has run by the next line and the
    // missing instance there is its final answer.
    chooser.setSelectedId (chooser.getItemId (1), juce::sendNotificationSync);
    ASSERT_EQ (onHardware.instance(), nullptr);
    onHardware.panel.applyProfileState (written);
    // Read before the message loop runs again, so it shows the state at the moment
    // applyProfileState returns.
    EXPECT_EQ (onHardware.instance(), nullptr) << "nothing loads before the switch";
    onHardware.settle();
    // Settling covers the switch but not necessarily the load that follows it, so this waits up to
    // 20 seconds for the instance itself.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return onHardware.instance() != nullptr; }, 20.0)) << onHardware.status();
    EXPECT_FALSE (onHardware.panel.usesHardwareSource());
    EXPECT_NEAR (gainOf (onHardware.instance())->getValue(), 0.8f, 1.0e-6f);
    EXPECT_FALSE (onHardware.status().startsWith ("Profile plugin"));

    // A plug-in that is not there is named once the switch has run.
    PanelRig missing ("profile-deferred-missing");
    missing.panel.header.hardwareSourceButton.triggerClick();
    missing.settle();
    // Copying a var would share the object behind it, and the two changes below would then reach
    // the written profile too. clone makes a separate object.
    auto gone = written.clone();
    gone.getDynamicObject()->setProperty ("pluginIdentifier", "VST3-Gone Synth-1-2");
    gone.getDynamicObject()->setProperty ("pluginName", "Gone Synth");
    missing.panel.applyProfileState (gone);
    missing.settle();
    // Waits for the message by its prefix first, so that the exact text is compared once it has
    // arrived.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return missing.status().startsWith ("Profile plugin"); }, 20.0));
    EXPECT_EQ (missing.status(), "Profile plugin not found: Gone Synth");
    EXPECT_FALSE (missing.panel.usesHardwareSource());
    EXPECT_EQ (missing.panel.plan.noteStepBox.getSelectedId(), 3) << "the rest of the profile applied";
}

// The profile names a plug-in that is not installed but carries a state. That state must not be
// given to the plug-in that happens to be loaded.
TEST (AutosamplerPanelProfile, AMissingPluginIsNamedAndTheLoadedOneKeepsItsState)
{
    PanelRig rig ("profile-missing");
    rig.panel.applyProfileState (parse (everyKeyJson (rig.synth.createIdentifierString(), false)));
    rig.settle();
    ASSERT_NE (rig.instance(), nullptr);
    // A value of its own, so that either a reset or the foreign state would move it.
    gainOf (rig.instance())->setValueNotifyingHost (0.25f);

    auto* object = new juce::DynamicObject();
    object->setProperty ("pluginIdentifier", "VST3-Gone Synth-1-2");
    object->setProperty ("pluginName", "Gone Synth");
    // A state of the same size as the loaded plug-in's, so it would be taken.
    juce::MemoryBlock state;
    rig.instance()->getStateInformation (state);
    // Keeps the size and blanks the content, so taking it by mistake could not pass for the real
    // state.
    state.fillWith (0);
    object->setProperty ("pluginStateBase64", juce::Base64::toBase64 (state.getData(), state.getSize()));
    object->setProperty ("noteStep", 7);
    // The var takes a counted reference to the object, which frees it when the last reference
    // goes.
    rig.panel.applyProfileState (juce::var (object));
    rig.settle();
    EXPECT_EQ (rig.status(), "Profile plugin not found: Gone Synth");
    // A setting next to the missing plug-in's keys still arrives, so the failed lookup does not
    // stop the load.
    EXPECT_EQ (rig.panel.plan.noteStepBox.getSelectedId(), 7);
    EXPECT_NEAR (gainOf (rig.instance())->getValue(), 0.25f, 1.0e-6f);
}

// Runs in stages on one panel: an empty profile over changed settings, the split selectors, then
// one slot seen on both sources. Each stage starts from what the one before it left, so their
// order matters.
TEST (AutosamplerPanelProfile, TheLoadSetsTheControlsAsThePartsEdgeCasesSay)
{
    PanelRig rig ("profile-edges");
    auto& p = rig.panel;
    // An empty object over changed settings: every default, the rest kept.
    p.applyProfileState (parse (everyKeyJson ({}, false)));
    rig.settle();
    // With no keys at all, some settings go back to defaults and others stay as they were. The
    // checks that follow treat the two groups apart, and a new key has to be placed in one of
    // them.
    p.applyProfileState (parse ("{}"));
    rig.settle();
    EXPECT_TRUE (p.isEasyWorkflowMode());
    EXPECT_TRUE (p.plan.c3Button.getToggleState());
    EXPECT_EQ (p.plan.rangeSlider.getMinValue(), 36.0);
    EXPECT_EQ (p.plan.rangeSlider.getMaxValue(), 96.0);
    // The first profile had custom notes active; dropping them has to give the slider back to the
    // user along with its default range of 36 to 96.
    EXPECT_TRUE (p.plan.rangeSlider.isEnabled());
    EXPECT_EQ (p.plan.noteStepBox.getSelectedId(), 6);
    EXPECT_TRUE (p.options.shortTailButton.getToggleState());
    EXPECT_TRUE (p.options.helixButton.getToggleState());
    EXPECT_EQ (p.getHelixBlendPreset(), 3);
    EXPECT_EQ (p.roundRobin.roundRobinRealCount, 2);
    EXPECT_FALSE (p.roundRobin.roundRobinToggle.getToggleState());
    // Unchanged without their keys; the chooser is rebuilt and the host
    // flags are saved all the same.
    EXPECT_TRUE (p.pluginLayers.minimalAuToggle.getToggleState());
    // Both flags hold the values of the first profile, the worker on and the gate off, which shows
    // that the empty load wrote them out unchanged.
    const auto flags = juce::parseXML (p.stores.hostFlagsFile);
    ASSERT_NE (flags, nullptr);
    EXPECT_EQ (flags->getStringAttribute ("experimentalVst3InitWorker"), "1");
    EXPECT_EQ (flags->getStringAttribute ("experimentalVst3LoadGate"), "0");
    // With the file gone, its return after the next load proves that a load without flag keys
    // saves it too. The check comes before settling, so the saving has to happen within the call.
    ASSERT_TRUE (p.stores.hostFlagsFile.deleteFile());
    p.applyProfileState (parse ("{}"));
    EXPECT_TRUE (p.stores.hostFlagsFile.existsAsFile());
    rig.settle();
    // From here on the values are those of the first profile, still there after two empty loads.
    EXPECT_TRUE (p.pluginLayers.secondLayerToggle.getToggleState());
    EXPECT_EQ (p.pluginLayers.layer1PanSlider.getValue(), -0.5);
    EXPECT_EQ (p.runtime.fxSlotLayerRoutes[0].load(), 1);
    EXPECT_EQ (p.loader.roundRobinSlots[0].parameterName, "Detune");
    EXPECT_EQ (p.quarantineControls.hidePluginsCatalogMode, 1);

    // The split note in its selectors, under C3 = 60 and C4 = 60.
    struct Case
    {
        const char* json;
        int noteId, octaveId;
    };
    // Ids count from 1. Note 60 is a C, so its note id is 1, and its octave id is 4 under C3 = 60
    // and 5 under C4 = 60. Note 300 is limited to 127, which is a G: note id 8, octave id 9.
    for (const auto& c : { Case { R"({"dualLayerSplitMidi":60})", 1, 4 },
                           Case { R"({"dualLayerSplitMidi":60,"middleCIs3":false})", 1, 5 },
                           Case { R"({"dualLayerSplitMidi":10})", 11, 1 },
                           Case { R"({"dualLayerSplitMidi":300})", 8, 9 } })
    {
        // The selectors count from the middle C the panel shows while it
        // loads (the click follows), so the second load reads the first's.
        p.applyProfileState (parse (c.json));
        rig.settle();
        p.applyProfileState (parse (c.json));
        EXPECT_EQ (p.pluginLayers.splitNoteBox.getSelectedId(), c.noteId) << c.json;
        EXPECT_EQ (p.pluginLayers.splitOctaveBox.getSelectedId(), c.octaveId) << c.json;
        rig.settle();
    }

    // A slot with a plug-in controller, then the same slot on the hardware source.
    const auto slotJson = R"({"roundRobinSlots":[{"parameterName":"Cutoff","pluginMidiCc":74,"hardwareMidiCc":-1}]})";
    p.applyProfileState (parse (slotJson));
    // Read without settling, so the slot row has to be up to date when the load returns.
    EXPECT_EQ (p.roundRobin.slotControls[0].parameterLabel.getText(), "(CC 74)");
    EXPECT_EQ (p.roundRobin.slotControls[0].controllerField.getText(), "74");
    p.header.hardwareSourceButton.triggerClick();
    rig.settle();
    ASSERT_TRUE (p.usesHardwareSource());
    // Parsed again so that the added key goes into an object of its own. Without that key the load
    // would not ask for the hardware source.
    auto hardwareSlot = parse (slotJson);
    hardwareSlot.getDynamicObject()->setProperty ("sourceIsHardwareMode", true);
    p.applyProfileState (hardwareSlot);
    // The hardware source looks at the hardware controller, which is -1 here, so the label falls
    // back to the parameter name and the field is empty although controller 74 is still in the
    // slot.
    EXPECT_EQ (p.roundRobin.slotControls[0].parameterLabel.getText(), "Cutoff");
    EXPECT_EQ (p.roundRobin.slotControls[0].controllerField.getText(), "");
    rig.settle();
}

// Tests the calculation by itself, without a panel, including the notes that fall outside the
// octaves on offer.
TEST (AutosamplerPanelProfile, TheSplitNoteSelectorsCountOctavesFromMiddleC)
{
    struct Case
    {
        int note;
        bool c4;
        int noteId, octaveId;
    };
    // The note is first limited to 0..127; its remainder by 12, plus 1, is the note id. The octave
    // id is the note divided by 12, less 1 under C3, then held to 1..9. So 10 gives 11 and octave
    // 1 instead of -1, 127 under C4 gives 9 instead of 10, and -3 counts as 0.
    for (const auto& c : { Case { 60, false, 1, 4 }, Case { 60, true, 1, 5 }, Case { 10, false, 11, 1 },
                           Case { 23, false, 12, 1 }, Case { 24, false, 1, 1 }, Case { 127, false, 8, 9 },
                           Case { 127, true, 8, 9 }, Case { -3, false, 1, 1 } })
    {
        const auto s = splitNoteSelection (c.note, c.c4);
        EXPECT_EQ (s.noteId, c.noteId) << c.note;
        EXPECT_EQ (s.octaveId, c.octaveId) << c.note << (c.c4 ? " C4" : " C3");
    }
}

// Surrounding blanks are dropped and case is ignored. A name that is not known, such as an empty
// one, chooses Helix.
TEST (AutosamplerPanelProfile, TheAlgorithmByNameTakesAnyCaseAndRefreshesItsButtonsAndSummary)
{
    PanelRig rig ("profile-algorithm");
    auto& p = rig.panel;
    struct Case
    {
        const char* name;
        int id;
        const char* summary;
    };
    // "x-ray" is the spelling of the summary and not the stored name, so it counts as unknown and
    // ends at id 3. The order also makes the X-ray button go on and then off again.
    for (const auto& c : { Case { "  XRAY \t", 2, "Algo X-ray" }, Case { "Flux", 1, "Algo Flux" },
                           Case { "", 3, "Algo Helix" }, Case { "x-ray", 3, "Algo Helix" } })
    {
        p.setLoopFindAlgorithmFromName (c.name);
        EXPECT_EQ (p.getLoopAlgorithmChoiceId(), c.id) << c.name;
        EXPECT_EQ (p.options.xrayButton.getToggleState(), c.id == 2) << c.name;
        EXPECT_TRUE (rig.status().contains (c.summary)) << rig.status();
    }
    // One Shot: the algorithm buttons stay off after the call as before it.
    p.setCaptureLoopMode (false);
    // Choosing an algorithm refreshes the buttons, and that refresh must not enable them while
    // loop mode is off.
    p.setLoopFindAlgorithmFromName ("flux");
    EXPECT_FALSE (p.options.fluxButton.isEnabled());
}

// Keeps one popup open while scale and mode change, so the width has to follow live and not just
// when the window is built.
TEST (AutosamplerPanelProfile, EasyOrExpertFitsAnOpenEffectChainWindowToItsRows)
{
    PanelRig rig ("profile-fx-width");
    auto& p = rig.panel;
    p.fxChainPopup.showFxChainPopup();
    ASSERT_NE (p.fxChainPopup.fxChainPopup, nullptr);
    const auto width = [&] { return p.fxChainPopup.fxPopupContentPanel.getWidth(); };
    // Notified synchronously, so whatever listens to the toggle has run before the first width is
    // measured.
    p.pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    struct Case
    {
        float scale;
        bool easy;
        int width;
    };
    // The last two cases differ in the mode alone: at scale 1.25 Expert needs 715 and Easy goes
    // back to 660. With the scale changed as well, it would not be clear which of the two caused
    // the new width.
    for (const auto& c : { Case { 1.0f, true, 660 }, Case { 1.0f, false, 660 }, Case { 1.25f, false, 715 },
                           Case { 1.25f, true, 660 } })
    {
        p.setUiScale (c.scale);
        p.setEasyWorkflowMode (c.easy);
        EXPECT_EQ (width(), c.width) << c.scale << (c.easy ? " Easy" : " Expert");
        EXPECT_EQ (p.fxChainPopup.fxChainPopup->getWidth(), c.width);
        // The content keeps a height of 304 throughout; the window adds its title bar on top.
        EXPECT_EQ (p.fxChainPopup.fxChainPopup->getHeight(), 304 + p.fxChainPopup.fxChainPopup->getTitleBarHeight());
    }
    p.fxChainPopup.closeFxChainPopup();
    // Gives messages posted by the closing a chance to run while the panel still exists.
    pumpInAutosamplerPanelProfile (0.05);
}

// The profile asks for the plug-in source and names a known synth, so the missing instance at the
// end can be put down to the run and not to a failed lookup.
TEST (AutosamplerPanelProfile, WhileANoiseFloorRunHoldsThePluginsTheSourceStaysAndTheLoadSaysSo)
{
    PanelRig rig ("profile-run-active");
    auto& p = rig.panel;
    p.header.hardwareSourceButton.triggerClick();
    rig.settle();
    ASSERT_TRUE (p.usesHardwareSource());
    // Set by hand in place of a real measurement. It has to stay set until the load has settled,
    // because a switch attempted from posted work would otherwise go through, and it is cleared
    // before the panel is destroyed.
    p.runtime.noiseFloorRunning = true;
    p.applyProfileState (parse (everyKeyJson (rig.synth.createIdentifierString(), false)));
    rig.settle();
    p.runtime.noiseFloorRunning = false;
    EXPECT_TRUE (p.usesHardwareSource());
    EXPECT_EQ (rig.instance(), nullptr);
    EXPECT_EQ (p.plan.noteStepBox.getSelectedId(), 3) << "the settings still apply";
    // The text is compared with the section's own constant, so a change of wording needs no change
    // here.
    EXPECT_EQ (rig.status(), AutosamplerProfileSection::runActiveText);
}

namespace
{
// What the next run takes from a panel: the plan's settings, the job's
// arguments and the services the controls give.
struct Taken
{
    // Members are initialised in the order they are declared, and args is built from plan, so plan
    // has to stay declared before args.
    explicit Taken (AutosamplerComponent& p)
        : panel (p), plan (p.captureSettings()), args (makeCaptureJobArguments (plan, p.captureControl.readStartControls()))
    {
        p.captureControl.readControlServices (services);
    }

    // A reference to the live panel, while plan, args and services are taken once at construction.
    // Cases that read through it see the panel as it is when they are compared, so the panel must
    // outlive this object and stay unchanged.
    AutosamplerComponent& panel;
    CapturePlanSettings plan;
    CaptureJobArguments args;
    CaptureJobServices services;
};

// One setting: its control set away from its default on the saved panel,
// its profile value (void: not compared), and what the run takes before the
// save and after the load (void: as before).
struct CaptureSettingCase
{
    // Used both to look up the value in the written section and to name the case in failure
    // messages.
    const char* key;
    std::function<void (AutosamplerComponent&)> set;
    juce::var written;
    std::function<juce::var (const Taken&)> taken;
    // takenAfter is given just where the trip through the profile changes the value, as with
    // rangeStart, which the run takes as 41 before the save and as 40 after the load.
    juce::var takenBefore, takenAfter = {};
};

// Accepts whatever can be looped over as ints, so an expected vector and the note containers of
// the plan and the arguments end up in the same form.
template <typename Ints>
juce::var intsOf (const Ints& values)
{
    juce::Array<juce::var> out;
    for (int v : values)
        out.add (v);
    return out;
}

juce::var listOf (std::initializer_list<juce::var> values)
{
    // Puts several readings into one var, so a case can check two places that should agree or two
    // layers that should differ.
    return juce::Array<juce::var> (values.begin(), (int) values.size());
}

juce::String jsonOf (const juce::var& v)
{
    // The text form sets values of different kinds side by side, tells true from 1, and makes a
    // failure print both of them in full.
    return juce::JSON::toString (v, true);
}

// The segment the summary line shows for the loop algorithm.
juce::String summaryAlgorithm (const CapturePlanSettings& plan)
{
    // Takes what stands between "Algo " and the next separator. Without an "Algo " segment the
    // result is empty, so a case that expects a name fails.
    return buildCaptureSummary (plan).summaryLine.fromFirstOccurrenceOf ("Algo ", false, false).upToFirstOccurrenceOf ("  |", false, false);
}

// Applies the setters of all cases to one panel, then makes a single save and a single load. Cases
// therefore must not undo each other's settings, and one setter may serve a second case, as the
// range does.
void expectThroughAProfileIntoTheRun (const std::vector<CaptureSettingCase>& cases, const juce::String& name)
{
    PanelRig saved (name + "-saved");
    for (const auto& c : cases)
        c.set (saved.panel);
    // Some setters click buttons, and such clicks are posted, so the readings wait for them.
    saved.settle();
    // Read before anything is written, so it shows what the controls alone give the run.
    const Taken before (saved.panel);
    const auto written = saved.panel.writeProfileState();

    PanelRig fresh (name + "-fresh");
    fresh.panel.applyProfileState (throughProfileFile (written, name + "-file"));
    fresh.settle();
    const Taken after (fresh.panel);
    for (const auto& c : cases)
    {
        // A void value leaves out the comparison with the profile; what the run takes is still
        // compared.
        if (! c.written.isVoid())
        {
            EXPECT_EQ (jsonOf (written[c.key]), jsonOf (c.written)) << c.key << " as the profile holds it";
        }
        EXPECT_EQ (jsonOf (c.taken (before)), jsonOf (c.takenBefore)) << c.key << " before the save";
        // A failure here with the two checks above passing points to the loading side.
        EXPECT_EQ (jsonOf (c.taken (after)), jsonOf (c.takenAfter.isVoid() ? c.takenBefore : c.takenAfter))
            << c.key << " after the load";
    }
}

// Keeps the controls' handlers from running. Where the runtime or another part holds its own copy
// of a setting, the setter has to write that copy itself.
const auto quiet = juce::dontSendNotification;
} // namespace

TEST (AutosamplerPanelProfile, EveryCaptureSettingReachesTheNextRunThroughAProfileWithItsConversion)
{
    using P = AutosamplerComponent;
    // The range and single-velocity sliders step by 1: without their step a
    // fraction shows which readers round (the plan) and which truncate (the profile).
    const std::vector<CaptureSettingCase> cases {
        { "easyWorkflowMode", [] (P& p) { p.setEasyWorkflowMode (false); }, false,
          [] (const Taken& t) { return t.plan.easyWorkflowMode; }, false },
        { "rangeStart",
          [] (P& p)
          {
              // An interval of 0 removes the step. This has to come before the values are set, or
              // they would snap to whole numbers.
              p.plan.rangeSlider.setRange (0.0, 127.0, 0.0);
              // Sets both ends at once, which is why the rangeEnd case below has an empty setter.
              // The run takes 41 and 81 while the profile holds 40 and 80, and after the load the
              // run takes 40 and 80 too.
              p.plan.rangeSlider.setMinAndMaxValues (40.6, 80.5, quiet);
          },
          40, [] (const Taken& t) { return t.args.rangeStartNote; }, 41, 40 },
        { "rangeEnd", [] (P&) {}, 80, [] (const Taken& t) { return t.args.rangeEndNote; }, 81, 80 },
        { "noteStep", [] (P& p) { p.plan.noteStepBox.setSelectedId (3, quiet); }, 3,
          [] (const Taken& t) { return t.args.noteStep; }, 3 },
        { "middleCIs3", [] (P& p) { p.plan.c4Button.triggerClick(); }, false,
          [] (const Taken& t) { return t.args.middleCIsC3; }, false },
        { "sustainSeconds", [] (P& p) { p.options.sustainSlider.setValue (7.5, quiet); }, 7.5,
          [] (const Taken& t) { return t.args.sustainSeconds; }, 7.5 },
        { "velocityLayersEnabled", [] (P& p) { p.plan.velocityLayersToggle.setToggleState (true, quiet); }, true,
          [] (const Taken& t) { return t.args.velocityLayersEnabled; }, true },
        { "singleVelocity",
          [] (P& p)
          {
              p.plan.singleVelocitySlider.setRange (1.0, 127.0, 0.0);
              // The plan keeps the fraction 90.7 while the profile stores 90, so the plan reads
              // 90.0 after the load.
              p.plan.singleVelocitySlider.setValue (90.7, quiet);
          },
          90, [] (const Taken& t) { return t.plan.singleVelocity; }, 90.7, 90.0 },
        { "velocityLayerValues", [] (P& p) { p.plan.velocityLayerValues.setText ("20, 40,127", false); }, "20, 40,127",
          [] (const Taken& t) { return intsOf (t.args.velocities); }, intsOf (std::vector<int> { 20, 40, 127 }) },
        { "tailFast", [] (P& p) { p.options.trueZeroButton.triggerClick(); }, false,
          [] (const Taken& t) { return t.args.shortTailMode; }, false },
        { "shortTailFadeSeconds", [] (P& p) { p.options.releaseFadeSlider.setValue (2.5, quiet); }, 2.5,
          [] (const Taken& t) { return t.args.shortTailFadeSeconds; }, 2.5 },
        { "offlineMidiLegacy095ListOnly", [] (P& p) { p.options.legacyMidiToggle.setToggleState (true, quiet); }, true,
          [] (const Taken& t) { return t.services.legacy095Only; }, true },
        { "offlineSamplePlayerThrottle", [] (P& p) { p.options.extendedGapToggle.setToggleState (true, quiet); }, true,
          [] (const Taken& t) { return t.args.extendedGap; }, true },
        { "pluginOfflineMono", [] (P& p) { p.options.monoToggle.setToggleState (true, quiet); }, true,
          [] (const Taken& t) { return t.args.monoCapture; }, true },
        { "loopRenderMode", [] (P& p) { p.setCaptureLoopMode (false); }, false,
          [] (const Taken& t) { return t.args.loopMode; }, false },
        // The plan and the summary take the selector's text, the run and the profile its name.
        { "loopFindAlgorithm", [] (P& p) { p.setLoopFindAlgorithmFromName ("xray"); }, "xray",
          [] (const Taken& t) { return listOf ({ t.plan.loopFindAlgorithmText, summaryAlgorithm (t.plan), t.args.loopAlgorithm }); },
          listOf ({ "X-ray", "X-ray", "xray" }) },
        { "helixBlendPreset", [] (P& p) { p.setHelixBlendPreset (2); }, 2,
          [] (const Taken& t) { return t.panel.getHelixBlendPreset(); }, 2 },
        { "midiChannel",
          [] (P& p)
          {
              // The box is changed quietly, so the id that the note previews hold is set along
              // with it.
              p.hardware.midiChannelBox.setSelectedId (10, quiet);
              p.notePreviews.midiChannelItemId = 10;
          },
          10, [] (const Taken& t) { return t.services.midiChannel; }, 10 },
        { "monitorEnabled",
          [] (P& p)
          {
              // The toggle and the runtime's flag are set together, since the quiet change does
              // not reach the flag. The run's side is read from the flag.
              p.hardware.monitorToggle.setToggleState (false, quiet);
              p.runtime.monitorEnabled = false;
          },
          false, [] (const Taken& t) { return t.panel.runtime.monitorEnabled.load(); }, false },
        { "hardwareMonoInput",
          [] (P& p)
          {
              p.hardware.monoInputToggle.setToggleState (true, quiet);
              p.runtime.hardwareMonoInput = true;
          },
          true, [] (const Taken& t) { return t.panel.runtime.hardwareMonoInput.load(); }, true },
        { "pluginInstrumentLayerEnabled",
          [] (P& p)
          {
              // Same pairing as for the monitor: the toggle stays quiet, so the runtime's flag is
              // written here.
              p.pluginLayers.secondLayerToggle.setToggleState (true, quiet);
              p.runtime.pluginInstrumentLayerEnabled = true;
          },
          true, [] (const Taken& t) { return t.plan.pluginInstrumentLayerEnabled; }, true },
        { "dualLayerPlayMode", [] (P& p) { p.runtime.dualLayerPlayMode = 1; }, 1,
          [] (const Taken& t) { return t.plan.dualLayerPlayMode; }, 1 },
        { "dualLayerSplitMidi", [] (P& p) { p.runtime.dualLayerSplitMidi = 66; }, 66,
          [] (const Taken& t) { return listOf ({ t.plan.dualLayerSplitMidi, t.args.splitNote }); }, listOf ({ 66, 66 }) },
        // Layer 1 and 2 apart, so that a swap shows.
        { "dualLayerSplitSustainSecL1", [] (P& p) { p.splitRows.rows[0].sustain.setValue (3.2, quiet); }, 3.2,
          [] (const Taken& t) { return t.args.splitSustainSecondsL1; }, 3.2 },
        { "dualLayerSplitSustainSecL2", [] (P& p) { p.splitRows.rows[1].sustain.setValue (6.4, quiet); }, 6.4,
          [] (const Taken& t) { return t.args.splitSustainSecondsL2; }, 6.4 },
        { "dualLayerSplitLoopModeL1",
          [] (P& p)
          {
              // Loop and One Shot are two buttons for one choice. With quiet changes both are set
              // here so that they do not contradict each other.
              p.splitRows.rows[0].loop.setToggleState (false, quiet);
              p.splitRows.rows[0].oneShot.setToggleState (true, quiet);
          },
          false, [] (const Taken& t) { return listOf ({ t.args.splitLoopModeL1, t.args.splitLoopModeL2 }); },
          listOf ({ false, true }) },
        { "dualLayerSplitTailFadeSecL1", [] (P& p) { p.splitRows.rows[0].fade.setValue (0.25, quiet); }, 0.25,
          [] (const Taken& t) { return t.args.splitFadeSecondsL1; }, 0.25 },
        { "dualLayerSplitTailFadeSecL2", [] (P& p) { p.splitRows.rows[1].fade.setValue (2.0, quiet); }, 2.0,
          [] (const Taken& t) { return t.args.splitFadeSecondsL2; }, 2.0 },
        { "dualLayerSplitMonoL1", [] (P& p) { p.splitRows.rows[0].mono.setToggleState (true, quiet); }, true,
          [] (const Taken& t) { return listOf ({ t.plan.dualLayerSplitMonoL1, t.plan.dualLayerSplitMonoL2 }); },
          listOf ({ true, false }) },
        { "namingBase", [] (P& p) { p.plan.baseNameField.setText ("Pad", false); }, "Pad",
          [] (const Taken& t) { return t.args.namingBase; }, "Pad" },
        { "namingSeparator", [] (P& p) { p.plan.separatorBox.setSelectedId (2, quiet); }, 2,
          [] (const Taken& t) { return t.args.namingSeparator; }, "_" },
        { "namingNoteSuffix", [] (P& p) { p.plan.suffixBox.setSelectedId (2, quiet); }, 2,
          [] (const Taken& t) { return t.args.noteSuffixIsMidiNumber; }, true },
        { "roundRobinEnabled", [] (P& p) { p.roundRobin.roundRobinToggle.setToggleState (true, quiet); }, true,
          [] (const Taken& t) { return t.plan.roundRobinEnabled; }, true },
        { "roundRobinMode", [] (P& p) { p.roundRobin.roundRobinMode = 1; }, 1,
          [] (const Taken& t) { return t.plan.roundRobinMode; }, 1 },
        { "roundRobinRealCount", [] (P& p) { p.roundRobin.roundRobinRealCount = 4; }, 4,
          [] (const Taken& t) { return t.plan.roundRobinRealCount; }, 4 },
        { "roundRobinVelocityCombineMode", [] (P& p) { p.roundRobin.roundRobinVelocityCombineMode = 1; }, 1,
          [] (const Taken& t) { return t.plan.roundRobinVelocityCombineMode; }, 1 },
        { "zoneSmoothingEnabled", [] (P& p) { p.options.zoneSmoothingToggle.setToggleState (true, quiet); }, true,
          [] (const Taken& t) { return t.plan.zoneSmoothingEnabled; }, true },
        { "roundRobinSlots",
          [] (P& p)
          {
              // The second slot is used and the first one left alone, so a slot written or read at
              // the wrong index shows.
              auto& slot = p.loader.roundRobinSlots[1];
              slot.parameterName = "Detune";
              slot.midiFrom = 10;
              slot.midiTo = 100;
              slot.steps = 4;
              slot.pluginMidiCc = 74;
          },
          // An object of its own, whose keys the slot tests follow.
          juce::var(),
          [] (const Taken& t)
          {
              // The five fields that the setter changed, in the same order as the expected list.
              const auto& slot = t.plan.roundRobinSlots[1];
              return listOf ({ slot.parameterName, slot.midiFrom, slot.midiTo, slot.steps, slot.pluginMidiCc });
          },
          listOf ({ "Detune", 10, 100, 4, 74 }) },
    };
    // Finishes with its own pair of panels before the second table starts, so nothing from these
    // cases carries over into the next.
    expectThroughAProfileIntoTheRun (cases, "capture-settings");

    // Custom notes set the range the load gives the slider, and the hardware
    // source takes the run away from the plug-in: their own round trip.
    const std::vector<CaptureSettingCase> customOnHardware {
        { "sourceIsHardwareMode", [] (P& p) { p.header.hardwareSourceButton.triggerClick(); }, true,
          [] (const Taken& t) { return t.args.sourceIsHardware; }, true },
        { "customNoteSelectionActive",
          [] (P& p)
          {
              // The flag and the button are set directly, without the click that a user would
              // make, so the case does not depend on what that click does to the range.
              p.plan.customNoteSelectionActive = true;
              p.plan.customNotesButton.setToggleState (true, quiet);
          },
          true, [] (const Taken& t) { return t.plan.customNoteSelectionActive; }, true },
        // Written in the order held, read sorted; the run takes them sorted.
        { "customSelectedMidiNotes", [] (P& p) { p.plan.customSelectedMidiNotes = { 47, 41, 80 }; },
          intsOf (std::vector<int> { 47, 41, 80 }),
          [] (const Taken& t) { return listOf ({ intsOf (t.args.notes), intsOf (t.plan.customSelectedMidiNotes) }); },
          listOf ({ intsOf (std::vector<int> { 41, 47, 80 }), intsOf (std::vector<int> { 47, 41, 80 }) }),
          listOf ({ intsOf (std::vector<int> { 41, 47, 80 }), intsOf (std::vector<int> { 41, 47, 80 }) }) },
    };
    // A different name gives this round trip its own folders. The source switch in the first case
    // is posted and has finished by the time the readings are taken.
    expectThroughAProfileIntoTheRun (customOnHardware, "capture-custom-notes");
}
