#pragma once

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/NativeViews.h"
#include "autosampler/panel/PluginEditorLayout.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginUiSizes.h"
#include "pluginhost/PluginTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginEditorWindows;

// Escape (whatever the modifiers) runs onEscape and is consumed; other keys pass.
class EscToClosePluginWindowKeyListener : public juce::KeyListener
{
public:
    ~EscToClosePluginWindowKeyListener() override = default;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    std::function<void()> onEscape;
};

// The layer-1 instrument's editor (its own, else JUCE's generic one) in a
// window of its own that remembers its place per plug-in. The user's close
// hides it at once and hands `onClose` to the next message-loop turn.
class PluginUiWindow : public juce::DocumentWindow
{
public:
    PluginUiWindow (PluginEditorWindows& owner, juce::AudioPluginInstance& instance, float scale,
                    std::function<void()> onClose, juce::String sizeKey, juce::File sizesFile, bool persistBounds,
                    bool simpleEmbed);
    ~PluginUiWindow() override;

    void moved() override;
    void closeButtonPressed() override;

    // The sizes store's failures go to the plug-in host diagnostics.
    PluginStoreLog sizesLog() const;

    PluginEditorWindows& owner;
    std::unique_ptr<EscToClosePluginWindowKeyListener> escListener;
    std::function<void()> onClose;
    juce::AudioProcessorEditor* editor = nullptr; // normal layout only; owned as the content
    juce::String sizeKey;
    juce::File sizesFile;
    bool persistBounds = false;
    bool simpleEmbed = false;
    bool isVst3 = false;
    float scale = 1.0f;

private:
    void saveBounds();

    juce::ComponentBoundsConstrainer simpleConstrainer;
};

// A CLAP plug-in's own GUI, which the plug-in builds inside the X11 window
// this window hands it and may ask to resize from any thread: attached a
// moment after the window shows, window and GUI sizes kept in step both
// ways, the GUI closed before the window goes. The instrument's editor
// windows open one for the layer-1 plug-in, the FX chain one per effect.
// Message thread only, except the resize handler, which only posts.
class ClapPluginEditorWindow : public juce::DocumentWindow
{
public:
    struct Host
    {
        // The plug-in whose GUI this shows (it outlives the window); none: nothing to do.
        std::function<ph::IPlugin*()> plugin;
        PluginWindowPlacement placement;
        // The window whose size limits this one; none: no limit.
        std::function<juce::Component*()> limitingWindow;
        std::function<void (const juce::String&)> diagnostics;
    };

    ClapPluginEditorWindow (const juce::String& title, Host host);
    ~ClapPluginEditorWindow() override;

    // Sizes, places and shows the window; the GUI follows 100 ms later.
    void open();

    void resized() override;
    void closeButtonPressed() override;
    // The close button and Escape.
    std::function<void()> onUserClose;

    // Applies a GUI size to the window (and the limiting window's limit when
    // `limitToMainWindow`), placing it on screen when asked.
    void applyEditorSize (bool limitToMainWindow, int width, int height, bool place);

    // Raised while the window takes a size that came from the plug-in, so
    // resized() does not send it back.
    bool applyingSize = false;
    std::unique_ptr<EscToClosePluginWindowKeyListener> escListener;

private:
    ph::IPlugin* plugin() const;
    void log (const juce::String& line) const;
    NativeView contentView() const;
    void attachEditor();
    void pumpMainThread();
    void syncEditorSize();
    void applyPreferredSize();
    void nudgeEditorLayout();
    void relayoutContentView();
    void setResizableFromPlugin();
    void onResizeRequest (int width, int height);
    void windowResized();

    Host host;
    bool opened = false;
};

// The instrument's editor windows: the VST3 editor embedded through JUCE
// and the CLAP GUI, with the calls instrument loading and unloading make on
// them (showPluginWindow, deletePluginEditorWindow, the re-arm after a
// paused close). The owner hands in the runtime and fills the seams below.
// Message thread only, except the CLAP resize handler, which only posts.
class PluginEditorWindows
{
public:
    explicit PluginEditorWindows (AutosamplerRuntime& runtime);
    ~PluginEditorWindows();

    // ---- seams the owner fills ----
    // The layer-1 instance (owned by loading), or none.
    std::function<juce::AudioPluginInstance*()> layer1Instance;
    // The loaded layer-1 plug-in's description; by default the runtime's.
    std::function<juce::PluginDescription()> findLoadedPluginDescription;
    // The load policy of a description; by default from the runtime's stores
    // and native-UI allow list.
    std::function<PluginLoadPolicy (const juce::PluginDescription&)> makePolicy;
    std::function<void (const juce::String&)> showStatus; // the panel's status label
    // The isolated host's restarts gave up: "Show UI" then says so in place
    // of asking the user to wait.
    std::function<bool()> isolatedHostGaveUp;
    PluginWindowPlacement pluginWindowPlacement;
    // The panel's top-level window, whose size limits a CLAP window; none: no limit.
    std::function<juce::Component*()> topLevelWindow;
    // After the user closed an editor window (Escape or its close button):
    // the panel takes the keyboard focus back.
    std::function<void()> returnFocusToPanel;
    // After the user closed the layer-1 instrument's editor window (not a
    // CLAP GUI), once it is gone.
    std::function<void()> layer1EditorClosedByUser;
    juce::AudioDeviceManager* previewDeviceManager = nullptr;
    juce::File sizesFile;                  // "plugin-ui-sizes.xml"
    bool pluginUiHalf = false;             // the "UI 50%" toggle
    bool minimalAuHostUi = false;          // the "Minimal AU" toggle
    juce::String loadedPluginName, loadedPluginFormat;

    // ---- the calls ----
    void showPluginWindow();
    // Closes the CLAP GUI and deletes the editor window with the instance's
    // processing suspended meanwhile.
    void deletePluginEditorWindow();
    // What a user's close runs (once): with pause, the preview device is
    // closed around the teardown and the instrument re-armed after it.
    void closePluginWindow (bool pauseDeviceOnClose);
    // Prepares the instrument again for the preview device's format (the
    // caller holds `pluginAudioLock`); nothing on the hardware source or
    // while the isolated host runs the instrument.
    void rearmPluginForRealtime();
    void closeClapEditor();
    // The plug-in inside a layer-1 CLAP bridge instance, or none.
    ph::IPlugin* getActiveClapPlugin() const;

    AutosamplerRuntime& runtime;
    std::unique_ptr<PluginUiWindow> pluginEditorWindow;
    std::unique_ptr<ClapPluginEditorWindow> clapEditorWindow;

    void appendDiagnostics (const juce::String& line) const;

private:
    void showClapPluginWindow (ph::IPlugin& plugin);
    // The user closed an editor window: posted, once the window's own key or
    // mouse event is done, the other windows are enabled again, a modal
    // component nobody can see any more lets go, and the panel takes the focus.
    void editorClosedByUser();

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginEditorWindows)
    JUCE_DECLARE_NON_COPYABLE (PluginEditorWindows)
};
