// The autosampler panel's layout table: in Easy and Expert, with either
// source, with the second layer and the keyboard split, with the scan box
// open and closed and with the FX chain popup, in both themes, at 100 % and
// 125 % text and at the first-start size of a 1600 x 1000 screen and the
// smallest window: every fixed caption and button text reads whole in the
// font it is drawn with, the panel's painted titles lie clear of its
// controls, no two controls overlap except those placed over others on
// purpose, and every disabled control is drawn apart from its enabled look.
// The status line's capture summary, a text of changing length, reads whole
// in the smallest Expert window.
#include "looks/ThemePalette.h"
#include "editor/WindowSizing.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/PanelLooks.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::pump;

struct AutosamplerReadableLayoutPanelState
{
    bool easy = true, hardware = false, scanOpen = false;
    int layers = 0; // 0 off, 1 both layers, 2 keyboard split
};

juce::String fileNameOf (const AutosamplerReadableLayoutPanelState& s)
{
    return juce::String (s.easy ? "easy" : "expert") + (s.hardware ? "-hardware" : "-plugin") + (s.scanOpen ? "-scan" : "")
           + (s.layers == 1 ? "-layers" : s.layers == 2 ? "-split" : "");
}

juce::String describeInAutosamplerReadableLayout (const AutosamplerReadableLayoutPanelState& s)
{
    return juce::String (s.easy ? "Easy" : "Expert") + (s.hardware ? " hardware" : " plug-in")
           + (s.scanOpen ? ", scan box open" : "") + (s.layers == 1 ? ", second layer" : s.layers == 2 ? ", split" : "");
}

// The states a user reaches with the panel's own controls.
const AutosamplerReadableLayoutPanelState panelStates[] = {
    { true, false, false, 0 },  { true, false, true, 0 },  { true, true, false, 0 },
    { false, false, false, 0 }, { false, false, true, 0 }, { false, false, false, 1 },
    { false, false, true, 1 },  { false, false, false, 2 }, { false, false, true, 2 },
    { false, true, false, 0 },
};

void applyStateInAutosamplerReadableLayout (MainComponent& editor, AutosamplerComponent& panel, const AutosamplerReadableLayoutPanelState& s)
{
    (s.easy ? editor.easyModeButton : editor.expertModeButton).triggerClick();
    pump (5);
    if (panel.runtime.sourceIsHardwareMode.load() != s.hardware)
        panel.sourceButtonClicked (s.hardware);
    pump (20);
    if (panel.pluginControls.pluginScanSectionVisible != s.scanOpen && ! s.hardware)
        panel.pluginControls.scanAreaButton.triggerClick();
    pump (5);
    // "Second Layer" waits for a loaded instrument: it is switched as its
    // click would switch it.
    const bool second = s.layers > 0;
    if (! s.easy && ! s.hardware && panel.pluginLayers.secondLayerToggle.getToggleState() != second)
        panel.pluginLayers.secondLayerToggle.setToggleState (second, juce::sendNotificationSync);
    pump (5);
    if (second)
        (s.layers == 2 ? panel.pluginLayers.splitModeButton : panel.pluginLayers.layerModeButton).triggerClick();
    pump (5);
    editor.resized();
    pump (5);
}

struct Size
{
    bool smallest;
    double textPct;
};

class AutosamplerReadableLayout : public ::testing::TestWithParam<Size>
{
protected:
    void TearDown() override
    {
        getUserSettings()->removeValue (SettingsKeys::uiTextScalePct);
        darkThemeEnabled = false;
    }

    static juce::String sizeName()
    {
        const auto size = GetParam();
        return juce::String (size.smallest ? "smallest-" : "first-start-") + juce::String ((int) size.textPct);
    }

    // The first-start size on a 1600 x 1000 screen, or the smallest window
    // the text size and the panel's state allow there (the minimum height
    // stops 20 px short of the screen's).
    static void sizeWindow (MainComponent& editor, bool smallest)
    {
        const auto textScale = editor.getTextScale();
        const auto limits = editorWindowLimits (textScale, std::min (editor.computeMinimumHeight(), 1000 - 20),
                                                juce::Rectangle<int> (0, 0, 1600, 1000));
        const auto first = WindowSizing::initialBoundsFor ({ 0, 0, 1600, 1000 }, limits.minWidth, limits.minHeight);
        if (smallest)
            editor.setSize (limits.minWidth, limits.minHeight);
        else
            editor.setSize (first.getWidth(), std::max (first.getHeight(), limits.minHeight));
        pump (5);
    }
};
} // namespace

