#pragma once
// Large blocks of memory for the output view's bytes, from the platform: a block that will be
// filled whole may be backed by the system's large pages, which saves most of the page faults
// of taking in hundreds of megabytes.
#include <cstddef>
#include <memory>

namespace common {

struct BlockRelease {
    size_t size = 0; // the block's, which the system wants back with it on some platforms
    void operator()(char* block) const;
};
using Block = std::unique_ptr<char[], BlockRelease>;

// size: a multiple of 2 MiB. largePages: the block is expected to be filled, so large pages
// are worth asking for. Throws std::bad_alloc when there is no memory.
Block allocateBlock(size_t size, bool largePages);

} // namespace common
