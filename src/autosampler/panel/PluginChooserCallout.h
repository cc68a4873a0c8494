#pragma once

#include "autosampler/panel/AutosamplerTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The searchable list that opens over a plug-in chooser: a search field, a
// clear button and the chooser's items. Typing narrows the rows; a click on
// a row, or Return for the first row, hands the row's item id to `onChosen`
// and dismisses the call-out box that holds it (the box owns and deletes it).
// Message thread only.
class PluginChooserCallout : public juce::Component, public juce::ListBoxModel
{
public:
    struct Entry
    {
        juce::String text;
        int id = 0;             // the chooser item id; below 1 is never chosen
        bool separator = false; // a line between rows, not a choice
    };

    PluginChooserCallout (const juce::String& initialSearch, std::vector<Entry> rows, std::function<void (int)> onChosen,
                          float fontHeight);
    ~PluginChooserCallout() override;

    // Rebuilds the visible rows from the search text and selects the first.
    void applySearchFilter();
    // "Clear search" while the field holds text, "Close" when it is empty.
    void updateClearButtonTooltip();

    void paint (juce::Graphics&) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    // The search field takes the keyboard focus once the call-out shows.
    void parentHierarchyChanged() override;

    // Chooses the visible row when it is a choice; anything else does nothing.
    void commitRow (int row);
    // Posts the dismissal to the call-out box around this component.
    void dismiss();

    const std::vector<Entry>& getVisibleEntries() const noexcept { return visibleEntries; }
    float getFontHeight() const noexcept { return fontHeight; }
    int getRowHeight() const noexcept;
    int getSearchRowHeight() const noexcept;

    juce::TextEditor searchField;
    ClearIconTextButton clearButton;
    juce::ListBox list;

private:
    void applyThemeColours();

    std::function<void (int)> onChosen;
    std::vector<Entry> allEntries, visibleEntries;
    float fontHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginChooserCallout)
};

// Shadow, fill and outline of every chooser call-out box. One shared
// instance, made on first use and kept until the program exits.
class PluginChooserCalloutLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    static PluginChooserCalloutLookAndFeel& shared();
};

// The colours of the call-out in the active theme.
struct PluginChooserCalloutColours
{
    juce::Colour background, outline, text, selection, fieldBackground, fieldText, fieldOutline, fieldFocusedOutline,
        fieldHighlight, placeholder, clearButton, clearButtonOn, clearText, clearTextOn;
};
PluginChooserCalloutColours pluginChooserCalloutColours (bool dark);

namespace chooser_callout
{
// Rows of an instrument chooser: "No Plugin" first, a separator after it, then
// every entry. Items are read with the chooser's separators, so a chooser
// filled without one (or with one) offers every entry.
std::vector<PluginChooserCallout::Entry> layerChooserRows (const juce::ComboBox& chooser);
// Rows of an effect chooser: every item with an id above 0, in order.
std::vector<PluginChooserCallout::Entry> fxChooserRows (const juce::ComboBox& chooser);

// Call-out size over an instrument chooser of this width whose bottom edge
// lies at `chooserBottom` in a panel `panelHeight` high.
juce::Point<int> layerCalloutSize (int chooserWidth, int panelHeight, int chooserBottom);
// Width over an effect chooser, and the height inside an FX chain popup this high.
int fxCalloutWidth (int chooserWidth);
int fxCalloutHeightInPopup (int popupHeight);

// The panel's search field beside the search button that opened it, in a
// panel this wide; and its close button inside the field's right end.
juce::Rectangle<int> searchFieldBounds (juce::Rectangle<int> searchButton, int panelWidth);
juce::Rectangle<int> searchCloseButtonBounds (juce::Rectangle<int> field);
} // namespace chooser_callout
