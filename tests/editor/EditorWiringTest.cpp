// What the editor hands every card and its window when the mode, the Release
// tail switch, the theme or the text scale change, and what undo rebuilds.
#include "editor/BrindlexMenuBar.h"
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::loopedNote;

// Takes the editor as a parameter instead of reading the fixture, because some tests move the
// editor out of the fixture into a window. The list is built anew on each call; fetch it again
// after the cards are rebuilt.
std::vector<SampleCardComponent*> allCardsOf (const MainComponent& editor)
{
    std::vector<SampleCardComponent*> out;
    for (size_t i = 0; i < editor.cards.size(); ++i)
        out.push_back (editor.sampleCardAt ((int) i));
    return out;
}

// The program's menus, for a window like the main one.
struct EditorWiringMenus : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return BrindlexMenuBar::getMenuBarNames(); }
    juce::PopupMenu getMenuForIndex (int index, const juce::String&) override
    {
        // The callback answers true for whatever number it is given, so these menus do not depend
        // on the state of an editor.
        return BrindlexMenuBar::getMenuForIndex (index, [] (int) { return true; });
    }
    void menuItemSelected (int, int) override {}
};

// Each test starts in the light theme with three looped notes, roots 48, 60 and 72, and the first
// one focused. A test that releases the editor into a window leaves this pointer null, and must
// not use allCards() or editor afterwards.
class EditorWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme flag is global and outlives each editor, so it is set before the constructor
        // runs and again in TearDown.
        darkThemeEnabled = false;
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        editor->samples = { loopedNote (48), loopedNote (60), loopedNote (72) };
        // The samples are assigned straight into the vector, so the cards have to be built by
        // hand. Focusing comes last, when sample 0 and its card exist.
        editor->rebuildSampleCards();
        editor->focusSample (0);
    }

    void TearDown() override
    {
        // The editor goes before the settings are cleaned, so nothing it might store while closing
        // can bring the keys back. After a release() this reset does nothing.
        editor.reset();
        darkThemeEnabled = false;
        if (auto* settings = appProperties().getUserSettings())
        {
            // The tests write the text scale directly and the theme through onThemeToggle; either
            // key would otherwise carry over into later tests.
            settings->removeValue (SettingsKeys::uiTextScalePct);
            settings->removeValue (SettingsKeys::uiDarkThemeEnabled);
        }
        appProperties().closeFiles();
    }

    std::vector<SampleCardComponent*> allCards() const { return allCardsOf (*editor); }

    std::unique_ptr<MainComponent> editor;
};
} // namespace

TEST_F (EditorWiring, ModeButtonsSwitchEveryCard)
{
    // triggerClick only posts a message, so the short dispatch loop is what delivers the click.
    editor->expertModeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (editor->expertMode);
    for (auto* card : allCards())
    {
        EXPECT_TRUE (card->expertMode);
        // Trims and nudges are reached through the Expert card's Trim button.
        EXPECT_TRUE (card->trimToggleButton.isVisible());
        EXPECT_EQ (card->trimToggleButton.getButtonText(), "v Trim");
    }

    // Moves the algorithm away by hand first, so that the return to Helix checked below has
    // something to return from.
    editor->selectedLoopAlgorithm = 1;
    editor->updateCrossfadeControls();
    editor->easyModeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_FALSE (editor->expertMode);
    for (auto* card : allCards())
    {
        EXPECT_FALSE (card->expertMode);
        EXPECT_FALSE (card->trimToggleButton.isVisible());
        // Easy returns to Helix, and the cards learn it.
        EXPECT_TRUE (card->helixModeActive);
    }
}

TEST_F (EditorWiring, ReleaseTailRebuildsEveryPreview)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        // The previews are emptied before each pass, so a positive sample count afterwards can
        // only come from the toggle's handler.
        for (auto& s : editor->samples)
            s.renderedLoop = SharedAudioBuffer();
        // The state is set silently and the handler called directly, so it runs once and before
        // the next line, with no dispatch loop.
        editor->releaseTailToggle.setToggleState (on, juce::dontSendNotification);
        editor->releaseTailToggle.onClick();
        for (const auto& s : editor->samples)
            EXPECT_GT (s.renderedLoop.getNumSamples(), 0);
    }
}

