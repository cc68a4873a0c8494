/*
 * Opens a session from a folder read in place or from an archive unpacked into a new work folder,
 * then turns its JSON into samples and editor state. readSessionArchive settles the root folder
 * and the parsed document; readSessionContent resolves the audio names, checks the total decoded
 * size, decodes, and applies the ui object last. Each builds its result locally and moves it out
 * at the end, so a failure leaves the caller's result as it was. Ownership of the unpack folder
 * passes to the caller only on success.
 */
#include "session/SessionArchiveReader.h"

#include "platform/RegularFile.h"
#include "session/SessionAudio.h"
#include "session/SessionDocument.h"
#include "session/SessionFiles.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace
{
// Resolves a stored relative path inside root. Absolute paths, "..", and
// anything that leaves root through a link are refused.
bool resolveInsideRoot (const juce::File& root, const juce::String& relative, juce::File& resolved)
{
    // The name rule allows a trailing slash for zip folder entries, but audio has to name a file.
    if (! isSafeRelativeEntryName (relative) || relative.endsWithChar ('/'))
        return false;

    // isAChildOf compares paths as text and does not see links, hence the walk upwards after it.
    // The walk stops before root, so a root that is itself a link is accepted.
    resolved = root.getChildFile (relative);
    if (! resolved.isAChildOf (root))
        return false;

    // A folder read in place may hold links; none may lead the path elsewhere.
    for (auto p = resolved; p != root; p = p.getParentDirectory())
        if (p.isSymbolicLink())
            return false;
    return true;
}

juce::String audioFailure (const juce::String& name, const juce::String& reason)
{
    return "Audio read failed: " + name + " (" + reason + ")";
}

// One audio entry, decoded once however many samples name it.
struct SessionEntry
{
    juce::File file;
    // Counts the samples naming this entry. It is at least 1 by the time checkDecodedSize divides
    // by it.
    int references = 0;
    // Filled when the first sample needs it, and kept afterwards for the rate, channel count and
    // length.
    std::optional<SessionAudioRead> decoded;
    SharedAudioBuffer audio;
};

// Every sample of a crafted session may name the same entry; each of them
// could come to hold its own copy (an edit, a rendered loop). A session whose
// samples together would take more than their entries can hold is refused
// before anything is decoded.
bool checkDecodedSize (const std::vector<SessionEntry>& entries, juce::String& error)
{
    juce::int64 stored = 0, decoded = 0;
    constexpr auto ceiling = std::numeric_limits<juce::int64>::max() / 2;
    for (const auto& entry : entries)
    {
        stored += std::max<juce::int64> (entry.file.getSize(), 0);
        // An entry whose decoded size cannot be told counts as 0 here; a failure to decode it is
        // reported later, by the read itself.
        const auto bytes = sessionAudioDecodedBytes (entry.file).value_or (0);
        // Dividing the remaining room avoids an overflowing product, and a sum that would pass the
        // ceiling sticks there. An entry of 1000 decoded bytes named by three samples adds 3000.
        decoded = bytes > (ceiling - decoded) / entry.references ? ceiling : decoded + bytes * entry.references;
    }

    // A little room for headers of tiny entries.
    const auto allowed = maximumDecodedBytesPerEntryByte * stored + (juce::int64 (1) << 20);
    if (decoded <= allowed)
        return true;

    error = "Session audio too large: its samples would take " + juce::File::descriptionOfSizeInBytes (decoded)
          + " decoded from " + juce::File::descriptionOfSizeInBytes (stored) + " of audio entries.";
    return false;
}
} // namespace

