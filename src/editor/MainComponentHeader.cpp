// Header widgets of the editor: texts, tooltips and looks at construction, the
// end of construction, the Easy and Expert buttons, toast timers and the
// deferred tour start.
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "export/ExportTargets.h"
#include "editor/ChangeIfDifferent.h"
#include "platform/XmlScreen.h"

namespace
{
// Opaque near-white shared by header buttons, labels, toggles and combo boxes; the leading ff is
// the alpha.
constexpr juce::uint32 headerText = 0xfff0f0f2;

// The label becomes a hidden child. It stays invisible until something else, such as the layout,
// shows it, so the landing and editor labels do not overlap at the start.
void setUpLabel (juce::Component& owner, juce::Label& label, const juce::String& text, float height, bool bold,
                 juce::Justification justification = juce::Justification::centredLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
    owner.addChildComponent (label);
}

// Sets the colours for both toggle states. The text colour is the same in each, so just the
// background tells on from off.
void headerScheme (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a2a2e));
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3a3a3e));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (headerText));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (headerText));
}

// Segmented groups are joined on their touching edges.
template <typename Buttons>
void connectSegments (const Buttons& buttons)
{
    // The outer ends keep their shape: of three buttons the first is joined on the right, the
    // middle one on both sides and the last on the left. A single button gets no joined edge. The
    // order given must be the order on screen.
    const int n = (int) buttons.size();
    for (int i = 0; i < n; ++i)
    {
        int flags = 0;
        if (i > 0)
            flags |= juce::Button::ConnectedOnLeft;
        if (i < n - 1)
            flags |= juce::Button::ConnectedOnRight;
        buttons[(size_t) i]->setConnectedEdges (flags);
    }
}
} // namespace

