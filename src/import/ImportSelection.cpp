/*
 * Turns the pressed dialog button into the mode and algorithm numbers an import runs with,
 * carrying the silence toggle along.
 */
#include "import/ImportSelection.h"

ImportDialogSelection importSelectionForButton (ImportModeButton button, bool removeSilenceToggleOn) noexcept
{
    switch (button)
    {
        case ImportModeButton::keepExisting: return { 0, 2, removeSilenceToggleOn };
        case ImportModeButton::flux:         return { 1, 0, removeSilenceToggleOn };
        case ImportModeButton::xray:         return { 1, 1, removeSilenceToggleOn };
        case ImportModeButton::helix:        return { 1, 2, removeSilenceToggleOn };
        case ImportModeButton::oneShot:      return { 2, 2, removeSilenceToggleOn };
        case ImportModeButton::cancel:       break;
    }
    // Cancel and values outside the enumeration land here; mode -1 makes cancelled() true.
    return { -1, 2, false };
}
