// A new user's way through the editor in a window like the main one, on a
// fresh settings folder: every click goes through the window's peer, so only
// what is shown, enabled and on top can be clicked. Screenshots of each stage
// are kept in test-artefacts.
#include "editor/BrindlexMenuBar.h"
#include "support/ScreenCapture.h"
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerKeyboardComponent.h"
#include "editor/AbletonExportDialog.h"
#include "editor/EditorTestDriving.h"
#include "editor/ExportRules.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/ScreenKeyboardFlyout.h"
#include "export/ExportTargets.h"
#include "support/ChildProcess.h"
#include "support/FakeAudioDevice.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using editor_test::captureWindowImage;
using editor_test::openImportDialog;
using editor_test::Pointer;
using editor_test::pump;
using editor_test::pumpUntil;
using editor_test::saveTestArtefact;

juce::File writeNote (const juce::File& folder, const juce::String& name, double frequency)
{
    return editor_test::writeSteadyNote (folder, name, frequency);
}

// Connects the window's menu bar with the editor: names and entries come from BrindlexMenuBar,
// chosen commands go to the editor. The pointer does not own the editor and is null outside the
// editor's life, so commands are then dropped.
struct Menus : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return BrindlexMenuBar::getMenuBarNames(); }
    juce::PopupMenu getMenuForIndex (int index, const juce::String&) override
    {
        return BrindlexMenuBar::getMenuForIndex (index, [] (int id) { return MainComponent::isMenuCommandAvailable (id); });
    }
    // The program's menu hands the chosen command to the editor.
    void menuItemSelected (int id, int) override
    {
        if (editor != nullptr)
            editor->handleMenuCommand (id);
    }
    MainComponent* editor = nullptr;
};

