// A scan result of a bundle with thousands of plug-ins records an outcome for
// each: the stability store is written once for the result, holding all.
#include "ScanTestFixture.h"
#include "StoreTestSupport.h"
#include "autosampler/pluginknowledge/PluginKeys.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// Counts the files renamed into a folder (every store write ends so).
class RenamesInto
{
public:
    explicit RenamesInto (const juce::File& folder)
        : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_MOVED_TO);
    }

    ~RenamesInto()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int of (const juce::String& name)
    {
        alignas (inotify_event) char buffer[1 << 16];
        for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
            for (char* p = buffer; p < buffer + n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                if (event->len > 0 && name == event->name)
                    ++counted;
                p += sizeof (inotify_event) + event->len;
            }
        return counted;
    }

    bool watching() const { return fd >= 0; }

private:
    int fd = -1;
    int counted = 0;
};

juce::String resultOfPlugins (int count)
{
    juce::String text ("status=ok\ninstrument=true\nname=Bank\nformat=VST3\nmanufacturer=Maker\npreflight=ok\n");
    for (int i = 0; i < count; ++i)
    {
        const auto prefix = "plugin[" + juce::String (i) + "].";
        text << prefix << "name=Patch " << i << "\n" << prefix << "uniqueId=" << (i + 1) << "\n";
    }
    return text;
}
} // namespace

TEST (ScanResultStoreSaves, OneResultOfManyPluginsWritesTheStabilityStoreOnce)
{
    for (const bool effectsToo : { false, true })
    {
        SCOPED_TRACE (effectsToo ? "with effects" : "instruments only");
        ScanFixture f;
        f.stores.stability.loadPluginStabilityStore();
        const auto bundle = f.bundle ("Bank.vst3");
        RenamesInto renames (f.folder);
        ASSERT_TRUE (renames.watching());

        auto text = resultOfPlugins (2000);
        if (effectsToo)
            text << "effect[0].name=Verb\neffect[0].uniqueId=9\n";
        PluginScanResultReader reader (f.targets);
        EXPECT_EQ (reader.readSandboxScanResult (0, text, bundle.getFullPathName()).branch, ScanResultBranch::instrument);
        EXPECT_EQ (f.instruments.getNumTypes(), 2000);
        EXPECT_EQ (renames.of ("plugin-stability.xml"), 1);

        // The one write holds every outcome the reader recorded.
        PluginStores reread (f.folder, {});
        reread.stability.loadPluginStabilityStore();
        for (const auto& d : f.instruments.getTypes())
            ASSERT_EQ (reread.stability.getPluginStabilityState (d), "ok") << d.name;
        EXPECT_EQ (reread.stability.pluginStabilityStates.size(), f.stores.stability.pluginStabilityStates.size());
        EXPECT_EQ (reread.stability.pluginStabilityMtimes.getValue (bundle.getFullPathName().toLowerCase(), {}),
                   f.stores.stability.pluginStabilityMtimes.getValue (bundle.getFullPathName().toLowerCase(), {}));
    }
}

TEST (ScanResultStoreSaves, ABatchOfSavesWritesOnceAtItsEndAndOnlyWhenAsked)
{
    ScanFixture f;
    RenamesInto renames (f.folder);
    auto& stability = f.stores.stability;
    {
        const PluginStabilityStore::SaveBatch outer (stability);
        {
            const PluginStabilityStore::SaveBatch inner (stability);
            stability.recordPluginStabilityOutcome (store_test::describedPlugin ("A", "/p/A.vst3"), "ok", {});
        }
        EXPECT_EQ (renames.of ("plugin-stability.xml"), 0) << "the inner batch's end saved";
        stability.recordPluginStabilityOutcome (store_test::describedPlugin ("B", "/p/B.vst3"), "warn", {});
    }
    EXPECT_EQ (renames.of ("plugin-stability.xml"), 1);
    {
        const PluginStabilityStore::SaveBatch nothingAsked (stability);
    }
    EXPECT_EQ (renames.of ("plugin-stability.xml"), 1);
}