// Gives the header widgets their texts, items, ranges and handlers and makes them children of the
// editor. finishConstruction builds on this: it replaces some of the texts and hands out colours
// and looks. A widget's range has to be set before its value, because a slider clamps the value to
// the range it has at that moment.
void MainComponent::buildHeaderControls()
{
    // Window head.
    tourHelpButton.setTooltip ("Open the right tour for the current screen - landing, Easy or Expert editor, or the "
                               "Autosampler walkthrough.");
    // The tips name the shortcuts of the system the program runs on.
#if JUCE_MAC
    undoButton.setTooltip ("Undo (up to 5 steps). Shortcut: Cmd+Z (macOS) or Ctrl+Z (Windows).");
    redoButton.setTooltip ("Redo. Shortcut: Cmd+Shift+Z or Ctrl+Shift+Z.");
#else
    undoButton.setTooltip ("Undo (up to 5 steps). Shortcut: Ctrl+Z.");
    redoButton.setTooltip ("Redo. Shortcut: Ctrl+Shift+Z.");
#endif
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };

    // The glyphs are given plain pointers to these drawables, so the drawables must be made first
    // and must live as long as the glyphs.
    quietSpeakerDrawable = makeSpeakerDrawable (false);
    loudSpeakerDrawable = makeSpeakerDrawable (true);
    previewSpeakerLow = std::make_unique<PreviewVolumeSpeakerGlyph> (quietSpeakerDrawable.get(), false);
    previewSpeakerHigh = std::make_unique<PreviewVolumeSpeakerGlyph> (loudSpeakerDrawable.get(), false);

    editorPreviewGainSlider.setComponentID ("EditorPreviewGain");
    editorPreviewGainSlider.setTooltip ("Global Volume (preview only). Applies to editor playback and plugin preview. "
                                        "Does not affect recorded or exported audio.");
    // Both sliders share the same style and the range 0 to 1; the second one gets its wider range
    // right after the loop.
    for (auto* slider : { &editorPreviewGainSlider, &hardwareLivePreviewGainSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange (0.0, 1.0);
        slider->setValue (1.0, juce::dontSendNotification);
    }
    // The hidden monitor gain holds what a profile carries, up to 8x; the
    // panel's monitor volume shows the same gain.
    hardwareLivePreviewGainSlider.setRange (0.0, 8.0);
    // Comes after the wider range on purpose: with 0 to 1 still in place, a gain of 3.5 would be
    // cut to 1. No notification is sent, as the slider is just taking over the stored gain.
    hardwareLivePreviewGainSlider.setValue (hardwareLivePreviewGain.load(), juce::dontSendNotification);
    // The stored gain is written first, then the autosampler is given the addresses of both gains.
    // It gets pointers and not values, so the two members must stay in place while it uses them.
    hardwareLivePreviewGainSlider.onValueChange = [this]
    {
        hardwareLivePreviewGain = (float)hardwareLivePreviewGainSlider.getValue();
        if (autosampler != nullptr)
            autosampler->setPreviewGains (&editorPreviewGain, &hardwareLivePreviewGain);
    };

    // These are shown from the start, while most widgets further down are added hidden. The
    // speaker glyphs must already exist here, since their pointers are read while the list is
    // built.
    for (auto* c : std::initializer_list<juce::Component*> { &tourHelpButton, &undoButton, &redoButton,
                                                             previewSpeakerLow.get(), previewSpeakerHigh.get(),
                                                             &editorPreviewGainSlider, &homeButton,
                                                             &themeToggleButton, &chevronButton })
        addAndMakeVisible (c);
    addChildComponent (hardwareLivePreviewGainSlider);

    // Landing screen.
    setUpLabel (*this, landingTitleLabel, "Brindlex", 34.0f, true, juce::Justification::centred);
    landingTitleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff101010));
    setUpLabel (*this, versionLabel, "2.1.0", 16.0f, true);
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff4a5568));
    landingSubtitleLabel.setText ("Import WAV/AIFF/FLAC/SFZ/SF2, autosample VST/AU/CLAP plugins or hardware synths, "
                                  "and find seamless loops.",
                                  juce::dontSendNotification);
    landingDropLabel.setText ("Drop WAV / AIFF / FLAC / SFZ / SF2 files or folders here\n"
                              "(include the .elmulti file when importing a Tonverk autosample pool)",
                              juce::dontSendNotification);
    // A minimum horizontal scale of 1 stops the label from squeezing its text, so long lines wrap
    // instead of being narrowed.
    for (auto* l : { &landingSubtitleLabel, &landingDropLabel })
    {
        l->setJustificationType (juce::Justification::centred);
        l->setComponentID ("brindlexLandingWrapLabel");
        l->setMinimumHorizontalScale (1.0f);
        addChildComponent (*l);
    }
    landingSubtitleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff333333));
    landingDropLabel.setColour (juce::Label::textColourId, juce::Colour (0xff3a3a3a));

    // finishConstruction later changes the texts of the import and autosample buttons to "New
    // Upload" and "New Autosample"; a lasting change to either has to be made there as well.
    importButton.setButtonText ("Import WAV/AIFF/FLAC...");
    autosampleButton.setButtonText ("Autosample");
    newSessionButton.setButtonText ("New Session");
    importButton.setTooltip ("Open audio files (WAV, AIFF, FLAC, SFZ) into the editor.");
    autosampleButton.setTooltip ("Open the Autosampler to capture a plugin or hardware into multisamples.");
    newSessionButton.setTooltip ("Start a new session or go back from the autosampler. Loaded samples are removed "
                                 "when starting fresh (asks first).");
    homeButton.setTooltip ("Return to the empty start screen (asks first). Closes the autosampler if open and clears "
                           "all loaded samples.");
    themeToggleButton.setTooltip ("Switch between bright (sun) and dark (moon) appearance. Your choice is saved for "
                                  "the next launch.");
    // Import and Autosample are visible on the empty start screen, whereas New Session stays
    // hidden until there is something to leave.
    addAndMakeVisible (importButton);
    addAndMakeVisible (autosampleButton);
    addChildComponent (newSessionButton);

    // Editor strip: the legacy single-sample controls stay hidden in every layout.
    setUpLabel (*this, sampleEditorHeadingLabel, "Sample Editor", 13.0f, true);
    sampleEditorHeadingLabel.setColour (juce::Label::textColourId, juce::Colour (0xff111111));
    setUpLabel (*this, sampleInfoLabel, "No sample selected.", 13.0f, false, juce::Justification::topLeft);
    sampleInfoLabel.setColour (juce::Label::textColourId, juce::Colour (0xff202020));
    setUpLabel (*this, matchRatingLabel, "Seamless Match: --", 13.0f, false);
    setUpLabel (*this, importLoopModeLabel, "Loop Mode:", 13.0f, false);
    setUpLabel (*this, zoomLabel, "Zoom:", 13.0f, false);
    setUpLabel (*this, crossfadeLabel, "Crossfade", 13.0f, false);
    setUpLabel (*this, crossfadeValueLabel, "0 samples", 13.0f, false);
    for (auto* l : { &exportSizeLabel, &batchStatsLabel })
    {
        l->setTooltip ("Estimated size of the uncompressed audio in the export bundle - roughly the RAM your sampler "
                       "will use. The ZIP on disk is usually smaller.");
        addChildComponent (*l);
    }
    // setLookAndFeel takes no ownership: the look stays a member of the editor, and the label just
    // refers to it.
    batchStatsLabel.setLookAndFeel (&batchStatsLabelLookAndFeel);

    importLoopModeBox.addItem ("Keep Existing Loop", 1);
    importLoopModeBox.addItem ("Find New Loop", 2);
    // Selected from the start: profiles and sessions write the selected id and
    // read anything below 2 as 1, so an empty selection would not come back.
    importLoopModeBox.setSelectedId (1, juce::dontSendNotification);
    importLoopModeBox.setTooltip ("Loop playback mode for editor preview.");
    // These ids run Equal, Linear, Smooth, Late, while the curve buttons below run Equal, Smooth,
    // Late, Linear. A button's place in its row is therefore not the id of its curve.
    crossfadeCurveBox.addItem ("Equal", 1);
    crossfadeCurveBox.addItem ("Linear", 2);
    crossfadeCurveBox.addItem ("Smooth", 3);
    crossfadeCurveBox.addItem ("Late", 4);
    crossfadeCurveBox.setTooltip ("Crossfade curve shape across the loop seam.");
    sampleSelector.setTooltip ("Pick the active layer to edit.");

    easyModeButton.setButtonText ("Easy");
    expertModeButton.setButtonText ("Expert");
    easyModeButton.setTooltip ("Easy - trim, level, name, and export. Hides advanced controls.");
    expertModeButton.setTooltip ("Expert - full controls: Live Play, Loop Find, and Export tabs.");
    addAndMakeVisible (easyModeButton);
    addAndMakeVisible (expertModeButton);

    findLoopButton.setButtonText ("Find Loop");
    findLoopButton.setTooltip ("Search for a seamless loop on the focused sample using the current Loop Find settings.");
    applyToAllButton.setButtonText ("Apply To All");
    applyToAllButton.setTooltip ("Copy compatible settings from this card to every layer.");
    playFullButton.setButtonText ("Play Full");
    playFullButton.setTooltip ("Play the whole sample from start to end.");
    playFromStartButton.setButtonText ("From Start");
    playFromStartButton.setTooltip ("Play from the start through the loop, then continue looping.");
    loopPreviewButton.setButtonText ("Loop Preview");
    loopPreviewButton.setTooltip ("Loop preview - play the loop region only.");

    // The tooltip is worked out from fixed places in each text: character 0 is the side, 2 the
    // sign and 3 the amount. "E -5" gives "Move loop end 5 samples to the left." A new entry has
    // to keep this layout, and there must be a text for each button.
    static const char* const nudgeTexts[] = { "S -1", "S +1", "E -1", "E +1", "S -5", "S +5", "E -5", "E +5" };
    for (size_t i = 0; i < nudgeButtons.size(); ++i)
    {
        const bool start = nudgeTexts[i][0] == 'S';
        const bool left = nudgeTexts[i][2] == '-';
        const char* amount = nudgeTexts[i][3] == '1' ? "1 sample" : "5 samples";
        nudgeButtons[i].setButtonText (nudgeTexts[i]);
        nudgeButtons[i].setTooltip (juce::String ("Move loop ") + (start ? "start " : "end ") + amount + " to the "
                                    + (left ? "left." : "right."));
    }

    crossfadeAmountSlider.setTooltip ("Crossfade length applied at the loop seam (X-ray and manual loops).");
    waveformZoomSlider.setTooltip ("Waveform zoom - drag to widen or narrow the displayed range.");

    // Added hidden. The nudge buttons follow in a loop of their own because they live in an array.
    for (auto* c : std::initializer_list<juce::Component*> {
             &importLoopModeBox, &crossfadeCurveBox, &sampleSelector, &findLoopButton, &applyToAllButton,
             &playFullButton, &playFromStartButton, &loopPreviewButton, &crossfadeAmountSlider,
             &waveformZoomSlider, &sampleList })
        addChildComponent (c);
    for (auto& b : nudgeButtons)
        addChildComponent (b);

    // Live Play strip.
    setUpLabel (*this, midiInLabel, "MIDI IN", 11.0f, true);
    midiInputBox.setTooltip ("MIDI input device for live preview.");
    rescanMidiButton.setButtonText ("Rescan");
    livePlayPanelButton.setButtonText ("Live Play  >");
    livePlayPanelButton.setTooltip ("Show or hide the Live Play controls.");
    livePlayToggle.setButtonText ("Live Play");
    livePlayToggle.setTooltip ("Live Play - route MIDI input to the built-in sampler over the loaded samples.");
    setUpLabel (*this, livePlayModeLabel, "MODE", 13.0f, true);
    livePlayModeBox.addItem ("Start + Loop", 1);
    livePlayModeBox.addItem ("Loop only", 2);
    livePlayModeBox.addItem ("One shot once", 3);
    livePlayModeBox.setTooltip ("Audition mode: Start + Loop, Loop only, or One shot once.");
    liveFadeInToggle.setButtonText ("Fade In");
    liveFadeOutToggle.setButtonText ("Fade Out");
    liveFadeInToggle.setTooltip ("Apply a short fade-in to live preview voices.");
    liveFadeOutToggle.setTooltip ("Apply a short fade-out to live preview voices on release.");
    setUpLabel (*this, attackLabel, "ATTACK", 13.0f, true);
    setUpLabel (*this, releaseLabel, "RELEASE", 13.0f, true);
    liveAttackSlider.setTooltip ("Attack time for live preview voices (note-on fade-in).");
    liveReleaseSlider.setTooltip ("Release time for live preview voices (note-off fade-out).");
    roundRobinToggle.setButtonText ("RR");
    roundRobinToggle.setTooltip ("Round Robin: cycle through sampled variants on each note-on. Off plays only the "
                                 "first variant.");
    showSampledKeysToggle.setButtonText ("Keys");
    liveMonoMonitorToggle.setButtonText ("Mono");
    setUpLabel (*this, reverbLabel, "REVERB", 13.0f, true);
    reverbCombo.addItem ("Reverb Off", 1);
    reverbCombo.addItem ("Reverb Low", 2);
    reverbCombo.addItem ("Reverb Mid", 3);
    reverbCombo.addItem ("Reverb High", 4);
    reverbCombo.setTooltip ("Audition reverb amount - preview only, not exported.");
    // Texts and tips are read by button index, so both tables need an entry for each reverb
    // button.
    static const char* const reverbTexts[] = { "Off", "Low", "Mid", "High" };
    static const char* const reverbTips[] = { "off", "low", "medium", "high" };
    for (size_t i = 0; i < reverbButtons.size(); ++i)
    {
        reverbButtons[i].setButtonText (reverbTexts[i]);
        reverbButtons[i].setTooltip (juce::String ("Audition reverb: ") + reverbTips[i] + ".");
        // Buttons with the same group id under the same parent switch each other off, so at most
        // one amount is lit. The ids of the groups in this header must differ from each other.
        reverbButtons[i].setRadioGroupId (9922);
    }

    // Loop Find strip and Expert tabs.
    setUpLabel (*this, loopAlgorithmLabel, "LOOP DETECTION ALGORITHM", 11.0f, true);
    fluxButton.setButtonText ("Flux");
    xrayButton.setButtonText ("X-ray");
    helixButton.setButtonText ("Helix");
    fluxButton.setTooltip ("Flux - best for very steady sounds with little or no modulation (raw saw, sine, "
                           "pulse-width).");
    xrayButton.setTooltip ("X-ray - best for moderately moving sounds with small timbral changes.");
    helixButton.setTooltip ("Helix - best for complex material. A good first try for most sounds.");
    setUpLabel (*this, helixAmountLabel, "HELIX AMOUNT", 11.0f, true);
    helixAmountSlider.setTooltip ("Helix assist amount - higher values smooth complex loops at the cost of detail.");
    setUpLabel (*this, helixBlendLabel, "Blend", 10.0f, false);
    static const char* const blendTips[] = {
        "Helix blend 1 - even crossfade across the assist window.",
        "Helix blend 2 - equal-power curve for steadier loudness through the fade.",
        "Helix blend 3 - balanced default. Works for most sources.",
        "Helix blend 4 - advanced option, strong on steady tones, less reliable on noisy material.",
    };
    // The faces count from 1 and the array from 0, so button "3" is index 2. The tips are read by
    // the same index and must cover each button.
    for (size_t i = 0; i < helixBlendButtons.size(); ++i)
    {
        helixBlendButtons[i].setButtonText (juce::String ((int) i + 1));
        helixBlendButtons[i].setTooltip (blendTips[i]);
    }
    loopFindTabButton.setButtonText ("Loop Detection");
    livePlayTabButton.setButtonText ("Live Play");
    loopFindTabButton.setTooltip ("Show the Loop Find tab.");
    livePlayTabButton.setTooltip ("Show the Live Play tab.");
    // These two form a radio pair, and finishConstruction makes their clicks toggle. They choose
    // between the same pages as the first two entries of the tab bar below.
    loopFindTabButton.setRadioGroupId (9944);
    livePlayTabButton.setRadioGroupId (9944);
    setUpLabel (*this, captureModeLabel, "MODE", 11.0f, true);
    loopModeButton.setButtonText ("Loop");
    oneShotModeButton.setButtonText ("One Shot");
    loopModeButton.setTooltip ("Editor and Live Play loop the sample when a loop exists. Also sets the next "
                               "Autosampler render to multi-loop capture.");
    oneShotModeButton.setTooltip ("Editor and Live Play play through once (loop points stay editable). Also sets the "
                                  "next Autosampler render to one-shot WAVs.");
    layer1Button.setButtonText ("Layer 1");
    layer2Button.setButtonText ("Layer 2");
    layer1Button.setTooltip ("Layer 1 samples (below keyboard split). Loop / One Shot applies to this layer only.");
    layer2Button.setTooltip ("Layer 2 samples (split note and above). Loop / One Shot applies to this layer only.");
    for (size_t i = 0; i < batchSnapshotButtons.size(); ++i)
    {
        batchSnapshotButtons[i].setButtonText (juce::String ((int) i + 1));
        batchSnapshotButtons[i].setTooltip ("Batch snapshot " + juce::String ((int) i + 1)
                                            + " - first click stores all loop settings, second click restores them.");
    }
    clearBatchSnapshotsButton.setButtonText ("Reset");
    clearBatchSnapshotsButton.setTooltip ("Clear all batch snapshot slots in the header. Card snapshots are not "
                                          "affected.");
    // The insert positions fix the page numbers used elsewhere: selectExpertHeaderTab takes 0 as
    // Live Play, and selectExpertMode opens 1, Loop Detection. Reordering the tabs means changing
    // those numbers too.
    const auto tabColour = juce::Colour (0xff24242c);
    expertTabs.addTab ("Live Play", tabColour, 0);
    expertTabs.addTab ("Loop Detection", tabColour, 1);
    expertTabs.addTab ("Export", tabColour, 2);
    expertTabs.setLookAndFeel (expertHeaderTabsLookAndFeel.get());
    releaseTailToggle.setButtonText ("Release tail");

    // Short signs to begin with; finishConstruction replaces them with the curve names.
    curveEqualButton.setButtonText ("~");
    curveSmoothButton.setButtonText ("S");
    curveLateButton.setButtonText ("L");
    curveLinearButton.setButtonText ("/");
    curveEqualButton.setTooltip ("Crossfade curve: Equal - neutral fade between loop ends.");
    curveSmoothButton.setTooltip ("Crossfade curve: Smooth - gentle, less audible mid-fade.");
    curveLateButton.setTooltip ("Crossfade curve: Late - keeps the start of the loop dominant longer.");
    curveLinearButton.setTooltip ("Crossfade curve: Linear - straight crossfade across the seam.");
    for (auto* b : { &curveEqualButton, &curveSmoothButton, &curveLateButton, &curveLinearButton })
        b->setRadioGroupId (9911);
    setUpLabel (*this, globalCrossfadeLabel, "GLOBAL CROSSFADE", 11.0f, true);

    // Export strip.
    setUpLabel (*this, patchNameLabel, "NAME", 11.0f, true);
    // The false keeps the editor from reporting this starting text as a change.
    namePrefixEditor.setText ("record", false);
    applyToAllHeaderButton.setButtonText ("Apply To All");
    applyToAllHeaderButton.setTooltip ("Apply this patch name to every included sample.");
    setUpLabel (*this, exportTargetLabel, "TARGET", 11.0f, true);
    // An id is the table row plus one, so id 1 reads row 0. The list decides the order shown,
    // while the id stays tied to its row, so the entries can be reordered without changing what an
    // id means.
    for (const int id : exportDeviceBoxListOrder())
        exportTargetBox.addItem (exportTargetTable()[(size_t) id - 1].itemText, id);
    exportTargetBox.setTooltip ("Target device for export - sets default sample rate, format, and folder layout.");
    exportFormatBox.setTooltip ("Audio format for exported files.");
    setUpLabel (*this, exportTailLabel, "TAIL", 11.0f, true);
    tailModeBox.addItem ("Cut at LoopEnd (+32)", 1);
    tailModeBox.addItem ("Original (As Is)", 2);
    tailModeBox.setTooltip ("How the tail after the loop is shaped on export.");
    setUpLabel (*this, exportPeakLabel, "PEAK", 11.0f, true);
    exportPeakSlider.setTooltip ("Export peak ceiling in dBFS (-6.0 to -0.1). Caps the loudest sample on each layer.");
    // The range comes first, so that the starting value of -0.1, its upper end, is accepted as it
    // is.
    exportPeakSlider.setRange (-6.0, -0.1, 0.1);
    exportPeakSlider.setValue (-0.1, juce::dontSendNotification);
    setUpLabel (*this, exportLoopOnlyLabel, "LOOP ONLY", 11.0f, true);
    exportLoopOnlyToggle.setTooltip ("Export only the audio between loop start and loop end. One-shots are skipped.");
    setUpLabel (*this, loopOnReleaseLabel, "LOOP ON RELEASE", 11.0f, true);
    setUpLabel (*this, exportMonoLabel, "MONO", 11.0f, true);
    exportMonoToggle.setTooltip ("Downmix stereo samples to mono on export (loops and crossfade preserved). Does not "
                                 "change Live Play monitoring.");
    setUpLabel (*this, exportSectionLabel, "EXPORT", 11.0f, true);
    zipButton.setButtonText ("Zip");
    folderButton.setButtonText ("Folder");
    setUpLabel (*this, batchSnapshotsLabel, "BATCH SNAPSHOTS", 11.0f, true);

    // Style and text box are common to all of these, but their ranges are not set in this loop:
    // some follow below and the peak range is set above.
    for (auto* slider : { &crossfadeAmountSlider, &globalCrossfadeSlider, &waveformZoomSlider, &liveAttackSlider,
                          &liveReleaseSlider, &helixAmountSlider, &exportPeakSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }
    // The range is widened to 100 before the stored percentage is shown; otherwise the slider
    // would clamp it.
    helixAmountSlider.setRange (0.0, 100.0, 1.0);
    helixAmountSlider.setValue (selectedHelixAssistPercent, juce::dontSendNotification);
    // Starts at 20 on a scale of 0 to 50; selectEasyMode sets it to 0.
    globalCrossfadeSlider.setRange (0.0, 50.0, 1.0);
    globalCrossfadeSlider.setValue (20.0, juce::dontSendNotification);

    // The labels in this list were already added by setUpLabel, so the parent test skips them and
    // adds the remaining controls, hidden. It also lets a control be added earlier on its own
    // without harm.
    for (auto* c : expertStripControls())
        if (c->getParentComponent() == nullptr)
            addChildComponent (c);
    // Controls outside the expert strip list that still need a parent, treated the same way.
    for (auto* c : std::initializer_list<juce::Component*> { &rescanMidiButton, &livePlayPanelButton,
                                                             &livePlayToggle, &liveFadeInToggle, &liveFadeOutToggle,
                                                             &loopFindTabButton, &livePlayTabButton, &reverbCombo,
                                                             &expertTabs })
        if (c->getParentComponent() == nullptr)
            addChildComponent (c);

    // Cards area and overlays.
    cardsViewport.setViewedComponent (&cardsContainer, false);
    // A vertical scroll bar and no horizontal one. The viewport was told not to delete the
    // container, which stays a member of the editor.
    cardsViewport.setScrollBarsShown (true, false);
    cardsViewport.onVisibleAreaChanged = [this] { layoutScrollIndexToast(); };
    addChildComponent (cardsViewport);
    // The toast lies on top of the cards, so it must let clicks and drags through to them.
    scrollIndexToast.setInterceptsMouseClicks (false, false);
    scrollIndexToast.setAlwaysOnTop (true);
    scrollIndexToast.setSize (180, 30);
    addChildComponent (scrollIndexToast);
    cardsScrollToastHideTimer.owner = this;
    exportResultToast.setAlwaysOnTop (true);
    // A click hides the toast early. The countdown is stopped too, or a late tick could hide the
    // next toast before its time.
    exportResultToast.onClick = [this]
    {
        exportResultToastHideTimer.stopTimer();
        exportResultToast.setVisible (false);
    };
    addChildComponent (exportResultToast);
    exportResultToastHideTimer.owner = this;
    exportHintOverlay.setAlwaysOnTop (true);
    exportHintOverlay.onDismiss = [this] { exportHintOverlay.setVisible (false); };
    addChildComponent (exportHintOverlay);
    addChildComponent (keyboardFabButton);

    // Actions whose work belongs to parts of the editor that do not exist yet
    // stay disabled, so a click never seems to do what did not happen.
    for (juce::Button* b : std::initializer_list<juce::Button*> { &findLoopButton, &applyToAllButton })
        b->setEnabled (false);
    tourHelpButton.onClick = [this] { guidedTours->showTourForCurrentScreen(); };
    // These helpers come after the widgets above have their items, ranges and parents, so they can
    // rely on them.
    setUpLivePlayControls();
    setUpPreviewVolumeAndScrollToast();
    wireLoopFindControls();
    wireSessionActions();
    wireHeaderAuditionAndLoopEdit();

    // headerCollapsed is what the editor goes by, and the chevron's own flag decides how the arrow
    // is drawn. Both must change together, as they do in showPanelOrExpandHeader. The layout runs
    // again because collapsing changes the room left for the rest.
    chevronButton.onClick = [this]
    {
        headerCollapsed = ! headerCollapsed;
        chevronButton.collapsed = headerCollapsed;
        chevronButton.repaint();
        resized();
        repaint();
    };
    themeToggleButton.onToggle = [this] (bool dark) { onThemeToggle (dark); };
    setUpExportHeaderControls();
    createWavetableView();
}

