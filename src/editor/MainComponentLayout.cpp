// The editor window's layout: header row, header band (collapsed, Easy, Expert
// strip and the older three-column Expert grid), landing screen, cards, side
// refreshers and the window's size limits. Everything runs on the message
// thread and gives the same result for the same state.
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "editor/WindowSizing.h"
#include "settings/AppSettings.h"
#include "model/SampleNaming.h"
#include "wavetable/WavetableExportProfiles.h"
#include "export/ExportTargets.h"

#include <cmath>
#include <map>

namespace
{
// Sizes below are scaled as floats and turned into whole pixels here, so two sums meant to meet at
// one edge must use the same rounded value and not round a second time.
int R (float v)
{
    return juce::roundToInt (v);
}

// The upper bound is applied last, so it wins when lo is greater than hi, a case
// refreshExpertHeaderTabs() can produce: with no tabs, clampInt (0, 0, -1) gives -1.
int clampInt (int v, int lo, int hi)
{
    return juce::jmin (juce::jmax (v, lo), hi);
}

// exportFormatBoxTarget while the format box lists the wavetable profiles.
constexpr int wavetableProfileListKey = 22272;

// Layout runs on each resize and scale change, so text is written only when it differs. The
// comparison goes through juce::String, which lets callers pass a literal or a String.
template <typename Text>
void setButtonTextIfDifferent (juce::Button& b, const Text& text)
{
    if (b.getButtonText() != juce::String (text))
        b.setButtonText (text);
}

void setJustificationIfDifferent (juce::Label& label, juce::Justification j)
{
    if (label.getJustificationType() != j)
        label.setJustificationType (j);
}

// dontSendNotification keeps a text set by the layout from reaching the label's change handlers,
// which would otherwise see it as an edit.
void setLabelTextIfDifferent (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

// Negative sizes, which come up when a narrow window leaves less room than the fixed parts need,
// become 0. The control is made visible even then, so callers use this only for controls that
// belong to the current layout and hide the others themselves.
void showAt (juce::Component& c, int x, int y, int w, int h)
{
    c.setBounds (x, y, juce::jmax (0, w), juce::jmax (0, h));
    c.setVisible (true);
}

// The text colour is set for both toggle states, so a button given a transparent text colour shows
// no text whether it is on or off.
void setTriColours (juce::TextButton& b, juce::Colour button, juce::Colour buttonOn, juce::Colour text)
{
    b.setColour (juce::TextButton::buttonColourId, button);
    b.setColour (juce::TextButton::buttonOnColourId, buttonOn);
    b.setColour (juce::TextButton::textColourOffId, text);
    b.setColour (juce::TextButton::textColourOnId, text);
}

// The display whose whole area overlaps the bounds most (the later one on a
// tie); the primary display without overlap; null without displays.
const juce::Displays::Display* displayForBounds (juce::Rectangle<int> bounds)
{
    // The returned pointer refers to an entry of the desktop's own display list and is not owned
    // by the caller. Both callers in this code copy the user area out of it at once, so nothing
    // keeps the pointer while the display list may change.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* best = nullptr;
    int bestArea = 0;

    for (const auto& d : displays.displays)
    {
        const auto overlap = d.totalArea.getIntersection (bounds);
        const int area = overlap.getWidth() * overlap.getHeight();
        // The test for a positive area is needed beside the >=: bestArea starts at 0, so a display
        // without overlap would otherwise pass as an equal and be chosen.
        if (area > 0 && area >= bestArea)
        {
            best = &d;
            bestArea = area;
        }
    }

    return best != nullptr ? best : displays.getPrimaryDisplay();
}

// Every sample included in the export carries one layer route and one split
// note: the set is a two-layer keyboard split.
std::optional<int> commonSplitNote (const std::vector<SampleModel>& set)
{
    // Samples left out of the export are skipped and cannot break the split. Included samples with
    // split notes 60 and 60 give 60; 60 and 62 give no value, and so does one included sample
    // without a route. An empty set, or one with nothing included, also gives no value, so a
    // result means at least one sample exists.
    std::optional<int> note;
    for (const auto& s : set)
    {
        if (! s.includeInExport)
            continue;
        if (s.autosampleDualLayerRoute < 1 || s.autosampleDualLayerSplitMidi < 0 || s.autosampleDualLayerSplitMidi > 127)
            return std::nullopt;
        if (note.has_value() && *note != s.autosampleDualLayerSplitMidi)
            return std::nullopt;
        note = s.autosampleDualLayerSplitMidi;
    }
    return note;
}

// The widest line of the text drawn on one line, or on two lines broken at
// the space that balances them best.
float twoLineTextWidth (const juce::Font& font, const juce::String& text)
{
    // Starts from the unbroken width and tries each space as the break. With letters of an equal 6
    // pixels, "48kHz / 24 Bit" is 84 wide; its three breaks leave longest lines of 8, 7 and 10
    // letters, so the answer is 42. The loop ends when indexOfChar returns -1, and a text with no
    // space keeps its full width.
    float best = font.getStringWidthFloat (text);
    for (int i = text.indexOfChar (' '); i > 0; i = text.indexOfChar (i + 1, ' '))
        best = juce::jmin (best, juce::jmax (font.getStringWidthFloat (text.substring (0, i)),
                                             font.getStringWidthFloat (text.substring (i + 1))));
    return best;
}

// The narrowest header combo box that shows each of its items whole (its look
// wraps a long item onto a second line). Measured again only when the items
// or the font change.
int comboWidthForItems (juce::ComboBox& box)
{
    struct Measured
    {
        float fontHeight = 0.0f;
        juce::StringArray items;
        int width = 0;
    };
    // The cache is shared by all callers and has no lock, which holds because layout stays on the
    // message thread. The box's address is just the key: the font height and the item texts are
    // compared on each call, so a refilled box is measured again.
    static std::map<const juce::ComboBox*, Measured> measured;

    // The look sizes the font by the box's height: every header box is 32
    // high once placed, also when it is measured before its first placement.
    if (box.getHeight() < 32)
        box.setSize (box.getWidth(), 32);
    const auto font = box.getLookAndFeel().getComboBoxFont (box);
    // operator[] creates an empty entry for a box not seen before. Its font height of 0 differs
    // from a real font's, so the first call measures.
    auto& m = measured[&box];
    bool same = m.fontHeight == font.getHeight() && m.items.size() == box.getNumItems();
    for (int i = 0; same && i < box.getNumItems(); ++i)
        same = m.items[i] == box.getItemText (i);
    if (! same)
    {
        m = { font.getHeight(), {}, 0 };
        float widest = 0.0f;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            m.items.add (box.getItemText (i));
            widest = juce::jmax (widest, twoLineTextWidth (font, box.getItemText (i)));
        }
        // The arrow's 30 pixels, the label's border of 5 on each side, and
        // room for the line breaker's rounding.
        m.width = (int) std::ceil (widest) + 30 + 10 + 6;
    }
    return m.width;
}

// A header text button as wide as its text in the editor's look needs.
int textButtonWidth (MainComponent& editor, const juce::Button& b, int least)
{
    // The font is built from the look's two scales and not read from the button, so applyUiScale()
    // must have updated the look before the layout runs. A text of 41.3 pixels with least = 32
    // gives 42 + 12 = 54.
    const auto& look = editor.getBrindlexLookAndFeel();
    const juce::Font font (10.0f * look.uiScale * look.textScale, juce::Font::bold);
    return juce::jmax (least, (int) std::ceil (font.getStringWidthFloat (b.getButtonText())) + 12);
}

} // namespace

// The index stored at import wins when it is 1 or more; otherwise the autosampler's index is used.
// Index 1 is a single variant and does not count, so an import index of 1 beside an autosample
// index of 3 gives false for that sample. Samples left out of the export are looked at too.
bool MainComponent::roundRobinsExist (const std::vector<SampleModel>& set)
{
    for (const auto& s : set)
    {
        const int index = s.importRoundRobinIndex >= 1 ? s.importRoundRobinIndex : s.autosampleRoundRobinIndex;
        if (index > 1)
            return true;
    }
    return false;
}

//==============================================================================
int measureWrappedTextHeight (const juce::String& text, int width, int minHeight, float scale, float factor)
{
    // The text is measured in capitals, so a caller that shows it in lower case gets more room
    // than it needs. The width is raised to at least 1 because callers subtract margins that may
    // use it up.
    const auto font = makeScaledUiFont (scale, factor);
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text.toUpperCase(), font);
    juce::TextLayout layout;
    layout.createLayout (attributed, (float) juce::jmax (1, width));
    // The last term keeps room for two lines even when the text fits on one. With a layout 17
    // high, a font height of 14 and minHeight 22 the candidates are 27, 22 and 2 * 17 = 34, so the
    // result is 34.
    return juce::jmax (R (layout.getHeight()) + 10, minHeight, 2 * R (1.22f * font.getHeight()));
}

// An empty editor that is busy, for example while files are being read, is not the landing screen.
// layOutWindow() relies on this difference to choose between the large cards and the normal
// header.
bool MainComponent::isLandingScreen() const
{
    return samples.empty() && ! isBusy() && ! autosamplerOpen;
}

// The collapsed height is 45, row 1 and a single pixel, when there is nothing to play, and 73 when
// the MIDI strip needs room below row 1. An expanded header replaces that value.
// computeMinimumHeight() repeats these numbers, so a change here has to be made there as well.
int MainComponent::headerHeight() const
{
    int hh = (! samples.empty() || isBusy() || autosamplerOpen) ? 73 : 45;
    if (! headerCollapsed)
        hh = ! expertMode ? 156 : expertHeaderLayoutVersion == 2 ? 219 : 295;
    return hh;
}

// Clearing the bounds as well as the visibility matters because some code places a control by
// reading the position of its neighbour; a leftover rectangle would then move it. The pointers
// must not be null.
void MainComponent::hideAndZero (std::initializer_list<juce::Component*> components)
{
    for (auto* c : components)
    {
        c->setVisible (false);
        c->setBounds ({});
    }
}

//==============================================================================
// After every layout a shown tour takes the window's size and a pending
// automatic tour is checked again.
void MainComponent::resized()
{
    layOutWindow();
    // A name longer than its field shows from its first letter while nobody
    // types in it (the editor keeps the end in view where the caret was).
    if (! namePrefixEditor.hasKeyboardFocus (false) && namePrefixEditor.getCaretPosition() != 0)
        namePrefixEditor.setCaretPosition (0);
    if (guidedTours != nullptr)
        guidedTours->editorLaidOut();
}

