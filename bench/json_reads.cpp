// Reading the largest session.json, profile and keyboard preset library the
// program writes in normal use: the readers' path (UTF-8 check, the JSON
// screen, JSON parse) against the plain parse they ran before the screen
// bounded members, names and numbers, passes interleaved in one process:
//   x_plain     the screened read's median over the plain one's
//               (target: at most 1.10)
//   screen_ms   the screen on its own, screen_pct the same as a share of the
//               plain read (steadier on a busy machine)
//   most_members, names  the most members of one object and the distinct
//               member names in the file, against maximumJsonObjectMembers
//               and maximumJsonMemberNames
// The session holds as many samples, with four loop snapshots each, as fill
// 20 MB; the profile every editor and autosampler setting, two plug-in states
// of 1 MB and 1,000 keyboard presets; the library 2,000 presets.
#include "PassTimes.h"
#include "autosampler/panel/AutosamplerProfileSection.h"
#include "liveplay/KeyboardPresetLibrary.h"
#include "platform/JsonReader.h"
#include "session/ProfileFile.h"
#include "session/SessionDocument.h"

#include <benchmark/benchmark.h>

#include <set>

namespace
{
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

const juce::MemoryBlock& sessionJson()
{
    static const juce::MemoryBlock bytes = []
    {
        constexpr size_t targetBytes = size_t (20) << 20;
        SampleModel sample;
        sample.fileName = "Grand Piano C4 mf round robin 2.wav";
        sample.exportName = "Grand Piano C4";
        sample.sampleRate = 48000.0;
        sample.numberOfChannels = 2;
        sample.length = 288000;
        sample.loopStart = 72000;
        sample.loopEnd = 287900;
        sample.hasExistingLoop = true;
        LoopSnapshot snapshot;
        snapshot.valid = true;
        snapshot.loopStart = 72000;
        snapshot.loopEnd = 287900;
        sample.loopSnapshots.fill (snapshot);

        const auto one = sessionDocumentText ({ sample }, {}, juce::Time (0)).getNumBytesAsUTF8();
        const auto two = sessionDocumentText ({ sample, sample }, {}, juce::Time (0)).getNumBytesAsUTF8();
        const std::vector<SampleModel> samples ((targetBytes - one) / (two - one) + 1, sample);
        return bytesOf (sessionDocumentText (samples, {}, juce::Time (0)));
    }();
    return bytes;
}

std::vector<KeyboardPreset> presets (int count)
{
    std::vector<KeyboardPreset> list;
    for (int i = 0; i < count; ++i)
    {
        KeyboardPreset p;
        p.name = "Progression " + juce::String (i + 1);
        p.c0 = 1 + i % 8000;
        p.c1 = 1 + (i * 7) % 8000;
        p.c2 = 1 + (i * 13) % 8000;
        p.c3 = 1 + (i * 29) % 8000;
        p.speedId = 2;
        for (int step = 0; step < 16; ++step)
            p.arpSeq.push_back (48 + (i + step * 5) % 36);
        p.latch = (i & 1) != 0;
        p.octave = i % 3 - 1;
        list.push_back (std::move (p));
    }
    return list;
}

juce::String base64Of (size_t size)
{
    juce::MemoryBlock state (size);
    juce::Random random (7);
    random.fillBitsRandomly (state.getData(), state.getSize());
    return state.toBase64Encoding();
}

const juce::MemoryBlock& profileJson()
{
    static const juce::MemoryBlock bytes = []
    {
        ProfileFileContent content;
        content.editor.namePrefix = "Grand Piano";
        content.editor.keyboardPresets = presets (1000);
        content.editor.keyboardPresetLastSelectedListIndex = 3;

        AutosamplerProfileSettings panel;
        for (int note = 0; note < 128; ++note)
            panel.customSelectedMidiNotes.add (note);
        panel.pluginIdentifier = panel.pluginIdentifierLayer2 = "VST3-Grand Piano-1a2b3c4d-5e6f7a8b";
        panel.pluginName = "Grand Piano";
        panel.pluginInstrumentLayerEnabled = true;
        panel.pluginLayer1Mix = panel.pluginLayer2Mix = panel.pluginLayer1Pan = panel.pluginLayer2Pan = 0.5;
        panel.fxSlotLayerRoutes = { 0, 1, 2, 2 };
        panel.dualLayerPlayMode = panel.dualLayerSplitMidi = 60;
        panel.dualLayerSplitSustainSecL1 = panel.dualLayerSplitSustainSecL2 = 4.0;
        panel.dualLayerSplitLoopModeL1 = panel.dualLayerSplitLoopModeL2 = true;
        panel.dualLayerSplitTailFadeSecL1 = panel.dualLayerSplitTailFadeSecL2 = 1.0;
        panel.dualLayerSplitMonoL1 = panel.dualLayerSplitMonoL2 = false;
        panel.pluginStateBase64 = panel.pluginStateLayer2Base64 = base64Of (size_t (1) << 20);
        panel.hidePluginsCatalogMode = 1;
        panel.experimentalVst3LoadGate = panel.experimentalVst3InitWorker = panel.minimalAuHostUi = true;
        panel.roundRobinVelocityCombineMode = 1;
        panel.roundRobinSlots = { RoundRobinSlot {}, RoundRobinSlot {} };
        content.autosampler = writeAutosamplerProfileObject (panel);
        return bytesOf (profileFileText (content, juce::Time (0)));
    }();
    return bytes;
}

const juce::MemoryBlock& keyboardLibraryJson()
{
    static const juce::MemoryBlock bytes = []
    {
        const auto folder = juce::File::createTempFile ("brindlex-bench-library");
        folder.createDirectory();
        auto backupPending = KeyboardPresetBackup::none;
        saveKeyboardPresetLibraryFile (folder, presets (2000), 0, backupPending);
        juce::MemoryBlock written;
        folder.getChildFile (keyboardPresetLibraryFileName).loadFileAsData (written);
        folder.deleteRecursively();
        return written;
    }();
    return bytes;
}

// What the readers ran before: the UTF-8 check and JUCE's parser.
bool parsePlain (const juce::MemoryBlock& bytes, juce::var& root)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();
    if (! juce::CharPointer_UTF8::isValidString (data, size))
        return false;
    return juce::JSON::parse (juce::String::fromUTF8 (data, size), root).wasOk() && root.isObject();
}