// One list of the strip's controls, built afresh on each call. The pointers refer to members and
// own nothing, so they are valid as long as the editor is. buildHeaderControls gives a parent to
// those that lack one, so a control left out of this list has to be added to the editor elsewhere.
std::vector<juce::Component*> MainComponent::expertStripControls()
{
    return { &midiInLabel, &midiInputBox, &rescanMidiButton, &livePlayModeLabel, &livePlayModeBox, &attackLabel,
             &liveAttackSlider, &releaseLabel, &liveReleaseSlider, &reverbLabel, &reverbButtons[0],
             &reverbButtons[1], &reverbButtons[2], &reverbButtons[3], &loopAlgorithmLabel, &fluxButton, &xrayButton,
             &helixButton, &captureModeLabel, &loopModeButton, &oneShotModeButton, &layer1Button, &layer2Button,
             &batchSnapshotsLabel, &batchSnapshotButtons[0], &batchSnapshotButtons[1], &batchSnapshotButtons[2],
             &batchSnapshotButtons[3], &clearBatchSnapshotsButton, &helixAmountLabel, &helixAmountSlider,
             &helixBlendLabel, &helixBlendButtons[0], &helixBlendButtons[1], &helixBlendButtons[2],
             &helixBlendButtons[3], &globalCrossfadeLabel, &globalCrossfadeSlider, &curveEqualButton,
             &curveSmoothButton, &curveLateButton, &curveLinearButton, &releaseTailToggle, &exportTargetLabel,
             &exportTargetBox, &exportFormatBox, &tailModeBox, &exportTailLabel, &exportPeakLabel,
             &exportPeakSlider, &loopOnReleaseToggle, &exportLoopOnlyToggle, &exportMonoToggle,
             &exportLoopOnlyLabel, &exportMonoLabel, &loopOnReleaseLabel, &zipButton, &folderButton,
             &exportSectionLabel, &patchNameLabel, &namePrefixEditor, &applyToAllHeaderButton,
             &roundRobinToggle, &showSampledKeysToggle, &liveMonoMonitorToggle };
}

