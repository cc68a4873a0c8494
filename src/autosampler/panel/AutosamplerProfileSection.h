#pragma once

#include "autosampler/plan/RoundRobinSlot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>

// The autosampler's settings as a profile stores them: one member per key of
// the profile's "autosampler" object, named as the key. An optional member is
// a setting a profile may leave out without resetting it (empty: keep what
// the panel has). Read from a profile, every value is already limited by the
// key's load rule.
struct AutosamplerProfileSettings
{
    bool sourceIsHardwareMode = false;
    bool easyWorkflowMode = true;
    int rangeStart = 36, rangeEnd = 96;
    int noteStep = 6;
    bool customNoteSelectionActive = false;
    juce::Array<int> customSelectedMidiNotes;
    bool middleCIs3 = true;
    double sustainSeconds = 4.0;
    bool velocityLayersEnabled = false;
    int singleVelocity = 110;
    juce::String velocityLayerValues { "30,60,90,110" };
    bool tailFast = true;
    double shortTailFadeSeconds = 1.0;
    bool offlineMidiLegacy095ListOnly = false, offlineSamplePlayerThrottle = false, pluginOfflineMono = false;
    bool loopRenderMode = true;
    juce::String loopFindAlgorithm { "helix" };
    int helixBlendPreset = 3;
    int midiChannel = 1;
    bool monitorEnabled = true, hardwareMonoInput = false;
    // Empty: no plug-in (kept as the panel has it on load).
    juce::String pluginIdentifier, pluginName;
    std::optional<bool> pluginInstrumentLayerEnabled;
    juce::String pluginIdentifierLayer2;
    std::optional<double> pluginLayer1Mix, pluginLayer2Mix, pluginLayer1Pan, pluginLayer2Pan;
    // Effect slots 1 to 4: 0 layer 1, 1 layer 2, 2 both.
    std::array<std::optional<int>, 4> fxSlotLayerRoutes;
    std::optional<int> dualLayerPlayMode, dualLayerSplitMidi;
    std::optional<double> dualLayerSplitSustainSecL1, dualLayerSplitSustainSecL2;
    std::optional<bool> dualLayerSplitLoopModeL1, dualLayerSplitLoopModeL2;
    std::optional<double> dualLayerSplitTailFadeSecL1, dualLayerSplitTailFadeSecL2;
    // "Last L1 note": always written on; on load the key's presence alone turns it on.
    bool dualLayerSplitBoundarySampleL1 = false;
    std::optional<bool> dualLayerSplitMonoL1, dualLayerSplitMonoL2;
    // The plug-ins' states as Base64 text (RFC 4648); empty: none.
    std::optional<juce::String> pluginStateBase64, pluginStateLayer2Base64;
    juce::String namingBase;
    int namingSeparator = 1, namingNoteSuffix = 1;
    int easyRangeStartNote = 1, easyRangeStartOctave = 2, easyRangeEndNote = 1, easyRangeEndOctave = 7;
    bool filterVst3 = true, filterAu = true, filterClap = true;
    bool filterVst2 = false; // written only
    std::optional<int> hidePluginsCatalogMode;
    std::optional<bool> experimentalVst3LoadGate, experimentalVst3InitWorker;
    bool pluginUiHalf = false;
    std::optional<bool> minimalAuHostUi;
    bool roundRobinEnabled = false;
    int roundRobinMode = 0;
    int roundRobinRealCount = 2;
    std::optional<int> roundRobinVelocityCombineMode;
    bool zoneSmoothingEnabled = false;
    std::array<std::optional<RoundRobinSlot>, 2> roundRobinSlots;
};

// The object written under "autosampler": the keys in their fixed order,
// each from `settings` (an empty optional leaves its key out). The keys,
// their defaults and load rules are the settings table's
// (AutosamplerSettingsTable.h).
juce::var writeAutosamplerProfileObject (const AutosamplerProfileSettings& settings);

// A loaded object's settings with every key's default for a missing key and
// its load rule for a present one. `currentSlots` are the panel's round-robin
// slots (a slot object without a controller key keeps that controller).
// Nothing for a value that is not an object.
std::optional<AutosamplerProfileSettings> readAutosamplerProfileObject (const juce::var& section,
                                                                        const std::array<RoundRobinSlot, 2>& currentSlots);

// The round-robin slot object's 12 keys, and back over `current`.
juce::var writeRoundRobinSlotObject (const RoundRobinSlot& slot);
RoundRobinSlot readRoundRobinSlotObject (const juce::DynamicObject& object, const RoundRobinSlot& current);

