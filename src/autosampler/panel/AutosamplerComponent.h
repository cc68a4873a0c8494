#pragma once

#include "autosampler/panel/AutosamplerKeyboardComponent.h"
#include "autosampler/panel/AutosamplerPanel.h"
#include "autosampler/panel/AutosamplerProfileSection.h"
#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/AutosamplerTheme.h"
#include "autosampler/panel/CaptureControl.h"
#include "autosampler/panel/CaptureModeControls.h"
#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/panel/CaptureOptionRows.h"
#include "autosampler/plan/CapturePlan.h"
#include "autosampler/panel/CapturePlanControls.h"
#include "autosampler/panel/DualLayerControls.h"
#include "autosampler/panel/ComputerKeyboardPlay.h"
#include "autosampler/panel/EffectSlots.h"
#include "autosampler/panel/FxChainPopup.h"
#include "autosampler/panel/HardwareInput.h"
#include "autosampler/panel/HardwarePanelRow.h"
#include "autosampler/panel/HardwareSourceControls.h"
#include "autosampler/runtime/InstrumentLoader.h"
#include "autosampler/runtime/IsolatedStateHandover.h"
#include "autosampler/runtime/MicrophoneAccess.h"
#include "autosampler/panel/NamingTailLoopControls.h"
#include "autosampler/capture/NoiseFloorAnalysis.h"
#include "autosampler/panel/NotePlanControls.h"
#include "autosampler/panel/NoteRangeControls.h"
#include "autosampler/runtime/NotePreviews.h"
#include "autosampler/panel/PanelHeaderControls.h"
#include "autosampler/panel/PanelTimer.h"
#include "autosampler/panel/PluginChooserLists.h"
#include "autosampler/panel/PluginControlHandlers.h"
#include "autosampler/panel/PluginEditorWindows.h"
#include "autosampler/pluginknowledge/PluginHostLog.h"
#include "autosampler/panel/PluginLayerControls.h"
#include "autosampler/pluginknowledge/PluginListUpkeep.h"
#include "autosampler/panel/PluginQuarantineControls.h"
#include "autosampler/runtime/PluginRuntimeSupervision.h"
#include "autosampler/panel/PluginScanRow.h"
#include "autosampler/panel/PluginScanTabs.h"
#include "autosampler/panel/AutosamplerPanelLayout.h"
#include "autosampler/panel/RoundRobinControls.h"
#include "autosampler/panel/RoundRobinLearn.h"
#include "autosampler/panel/RoundRobinPopups.h"
#include "autosampler/panel/RoundRobinRow.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "autosampler/panel/SecondInstrumentLayer.h"
#include "autosampler/runtime/SoundSourceSwitch.h"
#include "autosampler/panel/SplitCaptureRows.h"
#include "autosampler/capture/VelocityCalibration.h"
#include "looks/BrindlexLookAndFeel.h"
#include "looks/ComponentColours.h"
#include "looks/ThemePalette.h"
#include "platform/HardwareMidiOut.h"
#include "platform/MicrophonePermission.h"
#include "tours/AutosamplerTourAccess.h"

#include <memory>
#include <optional>

class PluginChooserCallout;

// Instrument loading's editor window calls, answered by the editor windows.
class LoaderEditorWindows : public PluginEditorWindowSeam
{
public:
    explicit LoaderEditorWindows (PluginEditorWindows& w) : windows (w) {}
    void deletePluginEditorWindow() override { windows.deletePluginEditorWindow(); }
    void showPluginWindow() override { windows.showPluginWindow(); }

private:
    PluginEditorWindows& windows;
};

// What the panel is built with; empty parts take the program's own.
struct AutosamplerComponentSetup
{
    juce::File storeFolder; // the plug-in stores; empty: the program's data folder
    std::unique_ptr<platform::MicrophonePermission> microphonePermission;
    std::unique_ptr<platform::HardwareMidiOut> hardwareMidiOutputs;
};

// Adds device types to one of the panel's two device managers before it
// first opens (tests give fakes); unset: the system's own.
using AddDeviceTypes = std::function<void (juce::AudioDeviceManager&)>;

// The autosampler panel. It owns one object per role (plug-in stores and
// lists, scanner and scan row, quarantine, runtime and its devices, the
// isolated host client, instrument loading, editor windows, effect slots and
// the FX chain popup, the source switch, note previews, the hardware input
// and its measurements, the capture thread and the control groups) and wires
// them to each other and to the editor's seam. The destructor's order is the
// panel's one shutdown path: the capture thread is cancelled and joined, the
// calibration and the noise-floor analysis stopped, the device callbacks
// detached, the
// isolated host ended and the instruments released, open call-outs and the
// FX chain popup closed and the effects released before any member goes.
class AutosamplerComponent : public AutosamplerPanel, public AutosamplerTourAccess, private juce::Timer
{
public:
    explicit AutosamplerComponent (AutosamplerComponentSetup setup = {}, const AddDeviceTypes& addDeviceTypes = {});
    ~AutosamplerComponent() override;

