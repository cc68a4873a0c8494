#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window of the editor's dialogs: asynchronous and modal, dark unless
// told otherwise, centred on `centreAround`, closed by Escape, fixed size,
// owning its content. Returns at once.
juce::DialogWindow* launchImportDialogWindow (std::unique_ptr<juce::Component> content, const juce::String& title,
                                              juce::Component* centreAround,
                                              juce::Colour background = juce::Colour (0xff1b1b1d));
