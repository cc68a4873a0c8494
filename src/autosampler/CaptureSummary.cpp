/*
 * Turns one set of capture settings into the plan a run follows, the texts that describe it and
 * the keyboard's view of the range. The plan is built first, and everything else is derived from
 * it and the same settings. One count of notes, velocities and passes feeds both the summary line
 * and the numeric fields, so the two agree. No state is kept between calls.
 */
#include "autosampler/CaptureSummary.h"

#include <algorithm>

CapturePlan buildCapturePlan (const CapturePlanSettings& settings)
{
    CapturePlan plan;
    plan.low = roundedRangeNote (settings.rangeStart);
    plan.high = roundedRangeNote (settings.rangeEnd);
    plan.step = std::max (1, settings.noteStep);
    plan.notes = buildCaptureNoteList (settings);
    plan.velocities = parseVelocityList (settings);
    plan.roundRobinTouches = buildRoundRobinParamTouches (settings);
    plan.roundRobinCcSteps = buildRoundRobinCcSteps (settings);
    // A hardware run counts CC steps and a plug-in run parameter touches, though both lists are
    // built either way. With 4 CC steps and 1 touch, hardware gets 4 passes and a plug-in 1.
    plan.passCount = (int) (settings.sourceIsHardwareMode ? plan.roundRobinCcSteps.size() : plan.roundRobinTouches.size());
    return plan;
}

juce::String captureRangeLabel (const CapturePlanSettings& settings, int low, int high)
{
    // A custom selection with no keys gets a prompt, as a note range would suggest there is
    // something to capture.
    if (settings.customNoteSelectionActive && settings.customSelectedMidiNotes.isEmpty())
        return "Custom notes - Shift+click keys to select";
    auto text = midiNoteName (low, settings.middleCIs3) + " - " + midiNoteName (high, settings.middleCIs3) + "  (MIDI "
                + juce::String (low) + " - " + juce::String (high) + ")";
    if (settings.customNoteSelectionActive)
        text << "  |  Custom";
    return text;
}

namespace
{
struct SummaryCounts
{
    int notes = 0, velocities = 1, passes = 1;
    bool linked = false;
    juce::int64 total = 0;
};

SummaryCounts countPlan (const CapturePlanSettings& settings, const CapturePlan& plan)
{
    SummaryCounts counts;
    counts.notes = plan.notes.size();
    // An empty velocity list still counts as one velocity, so the total does not drop to zero.
    counts.velocities = std::max (1, (int) plan.velocities.size());
    counts.passes = plan.passCount;
    counts.linked = isRoundRobinLinkedToVelocity (settings) && counts.velocities > 1;
    // Linked passes share the velocity layers and do not multiply the total. 10 notes, 3
    // velocities and 4 passes make 120 samples unlinked and 30 linked; a pass count of 0
    // multiplies by 1.
    const int rr = counts.passes > 1 && ! counts.linked ? counts.passes : 1;
    // The cast comes first so that the whole product is computed in 64 bits.
    counts.total = (juce::int64) counts.notes * counts.velocities * rr;
    return counts;
}

juce::String summaryLineFor (const CapturePlanSettings& settings, const SummaryCounts& counts)
{
    const bool expert = ! settings.easyWorkflowMode;
    const bool plugin = ! settings.sourceIsHardwareMode;

    juce::String line;
    line.preallocateBytes (256);
    line << counts.notes << " notes x " << counts.velocities << " vel";
    if (counts.passes > 1 && ! counts.linked)
        line << " x " << counts.passes << " rr";
    else if (counts.linked && counts.passes > 1)
        line << " (linked RR)";
    line << "  =  " << juce::String (counts.total) << " samples  |  ";

    // In a keyboard split each layer has its own sustain, loop and mono settings, which replace
    // the common sustain and loop text.
    if (isKeyboardSplitInForce (settings))
    {
        line << "Split L1 " << juce::String (settings.dualLayerSplitSustainSecL1, 1) << "s "
             << (settings.dualLayerSplitLoopModeL1 ? "Loop" : "1-shot") << (settings.dualLayerSplitMonoL1 ? " Mono" : "")
             << " / L2 " << juce::String (settings.dualLayerSplitSustainSecL2, 1) << "s "
             << (settings.dualLayerSplitLoopModeL2 ? "Loop" : "1-shot") << (settings.dualLayerSplitMonoL2 ? " Mono" : "")
             << "  |  ";
    }
    else
    {
        line << juce::String (settings.sustainSeconds, 1) << "s sustain  |  "
             << (settings.loopRenderMode ? "Loop" : "One Shot") << "  |  ";
    }

    const auto algorithm = settings.loopFindAlgorithmText.trim();
    line << "Algo " << (algorithm.isEmpty() ? juce::String ("X-ray") : algorithm) << "  |  ";

    if (settings.tailFast)
        line << "Short tail " << juce::String (settings.shortTailFadeSeconds, 2) << "s";
    else
        line << "True zero";

    if (expert && settings.zoneSmoothingEnabled)
        line << "  |  Zone smoothing";
    if (expert)
        line << "  |  Offline MIDI "
             << (settings.offlineMidiLegacy095ListOnly ? "(legacy " + juce::String (0.95, 2) + ")" : juce::String ("(v1.0)"));
    // Mono is left out while the instrument layer is on in play mode 1, even when the mono setting
    // is on.
    if (expert && plugin && settings.pluginOfflineMono
        && ! (settings.pluginInstrumentLayerEnabled && settings.dualLayerPlayMode == 1))
        line << "  |  Mono capture";
    if (expert && plugin && settings.offlineSamplePlayerThrottle)
        line << "  |  Extended gap (slow player)";
    return line;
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
    // The high end never falls below the low one: low 60 with high 40 shows 60 to 60.
    view.shownHigh = std::max (std::clamp (high, 0, 127), view.shownLow);
    view.customSelectionActive = settings.customNoteSelectionActive;
    // Custom notes are shown one by one, so the step is 1; otherwise it is held within 1 to 12.
    view.shownStep = view.customSelectionActive ? 1 : std::min (std::max (1, step), 12);
    if (view.customSelectionActive)
    {
        view.customNotes = settings.customSelectedMidiNotes;
        view.customNotes.sort();
    }
    // Any negative split note becomes -1 and one above 127 becomes 127. Outside split mode the
    // marker keeps its default.
    if (isSplitPlayModeSelected (settings))
        view.splitMarker = settings.dualLayerSplitMidi < 0 ? -1 : std::min (settings.dualLayerSplitMidi, 127);
    return view;
}

CaptureSummary buildCaptureSummary (const CapturePlanSettings& settings)
{
    CaptureSummary summary;
    summary.plan = buildCapturePlan (settings);
    const auto& plan = summary.plan;
    const auto counts = countPlan (settings, plan);

    summary.rangeLabel = captureRangeLabel (settings, plan.low, plan.high);
    summary.summaryLine = summaryLineFor (settings, counts);
    summary.noteCount = counts.notes;
    summary.velocityCount = counts.velocities;
    summary.passCount = counts.passes;
    summary.linked = counts.linked;
    summary.totalSamples = counts.total;
    // The real list size goes in here, so an empty velocity list arrives as 0 and not as the 1
    // used for counting.
    summary.link = describeRoundRobinLink (settings, (int) plan.velocities.size(), plan.passCount);
    summary.keyboard = captureKeyboardView (settings, plan.low, plan.high, plan.step);
    summary.startButtonIdle = ! settings.autosampleRunning && ! settings.calibrationRunning;
    return summary;
}
