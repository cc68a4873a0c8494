// gtest main for every test executable: a private HOME per process, a private X
// server when the executable needs a display, and JUCE's message manager.
// Every test starts from what a process of its own would start from.
#include "settings/AppSettings.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cerrno>
#include <cxxabi.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#ifndef BRINDLEX_TEST_NEEDS_DISPLAY
#define BRINDLEX_TEST_NEEDS_DISPLAY 0
#endif

#if BRINDLEX_TEST_NEEDS_DISPLAY
#include <juce_gui_basics/juce_gui_basics.h>
#endif

namespace
{
bool isListingOnly (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]).rfind ("--gtest_list_tests", 0) == 0)
            return true;
    return false;
}

// mkdtemp makes the folder atomically: test processes run in parallel, and a
// name merely checked for absence could be taken by two of them at once.
std::string& privateHomePath()
{
    static std::string path;
    return path;
}

void removePrivateHome()
{
    std::error_code ignored;
    if (! privateHomePath().empty())
        std::filesystem::remove_all (privateHomePath(), ignored);
}

// Helpers a test started (a file chooser's program, say) may still write
// into the home as they end; they get a few seconds to finish first.
void waitForChildren()
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        const auto pid = waitpid (-1, nullptr, WNOHANG);
        if (pid < 0 && errno == ECHILD)
            return;
        if (pid == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
}

juce::File makePrivateHome()
{
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto pattern = base.getChildFile ("brindlex-test-home-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (1);
    }

    const juce::File home { juce::String (pattern) };
    privateHomePath() = pattern;
    // Runs after the static objects made later, such as the settings store
    // that writes its file as it is destroyed: nothing is left behind.
    std::atexit (removePrivateHome);
    home.getChildFile (".config").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DATA_HOME");
    unsetenv ("XDG_CACHE_HOME");
    return home;
}

// alsa-lib reads its configuration once, at the process's first ALSA call:
// point it at a private one before anything can make that call. It defines no
// device, so every test sees "no device" whatever the machine has (a sound
// card, or a sound server's plug-in as ALSA's default); tests that need a
// device bring their own device type or start a program with a configuration
// of their own.
void useAlsaConfigurationWithoutDevices (const juce::File& home)
{
    const auto file = home.getChildFile ("alsa-without-devices.conf");
    if (! file.replaceWithText ("# No PCM, control or sequencer device is defined here.\n"))
    {
        std::cerr << "test home: cannot write " << file.getFullPathName() << std::endl;
        std::exit (1);
    }
    setenv ("ALSA_CONFIG_PATH", file.getFullPathName().toRawUTF8(), 1);
}

// CTest runs each test in a process of its own; run whole or shuffled in one
// process, a test must not see what an earlier one left. Before each test the
// program's data folder is put back as the process found it (settings, stores
// and remembered choices a test wrote through the program) and the settings
// store is closed, so it reads that folder again. After each test, whatever it
// left that a fresh process would not have fails it: changed environment,
// windows or modal components still up, a mouse button still held. Those are
// cleared too, so only the test that left them fails.
class FreshStartForEachTest final : public ::testing::EmptyTestEventListener
{
public:
    FreshStartForEachTest()
        : dataFolder (getAppDataDirectory()), dataFolderAtStart (readFolder (dataFolder))
    {
        for (const auto* name : { "HOME", "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "DISPLAY" })
            environment.emplace_back (name, juce::SystemStats::getEnvironmentVariable (name, {}));
    }

    void OnTestStart (const ::testing::TestInfo&) override
    {
        appProperties().closeFiles();
        // As at the store's first use: JUCE's own writer stays off (AppSettings.cpp).
        auto options = makeSettingsOptions();
        options.doNotSave = true;
        appProperties().setStorageParameters (options);

        if (! restoreFolder())
            ADD_FAILURE() << "the data folder " << dataFolder.getFullPathName() << " could not be put back as it was";
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        // Failures added here still count against the test that just ran.
        for (const auto& [name, value] : environment)
            if (juce::SystemStats::getEnvironmentVariable (name, {}) != value)
            {
                ADD_FAILURE() << "the test left " << name << " changed";
                setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
            }
       #if BRINDLEX_TEST_NEEDS_DISPLAY
        checkNothingLeftOnScreen();
       #endif
    }

private:
    using Snapshot = std::vector<std::pair<juce::String, juce::MemoryBlock>>;

    static Snapshot readFolder (const juce::File& folder)
    {
        Snapshot files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock content;
            entry.getFile().loadFileAsData (content);
            files.emplace_back (entry.getFile().getRelativePathFrom (folder), std::move (content));
        }
        return files;
    }

    bool restoreFolder() const
    {
        if (dataFolder.exists() && ! dataFolder.deleteRecursively())
            return false;
        for (const auto& [path, content] : dataFolderAtStart)
        {
            const auto file = dataFolder.getChildFile (path);
            if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (content.getData(), content.getSize()))
                return false;
        }
        return true;
    }

