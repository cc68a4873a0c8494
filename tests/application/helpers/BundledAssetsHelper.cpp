// Uses the files that ship with the program the way the program does, from
// wherever this helper lies: an Ableton export beside a sample folder, an empty
// keyboard preset library seeded with the factory presets, the logos and the
// Decent Sampler picture. One line per use.
//
//   bundled_assets_helper <work folder>
#include "export/ExportJob.h"
#include "liveplay/KeyboardPresetLibrary.h"
#include "platform/BundledAssets.h"

#include "ExportTestSamples.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: bundled_assets_helper <work folder>\n";
        return 2;
    }
    const juce::File work (argv[1]);

    ExportJobOptions options;
    options.targetId = "ableton";
    options.isAbleton = true;
    options.ableton.sampleFolder = work.getChildFile ("Samples");
    options.chosenLocation = work.getChildFile ("Pad.adv");
    options.audioFormatId = 3;
    options.patchNameText = "Pad";
    const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 2, 48000.0, 4800, 1), options);
    std::cout << "ableton: " << (outcome.status == ExportOutcome::Status::done ? "done" : outcome.statusLine) << "\n";

    const auto library = loadKeyboardPresetLibraryFile (work.getChildFile ("library"), factoryKeyboardPresetTexts());
    std::cout << "factory presets:";
    for (const auto& preset : library.presets)
        std::cout << " " << preset.name;
    std::cout << "\n";

    for (const auto* path : { "brindlex_logo_white.svg", "brindlex_logo_dark.svg", "ds_background.png" })
        std::cout << path << ": " << findBundledAsset (path).getSize() << "\n";
    return 0;
}