// Works from top to bottom: header row 1, the band below it, then the body for one of three states
// (autosampler open, no samples, samples loaded). Later steps override the visibility and bounds
// set by earlier ones, so their order matters. Nothing here is incremental: each call places the
// whole window from the current state.
void MainComponent::layOutWindow()
{
    const int W = getWidth(), H = getHeight();

    // 1. Start. An open panel stays shown through the layout: hiding it, even
    // for a moment, closes every window it opened.
    if (autosampler != nullptr && ! autosamplerOpen)
        autosampler->setVisible (false);
    const bool landing = isLandingScreen();
    // The flag must be set before headerHeight() reads it below; otherwise the landing screen
    // would reserve the height of an expanded band it does not show.
    if (landing)
        headerCollapsed = true;
    // The band layouts append their separators to this list, so without clearing it the lines of
    // the previous width would stay and pile up with each resize.
    headerSeparatorLines.clear();
    titleLabel.setVisible (whiteLogo == nullptr);
    if (whiteLogo != nullptr)
        whiteLogo->setVisible (true);
    for (auto* logo : { darkLogo.get(), whiteLogoAlt.get() })
        if (logo != nullptr)
            logo->setVisible (false);
    setButtonTextIfDifferent (newSessionButton, "New Session");
    newSessionButton.setVisible (false);
    for (auto* c : std::initializer_list<juce::Component*> { &themeToggleButton, &homeButton,
                                                             &tourHelpButton, &undoButton, &redoButton,
                                                             &importButton, &autosampleButton })
        c->setVisible (true);
    // Just two Expert layouts use these three, the loop tab and the older grid, and both show them
    // again. Hiding them first spares the other modes from having to know about them.
    hideAndZero ({ &captureModeLabel, &loopModeButton, &oneShotModeButton });

    // 2. Content frame.
    const int cw = juce::jmin (W, 1900);
    const int ox = (W - cw) / 2;
    const float s = juce::jmin (1.0f, (float) juce::jmax (1, cw) / 1400.0f);
    const int g = juce::jmax (4, R (6.0f * s));

    // 3. Header height.
    const int HH = headerHeight();
    // A window shorter than its header clips the header and does not push sizes below zero: with H
    // = 30, Hc and t44 are both 30 and the band is 0. The code below counts on band being 0 or
    // more.
    const int Hc = juce::jmin (HH, H);
    const int t44 = juce::jmin (Hc, 44);
    const int band = Hc - t44;

    // 4. Header row 1.
    const juce::Rectangle<int> titleArea (ox + R (16.0f * s), 10, juce::jmax (72, R (100.0f * s)), 24);
    headerTitleBounds = titleArea;
    if (whiteLogo != nullptr)
    {
        whiteLogo->setTransformToFit (titleArea.toFloat(),
                                      juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        titleLabel.setBounds ({});
    }
    else
    {
        titleLabel.setBounds (titleArea);
    }
    setJustificationIfDifferent (titleLabel, juce::Justification::centredLeft);

    // The two mode buttons share this width and touch each other. The second starts at exactly T /
    // 2 past the first, so an odd T loses its last pixel at the right end and leaves no gap
    // between them.
    const int T = juce::jmax (120, R (160.0f * s));
    easyModeButton.setBounds (ox + R (130.0f * s), 7, T / 2, 30);
    expertModeButton.setBounds (easyModeButton.getX() + T / 2, 7, T / 2, 30);
    themeToggleButton.setBounds (expertModeButton.getRight() + g, 7, juce::jmax (56, R (64.0f * s)), 30);

    const int autosampleW = juce::jmax (120, R (150.0f * s));
    // The right side is placed from the window's edge inwards. At cw = 1400 and ox = 0 the
    // autosample button starts at 1400 - (14 + 150) = 1236 and the import button at 1236 - (6 +
    // 110) = 1120.
    const int autosampleX = ox + cw - (juce::jmax (8, R (14.0f * s)) + autosampleW);
    const int importW = juce::jmax (82, R (110.0f * s));
    const int importX = autosampleX - (juce::jmax (6, R (6.0f * s)) + importW);
    importButton.setBounds (importX, 7, importW, 30);
    autosampleButton.setBounds (autosampleX, 7, autosampleW, 30);
    // With the autosampler open, New Session is the way back to the editor:
    // it stands left of New Upload and the groups before it end there.
    const bool newSessionShown = autosamplerOpen && autosampler != nullptr;
    const int newSessionW = juce::jmax (96, R (116.0f * s));
    // rowRight is the limit for the centre group and the gain slider. It moves left when New
    // Session is shown, so that button takes its room from them and not from the two buttons on
    // its right.
    const int rowRight = newSessionShown ? importX - (juce::jmax (6, R (6.0f * s)) + newSessionW) : importX;

    const int small = juce::jmax (26, R (32.0f * s));
    const int big = juce::jmax (28, R (36.0f * s));
    // Centres a group between two limits: 100, 400 and a width of 200 give a pad of 50 and a start
    // at 150. A group of 350 does not fit; it starts at 100 and runs past the right limit, so it
    // never covers what stands on its left.
    auto groupStart = [] (int left, int right, int width)
    {
        const int pad = juce::jmax (0, (right - left - width) / 2);
        return left + pad + width <= right ? left + pad : juce::jmax (left, right - width);
    };
    {
        const int L = themeToggleButton.getRight() + g;
        const int Rr = rowRight - g;
        // The width counts five buttons and four gaps, 36 + 4 * (32 + 6) = 188 at full scale. It
        // has to match the steps of x below or the group is no longer centred.
        int x = groupStart (L, Rr, big + 4 * (small + g));
        homeButton.setBounds (x, 7, small, 30);
        x += small + g;
        tourHelpButton.setBounds (x, 7, small, 30);
        x += small + g;
        chevronButton.setBounds (x, 7, big, 30);
        x += big + g;
        undoButton.setBounds (x, 7, small, 30);
        x += small + g;
        redoButton.setBounds (x, 7, small, 30);
    }
    homeButton.setVisible (true);

    {
        const int gl = juce::jmax (6, R (10.0f * s));
        const int gw = juce::jmax (16, R (22.0f * s));
        const int mn = juce::jmax (150, R (220.0f * s));
        const int mx = juce::jmax (mn, R (320.0f * s));
        const int L0 = redoButton.getRight() + g + gl;
        const int xs = L0 + gw + g;
        // A is the room for the slider after both speaker icons and their gaps. The slider appears
        // with its icons or not at all. At a width of 1400 with the autosampler closed A is 204,
        // below the minimum of 220, and the three keep empty bounds; at 1500 A is 254 and the
        // slider takes all of it.
        const int A = (rowRight - gl - gw - g) - xs;
        previewSpeakerLow->setBounds ({});
        editorPreviewGainSlider.setBounds ({});
        previewSpeakerHigh->setBounds ({});
        if (A >= mn)
        {
            const int ws = juce::jmin (mx, A);
            const int highX = xs + ws + g;
            if (previewSpeakerLow != nullptr && previewSpeakerHigh != nullptr && highX + gw <= rowRight - gl + 1)
            {
                previewSpeakerLow->setBounds (L0, 7, gw, 30);
                editorPreviewGainSlider.setBounds (xs, 7, ws, 30);
                previewSpeakerHigh->setBounds (highX, 7, gw, 30);
            }
        }
    }
    if (newSessionShown)
    {
        newSessionButton.setBounds (rowRight + juce::jmax (6, R (6.0f * s)), 7, newSessionW, 30);
        newSessionButton.setVisible (true);
    }
    else
    {
        newSessionButton.setBounds ({});
    }

    // 5. Header band.
    const auto bandControls = [this]
    {
        auto list = expertStripControls();
        for (auto* c : std::initializer_list<juce::Component*> { &expertTabs, &loopFindTabButton, &livePlayTabButton,
                                                                 &livePlayToggle, &liveFadeInToggle,
                                                                 &liveFadeOutToggle, &reverbCombo,
                                                                 &livePlayPanelButton })
            list.push_back (c);
        return list;
    };
    // Called before a band layout, which then shows the controls it places. Run afterwards without
    // a keep list it would wipe out that layout.
    const auto hideBand = [&] (std::initializer_list<juce::Component*> keep)
    {
        for (auto* c : bandControls())
            if (std::find (keep.begin(), keep.end(), c) == keep.end())
            {
                c->setVisible (false);
                c->setBounds ({});
            }
    };

    setButtonTextIfDifferent (rescanMidiButton, "Rescan");
    {
        const juce::String tip = expertMode ? juce::String() : juce::String ("Rescan MIDI devices");
        if (rescanMidiButton.getTooltip() != tip)
            rescanMidiButton.setTooltip (tip);
    }

    if (headerCollapsed)
    {
        hideBand ({});
        hideAndZero ({ &statusLabel, &exportSizeLabel, &batchStatsLabel });
        // The export row is not shown: a later estimate must not lay it out
        // again from where it stood.
        exportRowBounds = {};
        // Tells a status line hidden by collapsing the header apart from one that the landing
        // screen does not have.
        statusLineCollapsedAway = ! landing;
        if (! landing)
            layoutCollapsedMidiStrip (ox, cw, t44, band, s,
                                      expertMode ? juce::jmax (64, R (70.0f * s)) : juce::jmax (28, R (32.0f * s)));
    }
    else
    {
        // One pixel under row 1 is left free when the band has any height. With the 219 pixel
        // Expert header the band is 175, so y0 = 45, b1 = 174 and the 28 pixel status row runs
        // from 191 to 219, the header's bottom edge.
        const int y0 = t44 + juce::jmin (1, band);
        const int b1 = band - juce::jmin (1, band);
        const int h = juce::jmin (expertMode ? 28 : 24, b1);
        const juce::Rectangle<int> statusRow (ox, y0 + b1 - h, cw, h);
        statusLabel.setVisible (true);
        statusLineCollapsedAway = false;
        setJustificationIfDifferent (statusLabel, juce::Justification::centredLeft);

        if (! expertMode)
        {
            hideBand ({});
            layoutEasyBand (ox, cw, y0, b1, s);
        }
        else if (expertHeaderLayoutVersion == 2)
        {
            hideBand ({});
            expertTabs.setVisible (true);
            // The strip gets the band without the status row: 174 - 28 = 146 pixels in the full
            // header, which is exactly what layoutHeaderControls() fills.
            layoutHeaderControls ({ ox, y0, cw, b1 - h }, s);
        }
        else
        {
            hideBand ({});
            layoutLegacyExpertBand (ox, cw, y0, b1, s);
        }

        layoutExportRow (statusRow, ! landing && ! samples.empty());
    }

    // 6. The nudge buttons never show in the header.
    for (auto& b : nudgeButtons)
        hideAndZero ({ &b });

    // 7. Body.
    const int bodyGap = juce::jmin (8, H - Hc);
    int bodyTop = Hc + bodyGap;
    const int bodyHeight = juce::jmax (0, H - Hc - bodyGap);

    // Each of the three body branches below hides this whole list, and none of them shows a member
    // of it again.
    const auto legacySingleSampleControls = [this]
    {
        std::vector<juce::Component*> list { &sampleEditorHeadingLabel, &sampleInfoLabel, &importLoopModeLabel,
                                             &importLoopModeBox, &findLoopButton, &applyToAllButton, &sampleSelector,
                                             &playFullButton, &playFromStartButton, &loopPreviewButton,
                                             &crossfadeLabel, &crossfadeValueLabel, &crossfadeAmountSlider,
                                             &crossfadeCurveBox, &matchRatingLabel, &zoomLabel, &waveformZoomSlider };
        for (auto& b : nudgeButtons)
            list.push_back (&b);
        return list;
    };
    const auto hideList = [] (const std::vector<juce::Component*>& list)
    {
        for (auto* c : list)
            c->setVisible (false);
    };
    const auto hideLanding = [this]
    {
        for (auto* c : std::initializer_list<juce::Component*> { &landingTitleLabel, &versionLabel,
                                                                 &landingSubtitleLabel, &landingDropLabel })
            c->setVisible (false);
    };
    // Undoes what layoutLanding() does to these buttons: there they lose their text and colours to
    // act as the click area of the large cards. Each branch that leaves the landing screen
    // therefore calls this.
    const auto editorHeaderButtons = [this]
    {
        setButtonTextIfDifferent (importButton, "New Upload");
        setButtonTextIfDifferent (autosampleButton, "New Autosample");
        for (auto* b : { &importButton, &autosampleButton, &newSessionButton })
            setTriColours (*b, juce::Colour (0xff2a2a2e), juce::Colour (0xff3a3a3e), juce::Colour (0xfff0f0f2));
    };
    const auto setChevron = [this] (bool collapsed)
    {
        if (chevronButton.collapsed != collapsed)
        {
            chevronButton.collapsed = collapsed;
            chevronButton.repaint();
        }
    };

    bool editorScreen = false;
    // The open autosampler takes the whole body and ends the layout early, so neither cards nor
    // the editor's overlays are placed under it. This comes before the test for samples because
    // the panel may be opened with or without any loaded.
    if (autosamplerOpen && autosampler != nullptr)
    {
        landingDropZoneBounds = landingUploadCardBounds = landingAutosampleCardBounds = {};
        fileDragActive = false;
        editorHeaderButtons();
        chevronButton.setVisible (true);
        tourHelpButton.setVisible (true);
        // The panel has no workflow switch of its own: the header's carries it.
        easyModeButton.setVisible (true);
        expertModeButton.setVisible (true);
        hideLanding();
        hideList (legacySingleSampleControls());
        for (auto* c : std::initializer_list<juce::Component*> { &exportSizeLabel, &sampleList, &cardsViewport,
                                                                 &scrollIndexToast })
            c->setVisible (false);
        autosampler->setBounds (ox + 16, bodyTop, juce::jmax (0, cw - 32), bodyHeight);
        autosampler->setVisible (true);
        updateUndoRedoButtons();
        // The panel has its own minimum height, so the limits are refreshed while it is open. That
        // may resize the window and lay it out again from inside this call; the guard in
        // updateWindowSizeLimits() ends the recursion there.
        updateWindowSizeLimits (this);
        updateKeyboardFabPlacement();
        return;
    }

    if (samples.empty())
    {
        hideList (legacySingleSampleControls());
        for (auto* c : std::initializer_list<juce::Component*> { &sampleList, &exportSizeLabel, &cardsViewport,
                                                                 &scrollIndexToast })
            c->setVisible (false);
        easyModeButton.setVisible (true);
        expertModeButton.setVisible (true);

        if (! landing)
        {
            headerCollapsed = false;
            setChevron (false);
            landingDropZoneBounds = landingUploadCardBounds = landingAutosampleCardBounds = {};
            editorHeaderButtons();
            chevronButton.setVisible (true);
            hideLanding();
        }
        else
        {
            headerCollapsed = true;
            setChevron (true);
            chevronButton.setVisible (false);
            easyModeButton.setVisible (false);
            expertModeButton.setVisible (false);
            midiInputBox.setVisible (false);
            rescanMidiButton.setVisible (false);
            // Comes after the chevron and the mode buttons are hidden, since the landing layout
            // closes up row 1 over the places they held.
            layoutLanding (ox, cw, s, g, bodyTop, bodyHeight);
        }

        newSessionButton.setVisible (false);
        if (headerCollapsed)
        {
            for (auto* c : bandControls())
                if (! (! landing && (c == &midiInputBox || c == &rescanMidiButton)))
                    c->setVisible (false);
            statusLabel.setVisible (false);
            exportSizeLabel.setVisible (false);
        }
        // With nothing loaded, the expanded Easy band keeps just the patch name and its button;
        // the other controls laid out above act on samples and are hidden again.
        if (! expertMode && ! headerCollapsed)
        {
            hideBand ({ &patchNameLabel, &namePrefixEditor, &applyToAllHeaderButton });
            for (auto* c : std::initializer_list<juce::Component*> { &patchNameLabel, &namePrefixEditor,
                                                                     &applyToAllHeaderButton })
                c->setVisible (true);
        }
        updateUndoRedoButtons();
        if (wavetableView != nullptr)
            hideAndZero ({ wavetableView.get() });
        // Without samples there is no wavetable to play, so the engine is told to drop the one it
        // may still hold from the last session.
        playbackEngine.setWavetable (nullptr, 0, 0, false);
    }
    else
    {
        editorScreen = true;
        landingDropZoneBounds = landingUploadCardBounds = landingAutosampleCardBounds = {};
        setChevron (headerCollapsed);
        chevronButton.setVisible (true);
        editorHeaderButtons();
        hideLanding();
        hideList (legacySingleSampleControls());
        easyModeButton.setVisible (true);
        expertModeButton.setVisible (true);
        cardsViewport.setVisible (true);

        updateExportSizeEstimate();
        hideAndZero ({ &sampleList });

        if (wavetableView != nullptr)
        {
            if (exportTargetBox.getSelectedId() == wavetableTargetId && ! wavetablePanelHiddenForTour)
            {
                const int bh = bodyHeight;
                // Above 749 pixels the panel takes 48 percent of the body up to 500, below that
                // 360, and never more than the body. The two rules meet without a jump: 750 * 48 /
                // 100 is 360. A body of 800 gives 384, 1100 gives 500 and 300 gives 300.
                const int vh = juce::jmin (bh > 749 ? juce::jmin (500, bh * 48 / 100) : 360, bh);
                showAt (*wavetableView, ox + 16, bodyTop, juce::jmax (0, cw - 32), vh);
                // Moving bodyTop down is what makes the card list start below the panel. The gap
                // is left out when the panel already fills the body.
                bodyTop += vh + juce::jmin (8, bh - vh);
            }
            else
                hideAndZero ({ wavetableView.get() });
        }

        // The viewport must have its new size before layoutSampleCards() runs, because the cards
        // take their width from it.
        cardsViewport.setBounds (ox + 16, bodyTop, juce::jmax (0, cw - 32), juce::jmax (0, H - bodyTop));
        layoutScrollIndexToast();
        sampleList.updateContent();

        autosampleButton.setVisible (true);
        newSessionButton.setVisible (false);
        layoutSampleCards();

        if (headerCollapsed)
        {
            // The strip laid out with the header is placed a second time here, now with the wide
            // "Rescan" button in both modes. hideBand() leaves these two controls alone so they do
            // not vanish in between.
            hideBand ({ &midiInputBox, &rescanMidiButton });
            layoutCollapsedMidiStrip (ox, cw, t44, band, s, juce::jmax (64, R (70.0f * s)));
            statusLabel.setVisible (false);
            exportSizeLabel.setVisible (false);
        }
        else if (! expertMode)
        {
            for (auto* c : std::initializer_list<juce::Component*> { &patchNameLabel, &namePrefixEditor,
                                                                     &applyToAllHeaderButton, &exportMonoToggle,
                                                                     &exportMonoLabel, &loopOnReleaseLabel })
                c->setVisible (true);
            // These belong to Expert mode alone. They are hidden one by one as well as through the
            // band list, so a control that another refresher showed in the meantime does not
            // appear over the Easy header.
            for (auto* c : std::initializer_list<juce::Component*> {
                     &globalCrossfadeLabel, &globalCrossfadeSlider, &curveEqualButton, &curveSmoothButton,
                     &curveLateButton, &curveLinearButton, &livePlayModeLabel, &livePlayModeBox, &attackLabel,
                     &liveAttackSlider, &releaseLabel, &liveReleaseSlider, &reverbLabel, &loopAlgorithmLabel,
                     &fluxButton, &xrayButton, &helixButton, &batchSnapshotsLabel, &clearBatchSnapshotsButton,
                     &helixAmountLabel, &helixAmountSlider, &helixBlendLabel, &exportLoopOnlyLabel,
                     &exportLoopOnlyToggle, &releaseTailToggle })
                c->setVisible (false);
            for (auto* group : { &batchSnapshotButtons, &helixBlendButtons, &reverbButtons })
                for (auto& b : *group)
                    b.setVisible (false);
        }
    }

    // 8. Overlays of the editor screen.
    if (editorScreen)
    {
        updateUndoRedoButtons();

        if (exportResultToast.isVisible())
        {
            // Puts the toast 20 pixels from the right and bottom edges: with W = 1400 and a toast
            // 300 wide, x is 1360 - 300 + 20 = 1080 and its right edge 1380. toFront (false)
            // raises it without taking the keyboard focus, and the keyboard button is raised after
            // it so it stays reachable.
            exportResultToast.setTopLeftPosition (juce::jmax (0, W - 40) - exportResultToast.getWidth() + 20,
                                                  juce::jmax (0, H - 40) - exportResultToast.getHeight() + 20);
            exportResultToast.toFront (false);
            if (keyboardFabButton.isVisible())
                keyboardFabButton.toFront (false);
        }

        if (exportHintOverlay.isVisible())
        {
            exportHintOverlay.setCentrePosition (juce::jmax (0, W - 48) / 2 + 24, juce::jmax (0, H - 48) / 2 + 24);
            exportHintOverlay.toFront (false);
            if (keyboardFabButton.isVisible())
                keyboardFabButton.toFront (false);
        }
    }

    // 9.
    updateKeyboardFabPlacement();
    layoutExportProgressOverlay();
}

// The box comes first: it takes up to 380 pixels and keeps 120 where the strip has them, and
// "Rescan" gets what remains. With A = 180, rw = 64 and gp = 7 the box would be left 109, is
// raised to 120, and the button shrinks to 53.
void MainComponent::layoutCollapsedMidiStrip (int ox, int cw, int t44, int band, float s, int rw)
{
    rw = textButtonWidth (*this, rescanMidiButton, rw); // "Rescan" reads whole
    const int y = t44 + 1;
    // In the 73 pixel header the band is 29, which gives a strip height of 25 starting one pixel
    // below row 1.
    const int h = juce::jmax (26, band - 2) - 2;
    const int m = juce::jmax (8, R (10.0f * s));
    const int A = juce::jmax (0, cw - 2 * m);
    const int x0 = ox + m;
    const int gp = juce::jmax (6, R (8.0f * s));
    const int boxW = juce::jmin (380, juce::jmin (A, juce::jmax (120, A - rw - gp)));
    const int gap = juce::jmin (gp, A - boxW);
    showAt (midiInputBox, x0, y, boxW, h);
    showAt (rescanMidiButton, x0 + boxW + gap, y, juce::jmin (rw, A - boxW - gap), h);
}

// Fits one row of groups into the Easy band in three passes: preferred widths from the scale, a
// split of the free room between the name editor and the peak slider, then a narrowing pass if the
// row is still too wide. Placement follows from both ends, so the widths have to be final before
// the first control is placed.
void MainComponent::layoutEasyBand (int ox, int cw, int y0, int b1, float s)
{
    const int h = juce::jmin (24, b1);
    const int u = b1 - h;
    const int iw = juce::jmax (0, cw - 24);
    const int xL = ox + 22;
    const int xR = ox + iw + 2;
    const int A = juce::jmax (0, xR - xL);
    const int xS = ox + iw + 12;
    // Centres the block of label and control in the space above the status row. In the full header
    // b1 is 111 and u is 87, so vp is (67 - 62) / 2 = 2, labels start 16 and controls 34 pixels
    // below y0.
    const int vp = juce::jmax (0, (juce::jmax (8, u - 20) - 62) / 2);
    const int labelY = y0 + vp + 14;
    const int controlY = y0 + vp + 32;
    const int sepTop = y0 + vp + 10, sepBottom = y0 + vp + 64;

    // The MIDI, target and format boxes, "Rescan" and the "MONO" column are
    // at least as wide as their texts need.
    const int mwLeast = comboWidthForItems (midiInputBox);
    int mw = juce::jmax (mwLeast, juce::jmax (142, juce::jmin (218, R (178.0f * s))));
    const int rw = textButtonWidth (*this, rescanMidiButton, 32);
    const int zw = juce::jmax (44, juce::jmin (56, R (50.0f * s)));
    const int fwLeast = comboWidthForItems (exportFormatBox);
    int fw = juce::jmax (fwLeast, exportTargetBox.getSelectedId() == wavetableTargetId
                                      ? juce::jmax (220, juce::jmin (300, R (260.0f * s)))
                                      : juce::jmax (140, juce::jmin (200, R (170.0f * s))));
    const int tw = juce::jmax (96, juce::jmin (124, R (108.0f * s)));
    const int targetW = juce::jmax (tw, comboWidthForItems (exportTargetBox));
    int lw = juce::jmax (156, juce::jmin (220, R (172.0f * s)));
    const int monoText = (int) std::ceil (exportMonoLabel.getFont().getStringWidthFloat (exportMonoLabel.getText()));
    const int ow = juce::jmax (56, juce::jmin (80, monoText));
    const int ns = juce::jmax (120, juce::jmin (300, R (168.0f * s)));
    const int pp = juce::jmax (110, juce::jmin (200, R (0.78f * (float) juce::jmax (160, juce::jmin (260, R (220.0f * s))))));

    // Name editor and peak widths: the name editor gives way in 8-pixel steps.
    const int F = mw + tw + targetW + fw + lw + ow + 2 * zw + (rw - 32);
    // The room the peak column asks for when r pixels are left: at least 72 for the slider, at
    // most pp, plus 6.
    const auto peak = [pp] (int r) { return r < 72 ? 78 : juce::jmin (pp, r) + 6; };
    int nw = ns;
    if (F + ns + 190 + peak (A - F - ns - 196) > A)
    {
        // r and T already describe a name editor 8 pixels narrower than n, which is why the result
        // is n - 8. A start of 144 that never fits goes down to n = 104, where the test for 108
        // stops it, and gives 96.
        int n = ns, r = A - F - ns - 188, T = F + ns + 182;
        for (;;)
        {
            if (peak (r) + T <= A)
                break;
            r += 8;
            T -= 8;
            if (n <= 108)
                break;
            n -= 8;
        }
        nw = n - 8;
    }
    const int freeRoom = A - F - 10;
    // The peak slider takes the free room first, between 72 and pp. What is then left over goes to
    // the name editor, up to 360, so on a wide window the name gains and the slider stops growing.
    int pw = juce::jmax (72, juce::jmin (pp, freeRoom - nw - 186));
    if (freeRoom - nw - pw - 186 > 0)
        nw = juce::jmin (360, freeRoom - pw - 186);

    // The name editor keeps at least 96 pixels: a name cut to a few letters
    // reads as another name. Where the boxes' texts took the room the row has
    // not got, the "Loop on Release" column narrows to its label, the format
    // and MIDI boxes to what their items need (the wide wavetable formats at
    // the smallest window) and the peak slider to 72 before the name editor
    // gives way down to 96; only a row that still cannot hold both sides (the
    // wavetable formats at the smallest window) takes the peak slider to 56
    // and then the name editor below 96, rather than the two sides of the row
    // running into each other.
    nw = juce::jmax (nw, 96);
    {
        const int lwLeast = juce::jmin (lw, measureHeaderLabelWidth (loopOnReleaseLabel));
        // This sum has to mirror the placement below, gap by gap. If a gap there changes and this
        // does not, the narrowing loop stops too early and the left and right groups overlap, or
        // too late and a box is cut for nothing.
        const auto total = [&]
        {
            return mw + rw + 34 + nw + tw + 20 + targetW + 20 + fw + 20 + pw + 20 + ow + 8 + 20 + lw + 20 + 2 * zw + 2;
        };
        // One control gives way per pass, the first in the order that is still above its floor,
        // and jmax keeps a 2 pixel step from going below an odd floor. The loop ends when the row
        // fits or when all five have reached their floors, so it finishes on a window of any
        // width.
        while (total() > A && (lw > lwLeast || fw > fwLeast || mw > mwLeast || pw > 56 || nw > 56))
        {
            if (lw > lwLeast)
                lw = juce::jmax (lwLeast, lw - 2);
            else if (fw > fwLeast)
                fw = juce::jmax (fwLeast, fw - 2);
            else if (mw > mwLeast)
                mw = juce::jmax (mwLeast, mw - 2);
            else if (pw > 72)
                pw = juce::jmax (72, pw - 2);
            else if (nw > 96)
                nw = juce::jmax (96, nw - 2);
            else if (pw > 56)
                pw = juce::jmax (56, pw - 2);
            else
                nw = juce::jmax (56, nw - 2);
        }
    }

    // A separator left of the row's start is dropped; that happens when the right groups have been
    // pushed past the left edge.
    const auto separator = [&] (int x, bool ok)
    {
        if (xL < x && ok)
            headerSeparatorLines.push_back ({ x, sepTop, sepBottom });
    };
    // The label may be null for a control without a heading; the format box uses this and reads as
    // part of the target group beside it. The control row stays on the same line either way.
    const auto group = [&] (juce::Label* label, juce::Component& control, int x, int w)
    {
        if (label != nullptr)
        {
            showAt (*label, x, labelY, w, 14);
            setJustificationIfDifferent (*label, juce::Justification::centredLeft);
        }
        showAt (control, x, controlY, w, 32);
    };

    // Left groups.
    group (&midiInLabel, midiInputBox, xL, mw);
    showAt (rescanMidiButton, xL + mw + 8, controlY, rw, 32);
    const int nameX = xL + mw + rw + 28;
    separator (nameX - 10, nameX - 10 < xR);
    group (&patchNameLabel, namePrefixEditor, nameX, nw);
    const int applyX = nameX + nw + 6;
    showAt (applyToAllHeaderButton, applyX, controlY, tw, 32);
    separator (applyX + tw + 10, applyX + tw + 10 < xR);

    // Right groups, from the right edge leftwards.
    const int ex = xR - (2 * zw + 2);
    showAt (exportSectionLabel, ex, labelY, 2 * zw + 2, 14);
    setJustificationIfDifferent (exportSectionLabel, juce::Justification::centredLeft);
    showAt (zipButton, ex, controlY, zw, 32);
    showAt (folderButton, ex + zw + 2, controlY, zw, 32);
    separator (ex - 10, ex < xS);

    const int lx = ex - 20 - lw;
    group (&loopOnReleaseLabel, loopOnReleaseToggle, lx, lw);
    separator (lx - 10, lx < xS);

    const int mx = lx - 20 - (ow + 8);
    group (&exportMonoLabel, exportMonoToggle, mx, ow + 8);
    // The column's label already names the switch, so the toggle carries no text in this layout.
    // The older grid, which has no such label, sets "Mono" again.
    setButtonTextIfDifferent (exportMonoToggle, "");
    separator (mx - 10, mx < xS);

    const int px = mx - 20 - pw;
    group (&exportPeakLabel, exportPeakSlider, px, pw);
    separator (px - 10, px < xS);

    const int fx = px - 20 - fw;
    group (nullptr, exportFormatBox, fx, fw);
    separator (fx - 10, fx < xS);

    group (&exportTargetLabel, exportTargetBox, fx - 20 - targetW, targetW);

    livePlayToggle.setBounds ({});
}

//==============================================================================
void MainComponent::layoutLanding (int ox, int cw, float s, int g, int bodyTop, int bodyHeight)
{
    const int rowImportX = importButton.getX(); // still the row-1 position
    const int bw0 = cw - 32;
    // At cw = 1400 and ox = 0 bw0 is 1368, tw is 680, xc is 540 and hx is 360, which puts the
    // column's middle at 700. Below a window width of 1340 the column stays 620 wide.
    const int tw = juce::jmax (1308, bw0) - 688;
    const int xc = ox + (juce::jmax (288, bw0) - 288) / 2;
    const int hx = xc + 160 - tw / 2;
    const int bh = juce::jmax (100, bodyHeight);
    const float us = juce::jlimit (0.75f, 1.25f, uiScale);
    const float ts = getBrindlexLookAndFeel().textScale;

    const int ih = measureWrappedTextHeight (landingSubtitleLabel.getText(), tw, 22, us, ts);
    const int dh = juce::jmax (88, measureWrappedTextHeight (landingDropLabel.getText(), tw - 32, 40, us, ts));

    // Centres the stack vertically. The upper limit keeps 100 pixels below the top margin, so the
    // margin gives way before the content does.
    const int tp = juce::jlimit (0, juce::jmax (0, bh - 100), (bh - ih - dh - 396) / 2);
    const int rm = bh - 100 - tp;
    const int lh = juce::jmin (48, rm);
    const int yt = bodyTop + tp;

    const int vx = xc + 280 < hx ? hx : juce::jmin (xc + 280, hx + tw - 132);
    showAt (versionLabel, vx, yt + 62, 132, juce::jmax (32, lh) - 12);
    setLabelTextIfDifferent (versionLabel, "2.1.0");
    // The label's box overlaps the logo's area, so it has to be in front to be seen.
    versionLabel.toFront (false);

    // The theme's logo, or the product name when that logo is missing.
    auto* landingLogo = darkThemeEnabled && whiteLogoAlt != nullptr ? whiteLogoAlt.get() : darkLogo.get();
    if (landingLogo != nullptr && lh > 0)
    {
        landingLogo->setVisible (true);
        landingLogo->setTransformToFit (juce::Rectangle<int> (hx, yt + 50, tw, lh).toFloat(),
                                        juce::RectanglePlacement::centred);
        hideAndZero ({ &landingTitleLabel });
    }
    else
    {
        showAt (landingTitleLabel, hx, yt + 50, tw, lh);
    }

    const int a = juce::jmin (10, rm - lh);
    const int introY = yt + 50 + lh + a;
    const int introH = juce::jmin (ih, rm - lh - a);
    showAt (landingSubtitleLabel, hx, introY, tw, introH);

    const int r = rm - lh - a - introH;
    const int b = juce::jmin (22, r);
    const int kh = juce::jmin (166, r - b);
    // Two cards and the 28 pixels between them fill the column: with bw0 = 1368 kw is 326, and 2 *
    // 326 + 28 = 680 is tw. The 716 here and the 688 of tw belong together, so change both or
    // neither.
    const int kw = (juce::jmax (1308, bw0) - 716) / 2;
    const int cardsY = introY + introH + b;
    landingUploadCardBounds = { hx + tw / 2 - 14 - kw, cardsY, kw, juce::jmax (0, kh) };
    landingAutosampleCardBounds = { hx + tw / 2 + 14, cardsY, kw, juce::jmax (0, kh) };

    // The header's own two buttons are moved over the cards and made fully transparent, so a click
    // on a card runs the same action as the button in the editor. The next editor layout puts them
    // back into row 1 and editorHeaderButtons() restores their looks.
    importButton.setBounds (landingUploadCardBounds);
    autosampleButton.setBounds (landingAutosampleCardBounds);
    for (auto* button : { &importButton, &autosampleButton })
    {
        setButtonTextIfDifferent (*button, "");
        setTriColours (*button, juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                       juce::Colours::transparentBlack);
        button->setVisible (true);
    }

    const int c = juce::jmin (18, r - b - kh);
    // The drop zone takes the height that is left after everything above it, at most the label's
    // height plus 16 pixels on each side. The label inside may therefore end up with no height
    // while the zone still has some.
    landingDropZoneBounds = { hx, cardsY + kh + c, tw, juce::jmax (0, juce::jmin (dh + 32, r - b - kh - c)) };
    showAt (landingDropLabel, hx + 16, landingDropZoneBounds.getY() + 16, tw - 32,
            juce::jmax (0, landingDropZoneBounds.getHeight() - 32));

    // Row 1 on the landing screen: no mode buttons, no chevron.
    const int importX = rowImportX;
    // The theme button moves into the place of the hidden mode buttons, and the four icons are
    // centred again between it and the import button's old place. layOutWindow() had placed them
    // for five buttons including the chevron.
    themeToggleButton.setTopLeftPosition (headerTitleBounds.getRight() + g, 7);
    const int small = juce::jmax (26, R (32.0f * s));
    const int width = 4 * small + 3 * g;
    const int L = themeToggleButton.getRight() + g;
    const int Rr = importX - g;
    const int pad = juce::jmax (0, (Rr - L - width) / 2);
    int x = L + pad + width <= Rr ? L + pad : juce::jmax (L, Rr - width);
    for (auto* b2 : std::initializer_list<juce::Component*> { &homeButton, &tourHelpButton, &undoButton, &redoButton })
    {
        b2->setBounds (x, 7, small, 30);
        x += small + g;
    }
    chevronButton.setBounds ({});
    homeButton.setVisible (true);
}

//==============================================================================
void MainComponent::layoutHeaderControls (juce::Rectangle<int> strip, float s)
{
    const int x = strip.getX(), y = strip.getY(), w = strip.getWidth(), h = strip.getHeight();
    const int W = juce::jmax (0, w - 24);
    // Height is handed out in order: tabs, gap, top padding, bottom padding, then the row. A strip
    // of 146 leaves 122, which is 40 + 8 + 10 + 10 + 54, so the 54 pixel row fits exactly with
    // offset 0. A shorter strip loses the last parts of that list first.
    int rest = juce::jmax (0, h - 24);
    const int tabHeight = juce::jmin (rest, 40);
    expertTabs.setBounds (x + 12, y + 12, W, tabHeight);
    rest -= tabHeight;
    const int gap = juce::jmin (rest, 8);
    rest -= gap;
    const int padTop = juce::jmin (rest, 10);
    rest -= padTop;
    const int rowTop = y + 12 + tabHeight + gap + padTop;
    const int padBottom = juce::jmin (rest, 10);
    rest -= padBottom;
    const int offset = juce::jmax (0, (rest - 54) / 2);
    const int labelTop = rowTop + offset + 4;
    const int controlTop = rowTop + offset + 22;
    const int right = x + W + 2;
    const int innerLeft = x + 22;

    // Dividers outside the strip are dropped, so groups that were pushed over the edge of a narrow
    // window do not draw lines beside it.
    const auto divider = [&] (int at)
    {
        if (innerLeft < at && at < right)
            headerSeparatorLines.push_back ({ at, rowTop + offset, rowTop + offset + 54 });
    };
    const auto L = [&] (juce::Label& label, int lx, int lw) { showAt (label, lx, labelTop, lw, 14); };
    const auto C = [&] (juce::Component& c, int cx, int cwidth) { showAt (c, cx, controlTop, cwidth, 32); };

    // Common first steps.
    for (auto* c : expertStripControls())
    {
        c->setVisible (false);
        c->setBounds ({});
    }
    setJustificationIfDifferent (loopAlgorithmLabel, juce::Justification::centredLeft);
    setJustificationIfDifferent (reverbLabel, juce::Justification::centredLeft);
    loopFindTabButton.setBounds ({});
    livePlayTabButton.setBounds ({});

    // An index of 0 or below selects the live tab, 1 the loop tab, and anything higher falls to
    // the export tab, so an unexpected index still shows a complete tab.
    const bool liveTab = expertHeaderTabIndex < 1;
    roundRobinToggle.setVisible (liveTab);
    showSampledKeysToggle.setVisible (liveTab);
    liveMonoMonitorToggle.setVisible (liveTab);

    if (liveTab)
    {
        const int x0 = innerLeft;
        const int rescanW = textButtonWidth (*this, rescanMidiButton, clampInt (R (68.0f * s), 60, 76));
        const int reverbW = clampInt (R (50.0f * s), 46, 56);
        int midiW = clampInt (R (156.0f * s), 132, 188);
        int modeW = clampInt (R (148.0f * s), 124, 176);
        int envW = clampInt (R (118.0f * s), 96, 150);
        int attackW = envW, releaseW = envW;

        // 314 is the sum of the fixed parts placed below: 28 + 8 + 60 + 80 + 78 and three group
        // gaps of 20. When a gap or a switch width changes, this number has to follow, or the
        // reverb buttons miss the right edge.
        const int avail = juce::jmax (0, right - x0) - rescanW - 4 * reverbW - 314;
        const int need = midiW + modeW + 2 * envW;
        if (avail > need)
        {
            // Spare room is shared 12, 28, 30 and the rest, with the release slider taking what
            // whole-number division drops. An extra of 55 gives 6, 15, 16 and 18. The MIDI box
            // stops at 200, and what it could not use stays free.
            const int extra = avail - need;
            midiW = juce::jmin (200, midiW + extra * 12 / 100);
            modeW += extra * 28 / 100;
            attackW = envW + extra * 30 / 100;
            releaseW = envW + extra - (extra * 12 / 100 + extra * 28 / 100 + extra * 30 / 100);
        }
        else if (avail < need)
        {
            // All four widths shrink by the same factor and stop at their own minimum. avail is
            // raised to 1 so that a strip with no room gives a tiny factor and not zero or a
            // negative one.
            const float f = (float) juce::jmax (1, avail) / (float) need;
            midiW = juce::jmax (120, R ((float) midiW * f));
            modeW = juce::jmax (112, R ((float) modeW * f));
            envW = juce::jmax (88, R ((float) envW * f));
            attackW = releaseW = envW;
        }
        // Done after the sharing, so the box shows its items whole even where its share would be
        // smaller; the controls to the right then move over by the difference.
        midiW = juce::jmax (midiW, comboWidthForItems (midiInputBox));

        L (midiInLabel, x0, midiW);
        C (midiInputBox, x0, midiW);
        C (rescanMidiButton, x0 + midiW + 8, rescanW);
        divider (x0 + midiW + 8 + rescanW + 10);

        const int m = x0 + midiW + rescanW + 28;
        L (livePlayModeLabel, m, modeW);
        C (livePlayModeBox, m, modeW);
        const int rrX = m + modeW + 8;
        C (roundRobinToggle, rrX, 52);
        C (showSampledKeysToggle, rrX + 60, 72);
        const int monoX = rrX + 60 + 80;
        C (liveMonoMonitorToggle, monoX, 78);
        divider (monoX + 78 + 10);

        const int attackX = monoX + 78 + 20;
        L (attackLabel, attackX, attackW);
        C (liveAttackSlider, attackX, attackW);
        divider (attackX + attackW + 10);

        const int releaseX = attackX + attackW + 20;
        L (releaseLabel, releaseX, releaseW);
        C (liveReleaseSlider, releaseX, releaseW);
        divider (releaseX + releaseW + 10);

        const int reverbX = releaseX + releaseW + 20;
        L (reverbLabel, reverbX, 4 * reverbW);
        for (size_t i = 0; i < reverbButtons.size(); ++i)
            C (reverbButtons[i], reverbX + (int) i * reverbW, reverbW);

        // This is more than a refresh of the look: without variants it also switches round-robin
        // play off, and it clears the counters each time the tab is laid out.
        updateRoundRobinToggle();
    }
    else if (expertHeaderTabIndex == 1)
    {
        const int Rx = right;
        const int algW = clampInt (R (82.0f * s), 72, 94);
        const int blendW = clampInt (R (44.0f * s), 40, 52);
        const int envelopeW = clampInt (R (78.0f * s), 68, 92);
        const int sliderW = clampInt (R (212.0f * s), 176, 248);
        const int tailW = clampInt (R (116.0f * s), 100, 132);
        int a = 0;

        if (selectedLoopAlgorithm == 2)
        {
            setLabelTextIfDifferent (helixBlendLabel, "BLEND");
            for (int i = 3; i >= 0; --i)
                C (helixBlendButtons[(size_t) i], Rx - (4 - i) * blendW, blendW);
            L (helixBlendLabel, Rx - 4 * blendW, 4 * blendW);
            // helixW is chosen so that both branches give the same a. At full scale the first is
            // 176 + 8 + 348 = 532 pixels wide and the second 312 + 8 + 212 = 532, so the controls
            // further left do not jump when the algorithm is switched.
            const int helixW = sliderW + 4 * envelopeW - 4 * blendW;
            a = Rx - 4 * blendW - 8 - helixW;
            C (helixAmountSlider, a, helixW);
            L (helixAmountLabel, a, helixW);
        }
        else
        {
            // The blend label serves as the heading of whichever four buttons stand on the right,
            // so both branches have to set its text.
            setLabelTextIfDifferent (helixBlendLabel, "FADE CURVE");
            juce::TextButton* envelopes[] = { &curveEqualButton, &curveSmoothButton, &curveLateButton,
                                              &curveLinearButton };
            for (int i = 3; i >= 0; --i)
                C (*envelopes[i], Rx - (4 - i) * envelopeW, envelopeW);
            L (helixBlendLabel, Rx - 4 * envelopeW, 4 * envelopeW);
            a = Rx - 4 * envelopeW - 8 - sliderW;
            C (globalCrossfadeSlider, a, sliderW);
            L (globalCrossfadeLabel, a, sliderW);
        }
        setJustificationIfDifferent (helixBlendLabel, juce::Justification::centredLeft);
        setJustificationIfDifferent (globalCrossfadeLabel, juce::Justification::centredLeft);

        const int t = a - tailW;
        C (releaseTailToggle, t, tailW);
        divider (t - 10);

        // The three algorithm buttons are placed without gaps from right to left. The label and
        // the groups further left read the position of fluxButton, so it must be placed before
        // them.
        C (helixButton, t - 20 - algW, algW);
        C (xrayButton, t - 20 - 2 * algW, algW);
        C (fluxButton, t - 20 - 3 * algW, algW);
        L (loopAlgorithmLabel, fluxButton.getX(), 3 * algW);
        int gx = fluxButton.getX();

        if (! autosamplerOpen)
        {
            divider (gx - 10);
            // With a two-layer split the group also holds the two layer buttons and gets twice the
            // width, 244 instead of 122 at full scale. The test is the same as in
            // layoutCaptureModeButtons(); if they differed, four buttons would be squeezed into
            // room for two.
            const bool split = expertMode && ! samples.empty() && commonSplitNote (samples).has_value();
            int modeW = clampInt (R (72.0f * s), 64, 80) + clampInt (R (50.0f * s), 44, 56);
            if (split)
                modeW *= 2;
            gx = gx - 20 - modeW;
            captureModeLabel.setVisible (true);
            loopModeButton.setVisible (true);
            oneShotModeButton.setVisible (true);
            layoutCaptureModeButtons ({ gx, controlTop }, modeW);
            L (captureModeLabel, gx, modeW);
            setJustificationIfDifferent (captureModeLabel, juce::Justification::centredLeft);
        }

        divider (gx - 10);
        int edge = gx - 20;
        layoutHeaderButtonGroup (edge, s, labelTop, controlTop);
    }
    else
    {
        const int Rx = right;
        const int buttonW = clampInt (R (50.0f * s), 44, 56);
        int exportW = 2 * buttonW + 2;
        // The combo boxes never get narrower than their longest item needs.
        const int formatMin = comboWidthForItems (exportFormatBox);
        const int targetMin = comboWidthForItems (exportTargetBox);
        const int tailMin = comboWidthForItems (tailModeBox);
        int formatW = juce::jmax (formatMin, exportTargetBox.getSelectedId() == wavetableTargetId
                                                 ? clampInt (R (260.0f * s), 220, 300)
                                                 : clampInt (R (170.0f * s), 140, 200));
        int targetW = juce::jmax (targetMin, clampInt (R (108.0f * s), 96, 124));
        int nameW = clampInt (R (0.68f * (float) clampInt (R (240.0f * s), 170, 280)), 100, 220);
        int loopOnReleaseW = clampInt (R (172.0f * s), 156, 220);
        int loopOnlyW = clampInt (R (114.0f * s), 102, 132);
        int monoW = clampInt (R (64.0f * s), 56, 72);
        int tailW = juce::jmax (tailMin, clampInt (R (168.0f * s), 140, 200));
        int applyW = clampInt (R (92.0f * s), 80, 104);

        const int avail = juce::jmax (0, right - innerLeft);
        // The peak slider starts with whatever the other columns leave. 168 is the 16 gaps of 10
        // pixels, the 6 before the apply button and the 2 between the two export buttons, the same
        // parts that total() counts.
        int peakW = clampInt (avail - (targetW + applyW + nameW + loopOnlyW + monoW + loopOnReleaseW + tailW
                                       + 2 * buttonW + formatW) - 168,
                              96, 280);
        int gapW = 10;
        const int loopOnlyMin = measureHeaderLabelWidth (exportLoopOnlyLabel);
        const int loopOnReleaseMin = measureHeaderLabelWidth (loopOnReleaseLabel);
        const int monoMin = measureHeaderLabelWidth (exportMonoLabel);

        // The 16 gaps are two for each of the seven next() calls below and two before the name
        // group. Adding a column means adding its width and two gaps here.
        const auto total = [&]
        {
            return applyW + loopOnReleaseW + exportW + peakW + tailW + formatW + targetW + nameW + monoW + loopOnlyW
                 + 16 * gapW + 6;
        };

        // The first pass gives up the cheapest room first. A gap step frees 16 pixels at once, so
        // going from 10 to 4 frees 96 before any control narrows; then come columns wider than
        // their labels, the name, the boxes and the buttons. The step limit bounds the loop, and
        // the final break ends it when nothing is left to take.
        for (int step = 0; step < 160 && total() > avail; ++step)
        {
            if (gapW >= 5) --gapW;
            else if (loopOnReleaseW > loopOnReleaseMin) loopOnReleaseW = juce::jmax (loopOnReleaseW - 2, loopOnReleaseMin);
            else if (loopOnlyW > loopOnlyMin) loopOnlyW = juce::jmax (loopOnlyW - 2, loopOnlyMin);
            else if (monoW > monoMin) monoW = juce::jmax (monoW - 2, monoMin);
            else if (nameW > 72) nameW = juce::jmax (nameW - 4, 72);
            else if (formatW > juce::jmax (118, formatMin)) formatW = juce::jmax (formatW - 4, formatMin);
            else if (tailW > juce::jmax (118, tailMin)) tailW = juce::jmax (tailW - 4, tailMin);
            else if (targetW > juce::jmax (88, targetMin)) targetW = juce::jmax (targetW - 4, targetMin);
            else if (exportW > 88) exportW -= 4;
            else if (applyW > 72) applyW -= 2;
            else if (peakW > 96) peakW = juce::jmax (peakW - 4, 96);
            else if (peakW > 78) peakW = juce::jmax (peakW - 2, 78);
            else break;
        }

        // The second pass works pixel by pixel towards harder floors, such as a gap of 2 and a
        // name of 56, and runs only if the first was not enough. The floors measured from labels
        // and box items still hold here.
        for (int step = 0; step < 400 && total() > avail; ++step)
        {
            if (gapW >= 3) --gapW;
            else if (loopOnReleaseW > loopOnReleaseMin) --loopOnReleaseW;
            else if (loopOnlyW > loopOnlyMin) --loopOnlyW;
            else if (monoW > monoMin) --monoW;
            else if (nameW > 56) --nameW;
            else if (formatW > juce::jmax (100, formatMin)) --formatW;
            else if (tailW > juce::jmax (100, tailMin)) --tailW;
            else if (targetW > juce::jmax (80, targetMin)) --targetW;
            else if (exportW > 80) --exportW;
            else if (applyW > 64) --applyW;
            else if (peakW > 78) --peakW;
            else break;
        }

        // Gives the peak slider the room that is still free, including what coarse steps of the
        // first pass took beyond need, up to 280.
        if (right > innerLeft && avail - total() > 0)
            peakW = juce::jmin (280, peakW + (avail - total()));

        const auto labelled = [&] (juce::Label* label, juce::Component& control, int gx, int gw)
        {
            if (label != nullptr)
            {
                L (*label, gx, gw);
                setJustificationIfDifferent (*label, juce::Justification::centredLeft);
            }
            C (control, gx, gw);
        };

        int gx = Rx - exportW;
        L (exportSectionLabel, gx, exportW);
        setJustificationIfDifferent (exportSectionLabel, juce::Justification::centredLeft);
        // Both buttons get the same width and the middle gap absorbs an odd pixel: 102 gives 50 +
        // 2 + 50, and 81 gives 39 + 3 + 39.
        const int half = (exportW - 2) / 2;
        C (zipButton, gx, half);
        C (folderButton, Rx - half, half);

        // Moves gx, the left edge of what is already placed, past two gaps and the new column,
        // with the divider in the middle of those gaps. The calls below therefore run from the
        // rightmost column to the leftmost, and changing their order changes the row.
        const auto next = [&] (juce::Label* label, juce::Component& control, int gw)
        {
            divider (gx - gapW);
            gx = gx - 2 * gapW - gw;
            labelled (label, control, gx, gw);
        };
        next (&loopOnReleaseLabel, loopOnReleaseToggle, loopOnReleaseW);
        next (&exportLoopOnlyLabel, exportLoopOnlyToggle, loopOnlyW);
        next (&exportMonoLabel, exportMonoToggle, monoW);
        setButtonTextIfDifferent (exportMonoToggle, "");
        next (&exportPeakLabel, exportPeakSlider, peakW);
        next (&exportTailLabel, tailModeBox, tailW);
        next (nullptr, exportFormatBox, formatW);
        next (&exportTargetLabel, exportTargetBox, targetW);

        divider (gx - gapW);
        // The name starts 6 pixels further left than X, which is what opens the gap between it and
        // the apply button. The last + 6 in total() pays for it.
        const int X = gx - 2 * gapW - nameW - applyW;
        L (patchNameLabel, X - 6, nameW);
        setJustificationIfDifferent (patchNameLabel, juce::Justification::centredLeft);
        C (namePrefixEditor, X - 6, nameW);
        C (applyToAllHeaderButton, X + nameW, applyW);
    }

    updateCaptureModeButtons();
}

// Divides a given width among the mode buttons, and the two layer buttons if there is a split and
// the loop tab is selected. With 244 pixels each layer button gets 60 and each mode button 58;
// without a split 122 gives 61 and 61. It sets just the bounds of the mode buttons, so the caller
// makes them visible.
void MainComponent::layoutCaptureModeButtons (juce::Point<int> topLeft, int width)
{
    const int x = topLeft.x, y = topLeft.y;
    const bool split = expertMode && ! samples.empty() && commonSplitNote (samples).has_value();

    if (split && expertHeaderTabIndex == 1)
    {
        const int layerW = juce::jmax (46, (width - 4) / 4);
        showAt (layer1Button, x, y, layerW, 32);
        showAt (layer2Button, x + layerW + 4, y, layerW, 32);
        const int rest = juce::jmax (0, width - (2 * layerW + 8));
        const int loopW = juce::jmax (36, rest / 2);
        loopModeButton.setBounds (x + 2 * layerW + 8, y, loopW, 32);
        oneShotModeButton.setBounds (loopModeButton.getRight(), y, rest - loopW, 32);
    }
    else
    {
        hideAndZero ({ &layer1Button, &layer2Button });
        const int loopW = juce::jmax (36, width / 2);
        loopModeButton.setBounds (x, y, loopW, 32);
        oneShotModeButton.setBounds (x + loopW, y, width - loopW, 32);
    }
}

// rightEdge is both input and result: the group is built leftwards from it and its own left edge
// is written back. At full scale an edge of 500 puts the clear button at 436 and the four
// snapshots at 400, 364, 328 and 292, and 292 is returned. The label spans the whole group, 208
// pixels.
void MainComponent::layoutHeaderButtonGroup (int& rightEdge, float s, int labelTop, int controlTop)
{
    const int clearW = clampInt (R (64.0f * s), 52, 76);
    int e = rightEdge - clearW;
    showAt (clearBatchSnapshotsButton, e, controlTop, clearW, 32);
    const int clearRight = e + clearW;

    const int buttonW = clampInt (R (32.0f * s), 28, 38);
    const int spacing = R (4.0f * s) >= 4 ? R (4.0f * s) : 3;
    for (int i = 3; i >= 0; --i)
    {
        e = e - buttonW - spacing;
        showAt (batchSnapshotButtons[(size_t) i], e, controlTop, buttonW, 32);
    }

    showAt (batchSnapshotsLabel, e, labelTop, clearRight - e, 14);
    setJustificationIfDifferent (batchSnapshotsLabel, juce::Justification::centredLeft);
    rightEdge = e;
}

// Reads the font the label has now, so applyUiTextScale() must come before the layout. Short or
// empty texts count as 40 pixels, so a column never narrows below 44 on account of its label.
int MainComponent::measureHeaderLabelWidth (juce::Label& label) const
{
    const int width = (int) std::ceil (label.getFont().getStringWidthFloat (label.getText()));
    return juce::jmax (40, width) + 4;
}

// The layouts use different tab controls: two toggle buttons before version 2, one tab bar from
// then on. In the bar the selection is passed with false so that setting it from code does not
// send a change message.
void MainComponent::refreshExpertHeaderTabs()
{
    if (expertHeaderLayoutVersion != 2)
    {
        styleToggleButton (loopFindTabButton, ! livePlayTabSelected);
        styleToggleButton (livePlayTabButton, livePlayTabSelected);
        return;
    }

    expertTabs.setCurrentTabIndex (clampInt (expertHeaderTabIndex, 0, 2), false);
    // Clamped again to the tabs that exist. Without tabs this gives -1 and the loop below does not
    // run.
    const int selected = clampInt (expertHeaderTabIndex, 0, expertTabs.getNumTabs() - 1);
    bool changed = false;
    for (int i = 0; i < expertTabs.getNumTabs(); ++i)
    {
        const juce::Colour colour (i == selected ? 0xff354a62 : 0xff24242c);
        if (expertTabs.getTabBackgroundColour (i) != colour)
        {
            expertTabs.setTabBackgroundColour (i, colour);
            changed = true;
        }
    }
    if (changed)
        expertTabs.repaint();
}

void MainComponent::updateCaptureModeButtons()
{
    styleToggleButton (loopModeButton, loopModeEnabled);
    styleToggleButton (oneShotModeButton, ! loopModeEnabled);
    loopModeButton.repaint();
    oneShotModeButton.repaint();
}

//==============================================================================
// The older three-column Expert header of sessions that ask for it.
void MainComponent::layoutLegacyExpertBand (int ox, int cw, int y0, int b1, float s)
{
    const int h = juce::jmin (28, b1);
    const int u = b1 - h;
    int C = juce::jmax (220, R (380.0f * s));
    // 222 pixels are kept for the export column, 182 and a margin of 20 on each side. A window
    // 1200 wide gives C = 326 and an export column of 506 pixels, from 674 to 1180.
    if (cw < 2 * C + 222)
        C = juce::jmax (160, (cw - 222) / 2);
    const int x1 = ox + 20;
    const int w1 = C - 40;
    const int x2 = ox + C + 21;
    const int x3 = ox + 2 * C + 22;
    const int w3 = juce::jmax (182, cw - 2 * C) - 42;
    const auto at = [y0] (int dy) { return y0 + dy; };

    hideAndZero ({ &expertTabs, &exportTailLabel, &exportSectionLabel, &exportMonoLabel, &liveFadeInToggle,
                   &liveFadeOutToggle, &reverbCombo });

    // Round-robin toggle: usable only when some sample has variants.
    const bool rr = roundRobinsExist (samples);
    roundRobinToggle.setEnabled (rr);
    roundRobinToggle.setAlpha (rr ? 1.0f : 0.4f);

    // The live-play rows: MIDI input, audition mode with attack, release and the
    // three switches, then the reverb buttons. rows = label and control tops.
    struct LiveRows
    {
        int midiLabel, midi, modeLabels, modeRow, reverbLabel, reverb;
    };
    const auto liveColumn = [&] (int lx, int lw, LiveRows rows)
    {
        showAt (midiInLabel, lx, at (rows.midiLabel), lw, 14);
        const int rescanPref = juce::jmax (64, R ((float) (C - 24) / 360.0f * 64.0f));
        const int boxW = juce::jmax (0, juce::jmin (360, lw - 8 - rescanPref));
        showAt (midiInputBox, lx, at (rows.midi), boxW, 32);
        showAt (rescanMidiButton, lx + boxW + 8, at (rows.midi), juce::jmin (rescanPref, juce::jmax (0, lw - boxW - 8)), 32);

        // Box, sliders and "RR" share the room left of "Keys", which ends 126
        // pixels before the column's end; "Mono" ends at the column's edge.
        const int keysW = juce::jmax (0, juce::jmin (72, C - 126));
        // Pieces are cut from the left, and each is limited to what the row still has. "RR" is
        // measured before the release slider is cut, so in a tight row the release slider gives
        // way first.
        juce::Rectangle<int> row (lx, at (rows.modeRow), juce::jmax (0, C - 126 - keysW), 32);
        const int boxPref = lw > 359 ? juce::jmin (180, lw / 3) : 120;
        const auto box = row.removeFromLeft (juce::jmin (boxPref, row.getWidth()));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
        const auto attack = row.removeFromLeft (juce::jmin ((juce::jmax (176, lw - boxPref) - 16) / 2, row.getWidth()));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
        const int rrW = juce::jmin (60, juce::jmax (0, row.getWidth() - 8));
        const auto release = row.removeFromLeft (juce::jmax (0, row.getWidth() - rrW - 8));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
        const auto rrArea = row.removeFromLeft (rrW);

        showAt (livePlayModeLabel, box.getX(), at (rows.modeLabels), box.getWidth(), 14);
        showAt (attackLabel, attack.getX(), at (rows.modeLabels), attack.getWidth(), 14);
        showAt (releaseLabel, release.getX(), at (rows.modeLabels), release.getWidth(), 14);
        showAt (livePlayModeBox, box.getX(), box.getY(), box.getWidth(), 32);
        showAt (liveAttackSlider, attack.getX(), attack.getY() + 4, attack.getWidth(), 24);
        showAt (liveReleaseSlider, release.getX(), release.getY() + 4, release.getWidth(), 24);
        showAt (roundRobinToggle, rrArea.getX(), rrArea.getY(), rrArea.getWidth(), 32);
        showAt (showSampledKeysToggle, lx + C - 126 - keysW, at (rows.modeRow), keysW, 32);
        showAt (liveMonoMonitorToggle, lx + lw - 78, at (rows.modeRow), 78, 32);
        setButtonTextIfDifferent (liveMonoMonitorToggle, "Mono");

        showAt (reverbLabel, lx, at (rows.reverbLabel), lw, 14);
        const int rw = juce::jmax (44, lw / 4);
        for (size_t i = 0; i < reverbButtons.size(); ++i)
            showAt (reverbButtons[i], lx + (int) i * rw, at (rows.reverb), rw, 32);
    };

    const auto algorithmRow = [&] (int lx, int lw, int labelY, int controlY, int controlH)
    {
        const int bw = juce::jmax (100, juce::jmin (148, R (124.0f * s)));
        const int mw2 = juce::jmax (100, juce::jmin (126, R (112.0f * s)));
        showAt (batchSnapshotsLabel, lx, labelY, bw - 8, 14);
        showAt (captureModeLabel, lx + bw, labelY, mw2 - 8, 14);
        showAt (loopAlgorithmLabel, lx + bw + mw2, labelY, juce::jmax (40, lw - bw - mw2), 14);
        // Five equal slots hold the four snapshots and, in the last one, the clear button. At full
        // scale bw is 124 and each slot 22, so they end before the capture mode group begins.
        const int slotW = juce::jmax (22, (bw - 10) / 5);
        for (size_t i = 0; i < batchSnapshotButtons.size(); ++i)
            showAt (batchSnapshotButtons[i], lx + (int) i * slotW, controlY, slotW, controlH);
        showAt (clearBatchSnapshotsButton, lx + 4 * slotW, controlY, slotW, controlH);
        loopModeButton.setVisible (true);
        oneShotModeButton.setVisible (true);
        captureModeLabel.setVisible (true);
        layoutCaptureModeButtons ({ lx + bw, controlY }, mw2 - 8);
        const int algX = lx + bw + mw2;
        const int algW = juce::jmax (56, (lw - bw - mw2) / 3);
        showAt (fluxButton, algX, controlY, algW, juce::jmin (32, controlH));
        showAt (xrayButton, algX + algW, controlY, algW, juce::jmin (32, controlH));
        showAt (helixButton, algX + 2 * algW, controlY, algW, juce::jmin (32, controlH));
    };

    // Shows either the helix amount with its blend buttons or the crossfade with its curve buttons
    // in the same places. The buttons are 32 high and start 4 pixels above the 24 pixel slider, so
    // both share one centre line. The x of the buttons is returned so the caller can put their
    // label above them.
    const auto helixRow = [&] (int lx, int lw, int top, int labelGap, int sliderW, int buttonMin)
    {
        const bool helix = selectedLoopAlgorithm == 2;
        auto& label = helix ? helixAmountLabel : globalCrossfadeLabel;
        auto& slider = helix ? helixAmountSlider : globalCrossfadeSlider;
        showAt (label, lx, at (top), sliderW, 14);
        showAt (slider, lx, at (top + labelGap), sliderW, 24);
        juce::TextButton* buttons[4] = { &helixBlendButtons[0], &helixBlendButtons[1], &helixBlendButtons[2],
                                         &helixBlendButtons[3] };
        juce::TextButton* curves[4] = { &curveEqualButton, &curveSmoothButton, &curveLateButton, &curveLinearButton };
        const int bx = lx + sliderW + 8;
        const int bwEach = juce::jmax (buttonMin, (lw - sliderW - 8) / 4);
        for (int i = 0; i < 4; ++i)
            showAt (*(helix ? buttons : curves)[i], bx + i * bwEach, at (top + labelGap - 4), bwEach, 32);
        return bx;
    };

    if (expertHeaderLayoutVersion == 0)
    {
        liveColumn (x1, w1, { 16, 34, 86, 104, 156, 174 });
        algorithmRow (x2, w1, at (16), at (30), 32);
        const bool helix = selectedLoopAlgorithm == 2;
        auto& label = helix ? helixAmountLabel : globalCrossfadeLabel;
        auto& slider = helix ? helixAmountSlider : globalCrossfadeSlider;
        showAt (label, x2, at (86), w1, 14);
        showAt (slider, x2, at (100), w1, 24);
        const int each = juce::jmax (helix ? 28 : 44, w1 / 4);
        juce::TextButton* buttons[4] = { &helixBlendButtons[0], &helixBlendButtons[1], &helixBlendButtons[2],
                                         &helixBlendButtons[3] };
        juce::TextButton* curves[4] = { &curveEqualButton, &curveSmoothButton, &curveLateButton, &curveLinearButton };
        for (int i = 0; i < 4; ++i)
            showAt (*(helix ? buttons : curves)[i], x2 + i * each, at (132), each, 32);
    }
    else
    {
        // P is the width of the two left columns together. The tab pair is aligned to its right
        // end, and the second tab takes the odd pixel of pairW: at full scale C is 380, P is 721,
        // and the two tabs of 142 start 437 pixels in.
        const int P = juce::jmax (16, 2 * C - 23) - 16;
        const int tb = juce::jmax (120, R (138.0f * s));
        const int pairW = juce::jmin (2 * tb + 8, P);
        const int tabH = juce::jmin (28, juce::jmax (0, u - 24));
        showAt (loopFindTabButton, x1 + P - pairW, at (12), pairW / 2, tabH);
        showAt (livePlayTabButton, x1 + P - pairW + pairW / 2, at (12), pairW - pairW / 2, tabH);
        loopFindTabButton.setToggleState (! livePlayTabSelected, juce::dontSendNotification);
        livePlayTabButton.setToggleState (livePlayTabSelected, juce::dontSendNotification);
        refreshExpertHeaderTabs();

        // In the full header u is 222 and the tabs are 28 high, so the panel starts at 12 + 28 + 6
        // = 46 and the last row of live controls ends at 210. On a lower header the gap closes
        // first.
        const int panelTop = 12 + tabH + juce::jmin (6, juce::jmax (0, u - 12 - tabH));
        if (livePlayTabSelected)
        {
            // Three rows of 48 pixels, 10 apart, in the painted live panels.
            const int p = panelTop;
            liveColumn (ox + 28, P - 16, { p, p + 16, p + 58, p + 74, p + 116, p + 132 });
        }
        else
        {
            const int inner = juce::jmax (8, P - 8) - 8;
            const int px = x1 + 8;
            algorithmRow (px, inner, at (panelTop + 4), at (panelTop + 18), 58 - 22);
            const int row2 = panelTop + 58 + juce::jmin (12, juce::jmax (0, u - panelTop - 58));
            const int sliderW = juce::jmin (inner, juce::jmax (180, (juce::jmax (8, P - 8) - 16) / 2));
            const int bx = helixRow (px, inner, row2 + 4, 18, sliderW, 40);
            showAt (helixBlendLabel, bx, at (row2 + 4), inner - (bx - px), 14);
            setLabelTextIfDifferent (helixBlendLabel, selectedLoopAlgorithm == 2 ? "BLEND" : "CURVE");
            updateCaptureModeButtons();
        }
    }

    // Column 3: export.
    showAt (exportTargetLabel, x3, at (16), w3, 14);
    const int targetW = juce::jmin (w3, juce::jmax (92, R (100.0f * s)));
    showAt (exportTargetBox, x3, at (30), targetW, 32);
    const int formatPref = exportTargetBox.getSelectedId() == wavetableTargetId ? juce::jmax (220, R (240.0f * s))
                                                                                : juce::jmax (132, R (152.0f * s));
    // The format box gets its wish and the tail box the remainder: with w3 = 506 and a scale of
    // 0.857 the target is 92, the format 132 and the tail 266 pixels.
    const int formatW = juce::jmin (formatPref, juce::jmax (0, w3 - targetW - 8));
    showAt (exportFormatBox, x3 + targetW + 8, at (30), formatW, 32);
    showAt (tailModeBox, x3 + targetW + 8 + formatW + 8, at (30), juce::jmax (0, w3 - targetW - formatW - 16), 32);

    const int packW = juce::jmax (48, R (52.0f * s));
    // This row is a chain from the right: the zip button, the loop switch and at last the peak
    // slider each depend on the control placed just before. The slider fills what remains between
    // its label and the switch, so it has to come last.
    showAt (folderButton, x3 + w3 - packW, at (70), packW, 32);
    showAt (zipButton, x3 + w3 - 2 * packW - 2, at (70), packW, 32);
    const int lorW = juce::jmax (148, R (168.0f * s));
    showAt (loopOnReleaseToggle, zipButton.getX() - 8 - lorW, at (70), lorW, 32);
    const int peakLabelW = juce::jmax (48, R (54.0f * s));
    showAt (exportPeakLabel, x3, at (72), peakLabelW, 30);
    showAt (exportPeakSlider, x3 + peakLabelW + 8, at (70), juce::jmax (0, loopOnReleaseToggle.getX() - 8 - (x3 + peakLabelW + 8)), 32);

    const int loopOnlyW = juce::jmin (w3, juce::jmax (100, R (112.0f * s)));
    showAt (exportLoopOnlyToggle, x3, at (110), loopOnlyW, 32);
    showAt (exportMonoToggle, x3 + loopOnlyW + 8, at (110), juce::jmin (juce::jmax (96, R (108.0f * s)), juce::jmax (0, w3 - loopOnlyW - 8)), 32);
    setButtonTextIfDifferent (exportMonoToggle, "Mono");

    showAt (patchNameLabel, x3, at (176), w3, 14);
    const int applyW = juce::jmin (juce::jmax (182, cw - 2 * C) - 114, juce::jmax (96, w3 * 48 / 100));
    showAt (applyToAllHeaderButton, x3 + w3 - applyW, at (190), applyW, 32);
    showAt (namePrefixEditor, x3, at (190), juce::jmax (0, w3 - applyW - 8), 32);

    updateCaptureModeButtons();
}

//==============================================================================
void MainComponent::layoutSampleCards()
{
    // The card's position and the scroll offset have to be read before placing, because afterwards
    // the old position is gone and a shorter container may already have moved the view. -1 means
    // there is no focused card to hold on to.
    int rememberedY = -1;
    if (focusedIndex >= 0 && focusedIndex < (int) cards.size() && cards[(size_t) focusedIndex] != nullptr)
        rememberedY = cards[(size_t) focusedIndex]->getY();
    const int viewY = cardsViewport.getViewPositionY();

    placeSampleCards (0);

    if (splitDivider != nullptr && splitDividerIndex < 1)
        splitDivider->setVisible (false);

    const int viewportH = cardsViewport.getHeight();
    if (rememberedY >= 0 && cardsViewport.isVisible() && focusedIndex < (int) cards.size()
        && cards[(size_t) focusedIndex] != nullptr)
    {
        const int d = cards[(size_t) focusedIndex]->getY() - rememberedY;
        if (d != 0)
        {
            const int maxY = juce::jmax (0, cardsContainer.getHeight() - viewportH);
            // If the cards above grow by 100, a focused card moves from 400 to 500 and the view
            // from 350 to 450, so the card stays 50 pixels below the top. The limit keeps the view
            // inside the container when the list has become shorter.
            cardsViewport.setViewPosition (cardsViewport.getViewPositionX(), juce::jlimit (0, maxY, viewY + d));
        }
    }

    refreshExportEstimate();
    updateKeyboardFabPlacement();
}

// Cards before first keep their bounds, but their heights are still added up, so the later ones
// land in the right place. Pass 0 to place the whole list.
void MainComponent::placeSampleCards (size_t first)
{
    // The viewport's own width: the 22 pixels taken off leave room for its bar.
    const int vw = cardsViewport.getWidth();
    const int cardW = juce::jmax (222, vw) - 22;
    const int contentW = juce::jmax (222, vw) - 6;
    const bool wavetableCards = exportTargetBox.getSelectedId() == wavetableTargetId;

    // Positions come from the samples, so cards still to be built keep their
    // room; a card whose bounds are unchanged is not touched.
    int y = 8;
    // Runs to the longer of the two lists, since cards may be built later than their samples or
    // outlive them for a moment. A card without a sample counts 48 pixels.
    for (size_t i = 0; i < samples.size() || i < cards.size(); ++i)
    {
        // A split that starts with the first card needs no divider.
        if ((int) i == splitDividerIndex && splitDividerIndex >= 1 && splitDivider != nullptr)
        {
            if (i >= first)
            {
                splitDivider->setBounds (8, y, cardW, 28);
                splitDivider->toFront (false);
            }
            // The divider is 28 high and takes 32 with its gap. It is counted even when it lies
            // before first and is not moved.
            y += 32;
        }

        const int h = i < samples.size() ? sampleCardHeight (samples[i], expertMode, cardTrimPanelsVisible, wavetableCards)
                                         : 48;
        if (i >= first && i < cards.size() && cards[i] != nullptr)
            cards[i]->setBounds (8, y, cardW, h);
        // Each card is followed by 8 pixels: with an excluded card of 48 first, the second card
        // starts at 8 + 48 + 8 = 64.
        y += h + 8;
    }

    // The container is never lower than the viewport, so a short list still fills the visible
    // area.
    cardsContainer.setSize (contentW, juce::jmax (y, cardsViewport.getHeight()));
}

// The height depends only on the arguments, which lets placeSampleCards() reserve room for cards
// that do not exist yet. A card's own layout has to keep to these heights or it is cut off.
int sampleCardHeight (const SampleModel& s, bool expertCard, bool trimPanelShown, bool wavetableCard)
{
    if (! s.includeInExport)
        return 48;

    // The taller seam area is for a valid loop outside wavetable and one-shot mode. Helix, active
    // or pending, removes it unless flux is on or a crossfade is set. An Expert card with such a
    // loop and its trim panel is 92 + 304 = 396 high, one without loop and panel 68 + 200 = 268,
    // and a one-shot card 68 + 229 = 297.
    const bool longSeam = s.hasExistingLoop && s.loopEnd > s.loopStart && ! wavetableCard && ! s.oneShot
                       && (s.fluxMode || s.crossfadeSamples > 0 || ! (s.helixMode || s.helixManualPending));
    const int e = longSeam ? 92 : 68;

    if (s.oneShot)
        return e + 229;
    if (! expertCard)
        return e + 225;
    return e + (trimPanelShown ? 304 : 200);
}

// Finds the first card of the upper layer and prepares the divider in front of it. It sets the
// index, the text and the visibility only; the position comes from placeSampleCards(), so a layout
// of the cards has to follow.
void MainComponent::rebuildEditorSplitDivider()
{
    const auto hide = [this]
    {
        splitDividerIndex = -1;
        if (splitDivider != nullptr)
            splitDivider->setVisible (false);
    };

    const auto split = samples.empty() ? std::nullopt : commonSplitNote (samples);
    if (! split.has_value())
        return hide();

    int first = -1;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        // A stored route decides. A sample without one, possible here because it is left out of
        // the export, is judged by its root note: with a split at 60, root 64 belongs to the upper
        // layer and root 59 does not, nor does a root outside 0 to 127.
        const bool layer2 = s.autosampleDualLayerRoute >= 1
                              ? s.autosampleDualLayerRoute == 2
                              : (s.rootNote >= 0 && s.rootNote <= 127 && s.rootNote >= *split);
        if (layer2)
        {
            first = (int) i;
            break;
        }
    }
    if (first < 0)
        return hide();

    splitDividerIndex = first;
    // Index 0 is kept and not turned into -1, but the divider stays hidden; the other methods test
    // for an index of 1 or more before they use it.
    if (first == 0)
    {
        if (splitDivider != nullptr)
            splitDivider->setVisible (false);
        return;
    }

    if (splitDivider == nullptr)
    {
        // Created on first need and then reused. The click handler holds a SafePointer and not
        // this, so a click that arrives after the editor is gone does nothing.
        splitDivider = std::make_unique<EditorSplitPointDivider>();
        splitDivider->onClick = [safe = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (auto* editor = safe.getComponent())
            {
                // Selecting the layer and its Loop / One Shot state belong to the
                // layer buttons, which keep their own refreshers.
                editor->focusedLayer = 2;
                editor->layoutSampleCards();
            }
        };
        cardsContainer.addAndMakeVisible (*splitDivider);
    }
    // The text is set on each rebuild, because the kept divider may still show an earlier split
    // note.
    splitDivider->labelText = splitNoteLabelText (samples);
    splitDivider->repaint();
    splitDivider->setVisible (true);
}