    // ---- the editor's seam ----
    void setCaptureLoopMode (bool loop) override;
    bool isCaptureLoopMode() const override { return loopRenderMode; }
    void setLoopFindAlgorithmFromName (const juce::String& name) override;
    int getLoopAlgorithmChoiceId() const override { return options.loopAlgorithmChoiceId(); }
    void setHelixBlendPreset (int preset) override;
    int getHelixBlendPreset() const override { return helixBlendPreset; }
    void setEasyWorkflowMode (bool easy) override;
    bool isEasyWorkflowMode() const override { return runtime.easyWorkflowMode.load(); }
    bool isZoneSmoothingEnabled() const override { return options.zoneSmoothingToggle.getToggleState(); }
    void updateLoopAlgorithmButtons() override;
    void updateSustainAndTailControls() override;
    void updateCaptureSummary() override;
    // The plan's inputs as the controls and the runtime hold them now.
    CapturePlanSettings captureSettings() const;
    // The middle-C buttons and the range and split note selectors follow the
    // middle-C selector (AutosamplerOptionsWiring.cpp, as the two below).
    void applyMiddleCConvention();
    // The tail pair's styles and the fade's look and use follow "Short tail".
    void applyReleaseTailMode();
    // Independent / Linked and the hint from the settings as they are now.
    void updateRoundRobinLinkControls();
    void setPreviewGains (std::atomic<float>* editorPreviewGain, std::atomic<float>* hardwareLivePreviewGain) override;
    void setEditorDeviceManager (juce::AudioDeviceManager* editorDevices) override;
    void appendToDiagnosticsLog (const juce::String& line) override { hostLog.appendPluginHostDiagnostics (line); }
    // Keeps the text scale within 1.0..1.25 in the panel's look-and-feel and
    // re-fonts the labels that carry their own font.
    void setUiScale (float scale) override;
    // The full colouring pass for the active theme, run at installation and
    // after every theme switch.
    void applyThemeColours() override;
    // The per-control part of it.
    void applyControlThemeColours();
    // The scan panel close button's cross and background.
    void applyPanelThemeAccents();
    // Looks for the logo (the constructor does, with the program's own
    // places) and shows it, or the title when there is none.
    void loadLogo (const PanelLogoLookup& lookup = {});
    // The accent colour on "FX Chain..." while any effect slot holds a plug-in.
    void updateFxChainButtonColours();
    void resetStartButton() override;
    // The split, the split note and each layer's sustain and Loop / One Shot
    // of the editor's dual-layer samples, when they hold one split.
    void adoptSingleAutosampledNote (const std::vector<SampleModel>& samples) override;
    void silenceForAutosampleImport() override { captureControl.silenceForAutosampleImport(); }
    void attachPreviewAudio() override;
    bool handleLiveNote (int note, float velocity, bool noteOn) override;
    bool isLoopBackActive() const override { return false; }
    int getMinimumContentHeight() const override;
    bool usesHardwareSource() const override { return runtime.sourceIsHardwareMode.load(); }
    bool sendsToLoopBackMidiPort() const override { return notePreviews.hardwareMidiOutIsIac.load(); }
    // The profile's "autosampler" object, through `profileSection`.
    juce::var writeProfileState() const override;
    void applyProfileState (const juce::var& state) override;
    // On the panel's status line, where its own notices go, and again once
    // the clicks a profile load posted have rewritten the plan summary there.
    void showFileResult (const juce::String& text) override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;
    // The computer keyboard plays the source while the focus is inside the
    // panel (AutosamplerComputerKeys.cpp); hiding the panel or the focus
    // leaving it stops the held notes.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void visibilityChanged() override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    // Installs the panel's look-and-feel on its value sliders and colours
    // their text boxes for the theme.
    void applySliderLookAndFeels();
    // Asks every call-out box inside the FX chain popup to close.
    void dismissOpenCallOuts();
    // Every window the panel opened, closed with it: call-outs, the FX chain
    // and the effects' editors, the instruments' editors, the round-robin
    // popups and the quarantine list.
    void closeWindowsOpenedByPanel();
    // The plug-in rows' refreshers (AutosamplerPluginRefresh.cpp): both
    // instrument choosers' lists, the plug-in controls, the layer-1, layer-2
    // and effect slot load buttons, the chooser overlay buttons and the path
    // status line.
    void refreshPluginChooserLists();
    // The layer-2 chooser offers the layer-1 list's instruments
    // (AutosamplerSecondLayerWiring.cpp); item id N >= 2 is entry N - 2.
    void refreshPluginControls();
    void updateLoadPluginButton();
    void updateLoadButtonState();
    void updateFxSlotControls (int slot);
    void updateChooserOverlayButtons();
    void updatePluginPathStatusLabel();
    void showStatus (const juce::String& text);
    // Keeps the preview output's problem sentence after whatever the status
    // line says, and takes it away once the output plays.
    void showPreviewOutputProblem();
    // Copies the four layer mix faders to the runtime's levels and pans.
    void copyLayerMixValues();
    // The instrument list's format filters keep one shown format on, then refill the list.
    void guardChooserFormatFilters (juce::ToggleButton& clicked);
    // A click over an instrument chooser (layer 0 or 1) or an effect slot's
    // chooser opens the searchable call-out over it (AutosamplerChooserCallout.cpp).
    void openInstrumentChooserCallout (int layer);
    // The call-out the instrument chooser opens, sized, and where it points in
    // its host; no content while the chooser is disabled.
    struct ChooserCallout
    {
        std::unique_ptr<PluginChooserCallout> content;
        juce::Rectangle<int> target;
        juce::Component* host = nullptr;
    };
    ChooserCallout instrumentChooserCallout (int layer);
    void openFxChooserCallout (int slot);
    void savePluginHostFlags();

