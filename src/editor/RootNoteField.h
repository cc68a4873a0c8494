#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The card's root-note box. A TextEditor of its own per card costs more to
// build and destroy than the rest of the card, so until the user clicks or
// tabs into the box it holds only the editor's state and paints through one
// editor shared by every box; the first click or focus builds the real editor,
// which then stays. Both ways run the same TextEditor drawing, so the pixels
// are the same.
class RootNoteField : public juce::Component, public juce::SettableTooltipClient
{
public:
    RootNoteField();
    ~RootNoteField() override;

    juce::String getText() const;
    void setText (const juce::String&);
    juce::Font getFont() const { return font; }
    void setFont (const juce::Font&);
    void setTextToShowWhenEmpty (const juce::String&, juce::Colour);
    // Colours the text already typed, as TextEditor::applyColourToAllText.
    void applyColourToAllText (juce::Colour);
    void setTooltip (const juce::String&) override;

    // Listeners and onFocusLost go to the real editor once it exists.
    void addListener (juce::TextEditor::Listener*);
    void removeListener (juce::TextEditor::Listener*);
    std::function<void()> onFocusLost;

    // The real editor, built on the first call.
    juce::TextEditor& getEditor();
    bool hasEditor() const noexcept { return editor != nullptr; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void focusGained (FocusChangeType) override;

private:
    struct SharedPainter;
    void configure (juce::TextEditor&, bool fresh) const;

    juce::String text, emptyText;
    juce::Colour emptyTextColour { 0xff6b6b72 };
    std::optional<juce::Colour> allTextColour;
    juce::Font font { 11.0f };
    juce::Array<juce::TextEditor::Listener*> listeners;
    std::unique_ptr<juce::TextEditor> editor;
    juce::SharedResourcePointer<SharedPainter> painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RootNoteField)
};
