/*
 * Turns the autosampler's settings into a profile section and back, and carries a loaded profile
 * through its plug-in steps. Reading and writing walk the settings table, while panel access goes
 * through the target. apply() sets the controls first, then selects plug-ins and restores states:
 * at once, after a posted source switch (waitForSwitch), or after a pending plug-in load
 * (waitForLoad). Those waits run as later callbacks, guarded by `alive` against a destroyed
 * section and by applyGeneration against a newer profile. The applied section is kept, so write()
 * can hand back members the table does not know.
 */
#include "autosampler/panel/AutosamplerProfileSection.h"

#include "autosampler/panel/AutosamplerSettingsTable.h"
#include "autosampler/panel/ProfileValueReader.h"

#include <juce_events/juce_events.h>

#include <limits>

namespace
{
using profile_values::clampNote;
using profile_values::readInt64;

// Compares in 64 bits before narrowing, so a huge number cannot wrap into the valid range: 200
// becomes 127, 64 stays 64, and any negative value becomes -1.
int controllerNumber (const juce::var& value)
{
    const auto n = readInt64 (value);
    return n > 127 ? 127 : (n < 0 ? -1 : (int) n);
}

// The id's 32 bits as written (a signed integer), or a positive number up to
// 2^32 - 1 as an older writer or a person may have put it.
juce::uint32 readClapParamId (const juce::var& value)
{
    // Both spellings of one id meet here: -1 and 4294967295 each give 0xFFFFFFFF. A number outside
    // both ranges, such as 4294967296, gives 0 instead of being cut to its low 32 bits.
    const auto n = readInt64 (value);
    if (n < 0)
        return n >= std::numeric_limits<juce::int32>::min() ? (juce::uint32) (juce::int32) n : 0u;
    return n <= (juce::int64) std::numeric_limits<juce::uint32>::max() ? (juce::uint32) n : 0u;
}
} // namespace

// Built once on first use and then shared. write() relies on it to tell the table's own members
// from foreign ones in a kept section, so a key missing from the table is treated as foreign.
const juce::StringArray& autosamplerProfileKeys()
{
    static const auto keys = []
    {
        juce::StringArray k;
        for (const auto& setting : autosamplerSettings())
            k.add (setting.key);
        return k;
    }();
    return keys;
}

// ---- writing --------------------------------------------------------------------------------

juce::var writeRoundRobinSlotObject (const RoundRobinSlot& slot)
{
    auto* o = new juce::DynamicObject();
    // The var takes its reference at once, so the object is released even if a later step throws,
    // and the raw pointer stays valid while `result` lives.
    juce::var result (o);
    o->setProperty ("parameterIndex", slot.parameterIndex);
    o->setProperty ("clapMapped", slot.clapMapped);
    // Written as a signed 32-bit integer, so 4294967295 is stored as -1; readClapParamId turns it
    // back.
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

// An entry without a write hook adds no member to the object.
juce::var writeAutosamplerProfileObject (const AutosamplerProfileSettings& s)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    for (const auto& setting : autosamplerSettings())
        if (setting.write)
            setting.write (setting.key, s, *o);
    return result;
}

// ---- reading --------------------------------------------------------------------------------

RoundRobinSlot readRoundRobinSlotObject (const juce::DynamicObject& object, const RoundRobinSlot& current)
{
    // The reader takes a pair of current slots; blank ones do here because the fallbacks that
    // matter are taken from `current` below.
    const std::array<RoundRobinSlot, 2> noSlots {};
    const profile_values::Reader r (object, noSlots);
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
    // The two controller numbers keep the current slot's value when their key is absent. The other
    // fields fall back to fixed defaults instead, so a slot does not mix with the parameter mapped
    // before.
    slot.hardwareMidiCc = r.has ("hardwareMidiCc") ? controllerNumber (r.get ("hardwareMidiCc")) : current.hardwareMidiCc;
    slot.pluginMidiCc = r.has ("pluginMidiCc") ? controllerNumber (r.get ("pluginMidiCc")) : current.pluginMidiCc;
    // Any value other than 2 means layer 1.
    slot.targetLayer = r.integer ("targetLayer", 1) == 2 ? 2 : 1;
    return slot;
}

