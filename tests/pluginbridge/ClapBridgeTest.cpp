/*
 * Takes CLAP plug-ins the whole way a host does, from scanning a bundle through JUCE's format
 * manager to rendered blocks, and compares the output with computed sines, fill values and
 * allocation counts. The fixture's helpers build on each other: a scan gives descriptions, a
 * description gives a bridge instance, and createEntry does both for one index. Faults that
 * concern creation or playing are switched on before the step they are meant to hit. Most tests
 * end by checking that the plug-in's log holds no broken rule. The last test leaves the bridge
 * aside and plays a VST3 plug-in straight through the ph library.
 */
#include "../pluginhost/PluginTestSupport.h"
#include "support/CountingAllocator.h"
#include "support/Sanitizers.h"

#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

using namespace plugintest;

namespace
{

constexpr double rate = 48000.0;

// The log is declared first, so it is built before the formats and destroyed after them. Instances
// are locals of the tests and are gone before any of these members.
class ClapBridge : public ::testing::Test
{
protected:
    ClapBridge()
    {
        formats.addDefaultFormats();
        // The format manager takes ownership of the raw pointer, so nothing here deletes the
        // format.
        formats.addFormat (new BrindlexClapPluginFormat());
        bundle = juce::String (installedClap());
    }

    juce::OwnedArray<juce::PluginDescription> scan (const juce::String& path)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        // The false asks for a fresh scan even when the list already holds this file's entries, as
        // on a second createEntry in one test.
        list.scanAndAddFile (path, false, found, *clapFormat());
        return found;
    }

    // Finds the format by the name it reports, the same text the descriptions carry in
    // pluginFormatName. It gives null when no such format is registered, and scan dereferences the
    // result, so the constructor has to register the format first.
    juce::AudioPluginFormat* clapFormat()
    {
        for (auto* format : formats.getFormats())
            if (format->getName() == "CLAP")
                return format;
        return nullptr;
    }

