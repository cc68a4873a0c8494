/*
 * Translates the samples and the editor state to session JSON and back. Saving builds a tree of
 * objects and writes it as one line of text; loading screens and parses the text, then copies
 * members into structures the caller already holds. Stored numbers are not taken as they come:
 * loop positions, crossfades and many ids are forced into range while reading. Those checks
 * measure against the decoded audio, so each sample's buffer has to be filled before its members
 * are read, and all samples before the UI object. Key names are repeated as literals on both sides
 * and must be changed in pairs.
 */
#include "session/SessionDocument.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Object = juce::DynamicObject;

juce::var newObject()
{
    // The var holds a counted reference to the object. Callers work through the raw pointer from
    // getDynamicObject, which stays valid only while some var still refers to the object.
    return juce::var (new Object());
}

// Used for a sample's own snapshots and for the batch slots alike, so a key added here appears in
// both places. readLoopSnapshot is its counterpart.
juce::var snapshotToVar (const LoopSnapshot& s)
{
    auto v = newObject();
    auto* o = v.getDynamicObject();
    o->setProperty ("valid", s.valid);
    o->setProperty ("loopStart", s.loopStart);
    o->setProperty ("loopEnd", s.loopEnd);
    o->setProperty ("crossfadeSamples", s.crossfadeSamples);
    o->setProperty ("crossfadeCurve", s.crossfadeCurve);
    o->setProperty ("fluxMode", s.fluxMode);
    o->setProperty ("helixMode", s.helixMode);
    o->setProperty ("helixAssistPercent", s.helixAssistPercent);
    o->setProperty ("helixBlendPreset", s.helixBlendPreset);
    o->setProperty ("helixManualPending", s.helixManualPending);
    return v;
}

juce::var sampleToVar (const SampleModel& s, int position)
{
    auto v = newObject();
    auto* o = v.getDynamicObject();
    // Must equal the entry name the archive writer gives this sample's file. Both sides build it
    // from the same folder constant and the same one-based position.
    o->setProperty ("audioFile", juce::String (sessionAudioFolderName) + "/" + sessionAudioFileName (position));
    o->setProperty ("fileName", s.fileName);
    o->setProperty ("format", s.format);
    o->setProperty ("sampleRate", s.sampleRate);
    o->setProperty ("numberOfChannels", s.numberOfChannels);
    o->setProperty ("length", s.length);
    o->setProperty ("loopStart", s.loopStart);
    o->setProperty ("loopEnd", s.loopEnd);
    // Only 0 or 1 is ever stored, whatever the model holds.
    o->setProperty ("loopBoundsAuthority", s.loopBoundsAuthority == 1 ? 1 : 0);
    o->setProperty ("crossfadeSamples", s.crossfadeSamples);
    o->setProperty ("trimStartPreview", s.trimStartPreview);
    o->setProperty ("trimEndPreview", s.trimEndPreview);
    o->setProperty ("trimStartUseFade", s.trimStartUseFade);
    o->setProperty ("trimEndUseFade", s.trimEndUseFade);
    o->setProperty ("rootNote", s.rootNote);
    o->setProperty ("noteNameMiddleCIs3", s.noteNameMiddleCIs3);
    o->setProperty ("hasExistingLoop", s.hasExistingLoop);
    o->setProperty ("preserveExistingLoop", s.preserveExistingLoop);
    o->setProperty ("loopResultLocked", s.loopResultLocked);
    o->setProperty ("autosampleSustainSamples", s.autosampleSustainSamples);
    o->setProperty ("autosampleLockedOutputSamples", s.autosampleLockedOutputSamples);
    o->setProperty ("autosampleVelocity", s.autosampleVelocity);
    o->setProperty ("autosampleUsedVelocityLayers", s.autosampleUsedVelocityLayers);
    o->setProperty ("autosampleRoundRobinIndex", s.autosampleRoundRobinIndex);
    o->setProperty ("autosampleDualLayerSplitMidi", s.autosampleDualLayerSplitMidi);
    o->setProperty ("autosampleDualLayerRoute", s.autosampleDualLayerRoute);
    o->setProperty ("importRoundRobinIndex", s.importRoundRobinIndex);
    o->setProperty ("importUsedRoundRobinLayers", s.importUsedRoundRobinLayers);
    o->setProperty ("importExsZoneVelocityRangeOn", s.importExsZoneVelocityRangeOn);
    o->setProperty ("importExsSource", s.importExsSource);
    o->setProperty ("importExsSliceStartInSource", s.importExsSliceStartInSource);
    o->setProperty ("importDynamicsLayer", s.importDynamicsLayer);
    o->setProperty ("importSfzArticulationSlug", s.importSfzArticulationSlug);
    o->setProperty ("importSfzTransposeSemitones", s.importSfzTransposeSemitones);
    o->setProperty ("importSfzTuneCents", s.importSfzTuneCents);
    o->setProperty ("importSf2KeyLo", s.importSf2KeyLo);
    o->setProperty ("importSf2KeyHi", s.importSf2KeyHi);
    o->setProperty ("importSf2PresetGroupId", s.importSf2PresetGroupId);
    o->setProperty ("importDirectFromLosslessUpload", s.importDirectFromLosslessUpload);
    o->setProperty ("importSourceFileBitsPerSample", s.importSourceFileBitsPerSample);
    o->setProperty ("alreadyNormalizedToMinus3Db", s.alreadyNormalizedToMinus3Db);
    o->setProperty ("includeInExport", s.includeInExport);
    o->setProperty ("exportName", s.exportName);
    o->setProperty ("crossfadeCurve", s.crossfadeCurve);
    o->setProperty ("fluxMode", s.fluxMode);
    o->setProperty ("helixMode", s.helixMode);
    o->setProperty ("helixAssistPercent", s.helixAssistPercent);
    o->setProperty ("helixBlendPreset", s.helixBlendPreset);
    o->setProperty ("helixManualPending", s.helixManualPending);
    o->setProperty ("helixLastActionLoopStart", s.helixLastActionLoopStart);
    o->setProperty ("helixLastActionLoopEnd", s.helixLastActionLoopEnd);

    juce::Array<juce::var> snapshots;
    for (const auto& snapshot : s.loopSnapshots)
        snapshots.add (snapshotToVar (snapshot));
    // The array is copied into the property, so it has to be complete by now; snapshots added
    // afterwards would not reach the document.
    o->setProperty ("loopSnapshots", snapshots);
    return v;
}

