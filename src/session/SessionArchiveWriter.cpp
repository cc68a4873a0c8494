#include "session/SessionArchiveWriter.h"

#include "session/SessionAudio.h"
#include "session/SessionDocument.h"
#include "session/SessionFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int streamBufferBytes = 32768;

// The zip builder writes 32-bit sizes and offsets and a 16-bit entry count.
constexpr juce::int64 zipSizeLimit = 0xffffffffLL;
constexpr int zipEntryLimit = 0xffff;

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

bool writeWav (const juce::File& file, const SampleModel& sample, juce::String& error)
{
    const auto name = file.getFileName();
    if (file.exists())
        file.deleteFile();

    const auto entry = makeSessionAudioEntry (sample);
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (stream->failedToOpen())
    {
        error = "Could not create audio file: " + name;
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), entry.sampleRate, (unsigned int) entry.audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "Could not create WAV writer for: " + name;
        return false;
    }
    stream.release(); // owned by the writer now

    const bool written = writeExact24Bit (*writer, entry.audio);
    writer.reset(); // writes the final header and closes the file

    // The header is written on close, where failures go unreported: read it back.
    std::unique_ptr<juce::AudioFormatReader> check (wav.createReaderFor (file.createInputStream().release(), true));
    if (! written || check == nullptr
        || check->lengthInSamples != entry.audio.getNumSamples()
        || (int) check->numChannels != entry.audio.getNumChannels())
    {
        error = "Could not create audio file: " + name;
        return false;
    }
    return true;
}

bool writeTextThroughTemporary (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile(), streamBufferBytes);
        if (out.failedToOpen())
            return false;
        out.writeText (text, false, false, nullptr);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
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
        setAside = target.getSiblingFile ("." + target.getFileName() + "." + juce::Uuid().toString() + ".old");
        if (std::rename (target.getFullPathName().toRawUTF8(), setAside.getFullPathName().toRawUTF8()) != 0)
        {
            error = "Could not overwrite existing session folder.";
            return false;
        }
    }

    // rename() replaces a file atomically: the older archive stays whole until then.
    if (std::rename (finished.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        if (setAside != juce::File())
            std::rename (setAside.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
        error = fileStood ? "Could not overwrite existing session file." : "Could not finalize session archive.";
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
    work.folder = createSessionWorkFolder (parent, sessionWriteFolderPrefix);
    if (work.folder == juce::File())
    {
        error = "Could not create temporary session folder.";
        return false;
    }

    const auto audioFolder = work.folder.getChildFile (sessionAudioFolderName);
    if (! audioFolder.createDirectory().wasOk())
    {
        error = "Could not create audio subfolder.";
        return false;
    }

    juce::Array<juce::File> audioFiles;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto file = audioFolder.getChildFile (sessionAudioFileName ((int) i + 1));
        if (! writeWav (file, samples[i], error))
            return false;
        audioFiles.add (file);
    }

    const auto savedAt = options.savedAt.toMilliseconds() != 0 ? options.savedAt : juce::Time::getCurrentTime();
    const auto jsonFile = work.folder.getChildFile (sessionJsonName);
    if (! writeTextThroughTemporary (jsonFile, sessionDocumentText (samples, ui, savedAt)))
    {
        error = "Could not write session.json";
        return false;
    }

    juce::ZipFile::Builder builder;
    juce::StringArray entryNames { sessionJsonName };
    builder.addFile (jsonFile, 9, sessionJsonName);
    juce::int64 plannedBytes = jsonFile.getSize() + 128;
    for (const auto& file : audioFiles)
    {
        const auto name = juce::String (sessionAudioFolderName) + "/" + file.getFileName();
        builder.addFile (file, 0, name);
        entryNames.add (name);
        plannedBytes += file.getSize() + 2 * (46 + name.getNumBytesAsUTF8());
    }

    // Beyond the classic zip limits the builder would write a corrupt archive.
    if (plannedBytes >= zipSizeLimit || entryNames.size() > zipEntryLimit)
    {
        error = "Could not write session archive.";
        return false;
    }

    work.partialArchive = target.getSiblingFile ("." + target.getFileName() + "." + juce::Uuid().toString() + ".part");
    {
        juce::FileOutputStream out (work.partialArchive, streamBufferBytes);
        if (out.failedToOpen())
        {
            error = "Could not create session archive.";
            return false;
        }

        const bool built = builder.writeToStream (out, nullptr);
        out.flush();
        if (! built || out.getStatus().failed())
        {
            error = "Could not write session archive.";
            return false;
        }
    }

    if (! syncToDisk (work.partialArchive) || ! archiveHoldsEntries (work.partialArchive, entryNames))
    {
        error = "Could not write session archive.";
        return false;
    }

    if (! replaceWithFinishedArchive (work.partialArchive, target, error))
        return false;

    work.partialArchive = juce::File();
    return true;
}
