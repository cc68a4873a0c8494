/*
 * Has one note rendered by a separate host process and brings it back as float samples at the
 * run's rate. Data passes through files: the instrument's state is written to one, a command names
 * it and the output, and the pass polls until the WAV appears, then checks it before the note
 * buffer is touched. The temporary files belong to the pass until a command is abandoned; from
 * then on the client looks after them. Calling waitForCancelledRender before the next pass keeps
 * that note's time-out from running while the host is still busy.
 */
#include "autosampler/capture/IsolatedNoteRender.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/capture/CaptureJobLog.h"
#include "autosampler/plan/CaptureNoteShaping.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "export/ExportResample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace
{
// The random part keeps passes apart: a file that an abandoned render writes late cannot be taken
// for the output of the next note.
juce::File uniqueFile (const juce::File& folder, const juce::String& prefix, const juce::String& extension)
{
    return folder.getChildFile (prefix + juce::Uuid().toString() + extension);
}

// Both files go however the pass ends, unless the host may still write
// them: then the client deletes them once it has.
struct DeleteOnExit
{
    juce::File a, b;
    bool handedOver = false;
    ~DeleteOnExit()
    {
        if (handedOver)
            return;
        for (const auto& f : { a, b })
            if (f.existsAsFile())
                f.deleteFile();
    }
};
} // namespace

IsolatedNoteRender::IsolatedNoteRender (RuntimeHostClient& c, AutosamplerRuntime* r, const CaptureRunSettings& s,
                                        CaptureJobLog& l, const std::atomic<bool>& cancelFlag,
                                        std::function<void (int)> released)
    : client (c), runtime (r), settings (s), log (l), cancel (cancelFlag), noteReleased (std::move (released))
{
}

int IsolatedNoteRender::deleteLeftoverRenderFiles (const juce::File& folder)
{
    int deleted = 0;
    // The state files begin with the same prefix, so the pattern catches both kinds. Only files
    // really deleted are counted, and subfolders are not searched.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String (outputPrefix) + "*"))
        deleted += file.deleteFile() ? 1 : 0;
    return deleted;
}

bool IsolatedNoteRender::waitForCancelledRender()
{
    bool said = false;
    while (client.isBusyWithAbandonedRender())
    {
        // A cancel ends the wait with false even if some time was already spent here, and the host
        // may then still be busy.
        if (cancel.load())
            return false;
        if (! said && onWaiting)
            onWaiting (waitingForCancelledNoteText);
        said = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }
    if (said)
        log.appendDiagnostics ("offlineRender: isolated host free again after a cancelled note");
    return said;
}

juce::int64 IsolatedNoteRender::renderTimeoutFor (juce::int64 frames, double rate)
{
    // The inner maxima keep a negative frame count or a zero rate from giving a nonsense time. A
    // 20 s note gets 25000 + 2000 = 27000 ms; a 4 s note would get 7000 and is raised to 10000.
    const double noteMs = (double)std::max<juce::int64> (0, frames) / std::max (rate, 1.0) * 1000.0;
    return std::max<juce::int64> (10000, std::llround (1.25 * noteMs) + 2000);
}

juce::String IsolatedNoteRender::failureNoteName (int note)
{
    static const char* const names[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12);
}

namespace
{
// The chunk walk: a rendered note holds a handful of chunks.
constexpr int renderedNoteChunkLimit = 256;

juce::uint32 renderedNoteLittle32 (const unsigned char* b)
{
    // Built byte by byte, so the result does not depend on the machine's byte order or on
    // alignment.
    return (juce::uint32)b[0] | ((juce::uint32)b[1] << 8) | ((juce::uint32)b[2] << 16) | ((juce::uint32)b[3] << 24);
}

juce::uint16 renderedNoteLittle16 (const unsigned char* b)
{
    return (juce::uint16)(b[0] | (b[1] << 8));
}

// A chunk id as text, whatever bytes it holds.
juce::String renderedNoteChunkName (const unsigned char* id)
{
    juce::String name;
    // The id comes from the file and ends up in a message, so a byte outside printable ASCII
    // becomes a question mark.
    for (int i = 0; i < 4; ++i)
        name << (id[i] >= 32 && id[i] < 127 ? (juce::juce_wchar)id[i] : (juce::juce_wchar)'?');
    return name;
}

bool renderedNoteReadExactly (juce::InputStream& in, void* into, int bytes)
{
    return in.read (into, bytes) == bytes;
}
} // namespace

