// The panel's plug-in rows: a run holds the instrument (choosers, Load
// buttons, "Second Layer" and "UI 50%" refuse and say why, and so does the
// load behind them), the texts and tooltips, the layer mix faders, the format
// switch rows, the search over either list, the overlay buttons over the
// choosers and the scan paths.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PluginChooserCallout.h"
#include "autosampler/pluginknowledge/PluginSearchFolders.h"
#include "autosampler/runtime/FakePlugins.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::pumpMessagesUntil;

void pumpInPluginChooserRows (double seconds = 0.06)
{
    pumpMessagesUntil ([] { return false; }, seconds);
}

juce::PluginDescription describeInPluginChooserRows (const juce::String& name, const juce::String& format, const juce::String& maker = {})
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = format;
    d.manufacturerName = maker;
    d.fileOrIdentifier = "/plugins/" + name + "." + format.toLowerCase();
    d.isInstrument = true;
    d.uniqueId = name.hashCode();
    return d;
}

// A panel listing "alpha" (CLAP), "Mid" (Fake, by "Acme") and "Zeta" (VST3),
// whose loads make a fake instrument with the picked description.
struct ChooserRig
{
    explicit ChooserRig (const juce::String& name)
        : panel (AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} })
    {
        panel.setSize (1100, 900);
        panel.knownPluginList.addType (describeInPluginChooserRows ("Zeta", "VST3"));
        panel.knownPluginList.addType (describeInPluginChooserRows ("alpha", "CLAP"));
        panel.knownPluginList.addType (describeInPluginChooserRows ("Mid", "Fake", "Acme"));
        panel.refreshPluginChooserLists();
        panel.loader.createPluginInstance = [this] (const juce::PluginDescription& d, double, int, juce::String&)
        {
            requested.add (d.name);
            auto plugin = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
            plugin->describedAs = d;
            return std::unique_ptr<juce::AudioPluginInstance> (std::move (plugin));
        };
    }

    juce::StringArray items() const
    {
        juce::StringArray texts;
        const auto& chooser = panel.pluginControls.layer1Chooser;
        for (int i = 0; i < chooser.getNumItems(); ++i)
            texts.add (chooser.getItemText (i));
        return texts;
    }
    int idOf (const juce::String& name) const
    {
        const auto& chooser = panel.pluginControls.layer1Chooser;
        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (chooser.getItemText (i).startsWith (name + " ("))
                return chooser.getItemId (i);
        return 0;
    }
    void pick (const juce::String& name)
    {
        panel.pluginControls.layer1Chooser.setSelectedId (name == "No Plugin" ? 1 : idOf (name), juce::sendNotificationSync);
        pumpInPluginChooserRows (0.1);
    }
    juce::String loadedName() const
    {
        return panel.runtime.layer1Instance != nullptr ? panel.runtime.layer1Instance->getPluginDescription().name
                                                       : juce::String();
    }
    juce::String status() const { return panel.options.statusLabel.getText(); }

    AutosamplerComponent panel;
    juce::StringArray requested;
};

// The chooser call-out open on `parent`, if any.
bool calloutOpenOn (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            for (auto* content : box->getChildren())
                if (dynamic_cast<PluginChooserCallout*> (content) != nullptr)
                    return true;
    return false;
}

void closeCallouts()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpInPluginChooserRows();
}

// A toggle clicked by the user: the state flips, then the click handler runs
// (a disabled toggle would ignore a simulated click).
void clickHandler (juce::Button& toggle)
{
    toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
    toggle.onClick();
}
} // namespace

