/*
 * Runs a PulseAudio child process with a null sink on a socket inside one folder, and writes the
 * .asoundrc files that steer ALSA's default to it. Sound then flows from a player through ALSA
 * into the sink, and a parecord child reads the sink's monitor as raw bytes, which become float
 * samples. Playing and recording need a start() that returned true, because both go through its
 * socket. The free functions at the end measure level, peak and strongest frequency in such
 * recordings.
 */
#include "support/PrivatePulseServer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace testing_support
{
namespace
{
// Looks only in /usr/bin because the children are started by that full path, not through PATH.
bool programInstalled (const char* name)
{
    return juce::File ("/usr/bin").getChildFile (name).existsAsFile();
}

// Raw little-endian 16-bit stereo as parecord writes it.
juce::AudioBuffer<float> stereoFromRaw (const std::string& bytes)
{
    // A frame is 4 bytes, two per channel, so an incomplete last frame is dropped. Empty input
    // gives one silent frame, not a buffer of length 0.
    const int frames = (int)(bytes.size() / 4);
    juce::AudioBuffer<float> audio (2, std::max (1, frames));
    audio.clear();
    const auto* b = reinterpret_cast<const unsigned char*> (bytes.data());
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto* s = b + (size_t)i * 4 + (size_t)c * 2;
            // The cast to int16 restores the sign: bytes 00 40 are 16384 and give 0.5, bytes 00 80
            // are -32768 and give -1.0.
            audio.setSample (c, i, (float)(juce::int16)(s[0] | (s[1] << 8)) / 32768.0f);
        }
    return audio;
}
} // namespace

PrivatePulseServer::PrivatePulseServer (const juce::File& f) : folder (f), socket (f.getChildFile ("pulse.sock"))
{
}

PrivatePulseServer::~PrivatePulseServer()
{
    if (server != nullptr)
        server->kill();
}

