/*
 * Loads the VST3 and CLAP test bundles into effect slots and checks which class ends up playing,
 * at which rate, and what the user is shown. The fixture lists the bundles' classes into a catalog
 * and rebuilds the choosers; a test then picks an entry and asks the slots to load it. Results are
 * read from the runtime's slot plugins, the progress texts and a log the test plugins write.
 * Environment variables steer those plugins, and the test that needs a freshly loaded VST3 module
 * runs its steps in child processes.
 */
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "pluginhost/PluginTestSupport.h"

#include "../../plugins/TestSine.h"

#include "autosampler/panel/EffectSlots.h"
#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace runtime_test;

namespace
{
// The slots over a runtime, an FX list filled as a scan fills it (the test
// bundles' effect classes) and a preview device manager with the fake device.
struct SlotRig : public ::testing::Test
{
    SlotRig()
        : catalog (rig.folder.getChildFile ("plugin-fx-cache.xml"), {}, {}),
          slots (rig.runtime, catalog, formats, formatsRegistered)
    {
        slots.showProgress = [this] (const juce::String& text) { progressTexts.add (text); };
    }

    // Runs while all members still exist, so the effects are gone and the device is closed before
    // the members they use are destroyed.
    ~SlotRig() override
    {
        for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
            slots.clearFxSlot (slot);
        if (deviceManager != nullptr)
            deviceManager->closeAudioDevice();
    }

    // Returns the first class whose instrument flag matches, copied out because the array deletes
    // its entries. With no match it records a failure and returns an empty description, and the
    // test goes on.
    static juce::PluginDescription scanned (juce::AudioPluginFormat& format, const juce::String& file, bool instrument)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, file);
        for (auto* d : found)
            if (d->isInstrument == instrument)
                return *d;
        ADD_FAILURE() << "no such class in " << file;
        return {};
    }
    juce::PluginDescription vst3Effect()
    {
        juce::VST3PluginFormat format;
        return scanned (format, plugintest::installedVst3(), false);
    }
    juce::PluginDescription vst3Synth()
    {
        juce::VST3PluginFormat format;
        return scanned (format, plugintest::installedVst3(), true);
    }
    juce::PluginDescription clapEffect()
    {
        BrindlexClapPluginFormat format;
        return scanned (format, plugintest::installedClap(), false);
    }

    // Ends in a rebuild, so choosers and index arrays fit the new list by the time a test picks
    // something.
    void setFxList (std::initializer_list<juce::PluginDescription> entries)
    {
        catalog.fxList.clear();
        for (const auto& d : entries)
            catalog.fxList.addType (d);
        slots.rebuildPluginCatalogs (instruments, {});
    }

    // A failed assertion leaves only this helper, not the calling test. The slots get a raw
    // pointer, so the fixture keeps the manager alive.
    void openDevice (double rate, int block)
    {
        deviceManager = fake_audio::openFakeDeviceManager (script, rate, block);
        ASSERT_NE (deviceManager, nullptr);
        slots.previewDeviceManager = deviceManager.get();
    }

    // Picks without notification, so nothing loads until the test asks for it. Ids below 2 mean
    // "(none)" or no selection, hence an entry missing from the catalog is caught here.
    void choose (int slot, const juce::PluginDescription& d)
    {
        catalog.selectFxByIdentifier (slots.fxSlotChoosers[(size_t)slot], catalog.fxSlotCatalogIndices[(size_t)slot],
                                      d.createIdentifierString(), juce::dontSendNotification);
        ASSERT_GE (slots.fxSlotChoosers[(size_t)slot].getSelectedId(), 2) << d.name;
    }

    juce::String loadedName (int slot) const
    {
        const auto* effect = rig.runtime.fxSlotPlugins[(size_t)slot].get();
        return effect != nullptr ? effect->getPluginDescription().name : juce::String();
    }

    // The order of these members matters: slots is built from the four before it and is destroyed
    // ahead of them.
    RuntimeRig rig;
    EffectCatalog catalog;
    juce::AudioPluginFormatManager formats;
    bool formatsRegistered = false;
    EffectSlots slots;
    juce::KnownPluginList instruments;
    juce::StringArray progressTexts;
    std::shared_ptr<fake_audio::FakeDeviceScript> script = std::make_shared<fake_audio::FakeDeviceScript>();
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
};

