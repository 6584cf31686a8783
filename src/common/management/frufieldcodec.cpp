/*
 * Splits FRU areas into type/length fields and turns their bytes into text. ReadField finds a
 * field through the checked helpers ByteAt and SubBytes and returns a view into the caller's
 * bytes, which must outlive it; DecodeFieldText then picks the decoder by type and cuts the
 * result.
 */
#include "common/management/frufieldcodec.h"

#include <algorithm>
#include <numeric>

namespace fru {

std::optional<std::uint8_t> ByteAt(Bytes bytes, std::size_t offset)
{
    if (offset >= bytes.size())
        return std::nullopt;
    return bytes[offset];
}

std::optional<Bytes> SubBytes(Bytes bytes, std::size_t offset, std::size_t count)
{
    // Compares by subtraction because offset + count could wrap around; the first test keeps the
    // subtraction from doing so.
    if (offset > bytes.size() || count > bytes.size() - offset)
        return std::nullopt;
    return bytes.subspan(offset, count);
}

bool FruChecksum(Bytes bytes)
{
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u)) == 0;
}

std::optional<TypeLengthField> ReadField(Bytes area, std::size_t offset)
{
    const auto typeLength = ByteAt(area, offset);
    if (!typeLength)
        return std::nullopt;
    // The low six bits are the length and the top two the type: 0xC5 is type 3 with five data
    // bytes.
    const auto data = SubBytes(area, offset + 1, *typeLength & 0x3Fu);
    if (!data)
        return std::nullopt;
    return TypeLengthField{static_cast<FieldType>(*typeLength >> 6), *data};
}

std::string DecodeBcdPlus(Bytes data)
{
    // Indexed by one nibble, high nibble first: 0x1B becomes "1-".
    static constexpr char kCharacters[] = "0123456789 -.  B";
    std::string text;
    text.reserve(data.size() * 2);
    for (const std::uint8_t b : data) {
        text += kCharacters[b >> 4];
        text += kCharacters[b & 0x0Fu];
    }
    return text;
}

std::string DecodeSixBitAscii(Bytes data)
{
    std::string text;
    // Leftover bits are dropped: four bytes hold 32 bits and give five characters.
    const std::size_t count = data.size() * 8 / 6;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = i * 6;
        unsigned code = data[bit / 8] >> (bit % 8);
        // A code starting past bit 2 runs into the next byte. The third starts at bit 12: four
        // bits come from byte 1, two from byte 2.
        if (bit % 8 > 2 && bit / 8 + 1 < data.size())
            code |= static_cast<unsigned>(data[bit / 8 + 1]) << (8 - bit % 8);
        text += static_cast<char>(0x20 + (code & 0x3Fu));
    }
    return text;
}

std::string DecodeFieldText(const TypeLengthField& field, std::size_t maxChars, std::size_t maxBcdBytes)
{
    std::string text;
    switch (field.type) {
    case FieldType::kBinary:
        break;
    case FieldType::kBcdPlus:
        text = DecodeBcdPlus(field.data.first(std::min(field.data.size(), maxBcdBytes)));
        break;
    case FieldType::kSixBitAscii:
        text = DecodeSixBitAscii(field.data);
        break;
    case FieldType::kEightBit:
        text.assign(field.data.begin(), field.data.end());
        break;
    }
    if (text.size() > maxChars)
        text.resize(maxChars);
    return text;
}

std::string HexBytesText(Bytes data)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 3);
    for (const std::uint8_t b : data) {
        if (!text.empty())
            text += ':';
        text += kHex[b >> 4];
        text += kHex[b & 0x0Fu];
    }
    return text;
}

}  // namespace fru
