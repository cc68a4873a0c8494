// Damaged store files, as a crash, a full disk or an editor leave them: each
// store starts empty (or with its defaults), the damaged file is kept beside
// as "<name>.bak" and the log says so; a write over a damaged file keeps it
// beside only once the new file is whole.
#include "autosampler/panel/EffectCatalog.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/pluginknowledge/PluginStores.h"
#include "autosampler/pluginknowledge/StoreTestSupport.h"
#include "platform/XmlScreen.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// One kind of damage: a label for the failure trace and the exact bytes to write. The bytes are a
// std::string because it carries its own length and so can hold NUL bytes.
struct Damage
{
    const char* name;
    std::string bytes;
};

// A file's bytes exactly, NUL bytes included.
std::string rawBytesOf (const juce::File& file)
{
    // The string is built from pointer and size. Built from the pointer alone it would end at the
    // first NUL, and a comparison of damaged files would miss everything after it.
    const auto block = testing_support::bytesOf (file);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Taking the literal as an array reference keeps its full length, which a const char* would lose
// at the first embedded NUL. The size counts the terminator the compiler adds, so one is taken
// off: "a\0b" has size 4 and gives 3 bytes.
template <size_t size>
std::string bytesWithNul (const char (&text)[size])
{
    return std::string (text, size - 1);
}

// Opens the root and then `levels` child elements without closing any of them: ("T", 2) gives
// "<T><a><a>". At 100,000 levels a parser that calls itself once per element needs that many
// nested calls before it can find that the text is unfinished.
std::string deeplyNested (const char* tag, int levels)
{
    std::string text = std::string ("<") + tag + ">";
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    return text;
}

// The ways a store's file is met after a crash or a full disk, for a store
// whose root element is `tag`.
std::vector<Damage> damagesOf (const char* tag, const std::string& whole)
{
    return {
        { "truncated", whole.substr (0, whole.size() / 2) },
        { "random bytes", std::string ("\x9f\x03\xff\x00\x41\x7f\xc3\x28\x10\x00\xfe", 11) },
        { "instruction in content", std::string ("<") + tag + "><?\?>x" },
        { "100,000 deep", deeplyNested (tag, 100000) },
        { "cut UTF-8", std::string ("<") + tag + "><ENTRY name=\"caf\xc3" },
        { "another root", "<SOMETHING_ELSE/>" },
    };
}

// One row for each XML store, so that the same damages can be run against all of them. readsEmpty
// gets both the stores and the file because some stores load through a member of PluginStores and
// others through a free function that takes the path.
struct XmlStore
{
    const char* file;
    // Root element that the store's own files have. damagesOf puts it at the start of the damaged
    // text.
    const char* tag;
    // Reads the store as the program does; true when it came up empty.
    std::function<bool (PluginStores&, const juce::File&)> readsEmpty;
};

// The list that drives the first two tests. A store added here must also be written by
// healthyFile, or the check there that its healthy file is not empty stops the test.
std::vector<XmlStore> xmlStores()
{
    return {
        { "plugin-stability.xml", "PLUGIN_STABILITY", [] (PluginStores& s, const juce::File&)
          {
              s.stability.loadPluginStabilityStore();
              return s.stability.pluginStabilityStates.size() == 0;
          } },
        { "plugin-host-flags.xml", "PLUGIN_HOST_FLAGS", [] (PluginStores&, const juce::File& f)
          {
              // The result is compared with an optional holding true, so both an empty optional
              // and a plain false fail the check. The flag itself must also have come out as true.
              PluginHostFlags flags;
              // No usable file: the last-included flags are worked out afresh.
              return readPluginHostFlags (f, flags) == std::optional<bool> (true) && flags.scanIncludeFx;
          } },
        { "plugin-cache.xml", "KNOWNPLUGINS", [] (PluginStores&, const juce::File& f)
          {
              juce::KnownPluginList list;
              loadPluginListCache (f, list);
              return list.getNumTypes() == 0;
          } },
        { "plugin-format-preferences.xml", "PLUGIN_FORMAT_PREFERENCES", [] (PluginStores& s, const juce::File&)
          {
              s.formatPreferences.loadPluginFormatPreferences();
              return s.formatPreferences.pluginFormatPreferences.size() == 0;
          } },
        { "plugin-ui-sizes.xml", "PLUGIN_UI_SIZES", [] (PluginStores& s, const juce::File&)
          { return s.uiSizes.loadPluginUiSizes (true, "VST3-Synth").isEmpty(); } },
        { "plugin-quarantine-descriptions.xml", "QUARANTINED_PLUGINS", [] (PluginStores&, const juce::File& f)
          { return ! findQuarantinedDescription (f, "/p/Synth.vst3").has_value(); } },
    };
}

// A healthy file of each store, as the program writes it.
std::string healthyFile (const XmlStore& store, const juce::File& folder)
{
    // A sibling of the "data" folder that the damage test uses, so the healthy files never show up
    // when that folder's names are compared.
    const auto work = folder.getChildFile ("healthy");
    // The folder is cleared before and after use. A file left by the call for the previous store
    // could otherwise be taken for one written now.
    work.deleteRecursively();
    // Every store is written through its own save function, although only one file is returned.
    // This keeps a single routine for all rows and makes the truncated case cut a file in the
    // program's real format.
    PluginStores stores (work, {});
    const auto synth = store_test::describedPlugin ("Synth", "/p/Synth.vst3");
    stores.stability.recordPluginStabilityOutcome (synth, "ok", "license-prompt");
    savePluginHostFlags (stores.hostFlagsFile, {}, {});
    juce::KnownPluginList list;
    list.addType (synth);
    savePluginListCache (stores.instrumentCacheFile, list, {});
    stores.formatPreferences.rememberLoadedFormat (synth);
    stores.uiSizes.savePluginUiSize (true, "VST3-Synth", { 1, 2, 300, 200 });
    addQuarantinedDescriptions (work.getChildFile ("plugin-quarantine-descriptions.xml"), { synth }, {});
    // The bytes have to be read before the folder is deleted on the next line.
    const auto text = rawBytesOf (work.getChildFile (store.file));
    work.deleteRecursively();
    return text;
}
} // namespace

