// Screenshots of the editor window read back from the X server, saved as test
// artefacts, and checked by probing pixels at known places: marker and
// background colours, not golden images.
#include "support/ScreenCapture.h"
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// The alpha is 0xff, so a pixel read back can be compared with it directly, and blend() gets an
// opaque base when something is drawn over a card.
constexpr juce::uint32 cardMarker = 0xffd040a0;

// Stands in for a sample card: a flat marker colour.
class PlaceholderCard : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (cardMarker)); }
};

// Rows follow each other without padding, width entries per row. at() does no bounds check, so a
// test asserts the pixel count before its first probe.
struct WindowShot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    // In a shot 1400 wide, (2, 40) reads pixels[40 * 1400 + 2], which is entry 56002.
    juce::Colour at (int x, int y) const { return juce::Colour (pixels[(size_t) (y * width + x)]); }
};

// Source-over mixing, weighted by the alpha of the upper colour. For 0xf61b1b1d over the card
// marker the weight is 246/255, so red becomes about 27 * 0.965 + 208 * 0.035 = 33.
juce::Colour blend (juce::uint32 under, juce::uint32 over)
{
    return juce::Colour (under).overlaidWith (juce::Colour (over));
}

::testing::AssertionResult nearInScreenshot (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // The worst of the three channels decides and alpha is ignored. The 8-bit channel values are
    // promoted to int before the subtraction, so a negative difference reaches abs() intact.
    const int d = juce::jmax (std::abs (actual.getRed() - expected.getRed()),
                              std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (false) << " is not "
                                         << expected.toDisplayString (false) << " (+-" << tolerance << ")";
}

// A new editor is built for each test, but the theme flag is a global that outlives it. That is
// why the flag is put back to light on both sides of a test.
class Screenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the constructor, so that the editor is built under the light theme.
        darkThemeEnabled = false;
        editor = std::make_unique<MainComponent>();
    }

    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        // A failed ASSERT leaves the test body early but still passes through here, so flags a
        // test had raised are lowered before the editor is destroyed.
        editor->importRunning = false;
        editor->findLoopRunning = false;
        editor.reset();
        darkThemeEnabled = false;
        appProperties().closeFiles();
    }

    void setTheme (bool dark)
    {
        // applyThemeColours() takes no argument, so the flag has to hold the new theme before the
        // call.
        darkThemeEnabled = dark;
        editor->applyThemeColours();
    }

    // Fills samples and cards in step, so cards[i] belongs to samples[i]. The samples carry only a
    // name and a root note: three of them get notes 48, 60 and 72. The cards have no bounds until
    // capture() calls resized().
    void addSamples (int count)
    {
        editor->headerCollapsed = false;
        for (int i = 0; i < count; ++i)
        {
            SampleModel s;
            s.fileName = "note" + juce::String (i);
            s.rootNote = 48 + 12 * i;
            editor->samples.push_back (s);
            editor->cards.push_back (std::make_unique<PlaceholderCard>());
            // The editor's cards vector owns the component; the container only refers to it as a
            // child.
            editor->cardsContainer.addAndMakeVisible (*editor->cards.back());
        }
    }

    // Opens the window on the first call and reuses it afterwards, so a test can change state and
    // capture again. Failures are recorded with EXPECT because ASSERT cannot be used in a function
    // that returns a value. Without a peer the shot comes back empty, and the caller's check of
    // the pixel count stops the test.
    WindowShot capture (const juce::String& name)
    {
        if (! editor->isOnDesktop())
        {
            // The probes depend on this size but not on the position, since they count from the
            // window's own corner.
            editor->setBounds (40, 40, 1400, 900);
            // A temporary window bypasses the window manager on X11, so it gets no frame and keeps
            // the requested size.
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
        }
        // JUCE calls resized() by itself only when the size changes, so cards added since then
        // would otherwise have no layout.
        editor->resized();
        editor->repaint();
        // repaint() only marks the area as dirty. The painting happens in the message loop, so
        // reading the window without this wait could return old or blank content.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

        WindowShot shot;
        auto* peer = editor->getPeer();
        EXPECT_NE (peer, nullptr);
        if (peer == nullptr)
            return shot;
        EXPECT_TRUE (captureX11Window ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle(), shot.width,
                                      shot.height, shot.pixels));
        EXPECT_EQ (shot.width, 1400);
        EXPECT_EQ (shot.height, 900);

        // The picture is written before the caller probes any pixel, so a failing colour check
        // still leaves an image to look at.
        juce::Image image (juce::Image::RGB, shot.width, shot.height, false);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                image.setPixelAt (x, y, shot.at (x, y));

        const auto folder = testing_support::binaryDir().getChildFile ("test-artefacts");
        folder.createDirectory();
        const auto file = folder.getChildFile ("editor-" + name + ".png");
        // FileOutputStream continues at the end of an existing file, so an older picture must be
        // removed first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
        return shot;
    }

    void expectHeaderRow (const WindowShot& shot)
    {
        // Row 1 is dark in both themes: a gradient from 0x222226 to 0x1c1c20.
        EXPECT_TRUE (nearInScreenshot (shot.at (2, 40), juce::Colour (0xff1c1c20), 6));
    }

    std::unique_ptr<MainComponent> editor;
};
} // namespace

