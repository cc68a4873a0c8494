#include "liveplay/KeyboardPreset.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/SafeFileReplace.h"

#include <limits>

namespace
{
int readInt (const juce::DynamicObject& o, const char* key)
{
    return jsonValueToInt (o.getProperty (key));
}
} // namespace

juce::var keyboardPresetToJson (const KeyboardPreset& p)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("format", "brindlex-keyboard-preset");
    o->setProperty ("version", 2);
    o->setProperty ("name", p.name);
    o->setProperty ("c0", p.c0);
    o->setProperty ("c1", p.c1);
    o->setProperty ("c2", p.c2);
    o->setProperty ("c3", p.c3);
    o->setProperty ("speedId", p.speedId);
    juce::Array<juce::var> seq;
    for (auto n : p.arpSeq)
        seq.add (n);
    o->setProperty ("arpSeq", seq);
    o->setProperty ("arpDiv", p.arpDiv);
    o->setProperty ("arpMode", p.arpMode);
    o->setProperty ("latch", p.latch);
    o->setProperty ("octave", p.octave);
    o->setProperty ("rrPlay", p.rrPlay);
    return result;
}

bool keyboardPresetFromJson (const juce::DynamicObject& o, KeyboardPreset& preset)
{
    const auto format = o.getProperty ("format").toString();
    if (format.isNotEmpty() && format != "brindlex-keyboard-preset" && format != "brindlex-chord-progression")
        return false;

    const auto name = keyboardPresetNameFrom (o.getProperty ("name").toString());
    if (name.isEmpty())
        return false;

    KeyboardPreset p;
    p.name = name;
    p.c0 = juce::jlimit (1, 8000, readInt (o, "c0"));
    p.c1 = juce::jlimit (1, 8000, readInt (o, "c1"));
    p.c2 = juce::jlimit (1, 8000, readInt (o, "c2"));
    p.c3 = juce::jlimit (1, 8000, readInt (o, "c3"));
    p.speedId = juce::jlimit (1, 3, readInt (o, "speedId"));
    if (const auto* seq = o.getProperty ("arpSeq").getArray())
        for (const auto& v : *seq)
            p.arpSeq.push_back (jsonValueToInt (v));
    const auto div = readInt (o, "arpDiv");
    p.arpDiv = o.hasProperty ("arpDiv") && div >= 1 && div <= 4 ? div : 3;
    const auto mode = readInt (o, "arpMode");
    p.arpMode = mode == 1 || mode == 2 ? mode : 1;
    p.latch = jsonValueToBool (o.getProperty ("latch"));
    p.octave = juce::jlimit (-2, 2, readInt (o, "octave"));
    p.rrPlay = jsonValueToBool (o.getProperty ("rrPlay"));
    preset = std::move (p);
    return true;
}

juce::String keyboardPresetNameFrom (const juce::String& text)
{
    // The cut may leave a space at the end, which the next read would trim.
    return text.trim().substring (0, 120).trimEnd();
}

juce::File proposedKeyboardPresetExportFile (const juce::String& presetName, const juce::File& folder)
{
    auto base = presetName.trim().substring (0, 80);
    for (auto c : juce::String ("/\\?%*:|\"<>"))
        base = base.replaceCharacter (c, '_');
    if (base.trim().isEmpty())
        base = "keyboard-preset";

    // Whatever follows the base's last dot counts as an old extension.
    if (const auto dot = base.lastIndexOfChar ('.'); dot >= 0)
        base = base.substring (0, dot);
    return folder.getChildFile (base + keyboardPresetFileSuffix);
}

juce::File keyboardPresetExportTarget (const juce::File& chosen)
{
    if (chosen.getFileName().endsWithIgnoreCase (".json"))
        return chosen;
    return chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension() + keyboardPresetFileSuffix);
}

KeyboardPresetImport readKeyboardPresetFile (const juce::File& file)
{
    KeyboardPresetImport result;
    juce::var root;
    juce::String refusal;
    readScreenedJsonFile (file, std::numeric_limits<int>::max(), root, &refusal);
    const auto* object = root.getDynamicObject();
    if (object == nullptr || root.isArray())
    {
        result.error = refusal.isNotEmpty() ? "Invalid keyboard preset file (" + refusal + ")." : juce::String ("Invalid JSON.");
        return result;
    }
    if (! keyboardPresetFromJson (*object, result.preset))
    {
        result.error = "Not a Brindlex keyboard preset file.";
        return result;
    }
    result.ok = true;
    return result;
}

juce::Result writeKeyboardPresetFile (const KeyboardPreset& preset, const juce::File& file)
{
    const auto text = writeOneLineJson (keyboardPresetToJson (preset));
    return replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