::testing::AssertionResult sameColour (juce::Colour actual, juce::uint32 expected)
{
    // The comparison includes alpha, so a pixel of the right shade but another opacity fails. The
    // failure text prints alpha too, which makes such a case visible.
    if (actual == juce::Colour (expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not "
                                         << juce::Colour (expected).toDisplayString (true);
}

// Runs the editor in a real, visible window and drives it through Pointer. The file chooser is
// replaced by one that hands over toPick, and progress is made by pumping the message loop, so
// each step that ends asynchronously needs a pump or a wait before it is checked.
class ClickThrough : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A settings folder nobody has used: the program starts as on a new machine.
        appProperties().closeFiles();
        // Both variables are kept so that TearDown can put them back; the environment is shared by
        // every test in the process.
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        previousConfigHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        const auto home = testing_support::makeTempFolder ("fresh-home");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        // Set again after the environment has changed, so that the settings path is worked out
        // from the new home.
        appProperties().setStorageParameters (makeSettingsOptions());
        // Stops here if the path still leads to the real user's settings, before anything is
        // written. A failed ASSERT in SetUp skips the test body but still runs TearDown.
        ASSERT_TRUE (getAppDataDirectory().isAChildOf (home));
        ASSERT_FALSE (getAppDataDirectory().exists());
        // A new user who dismissed the guided tours: their overlay would take these clicks.
        getUserSettings()->setValue ("firstRunGuidedToursNeverAutoShow", true);

        // A global that an earlier test may have left on.
        darkThemeEnabled = false;
        audioFolder = testing_support::makeTempFolder ("click-through-notes");

        window = std::make_unique<juce::DocumentWindow> ("Brindlex", juce::Colours::black,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        // The window takes ownership in setContentOwned and deletes the editor with itself, so
        // this raw pointer must not be deleted.
        editor = new MainComponent();
        window->setContentOwned (editor, true);
        menus.editor = editor;
        window->setMenuBar (&menus);
        // The menu bar takes its height from the window, so it is added to the 900 meant for the
        // editor. The bar exists only after setMenuBar, hence the order.
        window->setBounds (0, 0, 1400, 900 + window->getMenuBarComponent()->getHeight());
        window->setVisible (true);
        pump (300);

        editor->launchImportChooser = [this] (const juce::File&, std::function<void (const juce::Array<juce::File>&)> onChosen)
        {
            ++choosersShown;
            // Answers through the message loop, after the opening click has returned, as a real
            // chooser would. The files are read from toPick at that later moment, while onChosen
            // is copied so that it outlives this call.
            juce::MessageManager::callAsync ([this, onChosen] { onChosen (toPick); });
        };
    }

    void TearDown() override
    {
        // A test that ended at a failed ASSERT can leave the mode dialog open; it is dismissed
        // before the editor goes away.
        while (auto* dialog = openImportDialog())
            if (auto* dialogWindow = dialog->findParentComponentOfClass<juce::DialogWindow>())
                dialogWindow->exitModalState (0);
        menus.editor = nullptr;
        // The menu bar holds a plain pointer to menus, so it is detached before the window is
        // destroyed. The window is null if SetUp stopped early.
        if (window != nullptr)
            window->setMenuBar (nullptr);
        window.reset();
        // Lets messages posted during the destruction arrive while the fixture still exists.
        pump (50);
        darkThemeEnabled = false;
        appProperties().closeFiles();
        // The same order as in SetUp: first the environment, then the storage parameters that
        // depend on it.
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
        appProperties().setStorageParameters (makeSettingsOptions());
    }

    // Saves the window as on screen; returns the colour at probe.
    juce::Colour screenshot (const juce::String& name, juce::Point<int> probe = {})
    {
        juce::Colour probed;
        screenshotInto (name, probe, probed);
        return probed;
    }

    // Separate from screenshot because ASSERT macros return without a value and so need a void
    // function. If the capture fails, probed keeps its transparent default and a colour check on
    // it fails as well.
    void screenshotInto (const juce::String& name, juce::Point<int> probe, juce::Colour& probed)
    {
        // Repainting and pumping first makes the capture show the present state rather than the
        // last frame drawn.
        editor->repaint();
        pump (300);
        const auto image = captureWindowImage (*window);
        ASSERT_TRUE (image.isValid());
        probed = image.getPixelAt (probe.x, probe.y);
        ASSERT_TRUE (saveTestArtefact (image, "click-through-" + name));
    }

    // The pointers hold until the cards are next rebuilt, so the tests call this again at each
    // stage instead of keeping the result.
    std::vector<SampleCardComponent*> cards() const
    {
        std::vector<SampleCardComponent*> out;
        for (size_t i = 0; i < editor->cards.size(); ++i)
            out.push_back (editor->sampleCardAt ((int) i));
        return out;
    }

    // New upload, the chooser's pick, then the mode dialog's buttons.
    void importThroughTheDialog (juce::Component& uploadButton, const juce::Array<juce::File>& files,
                                 std::initializer_list<juce::TextButton ImportModeDialogComponent::*> buttons)
    {
        importThroughTheDialog ([&] { pointer.click (uploadButton); }, files, buttons);
    }

    // The buttons are given as pointers to members because the dialog does not exist yet when the
    // call is made. A failed ASSERT leaves only this helper, not the test, so callers follow it
    // with an ASSERT on the loaded set.
    void importThroughTheDialog (const std::function<void()>& openChooser, const juce::Array<juce::File>& files,
                                 std::initializer_list<juce::TextButton ImportModeDialogComponent::*> buttons)
    {
        // Must be set before the chooser opens, because its answer reads this list.
        toPick = files;
        openChooser();
        ASSERT_TRUE (pumpUntil ([] { return openImportDialog() != nullptr; }, 20000));
        for (auto button : buttons)
        {
            // Looked up again for each button, as the click before may have closed or replaced the
            // dialog.
            auto* dialog = openImportDialog();
            ASSERT_NE (dialog, nullptr);
            pointer.click (dialog->*button);
        }
    }

    bool openFakeOutput() { return editor_test::openFakeOutput (*editor); }

    // The right number of samples is not enough: the loop-finding batch and the progress timer
    // must have come to rest too, so that loops and status text are final. Returns false when the
    // wait runs out.
    bool waitForTheSet (size_t count)
    {
        return pumpUntil ([&]
        {
            return editor->samples.size() == count && ! editor->isBusy() && ! editor->findLoopBatch.active
                && ! editor->isProgressTimerRunning();
        });
    }

    juce::String previousHome, previousConfigHome;
    juce::File audioFolder;
    // Declared before window and therefore destroyed after it, since the window's menu bar refers
    // to it.
    Menus menus;
    std::unique_ptr<juce::DocumentWindow> window;
    // Owned by window; valid from SetUp until the window is reset.
    MainComponent* editor = nullptr;
    Pointer pointer;
    juce::Array<juce::File> toPick;
    int choosersShown = 0;
};
} // namespace

