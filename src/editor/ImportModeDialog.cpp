#include "editor/ImportModeDialog.h"

#include "editor/ImportDialogWindow.h"

namespace
{
constexpr juce::uint32 brightTextColour = 0xfff0f0f2;
constexpr juce::uint32 mutedTextColour = 0xffc7c7cd;

const char* const foldedText = "Find New Loop  >";
const char* const unfoldedText = "Find New Loop  v";

juce::String algorithmHelpText()
{
    return juce::StringArray {
        "FLUX",
        "for steady sounds with little or no modulation/movement (e.g. raw saw/sine).",
        "",
        "X-RAY",
        "for samples with stronger movement and timbral changes (higher crossfade recommended).",
        "",
        "HELIX",
        "for difficult material where Flux/X-ray do not deliver the desired result.",
        "",
        "GENERAL INFO",
        "Some sounds continuously decay in loudness. In such cases, One Shot with a longer release tail",
        "can be the better choice (e.g. piano).",
    }.joinIntoString ("\n");
}

// Slices of the layout are cut short, down to nothing, when space runs out.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)
{
    return area.removeFromLeft (juce::jmin (width, area.getWidth()));
}
} // namespace

ImportModeDialogComponent::ImportModeDialogComponent (bool metadataFound, int silenceCount, ChoiceCallback callback)
    : loopMetadataFound (metadataFound), leadingSilenceFileCount (silenceCount), onChoice (std::move (callback))
{
    styleImportDialogLabel (titleLabel, loopMetadataFound ? "Import Options" : "Import Mode", juce::Font (19.0f, juce::Font::bold),
                brightTextColour, juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    const auto description = loopMetadataFound
                               ? juce::String ("Keep Existing keeps imported loop points.\n"
                                               "Find New Loop opens algorithm choices below.\n"
                                               "One Shot disables loops for imported files.")
                               : juce::String ("Choose how imported files should be treated.\n"
                                               "Find New Loop opens algorithm choices below.");
    styleImportDialogLabel (descriptionLabel, description, juce::Font (14.0f, juce::Font::plain), mutedTextColour,
                juce::Justification::topLeft);
    addAndMakeVisible (descriptionLabel);

    const auto toggleText = leadingSilenceFileCount > 0
                              ? "Remove leading silence at file start (quiet padding below ~-78 dB; detected in "
                                    + juce::String (leadingSilenceFileCount) + " file(s))"
                              : juce::String ("Remove leading silence at file start (quiet padding below ~-78 dB; "
                                              "none detected in this batch)");
    removeSilenceToggle.setButtonText (toggleText);
    removeSilenceToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (brightTextColour));
    removeSilenceToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff3a7bd5));
    removeSilenceToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff666666));
    removeSilenceToggle.setToggleState (leadingSilenceFileCount > 0, juce::dontSendNotification);
    addAndMakeVisible (removeSilenceToggle);

    styleImportDialogButton (keepExistingButton, "Keep Existing Loop");
    styleImportDialogButton (findNewLoopButton, foldedText);
    styleImportDialogButton (oneShotButton, "One Shot");
    styleImportDialogButton (cancelButton, "Cancel");
    styleImportDialogButton (fluxButton, "Flux");
    styleImportDialogButton (xrayButton, "X-ray");
    styleImportDialogButton (helixButton, "Helix");
    fluxButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    xrayButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    helixButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    if (loopMetadataFound)
        addAndMakeVisible (keepExistingButton);
    for (auto* b : { &findNewLoopButton, &oneShotButton, &cancelButton })
        addAndMakeVisible (b);

    styleImportDialogLabel (algorithmsLabel, "Loop Detection Algorithms", juce::Font (14.5f, juce::Font::bold), brightTextColour,
                juce::Justification::centredLeft);
    styleImportDialogLabel (algorithmsHelpLabel, algorithmHelpText(), juce::Font (14.5f, juce::Font::bold), mutedTextColour,
                juce::Justification::topLeft);
    for (auto* c : std::initializer_list<juce::Component*> { &algorithmsLabel, &algorithmsHelpLabel, &fluxButton,
                                                             &xrayButton, &helixButton })
        addChildComponent (c);

    keepExistingButton.onClick = [this] { choose (ImportModeButton::keepExisting); };
    fluxButton.onClick = [this] { choose (ImportModeButton::flux); };
    xrayButton.onClick = [this] { choose (ImportModeButton::xray); };
    helixButton.onClick = [this] { choose (ImportModeButton::helix); };
    oneShotButton.onClick = [this] { choose (ImportModeButton::oneShot); };
    cancelButton.onClick = [this] { choose (ImportModeButton::cancel); };
    findNewLoopButton.onClick = [this] { toggleAlgorithms(); };

    setSize (dialogWidth, foldedHeight);
    resized();
    repaint();
}

