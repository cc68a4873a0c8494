// The capture option rows against the split rows (which set shows, what is
// dimmed or locked, which tooltip explains it) and the effect-chain popup's
// layout and route buttons.
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/CaptureOptionRows.h"
#include "autosampler/panel/ChooserOverlayButton.h"
#include "autosampler/panel/FxChainPopupLayout.h"
#include "autosampler/panel/SegmentButtonStyle.h"

namespace
{
// Feeds the rows from plain fields and counts the refreshes they ask for. The callbacks read state
// and loop at the time of the call, so a test changes a field and calls an update method again to
// see the new result.
struct Rows
{
    Rows()
    {
        rows.state = [this] { return state; };
        rows.loopRenderMode = [this] { return loop; };
        rows.updateLoopAlgorithmButtons = [this] { ++algorithmRefreshes; };
        rows.fitOpenFxChainPopup = [this] { ++popupFits; };
    }

    CaptureOptionControls options;
    SplitCaptureRows split;
    CaptureOptionRows rows { options, split };
    SplitCaptureState state;
    bool loop = true;
    int algorithmRefreshes = 0, popupFits = 0;
};

juce::Colour fillOf (const juce::TextButton& b)
{
    return b.findColour (juce::TextButton::buttonColourId);
}

// Gets the expected fill by styling a throwaway button. Comparisons therefore follow the shared
// segment style, and a new colour there does not break these tests.
juce::Colour styled (bool on)
{
    juce::TextButton b;
    styleSegmentButton (b, on);
    return fillOf (b);
}

// Gives the text colour of a segment that shows no choice at all, as opposed to one that is styled
// on or off.
juce::Colour neutral()
{
    juce::TextButton b;
    applyNeutralSegmentColours (b);
    return b.findColour (juce::TextButton::textColourOffId);
}
} // namespace