    // ---- the guided tours (AutosamplerComponentTours.cpp) ----
    juce::Rectangle<int> getEasyTourStepBounds (int step, juce::Component& editor) override;
    void setTourKeepsPluginChoosersEnabled (bool keep) override;
    bool isHardwareSourceSelected() const override { return runtime.sourceIsHardwareMode.load(); }
    void clickPluginSourceButton() override;
    void openScanAreaAndScan() override;
    std::vector<AutosamplerTourStep> buildAutosamplerTourSteps (juce::Component& editor) override;
    juce::Rectangle<int> getTourStepTargetBounds (int stepId, juce::Component& editor) override;
    juce::Rectangle<int> getTourStepSecondaryBounds (int stepId, juce::Component& editor) override;
    // While set, a running scan leaves the instrument choosers usable.
    bool tourKeepsPluginChoosersEnabled = false;

    // A capture, a velocity calibration, a noise-floor measurement or the
    // hardware diagnostics runs: the source and the instruments stay as they are.
    bool isCaptureOrMeasurementRunning() const;
    // The source buttons' click (true: "Hardware Synth"), refused during a run.
    void sourceButtonClicked (bool hardware);
    static constexpr const char* sourceSwitchRefusedText = "The source stays until the capture or measurement has finished.";
    // Layer / Split, the split Mono switches and the FX slot controls are
    // disabled exactly while a run is active (the panel timer follows it).
    void updateRunLockedControls();
    // The capture option rows against the split rows and the effect-chain
    // popup's layout (AutosamplerOptionRowsWiring.cpp).
    void updateSplitCaptureRows();
    void updateMonoCaptureControls();
    void updateFxSlotLayerRouteButtons();
    void layoutFxChainPopup();
    // Keyboard split (1) or both layers on every key (0).
    void setDualLayerPlayMode (int mode);
    // The loaded instruments prepared again for their layers' mono or stereo
    // capture; nothing with the hardware source or while a capture or
    // calibration runs.
    void repreparePluginsForCaptureChannelLayout();

    // ---- start-up and the source and workflow refresh
    // (AutosamplerStartupPhase.cpp, AutosamplerSourceModeRefresh.cpp) ----
    // The constructor's last phase: the plug-in stores, the source restored
    // from the host flags, the scan area, the first control state, the
    // devices, the capture buffer and the microphone check. Running it again
    // reloads the stores and reopens the devices.
    void runStartupPhase();
    // The crash-recovery text of the start, shown in the status line when
    // the panel is first shown (posted), then forgotten.
    void showStartupNoticeOnceShown();
    // The start's device work (the hardware input, the callbacks, the
    // hardware lists and the microphone check), posted by the start to the
    // first turn of the message loop; once only.
    void openDevicesAfterStart();
    // Every control's visibility, texts and forced choices for the source,
    // the workflow and the scan area; lays nothing out.
    void refreshSourceModeUi();
    static constexpr const char* easyFadeTooltip = CaptureOptionRows::easyFadeTooltip;