TEST_F (ClickThrough, NewUserImportsLoopsSwitchesEditsAndUndoes)
{
    screenshot ("1-landing");
    // The landing screen shows the light theme's logo in place of the name.
    ASSERT_NE (editor->darkLogo, nullptr);
    // darkLogo is the logo of the light theme; the dark theme shows whiteLogoAlt instead.
    ASSERT_TRUE (editor->darkLogo->isShowing());
    EXPECT_FALSE (editor->landingTitleLabel.isShowing());
    ASSERT_TRUE (editor->versionLabel.isShowing());
    // The landing title keeps its own large font.
    EXPECT_EQ (editor->getBrindlexLookAndFeel().getLabelFont (editor->landingTitleLabel).getHeight(), 34.0f);

    // The landing "New upload" card, three notes, X-ray.
    const juce::Array<juce::File> notes { writeNote (audioFolder, "Flute C4.wav", 261.63),
                                          writeNote (audioFolder, "Flute E4.wav", 329.63),
                                          writeNote (audioFolder, "Flute G4.wav", 392.0) };
    // The dialog takes two steps here: find a new loop, then choose the loop creator.
    importThroughTheDialog (editor->importButton, notes,
                            { &ImportModeDialogComponent::findNewLoopButton, &ImportModeDialogComponent::xrayButton });
    EXPECT_EQ (choosersShown, 1);
    ASSERT_TRUE (waitForTheSet (3));
    EXPECT_EQ (editor->statusLabel.getText(), "Find loop (Batch): complete - all samples updated.");
    screenshot ("2-imported");

    for (auto* card : cards())
    {
        SCOPED_TRACE (card->sample->fileName);
        EXPECT_EQ (card->findLoopButton.getButtonText(), "Find loop");
        // Buttons that the present mode hides are passed over, but whatever is visible must be
        // usable once the batch is complete.
        for (juce::Button* b : std::initializer_list<juce::Button*> { &card->findLoopButton, &card->applyToAllButton,
                                                                      card->lockButton.get(), &card->playFullButton,
                                                                      &card->playFromStartButton, &card->playLoopButton })
            if (b->isVisible())
            {
                EXPECT_TRUE (b->isEnabled()) << b->getButtonText();
            }
    }

    // Dark theme: cards, labels and buttons in the palette.
    pointer.click (editor->themeToggleButton);
    ASSERT_TRUE (darkThemeEnabled);
    const auto dark = buildDarkThemePalette();
    for (auto* card : cards())
    {
        SCOPED_TRACE (card->sample->fileName);
        EXPECT_TRUE (sameColour (card->exportNameLabel.findColour (juce::Label::textColourId), dark.textPrimary));
        EXPECT_TRUE (sameColour (card->infoLabel.findColour (juce::Label::textColourId), dark.textMuted));
        EXPECT_TRUE (sameColour (card->findLoopButton.findColour (juce::TextButton::buttonColourId),
                                 dark.cardButtonBackground));
        EXPECT_TRUE (sameColour (card->findLoopButton.findColour (juce::TextButton::textColourOffId), dark.cardButtonText));
    }
    auto* bar = window->getMenuBarComponent();
    EXPECT_TRUE (sameColour (bar->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), dark.popupBackground));
    const auto barImage = bar->createComponentSnapshot (bar->getLocalBounds());
    // A point 3 pixels in from the right edge lies past the last item, on plain background. Alpha
    // is forced to full because sameColour compares it and a snapshot can carry transparency.
    EXPECT_TRUE (sameColour (barImage.getPixelAt (bar->getWidth() - 3, 3).withAlpha (1.0f), dark.panelBackground));
    // On screen too: the bar's right end, past its last item.
    EXPECT_TRUE (sameColour (screenshot ("3-dark", { window->getWidth() - 20, 5 }), dark.panelBackground));

    // The File menu opens in the palette too.
    pointer.click (*bar->getChildComponent (0));
    juce::Component* popup = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        // The menu is a desktop window of its own with no handle to ask for, so it is found by
        // elimination: the first one showing that is neither the main window nor a dialog.
        for (int i = 0; i < desktop.getNumComponents() && popup == nullptr; ++i)
            if (auto* c = desktop.getComponent (i); c != window.get() && c->isShowing()
                                                   && dynamic_cast<juce::DialogWindow*> (c) == nullptr)
                popup = c;
        return popup != nullptr;
    }, 5000));
    // Gives the menu time to be drawn before its pixels are read.
    pump (200);
    {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        // Reads the menu from the screen through its native window, so what is checked is what the
        // user sees and not just a colour setting.
        ASSERT_TRUE (captureX11Window ((unsigned long) (juce::pointer_sized_int) popup->getPeer()->getNativeHandle(), width,
                                       height, pixels));
        // Catches an empty or tiny capture before the pixel index below is computed from its size.
        ASSERT_GT (width * height, 100);
        // Bottom-left, inside the rounded edge and below the last item.
        EXPECT_TRUE (sameColour (juce::Colour (pixels[(size_t) ((height - 3) * width + 8)]), dark.popupBackground));
    }
    // An open menu would take the clicks that follow.
    juce::PopupMenu::dismissAllActiveMenus();
    pump (100);

    // Expert: the cards turn Expert and a Trim panel opens.
    pointer.click (editor->expertModeButton);
    ASSERT_TRUE (editor->expertMode);
    auto* first = editor->sampleCardAt (0);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->expertMode);
    pointer.click (first->trimToggleButton);
    EXPECT_TRUE (first->trimPanelVisible);
    EXPECT_EQ (first->trimToggleButton.getButtonText(), "^ Trim");
    EXPECT_TRUE (first->startTrimSlider.isShowing());
    screenshot ("4-expert-trim");

    // Drag the loop start marker, then undo: the loop is as before the drag.
    first = editor->sampleCardAt (0);
    // Copies of the two values, since the drag changes the sample itself.
    const auto before = std::make_pair (first->sample->loopStart, first->sample->loopEnd);
    auto& wave = first->waveform;
    // The marker's position is fractional, and the press has to land on a whole pixel close enough
    // to grab it.
    const int markerX = juce::roundToInt (wave.sampleToX ((double) before.first));
    // Keeps the press inside a low waveform: at a height of 80 it is made at 40 instead of 50.
    const int y = juce::jmin (50, wave.getHeight() / 2);
    pointer.press (wave, { markerX, y });
    // Moves 40 pixels in four steps with a pump between them, so the editor sees a drag in
    // progress and not one jump.
    for (int step = 1; step <= 4; ++step)
    {
        pointer.dragTo (wave, { markerX + 10 * step, y });
        pump (10);
    }
    pointer.release (wave, { markerX + 40, y });
    pump (50);
    // Without a real change the undo check below would pass for nothing.
    ASSERT_NE (editor->samples[0].loopStart, before.first);
    pointer.click (editor->undoButton);
    // One undo takes back the whole drag, although it arrived as several moves.
    EXPECT_EQ (std::make_pair (editor->samples[0].loopStart, editor->samples[0].loopEnd), before);

    // Release tail: every preview is rendered again.
    std::vector<SharedAudioBuffer> previews;
    // Keeps the previews from before the switch. A sample that was not rendered again would still
    // share its buffer with the entry here.
    for (const auto& s : editor->samples)
        previews.push_back (s.renderedLoop);
    // The starting state is read rather than assumed; the check is that the click flips it.
    const bool tailWasOn = editor->releaseTailToggle.getToggleState();
    ASSERT_TRUE (editor->releaseTailToggle.isEnabled());
    pointer.click (editor->releaseTailToggle);
    EXPECT_NE (editor->releaseTailToggle.getToggleState(), tailWasOn);
    for (size_t i = 0; i < editor->samples.size(); ++i)
        EXPECT_FALSE (editor->samples[i].renderedLoop.sharesBufferWith (previews[i])) << i;
    screenshot ("5-release-tail");

    // A second import added through the menu's import command, as One Shot
    // (the header's New Upload would start a new session).
    pointer.click (editor->easyModeButton);
    importThroughTheDialog ([this] { editor->handleMenuCommand (MenuCommandIds::newUpload); },
                            { writeNote (audioFolder, "Flute C5.wav", 523.25) },
                            { &ImportModeDialogComponent::oneShotButton });
    EXPECT_EQ (choosersShown, 2);
    ASSERT_TRUE (waitForTheSet (4));
    // One Shot reaches the whole set, the three earlier notes included, and not just the added
    // file.
    for (auto* card : cards())
    {
        SCOPED_TRACE (card->sample->fileName);
        EXPECT_TRUE (card->sample->oneShot);
        EXPECT_EQ (card->playFromStartButton.getButtonText(), "Start");
        // A one-shot cannot be played from a loop start, so that button is disabled while full
        // playback stays available.
        EXPECT_FALSE (card->playFromStartButton.isEnabled());
        EXPECT_TRUE (card->playFullButton.isEnabled());
    }
    screenshot ("6-one-shot");
}

