#pragma once

#include "pluginscan/RuntimeHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

// The scan program: no window; one worker thread does the one job of this
// process and posts its exit status back to the message thread.
class BrindlexPluginScanApp : public juce::JUCEApplication
{
public:
    explicit BrindlexPluginScanApp (DeviceManagerFactory deviceManagerFactory = {})
        : makeDeviceManager (std::move (deviceManagerFactory))
    {
    }

    const juce::String getApplicationName() override { return "BrindlexPluginScan"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }

private:
    DeviceManagerFactory makeDeviceManager;
    std::unique_ptr<std::thread> worker;
};

juce::JUCEApplicationBase* createPluginScanApplication();
