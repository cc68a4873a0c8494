// The autosampler panel's layout and painting: its minimum heights, the
// editor's minimum-height reports, the hardware band split, the layout of
// every workflow, source, scan area, second layer and scale inside the
// editor (no control over another or outside the panel), and the cards and
// spinners it paints.
#include "looks/ThemePalette.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerPanelPainter.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using editor_test::pump;

namespace
{
std::unique_ptr<AutosamplerComponent> makePanelInAutosamplerPanelLayout (const char* name)
{
    return std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} });
}

// The panel's workflow, source, scan area and second layer as the controls set them.
struct PanelState
{
    bool easy = true, hardware = false, scanOpen = false;
    int layers = 0; // 0 off, 1 both layers, 2 keyboard split
};

void applyState (AutosamplerComponent& panel, const PanelState& s)
{
    panel.setEasyWorkflowMode (s.easy);
    panel.runtime.sourceIsHardwareMode = s.hardware;
    panel.pluginControls.pluginScanSectionVisible = s.scanOpen;
    panel.pluginControls.setScanAreaButtonText();
    const bool second = s.layers > 0 && ! s.easy && ! s.hardware;
    if (panel.pluginLayers.secondLayerToggle.getToggleState() != second)
        panel.pluginLayers.secondLayerToggle.setToggleState (second, juce::sendNotificationSync);
    EXPECT_EQ (panel.runtime.pluginInstrumentLayerEnabled.load(), second);
    panel.setDualLayerPlayMode (s.layers == 2 ? 1 : 0);
    panel.refreshSourceModeUi();
    panel.resized();
}

juce::String describe (const PanelState& s, float scale)
{
    return juce::String (s.easy ? "easy" : "expert") + (s.hardware ? "-hardware" : "-plugin")
           + (s.scanOpen ? "-scan" : "") + (s.layers == 1 ? "-layers" : s.layers == 2 ? "-split" : "")
           + (scale > 1.0f ? "-125" : "-100");
}

juce::String nameOf (const juce::Component& c)
{
    if (auto* b = dynamic_cast<const juce::Button*> (&c))
        return "button \"" + b->getButtonText() + "\"";
    if (auto* l = dynamic_cast<const juce::Label*> (&c))
        return "label \"" + l->getText() + "\"";
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
        return "combo \"" + box->getTextWhenNothingSelected() + "\" " + c.getBounds().toString();
    return juce::String (typeid (c).name()) + " " + c.getBounds().toString();
}

int countLines (const juce::File& log, const juce::String& line)
{
    int n = 0;
    for (const auto& l : juce::StringArray::fromLines (log.loadFileAsString()))
        n += l.contains (line) ? 1 : 0;
    return n;
}
} // namespace

// The minimum content height for each workflow, source, scan area and
// second layer, at both ends of the UI scale.
TEST (AutosamplerPanelLayout, MinimumHeightFollowsWorkflowSourceScanAndLayers)
{
    auto panel = makePanelInAutosamplerPanelLayout ("layout-minimum-heights");
    panel->setSize (1200, 1000);
    struct Case
    {
        PanelState state;
        int at100, at125;
    };
    const Case cases[] = {
        // The scan box holds its path field's six default folders (60 px more).
        { { true, false, false, 0 }, 520, 528 },  { { true, false, true, 0 }, 782, 838 },
        { { true, true, false, 0 }, 588, 602 },   { { true, true, true, 0 }, 588, 602 },
        { { false, false, false, 0 }, 692, 726 }, { { false, false, false, 1 }, 778, 812 },
        { { false, false, false, 2 }, 876, 910 }, { { false, true, false, 0 }, 770, 814 },
        { { false, false, true, 0 }, 692, 726 },
    };
    for (const auto& c : cases)
    {
        for (const float scale : { 1.0f, 1.25f })
        {
            SCOPED_TRACE (describe (c.state, scale).toStdString());
            panel->setUiScale (scale);
            applyState (*panel, c.state);
            EXPECT_EQ (panel->getMinimumContentHeight(), scale > 1.0f ? c.at125 : c.at100);
        }
    }
}

