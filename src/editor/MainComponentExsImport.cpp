// The editor's side of EXS import: the articulation check and its chooser, the
// route inside importFiles with its progress, and the failure box.
#include "editor/MainComponent.h"

#include "editor/SfzArticulationDialog.h"
#include "import/ExsImportRoute.h"

namespace
{
// A plain repaint() just marks the area and waits for the message loop to run again. An import
// step that holds the message thread would show nothing until it returned, so this also asks the
// window to paint at once.
void flushRepaintsNow (juce::Component& c)
{
    c.repaint();
    // There is no peer while the component sits in no window; the repaint request then simply
    // stays pending.
    if (auto* peer = c.getPeer())
        peer->performAnyPendingRepaintsNow();
}
} // namespace

// Drops the remembered articulation when an import brings EXS files and the remembered one is not
// among them. With a choice kept for A.exs, importing B.exs clears it and importing a.EXS keeps
// it. An import without EXS files leaves the choice alone.
void MainComponent::forgetStaleExsChoice (const juce::Array<juce::File>& exsFiles)
{
    if (exsFiles.isEmpty() || pendingExsPath.isEmpty())
        return;
    if (std::none_of (exsFiles.begin(), exsFiles.end(),
                      [&] (const juce::File& f) { return f.getFullPathName().equalsIgnoreCase (pendingExsPath); }))
        clearPendingExsChoice();
}

// True means the import may go on at once. False covers a refusal and an opened chooser alike, so
// the caller just stops; after a choice, onExsArticulationChosen starts importFiles again with the
// whole file list, not just the EXS files.
bool MainComponent::runExsArticulationCheck (const juce::Array<juce::File>& exsFiles, const juce::Array<juce::File>& files)
{
    const ExsPendingChoice pending { pendingExsPath, pendingExsArticulation, pendingExsGroups };
    const auto check = checkExsArticulations (exsFiles, pending);
    switch (check.outcome)
    {
        case ExsChoiceCheck::Outcome::proceed:
            return true;
        case ExsChoiceCheck::Outcome::refused:
            reportImportRefusal (check.statusText);
            repaint();
            return false;
        case ExsChoiceCheck::Outcome::needsChoice:
            break;
    }

    // The dialog answers after this method has returned, so the check and the files are captured
    // by value and the editor through a weak reference.
    auto onChoice = [safe = juce::WeakReference<MainComponent> (this), check, files] (SfzArticulationSelection selection)
    {
        if (auto* editor = safe.get())
            editor->onExsArticulationChosen (check, selection.index, files);
    };
    launchSfzArticulationDialog (std::make_unique<SfzArticulationDialogComponent> (
                                     exsChooserTitle, exsChooserMessage, "EXS", check.file.getFileName(), check.options,
                                     "zones", std::move (onChoice)),
                                 "EXS-Import", this);
    return false;
}

void MainComponent::onExsArticulationChosen (const ExsChoiceCheck& check, int row, const juce::Array<juce::File>& files)
{
    // Any row outside the options counts as a cancel: with three options, rows 0 to 2 go on and -1
    // ends here.
    if (row < 0 || row >= (int) check.options.size())
    {
        clearPendingExsChoice();
        statusLabel.setText ("EXS import cancelled.", juce::dontSendNotification);
        return;
    }

    // The choice must be stored before the import is posted, because the second pass through
    // importFiles reads it back from these members. Posting lets the dialog's callback return
    // first.
    const auto choice = check.answer (row);
    pendingExsPath = choice.path;
    pendingExsArticulation = choice.articulation;
    pendingExsGroups = choice.groups;
    juce::MessageManager::callAsync ([safe = juce::WeakReference<MainComponent> (this), files]
    {
        if (auto* editor = safe.get())
            editor->importFiles (files);
    });
}

void MainComponent::clearPendingExsChoice()
{
    pendingExsPath = {};
    pendingExsArticulation = {};
    pendingExsGroups.clear(); // releases its storage
}

int MainComponent::runExsImportRoute (const juce::Array<juce::File>& exsFiles, std::vector<SampleModel>& collected,
                                      juce::String& importErrorText, juce::String& exsErrorText)
{
    statusLabel.setText (exsImportStatusText, juce::dontSendNotification);

    // The callbacks paint synchronously, so each step shows while the import still holds the
    // message thread. The progress component must exist before show is called.
    ExsRouteProgress progress;
    progress.show = [this] (double value, const juce::String& text)
    {
        importPreparingProgress->progress = value;
        importPreparingProgress->setText (text);
        flushRepaintsNow (*this);
    };
    progress.repaintNow = [this] { flushRepaintsNow (*this); };

    // The members travel as one struct, and whatever it holds after the import becomes the pending
    // choice. All three are written back together, so path, articulation and groups keep
    // describing the same file.
    ExsPendingChoice pending { pendingExsPath, pendingExsArticulation, pendingExsGroups };
    const auto result = importExsFiles (exsFiles, pending, collected, importErrorText, progress);
    pendingExsPath = pending.path;
    pendingExsArticulation = pending.articulation;
    pendingExsGroups = pending.groups;

    // Overwritten on each run, also with an empty text, so an older error cannot linger in the
    // caller's string.
    exsErrorText = result.exsErrorText;
    return result.mergedPairs;
}

void MainComponent::showExsImportFailure (const juce::String& exsErrorText)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "EXS import failed", exsErrorText,
                                            "OK", this);
}
