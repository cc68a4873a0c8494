/*
 * Lists plugins with a tick box each and hands the ticked ones to a callback once a question is
 * confirmed. The mode (0 instruments, 1 effects, 2 both) picks which of the two stored lists are
 * shown, and a change of mode rebuilds the boxes. Entries and boxes are filled together and
 * matched by index, which is how ticks are turned back into plugins. The dialog and the questions
 * open without blocking, so answers arrive later through callbacks, when the component that asked
 * may be gone.
 */
#include "autosampler/panel/HidePluginsDialog.h"
#include "looks/ComponentColours.h"

namespace
{
// A question box centred on `over` that keeps no pointer to it (JUCE's boxes
// keep their associated component unchecked for later layouts, and the panel
// or dialog may go first). Buttons return 1, 2, ... in order; Escape and the
// close button return 0.
void showQuestionBox (const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
                      juce::Component* over, std::function<void (int)> done)
{
    auto* box = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon);
    // Screen readers read the question with the title.
    box->setDescription (message);
    for (int i = 0; i < buttons.size(); ++i)
        box->addButton (buttons[i], i + 1);
    // Centring needs a place on screen, so with a null or hidden `over` the box stays where it was
    // first put.
    if (over != nullptr && over->isShowing())
        box->centreAroundComponent (over, box->getWidth(), box->getHeight());
    // Returns at once. The last argument makes the box delete itself when dismissed, so the raw
    // pointer needs no owner here.
    box->enterModalState (true, juce::ModalCallbackFunction::create ([done] (int result)
                                                                     {
                                                                         if (done)
                                                                             done (result);
                                                                     }),
                          true);
}

const juce::Colour modeOff (0xFFE8E6E2), modeCurrent (0xFFC8DFF5), modeOn (0xFFD4D0CA), darkText (0xFF1A1A18);

void sortForList (juce::Array<juce::PluginDescription>& list)
{
    // A stable sort keeps entries that compare equal in their incoming order.
    std::stable_sort (list.begin(), list.end(), hidePluginsListOrder);
}
} // namespace

// Orders by name, then format, then file or identifier, ignoring case. Names compare naturally, so
// "Synth 2" comes before "Synth 10"; one plugin in two formats is ordered by the format name.
// Equal entries give false both ways, as the sort requires.
bool hidePluginsListOrder (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    if (const auto byName = a.name.compareNatural (b.name, false); byName != 0)
        return byName < 0;
    if (const auto byFormat = a.pluginFormatName.compareNatural (b.pluginFormatName, false); byFormat != 0)
        return byFormat < 0;
    return a.fileOrIdentifier.compareIgnoreCase (b.fileOrIdentifier) < 0;
}

HidePluginsDialogContent::ListPanel::ListPanel()
{
    // Promises JUCE that the whole area gets painted, which paint() keeps by filling it with a
    // solid colour.
    setOpaque (true);
}

HidePluginsDialogContent::ListPanel::~ListPanel() = default;

void HidePluginsDialogContent::ListPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFF7F6F3));
}

// Fills the boxes column by column and sets the panel's own height to fit. With a width of 700 and
// 7 boxes there are 3 columns (700 / 200), 3 rows (7 / 3 rounded up) and a column width of 226
// (680 / 3); box 4 goes to column 1, row 1, at x 236 and y 26. The minimum of 80 matters only when
// the panel is narrower than that.
void HidePluginsDialogContent::ListPanel::resized()
{
    const int w = juce::jmax (1, getWidth());
    const int n = toggles.size();
    if (n == 0)
    {
        setSize (w, 24);
        return;
    }
    const int columns = w < 200 ? 1 : juce::jmin (5, w / 200);
    const int rows = (n + columns - 1) / columns;
    const int columnWidth = juce::jmax (80, (w - 10 * (columns - 1)) / columns);
    for (int i = 0; i < n; ++i)
        toggles[i]->setBounds ((i / rows) * (columnWidth + 10), (i % rows) * 26, columnWidth, 26);
    // A changed height calls resized() again, but the width is the same, so the second pass
    // reaches the same height and it ends there.
    setSize (w, juce::jmax (26, rows * 26));
}

