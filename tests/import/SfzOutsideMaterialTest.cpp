// SFZ files made by another program: polyphone converts a General MIDI
// SoundFont into SFZ instruments with WAV samples. Where a region's loop
// repeats its WAV's smpl loop, the SFZ route must arrive at the loop the plain
// route reads from that WAV, which libsndfile confirms, and a region whose
// loop mode is no_loop or one_shot has none; the root is the region's
// pitch_keycenter.
#include "formats/SfzFiles.h"
#include "formats/SfzReader.h"
#include "import/SfzImportRoute.h"
#include "model/AudioFileLoader.h"
#include "platform/AudioFormats.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdlib>
#include <map>
#include <tuple>

namespace
{
const juce::File soundFont ("/usr/share/sounds/sf2/TimGM6mb.sf2");

// The first loop libsndfile finds in a WAV (end exclusive, as it reports it).
std::optional<std::pair<juce::int64, juce::int64>> sndfileLoop (const juce::File& file)
{
    SF_INFO info {};
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return std::nullopt;
    SF_INSTRUMENT instrument {};
    std::optional<std::pair<juce::int64, juce::int64>> loop;
    if (sf_command (handle, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE && instrument.loop_count > 0)
        loop = std::make_pair ((juce::int64) instrument.loops[0].start, (juce::int64) instrument.loops[0].end);
    sf_close (handle);
    return loop;
}

// Every region of the file, going through each choice the route asks for.
void importEveryChoice (const juce::File& sfz, SfzPendingChoice pending, juce::AudioFormatManager& formats,
                        std::vector<SampleModel>& collected, juce::String& error)
{
    ImportFailures failures;
    const auto result = importSfzFiles ({ sfz }, pending, formats, collected, error, failures);
    if (result.outcome != SfzRouteResult::Outcome::needsChoice)
    {
        EXPECT_EQ (result.outcome, SfzRouteResult::Outcome::imported) << sfz.getFileName();
        return;
    }
    for (int row = 0; row < (int) result.request.options.size(); ++row)
        importEveryChoice (sfz, result.request.answer (row), formats, collected, error);
}

using LoopKey = std::tuple<juce::String, int, juce::int64, juce::int64>; // file, root, loop start, loop end
} // namespace

TEST (SfzOutsideMaterial, PolyphoneConversionLoopsMatchTheirWavs)
{
    ASSERT_TRUE (soundFont.existsAsFile()) << "timgm6mb-soundfont is not installed";
    const auto out = testing_support::makeTempFolder ("polyphone");

    ::setenv ("QT_QPA_PLATFORM", "offscreen", 1);
    juce::ChildProcess polyphone;
    ASSERT_TRUE (testing_support::startProgram (polyphone, juce::StringArray { "polyphone", "-3", "-i", soundFont.getFullPathName(), "-d",
                                                      out.getFullPathName() },
                                  0));
    ASSERT_TRUE (polyphone.waitForProcessToFinish (180000));
    ASSERT_EQ (polyphone.getExitCode(), 0u);

    juce::Array<juce::File> sfzFiles;
    for (const auto& entry : juce::RangedDirectoryIterator (out, true, "*.sfz"))
        sfzFiles.add (entry.getFile());
    ASSERT_EQ (sfzFiles.size(), 136);

    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);

    int regionCount = 0, repeatedLoops = 0;
    std::map<LoopKey, int> expected, found;
    std::map<juce::String, std::optional<std::pair<juce::int64, juce::int64>>> plainLoops;
    for (const auto& sfz : sfzFiles)
    {
        SCOPED_TRACE (sfz.getFileName());
        juce::String text, error;
        ASSERT_EQ (readRegularTextFile (sfz, maxSfzFileBytes, text), TextReadResult::ok);
        for (const auto& region : readSfzRegions (expandSfzIncludes (sfz, text, error)))
        {
            ++regionCount;
            const auto wav = resolveSfzPath (sfz.getParentDirectory(), normalizeSfzPath (region.sample));
            const auto path = wav.getFullPathName();
            if (plainLoops.count (path) == 0)
            {
                juce::String loadError;
                const auto plain = loadAudioFileWithLoop (wav, formats, &loadError);
                ASSERT_TRUE (plain.has_value()) << loadError;
                plainLoops[path] = plain->hasExistingLoop ? std::make_optional (std::make_pair (plain->loopStart, plain->loopEnd))
                                                          : std::nullopt;
                // libsndfile, an independent reader, sees the same loop.
                EXPECT_EQ (sndfileLoop (wav), plainLoops[path]) << path;
            }
            const auto& plainLoop = plainLoops[path];
            // A no_loop or one_shot region has no loop, whatever its points say.
            if ((region.loopMode.contains ("one_shot") || region.loopMode.contains ("no_loop")) && region.pitchKeycenter)
            {
                ++expected[{ path, *region.pitchKeycenter, 0, 0 }];
                continue;
            }
            if (! plainLoop || ! region.loopStart || ! region.loopEnd
                || *region.loopStart != plainLoop->first || *region.loopEnd != plainLoop->second - 1)
                continue;
            ++repeatedLoops;
            ASSERT_TRUE (region.pitchKeycenter.has_value());
            ++expected[{ path, *region.pitchKeycenter, plainLoop->first, plainLoop->second }];
        }

        std::vector<SampleModel> collected;
        importEveryChoice (sfz, {}, formats, collected, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        for (const auto& s : collected)
            ++found[{ s.audioFile.getFullPathName(), s.rootNote, s.loopStart, s.loopEnd }];
    }

    EXPECT_EQ (regionCount, 2063);
    EXPECT_EQ (repeatedLoops, 1618); // 393 more repeat their loop in no_loop regions
    for (const auto& [key, count] : expected)
        EXPECT_GE (found[key], count) << std::get<0> (key) << " root " << std::get<1> (key) << " loop "
                                      << std::get<2> (key) << ".." << std::get<3> (key);
}

namespace
{
// What polyphone's own layout says of each region: it writes every header
// alone on its line and opcodes as name=value, a sample path alone on its
// line. A region takes its own value, else its group's.
std::vector<std::map<juce::String, juce::String>> regionsAsWritten (const juce::String& text)
{
    std::vector<std::map<juce::String, juce::String>> regions;
    std::map<juce::String, juce::String> group;
    std::map<juce::String, juce::String>* target = &group;
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.upToFirstOccurrenceOf ("//", false, false).trim();
        if (line == "<group>")
        {
            group.clear();
            target = &group;
        }
        else if (line == "<region>")
        {
            regions.push_back (group);
            target = &regions.back();
        }
        else if (line.startsWith ("sample="))
            (*target)["sample"] = line.fromFirstOccurrenceOf ("=", false, false);
        else
            for (const auto& pair : juce::StringArray::fromTokens (line, " ", ""))
                if (pair.contains ("="))
                    (*target)[pair.upToFirstOccurrenceOf ("=", false, false)] = pair.fromFirstOccurrenceOf ("=", false, false);
    }
    return regions;
}

juce::String asWritten (std::optional<juce::int64> value)
{
    return value ? juce::String (*value) : juce::String();
}
} // namespace