// While a capture, calibration, noise-floor or hardware test run holds the
// instrument, the choosers, Load buttons, "Second Layer" and "UI 50%" are
// disabled, their handlers refuse with one text and the load behind them
// refuses too; once the run ends they work again.
TEST (PluginChooserRows, ARunHoldsTheInstrumentAndItsChoosers)
{
    struct Run
    {
        const char* label;
        std::atomic<bool> AutosamplerRuntime::*flag;
    };
    for (const auto& run : { Run { "capture", &AutosamplerRuntime::autosampleJobRunning },
                             Run { "calibration", &AutosamplerRuntime::velocityCalibrationRunning },
                             Run { "noise floor", &AutosamplerRuntime::noiseFloorRunning },
                             Run { "hardware test", &AutosamplerRuntime::hardwareDiagnosticsRunning } })
    {
        SCOPED_TRACE (run.label);
        ChooserRig rig (juce::String ("chooser-run-") + run.label);
        auto& p = rig.panel;
        auto& c = p.pluginControls;
        auto& l = p.pluginLayers;
        rig.pick ("Mid");
        ASSERT_EQ (rig.loadedName(), "Mid");
        const int midId = c.layer1Chooser.getSelectedId();

        (p.runtime.*run.flag) = true;
        pumpInPluginChooserRows(); // the panel timer shows the run
        for (auto* control : std::initializer_list<juce::Component*> { &c.layer1Chooser, &l.layer2Chooser, &c.loadButton,
                                                                        &l.layer2LoadButton, &l.secondLayerToggle,
                                                                        &c.pluginUiHalfToggle, &c.layer1ChooserButton,
                                                                        &c.layer2ChooserButton })
            EXPECT_FALSE (control->isEnabled()) << control->getName();

        // Another entry, "No Plugin", Load and the load itself change nothing and say why.
        const juce::String held = InstrumentLoader::instrumentHeldByRunText;
        for (const auto* entry : { "Zeta", "No Plugin" })
        {
            p.showStatus ({});
            rig.pick (entry);
            EXPECT_EQ (rig.loadedName(), "Mid") << entry;
            EXPECT_EQ (c.layer1Chooser.getSelectedId(), midId) << entry;
            EXPECT_EQ (rig.status(), held) << entry;
        }
        p.showStatus ({});
        c.loadButton.onClick();
        EXPECT_EQ (rig.status(), held);
        p.showStatus ({});
        p.loader.loadSelectedPlugin (rig.idOf ("alpha"));
        EXPECT_EQ (rig.status(), held);
        p.showStatus ({});
        l.layer2LoadButton.onClick();
        EXPECT_EQ (rig.status(), held);
        EXPECT_EQ (rig.requested, juce::StringArray ({ "Mid" }));

        // "Second Layer" and "UI 50%" go back to where they were.
        clickHandler (l.secondLayerToggle);
        EXPECT_FALSE (l.secondLayerToggle.getToggleState());
        EXPECT_FALSE (p.runtime.pluginInstrumentLayerEnabled.load());
        clickHandler (c.pluginUiHalfToggle);
        EXPECT_FALSE (c.pluginUiHalfToggle.getToggleState());
        EXPECT_FALSE (p.editorWindows.pluginUiHalf);

        // After the run everything works again.
        (p.runtime.*run.flag) = false;
        pumpInPluginChooserRows();
        EXPECT_TRUE (c.layer1Chooser.isEnabled());
        EXPECT_TRUE (c.layer1ChooserButton.isEnabled());
        EXPECT_TRUE (l.secondLayerToggle.isEnabled());
        clickHandler (l.secondLayerToggle);
        EXPECT_TRUE (p.runtime.pluginInstrumentLayerEnabled.load());
        rig.pick ("No Plugin");
        EXPECT_EQ (rig.loadedName(), "");
        EXPECT_EQ (c.layer1Chooser.getSelectedId(), 0);
        EXPECT_TRUE (c.pluginChooserNoneChosen);
        rig.pick ("Mid");
        EXPECT_EQ (rig.loadedName(), "Mid");
        EXPECT_FALSE (c.pluginChooserNoneChosen);
        EXPECT_EQ (rig.requested, juce::StringArray ({ "Mid", "Mid" }));
    }
}

