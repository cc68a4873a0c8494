#pragma once

#include "looks/BrindlexLookAndFeel.h"
#include "looks/HeaderLookAndFeels.h"
#include "looks/MenuBarLookAndFeel.h"
#include "autosampler/panel/AutosamplerPanel.h"
#include "autosampler/panel/ComputerKeyboardPlay.h"
#include "editor/DelayedCall.h"
#include "editor/EditorJobs.h"
#include "editor/ExportProgressOverlay.h"
#include "editor/HeaderWidgets.h"
#include "editor/LiveMidiQueue.h"
#include "editor/LivePlayHooks.h"
#include "editor/MidiInputDevices.h"
#include "editor/UnsavedChanges.h"
#include "editor/WaveformComponent.h"
#include "editor/WavetableBankBuild.h"
#include "editor/WavetableViewComponent.h"
#include "editor/WindowPointerWatch.h"
#include "export/ExportJob.h"
#include "import/ImportFailures.h"
#include "import/ImportSelection.h"
#include "import/ImportWorker.h"
#include "import/SfzImportRoute.h"
#include "liveplay/KeyboardPresetLibrary.h"
#include "loop/LoopEngine.h"
#include "model/SampleModel.h"
#include "platform/HardwareMidiOut.h"
#include "playback/PlaybackEngine.h"
#include "preferences/AutosamplerHardwareLink.h"
#include "preferences/HelpDialogs.h"
#include "session/EditorProfileState.h"
#include "session/SessionState.h"
#include "wavetable/TonverkWavetableBank.h"
#include "wavetable/WavetableBankWorker.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct AbletonExportDialogSelection;
struct ThemePalette;
class SampleCardComponent;
struct FindLoopJobResult;
struct LoopJobRuntime;
struct ExsChoiceCheck;
struct ScreenKeyboardCallOutRecord;
class ScreenKeyboardFlyout;
struct AutosampleJobResult;
struct TonverkImportSelection;
class EditorTourHost;
class GuidedTours;
class PreferencesWindow;

