#include "autosampler/capture/CaptureJobLog.h"

#include "autosampler/pluginknowledge/PluginHostLog.h"
#include "platform/StateFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

juce::File CaptureJobLog::openOfflineRenderLog()
{
    if (const char* value = std::getenv (environmentVariable))
    {
        auto path = juce::String::fromUTF8 (value).trim();
        if (path.length() >= 2
            && ((path.startsWithChar ('"') && path.endsWithChar ('"'))
                || (path.startsWithChar ('\'') && path.endsWithChar ('\''))))
            path = path.substring (1, path.length() - 1);
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
            return juce::File (path);
        if (path.isNotEmpty())
            return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
    return brindlexStateFolder().getChildFile (fileName);
}

namespace
{
// Not juce::File::createDirectory: when another thread (the diagnostics log,
// on a first run) makes one of the folders at the same time, it takes that
// mkdir's EEXIST for a failure and leaves the folders below unmade.
void makeFolderOf (const juce::File& file)
{
    std::error_code ignored;
    std::filesystem::create_directories (file.getParentDirectory().getFullPathName().toStdString(), ignored);
}
} // namespace

juce::String CaptureJobLog::timeStamp()
{
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");
}

void CaptureJobLog::writeRunHeader()
{
    const auto file = openOfflineRenderLog();
    makeFolderOf (file);
    const auto t = timeStamp();
    const juce::String text = t + " | offlineRender: newSession (BRINDLEX_OFFLINE_LOG=path overrides primary file)\r\n"
                              + t + " | offlineRender: logFile=" + file.getFullPathName() + "\r\n";
    juce::TemporaryFile temporary (file);
    const auto bytes = text.toStdString();
    if (temporary.getFile().replaceWithData (bytes.data(), bytes.size()))
        temporary.overwriteTargetFileWithTemporary();
}

void CaptureJobLog::appendJobLogOnly (const juce::String& text)
{
    const auto file = openOfflineRenderLog();
    makeFolderOf (file);
    const auto line = timeStamp() + " | " + text + "\r\n";
    const auto bytes = line.toStdString();
    // One write per line, without a sync to the disk (JUCE's stream flush
    // syncs, which costs more than rendering a note).
    bool written = false;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        written = ::write (fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
        written = ::close (fd) == 0 && written;
    }
    if (! written)
        std::fprintf (stderr, "%s", bytes.c_str());
}

void CaptureJobLog::appendDiagnostics (const juce::String& text)
{
    if (diagnostics != nullptr)
        diagnostics->appendPluginHostDiagnostics (text);
}

void CaptureJobLog::appendOfflineRenderLogLine (const juce::String& text)
{
    appendJobLogOnly (text);
    appendDiagnostics (text);
}
