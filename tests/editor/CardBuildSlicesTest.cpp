// Cards of a large set are built in slices between messages: one card per
// sample in the end, whatever interrupts the build; and a card edited on its
// own leaves the editor looking exactly as a full relayout would.
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::loopedNote;
using editor_test::pumpUntil;

// Mixes the kinds of card a real set has: each third sample from the first has no loop, and
// samples 4, 9, 14 and so on are excluded from export. Roots repeat after 40 samples, so noteSet
// (90, 30) runs from 30 to 69 and starts again at 30. The root in the file name keeps names of
// differently rooted sets apart.
std::vector<SampleModel> noteSet (int count, int firstRoot)
{
    std::vector<SampleModel> set;
    for (int i = 0; i < count; ++i)
    {
        auto s = loopedNote (firstRoot + i % 40, 6000);
        s.loopStart = 1000;
        s.loopEnd = 5000;
        s.fileName = "n" + juce::String (firstRoot) + "_" + juce::String (i) + ".wav";
        s.hasExistingLoop = i % 3 != 0;
        s.includeInExport = i % 5 != 4;
        set.push_back (std::move (s));
    }
    return set;
}

// Counts what hangs in the container, not the cards vector, so cards of a replaced set that still
// wait to be destroyed are included.
int cardChildren (const MainComponent& editor)
{
    int n = 0;
    for (auto* child : editor.cardsContainer.getChildren())
        n += dynamic_cast<SampleCardComponent*> (child) != nullptr ? 1 : 0;
    return n;
}

// One card per sample, in order, each a child of the container once, stacked
// top to bottom without overlap.
void expectOneCardPerSample (const MainComponent& editor, const std::string& context)
{
    // A failed assert leaves only this helper, not the calling test. It has to come first, because
    // the loop indexes samples by card number.
    ASSERT_EQ (editor.cards.size(), editor.samples.size()) << context;
    EXPECT_EQ (cardChildren (editor), (int) editor.samples.size()) << context;
    int lastBottom = 0;
    for (size_t i = 0; i < editor.cards.size(); ++i)
    {
        auto* card = editor.sampleCardAt ((int) i);
        ASSERT_NE (card, nullptr) << context;
        // Compares addresses: each card must point into the current samples vector at its own
        // index, so an equal-looking sample elsewhere does not pass.
        EXPECT_EQ (card->sample, &editor.samples[i]) << context << ", card " << i;
        // The comparison is strict and starts from 0, so the first card needs space above it and
        // two cards that merely touch fail as well.
        EXPECT_GT (card->getY(), lastBottom) << context << ", card " << i;
        lastBottom = card->getBottom();
    }
    EXPECT_GE (editor.cardsContainer.getHeight(), lastBottom) << context;
}

struct Editor
{
    std::unique_ptr<MainComponent> editor = std::make_unique<MainComponent>();

    Editor()
    {
        editor->expertMode = true;
        editor->setSize (1400, 900);
    }

    bool finishBuild() const
    {
        // Slices run from the message loop, so waiting has to pump messages. Callers assert the
        // result, as their later checks need the full set of cards.
        return pumpUntil ([this] { return ! editor->sampleCardsBuilding(); });
    }
};
} // namespace

TEST (CardBuildSlices, LargeSetComesInSlicesAndEndsWithOneCardPerSample)
{
    Editor e;
    auto& editor = *e.editor;
    editor.samples = noteSet (90, 30);
    int prepared = 0, built = 0;
    editor.rebuildSampleCardsInSlices ([&prepared] (SampleCardComponent&) { ++prepared; }, [&built] { ++built; });

    // The first cards are there at once; the rest wait for the message loop,
    // with the whole set's scroll range already in place.
    EXPECT_TRUE (editor.sampleCardsBuilding());
    EXPECT_GT (editor.cards.size(), 0u);
    EXPECT_LT (editor.cards.size(), editor.samples.size());
    const int fullHeight = editor.cardsContainer.getHeight();
    // A loose lower bound of 8000 pixels below the last card built so far, as if 40 of the missing
    // cards took 200 pixels each.
    EXPECT_GT (fullHeight, editor.cards.back()->getBottom() + 40 * 200);

    ASSERT_TRUE (e.finishBuild());
    expectOneCardPerSample (editor, "after the build");
    // Cards made inside the first call count too: 90 is reached only if the callback also ran for
    // those.
    EXPECT_EQ (prepared, 90);
    EXPECT_EQ (built, 1);
    // The height reserved at the start must equal the final one, or the scroll range would shift
    // while slices arrive.
    EXPECT_EQ (editor.cardsContainer.getHeight(), fullHeight);
    EXPECT_FALSE (editor.buildNextSampleCardSlice());
}

