#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window of the import dialogs: asynchronous and modal, dark, centred on
// `centreAround`, closed by Escape, fixed size, owning its content. Returns at
// once.
juce::DialogWindow* launchImportDialogWindow (std::unique_ptr<juce::Component> content, const juce::String& title,
                                              juce::Component* centreAround);