juce::var uiToVar (const SessionUiState& ui, size_t sampleCount)
{
    auto v = newObject();
    auto* o = v.getDynamicObject();
    o->setProperty ("selectedSampleIndex", ui.selectedSampleIndex);
    o->setProperty ("expertMode", ui.expertMode);
    o->setProperty ("headerCollapsed", ui.headerCollapsed);
    // Stored by name rather than by index, so the file does not depend on the numbering used in
    // memory.
    o->setProperty ("selectedLoopAlgorithm", loopAlgorithmName (ui.selectedLoopAlgorithm));
    o->setProperty ("selectedHelixAssistPercent", ui.selectedHelixAssistPercent);
    o->setProperty ("selectedHelixBlendPreset", ui.selectedHelixBlendPreset);
    o->setProperty ("namePrefix", ui.namePrefix);
    o->setProperty ("expertEditorPlaybackUseLoop", ui.expertEditorPlaybackUseLoop);
    o->setProperty ("exportFormatId", ui.exportFormatId);
    o->setProperty ("wavetableProfileId", ui.wavetableProfileId);
    o->setProperty ("tailModeId", ui.tailModeId);
    o->setProperty ("exportPeak", ui.exportPeak);
    o->setProperty ("loopOnRelease", ui.loopOnRelease);
    o->setProperty ("expertReleaseTail", ui.expertReleaseTail);
    o->setProperty ("exportLoopOnly", ui.exportLoopOnly);
    o->setProperty ("exportMono", ui.exportMono);
    o->setProperty ("midiInId", ui.midiInId);
    o->setProperty ("livePlayModeId", ui.livePlayModeId);
    o->setProperty ("liveFadeIn", ui.liveFadeIn);
    o->setProperty ("liveFadeOut", ui.liveFadeOut);
    o->setProperty ("liveAttack", ui.liveAttack);
    o->setProperty ("liveRelease", ui.liveRelease);
    o->setProperty ("liveMonoMonitor", ui.liveMonoMonitor);
    o->setProperty ("liveReverbId", ui.liveReverbId);
    o->setProperty ("globalCrossfade", ui.globalCrossfade);
    o->setProperty ("expertHeaderLayoutVersion", ui.expertHeaderLayoutVersion);
    o->setProperty ("expertHeaderTabIndex", ui.expertHeaderTabIndex);
    o->setProperty ("waveformZoom", ui.waveformZoom);
    o->setProperty ("importLoopModeId", ui.importLoopModeId);

    // A slot counts only while it still matches the set it was taken from.
    juce::Array<juce::var> slots, filled;
    for (size_t k = 0; k < ui.batchLoopSnapshots.size(); ++k)
    {
        const auto& list = ui.batchLoopSnapshots[k];
        // With 5 samples loaded, a slot taken from 4 is saved as an empty list with its flag
        // false. Both arrays still get one element per slot, which keeps their positions aligned
        // for the reader.
        const bool stored = ui.batchLoopSnapshotFilled[k] && list.size() == sampleCount;
        juce::Array<juce::var> entries;
        if (stored)
            for (const auto& snapshot : list)
                entries.add (snapshotToVar (snapshot));
        slots.add (entries);
        filled.add (stored);
    }
    o->setProperty ("batchLoopSnapshots", slots);
    o->setProperty ("batchLoopSnapshotFilled", filled);
    return v;
}

