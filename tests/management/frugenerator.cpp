/*
 * Assembles FRU images from the inside out. The encoders return type/length fields, Area wraps
 * fields with version, length, end mark and checksum, Record puts a five-byte header before its
 * data, and Image::Build places areas and records and writes the common header that points to
 * them. Each step returns a new byte vector and keeps no state. Checksums are made last, with
 * their own byte still zero, because the sum covers the bytes already in place.
 */
#include "frugenerator.h"

#include <numeric>
#include <stdexcept>

namespace frugen {
namespace {

// The value that brings the sum of all bytes to 0 modulo 256: for {1, 2} the sum is 3 and the
// result 0xFD.
std::uint8_t ChecksumOf(const Bytes& bytes)
{
    return static_cast<std::uint8_t>(-std::accumulate(bytes.begin(), bytes.end(), 0u));
}

Bytes Field(unsigned type, const Bytes& data)
{
    // The length has the low six bits of the first byte; 64 would spill into the type above it.
    // Type 3 with 5 bytes gives 0xC5.
    if (data.size() > 63)
        throw std::invalid_argument("a field holds at most 63 bytes");
    Bytes field{static_cast<std::uint8_t>(type << 6 | data.size())};
    field.insert(field.end(), data.begin(), data.end());
    return field;
}

void Append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void PadTo8(Bytes& bytes)
{
    while (bytes.size() % 8 != 0)
        bytes.push_back(0);
}

}  // namespace

Bytes Ascii(const std::string& text)
{
    return Field(3, Bytes(text.begin(), text.end()));
}

Bytes BcdPlus(const std::string& text)
{
    const auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9')
            return static_cast<std::uint8_t>(c - '0');
        if (c == ' ')
            return 0xA;
        if (c == '-')
            return 0xB;
        if (c == '.')
            return 0xC;
        throw std::invalid_argument("not a BCD-plus character");
    };
    Bytes data;
    // The first character of a pair goes into the high nibble, so "1-" becomes 0x1B. An odd last
    // character is left out.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        data.push_back(static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
    return Field(1, data);
}

Bytes SixBitAscii(const std::string& text)
{
    Bytes data;
    // Four characters become three bytes, the first character in the lowest bits: "ABCD" gives
    // 0x21, 0x22, 0x23 and 0x24, packed to 0x9238A1 and stored as A1 38 92.
    for (std::size_t i = 0; i + 3 < text.size(); i += 4) {
        std::uint32_t packed = 0;
        for (std::size_t k = 0; k < 4; ++k)
            packed |= static_cast<std::uint32_t>((text[i + k] - 0x20) & 0x3F) << (6 * k);
        for (std::size_t k = 0; k < 3; ++k)
            data.push_back(static_cast<std::uint8_t>(packed >> (8 * k)));
    }
    return Field(2, data);
}

Bytes Binary(const Bytes& data)
{
    return Field(0, data);
}

Bytes Fields(const std::vector<Bytes>& fields)
{
    Bytes all;
    for (const Bytes& f : fields)
        Append(all, f);
    return all;
}

Bytes Area(const Bytes& prefix, const std::vector<Bytes>& fields, int checksumDelta)
{
    Bytes area{1, 0};
    Append(area, prefix);
    Append(area, Fields(fields));
    area.push_back(0xC1);
    area.push_back(0);  // room for the checksum
    // Padding follows the checksum's place, so the last byte is zero either way. A chassis area
    // with Ascii("AB") is exactly 8 bytes here and gets no padding.
    PadTo8(area);
    if (area.size() / 8 > 255)
        throw std::invalid_argument("an area holds at most 255 units");
    // The length is part of the sum, so it is set before the checksum.
    area[1] = static_cast<std::uint8_t>(area.size() / 8);
    area.back() = static_cast<std::uint8_t>(ChecksumOf(area) + checksumDelta);
    return area;
}