// The most members of one object and the distinct member names, against the
// screen's limits.
void countMembers (const juce::var& value, int& mostMembers, std::set<juce::String>& names)
{
    if (auto* object = value.getDynamicObject())
    {
        mostMembers = std::max (mostMembers, object->getProperties().size());
        for (const auto& member : object->getProperties())
        {
            names.insert (member.name.toString());
            countMembers (member.value, mostMembers, names);
        }
    }
    else if (const auto* items = value.getArray())
    {
        for (const auto& item : *items)
            countMembers (item, mostMembers, names);
    }
}

void compareReads (benchmark::State& state, const juce::MemoryBlock& bytes,
                   const std::function<bool (const juce::MemoryBlock&, juce::var&)>& screenedRead)
{
    std::vector<double> screened, plain, screen;
    bool first = true;
    for (auto _ : state)
    {
        // Alternate which form goes first, so neither always finds warm caches.
        bool ok = true;
        const auto runScreened = [&]
        {
            screened.push_back (timed ([&] { juce::var root; ok = screenedRead (bytes, root) && root.isObject() && ok; }));
        };
        const auto runPlain = [&] { plain.push_back (timed ([&] { juce::var root; ok = parsePlain (bytes, root) && ok; })); };
        if (first)
        {
            runScreened();
            runPlain();
        }
        else
        {
            runPlain();
            runScreened();
        }
        first = ! first;
        screen.push_back (timed ([&] { ok = jsonTextWithinLimits (static_cast<const char*> (bytes.getData()), bytes.getSize()) && ok; }));
        if (! ok)
            state.SkipWithError ("the file did not read");
    }
    juce::var root;
    parsePlain (bytes, root);
    int mostMembers = 0;
    std::set<juce::String> names;
    countMembers (root, mostMembers, names);
    state.counters["mb"] = (double) bytes.getSize() / (1 << 20);
    state.counters["most_members"] = mostMembers;
    state.counters["names"] = (double) names.size();
    state.counters["screened_ms"] = median (screened) * 1000.0;
    state.counters["plain_ms"] = median (plain) * 1000.0;
    state.counters["screen_ms"] = median (screen) * 1000.0;
    state.counters["x_plain"] = median (screened) / median (plain);
    state.counters["screen_pct"] = 100.0 * median (screen) / median (plain);
}

void BM_SessionJsonScreenedVsPlain (benchmark::State& state)
{
    compareReads (state, sessionJson(), [] (const juce::MemoryBlock& b, juce::var& root) { return parseSessionJson (b, root); });
}

void BM_ProfileScreenedVsPlain (benchmark::State& state)
{
    compareReads (state, profileJson(), [] (const juce::MemoryBlock& b, juce::var& root) { return parseScreenedJson (b, root); });
}

void BM_KeyboardLibraryScreenedVsPlain (benchmark::State& state)
{
    compareReads (state, keyboardLibraryJson(),
                  [] (const juce::MemoryBlock& b, juce::var& root) { return parseScreenedJson (b, root); });
}
} // namespace

BENCHMARK (BM_SessionJsonScreenedVsPlain)->Iterations (21)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ProfileScreenedVsPlain)->Iterations (41)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_KeyboardLibraryScreenedVsPlain)->Iterations (41)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
