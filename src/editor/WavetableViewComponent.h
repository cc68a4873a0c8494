#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// The mutation buttons' help, shown by the view and by the editor around it.
inline constexpr const char* wavetableMutationsHelpText
    = "Mutations reshape the wavetable. Mutation off keeps the analysed sound. Any other button, such as Fold or "
      "Bright, is a mutation. Mix sets how strong it is. A/B blends two mutations across the tables.";

// The panel of the wavetable mode: the bank drawn as a stack of single-cycle
// tables in perspective, with the controls that pick the source sample, the
// preview pitch, the table position, glide and the mutations.
//
// The view computes no audio and knows nothing of the editor: it keeps its own
// selection state and raises its callbacks. The editor reads and writes the
// members directly, so they are all public. Message thread only.
class WavetableViewComponent : public juce::Component,
                               public juce::Timer
{
public:
    // The 16 mutation buttons keep a small plain font whatever their height.
    class MutationGridLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    WavetableViewComponent();
    ~WavetableViewComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    // Callbacks; each is raised only when set, never from setTables,
    // setProfileChoices or a change made without notification.
    std::function<void (int sampleIndex)> onSourceSampleChosen;
    // Position clamped to the tables (stepped when glide is off) and the glide flag.
    std::function<void (double position, bool glide)> onPreviewPositionChanged;
    std::function<void()> onPlayMorph;
    std::function<void (int step)> onOctaveStep; // -1 or +1
    std::function<void()> onMutationChanged;
    std::function<void()> onDragPreviewStart;
    std::function<void()> onDragPreviewEnd;

    //==============================================================================
    juce::ComboBox sourceSampleBox;            // item id = sample index + 1
    juce::TextButton octaveDownButton { "-1" };
    juce::Label octaveLabel;                   // the preview note's name, set by the editor
    juce::TextButton octaveUpButton { "+1" };
    juce::TextButton playMorphButton { "Play morph" };
    int octaveOffset = 0;                      // kept in -3..3 by the editor
    juce::ToggleButton glideToggle;
    juce::Label glideLabel;
    juce::Label positionLabel;
    juce::Slider positionSlider;               // 0 .. tables - 1, fractional
    juce::ToggleButton abToggle;
    juce::Label abLabel;
    juce::TextButton choiceOneButton { "1" };
    juce::TextButton choiceTwoButton { "2" };
    juce::Label bankSizeLabel;                 // "T x F", set by the editor
    juce::Label mutationsLabel;
    juce::TextButton mutationsHelpButton { "?" };
    MutationGridLookAndFeel mutationGridLookAndFeel;
    std::array<juce::TextButton, 16> mutationButtons; // button k is mutation id k + 1
    int selectedMutation = 1;                  // 1 = mutation off
    int choiceOneMutation = 1;
    int choiceTwoMutation = 8;
    int editedChoice = 1;                      // the choice the grid edits while A / B is on
    juce::Label fadeLabel;
    juce::Slider fadeSlider;                   // tables over which choice 1 blends into choice 2
    bool fadeTouched = false;
    juce::Label mixLabel;
    juce::Slider mixSlider;                    // mutation strength in percent
    juce::Label blendLabel;                    // A / B summary, set by the editor
    std::vector<std::vector<float>> tables;    // display copy: 180 points per table
    double sweepDuration = 0.0;                // seconds
    double sweepElapsed = 0.0;                 // seconds
    bool sweepPlaying = false;
    double previewPosition = -1.0;             // sweep playhead as a table position; -1 = none
    bool draggingDisplay = false;

    static constexpr int displayPointsPerTable = 180;

    //==============================================================================
    // samples holds the tables end to end. Replaces the display copy and adapts
    // the Position and Fade ranges; raises no callback.
    void setTables (const std::vector<float>& samples, int tableCount, int frameLength);
    // The set's sample names in set order; empty names are skipped but the
    // others keep id = index + 1. Selects without notification.
    void setProfileChoices (const juce::StringArray& names, int selectedIndex);
    void stopPreview();
    void startMorphSweep (double seconds);

    // Snaps p to about 24 evenly spaced tables out of tableCount (glide off).
    static double stepSweepPosition (double p, int tableCount);
    juce::Rectangle<int> displayArea() const;
    void applyThemeColours();
    void notifyPreviewPosition();
    void refreshMutationGrid();
    void styleChoiceButton (juce::TextButton& button, bool active);
    void updateFadeTooltip();

private:
    void chooseSourceSample();
    void switchAB();
    void chooseChoice (int choice);
    void selectMutation (int id);
    void fadeChanged();
    void showMutationsHelp();
    void movePositionFromPointer (float pointerY);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableViewComponent)
};
