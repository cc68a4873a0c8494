/*
 * Turns an audio file into a SampleModel, or reads just its loop. Both entry points open the file
 * through createCheckedReader, which inspects the chunk layout before a decoder sees it, and both
 * start from loopFromMetadata before turning to chunks read directly from the file. Loading then
 * decodes the audio, settles loop and root note from sources of differing priority, and takes the
 * remaining details from the file name. Loop positions are carried as optionals until the end, so
 * that a missing value can be told from frame 0, and are clamped to the audio only when stored.
 */
#include "model/AudioFileLoader.h"

#include "model/ExportNames.h"
#include "model/LoopChunkReaders.h"
#include "model/NamePatterns.h"
#include "model/SampleNaming.h"
#include "platform/AudioFormats.h"
#include "platform/CafAudioFormat.h"

#include <limits>

namespace
{
// Tried in this order, so an earlier name wins when a file carries several.
const char* const loopStartKeys[] = { "Loop0Start", "LoopStart", "smplLoopStart", "aiffLoopStart" };
const char* const loopEndKeys[] = { "Loop0End", "LoopEnd", "smplLoopEnd", "aiffLoopEnd" };
const char* const rootNoteKeys[] = { "MidiUnityNote", "midiUnityNote", "RootNote", "rootNote" };

// A key whose value does not begin with a number is passed over and the next one is tried.
template <size_t N>
std::optional<int> firstNumericKey (const juce::StringPairArray& metadata, const char* const (&keys)[N])
{
    for (auto* key : keys)
        if (auto value = parseLeadingInteger (metadata.getValue (key, {})))
            return value;

    return std::nullopt;
}

// Expects the extension in lower case and without its dot, as both callers of these helpers
// prepare it.
bool isLosslessExtension (const juce::String& ext)
{
    return ext == "wav" || ext == "wave" || ext == "aif" || ext == "aiff" || ext == "flac";
}

bool isAiff (const juce::String& ext) { return ext == "aif" || ext == "aiff"; }
bool isWav (const juce::String& ext)  { return ext == "wav" || ext == "wave"; }

// JUCE's WAV decoder reports the `smpl` loop end as stored: the last frame
// played. Every other source here gives the exclusive end.
bool decoderReportsInclusiveLoopEnd (const juce::AudioFormatReader& reader)
{
    // Goes by the decoder that opened the file, since the stored convention belongs to the decoder
    // and not to the extension.
    return reader.getFormatName() == juce::WavAudioFormat().getFormatName();
}

// Start and end are found independently, so one may be set without the other. The end is
// exclusive.
struct FoundLoop
{
    std::optional<juce::int64> start, end;
};

// Steps shared by the loader and readLoopPoints: decoder metadata, its word
// fallbacks and AIFF cue identifiers, then the AIFF and FLAC chunks.
FoundLoop loopFromMetadata (const juce::AudioFormatReader& reader, const juce::String& ext)
{
    const auto& metadata = reader.metadataValues;
    FoundLoop loop;

    auto start = firstNumericKey (metadata, loopStartKeys);
    auto end = firstNumericKey (metadata, loopEndKeys);

    if (! start)
        start = findMetadataIntByWords (metadata, "loop", "start");

    if (! end)
        end = findMetadataIntByWords (metadata, "loop", "end");

    if (start)
        loop.start = *start;

    // Widened to 64 bits before the addition, so the largest int cannot overflow. A WAV end stored
    // as 999 becomes 1000.
    if (end)
        loop.end = (juce::int64) *end + (decoderReportsInclusiveLoopEnd (reader) ? 1 : 0);

    // A sustain loop switched off (play mode 0) still names its markers; the
    // writer stored no loop, so none is read from them.
    const auto sustainMode = parseLeadingInteger (metadata.getValue ("Loop0Type", {}));

    // Markers only fill an end that the metadata left open. A missing play mode does not block
    // them; only an explicit 0 does.
    if (isAiff (ext) && ! (sustainMode && *sustainMode == 0))
    {
        if (! loop.start)
            if (auto offset = resolveCueOffset (metadata, "Loop0StartIdentifier"))
                loop.start = *offset;

        if (! loop.end)
            if (auto offset = resolveCueOffset (metadata, "Loop0EndIdentifier"))
                loop.end = *offset;
    }

    return loop;
}

// Builds the export name from the file name. The root note is appended when the name states no
// note or a different one: a name saying 60 on a file whose root is 62 gains the text for 62,
// while a matching name stays as it is. A note known only from the name adds nothing.
juce::String exportNameFromFileName (const juce::String& nameBase, std::optional<int> fileRoot,
                                     std::optional<int> nameNote, bool middleCIs3)
{
    auto name = nameBase.trim();

    // Only names with a round robin marker are put in lower case and lose their layer tokens;
    // other names keep their spelling.
    if (name.isNotEmpty() && parseRoundRobinFromSampleName (name))
    {
        name = removeLayerTokensBeforeRoundRobin (name.toLowerCase());

        // One replace does not collapse a long run: four spaces become two, and the next round
        // leaves one.
        while (name.contains ("  "))
            name = name.replace ("  ", " ");

        name = name.trim();
    }

    name = stripConsolidatedSuffix (name);

    if (fileRoot && (! nameNote || *nameNote != *fileRoot))
        if (auto noteText = midiNoteToName (*fileRoot, middleCIs3); noteText.isNotEmpty())
            name << " " << noteText;

    return makeExportNameFileSafe (name);
}

// For these formats a frame's size follows from channels and bit depth, so a claimed length can be
// checked against a byte count.
bool isUncompressedReader (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name == juce::WavAudioFormat().getFormatName() || name == juce::AiffAudioFormat().getFormatName()
           || name == CafAudioFormat().getFormatName();
}
} // namespace

