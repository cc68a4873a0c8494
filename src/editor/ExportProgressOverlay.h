#pragma once

#include "editor/EditorJobs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The progress panel of a long job (import or export), centred in the editor:
// spinner, text, bar and percentage. Bounds for an editor of the given size.
juce::Rectangle<int> jobProgressPanelBounds (int editorWidth, int editorHeight);
void paintJobProgressPanel (juce::Graphics&, juce::LookAndFeel&, juce::Rectangle<int> panel, const juce::String& text,
                            double progress);

// The export's overlay over the editor body: the dimmed body, the progress
// panel and a Cancel button inside it. A child of the editor, so the button
// is drawn above the cards and takes clicks; the dimmed area itself passes
// clicks through.
class ExportProgressOverlay : public juce::Component
{
public:
    ExportProgressOverlay();

    std::shared_ptr<JobProgress> progress;
    // The panel in this component's coordinates.
    juce::Rectangle<int> panel;
    juce::TextButton cancelButton { "Cancel Export" };
    std::function<void()> onCancel;

    void paint (juce::Graphics&) override;
    void resized() override;
};
