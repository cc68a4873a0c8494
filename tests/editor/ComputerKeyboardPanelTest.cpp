// The computer keyboard while the autosampler panel is open: with the focus
// in the editor the notes reach the panel through its live-note entry, with
// the focus inside the panel the panel plays them itself; either way a held
// key's note ends, also when the panel closed or went meanwhile.
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <set>

using editor_test::pump;

namespace
{
struct LiveNote
{
    int note;
    float velocity;
    bool on;
    bool operator== (const LiveNote& o) const { return note == o.note && velocity == o.velocity && on == o.on; }
};

void PrintTo (const LiveNote& n, std::ostream* os)
{
    *os << (n.on ? "on " : "off ") << n.note << " @" << n.velocity;
}

struct RecordingPanel : AutosamplerPlaceholderPanel
{
    bool handleLiveNote (int note, float velocity, bool noteOn) override
    {
        notes.push_back ({ note, velocity, noteOn });
        return true;
    }
    std::vector<LiveNote> notes;
};

// The keys that are down, for the editor's and the panel's key-state checks.
struct HeldKeys
{
    KeyDownQuery query()
    {
        return [this] (int key) { return down.count (key) > 0; };
    }
    std::set<int> down;
};

constexpr float keyVelocity = 110.0f / 127.0f;
} // namespace

