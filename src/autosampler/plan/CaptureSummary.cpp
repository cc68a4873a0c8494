/*
 * Turns the capture settings into the lists of a run and into the texts, counts and keyboard state
 * that show them. buildCaptureSummary has buildCapturePlan make the lists, counts them with
 * countPlan, and hands the same plan and counts to the label, the summary line, the link state and
 * the keyboard view, so these agree with each other. captureSummaryLine starts from a plan that is
 * already built and repeats just the counting. Nothing in here is kept between calls.
 */
#include "autosampler/plan/CaptureSummary.h"

#include <algorithm>
#include <charconv>
#include <string>

CapturePlan buildCapturePlan (const CapturePlanSettings& settings)
{
    CapturePlan plan;
    plan.low = roundedRangeNote (settings.rangeStart);
    plan.high = roundedRangeNote (settings.rangeEnd);
    // Used for the keyboard view; buildCaptureNoteList gets the settings and not this raised
    // value.
    plan.step = std::max (1, settings.noteStep);
    plan.notes = buildCaptureNoteList (settings);
    plan.velocities = parseVelocityList (settings);
    plan.roundRobinTouches = buildRoundRobinParamTouches (settings);
    plan.roundRobinCcSteps = buildRoundRobinCcSteps (settings);
    // The count has to come from the active source's list. For a plug-in source roundRobinCcSteps
    // is one empty pass whatever the slots hold, so its size would hide the round robins.
    plan.passCount = (int) (settings.sourceIsHardwareMode ? plan.roundRobinCcSteps.size() : plan.roundRobinTouches.size());
    return plan;
}

