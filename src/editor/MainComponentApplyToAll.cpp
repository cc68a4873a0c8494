// Apply Helix to all and Apply to all: one sample's loop range carried to the
// others, then one Find-loop pass per note. The pass works on a copy of each
// sample fetched on the message thread and writes the loop back there, only
// when the sample is still the one it fetched with the same loop.
#include "editor/LoopJobRuntime.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

namespace
{
constexpr int helixTimerMs = 30;
constexpr int applyToAllTimerMs = 33;

bool validIndex (const MainComponent& e, int index)
{
    return index >= 0 && index < (int) e.samples.size();
}

std::vector<juce::uint64> identitiesOf (const std::vector<SampleModel>& samples)
{
    std::vector<juce::uint64> ids;
    ids.reserve (samples.size());
    for (const auto& s : samples)
        ids.push_back (s.jobIdentity);
    return ids;
}

// Whether the set is still the one the job started from.
bool sameSet (const MainComponent& e, const std::vector<juce::uint64>& ids)
{
    if (e.samples.size() != ids.size())
        return false;
    for (size_t i = 0; i < ids.size(); ++i)
        if (e.samples[i].jobIdentity != ids[i])
            return false;
    return true;
}

void copyLoopFields (SampleModel& to, const SampleModel& from)
{
    to.loopStart = from.loopStart;
    to.loopEnd = from.loopEnd;
    to.loopBoundsAuthority = from.loopBoundsAuthority;
    to.hasExistingLoop = from.hasExistingLoop;
    to.crossfadeSamples = from.crossfadeSamples;
    to.crossfadeCurve = from.crossfadeCurve;
    to.fluxMode = from.fluxMode;
    to.helixMode = from.helixMode;
    to.helixAssistPercent = from.helixAssistPercent;
    to.helixBlendPreset = from.helixBlendPreset;
    to.helixManualPending = from.helixManualPending;
    to.helixLastActionLoopStart = from.helixLastActionLoopStart;
    to.helixLastActionLoopEnd = from.helixLastActionLoopEnd;
}

void refreshAllCards (MainComponent& e)
{
    for (size_t i = 0; i < e.samples.size(); ++i)
        if (auto* card = e.sampleCardAt ((int) i))
        {
            card->rebuildLoopPreview();
            card->refreshFromModel();
        }
}

void endLoopJob (MainComponent& e)
{
    e.findLoopRunning = false;
    e.setFindLoopProgress (-1.0, {});
    e.findLoopButton.setEnabled (true);
    e.updateUndoRedoButtons();
    e.repaint();
}

juce::String layerName (int layer)
{
    return layer == 2 ? "Layer 2" : "Layer 1";
}

// One pass over the set on the calling worker: for each sample, wantCopy
// decides on the message thread whether the sample takes part; work changes
// the copy on the worker; a changed copy's loop is written back on the message
// thread when the sample still has the loop it was fetched with. Returns false
// when the job must end early (editor closing, set replaced, job superseded).
using WantCopy = std::function<bool (MainComponent&, int)>;
using Work = std::function<void (SampleModel&, int)>;
using StillCurrent = std::function<bool (MainComponent&)>;

bool passOverSamples (const juce::WeakReference<MainComponent>& weak,
                      const std::vector<juce::uint64>& ids,
                      const std::atomic<bool>& cancel,
                      const StillCurrent& stillCurrent,
                      const WantCopy& wantCopy,
                      const Work& work,
                      const std::function<double (int)>& progressAfter)
{
    const int n = (int) ids.size();
    for (int i = 0; i < n; ++i)
    {
        std::optional<SampleModel> copy;
        bool current = false;
        const bool ran = callOnMessageThreadAndWait ([&]
        {
            auto* e = weak.get();
            current = e != nullptr && stillCurrent (*e) && sameSet (*e, ids);
            if (current && wantCopy (*e, i))
                copy = e->samples[(size_t) i];
        }, cancel);
        if (! ran || ! current)
            return false;

        if (copy.has_value())
        {
            const auto fetchedStart = copy->loopStart, fetchedEnd = copy->loopEnd;
            work (*copy, i);
            if (! callOnMessageThreadAndWait ([&]
                {
                    auto* e = weak.get();
                    if (e == nullptr || ! stillCurrent (*e) || ! sameSet (*e, ids))
                        return;
                    auto& live = e->samples[(size_t) i];
                    if (live.loopStart == fetchedStart && live.loopEnd == fetchedEnd)
                        copyLoopFields (live, *copy);
                }, cancel))
                return false;
        }

        const double p = progressAfter (i);
        juce::MessageManager::callAsync ([weak, p, stillCurrent]
        {
            if (auto* e = weak.get(); e != nullptr && stillCurrent (*e))
            {
                e->setFindLoopProgress (p, e->getFindLoopProgressText());
                e->repaint();
            }
        });
    }
    return true;
}

void showRegionDialog (MainComponent& e, const juce::String& title, const juce::String& message,
                       std::function<void (MainComponent&, int)> onResult)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton ("Keep per-sample")
                       .withButton ("Use focused sample")
                       .withButton ("Cancel")
                       .withAssociatedComponent (&e);
    juce::AlertWindow::showAsync (options, [weak = juce::WeakReference<MainComponent> (&e), onResult] (int result)
    {
        if (auto* editor = weak.get())
            onResult (*editor, result);
    });
}

