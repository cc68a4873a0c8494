/*
 * Turns the numbers chosen in the export boxes into target ids, labels, audio formats and dialog
 * settings. The target id string links the steps: exportTargetIdForDeviceBoxId yields it, then
 * exportDispatchForTarget and multisampleExportDialogSpec branch on it. An ExportAudioFormat is
 * resolved per sample to a rate and a depth. Unknown ids give a default or an empty text instead
 * of an error, and the only shared state is two constant tables.
 */
#include "export/ExportTargets.h"

#include "export/ExportFileNames.h"
#include "model/AudioFileLoader.h"
#include "model/ExportNames.h"
#include "platform/UserFolders.h"

namespace
{
// Row position matters: the lookup by id reads row id - 1, so id 8 reads the eighth row,
// "tonverk_bx". Inserting or sorting rows would shift the ids after them; the display order
// belongs in listOrder.
const std::array<ExportTargetInfo, 12> targets { {
    { 1, "OP-XY", "op-xy" },
    { 2, "Tonverk", "tonverk" },
    { 3, "Bento", "bento" },
    { 4, "SFZ", "other" },
    { 5, "Logic EXS", "exs" },
    { 6, "WAV", "wav" },
    { 7, "Decent Sampler", "decent" },
    { 8, "Tonverk+ (1 elmulti & 1 wav file)", "tonverk_bx" },
    { 9, "SoundFont 2 (SF2)", "sf2" },
    { 10, "Ableton Sampler", "ableton" },
    { 11, "Bitwig Sampler", "bitwig" },
    { 12, "Wavetable", "tonverk_wt" },
} };

// "Ableton Sampler", "Bento", "Bitwig Sampler", "Decent Sampler", "Logic EXS",
// "OP-XY", "SFZ", "SoundFont 2 (SF2)", "Tonverk", "Tonverk+ ...", "Wavetable", "WAV".
const std::array<int, 12> listOrder { { 10, 3, 11, 7, 5, 1, 4, 9, 2, 8, 12, 6 } };
} // namespace

const std::array<ExportTargetInfo, 12>& exportTargetTable()
{
    return targets;
}

const std::array<int, 12>& exportDeviceBoxListOrder()
{
    return listOrder;
}

juce::String exportTargetIdForDeviceBoxId (int deviceBoxId)
{
    // Checked as a signed int before the cast to size_t: id 0 would otherwise become index -1, a
    // huge unsigned value far past the array.
    if (deviceBoxId < 1 || deviceBoxId > static_cast<int> (targets.size()))
        return "other";
    return targets[static_cast<size_t> (deviceBoxId - 1)].targetId;
}

juce::String exportTargetItemText (const juce::String& targetId)
{
    for (const auto& t : targets)
        if (targetId == t.targetId)
            return t.itemText;
    return {};
}

ExportDispatch exportDispatchForTarget (const juce::String& targetId)
{
    if (targetId == "sf2")
        return ExportDispatch::soundFont2Dialog;
    if (targetId == "ableton")
        return ExportDispatch::abletonFlow;
    if (targetId == "tonverk_wt")
        return ExportDispatch::wavetableChooser;
    return ExportDispatch::multisampleDialog;
}

ExportAudioFormat exportAudioFormatForId (int audioFormatId)
{
    switch (audioFormatId)
    {
        case 2: return { 48000.0, 24, false };
        case 3: return { 48000.0, 16, false };
        // Rate and depth 0 are not usable values; exportTargetRateForSample and
        // exportBitDepthForSample test the original flag before they read them.
        case 4: return { 0.0, 0, true };
        case 5: return { 44100.0, 24, false };
        case 7: return { 22050.0, 16, false };
        case 8: return { 11025.0, 16, false };
        default: return { 44100.0, 16, false };
    }
}

