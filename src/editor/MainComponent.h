#pragma once

#include "app/BrindlexLookAndFeel.h"
#include "app/HeaderLookAndFeels.h"
#include "editor/EditorJobs.h"
#include "loop/LoopEngine.h"
#include "model/SampleModel.h"
#include "playback/PlaybackEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The editor: the main window's content and the owner of all editor state.
// Members are declared in construction order; that order matters on the way
// down too: the sample set outlives everything that refers to it, and the job
// threads are stopped in the destructor body before any member goes.
class MainComponent : public juce::Component,
                      private juce::Timer
{
public:
    MainComponent();
    ~MainComponent() override;

    //==============================================================================
    // Window, scale and theme.

    // The editor's minimum height for its current layout, in pixels.
    int computeMinimumHeight() const;

    // Limits the scale to 0.75..1.25, optionally stores it (uiScalePct), derives
    // the text scale from uiTextScalePct and re-fits the window.
    void applyUiScale (bool store, float scale);

    // The stored UI and text scale, snapped to their steps; posted once by the
    // constructor.
    void applyStoredUiScale();

    // Recolours the editor's look-and-feel and controls from the active palette.
    void applyThemeColours();

    // The header's theme switch: stores a changed theme at once, then recolours.
    void onThemeToggle (bool dark);

    // Carries out a menu command (ids in app/BrindlexMenuBar.h); ids it does not
    // know do nothing.
    void handleMenuCommand (int commandId);

    // Whether handleMenuCommand can carry out the command in this build; the
    // menus grey out the others.
    static bool isMenuCommandAvailable (int commandId);

    // Shows a folder in the file manager; replaceable so tests open no windows.
    std::function<void (const juce::File&)> revealInFileManager = [] (const juce::File& f) { f.revealToUser(); };

    float getUiScale() const noexcept { return lookAndFeel.uiScale; }
    float getTextScale() const noexcept { return lookAndFeel.textScale; }
    BrindlexLookAndFeel& getBrindlexLookAndFeel() noexcept { return lookAndFeel; }

    //==============================================================================
    // Sample set, focus and undo.

    // Focuses a sample (or none when out of range) and auditions it.
    void focusSample (int index);

    // Records the whole set before an edit (at most five states; clears redo).
    void pushUndoSnapshot();
    void undo();
    void redo();
    void clearUndoHistory (std::deque<std::vector<SampleModel>>& history);

    // Undo and redo are offered only with samples, no job running and history.
    bool canUndo() const;
    bool canRedo() const;
    void updateUndoRedoButtons();

    // True while an import, its preparation or a loop job runs.
    bool isBusy() const noexcept;

    //==============================================================================
    // Jobs.

    // Cancels the import job; waits for it unless called on the message thread
    // while it runs (it is then joined later, at the latest on destruction).
    void stopImportThread();

    // Starts work on importThread after stopping any previous job.
    void startImportJob (JobThread::Work work, const juce::String& progressText);

    // Called by an import job's continuation on the message thread.
    void finishImportJob();

    juce::String getImportProgressText() const;
    double getImportProgress() const;
    juce::String getFindLoopProgressText() const;
    double getFindLoopProgress() const;
    void setFindLoopProgress (double fraction, const juce::String& text);

    // The editor's private work folder, created on first use (mode 0700).
    juce::File getTempWorkFolder();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    // State shared with the rest of the editor (no accessors by design).

    std::map<std::pair<int, int>, int> liveRoundRobinCounters;
    juce::AudioFormatManager formatManager;
    LoopEngine loopEngine;
    PlaybackEngine playbackEngine;

    std::vector<SampleModel> samples;
    int wavetableProfileId = 1;
    int savedExportFormatId = 2;
    int focusedIndex = -1;
    bool cardTrimPanelsVisible = false;
    bool expertMode = false;
    bool updatingCrossfadeControls = false;
    bool autosamplerOpen = false;
    bool loopModeEnabled = true;
    bool dualLayerSplitActive = false;
    int focusedLayer = 1;
    int splitDividerIndex = -1;
    bool importedAsOneShot = false;

    juce::PropertiesFile* settingsStore = nullptr;
    float uiScale = 1.0f;

    std::deque<std::vector<SampleModel>> undoSnapshots;
    std::deque<std::vector<SampleModel>> redoSnapshots;
    int undoSuppressDepth = 0;
    bool waveformDragUndoPushed = false;

    bool autoStartLandingTourPending = false;
    bool autoStartEasyTourPending = false;

    juce::Label titleLabel;
    juce::Label statusLabel;

    juce::File exportPathFile, lastExportFolder;
    juce::File sessionBrowserPathFile, lastSessionFolder;
    juce::File profileBrowserPathFile, lastProfileFolder;
    juce::File currentSessionFile;
    juce::File tempWorkFolder;

    int lastLiveNote = -1;
    int lastLiveSampleIndex = -1;
    std::atomic<bool> livePlayEnabled { false };

    bool headerCollapsed = false;
    int selectedLoopAlgorithm = 2; // Helix
    int selectedHelixAssistPercent = 100;
    int selectedHelixBlendPreset = 3;

    // Import and autosample import share one worker thread.
    JobThread importThread;
    std::atomic<bool> importRunning { false };
    std::atomic<bool> importPreparing { false };

    // One loop job at a time.
    JobThread findLoopThread;
    std::atomic<bool> findLoopRunning { false };
    std::atomic<int> findLoopGeneration { 0 };

    struct FindLoopBatch
    {
        bool active = false;
        std::vector<int> indices;
        size_t position = 0;
        int savedSelection = -1;
        bool handoffProgress = false;
        bool handoffPending = false;
    };
    FindLoopBatch findLoopBatch;

private:
    void timerCallback() override;
    void restoreEditorSnapshot();
    void detachSamplesFromViews();
    void silenceLiveVoices();

    std::shared_ptr<JobProgress> findLoopProgressState = std::make_shared<JobProgress>();
    juce::File ownedTempWorkFolder;

    // Look-and-feels are declared last and so destroyed first: the destructor
    // detaches every control from them before that.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    BrindlexLookAndFeel lookAndFeel;
    std::unique_ptr<CompactHdrTextButtonLookAndFeel> compactHdrTextButtonLookAndFeel;
    std::unique_ptr<ExpertHeaderTabsLookAndFeel> expertHeaderTabsLookAndFeel;
    HeaderComboDownwardPopupLookAndFeel headerComboDownwardPopupLookAndFeel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
