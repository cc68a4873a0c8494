// The export header: the target box restored from the settings, each target's
// defaults and popups, the option enable states per target, the peak
// announcement and the header's patch name Apply To All.
#include "settings/AppSettings.h"
#include "editor/ExportRules.h"
#include "editor/ExportTestNotes.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "export/ExportTargets.h"

#include <gtest/gtest.h>

namespace
{
// The notes come with a usable loop; a test that needs the case without one clears hasExistingLoop
// afterwards.
SampleModel loopedNoteInExportHeader (const juce::String& name, int root)
{
    return export_ui_test::makeNote (name, root, { 48000, 1, 48000.0, 10000, 40000, true });
}

// The tests build their own editors, because a stored target or profile has to be in the settings
// before the constructor runs. The fixture only supplies helpers and removes the keys afterwards.
class ExportHeader : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (auto* settings = getUserSettings())
        {
            settings->removeValue (ExportSettingsKeys::exportDeviceLastUserPick);
            settings->removeValue (ExportSettingsKeys::wavetableExportProfileId);
            // Saved after the removal, so a later test does not find the picks of this one.
            saveSettingsNow();
        }
        appProperties().closeFiles();
    }

    // A void value removes the key, which stands for a first start with nothing stored. The
    // assertion leaves only this helper, not the test that called it.
    static void storePick (const juce::var& pick)
    {
        auto* settings = getUserSettings();
        ASSERT_NE (settings, nullptr);
        if (pick.isVoid())
            settings->removeValue (ExportSettingsKeys::exportDeviceLastUserPick);
        else
            settings->setValue (ExportSettingsKeys::exportDeviceLastUserPick, pick);
        saveSettingsNow();
    }

    static int storedPick()
    {
        // The fallback of -99 is neither a target id nor one of the values the tests store, so a
        // missing key cannot pass for a pick.
        return getUserSettings()->getIntValue (ExportSettingsKeys::exportDeviceLastUserPick, -99);
    }

    // The synchronous notification runs the change handler before this returns, so callers can
    // check at once. Picking the id already selected is no change and runs nothing.
    static void pick (MainComponent& editor, int id) { editor.exportTargetBox.setSelectedId (id, juce::sendNotificationSync); }
};
} // namespace