TEST (ComputerKeyboardPanel, WithTheFocusInTheEditorTheKeysPlayThePanelAndAReleaseAfterClosingStillGoesThere)
{
    MainComponent editor;
    editor.setSize (1400, 900);
    auto owned = std::make_unique<RecordingPanel>();
    auto& panel = *owned;
    editor.installAutosamplerPanel (std::move (owned));
    HeldKeys keys;
    editor.computerKeyboard.isKeyDown = keys.query();
    const auto press = [&] (int key, juce::ModifierKeys mods = {})
    {
        keys.down.insert (key);
        return editor.keyPressed (juce::KeyPress (key, mods, 0));
    };
    const auto release = [&] (int key)
    {
        keys.down.erase (key);
        EXPECT_FALSE (editor.keyStateChanged (false));
    };
    editor.openAutosampler();

    // Hold A, move the octave, release: the note that sounded ends.
    EXPECT_TRUE (press ('A'));
    EXPECT_TRUE (press ('A')); // auto-repeat
    EXPECT_TRUE (press ('X'));
    release ('X');
    release ('A');
    EXPECT_FALSE (press ('A', juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (panel.notes, (std::vector<LiveNote> { { 60, keyVelocity, true }, { 60, 0.0f, false } }));

    // A key held while "Back to Editor" closes the panel still ends there.
    panel.notes.clear();
    EXPECT_TRUE (press ('S'));
    editor.closeAutosampler();
    ASSERT_FALSE (editor.autosamplerOpen);
    release ('S');
    EXPECT_EQ (panel.notes, (std::vector<LiveNote> { { 74, keyVelocity, true }, { 74, 0.0f, false } }));

    // With the panel closed the keys are the editor's again.
    panel.notes.clear();
    EXPECT_TRUE (press ('D'));
    release ('D');
    EXPECT_TRUE (panel.notes.empty());
}

TEST (ComputerKeyboardPanel, ANoteThePanelPlaysEndsWhenThePanelIsLeftLosesTheFocusOrGoes)
{
    auto editor = std::make_unique<MainComponent>();
    editor->setSize (1400, 900);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    juce::StringArray log;
    // The recording preview seam: what the panel would send to its source.
    panel->computerKeyboard.noteOn = [&] (int, int note) { log.add ("on " + juce::String (note)); };
    panel->computerKeyboard.noteOff = [&] (int, int note) { log.add ("off " + juce::String (note)); };
    HeldKeys keys;
    panel->computerKeyboard.isKeyDown = keys.query();
    const auto press = [&] (int key)
    {
        keys.down.insert (key);
        return panel->keyPressed (juce::KeyPress (key));
    };
    editor->openAutosampler();
    ASSERT_TRUE (panel->isVisible());

    // The panel's own octave, apart from the editor's.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (press ('X'));
    EXPECT_EQ (panel->computerKeyboard.keyboardOctaveOffset, 4);
    EXPECT_EQ (editor->keyboardOctave, 0);
    EXPECT_TRUE (press ('P'));
    keys.down.clear();
    EXPECT_FALSE (panel->keyStateChanged (false));
    EXPECT_EQ (log.joinIntoString (", "), "on 123, off 123");
    for (int i = 0; i < 4; ++i)
        press ('Z');
    log.clear();

    // "Back to Editor" with A down: its note ends, though the key never comes up here.
    EXPECT_TRUE (press ('A'));
    panel->header.backToEditorButton.triggerClick();
    pump (30);
    ASSERT_FALSE (editor->autosamplerOpen);
    EXPECT_EQ (log.joinIntoString (", "), "on 60, off 60");
    EXPECT_TRUE (panel->computerKeyboard.heldComputerKeys.empty());

    // The focus leaving the panel (another window, the editor) does the same.
    editor->openAutosampler();
    log.clear();
    EXPECT_TRUE (press ('J'));
    ASSERT_FALSE (panel->hasKeyboardFocus (true));
    panel->focusOfChildComponentChanged (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (log.joinIntoString (", "), "on 71, off 71");

    // And the panel going with a key down: the note ends before the host and
    // the instruments shut down.
    log.clear();
    EXPECT_TRUE (press ('K'));
    panel->onShutdownStep = [&] (const char* step) { log.add (step); };
    editor.reset();
    ASSERT_GE (log.size(), 4);
    EXPECT_EQ (log[0], "on 72");
    const int off = log.indexOf ("off 72");
    EXPECT_GE (off, 0);
    EXPECT_LT (off, log.indexOf ("runtime host ended"));
    EXPECT_LT (off, log.indexOf ("instruments released"));
    pump (20);
}

// In a real window under a window manager, with the keys dispatched as the
// display delivers them: the panel sees them first while the focus is inside
// it, a text field keeps its own, and the focus leaving the panel ends them.
TEST (ComputerKeyboardPanel, InAWindowTheFocusDecidesWhoPlaysAndLeavingThePanelEndsItsNotes)
{
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running()) << "scripts/install-deps.sh installs openbox";
    MainComponent* editor = nullptr;
    auto window = editor_test::showEditorWindow (editor);
    ASSERT_TRUE (editor_test::waitUntilPlaced (*window));
    ASSERT_TRUE (editor_test::bringToFront (*window));
    editor->openAutosampler();
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isShowing());

    juce::StringArray log;
    panel->computerKeyboard.noteOn = [&] (int, int note) { log.add ("on " + juce::String (note)); };
    panel->computerKeyboard.noteOff = [&] (int, int note) { log.add ("off " + juce::String (note)); };
    HeldKeys keys;
    panel->computerKeyboard.isKeyDown = keys.query();
    editor->computerKeyboard.isKeyDown = keys.query();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto type = [&] (int key)
    {
        keys.down.insert (key);
        return peer->handleKeyPress (juce::KeyPress (key, {}, (juce::juce_wchar) key));
    };
    const auto focus = [&] (juce::Component& c)
    {
        c.grabKeyboardFocus();
        return editor_test::pumpUntil ([&] { return c.hasKeyboardFocus (false); }, 5000);
    };

    // A text field and a button inside the panel, a button outside it.
    juce::TextEditor field;
    juce::TextButton inside ("inside"), outside ("outside");
    panel->addAndMakeVisible (field);
    panel->addAndMakeVisible (inside);
    editor->addAndMakeVisible (outside);
    field.setBounds (10, 10, 120, 24);
    inside.setBounds (140, 10, 80, 24);
    outside.setBounds (0, 0, 80, 24);
    outside.toFront (false);

    ASSERT_TRUE (focus (field));
    type ('a');
    EXPECT_EQ (field.getText(), "a");
    EXPECT_TRUE (panel->computerKeyboard.heldComputerKeys.empty());
    EXPECT_TRUE (editor->heldComputerKeys.empty());
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('s'))) << "typing plays nothing";

    ASSERT_TRUE (focus (inside));
    EXPECT_TRUE (type ('a'));
    EXPECT_EQ (log.joinIntoString (", "), "on 60");
    EXPECT_TRUE (editor->heldComputerKeys.empty()) << "the panel took the key";

    // The focus moves out of the panel with A still down.
    ASSERT_TRUE (focus (outside));
    EXPECT_EQ (log.joinIntoString (", "), "on 60, off 60");
    EXPECT_TRUE (type ('a'));
    EXPECT_EQ (editor->heldComputerKeys.size(), 1u) << "outside the panel the editor plays";
    keys.down.clear();
    peer->handleKeyUpOrDown (false);
    EXPECT_TRUE (editor->heldComputerKeys.empty());
    EXPECT_EQ (log.size(), 2);

    panel->removeChildComponent (&field);
    panel->removeChildComponent (&inside);
    editor->removeChildComponent (&outside);
    window.reset();
    pump (50);
}
