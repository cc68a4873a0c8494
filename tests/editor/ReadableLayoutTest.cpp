// Every fixed text of the editor reads whole and no two controls share pixels,
// at the first-start window size and at the smallest window, with normal and
// large text, on the landing screen, in Easy mode and on each Expert tab.
// Texts are measured as drawn: every glyph is recorded with the font its
// control used, and must lie inside the control, unsqueezed and unshortened.
#include "app/WindowSizing.h"
#include "app/settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "tours/GuidedTours.h"
#include "editor/GlyphRecorder.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardLookAndFeels.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::GlyphRecorder;

enum class Screen
{
    landing,
    collapsed,
    easy,
    expertLive,
    expertLoop,
    expertExport
};

const char* screenName (Screen s)
{
    switch (s)
    {
        case Screen::landing: return "landing";
        case Screen::collapsed: return "cards under the collapsed header";
        case Screen::easy: return "Easy";
        case Screen::expertLive: return "Expert Live Play";
        case Screen::expertLoop: return "Expert Loop Detection";
        case Screen::expertExport: return "Expert Export";
    }
    return "";
}

juce::String describeInReadableLayout (const juce::Component& c)
{
    juce::String path;
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        juce::String name = p->getName();
        if (auto* b = dynamic_cast<const juce::Button*> (p); b != nullptr && name.isEmpty())
            name = "button \"" + b->getButtonText() + "\"";
        if (auto* l = dynamic_cast<const juce::Label*> (p); l != nullptr && name.isEmpty())
            name = "label \"" + l->getText() + "\"";
        if (name.isEmpty())
            name = typeid (*p).name();
        path = name + (path.isEmpty() ? "" : " > ") + path;
        if (dynamic_cast<const MainComponent*> (p) != nullptr)
            break;
    }
    return path + " " + c.getBoundsInParent().toString();
}

bool showing (const juce::Component& c, const juce::Component& top)
{
    for (auto* p = &c; p != nullptr && p != &top; p = p->getParentComponent())
        if (! p->isVisible() || p->getWidth() < 1 || p->getHeight() < 1)
            return false;
    return true;
}

// What is wrong with the glyphs a paint recorded; empty when the text reads whole.
juce::String problemsWith (const GlyphRecorder& r, const juce::String& text)
{
    juce::StringArray problems;
    const GlyphRecorder::Glyph* first = nullptr;
    for (const auto& g : r.glyphs)
    {
        if (g.ink.isEmpty())
            continue;
        if (first == nullptr)
            first = &g;
        if (g.font.getHorizontalScale() < 0.99f)
            problems.addIfNotAlreadyThere ("squeezed to " + juce::String (g.font.getHorizontalScale(), 2));
        if (! g.clip.containsRectangle (g.ink.getSmallestIntegerContainer().reduced (1)))
            problems.addIfNotAlreadyThere ("cut at its edge");
    }
    if (text.isNotEmpty())
    {
        if (first == nullptr)
            problems.add ("not drawn");
        else if (r.inkGlyphNumbers() != GlyphRecorder::inkGlyphsOf (text, first->font)
                 && r.inkGlyphNumbers() != GlyphRecorder::inkGlyphsOf (text.toUpperCase(), first->font))
            problems.add ("shortened (" + juce::String ((int) r.inkGlyphNumbers().size()) + " of "
                          + juce::String ((int) GlyphRecorder::inkGlyphsOf (text, first->font).size()) + " glyphs)");
    }
    return problems.joinIntoString (", ");
}

// Shortened text in a component's own painting shows as two dots in a row.
juce::String problemsWithPaintedText (const GlyphRecorder& r)
{
    auto problems = problemsWith (r, {});
    int dots = 0;
    for (const auto& g : r.glyphs)
    {
        const auto dot = GlyphRecorder::inkGlyphsOf (".", g.font);
        dots = ! dot.empty() && g.number == dot[0] ? dots + 1 : (g.ink.isEmpty() ? dots : 0);
        if (dots == 2)
            return problems + (problems.isEmpty() ? "" : ", ") + "shortened";
    }
    return problems;
}

GlyphRecorder paintAlone (juce::Component& c)
{
    GlyphRecorder recorder (c.getLocalBounds());
    juce::Graphics g (recorder);
    c.paintEntireComponent (g, true);
    return recorder;
}

