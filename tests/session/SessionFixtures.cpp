/*
 * Builds the sessions that the session tests save, compares them with what comes back, and offers
 * small helpers for archives, programs and folders. makeFullSession assembles three samples from
 * makeSample and then fills the batch slots from their snapshots, so the samples have to exist
 * first. The expectSame functions compare member by member, and expectSameSample and expectSameUi
 * hand their snapshots to expectSameSnapshot. A newly stored member needs a value in the builders
 * as well as a line in the matching comparison, or its loss would go unnoticed.
 */
#include "SessionFixtures.h"
#include "support/OutsidePrograms.h"

namespace session_fixtures
{
// The positions are fractions of frames, so frames must be large enough to keep them apart and
// inside the audio; the callers here use 2000 and more. The same seed gives the same audio again.
SampleModel makeSample (const juce::String& name, int channels, int frames, double rate, juce::uint32 seed)
{
    SampleModel s;
    // The path is just a label, as the audio is made below. expectSameSample expects the session
    // file in its place after an open.
    s.audioFile = juce::File ("/imports/" + name);
    s.fileName = name;
    s.format = "AIFF";
    s.importDirectFromLosslessUpload = true;
    s.importSourceFileBitsPerSample = 16;
    s.sampleRate = rate;
    s.numberOfChannels = channels;
    s.length = frames;
    s.audio.setSize (channels, frames);
    juce::Random random ((juce::int64) seed);
    // nextInt gives 0 to 4194303, and taking off 2097152 centres it on zero. Divided by 2 to the
    // power of 23, the values lie from -0.25 to just below 0.25 in steps that a float holds
    // exactly.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            s.audio.setSample (ch, i, (float) (random.nextInt (1 << 22) - (1 << 21)) / 8388608.0f);

    // With 4800 frames the loop runs from 1200 to 4800 with a crossfade of 300, which is shorter
    // than the loop and so is not cut when read.
    s.loopStart = frames / 4;
    s.loopEnd = frames; // a loop may run to the very end
    s.loopBoundsAuthority = 1;
    s.crossfadeSamples = frames / 16;
    s.trimStartPreview = 3;
    // The last trim position is frames - 1, so this stays in range and is not moved by the read
    // rules.
    s.trimEndPreview = frames - 5;
    s.trimStartUseFade = true;
    s.trimEndUseFade = true;
    s.rootNote = 57;
    // False on purpose: an object that lacks this member reads as true, so a lost value would
    // show.
    s.noteNameMiddleCIs3 = false;
    s.hasExistingLoop = true;
    s.preserveExistingLoop = true;
    s.loopResultLocked = true;
    s.autosampleSustainSamples = frames / 2;
    // This one may equal frames because it is a count, while the sustain position above has to
    // stay below it.
    s.autosampleLockedOutputSamples = frames;
    s.autosampleVelocity = 96;
    s.autosampleUsedVelocityLayers = true;
    s.autosampleRoundRobinIndex = 2;
    s.autosampleDualLayerSplitMidi = 60;
    s.autosampleDualLayerRoute = 1;
    s.importRoundRobinIndex = 3;
    s.importUsedRoundRobinLayers = true;
    s.importExsZoneVelocityRangeOn = true;
    s.importExsSource = true;
    s.importExsSliceStartInSource = 1200;
    s.importDynamicsLayer = "mf";
    s.importSfzArticulationSlug = "legato";
    s.importSfzTransposeSemitones = -12;
    s.importSfzTuneCents = 7;
    s.importSf2KeyLo = 48;
    s.importSf2KeyHi = 72;
    s.importSf2PresetGroupId = "bank0-prog5";
    s.alreadyNormalizedToMinus3Db = true;
    // Reads as true when the member is missing, so false is the value that proves it was stored.
    s.includeInExport = false;
    // Holds a sharp s, quotes, a line break, a backslash and a sharp sign, which makes the writer
    // escape and encode in one name. The document test searches for the escaped middle part.
    s.exportName = juce::String::fromUTF8 ("Gro\xc3\x9f \"Pad\"\n\\ \xe2\x99\xaf");
    s.crossfadeCurve = "smooth";
    s.fluxMode = true;
    s.helixMode = true;
    s.helixAssistPercent = 65;
    s.helixBlendPreset = 4;
    s.helixManualPending = true;
    // With 4800 frames these are 960 and 1600, different from the loop's own 1200 and 4800, so
    // mixing up the two pairs would fail.
    s.helixLastActionLoopStart = frames / 5;
    s.helixLastActionLoopEnd = frames / 3;

    // The numbers depend on k, so swapped slots are noticed. With 4800 frames, slot 1 gets start
    // 10, end 4793, crossfade 4, curve "linear", flux on, assist 11 and blend preset 2.
    for (size_t k = 0; k < s.loopSnapshots.size(); ++k)
    {
        auto& snap = s.loopSnapshots[k];
        // Slot 2 is the invalid one. Its numbers are filled in all the same, and
        // expectSameSnapshot compares them too.
        snap.valid = k != 2;
        snap.loopStart = (juce::int64) k * 10;
        snap.loopEnd = frames - (juce::int64) k * 7;
        snap.crossfadeSamples = (int) k * 3 + 1;
        snap.crossfadeCurve = k % 2 == 0 ? "late" : "linear";
        snap.fluxMode = k == 1;
        snap.helixMode = k == 3;
        snap.helixAssistPercent = 10 + (int) k;
        snap.helixBlendPreset = 1 + (int) k;
        snap.helixManualPending = k == 0;
    }

    // Never stored: these must come back at their defaults.
    s.renderedLoop.setSize (channels, 16);
    s.oneShot = true;
    s.wavetableRegionSet = true;
    s.wavetableRegionStart = 2;
    s.wavetableRegionEnd = 40;
    return s;
}

// An archive without readable entries gives an empty list.
ArchiveEntries readArchiveEntries (const juce::File& archive)
{
    ArchiveEntries entries;
    juce::ZipFile zip (archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // The stream is handed over to the caller, so the unique_ptr frees it before the next
        // entry is opened.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock data;
        // An entry whose stream cannot be opened stays in the list with no bytes, so names and
        // positions still match the archive.
        if (in != nullptr)
            in->readIntoMemoryBlock (data);
        entries.emplace_back (zip.getEntry (i)->filename, data);
    }
    return entries;
}

SessionContent makeFullSession()
{
    SessionContent c;
    c.samples.push_back (makeSample (juce::String::fromUTF8 ("Fl\xc3\xbcgel C3 v1.wav"), 2, 4800, 48000.0, 11));
    // The mono sample has an odd length, so the fractions round down: loop start 750 and crossfade
    // 187 from 3001 frames. Being mono, it also covers the widening to two channels on open.
    c.samples.push_back (makeSample ("Bass E1 mono.wav", 1, 3001, 44100.0, 12));
    c.samples.push_back (makeSample ("Pad A2.wav", 2, 2000, 96000.0, 13));
    // makeSample locks every sample and gives it the curve "smooth"; changing one sample brings a
    // second value of both into the set.
    c.samples[2].loopResultLocked = false;
    c.samples[2].crossfadeCurve = "equal";

    auto& ui = c.ui;
    // The middle sample, so neither the fallback to 0 nor a clamp to the last index can pass for
    // the stored value.
    ui.selectedSampleIndex = 1;
    ui.expertMode = true;
    ui.headerCollapsed = true;
    // Stored by name, here "xray", and turned back into the number when read.
    ui.selectedLoopAlgorithm = 1;
    ui.selectedHelixAssistPercent = 73;
    ui.selectedHelixBlendPreset = 2;
    ui.namePrefix = juce::String::fromUTF8 ("Caf\xc3\xa9 \t\"x\"");
    ui.expertEditorPlaybackUseLoop = false;
    ui.exportFormatId = 4;
    ui.wavetableProfileId = 7;
    ui.tailModeId = 2;
    // Has no exact binary form, and expectSameUi compares without tolerance, so the text must
    // carry enough digits to give back the same double.
    ui.exportPeak = -0.3;
    ui.loopOnRelease = true;
    ui.expertReleaseTail = false;
    ui.exportLoopOnly = true;
    ui.exportMono = true;
    ui.midiInId = 3;
    ui.livePlayModeId = 2;
    ui.liveFadeIn = true;
    ui.liveFadeOut = true;
    ui.liveAttack = 12.5;
    ui.liveRelease = 340.0;
    ui.liveMonoMonitor = true;
    ui.liveReverbId = 3;
    ui.globalCrossfade = 17.0;
    ui.expertHeaderLayoutVersion = 2;
    ui.expertHeaderTabIndex = 1;
    // Lies inside the range 1 to 40 that reading enforces, so it comes back unchanged.
    ui.waveformZoom = 3.25;
    ui.importLoopModeId = 2;
    for (size_t k = 0; k < 4; ++k)
    {
        ui.batchLoopSnapshotFilled[k] = true;
        for (size_t i = 0; i < c.samples.size(); ++i)
        {
            // The copy leaves the sample's own snapshot as it was. The shifted index varies the
            // slots: slot 1 takes snapshot 1 of the first sample, 2 of the second and 3 of the
            // third.
            auto snap = c.samples[i].loopSnapshots[(k + i) % 4];
            // Sets the batch copy apart from its source as well: in slot 1 the first sample's
            // assist goes from 11 to 12.
            snap.helixAssistPercent += (int) k;
            // One snapshot per sample in sample order; a slot with another count is saved as
            // empty.
            ui.batchLoopSnapshots[k].push_back (snap);
        }
    }
    return c;
}

// The checks do not stop at the first difference, so one run lists the members that differ.
void expectSameSnapshot (const LoopSnapshot& a, const LoopSnapshot& b)
{
    EXPECT_EQ (a.valid, b.valid);
    EXPECT_EQ (a.loopStart, b.loopStart);
    EXPECT_EQ (a.loopEnd, b.loopEnd);
    EXPECT_EQ (a.crossfadeSamples, b.crossfadeSamples);
    EXPECT_EQ (a.crossfadeCurve, b.crossfadeCurve);
    EXPECT_EQ (a.fluxMode, b.fluxMode);
    EXPECT_EQ (a.helixMode, b.helixMode);
    EXPECT_EQ (a.helixAssistPercent, b.helixAssistPercent);
    EXPECT_EQ (a.helixBlendPreset, b.helixBlendPreset);
    EXPECT_EQ (a.helixManualPending, b.helixManualPending);
}

void expectSameSample (const SampleModel& a, const SampleModel& b, const juce::File& sessionFile)
{
    // Adds the sample's name to failures below, since the same lines run for each sample compared.
    SCOPED_TRACE (a.fileName);
    EXPECT_EQ (b.audioFile, sessionFile);
    EXPECT_EQ (a.fileName, b.fileName);
    EXPECT_EQ (a.format, b.format);
    EXPECT_EQ (a.importDirectFromLosslessUpload, b.importDirectFromLosslessUpload);
    EXPECT_EQ (a.importSourceFileBitsPerSample, b.importSourceFileBitsPerSample);
    EXPECT_EQ (a.sampleRate, b.sampleRate);
    // A mono original is expected back with 2 channels, a stereo one with its own 2.
    EXPECT_EQ (std::max (a.numberOfChannels, 2), b.numberOfChannels);
    EXPECT_EQ (a.length, b.length);

    // These two must stop the function, because the loop below reads both buffers by the same
    // indexes.
    ASSERT_EQ (a.audio.getNumSamples(), b.audio.getNumSamples());
    ASSERT_EQ (std::max (a.audio.getNumChannels(), 2), b.audio.getNumChannels());
    for (int ch = 0; ch < b.audio.getNumChannels(); ++ch)
    {
        // For a mono original, channels 0 and 1 both compare with source channel 0; with stereo
        // each compares with its own.
        const int sourceChannel = std::min (ch, a.audio.getNumChannels() - 1);
        for (int i = 0; i < a.audio.getNumSamples(); ++i)
            if (a.audio.getSample (sourceChannel, i) != b.audio.getSample (ch, i))
            {
                // Reports the first difference and leaves, as a shifted buffer would otherwise add
                // thousands of failures. The members below then go unchecked for this sample.
                ADD_FAILURE() << "audio differs at channel " << ch << " frame " << i;
                return;
            }
    }
    EXPECT_EQ (b.renderedLoop.getNumSamples(), 0);

    EXPECT_EQ (a.loopStart, b.loopStart);
    EXPECT_EQ (a.loopEnd, b.loopEnd);
    EXPECT_EQ (a.loopBoundsAuthority, b.loopBoundsAuthority);
    EXPECT_EQ (a.crossfadeSamples, b.crossfadeSamples);
    EXPECT_EQ (a.trimStartPreview, b.trimStartPreview);
    EXPECT_EQ (a.trimEndPreview, b.trimEndPreview);
    EXPECT_EQ (a.trimStartUseFade, b.trimStartUseFade);
    EXPECT_EQ (a.trimEndUseFade, b.trimEndUseFade);
    EXPECT_EQ (a.rootNote, b.rootNote);
    EXPECT_EQ (a.noteNameMiddleCIs3, b.noteNameMiddleCIs3);
    EXPECT_EQ (a.hasExistingLoop, b.hasExistingLoop);
    EXPECT_EQ (a.preserveExistingLoop, b.preserveExistingLoop);
    EXPECT_EQ (a.loopResultLocked, b.loopResultLocked);
    EXPECT_EQ (a.autosampleSustainSamples, b.autosampleSustainSamples);
    EXPECT_EQ (a.autosampleLockedOutputSamples, b.autosampleLockedOutputSamples);
    EXPECT_EQ (a.autosampleVelocity, b.autosampleVelocity);
    EXPECT_EQ (a.autosampleUsedVelocityLayers, b.autosampleUsedVelocityLayers);
    EXPECT_EQ (a.autosampleRoundRobinIndex, b.autosampleRoundRobinIndex);
    EXPECT_EQ (a.autosampleDualLayerSplitMidi, b.autosampleDualLayerSplitMidi);
    EXPECT_EQ (a.autosampleDualLayerRoute, b.autosampleDualLayerRoute);
    EXPECT_EQ (a.importRoundRobinIndex, b.importRoundRobinIndex);
    EXPECT_EQ (a.importUsedRoundRobinLayers, b.importUsedRoundRobinLayers);
    EXPECT_EQ (a.importExsZoneVelocityRangeOn, b.importExsZoneVelocityRangeOn);
    EXPECT_EQ (a.importExsSource, b.importExsSource);
    EXPECT_EQ (a.importExsSliceStartInSource, b.importExsSliceStartInSource);
    EXPECT_EQ (a.importDynamicsLayer, b.importDynamicsLayer);
    EXPECT_EQ (a.importSfzArticulationSlug, b.importSfzArticulationSlug);
    EXPECT_EQ (a.importSfzTransposeSemitones, b.importSfzTransposeSemitones);
    EXPECT_EQ (a.importSfzTuneCents, b.importSfzTuneCents);
    EXPECT_EQ (a.importSf2KeyLo, b.importSf2KeyLo);
    EXPECT_EQ (a.importSf2KeyHi, b.importSf2KeyHi);
    EXPECT_EQ (a.importSf2PresetGroupId, b.importSf2PresetGroupId);
    EXPECT_EQ (a.alreadyNormalizedToMinus3Db, b.alreadyNormalizedToMinus3Db);
    EXPECT_EQ (a.includeInExport, b.includeInExport);
    EXPECT_EQ (a.exportName, b.exportName);
    EXPECT_EQ (a.crossfadeCurve, b.crossfadeCurve);
    EXPECT_EQ (a.fluxMode, b.fluxMode);
    EXPECT_EQ (a.helixMode, b.helixMode);
    EXPECT_EQ (a.helixAssistPercent, b.helixAssistPercent);
    EXPECT_EQ (a.helixBlendPreset, b.helixBlendPreset);
    EXPECT_EQ (a.helixManualPending, b.helixManualPending);
    EXPECT_EQ (a.helixLastActionLoopStart, b.helixLastActionLoopStart);
    EXPECT_EQ (a.helixLastActionLoopEnd, b.helixLastActionLoopEnd);
    for (size_t k = 0; k < a.loopSnapshots.size(); ++k)
        expectSameSnapshot (a.loopSnapshots[k], b.loopSnapshots[k]);

    // Not stored: defaults after an open.
    EXPECT_FALSE (b.oneShot);
    // makeSample does not set this one, so here it is checked against false alone.
    EXPECT_FALSE (b.findLoopInProgress);
    EXPECT_FALSE (b.wavetableRegionSet);
    EXPECT_EQ (b.wavetableRegionStart, 0);
    EXPECT_EQ (b.wavetableRegionEnd, 0);
}

void expectSameUi (const SessionUiState& a, const SessionUiState& b)
{
    EXPECT_EQ (a.selectedSampleIndex, b.selectedSampleIndex);
    EXPECT_EQ (a.expertMode, b.expertMode);
    EXPECT_EQ (a.headerCollapsed, b.headerCollapsed);
    EXPECT_EQ (a.selectedLoopAlgorithm, b.selectedLoopAlgorithm);
    EXPECT_EQ (a.selectedHelixAssistPercent, b.selectedHelixAssistPercent);
    EXPECT_EQ (a.selectedHelixBlendPreset, b.selectedHelixBlendPreset);
    EXPECT_EQ (a.namePrefix, b.namePrefix);
    EXPECT_EQ (a.expertEditorPlaybackUseLoop, b.expertEditorPlaybackUseLoop);
    EXPECT_EQ (a.exportFormatId, b.exportFormatId);
    EXPECT_EQ (a.wavetableProfileId, b.wavetableProfileId);
    EXPECT_EQ (a.tailModeId, b.tailModeId);
    // The doubles in this function are compared exactly, which requires the saved text to give
    // back the same value.
    EXPECT_EQ (a.exportPeak, b.exportPeak);
    EXPECT_EQ (a.loopOnRelease, b.loopOnRelease);
    EXPECT_EQ (a.expertReleaseTail, b.expertReleaseTail);
    EXPECT_EQ (a.exportLoopOnly, b.exportLoopOnly);
    EXPECT_EQ (a.exportMono, b.exportMono);
    EXPECT_EQ (a.midiInId, b.midiInId);
    EXPECT_EQ (a.livePlayModeId, b.livePlayModeId);
    EXPECT_EQ (a.liveFadeIn, b.liveFadeIn);
    EXPECT_EQ (a.liveFadeOut, b.liveFadeOut);
    EXPECT_EQ (a.liveAttack, b.liveAttack);
    EXPECT_EQ (a.liveRelease, b.liveRelease);
    EXPECT_EQ (a.liveMonoMonitor, b.liveMonoMonitor);
    EXPECT_EQ (a.liveReverbId, b.liveReverbId);
    EXPECT_EQ (a.globalCrossfade, b.globalCrossfade);
    EXPECT_EQ (a.expertHeaderLayoutVersion, b.expertHeaderLayoutVersion);
    EXPECT_EQ (a.expertHeaderTabIndex, b.expertHeaderTabIndex);
    EXPECT_EQ (a.waveformZoom, b.waveformZoom);
    EXPECT_EQ (a.importLoopModeId, b.importLoopModeId);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (a.batchLoopSnapshotFilled[k], b.batchLoopSnapshotFilled[k]) << "slot " << k;
        // Stops here on a different count, because the loop below indexes b by the size of a.
        ASSERT_EQ (a.batchLoopSnapshots[k].size(), b.batchLoopSnapshots[k].size()) << "slot " << k;
        for (size_t i = 0; i < a.batchLoopSnapshots[k].size(); ++i)
            expectSameSnapshot (a.batchLoopSnapshots[k][i], b.batchLoopSnapshots[k][i]);
    }
}