// The editor: the main window's content and the owner of all editor state.
// Members are declared in construction order; that order matters on the way
// down too: the sample set outlives everything that refers to it, and the job
// threads are stopped in the destructor body before any member goes.
class MainComponent : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public juce::ListBoxModel,
                      public juce::ChangeListener,
                      private juce::Timer
{
public:
    MainComponent();
    ~MainComponent() override;

    //==============================================================================
    // Window, scale and theme.

    // The editor's minimum height for its current layout, in pixels.
    int computeMinimumHeight() const;

    // Resize limits of the window holding the given component: minimum width by
    // text scale, minimum height by layout, maximum by display.
    void updateWindowSizeLimits (juce::Component* anyComponentInWindow);

    // Limits the scale to 0.75..1.25, optionally stores it (uiScalePct), fits
    // the window to its display, hands the scales to the looks and re-lays out.
    void applyUiScale (float scale, bool persist);

    // Re-fonts the Expert strip's section labels for the text scale.
    void applyUiTextScale();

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

    //==============================================================================
    // Preferences and Help (MainComponentPreferences.cpp).

    // Opens the Preferences window, or brings the open one to the front.
    void showPreferencesDialog();
    PreferencesWindow* getPreferencesWindow() const noexcept { return preferencesWindow.get(); }
    // Help > Walkthrough... and Check for updates...: one window each; asking
    // again brings it to the front.
    void showWalkthroughDialog();
    void showCheckForUpdatesDialog();
    juce::DialogWindow* getWalkthroughWindow() const noexcept { return walkthroughWindow.getComponent(); }
    juce::DialogWindow* getUpdatesWindow() const noexcept { return updatesWindow.getComponent(); }
    // Command 1018: a plug-in bundle chosen, scanned, instantiated, prepared
    // and released in this process, with a timed report.
    void showPluginLoadDiagnoseFromHelpMenu();

    // What the Preferences window needs of the autosampler panel's hardware
    // source: an adapter over the real panel, empty with any other panel (the
    // window then shows no input selector and a disabled MIDI list).
    std::unique_ptr<AutosamplerHardwareLink> autosamplerHardwareLink;
    // Where the Audio & MIDI page lists MIDI outputs: the real panel's own
    // (borrowed, not owned), else the system's from the first opening.
    std::shared_ptr<platform::HardwareMidiOut> hardwareMidiOutputs;
    // The About, contact and load-test boxes; replaceable so tests read them.
    MessageBoxShower showMessageBox;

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
    // Session files (MainComponentSession.cpp). The choosers only pick a file;
    // the work is done by the functions that take it, so tests need no dialog.

    // Save Session (false) and Save Session As... (true). onDone, when given,
    // learns on the message thread whether the session was written (false
    // also when a dialog was cancelled).
    void saveSession (bool saveAs, std::function<void (bool saved)> onDone = {});
    // Saves without asking and reports in the status line; true when written.
    bool saveSessionToFile (const juce::File& target);
    // Saves to a file picked in the save dialog, asking again when adding the
    // session extension would replace another existing file.
    void saveSessionToChosenFile (const juce::File& chosen, std::function<void (bool saved)> onDone = {});

    // True when the set or the settings a session keeps changed since the last
    // save or open (an empty editor that was never saved has none).
    bool hasUnsavedChanges() const;
    // Goes on at once when nothing would be lost; otherwise asks Save / Don't
    // Save / Cancel first. Save goes on only when the save succeeded, Cancel
    // (and Escape) never. action ends the question: "Save them before <action>?".
    // One question at a time: a request while one is open is dropped.
    void askBeforeDiscardingChanges (const juce::String& action, std::function<void()> proceed);
    // Answers the unsaved-changes question; replaceable so tests answer it.
    // Unset: a three-button alert over the editor.
    std::function<void (const UnsavedChangesQuestion&, std::function<void (UnsavedChangesChoice)>)> askToSaveChanges;
    // Writes the archive; false with the reason in error, which is cleared first.
    bool writeSessionArchive (const juce::File& target, juce::String& error);
    // Open Session: asks about unsaved changes first, then shows the chooser.
    void openSessionFromDialog();
    void showOpenSessionChooser();
    // What the open chooser does with the chosen file or folder: reads it,
    // applies it and reports. Cancelling (an empty file) does nothing.
    void openSessionFile (const juce::File& chosen);
    // Reads and applies a session; on failure the editor is left as it was.
    bool readSessionArchive (const juce::File& chosen, juce::String& error);
    void saveSessionBrowserPath();
    void syncLiveReverbButtons();
    // The editor's state as a session stores it.
    SessionUiState captureSessionUiState() const;

    // Shows a file chooser and hands the chosen file (empty when cancelled) to
    // onChosen on the message thread; replaceable so tests open no dialogs.
    std::function<void (const juce::String& title, const juce::File& initialFile, int browserFlags,
                        std::function<void (const juce::File&)> onChosen)>
        launchFileChooser;

    // Shows a chooser held in activeFileChooser and hands it, finished, to
    // onFinished while the editor still exists and the chooser was not replaced.
    void runActiveFileChooser (std::unique_ptr<juce::FileChooser> chooser, int flags,
                               std::function<void (const juce::FileChooser&)> onFinished);

    //==============================================================================
    // Profiles (MainComponentProfiles.cpp): the editor's settings saved to and
    // loaded from ".profile" files. As with sessions, the choosers only pick a
    // file; the functions that take it do the work.

    void saveProfileFromDialog();
    void loadProfileFromDialog();
    // Writes to the file picked in the save dialog, asking again when adding
    // the profile extension would replace another existing file.
    void saveProfileToChosenFile (const juce::File& chosen);
    // Writes without asking and reports in the status line; true when written.
    bool writeProfileFile (const juce::File& target);
    // Reads, applies and reports; a refused file changes no setting.
    bool readProfileFile (const juce::File& chosen);
    void saveProfileBrowserPath();
    EditorProfileState captureEditorProfileState() const;
    // Ignores a value that is not an object.
    void applyEditorProfileState (const juce::var& editorObject);
    // Sets the controls of the settings a profile and a session share
    // (EditorSettingsTable.h) from a record read by either file's rules; the
    // refreshes are the caller's.
    void applyEditorSettings (const EditorProfileState& settings);
    // The Loop / One Shot mode into the autosampler panel, the samples'
    // one-shot flags and the mode buttons.
    void handLoopModeToPanelAndSamples();
    // Root members of the last loaded profile this version does not read,
    // written back unchanged by the next save.
    juce::NamedValueSet keptProfileSections;

    //==============================================================================
    // Sample cards (MainComponentCards.cpp): one SampleCardComponent per sample,
    // held in `cards` in sample order and shown in cardsContainer.

    // A wired card for one sample; not added to any component.
    std::unique_ptr<SampleCardComponent> createSampleCardForSample (SampleModel& sample);

    // Replaces every card; needed after any change of the sample vector's storage.
    // The first cards are there on return, the rest follow in slices (see
    // rebuildSampleCardsInSlices): until then `cards` holds fewer cards than
    // there are samples.
    void rebuildSampleCards();

    // Replaces every card, building them a few at a time, one slice per
    // message, so the window keeps answering while a large set comes in.
    // prepareCard runs on each new card before it is laid out; whenBuilt runs
    // once the last card is there. A newer rebuild, or a change of the sample
    // vector's storage, stops the slices still pending (whenBuilt does not run).
    // reusable[i], when given, shows sample i instead of a new card (see
    // takeSampleCardsForReuse); those left over are destroyed.
    void rebuildSampleCardsInSlices (std::function<void (SampleCardComponent&)> prepareCard,
                                     std::function<void()> whenBuilt,
                                     std::vector<std::unique_ptr<juce::Component>> reusable = {});

    // Builds the next slice of cards now (the message loop does this by
    // itself); false once every card of the set is built or the build stopped.
    bool buildNextSampleCardSlice();
    bool sampleCardsBuilding() const noexcept { return cardBuild.pending; }

    // The hidden cards of a replaced set are destroyed a few at a time, one
    // slice per message; this destroys for about the given time now.
    void destroyRetiredSampleCards (double milliseconds);
    bool retiredSampleCardsLeft() const noexcept { return ! cardBuild.retired.empty(); }
    // How often a replaced set took its cards down at once (undo, redo, imports);
    // undo and redo keep the cards at rest to show the restored samples.
    juce::uint64 sampleCardSetsTakenDown() const noexcept { return cardRebuildGeneration; }

    // The card at a sample index (null when there is none).
    SampleCardComponent* sampleCardAt (int index) const;

    // Index of a sample of the set (-1 when it is not one of them).
    int indexOfSample (const SampleModel* sample) const;

    // Trims of the card's sample, or of a batch, and the status line.
    void applyStartTrim (SampleCardComponent& card, int samples, bool batch);
    void applyEndTrim (SampleCardComponent& card, int samples, bool batch);

    //==============================================================================
    // Selection, sample information and play-mode refreshers (MainComponentSelection.cpp).
    void updateSampleInfoText();
    // The sample list and selector filled from the set, the focused sample selected.
    void refillSampleChoosers();
    void syncLoopModeFromFocusedLayer();
    void updateLayerButtons();
    void updatePlayModeControls();
    // The header's Play Full, From Start and Loop Preview: a click on the mode
    // that plays stops it, any other starts the focused sample in that mode.
    void auditionFocusedSample (PlaybackMode mode);
    void updateCrossfadeShapeControls();
    void updateCrossfadeControls();

    //==============================================================================
    // Session actions and batch snapshots (MainComponentNewSession.cpp).

    // Empties the set: every job is cancelled and joined first, the work
    // folder goes last; samples, cards, batch slots and undo history go.
    void startNewSession();
    void startNewSessionAndMarkSaved();
    // New Session: back to the editor when the autosampler is open, else a
    // fresh session once the user agreed to lose the loaded samples.
    void newSessionClicked();
    void homeClicked();
    void newAutosampleClicked();
    // New Upload: a fresh session (asking first, like New Session), then the
    // import chooser.
    void newUploadClicked();
    // The one question before the set is discarded: Save / Don't Save /
    // Cancel with unsaved changes, else an OK / Cancel box while samples are
    // loaded (or always, with askWhenEmpty); proceed runs on agreement.
    void confirmDiscardingSet (const juce::String& action, const juce::String& title, const juce::String& message,
                               const juce::String& confirmText, std::function<void()> proceed,
                               bool askWhenEmpty = false);
    // A slot's first click stores every sample's loop settings, later clicks
    // put them back (unlocked samples only, one undo step).
    void applyBatchLoopSnapshotSlot (int slot);
    void clearBatchSnapshots();
    void refreshBatchSnapshotButtons();

    //==============================================================================
    // The autosampler panel (MainComponentAutosampler.cpp).

    // Hands the panel its scale, volumes and callbacks (and, for the real
    // panel, the Preferences window its hardware link); the constructor
    // installs the real panel.
    void installAutosamplerPanel (std::unique_ptr<AutosamplerPanel> panel);
    // Before the panel goes: closes an open Preferences window and lets go of
    // the hardware link and the MIDI outputs borrowed from the panel.
    void dropAutosamplerHardwareLink();
    void openAutosampler();
    // Back to the editor, taking the panel's loop algorithm and Helix blend.
    void closeAutosampler();
    void startNewAutosample();
    void onAutosamplerEasyModeChanged (bool easy);
    bool headerCollapseSavedForAutosampler = false;
    bool headerCollapseBeforeAutosampler = false;
    // The preview volumes the panel reads.
    // Read by the autosampler panel's audio thread. The hardware monitor gain
    // is the panel's monitor volume times 8; its monitor stops at 4.
    std::atomic<float> editorPreviewGain { 1.0f }, hardwareLivePreviewGain { 4.0f };

    //==============================================================================
    // Autosample import (MainComponentAutosampleImport.cpp): a finished capture
    // run (or a Tonverk preset) is smoothed, prepared and looped on
    // importThread, merged on the message thread and given its cards in slices.

    // The panel's completion: the run's loop settings, zone smoothing, then the import.
    void onAutosamplesRendered (std::vector<SampleModel> newSamples, bool loopMode, juce::String algorithmName);
    void importAutosampledSamples (std::vector<SampleModel> newSamples, bool loopMode, int algorithm,
                                   bool fromAutosampler);
    // The status text of the last zone smoothing that corrected anything.
    juce::String lastZoneSmoothingSummary;

    void applyLoopAlgorithmToLoopedSamples();

    //==============================================================================
    // The Loop Detection row (MainComponentLoopDetectionRow.cpp). Each click or drag
    // that changes samples is one undo step, dropped when nothing changed;
    // set-wide changes leave locked samples alone.
    void setLoopCreator (int algorithm);
    // The global crossfade slider's value into every unlocked sample; commit
    // also renders the loop previews (once, when a drag ends).
    void setGlobalCrossfade (bool commit);
    void setHelixBlendPreset (int preset);
    void setCrossfadeEnvelope (const juce::String& curve);
    void nudgeFocusedLoop (int startDelta, int endDelta);
    // Loop gives every sample without a usable loop a first loop at once.
    void switchToLoopMode();
    void switchToOneShotMode();
    void selectLayer (int layer);
    void beginUndoStep();
    void endUndoStep();
    bool helixAssistDragActive = false;
    bool globalCrossfadeDragActive = false;

    //==============================================================================
    // Import (MainComponentImport.cpp): files are read on the message thread,
    // the import mode dialog asks how loops are treated, the worker prepares
    // and loops the new samples on importThread, and finishImport merges them.

    // The start of every import; refuses what it cannot import with a status text.
    void importFiles (const juce::Array<juce::File>& files);
    // The import file chooser (files and folders).
    void openFiles();
    void showImportModeDialog (std::shared_ptr<std::vector<SampleModel>> newSamples, int existingLoopCount,
                               int leadingSilenceCount, ImportFailures readFailures);
    void onImportModeChosen (ImportDialogSelection selection, std::shared_ptr<std::vector<SampleModel>> newSamples,
                             int existingLoopCount, bool loopMetadataFound, ImportFailures readFailures);
    // Applies a worker's outcome; drops outcomes of cancelled or replaced jobs.
    void finishImport (ImportOutcome outcome);
    void restoreFocusedSample (const juce::String& focusKey);
    // Before the set is erased or appended to: nothing plays from it, the live
    // set is detached and the cards, which refer to its samples, go.
    void detachSetForReplacement();
    // Writes the Loop / One Shot mode into the samples' one-shot flags.
    void applyLoopModeToSamples();
    // Stops the audition and live voices and switches live play off.
    void stopAllPlayback();

    // Shows the import file chooser and hands the chosen items (empty when
    // cancelled) to onChosen; replaceable so tests open no dialogs.
    std::function<void (const juce::File& initialFolder,
                        std::function<void (const juce::Array<juce::File>&)> onChosen)>
        launchImportChooser;

    // SFZ instruments (MainComponentSfzImport.cpp). The route runs inside
    // importFiles; a file that mixes articulations, variants or layers stops
    // the import and asks in a list dialog, whose answer is kept here and the
    // import run again with the same files.
    // False when the route ended the import (refused, asking, started over).
    bool runSfzImportRoute (const juce::Array<juce::File>& sfzFiles, const juce::Array<juce::File>& files,
                            std::vector<SampleModel>& collected, juce::String& importErrorText,
                            ImportFailures& failures);
    void showImportChoiceDialog (const SfzChoiceRequest& request, const juce::Array<juce::File>& files);
    // The answers of the three questions; a row outside the options cancels.
    void onSfzArticulationChosen (const SfzChoiceRequest& request, int row, const juce::Array<juce::File>& files);
    void onSfzVariantChosen (const SfzChoiceRequest& request, int row, const juce::Array<juce::File>& files);
    void onSfzSubArticulationChosen (const SfzChoiceRequest& request, int row, const juce::Array<juce::File>& files);
    void applySfzChoice (const SfzChoiceRequest& request, int row, const juce::Array<juce::File>& files);
    void clearPendingSfzChoice();

    juce::String pendingSfzPath, pendingSfzArticulation, pendingSfzVariant, pendingSfzSubArticulation;

    // Tonverk maps (MainComponentTonverkImport.cpp): the map is read and named
    // inside importFiles, then a dialog asks Loop (with its algorithm) or One
    // Shot and the samples go through the autosample import.
    void runTonverkImportRoute (const juce::File& map, const juce::Array<juce::File>& files);
    void onTonverkImportModeChosen (TonverkImportSelection selection, std::vector<SampleModel> newSamples,
                                    const juce::String& instrumentName);

    // SoundFont 2 banks (MainComponentSf2Import.cpp): one preset per file; a
    // bank of several presets stops the import and asks which one, the answer
    // is kept here and the import run again. The preset's samples replace the
    // set when the import finishes.
    // False when the route ended the import (refused or asking).
    bool runSoundFont2ImportRoute (const juce::Array<juce::File>& sf2Files, const juce::Array<juce::File>& files,
                                   std::vector<SampleModel>& collected, juce::String& importErrorText);
    void onSf2PresetChosen (const juce::File& soundFont, int row, int optionCount, const juce::Array<juce::File>& files);

    juce::String pendingSf2Path;
    int pendingSf2PresetIndex = -1;

    // Logic EXS instruments (MainComponentExsImport.cpp). Before any file is
    // read, an instrument of several articulations stops the import and asks
    // which one; the answer is kept here and the import run again.
    // False when the check ended the import (refused or asking).
    bool runExsArticulationCheck (const juce::Array<juce::File>& exsFiles, const juce::Array<juce::File>& files);
    void onExsArticulationChosen (const ExsChoiceCheck& check, int row, const juce::Array<juce::File>& files);
    // A choice for an instrument this drop does not hold is forgotten.
    void forgetStaleExsChoice (const juce::Array<juce::File>& exsFiles);
    void clearPendingExsChoice();
    // Appends the instruments' samples; returns the left/right pairs joined.
    int runExsImportRoute (const juce::Array<juce::File>& exsFiles, std::vector<SampleModel>& collected,
                           juce::String& importErrorText, juce::String& exsErrorText);
    void showExsImportFailure (const juce::String& exsErrorText);

    juce::String pendingExsPath, pendingExsArticulation;
    juce::StringArray pendingExsGroups;

    // Root-note hint (MainComponentSfzImport.cpp): after an import whose new
    // samples share one metadata root while their names say otherwise.
    void offerRootNotesFromFileNames (const std::vector<int>& newSampleIndices);
    // Re-roots the samples of one import (by jobIdentity) from their names;
    // waits while a loop job runs, since it re-sorts the set.
    void applyRootNotesFromFileNames (std::set<juce::uint64> identities);
    DelayedCall rootNotesRetryCall;

    // Each started import job gets the next generation; an outcome of any other
    // generation is stale.
    juce::uint64 importGeneration = 0;
    // Each opened import mode dialog gets the next token; only the newest one's
    // dismissal ends the preparing state.
    int importDialogToken = 0;
    juce::File lastImportFolder;

    //==============================================================================
    // Drag and drop, the sample list and change notifications (MainComponentInput.cpp).
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    // A row's text: "[x] " or "[ ] ", the file name, "  -  " and the root note.
    static juce::String sampleListRowText (const SampleModel& sample);
    // Whether the progress overlay's repaint timer runs.
    bool isProgressTimerRunning() const noexcept { return isTimerRunning(); }

    // Keys and mouse (MainComponentInput.cpp).
    bool keyStateChanged (bool isKeyDown) override;
    void mouseDown (const juce::MouseEvent&) override;
    // The editor's computer-keyboard notes (its octave and held keys are its
    // own, apart from the autosampler panel's).
    ComputerKeyboardPlay computerKeyboard;
    int& keyboardOctave = computerKeyboard.keyboardOctaveOffset;
    std::map<int, int>& heldComputerKeys = computerKeyboard.heldComputerKeys;
    // The held keys whose notes went to the autosampler panel: their
    // releases go there too, also once the panel has closed.
    std::set<int> computerKeysOnPanel;
    void computerKeyNoteOn (int keyCode, int note);
    void computerKeyNoteOff (int keyCode, int note);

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
    // Loop jobs (MainComponentFindLoopJob.cpp, MainComponentApplyToAll.cpp): one at
    // a time, on copies of the samples; results come back on the message thread.
    enum class ApplyToAllRegionPolicy
    {
        UseFocusedSample = 0,
        KeepPerSample = 1
    };

    void runFindLoopForSelected();
    void startSequentialPostBatchFindLoopForSampleIndices (std::vector<int> indices, int retries);
    void applyFindLoopResult (const FindLoopJobResult& result, int generation);
    void finishFindLoopJob (int sampleIndex);
    void promptApplyHelixRegionPolicyAndRun (int index);
    void runHelixApplyFromSelectedRange (ApplyToAllRegionPolicy policy);
    void promptApplyToAllRegionPolicyAndRun (int index);
    void applySelectedToAll (int index, ApplyToAllRegionPolicy policy);
    void wireLoopJobCallbacks (SampleCardComponent& card);
    void wireLoopJobHeaderButtons();
    // Cancels and joins every loop-job thread; the destructor calls it first.
    void stopLoopJobs();
    bool helixApplyToAllArmed = false;

    //==============================================================================
    // Export header (MainComponentExportHeader.cpp): the target, format, tail,
    // peak and switches, the patch name and the Zip and Folder buttons.

    // The key of the chosen target ("other" is SFZ).
    juce::String currentExportTargetKey() const;

    // Moves the format, tail and Loop on Release to the target's defaults,
    // renames the samples for it and, when asked, announces and stores the pick.
    void applyExportDeviceDefaults (bool rememberPick, bool announce);

    // Every sample's export name for the chosen target.
    void applyExportDeviceNaming();

    // The header's Apply To All: the trimmed patch name into every export name.
    void applyPatchNameToAll();

    // Enables, dims and explains the export options for the target and the set.
    void updateExportOptionsForTarget();

    // Shows the popup that explains a target (or Loop only for Tonverk).
    void showExportHint (const juce::String& title, const juce::String& body);

    // The description of a wavetable export profile, for the wavetable popup;
    // empty until wavetable mode provides it.
    std::function<juce::String (int profileId)> wavetableProfileDescription;

    //==============================================================================
    // Export entry (MainComponentExportRun.cpp): the Zip and Folder commands,
    // the save dialog and the background export job.

    // The export command: packaging as exportToFolder says.
    void exportAllWav();
    // The dispatch of every target; targets whose writers are not built yet
    // are refused in the status line before any dialog opens.
    void launchExportSf2FileChooser();
    void runMultisampleExportDialog (bool isAbleton, AbletonExportOptions options);
    // The Ableton options dialog (MainComponentAbletonExport.cpp): ZIP or a
    // .adv beside a sample folder, remembered in the settings; Continue goes on
    // to the save dialog. Nothing shows when the editor holds no sample.
    void launchExportAdvFileChooser();
    void onAbletonExportOptionsChosen (const AbletonExportDialogSelection& selection);
    // The job's one question before it replaces same-named files in the
    // shared sample folder; answered through askToConfirm.
    void askBeforeReplacingSampleFiles (const juce::File& sampleFolder, const juce::StringArray& fileNames,
                                        std::function<void (bool replace)> answer);
    // The "Export SoundFont 2" save dialog (MainComponentSf2Export.cpp); the
    // bank is written by the export job like every other target.
    void runSoundFont2ExportDialog();

    // What the save dialog fixed when it opened.
    struct PendingExport
    {
        bool isAbleton = false;
        AbletonExportOptions ableton;
        bool folderMode = false;
    };

    // The save dialog's answer: a file export whose extension the export must
    // change is checked again, and an existing file of the new name is
    // replaced only when the user agrees. Cancelling (an empty file) ends it.
    void continueExportWithChosenLocation (const PendingExport& pending, const juce::File& chosen);
    // Starts the job on its own thread with a copy of the set and the controls.
    void startExportJob (const PendingExport& pending, const juce::File& location);
    // Shows an export's outcome unless it is stale (a newer export, or one
    // the user cancelled); public for tests.
    void applyExportOutcome (const ExportOutcome& outcome, int generation);
    void saveExportBrowserPath();

    // Says why an import brought nothing: on the status line and, on the
    // landing screen (which shows no status line), in a message box too.
    void reportImportRefusal (const juce::String& text);
    // The same for another word to the user, in a box with this title.
    void reportOnStatusLineOrInBox (const juce::String& title, const juce::String& text,
                                    juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon);
    // A session or profile save or load says how it went in the view it was
    // asked from: the status line, the open autosampler panel's status line,
    // or on the landing screen a box titled with the text's prefix.
    void reportFileResult (const juce::String& text, bool failed);
    // The title of the box that says, once at a start, why the settings file
    // could not be read (the sentence also goes to the diagnostics log).
    static constexpr const char* settingsNotReadTitle = "Settings could not be read";
    // The same for the keyboard preset library.
    static constexpr const char* keyboardPresetsNotReadTitle = "Keyboard presets could not be read";
    // Such a sentence of a start: written to the diagnostics log, and shown in
    // a box on the landing screen once no other box is up.
    void reportStartNotice (const juce::String& title, const juce::String& notice);
    // That message box; replaceable so tests see it.
    std::function<void (const juce::String& title, const juce::String& message)> showImportRefusalBox;

    // Asks an OK / Cancel question; replaceable so tests answer it. The answer
    // arrives on the message thread.
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        std::function<void (bool confirmed)> onAnswer)>
        askToConfirm;

    bool isExportRunning() const noexcept { return exportRunning.load(); }
    // Cancels a running export; its outcome is never applied.
    void cancelExport();
    juce::String getExportProgressText() const;
    double getExportProgress() const;

    // Fills, sizes, places and shows the result toast.
    void showExportResultToast (const juce::String& presetLine, const juce::String& targetLine,
                                const juce::String& sizeLine, const juce::String& countLine,
                                const juce::String& message, bool partial);

    //==============================================================================
    // Layout (MainComponentLayout.cpp) and painting (MainComponentPaint.cpp).

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

    // The Expert tab strip and the selected tab's row inside strip.
    void layoutHeaderControls (juce::Rectangle<int> strip, float s);
    void layoutCaptureModeButtons (juce::Point<int> topLeft, int width);
    void layoutHeaderButtonGroup (int& rightEdge, float s, int labelTop, int controlTop);
    int measureHeaderLabelWidth (juce::Label& label) const;
    void refreshExpertHeaderTabs();
    void selectExpertHeaderTab (int index);
    void updateCaptureModeButtons();

    // The status row below the header band. The export row's own controls
    // (size estimate) are placed by the export refreshers when they exist.
    void layoutExportRow (juce::Rectangle<int> row, bool enabled);
    void updateExportSizeEstimate();

    void layoutSampleCards();
    // Places the cards from index first on: every sample keeps its place
    // whether its card is built yet or not.
    void placeSampleCards (size_t first);
    void rebuildEditorSplitDivider();
    void layoutScrollIndexToast();
    void updateKeyboardFabPlacement();
    void updateRoundRobinToggle();
    void refreshExportAudioFormatBox (std::optional<int> requestedFormatId);
    void refreshExportPackagingOptions();
    static juce::String splitNoteLabelText (const std::vector<SampleModel>& set);

    void paintHeaderBackground (juce::Graphics&, juce::Rectangle<int> box) const;
    void paintHeaderDecorations (juce::Graphics&, const ThemePalette& palette, juce::Rectangle<int> card,
                                 const juce::String& title, const juce::String& subtitle, juce::Colour accent,
                                 bool autosampleIcon) const;
    void styleHeaderComboBox (juce::ComboBox& box);

    // Header height for the current state (45 landing, 73 collapsed, 156 Easy,
    // 219 or 295 Expert).
    int headerHeight() const;
    bool isLandingScreen() const;

    // Easy and Expert buttons.
    void selectEasyMode();
    void selectExpertMode();

    void setGuidedToursNeverAutoShow();

    //==============================================================================
    // Live play (MainComponentLivePlay.cpp, MainComponentMidiRoute.cpp). Every
    // live note (MIDI, screen or computer keyboard) starts through
    // startLivePlayNote; all of these run on the message thread except
    // handleIncomingMidiMessage.

    // Plays a live note on the sample its zone, velocity and round robin
    // choose; false when live play is off or no sample is playable.
    bool startLivePlayNote (int note, int velocity);

    //==============================================================================
    // Screen-keyboard call-out and keyboard presets (MainComponentScreenKeyboard.cpp).

    // Opens the call-out over a card (anchor in screen coordinates; a default
    // one above the card's bottom when empty); playHint as ScreenKeyboardFlyout.
    void showEditorScreenKeyboardForCard (SampleCardComponent& card, std::optional<juce::Rectangle<int>> anchor,
                                          int playHint);
    void closeEditorScreenKeyboard();
    void setEditorScreenKeyboardHidden (bool hidden);
    void setShowSampledKeys (bool on, bool fromCallOut);
    // The floating keyboard button: shows a hidden call-out, closes a visible
    // one, opens one on the focused card otherwise.
    void keyboardFabButtonClicked();
    // The open call-out's content, null when none.
    ScreenKeyboardFlyout* screenKeyboardFlyout() const;
    void loadKeyboardPresetLibrary();
    // Saves the library, merged with another window's (liveplay/KeyboardPresetLibrary.h),
    // and takes the result; says on the status line when it failed.
    KeyboardPresetLibrarySave saveKeyboardPresetLibrary();
    void launchKeyboardPresetImport();
    void launchKeyboardPresetExport (KeyboardPreset preset);
    // Writes an exported preset, asking first when the file exists.
    void writeKeyboardPresetExport (const KeyboardPreset& preset, const juce::File& chosen);
    // Reads a chosen preset file for the open call-out; warns when it is none.
    void importKeyboardPresetFile (const juce::File& chosen);
    static bool roundRobinsExist (const std::vector<SampleModel>& set);

    // The sample a live note plays, -1 for none; with round robin on each call
    // counts as one note-on. Starts no voice.
    int sampleIndexForLiveNote (int note, int velocity);
    // Focuses the sample, scrolls its card into view and marks or flashes it.
    void jumpToSampleForLiveNote (int sampleIndex);
    // Scrolls the cards so that the card sits in the band the floating
    // keyboard button and the call-out leave free.
    void scrollCardIntoView (int index);
    // The Live Play controls into the engine.
    void applyLivePlaySettings();
    // Live play on (opening the chosen MIDI input) or off; reports in the
    // status line.
    void updateLivePlayStatus (bool enable);
    // No last live note, and every card shows that nothing plays.
    void forgetLiveNotes();
    // updateLivePlayStatus for a refresh of the set: the status line keeps
    // what the refresh reported, and live play that is on keeps its inputs.
    void resumeLivePlay (bool enable);
    // The second half of switching live play on, once the inputs are open:
    // the engine plays the set, and the toggle and status line say so.
    void playLiveThroughOpenInputs();

    //==============================================================================
    // Wavetable mode (MainComponentWavetable.cpp, MainComponentWavetablePreview.cpp,
    // MainComponentWavetableExport.cpp): with the target "tonverk_wt" one
    // sample is the source of a bank of single-cycle tables, mutated, heard and
    // exported as one WAV.

    // Creates the view and connects its seven callbacks (constructor).
    void createWavetableView();
    // Steps of refreshExportPackagingOptions.
    void enterWavetableMode();
    void leaveWavetableMode();
    // Makes the sample the source: key, default region, cards, bank.
    void showWavetableSampleInfo (int index);
    // Rebuilds the source bank, the shown bank and the view at once.
    void refreshSampleInfoPanel();
    // Rebuilds the shown bank from the source bank at once.
    void updateWavetableMutationPanel();
    // The same rebuilds on the bank worker; the newest request wins and its
    // result is applied on the message thread.
    void requestWavetableSourceRebuild();
    void requestWavetableMutationRebuild();
    // The note the preview plays (-1 without a view); steps the view's octave
    // offset back into range first.
    int wavetablePlayNote();
    void updateWavetablePlayHint();
    void retuneWavetablePreview();
    // Renders the four-second morph sweep and auditions it.
    void renderWavetablePreview();
    // The shown bank into the playback engine, or the engine's wavetable off.
    void refreshWavetableExportState();
    // The view's callbacks.
    void onWavetablePositionChanged (double position, bool glide);
    void onWavetableOctaveStep (int step);
    void startWavetableDragPreview();
    void stopWavetableDragPreview();
    // The wavetable export: the entry builds the name and opens the save
    // chooser; the callback writes the file and reports in the status line.
    struct WavetableExportRequest
    {
        juce::WeakReference<MainComponent> editor;
        juce::String baseName;
        juce::File startFolder;
        bool glide = false;
    };
    void launchExportTonverkWavetableChooser();
    void openWavetableExportChooser (const WavetableExportRequest& request);
    void onWavetableExportFileChosen (const WavetableExportRequest& request, const juce::File& chosen);
    void writeWavetableExport (const juce::File& file, bool glide);
    // Steps the rebuilds share.
    const SampleModel* wavetableSource() const;
    void applyWavetableSourceBank (TonverkWavetableBank analysed);
    void applyShownWavetableBank (TonverkWavetableBank shown, const WavetableMutationSettings& settings);
    void finishWavetableSourceRebuild();
    void showNoWavetableSource();
    void refreshWavetableSourceChoices();
    // Cards' wavetable flag for the target, and the source's highlight.
    void markWavetableCards();
    // Ends the held preview note and gives the user's live-play settings back.
    void releaseWavetablePreviewNote();

    int wavetableSampleIndex = -1;
    juce::String wavetableSourceKey;
    TonverkWavetableBank analysedWavetableBank, wavetableBank;
    int wavetableSelectedTable = 0;
    // The held preview note (drag preview), -1 when none, and whether it put
    // its own live-play settings into the engine.
    int wavetablePreviewNote = -1;
    bool wavetablePreviewSettingsActive = false;
    // The rendered morph sweep the engine auditions.
    SampleModel wavetablePreviewSample;
    std::unique_ptr<WavetableBankWorker> wavetableBankWorker;
    // Requests older than this are dropped when their result arrives.
    juce::uint64 wavetableBuildGeneration = 0;
    bool wavetableSourceRebuildPending = false;
    // The request whose bank is shown; behind wavetableBuildGeneration while
    // one is on the worker.
    juce::uint64 wavetableShownGeneration = 0;

    // The MIDI input chooser: rebuilt from the devices, keeping the choice by
    // identifier when it is still there.
    void refreshMidiInputList();
    // Closes the open inputs and opens what the chooser names; false only
    // when the choice names no entry.
    bool applyMidiInputSelection();
    int openAllMidiInputs();
    void closeMidiInputs();
    // Where MIDI goes, in the status line.
    void updateMidiRouteStatus();
    // Where inputs come from; tests hand in a fake. Closes the open inputs.
    void setMidiInputDevices (std::unique_ptr<MidiInputDevices> devices);
    // Every message of an open input, on that input's own thread.
    void handleIncomingMidiMessage (const juce::String& inputName, const juce::MidiMessage& message);
    // The Live Play tab's controls, the preview volume and the scroll toast
    // (MainComponentLivePlayControls.cpp).
    void setUpLivePlayControls();
    void onLivePlayModeChanged();
    void setUpPreviewVolumeAndScrollToast();
    // "Sample N of M" for the card at the top of the cards view.
    void showScrollIndexToast();
    int lastScrollToastViewTop = 0;
    // Applies the live-play messages queued by the inputs, in arrival order.
    void drainLiveMidiQueue();
    // The chord of one MIDI fill gesture into the call-out's slot.
    void finishMidiChordFill (const std::vector<int>& notes, int slot);

    std::unique_ptr<MidiInputDevices> midiInputDevices;
    // One entry per chooser item: "__ALL__", "__VIRTUAL__" or a device identifier.
    juce::StringArray midiInputIds;
    std::vector<std::unique_ptr<MidiInputPort>> openMidiInputs;
    int openMidiInputCount = 0;
    // Live play switched itself on and its inputs have stayed open since.
    bool livePlayInputsKept = false;
    LiveMidiQueue liveMidiQueue;
    // Copied by the MIDI thread into the tasks it posts; set once by the constructor.
    juce::WeakReference<MainComponent> midiThreadSelf;
    // Held by the MIDI thread while it hands a note to the autosampler panel,
    // and by whoever replaces the panel.
    std::mutex autosamplerMidiMutex;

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
    // The Expert editor tour's steps about a card's own tools take the
    // wavetable panel's room for the cards.
    bool wavetablePanelHiddenForTour = false;
    bool expertMode = false;
    bool updatingCrossfadeControls = false;
    // Read by the MIDI input thread.
    std::atomic<bool> autosamplerOpen { false };
    bool loopModeEnabled = true;
    bool dualLayerSplitActive = false;
    int focusedLayer = 1;
    int splitDividerIndex = -1;
    bool importedAsOneShot = false;

    // Hooks for parts of the editor that arrive later: the cards of the sample
    // set (one per sample, children of cardsContainer), the autosampler panel,
    // the wavetable view. All start empty; the layout places whatever exists.
    std::vector<std::unique_ptr<juce::Component>> cards;
    // The editor's own view of the focused sample; never shown by the layout.
    WaveformComponent waveformView;
    bool seamlessMatchValid = false;
    double seamlessMatchScore = 0.0;
    std::unique_ptr<EditorSplitPointDivider> splitDivider;
    std::unique_ptr<AutosamplerPanel> autosampler;
    std::function<int()> autosamplerMinimumContentHeight;
    std::unique_ptr<WavetableViewComponent> wavetableView;
    // The guided tours (their overlay is a child of the editor) and what they
    // read of the editor; created first thing in the constructor.
    std::unique_ptr<EditorTourHost> tourHost;
    std::unique_ptr<GuidedTours> guidedTours;

    juce::PropertiesFile* settingsStore = nullptr;
    float uiScale = 1.0f;

    std::deque<std::vector<SampleModel>> undoSnapshots;
    std::deque<std::vector<SampleModel>> redoSnapshots;
    int undoSuppressDepth = 0;
    bool waveformDragUndoPushed = false;

    //==============================================================================
    // Header and panel controls.
    BrindlexHeaderTourHelpButton tourHelpButton;
    BrindlexHeaderUndoRedoButton undoButton { true };
    BrindlexHeaderUndoRedoButton redoButton { false };
    std::unique_ptr<juce::Drawable> quietSpeakerDrawable, loudSpeakerDrawable;
    std::unique_ptr<PreviewVolumeSpeakerGlyph> previewSpeakerLow, previewSpeakerHigh;
    juce::Slider editorPreviewGainSlider, hardwareLivePreviewGainSlider;

    juce::Label titleLabel;
    // The logos that ship with the program (null when a file is missing): the
    // header's, the light landing screen's and the dark landing screen's.
    std::unique_ptr<juce::Drawable> whiteLogo, darkLogo, whiteLogoAlt;
    // Where the header shows the logo, or the product name without one.
    juce::Rectangle<int> headerTitleBounds;
    juce::Label statusLabel;
    juce::Label landingTitleLabel, versionLabel, landingSubtitleLabel, landingDropLabel;
    juce::Label sampleEditorHeadingLabel, sampleInfoLabel;
    juce::Label exportSizeLabel, batchStatsLabel;
    juce::Rectangle<int> exportRowBounds;
    juce::Label matchRatingLabel, importLoopModeLabel, zoomLabel, crossfadeLabel, crossfadeValueLabel;
    juce::Label midiInLabel, livePlayModeLabel, reverbLabel, attackLabel, releaseLabel;
    juce::Label loopAlgorithmLabel, helixAmountLabel, helixBlendLabel, patchNameLabel, exportTargetLabel;
    juce::Label globalCrossfadeLabel;

    juce::TextButton importButton, autosampleButton, newSessionButton;
    BrindlexHeaderHomeButton homeButton;
    BrindlexHeaderThemeToggleButton themeToggleButton;
    BrindlexHeaderChevronButton chevronButton;
    juce::TextButton applyToAllHeaderButton;
    juce::TextEditor namePrefixEditor;
    juce::TextButton findLoopButton, applyToAllButton, easyModeButton, expertModeButton;
    juce::TextButton playFullButton, playFromStartButton, loopPreviewButton;
    std::array<juce::TextButton, 8> nudgeButtons;
    juce::Slider crossfadeAmountSlider, globalCrossfadeSlider, waveformZoomSlider;
    juce::ComboBox importLoopModeBox, sampleSelector, crossfadeCurveBox, midiInputBox, livePlayModeBox, reverbCombo;
    std::array<juce::TextButton, 4> reverbButtons;
    juce::Slider liveAttackSlider, liveReleaseSlider;
    juce::ToggleButton roundRobinToggle, showSampledKeysToggle, liveMonoMonitorToggle;
    juce::TextButton rescanMidiButton, livePlayPanelButton;
    juce::TextButton fluxButton, xrayButton, helixButton;
    juce::TextButton loopFindTabButton, livePlayTabButton;
    juce::Label captureModeLabel;
    juce::TextButton loopModeButton, oneShotModeButton, layer1Button, layer2Button;
    juce::Label batchSnapshotsLabel;
    std::array<juce::TextButton, 4> batchSnapshotButtons;
    juce::TextButton clearBatchSnapshotsButton;
    juce::TabbedButtonBar expertTabs { juce::TabbedButtonBar::TabsAtTop };
    juce::Slider helixAmountSlider;
    std::array<juce::TextButton, 4> helixBlendButtons;
    juce::TextButton curveEqualButton, curveSmoothButton, curveLateButton, curveLinearButton;
    juce::ComboBox exportTargetBox, exportFormatBox, tailModeBox;
    juce::Label exportTailLabel, exportPeakLabel, exportLoopOnlyLabel, loopOnReleaseLabel, exportMonoLabel,
        exportSectionLabel;
    juce::Slider exportPeakSlider;
    juce::ToggleButton loopOnReleaseToggle, releaseTailToggle, exportLoopOnlyToggle, exportMonoToggle;
    juce::ToggleButton livePlayToggle, liveFadeInToggle, liveFadeOutToggle;
    juce::TextButton zipButton, folderButton;
    juce::ListBox sampleList { "Samples" };

    //==============================================================================
    // Cards area and overlays.
    struct CardsScrollToastHideTimer : juce::Timer
    {
        MainComponent* owner = nullptr;
        int ticksLeft = 0;
        void timerCallback() override;
    };

    struct ExportResultToastHideTimer : juce::Timer
    {
        MainComponent* owner = nullptr;
        int ticksLeft = 0;
        void timerCallback() override;
    };

    // The post-import batch's retry.
    DelayedCall batchRetryCall;

    BrindlexCardsViewport cardsViewport;
    juce::Component cardsContainer;
    BrindlexScrollIndexToast scrollIndexToast;
    CardsScrollToastHideTimer cardsScrollToastHideTimer;
    BrindlexExportResultToast exportResultToast;
    ExportResultToastHideTimer exportResultToastHideTimer;
    BrindlexExportHintOverlay exportHintOverlay;
    EditorKeyboardFabButton keyboardFabButton;

    // Live play shared with the screen-keyboard call-out.
    EditorScreenKeyboardState screenKeyboardState;
    MidiChordFillHook midiChordFill;
    MidiStepRecordHook midiStepRecord;
    MidiArpInputHook midiArpInput;
    int liveHighlightedSampleIndex = -1;
    std::function<void (bool)> onShowSampledKeysChanged;
    std::function<void()> onKeyboardPresetsChanged;
    std::function<void (KeyboardPreset)> onKeyboardPresetImported;
    juce::Component::SafePointer<juce::CallOutBox> screenKeyboardCallOut;
    bool screenKeyboardHidden = false;
    // An arpeggio, sequence or chord loop of the call-out plays.
    bool screenKeyboardSequenceRunning = false;
    std::vector<KeyboardPreset> keyboardPresets;
    int keyboardPresetLastSelectedListIndex = -1;
    // What the next save copies aside first: a library file that held what
    // the save would drop, or the library a profile replaced.
    KeyboardPresetBackup keyboardPresetBackupPending = KeyboardPresetBackup::none;
    // Where the library file lives (the settings folder).
    juce::File keyboardPresetFolder;
    // A key clicked while sampled keys are shown: jumps to the sample live
    // play would use for it at velocity 100.
    void jumpToSampleForScreenKey (int note);

    // Landing screen and drop highlight, written by the layout.
    juce::Rectangle<int> landingDropZoneBounds, landingUploadCardBounds, landingAutosampleCardBounds;
    bool fileDragActive = false;
    // Live play cycles through round-robin layers (the header toggle and the
    // call-out's "RR" toggle both write it).
    bool roundRobinPlay = false;

    juce::File exportPathFile, lastExportFolder;
    juce::File sessionBrowserPathFile, lastSessionFolder;
    juce::File profileBrowserPathFile, lastProfileFolder;
    juce::File currentSessionFile;
    // The content as the last save or open left it.
    SavedSessionMark savedSessionMark;
    // The session has held samples since it started (a new session clears
    // it): one that never did and was never saved or opened has nothing to save.
    mutable bool sessionHeldSamples = false;
    bool unsavedChangesQuestionOpen = false;
    juce::File tempWorkFolder;
    // The unpack folder of the last opened session archive (empty when none).
    juce::File sessionReadFolder;
    std::unique_ptr<juce::FileChooser> activeFileChooser;
    // The four header batch snapshot slots: one snapshot per sample each.
    std::array<std::vector<LoopSnapshot>, 4> batchLoopSnapshotSlots;
    std::array<bool, 4> batchLoopSnapshotFilled {};

    int lastLiveNote = -1;
    int lastLiveSampleIndex = -1;
    std::atomic<bool> livePlayEnabled { false };

    bool headerCollapsed = false;
    // The last layout hid the status line under a collapsed header off the
    // landing screen: results are told in a box then.
    bool statusLineCollapsedAway = false;
    bool livePlayTabSelected = false;
    juce::uint8 expertHeaderLayoutVersion = 2;
    int expertHeaderTabIndex = 1;

    struct HeaderSeparatorLine
    {
        int x = 0, top = 0, bottom = 0;
    };
    std::vector<HeaderSeparatorLine> headerSeparatorLines;
    int exportFormatBoxTarget = -1;
    // Packaging of the next export (Zip false, Folder true) and the target the
    // last target change saw (its popup shows only on a change into a target).
    bool exportToFolder = false;
    int lastExportDeviceId = 2;
    int selectedLoopAlgorithm = 2; // Helix
    int selectedHelixAssistPercent = 100;
    int selectedHelixBlendPreset = 3;

    // Import and autosample import share one worker thread.
    JobThread importThread;
    std::atomic<bool> importRunning { false };
    std::atomic<bool> importPreparing { false };
    // The overlay's progress while files are read, before a job exists.
    std::shared_ptr<JobProgress> importPreparingProgress = std::make_shared<JobProgress>();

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
    std::unique_ptr<LoopJobRuntime> loopJobs;

    // One export at a time; a cancel makes its outcome stale.
    ExportJobRunner exportRunner;
    std::atomic<bool> exportRunning { false };
    int exportGeneration = 0;
    std::shared_ptr<JobProgress> exportProgressState = std::make_shared<JobProgress>();
    ExportProgressOverlay exportProgressOverlay;
    std::unique_ptr<juce::FileChooser> exportFileChooser;
    // The Preferences window and the help dialogs. The dialog framework owns
    // and deletes the help windows (Close, Escape, title bar): only watched here.
    std::unique_ptr<PreferencesWindow> preferencesWindow;
    juce::Component::SafePointer<juce::DialogWindow> walkthroughWindow, updatesWindow;
    // Screen-keyboard call-outs: the open one and any being dismissed. Declared
    // late, so they go before the editor state their teardown touches.
    std::vector<std::unique_ptr<ScreenKeyboardCallOutRecord>> screenKeyboardCallOutRecords;
    // Shows the export overlay over the body while an export runs (an
    // import's own progress panel takes its place meanwhile).
    void layoutExportProgressOverlay();

