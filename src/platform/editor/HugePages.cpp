#include "platform/editor/HugePages.h"

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace platform::hugepages {

namespace {

constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;

thread_local int adviseLargeBlocks = 0;
thread_local int presentLargeBlocks = 0;

constexpr std::uintptr_t Page = 4096;
// Threads that fault a block's pages in: more bring nothing, the system's
// own bookkeeping is then the limit.
constexpr int PresentingThreads = 4;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void presentSlice(char* from, char* to) noexcept {
    if (to <= from)
        return;
    // Older systems know no populate advice: a write per page does the same.
    if (madvise(from, size_t(to - from), MADV_POPULATE_WRITE) == 0)
        return;
    for (volatile char* p = from; p < to; p += Page)
        *p = 0;
}

}  // namespace

bool advisingLargeBlocks() noexcept { return adviseLargeBlocks > 0; }

void advise(void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + HugePage - 1) & ~(HugePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(HugePage - 1);
    // Only advice: a system without huge pages answers with an error and
    // the block stays as it is.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

ForLargeBlocks::ForLargeBlocks() noexcept { ++adviseLargeBlocks; }

ForLargeBlocks::~ForLargeBlocks() { --adviseLargeBlocks; }

PresentLargeBlocks::PresentLargeBlocks() noexcept { ++presentLargeBlocks; }

PresentLargeBlocks::~PresentLargeBlocks() { --presentLargeBlocks; }

void makePresent(void* data, std::size_t size) noexcept {
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(Page - 1);
    if (end <= begin)
        return;
    const std::uintptr_t slice = ((end - begin) / PresentingThreads + Page - 1) & ~(Page - 1);
    std::vector<std::thread> helpers;
    std::uintptr_t at = begin;
    try {
        for (int i = 1; i < PresentingThreads && at + slice < end; ++i, at += slice)
            helpers.emplace_back(presentSlice, reinterpret_cast<char*>(at), reinterpret_cast<char*>(at + slice));
    } catch (...) {
        // No thread to be had: this one does the rest.
    }
    presentSlice(reinterpret_cast<char*>(at), reinterpret_cast<char*>(end));
    for (std::thread& helper : helpers)
        helper.join();
}

void giveBackFreedMemory() noexcept {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform::hugepages

// The address sanitizer brings its own allocator, which pairs its operator
// new with its operator delete; there the blocks go unadvised.
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* block = std::malloc(size)) {
            if (size >= platform::hugepages::LargeBlock && platform::hugepages::advisingLargeBlocks())
                platform::hugepages::advise(block, size);
            if (size >= platform::hugepages::LargeBlock && platform::hugepages::presentLargeBlocks > 0)
                platform::hugepages::makePresent(block, size);
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
#endif
