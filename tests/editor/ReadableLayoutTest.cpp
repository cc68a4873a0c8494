// Every fixed text of the editor reads whole and no two controls share pixels,
// at the first-start window size and at the smallest window, with normal and
// large text, on the landing screen, in Easy mode and on each Expert tab.
// Texts are measured as drawn: every glyph is recorded with the font its
// control used, and must lie inside the control, unsqueezed and unshortened.
#include "editor/WindowSizing.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/ExportRules.h"
#include "tours/GuidedTours.h"
#include "editor/TextFit.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardLookAndFeels.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::GlyphRecorder;
using text_fit::paintAlone;
using text_fit::paintOwn;
using text_fit::problemsWith;
using text_fit::problemsWithPaintedText;
using text_fit::showing;

enum class Screen
{
    landing,
    collapsed,
    easy,
    expertLive,
    expertLoop,
    expertExport,
    expertExportWavetable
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
        case Screen::expertExportWavetable: return "Expert Export, wavetable target";
    }
    return "";
}

juce::String describeInReadableLayout (const juce::Component& c)
{
    return text_fit::describe (c, c.findParentComponentOfClass<MainComponent>());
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
        text_fit::checkComboItems (box, faults, box.findParentComponentOfClass<MainComponent>());
    }

    // Nothing the waveform paints later covers its words (the loop flags sit
    // on the Helix figures otherwise), no loop marker's line runs through
    // them, and the transition strip's curve keeps off its caption.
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
                // The start and end markers' lines (green, red), unless the
                // glyph is a flag's letter on its own box over the line.
                const auto onABox = [&]
                {
                    for (const auto& box : r.fills)
                        if (box.order > f.order && box.order < g.order && box.colour.isOpaque() && box.area.contains (g.ink))
                            return true;
                    return false;
                };
                const bool markerLine = (f.colour == juce::Colour (0xFF16A34Au) || f.colour == juce::Colour (0xFFDC2626u))
                                        && f.area.getWidth() <= 3.0f && ! onABox();
                if (later || curveUnder || markerLine)
                {
                    faults.add ("painted by " + describeInReadableLayout (waveform) + ": a glyph at " + g.ink.toString()
                                + (later ? " is covered by a later fill " : markerLine ? " is crossed by a marker line " : " lies on the curve ")
                                + f.area.toString());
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
        // The wavetable target widens the format box.
        if (screen == Screen::expertExportWavetable)
            editor.exportTargetBox.setSelectedId (ExportTargetIds::wavetable, juce::sendNotificationSync);
        editor.resized();
    }
}
} // namespace

TEST_P (ReadableLayout, TextsReadWholeAndControlsDoNotOverlap)
{
    const auto c = GetParam();
    getUserSettings()->setValue (SettingsKeys::uiTextScalePct, c.textPct);

    for (auto screen : { Screen::landing, Screen::collapsed, Screen::easy, Screen::expertLive, Screen::expertLoop,
                         Screen::expertExport, Screen::expertExportWavetable })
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

// A 1600 x 1000 window, the first-start size on a 1600 x 1000 display (1312
// x 920, 1500 wide with large text) and the smallest window the text scale
// allows.
INSTANTIATE_TEST_SUITE_P (
    Sizes, ReadableLayout,
    ::testing::Values (Case { 1600, 1000, 100.0 }, Case { 1600, 1000, 125.0 }, Case { 1312, 920, 100.0 },
                       Case { 1500, 920, 125.0 },
                       Case { WindowSizing::minimumWidthFor (1.0f), WindowSizing::baseMinimumHeight, 100.0 },
                       Case { WindowSizing::minimumWidthFor (1.25f), WindowSizing::baseMinimumHeight, 125.0 }),
    [] (const auto& info)
    { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height) + "_text" + std::to_string ((int) info.param.textPct); });

// The status line shows its text in the case it was written: the paths and
// file names an export or a profile names read as they are named on a
// case-sensitive file system.
TEST (ReadableStatusLine, PathsAndFileNamesKeepTheirCase)
{
    MainComponent editor;
    editor.setSize (1600, 1000);
    showScreen (editor, Screen::easy);
    editor.resized();
    ASSERT_TRUE (showing (editor.statusLabel, editor));
    const juce::String text ("Export done: 12 files in /home/Ana/Samples/Organ  |  Profile saved: First.brindlex");
    editor.statusLabel.setText (text, juce::dontSendNotification);
    const auto recorded = paintAlone (editor.statusLabel);
    ASSERT_FALSE (recorded.glyphs.empty());
    const auto font = recorded.glyphs.front().font;
    EXPECT_EQ (recorded.inkGlyphNumbers(), GlyphRecorder::inkGlyphsOf (text, font));
    EXPECT_NE (recorded.inkGlyphNumbers(), GlyphRecorder::inkGlyphsOf (text.toUpperCase(), font));
}

// Text size 125 % chosen while the cards show (as the preferences do): every
// card's texts read whole at once, the one-shot card's "Start trim" too.
TEST (ReadableCards, TextSize125ChosenWhileTheCardsShowKeepsTheirTextsWhole)
{
    getUserSettings()->setValue (SettingsKeys::uiTextScalePct, 100.0);
    MainComponent editor;
    editor.applyUiScale (1.0f, false);
    editor.setSize (1500, 920);
    showScreen (editor, Screen::easy);
    editor.resized();
    editor_test::pump (30);
    getUserSettings()->setValue (SettingsKeys::uiTextScalePct, 125.0);
    editor.applyUiScale (1.0f, false);
    editor_test::pump (30);
    juce::StringArray faults;
    for (int i = 0; i < (int) editor.samples.size(); ++i)
        if (auto* card = editor.sampleCardAt (i))
            for (auto* child : card->getChildren())
                if (showing (*child, editor))
                    if (const auto text = text_fit::shownText (*child); text && text->isNotEmpty() && child != &card->exportNameLabel)
                        if (const auto problems = problemsWith (paintAlone (*child), *text); problems.isNotEmpty())
                            faults.add (describeInReadableLayout (*child) + ": " + problems);
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
    getUserSettings()->removeValue (SettingsKeys::uiTextScalePct);
}
