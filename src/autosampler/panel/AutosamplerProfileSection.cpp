#include "autosampler/panel/AutosamplerProfileSection.h"

#include "platform/JsonReader.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>

namespace
{
// A signed value as juce::var converts it, without wrapping a large number
// or a double beyond the 64-bit range; a non-finite double reads as 0.
juce::int64 readInt64 (const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = (double) value;
        if (! std::isfinite (d))
            return 0;
        return (juce::int64) juce::jlimit (-9.0e18, 9.0e18, d);
    }
    return jsonValueToInt64 (value);
}

int readInt (const juce::var& value)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               readInt64 (value));
}

int clampNote (const juce::var& value)
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) 127, readInt64 (value));
}

int controllerNumber (const juce::var& value)
{
    const auto n = readInt64 (value);
    return n > 127 ? 127 : (n < 0 ? -1 : (int) n);
}

// The id's 32 bits as written (a signed integer), or a positive number up to
// 2^32 - 1 as an older writer or a person may have put it.
juce::uint32 readClapParamId (const juce::var& value)
{
    const auto n = readInt64 (value);
    if (n < 0)
        return n >= std::numeric_limits<juce::int32>::min() ? (juce::uint32) (juce::int32) n : 0u;
    return n <= (juce::int64) std::numeric_limits<juce::uint32>::max() ? (juce::uint32) n : 0u;
}

juce::String canonicalAlgorithmName (const juce::String& text)
{
    const auto name = text.trim().toLowerCase();
    return name == "flux" || name == "xray" ? name : juce::String ("helix");
}

// Reads the section's keys, each through its presence test.
class Reader
{
public:
    explicit Reader (const juce::DynamicObject& o) : object (o) {}

    bool has (const char* key) const { return object.hasProperty (key); }
    juce::var get (const char* key) const { return object.getProperty (key); }

    bool flag (const char* key, bool missing) const { return has (key) ? jsonValueToBool (get (key)) : missing; }
    int integer (const char* key, int missing) const { return has (key) ? readInt (get (key)) : missing; }
    double number (const char* key, double missing) const { return has (key) ? jsonValueToDouble (get (key)) : missing; }
    juce::String text (const char* key, const juce::String& missing) const
    {
        return has (key) ? get (key).toString() : missing;
    }

    template <typename T, typename Read>
    std::optional<T> optional (const char* key, Read read) const
    {
        if (! has (key))
            return std::nullopt;
        return read (get (key));
    }
    std::optional<bool> optionalFlag (const char* key) const
    {
        return optional<bool> (key, jsonValueToBool);
    }
    std::optional<double> optionalNumber (const char* key) const
    {
        return optional<double> (key, jsonValueToDouble);
    }

private:
    const juce::DynamicObject& object;
};
} // namespace

const juce::StringArray& autosamplerProfileKeys()
{
    static const juce::StringArray keys {
        "sourceIsHardwareMode", "easyWorkflowMode", "rangeStart", "rangeEnd", "noteStep", "customNoteSelectionActive",
        "customSelectedMidiNotes", "middleCIs3", "sustainSeconds", "velocityLayersEnabled", "singleVelocity",
        "velocityLayerValues", "tailFast", "shortTailFadeSeconds", "offlineMidiLegacy095ListOnly",
        "offlineSamplePlayerThrottle", "pluginOfflineMono", "loopRenderMode", "loopFindAlgorithm", "helixBlendPreset",
        "midiChannel", "monitorEnabled", "hardwareMonoInput", "pluginIdentifier", "pluginName",
        "pluginInstrumentLayerEnabled", "pluginIdentifierLayer2", "pluginLayer1Mix", "pluginLayer2Mix", "pluginLayer1Pan",
        "pluginLayer2Pan", "fxSlotLayerRoutes", "dualLayerPlayMode", "dualLayerSplitMidi", "dualLayerSplitSustainSecL1",
        "dualLayerSplitSustainSecL2", "dualLayerSplitLoopModeL1", "dualLayerSplitLoopModeL2",
        "dualLayerSplitTailFadeSecL1", "dualLayerSplitTailFadeSecL2", "dualLayerSplitBoundarySampleL1",
        "dualLayerSplitMonoL1", "dualLayerSplitMonoL2", "pluginStateBase64", "pluginStateLayer2Base64", "namingBase",
        "namingSeparator", "namingNoteSuffix", "easyRangeStartNote", "easyRangeStartOctave", "easyRangeEndNote",
        "easyRangeEndOctave", "filterVst3", "filterAu", "filterClap", "filterVst2", "hidePluginsCatalogMode",
        "experimentalVst3LoadGate", "experimentalVst3InitWorker", "pluginUiHalf", "minimalAuHostUi", "roundRobinEnabled",
        "roundRobinMode", "roundRobinRealCount", "roundRobinVelocityCombineMode", "zoneSmoothingEnabled", "roundRobinSlots"
    };
    return keys;
}

