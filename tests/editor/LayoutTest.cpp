// The editor window's layout: header heights per screen and mode, header row 1
// at several widths, the Expert strip's column widths, the Easy band, the
// landing screen, card heights and stacking, window limits and the UI scale.
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"

#include "editor/EditorTestDriving.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

// Shared fixture. Tests that need an editor build their own MainComponent, write its fields
// directly and then run a layout pass, either with resized() or by calling layoutHeaderControls
// with a strip of their own choosing. Nothing in the fixture holds an editor between tests, but
// stored settings and the theme flag lie outside it, so a test that changes those puts them back
// itself.
class Layout : public ::testing::Test
{
protected:
    // Closing the settings files writes out pending changes, so a value that a test leaves set can
    // reach the next one. That is why the text-scale tests remove their key before they end.
    void TearDown() override { appProperties().closeFiles(); }

    // Samples on the editor screen with the header expanded, as after a mode
    // button (the landing screen left it collapsed).
    static void withSamples (MainComponent& editor, int count)
    {
        // Only the fields are set here and no layout runs, so the caller has to trigger a pass
        // afterwards. A test that wants a collapsed header must set the flag after this call,
        // because it is cleared here.
        editor.headerCollapsed = false;
        // Growing or shrinking keeps the samples already there with their other fields. Only the
        // name and the root note are written again below.
        editor.samples.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            editor.samples[(size_t) i].fileName = "note" + juce::String (i);
            // Root notes rise by one from 48, so the samples lie on different keys: with a count
            // of 4 they are 48, 49, 50 and 51.
            editor.samples[(size_t) i].rootNote = 48 + i;
        }
    }
};

// Returns the x positions in stored order, without sorting. Tests that index the result therefore
// depend on the order in which the layout adds its lines, not just on where they are.
std::vector<int> separatorXs (const MainComponent& editor)
{
    std::vector<int> xs;
    for (const auto& line : editor.headerSeparatorLines)
        xs.push_back (line.x);
    return xs;
}
} // namespace

