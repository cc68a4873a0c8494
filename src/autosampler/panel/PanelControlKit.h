#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>

// Small builders the panel's control groups share.
namespace panel_kit
{
// A caption that never takes clicks.
void caption (juce::Label& label, const juce::String& text);
// Items `texts` with ids from `firstId` on, and `selectedId` selected without notification.
void fill (juce::ComboBox& box, const juce::StringArray& texts, int firstId = 1, int selectedId = 0);
// A pair or row of buttons that select one of them (radio group `group`).
void segmented (std::initializer_list<juce::Button*> buttons, int group);
// Adds every component to `parent` without showing or hiding it.
void addAll (juce::Component& parent, std::initializer_list<juce::Component*> components);
// A row of switches of which one must stay on: when none of `counted` is on
// (null entries and switches left out count for nothing), `clicked` goes back
// on without notification. True when it did.
bool keepOneSwitchOn (juce::Button& clicked, std::initializer_list<const juce::Button*> counted);
// The panel's caption grey (0xff5a5955) on `label`.
void captionColour (juce::Label& label);
// The panel's switch colours: text grey, tick blue, disabled tick grey.
void switchColours (juce::ToggleButton& toggle);
// A combo box's text, background, outline and arrow colours.
void comboColours (juce::ComboBox& box, juce::uint32 text, juce::uint32 background, juce::uint32 outline,
                   juce::uint32 arrow);
// A one-line field that keeps Return and Escape for itself and answers both
// by giving the keyboard focus away, then calling `focusPanel` (so the
// panel's note keys work again); the text stays as typed.
void singleLineReturningFocus (juce::TextEditor& editor, std::function<void()> focusPanel);
// "c" .. "b".
juce::StringArray noteLetters();
// "0" .. "8".
juce::StringArray octaves();
} // namespace panel_kit