// The cards of a replaced set leave the view within the call that replaces
// them, but are destroyed later, between messages: a large set's cards take
// longer to destroy than a frame lasts.
TEST (CardBuildSlices, ReplacedSetsCardsHideAtOnceAndGoBetweenMessages)
{
    Editor e;
    auto& editor = *e.editor;
    editor.samples = noteSet (60, 30);
    editor.rebuildSampleCards();
    ASSERT_TRUE (e.finishBuild());
    // Some further message time before the count, so that late work from the first build would
    // show up here and not blur the second half.
    editor_test::pump (50);
    expectOneCardPerSample (editor, "the first set");

    editor.samples = noteSet (30, 50);
    editor.rebuildSampleCards();
    int shown = 0;
    for (auto* child : editor.cardsContainer.getChildren())
        if (dynamic_cast<SampleCardComponent*> (child) != nullptr && child->isVisible())
            ++shown;
    EXPECT_EQ (shown, (int) editor.cards.size()) << "only cards of the new set are shown";
    // Strictly more children than cards proves that old cards are still parented, so the
    // visibility count above really tested hiding.
    EXPECT_GT (cardChildren (editor), (int) editor.cards.size()) << "the old cards wait for the message loop";

    ASSERT_TRUE (e.finishBuild());
    // The end of the new build does not imply that the old cards are gone, so this waits
    // separately until exactly 30 card children remain.
    ASSERT_TRUE (pumpUntil ([&editor] { return cardChildren (editor) == (int) editor.samples.size(); }, 5000));
    expectOneCardPerSample (editor, "the second set");
}

TEST (CardBuildSlices, InterruptedBuildLeavesOneCardPerSample)
{
    // The interruption is applied while the build of 120 cards is under way; the name only labels
    // failures.
    struct Case
    {
        const char* name;
        std::function<void (MainComponent&)> interrupt;
    };
    const std::vector<Case> cases {
        { "a new set", [] (MainComponent& editor)
          {
              editor.samples = noteSet (50, 70);
              editor.rebuildSampleCards();
          } },
        { "a smaller set", [] (MainComponent& editor)
          {
              editor.samples = noteSet (3, 70);
              editor.rebuildSampleCards();
          } },
        { "undo to an earlier set", [] (MainComponent& editor)
          {
              // No rebuild is requested here, so undo itself has to stop the running build and
              // bring the cards in line with the restored samples.
              editor.undo();
          } },
        { "the set replaced, rebuilt a moment later", [] (MainComponent& editor)
          {
              editor.samples = noteSet (40, 80);
              // Messages run while samples already holds 40 entries but the build was started for
              // 120, so a queued slice meets a set that shrank under it.
              editor_test::pump (30);
              editor.rebuildSampleCards();
          } },
    };

    for (const auto& c : cases)
    {
        Editor e;
        auto& editor = *e.editor;
        editor.samples = noteSet (20, 40);
        editor.rebuildSampleCards();
        // Taken while the 20-sample set is in place, which gives the undo case something to return
        // to.
        editor.pushUndoSnapshot();
        editor.samples = noteSet (120, 50);
        bool firstFinished = false;
        editor.rebuildSampleCardsInSlices ({}, [&firstFinished] { firstFinished = true; });
        // One slice is taken by hand so that the interruption comes after more than the first
        // call's cards. The assert that follows makes sure there is still a build to interrupt.
        editor.buildNextSampleCardSlice();
        ASSERT_TRUE (editor.sampleCardsBuilding()) << c.name;

        c.interrupt (editor);
        ASSERT_TRUE (e.finishBuild()) << c.name;
        // Gives slices queued by the stopped build a chance to run; a card they added would upset
        // the count below.
        editor_test::pump (50);
        expectOneCardPerSample (editor, c.name);
        EXPECT_FALSE (firstFinished) << c.name << ": the stopped build does not report itself built";
    }
}