// Each case builds fresh controls, refreshes them once and compares the whole set. In the table
// the split rows show only for an Expert plugin source with a second layer and mode 1. The alphas
// tell the reasons for dimming apart: 0.42 for a global option the split rows replace, 0.55 for
// the global fade without a short tail, and 0.45 for layer fades that do not apply.
TEST (CaptureOptionRows, SplitRowsReplaceAndDimTheGlobalOptions)
{
    struct Case
    {
        const char* label;
        bool easy, hardware, second;
        int mode;
        bool shortTail;
        // expected
        bool splitShown;
        float sustainAlpha;
        bool sustainEnabled;
        float fadeAlpha;
        bool fadeEnabled;
        float layerFadeAlpha; // the per-layer fade sliders and their captions
        bool layerFadeEnabled;
        bool monoEnabled;
        float monoAlpha;
    } const cases[] = {
        { "Expert split, short tail", false, false, true, 1, true, true, 0.42f, false, 0.42f, false, 1.0f, true, false, 0.42f },
        { "Expert split, true zero", false, false, true, 1, false, true, 0.42f, false, 0.42f, false, 0.45f, false, false, 0.42f },
        { "Expert layer", false, false, true, 0, true, false, 1.0f, true, 1.0f, true, 0.45f, false, true, 1.0f },
        { "Expert, true zero", false, false, false, 1, false, false, 1.0f, true, 0.55f, false, 0.45f, false, true, 1.0f },
        // Easy always renders a short tail, so its fade applies whatever "Short tail" says.
        { "Easy, true zero", true, false, true, 1, false, false, 1.0f, true, 1.0f, true, 0.45f, false, true, 1.0f },
        // The hardware source never splits: its sustain and fade stay usable.
        { "hardware, split chosen", false, true, true, 1, true, false, 1.0f, true, 1.0f, true, 0.45f, false, true, 1.0f },
    };
    for (const auto& c : cases)
    {
        Rows r;
        // The order is easy, hardware, second layer, play mode, as in the table's columns.
        r.state = { c.easy, c.hardware, c.second, c.mode };
        // Set silently, so that the refresh below is the only one the two counters can see.
        r.options.shortTailButton.setToggleState (c.shortTail, juce::dontSendNotification);
        r.rows.updateSplitCaptureRows();
        auto& o = r.options;
        // The casts give the list one element type. isVisible reads the component's own flag, so
        // no parent or window is needed.
        for (auto* shown : { (juce::Component*)&r.split.lengthCaption, (juce::Component*)&r.split.releaseFadeCaption,
                             (juce::Component*)&r.split.rows[0].sustain, (juce::Component*)&r.split.rows[1].mono })
            EXPECT_EQ (shown->isVisible(), c.splitShown) << c.label;
        // This toggle stays hidden in all cases, even when the split rows show.
        EXPECT_FALSE (r.split.lastL1NoteToggle.isVisible()) << c.label;
        EXPECT_NEAR (o.sustainSlider.getAlpha(), c.sustainAlpha, 0.01f) << c.label;
        EXPECT_NEAR (o.sustainCaption.getAlpha(), c.sustainAlpha, 0.01f) << c.label;
        EXPECT_EQ (o.sustainSlider.isEnabled(), c.sustainEnabled) << c.label;
        EXPECT_NEAR (o.releaseFadeSlider.getAlpha(), c.fadeAlpha, 0.01f) << c.label;
        EXPECT_NEAR (o.fadeCaption.getAlpha(), c.fadeAlpha, 0.01f) << c.label;
        EXPECT_EQ (o.releaseFadeSlider.isEnabled(), c.fadeEnabled) << c.label;
        for (const auto& row : r.split.rows)
        {
            EXPECT_NEAR (row.fade.getAlpha(), c.layerFadeAlpha, 0.01f) << c.label;
            EXPECT_NEAR (row.fadeCaption.getAlpha(), c.layerFadeAlpha, 0.01f) << c.label;
            EXPECT_EQ (row.fade.isEnabled(), c.layerFadeEnabled) << c.label;
            // Only the fade half of a layer row is ever dimmed; the sustain caption keeps full
            // strength even where the fade caption is at 0.45.
            EXPECT_NEAR (row.sustainCaption.getAlpha(), 1.0f, 0.01f) << c.label;
        }
        EXPECT_EQ (o.loopButton.isEnabled(), ! c.splitShown) << c.label;
        EXPECT_EQ (o.oneShotButton.isEnabled(), ! c.splitShown) << c.label;
        // Outside split the text has to be empty again, or the tooltip would explain a lock that
        // is no longer there.
        EXPECT_EQ (o.loopButton.getTooltip(), c.splitShown ? CaptureOptionRows::splitLoopTooltip : "") << c.label;
        EXPECT_EQ (o.sustainSlider.getTooltip(), c.splitShown ? CaptureOptionRows::splitSustainTooltip : "") << c.label;
        // The split text wins over the Easy text, which wins over the plain one. The global fade
        // is the only control here that has a tooltip in every state.
        EXPECT_EQ (o.releaseFadeSlider.getTooltip(), c.splitShown ? CaptureOptionRows::splitFadeTooltip
                                                     : c.easy        ? CaptureOptionRows::easyFadeTooltip
                                                                     : CaptureOptionRows::fadeTooltip)
            << c.label;
        // In the hardware case this holds because the control is left untouched and starts out
        // enabled at full alpha, not because the rows enable it.
        EXPECT_EQ (o.monoToggle.isEnabled(), c.monoEnabled) << c.label;
        EXPECT_NEAR (o.monoToggle.getAlpha(), c.monoAlpha, 0.01f) << c.label;
        // The algorithm buttons and an open popup follow each refresh.
        EXPECT_EQ (r.algorithmRefreshes, 1) << c.label;
        EXPECT_EQ (r.popupFits, 1) << c.label;
    }
}

// Goes into split and out again on the same controls, since stale styles, tooltips or locks would
// only show on the way back.
TEST (CaptureOptionRows, LeavingSplitRestylesTheGlobalPairFromTheCaptureModeAndKeepsTheLayerValues)
{
    Rows r;
    r.loop = false;
    r.state = { false, false, true, 1 };
    // Values that the refreshes must not overwrite; they are checked again at the end, when the
    // layer rows are hidden.
    r.split.rows[0].loop.setToggleState (false, juce::dontSendNotification);
    r.split.rows[1].sustain.setValue (12.0, juce::dontSendNotification);
    r.rows.updateSplitCaptureRows();
    // loop is false, yet One Shot is not lit: while split is on, neither global button shows a
    // choice.
    EXPECT_EQ (r.options.loopButton.findColour (juce::TextButton::textColourOffId), neutral());
    EXPECT_EQ (r.options.oneShotButton.findColour (juce::TextButton::textColourOffId), neutral());
    EXPECT_EQ (r.options.monoToggle.getTooltip(), CaptureOptionRows::splitMonoTooltip);

    // Only the play mode changes. The second layer stays on, so mode 0 alone has to end the split.
    r.state.dualLayerPlayMode = 0;
    r.rows.updateSplitCaptureRows();
    EXPECT_TRUE (r.options.loopButton.isEnabled() && r.options.oneShotButton.isEnabled());
    // The choice comes back from loopRenderMode, which still answers false, so One Shot lights up
    // and Loop does not.
    EXPECT_EQ (fillOf (r.options.loopButton), styled (false));
    EXPECT_EQ (fillOf (r.options.oneShotButton), styled (true));
    EXPECT_EQ (r.options.oneShotButton.getTooltip(), "");
    EXPECT_EQ (r.options.monoToggle.getTooltip(), CaptureOptionRows::monoTooltip);
    EXPECT_FALSE (r.split.rows[0].loop.getToggleState());
    EXPECT_EQ (r.split.rows[1].sustain.getValue(), 12.0);
}

