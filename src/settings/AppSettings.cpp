#include "settings/AppSettings.h"

#include "platform/SafeFileReplace.h"
#include "platform/StoreSync.h"
#include "platform/XmlScreen.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <utility>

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

namespace
{
// The settings file screened, and checked as JUCE's reader needs it: `why`
// stays empty for a missing, empty or readable file.
ScreenedXmlFile readSettingsXml (const juce::File& file)
{
    auto read = readScreenedXmlFile (file);
    if (read.outcome == ScreenedXmlFile::Outcome::parsed)
    {
        if (! read.root->hasTagName ("PROPERTIES"))
            read.why = "its root is " + read.root->getTagName() + ", not PROPERTIES";
        else if (hasElementAfterText (*read.root))
            read.why = "a value mixes text and elements";
        else if (const auto outer = juce::XmlDocument (file).getDocumentElement (true); outer == nullptr || ! outer->hasTagName ("PROPERTIES"))
            // PropertiesFile looks for its root in the file's first 8 KB only and
            // would read no setting at all.
            read.why = "its PROPERTIES element does not start within the first 8 KB";
        if (read.why.isNotEmpty())
            read.root.reset();
    }
    return read;
}

// Keeps a file that could not be read beside it; the sentence that says so.
juce::String setUnreadableSettingsAside (const juce::File& file, const juce::String& why, const juce::String& outcome)
{
    juce::String error;
    if (const auto aside = setDamagedFileAside (file, error); aside != juce::File())
        return file.getFullPathName() + " could not be read (" + why + "): kept as " + aside.getFileName() + " beside it; " + outcome;
    return file.getFullPathName() + " could not be read (" + why + ") and could not be kept aside (" + error + "); " + outcome;
}

juce::String startNotice; // why this start's screen set the file aside
std::mutex startNoticeMutex;

// What screenSettingsFile does; `line` gets the sentence it logged.
bool screenSettingsFileSaying (const juce::File& file, juce::String& line)
{
    const auto read = readSettingsXml (file);
    if (read.why.isEmpty())
        return true;
    line = setUnreadableSettingsAside (file, read.why, "every setting starts at its default.");
    logSettingsLine (line);
    return false;
}
} // namespace

bool screenSettingsFile (const juce::File& file)
{
    juce::String line;
    return screenSettingsFileSaying (file, line);
}

juce::String takeSettingsStartNotice()
{
    const std::lock_guard lock (startNoticeMutex);
    return std::exchange (startNotice, {});
}

namespace
{
// The settings as the merge of StoreSync sees them: one entry a key, its
// value the text (keys are case-sensitive).
StoreEntries settingsEntries (juce::PropertiesFile& settings)
{
    const juce::ScopedLock lock (settings.getLock());
    const auto& props = settings.getAllProperties();
    StoreEntries entries;
    entries.reserve ((size_t) props.size());
    for (int i = 0; i < props.size(); ++i)
        entries.push_back ({ props.getAllKeys()[i], props.getAllKeys()[i], props.getAllValues()[i] });
    return entries;
}

// The file's keys and values, read by PropertiesFile itself once the screen
// passed the file: the merge must see the disk as the store would load it.
StoreEntries readSettingsEntries (const juce::File& file, juce::String& damage)
{
    const auto read = readSettingsXml (file);
    damage = read.why;
    if (read.root == nullptr)
        return {};
    auto options = makeSettingsOptions();
    options.doNotSave = true;
    juce::PropertiesFile onDisk (file, options);
    return settingsEntries (onDisk);
}

juce::String formatSettingsEntries (const StoreEntries& entries)
{
    // PropertiesFile's own XML: a VALUE per key, in the store's order, holding
    // a value that is XML as a child element and any other as an attribute.
    juce::XmlElement doc ("PROPERTIES");
    for (const auto& entry : entries)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", entry.name);
        // Only a value that starts like an element can be one; the screen keeps
        // a damaged one from hanging the parser.
        if (auto child = entry.text.trimStart().startsWithChar ('<') ? parseScreenedXml (entry.text) : nullptr)
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", entry.text);
    }
    return doc.toString();
}

// The store as it was read: the base of its first merged save.
const juce::PropertiesFile* notedSettings = nullptr;
std::mutex notedSettingsMutex;

void noteSettingsRead (juce::PropertiesFile& settings)
{
    const std::lock_guard lock (notedSettingsMutex);
    if (notedSettings == &settings)
        return;
    notedSettings = &settings;
    noteStoreEntriesRead (settings.getFile(), settingsEntries (settings));
}
} // namespace

juce::String formatSettingsXml (juce::PropertiesFile& settings)
{
    return formatSettingsEntries (settingsEntries (settings));
}

bool saveSettingsFile (juce::PropertiesFile& settings)
{
    const juce::ScopedLock lock (settings.getLock());
    const auto& file = settings.getFile();
    juce::String failure;
    if (! file.getParentDirectory().createDirectory())
    {
        failure = "its folder could not be created";
    }
    else
    {
        // Only what this instance changed goes over what another one saved meanwhile.
        const auto readDisk = [&file] (juce::String& damage) { return readSettingsEntries (file, damage); };
        const auto write = [&file, &failure] (const StoreEntries& merged, const juce::String& damage)
        {
            if (damage.isNotEmpty())
                logSettingsLine (setUnreadableSettingsAside (file, damage, "this instance's settings are written in its place."));
            const auto text = formatSettingsEntries (merged);
            const auto result = replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
            failure = result.getErrorMessage();
            return result.wasOk();
        };
        const bool saved = saveMergedStore (file, settingsEntries (settings), readDisk, write);
        if (! saved && failure.isEmpty())
            failure = "it could not be written";
    }
    if (failure.isNotEmpty())
    {
        // The earlier file stays as it was; the changes are written again next time.
        logSettingsLine ("Could not save " + file.getFullPathName() + ": " + failure);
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
    juce::String line;
    if (! screenSettingsFileSaying (options.getDefaultFile(), line))
    {
        const std::lock_guard lock (startNoticeMutex);
        startNotice = line;
    }
    options.doNotSave = true; // written by saveSettingsFile instead
    appProperties().setStorageParameters (options);
    configured = true;
}

juce::PropertiesFile* getUserSettings()
{
    ensureAppProperties();
    auto* settings = appProperties().getUserSettings();
    if (settings != nullptr)
        noteSettingsRead (*settings);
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
    const std::lock_guard lock (notedSettingsMutex);
    notedSettings = nullptr;
}
