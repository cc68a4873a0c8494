// The autosampler panel's theme, text scale, logo and looks, on the real
// panel (alone, or installed in the editor).
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/runtime/FakePlugins.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/PanelContrast.h"
#include "platform/BundledAssets.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using editor_test::pump;
using panel_contrast::poorContrast;

namespace
{
std::unique_ptr<AutosamplerComponent> makePanelInAutosamplerTheme (const char* name, std::optional<PanelLogoLookup> logo = {})
{
    AutosamplerComponentSetup setup;
    setup.storeFolder = testing_support::makeTempFolder (name);
    auto panel = std::make_unique<AutosamplerComponent> (std::move (setup));
    if (logo.has_value())
        panel->loadLogo (*logo);
    return panel;
}

struct LogoTree
{
    juce::File root, bin, executable, resources;

    LogoTree()
    {
        root = testing_support::makeTempFolder ("panel-logo");
        // root/p6/p5/p4/p3/p2/p1/bin/Brindlex: bin and its five nearest parents are searched.
        bin = root;
        for (const char* name : { "p6", "p5", "p4", "p3", "p2", "p1", "bin" })
            bin = bin.getChildFile (name);
        EXPECT_TRUE (bin.createDirectory());
        executable = bin.getChildFile ("Brindlex");
        resources = root.getChildFile ("resources");
        EXPECT_TRUE (resources.createDirectory());
    }

    juce::File logos (int levelsUp) const
    {
        auto folder = bin;
        for (int i = 0; i < levelsUp; ++i)
            folder = folder.getParentDirectory();
        return folder.getChildFile ("assets").getChildFile ("logos");
    }

