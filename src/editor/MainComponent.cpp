#include "editor/MainComponent.h"
#include "editor/EditorTourHost.h"
#include "tours/GuidedTours.h"

#include "platform/AppVersion.h"
#include "editor/BrindlexMenuBar.h"
#include "looks/ThemePalette.h"
#include "editor/WindowSizing.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorFiles.h"
#include "editor/LoopJobRuntime.h"
#include "editor/ScreenKeyboardFlyout.h"
#include "platform/AudioFormats.h"
#include "platform/BundledAssets.h"
#include "preferences/PreferencesWindow.h"
#include "session/RememberedFolders.h"
#include "session/SessionFiles.h"

namespace
{
void detachLookAndFeels (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        child->setLookAndFeel (nullptr);
        detachLookAndFeels (*child);
    }
}

juce::AudioFormatManager& registerEditorFormats (juce::AudioFormatManager& manager)
{
    registerBasicAudioFormats (manager);
    return manager;
}

juce::StringArray processArguments()
{
    // Only a real application start has switches; tests build the editor alone.
    if (dynamic_cast<juce::JUCEApplication*> (juce::JUCEApplicationBase::getInstance()) == nullptr)
        return {};

    return juce::JUCEApplicationBase::getCommandLineParameterArray();
}

constexpr int progressRepaintMs = 33;

// The privacy question the reset brings back is posted once the window is
// made; a second box shown over it at the start stays unpainted under the
// window manager, so the notice waits until no box is up.
void reportOnceNoBoxIsUp (juce::WeakReference<MainComponent> editor, const juce::String& title, const juce::String& notice)
{
    juce::Timer::callAfterDelay (200, [editor, title, notice]
    {
        if (editor.get() == nullptr)
            return;
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
            reportOnceNoBoxIsUp (editor, title, notice);
        else
            editor->reportOnStatusLineOrInBox (title, notice);
    });
}
} // namespace

MainComponent::MainComponent()
{
    registerEditorFormats (formatManager);

    ensureAppProperties();
    settingsStore = getUserSettings();

    setWantsKeyboardFocus (true);
    setLookAndFeel (&lookAndFeel);
    tooltips = std::make_unique<HoverTooltips> (*this, 500);

    // Per-user state of the window head.
    exportPathFile = rememberedFolderPathFile (RememberedFolderFiles::exportPath);
    sessionBrowserPathFile = rememberedFolderPathFile (RememberedFolderFiles::sessionBrowserPath);
    profileBrowserPathFile = rememberedFolderPathFile (RememberedFolderFiles::profileBrowserPath);
    lastExportFolder = loadRememberedFolder (exportPathFile);
    lastSessionFolder = loadRememberedFolder (sessionBrowserPathFile);
    lastProfileFolder = loadRememberedFolder (profileBrowserPathFile);

    EditorFiles::applyOnboardingResetSwitches (settingsStore, processArguments());
    EditorFiles::migrateTourVersions (settingsStore);

    juce::MessageManager::callAsync ([safe = juce::WeakReference<MainComponent> (this)]
    {
        if (auto* editor = safe.get())
            editor->applyStoredUiScale();
    });

    tourHost = std::make_unique<EditorTourHost> (*this);
    guidedTours = std::make_unique<GuidedTours> (*tourHost, std::make_unique<MessageLoopTourScheduler>());
    guidedTours->initialiseAutoStart (EditorFiles::shouldAutoStartTours (settingsStore));

    const auto loadLogo = [this] (const char* fileName, bool visible) -> std::unique_ptr<juce::Drawable>
    {
        const auto svg = findBundledAsset (fileName);
        auto logo = svg.isEmpty() ? nullptr : juce::Drawable::createFromImageData (svg.getData(), svg.getSize());
        if (logo != nullptr)
        {
            logo->setInterceptsMouseClicks (false, false);
            addChildComponent (*logo);
            logo->setVisible (visible);
        }
        return logo;
    };
    whiteLogo = loadLogo ("brindlex_logo_white.svg", true);
    darkLogo = loadLogo ("brindlex_logo_dark.svg", false);
    whiteLogoAlt = loadLogo ("brindlex_logo_white.svg", false);

    // The product name stands in for a missing header logo.
    titleLabel.setText ("Brindlex", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFF0F0F2));
    addAndMakeVisible (titleLabel);

    statusLabel.setText ("Load WAV / AIFF / FLAC / SFZ / ELMULTI files or drag and drop them here.",
                         juce::dontSendNotification);
    statusLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    // Paths and file names in it keep their case.
    statusLabel.setComponentID (BrindlexLookAndFeel::keepsCaseLabelId);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFD5D5DA));
    addAndMakeVisible (statusLabel);

    compactHdrTextButtonLookAndFeel = std::make_unique<CompactHdrTextButtonLookAndFeel>();
    expertHeaderTabsLookAndFeel = std::make_unique<ExpertHeaderTabsLookAndFeel>();

    midiThreadSelf = this;
    midiInputDevices = makeSystemMidiInputDevices();

    setOpaque (true);
    buildHeaderControls();
    {
        auto panel = std::make_unique<AutosamplerComponent>();
        // The settings file this start could not read: every setting is at
        // its default, and the user is told why once, when the window shows.
        if (const auto notice = takeSettingsStartNotice(); notice.isNotEmpty())
        {
            panel->hostLog.appendPluginHostDiagnostics (notice);
            reportOnceNoBoxIsUp (this, settingsNotReadTitle, notice);
        }
        installAutosamplerPanel (std::move (panel));
    }
    finishConstruction();
    wireLoopJobHeaderButtons();
    wireImportAndInput();
    wireScreenKeyboard();

    // Live play starts off; the landing hint stays in the status line.
    const auto hint = statusLabel.getText();
    refreshMidiInputList();
    livePlayToggle.setToggleState (false, juce::dontSendNotification);
    updateLivePlayStatus (false);
    applyLivePlaySettings();
    statusLabel.setText (hint, juce::dontSendNotification);
}

