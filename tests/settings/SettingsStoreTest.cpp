/*
 * Checks the settings store by what ends up on disk. The fixture closes the shared store and
 * deletes its file, so each of its tests starts without one. Most tests change values through
 * getUserSettings and save them, or call the screening and saving functions on a file directly,
 * then load the file into a separate juce::PropertiesFile, so that values still in memory cannot
 * pass for saved ones. The last test leaves the shared store alone and lets two child processes
 * save to one file at the same time.
 */
#include "settings/AppSettings.h"
#include "support/ChildProcess.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
class SettingsStore : public ::testing::Test
{
protected:
    // The test home starts with a settings file that dismisses the guided
    // tours; these tests look at an account that has none.
    void SetUp() override
    {
        // Closed before the delete, so that no store from an earlier test stays open with old
        // values over a file that is gone.
        appProperties().closeFiles();
        makeSettingsOptions().getDefaultFile().deleteFile();
    }

    void TearDown() override { appProperties().closeFiles(); }
};
} // namespace

TEST_F (SettingsStore, FreshAccountReadsDefaults)
{
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);

    EXPECT_FALSE (settings->getBoolValue ("sentryConsentAsked", false));
    // A missing key read without a fallback gives 0, so -1 shows that nothing is stored.
    EXPECT_EQ (settings->getIntValue ("sentryConsent", -1), -1);
    EXPECT_EQ (settings->getDoubleValue ("uiTextScalePct", 100.0), 100.0);
    EXPECT_EQ (settings->getDoubleValue ("uiScalePct", 100.0), 100.0);
    EXPECT_FALSE (settings->getBoolValue ("uiDarkThemeEnabled", false));
    EXPECT_TRUE (settings->getValue ("mainWindowBounds").isEmpty());
    // Opening the store and reading from it must not create the file.
    EXPECT_FALSE (settings->getFile().exists());
}

TEST_F (SettingsStore, LivesInTheConfigFolderAsXml)
{
    const auto expected = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                              .getChildFile ("Brindlex/Brindlex.settings");
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile(), expected);
    EXPECT_EQ (getAppDataDirectory(), expected.getParentDirectory());

    settings->setValue ("uiDarkThemeEnabled", true);
    settings->setValue ("uiScalePct", 112.5);
    settings->setValue ("sentryConsent", 1);
    // Until this save the three values may exist in memory only, and the parse below needs the
    // file.
    saveSettingsNow();

    auto xml = juce::parseXML (expected);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));

    // Values are stored as text and convert through it on read.
    juce::PropertiesFile reread (expected, makeSettingsOptions());
    EXPECT_EQ (reread.getValue ("uiDarkThemeEnabled"), "1");
    EXPECT_EQ (reread.getIntValue ("uiDarkThemeEnabled"), 1);
    EXPECT_EQ (reread.getDoubleValue ("uiScalePct"), 112.5);
    // JUCE reads a bool as "the text's integer is not 0", so the 1 stored as a number reads as
    // true.
    EXPECT_TRUE (reread.getBoolValue ("sentryConsent"));
}

TEST_F (SettingsStore, KeysAreCaseSensitive)
{
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);
    settings->setValue ("sentryConsent", 1);
    // JUCE can also ignore case in key names; a store set up that way would answer 1 here.
    EXPECT_EQ (settings->getIntValue ("SentryConsent", -1), -1);
    EXPECT_EQ (settings->getIntValue ("sentryConsent", -1), 1);
}

TEST_F (SettingsStore, ConfiguresOnce)
{
    ensureAppProperties();
    auto* first = getUserSettings();
    ensureAppProperties();
    ensureAppProperties();
    // Callers keep the pointer, so repeated setup must go on returning the same store.
    EXPECT_EQ (getUserSettings(), first);
    EXPECT_EQ (first->getFile().getFileName(), "Brindlex.settings");
}

