/*
 * Runs the options dialog for an Ableton Sampler export and reports the user's choice at most once
 * through a callback. The radio buttons hold the delivery mode and the text field holds the
 * folder; both are read when needed, so there is no second copy to keep in step. Continue and
 * Cancel both end in finish(), which closes the window and posts the selection as a later message.
 * Browse only rewrites the text field, and its answer may arrive after the dialog has gone. The
 * free functions at the end pick the starting folder and open the window.
 */
#include "editor/AbletonExportDialog.h"

#include "looks/ThemePalette.h"
#include "editor/ImportDialogWindow.h"
#include "export/ExportTargets.h"

namespace
{
constexpr int deliveryRadioGroup = 71001;
constexpr float dimmedAlpha = 0.45f;

// Takes a pointer to a palette member and looks it up at the moment of the call. Colours set in
// the constructor therefore stay as they were then, while paint() picks up the current palette
// each time.
juce::Colour palette (juce::uint32 ThemePalette::*entry)
{
    return juce::Colour (getThemePalette().*entry);
}

// Cuts a row off the top of area and shrinks area in place. The height is limited to what is left,
// so asking for 34 with 20 remaining yields a 20 pixel row, and later rows come out empty.
juce::Rectangle<int> cutTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), height));
}

void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour,
                 juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}

void styleButton (juce::TextButton& button, juce::Colour background, juce::Colour pressed, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, background);
    button.setColour (juce::TextButton::buttonOnColourId, pressed);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}

const char* const zipHint = "ZIP layout matches Ableton User Library (Presets/.../Sampler + Samples/Imported).\n"
                            "Extract the archive into your Ableton User Library folder, then open the .adv.";
const char* const folderHint = "WAVs go into the sample folder below. The .adv is saved separately in the next step.\n"
                               "Default: Music/Ableton/User Library/Samples/Imported (Browse to change).";

// Text typed into the folder field as an absolute file ("" stays empty).
juce::File absoluteFolder (const juce::String& typed)
{
    // Whitespace alone counts as empty. Other relative text is resolved against the working
    // directory first, because juce::File expects an absolute path in its constructor.
    const auto text = typed.trim();
    if (text.isEmpty())
        return {};
    return juce::File::isAbsolutePath (text) ? juce::File (text)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (text);
}
} // namespace

