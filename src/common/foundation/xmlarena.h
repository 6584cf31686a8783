#pragma once
#include <cstddef>
#include <cstdint>

// The memory a parsed document's elements keep their children and attributes in:
// taken in order from a few large chunks and given back all at once, so parsing costs
// no allocation per element and destroying no free per element. Only the root an
// arena was made for holds it; an element leaving that tree takes its parts out first
// (XmlObject keeps that rule).
class XmlArena {
public:
    XmlArena() = default;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;
    ~XmlArena();

    // Every part an element keeps here needs no stricter alignment.
    static constexpr std::size_t kAlignment = alignof(void*);

    // size bytes aligned to kAlignment; never null (throws std::bad_alloc).
    void* Allocate(std::size_t size);

    // As Allocate, for a part of objects whose owner keeps a count of those alive in it
    // (from the front; 0 at first). Such parts lie side by side in chunks of their own,
    // so that the objects can be destroyed where they lie, in the order of memory,
    // without a walk that finds them. A part of 4 GB or more throws std::bad_alloc.
    void* AllocateCounted(std::size_t size);
    static std::uint32_t& CountOf(void* part) { return static_cast<CountedHeader*>(part)[-1].count; }
    // visit(part, count) for every counted part.
    template <class Visit>
    void ForEachCounted(Visit visit);

private:
    struct Chunk {
        Chunk* next;
        char* used;  // where its parts end
    };
    struct CountedHeader {
        std::uint32_t size;  // of the part after it
        std::uint32_t count;
    };
    // Chunks taken from in order, the newest first.
    struct Region {
        Chunk* chunks = nullptr;
        char* next = nullptr;
        char* end = nullptr;
        std::size_t nextSize = kFirstChunk;
        Chunk* filled = nullptr;  // the one next is in
    };

    static void* Take(Region& region, std::size_t size);
    static char* NewChunk(Region& region, std::size_t size);
    static void Free(Region& region) noexcept;
    static char* Start(Chunk* chunk) { return reinterpret_cast<char*>(chunk) + kHeader; }

    static constexpr std::size_t kHeader = 16;  // a chunk's, kept aligned
    static_assert(sizeof(Chunk) <= kHeader && sizeof(CountedHeader) % kAlignment == 0);

    // Chunks start small (most documents are commands of a few lines) and double up to
    // this size; a larger request gets a chunk of its own.
    static constexpr std::size_t kFirstChunk = 4096;
    static constexpr std::size_t kLargestChunk = std::size_t{1} << 20;

    Region plain_;
    Region counted_;
};

template <class Visit>
void XmlArena::ForEachCounted(Visit visit)
{
    for (Chunk* chunk = counted_.chunks; chunk != nullptr; chunk = chunk->next) {
        for (char* at = Start(chunk); at < chunk->used;) {
            auto* header = reinterpret_cast<CountedHeader*>(at);
            visit(static_cast<void*>(header + 1), header->count);
            at += sizeof(CountedHeader) + header->size;
        }
    }
}
