#pragma once
#include <cstddef>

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

private:
    struct Chunk;

    void* NewChunk(std::size_t size);

    static constexpr std::size_t kHeader = 16;  // a chunk's link, kept aligned

    // Chunks start small (most documents are commands of a few lines) and double up to
    // this size; a larger request gets a chunk of its own.
    static constexpr std::size_t kFirstChunk = 4096;
    static constexpr std::size_t kLargestChunk = std::size_t{1} << 20;

    Chunk* chunks_ = nullptr;  // the newest first
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextSize_ = kFirstChunk;
};