// S(n) never falls below n and rounds halves to even.
TEST (AutosamplerPanelLayout, ScaledSizesRoundHalvesToEven)
{
    struct Case
    {
        int n;
        float scale;
        int expected;
    };
    for (const auto& c : { Case { 16, 1.0f, 16 }, Case { 16, 1.25f, 20 }, Case { 14, 1.25f, 18 }, Case { 42, 1.25f, 52 },
                           Case { 58, 1.25f, 72 }, Case { 12, 1.25f, 15 }, Case { 10, 0.5f, 10 } })
        EXPECT_EQ (panel_layout::scaled (c.n, c.scale), c.expected) << c.n << " at " << c.scale;
}

// The second hardware band's split between the device controls and the
// monitor volume.
TEST (AutosamplerPanelLayout, HardwareRowSplitKeepsRoomForTheMonitorVolume)
{
    struct Case
    {
        int width, captionWidth, left;
    };
    for (const auto& c : { Case { 960, 50, 732 }, Case { 500, 50, 336 }, Case { 500, 120, 336 }, Case { 960, 120, 672 },
                           Case { 300, 50, 200 } })
        EXPECT_EQ (panel_layout::computeHardwareRowSplit (c.width, c.captionWidth), c.left) << c.width << ", " << c.captionWidth;

    // The panel's own "Monitor" caption, measured in its font.
    auto panel = makePanelInAutosamplerPanelLayout ("layout-monitor-split");
    auto& caption = panel->hardware.monitorVolumeCaption;
    const int measured = panel_layout::captionTextWidth (caption);
    EXPECT_GT (measured, 20);
    EXPECT_LE (measured, 52) << caption.getText();
    EXPECT_EQ (panel_layout::computeHardwareRowSplit (960, measured), 732);
    EXPECT_EQ (panel_layout::computeHardwareRowSplit (500, measured), 336);
}

// Requests that arrive while one is posted join it: one "fire" line; the
// first report names -1 as the old height, and an unchanged height reports
// nothing.
TEST (AutosamplerPanelLayout, MinimumHeightSyncsPostOnceAndReportChanges)
{
    auto panel = makePanelInAutosamplerPanelLayout ("layout-minimum-sync");
    panel->setSize (1200, 1000);
    pump (20);
    int reports = 0;
    panel->onMinimumHeightChanged = [&] { ++reports; };
    const auto log = panel->hostLog.pluginHostDiagnosticsFile;
    const auto lines = [&] (const juce::String& text)
    {
        panel->hostLog.flush();
        return countLines (log, text);
    };
    const int firedBefore = lines ("scheduleLayoutMinimumHeightSync: fire");
    const int firstReportsBefore = lines ("syncLayoutMinimumHeightIfNeeded: -1 -> 692");

    panel->setEasyWorkflowMode (false);
    pump (20);
    const int height = panel->getMinimumContentHeight();
    EXPECT_EQ (height, 692);
    EXPECT_EQ (lines ("syncLayoutMinimumHeightIfNeeded: -1 -> 692"), firstReportsBefore + 1) << "the first report";
    EXPECT_EQ (panel->lastSyncedMinimumHeight, height);
    const int firedAfterSwitch = lines ("scheduleLayoutMinimumHeightSync: fire");
    EXPECT_GT (firedAfterSwitch, firedBefore);

    reports = 0;
    for (int i = 0; i < 3; ++i)
        panel->minimumHeightSync.scheduleLayoutMinimumHeightSync();
    EXPECT_TRUE (panel->minimumHeightSync.isPending());
    pump (20);
    EXPECT_FALSE (panel->minimumHeightSync.isPending());
    EXPECT_EQ (lines ("scheduleLayoutMinimumHeightSync: fire"), firedAfterSwitch + 1);
    EXPECT_EQ (reports, 0) << "the height did not change";

    // A change is reported before the panel keeps the new height.
    int seenByEditor = -2;
    panel->onMinimumHeightChanged = [&]
    {
        ++reports;
        seenByEditor = panel->lastSyncedMinimumHeight;
    };
    panel->runtime.sourceIsHardwareMode = true;
    panel->minimumHeightSync.syncLayoutMinimumHeightIfNeeded();
    EXPECT_EQ (reports, 1);
    EXPECT_EQ (seenByEditor, height);
    EXPECT_EQ (panel->lastSyncedMinimumHeight, 770);
    EXPECT_GE (lines ("syncLayoutMinimumHeightIfNeeded: " + juce::String (height) + " -> 770"), 1);
    panel->runtime.sourceIsHardwareMode = false;

    // A request posted for a panel that is gone does nothing.
    panel->minimumHeightSync.scheduleLayoutMinimumHeightSync();
    panel.reset();
    pump (20);
}

