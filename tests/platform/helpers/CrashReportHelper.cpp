// Starts crash reporting into the folder given on the command line, then
// crashes. Modes: "crash" (reporting on), "revoked" (started, then closed).
#include "platform/CrashReport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
[[gnu::noinline]] void crashNow()
{
    // The compiler cannot see the address, so the faulting store stays.
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*> (address) = 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <database folder> crash|revoked\n", argv[0]);
        return 2;
    }

    auto* options = sentry_options_new();
    sentry_options_set_release (options, "brindlex@2.1.0");
    sentry_options_set_environment (options, "production");
    sentry_options_set_database_path (options, argv[1]);
    if (sentry_init (options) != 0)
        return 3;

    sentry_set_tag ("build_kind", "release");
    sentry_set_tag ("os.family", "linux");

    // A tag that names a personal file: it must not reach the report as is.
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", "/home/someone");
    sentry_set_tag ("last_file", (home + "/Music/My Takes/violin C3.wav").toRawUTF8());

    if (std::strcmp (argv[2], "revoked") == 0)
        sentry_close();

    crashNow();
    return 0;
}
