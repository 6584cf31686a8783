/*
 * Builds little-endian integers one byte at a time, so neither the host's byte order nor the
 * alignment of the offset matters, and adds two small helpers for bytes and text.
 */
#include "common/smbios/smbiosfields.h"

#include <algorithm>

namespace {

uint64_t ReadLittleEndian(const uint8_t* bytes, std::size_t offset, int width)
{
    uint64_t value = 0;
    // Goes from the highest byte down, so the first byte in memory ends lowest: 34 12 gives 0x12,
    // then 0x1234.
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

}  // namespace

uint16_t ReadU16(const uint8_t* bytes, std::size_t offset)
{
    return static_cast<uint16_t>(ReadLittleEndian(bytes, offset, 2));
}

uint32_t ReadU32(const uint8_t* bytes, std::size_t offset)
{
    return static_cast<uint32_t>(ReadLittleEndian(bytes, offset, 4));
}

uint64_t ReadU64(const uint8_t* bytes, std::size_t offset)
{
    return ReadLittleEndian(bytes, offset, 8);
}

void ReverseBytes(uint8_t* bytes, std::size_t n)
{
    std::reverse(bytes, bytes + n);
}

bool BeginsWithAlphanumeric(const std::string& text)
{
    if (text.empty())
        return false;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