// The refusal covers the tick before the controls show the run, and a run
// the capture control itself reports.
TEST (PluginChooserRows, TheRefusalDoesNotWaitForTheControlsToShowTheRun)
{
    ChooserRig rig ("chooser-run-edge");
    pumpInPluginChooserRows(); // the construction's posted refreshes, which rewrite the status line
    rig.panel.runtime.autosampleJobRunning = true;
    rig.pick ("Mid"); // no tick in between: the chooser is still enabled
    EXPECT_TRUE (rig.requested.isEmpty());
    EXPECT_EQ (rig.status(), InstrumentLoader::instrumentHeldByRunText);
    EXPECT_EQ (rig.panel.pluginControls.layer1Chooser.getSelectedId(), 0);
}

TEST (PluginChooserRows, ControlsCarryTheirTextsAndTooltips)
{
    ChooserRig rig ("chooser-texts");
    auto& p = rig.panel;
    auto& c = p.pluginControls;
    auto& l = p.pluginLayers;
    struct Case
    {
        juce::SettableTooltipClient* control;
        const char* tooltip;
    };
    for (const auto& t : std::initializer_list<Case> {
             { &c.pluginSearchCloseButton, "Close search (clears filter if any)" },
             { &l.layer1SearchButton, "Search plugins" },
             { &l.layer2SearchButton, "Search plugins (layer 2)" },
             { &p.scanRow.scanButton, "Scans configured folders for new or updated plugin bundles (incremental). "
                                      "Shift+click Scan to queue all plugin files again (full candidate pass)." },
             { &c.loadButton, "Load the selected instrument into the host. Choosing an entry in the list already loads "
                              "it; use this if you want an explicit reload." },
             { &l.layer2LoadButton, "Load the selected instrument for layer 2 (in-process VST3/AU only)." },
             { &l.layer2ShowUiButton, "Open or focus the layer 2 instrument editor." },
             { &l.layer1ShowUiButton, "Open or focus the instrument editor window." },
             { &c.layer1Chooser, "Scanned instruments in the list. Changing the selection loads that instrument; use "
                                 "Load Plugin to force a reload of the current choice." },
             { &l.layer2Chooser, "Second instrument when dual-layer mode is on. Same behavior as layer 1: changing the "
                                 "selection loads that instrument when Load (layer 2) is available." },
             { &l.filterVst2, "Legacy VST2 support is disabled in this build." },
             { &p.scanRow.instrumentsBox, "Include software instruments in Plugin Scan results." },
             { &p.scanRow.fxBox, "Include audio effects in Plugin Scan results (fills the FX chain list)." },
             { &p.scanRow.vst3Box, "Include VST3 bundles when scanning plugin folders." },
             { &p.scanRow.auBox, "Include Audio Unit (.component) bundles when scanning." },
             { &p.scanRow.clapBox, "Include CLAP plugins when scanning." },
             { &l.minimalAuToggle, "Less host-driven resizing for all Audio Units - often helps with Roland/jitter or "
                                   "white margins. If an AU window stays blank, turn this off." },
             { &l.layer1LevelSlider, "Layer 1 level (0-200%): linear gain after the synth. Dual: both layers receive the "
                                     "same MIDI velocity; balance with these faders." },
             { &l.layer2LevelSlider, "Layer 2 level (0-200%): linear gain after the synth. Dual: both layers receive the "
                                     "same MIDI velocity; balance with these faders." },
             { &l.layer1PanSlider, "Layer 1 stereo pan (-100% left to +100% right). Applied after the synth, before "
                                   "summing layers." },
             { &l.layer2PanSlider, "Layer 2 stereo pan (-100% left to +100% right). Applied after the synth, before "
                                   "summing layers." } })
        EXPECT_EQ (t.control->getTooltip(), t.tooltip);

    EXPECT_EQ (c.pluginSearchField.getTextToShowWhenEmpty(), "Search plugins...");
    EXPECT_FALSE (c.pluginSearchField.isMultiLine());
    EXPECT_FALSE (c.pluginSearchField.getReturnKeyStartsNewLine());
    EXPECT_EQ (c.pluginSearchField.getBorder(), juce::BorderSize<int> (1, 6, 1, 24));
    EXPECT_FALSE (c.pluginSearchCloseButton.getWantsKeyboardFocus());
    EXPECT_EQ (c.loadButton.getButtonText(), "Load Plugin");
    EXPECT_EQ (l.layer2LoadButton.getButtonText(), "Load Plugin");
    EXPECT_EQ (c.layer1Chooser.getTextWhenNothingSelected(), "Choose Plugin");
    EXPECT_EQ (l.layer2Chooser.getTextWhenNothingSelected(), "Choose Layer 2 Plugin");

    // The start states: Show UI waits for an instrument, the search is
    // closed, Second Layer off, VST2 off, disabled and hidden, no AU switch shows.
    EXPECT_FALSE (l.layer1ShowUiButton.isEnabled());
    EXPECT_FALSE (l.layer2ShowUiButton.isEnabled());
    EXPECT_FALSE (c.pluginSearchField.isVisible());
    EXPECT_FALSE (c.pluginSearchFieldOpen);
    EXPECT_FALSE (l.secondLayerToggle.getToggleState());
    EXPECT_FALSE (l.filterVst2.getToggleState());
    EXPECT_FALSE (l.filterVst2.isEnabled());
    EXPECT_FALSE (l.filterVst2.isVisible());
    for (auto* au : std::initializer_list<juce::Component*> { &l.filterAu, &l.minimalAuToggle, &p.scanRow.auBox,
                                                               &p.fxChainPopup.auSwitch })
        EXPECT_FALSE (au->isVisible()) << au->getName();
    p.fxChainPopup.showFxChainPopup();
    pumpInPluginChooserRows();
    EXPECT_FALSE (p.fxChainPopup.auSwitch.isVisible());
    EXPECT_TRUE (p.fxChainPopup.clapSwitch.isVisible());
    p.fxChainPopup.closeFxChainPopup();
    EXPECT_EQ (p.scanRow.scanPathsEditor.getTextToShowWhenEmpty(),
               "~/.vst3;/usr/lib/vst3;/usr/local/lib/vst3;~/.clap;/usr/lib/clap;/usr/local/lib/clap;$CLAP_PATH");
}

