#pragma once

// A real audio path without a sound card: a private PulseAudio server with a
// null sink, and ALSA's default pointed at it by a private .asoundrc. What a
// program plays through ALSA's default arrives at the sink, whose monitor
// parecord records in real time. The server lives as long as this object;
// nothing of the machine's own audio set-up takes part.
#include "support/ChildProcess.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace testing_support
{
class PrivatePulseServer
{
public:
    static constexpr double rate = 48000.0;

    // Everything (runtime folder, socket, configuration) goes in `folder`.
    explicit PrivatePulseServer (const juce::File& folder);
    ~PrivatePulseServer();

    // Starts the server and waits for its socket; false with the reason when
    // the packages are missing or it does not come up.
    bool start (juce::String& error);
    // Ends the server as a crashed or stopped sound server ends: a program
    // playing through it loses its output.
    void stop();

    // Writes <home>/.asoundrc: ALSA's default PCM and control are the server.
    bool pointAlsaDefaultAt (const juce::File& home) const;
    // The same at a socket no server answers on (this one never started).
    bool pointAlsaDefaultAtSilence (const juce::File& home) const;
    // ALSA's default a hw: card the machine does not have.
    static bool pointAlsaDefaultAtMissingCard (const juce::File& home);
    // The environment of a program that plays through that default: the
    // machine's ALSA configuration (no ALSA_CONFIG_PATH), which reads the
    // .asoundrc of this HOME.
    std::map<std::string, std::string> programEnvironment (const juce::File& home) const;

    // Records the sink's monitor until stop(): 48 kHz, stereo.
    class Recording
    {
    public:
        ~Recording();
        // Ends the recording and returns what it heard (2 channels).
        juce::AudioBuffer<float> stop();

    private:
        friend class PrivatePulseServer;
        std::unique_ptr<ChildProcess> recorder;
    };
    std::unique_ptr<Recording> record() const;

    // A 1 s 440 Hz tone played through ALSA's default by sox (as a program
    // of HOME `home` would): true when it reached the sink well above silence.
    bool controlToneArrives (const juce::File& home, juce::String& why) const;

private:
    static bool writeAsoundrc (const juce::File& home, const juce::File& socket);
    juce::File folder, socket;
    std::unique_ptr<ChildProcess> server;
};

// The level of `frequency` in the buffer's first channel (Goertzel), as the
// amplitude of a sine: 0.25 for a sine of peak 0.25.
double toneAmplitude (const juce::AudioBuffer<float>& audio, int start, int length, double frequency, double rate);
// The largest absolute sample over all channels of a range.
float peakOf (const juce::AudioBuffer<float>& audio, int start, int length);
// The frequency of the strongest partial between 50 Hz and 5 kHz (1 Hz steps
// around the peak of a coarse search).
double strongestFrequency (const juce::AudioBuffer<float>& audio, int start, int length, double rate);
} // namespace testing_support
