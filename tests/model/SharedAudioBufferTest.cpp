/*
 * Checks that copies of a SharedAudioBuffer share one block of audio until one side writes, and
 * that the writer then moves to its own block. A common table of writes is applied to copies and
 * to views, and each result is compared with the same write on a buffer nobody shares. Pointer
 * comparisons show where no copy may be made: writes by a sole holder, views and in-place cuts.
 * One test runs an owner and a worker thread against each other, each with its own handle on the
 * shared audio.
 */
#include "model/SampleModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using Buffer = juce::AudioBuffer<float>;

// Every frame of every channel distinct, so a write anywhere shows.
Buffer ramp (int channels, int frames, float scale)
{
    // Channels start 1000 apart, so frame 10 of channel 1 holds scale * 2010. Values differ across
    // channels up to 1000 frames; at frame 1000 channel 0 reaches the value channel 1 starts with.
    Buffer b (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            b.setSample (ch, i, scale * (float) ((ch + 1) * 1000 + i));
    return b;
}

// Compares exactly, without tolerance, because untouched audio must keep its very values. Sizes
// are checked first so that the loops stay inside both buffers.
bool sameAudioInSharedAudioBuffer (const Buffer& a, const Buffer& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// Copies the frames into separate memory, which makes the result a reference that no write to a
// view or its source can change. The range must lie within b.
Buffer framesOf (const Buffer& b, int start, int count)
{
    Buffer part (b.getNumChannels(), count);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        part.copyFrom (ch, 0, b, ch, start, count);
    return part;
}

// One named way to change a buffer. The tests run apply on the shared handle and again on a lone
// one and compare the two, so it must give the same result each time and keep no state.
struct Write
{
    const char* name;
    std::function<void (SharedAudioBuffer&)> apply;
    bool definedContent = true; // a fresh setSize leaves the samples undefined
};

const std::vector<Write>& everyWrite()
{
    // The entries expect two channels and at least 32 frames: edit, for one, reverses frames 0 to
    // 31. In "copyFrom its own audio" the source is the very handle being written, so its frames 4
    // to 23 must stay readable while the handle moves to a new block.
    static const std::vector<Write> writes {
        { "setSample", [] (SharedAudioBuffer& a) { a.setSample (1, 3, 9.0f); } },
        { "getWritePointer", [] (SharedAudioBuffer& a) { a.getWritePointer (0)[5] = 9.0f; } },
        { "getWritePointer at a frame", [] (SharedAudioBuffer& a) { *a.getWritePointer (1, 7) = 9.0f; } },
        { "applyGain", [] (SharedAudioBuffer& a) { a.applyGain (0.5f); } },
        { "applyGain on a range", [] (SharedAudioBuffer& a) { a.applyGain (0, 2, 4, 0.0f); } },
        { "clear", [] (SharedAudioBuffer& a) { a.clear(); } },
        { "clear a range", [] (SharedAudioBuffer& a) { a.clear (1, 0, 10); } },
        { "setSize keeping content", [] (SharedAudioBuffer& a) { a.setSize (1, 16, true); } },
        { "setSize growing, cleared", [] (SharedAudioBuffer& a) { a.setSize (2, 48, true, true); } },
        { "setSize afresh", [] (SharedAudioBuffer& a) { a.setSize (3, 40); }, false },
        { "copyFrom its own audio", [] (SharedAudioBuffer& a) { a.copyFrom (1, 0, a, 0, 4, 20); } },
        { "copyFrom another buffer", [] (SharedAudioBuffer& a) { a.copyFrom (0, 0, ramp (1, 32, -1.0f), 0, 0, 32); } },
        { "edit", [] (SharedAudioBuffer& a) { a.edit().reverse (0, 32); } },
        { "makeCopyOf", [] (SharedAudioBuffer& a) { a.makeCopyOf (ramp (2, 8, 3.0f)); } },
        { "assigned a buffer", [] (SharedAudioBuffer& a) { a = ramp (1, 4, 2.0f); } },
        { "assigned a moved buffer", [] (SharedAudioBuffer& a) { a = Buffer (ramp (1, 4, 2.0f)); } },
    };
    return writes;
}
} // namespace

TEST (SharedAudioBuffer, AWriteOnEitherSideOfACopyLeavesTheOtherAsItWas)
{
    const auto original = ramp (2, 32, 0.001f);
    for (const auto& write : everyWrite())
        for (const bool writeTheCopy : { false, true })
        {
            SCOPED_TRACE (std::string (write.name) + (writeTheCopy ? " on the copy" : " on the original"));
            SharedAudioBuffer a (original);
            SharedAudioBuffer b (a);
            // Without sharing at this point the checks below would pass for plain deep copies and
            // prove nothing about the write.
            ASSERT_TRUE (a.sharesBufferWith (b));

            auto& written = writeTheCopy ? b : a;
            const auto& other = writeTheCopy ? a : b;
            write.apply (written);

            EXPECT_TRUE (sameAudioInSharedAudioBuffer (other, original));
            EXPECT_FALSE (written.sharesBufferWith (other));

            // The write itself lands as it does on a buffer nobody shares.
            SharedAudioBuffer alone (original);
            write.apply (alone);
            EXPECT_EQ (written.getNumChannels(), alone.getNumChannels());
            EXPECT_EQ (written.getNumSamples(), alone.getNumSamples());
            // Sizes are compared in any case, but after a fresh setSize the two buffers may hold
            // different leftovers, so their samples can't be compared.
            if (write.definedContent)
            {
                EXPECT_TRUE (sameAudioInSharedAudioBuffer (written, alone));
            }
        }
}

TEST (SharedAudioBuffer, CopiesOfSampleModelsShareAudioAndRenderedLoopUntilWritten)
{
    SampleModel editor;
    editor.audio = ramp (2, 64, 0.01f);
    editor.renderedLoop = ramp (2, 16, 0.02f);
    SampleModel job (editor);
    EXPECT_TRUE (job.audio.sharesBufferWith (editor.audio));
    EXPECT_TRUE (job.renderedLoop.sharesBufferWith (editor.renderedLoop));

    // Each side's writes stay its own, whichever writes first.
    job.renderedLoop.setSize (0, 0);
    // Silences the editor while the job still shares the audio. The job must keep 0.01 * 2010 in
    // frame 10 of channel 1, and its own 5.0 must not show up in the editor.
    editor.audio.applyGain (0.0f);
    job.audio.setSample (0, 0, 5.0f);
    EXPECT_EQ (editor.renderedLoop.getNumSamples(), 16);
    EXPECT_EQ (job.audio.getSample (1, 10), 0.01f * 2010.0f);
    EXPECT_EQ (job.audio.getSample (0, 0), 5.0f);
    EXPECT_EQ (editor.audio.getMagnitude (0, 64), 0.0f);
}

TEST (SharedAudioBuffer, ABufferNobodyElseHoldsIsWrittenInPlace)
{
    SharedAudioBuffer a (ramp (2, 32, 1.0f));
    // The address is the evidence: if it stays the same, no copy was made. The copy in the inner
    // scope is gone before the writes, so having been shared once must not cost a later copy.
    const float* own = a.getReadPointer (0);
    {
        const SharedAudioBuffer gone (a);
    }
    EXPECT_FALSE (a.isShared());
    a.setSample (0, 0, 7.0f);
    a.edit().applyGain (2.0f);
    EXPECT_EQ (a.getReadPointer (0), own);

    // Shared, the writer moves to its own buffer and the other keeps the old one.
    const SharedAudioBuffer kept (a);
    a.setSample (0, 1, 7.0f);
    EXPECT_NE (a.getReadPointer (0), own);
    EXPECT_EQ (kept.getReadPointer (0), own);
    // Channel 0 held 1001 in frame 1 and the gain of 2 doubled it, so the kept copy reads 2002 and
    // not the 7 written afterwards.
    EXPECT_EQ (kept.getSample (0, 1), 2.0f * 1001.0f);
}

TEST (SharedAudioBuffer, EmptyAndMovedFromReadAsNoAudioAndCanBeWritten)
{
    SharedAudioBuffer none;
    EXPECT_EQ (none.getNumChannels(), 0);
    EXPECT_EQ (none.getNumSamples(), 0);
    EXPECT_FALSE (none.isShared());
    // Two empty buffers have no audio in common, so they don't count as sharing.
    EXPECT_FALSE (none.sharesBufferWith (SharedAudioBuffer()));

    SharedAudioBuffer source (ramp (1, 8, 1.0f));
    SharedAudioBuffer target (std::move (source));
    // Reading a moved-from buffer is intended here: it must act as an empty one and accept a new
    // size.
    EXPECT_EQ (source.getNumSamples(), 0);
    EXPECT_EQ (target.getNumSamples(), 8);

    source.setSize (1, 4);
    source.clear();
    EXPECT_EQ (source.getNumSamples(), 4);
    EXPECT_TRUE (source.hasBeenCleared());
    none.edit().setSize (2, 3);
    EXPECT_EQ (none.getNumChannels(), 2);
}

// Copies made on the owner's thread go to a worker, which reads them and lets
// go there while the owner keeps writing its own; the worker also writes its
// copy while the owner reads. Neither may ever see the other's writes. Many
// short rounds, so copies are released at every point of the owner's writes.
TEST (SharedAudioBuffer, OwnerAndWorkerWriteWhileTheOtherReads)
{
    constexpr int frames = 4096;
    SampleModel owner;
    owner.audio = ramp (2, frames, 1.0e-4f);
    std::atomic<int> workerMismatches { 0 }, ownerMismatches { 0 };

    for (int round = 0; round < 200; ++round)
    {
        // A separate copy taken before the thread starts. Both threads compare against it and
        // neither writes it, so it needs no lock.
        const Buffer before (owner.audio.read());
        auto job = std::make_shared<SampleModel> (owner);
        std::atomic<bool> workerWrote { false };

        // The job pointer is moved in, so the worker alone decides when that copy is released. The
        // other captures are references to locals, which hold until the join at the end of the
        // round.
        std::thread worker ([job = std::move (job), &before, &workerMismatches, &workerWrote, round]() mutable
        {
            for (int pass = 0; pass < 3; ++pass)
                if (! sameAudioInSharedAudioBuffer (job->audio, before))
                    ++workerMismatches;
            // On even rounds the worker also writes, which pairs its writes with cases 0 and 2 of
            // the owner. On odd rounds it just reads and lets go.
            if (round % 2 == 0)
            {
                job->audio.applyGain (-1.0f);
                job->audio.setSample (0, 0, 123.0f);
                if (job->audio.getSample (0, 0) != 123.0f || job->audio.getSample (1, 5) != -before.getSample (1, 5))
                    ++workerMismatches;
            }
            // Set before the release, so the owner may leave its loop and reach its last
            // comparison while the copy is still being dropped.
            workerWrote = true;
            job.reset(); // the last holder may be this thread
        });

        // The owner writes a different pattern each round and checks it holds.
        const float mark = (float) (round + 1);
        // Takes turns between four ways of writing. Changes carry over to later rounds: the gain
        // runs 50 times, about 6.4e8 in total, which still fits a float.
        switch (round % 4)
        {
            case 0: owner.audio.setSample (1, round % frames, mark); break;
            case 1: owner.audio.getWritePointer (0)[round % frames] = mark; break;
            case 2: owner.audio.applyGain (0, 0, 64, 1.5f); break;
            default: owner.audio.edit().setSample (0, frames - 1, mark); break;
        }
        // Repeats the owner's write on a plain buffer, so both switches must be kept in step.
        Buffer expected (before);
        switch (round % 4)
        {
            case 0: expected.setSample (1, round % frames, mark); break;
            case 1: expected.getWritePointer (0)[round % frames] = mark; break;
            case 2: expected.applyGain (0, 0, 64, 1.5f); break;
            default: expected.setSample (0, frames - 1, mark); break;
        }
        // Reads the owner's audio over and over while the worker may be writing its copy. The
        // first mismatch ends the loop, so it adds at most one to the count.
        while (! workerWrote.load())
            if (! sameAudioInSharedAudioBuffer (owner.audio, expected))
            {
                ++ownerMismatches;
                break;
            }
        worker.join();
        if (! sameAudioInSharedAudioBuffer (owner.audio, expected))
            ++ownerMismatches;
    }
    EXPECT_EQ (workerMismatches.load(), 0);
    EXPECT_EQ (ownerMismatches.load(), 0);
}

TEST (SharedAudioBuffer, AViewReadsItsFramesInPlaceAndKeepsTheSourceAlive)
{
    const auto original = ramp (2, 64, 0.01f);
    SharedAudioBuffer view;
    const float* sourceFrames = nullptr;
    {
        SharedAudioBuffer source (original);
        sourceFrames = source.getReadPointer (0);
        view = source.view (10, 20);
        EXPECT_TRUE (view.isView());
        EXPECT_FALSE (source.isView());
    } // the source's last holder goes; the view still holds its audio

    ASSERT_EQ (view.getNumChannels(), 2);
    ASSERT_EQ (view.getNumSamples(), 20);
    // The view starts at frame 10 of the source's own memory, which must still be there although
    // the source handle is gone.
    EXPECT_EQ (view.getReadPointer (0), sourceFrames + 10);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ (view.getSample (ch, i), original.getSample (ch, 10 + i));

    // A view of a view reads the same memory, and copies share the view.
    const auto inner = view.view (5, 4);
    EXPECT_EQ (inner.getReadPointer (1), view.getReadPointer (1) + 5);
    const SharedAudioBuffer copy (inner);
    EXPECT_TRUE (copy.sharesBufferWith (inner));

    // One mono channel read as both sides of a stereo view.
    const SharedAudioBuffer mono (ramp (1, 16, 1.0f));
    // Each pair names a source channel and a start frame. Both sides read channel 0, from frames 2
    // and 6, so they begin with 1002 and 1006; 8 frames from either start fit in the 16.
    const auto both = mono.viewOfChannels ({ { 0, 2 }, { 0, 6 } }, 8);
    EXPECT_EQ (both.getNumChannels(), 2);
    EXPECT_EQ (both.getSample (0, 0), 1002.0f);
    EXPECT_EQ (both.getSample (1, 0), 1006.0f);
}

TEST (SharedAudioBuffer, EveryWriteToAViewCopiesItsFramesAndLeavesTheSourceAlone)
{
    const auto original = ramp (2, 64, 0.001f);
    for (const auto& write : everyWrite())
        for (const bool sourceHeld : { true, false })
        {
            SCOPED_TRACE (std::string (write.name) + (sourceHeld ? ", source held" : ", view alone"));
            SharedAudioBuffer source (original);
            auto view = source.view (16, 32);
            SharedAudioBuffer sibling = source.view (16, 32);
            // Drops the source handle, but the sibling still holds the same audio, so the write
            // must copy here too.
            if (! sourceHeld)
                source = SharedAudioBuffer();

            write.apply (view);

            // After a write the handle owns its frames, even where the write just made it smaller,
            // as setSize to one channel does.
            EXPECT_FALSE (view.isView());
            EXPECT_TRUE (sameAudioInSharedAudioBuffer (sibling, framesOf (original, 16, 32)));
            if (sourceHeld)
            {
                EXPECT_TRUE (sameAudioInSharedAudioBuffer (source, original));
            }

            // The write lands as it does on a buffer of those frames held alone.
            SharedAudioBuffer alone (framesOf (original, 16, 32));
            write.apply (alone);
            EXPECT_EQ (view.getNumChannels(), alone.getNumChannels());
            EXPECT_EQ (view.getNumSamples(), alone.getNumSamples());
            if (write.definedContent)
            {
                EXPECT_TRUE (sameAudioInSharedAudioBuffer (view, alone));
            }
        }
}

TEST (SharedAudioBuffer, KeepingFramesCutsInPlaceWhenAloneAndViewsWhenShared)
{
    const auto original = ramp (2, 100, 1.0f);
    struct Case
    {
        const char* name;
        int start, count;
        bool giveBack;
    };
    for (const auto& c : { Case { "tail cut", 0, 60, false }, Case { "tail cut, memory back", 0, 60, true },
                           Case { "lead-in cut", 25, 75, false }, Case { "both ends", 10, 50, true } })
    {
        SCOPED_TRACE (c.name);
        // Held alone: cut in place (the same memory unless it is given back), no view.
        SharedAudioBuffer alone (original);
        const float* own = alone.getReadPointer (0);
        alone.keepFrames (c.start, c.count, c.giveBack);
        EXPECT_FALSE (alone.isView());
        // When memory is given back the address may change, so it's checked in the other cases. In
        // "lead-in cut" the same address means that frame 25 was moved down to the front.
        if (! c.giveBack)
        {
            EXPECT_EQ (alone.getReadPointer (0), own);
        }

        // Shared: a view of the kept frames, the other holder untouched.
        SharedAudioBuffer shared (original);
        const SharedAudioBuffer other (shared);
        shared.keepFrames (c.start, c.count, c.giveBack);
        // While shared, the frames can't be moved under the other holder, so the handle points at
        // c.start instead, even when memory was to be given back.
        EXPECT_TRUE (shared.isView());
        EXPECT_EQ (shared.getReadPointer (1), other.getReadPointer (1) + c.start);
        EXPECT_TRUE (sameAudioInSharedAudioBuffer (other, original));

        for (const auto* kept : { &alone, &shared })
        {
            ASSERT_EQ (kept->getNumSamples(), c.count);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.count; ++i)
                    ASSERT_EQ (kept->getSample (ch, i), original.getSample (ch, c.start + i));
        }
    }

    // A view cut shorter by setSize stays a view of the same frames.
    const SharedAudioBuffer source (original);
    auto view = source.view (30, 40);
    // Keeps the channel count and the content and merely drops frames at the end, so no copy is
    // needed and the view still starts at source frame 30.
    view.setSize (2, 10, true);
    EXPECT_TRUE (view.isView());
    EXPECT_EQ (view.getReadPointer (0), source.getReadPointer (0) + 30);
}