    // Told the name of each shutdown step once it is done (for logs and tests).
    std::function<void (const char* step)> onShutdownStep;

    // Open while the panel is built, closed at the end of its constructor: the
    // building's colour passes rebuild each combo box's and slider's text box
    // once. Declared first, so it spans every control's construction.
    DeferredColourChanges colourChangesWhileBuilding;
    // Before the rest: the stores and everything after them log to it.
    PluginHostLog hostLog;
    PluginStores stores;
    juce::KnownPluginList knownPluginList;
    EffectCatalog effectCatalog;
    PluginHostFlags hostFlags;
    juce::StringArray nativeUiAllowList;

    // Devices, then the runtime that plays through them.
    juce::AudioDeviceManager previewDeviceManager, hardwareInputDeviceManager;
    std::unique_ptr<platform::MicrophonePermission> microphonePermission;
    std::unique_ptr<platform::HardwareMidiOut> hardwareMidiOutputs;
    AutosamplerRuntime runtime;
    RuntimeHostClient runtimeHost;
    InstrumentLoader loader;
    PluginEditorWindows editorWindows;
    LoaderEditorWindows loaderEditorWindows { editorWindows };
    EffectSlots effectSlots;
    FxChainPopup fxChainPopup;
    PluginControlHandlers pluginControls;

    PluginScanTargets scanTargets;
    PluginScanner scanner;
    PluginScanQueue scanQueue;
    PluginScanRow scanRow;
    // Deletes an open quarantine window with the panel.
    PluginQuarantineControls quarantineControls;
    PluginCacheValidationTicker pluginCacheValidationTicker;

    // Every permission question goes through one round, the switch's too.
    MicrophoneAccess microphoneAccess;
    SoundSourceSwitch sourceSwitch;
    // The status line's text without the output's sentence, the sentence
    // shown after it and the text that made.
    juce::String statusWithoutOutputProblem, shownOutputProblem, statusWithOutputProblem;
    NotePreviews notePreviews;
    // The in-process instance's edits reach the isolated host's copy: when
    // its window closes and before a preview after a change.
    IsolatedStateHandover stateHandover { runtime, runtimeHost, &hostLog };
    HardwareInput hardwareInput;
    NoiseFloorAnalysis noiseFloor;
    VelocityCalibration velocityCalibration;
    // "Start Autosampling" / "Stop" and the capture thread; its sinks are
    // wired in AutosamplerCaptureWiring.cpp.
    CaptureControl captureControl { *this, runtime, runtimeHost, hostLog, sourceSwitch, notePreviews, editorWindows,
                                    options, keyboard };

    // The controls, by group.
    PanelHeaderControls header;
    CapturePlanControls plan;
    CaptureOptionControls options;
    PluginLayerControls pluginLayers;
    SplitCaptureRows splitRows;
    // Which of the global options and split rows show, dimmed or usable.
    CaptureOptionRows captureOptionRows { options, splitRows };
    DualLayerControls dualLayer { pluginLayers, splitRows, plan, options, runtime };
    // The second instrument layer: its row, loading, editor window and play
    // mode; wired in AutosamplerSecondLayerWiring.cpp.
    SecondInstrumentLayer secondLayer { runtime, runtimeHost, loader, editorWindows, pluginLayers, splitRows, options,
                                        dualLayer };
    RoundRobinControls roundRobin;
    // The round-robin popups over `roundRobin`; wired in AutosamplerRoundRobinWiring.cpp.
    RoundRobinPopups roundRobinPopups { roundRobin, loader.roundRobinSlots, loader.roundRobinLearnSlot, runtime.pluginAudioLock };
    // The slots' parameter learn, polled by the panel timer.
    RoundRobinLearn roundRobinLearn { roundRobinPopups };
    HardwareSourceControls hardware { hardwareInput };
    AutosamplerKeyboardComponent keyboard;
    // The hardware row's handlers, measurement buttons and hardware test;
    // wired in AutosamplerHardwareWiring.cpp.
    HardwarePanelRow hardwareRow { runtime, hardware, hardwareInput, notePreviews, noiseFloor, velocityCalibration };
    // The scan panel's tabs around the scan row and the collapse button.
    PluginScanTabs scanTabs { scanRow, pluginControls.collapseScanPanelButton };
    // The panel's looks, declared after its controls: the destructor detaches
    // every control before they go.
    BrindlexAutoLookAndFeel autoLookAndFeel;
    BrindlexLookAndFeel appLookAndFeel;
    RangeSelectionSliderLookAndFeel rangeSliderLookAndFeel;
    // The panel's logo; the title shows while it is null.
    std::unique_ptr<juce::Drawable> logoDrawable;

