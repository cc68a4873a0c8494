#include "editor/ExportRules.h"

#include "export/ExportTargets.h"

std::optional<ExportTargetDefaults> exportTargetDefaults (int id)
{
    using namespace ExportTargetIds;
    if (id < 1 || id > 12)
        return std::nullopt;
    if (id == opXy)
        return ExportTargetDefaults { 1, 1, true };
    if (id == tonverk || id == bento || id == decent || id == tonverkPooled)
        return ExportTargetDefaults { 2, 2, true };
    if (id == wavetable)
        return ExportTargetDefaults { std::nullopt, 2, std::nullopt };
    return ExportTargetDefaults { 2, 2, std::nullopt };
}

std::optional<ExportHint> exportTargetChangeHint (int previousId, int newId, const juce::String& wavetableDescription)
{
    using namespace ExportTargetIds;
    if (newId == previousId)
        return std::nullopt;

    if (newId == tonverkPooled)
        return ExportHint { "Tonverk+ export",
                            "Tonverk+ writes one pooled WAV and one .elmulti file. That single-file layout cannot carry "
                            "Brindlex trim points and loop handling the way normal Tonverk export does (per-sample WAVs "
                            "with trim metadata plus .elmulti).\n\nUse standard Tonverk export when you need trim points "
                            "and the usual .elmulti workflow." };

    if (newId == wavetable)
        return ExportHint { "Wavetable export",
                            "This writes one WAV file.\n\nThe box next to Wavetable picks the synth. Tonverk is one of "
                            "those formats. The last choice stays selected for the next project.\n\n"
                                + wavetableDescription };

    if (newId == ableton)
    {
        const auto samples = defaultAbletonSampleFolder();
        return ExportHint { "Ableton Sampler export",
                            "Before export you choose how samples are delivered:\n\n1. User Library folder - WAVs go to a "
                            "sample folder you pick (Browse). Default:\n"
                                + samples.getFullPathName()
                                + "\nThe .adv is saved separately in the next step (default: Music/Ableton/User "
                                  "Library/Presets/Instruments/Sampler).\n\n2. ZIP package - one archive with .adv + "
                                  "WAVs in Ableton User Library layout. Extract it into your Ableton User Library, then "
                                  "open the preset.\n\nYour last mode and sample folder are remembered." };
    }
    return std::nullopt;
}

ExportHint tonverkLoopOnlyHint()
{
    return { "Loop-only export",
             "Since Brindlex 1.3, Tonverk export ties loop end to sample end. Exporting only the audio between loop "
             "start and loop end is no longer available for Tonverk.\n\nTurn off Loop only, or pick another export "
             "target if you need that trimmed range." };
}

juce::File exportFileWithRequiredExtension (const juce::File& chosen, const juce::String& targetKey, bool isAbleton,
                                            bool abletonAsZip)
{
    juce::String extension = ".zip";
    if (isAbleton && ! abletonAsZip)
        extension = ".adv";
    else if (! isAbleton && targetKey == "bitwig")
        extension = ".multisample";
    else if (! isAbleton && targetKey == "sf2")
        extension = ".sf2";

    if (chosen.getFileExtension().toLowerCase() == extension)
        return chosen;
    return chosen.withFileExtension (extension);
}
