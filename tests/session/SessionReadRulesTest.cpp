/*
 * Pins how stored JSON turns into samples and editor state when members are missing, mistyped or
 * out of range. The helpers parse a small JSON text, prepare audio of a chosen length and hand the
 * object to readSampleMembers or readUiObject, because the limits for positions follow from that
 * audio. The tests separate three outcomes: a stated default, a value converted and then clamped,
 * and, for the editor state, the present value kept. parseSessionJson is tested on its own for the
 * texts it turns away before any member is read.
 */
#include "SessionFixtures.h"

#include "session/SessionDocument.h"

#include <gtest/gtest.h>

using namespace session_fixtures;

namespace
{
// The checks record a failure without stopping, so the JSON given here has to be an object:
// callers use its DynamicObject straight away.
juce::var object (const juce::String& json)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (json, v).wasOk()) << json;
    EXPECT_TRUE (v.isObject()) << json;
    return v;
}

// A sample as the open builds it before reading its object: audio of the given length.
SampleModel readSample (const juce::String& json, int frames = 1000)
{
    SampleModel s;
    // The size has to be set before the members are read, since loop, trim and snapshot positions
    // are held to it.
    s.audio.setSize (2, frames);
    s.audio.clear();
    s.length = frames;
    // The var owns the parsed object, so it has to outlive the call that uses the plain reference.
    const auto v = object (json);
    readSampleMembers (*v.getDynamicObject(), s);
    return s;
}

// Sets the size of the audio buffers and nothing else; readUiObject needs the number of samples
// and how long they are.
std::vector<SampleModel> samplesOfLength (size_t count, int frames)
{
    std::vector<SampleModel> samples (count);
    for (auto& s : samples)
        s.audio.setSize (2, frames);
    return samples;
}
} // namespace

TEST (SessionReadRules, MissingSampleMembersTakeTheirStatedDefaults)
{
    // An empty object shows the value of a missing member: 0 or false for many, true for two flags
    // and -1 for the split note, the round robin index and the key range.
    const auto s = readSample ("{}");
    EXPECT_EQ (s.rootNote, 0);
    EXPECT_EQ (s.autosampleVelocity, 0);
    EXPECT_TRUE (s.noteNameMiddleCIs3);
    EXPECT_TRUE (s.includeInExport);
    EXPECT_FALSE (s.loopResultLocked);
    EXPECT_EQ (s.crossfadeCurve, "linear");
    EXPECT_EQ (s.autosampleDualLayerSplitMidi, -1);
    EXPECT_EQ (s.importRoundRobinIndex, -1);
    EXPECT_EQ (s.importSf2KeyLo, -1);
    EXPECT_EQ (s.importSf2KeyHi, -1);
    EXPECT_EQ (s.helixLastActionLoopStart, 0);
    EXPECT_EQ (s.helixLastActionLoopEnd, 0);
    EXPECT_EQ (s.helixAssistPercent, 0);
    EXPECT_EQ (s.helixBlendPreset, 0);
    for (const auto& snap : s.loopSnapshots)
        expectSameSnapshot (snap, LoopSnapshot {});

    // Present members keep what they say, also when they say null.
    const auto t = readSample (R"({"rootNote": null, "includeInExport": null, "crossfadeCurve": "", "importSf2KeyLo": null})");
    // A null is not the same as a missing member. It converts to 0 or false, so includeInExport
    // gives false instead of true and importSf2KeyLo 0 instead of -1.
    EXPECT_EQ (t.rootNote, 0);
    EXPECT_FALSE (t.includeInExport);
    EXPECT_EQ (t.crossfadeCurve, "linear");
    EXPECT_EQ (t.importSf2KeyLo, 0);
}

