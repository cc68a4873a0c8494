#pragma once

// The test plug-ins' log: one line per call, appended to the file named by
// BRINDLEX_TEST_PLUGIN_LOG, opened and closed each time so a crash loses nothing.
// With BRINDLEX_TEST_PLUGIN_LOG_PID set, each line ends in " pid=<process id>",
// so a test can tell which process made each call.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace brindlex_test_plugin
{
namespace
{

void logLine (const char* format, ...)
{
    const char* path = std::getenv ("BRINDLEX_TEST_PLUGIN_LOG");
    if (path == nullptr)
        return;
    FILE* file = std::fopen (path, "a");
    if (file == nullptr)
        return;
    va_list args;
    va_start (args, format);
    std::vfprintf (file, format, args);
    va_end (args);
    if (std::getenv ("BRINDLEX_TEST_PLUGIN_LOG_PID") != nullptr)
        std::fprintf (file, " pid=%ld", (long)getpid());
    std::fputc ('\n', file);
    std::fclose (file);
}

} // namespace
} // namespace brindlex_test_plugin

// A CLAP or VST3 rule the host broke.
#define RULE(...) logLine ("RULE: " __VA_ARGS__)
