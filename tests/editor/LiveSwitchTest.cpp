// What a new user switches while cards are shown: the theme, One Shot and
// back to Loop, a click into a card's Root box and out again, and the undo
// buttons' tips. Each switch must leave the cards as a fresh start in the new
// state would show them.
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::pump;

// Three cards that differ in state: a loop with a crossfade, a Helix sample and a silent one. A
// switch that refreshes one kind of card but not another then shows up.
std::vector<SampleModel> cardSet()
{
    auto pad = editor_test::loopedNote (45, 48000);
    pad.fileName = "Pad A2.wav";
    pad.audioFile = juce::File ("/notes/Pad A2.wav");
    pad.crossfadeSamples = 2400;
    auto helix = editor_test::loopedNote (48, 48000);
    helix.fileName = "Pad C3.wav";
    helix.helixMode = true;
    auto bare = editor_test::silentSample ("Hit D3.wav", 50);
    return { pad, helix, bare };
}

// Every colour a component and its children were given, by path and colour id.
void collectColours (const juce::Component& c, const juce::String& path, std::map<juce::String, juce::var>& out)
{
    // JUCE keeps a colour set with setColour among the component's properties, under this prefix
    // and the colour id. Colours that come from the look-and-feel are not there and so are not
    // collected.
    const auto& properties = c.getProperties();
    for (int i = 0; i < properties.size(); ++i)
        if (properties.getName (i).toString().startsWith ("jcclr_"))
            out[path + "/" + properties.getName (i).toString()] = properties.getValueAt (i);
    for (int i = 0; i < c.getNumChildComponents(); ++i)
    {
        auto* child = c.getChildComponent (i);
        juce::String name = child->getName();
        if (auto* b = dynamic_cast<const juce::Button*> (child))
            name << " \"" << b->getButtonText() << "\"";
        // The child's index keeps siblings with equal names apart: an unnamed button "Loop" as
        // child 3 of the first card becomes card 0/3 "Loop". Since the text is part of the key, a
        // button whose text changed is reported as unset.
        collectColours (*child, path + "/" + juce::String (i) + name, out);
    }
}

std::map<juce::String, juce::var> cardColours (MainComponent& editor)
{
    std::map<juce::String, juce::var> colours;
    for (int i = 0; i < (int) editor.samples.size(); ++i)
        if (auto* card = editor.sampleCardAt (i))
            collectColours (*card, "card " + juce::String (i), colours);
    return colours;
}

// Walks the fresh card's colours and writes one line for each that the shown card lacks or has
// differently. An empty result means that each of them matched.
juce::String differences (const std::map<juce::String, juce::var>& shown, const std::map<juce::String, juce::var>& fresh)
{
    juce::StringArray lines;
    for (const auto& [key, value] : fresh)
    {
        const auto found = shown.find (key);
        if (found == shown.end())
            lines.add (key + ": unset, a fresh card has " + juce::Colour ((juce::uint32) (int) value).toDisplayString (true));
        else if ((int) found->second != (int) value)
            lines.add (key + ": " + juce::Colour ((juce::uint32) (int) found->second).toDisplayString (true)
                       + ", a fresh card has " + juce::Colour ((juce::uint32) (int) value).toDisplayString (true));
    }
    return lines.joinIntoString ("\n");
}

class LiveSwitch : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The theme flag is global and outlives the editor, so a test that ended dark would hand
        // its theme to the next one.
        darkThemeEnabled = false;
        appProperties().closeFiles();
    }

    // The theme is set before the editor is constructed, so the whole editor is built in it. That
    // is what makes the result usable as the fresh start to compare with.
    static std::unique_ptr<MainComponent> editorWithCards (bool dark, bool moveBothOn)
    {
        darkThemeEnabled = dark;
        auto editor = std::make_unique<MainComponent>();
        editor->setSize (1600, 1000);
        editor->samples = cardSet();
        editor->rebuildSampleCards();
        editor->resized();
        // triggerClick only posts the click. The pump below has to deliver it before the editor is
        // returned.
        if (moveBothOn)
            editor->sampleCardAt (0)->moveBothToggle.triggerClick();
        pump (30);
        return editor;
    }
};
} // namespace

