/*
 * Builds the scan row, which turns clicks into scan queue calls, host flag changes and an edited
 * list of search folders. Button clicks go straight to the queue; box clicks pass through
 * boxClicked, which keeps a group from being emptied, writes the flags and saves them. Every
 * change of the path text goes through pathsTextChanged, which updates the queue and tells the
 * owner when the field needs another height. In the other direction, refresh copies the scanner's
 * texts and state into the labels, buttons and boxes. The queue, scanner and flags are held by
 * reference and must outlive the row.
 */
#include "autosampler/panel/PluginScanRow.h"

#include "autosampler/pluginknowledge/PluginSearchFolders.h"

namespace
{
const char* const pluginScanQuestion =
    "How should Brindlex scan for plugins?\n\nOne sandbox pass classifies each bundle as instrument and/or effect (like "
    "Logic/Ableton). Use the Instruments and FX checkboxes in the scan row to choose what is kept (both on by "
    "default).\n\nIncremental Scan - only new or modified plugins. Fast when you just added a few plugins.\n\nFull "
    "Rescan - every installed plugin again. Slower; needed for sub-instruments inside one bundle (for example Repro-1 "
    "and Repro-5).";
} // namespace

void askPluginScanKind (std::function<void (int)> answer)
{
    // The button order fixes the answers: the first gives 1, the second 2 and the last of three 0.
    // Reordering them changes what callers receive.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle ("Plugin Scan")
                                      .withMessage (pluginScanQuestion)
                                      .withButton ("Incremental Scan")
                                      .withButton ("Full Rescan")
                                      .withButton ("Cancel"),
                                  std::move (answer));
}

PluginScanRow::PluginScanRow (PluginScanQueue& q, PluginScanner& s, PluginHostFlags& f, std::function<void()> save)
    : queue (q), scanner (s), flags (f), saveHostFlags (std::move (save))
{
    for (auto* b : { &scanButton, &retryButton, &skipButton, &addFolderButton, &useDefaultsButton, &quarantineSelectedButton,
                     &showQuarantineButton, &clearQuarantineButton })
        addAndMakeVisible (b);
    for (auto* b : { &vst3Box, &auBox, &clapBox, &vst2Box, &instrumentsBox, &fxBox })
        addAndMakeVisible (b);
    // Audio Units do not exist on this system: the box is kept but never shown.
    auBox.setVisible (false);
    scanButton.onClick = [this] { queue.scanPlugins(); };
    retryButton.onClick = [this] { queue.retryQuarantinedPlugins(); };
    skipButton.onClick = [this] { queue.skipCurrentScanItem(); };
    addFolderButton.onClick = [this] { addPluginSearchFolder(); };
    useDefaultsButton.onClick = [this] { resetPluginScanPaths(); };
    // The lists name the boxes of which one must stay on: the three formats together, and the two
    // kinds together. VST2 stands alone, so it can be turned off freely.
    vst3Box.onClick = [this] { boxClicked (vst3Box, { &vst3Box, &auBox, &clapBox }); };
    auBox.onClick = [this] { boxClicked (auBox, { &vst3Box, &auBox, &clapBox }); };
    clapBox.onClick = [this] { boxClicked (clapBox, { &vst3Box, &auBox, &clapBox }); };
    vst2Box.onClick = [this] { boxClicked (vst2Box, { &vst2Box }); };
    instrumentsBox.onClick = [this] { boxClicked (instrumentsBox, { &instrumentsBox, &fxBox }); };
    fxBox.onClick = [this] { boxClicked (fxBox, { &instrumentsBox, &fxBox }); };

    scanPathsEditor.setMultiLine (true, true);
    scanPathsEditor.setReturnKeyStartsNewLine (true);
    scanPathsEditor.setTextToShowWhenEmpty (pluginScanPathHint(), juce::Colour (0xff9a9aa0));
    scanPathsEditor.onTextChange = [this] { pathsTextChanged(); };
    addAndMakeVisible (scanPathsEditor);
    addAndMakeVisible (progressLabel);
    addAndMakeVisible (statusLabel);
    // Laid out at no width the paths would wrap after every character, each
    // wrap measured again; the panel's layout gives the field its real size.
    scanPathsEditor.setSize (480, 72);
    // Gives the queue its first path text, so a scan started before any edit has folders to
    // search. The owner's callbacks are still empty at this point; it reads pathLinesShown() for
    // the first layout.
    resetPluginScanPaths();
    showFlags();
    refresh();
}

