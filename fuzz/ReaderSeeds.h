/*
 * Builds starting inputs for four readers, each saved under a fixed name in the seed folder
 * through one shared helper. Settings and profiles are saved to a real file in a scratch folder,
 * read back as bytes, and the scratch folder is then deleted. Scan results and rendered notes are
 * assembled in memory, so those two functions ignore their work folder. Scan result seeds carry
 * one leading byte before the text lines.
 */
#pragma once

// Seed corpora of the reader fuzz targets: files the program's own writers made.

#include "FileReaderInputs.h"
#include "pluginscan/PluginScan.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace reader_fuzz
{
inline void writeSeed (const juce::File& seeds, const juce::String& name, const juce::MemoryBlock& bytes)
{
    seeds.createDirectory();
    seeds.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
}

inline void writeSettingsSeeds (const juce::File& seeds, const juce::File& work)
{
    work.createDirectory();
    const auto file = work.getChildFile ("Brindlex.settings");
    auto options = makeSettingsOptions();
    // Stops PropertiesFile's own timer and destructor from saving, so the bytes read back below
    // come from saveSettingsFile alone.
    options.doNotSave = true;
    {
        juce::PropertiesFile settings (file, options);
        settings.setValue ("sentryConsentAsked", true);
        settings.setValue ("mainWindowBounds", "10,20,1400,900");
        settings.setValue ("uiScalePct", 112.5);
        settings.setValue ("abletonExportSampleDir", "/home/user/Samples & Loops/<new>");
        // The value is itself markup with quotes, and has to be stored as one plain string.
        settings.setValue ("audioDeviceSetupXml",
                           "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\" audioDeviceRate=\"48000.0\"/>");
        saveSettingsFile (settings);
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    writeSeed (seeds, "settings", bytes);
    work.deleteRecursively();
}

inline void writeProfileSeeds (const juce::File& seeds, const juce::File& work)
{
    work.createDirectory();
    ProfileFileContent content;
    content.editor.keyboardPresetLastSelectedListIndex = 0;
    // The object is reference counted: the juce::var made from it below takes it over, so nothing
    // deletes it by hand.
    auto* panel = new juce::DynamicObject();
    panel->setProperty ("loopRenderMode", 1);
    panel->setProperty ("pluginName", "Synth \xc3\xa9");
    content.autosampler = juce::var (panel);
    content.otherMembers.set ("laterSection", juce::var (juce::Array<juce::var> { 1, 2.5, "three" }));
    const auto file = work.getChildFile ("seed.profile");
    // A fixed time keeps the seed independent of the clock. juce::Time counts months from 0, so 5
    // is June.
    writeProfileFileAt (file, content, juce::Time (2024, 5, 1, 9, 30));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    writeSeed (seeds, "profile", bytes);
    work.deleteRecursively();
}

inline void writeScanResultSeeds (const juce::File& seeds, const juce::File&)
{
    // Returns a new object that the caller owns; both uses hand it straight to an OwnedArray.
    const auto describe = [] (const juce::String& name, bool instrument, int id)
    {
        auto* d = new juce::PluginDescription();
        d->name = d->descriptiveName = name;
        d->pluginFormatName = "VST3";
        d->manufacturerName = "Maker";
        d->category = instrument ? "Instrument|Synth" : "Fx|Delay";
        d->version = "1.2.3";
        d->fileOrIdentifier = "/p/Bundle.vst3";
        d->uniqueId = id;
        d->isInstrument = instrument;
        d->numInputChannels = instrument ? 0 : 2;
        d->numOutputChannels = 2;
        return d;
    };
    const auto checks = [] (const juce::PluginDescription&, bool)
    {
        ScanChecks c;
        c.preflight.warn ("preflight-slow");
        return c;
    };
    const auto seed = [&seeds] (const juce::String& name, juce::uint8 first, const juce::StringArray& lines)
    {
        juce::MemoryBlock bytes (&first, 1);
        // Both joined strings live until append returns, so the raw pointer stays valid. The
        // length is in bytes and leaves out the terminating null.
        bytes.append (lines.joinIntoString ("\n").toRawUTF8(), lines.joinIntoString ("\n").getNumBytesAsUTF8());
        writeSeed (seeds, name, bytes);
    };

    juce::OwnedArray<juce::PluginDescription> several;
    // Ids 100 to 102 are instruments and 103 is an effect, all with the same file path, like one
    // bundle holding several plug-ins.
    for (int i = 0; i < 4; ++i)
        several.add (describe ("Synth " + juce::String (i), i < 3, 100 + i));
    seed ("instruments", 0, scanLinesFor (several, false, checks));
    // Same lines as the seed before; only the leading byte differs.
    seed ("retry", 0x80, scanLinesFor (several, false, checks));
    juce::OwnedArray<juce::PluginDescription> effects;
    effects.add (describe ("Echo", false, 7));
    seed ("effects", 0, scanLinesFor (effects, true, checks));
    seed ("failed", 1, { "status=fail", "reason=no-types-found", "detail=nothing" });
    seed ("licence", 2, { "status=license", "reason=" });
}

inline void writeRenderedNoteSeeds (const juce::File& seeds, const juce::File&)
{
    // What the host writes: a float WAV of the note at the run's rate.
    juce::AudioBuffer<float> note (2, 256);
    // The second channel runs at twice the first one's frequency, so swapped or merged channels
    // would differ; peaks stay within 0.5.
    for (int i = 0; i < note.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            note.setSample (c, i, std::sin ((float) i * 0.05f * (float) (c + 1)) * 0.5f);
    for (const auto rate : { 44100.0, 48000.0 })
    {
        // The writer must be destroyed before the bytes are used: its destructor completes the WAV
        // header and releases the stream, which trims the block to its final size.
        juce::MemoryBlock bytes;
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 2, 32, {}, 0));
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (note, 0, note.getNumSamples());
        }
        writeSeed (seeds, "note-" + juce::String ((int) rate), bytes);
    }
}
} // namespace reader_fuzz