// The heights are made of a 45-pixel top row plus what lies under it: 0 on the landing screen, 28
// for the collapsed MIDI strip, 111 for the Easy band, 174 for the tab strip and 250 for either
// legacy grid. The landing screen ignores both the mode and the collapsed flag.
TEST_F (Layout, HeaderHeightPerScreenAndMode)
{
    struct Case
    {
        const char* name;
        bool samples, busy, expert, collapsed;
        int version;
        int expected;
    };
    const Case cases[] = {
        { "landing (even when expanded before)", false, false, false, false, 2, 45 },
        { "landing in Expert", false, false, true, false, 2, 45 },
        { "editor collapsed", true, false, false, true, 2, 73 },
        { "editor Easy", true, false, false, false, 2, 156 },
        { "editor Expert, tab strip", true, false, true, false, 2, 219 },
        { "editor Expert, legacy 0", true, false, true, false, 0, 295 },
        { "editor Expert, legacy 1", true, false, true, false, 1, 295 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MainComponent editor;
        if (c.samples)
            withSamples (editor, 2);
        editor.findLoopRunning = c.busy;
        editor.expertMode = c.expert;
        editor.headerCollapsed = c.collapsed;
        // The flag and the version are set before the size, so that the first pass already sees
        // the combination under test.
        editor.expertHeaderLayoutVersion = (juce::uint8) c.version;
        editor.setSize (1400, 900);
        // setSize has already run one pass. The second one lets state that a pass changes for the
        // next, such as the collapsed flag, settle before the height is read.
        editor.resized();
        EXPECT_EQ (editor.headerHeight(), c.expected);
        editor.findLoopRunning = false;
    }
}

// With no samples and an import running, the editor is no longer on the landing screen, yet the
// collapsed flag from that screen is still set. The height goes from 45 to 73 at once and reaches
// 156 only after a pass has cleared the flag.
TEST_F (Layout, WaitingScreenExpandsTheHeaderFromTheNextPass)
{
    MainComponent editor;
    // This size change runs the landing pass, which collapses the header. The test needs that as
    // its starting state.
    editor.setSize (1400, 900);
    EXPECT_TRUE (editor.headerCollapsed); // landing
    EXPECT_EQ (editor.headerHeight(), 45);

    editor.importRunning = true;
    EXPECT_EQ (editor.headerHeight(), 73); // this pass still uses the collapsed header
    editor.resized();
    EXPECT_FALSE (editor.headerCollapsed);
    EXPECT_FALSE (editor.chevronButton.collapsed);
    EXPECT_EQ (editor.headerHeight(), 156);
    EXPECT_TRUE (editor.landingUploadCardBounds.isEmpty());
    editor.importRunning = false;
}

// Checks the first row as absolute rectangles, so a change to one width or gap shows up in the
// controls placed after it. Import and Autosample are tied to the right edge: at 1400 the latter
// ends at 1236 + 150 = 1386, 14 from the edge, and at 1000 it ends at 990, because the margin
// shrinks with the scale.
TEST_F (Layout, HeaderRowOneAtSeveralWidths)
{
    struct Case
    {
        // The icon group from home to redo is centred between the theme switch and the Import
        // button. At 1400 the space runs from 360 to 1120 with its middle at 740, and the group
        // runs from 646 to 834 with the same middle. An empty slider rectangle means that the
        // slider gets no room.
        int width;
        Rect title, easy, expert, theme, home, chevron, redo, import, autosample, slider;
    };
    // 2400: content 1900 wide and centred (ox 250), scale 1, room for the
    // volume slider (320 max). 1400: scale 1, no room for the slider.
    // 1000: scale 0.714, every control at its minimum width.
    const Case cases[] = {
        { 2400, { 266, 10, 100, 24 }, { 380, 7, 80, 30 }, { 460, 7, 80, 30 }, { 546, 7, 64, 30 },
          { 1146, 7, 32, 30 }, { 1222, 7, 36, 30 }, { 1302, 7, 32, 30 }, { 1870, 7, 110, 30 },
          { 1986, 7, 150, 30 }, { 1378, 7, 320, 30 } },
        { 1400, { 16, 10, 100, 24 }, { 130, 7, 80, 30 }, { 210, 7, 80, 30 }, { 296, 7, 64, 30 },
          { 646, 7, 32, 30 }, { 722, 7, 36, 30 }, { 802, 7, 32, 30 }, { 1120, 7, 110, 30 },
          { 1236, 7, 150, 30 }, {} },
        { 1000, { 11, 10, 72, 24 }, { 93, 7, 60, 30 }, { 153, 7, 60, 30 }, { 217, 7, 56, 30 },
          { 453, 7, 26, 30 }, { 513, 7, 28, 30 }, { 575, 7, 26, 30 }, { 782, 7, 82, 30 },
          { 870, 7, 120, 30 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        MainComponent editor;
        // A sample is needed to leave the landing screen, where the Import button covers a card
        // and has no text.
        withSamples (editor, 1);
        editor.setSize (c.width, 900);
        editor.resized();

        EXPECT_EQ (editor.headerTitleBounds, c.title);
        EXPECT_EQ (editor.easyModeButton.getBounds(), c.easy);
        EXPECT_EQ (editor.expertModeButton.getBounds(), c.expert);
        EXPECT_EQ (editor.themeToggleButton.getBounds(), c.theme);
        EXPECT_EQ (editor.homeButton.getBounds(), c.home);
        EXPECT_EQ (editor.chevronButton.getBounds(), c.chevron);
        EXPECT_EQ (editor.redoButton.getBounds(), c.redo);
        EXPECT_EQ (editor.importButton.getBounds(), c.import);
        EXPECT_EQ (editor.autosampleButton.getBounds(), c.autosample);
        EXPECT_EQ (editor.editorPreviewGainSlider.getBounds(), c.slider);
        EXPECT_EQ (editor.importButton.getButtonText(), "New Upload");
        EXPECT_EQ (editor.autosampleButton.getButtonText(), "New Autosample");
    }
}

// Four controls share the room beyond the base widths, while the others keep theirs. At 1400 there
// are 234 spare pixels, shared out as 28, 65, 70 and 71. That fits 12, 28 and 30 percent rounded
// down, with the release slider taking the remainder so that no pixel is lost.
TEST_F (Layout, LiveTabWidthsShareTheExtraRoom)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.expertMode = true;
    // Tab 0 is Live Play, 1 is Loop Detection and 2 is Export. The layout reads this index to
    // choose which row it places and shows.
    editor.expertHeaderTabIndex = 0;
    editor.setSize (1400, 900);

    struct Case
    {
        // Strip widths are passed straight to layoutHeaderControls below, independent of the
        // window, which stays at 1400.
        int stripWidth;
        int midi, mode, attack, release, rescan, reverb;
    };
    // 1166 wide leaves exactly the room the base widths need at scale 1.
    const Case cases[] = {
        { 1166, 156, 148, 118, 118, 68, 50 },
        { 1176, 157, 150, 121, 122, 68, 50 },
        { 1400, 184, 213, 188, 189, 68, 50 },
        // Too narrow: minima, row overflows right; the MIDI box keeps what
        // "Screen keyboard (no hardware)" needs on two lines.
        { 400, 152, 112, 88, 88, 68, 50 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stripWidth);
        editor.headerSeparatorLines.clear();
        // The scale is passed as 1 even for the 400-pixel strip, so that row tests the minimum
        // widths alone, without the shrinking that a narrow window would bring.
        editor.layoutHeaderControls ({ 0, 44, c.stripWidth, 150 }, 1.0f);
        EXPECT_EQ (editor.midiInputBox.getWidth(), c.midi);
        EXPECT_EQ (editor.livePlayModeBox.getWidth(), c.mode);
        EXPECT_EQ (editor.liveAttackSlider.getWidth(), c.attack);
        EXPECT_EQ (editor.liveReleaseSlider.getWidth(), c.release);
        EXPECT_EQ (editor.rescanMidiButton.getWidth(), c.rescan);
        EXPECT_EQ (editor.reverbButtons[0].getWidth(), c.reverb);
        // These toggles have one width in all four cases; they take no part in sharing the spare
        // room.
        EXPECT_EQ (editor.roundRobinToggle.getWidth(), 52);
        EXPECT_EQ (editor.showSampledKeysToggle.getWidth(), 72);
        EXPECT_EQ (editor.liveMonoMonitorToggle.getWidth(), 78);
        EXPECT_TRUE (editor.roundRobinToggle.isVisible());
        // Controls of the other two tabs must be hidden, since they are children of the same
        // editor and would otherwise show over this row.
        EXPECT_FALSE (editor.fluxButton.isVisible());
        EXPECT_FALSE (editor.zipButton.isVisible());
    }

    // Strip geometry: tab bar inset 12, the row 8 + 10 below it, centred.
    EXPECT_EQ (editor.expertTabs.getBounds(), Rect (12, 56, 376, 40));
    // The row is 54 high and the offset halves the height left over in the strip: 150 - 24 - 40 -
    // 8 - 10 - 10 - 54 = 4, so 2. With rowTop at 114 the label starts at 120 and the box at 138,
    // and the box ends at 170, which is 54 below 116.
    const int rowTop = 44 + 12 + 40 + 8 + 10, offset = (150 - 24 - 40 - 8 - 10 - 10 - 54) / 2;
    EXPECT_EQ (editor.midiInLabel.getY(), rowTop + offset + 4);
    EXPECT_EQ (editor.midiInputBox.getBounds().getY(), rowTop + offset + 22);
    EXPECT_EQ (editor.midiInputBox.getHeight(), 32);
}

// Runs the Loop Detection row twice, first with the algorithm the editor starts with, which shows
// the Helix controls, then with algorithm 0. Both variants fill the same room at the right, so
// switching the algorithm does not move the groups beside it.
TEST_F (Layout, LoopDetectionWidthsAtScaleOne)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.expertMode = true;
    editor.expertHeaderTabIndex = 1;
    editor.setSize (1400, 900);
    editor.layoutHeaderControls ({ 0, 44, 1400, 150 }, 1.0f);

    // The right edge of the row is the strip width less the 24 of insets plus 2: 1400 - 24 + 2 =
    // 1378.
    const int right = 1378;
    // Helix: blend buttons 44 from the right, the amount slider spanning the
    // crossfade controls' room (212 + 4 x 78 - 4 x 44).
    EXPECT_EQ (editor.helixBlendButtons[3].getBounds().getX(), right - 44);
    EXPECT_EQ (editor.helixBlendButtons[0].getBounds().getX(), right - 4 * 44);
    // 212 + 312 - 176 = 348: the Helix buttons are narrower than the curve buttons and the slider
    // takes up the difference.
    EXPECT_EQ (editor.helixAmountSlider.getWidth(), 348);
    EXPECT_EQ (editor.helixBlendLabel.getText(), "BLEND");
    EXPECT_EQ (editor.releaseTailToggle.getWidth(), 116);
    EXPECT_EQ (editor.fluxButton.getWidth(), 82);
    // One heading spans the three algorithm buttons, so its width must follow theirs.
    EXPECT_EQ (editor.loopAlgorithmLabel.getWidth(), 3 * 82);
    EXPECT_EQ (editor.loopModeButton.getWidth() + editor.oneShotModeButton.getWidth(), 72 + 50);
    // The single sample belongs to no keyboard split, so the layer buttons stay away.
    EXPECT_FALSE (editor.layer1Button.isVisible());
    EXPECT_EQ (editor.clearBatchSnapshotsButton.getWidth(), 64);
    EXPECT_EQ (editor.batchSnapshotButtons[0].getWidth(), 32);
    // Groups lie 20 apart with a divider in the middle, which is why the separators are expected
    // 10 left of their groups.
    EXPECT_EQ (editor.clearBatchSnapshotsButton.getRight(), editor.captureModeLabel.getX() - 20);
    EXPECT_FALSE (editor.roundRobinToggle.isVisible());

    // Other algorithms show the global crossfade and its four curves.
    editor.selectedLoopAlgorithm = 0;
    // Emptied first, so that the three lines counted below can only come from the next call.
    editor.headerSeparatorLines.clear();
    editor.layoutHeaderControls ({ 0, 44, 1400, 150 }, 1.0f);
    EXPECT_EQ (editor.curveLinearButton.getBounds().getX(), right - 78);
    // Four columns of 78 end at 1378, so the equal-power button starts at 1066 and the linear one,
    // the last, at 1300.
    EXPECT_EQ (editor.curveEqualButton.getBounds().getX(), right - 4 * 78);
    EXPECT_EQ (editor.globalCrossfadeSlider.getWidth(), 212);
    EXPECT_EQ (editor.helixBlendLabel.getText(), "FADE CURVE");
    EXPECT_FALSE (editor.helixAmountSlider.isVisible());

    // The separators sit 10 left of the tail switch, the algorithms and the mode.
    const auto xs = separatorXs (editor);
    // An assertion that ends the test, because the lines below index into the vector.
    ASSERT_EQ (xs.size(), 3u);
    EXPECT_EQ (xs[0], editor.releaseTailToggle.getX() - 10);
    EXPECT_EQ (xs[1], editor.fluxButton.getX() - 10);
    EXPECT_EQ (xs[2], editor.captureModeLabel.getX() - 10);
}

// The layer buttons need samples on both layers that agree on one split note. When they show, the
// mode group doubles from 122 to 244 pixels, one loop and one-shot pair for each layer.
TEST_F (Layout, LayerButtonsOnlyUnderAKeyboardSplit)
{
    MainComponent editor;
    withSamples (editor, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        // Samples 0 and 1 go to layer 1 and sample 2 to layer 2, so both sides of the split are
        // occupied.
        editor.samples[i].autosampleDualLayerRoute = i < 2 ? 1 : 2;
        editor.samples[i].autosampleDualLayerSplitMidi = 60;
    }
    editor.expertMode = true;
    editor.expertHeaderTabIndex = 1;
    editor.setSize (1400, 900);
    editor.layoutHeaderControls ({ 0, 44, 1400, 150 }, 1.0f);
    EXPECT_TRUE (editor.layer1Button.isVisible());
    EXPECT_EQ (editor.captureModeLabel.getWidth(), 2 * (72 + 50));

    editor.samples[1].autosampleDualLayerSplitMidi = 62; // disagreeing split notes
    // Only the layout call is repeated. The split is worked out afresh from the samples in that
    // pass, so no other refresh is needed after editing them.
    editor.layoutHeaderControls ({ 0, 44, 1400, 150 }, 1.0f);
    EXPECT_FALSE (editor.layer1Button.isVisible());
    EXPECT_EQ (editor.captureModeLabel.getWidth(), 72 + 50);
}

// Measures the Export row with room to spare, then with the wavetable target, then squeezed. The
// first part pins exact widths; the squeezed part checks only limits, since text-sized groups
// depend on the font.
TEST_F (Layout, ExportWidthsAtScaleOneAndWhenSqueezed)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.expertMode = true;
    editor.expertHeaderTabIndex = 2;
    editor.setSize (2400, 900);

    editor.layoutHeaderControls ({ 0, 44, 2000, 150 }, 1.0f);
    EXPECT_EQ (editor.zipButton.getWidth(), 50);
    EXPECT_EQ (editor.exportFormatBox.getWidth(), 170);
    EXPECT_EQ (editor.exportTargetBox.getWidth(), 170); // its longest item on two lines
    EXPECT_EQ (editor.namePrefixEditor.getWidth(), 163);
    EXPECT_EQ (editor.loopOnReleaseToggle.getWidth(), 172);
    EXPECT_EQ (editor.exportLoopOnlyToggle.getWidth(), 114);
    EXPECT_EQ (editor.exportMonoToggle.getWidth(), 64);
    EXPECT_EQ (editor.tailModeBox.getWidth(), 168);
    EXPECT_EQ (editor.applyToAllHeaderButton.getWidth(), 92);
    EXPECT_EQ (editor.exportPeakSlider.getWidth(), 280);
    // In the tab strip the word stands in a separate label above the switch, so the button itself
    // carries no text. The legacy grid has no such arrangement and puts "Mono" on the button.
    EXPECT_EQ (editor.exportMonoToggle.getButtonText(), "");
    EXPECT_EQ (editor.folderButton.getRight(), 2000 - 24 + 2);
    EXPECT_EQ (editor.applyToAllHeaderButton.getX(), editor.namePrefixEditor.getRight() + 6);

    // The wavetable target widens the format box.
    editor.exportTargetBox.setSelectedId (12, juce::dontSendNotification);
    // The target was changed without a notification, so nothing has reacted to it yet. The wider
    // format box shows that the layout reads the selected target itself: id 12 gives 260, and 4,
    // set again below, gives 170.
    editor.layoutHeaderControls ({ 0, 44, 2000, 150 }, 1.0f);
    EXPECT_EQ (editor.exportFormatBox.getWidth(), 260);
    editor.exportTargetBox.setSelectedId (4, juce::dontSendNotification);

    // A narrow strip shrinks the gaps first, then the text-sized groups down to
    // their labels, and never below the listed floors.
    editor.layoutHeaderControls ({ 0, 44, 1200, 150 }, 1.0f);
    // The usable width runs from the left inset of 22 to the right edge at 1178, which leaves
    // 1156. The check below lets the row take up to 6 more than that.
    const int avail = 1200 - 24 + 2 - 22;
    const int used = editor.folderButton.getRight() - editor.patchNameLabel.getX();
    EXPECT_LE (used, avail + 6);
    EXPECT_GE (editor.exportPeakSlider.getWidth(), 78);
    // A switch must stay at least as wide as the label above it, or the heading would be cut off.
    // The measured label has its own floor of 44, so a very short word still leaves a usable
    // column.
    EXPECT_GE (editor.exportMonoToggle.getWidth(), editor.measureHeaderLabelWidth (editor.exportMonoLabel));
    EXPECT_GE (editor.measureHeaderLabelWidth (editor.exportMonoLabel), 44);
}

