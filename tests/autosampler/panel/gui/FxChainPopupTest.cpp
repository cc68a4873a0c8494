/*
 * Drives the FX chain popup through a real window, a real CLAP effect and the slots it edits. A
 * fixture builds catalog, slots and popup; a test then opens the popup, which refills the slot
 * choosers, loads an effect through a chooser, and clicks row buttons. Clicks, deferred deletes
 * and plug-in GUI work arrive on later messages, so tests pump the message loop before checking.
 * Popup and slots share the runtime's plug-ins and the editor windows, which is why an editor can
 * outlive the popup and follow its effect between slots.
 */
#include "QuarantineTestSupport.h"
#include "pluginhost/PluginTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/FxChainPopup.h"
#include "autosampler/panel/PluginEditorWindows.h"
#include "pluginbridge/BrindlexClapPluginFormat.h"

namespace
{
// Member order matters: folder comes before the catalog that reads from it, and slots before the
// popup that refers to them, so construction runs in dependency order and destruction in reverse.
struct PopupRig : public ::testing::Test
{
    PopupRig()
        : folder (testing_support::makeTempFolder ("fx-popup")), catalog (folder.getChildFile ("fx.xml"), {}, {}),
          slots (runtime, catalog, formats, formatsRegistered), popup (slots)
    {
        slots.showProgress = [this] (const juce::String& text) { progressTexts.add (text); };
        // Copies the callback, so messages from the slots and from the popup land in the same
        // progressTexts list and getLast() gives the newest from either.
        popup.showProgress = slots.showProgress;
        popup.rebuildPluginCatalogs = [this] { slots.rebuildPluginCatalogs (instruments, {}); };
        // The lambdas read the fixture's flags at call time, so a test can flip easy or
        // secondLayer after construction and the next refresh sees it.
        popup.easyWorkflowMode = [this] { return easy; };
        popup.secondLayerOn = [this] { return secondLayer; };
        BrindlexClapPluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, plugintest::installedClap());
        // Keeps the last type in the file that is not an instrument; the catalog then holds
        // exactly this one effect unless a test adds more.
        for (auto* d : found)
            if (! d->isInstrument)
                effect = *d;
        catalog.fxList.addType (effect);
    }

    ~PopupRig() override
    {
        // Closing and clearing happen in the destructor body, while every member is still alive.
        // Left to member destruction, progressTexts would already be gone when the popup and slots
        // went, although their callbacks write to it.
        popup.closeFxChainPopup();
        for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
            slots.clearFxSlot (slot);
    }

    // Loads the way a user does, by choosing in the slot's box. Open the popup first, since
    // opening fills the choosers. The synchronous notification makes the load finish before the
    // check below. A failed ASSERT here leaves only this helper, and the calling test carries on.
    void load (int slot)
    {
        catalog.selectFxByIdentifier (slots.fxSlotChoosers[(size_t)slot], catalog.fxSlotCatalogIndices[(size_t)slot],
                                      effect.createIdentifierString(), juce::sendNotificationSync);
        ASSERT_NE (runtime.fxSlotPlugins[(size_t)slot], nullptr);
    }

    testing_support::WindowManager windowManager;
    juce::File folder;
    AutosamplerRuntime runtime;
    EffectCatalog catalog;
    juce::AudioPluginFormatManager formats;
    bool formatsRegistered = false;
    EffectSlots slots;
    FxChainPopup popup;
    juce::KnownPluginList instruments;
    juce::PluginDescription effect;
    juce::StringArray progressTexts;
    bool easy = true, secondLayer = false;
};
using FxChainPopupWindow = PopupRig;
} // namespace

