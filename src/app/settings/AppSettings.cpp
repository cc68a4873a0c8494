#include "app/settings/AppSettings.h"

#include "platform/SafeFileReplace.h"
#include "platform/XmlScreen.h"

#include <juce_events/juce_events.h>

namespace
{
bool configured = false;

void logSettingsLine (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// JUCE's own writer renames a cut file over the settings on a full disk and
// reports success, so it is switched off (doNotSave) and the file is written
// here, through a checked safe replace, 3000 ms after the last change as
// before. Each PropertiesFile broadcasts its changes; the store's is watched.
class SettingsAutoSave final : private juce::ChangeListener,
                               private juce::Timer,
                               public juce::DeletedAtShutdown
{
public:
    static SettingsAutoSave* get()
    {
        if (instance == nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            instance = new SettingsAutoSave();
        return instance;
    }

    ~SettingsAutoSave() override
    {
        stopTimer();
        instance = nullptr;
    }

    // Adding the same listener twice keeps one: every opening of the store
    // (tests close and reopen it) is watched.
    void watch (juce::PropertiesFile& settings) { settings.addChangeListener (this); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { startTimer (makeSettingsOptions().millisecondsBeforeSaving); }

    void timerCallback() override
    {
        stopTimer();
        saveSettingsNow();
    }

    static inline SettingsAutoSave* instance = nullptr;
};
} // namespace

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

namespace
{
// JUCE writes each XML value back on one line when it loads the file, and its
// one-line writer writes a null line end (a crash) inside an element that
// follows text. The program's own values never mix text and elements.
bool hasElementAfterText (const juce::XmlElement& element)
{
    bool afterText = false;
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            afterText = true;
            continue;
        }
        if (afterText || hasElementAfterText (*child))
            return true;
    }
    return false;
}
} // namespace

bool screenSettingsFile (const juce::File& file)
{
    auto read = readScreenedXmlFile (file);
    using Outcome = ScreenedXmlFile::Outcome;
    if (read.outcome == Outcome::missing || read.outcome == Outcome::empty)
        return true;
    if (read.outcome == Outcome::parsed)
    {
        if (! read.root->hasTagName ("PROPERTIES"))
            read.why = "its root is " + read.root->getTagName() + ", not PROPERTIES";
        else if (hasElementAfterText (*read.root))
            read.why = "a value mixes text and elements";
        else
            return true;
    }

    juce::String error;
    if (const auto aside = setDamagedFileAside (file, error); aside != juce::File())
        logSettingsLine (file.getFullPathName() + " could not be read (" + read.why + "): kept as " + aside.getFileName()
                         + " beside it; every setting starts at its default.");
    else
        logSettingsLine (file.getFullPathName() + " could not be read (" + read.why + ") and could not be kept aside (" + error
                         + "); every setting starts at its default.");
    return false;
}

juce::String formatSettingsXml (juce::PropertiesFile& settings)
{
    // PropertiesFile's own XML: a VALUE per key, in the store's order, holding
    // a value that is XML as a child element and any other as an attribute.
    juce::XmlElement doc ("PROPERTIES");
    const juce::ScopedLock lock (settings.getLock());
    const auto& props = settings.getAllProperties();
    for (int i = 0; i < props.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", props.getAllKeys()[i]);
        const auto& value = props.getAllValues()[i];
        // Only a value that starts like an element can be one; the screen keeps
        // a damaged one from hanging the parser.
        if (auto child = value.trimStart().startsWithChar ('<') ? parseScreenedXml (value) : nullptr)
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", value);
    }
    return doc.toString();
}

bool saveSettingsFile (juce::PropertiesFile& settings)
{
    const juce::ScopedLock lock (settings.getLock());
    const auto& file = settings.getFile();
    const auto text = formatSettingsXml (settings);
    juce::Result result = juce::Result::ok();
    if (! file.getParentDirectory().createDirectory())
        result = juce::Result::fail ("its folder could not be created");
    else
        result = replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (result.failed())
    {
        // The earlier file stays as it was; the changes are written again next time.
        logSettingsLine ("Could not save " + file.getFullPathName() + ": " + result.getErrorMessage());
        return false;
    }
    settings.setNeedsToBeSaved (false);
    return true;
}

bool saveSettingsFileIfNeeded (juce::PropertiesFile& settings)
{
    return ! settings.needsToBeSaved() || saveSettingsFile (settings);
}

void ensureAppProperties()
{
    if (configured)
        return;

    auto options = makeSettingsOptions();
    // Before JUCE opens and parses it: a damaged file would hang or crash here.
    screenSettingsFile (options.getDefaultFile());
    options.doNotSave = true; // written by saveSettingsFile instead
    appProperties().setStorageParameters (options);
    configured = true;
}

juce::PropertiesFile* getUserSettings()
{
    ensureAppProperties();
    auto* settings = appProperties().getUserSettings();
    if (settings != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        if (auto* autoSave = SettingsAutoSave::get())
            autoSave->watch (*settings);
    return settings;
}

bool saveSettingsNow()
{
    auto* settings = getUserSettings();
    return settings == nullptr || saveSettingsFileIfNeeded (*settings);
}

void closeSettings()
{
    saveSettingsNow();
    appProperties().closeFiles();
}