// Uses a strip that starts at 100 instead of 0, so a position worked out without the strip's own x
// would fall outside the limits. Inside means between 122 and 1478 here.
TEST_F (Layout, DividersStayInsideTheStrip)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.expertMode = true;
    for (int tab : { 0, 1, 2 })
    {
        SCOPED_TRACE (tab);
        editor.expertHeaderTabIndex = tab;
        // The layout pass run by an earlier call may have left lines of another strip behind;
        // those would spoil both the limits and the empty check.
        editor.headerSeparatorLines.clear();
        editor.layoutHeaderControls ({ 100, 44, 1400, 150 }, 1.0f);
        EXPECT_FALSE (editor.headerSeparatorLines.empty());
        for (const auto& line : editor.headerSeparatorLines)
        {
            EXPECT_GT (line.x, 100 + 22);
            EXPECT_LT (line.x, 100 + 1376 + 2);
            // A divider is as tall as the row of labels and boxes, 54 pixels.
            EXPECT_EQ (line.bottom - line.top, 54);
        }

        editor.headerSeparatorLines.clear();
        // A strip of 24 is used up by its two insets of 12, which leaves no inner width. The
        // layout then has to drop its dividers instead of drawing them outside the strip.
        editor.layoutHeaderControls ({ 100, 44, 24, 150 }, 1.0f);
        EXPECT_TRUE (editor.headerSeparatorLines.empty());
    }
}

// The band is built from both ends: the MIDI and name groups from 22 on the left, the export
// groups back from 1378 on the right. The name editor takes the room between them.
TEST_F (Layout, EasyBandGroupsAndSeparators)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.setSize (1400, 900);
    editor.resized();

    // Band: y0 45, 111 high; status row 24 at the bottom; groups centred above it.
    // The status line and the size badge share the row's centred 20-pixel line.
    const int used = editor.batchStatsLabel.getWidth();
    EXPECT_GT (used, 0);
    EXPECT_EQ (editor.statusLabel.getBounds(), Rect (16, 134, 1400 - used - 38, 20));
    EXPECT_EQ (editor.batchStatsLabel.getBounds(), Rect (1400 - used - 10, 134, used, 20));
    // vp = ((111 - 24 - 20) - 62) / 2 = 2.
    EXPECT_EQ (editor.midiInputBox.getBounds(), Rect (22, 45 + 2 + 32, 178, 32));
    // The status row fills 132 to 156, and a 20-pixel line centred in it starts at 134. The groups
    // use the rest: the label starts at 61, the box at 79, and the box ends at 111.
    EXPECT_EQ (editor.midiInLabel.getBounds(), Rect (22, 45 + 2 + 14, 178, 14));
    EXPECT_EQ (editor.rescanMidiButton.getBounds(), Rect (208, 79, 47, 32)); // "Rescan" reads whole
    EXPECT_EQ (editor.folderButton.getRight(), 1378);
    EXPECT_EQ (editor.zipButton.getWidth(), 50);
    EXPECT_EQ (editor.exportFormatBox.getWidth(), 170);
    EXPECT_EQ (editor.exportTargetBox.getWidth(), 170);
    EXPECT_EQ (editor.loopOnReleaseToggle.getWidth(), 172);
    EXPECT_GE (editor.exportPeakSlider.getWidth(), 72);
    // The MIDI box and the Rescan button are 8 apart and the next group starts 20 later, so the
    // fixed part is 28 and the name editor starts at 275. The first divider stands at 265, halfway
    // across that gap.
    EXPECT_EQ (editor.namePrefixEditor.getX(), 22 + 178 + 47 + 28);
    EXPECT_EQ (editor.applyToAllHeaderButton.getX(), editor.namePrefixEditor.getRight() + 6);
    EXPECT_TRUE (editor.patchNameLabel.isVisible());
    EXPECT_FALSE (editor.expertTabs.isVisible());
    // These belong to the Expert export row only, while the other export controls are shared by
    // both modes.
    EXPECT_FALSE (editor.exportLoopOnlyToggle.isVisible());
    EXPECT_FALSE (editor.tailModeBox.isVisible());

    // Seven separators: two on the left, five on the right, 54 high.
    const auto xs = separatorXs (editor);
    // The entries come in the order the layout stored them: 0 and 1 belong to the left side, 2 to
    // the zip button and 6 to the format box.
    ASSERT_EQ (xs.size(), 7u);
    EXPECT_EQ (xs[0], 22 + 178 + 47 + 18);
    EXPECT_EQ (xs[1], editor.applyToAllHeaderButton.getRight() + 10);
    EXPECT_EQ (xs[2], editor.zipButton.getX() - 10);
    EXPECT_EQ (xs[6], editor.exportFormatBox.getX() - 10);
    EXPECT_EQ (editor.headerSeparatorLines[0].top, 45 + 2 + 10);
    EXPECT_EQ (editor.headerSeparatorLines[0].bottom, 45 + 2 + 64);

    // The row fits: the target box starts right of the name group.
    EXPECT_GT (editor.exportTargetBox.getX(), editor.applyToAllHeaderButton.getRight());
}

// The strip under the top row is 28 high, which gives the 73-pixel header. The cards start 8 below
// it at 81 and fill the remaining 819 pixels of the window.
TEST_F (Layout, CollapsedEditorHeaderHoldsOnlyTheMidiStrip)
{
    MainComponent editor;
    withSamples (editor, 1);
    // Must come after withSamples, which expands the header.
    editor.headerCollapsed = true;
    editor.setSize (1400, 900);
    editor.resized();

    EXPECT_EQ (editor.midiInputBox.getBounds(), Rect (10, 45, 380, 25));
    // Starts 8 after the MIDI box: 10 + 380 + 8 = 398.
    EXPECT_EQ (editor.rescanMidiButton.getBounds(), Rect (398, 45, 70, 25));
    EXPECT_FALSE (editor.statusLabel.isVisible());
    EXPECT_FALSE (editor.zipButton.isVisible());
    EXPECT_TRUE (editor.chevronButton.collapsed);
    EXPECT_EQ (editor.cardsViewport.getBounds(), Rect (16, 81, 1368, 819));
}