    static juce::File put (const juce::File& folder, const juce::String& text)
    {
        EXPECT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("brindlex_logo_dark.svg");
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    PanelLogoLookup lookup (bool compiledInCopy = false) const { return { resources, executable, compiledInCopy }; }
};

constexpr const char* svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 10\"><rect width=\"20\" height=\"10\"/></svg>";
} // namespace

// 0.5 is kept as 1.0, 2.0 as 1.25, 1.1 as it is with a 14.3-pixel bold
// title; a second call with the same scale sets no label font again but
// still lays the panel out.
TEST (AutosamplerTheme, TheTextScaleIsClampedAndRefontsTheLabelsThatCarryTheirOwnFont)
{
    auto panel = makePanelInAutosamplerTheme ("theme-scale");
    panel->setSize (1300, 900);
    panel->setUiScale (0.5f);
    EXPECT_FLOAT_EQ (panel->autoLookAndFeel.uiScale, 1.0f);
    panel->setUiScale (2.0f);
    EXPECT_FLOAT_EQ (panel->autoLookAndFeel.uiScale, 1.25f);
    EXPECT_FLOAT_EQ (panel->roundRobin.setupInstructionLabel.getFont().getHeight(), 13.0f * 1.25f);
    panel->setUiScale (1.1f);
    EXPECT_FLOAT_EQ (panel->autoLookAndFeel.uiScale, 1.1f);
    EXPECT_NEAR (panel->header.titleLabel.getFont().getHeight(), 14.3f, 1.0e-4f);
    EXPECT_TRUE (panel->header.titleLabel.getFont().isBold());
    EXPECT_TRUE (panel->roundRobin.randomizeCaption.getFont().isItalic());
    EXPECT_NEAR (panel->roundRobin.slotControls[0].controllerCaption.getFont().getHeight(), 12.0f * 1.1f, 1.0e-4f);

    // The ten labels with fonts of their own, as the second call finds them.
    const std::array<juce::Label*, 10> scaled { &panel->header.titleLabel, &panel->roundRobin.multipleRoundsCaption,
                                                &panel->roundRobin.randomizeCaption, &panel->roundRobin.setupInstructionLabel,
                                                &panel->options.loopDetectionCaption, &panel->roundRobin.fromCaption,
                                                &panel->roundRobin.toCaption, &panel->roundRobin.stepsCaption,
                                                &panel->roundRobin.slotControls[0].controllerCaption,
                                                &panel->roundRobin.slotControls[1].controllerCaption };
    juce::Array<juce::Font> fontsBefore;
    for (auto* label : scaled)
        fontsBefore.add (label->getFont());
    // A control moved by hand goes back to its place: the panel is laid out again.
    auto& start = panel->options.startAutosamplingButton;
    const auto placed = start.getBounds();
    start.setBounds (0, 0, 5, 5);
    panel->setUiScale (1.1f);
    EXPECT_EQ (start.getBounds(), placed);
    int index = 0;
    for (auto* label : scaled)
        EXPECT_TRUE (label->getFont() == fontsBefore[index++]) << label->getText();
}

// Each theme writes its whole column: dark to light restores the light
// highlight, light to dark leaves the shadow and label background transparent.
TEST (AutosamplerTheme, EachThemeWritesItsColumnOfTheLookAndTheControls)
{
    auto panel = makePanelInAutosamplerTheme ("theme-columns");
    const auto& dark = buildDarkThemePalette();
    darkThemeEnabled = true;
    panel->applyThemeColours();
    auto& look = panel->autoLookAndFeel;
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId), juce::Colour (dark.controlBackground));
    EXPECT_EQ (look.findColour (juce::TextEditor::highlightColourId), juce::Colour (0x594a9aeau));
    EXPECT_EQ (look.findColour (juce::TextEditor::shadowColourId).getAlpha(), 0);
    EXPECT_EQ (look.findColour (juce::Label::backgroundColourId).getAlpha(), 0);
    EXPECT_EQ (panel->plan.noteStepBox.findColour (juce::ComboBox::textColourId), juce::Colour (dark.textPrimary));
    EXPECT_EQ (panel->scanTabs.getTabBackgroundColour (1), juce::Colour (dark.windowBackground));
    EXPECT_EQ (panel->header.titleLabel.findColour (juce::Label::textColourId), juce::Colour (dark.textPrimary));
    EXPECT_EQ (panel->options.startAutosamplingButton.findColour (juce::TextButton::buttonColourId), juce::Colour (dark.accent));
    const auto labelColour = [] (juce::Label& l) { return l.findColour (juce::Label::textColourId); };
    EXPECT_EQ (labelColour (panel->scanTabs.pluginLoadHostLabel), juce::Colour (dark.textSecondary));
    EXPECT_EQ (labelColour (panel->scanTabs.scanFormatsLabel), juce::Colour (dark.accent));

    darkThemeEnabled = false;
    panel->applyThemeColours();
    EXPECT_EQ (look.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xffbfdbfeu));
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xfff7f6f3u));
    EXPECT_EQ (panel->plan.noteStepBox.findColour (juce::ComboBox::textColourId), juce::Colour (0xff1a1a18u));
    EXPECT_EQ (panel->scanTabs.getTabBackgroundColour (1), juce::Colour (0xfff4f4f5u));
    EXPECT_EQ (panel->header.titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xff1a1a18u));
    EXPECT_EQ (labelColour (panel->scanTabs.pluginLoadHostLabel), juce::Colour (0xff1a1a18u));
    EXPECT_EQ (labelColour (panel->scanTabs.scanFormatsLabel), juce::Colour (0xff2872ccu));

    // The segments show their state in colour: Loop on, One Shot off, and back.
    const auto shown = [] (juce::TextButton& b) { return b.findColour (juce::TextButton::buttonColourId); };
    EXPECT_EQ (shown (panel->options.loopButton), juce::Colour (0xff3a7bd5u));
    EXPECT_EQ (shown (panel->options.oneShotButton), juce::Colour (0xffe8e8ecu));
    panel->setCaptureLoopMode (false);
    EXPECT_EQ (shown (panel->options.loopButton), juce::Colour (0xffe8e8ecu));
    EXPECT_EQ (shown (panel->options.oneShotButton), juce::Colour (0xff3a7bd5u));

    // An empty placeholder stays empty; a placeholder that is there stays.
    juce::TextEditor plain, hinted;
    hinted.setTextToShowWhenEmpty ("Search plugins...", juce::Colours::red);
    darkThemeEnabled = true;
    applyThemeTextEditorColours (plain);
    applyThemeTextEditorColours (hinted);
    darkThemeEnabled = false;
    EXPECT_TRUE (plain.getTextToShowWhenEmpty().isEmpty());
    EXPECT_EQ (hinted.getTextToShowWhenEmpty(), "Search plugins...");
    EXPECT_EQ (hinted.findColour (juce::TextEditor::textColourId), juce::Colour (dark.textPrimary));
}

