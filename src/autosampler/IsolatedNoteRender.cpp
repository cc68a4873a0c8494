/*
 * Renders one note in the separate runtime host process and brings the result back as samples. A
 * pass writes the plug-in's state to a file, queues a render request, polls for the output WAV,
 * reads it into the caller's buffer and then shapes the tail and pauses. The host and this code
 * meet through files in the client's folder, so the appearance of a non-empty output file is the
 * signal that the note is done. A failed step logs a line and returns a result with produced set
 * to false.
 */
#include "autosampler/IsolatedNoteRender.h"

#include "autosampler/AutosamplerRuntime.h"
#include "autosampler/CaptureJobLog.h"
#include "autosampler/CaptureNoteShaping.h"
#include "autosampler/RuntimeHostClient.h"
#include "export/ExportResample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// A fresh UUID in each name keeps a pass from taking an older file for its own output, which
// matters because the wait looks only for existence and size.
juce::File uniqueFile (const juce::File& folder, const juce::String& prefix, const juce::String& extension)
{
    return folder.getChildFile (prefix + juce::Uuid().toString() + extension);
}

// Both files go however the pass ends.
struct DeleteOnExit
{
    juce::File a, b;
    ~DeleteOnExit()
    {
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

// Looks at direct children of the folder only and returns how many files really went. It must not
// run while a pass is waiting, since it would delete the output that pass is polling for.
int IsolatedNoteRender::deleteLeftoverRenderFiles (const juce::File& folder)
{
    int deleted = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String (outputPrefix) + "*"))
        deleted += file.deleteFile() ? 1 : 0;
    return deleted;
}

juce::String IsolatedNoteRender::failureNoteName (int note)
{
    static const char* const names[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    // Adding 12 before the second modulo keeps the index within 0 to 11 even for a negative note:
    // -1 gives 11, "b". Note 60 gives index 0 and 60 / 12 = 5, so "c5".
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12);
}

bool IsolatedNoteRender::readOutput (const juce::File& output, int outputChannels, juce::AudioBuffer<float>& noteBuffer,
                                     int& length)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (output.createInputStream().release(), true));
    // Buffer lengths are int, so a longer file is refused before the cast below could overflow. An
    // empty file counts as a failure too.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;
    // Channels beyond those asked for are ignored. The right channel is read only when there are
    // two or more.
    const int channels = std::min ((int)reader->numChannels, outputChannels);
    const int fileLength = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> read (std::max (1, channels), fileLength);
    if (! reader->read (&read, 0, fileLength, 0, true, channels > 1))
        return false;
    // The host renders at 44100 Hz at least: bring other rates to the run's.
    if (std::abs (reader->sampleRate - settings.sr) > 0.5)
        read = resampleAudioBuffer (read, reader->sampleRate, settings.sr);
    // Taken after resampling, so the length counts samples at the run's rate, not the file's.
    length = read.getNumSamples();
    // The buffer grows but never shrinks. After a shorter note, older samples may remain past the
    // returned length, so callers must go by length and not by the buffer's size.
    if (noteBuffer.getNumSamples() < length)
        noteBuffer.setSize (noteBuffer.getNumChannels(), length, true, false, true);
    // The channel index is capped at the last one read, so a mono file lands in every channel of a
    // stereo buffer.
    for (int c = 0; c < noteBuffer.getNumChannels(); ++c)
        noteBuffer.copyFrom (c, 0, read, std::min (c, read.getNumChannels() - 1), 0, length);
    return true;
}