TEST_F (FxChainPopupWindow, OpensWithTheCatalogAndItsRowsAndClosesLeavingEditorsOpen)
{
    popup.showFxChainPopup();
    ASSERT_NE (popup.fxChainPopup, nullptr);
    EXPECT_EQ (popup.fxChainPopup->getName(), "FX Chain");
    EXPECT_TRUE (popup.fxChainPopup->isAlwaysOnTop());
    EXPECT_EQ (popup.fxPopupContentPanel.getWidth(), 660);
    EXPECT_EQ (popup.fxPopupContentPanel.getHeight(), 304);
    EXPECT_EQ (slots.fxSlotChoosers[0].getNumItems(), 2) << "rebuilt on opening: (none) and the effect";
    EXPECT_TRUE (popup.rows[0].up.isVisible());
    // Row 0 has nothing above it to swap with, so its up button shows but is disabled.
    EXPECT_FALSE (popup.rows[0].up.isEnabled());
    // The route buttons stay hidden because the fixture starts in easy mode.
    EXPECT_FALSE (popup.rows[0].l1.isVisible());
    EXPECT_FALSE (popup.rows[0].showUi.isEnabled());

    // "Show UI" of an empty slot only says what to do.
    popup.showPluginWindowFx (0);
    EXPECT_EQ (progressTexts.strings.getLast(), "Load an FX plugin in this slot first.");
    EXPECT_EQ (slots.fxSlotEditorWindows[0], nullptr);

    // The test effect's own GUI (CLAP), as an instrument's opens.
    plugintest::PluginLog pluginLog;
    load (1);
    // Despite its name, this call refreshes the rows too, including whether Show UI is enabled.
    popup.updateFxChainButtonTooltip();
    EXPECT_TRUE (popup.rows[1].showUi.isEnabled());
    popup.rows[1].showUi.triggerClick();
    // Clicks arrive as posted messages.
    testing_support::pumpMessagesUntil ([&] { return slots.fxSlotEditorWindows[1] != nullptr; }, 10.0);
    ASSERT_NE (slots.fxSlotEditorWindows[1], nullptr);
    // Kept as a raw pointer to compare identity later: the same address in slot 0 shows that the
    // window moved and was not closed and opened again.
    auto* editorWindow = slots.fxSlotEditorWindows[1].get();
    EXPECT_EQ (editorWindow->getName(), "FX: Brindlex Test Effect");
    EXPECT_NE (dynamic_cast<ClapPluginEditorWindow*> (editorWindow), nullptr);
    EXPECT_TRUE (editorWindow->isAlwaysOnTop());
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return pluginLog.contains ("show"); }, 10.0));
    // Its window takes the GUI's size and goes beside the popup (the window
    // manager's frames shift both a little). The GUI opens at 400 x 300 and
    // asks for 420 x 320 at its first timer tick, which a busy machine may
    // run before the window is seen at its first size.
    auto* content = editorWindow->getContentComponent();
    ASSERT_NE (content, nullptr);
    const auto popupBounds = popup.fxChainPopup->getScreenBounds();
    // Reads the log on every poll, so the expected size switches from 400 x 300 to 420 x 320 once
    // the resize is accepted. Either side will do: for a popup spanning x 100 to 770, an editor
    // starting at 770 or later, or ending at 100 or earlier, passes.
    const auto beside = [&]
    {
        const auto editorBounds = editorWindow->getScreenBounds();
        const auto guiSize = pluginLog.contains ("request_resize accepted") ? juce::Point<int> { 420, 320 }
                                                                             : juce::Point<int> { 400, 300 };
        return content->getWidth() == guiSize.x && content->getHeight() == guiSize.y
               && (editorBounds.getX() >= popupBounds.getRight() || editorBounds.getRight() <= popupBounds.getX());
    };
    EXPECT_TRUE (testing_support::pumpMessagesUntil (beside, 10.0))
        << popupBounds.toString() << " / " << editorWindow->getScreenBounds().toString() << ", content "
        << content->getBounds().toString();

    // The editor travels with its effect when the slot moves up.
    popup.rows[1].up.triggerClick();
    testing_support::pumpMessagesUntil ([&] { return slots.fxSlotEditorWindows[0].get() == editorWindow; }, 10.0);
    EXPECT_EQ (slots.fxSlotEditorWindows[0].get(), editorWindow);
    EXPECT_EQ (slots.fxSlotEditorWindows[1], nullptr);
    EXPECT_NE (runtime.fxSlotPlugins[0], nullptr);
    juce::PluginDescription shown;
    EXPECT_TRUE (slots.getSelectedFxDescription (0, shown));
    // Moving up swaps the two slots: slot 0 was empty, so slot 1 now shows item 1, the (none)
    // entry.
    EXPECT_EQ (slots.fxSlotChoosers[1].getSelectedId(), 1);

    popup.closeFxChainPopup();
    EXPECT_EQ (popup.fxChainPopup, nullptr);
    EXPECT_EQ (slots.fxSlotEditorWindows[0].get(), editorWindow) << "effect editors stay open";
    // Show UI is off once the popup is closed, although slot 0 still holds its effect.
    EXPECT_FALSE (popup.rows[0].showUi.isEnabled());

    // Its close button empties the slot's entry and closes the GUI.
    editorWindow->closeButtonPressed();
    EXPECT_EQ (slots.fxSlotEditorWindows[0], nullptr);
    EXPECT_TRUE (pluginLog.contains ("gui.destroy"));

    // Open again, then the slot cleared: the GUI goes before the effect.
    popup.showPluginWindowFx (0);
    ASSERT_NE (slots.fxSlotEditorWindows[0], nullptr);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return pluginLog.count ("gui.create") == 2; }, 10.0));
    slots.clearFxSlot (0);
    EXPECT_EQ (slots.fxSlotEditorWindows[0], nullptr);
    // The predicate never turns true, so this pumps for the full 0.3 seconds and gives late
    // messages a chance to break a plug-in rule.
    testing_support::pumpMessagesUntil ([] { return false; }, 0.3);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE (pluginLog.rules().empty()) << pluginLog.rules().front();
}

