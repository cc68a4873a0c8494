// The Hide plugins dialog: its columns, its order, the first-use question
// (Escape chooses nothing), the confirmation, and boxes answered after the
// panel or the dialog has gone doing nothing.
#include "QuarantineTestSupport.h"

using namespace quarantine_test;

namespace
{
juce::PluginDescription described (const juce::String& name, const juce::String& format, const juce::String& file)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = format;
    d.fileOrIdentifier = file;
    return d;
}

// The first-use question carries the same title, so the name alone is not enough: the cast to
// DialogWindow skips that alert. Returns null when no dialog is open.
HidePluginsDialogContent* openDialog()
{
    const auto windows = windowsNamed ("Hide plugins");
    for (auto* w : windows)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (w))
            return dynamic_cast<HidePluginsDialogContent*> (dialog->getContentComponent());
    return nullptr;
}

// Ends modal windows from the top down until none is left. The pump after each lets JUCE run the
// modal callbacks and deletions, which happen on later messages.
void closeEverything()
{
    while (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        modal->exitModalState (0);
        pump (40);
    }
}

// Ticks the rows, clicks "Move to quarantine" and returns the question asked
// ("<no question>" without one).
juce::String tickAndAskToMove (HidePluginsDialogContent& content, std::initializer_list<int> rows)
{
    // Only ever sets ticks, so those from an earlier call stay and add to the count in the next
    // question.
    for (const auto row : rows)
        content.listPanel->toggles[row]->setToggleState (true, juce::dontSendNotification);
    // triggerClick posts a message, so without the pump the question would not be open yet.
    content.moveButton.triggerClick();
    pump();
    return openAlert() != nullptr ? openAlert()->getDescription() : juce::String ("<no question>");
}

// Button texts in list order, which is the sorted order of the entries.
juce::StringArray shownNames (const HidePluginsDialogContent& content)
{
    juce::StringArray names;
    for (auto* box : content.listPanel->toggles)
        names.add (box->getButtonText());
    return names;
}
} // namespace

