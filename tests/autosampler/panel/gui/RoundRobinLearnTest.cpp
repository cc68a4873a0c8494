// Round-robin parameter learn against the test synths: a parameter moved
// through the plug-in's own interface (a block processed after each, as a CLAP
// change is only queued until then) is found by the timer's poll and assigned
// to the slot; the larger change wins; a zero CLAP range still completes; a
// target gone aborts; closing the setup popup ends a learn.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/RoundRobinLearn.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "pluginhost/PluginHost.h"
#include "pluginhost/PluginTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "Vst3TestSynth.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Runs a learn as three steps: a click on Learn records the target plug-in's parameters and sets
// learnSlot, a parameter is moved, and pollRoundRobinLearn compares and assigns. Most tests call
// the poll themselves, so each step can be checked without waiting for a timer; the last one
// builds the whole panel and lets its timer do it. learnSlot is shared by the popups and the
// learn, and is -1 while no learn runs. A CLAP plug-in is tracked by parameter ids and plain
// values, a VST3 one by list index and normalized values.
constexpr double rate = 48000.0;
// These must equal the ids the CLAP test synth reports, in this order, because the first test
// compares them with roundRobinLearnClapIds.
constexpr uint32_t gainId = 1, detuneId = 2;

// One CLAP-like parameter whose minimum equals its maximum; its list can be emptied.
class ZeroRangePlugin : public ph::IPlugin
{
public:
    int format() const override { return 0; }
    std::string name() const override { return "Zero"; }
    std::string vendor() const override { return {}; }
    bool activate (double, uint32_t) override { return true; }
    void deactivate() override {}
    bool is_active() const override { return true; }
    void process (ph::AudioBuffer&, const std::vector<ph::MidiEvent>&) override {}
    std::vector<ph::ParamInfo> parameters() override
    {
        // Emptying the list between the click and the poll leaves a learn holding an id that can
        // no longer be looked up.
        if (! listed)
            return {};
        // The three equal values make the range zero whichever of them is read as minimum or
        // maximum.
        return { ph::ParamInfo { 7, "Flat", 0.5, 0.5, 0.5 } };
    }
    // The id is ignored and the value takes effect at once, so this plug-in needs no processed
    // block after a change.
    void set_parameter (uint32_t, double v) override { value = v; }
    double get_parameter (uint32_t) override { return value; }
    bool has_editor() override { return false; }
    void* open_editor (void*) override { return nullptr; }
    void close_editor() override {}
    bool editor_size (uint32_t&, uint32_t&) override { return false; }
    void set_resize_request_handler (std::function<void (uint32_t, uint32_t)>) override {}
    bool editor_can_resize() override { return false; }
    bool set_editor_size (uint32_t, uint32_t) override { return false; }
    void pump_main_thread() override {}

    double value = 0.5;
    bool listed = true;
};

std::unique_ptr<juce::AudioPluginInstance> vst3SynthInRoundRobinLearn()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (vst3TestSynthDescription(), rate, 256, error);
    // A fatal assertion cannot be used in a function that returns a value, so a failed load
    // returns null and the callers assert on it.
    EXPECT_NE (instance, nullptr) << error;
    if (instance != nullptr)
        instance->prepareToPlay (rate, 256);
    return instance;
}

int parameterIndex (juce::AudioProcessor& instance, const juce::String& name)
{
    const auto& parameters = instance.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (64) == name)
            return i;
    // The failure is recorded but the test runs on, with -1 as the index.
    ADD_FAILURE() << "no parameter " << name;
    return -1;
}