AbletonExportDialogComponent::AbletonExportDialogComponent (const juce::File& initialSampleFolder, bool initialZip,
                                                            Callback onSelection)
    : callback (std::move (onSelection))
{
    styleLabel (titleLabel, "Ableton Sampler Export", juce::Font (19.0f, juce::Font::bold), palette (&ThemePalette::textPrimary),
                juce::Justification::centredLeft);
    styleLabel (descriptionLabel,
                "Choose how WAV samples are delivered with the .adv preset.\n"
                "Folder mode writes samples separately; ZIP packs preset + WAVs together.",
                juce::Font (14.0f), palette (&ThemePalette::textSecondary), juce::Justification::topLeft);
    styleLabel (folderLabel, "Sample folder", juce::Font (13.0f, juce::Font::bold), palette (&ThemePalette::textSecondary),
                juce::Justification::centredLeft);
    styleLabel (hintLabel, {}, juce::Font (12.5f), palette (&ThemePalette::textMuted), juce::Justification::topLeft);
    for (auto* label : { &titleLabel, &descriptionLabel, &folderLabel, &hintLabel })
        addAndMakeVisible (label);

    for (auto* button : { &folderButton, &zipButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (deliveryRadioGroup, juce::dontSendNotification);
        // The handler looks at the buttons' toggle states and not at which one was clicked, so it
        // gives the same result whichever button runs it and however often.
        button->onClick = [this]
        {
            colourDeliveryButtons();
            updateHint();
        };
        addAndMakeVisible (button);
    }
    folderButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    zipButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    (initialZip ? zipButton : folderButton).setToggleState (true, juce::dontSendNotification);

    const auto control = palette (&ThemePalette::controlBackground);
    styleButton (browseButton, control, control.brighter (0.08f), palette (&ThemePalette::textPrimary));
    styleButton (cancelButton, control, control.brighter (0.08f), palette (&ThemePalette::textPrimary));
    styleButton (continueButton, palette (&ThemePalette::accent), palette (&ThemePalette::accentPressed), juce::Colours::white);
    browseButton.onClick = [this] { browse(); };
    // Folder mode never hands over an empty folder: a blank field becomes the default. ZIP mode
    // passes on whatever the field holds, blank included. The folder's existence is not checked
    // here.
    continueButton.onClick = [this]
    {
        const bool zip = zipButton.getToggleState();
        auto folder = typedFolder();
        if (! zip && folder.getFullPathName().isEmpty())
            folder = defaultAbletonSampleFolder();
        finish ({ false, zip, folder });
    };
    cancelButton.onClick = [this] { finish ({ true, false, {} }); };
    for (auto* button : { &browseButton, &continueButton, &cancelButton })
        addAndMakeVisible (button);

    folderField.setMultiLine (false);
    folderField.setText (initialSampleFolder.getFullPathName(), false);
    folderField.setTextToShowWhenEmpty ("Ableton Samples/Imported folder", palette (&ThemePalette::textMuted));
    folderField.setColour (juce::TextEditor::backgroundColourId, palette (&ThemePalette::controlRecessed));
    folderField.setColour (juce::TextEditor::textColourId, palette (&ThemePalette::textPrimary));
    folderField.setColour (juce::TextEditor::outlineColourId, palette (&ThemePalette::border));
    folderField.setColour (juce::TextEditor::focusedOutlineColourId, palette (&ThemePalette::accent));
    addAndMakeVisible (folderField);

    // The initial toggle was set without a notification, so onClick has not run; these two calls
    // bring the colours, hint and folder controls into line with it. setSize() comes last because
    // it triggers resized(), which lays out the children.
    colourDeliveryButtons();
    updateHint();
    setSize (dialogWidth, dialogHeight);
}

AbletonExportDialogComponent::~AbletonExportDialogComponent() = default;

// Both background ids get the same colour, so a button's look follows its toggle state alone. Has
// to run after each change of that state, since the colours are stored on the buttons.
void AbletonExportDialogComponent::colourDeliveryButtons()
{
    for (auto* button : { &folderButton, &zipButton })
    {
        const bool on = button->getToggleState();
        const auto background = on ? palette (&ThemePalette::accent) : palette (&ThemePalette::controlBackground);
        button->setColour (juce::TextButton::buttonColourId, background);
        button->setColour (juce::TextButton::buttonOnColourId, background);
        button->setColour (juce::TextButton::textColourOffId, palette (&ThemePalette::textSecondary));
        button->setColour (juce::TextButton::textColourOnId, on ? juce::Colours::white : palette (&ThemePalette::textPrimary));
        button->repaint();
    }
}

void AbletonExportDialogComponent::updateHint()
{
    const bool zip = zipButton.getToggleState();
    // ZIP mode disables and dims the folder row but leaves its text alone, so going back to folder
    // mode shows the same path again.
    for (juce::Component* c : { static_cast<juce::Component*> (&folderLabel), static_cast<juce::Component*> (&folderField),
                                static_cast<juce::Component*> (&browseButton) })
    {
        c->setEnabled (! zip);
        c->setAlpha (zip ? dimmedAlpha : 1.0f);
    }
    hintLabel.setText (zip ? zipHint : folderHint, juce::dontSendNotification);
}

juce::File AbletonExportDialogComponent::typedFolder() const
{
    return absoluteFolder (folderField.getText());
}

void AbletonExportDialogComponent::browse()
{
    auto start = typedFolder();
    // Covers a blank field as well as a path that doesn't exist or names a file.
    if (! start.isDirectory())
        start = defaultAbletonSampleFolder();

    const juce::String title ("Choose Ableton sample folder");
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // The chooser answers asynchronously and the dialog may be deleted meanwhile, so the lambda
    // holds a weak reference and drops the answer when the dialog is gone.
    auto onChosen = [safe = juce::WeakReference<AbletonExportDialogComponent> (this)] (const juce::File& chosen)
    {
        if (auto* dialog = safe.get())
            dialog->showChosenFolder (chosen);
    };
    if (launchFolderChooser)
    {
        launchFolderChooser (title, start, flags, std::move (onChosen));
        return;
    }

   #if JUCE_LINUX
    constexpr bool native = false; // JUCE's own browser: Linux has no native one worth depending on
   #else
    constexpr bool native = true;
   #endif
    // launchAsync() returns at once, so the chooser must live on in a member; a local one would be
    // destroyed while still open. Browsing again replaces the previous chooser.
    folderChooser = std::make_unique<juce::FileChooser> (title, start, juce::String(), native);
    folderChooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                                { onChosen (chooser.getResult()); });
}

void AbletonExportDialogComponent::showChosenFolder (const juce::File& chosen)
{
    // A cancelled chooser yields an empty file, which leaves the typed text as it was.
    if (chosen.getFullPathName().isNotEmpty() && chosen.isDirectory())
        folderField.setText (chosen.getFullPathName(), false);
}