// Levels 0..2 and pans -1..1 in steps of 0.01; a double-click or an Alt-click
// brings unity or the centre back, the wheel changes nothing, and every
// change copies all four faders to the runtime at once.
TEST (PluginChooserRows, MixFadersReturnToUnityOrCentreAndCopyAllFour)
{
    ChooserRig rig ("chooser-mix");
    auto& l = rig.panel.pluginLayers;
    auto& rt = rig.panel.runtime;
    EXPECT_EQ (rt.layer1Level.load(), 1.0f);
    EXPECT_EQ (rt.layer2Level.load(), 1.0f);
    EXPECT_EQ (rt.layer1Pan.load(), 0.0f);
    EXPECT_EQ (rt.layer2Pan.load(), 0.0f);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&source] (juce::Slider& s, juce::ModifierKeys mods, int clicks)
    {
        const auto at = s.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &s, &s, now, at, now, clicks, false);
    };
    struct Fader
    {
        juce::Slider* slider;
        double low, high, home;
    };
    for (const auto& f : { Fader { &l.layer1LevelSlider, 0.0, 2.0, 1.0 }, Fader { &l.layer2LevelSlider, 0.0, 2.0, 1.0 },
                           Fader { &l.layer1PanSlider, -1.0, 1.0, 0.0 }, Fader { &l.layer2PanSlider, -1.0, 1.0, 0.0 } })
    {
        auto& s = *f.slider;
        s.setSize (200, 24);
        // The row enables a fader only with its layer loaded; its mouse rules hold then.
        s.setEnabled (true);
        EXPECT_EQ (s.getMinimum(), f.low);
        EXPECT_EQ (s.getMaximum(), f.high);
        EXPECT_DOUBLE_EQ (s.getInterval(), 0.01);
        EXPECT_EQ (s.getValue(), f.home);
        EXPECT_EQ (s.getDoubleClickReturnValue(), f.home);
        // A bare fader, as the layer table draws it: no text box beside it.
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);

        s.setValue (f.high - 0.25, juce::sendNotificationSync);
        s.mouseWheelMove (event (s, {}, 0), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
        EXPECT_EQ (s.getValue(), f.high - 0.25);
        s.mouseDoubleClick (event (s, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_EQ (s.getValue(), f.home);

        s.setValue (f.low + 0.5, juce::sendNotificationSync);
        s.mouseDown (event (s, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier), 1));
        s.mouseUp (event (s, juce::ModifierKeys::altModifier, 1));
        EXPECT_EQ (s.getValue(), f.home);
    }

    // Every change copies all four, also a member another writer left behind.
    l.layer2PanSlider.setValue (-0.4, juce::dontSendNotification);
    rt.layer2Level = 0.0f;
    l.layer1LevelSlider.setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (rt.layer1Level.load(), 1.5f);
    EXPECT_EQ (rt.layer2Level.load(), 1.0f);
    EXPECT_EQ (rt.layer2Pan.load(), -0.4f);
}

