#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How each note is captured and what a run shows: the sustain, release tail
// and fade, Loop or One Shot with the loop algorithm and Helix blend, the
// capture toggles, the Start button, the progress bar and the status lines.
class CaptureOptionControls
{
public:
    CaptureOptionControls();

    void addTo (juce::Component& panel);

    // 1 Flux, 2 X-ray, 3 Helix.
    void selectLoopAlgorithm (int choiceId);
    int loopAlgorithmChoiceId() const { return loopAlgorithmBox.getSelectedId(); }
    void showLoopMode (bool loop);
    void showHelixBlend (int preset);

    juce::TextButton startAutosamplingButton { "Start Autosampling" };
    // The panel's status line: notices and the capture plan summary.
    juce::Label statusLabel;
    juce::Label inputMeterLabel, pluginPathStatusLabel;
    double captureProgress = 0.0;
    juce::ProgressBar captureProgressBar { captureProgress };

    juce::Label sustainCaption, releaseTailCaption, fadeCaption;
    juce::Slider sustainSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::TextButton shortTailButton { "Short tail" }, trueZeroButton { "True zero" };
    juce::Slider releaseFadeSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };

    juce::TextButton loopButton { "Loop" }, oneShotButton { "One Shot" };
    juce::Label loopDetectionCaption;
    juce::ComboBox loopAlgorithmBox;
    juce::TextButton fluxButton { "Flux" }, xrayButton { "X-ray" }, helixButton { "Helix" };
    juce::Label helixBlendCaption;
    juce::TextButton helixBlendButtons[4] { juce::TextButton ("1"), juce::TextButton ("2"), juce::TextButton ("3"),
                                            juce::TextButton ("4") };

    juce::ToggleButton legacyMidiToggle { "Legacy MIDI (v0.95)" }, extendedGapToggle { "Extended Gap" },
        monoToggle { "Mono" }, zoneSmoothingToggle { "Zone Smoothing" };
};
