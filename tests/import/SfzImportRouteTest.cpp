// The SFZ route: choices asked and narrowed, chosen regions loaded with their
// root, velocity, round robin, loop, slice, tuning and slug, failures reported.
#include "import/SfzImportRoute.h"
#include "model/AudioFileLoader.h"
#include "platform/AudioFormats.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

using namespace import_test;

namespace
{
// The runs of one test share the pending choice, the samples and the error state. Tests that drop
// a file again rely on this, and the others clear what they check.
class SfzRoute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBasicAudioFormats (formats);
        folder = testing_support::makeTempFolder ("sfz-route");
    }

    juce::File wav (const juce::String& relative, int frames = 10000, std::optional<WavLoop> loop = std::nullopt,
                    int root = -1)
    {
        auto file = folder.getChildFile (relative);
        // The relative path may name subfolders, which have to exist before the file is written.
        file.getParentDirectory().createDirectory();
        // A ramp, so every frame tells where it came from.
        juce::AudioBuffer<float> audio (1, frames);
        // The values climb from -0.45 to just under 0.45 and pass zero at the middle frame. The
        // peak is the first frame's 0.45.
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, 0.9f * (float) i / (float) frames - 0.45f);
        EXPECT_TRUE (writeWav (file, audio, 48000.0, loop, root));
        return file;
    }

    // A name used before is overwritten, which lets a test run many texts under one file name.
    juce::File sfz (const juce::String& name, const juce::String& text)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    SfzRouteResult run (const juce::Array<juce::File>& files)
    {
        return importSfzFiles (files, pending, formats, collected, errorText, failures, 2);
    }

    juce::AudioFormatManager formats;
    juce::File folder;
    // Passed in and changed by the import. A choice is cleared once it has been used, has turned
    // out stale or belongs to a file that was not dropped.
    SfzPendingChoice pending;
    std::vector<SampleModel> collected;
    juce::String errorText;
    ImportFailures failures;
};
} // namespace

TEST_F (SfzRoute, RegionFieldsReachTheSamples)
{
    // The file's own loop 10..500 and root 50 differ from what the regions ask for, so it shows
    // which source won.
    wav ("Samples/Piano C3.wav", 10000, WavLoop { 10, 500 }, 50);
    wav ("Samples/Piano_v1_rr2.wav");
    // Sample names contain spaces, so a sample value has to run up to the next opcode and not to
    // the next blank. The default path uses a backslash and must still find the Samples folder.
    // The velocity range of the group holds for the regions below unless they set their own.
    const auto file = sfz ("Piano.sfz",
                           "<control> default_path=Samples\\\n<group> lovel=1 hivel=40\n"
                           "<region> sample=Piano C3.wav pitch_keycenter=c4 loop_start=100 loop_end=999 transpose=-2 tune=15\n"
                           "<region> sample=Piano C3.wav key=70 loop_start=100 loop_end=50000\n"
                           "<region> sample=Piano C3.wav lokey=61 hikey=61 loop_mode=one_shot loop_start=1 loop_end=99\n"
                           "<region> sample=Piano C3.wav lokey=60 hikey=62 hivel=1 seq_length=4 seq_position=3\n"
                           "<region> sample=Piano_v1_rr2.wav lokey=60 hikey=62 seq_length=1 seq_position=3\n");

    const auto result = run ({ file });
    ASSERT_EQ (result.outcome, SfzRouteResult::Outcome::imported);
    EXPECT_TRUE (errorText.isEmpty()) << errorText;
    ASSERT_EQ (collected.size(), 5u);
    EXPECT_EQ (result.loadedCount, 5);

    const auto& a = collected[0];
    EXPECT_EQ (a.rootNote, 60); // c4 is middle C in SFZ
    // loop_end names the last frame played.
    EXPECT_EQ (a.loopStart, 100);
    EXPECT_EQ (a.loopEnd, 1000);
    EXPECT_TRUE (a.hasExistingLoop && a.preserveExistingLoop);
    // The velocity is the middle of the region's range, rounded down: (1 + 40) / 2 = 20.
    EXPECT_EQ (a.autosampleVelocity, 20);
    EXPECT_EQ (a.importSfzTransposeSemitones, -2);
    EXPECT_EQ (a.importSfzTuneCents, 15);
    // The region has loop points but neither a label nor a loop_mode, and loop points alone do not
    // make the slug "looped".
    EXPECT_EQ (a.importSfzArticulationSlug, "sustain");

    EXPECT_EQ (collected[1].rootNote, 70);
    EXPECT_EQ (collected[1].loopEnd, 10000); // limited to the length

    // One-shot: no loop at all; the slug says so.
    EXPECT_EQ (collected[2].rootNote, 61);
    EXPECT_FALSE (collected[2].hasExistingLoop);
    EXPECT_EQ (collected[2].importSfzArticulationSlug, "oneshot");

    // A key range: the name's C3 (C3 = 60 in file names) replaces the file's root 50.
    EXPECT_EQ (collected[3].rootNote, 60);
    // The region's hivel=1 replaces the group's 40, so the middle is (1 + 1) / 2 = 1.
    EXPECT_EQ (collected[3].autosampleVelocity, 1);
    // With a seq_length above 1, seq_position becomes the round robin index.
    EXPECT_EQ (collected[3].importRoundRobinIndex, 3);

    // A layer token before the rr token keeps the name's velocity; seq_length 1 keeps the rr.
    EXPECT_EQ (collected[4].importRoundRobinIndex, 2);
    // The group's range would give 20, but the v1 in the file name takes precedence.
    EXPECT_NE (collected[4].autosampleVelocity, 20);
    EXPECT_EQ (collected[4].importSfzArticulationSlug, "");

    // One decode per file: the regions share the audio, yet are separate samples.
    EXPECT_TRUE (collected[0].audio.sharesBufferWith (collected[3].audio));
    // Shared audio must not mean a shared identity, because later steps such as the re-rooting of
    // one import pick samples by jobIdentity.
    EXPECT_NE (collected[0].jobIdentity, collected[3].jobIdentity);
    // The ramp's peak of 0.45 is raised to -3 dB, about 0.708.
    EXPECT_NEAR (collected[0].audio.getMagnitude (0, 0, (int) collected[0].length), 0.70794576f, 1e-4f);
}

