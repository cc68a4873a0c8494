/*
 * Checks that a SampleModel starts with the expected defaults and survives copying and moving
 * without losing data. One function builds a sample with distinctive values, a table pairs member
 * names with comparisons, and expectSameFields walks that table for each way of copying. A new
 * member is covered only once it is both set in the fixture and listed in the table; listed but
 * not set, it fails the fixture check, but left out of the table it goes unnoticed. The remaining
 * tests cover independence of copies, the state left behind by a move, and the cleared flag of a
 * buffer.
 */
#include "model/SampleModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Sets every member to a value that differs from its default, so a copy or move
// that drops any member shows up.
SampleModel makeDistinctSample()
{
    SampleModel s;
    s.audioFile = juce::File ("/samples/pad C3.wav");
    s.fileName = "pad C3.wav";
    s.format = "wav";
    s.importDirectFromLosslessUpload = true;
    s.importSourceFileBitsPerSample = 24;
    s.sampleRate = 48000.0;
    s.numberOfChannels = 2;
    // Matches the 64 samples of the audio buffer below, and the loop, trim and wavetable positions
    // all lie within it.
    s.length = 64;
    s.audio.setSize (2, 64);
    // The channel factor makes the channels differ, for example 0.1 and 0.2 at sample 10, so a
    // copy that repeats or swaps channels is noticed.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            s.audio.setSample (ch, i, (float) (ch + 1) * 0.01f * (float) i);
    s.renderedLoop.setSize (2, 16);
    // setSize does not promise silence in new memory, so without this the buffer would hold
    // arbitrary values. The single 0.5 then tells it from an empty or silent one.
    s.renderedLoop.clear();
    s.renderedLoop.setSample (0, 3, 0.5f);
    s.loopStart = 8;
    s.loopEnd = 40;
    s.loopBoundsAuthority = 1;
    s.crossfadeSamples = 5;
    s.trimStartPreview = 2;
    s.trimEndPreview = 3;
    s.trimStartUseFade = true;
    s.trimEndUseFade = true;
    s.rootNote = 60;
    // The default is true, as it is for includeInExport, so these two flags are set to false where
    // the others are set to true.
    s.noteNameMiddleCIs3 = false;
    s.hasExistingLoop = true;
    s.preserveExistingLoop = true;
    s.autosampleSustainSamples = 11;
    s.autosampleLockedOutputSamples = 12;
    s.autosampleVelocity = 100;
    s.autosampleUsedVelocityLayers = true;
    s.importRoundRobinIndex = 2;
    s.autosampleRoundRobinIndex = 3;
    s.importUsedRoundRobinLayers = true;
    s.importDynamicsLayer = "mf";
    s.importExsZoneVelocityRangeOn = true;
    s.importExsSource = true;
    s.importExsSliceStartInSource = 99;
    s.importSfzArticulationSlug = "legato";
    s.importSfzTransposeSemitones = -2;
    s.importSfzTuneCents = 7;
    s.autosampleDualLayerSplitMidi = 48;
    s.autosampleDualLayerRoute = 1;
    s.importSf2KeyLo = 40;
    s.importSf2KeyHi = 50;
    s.importSf2PresetGroupId = "bank0-prog3";
    s.alreadyNormalizedToMinus3Db = true;
    s.includeInExport = false;
    s.exportName = "Pad_C3";
    s.crossfadeCurve = "smooth";
    s.fluxMode = true;
    s.helixMode = true;
    s.helixAssistPercent = 70;
    s.helixBlendPreset = 5;
    s.helixManualPending = true;
    s.findLoopInProgress = true;
    s.loopResultLocked = true;
    s.oneShot = true;
    s.helixLastActionLoopStart = 8;
    s.helixLastActionLoopEnd = 40;
    // Values move with the index, such as loop starts 1 to 4 and loop ends 30 to 33, so a copy
    // that mixes up the four slots fails too.
    for (int i = 0; i < 4; ++i)
    {
        auto& snap = s.loopSnapshots[(size_t) i];
        snap.valid = true;
        snap.loopStart = 1 + i;
        snap.loopEnd = 30 + i;
        snap.crossfadeSamples = 4 + i;
        snap.crossfadeCurve = "late" + juce::String (i);
        snap.fluxMode = true;
        snap.helixMode = true;
        snap.helixAssistPercent = 10 + i;
        snap.helixBlendPreset = 1 + i;
        snap.helixManualPending = true;
    }
    s.wavetableRegionStart = 4;
    s.wavetableRegionEnd = 50;
    s.wavetableRegionSet = true;
    return s;
}

// The sizes are compared first because the loops use those of the first buffer and would otherwise
// read past the end of a smaller second one. Samples must match exactly, without a tolerance,
// since a copy does no arithmetic. Two empty buffers count as equal.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// A new snapshot member has to be added here and in the loop that fills the fixture, or its loss
// would not show.
bool sameSnapshot (const LoopSnapshot& a, const LoopSnapshot& b)
{
    return a.valid == b.valid && a.loopStart == b.loopStart && a.loopEnd == b.loopEnd
        && a.crossfadeSamples == b.crossfadeSamples && a.crossfadeCurve == b.crossfadeCurve
        && a.fluxMode == b.fluxMode && a.helixMode == b.helixMode
        && a.helixAssistPercent == b.helixAssistPercent && a.helixBlendPreset == b.helixBlendPreset
        && a.helixManualPending == b.helixManualPending;
}