// Standard Base64 with its padding only at the end; nothing when the text is
// not that.
std::optional<juce::MemoryBlock> decodeProfileBase64 (const juce::String& text);

// Every key the section defines, in order.
const juce::StringArray& autosamplerProfileKeys();

// What the section needs of the panel: its settings and plug-in states for
// a save, and, for a load, a way to put the settings back and to choose,
// load and restore the saved plug-ins. Message thread only.
class AutosamplerProfileTarget
{
public:
    virtual ~AutosamplerProfileTarget() = default;

    // Every setting as the controls and members hold it now (no states).
    virtual AutosamplerProfileSettings currentProfileSettings() const = 0;
    // The states of the layer-1 and layer-2 instances, both fetched under one
    // hold of the plug-in lock; empty without an instance.
    virtual std::array<juce::MemoryBlock, 2> pluginStates() const = 0;

    // Sets the controls and members from loaded settings, in the order a
    // profile load sets them; a source switch is posted as a click only when
    // `switchSource` is true.
    virtual void applyProfileSettings (const AutosamplerProfileSettings& settings, bool switchSource) = 0;
    // Refreshes what the settings feed (summary, custom-note range, load
    // button, layout) once they are all in.
    virtual void finishProfileApply() = 0;

    virtual bool sourceIsHardwareMode() const = 0;
    // A capture run, calibration or noise-floor analysis holds the plug-ins.
    virtual bool pluginRunActive() const = 0;
    virtual int sourceSwitchGeneration() const = 0;
    virtual bool sourceSwitchInProgress() const = 0;

    // The loaded instrument's identifier on layer 0 or 1; empty when none.
    virtual juce::String loadedPluginIdentifier (int layer) const = 0;
    // Selects the first chooser entry of the layer with this identifier: on
    // layer 0 with a change notification (the chooser's handler may load it
    // at once), on layer 1 quietly. False when no entry has it.
    virtual bool selectPluginEntry (int layer, const juce::String& identifier) = 0;
    // A load the selection started is still under way (isolated host start).
    virtual bool pluginLoadPending() const = 0;
    // Hands the bytes to the layer's instance under the plug-in lock; false
    // when the plug-in threw.
    virtual bool restorePluginState (int layer, const juce::MemoryBlock& state) = 0;
    // "Second Layer" on, the second layer available and its chooser showing a pick.
    virtual bool secondLayerReady() const = 0;
    // Loads the layer-2 chooser's pick when no layer-2 instance is loaded.
    virtual void loadSelectedLayer2() = 0;
    virtual void refreshLoadButton() = 0;

    // What a load could not bring back, as one status-line text; empty when
    // the steps that waited for a source switch or a load found nothing amiss.
    virtual void reportProblems (const juce::String& text) = 0;
    virtual void logDiagnostics (const juce::String& line) = 0;
};

// The panel's half of a profile file. Writing builds the object from the
// panel; applying puts a loaded object back and says in the status line what
// it could not bring back. Keys this version does not know are kept from the
// last applied object and written again, so a save loses nothing a newer
// profile stored.
class AutosamplerProfileSection
{
public:
    explicit AutosamplerProfileSection (AutosamplerProfileTarget& target);
    ~AutosamplerProfileSection();

    juce::var write() const;
    void apply (const juce::var& section);

    // While the panel cannot load a second layer, the layer-2 plug-in and
    // state of the last applied object are written back when no layer-2
    // instance is loaded.
    bool passLayer2Through = true;

    // Milliseconds between looks at a source switch or an isolated load the
    // plug-in steps wait for, and how long they wait at most.
    int switchPollMs = 20;
    int switchWaitLimitMs = 30000;

    static constexpr const char* notFoundText = "Profile plugin not found: ";
    static constexpr const char* notLoadedText = "Profile plugin not loaded: ";
    static constexpr const char* stateNotRestoredText = "Profile plugin state not restored: ";
    static constexpr const char* runActiveText =
        "Profile loaded without its plugins: a capture or measurement is using them.";

private:
    struct PluginSteps;
    void runPluginSteps (const AutosamplerProfileSettings& read, juce::StringArray& problems);
    bool restoreState (int layer, const std::optional<juce::String>& text, const juce::String& name,
                       juce::StringArray& problems);
    void waitForSwitch (std::shared_ptr<PluginSteps> steps);
    void waitForLoad (std::shared_ptr<PluginSteps> steps);
    // Late: the steps waited for a switch or a load, and the result is told again.
    void report (const juce::StringArray& problems, bool late = false);

    AutosamplerProfileTarget& target;
    juce::var kept;
    // Bumped by every apply: a deferred step of an earlier load gives up.
    int applyGeneration = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
