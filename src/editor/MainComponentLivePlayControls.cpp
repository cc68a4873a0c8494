// The Live Play tab's controls, the header's preview volume and the sample
// counter toast that follows the scrolling of the cards.
#include "editor/MainComponent.h"

namespace
{
constexpr juce::uint32 liveText = 0xfff0f0f2;
constexpr juce::uint32 monoOnText = 0xffffb366;

void styleLiveSlider (juce::Slider& slider, juce::LookAndFeel& look)
{
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff151518));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff4a9aea));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffececf0));
    // The slider does not take ownership, so the look has to stay alive for as long as the slider
    // uses it.
    slider.setLookAndFeel (&look);
}
} // namespace

// Walks down the stacked cards to the first whose bottom edge lies below viewTop. With heights
// 100, 0, 200 and viewTop 150, the first card ends at 108, the second is skipped, and the third
// runs from 116 to 316, so the result is 2.
int scrollToastCardIndex (const std::vector<int>& cardHeights, int viewTop)
{
    int index = 0;
    // The starting 8 and the 8 added after each card have to agree with the spacing of the
    // laid-out cards, or the count drifts further with every card.
    int top = 8;
    for (size_t i = 0; i < cardHeights.size(); ++i)
    {
        const int h = cardHeights[i];
        // A card without height takes up neither space nor a gap, but its position still counts,
        // so the result remains an index into the full list.
        if (h <= 0)
            continue;
        // Set before the test, so a view below the last card yields that card; an empty list
        // yields 0.
        index = (int) i;
        if (viewTop < top + h)
            break;
        top += h + 8;
    }
    return index;
}

// Adds 28 pixels of padding and keeps the width between 100 and 560. The limits meet the formula
// without a jump: 72 + 28 is 100, and 531 + 28 is 559, one below the cap.
int scrollToastWidth (int textWidth)
{
    if (textWidth < 72)
        return 100;
    return textWidth < 532 ? textWidth + 28 : 560;
}

void MainComponent::setUpLivePlayControls()
{
    midiInLabel.setColour (juce::Label::textColourId, juce::Colour (liveText));
    midiInputBox.onChange = [this]
    {
        // The selection is applied at once only while Live Play or the autosampler is on;
        // otherwise just the route status is refreshed.
        if (livePlayEnabled.load() || autosamplerOpen)
            applyMidiInputSelection();
        updateMidiRouteStatus();
    };
    rescanMidiButton.onClick = [this]
    {
        // The list is refreshed before the selection is applied, so that the selection is made
        // against the rescanned inputs.
        refreshMidiInputList();
        if (livePlayEnabled.load() || autosamplerOpen)
            applyMidiInputSelection();
        updateMidiRouteStatus();
        statusLabel.setText ("MIDI inputs rescanned.", juce::dontSendNotification);
    };
    livePlayPanelButton.setButtonText ("Live Play");
    livePlayPanelButton.onClick = [] {};
    livePlayToggle.onClick = [this] { updateLivePlayStatus (livePlayToggle.getToggleState()); };

    for (auto* l : { &livePlayModeLabel, &attackLabel, &releaseLabel, &reverbLabel })
        l->setColour (juce::Label::textColourId, juce::Colour (liveText));
    // Starting values are set without notification, so setting up the controls does not itself
    // send settings to the engine.
    livePlayModeBox.setSelectedId (1, juce::dontSendNotification);
    livePlayModeBox.onChange = [this] { onLivePlayModeChanged(); };

    for (auto* t : { &liveFadeInToggle, &liveFadeOutToggle })
    {
        t->setToggleState (true, juce::dontSendNotification);
        t->onClick = [this] { applyLivePlaySettings(); };
    }

    // The two ranges match the limits in applyLivePlaySettings, so a change to one needs the same
    // change there.
    liveAttackSlider.setRange (1.0, 120.0, 1.0);
    liveAttackSlider.setValue (8.0, juce::dontSendNotification);
    liveReleaseSlider.setRange (40.0, 2000.0, 10.0);
    liveReleaseSlider.setValue (320.0, juce::dontSendNotification);
    for (auto* s : { &liveAttackSlider, &liveReleaseSlider })
    {
        s->onValueChange = [this] { applyLivePlaySettings(); };
        styleLiveSlider (*s, lookAndFeel);
    }

    for (auto* t : { &roundRobinToggle, &showSampledKeysToggle, &liveMonoMonitorToggle })
    {
        t->setClickingTogglesState (true);
        t->setColour (juce::ToggleButton::textColourId, juce::Colour (liveText));
    }
    // Just stores the choice; sampleIndexForLiveNote passes it on when the next note is played.
    roundRobinToggle.onClick = [this] { roundRobinPlay = roundRobinToggle.getToggleState(); };
    showSampledKeysToggle.onClick = [this] { setShowSampledKeys (showSampledKeysToggle.getToggleState(), false); };
    showSampledKeysToggle.setTooltip (
        "Show sampled keys\n\nWhen enabled, any live note (on-screen keyboard, external MIDI, or computer keyboard) "
        "jumps the editor to the sample that owns that note zone and keeps that card outlined in orange.\n\nNearby "
        "pitches map to the nearest sampled root - e.g. play D3 and the C3 sample card is marked.");
    liveMonoMonitorToggle.setTooltip ("Hear mono\n\nMonitoring only: downmix stereo to mono while auditioning (Live "
                                      "Play and card preview). Does not change Export Mono - set that separately on "
                                      "the Export tab if you want mono files.");
    liveMonoMonitorToggle.onClick = [this]
    {
        const bool on = liveMonoMonitorToggle.getToggleState();
        {
            // Writes the same field as applyLivePlaySettings, under the same mutex, but leaves the
            // mode, fades and reverb alone.
            const std::lock_guard lock (playbackEngine.source.mutex);
            playbackEngine.source.monoMonitoring = on;
        }
        liveMonoMonitorToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (on ? monoOnText : liveText));
    };

    for (auto& b : reverbButtons)
    {
        b.setClickingTogglesState (true);
        b.onClick = [this]
        {
            // The buttons are brought into line first because applyLivePlaySettings reads the
            // reverb number from their toggle states.
            syncLiveReverbButtons();
            applyLivePlaySettings();
        };
    }
    reverbButtons[0].setToggleState (true, juce::dontSendNotification);
    reverbCombo.setSelectedId (1, juce::dontSendNotification);
    reverbCombo.setVisible (false);
}

