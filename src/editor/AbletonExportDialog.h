#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What the Ableton export options dialog hands to its callback.
struct AbletonExportDialogSelection
{
    bool cancelled = false;
    bool exportAsZip = false;
    juce::File sampleFolder; // absolute; empty after Cancel
};

// The choice between one ZIP in User Library layout and a .adv saved on its
// own beside a sample folder, with that folder. Continue and Cancel end it:
// the window leaves its modal state (deleting this component) and the
// selection reaches the callback later, on the message thread. Closing the
// window (its button or Escape) calls nothing.
class AbletonExportDialogComponent : public juce::Component
{
public:
    using Callback = std::function<void (AbletonExportDialogSelection)>;
    // Shows a folder chooser and hands the chosen folder (empty when cancelled)
    // to onChosen on the message thread; the editor's chooser hook.
    using FolderChooser = std::function<void (const juce::String& title, const juce::File& initialFolder, int browserFlags,
                                              std::function<void (const juce::File&)> onChosen)>;

    AbletonExportDialogComponent (const juce::File& initialSampleFolder, bool initialZip, Callback callback);
    ~AbletonExportDialogComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The hint text and the folder controls' state from the ZIP button.
    void updateHint();
    void finish (AbletonExportDialogSelection selection);

    // When set, Browse asks through it instead of a dialog of its own.
    FolderChooser launchFolderChooser;

    static constexpr int dialogWidth = 560;
    static constexpr int dialogHeight = 320;

    juce::Label titleLabel, descriptionLabel, folderLabel, hintLabel;
    juce::TextButton folderButton { "User Library folder" }, zipButton { "ZIP package" }, browseButton { "Browse..." },
        continueButton { "Continue" }, cancelButton { "Cancel" };
    juce::TextEditor folderField;

private:
    void browse();
    void showChosenFolder (const juce::File& chosen);
    void colourDeliveryButtons();
    juce::File typedFolder() const;

    Callback callback;
    std::unique_ptr<juce::FileChooser> folderChooser;
    bool finished = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AbletonExportDialogComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbletonExportDialogComponent)
};

// The sample folder the dialog starts with: the remembered one, unless it is
// gone while the default is missing too but the User Library exists; then the
// default, whose parents the export creates.
juce::File initialAbletonSampleFolder (const juce::String& rememberedPath);

// Opens the dialog asynchronously, modal, centred on centreAround; the window
// owns it. Returns at once.
juce::DialogWindow* launchAbletonExportDialog (std::unique_ptr<AbletonExportDialogComponent> content,
                                               juce::Component* centreAround);
