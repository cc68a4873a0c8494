// The editor's own settings through a profile and through a session: each set
// away from its default in a real editor as the user sets it, saved to a
// profile and to a session, each file loaded into a fresh editor, and read
// back from the control that shows it. The files hold each setting under its
// key, with the conversion the formats give (the algorithm by name, the
// reverb choice as a number, the kept format while the wavetable target is
// chosen). A session holds neither the export target, the preview volumes,
// the live round robin nor the keyboard presets: a fresh editor keeps its own.
#include "editor/EditorTestDriving.h"
#include "editor/FakeMidiInputs.h"
#include "editor/MainComponent.h"
#include "session/EditorSettingsTable.h"
#include "session/SessionDocument.h"
#include "settings/AppSettings.h"
#include "session/SessionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace session_fixtures;

namespace
{
constexpr auto notified = juce::sendNotificationSync;

// A header button styled as chosen (styleToggleButton's fill).
bool styledOn (const juce::TextButton& button)
{
    return button.findColour (juce::TextButton::buttonColourId) == juce::Colour (0xff3a7bd5);
}

juce::var listOf (std::initializer_list<juce::var> values)
{
    return juce::Array<juce::var> (values.begin(), (int) values.size());
}

// Numbers compare as numbers (a file may write 40.0 as 40), the rest as JSON.
bool sameValue (const juce::var& a, const juce::var& b)
{
    const auto numeric = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); };
    if (numeric (a) && numeric (b))
        return std::abs ((double) a - (double) b) < 1.0e-9;
    if (a.isArray() && b.isArray() && a.size() == b.size())
    {
        for (int i = 0; i < a.size(); ++i)
            if (! sameValue (a[i], b[i]))
                return false;
        return true;
    }
    return juce::JSON::toString (a, true) == juce::JSON::toString (b, true);
}

juce::String textOf (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}

// One setting: how the user sets it on the saved editor, how its control
// shows it, what it shows once set (and after each load that carries it),
// what the files hold under its key (void: not compared), whether a session
// carries it, and what a load shows where the load's own rules give another
// value (void: as once set).
struct EditorSettingCase
{
    const char* key;
    std::function<void (MainComponent&)> set;
    std::function<juce::var (MainComponent&)> shown;
    juce::var expected;
    juce::var written;
    bool inSession = true;
    juce::var afterProfile = {}, afterSession = {};
};

KeyboardPreset namedPreset (const juce::String& name)
{
    KeyboardPreset p;
    p.name = name;
    return p;
}

constexpr int focusedSampleAssist = 85;

// Two looped samples, so the loop mode and the algorithm have work to do.
std::vector<SampleModel> twoLoopedSamples()
{
    std::vector<SampleModel> set;
    set.push_back (makeSample ("Keep A.wav", 2, 6000, 48000.0, 1));
    set.push_back (makeSample ("Keep B.wav", 1, 5000, 44100.0, 2));
    for (auto& s : set)
    {
        s.loopResultLocked = false;
        s.hasExistingLoop = true;
        s.helixAssistPercent = focusedSampleAssist;
    }
    return set;
}

juce::var sessionUiObject (const juce::File& archive)
{
    for (const auto& [name, data] : readArchiveEntries (archive))
        if (name == "session.json")
            return juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()))["ui"];
    return {};
}