// The column starts at (1400 - 680) / 2 = 360, and the cards fill it exactly: 326 + 28 + 326 =
// 680, so the second one starts at 714. Vertical positions depend on text heights and are checked
// only against each other or against limits.
TEST_F (Layout, LandingScreenRectangles)
{
    MainComponent editor;
    editor.setSize (1400, 900);
    editor.resized();

    // The hero column is 680 wide and centred on the body; the two cards are
    // 326 x 166 with 28 between them; the drop zone spans the column.
    EXPECT_EQ (editor.landingUploadCardBounds.getX(), 360);
    EXPECT_EQ (editor.landingUploadCardBounds.getWidth(), 326);
    EXPECT_EQ (editor.landingUploadCardBounds.getHeight(), 166);
    EXPECT_EQ (editor.landingAutosampleCardBounds.getX(), 714);
    EXPECT_EQ (editor.landingAutosampleCardBounds.getY(), editor.landingUploadCardBounds.getY());
    EXPECT_EQ (editor.landingDropZoneBounds.getX(), 360);
    EXPECT_EQ (editor.landingDropZoneBounds.getWidth(), 680);
    EXPECT_EQ (editor.landingDropZoneBounds.getY(), editor.landingUploadCardBounds.getBottom() + 18);
    EXPECT_GE (editor.landingDropZoneBounds.getHeight(), 88 + 32);
    // The landing card is the Import button itself, stretched over the card's rectangle. Its text
    // is emptied because the button's area is the whole card.
    EXPECT_EQ (editor.importButton.getBounds(), editor.landingUploadCardBounds);
    EXPECT_EQ (editor.importButton.getButtonText(), "");
    EXPECT_EQ (editor.versionLabel.getText(), "2.1.0");
    EXPECT_TRUE (editor.versionLabel.isVisible());
    EXPECT_FALSE (editor.chevronButton.isVisible());
    EXPECT_FALSE (editor.easyModeButton.isVisible());
    EXPECT_TRUE (editor.chevronButton.collapsed);
    // Besides being hidden, the chevron has its bounds emptied, so no rectangle from the editor
    // screen is left behind.
    EXPECT_TRUE (editor.chevronButton.getBounds().isEmpty());
    EXPECT_FALSE (editor.cardsViewport.isVisible());

    // Row 1: the theme switch moves next to the name, the icon group is centred
    // between it and the Import position.
    EXPECT_EQ (editor.themeToggleButton.getX(), 116 + 6);
    // Without the chevron the group has four icons of 32 with gaps of 6, 146 in all. Centred
    // between the theme switch, which ends at 186, and the Import position at 1120, it starts at
    // 653 - 73 = 580. The hidden chevron keeps no slot, so redo is three steps of 38 further on.
    EXPECT_EQ (editor.homeButton.getX(), 580);
    EXPECT_EQ (editor.redoButton.getX(), 580 + 3 * 38);

    // Text-height dependent: the column sits in the body's middle.
    const int top = editor.versionLabel.getY() - 62;
    EXPECT_GE (top, 53);
    EXPECT_LT (top, 53 + 847 / 2);
}

// The header uses the white logo in both themes; the landing screen uses the dark logo in the
// light theme and the alternative white one in the dark theme. When a logo is missing, the
// program's name shows in its place, separately for the header and the landing screen.
TEST_F (Layout, LogosShowByScreenAndThemeAndTheNameStandsInForAMissingOne)
{
    MainComponent editor;
    editor.setSize (1400, 900);
    // The logos ship with the program.
    ASSERT_NE (editor.whiteLogo, nullptr);
    ASSERT_NE (editor.darkLogo, nullptr);
    ASSERT_NE (editor.whiteLogoAlt, nullptr);
    // Treats a missing logo and a hidden one alike, so the checks can also run on logos that have
    // been dropped.
    const auto shown = [] (const std::unique_ptr<juce::Drawable>& d) { return d != nullptr && d->isVisible(); };

    struct Case
    {
        bool dark, dropDarkLogo, dropWhiteLogo;
        bool darkLogoShown, whiteAltShown, landingNameShown, headerNameShown;
    };
    // The order of the cases matters. A dropped logo is not loaded again, so later cases inherit
    // the loss: the last one still has no dark logo and now loses the white one too.
    const Case cases[] = {
        { false, false, false, true, false, false, false },
        { true, false, false, false, true, false, false },
        { false, true, false, false, false, true, false },
        { false, true, true, false, false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dark ? "dark" : "light") + (c.dropDarkLogo ? " no dark logo" : "")
                      + (c.dropWhiteLogo ? " no white logo" : ""));
        // This flag lives outside the editor and would outlast the test, which is why it is set
        // back to light after the loop.
        darkThemeEnabled = c.dark;
        if (c.dropDarkLogo)
            editor.darkLogo.reset();
        if (c.dropWhiteLogo)
            editor.whiteLogo.reset();
        editor.resized();
        EXPECT_EQ (shown (editor.darkLogo), c.darkLogoShown);
        EXPECT_EQ (shown (editor.whiteLogoAlt), c.whiteAltShown);
        EXPECT_EQ (editor.landingTitleLabel.isVisible(), c.landingNameShown);
        EXPECT_EQ (editor.titleLabel.isVisible(), c.headerNameShown);
        EXPECT_EQ (shown (editor.whiteLogo), ! c.headerNameShown);
        // The name's bounds are emptied when the logo shows, so the hidden label claims no space
        // in the row.
        EXPECT_EQ (editor.titleLabel.getBounds().isEmpty(), ! c.headerNameShown);
        // The theme switch sits right of the logo or the name alike.
        EXPECT_EQ (editor.themeToggleButton.getX(), editor.headerTitleBounds.getRight() + 6);
    }

    // With samples the landing logos go; the header keeps its logo or name.
    darkThemeEnabled = false;
    // Leaves the landing screen with both logos already dropped, so the header must go on showing
    // the name there as well.
    withSamples (editor, 1);
    editor.resized();
    EXPECT_FALSE (shown (editor.darkLogo) || shown (editor.whiteLogoAlt));
    EXPECT_TRUE (editor.titleLabel.isVisible());
}

// Beyond 1900 the surplus is split between the two sides: (2600 - 1900) / 2 = 350. The cards and
// the header row share this offset, so they stay lined up.
TEST_F (Layout, WideWindowsKeepTheContentCentredAt1900)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.setSize (2600, 900);
    editor.resized();
    EXPECT_EQ (editor.cardsViewport.getBounds(), Rect (350 + 16, 156 + 8, 1900 - 32, 900 - 164));
    EXPECT_EQ (editor.autosampleButton.getRight(), 350 + 1900 - 14);

    // A window lower than the header gives the body nothing.
    editor.setSize (1400, 100);
    editor.resized();
    // 100 less the 164 above the cards would be negative; the height has to stop at 0.
    EXPECT_EQ (editor.cardsViewport.getHeight(), 0);
}

