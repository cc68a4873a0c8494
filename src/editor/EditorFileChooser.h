#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainComponent;

// Shows one of the editor's file choosers and hands the chosen file (empty
// when cancelled) to onChosen on the message thread. The chooser lives in the
// editor member `holder`: a new chooser there replaces the old one, whose
// callback then never runs, and the callback lets go of it before acting.
// The editor's launchFileChooser hook, when set, stands in for the dialog.
void showEditorFileChooser (MainComponent& editor, std::unique_ptr<juce::FileChooser> MainComponent::*holder,
                            const juce::String& title, const juce::File& initialFile, const juce::String& pattern,
                            int browserFlags, std::function<void (const juce::File&)> onChosen);

// The browser of the file dialog now shown by JUCE (the modal one), if any.
juce::FileBrowserComponent* shownFileBrowser();

// Launches chooser, held in the editor member `holder` with the same
// replacement rule, and hands it, finished, to onFinished while the editor
// still exists. For choosers that need more than one result.
void runEditorFileChooser (MainComponent& editor, std::unique_ptr<juce::FileChooser> MainComponent::*holder,
                           std::unique_ptr<juce::FileChooser> chooser, int browserFlags,
                           std::function<void (const juce::FileChooser&)> onFinished);

// Asks an OK / Cancel question through the editor's askToConfirm hook when set
// (tests answer it), else in an alert; the answer arrives on the message
// thread while the editor still exists.
void askYesNo (MainComponent& editor, const juce::String& title, const juce::String& message,
               const juce::String& confirmText, std::function<void (bool)> onAnswer);