private:
    void timerCallback() override;
    void wireImportAndInput();
    void wireScreenKeyboard();
    bool ensureLivePlayForScreenKeyboard();
    void endImportPreparing();
    bool toggleLoopAuditionFromKeyboard();
    void buildHeaderControls();
    void setUpExportHeaderControls();
    void restoreExportTarget();
    void showPanelOrExpandHeader();
    // The whole layout of resized, before the tours follow it.
    void layOutWindow();
    void finishConstruction();
    void hideAndZero (std::initializer_list<juce::Component*> components);
    void layoutCollapsedMidiStrip (int ox, int cw, int t44, int band, float s, int rescanWidth);
    void layoutEasyBand (int ox, int cw, int y0, int b1, float s);
    void layoutLegacyExpertBand (int ox, int cw, int y0, int b1, float s);
    void layoutLanding (int ox, int cw, float s, int g, int bodyTop, int bodyHeight);
    void paintProgressOverlay (juce::Graphics&);
    std::vector<juce::Component*> expertStripControls();
    void restoreEditorSnapshot (std::vector<std::unique_ptr<juce::Component>> reusableCards);
    void wireLoopFindControls();
    void wireSessionActions();
    void wireHeaderAuditionAndLoopEdit();
    void setFocusedCrossfadeCurveFromBox();
    void syncAutosamplerCaptureMode();
    void adoptLoopChoiceFrom (const SampleModel& sample);
    void stopAuditionForPanelSwitch();
    void setChevronCollapsed (bool collapsed);
    void onHelixAmountChanged();
    void setFocusedCrossfadeFromSlider();
    void startFollowUpHelixSearchIfImportedAsOneShots();
    void refreshCardOf (int index, bool rebuildPreview);
    bool undoStepOpen = false, undoStepPushed = false;
    std::deque<std::vector<SampleModel>> undoBeforeStep, redoBeforeStep;
    void applySessionUiState (const SessionUiState& ui, bool uiObjectRead);
    void refreshEditorAfterSessionOpen (bool globalCrossfadeDefaulted);
    void stopWorkBeforeSessionSwap();
    void detachSamplesFromViews();
    void destroySampleCards();
    std::vector<std::unique_ptr<juce::Component>> takeSampleCardsForReuse (size_t restoredCount);
    void silenceLiveVoices();

    // Autosample import steps (MainComponentAutosampleImport.cpp).
    struct AutosampleReportValues;
    struct CardSliceState;
    void finishAutosampleImport (AutosampleJobResult result);
    void onAutosampleImportCancelled();
    void endAutosampleImportWithoutResult();
    void rebuildSampleCardsUiBatched (int sliceSize, std::function<void()> onDone);
    void runCardSlice (const std::shared_ptr<CardSliceState>& state);
    void reportAutosampleImportComplete (const AutosampleReportValues& report);
    void applyAutosampleLoopModeControls (bool loopMode);
    void retryApplyToAllFromReference (juce::uint64 referenceIdentity, int attemptsLeft);
    void selectAutosampleFollowUpSample (int index);
    // Raised by every card rebuild and whenever the cards go: pending slices
    // of an older rebuild stop.
    juce::uint64 cardRebuildGeneration = 0;
    DelayedCall autosampleApplyToAllCall;
    // The sentence of the last capture run beyond its samples (a refused
    // note, notes left out), shown once the loop analysis after its import
    // has told its own result; empty: nothing to tell.
    juce::String pendingAutosampleRunReport;
    DelayedCall autosampleRunReportCall;
    void showAutosampleRunReportAfterLoopAnalysis();
    // The card build in progress (MainComponentCards.cpp): which set it is
    // for, so a newer rebuild or a replaced vector stops it.
    struct CardBuild
    {
        int generation = 0;
        bool pending = false;
        const SampleModel* setData = nullptr;
        size_t setSize = 0;
        std::function<void (SampleCardComponent&)> prepareCard;
        std::function<void()> whenBuilt;
        // Cards of a replaced set, hidden, destroyed a slice at a time.
        std::vector<std::unique_ptr<juce::Component>> retired;
        bool retiredDestructionQueued = false;
        // Hidden cards at rest, by index, waiting to show the sample at their
        // index when its slice comes (their sample pointers are stale till then).
        std::vector<std::unique_ptr<juce::Component>> reusable;

        // Nothing pending; slices already queued find a newer generation.
        void stop()
        {
            ++generation;
            pending = false;
            prepareCard = nullptr;
            whenBuilt = nullptr;
            reusable.clear();
        }
    };
    CardBuild cardBuild;
    void scheduleNextSampleCardSlice();
    SampleCardComponent& addSampleCard (size_t index);
    void retireSampleCards();

    // Card wiring (MainComponentCards.cpp).
    void playCardSample (SampleCardComponent& card, PlaybackMode mode);
    // When the output device could not be opened: shows the engine's reason
    // in the status line and returns true. Every way of making sound asks it
    // first; Play buttons then play nothing, live notes are still made.
    bool reportAudioOutputUnavailable();
    void showCardsPlaybackState();
    void applyTrim (SampleCardComponent& card, bool startSide, int samples, bool batch);
    void refreshExportEstimate();
    bool shouldSmoothLoopSeamFor (const SampleModel& sample) const;

    // What the cards last learned from updateCrossfadeControls: they are
    // refreshed again only when it changes.
    struct CardModeState
    {
        bool known = false;
        bool helixActive = false;
        bool smoothing = false;
    };
    CardModeState cardModeState;

    // Steps every card takes when the editor's mode, Release tail switch,
    // theme or text scale changes (MainComponentCards.cpp).
    void applyModeToCards();
    void onReleaseTailToggled();
    void applyThemeToCards();
    void applyTextScaleToCards();

    std::shared_ptr<JobProgress> findLoopProgressState = std::make_shared<JobProgress>();
    juce::File ownedTempWorkFolder;

    // Look-and-feels are declared last and so destroyed first: the destructor
    // detaches every control from them before that.
    std::unique_ptr<HoverTooltips> tooltips;
    BrindlexLookAndFeel lookAndFeel;
    std::unique_ptr<CompactHdrTextButtonLookAndFeel> compactHdrTextButtonLookAndFeel;
    std::unique_ptr<ExpertHeaderTabsLookAndFeel> expertHeaderTabsLookAndFeel;
    std::unique_ptr<HeaderSwitchLookAndFeel> headerSwitchLookAndFeel;
    BrindlexHeaderBatchStatsLabelLookAndFeel batchStatsLabelLookAndFeel;
    HeaderComboDownwardPopupLookAndFeel headerComboDownwardPopupLookAndFeel;
    // The theme on the menu bar of the window holding the editor.
    WindowMenuBarLook menuBarLook;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

