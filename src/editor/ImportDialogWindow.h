#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window of the editor's dialogs: asynchronous and modal, dark unless
// told otherwise, centred on `centreAround`, closed by Escape, fixed size,
// owning its content. Returns at once.
juce::DialogWindow* launchImportDialogWindow (std::unique_ptr<juce::Component> content, const juce::String& title,
                                              juce::Component* centreAround,
                                              juce::Colour background = juce::Colour (0xff1b1b1d));

// The look shared by the import dialogs: labels, grey buttons and the dark
// rounded panel they sit on.
void styleImportDialogLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::uint32 colour,
                             juce::Justification justification);
void styleImportDialogButton (juce::TextButton& button, const juce::String& text);
void paintImportDialogPanel (juce::Graphics& g, const juce::Component& dialog);

// The end of an import dialog's choice: the enclosing window leaves its modal
// state (deleting `dialog` with it), then the choice is posted to `callback`,
// unless the message loop is going away. Only the first choice counts
// (`choiceMade` remembers it): a second click before the window has gone must
// not start a second import.
template <typename Selection>
void endImportDialogWithChoice (juce::Component& dialog, bool& choiceMade, std::function<void (Selection)> callback,
                                Selection selection)
{
    if (choiceMade)
        return;
    choiceMade = true;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const bool canPost = mm != nullptr && ! mm->hasStopMessageBeenSent();
    if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
    if (callback != nullptr && canPost)
        juce::MessageManager::callAsync ([callback = std::move (callback), selection] { callback (selection); });
}