// Takes the panel's place around RoundRobinPopups and RoundRobinLearn. The tests set the layer1,
// layer2 and clap pointers, which are not owned here; the hooks read them at call time, so a
// plug-in can be swapped or taken away in the middle of a learn.
struct RoundRobinLearnRig
{
    RoundRobinLearnRig()
    {
        popups.layer1Loaded = [this] { return layer1 != nullptr; };
        popups.layer2Loaded = [this] { return layer2 != nullptr; };
        popups.showStatus = [this] (const juce::String& text) { status = text; };
        popups.updateCaptureSummary = [this] { ++summaries; };
        popups.wire();
        learn.layer1Processor = [this] { return layer1; };
        learn.layer2Processor = [this] { return layer2; };
        learn.activeClapPlugin = [this] { return clap; };
        learn.showPluginWindow = [this] { ++editorOpens[0]; };
        learn.showPluginWindowLayer2 = [this] { ++editorOpens[1]; };
        // This copies the function, so popups.showStatus has to be set before this line; the same
        // holds for the summary hook below.
        learn.showStatus = popups.showStatus;
        learn.updateCaptureSummary = popups.updateCaptureSummary;
        learn.wire();
        // Without a notification the handlers do not run, so the slot keeps its defaults. When
        // expectAssigned later finds 5, 10 and 100 in the slot, the learn itself must have taken
        // them from the controls.
        controls.slotControls[0].stepsBox.setSelectedId (5, juce::dontSendNotification);
        controls.slotControls[0].fromSlider.setValue (10.0, juce::dontSendNotification);
        controls.slotControls[0].toSlider.setValue (100.0, juce::dontSendNotification);
    }
    ~RoundRobinLearnRig()
    {
        // The window goes first, while the controls, slots and popups it works with still exist;
        // members are destroyed only after this body. The short message loop then delivers what
        // closing it may have posted.
        popups.roundRobinSetupWindow.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Calling onClick directly runs the handler before returning, where triggerClick would need
    // the message loop.
    void clickLearn (int slot) { controls.slotControls[(size_t) slot].learnButton.onClick(); }
    juce::String learnText (int slot) const { return controls.slotControls[(size_t) slot].learnButton.getButtonText(); }

    // A learn that ended by assigning `name` to slot 1.
    void expectAssigned (const juce::String& name)
    {
        // The text counts slots from 1, so index 0 appears as slot 1.
        EXPECT_EQ (status, "Assigned: " + name + " to Round Robin slot 1.");
        EXPECT_EQ (slots[0].parameterName, name);
        EXPECT_EQ (controls.slotControls[0].parameterLabel.getText(), name);
        EXPECT_EQ (slots[0].steps, 5);
        EXPECT_EQ (slots[0].midiFrom, 10);
        EXPECT_EQ (slots[0].midiTo, 100);
        EXPECT_EQ (learnSlot, -1);
        EXPECT_EQ (learnText (0), "Learn");
        // A finished learn must also drop its recorded values, or they would linger into the next
        // one.
        EXPECT_FALSE (learn.roundRobinLearnIsClap);
        EXPECT_TRUE (learn.roundRobinLearnValues.empty() && learn.roundRobinLearnClapIds.empty());
    }

    RoundRobinControls controls;
    std::array<RoundRobinSlot, 2> slots;
    int learnSlot = -1;
    juce::CriticalSection lock;
    // The popups refer to the four members above and the learn refers to the popups, so this order
    // of declaration has to stay.
    RoundRobinPopups popups { controls, slots, learnSlot, lock };
    RoundRobinLearn learn { popups };
    juce::AudioProcessor* layer1 = nullptr;
    juce::AudioProcessor* layer2 = nullptr;
    ph::IPlugin* clap = nullptr;
    juce::String status;
    int summaries = 0;
    // Indexed by layer number minus one.
    int editorOpens[2] = { 0, 0 };
};

// The CLAP test synth inside the bridge instance, as the panel hosts it.
struct ClapRig : RoundRobinLearnRig
{
    ClapRig()
    {
        std::string error;
        auto loaded = ph::clap_load (plugintest::installedClap(), 0, error);
        EXPECT_NE (loaded, nullptr) << error;
        EXPECT_TRUE (loaded->activate (rate, 256));
        juce::PluginDescription description;
        description.name = "Brindlex Test Synth";
        instance = std::make_unique<BrindlexPhClapAudioPluginInstance> (description, loaded);
        // The local loaded ends with this constructor, so this raw pointer relies on the bridge
        // instance keeping the plug-in alive.
        plugin = loaded.get();
        layer1 = instance.get();
        // With this set, activeClapPlugin returns a plug-in and the learn follows ids; left null,
        // as in the VST3 tests, it follows parameter indices.
        clap = plugin;
    }
    // Moves a parameter as the plug-in's window would and lets a block apply it.
    void move (uint32_t id, double value)
    {
        plugin->set_parameter (id, value);
        plugintest::Block block (2, 256);
        plugin->process (block.buffer, {});
    }
    std::unique_ptr<BrindlexPhClapAudioPluginInstance> instance;
    ph::IPlugin* plugin = nullptr;
};
} // namespace

