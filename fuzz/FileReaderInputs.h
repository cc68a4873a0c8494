#pragma once

// Inputs of the fuzz targets for the settings file, the profile reader, the
// scan result reader and the isolated host's rendered-note reader, shared with
// the GoogleTest that runs the kept regression inputs. Each reads the bytes as
// the program reads that file and checks through `fail` what must hold.

#include "settings/AppSettings.h"
#include "autosampler/capture/IsolatedNoteRender.h"
#include "autosampler/pluginknowledge/PluginScanner.h"
#include "autosampler/pluginknowledge/PluginScanResults.h"
#include "ScreenChecks.h"
#include "platform/XmlScreen.h"
#include "session/ProfileFile.h"

#include <functional>

namespace reader_fuzz
{
using Fail = std::function<void (const juce::String&)>;

inline juce::File freshFileIn (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    if (size > 0)
        file.replaceWithData (data, size);
    return file;
}

// "Brindlex.settings": screened as at start, then opened as the store opens
// it, saved by the program's writer and opened again.
inline void readSettingsInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    screen_checks::checkCutHexReferenceRefused (data, size, fail);
    const auto file = freshFileIn (folder, "Brindlex.settings", data, size);
    const juce::MemoryBlock original (data, size);
    if (! screenSettingsFile (file))
    {
        juce::MemoryBlock aside;
        if (file.exists() || ! file.getSiblingFile ("Brindlex.settings.bak").loadFileAsData (aside) || aside != original)
            fail ("a refused settings file was not kept beside");
        return;
    }

    auto options = makeSettingsOptions();
    options.doNotSave = true;
    // A value JUCE's parser takes for XML is kept as an element, as JUCE's own
    // writer keeps it, and so reads back in the parser's form: from the first
    // save on, what is read is what was saved.
    const auto saveAndReread = [&] (juce::StringPairArray& values)
    {
        juce::PropertiesFile settings (file, options);
        values = settings.getAllProperties();
        if (! saveSettingsFile (settings))
            fail ("the settings could not be saved");
        if (! screenSettingsFile (file))
            fail ("the settings file the program wrote is refused");
    };
    juce::StringPairArray read, first, second;
    saveAndReread (read);
    saveAndReread (first);
    saveAndReread (second);
    if (first.getAllKeys() != read.getAllKeys())
        fail ("the settings lost or gained keys in a save");
    for (const auto& key : first.getAllKeys())
        if (second[key] != first[key])
            fail ("the setting " + key + " read differently after a save: " + first[key] + " became " + second[key]);
}

// A ".profile" read as Load Profile reads it; what loads is written back and
// must load the same.
inline void readProfileInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    const auto file = freshFileIn (folder, "input.profile", data, size);
    const auto read = readProfileFileAt (file);
    if (! read.ok())
        return;

    ProfileFileContent content;
    if (read.hasEditor)
        if (const auto editor = readEditorProfileState (read.editor, content.editor))
            content.editor = editor->state;
    screen_checks::checkStrictUtf8 (content.editor.namePrefix, "a name prefix", fail);
    for (const auto& preset : content.editor.keyboardPresets)
        screen_checks::checkStrictUtf8 (preset.name, "a keyboard preset's name", fail);
    content.autosampler = read.autosampler;
    content.otherMembers = read.otherMembers;
    const auto written = folder.getChildFile ("written.profile");
    if (writeProfileFileAt (written, content, juce::Time (2024, 0, 1, 12, 0)).failed())
        fail ("a profile that loaded could not be written");
    const auto again = readProfileFileAt (written);
    if (! again.ok())
        fail ("a profile written from one that loaded does not load: " + again.error);
    else
    {
        // Compared as the file holds them: doubles are written with at most 15 decimals.
        const auto reread = readEditorProfileState (again.editor, {});
        const auto before = juce::JSON::toString (editorProfileStateToJson (content.editor), true);
        const auto after = reread ? juce::JSON::toString (editorProfileStateToJson (reread->state), true) : juce::String();
        if (before != after)
            fail ("the editor settings read differently after a save: " + before + " became " + after);
    }
}

// A scan child's result file, read and turned into list entries and stability
// outcomes as the scan queue does; the first byte picks the exit code and
// whether the scan retries a quarantined bundle.
inline void readScanResultInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const int exitCode = size > 0 ? (bytes[0] & 0x7f) % 4 : 0;
    const bool retry = size > 0 && (bytes[0] & 0x80) != 0;
    const auto file = freshFileIn (folder, "result.txt", size > 0 ? bytes + 1 : bytes, size > 0 ? size - 1 : 0);
    const auto bundle = folder.getChildFile ("Synth.vst3");
    bundle.createDirectory();

    const auto text = readScanResultFile (file);
    const auto result = text.value_or ("status=fail\nreason=no-scan-output");
    readScanResultClasses (result, bundle.getFullPathName());

    PluginStores stores (folder.getChildFile ("stores"), [] (const juce::String&) {});
    stores.quarantine.quarantineEntries.add (bundle.getFullPathName() + " | hidden");
    juce::KnownPluginList instruments, effects;
    PluginHostFlags flags;
    PluginScanTargets targets (instruments, effects, stores, flags);
    PluginScanResultReader reader (targets);
    reader.pluginScanIsRetry = retry;
    reader.readSandboxScanResult (exitCode, result, bundle.getFullPathName());

    // The one save at the end of the result holds every outcome recorded.
    if (! stores.stability.file().existsAsFile())
        return;
    PluginStores again (folder.getChildFile ("stores"), {});
    again.stability.loadPluginStabilityStore();
    for (const auto& key : stores.stability.pluginStabilityStates.getAllKeys())
        if (again.stability.pluginStabilityStates.getValue (key, {}) != stores.stability.pluginStabilityStates[key])
            fail ("the stability store on the disk misses an outcome of the result: " + key);
    if (again.stability.pluginStabilityStates.size() != stores.stability.pluginStabilityStates.size())
        fail ("the stability store on the disk holds other entries than the panel");
}

// The WAV file the isolated host renders a note into, read into a pass
// buffer for a pass of at most ten seconds.
inline void readRenderedNoteInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    // The host's file is there, if empty: the program reads only a file it found.
    const auto file = freshFileIn (folder, "autosample-render-1.wav", data, size);
    file.create();
    constexpr double runRate = 44100.0;
    constexpr juce::int64 passFrames = 441000;
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, 64);
    const auto note = IsolatedNoteRender::readOutput (file, 2, runRate, passFrames, blockSize, buffer);
    if (note.ok && (note.length < 0 || buffer.getNumSamples() < note.length))
        fail ("the note read is longer than its buffer");
    if (note.ok && note.length > passFrames * 2 + blockSize)
        fail ("a note far longer than its pass was read");
    if (! note.ok && note.refusal.isEmpty())
        fail ("a refused note gives no reason");
}
} // namespace reader_fuzz
