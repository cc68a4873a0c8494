#include "editor/ExportProgressOverlay.h"

ExportProgressOverlay::ExportProgressOverlay()
{
    setInterceptsMouseClicks (false, true);
    cancelButton.setTooltip ("Stop the export. Nothing is written to the destination.");
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible (cancelButton);
}

void ExportProgressOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x5a222226));
    auto text = progress != nullptr ? progress->getText() : juce::String();
    if (text.isEmpty())
        text = "Export in progress...";
    paintJobProgressPanel (g, getLookAndFeel(), panel, text, progress != nullptr ? progress->progress.load() : 0.0);
}

void ExportProgressOverlay::resized()
{
    const int w = juce::jmin (120, juce::jmax (0, panel.getWidth() - 32));
    cancelButton.setBounds (panel.getRight() - 16 - w, panel.getY() + 84, w, 26);
}