// Every member compared, as (name, equal?) rows, so a failure names the member.
using Comparison = std::pair<const char*, std::function<bool (const SampleModel&, const SampleModel&)>>;
// Turns a member name into a table row: the name itself becomes the text for the failure message,
// and the lambda compares that member with ==. BRINDLEX_FIELD (loopEnd) gives a row called
// "loopEnd".
#define BRINDLEX_FIELD(member) Comparison { #member, [] (const SampleModel& a, const SampleModel& b) { return a.member == b.member; } }

const std::vector<Comparison>& scalarAndStringFields()
{
    // Built on the first call and shared by later ones, which makes it fine to return a reference.
    // The audio buffers and the snapshot array need more than == and get rows with their own
    // comparison at the end.
    static const std::vector<Comparison> fields {
        BRINDLEX_FIELD (audioFile), BRINDLEX_FIELD (fileName), BRINDLEX_FIELD (format),
        BRINDLEX_FIELD (importDirectFromLosslessUpload), BRINDLEX_FIELD (importSourceFileBitsPerSample),
        BRINDLEX_FIELD (sampleRate), BRINDLEX_FIELD (numberOfChannels), BRINDLEX_FIELD (length),
        BRINDLEX_FIELD (loopStart), BRINDLEX_FIELD (loopEnd), BRINDLEX_FIELD (loopBoundsAuthority),
        BRINDLEX_FIELD (crossfadeSamples), BRINDLEX_FIELD (trimStartPreview), BRINDLEX_FIELD (trimEndPreview),
        BRINDLEX_FIELD (trimStartUseFade), BRINDLEX_FIELD (trimEndUseFade), BRINDLEX_FIELD (rootNote),
        BRINDLEX_FIELD (noteNameMiddleCIs3), BRINDLEX_FIELD (hasExistingLoop), BRINDLEX_FIELD (preserveExistingLoop),
        BRINDLEX_FIELD (autosampleSustainSamples), BRINDLEX_FIELD (autosampleLockedOutputSamples),
        BRINDLEX_FIELD (autosampleVelocity), BRINDLEX_FIELD (autosampleUsedVelocityLayers),
        BRINDLEX_FIELD (importRoundRobinIndex), BRINDLEX_FIELD (autosampleRoundRobinIndex),
        BRINDLEX_FIELD (importUsedRoundRobinLayers), BRINDLEX_FIELD (importDynamicsLayer),
        BRINDLEX_FIELD (importExsZoneVelocityRangeOn), BRINDLEX_FIELD (importExsSource),
        BRINDLEX_FIELD (importExsSliceStartInSource), BRINDLEX_FIELD (importSfzArticulationSlug),
        BRINDLEX_FIELD (importSfzTransposeSemitones), BRINDLEX_FIELD (importSfzTuneCents),
        BRINDLEX_FIELD (autosampleDualLayerSplitMidi), BRINDLEX_FIELD (autosampleDualLayerRoute),
        BRINDLEX_FIELD (importSf2KeyLo), BRINDLEX_FIELD (importSf2KeyHi), BRINDLEX_FIELD (importSf2PresetGroupId),
        BRINDLEX_FIELD (alreadyNormalizedToMinus3Db), BRINDLEX_FIELD (includeInExport), BRINDLEX_FIELD (exportName),
        BRINDLEX_FIELD (crossfadeCurve), BRINDLEX_FIELD (fluxMode), BRINDLEX_FIELD (helixMode),
        BRINDLEX_FIELD (helixAssistPercent), BRINDLEX_FIELD (helixBlendPreset), BRINDLEX_FIELD (helixManualPending),
        BRINDLEX_FIELD (findLoopInProgress), BRINDLEX_FIELD (loopResultLocked), BRINDLEX_FIELD (oneShot),
        BRINDLEX_FIELD (helixLastActionLoopStart), BRINDLEX_FIELD (helixLastActionLoopEnd),
        BRINDLEX_FIELD (wavetableRegionStart), BRINDLEX_FIELD (wavetableRegionEnd), BRINDLEX_FIELD (wavetableRegionSet),
        Comparison { "audio", [] (const SampleModel& a, const SampleModel& b) { return sameAudio (a.audio, b.audio); } },
        Comparison { "renderedLoop", [] (const SampleModel& a, const SampleModel& b) { return sameAudio (a.renderedLoop, b.renderedLoop); } },
        Comparison { "loopSnapshots", [] (const SampleModel& a, const SampleModel& b) {
                         // The four slots are one row, so a failure names the array and not the
                         // slot.
                         for (size_t i = 0; i < 4; ++i)
                             if (! sameSnapshot (a.loopSnapshots[i], b.loopSnapshots[i]))
                                 return false;
                         return true; } },
    };
    return fields;
}
#undef BRINDLEX_FIELD