// ---- writing --------------------------------------------------------------------------------

juce::var writeRoundRobinSlotObject (const RoundRobinSlot& slot)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("parameterIndex", slot.parameterIndex);
    o->setProperty ("clapMapped", slot.clapMapped);
    o->setProperty ("clapParamId", (int) (juce::int32) slot.clapParamId);
    o->setProperty ("clapPlainMin", slot.clapPlainMin);
    o->setProperty ("clapPlainMax", slot.clapPlainMax);
    o->setProperty ("parameterName", slot.parameterName);
    o->setProperty ("midiFrom", slot.midiFrom);
    o->setProperty ("midiTo", slot.midiTo);
    o->setProperty ("steps", slot.steps);
    o->setProperty ("hardwareMidiCc", slot.hardwareMidiCc);
    o->setProperty ("pluginMidiCc", slot.pluginMidiCc);
    o->setProperty ("targetLayer", slot.targetLayer);
    return result;
}

juce::var writeAutosamplerProfileObject (const AutosamplerProfileSettings& s)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    const auto put = [o] (const char* key, const juce::var& value) { o->setProperty (key, value); };
    const auto putOptional = [&put] (const char* key, const auto& value)
    {
        if (value.has_value())
            put (key, *value);
    };

    put ("sourceIsHardwareMode", s.sourceIsHardwareMode);
    put ("easyWorkflowMode", s.easyWorkflowMode);
    put ("rangeStart", s.rangeStart);
    put ("rangeEnd", s.rangeEnd);
    put ("noteStep", s.noteStep);
    put ("customNoteSelectionActive", s.customNoteSelectionActive);
    juce::Array<juce::var> notes;
    for (int note : s.customSelectedMidiNotes)
        notes.add (note);
    put ("customSelectedMidiNotes", notes);
    put ("middleCIs3", s.middleCIs3);
    put ("sustainSeconds", s.sustainSeconds);
    put ("velocityLayersEnabled", s.velocityLayersEnabled);
    put ("singleVelocity", s.singleVelocity);
    put ("velocityLayerValues", s.velocityLayerValues);
    put ("tailFast", s.tailFast);
    put ("shortTailFadeSeconds", s.shortTailFadeSeconds);
    put ("offlineMidiLegacy095ListOnly", s.offlineMidiLegacy095ListOnly);
    put ("offlineSamplePlayerThrottle", s.offlineSamplePlayerThrottle);
    put ("pluginOfflineMono", s.pluginOfflineMono);
    put ("loopRenderMode", s.loopRenderMode);
    put ("loopFindAlgorithm", canonicalAlgorithmName (s.loopFindAlgorithm));
    put ("helixBlendPreset", s.helixBlendPreset);
    put ("midiChannel", s.midiChannel);
    put ("monitorEnabled", s.monitorEnabled);
    put ("hardwareMonoInput", s.hardwareMonoInput);
    put ("pluginIdentifier", s.pluginIdentifier);
    put ("pluginName", s.pluginName);
    putOptional ("pluginInstrumentLayerEnabled", s.pluginInstrumentLayerEnabled);
    put ("pluginIdentifierLayer2", s.pluginIdentifierLayer2);
    putOptional ("pluginLayer1Mix", s.pluginLayer1Mix);
    putOptional ("pluginLayer2Mix", s.pluginLayer2Mix);
    putOptional ("pluginLayer1Pan", s.pluginLayer1Pan);
    putOptional ("pluginLayer2Pan", s.pluginLayer2Pan);
    juce::Array<juce::var> routes;
    for (const auto& route : s.fxSlotLayerRoutes)
        routes.add (route.value_or (0));
    put ("fxSlotLayerRoutes", routes);
    putOptional ("dualLayerPlayMode", s.dualLayerPlayMode);
    putOptional ("dualLayerSplitMidi", s.dualLayerSplitMidi);
    putOptional ("dualLayerSplitSustainSecL1", s.dualLayerSplitSustainSecL1);
    putOptional ("dualLayerSplitSustainSecL2", s.dualLayerSplitSustainSecL2);
    putOptional ("dualLayerSplitLoopModeL1", s.dualLayerSplitLoopModeL1);
    putOptional ("dualLayerSplitLoopModeL2", s.dualLayerSplitLoopModeL2);
    putOptional ("dualLayerSplitTailFadeSecL1", s.dualLayerSplitTailFadeSecL1);
    putOptional ("dualLayerSplitTailFadeSecL2", s.dualLayerSplitTailFadeSecL2);
    put ("dualLayerSplitBoundarySampleL1", true);
    putOptional ("dualLayerSplitMonoL1", s.dualLayerSplitMonoL1);
    putOptional ("dualLayerSplitMonoL2", s.dualLayerSplitMonoL2);
    // Never an empty state text.
    if (s.pluginStateBase64.has_value() && s.pluginStateBase64->isNotEmpty())
        put ("pluginStateBase64", *s.pluginStateBase64);
    if (s.pluginStateLayer2Base64.has_value() && s.pluginStateLayer2Base64->isNotEmpty())
        put ("pluginStateLayer2Base64", *s.pluginStateLayer2Base64);
    put ("namingBase", s.namingBase);
    put ("namingSeparator", s.namingSeparator);
    put ("namingNoteSuffix", s.namingNoteSuffix);
    put ("easyRangeStartNote", s.easyRangeStartNote);
    put ("easyRangeStartOctave", s.easyRangeStartOctave);
    put ("easyRangeEndNote", s.easyRangeEndNote);
    put ("easyRangeEndOctave", s.easyRangeEndOctave);
    put ("filterVst3", s.filterVst3);
    put ("filterAu", s.filterAu);
    put ("filterClap", s.filterClap);
    put ("filterVst2", s.filterVst2);
    put ("hidePluginsCatalogMode", s.hidePluginsCatalogMode.value_or (-1));
    putOptional ("experimentalVst3LoadGate", s.experimentalVst3LoadGate);
    putOptional ("experimentalVst3InitWorker", s.experimentalVst3InitWorker);
    put ("pluginUiHalf", s.pluginUiHalf);
    putOptional ("minimalAuHostUi", s.minimalAuHostUi);
    put ("roundRobinEnabled", s.roundRobinEnabled);
    put ("roundRobinMode", s.roundRobinMode);
    put ("roundRobinRealCount", s.roundRobinRealCount);
    putOptional ("roundRobinVelocityCombineMode", s.roundRobinVelocityCombineMode);
    put ("zoneSmoothingEnabled", s.zoneSmoothingEnabled);
    juce::Array<juce::var> slots;
    for (const auto& slot : s.roundRobinSlots)
        slots.add (writeRoundRobinSlotObject (slot.value_or (RoundRobinSlot {})));
    put ("roundRobinSlots", slots);
    return result;
}