TEST_F (ClickThrough, ExpertUserSwitchesLoopCreatorsThenLeavesThroughHome)
{
    const juce::Array<juce::File> notes { writeNote (audioFolder, "Pad C3.wav", 130.81),
                                          writeNote (audioFolder, "Pad C4.wav", 261.63) };
    importThroughTheDialog (editor->importButton, notes,
                            { &ImportModeDialogComponent::findNewLoopButton, &ImportModeDialogComponent::xrayButton });
    ASSERT_TRUE (waitForTheSet (2));

    pointer.click (editor->expertModeButton);
    ASSERT_TRUE (editor->expertMode);
    ASSERT_TRUE (editor->fluxButton.isShowing());
    // Flux is chosen first so that the later switch to X-ray has an earlier state to return to.
    pointer.click (editor->fluxButton);
    EXPECT_EQ (editor->statusLabel.getText(), "Loop creator set to Flux.");
    std::vector<int> fluxCrossfades;
    for (const auto& s : editor->samples)
        fluxCrossfades.push_back (s.crossfadeSamples);

    pointer.click (editor->xrayButton);
    EXPECT_EQ (editor->statusLabel.getText(), "Loop creator set to X-ray.");
    EXPECT_EQ (editor->globalCrossfadeSlider.getValue(), 50.0);
    // Half of each sample's own loop, rounded down: a loop of 3001 samples gets a crossfade of
    // 1500.
    for (const auto& s : editor->samples)
        EXPECT_EQ (s.crossfadeSamples, (int) ((s.loopEnd - s.loopStart) / 2));
    screenshot ("7-xray");

    // A single undo takes back the switch of loop creator for every sample at once.
    pointer.click (editor->undoButton);
    for (size_t i = 0; i < editor->samples.size(); ++i)
        EXPECT_EQ (editor->samples[i].crossfadeSamples, fluxCrossfades[i]) << i;

    // The autosampler opens in place of the cards; New Session (the menu's)
    // and the panel's "Back to Editor" lead back and keep them.
    editor->openAutosampler();
    pump (100);
    // The editor holds the panel through a more general pointer, and the test needs the panel's
    // own header.
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isShowing());
    screenshot ("8-autosampler");
    // With the autosampler open this command just closes the panel; the two samples checked below
    // would be gone after a real new session.
    editor->handleMenuCommand (MenuCommandIds::newSession);
    pump (100);
    EXPECT_FALSE (editor->autosamplerOpen);
    EXPECT_EQ (editor->samples.size(), 2u);
    editor->openAutosampler();
    pump (100);
    // The panel's back action (its button is hidden: the editor's header carries the way back).
    panel->header.backToEditorButton.triggerClick();
    pump (20);
    EXPECT_FALSE (editor->autosamplerOpen);
    EXPECT_EQ (editor->samples.size(), 2u);

    // Home asks first; confirmed, the set is gone.
    juce::StringArray asked;
    // Takes the place of the dialog: records the question and answers at once, so the click on
    // Home runs through to the end.
    editor->askToSaveChanges = [&] (const UnsavedChangesQuestion& q, std::function<void (UnsavedChangesChoice)> answer)
    {
        asked.add (q.message);
        answer (UnsavedChangesChoice::dontSave);
    };
    pointer.click (editor->homeButton);
    EXPECT_EQ (asked.size(), 1);
    EXPECT_TRUE (asked[0].contains ("going home")) << asked[0];
    EXPECT_TRUE (editor->samples.empty());
    EXPECT_EQ (editor->statusLabel.getText(),
               "Start screen - import WAV, AIFF, FLAC, SFZ, ELMULTI, or use New Autosample.");
    screenshot ("9-home");
    EXPECT_TRUE (editor->versionLabel.isShowing());
}

