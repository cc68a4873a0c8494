// The whole scan flow on the test plug-ins in the test home's ~/.clap and
// ~/.vst3, with the real scan program: an incremental scan from the default
// folders fills both caches, a second scan starts no child, a touched bundle
// is the only one scanned again, and a restart has the lists without a scan.
#include "autosampler/pluginknowledge/ScanTestFixture.h"
#include "autosampler/pluginknowledge/StoreTestSupport.h"
#include "autosampler/panel/EffectCatalog.h"
#include "autosampler/pluginknowledge/PluginListUpkeep.h"
#include "autosampler/pluginknowledge/PluginScanQueue.h"
#include "autosampler/pluginknowledge/PluginSearchFolders.h"
#include "pluginhost/PluginTestSupport.h"

#include <chrono>
#include <thread>
#include <utime.h>

namespace
{
struct Flow : ScanFixture
{
    Flow() : catalog (stores.fxCacheFile, stores.log, {})
    {
        PluginScannerSettings settings;
        settings.program = juce::File (BRINDLEX_PLUGIN_SCAN);
        scanner = std::make_unique<PluginScanner> (targets, settings);
        targets.replaceKnownEffectEntry = [this] (const juce::PluginDescription& d) { replaceKnownEffectEntry (catalog.fxList, d); };
        targets.saveKnownPluginListCache = [this] { catalog.saveKnownPluginListCache(); };
        queue = std::make_unique<PluginScanQueue> (*scanner, targets, PluginScanQueueHooks {});
        queue->searchPathText = defaultPluginScanPathText();
    }

    // Returns how many children the scan started (the queue's total).
    int scan()
    {
        queue->beginPluginScan (false);
        const int total = scanner->isScanning() ? scanner->getQueueTotal() : 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
        while (scanner->isScanning() && std::chrono::steady_clock::now() < deadline)
        {
            scanner->tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        EXPECT_FALSE (scanner->isScanning());
        return total;
    }

    EffectCatalog catalog;
    std::unique_ptr<PluginScanner> scanner;
    std::unique_ptr<PluginScanQueue> queue;
};
} // namespace

TEST (PluginScanFlow, ScansOnlyWhatChangedAndTheListsSurviveARestart)
{
    const juce::File clap (plugintest::installedClap());
    const juce::File vst3 (plugintest::installedVst3());
    ASSERT_TRUE (clap.exists() && vst3.exists());

    juce::StringArray instrumentNames, effectNames;
    juce::File folder;
    {
        Flow f;
        EXPECT_EQ (f.scan(), 2);
        EXPECT_TRUE (f.scanner->progressText.startsWith ("Plugin scan complete: ")) << f.scanner->progressText;
        EXPECT_GT (f.instruments.getNumTypes(), 0);
        EXPECT_GT (f.catalog.fxList.getNumTypes(), 0);
        for (const auto& file : { f.stores.instrumentCacheFile, f.stores.fxCacheFile })
            EXPECT_EQ (store_test::xmllintErrors (file), "") << file.getFullPathName();

        // Nothing new: no child starts.
        EXPECT_EQ (f.scan(), 0);
        EXPECT_EQ (f.scanner->progressText, "Incremental scan skipped: no new or updated candidates.");

        // A touched bundle is the only one scanned again.
        const auto later = (fileModificationMs (clap) / 1000) + 7;
        const struct utimbuf times { (time_t) later, (time_t) later };
        ASSERT_EQ (utime (clap.getFullPathName().toRawUTF8(), &times), 0);
        const auto queued = f.queue->collectPluginScanCandidates (false);
        ASSERT_EQ (queued.size(), 1);
        EXPECT_EQ (queued[0], clap);
        EXPECT_EQ (f.scan(), 1);
        EXPECT_EQ (f.scan(), 0);

        instrumentNames = ScanFixture::names (f.instruments);
        effectNames = ScanFixture::names (f.catalog.fxList);
        folder = f.folder;
    }

    // A restart on the same folder: the lists are back and nothing is due.
    PluginStores stores (folder, {});
    juce::KnownPluginList instruments;
    EffectCatalog catalog (stores.fxCacheFile, {}, {});
    PluginHostFlags flags;
    PluginStartupState startup (stores, instruments, catalog, flags);
    loadPluginStoresAtStartup (startup);
    EXPECT_EQ (ScanFixture::names (instruments), instrumentNames);
    EXPECT_EQ (ScanFixture::names (catalog.fxList), effectNames);
    PluginScanTargets targets (instruments, catalog.fxList, stores, flags);
    PluginScanner scanner (targets);
    PluginScanQueue queue (scanner, targets, {});
    queue.searchPathText = defaultPluginScanPathText();
    EXPECT_TRUE (queue.collectPluginScanCandidates (false).isEmpty());
}