// Runs six stores against six damages, less the one skipped pair, which makes 35 cases. Each case
// puts the damaged file in place, builds the stores, reads once, and then checks the result, the
// folder and the log.
TEST (PluginStoreDamage, EachXmlStoreStartsEmptyAndKeepsTheDamagedFileBeside)
{
    const auto folder = testing_support::makeTempFolder ("store-damage");
    for (const auto& store : xmlStores())
    {
        const auto whole = healthyFile (store, folder);
        // Half of an empty file is an empty file, which the stores do not treat as damage, so the
        // truncated case would test nothing.
        ASSERT_FALSE (whole.empty()) << store.file;
        for (const auto& damage : damagesOf (store.tag, whole))
        {
            // A descriptions file keeps whatever root it has.
            if (juce::String (damage.name) == "another root" && juce::String (store.tag) == "QUARANTINED_PLUGINS")
                continue;
            SCOPED_TRACE (juce::String (store.file) + ", " + damage.name);
            const auto data = folder.getChildFile ("data");
            // Each case starts in a fresh folder. A .bak left by the previous damage would upset
            // the check on the folder's names.
            data.deleteRecursively();
            ASSERT_TRUE (data.createDirectory());
            const auto file = data.getChildFile (store.file);
            ASSERT_TRUE (file.replaceWithData (damage.bytes.data(), damage.bytes.size()));

            juce::StringArray log;
            // The log is declared before the stores because their callback holds a reference to it
            // and it has to outlive them.
            PluginStores stores (data, [&log] (const juce::String& line) { log.add (line); });
            EXPECT_TRUE (store.readsEmpty (stores, file));

            const auto aside = data.getChildFile (juce::String (store.file) + ".bak");
            // The damaged file is moved rather than copied: its old name is gone, the .bak has the
            // same bytes, and the folder holds nothing else, so no temporary file or fresh empty
            // store remains either.
            EXPECT_FALSE (file.exists());
            EXPECT_EQ (rawBytesOf (aside), damage.bytes);
            EXPECT_EQ (testing_support::namesIn (data), juce::StringArray (aside.getFileName()));
            // The program's own log names it, or juce::Logger does for readers without one.
            if (! log.isEmpty())
            {
                // The first line logged has to give the full path of the damaged file and the name
                // it was kept under, so that a user can find both.
                EXPECT_TRUE (log[0].contains (file.getFullPathName()) && log[0].contains ("kept as " + aside.getFileName()))
                    << log.joinIntoString ("\n");
            }
        }
    }
}