TEST (CaptureOptionRows, MonoIsLeftAloneWithTheHardwareSource)
{
    Rows r;
    r.state = { false, true, true, 1 };
    // A disabled toggle with a tooltip of its own can be told apart from anything the update would
    // set, so an unchanged result proves that it returned without touching the control.
    r.options.monoToggle.setEnabled (false);
    r.options.monoToggle.setTooltip ("kept");
    r.rows.updateMonoCaptureControls();
    EXPECT_FALSE (r.options.monoToggle.isEnabled());
    EXPECT_EQ (r.options.monoToggle.getTooltip(), "kept");
}

// With a gap of 6, the preferred widths need 84 + 6 + 82 + 6 + 70 = 248, which fits into 300. A
// row of 100 leaves 100 - 12 = 88 for three items, shared as 30, 29 and 29. In a row of 10 the
// second item ends at 8, and the next gap would reach 14, so the third lands on the row's end at
// 10 with width 0.
TEST (FxChainPopupLayout, ControlRowsTakePreferredWidthsOrEqualSharesAndSkipHiddenItems)
{
    struct Case
    {
        int rowWidth;
        bool secondHidden;
        // An empty rectangle stands for an item with no bounds at all, not even the height of 32
        // that a zero-width item still gets.
        std::vector<juce::Rectangle<int>> expected; // first, second, third
        int leftAfter;
    } const cases[] = {
        { 300, false, { { 0, 0, 84, 32 }, { 90, 0, 82, 32 }, { 178, 0, 70, 32 } }, 248 },
        { 100, false, { { 0, 0, 30, 32 }, { 36, 0, 29, 32 }, { 71, 0, 29, 32 } }, 100 },
        // Too narrow for the gaps: every width stays at or above 0.
        { 10, false, { { 0, 0, 1, 32 }, { 7, 0, 1, 32 }, { 10, 0, 0, 32 } }, 10 },
        // A hidden item takes no space.
        { 300, true, { { 0, 0, 84, 32 }, {}, { 90, 0, 70, 32 } }, 160 },
        { 0, false, { {}, {}, {} }, 0 },
    };
    for (const auto& c : cases)
    {
        juce::Component parent;
        juce::Component items[3];
        for (auto& item : items)
            parent.addAndMakeVisible (item);
        // Hiding the middle item shows that its gap goes too: 84 + 6 + 70 = 160, with one gap
        // instead of two.
        items[1].setVisible (! c.secondHidden);
        juce::Rectangle<int> row (0, 0, c.rowWidth, 40);
        // The null entry must be skipped together with its 50 pixels and its gap; otherwise the
        // third item would start further right in every wide row.
        layoutControlRow (row, 6, { { &items[0], 84 }, { &items[1], 82 }, { nullptr, 50 }, { &items[2], 70 } });
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (items[i].getBounds(), c.expected[(size_t)i]) << "row " << c.rowWidth << " item " << i;
        // The row is taken by reference and trimmed from the left, so its new x tells the caller
        // where free space begins.
        EXPECT_EQ (row.getX(), c.leftAfter) << "row " << c.rowWidth;
    }
}