GlyphRecorder paintOwn (juce::Component& c)
{
    GlyphRecorder recorder (c.getLocalBounds());
    juce::Graphics g (recorder);
    c.paint (g);
    return recorder;
}

// Texts that are data rather than the program's words: file names, the status
// line and the export name prefix.
bool holdsUserData (const juce::Component& c, const MainComponent& editor)
{
    if (&c == &editor.statusLabel)
        return true;
    if (auto* card = dynamic_cast<const SampleCardComponent*> (c.getParentComponent()))
        return &c == &card->exportNameLabel;
    return false;
}

// Shown on top of the rest on purpose.
bool placedOnTop (const juce::Component& c, const MainComponent& editor)
{
    for (auto* overlay : std::initializer_list<const juce::Component*> {
             &editor.scrollIndexToast, &editor.exportResultToast, &editor.exportHintOverlay, &editor.keyboardFabButton,
             &editor.exportProgressOverlay, editor.guidedTours->overlay() })
        if (&c == overlay)
            return true;
    return false;
}

SampleModel namedLoop (const juce::String& name, int root)
{
    auto s = editor_test::loopedNote (root, 48000);
    s.fileName = name;
    s.loopStart = 12000;
    s.loopEnd = 36000;
    return s;
}

// One card per kind: a crossfaded loop, a Helix loop ending at the end of
// the sample (its end flag in the top-right corner), a one-shot.
std::vector<SampleModel> sampleSet()
{
    auto crossfaded = namedLoop ("Pad A2.wav", 45);
    crossfaded.crossfadeSamples = 2400;
    auto helix = namedLoop ("Pad C3.wav", 48);
    helix.helixMode = true;
    helix.helixAssistPercent = 100;
    helix.loopEnd = 47990;
    auto oneShot = namedLoop ("Hit D3.wav", 50);
    oneShot.oneShot = true;
    return { crossfaded, helix, oneShot };
}

struct Case
{
    int width, height;
    double textPct;
};

class ReadableLayout : public ::testing::TestWithParam<Case>
{
protected:
    void TearDown() override
    {
        getUserSettings()->removeValue (SettingsKeys::uiTextScalePct);
        appProperties().closeFiles();
    }

    void checkTexts (MainComponent& editor, juce::StringArray& faults)
    {
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (! showing (c, editor))
                return;
            if (! holdsUserData (c, editor))
            {
                if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
                {
                    checkComboItems (*box, faults);
                    return; // its label shows the items
                }
                juce::String text;
                bool textControl = true;
                if (dynamic_cast<juce::TextButton*> (&c) != nullptr || dynamic_cast<juce::ToggleButton*> (&c) != nullptr
                    || dynamic_cast<juce::TabBarButton*> (&c) != nullptr)
                    text = dynamic_cast<juce::Button&> (c).getButtonText();
                else if (auto* l = dynamic_cast<juce::Label*> (&c))
                    text = l->getText();
                else
                    textControl = false;

                if (textControl)
                {
                    const auto problems = problemsWith (paintAlone (c), text);
                    if (problems.isNotEmpty())
                        faults.add (describeInReadableLayout (c) + ": " + problems);
                    return;
                }
            }
            for (auto* child : c.getChildren())
                visit (*child);
        };
        for (auto* child : editor.getChildren())
            visit (*child);

