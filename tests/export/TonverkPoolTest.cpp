// The pooled Tonverk WAV: item placement, records, the .elmulti trims, the
// refusals, and the WAV as libsndfile reads it.

#include "export/TonverkPool.h"
#include "export/writers/ElmultiWriter.h"

#include "SndfileProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using namespace TonverkPoolTexts;

// Every frame of channel c holds value + c / 100, so a frame shows which
// item and channel it came from.
TonverkPoolItem item (int frames, int channels = 1, float value = 0.25f, int rate = 48000, int bitDepth = 24)
{
    // A frame count of 0 skips both loops and gives an empty item, which the empty-item tests rely
    // on. The note of 60 set here is the base note later read back from the WAV.
    TonverkPoolItem i;
    i.audio.setSize (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            i.audio.setSample (c, f, value + static_cast<float> (c) / 100.0f);
    i.sampleRate = rate;
    i.bitDepth = bitDepth;
    i.midiNote = 60;
    i.velocity = 100;
    return i;
}

// A missing key reads as -1. No test expects -1, so an absent property fails the comparison
// instead of passing as 0.
int intOfInTonverkPool (const juce::var& region, const char* key)
{
    return static_cast<int> (region.getProperty (key, -1));
}

// Holds the target file and the records of one build. The tests read regions after build, so each
// build needs its own Pool to start with an empty list.
struct Pool
{
    juce::File file = testing_support::makeTempFolder ("tonverk-pool").getChildFile ("pool.wav");
    juce::Array<juce::var> regions;

    juce::String build (std::vector<TonverkPoolItem> items, bool mono = false, bool loopOnly = false)
    {
        // The sample name "Pad" is separate from the file name on disk, pool.wav. The records are
        // expected to carry "Pad.wav".
        return buildTonverkPool (items, "Pad", mono, loopOnly, file, regions);
    }
};

// A huge buffer that points at one float: refused pools never read it.
TonverkPoolItem hugeItem (int frames, int channels, int bitDepth)
{
    // The AudioBuffer neither copies nor owns this memory, so the float and the pointer array are
    // static to outlive the returned item. Just frame 0 is backed by real memory; reading frame 1
    // would already run past it.
    static float one = 0.0f;
    static float* pointers[2] = { &one, &one };
    TonverkPoolItem i;
    // Assigning from a temporary moves the pointers. A copy assignment would allocate and read the
    // full claimed length.
    i.audio = juce::AudioBuffer<float> (pointers, channels, frames);
    i.bitDepth = bitDepth;
    return i;
}
} // namespace

