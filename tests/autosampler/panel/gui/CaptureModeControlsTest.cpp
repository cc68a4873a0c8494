// The capture mode row: Loop / One Shot show the choice by their style and
// never by their own toggle state, Loop fills an empty algorithm choice with
// Helix before the summary runs, the blend presets and algorithm buttons
// follow the choice, and the fade, tail and legacy MIDI controls take their
// ranges and texts.
#include "autosampler/panel/CaptureModeControls.h"
#include "autosampler/panel/gui/PanelRowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Wires a real CaptureModeControls to bare controls, with loop on and preset 3 at the start. A
// click writes its result straight into loop and preset, and the two callbacks each add a word to
// log, so a test can check both what changed and in which order the callbacks ran.
struct Rig
{
    Rig()
    {
        // Both callbacks are in place before configure runs. This one logs and then really
        // restyles the buttons, because the tests read their colours as well as the order.
        mode.updateLoopAlgorithmButtons = [this]
        {
            log.add ("buttons");
            mode.syncLoopAlgorithmButtons();
        };
        mode.updateCaptureSummary = [this] { log.add ("summary"); };
        mode.configure (lookAndFeel);
    }
    // The body runs while all members are alive. Afterwards mode is destroyed before the controls
    // it was given, and lookAndFeel, declared first, goes last.
    ~Rig() { mode.releaseLookAndFeels(); }

    // triggerClick only posts a message, so a click has no effect until the message loop has run.
    // This call blocks for about 30 ms.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
    static juce::Colour fill (const juce::TextButton& b) { return b.findColour (juce::TextButton::buttonColourId); }

    juce::LookAndFeel_V4 lookAndFeel;
    CaptureOptionControls options;
    juce::Label tailCaption;
    juce::Slider tailSlider;
    juce::Label summaryLabel;
    bool loop = true;
    int preset = 3;
    CaptureModeControls mode { options, tailCaption, tailSlider, summaryLabel, loop, preset };
    juce::StringArray log;
};

// Written out as numbers instead of being taken from the styling code, so a changed segment colour
// fails these tests.
const juce::Colour segmentOnInCaptureModeControls (0xff3a7bd5), segmentOffInCaptureModeControls (0xffe8e8ec);
} // namespace

TEST (CaptureModeControls, LoopAndOneShotNeverToggleTheirOwnState)
{
    Rig rig;
    EXPECT_EQ (Rig::fill (rig.options.loopButton), segmentOnInCaptureModeControls);
    EXPECT_EQ (Rig::fill (rig.options.oneShotButton), segmentOffInCaptureModeControls);
    // The second round clicks buttons that have been clicked before, so a button that kept a state
    // of its own would show it.
    for (int round = 0; round < 2; ++round)
    {
        rig.options.oneShotButton.triggerClick();
        Rig::pump();
        EXPECT_FALSE (rig.loop);
        EXPECT_EQ (Rig::fill (rig.options.oneShotButton), segmentOnInCaptureModeControls);
        EXPECT_EQ (Rig::fill (rig.options.loopButton), segmentOffInCaptureModeControls);
        rig.options.loopButton.triggerClick();
        Rig::pump();
        EXPECT_TRUE (rig.loop);
        EXPECT_EQ (Rig::fill (rig.options.loopButton), segmentOnInCaptureModeControls);
        for (auto* b : { &rig.options.loopButton, &rig.options.oneShotButton })
            EXPECT_FALSE (b->getToggleState());
    }
    EXPECT_EQ (rig.options.loopButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (rig.options.oneShotButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);
}

TEST (CaptureModeControls, LoopSelectsHelixBeforeTheSummaryOnlyWhenNothingIsSelected)
{
    Rig rig;
    rig.options.loopAlgorithmBox.onChange = [&rig] { rig.log.add ("algorithm " + juce::String (rig.options.loopAlgorithmBox.getSelectedId())); };

    // Id 0 leaves the ComboBox without a selection.
    rig.options.loopAlgorithmBox.setSelectedId (0, juce::dontSendNotification);
    rig.mode.oneShotClicked();
    rig.log.clear();
    // Nothing pumps messages here, so the box has to notify during this call for its entry to come
    // before the other two.
    rig.mode.loopClicked();
    EXPECT_EQ (rig.log.joinIntoString (", "), "algorithm 3, buttons, summary");
    EXPECT_EQ (Rig::fill (rig.options.helixButton), segmentOnInCaptureModeControls);

    // An existing choice must survive: no algorithm entry is logged and the id stays 1. The log is
    // cleared after selecting, since the selection itself may reach the handler above.
    rig.options.selectLoopAlgorithm (1);
    rig.log.clear();
    rig.mode.loopClicked();
    EXPECT_EQ (rig.log.joinIntoString (", "), "buttons, summary");
    EXPECT_EQ (rig.options.loopAlgorithmBox.getSelectedId(), 1);
}

TEST (CaptureModeControls, TheAlgorithmAndBlendButtonsFollowTheChoice)
{
    Rig rig;
    // Index k stands for preset k + 1, so index 1 moves the preset from 3 to 2. The log is
    // compared without being cleared first, which also shows that building the rig logs nothing.
    rig.options.helixBlendButtons[1].onClick();
    EXPECT_EQ (rig.preset, 2);
    EXPECT_EQ (rig.log.joinIntoString (", "), "buttons, summary");
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE (rig.options.helixBlendButtons[k].isEnabled());
        EXPECT_EQ (Rig::fill (rig.options.helixBlendButtons[k]), k == 1 ? segmentOnInCaptureModeControls : segmentOffInCaptureModeControls);
    }
    EXPECT_EQ (rig.options.helixBlendCaption.getAlpha(), 1.0f);

    // Another algorithm: the blend no longer applies.
    rig.options.selectLoopAlgorithm (2);
    rig.mode.syncLoopAlgorithmButtons();
    EXPECT_EQ (Rig::fill (rig.options.xrayButton), segmentOnInCaptureModeControls);
    EXPECT_EQ (Rig::fill (rig.options.helixButton), segmentOffInCaptureModeControls);
    EXPECT_FALSE (rig.options.helixBlendButtons[1].isEnabled());
    EXPECT_EQ (Rig::fill (rig.options.helixBlendButtons[1]), segmentOffInCaptureModeControls);
    // A Component keeps its alpha in 8 bits: 0.55 comes back as 140 / 255, about 0.549, hence the
    // tolerance.
    EXPECT_NEAR (rig.options.helixBlendCaption.getAlpha(), 0.55f, 0.01f);

    // One Shot: no algorithm applies.
    rig.mode.oneShotClicked();
    for (auto* b : { &rig.options.fluxButton, &rig.options.xrayButton, &rig.options.helixButton })
    {
        EXPECT_FALSE (b->isEnabled());
        EXPECT_EQ (Rig::fill (*b), segmentOffInCaptureModeControls);
    }
}