namespace
{
// Opens the real popup over a catalogue in a temporary folder, with its layout and route hooks
// bound to the functions under test. Member order matters: folder comes before the catalog built
// from it, and slots before the popup that takes them. windowManager comes first, so it outlives
// everything that opens a window.
struct PopupLayoutRig : public ::testing::Test
{
    PopupLayoutRig()
        : folder (testing_support::makeTempFolder ("fx-popup-layout")), catalog (folder.getChildFile ("fx.xml"), {}, {}),
          slots (runtime, catalog, formats, formatsRegistered), popup (slots)
    {
        // The hooks read scale and dual when called, so a test can change either and have the open
        // popup laid out again.
        popup.uiScale = [this] { return scale; };
        popup.easyWorkflowMode = [] { return false; };
        popup.secondLayerOn = [this] { return dual; };
        popup.layoutFxChainPopup = [this] { layoutFxChainPopupContent (popup, overlayPointers(), scale, dual); };
        // The lit button is worked out from the runtime's routes at each call, which lets a test
        // choose routes by writing that array before the popup opens.
        popup.updateFxSlotLayerRouteButtons = [this] { styleFxSlotLayerRouteButtons (popup, runtime.fxSlotLayerRoutes); };
        for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
            overlays[(size_t)slot].attachTo (slots.fxSlotChoosers[(size_t)slot]);
    }

    // Closes the popup while the choosers and overlays placed in it still exist. The overlays are
    // declared last and would otherwise be destroyed first.
    ~PopupLayoutRig() override { popup.closeFxChainPopup(); }

    // The layout function takes base class pointers, one per slot in slot order, so the array of
    // overlays cannot be passed directly.
    std::array<juce::Component*, EffectSlots::slotCount> overlayPointers()
    {
        std::array<juce::Component*, EffectSlots::slotCount> pointers {};
        for (size_t i = 0; i < pointers.size(); ++i)
            pointers[i] = &overlays[i];
        return pointers;
    }

    testing_support::WindowManager windowManager;
    juce::File folder;
    AutosamplerRuntime runtime;
    EffectCatalog catalog;
    juce::AudioPluginFormatManager formats;
    bool formatsRegistered = false;
    EffectSlots slots;
    FxChainPopup popup;
    std::array<ChooserOverlayButton, EffectSlots::slotCount> overlays;
    float scale = 1.25f;
    bool dual = true;
};
using FxChainPopupLayoutWindow = PopupLayoutRig;
} // namespace

TEST_F (FxChainPopupLayoutWindow, At125WithTwoLayersThePopupIs715WideAndItsRowsFitExactly)
{
    popup.showFxChainPopup();
    ASSERT_NE (popup.fxChainPopup, nullptr);
    // The width of 715 less a margin of 14 on each side leaves the 687 that the hint and the scan
    // button span. The height adds up as 106 down to the first slot, four steps of 36, a gap of 8,
    // the button's 32 and the margin of 14, giving 304.
    EXPECT_EQ (popup.fxPopupContentPanel.getWidth(), 715);
    EXPECT_EQ (popup.fxPopupContentPanel.getHeight(), 304);

    EXPECT_EQ (popup.hintLabel.getBounds(), juce::Rectangle<int> (14, 14, 687, 44));
    // CLAP then VST3; the hidden "AU" takes no room. Gap round(7.5) = 8.
    EXPECT_EQ (popup.clapSwitch.getBounds(), juce::Rectangle<int> (14, 66, 105, 32));
    EXPECT_EQ (popup.vst3Switch.getBounds(), juce::Rectangle<int> (127, 66, 102, 32));
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        // The first slot starts at 14 + 44 + 8 + 32 + 8 = 106, below the hint and the format
        // switches. Each slot takes a height of 32 and a gap of 4.
        const int y = 106 + 36 * slot;
        const auto& row = popup.rows[(size_t)slot];
        EXPECT_EQ (row.label.getBounds(), juce::Rectangle<int> (14, y, 50, 32)) << slot;
        // Up and down touch, as do the three route buttons further right, so each set reads as one
        // group; the other controls in the row have gaps between them.
        EXPECT_EQ (row.up.getBounds(), juce::Rectangle<int> (68, y, 35, 32)) << slot;
        EXPECT_EQ (row.down.getBounds(), juce::Rectangle<int> (103, y, 35, 32)) << slot;
        EXPECT_EQ (slots.fxSlotChoosers[(size_t)slot].getBounds(), juce::Rectangle<int> (142, y, 205, 32)) << slot;
        EXPECT_EQ (overlays[(size_t)slot].getBounds(), slots.fxSlotChoosers[(size_t)slot].getBounds()) << slot;
        EXPECT_EQ (row.load.getBounds(), juce::Rectangle<int> (355, y, 90, 32)) << slot;
        EXPECT_EQ (row.showUi.getBounds(), juce::Rectangle<int> (453, y, 90, 32)) << slot;
        EXPECT_EQ (row.l1.getBounds(), juce::Rectangle<int> (551, y, 48, 32)) << slot;
        EXPECT_EQ (row.l2.getBounds(), juce::Rectangle<int> (599, y, 48, 32)) << slot;
        EXPECT_EQ (row.both.getBounds(), juce::Rectangle<int> (647, y, 48, 32)) << slot;
        // The overlay lies above its chooser, so the click reaches it.
        auto& content = popup.fxPopupContentPanel;
        // Among siblings, a higher child index means nearer to the front.
        EXPECT_GT (content.getIndexOfChildComponent (&overlays[(size_t)slot]),
                   content.getIndexOfChildComponent (&slots.fxSlotChoosers[(size_t)slot]))
            << slot;
    }
    EXPECT_EQ (popup.scanFxButton.getBounds(), juce::Rectangle<int> (14, 258, 687, 32));

    // Without the second layer the routes get no room.
    dual = false;
    popup.fitOpenPopupToRows();
    // The popup gets 55 narrower while the chooser grows from 205 to 275, so it takes over part of
    // the room the routes had.
    EXPECT_EQ (popup.fxPopupContentPanel.getWidth(), 660);
    EXPECT_TRUE (popup.rows[0].l1.getBounds().isEmpty());
    EXPECT_EQ (slots.fxSlotChoosers[0].getWidth(), 275);
}