TEST (SessionReadRules, ValuesConvertLikeVarsButSaturate)
{
    // Texts are read as numbers up to the first character that does not fit, so "  -7x" gives -7,
    // and 800.9 is cut to 800. "yes" and "TRUE" count as true, "0" as false.
    const auto s = readSample (R"({"loopStart": "120", "loopEnd": 800.9, "rootNote": "61", "hasExistingLoop": 1,
                                  "trimStartUseFade": "yes", "trimEndUseFade": "TRUE", "fluxMode": "0",
                                  "crossfadeSamples": 1e300, "helixAssistPercent": -1e300,
                                  "helixLastActionLoopStart": "99999999999999999999999", "helixBlendPreset": "  -7x"})");
    EXPECT_EQ (s.loopStart, 120);
    EXPECT_EQ (s.loopEnd, 800);
    EXPECT_EQ (s.rootNote, 61);
    EXPECT_TRUE (s.hasExistingLoop);
    EXPECT_TRUE (s.trimStartUseFade);
    EXPECT_TRUE (s.trimEndUseFade);
    EXPECT_FALSE (s.fluxMode);
    EXPECT_EQ (s.crossfadeSamples, 680); // saturated, then held to the loop length
    // The assist percent of a sample is saturated to the int range but not held to 0 to 100,
    // unlike selectedHelixAssistPercent in the editor state.
    EXPECT_EQ (s.helixAssistPercent, std::numeric_limits<int>::min());
    // This position is not held to the 1000 frames of audio; it just stops at the largest 64-bit
    // value.
    EXPECT_EQ (s.helixLastActionLoopStart, std::numeric_limits<juce::int64>::max());
    EXPECT_EQ (s.helixBlendPreset, -7);
}

TEST (SessionReadRules, PositionsAreKeptInsideTheAudio)
{
    struct Case
    {
        const char* json;
        juce::int64 loopStart, loopEnd;
        // Whether the clamped range still counts as a loop. If not, the flags that depend on a
        // loop are expected to be cleared.
        bool loopKept;
        int crossfade;
    };
    // The audio has 1000 frames. A start is held to 0 to 999, an end to 0 to 1000 and a crossfade
    // to the loop length: 5000 and 99999 become 999 and 1000, which leaves room for a crossfade of
    // 1. An end that is not after the start, as with 600 and 0, drops the loop and the crossfade
    // but keeps both clamped positions.
    const Case cases[] = {
        { R"({"loopStart": 100, "loopEnd": 900, "crossfadeSamples": 50})", 100, 900, true, 50 },
        { R"({"loopStart": -5, "loopEnd": 99999, "crossfadeSamples": 50})", 0, 1000, true, 50 },
        { R"({"loopStart": 5000, "loopEnd": 99999, "crossfadeSamples": 50})", 999, 1000, true, 1 },
        { R"({"loopStart": 500, "loopEnd": 500, "crossfadeSamples": 50})", 500, 500, false, 0 },
        { R"({"loopStart": 600, "loopEnd": -3, "crossfadeSamples": 50})", 600, 0, false, 0 },
        { R"({"loopStart": 10, "loopEnd": 30, "crossfadeSamples": -4})", 10, 30, true, 0 },
        { R"({"loopStart": 10, "loopEnd": 30, "crossfadeSamples": 400})", 10, 30, true, 20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // Cuts off the closing brace and appends the loop flags, so each row of the table starts
        // with them switched on and a cleared flag must come from the read.
        auto json = juce::String (c.json).dropLastCharacters (1)
                    + R"(, "hasExistingLoop": true, "preserveExistingLoop": true, "fluxMode": true, "helixMode": true,
                          "helixManualPending": true, "loopBoundsAuthority": 1})";
        const auto s = readSample (json);
        EXPECT_EQ (s.loopStart, c.loopStart);
        EXPECT_EQ (s.loopEnd, c.loopEnd);
        EXPECT_EQ (s.crossfadeSamples, c.crossfade);
        EXPECT_EQ (s.hasExistingLoop, c.loopKept);
        EXPECT_EQ (s.preserveExistingLoop, c.loopKept);
        EXPECT_EQ (s.fluxMode, c.loopKept);
        EXPECT_EQ (s.helixMode, c.loopKept);
        EXPECT_EQ (s.helixManualPending, c.loopKept);
        // Without a loop the authority falls back to 0 along with the flags.
        EXPECT_EQ (s.loopBoundsAuthority, c.loopKept ? 1 : 0);
    }

    const auto t = readSample (R"({"trimStartPreview": -9, "trimEndPreview": 5000, "autosampleSustainSamples": 5000,
                                  "autosampleLockedOutputSamples": 5000})");
    // Trim and sustain are positions, so they end at the last frame, 999. The locked output length
    // is a count and may reach 1000.
    EXPECT_EQ (t.trimStartPreview, 0);
    EXPECT_EQ (t.trimEndPreview, 999);
    EXPECT_EQ (t.autosampleSustainSamples, 999);
    EXPECT_EQ (t.autosampleLockedOutputSamples, 1000);

    // No audio frames: every position collapses to 0.
    const auto e = readSample (R"({"loopStart": 3, "loopEnd": 9, "trimEndPreview": 4})", 0);
    // With no frames there is no last index, so the upper limit must not become -1.
    EXPECT_EQ (e.loopStart, 0);
    EXPECT_EQ (e.loopEnd, 0);
    EXPECT_EQ (e.trimEndPreview, 0);
}