void reportThreadFailure (MainComponent& e)
{
    endLoopJob (e);
    e.statusLabel.setText ("The loop job could not start: no worker thread is available.", juce::dontSendNotification);
}
} // namespace

//==============================================================================
// Apply Helix to all.

void MainComponent::promptApplyHelixRegionPolicyAndRun (int index)
{
    if (! validIndex (*this, index))
        return;
    const int split = commonKeyboardSplitNote (samples);
    const int layer = split >= 0 ? keyboardLayerOf (samples[(size_t) index], split) : 0;
    juce::String note;
    appendKeyboardSplitNote (note, samples, layer);
    showRegionDialog (*this, "Apply Helix - Regions",
                      "Choose how to handle region markers:\n\nKeep per-sample\n  Keep each sample's own region markers.\n\n"
                      "Use focused sample\n  Replace others with a scaled copy from the focused card."
                          + note,
                      [] (MainComponent& editor, int result)
                      {
                          if (result == 1)
                              editor.runHelixApplyFromSelectedRange (ApplyToAllRegionPolicy::KeepPerSample);
                          else if (result == 2)
                              editor.runHelixApplyFromSelectedRange (ApplyToAllRegionPolicy::UseFocusedSample);
                      });
}

void MainComponent::runHelixApplyFromSelectedRange (ApplyToAllRegionPolicy policy)
{
    if (selectedLoopAlgorithm != 2 || findLoopRunning.load() || ! validIndex (*this, focusedIndex))
        return;

    const int referenceIndex = focusedIndex;
    const auto& reference = samples[(size_t) referenceIndex];
    if (! reference.hasExistingLoop || reference.loopStart >= reference.loopEnd)
    {
        statusLabel.setText ("Helix: set a loop range first, then click Apply Helix.", juce::dontSendNotification);
        return;
    }

    HelixApplyLaunch launch;
    launch.referenceIndex = referenceIndex;
    launch.fractions = referenceLoopFractions (reference);
    launch.keepPerSample = policy == ApplyToAllRegionPolicy::KeepPerSample;
    launch.splitNote = commonKeyboardSplitNote (samples);
    launch.layer = launch.splitNote >= 0 ? keyboardLayerOf (reference, launch.splitNote) : 0;
    const bool referenceNeedsHelix = helixReferenceNeedsSearch (reference);
    const int assist = selectedHelixAssistPercent;
    const int blend = juce::jlimit (1, 4, selectedHelixBlendPreset);
    const bool expert = expertMode;

    const int generation = ++findLoopGeneration;
    pushUndoSnapshot();
    findLoopRunning = true;
    setFindLoopProgress (-1.0, "Helix: mapping loop range to all samples...");
    startTimer (helixTimerMs);
    findLoopButton.setEnabled (false);
    updateUndoRedoButtons();
    repaint();

    // The mapping reads only loop fields: it runs here, where the set cannot
    // change under it.
    for (const auto& range : mapHelixRanges (samples, launch))
        applyMappedHelixRange (samples[(size_t) range.sampleIndex], range, assist, blend);
    refreshAllCards (*this);
    setFindLoopProgress (0.0, "Helix: per-note fine tune (Find loop pass)...");
    repaint();

    const auto ids = identitiesOf (samples);
    juce::WeakReference<MainComponent> weak (this);
    const StillCurrent stillCurrent = [generation] (MainComponent& e) { return e.findLoopGeneration.load() == generation; };

    try
    {
        findLoopThread.start ([weak, ids, stillCurrent, launch, referenceNeedsHelix, assist, blend, expert, generation] (
                                  const std::shared_ptr<JobProgress>& job)
        {
            const int n = (int) ids.size();
            const auto wantCopy = [launch, referenceNeedsHelix] (MainComponent& e, int i)
            {
                const auto& s = e.samples[(size_t) i];
                if (i != launch.referenceIndex && s.loopResultLocked)
                    return false;
                if (launch.layer > 0 && launch.splitNote >= 0 && keyboardLayerOf (s, launch.splitNote) != launch.layer)
                    return false;
                if (i == launch.referenceIndex && ! referenceNeedsHelix)
                    return false;
                return s.hasExistingLoop && s.loopStart < s.loopEnd;
            };
            const auto work = [expert, assist, blend] (SampleModel& s, int)
            {
                fineTuneLoopPerNote (s, 2, expert, assist, blend, ! expert && s.autosampleLockedOutputSamples > 0);
            };
            const bool completed = passOverSamples (weak, ids, job->cancelRequested, stillCurrent, wantCopy, work,
                                                    [n] (int i) { return (double) (i + 1) / (double) n; });

            juce::MessageManager::callAsync ([weak, completed, generation, launch]
            {
                auto* e = weak.get();
                if (e == nullptr)
                    return;
                if (completed && e->findLoopGeneration.load() == generation)
                {
                    refreshAllCards (*e);
                    if (validIndex (*e, launch.referenceIndex))
                        e->focusedIndex = launch.referenceIndex;
                    if (commonKeyboardSplitNote (e->samples) >= 0 && launch.layer >= 1)
                        e->statusLabel.setText ("Helix applied to all " + layerName (launch.layer)
                                                    + " samples (proportional from selected card; Find loop per note).",
                                                juce::dontSendNotification);
                    else
                        e->statusLabel.setText ("Helix applied to all (proportional from selected sample; Find loop like button per note).",
                                                juce::dontSendNotification);
                    e->seamlessMatchValid = false;
                    e->matchRatingLabel.setText ("Seamless Match: --", juce::dontSendNotification);
                    e->updateCrossfadeShapeControls();
                    e->updateSampleInfoText();
                }
                // An outdated job's state belongs to the newer one.
                if (e->findLoopGeneration.load() == generation)
                    endLoopJob (*e);
            });
        });
    }
    catch (const std::exception&)
    {
        reportThreadFailure (*this);
    }
}

