/*
 * Pairs malloc with free, so PmrFree also accepts null.
 */
#include "common/foundation/allocator.h"

#include <cstdlib>

void* PmrAlloc(std::size_t size)
{
    return std::malloc(size);
}

void PmrFree(void* block)
{
    std::free(block);
}
