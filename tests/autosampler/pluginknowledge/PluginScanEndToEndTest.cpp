// The real scan program on the test plug-ins, run by the scanner as the
// application runs it: what lands in the two lists, and what a plug-in that
// crashes or hangs while being scanned leaves.
#include "ScanTestFixture.h"
#include "autosampler/pluginknowledge/PluginScanner.h"
#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "pluginhost/ClapPlugin.h"
#include "pluginhost/PluginTestSupport.h"

#include <chrono>
#include <thread>

namespace
{
// Joins the fixture's lists and stores to a PluginScanner that starts the real scan program. The
// time-out is a parameter so that a test with a hanging plug-in can shorten it.
struct EndToEnd : ScanFixture
{
    explicit EndToEnd (juce::int64 timeoutMs = 15000)
    {
        PluginScannerSettings settings;
        settings.program = juce::File (BRINDLEX_PLUGIN_SCAN);
        settings.timeoutMs = timeoutMs;
        scanner = std::make_unique<PluginScanner> (targets, settings);
    }

    // The scanner moves on only as tick() is called, so this loop stands in for the application's
    // timer. The 90-second deadline turns a stuck scan into a failure. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void scan (const juce::Array<juce::File>& queue)
    {
        ASSERT_TRUE (scanner->startQueue (queue, false, true, true));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (90);
        while (scanner->isScanning() && std::chrono::steady_clock::now() < deadline)
        {
            scanner->tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        ASSERT_FALSE (scanner->isScanning());
    }

    // Names are sorted with their case, so the result doesn't depend on the order in which
    // plug-ins were scanned.
    juce::StringArray listed (const juce::KnownPluginList& list, const juce::String& format) const
    {
        juce::StringArray result;
        for (const auto& d : list.getTypes())
            if (d.pluginFormatName == format)
                result.add (d.name);
        result.sort (false);
        return result;
    }

    // As a member of the derived struct it is destroyed before the base's targets, which it was
    // built from.
    std::unique_ptr<PluginScanner> scanner;
};

// Compares field by field so that a failure names the field that differs. The file and update
// times of a description are not compared.
void expectSameDescription (const juce::PluginDescription& listed, const juce::PluginDescription& juces)
{
    EXPECT_EQ (listed.name, juces.name);
    EXPECT_EQ (listed.pluginFormatName, juces.pluginFormatName);
    EXPECT_EQ (listed.manufacturerName, juces.manufacturerName);
    EXPECT_EQ (listed.category, juces.category);
    EXPECT_EQ (listed.version, juces.version);
    EXPECT_EQ (listed.uniqueId, juces.uniqueId);
    EXPECT_EQ (listed.deprecatedUid, juces.deprecatedUid);
    EXPECT_EQ (listed.numInputChannels, juces.numInputChannels);
    EXPECT_EQ (listed.numOutputChannels, juces.numOutputChannels);
    EXPECT_EQ (listed.fileOrIdentifier, juces.fileOrIdentifier);
    EXPECT_EQ (listed.isInstrument, juces.isInstrument);
}

// Reads the id straight from the bundle, without the scanner, so the expected unique ids below
// don't rest on the scan's own output.
juce::String clapId (const std::string& clap, uint32_t index)
{
    ph::ClapBundleScanResult scan;
    EXPECT_TRUE (ph::scan_clap_bundle (clap, index, scan));
    return juce::String::fromUTF8 (scan.id.c_str());
}
} // namespace

TEST (PluginScanEndToEnd, TestPlugInsLandInTheirLists)
{
    const auto vst3 = plugintest::installedVst3();
    const auto clap = plugintest::installedClap();
    EndToEnd f;
    f.scan ({ juce::File (vst3), juce::File (clap) });
    EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP successfully.");

    // The VST3 bundle: what JUCE's own scan of it finds, in the right list.
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::KnownPluginList juceList;
    juce::OwnedArray<juce::PluginDescription> found;
    // Only the VST3 format is asked, and false makes JUCE scan the file even if it is already
    // listed.
    for (auto* format : formats.getFormats())
        if (format->getName() == "VST3")
            juceList.scanAndAddFile (vst3, false, found, *format);
    // Without this check an empty result would let the loop below pass with nothing compared.
    ASSERT_EQ (found.size(), 2);
    for (const auto* juces : found)
    {
        // JUCE's own instrument flag picks the list to search, so a plug-in put in the wrong list
        // shows up as missing.
        const auto listed = ScanFixture::find (juces->isInstrument ? f.instruments : f.effects, juces->name);
        ASSERT_TRUE (listed.has_value()) << juces->name;
        expectSameDescription (*listed, *juces);
    }
    // The whole list for the format is compared, so an extra or doubled entry fails as well.
    EXPECT_EQ (f.listed (f.instruments, "VST3"), juce::StringArray ({ "Brindlex Test VST3 Synth" }));
    EXPECT_EQ (f.listed (f.effects, "VST3"), juce::StringArray ({ "Brindlex Test VST3 Effect" }));

    // The CLAP bundle: plug-in 0 as the one instrument, its effect in the FX list.
    EXPECT_EQ (f.listed (f.instruments, "CLAP"), juce::StringArray ({ "Brindlex Test Synth" }));
    EXPECT_EQ (f.listed (f.effects, "CLAP"), juce::StringArray ({ "Brindlex Test Effect" }));
    const auto synth = ScanFixture::find (f.instruments, "Brindlex Test Synth");
    ASSERT_TRUE (synth.has_value());
    EXPECT_EQ (synth->category, "CLAP");
    EXPECT_EQ (synth->numInputChannels, 0);
    EXPECT_EQ (synth->numOutputChannels, 2);
    // Both CLAP plug-ins share one bundle path, so index and id have to tell them apart: 0 for the
    // synth here, 1 for the effect below.
    EXPECT_EQ (synth->uniqueId, BrindlexClapPluginFormat::uniqueIdFor (clap, 0, clapId (clap, 0)));
    const auto effect = ScanFixture::find (f.effects, "Brindlex Test Effect");
    ASSERT_TRUE (effect.has_value());
    EXPECT_EQ (effect->uniqueId, BrindlexClapPluginFormat::uniqueIdFor (clap, 1, clapId (clap, 1)));

    // Loading the listed effect creates the effect, not the bundle's first plug-in.
    plugintest::PluginLog log;
    juce::AudioPluginFormatManager withClap;
    // The manager takes ownership of the format, so it is not deleted here.
    withClap.addFormat (new BrindlexClapPluginFormat());
    juce::String error;
    auto instance = withClap.createPluginInstance (*effect, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    // The log names the plug-ins that were created, which shows the choice made inside the bundle
    // and not just that something loaded.
    EXPECT_TRUE (log.contains ("create org.brindlex.test.effect"));
    EXPECT_FALSE (log.contains ("create org.brindlex.test.synth"));
    instance.reset();
}

TEST (PluginScanEndToEnd, APlugInThatCrashesOrHangsWhileScannedIsStillListed)
{
    const auto vst3 = plugintest::installedVst3();
    const auto clap = plugintest::installedClap();
    // A case puts the fault in one bundle and expects the other to scan as usual. The first two
    // faults hit the CLAP bundle and the third the VST3 one, so the placeholder and the healthy
    // instrument change sides.
    struct Case
    {
        const char* fault;
        juce::String placeholder; // the bundle listed as a placeholder
        juce::String reason;
        juce::String scannedNormally; // the other bundle's instrument
    } const cases[] = {
        { "crash@entry-init", "BrindlexTest", "plugin-crash-signal-11", "Brindlex Test VST3 Synth" },
        { "hang@entry-init", "BrindlexTest", "sandbox-timeout", "Brindlex Test VST3 Synth" },
        { "crash@module-entry", "BrindlexTestVst3", "plugin-crash-signal-11", "Brindlex Test Synth" },
    };
    for (const auto& c : cases)
    {
        // Set before the scan starts and gone at the end of the pass, so one case's fault doesn't
        // reach the next.
        plugintest::ScopedFault fault (c.fault);
        // A hang is cut short by a shorter time-out than the application's.
        EndToEnd f (4000);
        f.scan ({ juce::File (vst3), juce::File (clap) });
        // The bundle that failed is looked up among the instruments under its file name without
        // extension, because its real plug-in names were never read.
        const auto placeholder = ScanFixture::find (f.instruments, c.placeholder);
        ASSERT_TRUE (placeholder.has_value()) << c.fault;
        EXPECT_EQ (placeholder->category, "Instrument (permissive scan)") << c.fault;
        // The cause is kept in the stability store, found through the placeholder, and not in the
        // placeholder's own category text.
        EXPECT_EQ (f.stores.stability.getPluginStabilityReason (*placeholder), c.reason) << c.fault;
        // The failure ends one bundle's scan and not the queue: the other bundle still gives its
        // instrument.
        EXPECT_TRUE (ScanFixture::find (f.instruments, c.scannedNormally).has_value()) << c.fault;
        EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP: 1 of 2 bundles could not be scanned.") << c.fault;
    }
}
