/*
 * Builds the main window around a MainComponent, gives it its size and position, and saves its
 * bounds when it goes. The constructor prefers the stored bounds, then an initial size for the
 * primary display, then a fixed size when no display area is known. The destructor writes the
 * bounds back through storeMainWindowBounds, for the next start to read.
 */
#include "application/BrindlexApplication.h"

#include "editor/WindowSizing.h"
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"

BrindlexApplication::MainWindow::MainWindow()
    : juce::DocumentWindow ("Brindlex",
                            juce::Desktop::getInstance().getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);

    auto* editor = new MainComponent();
    // The window now owns the editor and deletes it. The pointer stays usable below, where the
    // editor's own minimum height is needed.
    setContentOwned (editor, true);

    const int minW = WindowSizing::currentMinimumWidth();
    const int minH = computeMainWindowMinimumHeight();
    const auto primaryArea = WindowSizing::primaryUserArea();
    const int maxH = primaryArea ? primaryArea->getHeight() : WindowSizing::fallbackMaximumHeight;

    bool restored = false;

    if (auto* settings = getUserSettings())
    {
        auto stored = WindowSizing::parseStoredBounds (settings->getValue (SettingsKeys::mainWindowBounds));

        // Stored bounds smaller than the minimum width or the editor's minimum height are passed
        // over in favour of the initial layout, and so are any bounds while no display is known.
        if (stored && stored->getWidth() >= minW && stored->getHeight() >= editor->computeMinimumHeight()
            && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // The limits are set before the bounds, here and in both branches below.
            setResizeLimits (minW, minH, WindowSizing::maximumWidth, maxH);
            setBounds (*stored);
            restored = true;
        }
    }

    if (! restored)
    {
        if (primaryArea)
        {
            setResizeLimits (minW, minH, WindowSizing::maximumWidth, maxH);
            setBounds (WindowSizing::initialBoundsFor (*primaryArea, minW, minH));
        }
        else
        {
            setResizeLimits (minW, minH, WindowSizing::maximumWidth, WindowSizing::fallbackMaximumHeight);
            centreWithSize (1400, 900);
        }
    }

    setVisible (true);
    keepWindowOnBestDisplay (this);
}

BrindlexApplication::MainWindow::~MainWindow()
{
    // The content component still exists here, because the base class releases it only after this
    // body has run.
    if (auto* editor = dynamic_cast<MainComponent*> (getContentComponent()))
        storeMainWindowBounds (*editor, getBounds());
}

void BrindlexApplication::MainWindow::closeButtonPressed()
{
    // The window does not close itself; the application decides whether to quit.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void storeMainWindowBounds (MainComponent&, juce::Rectangle<int> bounds)
{
    if (auto* settings = getUserSettings())
    {
        // Saved at once rather than left to a later write; without a settings store nothing
        // happens.
        settings->setValue (SettingsKeys::mainWindowBounds, WindowSizing::formatStoredBounds (bounds));
        saveSettingsNow();
    }
}