// A folder chooser may answer after the row is gone; its callback tests this flag first.
PluginScanRow::~PluginScanRow()
{
    *alive = false;
}

void PluginScanRow::showFlags()
{
    // Set silently, because a notification would count as a click and run boxClicked, storing and
    // saving flags while they are still being shown.
    vst3Box.setToggleState (flags.scanPluginFilterVst3, juce::dontSendNotification);
    auBox.setToggleState (flags.scanPluginFilterAu, juce::dontSendNotification);
    clapBox.setToggleState (flags.scanPluginFilterClap, juce::dontSendNotification);
    vst2Box.setToggleState (flags.scanPluginFilterVst2, juce::dontSendNotification);
    instrumentsBox.setToggleState (flags.scanIncludeInstruments, juce::dontSendNotification);
    fxBox.setToggleState (flags.scanIncludeFx, juce::dontSendNotification);
}

// Writes all six flags, the hidden AU box's too. That box was set from its flag by showFlags, so
// the stored AU value survives a click on another box.
void PluginScanRow::storeFlags()
{
    flags.scanPluginFilterVst3 = vst3Box.getToggleState();
    flags.scanPluginFilterAu = auBox.getToggleState();
    flags.scanPluginFilterClap = clapBox.getToggleState();
    flags.scanPluginFilterVst2 = vst2Box.getToggleState();
    flags.scanIncludeInstruments = instrumentsBox.getToggleState();
    flags.scanIncludeFx = fxBox.getToggleState();
}

void PluginScanRow::boxClicked (juce::ToggleButton& clicked, std::initializer_list<juce::ToggleButton*> group)
{
    // The clicked box has already flipped when this runs. With only VST3 on, clicking it leaves no
    // visible format on, so it is turned back on; with CLAP also on, VST3 stays off.
    bool anyOn = false;
    for (auto* box : group)
        // A hidden box counts for nothing.
        anyOn = anyOn || (box->isVisible() && box->getToggleState());
    if (! anyOn && group.size() > 1)
        clicked.setToggleState (true, juce::dontSendNotification);
    storeFlags();
    if (saveHostFlags)
        saveHostFlags();
}

// Pulls the state instead of receiving it, so it has to be called after each scanner change that
// should be seen. Starting a scan, retrying and quarantining a selection are blocked while a scan
// runs.
void PluginScanRow::refresh()
{
    statusLabel.setText (scanner.statusText, juce::dontSendNotification);
    progressLabel.setText (scanner.progressText, juce::dontSendNotification);
    skipButton.setVisible (scanner.skipVisible);
    skipButton.setEnabled (scanner.skipEnabled);
    scanButton.setEnabled (! scanner.isScanning());
    retryButton.setEnabled (! scanner.isScanning());
    quarantineSelectedButton.setEnabled (! scanner.isScanning());
    // The queue's end may have changed the boxes (both kinds turned on).
    showFlags();
    if (onProgressShown)
        onProgressShown (scanner.progressText);
}

void PluginScanRow::resetPluginScanPaths()
{
    // A silent setText does not fire onTextChange, hence the direct call below.
    scanPathsEditor.setText (defaultPluginScanPathText(), juce::dontSendNotification);
    pathsTextChanged();
}

int PluginScanRow::pathLinesShown() const
{
    return lastPathLines;
}