TEST_F (ClickThrough, LandingThemeNewUploadHeaderAuditionAndAFreshUpload)
{
    // The theme switch on the landing screen: the right half is dark, the left light.
    auto& theme = editor->themeToggleButton;
    ASSERT_TRUE (theme.isShowing());
    // Which half is hit decides the theme, so the point is given exactly. On a switch 60 wide, the
    // dark side is pressed at 45 and the light side at 15.
    const auto half = [&] (bool right)
    {
        const juce::Point<int> at (right ? theme.getWidth() * 3 / 4 : theme.getWidth() / 4, theme.getHeight() / 2);
        pointer.press (theme, at);
        pointer.release (theme, at);
        pump (30);
    };
    const auto labelColour = [] (juce::Label& l) { return l.findColour (juce::Label::textColourId); };
    half (true);
    ASSERT_TRUE (darkThemeEnabled);
    EXPECT_TRUE (sameColour (labelColour (editor->landingTitleLabel), 0xffe8e8ed));
    EXPECT_TRUE (sameColour (labelColour (editor->sampleEditorHeadingLabel), 0xffe8e8ed));
    EXPECT_TRUE (sameColour (labelColour (editor->versionLabel), 0xff9a9aa3));
    ASSERT_NE (editor->whiteLogoAlt, nullptr);
    EXPECT_TRUE (editor->whiteLogoAlt->isShowing());
    EXPECT_FALSE (editor->darkLogo->isShowing());
    screenshot ("10-landing-dark");
    half (false);
    ASSERT_FALSE (darkThemeEnabled);
    EXPECT_TRUE (sameColour (labelColour (editor->landingTitleLabel), 0xff2a2926));
    EXPECT_TRUE (sameColour (labelColour (editor->versionLabel), 0xff8a8985));
    screenshot ("11-landing-light");

    // New Upload from the landing card: nothing to lose, so no question.
    int questions = 0;
    // The hook below refers to this variable, so changing it later in the test changes the next
    // answer.
    auto answer = UnsavedChangesChoice::cancel;
    editor->askToSaveChanges = [&] (const UnsavedChangesQuestion& q, std::function<void (UnsavedChangesChoice)> reply)
    {
        ++questions;
        EXPECT_TRUE (q.message.contains ("starting a new upload")) << q.message;
        reply (answer);
    };
    importThroughTheDialog (editor->importButton,
                            { writeNote (audioFolder, "Organ C3.wav", 130.81), writeNote (audioFolder, "Organ C4.wav", 261.63) },
                            { &ImportModeDialogComponent::findNewLoopButton, &ImportModeDialogComponent::xrayButton });
    ASSERT_TRUE (waitForTheSet (2));
    // The hook was in place during this import, so a needless question would have been counted.
    EXPECT_EQ (questions, 0);
    EXPECT_EQ (choosersShown, 1);

    // The header audition plays the focused sample on an output the test controls.
    ASSERT_TRUE (openFakeOutput());
    auto& engine = editor->playbackEngine;
    // The second sample, so that the check on card 1 shows the header following the focus and not
    // simply playing the first.
    editor->focusSample (1);
    ASSERT_TRUE (editor->playFullButton.isEnabled());
    editor->playFullButton.triggerClick();
    pump (50);
    EXPECT_TRUE (engine.source.playing.load());
    EXPECT_EQ (engine.source.mode.load(), (int) PlaybackMode::Full);
    auto* playingCard = editor->sampleCardAt (1);
    ASSERT_NE (playingCard, nullptr);
    EXPECT_TRUE (playingCard->playing);
    screenshot ("12-header-audition");
    // Another mode takes over the running audition without a stop in between.
    editor->loopPreviewButton.triggerClick();
    pump (50);
    EXPECT_EQ (engine.source.mode.load(), (int) PlaybackMode::Transition);
    // The same button again stops it, as on the cards.
    editor->loopPreviewButton.triggerClick();
    pump (50);
    EXPECT_FALSE (playingCard->playing);

    // New Upload in the header asks first: Cancel keeps everything.
    pointer.click (editor->importButton);
    EXPECT_EQ (questions, 1);
    EXPECT_EQ (editor->samples.size(), 2u);
    // After Cancel the chooser must not open at all, so the count stays at the one import so far.
    EXPECT_EQ (choosersShown, 1);

    // Don't Save: a fresh session, then the chooser for the new files.
    answer = UnsavedChangesChoice::dontSave;
    importThroughTheDialog (editor->importButton, { writeNote (audioFolder, "Bell C5.wav", 523.25) },
                            { &ImportModeDialogComponent::findNewLoopButton, &ImportModeDialogComponent::helixButton });
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (choosersShown, 2);
    // One sample and not three: the earlier two went with the old session.
    ASSERT_TRUE (waitForTheSet (1));
    EXPECT_EQ (editor->samples[0].fileName, "Bell C5.wav");
    screenshot ("13-fresh-upload");
}

