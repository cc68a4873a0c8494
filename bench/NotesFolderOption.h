#pragma once

// --notes_folder=<folder>: benchmarks of the user's path run on the audio
// files in that folder instead of their generated notes. The option is taken
// out of the arguments before Google Benchmark reads them.

#include <juce_core/juce_core.h>

#include <cstring>

// Empty when the option was not given.
inline juce::File& benchNotesFolder()
{
    static juce::File folder;
    return folder;
}

inline void takeNotesFolderOption (int& argc, char** argv)
{
    const char* option = "--notes_folder=";
    const auto length = std::strlen (option);
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], option, length) == 0)
            benchNotesFolder() = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i] + length);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}
