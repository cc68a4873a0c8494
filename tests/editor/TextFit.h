#pragma once

// Whether a control's text reads whole, judged from the glyphs its paint
// records: every glyph inside the control's clip, unsqueezed, and all of the
// text's glyphs drawn (not shortened with dots). Shared by the layout tables
// of the editor and of the autosampler panel.
#include "editor/GlyphRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <typeinfo>

namespace text_fit
{
using editor_test::GlyphRecorder;

// The control's place in the tree (up to `top`) and its bounds, for reports.
inline juce::String describe (const juce::Component& c, const juce::Component* top = nullptr)
{
    juce::String path;
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        juce::String name = p->getName();
        if (auto* b = dynamic_cast<const juce::Button*> (p); b != nullptr && name.isEmpty())
            name = "button \"" + b->getButtonText() + "\"";
        if (auto* l = dynamic_cast<const juce::Label*> (p); l != nullptr && name.isEmpty())
            name = "label \"" + l->getText() + "\"";
        if (auto* box = dynamic_cast<const juce::ComboBox*> (p); box != nullptr && name.isEmpty())
            name = "combo \"" + box->getText() + "\"";
        if (name.isEmpty())
            name = typeid (*p).name();
        path = name + (path.isEmpty() ? "" : " > ") + path;
        if (p == top)
            break;
    }
    return path + " " + c.getBoundsInParent().toString();
}

// Shown with a size of its own, and every parent up to `top` shown too.
inline bool showing (const juce::Component& c, const juce::Component& top)
{
    for (auto* p = &c; p != nullptr && p != &top; p = p->getParentComponent())
        if (! p->isVisible() || p->getWidth() < 1 || p->getHeight() < 1)
            return false;
    return true;
}

// What is wrong with the glyphs a paint recorded; empty when the text reads whole.
inline juce::String problemsWith (const GlyphRecorder& r, const juce::String& text)
{
    juce::StringArray problems;
    const GlyphRecorder::Glyph* first = nullptr;
    for (const auto& g : r.glyphs)
    {
        if (g.ink.isEmpty())
            continue;
        if (first == nullptr)
            first = &g;
        if (g.font.getHorizontalScale() < 0.99f)
            problems.addIfNotAlreadyThere ("squeezed to " + juce::String (g.font.getHorizontalScale(), 2));
        if (! g.clip.containsRectangle (g.ink.getSmallestIntegerContainer().reduced (1)))
            problems.addIfNotAlreadyThere ("cut at its edge");
    }
    if (text.isNotEmpty())
    {
        if (first == nullptr)
            problems.add ("not drawn");
        else if (r.inkGlyphNumbers() != GlyphRecorder::inkGlyphsOf (text, first->font)
                 && r.inkGlyphNumbers() != GlyphRecorder::inkGlyphsOf (text.toUpperCase(), first->font))
            problems.add ("shortened (" + juce::String ((int) r.inkGlyphNumbers().size()) + " of "
                          + juce::String ((int) GlyphRecorder::inkGlyphsOf (text, first->font).size()) + " glyphs)");
    }
    return problems.joinIntoString (", ");
}

// Shortened text in a component's own painting shows as two dots in a row.
inline juce::String problemsWithPaintedText (const GlyphRecorder& r)
{
    auto problems = problemsWith (r, {});
    int dots = 0;
    for (const auto& g : r.glyphs)
    {
        const auto dot = GlyphRecorder::inkGlyphsOf (".", g.font);
        dots = ! dot.empty() && g.number == dot[0] ? dots + 1 : (g.ink.isEmpty() ? dots : 0);
        if (dots == 2)
            return problems + (problems.isEmpty() ? "" : ", ") + "shortened";
    }
    return problems;
}

// The component and its children painted into a recorder.
inline GlyphRecorder paintAlone (juce::Component& c)
{
    GlyphRecorder recorder (c.getLocalBounds());
    juce::Graphics g (recorder);
    c.paintEntireComponent (g, true);
    return recorder;
}

// The component's own paint only.
inline GlyphRecorder paintOwn (juce::Component& c)
{
    GlyphRecorder recorder (c.getLocalBounds());
    juce::Graphics g (recorder);
    c.paint (g);
    return recorder;
}

// The text a text control shows, or nullopt for other components.
inline std::optional<juce::String> shownText (juce::Component& c)
{
    if (dynamic_cast<juce::TextButton*> (&c) != nullptr || dynamic_cast<juce::ToggleButton*> (&c) != nullptr
        || dynamic_cast<juce::TabBarButton*> (&c) != nullptr)
        return dynamic_cast<juce::Button&> (c).getButtonText();
    if (auto* l = dynamic_cast<juce::Label*> (&c))
        return l->getText();
    return std::nullopt;
}

// Each item of a combo box drawn in the box's own label.
inline void checkComboItems (juce::ComboBox& box, juce::StringArray& faults, const juce::Component* top = nullptr)
{
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    if (label == nullptr)
        return;
    const int selected = box.getSelectedItemIndex();
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        box.setSelectedItemIndex (i, juce::dontSendNotification);
        const auto problems = problemsWith (paintAlone (*label), box.getItemText (i));
        if (problems.isNotEmpty())
            faults.add (describe (box, top) + " item \"" + box.getItemText (i) + "\": " + problems);
    }
    box.setSelectedItemIndex (selected, juce::dontSendNotification);
}

// Every shown text control under `root` (labels, text buttons, switches, tab
// buttons, each combo box's items) reads whole, except those `skip` names.
inline void checkTextControls (juce::Component& root, juce::StringArray& faults,
                               const std::function<bool (const juce::Component&)>& skip = {})
{
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (! showing (c, root))
            return;
        if (! skip || ! skip (c))
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            {
                checkComboItems (*box, faults, &root);
                return; // its label shows the items
            }
            if (const auto text = shownText (c))
            {
                const auto problems = problemsWith (paintAlone (c), *text);
                if (problems.isNotEmpty())
                    faults.add (describe (c, &root) + ": " + problems);
                return;
            }
        }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    for (auto* child : root.getChildren())
        visit (*child);
}
} // namespace text_fit