// Returns nothing when the section is not an object, and apply() then changes nothing.
// `currentSlots` supplies the values to fall back on for round-robin members that a profile leaves
// out.
std::optional<AutosamplerProfileSettings> readAutosamplerProfileObject (const juce::var& section,
                                                                        const std::array<RoundRobinSlot, 2>& currentSlots)
{
    const auto* object = section.getDynamicObject();
    if (object == nullptr || section.isArray())
        return std::nullopt;
    const profile_values::Reader r (*object, currentSlots);
    AutosamplerProfileSettings s;
    // The read hooks run whether or not their key is present, so handling an absent key is up to
    // the hook.
    for (const auto& setting : autosamplerSettings())
        if (setting.read)
            setting.read (setting.key, r, s);
    return s;
}

std::optional<juce::MemoryBlock> decodeProfileBase64 (const juce::String& text)
{
    // Padding only closes the text: JUCE's decoder would take "=" inside it.
    const int firstPad = text.indexOfChar ('=');
    // Accepts one or two "=" at the very end. "QQ==" passes and decodes to one byte; "QQ=A" fails
    // because "A" follows the padding, and "Q===" fails because three characters follow from the
    // first "=".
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
    // A copy, since the settings read by apply() are gone by the time a callback runs.
    AutosamplerProfileSettings read;
    // The section's counter when the steps were set up; a different value later means another
    // profile has been applied since.
    int applyGeneration = 0;
    // The source switch's generation once the posted click has run; -1 before.
    int switchGeneration = -1;
    juce::uint32 startedMs = 0;
};

AutosamplerProfileSection::AutosamplerProfileSection (AutosamplerProfileTarget& t) : target (t) {}

// Pending callbacks hold `this` and a weak pointer to this flag. They check both the pointer and
// the value before touching the section, so one that fires after destruction does nothing.
AutosamplerProfileSection::~AutosamplerProfileSection()
{
    *alive = false;
}

// Plug-in states are saved only with the plug-in source; with the hardware source both stay unset.
juce::var AutosamplerProfileSection::write() const
{
    auto s = target.currentProfileSettings();
    // Cleared first so that a state can come only from the instances or from the kept section
    // below.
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
    // When the panel has no layer-2 plug-in to name, the one from the last applied profile is
    // written back, so loading and saving does not lose it. Its state goes along only with a
    // non-empty identifier and the plug-in source.
    if (passLayer2Through && keptObject != nullptr && s.pluginIdentifierLayer2.isEmpty())
    {
        s.pluginIdentifierLayer2 = keptObject->getProperty ("pluginIdentifierLayer2").toString();
        if (s.pluginIdentifierLayer2.isNotEmpty() && ! s.sourceIsHardwareMode
            && keptObject->hasProperty ("pluginStateLayer2Base64"))
            s.pluginStateLayer2Base64 = keptObject->getProperty ("pluginStateLayer2Base64").toString();
    }

    auto result = writeAutosamplerProfileObject (s);
    // Only unknown keys are copied: known ones have just been written from the panel and must not
    // be overwritten by older values. Cloning keeps the result from sharing nested objects with
    // `kept`.
    if (keptObject != nullptr)
        for (const auto& member : keptObject->getProperties())
            if (! autosamplerProfileKeys().contains (member.name.toString()))
                result.getDynamicObject()->setProperty (member.name, member.value.clone());
    return result;
}