// Each expected value is the card's top part plus its body. The top part is 68, or 92 where a loop
// also needs the crossfade row; a Helix loop needs that row only with a crossfade above 0, and a
// wavetable card goes without it. The body is 225 in Easy, 229 for a one-shot, and 200 or, with
// the trim panel, 304 in Expert.
TEST_F (Layout, CardHeights)
{
    struct Case
    {
        const char* name;
        // Being excluded outranks the other flags: the first case also has a loop, Flux, Expert
        // and the trim panel set and is still 48 high. In the same way, one-shot outranks an
        // existing loop.
        bool include, oneShot, existingLoop, flux, helix, expert, trim, wavetable;
        int crossfade;
        int expected;
    };
    const Case cases[] = {
        { "excluded", false, false, true, true, false, true, true, false, 0, 48 },
        { "one-shot", true, true, false, false, false, false, false, false, 0, 68 + 229 },
        { "one-shot with a loop still short", true, true, true, true, false, false, false, false, 0, 68 + 229 },
        { "Easy, X-ray loop", true, false, true, false, false, false, false, false, 0, 92 + 225 },
        { "Easy, Helix loop", true, false, true, false, true, false, false, false, 0, 68 + 225 },
        { "Easy, Helix loop with crossfade", true, false, true, false, true, false, false, false, 64, 92 + 225 },
        { "Expert, no loop", true, false, false, false, false, true, false, false, 0, 68 + 200 },
        { "Expert, Flux loop, trim panel", true, false, true, true, false, true, true, false, 0, 92 + 304 },
        { "wavetable card", true, false, true, true, false, false, false, true, 0, 68 + 225 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleModel s;
        s.includeInExport = c.include;
        s.oneShot = c.oneShot;
        s.hasExistingLoop = c.existingLoop;
        // A valid loop range is set in all cases, so only the flag decides whether the sample
        // counts as looped.
        s.loopStart = 100;
        s.loopEnd = 2000;
        s.fluxMode = c.flux;
        s.helixMode = c.helix;
        s.crossfadeSamples = c.crossfade;
        EXPECT_EQ (sampleCardHeight (s, c.expert, c.trim, c.wavetable), c.expected);
    }
}

// Stacks an included card, an excluded one, the split divider and two cards of layer 2. The
// excluded sample has route 0, so the divider has to find the first card of layer 2 at index 2
// without being misled by it.
TEST_F (Layout, CardsStackWithTheSplitDivider)
{
    MainComponent editor;
    withSamples (editor, 4);
    for (size_t i = 0; i < 4; ++i)
    {
        editor.samples[i].autosampleDualLayerRoute = i < 2 ? 1 : 2;
        editor.samples[i].autosampleDualLayerSplitMidi = 60;
        // Decides how the split note is written: with middle C named C3, note 60 reads "C3" in the
        // divider's text.
        editor.samples[i].noteNameMiddleCIs3 = true;
    }
    editor.samples[1].includeInExport = false;
    editor.samples[1].autosampleDualLayerRoute = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        // Plain components are enough, because the stacking only gives them bounds; heights come
        // from the samples. There must be one card for each sample, in the same order.
        editor.cards.push_back (std::make_unique<juce::Component>());
        editor.cardsContainer.addAndMakeVisible (*editor.cards.back());
    }
    editor.setSize (1400, 900);
    // The divider and its index are made here and placed by the layout pass, so this has to come
    // first.
    editor.rebuildEditorSplitDivider();
    editor.resized();

    ASSERT_NE (editor.splitDivider, nullptr);
    EXPECT_EQ (editor.splitDividerIndex, 2);
    EXPECT_EQ (editor.splitDivider->labelText,
               "Split note C3 (L2 start)   |   L1 below   /   L2 from split up");

    // The cards are 22 narrower than the viewport: 8 on the left, the rest on the right, while the
    // container itself is 6 narrower.
    const int cardW = editor.cardsViewport.getWidth() - 22;
    EXPECT_EQ (editor.cards[0]->getBounds(), Rect (8, 8, cardW, 68 + 225));
    EXPECT_EQ (editor.cards[1]->getBounds(), Rect (8, 8 + 293 + 8, cardW, 48));
    EXPECT_EQ (editor.splitDivider->getBounds(), Rect (8, 309 + 48 + 8, cardW, 28));
    // The first card ends at 8 + 293 = 301 and the second runs from 309 to 357. The divider starts
    // at 365 and takes 28 plus a gap of 4, so the third card starts at 397.
    EXPECT_EQ (editor.cards[2]->getY(), 365 + 32);
    EXPECT_EQ (editor.cardsContainer.getWidth(), editor.cardsViewport.getWidth() - 6);
    EXPECT_GE (editor.cardsContainer.getHeight(), editor.cardsViewport.getHeight());

    // A split whose first card is already layer 2 shows no divider.
    for (auto& s : editor.samples)
        s.autosampleDualLayerRoute = 2;
    editor.samples[1].autosampleDualLayerRoute = 0;
    editor.rebuildEditorSplitDivider();
    editor.layoutSampleCards();
    EXPECT_EQ (editor.splitDividerIndex, 0);
    // With nothing above the split the divider would only head the list, so it is hidden and takes
    // no room: the first card goes back to 8.
    EXPECT_FALSE (editor.splitDivider->isVisible());
    EXPECT_EQ (editor.cards[0]->getY(), 8);

    // A sample without a split gives the plain word instead of a note name.
    EXPECT_EQ (MainComponent::splitNoteLabelText ({ SampleModel() }), "Split");
}

// The button is centred on the window and touches its lower edge: 459 + 41 = 500 and 666 + 34 =
// 700. On the landing screen it is hidden.
TEST_F (Layout, KeyboardButtonSitsBottomCentreWithSamples)
{
    MainComponent editor;
    editor.setSize (1000, 700);
    editor.resized();
    EXPECT_FALSE (editor.keyboardFabButton.isVisible());

    withSamples (editor, 1);
    editor.resized();
    EXPECT_TRUE (editor.keyboardFabButton.isVisible());
    EXPECT_EQ (editor.keyboardFabButton.getBounds(), Rect (459, 666, 82, 34));
}

// The least width is 1200 times the text scale, but at most the display's width less 20: large
// text on a 1280-pixel display gives 1260 instead of 1500. The least height is taken as passed in.
// The greatest height is the display's, raised to the least height if that is larger, so the
// limits cannot contradict each other.
TEST_F (Layout, WindowLimits)
{
    struct Case
    {
        const char* name;
        float textScale;
        int minHeight;
        // Empty when no display is known; the greatest height then falls back to 2160 and the
        // width is not capped.
        std::optional<Rect> display;
        EditorWindowLimits expected;
    };
    const Case cases[] = {
        { "normal text", 1.0f, 740, Rect (0, 0, 1920, 1080), { 1200, 740, 3840, 1080 } },
        { "large text", 1.25f, 925, Rect (0, 0, 1920, 1080), { 1500, 925, 3840, 1080 } },
        { "no display", 1.0f, 740, std::nullopt, { 1200, 740, 3840, 2160 } },
        { "minimum higher than the display", 1.0f, 900, Rect (0, 0, 1280, 800), { 1200, 900, 3840, 900 } },
        // Capped to the display (10 pixels clear each side), as the height is.
        { "large text on a small display", 1.25f, 740, Rect (0, 0, 1280, 800), { 1260, 740, 3840, 800 } },
        { "small display", 1.0f, 740, Rect (0, 0, 1024, 768), { 1004, 740, 3840, 768 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto limits = editorWindowLimits (c.textScale, c.minHeight, c.display);
        EXPECT_EQ (limits.minWidth, c.expected.minWidth);
        EXPECT_EQ (limits.minHeight, c.expected.minHeight);
        EXPECT_EQ (limits.maxWidth, c.expected.maxWidth);
        EXPECT_EQ (limits.maxHeight, c.expected.maxHeight);
    }
}

// At 125 percent text the least width is 1500, so a window of 1300 has to be widened at once and
// not just limited from then on.
TEST_F (Layout, LargeTextWidensANarrowWindow)
{
    getUserSettings()->setValue (SettingsKeys::uiTextScalePct, 125.0);
    {
        juce::DocumentWindow window ("limits", juce::Colours::black, 0);
        auto* editor = new MainComponent();
        // The window owns the editor and deletes it at the end of the inner block, so both are
        // gone before the setting is removed below.
        window.setContentOwned (editor, false);
        window.setBounds (20, 20, 1300, 800);
        editor->updateWindowSizeLimits (editor);
        EXPECT_EQ (window.getWidth(), 1500);
        EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 1500);
        EXPECT_EQ (window.getConstrainer()->getMaximumWidth(), 3840);
        EXPECT_GE (window.getConstrainer()->getMaximumHeight(), 1080);
    }
    // Without this the text scale would stay at 125 percent for tests that run later.
    getUserSettings()->removeValue (SettingsKeys::uiTextScalePct);
}

// Keeps two values apart: the percentage the user asked for, limited to 75 to 125 and stored, and
// the scale in effect, which may be lower so that the window fits the display. Storing the lower
// one would shrink the window for good after a single start on a small display.
TEST_F (Layout, UiScaleStoresTheRequestNotWhatTheDisplayForced)
{
    juce::DocumentWindow window ("scale", juce::Colours::black, 0);
    auto* editor = new MainComponent();
    window.setContentOwned (editor, false);
    window.setBounds (0, 0, 1600, 1000);
    // The scale depends on the display the window is on, so the window is put on the desktop for
    // this test.
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);

    // Clamped and stored as asked.
    editor->applyUiScale (2.0f, true);
    EXPECT_DOUBLE_EQ (getUserSettings()->getDoubleValue (SettingsKeys::uiScalePct), 125.0);

    // 1000 px at 1.25 does not fit 1080: the effective scale is lower, the
    // window fits the display, and the stored value stays 125 on start-up too.
    EXPECT_LT (editor->uiScale, 1.25f);
    // The expected figure takes a display 1080 high as given. The window may fill 98 percent of
    // it: 1058.4 / 1000 gives about 1.058, and 1058.4 rounded up is the limit of 1059 below.
    EXPECT_NEAR (editor->uiScale, 0.98f * 1080.0f / 1000.0f, 0.001f);
    EXPECT_LE (window.getHeight(), 1059);
    editor->applyStoredUiScale();
    EXPECT_DOUBLE_EQ (getUserSettings()->getDoubleValue (SettingsKeys::uiScalePct), 125.0);
    EXPECT_LT (editor->uiScale, 1.25f);

    editor->applyUiScale (0.5f, true);
    EXPECT_DOUBLE_EQ (getUserSettings()->getDoubleValue (SettingsKeys::uiScalePct), 75.0);
    // The look-and-feel holds its own copy of the scale, which must change together with the
    // editor's.
    EXPECT_FLOAT_EQ (editor->getBrindlexLookAndFeel().uiScale, 0.75f);

    // Ctrl+0 (Cmd+0 on a Mac) resets to 100 %.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('0', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_DOUBLE_EQ (getUserSettings()->getDoubleValue (SettingsKeys::uiScalePct), 100.0);
    window.removeFromDesktop();
}