TEST_F (SfzRoute, TheRegionsLoopModeWinsOverLoopPoints)
{
    // The file carries the loop 10..500 (500 the last frame played).
    wav ("Looped.wav", 10000, WavLoop { 10, 500 });
    struct Case
    {
        const char* opcodes;
        bool looped;
        // The expected end is one past the last frame played, so loop_end=999 becomes 1000 and the
        // file's 500 becomes 501.
        juce::int64 start, end;
    };
    // no_loop and one_shot drop the region's loop points as well as the file's loop. A looping
    // mode without points of its own, as with loop_sustain, falls back to the file's loop.
    const Case cases[] = {
        { "loop_mode=no_loop", false, 0, 0 },
        { "loop_mode=no_loop loop_start=100 loop_end=999", false, 0, 0 },
        { "loop_mode=one_shot", false, 0, 0 },
        { "loop_mode=one_shot loop_start=100 loop_end=999", false, 0, 0 },
        { "loop_mode=loop_continuous loop_start=100 loop_end=999", true, 100, 1000 },
        { "loop_mode=loop_sustain", true, 10, 501 },
        { "", true, 10, 501 },
    };
    juce::String text;
    // All cases go into one SFZ as consecutive regions, and the samples come back in region order,
    // so index i is case i.
    for (const auto& c : cases)
        text << "<region> sample=Looped.wav " << c.opcodes << "\n";
    run ({ sfz ("Modes.sfz", text) });
    // ASSERT, because the loop below indexes collected by case number.
    ASSERT_EQ (collected.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& s = collected[i];
        EXPECT_EQ (s.hasExistingLoop, cases[i].looped) << cases[i].opcodes;
        if (! cases[i].looped)
        {
            EXPECT_FALSE (s.preserveExistingLoop) << cases[i].opcodes;
        }
        EXPECT_EQ (s.loopStart, cases[i].start) << cases[i].opcodes;
        EXPECT_EQ (s.loopEnd, cases[i].end) << cases[i].opcodes;
    }
}

