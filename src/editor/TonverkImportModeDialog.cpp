/*
 * Asks how mapped samples should be imported and returns a mode together with a loop algorithm.
 * The three algorithm buttons only change selectedAlgorithm and the highlight, while the three
 * action buttons build a selection and pass it to finish(), which ends the dialog. Whether the map
 * carries slices decides the wording and the window title, not the answers on offer. The layout is
 * cut from top to bottom out of one shrinking rectangle.
 */
#include "editor/TonverkImportModeDialog.h"

#include "editor/ImportDialogWindow.h"

namespace
{
constexpr juce::uint32 accentColour = 0xff3a7bd5;
constexpr juce::uint32 greyColour = 0xff4f4f5a;
constexpr juce::uint32 lightTextColour = 0xfff4f4f7;

// Cuts a strip off the top of area and shrinks area by it. When less than height is left, the
// strip is just the remainder, so later rows collapse to nothing instead of overlapping.
juce::Rectangle<int> sliceTopUpTo (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

// The same for a row: it cuts from the left, and calls whose result is ignored serve as gaps.
juce::Rectangle<int> sliceLeft (juce::Rectangle<int>& area, int width)
{
    return area.removeFromLeft (juce::jmin (width, area.getWidth()));
}
} // namespace

// The slice flag is fixed for the dialog's lifetime, because the texts chosen here are not updated
// later.
TonverkImportModeDialogComponent::TonverkImportModeDialogComponent (ChoiceCallback callback, bool slices)
    : sliceMode (slices), onChoice (std::move (callback))
{
    styleImportDialogLabel (titleLabel,
                            sliceMode ? "Tonverk-style slice import (.elmulti trim)" : "ELMULTI mapping import",
                            juce::Font (18.0f, juce::Font::bold), 0xfff0f0f2, juce::Justification::centredLeft);
    const auto description =
        sliceMode ? juce::StringArray { "The .elmulti file contains trim-start / trim-end (one WAV + slices).",
                                        "Tonverk autosampler WAVs do not carry loop points; Brindlex runs the finder "
                                        "below on each slice.",
                                        "Choose Find New Loop (and algorithm) or One Shot." }
                  : juce::StringArray { "No trim-start/trim-end in .elmulti - each slot uses the full referenced file.",
                                        "Velocity layers from the mapping are preserved when present.",
                                        "Tonverk WAVs have no embedded loops; use Find New Loop to search, or One Shot." };
    styleImportDialogLabel (descriptionLabel, description.joinIntoString ("\n"), juce::Font (13.5f, juce::Font::plain),
                            0xffc7c7cd, juce::Justification::topLeft);

    findNewLoopButton.setButtonText ("Find New Loop");
    findNewLoopButton.setColour (juce::TextButton::buttonColourId, juce::Colour (accentColour));
    findNewLoopButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2563eb));
    findNewLoopButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    findNewLoopButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    styleImportDialogButton (oneShotButton, "One Shot");
    styleImportDialogButton (cancelButton, "Cancel");
    styleImportDialogButton (fluxButton, "Flux");
    styleImportDialogButton (xrayButton, "X-ray");
    styleImportDialogButton (helixButton, "Helix");
    // The joined edges make the three algorithm buttons look like one segmented control; resized()
    // places them without gaps to match.
    fluxButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    xrayButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    helixButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &descriptionLabel, &findNewLoopButton,
                                                             &oneShotButton, &cancelButton, &fluxButton, &xrayButton,
                                                             &helixButton })
        addAndMakeVisible (c);

    // selectedAlgorithm is read at the click, not when the handler is set, so the latest highlight
    // is what gets sent. One Shot and Cancel send the fixed algorithm 2 whatever is highlighted.
    findNewLoopButton.onClick = [this] { finish ({ 0, selectedAlgorithm }); };
    oneShotButton.onClick = [this] { finish ({ 1, 2 }); };
    cancelButton.onClick = [this] { finish ({ -1, 2 }); };
    fluxButton.onClick = [this] { selectAlgorithm (0); };
    xrayButton.onClick = [this] { selectAlgorithm (1); };
    helixButton.onClick = [this] { selectAlgorithm (2); };

    // Runs the default through the same path as a click, so all three buttons have their colours
    // and toggle states before the first paint.
    selectAlgorithm (selectedAlgorithm);
    // Triggers resized(), so it follows the creation of the children.
    setSize (dialogWidth, dialogHeight);
}

juce::String TonverkImportModeDialogComponent::windowTitle (bool slices)
{
    return slices ? "Tonverk slice import" : "ELMULTI import";
}

// Stores the choice and restyles all three buttons, so the previous highlight is cleared in the
// same pass. The list order has to match the algorithm numbers: with algorithm 1, the comparisons
// give off, on, off.
void TonverkImportModeDialogComponent::selectAlgorithm (int algorithm)
{
    selectedAlgorithm = algorithm;
    int index = 0;
    for (auto* button : { &fluxButton, &xrayButton, &helixButton })
    {
        const bool on = index++ == algorithm;
        // Setting the state without notification keeps onClick, and with it this method, from
        // being called again.
        button->setToggleState (on, juce::dontSendNotification);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (on ? accentColour : greyColour));
        button->setColour (juce::TextButton::textColourOffId, on ? juce::Colours::white : juce::Colour (lightTextColour));
        button->repaint();
    }
}

void TonverkImportModeDialogComponent::finish (TonverkImportSelection selection)
{
    endImportDialogWithChoice<TonverkImportSelection> (*this, choiceMade, onChoice, selection);
}

void TonverkImportModeDialogComponent::resized()
{
    // At the default 700 by 260 this leaves 660 by 228. The rows and gaps below use 178 of that
    // height, and the action row uses 444 of the width, so nothing is cut short at that size.
    auto area = getLocalBounds().reduced (20, 16);
    titleLabel.setBounds (sliceTopUpTo (area, 28));
    sliceTopUpTo (area, 8);
    descriptionLabel.setBounds (sliceTopUpTo (area, 52));
    sliceTopUpTo (area, 8);
    auto algorithms = sliceTopUpTo (area, 34);
    // Each cut starts where the last one ended, giving three touching buttons of 120 pixels.
    for (auto* button : { &fluxButton, &xrayButton, &helixButton })
        button->setBounds (sliceLeft (algorithms, 120));
    sliceTopUpTo (area, 12);
    auto actions = sliceTopUpTo (area, 36);
    findNewLoopButton.setBounds (sliceLeft (actions, 180));
    sliceLeft (actions, 10);
    oneShotButton.setBounds (sliceLeft (actions, 140));
    sliceLeft (actions, 10);
    cancelButton.setBounds (sliceLeft (actions, 104));
}

void TonverkImportModeDialogComponent::paint (juce::Graphics& g)
{
    paintImportDialogPanel (g, *this);
}

juce::DialogWindow* launchTonverkImportModeDialog (std::unique_ptr<TonverkImportModeDialogComponent> content,
                                                   juce::Component* centreAround)
{
    // The title must be read before the next line: once content has been moved from, the pointer
    // is null and sliceMode cannot be reached.
    const auto title = TonverkImportModeDialogComponent::windowTitle (content->sliceMode);
    return launchImportDialogWindow (std::move (content), title, centreAround);
}