void expectSameFields (const SampleModel& expected, const SampleModel& actual, const char* how)
{
    // Stands for what a target holds when a member was never copied to it.
    const SampleModel defaults;
    for (const auto& [name, equal] : scalarAndStringFields())
    {
        EXPECT_TRUE (equal (expected, actual)) << how << " lost " << name;
        // Tests the fixture and not the copy. If a member had its default value there, a copy that
        // dropped it would still compare equal and the check above would prove nothing.
        EXPECT_FALSE (equal (defaults, expected)) << "fixture leaves " << name << " at its default";
    }
}
} // namespace

TEST (SampleModel, DefaultsMatchTheRecordDefinition)
{
    const SampleModel s;
    // -1 stands for "not set" here and in the fields below, because 0 is a valid MIDI note, key
    // and loop position.
    EXPECT_EQ (s.rootNote, -1);
    EXPECT_TRUE (s.noteNameMiddleCIs3);
    EXPECT_TRUE (s.includeInExport);
    EXPECT_EQ (s.crossfadeCurve, "linear");
    EXPECT_EQ (s.helixAssistPercent, 40);
    EXPECT_EQ (s.helixBlendPreset, 3);
    EXPECT_EQ (s.autosampleVelocity, -1);
    EXPECT_EQ (s.importRoundRobinIndex, -1);
    EXPECT_EQ (s.autosampleDualLayerSplitMidi, -1);
    EXPECT_EQ (s.importSf2KeyLo, -1);
    EXPECT_EQ (s.importSf2KeyHi, -1);
    EXPECT_EQ (s.helixLastActionLoopStart, -1);
    EXPECT_EQ (s.helixLastActionLoopEnd, -1);
    EXPECT_EQ (s.audio.getNumChannels(), 0);
    EXPECT_EQ (s.renderedLoop.getNumSamples(), 0);
    for (const auto& snap : s.loopSnapshots)
    {
        EXPECT_FALSE (snap.valid);
        // Differs from the sample itself, whose curve starts as "linear".
        EXPECT_EQ (snap.crossfadeCurve, "equal");
        EXPECT_EQ (snap.helixAssistPercent, 40);
        EXPECT_EQ (snap.helixBlendPreset, 3);
    }
}

TEST (SampleModel, CopyAndMoveKeepEveryMember)
{
    const auto original = makeDistinctSample();

    {
        SampleModel copied (original);
        expectSameFields (original, copied, "copy construction");
    }
    {
        // Starts from a default sample, so a member the assignment forgets keeps its default and
        // is caught.
        SampleModel assigned;
        assigned = original;
        expectSameFields (original, assigned, "copy assignment");
    }
    {
        // Moves from a copy, because the original is still needed intact for the comparison and
        // for the next block.
        SampleModel source (original);
        SampleModel moved (std::move (source));
        expectSameFields (original, moved, "move construction");
    }
    {
        SampleModel source (original);
        SampleModel moved;
        moved = std::move (source);
        expectSameFields (original, moved, "move assignment");
    }
}

TEST (SampleModel, CopiesAreIndependent)
{
    const auto original = makeDistinctSample();
    SampleModel worker (original);
    // Silences the worker's buffer. Had the copy shared its memory with the original, the
    // original's sample 10 in channel 1, which is 2 * 0.01 * 10 = 0.2, would now read 0.
    worker.audio.applyGain (0.0f);
    worker.loopSnapshots[0].crossfadeCurve = "changed";

    EXPECT_NE (original.audio.getSample (1, 10), 0.0f);
    EXPECT_EQ (original.loopSnapshots[0].crossfadeCurve, "late0");
}

TEST (SampleModel, MovedFromKeepsScalarsButHoldsNoAudioOrText)
{
    // Not const, since moving from a const object would quietly copy it and leave the source full.
    auto source = makeDistinctSample();
    SampleModel target (std::move (source));

    // Reading the source after the move is intended: its buffers and texts must be empty, while
    // plain numbers are copied and keep their values.
    EXPECT_EQ (source.audio.getNumChannels(), 0);
    EXPECT_EQ (source.audio.getNumSamples(), 0);
    EXPECT_EQ (source.renderedLoop.getNumChannels(), 0);
    EXPECT_TRUE (source.exportName.isEmpty());
    EXPECT_TRUE (source.crossfadeCurve.isEmpty());
    // The snapshots sit inside the sample, so each one is moved as well and gives up its text.
    EXPECT_TRUE (source.loopSnapshots[2].crossfadeCurve.isEmpty());
    EXPECT_EQ (source.loopEnd, 40);
    EXPECT_EQ (source.rootNote, 60);
    EXPECT_EQ (target.audio.getNumSamples(), 64);
}

TEST (SampleModel, ClearedBufferStaysClearedInCopies)
{
    SampleModel s;
    s.audio.setSize (2, 32);
    s.audio.clear();
    SampleModel copy (s);
    // Asks for the flag that clear sets and not for the sample values, so a copy that merely
    // contained zeros would not pass.
    EXPECT_TRUE (copy.audio.hasBeenCleared());
    EXPECT_EQ (copy.audio.getNumSamples(), 32);
}
