#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's own small widgets: the header's icon buttons and look-and-feels,
// the cards area with its toasts and overlays, the floating keyboard button and
// the keyboard-split divider. The header is dark in both themes, so everything
// here draws with fixed colours unless noted.

// Frame shared by the icon buttons: rounded fill by press state, thin outline.
void drawHeaderIconButtonFrame (juce::Graphics&, int width, int height, bool highlighted, bool down,
                                bool plainOutline = false);

class BrindlexHeaderChevronButton : public juce::Button
{
public:
    BrindlexHeaderChevronButton() : juce::Button ({}) {}

    // Pointing down while the header is collapsed.
    bool collapsed = false;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class BrindlexHeaderThemeToggleButton : public juce::Component,
                                        public juce::SettableTooltipClient
{
public:
    std::function<void (bool)> onToggle;
    bool isDark = false;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
};

class BrindlexHeaderHomeButton : public juce::Button
{
public:
    BrindlexHeaderHomeButton() : juce::Button ({}) {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class BrindlexHeaderUndoRedoButton : public juce::Button
{
public:
    explicit BrindlexHeaderUndoRedoButton (bool undoArrow) : juce::Button ({}), isUndo (undoArrow) {}

    const bool isUndo;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class BrindlexHeaderTourHelpButton : public juce::Button
{
public:
    BrindlexHeaderTourHelpButton() : juce::Button ({}) {}
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// A toggle drawn as a 30 x 16 switch with its text to the right.
class HeaderSwitchLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
};

// One unshrunk line, no ellipsis: the size estimate is cut rather than squeezed.
class BrindlexHeaderBatchStatsLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

// Section captions of the Expert strip: no background, ellipsis when too long.
class ExpertStripSectionLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

// The program-wide instance, built on first use and kept until exit.
ExpertStripSectionLabelLookAndFeel& getExpertStripSectionLabelLookAndFeel();

// A speaker drawn beside the preview volume slider (drawable not owned).
class PreviewVolumeSpeakerGlyph : public juce::Component
{
public:
    PreviewVolumeSpeakerGlyph (const juce::Drawable* speaker, bool compactMargin)
        : drawable (speaker), compact (compactMargin)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics&) override;

private:
    const juce::Drawable* drawable = nullptr;
    bool compact = false;
};

// Speaker outlines for the preview volume glyphs (quiet: one wave, loud: two).
std::unique_ptr<juce::Drawable> makeSpeakerDrawable (bool loud);

//==============================================================================
class BrindlexCardsViewport : public juce::Viewport
{
public:
    std::function<void()> onVisibleAreaChanged;

    void visibleAreaChanged (const juce::Rectangle<int>&) override
    {
        if (onVisibleAreaChanged)
            onVisibleAreaChanged();
    }
};

class BrindlexScrollIndexToast : public juce::Component
{
public:
    juce::String indexText { "Sample" };

    void paint (juce::Graphics&) override;
};

class BrindlexExportResultToast : public juce::Component
{
public:
    std::function<void()> onClick;
    juce::String presetLine, targetLine, outputLine, countLine;
    juce::String warningText;
    int warningHeight = 0;

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }

    void paint (juce::Graphics&) override;
};

class BrindlexExportHintOverlay : public juce::Component
{
public:
    BrindlexExportHintOverlay();

    std::function<void()> onDismiss;
    juce::String titleText, bodyText;
    juce::TextButton closeButton;

    // Height from the wrapped body at 336 pixels: 130, body + 70, or 380.
    void fitToBody();

    void paint (juce::Graphics&) override;
    void resized() override;
};

class EditorKeyboardFabButton : public juce::Button
{
public:
    EditorKeyboardFabButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The line between the two layers of a keyboard split, with the split note.
class EditorSplitPointDivider : public juce::Component
{
public:
    std::function<void()> onClick;
    juce::String labelText { "Split" };

    void mouseEnter (const juce::MouseEvent&) override { setMouseCursor (juce::MouseCursor::PointingHandCursor); }
    void mouseExit (const juce::MouseEvent&) override { setMouseCursor (juce::MouseCursor::NormalCursor); }
    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }
    void paint (juce::Graphics&) override;
};

// The on and off colours of the editor's toggle-button pairs.
void styleToggleButton (juce::TextButton& button, bool on);

// Export packaging buttons: orange when usable, grey when the target has no use
// for them (the wavetable target writes one file, never a ZIP).
void styleExportPackagingButton (juce::TextButton& button, bool usable);
