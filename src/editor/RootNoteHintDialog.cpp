/*
 * Builds the texts of the root-note hint and shows them in a window that does not block, with the
 * caller's action behind one of its buttons.
 */
#include "editor/RootNoteHintDialog.h"

juce::String rootNoteHintTitle()
{
    return "Check root notes";
}

juce::String rootNoteHintMessage()
{
    // Only the commas separate paragraphs; adjacent literals without one join into a single
    // string, and a blank line goes between the results.
    return juce::StringArray {
        "All imported files share the same root / unity note in metadata, but the file names suggest different "
        "pitches (or one consistent pitch that differs from the header).",
        "Some sampler tools always write the same note into WAV/AIFF metadata even when the file name reflects the "
        "real key.",
        "Press \"Use filenames\" to read the pitch from each file name (e.g. \"Whistle A#1.wav\" -> A#1). Otherwise "
        "review the root fields on the cards manually (e.g. c3, F#4, MIDI 0-127).",
        "Velocity or round-robin groups that share one root were skipped for this check.",
    }.joinIntoString ("\n\n");
}

void showSuspiciousUniformMetaRootImportHintAsync (std::function<void()> useFileNames)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (rootNoteHintTitle())
                             .withMessage (rootNoteHintMessage())
                             .withButton ("Use filenames")
                             .withButton ("OK");
    // The callback is moved into the lambda because the window outlasts this call.
    juce::AlertWindow::showAsync (options, [useFileNames = std::move (useFileNames)] (int result)
    {
        // Result 1 is the first button added, so the button order matters. An empty callback is
        // skipped.
        if (result == 1 && useFileNames)
            useFileNames();
    });
}