TEST_F (ExportHeader, StartsOnTheStoredTargetOrTonverk)
{
    struct Case
    {
        juce::var stored;
        int expectedId;
        const char* format;
    };
    // Nothing stored, 0, 13 and -1 all end on target 2, while 1, 8, 10 and 12 are kept. Target 12
    // has no audio format, so its text is not compared.
    const Case cases[] = {
        { juce::var(), 2, "48kHz / 24 Bit" }, { 0, 2, "48kHz / 24 Bit" },   { 13, 2, "48kHz / 24 Bit" },
        { -1, 2, "48kHz / 24 Bit" },          { 1, 1, "44.1kHz / 16 Bit" }, { 8, 8, "48kHz / 24 Bit" },
        { 10, 10, "48kHz / 24 Bit" },         { 12, 12, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        storePick (c.stored);
        // A new editor for each case, since the stored pick is restored during construction.
        MainComponent editor;
        EXPECT_EQ (editor.exportTargetBox.getSelectedId(), c.expectedId);
        if (c.format != nullptr)
        {
            EXPECT_EQ (editor.exportFormatBox.getText(), c.format);
        }
        // No popup at start, also for the targets that have one.
        EXPECT_FALSE (editor.exportHintOverlay.isVisible());
        EXPECT_EQ (editor.statusLabel.getText(), "Export defaults switched to " + editor.exportTargetBox.getText() + ".");
        // A fallback is written back as well: after a stored 13 the setting reads 2.
        EXPECT_EQ (storedPick(), c.expectedId);
        EXPECT_EQ (editor.exportPeakSlider.getValue(), -1.0);
    }
}

TEST_F (ExportHeader, IgnoresAnOutOfRangeWavetableProfile)
{
    // 0 and 13 fall back to profile 1, while 7 is kept, so the check does not simply reset
    // whatever was stored.
    for (const int stored : { 0, 13, 7 })
    {
        getUserSettings()->setValue (ExportSettingsKeys::wavetableExportProfileId, stored);
        MainComponent editor;
        EXPECT_EQ (editor.wavetableProfileId, stored == 7 ? 7 : 1);
    }
}

TEST_F (ExportHeader, EachTargetSetsItsDefaults)
{
    // Target -> audio format, tail and Loop on Release after picking it from a
    // state where all three differ from every default.
    struct Case
    {
        int id;
        const char* key;
        const char* format; // nullptr: no audio format
        const char* tail;
        // Empty differs from false: the target has no say, and the toggle stays with whatever the
        // loops decide.
        std::optional<bool> loopOnRelease; // empty: left as it was
    };
    const Case cases[] = {
        { 1, "op-xy", "44.1kHz / 16 Bit", "Cut at LoopEnd (+32)", true },
        { 2, "tonverk", "48kHz / 24 Bit", "Original (As Is)", true },
        { 3, "bento", "48kHz / 24 Bit", "Original (As Is)", true },
        { 4, "other", "48kHz / 24 Bit", "Original (As Is)", {} },
        { 5, "exs", "48kHz / 24 Bit", "Original (As Is)", {} },
        { 6, "wav", "48kHz / 24 Bit", "Original (As Is)", {} },
        { 7, "decent", "48kHz / 24 Bit", "Original (As Is)", true },
        { 8, "tonverk_bx", "48kHz / 24 Bit", "Original (As Is)", true },
        { 9, "sf2", "48kHz / 24 Bit", "Original (As Is)", {} },
        { 10, "ableton", "48kHz / 24 Bit", "Original (As Is)", {} },
        { 11, "bitwig", "48kHz / 24 Bit", "Original (As Is)", {} },
        { 12, "tonverk_wt", nullptr, "Original (As Is)", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // The defaults table is checked on its own first, then its effect on the editor. Inside
        // this loop Loop on Release is compared only here, not on the toggle.
        const auto defaults = exportTargetDefaults (c.id);
        ASSERT_TRUE (defaults.has_value());
        EXPECT_EQ (defaults->loopOnRelease, c.loopOnRelease);
        EXPECT_EQ (defaults->audioFormatId.has_value(), c.format != nullptr);

        MainComponent editor;
        editor.samples = { loopedNoteInExportHeader ("pad_c3", 48), loopedNoteInExportHeader ("pad_c4", 60) };
        editor.rebuildSampleCards();
        // Target 3 is approached from 4 and the rest from 3, because picking a target that is
        // already selected would not apply its defaults.
        pick (editor, c.id == 3 ? 4 : 3); // away from the target under test
        // Format and tail are changed silently after the detour, so the expected texts below have
        // to be set by the second pick.
        editor.exportFormatBox.setSelectedId (3, juce::dontSendNotification);
        editor.tailModeBox.setSelectedId (1, juce::dontSendNotification);
        pick (editor, c.id);

        EXPECT_EQ (editor.currentExportTargetKey(), c.key);
        // The wavetable target has no audio format: its box lists the profiles.
        EXPECT_EQ (editor.exportFormatBox.getText(), c.format != nullptr ? c.format : "Tonverk  64 frames, 48 kHz");
        EXPECT_EQ (editor.tailModeBox.getText(), c.tail);
        EXPECT_EQ (editor.statusLabel.getText(), "Export defaults switched to " + exportTargetItemText (c.key) + ".");
        EXPECT_EQ (storedPick(), c.id);
        // Samples are named for the target (the wavetable target keeps them).
        if (c.id != 12)
        {
            // No patch name was typed, so the names start with "record" and no longer with the
            // "pad" the notes came with.
            EXPECT_TRUE (editor.samples[0].exportName.startsWith ("record")) << editor.samples[0].exportName;
            // The model keeps the name without an extension; the card adds ".wav" for display.
            EXPECT_EQ (editor.sampleCardAt (0)->exportNameLabel.getText(), editor.samples[0].exportName + ".wav");
        }
    }

    // Loop on Release: no default of its own for WAV, so a refresh with a
    // usable loop decides; in One Shot mode without loops it is forced off.
    MainComponent editor;
    editor.samples = { loopedNoteInExportHeader ("a", 60) };
    editor.samples[0].hasExistingLoop = false;
    // With loop mode off and no loop in the only sample, nothing is left to loop.
    editor.loopModeEnabled = false;
    editor.rebuildSampleCards();
    pick (editor, 1);
    // Target 1 has Loop on Release on by default, as the table above says, so an off toggle shows
    // that the missing loop wins over the default.
    EXPECT_FALSE (editor.loopOnReleaseToggle.getToggleState());
    EXPECT_FALSE (editor.loopOnReleaseToggle.isEnabled());
    EXPECT_EQ (editor.tailModeBox.getSelectedId(), 2);
    EXPECT_FALSE (editor.tailModeBox.isEnabled());
    EXPECT_FALSE (editor.exportLoopOnlyToggle.isEnabled());

    // The flag alone does not touch the header; focusSample brings the refresh. Loop mode stays
    // off, so one usable loop is enough to turn the toggle and the options back on.
    editor.samples[0].hasExistingLoop = true;
    editor.focusSample (0);
    EXPECT_TRUE (editor.loopOnReleaseToggle.getToggleState());
    EXPECT_TRUE (editor.loopOnReleaseToggle.isEnabled());
    EXPECT_TRUE (editor.tailModeBox.isEnabled());
    EXPECT_TRUE (editor.exportLoopOnlyToggle.isEnabled());
}

TEST_F (ExportHeader, PopupsShowOnAChangeIntoTheirTarget)
{
    // (from, to) -> popup title; "" for none.
    struct Case
    {
        int from, to;
        const char* title;
    };
    // The first row enters the three targets that have a popup, the second picks the same target
    // twice, and the last goes to targets without one.
    const Case cases[] = {
        { 4, 8, "Tonverk+ export" }, { 4, 12, "Wavetable export" }, { 4, 10, "Ableton Sampler export" },
        { 8, 8, "" },                { 12, 12, "" },                { 10, 10, "" },
        { 8, 4, "" },                { 4, 2, "" },                  { 2, 1, "" },
    };

    MainComponent editor;
    editor.setSize (1400, 900);
    // A replacement text makes the end of the wavetable popup predictable: profile 1 gives
    // "Profile 1 text."
    editor.wavetableProfileDescription = [] (int id) { return "Profile " + juce::String (id) + " text."; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        pick (editor, c.from);
        // Reaching the starting target may open its own popup. With 8 to 8, the first pick opens
        // it, this line hides it, and the second pick is no change, so it has to stay hidden.
        editor.exportHintOverlay.setVisible (false);
        pick (editor, c.to);
        EXPECT_EQ (editor.exportHintOverlay.isVisible(), juce::String (c.title).isNotEmpty());
        if (editor.exportHintOverlay.isVisible())
        {
            EXPECT_EQ (editor.exportHintOverlay.titleText, c.title);
            // The centre of the 1400 by 900 editor set above is (700, 450).
            EXPECT_EQ (editor.exportHintOverlay.getBounds().getCentre(), juce::Point<int> (700, 450));
            EXPECT_FALSE (editor.exportResultToast.isVisible());
        }
    }

    // Passing through target 4 makes the next pick a change, without which no popup would be
    // filled.
    pick (editor, 4);
    pick (editor, 12);
    EXPECT_TRUE (editor.exportHintOverlay.bodyText.startsWith ("This writes one WAV file.\n\n"));
    EXPECT_TRUE (editor.exportHintOverlay.bodyText.endsWith ("\n\nProfile 1 text."));

    pick (editor, 4);
    pick (editor, 10);
    // The expected folder is asked for at run time, since its path differs between machines.
    EXPECT_TRUE (editor.exportHintOverlay.bodyText.contains (defaultAbletonSampleFolder().getFullPathName()));

    // The Close button hides it.
    editor.exportHintOverlay.closeButton.triggerClick();
    // The click is only posted, so the loop has to run before the overlay can be hidden.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (editor.exportHintOverlay.isVisible());
}

TEST_F (ExportHeader, LoopOnlyPopupOnlyForTonverk)
{
    MainComponent editor;
    editor.setSize (1400, 900);
    editor.samples = { loopedNoteInExportHeader ("a", 60) };
    editor.rebuildSampleCards();

    pick (editor, 2);
    // The second round shows that the explanation returns each time the option is switched on, not
    // just the first time.
    for (int round = 0; round < 2; ++round)
    {
        editor.exportLoopOnlyToggle.setToggleState (true, juce::dontSendNotification);
        editor.exportLoopOnlyToggle.onClick();
        EXPECT_TRUE (editor.exportHintOverlay.isVisible());
        EXPECT_EQ (editor.exportHintOverlay.titleText, "Loop-only export");
        EXPECT_TRUE (editor.exportLoopOnlyToggle.getToggleState()); // only explained

        editor.exportHintOverlay.setVisible (false);
        // Switching the option off runs the same handler but must not open the popup.
        editor.exportLoopOnlyToggle.setToggleState (false, juce::dontSendNotification);
        editor.exportLoopOnlyToggle.onClick();
        EXPECT_FALSE (editor.exportHintOverlay.isVisible());
    }

    pick (editor, 4);
    editor.exportLoopOnlyToggle.setToggleState (true, juce::dontSendNotification);
    editor.exportLoopOnlyToggle.onClick();
    EXPECT_FALSE (editor.exportHintOverlay.isVisible());
}

TEST_F (ExportHeader, WavetableTargetDimsTheOptionsAndBackRestoresThem)
{
    MainComponent editor;
    // The looped note matters for the way back: without a loop the tail and loop options would
    // stay disabled for a reason of their own.
    editor.samples = { loopedNoteInExportHeader ("a", 60) };
    editor.rebuildSampleCards();

    // One list serves both directions, so whatever was dimmed is also checked for coming back. The
    // mono label and the ZIP button are tested apart, each for only one of the two properties.
    const std::vector<juce::Component*> options { &editor.tailModeBox,         &editor.exportPeakSlider,
                                                  &editor.exportMonoToggle,    &editor.exportLoopOnlyToggle,
                                                  &editor.loopOnReleaseToggle, &editor.livePlayModeBox,
                                                  &editor.applyToAllHeaderButton };
    pick (editor, 12);
    for (auto* c : options)
    {
        EXPECT_FALSE (c->isEnabled());
        // 0.4 survives storage in 8 bits, as 0.4 times 255 is exactly 102, so this needs no wider
        // tolerance.
        EXPECT_FLOAT_EQ (c->getAlpha(), 0.4f);
    }
    EXPECT_FLOAT_EQ (editor.exportMonoLabel.getAlpha(), 0.4f);
    EXPECT_EQ (editor.exportMonoToggle.getTooltip(), "Not used for wavetable export. The file is already mono.");
    EXPECT_FALSE (editor.zipButton.isEnabled());

    pick (editor, 6);
    for (auto* c : options)
    {
        EXPECT_TRUE (c->isEnabled());
        EXPECT_FLOAT_EQ (c->getAlpha(), 1.0f);
    }
    EXPECT_FLOAT_EQ (editor.exportMonoLabel.getAlpha(), 1.0f);
    EXPECT_EQ (editor.exportMonoToggle.getTooltip(), "Downmix stereo samples to mono on export (loops and crossfade "
                                                     "preserved). Does not change Live Play monitoring.");
    EXPECT_TRUE (editor.zipButton.isEnabled());

    // Velocity layers disable and dim the peak ceiling only.
    editor.samples[0].autosampleUsedVelocityLayers = true;
    // The sample's flag is set directly, so the header has to be refreshed by hand.
    editor.updateExportOptionsForTarget();
    EXPECT_FALSE (editor.exportPeakSlider.isEnabled());
    // 0.55 times 255 is 140.25, stored as 140, which reads back as about 0.549.
    EXPECT_NEAR (editor.exportPeakSlider.getAlpha(), 0.55f, 0.01f); // alpha is stored in 8 bits
    EXPECT_TRUE (editor.exportMonoToggle.isEnabled());
}

TEST_F (ExportHeader, PeakAnnouncesOneDecimal)
{
    MainComponent editor;
    // The last row is out of range and is held at -6.0. It follows -2.5 on purpose: straight after
    // the -6.0 row the slider would not change and nothing would be announced.
    for (const auto& [value, text] : { std::pair { -6.0, "Export peak: -6.0 dBFS" },
                                       std::pair { -0.1, "Export peak: -0.1 dBFS" },
                                       std::pair { -2.5, "Export peak: -2.5 dBFS" },
                                       std::pair { -9.0, "Export peak: -6.0 dBFS" } })
    {
        editor.exportPeakSlider.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (editor.statusLabel.getText(), text);
    }
}

TEST_F (ExportHeader, ApplyToAllNamesEverySampleWithTheTrimmedName)
{
    MainComponent editor;
    editor.samples = { loopedNoteInExportHeader ("x_c3", 48), loopedNoteInExportHeader ("x_c4", 60) };
    editor.rebuildSampleCards();
    // Names depend on the target, so it is picked before the current names are noted.
    pick (editor, 6); // WAV
    const auto namesBefore = std::vector<juce::String> { editor.samples[0].exportName, editor.samples[1].exportName };

    for (const char* blank : { "", "   " })
    {
        // A marker text shows that a blank name leaves the status line alone as well as the names.
        editor.statusLabel.setText ("before", juce::dontSendNotification);
        editor.namePrefixEditor.setText (blank, false);
        editor.applyToAllHeaderButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (editor.statusLabel.getText(), "before");
        EXPECT_EQ (editor.samples[0].exportName, namesBefore[0]);
    }

    editor.namePrefixEditor.setText ("  Velvet Pad  ", false);
    editor.applyToAllHeaderButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (editor.statusLabel.getText(), "Prefix applied to all samples.");
    // WAV names: the trimmed name, underscores and the note.
    EXPECT_EQ (editor.samples[0].exportName, "Velvet_Pad_c2");
    EXPECT_EQ (editor.samples[1].exportName, "Velvet_Pad_c3");
    EXPECT_EQ (editor.sampleCardAt (1)->exportNameLabel.getText(), "Velvet_Pad_c3.wav");

    // Return in the name field only hands the focus back.
    editor.namePrefixEditor.setText ("Other", false);
    editor.namePrefixEditor.onReturnKey();
    EXPECT_EQ (editor.samples[0].exportName, "Velvet_Pad_c2");

    // The wavetable target keeps every name.
    pick (editor, 12);
    editor.namePrefixEditor.setText ("Table", false);
    // Called directly because the wavetable target disables the Apply To All button, so a click
    // would prove nothing about the names.
    editor.applyPatchNameToAll();
    EXPECT_EQ (editor.samples[0].exportName, "Velvet_Pad_c2");
}