        // Text the editor, the cards and the waveforms paint themselves.
        auto painted = [&] (juce::Component& c)
        {
            const auto problems = problemsWithPaintedText (paintOwn (c));
            if (problems.isNotEmpty())
                faults.add ("painted by " + describeInReadableLayout (c) + ": " + problems);
        };
        painted (editor);
        for (int i = 0; i < (int) editor.samples.size(); ++i)
            if (auto* card = editor.sampleCardAt (i))
            {
                painted (*card);
                painted (card->waveform);
                checkWaveformTextUncovered (*card, faults);
            }
    }

    static void checkComboItems (juce::ComboBox& box, juce::StringArray& faults)
    {
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        if (label == nullptr)
            return;
        const int selected = box.getSelectedItemIndex();
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            box.setSelectedItemIndex (i, juce::dontSendNotification);
            const auto problems = problemsWith (paintAlone (*label), box.getItemText (i));
            if (problems.isNotEmpty())
                faults.add (describeInReadableLayout (box) + " item \"" + box.getItemText (i) + "\": " + problems);
        }
        box.setSelectedItemIndex (selected, juce::dontSendNotification);
    }

    // Nothing the waveform paints later covers its words (the loop flags sit
    // on the Helix figures otherwise), and the transition strip's curve keeps
    // off its caption.
    static void checkWaveformTextUncovered (SampleCardComponent& card, juce::StringArray& faults)
    {
        auto& waveform = card.waveform;
        const auto r = paintOwn (waveform);
        const auto curve = themeEntry (33);
        const auto strip = waveform.getTransitionStrip().toFloat();
        for (const auto& g : r.glyphs)
        {
            if (g.ink.isEmpty())
                continue;
            for (const auto& f : r.fills)
            {
                const auto overlap = f.area.getIntersection (g.ink);
                if (overlap.getWidth() * overlap.getHeight() < 1.0f)
                    continue;
                const bool later = f.order > g.order && f.colour.isOpaque();
                const bool curveUnder = f.order < g.order && f.colour == curve && strip.contains (g.ink.getCentre());
                if (later || curveUnder)
                {
                    faults.add ("painted by " + describeInReadableLayout (waveform) + ": a glyph at " + g.ink.toString()
                                + (later ? " is covered by a later fill " : " lies on the curve ") + f.area.toString());
                    return;
                }
            }
        }
    }

    // Controls of one parent never share pixels, except those placed on top.
    static void checkOverlaps (juce::Component& parent, const MainComponent& editor, juce::StringArray& faults)
    {
        std::vector<juce::Component*> shown;
        for (auto* c : parent.getChildren())
            if (c->isVisible() && ! c->getBoundsInParent().isEmpty() && ! placedOnTop (*c, editor))
                shown.push_back (c);
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (shown[i]->getBoundsInParent().intersects (shown[j]->getBoundsInParent()))
                    faults.add (describeInReadableLayout (*shown[i]) + " overlaps " + describeInReadableLayout (*shown[j]));
    }
};

void showScreen (MainComponent& editor, Screen screen)
{
    if (screen == Screen::landing)
        return;
    editor.samples = sampleSet();
    editor.rebuildSampleCards();
    if (screen == Screen::collapsed)
        return; // as the import leaves it
    editor.headerCollapsed = false;
    if (screen == Screen::easy)
        editor.easyModeButton.triggerClick();
    else
        editor.expertModeButton.triggerClick();
    editor_test::pump (30);
    if (screen != Screen::easy)
    {
        editor.expertHeaderTabIndex = screen == Screen::expertLive ? 0 : screen == Screen::expertLoop ? 1 : 2;
        editor.resized();
    }
}
} // namespace

TEST_P (ReadableLayout, TextsReadWholeAndControlsDoNotOverlap)
{
    const auto c = GetParam();
    getUserSettings()->setValue (SettingsKeys::uiTextScalePct, c.textPct);

    for (auto screen : { Screen::landing, Screen::collapsed, Screen::easy, Screen::expertLive, Screen::expertLoop, Screen::expertExport })
    {
        SCOPED_TRACE (screenName (screen));
        MainComponent editor;
        editor.applyUiScale (1.0f, false);
        editor.setSize (c.width, c.height);
        showScreen (editor, screen);
        editor.resized();
        editor_test::pump (30);

        juce::StringArray faults;
        checkTexts (editor, faults);
        checkOverlaps (editor, editor, faults);
        for (int i = 0; i < (int) editor.samples.size(); ++i)
            if (auto* card = editor.sampleCardAt (i))
                checkOverlaps (*card, editor, faults);
        EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
    }
}

// The first-start size of a 1600 x 1000 display area and the smallest window
// the text scale allows.
INSTANTIATE_TEST_SUITE_P (
    Sizes, ReadableLayout,
    ::testing::Values (Case { 1600, 1000, 100.0 }, Case { 1600, 1000, 125.0 },
                       Case { WindowSizing::minimumWidthFor (1.0f), WindowSizing::baseMinimumHeight, 100.0 },
                       Case { WindowSizing::minimumWidthFor (1.25f), WindowSizing::baseMinimumHeight, 125.0 }),
    [] (const auto& info)
    { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height) + "_text" + std::to_string ((int) info.param.textPct); });