// Each row of format switches keeps one usable switch on; the hidden "AU"
// switches count for nothing (no Audio Units here), and the scan switches and
// "Minimal AU" write the host flags with every click, refused or not.
TEST (PluginChooserRows, FormatSwitchRowsKeepOneUsableSwitchOn)
{
    ChooserRig rig ("chooser-switches");
    auto& p = rig.panel;
    auto& l = p.pluginLayers;

    // The instrument list: CLAP off, then VST3 off comes straight back on.
    l.filterClap.triggerClick();
    pumpInPluginChooserRows();
    EXPECT_EQ (rig.items(), juce::StringArray ({ "No Plugin", "Mid (Fake)", "Zeta (VST3)" }));
    l.filterVst3.triggerClick();
    pumpInPluginChooserRows();
    EXPECT_TRUE (l.filterVst3.getToggleState());
    EXPECT_TRUE (l.filterAu.getToggleState());
    // A shown "AU" that is on lets VST3 and CLAP both go off.
    l.filterAu.setVisible (true);
    l.filterVst3.triggerClick();
    pumpInPluginChooserRows();
    EXPECT_FALSE (l.filterVst3.getToggleState());
    EXPECT_EQ (rig.items(), juce::StringArray ({ "No Plugin", "Mid (Fake)" }));
    l.filterAu.setVisible (false);

    // The effect list's switches in the FX chain popup.
    auto& fx = p.fxChainPopup;
    p.fxChainPopup.showFxChainPopup();
    pumpInPluginChooserRows();
    fx.vst3Switch.triggerClick();
    fx.clapSwitch.triggerClick();
    pumpInPluginChooserRows();
    EXPECT_FALSE (fx.vst3Switch.getToggleState());
    EXPECT_TRUE (fx.clapSwitch.getToggleState());
    EXPECT_TRUE (p.effectCatalog.formatSwitches.clap);
    fx.closeFxChainPopup();

    // The scan kinds: both off is refused, and the flags file is written
    // after each click.
    const auto flagsFile = p.stores.hostFlagsFile;
    const auto clickWrites = [&flagsFile] (juce::Button& b)
    {
        flagsFile.deleteFile();
        b.triggerClick();
        pumpInPluginChooserRows();
        return flagsFile.existsAsFile();
    };
    EXPECT_TRUE (clickWrites (p.scanRow.instrumentsBox));
    EXPECT_TRUE (clickWrites (p.scanRow.fxBox));
    EXPECT_TRUE (p.scanRow.fxBox.getToggleState());
    PluginHostFlags reread;
    readPluginHostFlags (flagsFile, reread);
    EXPECT_FALSE (reread.scanIncludeInstruments);
    EXPECT_TRUE (reread.scanIncludeFx);

    // "Minimal AU" (hidden here) is written at once, both ways.
    for (const bool expected : { true, false })
    {
        EXPECT_TRUE (clickWrites (l.minimalAuToggle));
        readPluginHostFlags (flagsFile, reread);
        EXPECT_EQ (reread.minimalAuHostUiForAll, expected);
        EXPECT_EQ (p.editorWindows.minimalAuHostUi, expected);
    }
}

