// The editor's side of SoundFont 2 import: the route inside importFiles, the
// preset chooser and its answer.
#include "editor/MainComponent.h"

#include "editor/SfzArticulationDialog.h"
#include "import/SoundFont2ImportRoute.h"

// Returns true only when the samples were imported into collected. False means the run is over: it
// was refused, or a preset question is now open whose answer starts a new import.
bool MainComponent::runSoundFont2ImportRoute (const juce::Array<juce::File>& sf2Files, const juce::Array<juce::File>& files,
                                              std::vector<SampleModel>& collected, juce::String& importErrorText)
{
    Sf2PendingChoice pending { pendingSf2Path, pendingSf2PresetIndex };
    // A choice for a file this import does not hold is forgotten.
    if (! pending.path.isEmpty() && std::none_of (sf2Files.begin(), sf2Files.end(), [&] (const juce::File& f) { return pending.names (f); }))
        pending.clear();

    const auto result = importSoundFont2Files (sf2Files, pending, collected, importErrorText);
    // The route works on a local copy and may change it, so the result is written back whatever
    // the outcome.
    pendingSf2Path = pending.path;
    pendingSf2PresetIndex = pending.presetIndex;

    if (result.outcome == Sf2RouteResult::Outcome::imported)
        return true;

    endImportPreparing();
    if (result.outcome == Sf2RouteResult::Outcome::refused)
    {
        reportImportRefusal (result.statusText);
        return false;
    }

    const auto soundFont = result.file;
    // Kept for the callback, which checks the chosen row against it after the result is gone.
    const auto optionCount = (int) result.options.size();
    auto onChoice = [safe = juce::WeakReference<MainComponent> (this), soundFont, optionCount, files] (SfzArticulationSelection selection)
    {
        if (auto* editor = safe.get())
            editor->onSf2PresetChosen (soundFont, selection.index, optionCount, files);
    };
    launchSfzArticulationDialog (std::make_unique<SfzArticulationDialogComponent> (sf2ChooserTitle, sf2ChooserMessage, "SF2",
                                                                                   soundFont.getFileName(), result.options,
                                                                                   "zones", std::move (onChoice)),
                                 "SF2 import", this);
    return false;
}

void MainComponent::onSf2PresetChosen (const juce::File& soundFont, int row, int optionCount, const juce::Array<juce::File>& files)
{
    // A row outside the list counts as cancelling: with 3 options, 0 to 2 are accepted, while -1
    // or 3 clears the pending choice.
    if (row < 0 || row >= optionCount)
    {
        pendingSf2Path = {};
        pendingSf2PresetIndex = -1;
        statusLabel.setText ("SF2 import cancelled.", juce::dontSendNotification);
        return;
    }
    pendingSf2Path = soundFont.getFullPathName();
    pendingSf2PresetIndex = row;
    // The import is run again from a later message, after this callback has returned. It finds the
    // file and preset stored above and can go on without asking.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<MainComponent> (this), files]
    {
        if (auto* editor = safe.get())
            editor->importFiles (files);
    });
}
