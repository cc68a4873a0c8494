#include "application/BrindlexApplication.h"

#include "editor/BrindlexMenuBar.h"
#include "application/CommandLine.h"
#include "preferences/CrashReporting.h"
#include "autosampler/panel/LegacyCleanup.h"
#include "preferences/SentryConsentDialog.h"
#include "settings/AppSettings.h"
#include "editor/EditorUndoStressTest.h"
#include "editor/MainComponent.h"
#include "export/ExportJob.h"
#include "platform/WorkLeftovers.h"
#include "playback/PlaybackEngineStressTest.h"
#include "session/SessionFiles.h"
#include "pluginscan/RuntimeHost.h"
#include "pluginscan/ScanCommandLine.h"

#include <cstdio>

namespace
{
// Saves and exports that a kill or a crash interrupted leave hidden part files
// and staging folders beside the user's files and work folders in the
// temporary folder. This instance records its own before making them; the
// leftovers of instances that are gone are removed here.
void cleanUpAfterEarlierRuns()
{
    const auto records = getAppDataDirectory().getChildFile ("work-records");
    beginWorkRecord (records);
    const auto report = cleanUpWorkLeftovers ({ records,
                                                juce::File::getSpecialLocation (juce::File::tempDirectory),
                                                { sessionWriteFolderPrefix, sessionReadFolderPrefix, exportTemporaryFolderPrefix } });
    for (const auto& line : report.unreadableRecords)
        juce::Logger::writeToLog (line);
}

// Without an X server JUCE knows no display, and a window has nowhere to go:
// what is missing, or empty when a display answers.
juce::String missingXDisplay()
{
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (name.isEmpty())
        return "DISPLAY is not set.";
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "could not open the X display " + name.quoted() + " (DISPLAY).";
    return {};
}

void quitWithStatus (int status)
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (status);
    juce::JUCEApplicationBase::quit();
}
} // namespace

void BrindlexApplication::initialise (const juce::String& commandLine)
{
    runLegacyDesktopCleanupOnce();

    // The joined command-line string quotes arguments with spaces and splits
    // at tabs; the argument array keeps each argument whole.
    const auto tokens = CommandLine::fromArguments (getCommandLineParameterArray());
    const auto startup = CommandLine::chooseStartup (tokens);

    switch (startup.mode)
    {
        // The worker roles write the scan program's files, through its code.
        case CommandLine::Mode::scanWorker:
            quitWithStatus (ScanCommandLine::scanToResultFile (startup.pluginPath, startup.outputPath,
                                                               startup.loadPreflight, startup.runtimeProbe, false));
            return;
        case CommandLine::Mode::runtimeHost:
            quitWithStatus (runRuntimeHost (startup.pluginPath, startup.outputPath, startup.commandPath));
            return;
        case CommandLine::Mode::playbackEngineSelfTest:
            quitWithStatus (runPlaybackEngineStressTest());
            return;
        case CommandLine::Mode::normal:
            break;
    }

    // Without a display there is no editor to test: say so and fail rather
    // than build one that nobody can show.
    if (startup.editorSelfTest)
        if (const auto problem = EditorUndoStressTest::displayProblem(); problem.isNotEmpty())
        {
            quitWithStatus (EditorUndoStressTest::reportNotRun (problem));
            return;
        }
    // Nor a window (JUCE would crash placing it): say so in one line before
    // anything else is made, the audio devices among them.
    if (const auto missing = missingXDisplay(); missing.isNotEmpty())
    {
        std::fprintf (stderr, "Brindlex needs an X display: %s\n", missing.toRawUTF8());
        std::fflush (stderr);
        quitWithStatus (1);
        return;
    }

    // SIGTERM quits as SIGINT does, so the shutdown below runs.
    terminationSignal = std::make_unique<TerminationSignal>();
    initCrashReporting();
    cleanUpAfterEarlierRuns();

    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow>();

    {
        auto* settings = getUserSettings();
        if (settings == nullptr || ! settings->getBoolValue (SettingsKeys::sentryConsentAsked, false))
            SentryConsentDialog::showAsyncOnce();
    }

    if (startup.editorSelfTest)
    {
        mainWindow->setVisible (false);
        quitWithStatus (runEditorUndoRedoStressTestOn (mainWindow->getContentComponent()));
        return;
    }

    // There is no system-wide menu bar here: the window shows the menus.
    mainWindow->setMenuBar (this);

    // Once the window is set up: its clicks must not wait in Xlib's queue, a
    // window manager's word that it did not move must not close its menus,
    // what its popups covered is drawn again when they close, and a question
    // box never keeps its buttons out of sight.
    eventWake = std::make_unique<X11EventWake>();
    stillWindowNotices = std::make_unique<X11StillWindowNotices>();
    closedPopupRepaint = std::make_unique<ClosedPopupRepaint>();
    alertButtonsKept = std::make_unique<AlertButtonsKept>();
}

void BrindlexApplication::shutdown()
{
    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);

    // A question still open at quit stays unanswered and comes again next start.
    SentryConsentDialog::dismissIfShowing();

    mainWindow.reset();
    alertButtonsKept.reset();
    closedPopupRepaint.reset();
    eventWake.reset();
    stillWindowNotices.reset();
    endWorkRecord(); // the window took its work folders with it
    closeCrashReporting();

    // Writes pending settings while the message manager still exists.
    closeSettings();
    terminationSignal.reset();
}

void BrindlexApplication::systemRequestedQuit()
{
    auto* editor = mainWindow != nullptr ? dynamic_cast<MainComponent*> (mainWindow->getContentComponent()) : nullptr;
    if (editor == nullptr)
    {
        quit();
        return;
    }

    editor->askBeforeDiscardingChanges ("quitting", [] { juce::JUCEApplicationBase::quit(); });
}

juce::StringArray BrindlexApplication::getMenuBarNames()
{
    return BrindlexMenuBar::getMenuBarNames();
}

juce::PopupMenu BrindlexApplication::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    return BrindlexMenuBar::getMenuForIndex (topLevelMenuIndex, [] (int id)
    {
        return id == MenuCommandIds::quit || MainComponent::isMenuCommandAvailable (id);
    });
}

void BrindlexApplication::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == MenuCommandIds::quit)
    {
        systemRequestedQuit();
        return;
    }

    if (mainWindow != nullptr)
        if (auto* editor = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
            editor->handleMenuCommand (menuItemID);
}