// Sets the limit of what counts as damage: a file of zero bytes or a folder at the store's path
// reads as an empty store, but is neither moved aside nor replaced.
TEST (PluginStoreDamage, EmptyFilesAndFoldersInTheirPlaceAreLeftAlone)
{
    const auto folder = testing_support::makeTempFolder ("store-damage-empty");
    for (const auto& store : xmlStores())
    {
        SCOPED_TRACE (store.file);
        const auto file = folder.getChildFile (store.file);
        ASSERT_TRUE (file.create());
        PluginStores stores (folder, {});
        EXPECT_TRUE (store.readsEmpty (stores, file));
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_FALSE (folder.getChildFile (juce::String (store.file) + ".bak").exists());
        // The empty file has to go first, since a folder of the same name cannot be created while
        // it exists.
        ASSERT_TRUE (file.deleteFile());

        ASSERT_TRUE (file.createDirectory());
        // The same stores object reads a second time, now with a folder where its file should be.
        EXPECT_TRUE (store.readsEmpty (stores, file));
        EXPECT_TRUE (file.isDirectory());
        ASSERT_TRUE (file.deleteRecursively());
    }
}

TEST (PluginStoreDamage, AWriteOverADamagedFileKeepsItBesideOnlyWhenTheWriteSucceeds)
{
    const auto folder = testing_support::makeTempFolder ("store-damage-write");
    // The same bytes serve every writer, whatever root its own store has. The instruction in the
    // content is one of the damages that the first test runs against each store.
    const std::string damaged = "<PLUGIN_UI_SIZES><?\?>x";
    const struct
    {
        // Each writer is run twice on one damaged file, first where the save cannot finish and
        // then where it can. Its bool result is checked both times, so a save has to report
        // failure as well as success.
        const char* file;
        std::function<bool (PluginStores&)> save;
    } writers[] = {
        // Read and written in one go: the read meets the damage.
        { "plugin-ui-sizes.xml", [] (PluginStores& s) { return s.uiSizes.savePluginUiSize (true, "VST3-Synth", { 1, 2, 300, 200 }); } },
        { "plugin-quarantine-descriptions.xml", [] (PluginStores& s)
          {
              // The stores' own log is passed on here, as in the other free functions below,
              // because the test looks for the "kept as" line in it.
              return addQuarantinedDescriptions (s.folder.getChildFile ("plugin-quarantine-descriptions.xml"),
                                                 { store_test::describedPlugin ("Synth", "/p/Synth.vst3") }, s.log);
          } },
        // Saved without having been read: the save's merge meets the damage.
        { "plugin-stability.xml", [] (PluginStores& s)
          { return s.stability.recordPluginStabilityOutcome (store_test::describedPlugin ("Synth", "/p/Synth.vst3"), "ok", {}); } },
        { "plugin-format-preferences.xml", [] (PluginStores& s)
          { return s.formatPreferences.rememberLoadedFormat (store_test::describedPlugin ("Synth", "/p/Synth.vst3")); } },
        { "plugin-host-flags.xml", [] (PluginStores& s) { return savePluginHostFlags (s.hostFlagsFile, {}, s.log); } },
        { "plugin-cache.xml", [] (PluginStores& s)
          {
              juce::KnownPluginList list;
              list.addType (store_test::describedPlugin ("Synth", "/p/Synth.vst3"));
              return savePluginListCache (s.instrumentCacheFile, list, s.log);
          } },
    };
    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.file);
        // Each writer gets its own folder, so the comparison of names sees only that writer's
        // files.
        const auto data = folder.getChildFile (writer.file + juce::String ("-data"));
        ASSERT_TRUE (data.createDirectory());
        const auto file = data.getChildFile (writer.file);
        ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));

        // A write that cannot finish leaves the damaged file where it was, alone.
        const auto log = store_test::logOfSavesOverFileSizeLimit (10, [&] (const PluginStoreLog& childLog)
        {
            // The stores are built inside the callback so that they log through childLog. A save
            // that returns true adds a line of its own, and the absence of that line below shows
            // that the save reported failure.
            PluginStores stores (data, childLog);
            if (writer.save (stores))
                childLog ("the save reported success");
        });
        EXPECT_TRUE (log.contains ("Could not save " + file.getFullPathName())) << log;
        EXPECT_FALSE (log.contains ("reported success") || log.contains ("child:")) << log;
        EXPECT_EQ (rawBytesOf (file), damaged);
        // Only the damaged file may be there: no .bak, since nothing has replaced the file yet,
        // and no half-written temporary file.
        EXPECT_EQ (testing_support::namesIn (data), juce::StringArray (writer.file));

        // A write that finishes keeps the damaged file beside the new one.
        juce::StringArray lines;
        // This second save relies on the first having left the damaged bytes in place. It uses new
        // stores and no size limit.
        PluginStores stores (data, [&lines] (const juce::String& line) { lines.add (line); });
        EXPECT_TRUE (writer.save (stores));
        EXPECT_EQ (rawBytesOf (data.getChildFile (writer.file + juce::String (".bak"))), damaged);
        // The new file must be well-formed XML in its own right, and not the old bytes with
        // something added.
        EXPECT_EQ (store_test::xmllintErrors (file), "");
        EXPECT_TRUE (lines.joinIntoString ("\n").contains ("kept as " + juce::String (writer.file) + ".bak"))
            << lines.joinIntoString ("\n");
    }
}