using EffectSlotLoading = SlotRig;

// Looks for the module in the process's own memory map, which exists on Linux; if the map cannot
// be read, the answer is false.
bool vst3ModuleMapped()
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.find ("BrindlexTestVst3.so") != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST (EffectClassPick, TakesTheFirstEffectOfTheBundle)
{
    const auto make = [] (const char* name, const char* category, bool instrument)
    {
        juce::PluginDescription d;
        d.name = name;
        d.category = category;
        d.isInstrument = instrument;
        return d;
    };
    struct Case
    {
        juce::Array<juce::PluginDescription> classes;
        juce::String picked;
    };
    // The first effect wins, and the instrument flag does not rule a class out: "Shaper" passes by
    // its category and "Big Reverb" by its name. A lone synth and an empty bundle give no pick.
    const Case cases[] = {
        { { make ("Synth", "Instrument|Synth", true), make ("Echo", "Fx", false) }, "Echo" },
        { { make ("Synth", "Instrument", true), make ("Shaper", "Instrument|Fx", true) }, "Shaper" },
        { { make ("Synth", "Instrument", true), make ("Big Reverb", "Instrument", true) }, "Big Reverb" },
        { { make ("Synth", "Instrument", true) }, {} },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto picked = pickEffectClass (c.classes);
        EXPECT_EQ (picked.has_value() ? picked->name : juce::String(), c.picked);
    }
}

TEST_F (EffectSlotLoading, LoadsTheRecordedEffectClassAtTheDevicesRateOneInstancePerLoad)
{
    plugintest::PluginLog pluginLog;
    const auto effect = vst3Effect();
    setFxList ({ effect, clapEffect() });
    // The rate and block size given here must reach both the runtime and the plugin's own
    // processing setup.
    openDevice (44100.0, 256);
    pluginLog.clear(); // the listing above is the scan's work

    choose (0, effect);
    slots.loadSelectedPluginFx (0);
    ASSERT_EQ (loadedName (0), "Brindlex Test VST3 Effect");
    EXPECT_EQ (progressTexts.joinIntoString ("|"), "FX loaded: Brindlex Test VST3 Effect");
    EXPECT_EQ (rig.runtime.preparedSampleRate, 44100.0) << "the device's own rate, as instruments get it";
    EXPECT_EQ (rig.runtime.preparedBlockSize, 256);
    EXPECT_TRUE (pluginLog.contains ("setupProcessing 44100 256"));
    // Only the chosen class was created: no listing of the bundle in this process.
    EXPECT_EQ (pluginLog.count ("initialize effect"), 1);
    // Creating the synth as well would mean the whole bundle had been gone through to find the one
    // class.
    EXPECT_EQ (pluginLog.count ("initialize synth"), 0);

    // The same pick again loads nothing.
    slots.fxChooserChanged (0);
    slots.loadSelectedPluginFx (0);
    EXPECT_EQ (pluginLog.count ("initialize effect"), 1);
}

