// Live notes: which sample a note plays, starting its voice, following it in
// the cards, and the Live Play controls into the engine.
#include "editor/MainComponent.h"

#include "editor/SampleCardComponent.h"
#include "playback/EditorLiveSampleChoice.h"

// Turns a played note into a voice and moves the editor along with it. With the wavetable export
// target active the note goes to the wavetable if it is ready; otherwise it goes to the sample
// that sampleIndexForLiveNote picks. Both paths store the note and sample index in lastLiveNote
// and lastLiveSampleIndex, which forgetLiveNotes sets back to -1. The source mutex is held for
// short accesses to source fields, and noteOn and setLivePlaySettings are called outside it.
bool MainComponent::startLivePlayNote (int note, int velocity)
{
    if (! livePlayEnabled.load())
        return false;

    // The note is still made (it sounds once an output opens), but the user
    // hears nothing now and is told why, as Play on a card does.
    reportAudioOutputUnavailable();

    const bool wavetableTarget = currentExportTargetKey() == "tonverk_wt";
    if (wavetableTarget)
    {
        bool wavetableReady = false;
        {
            // The inner braces end the lock before noteOn below; the decision then rests on the
            // copied flag.
            const std::lock_guard lock (playbackEngine.source.mutex);
            wavetableReady = playbackEngine.source.wavetableReadyForNotesLocked();
        }
        // If the wavetable is not ready or has no tables, control falls through to the sample
        // path, so the note can still sound from a sample.
        if (wavetableReady && wavetableBank.tableCount > 0)
        {
            // A held preview note gives way to the played one.
            releaseWavetablePreviewNote();
            // The sample argument is -1 here, while the cards and lastLiveSampleIndex use
            // wavetableSampleIndex.
            playbackEngine.noteOn (note, -1, velocity);
            lastLiveNote = note;
            lastLiveSampleIndex = wavetableSampleIndex;
            for (size_t i = 0; i < cards.size(); ++i)
                if (auto* card = sampleCardAt ((int) i))
                    card->setPlaybackState ((int) PlaybackMode::FromStart, (int) i == wavetableSampleIndex);
            return true;
        }
    }

    const int index = sampleIndexForLiveNote (note, velocity);
    // A note without a usable sample returns before anything is stored, so the previous note's
    // record stays as it was.
    if (index < 0 || index >= (int) samples.size())
        return false;

    playbackEngine.noteOn (note, index, velocity);
    lastLiveNote = note;
    lastLiveSampleIndex = index;

    // Going through the whole list also switches off the card that an earlier note had marked.
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->setPlaybackState ((int) PlaybackMode::FromStart, (int) i == index);

    if (! wavetableTarget && screenKeyboardState.valid && screenKeyboardState.showSampledKeys)
        jumpToSampleForLiveNote (index);
    return true;
}

// Clears the record of the last note and unmarks the cards, handing them the engine's current mode
// rather than the FromStart used when a note starts.
void MainComponent::forgetLiveNotes()
{
    lastLiveNote = -1;
    lastLiveSampleIndex = -1;
    const int mode = playbackEngine.source.mode.load();
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->setPlaybackState (mode, false);
}

int MainComponent::sampleIndexForLiveNote (int note, int velocity)
{
    return chooseEditorLiveSample (samples, focusedIndex, note, velocity, roundRobinPlay, liveRoundRobinCounters);
}

// Focuses and scrolls first, then marks the card in one of two ways: a lasting outline while
// sampled keys are shown, or a timed flash otherwise.
void MainComponent::jumpToSampleForLiveNote (int sampleIndex)
{
    if (sampleIndex < 0 || sampleIndex >= (int) samples.size())
        return;

    focusSample (sampleIndex);
    scrollCardIntoView (sampleIndex);

    if (screenKeyboardState.valid && screenKeyboardState.showSampledKeys)
    {
        liveHighlightedSampleIndex = sampleIndex;
        for (size_t i = 0; i < cards.size(); ++i)
        {
            auto* card = sampleCardAt ((int) i);
            const bool marked = (int) i == sampleIndex;
            // Cards whose mark is already right are skipped, so a repeated note repaints nothing
            // here.
            if (card == nullptr || card->liveNoteHighlight == marked)
                continue;
            card->liveNoteHighlight = marked;
            // Ends a flash still running on this card, so the lasting outline takes over from it.
            if (marked)
                card->focusFlashTicks = 0;
            card->repaint();
        }
        return;
    }

    if (auto* card = sampleCardAt (sampleIndex))
    {
        card->focusFlashTicks = 18;
        card->startTimer (25);
        card->repaint();
    }
}