juce::String MainComponent::splitNoteLabelText (const std::vector<SampleModel>& set)
{
    const auto split = commonSplitNote (set);
    if (! split.has_value())
        return "Split";

    // front() needs no check of its own: commonSplitNote() gives a value only for a set with at
    // least one included sample. The first sample's octave naming is used for the whole label.
    return "Split note " + formatNoteName (*split, set.front().noteNameMiddleCIs3)
         + " (L2 start)   |   L1 below   /   L2 from split up";
}

void MainComponent::layoutScrollIndexToast()
{
    if (! cardsViewport.isVisible())
    {
        scrollIndexToast.setVisible (false);
        return;
    }

    const auto vp = cardsViewport.getBounds();
    // The toast keeps its width unless the viewport is narrower than it plus 20 pixels. A viewport
    // at 16 and 1368 wide with a toast of 200 puts it at 16 + 684 - 100 = 600.
    const int width = juce::jmin (vp.getWidth() - 20, scrollIndexToast.getWidth());
    scrollIndexToast.setBounds (vp.getX() + vp.getWidth() / 2 - width / 2, vp.getY() + 10, juce::jmax (0, width),
                                scrollIndexToast.getHeight());
    if (scrollIndexToast.isVisible())
    {
        scrollIndexToast.toFront (false);
        if (keyboardFabButton.isVisible())
            keyboardFabButton.toFront (false);
    }
}