TEST_F (Screenshots, LandingInBothThemes)
{
    for (bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        setTheme (dark);
        const auto shot = capture (dark ? "landing-dark" : "landing-light");
        ASSERT_EQ (shot.pixels.size(), 1400u * 900u);
        // Fetched inside the loop, after setTheme(), so that each pass compares against the
        // palette of its own theme.
        const auto& p = getThemePalette();

        expectHeaderRow (shot);
        EXPECT_TRUE (nearInScreenshot (shot.at (60, 500), juce::Colour (p.windowBackground)));
        EXPECT_TRUE (nearInScreenshot (shot.at (130, 500), juce::Colour (p.landingCardFill)));

        const auto card = editor->landingUploadCardBounds;
        ASSERT_FALSE (card.isEmpty());
        EXPECT_TRUE (nearInScreenshot (shot.at (card.getX() + 10, card.getBottom() - 10), juce::Colour (p.spare19)));
        // The accent tile: the card's blue at alpha 0x33 over its surface.
        EXPECT_TRUE (nearInScreenshot (shot.at (card.getCentreX() - 18, card.getY() + 30),
                           blend (p.spare19, 0x334b8ee6), 3));
        const auto autosample = editor->landingAutosampleCardBounds;
        // Alpha 0x33 is 51/255, so a fifth of the accent colour is mixed into the surface.
        EXPECT_TRUE (nearInScreenshot (shot.at (autosample.getCentreX() - 18, autosample.getY() + 30),
                           blend (p.spare19, 0x335eb8a4), 3));

        const auto zone = editor->landingDropZoneBounds;
        ASSERT_FALSE (zone.isEmpty());
        EXPECT_TRUE (nearInScreenshot (shot.at (zone.getX() + 6, zone.getCentreY()), juce::Colour (p.spare26)));
    }
}

TEST_F (Screenshots, EasyWithAFewSamplesLight)
{
    addSamples (3);
    const auto shot = capture ("easy-samples-light");
    ASSERT_EQ (shot.pixels.size(), 1400u * 900u);
    const auto& p = getThemePalette();

    expectHeaderRow (shot);
    EXPECT_EQ (editor->headerHeight(), 156);
    // The header panel's gradient starts at 0x313138 under its one-pixel outline.
    EXPECT_TRUE (nearInScreenshot (shot.at (40, 45 + 14), juce::Colour (0xff313138), 3));
    ASSERT_FALSE (editor->headerSeparatorLines.empty());
    const auto line = editor->headerSeparatorLines.front();
    EXPECT_TRUE (nearInScreenshot (shot.at (line.x, line.top + 3), juce::Colour (0xff4a4a58), 0));
    EXPECT_TRUE (nearInScreenshot (shot.at (1392, 150), juce::Colour (0xff151518), 0)); // status strip

    // Cards sit inside nested components, so their own bounds are not window coordinates.
    // Subtracting the editor's position does the conversion: with the editor at (40, 40), a card
    // at (100, 300) on screen is at (60, 260) in the shot.
    const auto cardOnScreen = editor->cards[0]->getScreenBounds() - editor->getScreenPosition();
    EXPECT_TRUE (nearInScreenshot (shot.at (cardOnScreen.getCentreX(), cardOnScreen.getCentreY()), juce::Colour (cardMarker), 0));
    EXPECT_TRUE (nearInScreenshot (shot.at (18, 400), juce::Colour (p.windowBackground), 0));

    const auto fab = editor->keyboardFabButton.getBounds();
    // Centred on the bottom edge: 659 + 82 / 2 = 700 is half the width, and 866 + 34 = 900 is the
    // full height.
    EXPECT_EQ (fab, juce::Rectangle<int> (659, 866, 82, 34));
    EXPECT_TRUE (nearInScreenshot (shot.at (fab.getX() + 2, fab.getBottom() - 2), juce::Colour (0xff1c1c20), 0));
    EXPECT_TRUE (nearInScreenshot (shot.at (fab.getX() + 8, fab.getBottom() - 8), juce::Colour (0xffe8e8ec), 8)); // white key
}

