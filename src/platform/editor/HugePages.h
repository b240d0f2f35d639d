#pragma once

#include <cstddef>

// Large buffers on huge pages. Touching a fresh block of memory for the first
// time costs a page fault per 4 KB page, which for a few hundred MB takes
// longer than any work done on it; on 2 MB pages it costs a fault per 2 MB.
// The system hands them out only for memory advised so (transparent huge
// pages in "madvise" mode), and only where it has them: without, memory
// works as before.
namespace platform::hugepages {

// Blocks at least this large are worth the advice.
inline constexpr std::size_t LargeBlock = 4 * 1024 * 1024;

// Advises the whole 2 MB pages inside a block that nothing has touched yet.
void advise(void* data, std::size_t size) noexcept;

// While one lives on a thread, every large block that operator new gives
// that thread (a library's buffer we cannot reach before it is filled) is
// advised before it is handed out.
class ForLargeBlocks {
public:
    ForLargeBlocks() noexcept;
    ~ForLargeBlocks();
    ForLargeBlocks(const ForLargeBlocks&) = delete;
    ForLargeBlocks& operator=(const ForLargeBlocks&) = delete;
};

// Whether a ForLargeBlocks lives on this thread (asked by operator new).
bool advisingLargeBlocks() noexcept;

// While one lives on a thread, every large block that operator new gives
// that thread has its pages faulted in by a few threads at once before it
// is handed out: a library that zero-fills a fresh buffer of a few hundred
// MB (Scintilla reserving room) would fault them one by one on one thread.
class PresentLargeBlocks {
public:
    PresentLargeBlocks() noexcept;
    ~PresentLargeBlocks();
    PresentLargeBlocks(const PresentLargeBlocks&) = delete;
    PresentLargeBlocks& operator=(const PresentLargeBlocks&) = delete;
};

// Faults in the pages of a block on a few threads at once.
void makePresent(void* data, std::size_t size) noexcept;

// Hands the pages of freed blocks back to the system: the allocator keeps
// freed memory in its heap, and after a run over a large text that heap
// held hundreds of MB that nothing used.
void giveBackFreedMemory() noexcept;

}  // namespace platform::hugepages
