#include "app/settings/AppSettings.h"

namespace
{
bool configured = false;
}

juce::ApplicationProperties& appProperties()
{
    static juce::ApplicationProperties properties;
    return properties;
}

juce::File getAppDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Brindlex");
}

juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brindlex";
   #if JUCE_LINUX || JUCE_BSD
    // On Linux PropertiesFile places folderName under the home folder; an
    // absolute path keeps the settings beside the rest of our data.
    options.folderName = getAppDataDirectory().getFullPathName();
   #else
    options.folderName = "Brindlex";
   #endif
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void ensureAppProperties()
{
    if (configured)
        return;

    appProperties().setStorageParameters (makeSettingsOptions());
    configured = true;
}

juce::PropertiesFile* getUserSettings()
{
    ensureAppProperties();
    return appProperties().getUserSettings();
}

void saveSettingsNow()
{
    ensureAppProperties();
    appProperties().saveIfNeeded();
}