// Every case set on one editor in order, saved to a profile and to a
// session, and each loaded into a fresh editor. `prepare` readies every
// editor (`fresh`: one that loads).
void expectThroughAProfileAndASession (const std::vector<EditorSettingCase>& cases, const juce::String& name,
                                       const std::function<void (MainComponent&, bool fresh)>& prepare = {})
{
    const auto folder = testing_support::makeTempFolder ("editor-settings-" + name);
    const auto profile = folder.getChildFile (name + ".profile");
    const auto session = folder.getChildFile (name + ".brindlex");
    const auto made = [&] (bool fresh)
    {
        auto editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        editor->showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
        if (prepare)
            prepare (*editor, fresh);
        return editor;
    };
    {
        auto saved = made (false);
        saved->samples = twoLoopedSamples();
        saved->rebuildSampleCards();
        saved->focusSample (0);
        for (const auto& c : cases)
        {
            c.set (*saved);
            // A click reaches its button a turn later.
            editor_test::pump (20);
        }
        for (const auto& c : cases)
            EXPECT_TRUE (sameValue (c.shown (*saved), c.expected))
                << c.key << " shows " << textOf (c.shown (*saved)) << " once set, not " << textOf (c.expected);
        ASSERT_TRUE (saved->writeProfileFile (profile)) << saved->statusLabel.getText();
        ASSERT_TRUE (saved->saveSessionToFile (session)) << saved->statusLabel.getText();
    }

    const auto editorObject = juce::JSON::parse (profile)["editor"];
    const auto uiObject = sessionUiObject (session);
    ASSERT_TRUE (editorObject.isObject());
    ASSERT_TRUE (uiObject.isObject());
    for (const auto& c : cases)
    {
        if (c.written.isVoid())
            continue;
        EXPECT_TRUE (sameValue (editorObject[c.key], c.written))
            << c.key << ": the profile holds " << textOf (editorObject[c.key]) << ", not " << textOf (c.written);
        if (c.inSession)
            EXPECT_TRUE (sameValue (uiObject[c.key], c.written))
                << c.key << ": the session holds " << textOf (uiObject[c.key]) << ", not " << textOf (c.written);
        else
            EXPECT_FALSE (uiObject.getDynamicObject()->hasProperty (c.key)) << c.key << " is not a session's";
    }

    auto fromProfile = made (true);
    ASSERT_TRUE (fromProfile->readProfileFile (profile)) << fromProfile->statusLabel.getText();
    for (const auto& c : cases)
    {
        const auto expected = c.afterProfile.isVoid() ? c.expected : c.afterProfile;
        EXPECT_TRUE (sameValue (c.shown (*fromProfile), expected))
            << c.key << " shows " << textOf (c.shown (*fromProfile)) << " after the profile, not " << textOf (expected);
    }

    auto fromSession = made (true);
    std::vector<juce::var> before;
    for (const auto& c : cases)
        before.push_back (c.shown (*fromSession));
    fromSession->openSessionFile (session);
    ASSERT_EQ (fromSession->statusLabel.getText(), "Session loaded: " + session.getFileName());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto expected = ! c.inSession ? before[i] : c.afterSession.isVoid() ? c.expected : c.afterSession;
        EXPECT_TRUE (sameValue (c.shown (*fromSession), expected))
            << c.key << " shows " << textOf (c.shown (*fromSession)) << " after the session, not " << textOf (expected);
    }
}

class EditorSettingsRoundTrip : public ::testing::Test
{
protected:
    void TearDown() override { appProperties().closeFiles(); }
};
} // namespace