void MainComponent::reportStartNotice (const juce::String& title, const juce::String& notice)
{
    if (autosampler != nullptr)
        autosampler->appendToDiagnosticsLog (notice);
    reportOnceNoBoxIsUp (this, title, notice);
}

MainComponent::~MainComponent()
{
    // The Preferences pages listen to the engine; the help windows are the
    // dialog framework's, deleted here only when still open.
    preferencesWindow.reset();
    dropAutosamplerHardwareLink();
    for (auto* held : { &walkthroughWindow, &updatesWindow })
        if (auto* window = held->getComponent())
            delete window;
    // No MIDI message may arrive while the editor goes.
    closeMidiInputs();
    // The tours' overlay and deferred calls go while every control they read is there.
    guidedTours.reset();
    tourHost.reset();
    // A bank being built is waited for; its result is never applied.
    wavetableBankWorker.reset();
    menuBarLook.detach();
    // The export stops between samples; the runner waits for it as it goes.
    exportRunner.onProgress = nullptr;
    exportRunner.onFinished = nullptr;
    exportRunner.cancel();
    playbackEngine.removeChangeListener (this);
    sampleList.setModel (nullptr);
    stopLoopJobs();
    stopTimer();
    cardsScrollToastHideTimer.stopTimer();
    exportResultToastHideTimer.stopTimer();

    if (ownedTempWorkFolder.isDirectory() && EditorFiles::isEditorTempWorkFolder (ownedTempWorkFolder))
        ownedTempWorkFolder.deleteRecursively();
    deleteSessionWorkFolder (sessionReadFolder);

    findLoopBatch = {};

    // Every worker is cancelled and joined: none may outlive the editor.
    importThread.stopAndJoinAll();
    findLoopThread.stopAndJoinAll();
    importRunning = false;
    importPreparing = false;
    findLoopRunning = false;

    detachLookAndFeels (*this);
    setLookAndFeel (nullptr);

    silenceLiveVoices();
    lastLiveNote = -1;
    lastLiveSampleIndex = -1;

    {
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.setPreviewSampleLocked (nullptr);
        playbackEngine.source.liveSamples = nullptr;
    }
}