TEST (SessionReadRules, LoopSnapshotsFillFourSlotsAndStayInsideTheAudio)
{
    const auto six = readSample (R"({"loopSnapshots": [
        {"valid": true, "loopStart": 1, "loopEnd": 2}, {"valid": true, "loopStart": 3, "loopEnd": 4},
        {"valid": true, "loopStart": 5, "loopEnd": 6}, {"valid": true, "loopStart": 7, "loopEnd": 8},
        {"valid": true, "loopStart": 9, "loopEnd": 10}, {"valid": true, "loopStart": 11, "loopEnd": 12}]})");
    // The first four entries are kept and the rest dropped: the starts are 1, 3, 5 and 7.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (six.loopSnapshots[k].loopStart, (juce::int64) (2 * k + 1));

    // The number 17 is not an object, so its slot gets a default snapshot, as do the slots the
    // array does not reach.
    const auto two = readSample (R"({"loopSnapshots": [{"valid": true}, 17]})");
    EXPECT_TRUE (two.loopSnapshots[0].valid);
    // A snapshot object without a curve reads as "equal", whereas a sample without one reads as
    // "linear".
    EXPECT_EQ (two.loopSnapshots[0].crossfadeCurve, "equal");
    EXPECT_EQ (two.loopSnapshots[0].helixAssistPercent, 0); // read unconditionally
    expectSameSnapshot (two.loopSnapshots[1], LoopSnapshot {});
    expectSameSnapshot (two.loopSnapshots[3], LoopSnapshot {});

    const auto outside = readSample (R"({"loopSnapshots": [{"valid": true, "loopStart": -20, "loopEnd": 5000,
                                         "crossfadeSamples": 99999}, {"valid": true, "loopStart": 3000, "loopEnd": 4000,
                                         "crossfadeSamples": -2}]})");
    // Snapshots follow the limits of the sample's own loop: a crossfade of 99999 ends at the loop
    // length of 1000, and a start of 3000 at the last frame, 999.
    EXPECT_EQ (outside.loopSnapshots[0].loopStart, 0);
    EXPECT_EQ (outside.loopSnapshots[0].loopEnd, 1000);
    EXPECT_EQ (outside.loopSnapshots[0].crossfadeSamples, 1000);
    EXPECT_EQ (outside.loopSnapshots[1].loopStart, 999);
    EXPECT_EQ (outside.loopSnapshots[1].loopEnd, 1000);
    EXPECT_EQ (outside.loopSnapshots[1].crossfadeSamples, 0);
}