HidePluginsDialogContent::HidePluginsDialogContent (juce::Array<juce::PluginDescription> instruments,
                                                    juce::Array<juce::PluginDescription> fx, int startMode,
                                                    std::function<void (int)> modeChanged,
                                                    std::function<void (juce::Array<juce::PluginDescription>)> quarantine)
    : instrumentPlugins (std::move (instruments)), fxPlugins (std::move (fx)), mode (juce::jlimit (0, 2, startMode)),
      onModeChanged (std::move (modeChanged)), listPanel (std::make_unique<ListPanel>()), onQuarantine (std::move (quarantine))
{
    for (auto* b : { &instrumentsButton, &fxButton, &bothButton })
    {
        // Clicks do not flip these buttons; rebuildList() sets their states, so exactly the
        // current mode's button is on.
        b->setClickingTogglesState (false);
        setColours (*b, { { juce::TextButton::buttonColourId, modeOff },
                          { juce::TextButton::buttonOnColourId, modeOn },
                          { juce::TextButton::textColourOffId, darkText } });
        // The current mode's button is toggled on: its text stays dark on the light fill.
        setColourOf (*b, juce::TextButton::textColourOnId, darkText);
    }
    sortForList (instrumentPlugins);
    sortForList (fxPlugins);
    // The viewport does not own the panel, which the unique_ptr deletes.
    listViewport.setViewedComponent (listPanel.get(), false);
    listViewport.setScrollBarsShown (true, false);
    for (auto* c : std::initializer_list<juce::Component*> { &listViewport, &instrumentsButton, &fxButton, &bothButton, &moveButton,
                                                             &cancelButton })
        addAndMakeVisible (c);
    instrumentsButton.onClick = [this] { setMode (0); };
    fxButton.onClick = [this] { setMode (1); };
    bothButton.onClick = [this] { setMode (2); };
    moveButton.onClick = [this] { moveToQuarantine(); };
    cancelButton.onClick = [this] { closeDialog(); };
    rebuildList();
    setSize (760, 560);
}

HidePluginsDialogContent::~HidePluginsDialogContent()
{
    // Separates the viewport from the panel while both still exist, so the order in which they are
    // destroyed does not matter.
    listViewport.setViewedComponent (nullptr, false);
}

// The owner hears of the mode before the list is rebuilt. Ticks do not survive this, as the
// rebuild makes new, unticked boxes.
void HidePluginsDialogContent::setMode (int newMode)
{
    mode = newMode;
    if (onModeChanged)
        onModeChanged (mode);
    rebuildList();
}

void HidePluginsDialogContent::rebuildList()
{
    juce::Array<juce::PluginDescription> shown;
    if (mode == 0 || mode == 2)
        shown.addArray (instrumentPlugins);
    if (mode == 1 || mode == 2)
        shown.addArray (fxPlugins);
    // Each list is sorted already, but joined they must be sorted again to mix instruments and
    // effects by name.
    sortForList (shown);

    const juce::TextButton* current = mode == 0 ? &instrumentsButton : mode == 1 ? &fxButton : &bothButton;
    for (auto* b : { &instrumentsButton, &fxButton, &bothButton })
    {
        b->setToggleState (b == current, juce::dontSendNotification);
        setColourOf (*b, juce::TextButton::buttonColourId, b == current ? modeCurrent : modeOff);
    }

    // Box i must stand for entry i, so both are filled from the same list in the same order.
    listPanel->entries = shown;
    listPanel->toggles.clear();
    for (const auto& d : shown)
    {
        auto* box = listPanel->toggles.add (new juce::ToggleButton (d.name + "   (" + d.pluginFormatName + ")"));
        box->setToggleState (false, juce::dontSendNotification);
        box->setWantsKeyboardFocus (false);
        setColours (*box, { { juce::ToggleButton::textColourId, darkText },
                            { juce::ToggleButton::tickColourId, juce::Colour (0xFF2872CC) },
                            { juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFF8A8985) } });
        listPanel->addAndMakeVisible (box);
    }
    // The dialog's size has not changed, so the new boxes get their places only through this
    // direct call.
    resized();
}

