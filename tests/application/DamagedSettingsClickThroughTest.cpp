// The real program under a window manager, started on a settings file that an
// editor cut short: the file is kept beside, every setting starts at its
// default, and once the privacy question that brings back is answered the
// user is told why in a box over the landing screen (read from the window as
// the same box drawn here with that sentence), once; the sentence is in the
// diagnostics log too. Screenshots are kept in
// test-artefacts as damaged-settings-click-through-*.
#include "preferences/SentryConsentDialog.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using click_through::waitFor;
using editor_test::pump;

void keepArtefact (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (editor_test::saveTestArtefact (image, "damaged-settings-click-through-" + name)) << name;
}

// The box the editor shows on its landing screen for this text, drawn here,
// and where its OK lies; the box is then closed.
struct ShadowBox
{
    juce::Image drawing;
    click_through::AlertButtonSpot ok;
};

ShadowBox shadowBox (MainComponent& shadow, const juce::String& text, const juce::String& title = MainComponent::settingsNotReadTitle)
{
    shadow.reportOnStatusLineOrInBox (title, text);
    pump (200);
    ShadowBox box;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            box.drawing = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
    box.ok = click_through::buttonInShownAlert ("OK");
    return box;
}

// A window once it is drawn (mapped, it is black until its first paint) and
// nothing in it changes any more.
juce::Image drawnCapture (unsigned long window)
{
    waitFor ([window]
             {
                 const auto image = editor_test::captureX11WindowImage (window);
                 for (int y = 0; y < image.getHeight(); y += 2)
                     for (int x = 0; x < image.getWidth(); x += 2)
                         if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                             return true;
                 return false;
             },
             20s);
    return click_through::settledCapture (window);
}

// Where "No thanks" lies in the privacy question, from the same dialog made here.
juce::Point<int> noThanksInPrivacyQuestion()
{
    SentryConsentDialog dialog;
    auto* button = editor_test::findTextButton (dialog, "No thanks");
    return button == nullptr ? juce::Point<int>() : dialog.getLocalPoint (button, button->getLocalBounds().getCentre());
}

// Answers the privacy question a fresh or reset start asks first with "No
// thanks"; no box with the title may stand beside it.
bool answerPrivacyQuestion (unsigned long main, const juce::String& title, const juce::String& artefact)
{
    const auto noThanks = noThanksInPrivacyQuestion();
    EXPECT_NE (noThanks, juce::Point<int>());
    std::optional<unsigned long> privacy;
    if (! waitFor ([&] { return (privacy = findViewableWindow ("Privacy")).has_value(); }, 60s))
    {
        ADD_FAILURE() << "no privacy question";
        return false;
    }
    keepArtefact (drawnCapture (main), artefact);
    EXPECT_FALSE (findViewableWindow (title.toStdString()).has_value()) << "two boxes at once";
    for (int attempt = 0; attempt < 5 && findViewableWindow ("Privacy"); ++attempt)
    {
        click_through::clickInWindow (*privacy, noThanks);
        waitFor ([&] { return ! findViewableWindow ("Privacy").has_value(); }, 5s);
    }
    EXPECT_FALSE (findViewableWindow ("Privacy").has_value()) << "the privacy question was not answered";
    return ! findViewableWindow ("Privacy").has_value();
}

// The box the program shows, against the same box drawn here with the
// sentence and with another one of its length; returns the one drawn here.
ShadowBox expectBoxShows (unsigned long main, unsigned long box, const juce::String& title, const juce::String& sentence,
                          const juce::String& otherSentence, const juce::String& boxArtefact, const juce::String& windowArtefact)
{
    MainComponent shadow;
    const auto bounds = windowBoundsOnScreen (main);
    shadow.setSize (bounds.getWidth(), bounds.getHeight() - juce::LookAndFeel_V4().getDefaultMenuBarHeight());
    shadow.resized();
    EXPECT_TRUE (shadow.isLandingScreen());
    const auto expected = shadowBox (shadow, sentence, title);
    const auto other = shadowBox (shadow, otherSentence, title);
    if (! expected.drawing.isValid() || ! expected.ok.found())
    {
        ADD_FAILURE() << "the box could not be drawn here";
        return expected;
    }
    const auto shown = drawnCapture (box);
    keepArtefact (shown, boxArtefact);
    keepArtefact (drawnCapture (main), windowArtefact);
    const auto area = shown.getBounds().getIntersection (expected.drawing.getBounds()).getIntersection (other.drawing.getBounds());
    EXPECT_GT (area.getHeight(), 40) << "the box is " << shown.getBounds().toString() << ", drawn here "
                                     << expected.drawing.getBounds().toString();
    const auto withSentence = click_through::differingPixels (shown, area, expected.drawing.getClippedImage (area));
    const auto withOther = click_through::differingPixels (shown, area, other.drawing.getClippedImage (area));
    EXPECT_LT (withSentence * 10, withOther) << "the box does not show \"" << sentence << "\" (test-artefacts damaged-settings-click-through-"
                                             << boxArtefact << ")";
    return expected;
}

// The sentence the program logged for the file, from its standard error.
juce::String loggedSentence (const juce::File& errors, const juce::File& settings)
{
    juce::StringArray lines;
    lines.addLines (errors.loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith (settings.getFullPathName() + " could not be read ("))
            return line;
    return {};
}
} // namespace

