// The editor's own widgets painted into images: icon buttons, switch, toasts,
// hint overlay, keyboard button, and the progress overlay's edge cases.
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/HeaderWidgets.h"
#include "editor/MainComponent.h"

#include <gtest/gtest.h>

namespace
{
// Paints the component and its children straight into an image, with no window on screen. The
// image starts fully transparent, so in the tests below an alpha of 0 means nothing was drawn at
// that pixel.
juce::Image render (juce::Component& c, int w, int h)
{
    c.setSize (w, h);
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Matches the dimming layer painted alone over a transparent image. The tolerance of 2 is needed
// because ARGB pixels are stored premultiplied: at alpha 0x5a (90) a blue of 38 is stored as 13
// and reads back as about 37.
bool isDimmed (juce::Colour pixel)
{
    return pixel.getAlpha() == 0x5a && std::abs (pixel.getRed() - 0x22) <= 2 && std::abs (pixel.getBlue() - 0x26) <= 2;
}

// Compares red, green and blue, each within the tolerance, and ignores alpha. A caller that must
// know the pixel was really painted has to check alpha itself.
bool sameRgb (juce::Colour a, juce::uint32 b, int tolerance = 0)
{
    const juce::Colour e (b);
    return std::abs (a.getRed() - e.getRed()) <= tolerance && std::abs (a.getGreen() - e.getGreen()) <= tolerance
        && std::abs (a.getBlue() - e.getBlue()) <= tolerance;
}

// Rows of the image that hold the given colour in column x.
std::vector<int> rowsWithColour (const juce::Image& image, int x, juce::uint32 colour, int tolerance)
{
    // Rows are collected from top to bottom, so front() is the topmost match. The alpha limit of
    // 200 leaves out the soft, antialiased rim of a stroke.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (sameRgb (image.getPixelAt (x, y), colour, tolerance) && image.getPixelAt (x, y).getAlpha() > 200)
            rows.push_back (y);
    return rows;
}
} // namespace

TEST (HeaderWidgets, ChevronPointsDownWhileCollapsed)
{
    for (bool collapsed : { true, false })
    {
        BrindlexHeaderChevronButton chevron;
        chevron.collapsed = collapsed;
        // At 30 wide the centre column is 15 and the left end is 8 pixels before it, at 7. Since y
        // grows downwards, a chevron pointing down has its middle in a later row than its end.
        const auto image = render (chevron, 30, 28);

        // The chevron's middle (centre column) against its end (left end column).
        const auto middle = rowsWithColour (image, 15, 0xffd0d0d8, 40);
        const auto end = rowsWithColour (image, 15 - 8, 0xffd0d0d8, 40);
        ASSERT_FALSE (middle.empty());
        ASSERT_FALSE (end.empty());
        if (collapsed)
            EXPECT_GT (middle.front(), end.front());
        else
            EXPECT_LT (middle.front(), end.front());
    }
}

TEST (HeaderWidgets, ThemeSwitchChoosesBySideOfTheClick)
{
    BrindlexHeaderThemeToggleButton toggle;
    toggle.setSize (64, 30);
    std::vector<bool> calls;
    // The callback only records the value and never writes isDark, so the ignored second click
    // shows that the switch updates its own state in mouseDown.
    toggle.onToggle = [&] (bool dark) { calls.push_back (dark); };

    // Calls mouseDown directly with a hand-made event, so no window or real pointer is needed.
    // Only x varies: at a width of 64 the halves meet at 32, so 31 picks light, while 32 and 40
    // pick dark.
    const auto click = [&] (int x)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 10.0f },
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &toggle, &toggle,
                                  juce::Time::getCurrentTime(), { (float) x, 10.0f }, juce::Time::getCurrentTime(), 1,
                                  false);
        toggle.mouseDown (e);
    };
    click (32); // exactly half: dark
    click (40); // no change, no call
    click (31);
    EXPECT_EQ (calls, (std::vector<bool> { true, false }));

    // The selected half is filled blue.
    toggle.isDark = true;
    // State is set directly here, without a click. x = 36 lies just inside the right, dark half
    // and x = 4 in the left one, both near the top edge.
    auto image = render (toggle, 64, 30);
    EXPECT_TRUE (sameRgb (image.getPixelAt (36, 4), 0xff3a7bd5));
    EXPECT_FALSE (sameRgb (image.getPixelAt (4, 4), 0xff3a7bd5));
}

