// Blocks straight from the system's virtual memory. Large pages on Windows need a privilege
// that ordinary users lack, so the hint is not passed on.
#include "common/output_view/block_memory.h"

#include <new>
#include <windows.h>

namespace common {

void BlockRelease::operator()(char* block) const
{
    VirtualFree(block, 0, MEM_RELEASE);
}

Block allocateBlock(size_t size, bool)
{
    void* memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory)
        throw std::bad_alloc();
    return Block(static_cast<char*>(memory), BlockRelease{size});
}

} // namespace common
