#pragma once

// What the autosampler panel must look like in every state: each fixed
// caption and button text reads whole in the font it is drawn with, the
// titles the panel paints itself are not covered by its controls, no two
// controls of one parent share pixels except those placed over others on
// purpose (named below), and every disabled control is drawn in colours apart
// from its enabled ones. The same for the FX chain popup while it is open,
// whose texts must also read clearly on its background.
// Used by the in-process layout table and by the real-window walk, which
// checks the editor in its process that it keeps laid out as the program's
// window.
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/PanelContrast.h"
#include "editor/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace panel_looks
{
// Texts that are data or messages rather than the panel's own words: the
// status lines, the meter, the path status, the note range summary, the
// scan's progress, the permission notice and the round-robin hint; and the
// combo boxes listing plug-ins or devices. The status line's capture summary
// has a check of its own.
inline bool holdsVariableText (const juce::Component& c, const AutosamplerComponent& p)
{
    // Icon buttons draw a picture, not their names.
    if (dynamic_cast<const SearchIconTextButton*> (&c) != nullptr || dynamic_cast<const GearIconTextButton*> (&c) != nullptr
        || dynamic_cast<const ClearIconTextButton*> (&c) != nullptr)
        return true;
    for (auto* variable : std::initializer_list<const juce::Component*> {
             &p.options.statusLabel, &p.options.inputMeterLabel, &p.options.pluginPathStatusLabel, &p.plan.rangeLabel,
             &p.scanRow.progressLabel, &p.scanRow.statusLabel, &p.hardware.microphonePermissionLabel,
             &p.roundRobin.linkInfoLabel, &p.pluginControls.layer1Chooser, &p.pluginLayers.layer2Chooser,
             &p.hardware.midiOutputBox, &p.hardware.audioInputBox, &p.hardware.channelPairBox })
        if (&c == variable)
            return true;
    for (const auto& chooser : p.effectSlots.fxSlotChoosers)
        if (&c == &chooser)
            return true;
    return false;
}

// Placed over others on purpose: the choosers' click-catching overlays, the
// search field with its close button, and the split rows' fade sliders,
// which keep 56 px even past their row's end.
inline bool placedOverOthers (const juce::Component& c, const AutosamplerComponent& p)
{
    const auto& pc = p.pluginControls;
    for (auto* over : std::initializer_list<const juce::Component*> {
             &pc.layer1ChooserButton, &pc.layer2ChooserButton, &pc.pluginSearchField, &pc.pluginSearchCloseButton,
             &p.splitRows.rows[0].fade, &p.splitRows.rows[1].fade })
        if (&c == over)
            return true;
    return false;
}

inline std::vector<juce::Component*> shownChildren (juce::Component& parent)
{
    std::vector<juce::Component*> shown;
    for (auto* c : parent.getChildren())
        if (c->isVisible() && ! c->getBounds().isEmpty())
            shown.push_back (c);
    return shown;
}

// No two shown children of `parent` share pixels unless `allowed` says so.
inline void checkOverlaps (juce::Component& parent, const juce::String& where, juce::StringArray& faults,
                           const std::function<bool (const juce::Component&)>& allowed = {})
{
    const auto shown = shownChildren (parent);
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if ((! allowed || (! allowed (*shown[i]) && ! allowed (*shown[j])))
                && shown[i]->getBounds().intersects (shown[j]->getBounds()))
                faults.add (where + text_fit::describe (*shown[i], &parent) + " overlaps "
                            + text_fit::describe (*shown[j], &parent));
}

// The text `parent` paints itself reads whole and no shown child lies over it.
inline void checkPaintedText (juce::Component& parent, juce::StringArray& faults)
{
    const auto recorded = text_fit::paintOwn (parent);
    if (const auto problems = text_fit::problemsWithPaintedText (recorded); problems.isNotEmpty())
        faults.add ("painted by " + text_fit::describe (parent) + ": " + problems);
    const auto shown = shownChildren (parent);
    for (const auto& glyph : recorded.glyphs)
    {
        if (glyph.ink.isEmpty())
            continue;
        for (auto* child : shown)
            if (child->getBounds().toFloat().intersects (glyph.ink.reduced (0.5f)))
            {
                faults.add ("painted by " + text_fit::describe (parent) + ": a glyph at " + glyph.ink.toString()
                            + " lies under " + text_fit::describe (*child, &parent));
                return;
            }
    }
}

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// A disabled control drawn as `root` shows it differs clearly from the same
// control enabled: at least 8 % of the pixels its enabled drawing puts over
// what lies behind it change, and some (its text, say) change a lot.
inline juce::String disabledLookProblem (juce::Component& root, juce::Component& c)
{
    const auto area = root.getLocalArea (&c, c.getLocalBounds()).getIntersection (root.getLocalBounds());
    if (area.isEmpty())
        return {};
    const auto snapshot = [&] { return root.createComponentSnapshot (area, true, 1.0f); };
    const auto disabled = snapshot();
    c.setVisible (false);
    const auto behind = snapshot();
    c.setVisible (true);
    c.setEnabled (true);
    const auto enabled = snapshot();
    c.setEnabled (false);
    int ink = 0, changed = 0, most = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto on = enabled.getPixelAt (x, y);
            if (colourDistance (on, behind.getPixelAt (x, y)) <= 24)
                continue;
            ++ink;
            const int d = colourDistance (on, disabled.getPixelAt (x, y));
            changed += d > 24 ? 1 : 0;
            most = std::max (most, d);
        }
    if (ink == 0 || (changed * 100 >= ink * 8 && most >= 96))
        return {};
    return "disabled, yet " + juce::String (changed) + " of its " + juce::String (ink)
           + " drawn pixels differ from its enabled look, by at most " + juce::String (most);
}

