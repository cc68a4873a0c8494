/*
 * Lists quarantined entries supplied by a callback and hands the selected one's path to the retry
 * or restore callback. The content keeps its own trimmed copy of the entries, and the list box
 * reads its rows from that copy. A selection change or a reload recomputes whether the buttons are
 * enabled. The window owns the content and reports its closing through a separate callback.
 */
#include "autosampler/panel/QuarantineWindow.h"
#include "looks/ComponentColours.h"

namespace
{
// "a.vst3 | timed out" gives "a.vst3"; an entry without the separator is returned whole.
juce::String pathOf (const juce::String& entry)
{
    return entry.upToFirstOccurrenceOf (" | ", false, false).trim();
}
} // namespace

QuarantineListContent::QuarantineListContent (Callbacks c) : callbacks (std::move (c))
{
    list.setModel (this);
    list.setRowHeight (24);
    for (auto* child : std::initializer_list<juce::Component*> { &list, &retryButton, &restoreButton, &hint })
        addAndMakeVisible (child);
    // A retry leaves the list as it is and its result is ignored here, whereas a restore that
    // returns true reloads the entries.
    retryButton.onClick = [this]
    {
        const auto path = selectedPath();
        if (path.isNotEmpty() && callbacks.retry)
            callbacks.retry (path);
    };
    restoreButton.onClick = [this]
    {
        const auto path = selectedPath();
        if (path.isNotEmpty() && callbacks.restore && callbacks.restore (path))
            reloadEntries();
    };
    hint.setText (instructionsText, juce::dontSendNotification);
    setColourOf (hint, juce::Label::textColourId, juce::Colour (0xffc8c8ce));
    hint.setJustificationType (juce::Justification::centredLeft);
    reloadEntries();
}

QuarantineListContent::~QuarantineListContent()
{
    // The list is destroyed after this body has run, so it must no longer reach a model whose
    // overrides are going away.
    list.setModel (nullptr);
}

void QuarantineListContent::reloadEntries()
{
    entries.clear();
    if (callbacks.entries)
        for (const auto& entry : callbacks.entries())
            if (entry.trim().isNotEmpty())
                entries.add (entry.trim());
    // The list asks for the row count again here, so the entries must be filled before this call.
    // The selection is kept by row index, not by text: if B is selected in A, B, C and B goes, the
    // same row now means C.
    list.updateContent();
    if (entries.isEmpty())
        list.deselectAllRows();
    else if (const auto row = list.getSelectedRow(); row < 0 || row >= entries.size())
        list.selectRow (0);
    // Called directly because the text under an unchanged row index may differ, which need not
    // trigger a selection callback.
    updateSelectionButtons();
    repaint();
}

juce::String QuarantineListContent::selectedPath() const
{
    const auto row = list.getSelectedRow();
    return row >= 0 && row < entries.size() ? pathOf (entries[row]) : juce::String();
}

void QuarantineListContent::showResult (const juce::String& text)
{
    const auto shown = text.isEmpty() ? juce::String (instructionsText) : text;
    if (hint.getText() != shown)
        hint.setText (shown, juce::dontSendNotification);
}

void QuarantineListContent::updateSelectionButtons()
{
    const bool enabled = selectedPath().isNotEmpty();
    retryButton.setEnabled (enabled);
    restoreButton.setEnabled (enabled);
}

void QuarantineListContent::resized()
{
    // Each jmin takes its share from what is left, so a small window shrinks parts to zero and
    // never to a negative size. At 980 by 520, w is 960 and h is 500: the hint takes 20, the gap 8
    // and the buttons 32 from y = 478; the list runs from 38 to 470, 8 pixels above them.
    const int w = juce::jmax (0, getWidth() - 20), h = juce::jmax (0, getHeight() - 20);
    const int h1 = juce::jmin (h, 20);
    hint.setBounds (10, 10, w, h1);
    const int g1 = juce::jmin (h - h1, 8);
    const int rest = h - h1 - g1;
    const int hb = juce::jmin (rest, 32);
    const int buttonsTop = 10 + h - hb;
    const int wr = juce::jmin (w, 144);
    const int g2 = juce::jmin (w - wr, 8);
    retryButton.setBounds (10, buttonsTop, wr, hb);
    restoreButton.setBounds (10 + wr + g2, buttonsTop, juce::jmin (w - wr - g2, 160), hb);
    list.setBounds (10, 10 + h1 + g1, w, rest - hb - juce::jmin (rest - hb, 8));
}

int QuarantineListContent::getNumRows()
{
    return entries.size();
}

void QuarantineListContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour (juce::Colour (0xff2e4e72));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) (width - 2), (float) (height - 2), 4.0f);
    }
    if (row >= 0 && row < entries.size())
    {
        g.setColour (juce::Colour (0xfff0f0f2));
        g.drawText (entries[row], 8, 0, juce::jmax (0, width - 16), juce::jmax (0, height), juce::Justification::centredLeft, true);
    }
}

void QuarantineListContent::selectedRowsChanged (int)
{
    updateSelectionButtons();
}

QuarantineWindow::QuarantineWindow (QuarantineListContent::Callbacks callbacks, std::function<void()> close)
    : juce::DocumentWindow ("Quarantine", juce::Colour (0xff2a2a2e), juce::DocumentWindow::closeButton), onClose (std::move (close))
{
    // The window deletes the content; false means it does not follow the content's size, which
    // centreWithSize sets below.
    setContentOwned (new QuarantineListContent (std::move (callbacks)), false);
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setResizable (true, true);
    setResizeLimits (520, 320, 2200, 1600);
    centreWithSize (980, 520);
}

QuarantineWindow::~QuarantineWindow() = default;

void QuarantineWindow::closeButtonPressed()
{
    // Hidden first, because no member may be touched once the callback has run.
    setVisible (false);
    // The owner deletes this window from the callback: call a copy.
    if (auto close = onClose)
        close();
}

QuarantineListContent* QuarantineWindow::getListContent() const
{
    return dynamic_cast<QuarantineListContent*> (getContentComponent());
}
