#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

// The computer keyboard as a piano: the letters A W S E D F T G Y H U J K O L P
// (either case) play 60..75 at octave 0, X and Z move the octave within -4..+4.
// Used by the editor and by the autosampler panel, each with its own octave and
// held keys.

// The note a letter key plays at octave 0; -1 for every other key code.
int computerKeyBaseNote (int keyCode);

// Every computer-keyboard note has this velocity.
constexpr int computerKeyVelocity = 110;

// Whether a key is physically down now, by its key code.
using KeyDownQuery = std::function<bool (int keyCode)>;
// True while a text field of any window holds the keyboard focus.
bool textFieldHasKeyboardFocus();

// Message thread only.
class ComputerKeyboardPlay
{
public:
    // A held key's note starts and stops; the key code tells which key.
    std::function<void (int keyCode, int note)> noteOn, noteOff;
    // JUCE's query reads the display's key table; tests give their own.
    KeyDownQuery isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
    std::function<bool()> textFieldHasFocus = textFieldHasKeyboardFocus;

    // True when the key was an octave or note key and is used. Ctrl, Alt and
    // Command keep every key free for shortcuts; Shift still plays notes. A
    // key already held (auto-repeat) is used without another note.
    bool keyPressed (const juce::KeyPress& key);
    // Stops the notes of keys that are up now, in key-code order, each with
    // the note it started (an octave change meanwhile does not move it).
    void keyStateChanged();
    // Stops every held note at once: a key released while nobody listens
    // (the view hidden, the focus elsewhere, the owner going) never reports.
    void releaseAllHeldKeys();

    int keyboardOctaveOffset = 0;
    // Key code -> the note it started, while the key counts as held.
    std::map<int, int> heldComputerKeys;
};
