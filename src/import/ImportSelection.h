#pragma once

// The import mode dialog's answer and the selection each of its buttons gives.

// mode: negative cancelled, 0 Keep Existing Loop, 1 Find New Loop, 2 One Shot.
// algorithm: FindLoopOptions::Algorithm (0 Flux, 1 X-ray, 2 Helix); 2 unless
// mode is 1.
struct ImportDialogSelection
{
    int mode = -1;
    int algorithm = 2;
    bool removeLeadingSilence = false;

    bool cancelled() const noexcept { return mode < 0; }
};

enum class ImportModeButton
{
    keepExisting,
    flux,
    xray,
    helix,
    oneShot,
    cancel
};

// The selection a choosing button reports; Cancel ignores the toggle.
ImportDialogSelection importSelectionForButton (ImportModeButton button, bool removeSilenceToggleOn) noexcept;
