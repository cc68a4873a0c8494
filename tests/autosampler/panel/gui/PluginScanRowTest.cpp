// The scan row's boxes keep one of each group on and are saved with every
// click, "Add Folder..." and "Use Defaults" rewrite the folder text, and the
// row shows the scanner's texts; "Quarantine Selected" waits for a scan's end.
#include "autosampler/pluginknowledge/ScanTestFixture.h"
#include "autosampler/panel/PluginScanRow.h"

namespace
{
struct RowFixture : ScanFixture
{
    explicit RowFixture (PluginScannerSettings settings = {})
        : scanner (targets, std::move (settings)), queue (scanner, targets, {}),
          row (queue, scanner, flags, [this] { ++saves; savePluginHostFlags (stores.hostFlagsFile, flags, {}); })
    {
        flags.scanPluginFilterAu = false;
        row.showFlags();
        row.setSize (700, row.getPreferredHeight());
    }

    PluginScanner scanner;
    PluginScanQueue queue;
    PluginScanRow row;
    int saves = 0;
};
} // namespace

TEST (PluginScanRow, BoxClicksKeepOneOfEachGroupOnAndSaveTheFlags)
{
    RowFixture f;
    ASSERT_FALSE (f.row.auBox.isVisible());
    f.row.vst3Box.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (f.flags.scanPluginFilterVst3);
    // The last shown format box goes back on; the hidden "AU" box does not count.
    f.row.clapBox.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (f.row.clapBox.getToggleState());
    EXPECT_TRUE (f.flags.scanPluginFilterClap);
    EXPECT_FALSE (f.flags.scanPluginFilterAu);

    f.row.instrumentsBox.triggerClick();
    f.row.fxBox.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (f.flags.scanIncludeInstruments);
    EXPECT_TRUE (f.flags.scanIncludeFx);

    // "VST2" is stored only, and may be off alone.
    f.row.vst2Box.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (f.flags.scanPluginFilterVst2);
    EXPECT_EQ (f.saves, 5);
    PluginHostFlags reread;
    readPluginHostFlags (f.stores.hostFlagsFile, reread);
    EXPECT_FALSE (reread.scanPluginFilterVst3);
    EXPECT_TRUE (reread.scanPluginFilterClap);
    EXPECT_FALSE (reread.scanIncludeInstruments);
    EXPECT_TRUE (reread.scanPluginFilterVst2);
}