// ---- reading --------------------------------------------------------------------------------

RoundRobinSlot readRoundRobinSlotObject (const juce::DynamicObject& object, const RoundRobinSlot& current)
{
    const Reader r (object);
    RoundRobinSlot slot;
    // No parameter unless one is named: -1, not parameter 0.
    slot.parameterIndex = r.integer ("parameterIndex", -1);
    slot.clapMapped = r.flag ("clapMapped", false);
    slot.clapParamId = r.has ("clapParamId") ? readClapParamId (r.get ("clapParamId")) : 0u;
    slot.clapPlainMin = r.number ("clapPlainMin", 0.0);
    slot.clapPlainMax = r.number ("clapPlainMax", 1.0);
    slot.parameterName = r.text ("parameterName", {});
    // Values the slot's controls can show: 0..127, and at most 9 steps as a run takes them.
    slot.midiFrom = r.has ("midiFrom") ? clampNote (r.get ("midiFrom")) : 0;
    slot.midiTo = r.has ("midiTo") ? clampNote (r.get ("midiTo")) : 0;
    slot.steps = juce::jmin (9, r.integer ("steps", 0));
    slot.hardwareMidiCc = r.has ("hardwareMidiCc") ? controllerNumber (r.get ("hardwareMidiCc")) : current.hardwareMidiCc;
    slot.pluginMidiCc = r.has ("pluginMidiCc") ? controllerNumber (r.get ("pluginMidiCc")) : current.pluginMidiCc;
    slot.targetLayer = r.integer ("targetLayer", 1) == 2 ? 2 : 1;
    return slot;
}