// Where a plug-in editor window of the given size opens: below the anchor
// (the MIDI input box), kept 4 px inside the main display's user area, and
// centred on the editor but at least 4 px inside its edges.
struct PluginWindowSpot
{
    int x = 0, y = 0;
};
PluginWindowSpot placePluginWindow (juce::Rectangle<int> anchor, juce::Rectangle<int> editor,
                                         std::optional<juce::Rectangle<int>> mainUserArea, int width, int height);

// Pixel height a wrapped, upper-cased header text needs at the given width in
// the scaled UI font: at least minHeight and two scaled lines.
int measureWrappedTextHeight (const juce::String& text, int width, int minHeight, float scale, float factor);

// The scroll toast: the index of the card at the top of the cards view (cards
// 8 px apart below an 8 px margin; cards without height skipped), and the
// toast's width for its text's width.
int scrollToastCardIndex (const std::vector<int>& cardHeights, int viewTop);
int scrollToastWidth (int textWidth);

// Height of a sample card in the card column.
int sampleCardHeight (const SampleModel& sample, bool expertCard, bool trimPanelShown, bool wavetableCard);

// Resize limits of the main window: minimum width by text scale (never wider
// than the display), minimum height as given, maximum 3840 wide and as high
// as the display (2160 without one), never below the minimum.
struct EditorWindowLimits
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};
EditorWindowLimits editorWindowLimits (float textScale, int minimumHeight,
                                       std::optional<juce::Rectangle<int>> displayUserArea);