TEST_F (SettingsStore, UnreadableFileReadsAsEmpty)
{
    auto file = getAppDataDirectory().getChildFile ("Brindlex.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("this is not XML <<<");

    // Opened without screenSettingsFile first, so this shows what JUCE's loading alone makes of
    // such a file.
    juce::PropertiesFile reread (file, makeSettingsOptions());
    EXPECT_EQ (reread.getIntValue ("sentryConsent", -1), -1);
    EXPECT_TRUE (reread.getAllProperties().size() == 0);
}

namespace
{
// With doNotSave set, a PropertiesFile never writes, not even from its destructor. Tests can load
// a file, or change the loaded copy, without altering what is on disk.
juce::PropertiesFile::Options optionsWithoutJucesWriter()
{
    auto options = makeSettingsOptions();
    options.doNotSave = true;
    return options;
}

// Opens 100,000 elements and closes none: 12 + 3 * 100,000 = 300,012 bytes. A parser that calls
// itself for each level would need as many stack frames.
std::string deepSettings()
{
    std::string text = "<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        text += "<a>";
    return text;
}
} // namespace

TEST_F (SettingsStore, TheStoreIsWrittenByTheCheckedWriterInJucesFormat)
{
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);
    settings->setValue ("uiScalePct", 112.5);
    settings->setValue ("abletonExportSampleDir", "/home/u/Samples & <Loops>");
    // This value is itself well-formed XML, which JUCE's format stores as a child element and not
    // as a val attribute. The value before it needs its & and < escaped.
    settings->setValue ("audioDeviceSetupXml", "<DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\"48000.0\"/>");
    // A value that looks like XML and would hang JUCE's parser stays text.
    settings->setValue ("mainWindowBounds", "<R><?\?>x");
    ASSERT_TRUE (saveSettingsNow());
    EXPECT_FALSE (settings->needsToBeSaved());

    // The bytes JUCE's own writer makes for the same values.
    const auto file = settings->getFile();
    const auto juceFile = file.getSiblingFile ("juce.settings");
    {
        // JUCE's own saving stays on here, since its output is the reference.
        juce::PropertiesFile juces (juceFile, makeSettingsOptions());
        // mainWindowBounds is left out because JUCE's writer would try to parse it.
        for (const auto* key : { "uiScalePct", "abletonExportSampleDir", "audioDeviceSetupXml" })
            juces.setValue (key, settings->getValue (key));
        ASSERT_TRUE (juces.save());
    }
    juce::PropertiesFile reread (file, optionsWithoutJucesWriter());
    EXPECT_EQ (reread.getValue ("mainWindowBounds"), "<R><?\?>x");
    // Leaves the same three keys in both stores, so that their whole text can be compared. Only
    // the loaded copy changes, not the file.
    reread.removeValue ("mainWindowBounds");
    EXPECT_EQ (formatSettingsXml (reread), juceFile.loadFileAsString());
    EXPECT_TRUE (reread.getXmlValue ("audioDeviceSetupXml") != nullptr);
}

TEST_F (SettingsStore, AChangeReachesTheFileThreeSecondsLaterWithoutASave)
{
    // A save that an earlier test's change left due comes first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3500);
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);
    settings->setValue ("uiDarkThemeEnabled", true);
    const auto file = settings->getFile();
    // Loads the file anew at each call, so the answer comes from the disk and not from the open
    // store.
    const auto saved = [&file]
    {
        juce::PropertiesFile reread (file, optionsWithoutJucesWriter());
        return reread.getBoolValue ("uiDarkThemeEnabled");
    };
    // The delayed save needs the message loop, so the test runs the loop and does not sleep. 1500
    // ms is half the delay, which leaves room for a slow machine.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_FALSE (saved()) << "saved before 3000 ms";
    // Looks every 100 ms for up to 6 s more, about 7.5 s after the change at the latest, and stops
    // as soon as the value is there.
    for (int i = 0; i < 60 && ! saved(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (saved());
    EXPECT_FALSE (settings->needsToBeSaved());
}

TEST_F (SettingsStore, ADamagedFileIsKeptBesideAndEverySettingStartsAtItsDefault)
{
    const auto file = makeSettingsOptions().getDefaultFile();
    const std::string whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"uiScalePct\" val=\"112.5\"/>\n</PROPERTIES>\n";
    // Each entry is one kind of damage. The truncated file ends right after "<VALUE": 39 bytes of
    // XML declaration line, 13 of root line and 8 more. The random bytes need their explicit
    // length because they contain a zero byte. The last entry puts 5 + 9000 + 4 = 9009 bytes of
    // comment before the root, past the 8192 that JUCE searches.
    const struct
    {
        const char* name;
        std::string bytes;
    } damages[] = {
        { "truncated", whole.substr (0, 60) },
        { "random bytes", std::string ("\x9f\x03\xff\x00\x41\x7f\xc3\x28", 8) },
        { "instruction in content", "<ROOT><?\?>x" },
        { "100,000 deep", deepSettings() },
        { "cut UTF-8", "<PROPERTIES><VALUE name=\"x\" val=\"caf\xc3" },
        { "another root", "<SETTINGS/>" },
        // JUCE's loading writes each value back on one line, and crashes on an
        // element that follows text.
        { "text before an element in a value", "<PROPERTIES><VALUE name=\"x\"><A>text<B><C/></B></A></VALUE></PROPERTIES>" },
        // JUCE looks for the root in the first 8 KB only and would load nothing.
        { "root after the first 8 KB", std::string ("<!-- ").append (9000, 'x').append (" -->").append (whole.substr (whole.find ("<PROPERTIES>"))) },
    };
    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        appProperties().closeFiles();
        // A new folder for each round, so that a .bak from the round before cannot pass for this
        // one's.
        file.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (damage.bytes.data(), damage.bytes.size()));

        // False reports that the file was not fit to load; the copy beside it must then hold the
        // same bytes, zero bytes included.
        EXPECT_FALSE (screenSettingsFile (file));
        juce::MemoryBlock aside;
        ASSERT_TRUE (file.getSiblingFile ("Brindlex.settings.bak").loadFileAsData (aside));
        EXPECT_EQ (aside, juce::MemoryBlock (damage.bytes.data(), damage.bytes.size()));
        juce::PropertiesFile reread (file, optionsWithoutJucesWriter());
        EXPECT_EQ (reread.getAllProperties().size(), 0);
        EXPECT_EQ (reread.getDoubleValue ("uiScalePct", 100.0), 100.0);
    }

    // A healthy, an empty and a missing file stay where they are.
    for (const auto& kept : { whole, std::string() })
    {
        // Also clears the .bak of the last damaged round, which would fail the check below.
        file.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // (JUCE deletes a file replaced with no bytes.)
        ASSERT_TRUE (kept.empty() ? file.create().wasOk() : file.replaceWithData (kept.data(), kept.size()));
        EXPECT_TRUE (screenSettingsFile (file));
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_FALSE (file.getSiblingFile ("Brindlex.settings.bak").exists());
    }
    EXPECT_TRUE (screenSettingsFile (file.getSiblingFile ("missing.settings")));
}

