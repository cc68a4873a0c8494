/*
 * Ties the JUCE application life cycle to one main window: initialise picks the start mode and
 * builds the window in normal mode, and shutdown destroys it before closing the settings files. A
 * system quit request ends the message loop at once, without asking.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainComponent;

class BrindlexApplication : public juce::JUCEApplication
{
public:
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow();
        ~MainWindow() override;

        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    BrindlexApplication() = default;

    const juce::String getApplicationName() override { return "Brindlex"; }
    const juce::String getApplicationVersion() override { return "2.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

private:
    // Still null when initialise refuses a role, so shutdown must cope without a window.
    std::unique_ptr<MainWindow> mainWindow;
};

// Stores the window bounds in "mainWindowBounds" and saves at once.
void storeMainWindowBounds (MainComponent& editor, juce::Rectangle<int> bounds);