// Centres the 82 by 34 button on the bottom edge whenever the card list is in use. It can be
// called repeatedly, which both layoutSampleCards() and the window layout do, but it depends on
// the viewport's visibility and so has to run after that is set.
void MainComponent::updateKeyboardFabPlacement()
{
    if (! samples.empty() && ! autosamplerOpen && cardsViewport.isVisible())
    {
        keyboardFabButton.setBounds (getWidth() / 2 - 41, getHeight() - 34, 82, 34);
        keyboardFabButton.setVisible (true);
        keyboardFabButton.toFront (false);
        return;
    }

    keyboardFabButton.setVisible (false);
    keyboardFabButton.setBounds (0, 0, 0, 0);
}

// Without variants the option is switched off as well as greyed out, so a later import with
// variants starts with it off. dontSendNotification keeps this from being taken for a click. The
// counters are cleared in both cases, as they may refer to samples that are gone.
void MainComponent::updateRoundRobinToggle()
{
    if (roundRobinsExist (samples))
    {
        roundRobinToggle.setEnabled (true);
        if (roundRobinToggle.getAlpha() != 1.0f)
            roundRobinToggle.setAlpha (1.0f);
    }
    else
    {
        roundRobinToggle.setEnabled (false);
        if (roundRobinToggle.getAlpha() != 0.4f)
            roundRobinToggle.setAlpha (0.4f);
        roundRobinPlay = false;
        roundRobinToggle.setToggleState (false, juce::dontSendNotification);
    }
    liveRoundRobinCounters.clear();
}