    // Panel state the controls show.
    bool loopRenderMode = true;
    int helixBlendPreset = 3;
    int lastSyncedMinimumHeight = -1;

    // The capture mode row and the note range, over the controls above.
    CaptureModeControls captureMode { options, hardware.tailCaption, hardware.tailStrictnessSlider,
                                     plan.rangeLabel, loopRenderMode, helixBlendPreset };
    NoteRangeControls noteRange { plan, keyboard };
    // Note step, middle C, sustain and velocities; the round-robin row and
    // the capture options; file naming, release tail and loop detection.
    NotePlanControls notePlan { plan, options, noteRange, pluginLayers.splitNoteBox, pluginLayers.splitOctaveBox };
    RoundRobinRow roundRobinRow { roundRobin, options, loader.roundRobinSlots };
    NamingTailLoopControls namingTailLoop { plan, options, captureMode.loopModeLabel };
    // The profile's "autosampler" object over the panel's controls; after the
    // controls, so its posted steps die before them.
    std::unique_ptr<AutosamplerProfileTarget> profileTarget;
    std::unique_ptr<AutosamplerProfileSection> profileSection;

    // The computer keyboard's notes, through the note previews.
    ComputerKeyboardPlay computerKeyboard;
    // The isolated host's exit, restarts and the re-prepare marker, driven by
    // the panel timer (AutosamplerRuntimeSupervisionWiring.cpp).
    RuntimeHostClientStarter runtimeHostStarter { runtimeHost };
    PluginRuntimeSupervision runtimeSupervision { runtime, runtimeHostStarter, stores.crashRecoveryMarker,
                                                  loader.reprepareMarkerWritten };
    // The timer's duties in their order, with the load watchdogs and the
    // input meter (AutosamplerTimerWiring.cpp).
    PanelTimer panelTimer;
    // The panel's layout (its rectangles feed the painting and the tours) and
    // the editor's minimum-height reports.
    AutosamplerPanelLayout panelLayout { *this };
    MinimumHeightSync minimumHeightSync { *this, lastSyncedMinimumHeight };

    // The instrument choosers' content; its list and layer-1 map are the loader's catalog.
    PluginChooserLists chooserLists { knownPluginList, stores, pluginControls.layer1Chooser, pluginLayers.layer2Chooser,
                                      loader.instrumentCatalog, loader.instrumentCatalogIndices };

private:
    void timerCallback() override;
    void configureScanAndSourceSwitches();
    // The plug-in stores and the host flags; the crash-recovery text for the
    // status line, empty when nothing was recovered.
    juce::String loadStoresAtStartup();
    void openStartupDevices();
    void checkMicrophoneAtStartup();
    // The source buttons are disabled while a run holds the source.
    void syncSourceButtonsWithRun();
    void installLooks();
    // Takes the panel and every control inside it off the panel's looks.
    void detachLooks();
    // Colours every switch segment and source button for the state it shows.
    void styleStateButtons();
    PluginScanQueueHooks makeScanHooks();
    void wireStores();
    void wireRuntimeAndLoading();
    void wireEffects();
    void wireQuarantine();
    void wireSourceSwitch();
    void wireControls();
    void wireCapture();
    void wireHardwareRow();
    void wireRoundRobinPopups();
    void wireCaptureModeAndRange();
    void wirePluginChoosersAndSwitches();
    void wirePluginRefresh();
    void wireDualLayerAndFx();
    void wireSecondLayer();
    void wireNotePlanAndOptions();
    void wireComputerKeyboard();
    void wireRuntimeSupervision();
    void wireCaptureOptionRows();
    void wirePanelTimer();
    // Refreshes the plug-in controls and the run lock when a run starts or ends.
    void followRunForPluginControls();
    void buildChildren();
    void refreshVisibility();
    void layoutPanel();
    void wirePanelLayout();
    void postChooserRefresh();
    void loadInstrumentByIdentifier (const juce::String& identifier);
    void fxSlotChanged (int slot);

    // Whether the plug-in controls were last refreshed for a running run.
    bool pluginControlsShowRun = false;
    // Whether the run lock was last applied for a running run.
    bool runLockShowsRun = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    bool startupDevicesOpened = false;
    juce::String startupNotice;
    int startupSourceSwitchGeneration = 0;
    // The theme the last look-and-feel change of the theme pass was sent for.
    void rememberLooksTheme (bool dark);
    bool looksThemeSent = false, looksThemeSentDark = false;
    ThemePalette looksThemeSentPalette {};
    // The colours the scan close button's icons were last drawn in.
    std::optional<ScanCloseButtonColours> scanCloseIconColours;
};
