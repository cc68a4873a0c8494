/*
 * Builds a modal list with one button per sample-set option and sends back the row that was
 * picked. The constructor creates the buttons in list order, so a button's position, its click
 * handler and the answer's index all mean the same row. Each exit by button runs through finish(),
 * which closes the window first and posts the answer to the message thread afterwards. resized()
 * gives the fixed parts their heights and leaves the rest to the scrolling list.
 */
#include "editor/SfzArticulationDialog.h"

#include "editor/ImportDialogWindow.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff1b1b1d;

// Takes 200 pixels for the fixed parts plus one 44-pixel row per option, so 5 options give 420. An
// empty list still reserves one row. The height is capped at the screen's user area less 120, but
// that cap never drops below 400.
int dialogHeight (size_t optionCount)
{
    // Used when no primary display is reported; it makes the cap 780.
    int userAreaHeight = 780 + 120;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userAreaHeight = display->userArea.getHeight();
    return juce::jmin (200 + SfzArticulationDialogComponent::rowPitch * juce::jmax (1, (int) optionCount),
                       juce::jmax (400, userAreaHeight - 120));
}

// Cuts a strip off the top and moves area down past it. A request taller than what is left takes
// only the remainder, so in a very short window the later parts get zero height instead of a
// negative one.
juce::Rectangle<int> sliceTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), height));
}
} // namespace

SfzArticulationDialogComponent::SfzArticulationDialogComponent (const juce::String& title, const juce::String& message,
                                                                const juce::String& key, const juce::String& value,
                                                                const SfzOptionList& optionList, const juce::String& unit,
                                                                ChoiceCallback callback)
    : options (optionList), onChoice (std::move (callback))
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (18.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0f0f2));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    messageLabel.setText (message + "\n\n" + key + ": " + value, juce::dontSendNotification);
    messageLabel.setFont (juce::Font (13.5f, juce::Font::plain));
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xffc7c7cd));
    messageLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (messageLabel);

    // The false leaves ownership with this class: listContent is a member, and a viewport that
    // owned it would delete it a second time.
    listViewport.setViewedComponent (&listContent, false);
    listViewport.setScrollBarsShown (true, false);
    listViewport.setScrollBarThickness (11);
    addAndMakeVisible (listViewport);

    for (size_t i = 0; i < options.size(); ++i)
    {
        // optionButtons owns the button; adding it to listContent below only makes it visible
        // there.
        auto* button = optionButtons.add (new juce::TextButton (optionButtonText (options[i].first, options[i].second, unit)));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a7bd5));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2563eb));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // The row number is captured by value, because i is gone by the time of the click.
        button->onClick = [this, i] { finish ((int) i); };
        listContent.addAndMakeVisible (button);
    }

    cancelButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4f4f5a));
    cancelButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff60606a));
    cancelButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff4f4f7));
    cancelButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    cancelButton.onClick = [this] { finish (-1); };
    addAndMakeVisible (cancelButton);

    // Comes last because setSize calls resized(), which lays out the buttons made above.
    setSize (dialogWidth, dialogHeight (options.size()));
}

SfzArticulationDialogComponent::~SfzArticulationDialogComponent() = default;

juce::String SfzArticulationDialogComponent::optionButtonText (const juce::String& label, int count,
                                                               const juce::String& unit)
{
    // Only the label goes through the classifier; a count of 24 and the unit "regions" append "
    // (24 regions)" to its result.
    return classifySfzArticulation (label) + "  (" + juce::String (count) + " " + unit + ")";
}

void SfzArticulationDialogComponent::finish (int index)
{
    // A second press before the window is gone must not send a second answer.
    if (finished)
        return;
    finished = true;

    // Copies first: ending the modal state deletes this component.
    auto callback = onChoice;
    // The modal result is a plain 0, since the choice itself travels through the callback and not
    // through the window's return value.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);

    // Without a running message loop the posted call could not be delivered, so the answer is
    // dropped during shutdown.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (! callback || mm == nullptr || mm->hasStopMessageBeenSent())
        return;
    // The lambda holds its own callback and index and no pointer to this component, so it can run
    // after the dialog has been deleted.
    juce::MessageManager::callAsync ([callback, index] { callback (SfzArticulationSelection { index }); });
}

void SfzArticulationDialogComponent::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (20, area.getWidth()));
    area.removeFromRight (juce::jmin (20, area.getWidth()));
    area.removeFromTop (juce::jmin (16, area.getHeight()));
    area.removeFromBottom (juce::jmin (16, area.getHeight()));

    titleLabel.setBounds (sliceTop (area, 26));
    sliceTop (area, 6);
    messageLabel.setBounds (sliceTop (area, 70));
    sliceTop (area, 10);
    // Cancel is taken from the bottom before the list gets the remainder, so a long list scrolls
    // instead of pushing the button out of view.
    auto cancelRow = area.removeFromBottom (juce::jlimit (0, area.getHeight(), 36));
    cancelButton.setBounds (cancelRow.removeFromLeft (juce::jmin (140, cancelRow.getWidth())));
    area.removeFromBottom (juce::jlimit (0, area.getHeight(), 8));
    listViewport.setBounds (area);

    // The content is at least as tall as the viewport and otherwise 44 pixels per row, so 10
    // options need 440. Buttons are 36 high, which leaves 8 pixels between rows.
    const int contentWidth = listViewport.getMaximumVisibleWidth();
    listContent.setSize (contentWidth, juce::jmax (listViewport.getHeight(), rowPitch * optionButtons.size()));
    for (int i = 0; i < optionButtons.size(); ++i)
        optionButtons[i]->setBounds (0, rowPitch * i, contentWidth, 36);
    // The scroll bar may have come or gone with the new content height.
    if (listViewport.getMaximumVisibleWidth() != contentWidth)
    {
        // Only widths change here; the rows keep the vertical positions set above.
        const int width = listViewport.getMaximumVisibleWidth();
        listContent.setSize (width, listContent.getHeight());
        for (auto* button : optionButtons)
            button->setSize (width, 36);
    }
}

void SfzArticulationDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    // The panel keeps 8 pixels free on each side: a width of 640 gives 624. The outline below
    // starts at 8.5 and is one pixel smaller, so its 1-pixel stroke falls on whole pixels.
    const float w = (float) juce::jmax (0, getWidth() - 16);
    const float h = (float) juce::jmax (0, getHeight() - 16);
    g.setColour (juce::Colour (0xff222226));
    g.fillRoundedRectangle (8.0f, 8.0f, w, h, 10.0f);
    g.setColour (juce::Colour (0xff3a3a3f));
    g.drawRoundedRectangle (8.5f, 8.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);
}

juce::DialogWindow* launchSfzArticulationDialog (std::unique_ptr<SfzArticulationDialogComponent> content,
                                                 const juce::String& windowTitle, juce::Component* centreAround)
{
    return launchImportDialogWindow (std::move (content), windowTitle, centreAround);
}