// Turns the bare widgets into the styled start state, then brings up size, audio and theme. The
// order matters: looks are made before they are handed out, the first layout runs with the widgets
// ready, and the audio thread starts after the data it uses is in place.
void MainComponent::finishConstruction()
{
    // Loop and One Shot show one flag from two sides, so exactly one of them is lit.
    styleToggleButton (loopModeButton, loopModeEnabled);
    styleToggleButton (oneShotModeButton, ! loopModeEnabled);

    setTextIfDifferent (importButton, "New Upload");
    setTextIfDifferent (autosampleButton, "New Autosample");

    // Plain header colours for the text buttons. Easy and Expert are left out because
    // styleToggleButton gives them colours that depend on the mode.
    for (auto* b : { &importButton, &newSessionButton, &autosampleButton, &applyToAllHeaderButton })
        headerScheme (*b);
    applyToAllHeaderButton.setLookAndFeel (compactHdrTextButtonLookAndFeel.get());

    for (auto* b : { &rescanMidiButton, &livePlayPanelButton, &fluxButton, &xrayButton, &helixButton,
                     &clearBatchSnapshotsButton, &loopFindTabButton, &livePlayTabButton })
        headerScheme (*b);
    // The list compiles while the three arrays have the same type, and so the same size. Giving
    // one group another number of buttons means giving it a loop of its own.
    for (auto* group : { &helixBlendButtons, &batchSnapshotButtons, &reverbButtons })
        for (auto& b : *group)
            headerScheme (b);

    batchSnapshotsLabel.setColour (juce::Label::textColourId, juce::Colour (headerText));

    // These section labels share one look through a reference, so a change to that look reaches
    // the whole strip.
    for (auto* l : { &exportTargetLabel, &exportTailLabel, &exportPeakLabel, &exportLoopOnlyLabel,
                     &loopOnReleaseLabel, &exportMonoLabel, &exportSectionLabel, &midiInLabel, &livePlayModeLabel,
                     &attackLabel, &releaseLabel, &reverbLabel, &loopAlgorithmLabel, &helixAmountLabel,
                     &captureModeLabel, &batchSnapshotsLabel, &globalCrossfadeLabel, &helixBlendLabel })
        l->setLookAndFeel (&getExpertStripSectionLabelLookAndFeel());

    styleExportPackagingButton (zipButton, true);
    styleExportPackagingButton (folderButton, true);

    // Each array must name its buttons from left to right, because connectSegments takes the first
    // and last as the outer ends.
    connectSegments (std::array<juce::Button*, 2> { &easyModeButton, &expertModeButton });
    connectSegments (std::array<juce::Button*, 4> { &reverbButtons[0], &reverbButtons[1], &reverbButtons[2],
                                                    &reverbButtons[3] });
    connectSegments (std::array<juce::Button*, 3> { &fluxButton, &xrayButton, &helixButton });
    connectSegments (std::array<juce::Button*, 2> { &loopFindTabButton, &livePlayTabButton });
    connectSegments (std::array<juce::Button*, 2> { &loopModeButton, &oneShotModeButton });
    connectSegments (std::array<juce::Button*, 2> { &layer1Button, &layer2Button });
    connectSegments (std::array<juce::Button*, 4> { &helixBlendButtons[0], &helixBlendButtons[1],
                                                    &helixBlendButtons[2], &helixBlendButtons[3] });
    connectSegments (std::array<juce::Button*, 4> { &curveEqualButton, &curveSmoothButton, &curveLateButton,
                                                    &curveLinearButton });
    connectSegments (std::array<juce::Button*, 2> { &zipButton, &folderButton });

    // The curve buttons get colours of their own instead of headerScheme: a grey text when off,
    // and white on blue for the chosen curve.
    for (auto* b : { &curveEqualButton, &curveSmoothButton, &curveLateButton, &curveLinearButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a3a42));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3a7bd5));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff9999a0));
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
    setTextIfDifferent (curveEqualButton, "Equal");
    setTextIfDifferent (curveSmoothButton, "Smooth");
    setTextIfDifferent (curveLateButton, "Late");
    setTextIfDifferent (curveLinearButton, "Linear");

    for (auto* box : { &exportTargetBox, &exportFormatBox, &tailModeBox, &midiInputBox, &livePlayModeBox, &reverbCombo })
        styleHeaderComboBox (*box);

    loopOnReleaseToggle.setTooltip ("One-shot playback continues through the release tail after the loop end.");
    // Made before the loop below hands it to the switches. The editor owns it, and the switches
    // keep just a reference.
    headerSwitchLookAndFeel = std::make_unique<HeaderSwitchLookAndFeel>();
    for (auto* t : { &loopOnReleaseToggle, &exportLoopOnlyToggle, &exportMonoToggle, &livePlayToggle,
                     &liveFadeInToggle, &liveFadeOutToggle })
        t->setColour (juce::ToggleButton::textColourId, juce::Colour (headerText));

    // The starting state is set without notification and before the handler is attached, so
    // construction does not run onReleaseTailToggled.
    releaseTailToggle.setToggleState (true, juce::dontSendNotification);
    releaseTailToggle.setTooltip ("Tailor the tail after the loop to fit the loop. Not used in Flux mode.");
    releaseTailToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (headerText));
    // The loop previews and the export read the switch.
    releaseTailToggle.onClick = [this] { onReleaseTailToggled(); };

    // Wider than the colour loop above: the release tail switch got its text colour separately,
    // and the last three get the look without a text colour here.
    for (auto* t : { &loopOnReleaseToggle, &releaseTailToggle, &exportLoopOnlyToggle, &exportMonoToggle,
                     &livePlayToggle, &liveFadeInToggle, &liveFadeOutToggle, &roundRobinToggle,
                     &showSampledKeysToggle, &liveMonoMonitorToggle })
        t->setLookAndFeel (headerSwitchLookAndFeel.get());

    globalCrossfadeSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff151518));
    globalCrossfadeSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff4a9aea));
    globalCrossfadeSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffececf0));

    refreshExpertHeaderTabs();
    updateRoundRobinToggle();

    // Handlers are attached after the tabs exist, since the loop below walks the tabs that are
    // there at this moment.
    easyModeButton.onClick = [this] { selectEasyMode(); };
    expertModeButton.onClick = [this] { selectExpertMode(); };
    for (int i = 0; i < expertTabs.getNumTabs(); ++i)
        if (auto* tab = expertTabs.getTabButton (i))
            tab->onClick = [this, i] { selectExpertHeaderTab (i); };
    // A radio pair: a click on the unlit one fires both handlers, the one
    // turned off first, so the lit button's absolute choice wins.
    for (auto* b : { &loopFindTabButton, &livePlayTabButton })
        b->setClickingTogglesState (true);
    // Loop Detection is lit first and Live Play set to off, both silently, so neither handler runs
    // before the editor is ready.
    loopFindTabButton.setToggleState (true, juce::dontSendNotification);
    livePlayTabButton.setToggleState (false, juce::dontSendNotification);
    // The numbers are page numbers of the tab bar, not the order of the two buttons: the left
    // button opens page 1 and the right one page 0.
    loopFindTabButton.onClick = [this] { selectExpertHeaderTab (1); };
    livePlayTabButton.onClick = [this] { selectExpertHeaderTab (0); };

    // The target may have been selected without notification, so its handler is run once by hand
    // to bring the controls that depend on it into line. Calling an empty std::function would
    // throw, hence the test.
    if (exportTargetBox.onChange)
        exportTargetBox.onChange();

    livePlayToggle.setToggleState (false, juce::dontSendNotification);

    // Starts in Easy mode by setting just the flag and the two buttons. Unlike selectEasyMode,
    // this leaves the algorithm, the Helix amount and the global crossfade as they are.
    expertMode = false;
    easyModeButton.setEnabled (true);
    expertModeButton.setEnabled (true);
    styleToggleButton (easyModeButton, ! expertMode);
    styleToggleButton (expertModeButton, expertMode);
    easyModeButton.setToggleState (! expertMode, juce::dontSendNotification);
    expertModeButton.setToggleState (expertMode, juce::dontSendNotification);

    // Changing the size runs resized() straight away, so the widgets and looks it lays out must
    // exist by now.
    setSize (1400, 900);
    updateUndoRedoButtons();

    // Without settings, or when the stored text does not yield a valid document, the saved setup
    // is left as it was and audio starts without it.
    if (auto* settings = getUserSettings())
        if (auto xml = parseScreenedXml (settings->getValue ("audioDeviceSetupXml")))
        {
            // The setup is shared with the engine's own thread, so it is swapped in under the
            // device mutex. It has to be there before the audio start below.
            const std::lock_guard lock (playbackEngine.getDeviceMutex());
            playbackEngine.savedDeviceSetup = std::move (xml);
        }

    // Audio opens on the engine's own thread; the window never waits for it.
    playbackEngine.source.liveSamples = &samples;
    // Comes after the saved device setup and the sample pointer, because from here on the engine
    // works on another thread. That pointer refers to the member vector itself, so the vector must
    // outlive its use by the engine.
    playbackEngine.startAudioInitAsync();
    playbackEngine.installHotplugListener();

    applyUiTextScale();

    // Without a settings store the current theme flag stays; with one, a missing entry means the
    // bright theme.
    if (settingsStore != nullptr)
        darkThemeEnabled = settingsStore->getBoolValue (SettingsKeys::uiDarkThemeEnabled, false);
    // The button's flag is set directly and not through onToggle, so showing the stored theme does
    // not count as a choice by the user.
    if (themeToggleButton.isDark != darkThemeEnabled)
    {
        themeToggleButton.isDark = darkThemeEnabled;
        themeToggleButton.repaint();
    }
    // Applied even if the flag did not change, since the colours have to be set once in either
    // theme.
    applyThemeColours();

    // Raises the button above children added after it; false keeps it from taking the keyboard
    // focus.
    keyboardFabButton.toFront (false);
}