TEST (CardBuildSlices, EditorClosedDuringTheBuild)
{
    {
        // The inner scope destroys the editor with its build unfinished, while the message loop
        // lives on.
        Editor e;
        e.editor->samples = noteSet (150, 30);
        e.editor->rebuildSampleCards();
        e.editor->buildNextSampleCardSlice();
    }
    editor_test::pump (200); // the slices still queued find no editor
    SUCCEED();
}

// A card edited on its own (its height changing or not) moves only what it
// must: the window then looks exactly as after rebuilding every card.
TEST (CardBuildSlices, SingleCardEditLooksLikeAFullRelayout)
{
    struct Edit
    {
        const char* name;
        std::function<void (SampleCardComponent&)> apply;
    };
    const std::vector<Edit> edits {
        { "export switched off", [] (SampleCardComponent& card)
          {
              // Setting the state silently and then calling the handler runs it once and
              // synchronously, with no message pumping needed.
              card.exportToggle.setToggleState (false, juce::dontSendNotification);
              card.exportToggle.onClick();
          } },
        { "export switched on", [] (SampleCardComponent& card)
          {
              card.exportToggle.setToggleState (true, juce::dontSendNotification);
              card.exportToggle.onClick();
          } },
        { "loop start nudged", [] (SampleCardComponent& card) { card.nudgeButtons[1].onClick(); } },
    };

    for (const auto& edit : edits)
    {
        Editor e;
        auto& editor = *e.editor;
        editor.samples = noteSet (40, 40);
        editor.rebuildSampleCards();
        ASSERT_TRUE (e.finishBuild());
        // Card 1 is exported and has a loop, since 1 % 5 is not 4 and 1 % 3 is not 0, which suits
        // the other two edits. The std::string makes this a comparison of text, not of pointers.
        const int index = edit.name == std::string ("export switched on") ? 4 : 1; // sample 4 starts excluded
        editor.cardsViewport.setViewPosition (0, editor.sampleCardAt (index)->getY() - 60);

        edit.apply (*editor.sampleCardAt (index));
        // Taken without pumping messages, so the edit must have finished its layout within the
        // handler. The bounds are stored as well because the picture shows only the cards in view.
        const auto edited = editor.createComponentSnapshot (editor.getLocalBounds());
        std::vector<juce::Rectangle<int>> editedBounds;
        for (size_t i = 0; i < editor.cards.size(); ++i)
            editedBounds.push_back (editor.cards[i]->getBounds());

        const auto viewY = editor.cardsViewport.getViewPositionY();
        editor.rebuildSampleCards();
        ASSERT_TRUE (e.finishBuild());
        editor.resized();
        // Restored last, once the content has its final height, so that the two pictures cannot
        // differ merely by scroll position.
        editor.cardsViewport.setViewPosition (0, viewY);
        const auto relaid = editor.createComponentSnapshot (editor.getLocalBounds());

        for (size_t i = 0; i < editor.cards.size(); ++i)
            EXPECT_EQ (editor.cards[i]->getBounds(), editedBounds[i]) << edit.name << ", card " << i;
        int differing = 0;
        // Grows to enclose the differing pixels: (10, 20) and (14, 22) give a rectangle at 10, 20
        // of 5 by 3, which tells where to look in the saved images.
        juce::Rectangle<int> where;
        for (int y = 0; y < edited.getHeight(); ++y)
            for (int x = 0; x < edited.getWidth(); ++x)
                if (edited.getPixelAt (x, y) != relaid.getPixelAt (x, y))
                {
                    ++differing;
                    where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }
        EXPECT_EQ (differing, 0) << edit.name << " in " << where.toString();
        if (differing != 0)
        {
            editor_test::saveTestArtefact (edited, juce::String ("card-edit-") + edit.name);
            editor_test::saveTestArtefact (relaid, juce::String ("card-relayout-") + edit.name);
        }
    }
}
