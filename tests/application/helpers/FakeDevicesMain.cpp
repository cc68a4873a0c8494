// Brindlex as shipped, on fake devices, for the click-throughs on machines
// without a sound card or MIDI: the editor's output and the autosampler's
// preview output are paced fake devices ("Fake Output" of the type
// "FakeOut"), the hardware input is a fake interface ("Fake Interface" of the
// type "FakeIn") on which the synthesizer behind the MIDI output "Fake Synth"
// plays. The devices reach the program through its own seams: the device
// managers' types and the panel's MIDI outputs, given to a panel installed in
// place of the one the editor built.
//
// What the devices play and hear is written to $HOME/fake-devices:
// editor-output-peak and panel-output-peak (the highest sample level played
// so far, written from the first block on), editor-output-onsets and
// panel-output-onsets (how many times a sound began after at least 50 ms of
// silence), midi-received (one line per
// message the synthesizer got) and midi-open-ports (how many of its ports are
// open).
//
// BRINDLEX_FAKE_OUTPUT_CHANNELS and BRINDLEX_FAKE_INPUT_CHANNELS, when set,
// give the editor's output and the interface that many channels (2 each
// otherwise): a device with more channels takes more room in Preferences.
#include "application/BrindlexApplication.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/MainComponent.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeHardwareSynth.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
const juce::String outputType ("FakeOut"), inputType ("FakeIn");

juce::File reportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fake-devices");
}

// The channel count a variable asks for, else two.
int channelsAskedFor (const char* variable)
{
    const auto asked = juce::SystemStats::getEnvironmentVariable (variable, {}).getIntValue();
    return asked > 0 ? juce::jmin (asked, 64) : 2;
}

// A paced output that notes the highest level it has played and how many
// sounds began on it.
std::unique_ptr<juce::AudioIODeviceType> makeRecordingOutput (const juce::String& reportName, int channels = 2)
{
    auto script = std::make_shared<fake_audio::FakeDeviceScript>();
    script->outputChannelCount = channels;
    script->availableBufferSizes = { 256, 512 };
    const auto report = reportFolder().getChildFile (reportName + "-peak");
    const auto onsetReport = reportFolder().getChildFile (reportName + "-onsets");
    script->blockPlayed = [report, onsetReport, highest = -1.0f, onsets = 0, silentFrames = 0] (const float* const* outputs, int channels, int frames) mutable
    {
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            if (outputs[c] != nullptr)
                for (int i = 0; i < frames; ++i)
                    peak = std::max (peak, std::abs (outputs[c][i]));
        if (peak > highest + 1.0e-4f || highest < 0.0f)
        {
            highest = std::max (highest, peak);
            report.replaceWithText (juce::String (highest, 6));
        }
        // 2,400 frames: 50 ms at 48 kHz.
        if (peak < 1.0e-4f)
            silentFrames += frames;
        else if (peak >= 0.01f)
        {
            if (silentFrames >= 2400 || onsets == 0)
                onsetReport.replaceWithText (juce::String (++onsets));
            silentFrames = 0;
        }
    };
    return std::make_unique<fake_audio::FakeAudioDeviceType> (std::move (script), true, outputType);
}

// The manager lists only the fake type: added first, the system's types are
// never created; made already, they are taken out again. Its next open picks
// the fake type, the only one with devices.
void keepOnlyType (juce::AudioDeviceManager& manager, std::unique_ptr<juce::AudioIODeviceType> fake)
{
    auto* kept = fake.get();
    manager.addAudioDeviceType (std::move (fake));
    juce::Array<juce::AudioIODeviceType*> others;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type != kept)
            others.add (type);
    for (auto* type : others)
        manager.removeAudioDeviceType (type);
}

// The panel owns its MIDI outputs, the input device's thread plays the
// synthesizer: both hold it.
class SharedSynthOutputs : public platform::HardwareMidiOut
{
public:
    explicit SharedSynthOutputs (std::shared_ptr<hardware_test::FakeSynth> s) : synth (std::move (s)) {}
    juce::Array<juce::MidiDeviceInfo> availableOutputs() override { return synth->availableOutputs(); }
    std::unique_ptr<platform::MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        return synth->openOutput (identifier);
    }

