/*
 * Hands out memory by moving a pointer through chunks, with one region for plain parts and one for
 * counted parts. Take serves both and calls NewChunk only when the chunk being filled is too
 * short. Free walks each region's list when the arena is destroyed.
 */
#include "common/foundation/xmlarena.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::size_t RoundUp(std::size_t size, std::size_t to)
{
    return (size + to - 1) / to * to;
}

}  // namespace

XmlArena::~XmlArena()
{
    Free(plain_);
    Free(counted_);
}

void XmlArena::Free(Region& region) noexcept
{
    while (region.chunks != nullptr) {
        Chunk* next = region.chunks->next;
        ::operator delete(region.chunks);
        region.chunks = next;
    }
}

void* XmlArena::Allocate(std::size_t size)
{
    return Take(plain_, size);
}

void* XmlArena::AllocateCounted(std::size_t size)
{
    // Leaves space for the rounding below, so the rounded size still fits the header's 32 bits.
    if (size > UINT32_MAX - kAlignment)
        throw std::bad_alloc();
    size = RoundUp(size, kAlignment);
    auto* header = static_cast<CountedHeader*>(Take(counted_, sizeof(CountedHeader) + size));
    *header = {static_cast<std::uint32_t>(size), 0};
    return header + 1;
}

void* XmlArena::Take(Region& region, std::size_t size)
{
    // A request for 0 bytes still takes one unit, so no two parts share an address.
    size = RoundUp(std::max<std::size_t>(size, 1), kAlignment);
    if (static_cast<std::size_t>(region.end - region.next) < size) {
        if (size > kLargestChunk / 2) {
            char* alone = NewChunk(region, size);
            region.chunks->used = alone + size;
            return alone;
        }
        // For 10000 bytes with nextSize at 4096, room is 10016 - 16 = 10000; for 24 bytes it is
        // 4096 - 16 = 4080.
        const std::size_t room = std::max(region.nextSize, kHeader + size) - kHeader;
        region.nextSize = std::min(region.nextSize * 2, kLargestChunk);
        region.next = NewChunk(region, room);
        region.end = region.next + room;
        region.filled = region.chunks;
    }
    char* memory = region.next;
    region.next += size;
    region.filled->used = region.next;
    return memory;
}

// A chunk with room for size bytes, listed for freeing; a large part gets one alone
// and the chunk being filled keeps its room for what follows.
char* XmlArena::NewChunk(Region& region, std::size_t size)
{
    auto* chunk = static_cast<Chunk*>(::operator new(kHeader + size));
    *chunk = {region.chunks, Start(chunk)};
    region.chunks = chunk;
    return Start(chunk);
}