TEST (SessionReadRules, UiObjectSetsClampsAndKeepsWhatItLacks)
{
    // These values differ from the defaults, so a member that is kept can be told from one that is
    // reset.
    SessionUiState current;
    current.expertMode = true;
    current.headerCollapsed = true;
    current.selectedHelixAssistPercent = 33;
    current.exportPeak = -2.5;
    current.midiInId = 4;
    current.liveAttack = 9.0;
    current.waveformZoom = 6.0;
    current.globalCrossfade = 12.0;
    current.expertHeaderTabIndex = 2;
    current.expertReleaseTail = false;
    current.livePlayModeId = 3;

    auto ui = current;
    const auto samples = samplesOfLength (3, 100);
    // An empty object splits the members in two groups. The first checks below cover those that
    // keep the present value, the later ones those that fall back to a default even though the
    // state held something else.
    const auto outcome = readUiObject (*object ("{}").getDynamicObject(), ui, samples, { 1 });

    EXPECT_TRUE (ui.expertMode);
    EXPECT_TRUE (ui.headerCollapsed);
    EXPECT_EQ (ui.selectedHelixAssistPercent, 33);
    EXPECT_EQ (ui.exportPeak, -2.5);
    EXPECT_EQ (ui.midiInId, 4);
    EXPECT_EQ (ui.liveAttack, 9.0);
    EXPECT_EQ (ui.waveformZoom, 6.0);
    EXPECT_EQ (ui.expertHeaderTabIndex, 2);
    EXPECT_EQ (ui.globalCrossfade, 12.0);
    // The flag stays false because the algorithm fell back to 2; the later case with xray sets it.
    EXPECT_FALSE (outcome.globalCrossfadeDefaulted);
    // Stated defaults.
    EXPECT_EQ (ui.selectedLoopAlgorithm, 2);
    EXPECT_EQ (ui.namePrefix, "");
    EXPECT_EQ (ui.exportFormatId, 1); // OP-XY
    EXPECT_EQ (ui.tailModeId, 1);
    // Was false in the present state, so this shows a reset and not a kept value.
    EXPECT_TRUE (ui.expertReleaseTail);
    EXPECT_EQ (ui.livePlayModeId, 0);
    EXPECT_EQ (ui.selectedSampleIndex, 0);
    EXPECT_TRUE (ui.expertEditorPlaybackUseLoop);

    auto other = current;
    // The last argument steers two defaults: { 1 } gives export format 1 and tail mode 1, { 5 }
    // gives 2 for both.
    readUiObject (*object ("{}").getDynamicObject(), other, samples, { 5 });
    EXPECT_EQ (other.exportFormatId, 2);
    EXPECT_EQ (other.tailModeId, 2);

    struct Case { const char* json; std::function<void (const SessionUiState&)> check; };
    // Algorithm names match in any letter case but must otherwise be exact, so "x-ray" falls back
    // to 2. Numbers outside their range move to the nearest end, as 150 does to 100 and a sample
    // index of 7 to 2 with three samples. The export format is the exception: 77 passes through
    // unchanged.
    const Case cases[] = {
        { R"({"selectedLoopAlgorithm": "XRAY"})", [] (auto& u) { EXPECT_EQ (u.selectedLoopAlgorithm, 1); } },
        { R"({"selectedLoopAlgorithm": "x-ray"})", [] (auto& u) { EXPECT_EQ (u.selectedLoopAlgorithm, 2); } },
        { R"({"selectedLoopAlgorithm": "Flux"})", [] (auto& u) { EXPECT_EQ (u.selectedLoopAlgorithm, 0); } },
        { R"({"selectedHelixAssistPercent": 150, "selectedHelixBlendPreset": 0})", [] (auto& u) {
              EXPECT_EQ (u.selectedHelixAssistPercent, 100); EXPECT_EQ (u.selectedHelixBlendPreset, 1); } },
        { R"({"wavetableProfileId": 20, "tailModeId": 5, "importLoopModeId": -1})", [] (auto& u) {
              EXPECT_EQ (u.wavetableProfileId, 12); EXPECT_EQ (u.tailModeId, 2); EXPECT_EQ (u.importLoopModeId, 1); } },
        { R"({"liveReverbId": 9})", [] (auto& u) { EXPECT_EQ (u.liveReverbId, 4); } },
        { R"({"liveReverbId": -1})", [] (auto& u) { EXPECT_EQ (u.liveReverbId, 1); } },
        { R"({"expertHeaderLayoutVersion": 7, "expertHeaderTabIndex": -3})", [] (auto& u) {
              EXPECT_EQ (u.expertHeaderLayoutVersion, 2); EXPECT_EQ (u.expertHeaderTabIndex, 0); } },
        { R"({"waveformZoom": 0.5})", [] (auto& u) { EXPECT_EQ (u.waveformZoom, 1.0); } },
        { R"({"waveformZoom": 99})", [] (auto& u) { EXPECT_EQ (u.waveformZoom, 40.0); } },
        { R"({"selectedSampleIndex": 7})", [] (auto& u) { EXPECT_EQ (u.selectedSampleIndex, 2); } },
        { R"({"selectedSampleIndex": -4})", [] (auto& u) { EXPECT_EQ (u.selectedSampleIndex, 0); } },
        { R"({"exportFormatId": 77})", [] (auto& u) { EXPECT_EQ (u.exportFormatId, 77); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // A fresh copy per row keeps one case from leaking into the next.
        auto u = current;
        readUiObject (*object (c.json).getDynamicObject(), u, samples, { 1 });
        c.check (u);
    }

    // X-ray without a stored global crossfade: the slider takes 50 and the editor applies it.
    auto xray = current;
    EXPECT_TRUE (readUiObject (*object (R"({"selectedLoopAlgorithm": "xray"})").getDynamicObject(), xray, samples, { 1 })
                     .globalCrossfadeDefaulted);
    // The 12 in the present state is replaced too, so what counts is that the JSON lacks the
    // value.
    EXPECT_EQ (xray.globalCrossfade, 50.0);

    auto none = current;
    readUiObject (*object ("{}").getDynamicObject(), none, {}, { 1 });
    // With no samples there is nothing to select, which is shown as -1 and not 0.
    EXPECT_EQ (none.selectedSampleIndex, -1);
}

TEST (SessionReadRules, BatchSlotsMustMatchTheNewSet)
{
    const auto samples = samplesOfLength (2, 100);
    const juce::String snapshot = R"({"valid": true, "loopStart": 10, "loopEnd": 500, "crossfadeSamples": 5})";
    // Two samples, so a slot needs two entries. Slot 0 has them, slot 1 has one, slot 2 has a
    // snapshot and a number, and slot 3 is a text. The fifth entry of both arrays lies beyond the
    // four slots.
    const auto json = "{\"batchLoopSnapshotFilled\": [true, true, false, true, true],"
                      " \"batchLoopSnapshots\": [[" + snapshot + ", " + snapshot + "], [" + snapshot + "], "
                      "[" + snapshot + ", 3], \"no\", [[], []]]}";
    SessionUiState ui;
    readUiObject (*object (json).getDynamicObject(), ui, samples, { 1 });

    EXPECT_TRUE (ui.batchLoopSnapshotFilled[0]);
    // Stops the test on a wrong count, because the next line reads the second entry.
    ASSERT_EQ (ui.batchLoopSnapshots[0].size(), 2u);
    EXPECT_EQ (ui.batchLoopSnapshots[0][1].loopEnd, 100); // held inside its sample
    EXPECT_FALSE (ui.batchLoopSnapshotFilled[1]);         // one snapshot short: stays empty
    EXPECT_TRUE (ui.batchLoopSnapshots[1].empty());
    EXPECT_FALSE (ui.batchLoopSnapshotFilled[2]);         // matches, but its flag is false
    ASSERT_EQ (ui.batchLoopSnapshots[2].size(), 2u);
    // The number 3 counts as an entry, so the slot still matches the set, but it is read as a
    // default snapshot.
    expectSameSnapshot (ui.batchLoopSnapshots[2][1], LoopSnapshot {});
    // The stored flag is true, yet without a matching array the slot must not claim to be filled.
    EXPECT_FALSE (ui.batchLoopSnapshotFilled[3]);
    EXPECT_TRUE (ui.batchLoopSnapshots[3].empty());
}

TEST (SessionReadRules, ParseAcceptsOnlyObjectsOfSaneDepth)
{
    juce::var root;
    EXPECT_TRUE (parseSessionJson (R"({"samples": []})", root));
    // Valid JSON, but the root has to be an object.
    EXPECT_FALSE (parseSessionJson ("[1, 2]", root));
    EXPECT_FALSE (parseSessionJson ("{\"a\": ", root));
    EXPECT_FALSE (parseSessionJson ("", root));
    EXPECT_FALSE (parseSessionJson ("not json", root));

    // 100000 open brackets would drive a recursive parser very deep, so such text has to be
    // refused. The same run is used again inside a string, followed by an escaped quote, where it
    // must be accepted.
    const auto deep = juce::String::repeatedString ("[", 100000);
    EXPECT_FALSE (parseSessionJson ("{\"a\": " + deep, root));
    // These arrays lie side by side and not inside one another, so it is their number that goes
    // past the limit: the repeated ones plus the outer array and object.
    EXPECT_FALSE (parseSessionJson ("{\"a\": [" + juce::String::repeatedString ("[], ", maximumSessionJsonContainers) + "1]}", root));
    // Brackets inside strings do not count.
    EXPECT_TRUE (parseSessionJson ("{\"a\": \"" + deep + "\\\"\"}", root));
}

// A root outside the MIDI range is held to it once, when read, so the card,
// the SFZ key centre and the WAV loop data all see the same note.
TEST (SessionReadRules, RootsAreHeldToTheMidiRange)
{
    // -1 is the lowest root that is kept, so -5 and -1e300 both end there. Huge numbers and texts
    // saturate while being converted and are then held to 127.
    const struct { const char* json; int root; } cases[] = {
        { R"({"rootNote": 999})", 127 },
        { R"({"rootNote": 128})", 127 },
        { R"({"rootNote": 127})", 127 },
        { R"({"rootNote": 0})", 0 },
        { R"({"rootNote": -1})", -1 },
        { R"({"rootNote": -5})", -1 },
        { R"({"rootNote": 1e300})", 127 },
        { R"({"rootNote": -1e300})", -1 },
        { R"({"rootNote": "99999999999999999999"})", 127 },
        { R"({"rootNote": "61"})", 61 },
    };

    // The JSON is added to the message, since the line alone would not tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ (readSample (c.json).rootNote, c.root) << c.json;
}