TEST_F (SfzRoute, OffsetAndEndImportTheirSlice)
{
    const auto source = wav ("Long.wav", 20000, WavLoop { 3000, 3999 });
    // Both offset and end are frames of the file, and end is included. The regions hold
    // 2000..4999, which is 3000 frames, 10000..10999, which is 1000, and 19000..19999, which is
    // again 1000 because the file stops at 20000 frames. The last one starts beyond the file and
    // is reported as a failure.
    const auto file = sfz ("Slices.sfz", "<region> sample=Long.wav offset=2000 end=4999\n"
                                         "<region> sample=Long.wav offset=10000 end=10999 loop_start=10100 loop_end=10899\n"
                                         "<region> sample=Long.wav offset=19000 end=90000\n"
                                         "<region> sample=Long.wav offset=30000\n");
    run ({ file });
    ASSERT_EQ (collected.size(), 3u);
    EXPECT_EQ (failures.count, 1);
    EXPECT_TRUE (errorText.startsWith ("SFZ region holds no audio after offset/end: Long.wav")) << errorText;

    juce::String error;
    // The whole file is loaded as the reference for the frames of the first slice.
    auto whole = loadAudioFileWithLoop (source, formats, &error);
    ASSERT_TRUE (whole.has_value()) << error;

    const auto& first = collected[0];
    ASSERT_EQ (first.length, 3000); // end is inclusive
    // The file's own loop moves with the slice.
    EXPECT_EQ (first.loopStart, 1000);
    EXPECT_EQ (first.loopEnd, 2000);
    // Slice and whole file may be levelled by different gains, so one pair of matching frames
    // gives the factor and the others are checked against it. Slice frame 2999 is file frame 4999.
    // The ramp is near -0.225 there before levelling, so the division does not hit zero, which
    // lies at frame 10000.
    const float scale = first.audio.getSample (0, 2999) / whole->audio.getSample (0, 4999);
    for (const int i : { 0, 1234, 2999 })
        EXPECT_NEAR (first.audio.getSample (0, i), scale * whole->audio.getSample (0, 2000 + i), 1e-6f) << i;

    // Region loop points count from the file's start.
    EXPECT_EQ (collected[1].length, 1000);
    // 10100 - 10000 = 100 for the start, and 10899 + 1 - 10000 = 900 for the end.
    EXPECT_EQ (collected[1].loopStart, 100);
    EXPECT_EQ (collected[1].loopEnd, 900);

    // An end past the file ends at the file; the file loop lies outside the slice.
    EXPECT_EQ (collected[2].length, 1000);
    EXPECT_FALSE (collected[2].hasExistingLoop);
}