// Live Play (0), Loop Detection (1) or Export (2) in the Expert header.
void MainComponent::selectExpertHeaderTab (int index)
{
    // Reached from the tab bar and from the radio pair. The index and the Live Play flag are
    // stored first, because the refresh and the layout that follow go by them. Pages 1 and 2 both
    // leave the flag off.
    expertHeaderTabIndex = index;
    livePlayTabSelected = index == 0;
    refreshExpertHeaderTabs();
    updateLayerButtons();
    resized();
    repaint();
}

//==============================================================================
// A mode switch keeps an open autosampler panel as it is; otherwise the
// header opens so that the new mode's controls show.
void MainComponent::showPanelOrExpandHeader()
{
    // The callers must set expertMode and, for Easy, the algorithm before coming here, because
    // both are passed on to the panel. An open panel gets the new mode and stays visible, and the
    // header keeps its state.
    if (autosamplerOpen && autosampler != nullptr)
    {
        autosampler->setEasyWorkflowMode (! expertMode);
        // The panel takes the algorithm by name: 0 is "flux", 1 is "xray" and any other number
        // "helix".
        autosampler->setLoopFindAlgorithmFromName (
            selectedLoopAlgorithm == 0 ? "flux" : (selectedLoopAlgorithm == 1 ? "xray" : "helix"));
        autosampler->setVisible (true);
    }
    if (! autosamplerOpen)
    {
        // The chevron's flag follows the header's, and the repaint is spared when the arrow
        // already points the right way.
        headerCollapsed = false;
        if (chevronButton.collapsed)
        {
            chevronButton.collapsed = false;
            chevronButton.repaint();
        }
    }
}

