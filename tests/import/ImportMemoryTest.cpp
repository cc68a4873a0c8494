// Presets that name the same audio over and over, and audio larger than the
// memory left, run in a child process whose address space is limited: an
// import either fits in a bounded amount of memory (its samples sharing their
// source's audio) or is refused up front with a message, never ending in
// std::bad_alloc.
#include "formats/ExsSampleSearch.h"
#include "formats/ExsTestInstrument.h"
#include "formats/SoundFont2Reader.h"
#include "ImportTestSupport.h"
#include "import/ExsImportRoute.h"
#include "import/ImportMemoryCheck.h"
#include "import/PlainAudioImport.h"
#include "import/SfzImportRoute.h"
#include "import/SoundFont2ImportRoute.h"
#include "import/TonverkImportRoute.h"
#include "platform/AudioFormats.h"
#include "support/SoundFont2Builder.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>

namespace
{
constexpr juce::int64 megabyte = 1 << 20;

juce::int64 addressSpaceInUse()
{
    std::ifstream statm ("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    return (juce::int64) pages * (juce::int64) sysconf (_SC_PAGESIZE);
}

// Runs `body` in a child whose address space may grow by `headroom` bytes
// beyond what this process uses now. The child's exit code is the body's
// result; 90 when std::bad_alloc escaped it, 128 + n when signal n ended it.
int runWithMemoryLimit (juce::int64 headroom, const std::function<int()>& body)
{
    std::fflush (nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Few malloc arenas, so threads do not reserve address space of their own.
        mallopt (M_ARENA_MAX, 2);
        const auto limit = (rlim_t) (addressSpaceInUse() + headroom);
        const rlimit bound { limit, limit };
        setrlimit (RLIMIT_AS, &bound);
        int code = 91;
        try
        {
            code = body();
        }
        catch (const std::bad_alloc&)
        {
            code = 90;
        }
        _exit (code);
    }
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFSIGNALED (status) ? 128 + WTERMSIG (status) : WEXITSTATUS (status);
}

// How many distinct source buffers the samples read from (their first frame
// as a position in memory, views included): 1 when all share one file's audio.
size_t distinctMemory (const std::vector<SampleModel>& samples, juce::int64 sourceBytes)
{
    std::set<const char*> bases;
    for (const auto& s : samples)
    {
        const auto* p = reinterpret_cast<const char*> (s.audio.getReadPointer (0));
        bool known = false;
        for (const auto* b : bases)
            known = known || (p >= b && p < b + sourceBytes);
        if (! known)
            bases.insert (p);
    }
    return bases.size();
}

struct Folder
{
    Folder() : folder (testing_support::makeTempFolder ("import-memory")) {}

    juce::File wav (const juce::String& name, int frames, int channels)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (import_test::writeWav (file, import_test::sine (channels, frames, 109.0), 48000.0));
        return file;
    }

    juce::File text (const juce::String& name, const juce::String& content)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }

    juce::File folder;
};

constexpr juce::int64 childHeadroom = 512 * megabyte;
} // namespace