// Every shown control under `root` that is disabled itself (its parents
// enabled): buttons, switches, combo boxes, sliders and text fields.
inline void checkDisabledLooks (juce::Component& root, juce::Component& under, juce::StringArray& faults)
{
    std::vector<juce::Component*> disabled;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! text_fit::showing (*child, root))
                continue;
            const bool control = dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr
                                 || dynamic_cast<juce::Slider*> (child) != nullptr
                                 || dynamic_cast<juce::TextEditor*> (child) != nullptr;
            if (control && ! child->isEnabled() && child->getParentComponent()->isEnabled())
                disabled.push_back (child);
            else if (! control)
                visit (*child);
        }
    };
    visit (under);
    for (auto* c : disabled)
        if (const auto problem = disabledLookProblem (root, *c); problem.isNotEmpty())
            faults.add (text_fit::describe (*c, &root) + ": " + problem);
}

// Everything above for the panel as shown now.
inline juce::StringArray faultsOf (AutosamplerComponent& panel)
{
    juce::StringArray faults;
    text_fit::checkTextControls (panel, faults, [&panel] (const juce::Component& c) { return holdsVariableText (c, panel); });
    checkPaintedText (panel, faults);
    checkOverlaps (panel, {}, faults, [&panel] (const juce::Component& c) { return placedOverOthers (c, panel); });
    for (auto* c : shownChildren (panel))
        if (! panel.getLocalBounds().contains (c->getBounds()))
            faults.add (text_fit::describe (*c, &panel) + " leaves the panel " + panel.getLocalBounds().toString());
    if (panel.scanTabs.isVisible())
        for (auto* parent : { panel.scanTabs.getTabContentComponent (PluginScanTabs::pluginTabIndex),
                              (juce::Component*) &panel.scanRow })
            if (parent != nullptr)
                checkOverlaps (*parent, "scan panel: ", faults,
                               [&panel] (const juce::Component& c) { return &c == &panel.scanRow; });
    checkDisabledLooks (panel, panel, faults);
    return faults;
}

// The FX chain popup's content, while it is open.
inline juce::StringArray fxPopupFaultsOf (AutosamplerComponent& panel)
{
    juce::StringArray faults;
    auto& content = panel.fxChainPopup.fxPopupContentPanel;
    if (panel.fxChainPopup.fxChainPopup == nullptr)
    {
        faults.add ("the FX chain popup is not open");
        return faults;
    }
    text_fit::checkTextControls (content, faults, [&panel] (const juce::Component& c) { return holdsVariableText (c, panel); });
    checkOverlaps (content, "FX chain popup: ", faults,
                   [&panel] (const juce::Component& c)
                   {
                       for (const auto& overlay : panel.pluginControls.fxChooserButtons)
                           if (&c == &overlay)
                               return true;
                       return false;
                   });
    checkDisabledLooks (content, content, faults);
    faults.addArray (panel_contrast::poorContrast (content, content));
    return faults;
}
} // namespace panel_looks
