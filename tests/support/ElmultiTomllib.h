#pragma once

#include "support/OutsidePrograms.h"

#include <juce_core/juce_core.h>

// Reads an .elmulti text with Python's own TOML reader. Returns the name and
// every slot's sample value, one per line, or the reader's complaint.
inline juce::String readElmultiWithTomllib (const juce::String& text)
{
    const auto file = juce::File::createTempFile (".elmulti");
    if (! file.replaceWithText (text, false, false, "\n"))
        return "could not write";
    const juce::String script =
        "import sys, tomllib\n"
        "d = tomllib.load(open(sys.argv[1], 'rb'))\n"
        "out = [d['name']] + [s['sample'] for z in d.get('key-zones', []) for l in z['velocity-layers'] for s in l['sample-slots']]\n"
        "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n";
    juce::ChildProcess process;
    juce::String output = "could not start python3";
    if (testing_support::startProgram (process, juce::StringArray { "python3", "-c", script, file.getFullPathName() },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        output = juce::String::fromUTF8 (process.readAllProcessOutput().toRawUTF8());
        process.waitForProcessToFinish (30000);
    }
    file.deleteFile();
    return output;
}
