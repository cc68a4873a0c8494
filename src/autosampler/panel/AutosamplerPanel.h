#pragma once

#include "model/SampleModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace juce
{
class AudioDeviceManager;
}

// The inline autosampler panel as the editor sees it. The editor shows it in
// place of the sample cards, hands it the loop choice and preview volumes,
// and takes the loop choice back when the panel closes; the panel reports
// through the callbacks below.
class AutosamplerPanel : public juce::Component
{
public:
    ~AutosamplerPanel() override = default;

    // Where a plug-in editor window of the given size goes (screen position).
    std::function<std::optional<juce::Point<int>> (int width, int height)> getPluginWindowPosition;
    // The panel's own Easy (true) and Expert (false) buttons.
    std::function<void (bool easy)> onEasyModeChanged;
    std::function<void()> onMinimumHeightChanged;
    // The panel's back action.
    std::function<void()> onCloseRequested;
    std::function<void()> onOpenPreferences;
    std::function<void()> onAutosamplingStarted;
    // The panel's monitor volume set the editor's hardware monitor gain
    // (the one handed over with setPreviewGains) to this.
    std::function<void (float gain)> onMonitorGainChanged;
    // A capture run ended with samples: the samples (moved), whether at least
    // one of them loops, and the panel's loop algorithm ("flux", "xray", "helix").
    std::function<void (std::vector<SampleModel>, bool, juce::String)> onAutosamplingComplete;
    // Called just before every onAutosamplingComplete: what the run says
    // beyond its samples (a note refused or left out), for the editor to
    // show once its loop analysis has told its own result; empty: nothing.
    std::function<void (const juce::String& sentence)> onAutosamplingRunReport;

    // Loop (true) or One Shot capture; setting it restyles the panel's buttons
    // and refreshes its algorithm, sustain and summary controls.
    virtual void setCaptureLoopMode (bool loop) = 0;
    virtual bool isCaptureLoopMode() const = 0;

    // The loop algorithm by name ("flux", "xray", "helix") and back as the
    // panel's choice id: 1 Flux, 2 X-ray, anything else Helix.
    virtual void setLoopFindAlgorithmFromName (const juce::String& name) = 0;
    virtual int getLoopAlgorithmChoiceId() const = 0;

    // The Helix blend preset; the panel may hold values outside 1..4.
    virtual void setHelixBlendPreset (int preset) = 0;
    virtual int getHelixBlendPreset() const = 0;

    virtual void setEasyWorkflowMode (bool easy) = 0;
    virtual bool isEasyWorkflowMode() const { return false; }
    // The "Zone Smoothing" switch.
    virtual bool isZoneSmoothingEnabled() const { return false; }
    // Before a finished run enters the editor: releases a held key and the
    // capture mark, sends all-notes-off to the isolated plug-in host and the
    // hardware synthesizer, empties the pending plug-in MIDI, resets the
    // plug-ins and detaches the preview audio.
    virtual void silenceForAutosampleImport() {}
    virtual void updateLoopAlgorithmButtons() = 0;
    virtual void updateSustainAndTailControls() = 0;
    virtual void updateCaptureSummary() = 0;

    // The editor's two preview volumes, read by the panel's audio thread
    // while the message thread changes them; the editor outlives the panel.
    virtual void setPreviewGains (std::atomic<float>* editorPreviewGain, std::atomic<float>* hardwareLivePreviewGain) = 0;
    // The editor's output device, which the panel's preview output follows.
    virtual void setEditorDeviceManager (juce::AudioDeviceManager*) {}
    // A line for the diagnostics log the panel keeps.
    virtual void appendToDiagnosticsLog (const juce::String&) {}
    // The editor's sentence for the output it could not open (empty: it
    // opened one, or is still trying).
    std::function<juce::String()> describeEditorOutputProblem;
    virtual void setUiScale (float scale) = 0;
    virtual void applyThemeColours() = 0;
    virtual void resetStartButton() = 0;
    // The set the panel opens over: a single autosampled note becomes the
    // panel's note to capture again.
    virtual void adoptSingleAutosampledNote (const std::vector<SampleModel>& samples) = 0;
    // Opens or attaches the panel's preview audio when it is shown.
    virtual void attachPreviewAudio() = 0;

    // Live play while the panel is open: notes from the computer keyboard or
    // MIDI go to the panel's source; true when the panel played it.
    virtual bool handleLiveNote (int note, float velocity, bool noteOn) = 0;
    // True while the panel routes its source's audio back into live play.
    virtual bool isLoopBackActive() const = 0;

    // The panel's content height below which its controls overlap.
    virtual int getMinimumContentHeight() const = 0;

    // Read by the MIDI input thread (handleLiveNote is called there too) and
    // the MIDI route text: the source is a hardware synthesizer, and its MIDI
    // output is a loop-back port whose notes come back in through an input.
    virtual bool usesHardwareSource() const { return false; }
    virtual bool sendsToLoopBackMidiPort() const { return false; }

    // The panel's half of a profile: its object for the file, and a loaded
    // object to restore. The object names plug-ins and holds their state, so
    // it is untrusted input.
    // An undefined var: no object in the file.
    virtual juce::var writeProfileState() const { return {}; }
    virtual void applyProfileState (const juce::var&) {}
    // What a profile load could not bring back (a plug-in, a state), told
    // during the load or later, once a source switch it waited for has run
    // (then empty when nothing was amiss).
    std::function<void (const juce::String& problem)> onProfileProblem;
    // The editor's word on a file the user saved or loaded while the panel
    // is shown, which hides the editor's status line.
    virtual void showFileResult (const juce::String&) {}
    // The user chose Loop (true) or One Shot on the panel: the editor's
    // Loop / One Shot follows, so a profile holds one mode for both.
    std::function<void (bool loop)> onCaptureLoopModeChanged;
};

// Shown until the real autosampler panel exists: a notice and a Back button.
class AutosamplerPlaceholderPanel : public AutosamplerPanel
{
public:
    AutosamplerPlaceholderPanel();

    void setCaptureLoopMode (bool loop) override { captureLoop = loop; }
    bool isCaptureLoopMode() const override { return captureLoop; }
    void setLoopFindAlgorithmFromName (const juce::String& name) override;
    int getLoopAlgorithmChoiceId() const override { return algorithmChoiceId; }
    void setHelixBlendPreset (int preset) override { blendPreset = preset; }
    int getHelixBlendPreset() const override { return blendPreset; }
    void setEasyWorkflowMode (bool easy) override { easyWorkflow = easy; }
    bool isEasyWorkflowMode() const override { return easyWorkflow; }
    void updateLoopAlgorithmButtons() override {}
    void updateSustainAndTailControls() override {}
    void updateCaptureSummary() override {}
    void setPreviewGains (std::atomic<float>*, std::atomic<float>*) override {}
    void setUiScale (float) override {}
    void applyThemeColours() override;
    void resetStartButton() override {}
    void adoptSingleAutosampledNote (const std::vector<SampleModel>&) override {}
    void attachPreviewAudio() override {}
    bool handleLiveNote (int, float, bool) override { return false; }
    bool isLoopBackActive() const override { return false; }
    int getMinimumContentHeight() const override { return 160; }
    // Keeps the last loaded object as it was and writes it back unread.
    juce::var writeProfileState() const override { return keptProfileState; }
    void applyProfileState (const juce::var& state) override { keptProfileState = state; }

    void resized() override;

    juce::Label notice;
    juce::TextButton backButton { "Back" };

private:
    bool captureLoop = true;
    int algorithmChoiceId = 3;
    int blendPreset = 3;
    bool easyWorkflow = true;
    juce::var keptProfileState;
};