TEST_F (SfzRoute, ChoicesNarrowArticulationVariantAndLayer)
{
    for (const auto* name : { "leg_a.wav", "leg_b.wav", "leg_c.wav", "stc_a.wav", "stc_b.wav" })
        wav (name, 2000);
    // Legato holds three regions: a looped and a one-shot one under switch 36 and a one-shot one
    // under switch 37. It takes three questions to get down to a single region, while Staccato has
    // nothing left to ask.
    const auto file = sfz ("Strings.sfz",
                           "<group> sw_label=Legato sw_last=36\n"
                           "<region> sample=leg_a.wav loop_mode=loop_continuous loop_start=10 loop_end=1000\n"
                           "<region> sample=leg_b.wav loop_mode=one_shot\n"
                           "<group> sw_label=Legato sw_last=37\n"
                           "<region> sample=leg_c.wav loop_mode=one_shot\n"
                           "<group> sw_label=Staccato\n<region> sample=stc_a.wav\n<region> sample=stc_b.wav\n");

    // A run that needs a choice loads nothing and returns a request. The caller stores the answer
    // in pending and runs the same file again, until no question is left.
    auto result = run ({ file });
    ASSERT_EQ (result.outcome, SfzRouteResult::Outcome::needsChoice);
    EXPECT_TRUE (collected.empty());
    EXPECT_EQ (result.request.stage, SfzChoiceStage::articulation);
    EXPECT_EQ (result.request.title(), "Multiple articulations detected");
    ASSERT_EQ (result.request.options.size(), 2u);
    // An option is the slug of the label with the number of its regions; both switch groups count
    // towards legato.
    EXPECT_EQ (result.request.options[0], std::make_pair (juce::String ("legato"), 3));

    pending = result.request.answer (0);
    result = run ({ file });
    ASSERT_EQ (result.outcome, SfzRouteResult::Outcome::needsChoice);
    EXPECT_EQ (result.request.stage, SfzChoiceStage::variant);
    ASSERT_EQ (result.request.options.size(), 2u);
    // leg_b and leg_c are one-shots, leg_a is the looped one.
    EXPECT_EQ (result.request.options[0], std::make_pair (juce::String ("Short (one-shot)"), 2));
    EXPECT_EQ (result.request.options[1], std::make_pair (juce::String ("Looped"), 1));

    pending = result.request.answer (0);
    // An answer keeps the earlier picks. Without the articulation the next run would ask the first
    // question again.
    EXPECT_EQ (pending.articulation, "legato");
    result = run ({ file });
    ASSERT_EQ (result.outcome, SfzRouteResult::Outcome::needsChoice);
    EXPECT_EQ (result.request.stage, SfzChoiceStage::subArticulation);
    ASSERT_EQ (result.request.options.size(), 2u);
    // The two remaining one-shots share a label, so the sw_last of their group tells them apart:
    // last_36 is leg_b and last_37 is leg_c.
    EXPECT_EQ (result.request.options[0].first, "last_36");

    pending = result.request.answer (1);
    result = run ({ file });
    ASSERT_EQ (result.outcome, SfzRouteResult::Outcome::imported);
    ASSERT_EQ (collected.size(), 1u);
    EXPECT_EQ (collected[0].fileName, "leg_c.wav");
    // The slug names the last distinction made and not the label, as "legato" would be the same
    // for both switches.
    EXPECT_EQ (collected[0].importSfzArticulationSlug, "last_37");
    EXPECT_TRUE (pending.isEmpty()); // used up

    // The other articulation later, by dropping the file again.
    collected.clear();
    // The first field ties the choice to one file by its full path, the second is the articulation
    // slug. Both Staccato regions fit it, so they load in one run.
    pending = { file.getFullPathName(), "staccato", {}, {} };
    EXPECT_EQ (run ({ file }).outcome, SfzRouteResult::Outcome::imported);
    ASSERT_EQ (collected.size(), 2u);
    EXPECT_EQ (collected[1].fileName, "stc_b.wav");
}

TEST_F (SfzRoute, SeveralFilesAreRefusedStaleChoicesStartOver)
{
    wav ("a.wav", 1000);
    wav ("plain.wav", 1000);
    const auto mixed = sfz ("Mixed.sfz", "<region> sample=a.wav sw_label=Legato\n<region> sample=a.wav sw_label=Pizz\n");
    const auto simple = sfz ("Simple.sfz", "<region> sample=plain.wav\n");

    // The simple file comes first so that something may already be loaded when the second file
    // turns out to need a choice.
    auto result = run ({ simple, mixed });
    EXPECT_EQ (result.outcome, SfzRouteResult::Outcome::refused);
    EXPECT_EQ (result.statusText,
               "Multiple articulations detected in SFZ. Please import one SFZ at a time to choose an articulation.");
    EXPECT_TRUE (collected.empty()); // the simple file read first is dropped too

    // The file offers Legato and Pizz but no tremolo. The stale choice is cleared, or the next
    // drop of this file would fail in the same way.
    pending = { mixed.getFullPathName(), "tremolo", {}, {} };
    result = run ({ mixed });
    EXPECT_EQ (result.outcome, SfzRouteResult::Outcome::staleChoice);
    EXPECT_TRUE (pending.isEmpty());

    // A choice for a file that is not dropped is forgotten.
    pending = { folder.getChildFile ("Gone.sfz").getFullPathName(), "legato", {}, {} };
    EXPECT_EQ (run ({ simple }).outcome, SfzRouteResult::Outcome::imported);
    EXPECT_TRUE (pending.isEmpty());
    EXPECT_EQ (collected.size(), 1u);
}

