// The searchable call-out over the plug-in choosers: its sizes, its rows and
// their filtering (separators never first, last or doubled), committing and
// dismissing, the openers over the instrument and effect choosers (a pick
// reaches the chooser by what the row named when the call-out opened), and
// the panel's shared search field beside the button that opened it.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PluginChooserCallout.h"
#include "autosampler/runtime/FakePlugins.h"
#include "looks/ThemePalette.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Entry = PluginChooserCallout::Entry;

void pumpInPluginChooserCallout (double seconds = 0.06)
{
    testing_support::pumpMessagesUntil ([] { return false; }, seconds);
}

Entry row (const juce::String& text, int id)
{
    return { text, id, false };
}

Entry line()
{
    return { {}, 0, true };
}

juce::StringArray texts (const std::vector<Entry>& rows)
{
    juce::StringArray all;
    for (const auto& r : rows)
        all.add (r.separator ? juce::String ("--") : r.text);
    return all;
}

juce::PluginDescription describe (const juce::String& name, const juce::String& format, bool instrument = true)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = format;
    d.fileOrIdentifier = "/plugins/" + name + "." + format.toLowerCase();
    d.isInstrument = instrument;
    d.uniqueId = name.hashCode();
    return d;
}

// The call-out shown in a box on `parent`, or null.
PluginChooserCallout* openCallout (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            for (auto* content : box->getChildren())
                if (auto* callout = dynamic_cast<PluginChooserCallout*> (content))
                    return callout;
    return nullptr;
}

int openCalloutCount (juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            ++count;
    return count;
}

int visibleIndexOf (const PluginChooserCallout& callout, const juce::String& text)
{
    const auto& rows = callout.getVisibleEntries();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].text.startsWith (text))
            return (int)i;
    return -1;
}

// A panel listing "alpha" (CLAP), "Mid" and "Zeta" (VST3), whose loads make a
// fake instrument with the picked description.
struct CalloutRig
{
    explicit CalloutRig (const juce::String& name)
        : panel (AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} })
    {
        panel.setSize (1100, 900);
        panel.setVisible (true);
        for (const auto& d : { describe ("Zeta", "VST3"), describe ("alpha", "CLAP"), describe ("Mid", "VST3") })
            panel.knownPluginList.addType (d);
        panel.refreshPluginChooserLists();
        panel.loader.createPluginInstance = [] (const juce::PluginDescription& d, double, int, juce::String&)
        {
            auto plugin = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
            plugin->describedAs = d;
            return std::unique_ptr<juce::AudioPluginInstance> (std::move (plugin));
        };
        panel.resized();
    }
    ~CalloutRig()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpInPluginChooserCallout();
    }

    juce::String loadedName() const
    {
        return panel.runtime.layer1Instance != nullptr ? panel.runtime.layer1Instance->getPluginDescription().name
                                                       : juce::String();
    }

    AutosamplerComponent panel;
};
} // namespace

// Sizes from the chooser and the room below it: layer choosers give 220..520
// wide and 220..460 high; effect choosers 260..420 wide, and inside the FX
// chain popup a height from the popup's.
TEST (PluginChooserCallout, SizesFollowTheChooserAndTheRoomBelowIt)
{
    struct LayerCase
    {
        int chooserWidth, panelHeight, chooserBottom;
        juce::Point<int> size;
    };
    for (const auto& c : std::initializer_list<LayerCase> {
             { 150, 900, 100, { 220, 460 } }, // narrow chooser, plenty of room: both clamped
             { 600, 900, 100, { 520, 460 } },
             { 300, 600, 200, { 300, 376 } }, // room 400 less 24
             { 300, 600, 330, { 300, 246 } },
             { 300, 600, 400, { 300, 220 } }, // room 200 less 24 is below 220
             { 300, 600, 500, { 300, 220 } }, // under 145 of room: 120, then clamped
             { 300, 100, 20, { 300, 220 } },  // a short panel counts as 200 high
         })
    {
        SCOPED_TRACE (juce::String (c.chooserWidth) + " " + juce::String (c.panelHeight) + " " + juce::String (c.chooserBottom));
        EXPECT_EQ (chooser_callout::layerCalloutSize (c.chooserWidth, c.panelHeight, c.chooserBottom), c.size);
    }

    for (const auto& [chooserWidth, width] : std::initializer_list<std::pair<int, int>> {
             { 200, 280 }, { 400, 420 }, { 100, 260 }, { 179, 260 }, { 180, 260 }, { 340, 420 } })
        EXPECT_EQ (chooser_callout::fxCalloutWidth (chooserWidth), width) << chooserWidth;
    for (const auto& [popupHeight, height] : std::initializer_list<std::pair<int, int>> {
             { 200, 240 }, { 263, 240 }, { 264, 240 }, { 400, 376 }, { 544, 520 }, { 900, 520 } })
        EXPECT_EQ (chooser_callout::fxCalloutHeightInPopup (popupHeight), height) << popupHeight;
}