TEST (RoundRobinLearn, AClapParameterMovedInThePluginIsAssignedOnceItPassesTheThreshold)
{
    ClapRig rig;
    rig.clickLearn (0);
    EXPECT_EQ (rig.editorOpens[0], 1);
    EXPECT_EQ (rig.learnSlot, 0);
    EXPECT_EQ (rig.learnText (0), "...");
    EXPECT_EQ (rig.status, "Move a knob in the Layer 1 plugin to assign it to Round Robin slot 1...");
    ASSERT_TRUE (rig.learn.roundRobinLearnIsClap);
    EXPECT_EQ (rig.learn.roundRobinLearnClapIds, (std::vector<juce::uint32> { gainId, detuneId }));

    // True does not mean that something was assigned: the poll returns it here with nothing moved
    // and again below on success. It returns false when a learn is aborted, so learnSlot is what
    // tells the first two apart.
    EXPECT_TRUE (rig.learn.pollRoundRobinLearn());
    EXPECT_EQ (rig.learnSlot, 0) << "nothing moved";
    rig.move (gainId, 1.02); // 0.01 of the 0..2 range: below the threshold
    rig.learn.pollRoundRobinLearn();
    EXPECT_EQ (rig.learnSlot, 0);

    // Detune goes from 0 to 30 in a range of 200, a change of 0.15, while Gain still stands at
    // 0.01.
    rig.move (detuneId, 30.0);
    EXPECT_TRUE (rig.learn.pollRoundRobinLearn());
    rig.expectAssigned ("Detune");
    EXPECT_TRUE (rig.slots[0].clapMapped);
    EXPECT_EQ (rig.slots[0].clapParamId, detuneId);
    EXPECT_EQ (rig.slots[0].clapPlainMin, -100.0);
    EXPECT_EQ (rig.slots[0].clapPlainMax, 100.0);
    // A CLAP slot is found by clapParamId, so the list index stays at -1.
    EXPECT_EQ (rig.slots[0].parameterIndex, -1);

    // A new Learn on the assigned slot first returns the parameter to From (10 of 127).
    rig.clickLearn (0);
    // The returned value is only queued by the click, so a block has to run before it can be read
    // back.
    plugintest::Block block (2, 256);
    rig.plugin->process (block.buffer, {});
    // From is 10 on the 0-127 scale, so 10 * 200 / 127 is about 15.75 above the minimum, or about
    // -84.25.
    EXPECT_NEAR (rig.plugin->get_parameter (detuneId), -100.0 + 10.0 * 200.0 / 127.0, 1e-9);
    // The click drops the old assignment at once, before any new parameter has been found.
    EXPECT_FALSE (rig.slots[0].clapMapped);
    EXPECT_EQ (rig.controls.slotControls[0].parameterLabel.getText(), "(none)");
}