// The scan panel's close cross: near-black in Easy, grey in Expert (over
// and down the grey brightened by 0.15 and darkened by 0.12), P11 when dark.
TEST (AutosamplerTheme, TheScanCloseCrossFollowsThemeAndWorkflow)
{
    const struct
    {
        bool dark, easy;
        juce::uint32 normal, over, down, background, backgroundOn;
    } cases[] = {
        { false, true, 0xff1a1a1a, 0xff373737, 0xff171717, 0xffffffff, 0xfff7f7f7 },
        { false, false, 0xff5a5955, 0xff6f6e6b, 0xff504f4b, 0xfffaf9f7, 0xfff7f6f3 },
    };
    for (const auto& c : cases)
    {
        const auto colours = scanCloseButtonColours (c.dark, c.easy);
        EXPECT_EQ (colours.normal, juce::Colour (c.normal));
        EXPECT_EQ (colours.over, juce::Colour (c.over));
        EXPECT_EQ (colours.down, juce::Colour (c.down));
        EXPECT_EQ (colours.background, juce::Colour (c.background));
        EXPECT_EQ (colours.backgroundOn, juce::Colour (c.backgroundOn));
    }
    darkThemeEnabled = true;
    const auto& p = getThemePalette();
    for (bool easy : { true, false })
        EXPECT_EQ (scanCloseButtonColours (true, easy).normal, juce::Colour (p.textSecondary));
    darkThemeEnabled = false;
}

// The logo near the executable, with an empty resources folder: a folder
// named like the logo is skipped, the file five levels up is found, six
// levels up is not searched, and a file that is no SVG leaves the title.
TEST (AutosamplerTheme, ThePanelLogoIsLookedForNearTheExecutable)
{
    {
        LogoTree tree;
        ASSERT_TRUE (tree.bin.getSiblingFile ("Resources").getChildFile ("brindlex_logo_dark.svg").createDirectory());
        const auto fifth = LogoTree::put (tree.logos (5), svgText);
        EXPECT_EQ (findBundledAssetFrom (tree.resources, tree.executable, "brindlex_logo_dark.svg"), fifth);
        auto panel = makePanelInAutosamplerTheme ("logo-fifth", tree.lookup());
        ASSERT_NE (panel->logoDrawable, nullptr);
        EXPECT_EQ (panel->logoDrawable->getParentComponent(), panel.get());
        EXPECT_FALSE (panel->header.titleLabel.isVisible());
        EXPECT_EQ (panel->header.titleLabel.getText(), "Brindlex");
    }
    {
        LogoTree tree;
        LogoTree::put (tree.logos (6), svgText);
        EXPECT_EQ (findBundledAssetFrom (tree.resources, tree.executable, "brindlex_logo_dark.svg"), juce::File());
        auto panel = makePanelInAutosamplerTheme ("logo-sixth", tree.lookup());
        EXPECT_EQ (panel->logoDrawable, nullptr);
        EXPECT_TRUE (panel->header.titleLabel.isVisible());
        EXPECT_EQ (panel->header.titleLabel.getText(), "Brindlex");
    }
    {
        LogoTree tree;
        LogoTree::put (tree.bin.getSiblingFile ("Resources"), "<html><body/></html>");
        auto panel = makePanelInAutosamplerTheme ("logo-not-svg", tree.lookup (true));
        EXPECT_EQ (panel->logoDrawable, nullptr);
        EXPECT_TRUE (panel->header.titleLabel.isVisible());
    }
    {
        // Nothing on disk: the copy compiled into the program.
        LogoTree tree;
        auto panel = makePanelInAutosamplerTheme ("logo-compiled", tree.lookup (true));
        EXPECT_NE (panel->logoDrawable, nullptr);
        EXPECT_FALSE (panel->header.titleLabel.isVisible());
    }
}