TEST (HeaderWidgets, DisabledUndoIsGreyWhateverTheMouseDoes)
{
    BrindlexHeaderUndoRedoButton undo (true);
    undo.setEnabled (false);
    const auto image = render (undo, 32, 30);
    // The top edge gets a wide tolerance of 12, since an antialiased outline blends with what lies
    // beside it. The fill checked next is flat, so 2 is enough there.
    EXPECT_TRUE (sameRgb (image.getPixelAt (16, 1), 0xff3a3a40, 12));
    EXPECT_TRUE (sameRgb (image.getPixelAt (6, 15), juce::Colour (0xff2a2a2e).withMultipliedBrightness (0.92f).getARGB(), 2));

    // Searches the whole button for the grey arrow colour, so the check doesn't depend on the
    // arrow's exact shape or position.
    bool sawArrow = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 32; ++x)
            sawArrow = sawArrow || sameRgb (image.getPixelAt (x, y), 0xff6a6a72, 6);
    EXPECT_TRUE (sawArrow);
}

TEST (HeaderWidgets, SwitchWithoutTextDrawsOnlyItsTrack)
{
    // Declared before the toggle so that it outlives it: a JUCE component doesn't own the
    // look-and-feel it is given.
    HeaderSwitchLookAndFeel look;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&look);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = render (toggle, 120, 32);
    // With the switch on, x = 5 hits the blue track at its left end and x = 22 the light knob,
    // which sits towards the right. From x = 36 on, the image must still be transparent.
    EXPECT_TRUE (sameRgb (image.getPixelAt (5, 16), 0xff4a9aea));
    EXPECT_TRUE (sameRgb (image.getPixelAt (22, 16), 0xffececf0));
    for (int x = 36; x < 120; ++x)
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    toggle.setLookAndFeel (nullptr);
}