//==============================================================================
void MainComponent::applyStoredUiScale()
{
    double stored = 100.0;

    if (auto* settings = getUserSettings())
    {
        stored = settings->getDoubleValue (SettingsKeys::uiScalePct, 100.0);
        const double step = EditorFiles::nearestUiScaleStep (stored);
        if (std::abs (step - stored) > 0.5)
        {
            settings->setValue (SettingsKeys::uiScalePct, step);
            saveSettingsNow();
        }
        stored = step;

        const double text = settings->getDoubleValue (SettingsKeys::uiTextScalePct, 100.0);
        const double textStep = EditorFiles::textScaleStep (text);
        if (std::abs (textStep - text) > 0.5)
        {
            settings->setValue (SettingsKeys::uiTextScalePct, textStep);
            saveSettingsNow();
        }
    }

    // The stored value is what the user asked for; a small display may force a
    // smaller effective scale (uiScale), which is never written back.
    const float effective = juce::jlimit (0.75f, 1.25f, (float) (stored / 100.0));
    applyUiScale (effective, false);

    if (auto* settings = getUserSettings())
        if (std::abs (settings->getDoubleValue (SettingsKeys::uiScalePct, 100.0) - 100.0 * effective) > 0.5)
        {
            settings->setValue (SettingsKeys::uiScalePct, 100.0 * effective);
            saveSettingsNow();
        }
}

void MainComponent::applyThemeColours()
{
    const auto& palette = getThemePalette();
    applyThemePaletteToLookAndFeel (lookAndFeel, palette);

    if (themeToggleButton.isDark != darkThemeEnabled)
    {
        themeToggleButton.isDark = darkThemeEnabled;
        themeToggleButton.repaint();
    }

    const std::pair<juce::Label*, juce::uint32> labelColours[] = {
        { &landingSubtitleLabel, palette.textSecondary }, { &landingDropLabel, palette.textSecondary },
        { &landingTitleLabel, palette.textPrimary },      { &versionLabel, palette.textMuted },
        { &exportSizeLabel, palette.textSecondary },      { &sampleInfoLabel, palette.textSecondary },
        { &statusLabel, palette.textSecondary },          { &sampleEditorHeadingLabel, palette.textPrimary },
    };
    for (const auto& [label, colour] : labelColours)
        label->setColour (juce::Label::textColourId, juce::Colour (colour));

    applyThemeToCards();
    if (autosampler != nullptr)
        autosampler->applyThemeColours();
    menuBarLook.applyPalette (palette);

    sendLookAndFeelChange();
    repaint();
}

void MainComponent::onThemeToggle (bool dark)
{
    if (dark != darkThemeEnabled)
    {
        darkThemeEnabled = dark;
        if (auto* settings = getUserSettings())
        {
            settings->setValue (SettingsKeys::uiDarkThemeEnabled, dark);
            saveSettingsNow();
        }
    }

    applyThemeColours();
    resized();
}

bool MainComponent::isMenuCommandAvailable (int commandId)
{
    // Every command the menus list; 1018 has no item and is reached only
    // through handleMenuCommand.
    return commandId == MenuCommandIds::openSession || commandId == MenuCommandIds::saveSession
        || commandId == MenuCommandIds::saveSessionAs || commandId == MenuCommandIds::manageProfiles
        || commandId == MenuCommandIds::aboutBrindlex || commandId == MenuCommandIds::newUpload
        || commandId == MenuCommandIds::exportZip || commandId == MenuCommandIds::exportFolder
        || commandId == MenuCommandIds::newSession || commandId == MenuCommandIds::newAutosample
        || commandId == MenuCommandIds::loadProfile || commandId == MenuCommandIds::saveProfile
        || commandId == MenuCommandIds::preferences || commandId == MenuCommandIds::contactSupport
        || commandId == MenuCommandIds::pluginLoadTest || commandId == MenuCommandIds::checkForUpdates
        || commandId == MenuCommandIds::walkthrough;
}

