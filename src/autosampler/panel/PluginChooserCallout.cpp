/*
 * Shows a searchable list in a call-out box and reports the id of the row the user picks.
 * `applySearchFilter` copies the matching part of `allEntries` to `visibleEntries`, and the list
 * box model, painting and `commitRow` all index that filtered copy. A click or the Return key ends
 * in `commitRow`, which calls `onChosen` and then closes the box. The look-and-feel draws the box
 * itself from the same colour set, and the `chooser_callout` functions turn combo boxes into rows
 * and work out sizes and positions.
 */
#include "autosampler/panel/PluginChooserCallout.h"
#include "looks/ComponentColours.h"

#include "looks/ThemePalette.h"

namespace
{
constexpr int margin = 8;

// Replaces the colour's alpha instead of scaling it: 0x59 is 89 of 255, about 35 %, the same
// strength as the light theme's highlight.
juce::Colour withAlphaByte (juce::uint32 argb, juce::uint8 alpha)
{
    return juce::Colour (argb).withAlpha (alpha);
}
} // namespace

// Both lists fill the result by position, so a colour added or moved in one must be added or moved
// in the other. The palette is read only for the dark look.
PluginChooserCalloutColours pluginChooserCalloutColours (bool dark)
{
    if (! dark)
        return { juce::Colour (0xfff7f6f3), juce::Colour (0xffc8c7c3), juce::Colour (0xff2a2926), juce::Colour (0xff4a9aea),
                 juce::Colour (0xffffffff), juce::Colour (0xff2a2926), juce::Colour (0xffc8c7c3), juce::Colour (0xff7da9da),
                 juce::Colour (0x594a9aea), juce::Colour (0xff9a9aa0), juce::Colour (0xffe8e6e2), juce::Colour (0xffdedad6),
                 juce::Colour (0xff4a4844), juce::Colour (0xff2a2926) };
    const auto& p = getThemePalette();
    return { juce::Colour (p.surfaceBackground), juce::Colour (p.border), juce::Colour (p.textPrimary), juce::Colour (p.accent),
             juce::Colour (p.controlBackground), juce::Colour (p.textPrimary), juce::Colour (p.border),
             juce::Colour (p.accentBright), withAlphaByte (p.accent, 0x59), juce::Colour (p.textMuted),
             juce::Colour (p.controlRecessed), juce::Colour (p.controlPressed), juce::Colour (p.textSecondary),
             juce::Colour (p.textPrimary) };
}

PluginChooserCallout::PluginChooserCallout (const juce::String& initialSearch, std::vector<Entry> rows,
                                            std::function<void (int)> chosen, float height)
    : onChosen (std::move (chosen)), allEntries (std::move (rows)), fontHeight (height)
{
    // An opaque component has to cover its whole area, which `paint` does by filling it first.
    setOpaque (true);

    searchField.setMultiLine (false);
    searchField.setReturnKeyStartsNewLine (false);
    searchField.setBorder (juce::BorderSize<int> (1, 8, 1, 8));
    searchField.setFont (juce::Font (fontHeight));
    searchField.onTextChange = [this]
    {
        applySearchFilter();
        updateClearButtonTooltip();
    };
    // Return takes the top match, whichever row is highlighted. After filtering, row 0 is never a
    // separator.
    searchField.onReturnKey = [this] { commitRow (0); };
    searchField.onEscapeKey = [this] { dismiss(); };

    // Focus stays in the search field, so the user can go on typing after clearing it.
    clearButton.setWantsKeyboardFocus (false);
    clearButton.setMouseClickGrabsKeyboardFocus (false);
    clearButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    clearButton.onClick = [this]
    {
        // The button has two jobs: with text it empties the field and keeps the box open, and with
        // an empty field it closes the box.
        if (searchField.getText().isNotEmpty())
        {
            searchField.setText ({}, juce::dontSendNotification);
            // The silent `setText` does not run `onTextChange`, so the filter is applied by hand.
            applySearchFilter();
        }
        else
        {
            dismiss();
        }
        updateClearButtonTooltip();
    };

    list.setOutlineThickness (0);
    list.setModel (this);
    list.setRowHeight (getRowHeight());

    addAndMakeVisible (searchField);
    addAndMakeVisible (clearButton);
    addAndMakeVisible (list);
    searchField.setText (initialSearch, juce::dontSendNotification);
    // `setFont` affects text entered later, so text already in the field is restyled separately.
    searchField.applyFontToAllText (juce::Font (fontHeight));
    // The initial search was set silently, so this first call is what fills `visibleEntries`.
    applySearchFilter();
    updateClearButtonTooltip();
    clearButton.toFront (false);
    applyThemeColours();
    repaint();
}