bool PrivatePulseServer::start (juce::String& error)
{
    for (const auto* program : { "pulseaudio", "parecord", "sox" })
        if (! programInstalled (program))
        {
            error = juce::String (program) + " is not installed (scripts/install-deps.sh installs it)";
            return false;
        }
    // The socket accepts clients without authentication (auth-anonymous=1 below), so mode 0700 on
    // its folder is what keeps other users out.
    if (! folder.createDirectory() || chmod (folder.getFullPathName().toRawUTF8(), 0700) != 0)
    {
        error = "cannot make " + folder.getFullPathName();
        return false;
    }
    const auto script = folder.getChildFile ("server.pa");
    // The sink's name and format are repeated in record(), which reads s.monitor at 48000 Hz in
    // stereo; change them together.
    if (! script.replaceWithText ("load-module module-null-sink sink_name=s rate=48000 channels=2\n"
                                  "set-default-sink s\n"
                                  "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                  + socket.getFullPathName() + "\n"))
    {
        error = "cannot write " + script.getFullPathName();
        return false;
    }
    const auto home = folder.getFullPathName().toStdString();
    // Staying in the foreground keeps the server the direct child that running() and kill() act
    // on. The idle time of -1 stops it from exiting while no client is connected.
    server = std::make_unique<ChildProcess> (
        std::vector<std::string> { "/usr/bin/pulseaudio", "-n", "-F", script.getFullPathName().toStdString(),
                                   "--daemonize=no", "--exit-idle-time=-1", "--system=no", "--disallow-exit",
                                   "--use-pid-file=no", "--log-target=stderr" },
        std::map<std::string, std::string> { { "HOME", home }, { "XDG_RUNTIME_DIR", home },
                                             { "PULSE_SERVER", "" }, { "DBUS_SESSION_BUS_ADDRESS", "" } });
    // The pauses add up to 200 x 100 ms = 20 s; time spent in probes comes on top.
    for (int waited = 0; waited < 200; ++waited)
    {
        // Checked first in each round, so a server that dies on a bad configuration is reported at
        // once and not after the full wait.
        if (! server->running())
        {
            error = "the PulseAudio server ended at its start";
            return false;
        }
        if (socket.exists())
        {
            // The socket exists a moment before the server answers on it.
            const auto probe = runChild ({ "/usr/bin/pactl", "--server=unix:" + socket.getFullPathName().toStdString(), "info" },
                                         {}, 10.0);
            if (probe.end.exitStatus == 0)
                return true;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    error = "the PulseAudio server did not answer within 20 s";
    return false;
}

void PrivatePulseServer::stop()
{
    // Does nothing before start() or on a second call, since the pointer is empty then.
    if (server != nullptr)
        server->kill();
    server.reset();
}

bool PrivatePulseServer::pointAlsaDefaultAt (const juce::File& home) const
{
    return writeAsoundrc (home, socket);
}

bool PrivatePulseServer::pointAlsaDefaultAtSilence (const juce::File& home) const
{
    return writeAsoundrc (home, folder.getChildFile ("nobody.sock"));
}

bool PrivatePulseServer::pointAlsaDefaultAtMissingCard (const juce::File& home)
{
    // The "!" replaces ALSA's own definition of default instead of merging with it. Each call
    // rewrites the whole file, so the last one made for a home decides.
    return home.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type hw; card 99 }\nctl.!default { type hw; card 99 }\n");
}

bool PrivatePulseServer::writeAsoundrc (const juce::File& home, const juce::File& at)
{
    // The quotes keep a path with spaces one value in ALSA's syntax.
    const auto server = "\"unix:" + at.getFullPathName() + "\"";
    return home.getChildFile (".asoundrc")
        .replaceWithText ("pcm.!default { type pulse; server " + server + " }\n"
                          "ctl.!default { type pulse; server " + server + " }\n");
}

std::map<std::string, std::string> PrivatePulseServer::programEnvironment (const juce::File& home) const
{
    return { { "HOME", home.getFullPathName().toStdString() }, { "ALSA_CONFIG_PATH", "" }, { "PULSE_SERVER", "" } };
}

PrivatePulseServer::Recording::~Recording()
{
    // Covers a recording dropped without stop(), as parecord would otherwise run on.
    if (recorder != nullptr)
        recorder->kill();
}

juce::AudioBuffer<float> PrivatePulseServer::Recording::stop()
{
    // parecord has no end of its own, so it is killed first and its collected output converted
    // afterwards.
    recorder->kill();
    return stereoFromRaw (recorder->output());
}

std::unique_ptr<PrivatePulseServer::Recording> PrivatePulseServer::record() const
{
    auto recording = std::unique_ptr<Recording> (new Recording());
    // With --raw no file header precedes the samples, so byte 0 already belongs to the first
    // frame; stereoFromRaw() relies on that and on s16le stereo.
    recording->recorder = std::make_unique<ChildProcess> (
        std::vector<std::string> { "/usr/bin/parecord", "--server=unix:" + socket.getFullPathName().toStdString(),
                                   "--device=s.monitor", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                                   "--latency-msec=20" });
    // parecord connects before it records: give it a moment.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    return recording;
}

bool PrivatePulseServer::controlToneArrives (const juce::File& home, juce::String& why) const
{
    auto recording = record();
    auto env = programEnvironment (home);
    const auto played = runChild ({ "/usr/bin/sox", "-q", "-n", "-t", "alsa", "default", "synth", "1", "sine", "440",
                                    "vol", "0.5" },
                                  env, 30.0);
    // Lets the end of the tone pass through the server and the recorder before stop() cuts the
    // stream.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto heard = recording->stop();
    // A missing exit status also differs from 0, so it fails here and is shown as -1.
    if (played.end.exitStatus != 0)
    {
        why = "sox could not play through ALSA's default (exit "
              + juce::String (played.end.exitStatus.value_or (-1)) + "): " + juce::String (played.output);
        return false;
    }
    const double level = toneAmplitude (heard, 0, heard.getNumSamples(), 440.0, rate);
    // The tone lasts 1 s of the recording; its amplitude over the whole is
    // about 0.5 x (1 s / the recording's length).
    if (level < 0.05)
    {
        why = "the control tone did not arrive at the sink (440 Hz at " + juce::String (level, 5) + " over "
              + juce::String (heard.getNumSamples() / rate, 2) + " s)";
        return false;
    }
    return true;
}

double toneAmplitude (const juce::AudioBuffer<float>& audio, int start, int length, double frequency, double rate)
{
    // start is limited first because the room left for length depends on it: with 1000 samples,
    // start 900 and length 200 become 900 and 100.
    start = juce::jlimit (0, audio.getNumSamples(), start);
    length = juce::jlimit (0, audio.getNumSamples() - start, length);
    // One sample would make the window step below divide by zero.
    if (length < 2 || audio.getNumChannels() == 0)
        return 0.0;
    // Goertzel over a Hann window (which keeps neighbouring partials out);
    // the window's cosine turns by a rotation, not a call per sample.
    const double coefficient = 2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * frequency / rate);
    // c follows cos(i x step) from 1 through -1 back to 1, so the weight 0.5 - 0.5c rises from 0
    // to 1 and falls to 0 again.
    const double step = 2.0 * juce::MathConstants<double>::pi / (length - 1);
    const double cosStep = std::cos (step), sinStep = std::sin (step);
    double c = 1.0, sn = 0.0, s1 = 0.0, s2 = 0.0;
    const auto* x = audio.getReadPointer (0, start);
    for (int i = 0; i < length; ++i)
    {
        const double s0 = x[i] * (0.5 - 0.5 * c) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        // Held apart because the next line still needs the old c.
        const double nextC = c * cosStep - sn * sinStep;
        sn = sn * cosStep + c * sinStep;
        c = nextC;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // The window averages one half and a sine puts half its amplitude into the positive frequency,
    // hence the 4: amplitude 0.25 over 48000 samples gives a magnitude of 3000, and 4 x 3000 /
    // 48000 = 0.25. Rounding can push the power just below zero, which max() catches before the
    // root.
    return 4.0 * std::sqrt (std::max (0.0, power)) / length;
}

float peakOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    float peak = 0.0f;
    start = juce::jlimit (0, audio.getNumSamples(), start);
    length = juce::jlimit (0, audio.getNumSamples() - start, length);
    // An empty range or a buffer without channels leaves the peak at 0.
    for (int c = 0; c < audio.getNumChannels() && length > 0; ++c)
        peak = std::max (peak, audio.getMagnitude (c, start, length));
    return peak;
}

double strongestFrequency (const juce::AudioBuffer<float>& audio, int start, int length, double rate)
{
    // Starting below any real level lets the first candidate win even in silence, which therefore
    // returns 50 Hz.
    double best = 0.0, bestLevel = -1.0;
    for (double f = 50.0; f <= 5000.0; f += 5.0)
        if (const auto level = toneAmplitude (audio, start, length, f, rate); level > bestLevel)
        {
            bestLevel = level;
            best = f;
        }
    // Refines around the coarse winner in 0.5 Hz steps: a sine at 442.3 Hz gives about 440 in the
    // first pass and about 442.5 here.
    for (double f = best - 5.0; f <= best + 5.0; f += 0.5)
        if (const auto level = toneAmplitude (audio, start, length, f, rate); level > bestLevel)
        {
            bestLevel = level;
            best = f;
        }
    return best;
}
} // namespace testing_support
