/*
 * Converts the editor's profile settings to a JSON object and back. Writing copies every member
 * under its own key, with the loop algorithm as a name and the presets as an array. Reading starts
 * from the current state and overwrites it key by key; some absent keys get a fixed default,
 * others leave the current value alone. The order of reading matters, since the export device and
 * the loop algorithm choose the defaults of settings read after them.
 */
#include "session/EditorProfileState.h"

#include "session/SessionDocument.h"
#include "session/SessionState.h"

#include <cmath>

namespace
{
constexpr int opXyTargetId = 1;
// Must match the number loopAlgorithmFromProfileName returns for "xray", as the crossfade default
// is chosen by comparing the two.
constexpr int xrayAlgorithm = 1;

// Exact names only: a profile's "Flux" is not Flux.
int loopAlgorithmFromProfileName (const juce::String& name)
{
    if (name == "flux")
        return 0;
    if (name == "xray")
        return 1;
    // Helix is also the fallback: "helix", an unknown name, an empty one and one in other capitals
    // all end here.
    return 2;
}

// Skips items that are not objects or that keyboardPresetFromJson rejects, and keeps the order of
// the rest. A value that is not an array, an empty array and one whose items all fail give the
// same empty list, which the caller takes as "keep the library".
std::vector<KeyboardPreset> readPresetList (const juce::var& value)
{
    std::vector<KeyboardPreset> presets;
    if (const auto* items = value.getArray())
        for (const auto& item : *items)
            if (const auto* object = item.getDynamicObject())
            {
                KeyboardPreset preset;
                if (keyboardPresetFromJson (*object, preset))
                    presets.push_back (std::move (preset));
            }
    return presets;
}
} // namespace

juce::var editorProfileStateToJson (const EditorProfileState& s)
{
    auto* o = new juce::DynamicObject();
    // The var takes a counted reference to the new object at once, so the object is freed with its
    // last holder and needs no delete. Properties keep the order in which they are set, so the
    // calls below fix the writing order.
    juce::var result (o);
    o->setProperty ("expertMode", s.expertMode);
    o->setProperty ("exportDeviceId", s.exportDeviceId);
    o->setProperty ("exportFormatId", s.exportFormatId);
    o->setProperty ("wavetableProfileId", s.wavetableProfileId);
    o->setProperty ("tailModeId", s.tailModeId);
    o->setProperty ("exportPeak", s.exportPeak);
    o->setProperty ("editorPreviewGain", s.editorPreviewGain);
    o->setProperty ("hardwareLivePreviewGain", s.hardwareLivePreviewGain);
    o->setProperty ("loopOnRelease", s.loopOnRelease);
    o->setProperty ("expertReleaseTail", s.expertReleaseTail);
    o->setProperty ("exportLoopOnly", s.exportLoopOnly);
    o->setProperty ("exportMono", s.exportMono);
    o->setProperty ("namePrefix", s.namePrefix);
    o->setProperty ("selectedLoopAlgorithm", loopAlgorithmName (s.selectedLoopAlgorithm));
    o->setProperty ("selectedHelixAssistPercent", s.selectedHelixAssistPercent);
    o->setProperty ("selectedHelixBlendPreset", s.selectedHelixBlendPreset);
    o->setProperty ("globalCrossfade", s.globalCrossfade);
    o->setProperty ("livePlayModeId", s.livePlayModeId);
    o->setProperty ("liveAttack", s.liveAttack);
    o->setProperty ("liveRelease", s.liveRelease);
    o->setProperty ("liveFadeIn", s.liveFadeIn);
    o->setProperty ("liveFadeOut", s.liveFadeOut);
    o->setProperty ("liveRoundRobin", s.liveRoundRobin);
    o->setProperty ("liveMonoMonitor", s.liveMonoMonitor);
    // A state of 0 or 5, with all toggles off, is stored as 1. The reader does not clamp this
    // member, so the range is enforced only here.
    o->setProperty ("liveReverbId", s.liveReverbId >= 1 && s.liveReverbId <= 4 ? s.liveReverbId : 1);
    o->setProperty ("expertHeaderLayoutVersion", s.expertHeaderLayoutVersion);
    o->setProperty ("expertHeaderTabIndex", s.expertHeaderTabIndex);
    o->setProperty ("expertEditorPlaybackUseLoop", s.expertEditorPlaybackUseLoop);
    o->setProperty ("headerCollapsed", s.headerCollapsed);
    o->setProperty ("midiInId", s.midiInId);
    o->setProperty ("waveformZoom", s.waveformZoom);
    o->setProperty ("importLoopModeId", s.importLoopModeId);
    juce::Array<juce::var> presets;
    for (const auto& preset : s.keyboardPresets)
        presets.add (keyboardPresetToJson (preset));
    o->setProperty ("keyboardPresets", presets);
    o->setProperty ("keyboardPresetLastSelectedListIndex", s.keyboardPresetLastSelectedListIndex);
    return result;
}