// The descriptions file only adds detail to a quarantine entry. Losing it must not keep the user
// from taking a plug-in out of quarantine.
TEST (PluginStoreDamage, RestoringFromADamagedDescriptionsFileStillRestores)
{
    const auto folder = testing_support::makeTempFolder ("store-damage-restore");
    PluginStores stores (folder, {});
    juce::KnownPluginList instruments;
    EffectCatalog effects (stores.fxCacheFile, {}, {});
    PluginQuarantineActions actions (stores, instruments, effects);
    juce::StringArray progress;
    // Set before the restore so that its message is caught. The whole list is compared below, so a
    // second message would fail the test too.
    actions.showProgress = [&progress] (const juce::String& text) { progress.add (text); };

    stores.quarantine.quarantineEntries = { "/p/Synth.vst3 | 2024-01-01 12:00:00 | Synth (VST3) | Hide plugins dialog",
                                            "/p/Other.vst3 | kept" };
    // The list is saved first so that the check after the restore can read the file and not just
    // the entries in memory.
    ASSERT_TRUE (stores.quarantine.savePluginQuarantineList());
    const auto deep = deeplyNested ("QUARANTINED_PLUGINS", 100000);
    ASSERT_TRUE (actions.descriptionsFile.replaceWithData (deep.data(), deep.size()));

    EXPECT_TRUE (actions.restoreQuarantinedPlugin ("/p/Synth.vst3"));
    // Read back from disk: the restored plug-in's line is gone and the other entry is untouched.
    EXPECT_EQ (readListFileLines (stores.quarantine.file()), juce::StringArray ("/p/Other.vst3 | kept"));
    EXPECT_EQ (progress, juce::StringArray ("Restored from quarantine: Synth.vst3 - run Scan to re-import."));
    EXPECT_EQ (rawBytesOf (folder.getChildFile ("plugin-quarantine-descriptions.xml.bak")), deep);
}