TEST_F (SfzRoute, FailuresAreReportedAndTheRestGoesOn)
{
    wav ("Lib/Samples/Good A3.wav", 1000);
    const auto fifo = folder.getChildFile ("Lib/pipe.wav");
    // Nothing ever opens the writing end, so a plain open for reading would block. This pipe
    // serves as a region's sample below and as the SFZ file itself at the end.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    folder.getChildFile ("Lib/broken.wav").replaceWithText ("not audio");

    struct Case
    {
        juce::String text;
        // Compared as the beginning of the error text, since some messages go on with a path.
        juce::String error;
        size_t loaded;
    };
    // The path lib/samples/good a3.wav differs in case from the file on disk and must still be
    // found. Where several regions fail, the text is that of the last failure, and a good region
    // after them still loads. The path that climbs out to /dev/zero reaches a device whose data
    // never ends, so it has to be refused before it is read.
    const Case cases[] = {
        { "", "SFZ file is empty: Case.sfz", 0 },
        { "#include \"none.sfz\"", "SFZ #include not found: none.sfz (from Case.sfz)", 0 },
        { "<group> lokey=1", "No <region> entries found in Case.sfz", 0 },
        { "<region> sample=lib/samples/good a3.wav\n<region> sample=Lib/missing.wav",
          "SFZ sample not found: Lib/missing.wav (from Case.sfz)", 1 },
        { "<region> sample=Lib/pipe.wav\n<region> sample=~/../../../../../../../dev/zero\n<region> sample=Lib\\Samples\\Good A3.wav",
          "SFZ sample is not a regular file: ~/../../../../../../../dev/zero (from Case.sfz)", 1 },
        { "<region> sample=Lib/broken.wav", "Unsupported or unreadable file: ", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Samples and error text belong to the fixture, so they are reset before each case.
        collected.clear();
        errorText = {};
        const auto started = std::chrono::steady_clock::now();
        const auto result = run ({ sfz ("Case.sfz", c.text) });
        // A generous bound: refusing a pipe or a device takes no noticeable time, whereas reading
        // from it would.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (10));
        // The outcome says that no choice was open, not that anything was loaded. Failures are
        // told by errorText and the number of samples.
        EXPECT_EQ (result.outcome, SfzRouteResult::Outcome::imported);
        EXPECT_TRUE (errorText.startsWith (c.error)) << errorText;
        EXPECT_EQ (collected.size(), c.loaded);
    }

    errorText = {};
    EXPECT_EQ (run ({ folder.getChildFile ("Absent.sfz") }).outcome, SfzRouteResult::Outcome::imported);
    EXPECT_EQ (errorText, "SFZ file not found: " + folder.getChildFile ("Absent.sfz").getFullPathName());
    // The extension does not matter here; a pipe given as the SFZ itself is refused before its
    // text is read.
    EXPECT_EQ (run ({ fifo }).outcome, SfzRouteResult::Outcome::imported);
    EXPECT_TRUE (errorText.startsWith ("SFZ file is not a regular file: ")) << errorText;
}

TEST (SfzSlug, LabelsBecomeFileNameSafe)
{
    struct Case
    {
        const char* label;
        const char* loopMode;
        const char* sample;
        const char* slug;
    };
    // Just the part of a label after the closing bracket is used, in lower case and with
    // underscores for blanks. The slug is cut at 40 characters, which is why the long one ends in
    // the middle of "And" with "on_a".
    const Case cases[] = {
        { "Horn (long) Soft Attack", "", "x.wav", "soft_attack" },
        { "", "loop_continuous", "x.wav", "looped" },
        { "", "", "Piano rr3.wav", "" },
        { "", "", "Piano.wav", "sustain" },
        { "X (a) |", "", "x.wav", "" }, // only "_" left
        { "X (a) Very Long Keyswitch Label That Goes On And On: Forever", "", "x.wav",
          "very_long_keyswitch_label_that_goes_on_a" },
    };
    for (const auto& c : cases)
    {
        // The slug is built from these three fields here; the rest of the region keeps its
        // defaults.
        SfzRegion r;
        r.label = c.label;
        r.loopMode = c.loopMode;
        r.sample = c.sample;
        EXPECT_EQ (sfzArticulationSlug (r), c.slug) << c.label;
    }
}