TEST (HidePluginsDialog, TheListFillsColumnsTopToBottom)
{
    struct Case
    {
        int width, boxes, columns, columnWidth, rows;
    };
    // Columns are separated by 10 pixels and share the rest, rounded down: 736 wide with three
    // columns gives (736 - 20) / 3 = 238. Rows are the boxes divided by the columns, rounded up:
    // 12 boxes in five columns need 3 rows, which fill only four of the columns.
    for (const auto& c : { Case { 736, 9, 3, 238, 3 }, Case { 200, 4, 1, 200, 4 }, Case { 199, 2, 1, 199, 2 },
                           Case { 1300, 12, 5, 252, 3 }, Case { 730, 7, 3, 236, 3 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " wide, " + juce::String (c.boxes) + " boxes");
        HidePluginsDialogContent::ListPanel panel;
        for (int i = 0; i < c.boxes; ++i)
            panel.addAndMakeVisible (panel.toggles.add (new juce::ToggleButton ("p" + juce::String (i))));
        // Setting the width triggers the layout, and the panel then replaces the height of 10 with
        // its own: 9 boxes in 3 rows become 78.
        panel.setSize (c.width, 10);
        EXPECT_EQ (panel.getHeight(), c.rows * 26);
        for (int i = 0; i < c.boxes; ++i)
        {
            const auto b = panel.toggles[i]->getBounds();
            EXPECT_EQ (b.getWidth(), c.columnWidth);
            // The index runs down a column first: with 3 rows, box 5 is in column 5 / 3 = 1 and
            // row 5 % 3 = 2, so at 238 wide it sits at x 248, y 52.
            EXPECT_EQ (b.getX(), (i / c.rows) * (c.columnWidth + 10)) << i;
            EXPECT_EQ (b.getY(), (i % c.rows) * 26) << i;
        }
    }
    // Seven entries in three columns: 0-2, 3-5, then 6 alone at the top.
    HidePluginsDialogContent::ListPanel seven;
    // These boxes are not added as children; the layout works from the toggles array alone.
    for (int i = 0; i < 7; ++i)
        seven.toggles.add (new juce::ToggleButton());
    seven.setSize (736, 10);
    EXPECT_EQ (seven.toggles[6]->getBounds(), juce::Rectangle<int> (2 * 248, 0, 238, 26));
    EXPECT_EQ (seven.toggles[2]->getBounds().getY(), 52);

    HidePluginsDialogContent::ListPanel empty;
    empty.setSize (300, 100);
    // Without entries the height is a fixed 24, not zero rows times 26.
    EXPECT_EQ (empty.getHeight(), 24);
}

TEST (HidePluginsDialog, EntriesSortNaturallyIgnoringCaseThenByFormatAndFile)
{
    // Each pair isolates one sorting rule: 2 before 10 needs numeric comparison, "echo" and "Echo"
    // tie on name so CLAP goes before VST3, and the two VST3 entries tie on both so the file
    // decides.
    juce::Array<juce::PluginDescription> fx { described ("Synth 10", "VST3", "/a"), described ("synth 2", "VST3", "/b"),
                                              described ("Echo", "VST3", "/z"), described ("echo", "CLAP", "/y"),
                                              described ("Echo", "VST3", "/X") };
    // Mode 1 lists the second argument, the effects; the instruments are left empty.
    HidePluginsDialogContent content ({}, fx, 1, {}, {});
    EXPECT_EQ (shownNames (content), juce::StringArray ({ "echo   (CLAP)", "Echo   (VST3)", "Echo   (VST3)", "synth 2   (VST3)",
                                                          "Synth 10   (VST3)" }));
    // Two rows read the same, so only the entries behind them show the order. entries and toggles
    // share their indices, which is how a ticked box leads to its plug-in.
    EXPECT_EQ (content.listPanel->entries[1].fileOrIdentifier, "/X");
    EXPECT_EQ (content.listPanel->entries[2].fileOrIdentifier, "/z");
    // The dialog's starting width leaves the viewport 736 wide: three columns.
    EXPECT_EQ (content.listViewport.getWidth(), 736);
    EXPECT_EQ (content.listPanel->toggles[0]->getWidth(), 238);
    EXPECT_EQ (content.moveButton.getBounds(), juce::Rectangle<int> (12, 10 + 540 - 38, 220, 32));
    EXPECT_EQ (content.cancelButton.getRight(), 12 + 736);
}

TEST (HidePluginsDialog, ModeButtonsSwitchTheListAndTellThePanel)
{
    Panel p;
    p.instruments.addType (p.plugin ("Synth", true, 1));
    p.catalog.fxList.addType (p.plugin ("Echo", false, 2));
    // The same plug-in as in the instruments list, so that a later move meets a duplicate.
    p.catalog.fxList.addType (p.plugin ("Synth", true, 1));
    // A mode already chosen makes the dialog open at once, without the first-use question.
    p.controls->hidePluginsCatalogMode = 0;
    p.controls->showHidePluginsDialog();
    pump();
    auto* content = openDialog();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (shownNames (*content), juce::StringArray ("Synth   (VST3)"));
    EXPECT_TRUE (content->instrumentsButton.getToggleState());

    content->bothButton.triggerClick();
    pump();
    EXPECT_EQ (p.controls->hidePluginsCatalogMode, 2);
    // A plug-in in both lists is shown twice.
    EXPECT_EQ (shownNames (*content), juce::StringArray ({ "Echo   (VST3)", "Synth   (VST3)", "Synth   (VST3)" }));
    EXPECT_EQ (content->bothButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFC8DFF5));
    EXPECT_EQ (content->instrumentsButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFE8E6E2));

    // Both ticked: the confirmation counts two, the quarantine one.
    EXPECT_TRUE (tickAndAskToMove (*content, { 1, 2 }).startsWith ("Move 2 plugins to quarantine?"));
    ASSERT_TRUE (answerAlert ("Move"));
    EXPECT_EQ (p.status, "Quarantined 1 plugin.");
    EXPECT_EQ (openDialog(), nullptr) << "a confirmed move closes the dialog";
    // One move takes the plug-in out of the effects list as well, leaving only Echo.
    EXPECT_EQ (ScanFixture::names (p.catalog.fxList), juce::StringArray ("Echo"));
    closeEverything();
}

TEST (HidePluginsDialog, TheFirstUseQuestionSetsTheModeAndEscapeSetsNothing)
{
    struct Case
    {
        const char* answer; // empty: Escape
        int mode;
        const char* shownFirst;
    };
    // The lists hold one plug-in each, so the first row tells the mode: Synth alone for
    // instruments, Echo alone for effects, and Echo sorted before Synth for both.
    for (const auto& c : { Case { "Instruments", 0, "Synth   (VST3)" }, Case { "FX", 1, "Echo   (VST3)" },
                           Case { "Both", 2, "Echo   (VST3)" }, Case { "", -1, nullptr } })
    {
        SCOPED_TRACE (c.answer);
        Panel p;
        p.instruments.addType (p.plugin ("Synth", true, 1));
        p.catalog.fxList.addType (p.plugin ("Echo", false, 2));
        p.controls->showHidePluginsDialog();
        pump();
        auto* question = openAlert();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getName(), "Hide plugins");
        if (juce::String (c.answer).isEmpty())
        {
            // Goes through Component, where keyPressed is public; the virtual call still reaches
            // the alert's own handler.
            static_cast<juce::Component*> (question)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            pump (60);
        }
        else
        {
            ASSERT_TRUE (answerAlert (c.answer));
        }
        // After Escape the mode is still -1, meaning not chosen, so it must not be used as a list
        // selection.
        EXPECT_EQ (p.controls->hidePluginsCatalogMode, c.mode);
        auto* content = openDialog();
        if (c.shownFirst == nullptr)
        {
            EXPECT_EQ (content, nullptr);
            continue;
        }
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getMode(), c.mode);
        EXPECT_EQ (shownNames (*content)[0], c.shownFirst);
        closeEverything();

        // Chosen once: the next click opens the dialog without asking.
        p.controls->showHidePluginsDialog();
        pump();
        ASSERT_NE (openDialog(), nullptr);
        EXPECT_EQ (openDialog()->getMode(), c.mode);
        closeEverything();
    }
}

