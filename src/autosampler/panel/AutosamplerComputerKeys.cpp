// The computer keyboard on the autosampler panel: keys seen while the focus
// is inside the panel play the source through the note previews.
#include "autosampler/panel/AutosamplerComponent.h"

void AutosamplerComponent::wireComputerKeyboard()
{
    computerKeyboard.noteOn = [this] (int, int note) { notePreviews.noteOnPreview (note, computerKeyVelocity); };
    computerKeyboard.noteOff = [this] (int, int note) { notePreviews.noteOffPreview (note); };
}

bool AutosamplerComponent::keyPressed (const juce::KeyPress& key)
{
    return computerKeyboard.keyPressed (key);
}

bool AutosamplerComponent::keyStateChanged (bool)
{
    computerKeyboard.keyStateChanged();
    // Never used up: the editor above releases its own keys.
    return false;
}

// A key released while the panel is hidden or without the focus never
// reaches the panel: its note stops when the panel loses either.
void AutosamplerComponent::visibilityChanged()
{
    if (! isVisible())
    {
        computerKeyboard.releaseAllHeldKeys();
        closeWindowsOpenedByPanel();
    }
    showStartupNoticeOnceShown();
}

void AutosamplerComponent::focusOfChildComponentChanged (FocusChangeType)
{
    if (! hasKeyboardFocus (true))
        computerKeyboard.releaseAllHeldKeys();
}