// The search field serves one list at a time: typing filters that list,
// Return, Escape, the close button, a second click on a search button and a
// pick close it and empty that list's filter; a loss of focus to anything but
// the field, the search buttons and the choosers closes it too.
TEST (PluginChooserRows, TheSearchServesOneListAndClosesWithItsFilter)
{
    ChooserRig rig ("chooser-search");
    auto& c = rig.panel.pluginControls;
    auto& l = rig.panel.pluginLayers;
    const juce::StringArray full { "No Plugin", "alpha (CLAP)", "Mid (Fake)", "Zeta (VST3)" };
    const auto type = [&c] (const juce::String& text)
    {
        c.pluginSearchField.setText (text, true);
        pumpInPluginChooserRows();
    };

    using Closer = std::function<void()>;
    for (const auto& [label, close] : std::initializer_list<std::pair<const char*, Closer>> {
             { "Return", [&c] { c.pluginSearchField.onReturnKey(); } },
             { "Escape", [&c] { c.pluginSearchField.onEscapeKey(); } },
             { "close button", [&c] { c.pluginSearchCloseButton.onClick(); } },
             { "search button again", [&l] { l.layer2SearchButton.onClick(); } } })
    {
        SCOPED_TRACE (label);
        l.layer1SearchButton.onClick();
        pumpInPluginChooserRows();
        EXPECT_TRUE (c.pluginSearchFieldOpen);
        EXPECT_TRUE (c.pluginSearchField.isVisible());
        EXPECT_TRUE (c.pluginSearchCloseButton.isVisible());
        type ("ACME");
        EXPECT_EQ (c.layer1SearchFilter, "ACME");
        EXPECT_EQ (rig.items(), juce::StringArray ({ "No Plugin", "Mid (Fake)" }));
        close();
        pumpInPluginChooserRows();
        EXPECT_FALSE (c.pluginSearchFieldOpen);
        EXPECT_FALSE (c.pluginSearchField.isVisible());
        EXPECT_FALSE (c.pluginSearchCloseButton.isVisible());
        EXPECT_EQ (c.layer1SearchFilter, "");
        EXPECT_EQ (c.pluginSearchField.getText(), "");
        EXPECT_EQ (rig.items(), full);
    }

    // A loss of focus is decided a turn later, by where the focus went.
    juce::Component* focused = nullptr;
    c.focusedComponent = [&focused] { return focused; };
    for (juce::Component* keeper : std::initializer_list<juce::Component*> {
             &c.layer1Chooser, &l.layer2Chooser, &l.layer1SearchButton, &l.layer2SearchButton, &c.pluginSearchField,
             &c.pluginSearchCloseButton })
        EXPECT_TRUE (c.keepsPluginSearchOpen (keeper));
    l.layer1SearchButton.onClick();
    type ("z");
    focused = &c.layer1Chooser;
    c.pluginSearchField.onFocusLost();
    pumpInPluginChooserRows();
    EXPECT_TRUE (c.pluginSearchFieldOpen);
    focused = &rig.panel.plan.baseNameField;
    c.pluginSearchField.onFocusLost();
    EXPECT_TRUE (c.pluginSearchFieldOpen) << "decided a turn later";
    pumpInPluginChooserRows();
    EXPECT_FALSE (c.pluginSearchFieldOpen);
    EXPECT_EQ (rig.items(), full);

    // A pick from the filtered list closes the search.
    l.layer1SearchButton.onClick();
    type ("mid");
    rig.pick ("Mid");
    EXPECT_FALSE (c.pluginSearchFieldOpen);
    EXPECT_EQ (rig.loadedName(), "Mid");
    EXPECT_EQ (rig.items(), full);

    // The layer-2 search's filter is gone once Second Layer goes off and on.
    clickHandler (l.secondLayerToggle);
    l.layer2SearchButton.onClick();
    EXPECT_TRUE (c.pluginSearchTargetsLayer2);
    type ("x");
    EXPECT_EQ (c.layer2SearchFilter, "x");
    EXPECT_EQ (c.layer1SearchFilter, "");
    clickHandler (l.secondLayerToggle);
    clickHandler (l.secondLayerToggle);
    EXPECT_EQ (c.layer2SearchFilter, "");
    EXPECT_FALSE (c.pluginSearchFieldOpen);
}

