/*
 * Lists the Audio Unit instruments that a bundle declares in its Info.plist, without loading any
 * plug-in code. It walks the AudioComponents array, turns the type, subtype and manufacturer texts
 * into four-byte codes, and appends a description for each instrument whose combined id is not yet
 * in the caller's list. A missing or unexpected plist structure ends the work early and leaves the
 * list unchanged.
 */
#include "pluginscan/InfoPlistComponents.h"

#include "platform/XmlScreen.h"

#include <set>

namespace
{
// A property-list dictionary: the element after each <key> is its value.
const juce::XmlElement* dictionaryValue (const juce::XmlElement& dict, const juce::String& key)
{
    // Looks at direct children only and takes the first match. A key with nothing after it gives
    // null, just like an absent key.
    for (auto* child = dict.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->hasTagName ("key") && child->getAllSubText() == key)
            return child->getNextElement();
    return nullptr;
}

// A value of another type than string counts as empty.
juce::String dictionaryString (const juce::XmlElement& dict, const juce::String& key)
{
    const auto* value = dictionaryValue (dict, key);
    return value != nullptr && value->hasTagName ("string") ? value->getAllSubText() : juce::String();
}

juce::String firstFourBytes (const juce::String& text)
{
    return juce::String::fromUTF8 (text.toRawUTF8(), juce::jmin (4, (int)text.getNumBytesAsUTF8()));
}
} // namespace

// Packs the first four UTF-8 bytes with the first one highest: "aumu" becomes 0x61756D75. Shorter
// text gives 0, which the caller treats as a missing code; bytes after the fourth are ignored.
uint32_t fourCharCode (const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (text.toRawUTF8());
    if (text.getNumBytesAsUTF8() < 4)
        return 0;
    return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | (uint32_t)bytes[3];
}

void addAudioComponentsFromInfoPlist (const juce::String& bundlePath, juce::OwnedArray<juce::PluginDescription>& descriptions)
{
    if (bundlePath.isEmpty())
        return;
    const juce::File bundle (bundlePath);
    const auto plist = readScreenedXmlFile (bundle.getChildFile ("Contents").getChildFile ("Info.plist")).root;
    if (plist == nullptr)
        return;
    const auto* top = plist->hasTagName ("plist") ? plist->getChildByName ("dict") : nullptr;
    if (top == nullptr)
        return;
    const auto* components = dictionaryValue (*top, "AudioComponents");
    if (components == nullptr || ! components->hasTagName ("array"))
        return;

    const auto version = dictionaryString (*top, "CFBundleShortVersionString");
    const auto bundleName = dictionaryString (*top, "CFBundleName");
    const auto musicDevice = fourCharCode ("aumu");

    // Seeded from AudioUnit entries only, because an equal number under another plug-in format
    // refers to something else.
    std::set<int> knownIds;
    for (const auto* description : descriptions)
        if (description->pluginFormatName == "AudioUnit")
            knownIds.insert (description->uniqueId);

    for (auto* component = components->getFirstChildElement(); component != nullptr; component = component->getNextElement())
    {
        if (! component->hasTagName ("dict"))
            continue;
        const auto subtype = dictionaryString (*component, "subtype");
        const auto manufacturer = dictionaryString (*component, "manufacturer");
        const auto subtypeCode = fourCharCode (subtype);
        const auto manufacturerCode = fourCharCode (manufacturer);
        if (fourCharCode (dictionaryString (*component, "type")) != musicDevice || subtypeCode == 0 || manufacturerCode == 0)
            continue;
        // Depends on nothing but the three codes, so a component gets the same id in each scan and
        // can be matched with entries already listed.
        const auto id = (int)(subtypeCode ^ manufacturerCode ^ musicDevice);
        if (knownIds.count (id) != 0)
            continue;

        const auto fullName = dictionaryString (*component, "name");
        juce::String maker, name;
        // "Acme: Grand: Soft" splits at the first colon into maker "Acme" and name "Grand: Soft".
        // Without a colon the whole text is the name and the manufacturer code stands in as maker.
        if (fullName.contains (":"))
        {
            maker = fullName.upToFirstOccurrenceOf (":", false, false).trim();
            name = fullName.fromFirstOccurrenceOf (":", false, false).trim();
        }
        else
        {
            name = fullName;
            maker = firstFourBytes (manufacturer);
        }
        // Also covers a name with nothing after its colon.
        if (name.isEmpty())
            name = bundleName;
        const auto descriptive = dictionaryString (*component, "description");

        // The array owns the new object, so the pointer is only borrowed for filling it in.
        auto* description = descriptions.add (new juce::PluginDescription());
        description->name = name;
        description->descriptiveName = descriptive.isNotEmpty() ? descriptive : name;
        description->pluginFormatName = "AudioUnit";
        description->category = "Synth";
        description->manufacturerName = maker;
        description->version = version;
        // Subtype "Grnd" and manufacturer "Acme" give "AudioUnit:Synths/aumu,Grnd,Acme". The type
        // can be fixed text because other types were skipped above.
        description->fileOrIdentifier = "AudioUnit:Synths/aumu," + firstFourBytes (subtype) + "," + firstFourBytes (manufacturer);
        description->lastFileModTime = bundle.exists() ? bundle.getLastModificationTime() : juce::Time (0);
        description->lastInfoUpdateTime = juce::Time::getCurrentTime();
        description->deprecatedUid = id;
        description->uniqueId = id;
        description->isInstrument = true;
        // The channel counts are fixed assumptions for an instrument, not values read from the
        // plist.
        description->numInputChannels = 0;
        description->numOutputChannels = 2;
        description->hasSharedContainer = false;
        description->hasARAExtension = false;
        // Makes a repeat of the same component later in this array be skipped too.
        knownIds.insert (id);
    }
}