   #if BRINDLEX_TEST_NEEDS_DISPLAY
    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    static void checkNothingLeftOnScreen()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        auto& desktop = juce::Desktop::getInstance();
        // Components deleted asynchronously (an alert that was answered) go first.
        if (modal.getNumModalComponents() > 0 || desktop.getNumComponents() > 0)
            pump (50);

        if (const int count = modal.getNumModalComponents(); count > 0)
        {
            ADD_FAILURE() << "the test left " << count << " modal component(s) running, the first "
                          << describe (modal.getModalComponent (0));
            modal.cancelAllModalComponents();
            pump (50);
        }

        for (int i = desktop.getNumComponents(); --i >= 0;)
        {
            auto* component = desktop.getComponent (i);
            ADD_FAILURE() << "the test left a window on the screen: " << describe (component);
            component->setVisible (false);
            component->removeFromDesktop();
        }

        releaseHeldMouseButtons();
    }

    // A held button reaches the next test's windows as a drag: it is let go
    // through a window of its own.
    static void releaseHeldMouseButtons()
    {
        auto& desktop = juce::Desktop::getInstance();
        bool held = false;
        for (const auto& source : desktop.getMouseSources())
            held = held || source.isDragging();
        if (! held && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return;

        ADD_FAILURE() << "the test left a mouse button held down";
        juce::Component releaser;
        releaser.setBounds (0, 0, 10, 10);
        releaser.addToDesktop (0);
        releaser.setVisible (true);
        if (auto* peer = releaser.getPeer())
            for (const auto& source : desktop.getMouseSources())
                if (source.isDragging())
                    peer->handleMouseEvent (source.getType(), { 5.0f, 5.0f }, {}, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis(),
                                            {}, source.getIndex());
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        releaser.removeFromDesktop();
    }

    static juce::String describe (const juce::Component* component)
    {
        if (component == nullptr)
            return "(none)";
        int status = 0;
        char* demangled = abi::__cxa_demangle (typeid (*component).name(), nullptr, nullptr, &status);
        juce::String text (status == 0 && demangled != nullptr ? demangled : typeid (*component).name());
        std::free (demangled);
        if (component->getName().isNotEmpty())
            text << " " << component->getName().quoted();
        return text;
    }
   #endif

    juce::File dataFolder;
    Snapshot dataFolderAtStart;
    std::vector<std::pair<juce::String, juce::String>> environment;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (isListingOnly (argc, argv))
        return RUN_ALL_TESTS();

    const auto home = makePrivateHome();
    useAlsaConfigurationWithoutDevices (home);
    // An editor shown on a first launch starts the landing tour by itself and
    // its overlay takes the clicks; tests of other things begin with the tours
    // dismissed (the tours' own tests clear this).
    if (BRINDLEX_TEST_NEEDS_DISPLAY && home.getChildFile (".config/Brindlex").createDirectory())
        home.getChildFile (".config/Brindlex/Brindlex.settings")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n</PROPERTIES>\n");

    testing_support::XvfbServer xvfb;
    if (BRINDLEX_TEST_NEEDS_DISPLAY)
    {
        std::string error;
        if (! xvfb.start (error))
        {
            std::cerr << "test display: " << error << std::endl;
            return 1;
        }
        setenv ("DISPLAY", xvfb.display().c_str(), 1);
    }
    else
    {
        // JUCE connects to ":0" when DISPLAY is empty, and another test's Xvfb
        // may hold ":0" for a while: a test without a display of its own would
        // then die with that server. A display number nobody uses keeps it headless.
        setenv ("DISPLAY", ":65535", 1);
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::UnitTest::GetInstance()->listeners().Append (new FreshStartForEachTest());
        result = RUN_ALL_TESTS();
    }

    xvfb.stop();
    waitForChildren();
    home.deleteRecursively();
    return result;
}