// Easy mode hides the advanced controls, so it puts them on fixed values: Helix at 100 percent and
// no global crossfade. selectExpertMode does not bring the earlier values back; the user finds
// Helix and 100 percent there after a visit to Easy.
void MainComponent::selectEasyMode()
{
    expertMode = false;
    selectedLoopAlgorithm = 2;
    // The slider below is moved without notification, so its handler does not copy the value and
    // the member has to be set by hand.
    selectedHelixAssistPercent = 100;
    helixAmountSlider.setValue (100.0, juce::dontSendNotification);
    globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);

    // Runs after the algorithm is set, because an open autosampler panel is told about it here.
    showPanelOrExpandHeader();
    updateCrossfadeControls();

    // The style sets how the buttons look and the toggle state what they report, so both are
    // updated for both buttons.
    styleToggleButton (easyModeButton, true);
    styleToggleButton (expertModeButton, false);
    easyModeButton.setToggleState (true, juce::dontSendNotification);
    expertModeButton.setToggleState (false, juce::dontSendNotification);

    // The cards learn the mode before they are laid out, so that their new layout is worked out
    // for the mode now in force.
    applyModeToCards();
    layoutSampleCards();
    resized();
    repaint();
}

// Opens on Loop Detection whichever tab was used before. The algorithm, the Helix amount and the
// crossfade are kept as they stand.
void MainComponent::selectExpertMode()
{
    expertMode = true;
    // The page is held in three places: this index, the Live Play flag and the tab bar. All three
    // are set here; the false keeps the bar from sending a change message for a move made by the
    // editor itself.
    expertHeaderTabIndex = 1;
    livePlayTabSelected = false;
    expertTabs.setCurrentTabIndex (1, false);
    refreshExpertHeaderTabs();

    styleToggleButton (easyModeButton, false);
    styleToggleButton (expertModeButton, true);
    easyModeButton.setToggleState (false, juce::dontSendNotification);
    expertModeButton.setToggleState (true, juce::dontSendNotification);

    showPanelOrExpandHeader();

    applyModeToCards();
    layoutSampleCards();
    resized();
    repaint();
}