void MainComponent::handleMenuCommand (int commandId)
{
    switch (commandId)
    {
        case MenuCommandIds::openSession:
            openSessionFromDialog();
            break;

        case MenuCommandIds::newUpload:
            openFiles();
            break;

        case MenuCommandIds::newSession:
            newSessionClicked();
            break;

        case MenuCommandIds::newAutosample:
            newAutosampleClicked();
            break;

        case MenuCommandIds::saveSession:
            saveSession (false);
            break;

        case MenuCommandIds::saveSessionAs:
            saveSession (true);
            break;

        case MenuCommandIds::exportZip:
            if (currentExportTargetKey() != "tonverk_wt")
            {
                exportToFolder = false;
                exportAllWav();
            }
            break;

        case MenuCommandIds::exportFolder:
            exportToFolder = true;
            exportAllWav();
            break;

        case MenuCommandIds::loadProfile:
            loadProfileFromDialog();
            break;

        case MenuCommandIds::saveProfile:
            saveProfileFromDialog();
            break;

        case MenuCommandIds::manageProfiles:
        {
            const auto profiles = getAppDataDirectory().getChildFile ("profiles");
            if (! profiles.isDirectory())
                profiles.createDirectory();
            if (revealInFileManager)
                revealInFileManager (profiles);
            break;
        }

        case MenuCommandIds::aboutBrindlex:
            showMessageBoxWith (showMessageBox,
                                juce::MessageBoxOptions()
                                    .withIconType (juce::MessageBoxIconType::NoIcon)
                                    .withTitle ("About Brindlex")
                                    .withMessage (juce::String ("Brindlex\nVersion ") + brindlexVersion)
                                    .withButton ("OK")
                                    .withAssociatedComponent (this),
                                [] (int) {});
            break;

        case MenuCommandIds::preferences:
            showPreferencesDialog();
            break;

        case MenuCommandIds::contactSupport:
            brindlex_contact_ui::showSupportContactChooserAsync (this, showMessageBox);
            break;

        case MenuCommandIds::pluginLoadTest:
            showPluginLoadDiagnoseFromHelpMenu();
            break;

        case MenuCommandIds::checkForUpdates:
            showCheckForUpdatesDialog();
            break;

        case MenuCommandIds::walkthrough:
            showWalkthroughDialog();
            break;

        default:
            break;
    }
}

//==============================================================================
// focusSample lives with the other selection refreshers in MainComponentSelection.cpp.

bool MainComponent::isBusy() const noexcept
{
    return importRunning.load() || importPreparing.load() || findLoopRunning.load() || exportRunning.load();
}

//==============================================================================
void MainComponent::stopImportThread()
{
    const bool onMessageThread = juce::MessageManager::getInstanceWithoutCreating() != nullptr
                              && juce::MessageManager::getInstance()->isThisTheMessageThread();
    importThread.stop (! (onMessageThread && importRunning.load()));
    importRunning = false;
    importPreparing = false;
    // The timer is shared: a loop job or an export may still need it.
    if (! isBusy())
        stopTimer();
}

void MainComponent::startImportJob (JobThread::Work work, const juce::String& progressText)
{
    stopImportThread();
    importRunning = true;
    auto job = importThread.start (std::move (work));
    job->setText (progressText);
    startTimer (progressRepaintMs);
}

void MainComponent::finishImportJob()
{
    importRunning = false;
    if (! isBusy())
        stopTimer();
    resized();
    repaint();
}

juce::String MainComponent::getImportProgressText() const
{
    if (importPreparing.load() && ! importRunning.load())
        return importPreparingProgress->getText();
    auto job = importThread.current();
    return job != nullptr ? job->getText() : juce::String();
}

double MainComponent::getImportProgress() const
{
    if (importPreparing.load() && ! importRunning.load())
        return importPreparingProgress->progress.load();
    auto job = importThread.current();
    return job != nullptr && importRunning.load() ? job->progress.load() : 0.0;
}

juce::String MainComponent::getFindLoopProgressText() const
{
    return findLoopProgressState->getText();
}

double MainComponent::getFindLoopProgress() const
{
    return findLoopProgressState->progress.load();
}

void MainComponent::setFindLoopProgress (double fraction, const juce::String& text)
{
    findLoopProgressState->progress = fraction;
    findLoopProgressState->setText (text);
}

juce::File MainComponent::getTempWorkFolder()
{
    if (! ownedTempWorkFolder.isDirectory())
        ownedTempWorkFolder = EditorFiles::createTempWorkFolder();

    tempWorkFolder = ownedTempWorkFolder;
    return tempWorkFolder;
}

void MainComponent::timerCallback()
{
    if (! isBusy())
        stopTimer();

    repaint();
}
