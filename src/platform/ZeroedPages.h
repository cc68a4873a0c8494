#pragma once

#include <cstddef>

// A block that reads as zeros from the start without anything writing them:
// fresh pages from the system, backed by memory only once written. A large
// buffer that must start silent but may never be used costs neither the time
// to clear it nor the memory. Where the system gives no such pages the block
// is allocated cleared.
class ZeroedPages
{
public:
    // Throws std::bad_alloc when the system has no room.
    explicit ZeroedPages (std::size_t bytes);
    ~ZeroedPages();

    ZeroedPages (const ZeroedPages&) = delete;
    ZeroedPages& operator= (const ZeroedPages&) = delete;

    void* data() const noexcept { return block; }
    std::size_t size() const noexcept { return length; }

    // Backs every page now, contents kept, so that a later writer (an audio
    // thread) takes no page fault; see prefaultForWriting.
    void backForWriting() noexcept;

private:
    void* block = nullptr;
    std::size_t length = 0;
    bool mapped = false;
};
