#include "editor/MainComponent.h"

#include "app/WindowSizing.h"
#include "app/settings/AppSettings.h"

MainComponent::MainComponent()
{
    setOpaque (true);
    setSize (1400, 900);
    applyThemeColours();
}

MainComponent::~MainComponent() = default;

int MainComponent::computeMinimumHeight() const
{
    return computeMainWindowMinimumHeight();
}

void MainComponent::applyUiScale (bool store, float scale)
{
    const float limited = juce::jlimit (0.75f, 1.25f, scale);

    if (store)
        if (auto* settings = getUserSettings())
        {
            settings->setValue (SettingsKeys::uiScalePct, 100.0 * limited);
            saveSettingsNow();
        }

    uiScale = limited;
    textScale = 1.0f;
    if (auto* settings = getUserSettings())
        textScale = settings->getDoubleValue (SettingsKeys::uiTextScalePct, 100.0) / 100.0 < 1.125 ? 1.0f : 1.25f;

    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
    {
        window->setResizeLimits (WindowSizing::currentMinimumWidth(), computeMainWindowMinimumHeight(),
                                 WindowSizing::maximumWidth,
                                 WindowSizing::primaryUserArea().has_value()
                                     ? WindowSizing::primaryUserArea()->getHeight()
                                     : WindowSizing::fallbackMaximumHeight);
        keepWindowOnBestDisplay (window);
    }

    resized();
    repaint();
}

void MainComponent::applyThemeColours()
{
    repaint();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MainComponent::resized()
{
}