// The text scale has two steps with the switch at 112.5, so 112 counts as 1 and 113 as 1.25. The
// header labels grow less than the text scale, by 1.1375, so an 11-point label becomes 12.5125 and
// the rows do not outgrow their fixed heights.
TEST_F (Layout, TextScaleSteps)
{
    MainComponent editor;
    for (const auto& [pct, labelHeight, blendHeight] : { std::tuple { 112.0, 11.0f, 10.0f },
                                                         std::tuple { 113.0, 11.0f * 1.1375f, 10.0f * 1.1375f } })
    {
        SCOPED_TRACE (pct);
        getUserSettings()->setValue (SettingsKeys::uiTextScalePct, pct);
        // The setting alone changes nothing on screen; this call takes it up and sets the fonts.
        // The UI scale itself stays at 1.
        editor.applyUiScale (1.0f, false);
        EXPECT_FLOAT_EQ (editor.getTextScale(), pct >= 112.5 ? 1.25f : 1.0f);
        EXPECT_FLOAT_EQ (editor.exportTargetLabel.getFont().getHeight(), labelHeight);
        EXPECT_FLOAT_EQ (editor.helixBlendLabel.getFont().getHeight(), blendHeight);
    }
    getUserSettings()->removeValue (SettingsKeys::uiTextScalePct);
}

// Clicks through the real buttons. Expert opens the Loop Detection tab and expands the header but
// leaves the algorithm alone, while Easy brings back its fixed loop settings: algorithm 2, Helix
// amount 100 and no crossfade.
TEST_F (Layout, EasyAndExpertButtons)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.setSize (1400, 900);
    // Set to something other than the 2 that Easy uses, so that both keeping it and resetting it
    // can be seen.
    editor.selectedLoopAlgorithm = 0;
    editor.headerCollapsed = true;

    editor.expertModeButton.triggerClick();
    // triggerClick only posts a message, so the message loop has to run before the effect can be
    // checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (editor.expertMode);
    EXPECT_EQ (editor.expertHeaderTabIndex, 1);
    EXPECT_FALSE (editor.headerCollapsed);
    EXPECT_EQ (editor.selectedLoopAlgorithm, 0); // Expert keeps the algorithm
    EXPECT_EQ (editor.headerHeight(), 219);
    EXPECT_TRUE (editor.expertTabs.isVisible());
    EXPECT_EQ (editor.expertTabs.getTabBackgroundColour (1), juce::Colour (0xff354a62));
    EXPECT_EQ (editor.expertTabs.getTabBackgroundColour (0), juce::Colour (0xff24242c));

    editor.easyModeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (editor.expertMode);
    EXPECT_EQ (editor.selectedLoopAlgorithm, 2);
    EXPECT_EQ (editor.helixAmountSlider.getValue(), 100.0);
    EXPECT_EQ (editor.globalCrossfadeSlider.getValue(), 0.0);
    EXPECT_EQ (editor.headerHeight(), 156);
    EXPECT_EQ (editor.easyModeButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a7bd5));

    // The chevron collapses and expands the header.
    editor.chevronButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (editor.headerCollapsed);
    EXPECT_EQ (editor.headerHeight(), 73);
}

// Calls the timer callbacks directly, so no real time passes and the result does not depend on the
// machine's speed.
TEST_F (Layout, ToastTimersAndPlacement)
{
    MainComponent editor;
    withSamples (editor, 1);
    editor.setSize (1400, 900);
    editor.resized();

    editor.scrollIndexToast.setVisible (true);
    // Two ticks left means that the first callback only counts down and the second one hides the
    // toast. With 0 left, as for the result toast below, the next callback hides it.
    editor.cardsScrollToastHideTimer.ticksLeft = 2;
    editor.cardsScrollToastHideTimer.timerCallback();
    EXPECT_TRUE (editor.scrollIndexToast.isVisible());
    editor.cardsScrollToastHideTimer.timerCallback();
    EXPECT_FALSE (editor.scrollIndexToast.isVisible());

    editor.exportResultToast.setVisible (true);
    editor.exportResultToastHideTimer.ticksLeft = 0;
    editor.exportResultToastHideTimer.timerCallback();
    EXPECT_FALSE (editor.exportResultToast.isVisible());

    // The scroll toast narrows to a narrow viewport, centred 10 below its top.
    editor.scrollIndexToast.setSize (400, 30);
    editor.cardsViewport.setBounds (100, 200, 300, 400);
    // Called alone, because a full pass would put the viewport back to its own place. The toast
    // may be at most the viewport's width less 20, so 400 becomes 280, starting at 100 + 10; its
    // height stays.
    editor.layoutScrollIndexToast();
    EXPECT_EQ (editor.scrollIndexToast.getBounds(), Rect (110, 210, 280, 30));

    // The result toast sits 20 from the bottom-right corner.
    editor.exportResultToast.setSize (440, 136);
    editor.exportResultToast.setVisible (true);
    editor.resized();
    EXPECT_EQ (editor.exportResultToast.getBounds(), Rect (1400 - 20 - 440, 900 - 20 - 136, 440, 136));
    editor.exportResultToast.onClick();
    EXPECT_FALSE (editor.exportResultToast.isVisible());
}

// A snapshot is taken before the change, so undo brings back the state with two samples. It was
// the only one, so undo is then disabled and redo becomes available.
TEST_F (Layout, UndoRedoButtonsFollowTheHistory)
{
    MainComponent editor;
    withSamples (editor, 2);
    editor.setSize (1400, 900);
    editor.resized();
    EXPECT_FALSE (editor.undoButton.isEnabled());
    EXPECT_FALSE (editor.redoButton.isEnabled());

    editor.pushUndoSnapshot();
    editor.samples.pop_back();
    // Holds without a layout pass: taking the snapshot already updates the buttons.
    EXPECT_TRUE (editor.undoButton.isEnabled());
    editor.undoButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (editor.samples.size(), 2u);
    EXPECT_FALSE (editor.undoButton.isEnabled());
    EXPECT_TRUE (editor.redoButton.isEnabled());

    EXPECT_TRUE (editor.zipButton.isEnabled());
    EXPECT_TRUE (editor.folderButton.isEnabled());
}

// Replaces the file chooser and both questions with functions that only record the call and answer
// at once, so that no dialog opens and the test cannot hang.
TEST_F (Layout, NewUploadButtonOpensTheImportChooser)
{
    MainComponent editor;
    int chooserShown = 0;
    editor.launchImportChooser = [&] (const juce::File&, std::function<void (const juce::Array<juce::File>&)>)
    { ++chooserShown; };
    juce::StringArray asked;
    editor.askToConfirm = [&] (const juce::String& title, const juce::String&, const juce::String&,
                               std::function<void (bool)> answer)
    {
        asked.add (title);
        answer (true);
    };
    editor.askToSaveChanges = [&] (const UnsavedChangesQuestion& q, std::function<void (UnsavedChangesChoice)> answer)
    {
        asked.add (q.message);
        // Declining to save lets the new upload go ahead; the samples are then expected to be
        // gone.
        answer (UnsavedChangesChoice::dontSave);
    };
    editor.setSize (1400, 900);
    editor.resized();

    // The same button is the landing "New upload" card and, with samples, the
    // header's "New Upload", which starts afresh once the user agreed.
    for (const bool loaded : { false, true })
    {
        if (loaded)
        {
            withSamples (editor, 1);
            editor.resized();
        }
        EXPECT_TRUE (editor.importButton.isVisible());
        EXPECT_TRUE (editor.importButton.isEnabled());
        editor.importButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // The list is kept across both rounds. The landing round asks nothing, so a total of 1
        // after the second means exactly one question, not one of each kind.
        EXPECT_EQ (asked.size(), loaded ? 1 : 0);
        EXPECT_TRUE (editor.samples.empty());
    }
    EXPECT_EQ (chooserShown, 2);
}

