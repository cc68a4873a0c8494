// The export row's size estimate: per-sample export lengths at the output
// rate, the bundle's bytes per target, the badge text and its tooltip, and the
// editor keeping the badge in step with the export controls.
#include "settings/AppSettings.h"
#include "editor/ExportSizeEstimate.h"
#include "editor/ExportTestNotes.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

namespace
{
// Start and end of the loop are both 0, which the estimate treats as no loop: in loop-only mode
// such a sample is left out.
SampleModel sampleOf (int frames, int channels, double rate)
{
    return export_ui_test::makeNote ("tone", 60, { frames, channels, rate, 0, 0, true });
}

SampleModel looped (int frames, int channels, double rate, int loopStart, int loopEnd)
{
    return export_ui_test::makeNote ("tone", 60, { frames, channels, rate, loopStart, loopEnd, true });
}

// Overhead in bytes on top of the audio: perWav and perSample are added for each exported sample,
// bundle once for the whole export. The 64-bit type also makes the sums in the tests below 64-bit.
constexpr juce::int64 perWav = 2560, perSample = 768, bundle = 98304;
} // namespace

TEST (ExportSizeEstimate, FramesFollowTheExportRules)
{
    struct Case
    {
        const char* what;
        SampleModel sample;
        int formatId;
        bool tailCut, loopOnly, mono;
        const char* target;
        juce::int64 frames;
        int bits, channels;
    };

    // These samples need more than the helpers set. A preview trim shortens the export only as a
    // cut: `fadedStart` keeps its 10000 frames, while `cutBothEnds` is left with 10000 - 1000 -
    // 2000 = 7000.
    auto lossless20 = sampleOf (1000, 1, 96000.0);
    lossless20.importDirectFromLosslessUpload = true;
    lossless20.importSourceFileBitsPerSample = 20;
    auto fadedStart = sampleOf (10000, 1, 48000.0);
    fadedStart.trimStartPreview = 4000;
    fadedStart.trimStartUseFade = true;
    auto cutBothEnds = sampleOf (10000, 1, 48000.0);
    cutBothEnds.trimStartPreview = 1000;
    cutBothEnds.trimEndPreview = 2000;
    auto oneShotWithLoop = looped (10000, 1, 48000.0, 1000, 5000);
    oneShotWithLoop.oneShot = true;

    // Format 1 is 44.1 kHz / 16 bit, 2 is 48 kHz / 24 bit and 4 keeps the source's rate. A tail
    // cut ends 32 frames past the loop end, 60000 + 32 = 60032, and loop only gives 5000 - 1000 +
    // 32 = 4032. Without audio the result is 0 frames at 16 bit mono, whatever format is chosen.
    const Case cases[] = {
        { "no audio", SampleModel(), 2, false, false, false, "decent", 0, 16, 1 },
        // Resampling lengthens the export: 22.05 kHz to 48 kHz is 96000 frames, not the
        // 44100 of the source.
        { "upsampled", sampleOf (44100, 1, 22050.0), 2, false, false, false, "decent", 96000, 24, 1 },
        { "downsampled", sampleOf (96000, 2, 96000.0), 1, false, false, false, "decent", 44100, 16, 2 },
        { "tail cut at loop end", looped (100000, 2, 44100.0, 20000, 60000), 1, true, false, false, "wav", 60032, 16, 2 },
        { "tail kept", looped (100000, 2, 44100.0, 20000, 60000), 1, false, false, false, "wav", 100000, 16, 2 },
        { "loop only is the loop and 32 frames", looped (10000, 1, 48000.0, 1000, 5000), 2, false, true, false, "wav", 4032, 24, 1 },
        { "loop only of a one-shot is its whole length", oneShotWithLoop, 2, false, true, false, "wav", 10000, 24, 1 },
        { "mono export of stereo", sampleOf (1000, 2, 48000.0), 2, false, false, true, "wav", 1000, 24, 1 },
        { "SFZ doubles a mono sample", sampleOf (1000, 1, 48000.0), 2, false, false, false, "other", 1000, 24, 2 },
        { "EXS doubles a mono sample", sampleOf (1000, 1, 48000.0), 2, false, false, false, "exs", 1000, 24, 2 },
        { "Decent Sampler keeps it mono", sampleOf (1000, 1, 48000.0), 2, false, false, false, "decent", 1000, 24, 1 },
        // Original keeps the rate; a 20-bit source is written as 24-bit PCM.
        { "original format", lossless20, 4, false, false, false, "wav", 1000, 24, 1 },
        { "fade trims keep the length", fadedStart, 2, false, false, false, "wav", 10000, 24, 1 },
        { "cut trims shorten it", cutBothEnds, 2, false, false, false, "wav", 7000, 24, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The null pointer means that no batch trim applies; the next test covers that argument.
        const auto e = estimateExportFrames (c.sample, c.formatId, c.tailCut, c.loopOnly, c.target, nullptr, c.mono);
        EXPECT_EQ (e.frames, c.frames);
        EXPECT_EQ (e.bitsPerSample, c.bits);
        EXPECT_EQ (e.channels, c.channels);
    }
}

TEST (ExportSizeEstimate, BatchTrimAppliesToItsLayerOnly)
{
    auto low = sampleOf (10000, 1, 48000.0);
    low.rootNote = 40;
    low.autosampleDualLayerRoute = 1;
    auto high = sampleOf (10000, 1, 48000.0);
    high.rootNote = 80;
    high.autosampleDualLayerRoute = 2;

    ExportBatchTrimContext batch;
    // Only the start is in batch mode. `low` lies below the split at 60 and has route 1, matching
    // the batch's layer, so it loses 3000 of its 10000 frames; `high` is on the other side and
    // keeps them all.
    batch.startBatch = true;
    batch.startCut = 3000;
    batch.splitNote = 60;
    batch.layer = 1;

    EXPECT_EQ (estimateExportFrames (low, 2, false, false, "wav", &batch, false).frames, 7000);
    EXPECT_EQ (estimateExportFrames (high, 2, false, false, "wav", &batch, false).frames, 10000);

    batch.splitNote.reset(); // no split: every sample takes the batch values
    EXPECT_EQ (estimateExportFrames (high, 2, false, false, "wav", &batch, false).frames, 7000);

    batch.startFade = true; // a fade never shortens
    EXPECT_EQ (estimateExportFrames (high, 2, false, false, "wav", &batch, false).frames, 10000);
}

TEST (ExportSizeEstimate, BundleBytesAndBadgeText)
{
    {
        // One looped stereo sample, tail cut, 44.1 kHz / 16 bit.
        std::vector<SampleModel> set { looped (100000, 2, 44100.0, 20000, 60000) };
        // Audio comes to 60032 frames x 2 channels x 2 bytes = 240128. With the overhead of 2560 +
        // 768 + 98304 the total is 341760 bytes, shown as 0.3 MB.
        ExportEstimateInputs in;
        in.audioFormatId = 1;
        in.tailCutAtLoopEnd = true;
        in.targetKey = "wav";
        const auto e = computeExportSizeEstimate (set, in);
        EXPECT_EQ (e.bytes, 60032 * 2 * 2 + perWav + perSample + bundle);
        EXPECT_EQ (e.text, "1 Sample | ~" + juce::String ((double) e.bytes / 1048576.0, 1) + " MB");
        EXPECT_FALSE (e.cutPreview);
    }
    {
        // Ten samples, seven included.
        std::vector<SampleModel> set (10, sampleOf (48000, 1, 48000.0));
        for (int i = 7; i < 10; ++i)
            set[(size_t) i].includeInExport = false;
        // No format is set, and the expected 3 bytes per frame at an unchanged 48 kHz show that
        // the inputs default to 48 kHz / 24 bit. Excluded samples add neither audio nor overhead,
        // but the badge still counts them in its total of 10.
        ExportEstimateInputs in;
        in.targetKey = "wav";
        const auto e = computeExportSizeEstimate (set, in);
        EXPECT_EQ (e.includedCount, 7);
        EXPECT_EQ (e.bytes, 7 * (48000 * 3 + perWav + perSample) + bundle);
        EXPECT_TRUE (e.text.startsWith ("7/10 Samples | ~"));
        EXPECT_TRUE (e.text.endsWith (" MB"));
    }
    {
        // OP-XY keeps one sample per note: the first of the loudest.
        std::vector<SampleModel> set { sampleOf (1000, 1, 44100.0), sampleOf (2000, 1, 44100.0),
                                       sampleOf (3000, 1, 44100.0) };
        // Velocity 100 occurs twice, and the tie goes to the earlier sample. Its 2000 frames at 2
        // bytes are counted; picking the later one would give 3000.
        const int velocities[] = { 40, 100, 100 };
        for (size_t i = 0; i < set.size(); ++i)
        {
            set[i].rootNote = 60;
            set[i].autosampleVelocity = velocities[i];
        }
        ExportEstimateInputs in;
        in.audioFormatId = 1;
        in.targetKey = "op-xy";
        EXPECT_EQ (computeExportSizeEstimate (set, in).bytes, 2000 * 2 + perWav + perSample + bundle);
    }
    {
        // The pooled Tonverk file: one WAV, a gap between samples, widest format.
        std::vector<SampleModel> set { sampleOf (1000, 1, 48000.0), sampleOf (2000, 2, 48000.0) };
        ExportEstimateInputs in;
        in.targetKey = "tonverk_bx";
        // The mono sample is counted as stereo because the shared file takes the widest format.
        // The fixed part, 100864, equals bundle + perWav, since there is one WAV and no share per
        // sample.
        EXPECT_EQ (computeExportSizeEstimate (set, in).bytes, (1000 + 2000 + 4800) * 2 * 3 + 100864);
    }
    {
        // Loop only leaves out samples without a loop.
        std::vector<SampleModel> set { looped (10000, 1, 48000.0, 1000, 5000), sampleOf (9000, 1, 48000.0) };
        ExportEstimateInputs in;
        in.loopOnly = true;
        in.targetKey = "wav";
        EXPECT_EQ (computeExportSizeEstimate (set, in).bytes, 4032 * 3 + perWav + perSample + bundle);
    }
    // An empty set gives an empty badge text, not "0 Samples".
    EXPECT_TRUE (computeExportSizeEstimate ({}, {}).text.isEmpty());
}

TEST (ExportSizeEstimate, TooltipExplainsCutsAndTheFocusedSource)
{
    std::vector<SampleModel> set { sampleOf (10000, 1, 44100.0), sampleOf (10000, 1, 44100.0) };
    // The first tooltip line describes the focused sample's source, so index 0 is given the
    // lossless flag and its bit depth. The other sample stays plain and must not influence that
    // line.
    set[0].importDirectFromLosslessUpload = true;
    set[0].importSourceFileBitsPerSample = 24;
    ExportEstimateInputs in;
    in.targetKey = "wav";
    in.focusedIndex = 0;

    auto e = computeExportSizeEstimate (set, in);
    EXPECT_TRUE (e.tooltip.startsWith ("44.1 kHz / 24 bit (focused layer)\nEstimated size of uncompressed audio"));
    EXPECT_FALSE (e.tooltip.contains ("Cut trim sliders"));

    // The cut is on the sample that isn't focused: one pending cut anywhere in the set turns the
    // whole estimate into a preview.
    set[1].trimEndPreview = 500;
    e = computeExportSizeEstimate (set, in);
    EXPECT_TRUE (e.cutPreview);
    EXPECT_TRUE (e.text.endsWith (" | cut preview"));
    EXPECT_TRUE (e.tooltip.contains ("\nCut trim sliders (not yet Apply) shorten the estimated buffer length"));
    EXPECT_FALSE (e.tooltip.contains ("Start \"Batch\""));

    // Takes the single sample's cut away again, so the preview mark that follows can only come
    // from the batch values of the focused card.
    set[1].trimEndPreview = 0;
    ExportBatchTrimContext batch;
    batch.startBatch = true;
    batch.startCut = 100;
    in.focusedCardTrim = batch;
    e = computeExportSizeEstimate (set, in);
    EXPECT_TRUE (e.cutPreview);
    EXPECT_TRUE (e.tooltip.contains (" Start \"Batch\" uses the focused card's cut value"));
    EXPECT_FALSE (e.tooltip.contains (" End \"Batch\""));
}

TEST (ExportSizeEstimate, EditorBadgeFollowsTheControls)
{
    {
        // The inner scope destroys the editor before the settings files are closed at the end of
        // the test.
        MainComponent editor;
        editor.setSize (1400, 900);
        editor.samples = { looped (100000, 2, 44100.0, 20000, 60000) };
        editor.rebuildSampleCards();
        editor.headerCollapsed = false;
        editor.exportTargetBox.setSelectedId (6, juce::sendNotificationSync); // WAV: 48 kHz / 24 bit, tail kept
        // headerCollapsed is written directly after the size was set, so the layout has to be run
        // by hand before the badge's visibility is checked.
        editor.resized();

        const auto sizeText = [] (juce::int64 bytes) { return "1 Sample | ~" + juce::String ((double) bytes / 1048576.0, 1) + " MB"; };
        // 100000 frames at 44.1 kHz become 108843.5 at 48 kHz, counted as 108843. Stereo at 3
        // bytes plus the overhead makes 754690 bytes, or 0.7 MB. The badge shows one decimal, so
        // smaller differences don't appear in this comparison.
        EXPECT_EQ (editor.batchStatsLabel.getText(), sizeText (108843 * 2 * 3 + perWav + perSample + bundle));
        EXPECT_TRUE (editor.batchStatsLabel.isVisible());

        editor.exportMonoToggle.setToggleState (true, juce::sendNotificationSync);
        // Mono halves the audio but not the overhead: 326529 + 101632 = 428161 bytes, or 0.4 MB.
        EXPECT_EQ (editor.batchStatsLabel.getText(), sizeText (108843 * 1 * 3 + perWav + perSample + bundle));

        editor.tailModeBox.setSelectedId (1, juce::sendNotificationSync);
        editor.exportFormatBox.setSelectedId (1, juce::sendNotificationSync);
        // Cutting the tail and going to 44.1 kHz / 16 bit leaves 60032 frames with no resampling,
        // 221696 bytes in all, or 0.2 MB.
        EXPECT_EQ (editor.batchStatsLabel.getText(), sizeText (60032 * 1 * 2 + perWav + perSample + bundle));

        // A start cut on the card's batch toggle marks the estimate as a preview.
        editor.samples[0].trimStartPreview = 1000;
        editor.sampleCardAt (0)->startBatchAllButton.setToggleState (true, juce::dontSendNotification);
        // The trim was written straight into the sample and the toggle was set without a
        // notification, so nothing has refreshed the badge yet.
        editor.updateExportSizeEstimate();
        EXPECT_TRUE (editor.batchStatsLabel.getText().endsWith (" | cut preview"));
        EXPECT_TRUE (editor.batchStatsLabel.getTooltip().contains ("Start \"Batch\""));
    }
    appProperties().closeFiles();
}
