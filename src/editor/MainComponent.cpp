#include "editor/MainComponent.h"

#include "app/AppVersion.h"
#include "app/BrindlexMenuBar.h"
#include "app/ThemePalette.h"
#include "app/WindowSizing.h"
#include "app/settings/AppSettings.h"

namespace
{
void detachLookAndFeels (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        child->setLookAndFeel (nullptr);
        detachLookAndFeels (*child);
    }
}
} // namespace

MainComponent::MainComponent()
{
    if (auto* settings = getUserSettings())
        darkThemeEnabled = settings->getBoolValue (SettingsKeys::uiDarkThemeEnabled, false);

    compactHdrTextButtonLookAndFeel = std::make_unique<CompactHdrTextButtonLookAndFeel>();
    expertHeaderTabsLookAndFeel = std::make_unique<ExpertHeaderTabsLookAndFeel>();

    setOpaque (true);
    setSize (1400, 900);
    applyThemeColours();
}

MainComponent::~MainComponent()
{
    detachLookAndFeels (*this);
    setLookAndFeel (nullptr);
}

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

    lookAndFeel.uiScale = limited;
    lookAndFeel.textScale = 1.0f;
    if (auto* settings = getUserSettings())
        lookAndFeel.textScale =
            settings->getDoubleValue (SettingsKeys::uiTextScalePct, 100.0) / 100.0 < 1.125 ? 1.0f : 1.25f;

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
    applyThemePaletteToLookAndFeel (lookAndFeel, getThemePalette());
    repaint();
}

void MainComponent::onThemeToggle (bool dark)
{
    if (dark != darkThemeEnabled)
    {
        darkThemeEnabled = dark;
        if (auto* settings = getUserSettings())
        {
            settings->setValue (SettingsKeys::uiDarkThemeEnabled, dark);
            saveSettingsNow();
        }
    }

    applyThemeColours();
    resized();
}

bool MainComponent::isMenuCommandAvailable (int commandId)
{
    // The other commands belong to parts of the editor that do not exist yet;
    // their menu items stay greyed out rather than doing nothing.
    return commandId == MenuCommandIds::manageProfiles || commandId == MenuCommandIds::aboutBrindlex;
}

void MainComponent::handleMenuCommand (int commandId)
{
    switch (commandId)
    {
        case MenuCommandIds::manageProfiles:
        {
            const auto profiles = getAppDataDirectory().getChildFile ("profiles");
            if (! profiles.isDirectory())
                profiles.createDirectory();
            if (revealInFileManager)
                revealInFileManager (profiles);
            break;
        }

        case MenuCommandIds::aboutBrindlex:
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "About Brindlex",
                                                    juce::String ("Brindlex\nVersion ") + brindlexVersion, "OK", this);
            break;

        default:
            break;
    }
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (getThemePalette().windowBackground));
}

void MainComponent::resized()
{
}
