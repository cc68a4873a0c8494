// gtest main for every test executable: a private HOME per process, a private X
// server when the executable needs a display, and JUCE's message manager.
#include "support/Xvfb.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>

#ifndef BRINDLEX_TEST_NEEDS_DISPLAY
#define BRINDLEX_TEST_NEEDS_DISPLAY 0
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
        result = RUN_ALL_TESTS();
    }

    xvfb.stop();
    waitForChildren();
    home.deleteRecursively();
    return result;
}