TEST (DamagedSettingsClickThrough, TheLandingScreenSaysWhyEverySettingStartsAtItsDefault)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("damaged-settings-home");
    const auto settings = home.getChildFile (".config/Brindlex/Brindlex.settings");
    const juce::String damaged ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PROPERTIES><VALUE name=\"uiScalePct\" val=\"112.5");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory() && settings.replaceWithText (damaged));
    const auto errors = home.getChildFile ("stderr.txt");

    AppProcess app (home, {}, errors);
    ASSERT_TRUE (app.started());
    const auto main = click_through::settledMainWindow();
    ASSERT_TRUE (main.has_value()) << errors.loadFileAsString();

    // The reset brings the privacy question back first; the word why follows
    // once it is answered.
    ASSERT_TRUE (answerPrivacyQuestion (*main, MainComponent::settingsNotReadTitle, "1-privacy-question"));

    std::optional<unsigned long> box;
    ASSERT_TRUE (waitFor ([&] { return (box = findViewableWindow (MainComponent::settingsNotReadTitle)).has_value(); }, 90s))
        << "no box says why: " << errors.loadFileAsString();

    const auto sentence = loggedSentence (errors, settings);
    ASSERT_TRUE (sentence.endsWith ("): kept as Brindlex.settings.bak beside it; every setting starts at its default."))
        << errors.loadFileAsString();
    EXPECT_EQ (settings.getSiblingFile ("Brindlex.settings.bak").loadFileAsString(), damaged);

    // The box as drawn here with the sentence, and with another one of its length.
    const auto expected = expectBoxShows (*main, *box, MainComponent::settingsNotReadTitle, sentence,
                                          sentence.replace ("every setting starts at its default", "every setting is kept as it was."), "2-box",
                                          "3-window");
    ASSERT_TRUE (expected.ok.found());

    const auto log = home.getChildFile (".local/state/Brindlex/plugin-host-diagnostics.log");
    EXPECT_TRUE (waitFor ([&] { return log.loadFileAsString().contains (sentence); }, 10s)) << log.loadFileAsString();

    // Once: answered, it does not come back at this start.
    EXPECT_TRUE (click_through::answerShownAlert (MainComponent::settingsNotReadTitle, expected.ok));
    std::this_thread::sleep_for (1s);
    EXPECT_FALSE (findViewableWindow (MainComponent::settingsNotReadTitle).has_value());
    keepArtefact (drawnCapture (*main), "4-answered");

    std::optional<int> status;
    for (int attempt = 0; attempt < 30 && ! status; ++attempt)
    {
        requestWindowClose (*main);
        status = app.waitForExit (std::chrono::seconds (1));
    }
    EXPECT_EQ (status, std::optional<int> (0)) << errors.loadFileAsString();
    EXPECT_EQ (log.loadFileAsString().indexOf (sentence), log.loadFileAsString().lastIndexOf (sentence)) << "logged twice";
}

// A keyboard preset library an editor cut short: a new user's start keeps it
// beside, seeds the factory presets and, once the privacy question is
// answered, says so in a box over the landing screen and in the diagnostics
// log. Screenshots are kept as damaged-settings-click-through-presets-*.
TEST (DamagedSettingsClickThrough, TheLandingScreenSaysTheKeyboardPresetsStartAsTheFactoryOnes)
{
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto home = testing_support::makeTempFolder ("damaged-presets-home");
    const auto library = home.getChildFile (".config/Brindlex/keyboard-presets.json");
    const juce::String damaged ("{\"formatVersion\": 2, \"items\": [{\"name\": \"Mine\", \"c0\": 1");
    ASSERT_TRUE (library.getParentDirectory().createDirectory() && library.replaceWithText (damaged));
    const auto errors = home.getChildFile ("stderr.txt");

    AppProcess app (home, {}, errors);
    ASSERT_TRUE (app.started());
    const auto main = click_through::settledMainWindow();
    ASSERT_TRUE (main.has_value()) << errors.loadFileAsString();
    ASSERT_TRUE (answerPrivacyQuestion (*main, MainComponent::keyboardPresetsNotReadTitle, "presets-1-privacy-question"));

    std::optional<unsigned long> box;
    ASSERT_TRUE (waitFor ([&] { return (box = findViewableWindow (MainComponent::keyboardPresetsNotReadTitle)).has_value(); }, 90s))
        << "no box says why: " << errors.loadFileAsString();
    const auto sentence = library.getFullPathName() + " could not be read (not valid JSON): kept as keyboard-presets.json.bak beside it; "
                                                      "the factory presets are in its place.";
    const auto expected = expectBoxShows (*main, *box, MainComponent::keyboardPresetsNotReadTitle, sentence,
                                          sentence.replace ("the factory presets are in its place", "the presets it held are all kept here"),
                                          "presets-2-box", "presets-3-window");
    ASSERT_TRUE (expected.ok.found());
    EXPECT_EQ (library.getSiblingFile ("keyboard-presets.json.bak").loadFileAsString(), damaged);
    const auto log = home.getChildFile (".local/state/Brindlex/plugin-host-diagnostics.log");
    EXPECT_TRUE (waitFor ([&] { return log.loadFileAsString().contains (sentence); }, 10s)) << log.loadFileAsString();

    EXPECT_TRUE (click_through::answerShownAlert (MainComponent::keyboardPresetsNotReadTitle, expected.ok));
    EXPECT_TRUE (waitFor ([] { return ! findViewableWindow (MainComponent::keyboardPresetsNotReadTitle).has_value(); }, 10s));
    keepArtefact (drawnCapture (*main), "presets-4-answered");

    std::optional<int> status;
    for (int attempt = 0; attempt < 30 && ! status; ++attempt)
    {
        requestWindowClose (*main);
        status = app.waitForExit (std::chrono::seconds (1));
    }
    EXPECT_EQ (status, std::optional<int> (0)) << errors.loadFileAsString();
    EXPECT_TRUE (library.loadFileAsString().contains ("melancholia")) << "the factory presets were saved in its place";
}