TEST (RoundRobinLearn, OfTwoMovedParametersTheLargerChangeWins)
{
    struct Case
    {
        double gain, detune; // gain 0..2, detune -100..100, baselines 1 and 0
        const char* winner;
    };
    // Changes are compared as fractions of each range. In the first case Gain moves 0.5 of 2, or
    // 0.25, and Detune 20 of 200, or 0.1, so Gain wins despite the smaller plain number. In the
    // second Gain moves 0.05 and Detune 0.3 downwards, so the sign must not matter.
    for (const auto& c : { Case { 1.5, 20.0, "Gain" }, Case { 1.1, -60.0, "Detune" } })
    {
        ClapRig rig;
        rig.clickLearn (0);
        rig.move (gainId, c.gain);
        rig.move (detuneId, c.detune);
        rig.learn.pollRoundRobinLearn();
        rig.expectAssigned (c.winner);
    }

    RoundRobinLearnRig rig;
    auto synth = vst3SynthInRoundRobinLearn();
    ASSERT_NE (synth, nullptr);
    rig.layer1 = synth.get();
    const int gain = parameterIndex (*synth, "Gain"), detune = parameterIndex (*synth, "Detune");
    rig.clickLearn (0);
    ASSERT_FALSE (rig.learn.roundRobinLearnIsClap);
    // One starting value is recorded for each parameter, so a position in this list is also the
    // parameter's index.
    ASSERT_EQ (rig.learn.roundRobinLearnValues.size(), (size_t) synth->getParameters().size());
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto move = [&] (int index, float by)
    {
        auto* parameter = synth->getParameters()[index];
        // setValue does not notify the host's listeners, so the learn has to notice the change by
        // reading values.
        parameter->setValue (parameter->getValue() + by);
        synth->processBlock (buffer, midi);
    };
    move (gain, 0.005f); // below 0.01 of the normalized range
    rig.learn.pollRoundRobinLearn();
    EXPECT_EQ (rig.learnSlot, 0);
    // Even with the 0.005 from before, Gain is only about 0.055 from its start, against 0.2 for
    // Detune.
    move (gain, 0.05f);
    move (detune, 0.2f);
    rig.learn.pollRoundRobinLearn();
    rig.expectAssigned ("Detune");
    EXPECT_EQ (rig.slots[0].parameterIndex, detune);
    EXPECT_FALSE (rig.slots[0].clapMapped);
}

TEST (RoundRobinLearn, AClapParameterWithAZeroRangeCompletesAndAnUnlistedIdIsNamedAsAParameter)
{
    for (const bool listed : { true, false })
    {
        RoundRobinLearnRig rig;
        ZeroRangePlugin plugin;
        juce::AudioProcessorGraph holder; // any layer-1 instance
        // The graph only makes layer 1 count as loaded; the parameters come from the plug-in
        // behind clap.
        rig.layer1 = &holder;
        rig.clap = &plugin;
        rig.clickLearn (0);
        ASSERT_TRUE (rig.learn.roundRobinLearnIsClap);
        // This must follow the click: the id has to be in the list when the learn starts and may
        // be gone only at the poll.
        plugin.listed = listed;
        // With a range of 0 no fraction can be formed, so even a change of one millionth has to
        // complete the learn.
        plugin.value = 0.5 + 1e-6;
        rig.learn.pollRoundRobinLearn();
        rig.expectAssigned (listed ? "Flat" : "(parameter)");
        EXPECT_EQ (rig.slots[0].clapParamId, 7u);
        // In the unlisted case the list is already empty at the poll, so the 0.5 limits cannot be
        // read from it then.
        EXPECT_EQ (rig.slots[0].clapPlainMin, 0.5);
        EXPECT_EQ (rig.slots[0].clapPlainMax, 0.5);
    }
}

TEST (RoundRobinLearn, ALearnWhoseLayerTwoPluginWentIsAbortedAndLayerTwoWithoutOneFallsBackToLayerOne)
{
    RoundRobinLearnRig rig;
    auto synth = vst3SynthInRoundRobinLearn();
    ASSERT_NE (synth, nullptr);
    rig.layer2 = synth.get();
    rig.slots[0].targetLayer = 2;
    rig.clickLearn (0);
    EXPECT_EQ (rig.editorOpens[1], 1);
    EXPECT_EQ (rig.status, "Move a knob in the Layer 2 plugin to assign it to Round Robin slot 1...");
    EXPECT_FALSE (rig.learn.roundRobinLearnValues.empty());
    // The pointer is cleared before the synth is destroyed, so the layer2Processor hook never
    // hands out a dead instance.
    rig.layer2 = nullptr;
    synth.reset();
    EXPECT_FALSE (rig.learn.pollRoundRobinLearn());
    EXPECT_EQ (rig.status, "Round Robin learn aborted - target layer plugin is no longer loaded.");
    EXPECT_EQ (rig.learnSlot, -1);
    EXPECT_EQ (rig.learnText (0), "Learn");
    EXPECT_TRUE (rig.learn.roundRobinLearnValues.empty());

    // Still aimed at layer 2 with none loaded and none on layer 1: the slot falls back and refuses.
    rig.clickLearn (0);
    // The fallback is written into the slot even though the learn is then refused, so a later
    // click starts from layer 1.
    EXPECT_EQ (rig.slots[0].targetLayer, 1);
    EXPECT_EQ (rig.status, "Load a plugin first to use Round Robin parameter learn.");
    EXPECT_EQ (rig.learnSlot, -1);
}