TEST_F (ClickThrough, AbletonFolderExportGoesThroughItsOptionsDialog)
{
    importThroughTheDialog (editor->importButton,
                            { writeNote (audioFolder, "Keys C4.wav", 261.63), writeNote (audioFolder, "Keys G4.wav", 392.0) },
                            { &ImportModeDialogComponent::oneShotButton });
    ASSERT_TRUE (waitForTheSet (2));

    // Keeps each save request with its title and callback, so the test can look at the state first
    // and answer when it is ready.
    std::vector<std::pair<juce::String, std::function<void (const juce::File&)>>> saveDialogs;
    editor->launchFileChooser = [&] (const juce::String& title, const juce::File&, int,
                                     std::function<void (const juce::File&)> onChosen)
    { saveDialogs.emplace_back (title, std::move (onChosen)); };
    // Notifies synchronously, so the change of target has been handled before the export button is
    // clicked.
    editor->exportTargetBox.setSelectedId (ExportTargetIds::ableton, juce::sendNotificationSync);

    pointer.click (editor->folderButton);
    AbletonExportDialogComponent* dialog = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
    {
        dialog = editor_test::openDialogContent<AbletonExportDialogComponent>();
        return dialog != nullptr;
    }, 5000));
    // The options come first: no save location is asked for until Continue is pressed.
    EXPECT_TRUE (saveDialogs.empty());
    // A fresh settings folder: folder delivery into the default sample folder.
    const auto sampleFolder = defaultAbletonSampleFolder();
    EXPECT_TRUE (dialog->folderButton.getToggleState());
    EXPECT_EQ (dialog->folderField.getText(), sampleFolder.getFullPathName());
    pump (300);
    auto* dialogWindow = dialog->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (dialogWindow, nullptr);
    ASSERT_TRUE (saveTestArtefact (captureWindowImage (*dialogWindow), "click-through-10-ableton-dialog"));

    pointer.click (dialog->continueButton);
    ASSERT_TRUE (pumpUntil ([&] { return ! saveDialogs.empty(); }, 5000));
    EXPECT_EQ (saveDialogs[0].first, "Export Ableton Sampler Preset");
    // Nothing in the test creates the Presets folder, so the export has to make it.
    const auto adv = audioFolder.getChildFile ("Presets/Keys.adv");
    saveDialogs[0].second (adv);
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->isExportRunning(); }));
    screenshot ("11-ableton-exported");

    ASSERT_TRUE (adv.existsAsFile()) << editor->statusLabel.getText();
    // The search is not recursive: one file for each of the two notes, lying directly in the
    // folder.
    EXPECT_EQ (sampleFolder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 2);
    const auto path = adv.getFullPathName().quoted ('\'');
    // The preset is gzip-compressed XML. A pipeline returns the exit status of its last command,
    // here xmllint, so damage to the compressed data gets a check of its own. Error output is
    // merged in to appear in the failure text.
    for (const auto& check : { "gzip -t " + path, "zcat " + path + " | xmllint --noout -" })
    {
        juce::ChildProcess shell;
        ASSERT_TRUE (testing_support::startProgram (shell, juce::StringArray { "sh", "-c", check + " 2>&1" }));
        // Read to the end before waiting, because a program whose output pipe is full would block
        // and not finish.
        const auto output = shell.readAllProcessOutput();
        EXPECT_TRUE (shell.waitForProcessToFinish (30000));
        EXPECT_EQ (shell.getExitCode(), 0u) << check << "\n" << output;
    }

    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_TRUE (settings->containsKey ("abletonExportAsZip"));
    // The default passed is true, so a missing key could not pass for the stored choice of folder
    // delivery.
    EXPECT_FALSE (settings->getBoolValue ("abletonExportAsZip", true));
    EXPECT_EQ (settings->getValue ("abletonExportSampleDir"), sampleFolder.getFullPathName());
}