std::optional<AutosamplerProfileSettings> readAutosamplerProfileObject (const juce::var& section,
                                                                        const std::array<RoundRobinSlot, 2>& currentSlots)
{
    const auto* object = section.getDynamicObject();
    if (object == nullptr || section.isArray())
        return std::nullopt;
    const Reader r (*object);
    AutosamplerProfileSettings s;

    s.sourceIsHardwareMode = r.flag ("sourceIsHardwareMode", false);
    s.easyWorkflowMode = r.flag ("easyWorkflowMode", true);
    s.rangeStart = r.has ("rangeStart") ? clampNote (r.get ("rangeStart")) : 36;
    s.rangeEnd = r.has ("rangeEnd") ? clampNote (r.get ("rangeEnd")) : 96;
    // A single note (end = start) is a range the panel makes itself.
    if (s.rangeEnd < s.rangeStart)
        s.rangeEnd = s.rangeStart == 127 ? 127 : s.rangeStart + 1;
    s.noteStep = r.integer ("noteStep", 6);
    s.customNoteSelectionActive = r.flag ("customNoteSelectionActive", false);
    if (const auto notes = r.get ("customSelectedMidiNotes"); notes.isArray())
    {
        for (const auto& element : *notes.getArray())
        {
            const auto note = readInt64 (element);
            if (note >= 0 && note <= 127)
                s.customSelectedMidiNotes.addIfNotAlreadyThere ((int) note);
        }
        s.customSelectedMidiNotes.sort();
    }
    s.middleCIs3 = r.flag ("middleCIs3", true);
    s.sustainSeconds = r.number ("sustainSeconds", 4.0);
    s.velocityLayersEnabled = r.flag ("velocityLayersEnabled", false);
    s.singleVelocity = r.integer ("singleVelocity", 110);
    s.velocityLayerValues = r.text ("velocityLayerValues", "30,60,90,110");
    s.tailFast = r.flag ("tailFast", true);
    s.shortTailFadeSeconds = r.number ("shortTailFadeSeconds", 1.0);
    s.offlineMidiLegacy095ListOnly = r.flag ("offlineMidiLegacy095ListOnly", false);
    s.offlineSamplePlayerThrottle = r.flag ("offlineSamplePlayerThrottle", false);
    s.pluginOfflineMono = r.flag ("pluginOfflineMono", false);
    s.loopRenderMode = r.flag ("loopRenderMode", true);
    s.loopFindAlgorithm = canonicalAlgorithmName (r.text ("loopFindAlgorithm", "helix"));
    s.helixBlendPreset = juce::jlimit (1, 4, r.integer ("helixBlendPreset", 3));
    s.midiChannel = r.integer ("midiChannel", 1);
    s.monitorEnabled = r.flag ("monitorEnabled", true);
    s.hardwareMonoInput = r.flag ("hardwareMonoInput", false);
    s.pluginIdentifier = r.text ("pluginIdentifier", {});
    s.pluginName = r.text ("pluginName", s.pluginIdentifier);
    s.pluginInstrumentLayerEnabled = r.optionalFlag ("pluginInstrumentLayerEnabled");
    s.pluginIdentifierLayer2 = r.text ("pluginIdentifierLayer2", {});
    s.pluginLayer1Mix = r.optionalNumber ("pluginLayer1Mix");
    s.pluginLayer2Mix = r.optionalNumber ("pluginLayer2Mix");
    s.pluginLayer1Pan = r.optionalNumber ("pluginLayer1Pan");
    s.pluginLayer2Pan = r.optionalNumber ("pluginLayer2Pan");
    if (const auto routes = r.get ("fxSlotLayerRoutes"); routes.isArray())
        for (int i = 0; i < juce::jmin (4, routes.size()); ++i)
            s.fxSlotLayerRoutes[(size_t) i] = juce::jlimit (0, 2, readInt (routes[i]));
    s.dualLayerPlayMode = r.optional<int> ("dualLayerPlayMode", [] (const juce::var& v) { return readInt64 (v) == 1 ? 1 : 0; });
    s.dualLayerSplitMidi = r.optional<int> ("dualLayerSplitMidi", clampNote);
    s.dualLayerSplitSustainSecL1 = r.optionalNumber ("dualLayerSplitSustainSecL1");
    s.dualLayerSplitSustainSecL2 = r.optionalNumber ("dualLayerSplitSustainSecL2");
    s.dualLayerSplitLoopModeL1 = r.optionalFlag ("dualLayerSplitLoopModeL1");
    s.dualLayerSplitLoopModeL2 = r.optionalFlag ("dualLayerSplitLoopModeL2");
    const auto fade = [] (const juce::var& v) { return juce::jlimit (0.05, 10.0, jsonValueToDouble (v)); };
    s.dualLayerSplitTailFadeSecL1 = r.optional<double> ("dualLayerSplitTailFadeSecL1", fade);
    s.dualLayerSplitTailFadeSecL2 = r.optional<double> ("dualLayerSplitTailFadeSecL2", fade);
    s.dualLayerSplitBoundarySampleL1 = r.has ("dualLayerSplitBoundarySampleL1");
    s.dualLayerSplitMonoL1 = r.optionalFlag ("dualLayerSplitMonoL1");
    s.dualLayerSplitMonoL2 = r.optionalFlag ("dualLayerSplitMonoL2");
    const auto text = [] (const juce::var& v) { return v.toString(); };
    s.pluginStateBase64 = r.optional<juce::String> ("pluginStateBase64", text);
    s.pluginStateLayer2Base64 = r.optional<juce::String> ("pluginStateLayer2Base64", text);
    s.namingBase = r.text ("namingBase", {});
    s.namingSeparator = r.integer ("namingSeparator", 1);
    s.namingNoteSuffix = r.integer ("namingNoteSuffix", 1);
    s.easyRangeStartNote = r.integer ("easyRangeStartNote", 1);
    s.easyRangeStartOctave = r.integer ("easyRangeStartOctave", 2);
    s.easyRangeEndNote = r.integer ("easyRangeEndNote", 1);
    s.easyRangeEndOctave = r.integer ("easyRangeEndOctave", 7);
    s.filterVst3 = r.flag ("filterVst3", true);
    s.filterAu = r.flag ("filterAu", true);
    s.filterClap = r.flag ("filterClap", true);
    s.hidePluginsCatalogMode = r.optional<int> ("hidePluginsCatalogMode", [] (const juce::var& v)
                                                { const auto n = readInt64 (v); return n < 0 ? -1 : (n > 2 ? 2 : (int) n); });
    s.experimentalVst3LoadGate = r.optionalFlag ("experimentalVst3LoadGate");
    s.experimentalVst3InitWorker = r.optionalFlag ("experimentalVst3InitWorker");
    s.pluginUiHalf = r.flag ("pluginUiHalf", false);
    s.minimalAuHostUi = r.optionalFlag ("minimalAuHostUi");
    s.roundRobinEnabled = r.flag ("roundRobinEnabled", false);
    s.roundRobinMode = r.integer ("roundRobinMode", 0) == 1 ? 1 : 0;
    s.roundRobinRealCount = juce::jlimit (1, 9, r.integer ("roundRobinRealCount", 2));
    s.roundRobinVelocityCombineMode =
        r.optional<int> ("roundRobinVelocityCombineMode", [] (const juce::var& v) { return readInt64 (v) == 1 ? 1 : 0; });
    s.zoneSmoothingEnabled = r.flag ("zoneSmoothingEnabled", false);
    if (const auto slots = r.get ("roundRobinSlots"); slots.isArray())
        for (int i = 0; i < juce::jmin (2, slots.size()); ++i)
            if (const auto* slot = slots[i].getDynamicObject(); slot != nullptr && ! slots[i].isArray())
                s.roundRobinSlots[(size_t) i] = readRoundRobinSlotObject (*slot, currentSlots[(size_t) i]);
    return s;
}

