/*
 * Describes each setting of a profile's "autosampler" object as one row of functions that carry
 * its value between the panel, the settings struct, the stored object and a capture run. For a
 * save, a row's save fills the struct from the panel and write puts it under the key; for a load,
 * read fills the struct and load sets the panel. For a capture, plan and start collect values from
 * the panel, and run turns these into job arguments without seeing the panel. Row order matters
 * where a read uses a field that an earlier row has filled.
 */
#include "autosampler/panel/AutosamplerSettingsTable.h"

#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/ProfileValueReader.h"

#include <type_traits>

namespace
{
using S = AutosamplerProfileSettings;
using P = AutosamplerComponent;
using Plan = CapturePlanSettings;
using Start = CaptureStartControls;
using Args = CaptureJobArguments;
using Step = ProfileLoadStep;
using profile_values::Reader;
// Most rows set their controls without notification, so no handler acts on a half-loaded profile.
// A flag that a handler would normally keep must then be set by the row itself; rows that want the
// handler use triggerClick or a synchronous notification instead.
constexpr auto quiet = juce::dontSendNotification;

// A control's value as a setting holds it, and back; members and the
// runtime's flags count as controls.
bool valueOf (const juce::Button& button) { return button.getToggleState(); }
double valueOf (const juce::Slider& slider) { return slider.getValue(); }
// JUCE gives 0 when no item is selected, so the rows that turn an id into a choice need a result
// for 0 too.
int valueOf (const juce::ComboBox& box) { return box.getSelectedId(); }
juce::String valueOf (const juce::TextEditor& field) { return field.getText(); }
// The constraint keeps this overload to plain numbers and bools, such as loopRenderMode; without
// it the template would be a better match than the base-class overloads for a derived control.
template <typename T>
    requires std::is_arithmetic_v<T>
T valueOf (const T& member) { return member; }
// An atomic is not an arithmetic type, so it needs its own overload; load() takes the value out as
// a plain T.
template <typename T>
T valueOf (const std::atomic<T>& flag) { return flag.load(); }

void setControl (juce::Button& button, bool value) { button.setToggleState (value, quiet); }
// A slider holds the number to its own range and interval, so a later save stores what the slider
// made of it, which can differ from the loaded value.
void setControl (juce::Slider& slider, double value) { slider.setValue (value, quiet); }
// An id without an item leaves the box showing nothing, and valueOf then gives 0.
void setControl (juce::ComboBox& box, int value) { box.setSelectedId (value, quiet); }
void setControl (juce::TextEditor& field, const juce::String& text) { field.setText (text, false); }
// T is deduced from both parameters, so a member and its setting must have the same type; an int
// setting for a bool member does not compile. The atomic overload below is as strict.
template <typename T>
    requires std::is_arithmetic_v<T>
void setControl (T& member, T value) { member = value; }
template <typename T>
void setControl (std::atomic<T>& flag, T value) { flag = value; }

// The pointer to member says which field of the settings to write. The key arrives with the call,
// so a row names its key once and the same key serves for writing and reading.
template <typename T>
auto writes (T S::* field)
{
    return [field] (const char* key, const S& s, juce::DynamicObject& o) { o.setProperty (key, s.*field); };
}

// An optional setting's key is written only with a value.
template <typename T>
auto writesPresent (std::optional<T> S::* field)
{
    return [field] (const char* key, const S& s, juce::DynamicObject& o)
    {
        if ((s.*field).has_value())
            o.setProperty (key, *(s.*field));
    };
}

// std::type_identity_t keeps the default out of the deduction: T comes from the field alone, and
// the default is converted to it. That is why a string literal or {} can be given for a
// juce::String field.
template <typename T>
auto reads (T S::* field, std::type_identity_t<T> missing)
{
    return [field, missing] (const char* key, const Reader& r, S& s)
    {
        // Only the branch for the field's type is compiled. What is not bool, int or double is
        // read as text, so a field of a new kind needs a branch here or a read function of its
        // own.
        if constexpr (std::is_same_v<T, bool>)
            s.*field = r.flag (key, missing);
        else if constexpr (std::is_same_v<T, int>)
            s.*field = r.integer (key, missing);
        else if constexpr (std::is_same_v<T, double>)
            s.*field = r.number (key, missing);
        else
            s.*field = r.text (key, missing);
    };
}

// A fresh row has only its key and load step. Each function left unset means that the setting
// takes no part in that direction; filterVst2, for one, has neither read nor load.
AutosamplerSetting row (const char* key, Step step)
{
    AutosamplerSetting r;
    r.key = key;
    r.loadStep = step;
    return r;
}

// A setting stored as its control holds it (an integer from a slider
// truncated toward zero), read back with `missing` for an absent key, and
// read by the plan from the same control when `planField` is given.
template <typename T, typename Get, typename PlanField = std::nullptr_t>
AutosamplerSetting control (const char* key, Step step, T S::* field, std::type_identity_t<T> missing, Get get,
                            PlanField planField = nullptr)
{
    // The getter is a generic lambda returning a reference. Called with the const panel of save
    // and plan it gives a const control, called with the panel of a load it gives the one to set,
    // so one getter serves both ways.
    auto r = row (key, step);
    r.write = writes (field);
    r.read = reads (field, missing);
    // The cast fits the control's value to the setting's type: a slider at 109.6 is stored as 109
    // in an int setting.
    r.save = [field, get] (const P& p, S& s) { s.*field = (T) valueOf (get (p)); };
    r.load = [field, get] (P& p, const S& s) { setControl (get (p), s.*field); };
    // Without a plan field the row gets no plan function. With one, the plan takes the control's
    // value directly, without the cast a save makes, so a plan field of type double keeps a
    // slider's fraction.
    if constexpr (! std::is_same_v<PlanField, std::nullptr_t>)
        r.plan = [get, planField] (const P& p, Plan& plan) { plan.*planField = valueOf (get (p)); };
    return r;
}

// A setting a profile may leave out: its control keeps its value then.
template <typename T, typename Get, typename Read, typename PlanField = std::nullptr_t>
AutosamplerSetting optionalControl (const char* key, Step step, std::optional<T> S::* field, Read readValue, Get get,
                                    PlanField planField = nullptr)
{
    // Differs from control() in what a missing key does: there is no default to fall back on, the
    // setting stays empty, and the load leaves the control alone.
    auto r = row (key, step);
    r.write = writesPresent (field);
    r.read = [field, readValue] (const char* k, const Reader& reader, S& s) { s.*field = reader.template optional<T> (k, readValue); };
    // A save fills the optional in every case, so a profile saved from the panel carries the key;
    // it is a read that can leave the setting empty.
    r.save = [field, get] (const P& p, S& s) { s.*field = (T) valueOf (get (p)); };
    r.load = [field, get] (P& p, const S& s)
    {
        if ((s.*field).has_value())
            setControl (get (p), (T) *(s.*field));
    };
    if constexpr (! std::is_same_v<PlanField, std::nullptr_t>)
        r.plan = [get, planField] (const P& p, Plan& plan) { plan.*planField = valueOf (get (p)); };
    return r;
}

// A setting the profile carries but no control of the load sets.
template <typename T>
AutosamplerSetting stored (const char* key, T S::* field, std::type_identity_t<T> missing)
{
    // Sets write and read only. The rows built on it add their own save, and they have no load
    // because the profile section's plug-in steps choose and load the instruments.
    auto r = row (key, Step::none);
    r.write = writes (field);
    r.read = reads (field, missing);
    return r;
}

// Adds a step to a setting's load, after the control is set.
AutosamplerSetting thenLoad (AutosamplerSetting r, std::function<void (P&, const S&)> more)
{
    // The present load is copied into the new function before it is replaced. It is called without
    // a check, so a row must already have a load when it comes here, and assigning load afterwards
    // drops both steps.
    r.load = [first = r.load, more] (P& p, const S& s)
    {
        first (p, s);
        more (p, s);
    };
    return r;
}

// Replaces the row's run and leaves the rest. A run function is given the plan and the start
// controls but not the panel, so a value it needs must have been collected by a plan or start
// function before.
AutosamplerSetting withRun (AutosamplerSetting r, std::function<void (const Plan&, const Start&, Args&)> run)
{
    r.run = std::move (run);
    return r;
}

void refreshLayer2Availability (P& p)
{
    // The second layer's wiring fills this callback; the check lets a load pass while it is still
    // empty.
    if (p.loader.updateLayer2Availability)
        p.loader.updateLayer2Availability();
}

const auto jsonBool = [] (const juce::var& v) { return jsonValueToBool (v); };
// Sets no limits of its own, unlike the fade conversion in splitTailFade. The level, pan and
// sustain rows that use it leave limiting to the range of their slider.
const auto jsonNumber = [] (const juce::var& v) { return jsonValueToDouble (v); };

// The split rows' controls of layer 1 and 2.
template <size_t layer>
auto& splitSustain (auto& p) { return p.splitRows.rows[layer].sustain; }
// The template argument counts from zero: 0 is the layer the keys call L1, 1 is L2.
template <size_t layer>
auto& splitFade (auto& p) { return p.splitRows.rows[layer].fade; }
template <size_t layer>
auto& splitMono (auto& p) { return p.splitRows.rows[layer].mono; }
template <size_t layer>
auto& splitLoop (auto& p) { return p.splitRows.rows[layer].loop; }

template <size_t layer>
AutosamplerSetting splitLoopMode (const char* key, std::optional<bool> S::* field, bool Plan::* planField)
{
    auto r = optionalControl (key, Step::split, field, jsonBool, [] (auto& p) -> auto& { return splitLoop<layer> (p); }, planField);
    // The mode is shown by two buttons, and the load from optionalControl would set only the
    // first. This one sets both to opposite states: a stored false turns loop off and oneShot on.
    // An empty setting changes neither.
    r.load = [field] (P& p, const S& s)
    {
        if (const auto loop = s.*field; loop.has_value())
        {
            p.splitRows.rows[layer].loop.setToggleState (*loop, quiet);
            p.splitRows.rows[layer].oneShot.setToggleState (! *loop, quiet);
        }
    };
    // The conditional yields the field itself, not a copy, so the assignment goes to L1 for layer
    // 0 and to L2 for layer 1.
    r.run = [planField] (const Plan& s, const Start&, Args& a) { (layer == 0 ? a.splitLoopModeL1 : a.splitLoopModeL2) = s.*planField; };
    return r;
}

template <size_t layer>
AutosamplerSetting splitTailFade (const char* key, std::optional<double> S::* field)
{
    // Limits the fade on reading: 0 becomes 0.05 seconds and 25 becomes 10, while 1.5 stays.
    const auto fade = [] (const juce::var& v) { return juce::jlimit (0.05, 10.0, jsonValueToDouble (v)); };
    auto r = optionalControl (key, Step::split, field, fade, [] (auto& p) -> auto& { return splitFade<layer> (p); });
    // This fade has no plan field. It goes from the slider into the start controls and from there
    // into the job arguments, so start and run must both be present for it to reach a capture.
    r.start = [] (const P& p, CaptureStartControls& c)
    { (layer == 0 ? c.splitFadeSecondsL1 : c.splitFadeSecondsL2) = p.splitRows.rows[layer].fade.getValue(); };
    r.run = [] (const Plan&, const Start& c, Args& a)
    { (layer == 0 ? a.splitFadeSecondsL1 : a.splitFadeSecondsL2) = layer == 0 ? c.splitFadeSecondsL1 : c.splitFadeSecondsL2; };
    return r;
}

AutosamplerSetting pluginState (const char* key, std::optional<juce::String> S::* field)
{
    auto r = row (key, Step::none);
    // Never an empty state text.
    r.write = [field] (const char* k, const S& s, juce::DynamicObject& o)
    {
        // A missing state and an empty one both leave the key out, so a reader can take the key's
        // presence to mean that there is state text to restore.
        if ((s.*field).has_value() && (s.*field)->isNotEmpty())
            o.setProperty (k, *(s.*field));
    };
    // The text is taken over undecoded; this row does not check that it is Base64.
    r.read = [field] (const char* k, const Reader& reader, S& s)
    { s.*field = reader.optional<juce::String> (k, [] (const juce::var& v) { return v.toString(); }); };
    return r;
}

AutosamplerSetting roundRobinSlotsSetting()
{
    auto r = row ("roundRobinSlots", Step::roundRobin);
    r.write = [] (const char* key, const S& s, juce::DynamicObject& o)
    {
        juce::Array<juce::var> slots;
        // An empty slot is written as a default one. The array thus has an entry for each slot,
        // and the second slot never moves into the first one's place.
        for (const auto& slot : s.roundRobinSlots)
            slots.add (writeRoundRobinSlotObject (slot.value_or (RoundRobinSlot {})));
        o.setProperty (key, slots);
    };
    r.read = [] (const char* key, const Reader& reader, S& s)
    {
        // A missing key or a value that is no array leaves both slots empty, and the load then
        // keeps the panel's slots. Elements after the second are ignored, and an element that is
        // no object leaves just its own slot empty.
        if (const auto slots = reader.get (key); slots.isArray())
            for (int i = 0; i < juce::jmin (2, slots.size()); ++i)
                if (const auto* slot = slots[i].getDynamicObject(); slot != nullptr && ! slots[i].isArray())
                    s.roundRobinSlots[(size_t) i] = readRoundRobinSlotObject (*slot, reader.currentSlots[(size_t) i]);
    };
    r.save = [] (const P& p, S& s)
    {
        for (size_t i = 0; i < s.roundRobinSlots.size(); ++i)
            s.roundRobinSlots[i] = p.loader.roundRobinSlots[i];
    };
    r.load = [] (P& p, const S& s)
    {
        // Taken from the runtime and not from the loaded settings: a source switch is posted as a
        // click and may still be to come, so the controls are filled for the source in force now.
        const bool hardwareSource = p.runtime.sourceIsHardwareMode.load();
        for (size_t i = 0; i < s.roundRobinSlots.size(); ++i)
        {
            if (! s.roundRobinSlots[i].has_value())
                continue;
            const auto& slot = *s.roundRobinSlots[i];
            // The loader holds the slot itself, which save and plan read; the controls below only
            // show it. It is stored before they are updated.
            p.loader.roundRobinSlots[i] = slot;
            auto& c = p.roundRobin.slotControls[i];
            p.roundRobinPopups.updateRoundRobinSlotLayerLabel ((int) i);
            // For a plug-in source a controller number goes before the parameter name:
            // pluginMidiCc 74 shows "(CC 74)", and 0 counts as a controller too. With -1, or for a
            // hardware source, the parameter name is shown, or "(none)" when it is empty.
            c.parameterLabel.setText (! hardwareSource && slot.pluginMidiCc >= 0
                                          ? "(CC " + juce::String (slot.pluginMidiCc) + ")"
                                          : (slot.parameterName.isNotEmpty() ? slot.parameterName : juce::String ("(none)")),
                                      quiet);
            const int controller = hardwareSource ? slot.hardwareMidiCc : slot.pluginMidiCc;
            // A negative number stands for no controller and empties the field, while controller 0
            // is shown as "0".
            c.controllerField.setText (controller >= 0 ? juce::String (controller) : juce::String(), false);
            c.fromSlider.setValue (slot.midiFrom, quiet);
            c.toSlider.setValue (slot.midiTo, quiet);
            // The box is set for 2 to 10 steps. With another number it keeps its selection, and
            // the loader's slot still holds the loaded number.
            if (slot.steps >= 2 && slot.steps <= 10)
                c.stepsBox.setSelectedId (slot.steps, quiet);
        }
    };
    r.plan = [] (const P& p, Plan& plan) { plan.roundRobinSlots = p.loader.roundRobinSlots; };
    return r;
}

std::vector<AutosamplerSetting> makeSettings()
{
    // Two pairs of rows must keep their order, because the later read uses the earlier one's
    // field: rangeStart before rangeEnd, and pluginIdentifier before pluginName.
    std::vector<AutosamplerSetting> t;

    // ---- source, workflow and the capture plan ----
    auto source = control ("sourceIsHardwareMode", Step::none, &S::sourceIsHardwareMode, false,
                           [] (auto& p) -> auto& { return p.runtime.sourceIsHardwareMode; }, &Plan::sourceIsHardwareMode);
    source.load = nullptr; // the load posts the source button's click
    source.run = [] (const Plan& s, const Start&, Args& a) { a.sourceIsHardware = s.sourceIsHardwareMode; };
    t.push_back (source);
    auto easy = control ("easyWorkflowMode", Step::capture, &S::easyWorkflowMode, true,
                         [] (auto& p) -> auto& { return p.runtime.easyWorkflowMode; }, &Plan::easyWorkflowMode);
    easy.load = [] (P& p, const S& s) { p.setEasyWorkflowMode (s.easyWorkflowMode); };
    t.push_back (easy);

    // The profile truncates the slider's ends; the plan rounds them when it reads them.
    auto rangeStart = row ("rangeStart", Step::capture);
    rangeStart.write = writes (&S::rangeStart);
    rangeStart.read = [] (const char* key, const Reader& r, S& s)
    { s.rangeStart = r.has (key) ? profile_values::clampNote (r.get (key)) : 36; };
    // A handle at 47.8 is stored as 47, while the plan receives 47.8 and makes 48 of it.
    rangeStart.save = [] (const P& p, S& s) { s.rangeStart = (int) p.plan.rangeSlider.getMinValue(); };
    // The slider takes both ends at once.
    rangeStart.load = [] (P& p, const S& s)
    {
        // Sets the upper end as well, which is why rangeEnd has no load and the step none. It
        // relies on rangeEnd not lying below rangeStart, which the read of rangeEnd has seen to.
        p.plan.rangeSlider.setMinAndMaxValues (s.rangeStart, s.rangeEnd, quiet);
        // Custom Notes turned off later goes back to the stored range.
        p.noteRange.rangeStartNote = s.rangeStart;
        p.noteRange.rangeEndNote = s.rangeEnd;
    };
    rangeStart.plan = [] (const P& p, Plan& plan) { plan.rangeStart = p.plan.rangeSlider.getMinValue(); };
    t.push_back (rangeStart);
    auto rangeEnd = row ("rangeEnd", Step::none);
    rangeEnd.write = writes (&S::rangeEnd);
    rangeEnd.read = [] (const char* key, const Reader& r, S& s)
    {
        // Uses the rangeStart just read. Start 60 with end 40 gives 61, and start 100 with no end
        // key gives 101, since the default 96 lies below it. Start 127 with end 90 gives 127,
        // there being no higher note. Start 60 with end 60 stays as it is.
        s.rangeEnd = r.has (key) ? profile_values::clampNote (r.get (key)) : 96;
        // A single note (end = start) is a range the panel makes itself.
        if (s.rangeEnd < s.rangeStart)
            s.rangeEnd = s.rangeStart == 127 ? 127 : s.rangeStart + 1;
    };
    rangeEnd.save = [] (const P& p, S& s) { s.rangeEnd = (int) p.plan.rangeSlider.getMaxValue(); };
    rangeEnd.plan = [] (const P& p, Plan& plan) { plan.rangeEnd = p.plan.rangeSlider.getMaxValue(); };
    t.push_back (rangeEnd);

    t.push_back (control ("noteStep", Step::capture, &S::noteStep, 6, [] (auto& p) -> auto& { return p.plan.noteStepBox; },
                          &Plan::noteStep));
    // The member is what save and plan read; the button only shows it. Both must be set, or the
    // button would show the other state after a load.
    t.push_back (thenLoad (control ("customNoteSelectionActive", Step::capture, &S::customNoteSelectionActive, false,
                                    [] (auto& p) -> auto& { return p.plan.customNoteSelectionActive; },
                                    &Plan::customNoteSelectionActive),
                           [] (P& p, const S& s) { p.plan.customNotesButton.setToggleState (s.customNoteSelectionActive, quiet); }));

    auto customNotes = row ("customSelectedMidiNotes", Step::capture);
    customNotes.write = [] (const char* key, const S& s, juce::DynamicObject& o)
    {
        juce::Array<juce::var> notes;
        for (int note : s.customSelectedMidiNotes)
            notes.add (note);
        o.setProperty (key, notes);
    };
    customNotes.read = [] (const char* key, const Reader& r, S& s)
    {
        if (const auto notes = r.get (key); notes.isArray())
        {
            // Notes out of range are dropped, not limited, and duplicates are taken once: [64, 60,
            // 60, 200] gives 60 and 64. The sort at the end makes the list ascending whatever
            // order the profile had.
            for (const auto& element : *notes.getArray())
            {
                // Compared as a 64-bit number before it is narrowed, so 4294967356 is dropped,
                // where the cast alone would turn it into 60.
                const auto note = profile_values::readInt64 (element);
                if (note >= 0 && note <= 127)
                    s.customSelectedMidiNotes.addIfNotAlreadyThere ((int) note);
            }
            s.customSelectedMidiNotes.sort();
        }
    };
    customNotes.save = [] (const P& p, S& s) { s.customSelectedMidiNotes = p.plan.customSelectedMidiNotes; };
    customNotes.load = [] (P& p, const S& s) { p.plan.customSelectedMidiNotes = s.customSelectedMidiNotes; };
    customNotes.plan = [] (const P& p, Plan& plan) { plan.customSelectedMidiNotes = p.plan.customSelectedMidiNotes; };
    t.push_back (customNotes);

    // Every id but "C4 = 60" (2) is C3 = 60.
    auto middleC = row ("middleCIs3", Step::capture);
    middleC.write = writes (&S::middleCIs3);
    middleC.read = reads (&S::middleCIs3, true);
    middleC.save = [] (const P& p, S& s) { s.middleCIs3 = p.plan.middleCBox.getSelectedId() != 2; };
    // Posted every time.
    middleC.load = [] (P& p, const S& s) { (s.middleCIs3 ? p.plan.c3Button : p.plan.c4Button).triggerClick(); };
    // Reads the box by the same test as the save. The load's triggerClick only posts its click, so
    // a plan taken before that message is handled still sees the box as it was.
    middleC.plan = [] (const P& p, Plan& plan) { plan.middleCIs3 = p.plan.middleCBox.getSelectedId() != 2; };
    middleC.run = [] (const Plan& s, const Start&, Args& a) { a.middleCIsC3 = s.middleCIs3; };
    t.push_back (middleC);

    t.push_back (withRun (control ("sustainSeconds", Step::capture, &S::sustainSeconds, 4.0,
                          [] (auto& p) -> auto& { return p.options.sustainSlider; }, &Plan::sustainSeconds),
                          [] (const Plan& s, const Start&, Args& a) { a.sustainSeconds = s.sustainSeconds; }));
    // The plan carries the toggle as it stands, and only run combines it with Easy mode. The
    // user's choice of layers thus outlasts a stay in Easy mode.
    auto velocityLayers = control ("velocityLayersEnabled", Step::capture, &S::velocityLayersEnabled, false,
                                   [] (auto& p) -> auto& { return p.plan.velocityLayersToggle; }, &Plan::velocityLayersEnabled);
    // Its own click handling runs when the state changes.
    velocityLayers.load = [] (P& p, const S& s)
    { p.plan.velocityLayersToggle.setToggleState (s.velocityLayersEnabled, juce::sendNotificationSync); };
    // Easy mode captures one velocity.
    velocityLayers.run = [] (const Plan& s, const Start&, Args& a) { a.velocityLayersEnabled = s.velocityLayersEnabled && ! s.easyWorkflowMode; };
    t.push_back (velocityLayers);
    t.push_back (control ("singleVelocity", Step::capture, &S::singleVelocity, 110,
                          [] (auto& p) -> auto& { return p.plan.singleVelocitySlider; }, &Plan::singleVelocity));
    // Kept as the text of the field, without parsing or limits on reading; the numbers are made
    // from it where the velocities are needed.
    t.push_back (control ("velocityLayerValues", Step::capture, &S::velocityLayerValues, "30,60,90,110",
                          [] (auto& p) -> auto& { return p.plan.velocityLayerValues; }, &Plan::velocityLayerValues));

    // ---- tail, offline MIDI, mono, loop ----
    auto tail = control ("tailFast", Step::capture, &S::tailFast, true, [] (auto& p) -> auto& { return p.options.shortTailButton; },
                         &Plan::tailFast);
    tail.load = [] (P& p, const S& s)
    {
        // The setting is the state of shortTailButton alone, so false stands for trueZeroButton,
        // and that is the button to click.
        auto& button = s.tailFast ? p.options.shortTailButton : p.options.trueZeroButton;
        // A button that is already on is not clicked, so loading the mode the panel has posts
        // nothing.
        if (! button.getToggleState())
            button.triggerClick();
    };
    tail.run = [] (const Plan& s, const Start&, Args& a) { a.shortTailMode = s.tailFast; };
    t.push_back (tail);
    t.push_back (withRun (control ("shortTailFadeSeconds", Step::capture, &S::shortTailFadeSeconds, 1.0,
                          [] (auto& p) -> auto& { return p.options.releaseFadeSlider; }, &Plan::shortTailFadeSeconds),
                          [] (const Plan& s, const Start&, Args& a) { a.shortTailFadeSeconds = s.shortTailFadeSeconds; }));
    t.push_back (control ("offlineMidiLegacy095ListOnly", Step::capture, &S::offlineMidiLegacy095ListOnly, false,
                          [] (auto& p) -> auto& { return p.options.legacyMidiToggle; }, &Plan::offlineMidiLegacy095ListOnly));
    t.push_back (withRun (control ("offlineSamplePlayerThrottle", Step::capture, &S::offlineSamplePlayerThrottle, false,
                          [] (auto& p) -> auto& { return p.options.extendedGapToggle; }, &Plan::offlineSamplePlayerThrottle),
                          [] (const Plan& s, const Start&, Args& a) { a.extendedGap = s.offlineSamplePlayerThrottle; }));
    // Mono capture of this kind is for a plug-in source without a keyboard split. With a split in
    // force, the two split mono rows decide for their layers instead, and for a hardware source
    // the toggle has no effect on the run. The load also sets the runtime's flag, since the toggle
    // is set quietly.
    t.push_back (withRun (thenLoad (control ("pluginOfflineMono", Step::capture, &S::pluginOfflineMono, false,
                                    [] (auto& p) -> auto& { return p.options.monoToggle; }, &Plan::pluginOfflineMono),
                           [] (P& p, const S& s) { p.runtime.pluginOfflineMono = s.pluginOfflineMono; }),
                          [] (const Plan& s, const Start&, Args& a)
                          { a.monoCapture = s.pluginOfflineMono && ! s.sourceIsHardwareMode && ! isKeyboardSplitInForce (s); }));
    auto loopMode = control ("loopRenderMode", Step::capture, &S::loopRenderMode, true,
                             [] (auto& p) -> auto& { return p.loopRenderMode; }, &Plan::loopRenderMode);
    loopMode.load = [] (P& p, const S& s)
    {
        p.setCaptureLoopMode (s.loopRenderMode);
        p.repaint();
    };
    loopMode.run = [] (const Plan& s, const Start&, Args& a) { a.loopMode = s.loopRenderMode; };
    t.push_back (loopMode);

    // The profile and a run take the algorithm's name, the plan (and its
    // summary) the selector's text.
    auto algorithm = row ("loopFindAlgorithm", Step::capture);
    algorithm.write = [] (const char* key, const S& s, juce::DynamicObject& o)
    { o.setProperty (key, profile_values::canonicalAlgorithmName (s.loopFindAlgorithm)); };
    // The name goes through canonicalAlgorithmName on reading as it does on writing, so the
    // settings and the object hold the same form of it. A missing key gives "helix".
    algorithm.read = [] (const char* key, const Reader& r, S& s)
    { s.loopFindAlgorithm = profile_values::canonicalAlgorithmName (r.text (key, "helix")); };
    algorithm.save = [] (const P& p, S& s) { s.loopFindAlgorithm = loopAlgorithmChoiceName (p.options.loopAlgorithmChoiceId()); };
    algorithm.load = [] (P& p, const S& s) { p.setLoopFindAlgorithmFromName (s.loopFindAlgorithm); };
    algorithm.plan = [] (const P& p, Plan& plan) { plan.loopFindAlgorithmText = p.options.loopAlgorithmBox.getText(); };
    // A run gets its algorithm from the selector's id and not from the text the plan carries, so a
    // change of the displayed wording does not change which algorithm is run.
    algorithm.start = [] (const P& p, CaptureStartControls& c) { c.loopAlgorithmId = p.options.loopAlgorithmChoiceId(); };
    algorithm.run = [] (const Plan&, const Start& c, Args& a) { a.loopAlgorithm = loopAlgorithmChoiceName (c.loopAlgorithmId); };
    t.push_back (algorithm);
    auto helix = row ("helixBlendPreset", Step::capture);
    helix.write = writes (&S::helixBlendPreset);
    // Limited to the presets 1 to 4: 0 becomes 1, 9 becomes 4, and a missing key gives 3.
    helix.read = [] (const char* key, const Reader& r, S& s) { s.helixBlendPreset = juce::jlimit (1, 4, r.integer (key, 3)); };
    helix.save = [] (const P& p, S& s) { s.helixBlendPreset = p.helixBlendPreset; };
    helix.load = [] (P& p, const S& s) { p.setHelixBlendPreset (s.helixBlendPreset); };
    t.push_back (helix);

    // ---- hardware; the flags monitoring and capture read follow the toggles ----
    t.push_back (thenLoad (control ("midiChannel", Step::hardware, &S::midiChannel, 1,
                                    [] (auto& p) -> auto& { return p.hardware.midiChannelBox; }),
                           [] (P& p, const S&) { p.notePreviews.midiChannelItemId = p.hardware.midiChannelBox.getSelectedId(); }));
    // Setting the toggle quietly runs no click handler, so the runtime's flag is set beside it;
    // otherwise monitoring would go on with the earlier state.
    t.push_back (thenLoad (control ("monitorEnabled", Step::hardware, &S::monitorEnabled, true,
                                    [] (auto& p) -> auto& { return p.hardware.monitorToggle; }),
                           [] (P& p, const S& s) { p.runtime.monitorEnabled = s.monitorEnabled; }));
    // The flag is taken back from the toggle just set, so the two agree after the load.
    t.push_back (thenLoad (control ("hardwareMonoInput", Step::hardware, &S::hardwareMonoInput, false,
                                    [] (auto& p) -> auto& { return p.hardware.monoInputToggle; }),
                           [] (P& p, const S&) { p.runtime.hardwareMonoInput = p.hardware.monoInputToggle.getToggleState(); }));

    // ---- plug-ins, second layer, effect routes ----
    auto identifier = stored ("pluginIdentifier", &S::pluginIdentifier, {});
    identifier.save = [] (const P& p, S& s) { s.pluginIdentifier = p.runtime.loadedPluginIdentifier; };
    t.push_back (identifier);
    auto name = stored ("pluginName", &S::pluginName, {});
    // A profile without a name falls back on the identifier, which the row before has already
    // read. Moved ahead of that row, it would fall back on an empty text.
    name.read = [] (const char* key, const Reader& r, S& s) { s.pluginName = r.text (key, s.pluginIdentifier); };
    name.save = [] (const P& p, S& s) { s.pluginName = p.loader.loadedPluginName; };
    t.push_back (name);
    auto secondLayer = optionalControl ("pluginInstrumentLayerEnabled", Step::layers, &S::pluginInstrumentLayerEnabled, jsonBool,
                                        [] (auto& p) -> auto& { return p.pluginLayers.secondLayerToggle; });
    secondLayer.load = [] (P& p, const S& s)
    {
        if (s.pluginInstrumentLayerEnabled.has_value())
        {
            // Toggle, runtime flag and availability change together, because the quiet toggle does
            // not run the handler that would keep the flag. The refresh comes last, so it works
            // from the new choice.
            p.pluginLayers.secondLayerToggle.setToggleState (*s.pluginInstrumentLayerEnabled, quiet);
            p.runtime.pluginInstrumentLayerEnabled = *s.pluginInstrumentLayerEnabled;
            refreshLayer2Availability (p);
        }
    };
    // The plan reads the flag the toggle's click keeps.
    secondLayer.plan = [] (const P& p, Plan& plan) { plan.pluginInstrumentLayerEnabled = p.runtime.pluginInstrumentLayerEnabled.load(); };
    t.push_back (secondLayer);
    auto identifier2 = stored ("pluginIdentifierLayer2", &S::pluginIdentifierLayer2, {});
    // Here 1 means the second layer. The identifier is empty while no layer-2 instance is loaded,
    // whatever its chooser shows.
    identifier2.save = [] (const P& p, S& s) { s.pluginIdentifierLayer2 = loadedInstrumentIdentifier (p, 1); };
    t.push_back (identifier2);
    t.push_back (optionalControl ("pluginLayer1Mix", Step::layers, &S::pluginLayer1Mix, jsonNumber,
                                  [] (auto& p) -> auto& { return p.pluginLayers.layer1LevelSlider; }));
    t.push_back (optionalControl ("pluginLayer2Mix", Step::layers, &S::pluginLayer2Mix, jsonNumber,
                                  [] (auto& p) -> auto& { return p.pluginLayers.layer2LevelSlider; }));
    t.push_back (optionalControl ("pluginLayer1Pan", Step::layers, &S::pluginLayer1Pan, jsonNumber,
                                  [] (auto& p) -> auto& { return p.pluginLayers.layer1PanSlider; }));
    t.push_back (optionalControl ("pluginLayer2Pan", Step::layers, &S::pluginLayer2Pan, jsonNumber,
                                  [] (auto& p) -> auto& { return p.pluginLayers.layer2PanSlider; }));

    auto routes = row ("fxSlotLayerRoutes", Step::layers);
    routes.write = [] (const char* key, const S& s, juce::DynamicObject& o)
    {
        juce::Array<juce::var> values;
        // An empty route is written as 0, layer 1, so the array keeps its four places and each
        // entry belongs to its slot.
        for (const auto& route : s.fxSlotLayerRoutes)
            values.add (route.value_or (0));
        o.setProperty (key, values);
    };
    routes.read = [] (const char* key, const Reader& r, S& s)
    {
        // Each element is limited to 0 to 2, and a short array fills only the first slots: [2, 7]
        // gives slots 1 and 2 the route 2 and leaves 3 and 4 empty, so the load does not touch
        // those.
        if (const auto values = r.get (key); values.isArray())
            for (int i = 0; i < juce::jmin (4, values.size()); ++i)
                s.fxSlotLayerRoutes[(size_t) i] = juce::jlimit (0, 2, profile_values::readInt (values[i]));
    };
    routes.save = [] (const P& p, S& s)
    {
        for (size_t i = 0; i < s.fxSlotLayerRoutes.size(); ++i)
            s.fxSlotLayerRoutes[i] = p.runtime.fxSlotLayerRoutes[i].load();
    };
    routes.load = [] (P& p, const S& s)
    {
        for (size_t i = 0; i < s.fxSlotLayerRoutes.size(); ++i)
            if (s.fxSlotLayerRoutes[i].has_value())
                p.runtime.fxSlotLayerRoutes[i] = *s.fxSlotLayerRoutes[i];
    };
    t.push_back (routes);

    // ---- keyboard split ----
    t.push_back (optionalControl ("dualLayerPlayMode", Step::split, &S::dualLayerPlayMode, profile_values::readOneOrZero,
                                  [] (auto& p) -> auto& { return p.runtime.dualLayerPlayMode; }, &Plan::dualLayerPlayMode));
    // The read limits the split note to the MIDI range. The control here is a flag of the runtime
    // and not a widget, and the plan reads that same flag.
    t.push_back (withRun (optionalControl ("dualLayerSplitMidi", Step::split, &S::dualLayerSplitMidi, profile_values::clampNote,
                                  [] (auto& p) -> auto& { return p.runtime.dualLayerSplitMidi; }, &Plan::dualLayerSplitMidi),
                          [] (const Plan& s, const Start&, Args& a) { a.splitNote = s.dualLayerSplitMidi; }));
    t.push_back (withRun (optionalControl ("dualLayerSplitSustainSecL1", Step::split, &S::dualLayerSplitSustainSecL1, jsonNumber,
                                  [] (auto& p) -> auto& { return splitSustain<0> (p); }, &Plan::dualLayerSplitSustainSecL1),
                          [] (const Plan& s, const Start&, Args& a) { a.splitSustainSecondsL1 = s.dualLayerSplitSustainSecL1; }));
    t.push_back (withRun (optionalControl ("dualLayerSplitSustainSecL2", Step::split, &S::dualLayerSplitSustainSecL2, jsonNumber,
                                  [] (auto& p) -> auto& { return splitSustain<1> (p); }, &Plan::dualLayerSplitSustainSecL2),
                          [] (const Plan& s, const Start&, Args& a) { a.splitSustainSecondsL2 = s.dualLayerSplitSustainSecL2; }));
    t.push_back (splitLoopMode<0> ("dualLayerSplitLoopModeL1", &S::dualLayerSplitLoopModeL1, &Plan::dualLayerSplitLoopModeL1));
    t.push_back (splitLoopMode<1> ("dualLayerSplitLoopModeL2", &S::dualLayerSplitLoopModeL2, &Plan::dualLayerSplitLoopModeL2));
    t.push_back (splitTailFade<0> ("dualLayerSplitTailFadeSecL1", &S::dualLayerSplitTailFadeSecL1));
    t.push_back (splitTailFade<1> ("dualLayerSplitTailFadeSecL2", &S::dualLayerSplitTailFadeSecL2));
    // "Last L1 note": always written on; on load the key's presence alone turns it on.
    auto boundary = row ("dualLayerSplitBoundarySampleL1", Step::split);
    boundary.write = [] (const char* key, const S&, juce::DynamicObject& o) { o.setProperty (key, true); };
    boundary.read = [] (const char* key, const Reader& r, S& s) { s.dualLayerSplitBoundarySampleL1 = r.has (key); };
    boundary.save = [] (const P&, S& s) { s.dualLayerSplitBoundarySampleL1 = true; };
    boundary.load = [] (P& p, const S& s)
    {
        // A missing key leaves the toggle as it is, so this load can turn it on but never off.
        if (s.dualLayerSplitBoundarySampleL1)
            p.splitRows.lastL1NoteToggle.setToggleState (true, quiet);
    };
    t.push_back (boundary);
    // The layer's mono choice counts only while the keyboard split is in force; otherwise the
    // argument is false even with the toggle on, and pluginOfflineMono decides.
    t.push_back (withRun (optionalControl ("dualLayerSplitMonoL1", Step::split, &S::dualLayerSplitMonoL1, jsonBool,
                                  [] (auto& p) -> auto& { return splitMono<0> (p); }, &Plan::dualLayerSplitMonoL1),
                          [] (const Plan& s, const Start&, Args& a) { a.splitMonoL1 = isKeyboardSplitInForce (s) && s.dualLayerSplitMonoL1; }));
    t.push_back (withRun (optionalControl ("dualLayerSplitMonoL2", Step::split, &S::dualLayerSplitMonoL2, jsonBool,
                                  [] (auto& p) -> auto& { return splitMono<1> (p); }, &Plan::dualLayerSplitMonoL2),
                          [] (const Plan& s, const Start&, Args& a) { a.splitMonoL2 = isKeyboardSplitInForce (s) && s.dualLayerSplitMonoL2; }));

    // The section adds the states it fetches under the plug-in lock.
    t.push_back (pluginState ("pluginStateBase64", &S::pluginStateBase64));
    t.push_back (pluginState ("pluginStateLayer2Base64", &S::pluginStateLayer2Base64));

    // ---- naming and the Easy range ----
    auto baseName = control ("namingBase", Step::naming, &S::namingBase, {}, [] (auto& p) -> auto& { return p.plan.baseNameField; });
    baseName.start = [] (const P& p, CaptureStartControls& c) { c.baseName = p.plan.baseNameField.getText(); };
    baseName.run = [] (const Plan&, const Start& c, Args& a)
    {
        // Only the run's name is trimmed; the field and the profile keep the text as typed. A name
        // of nothing but spaces becomes "autosample", so a run has a base name in every case.
        a.namingBase = c.baseName.trim();
        if (a.namingBase.isEmpty())
            a.namingBase = "autosample";
    };
    t.push_back (baseName);
    auto separator = control ("namingSeparator", Step::naming, &S::namingSeparator, 1, [] (auto& p) -> auto& { return p.plan.separatorBox; });
    separator.start = [] (const P& p, CaptureStartControls& c) { c.separatorId = p.plan.separatorBox.getSelectedId(); };
    // Id 2 gives an underscore and 3 a hyphen; any other id, also 0 for no selection, gives a
    // space.
    separator.run = [] (const Plan&, const Start& c, Args& a) { a.namingSeparator = c.separatorId == 2 ? "_" : (c.separatorId == 3 ? "-" : " "); };
    t.push_back (separator);
    auto suffix = control ("namingNoteSuffix", Step::naming, &S::namingNoteSuffix, 1, [] (auto& p) -> auto& { return p.plan.suffixBox; });
    suffix.start = [] (const P& p, CaptureStartControls& c) { c.suffixId = p.plan.suffixBox.getSelectedId(); };
    suffix.run = [] (const Plan&, const Start& c, Args& a) { a.noteSuffixIsMidiNumber = c.suffixId == 2; };
    t.push_back (suffix);
    // The four Easy range rows have no plan field: the plan takes its range from the range slider,
    // and these keep the Easy controls' own selection.
    t.push_back (control ("easyRangeStartNote", Step::naming, &S::easyRangeStartNote, 1, [] (auto& p) -> auto& { return p.plan.easyStartNote; }));
    t.push_back (control ("easyRangeStartOctave", Step::naming, &S::easyRangeStartOctave, 2,
                          [] (auto& p) -> auto& { return p.plan.easyStartOctave; }));
    t.push_back (control ("easyRangeEndNote", Step::naming, &S::easyRangeEndNote, 1, [] (auto& p) -> auto& { return p.plan.easyEndNote; }));
    t.push_back (control ("easyRangeEndOctave", Step::naming, &S::easyRangeEndOctave, 7, [] (auto& p) -> auto& { return p.plan.easyEndOctave; }));

    // ---- chooser filters and host flags ----
    t.push_back (control ("filterVst3", Step::chooser, &S::filterVst3, true, [] (auto& p) -> auto& { return p.pluginLayers.filterVst3; }));
    t.push_back (control ("filterAu", Step::chooser, &S::filterAu, true, [] (auto& p) -> auto& { return p.pluginLayers.filterAu; }));
    t.push_back (control ("filterClap", Step::chooser, &S::filterClap, true, [] (auto& p) -> auto& { return p.pluginLayers.filterClap; }));
    // Written only.
    auto vst2 = row ("filterVst2", Step::none);
    // With no read, the setting stays false whatever a loaded profile says, and with no load the
    // panel's filter stays as it is.
    vst2.write = writes (&S::filterVst2);
    vst2.save = [] (const P& p, S& s) { s.filterVst2 = p.pluginLayers.filterVst2.getToggleState(); };
    t.push_back (vst2);
    // Unlike the other optional rows, this one replaces write below, so the key is written even
    // without a value. A profile without the key still leaves the panel's mode alone on load.
    auto catalogMode = optionalControl ("hidePluginsCatalogMode", Step::chooser, &S::hidePluginsCatalogMode,
                                        [] (const juce::var& v)
                                        {
                                            // The limits are applied to the 64-bit number before
                                            // the cast, so a huge value cannot wrap into a valid
                                            // mode: -5 gives -1 and 7 gives 2.
                                            const auto n = profile_values::readInt64 (v);
                                            return n < 0 ? -1 : (n > 2 ? 2 : (int) n);
                                        },
                                        [] (auto& p) -> auto& { return p.quarantineControls.hidePluginsCatalogMode; });
    // -1: never chosen.
    catalogMode.write = [] (const char* key, const S& s, juce::DynamicObject& o) { o.setProperty (key, s.hidePluginsCatalogMode.value_or (-1)); };
    t.push_back (catalogMode);
    t.push_back (optionalControl ("experimentalVst3LoadGate", Step::chooser, &S::experimentalVst3LoadGate, jsonBool,
                                  [] (auto& p) -> auto& { return p.hostFlags.experimentalVst3LoadGate; }));
    t.push_back (optionalControl ("experimentalVst3InitWorker", Step::chooser, &S::experimentalVst3InitWorker, jsonBool,
                                  [] (auto& p) -> auto& { return p.hostFlags.experimentalVst3InitWorker; }));
    t.push_back (thenLoad (control ("pluginUiHalf", Step::chooser, &S::pluginUiHalf, false,
                                    [] (auto& p) -> auto& { return p.pluginControls.pluginUiHalfToggle; }),
                           [] (P& p, const S& s) { p.editorWindows.pluginUiHalf = s.pluginUiHalf; }));
    auto minimalAu = optionalControl ("minimalAuHostUi", Step::chooser, &S::minimalAuHostUi, jsonBool,
                                      [] (auto& p) -> auto& { return p.pluginLayers.minimalAuToggle; });
    // The toggle and the editor windows' flag are set under one check. A step added with thenLoad
    // would run even for an empty setting, and there would be no value to take.
    minimalAu.load = [] (P& p, const S& s)
    {
        if (s.minimalAuHostUi.has_value())
        {
            p.pluginLayers.minimalAuToggle.setToggleState (*s.minimalAuHostUi, quiet);
            p.editorWindows.minimalAuHostUi = *s.minimalAuHostUi;
        }
    };
    t.push_back (minimalAu);

    // ---- round robin ----
    t.push_back (thenLoad (control ("roundRobinEnabled", Step::roundRobin, &S::roundRobinEnabled, false,
                                    [] (auto& p) -> auto& { return p.roundRobin.roundRobinToggle; }, &Plan::roundRobinEnabled),
                           [] (P& p, const S& s) { p.notePreviews.roundRobinEnabled = s.roundRobinEnabled; }));
    auto mode = control ("roundRobinMode", Step::roundRobin, &S::roundRobinMode, 0,
                         [] (auto& p) -> auto& { return p.roundRobin.roundRobinMode; }, &Plan::roundRobinMode);
    // Only 1 selects mode 1; 0, 2, -1 and a missing key all give 0.
    mode.read = [] (const char* key, const Reader& r, S& s) { s.roundRobinMode = r.integer (key, 0) == 1 ? 1 : 0; };
    t.push_back (mode);
    // The count is held in a member, which save and plan read, and the box shows it by the same
    // number as its id. The added step keeps the box in line after a load.
    auto realCount = thenLoad (control ("roundRobinRealCount", Step::roundRobin, &S::roundRobinRealCount, 2,
                                        [] (auto& p) -> auto& { return p.roundRobin.roundRobinRealCount; }, &Plan::roundRobinRealCount),
                               [] (P& p, const S& s) { p.roundRobin.realCountBox.setSelectedId (s.roundRobinRealCount, quiet); });
    // Limited to 1 to 9: 0 becomes 1, 12 becomes 9, and a missing key gives 2. Replacing read here
    // leaves the two-part load untouched.
    realCount.read = [] (const char* key, const Reader& r, S& s) { s.roundRobinRealCount = juce::jlimit (1, 9, r.integer (key, 2)); };
    t.push_back (realCount);
    // The buttons show the mode the panel has, loaded or kept.
    t.push_back (thenLoad (optionalControl ("roundRobinVelocityCombineMode", Step::roundRobin, &S::roundRobinVelocityCombineMode,
                                            profile_values::readOneOrZero,
                                            [] (auto& p) -> auto& { return p.roundRobin.roundRobinVelocityCombineMode; },
                                            &Plan::roundRobinVelocityCombineMode),
                           [] (P& p, const S&)
                           {
                               p.roundRobin.independentButton.setToggleState (p.roundRobin.roundRobinVelocityCombineMode == 0, quiet);
                               p.roundRobin.linkedButton.setToggleState (p.roundRobin.roundRobinVelocityCombineMode == 1, quiet);
                           }));
    t.push_back (control ("zoneSmoothingEnabled", Step::roundRobin, &S::zoneSmoothingEnabled, false,
                          [] (auto& p) -> auto& { return p.options.zoneSmoothingToggle; }, &Plan::zoneSmoothingEnabled));
    t.push_back (roundRobinSlotsSetting());
    return t;
}
} // namespace

const std::vector<AutosamplerSetting>& autosamplerSettings()
{
    // Built on the first call and then shared for the rest of the program, so the reference stays
    // valid. The functions hold no panel but are handed one at each call, so one table serves any
    // number of panels.
    static const auto settings = makeSettings();
    return settings;
}

juce::String loopAlgorithmChoiceName (int choiceId)
{
    // Any id but 1 and 2 gives "helix", also 0 for an empty selection. The save and the run both
    // take their name from here, so a profile and a capture name the same choice alike.
    return choiceId == 1 ? "flux" : (choiceId == 2 ? "xray" : "helix");
}

juce::String loadedInstrumentIdentifier (const AutosamplerComponent& panel, int layer)
{
    const auto& runtime = panel.runtime;
    // The runtime's identifier counts only while there is a layer-1 instance in this process. The
    // pluginIdentifier row saves that identifier without this test.
    if (layer == 0)
        return runtime.layer1Instance != nullptr ? runtime.loadedPluginIdentifier : juce::String();
    // Any layer but 0 is taken as the second. Its identifier is made from the loaded plug-in's
    // description, which is looked up only when there is an instance.
    return runtime.layer2Instance != nullptr ? runtime.findLoadedPluginDescription (1).createIdentifierString() : juce::String();
}