// An effect with no editor, no GUI and no parameters opens no (empty)
// window; the progress line says why, naming the slot.
TEST_F (FxChainPopupWindow, ShowUiOfAnEffectWithNothingToShowOpensNoWindowAndSaysSo)
{
    BrindlexClapPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, plugintest::installedPlainClap());
    ASSERT_EQ (found.size(), 1);
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->name, "Brindlex Test Plain Effect");
    // Added before the popup opens, because the choosers are rebuilt from the catalog at that
    // point.
    catalog.fxList.addType (*found[0]);
    popup.showFxChainPopup();
    catalog.selectFxByIdentifier (slots.fxSlotChoosers[2], catalog.fxSlotCatalogIndices[2], found[0]->createIdentifierString(),
                                  juce::sendNotificationSync);
    ASSERT_NE (runtime.fxSlotPlugins[2], nullptr);
    EXPECT_TRUE (runtime.fxSlotPlugins[2]->getParameters().isEmpty());
    popup.updateFxChainButtonTooltip();
    // The button follows whether an effect is loaded, not whether it has anything to show; that is
    // found out only on the click.
    EXPECT_TRUE (popup.rows[2].showUi.isEnabled());

    popup.rows[2].showUi.triggerClick();
    testing_support::pumpMessagesUntil ([&] { return progressTexts.contains (FxChainPopup::cannotShowControlsText (2)); }, 10.0);
    // Slot numbers are zero-based in code and one-based in text, so slot 2 reads as "FX 3".
    EXPECT_EQ (progressTexts.strings.getLast(), "FX 3: Brindlex cannot show this effect's controls.");
    EXPECT_EQ (slots.fxSlotEditorWindows[2], nullptr);
    // Editor titles start with "FX: ", so this also catches a window that opened without being
    // stored in its slot.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        EXPECT_FALSE (juce::TopLevelWindow::getTopLevelWindow (i)->getName().startsWith ("FX: "));
}

TEST_F (FxChainPopupWindow, RoutesShowInExpertModeWithTheSecondLayer)
{
    easy = false;
    secondLayer = true;
    popup.showFxChainPopup();
    for (const auto& row : popup.rows)
        EXPECT_TRUE (row.l1.isVisible() && row.l2.isVisible() && row.both.isVisible());
    popup.rows[2].both.triggerClick();
    // The click stores the route in the runtime, where "both" is the value 2.
    testing_support::pumpMessagesUntil ([&] { return runtime.fxSlotLayerRoutes[2].load() == 2; }, 10.0);
    EXPECT_EQ (runtime.fxSlotLayerRoutes[2].load(), 2);

    easy = true;
    // The mode change alone redraws nothing; this refresh reads easy again and hides the route
    // buttons.
    popup.updateFxChainButtonTooltip();
    for (const auto& row : popup.rows)
        EXPECT_FALSE (row.l1.isVisible());
}