// "No Plugin" in the layer-2 chooser unloads layer 2 once and leaves the
// chooser showing none chosen; the reset does not call the handler again.
TEST (PluginChooserRows, NoPluginInTheLayer2ChooserUnloadsOnce)
{
    ChooserRig rig ("chooser-layer2");
    auto& c = rig.panel.pluginControls;
    int unloads = 0;
    c.unloadLayer2Plugin = [&unloads] { ++unloads; };
    rig.panel.pluginLayers.layer2Chooser.setSelectedId (1, juce::sendNotificationSync);
    pumpInPluginChooserRows();
    EXPECT_EQ (unloads, 1);
    EXPECT_EQ (rig.panel.pluginLayers.layer2Chooser.getSelectedId(), 0);
    EXPECT_TRUE (c.layer2ChooserNoneChosen);
    // Second Layer clears the choice; off unloads layer 2.
    clickHandler (rig.panel.pluginLayers.secondLayerToggle);
    EXPECT_FALSE (c.layer2ChooserNoneChosen);
    clickHandler (rig.panel.pluginLayers.secondLayerToggle);
    EXPECT_EQ (unloads, 2);
}

// A click over an instrument chooser or an effect slot's chooser lands on the
// transparent button over it, which follows the chooser's place, visibility
// and enabled state and opens the chooser's call-out.
TEST (PluginChooserRows, ClicksOverAChooserReachItsOverlayButton)
{
    ChooserRig rig ("chooser-overlay");
    auto& p = rig.panel;
    auto& c = p.pluginControls;
    p.setVisible (true);
    p.resized();
    auto& chooser = c.layer1Chooser;
    auto& overlay = c.layer1ChooserButton;
    ASSERT_TRUE (chooser.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), &p);
    EXPECT_EQ (overlay.getBounds(), chooser.getBounds());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (overlay.getWantsKeyboardFocus());
    EXPECT_FALSE (overlay.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (overlay.getButtonText(), "");
    EXPECT_EQ (overlay.findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (p.getComponentAt (chooser.getBounds().getCentre()), &overlay);

    overlay.onClick();
    EXPECT_TRUE (calloutOpenOn (p));
    EXPECT_FALSE (chooser.isPopupActive());
    closeCallouts();

    chooser.setBounds (chooser.getBounds().translated (0, 30));
    EXPECT_EQ (overlay.getBounds(), chooser.getBounds());
    chooser.setEnabled (false);
    EXPECT_FALSE (overlay.isEnabled());
    overlay.onClick();
    EXPECT_FALSE (calloutOpenOn (p));
    chooser.setEnabled (true);

    // The hardware source hides the chooser and its overlay.
    p.runtime.sourceIsHardwareMode = true;
    c.refreshSourceModeUi();
    EXPECT_FALSE (overlay.isVisible());
    p.runtime.sourceIsHardwareMode = false;
    c.refreshSourceModeUi();
    EXPECT_TRUE (overlay.isVisible());

    // The effect slots' choosers, inside the FX chain popup.
    p.fxChainPopup.showFxChainPopup();
    pumpInPluginChooserRows();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        auto& fxChooser = p.effectSlots.fxSlotChoosers[(size_t)slot];
        auto& fxOverlay = c.fxChooserButtons[(size_t)slot];
        EXPECT_EQ (fxOverlay.getParentComponent(), fxChooser.getParentComponent()) << slot;
        EXPECT_EQ (fxOverlay.getBounds(), fxChooser.getBounds()) << slot;
        EXPECT_EQ (fxOverlay.isVisible(), fxChooser.isVisible()) << slot;
    }
    c.fxChooserButtons[2].onClick();
    ASSERT_NE (p.fxChainPopup.fxChainPopup, nullptr);
    EXPECT_TRUE (calloutOpenOn (*p.fxChainPopup.fxChainPopup));
    closeCallouts();
    p.openFxChooserCallout (4); // no such slot: nothing
    EXPECT_FALSE (calloutOpenOn (*p.fxChainPopup.fxChainPopup));
    p.fxChainPopup.closeFxChainPopup();
    pumpInPluginChooserRows();
}