TEST_F (ClickThrough, LivePlayThroughTheScreenKeyboardAfterAnImport)
{
    importThroughTheDialog (editor->importButton,
                            { writeNote (audioFolder, "Keys C3.wav", 130.81), writeNote (audioFolder, "Keys C4.wav", 261.63) },
                            { &ImportModeDialogComponent::findNewLoopButton, &ImportModeDialogComponent::xrayButton });
    ASSERT_TRUE (waitForTheSet (2));

    ASSERT_TRUE (openFakeOutput());
    auto& engine = editor->playbackEngine;

    // Lists the voices of keys held down. A released voice may still be fading out, so it is left
    // out. The lock is needed because rendering works on the same voices.
    const auto soundingNotes = [&]
    {
        std::vector<std::pair<int, int>> notes; // note, sample
        std::lock_guard<std::mutex> lock (engine.source.mutex);
        for (const auto& v : engine.source.voices)
            if (v.active && ! v.releasing)
                notes.push_back ({ v.note, v.sampleIndex });
        return notes;
    };

    // The floating keyboard button opens the call-out, which turns live play on.
    ASSERT_TRUE (editor->keyboardFabButton.isShowing());
    pointer.click (editor->keyboardFabButton);
    ASSERT_TRUE (pumpUntil ([&] { return editor->screenKeyboardFlyout() != nullptr; }, 5000));
    auto* flyout = editor->screenKeyboardFlyout();
    pump (200);
    EXPECT_TRUE (editor->livePlayEnabled.load());

    // A key near C3 (60 in file names) plays that sample while held.
    auto& keys = flyout->keyboard;
    // Finds a key by asking the keyboard's own hit test along a row 8 pixels above its lower edge,
    // then takes the middle: a key found from x 100 to 119 gives 109. A note absent from that row
    // gives x -1, so it must not be asked for.
    const auto keyAt = [&keys] (int note)
    {
        const int y = keys.getHeight() - 8;
        int first = -1, last = -1;
        for (int x = 0; x < keys.getWidth(); ++x)
            if (AutosamplerKeyboardComponent::noteAtPosition (keys.getWidth(), keys.getHeight(), x, y) == note)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        return juce::Point<int> ((first + last) / 2, y);
    };
    // Stays -1 when no sample has this root note, which the ASSERT below catches before the index
    // is used.
    int nearest = -1;
    for (int i = 0; i < (int) editor->samples.size(); ++i)
        if (editor->samples[(size_t) i].rootNote == 60)
            nearest = i;
    ASSERT_GE (nearest, 0);
    pointer.press (keys, keyAt (62));
    pump (20);
    // Exactly one voice. Note 62 is 2 semitones from the sample at 60 and 10 from the one an
    // octave higher.
    EXPECT_EQ (soundingNotes(), (std::vector<std::pair<int, int>> { { 62, nearest } }));
    screenshot ("12-live-play-key-held");
    pointer.release (keys, keyAt (62));
    pump (20);
    EXPECT_TRUE (soundingNotes().empty());

    // Closing the call-out from its own button leaves nothing sounding.
    pointer.press (keys, keyAt (48));
    pump (20);
    // If nothing sounded here, the silence after closing would prove nothing.
    EXPECT_FALSE (soundingNotes().empty());
    pointer.click (flyout->closeButton);
    // Read straight after the click, while the call-out's record may go a little later and is
    // waited for.
    EXPECT_TRUE (soundingNotes().empty());
    EXPECT_TRUE (pumpUntil ([&] { return editor->screenKeyboardCallOutRecords.empty(); }, 5000));
}