Bytes ChassisArea(const std::vector<Bytes>& fields)
{
    return Area({0x17}, fields);
}
Bytes BoardArea(const std::vector<Bytes>& fields)
{
    return Area({0x19, 0x10, 0x20, 0x30}, fields);
}
Bytes ProductArea(const std::vector<Bytes>& fields)
{
    return Area({0x19}, fields);
}

Bytes Record(std::uint8_t type, const Bytes& data, bool last)
{
    // The length is one byte, so data may hold at most 255 bytes.
    Bytes record{type, static_cast<std::uint8_t>(0x02 | (last ? 0x80 : 0)), static_cast<std::uint8_t>(data.size()),
                 ChecksumOf(data), 0};
    // Covers the data checksum in byte 3 as well, so that one has to be in place first.
    record[4] = ChecksumOf(record);
    Append(record, data);
    return record;
}

Bytes MakerData(std::uint8_t subtype, const Bytes& body)
{
    Bytes data{0x0B, 0x00, 0x00, subtype};
    Append(data, body);
    return data;
}

Bytes MezzanineRecordData(const MezzaninePorts& ports)
{
    // Four bytes of maker data and 44 zeros make the 48 fixed bytes that the indexes below write
    // into; the string list starts at byte 48.
    Bytes data = MakerData(0x30, Bytes(44, 0));
    for (std::size_t i = 0; i < 8; ++i) {
        data[11 + i] = ports.present[i];
        data[29 + 2 * i] = ports.testBytes[i];
    }
    // Byte 32 lies between the test bytes of port 1 (31) and port 2 (33).
    data[32] = ports.sharedTestByte;
    data[47] = static_cast<std::uint8_t>(ports.names.size());
    for (const std::string& name : ports.names) {
        data.push_back(0x10);
        data.insert(data.end(), name.begin(), name.end());
        data.push_back(0);
    }
    // One length, taken from the first WWN, serves them all, which is why they must be equally
    // long. No count is stored.
    data.push_back(static_cast<std::uint8_t>(ports.wwns.empty() ? 0 : ports.wwns.front().size()));
    for (const Bytes& wwn : ports.wwns)
        Append(data, wwn);
    return data;
}

Bytes WwnListRecordData(const std::vector<Bytes>& first, const std::vector<Bytes>& second)
{
    Bytes data = MakerData(0x32, {0, 0, 0, 0});  // bytes 4 and 5, no items, no block
    // A group is count, length, WWNs; an empty one is the count 0 alone.
    for (const auto* group : {&first, &second}) {
        data.push_back(static_cast<std::uint8_t>(group->size()));
        if (group->empty())
            continue;
        data.push_back(static_cast<std::uint8_t>(group->front().size()));
        for (const Bytes& wwn : *group)
            Append(data, wwn);
    }
    return data;
}

Bytes CommonHeader(std::uint8_t internalUse, std::uint8_t chassis, std::uint8_t board, std::uint8_t product,
                   std::uint8_t multiRecord)
{
    Bytes header{1, internalUse, chassis, board, product, multiRecord, 0, 0};
    header[7] = ChecksumOf(header);
    return header;
}

Bytes Image::Build() const
{
    Bytes body;
    std::uint8_t offsets[5] = {};
    const Bytes* areas[] = {&internalUse, &chassis, &board, &product};
    for (std::size_t i = 0; i < 4; ++i) {
        if (areas[i]->empty())
            continue;
        // In units of 8 bytes, counting the header: the first area present gets 1. An absent one
        // keeps 0.
        offsets[i] = static_cast<std::uint8_t>((8 + body.size()) / 8);
        Append(body, *areas[i]);
        // Keeps the next offset a whole number of units; internalUse can have any length.
        PadTo8(body);
    }
    if (!records.empty()) {
        offsets[4] = static_cast<std::uint8_t>((8 + body.size()) / 8);
        // Records follow each other without padding, as the next one is found by length alone.
        for (const Bytes& record : records)
            Append(body, record);
    }
    Bytes image = CommonHeader(offsets[0], offsets[1], offsets[2], offsets[3], offsets[4]);
    Append(image, body);
    return image;
}

}  // namespace frugen