//==============================================================================
void MainComponent::CardsScrollToastHideTimer::timerCallback()
{
    // Counts the ticks down and hides the toast on the last one: starting from 3, it goes on the
    // third tick. A count of 1 or less hides it on the next tick. Setting ticksLeft again while
    // the timer runs extends the display.
    const int old = ticksLeft;
    ticksLeft = old - 1;
    if (old <= 1)
    {
        stopTimer();
        if (owner != nullptr)
            owner->scrollIndexToast.setVisible (false);
    }
}

void MainComponent::ExportResultToastHideTimer::timerCallback()
{
    // The same countdown for the export toast. A click on that toast stops this timer before it
    // runs out.
    const int old = ticksLeft;
    ticksLeft = old - 1;
    if (old <= 1)
    {
        stopTimer();
        if (owner != nullptr)
            owner->exportResultToast.setVisible (false);
    }
}

// JUCE can call this before the tours have been created or after they are gone, so the pointer is
// tested.
void MainComponent::visibilityChanged()
{
    if (guidedTours != nullptr)
        guidedTours->editorVisibilityChanged();
}

// Being placed in a window can bring the editor on screen without its own visible flag changing,
// and JUCE then sends no visibilityChanged. It is called by hand so that the tours hear about this
// case as well.
void MainComponent::parentHierarchyChanged()
{
    menuBarLook.follow (*this);
    visibilityChanged();
}