// Font, row and search-row heights follow the UI scale, and the search row,
// clear button and list share the area inside an 8 px margin.
TEST (PluginChooserCallout, RowsAndChildrenFollowTheUiScale)
{
    struct Case
    {
        float fontHeight;
        int rowHeight, searchRow;
    };
    for (const auto& c : { Case { 13.0f, 21, 27 }, Case { 16.25f, 24, 30 } })
    {
        PluginChooserCallout callout ({}, { row ("No Plugin", 1) }, {}, c.fontHeight);
        EXPECT_EQ (callout.getRowHeight(), c.rowHeight);
        EXPECT_EQ (callout.list.getRowHeight(), c.rowHeight);
        callout.setSize (300, 200);
        const int button = c.searchRow - 6;
        EXPECT_EQ (callout.searchField.getBounds(), juce::Rectangle<int> (8, 8, 284 - button - 4, c.searchRow));
        EXPECT_EQ (callout.clearButton.getBounds(), juce::Rectangle<int> (8 + 284 - button, 8, button, c.searchRow));
        EXPECT_EQ (callout.list.getBounds(), juce::Rectangle<int> (8, 8 + c.searchRow + 8, 284, 184 - c.searchRow - 8));
    }
    // Too small for anything: no child gets a negative size.
    PluginChooserCallout tiny ({}, {}, {}, 13.0f);
    tiny.setSize (10, 10);
    for (auto* child : tiny.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty() && child->getWidth() >= 0 && child->getHeight() >= 0);
}

// Whatever is typed, a separator is never the first or last visible row and
// never follows another; every row matching the text shows, in order, and no
// other row does; the first row is selected unless none shows.
TEST (PluginChooserCallout, SeparatorsNeverLeadTrailOrDoubleOverRandomSearches)
{
    const juce::StringArray names { "Alpha Synth", "Bass EQ", "Cello", "Drums", "Echo Pad", "Flute", "Grand Piano", "Harp" };
    juce::Random random (56141);
    for (int round = 0; round < 300; ++round)
    {
        // Random rows with separators anywhere, runs of them included.
        std::vector<Entry> rows;
        const int count = random.nextInt ({ 0, 14 });
        for (int i = 0; i < count; ++i)
            rows.push_back (random.nextInt (3) == 0 ? line() : row (names[random.nextInt (names.size())], i + 1));
        // The query: part of a name, a letter, nothing, or nothing that matches.
        juce::String query;
        switch (random.nextInt (4))
        {
            case 0:
            {
                const auto& name = names[random.nextInt (names.size())];
                const int start = random.nextInt (name.length());
                query = name.substring (start, start + 1 + random.nextInt (3)).toUpperCase();
                break;
            }
            case 1: query = juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26))); break;
            case 2: query = "  "; break;
            default: query = "zzz"; break;
        }
        SCOPED_TRACE ("round " + juce::String (round) + " query '" + query + "' rows " + texts (rows).joinIntoString ("|"));

        PluginChooserCallout callout (query, rows, {}, 13.0f);
        const auto& shown = callout.getVisibleEntries();
        if (! shown.empty())
        {
            EXPECT_FALSE (shown.front().separator);
            EXPECT_FALSE (shown.back().separator);
        }
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_FALSE (shown[i].separator && shown[i - 1].separator) << i;

        std::vector<int> expected, got;
        const auto q = query.trim().toLowerCase();
        for (const auto& r : rows)
            if (! r.separator && (q.isEmpty() || r.text.toLowerCase().contains (q)))
                expected.push_back (r.id);
        for (const auto& r : shown)
            if (! r.separator)
                got.push_back (r.id);
        EXPECT_EQ (got, expected);
        EXPECT_EQ (callout.list.getSelectedRow(), shown.empty() ? -1 : 0);
    }
}