TEST_F (SettingsStore, AFailedSaveOnAFullOrReadOnlyDiskKeepsTheEarlierFile)
{
    testing_support::SmallDisk disk ("settings-disk", 256 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    const auto file = disk.folder().getChildFile ("Brindlex.settings");
    // JUCE's saving is off, so only the calls to saveSettingsFile write to this disk.
    juce::PropertiesFile settings (file, optionsWithoutJucesWriter());
    settings.setValue ("uiScalePct", 112.5);
    ASSERT_TRUE (saveSettingsFile (settings));
    const auto before = testing_support::bytesOf (file);

    // Much more than the little room left: the write cannot finish.
    settings.setValue ("mainWindowBounds", juce::String::repeatedString ("1400,", 20000));
    disk.fill();
    EXPECT_FALSE (saveSettingsFile (settings));
    EXPECT_TRUE (settings.needsToBeSaved()) << "the change is written next time";
    EXPECT_TRUE (testing_support::bytesOf (file) == before);
    // The exact list of names shows that the failed save left no partial or temporary file behind.
    EXPECT_EQ (testing_support::namesIn (disk.folder()), juce::StringArray ({ "Brindlex.settings", "filler.bin" }));

    // Space is freed first, so that the next failure can come only from the read-only disk.
    ASSERT_TRUE (disk.folder().getChildFile ("filler.bin").deleteFile());
    ASSERT_TRUE (disk.setReadOnly (true));
    EXPECT_FALSE (saveSettingsFile (settings));
    EXPECT_TRUE (testing_support::bytesOf (file) == before);
    EXPECT_EQ (testing_support::namesIn (disk.folder()), juce::StringArray ("Brindlex.settings"));
    ASSERT_TRUE (disk.setReadOnly (false));
    // The same store saves the change that failed twice, without the value being set again.
    EXPECT_TRUE (saveSettingsFile (settings));
    juce::PropertiesFile reread (file, optionsWithoutJucesWriter());
    EXPECT_EQ (reread.getValue ("mainWindowBounds").length(), 100000);
}

// Another instance on the same folder saves its whole store too: a save of
// ours lays only what this instance changed over what the file holds then.
TEST_F (SettingsStore, ASaveKeepsWhatAnotherInstanceSavedMeanwhile)
{
    const auto file = makeSettingsOptions().getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Replaces the whole file behind the open store's back, as a save by another process would.
    const auto writeAsAnotherInstance = [&file] (const char* values)
    {
        return file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n") + values
                                     + "</PROPERTIES>\n");
    };
    ASSERT_TRUE (writeAsAnotherInstance ("  <VALUE name=\"uiDarkThemeEnabled\" val=\"0\"/>\n  <VALUE name=\"uiScalePct\" val=\"100\"/>\n"
                                         "  <VALUE name=\"mine\" val=\"1\"/>\n"));
    // The store must load before the file is written again below: it then holds theme 0 while the
    // file says 1.
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);

    // The other instance switches to the dark theme and adds a key.
    ASSERT_TRUE (writeAsAnotherInstance ("  <VALUE name=\"uiDarkThemeEnabled\" val=\"1\"/>\n  <VALUE name=\"uiScalePct\" val=\"100\"/>\n"
                                         "  <VALUE name=\"mine\" val=\"1\"/>\n  <VALUE name=\"theirs\"><DEVICESETUP rate=\"48000\"/></VALUE>\n"));
    // Only these two keys change here. On saving, uiScalePct goes from 100 to 125.0 and mine
    // disappears although the file still has it, while the theme and theirs come from the file.
    settings->setValue ("uiScalePct", 125.0);
    settings->removeValue ("mine");
    ASSERT_TRUE (saveSettingsNow());
    {
        juce::PropertiesFile reread (file, optionsWithoutJucesWriter());
        EXPECT_EQ (reread.getValue ("uiDarkThemeEnabled"), "1") << "the other instance's theme was undone";
        EXPECT_EQ (reread.getValue ("uiScalePct"), "125.0");
        EXPECT_FALSE (reread.containsKey ("mine"));
        EXPECT_EQ (reread.getValue ("theirs"), "<DEVICESETUP rate=\"48000\"/>");
    }
    // This instance still holds what it had: the window shows that.
    EXPECT_FALSE (settings->getBoolValue ("uiDarkThemeEnabled"));

    // Damaged by the other instance meanwhile: kept beside, ours written.
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"x\" val=\"caf"));
    // The save now finds a file it cannot merge with.
    settings->setValue ("uiTextScalePct", 112.5);
    ASSERT_TRUE (saveSettingsNow());
    EXPECT_EQ (file.getSiblingFile ("Brindlex.settings.bak").loadFileAsString(), "<PROPERTIES><VALUE name=\"x\" val=\"caf");
    juce::PropertiesFile reread (file, optionsWithoutJucesWriter());
    EXPECT_EQ (reread.getValue ("uiTextScalePct"), "112.5");
    // uiScalePct has not changed since the last save, yet it must be written: the damaged file can
    // no longer supply it.
    EXPECT_EQ (reread.getValue ("uiScalePct"), "125.0");
}

