/*
 * Words the reason why previews are silent from a snapshot of both device managers.
 * readPreviewOutputFacts fills the facts, and describePreviewOutputProblem tests them in a fixed
 * order, the first match giving the sentence.
 */
#include "autosampler/runtime/PreviewOutputProblem.h"

#include "platform/AudioOutputOpenFailure.h"

namespace
{
constexpr const char* silentPreviews = "Instrument previews";

juce::String withLowerCaseStart (const juce::String& sentence)
{
    // Lets a full sentence follow a colon: "No device" becomes "no device"; empty text stays
    // empty.
    const auto text = sentence.trim();
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}
} // namespace

juce::String describePreviewOutputProblem (const PreviewOutputFacts& f)
{
    if (f.previewOpen && f.previewPlaying)
        return {};
    // A stream that stopped under an open device: the output itself is gone
    // (ALSA reports an I/O error once a sound server or card disappears).
    if (f.previewOpen)
        return platform::describeLostAudioOutput (silentPreviews, f.outputName, f.previewDriverText);
    // From here on the preview has no open device. The editor's stopped stream is tested before
    // the open error, because a lost output explains both.
    if (f.editorOpen && ! f.editorPlaying)
        return platform::describeLostAudioOutput (silentPreviews, f.outputName,
                                                  f.editorDriverText.isNotEmpty() ? f.editorDriverText : f.previewDriverText);
    // The editor is playing at this point, so the preview's failed open is described as a second
    // open of an output in use.
    if (f.editorOpen && f.previewDriverText.isNotEmpty())
        return platform::describeSecondOutputOpenFailure (silentPreviews, f.outputName, f.previewDriverText, true);
    if (f.editorProblem.isNotEmpty())
        return juce::String (silentPreviews) + " are silent: " + withLowerCaseStart (f.editorProblem);
    if (f.previewDriverText.isNotEmpty())
        return platform::describeSecondOutputOpenFailure (silentPreviews, f.outputName, f.previewDriverText, false);
    return juce::String (silentPreviews) + " are silent: no audio output is open.";
}

PreviewOutputFacts readPreviewOutputFacts (juce::AudioDeviceManager& preview, juce::AudioDeviceManager& editor,
                                           const juce::String& previewOpenError, const juce::String& editorProblem)
{
    PreviewOutputFacts f;
    f.outputName = editor.getAudioDeviceSetup().outputDeviceName;
    f.previewDriverText = previewOpenError;
    if (auto* device = preview.getCurrentAudioDevice(); device != nullptr && device->isOpen())
    {
        f.previewOpen = true;
        f.previewPlaying = device->isPlaying();
        // A stopped stream's own error replaces the error of the last open, which no longer
        // applies to an open device.
        if (! f.previewPlaying)
            f.previewDriverText = device->getLastError();
    }
    if (auto* device = editor.getCurrentAudioDevice(); device != nullptr && device->isOpen())
    {
        f.editorOpen = true;
        f.editorPlaying = device->isPlaying();
        f.editorDriverText = f.editorPlaying ? juce::String() : device->getLastError();
    }
    f.editorProblem = editorProblem;
    return f;
}