// Committing: a click on a row or Return for the first row hands over the id;
// separators, ids below 1 and an empty list hand over nothing. The clear
// button clears a search (all rows back, row 0 selected), and with nothing
// typed closes the call-out, as Escape does; its tooltip says which.
TEST (PluginChooserCallout, CommitsChoicesOnlyAndClearsBeforeClosing)
{
    std::vector<int> chosen;
    const std::vector<Entry> rows { row ("No Plugin", 1), line(), row ("Alpha (VST3)", 2), row ("Header", 0),
                                    row ("Beta (CLAP)", 3) };
    juce::Component parent;
    parent.setSize (600, 600);
    const auto launch = [&]
    {
        auto callout = std::make_unique<PluginChooserCallout> (juce::String(), rows, [&chosen] (int id) { chosen.push_back (id); },
                                                               13.0f);
        callout->setSize (250, 250);
        auto* content = callout.get();
        juce::CallOutBox::launchAsynchronously (std::move (callout), { 10, 10, 100, 1 }, &parent);
        return content;
    };

    auto* callout = launch();
    ASSERT_EQ (openCallout (parent), callout);
    EXPECT_EQ (texts (callout->getVisibleEntries()), juce::StringArray ({ "No Plugin", "--", "Alpha (VST3)", "Header", "Beta (CLAP)" }));
    callout->commitRow (1); // the separator
    callout->commitRow (3); // id 0
    callout->commitRow (9);
    EXPECT_TRUE (chosen.empty());
    EXPECT_EQ (callout->clearButton.getTooltip(), "Close");

    // The field tells of its change through a posted message.
    callout->searchField.setText ("qqq", true);
    testing_support::pumpMessagesUntil ([&] { return callout->getVisibleEntries().empty(); }, 5.0);
    EXPECT_EQ (callout->clearButton.getTooltip(), "Clear search");
    EXPECT_TRUE (callout->getVisibleEntries().empty());
    EXPECT_EQ (callout->list.getSelectedRow(), -1);
    callout->searchField.onReturnKey();
    EXPECT_TRUE (chosen.empty());
    callout->clearButton.onClick();
    EXPECT_EQ (callout->searchField.getText(), "");
    EXPECT_EQ (callout->getVisibleEntries().size(), rows.size());
    EXPECT_EQ (callout->list.getSelectedRow(), 0);
    EXPECT_EQ (callout->clearButton.getTooltip(), "Close");
    pumpInPluginChooserCallout();
    ASSERT_EQ (openCallout (parent), callout) << "clearing the text keeps the call-out open";

    callout->searchField.setText ("beta", true);
    testing_support::pumpMessagesUntil ([&] { return callout->getVisibleEntries().size() == 1; }, 5.0);
    callout->searchField.onReturnKey();
    EXPECT_EQ (chosen, std::vector<int> ({ 3 }));
    pumpInPluginChooserCallout();
    EXPECT_EQ (openCallout (parent), nullptr) << "a commit closes the call-out";

    // A click on a row commits it.
    callout = launch();
    callout->listBoxItemClicked (2, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f,
                                                      0.0f, 0.0f, 0.0f, 0.0f, callout, callout, juce::Time(), {}, juce::Time(),
                                                      1, false));
    EXPECT_EQ (chosen, std::vector<int> ({ 3, 2 }));
    pumpInPluginChooserCallout();
    EXPECT_EQ (openCallout (parent), nullptr);

    for (const auto& [label, close] : std::initializer_list<std::pair<const char*, std::function<void (PluginChooserCallout&)>>> {
             { "clear button with nothing typed", [] (PluginChooserCallout& c) { c.clearButton.onClick(); } },
             { "Escape", [] (PluginChooserCallout& c) { c.searchField.onEscapeKey(); } } })
    {
        SCOPED_TRACE (label);
        callout = launch();
        close (*callout);
        pumpInPluginChooserCallout();
        EXPECT_EQ (openCallout (parent), nullptr);
    }
    EXPECT_EQ (chosen.size(), 2u);
}