TEST_F (LiveSwitch, CardsTakeTheNewThemeAsAFreshStartWouldShowThem)
{
    for (const bool startDark : { false, true })
        for (const bool moveBothOn : { false, true })
        {
            SCOPED_TRACE (juce::String (startDark ? "dark to light" : "light to dark") + (moveBothOn ? ", Move Both on" : ""));
            auto switched = editorWithCards (startDark, moveBothOn);
            // Calls the button's handler directly with the wanted state, true for dark.
            switched->themeToggleButton.onToggle (! startDark);
            pump (30);
            ASSERT_EQ (darkThemeEnabled, ! startDark);
            const auto shown = cardColours (*switched);

            auto fresh = editorWithCards (! startDark, moveBothOn);
            const auto expected = cardColours (*fresh);
            // Two empty maps would compare as equal, so the comparison counts only if colours were
            // collected.
            ASSERT_FALSE (expected.empty());
            EXPECT_EQ (differences (shown, expected), "");
        }
}

TEST_F (LiveSwitch, ZoomComesBackWhenTheSetReturnsToLoop)
{
    auto editor = editorWithCards (false, false);
    editor->expertModeButton.triggerClick();
    pump (30);

    const auto zoomShown = [&] (int i)
    {
        auto* card = editor->sampleCardAt (i);
        // The bounds are checked too, because a slider marked visible but never laid out would
        // still not be seen.
        return card->zoomSlider.isVisible() && card->zoomLabel.isVisible() && ! card->zoomSlider.getBounds().isEmpty();
    };
    // The zoom must be there first, or its absence in One Shot would prove nothing.
    ASSERT_TRUE (zoomShown (0));

    editor->oneShotModeButton.triggerClick();
    pump (30);
    ASSERT_TRUE (editor->samples[0].oneShot);
    EXPECT_FALSE (zoomShown (0));

    editor->loopModeButton.triggerClick();
    pump (30);
    // Checks the whole set, since the mode buttons switch each sample and not just the focused
    // one.
    for (int i = 0; i < (int) editor->samples.size(); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_FALSE (editor->samples[(size_t) i].oneShot);
        EXPECT_TRUE (zoomShown (i));
    }
}

TEST_F (LiveSwitch, RootBoxLeftWithoutAnEditChangesNothing)
{
    auto editor = editorWithCards (false, false);
    auto& card = *editor->sampleCardAt (0);
    ASSERT_EQ (card.exportNameLabel.getText(), "Pad A2.wav");
    const auto shownRoot = card.rootEditor.getText();

    struct Case
    {
        const char* what;
        juce::String typed; // empty: nothing typed
        int root;
        juce::String title;
    };
    // The cases run in order on one card, so the second starts from what the first left. Typing
    // "d3" gives root 62, which puts C3 at 60 in this box, and the typed text joins the title
    // before the extension.
    const Case cases[] = {
        { "click in and out", {}, 45, "Pad A2.wav" },
        { "click in and out again", {}, 45, "Pad A2.wav" },
        { "a new note typed", "d3", 62, "Pad A2 d3.wav" },
    };
    int changes = 0;
    card.onRootNoteChanged = [&] (SampleCardComponent&) { ++changes; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The click builds the box's editor; leaving it is its focus loss.
        auto& box = card.rootEditor.getEditor();
        // Passing true sends the text change notification, as typing would.
        if (c.typed.isNotEmpty())
            box.setText (c.typed, true);
        ASSERT_TRUE (box.onFocusLost != nullptr);
        // The handler is called directly, so the test does not depend on the window system giving
        // or taking focus.
        box.onFocusLost();
        EXPECT_EQ (editor->samples[0].rootNote, c.root);
        EXPECT_EQ (card.exportNameLabel.getText(), c.title);
        if (c.typed.isEmpty())
        {
            EXPECT_EQ (card.rootEditor.getText(), shownRoot);
            EXPECT_EQ (changes, 0);
        }
    }
    // The two visits without an edit reported nothing and the typed note reported exactly once.
    EXPECT_EQ (changes, 1);
}

TEST_F (LiveSwitch, UndoTipsNameTheShortcutsOfThisSystem)
{
    MainComponent editor;
    for (auto* button : { (juce::Button*) &editor.undoButton, (juce::Button*) &editor.redoButton })
    {
        const auto tip = button->getTooltip();
        SCOPED_TRACE (tip);
#if JUCE_MAC
        // The tips depend on the platform at build time, so each build can check its own wording
        // only.
        EXPECT_TRUE (tip.contains ("Cmd+"));
#else
        EXPECT_TRUE (tip.contains ("Ctrl+"));
        EXPECT_FALSE (tip.contains ("Cmd"));
        EXPECT_FALSE (tip.contains ("macOS"));
        EXPECT_FALSE (tip.contains ("Windows"));
#endif
    }
}