TEST (CaptureModeControls, FadeTailAndLegacyMidiTakeTheirRangesAndTexts)
{
    Rig rig;
    auto& fade = rig.options.releaseFadeSlider;
    EXPECT_EQ (fade.getMinimum(), 0.05);
    EXPECT_EQ (fade.getMaximum(), 10.0);
    EXPECT_EQ (fade.getInterval(), 0.01);
    EXPECT_EQ (fade.getValue(), 1.0);
    EXPECT_EQ (fade.getTextBoxWidth(), 52);
    EXPECT_EQ (fade.getTextBoxHeight(), 22);
    EXPECT_TRUE (fade.isTextBoxEditable());
    // Typing beyond the range gives its end.
    fade.setSize (200, 24);
    auto* box = panel_row_test::textBoxOf (fade);
    ASSERT_NE (box, nullptr);
    box->setText ("12", juce::sendNotificationSync);
    // Read before the pump, so 12 has to be cut to 10 inside setText. The summary is looked for
    // only after messages have run.
    EXPECT_EQ (fade.getValue(), 10.0);
    Rig::pump();
    EXPECT_TRUE (rig.log.contains ("summary"));

    auto& tail = rig.tailSlider;
    EXPECT_EQ (tail.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (rig.mode.tailStrictness, 0.5f);
    // Each value differs from the one before it, because a Slider does not notify when its value
    // stays the same.
    for (double v : { 0.0, 1.0, 0.37 })
    {
        tail.setValue (v, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rig.mode.tailStrictness, (float) v);
    }
    EXPECT_EQ (&tail.getLookAndFeel(), &rig.lookAndFeel);
    EXPECT_EQ (&rig.options.startAutosamplingButton.getLookAndFeel(), &rig.lookAndFeel);
    EXPECT_EQ (rig.options.startAutosamplingButton.getComponentID(), "BrindlexPrimaryAutosampleCTA");
    EXPECT_EQ (rig.options.startAutosamplingButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2872cc));

    const auto tip = CaptureModeControls::legacyMidiTooltip();
    EXPECT_TRUE (tip.endsWith ("\nLegacy (on): same treatment only for the previous u-he + Dexed allow-list (policy v0.95)."));
    EXPECT_EQ (rig.options.legacyMidiToggle.getTooltip(), tip);
    EXPECT_FALSE (rig.options.legacyMidiToggle.getToggleState());
    // Both start as true, so a false result can only come from the label. With both off, clicks
    // pass through it to whatever lies below.
    bool self = true, children = true;
    rig.options.pluginPathStatusLabel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_EQ (rig.options.pluginPathStatusLabel.getBorderSize(), juce::BorderSize<int> (0, 18, 0, 8));
}