// An instrument chooser offers "No Plugin", a line, then every entry, with
// or without the chooser's own separator; an effect chooser offers its items.
TEST (PluginChooserCallout, RowsComeFromTheChoosersItems)
{
    juce::ComboBox plain, separated, onlyNone, effects;
    for (auto* box : { &plain, &separated })
    {
        box->addItem ("No Plugin", 1);
        if (box == &separated)
            box->addSeparator();
        box->addItem ("Alpha (VST3)", 2);
        box->addItem ("Beta (CLAP)", 3);
    }
    onlyNone.addItem ("No Plugin", 1);
    effects.addItem ("(none)", 1);
    effects.addSeparator();
    effects.addItem ("Echo (VST3)", 2);

    const juce::StringArray layerRows { "No Plugin", "--", "Alpha (VST3)", "Beta (CLAP)" };
    EXPECT_EQ (texts (chooser_callout::layerChooserRows (plain)), layerRows);
    EXPECT_EQ (texts (chooser_callout::layerChooserRows (separated)), layerRows);
    EXPECT_EQ (texts (PluginChooserCallout ({}, chooser_callout::layerChooserRows (onlyNone), {}, 13.0f).getVisibleEntries()),
               juce::StringArray ({ "No Plugin" }));
    EXPECT_EQ (texts (chooser_callout::fxChooserRows (effects)), juce::StringArray ({ "(none)", "Echo (VST3)" }));
    std::vector<int> ids;
    for (const auto& r : chooser_callout::layerChooserRows (separated))
        ids.push_back (r.id);
    EXPECT_EQ (ids, std::vector<int> ({ 1, 0, 2, 3 }));
}

// A click over the layer-1 chooser opens a call-out below it, as wide as the
// chooser allows, with the chooser's rows and the layer's search text; the
// picked row loads its instrument a turn later, by identifier, even when the
// list was rebuilt meanwhile and the item ids moved.
TEST (PluginChooserCallout, TheInstrumentPickTravelsByIdentifier)
{
    CalloutRig rig ("callout-instrument");
    auto& p = rig.panel;
    auto& chooser = p.pluginControls.layer1Chooser;
    p.pluginControls.layer1ChooserButton.onClick();
    auto* callout = openCallout (p);
    ASSERT_NE (callout, nullptr);
    EXPECT_EQ (texts (callout->getVisibleEntries()),
               juce::StringArray ({ "No Plugin", "--", "alpha (CLAP)", "Mid (VST3)", "Zeta (VST3)" }));
    const auto area = p.getLocalArea (&chooser, chooser.getLocalBounds());
    EXPECT_EQ (juce::Point<int> (callout->getWidth(), callout->getHeight()),
               chooser_callout::layerCalloutSize (area.getWidth(), p.getHeight(), area.getBottom()));
    EXPECT_FLOAT_EQ (callout->getFontHeight(), 13.0f);

    // A new instrument sorts first: every item id moves by one.
    const int midRow = visibleIndexOf (*callout, "Mid");
    p.knownPluginList.addType (describe ("Aardvark", "VST3"));
    p.refreshPluginChooserLists();
    callout->commitRow (midRow);
    EXPECT_EQ (rig.loadedName(), "") << "the chooser hears of the pick a turn later";
    pumpInPluginChooserCallout (0.2);
    EXPECT_EQ (rig.loadedName(), "Mid");
    EXPECT_TRUE (chooser.getText().startsWith ("Mid"));

    // "No Plugin" unloads.
    p.pluginControls.layer1ChooserButton.onClick();
    callout = openCallout (p);
    ASSERT_NE (callout, nullptr);
    callout->commitRow (0);
    pumpInPluginChooserCallout (0.2);
    EXPECT_EQ (rig.loadedName(), "");

    // A pick that arrives after the panel is gone is dropped.
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder ("callout-gone"), {}, {} });
    panel->setSize (800, 700);
    panel->knownPluginList.addType (describe ("Zeta", "VST3"));
    panel->refreshPluginChooserLists();
    panel->openInstrumentChooserCallout (0);
    callout = openCallout (*panel);
    ASSERT_NE (callout, nullptr);
    callout->commitRow (2);
    panel.reset();
    pumpInPluginChooserCallout (0.2);
}