TEST_F (EffectSlotLoading, ABundleWhoseEntriesNameNoEffectClassIsListedByAScanChild)
{
    plugintest::PluginLog pluginLog;
    // The FX list knows only the bundle's synth class, reading as an effect.
    auto synth = vst3Synth();
    // The added "Fx" lets the synth into the effect catalog although its instrument flag is still
    // set.
    synth.category = "Instrument|Fx";
    setFxList ({ synth });
    slots.pluginScanProgram = juce::File (BRINDLEX_PLUGIN_SCAN);
    pluginLog.clear();
    setenv ("BRINDLEX_TEST_PLUGIN_LOG_PID", "1", 1);
    // With the process id in the log lines, creations here can be told apart from those in the
    // scan child.
    const auto here = " pid=" + std::to_string (getpid());

    choose (0, synth);
    slots.loadSelectedPluginFx (0);
    EXPECT_EQ (loadedName (0), "Brindlex Test VST3 Effect");
    EXPECT_EQ (pluginLog.count ("initialize effect" + here), 1);
    EXPECT_EQ (pluginLog.count ("initialize synth" + here), 0) << "the bundle's other class is not created in this process";

    // With no listing (the scan program missing) the chosen class loads as it is.
    slots.pluginScanProgram = rig.folder.getChildFile ("missing");
    choose (1, synth);
    slots.loadSelectedPluginFx (1);
    EXPECT_EQ (loadedName (1), "Brindlex Test VST3 Synth");
    EXPECT_EQ (rig.countLines ("loadSelectedPluginFx: no classes listed for "), 1);
    // The environment outlives the test, so the setting is taken back for the ones that follow.
    unsetenv ("BRINDLEX_TEST_PLUGIN_LOG_PID");
    // Neither the successful listing nor the failed one may leave its result file behind.
    EXPECT_EQ (rig.folder.getNumberOfChildFiles (juce::File::findFiles, "plugin-scan-result-*"), 0);
}

TEST_F (EffectSlotLoading, AMovedBundleIsFoundThroughASameNameEntryElseTheWorkingEffectStays)
{
    const auto effect = vst3Effect();
    // Keeps name and format, the clues by which the entry with a real bundle can be found.
    auto moved = effect;
    moved.fileOrIdentifier = "/nowhere/BrindlexTestVst3.vst3";
    moved.uniqueId = effect.uniqueId + 1; // another entry of the list
    const auto clap = clapEffect();

    setFxList ({ moved, effect, clap });
    choose (0, moved);
    slots.loadSelectedPluginFx (0);
    EXPECT_EQ (loadedName (0), "Brindlex Test VST3 Effect");

    // The entry with the real path is gone now, so the lookup has nothing to fall back on.
    setFxList ({ moved, clap });
    choose (1, clap);
    slots.loadSelectedPluginFx (1);
    ASSERT_EQ (loadedName (1), "Brindlex Test Effect");
    // The address is kept to show later that the same instance stayed, not an equal one loaded
    // again.
    auto* working = rig.runtime.fxSlotPlugins[1].get();
    choose (1, moved);
    progressTexts.clear();
    slots.loadSelectedPluginFx (1);
    EXPECT_EQ (progressTexts, juce::StringArray ("FX load failed: VST3 bundle not found for Brindlex Test VST3 Effect"));
    EXPECT_EQ (rig.runtime.fxSlotPlugins[1].get(), working);
    EXPECT_EQ (rig.countLines ("loadSelectedPluginFx: VST3 bundle missing for Brindlex Test VST3 Effect id=/nowhere/"), 1);
    juce::PluginDescription shown;
    ASSERT_TRUE (slots.getSelectedFxDescription (1, shown));
    EXPECT_EQ (shown.name, "Brindlex Test Effect") << "the chooser shows the effect that still plays";
}

