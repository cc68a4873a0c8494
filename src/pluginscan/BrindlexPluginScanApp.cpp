#include "pluginscan/BrindlexPluginScanApp.h"

#include "pluginscan/ScanCommandLine.h"

#include <iostream>

void BrindlexPluginScanApp::initialise (const juce::String&)
{
    // The joined command-line string quotes arguments with spaces and splits
    // at tabs; the argument array keeps each argument whole.
    const auto arguments = getCommandLineParameterArray();
    worker = std::make_unique<std::thread> ([arguments, factory = makeDeviceManager] {
        const int status = ScanCommandLine::run (arguments, std::cout, factory);
        std::cout.flush();
        juce::MessageManager::callAsync ([status] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
            {
                app->setApplicationReturnValue (status);
                app->quit();
            }
        });
    });
}

void BrindlexPluginScanApp::shutdown()
{
    if (worker != nullptr && worker->joinable())
        worker->detach();
    worker.reset();
}

juce::JUCEApplicationBase* createPluginScanApplication()
{
    return new BrindlexPluginScanApp();
}
