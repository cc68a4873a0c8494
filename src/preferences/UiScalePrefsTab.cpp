/*
 * Offers the window scale and the text size in two boxes and passes each choice on as a factor, so
 * 125 % becomes 1.25. The constructor selects the current values silently; after that a user's
 * pick and the reset button both reach the callbacks through the boxes' onChange handlers.
 */
#include "preferences/UiScalePrefsTab.h"

#include "preferences/PreferencesLabels.h"

UiScalePrefsTab::UiScalePrefsTab (float currentUiScale, float currentTextScale,
                                  std::function<void (float)> uiScaleChosen, std::function<void (float)> textScaleChosen)
    : onUiScaleChosen (std::move (uiScaleChosen)), onTextScaleChosen (std::move (textScaleChosen))
{
    using namespace PreferencesLabels;

    headingLabel.setText ("UI scale", juce::dontSendNotification);
    styleSectionHeading (headingLabel);
    addAndMakeVisible (headingLabel);

    style (hintLabel, 12.0f, juce::Font::plain, 0xFF8B8D95, juce::Justification::topLeft);
    addAndMakeVisible (hintLabel);

    // The item ids are the percentages themselves, so the handler only divides by 100. An id must
    // not be 0, which a ComboBox uses for "nothing selected".
    scaleBox.addItem ("75%", 75);
    scaleBox.addItem ("100% (Default)", 100);
    scaleBox.addItem ("125%", 125);
    const int scaleId = juce::roundToInt (currentUiScale * 100.0f);
    // A scale that is not on offer shows as 100 %: 1.1 gives id 110, which is neither 75 nor 125.
    // Selecting without notification keeps the page from reporting a choice nobody made.
    scaleBox.setSelectedId (scaleId == 75 || scaleId == 125 ? scaleId : 100, juce::dontSendNotification);
    scaleBox.onChange = [this]
    {
        if (onUiScaleChosen)
            onUiScaleChosen ((float) scaleBox.getSelectedId() / 100.0f);
    };
    addAndMakeVisible (scaleBox);

    textSizeLabel.setText ("Text size", juce::dontSendNotification);
    textSizeLabel.setJustificationType (juce::Justification::centredLeft);
    textSizeLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFF0F0F2));
    addAndMakeVisible (textSizeLabel);

    textSizeBox.addItem ("100%", 100);
    textSizeBox.addItem ("125%", 125);
    // The limit lies halfway between the two steps, so 1.1 shows as 100 % and 1.2 as 125 %.
    textSizeBox.setSelectedId (currentTextScale >= 1.125f ? 125 : 100, juce::dontSendNotification);
    textSizeBox.setTooltip ("Skaliert nur Schrift (100% oder 125%).");
    textSizeBox.onChange = [this]
    {
        if (onTextScaleChosen)
            onTextScaleChosen ((float) textSizeBox.getSelectedId() / 100.0f);
    };
    addAndMakeVisible (textSizeBox);

    resetButton.onClick = [this]
    {
        // Each box that changes calls its handler (asynchronously).
        scaleBox.setSelectedId (100, juce::sendNotification);
        // A box already at 100 does not change, so its callback is not called.
        textSizeBox.setSelectedId (100, juce::sendNotification);
    };
    addAndMakeVisible (resetButton);
}

// Both handlers capture this page, and a change notification may still be pending. Clearing them
// first keeps the boxes from calling into a page that is being destroyed.
UiScalePrefsTab::~UiScalePrefsTab()
{
    scaleBox.onChange = nullptr;
    textSizeBox.onChange = nullptr;
}

void UiScalePrefsTab::resized()
{
    using PreferencesLabels::takeUpTo;
    auto area = getLocalBounds().reduced (14);
    const auto row = [&area] (int height) { return area.removeFromTop (takeUpTo (height, area.getHeight())); };

    headingLabel.setBounds (row (22));
    row (10);
    hintLabel.setBounds (row (18));
    row (10);
    // Box, gap and button take 220 + 10 + 140 = 370 px. They are cut from the left, so on a narrow
    // page the reset button loses width first.
    auto scaleRow = row (32);
    scaleBox.setBounds (scaleRow.removeFromLeft (takeUpTo (220, scaleRow.getWidth())));
    scaleRow.removeFromLeft (takeUpTo (10, scaleRow.getWidth()));
    resetButton.setBounds (scaleRow.removeFromLeft (takeUpTo (140, scaleRow.getWidth())));
    row (14);
    auto textRow = row (30);
    textSizeLabel.setBounds (textRow.removeFromLeft (takeUpTo (90, textRow.getWidth())));
    textSizeBox.setBounds (textRow.removeFromLeft (takeUpTo (160, textRow.getWidth())));
}