// Panels opened one after another each get a logo of their own, and the
// logo follows its file: a changed file is read again, one that is no longer
// an SVG leaves the title, and the first text comes back as it was.
TEST (AutosamplerTheme, EachPanelGetsItsOwnLogoAndAChangedFileIsReadAgain)
{
    LogoTree tree;
    const auto widthOf = [] (const AutosamplerComponent& panel)
    {
        return panel.logoDrawable != nullptr ? panel.logoDrawable->getDrawableBounds().getWidth() : -1.0f;
    };
    LogoTree::put (tree.resources, svgText);
    auto first = makePanelInAutosamplerTheme ("logo-first", tree.lookup());
    auto second = makePanelInAutosamplerTheme ("logo-second", tree.lookup());
    ASSERT_NE (first->logoDrawable, nullptr);
    ASSERT_NE (second->logoDrawable, nullptr);
    EXPECT_NE (first->logoDrawable.get(), second->logoDrawable.get());
    EXPECT_EQ (first->logoDrawable->getParentComponent(), first.get());
    EXPECT_EQ (second->logoDrawable->getParentComponent(), second.get());
    EXPECT_FLOAT_EQ (widthOf (*first), 20.0f);
    EXPECT_FLOAT_EQ (widthOf (*second), 20.0f);

    LogoTree::put (tree.resources, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 10\">"
                                   "<rect width=\"40\" height=\"10\"/></svg>");
    EXPECT_FLOAT_EQ (widthOf (*makePanelInAutosamplerTheme ("logo-wider", tree.lookup())), 40.0f);
    LogoTree::put (tree.resources, "<html><body/></html>");
    const auto notSvg = makePanelInAutosamplerTheme ("logo-html", tree.lookup (true));
    EXPECT_EQ (notSvg->logoDrawable, nullptr);
    EXPECT_TRUE (notSvg->header.titleLabel.isVisible());
    LogoTree::put (tree.resources, svgText);
    EXPECT_FLOAT_EQ (widthOf (*makePanelInAutosamplerTheme ("logo-again", tree.lookup())), 20.0f);
    EXPECT_FLOAT_EQ (widthOf (*first), 20.0f) << "a panel keeps the logo it was given";
}

// A file in resources wins; "Resources" beside the executable's folder comes
// before assets/logos; folders never count.
TEST (AutosamplerTheme, BundledFilesOnDiskAreFoundInOrderAndNeverAsFolders)
{
    LogoTree tree;
    const auto name = juce::String ("brindlex_logo_dark.svg");
    const auto inBin = LogoTree::put (tree.logos (0), svgText);
    EXPECT_EQ (findBundledAssetFrom (tree.resources, tree.executable, name), inBin);
    const auto beside = LogoTree::put (tree.bin.getSiblingFile ("Resources"), svgText);
    EXPECT_EQ (findBundledAssetFrom (tree.resources, tree.executable, name), beside);
    const auto inResources = LogoTree::put (tree.resources, svgText);
    EXPECT_EQ (findBundledAssetFrom (tree.resources, tree.executable, name), inResources);
    EXPECT_EQ (findBundledAssetFrom ({}, tree.executable, name), beside);
    EXPECT_EQ (findBundledAssetFrom (tree.resources, tree.executable, "missing.svg"), juce::File());
}

