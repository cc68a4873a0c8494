#pragma once

// The SoundFont 2 route of an import: one preset of each .sf2 file becomes
// samples. A file with several presets stops the import with a question; the
// answer is kept as the pending choice and the import runs again. The samples
// carry their preset's group id, by which the import's finish knows that they
// replace the set and which preset live play follows.

#include "formats/SfzLabels.h"
#include "model/SampleModel.h"

#include <vector>

struct Sf2PendingChoice
{
    juce::String path; // full path of the .sf2 file
    int presetIndex = -1;

    bool names (const juce::File& file) const { return path.equalsIgnoreCase (file.getFullPathName()); }
    void clear() { *this = {}; }
};

struct Sf2RouteResult
{
    enum class Outcome
    {
        imported,   // samples (if any) appended; go on with the other routes
        refused,    // several files and one needs a choice: statusText says so
        needsChoice // ask which preset of `file`, then import again
    };

    Outcome outcome = Outcome::imported;
    juce::String statusText;
    juce::File file;
    SfzOptionList options; // preset text and its zone count, in file order
};

constexpr const char* sf2ImportStatusText = "Reading SoundFont (.sf2)...";
constexpr const char* sf2ChooserTitle = "Choose a SoundFont preset";
constexpr const char* sf2ChooserMessage = "This SoundFont contains multiple presets. Choose one to import now. "
                                          "You can import the others later by adding the same .sf2 again.";

// "full path|preset index|preset name".
juce::String soundFont2PresetGroupId (const juce::File& file, int presetIndex, const juce::String& presetName);

// Imports one preset of each file in order. Failures replace importErrorText
// and the route goes on with the next file. With a stop (refused,
// needsChoice) the samples appended by this call are removed again.
Sf2RouteResult importSoundFont2Files (const juce::Array<juce::File>& sf2Files, Sf2PendingChoice& pending,
                                      std::vector<SampleModel>& collected, juce::String& importErrorText);