private:
    std::shared_ptr<hardware_test::FakeSynth> synth;
};

MainComponent* findEditor()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (auto* editor = dynamic_cast<MainComponent*> (window->getContentComponent()))
                return editor;
    return nullptr;
}

class FakeDevicesApplication : public BrindlexApplication, private juce::Timer
{
public:
    void initialise (const juce::String& commandLine) override
    {
        BrindlexApplication::initialise (commandLine);
        // The worker roles show no window and use no device.
        auto* editor = findEditor();
        if (editor == nullptr)
            return;
        if (! reportFolder().createDirectory())
            std::fprintf (stderr, "cannot make %s\n", reportFolder().getFullPathName().toRawUTF8());
        installPanel (*editor);
        startTimer (50);
    }

    void shutdown() override
    {
        stopTimer();
        BrindlexApplication::shutdown();
    }

private:
    void installPanel (MainComponent& editor)
    {
        synth = std::make_shared<hardware_test::FakeSynth>();
        synth->add ("Fake Synth", "fake-synth");
        synth->latencyMs = 20.0;
        synth->decayMs = 40.0;
        synth->noise = 0.0001f;
        auto panel = std::make_unique<AutosamplerComponent> (
            AutosamplerComponentSetup { {}, nullptr, std::make_unique<SharedSynthOutputs> (synth) });
        keepOnlyType (panel->previewDeviceManager, makeRecordingOutput ("panel-output"));

        auto input = std::make_shared<fake_audio::FakeDeviceScript>();
        input->reportedRate = synth->rate;
        input->availableBufferSizes = { 256, 512, 1024 };
        input->inputSource = [synth = synth] (int channel, juce::int64 frame, int frames, float* samples)
        { synth->fill (channel, frame, frames, samples); };
        auto inputDevices = std::make_unique<hardware_test::FakeInputDeviceType> (
            inputType, input, std::make_shared<hardware_test::InputScript>());
        juce::StringArray inputNames;
        for (int channel = 1; channel <= channelsAskedFor ("BRINDLEX_FAKE_INPUT_CHANNELS"); ++channel)
            inputNames.add ("Input " + juce::String (channel));
        inputDevices->devices = { { "Fake Interface", inputNames } };
        keepOnlyType (panel->hardwareInputDeviceManager, std::move (inputDevices));
        editor.installAutosamplerPanel (std::move (panel));
    }

    void timerCallback() override
    {
        auto* editor = findEditor();
        if (editor == nullptr)
            return;
        // The editor started opening the system's output in its constructor:
        // once that open has returned, its output is the fake one.
        if (! engineOnFake && editor->playbackEngine.getInitState() != AudioInitState::Starting)
        {
            {
                const std::lock_guard lock (editor->playbackEngine.getDeviceMutex());
                editor->playbackEngine.closeAudioDevice();
                keepOnlyType (editor->playbackEngine,
                              makeRecordingOutput ("editor-output", channelsAskedFor ("BRINDLEX_FAKE_OUTPUT_CHANNELS")));
            }
            editor->playbackEngine.reconnectAudio();
            engineOnFake = true;
        }
        writeMidiReport();
    }

    void writeMidiReport()
    {
        const int ports = synth->livePorts.load();
        if (ports != reportedPorts
            && reportFolder().getChildFile ("midi-open-ports").replaceWithText (juce::String (ports)))
            reportedPorts = ports;
        const auto received = synth->received();
        if (received.size() == reportedMessages)
            return;
        juce::String text;
        for (const auto& [identifier, message] : received)
            text << identifier << " " << message.getDescription() << "\n";
        if (reportFolder().getChildFile ("midi-received").replaceWithText (text, false, false, "\n"))
            reportedMessages = received.size();
    }

    std::shared_ptr<hardware_test::FakeSynth> synth;
    bool engineOnFake = false;
    size_t reportedMessages = 0;
    int reportedPorts = -1;
};

juce::JUCEApplicationBase* createFakeDevicesApplication()
{
    return new FakeDevicesApplication();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createFakeDevicesApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