namespace
{
// How far a floating component reaches up into the viewport from its bottom.
int overlapFromBottom (const juce::Component& floating, juce::Rectangle<int> viewportOnScreen)
{
    // Example: with the viewport's bottom at 800 and the component's top at 740, the result is 60.
    // A component outside the viewport gives 0.
    const auto bounds = floating.getScreenBounds();
    if (! bounds.intersects (viewportOnScreen))
        return 0;
    return viewportOnScreen.getBottom() - bounds.getY();
}
} // namespace

// Centres the card in the part of the viewport that floating components leave free. With height
// 600 and a button overlapping by 60, bottomOverlap is 72, the inset 82 and the band 518; a card
// 200 high at y 1000 gives a target of 1000 + 100 - (10 + 259) = 831.
void MainComponent::scrollCardIntoView (int index)
{
    auto* card = sampleCardAt (index);
    const int height = cardsViewport.getHeight();
    if (card == nullptr || height <= 0)
        return;

    const int maxScroll = juce::jmax (0, cardsContainer.getHeight() - height);
    const auto viewportOnScreen = cardsViewport.getScreenBounds();

    int bottomOverlap = 10;
    if (keyboardFabButton.isVisible())
        if (const int overlap = overlapFromBottom (keyboardFabButton, viewportOnScreen); overlap > 0)
            bottomOverlap = overlap + 12;
    // The screen-keyboard call-out sits in a call-out box on the editor.
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            if (const int overlap = overlapFromBottom (*box, viewportOnScreen); overlap > 0)
                bottomOverlap = juce::jmax (bottomOverlap, overlap + 14);

    const int usable = juce::jmax (height, 48) - 48;
    int bottomInset = bottomOverlap + 10;
    int topMargin = 10;
    // Keeps 48 pixels of band under a tall call-out. With height 300 and an inset of 315, usable
    // is 252, the top margin shrinks to 8 and the band is 48.
    if (bottomInset > usable)
    {
        topMargin = juce::roundToInt ((double) usable / (double) bottomInset * 10.0);
        bottomInset = usable;
    }
    const int band = juce::jmax (height - bottomInset, 1);

    // A card taller than the band is aligned by its top edge, since centring it would push its top
    // out of view.
    const int target = card->getHeight() > band ? card->getY() - topMargin
                                                 : card->getY() + card->getHeight() / 2 - (topMargin + band / 2);
    cardsViewport.setViewPosition (cardsViewport.getViewPositionX(), juce::jlimit (0, maxScroll, target));
}

void MainComponent::applyLivePlaySettings()
{
    const int modeId = livePlayModeBox.getSelectedId();
    // Ids 1, 2 and 3 become engine modes 0, 1 and 2; any other id, including 0 for no selection,
    // also gives 0.
    const int mode = modeId == 2 ? 1 : (modeId == 3 ? 2 : 0);
    // The third button is not tested: 2 is the result when none of the other three is on.
    const int reverb = reverbButtons[0].getToggleState()   ? 0
                       : reverbButtons[1].getToggleState() ? 1
                       : reverbButtons[3].getToggleState() ? 3
                                                           : 2;
    const auto attack = (float) juce::jlimit (1.0, 120.0, liveAttackSlider.getValue());
    const auto release = (float) juce::jlimit (40.0, 2000.0, liveReleaseSlider.getValue());

    playbackEngine.setLivePlaySettings (mode, liveFadeInToggle.getToggleState(), liveFadeOutToggle.getToggleState(),
                                        attack, release, reverb);

    const bool mono = liveMonoMonitorToggle.getToggleState();
    // Taken after setLivePlaySettings has returned, so the mutex is not held across that call.
    const std::lock_guard lock (playbackEngine.source.mutex);
    playbackEngine.source.monoMonitoring = mono;
}