TEST_P (AutosamplerReadableLayout, FixedTextsReadWholeNothingCoversAndDisabledControlsLookDisabled)
{
    const auto size = GetParam();
    getUserSettings()->setValue (SettingsKeys::uiTextScalePct, size.textPct);
    auto editor = std::make_unique<MainComponent>();
    editor->applyUiScale (1.0f, false);
    editor->setSize (1312, 920);
    editor->openAutosampler();
    pump (40);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);

    for (const bool dark : { false, true })
    {
        editor->onThemeToggle (dark);
        for (const auto& state : panelStates)
        {
            applyStateInAutosamplerReadableLayout (*editor, *panel, state);
            sizeWindow (*editor, size.smallest);
            SCOPED_TRACE ((describeInAutosamplerReadableLayout (state) + (dark ? ", dark" : ", light") + ", window " + editor->getBounds().toString()).toStdString());
            ASSERT_EQ (panel->isEasyWorkflowMode(), state.easy);
            ASSERT_EQ (panel->runtime.sourceIsHardwareMode.load(), state.hardware);
            const auto faults = panel_looks::faultsOf (*panel);
            EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
            EXPECT_TRUE (editor_test::saveTestArtefact (editor->createComponentSnapshot (editor->getLocalBounds()),
                                                        juce::String ("autosampler-readable-") + sizeName() + "-" + fileNameOf (state)
                                                            + (dark ? "-dark" : "-light")));
            // Where the display holds it (Expert's split at 125 % needs more
            // than 1000 px: its keyboard card gives up rows instead).
            if (editor->computeMinimumHeight() <= 1000 - 20)
            {
                EXPECT_GE (panel->getHeight(), panel->getMinimumContentHeight());
            }

            // The FX chain popup over the plug-in states without the scan box.
            if (! state.hardware && ! state.scanOpen)
            {
                panel->fxChainPopup.fxChainButton.triggerClick();
                pump (20);
                const auto popupFaults = panel_looks::fxPopupFaultsOf (*panel);
                EXPECT_TRUE (popupFaults.isEmpty()) << popupFaults.joinIntoString ("\n");
                auto& content = panel->fxChainPopup.fxPopupContentPanel;
                EXPECT_TRUE (editor_test::saveTestArtefact (content.createComponentSnapshot (content.getLocalBounds()),
                                                            juce::String ("autosampler-readable-") + sizeName() + "-fx-chain-"
                                                                + fileNameOf (state) + (dark ? "-dark" : "-light")));
                panel->fxChainPopup.closeFxChainPopup();
                pump (5);
            }
        }
        applyStateInAutosamplerReadableLayout (*editor, *panel, {});
    }
}

// The first-start size on a 1600 x 1000 screen and the smallest window, at
// both text sizes.
INSTANTIATE_TEST_SUITE_P (Sizes, AutosamplerReadableLayout,
                          ::testing::Values (Size { false, 100.0 }, Size { true, 100.0 }, Size { false, 125.0 },
                                             Size { true, 125.0 }),
                          [] (const auto& info)
                          {
                              return std::string (info.param.smallest ? "Smallest" : "FirstStart") + "_text"
                                     + std::to_string ((int) info.param.textPct);
                          });

// The status line's capture summary, a text whose length follows the plan,
// at its longest in Expert (zone smoothing, mono capture and the extended gap
// on, the offline MIDI policy last) reads whole in the smallest window at
// both text sizes: it wraps over the line's two rows.
TEST (AutosamplerStatusLine, TheLongestCaptureSummaryReadsWholeInTheSmallestExpertWindow)
{
    for (const double textPct : { 100.0, 125.0 })
    {
        SCOPED_TRACE (textPct);
        getUserSettings()->setValue (SettingsKeys::uiTextScalePct, textPct);
        auto editor = std::make_unique<MainComponent>();
        editor->applyUiScale (1.0f, false);
        editor->setSize (1312, 920);
        editor->openAutosampler();
        pump (40);
        auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
        ASSERT_NE (panel, nullptr);
        editor->expertModeButton.triggerClick();
        pump (20);
        auto& o = panel->options;
        for (auto* toggle : { &o.zoneSmoothingToggle, &o.monoToggle, &o.extendedGapToggle })
            if (! toggle->getToggleState())
                toggle->triggerClick();
        pump (20);
        const auto limits = editorWindowLimits (editor->getTextScale(), std::min (editor->computeMinimumHeight(), 980),
                                                juce::Rectangle<int> (0, 0, 1600, 1000));
        editor->setSize (limits.minWidth, limits.minHeight);
        pump (10);
        panel->updateCaptureSummary();
        const auto summary = o.statusLabel.getText();
        ASSERT_TRUE (summary.contains ("Zone smoothing") && summary.contains ("Offline MIDI") && summary.contains ("Mono capture")
                     && summary.contains ("Extended gap"))
            << summary;
        const auto problems = text_fit::problemsWith (text_fit::paintAlone (o.statusLabel), summary);
        EXPECT_TRUE (problems.isEmpty()) << "\"" << summary << "\" in " << o.statusLabel.getBounds().toString() << ": " << problems;
    }
    getUserSettings()->removeValue (SettingsKeys::uiTextScalePct);
}
