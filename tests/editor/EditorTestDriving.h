#pragma once

// Small helpers the editor tests share: running the message loop, finding the
// open import mode dialog, a looped test note, and window screenshots kept as
// test artefacts.
#include "support/ScreenCapture.h"
#include "settings/AppSettings.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "model/SampleModel.h"
#include "support/FakeAudioDevice.h"
#include "support/TestEnvironment.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace editor_test
{
inline void pump (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (10);
    }
    return true;
}

// A click arrives on a later turn of the message loop.
inline void click (juce::Button& button)
{
    button.triggerClick();
    pump (30);
}

using testing_support::bringToFront;

// Waits until the window manager has placed the window: its place on the
// screen stays the same for a while. A placement arriving later moves the
// window, and a moving window closes its open menus as a drag would.
inline bool waitUntilPlaced (juce::Component& window, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    auto last = window.getScreenBounds();
    auto stillSince = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - stillSince < 400)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (20);
        if (const auto now = window.getScreenBounds(); now != last)
        {
            last = now;
            stillSince = juce::Time::getMillisecondCounter();
        }
    }
    return true;
}

// The content of an open dialog window, found on the desktop as a user would see it.
template <typename Content>
Content* openDialogContent()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (auto* dialog = dynamic_cast<Content*> (window->getContentComponent()); dialog != nullptr && window->isVisible())
                return dialog;
    return nullptr;
}

// The open import mode dialog.
inline ImportModeDialogComponent* openImportDialog()
{
    return openDialogContent<ImportModeDialogComponent>();
}

// A mono sine note "note<root>.wav" looped over 6000..18000.
inline SampleModel loopedNote (int root, int frames = 24000)
{
    SampleModel s;
    s.fileName = "note" + juce::String (root) + ".wav";
    s.sampleRate = 48000.0;
    s.numberOfChannels = 1;
    s.length = frames;
    s.audio.setSize (1, frames);
    for (int i = 0; i < frames; ++i)
        s.audio.setSample (0, i, 0.4f * std::sin ((float) i * 0.03f));
    s.hasExistingLoop = true;
    s.loopStart = 6000;
    s.loopEnd = 18000;
    s.rootNote = root;
    return s;
}

// An X11 window as the X server shows it; an invalid image when it cannot be read.
inline juce::Image captureX11WindowImage (unsigned long x11Window)
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (! captureX11Window (x11Window, width, height, pixels))
        return {};
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * width + x)]));
    return image;
}

// The window as the X server shows it; an invalid image when it cannot be read.
inline juce::Image captureWindowImage (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer == nullptr ? juce::Image() : captureX11WindowImage ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle());
}

// The first text button with this text anywhere inside parent.
inline juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
        if (auto* inner = findTextButton (*child, text))
            return inner;
    }
    return nullptr;
}

