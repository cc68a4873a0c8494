/*
 * Runs one plug-in file through scan, creation, preparation and release, and collects a text log
 * of the steps. runProbe asks the formats that accept the path for descriptions, picks one and
 * passes it to probeInstance, which writes to the same log. Each way of returning from runProbe
 * leaves a RESULT line at the end, so a reader can judge the run by that line alone. Times come
 * from a steady clock, so a change of the system time does not distort them.
 */
#include "preferences/PluginLoadTest.h"

#include "pluginbridge/PluginFormatRegistration.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>

namespace plugin_load_test
{
const char* const chooserTitle =
    "Plugin load test: pick a .vst3 or .clap (same as Autosampler Load). The app may freeze briefly.";
const char* const chooserPatterns = "*.vst3;*.clap";

juce::File chooserStartFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto vst3 = home.getChildFile (".vst3");
    return vst3.isDirectory() ? vst3 : home;
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

juce::String msSince (Clock::time_point start)
{
    return juce::String (std::chrono::duration<double, std::milli> (Clock::now() - start).count(), 1);
}

// A guess from the text for plug-ins that do not set isInstrument. The match is on lower-case
// substrings, so a name like "Synthwave Reverb" passes too.
bool looksLikeInstrument (const juce::PluginDescription& d)
{
    const auto text = (d.category + " " + d.name + " " + d.descriptiveName).toLowerCase();
    return text.contains ("instrument") || text.contains ("synth") || text.contains ("generator");
}

// Three passes in falling order of certainty: the instrument flag, the text guess, then the first
// entry. A flagged instrument listed after an effect therefore still wins. The result points into
// found and is valid only while that array lives; it is null when found is empty.
const juce::PluginDescription* pickDescription (const juce::OwnedArray<juce::PluginDescription>& found)
{
    for (auto* d : found)
        if (d->isInstrument)
            return d;
    for (auto* d : found)
        if (looksLikeInstrument (*d))
            return d;
    return found.isEmpty() ? nullptr : found.getFirst();
}

void append (juce::String& log, const juce::String& line)
{
    log << line << "\n";
}

void probeInstance (juce::String& log, const juce::PluginDescription& description)
{
    juce::AudioPluginFormatManager formats;
    bool registered = false;
    registerPluginFormats (formats, registered);

    // Started after the formats are registered, so the time covers creating the instance alone.
    const auto t1 = Clock::now();
    append (log, "[probe] phase=createPluginInstance_start sr=" + juce::String (sampleRate, 1)
                     + " block=" + juce::String (blockSize));
    juce::String error;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    auto line = "[probe] phase=createPluginInstance_end ms=" + msSince (t1) + " instance="
              + (instance != nullptr ? "OK" : "NULL");
    // Logged whether or not an instance came back, so a message that accompanies a success is kept
    // as well.
    if (error.isNotEmpty())
        line << " err=" << error;
    append (log, line);

    if (instance == nullptr)
    {
        append (log, "[probe] RESULT=CREATE_FAIL");
        return;
    }

    const auto t2 = Clock::now();
    append (log, "[probe] phase=setBusesLayout_prepare_start");
    auto layout = instance->getBusesLayout();
    // Asks for a plain instrument setup: stereo on the first output bus, with the other outputs
    // and the inputs disabled.
    for (int i = 0; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    for (auto& bus : layout.inputBuses)
        bus = juce::AudioChannelSet::disabled();
    instance->setBusesLayout (layout);
    // The channel counts are read from the instance after the layout request, so they reflect what
    // it really has. With fewer than two output channels it is set up as mono.
    instance->setPlayConfigDetails (juce::jmax (0, instance->getTotalNumInputChannels()),
                                    instance->getTotalNumOutputChannels() >= 2 ? 2 : 1, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    append (log, "[probe] phase=prepareToPlay_end ms=" + msSince (t2));

    const auto t3 = Clock::now();
    instance->releaseResources();
    append (log, "[probe] phase=releaseResources ms=" + msSince (t3));
    // Destroyed before the success lines are written, so RESULT=OK also covers the plug-in's
    // destruction.
    instance.reset();
    append (log, "[probe] done OK");
    append (log, "[probe] RESULT=OK");
}
} // namespace

juce::String runProbe (const juce::File& bundle)
{
    // Declared outside the try block, so the steps logged before an exception survive and the
    // handlers can add to them.
    juce::String log;
    const auto t0 = Clock::now();
    const auto path = bundle.getFullPathName();
    append (log, "[probe] phase=scan_start path=" + path);

    try
    {
        juce::AudioPluginFormatManager formats;
        bool registered = false;
        registerPluginFormats (formats, registered);
        juce::KnownPluginList list;
        juce::OwnedArray<juce::PluginDescription> found;
        bool accepted = false;
        // More than one format may accept the path; their descriptions all collect in found.
        // accepted separates "no format takes this file" from "a format took it but found nothing
        // usable".
        for (auto* format : formats.getFormats())
        {
            if (! format->fileMightContainThisPluginType (path))
                continue;
            accepted = true;
            list.scanAndAddFile (path, false, found, *format);
        }

        juce::String error;
        const juce::PluginDescription* chosen = nullptr;
        if (! accepted)
            error = "No plugin format accepts this path.";
        else if ((chosen = pickDescription (found)) == nullptr)
            error = "No matching plugin description (try format VST3 or CLAP). Found " + juce::String (found.size())
                  + " candidate(s).";

        if (chosen == nullptr)
        {
            append (log, "[probe] phase=scan_end status=FAIL ms=" + msSince (t0) + " err=" + error);
            append (log, "[probe] RESULT=SCAN_FAIL");
            return log;
        }

        append (log, "[probe] phase=scan_end status=OK ms=" + msSince (t0) + " name=" + chosen->name
                         + " format=" + chosen->pluginFormatName);
        // A copy, so the next stage does not depend on the pointer into found.
        const auto description = *chosen;
        probeInstance (log, description);
    }
    catch (const std::exception& e)
    {
        append (log, "[probe] exception=" + juce::String (e.what()));
        append (log, "[probe] RESULT=EXCEPTION");
    }
    catch (...)
    {
        append (log, "[probe] exception=unknown");
        append (log, "[probe] RESULT=EXCEPTION");
    }
    return log;
}

juce::String reportMessage (const juce::String& log)
{
    return "Result (same path as Autosampler Load):\n\n" + log;
}
} // namespace plugin_load_test
