// Many waveform views on real files: they start no threads of their own and go
// away cleanly right after being shown.
#include "editor/WaveformComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Linux lists one directory per live thread of the process under this path, so the count covers
// threads started by JUCE as well as by the test.
int threadCount()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

struct FileNote
{
    // Deletes the file when the note is destroyed, so the note must outlive whatever reads the
    // file or points at the sample.
    juce::TemporaryFile wav { ".wav" };
    SampleModel sample;

    FileNote()
    {
        sample.sampleRate = 44100.0;
        sample.length = 44100;
        sample.audio.setSize (2, 44100);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 44100; ++i)
                sample.audio.setSample (c, i, 0.5f * std::sin (0.03f * (float) i + (float) c));

        juce::WavAudioFormat format;
        auto out = wav.getFile().createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
        if (writer != nullptr)
        {
            // A writer that was created owns the stream and will delete it, so the pointer lets go
            // here; without a writer, the pointer still frees the stream.
            out.release();
            writer->writeFromAudioSampleBuffer (sample.audio, 0, 44100);
        }
        sample.audioFile = wav.getFile();
    }
};
} // namespace

TEST (WaveformThreads, ManyViewsOfRealFilesKeepTheThreadCount)
{
    FileNote note;
    ASSERT_TRUE (note.sample.audioFile.existsAsFile());

    // Counted after the file is written, so threads already running by then belong to the
    // baseline.
    const int before = threadCount();
    std::vector<std::unique_ptr<WaveformComponent>> views;
    juce::Image image (juce::Image::ARGB, 600, 160, true);
    for (int i = 0; i < 300; ++i)
    {
        auto& v = *views.emplace_back (std::make_unique<WaveformComponent>());
        v.setBounds (0, 0, 600, 160);
        v.setSample (&note.sample);
        juce::Graphics g (image);
        // Paints straight into the image, so each view draws without a window or message loop.
        v.paintEntireComponent (g, false);
    }
    EXPECT_EQ (threadCount(), before);

    // Views drawn from the same buffer draw the same picture.
    juce::Image first (juce::Image::ARGB, 600, 160, true), last (juce::Image::ARGB, 600, 160, true);
    {
        juce::Graphics g1 (first), g2 (last);
        views.front()->paintEntireComponent (g1, false);
        views.back()->paintEntireComponent (g2, false);
    }
    const juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly), b (last, juce::Image::BitmapData::readOnly);
    // Both images start cleared and share size and format, so strides match and unpainted pixels
    // compare equal.
    EXPECT_EQ (std::memcmp (a.data, b.data, (size_t) a.lineStride * 160), 0);

    // Destroyed straight after being pointed at a file, with no message loop in between.
    for (auto& v : views)
        v->setSample (nullptr);
    views.clear();
    // Lets messages still queued by the destroyed views run before the last count.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (threadCount(), before);
}