TEST_F (EditorSettingsRoundTrip, EverySettingComesBackOnItsControlThroughAProfileAndASession)
{
    using M = MainComponent;
    // Set in this order: a target brings its own format and tail, an
    // algorithm its own assist and crossfade.
    const std::vector<EditorSettingCase> cases {
        { "expertMode", [] (M& e) { e.expertModeButton.triggerClick(); },
          [] (M& e) { return e.expertModeButton.getToggleState() && styledOn (e.expertModeButton) && ! styledOn (e.easyModeButton); },
          true, true },
        { "exportDeviceId", [] (M& e) { e.exportTargetBox.setSelectedId (5, notified); },
          [] (M& e) { return e.exportTargetBox.getSelectedId(); }, 5, 5, false },
        { "exportFormatId", [] (M& e) { e.exportFormatBox.setSelectedId (5, notified); },
          [] (M& e) { return e.exportFormatBox.getSelectedId(); }, 5, 5 },
        { "tailModeId", [] (M& e) { e.tailModeBox.setSelectedId (1, notified); }, [] (M& e) { return e.tailModeBox.getSelectedId(); }, 1, 1 },
        { "exportPeak", [] (M& e) { e.exportPeakSlider.setValue (-0.5, notified); }, [] (M& e) { return e.exportPeakSlider.getValue(); },
          -0.5, -0.5 },
        { "editorPreviewGain", [] (M& e) { e.editorPreviewGainSlider.setValue (0.4, notified); },
          [] (M& e) { return listOf ({ e.editorPreviewGainSlider.getValue(), (double) e.editorPreviewGain.load(),
                                       (double) e.playbackEngine.outputGain.load() }); },
          listOf ({ 0.4, (double) 0.4f, (double) 0.4f }), 0.4, false },
        { "hardwareLivePreviewGain", [] (M& e) { e.hardwareLivePreviewGainSlider.setValue (6.0, notified); },
          [] (M& e) { return listOf ({ e.hardwareLivePreviewGainSlider.getValue(), (double) e.hardwareLivePreviewGain.load() }); },
          listOf ({ 6.0, 6.0 }), 6.0, false },
        // The export row switches Loop on Release on again wherever a loop can
        // play or the editor loops, as it does after every load.
        { "loopOnRelease", [] (M& e) { e.loopOnReleaseToggle.triggerClick(); }, [] (M& e) { return e.loopOnReleaseToggle.getToggleState(); },
          false, false, true, true, true },
        { "expertReleaseTail", [] (M& e) { e.releaseTailToggle.triggerClick(); }, [] (M& e) { return e.releaseTailToggle.getToggleState(); },
          false, false },
        { "exportLoopOnly", [] (M& e) { e.exportLoopOnlyToggle.triggerClick(); },
          [] (M& e) { return e.exportLoopOnlyToggle.getToggleState(); }, true, true },
        { "exportMono", [] (M& e) { e.exportMonoToggle.triggerClick(); }, [] (M& e) { return e.exportMonoToggle.getToggleState(); },
          true, true },
        { "namePrefix",
          [] (M& e)
          {
              e.namePrefixEditor.setText ("Kit ", true);
          },
          [] (M& e) { return e.namePrefixEditor.getText(); }, "Kit ", "Kit " },
        // Under Helix, where the blend buttons take clicks.
        { "selectedHelixBlendPreset", [] (M& e) { e.helixBlendButtons[1].triggerClick(); },
          [] (M& e) { return listOf ({ styledOn (e.helixBlendButtons[0]), styledOn (e.helixBlendButtons[1]),
                                       styledOn (e.helixBlendButtons[2]), styledOn (e.helixBlendButtons[3]) }); },
          listOf ({ false, true, false, false }), 2 },
        { "selectedLoopAlgorithm", [] (M& e) { e.xrayButton.triggerClick(); },
          [] (M& e) { return listOf ({ styledOn (e.fluxButton), styledOn (e.xrayButton), styledOn (e.helixButton) }); },
          listOf ({ false, true, false }), "xray" },
        // A session's focused sample brings its own assist to the slider.
        { "selectedHelixAssistPercent", [] (M& e) { e.helixAmountSlider.setValue (60.0, notified); },
          [] (M& e) { return e.helixAmountSlider.getValue(); }, 60, 60, true, {}, focusedSampleAssist },
        { "globalCrossfade", [] (M& e) { e.globalCrossfadeSlider.setValue (33.0, notified); },
          [] (M& e) { return e.globalCrossfadeSlider.getValue(); }, 33.0, 33.0 },
        { "livePlayModeId", [] (M& e) { e.livePlayModeBox.setSelectedId (2, notified); },
          [] (M& e) { return e.livePlayModeBox.getSelectedId(); }, 2, 2 },
        { "liveAttack", [] (M& e) { e.liveAttackSlider.setValue (40.0, notified); }, [] (M& e) { return e.liveAttackSlider.getValue(); },
          40.0, 40.0 },
        { "liveRelease", [] (M& e) { e.liveReleaseSlider.setValue (700.0, notified); },
          [] (M& e) { return e.liveReleaseSlider.getValue(); }, 700.0, 700.0 },
        { "liveFadeIn", [] (M& e) { e.liveFadeInToggle.triggerClick(); }, [] (M& e) { return e.liveFadeInToggle.getToggleState(); },
          false, false },
        { "liveFadeOut", [] (M& e) { e.liveFadeOutToggle.triggerClick(); }, [] (M& e) { return e.liveFadeOutToggle.getToggleState(); },
          false, false },
        { "liveRoundRobin", [] (M& e) { e.roundRobinToggle.triggerClick(); },
          [] (M& e) { return listOf ({ e.roundRobinToggle.getToggleState(), e.roundRobinPlay }); }, listOf ({ true, true }), true,
          false },
        { "liveMonoMonitor", [] (M& e) { e.liveMonoMonitorToggle.triggerClick(); },
          [] (M& e) { return e.liveMonoMonitorToggle.getToggleState(); }, true, true },
        { "liveReverbId", [] (M& e) { e.reverbButtons[2].triggerClick(); },
          [] (M& e)
          {
              return listOf ({ styledOn (e.reverbButtons[0]), styledOn (e.reverbButtons[1]), styledOn (e.reverbButtons[2]),
                               styledOn (e.reverbButtons[3]), e.reverbButtons[2].getToggleState() });
          },
          listOf ({ false, false, true, false, true }), 3 },
        { "expertHeaderTabIndex", [] (M& e) { e.expertTabs.getTabButton (2)->triggerClick(); },
          [] (M& e) { return listOf ({ e.expertTabs.getCurrentTabIndex(), e.expertHeaderTabIndex }); }, listOf ({ 2, 2 }), 2 },
        { "headerCollapsed", [] (M& e) { e.chevronButton.triggerClick(); },
          [] (M& e) { return listOf ({ e.chevronButton.collapsed, e.headerCollapsed }); }, listOf ({ true, true }), true },
        { "midiInId", [] (M& e) { e.midiInputBox.setSelectedId (3, notified); }, [] (M& e) { return e.midiInputBox.getSelectedId(); },
          3, 3 },
        { "waveformZoom", [] (M& e) { e.waveformZoomSlider.setValue (13.0, notified); },
          [] (M& e) { return listOf ({ e.waveformZoomSlider.getValue(), (double) e.waveformView.zoom }); }, listOf ({ 13.0, 13.0 }),
          13.0 },
        { "importLoopModeId", [] (M& e) { e.importLoopModeBox.setSelectedId (2, notified); },
          [] (M& e) { return e.importLoopModeBox.getSelectedId(); }, 2, 2 },
        { "keyboardPresets",
          [] (M& e)
          {
              e.keyboardPresets = { namedPreset ("Pad"), namedPreset ("Lead") };
              e.keyboardPresetLastSelectedListIndex = 1;
          },
          [] (M& e)
          {
              juce::StringArray names;
              for (const auto& p : e.keyboardPresets)
                  names.add (p.name);
              return listOf ({ names.joinIntoString (","), e.keyboardPresetLastSelectedListIndex });
          },
          listOf ({ "Pad,Lead", 1 }), juce::var(), false },
    };
    // Two MIDI inputs the user has plugged in, listed in every editor.
    expectThroughAProfileAndASession (cases, "settings",
                                      [] (M& e, bool)
                                      {
                                          auto inputs = std::make_unique<FakeMidiInputs>();
                                          inputs->setDevices ({ juce::MidiDeviceInfo ("Keys A", "a"), juce::MidiDeviceInfo ("Keys B", "b") });
                                          e.setMidiInputDevices (std::move (inputs));
                                      });
}

