#include "preferences/PreferencesWindow.h"

namespace
{
const juce::Colour tabColour (0xFF1B1B1F);
}

PreferencesContent::PreferencesContent (const Sources& sources, std::function<void (float)> uiScaleChosen,
                                        std::function<void (float)> textScaleChosen, float uiScale, float textScale)
    : onUiScaleChosen (std::move (uiScaleChosen)), onTextScaleChosen (std::move (textScaleChosen)),
      currentUiScale (uiScale), currentTextScale (textScale)
{
    jassert (sources.outputs != nullptr && sources.midiOutputs != nullptr);
    audioMidiTab = std::make_unique<AudioMidiPrefsTab> (sources.hardware, *sources.outputs, sources.reconnectAudio,
                                                        *sources.midiOutputs, true);

    // Built from the top down at the window's size: the tab control joins
    // this component, the page shown first joins it, and its column with the
    // device selectors comes last.
    // Each change of a combo box's parents, and the tab control's showing a
    // page, make it build its text label anew; the selectors hold several.
    // A tab bar without its width yet would lay its tabs out for an overflow.
    setSize (defaultWidth, defaultHeight);
    addAndMakeVisible (tabs);
    tabs.setOutline (0);
    tabs.setIndent (0);
    tabs.setTabBarDepth (28);
    tabs.setColour (juce::TabbedComponent::backgroundColourId, tabColour);
    tabs.setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colour (0xFFC7C7CD));
    tabs.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colour (0xFFFFFFFF));
    tabs.setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colour (0xFF3A3A40));
    tabs.setColour (juce::TabbedButtonBar::frontOutlineColourId, juce::Colour (0xFF7EC8FF));

    tabs.addTab ("Audio & MIDI", tabColour, audioMidiTab.get(), false);
    tabs.addTab ("UI scale", tabColour, &uiScaleSlot, false);
    tabs.addTab ("Loop", tabColour, &loopSlot, false);
    tabs.addTab ("Privacy", tabColour, &privacySlot, false);
    tabs.onTabShown = [this] (int index) { buildPage (index); };
    // The column and its selectors join a page already shown in the tab control.
    audioMidiTab->buildColumn();
}

PreferencesContent::~PreferencesContent()
{
    tabs.onTabShown = nullptr;
    // The pages go while the tab control still shows one: taking the shown
    // page out first would rebuild its combo boxes' labels on the way out. The
    // tab control holds them by weak reference and forgets them as they go.
    uiScaleTab.reset();
    privacyTab.reset();
    loopTab.reset();
    audioMidiTab.reset();
    tabs.clearTabs();
}

void PreferencesContent::Tabs::currentTabChanged (int newIndex, const juce::String&)
{
    if (onTabShown)
        onTabShown (newIndex);
}

void PreferencesContent::PageSlot::resized()
{
    for (auto* page : getChildren())
        page->setBounds (getLocalBounds());
}

void PreferencesContent::buildPage (int tabIndex)
{
    // The slot is shown and sized by now: the page joins it once, at its size.
    const auto place = [] (PageSlot& slot, juce::Component& page)
    {
        page.setBounds (slot.getLocalBounds());
        slot.addAndMakeVisible (page);
    };

    if (tabIndex == uiScaleTabIndex && uiScaleTab == nullptr)
    {
        uiScaleTab = std::make_unique<UiScalePrefsTab> (currentUiScale, currentTextScale, onUiScaleChosen,
                                                        onTextScaleChosen);
        place (uiScaleSlot, *uiScaleTab);
    }
    else if (tabIndex == loopTabIndex && loopTab == nullptr)
    {
        loopTab = std::make_unique<LoopPrefsTab>();
        place (loopSlot, *loopTab);
    }
    else if (tabIndex == privacyTabIndex && privacyTab == nullptr)
    {
        privacyTab = std::make_unique<PrivacyPrefsTab>();
        place (privacySlot, *privacyTab);
    }
}

void PreferencesContent::resized()
{
    tabs.setBounds (getLocalBounds());
}

juce::Rectangle<int> preferencesWindowBounds (juce::Rectangle<int> area)
{
    const int w = PreferencesContent::defaultWidth, h = PreferencesContent::defaultHeight;
    return { area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2, w, h };
}

PreferencesWindow::PreferencesWindow (juce::Component* ownerComponent, std::unique_ptr<PreferencesContent> content)
    : juce::DialogWindow ("Preferences",
                          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          true, true, 1.0f),
      owner (ownerComponent)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (420, 400, 900, 980);
    setContentOwned (content.release(), true);
}

PreferencesWindow::~PreferencesWindow() = default;

PreferencesContent* PreferencesWindow::getPreferencesContent() const
{
    return dynamic_cast<PreferencesContent*> (getContentComponent());
}

void PreferencesWindow::userTriedToCloseWindow()
{
    closeWindow();
}

void PreferencesWindow::closeButtonPressed()
{
    closeWindow();
}

bool PreferencesWindow::escapeKeyPressed()
{
    closeWindow();
    return true;
}

void PreferencesWindow::closeWindow()
{
    if (owner == nullptr)
        return;
    if (auto* content = getPreferencesContent())
        if (content->audioMidiTab != nullptr)
            content->audioMidiTab->windowClosing();
    // The editor deletes this window from the callback: run a copy.
    if (auto closing = onClosing)
        closing();
}