// One combo box serves two lists, wavetable profiles and audio formats, and exportFormatBoxTarget
// records which one it holds. The list is refilled only when that key changes; otherwise at most
// the selection is touched. A requested format is used for audio targets and ignored for the
// wavetable target.
void MainComponent::refreshExportAudioFormatBox (std::optional<int> requested)
{
    const int targetId = exportTargetBox.getSelectedId();

    if (targetId == wavetableTargetId)
    {
        // Limits a stored profile to the ids 1 to 12, so a value outside that range selects an
        // existing entry.
        const int profile = juce::jlimit (1, 12, wavetableProfileId);
        if (exportFormatBoxTarget == wavetableProfileListKey && exportFormatBox.getNumItems() == 12)
        {
            if (exportFormatBox.getSelectedId() != profile)
                exportFormatBox.setSelectedId (profile, juce::dontSendNotification);
        }
        else
        {
            exportFormatBoxTarget = wavetableProfileListKey;
            exportFormatBox.clear (juce::dontSendNotification);
            for (const auto& p : wavetableExportProfiles)
                exportFormatBox.addItem (p.name, p.id);
            wavetableProfileId = profile;
            exportFormatBox.setSelectedId (profile, juce::dontSendNotification);
        }
        exportFormatBox.setTooltip (wavetableExportProfileFor (profile).description);
        updateExportSizeEstimate();
        // The export row is laid out again only if it has a place. A collapsed header empties
        // these bounds, which keeps this call from bringing the row back.
        if (exportRowBounds.getWidth() > 0 && exportRowBounds.getHeight() > 0)
            layoutExportRow (exportRowBounds, ! samples.empty());
        return;
    }

    bool originalOffered = false, lockedAutosample = false;
    for (const auto& s : samples)
    {
        originalOffered = originalOffered || s.importDirectFromLosslessUpload;
        lockedAutosample = lockedAutosample || s.autosampleLockedOutputSamples > 0;
    }
    // The original format is offered when some sample came directly from a lossless upload, but
    // one autosample with a locked output length is enough to withdraw it for the whole set.
    originalOffered = originalOffered && ! lockedAutosample;
    const bool opXy = targetId == 1;
    // The key encodes what decides the list's content, 2048 to 2051, and so cannot be mistaken for
    // the wavetable key. A new condition that changes the items needs its own bit here, or the box
    // keeps the old list.
    const int key = 2048 + (originalOffered ? 1 : 0) + (opXy ? 2 : 0);

    // Turns a wanted id into one the current list contains. Id 4 becomes 2 when the original is
    // not offered, 7 and 8 become 1 unless the target has them, and unknown ids become 2.
    // Selecting an id that is missing from the list would leave the box empty.
    const auto mapped = [&] (int wanted)
    {
        if (wanted == 6)
            return 2;
        if (wanted == 4)
            return originalOffered ? 4 : 2;
        if (wanted == 7 || wanted == 8)
            return opXy ? wanted : 1;
        if (wanted == 1 || wanted == 2 || wanted == 3 || wanted == 5)
            return wanted;
        return 2;
    };

    if (key == exportFormatBoxTarget && exportFormatBox.getNumItems() > 0)
    {
        if (requested.has_value())
        {
            savedExportFormatId = mapped (*requested);
            exportFormatBox.setSelectedId (savedExportFormatId, juce::dontSendNotification);
        }
    }
    else
    {
        exportFormatBoxTarget = key;
        // Has to be read before clear(), which drops the selection. It is used when no format was
        // requested, and 2 is the choice when nothing was selected either.
        const int previous = exportFormatBox.getSelectedId();
        exportFormatBox.clear (juce::dontSendNotification);
        exportFormatBox.addItem ("44.1kHz / 16 Bit", 1);
        exportFormatBox.addItem ("44.1kHz / 24 Bit", 5);
        exportFormatBox.addItem ("48kHz / 24 Bit", 2);
        exportFormatBox.addItem ("48kHz / 16 Bit", 3);
        if (opXy)
        {
            exportFormatBox.addItem ("22.05kHz / 16 Bit", 7);
            exportFormatBox.addItem ("11.025kHz / 16 Bit", 8);
        }
        if (originalOffered)
            exportFormatBox.addItem ("Original (import file)", 4);
        const int wanted = requested.has_value() ? *requested : previous > 0 ? previous : 2;
        savedExportFormatId = mapped (wanted);
        exportFormatBox.setSelectedId (savedExportFormatId, juce::dontSendNotification);
        exportFormatBox.setTooltip ("Audio format for exported files.");
    }

    refreshExportEstimate();
}