std::optional<juce::MemoryBlock> decodeProfileBase64 (const juce::String& text)
{
    // Padding only closes the text: JUCE's decoder would take "=" inside it.
    const int firstPad = text.indexOfChar ('=');
    if (firstPad >= 0 && (text.length() - firstPad > 2 || text.substring (firstPad).removeCharacters ("=").isNotEmpty()))
        return std::nullopt;
    juce::MemoryOutputStream out;
    if (! juce::Base64::convertFromBase64 (out, text))
        return std::nullopt;
    return out.getMemoryBlock();
}

// ---- the section ----------------------------------------------------------------------------

struct AutosamplerProfileSection::PluginSteps
{
    AutosamplerProfileSettings read;
    int applyGeneration = 0;
    // The source switch's generation once the posted click has run; -1 before.
    int switchGeneration = -1;
    juce::uint32 startedMs = 0;
};

AutosamplerProfileSection::AutosamplerProfileSection (AutosamplerProfileTarget& t) : target (t) {}

AutosamplerProfileSection::~AutosamplerProfileSection()
{
    *alive = false;
}

juce::var AutosamplerProfileSection::write() const
{
    auto s = target.currentProfileSettings();
    s.pluginStateBase64.reset();
    s.pluginStateLayer2Base64.reset();
    if (! s.sourceIsHardwareMode)
    {
        const auto states = target.pluginStates();
        const auto& state1 = states[0];
        const auto& state2 = states[1];
        if (state1.getSize() > 0)
            s.pluginStateBase64 = juce::Base64::toBase64 (state1.getData(), state1.getSize());
        if (state2.getSize() > 0)
            s.pluginStateLayer2Base64 = juce::Base64::toBase64 (state2.getData(), state2.getSize());
    }
    auto* keptObject = kept.getDynamicObject();
    if (passLayer2Through && keptObject != nullptr && s.pluginIdentifierLayer2.isEmpty())
    {
        s.pluginIdentifierLayer2 = keptObject->getProperty ("pluginIdentifierLayer2").toString();
        if (s.pluginIdentifierLayer2.isNotEmpty() && ! s.sourceIsHardwareMode
            && keptObject->hasProperty ("pluginStateLayer2Base64"))
            s.pluginStateLayer2Base64 = keptObject->getProperty ("pluginStateLayer2Base64").toString();
    }

    auto result = writeAutosamplerProfileObject (s);
    if (keptObject != nullptr)
        for (const auto& member : keptObject->getProperties())
            if (! autosamplerProfileKeys().contains (member.name.toString()))
                result.getDynamicObject()->setProperty (member.name, member.value.clone());
    return result;
}