// The settings one editor cannot show together: the wavetable target (its
// profile in the format box, the kept format written for the other
// targets), the One Shot mode and the older header layout.
TEST_F (EditorSettingsRoundTrip, TheWavetableTargetOneShotAndTheOlderHeaderComeBackToo)
{
    using M = MainComponent;
    const std::vector<EditorSettingCase> cases {
        { "exportFormatId", [] (M& e) { e.exportFormatBox.setSelectedId (3, notified); }, [] (M& e) { return e.savedExportFormatId; }, 3,
          3 },
        { "exportDeviceId", [] (M& e) { e.exportTargetBox.setSelectedId (12, notified); },
          [] (M& e) { return e.exportTargetBox.getSelectedId(); }, 12, 12, false },
        { "wavetableProfileId", [] (M& e) { e.exportFormatBox.setSelectedId (7, notified); },
          [] (M& e) { return listOf ({ e.exportFormatBox.getSelectedId(), e.wavetableProfileId }); }, listOf ({ 7, 7 }), 7 },
        { "expertEditorPlaybackUseLoop", [] (M& e) { e.oneShotModeButton.triggerClick(); },
          [] (M& e)
          {
              return listOf ({ styledOn (e.oneShotModeButton), styledOn (e.loopModeButton), e.loopModeEnabled,
                               e.samples.empty() || e.samples[0].oneShot,
                               e.autosampler != nullptr && e.autosampler->isCaptureLoopMode() });
          },
          listOf ({ true, false, false, true, false }), false },
        { "expertHeaderLayoutVersion", [] (M& e) { e.expertHeaderLayoutVersion = 1; },
          [] (M& e) { return (int) e.expertHeaderLayoutVersion; }, 1, 1 },
    };
    // The session's fresh editor has the wavetable target chosen already: a
    // session does not hold the target.
    expectThroughAProfileAndASession (cases, "wavetable",
                                      [] (M& e, bool fresh)
                                      {
                                          if (fresh)
                                              e.exportTargetBox.setSelectedId (12, notified);
                                      });
}

// The editor reads its controls into either file's record, and sets them
// from either, through one list: it names every key both files hold.
TEST (EditorSettingsTable, NamesEveryKeyBothAProfileAndASessionHold)
{
    const auto keysOf = [] (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* o = object.getDynamicObject())
            for (const auto& property : o->getProperties())
                keys.add (property.name.toString());
        return keys;
    };
    const auto profileKeys = keysOf (editorProfileStateToJson (EditorProfileState {}));
    const auto sessionKeys = keysOf (buildSessionDocument ({}, SessionUiState {}, juce::Time())["ui"]);
    juce::StringArray both, listed;
    for (const auto& key : sessionKeys)
        if (profileKeys.contains (key))
            both.add (key);
    forEachSharedEditorSetting ([&] (const char* key, auto, auto) { listed.add (key); });
    both.sort (false);
    listed.sort (false);
    EXPECT_EQ (listed.joinIntoString (", "), both.joinIntoString (", "));
}