//==============================================================================
// Apply to all.

void MainComponent::promptApplyToAllRegionPolicyAndRun (int index)
{
    if (! validIndex (*this, index) || findLoopRunning.load())
        return;
    const int split = commonKeyboardSplitNote (samples);
    const int layer = split >= 0 ? keyboardLayerOf (samples[(size_t) index], split) : 0;
    juce::String note;
    appendKeyboardSplitNote (note, samples, layer);
    showRegionDialog (*this, "Apply to all - Regions",
                      "Choose how to handle region markers:\n\nKeep per-sample\n  Keep each sample's own region markers.\n\n"
                      "Use focused sample\n  Replace others with the region markers from the focused card."
                          + note,
                      [index] (MainComponent& editor, int result)
                      {
                          if (result == 1)
                              editor.applySelectedToAll (index, ApplyToAllRegionPolicy::KeepPerSample);
                          else if (result == 2)
                              editor.applySelectedToAll (index, ApplyToAllRegionPolicy::UseFocusedSample);
                      });
}

void MainComponent::applySelectedToAll (int index, ApplyToAllRegionPolicy policy)
{
    if (index < 0)
        index = focusedIndex;
    if (! validIndex (*this, index) || findLoopRunning.load())
        return;
    const auto& reference = samples[(size_t) index];
    if (reference.loopStart >= reference.loopEnd)
        return;

    pushUndoSnapshot();

    ApplyToAllLaunch launch;
    launch.referenceIndex = index;
    launch.fractions = referenceLoopFractions (reference);
    launch.algorithm = selectedLoopAlgorithm;
    launch.referenceAssist = reference.helixAssistPercent;
    launch.referenceBlend = reference.helixBlendPreset;
    launch.editorAssist = selectedHelixAssistPercent;
    launch.expert = expertMode;
    launch.referenceCrossfade = reference.crossfadeSamples;
    launch.referenceCurve = reference.crossfadeCurve;
    launch.keepPerSample = policy == ApplyToAllRegionPolicy::KeepPerSample;
    launch.referenceLoopFixed = applyToAllReferenceLoopFixed (reference);
    launch.splitNote = commonKeyboardSplitNote (samples);
    launch.layer = launch.splitNote >= 0 ? keyboardLayerOf (reference, launch.splitNote) : 0;
    if (launch.splitNote < 0)
        launch.layer = 0;

    // The generation lets a closing editor or a later job retire this one.
    const int generation = ++findLoopGeneration;
    findLoopRunning = true;
    setFindLoopProgress (0.0, "Apply to all...");
    findLoopButton.setEnabled (false);
    startTimer (applyToAllTimerMs);
    updateUndoRedoButtons();
    repaint();

    const auto ids = identitiesOf (samples);
    juce::WeakReference<MainComponent> weak (this);
    const StillCurrent stillCurrent = [generation] (MainComponent& e) { return e.findLoopGeneration.load() == generation; };

    try
    {
        findLoopThread.start ([weak, ids, stillCurrent, launch] (const std::shared_ptr<JobProgress>& job)
        {
            const int n = (int) ids.size();
            const double k = 2.0 * std::max (n, 1);
            bool current = false;

            // Planning reads loop fields only; plan and commit run together on
            // the message thread, so the plan is never applied to a changed set.
            const bool planned = callOnMessageThreadAndWait ([&]
            {
                auto* e = weak.get();
                current = e != nullptr && stillCurrent (*e) && sameSet (*e, ids);
                if (! current)
                    return;
                for (int j = 0; j < n; ++j)
                {
                    ApplyToAllPlanEntry entry;
                    if (planApplyToAllSample (e->samples[(size_t) j], j, launch, entry))
                        commitApplyToAllEntry (e->samples[(size_t) j], entry, launch);
                }
                e->setFindLoopProgress ((double) n / k, e->getFindLoopProgressText());
            }, job->cancelRequested);

            bool completed = planned && current;
            if (completed)
            {
                const auto wantCopy = [launch] (MainComponent& e, int j)
                {
                    return applyToAllPassIncludes (e.samples[(size_t) j], j, launch);
                };
                const auto work = [launch] (SampleModel& s, int j) { applyToAllPassSample (s, j, launch); };
                completed = passOverSamples (weak, ids, job->cancelRequested, stillCurrent, wantCopy, work,
                                             [n, k] (int j) { return (double) (n + j + 1) / k; });
            }

            callOnMessageThreadAndWait ([&]
            {
                auto* e = weak.get();
                if (e == nullptr || ! stillCurrent (*e))
                    return;
                if (completed)
                {
                    refreshAllCards (*e);
                    if (commonKeyboardSplitNote (e->samples) >= 0 && launch.layer >= 1)
                        e->statusLabel.setText ("Apply To All: propagated to all " + layerName (launch.layer)
                                                    + " samples, then Find loop (same as button) per note in that layer.",
                                                juce::dontSendNotification);
                    else
                        e->statusLabel.setText ("Apply To All: reference file fractions on all cards, then Find loop (same as button) per sample.",
                                                juce::dontSendNotification);
                    e->updateSampleInfoText();
                }
                endLoopJob (*e);
            }, job->cancelRequested);
        });
    }
    catch (const std::exception&)
    {
        reportThreadFailure (*this);
    }
}
