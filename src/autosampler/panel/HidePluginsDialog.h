#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The order of the Hide plugins list: names compared naturally ignoring case
// (runs of digits by value), then format names the same way, then file fields
// ignoring case.
bool hidePluginsListOrder (const juce::PluginDescription& a, const juce::PluginDescription& b);

// The Hide plugins dialog's content: mode buttons "Instruments", "FX" and
// "Both", a check box per plug-in of the chosen list(s), "Move to quarantine"
// (asks first) and "Cancel". Works on the copies it was given.
class HidePluginsDialogContent : public juce::Component
{
public:
    // The check boxes, in columns of at least 80 pixels, filled top to bottom.
    class ListPanel : public juce::Component
    {
    public:
        ListPanel();
        ~ListPanel() override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Array<juce::PluginDescription> entries;
        juce::OwnedArray<juce::ToggleButton> toggles;
    };

    // mode: 0 instruments, 1 FX, 2 both (held to that range).
    HidePluginsDialogContent (juce::Array<juce::PluginDescription> instruments, juce::Array<juce::PluginDescription> fx, int mode,
                              std::function<void (int)> onModeChanged,
                              std::function<void (juce::Array<juce::PluginDescription>)> onQuarantine);
    ~HidePluginsDialogContent() override;

    void resized() override;
    void rebuildList();

    // The ticked entries in shown order.
    juce::Array<juce::PluginDescription> tickedEntries() const;
    int getMode() const noexcept { return mode; }

    juce::Array<juce::PluginDescription> instrumentPlugins, fxPlugins;

private:
    int mode = 0;

public:
    std::function<void (int)> onModeChanged;
    juce::TextButton instrumentsButton { "Instruments" }, fxButton { "FX" }, bothButton { "Both" };
    juce::Viewport listViewport;
    std::unique_ptr<ListPanel> listPanel;
    juce::TextButton moveButton { "Move to quarantine" }, cancelButton { "Cancel" };
    std::function<void (juce::Array<juce::PluginDescription>)> onQuarantine;

private:
    void setMode (int newMode);
    void moveToQuarantine();
    void closeDialog();
};

// Opens the dialog as an asynchronous modal window titled "Hide plugins",
// centred on `over`, owning its content.
void launchHidePluginsDialog (juce::Component* over, std::unique_ptr<HidePluginsDialogContent> content);

// The first-use question: "Instruments", "FX" or "Both", called back with 0, 1
// or 2; closed without a button (Escape), with -1. Its own return values, as a
// three-button box of JUCE's makes Escape the third button.
void askHidePluginsCatalogMode (juce::Component* over, std::function<void (int)> answered);
