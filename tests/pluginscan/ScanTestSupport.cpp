/*
 * Runs the scan program for the tests and turns its result file into text that compares directly
 * with text made by `joined`. A test creates a private folder, names a file in it as the program's
 * output and hands that file to resultLines, which reads the raw bytes, checks their form and
 * drops the carriage returns. The form checks are non-fatal, so a malformed file fails the test
 * but still yields its lines.
 */
#include "pluginscan/ScanTestSupport.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace scantest
{
juce::File privateFolder (const juce::String& prefix)
{
    const auto folder = testing_support::makeTempFolder (prefix);
    chmod (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

testing_support::ChildRun runScanProgram (const std::vector<std::string>& arguments,
                                          const std::map<std::string, std::string>& environment, double timeoutSeconds)
{
    std::vector<std::string> argv { BRINDLEX_PLUGIN_SCAN };
    argv.insert (argv.end(), arguments.begin(), arguments.end());
    auto env = environment;
    // emplace leaves an existing key alone, so a DISPLAY given by the caller wins.
    env.emplace ("DISPLAY", "");
    return testing_support::runChild (argv, env, timeoutSeconds);
}

std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return {};
    return std::string ((const char*)data.getData(), data.getSize());
}

std::string resultLines (const juce::File& file)
{
    const auto bytes = fileBytes (file);
    EXPECT_FALSE (bytes.rfind ("\xEF\xBB\xBF", 0) == 0) << "byte-order mark";
    EXPECT_FALSE (! bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) << "line end after the last line";
    std::string lines;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone carriage return";
            continue;
        }
        if (bytes[i] == '\n')
        {
            EXPECT_TRUE (i > 0 && bytes[i - 1] == '\r') << "lone line feed";
        }
        lines += bytes[i];
    }
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (lines.c_str(), (int)lines.size())) << "not UTF-8";
    return lines;
}

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    // No separator is added while the text is empty, so leading empty entries leave no trace.
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}
} // namespace scantest