namespace
{
// The summary is rebuilt on every step of a slider drag: its texts are put
// together in one std::string and converted once.
void appendInt (std::string& text, juce::int64 value)
{
    // The longest 64-bit value has 20 characters with its sign, so to_chars cannot run out of room
    // and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
    text.append (digits, end);
}

void appendFixed (std::string& text, double value, int decimals)
{
    // Fixed notation writes out every digit: 1e100 needs more than 100 characters, to_chars then
    // reports an error, and the juce::String branch supplies the text.
    char digits[64];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        text.append (digits, result.ptr);
    else
        text += juce::String (value, decimals).toStdString();
}

juce::String toJuceString (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace

juce::String captureRangeLabel (const CapturePlanSettings& settings, int low, int high)
{
    // Without this case an empty custom selection would be labelled with the passed range as if it
    // were in use.
    if (settings.customNoteSelectionActive && settings.customSelectedMidiNotes.isEmpty())
        return "Custom notes - Shift+click keys to select";
    std::string text;
    text.reserve (64);
    // The pointer belongs to a temporary juce::String that lives until the end of the statement;
    // the append copies the bytes before that.
    text += midiNoteName (low, settings.middleCIs3).toRawUTF8();
    text += " - ";
    text += midiNoteName (high, settings.middleCIs3).toRawUTF8();
    text += "  (MIDI ";
    appendInt (text, low);
    text += " - ";
    appendInt (text, high);
    text += ")";
    // The label still shows low and high as passed in, not the lowest and highest selected key;
    // the suffix marks the difference.
    if (settings.customNoteSelectionActive)
        text += "  |  Custom";
    return toJuceString (text);
}

namespace
{
struct SummaryCounts
{
    int notes = 0, velocities = 1, passes = 1;
    bool linked = false;
    juce::int64 total = 0;
};

// Linked passes do not multiply the total, since each velocity then uses one of them. With 25
// notes, 3 velocities and 4 passes, independent gives 25 x 3 x 4 = 300 samples and linked gives
// 75.
SummaryCounts countPlan (const CapturePlanSettings& settings, const CapturePlan& plan)
{
    SummaryCounts counts;
    counts.notes = plan.notes.size();
    counts.velocities = std::max (1, (int) plan.velocities.size());
    counts.passes = plan.passCount;
    // Does not ask for several passes: with a single pass this can be true, and the total is the
    // same either way because rr is 1.
    counts.linked = isRoundRobinLinkedToVelocity (settings) && counts.velocities > 1;
    const int rr = counts.passes > 1 && ! counts.linked ? counts.passes : 1;
    // The cast comes first so that the whole product is computed in 64 bits.
    counts.total = (juce::int64) counts.notes * counts.velocities * rr;
    return counts;
}

juce::String summaryLineFor (const CapturePlanSettings& settings, const SummaryCounts& counts)
{
    const bool expert = ! settings.easyWorkflowMode;
    const bool plugin = ! settings.sourceIsHardwareMode;

    std::string line;
    line.reserve (256);
    appendInt (line, counts.notes);
    line += " notes x ";
    appendInt (line, counts.velocities);
    line += " vel";
    // Three outcomes: 4 unlinked passes add " x 4 rr", linked passes add " (linked RR)" without a
    // number, and a single pass adds nothing.
    if (counts.passes > 1 && ! counts.linked)
    {
        line += " x ";
        appendInt (line, counts.passes);
        line += " rr";
    }
    else if (counts.linked && counts.passes > 1)
    {
        line += " (linked RR)";
    }
    line += "  =  ";
    appendInt (line, counts.total);
    line += " samples  |  ";

    // In a split each layer has its own length, loop mode and mono flag, which replace the common
    // sustain and loop texts, as in "Split L1 2.0s Loop Mono / L2 1.5s 1-shot". Both branches must
    // end with the separator, because "Algo" follows directly.
    if (isKeyboardSplitInForce (settings))
    {
        line += "Split L1 ";
        appendFixed (line, settings.dualLayerSplitSustainSecL1, 1);
        line += settings.dualLayerSplitLoopModeL1 ? "s Loop" : "s 1-shot";
        line += settings.dualLayerSplitMonoL1 ? " Mono / L2 " : " / L2 ";
        appendFixed (line, settings.dualLayerSplitSustainSecL2, 1);
        line += settings.dualLayerSplitLoopModeL2 ? "s Loop" : "s 1-shot";
        line += settings.dualLayerSplitMonoL2 ? " Mono  |  " : "  |  ";
    }
    else
    {
        appendFixed (line, settings.sustainSeconds, 1);
        line += "s sustain  |  ";
        line += settings.loopRenderMode ? "Loop  |  " : "One Shot  |  ";
    }

    // Held in a local so that the characters from toRawUTF8 stay alive; trimming lets a text of
    // blanks fall back to the default label too.
    const auto algorithm = settings.loopFindAlgorithmText.trim();
    line += "Algo ";
    line += algorithm.isEmpty() ? "X-ray" : algorithm.toRawUTF8();
    line += "  |  ";

    if (settings.tailFast)
    {
        line += "Short tail ";
        appendFixed (line, settings.shortTailFadeSeconds, 2);
        line += "s";
    }
    else
    {
        line += "True zero";
    }

    if (expert && settings.zoneSmoothingEnabled)
        line += "  |  Zone smoothing";
    if (expert)
    {
        line += "  |  Offline MIDI ";
        if (settings.offlineMidiLegacy095ListOnly)
        {
            line += "(legacy ";
            appendFixed (line, 0.95, 2);
            line += ")";
        }
        else
        {
            line += "(v1.0)";
        }
    }
    // Left out when the instrument layer is enabled with play mode 1, even if pluginOfflineMono is
    // set.
    if (expert && plugin && settings.pluginOfflineMono
        && ! (settings.pluginInstrumentLayerEnabled && settings.dualLayerPlayMode == 1))
        line += "  |  Mono capture";
    if (expert && plugin && settings.offlineSamplePlayerThrottle)
        line += "  |  Extended gap (slow player)";
    return toJuceString (line);
}
} // namespace

juce::String captureSummaryLine (const CapturePlanSettings& settings, const CapturePlan& plan)
{
    return summaryLineFor (settings, countPlan (settings, plan));
}

CaptureKeyboardView captureKeyboardView (const CapturePlanSettings& settings, int low, int high, int step)
{
    CaptureKeyboardView view;
    view.shownLow = std::clamp (low, 0, 127);
    // Keeps the shown range from running backwards: low 60 with high 48 becomes 60 to 60.
    view.shownHigh = std::max (std::clamp (high, 0, 127), view.shownLow);
    view.customSelectionActive = settings.customNoteSelectionActive;
    // Hand-picked notes follow no step, so custom mode uses 1. Otherwise the step is held to
    // 1..12: 0 becomes 1 and 24 becomes 12.
    view.shownStep = view.customSelectionActive ? 1 : std::min (std::max (1, step), 12);
    if (view.customSelectionActive)
    {
        view.customNotes = settings.customSelectedMidiNotes;
        // Sorts the view's own copy; the selection in the settings keeps its order.
        view.customNotes.sort();
    }
    // A negative split note means no marker and a note above 127 is shown at 127. In other play
    // modes the default of -1 stays.
    if (isSplitPlayModeSelected (settings))
        view.splitMarker = settings.dualLayerSplitMidi < 0 ? -1 : std::min (settings.dualLayerSplitMidi, 127);
    return view;
}

CaptureSummary buildCaptureSummary (const CapturePlanSettings& settings)
{
    CaptureSummary summary;
    summary.plan = buildCapturePlan (settings);
    // Refers to the plan inside the result, so the texts describe the very lists the caller
    // receives.
    const auto& plan = summary.plan;
    const auto counts = countPlan (settings, plan);

    summary.rangeLabel = captureRangeLabel (settings, plan.low, plan.high);
    summary.summaryLine = summaryLineFor (settings, counts);
    summary.noteCount = counts.notes;
    summary.velocityCount = counts.velocities;
    summary.passCount = counts.passes;
    summary.linked = counts.linked;
    summary.totalSamples = counts.total;
    summary.link = describeRoundRobinLink (settings, (int) plan.velocities.size(), plan.passCount);
    summary.keyboard = captureKeyboardView (settings, plan.low, plan.high, plan.step);
    summary.startButtonIdle = ! settings.autosampleRunning && ! settings.calibrationRunning;
    return summary;
}