// Over the whole panel installed in the editor, in Easy and Expert (second
// layer, split rows, velocity layers), after each theme switch and at text
// size 125 %: every shown, enabled label, button, switch, combo box and text
// field reads clearly against its own background.
TEST (AutosamplerTheme, EveryShownControlReadsClearlyInBothThemesAndAtBothTextSizes)
{
    auto editor = std::make_unique<MainComponent>();
    editor->setSize (1400, 1000);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    editor->expertMode = false;
    pump (40);

    int shot = 0;
    const auto keep = [&] (const juce::String& state)
    {
        const auto name = "autosampler-theme-" + juce::String (++shot).paddedLeft ('0', 2) + "-"
                          + state.removeCharacters (",%").replaceCharacter (' ', '-').toLowerCase();
        EXPECT_TRUE (editor_test::saveTestArtefact (editor->createComponentSnapshot (editor->getLocalBounds()), name));
    };
    const auto check = [&] (const juce::String& state)
    {
        SCOPED_TRACE (state.toStdString());
        pump (20);
        const auto problems = poorContrast (*editor, *panel);
        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        keep (state);
    };
    const auto bothWorkflows = [&] (const juce::String& state)
    {
        panel->header.easyButton.triggerClick();
        check (state + ", Easy");
        panel->header.expertButton.triggerClick();
        pump (20);
        if (! panel->pluginLayers.secondLayerToggle.getToggleState())
            panel->pluginLayers.secondLayerToggle.triggerClick();
        panel->pluginLayers.splitModeButton.triggerClick();
        if (! panel->plan.velocityLayersToggle.getToggleState())
            panel->plan.velocityLayersToggle.triggerClick();
        if (! panel->roundRobin.roundRobinToggle.getToggleState())
            panel->roundRobin.roundRobinToggle.triggerClick();
        check (state + ", Expert");
    };

    editor->onThemeToggle (false);
    keep ("landing");
    editor->openAutosampler();
    pump (40);
    bothWorkflows ("light");
    editor->onThemeToggle (true);
    bothWorkflows ("dark");
    editor->onThemeToggle (false);
    bothWorkflows ("light again");

    getUserSettings()->setValue ("uiTextScalePct", 125.0);
    editor->applyUiScale (1.0f, false);
    EXPECT_FLOAT_EQ (panel->autoLookAndFeel.uiScale, 1.25f);
    bothWorkflows ("light at 125 %");
    editor->onThemeToggle (true);
    bothWorkflows ("dark at 125 %");
    panel->header.backToEditorButton.triggerClick();
    pump (40);
    keep ("back to editor dark at 125 %");
    editor->openAutosampler();
    pump (40);

    // The check catches a control left in the other theme.
    panel->plan.everyCaption.setColour (juce::Label::textColourId, juce::Colour (0xff5a5955));
    panel->plan.c4Button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff1a1a18));
    panel->plan.c4Button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff1a1a18));
    const auto problems = poorContrast (*editor, *panel);
    EXPECT_EQ (problems.size(), 2) << problems.joinIntoString ("\n");
    EXPECT_TRUE (problems.joinIntoString ("\n").contains ("label \"Every\"")) << problems.joinIntoString ("\n");
    EXPECT_TRUE (problems.joinIntoString ("\n").contains ("button \"C4=60\"")) << problems.joinIntoString ("\n");

    editor->onThemeToggle (false);
    getUserSettings()->setValue ("uiTextScalePct", 100.0);
    editor->applyUiScale (1.0f, false);
    EXPECT_FLOAT_EQ (panel->autoLookAndFeel.uiScale, 1.0f);
}

// The editor built and destroyed with the panel complete, an instrument
// loaded, the FX chain popup and an effect's editor window open: once the
// panel has let go of its looks, no component anywhere still draws with them.
TEST (AutosamplerTheme, NoControlIsLeftOnThePanelsLooks)
{
    auto editor = std::make_unique<MainComponent>();
    editor->setSize (1400, 900);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
    ASSERT_NE (panel, nullptr);
    editor->openAutosampler();

    auto synth = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
    const auto synthDescription = synth->description();
    panel->runtime.publishInstrument (0, std::move (synth), synthDescription, {});
    auto effect = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::onePole,
                                                               runtime_test::FakePlugin::effectBuses(), "FX");
    // A parameter for the generic editor to show (an effect with none opens no window).
    struct Mix : juce::HostedAudioProcessorParameter
    {
        float value = 0.5f;
        juce::String getParameterID() const override { return "mix"; }
        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.5f; }
        juce::String getName (int) const override { return "Mix"; }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    };
    effect->addHostedParameter (std::make_unique<Mix>());
    const auto effectDescription = effect->description();
    panel->runtime.setFxSlotPlugin (0, std::move (effect), effectDescription);
    panel->fxChainPopup.showFxChainPopup();
    panel->fxChainPopup.showPluginWindowFx (0);
    ASSERT_NE (panel->effectSlots.fxSlotEditorWindows[0], nullptr);
    pump (40);
    // With effects loaded the chain button takes the accent.
    panel->applyThemeColours();
    EXPECT_EQ (panel->fxChainPopup.fxChainButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2872ccu));
    EXPECT_EQ (&panel->plan.rangeSlider.getLookAndFeel(), &panel->rangeSliderLookAndFeel);

    const std::array<const juce::LookAndFeel*, 3> looks { &panel->autoLookAndFeel, &panel->appLookAndFeel,
                                                          &panel->rangeSliderLookAndFeel };
    juce::StringArray leftOn;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (std::find (looks.begin(), looks.end(), &c.getLookAndFeel()) != looks.end())
            leftOn.add (c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name()));
        for (auto* child : c.getChildren())
            visit (*child);
    };
    bool checked = false;
    panel->onShutdownStep = [&] (const char* step)
    {
        if (juce::String (step) != "looks detached")
            return;
        checked = true;
        visit (*panel);
        visit (panel->fxChainPopup.fxPopupContentPanel);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            visit (*juce::Desktop::getInstance().getComponent (i));
    };
    editor.reset();
    EXPECT_TRUE (checked);
    EXPECT_TRUE (leftOn.isEmpty()) << leftOn.joinIntoString (", ");
    pump (40);
}