TEST_F (EffectSlotLoading, AFailedCreationKeepsTheWorkingClapEffect)
{
    // The fault is read when the VST3 module first loads: it must load in the child.
    if (vst3ModuleMapped())
        GTEST_SKIP() << "the VST3 test module is already loaded in this process; run this test on its own";
    // Listed in a child, as a scan is: JUCE keeps a listed module loaded.
    const auto listed = rig.folder.getChildFile ("vst3-effect.xml");
    // A child's memory is lost when it ends, so the description comes back through an XML file.
    const auto listing = plugintest::runInChild (
        [&]
        {
            if (auto xml = vst3Effect().createXml())
                xml->writeTo (listed);
        },
        60);
    ASSERT_TRUE (WIFEXITED (listing.status));
    juce::PluginDescription effect;
    const auto xml = juce::XmlDocument::parse (listed);
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (effect.loadFromXml (*xml));
    const auto clap = clapEffect();
    ASSERT_FALSE (vst3ModuleMapped());
    // Failures in the child do not reach this process as assertions, so each check has its own
    // exit code: 3 for no CLAP effect, 4 for a replaced one, 5 for wrong messages, 6 for a wrong
    // chooser.
    const auto result = plugintest::runInChild (
        [&]
        {
            setFxList ({ effect, clap });
            choose (0, clap);
            slots.loadSelectedPluginFx (0);
            auto* working = rig.runtime.fxSlotPlugins[0].get();
            if (working == nullptr)
                _exit (3);
            // Set only in the child, after the CLAP effect is working, so it affects just the VST3
            // load that follows.
            setenv ("BRINDLEX_TEST_PLUGIN_FAULT", "null@create", 1);
            choose (0, effect);
            slots.loadSelectedPluginFx (0);
            if (rig.runtime.fxSlotPlugins[0].get() != working)
                _exit (4);
            if (progressTexts.size() != 2 || ! progressTexts[1].startsWith ("FX load failed: "))
                _exit (5);
            juce::PluginDescription shown;
            if (! slots.getSelectedFxDescription (0, shown) || shown.name != "Brindlex Test Effect")
                _exit (6);
            slots.clearFxSlot (0);
        },
        60);
    ASSERT_FALSE (result.timedOut);
    ASSERT_TRUE (WIFEXITED (result.status));
    EXPECT_EQ (WEXITSTATUS (result.status), 0);
}

TEST_F (EffectSlotLoading, APickLoadsAfterARebuildMovedItAndAVanishedPickSelectsNothing)
{
    const auto effect = vst3Effect();
    const auto clap = clapEffect();
    // Sorts ahead of both others. The VST3 effect moves from item 3 to 4 and the CLAP effect takes
    // 3, so loading by the old id would load the wrong one.
    auto early = clap;
    early.name = "Aaa Early";
    early.fileOrIdentifier = "/nowhere/Early.clap";

    setFxList ({ effect, clap });
    choose (0, effect);
    // The format switch, a scan's end or the popup opening rebuild before Load.
    setFxList ({ effect, clap, early });
    slots.loadSelectedPluginFx (0);
    EXPECT_EQ (loadedName (0), "Brindlex Test VST3 Effect");

    // A call-out answers after a rebuild: the pick travels by identifier.
    const auto picked = clap.createIdentifierString();
    setFxList ({ effect, clap });
    slots.pickFxSlotEffect (1, picked);
    EXPECT_EQ (loadedName (1), "Brindlex Test Effect");

    // Taken from an entry the last rebuild dropped, so the pick must leave slot 2 empty instead of
    // loading a neighbour.
    const auto gone = early.createIdentifierString();
    slots.pickFxSlotEffect (2, gone);
    EXPECT_EQ (slots.fxSlotChoosers[2].getSelectedId(), 0);
    EXPECT_EQ (rig.runtime.fxSlotPlugins[2], nullptr);

    // "(none)" empties the slot.
    slots.fxSlotChoosers[1].setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.runtime.fxSlotPlugins[1], nullptr);
}

TEST_F (EffectSlotLoading, AClapEffectWorksOnTheBlocksAudio)
{
    plugintest::PluginLog pluginLog;
    const auto clap = clapEffect();
    setFxList ({ clap });
    choose (0, clap);
    slots.loadSelectedPluginFx (0);
    // The parameter is set on the bridged plugin itself, which only the concrete instance type
    // gives access to.
    auto* bridge = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (rig.runtime.fxSlotPlugins[0].get());
    ASSERT_NE (bridge, nullptr);
    bridge->getPlugin()->set_parameter (brindlex_test_plugin::gainParamId, 0.5);

    // The channels peak at different levels, 0.25 and 0.5, so swapped or duplicated channels would
    // not pass.
    juce::AudioBuffer<float> block (2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            block.setSample (c, i, 0.25f * (float)(c + 1) * std::sin ((float)i * 0.2f));
    // Copied before processing, since the chain works in place; halving it matches the gain set
    // above.
    auto expected = block;
    expected.applyGain (0.5f);
    rig.runtime.processFxChainSafely (block, {}, 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_FLOAT_EQ (block.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}