// The layer search text seeds the call-out's field; the layer-2 chooser opens
// its own rows (only "No Plugin" so far); a disabled chooser opens nothing.
TEST (PluginChooserCallout, EachLayerOpensWithItsOwnSearchText)
{
    CalloutRig rig ("callout-layers");
    auto& p = rig.panel;
    p.pluginControls.layer1SearchFilter = "zet";
    p.openInstrumentChooserCallout (0);
    auto* callout = openCallout (p);
    ASSERT_NE (callout, nullptr);
    EXPECT_EQ (callout->searchField.getText(), "zet");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpInPluginChooserCallout();

    p.pluginControls.layer2SearchFilter = "x";
    p.openInstrumentChooserCallout (1);
    callout = openCallout (p);
    ASSERT_NE (callout, nullptr);
    EXPECT_EQ (callout->searchField.getText(), "x");
    callout->searchField.setText ({}, true);
    pumpInPluginChooserCallout();
    // Cleared, the layer-2 call-out shows the layer-2 chooser's own rows.
    EXPECT_EQ (texts (callout->getVisibleEntries()), texts (chooser_callout::layerChooserRows (p.pluginLayers.layer2Chooser)));
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpInPluginChooserCallout();

    p.pluginControls.layer1Chooser.setEnabled (false);
    p.openInstrumentChooserCallout (0);
    EXPECT_EQ (openCallout (p), nullptr);
}

// Inside the open FX chain popup a slot's call-out points at the chooser's
// right edge, sized from the chooser and the popup, after closing any other
// call-out there; its pick selects by identifier, "(none)" by its id.
TEST (PluginChooserCallout, TheEffectPickTravelsByIdentifier)
{
    CalloutRig rig ("callout-fx");
    auto& p = rig.panel;
    auto& catalog = p.effectCatalog;
    catalog.fxList.addType (describe ("Echo", "VST3", false));
    catalog.fxList.addType (describe ("Reverb", "VST3", false));
    p.effectSlots.rebuildPluginCatalogs (p.knownPluginList, {});
    p.fxChainPopup.showFxChainPopup();
    pumpInPluginChooserCallout();
    auto* popup = p.fxChainPopup.fxChainPopup.get();
    ASSERT_NE (popup, nullptr);

    auto& chooser = p.effectSlots.fxSlotChoosers[0];
    juce::StringArray heard;
    chooser.onChange = [&] { heard.add (catalog.getSelectedFxIdentifier (chooser, catalog.fxSlotCatalogIndices[0])); };

    p.pluginControls.fxChooserButtons[1].onClick();
    ASSERT_EQ (openCalloutCount (*popup), 1);
    p.pluginControls.fxChooserButtons[0].onClick();
    pumpInPluginChooserCallout();
    EXPECT_EQ (openCalloutCount (*popup), 1) << "the other call-out closed first";
    auto* callout = openCallout (*popup);
    ASSERT_NE (callout, nullptr);
    EXPECT_EQ (callout->searchField.getText(), "");
    EXPECT_EQ (callout->getWidth(), chooser_callout::fxCalloutWidth (chooser.getWidth()));
    EXPECT_EQ (callout->getHeight(), chooser_callout::fxCalloutHeightInPopup (popup->getHeight()));
    const auto rows = texts (callout->getVisibleEntries());
    ASSERT_TRUE (rows.contains ("(none)")) << rows.joinIntoString ("|");
    const int echoRow = visibleIndexOf (*callout, "Echo");
    ASSERT_GE (echoRow, 0) << rows.joinIntoString ("|");

    // The catalog grows by one that sorts first: the ids move.
    catalog.fxList.addType (describe ("Amp", "VST3", false));
    p.effectSlots.rebuildPluginCatalogs (p.knownPluginList, {});
    callout->commitRow (echoRow);
    EXPECT_TRUE (heard.isEmpty());
    pumpInPluginChooserCallout (0.2);
    EXPECT_EQ (heard, juce::StringArray ({ describe ("Echo", "VST3", false).createIdentifierString() }));

    p.openFxChooserCallout (0);
    callout = openCallout (*popup);
    ASSERT_NE (callout, nullptr);
    callout->commitRow (visibleIndexOf (*callout, "(none)"));
    pumpInPluginChooserCallout (0.2);
    EXPECT_EQ (chooser.getSelectedId(), 1);
    EXPECT_EQ (heard.size(), 2);

    p.openFxChooserCallout (4); // no such slot
    p.openFxChooserCallout (-1);
    pumpInPluginChooserCallout();
    EXPECT_EQ (openCalloutCount (*popup), 0);
    p.fxChainPopup.closeFxChainPopup();
    pumpInPluginChooserCallout();

    // With the popup closed the call-out opens on the panel, as high as over
    // an instrument chooser.
    p.openFxChooserCallout (2);
    callout = openCallout (p);
    ASSERT_NE (callout, nullptr);
    auto& third = p.effectSlots.fxSlotChoosers[2];
    EXPECT_EQ (callout->getWidth(), chooser_callout::fxCalloutWidth (third.getWidth()));
    EXPECT_EQ (callout->getHeight(),
               chooser_callout::layerCalloutSize (third.getWidth(), p.getHeight(),
                                                  p.getLocalArea (&third, third.getLocalBounds()).getBottom())
                   .y);
}