TEST (TonverkPool, ItemsSitAtTheirOffsetsWithGapsBetween)
{
    Pool pool;
    std::vector<TonverkPoolItem> items;
    items.push_back (item (1000, 1, 0.25f));
    items.push_back (item (2000, 1, 0.5f));
    // The loop points count from the item's own first frame. The pool has to shift them by the
    // item's offset.
    items.back().loopEnabled = true;
    items.back().loopStart = 100;
    items.back().loopEndExclusive = 900;
    items.back().crossfade = 0;
    items.back().rrIndex = 2;
    items.push_back (item (500, 1, -0.75f));
    ASSERT_EQ (pool.build (std::move (items)), juce::String());

    const auto probe = probeWithSndfile (pool.file);
    ASSERT_TRUE (probe.has_value());
    // 1000 + 4800 + 2000 + 4800 + 500 = 13100: a gap of 4800 frames lies between neighbours, with
    // none after the last item.
    EXPECT_EQ (probe->frames, 13100);
    EXPECT_EQ (probe->channels, 1);
    EXPECT_EQ (probe->sampleRate, 48000);
    EXPECT_EQ (probe->subtype, sndfileSubtypePcm24());
    EXPECT_EQ (probe->baseNote, 60);
    // The second item has a loop, yet the WAV itself must carry none. Loops are kept in the region
    // records.
    EXPECT_TRUE (probe->loops.empty());

    // The probe's integers are scaled to the full 32-bit range, so dividing by 2^31 gives -1 to 1.
    // One 24-bit step is about 1.2e-7, well inside the tolerance of 1e-6.
    auto at = [&] (int frame) { return probe->interleaved[static_cast<size_t> (frame)] / 2147483648.0; };
    // First and last frame of each item and each gap, so a shift by one frame shows up.
    const struct { int frame; double value; } samples[] = {
        { 0, 0.25 }, { 999, 0.25 }, { 1000, 0.0 }, { 5799, 0.0 }, { 5800, 0.5 }, { 7799, 0.5 },
        { 7800, 0.0 }, { 12599, 0.0 }, { 12600, -0.75 }, { 13099, -0.75 },
    };
    for (const auto& s : samples)
        EXPECT_NEAR (at (s.frame), s.value, 1.0e-6) << s.frame;

    ASSERT_EQ (pool.regions.size(), 3);
    // Only the last item is flagged to leave out its trim end. Its record still holds the real
    // value, 13100.
    const struct { int start, end; bool omitEnd; } trims[] = { { 0, 1000, false }, { 5800, 7800, false }, { 12600, 13100, true } };
    for (int i = 0; i < 3; ++i)
    {
        const auto& r = pool.regions[i];
        EXPECT_EQ (r.getProperty ("fileName", {}).toString(), "Pad.wav");
        EXPECT_EQ (intOfInTonverkPool (r, "trimStartExport"), trims[i].start);
        EXPECT_EQ (intOfInTonverkPool (r, "trimEndExclusiveExport"), trims[i].end);
        EXPECT_EQ (r.getDynamicObject()->hasProperty ("elmultiOmitTrimEnd"), trims[i].omitEnd);
    }
    // 5800 + 100 = 5900 and 5800 + 900 = 6700, still exclusive. The crossfade of 0 comes out as
    // 32.
    EXPECT_EQ (intOfInTonverkPool (pool.regions[1], "loopStart"), 5900);
    EXPECT_EQ (intOfInTonverkPool (pool.regions[1], "loopEndExclusive"), 6700);
    EXPECT_EQ (intOfInTonverkPool (pool.regions[1], "crossfadeSamples"), 32);
    EXPECT_EQ (intOfInTonverkPool (pool.regions[1], "rrIndex"), 2);
    // An item without a loop has no loop property at all, rather than one set to 0.
    EXPECT_FALSE (pool.regions[0].getDynamicObject()->hasProperty ("loopStart"));

    // The text stores the loop end inclusively, 6700 - 1 = 6699, while trim-end stays exclusive at
    // 7800. The last region goes from trim-start straight to the blank line.
    const auto text = writeElmultiText (pool.regions, "Pad", false, true);
    EXPECT_TRUE (text.contains ("sample = 'Pad.wav'\ntrim-start = 0\ntrim-end = 1000\n\n"));
    EXPECT_TRUE (text.contains ("trim-start = 5800\ntrim-end = 7800\nloop-mode = 'Forward'\nloop-start = 5900\nloop-end = 6699\n"));
    EXPECT_TRUE (text.contains ("trim-start = 12600\n\n"));
    EXPECT_FALSE (text.contains ("trim-end = 13100"));
}

TEST (TonverkPool, ChannelsFollowTheWidestItemOrTheMonoOption)
{
    for (const bool mono : { false, true })
    {
        Pool pool;
        std::vector<TonverkPoolItem> items;
        items.push_back (item (10, 1, 0.25f));
        items.push_back (item (10, 2, 0.5f));
        ASSERT_EQ (pool.build (std::move (items), mono), juce::String());

        const auto probe = probeWithSndfile (pool.file);
        ASSERT_TRUE (probe.has_value());
        EXPECT_EQ (probe->channels, mono ? 1 : 2);
        // 10 + 4800 + 10 frames, so frame 4810 is the first of the second item.
        EXPECT_EQ (probe->frames, 4820);
        auto at = [&] (int frame, int channel)
        {
            // Samples are interleaved: in stereo, frame 4810 of channel 1 is at index 4810 * 2 + 1
            // = 9621.
            return probe->interleaved[static_cast<size_t> (frame * probe->channels + channel)] / 2147483648.0;
        };
        if (mono)
        {
            EXPECT_NEAR (at (0, 0), 0.25, 1.0e-6);
            EXPECT_NEAR (at (4810, 0), 0.505, 1.0e-6); // (0.5 + 0.51) / 2
        }
        else
        {
            EXPECT_NEAR (at (0, 0), 0.25, 1.0e-6);
            EXPECT_NEAR (at (0, 1), 0.25, 1.0e-6); // the mono item in both channels
            EXPECT_NEAR (at (4810, 1), 0.51, 1.0e-6);
        }
    }
}

