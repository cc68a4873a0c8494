/*
 * Plays notes from the computer keyboard. A press is mapped to a note, stored by key code in
 * `heldComputerKeys` and reported through `noteOn`; `keyStateChanged` or `releaseAllHeldKeys`
 * later ends it through `noteOff`. The stored note is the one that was started, so an octave shift
 * while a key is down still ends the right note.
 */
#include "autosampler/panel/ComputerKeyboardPlay.h"

#include <utility>

// Laid out like a piano from middle C at 60: the row from A holds the white keys, the row above it
// the black ones. Returns -1 for a key without a note.
int computerKeyBaseNote (int keyCode)
{
    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) keyCode))
    {
        case 'A': return 60;
        case 'W': return 61;
        case 'S': return 62;
        case 'E': return 63;
        case 'D': return 64;
        case 'F': return 65;
        case 'T': return 66;
        case 'G': return 67;
        case 'Y': return 68;
        case 'H': return 69;
        case 'U': return 70;
        case 'J': return 71;
        case 'K': return 72;
        case 'O': return 73;
        case 'L': return 74;
        case 'P': return 75;
        default: return -1;
    }
}

bool textFieldHasKeyboardFocus()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

bool ComputerKeyboardPlay::keyPressed (const juce::KeyPress& key)
{
    if (textFieldHasFocus && textFieldHasFocus())
        return false;

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Command is Ctrl here; both are named for the platforms where they differ.
    if (! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown())
    {
        const auto upper = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
        if (upper == 'X' || upper == 'Z')
        {
            keyboardOctaveOffset = juce::jlimit (-4, 4, keyboardOctaveOffset + (upper == 'X' ? 1 : -1));
            return true;
        }
    }
    // Shift alone passes, so Shift+A still plays a note, whereas the octave keys need no modifier
    // at all.
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const int base = computerKeyBaseNote (code);
    if (base < 0)
        return false;
    // Key repeat calls in again while the key is down; the press is consumed without a second
    // note-on.
    if (heldComputerKeys.count (code) > 0)
        return true;

    // At offset 4 the P key gives 75 + 48 = 123, and at -4 the A key gives 12.
    const int note = juce::jlimit (0, 127, base + 12 * keyboardOctaveOffset);
    heldComputerKeys[code] = note;
    if (noteOn)
        noteOn (code, note);
    return true;
}

void ComputerKeyboardPlay::keyStateChanged()
{
    for (auto it = heldComputerKeys.begin(); it != heldComputerKeys.end();)
    {
        // An unset `isKeyDown` counts as released, so every held note ends.
        if (isKeyDown && isKeyDown (it->first))
        {
            ++it;
            continue;
        }
        // Copied before the erase destroys the entry, as the callback needs both values
        // afterwards.
        const auto [code, note] = *it;
        it = heldComputerKeys.erase (it);
        if (noteOff)
            noteOff (code, note);
    }
}

void ComputerKeyboardPlay::releaseAllHeldKeys()
{
    // Taken out first: a note-off that leads back here finds nothing held.
    const auto held = std::exchange (heldComputerKeys, {});
    // The held keys are forgotten even when no `noteOff` is set.
    if (noteOff)
        for (const auto& [code, note] : held)
            noteOff (code, note);
}