void AutosamplerProfileSection::apply (const juce::var& section)
{
    const auto current = target.currentProfileSettings();
    std::array<RoundRobinSlot, 2> slots;
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = current.roundRobinSlots[i].value_or (RoundRobinSlot {});
    const auto read = readAutosamplerProfileObject (section, slots);
    if (! read.has_value())
        return;
    ++applyGeneration;
    kept = section.clone();

    juce::StringArray problems;
    const bool runActive = target.pluginRunActive();
    // From the hardware source the plug-in can only load once the posted
    // switch to the plug-in source has run.
    const bool deferPlugins = ! runActive && target.sourceIsHardwareMode() && ! read->sourceIsHardwareMode;
    target.applyProfileSettings (*read, ! runActive);
    if (runActive)
        problems.add (runActiveText);
    else if (! deferPlugins)
        runPluginSteps (*read, problems);
    target.finishProfileApply();
    report (problems);

    if (deferPlugins)
    {
        auto steps = std::make_shared<PluginSteps>();
        steps->read = *read;
        steps->applyGeneration = applyGeneration;
        steps->startedMs = juce::Time::getMillisecondCounter();
        // Posted after the source click, so it runs once the click has.
        std::weak_ptr<bool> weak = alive;
        juce::MessageManager::callAsync ([this, weak, steps]
                                         {
                                             if (const auto owner = weak.lock(); owner != nullptr && *owner)
                                                 waitForSwitch (steps);
                                         });
    }
}

