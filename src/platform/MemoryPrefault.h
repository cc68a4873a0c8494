#pragma once

#include <cstddef>

// Asks the system to back `bytes` at `data` with memory now, in one call, for
// memory about to be written from start to end. Fresh memory otherwise costs
// one page fault per page at its first write, which on a virtual machine can
// cost more than computing what goes there. Only the whole pages inside the
// range are touched and their contents stay; where the system cannot (an older
// kernel, another system) nothing happens and the first writes fault as usual.
// Answers whether the system backed the pages (true for a range without one).
bool prefaultForWriting (void* data, std::size_t bytes) noexcept;
