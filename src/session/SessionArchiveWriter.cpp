#include "session/SessionArchiveWriter.h"

#include "session/SessionAudio.h"
#include "session/SessionDocument.h"
#include "session/SessionFiles.h"

#include "platform/CheckedFileOutput.h"
#include "platform/SafeFileReplace.h"
#include "platform/WorkLeftovers.h"
#include "platform/ZipLimits.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Removes the work folder (and a half-written archive) on every exit path.
struct WorkFiles
{
    juce::File folder;
    juce::File partialArchive;

    ~WorkFiles()
    {
        deleteSessionWorkFolder (folder);
        if (partialArchive != juce::File() && partialArchive.existsAsFile())
            partialArchive.deleteFile();
    }
};

// The writer's own float conversion scales by 2^31 - 1 and truncates, so
// values above half scale lose a step on every save; the reader divides by
// 2^23. Rounding to the nearest step of 2^-23 is its exact inverse: audio read
// from a session is written back unchanged.
bool writeExact24Bit (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& audio)
{
    constexpr int blockFrames = 4096;
    const int channels = audio.getNumChannels();
    std::vector<std::vector<int>> blocks ((size_t) channels, std::vector<int> (blockFrames));
    std::vector<const int*> pointers ((size_t) channels + 1, nullptr);

    for (int start = 0; start < audio.getNumSamples(); start += blockFrames)
    {
        const int frames = std::min (blockFrames, audio.getNumSamples() - start);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* in = audio.getReadPointer (ch, start);
            auto& out = blocks[(size_t) ch];
            for (int i = 0; i < frames; ++i)
            {
                const auto step = juce::jlimit (-8388608.0, 8388607.0, std::round ((double) in[i] * 8388608.0));
                out[(size_t) i] = (int) step * 256; // the writer takes the top 24 of 32 bits
            }
            pointers[(size_t) ch] = out.data();
        }
        if (! writer.write (pointers.data(), frames))
            return false;
    }
    return true;
}

juce::String withReason (const juce::String& text, const juce::String& reason)
{
    return reason.isEmpty() ? text : text + " " + reason;
}

// Lets the WAV writer own a stream while the checked stream under it stays
// ours, so that its verdict can be read after the writer wrote the header.
class BorrowedStream final : public juce::OutputStream
{
public:
    explicit BorrowedStream (juce::OutputStream& s) : target (s) {}
    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::OutputStream& target;
};

// The audio files are made in a private folder inside temporaryFolder: the
// failure names that folder, and its reason stays apart from the file name.
juce::String audioFileFailure (const juce::String& name, const juce::File& temporaryFolder, const juce::String& reason)
{
    return withReason ("Could not create audio file: " + name + " in the temporary folder \""
                           + temporaryFolder.getFullPathName() + "\".",
                       reason);
}

bool writeWav (const juce::File& file, const SampleModel& sample, const juce::File& temporaryFolder, juce::String& error)
{
    const auto name = file.getFileName();
    if (file.exists())
        file.deleteFile();

    const auto entry = makeSessionAudioEntry (sample);
    CheckedFileOutputStream stream (file);
    if (! stream.openedOk())
    {
        error = audioFileFailure (name, temporaryFolder, stream.getStatus().getErrorMessage());
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new BorrowedStream (stream), entry.sampleRate, (unsigned int) entry.audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "Could not create WAV writer for: " + name;
        return false;
    }

    const bool written = writeExact24Bit (*writer, entry.audio);
    writer.reset(); // writes the final header
    const auto status = stream.finish();
    if (! written || status.failed())
    {
        error = audioFileFailure (name, temporaryFolder, status.getErrorMessage());
        return false;
    }
    return true;
}

// Opens the finished archive again and compares its entry list with the plan.
bool archiveHoldsEntries (const juce::File& archive, const juce::StringArray& names)
{
    juce::ZipFile zip (archive);
    if (zip.getNumEntries() != names.size())
        return false;
    for (int i = 0; i < names.size(); ++i)
        if (zip.getEntry (i)->filename != names[i])
            return false;
    return true;
}
} // namespace