void PluginScanRow::pathsTextChanged()
{
    // Handed over before the early return, so an edit that keeps the number of lines still reaches
    // the queue.
    queue.searchPathText = scanPathsEditor.getText();
    int entries = 0;
    for (const auto& line : juce::StringArray::fromLines (queue.searchPathText))
        entries += line.trim().isNotEmpty() ? 1 : 0;
    // Blank lines do not count. An empty field gives 2, three folders with a blank line between
    // them give 3, and nine folders give 6.
    const int lines = juce::jlimit (2, maxPathLinesShown, entries);
    if (lines == lastPathLines)
        return;
    // Updated before the callback, so an owner that lays out from pathLinesShown() gets the new
    // number.
    lastPathLines = lines;
    if (onPathLinesChanged)
        onPathLinesChanged();
}

void PluginScanRow::addPluginSearchFolder()
{
    std::weak_ptr<bool> weak = alive;
    // Shared by the replaceable chooser and JUCE's own, so both follow the same path from the
    // answer to the queue.
    auto apply = [this, weak] (const juce::File& chosen)
    {
        if (const auto owner = weak.lock(); owner == nullptr || ! *owner)
            return;
        const auto text = addPluginSearchFolderToText (scanPathsEditor.getText(), chosen);
        // An unchanged text ends here, which leaves the editor's caret and undo history alone.
        if (text == scanPathsEditor.getText())
            return;
        scanPathsEditor.setText (text, juce::dontSendNotification);
        pathsTextChanged();
    };
    if (chooseFolder)
    {
        chooseFolder (apply);
        return;
    }
    // Kept as a member because the chooser must live until its asynchronous answer; a local one
    // would be destroyed on return and its dialog with it.
    pluginFolderChooser = std::make_unique<juce::FileChooser> ("Choose plugin folder",
                                                               juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*", true);
    pluginFolderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                      [apply] (const juce::FileChooser& chooser) { apply (chooser.getResult()); });
}

// A text editor keeps the colour each piece of text was inserted with: the
// paths set before the row had a parent, or before a theme switch, would
// otherwise keep the old theme's text colour on the new background. The
// colour is not pinned on the field, so text typed later follows the theme too.
void PluginScanRow::followThemeTextColour()
{
    scanPathsEditor.applyColourToAllText (scanPathsEditor.findColour (juce::TextEditor::textColourId), false);
}

void PluginScanRow::lookAndFeelChanged()
{
    followThemeTextColour();
}

void PluginScanRow::parentHierarchyChanged()
{
    // Colours are looked up through the parents, so a new parent can change the result of
    // findColour.
    followThemeTextColour();
}

void PluginScanRow::resized()
{
    auto area = getLocalBounds();
    auto buttons = area.removeFromTop (28);
    // The last buttons shrink when space runs out: at a width of 600 the first four take 520 and
    // the fifth gets the remaining 80. A hidden Skip keeps its slot, so the others do not jump.
    for (auto* b : { &scanButton, &retryButton, &skipButton, &addFolderButton, &useDefaultsButton })
        b->setBounds (buttons.removeFromLeft (juce::jmin (130, buttons.getWidth())).reduced (2));
    // The strip is taken even when the panel shows these buttons elsewhere, so the rows below keep
    // their place.
    auto quarantineButtons = area.removeFromTop (28);
    for (auto* b : { &quarantineSelectedButton, &showQuarantineButton, &clearQuarantineButton })
        if (b->getParentComponent() == this) // a button the panel shows elsewhere keeps its place there
            b->setBounds (quarantineButtons.removeFromLeft (juce::jmin (150, quarantineButtons.getWidth())).reduced (2));
    auto boxes = area.removeFromTop (26);
    for (auto* b : { &vst3Box, &clapBox, &vst2Box, &instrumentsBox, &fxBox })
        b->setBounds (boxes.removeFromLeft (juce::jmin (100, boxes.getWidth())).reduced (2));
    auBox.setBounds ({});
    // Taken from the bottom, the status line ends up lowest with the progress above it, and the
    // path field gets the rest. At the preferred height of 250, the strips leave 124, so the field
    // is 120 high after its margin.
    statusLabel.setBounds (area.removeFromBottom (22));
    progressLabel.setBounds (area.removeFromBottom (22));
    scanPathsEditor.setBounds (area.reduced (2));
}