PluginChooserCallout::~PluginChooserCallout()
{
    // `list` is a member and is destroyed after this body; without the reset it would still point
    // to a model that is being torn down.
    list.setModel (nullptr);
}

int PluginChooserCallout::getRowHeight() const noexcept
{
    // A font height of 15 gives rows of 23 px; the floor of 18 applies up to a height of 10.
    return juce::jmax (18, juce::roundToInt (fontHeight + 8.0f));
}

int PluginChooserCallout::getSearchRowHeight() const noexcept
{
    // A font height of 15 gives 29 px; the floor of 26 applies up to a height of 12.
    return juce::jmax (26, juce::roundToInt (fontHeight + 14.0f));
}

void PluginChooserCallout::parentHierarchyChanged()
{
    // Focus can only be taken once the component is on screen, which is not yet so in the
    // constructor.
    if (isShowing() && ! searchField.hasKeyboardFocus (false))
        searchField.grabKeyboardFocus();
}

void PluginChooserCallout::applyThemeColours()
{
    const auto c = pluginChooserCalloutColours (darkThemeEnabled);
    setColours (list, { { juce::ListBox::backgroundColourId, c.background },
                        { juce::ListBox::outlineColourId, c.outline },
                        { juce::ListBox::textColourId, c.text } });
    setColours (searchField, { { juce::TextEditor::backgroundColourId, c.fieldBackground },
                               { juce::TextEditor::textColourId, c.fieldText },
                               { juce::TextEditor::highlightedTextColourId, c.fieldText },
                               { juce::TextEditor::outlineColourId, c.fieldOutline },
                               { juce::TextEditor::focusedOutlineColourId, c.fieldFocusedOutline },
                               { juce::TextEditor::highlightColourId, c.fieldHighlight } });
    searchField.setTextToShowWhenEmpty ("Search...", c.placeholder);
    // Text already in the field takes the text colour too.
    searchField.applyColourToAllText (c.fieldText, true);
    setColours (clearButton, { { juce::TextButton::buttonColourId, c.clearButton },
                               { juce::TextButton::buttonOnColourId, c.clearButtonOn },
                               { juce::TextButton::textColourOffId, c.clearText },
                               { juce::TextButton::textColourOnId, c.clearTextOn } });
}

// Matches the trimmed query anywhere in a row's text, ignoring case. With the rows "None",
// separator, "Delay", "Reverb" and the query "rev", the separator is dropped because nothing
// precedes it, and "Reverb" becomes row 0.
void PluginChooserCallout::applySearchFilter()
{
    const auto query = searchField.getText().trim().toLowerCase();
    visibleEntries.clear();
    for (const auto& entry : allEntries)
    {
        if (entry.separator)
        {
            // Never first, never twice in a row; a trailing one goes below.
            if (! visibleEntries.empty() && ! visibleEntries.back().separator)
                visibleEntries.push_back (entry);
        }
        else if (query.isEmpty() || entry.text.toLowerCase().contains (query))
        {
            visibleEntries.push_back (entry);
        }
    }
    while (! visibleEntries.empty() && visibleEntries.back().separator)
        visibleEntries.pop_back();

    // The list has to learn the new row count before a row is selected.
    list.updateContent();
    if (visibleEntries.empty())
        list.deselectAllRows();
    else
        list.selectRow (0);
    list.repaint();
}

void PluginChooserCallout::updateClearButtonTooltip()
{
    clearButton.setTooltip (searchField.getText().isNotEmpty() ? "Clear search" : "Close");
}

void PluginChooserCallout::commitRow (int row)
{
    // Return with no matches arrives here as row 0 of an empty list; nothing is chosen and the box
    // stays open.
    if (row < 0 || row >= (int)visibleEntries.size())
        return;
    const auto& entry = visibleEntries[(size_t)row];
    // Separator rows carry id 0, and ids below 1 are never reported.
    if (entry.separator || entry.id < 1)
        return;
    if (onChosen)
        onChosen (entry.id);
    dismiss();
}

