#include "platform/HugePages.h"

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <new>

namespace platform::hugepages {

namespace {

constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;

thread_local int adviseLargeBlocks = 0;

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
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
#endif