// The shared search field's spot beside a search button (clamped to the
// panel), its close button inside its right end, where the panel layout puts
// it; the close button's tooltip says whether closing also drops a filter.
TEST (PluginChooserCallout, TheSearchFieldAndItsCloseButton)
{
    struct FieldCase
    {
        juce::Rectangle<int> button;
        int panelWidth;
        juce::Rectangle<int> field;
    };
    for (const auto& c : std::initializer_list<FieldCase> {
             { { 300, 40, 30, 32 }, 1100, { 336, 40, 240, 32 } },
             { { 0, 0, 0, 0 }, 1100, { 8, 0, 240, 0 } },       // a button without bounds
             { { 1000, 40, 30, 32 }, 1100, { 852, 40, 240, 32 } }, // kept inside the panel
             { { 100, 10, 30, 24 }, 256, { 8, 10, 240, 24 } } })
        EXPECT_EQ (chooser_callout::searchFieldBounds (c.button, c.panelWidth), c.field) << c.button.toString();
    for (const auto& [field, close] : std::initializer_list<std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> {
             { { 336, 40, 240, 32 }, { 546, 43, 26, 26 } },
             { { 8, 10, 240, 18 }, { 230, 12, 14, 14 } }, // under 21 high: a 20 px square less 6
             { { 8, 0, 240, 0 }, {} } })
        EXPECT_EQ (chooser_callout::searchCloseButtonBounds (field), close) << field.toString();

    CalloutRig rig ("callout-search-field");
    auto& p = rig.panel;
    auto& c = p.pluginControls;
    auto& l = p.pluginLayers;
    p.setEasyWorkflowMode (false);
    l.secondLayerToggle.setToggleState (true, juce::dontSendNotification);
    l.secondLayerToggle.onClick();
    p.resized();
    for (auto* button : { &l.layer1SearchButton, &l.layer2SearchButton })
    {
        SCOPED_TRACE (button == &l.layer1SearchButton ? "layer 1" : "layer 2");
        button->onClick();
        p.resized();
        // The panel layout's rule: the search buttons have no place of their
        // own, so the Expert field sits at the panel's left edge, 240 wide,
        // its close button inside its right end.
        const auto field = c.pluginSearchField.getBounds();
        EXPECT_EQ (field, juce::Rectangle<int> (8, 0, 240, 32));
        EXPECT_TRUE (field.contains (c.pluginSearchCloseButton.getBounds()));
        EXPECT_TRUE (c.pluginSearchCloseButton.isVisible());
        EXPECT_EQ (c.pluginSearchCloseButton.getTooltip(), "Close search");
        c.pluginSearchField.setText ("a", true);
        pumpInPluginChooserCallout();
        EXPECT_EQ (c.pluginSearchCloseButton.getTooltip(), "Clear search and close");
        c.pluginSearchField.setText ({}, true);
        pumpInPluginChooserCallout();
        EXPECT_EQ (c.pluginSearchCloseButton.getTooltip(), "Close search");
        button->onClick();
        EXPECT_FALSE (c.pluginSearchFieldOpen);
        EXPECT_FALSE (c.pluginSearchCloseButton.isVisible());
        EXPECT_TRUE (c.pluginSearchField.getBounds().isEmpty());
    }

    // The close button shows only with the field shown.
    l.layer1SearchButton.onClick();
    c.pluginSearchField.setVisible (false);
    c.updateSearchCloseButtons();
    EXPECT_FALSE (c.pluginSearchCloseButton.isVisible());
    c.closePluginSearchField();
}