bool replaceWithFinishedArchive (const juce::File& finished, const juce::File& target, juce::String& error)
{
    const bool fileStood = target.existsAsFile();
    juce::File setAside;

    if (target.isDirectory())
    {
        // Noted first: a start after a kill puts the folder back when no
        // archive took its place.
        setAside = makeSetAsideFolderFor (target);
        noteWorkItem (setAside);
        if (std::rename (target.getFullPathName().toRawUTF8(), setAside.getFullPathName().toRawUTF8()) != 0)
        {
            error = withReason ("Could not overwrite existing session folder.",
                                describeWriteFailure (errno, target.getParentDirectory()));
            return false;
        }
    }

    // rename() replaces a file atomically: the older archive stays whole until then.
    if (std::rename (finished.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int renameError = errno;
        if (setAside != juce::File())
            std::rename (setAside.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
        error = withReason (fileStood ? "Could not overwrite existing session file." : "Could not finalize session archive.",
                            describeWriteFailure (renameError, target.getParentDirectory()));
        return false;
    }

    syncToDisk (target.getParentDirectory());
    if (setAside != juce::File())
        setAside.deleteRecursively (false);
    return true;
}

bool writeSessionArchive (const juce::File& requestedTarget,
                          const std::vector<SampleModel>& samples,
                          const SessionUiState& ui,
                          juce::String& error,
                          const SessionSaveOptions& options)
{
    error.clear();
    const auto target = withSessionSuffix (requestedTarget);
    const auto parent = options.workFolderParent != juce::File()
                            ? options.workFolderParent
                            : juce::File::getSpecialLocation (juce::File::tempDirectory);

    WorkFiles work;
    int folderError = 0;
    work.folder = createSessionWorkFolder (parent, sessionWriteFolderPrefix, &folderError);
    if (work.folder == juce::File())
    {
        error = withReason ("Could not create temporary session folder.", describeWriteFailure (folderError, parent));
        return false;
    }

    const auto audioFolder = work.folder.getChildFile (sessionAudioFolderName);
    if (! audioFolder.createDirectory().wasOk())
    {
        error = withReason ("Could not create audio subfolder.", diagnoseWriteFailure (work.folder));
        return false;
    }

    juce::Array<juce::File> audioFiles;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto file = audioFolder.getChildFile (sessionAudioFileName ((int) i + 1));
        if (! writeWav (file, samples[i], parent, error))
            return false;
        audioFiles.add (file);
    }

    const auto savedAt = options.savedAt.toMilliseconds() != 0 ? options.savedAt : juce::Time::getCurrentTime();
    const auto jsonFile = work.folder.getChildFile (sessionJsonName);
    const auto json = sessionDocumentText (samples, ui, savedAt).toStdString();
    if (const auto written = replaceFileWithData (jsonFile, json.data(), json.size()); written.failed())
    {
        error = withReason ("Could not write session.json", written.getErrorMessage());
        return false;
    }

    juce::ZipFile::Builder builder;
    juce::StringArray entryNames { sessionJsonName };
    ZipPlan plan;
    builder.addFile (jsonFile, 9, sessionJsonName);
    plan.addEntry (sessionJsonName, jsonFile.getSize(), true);
    for (const auto& file : audioFiles)
    {
        const auto name = juce::String (sessionAudioFolderName) + "/" + file.getFileName();
        builder.addFile (file, 0, name);
        entryNames.add (name);
        plan.addEntry (name, file.getSize(), false);
    }

    // Beyond the classic zip limits the builder would write a corrupt archive.
    if (const auto problem = plan.problem (options.zipLimits); problem.isNotEmpty())
    {
        error = withReason ("Could not write session archive.", problem);
        return false;
    }

    work.partialArchive = makePartFileFor (target);
    noteWorkItem (work.partialArchive);
    {
        CheckedFileOutputStream out (work.partialArchive, CheckedFileOutputStream::Open::createNew);
        if (! out.openedOk())
        {
            error = withReason ("Could not create session archive.", out.getStatus().getErrorMessage());
            work.partialArchive = juce::File(); // nothing was made; never remove what stands there
            return false;
        }

        const bool built = builder.writeToStream (out, nullptr);
        const auto status = out.finish();
        if (! built || status.failed())
        {
            error = withReason ("Could not write session archive.",
                                status.failed() ? status.getErrorMessage() : juce::String ("An audio file could not be read back."));
            return false;
        }
    }

    if (! archiveHoldsEntries (work.partialArchive, entryNames))
    {
        // Gone when its folder was removed while the archive was written.
        error = withReason ("Could not write session archive.",
                            work.partialArchive.existsAsFile() ? juce::String ("The archive read back does not hold every file.")
                                                               : describeWriteFailure (ENOENT, target.getParentDirectory()));
        return false;
    }

    if (! replaceWithFinishedArchive (work.partialArchive, target, error))
        return false;

    work.partialArchive = juce::File();
    return true;
}
