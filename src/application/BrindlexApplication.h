#pragma once

#include "platform/AppVersion.h"
#include "application/ClosedPopupRepaint.h"
#include "application/X11EventWake.h"
#include "application/AlertButtonsKept.h"
#include "application/TerminationSignal.h"
#include "application/X11StillWindowNotices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainComponent;

class BrindlexApplication : public juce::JUCEApplication,
                            public juce::MenuBarModel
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
    const juce::String getApplicationVersion() override { return brindlexVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    // Quit, the menu's Quit and the window's close box: asks before unsaved
    // work would be thrown away.
    void systemRequestedQuit() override;

    // The menu bar, shown in the main window.
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    // Made first and gone last: a SIGTERM during the shutdown waits for it.
    std::unique_ptr<TerminationSignal> terminationSignal;
    std::unique_ptr<X11EventWake> eventWake;
    std::unique_ptr<X11StillWindowNotices> stillWindowNotices;
    std::unique_ptr<ClosedPopupRepaint> closedPopupRepaint;
    std::unique_ptr<AlertButtonsKept> alertButtonsKept;
    std::unique_ptr<MainWindow> mainWindow;
};

// Stores the window bounds in "mainWindowBounds" and saves at once.
void storeMainWindowBounds (MainComponent& editor, juce::Rectangle<int> bounds);
