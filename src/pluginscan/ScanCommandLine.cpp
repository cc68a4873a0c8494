/*
 * Turns the command line into one of three jobs: hosting a plug-in, scanning one into a result
 * file, or scanning one to the output stream. parse collects every option without judging it, and
 * run picks the job from what is present. Both kinds of scan catch every exception and report it
 * as the same two lines with exit status 1.
 */
#include "pluginscan/ScanCommandLine.h"

#include "pluginscan/PluginScan.h"
#include "pluginscan/RuntimeHost.h"
#include "pluginscan/ScanCrashHandler.h"
#include "platform/SafeFileReplace.h"

namespace ScanCommandLine
{
namespace
{
// Gives the token after the first match, whatever it looks like. The loop stops one short of the
// end, so an option in last place has no value and gives an empty string.
juce::String valueAfter (const juce::StringArray& tokens, const char* option)
{
    for (int i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i] == option)
            return tokens[i + 1];
    return {};
}

const juce::String exceptionLines = "status=fail\nreason=exception-during-scan";

// Written beside the target and moved over it only once it is whole: JUCE's
// own replace would move a cut file over it on a full disk, and the program
// would read a cut result as a whole one.
bool writeResultFile (const juce::File& file, const juce::String& text)
{
    // CR LF line ends, as before.
    const auto crlf = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    // The length is in UTF-8 bytes, not characters, so text beyond ASCII is not cut short.
    return replaceFileWithData (file, crlf.toRawUTF8(), crlf.getNumBytesAsUTF8()).wasOk();
}

// Takes the plug-in path from the first token, so run calls it only when there is one; flags may
// follow the path.
int scanToStream (const Arguments& args, std::ostream& out)
{
    try
    {
        const auto lines = runPluginScan (args.tokens[0], args.loadPreflight, args.runtimeProbe, args.scanEffects);
        out << joinLines (lines).toStdString() << "\n";
        return 0;
    }
    catch (...)
    {
        out << exceptionLines.toStdString() << "\n";
        return 1;
    }
}
} // namespace

// The crash handler is armed before the plug-in is touched and disarmed only after the result or
// the failure lines were written, on both paths.
int scanToResultFile (const juce::String& pluginPath, const juce::String& outputPath, bool loadPreflight,
                      bool runtimeProbe, bool scanEffects)
{
    const juce::File resultFile (outputPath);
    armScanCrashHandler (resultFile);
    int status = 0;
    try
    {
        const auto lines = runPluginScan (pluginPath, loadPreflight, runtimeProbe, scanEffects);
        if (! writeResultFile (resultFile, joinLines (lines)))
        {
            // A stale file must not pass for this scan's result.
            resultFile.deleteFile();
            status = 1;
        }
    }
    catch (...)
    {
        // The outcome of this write is not needed: the status is 1 either way.
        writeResultFile (resultFile, exceptionLines);
        status = 1;
    }
    disarmScanCrashHandler();
    return status;
}

// Blank arguments are dropped before options are matched; the others keep their spaces, as a path
// may contain them. Flags count at any position.
Arguments parse (const juce::StringArray& arguments)
{
    Arguments args;
    for (const auto& argument : arguments)
        if (argument.trim().isNotEmpty())
            args.tokens.add (argument);
    args.scanPlugin = valueAfter (args.tokens, "--scan-plugin");
    args.scanOutput = valueAfter (args.tokens, "--scan-output");
    args.hostPlugin = valueAfter (args.tokens, "--runtime-host-plugin");
    args.hostState = valueAfter (args.tokens, "--runtime-host-state");
    args.hostCommand = valueAfter (args.tokens, "--runtime-host-command");
    args.loadPreflight = args.tokens.contains ("--load-preflight");
    args.runtimeProbe = args.tokens.contains ("--runtime-probe");
    args.scanEffects = args.tokens.contains ("--scan-fx");
    return args;
}

juce::String joinLines (const juce::StringArray& lines)
{
    return lines.joinIntoString ("\n");
}

int run (const juce::StringArray& arguments, std::ostream& out, const DeviceManagerFactory& makeDeviceManager)
{
    const auto args = parse (arguments);
    // Hosting comes first and wins when scan options are given too. The command file is optional:
    // without it the host plays on but takes no commands.
    if (args.hostPlugin.isNotEmpty() && args.hostState.isNotEmpty())
        return runRuntimeHost (args.hostPlugin, args.hostState, args.hostCommand, makeDeviceManager);
    if (args.scanPlugin.isNotEmpty() && args.scanOutput.isNotEmpty())
        return scanToResultFile (args.scanPlugin, args.scanOutput, args.loadPreflight, args.runtimeProbe, args.scanEffects);
    if (! args.tokens.isEmpty())
        return scanToStream (args, out);
    out << "Usage: BrindlexPluginScan --scan-plugin <path> --scan-output <file> [--load-preflight] [--runtime-probe] [--scan-fx]\n"
        << "   or: BrindlexPluginScan --runtime-host-plugin <path> --runtime-host-state <file> [--runtime-host-command <file>]\n";
    // Differs from a failed scan's 1, but the runtime host also returns 2, when it could not
    // create the plug-in instance.
    return 2;
}
} // namespace ScanCommandLine