// Works in stages: RIFF header, chunk walk, format and length checks, decoding, resampling, copy.
// Each refusal returns before the note buffer is resized or written, so a refused file leaves it
// unchanged.
IsolatedNoteRender::RenderedNote IsolatedNoteRender::readOutput (const juce::File& output, int outputChannels,
                                                                  double runRate, juce::int64 passFrames, int blockSize,
                                                                  juce::AudioBuffer<float>& noteBuffer)
{
    RenderedNote note;
    const auto refuse = [&] (const juce::String& why)
    {
        note.ok = false;
        note.length = 0;
        note.refusal = why;
        return note;
    };

    juce::FileInputStream in (output);
    if (in.failedToOpen())
        return refuse ("the file cannot be opened");
    const juce::int64 fileBytes = in.getTotalLength();
    unsigned char header[12];
    if (fileBytes < 12 || ! renderedNoteReadExactly (in, header, 12) || std::memcmp (header, "RIFF", 4) != 0
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return refuse ("it is not a WAV file");
    // The RIFF size leaves out the first 8 bytes of the file, hence the + 8, done in 64 bits so it
    // cannot wrap. A file cut short fails here; bytes beyond the declared size are let through.
    if ((juce::int64)renderedNoteLittle32 (header + 4) + 8 > fileBytes)
        return refuse ("its header declares " + juce::String ((juce::int64)renderedNoteLittle32 (header + 4) + 8)
                       + " bytes, the file holds " + juce::String (fileBytes));

    // Every chunk must lie inside the file: a size read from it is never
    // trusted for more than the file holds.
    juce::int64 position = 12, dataStart = -1, dataBytes = 0;
    bool haveFormat = false;
    int formatTag = 0, channels = 0, bits = 0, blockAlign = 0;
    double fileRate = 0.0;
    for (int chunk = 0; position + 8 <= fileBytes; ++chunk)
    {
        // An empty chunk advances the walk by just 8 bytes, so without this limit a large file of
        // tiny chunks would take very long to walk.
        if (chunk >= renderedNoteChunkLimit)
            return refuse ("it holds more than " + juce::String (renderedNoteChunkLimit) + " chunks");
        unsigned char head[8];
        if (! in.setPosition (position) || ! renderedNoteReadExactly (in, head, 8))
            return refuse ("it cannot be read");
        const juce::int64 size = renderedNoteLittle32 (head + 4);
        const juce::int64 body = position + 8;
        if (body + size > fileBytes)
            return refuse ("its \"" + renderedNoteChunkName (head) + "\" chunk declares " + juce::String (size)
                           + " bytes, the file holds " + juce::String (fileBytes - body) + " after it");
        if (std::memcmp (head, "fmt ", 4) == 0)
        {
            unsigned char f[40] = {};
            if (size < 16 || ! renderedNoteReadExactly (in, f, (int)std::min<juce::int64> (size, 40)))
                return refuse ("its format chunk is too short");
            formatTag = renderedNoteLittle16 (f);
            channels = renderedNoteLittle16 (f + 2);
            fileRate = (double)renderedNoteLittle32 (f + 4);
            blockAlign = renderedNoteLittle16 (f + 12);
            bits = renderedNoteLittle16 (f + 14);
            // In the extensible form the real format tag is the first two bytes of the sub-format
            // id at offset 24, so the tag is replaced only when the chunk holds all 40 bytes.
            if (formatTag == 0xfffe && size >= 40)
                formatTag = renderedNoteLittle16 (f + 24);
            haveFormat = true;
        }
        else if (std::memcmp (head, "smpl", 4) == 0)
        {
            // The host writes no loops; a loop chunk that does not hold what
            // it declares marks the file as damaged.
            unsigned char loopHead[36] = {};
            if (size < 36 || ! renderedNoteReadExactly (in, loopHead, 36))
                return refuse ("its loop chunk is too short");
            // The count sits at offset 28, and each loop takes 24 bytes after the 36 of the head,
            // so 2 loops need 84 bytes. In 64 bits a huge count cannot wrap to a small product.
            const juce::int64 loops = renderedNoteLittle32 (loopHead + 28);
            if (36 + loops * 24 > size)
                return refuse ("its loop chunk declares " + juce::String (loops) + " loops in " + juce::String (size)
                               + " bytes");
        }
        else if (std::memcmp (head, "data", 4) == 0 && dataStart < 0)
        {
            // Only the first data chunk counts, and its place is just noted here: decoding waits
            // until the walk has covered the whole file and the format is known.
            dataStart = body;
            dataBytes = size;
        }
        // Chunks are padded to an even length: a chunk of 5 bytes moves the position by 8 + 5 + 1
        // = 14.
        position = body + size + (size & 1);
    }
    if (! haveFormat || dataStart < 0)
        return refuse (haveFormat ? "it holds no audio data" : "it has no format chunk");
    const bool pcm = formatTag == 1 && (bits == 16 || bits == 24 || bits == 32);
    const bool floating = formatTag == 3 && bits == 32;
    // The block size must match exactly, for example 6 bytes for 2 channels of 24 bits. With at
    // least one channel it is then above zero, which the division into frames needs.
    if (! (pcm || floating) || channels < 1 || channels > 64 || blockAlign != channels * bits / 8)
        return refuse ("its sample format is not one the host writes (format " + juce::String (formatTag) + ", "
                       + juce::String (channels) + " channels, " + juce::String (bits) + " bits)");
    if (fileRate < 1000.0 || fileRate > 768000.0)
        return refuse ("its sample rate of " + juce::String ((juce::int64)fileRate) + " Hz is not a rate the host renders at");

    const juce::int64 frames = dataBytes / blockAlign;
    if (frames < 1)
        return refuse ("it holds no audio");
    // The longest note the pass asked for, at the file's rate, and one block.
    const juce::int64 limit = (juce::int64)std::ceil ((double)std::max<juce::int64> (1, passFrames) * fileRate
                                                      / std::max (1.0, runRate))
                              + std::max (1, blockSize);
    // Checked before the buffer is allocated, so a wrong size cannot ask for huge memory. A pass
    // of 96000 frames at 48000 Hz, read from a 44100 Hz file with blocks of 512, may hold 88200 +
    // 512 = 88712 frames.
    if (frames > limit)
        return refuse ("it holds " + juce::String (frames) + " frames at " + juce::String (juce::roundToInt (fileRate))
                       + " Hz, more than the " + juce::String (limit) + " the note can last");

    const int kept = std::max (1, std::min (channels, outputChannels));
    juce::AudioBuffer<float> read (kept, (int)frames);
    std::vector<unsigned char> bytes ((size_t)blockAlign * 4096);
    if (! in.setPosition (dataStart))
        return refuse ("it cannot be read");
    const int width = bits / 8;
    for (juce::int64 done = 0; done < frames;)
    {
        const int n = (int)std::min<juce::int64> (4096, frames - done);
        if (! renderedNoteReadExactly (in, bytes.data(), n * blockAlign))
            return refuse ("its audio data cannot be read");
        for (int c = 0; c < kept; ++c)
        {
            auto* out = read.getWritePointer (c, (int)done);
            for (int i = 0; i < n; ++i)
            {
                // Samples are interleaved and the step is the file's full frame, even when only
                // some channels are kept: frame 10, channel 1 of 24-bit stereo starts at byte 10 *
                // 6 + 3 = 63.
                const auto* s = bytes.data() + (size_t)i * (size_t)blockAlign + (size_t)c * (size_t)width;
                // Integer formats are divided by their negative full scale, so the lowest value
                // becomes exactly -1. The 24-bit case fills the top three bytes and shifts back by
                // 8, which carries the sign down.
                float value = 0.0f;
                if (floating)
                {
                    const auto raw = renderedNoteLittle32 (s);
                    std::memcpy (&value, &raw, sizeof (value));
                }
                else if (bits == 16)
                    value = (float)(juce::int16)renderedNoteLittle16 (s) / 32768.0f;
                else if (bits == 24)
                    value = (float)((juce::int32)(((juce::uint32)s[0] << 8) | ((juce::uint32)s[1] << 16) | ((juce::uint32)s[2] << 24)) >> 8)
                            / 8388608.0f;
                else
                    value = (float)((double)(juce::int32)renderedNoteLittle32 (s) / 2147483648.0);
                out[i] = value;
            }
        }
        done += n;
    }
    // The host renders at 44100 Hz at least: other rates are brought to the run's.
    if (std::abs (fileRate - runRate) > 0.5)
        read = resampleAudioBuffer (read, fileRate, runRate);
    note.length = read.getNumSamples();
    // The buffer grows when needed but is not shrunk here, so callers must go by the returned
    // length, not by the buffer's size.
    if (noteBuffer.getNumSamples() < note.length)
        noteBuffer.setSize (noteBuffer.getNumChannels(), note.length, true, false, true);
    for (int c = 0; c < noteBuffer.getNumChannels(); ++c)
        noteBuffer.copyFrom (c, 0, read, std::min (c, read.getNumChannels() - 1), 0, note.length);
    note.ok = true;
    return note;
}

// Runs as state to file, command, poll for the output, read back, tail fade, pause. Until the
// command is sent, an early return leaves the files to the guard; after it, an unfinished render
// goes through abandon, while a refused one is still cleaned up by the guard.
CapturePassResult IsolatedNoteRender::renderPass (const CapturePass& pass, juce::AudioBuffer<float>& noteBuffer)
{
    CapturePassResult result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto wallMs = [&] { return juce::Time::getMillisecondCounterHiRes() - started; };
    const int velocity = juce::jlimit (1, 127, pass.velocity);
    const auto fail = [&]
    {
        log.appendOfflineRenderLogLine ("offlineRender: isolated FAIL midi=" + juce::String (pass.note) + " vel="
                                        + juce::String (pass.velocity) + " wallMs=" + juce::String (wallMs(), 2));
        result.produced = false;
        result.failure = "Isolated autosample render failed at " + failureNoteName (pass.note) + " (v"
                         + juce::String (pass.velocity) + "). Helper process likely exited or timed out.";
        return result;
    };
    // A file that came back damaged says so, not that the host went away.
    const auto refused = [&] (const juce::String& why)
    {
        log.appendOfflineRenderLogLine ("offlineRender: isolated FAIL midi=" + juce::String (pass.note) + " vel="
                                        + juce::String (pass.velocity) + " wallMs=" + juce::String (wallMs(), 2)
                                        + " refused: " + why);
        result.produced = false;
        result.failure = "Isolated autosample render failed at " + failureNoteName (pass.note) + " (v"
                         + juce::String (pass.velocity) + "). The host's rendered note was refused: " + why + ".";
        return result;
    };

    if (cancel.load())
        return result;
    if (! client.isRuntimeHostRunning())
        return fail();

    const auto folder = client.getFolder();
    folder.createDirectory();
    // Declared before the first step that can write a file, so its destructor covers each later
    // return and the rethrown exception.
    DeleteOnExit files { uniqueFile (folder, outputPrefix, ".wav"),
                         uniqueFile (folder, "autosample-render-state-", ".bin") };
    const auto& output = files.a;
    const auto& stateFile = files.b;

    if (runtime != nullptr)
    {
        juce::MemoryBlock state;
        std::exception_ptr thrown;
        const auto take = [this, &state, &thrown]
        {
            // An exception must not leave through the message thread's call; it is kept and thrown
            // again on this thread below.
            try
            {
                const juce::ScopedLock scoped (runtime->pluginAudioLock);
                if (runtime->layer1Instance != nullptr)
                    runtime->layer1Instance->getStateInformation (state);
            }
            catch (...)
            {
                thrown = std::current_exception();
            }
        };
        bool taken = true;
        if (onMessageThread)
            taken = onMessageThread (take);
        else
            take();
        // Asked before `taken`: onMessageThread may also return false because the run was
        // cancelled, and that must not be reported as a failed render.
        if (cancel.load())
            return result;
        if (thrown != nullptr)
            std::rethrow_exception (thrown);
        // An empty state is no failure: no file is written, and the command then carries an empty
        // path.
        if (! taken || (state.getSize() > 0 && ! stateFile.replaceWithData (state.getData(), state.getSize())))
            return fail();
    }
    // Stopped while the state was taken: the host is told nothing.
    if (cancel.load())
        return result;

    // The tail is capped at 3 s whatever the settings allow, which is 144000 samples at 48 kHz.
    const int tailCap = juce::jlimit (0, settings.maxTailSamples, (int)(settings.sr * 3.0));
    const int channels = std::min (settings.renderChannels, 2);
    RuntimeHostRender render;
    render.note = pass.note;
    render.velocity = velocity;
    render.durationMs = std::max (1, (int)std::llround (pass.sustainSamples * 1000.0 / settings.sr));
    render.tailMs = std::max (0, (int)std::llround (tailCap * 1000.0 / settings.sr));
    render.output = output;
    render.state = stateFile.existsAsFile() ? stateFile : juce::File();
    render.sampleRate = settings.sr;
    render.outputChannels = channels;
    const auto seq = client.appendRuntimeHostRender (render);
    if (seq == 0)
        return fail();

    const juce::int64 timeout = renderTimeoutMs > 0 ? renderTimeoutMs
                                                    : renderTimeoutFor ((juce::int64)pass.sustainSamples + tailCap, settings.sr);
    // Left unfinished, the note still renders in the host, which reads no
    // other command until it ends: the client knows it busy and deletes its
    // files once it has written them.
    const auto abandon = [&]
    {
        client.abandonRuntimeHostRender (seq, output, stateFile, timeout);
        files.handedOver = true;
        return fail();
    };
    const auto waitStart = AutosamplerRuntime::monotonicMs();
    while (true)
    {
        if (cancel.load())
            return abandon();
        // Looked at before the time-out and the host check, so a note finished at the last moment
        // is still taken even if the host has just ended.
        if (output.existsAsFile() && output.getSize() > 0)
            break;
        // The host rendered the note but wrote none of it: a plug-in's NaN
        // or infinity would spoil the whole sample set.
        if (client.getRenderOutcome (seq) == "non-finite")
            return refused ("it held samples that are not finite (NaN or infinity)");
        if (AutosamplerRuntime::monotonicMs() - waitStart >= timeout)
            return abandon();
        // A host that ended, or whose heartbeat stopped (the client's watch
        // then ends it), renders nothing more.
        if (! client.isRuntimeHostRunning())
            return abandon();
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }
    // The host writes the file whole through a rename; what it holds is
    // still checked before anything is taken from it.
    const auto read = readOutput (output, channels, settings.sr, (juce::int64)pass.sustainSamples + tailCap, settings.bs,
                                  noteBuffer);
    if (! read.ok)
        return refused (read.refusal);
    int length = read.length;

    const double audioSec = length / settings.sr;
    const auto line = "offlineRender: isolated done midi=" + juce::String (pass.note) + " vel=" + juce::String (pass.velocity)
                      + " samples=" + juce::String (length) + " sustainSamples=" + juce::String (pass.sustainSamples)
                      + " tailCapSamples=" + juce::String (tailCap) + " wallMs=" + juce::String (wallMs(), 2)
                      + " audioSec=" + juce::String (audioSec, 4) + " wallPerAudioSec="
                      + juce::String (audioSec > 0.0 ? wallMs() * 0.001 / audioSec : 0.0, 4);
    log.appendOfflineRenderLogLine (line);
    // Called only once the note has been read back, so a failed or abandoned pass does not report
    // a release.
    if (noteReleased)
        noteReleased (pass.note);

    // Fades only when more than one sample follows the sustain; a shorter note keeps its length.
    if (settings.shortTailMode && length > pass.sustainSamples + 1)
        length = capture_shaping::applyFixedShortTail (noteBuffer, length, pass.sustainSamples, pass.fadeSamples);
    // A negative pauseAfterNoteMs selects the run's inter-note pause, at least 5 ms; zero or more
    // is taken as given.
    const int pauseMs = pauseAfterNoteMs >= 0 ? pauseAfterNoteMs
                                              : std::max (5, (int)std::llround (settings.interNotePauseSamples * 1000.0 / settings.sr));
    // Sleeps in steps of up to 5 ms (12 ms as 5, 5, 2). A cancel ends the pause early, but the
    // finished note is still returned as produced.
    for (int waited = 0; waited < pauseMs && ! cancel.load(); waited += 5)
        std::this_thread::sleep_for (std::chrono::milliseconds (std::min (5, pauseMs - waited)));

    result.produced = true;
    result.length = length;
    // A note that came back shorter than asked for must not have a sustain index beyond its end.
    result.sustainIndex = std::min (pass.sustainSamples, length);
    return result;
}
