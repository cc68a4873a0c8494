#include "session/ProfileFile.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/RegularFile.h"
#include "platform/SafeFileReplace.h"
#include "session/SessionDocument.h"

#include <cmath>

namespace
{
const juce::Identifier knownRootMembers[] = { "formatVersion", "appVersion", "savedAt", "editor", "autosampler" };

bool isKnownRootMember (const juce::Identifier& name)
{
    for (const auto& known : knownRootMembers)
        if (known == name)
            return true;
    return false;
}

// Only a number (or a number written as text) names a version: true is no
// version 1, and a non-finite number counts as absent.
int formatVersionOf (const juce::var& value)
{
    if (value.isBool() || (value.isDouble() && ! std::isfinite ((double) value)))
        return 0;
    return jsonToInt (value);
}

ProfileFileRead refused (const char* reason)
{
    ProfileFileRead read;
    read.error = reason;
    return read;
}
} // namespace

juce::String profileFileText (const ProfileFileContent& content, juce::Time savedAt)
{
    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("formatVersion", 1);
    root->setProperty ("appVersion", "2.1.0");
    root->setProperty ("savedAt", formatSessionTimestamp (savedAt));
    root->setProperty ("editor", editorProfileStateToJson (content.editor));
    if (content.autosampler.isObject())
        root->setProperty ("autosampler", content.autosampler);
    for (const auto& member : content.otherMembers)
        if (! isKnownRootMember (member.name))
            root->setProperty (member.name, member.value);
    return writeOneLineJson (rootVar);
}

ProfileFileRead readProfileFileAt (const juce::File& file)
{
    if (! file.existsAsFile())
        return refused ("File does not exist.");
    if (! isRegularFile (file))
        return refused ("Not a regular file.");
    const char* const invalid = "Invalid profile file (not valid JSON).";
    if (file.getSize() > maximumProfileFileBytes)
        return refused (invalid);

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return refused (file.existsAsFile() ? invalid : "File does not exist.");
    if (bytes.getSize() > (size_t) maximumProfileFileBytes)
        return refused (invalid);

    juce::var root;
    if (! parseScreenedJson (bytes, root))
        return refused (invalid);
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return refused (invalid);

    const auto& members = object->getProperties();
    if (formatVersionOf (members["formatVersion"]) < 1)
        return refused ("Unknown profile format version.");

    ProfileFileRead read;
    read.hasEditor = members.contains ("editor");
    read.editor = members["editor"];
    read.hasAutosampler = members.contains ("autosampler");
    read.autosampler = members["autosampler"];
    for (const auto& member : members)
        if (! isKnownRootMember (member.name))
            read.otherMembers.set (member.name, member.value);
    return read;
}

juce::Result writeProfileFileAt (const juce::File& file, const ProfileFileContent& content, juce::Time savedAt)
{
    const auto text = profileFileText (content, savedAt);
    return replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::File withProfileSuffix (const juce::File& chosen)
{
    return chosen.hasFileExtension (profileFileSuffix) ? chosen : chosen.withFileExtension (profileFileSuffix);
}
