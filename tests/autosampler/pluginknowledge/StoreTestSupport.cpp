#include "StoreTestSupport.h"

#include "support/ChildProcess.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store_test
{
juce::String logOfSavesOverFileSizeLimit (long limitBytes, const std::function<void (const PluginStoreLog&)>& saves)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return "child: no pipe";

    const auto pid = ::fork();
    if (pid == 0)
    {
        ::close (fds[0]);
        ::signal (SIGXFSZ, SIG_IGN);
        rlimit small {};
        ::getrlimit (RLIMIT_FSIZE, &small);
        small.rlim_cur = static_cast<rlim_t> (limitBytes);
        if (::setrlimit (RLIMIT_FSIZE, &small) != 0)
            ::_exit (3);
        const PluginStoreLog log = [fd = fds[1]] (const juce::String& line)
        {
            const auto text = (line + "\n").toStdString();
            [[maybe_unused]] const auto written = ::write (fd, text.data(), text.size());
        };
        saves (log);
        ::_exit (0);
    }

    ::close (fds[1]);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read (fds[0], buffer, sizeof (buffer))) > 0;)
        received.append (buffer, static_cast<size_t> (n));
    ::close (fds[0]);

    int status = 0;
    ::waitpid (pid, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return "child: ended with status " + juce::String (status);
    return juce::String (received);
}

juce::String xmllintErrors (const juce::File& file)
{
    const auto run = testing_support::runChild ({ "/bin/sh", "-c", "xmllint --noout \"$0\" 2>&1", file.getFullPathName().toStdString() });
    if (run.end.exitStatus != 0)
        return "xmllint failed: " + juce::String (run.output);
    return {};
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString().toStdString();
}

juce::PluginDescription describedPlugin (const juce::String& name, const juce::String& file, const juce::String& format)
{
    juce::PluginDescription d;
    d.name = name;
    d.fileOrIdentifier = file;
    d.pluginFormatName = format;
    d.uniqueId = 0x51;
    return d;
}
} // namespace store_test
