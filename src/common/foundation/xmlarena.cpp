#include "common/foundation/xmlarena.h"

#include <algorithm>
#include <new>

struct XmlArena::Chunk {
    Chunk* next;
};

namespace {

constexpr std::size_t RoundUp(std::size_t size, std::size_t to)
{
    return (size + to - 1) / to * to;
}

}  // namespace

XmlArena::~XmlArena()
{
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        ::operator delete(chunks_);
        chunks_ = next;
    }
}

void* XmlArena::Allocate(std::size_t size)
{
    size = RoundUp(std::max<std::size_t>(size, 1), kAlignment);
    if (static_cast<std::size_t>(end_ - next_) < size) {
        if (size > kLargestChunk / 2)
            return NewChunk(size);
        const std::size_t room = std::max(nextSize_, kHeader + size) - kHeader;
        nextSize_ = std::min(nextSize_ * 2, kLargestChunk);
        next_ = static_cast<char*>(NewChunk(room));
        end_ = next_ + room;
    }
    void* memory = next_;
    next_ += size;
    return memory;
}

// A chunk with room for size bytes, listed for freeing; a large part gets one alone
// and the chunk being filled keeps its room for what follows.
void* XmlArena::NewChunk(std::size_t size)
{
    auto* chunk = static_cast<Chunk*>(::operator new(kHeader + size));
    chunk->next = chunks_;
    chunks_ = chunk;
    return reinterpret_cast<char*>(chunk) + kHeader;
}
