/*
 * Checks how a host turns a path into a plug-in: first the two path helpers on tables of literal
 * paths, then counting and loading through a PluginHost, and last the refusal of a component path
 * on Linux. Changes to HOME go through a guard that lasts for its scope. Where a real bundle is
 * loaded, it is first installed under the current HOME, because the tilde path resolves against
 * that same variable.
 */
#include "PluginTestSupport.h"

#include "pluginhost/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace plugintest;

namespace
{

// The old value is copied before HOME changes, because the pointer from getenv may not survive
// setenv. A null value removes the variable. Guards may nest: they are destroyed in reverse order,
// so the inner one puts back the value set by the outer one.
class ScopedHome
{
public:
    explicit ScopedHome (const char* value)
    {
        if (const char* home = std::getenv ("HOME"))
            saved = home;
        if (value == nullptr)
            unsetenv ("HOME");
        else
            setenv ("HOME", value, 1);
    }
    ~ScopedHome() { setenv ("HOME", saved.c_str(), 1); }

private:
    std::string saved;
};

TEST (PluginHostPaths, HomeExpansionCases)
{
    const ScopedHome home ("/home/tester");
    struct Case
    {
        const char* path;
        const char* expanded;
    };
    const Case cases[] = {
        { "~/.clap/Synth.clap", "/home/tester/.clap/Synth.clap" },
        { "~/", "/home/tester/" },
        { "~", "~" },
        { "~user/Synth.clap", "~user/Synth.clap" },
        { "/abs/~/Synth.clap", "/abs/~/Synth.clap" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ph::expand_home_path (c.path), c.expanded) << c.path;

    const ScopedHome noHome (nullptr);
    EXPECT_EQ (ph::expand_home_path ("~/.clap/Synth.clap"), "~/.clap/Synth.clap");
}

TEST (PluginHostPaths, FormatByExactExtension)
{
    struct Case
    {
        const char* path;
        int format;
    };
    // Only the last extension counts, in exact lower case: `Synth.clap.bak` gives 0, as does a
    // `.clap` on a folder or a trailing slash.
    const Case cases[] = {
        { "/p/Synth.clap", 1 }, { "/p/Synth.vst3", 2 },     { "/p/Synth.component", 3 },
        { "/p/Synth.CLAP", 0 }, { "/p/Synth.Vst3", 0 },     { "/p/Synth", 0 },
        { "/p.clap/Synth", 0 }, { "/p/Synth.clap.bak", 0 }, { "/p/Synth.vst3/", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ph::plugin_format_from_path (c.path), c.format) << c.path;
}

TEST (PluginHostLoad, UnknownExtensionsFailWithTheExtensionAsWritten)
{
    struct Case
    {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        { "/p/Synth.CLAP", "Unbekanntes Plugin-Format: .CLAP" },
        { "/p/Synth", "Unbekanntes Plugin-Format: " },
        { "/p/Synth.so", "Unbekanntes Plugin-Format: .so" },
    };
    // One host serves all rows, so each failed load must replace the previous row's text.
    ph::PluginHost host;
    for (const auto& c : cases)
    {
        EXPECT_EQ (host.load (c.path, 0), nullptr) << c.path;
        EXPECT_EQ (host.last_error(), c.error);
        EXPECT_EQ (host.count_plugins (c.path), 0u);
        EXPECT_EQ (host.last_error(), c.error) << "count_plugins leaves the last error alone";
    }
}

TEST (PluginHostLoad, TildePathLoadsFromHomeAndSuccessClearsTheError)
{
    installedClap();
    ph::PluginHost host;
    // A failed load comes first so that there is an error for the successful one to clear.
    EXPECT_EQ (host.load ("/p/Synth.txt", 0), nullptr);
    EXPECT_FALSE (host.last_error().empty());

    EXPECT_EQ (host.count_plugins ("~/.clap/BrindlexTest.clap"), 4u);
    auto plugin = host.load ("~/.clap/BrindlexTest.clap", 0);
    ASSERT_NE (plugin, nullptr) << host.last_error();
    EXPECT_EQ (host.last_error(), "");
    EXPECT_EQ (plugin->format(), 1);
    EXPECT_EQ (plugin->name(), "Brindlex Test Synth");
    EXPECT_EQ (plugin->vendor(), "Brindlex Tests");
}

TEST (PluginHostLoad, WithoutHomeTheTildeStaysAndTheLoaderFails)
{
    // Installed while HOME is still set, since the bundle's folder is built from it.
    installedClap();
    const ScopedHome noHome (nullptr);
    ph::PluginHost host;
    EXPECT_EQ (host.load ("~/.clap/BrindlexTest.clap", 0), nullptr);
    EXPECT_EQ (host.last_error().rfind ("dlopen: ", 0), 0u) << host.last_error();
    EXPECT_NE (host.last_error().find ("angegebener Pfad: \"~/.clap/BrindlexTest.clap\""), std::string::npos);
}

TEST (AudioUnitHosting, RefusedOnLinuxWithoutOpeningAnything)
{
    ph::PluginHost host;
    EXPECT_EQ (host.count_plugins ("/Library/Audio/Plug-Ins/Components/Synth.component"), 0u);
    EXPECT_EQ (host.load ("/Library/Audio/Plug-Ins/Components/Synth.component", 0), nullptr);
    EXPECT_EQ (host.last_error(), "Audio-Unit-Plugins werden unter Linux nicht unterstützt");
}

} // namespace
