// The Tonverk route of an import: the map is read and named on the message
// thread, then a dialog asks how its samples are looped before they go
// through the autosample import.
#include "editor/MainComponent.h"

#include "editor/TonverkImportModeDialog.h"
#include "import/ImportMemoryCheck.h"
#include "import/TonverkImportRoute.h"

#include <memory>

// Takes a Tonverk map from file to import in two steps, parted by a dialog. The first step
// prepares the samples and parks them, with the instrument name, in the dialog's callback. The
// second receives the user's choice, sets the loop mode and its controls to match, and then hands
// the samples to the autosample import. A failed preparation or lack of memory ends in a reported
// refusal, and no dialog opens.
void MainComponent::runTonverkImportRoute (const juce::File& map, const juce::Array<juce::File>& files)
{
    juce::String error;
    std::optional<TonverkImport> prepared;
    try
    {
        prepared = prepareTonverkImport (map, files, error);
    }
    catch (const std::bad_alloc&)
    {
        reportImportRefusal (importOutOfMemoryText);
        repaint();
        return;
    }
    if (! prepared)
    {
        reportImportRefusal ("Tonverk import failed: " + error);
        repaint();
        return;
    }

    // The samples live with the dialog's handler: closing the window drops them.
    auto shared = std::make_shared<std::vector<SampleModel>> (std::move (prepared->samples));
    // The shared pointer keeps the lambda copyable without copying the samples. The vector is
    // moved out when the callback runs, so it serves one call. If the editor is gone by then, the
    // choice is dropped.
    auto onChosen = [safe = juce::WeakReference<MainComponent> (this), shared,
                     name = prepared->instrumentName] (TonverkImportSelection selection)
    {
        if (auto* editor = safe.get())
            editor->onTonverkImportModeChosen (selection, std::move (*shared), name);
    };
    launchTonverkImportModeDialog (
        std::make_unique<TonverkImportModeDialogComponent> (std::move (onChosen), prepared->usesTrims), this);
}

void MainComponent::onTonverkImportModeChosen (TonverkImportSelection selection, std::vector<SampleModel> newSamples,
                                               const juce::String& instrumentName)
{
    // A negative mode is a cancel. It is tested before any control changes, so the editor stays as
    // it was and the new samples go when this returns.
    if (selection.mode < 0)
    {
        statusLabel.setText ("Tonverk import cancelled.", juce::dontSendNotification);
        return;
    }

    const bool loop = selection.mode == 0;
    selectedLoopAlgorithm = selection.algorithm;
    selectedHelixAssistPercent = 100;
    helixAmountSlider.setValue (100.0, juce::dontSendNotification);
    // No notification is sent by these sliders, so updateCrossfadeControls has to be called by
    // hand afterwards.
    if (selection.algorithm == 2)
        globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);
    updateCrossfadeControls();

    if (instrumentName.isNotEmpty())
        namePrefixEditor.setText (instrumentName, false);

    loopModeEnabled = loop;
    if (autosampler != nullptr)
    {
        autosampler->setCaptureLoopMode (loop);
        autosampler->repaint();
    }
    applyLoopModeToSamples();
    styleToggleButton (loopModeButton, loop);
    styleToggleButton (oneShotModeButton, ! loop);
    loopModeButton.repaint();
    oneShotModeButton.repaint();

    // The count is taken here because newSamples is moved away before the status text needs it.
    const juce::String count ((int) newSamples.size());
    const juce::String algorithmName = selection.algorithm == 0 ? "Flux" : selection.algorithm == 1 ? "X-ray" : "Helix";
    // One shot passes algorithm 2 whatever was selected: mode 1 with algorithm 0 imports with 2,
    // while selectedLoopAlgorithm stays 0.
    importAutosampledSamples (std::move (newSamples), loop, loop ? selection.algorithm : 2, false);
    // Announced once the job runs: starting it writes its own status texts.
    if (isBusy())
        statusLabel.setText (loop ? "Importing " + count + " sample(s) as Loop (" + algorithmName + ")..."
                                  : "Importing " + count + " sample(s) as One Shot...",
                             juce::dontSendNotification);
}