void AutosamplerProfileSection::waitForSwitch (std::shared_ptr<PluginSteps> steps)
{
    if (steps->applyGeneration != applyGeneration)
        return; // a later profile took over
    if (steps->switchGeneration < 0)
        steps->switchGeneration = target.sourceSwitchGeneration();
    const bool timedOut = juce::Time::getMillisecondCounter() - steps->startedMs > (juce::uint32) switchWaitLimitMs;
    if (target.sourceSwitchInProgress() && ! timedOut)
    {
        std::weak_ptr<bool> weak = alive;
        juce::Timer::callAfterDelay (switchPollMs, [this, weak, steps]
                                     {
                                         if (const auto owner = weak.lock(); owner != nullptr && *owner)
                                             waitForSwitch (steps);
                                     });
        return;
    }

    juce::StringArray problems;
    const auto& read = steps->read;
    // Only the switch the click started counts; a later one (the user's) wins.
    if (target.pluginRunActive())
        problems.add (runActiveText);
    else if (! target.sourceSwitchInProgress() && ! target.sourceIsHardwareMode()
             && target.sourceSwitchGeneration() == steps->switchGeneration)
        runPluginSteps (read, problems);
    else if (read.pluginIdentifier.isNotEmpty() && read.pluginIdentifier != target.loadedPluginIdentifier (0))
        problems.add (notLoadedText + read.pluginName);
    target.finishProfileApply();
    report (problems, true);
}

