/*
 * Turns the command line into tokens and the tokens into one startup choice. Tokens come from a
 * single string (tokenise) or from ready-split arguments (fromArguments); chooseStartup then
 * queries them through hasOption and optionValue. Nothing is kept between calls.
 */
#include "application/CommandLine.h"

namespace CommandLine
{
juce::StringArray tokenise (const juce::String& commandLine)
{
    juce::StringArray tokens;
    tokens.addTokens (commandLine, " \n\r\t", "\"");
    tokens.trim();
    tokens.removeEmptyStrings (true);
    return tokens;
}

juce::StringArray fromArguments (const juce::StringArray& arguments)
{
    juce::StringArray tokens;
    // Trimming only decides whether the argument is blank; the argument itself is added untouched.
    for (const auto& argument : arguments)
        if (argument.trim().isNotEmpty())
            tokens.add (argument);
    return tokens;
}

bool hasOption (const juce::StringArray& tokens, const juce::String& option)
{
    return tokens.contains (option, false);
}

juce::String optionValue (const juce::StringArray& tokens, const juce::String& option)
{
    // The first occurrence wins, and stopping one short of the end keeps i + 1 valid.
    for (int i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i] == option)
        {
            // One pair of surrounding quotes only: a path may hold a quote at one end.
            const auto& value = tokens[i + 1];
            // The length test keeps a lone quote character, which would otherwise be both opening
            // and closing quote. "/a b" in quotes gives /a b, while a value that opens with a
            // double quote and ends with a single one stays whole.
            const bool quoted = value.length() >= 2 && value.isQuotedString() && value.getLastCharacter() == value[0];
            return quoted ? value.substring (1, value.length() - 1) : value;
        }

    return {};
}

StartupChoice chooseStartup (const juce::StringArray& tokens)
{
    StartupChoice choice;

    if (hasOption (tokens, scanPlugin))
    {
        auto plugin = optionValue (tokens, scanPlugin);
        auto output = optionValue (tokens, scanOutput);

        // With either value empty, control falls through to the next mode: a scan plug-in without
        // an output, followed by a complete runtime-host pair, starts the runtime host.
        if (plugin.isNotEmpty() && output.isNotEmpty())
        {
            choice.mode = Mode::scanWorker;
            choice.pluginPath = plugin;
            choice.outputPath = output;
            choice.loadPreflight = hasOption (tokens, loadPreflight);
            choice.runtimeProbe = hasOption (tokens, runtimeProbe);
            return choice;
        }
    }

    if (hasOption (tokens, runtimeHostPlugin))
    {
        auto plugin = optionValue (tokens, runtimeHostPlugin);
        auto state = optionValue (tokens, runtimeHostState);

        if (plugin.isNotEmpty() && state.isNotEmpty())
        {
            choice.mode = Mode::runtimeHost;
            choice.pluginPath = plugin;
            choice.outputPath = state;
            // Not part of the test above, so a missing command file does not prevent this mode.
            choice.commandPath = optionValue (tokens, runtimeHostCommand);
            return choice;
        }
    }

    if (hasOption (tokens, stressPlaybackEngine))
    {
        choice.mode = Mode::playbackEngineSelfTest;
        return choice;
    }

    choice.editorSelfTest = hasOption (tokens, stressEditorUndo);
    return choice;
}
} // namespace CommandLine
