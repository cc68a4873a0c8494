/*
 * Sets up labels, combo boxes, buttons and text fields in one uniform way for the control groups
 * that call it. Texts, selections and toggle states are written without notification, so neither
 * building a control nor correcting it runs its owner's callbacks.
 */
#include "autosampler/panel/PanelControlKit.h"

#include "looks/ComponentColours.h"

namespace panel_kit
{
void caption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (juce::Justification::centredLeft);
}

void fill (juce::ComboBox& box, const juce::StringArray& texts, int firstId, int selectedId)
{
    box.clear (juce::dontSendNotification);
    // Ids follow the list order: the twelve note letters with `firstId` 1 get 1 for "c" to 12 for
    // "b".
    for (int i = 0; i < texts.size(); ++i)
        box.addItem (texts[i], firstId + i);
    // JUCE reserves id 0 for "nothing selected", so 0 leaves the box empty and `firstId` has to be
    // at least 1.
    if (selectedId != 0)
        box.setSelectedId (selectedId, juce::dontSendNotification);
}

void segmented (std::initializer_list<juce::Button*> buttons, int group)
{
    for (auto* b : buttons)
    {
        b->setClickingTogglesState (true);
        // In a radio group a click on the lit button leaves it on. JUCE looks for the group among
        // siblings, so the buttons need the same parent.
        b->setRadioGroupId (group, juce::dontSendNotification);
    }
}

void addAll (juce::Component& parent, std::initializer_list<juce::Component*> components)
{
    for (auto* c : components)
        parent.addChildComponent (c);
}

bool keepOneSwitchOn (juce::Button& clicked, std::initializer_list<const juce::Button*> counted)
{
    for (const auto* b : counted)
        if (b != nullptr && b->getToggleState())
            return false;
    // Reached when no counted switch is on, typically because the click has just turned off the
    // last one. The silent write keeps the click handler from running again.
    clicked.setToggleState (true, juce::dontSendNotification);
    return true;
}

void captionColour (juce::Label& label)
{
    setColourOf (label, juce::Label::textColourId, juce::Colour (0xff5a5955u));
}

void switchColours (juce::ToggleButton& toggle)
{
    setColours (toggle, { { juce::ToggleButton::textColourId, juce::Colour (0xff5a5955u) },
                          { juce::ToggleButton::tickColourId, juce::Colour (0xff2872ccu) },
                          { juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff8a8985u) } });
}

void comboColours (juce::ComboBox& box, juce::uint32 text, juce::uint32 background, juce::uint32 outline, juce::uint32 arrow)
{
    setColours (box, { { juce::ComboBox::textColourId, juce::Colour (text) },
                       { juce::ComboBox::backgroundColourId, juce::Colour (background) },
                       { juce::ComboBox::outlineColourId, juce::Colour (outline) },
                       { juce::ComboBox::arrowColourId, juce::Colour (arrow) } });
}

void singleLineReturningFocus (juce::TextEditor& editor, std::function<void()> focusPanel)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setEscapeAndReturnKeysConsumed (true);
    // The editor stores this callback itself, so the captured reference lasts as long as the
    // callback does. Both keys get their own copy.
    const auto handBack = [&editor, focusPanel = std::move (focusPanel)]
    {
        // Focus is released first, so that whatever `focusPanel` focuses is not undone.
        editor.giveAwayKeyboardFocus();
        if (focusPanel)
            focusPanel();
    };
    editor.onReturnKey = handBack;
    editor.onEscapeKey = handBack;
}

juce::StringArray noteLetters()
{
    // The position is the semitone above C, which `NoteRangeControls` relies on when it computes
    // note id - 1.
    return { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
}

juce::StringArray octaves()
{
    return { "0", "1", "2", "3", "4", "5", "6", "7", "8" };
}
} // namespace panel_kit
