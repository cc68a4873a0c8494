#pragma once

#include <algorithm>
#include <cstdint>

namespace ph
{

// A caller's block longer than the plug-in was prepared for is played in
// pieces of at most maxFrames; `piece` gets (start, frames, isLast).
template <typename Piece>
void forEachPiece (uint32_t numFrames, uint32_t maxFrames, Piece&& piece)
{
    uint32_t start = 0;
    do
    {
        const auto frames = std::min (numFrames - start, maxFrames);
        piece (start, frames, start + frames >= numFrames);
        start += frames;
    } while (start < numFrames);
}

// Whether an event at `offset` of the caller's block belongs to a piece; the
// last piece also takes events beyond the block's end, at its last frame.
inline bool eventInPiece (uint32_t offset, uint32_t start, uint32_t frames, bool isLast)
{
    return offset >= start && (offset - start < frames || isLast);
}

inline uint32_t eventTimeInPiece (uint32_t offset, uint32_t start, uint32_t frames)
{
    return std::min (offset - start, frames - 1);
}

} // namespace ph