std::optional<int> findMetadataIntByWords (const juce::StringPairArray& metadata,
                                           const juce::String& firstWord,
                                           const juce::String& secondWord)
{
    const auto a = firstWord.toLowerCase();
    const auto b = secondWord.toLowerCase();
    const auto& keys = metadata.getAllKeys();
    const auto& values = metadata.getAllValues();

    // Keys and values are parallel arrays, so index i addresses one pair in both.
    for (int i = 0; i < keys.size(); ++i)
    {
        const auto key = keys[i].toLowerCase();

        if (key.contains (a) && key.contains (b) && ! key.contains ("identifier"))
            if (auto value = parseLeadingInteger (values[i]))
                return value;
    }

    return std::nullopt;
}

// Follows a marker reference: the value under identifierKey is an id, and the cue carrying the
// same id holds the frame offset.
std::optional<int> resolveCueOffset (const juce::StringPairArray& metadata, const juce::String& identifierKey)
{
    const auto id = parseLeadingInteger (metadata.getValue (identifierKey, {}));

    if (! id)
        return std::nullopt;

    const auto& keys = metadata.getAllKeys();

    for (int i = 0; i < 512; ++i)
    {
        const auto prefix = "Cue" + juce::String (i);
        const auto idKey = prefix + "Identifier";

        // Cues are expected to be numbered without gaps, so the first missing number ends the scan
        // long before 512 in ordinary files.
        if (! keys.contains (idKey, true))
            return std::nullopt;

        const auto markerId = parseLeadingInteger (metadata.getValue (idKey, {}));

        // A matching cue without a numeric offset does not end the scan; a later cue with the same
        // id may still supply one.
        if (markerId && *markerId == *id)
            if (auto offset = parseLeadingInteger (metadata.getValue (prefix + "Offset", {})))
                return offset;
    }

    return std::nullopt;
}

