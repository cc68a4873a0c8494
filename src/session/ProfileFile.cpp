/*
 * Turns profile content into one line of JSON and back, and moves that text to and from disk. A
 * save builds the whole text first, measures it, then replaces the file; a load passes the file
 * checks, a screened parse and a version check before any member is handed over. Both directions
 * consult the same list of known root members, which is how an unknown member can travel from a
 * read into a later save. The reader hands out the editor and autosampler values as raw JSON, with
 * flags telling whether each key was there.
 */
#include "session/ProfileFile.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/RegularFile.h"
#include "platform/SafeFileReplace.h"
#include "session/SessionDocument.h"

#include <cmath>

namespace
{
// A root member that profileFileText sets itself must be listed here. Otherwise a read would also
// collect it in otherMembers, and the next save could put that old value over the new one.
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

ProfileFileRead refused (const juce::String& reason)
{
    ProfileFileRead read;
    read.error = reason;
    return read;
}

juce::String megabytesText (juce::int64 bytes)
{
    // Binary megabytes with one decimal: 1572864 bytes give "1.5 MB".
    return juce::String ((double) bytes / (1 << 20), 1) + " MB";
}
} // namespace

juce::String profileFileText (const ProfileFileContent& content, juce::Time savedAt)
{
    auto* root = new juce::DynamicObject();
    // The var takes a counted reference, so the object is freed with rootVar and needs no delete.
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
    const auto invalidFor = [] (const juce::String& reason) { return "Invalid profile file (" + reason + ")."; };
    if (file.getSize() > maximumProfileFileBytes)
        return refused (invalidFor (largerThanText (maximumProfileFileBytes)));

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return refused (file.existsAsFile() ? invalid : "File does not exist.");
    // Measured again on the loaded bytes, because the file may have grown since getSize was asked.
    if (bytes.getSize() > (size_t) maximumProfileFileBytes)
        return refused (invalidFor (largerThanText (maximumProfileFileBytes)));

    juce::var root;
    // The refusal stays empty for text that is not JSON at all, which then gets the general
    // message.
    if (juce::String refusal; ! parseScreenedJson (bytes, root, &refusal))
        return refused (refusal.isNotEmpty() ? invalidFor (refusal) : juce::String (invalid));
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return refused (invalid);

    const auto& members = object->getProperties();
    // Any version from 1 up is accepted, so a file marked 2 loads and its extra members land in
    // otherMembers.
    if (formatVersionOf (members["formatVersion"]) < 1)
        return refused ("Unknown profile format version.");

    ProfileFileRead read;
    // The flag tells a missing key from one holding null, since the lookup yields an empty value
    // for both.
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
    // Counted in UTF-8 bytes, not characters, and without the terminating zero, so it matches what
    // is written below.
    if (const auto bytes = (juce::int64) text.getNumBytesAsUTF8(); bytes > maximumProfileFileBytes)
        return juce::Result::fail ("The profile would take " + megabytesText (bytes) + ", more than the "
                                   + juce::String (maximumProfileFileBytes >> 20) + " MB a profile can load.");
    if (replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8()).failed())
        return juce::Result::fail ("Could not write profile file.");
    return juce::Result::ok();
}

juce::File withProfileSuffix (const juce::File& chosen)
{
    // An existing other extension is replaced, not extended: "mix.json" becomes "mix.profile",
    // while "mix.PROFILE" stays.
    return chosen.hasFileExtension (profileFileSuffix) ? chosen : chosen.withFileExtension (profileFileSuffix);
}