TEST (HidePluginsDialog, TheConfirmationCountsAndCancelKeepsTheTicks)
{
    Panel p;
    p.instruments.addType (p.plugin ("Alpha", true, 1));
    p.instruments.addType (p.plugin ("Beta", true, 2, "CLAP"));
    p.controls->hidePluginsCatalogMode = 0;
    p.controls->showHidePluginsDialog();
    pump();
    auto* content = openDialog();
    ASSERT_NE (content, nullptr);

    // Nothing ticked: no question.
    EXPECT_EQ (tickAndAskToMove (*content, {}), "<no question>");

    EXPECT_EQ (tickAndAskToMove (*content, { 0 }), "Move 1 plugin to quarantine? You can restore them from the Quarantine window.");
    ASSERT_TRUE (answerAlert ("Cancel"));
    // The same pointer means that the original dialog stayed open, so content may still be used
    // below.
    ASSERT_EQ (openDialog(), content);
    EXPECT_TRUE (content->listPanel->toggles[0]->getToggleState());
    EXPECT_TRUE (p.stores.quarantine.quarantineEntries.isEmpty());

    // Only row 1 is ticked here; row 0 kept its tick through the Cancel, which makes two.
    EXPECT_EQ (tickAndAskToMove (*content, { 1 }), "Move 2 plugins to quarantine? You can restore them from the Quarantine window.");
    ASSERT_TRUE (answerAlert ("Move"));
    EXPECT_EQ (p.status, "Quarantined 2 plugins.");
    EXPECT_EQ (p.instruments.getNumTypes(), 0);
    EXPECT_EQ (openDialog(), nullptr);
    closeEverything();
}

TEST (HidePluginsDialog, NoPluginsSaySoAndOpenNothing)
{
    Panel p;
    // No mode has been chosen here, yet no question appears: the check for empty lists comes
    // before the first-use question.
    p.controls->showHidePluginsDialog();
    pump();
    EXPECT_EQ (p.status, "No plugins in the list.");
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_EQ (openDialog(), nullptr);
}

TEST (HidePluginsDialog, BoxesAnsweredAfterThePanelWentDoNothing)
{
    // The first-use question outlives the panel.
    {
        auto p = std::make_unique<Panel>();
        p->instruments.addType (p->plugin ("Synth", true, 1));
        p->controls->showHidePluginsDialog();
        pump();
        ASSERT_NE (openAlert(), nullptr);
        // The controls go before the rest of the panel, and the alert stays on screen, so its
        // callback has to notice that its owner is gone.
        p->controls.reset();
        p.reset();
        ASSERT_TRUE (answerAlert ("Both"));
        EXPECT_EQ (openDialog(), nullptr);
        closeEverything();
    }
    // The confirmation outlives the panel: the dialog still closes, nothing
    // is quarantined.
    {
        auto p = std::make_unique<Panel>();
        p->instruments.addType (p->plugin ("Synth", true, 1));
        p->controls->hidePluginsCatalogMode = 0;
        p->controls->showHidePluginsDialog();
        pump();
        auto* content = openDialog();
        ASSERT_NE (content, nullptr);
        ASSERT_NE (tickAndAskToMove (*content, { 0 }), "<no question>");
        const auto quarantineFile = p->stores.quarantine.file();
        // Only the controls go; the lists and stores stay until the end of the block, after the
        // open windows have been closed.
        p->controls.reset();
        ASSERT_TRUE (answerAlert ("Move"));
        // Looks on disk, since a quarantine that went through would have been saved to this file.
        EXPECT_FALSE (quarantineFile.exists());
        closeEverything();
        p.reset();
    }
    // The confirmation outlives the dialog.
    {
        Panel p;
        p.instruments.addType (p.plugin ("Synth", true, 1));
        p.controls->hidePluginsCatalogMode = 0;
        p.controls->showHidePluginsDialog();
        pump();
        auto* content = openDialog();
        ASSERT_NE (content, nullptr);
        ASSERT_NE (tickAndAskToMove (*content, { 0 }), "<no question>");
        // Deletes the dialog outright instead of ending its modal state, while the confirmation is
        // still waiting. content dangles from here on and must not be touched.
        for (auto* w : windowsNamed ("Hide plugins"))
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (w))
                delete dialog;
        pump();
        ASSERT_TRUE (answerAlert ("Move"));
        // The controls are still alive in this case, so it is the missing dialog alone that must
        // stop the move.
        EXPECT_TRUE (p.stores.quarantine.quarantineEntries.isEmpty());
        closeEverything();
    }
}