    // Goes through the format manager rather than the CLAP format itself, so the description's
    // format name decides who loads it. When creation fails the null pointer passes through
    // release and dynamic_cast as null, and error holds the reason.
    std::unique_ptr<BrindlexPhClapAudioPluginInstance> create (const juce::PluginDescription& description,
                                                               juce::String& error)
    {
        auto instance = formats.createPluginInstance (description, rate, 256, error);
        return std::unique_ptr<BrindlexPhClapAudioPluginInstance> (
            dynamic_cast<BrindlexPhClapAudioPluginInstance*> (instance.release()));
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. Callers therefore assert on the returned pointer themselves
    // before using it.
    std::unique_ptr<BrindlexPhClapAudioPluginInstance> createEntry (int index)
    {
        auto found = scan (bundle);
        EXPECT_GT (found.size(), index);
        juce::String error;
        auto instance = create (*found[index], error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Copies the samples into a vector so that a whole channel compares with one ==, which means
    // exact floats and no tolerance.
    static std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int c)
    {
        return { buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples() };
    }

    PluginLog log;
    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList list;
    juce::String bundle;
};

TEST_F (ClapBridge, ListsEveryPluginOfTheBundleWithStableDistinctIds)
{
    // A literal value pins the computation itself. The check further down calls uniqueIdFor on the
    // expected side as well and would still pass if the formula changed, while ids stored earlier
    // would no longer match.
    EXPECT_EQ (BrindlexClapPluginFormat::uniqueIdFor ("/p.clap", 0, "abc"), 2015099495);
    // Blanks and tabs around the path do not count towards the id.
    EXPECT_EQ (BrindlexClapPluginFormat::uniqueIdFor ("  /p.clap\t", 0, "abc"), 2015099495);

    const auto found = scan (bundle);
    ASSERT_EQ (found.size(), 4);
    EXPECT_EQ (list.getNumTypes(), 4);
    const char* names[] = { "Brindlex Test Synth", "Brindlex Test Effect", "Brindlex Test Drum",
                            "Brindlex Test Note Synth" };
    const char* ids[] = { "org.brindlex.test.synth", "org.brindlex.test.effect", "org.brindlex.test.drum",
                          "org.brindlex.test.notesynth" };
    // Collects the four ids; a clash between two entries would leave fewer than four in the set.
    std::set<int> uniqueIds;
    for (int i = 0; i < 4; ++i)
    {
        const auto& d = *found[i];
        EXPECT_EQ (d.name, names[i]);
        EXPECT_EQ (d.descriptiveName, names[i]);
        EXPECT_EQ (d.pluginFormatName, "CLAP");
        EXPECT_EQ (d.category, "CLAP");
        EXPECT_EQ (d.manufacturerName, "Brindlex Tests");
        EXPECT_EQ (d.fileOrIdentifier, bundle);
        EXPECT_EQ (d.uniqueId, BrindlexClapPluginFormat::uniqueIdFor (bundle, i, ids[i]));
        // The same channel counts are expected of all four entries, the effect at index 1
        // included, although it processes input.
        EXPECT_EQ (d.numInputChannels, 0);
        EXPECT_EQ (d.numOutputChannels, 2);
        EXPECT_EQ (d.isInstrument, i != 1);
        uniqueIds.insert (d.uniqueId);
    }
    // The note synth comes without a version, which must arrive as an empty string.
    EXPECT_EQ (found[3]->version, "");
    EXPECT_EQ (uniqueIds.size(), 4u);

    auto* format = clapFormat();
    // The extension matches in any case, so .CLAP passes here. Loading is stricter, as the failure
    // test below shows.
    EXPECT_TRUE (format->fileMightContainThisPluginType ("/x/Synth.CLAP"));
    EXPECT_FALSE (format->fileMightContainThisPluginType ("/x/Synth.vst3"));
    EXPECT_EQ (format->getNameOfPluginFromIdentifier (bundle), "BrindlexTest");
    EXPECT_TRUE (format->doesPluginStillExist (*found[0]));
    EXPECT_TRUE (log.rules().empty());
}

TEST_F (ClapBridge, EachEntryPlaysItsOwnPlugin)
{
    // The drum comes before the synth, so a bridge that ignored the index and loaded the first
    // entry would fail in the first round.
    for (int entry : { 2, 0 })
    {
        auto instance = createEntry (entry);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (rate, 256);
        // JUCE leaves a new buffer's samples undefined, so equality below also shows that the
        // output replaces what was there instead of adding to it.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8)100), 3);
        instance->processBlock (buffer, midi);
        // Each row is key, velocity and start frame: key 57 at velocity 100 from frame 3, just as
        // the MIDI event was placed.
        const auto expected = expectedSine ({ { 57, 100, 3 } }, 256, rate, 1.0, 0.0, entry == 2);
        EXPECT_EQ (channel (buffer, 0), expected) << entry;
        EXPECT_EQ (channel (buffer, 1), expected) << entry;
        // The bridge empties the MIDI buffer, so the notes are not passed on to whatever runs
        // after it.
        EXPECT_TRUE (midi.isEmpty());
        instance->releaseResources();
    }
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapBridge, EventsAreClampedAndChannelsBeyondStereoKept)
{
    auto instance = createEntry (0);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, 512);

    juce::AudioBuffer<float> four (4, 512);
    four.clear();
    four.applyGain (2, 0, 512, 0.0f);
    // Different values in channels 2 and 3 show both that they survive and that they are not
    // swapped.
    juce::FloatVectorOperations::fill (four.getWritePointer (2), 0.5f, 512);
    juce::FloatVectorOperations::fill (four.getWritePointer (3), -0.5f, 512);
    juce::MidiBuffer midi;
    // Frame 700 lies beyond the 512 frames of the block. The note is moved to the last frame, 511,
    // and not dropped, so the expected sine starts there.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)127), 700);
    instance->processBlock (four, midi);
    EXPECT_EQ (channel (four, 0), expectedSine ({ { 60, 127, 511 } }, 512, rate, 1.0, 0.0));
    EXPECT_EQ (channel (four, 2), std::vector<float> (512, 0.5f));
    EXPECT_EQ (channel (four, 3), std::vector<float> (512, -0.5f));

    auto mono = createEntry (3);
    ASSERT_NE (mono, nullptr);
    // A host may announce a block length of 0. The log line below shows the plug-in activated with
    // a maximum of 1 frame instead, and a block of one frame on one channel then plays without
    // breaking a rule.
    mono->prepareToPlay (rate, 0);
    EXPECT_TRUE (log.contains ("activate 48000 1 1"));
    juce::AudioBuffer<float> one (1, 1);
    juce::MidiBuffer none;
    mono->processBlock (one, none);
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapBridge, FailuresReachTheCallbackWithTheLibrarysText)
{
    juce::PluginDescription upper;
    // The format would accept this name by its extension, but the library compares the case too
    // and quotes the extension as written.
    upper.fileOrIdentifier = "/x/Synth.CLAP";
    upper.pluginFormatName = "CLAP";
    juce::String error;
    EXPECT_EQ (create (upper, error), nullptr);
    EXPECT_EQ (error, "Unbekanntes Plugin-Format: .CLAP");

    const auto found = scan (bundle);
    ASSERT_FALSE (found.isEmpty());
    // Set only after the scan: with this fault the factory reports 0 plug-ins, so a scan would
    // find nothing to create.
    const ScopedFault fault ("fail@count");
    EXPECT_EQ (create (*found[0], error), nullptr);
    // The text holds a non-ASCII letter, and a juce::String made from a plain char pointer expects
    // ASCII, hence fromUTF8.
    EXPECT_TRUE (error.contains (juce::String::fromUTF8 ("außerhalb"))) << error;
}

TEST_F (ClapBridge, AThrowingBlockIsSilencedAndTheNextPlays)
{
    const ScopedFault fault ("throw@first-process");
    auto instance = createEntry (0);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    // Filled with 0.9 so that an untouched buffer cannot pass for a silenced one.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.9f, 128);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);

    // The fault hits the first process call alone. The instance must recover without another
    // prepareToPlay.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    instance->processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 128), 0.1f);
}

TEST_F (ClapBridge, UnpreparedInstancesAreSilent)
{
    const ScopedFault fault ("fail@activate");
    auto instance = createEntry (0);
    ASSERT_NE (instance, nullptr);
    // prepareToPlay returns nothing, so a failed activation shows only in processBlock, which must
    // clear the buffer and still consume the MIDI.
    instance->prepareToPlay (rate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.9f, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    instance->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (ClapBridge, BlocksAllocateNothingOncePrepared)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    auto instance = createEntry (0);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, 256);
    constexpr int blocks = 64;
    // The MIDI is built ahead because adding events allocates. Every buffer holds three notes, 60,
    // 64 and 68, starting at frames 0, 10 and 20 and ending at 200, 201 and 202.
    std::vector<juce::MidiBuffer> midi (blocks);
    for (int b = 0; b < blocks; ++b)
        for (int n = 0; n < 3; ++n)
        {
            midi[(size_t)b].addEvent (juce::MidiMessage::noteOn (1, 60 + 4 * n, (juce::uint8)90), 10 * n);
            midi[(size_t)b].addEvent (juce::MidiMessage::noteOff (1, 60 + 4 * n), 200 + n);
        }
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer first;
    // The library alone, under the bridge, with a parameter change before
    // each block.
    auto* plugin = instance->getPlugin();
    ASSERT_NE (plugin, nullptr);
    Block block (2, 256);
    const std::vector<ph::MidiEvent> events{ noteOn (0, 60), noteOn (5, 64), { 100, 0x80, 60, 0 } };
    // Counted on the one thread that processes, as a device's audio thread:
    // every kind of allocation, malloc and aligned ones included.
    long bridge = -1, library = -1;
    std::thread audio ([&]
                       {
                           // One block runs uncounted, so that work done once at the start of
                           // processing is not held against the later blocks.
                           instance->processBlock (buffer, first);
                           bridge = allocationsOnThisThread ([&]
                                                             {
                                                                 for (auto& m : midi)
                                                                     instance->processBlock (buffer, m);
                                                             });
                           library = allocationsOnThisThread ([&]
                                                              {
                                                                  for (int b = 0; b < blocks; ++b)
                                                                  {
                                                                      // The value differs in every round, from 0.5 up to
                                                                      // 0.563, so each block has a real change to deliver.
                                                                      plugin->set_parameter (1, 0.5 + b / 1000.0);
                                                                      plugin->process (block.buffer, events);
                                                                  }
                                                              });
                       });
    // Joining first makes the counts written on the audio thread readable here without a race.
    audio.join();
    EXPECT_EQ (bridge, 0) << "through the bridge";
    EXPECT_EQ (library, 0) << "the library alone";
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

// Through the CLAP library to the test synth: a block four times the prepared
// length sounds as the notes say, and one of 1,500 events passes without the
// bridge or the library growing their lists or breaking a CLAP rule; the
// library takes as many events as the bridge gives it at most, and pending
// parameter changes with them, in one list it never grows.
TEST_F (ClapBridge, LongAndCrowdedBlocksAllocateNothing)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    auto instance = createEntry (0);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, 256);
    juce::AudioBuffer<float> block (2, 256), buffer (2, 1024);
    juce::MidiBuffer none;

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 10);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)90), 300);
    notes.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8)80), 700);
    // Lies past the 1,024 frames of the long block and is expected at its last frame, 1023.
    notes.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8)70), 1500);
    juce::MidiBuffer crowded;
    for (int i = 0; i < 1500; ++i)
        crowded.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i % 256);

    // The library alone, then: a piece as crowded as the bridge makes one,
    // after more parameter changes than the library prepared for.
    auto* plugin = instance->getPlugin();
    ASSERT_NE (plugin, nullptr);
    // Holds exactly as many events as the library prepares for, and the offsets rise from 0 to 255
    // without stepping back, since CLAP wants a block's events in time order.
    std::vector<ph::MidiEvent> full (ph::preparedEventsPerProcess);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = { (uint32_t) (i * 256 / full.size()), 0xb0, 1, (uint8_t) (i % 128) };
    Block piece (2, 256);

    long longBlock = -1, crowdedBlock = -1, fullPiece = -1;
    std::thread audio ([&]
                       {
                           instance->processBlock (block, none);
                           longBlock = allocationsOnThisThread ([&] { instance->processBlock (buffer, notes); });
                           crowdedBlock = allocationsOnThisThread ([&] { instance->processBlock (block, crowded); });
                           // The 300 changes are queued outside the count, so what is measured is
                           // delivering them together with the full event list.
                           for (int change = 0; change < 300; ++change)
                               plugin->set_parameter (1, change / 300.0);
                           fullPiece = allocationsOnThisThread ([&] { plugin->process (piece.buffer, full); });
                       });
    audio.join();
    EXPECT_EQ (longBlock, 0) << "the long block";
    EXPECT_EQ (crowdedBlock, 0) << "the crowded block";
    EXPECT_EQ (fullPiece, 0) << "300 parameter changes and a full piece";
    EXPECT_EQ (channel (buffer, 0),
               expectedSine ({ { 60, 100, 10 }, { 64, 90, 300 }, { 67, 80, 700 }, { 72, 70, 1023 } }, 1024, rate, 1.0, 0.0));
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapBridge, Vst3BlocksAllocateNothingOnceActive)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    std::string error;
    auto plugin = ph::vst3_load (installedVst3(), 0, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->activate (rate, 256));
    Block block (2, 256);
    const std::vector<ph::MidiEvent> events { noteOn (0, 60), noteOn (5, 64), { 100, 0x80, 60, 0 } };
    // Uses a parameter and notes once before the repeated blocks, so that first-use work has its
    // own call. The second function then changes both parameters in each of its 64 blocks.
    const auto first = [&]
    {
        plugin->set_parameter (1, 0.5);
        plugin->process (block.buffer, events);
    };
    EXPECT_EQ (allocationsOnAWatchedThread (first,
                                            [&]
                                            {
                                                for (int b = 0; b < 64; ++b)
                                                {
                                                    plugin->set_parameter (1, 0.5 + b / 1000.0);
                                                    plugin->set_parameter (2, b / 10.0);
                                                    plugin->process (block.buffer, events);
                                                }
                                            }),
               0);
}

} // namespace