TEST (RoundRobinLearn, EscapeAndTheCloseButtonCloseTheSetupPopupAndEndALearn)
{
    // Each action receives the popup by reference and destroys it, so the window must not be used
    // after the call; the pointer is already null when the action returns.
    const std::vector<std::pair<const char*, std::function<void (RrPopupWindow&)>>> closes {
        { "Escape", [] (RrPopupWindow& w) { EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "close button", [] (RrPopupWindow& w) { w.closeButtonPressed(); } },
    };
    for (const auto& [name, close] : closes)
    {
        ClapRig rig;
        rig.popups.showRoundRobinPopup();
        ASSERT_NE (rig.popups.roundRobinSetupWindow, nullptr) << name;
        // The second slot is learned here, so ending a learn has to restore the button of the slot
        // that was active, not simply the first.
        rig.clickLearn (1);
        ASSERT_EQ (rig.learnText (1), "...") << name;
        close (*rig.popups.roundRobinSetupWindow);
        EXPECT_EQ (rig.popups.roundRobinSetupWindow, nullptr) << name;
        EXPECT_EQ (rig.learnSlot, -1) << name;
        EXPECT_EQ (rig.learnText (1), "Learn") << name;
        EXPECT_TRUE (rig.learn.roundRobinLearnClapIds.empty()) << name;
        // Gain goes from 1 to 2, half its range, which a running learn would certainly assign
        // after the smaller moves accepted above.
        rig.move (gainId, 2.0);
        rig.learn.pollRoundRobinLearn();
        EXPECT_FALSE (rig.slots[1].clapMapped) << name << ": an ended learn assigns nothing";
    }
}

// The panel's wiring: Learn on the loaded VST3 synth, Detune moved, and the
// panel timer assigns it; the message stays on the status line.
TEST (RoundRobinLearn, ThePanelTimerAssignsTheParameterMovedInTheLoadedInstrument)
{
    AutosamplerComponent panel (AutosamplerComponentSetup { testing_support::makeTempFolder ("rr-learn"), {}, {} });
    panel.setSize (1000, 900);
    panel.knownPluginList.addType (vst3TestSynthDescription());
    panel.refreshPluginChooserLists();
    panel.loader.loadSelectedPlugin (2);
    auto* instance = panel.runtime.layer1Instance.get();
    ASSERT_NE (instance, nullptr) << panel.options.statusLabel.getText();

    auto& learnButton = panel.roundRobin.slotControls[0].learnButton;
    learnButton.onClick();
    EXPECT_EQ (learnButton.getButtonText(), "...");
    EXPECT_EQ (panel.options.statusLabel.getText(), "Move a knob in the Layer 1 plugin to assign it to Round Robin slot 1...");
    auto* detune = instance->getParameters()[parameterIndex (*instance, "Detune")];
    detune->setValue (detune->getValue() + 0.25f);
    const auto assigned = juce::String ("Assigned: Detune to Round Robin slot 1.");
    // The panel's timer runs on the message thread, so nothing is assigned unless messages are
    // pumped. Waiting for the final text lets the test go on as soon as it appears.
    testing_support::pumpMessagesUntil ([&] { return panel.options.statusLabel.getText() == assigned; }, 5.0);
    // The wait can also end by running out of time, so the text is checked again.
    EXPECT_EQ (panel.options.statusLabel.getText(), assigned);
    EXPECT_EQ (learnButton.getButtonText(), "Learn");
    EXPECT_EQ (panel.loader.roundRobinSlots[0].parameterName, "Detune");
    EXPECT_EQ (panel.loader.roundRobinLearnSlot, -1);
}