void PluginChooserCallout::dismiss()
{
    // Without a call-out box around it there is nothing to close, and the call does nothing.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PluginChooserCallout::paint (juce::Graphics& g)
{
    const auto c = pluginChooserCalloutColours (darkThemeEnabled);
    g.fillAll (c.background);
    g.setColour (c.outline);
    // The half-pixel inset puts the centre of the 1 px line on pixel centres, so it is drawn
    // sharp.
    g.drawRoundedRectangle (0.5f, 0.5f, (float)juce::jmax (getWidth() - 1, 0), (float)juce::jmax (getHeight() - 1, 0), 10.0f,
                            1.0f);
}

// At 300 x 240 with a font height of 15, the inner area is 284 x 224 and the search row 29 high.
// The button is then 23 wide, the field 284 - 23 - 4 = 257, and the list starts at 8 + 29 + 8 = 45
// with 187 px of height. Row and gap are each limited to the height that is left, so the list
// height never goes negative in a tiny box.
void PluginChooserCallout::resized()
{
    const int w = juce::jmax (0, getWidth() - 2 * margin);
    const int h = juce::jmax (0, getHeight() - 2 * margin);
    const int row = juce::jmin (h, getSearchRowHeight());
    const int button = juce::jmin (w, row < 21 ? 14 : row - 6);
    const int gap = juce::jmin (h - row, 8);
    clearButton.setBounds (margin + w - button, margin, button, row);
    // The button stays above the field in z-order.
    clearButton.toFront (false);
    searchField.setBounds (margin, margin, juce::jmax (0, w - button - 4), row);
    list.setBounds (margin, margin + row + gap, w, h - row - gap);
}

int PluginChooserCallout::getNumRows()
{
    return (int)visibleEntries.size();
}

void PluginChooserCallout::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows past the end to fill its empty space.
    if (row < 0 || row >= (int)visibleEntries.size())
        return;
    const auto c = pluginChooserCalloutColours (darkThemeEnabled);
    const auto& entry = visibleEntries[(size_t)row];
    if (entry.separator)
    {
        g.setColour (c.outline);
        g.fillRect (6, height / 2, juce::jmax (width - 12, 0), 1);
        return;
    }
    if (selected)
    {
        g.setColour (c.selection);
        g.fillRoundedRectangle (2.0f, 1.0f, (float)juce::jmax (width - 4, 0), (float)juce::jmax (height - 2, 0), 4.0f);
    }
    g.setColour (selected ? juce::Colour (0xffffffff) : c.text);
    g.setFont (juce::Font (fontHeight));
    g.drawText (entry.text, 8, 0, juce::jmax (width - 16, 0), juce::jmax (height, 0), juce::Justification::centredLeft, true);
}

void PluginChooserCallout::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // A single click is enough, and a click on a separator is ignored by `commitRow`.
    commitRow (row);
}

// ---- the call-out box's look ----

void PluginChooserCalloutLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g,
                                                                const juce::Path& path, juce::Image& cachedImage)
{
    // The blurred shadow is costly, so it is rendered once into the image the box keeps between
    // paints. The fill and outline below are drawn each time and so follow a theme change.
    if (cachedImage.isNull())
    {
        const auto bounds = path.getBounds();
        // The image starts at the origin, so it reaches to the path's right and bottom edges plus
        // 8 px for the shadow. A size of at least 1 keeps the image valid for an empty path.
        cachedImage = juce::Image (juce::Image::ARGB, juce::jmax (1, (int)(bounds.getRight() + 8.0f)),
                                   juce::jmax (1, (int)(bounds.getBottom() + 8.0f)), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8)0x4c), 12, { 0, 4 }).drawForPath (shadowGraphics, path);
    }
    g.drawImageAt (cachedImage, 0, 0);
    const auto c = pluginChooserCalloutColours (darkThemeEnabled);
    g.setColour (c.background);
    g.fillPath (path);
    g.setColour (c.outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

namespace
{
// Made on first use and deleted when JUCE shuts down, after the last box.
struct SharedCalloutLookAndFeel : public juce::DeletedAtShutdown
{
    // Clears the pointer so that `shared` cannot return a deleted object.
    ~SharedCalloutLookAndFeel() override { instance = nullptr; }
    PluginChooserCalloutLookAndFeel lookAndFeel;
    static inline SharedCalloutLookAndFeel* instance = nullptr;
};
} // namespace

// The pointer is checked without a lock, so calls belong on the message thread.
PluginChooserCalloutLookAndFeel& PluginChooserCalloutLookAndFeel::shared()
{
    if (SharedCalloutLookAndFeel::instance == nullptr)
        SharedCalloutLookAndFeel::instance = new SharedCalloutLookAndFeel();
    return SharedCalloutLookAndFeel::instance->lookAndFeel;
}

// ---- rows and sizes ----

namespace chooser_callout
{
// Items with ids 1, 2 and 3 become row 1, a line, row 2 and row 3, whatever separators the menu
// has. A single item leaves a trailing line, which `applySearchFilter` removes.
std::vector<PluginChooserCallout::Entry> layerChooserRows (const juce::ComboBox& chooser)
{
    std::vector<PluginChooserCallout::Entry> rows;
    bool first = true;
    // The `true` makes the iterator enter submenus, so nested items end up in one flat list.
    for (juce::PopupMenu::MenuItemIterator it (*chooser.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        // The chooser's own separators and headings: the one row line below
        // stands for them.
        if (item.isSeparator || item.itemID <= 0)
            continue;
        rows.push_back ({ item.text, item.itemID, false });
        if (first)
            rows.push_back ({ {}, 0, true });
        first = false;
    }
    return rows;
}

// Keeps the combo box order and adds no line. Only positive ids are taken, since `commitRow`
// refuses the others.
std::vector<PluginChooserCallout::Entry> fxChooserRows (const juce::ComboBox& chooser)
{
    std::vector<PluginChooserCallout::Entry> rows;
    for (int i = 0; i < chooser.getNumItems(); ++i)
        if (const auto id = chooser.getItemId (i); id > 0)
            rows.push_back ({ chooser.getItemText (i), id, false });
    return rows;
}

// The height is the space below the chooser less 24 px, held to 220..460. A panel of 400 with the
// chooser's bottom at 100 gives 300 - 24 = 276; a space under 145 ends at 220, even if that is
// more than there is.
juce::Point<int> layerCalloutSize (int chooserWidth, int panelHeight, int chooserBottom)
{
    const int space = juce::jmax (panelHeight, 200) - chooserBottom;
    return { juce::jlimit (220, 520, chooserWidth), juce::jlimit (220, 460, space < 145 ? 120 : space - 24) };
}

int fxCalloutWidth (int chooserWidth)
{
    // The two branches meet at 180, where both give 260; from 340 on the width stays at 420.
    return chooserWidth < 180 ? 260 : juce::jmin (chooserWidth, 340) + 80;
}

int fxCalloutHeightInPopup (int popupHeight)
{
    // The height is 240 up to a popup of 264, then grows with it and stops at 520 from 544 on.
    return popupHeight < 264 ? 240 : juce::jmin (popupHeight, 544) - 24;
}

juce::Rectangle<int> searchFieldBounds (juce::Rectangle<int> searchButton, int panelWidth)
{
    const int right = searchButton.getRight();
    // The field goes 6 px right of the button but is pulled left to keep 8 px free at the panel's
    // edge. With a panel of 800 and the button ending at 600, x is min (606, 552) = 552 and the
    // field ends at 792. A button without bounds yet, or a panel under 257, gives x = 8.
    const int x = right < 2 ? 8 : juce::jmin (right + 6, panelWidth < 257 ? 8 : panelWidth - 248);
    return { x, searchButton.getY(), 240, searchButton.getHeight() };
}

// A square centred vertically near the field's right end. A field 24 high gives an 18 px square
// with 3 px above and below and 4 px to its right; one 16 high uses 20 as its base and gives 14
// px. An empty field gives an empty rectangle.
juce::Rectangle<int> searchCloseButtonBounds (juce::Rectangle<int> field)
{
    if (field.getWidth() <= 0 || field.getHeight() <= 0)
        return {};
    const int fh = field.getHeight();
    const int s = fh < 21 ? 20 : fh;
    return { field.getRight() - s + 2, field.getY() + (fh - s + 6) / 2, s - 6, s - 6 };
}
} // namespace chooser_callout