ImportModeDialogComponent::~ImportModeDialogComponent()
{
    if (choiceMade || onDismissed == nullptr)
        return;

    // Posted like a choice would be: the owner acts after the window has gone.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->hasStopMessageBeenSent())
        juce::MessageManager::callAsync ([dismissed = std::move (onDismissed)] { dismissed(); });
}

juce::DialogWindow* ImportModeDialogComponent::enclosingDialogWindow() const
{
    return findParentComponentOfClass<juce::DialogWindow>();
}

void ImportModeDialogComponent::choose (ImportModeButton button)
{
    finish (importSelectionForButton (button, removeSilenceToggle.getToggleState()));
}

void ImportModeDialogComponent::finish (ImportDialogSelection selection)
{
    endImportDialogWithChoice<ImportDialogSelection> (*this, choiceMade, onChoice, selection);
}

void ImportModeDialogComponent::toggleAlgorithms()
{
    algorithmsExpanded = ! algorithmsExpanded;

    const juce::String text = algorithmsExpanded ? unfoldedText : foldedText;
    if (findNewLoopButton.getButtonText() != text)
    {
        findNewLoopButton.setButtonText (text);
        findNewLoopButton.repaint();
    }

    const int height = algorithmsExpanded ? unfoldedHeight : foldedHeight;
    setSize (dialogWidth, height);

    if (auto* window = enclosingDialogWindow())
    {
        // The window keeps its title bar and border around the content.
        const auto border = window->getContentComponentBorder();
        window->setSize (dialogWidth + border.getLeftAndRight(), height + border.getTopAndBottom());
    }

    resized();
    repaint();
}

void ImportModeDialogComponent::resized()
{
    auto area = getLocalBounds().reduced (20, 16);

    titleLabel.setBounds (takeTop (area, 28));
    takeTop (area, 6);
    descriptionLabel.setBounds (takeTop (area, loopMetadataFound ? 56 : 40));
    takeTop (area, 10);
    removeSilenceToggle.setBounds (takeTop (area, 26));
    removeSilenceToggle.setVisible (true);
    takeTop (area, 6);

    auto row = takeTop (area, 36);
    if (loopMetadataFound)
    {
        keepExistingButton.setBounds (takeLeft (row, 174));
        takeLeft (row, 8);
    }
    findNewLoopButton.setBounds (takeLeft (row, 174));
    takeLeft (row, 8);
    oneShotButton.setBounds (takeLeft (row, 124));
    takeLeft (row, 8);
    cancelButton.setBounds (takeLeft (row, 104));

    for (auto* c : std::initializer_list<juce::Component*> { &algorithmsLabel, &algorithmsHelpLabel, &fluxButton,
                                                             &xrayButton, &helixButton })
        c->setVisible (algorithmsExpanded);
    if (! algorithmsExpanded)
        return;

    takeTop (area, 10);
    algorithmsLabel.setBounds (takeTop (area, 22));
    takeTop (area, 6);
    algorithmsHelpLabel.setBounds (takeTop (area, 182));
    takeTop (area, 8);
    auto algorithms = takeTop (area, 36);
    fluxButton.setBounds (takeLeft (algorithms, 120));
    xrayButton.setBounds (takeLeft (algorithms, 120));
    helixButton.setBounds (takeLeft (algorithms, 120));
}

void ImportModeDialogComponent::paint (juce::Graphics& g)
{
    paintImportDialogPanel (g, *this);
}

juce::DialogWindow* launchImportModeDialog (std::unique_ptr<ImportModeDialogComponent> content,
                                            juce::Component* centreAround)
{
    const auto title = content->loopMetadataFound ? "Loop Metadata Found" : "Import Mode";
    return launchImportDialogWindow (std::move (content), title, centreAround);
}
