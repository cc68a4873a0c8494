#include "pluginscan/BrindlexPluginScanApp.h"

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createPluginScanApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