TEST_F (FxChainPopupLayoutWindow, ANarrowPopupStillLaysOutWithoutNegativeSizes)
{
    popup.showFxChainPopup();
    ASSERT_NE (popup.fxChainPopup, nullptr);
    // The last two widths are smaller than the two margins of 14 together, so the inner area would
    // be negative if it were not limited. The height of 120 is also far below the 304 that all the
    // rows need.
    for (const int width : { 300, 60, 20, 0 })
    {
        popup.fxPopupContentPanel.setSize (width, 120);
        // Called directly on the resized panel, since fitting the popup to its rows would choose a
        // size of its own.
        layoutFxChainPopupContent (popup, overlayPointers(), scale, dual);
        for (auto* child : popup.fxPopupContentPanel.getChildren())
        {
            const auto b = child->getBounds();
            EXPECT_GE (b.getWidth(), 0) << width << " " << child->getName();
            EXPECT_GE (b.getHeight(), 0) << width;
            // An empty control shows nothing, so its position does not matter.
            if (! b.isEmpty())
            {
                // At 300 the right limit is 286. At 20 it would be 6, left of where the content
                // begins, so the left margin of 14 is the limit instead.
                EXPECT_LE (b.getRight(), juce::jmax (14, width - 14)) << width << " " << child->getName();
            }
        }
    }
}

TEST_F (FxChainPopupLayoutWindow, EachRouteGroupLightsTheRouteItsSlotHas)
{
    // The first and last routes lie outside 0 to 2 and have to fall back to the nearest end: -1
    // lights L1 and 5 lights Both.
    const int routes[] = { -1, 0, 1, 5 };
    const int lit[] = { 0, 0, 1, 2 }; // L1, L1, L2, Both
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        runtime.fxSlotLayerRoutes[(size_t)slot] = routes[slot];
    popup.showFxChainPopup();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        const auto& row = popup.rows[(size_t)slot];
        // The order matches the indices in lit. All three buttons are compared, so a group with
        // two lit buttons, or with none, fails as well.
        const juce::TextButton* buttons[] = { &row.l1, &row.l2, &row.both };
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ (fillOf (*buttons[b]), styled (b == lit[slot])) << "route " << routes[slot] << " button " << b;
    }
    // A click restyles its group.
    popup.rows[3].l2.triggerClick();
    // The click arrives as a posted message.
    testing_support::pumpMessagesUntil ([&] { return fillOf (popup.rows[3].l2) == styled (true); }, 10.0);
    // Slot 3 began with Both lit, so the click has to light one button and put out another. If the
    // wait ends without the change, this check reports it.
    EXPECT_EQ (fillOf (popup.rows[3].l2), styled (true));
    EXPECT_EQ (fillOf (popup.rows[3].both), styled (false));
}