juce::String stripConsolidatedSuffix (const juce::String& input)
{
    auto name = input.trim();

    for (int pass = 0; pass < 8; ++pass)
    {
        // Searched in lower case but cut from the original, so the rest of the name keeps its
        // capitals.
        const auto lower = name.toLowerCase();
        auto at = lower.indexOf ("_consolidated");

        if (at < 0)
            at = lower.indexOf ("-consolidated");

        if (at < 0)
            at = lower.indexOf (" consolidated");

        if (at < 0)
            break;

        // 13 is the length of the separator plus the word, the same for the three spellings.
        // "Pad_Consolidated-01" becomes "Pad-01".
        name = name.substring (0, at) + name.substring (at + 13);
    }

    // Trailing separators go in one pass: dropping them one by one re-walks a long name.
    auto end = name.getCharPointer().findTerminatingNull();
    // Both pointers refer to the text held by name, so name must not change until the result has
    // been built from them.
    const auto start = name.getCharPointer();
    // Walks back over separators and stops at the start, so a name made only of separators becomes
    // empty.
    while (end != start)
    {
        auto previous = end;
        --previous;
        if (*previous != ' ' && *previous != '-' && *previous != '_')
            break;
        end = previous;
    }

    return juce::String (start, end).trim();
}

juce::String describeUnreadableAudioFile (const juce::File& file)
{
    // The layout check is asked first because its message is specific; the CAF check covers a
    // format recognised here by its first four bytes, whatever the extension.
    if (auto problem = describeChunkLayoutProblem (file); problem.isNotEmpty())
        return problem;

    juce::FileInputStream in (file);
    char magic[4] {};

    if (in.openedOk() && in.read (magic, 4) == 4 && std::memcmp (magic, "caff", 4) == 0)
    {
        // The check above has already consumed four bytes, so the stream is rewound for the
        // description to start at the file's beginning.
        in.setPosition (0);
        return CafAudioFormat::describeProblem (in);
    }

    return {};
}

std::unique_ptr<juce::AudioFormatReader> createCheckedReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto layout = inspectChunkLayout (file);

    if (layout.problem.isNotEmpty())
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader != nullptr && layout.audioBytes && isUncompressedReader (*reader))
    {
        // Rounds the bit depth up to whole bytes: 24-bit stereo takes 6 bytes a frame, so 6001
        // bytes of audio hold 1000 full frames. The length is only ever lowered to that figure,
        // and a trailing partial frame is dropped.
        const auto bytesPerFrame = (juce::int64) reader->numChannels * (((juce::int64) reader->bitsPerSample + 7) / 8);

        if (bytesPerFrame > 0)
            reader->lengthInSamples = juce::jlimit<juce::int64> (0, *layout.audioBytes / bytesPerFrame, reader->lengthInSamples);
    }

    return reader;
}

// Returns false when the header's figures are out of range, the buffer cannot be allocated or the
// read fails. The size checks must stay ahead of setSize.
bool readAllFrames (juce::AudioFormatReader& reader, const juce::File& file, juce::AudioBuffer<float>& audio)
{
    const auto channels = (juce::int64) reader.numChannels;
    const auto length = reader.lengthInSamples;

    // AudioBuffer counts in int, so longer audio is refused before the casts below could cut it
    // off. Ruling out zero channels here also protects the division further down.
    if (channels <= 0 || length < 0 || length > std::numeric_limits<int>::max() || channels > maximumAudioFileChannels)
        return false;

    // Refuse lengths the file cannot hold before allocating for them: a lying
    // header must not turn into a huge buffer. Compressed audio is allowed
    // far more samples per byte than real encoders reach even on silence.
    const auto fileBytes = file.getSize();
    const auto bytesPerSample = std::max<juce::int64> (1, (juce::int64) reader.bitsPerSample / 8);
    constexpr juce::int64 mostCompressedSamplesPerByte = 4096;

    // A header's sample size may be some 2^29 bytes (AIFF's is a signed 16-bit
    // field JUCE widens to unsigned): divided, so that no product overflows.
    if (isUncompressedReader (reader) ? length > fileBytes / (channels * bytesPerSample)
                                      : length * channels > fileBytes * mostCompressedSamplesPerByte)
        return false;

    try
    {
        audio.setSize ((int) channels, (int) length);
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory becomes an ordinary failed read, which the caller can report.
        return false;
    }

    // An empty file counts as read, without asking the decoder for zero frames.
    if (length == 0)
        return true;

    return reader.read (&audio, 0, (int) length, 0, true, true);
}

