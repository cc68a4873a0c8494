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

void styleImportDialogLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::uint32 colour,
                             juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (justification);
}

void styleImportDialogButton (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4f4f5a));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff60606a));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff4f4f7));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

void paintImportDialogPanel (juce::Graphics& g, const juce::Component& dialog)
{
    g.fillAll (juce::Colour (0xff1b1b1d));
    const float w = (float) juce::jmax (0, dialog.getWidth() - 16);
    const float h = (float) juce::jmax (0, dialog.getHeight() - 16);
    g.setColour (juce::Colour (0xff222226));
    g.fillRoundedRectangle (8.0f, 8.0f, w, h, 10.0f);
    g.setColour (juce::Colour (0xff3a3a3f));
    g.drawRoundedRectangle (8.5f, 8.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);
}