juce::String exportAudioFormatItemText (int audioFormatId)
{
    // The cases must stay in step with exportAudioFormatForId, default included, or the text would
    // name another format than the one used. Ids 1 and 6 have no case in either switch, so both
    // mean 44.1 kHz / 16 bit.
    switch (audioFormatId)
    {
        case 2: return "48kHz / 24 Bit";
        case 3: return "48kHz / 16 Bit";
        case 4: return "Original (import file)";
        case 5: return "44.1kHz / 24 Bit";
        case 7: return "22.05kHz / 16 Bit";
        case 8: return "11.025kHz / 16 Bit";
        default: return "44.1kHz / 16 Bit";
    }
}

double exportTargetRateForSample (const ExportAudioFormat& format, const SampleModel& sample)
{
    if (! format.original)
        return format.rate;
    return sample.sampleRate > 0.0 ? sample.sampleRate : 44100.0;
}

int exportBitDepthForSample (const ExportAudioFormat& format, const SampleModel& sample)
{
    if (! format.original)
        return format.bitDepth;
    // Both facts are needed to keep the source depth: without a direct lossless import or a known
    // bit count the result is 24. With both, a 12-bit source gives 16 and a 20-bit source gives
    // 24.
    if (! sample.importDirectFromLosslessUpload || sample.importSourceFileBitsPerSample <= 0)
        return 24;
    // The WAV writer writes 16- or 24-bit PCM; the records must name the depth
    // the file really has.
    return sample.importSourceFileBitsPerSample <= 16 ? 16 : 24;
}

juce::String exportDefaultBaseName (const juce::String& patchNameText, const std::vector<SampleModel>& samples,
                                    bool soundFont2)
{
    auto name = patchNameText.trim();
    if (name.isEmpty())
        name = cleanSampleBaseName (samples.data(), samples.data() + samples.size());
    // Runs after the name is chosen, so a typed name and one derived from the samples are treated
    // alike.
    name = stripConsolidatedSuffix (name);

    const auto fallback = juce::String (soundFont2 ? "Brindlex Bank" : "Brindlex Export");
    return makeSafeExportFileName (name, fallback);
}

ExportDialogSpec multisampleExportDialogSpec (const juce::String& targetId, bool isAbleton, bool abletonExportAsZip,
                                              bool exportAsFolder, const juce::String& baseName)
{
    // Tested first, so for Ableton neither targetId nor exportAsFolder has an effect.
    if (isAbleton)
        return abletonExportAsZip ? ExportDialogSpec { "Export Ableton Sampler ZIP", baseName + ".zip", "*.zip", false, false }
                                  : ExportDialogSpec { "Export Ableton Sampler Preset", baseName + ".adv", "*.adv", false, true };

    const bool bitwig = targetId == "bitwig";
    if (! exportAsFolder)
        return bitwig ? ExportDialogSpec { "Export Bitwig Sampler", baseName + ".multisample", "*.multisample", false, false }
                      : ExportDialogSpec { "Export ZIP", baseName + ".zip", "*.zip", false, false };

    // Here the extension is part of a directory name: base name "Piano" gives a folder
    // "Piano.multisample".
    if (bitwig)
        return { "Export Bitwig Sampler Folder", baseName + ".multisample", {}, true, false };
    if (targetId == "op-xy")
        return { "Export Folder", baseName + ".preset", {}, true, false };
    return { "Export Folder", baseName, {}, true, false };
}

juce::File exportDialogStartFolder (const juce::String& exportBrowserPath)
{
    // The absolute-path test comes before the juce::File is built, since that constructor expects
    // a full path. A path that names a file or a deleted folder falls through to the documents
    // folder.
    if (exportBrowserPath.isNotEmpty() && juce::File::isAbsolutePath (exportBrowserPath))
        if (const juce::File folder (exportBrowserPath); folder.isDirectory())
            return folder;
    return defaultDocumentsFolder();
}

juce::File defaultAbletonSampleFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Ableton/User Library/Samples/Imported");
}