int runProgram (const juce::StringArray& arguments, juce::String& output)
{
    juce::ChildProcess process;
    // A program that cannot be started gives -1 and leaves output as it was.
    if (! testing_support::startProgram (process, arguments))
        return -1;
    // The output is read to its end before the wait. A program that fills the pipe while nobody
    // reads would stall and run into the timeout.
    output = process.readAllProcessOutput();
    // Waits up to 60 seconds.
    process.waitForProcessToFinish (60000);
    return (int) process.getExitCode();
}

juce::StringArray foldersStartingWith (const juce::File& parent, const juce::String& prefix)
{
    juce::StringArray names;
    // Looks at the direct children of parent and not deeper. The names come in the order the file
    // system gives them, so sort them before comparing lists.
    for (const auto& entry : juce::RangedDirectoryIterator (parent, false, prefix + "*", juce::File::findDirectories))
        names.add (entry.getFile().getFileName());
    return names;
}
juce::String jsonTypeName (const juce::var& v)
{
    if (v.isBool()) return "bool";
    // The parser picks int or int64 by the size of the number, and both count as one JSON type.
    if (v.isInt() || v.isInt64()) return "integer";
    if (v.isDouble()) return "double";
    if (v.isString()) return "string";
    // Must stay ahead of the object check, because a JUCE array var reports itself as an object
    // too.
    if (v.isArray()) return "array";
    if (v.isObject()) return "object";
    // What is left, such as a parsed null, is a void var.
    return "null";
}

} // namespace session_fixtures
