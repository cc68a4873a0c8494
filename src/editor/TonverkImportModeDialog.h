#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The answer of the Tonverk import dialog.
struct TonverkImportSelection
{
    int mode = -1;      // below 0 cancelled, 0 Loop, anything else One Shot
    int algorithm = 2;  // 0 Flux, 1 X-ray, 2 Helix
};

// Asks whether the samples of a Tonverk map get new loops (and from which
// algorithm) or stay one-shots. The algorithm buttons only move the
// highlight; Find New Loop, One Shot and Cancel end the dialog, and the
// selection reaches onChoice later, on the message thread. Closing the window
// without a choice never calls onChoice.
class TonverkImportModeDialogComponent : public juce::Component
{
public:
    using ChoiceCallback = std::function<void (TonverkImportSelection)>;

    TonverkImportModeDialogComponent (ChoiceCallback onChoice, bool sliceMode);

    void paint (juce::Graphics&) override;
    void resized() override;

    void finish (TonverkImportSelection selection);

    // The window title for the map's kind.
    static juce::String windowTitle (bool sliceMode);

    const bool sliceMode;
    int selectedAlgorithm = 2;

    juce::Label titleLabel, descriptionLabel;
    juce::TextButton findNewLoopButton, oneShotButton, cancelButton, fluxButton, xrayButton, helixButton;

    static constexpr int dialogWidth = 700;
    static constexpr int dialogHeight = 260;

private:
    void selectAlgorithm (int algorithm);

    ChoiceCallback onChoice;
    bool choiceMade = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonverkImportModeDialogComponent)
};

// Opens the dialog in its own asynchronous modal window centred on
// `centreAround` and returns at once. The window owns the component.
juce::DialogWindow* launchTonverkImportModeDialog (std::unique_ptr<TonverkImportModeDialogComponent> content,
                                                   juce::Component* centreAround);