std::optional<SampleModel> loadAudioFileWithLoop (const juce::File& file, juce::AudioFormatManager& formats, juce::String* error)
{
    // Lets each failing step return in one line; error may be null, in which case only the empty
    // result tells of the failure.
    auto fail = [&] (const juce::String& reason, const juce::String& detail = {}) -> std::optional<SampleModel>
    {
        if (error != nullptr)
            *error = reason + file.getFullPathName() + (detail.isNotEmpty() ? " (" + detail + ")" : juce::String());

        return std::nullopt;
    };

    const auto reader = createCheckedReader (formats, file);

    if (reader == nullptr)
        return fail ("Unsupported or unreadable file: ", describeUnreadableAudioFile (file));

    // Checked here although readAllFrames refuses the same files, because this message names the
    // reason.
    if (reader->numChannels > (unsigned int) maximumAudioFileChannels)
        return fail ("Unsupported or unreadable file: ", tooManyChannelsReason);

    // A header without frames would become a card with nothing to loop, play or export.
    if (reader->lengthInSamples <= 0)
        return fail ("No audio frames in file: ");

    SampleModel s;
    s.audioFile = file;
    s.fileName = file.getFileName();
    s.format = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();

    if (isLosslessExtension (s.format))
    {
        s.importDirectFromLosslessUpload = true;
        s.importSourceFileBitsPerSample = juce::jlimit (1, 32, (int) reader->bitsPerSample);
    }

    s.sampleRate = reader->sampleRate;
    s.numberOfChannels = (int) reader->numChannels;
    // Taken after createCheckedReader has corrected it, so the loop limits below match the audio
    // really present.
    s.length = reader->lengthInSamples;

    if (! readAllFrames (*reader, file, s.audio.edit()))
        return fail ("Failed to read audio data: ");

    // Mono is stored as two equal channels. The last argument of setSize asks for the decoded
    // channel to be kept while the second is added, and the channel count must follow the buffer.
    if (s.numberOfChannels == 1 && s.length > 0)
    {
        s.audio.setSize (2, (int) s.length, true);
        s.audio.copyFrom (1, 0, s.audio, 0, 0, (int) s.length);
        s.numberOfChannels = 2;
    }

    auto loop = loopFromMetadata (*reader, s.format);

    const auto nameBase = file.getFileNameWithoutExtension().trim();
    const auto nameNote = parseNoteFromSampleName (nameBase, s.noteNameMiddleCIs3);

    const auto& metadata = reader->metadataValues;
    // The root is settled by priority: known keys, then "unity note" and "root note" in any key,
    // then the format's own chunks, and last the file name. A later source does not replace an
    // earlier one.
    std::optional<int> fileRoot = firstNumericKey (metadata, rootNoteKeys);

    if (! fileRoot)
        fileRoot = findMetadataIntByWords (metadata, "unity", "note");

    if (! fileRoot)
        fileRoot = findMetadataIntByWords (metadata, "root", "note");

    if (fileRoot)
        fileRoot = juce::jlimit (0, 127, *fileRoot);

    if (isAiff (s.format))
    {
        const auto aiff = readAiffLoopAndRoot (file);

        // Start and end are replaced as a pair, so a loop is not mixed from two sources; an empty
        // or reversed pair leaves the metadata's loop in place.
        if (aiff.loopStart && aiff.loopEnd && *aiff.loopStart < *aiff.loopEnd)
        {
            loop.start = *aiff.loopStart;
            loop.end = *aiff.loopEnd;
        }

        if (aiff.rootNote && ! fileRoot)
            fileRoot = juce::jlimit (0, 127, *aiff.rootNote);
    }

    if (s.format == "flac")
    {
        const auto kept = readFlacKeptSmpl (file);

        if (kept.firstLoop && kept.firstLoop->first < kept.firstLoop->second)
        {
            loop.start = (juce::int64) kept.firstLoop->first;
            // The kept chunk stores the last frame played, hence the added one: 100 to 199 becomes
            // 100 to 200.
            loop.end = (juce::int64) kept.firstLoop->second + 1;
        }

        if (kept.unityNote && ! fileRoot)
            fileRoot = kept.unityNote;
    }

    if (! fileRoot && isWav (s.format))
        fileRoot = readWavUnityNote (file);

    // The note in the name is a last resort, but stays in its own variable because the export name
    // has to compare the two.
    const auto root = fileRoot ? fileRoot : nameNote;

    // The start must name an existing frame, so it stops at length - 1, while the exclusive end
    // may equal the length.
    if (loop.start)
        s.loopStart = juce::jlimit<juce::int64> (0, std::max<juce::int64> (s.length, 1) - 1, *loop.start);

    if (loop.end)
    {
        s.loopEnd = juce::jlimit<juce::int64> (0, s.length, *loop.end);

        // A reversed or empty loop is dropped altogether: a start of 600 with an end of 500 leaves
        // 0 and 0.
        if (loop.start && s.loopEnd <= s.loopStart)
            s.loopStart = s.loopEnd = 0;
    }

    if (root)
        s.rootNote = juce::jlimit (0, 127, *root);

    // Derived after clamping, so it agrees with the positions stored.
    s.hasExistingLoop = s.loopStart < s.loopEnd;
    s.exportName = exportNameFromFileName (nameBase, fileRoot, nameNote, s.noteNameMiddleCIs3);

    if (auto rr = parseRoundRobinFromSampleName (nameBase))
        s.importRoundRobinIndex = *rr;

    if (auto dynamics = parseDynamicsFromSampleName (nameBase))
        s.importDynamicsLayer = *dynamics;

    // An explicit velocity in the name wins; the dynamics layer is translated into one only when
    // there is none, so the layer has to be parsed first.
    if (auto velocity = parseVelocityFromSampleName (nameBase))
        s.autosampleVelocity = *velocity;
    else if (s.importDynamicsLayer.isNotEmpty())
        if (auto fromDynamics = dynamicsToVelocity (s.importDynamicsLayer.toLowerCase()))
            s.autosampleVelocity = *fromDynamics;

    return s;
}

