// An import chosen as One Shot switches the whole set; Loop brings every
// earlier loop back exactly, and an export made in between carries no loop
// while the next one, after Loop, carries them all (read with libsndfile).
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/ExportTestNotes.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "export/SndfileProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using editor_test::openImportDialog;
using editor_test::pumpUntil;

juce::File writeSampleFile (const juce::File& folder, const SampleModel& s)
{
    auto file = folder.getChildFile (s.fileName);
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), s.sampleRate, (unsigned int) s.numberOfChannels, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    writer->writeFromAudioSampleBuffer (s.audio, 0, s.audio.getNumSamples());
    return file;
}

struct LoopFields
{
    juce::int64 start, end;
    int crossfade;
    juce::String curve;
    bool operator== (const LoopFields& o) const
    {
        return start == o.start && end == o.end && crossfade == o.crossfade && curve == o.curve;
    }
};

LoopFields loopOf (const SampleModel& s)
{
    return { s.loopStart, s.loopEnd, s.crossfadeSamples, s.crossfadeCurve };
}

class OneShotRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testing_support::makeTempFolder ("one-shot-round-trip");
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        using export_ui_test::makeNote;
        editor->samples = { makeNote ("pad_c3", 48, { 24000, 1, 48000.0, 6000, 18000, false }),
                            makeNote ("pad_c4", 60, { 24000, 1, 48000.0, 5000, 17001, false }),
                            makeNote ("pad_c5", 72, { 30000, 1, 48000.0, 7000, 25000, false }) };
        const int crossfades[] = { 0, 400, 1200 };
        for (size_t i = 0; i < editor->samples.size(); ++i)
        {
            editor->samples[i].crossfadeSamples = crossfades[i];
            editor->samples[i].crossfadeCurve = i == 2 ? "smooth" : "equal";
        }
        editor->rebuildSampleCards();
        editor->refillSampleChoosers();
        editor->focusSample (0);
        editor->exportTargetBox.setSelectedId (6, juce::sendNotificationSync); // WAV
        editor->namePrefixEditor.setText ("Pad", false);
        editor->launchFileChooser = [this] (const juce::String&, const juce::File&, int,
                                            std::function<void (const juce::File&)> onChosen)
        { onChosen (exportTo); };
    }

    void TearDown() override
    {
        editor.reset();
        appProperties().closeFiles();
    }

    // Loop lengths libsndfile reads from every WAV of a folder export, sorted;
    // -1 for a file without a loop.
    std::vector<juce::int64> exportedLoopLengths (const juce::String& name)
    {
        exportTo = folder.getChildFile (name);
        editor->folderButton.onClick();
        EXPECT_TRUE (pumpUntil ([&] { return ! editor->isExportRunning(); }));
        std::vector<juce::int64> out;
        for (const auto& wav : exportTo.findChildFiles (juce::File::findFiles, true, "*.wav"))
        {
            const auto probe = probeWithSndfile (wav);
            EXPECT_TRUE (probe.has_value()) << wav.getFullPathName();
            if (! probe.has_value())
                continue;
            EXPECT_LE (probe->loops.size(), 1u) << wav.getFileName();
            out.push_back (probe->loops.empty() ? -1 : (juce::int64) probe->loops[0].end - probe->loops[0].start);
        }
        std::sort (out.begin(), out.end());
        return out;
    }

    juce::File folder, exportTo;
    std::unique_ptr<MainComponent> editor;
};
} // namespace

TEST_F (OneShotRoundTrip, LoopBringsBackEveryEarlierLoopAndOnlyTheOneShotExportDropsThem)
{
    std::map<juce::String, LoopFields> before;
    for (const auto& s : editor->samples)
        before.emplace (s.fileName, loopOf (s));

    const auto added = writeSampleFile (folder, export_ui_test::makeNote ("pad_g4", 67, { 20000 }));
    ASSERT_TRUE (added.existsAsFile());
    editor->filesDropped ({ added.getFullPathName() }, 0, 0);
    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->oneShotButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->samples.size() == 4 && ! editor->isBusy(); }));

    // The whole set turned One Shot, the loops of the earlier samples kept.
    EXPECT_FALSE (editor->loopModeEnabled);
    for (const auto& s : editor->samples)
    {
        SCOPED_TRACE (s.fileName);
        EXPECT_TRUE (s.oneShot);
        if (auto it = before.find (s.fileName); it != before.end())
        {
            EXPECT_TRUE (loopOf (s) == it->second);
        }
    }

    // While One Shot is chosen the export carries none of the loops.
    EXPECT_EQ (exportedLoopLengths ("one-shot"), std::vector<juce::int64> (4, -1));
    for (const auto& s : editor->samples)
        if (auto it = before.find (s.fileName); it != before.end())
        {
            EXPECT_TRUE (loopOf (s) == it->second) << s.fileName;
        }

    // Loop: every earlier loop exactly as it was; the new note gets a first loop.
    editor->loopModeButton.triggerClick();
    editor_test::pump();
    ASSERT_TRUE (editor->loopModeEnabled);
    std::vector<juce::int64> expected;
    for (const auto& s : editor->samples)
    {
        SCOPED_TRACE (s.fileName);
        EXPECT_FALSE (s.oneShot);
        ASSERT_TRUE (s.hasExistingLoop && s.loopStart < s.loopEnd);
        if (auto it = before.find (s.fileName); it != before.end())
        {
            EXPECT_TRUE (loopOf (s) == it->second);
        }
        expected.push_back (s.loopEnd - s.loopStart);
    }
    std::sort (expected.begin(), expected.end());

    // The next export carries every loop, as long as in the editor.
    EXPECT_EQ (exportedLoopLengths ("looped"), expected);
}
