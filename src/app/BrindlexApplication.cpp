#include "app/BrindlexApplication.h"

#include "app/CommandLine.h"
#include "app/LegacyCleanup.h"
#include "app/settings/AppSettings.h"

#include <iostream>

namespace
{
// Roles this build cannot run yet end the process with a clear message and a
// failure status, never silently as success.
void refuseUnavailableRole (const juce::String& option)
{
    std::cerr << "Brindlex: " << option << " is not available in this build." << std::endl;
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (2);
    juce::JUCEApplicationBase::quit();
}
} // namespace

void BrindlexApplication::initialise (const juce::String& commandLine)
{
    runLegacyDesktopCleanupOnce();

    const auto tokens = CommandLine::tokenise (commandLine);
    const auto startup = CommandLine::chooseStartup (tokens);

    switch (startup.mode)
    {
        case CommandLine::Mode::scanWorker:
            refuseUnavailableRole (CommandLine::scanPlugin);
            return;
        case CommandLine::Mode::runtimeHost:
            refuseUnavailableRole (CommandLine::runtimeHostPlugin);
            return;
        case CommandLine::Mode::playbackEngineSelfTest:
            refuseUnavailableRole (CommandLine::stressPlaybackEngine);
            return;
        case CommandLine::Mode::normal:
            break;
    }

    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow>();

    if (startup.editorSelfTest)
    {
        mainWindow->setVisible (false);
        refuseUnavailableRole (CommandLine::stressEditorUndo);
        return;
    }
}

void BrindlexApplication::shutdown()
{
    mainWindow.reset();

    // Writes pending settings while the message manager still exists.
    appProperties().closeFiles();
}