TEST (PluginScanRow, AddFolderAndUseDefaultsRewriteTheText)
{
    RowFixture f;
    const auto defaults = f.row.scanPathsEditor.getText();
    EXPECT_FALSE (defaults.contains ("~"));
    EXPECT_TRUE (defaults.contains ("/usr/lib/vst3;\n"));

    const auto chosen = f.folder.getChildFile ("Chosen");
    ASSERT_TRUE (chosen.createDirectory());
    juce::File answer;
    f.row.chooseFolder = [&] (std::function<void (const juce::File&)> done) { done (answer); };
    f.row.scanPathsEditor.setText (" /a ,\n\n/b ", juce::sendNotification);

    answer = juce::File(); // cancelled
    f.row.addFolderButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (f.row.scanPathsEditor.getText(), " /a ,\n\n/b ");

    answer = chosen;
    for (int i = 0; i < 2; ++i)
    {
        f.row.addFolderButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    EXPECT_EQ (f.row.scanPathsEditor.getText(), "/a;\n/b;\n" + chosen.getFullPathName());
    EXPECT_EQ (f.queue.searchPathText, f.row.scanPathsEditor.getText());

    f.row.useDefaultsButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (f.row.scanPathsEditor.getText(), defaults);
    EXPECT_EQ (f.queue.searchPathText, defaults);
}

TEST (PluginScanRow, ShowsTheScannerTextsAndSkip)
{
    RowFixture f;
    EXPECT_FALSE (f.row.skipButton.isVisible());
    f.scanner.statusText = "status";
    f.scanner.progressText = "progress";
    f.scanner.skipVisible = true;
    f.row.refresh();
    EXPECT_EQ (f.row.statusLabel.getText(), "status");
    EXPECT_EQ (f.row.progressLabel.getText(), "progress");
    EXPECT_TRUE (f.row.skipButton.isVisible());
    EXPECT_FALSE (f.row.skipButton.isEnabled());
}

TEST (PluginScanRow, PaintsEveryControlInsideTheRow)
{
    RowFixture f;
    f.scanner.statusText = "Plugin scan complete: 2 instruments, 2 FX (0 warn) from 2 candidates.";
    f.scanner.progressText = "Scanned VST3/AU/CLAP successfully.";
    f.row.refresh();
    f.row.setSize (720, f.row.getPreferredHeight());
    for (auto* c : f.row.getChildren())
    {
        if (c->isVisible())
        {
            EXPECT_TRUE (f.row.getLocalBounds().contains (c->getBounds())) << c->getName();
        }
    }
    // The row paints no background of its own: it is shown on the panel's.
    juce::Image image (juce::Image::ARGB, f.row.getWidth(), f.row.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (f.row.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        g.drawImageAt (f.row.createComponentSnapshot (f.row.getLocalBounds(), true, 1.0f), 0, 0);
    }
    const auto folder = testing_support::binaryDir().getChildFile ("test-artefacts");
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile ("plugin-scan-row.png"));
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

namespace
{
// Pixels of the field far from its background and closer to the text colour:
// its text, as far as it shows.
int readableTextPixels (juce::TextEditor& field, juce::Colour background, juce::Colour text)
{
    const auto distance = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    const auto image = field.createComponentSnapshot (field.getLocalBounds().reduced (4), true, 1.0f);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (distance (c, background) > 300 && distance (c, text) < distance (c, background))
                ++count;
        }
    return count;
}
} // namespace

// The paths are set while the row has no parent yet, under the default
// look-and-feel's colours: once it is shown, and after every theme switch,
// they take the text colour of the field's look-and-feel.
TEST (PluginScanRow, TheFieldTextFollowsTheThemeOfItsParent)
{
    RowFixture f;
    struct Theme
    {
        const char* name;
        juce::Colour background, text;
    };
    const Theme light { "light", juce::Colour (0xfff7f6f3), juce::Colour (0xff1a1a18) };
    const Theme dark { "dark", juce::Colour (0xff1e1e22), juce::Colour (0xfff0f0f2) };

    juce::LookAndFeel_V4 lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    parent.setSize (f.row.getWidth(), f.row.getHeight());
    const auto apply = [&] (const Theme& theme)
    {
        lookAndFeel.setColour (juce::TextEditor::backgroundColourId, theme.background);
        lookAndFeel.setColour (juce::TextEditor::textColourId, theme.text);
        parent.sendLookAndFeelChange();
    };
    // The look-and-feel is set before the row joins, as the editor's is.
    lookAndFeel.setColour (juce::TextEditor::backgroundColourId, light.background);
    lookAndFeel.setColour (juce::TextEditor::textColourId, light.text);
    parent.addAndMakeVisible (f.row);
    EXPECT_GE (readableTextPixels (f.row.scanPathsEditor, light.background, light.text), 100) << "shown in light";

    for (const auto* theme : { &dark, &light })
    {
        apply (*theme);
        EXPECT_GE (readableTextPixels (f.row.scanPathsEditor, theme->background, theme->text), 100)
            << "after switching to " << theme->name;
    }
    // Text added later takes the current colour too.
    f.row.scanPathsEditor.moveCaretToEnd();
    f.row.scanPathsEditor.insertTextAtCaret (";\n/opt/more/plugins/and/more/of/them");
    EXPECT_GE (readableTextPixels (f.row.scanPathsEditor, light.background, light.text), 100);
    parent.removeChildComponent (&f.row);
    parent.setLookAndFeel (nullptr);
}

TEST (PluginScanRow, QuarantineSelectedWaitsForTheScanToEnd)
{
    PluginScannerSettings settings;
    settings.program = juce::File (BRINDLEX_FAKE_PLUGIN_SCAN);
    RowFixture f (settings);
    EXPECT_TRUE (f.row.quarantineSelectedButton.isEnabled());
    const auto slow = f.bundle ("Slow.vst3", false);
    ASSERT_TRUE (slow.replaceWithText ("sleep 300\n"));
    ASSERT_TRUE (f.scanner.startQueue ({ slow }, false, true, true));
    f.row.refresh();
    EXPECT_FALSE (f.row.quarantineSelectedButton.isEnabled());
    // "Show Quarantine" and "Clear Quarantine" stay available.
    EXPECT_TRUE (f.row.showQuarantineButton.isEnabled() && f.row.clearQuarantineButton.isEnabled());
    for (int i = 0; i < 3000 && f.scanner.isScanning(); ++i)
    {
        f.scanner.tick();
        juce::Thread::sleep (5);
    }
    ASSERT_FALSE (f.scanner.isScanning());
    f.row.refresh();
    EXPECT_TRUE (f.row.quarantineSelectedButton.isEnabled());
}