TEST (PluginStoreDamage, ListFilesReadEveryLineAroundNulBytesAndBrokenCharacters)
{
    const auto folder = testing_support::makeTempFolder ("store-damage-lists");
    // Four entries with three kinds of damage between them: a NUL inside the second path, a line
    // of nothing but NULs, and a single byte that is not valid UTF-8. A reader that stopped at the
    // first NUL would lose the last two entries.
    const auto quarantine = bytesWithNul ("/p/A.vst3 | one\r\n/p/B\0.vst3 | two\r\n\0\0\r\n/p/C.vst3 | caf\xe9\r\n/p/D.vst3 | four");
    ASSERT_TRUE (folder.getChildFile ("plugin-quarantine.txt").replaceWithData (quarantine.data(), quarantine.size()));
    // The NUL is dropped from the second path, the line of NULs gives no entry, and the lone byte
    // \xe9 is read as the character whose UTF-8 form is \xc3\xa9.
    const juce::StringArray expected { "/p/A.vst3 | one", "/p/B.vst3 | two",
                                       juce::String (juce::CharPointer_UTF8 ("/p/C.vst3 | caf\xc3\xa9")), "/p/D.vst3 | four" };

    PluginStores stores (folder, {});
    stores.quarantine.loadPluginQuarantineList();
    EXPECT_EQ (stores.quarantine.quarantineEntries, expected);
    // A start that cleans the list up rewrites it with every line.
    stores.quarantine.quarantineEntries.add ("/p/E.vst3 | Sandbox scan timeout");
    // The entry added above is missing again after the restart, while the four others come back in
    // the same order. The clean-up therefore loses no line that followed a NUL.
    ASSERT_TRUE (stores.quarantine.savePluginQuarantineList());
    PluginStores restarted (folder, {});
    restarted.quarantine.loadPluginQuarantineList();
    EXPECT_EQ (restarted.quarantine.quarantineEntries, expected);

    // Isolated-host entries after a NUL are read, and not appended again.
    const auto listFile = folder.getChildFile ("plugin-isolated-host-list.txt");
    const auto list = bytesWithNul ("# Plugins that should run in isolated host (one per line)\nFirst|Maker\n\0\nAfter|Nul\n");
    ASSERT_TRUE (listFile.replaceWithData (list.data(), list.size()));
    // The second start shows that the first one changed nothing: the entries are still the same
    // two.
    for (int start = 0; start < 2; ++start)
    {
        PluginStores again (folder, {});
        again.isolatedHosts.loadIsolatedHostList();
        EXPECT_EQ (again.isolatedHosts.isolatedHostPlugins, juce::StringArray ({ "First|Maker", "After|Nul" }));
        again.isolatedHosts.addToIsolatedHostList ("After|Nul");
        // A comparison of bytes, so it catches a rewrite that only drops the NUL as well as a
        // repeated "After|Nul" line.
        EXPECT_EQ (rawBytesOf (listFile), list);
    }
}

TEST (PluginStoreDamage, AListFileLargerThanAnyStoreIsKeptBesideUnread)
{
    // One byte over the cap of the lists; as random bytes, reading a file of
    // 32 MB whole once held the start for seconds.
    const auto folder = testing_support::makeTempFolder ("store-damage-large-lists");
    // Round brackets choose the constructor that takes a count and a character. Braces would make
    // a string of the listed characters.
    std::string large ((size_t) maximumListFileBytes + 1, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (82);
    for (auto& b : large)
        b = (char) random.nextInt (256);

    struct List
    {
        const char* file;
        std::function<juce::StringArray (PluginStores&)> load; // the entries a start reads
        // What the store must hold once its file has been set aside: nothing for the quarantine
        // list, and the built-in entries for the other two.
        juce::StringArray startsWith;
    };
    const List lists[] = {
        { "plugin-quarantine.txt", [] (PluginStores& s) { s.quarantine.loadPluginQuarantineList(); return s.quarantine.quarantineEntries; }, {} },
        { "plugin-isolated-host-list.txt", [] (PluginStores& s) { s.isolatedHosts.loadIsolatedHostList(); return s.isolatedHosts.isolatedHostPlugins; },
          { "Modular|Softube" } },
        { "plugin-native-ui-allow-list.txt", [] (PluginStores& s) { return loadNativeUiAllowList (s.nativeUiAllowListFile, s.log); },
          { "MiniFreak|Arturia", "Vital|" } },
    };
    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.file);
        const auto file = folder.getChildFile (list.file);
        ASSERT_TRUE (file.replaceWithData (large.data(), large.size()));
        juce::StringArray logged;
        PluginStores stores (folder, [&logged] (const juce::String& line) { logged.add (line); });
        // The load has to come before the checks below, because it is what moves the large file
        // aside and logs it.
        EXPECT_EQ (list.load (stores), list.startsWith);
        EXPECT_EQ (rawBytesOf (folder.getChildFile (juce::String (list.file) + ".bak")), large);
        EXPECT_TRUE (logged.joinIntoString ("\n").contains (file.getFullPathName() + " could not be read (larger than 4 MB): kept as "
                                                            + list.file + ".bak beside it"))
            << logged.joinIntoString ("\n");
        // Removes the large copy before the next list makes one of its own.
        folder.getChildFile (juce::String (list.file) + ".bak").deleteFile();
    }
}