CapturePassResult IsolatedNoteRender::renderPass (const CapturePass& pass, juce::AudioBuffer<float>& noteBuffer)
{
    CapturePassResult result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto wallMs = [&] { return juce::Time::getMillisecondCounterHiRes() - started; };
    // The host gets the velocity clamped to 1..127, as a note-on with velocity 0 means note-off in
    // MIDI. Log lines and the failure text show the value asked for.
    const int velocity = juce::jlimit (1, 127, pass.velocity);
    // Shared by the failure exits: logs the elapsed time and fills the result, so an exit needs
    // only to return what this gives. A cancelled pass leaves this way too.
    const auto fail = [&]
    {
        log.appendOfflineRenderLogLine ("offlineRender: isolated FAIL midi=" + juce::String (pass.note) + " vel="
                                        + juce::String (pass.velocity) + " wallMs=" + juce::String (wallMs(), 2));
        result.produced = false;
        result.failure = "Isolated autosample render failed at " + failureNoteName (pass.note) + " (v"
                         + juce::String (pass.velocity) + "). Helper process likely exited or timed out.";
        return result;
    };

    if (! client.isRuntimeHostRunning())
        return fail();

    const auto folder = client.getFolder();
    folder.createDirectory();
    const DeleteOnExit files { uniqueFile (folder, outputPrefix, ".wav"),
                               uniqueFile (folder, "autosample-render-state-", ".bin") };
    const auto& output = files.a;
    const auto& stateFile = files.b;

    if (runtime != nullptr)
    {
        // The lock covers only the snapshot of the state, and the slower file write happens after
        // it is released. A missing instance or an empty state writes no file, and the render then
        // goes out without one.
        juce::MemoryBlock state;
        {
            const juce::ScopedLock scoped (runtime->pluginAudioLock);
            if (runtime->layer1Instance != nullptr)
                runtime->layer1Instance->getStateInformation (state);
        }
        if (state.getSize() > 0 && ! stateFile.replaceWithData (state.getData(), state.getSize()))
            return fail();
    }

    // The tail is limited to three seconds as well as to the run's own maximum: at 44100 Hz that
    // is at most 132300 samples.
    const int tailCap = juce::jlimit (0, settings.maxTailSamples, (int)(settings.sr * 3.0));
    const int channels = std::min (settings.renderChannels, 2);
    RuntimeHostRender render;
    render.note = pass.note;
    render.velocity = velocity;
    // Sample counts become milliseconds for the host, rounded and never below 1: 22050 samples at
    // 44100 Hz give 500 ms.
    render.durationMs = std::max (1, (int)std::llround (pass.sustainSamples * 1000.0 / settings.sr));
    render.tailMs = std::max (0, (int)std::llround (tailCap * 1000.0 / settings.sr));
    render.output = output;
    render.state = stateFile.existsAsFile() ? stateFile : juce::File();
    render.sampleRate = settings.sr;
    render.outputChannels = channels;
    // A return of 0 is taken as a request that was not queued, so waiting for its output would be
    // pointless.
    if (client.appendRuntimeHostRender (render) == 0)
        return fail();

    // A positive renderTimeoutMs wins. Otherwise the wait lasts as long as the audio itself, with
    // a floor of ten seconds: 10 s of sustain plus 3 s of tail allow 13000 ms, while a 2 s note
    // still gets 10000.
    const juce::int64 timeout = renderTimeoutMs > 0
                                    ? renderTimeoutMs
                                    : std::max<juce::int64> (10000, std::llround ((pass.sustainSamples + tailCap)
                                                                                  / std::max (settings.sr, 1.0) * 1000.0));
    const auto waitStart = AutosamplerRuntime::monotonicMs();
    while (true)
    {
        // The order of the checks decides ties: a cancel wins over a finished file, and a file
        // that is there at the deadline still counts.
        if (cancel.load())
            return fail();
        if (output.existsAsFile() && output.getSize() > 0)
            break;
        if (AutosamplerRuntime::monotonicMs() - waitStart >= timeout)
            return fail();
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }
    // The host writes the file whole through a rename, but a reader may
    // still meet a short one: a failed read counts as a failure.
    int length = 0;
    if (! readOutput (output, channels, noteBuffer, length))
        return fail();

    const double audioSec = length / settings.sr;
    const auto line = "offlineRender: isolated done midi=" + juce::String (pass.note) + " vel=" + juce::String (pass.velocity)
                      + " samples=" + juce::String (length) + " sustainSamples=" + juce::String (pass.sustainSamples)
                      + " tailCapSamples=" + juce::String (tailCap) + " wallMs=" + juce::String (wallMs(), 2)
                      + " audioSec=" + juce::String (audioSec, 4) + " wallPerAudioSec="
                      + juce::String (audioSec > 0.0 ? wallMs() * 0.001 / audioSec : 0.0, 4);
    log.appendOfflineRenderLogLine (line);
    // Called only after a successful read, and before the tail shaping and the pause.
    if (noteReleased)
        noteReleased (pass.note);

    // Shaping may shorten the note, so the result carries the new length, while the log line above
    // shows the length as rendered.
    if (settings.shortTailMode && length > pass.sustainSamples + 1)
        length = capture_shaping::applyFixedShortTail (noteBuffer, length, pass.sustainSamples, pass.fadeSamples);
    // An override of 0 means no pause at all. The pause worked out from the settings is at least 5
    // ms.
    const int pauseMs = pauseAfterNoteMs >= 0 ? pauseAfterNoteMs
                                              : std::max (5, (int)std::llround (settings.interNotePauseSamples * 1000.0 / settings.sr));
    // Sleeping in slices of at most 5 ms lets a cancel cut the pause short: 12 ms becomes 5, 5 and
    // 2.
    for (int waited = 0; waited < pauseMs && ! cancel.load(); waited += 5)
        std::this_thread::sleep_for (std::chrono::milliseconds (std::min (5, pauseMs - waited)));

    result.produced = true;
    result.length = length;
    // Capped so that the index never points past the end of a note that came back shorter than its
    // sustain.
    result.sustainIndex = std::min (pass.sustainSamples, length);
    return result;
}
