#pragma once

// Small helpers the editor tests share: running the message loop, finding the
// open import mode dialog, a looped test note, and window screenshots kept as
// test artefacts.
#include "app/ScreenCapture.h"
#include "app/settings/AppSettings.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "model/SampleModel.h"
#include "support/TestEnvironment.h"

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

// The window as the X server shows it; an invalid image when it cannot be read.
inline juce::Image captureWindowImage (juce::Component& window)
{
    auto* peer = window.getPeer();
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (peer == nullptr
        || ! captureX11Window ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle(), width, height, pixels))
        return {};
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * width + x)]));
    return image;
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

} // namespace editor_test