// The looks' colours follow the theme alone: a pass that keeps the theme
// leaves the tree be, a switch restyles it, and a panel built in the dark
// theme (its looks start light) gets the dark colours into its combo boxes'
// rebuilt labels.
TEST (AutosamplerTheme, OnlyAPassThatChangesTheThemeRestylesTheTree)
{
    struct Probe : juce::Component
    {
        int changes = 0;
        void lookAndFeelChanged() override { ++changes; }
    };
    darkThemeEnabled = false;
    {
        auto panel = makePanelInAutosamplerTheme ("theme-restyle");
        Probe probe;
        panel->addChildComponent (probe);
        panel->applyThemeColours();
        EXPECT_EQ (probe.changes, 0);
        darkThemeEnabled = true;
        panel->applyThemeColours();
        EXPECT_EQ (probe.changes, 1);
        panel->applyThemeColours();
        EXPECT_EQ (probe.changes, 1);
        darkThemeEnabled = false;
        panel->applyThemeColours();
        EXPECT_EQ (probe.changes, 2);
        panel->removeChildComponent (&probe);
    }

    darkThemeEnabled = true;
    auto panel = makePanelInAutosamplerTheme ("theme-built-dark");
    auto* label = dynamic_cast<juce::Label*> (panel->plan.noteStepBox.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::TextEditor::highlightColourId), juce::Colour (0x594a9aeau));
    darkThemeEnabled = false;
}

// The FX chain popup's controls live outside the panel's tree: switched
// while it is open, and opened after a switch made while it was closed, it
// looks as a popup first opened in that theme.
TEST (AutosamplerTheme, TheFxChainPopupShowsTheThemeItIsOpenedOrSwitchedIn)
{
    darkThemeEnabled = false;
    auto panel = makePanelInAutosamplerTheme ("theme-fx-chain");
    panel->setSize (1300, 900);
    panel->applyThemeColours();
    auto& popup = panel->fxChainPopup;
    auto& content = popup.fxPopupContentPanel;
    const auto openedLook = [&]
    {
        if (popup.fxChainPopup == nullptr)
            popup.showFxChainPopup();
        pump (20);
        EXPECT_EQ (&content.getLookAndFeel(), &panel->autoLookAndFeel);
        return content.createComponentSnapshot (content.getLocalBounds());
    };
    const auto switchTo = [&] (bool dark)
    {
        darkThemeEnabled = dark;
        panel->applyThemeColours();
        pump (20);
    };
    const auto close = [&]
    {
        popup.closeFxChainPopup();
        pump (20);
    };
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return -1;
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    const auto lightFirst = openedLook();
    switchTo (true);
    const auto darkSwitchedOpen = openedLook();
    close();
    const auto darkOpened = openedLook();
    EXPECT_EQ (differing (darkSwitchedOpen, darkOpened), 0) << "switched to dark while open";
    EXPECT_GT (differing (lightFirst, darkOpened), 0);
    EXPECT_TRUE (poorContrast (content, content).isEmpty()) << poorContrast (content, content).joinIntoString ("\n");
    close();
    switchTo (false);
    EXPECT_EQ (differing (openedLook(), lightFirst), 0) << "opened after a switch to light while closed";
    close();
}