void HidePluginsDialogContent::resized()
{
    // The constructor builds the list before it sets a size, so the first pass sees a width of 0;
    // the limits keep the area from going negative. At 760 by 560 the area is 736 by 540, of which
    // the list gets a height of 462.
    const int w = juce::jmax (0, getWidth() - 24), h = juce::jmax (0, getHeight() - 20);
    juce::Rectangle<int> area (12, 10, w, h);

    auto top = area.removeFromTop (32);
    const auto place = [] (juce::Component& c, juce::Rectangle<int>& row, int width, int height)
    { c.setBounds (row.removeFromLeft (width).withHeight (juce::jmin (height, row.getHeight()))); };
    place (instrumentsButton, top, 130, 28);
    top.removeFromLeft (8);
    place (fxButton, top, 80, 28);
    top.removeFromLeft (8);
    place (bothButton, top, 80, 28);
    area.removeFromTop (8);

    auto bottom = area.removeFromBottom (38);
    place (moveButton, bottom, 220, 32);
    bottom.removeFromLeft (10);
    cancelButton.setBounds (bottom.removeFromRight (110).withHeight (juce::jmin (32, bottom.getHeight())));

    listViewport.setBounds (area);
    listPanel->setSize (listViewport.getMaximumVisibleWidth(), listPanel->getHeight());
    // setSize() does nothing when the size is unchanged, so the panel is laid out directly to
    // place boxes made since the last pass.
    listPanel->resized();
}

juce::Array<juce::PluginDescription> HidePluginsDialogContent::tickedEntries() const
{
    juce::Array<juce::PluginDescription> ticked;
    for (int i = 0; i < listPanel->toggles.size(); ++i)
        if (listPanel->toggles[i]->getToggleState())
            ticked.add (listPanel->entries[i]);
    return ticked;
}

// The ticked plugins are copied before the question opens, so the answer applies to what was
// ticked then. Only "Move" (1) goes on; "Cancel" gives 2 and Escape 0. The dialog may close while
// the question is open, and the quarantine callback may close it too, so the pointer is checked
// before and after that call.
void HidePluginsDialogContent::moveToQuarantine()
{
    const auto selection = tickedEntries();
    if (selection.isEmpty())
        return;
    const auto count = selection.size();
    juce::Component::SafePointer<HidePluginsDialogContent> safeThis (this);
    showQuestionBox ("Move to quarantine",
                     "Move " + juce::String (count) + (count == 1 ? " plugin" : " plugins")
                         + " to quarantine? You can restore them from the Quarantine window.",
                     { "Move", "Cancel" }, this,
                     [safeThis, selection] (int result)
                     {
                         if (safeThis == nullptr || result != 1)
                             return;
                         if (safeThis->onQuarantine)
                             safeThis->onQuarantine (selection);
                         if (safeThis != nullptr)
                             safeThis->closeDialog();
                     });
}

void HidePluginsDialogContent::closeDialog()
{
    // The content has no link to its window and looks for it among its parents; outside a dialog
    // window nothing happens.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void launchHidePluginsDialog (juce::Component* over, std::unique_ptr<HidePluginsDialogContent> content)
{
    // `content` must not be null. Its size also decides the window's, and from the release below
    // on the dialog owns it and deletes it when it closes.
    content->setSize (760, 560);
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content.release());
    options.dialogTitle = "Hide plugins";
    options.dialogBackgroundColour = juce::Colour (0xFFF2F1ED);
    options.componentToCentreAround = over;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;
    options.launchAsync();
}

void askHidePluginsCatalogMode (juce::Component* over, std::function<void (int)> answered)
{
    // 0 is left for a box closed without a button.
    showQuestionBox ("Hide plugins",
                     "Which plugin list do you want to manage?\n\nYou can change this later in the dialog (Instruments / FX / Both).",
                     { "Instruments", "FX", "Both" }, over,
                     [answered] (int result)
                     {
                         // Button numbers become modes by taking one off: "FX" is button 2 and
                         // answers 1. A box closed without a button answers -1, so the caller can
                         // tell it from mode 0.
                         if (answered)
                             answered (result >= 1 && result <= 3 ? result - 1 : -1);
                     });
}
