// The Preferences window and the Help menu's dialogs as the editor opens them.
#include "editor/MainComponent.h"

#include "settings/AppSettings.h"
#include "editor/WindowSizing.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorFileChooser.h"
#include "editor/EditorFiles.h"
#include "editor/SampleCardComponent.h"
#include "preferences/PluginLoadTest.h"
#include "preferences/PreferencesWindow.h"

// Keeps a single window: a second call only brings the open one to the front. Otherwise it
// collects what the pages work on, wraps the two scale callbacks, hands the content over to the
// new window, and places it before showing it.
void MainComponent::showPreferencesDialog()
{
    if (preferencesWindow != nullptr)
    {
        preferencesWindow->toFront (true);
        return;
    }

    // The text size has two choices, split at their midpoint: 1.1 opens as 1.0 and 1.2 as 1.25.
    // The UI scale is a factor here but a percentage for the step search, hence the multiplying
    // and dividing by 100.
    const float textScale = WindowSizing::currentTextScale() >= 1.125f ? 1.25f : 1.0f;
    const float uiScaleStep = (float) (EditorFiles::nearestUiScaleStep (100.0 * uiScale) / 100.0);

    // Made on first need and kept by the editor when the window closes, so the next opening uses
    // the same object.
    if (hardwareMidiOutputs == nullptr)
        hardwareMidiOutputs = platform::makeSystemHardwareMidiOut();

    // The sources are handed over as plain pointers to objects the editor owns. Those objects must
    // outlive the window, which is why dropAutosamplerHardwareLink closes it first.
    PreferencesContent::Sources sources;
    sources.hardware = autosamplerHardwareLink.get();
    sources.outputs = &playbackEngine;
    // A SafePointer turns null once the editor is deleted, so a callback that comes late ends at
    // its first check.
    sources.reconnectAudio = [safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (safe == nullptr)
            return;
        safe->playbackEngine.reconnectAudio();
        // The instrument previews play on a device of their own: one that
        // stopped under the same output opens again too (a run keeps it).
        if (auto* panel = dynamic_cast<AutosamplerComponent*> (safe->autosampler.get());
            panel != nullptr && ! panel->runtime.hardwareWorkRunning())
        {
            auto& sourceSwitch = panel->sourceSwitch;
            // The argument is true only with a preview callback attached and the source not in
            // hardware mode.
            sourceSwitch.reopenStoppedPreviewOutput (sourceSwitch.previewCallbackAttached
                                                     && ! panel->runtime.sourceIsHardwareMode.load());
        }
    };
    sources.midiOutputs = hardwareMidiOutputs.get();

    auto onUiScaleChosen = [safe = juce::Component::SafePointer<MainComponent> (this)] (float scale)
    {
        if (safe != nullptr)
            safe->applyUiScale (scale, true);
    };
    auto onTextScaleChosen = [safe = juce::Component::SafePointer<MainComponent> (this)] (float scale)
    {
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;
        if (auto* settings = getUserSettings())
        {
            // The stored percentage stays within 100..125: 0.9 is saved as 100, 1.1 as 110 and 1.5
            // as 125. Saving comes before currentTextScale() is read again below.
            settings->setValue (SettingsKeys::uiTextScalePct, scale < 1.0f ? 100.0 : 100.0 * juce::jmin (scale, 1.25f));
            saveSettingsNow();
        }
        if (editor->autosampler != nullptr)
            editor->autosampler->setUiScale (juce::jlimit (1.0f, 1.25f, scale));
        editor->lookAndFeel.textScale = WindowSizing::currentTextScale();
        editor->applyTextScaleToCards();
        editor->applyUiTextScale();
        editor->updateWindowSizeLimits (editor);
        // Has to follow the new textScale, since it makes this component and its children react to
        // the look again, lookAndFeelChanged included. Layout and repaint come after it.
        editor->sendLookAndFeelChange();
        editor->resized();
        editor->repaint();
    };

    auto content = std::make_unique<PreferencesContent> (sources, std::move (onUiScaleChosen),
                                                         std::move (onTextScaleChosen), uiScaleStep, textScale);

    preferencesWindow = std::make_unique<PreferencesWindow> (this, std::move (content));
    // The window goes at once: the closing steps for the panel ran before.
    preferencesWindow->onClosing = [this] { preferencesWindow.reset(); };

    // The primary display's user area leaves out task bars and docks. Without a display the
    // editor's top-level window serves, and without that the rectangle stays empty.
    juce::Rectangle<int> area;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    else if (auto* top = getTopLevelComponent())
        area = top->getScreenBounds();
    preferencesWindow->setBounds (preferencesWindowBounds (area));
    preferencesWindow->setVisible (true);
}

void MainComponent::dropAutosamplerHardwareLink()
{
    // The window's Audio & MIDI page holds the link, the panel's input device
    // manager and its MIDI outputs: it goes first, without the closing steps
    // for a panel that is going.
    preferencesWindow.reset();
    autosamplerHardwareLink.reset();
    // Lets go of the MIDI outputs only if they are the panel's own object. Outputs the editor made
    // for itself in showPreferencesDialog are kept.
    if (auto* real = dynamic_cast<AutosamplerComponent*> (autosampler.get()))
        if (hardwareMidiOutputs.get() == real->hardwareMidiOutputs.get())
            hardwareMidiOutputs.reset();
}

namespace
{
// The held pointer clears itself when the dialog is deleted, so closing needs no bookkeeping. The
// content is built before the call, and if the dialog is already open it is simply discarded.
void showLinkDialog (juce::Component::SafePointer<juce::DialogWindow>& held, std::unique_ptr<LinkDialogContent> content,
                     const juce::String& title)
{
    if (auto* open = held.getComponent())
    {
        open->toFront (true);
        return;
    }
    held = launchLinkDialog (std::move (content), title);
}
} // namespace

void MainComponent::showWalkthroughDialog()
{
    showLinkDialog (walkthroughWindow, makeWalkthroughDialogContent(), "Walkthrough");
}

void MainComponent::showCheckForUpdatesDialog()
{
    showLinkDialog (updatesWindow, makeUpdatesDialogContent(), "Check for updates");
}

// The chosen file arrives in a callback after this method has returned, so the callback holds the
// editor weakly.
void MainComponent::showPluginLoadDiagnoseFromHelpMenu()
{
    // A VST3 bundle is a folder: folders can be chosen as well as files.
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::canSelectDirectories;
    showEditorFileChooser (*this, &MainComponent::activeFileChooser, plugin_load_test::chooserTitle,
                           plugin_load_test::chooserStartFolder(), plugin_load_test::chooserPatterns, flags,
                           [safe = juce::Component::SafePointer<MainComponent> (this)] (const juce::File& chosen)
                           {
                               // A cancelled chooser gives a file with an empty path, which ends
                               // here along with a path that does not exist.
                               if (safe == nullptr || chosen.getFullPathName().isEmpty() || ! chosen.exists())
                                   return;
                               const auto log = plugin_load_test::runProbe (chosen);
                               // Checked a second time because the editor may have gone while the
                               // probe ran; the message box needs it as its associated component.
                               if (safe == nullptr)
                                   return;
                               showMessageBoxWith (safe->showMessageBox,
                                                   juce::MessageBoxOptions()
                                                       .withIconType (juce::MessageBoxIconType::NoIcon)
                                                       .withTitle ("Plugin load test")
                                                       .withMessage (plugin_load_test::reportMessage (log))
                                                       .withButton ("OK")
                                                       .withAssociatedComponent (safe.getComponent()),
                                                   [] (int) {});
                           });
}
