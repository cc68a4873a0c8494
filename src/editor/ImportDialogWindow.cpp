#include "editor/ImportDialogWindow.h"

juce::DialogWindow* launchImportDialogWindow (std::unique_ptr<juce::Component> content, const juce::String& title,
                                              juce::Component* centreAround, juce::Colour background)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = background;
    options.content.setOwned (content.release());
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    return options.launchAsync();
}