TEST (TonverkPool, SingleItemsAndEmptyItems)
{
    {
        Pool pool;
        std::vector<TonverkPoolItem> items;
        items.push_back (item (700));
        ASSERT_EQ (pool.build (std::move (items)), juce::String());
        EXPECT_EQ (probeWithSndfile (pool.file)->frames, 700);
        EXPECT_EQ (intOfInTonverkPool (pool.regions[0], "trimStartExport"), 0);
        EXPECT_TRUE (pool.regions[0].getDynamicObject()->hasProperty ("elmultiOmitTrimEnd"));
    }
    {
        Pool pool;
        std::vector<TonverkPoolItem> items;
        // Two empty items still leave the gap between them, so the pool has 4800 silent frames and
        // is accepted. A single empty item has no frames and is refused in the next test.
        items.push_back (item (0));
        items.push_back (item (0));
        ASSERT_EQ (pool.build (std::move (items)), juce::String());
        const auto probe = probeWithSndfile (pool.file);
        EXPECT_EQ (probe->frames, 4800);
        EXPECT_EQ (std::count (probe->interleaved.begin(), probe->interleaved.end(), 0), 4800);
    }
}

TEST (TonverkPool, RefusalsWriteNothing)
{
    // The first item uses the defaults, 48000 Hz and 24 bits, and the second differs in just one
    // property, so one rule is tested at a time.
    auto mixedRate = [] { std::vector<TonverkPoolItem> v; v.push_back (item (10)); v.push_back (item (10, 1, 0.1f, 44100)); return v; };
    auto mixedDepth = [] { std::vector<TonverkPoolItem> v; v.push_back (item (10)); v.push_back (item (10, 1, 0.1f, 48000, 16)); return v; };
    auto threeChannels = [] { std::vector<TonverkPoolItem> v; v.push_back (item (10)); v.push_back (item (10, 3)); return v; };
    auto empty = [] { std::vector<TonverkPoolItem> v; v.push_back (item (0)); return v; };
    // Stereo 24-bit: 715 827 882 frames already pass the 4 GiB of a RIFF file.
    auto beyondRiff = [] { std::vector<TonverkPoolItem> v; v.push_back (hugeItem (400000000, 2, 24)); v.push_back (hugeItem (400000000, 2, 24)); return v; };
    // Three items and two gaps make 2,400,009,600 frames. Summed in a 32-bit int this would wrap
    // to a negative number and slip under a plain upper limit.
    auto beyondInt = [] { std::vector<TonverkPoolItem> v; for (int i = 0; i < 3; ++i) v.push_back (hugeItem (800000000, 1, 16)); return v; };

    // The items come from functions because build takes the vector by value, and each case is then
    // created only when its turn comes.
    const struct { const char* what; std::function<std::vector<TonverkPoolItem>()> items; bool loopOnly; juce::String message; } cases[] = {
        { "no items", [] { return std::vector<TonverkPoolItem>(); }, false, noRegions },
        { "no items, loop-only", [] { return std::vector<TonverkPoolItem>(); }, true,
          "Export produced no pooled regions. Loop-only mode skips samples without a valid loop." },
        { "three channels", threeChannels, false, tooManyChannels },
        { "mixed rates", mixedRate, false, mixedFormats },
        { "mixed bit depths", mixedDepth, false, mixedFormats },
        { "one empty item", empty, false, invalidLength },
        { "beyond the RIFF size", beyondRiff, false, invalidLength },
        { "beyond 2^31 - 1 frames", beyondInt, false, invalidLength },
    };
    for (const auto& c : cases)
    {
        Pool pool;
        EXPECT_EQ (pool.build (c.items(), false, c.loopOnly), c.message) << c.what;
        EXPECT_FALSE (pool.file.exists()) << c.what;
        EXPECT_TRUE (pool.regions.isEmpty()) << c.what;
    }

    // All items are valid here, so the failure comes from the file. Folders cannot be created
    // under /proc, and no records may remain that point to an unwritten WAV.
    Pool unwritable;
    unwritable.file = juce::File ("/proc/brindlex-no-such-place/pool.wav");
    std::vector<TonverkPoolItem> items;
    items.push_back (item (10));
    EXPECT_EQ (unwritable.build (std::move (items)), couldNotWrite);
    EXPECT_TRUE (unwritable.regions.isEmpty());
}