TEST_F (EditorWiring, ThemeReachesEveryCardAndTheWindowsMenus)
{
    EditorWiringMenus menus;
    // setContentOwned makes the window delete the editor, so the fixture has to give up its
    // pointer or the editor would be deleted twice.
    auto* raw = editor.release();
    {
        // The inner scope ends the window, and the editor with it, while the menu model still
        // exists and before TearDown closes the settings.
        juce::DocumentWindow window ("Brindlex", juce::Colours::black, juce::DocumentWindow::allButtons);
        window.setContentOwned (raw, true);
        window.setMenuBar (&menus);
        auto* bar = window.getMenuBarComponent();
        ASSERT_NE (bar, nullptr);

        // SetUp leaves the light theme on, so going dark and then light makes each pass a real
        // change.
        for (const bool dark : { true, false })
        {
            SCOPED_TRACE (dark);
            raw->onThemeToggle (dark);
            // Fetched after the toggle, so the expected colours belong to the theme just chosen.
            const auto& palette = getThemePalette();
            for (auto* card : allCardsOf (*raw))
            {
                const auto nameColour = card->exportNameLabel.findColour (juce::Label::textColourId);
                const auto buttonColour = card->findLoopButton.findColour (juce::TextButton::buttonColourId);
                const auto buttonText = card->findLoopButton.findColour (juce::TextButton::textColourOffId);
                if (dark)
                {
                    EXPECT_EQ (nameColour, juce::Colour (palette.textPrimary));
                    EXPECT_EQ (buttonColour, juce::Colour (palette.cardButtonBackground));
                    EXPECT_EQ (buttonText, juce::Colour (palette.cardButtonText));
                }
                else
                {
                    // The light name colour is compared with a fixed value. The button only has to
                    // differ from the dark background, which shows that the dark pass left nothing
                    // behind.
                    EXPECT_EQ (nameColour, juce::Colour (0xff1b1b1d));
                    EXPECT_NE (buttonColour, juce::Colour (buildDarkThemePalette().cardButtonBackground));
                }
            }

            // The bar and the menus it opens take the palette.
            auto& barLook = bar->getLookAndFeel();
            // Popup colours are read from the bar's look and feel, the bar's own background from
            // the component itself, so both places have to be updated.
            EXPECT_EQ (barLook.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (palette.popupBackground));
            EXPECT_EQ (barLook.findColour (juce::PopupMenu::textColourId), juce::Colour (palette.textPrimary));
            EXPECT_EQ (bar->findColour (juce::TextButton::buttonColourId), juce::Colour (palette.panelBackground));
        }
        window.setMenuBar (nullptr);
    }
}

TEST_F (EditorWiring, TextScaleReachesEveryCard)
{
    for (const double pct : { 125.0, 100.0 })
    {
        SCOPED_TRACE (pct);
        // The percentage goes in through the settings while the scale argument stays at 1.0, so a
        // card's text scale has to come from the stored value.
        appProperties().getUserSettings()->setValue (SettingsKeys::uiTextScalePct, pct);
        editor->applyUiScale (1.0f, false);
        // 112.5 lies halfway between the two inputs: 125 expects 1.25 and 100 expects 1.0. Both
        // are exact as floats, so a plain equality check works.
        for (auto* card : allCards())
            EXPECT_EQ (card->textScale, pct > 112.5 ? 1.25f : 1.0f);
    }
}

TEST_F (EditorWiring, UndoRefillsTheListsAndLeavesNoViewInTheOldSet)
{
    // The snapshot holds all three notes. The set is then cut to two, the focus moved and the
    // selector emptied, so the counts of three below can only come from undo.
    editor->pushUndoSnapshot();
    editor->samples.pop_back();
    editor->rebuildSampleCards();
    editor->focusSample (1);
    editor->sampleSelector.clear (juce::dontSendNotification);

    editor->undo();
    ASSERT_EQ (editor->samples.size(), 3u);
    EXPECT_EQ (editor->sampleSelector.getNumItems(), 3);
    EXPECT_EQ (editor->sampleSelector.getItemText (2), "note72.wav");
    // Selector ids are one above the sample index, because a combo box uses id 0 for no selection;
    // index 1 would be id 2.
    EXPECT_EQ (editor->sampleSelector.getSelectedId(), editor->focusedIndex + 1);
    EXPECT_EQ (editor->getNumRows(), 3);
    EXPECT_EQ (editor->sampleList.getSelectedRow(), editor->focusedIndex);
    // Compares addresses, not contents: the view must point into the restored vector, not at an
    // equal sample from the old one.
    EXPECT_EQ (editor->waveformView.getSample(), &editor->samples[(size_t) editor->focusedIndex]);
    for (auto* card : allCards())
        EXPECT_GT (card->sample->renderedLoop.getNumSamples(), 0);

    // An undo to an empty set leaves nothing pointing into it.
    editor->samples.clear();
    // An empty snapshot goes onto the stack by hand. One note is then loaded and focused, so the
    // views hold a live sample when undo removes it.
    editor->undoSnapshots.push_back ({});
    editor->samples = { loopedNote (50) };
    editor->rebuildSampleCards();
    editor->focusSample (0);
    editor->undo();
    EXPECT_TRUE (editor->samples.empty());
    EXPECT_EQ (editor->waveformView.getSample(), nullptr);
    EXPECT_EQ (editor->sampleSelector.getNumItems(), 0);
}