TEST_F (FxChainPopupWindow, ScanFxExplainsTheScanAndStartsItOnlyWhenAsked)
{
    using namespace quarantine_test;
    int scans = 0;
    bool scanning = false;
    popup.scanPluginsWithFx = [&] { ++scans; };
    popup.pluginScanInProgress = [&] { return scanning; };
    popup.showFxChainPopup();
    ASSERT_TRUE (popup.fxChainPopup->isAlwaysOnTop());

    // Ignored while a scan runs.
    scanning = true;
    popup.scanFxButton.triggerClick();
    pump();
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_TRUE (popup.fxChainPopup->isAlwaysOnTop());
    scanning = false;

    struct Case
    {
        const char* answer;
        int scans;
    };
    // scans is never reset, so the expected counts are running totals and the order matters:
    // Cancel leaves 0, then the accepted question makes it 1.
    for (const auto& c : { Case { "Cancel", 0 }, Case { "Open Plugin Scan", 1 } })
    {
        popup.scanFxButton.triggerClick();
        pump();
        auto* alert = openAlert();
        ASSERT_NE (alert, nullptr) << c.answer;
        EXPECT_EQ (alert->getName(), "FX Plugin Scan");
        EXPECT_EQ (alert->getNumButtons(), 2);
        EXPECT_FALSE (popup.fxChainPopup->isAlwaysOnTop()) << "the box shows above the popup";
        ASSERT_TRUE (answerAlert (c.answer));
        EXPECT_EQ (scans, c.scans) << c.answer;
        ASSERT_NE (popup.fxChainPopup, nullptr);
        EXPECT_TRUE (popup.fxChainPopup->isAlwaysOnTop()) << c.answer;
    }

    // Closed meanwhile: the answer still starts the scan, and opens no popup.
    popup.scanFxButton.triggerClick();
    pump();
    ASSERT_NE (openAlert(), nullptr);
    popup.closeFxChainPopup();
    ASSERT_TRUE (answerAlert ("Open Plugin Scan"));
    EXPECT_EQ (scans, 2);
    EXPECT_EQ (popup.fxChainPopup, nullptr);
}

TEST_F (FxChainPopupWindow, AnAnswerAfterThePopupOwnerWentDoesNothing)
{
    using namespace quarantine_test;
    int scans = 0;
    {
        // A second popup object on the same slots, destroyed at the end of the block while its
        // question is still open. scans lives outside the block, so a callback that ran by mistake
        // would be counted.
        FxChainPopup gone (slots);
        gone.scanPluginsWithFx = [&] { ++scans; };
        gone.scanFxPlugins();
        pump();
        ASSERT_NE (openAlert(), nullptr);
    }
    ASSERT_TRUE (answerAlert ("Open Plugin Scan"));
    EXPECT_EQ (scans, 0);
}

// Escape and the close button run the window's own close callback, which
// closes the popup: the window must outlive that call (hidden, its content
// taken out) and go only on a later message.
TEST_F (FxChainPopupWindow, EscapeAndTheCloseButtonCloseThePopupWithoutDeletingTheWindowUnderTheCall)
{
    const std::vector<std::pair<const char*, std::function<void (RrPopupWindow&)>>> closes {
        { "Escape", [] (RrPopupWindow& w) { EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "close button", [] (RrPopupWindow& w) { w.closeButtonPressed(); } },
    };
    for (const auto& [name, close] : closes)
    {
        popup.showFxChainPopup();
        ASSERT_NE (popup.fxChainPopup, nullptr) << name;
        // A SafePointer turns null when its component is deleted, which lets the checks tell a
        // hidden window from a deleted one.
        juce::Component::SafePointer<RrPopupWindow> window (popup.fxChainPopup.get());
        // Called directly rather than through a posted click, so the checks that follow run before
        // any later message can delete the window.
        close (*window);
        EXPECT_EQ (popup.fxChainPopup, nullptr) << name;
        ASSERT_NE (window.getComponent(), nullptr) << name << ": deleted inside its own close";
        EXPECT_FALSE (window->isVisible()) << name;
        // The panel is a member of the popup object and is used again at the next opening, so it
        // must leave the window before the window is deleted.
        EXPECT_EQ (popup.fxPopupContentPanel.getParentComponent(), nullptr) << name;
        quarantine_test::pump();
        EXPECT_EQ (window.getComponent(), nullptr) << name;
    }
}