TEST_F (ClickThrough, ProfileSavedFromTheMenuBringsTheWayOfWorkingBack)
{
    std::vector<juce::String> titles;
    juce::File pick;
    editor->launchFileChooser = [&] (const juce::String& title, const juce::File&, int,
                                     std::function<void (const juce::File&)> onChosen)
    {
        titles.push_back (title);
        // The file is copied when the chooser opens, so pick has to be set before the menu command
        // is sent.
        juce::MessageManager::callAsync ([onChosen, pick] { onChosen (pick); });
    };
    const auto profileMenu = BrindlexMenuBar::getMenuBarNames().indexOf ("Profile");
    ASSERT_GE (profileMenu, 0);

    // After a first import: Expert mode, saved as a profile under a name without the suffix.
    importThroughTheDialog (editor->importButton, { writeNote (audioFolder, "Pad C3.wav", 130.81) },
                            { &ImportModeDialogComponent::findNewLoopButton, &ImportModeDialogComponent::xrayButton });
    ASSERT_TRUE (waitForTheSet (1));
    pointer.click (editor->expertModeButton);
    ASSERT_TRUE (editor->expertMode);
    pick = audioFolder.getChildFile ("my.txt");
    // Goes through the menu model, as choosing the entry would. The command id alone decides what
    // happens; the menu index is ignored there.
    menus.menuItemSelected (MenuCommandIds::saveProfile, profileMenu);
    // Waits for the beginning of the text only, so that a wrong file name shows up in the
    // comparison below and not as a timeout.
    ASSERT_TRUE (pumpUntil ([&] { return editor->statusLabel.getText().startsWith ("Profile saved"); }, 5000));
    EXPECT_EQ (editor->statusLabel.getText(), "Profile saved: my.profile");
    const auto written = audioFolder.getChildFile ("my.profile");
    ASSERT_TRUE (written.existsAsFile());
    // The suffix is replaced, not added, and no file is left under the name that was typed.
    EXPECT_FALSE (audioFolder.getChildFile ("my.txt").exists());
    // With -e, jq exits with 0 only if the last result is neither null nor false, so this checks
    // both that the file is valid JSON and that formatVersion is present.
    EXPECT_EQ (testing_support::runChild ({ "/usr/bin/jq", "-e", ".formatVersion", written.getFullPathName().toStdString() }).end.exitStatus, 0);

    // Back to Easy with a click, then the profile brings Expert back.
    pointer.click (editor->easyModeButton);
    // Makes sure Expert is really off, so that the check after loading shows the profile's effect
    // and not a leftover.
    ASSERT_FALSE (editor->expertMode);
    pick = written;
    menus.menuItemSelected (MenuCommandIds::loadProfile, profileMenu);
    ASSERT_TRUE (pumpUntil ([&] { return editor->statusLabel.getText().startsWith ("Profile loaded"); }, 5000));
    EXPECT_EQ (editor->statusLabel.getText(), "Profile loaded: my.profile");
    EXPECT_TRUE (editor->expertMode);
    // One chooser for each command, in this order.
    EXPECT_EQ (titles, (std::vector<juce::String> { "Save Profile", "Load Profile" }));
    screenshot ("13-profile-loaded");
}
