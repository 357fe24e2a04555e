// Blocks aligned to 2 MiB, the size of a large page on x86-64 and most arm64 systems, so
// that Linux's transparent large pages can back them when asked with madvise.
#include "common/output_view/block_memory.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace common {

void BlockRelease::operator()(char* block) const
{
    std::free(block);
}

Block allocateBlock(size_t size, bool largePages)
{
    constexpr size_t largePageSize = 2 * 1024 * 1024;
    void* memory = nullptr;
    if (posix_memalign(&memory, largePageSize, size) != 0)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (largePages)
        madvise(memory, size, MADV_HUGEPAGE); // only a hint: without large pages all works the same
#else
    (void)largePages;
#endif
    return Block(static_cast<char*>(memory));
}

} // namespace common