// The call-out's colours: fixed in the light theme, palette entries in the
// dark one (shown here with the dark palette's values), applied to the list,
// the search field and the clear button when the call-out is built.
TEST (PluginChooserCallout, ColoursFollowTheTheme)
{
    struct Case
    {
        bool dark;
        juce::uint32 background, outline, text, selection, field, focused, placeholder, clearOff, clearTextOff;
    };
    const bool wasDark = darkThemeEnabled;
    const auto dark = buildDarkThemePalette();
    for (const auto& c : { Case { false, 0xfff7f6f3, 0xffc8c7c3, 0xff2a2926, 0xff4a9aea, 0xffffffff, 0xff7da9da, 0xff9a9aa0,
                                  0xffe8e6e2, 0xff4a4844 },
                           Case { true, 0xff2a2a30, 0xff3e3e44, 0xffe8e8ed, 0xff4a9aea, 0xff38383f, 0xff6ab8f0, 0xff9a9aa3,
                                  dark.controlRecessed, dark.textSecondary } })
    {
        SCOPED_TRACE (c.dark ? "dark" : "light");
        darkThemeEnabled = c.dark;
        const auto colours = pluginChooserCalloutColours (c.dark);
        EXPECT_EQ (colours.background.getARGB(), c.background);
        EXPECT_EQ (colours.outline.getARGB(), c.outline);
        EXPECT_EQ (colours.text.getARGB(), c.text);
        EXPECT_EQ (colours.selection.getARGB(), c.selection);
        EXPECT_EQ (colours.fieldHighlight.getARGB(), (c.selection & 0x00ffffffu) | 0x59000000u);
        EXPECT_EQ (colours.placeholder.getARGB(), c.placeholder);

        PluginChooserCallout callout ({}, { row ("No Plugin", 1) }, {}, 13.0f);
        EXPECT_EQ (callout.list.findColour (juce::ListBox::backgroundColourId).getARGB(), c.background);
        EXPECT_EQ (callout.searchField.findColour (juce::TextEditor::backgroundColourId).getARGB(), c.field);
        EXPECT_EQ (callout.searchField.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), c.focused);
        EXPECT_EQ (callout.clearButton.findColour (juce::TextButton::buttonColourId).getARGB(), c.clearOff);
        EXPECT_EQ (callout.clearButton.findColour (juce::TextButton::textColourOffId).getARGB(), c.clearTextOff);
        EXPECT_EQ (callout.searchField.getTextToShowWhenEmpty(), "Search...");
    }
    darkThemeEnabled = wasDark;
}

// The box's shadow is drawn once into an image 8 px larger than the outline
// and reused by later paints.
TEST (PluginChooserCallout, TheBoxShadowIsDrawnOnceAndKept)
{
    juce::Path outline;
    outline.addRoundedRectangle (10.0f, 6.0f, 100.0f, 50.0f, 8.0f);
    juce::Image canvas (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (canvas);
    juce::Component content;
    content.setSize (40, 40);
    juce::CallOutBox box (content, { 0, 0, 10, 1 }, nullptr);
    juce::Image cached;
    auto& lookAndFeel = PluginChooserCalloutLookAndFeel::shared();
    EXPECT_EQ (&lookAndFeel, &PluginChooserCalloutLookAndFeel::shared());
    lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (cached.getBounds(), juce::Rectangle<int> (0, 0, 118, 64));
    EXPECT_GT (cached.getPixelAt (60, 59).getAlpha(), 0) << "the shadow falls below the outline";
    const auto* pixels = juce::Image::BitmapData (cached, juce::Image::BitmapData::readOnly).data;
    lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    EXPECT_EQ (juce::Image::BitmapData (cached, juce::Image::BitmapData::readOnly).data, pixels);
    box.removeFromDesktop();
}
