// Screenshots of sample cards in their main states, read back from the X
// server, saved as test artefacts and checked by probing known pixels.
#include "support/ScreenCapture.h"
#include "looks/ThemePalette.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The marker probes rely on this width: 100000 frames over 1000 pixels put loopStart 20050 in
// pixel column 200. Another width moves the markers away from the probed columns.
constexpr int cardWidth = 1024; // a 1000-pixel waveform: 100 frames per pixel below

SampleModel cardSample()
{
    SampleModel s;
    s.fileName = "Piano_C3.wav";
    s.exportName = "Piano C3";
    s.sampleRate = 48000.0;
    s.numberOfChannels = 1;
    s.length = 100000;
    s.audio.setSize (1, 100000);
    // One period is about 314 frames, or three pixels, so each pixel column spans a good part of a
    // wave and draws a visible bar. The low amplitude leaves the top of the wave area free for the
    // background probe.
    for (int i = 0; i < 100000; ++i)
        s.audio.setSample (0, i, 0.25f * std::sin ((float) i * 0.02f));
    s.hasExistingLoop = true;
    s.loopStart = 20050; // markers on pixel centres: x 200.5 and 600.5
    s.loopEnd = 60050;
    s.crossfadeSamples = 0;
    s.rootNote = 60;
    return s;
}

// Pixels are stored row by row, so (x, y) is at y * width + x. Lookups are not range-checked,
// which is why tests assert that pixels is not empty before probing.
struct Shot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    juce::Colour at (juce::Point<int> p) const { return juce::Colour (pixels[(size_t) (p.y * width + p.x)]); }
};

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // The largest difference of the three channels decides, and alpha is ignored. For example,
    // 16a34a against 18a34a differs by 2 and passes at the default tolerance.
    const int d = juce::jmax (std::abs (actual.getRed() - expected.getRed()), std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (false) << " is not " << expected.toDisplayString (false);
}

// The top colour carries its own alpha. 0x2a2563eb over fafafa blends at 42/255, about 16 percent,
// and gives roughly red 215, green 225, blue 248.
juce::Colour over (juce::Colour under, juce::uint32 top)
{
    return under.overlaidWith (juce::Colour (top));
}

class CardScreenshots : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The window goes before the cards it shows. The theme flag is global, so it is reset here
        // to keep a dark test from colouring the next one.
        if (host.isOnDesktop())
            host.removeFromDesktop();
        cards.clear();
        darkThemeEnabled = false;
    }

    SampleCardComponent& addCard (SampleModel& sample, bool expert, bool trimOpen)
    {
        // The theme is applied while the card is being set up, so darkThemeEnabled must have its
        // value before this call.
        auto card = std::make_unique<SampleCardComponent> (sample, loops, playback);
        card->expertMode = expert;
        card->setTrimPanelVisible (trimOpen);
        card->applyThemeColours();
        card->rebuildLoopPreview();
        card->refreshFromModel();
        // Takes the same expert and trim flags as the card itself; different values would give a
        // height that does not fit its layout.
        const int h = sampleCardHeight (sample, expert, trimOpen, false);
        card->setBounds (8, nextY, cardWidth, h);
        // Leaves 8 pixels after each card. After the last one this is the bottom margin, so
        // capture can use nextY as the window height.
        nextY += h + 8;
        host.addAndMakeVisible (*card);
        cards.push_back (std::move (card));
        // The local pointer is empty after the move. The returned reference stays valid when more
        // cards are added, because the vector moves only the pointers.
        return *cards.back();
    }

    Shot capture (const juce::String& name)
    {
        host.setBounds (20, 20, cardWidth + 16, nextY);
        if (! host.isOnDesktop())
        {
            // On X11, JUCE creates temporary windows outside the window manager's control, so no
            // frame or placement policy affects the capture.
            host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            host.setVisible (true);
        }
        host.repaint();
        // Repainting only marks the window dirty; the drawing happens while messages are
        // dispatched, so the loop must run before the pixels are read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

        Shot shot;
        auto* peer = host.getPeer();
        EXPECT_NE (peer, nullptr);
        // The function returns a value, so a fatal assert cannot be used; an empty shot makes the
        // caller's own assert stop the test.
        if (peer == nullptr)
            return shot;
        EXPECT_TRUE (captureX11Window ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle(), shot.width,
                                      shot.height, shot.pixels));

        juce::Image image (juce::Image::RGB, shot.width, shot.height, false);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                image.setPixelAt (x, y, shot.at ({ x, y }));
        const auto folder = testing_support::binaryDir().getChildFile ("test-artefacts");
        folder.createDirectory();
        const auto file = folder.getChildFile ("card-" + name + ".png");
        // A JUCE file stream appends to an existing file, so an earlier picture has to be removed
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
        return shot;
    }

    // A point of a card's child in host coordinates.
    static juce::Point<int> inHost (const SampleCardComponent& card, const juce::Component& child, int x, int y)
    {
        // Adds just two offsets, so the child must sit directly in the card and the card directly
        // in the host.
        return card.getPosition() + child.getPosition() + juce::Point<int> (x, y);
    }

    struct Host : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (darkThemeEnabled ? 0xff101012 : 0xffd0d0d4)); }
    } host;

    // Both engines are declared before the cards, which are constructed with them, and so are
    // destroyed after them.
    LoopEngine loops;
    PlaybackEngine playback;
    std::vector<std::unique_ptr<SampleCardComponent>> cards;
    int nextY = 8;
};
} // namespace