// The argument of refreshExportAudioFormatBox is the format wanted. It is selected if the current
// target and samples offer it; otherwise the target's default is taken, which is 2 for the sfz
// target. Without an argument the present choice is kept.
TEST_F (Layout, ExportFormatBoxFollowsTheTarget)
{
    MainComponent editor;
    // Reads the box each time it is called, so it gives the list after the latest refresh, in the
    // order shown.
    auto ids = [&]
    {
        std::vector<int> out;
        for (int i = 0; i < editor.exportFormatBox.getNumItems(); ++i)
            out.push_back (editor.exportFormatBox.getItemId (i));
        return out;
    };

    editor.exportTargetBox.setSelectedId (1, juce::sendNotificationSync); // op-xy
    EXPECT_EQ (ids(), (std::vector<int> { 1, 5, 2, 3, 7, 8 }));
    editor.refreshExportAudioFormatBox (8);
    EXPECT_EQ (editor.exportFormatBox.getSelectedId(), 8);

    editor.exportTargetBox.setSelectedId (4, juce::sendNotificationSync); // sfz: its default format
    // The synchronous notification refills the list before this line. Format 8, chosen above, is
    // not offered for this target, so the selection falls back to 2.
    EXPECT_EQ (ids(), (std::vector<int> { 1, 5, 2, 3 }));
    EXPECT_EQ (editor.exportFormatBox.getSelectedId(), 2);

    editor.refreshExportAudioFormatBox (6);
    EXPECT_EQ (editor.exportFormatBox.getSelectedId(), 2);
    editor.refreshExportAudioFormatBox (4); // Original not offered
    EXPECT_EQ (editor.exportFormatBox.getSelectedId(), 2);

    editor.exportFormatBox.setSelectedId (3, juce::dontSendNotification);
    editor.refreshExportAudioFormatBox ({});
    EXPECT_EQ (editor.exportFormatBox.getSelectedId(), 3); // the user's choice stays

    SampleModel lossless;
    // Format 4 is offered when the samples come from lossless uploads, and is added at the end of
    // the list.
    lossless.importDirectFromLosslessUpload = true;
    editor.samples = { lossless };
    editor.refreshExportAudioFormatBox (4);
    EXPECT_EQ (ids().back(), 4);
    EXPECT_EQ (editor.exportFormatBox.getSelectedId(), 4);

    SampleModel autosampled;
    autosampled.autosampleLockedOutputSamples = 1000;
    editor.samples.push_back (autosampled);
    // One autosampled sample among the uploads is enough to withdraw format 4 for the whole set,
    // so the request for it ends at 2 again.
    editor.refreshExportAudioFormatBox (4);
    EXPECT_EQ (ids().back(), 3);
    EXPECT_EQ (editor.exportFormatBox.getSelectedId(), 2);
}

// When no sample has variants, the switch is not only disabled but also turned off together with
// the playback flag. Otherwise round robin would stay on with no means of turning it off.
TEST_F (Layout, RoundRobinToggleNeedsVariants)
{
    MainComponent editor;
    withSamples (editor, 2);
    editor.roundRobinToggle.setToggleState (true, juce::dontSendNotification);
    editor.roundRobinPlay = true;
    editor.updateRoundRobinToggle();
    EXPECT_FALSE (editor.roundRobinToggle.isEnabled());
    EXPECT_FALSE (editor.roundRobinToggle.getToggleState());
    EXPECT_FALSE (editor.roundRobinPlay);
    EXPECT_FLOAT_EQ (editor.roundRobinToggle.getAlpha(), 0.4f);

    // With these indices set on one sample, the set counts as having variants, which is enough to
    // enable the switch for all.
    editor.samples[1].importRoundRobinIndex = 0;
    editor.samples[1].autosampleRoundRobinIndex = 2;
    editor.updateRoundRobinToggle();
    EXPECT_TRUE (editor.roundRobinToggle.isEnabled());
    EXPECT_FLOAT_EQ (editor.roundRobinToggle.getAlpha(), 1.0f);
}

// Covers both older Expert headers in one editor. Switching the version or the selected tab takes
// effect with the next pass, so resized() follows each change.
TEST_F (Layout, LegacyExpertGrid)
{
    MainComponent editor;
    withSamples (editor, 2);
    editor.expertMode = true;
    editor.expertHeaderLayoutVersion = 0;
    editor.setSize (1400, 900);
    editor.resized();

    // Columns 380 wide: column 1 at 20 (340 inner), column 3 at 782 (598 wide).
    const int y0 = 45;
    EXPECT_EQ (editor.headerHeight(), 295);
    EXPECT_FALSE (editor.expertTabs.isVisible());
    EXPECT_EQ (editor.midiInLabel.getBounds(), Rect (20, y0 + 16, 340, 14));
    EXPECT_EQ (editor.midiInputBox.getY(), y0 + 34);
    EXPECT_EQ (editor.livePlayModeBox.getBounds(), Rect (20, y0 + 104, 120, 32));
    EXPECT_EQ (editor.showSampledKeysToggle.getBounds(), Rect (20 + 380 - 126 - 72, y0 + 104, 72, 32));
    // The right-hand toggles are placed from the column's right edge at 360: this one starts at
    // 282, and the one before it at 202 ends at 274, 8 pixels earlier.
    EXPECT_EQ (editor.liveMonoMonitorToggle.getBounds(), Rect (20 + 340 - 78, y0 + 104, 78, 32));
    EXPECT_EQ (editor.reverbButtons[3].getBounds(), Rect (20 + 3 * 85, y0 + 174, 85, 32));
    EXPECT_EQ (editor.exportTargetLabel.getBounds(), Rect (782, y0 + 16, 598, 14));
    EXPECT_EQ (editor.exportTargetBox.getBounds(), Rect (782, y0 + 30, 100, 32));
    EXPECT_EQ (editor.exportFormatBox.getBounds(), Rect (890, y0 + 30, 152, 32));
    // Right-aligned in the third column, which ends at 782 + 598 = 1380, so it starts at 1093.
    EXPECT_EQ (editor.applyToAllHeaderButton.getBounds(), Rect (782 + 598 - 287, y0 + 190, 287, 32));
    EXPECT_EQ (editor.exportMonoToggle.getButtonText(), "Mono");
    EXPECT_TRUE (editor.headerSeparatorLines.empty());

    // No sample has round-robin variants: "RR" is disabled and dimmed.
    EXPECT_FALSE (editor.roundRobinToggle.isEnabled());
    EXPECT_FLOAT_EQ (editor.roundRobinToggle.getAlpha(), 0.4f);

    // Version 1: the two tab buttons at the right of the 737-pixel panel.
    editor.expertHeaderLayoutVersion = 1;
    editor.livePlayTabSelected = true;
    editor.resized();
    EXPECT_EQ (editor.livePlayTabButton.getRight(), 20 + 737 - 16);
    EXPECT_EQ (editor.livePlayTabButton.getY(), y0 + 12);
    EXPECT_EQ (editor.midiInLabel.getBounds().getPosition(), juce::Point<int> (28, y0 + 46));
    EXPECT_EQ (editor.livePlayTabButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a7bd5));
    EXPECT_FALSE (editor.fluxButton.isVisible());

    // The two tabs share one panel: choosing the other one hides the MIDI controls and shows the
    // algorithm buttons in the same place.
    editor.livePlayTabSelected = false;
    editor.resized();
    EXPECT_TRUE (editor.fluxButton.isVisible());
    EXPECT_FALSE (editor.midiInLabel.isVisible());
    EXPECT_EQ (editor.helixBlendLabel.getText(), "BLEND");
}