bool readLoopPoints (const juce::File& file, juce::int64& loopStart, juce::int64& loopEnd)
{
    // Cleared first, so the early returns below leave zeros in both outputs.
    loopStart = 0;
    loopEnd = 0;

    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    const auto reader = createCheckedReader (formats, file);

    // Needs at least three frames; this also keeps the limits below valid, since length - 1 cannot
    // be negative.
    if (reader == nullptr || reader->lengthInSamples < 3)
        return false;

    const auto ext = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    auto loop = loopFromMetadata (*reader, ext);

    if (isAiff (ext))
    {
        const auto aiff = readAiffLoopAndRoot (file);

        if (aiff.loopStart && aiff.loopEnd && *aiff.loopStart < *aiff.loopEnd)
        {
            loop.start = *aiff.loopStart;
            loop.end = *aiff.loopEnd;
        }
    }

    // The stored chunk is consulted only when one end is still open, and then replaces both, so
    // the two come from the same loop.
    if (! loop.start || ! loop.end)
    {
        std::optional<std::pair<juce::uint32, juce::uint32>> stored;

        if (isWav (ext))
            stored = readWavFirstSmplLoop (file);
        else if (ext == "flac")
            stored = readFlacKeptSmpl (file).firstLoop;

        if (stored && stored->first < stored->second)
        {
            loop.start = (juce::int64) stored->first;
            loop.end = (juce::int64) stored->second + 1;
        }
    }

    if (! loop.start || ! loop.end)
        return false;

    const auto length = reader->lengthInSamples;
    loopStart = juce::jlimit<juce::int64> (0, length - 1, *loop.start);
    loopEnd = juce::jlimit<juce::int64> (0, length, *loop.end);
    // Asks for at least two frames: 10 to 12 passes and 10 to 11 does not. A false result here
    // leaves the clamped values in the outputs, so callers must go by the return value.
    return loopEnd > loopStart + 1;
}