// The scan paths: "Add Folder..." appends a chosen folder once, a line
// removed from the field leaves the scan, "Use Defaults" brings the system's
// folders back.
TEST (PluginChooserRows, ScanFoldersAreAddedAndRemovedThroughTheField)
{
    ChooserRig rig ("chooser-scan-folders");
    auto& row = rig.panel.scanRow;
    const auto defaults = row.scanPathsEditor.getText();
    const auto root = testing_support::makeTempFolder ("chooser-scan-folder-tree");
    const auto a = root.getChildFile ("A"), b = root.getChildFile ("B");
    ASSERT_TRUE (a.createDirectory() && b.createDirectory());
    row.scanPathsEditor.setText ({}, true);
    pumpInPluginChooserRows();

    juce::File answer;
    row.chooseFolder = [&answer] (std::function<void (const juce::File&)> done) { done (answer); };
    for (const auto& folder : { a, b, a })
    {
        answer = folder;
        row.addFolderButton.triggerClick();
        pumpInPluginChooserRows();
    }
    EXPECT_EQ (row.scanPathsEditor.getText(), a.getFullPathName() + ";\n" + b.getFullPathName());
    EXPECT_EQ (resolvePluginSearchFolders (rig.panel.scanQueue.searchPathText, root), juce::Array<juce::File> ({ a, b }));

    // The user deletes A's line.
    row.scanPathsEditor.setText (b.getFullPathName(), true);
    pumpInPluginChooserRows();
    EXPECT_EQ (resolvePluginSearchFolders (rig.panel.scanQueue.searchPathText, root), juce::Array<juce::File> ({ b }));

    row.useDefaultsButton.triggerClick();
    pumpInPluginChooserRows();
    EXPECT_EQ (row.scanPathsEditor.getText(), defaults);
    EXPECT_EQ (rig.panel.scanQueue.searchPathText, defaults);
}

// A real click, as the window receives it, over the layer-1 chooser: it lands
// on the overlay and opens the chooser's call-out. (Whether the search field keeps
// the focus cannot be seen here: without a window manager Xvfb gives JUCE's
// windows no reliable focus.)
TEST (PluginChooserRows, AWindowClickOverTheChooserOpensItsList)
{
    ChooserRig rig ("chooser-window-click");
    auto& p = rig.panel;
    auto& c = p.pluginControls;
    juce::DocumentWindow window ("chooser click", juce::Colours::white, 0, true);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    window.setContentNonOwned (&p, true);
    window.setVisible (true);
    pumpInPluginChooserRows (0.2);

    struct Clicks : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    } clicks;
    c.layer1ChooserButton.addListener (&clicks);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = window.getLocalPoint (&c.layer1Chooser, c.layer1Chooser.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.0f, 0.0f, now + 10);
    EXPECT_EQ (clicks.count, 1);
    EXPECT_TRUE (calloutOpenOn (p));
    c.layer1ChooserButton.removeListener (&clicks);
    closeCallouts();
    window.clearContentComponent();
}