// Writes the image as test-artefacts/<name>.png in the build folder.
inline bool saveTestArtefact (const juce::Image& image, const juce::String& name)
{
    const auto folder = testing_support::binaryDir().getChildFile ("test-artefacts");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    return image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
// A home folder nobody has used, with the settings and state folders inside
// it, while this lives; the earlier environment and settings come back after.
class FreshHome
{
public:
    explicit FreshHome (const char* name)
    {
        appProperties().closeFiles();
        for (auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME" })
            previous.set (variable, juce::SystemStats::getEnvironmentVariable (variable, {}));
        folder = testing_support::makeTempFolder (name);
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_STATE_HOME", folder.getChildFile ("state").getFullPathName().toRawUTF8(), 1);
        appProperties().setStorageParameters (makeSettingsOptions());
        // As in the test's own home: the tours begin dismissed.
        if (auto* settings = appProperties().getUserSettings())
            settings->setValue ("firstRunGuidedToursNeverAutoShow", true);
    }

    ~FreshHome()
    {
        appProperties().closeFiles();
        for (auto& variable : previous.getAllKeys())
            setenv (variable.toRawUTF8(), previous[variable].toRawUTF8(), 1);
        appProperties().setStorageParameters (makeSettingsOptions());
    }

    juce::File folder;

private:
    juce::StringPairArray previous;
};

// A new editor in a shown window like the program's main window.
inline std::unique_ptr<juce::DocumentWindow> showEditorWindow (MainComponent*& editor)
{
    auto window = std::make_unique<juce::DocumentWindow> ("Brindlex", juce::Colours::black, juce::DocumentWindow::allButtons);
    window->setUsingNativeTitleBar (true);
    editor = new MainComponent();
    window->setContentOwned (editor, true);
    window->setBounds (0, 0, 1400, 900);
    window->setVisible (true);
    return window;
}

// A short silent mono sample set by hand: a name and a root, no file behind it.
inline SampleModel silentSample (const juce::String& name, int root)
{
    SampleModel s;
    s.fileName = name;
    s.rootNote = root;
    s.numberOfChannels = 1;
    s.sampleRate = 48000.0;
    s.length = 4800;
    s.audio.setSize (1, 4800);
    s.audio.clear();
    return s;
}

// A steady two-partial note, so every loop search finds a loop.
inline juce::File writeSteadyNote (const juce::File& folder, const juce::String& name, double frequency)
{
    constexpr int frames = 48000;
    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = (double) i / 48000.0;
        audio.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * t)
                                        + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * frequency * t)));
    }
    auto file = folder.getChildFile (name);
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return file;
}

// The editor's file choosers, OK / Cancel questions and the landing screen's
// message boxes, kept in the order they were shown for the test to answer.
struct RecordedDialogs
{
    struct Chooser
    {
        juce::String title;
        juce::File initial;
        int flags = 0;
        std::function<void (const juce::File&)> onChosen;
    };
    struct Question
    {
        juce::String title, message;
        std::function<void (bool)> onAnswer;
    };

    void attachTo (MainComponent& editor)
    {
        editor.launchFileChooser = [this] (const juce::String& title, const juce::File& initial, int flags,
                                           std::function<void (const juce::File&)> onChosen)
        { shown.push_back ({ title, initial, flags, std::move (onChosen) }); };
        editor.askToConfirm = [this] (const juce::String& title, const juce::String& message, const juce::String&,
                                      std::function<void (bool)> onAnswer)
        { asked.push_back ({ title, message, std::move (onAnswer) }); };
        editor.showImportRefusalBox = [this] (const juce::String& title, const juce::String& message)
        { boxes.add (title + ": " + message); };
    }

    std::vector<Chooser> shown;
    std::vector<Question> asked;
    juce::StringArray boxes;
};

// An output the test controls, opened as a sound card would be: the engine's
// voices exist, and audio is rendered only when the test asks for a block.
inline bool openFakeOutput (MainComponent& editor)
{
    auto& engine = editor.playbackEngine;
    if (! pumpUntil ([&] { return engine.getInitState() != AudioInitState::Starting; }))
        return false;
    engine.addAudioDeviceType (std::make_unique<fake_audio::FakeAudioDeviceType> (
        std::make_shared<fake_audio::FakeDeviceScript>()));
    engine.setCurrentAudioDeviceType ("Fake", false);
    engine.reconnectAudio();
    return pumpUntil ([&] { return engine.getInitState() == AudioInitState::Running; });
}

// The pointer as the window system reports it to the window under it.
class Pointer
{
public:
    void moveTo (juce::Component& target, juce::Point<int> local) { send (target, local, {}); }

    void press (juce::Component& target, juce::Point<int> local)
    {
        send (target, local, {});
        send (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    void dragTo (juce::Component& target, juce::Point<int> local)
    {
        send (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    void release (juce::Component& target, juce::Point<int> local) { send (target, local, {}); }

    void click (juce::Component& target)
    {
        ASSERT_TRUE (target.isShowing()) << target.getName();
        const auto centre = target.getLocalBounds().getCentre();
        press (target, centre);
        release (target, centre);
        pump (30);
    }

private:
    void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        auto* top = target.getTopLevelComponent();
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = top->getLocalPoint (&target, local).toFloat();
        time += 40;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, time);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace editor_test
