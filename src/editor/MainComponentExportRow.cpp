// The export row below the header: the status line and the size estimate badge.
#include "editor/MainComponent.h"

#include "editor/ExportSizeEstimate.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"

#include <cmath>

// Collects the present state of the controls and one card's trim settings, lets
// computeExportSizeEstimate do the sum, and writes the same text and tooltip to both labels.
// Nothing is changed in the samples.
void MainComponent::updateExportSizeEstimate()
{
    ExportEstimateInputs inputs;
    inputs.audioFormatId = exportFormatBox.getSelectedId();
    inputs.tailCutAtLoopEnd = tailModeBox.getSelectedId() == 1;
    inputs.loopOnly = exportLoopOnlyToggle.getToggleState();
    inputs.mono = exportMonoToggle.getToggleState();
    inputs.targetKey = currentExportTargetKey();
    inputs.focusedIndex = focusedIndex;

    auto* card = sampleCardAt (focusedIndex);
    // Without a focused card the first one supplies the trim settings. With no card at all,
    // focusedCardTrim stays unset.
    if (card == nullptr)
        card = sampleCardAt (0);
    if (card != nullptr && card->sample != nullptr)
    {
        const auto& s = *card->sample;
        ExportBatchTrimContext trim;
        trim.startBatch = card->startBatchAllButton.getToggleState();
        trim.endBatch = card->endBatchAllButton.getToggleState();
        trim.startCut = s.trimStartPreview;
        trim.endCut = s.trimEndPreview;
        trim.startFade = s.trimStartUseFade;
        trim.endFade = s.trimEndUseFade;
        // The split note is derived from the whole set and must come first, since the layer of the
        // sample depends on it.
        trim.splitNote = keyboardSplitNote (samples);
        trim.layer = sampleLayer (s, trim.splitNote);
        inputs.focusedCardTrim = trim;
    }

    const auto estimate = computeExportSizeEstimate (samples, inputs);
    for (auto* label : { &batchStatsLabel, &exportSizeLabel })
    {
        if (label->getText() != estimate.text)
            label->setText (estimate.text, juce::dontSendNotification);
        if (label->getTooltip() != estimate.tooltip)
            label->setTooltip (estimate.tooltip);
    }
}

// Shares the row between status text and badge. The badge appears only when content is shown and
// samples exist.
void MainComponent::layoutExportRow (juce::Rectangle<int> row, bool contentShown)
{
    exportRowBounds = row;
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    const juce::Font statusFont (14.5f);
    if (statusLabel.getFont() != statusFont)
    {
        statusLabel.setFont (statusFont);
        statusLabel.repaint();
    }

    const int h = row.getHeight();
    // Rows of 16, 22 and 30 pixels give line heights of 14, 18 and 22.
    const int lineHeight = h < 18 ? 14 : h < 26 ? h - 4 : 22;
    const int top = row.getY() + (h - lineHeight) / 2;
    const int width = row.getWidth();

    if (contentShown && ! samples.empty())
    {
        // The estimate must be current before the badge is measured, as its width follows from the
        // text.
        updateExportSizeEstimate();
        batchStatsLabel.setVisible (true);
        const auto border = batchStatsLabel.getBorderSize();
        const int textWidth = (int) std::ceil (batchStatsLabel.getFont().getStringWidthFloat (batchStatsLabel.getText()));
        const int wanted = textWidth + border.getLeft() + border.getRight() + 36;
        // The cap of width - 39 leaves the status label at least one pixel. For a width of 400 and
        // a wanted 152, the status gets 400 - 152 - 38 = 210, and the 38 is made up of margins of
        // 16 and 10 and a gap of 12.
        const int used = juce::jmin (wanted, width < 112 ? 72 : width - 39);
        statusLabel.setBounds (row.getX() + 16, top, juce::jmax (0, width - used - 38), lineHeight);
        batchStatsLabel.setBounds (row.getX() + width - used - 10, top, used, lineHeight);
        batchStatsLabel.toFront (false);
        return;
    }

    batchStatsLabel.setVisible (false);
    batchStatsLabel.setBounds ({});
    statusLabel.setBounds (row.getX() + 16, top, juce::jmax (0, width - 26), lineHeight);
}
