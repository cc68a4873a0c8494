#pragma once

#include "formats/SfzLabels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The list chooser's answer: the row of the chosen option (its position in the
// list as given, not its count), -1 when cancelled.
struct SfzArticulationSelection
{
    int index = -1;
};

// A scrolling list of choices, one button per option ("Legato  (24 regions)"),
// for a preset that holds more than one sample set can take. A button or
// Cancel ends it: the window leaves its modal state (and deletes this
// component) and the answer reaches onChoice later, on the message thread.
// Closing the window without a choice calls nothing.
class SfzArticulationDialogComponent : public juce::Component
{
public:
    using ChoiceCallback = std::function<void (SfzArticulationSelection)>;

    SfzArticulationDialogComponent (const juce::String& title, const juce::String& message, const juce::String& key,
                                    const juce::String& value, const SfzOptionList& options, const juce::String& unit,
                                    ChoiceCallback onChoice);
    ~SfzArticulationDialogComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The only exit.
    void finish (int index);

    // Text of an option's button.
    static juce::String optionButtonText (const juce::String& label, int count, const juce::String& unit);

    const SfzOptionList options;
    juce::Label titleLabel, messageLabel;
    juce::Viewport listViewport;
    juce::Component listContent;
    juce::OwnedArray<juce::TextButton> optionButtons;
    juce::TextButton cancelButton { "Cancel" };

    static constexpr int dialogWidth = 640;
    static constexpr int rowPitch = 44;

private:
    ChoiceCallback onChoice;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzArticulationDialogComponent)
};

// Opens the dialog asynchronously in a window titled `windowTitle`, centred on
// `centreAround`; the window owns it. Returns at once.
juce::DialogWindow* launchSfzArticulationDialog (std::unique_ptr<SfzArticulationDialogComponent> content,
                                                 const juce::String& windowTitle, juce::Component* centreAround);