// Every workflow, source, scan area, second layer and scale inside the
// editor, at its smallest size and at 1920 x 1080: no shown control of any
// size lies over a shown sibling or outside the panel, except what sits
// over others on purpose. Screenshots of each mode in both themes are kept.
TEST (AutosamplerPanelLayout, NoShownControlOverlapsAnotherOrLeavesThePanel)
{
    auto editor = std::make_unique<MainComponent>();
    editor->setSize (1400, 1000);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    editor->openAutosampler();
    pump (40);
    ASSERT_TRUE (panel->isVisible());

    // Placed over others on purpose: the choosers' click-catching overlays,
    // the search field with its close button, the split rows' fade sliders
    // (56 px at least, past the row's end) and the Expert scan panel, which
    // floats over the settings cards until it is closed.
    const auto onPurpose = [&] (const juce::Component* c)
    {
        auto& pc = panel->pluginControls;
        return c == &pc.layer1ChooserButton || c == &pc.layer2ChooserButton || c == &pc.pluginSearchField
               || c == &pc.pluginSearchCloseButton || c == &panel->splitRows.rows[0].fade
               || c == &panel->splitRows.rows[1].fade || (c == &panel->scanTabs && ! panel->isEasyWorkflowMode());
    };
    const auto problems = [&]
    {
        juce::StringArray found;
        std::vector<juce::Component*> shown;
        for (auto* c : panel->getChildren())
            if (c->isVisible() && ! c->getBounds().isEmpty())
                shown.push_back (c);
        for (auto* c : shown)
            if (! panel->getLocalBounds().contains (c->getBounds()))
                found.add (nameOf (*c) + " leaves the panel " + panel->getLocalBounds().toString());
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (! onPurpose (shown[i]) && ! onPurpose (shown[j]) && shown[i]->getBounds().intersects (shown[j]->getBounds()))
                    found.add (nameOf (*shown[i]) + " overlaps " + nameOf (*shown[j]));
        // Inside the scan panel too.
        if (panel->scanTabs.isVisible())
            for (auto* parent : { panel->scanTabs.getTabContentComponent (1), (juce::Component*) &panel->scanRow })
            {
                std::vector<juce::Component*> inner;
                for (auto* c : parent->getChildren())
                    if (c != &panel->scanRow && c->isVisible() && ! c->getBounds().isEmpty())
                        inner.push_back (c);
                for (size_t i = 0; i < inner.size(); ++i)
                    for (size_t j = i + 1; j < inner.size(); ++j)
                        if (inner[i]->getBounds().intersects (inner[j]->getBounds()))
                            found.add ("scan panel: " + nameOf (*inner[i]) + " overlaps " + nameOf (*inner[j]));
            }
        return found;
    };

    for (const float scale : { 1.0f, 1.25f })
    {
        getUserSettings()->setValue ("uiTextScalePct", scale > 1.0f ? 125.0 : 100.0);
        editor->applyUiScale (1.0f, false);
        ASSERT_FLOAT_EQ (panel->autoLookAndFeel.uiScale, scale);
        for (const bool easy : { true, false })
            for (const bool hardware : { false, true })
                for (const bool scanOpen : { false, true })
                    for (const int layers : { 0, 1, 2 })
                    {
                        if ((easy || hardware) && layers > 0)
                            continue; // the second layer is the Expert plug-in source's
                        const PanelState state { easy, hardware, scanOpen, layers };
                        applyState (*panel, state);
                        pump (5);
                        for (const bool smallest : { true, false })
                        {
                            const auto limits =
                                editorWindowLimits (editor->getTextScale(), editor->computeMinimumHeight(), std::nullopt);
                            if (smallest)
                                editor->setSize (limits.minWidth, limits.minHeight);
                            else
                                editor->setSize (1920, 1080);
                            pump (5);
                            const auto name = describe (state, scale) + (smallest ? "-smallest" : "-1920");
                            SCOPED_TRACE (name.toStdString() + " panel " + panel->getBounds().toString().toStdString());
                            const auto found = problems();
                            EXPECT_TRUE (found.isEmpty()) << found.joinIntoString ("\n");
                            EXPECT_GE (panel->getHeight(), panel->getMinimumContentHeight());
                        }
                    }
    }

    // Each mode in both themes, at 1920 x 1080.
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
    editor->applyUiScale (1.0f, false);
    editor->setSize (1920, 1080);
    for (const bool dark : { false, true })
    {
        editor->onThemeToggle (dark);
        for (const auto& state : { PanelState { true, false, true, 0 }, PanelState { true, true, false, 0 },
                                   PanelState { false, false, true, 0 }, PanelState { false, false, false, 2 },
                                   PanelState { false, true, false, 0 } })
        {
            applyState (*panel, state);
            pump (10);
            EXPECT_TRUE (editor_test::saveTestArtefact (editor->createComponentSnapshot (editor->getLocalBounds()),
                                                        "autosampler-layout-" + describe (state, 1.0f)
                                                            + (dark ? "-dark" : "-light")));
        }
    }
    editor->onThemeToggle (false);
}

