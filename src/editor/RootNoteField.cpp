/*
 * Keeps the box's text, font, colours and listeners as members and copies them into a TextEditor
 * when one is needed: the shared one at each paint, or the box's own, built once by getEditor.
 * From then on the setters update both the members and that editor, the text is read from the
 * editor, and the box itself paints nothing.
 */
#include "editor/RootNoteField.h"

namespace
{
// The colour ids configure copies or clears. An id left out here would not reach the shared editor
// when a box sets it.
constexpr int editorColourIds[] = { juce::TextEditor::backgroundColourId,      juce::TextEditor::textColourId,
                                    juce::TextEditor::highlightColourId,       juce::TextEditor::highlightedTextColourId,
                                    juce::TextEditor::outlineColourId,         juce::TextEditor::focusedOutlineColourId,
                                    juce::TextEditor::shadowColourId };

void setUpRootEditor (juce::TextEditor& e)
{
    e.setMultiLine (false, false);
    e.setReturnKeyStartsNewLine (false);
    e.setScrollbarsShown (false);
    e.setCaretVisible (true);
    e.setPopupMenuEnabled (false);
}
} // namespace

// One editor for painting every box that has none of its own.
struct RootNoteField::SharedPainter
{
    // The shared resource pointer in each box keeps this one object alive for as long as a box
    // exists.
    SharedPainter() { setUpRootEditor (editor); }
    juce::TextEditor editor;
};

RootNoteField::RootNoteField()
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

RootNoteField::~RootNoteField()
{
    // The editor is destroyed after this body, so the listeners come off first and hear nothing
    // from its destruction.
    if (editor != nullptr)
        for (auto* l : listeners)
            editor->removeListener (l);
}

void RootNoteField::configure (juce::TextEditor& e, bool fresh) const
{
    for (const int id : editorColourIds)
    {
        // Clearing matters on the shared editor, which may still hold a colour from the box
        // painted before.
        if (isColourSpecified (id))
            e.setColour (id, findColour (id));
        else
            e.removeColour (id);
    }
    e.setFont (font);
    e.setTextToShowWhenEmpty (emptyText, emptyTextColour);
    // A fresh insert takes the current font and text colour, as the card's own
    // editor has them after every refresh.
    if (fresh)
        e.setText ({}, false);
    // TextEditor skips a text equal to its current one, hence the emptying above: of two boxes
    // showing C3, the second could otherwise keep the first one's font and colour.
    e.setText (text, false);
    if (allTextColour.has_value())
        e.applyColourToAllText (*allTextColour);
}

// Typing changes only the editor, so the text member may be out of date once an editor exists.
juce::String RootNoteField::getText() const { return editor != nullptr ? editor->getText() : text; }

void RootNoteField::setText (const juce::String& newText)
{
    text = newText;
    if (editor != nullptr)
        editor->setText (newText, false);
    else
        repaint();
}

void RootNoteField::setFont (const juce::Font& newFont)
{
    font = newFont;
    if (editor != nullptr)
    {
        editor->setFont (font);
        editor->applyFontToAllText (font);
        editor->setCaretPosition (editor->getCaretPosition());
    }
    repaint();
}

void RootNoteField::setTextToShowWhenEmpty (const juce::String& newText, juce::Colour colour)
{
    emptyText = newText;
    emptyTextColour = colour;
    if (editor != nullptr)
        editor->setTextToShowWhenEmpty (newText, colour);
    repaint();
}

void RootNoteField::applyColourToAllText (juce::Colour colour)
{
    allTextColour = colour;
    if (editor != nullptr)
        editor->applyColourToAllText (colour);
    repaint();
}

void RootNoteField::setTooltip (const juce::String& tip)
{
    SettableTooltipClient::setTooltip (tip);
    if (editor != nullptr)
        editor->setTooltip (tip);
}

void RootNoteField::addListener (juce::TextEditor::Listener* l)
{
    // The list is kept up even when the editor exists, because the destructor uses it to detach
    // everyone.
    listeners.addIfNotAlreadyThere (l);
    if (editor != nullptr)
        editor->addListener (l);
}

void RootNoteField::removeListener (juce::TextEditor::Listener* l)
{
    listeners.removeAllInstancesOf (l);
    if (editor != nullptr)
        editor->removeListener (l);
}

juce::TextEditor& RootNoteField::getEditor()
{
    if (editor == nullptr)
    {
        editor = std::make_unique<juce::TextEditor>();
        setUpRootEditor (*editor);
        configure (*editor, false);
        editor->setTooltip (getTooltip());
        for (auto* l : listeners)
            editor->addListener (l);
        // The callback is looked up when focus goes, so it can be set or replaced after the editor
        // is built.
        editor->onFocusLost = [this]
        {
            if (onFocusLost)
                onFocusLost();
        };
        // The child editor takes the focus from now on; otherwise tabbing would stop at the box as
        // well.
        setWantsKeyboardFocus (false);
        addAndMakeVisible (*editor);
        editor->setBounds (getLocalBounds());
    }
    return *editor;
}

void RootNoteField::paint (juce::Graphics& g)
{
    if (editor != nullptr)
        return;

    auto& e = painter->editor;
    // The shared editor has no parent to inherit a look from, so it takes this box's.
    if (&e.getLookAndFeel() != &getLookAndFeel())
        e.setLookAndFeel (&getLookAndFeel());
    e.setSize (getWidth(), getHeight());
    configure (e, true);
    e.paintEntireComponent (g, true);
}

void RootNoteField::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void RootNoteField::colourChanged()
{
    if (editor != nullptr)
        for (const int id : editorColourIds)
            if (isColourSpecified (id))
                editor->setColour (id, findColour (id));
    repaint();
}

// The click that builds the editor is its first click: it places the caret.
void RootNoteField::mouseDown (const juce::MouseEvent& e)
{
    auto& ed = getEditor();
    ed.mouseDown (e.getEventRelativeTo (&ed));
}

void RootNoteField::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE sends a drag to the component that took the press, so the gesture that built the editor
    // still arrives here and is passed on.
    if (editor != nullptr)
        editor->mouseDrag (e.getEventRelativeTo (editor.get()));
}

void RootNoteField::mouseUp (const juce::MouseEvent& e)
{
    if (editor != nullptr)
        editor->mouseUp (e.getEventRelativeTo (editor.get()));
}

void RootNoteField::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (editor != nullptr)
        editor->mouseDoubleClick (e.getEventRelativeTo (editor.get()));
}

void RootNoteField::focusGained (FocusChangeType)
{
    getEditor().grabKeyboardFocus();
}