bool has (const Object& o, const char* key)
{
    return o.hasProperty (key);
}

const juce::var& get (const Object& o, const char* key)
{
    // A missing key yields a void var, not an error. Where absence must differ from a stored
    // value, test with has first.
    return o.getProperty (key);
}

template <typename T>
T clampTo (juce::int64 v, T low, T high) noexcept
{
    // The comparison runs in 64 bits and the cast comes last, so a large value saturates instead
    // of wrapping: 3000000000 clamped to the int range gives 2147483647. low must not exceed high,
    // as std::clamp requires.
    return (T) std::clamp (v, (juce::int64) low, (juce::int64) high);
}

int readIntWhenPresent (const Object& o, const char* key, int fallback)
{
    // The fallback stands in for a missing key only. A key that is present goes through the
    // conversion, whatever type its value has.
    return has (o, key) ? jsonToInt (get (o, key)) : fallback;
}

bool readBoolWhenPresent (const Object& o, const char* key, bool fallback)
{
    return has (o, key) ? jsonValueToBool (get (o, key)) : fallback;
}

// Members that a slider or a non-finite value could not represent keep the
// editor's value.
void readFiniteDoubleWhenPresent (const Object& o, const char* key, double& target)
{
    if (! has (o, key))
        return;
    const auto v = jsonValueToDouble (get (o, key));
    if (std::isfinite (v))
        target = v;
}
} // namespace

// Ids are one-based and the first toggle that is on wins: off, off, on, on gives 3. With no toggle
// on the result is 1, the same as for the first one. The range 1 to 4 is also what readUiObject
// clamps liveReverbId to.
int liveReverbIdFromToggles (const std::array<bool, 4>& offLowMediumHigh) noexcept
{
    for (size_t i = 0; i < offLowMediumHigh.size(); ++i)
        if (offLowMediumHigh[i])
            return (int) i + 1;
    return 1;
}

int exportFormatIdForSave (int exportTargetId, int keptExportFormatId, int selectedFormatId) noexcept
{
    // With target 12, a kept id of 5 and a selected id of 3, the result is 5; with another target
    // it is 3.
    return exportTargetId == 12 ? keptExportFormatId : selectedFormatId;
}

// Indices other than 0 and 1 map to "helix", and loopAlgorithmIndex turns unknown names into 2.
// The three names therefore survive a round trip, and an unexpected value ends up as helix on
// either side.
juce::String loopAlgorithmName (int algorithmIndex)
{
    if (algorithmIndex == 0)
        return "flux";
    if (algorithmIndex == 1)
        return "xray";
    return "helix";
}

int loopAlgorithmIndex (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    if (lower == "flux")
        return 0;
    if (lower == "xray")
        return 1;
    return 2;
}