// The editor lays itself out again at every resize, text size and workflow
// switch: the panel it shows stays shown throughout, so the windows it
// opened (here the FX chain) stay open; leaving the panel still closes them.
TEST (AutosamplerPanelLayout, TheEditorsLayoutPassesKeepThePanelsWindowsOpen)
{
    auto editor = std::make_unique<MainComponent>();
    editor->setSize (1400, 1000);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    editor->openAutosampler();
    pump (40);
    ASSERT_TRUE (panel->isVisible());
    panel->fxChainPopup.showFxChainPopup();
    pump (20);
    ASSERT_NE (panel->fxChainPopup.fxChainPopup, nullptr);

    const std::pair<const char*, std::function<void()>> passes[] = {
        { "a resize", [&] { editor->setSize (1500, 955); } },
        { "a layout of the same size", [&] { editor->resized(); } },
        { "Expert", [&] { editor->expertModeButton.triggerClick(); } },
        { "text size 125 %", [&]
          {
              getUserSettings()->setValue ("uiTextScalePct", 125.0);
              editor->applyUiScale (1.0f, false);
          } },
        { "Easy", [&] { editor->easyModeButton.triggerClick(); } },
    };
    for (const auto& [name, pass] : passes)
    {
        SCOPED_TRACE (name);
        pass();
        pump (20);
        EXPECT_TRUE (panel->isVisible());
        EXPECT_NE (panel->fxChainPopup.fxChainPopup, nullptr) << "the FX chain closed";
    }

    editor->closeAutosampler();
    pump (20);
    EXPECT_EQ (panel->fxChainPopup.fxChainPopup, nullptr);
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
}

// The layout's named places for the Expert settings and the split rows.
TEST (AutosamplerPanelLayout, ExpertColumnsAndSplitRowsFollowTheirRules)
{
    auto panel = makePanelInAutosamplerPanelLayout ("layout-expert-rules");
    panel->setSize (1200, 1000);
    applyState (*panel, { false, false, false, 2 });
    const auto& r = panel->panelLayout.rects;
    // col1 = min(300, round(0.265 x 1168)), col2 = col3 = 426.
    EXPECT_EQ (r.settingsColumn1.getWidth(), 300);
    EXPECT_EQ (r.settingsColumn2.getWidth(), 426);
    EXPECT_EQ (r.settingsColumn3.getWidth(), 426);
    EXPECT_EQ (r.settingsColumn2.getX(), 316);
    EXPECT_FALSE (r.splitRowsGroup.isEmpty());
    EXPECT_FALSE (r.dividerBetweenSplitRows.isEmpty());
    EXPECT_TRUE (r.headerCard.isEmpty());
    // The source card ends 4 px below its last block.
    EXPECT_EQ (r.sourceCard.getBottom(), std::max (r.splitRowsGroup.getBottom(), panel->options.inputMeterLabel.getBottom()) + 4);
    // The split row's fade slider keeps its 56 px.
    EXPECT_GE (panel->splitRows.rows[0].fade.getWidth(), 56);
    // The workflow switch, the way back and the title belong to the editor's header.
    for (auto* c : { (juce::Component*) &panel->header.easyButton, (juce::Component*) &panel->header.expertButton,
                     (juce::Component*) &panel->header.backToEditorButton, (juce::Component*) &panel->header.titleLabel })
    {
        EXPECT_FALSE (c->isVisible());
        EXPECT_TRUE (c->getBounds().isEmpty());
    }

    // With velocity layers and round robin the second column widens (0.58).
    panel->plan.velocityLayersToggle.setToggleState (true, juce::sendNotificationSync);
    panel->roundRobin.roundRobinToggle.setToggleState (true, juce::sendNotificationSync);
    panel->resized();
    EXPECT_EQ (r.settingsColumn2.getWidth(), 494);
    EXPECT_EQ (r.settingsColumn3.getWidth(), 358);
    EXPECT_FALSE (panel->roundRobin.linkedButton.getBounds().isEmpty());

    // Easy: the source segment and the chooser by the panel's width.
    applyState (*panel, { true, false, false, 0 });
    panel->setSize (1000, 900);
    EXPECT_EQ (r.sourceSegment.getWidth(), 268);
    EXPECT_EQ (panel->header.hardwareSourceButton.getWidth(), 134);
    EXPECT_EQ (panel->pluginControls.layer1Chooser.getWidth(), 288);
    EXPECT_EQ (r.headerCard, juce::Rectangle<int> (8, 5, 984, 56));
    panel->setSize (450, 900);
    EXPECT_EQ (panel->pluginControls.layer1Chooser.getWidth(), 100);
    // The search field in Easy on a 600 px panel: 180 wide at (8, 0).
    panel->setSize (600, 900);
    panel->pluginControls.togglePluginSearch (0);
    EXPECT_EQ (panel->pluginControls.pluginSearchField.getBounds(), juce::Rectangle<int> (8, 0, 180, 32));
    panel->pluginControls.togglePluginSearch (0);
    EXPECT_TRUE (panel->pluginControls.pluginSearchField.getBounds().isEmpty());
}