bool readSessionContent (const juce::var& document,
                         const juce::File& root,
                         const SessionOpenRequest& request,
                         SessionOpenResult& result,
                         juce::String& error)
{
    SessionOpenResult local;
    local.sessionFile = withSessionSuffix (request.chosen);

    // A missing "samples" member, or one that is not an array, gives a session without samples,
    // not a failure.
    if (const auto* stored = document.getProperty ("samples", {}).getArray())
    {
        // First the entries each sample names, then the size check, then each
        // entry decoded once and shared by the samples that name it.
        std::vector<SessionEntry> entries;
        std::map<juce::String, size_t> entryIndex;
        // The raw pointers stay valid because document holds the objects for the whole call.
        std::vector<std::pair<const juce::DynamicObject*, size_t>> named;
        // Only a first reservation, capped at 65535 elements; a longer list still grows as needed.
        named.reserve ((size_t) std::min (stored->size(), 0xffff));

        for (const auto& element : *stored)
        {
            const auto* object = element.getDynamicObject();
            // Elements that are no object or name no audio are passed over, so fewer samples may
            // load than the array holds.
            if (object == nullptr)
                continue;
            const auto audioPath = object->getProperty ("audioFile").toString();
            if (audioPath.isEmpty())
                continue;

            juce::File audioFile;
            if (! resolveInsideRoot (root, audioPath, audioFile))
            {
                // The refused text may be no absolute path, which a plain juce::File expects, so
                // the name is taken without that check.
                error = audioFailure (juce::File::createFileWithoutCheckingPath (audioPath).getFileName(),
                                      "Audio file lies outside the session: " + audioPath);
                return false;
            }

            // emplace keeps an index already there. When two samples name "audio/a.wav", the first
            // creates entry 0 and the second finds it, leaving one entry with two references.
            const auto [position, isNew] = entryIndex.emplace (audioFile.getFullPathName(), entries.size());
            if (isNew)
                entries.push_back ({ audioFile, 0, std::nullopt, {} });
            ++entries[position->second].references;
            named.emplace_back (object, position->second);
        }

        if (! checkDecodedSize (entries, error))
            return false;

        local.samples.reserve (named.size());
        for (const auto& [object, index] : named)
        {
            auto& entry = entries[index];
            if (! entry.decoded)
            {
                juce::String readError;
                entry.decoded = readSessionAudioFile (entry.file, readError);
                if (! entry.decoded)
                {
                    error = audioFailure (entry.file.getFileName(), readError);
                    return false;
                }
                // From here on the audio is taken from entry.audio; decoded still marks the entry
                // as read.
                entry.audio = std::move (entry.decoded->audio);
            }

            SampleModel sample;
            // The session file, not the entry: an unpacked entry's path would lead nowhere once
            // the work folder is deleted.
            sample.audioFile = local.sessionFile;
            sample.sampleRate = entry.decoded->sampleRate;
            sample.numberOfChannels = entry.decoded->numberOfChannels;
            sample.length = entry.decoded->length;
            sample.audio = entry.audio;
            sample.renderedLoop.setSize (0, 0);

            sample.fileName = object->getProperty ("fileName").toString();
            if (sample.fileName.isEmpty())
                sample.fileName = entry.file.getFileName();
            sample.format = object->getProperty ("format").toString();
            if (sample.format.isEmpty())
                sample.format = "WAV";

            // Called after the audio members are filled in, so the sample passed in already has
            // its real length and rate.
            readSampleMembers (*object, sample);
            local.samples.push_back (std::move (sample));
        }
    }

    // The open's own resets, then the stored editor state over them.
    local.ui = request.currentUi;
    local.ui.expertEditorPlaybackUseLoop = true;
    for (auto& slot : local.ui.batchLoopSnapshots)
        slot.clear();
    local.ui.batchLoopSnapshotFilled.fill (false);
    // Has to follow the sample loop, because the bound is the number of samples loaded, not the
    // number stored.
    local.ui.selectedSampleIndex = clampSelectedSampleIndex (-1, local.samples.size());

    if (const auto* ui = document.getProperty ("ui", {}).getDynamicObject())
    {
        SessionUiReadContext context;
        context.exportTargetId = request.exportTargetId;
        // The loaded samples are passed in along with the ui state, so this cannot move ahead of
        // the sample loop.
        local.globalCrossfadeDefaulted = readUiObject (*ui, local.ui, local.samples, context).globalCrossfadeDefaulted;
        local.uiObjectRead = true;
    }

    result = std::move (local);
    return true;
}

bool readSessionArchive (const SessionOpenRequest& request,
                         juce::File& sessionReadFolder,
                         SessionOpenResult& result,
                         juce::String& error)
{
    error.clear();
    const auto sessionPath = withSessionSuffix (request.chosen);

    // This happens before the chosen item is looked at, so even an open that ends in "Session file
    // not found." has given up the previous folder.
    deleteSessionWorkFolder (sessionReadFolder);
    sessionReadFolder = juce::File();

    juce::File root;
    juce::File unpacked;
    // For failures once a root is chosen. unpacked is captured by reference and set only for an
    // archive, so a session folder read in place is never passed to the delete.
    const auto fail = [&] (const juce::String& text)
    {
        error = text;
        deleteSessionWorkFolder (unpacked);
        sessionReadFolder = juce::File();
        return false;
    };

    if (sessionPath.isDirectory())
    {
        root = sessionPath;
    }
    else if (! sessionPath.existsAsFile())
    {
        error = "Session file not found.";
        return false;
    }
    else if (! isRegularFile (sessionPath))
    {
        error = "Session file is not a regular file.";
        return false;
    }
    else
    {
        const auto parent = request.workFolderParent != juce::File()
                                ? request.workFolderParent
                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
        unpacked = createSessionWorkFolder (parent, sessionReadFolderPrefix);
        if (unpacked == juce::File())
        {
            error = "Could not create temporary session folder.";
            return false;
        }

        juce::ZipFile zip (sessionPath);
        if (auto unpackResult = unpackZipSafely (zip, unpacked, request.limits); unpackResult.failed())
            return fail ("Could not open session archive: " + unpackResult.getErrorMessage());
        root = unpacked;
    }

    const auto jsonFile = root.getChildFile (sessionJsonName);
    // Needed for both kinds of root: an archive may lack the entry, and a folder read in place has
    // had no checks on its contents.
    if (! jsonFile.existsAsFile())
        return fail ("session.json missing.");
    if (! isRegularFile (jsonFile))
        return fail ("session.json is not a regular file.");

    juce::var document;
    juce::MemoryBlock bytes;
    if (jsonFile.getSize() > maximumSessionJsonBytes)
        return fail ("Invalid session.json (" + largerThanText (maximumSessionJsonBytes) + ").");
    juce::String refusal;
    // A failed load leaves refusal empty and gets the plain message, as does a parse that gives no
    // reason.
    if (! jsonFile.loadFileAsData (bytes) || ! parseSessionJson (bytes, document, &refusal))
        return fail (refusal.isNotEmpty() ? "Invalid session.json (" + refusal + ")." : juce::String ("Invalid session.json."));

    SessionOpenResult content;
    // error already holds the reason; going through fail also removes the unpack folder.
    if (! readSessionContent (document, root, request, content, error))
        return fail (error);

    result = std::move (content);
    // Stays empty for a session folder read in place, so the caller has nothing to delete later.
    sessionReadFolder = unpacked;
    return true;
}
