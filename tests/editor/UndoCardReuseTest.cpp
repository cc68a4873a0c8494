// Undo and redo show the restored samples on the cards already there instead
// of building new ones: such a card must look and behave exactly as a card
// built for the restored sample would, down to its last colour and switch.
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardLookAndFeels.h"
#include "model/SampleNaming.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
using editor_test::pumpUntil;

std::vector<SampleModel> noteSetInUndoCardReuse (int count)
{
    std::vector<SampleModel> set;
    for (int i = 0; i < count; ++i)
    {
        auto s = editor_test::loopedNote (48 + 5 * (i % 8));
        s.fileName = "n" + juce::String (i) + ".wav";
        s.crossfadeSamples = 400;
        s.crossfadeCurve = "equal";
        s.hasExistingLoop = i % 4 != 3;
        set.push_back (std::move (s));
    }
    return set;
}

struct UndoCardReuseEditor
{
    std::unique_ptr<MainComponent> editor = std::make_unique<MainComponent>();

    explicit UndoCardReuseEditor (int count)
    {
        editor->expertMode = true;
        editor->setSize (1400, 900);
        editor->samples = noteSetInUndoCardReuse (count);
        editor->rebuildSampleCards();
        finishBuild();
        editor->focusSample (0);
    }

    void finishBuild() const
    {
        while (editor->buildNextSampleCardSlice())
        {
        }
    }

    SampleCardComponent& card (int index) const { return *editor->sampleCardAt (index); }

    // Marks the cards there now; a card built later has no mark (its address
    // may well be one a destroyed card had).
    void markCards() const
    {
        for (size_t i = 0; i < editor->cards.size(); ++i)
            editor->cards[i]->setComponentID ("card " + juce::String ((int) i));
    }

    // The marks of the cards, in order ("" for a card built since).
    juce::StringArray marks() const
    {
        juce::StringArray ids;
        for (auto& c : editor->cards)
            ids.add (c->getComponentID());
        return ids;
    }
};

// Everything a control shows or holds: kind, visibility, bounds, alpha,
// enablement, every colour given to it (sorted, as the order they were first
// given in differs), texts, switches, ranges, values and tooltips.
juce::String describeInUndoCardReuse (juce::Component& c)
{
    juce::String d;
    d << typeid (c).name() << (c.isVisible() ? " shown " : " hidden ") << c.getBounds().toString() << " alpha "
      << c.getAlpha() << (c.isEnabled() ? " enabled" : " disabled");
    juce::StringArray properties;
    const auto& set = c.getProperties();
    for (int i = 0; i < set.size(); ++i)
        properties.add (set.getName (i).toString() + "=" + set.getValueAt (i).toString());
    properties.sort (false);
    d << " {" << properties.joinIntoString (",") << "}";
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        d << " text '" << label->getText() << "' " << label->getFont().toString();
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        d << " button '" << button->getButtonText() << (button->getToggleState() ? "' on" : "' off");
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        d << " slider " << slider->getMinimum() << ".." << slider->getMaximum() << " = " << slider->getValue();
    if (auto* root = dynamic_cast<RootNoteField*> (&c))
        d << " root '" << root->getText() << "' " << root->getFont().toString() << (root->hasEditor() ? " editing" : "");
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
        d << " tip '" << tip->getTooltip() << "'";
    return d;
}

juce::StringArray cardState (SampleCardComponent& card)
{
    juce::StringArray lines;
    lines.add (describeInUndoCardReuse (card));
    lines.add (juce::String ("playing ") + (card.playing ? "yes" : "no") + " mode " + juce::String (card.playbackMode)
               + " preview due " + (card.previewRebuildPending ? "yes" : "no") + " update pending "
               + (card.isUpdatePending() ? "yes" : "no") + " timer " + (card.isTimerRunning() ? "yes" : "no")
               + " score " + juce::String (card.seamlessMatchScore) + " trim panel "
               + (card.trimPanelVisible ? "yes" : "no") + " wavetable " + (card.wavetableMode ? "yes" : "no")
               + " expert " + (card.expertMode ? "yes" : "no") + " helix " + (card.helixModeActive ? "yes" : "no")
               + " text scale " + juce::String (card.textScale) + " highlight "
               + (card.liveNoteHighlight ? "yes" : "no") + " flash " + juce::String (card.focusFlashTicks)
               + " gesture " + (card.editGestureActive ? "yes" : "no"));
    lines.add ("waveform zoom " + juce::String (card.waveform.zoom) + " move both "
               + (card.waveform.moveWholeLoop ? "yes" : "no") + " playhead "
               + (card.waveform.playheadVisible ? "yes" : "no") + " wavetable "
               + (card.waveform.wavetableMode ? "yes" : "no"));
    for (auto* child : card.getChildren())
        lines.add (describeInUndoCardReuse (*child));
    return lines;
}