TEST (HeaderWidgets, HintOverlayHeightFollowsItsBody)
{
    BrindlexExportHintOverlay overlay;
    // The three bodies cover the height limits: an empty one gives the minimum of 130, 400 words
    // stop at the maximum of 380, and eight short lines land strictly between.
    overlay.bodyText = {};
    overlay.fitToBody();
    EXPECT_EQ (overlay.getBounds().getWidth(), 400);
    EXPECT_EQ (overlay.getHeight(), 130);

    juce::String longBody;
    for (int i = 0; i < 400; ++i)
        longBody << "word ";
    overlay.bodyText = longBody;
    overlay.fitToBody();
    EXPECT_EQ (overlay.getHeight(), 380);

    overlay.bodyText = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight";
    overlay.fitToBody();
    EXPECT_GT (overlay.getHeight(), 130);
    EXPECT_LT (overlay.getHeight(), 380);

    // setSize lays out the children at once, so the bounds can be read straight away. The 28 pixel
    // button ends at 358 + 28 = 386, which leaves 14 to the right edge.
    overlay.setSize (400, 200);
    EXPECT_EQ (overlay.closeButton.getBounds(), juce::Rectangle<int> (358, 10, 28, 28));
    EXPECT_EQ (overlay.closeButton.getButtonText(), "X");
    EXPECT_EQ (overlay.closeButton.getTooltip(), "Close");
    // triggerClick only posts a message. The click is handled while the dispatch loop below runs,
    // so without that loop the missing callback would never be exercised.
    overlay.closeButton.triggerClick(); // no onDismiss: nothing happens
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST (HeaderWidgets, ResultToastLines)
{
    BrindlexExportResultToast toast;
    toast.presetLine = "Preset: record";
    // Text alone must not bring the warning up: the warning height is left untouched, and the scan
    // below looks for the warning colour over the whole toast.
    toast.warningText = "hidden";
    auto image = render (toast, 440, 136);
    // Frame fill inside, panel outline at the edge.
    EXPECT_TRUE (sameRgb (image.getPixelAt (220, 130), 0xff101118, 3));
    // The warning colour never appears with a warning height of 0.
    bool warning = false;
    for (int y = 0; y < 136; ++y)
        for (int x = 0; x < 440; ++x)
            warning = warning || sameRgb (image.getPixelAt (x, y), 0xffffc27a, 20);
    EXPECT_FALSE (warning);

    bool clicked = false;
    toast.onClick = [&] { clicked = true; };
    // The press alone must call onClick; no mouseUp follows.
    toast.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0,
                                       &toast, &toast, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_TRUE (clicked);
}

TEST (HeaderWidgets, KeyboardButtonDrawsKeysOnlyWhenThereIsRoom)
{
    EditorKeyboardFabButton fab;
    auto image = render (fab, 82, 34);
    EXPECT_TRUE (sameRgb (image.getPixelAt (2, 32), 0xff1c1c20));
    EXPECT_TRUE (sameRgb (image.getPixelAt (8, 24), 0xffe8e8ec, 4)) // first white key, low part
        << image.getPixelAt (8, 24).toDisplayString (true);
    // The sum is 14.63, cut to column 14. Row 8 is high enough to hit the black key, while the
    // white key is sampled at row 24, below the black ones.
    EXPECT_TRUE (sameRgb (image.getPixelAt ((int) (4.08 + 10.55), 8), 0xff202026, 4)) // first black key
        << image.getPixelAt ((int) (4.08 + 10.55), 8).toDisplayString (true);

    // Too small for keys. The tolerance of 30 also catches a white key that is slightly blended
    // with the background.
    image = render (fab, 14, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
            EXPECT_FALSE (sameRgb (image.getPixelAt (x, y), 0xffe8e8ec, 30) && image.getPixelAt (x, y).getAlpha() > 0)
                << x << "," << y << " " << image.getPixelAt (x, y).toDisplayString (true);
}

TEST (HeaderWidgets, SpeakerGlyphMargins)
{
    // The test keeps ownership and the glyph gets a raw pointer, so the drawable has to outlive
    // every glyph made from it.
    auto drawable = makeSpeakerDrawable (true);
    for (const auto& [compact, margin] : { std::pair { false, 3.25f }, std::pair { true, 1.0f } })
    {
        PreviewVolumeSpeakerGlyph glyph (drawable.get(), compact);
        const auto image = render (glyph, 20, 20);
        // Both start outside the image, so the first painted pixel replaces them. For the margin
        // of 3.25, cut to 3, the painted columns must lie within 2 to 17, which leaves a pixel for
        // antialiasing.
        int minX = 20, maxX = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    minX = juce::jmin (minX, x);
                    maxX = juce::jmax (maxX, x);
                }
        EXPECT_GE (minX, (int) margin - 1);
        EXPECT_LE (maxX, 20 - (int) margin);
    }
    PreviewVolumeSpeakerGlyph empty (nullptr, false);
    const auto image = render (empty, 20, 20);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);

    // At the header's size (22 x 30) each speaker fills its box, not a speck.
    for (const bool loud : { false, true })
    {
        auto speaker = makeSpeakerDrawable (loud);
        PreviewVolumeSpeakerGlyph glyph (speaker.get(), false);
        const auto drawn = render (glyph, 22, 30);
        // Grows into the bounding box of all pixels more than half opaque, so faint edges don't
        // count towards the size. The loud speaker must be wider, 12 against 8, while both need a
        // height of 14.
        juce::Rectangle<int> ink;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 22; ++x)
                if (drawn.getPixelAt (x, y).getAlpha() > 128)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        EXPECT_GE (ink.getWidth(), loud ? 12 : 8) << (loud ? "loud " : "quiet ") << ink.toString();
        EXPECT_GE (ink.getHeight(), 14) << (loud ? "loud " : "quiet ") << ink.toString();
    }
}

//==============================================================================
namespace
{
// GoogleTest builds a new fixture, and so a new editor, for each test. TearDown runs before the
// editor is destroyed, so the job flags are already cleared when its destructor starts.
class Overlay : public ::testing::Test
{
protected:
    void TearDown() override
    {
        editor.importRunning = false;
        editor.importPreparing = false;
        editor.findLoopRunning = false;
        appProperties().closeFiles();
    }