juce::String sessionAudioFileName (int position)
{
    // Four digits are a minimum width, not a limit: position 7 gives sample-0007.wav and position
    // 10000 gives sample-10000.wav.
    return juce::String::formatted ("sample-%04d.wav", position);
}

juce::String formatSessionTimestamp (juce::Time time)
{
    // Seconds and milliseconds are joined so that one format prints both. 5 s and 7 ms become
    // 5.007, padded to six characters as 05.007.
    const double seconds = time.getSeconds() + time.getMilliseconds() / 1000.0;
    auto text = juce::String::formatted ("%04d-%02d-%02dT%02d:%02d:%06.03f",
                                         time.getYear(), time.getMonth() + 1, time.getDayOfMonth(),
                                         time.getHours(), time.getMinutes(), seconds);
    const auto offsetMinutes = time.getUTCOffsetSeconds() / 60;
    if (offsetMinutes == 0)
        return text + "Z";

    // The sign is written separately, so the division must work on a positive number. An offset of
    // -210 minutes gives magnitude 210 and the text -03:30; with the signed value both parts would
    // carry their own minus.
    const auto magnitude = std::abs (offsetMinutes);
    return text + (offsetMinutes < 0 ? "-" : "+")
           + juce::String::formatted ("%02d:%02d", magnitude / 60, magnitude % 60);
}