// A General MIDI bank converted by polyphone writes one <group> per
// instrument zone set; every region must read the tune, root, loop mode and
// loop points its own group gives, never those of a group before it.
TEST (SfzOutsideMaterial, PolyphoneConversionsReadEachRegionWithItsGroupsValues)
{
    int banks = 0;
    for (const auto* bank : { "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2" })
    {
        if (! juce::File (bank).existsAsFile())
            continue;
        ++banks;
        SCOPED_TRACE (bank);
        const auto out = testing_support::makeTempFolder ("polyphone-groups");
        ::setenv ("QT_QPA_PLATFORM", "offscreen", 1);
        juce::ChildProcess polyphone;
        ASSERT_TRUE (testing_support::startProgram (polyphone, juce::StringArray { "polyphone", "-3", "-i", bank, "-d", out.getFullPathName() }, 0));
        ASSERT_TRUE (polyphone.waitForProcessToFinish (300000));
        ASSERT_EQ (polyphone.getExitCode(), 0u);

        int regionCount = 0, mismatches = 0, articulationQuestions = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (out, true, "*.sfz"))
        {
            const auto sfz = entry.getFile();
            juce::String text, error;
            ASSERT_EQ (readRegularTextFile (sfz, maxSfzFileBytes, text), TextReadResult::ok);
            const auto regions = readSfzRegions (expandSfzIncludes (sfz, text, error));
            const auto written = regionsAsWritten (text);
            ASSERT_EQ (regions.size(), written.size()) << sfz.getFileName();

            for (size_t i = 0; i < regions.size(); ++i)
            {
                ++regionCount;
                const auto& r = regions[i];
                auto expected = written[i];
                const auto toInt = [] (const juce::String& v) { return v.isEmpty() ? juce::String() : juce::String (v.getIntValue()); };
                const bool same = r.sample == expected["sample"]
                                  && asWritten (r.tune) == toInt (expected["tune"])
                                  && asWritten (r.pitchKeycenter) == toInt (expected["pitch_keycenter"])
                                  && r.loopMode == expected["loop_mode"]
                                  && asWritten (r.loopStart) == toInt (expected["loop_start"])
                                  && asWritten (r.loopEnd) == toInt (expected["loop_end"]);
                if (! same && ++mismatches <= 5)
                    ADD_FAILURE() << sfz.getFileName() << " region " << i << " (" << r.sample << "): tune "
                                  << asWritten (r.tune) << " root " << asWritten (r.pitchKeycenter) << " mode " << r.loopMode
                                  << ", its group says tune " << expected["tune"] << " root " << expected["pitch_keycenter"]
                                  << " mode " << expected["loop_mode"];
            }

            // General MIDI instruments hold one articulation: a stem inside a
            // sample's name ("Harmonica", "Harmon Mute") must not split one.
            if (buildSfzArticulationTable (regions).size() >= 2)
            {
                ++articulationQuestions;
                ADD_FAILURE() << sfz.getFileName() << " would ask for an articulation";
            }
        }
        EXPECT_GT (regionCount, 1000);
        EXPECT_EQ (mismatches, 0);
        EXPECT_EQ (articulationQuestions, 0);
    }
    if (banks == 0)
        GTEST_SKIP() << "neither fluid-soundfont-gm nor timgm6mb-soundfont is installed";
}