TEST_F (Screenshots, ExpertWithAFewSamplesDark)
{
    setTheme (true);
    addSamples (3);
    // triggerClick() only posts a message, so the loop below has to run before the mode has
    // changed.
    editor->expertModeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto shot = capture ("expert-samples-dark");
    ASSERT_EQ (shot.pixels.size(), 1400u * 900u);
    const auto& p = getThemePalette();

    expectHeaderRow (shot);
    EXPECT_EQ (editor->headerHeight(), 219);
    // The strip's panel below the tab bar (y0 + 54) and its dividers.
    EXPECT_TRUE (nearInScreenshot (shot.at (40, 45 + 54 + 2), juce::Colour (0xff313138), 3));
    ASSERT_FALSE (editor->headerSeparatorLines.empty());
    const auto line = editor->headerSeparatorLines.front();
    EXPECT_TRUE (nearInScreenshot (shot.at (line.x, line.top + 3), juce::Colour (0xff4a4a58), 0));
    // The probe is at y = 208, still inside the header height of 219.
    EXPECT_TRUE (nearInScreenshot (shot.at (1392, 45 + 173 - 10), juce::Colour (0xff151518), 0)); // status strip, 28 high

    const auto cardOnScreen = editor->cards[1]->getScreenBounds() - editor->getScreenPosition();
    EXPECT_TRUE (nearInScreenshot (shot.at (cardOnScreen.getCentreX(), cardOnScreen.getCentreY()), juce::Colour (cardMarker), 0));
    EXPECT_TRUE (nearInScreenshot (shot.at (18, 400), juce::Colour (p.windowBackground), 0));
}

TEST_F (Screenshots, ImportProgressOverlay)
{
    addSamples (2);
    // The job holds its progress at 0.5 and returns only once it is cancelled, so the overlay
    // cannot change or vanish during the capture.
    editor->startImportJob ([] (const std::shared_ptr<JobProgress>& job)
                            {
                                job->progress = 0.5;
                                while (! job->cancelRequested.load())
                                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                            },
                            "Importing 3 / 6");
    const auto shot = capture ("progress-import");
    ASSERT_EQ (shot.pixels.size(), 1400u * 900u);
    const auto& p = getThemePalette();

    // Everything below the header is dimmed; the header is not.
    EXPECT_TRUE (nearInScreenshot (shot.at (18, 400), blend (p.windowBackground, 0x5a222226), 2));
    EXPECT_TRUE (nearInScreenshot (shot.at (1392, 150), juce::Colour (0xff151518), 0));

    // Box 620 wide at (390, 390); bar track at y + 40, half filled.
    const int x = 390, y = 390;
    // Two layers in painting order: the dimming over the background first, then the nearly opaque
    // box over that result.
    EXPECT_TRUE (nearInScreenshot (shot.at (x + 20, y + 100), blend (blend (p.windowBackground, 0x5a222226).getARGB(), 0xf61b1b1d), 3));
    // The track starts 16 in from the left of a 620-wide box, so its middle is at most 302 along.
    // The probe at 100 is in the filled half, the one at 500 in the empty half.
    EXPECT_TRUE (nearInScreenshot (shot.at (x + 16 + 100, y + 46), juce::Colour (0xff2563eb), 0));
    EXPECT_TRUE (nearInScreenshot (shot.at (x + 16 + 500, y + 46), juce::Colour (0xff2d2d33), 0));

    editor->stopImportThread();
}

TEST_F (Screenshots, FindLoopProgressBox)
{
    addSamples (2);
    editor->findLoopRunning = true;

    // Area (120, 214, 1160, 638): the 460-wide box sits at (470, 480).
    const int x = 470, y = 480;
    // Centring gives 120 + (1160 - 460) / 2 = 470. A top edge at 480 means a height of 106, as 214
    // + (638 - 106) / 2 = 480, so the probe at y + 95 is still inside.
    editor->setFindLoopProgress (0.25, "Helix apply 3 / 12");
    auto shot = capture ("progress-find-loop");
    ASSERT_EQ (shot.pixels.size(), 1400u * 900u);
    const auto& p = getThemePalette();
    EXPECT_TRUE (nearInScreenshot (shot.at (18, 400), juce::Colour (p.windowBackground), 0)); // not dimmed
    // The box lies over a (magenta) card.
    EXPECT_TRUE (nearInScreenshot (shot.at (x + 20, y + 95), blend (cardMarker, 0xf61b1b1d), 3));
    // A quarter of the track is at most 111 long, so 50 is filled and 300 is not.
    EXPECT_TRUE (nearInScreenshot (shot.at (x + 16 + 50, y + 56), juce::Colour (0xff2563eb), 0));
    EXPECT_TRUE (nearInScreenshot (shot.at (x + 16 + 300, y + 56), juce::Colour (0xff2d2d33), 0));

    // Without a fraction: a spinner, no bar.
    editor->setFindLoopProgress (-1.0, "");
    shot = capture ("progress-find-loop-spinner");
    // The same place that showed the empty track above must now show the plain box surface.
    EXPECT_TRUE (nearInScreenshot (shot.at (x + 16 + 300, y + 56), blend (cardMarker, 0xf61b1b1d), 3));
    editor->findLoopRunning = false;
}
