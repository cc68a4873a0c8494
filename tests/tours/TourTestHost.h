/*
 * Drives the guided tours in a test without a real editor or real waiting. TourRig owns a host and
 * builds the tours over it, handing them a scheduler to which it keeps a raw pointer; a test then
 * sets host fields, clicks overlay buttons and calls advance on the scheduler, which is where
 * deferred calls run. The host answers the tours' questions from plain public fields and records
 * their requests in counters and vectors for the test to read. Layout goes both ways: a layout
 * request recomputes the landing rectangles and then calls back into the tours, as long as
 * host.tours is set.
 */
#pragma once

// A stand-in editor for the guided tours: a component with the header
// buttons, a cards viewport with cards, a keyboard button and an autosampler
// panel, whose state the tests set; and a scheduler with a clock of its own,
// so that delays pass without sleeping.
#include "tours/GuidedTours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tour_test
{
// Keeps deferred calls in an unsorted vector; advance picks the next one by due time and then by
// insertion number. Nothing runs outside advance, so advance (0) is the way to run the calls due
// now, async ones included.
class ManualScheduler : public TourScheduler
{
public:
    void callAfterDelay (int milliseconds, std::function<void()> call) override
    {
        // A negative delay counts as 0, so that no entry is due before the present clock. The
        // running number keeps calls with the same due time in the order they were queued.
        queue.push_back ({ now + juce::jmax (0, milliseconds), order++, std::move (call) });
    }
    void callAsync (std::function<void()> call) override { queue.push_back ({ now, order++, std::move (call) }); }
    juce::int64 nowMs() override { return now; }

    // Runs every call due within the time, in time order, then sets the clock.
    void advance (int milliseconds)
    {
        // The target is fixed before the first call runs. From time 0, advance (100) with calls
        // due at 50 and 30 runs the one at 30 first, with the clock at 30; if it asks for a delay
        // of 40, that call is due at 70 and still runs in this advance.
        const auto target = now + milliseconds;
        // Calls that keep adding calls at the same time would never end.
        for (int calls = 0;; ++calls)
        {
            if (calls == 100000)
            {
                ADD_FAILURE() << "more than 100000 deferred calls within " << milliseconds << " ms";
                queue.clear();
                break;
            }
            auto next = std::min_element (queue.begin(), queue.end(), [] (const Entry& a, const Entry& b)
                                          { return a.due != b.due ? a.due < b.due : a.order < b.order; });
            if (next == queue.end() || next->due > target)
                break;
            now = std::max (now, next->due);
            // The call is moved out and its entry erased before it runs, because it may queue
            // further calls, and a push_back can reallocate the vector and invalidate the
            // iterator.
            auto call = std::move (next->call);
            queue.erase (next);
            largestQueue = std::max (largestQueue, queue.size());
            call();
            largestQueue = std::max (largestQueue, queue.size());
        }
        now = target;
    }

    size_t waiting() const { return queue.size(); }
    // Sampled in advance, after a call is taken out and again after it returns, so the call being
    // run is not counted.
    size_t largestQueue = 0;

private:
    struct Entry
    {
        juce::int64 due;
        int order;
        std::function<void()> call;
    };
    std::vector<Entry> queue;
    juce::int64 now = 0;
    int order = 0;
};

class FakeEditorHost : public GuidedTourHost
{
public:
    FakeEditorHost()
    {
        editor.setSize (1400, 900);
        editor.setVisible (true);
        int x = 10;
        for (auto* b : { &easy, &expert, &home, &tour, &collapse, &undo, &redo, &upload, &autosample })
        {
            editor.addAndMakeVisible (*b);
            b->setBounds (x, 8, 60, 28);
            x += 70;
        }
        for (auto* c : std::initializer_list<juce::Component*> { &midiIn, &rescan, &target, &zip })
        {
            editor.addAndMakeVisible (*c);
            c->setBounds (x, 50, 80, 24);
            x += 90;
        }
        editor.addAndMakeVisible (viewport);
        viewport.setBounds (0, 160, 1400, 740);
        for (int i = 0; i < 6; ++i)
        {
            auto card = std::make_unique<juce::Component>();
            viewport.addAndMakeVisible (*card);
            // Card tops are at 8, 138 and so on to 658 inside the viewport, so the sixth ends at
            // 778, below the viewport's height of 740.
            card->setBounds (8, 8 + i * 130, 1384, 120);
            cards.push_back (std::move (card));
        }
        editor.addAndMakeVisible (keyboardButton);
        keyboardButton.setBounds (660, 840, 80, 40);
        editor.addChildComponent (panel);
        panel.setBounds (16, 80, 1368, 800);
        tabs.addTab ("Live Play", juce::Colours::grey, 0);
        tabs.addTab ("Loop Find", juce::Colours::grey, 1);
        tabs.addTab ("Export", juce::Colours::grey, 2);
        editor.addAndMakeVisible (tabs);
        tabs.setBounds (10, 90, 600, 30);

        auto& c = controls;
        c.easyButton = &easy;
        c.expertButton = &expert;
        c.homeButton = &home;
        c.tourButton = &tour;
        c.collapseButton = &collapse;
        c.undoButton = &undo;
        c.redoButton = &redo;
        c.newUploadButton = &upload;
        c.newAutosampleButton = &autosample;
        c.midiInLabel = &midiIn;
        c.rescanButton = &rescan;
        c.targetLabel = &target;
        c.zipButton = &zip;
        c.cardsViewport = &viewport;
        c.keyboardButton = &keyboardButton;
        c.expertTabBar = &tabs;
    }

    juce::Component& tourEditor() override { return editor; }
    bool isEditorShowing() override { return showing; }
    juce::PropertiesFile* tourSettings() override { return settings.get(); }
    void saveTourSettings() override { ++saves; }
    void setGuidedToursNeverAutoShow() override
    {
        if (settings != nullptr)
            settings->setValue ("firstRunGuidedToursNeverAutoShow", true);
    }
    const std::vector<SampleModel>& tourSamples() override { return samples; }
    int focusedSampleIndex() override { return focused; }
    bool isExpertMode() override { return expertMode; }
    bool isTourBlockingJobRunning() override { return jobRunning; }
    bool isAutosamplerOpen() override { return panelOpen; }
    juce::Component* autosamplerPanel() override { return &panel; }
    bool isAutosamplerEasyWorkflow() override { return easyWorkflow; }
    void setAutosamplerEasyWorkflow (bool e) override { easyWorkflow = e; }
    AutosamplerTourAccess* autosamplerTourAccess() override { return nullptr; }
    std::array<juce::Rectangle<int>, 3> landingCards() override { return landing; }
    void layOutEditor() override
    {
        ++layouts;
        // Refilled only with no samples and the panel closed; otherwise the last rectangles stay.
        // A test that wants its own rectangles turns cardsFollowLayout off first.
        if (cardsFollowLayout && samples.empty() && ! panelOpen)
            landing = { juce::Rectangle<int> (300, 300, 360, 200), juce::Rectangle<int> (700, 300, 360, 200),
                        juce::Rectangle<int> (300, 520, 760, 200) };
        // As the editor's resized does.
        if (tours != nullptr)
            tours->editorLaidOut();
    }
    const TourControls& tourControls() override { return controls; }
    // Six cards as soon as there is one sample, whatever the number of samples.
    int numSampleCards() override { return samples.empty() ? 0 : (int) cards.size(); }
    juce::Component* sampleCard (int index) override
    {
        return index >= 0 && index < numSampleCards() ? cards[(size_t) index].get() : nullptr;
    }
    juce::Rectangle<int> sampleCardArea (int index, TourCardArea area) override
    {
        auto* card = sampleCard (index);
        if (card == nullptr)
            return {};
        // Card 0 starts at (8, 168) in the editor: the viewport's y of 160 plus its own 8. The
        // area's enum value then picks a slice of 100 by 30, so value 2 gives x = 208.
        const auto b = editor.getLocalArea (card, card->getLocalBounds());
        return b.withWidth (100).translated (100 * (int) area, 0).withHeight (30);
    }
    void setCardTrimPanelsVisible (bool visible) override { trimPanelsShown.push_back (visible); }
    void setWavetablePanelHiddenForTour (bool hidden) override { wavetablePanelHidden.push_back (hidden); }
    bool isWavetablePanelShown() override { return false; }
    void revealInCards (juce::Rectangle<int> area) override { revealed.push_back (area); }
    void updateKeyboardButtonPlacement() override { ++keyboardPlacements; }
    void closeScreenKeyboard() override
    {
        if (keyboardOpen)
            ++keyboardCloses;
        keyboardOpen = false;
        keyboardCallOut.setVisible (false);
    }
    juce::Component* showingScreenKeyboard() override { return keyboardOpen ? &keyboardCallOut : nullptr; }
    void showScreenKeyboardForCard (int cardIndex, juce::Rectangle<int>, int playHint) override
    {
        keyboardOpen = true;
        keyboardOpenings.push_back ({ cardIndex, playHint });
    }
    bool usesTabbedExpertHeader() override { return tabbedHeader; }
    int selectedExpertTab() override { return tab; }
    void selectExpertTab (int index) override
    {
        tab = index;
        tabSelections.push_back (index);
        // A tab change lays the editor out, which calls back into the tours before this returns,
        // so tab must be set first.
        layOutEditor();
    }
    int headerHeight() override { return 219; }
    void startNewAutosample() override
    {
        ++newAutosamples;
        panelOpen = true;
        panel.setVisible (true);
    }
    void clickEasyButton() override { ++easyClicks; }

    // Samples with a usable loop and one-shot flags as asked.
    void loadSamples (int count, int looped, int oneShots)
    {
        // The flags go to the first samples of the list and may overlap: loadSamples (3, 2, 1)
        // gives a looped one-shot, a looped sample and a plain one. The tours are not told here; a
        // call to layOutEditor does that.
        samples.clear();
        for (int i = 0; i < count; ++i)
        {
            SampleModel s;
            s.hasExistingLoop = i < looped;
            s.loopStart = 100;
            s.loopEnd = i < looped ? 4000 : 0;
            s.oneShot = i < oneShots;
            samples.push_back (s);
        }
        landing = {};
        focused = 0;
    }

    juce::Component editor;
    juce::TextButton easy { "Easy" }, expert { "Expert" }, home { "Home" }, tour { "?" }, collapse { "^" },
        undo { "Undo" }, redo { "Redo" }, upload { "New Upload" }, autosample { "New Autosample" };
    juce::Label midiIn, target;
    juce::TextButton rescan, zip;
    juce::Component viewport, keyboardButton, keyboardCallOut, panel;
    juce::TabbedButtonBar tabs { juce::TabbedButtonBar::TabsAtTop };
    std::vector<std::unique_ptr<juce::Component>> cards;
    TourControls controls;
    std::unique_ptr<juce::PropertiesFile> settings;
    GuidedTours* tours = nullptr;

    std::vector<SampleModel> samples;
    std::array<juce::Rectangle<int>, 3> landing {};
    bool showing = true, expertMode = false, jobRunning = false, panelOpen = false, easyWorkflow = true,
         cardsFollowLayout = true, tabbedHeader = true, keyboardOpen = false;
    int focused = -1, tab = 1, layouts = 0, saves = 0, keyboardPlacements = 0, keyboardCloses = 0, newAutosamples = 0,
        easyClicks = 0;
    std::vector<std::pair<int, int>> keyboardOpenings;
    std::vector<int> tabSelections;
    std::vector<bool> trimPanelsShown;
    std::vector<bool> wavetablePanelHidden;
    std::vector<juce::Rectangle<int>> revealed;
};

// The tours over a fake editor with a settings file nobody has used.
struct TourRig
{
    TourRig()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "TourRig";
        options.filenameSuffix = ".settings";
        // An absolute path as folder name makes JUCE put the settings there instead of under the
        // user's own folder, so real settings are neither read nor changed.
        options.folderName = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("tour-rig", {}, false)
                                 .getFullPathName();
        host.settings = std::make_unique<juce::PropertiesFile> (options);
        rebuild();
    }

    // A new launch: new tours over the same settings.
    void rebuild()
    {
        // Cleared first, so that a layout request made while the old tours are destroyed or the
        // new ones built does not reach them.
        host.tours = nullptr;
        tours.reset();
        auto owned = std::make_unique<ManualScheduler>();
        // The raw pointer is taken before the move hands ownership over. It is good until the next
        // rebuild, whose new scheduler starts again at time 0 with an empty queue.
        scheduler = owned.get();
        tours = std::make_unique<GuidedTours> (host, std::move (owned));
        host.tours = tours.get();
    }

    void launch()
    {
        const bool optedOut = host.settings->getBoolValue ("firstRunGuidedToursNeverAutoShow", false);
        tours->initialiseAutoStart (! optedOut);
    }

    OnboardingOverlayComponent& overlay() { return *tours->overlay(); }
    // A click as the button gets it (its handler runs from the message loop).
    void click (juce::Button& b)
    {
        b.triggerClick();
        // This pumps JUCE's messages only; calls that the click puts on the ManualScheduler wait
        // for advance.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    void next() { click (overlay().nextButton); }
    void back() { click (overlay().backButton); }
    // Next until the last step, then Done.
    void finish()
    {
        // With 5 steps, 4 clicks reach the last one and the click after the loop is Done. The
        // bound of 40 ends the loop when the step does not move on.
        for (int i = 0; i < 40 && overlay().currentStep + 1 < (int) overlay().getSteps().size(); ++i)
            next();
        next();
    }

    // Declared before tours, so the tours are destroyed while the host they were built over still
    // exists.
    FakeEditorHost host;
    ManualScheduler* scheduler = nullptr;
    std::unique_ptr<GuidedTours> tours;
};
} // namespace tour_test
