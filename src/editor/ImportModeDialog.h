#pragma once

#include "import/ImportSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small dialog that asks how the loops of newly read audio files are
// treated: keep the file loops, search new ones with Flux, X-ray or Helix, or
// import one-shots, optionally cutting quiet lead-in first.
//
// A choosing button ends the dialog: the window leaves its modal state (and is
// deleted with this component) and the selection reaches onChoice later, on
// the message thread. Closing the window without a choice never calls
// onChoice; onDismissed tells the owner instead, so it can give up the import.
class ImportModeDialogComponent : public juce::Component
{
public:
    using ChoiceCallback = std::function<void (ImportDialogSelection)>;

    ImportModeDialogComponent (bool loopMetadataFound, int leadingSilenceFileCount, ChoiceCallback onChoice);
    ~ImportModeDialogComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The only way a selection leaves the dialog.
    void finish (ImportDialogSelection selection);

    // Called (posted) when the component goes without a choice having been made.
    std::function<void()> onDismissed;

    const bool loopMetadataFound;
    const int leadingSilenceFileCount;
    bool algorithmsExpanded = false;

    juce::Label titleLabel, descriptionLabel;
    juce::TextButton keepExistingButton, findNewLoopButton, oneShotButton, cancelButton;
    juce::Label algorithmsLabel, algorithmsHelpLabel;
    juce::TextButton fluxButton, xrayButton, helixButton;
    juce::ToggleButton removeSilenceToggle;

    static constexpr int dialogWidth = 740;
    static constexpr int foldedHeight = 242;
    static constexpr int unfoldedHeight = 476;

private:
    void toggleAlgorithms();
    void choose (ImportModeButton button);
    juce::DialogWindow* enclosingDialogWindow() const;

    ChoiceCallback onChoice;
    bool choiceMade = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportModeDialogComponent)
};

// Opens the dialog in its own asynchronous modal window centred on `centreAround`
// and returns at once. The window owns the component.
juce::DialogWindow* launchImportModeDialog (std::unique_ptr<ImportModeDialogComponent> content,
                                            juce::Component* centreAround);