// Two running instances on one settings folder, each saving many times and
// quitting: every key of both survives, and each one's removals hold.
TEST (SettingsTwoInstances, SavingAtOnceManyTimesKeepsEveryKeyOfBoth)
{
    const auto home = testing_support::makeTempFolder ("settings-two-instances");
    const auto file = home.getChildFile (".config/Brindlex/Brindlex.settings");
    constexpr int count = 40;
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        auto options = optionsWithoutJucesWriter();
        juce::PropertiesFile seed (file, options);
        // Neither child touches this key. The 2 * 40 "gone" keys are there for the children to
        // remove, each its own 40.
        seed.setValue ("shared", "kept");
        for (const auto* tag : { "A", "B" })
            for (int i = 0; i < count; ++i)
                seed.setValue (juce::String (tag) + "-gone-" + juce::String (i), i);
        ASSERT_TRUE (file.replaceWithText (formatSettingsXml (seed)));
    }

    const std::string saver = BRINDLEX_SETTINGS_SAVER, folder = home.getFullPathName().toStdString();
    // Both children start before either is waited for, so their saves can overlap. Each saves
    // twice per key, 80 times, and once more on closing.
    testing_support::ChildProcess a ({ saver, folder, "A", std::to_string (count) });
    testing_support::ChildProcess b ({ saver, folder, "B", std::to_string (count) });
    const auto endA = a.wait (120), endB = b.wait (120);
    // The child returns 0 only if each save in its loop succeeded.
    EXPECT_EQ (endA.exitStatus, std::optional<int> (0)) << a.output();
    EXPECT_EQ (endB.exitStatus, std::optional<int> (0)) << b.output();

    juce::PropertiesFile reread (file, optionsWithoutJucesWriter());
    int lost = 0;
    // Stops after about ten failures, so a broken merge does not flood the log. A lost key reads
    // as empty text, which differs even from "0".
    for (const auto* tag : { "A", "B" })
        for (int i = 0; i < count && lost < 10; ++i)
        {
            const auto key = juce::String (tag) + "-" + juce::String (i);
            if (reread.getValue (key) != juce::String (i))
            {
                ADD_FAILURE() << key << " was lost";
                ++lost;
            }
            if (reread.containsKey (juce::String (tag) + "-gone-" + juce::String (i)))
            {
                ADD_FAILURE() << tag << "-gone-" << i << " came back";
                ++lost;
            }
        }
    EXPECT_EQ (reread.getValue ("shared"), "kept");
    EXPECT_EQ (reread.getValue (SettingsKeys::mainWindowBounds), "20,20,1600,1000");
    // A .bak would mean that one instance had found the other's file damaged, for example half
    // written.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.bak").size(), 0);
}