void MainComponent::setGuidedToursNeverAutoShow()
{
    if (auto* settings = getUserSettings())
    {
        // Saved right away instead of waiting for a later save, so the choice holds from the next
        // start on. Without settings nothing is stored.
        settings->setValue ("firstRunGuidedToursNeverAutoShow", true);
        saveSettingsNow();
    }
}

// Colours one header combo box and its popup list. The box has to be styled through this method to
// get the downward popup look, which is set at the end.
void MainComponent::styleHeaderComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2a2a2e));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff444448));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (headerText));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff8a8a90));
    box.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xff4a9aea));
    // The popup is a window of its own: it reads its colours from the look.
    const std::pair<int, juce::uint32> popupColours[] = {
        { juce::PopupMenu::highlightedBackgroundColourId, 0xfff0efea },
        { juce::PopupMenu::highlightedTextColourId, 0xff1b1b1d },
        { juce::PopupMenu::backgroundColourId, 0xff1c1c20 },
        { juce::PopupMenu::textColourId, headerText },
    };
    // Each colour goes to the box and to the look. The look is shared by the header boxes, so each
    // call writes the same four values again; a different popup colour for one box would need a
    // look of its own.
    for (const auto& [id, colour] : popupColours)
    {
        box.setColour (id, juce::Colour (colour));
        headerComboDownwardPopupLookAndFeel.setColour (id, juce::Colour (colour));
    }
    // The look is a member of the editor and the box just refers to it, so it must stay alive
    // while a box still uses it.
    box.setLookAndFeel (&headerComboDownwardPopupLookAndFeel);
}
