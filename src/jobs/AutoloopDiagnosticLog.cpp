/*
 * Builds the text of the loop diagnostic log from values the caller hands in and appends it to the
 * file. The text functions touch no file, and the append reports failure by its result.
 */
#include "jobs/AutoloopDiagnosticLog.h"

#include "platform/StateFolder.h"

#include <algorithm>

juce::File autoloopDiagnosticLogFile()
{
    return brindlexStateFolder().getChildFile ("Brindlex-autoloop-diag.log");
}

juce::String autoloopDiagnosticHeader (const juce::Time& time, int sampleCount)
{
    return time.toString (true, true) + " === Autosample-Import (" + juce::String (sampleCount) + " samples) ===";
}

juce::String autoloopLoopPercentText (juce::int64 loopStart, juce::int64 loopEnd, juce::int64 length)
{
    // A length below 2 counts as 2, which rules out a division by zero. A loop from 6000 to 38400
    // in 48000 frames gives "12.5%-80.0%".
    const double len = (double) std::max<juce::int64> (length, 2);
    return juce::String (100.0 * (double) loopStart / len, 1) + "%-" + juce::String (100.0 * (double) loopEnd / len, 1) + "%";
}

juce::String autoloopDiagnosticLine (const SampleModel& s, bool eligible, const juce::String& before,
                                     const juce::String& after)
{
    auto name = s.fileName.isEmpty() ? juce::String ("(unnamed)") : s.fileName;
    name = name.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');
    return "  " + name + " | lockedOut=" + juce::String (s.autosampleLockedOutputSamples)
         + " | auth=" + (s.loopBoundsAuthority == 0 ? "algo" : "manual") + " | hasLoop=" + (s.hasExistingLoop ? "1" : "0")
         + " | len=" + juce::String (std::max<juce::int64> (s.length, 2)) + " | eligible=" + (eligible ? "1" : "0")
         + " | before=" + before + " | after=" + after;
}

bool appendAutoloopDiagnosticLog (const juce::String& text, const juce::File& log)
{
    if (! log.getParentDirectory().createDirectory().wasOk())
        return false;
    // Opening an existing file this way continues at its end, so earlier blocks stay.
    juce::FileOutputStream out (log, 16384);
    if (! out.openedOk())
        return false;
    // CR LF is first reduced to LF; otherwise the second replacement would turn it into CR CR LF.
    const auto normalised = (text + "\n").replace ("\r\n", "\n").replace ("\n", "\r\n");
    out.writeText (normalised, false, false, nullptr);
    out.flush();
    return out.getStatus().wasOk();
}
