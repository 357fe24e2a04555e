// Blocks mapped straight from the system, aligned to 2 MiB, the size of a large page on x86-64
// and most arm64 systems, so that Linux's transparent large pages can back them when asked with
// madvise. Mapped rather than taken from the heap: a cleared view gives its blocks back to the
// system at once, and the small allocations that follow cannot fill the holes they leave, which
// would make the next large output take new memory.
#include "common/output_view/block_memory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace common {

namespace {

constexpr size_t largePageSize = 2 * 1024 * 1024;

} // namespace

void BlockRelease::operator()(char* block) const
{
    munmap(block, size);
}

Block allocateBlock(size_t size, bool largePages)
{
    // Mapped with a large page's room to spare, then trimmed at both ends to the aligned block.
    const size_t mapped = size + largePageSize;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    char* const start = static_cast<char*>(memory);
    const auto address = reinterpret_cast<uintptr_t>(start);
    char* const aligned = start + (largePageSize - address % largePageSize) % largePageSize;
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    if (char* const end = aligned + size; end < start + mapped)
        munmap(end, size_t(start + mapped - end));
#ifdef MADV_HUGEPAGE
    if (largePages)
        madvise(aligned, size, MADV_HUGEPAGE); // only a hint: without large pages all works the same
#else
    (void)largePages;
#endif
    return Block(aligned, BlockRelease{size});
}

} // namespace common
