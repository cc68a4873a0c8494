#include "platform/UserFolders.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Points HOME and XDG_CONFIG_HOME at a fresh folder for one case.
struct FakeHome
{
    explicit FakeHome (const juce::String& name)
        : home (testing_support::makeTempFolder (name)),
          oldHome (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
          oldConfig (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
    {
        home.getChildFile (".config").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~FakeHome()
    {
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", oldConfig.toRawUTF8(), 1);
    }

    juce::File home;
    juce::String oldHome, oldConfig;
};
} // namespace

// An account without a documents folder starts choosers (and so first saves)
// in the home folder, never in a folder that is not there.
TEST (UserFolders, DocumentsFolderWhenItExistsElseHome)
{
    struct Case
    {
        const char* what;
        const char* userDirs;    // nullptr: no user-dirs.dirs
        const char* makeFolder;  // relative to the home folder; nullptr: none
        const char* expected;    // relative to the home folder; "" is the home folder
    };
    const Case cases[] = {
        { "no Documents at all", nullptr, nullptr, "" },
        { "plain ~/Documents", nullptr, "Documents", "Documents" },
        { "user-dirs names another folder", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "Dokumente", "Dokumente" },
        { "user-dirs names a missing folder", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "Documents", "" },
        { "user-dirs names the home folder", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n", nullptr, "" },
        { "user-dirs without the documents line", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "Documents", "Documents" },
    };

    for (const auto& c : cases)
    {
        FakeHome fake ("user-folders");
        if (c.userDirs != nullptr)
        {
            ASSERT_TRUE (fake.home.getChildFile (".config/user-dirs.dirs").replaceWithText (c.userDirs));
        }
        if (c.makeFolder != nullptr)
        {
            ASSERT_TRUE (fake.home.getChildFile (c.makeFolder).createDirectory());
        }

        const auto expected = juce::String (c.expected).isEmpty() ? fake.home : fake.home.getChildFile (c.expected);
        const auto folder = defaultDocumentsFolder();
        EXPECT_EQ (folder, expected) << c.what;
        EXPECT_TRUE (folder.isDirectory()) << c.what;
    }

    // An absolute path in the file counts too.
    FakeHome fake ("user-folders-absolute");
    const auto elsewhere = fake.home.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (fake.home.getChildFile (".config/user-dirs.dirs")
                     .replaceWithText ("XDG_DOCUMENTS_DIR=\"" + elsewhere.getFullPathName() + "\"\n"));
    EXPECT_EQ (defaultDocumentsFolder(), elsewhere);
}