// The two editors' cards show the same: same state, same pixels, each card
// on the sample at its index.
void expectSameCards (UndoCardReuseEditor& kept, UndoCardReuseEditor& built, const char* after)
{
    SCOPED_TRACE (after);
    ASSERT_EQ (kept.editor->cards.size(), kept.editor->samples.size());
    ASSERT_EQ (kept.editor->cards.size(), built.editor->cards.size());
    for (int i = 0; i < (int) kept.editor->cards.size(); ++i)
    {
        auto& a = kept.card (i);
        auto& b = built.card (i);
        EXPECT_EQ (a.sample, &kept.editor->samples[(size_t) i]) << "card " << i;
        EXPECT_EQ (a.waveform.getSample(), a.sample) << "card " << i;

        const auto stateA = cardState (a), stateB = cardState (b);
        ASSERT_EQ (stateA.size(), stateB.size()) << "card " << i;
        for (int line = 0; line < stateA.size(); ++line)
            EXPECT_EQ (stateA[line], stateB[line]) << "card " << i << ", line " << line;

        const auto pixelsA = a.createComponentSnapshot (a.getLocalBounds());
        const auto pixelsB = b.createComponentSnapshot (b.getLocalBounds());
        int differing = 0;
        for (int y = 0; y < pixelsA.getHeight(); ++y)
            for (int x = 0; x < pixelsA.getWidth(); ++x)
                differing += pixelsA.getPixelAt (x, y) != pixelsB.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "card " << i;
        if (differing != 0)
        {
            editor_test::saveTestArtefact (pixelsA, "reused-card-" + juce::String (i) + "-" + after);
            editor_test::saveTestArtefact (pixelsB, "new-card-" + juce::String (i) + "-" + after);
        }
    }
}

// Changes to the samples, each shown on its card as the editor shows it, and
// to what is the cards' own (zoom, Move Both, Batch, audition, highlight).
void editEverything (UndoCardReuseEditor& e)
{
    auto& editor = *e.editor;
    editor.pushUndoSnapshot();

    auto& first = e.card (0);
    first.rootEditor.setText ("F#4");
    first.commitRootNoteText();
    first.sample->loopStart += 1300;
    first.sample->loopEnd -= 900;
    first.rebuildLoopPreview();
    first.refreshFromModel();
    first.zoomSlider.setValue (6.0, juce::sendNotificationSync);
    first.moveBothToggle.setToggleState (true, juce::dontSendNotification);
    first.moveBothToggle.onClick();

    auto& second = e.card (1);
    second.sample->oneShot = true;
    second.refreshFromModel();
    second.exportToggle.setToggleState (false, juce::dontSendNotification);
    second.exportToggle.onClick();
    second.liveNoteHighlight = true;
    second.focusFlashTicks = 12;

    auto& third = e.card (2);
    third.curveButtons[2].onClick();
    third.snapshotSlotButtons[1].onClick();
    third.lockButton->setToggleState (true, juce::dontSendNotification);
    third.lockButton->onClick();
    third.startTrimSlider.setValue (700.0, juce::sendNotificationSync);
    third.startBatchAllButton.setToggleState (true, juce::dontSendNotification);
    third.startBatchAllButton.onClick();
    third.setPlaybackState (3, true);

    auto& fourth = e.card (3);
    fourth.sample->hasExistingLoop = true;
    fourth.sample->loopStart = 2000;
    fourth.sample->loopEnd = 9000;
    fourth.sample->rootNote = -1;
    fourth.rebuildLoopPreview();
    fourth.refreshFromModel();
}
} // namespace

// The same edits in two editors; before each undo and redo, one of them drops
// its cards, so that it builds every card anew as the editor always did.
TEST (UndoCardReuse, ReusedCardsShowTheRestoredSamplesAsNewCardsWould)
{
    UndoCardReuseEditor kept (4), built (4);
    editEverything (kept);
    editEverything (built);
    kept.markCards();
    const auto before = kept.marks();
    const auto rootAfterEdit = kept.card (0).rootEditor.getText();
    const auto infoAfterEdit = kept.card (0).infoLabel.getText();

    kept.editor->undo();
    built.editor->cards.clear();
    built.editor->undo();
    EXPECT_EQ (kept.marks(), before) << "every card was at rest, so every card stays";
    expectSameCards (kept, built, "undo");
    // What the edits changed shows its restored value.
    EXPECT_EQ (kept.card (0).rootEditor.getText(), midiNoteToName (48, true));
    EXPECT_NE (kept.card (0).infoLabel.getText(), infoAfterEdit);
    EXPECT_TRUE (kept.card (0).infoLabel.getText().contains ("Loopstart 6000 "));
    EXPECT_TRUE (kept.card (1).playLoopButton.isVisible());
    EXPECT_TRUE (kept.card (1).exportToggle.getToggleState());
    EXPECT_FALSE (kept.card (2).lockButton->getToggleState());

    kept.editor->redo();
    built.editor->cards.clear();
    built.editor->redo();
    EXPECT_EQ (kept.marks(), before);
    expectSameCards (kept, built, "redo");
    EXPECT_EQ (kept.card (0).rootEditor.getText(), rootAfterEdit);
    EXPECT_EQ (kept.card (0).infoLabel.getText(), infoAfterEdit);
    EXPECT_TRUE (kept.card (2).lockButton->getToggleState());

    // The previews due then render once the undos are over, on the kept cards too.
    for (auto* e : { &kept, &built })
        for (auto& card : e->editor->cards)
            if (auto* sampleCard = dynamic_cast<SampleCardComponent*> (card.get()))
                sampleCard->handleUpdateNowIfNeeded();
    expectSameCards (kept, built, "previews rendered");
}