void AutosamplerProfileSection::waitForLoad (std::shared_ptr<PluginSteps> steps)
{
    std::weak_ptr<bool> weak = alive;
    juce::Timer::callAfterDelay (switchPollMs, [this, weak, steps]
    {
        if (const auto owner = weak.lock(); owner == nullptr || ! *owner || steps->applyGeneration != applyGeneration)
            return;
        const bool timedOut = juce::Time::getMillisecondCounter() - steps->startedMs > (juce::uint32) switchWaitLimitMs;
        if (target.pluginLoadPending() && ! timedOut)
        {
            waitForLoad (steps);
            return;
        }
        juce::StringArray problems;
        const auto& read = steps->read;
        if (target.loadedPluginIdentifier (0) == read.pluginIdentifier)
            restoreState (0, read.pluginStateBase64, read.pluginName, problems);
        else
            problems.add (notLoadedText + read.pluginName);
        target.refreshLoadButton();
        report (problems, true);
    });
}

void AutosamplerProfileSection::runPluginSteps (const AutosamplerProfileSettings& read, juce::StringArray& problems)
{
    const auto& id1 = read.pluginIdentifier;
    const auto& id2 = read.pluginIdentifierLayer2;
    if (id2.isNotEmpty() && id2 != target.loadedPluginIdentifier (1))
        target.selectPluginEntry (1, id2);

    if (id1.isNotEmpty() && id1 != target.loadedPluginIdentifier (0))
    {
        if (! target.selectPluginEntry (0, id1))
            problems.add (notFoundText + read.pluginName);
        else if (! target.sourceIsHardwareMode() && ! target.pluginLoadPending()
                 && target.loadedPluginIdentifier (0) != id1)
            problems.add (notLoadedText + read.pluginName);
    }
    // A state only ever goes into an instance of the plug-in it came from.
    if (id1.isNotEmpty() && target.loadedPluginIdentifier (0) == id1)
        restoreState (0, read.pluginStateBase64, read.pluginName, problems);
    else if (id1.isNotEmpty() && target.pluginLoadPending() && read.pluginStateBase64.has_value())
    {
        // An isolated host start ends later: its instance takes the state then.
        auto steps = std::make_shared<PluginSteps>();
        steps->read = read;
        steps->applyGeneration = applyGeneration;
        steps->startedMs = juce::Time::getMillisecondCounter();
        waitForLoad (steps);
    }
    target.refreshLoadButton();

    if (id2.isNotEmpty() && target.secondLayerReady())
    {
        if (target.loadedPluginIdentifier (1).isEmpty())
            target.loadSelectedLayer2();
        if (target.loadedPluginIdentifier (1) == id2)
            restoreState (1, read.pluginStateLayer2Base64, id2, problems);
    }
}

bool AutosamplerProfileSection::restoreState (int layer, const std::optional<juce::String>& text,
                                              const juce::String& name, juce::StringArray& problems)
{
    if (! text.has_value() || text->isEmpty())
        return false;
    const auto bytes = decodeProfileBase64 (*text);
    if (! bytes.has_value())
    {
        target.logDiagnostics (layer == 0 ? "applyProfileState: pluginStateBase64 decode failed"
                                          : "applyProfileState: pluginStateLayer2Base64 decode failed");
        problems.add (stateNotRestoredText + name);
        return false;
    }
    if (bytes->getSize() == 0)
        return false;
    if (! target.restorePluginState (layer, *bytes))
    {
        problems.add (stateNotRestoredText + name);
        return false;
    }
    return true;
}

void AutosamplerProfileSection::report (const juce::StringArray& problems, bool late)
{
    // A late finish refreshes the summary over the load's result: it is told again.
    if (problems.isEmpty() && ! late)
        return;
    // Shown after the summary refresh, which would otherwise replace it, and
    // again once the posted clicks (whose handlers refresh the summary too)
    // and the profile reader's loop-mode hand-over have run.
    const auto text = problems.joinIntoString ("  |  ");
    target.reportProblems (text);
    std::weak_ptr<bool> weak = alive;
    juce::MessageManager::callAsync ([this, weak, text, generation = applyGeneration]
                                     {
                                         if (const auto owner = weak.lock(); owner != nullptr && *owner
                                                                             && generation == applyGeneration)
                                             target.reportProblems (text);
                                     });
}