// Ids 1 and 2 both loop and differ just in the engine mode, so going from 1 to 2 skips the block
// below. Going to 3 changes looping to one shot, which has to reach the samples, the autosampler
// and the header buttons.
void MainComponent::onLivePlayModeChanged()
{
    const int id = livePlayModeBox.getSelectedId();
    const bool looping = id == 1 || id == 2;
    if (looping != loopModeEnabled)
    {
        loopModeEnabled = looping;
        applyLoopModeToSamples();
        syncAutosamplerCaptureMode();
        styleToggleButton (loopModeButton, looping);
        styleToggleButton (oneShotModeButton, ! looping);
        loopModeButton.repaint();
        oneShotModeButton.repaint();
        updateCrossfadeControls();
    }
    // Needed even when looping did not change, since the engine tells ids 1 and 2 apart.
    applyLivePlaySettings();
}

void MainComponent::setUpPreviewVolumeAndScrollToast()
{
    auto& slider = editorPreviewGainSlider;
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
    slider.setRange (0.0, 1.0, 0.001);
    // Set before onValueChange is assigned, so editorPreviewGain and the engine's gain are not
    // touched during setup.
    slider.setValue (1.0, juce::dontSendNotification);
    slider.setTextValueSuffix ("x");
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff2a2a2e));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff4a9aea));
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (liveText));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff232327));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff444448));
    slider.onValueChange = [this]
    {
        editorPreviewGain = (float) editorPreviewGainSlider.getValue();
        playbackEngine.outputGain = editorPreviewGain.load();
        // The autosampler is given the addresses of the two gain members, not their values, so
        // these members must outlive its use of them.
        if (autosampler != nullptr)
            autosampler->setPreviewGains (&editorPreviewGain, &hardwareLivePreviewGain);
    };

    cardsViewport.onVisibleAreaChanged = [this] { showScrollIndexToast(); };
}

void MainComponent::showScrollIndexToast()
{
    // Layout changes move the visible area too; only scrolling shows the toast.
    const int viewTop = cardsViewport.getViewPositionY();
    if (viewTop == lastScrollToastViewTop)
        return;
    // Stored before the visibility test, so a scroll made while the viewport is hidden does not
    // bring up the toast later.
    lastScrollToastViewTop = viewTop;
    if (! cardsViewport.isVisible() || cards.size() < 2)
        return;

    std::vector<int> heights;
    heights.reserve (cards.size());
    // A missing card counts as height 0 rather than being left out, which keeps the toast's number
    // in step with the card's place in the list.
    for (const auto& card : cards)
        heights.push_back (card != nullptr ? card->getHeight() : 0);
    const int number = scrollToastCardIndex (heights, viewTop) + 1;

    scrollIndexToast.indexText = "Sample " + juce::String (number) + " of " + juce::String ((int) cards.size());
    // Rounded up so the text is not cut short by a fraction of a pixel.
    const int textWidth = (int) std::ceil (juce::Font (13.5f).getStringWidthFloat (scrollIndexToast.indexText));
    // Sized before layoutScrollIndexToast, so that the toast can be placed by its new width.
    scrollIndexToast.setSize (scrollToastWidth (textWidth), 34);
    scrollIndexToast.repaint();
    scrollIndexToast.setVisible (true);
    layoutScrollIndexToast();
    // Both the count and the timer restart with each new scroll position, so continued scrolling
    // keeps the toast up. With one tick used per callback, 19 ticks of 50 ms are about 950 ms.
    cardsScrollToastHideTimer.ticksLeft = 19;
    cardsScrollToastHideTimer.startTimer (50);
}