// Checks how rows give way as the window narrows, in three tables: the Easy band with its usual
// formats, the name editor under two targets, and two Expert rows. The exact widths fix the order
// in which the controls shrink.
TEST_F (Layout, BandWidthsAtSeveralWindowWidthsInBothModes)
{
    struct EasyCase
    {
        int width;
        int midi, zip, format, target, apply, loopOnRelease, name, peak;
    };
    // Easy band: the name editor grows into spare room up to 360 and gives way
    // in 8-pixel steps when the row is too narrow; the peak slider keeps 72.
    const EasyCase easyCases[] = {
        // The target box shows "Tonverk+ (1 elmulti & 1 wav file)" on two
        // lines; at 1000 "Loop on Release" narrows to its label, the name
        // editor and the peak slider give way below their usual floors and the
        // format box to what its items need.
        { 1900, 178, 50, 170, 170, 108, 172, 360, 172 },
        { 1400, 178, 50, 170, 170, 108, 172, 112, 79 },
        { 1000, 152, 44, 97, 170, 96, 102, 56, 56 },
    };
    for (const auto& c : easyCases)
    {
        SCOPED_TRACE (c.width);
        MainComponent editor;
        withSamples (editor, 1);
        editor.setSize (c.width, 900);
        editor.resized();
        // The width of this column depends on the font. If it were not at its floor of 64, the
        // other widths in the table would shift too, so the test stops here instead of reporting
        // them all.
        ASSERT_EQ (editor.exportMonoToggle.getWidth(), 56 + 8); // "MONO" is narrower than 56 in this font
        EXPECT_EQ (editor.midiInputBox.getWidth(), c.midi);
        EXPECT_EQ (editor.zipButton.getWidth(), c.zip);
        EXPECT_EQ (editor.exportFormatBox.getWidth(), c.format);
        EXPECT_EQ (editor.exportTargetBox.getWidth(), c.target);
        EXPECT_EQ (editor.applyToAllHeaderButton.getWidth(), c.apply);
        EXPECT_EQ (editor.loopOnReleaseToggle.getWidth(), c.loopOnRelease);
        EXPECT_EQ (editor.namePrefixEditor.getWidth(), c.name);
        EXPECT_EQ (editor.exportPeakSlider.getWidth(), c.peak);
    }

    // The name editor keeps 96 pixels: at every width from the smallest
    // window up, with the wide wavetable formats and with the usual ones, the
    // format and MIDI boxes and the peak slider give way first and the row's
    // two sides stay apart. Only the wavetable formats at the smallest window
    // leave no room for it (everything else at its least, 40 pixels short):
    // there it gives way rather than the sides running into each other.
    struct NameCase
    {
        bool wavetable;
        int width, name, peak;
    };
    for (const auto& c : { NameCase { false, 1200, 96, 72 }, NameCase { false, 1312, 96, 72 }, NameCase { false, 1400, 112, 79 },
                           NameCase { false, 1600, 219, 172 }, NameCase { true, 1200, 56, 56 }, NameCase { true, 1312, 96, 72 },
                           NameCase { true, 1400, 96, 72 }, NameCase { true, 1600, 168, 133 } })
    {
        SCOPED_TRACE ((c.wavetable ? "Wavetable, " : "SFZ, ") + juce::String (c.width));
        MainComponent editor;
        withSamples (editor, 1);
        // The notification is needed here: it refills the format box for the target, and the
        // band's widths depend on those items.
        editor.exportTargetBox.setSelectedId (c.wavetable ? 12 : 4, juce::sendNotificationSync);
        editor.setSize (c.width, 900);
        editor.resized();
        EXPECT_EQ (editor.namePrefixEditor.getWidth(), c.name);
        EXPECT_EQ (editor.exportPeakSlider.getWidth(), c.peak);
        // The left and right sides must stay at least 20 apart, the usual gap with its divider,
        // even where the name editor drops to 56.
        EXPECT_LE (editor.applyToAllHeaderButton.getRight() + 20, editor.exportTargetBox.getX());
        EXPECT_LE (editor.exportTargetBox.getRight(), editor.exportFormatBox.getX());
    }

    struct ExpertCase
    {
        int width;
        int midi, mode, attack, release, rescan, reverb, algorithm, blend, slider;
    };
    // Expert strip, Live Play and Loop Detection rows: widths scale with
    // min(1, width / 1400) and stay within their clamps.
    const ExpertCase expertCases[] = {
        { 1900, 200, 353, 338, 339, 68, 50, 82, 44, 348 }, // MIDI capped at 200
        { 1000, 152, 112, 88, 88, 60, 46, 72, 40, 176 + 4 * 68 - 4 * 40 },
    };
    for (const auto& c : expertCases)
    {
        SCOPED_TRACE (c.width);
        MainComponent editor;
        withSamples (editor, 1);
        editor.expertMode = true;
        editor.expertHeaderTabIndex = 0;
        editor.setSize (c.width, 900);
        editor.resized();
        EXPECT_EQ (editor.headerHeight(), 219);
        EXPECT_EQ (editor.midiInputBox.getWidth(), c.midi);
        EXPECT_EQ (editor.livePlayModeBox.getWidth(), c.mode);
        EXPECT_EQ (editor.liveAttackSlider.getWidth(), c.attack);
        EXPECT_EQ (editor.liveReleaseSlider.getWidth(), c.release);
        EXPECT_EQ (editor.rescanMidiButton.getWidth(), c.rescan);
        EXPECT_EQ (editor.reverbButtons[0].getWidth(), c.reverb);

        editor.expertHeaderTabIndex = 1;
        // The same editor is laid out again for the other tab, which also shows that the change of
        // tab needs nothing beyond a pass.
        editor.resized();
        EXPECT_EQ (editor.fluxButton.getWidth(), c.algorithm);
        EXPECT_EQ (editor.helixBlendButtons[0].getWidth(), c.blend);
        EXPECT_EQ (editor.helixAmountSlider.getWidth(), c.slider);
    }
}

// The header's name field (Easy, Wavetable target, a 1312-pixel window) shows
// a name longer than itself from its first letter while nobody types in it,
// also after the caret stood at its end, and its text sits on the field's
// middle line like the boxes beside it.
TEST_F (Layout, TheNameFieldShowsItsNameFromTheFirstLetterOnTheMiddleLine)
{
    // Finds the drawn text in a snapshot of the field, because the caret position alone would not
    // show whether the text is still scrolled or where it sits vertically.
    MainComponent editor;
    withSamples (editor, 1);
    editor.exportTargetBox.setSelectedId (12, juce::sendNotificationSync);
    editor.setSize (1312, 900);
    editor.resized();
    auto& field = editor.namePrefixEditor;
    // The field must be at its floor of 96 or wider, but still too narrow for the long name set
    // below; otherwise nothing would scroll and the check would prove nothing.
    ASSERT_GE (field.getWidth(), 96);

    // The rows and columns of the field's inside that hold the text's ink.
    const auto ink = [&field]
    {
        // Taken at scale 1, so image pixels and the field's own coordinates are the same.
        const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 1.0f);
        const auto background = field.findColour (juce::TextEditor::backgroundColourId);
        juce::Rectangle<int> found;
        // Three pixels at each edge are left out, so that the field's outline is not taken for
        // text.
        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Sums the differences of the three colour channels. Faint smoothed edges, such as
                // 50 in each channel, come to 150 and do not count.
                if (std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                        + std::abs (c.getBlue() - background.getBlue())
                    > 150)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
            }
        return found;
    };

    field.setText ("autosample strings and pads", false);
    // Puts the caret at the end, which scrolls the start of the long name out of view. The layout
    // pass must then bring the caret, and with it the view, back to the start.
    field.moveCaretToEnd();
    editor.resized();
    EXPECT_EQ (field.getCaretPosition(), 0);
    const auto name = ink();
    ASSERT_FALSE (name.isEmpty());
    // The first letter starts where the field's text starts: no letter cut off.
    EXPECT_LE (name.getX(), field.getLeftIndent() + 4) << name.toString();

    // The header's row as the user sees it, in both themes.
    for (const bool dark : { false, true })
    {
        editor.onThemeToggle (dark);
        editor.resized();
        // Joins the field with the boxes to its left and right, in the editor's coordinates. The
        // margin of 24 above and below takes in the labels over the boxes.
        const auto row = editor.getLocalArea (&field, field.getLocalBounds()).getUnion (editor.midiInputBox.getBounds())
                             .getUnion (editor.exportFormatBox.getBounds()).expanded (8, 24);
        // The theme is part of the name, so the second picture does not overwrite the first.
        EXPECT_TRUE (editor_test::saveTestArtefact (editor.createComponentSnapshot (row, true, 1.0f),
                                                    juce::String ("layout-name-field-1312-wavetable-") + (dark ? "dark" : "light")));
    }
    editor.onThemeToggle (false);
    editor.resized();

    // Capitals without descenders: their ink is the middle line's.
    field.setText ("NAME", false);
    editor.resized();
    const auto capitals = ink();
    ASSERT_FALSE (capitals.isEmpty());
    // Top plus bottom is twice the ink's middle, and the height is twice the field's, so halves
    // need no rounding. In a field 32 high, ink from 11 to 21 gives 32 exactly; the tolerance of 3
    // allows 1.5 pixels off centre.
    EXPECT_NEAR (capitals.getY() + capitals.getBottom(), field.getHeight(), 3) << capitals.toString() << " in " << field.getHeight();
}
