/*
 * Checks the settings store on an account with no saved settings: what reads give before anything
 * is written, where and in what form values are saved, and how key case, repeated set-up and a
 * damaged file behave. Each test starts with the shared properties closed and the default file
 * deleted, so getUserSettings opens a store with nothing behind it. What the tests set through
 * that pointer is on disk after saveSettingsNow, and a second PropertiesFile on the same path then
 * shows what was really stored.
 */
#include "app/settings/AppSettings.h"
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
        // Closed before the delete: an open properties file keeps its values in memory and could
        // write them back afterwards.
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
    EXPECT_EQ (settings->getIntValue ("sentryConsent", -1), -1);
    EXPECT_EQ (settings->getDoubleValue ("uiTextScalePct", 100.0), 100.0);
    EXPECT_EQ (settings->getDoubleValue ("uiScalePct", 100.0), 100.0);
    EXPECT_FALSE (settings->getBoolValue ("uiDarkThemeEnabled", false));
    EXPECT_TRUE (settings->getValue ("mainWindowBounds").isEmpty());
    // Reading with fallbacks must not create the file.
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
    saveSettingsNow();

    auto xml = juce::parseXML (expected);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));

    // Values are stored as text and convert through it on read.
    juce::PropertiesFile reread (expected, makeSettingsOptions());
    // The bool true became the text "1", so it reads as the number 1 too; the int 1 reads back as
    // true in the last check.
    EXPECT_EQ (reread.getValue ("uiDarkThemeEnabled"), "1");
    EXPECT_EQ (reread.getIntValue ("uiDarkThemeEnabled"), 1);
    EXPECT_EQ (reread.getDoubleValue ("uiScalePct"), 112.5);
    EXPECT_TRUE (reread.getBoolValue ("sentryConsent"));
}

TEST_F (SettingsStore, KeysAreCaseSensitive)
{
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);
    settings->setValue ("sentryConsent", 1);
    EXPECT_EQ (settings->getIntValue ("SentryConsent", -1), -1);
    EXPECT_EQ (settings->getIntValue ("sentryConsent", -1), 1);
}

TEST_F (SettingsStore, ConfiguresOnce)
{
    ensureAppProperties();
    auto* first = getUserSettings();
    ensureAppProperties();
    ensureAppProperties();
    // The same pointer shows that the repeated calls did not rebuild the store, which would leave
    // earlier callers holding a dangling one.
    EXPECT_EQ (getUserSettings(), first);
    EXPECT_EQ (first->getFile().getFileName(), "Brindlex.settings");
}

TEST_F (SettingsStore, UnreadableFileReadsAsEmpty)
{
    auto file = getAppDataDirectory().getChildFile ("Brindlex.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("this is not XML <<<");

    // Built after the text is in place, because a PropertiesFile loads in its constructor.
    juce::PropertiesFile reread (file, makeSettingsOptions());
    EXPECT_EQ (reread.getIntValue ("sentryConsent", -1), -1);
    EXPECT_TRUE (reread.getAllProperties().size() == 0);
}