// Follows the export target: a wavetable is a single file, so the zip button is disabled and both
// tooltips change. It also switches the editor's wavetable mode, so it has to be called after each
// change of target and not just when the buttons need a new look.
void MainComponent::refreshExportPackagingOptions()
{
    const bool wavetable = exportTargetBox.getSelectedId() == wavetableTargetId;
    styleExportPackagingButton (zipButton, ! wavetable);
    zipButton.setEnabled (! wavetable);
    folderButton.setEnabled (true);
    if (! wavetable)
    {
        zipButton.setTooltip ("Export as a ZIP with the same folder layout your target device expects.");
        folderButton.setTooltip ("Export as a folder with WAVs and preset files (same layout as the ZIP, "
                                 "uncompressed).");
    }
    else
    {
        zipButton.setTooltip ("Wavetable export writes one WAV. Zip is not used.");
        folderButton.setTooltip ("Write one wavetable WAV.");
    }

    // Wavetable mode needs at least one sample. When the last sample is removed, this call leaves
    // the mode although the target is still selected.
    if (wavetable && ! samples.empty())
        enterWavetableMode();
    else
        leaveWavetableMode();
}

//==============================================================================
int MainComponent::computeMinimumHeight() const
{
    const int base = computeMainWindowMinimumHeight();
    if (! autosamplerOpen || autosampler == nullptr)
        return base;

    int headerH = 73;
    if (! headerCollapsed)
        headerH = ! expertMode ? 156 : expertHeaderLayoutVersion == 2 ? 219 : 295;
    // A callback that has not been set counts as 0, which leaves the header and the base minimum
    // to decide.
    const int panelMinimum = autosamplerMinimumContentHeight ? autosamplerMinimumContentHeight() : 0;

    int result = juce::jmax (base, headerH + 8 + panelMinimum);
    // The window's frame shares the display: a minimum the window manager
    // cannot give would be asked for again after every resize it answers.
    if (auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        int frame = 0;
        if (auto* peer = getPeer())
            if (const auto border = peer->getFrameSizeIfPresent())
                frame = border->getTopAndBottom();
        // With an Easy header of 156 and a panel minimum of 600 the sum is 764. A display with 800
        // usable pixels and a frame of 30 allows 750, so 750 is used if the base is not higher
        // than the sum.
        result = juce::jmin (result, primary->userArea.getHeight() - 20 - frame);
    }
    return result;
}