TEST_F (EditorWiring, ClicksAnywhereInTheWindowTakeTheFocusOffATextField)
{
    EditorWiringMenus menus;
    auto* raw = editor.release();
    // Declared after the menus, so it is destroyed first and never outlives its menu model.
    juce::DocumentWindow window ("Brindlex", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setContentOwned (raw, true);
    window.setMenuBar (&menus);
    window.setBounds (20, 20, 1400, 960);
    window.setVisible (true);
    // The header state is set through plain fields, which lay nothing out by themselves; resized()
    // then has to place the name field.
    raw->expertMode = true;
    raw->headerCollapsed = false;
    raw->expertHeaderTabIndex = 2;
    raw->resized();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    auto& field = raw->namePrefixEditor;
    ASSERT_TRUE (field.isShowing());
    field.grabKeyboardFocus();
    // The field must really hold the focus first, or the final check would pass without the click
    // doing anything.
    ASSERT_TRUE (field.hasKeyboardFocus (true));

    // A click on the window's menu bar, outside the editor, as the window receives it.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* bar = window.getMenuBarComponent();
    // The peer expects window coordinates, so the point is converted from the bar's own. Five
    // pixels from the right edge keeps it clear of the menu names at the left.
    const auto at = window.getLocalPoint (bar, juce::Point<int> (bar->getWidth() - 5, bar->getHeight() / 2)).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    // Sending the press through the peer takes the path of a real mouse event; the release follows
    // 10 ms later with no button held.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.0f, 0.0f,
                            now + 10);
    EXPECT_FALSE (field.hasKeyboardFocus (true));
    window.setMenuBar (nullptr);
}

TEST_F (EditorWiring, ThemeSwitchGivesTheHeaderLabelsTheirPaletteEntries)
{
    // Without a panel and without cards the labels are still recoloured.
    editor->installAutosamplerPanel (nullptr);
    editor->samples.clear();
    editor->rebuildSampleCards();

    struct Case
    {
        juce::Label MainComponent::*label;
        juce::uint32 light, dark;
    };
    // Fixed colours per label, not values read from the palette, so a label tied to the wrong
    // palette entry fails.
    const Case cases[] = {
        { &MainComponent::landingSubtitleLabel, 0xff5a5955, 0xffc4c4cc },
        { &MainComponent::landingDropLabel, 0xff5a5955, 0xffc4c4cc },
        { &MainComponent::landingTitleLabel, 0xff2a2926, 0xffe8e8ed },
        { &MainComponent::versionLabel, 0xff8a8985, 0xff9a9aa3 },
        { &MainComponent::exportSizeLabel, 0xff5a5955, 0xffc4c4cc },
        { &MainComponent::sampleInfoLabel, 0xff5a5955, 0xffc4c4cc },
        { &MainComponent::statusLabel, 0xff5a5955, 0xffc4c4cc },
        { &MainComponent::sampleEditorHeadingLabel, 0xff2a2926, 0xffe8e8ed },
    };
    // The third pass goes back to dark, so the labels must follow repeated switches and not just
    // the first.
    for (const bool dark : { true, false, true })
    {
        editor->onThemeToggle (dark);
        EXPECT_EQ (editor->themeToggleButton.isDark, dark);
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails too.
        EXPECT_EQ (appProperties().getUserSettings()->getBoolValue (SettingsKeys::uiDarkThemeEnabled, ! dark), dark);
        for (const auto& c : cases)
        {
            const auto& label = (*editor).*(c.label);
            EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (dark ? c.dark : c.light))
                << label.getText() << (dark ? " dark" : " light");
        }
    }
}
