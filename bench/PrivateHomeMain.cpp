// main for benchmarks of code that reads and writes its settings: a private
// home folder keeps the user's own settings out of reach.
#include "NotesFolderOption.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    takeNotesFolderOption (argc, argv); // read before HOME changes, relative to the working folder
    std::string home = "/tmp/brindlex-bench-home-XXXXXX";
    if (mkdtemp (home.data()) == nullptr)
        return 1;
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    juce::File (juce::String (home)).deleteRecursively();
    return 0;
}