void MainComponent::updateWindowSizeLimits (juce::Component* anyComponentInWindow)
{
    // Resizing the window below runs the layout, which may call this method again. The flag ends
    // such a nested call at once, and ScopedValueSetter resets it on every way out. It is static
    // and so shared by all windows.
    static bool inside = false;
    if (inside || anyComponentInWindow == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard (inside, true);

    auto* window = dynamic_cast<juce::ResizableWindow*> (anyComponentInWindow);
    if (window == nullptr)
        window = anyComponentInWindow->findParentComponentOfClass<juce::ResizableWindow>();
    if (window == nullptr)
        return;

    // Only the editor itself has a computed minimum; for any other component, such as one in a
    // separate window, the base height applies.
    const int minH = anyComponentInWindow == this ? computeMinimumHeight() : WindowSizing::baseMinimumHeight;
    std::optional<juce::Rectangle<int>> userArea;
    if (auto* display = displayForBounds (window->getBounds()))
        userArea = display->userArea;

    const auto limits = editorWindowLimits (WindowSizing::currentTextScale(), minH, userArea);
    const int minW = limits.minWidth;
    window->setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    // New limits alone are not relied on to enlarge a window that is already too small, so it is
    // grown here. A dimension that is large enough keeps its size.
    if (window->getWidth() < minW || window->getHeight() < minH)
    {
        window->setSize (juce::jmax (window->getWidth(), minW), juce::jmax (window->getHeight(), minH));
        // A grown window keeps its place unless that takes part of it off its
        // display (125 % text widens it by 300 px).
        if (userArea.has_value() && ! userArea->contains (window->getBounds()))
            keepWindowOnBestDisplay (window);
    }
}

// Works out the limits from its arguments alone, without touching a window. Text scales below 1 do
// not lower the minimum width of 1200.
EditorWindowLimits editorWindowLimits (float textScale, int minimumHeight,
                                       std::optional<juce::Rectangle<int>> displayUserArea)
{
    EditorWindowLimits limits;
    limits.minWidth = R (juce::jmax (textScale, 1.0f) * 1200.0f);
    limits.minHeight = minimumHeight;
    limits.maxWidth = WindowSizing::maximumWidth;
    // The maximum height is raised to the minimum when the display is lower than that: a height of
    // 900 with a minimum of 950 gives 950, so the two limits never cross.
    limits.maxHeight = juce::jmax (displayUserArea ? displayUserArea->getHeight() : WindowSizing::fallbackMaximumHeight,
                                   minimumHeight);

    // The minimum width never exceeds the display (kept 10 pixels clear of
    // each side), as the minimum height does not.
    if (displayUserArea.has_value())
        limits.minWidth = juce::jmax (1, juce::jmin (limits.minWidth, displayUserArea->getWidth() - 20));
    return limits;
}

//==============================================================================
void MainComponent::applyUiScale (float scale, bool persist)
{
    const float s = juce::jlimit (0.75f, 1.25f, scale);

    if (persist)
        if (auto* settings = getUserSettings())
        {
            // The limited request is saved as a percentage, not the value fitted to the display,
            // so the full scale can come back on a larger display.
            settings->setValue (SettingsKeys::uiScalePct, 100.0 * s);
            saveSettingsNow();
        }

    auto* top = getTopLevelComponent();
    if (top != nullptr && top != this && top->isOnDesktop())
    {
        const auto bounds = top->getBounds();
        juce::Rectangle<int> user = bounds;
        if (auto* display = displayForBounds (bounds))
            user = display->userArea;

        // The global factor is read here and reset to 1 further down, so the order matters: the
        // window's size is divided by the factor that was in force when it was set. The floor of
        // 0.01 avoids a division by zero.
        const float gScale = juce::jmax (juce::Desktop::getInstance().getGlobalScaleFactor(), 0.01f);
        const int logicalW = juce::jmax (R ((float) bounds.getWidth() / gScale), 1200);
        const int logicalH = juce::jmax (R ((float) bounds.getHeight() / gScale), 740);
        float fx = 1.0f, fy = 1.0f;
        if (user.getWidth() > 0 && user.getHeight() > 0)
        {
            fx = 0.98f * (float) user.getWidth() / (float) logicalW;
            fy = 0.98f * (float) user.getHeight() / (float) logicalH;
        }
        // For 1920 by 1040 usable pixels, a logical size of 1400 by 900 and a request of 1.25, fx
        // is 1.344 and fy 1.132, so the scale becomes 1.132 and the window 1585 by 1019. The
        // display never pushes the scale below 0.5.
        const float effective = juce::jmin (juce::jmax (juce::jmin (fx, fy), 0.5f), s);
        uiScale = effective;

        const int newW = juce::jmin (R (0.98f * (float) user.getWidth()), R (effective * (float) logicalW));
        const int newH = juce::jmin (R (0.98f * (float) user.getHeight()), R (effective * (float) logicalH));
        // A window whose size does not change and that already lies on its
        // display keeps its place: re-centring it would throw away the position
        // restored at start-up, which applies the stored scale too.
        const bool unchanged = newW == bounds.getWidth() && newH == bounds.getHeight() && user.contains (bounds);
        if (! unchanged)
            top->setBounds (user.getX() + (user.getWidth() - newW) / 2, user.getY() + (user.getHeight() - newH) / 2,
                            newW, newH);
        if (dynamic_cast<juce::ResizableWindow*> (top) != nullptr)
            keepWindowOnBestDisplay (top);
    }
    else
    {
        uiScale = s;
    }

    // Scaling is done through the look and the layout, so a global factor left at another value
    // would scale everything twice.
    if (std::abs (juce::Desktop::getInstance().getGlobalScaleFactor() - 1.0f) > 0.001f)
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    auto& look = getBrindlexLookAndFeel();
    // The look must hold the new scales before the steps below: the label fonts are built from
    // them, and the layout measures texts with them. The look's scale is kept at 0.75 or more even
    // where the window had to go lower.
    look.uiScale = juce::jlimit (0.75f, 1.25f, uiScale);
    look.textScale = WindowSizing::currentTextScale();

    if (autosampler != nullptr)
        autosampler->setUiScale (look.textScale);
    applyTextScaleToCards();
    applyUiTextScale();
    updateWindowSizeLimits (this);
    sendLookAndFeelChange();
    // Called directly because the window's size may not have changed, in which case no resize
    // would arrive and the controls would keep the widths measured for the old fonts.
    resized();
    repaint();
}

// Sets the fonts of the header labels. measureHeaderLabelWidth() and the Easy band read these
// fonts, so this has to run before the next layout.
void MainComponent::applyUiTextScale()
{
    const float u = getBrindlexLookAndFeel().uiScale;
    // Text scale has two steps here: any value above 1 gives 1.1375, so labels grow less than
    // other text may and still fit their 14 pixel rows more easily. With u = 1 the bold labels are
    // 11 or about 12.5 high.
    const float t = WindowSizing::currentTextScale() > 1.0f ? 1.1375f : 1.0f;

    const juce::Font bold (11.0f * u * t, juce::Font::bold);
    for (auto* label : { &exportTargetLabel, &exportTailLabel, &exportPeakLabel, &exportLoopOnlyLabel,
                         &loopOnReleaseLabel, &exportMonoLabel, &midiInLabel, &livePlayModeLabel, &attackLabel,
                         &releaseLabel, &reverbLabel, &loopAlgorithmLabel, &helixAmountLabel, &globalCrossfadeLabel })
        if (label->getFont() != bold)
            label->setFont (bold);

    // The blend label is set apart from the list above because it is plain and one size smaller. A
    // font is assigned only when it differs, which avoids needless repaints.
    const juce::Font plain (10.0f * u * t, juce::Font::plain);
    if (helixBlendLabel.getFont() != plain)
        helixBlendLabel.setFont (plain);
}
