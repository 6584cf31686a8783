/*
 * Backs configuration bytes and marks with vectors that grow as they are written.
 */
#include "standins/sim/simconfigspace.h"

#include <algorithm>
#include <cstring>

void SimConfigSpace::Read(uint32_t offset, uint8_t* out, uint32_t length) const
{
    const std::size_t held = offset < held_.size() ? std::min<std::size_t>(length, held_.size() - offset) : 0;
    if (held != 0)
        std::memcpy(out, held_.data() + offset, held);
    // With 64 bytes held, a read of 8 at offset 60 copies 4 and clears the other 4.
    std::memset(out + held, 0, length - held);
}

uint8_t* SimConfigSpace::Writable(uint32_t offset, uint32_t length)
{
    constexpr std::size_t kFirstHeld = 64;  // the standard header, all a short dump shows
    const std::size_t end = std::size_t{offset} + length;
    // Doubling keeps repeated writes cheap: with 64 held, 4 bytes at 64 need 68 and grow it to
    // 128. A resize may move the bytes, which ends earlier pointers.
    if (end > held_.size())
        held_.resize(std::min<std::size_t>(kSize, std::max({end, 2 * held_.size(), kFirstHeld})));
    return held_.data() + offset;
}

void SimConfigMarks::set(uint32_t offset)
{
    if (offset >= marks_.size())
        marks_.resize(
            std::min<std::size_t>(SimConfigSpace::kSize, std::max<std::size_t>(offset + 1, 2 * marks_.size())));
    marks_[offset] = true;
}
