/*
 * Checks a command before a test starts it, and fails the test if it would run an outside program
 * missing from the build's list. startProgram asks mayStart, which turns the text from
 * refusalToStart into a test failure; an empty text means the command is accepted. Commands
 * wrapped in env or in a shell's -c line are unpacked, and what they run goes through
 * refusalToStart again, so nested wrappers are followed down to the real program.
 */
#include "support/OutsidePrograms.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace testing_support
{
namespace
{
// The programs of tests/outside-programs.txt, given by the build.
const std::set<std::string>& listedPrograms()
{
    // Split at white space once, on first use, and kept for the rest of the run.
    static const std::set<std::string> programs = [] {
        std::set<std::string> names;
        std::istringstream list (BRINDLEX_OUTSIDE_PROGRAMS);
        for (std::string name; list >> name;)
            names.insert (name);
        return names;
    }();
    return programs;
}

bool inSystemFolder (const std::string& path)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test. The closing
    // slash keeps a folder such as /usrdata from passing as /usr.
    for (const char* folder : { "/usr/", "/bin/", "/sbin/", "/lib/", "/opt/" })
        if (path.rfind (folder, 0) == 0)
            return true;
    return false;
}

std::string refusalOfProgram (const std::string& program)
{
    if (program.empty())
        return "a test starts a program with no name";
    // A path outside the system folders, such as ./build/helper, does not count as an outside
    // program and needs no entry.
    if (program.find ('/') != std::string::npos && ! inSystemFolder (program))
        return {};
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name;
    // /usr/bin/python3 gives python3.
    const auto name = program.substr (program.rfind ('/') + 1);
    if (listedPrograms().count (name) != 0)
        return {};
    return "a test starts \"" + program + "\", an outside program that tests/outside-programs.txt does not list: "
           + "list it there with the Debian package that provides it, and add that package to scripts/install-deps.sh";
}

struct ShellWord
{
    std::string text;
    bool redirection = false; // its unquoted start is [n]< or [n]>
    bool operatorOnly = false; // the redirection's target is the next word
};

// The commands of a line of simple commands joined by | ; & && || and line
// breaks, each as its words with quotes removed. False for anything more (a
// substitution, a group, an unclosed quote), which the check cannot read.
bool splitShellLine (const std::string& line, std::vector<std::vector<ShellWord>>& commands)
{
    // There is always a last command to append to. It may be left empty, as after "a;", so the
    // caller has to cope with a command of no words.
    commands.assign (1, {});
    std::string word, unquotedStart;
    bool inWord = false, quotedYet = false;
    char quote = 0;
    const auto add = [&] (char c, bool quoted) {
        inWord = true;
        word += c;
        // Once a quoted character is seen, unquotedStart stops growing. A quoted ">" therefore
        // stays an ordinary argument and is not taken for a redirection.
        quotedYet = quotedYet || quoted;
        if (! quotedYet)
            unquotedStart += c;
    };
    const auto endWord = [&] {
        if (inWord)
        {
            const auto digits = unquotedStart.find_first_not_of ("0123456789");
            ShellWord w { word };
            // Skips the leading digits: in 2>log the first other character is >, so it is a
            // redirection, while a word of digits alone is not.
            w.redirection = digits != std::string::npos && (unquotedStart[digits] == '<' || unquotedStart[digits] == '>');
            w.operatorOnly = w.redirection && ! quotedYet && word.find_first_not_of ("0123456789<>&") == std::string::npos;
            commands.back().push_back (w);
        }
        word.clear();
        unquotedStart.clear();
        inWord = quotedYet = false;
    };
    const auto endCommand = [&] {
        endWord();
        // Opens a new command only if the last one has words, so the two characters of && or ||
        // end one command, not two.
        if (! commands.back().empty())
            commands.emplace_back();
    };
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        const bool substitution = c == '`' || (c == '$' && i + 1 < line.size() && line[i + 1] == '(');
        // Comes before the substitution test, because $( and backticks are plain text between
        // single quotes but still run between double quotes.
        if (quote == '\'')
        {
            if (c == '\'')
                quote = 0;
            else
                add (c, true);
            continue;
        }
        if (quote == '"')
        {
            if (substitution)
                return false;
            if (c == '"')
                quote = 0;
            else if (c == '\\' && i + 1 < line.size())
                add (line[++i], true);
            else
                add (c, true);
            continue;
        }
        if (substitution)
            return false;
        switch (c)
        {
            case '\'':
            case '"':
                quote = c;
                // Makes an empty pair of quotes count as a word, so an empty argument is not lost.
                inWord = true;
                quotedYet = true;
                break;
            case '\\':
                if (i + 1 < line.size())
                    add (line[++i], true);
                break;
            case ' ':
            case '\t':
                endWord();
                break;
            case '\n':
            case ';':
            case '|':
                endCommand();
                break;
            case '&':
                // 2>&1 and >&2 are redirections, not a command in the background.
                if (inWord && ! quotedYet && (word.back() == '>' || word.back() == '<'))
                    add (c, false);
                else
                    endCommand();
                break;
            case '(':
            case ')':
            case '{':
            case '}':
                return false;
            default:
                add (c, false);
        }
    }
    if (quote != 0)
        return false;
    endWord();
    return true;
}