// Works on a copy and never changes current, so a caller that gets nothing back still has its old
// state whole.
std::optional<EditorProfileRead> readEditorProfileState (const juce::var& editorObject,
                                                         const EditorProfileState& current)
{
    const auto* o = editorObject.getDynamicObject();
    if (o == nullptr)
        return std::nullopt;

    const auto has = [o] (const char* key) { return o->hasProperty (key); };
    const auto get = [o] (const char* key) { return o->getProperty (key); };
    // Only an absent key gets the fallback. A key that is present with an odd value still goes
    // through jsonToInt, so ranges have to be enforced by each line that needs one.
    const auto intOr = [&] (const char* key, int fallback) { return has (key) ? jsonToInt (get (key)) : fallback; };
    // NaN and infinities count as absent, as in sessions: no setting may become one.
    const auto finite = [&] (const char* key)
    {
        return has (key) && std::isfinite (jsonValueToDouble (get (key)));
    };
    // A stored NaN for exportPeak therefore gives -1.0, just as a missing key would.
    const auto doubleOr = [&] (const char* key, double fallback) { return finite (key) ? jsonValueToDouble (get (key)) : fallback; };
    const auto boolOr = [&] (const char* key, bool fallback) { return has (key) ? jsonValueToBool (get (key)) : fallback; };

    // Starting from current matters only for members whose key may be absent without a fixed
    // default, such as midiInId, waveformZoom and the presets. The others do not keep their value:
    // a profile without "expertMode" turns expert mode off, even if it is on now.
    EditorProfileRead read { current, false };
    auto& s = read.state;
    s.expertMode = boolOr ("expertMode", false);
    s.expertHeaderLayoutVersion = juce::jlimit (0, 2, intOr ("expertHeaderLayoutVersion", 2));
    s.expertHeaderTabIndex = juce::jlimit (0, 2, intOr ("expertHeaderTabIndex", 1));
    // Unlike exportDeviceId below, an absent key keeps the current profile instead of choosing a
    // default. A stored 20 becomes 12.
    if (has ("wavetableProfileId"))
        s.wavetableProfileId = juce::jlimit (1, 12, jsonToInt (get ("wavetableProfileId")));
    s.exportDeviceId = juce::jlimit (1, 12, intOr ("exportDeviceId", 2));
    // Needs the clamped device id, so the device is read first. Device 1 makes format and tail
    // mode default to 1, every other device to 2. A stored 0 is clamped to 1 and so gets the
    // defaults of device 1; an absent device is 2.
    const bool opXy = s.exportDeviceId == opXyTargetId;
    s.exportFormatId = intOr ("exportFormatId", opXy ? 1 : 2);
    // Folds every number into the two modes: 0 and below become 1, while 3 or 7 become 2.
    // exportFormatId above is taken as stored.
    s.tailModeId = intOr ("tailModeId", opXy ? 1 : 2) <= 1 ? 1 : 2;
    s.exportPeak = doubleOr ("exportPeak", -1.0);
    s.editorPreviewGain = juce::jlimit (0.0, 1.0, doubleOr ("editorPreviewGain", 1.0));
    // The hardware preview may amplify up to 8 times, while the editor preview stops at 1.0; a
    // stored 12 becomes 8 here. exportPeak has no limits, only the check for finite values.
    s.hardwareLivePreviewGain = juce::jlimit (0.0, 8.0, doubleOr ("hardwareLivePreviewGain", 4.0));
    s.loopOnRelease = boolOr ("loopOnRelease", true);
    s.expertReleaseTail = boolOr ("expertReleaseTail", true);
    s.exportLoopOnly = boolOr ("exportLoopOnly", false);
    s.exportMono = boolOr ("exportMono", false);
    // An empty prefix counts as absent, so loading such a profile keeps the prefix already in use.
    if (const auto prefix = has ("namePrefix") ? get ("namePrefix").toString() : juce::String(); prefix.isNotEmpty())
        s.namePrefix = prefix;
    s.selectedLoopAlgorithm = loopAlgorithmFromProfileName (has ("selectedLoopAlgorithm")
                                                                 ? get ("selectedLoopAlgorithm").toString()
                                                                 : juce::String ("helix"));
    s.selectedHelixAssistPercent = intOr ("selectedHelixAssistPercent", 100);
    s.selectedHelixBlendPreset = intOr ("selectedHelixBlendPreset", 3);
    // The default depends on the algorithm just read, so this line must stay after it: 50 for
    // X-ray, 20 for the others. A stored finite crossfade wins in both cases.
    s.globalCrossfade = doubleOr ("globalCrossfade", s.selectedLoopAlgorithm == xrayAlgorithm ? 50.0 : 20.0);
    s.livePlayModeId = intOr ("livePlayModeId", 1);
    s.liveAttack = doubleOr ("liveAttack", 8.0);
    s.liveRelease = doubleOr ("liveRelease", 320.0);
    s.liveFadeIn = boolOr ("liveFadeIn", true);
    s.liveFadeOut = boolOr ("liveFadeOut", true);
    s.liveRoundRobin = boolOr ("liveRoundRobin", false);
    s.liveMonoMonitor = boolOr ("liveMonoMonitor", false);
    s.liveReverbId = intOr ("liveReverbId", 1);
    s.expertEditorPlaybackUseLoop = boolOr ("expertEditorPlaybackUseLoop", true);
    s.headerCollapsed = boolOr ("headerCollapsed", s.headerCollapsed);
    s.midiInId = intOr ("midiInId", s.midiInId);
    // Guarded by finite rather than has, so a NaN leaves the current zoom alone instead of
    // reaching the clamp. A stored 100 becomes 40.
    if (finite ("waveformZoom"))
        s.waveformZoom = juce::jlimit (1.0, 40.0, jsonValueToDouble (get ("waveformZoom")));
    if (has ("importLoopModeId"))
        s.importLoopModeId = jsonToInt (get ("importLoopModeId")) <= 1 ? 1 : 2;

    // One shared profile must not wipe the user's presets: only a list with
    // presets in it replaces the library, and the index comes with it.
    const char* presetKey = has ("keyboardPresets") ? "keyboardPresets"
                          : (has ("chordProgressionPresets") ? "chordProgressionPresets" : nullptr);
    // The second key is looked at only when "keyboardPresets" is absent. If that key is present
    // but yields no presets, the other one is not tried and the library stays.
    if (presetKey != nullptr)
    {
        auto presets = readPresetList (get (presetKey));
        if (! presets.empty())
        {
            s.keyboardPresets = std::move (presets);
            read.keyboardPresetsReplaced = true;
            if (has ("keyboardPresetLastSelectedListIndex"))
                s.keyboardPresetLastSelectedListIndex = jsonToInt (get ("keyboardPresetLastSelectedListIndex"));
            // Checked against the new list even when the profile brings no index, because the
            // current one belonged to the old library. With 5 new presets an index of 4 stays,
            // while 7 falls back to -1, the value a fresh state starts with.
            if (s.keyboardPresetLastSelectedListIndex < 0
                || s.keyboardPresetLastSelectedListIndex >= (int) s.keyboardPresets.size())
                s.keyboardPresetLastSelectedListIndex = -1;
        }
    }
    return read;
}