void AbletonExportDialogComponent::finish (AbletonExportDialogSelection selection)
{
    // The first call wins: a second click arriving before the window is gone must not deliver
    // another selection.
    if (finished)
        return;
    finished = true;

    // Copied first: ending the modal state deletes this component.
    auto onSelection = callback;
    // There is no window when the component is used outside a DialogWindow; the selection is still
    // delivered then. From here on only the local copies may be used, not members.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);

    // Asks for the message manager without creating one, so that a dialog ended during shutdown
    // drops its selection instead of posting to a loop that is stopping.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (! onSelection || mm == nullptr || mm->hasStopMessageBeenSent())
        return;
    // Captures values and not this, since the component may be deleted by the time the message
    // runs.
    juce::MessageManager::callAsync ([onSelection, selection] { onSelection (selection); });
}

// Fixed rows are taken from the top in visual order, and the button row gets only the height they
// leave, so any change to a row's height also affects the buttons. Widths are limited in the same
// way: at 560 wide the inner area is 520, and the folder field gets 520 - 100 - 8 = 412.
void AbletonExportDialogComponent::resized()
{
    auto area = juce::Rectangle<int> (20, 16, juce::jmax (0, getWidth() - 40), juce::jmax (0, getHeight() - 32));

    titleLabel.setBounds (cutTop (area, 28));
    cutTop (area, 6);
    descriptionLabel.setBounds (cutTop (area, 44));
    cutTop (area, 10);
    auto deliveryRow = cutTop (area, 34);
    folderButton.setBounds (deliveryRow.removeFromLeft (juce::jmin (180, deliveryRow.getWidth())));
    zipButton.setBounds (deliveryRow.removeFromLeft (juce::jmin (140, deliveryRow.getWidth())));
    cutTop (area, 12);
    folderLabel.setBounds (cutTop (area, 20));
    cutTop (area, 4);
    auto folderRow = cutTop (area, 30);
    browseButton.setBounds (folderRow.removeFromRight (juce::jmin (100, folderRow.getWidth())));
    folderRow.removeFromRight (juce::jmin (8, folderRow.getWidth()));
    folderField.setBounds (folderRow);
    cutTop (area, 10);
    hintLabel.setBounds (cutTop (area, 72));

    // Taken from the right, so Cancel sits outermost with Continue to its left.
    auto bottom = area.removeFromBottom (juce::jmin (36, area.getHeight()));
    cancelButton.setBounds (bottom.removeFromRight (juce::jmin (110, bottom.getWidth())));
    bottom.removeFromRight (juce::jmin (8, bottom.getWidth()));
    continueButton.setBounds (bottom.removeFromRight (juce::jmin (120, bottom.getWidth())));
}

void AbletonExportDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (palette (&ThemePalette::panelBackground));
    const float w = (float) juce::jmax (0, getWidth() - 16);
    const float h = (float) juce::jmax (0, getHeight() - 16);
    g.setColour (palette (&ThemePalette::surfaceBackground));
    g.fillRoundedRectangle (8.0f, 8.0f, w, h, 10.0f);
    g.setColour (palette (&ThemePalette::border));
    // The half pixel inset centres the one pixel line on whole pixels and keeps it inside the
    // fill: at width 560 the fill spans 8 to 552 and the line's centre runs from 8.5 to 551.5.
    g.drawRoundedRectangle (8.5f, 8.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);
}

juce::File initialAbletonSampleFolder (const juce::String& rememberedPath)
{
    const auto fallback = defaultAbletonSampleFolder();
    const auto remembered = absoluteFolder (rememberedPath);
    if (remembered.getFullPathName().isEmpty())
        return fallback;
    const auto userLibrary = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Ableton/User Library");
    if (! remembered.isDirectory() && ! fallback.isDirectory() && userLibrary.isDirectory())
        return userLibrary.getChildFile ("Samples/Imported");
    // Reached with a missing folder too, when the default exists or there is no User Library, so
    // the caller cannot assume that the result exists.
    return remembered;
}

// Takes ownership of the content, so the caller's own pointer is empty afterwards. The background
// colour is read from the palette at launch.
juce::DialogWindow* launchAbletonExportDialog (std::unique_ptr<AbletonExportDialogComponent> content,
                                               juce::Component* centreAround)
{
    return launchImportDialogWindow (std::move (content), "Ableton Sampler Export", centreAround,
                                     palette (&ThemePalette::panelBackground));
}