// Each case names one 4 s source file a few thousand times; copied per
// region, zone or slot it would take gigabytes.
TEST (ImportMemory, SlicesOfOneSourceShareItsAudioUnderAMemoryLimit)
{
    constexpr int frames = 4 * 48000;
    constexpr int uses = 2000;
    Folder f;
    const auto stereo = f.wav ("Pool.wav", frames, 2);

    juce::String sfz;
    for (int i = 0; i < uses; ++i)
        sfz << "<region> sample=Pool.wav key=" << (i % 128) << " offset=" << i * 7 << " end=" << frames - 1 - i << "\n";
    const auto sfzFile = f.text ("Pool.sfz", sfz);

    juce::String map;
    for (int i = 0; i < uses; ++i)
        map << "[[key-zones]]\npitch = " << (i % 128) << "\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
            << "[[key-zones.velocity-layers.sample-slots]]\nsample = 'Pool.wav'\n";
    const auto elmulti = f.text ("Pool.elmulti", map);

    exs_test::Instrument instrument;
    instrument.add (exs_test::Sample (0, "Pool.wav"));
    for (int i = 0; i < uses; ++i)
    {
        exs_test::Zone z;
        z.id = (juce::uint32) i;
        z.root = z.keyLow = z.keyHigh = i % 128;
        z.start = (juce::uint32) (i * 5);
        z.end = (juce::uint32) (frames - 1 - i);
        instrument.add (z);
    }
    const auto exsFile = f.folder.getChildFile ("Pool.exs");
    ASSERT_TRUE (instrument.write (exsFile));

    const juce::int64 sourceBytes = (juce::int64) frames * 2 * (juce::int64) sizeof (float);
    struct Case
    {
        const char* name;
        std::function<std::vector<SampleModel>()> import;
    };
    const std::vector<Case> cases {
        { "SFZ regions with offsets",
          [&]
          {
              juce::AudioFormatManager formats;
              registerBasicAudioFormats (formats);
              SfzPendingChoice pending;
              std::vector<SampleModel> collected;
              juce::String error;
              ImportFailures failures;
              importSfzFiles ({ sfzFile }, pending, formats, collected, error, failures, 2);
              return collected;
          } },
        { "whole-file map slots",
          [&]
          {
              juce::String error;
              auto prepared = prepareTonverkImport (elmulti, { elmulti, stereo }, error);
              return prepared ? std::move (prepared->samples) : std::vector<SampleModel>();
          } },
        { "EXS zones",
          [&]
          {
              clearExsFolderIndexCache();
              setExsContentFolderSource ([] (const juce::File&) { return juce::Array<juce::File>(); });
              ExsPendingChoice pending;
              std::vector<SampleModel> collected;
              juce::String error;
              importExsFiles ({ exsFile }, pending, collected, error);
              return collected;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto code = runWithMemoryLimit (childHeadroom, [&]
        {
            const auto samples = c.import();
            if (samples.size() != (size_t) uses)
                return 1;
            // Every sample reads the one decoded file.
            return distinctMemory (samples, sourceBytes) == 1 ? 0 : 2;
        });
        EXPECT_EQ (code, 0);
    }
}

// SoundFont banks whose few bytes claim far more: sample headers over one
// stretch of points, a smpl size beyond the file, zone ranges that restart.
TEST (ImportMemory, HostileSoundFontsStayBoundedOrAreRefused)
{
    constexpr int points = 441000; // 10 s
    constexpr int headers = 300;
    Folder f;

    auto bankWithHeaders = [&] (int count)
    {
        SoundFont2Builder b;
        std::vector<juce::int16> wave ((size_t) points);
        for (int i = 0; i < points; ++i)
            wave[(size_t) i] = (juce::int16) (8000.0 * std::sin (i * 0.05));
        b.samples.push_back (SoundFont2Builder::sample ("Pool", std::move (wave)));
        SoundFont2Builder::Header instrument { "Many", {} };
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
            {
                auto s = SoundFont2Builder::sample ("Pool" + juce::String (i), {});
                s.rawStart = (juce::uint32) i;
                s.rawEnd = (juce::uint32) points;
                b.samples.push_back (s);
            }
            instrument.zones.push_back ({ SoundFont2Builder::range (43, i % 128, i % 128),
                                          SoundFont2Builder::range (44, i / 128, 127), SoundFont2Builder::gen (53, i) });
        }
        b.instruments.push_back (instrument);
        b.presets.push_back (SoundFont2Builder::header ("Preset", { { SoundFont2Builder::gen (41, 0) } }));
        return b;
    };

    const auto overlapping = bankWithHeaders (headers).writeTo (f.folder.getChildFile ("Overlapping.sf2"));

    // A smpl chunk that claims 2 GB, and a header reaching far into that claim.
    auto claim = bankWithHeaders (1);
    claim.samples[0].points.resize (10);
    claim.samples[0].rawEnd = 190000000u;
    auto claimData = claim.build();
    auto* bytes = static_cast<char*> (claimData.getData());
    for (size_t i = 0; i + 8 < claimData.getSize(); ++i)
        if (std::memcmp (bytes + i, "smpl", 4) == 0)
        {
            const juce::uint8 huge[4] { 0xf0, 0xff, 0xff, 0x7f };
            std::memcpy (bytes + i + 4, huge, 4);
            break;
        }
    const auto claiming = f.folder.getChildFile ("Claim.sf2");
    ASSERT_TRUE (claiming.replaceWithData (claimData.getData(), claimData.getSize()));
    ASSERT_LT (claiming.getSize(), 2000);

    // Instruments whose bag ranges restart at 0: each would get every zone.
    SoundFont2Builder restart;
    restart.samples.push_back (SoundFont2Builder::sample ("S", std::vector<juce::int16> (100, 1000)));
    constexpr int instruments = 4000, zones = 4000;
    for (int i = 0; i < instruments; ++i)
    {
        SoundFont2Builder::Header h { "I" + juce::String (i), {} };
        if (i == 0)
            for (int z = 0; z < zones; ++z)
                h.zones.push_back ({ SoundFont2Builder::range (43, z % 128, z % 128), SoundFont2Builder::gen (53, 0) });
        restart.instruments.push_back (h);
    }
    restart.presets.push_back (SoundFont2Builder::header ("P", { { SoundFont2Builder::gen (41, 1) } }));
    auto restartData = restart.build();
    {
        // Every odd instrument header (and the terminal one) starts at the last bag, every even one at 0.
        auto* b = static_cast<juce::uint8*> (restartData.getData());
        size_t at = 0;
        for (size_t i = 0; i + 8 < restartData.getSize(); ++i)
            if (std::memcmp (b + i, "inst", 4) == 0)
            {
                at = i + 8;
                break;
            }
        ASSERT_GT (at, 0u);
        for (int i = 0; i <= instruments; ++i)
        {
            const auto first = (juce::uint16) (i % 2 == 1 || i == instruments ? zones : 0);
            b[at + (size_t) i * 22 + 20] = (juce::uint8) (first & 0xff);
            b[at + (size_t) i * 22 + 21] = (juce::uint8) (first >> 8);
        }
    }
    const auto restarting = f.folder.getChildFile ("Restart.sf2");
    ASSERT_TRUE (restarting.replaceWithData (restartData.getData(), restartData.getSize()));

    struct Case
    {
        const char* name;
        juce::File file;
        int samples;
        const char* error;
    };
    for (const auto& c : { Case { "300 headers over one smpl", overlapping, headers, "" },
                           Case { "smpl claiming 2 GB", claiming, 0, "Sample data lies outside the smpl chunk: Pool" },
                           Case { "bag ranges restarting at 0", restarting, 0, "SF2 zone indices are out of order (damaged file)" } })
    {
        SCOPED_TRACE (c.name);
        const auto code = runWithMemoryLimit (256 * megabyte, [&]
        {
            Sf2PendingChoice pending;
            std::vector<SampleModel> collected;
            juce::String error;
            importSoundFont2Files ({ c.file }, pending, collected, error);
            if ((int) collected.size() != c.samples)
                return 1;
            if (error != juce::String (c.error))
                return 2;
            const auto bytes = (juce::int64) points * (juce::int64) sizeof (float);
            return distinctMemory (collected, bytes) <= 1 ? 0 : 3;
        });
        EXPECT_EQ (code, 0);
    }
}

// Audio that cannot fit (ten minutes of FLAC near silence: small on disk,
// large decoded) is refused before decoding, with the message, and what was
// collected before stays.
TEST (ImportMemory, AudioLargerThanTheMemoryLeftIsRefusedUpFront)
{
    Folder f;
    const auto flac = f.folder.getChildFile ("Long.flac");
    {
        constexpr int rate = 48000, seconds = 10 * 60, block = 1 << 16;
        std::unique_ptr<juce::OutputStream> stream (flac.createOutputStream());
        ASSERT_NE (stream, nullptr);
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> quiet (1, block);
        quiet.clear();
        quiet.setSample (0, 0, 0.25f);
        for (juce::int64 written = 0; written < (juce::int64) rate * seconds; written += block)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (quiet, 0, block));
    }
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    const auto needed = decodedAudioBytes (flac, formats, true);
    ASSERT_GT (needed, 200 * megabyte); // mono, taken as two channels
    const auto sfz = f.text ("Long.sfz", "<region> sample=Long.flac\n");

    struct Case
    {
        const char* name;
        std::function<bool (std::vector<SampleModel>&, juce::String&)> import; // false: an unexpected result
    };
    const std::vector<Case> cases {
        { "plain audio",
          [&] (std::vector<SampleModel>& collected, juce::String& error)
          {
              ImportFailures failures;
              importPlainAudioFiles ({ flac }, false, formats, collected, error, failures, {}, 2);
              return failures.count == 1;
          } },
        { "SFZ region",
          [&] (std::vector<SampleModel>& collected, juce::String& error)
          {
              SfzPendingChoice pending;
              ImportFailures failures;
              importSfzFiles ({ sfz }, pending, formats, collected, error, failures, 2);
              return failures.count == 1;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto code = runWithMemoryLimit (256 * megabyte, [&]
        {
            std::vector<SampleModel> collected;
            collected.push_back (import_test::makeSample (import_test::sine (2, 1000, 100.0), 48000.0, "/kept.wav"));
            juce::String error;
            if (! c.import (collected, error))
                return 1;
            if (collected.size() != 1 || collected[0].fileName != "kept.wav")
                return 2;
            return error.startsWith ("Not enough memory to import Long.") && error.contains (" MB are free.") ? 0 : 3;
        });
        EXPECT_EQ (code, 0);
    }

    // The message names both sides of what the check compares.
    EXPECT_EQ (importMemoryRefusal (600 * megabyte, "Big.sfz", 100 * megabyte),
               "Not enough memory to import Big.sfz: it needs about 782 MB (600 MB of audio and room to work on it), but "
               "only 100 MB are free.");
    // Audio that alone would fit, but not with the room the import needs.
    EXPECT_EQ (importMemoryRefusal (2423 * megabyte, "Long.wav", 2433 * megabyte),
               "Not enough memory to import Long.wav: it needs about 3061 MB (2423 MB of audio and room to work on it), but "
               "only 2433 MB are free.");
    EXPECT_EQ (importMemoryRefusal (10 * megabyte, "Small.sfz", 100 * megabyte), "");
    EXPECT_GT (importMemoryAvailableBytes(), 0);
}