// A card the user is working in (keyboard focus, its own root-note editor, a
// held mouse button) is never handed another sample: it and the cards after
// it are built anew; the set growing or shrinking gets a card per sample.
TEST (UndoCardReuse, CardsInUseAreBuiltAnewAndTheSetMayChangeSize)
{
    UndoCardReuseEditor e (4);
    auto& editor = *e.editor;
    editor.pushUndoSnapshot();
    e.card (1).rootEditor.getEditor(); // clicked into, as a first click does
    e.markCards();

    editor.undo();
    EXPECT_EQ (e.marks(), juce::StringArray ({ "card 0", "", "", "" }));
    EXPECT_FALSE (e.card (1).rootEditor.hasEditor());

    struct Change
    {
        const char* name;
        int count;
    };
    for (const auto& change : { Change { "fewer samples", 2 }, Change { "more samples", 7 } })
    {
        SCOPED_TRACE (change.name);
        const auto previous = editor.samples.size();
        editor.pushUndoSnapshot();
        editor.samples = noteSetInUndoCardReuse (change.count);
        editor.rebuildSampleCards();
        e.finishBuild();
        editor.undo();
        e.finishBuild();
        ASSERT_EQ (editor.cards.size(), previous);
        editor.redo();
        e.finishBuild();
        ASSERT_EQ (editor.cards.size(), (size_t) change.count);
        for (int i = 0; i < change.count; ++i)
        {
            EXPECT_EQ (e.card (i).sample, &editor.samples[(size_t) i]) << "card " << i;
            EXPECT_TRUE (e.card (i).isVisible()) << "card " << i;
        }
    }
}

// Past the first slice, kept cards wait hidden (pointing at nothing valid)
// until their slice shows their sample; a theme switched meanwhile reaches
// them too, and a new undo or redo before the slices ran loses no card.
TEST (UndoCardReuse, KeptCardsBeyondTheFirstSliceWaitHidden)
{
    UndoCardReuseEditor e (60);
    auto& editor = *e.editor;
    editor.pushUndoSnapshot();
    editor.samples[40].rootNote = 70;
    editor.pushUndoSnapshot();
    editor.samples[40].rootNote = 71;
    e.markCards();

    const auto expectOneCardPerSample = [&e, &editor] (int root, bool dark)
    {
        ASSERT_TRUE (pumpUntil ([&editor] { return ! editor.sampleCardsBuilding(); }));
        ASSERT_EQ (editor.cards.size(), 60u);
        for (int i = 0; i < 60; ++i)
        {
            EXPECT_EQ (e.card (i).sample, &editor.samples[(size_t) i]) << "card " << i;
            EXPECT_TRUE (e.card (i).isVisible()) << "card " << i;
            EXPECT_EQ (e.card (i).crossfadeSlider.findColour (juce::Slider::backgroundColourId),
                       dark ? themeEntry (6) : juce::Colour (0xffd6d5d1))
                << "card " << i;
        }
        EXPECT_EQ (editor.samples[40].rootNote, root);
        EXPECT_EQ (e.card (40).rootEditor.getText(), midiNoteToName (root, true));
    };

    editor.undo();
    ASSERT_TRUE (editor.sampleCardsBuilding());
    ASSERT_LT (editor.cards.size(), editor.samples.size());
    int shown = 0;
    for (auto* child : editor.cardsContainer.getChildren())
        shown += dynamic_cast<SampleCardComponent*> (child) != nullptr && child->isVisible() ? 1 : 0;
    EXPECT_EQ (shown, (int) editor.cards.size());
    editor.onThemeToggle (true);
    expectOneCardPerSample (70, true);
    EXPECT_EQ (e.marks()[59], "card 59");

    editor.onThemeToggle (false);
    editor.undo();
    editor.redo(); // before the slices ran
    expectOneCardPerSample (70, false);
    EXPECT_EQ (e.marks()[0], "card 0");
}