// Strips each command down to the program and its arguments and has that checked. From X=1 exec
// python3 a.py 2>log it keeps python3 and a.py. Refusals of several commands are joined with "; ",
// but a line that cannot be read, or a shell keyword in a program's place, gives one refusal for
// the whole line.
std::string refusalOfShellLine (const std::string& line)
{
    static const std::set<std::string> builtins { ":",    "[",    "cd",    "echo", "exit", "export", "false", "kill",
                                                  "printf", "read", "return", "set", "shift", "test", "trap",  "true",
                                                  "unset", "wait" };
    static const std::set<std::string> keywords { "!", "case", "do", "done", "elif", "else", "esac", "fi", "for",
                                                  "function", "if", "then", "until", "while" };
    std::vector<std::vector<ShellWord>> commands;
    if (! splitShellLine (line, commands))
        return "a test runs a shell line the check of outside programs cannot read (use simple commands): " + line;
    std::string refusals;
    for (const auto& command : commands)
    {
        std::vector<std::string> argv;
        for (size_t i = 0; i < command.size(); ++i)
        {
            if (command[i].redirection)
            {
                i += command[i].operatorOnly ? 1 : 0;
                continue;
            }
            const auto& text = command[i].text;
            // NAME=value is a setting only ahead of the program; after it, the same text is an
            // argument and is kept.
            const bool assignment = argv.empty() && text.find ('=') != std::string::npos && text[0] != '=';
            if (! assignment && ! (argv.empty() && (text == "exec" || text == "command")))
                argv.push_back (text);
        }
        // Builtins run inside the shell and start no program, so they need no entry in the list.
        if (argv.empty() || builtins.count (argv[0]) != 0)
            continue;
        if (keywords.count (argv[0]) != 0)
            return "a test runs a shell line the check of outside programs cannot read (use simple commands): " + line;
        if (const auto refusal = refusalToStart (argv); ! refusal.empty())
            refusals += (refusals.empty() ? "" : "; ") + refusal;
    }
    return refusals;
}

// env's own options and NAME=value settings come before the program it runs.
std::vector<std::string> programOfEnv (const std::vector<std::string>& argv)
{
    size_t i = 1;
    while (i < argv.size())
    {
        const auto& a = argv[i];
        // These options take their value from the next word. In env -u HOME LANG=C python3 x.py
        // the index goes from 1 to 3 to 4 and stops at python3.
        if (a == "-u" || a == "-C" || a == "--unset" || a == "--chdir")
            i += 2;
        else if (a.empty() || a[0] == '-' || a.find ('=') != std::string::npos)
            ++i;
        else
            break;
    }
    // A lone "env -u" moves the index to 3 with only 2 words, so it is capped and the result is
    // empty.
    return { argv.begin() + (std::ptrdiff_t) std::min (i, argv.size()), argv.end() };
}
} // namespace

std::string refusalToStart (const std::vector<std::string>& argv)
{
    if (argv.empty())
        return "a test starts a program with no name";
    // The wrapper comes first: env or a shell must itself pass before its contents are looked at.
    if (auto refusal = refusalOfProgram (argv[0]); ! refusal.empty())
        return refusal;
    const auto name = argv[0].substr (argv[0].rfind ('/') + 1);
    if (name == "env")
    {
        const auto program = programOfEnv (argv);
        // With no program after its settings, env starts nothing further, so there is nothing left
        // to refuse.
        return program.empty() ? std::string() : refusalToStart (program);
    }
    if ((name == "sh" || name == "bash" || name == "dash") && argv.size() > 2 && argv[1] == "-c")
        return refusalOfShellLine (argv[2]);
    return {};
}

bool mayStart (const std::vector<std::string>& argv)
{
    const auto refusal = refusalToStart (argv);
    if (refusal.empty())
        return true;
    // Records the failure without leaving the function, so the caller still gets false and can
    // skip the start.
    ADD_FAILURE() << refusal;
    return false;
}

bool mayStart (const juce::StringArray& argv)
{
    std::vector<std::string> words;
    for (const auto& a : argv)
        words.push_back (a.toStdString());
    return mayStart (words);
}

bool startProgram (juce::ChildProcess& process, const juce::StringArray& argv, int streamFlags)
{
    // A refused command never reaches process.start. False can mean a refusal or a failed start;
    // only the refusal adds a test failure here.
    return mayStart (argv) && process.start (argv, streamFlags);
}
} // namespace testing_support