    // Calls paintOverChildren alone, so header, cards and background are absent from the image. An
    // undimmed spot therefore has alpha 0 and a dimmed one shows the bare dimming colour that
    // isDimmed expects.
    juce::Image paintOver (int w, int h)
    {
        editor.setSize (w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        editor.paintOverChildren (g);
        return image;
    }

    MainComponent editor;
};
} // namespace

TEST_F (Overlay, ImportTakesPrecedenceAndDimsBelowTheHeader)
{
    editor.samples.resize (1);
    editor.headerCollapsed = false;
    editor.importPreparing = true;
    editor.findLoopRunning = true;
    editor.setFindLoopProgress (0.5, "Helix");

    auto image = paintOver (1400, 900);
    EXPECT_EQ (image.getPixelAt (5, 100).getAlpha(), 0);      // header (156) not dimmed
    EXPECT_TRUE (isDimmed (image.getPixelAt (5, 200))); // body dimmed
    // Import box at (390, 390); the find-loop box (470, 480) is not drawn.
    EXPECT_TRUE (sameRgb (image.getPixelAt (400, 470), 0xff1b1b1d, 2));
    // This point, (546, 536), is on the row where the find-loop box would have its bar, 56 below
    // its top. Finding only the dimming there shows that the import box replaced it.
    EXPECT_TRUE (isDimmed (image.getPixelAt (480 + 16 + 50, 480 + 56)));
    // No fraction known while preparing: an empty track.
    EXPECT_TRUE (sameRgb (image.getPixelAt (390 + 16 + 5, 390 + 46), 0xff2d2d33));

    // A window too low for its header plus 2 pixels is dimmed entirely.
    image = paintOver (1400, 150);
    // 150 is less than 156 + 2, so even (5, 5), which stayed clear in the tall window, is dimmed
    // now.
    EXPECT_TRUE (isDimmed (image.getPixelAt (5, 5)));
}

TEST_F (Overlay, FindLoopBoxGoesNarrowInSmallWindows)
{
    editor.samples.resize (1);
    editor.headerCollapsed = false;
    editor.findLoopRunning = true;
    editor.setFindLoopProgress (0.0, "");

    // 440 wide: area (24, 186, 392, ...), box 392 wide at x 24.
    auto image = paintOver (440, 700);
    EXPECT_EQ (image.getPixelAt (5, 300).getAlpha(), 0); // not dimmed
    // Centres the box in the area below the header: 186 + 490 / 2 - 53 = 378. The lower limit of
    // 162 doesn't come into play at this height.
    const int boxY = juce::jmax (186 + (700 - 156 - 54) / 2 - 53, 162);
    EXPECT_TRUE (sameRgb (image.getPixelAt (30, boxY + 95), 0xff1b1b1d, 2));
    EXPECT_TRUE (sameRgb (image.getPixelAt (24 + 16 + 5, boxY + 56), 0xff2d2d33)); // fraction 0: empty bar

    // Negative progress: a spinner and no bar at all.
    editor.setFindLoopProgress (-1.0, "");
    image = paintOver (440, 700);
    // Same row as the bar above, but the plain box fill must show through, since a negative value
    // means the progress is unknown.
    EXPECT_TRUE (sameRgb (image.getPixelAt (24 + 16 + 200, boxY + 56), 0xff1b1b1d, 2));
}

TEST_F (Overlay, WavetableTargetKeepsZipGreyAcrossLookAndFeelChanges)
{
    // Selected without notification, so the box's change handler doesn't run. The button's state
    // and colours must come from the look-and-feel change, which has to read the current target
    // again.
    editor.exportTargetBox.setSelectedId (12, juce::dontSendNotification);
    editor.sendLookAndFeelChange();
    EXPECT_FALSE (editor.zipButton.isEnabled());
    EXPECT_EQ (editor.zipButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a3a42));
    EXPECT_EQ (editor.zipButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffb4b4be));

    editor.exportTargetBox.setSelectedId (4, juce::dontSendNotification);
    editor.sendLookAndFeelChange();
    EXPECT_EQ (editor.zipButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffea580c));
}

TEST_F (Overlay, FocusedCardKeepsItsPlaceWhenCardsAboveGrow)
{
    editor.headerCollapsed = false;
    for (int i = 0; i < 12; ++i)
    {
        editor.samples.emplace_back();
        // Plain components stand in for real cards. Samples and cards are matched by index, so
        // both lists must grow together.
        editor.cards.push_back (std::make_unique<juce::Component>());
        editor.cardsContainer.addAndMakeVisible (*editor.cards.back());
    }
    editor.setSize (1400, 900);
    editor.resized();
    editor.focusedIndex = 6;
    editor.cardsViewport.setViewPosition (0, 1000);
    // The distance from the top of the visible area to the focused card, which is what the user
    // sees. It has to be taken before the layout changes.
    const int before = editor.cards[6]->getY() - editor.cardsViewport.getViewPositionY();

    // Both changed cards lie above card 6, so its y moves by their combined height change. The
    // layout must scroll by the same amount for the distance to stay equal.
    editor.samples[1].oneShot = true; // grows by 4
    editor.samples[2].includeInExport = false; // shrinks to 48
    editor.layoutSampleCards();
    EXPECT_EQ (editor.cards[6]->getY() - editor.cardsViewport.getViewPositionY(), before);

    // Never scrolled above the top.
    editor.cardsViewport.setViewPosition (0, 0);
    editor.samples[2].includeInExport = true;
    editor.layoutSampleCards();
    EXPECT_GE (editor.cardsViewport.getViewPositionY(), 0);
}