// The spinner beside a control keeps inside the panel; a group whose
// controls all have no place draws no card.
TEST (AutosamplerPanelPainting, SpinnersStayInsideAndEmptyGroupsDrawNothing)
{
    struct Case
    {
        juce::Rectangle<int> control;
        int panelWidth, left;
    };
    for (const auto& c : { Case { { 100, 40, 96, 32 }, 800, 204 }, Case { { 680, 40, 100, 32 }, 800, 780 },
                           Case { { 700, 40, 96, 32 }, 800, 780 }, Case { { 0, 0, 10, 32 }, 20, 4 },
                           Case { { 700, 40, 96, 32 }, 0, 804 } })
    {
        const auto box = spinnerBoundsBeside (c.control, c.panelWidth);
        EXPECT_EQ (box.getX(), c.left) << c.control.toString() << " in " << c.panelWidth;
        EXPECT_EQ (box.getCentreY(), c.control.getCentreY());
    }

    auto panel = makePanelInAutosamplerPanelLayout ("layout-painting");
    panel->setSize (900, 800);
    applyState (*panel, { true, true, false, 0 });
    const auto background = juce::Colour (getThemePalette().panelBackground);
    // The calibration button moved to the right edge while a calibration runs.
    auto& calibration = panel->hardware.calibrationButton;
    calibration.setBounds (panel->getWidth() - 60, 400, 50, 32);
    const auto idle = panel->createComponentSnapshot (panel->getLocalBounds());
    panel->runtime.velocityCalibrationRunning = true;
    auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    panel->runtime.velocityCalibrationRunning = false;
    const int spinnerX = panel->getWidth() - 6, spinnerY = calibration.getBounds().getCentreY();
    EXPECT_NE (image.getPixelAt (spinnerX, spinnerY), idle.getPixelAt (spinnerX, spinnerY)) << "no spinner at W - 20";
    EXPECT_EQ (image.getPixelAt (panel->getWidth() - 24, spinnerY), idle.getPixelAt (panel->getWidth() - 24, spinnerY));
    panel->resized();

    // The sampling group's card, then the same place with its controls gone.
    const auto& p = panel->plan;
    const auto& o = panel->options;
    const auto margin = p.baseNameField.getBounds().getPosition().translated (-4, p.baseNameField.getHeight() / 2);
    image = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_NE (image.getPixelAt (margin.x, margin.y), background) << "the card shows around the controls";
    for (juce::Component* c : { (juce::Component*) &p.baseNameField, (juce::Component*) &p.noteStepBox,
                                (juce::Component*) &p.semitonesCaption, (juce::Component*) &p.c3Button,
                                (juce::Component*) &p.c4Button, (juce::Component*) &o.sustainSlider,
                                (juce::Component*) &o.releaseFadeSlider })
        c->setBounds ({});
    image = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (margin.x, margin.y), background);
    EXPECT_EQ (image.getPixelAt (margin.x + 40, margin.y), background);
}