TEST_F (CardScreenshots, LoopedOneShotCollapsedAndHelixPending)
{
    auto looped = cardSample();
    looped.crossfadeSamples = 2000;
    auto oneShot = cardSample();
    oneShot.oneShot = true;
    auto collapsed = cardSample();
    collapsed.includeInExport = false;
    auto helix = cardSample();
    helix.helixMode = true;
    helix.helixManualPending = true;

    auto& loopedCard = addCard (looped, true, true);
    auto& oneShotCard = addCard (oneShot, true, false);
    auto& collapsedCard = addCard (collapsed, true, false);
    auto& helixCard = addCard (helix, true, false);
    const auto shot = capture ("states-light");
    ASSERT_FALSE (shot.pixels.empty());

    const juce::Colour cardFill (0xffe9e8e4), panelFill (0xfff2f1ed), waveBackground (0xfffafafa);

    // Looped: card fill, green start and red end markers with their handles,
    // the Seamless track, and the TRIM and NUDGE boxes.
    EXPECT_TRUE (near (shot.at (loopedCard.getPosition() + juce::Point<int> (6, 80)), cardFill));
    const auto& wave = loopedCard.waveform;
    EXPECT_TRUE (near (shot.at (inHost (loopedCard, wave, 200, 60)), juce::Colour (0xff16a34a)));
    EXPECT_TRUE (near (shot.at (inHost (loopedCard, wave, 600, 60)), juce::Colour (0xffdc2626)));
    // Four pixels left of the start marker, near the top, only the handle can be green; the Helix
    // card is probed at the same spot for its absence.
    EXPECT_TRUE (near (shot.at (inHost (loopedCard, wave, 196, 2)), juce::Colour (0xff16a34a)));
    EXPECT_FALSE (loopedCard.trimPanelBounds.isEmpty());
    EXPECT_TRUE (near (shot.at (loopedCard.getPosition() + loopedCard.nudgePanelBounds.getCentre().withX (loopedCard.nudgePanelBounds.getRight() - 4)),
                       panelFill));
    // The waveform bars cross the middle of the wave area and stay clear of its top.
    int barPixels = 0;
    // Column 100 lies left of the loop, away from both markers. The wide tolerance accepts
    // softened bar edges, and more than 3 of the 40 rows must be dark.
    for (int y = 30; y < 70; ++y)
        barPixels += near (shot.at (inHost (loopedCard, wave, 100, y)), juce::Colour (0xff111111), 40) ? 1 : 0;
    EXPECT_GT (barPixels, 3);
    EXPECT_TRUE (near (shot.at (inHost (loopedCard, wave, 100, 10)), waveBackground));

    // One-shot: framed waveform without markers, trim halves in their box.
    const auto& oneShotWave = oneShotCard.waveform;
    // The loop start is about a fifth into the sample, so this follows the waveform's actual
    // width: 1000 pixels would give column 201. In a negated check the wide tolerance is the
    // stricter choice, as it also rejects a faint marker.
    EXPECT_FALSE (near (shot.at (inHost (oneShotCard, oneShotWave, oneShotWave.getWidth() / 5 + 1, 20)),
                        juce::Colour (0xff16a34a), 40));
    EXPECT_TRUE (near (shot.at (oneShotCard.getPosition() + juce::Point<int> (oneShotCard.trimPanelBounds.getX() + 4,
                                                                             oneShotCard.trimPanelBounds.getCentreY())),
                       panelFill));
    EXPECT_FALSE (oneShotCard.snapshotSlotButtons[0].isVisible());

    // Collapsed: 48 high, only the header row.
    EXPECT_EQ (collapsedCard.getHeight(), 48);
    EXPECT_TRUE (near (shot.at (collapsedCard.getPosition() + juce::Point<int> (cardWidth - 8, 24)), cardFill));

    // Helix pending: blue marker lines, no handles; the hint box darkens the loop.
    const auto& helixWave = helixCard.waveform;
    EXPECT_TRUE (near (shot.at (inHost (helixCard, helixWave, 200, 60)), juce::Colour (0xff2563eb), 6));
    // Column 205 is inside the loop and clear of the marker line, so it shows the tint; column
    // 196, just outside, must show plain background.
    EXPECT_TRUE (near (shot.at (inHost (helixCard, helixWave, 205, 2)), over (waveBackground, 0x2a2563eb), 6));
    EXPECT_TRUE (near (shot.at (inHost (helixCard, helixWave, 196, 2)), waveBackground));
    EXPECT_FALSE (helixCard.helixAmountSlider.getBounds().isEmpty());
    EXPECT_FALSE (helixCard.applyHelixButton.getBounds().isEmpty());
}

TEST_F (CardScreenshots, DarkTheme)
{
    // Must precede addCard, which applies the theme colours, and the capture, during which the
    // host paints its background from the same flag.
    darkThemeEnabled = true;
    auto looped = cardSample();
    auto& card = addCard (looped, true, false);
    const auto shot = capture ("looped-dark");
    ASSERT_FALSE (shot.pixels.empty());

    EXPECT_TRUE (near (shot.at (card.getPosition() + juce::Point<int> (6, 80)), juce::Colour (0xff1c1c20)));
    EXPECT_TRUE (near (shot.at (inHost (card, card.waveform, 100, 10)), juce::Colour (0xff1a1a1e)));
    // The start marker keeps the same green as in the light theme, unlike the card fill and
    // waveform background.
    EXPECT_TRUE (near (shot.at (inHost (card, card.waveform, 200, 60)), juce::Colour (0xff16a34a)));
    EXPECT_TRUE (near (shot.at (card.getPosition() + juce::Point<int> (card.actionPanelBounds.getX() + 4,
                                                                      card.actionPanelBounds.getCentreY())),
                       juce::Colour (0xff2a2a30)));
}