// The samples array keeps the order of the vector. That order carries meaning: selectedSampleIndex
// and the entries of each batch slot refer to samples by position, and the audio file names are
// numbered from it.
juce::var buildSessionDocument (const std::vector<SampleModel>& samples,
                                const SessionUiState& ui,
                                juce::Time savedAt)
{
    auto root = newObject();
    auto* o = root.getDynamicObject();
    o->setProperty ("formatVersion", sessionFormatVersion);
    o->setProperty ("appVersion", sessionAppVersion);
    o->setProperty ("savedAt", formatSessionTimestamp (savedAt));
    // The sample count goes along so that uiToVar can drop batch slots that no longer fit the set.
    o->setProperty ("ui", uiToVar (ui, samples.size()));

    juce::Array<juce::var> sampleObjects;
    sampleObjects.ensureStorageAllocated ((int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        sampleObjects.add (sampleToVar (samples[i], (int) i + 1));
    o->setProperty ("samples", sampleObjects);
    return root;
}

juce::String sessionDocumentText (const std::vector<SampleModel>& samples,
                                  const SessionUiState& ui,
                                  juce::Time savedAt)
{
    return writeOneLineJson (buildSessionDocument (samples, ui, savedAt));
}

int jsonToInt (const juce::var& value) noexcept
{
    return clampTo<int> (jsonValueToInt64 (value), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// Fills a snapshot without checking it against any audio. Positions and crossfade are raw file
// values until checkSnapshotAgainstLength has run, which both callers in this code see to. A value
// that is not an object gives a default snapshot.
LoopSnapshot readLoopSnapshot (const juce::var& value)
{
    LoopSnapshot s;
    const auto* o = value.getDynamicObject();
    if (o == nullptr)
        return s;

    s.valid = jsonValueToBool (get (*o, "valid"));
    s.loopStart = jsonValueToInt64 (get (*o, "loopStart"));
    s.loopEnd = jsonValueToInt64 (get (*o, "loopEnd"));
    s.crossfadeSamples = jsonToInt (get (*o, "crossfadeSamples"));
    s.crossfadeCurve = get (*o, "crossfadeCurve").toString();
    // The fallback differs from the one for a sample, where an empty curve becomes "linear".
    if (s.crossfadeCurve.isEmpty())
        s.crossfadeCurve = "equal";
    s.fluxMode = jsonValueToBool (get (*o, "fluxMode"));
    s.helixMode = jsonValueToBool (get (*o, "helixMode"));
    s.helixAssistPercent = jsonToInt (get (*o, "helixAssistPercent"));
    s.helixBlendPreset = jsonToInt (get (*o, "helixBlendPreset"));
    s.helixManualPending = jsonValueToBool (get (*o, "helixManualPending"));
    return s;
}

// s.audio must already hold the decoded frames, because the last step clamps against its length;
// with an empty buffer every loop would be cleared. The stored audioFile, fileName, format,
// sampleRate, numberOfChannels and length are not read here. Members read through a WhenPresent
// helper get a fixed default when the key is missing, while the few text members behind a has test
// keep what s already holds.
void readSampleMembers (const juce::DynamicObject& o, SampleModel& s)
{
    s.loopStart = jsonValueToInt64 (get (o, "loopStart"));
    s.loopEnd = jsonValueToInt64 (get (o, "loopEnd"));
    s.loopBoundsAuthority = readIntWhenPresent (o, "loopBoundsAuthority", 0) != 0 ? 1 : 0;
    s.crossfadeSamples = jsonToInt (get (o, "crossfadeSamples"));
    s.trimStartPreview = jsonToInt (get (o, "trimStartPreview"));
    s.trimEndPreview = jsonToInt (get (o, "trimEndPreview"));
    s.trimStartUseFade = jsonValueToBool (get (o, "trimStartUseFade"));
    s.trimEndUseFade = jsonValueToBool (get (o, "trimEndUseFade"));
    // Once, here: every later reader (card, SFZ, WAV loop data) may then trust
    // it. A negative root means none is known.
    const auto storedRoot = jsonToInt (get (o, "rootNote"));
    // A stored 200 becomes 127 and a stored -5 becomes -1, so the result lies between -1 and 127.
    s.rootNote = storedRoot < 0 ? -1 : std::min (storedRoot, 127);
    s.noteNameMiddleCIs3 = readBoolWhenPresent (o, "noteNameMiddleCIs3", true);
    s.hasExistingLoop = jsonValueToBool (get (o, "hasExistingLoop"));
    s.preserveExistingLoop = jsonValueToBool (get (o, "preserveExistingLoop"));
    s.loopResultLocked = readBoolWhenPresent (o, "loopResultLocked", false);
    s.autosampleSustainSamples = jsonToInt (get (o, "autosampleSustainSamples"));
    s.autosampleLockedOutputSamples = readIntWhenPresent (o, "autosampleLockedOutputSamples", 0);
    s.autosampleVelocity = jsonToInt (get (o, "autosampleVelocity"));
    s.autosampleUsedVelocityLayers = jsonValueToBool (get (o, "autosampleUsedVelocityLayers"));
    s.autosampleRoundRobinIndex = readIntWhenPresent (o, "autosampleRoundRobinIndex", 0);
    s.autosampleDualLayerSplitMidi = readIntWhenPresent (o, "autosampleDualLayerSplitMidi", -1);
    s.autosampleDualLayerRoute = readIntWhenPresent (o, "autosampleDualLayerRoute", 0);
    s.importRoundRobinIndex = readIntWhenPresent (o, "importRoundRobinIndex", -1);
    s.importUsedRoundRobinLayers = readBoolWhenPresent (o, "importUsedRoundRobinLayers", false);
    s.importExsZoneVelocityRangeOn = readBoolWhenPresent (o, "importExsZoneVelocityRangeOn", false);
    s.importExsSource = readBoolWhenPresent (o, "importExsSource", false);
    s.importExsSliceStartInSource = readIntWhenPresent (o, "importExsSliceStartInSource", 0);
    if (has (o, "importDynamicsLayer"))
        s.importDynamicsLayer = get (o, "importDynamicsLayer").toString();
    if (has (o, "importSfzArticulationSlug"))
        s.importSfzArticulationSlug = get (o, "importSfzArticulationSlug").toString();
    s.importSfzTransposeSemitones = readIntWhenPresent (o, "importSfzTransposeSemitones", 0);
    s.importSfzTuneCents = readIntWhenPresent (o, "importSfzTuneCents", 0);
    s.importSf2KeyLo = readIntWhenPresent (o, "importSf2KeyLo", -1);
    s.importSf2KeyHi = readIntWhenPresent (o, "importSf2KeyHi", -1);
    if (has (o, "importSf2PresetGroupId"))
        s.importSf2PresetGroupId = get (o, "importSf2PresetGroupId").toString();
    s.importDirectFromLosslessUpload = readBoolWhenPresent (o, "importDirectFromLosslessUpload", false);
    s.importSourceFileBitsPerSample = readIntWhenPresent (o, "importSourceFileBitsPerSample", 0);
    s.alreadyNormalizedToMinus3Db = jsonValueToBool (get (o, "alreadyNormalizedToMinus3Db"));
    s.includeInExport = readBoolWhenPresent (o, "includeInExport", true);
    s.exportName = get (o, "exportName").toString();
    s.crossfadeCurve = get (o, "crossfadeCurve").toString();
    if (s.crossfadeCurve.isEmpty())
        s.crossfadeCurve = "linear";
    s.fluxMode = jsonValueToBool (get (o, "fluxMode"));
    s.helixMode = jsonValueToBool (get (o, "helixMode"));
    s.helixAssistPercent = jsonToInt (get (o, "helixAssistPercent"));
    s.helixBlendPreset = jsonToInt (get (o, "helixBlendPreset"));
    s.helixManualPending = jsonValueToBool (get (o, "helixManualPending"));
    s.helixLastActionLoopStart = jsonValueToInt64 (get (o, "helixLastActionLoopStart"));
    s.helixLastActionLoopEnd = jsonValueToInt64 (get (o, "helixLastActionLoopEnd"));

    // Surplus stored snapshots are ignored. Where an element is missing or not an object, the
    // model's snapshot at that position stays as it was.
    if (const auto* stored = get (o, "loopSnapshots").getArray())
        for (int i = 0; i < std::min (stored->size(), (int) s.loopSnapshots.size()); ++i)
            if (stored->getReference (i).getDynamicObject() != nullptr)
                s.loopSnapshots[(size_t) i] = readLoopSnapshot (stored->getReference (i));

    // Has to come last: it compares members with each other and with the audio, and it also covers
    // the snapshots just read.
    checkSampleAgainstAudio (s);
}

void checkSnapshotAgainstLength (LoopSnapshot& snapshot, juce::int64 frames)
{
    // With 1000 frames the last start is 999; with 0 frames it is 0, so the range below never
    // turns around.
    const auto last = std::max<juce::int64> (frames, 1) - 1;
    snapshot.loopStart = std::clamp<juce::int64> (snapshot.loopStart, 0, last);
    snapshot.loopEnd = std::clamp<juce::int64> (snapshot.loopEnd, 0, std::max<juce::int64> (frames, 0));
    // An end before the start counts as length 0, which forces the crossfade to 0 but leaves both
    // positions alone. For 1000 frames, a stored loop of 1200 to 1500 becomes 999 to 1000, and its
    // crossfade can be at most 1.
    const auto loopLength = std::max<juce::int64> (snapshot.loopEnd - snapshot.loopStart, 0);
    snapshot.crossfadeSamples = clampTo<int> (snapshot.crossfadeSamples, 0, (int) std::min<juce::int64> (loopLength, std::numeric_limits<int>::max()));
}

void checkSampleAgainstAudio (SampleModel& s)
{
    const juce::int64 frames = s.audio.getNumSamples();
    const auto last = std::max<juce::int64> (frames, 1) - 1;
    const int lastInt = (int) std::min<juce::int64> (last, std::numeric_limits<int>::max());

    // loopEnd is exclusive, so a loop may end at the frame count itself.
    s.loopStart = std::clamp<juce::int64> (s.loopStart, 0, last);
    s.loopEnd = std::clamp<juce::int64> (s.loopEnd, 0, frames);
    s.trimStartPreview = std::clamp (s.trimStartPreview, 0, lastInt);
    s.trimEndPreview = std::clamp (s.trimEndPreview, 0, lastInt);
    s.autosampleSustainSamples = std::clamp (s.autosampleSustainSamples, 0, lastInt);
    // This is a length, not a position, so it may equal the frame count where the three values
    // above stop one short.
    s.autosampleLockedOutputSamples = clampTo<int> (s.autosampleLockedOutputSamples, 0, (int) std::min<juce::int64> (frames, std::numeric_limits<int>::max()));

    // Runs on the clamped bounds, so a loop that lay wholly outside the audio is judged by what is
    // left of it. Without a positive length the flags that describe a loop are cleared with it, so
    // that none of them stays on for a loop that does not exist. An empty buffer always ends here,
    // with both bounds at 0.
    if (s.loopEnd <= s.loopStart)
    {
        s.hasExistingLoop = false;
        s.preserveExistingLoop = false;
        s.fluxMode = false;
        s.helixMode = false;
        s.helixManualPending = false;
        s.loopBoundsAuthority = 0;
        s.crossfadeSamples = 0;
    }
    else
    {
        s.crossfadeSamples = clampTo<int> (s.crossfadeSamples, 0, (int) std::min<juce::int64> (s.loopEnd - s.loopStart, std::numeric_limits<int>::max()));
    }

    for (auto& snapshot : s.loopSnapshots)
        checkSnapshotAgainstLength (snapshot, frames);
}

// An index of 9 with 3 samples gives 2, and -1 gives 0: once there are samples, one is always
// selected. Only an empty set gives -1.
int clampSelectedSampleIndex (int index, size_t sampleCount) noexcept
{
    if (sampleCount == 0)
        return -1;
    return std::clamp (index, 0, (int) std::min<size_t> (sampleCount - 1, (size_t) std::numeric_limits<int>::max()));
}

// ui comes in holding the editor's values, and a missing key is treated in one of two ways: most
// members keep what is there, while others, such as the loop algorithm, the export format and the
// release tail, take a fixed default. Check which kind a member is before changing its fallback.
// The samples must be the ones the session was loaded with, audio included, since selection and
// batch slots are checked against them.
SessionUiReadOutcome readUiObject (const juce::DynamicObject& o,
                                   SessionUiState& ui,
                                   const std::vector<SampleModel>& samples,
                                   const SessionUiReadContext& context)
{
    SessionUiReadOutcome outcome;
    const bool opXy = context.exportTargetId == 1;

    ui.expertMode = readBoolWhenPresent (o, "expertMode", ui.expertMode);
    ui.headerCollapsed = readBoolWhenPresent (o, "headerCollapsed", ui.headerCollapsed);
    // Read before globalCrossfade, whose default depends on the result.
    ui.selectedLoopAlgorithm = has (o, "selectedLoopAlgorithm") ? loopAlgorithmIndex (get (o, "selectedLoopAlgorithm").toString()) : 2;
    if (has (o, "selectedHelixAssistPercent"))
        ui.selectedHelixAssistPercent = std::clamp (jsonToInt (get (o, "selectedHelixAssistPercent")), 0, 100);
    if (has (o, "selectedHelixBlendPreset"))
        ui.selectedHelixBlendPreset = std::clamp (jsonToInt (get (o, "selectedHelixBlendPreset")), 1, 4);
    ui.namePrefix = get (o, "namePrefix").toString();
    ui.exportFormatId = readIntWhenPresent (o, "exportFormatId", opXy ? 1 : 2);
    if (has (o, "wavetableProfileId"))
        ui.wavetableProfileId = std::clamp (jsonToInt (get (o, "wavetableProfileId")), 1, 12);
    // Anything from 2 upwards becomes 2 and the rest 1, whether the value was stored or defaulted.
    ui.tailModeId = readIntWhenPresent (o, "tailModeId", opXy ? 1 : 2) >= 2 ? 2 : 1;
    readFiniteDoubleWhenPresent (o, "exportPeak", ui.exportPeak);
    ui.loopOnRelease = readBoolWhenPresent (o, "loopOnRelease", ui.loopOnRelease);
    ui.expertReleaseTail = readBoolWhenPresent (o, "expertReleaseTail", true);
    ui.exportLoopOnly = readBoolWhenPresent (o, "exportLoopOnly", ui.exportLoopOnly);
    ui.exportMono = readBoolWhenPresent (o, "exportMono", ui.exportMono);
    ui.midiInId = readIntWhenPresent (o, "midiInId", ui.midiInId);
    ui.livePlayModeId = jsonToInt (get (o, "livePlayModeId"));
    ui.liveFadeIn = readBoolWhenPresent (o, "liveFadeIn", ui.liveFadeIn);
    ui.liveFadeOut = readBoolWhenPresent (o, "liveFadeOut", ui.liveFadeOut);
    readFiniteDoubleWhenPresent (o, "liveAttack", ui.liveAttack);
    readFiniteDoubleWhenPresent (o, "liveRelease", ui.liveRelease);
    ui.liveMonoMonitor = readBoolWhenPresent (o, "liveMonoMonitor", ui.liveMonoMonitor);
    if (has (o, "liveReverbId"))
        ui.liveReverbId = std::clamp (jsonToInt (get (o, "liveReverbId")), 1, 4);
    if (has (o, "globalCrossfade"))
    {
        readFiniteDoubleWhenPresent (o, "globalCrossfade", ui.globalCrossfade);
    }
    else if (ui.selectedLoopAlgorithm == 1)
    {
        ui.globalCrossfade = 50.0;
        outcome.globalCrossfadeDefaulted = true;
    }
    if (has (o, "expertHeaderLayoutVersion"))
        ui.expertHeaderLayoutVersion = std::clamp (jsonToInt (get (o, "expertHeaderLayoutVersion")), 0, 2);
    if (has (o, "expertHeaderTabIndex"))
        ui.expertHeaderTabIndex = std::clamp (jsonToInt (get (o, "expertHeaderTabIndex")), 0, 2);
    if (has (o, "waveformZoom"))
    {
        readFiniteDoubleWhenPresent (o, "waveformZoom", ui.waveformZoom);
        // The clamp also applies when a non-finite stored value was skipped, so the kept zoom is
        // brought into 1 to 40 as well.
        ui.waveformZoom = std::clamp (ui.waveformZoom, 1.0, 40.0);
    }
    if (has (o, "importLoopModeId"))
        ui.importLoopModeId = jsonToInt (get (o, "importLoopModeId")) >= 2 ? 2 : 1;
    ui.selectedSampleIndex = clampSelectedSampleIndex (jsonToInt (get (o, "selectedSampleIndex")), samples.size());
    ui.expertEditorPlaybackUseLoop = readBoolWhenPresent (o, "expertEditorPlaybackUseLoop", true);

    // Flags that are missing stay false, so a slot whose snapshots are present but whose flag is
    // not is loaded as unfilled.
    std::array<bool, 4> flags {};
    if (const auto* stored = get (o, "batchLoopSnapshotFilled").getArray())
        for (int k = 0; k < std::min (stored->size(), 4); ++k)
            flags[(size_t) k] = jsonValueToBool (stored->getReference (k));

    if (const auto* slots = get (o, "batchLoopSnapshots").getArray())
    {
        for (int k = 0; k < std::min (slots->size(), 4); ++k)
        {
            const auto* entries = slots->getReference (k).getArray();
            // Entries match samples by index alone, so a list of another length cannot be
            // assigned. The slot then keeps both its list and its flag from before the call. Slots
            // saved as empty take this path too whenever there are samples.
            if (entries == nullptr || (size_t) entries->size() != samples.size())
                continue;

            auto& list = ui.batchLoopSnapshots[(size_t) k];
            // Starts from defaults, so an entry that is not an object leaves a default snapshot at
            // its index instead of shifting those after it.
            list.assign (samples.size(), LoopSnapshot {});
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const auto& entry = entries->getReference ((int) i);
                if (entry.getDynamicObject() != nullptr)
                    list[i] = readLoopSnapshot (entry);
                // Each entry is measured against its own sample, as lengths differ across the set.
                checkSnapshotAgainstLength (list[i], samples[i].audio.getNumSamples());
            }
            ui.batchLoopSnapshotFilled[(size_t) k] = flags[(size_t) k];
        }
    }

    return outcome;
}

// Text that parses but has something other than an object at its root, an array for example, is
// refused as well. root is assigned only on success, so a caller's earlier value survives a failed
// parse.
bool parseSessionJson (const juce::String& text, juce::var& root, juce::String* refusal)
{
    juce::var parsed;
    if (! parseScreenedJson (text, parsed, refusal) || parsed.getDynamicObject() == nullptr)
        return false;
    root = parsed;
    return true;
}

// Same contract as the text overload, but the raw bytes go to the parser without being made into a
// string here.
bool parseSessionJson (const juce::MemoryBlock& bytes, juce::var& root, juce::String* refusal)
{
    juce::var parsed;
    if (! parseScreenedJson (bytes, parsed, refusal) || parsed.getDynamicObject() == nullptr)
        return false;
    root = parsed;
    return true;
}