// Settings are applied even during a run, but the source switch and the plug-in steps are then
// skipped and reported. Otherwise the plug-in steps run here, or are posted when the source must
// first change from hardware to plug-in.
void AutosamplerProfileSection::apply (const juce::var& section)
{
    const auto current = target.currentProfileSettings();
    std::array<RoundRobinSlot, 2> slots;
    // An unset slot counts as a blank one, so the reader has something to fall back on.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = current.roundRobinSlots[i].value_or (RoundRobinSlot {});
    const auto read = readAutosamplerProfileObject (section, slots);
    if (! read.has_value())
        return;
    // Raised before anything is applied, so waits and repeated reports of an earlier profile give
    // up. An unreadable section has returned above and leaves them running.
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

// Checks again every switchPollMs until the switch has ended or switchWaitLimitMs has passed, then
// finishes the profile exactly once.
void AutosamplerProfileSection::waitForSwitch (std::shared_ptr<PluginSteps> steps)
{
    if (steps->applyGeneration != applyGeneration)
        return; // a later profile took over
    // The first call records the generation of the posted click's switch. If it is 4 here and a
    // further switch has made it 5 by the end, the plug-in steps are dropped.
    if (steps->switchGeneration < 0)
        steps->switchGeneration = target.sourceSwitchGeneration();
    // Unsigned subtraction survives the counter's wrap: a start at 4294967290 and a present value
    // of 10 give 16 ms.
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

    // One of three outcomes: a run that has started meanwhile blocks the plug-ins, the expected
    // switch lets them load, and a switch that failed, timed out or was superseded is reported if
    // the wanted plug-in is not loaded.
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

// The counterpart of waitForSwitch for a load that ends later. It makes its first check after a
// delay, and by then the generation may have changed, so that test sits inside the callback.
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
        // The identifier decides, not the end of the wait: a load that failed or brought another
        // plug-in must not receive this state.
        if (target.loadedPluginIdentifier (0) == read.pluginIdentifier)
            restoreState (0, read.pluginStateBase64, read.pluginName, problems);
        else
            problems.add (notLoadedText + read.pluginName);
        target.refreshLoadButton();
        report (problems, true);
    });
}

// Selects layer 2 first but loads it last, because its load depends on layer 1. A plug-in that is
// already loaded is not loaded again and just receives its state. Problems are added to the
// caller's list, while a state still waiting for its load is reported later by waitForLoad.
void AutosamplerProfileSection::runPluginSteps (const AutosamplerProfileSettings& read, juce::StringArray& problems)
{
    const auto& id1 = read.pluginIdentifier;
    const auto& id2 = read.pluginIdentifierLayer2;
    if (id2.isNotEmpty() && id2 != target.loadedPluginIdentifier (1))
        target.selectPluginEntry (1, id2);

    if (id1.isNotEmpty() && id1 != target.loadedPluginIdentifier (0))
    {
        // Finding the entry does not prove the load worked, hence the second check; a load still
        // pending is not yet a failure.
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
        // Copied because `read` belongs to the caller and the wait outlives this call.
        steps->read = read;
        steps->applyGeneration = applyGeneration;
        steps->startedMs = juce::Time::getMillisecondCounter();
        waitForLoad (steps);
    }
    target.refreshLoadButton();

    if (id2.isNotEmpty() && target.secondLayerReady())
    {
        // Loads only into an empty layer 2; the comparison below then keeps the state out of a
        // different plug-in.
        if (target.loadedPluginIdentifier (1).isEmpty())
            target.loadSelectedLayer2();
        if (target.loadedPluginIdentifier (1) == id2)
            restoreState (1, read.pluginStateLayer2Base64, id2, problems);
    }
}

// True only when the instance took the state. A missing or empty text is no problem and returns
// quietly, whereas a text that cannot be decoded or a refused state is added to the problems under
// `name`.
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
    // A text that decodes to no bytes is treated like a missing state.
    if (bytes->getSize() == 0)
        return false;
    if (! target.restorePluginState (layer, *bytes))
    {
        problems.add (stateNotRestoredText + name);
        return false;
    }
    return true;
}

// Tells the target twice, now and from a posted callback. With `late` set, an empty list is
// reported too.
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
    // The generation is captured by value, so the repeat is dropped once a newer profile has been
    // applied and cannot cover that profile's own report.
    juce::MessageManager::callAsync ([this, weak, text, generation = applyGeneration]
                                     {
                                         if (const auto owner = weak.lock(); owner != nullptr && *owner
                                                                             && generation == applyGeneration)
                                             target.reportProblems (text);
                                     });
}
