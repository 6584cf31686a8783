#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The type/length fields of FRU information areas and the small byte helpers every
// FRU area and record shares. Every read is checked against the span it is given.
namespace fru {

using Bytes = std::span<const std::uint8_t>;

// The byte at offset, or nothing when it lies outside bytes.
std::optional<std::uint8_t> ByteAt(Bytes bytes, std::size_t offset);
// The count bytes from offset, or nothing when they do not lie wholly within bytes.
std::optional<Bytes> SubBytes(Bytes bytes, std::size_t offset, std::size_t count);
// The bytes sum to 0 modulo 256.
bool FruChecksum(Bytes bytes);

enum class FieldType : std::uint8_t { kBinary = 0, kBcdPlus = 1, kSixBitAscii = 2, kEightBit = 3 };

// One type/length byte and its data.
struct TypeLengthField {
    FieldType type;
    Bytes data;
    std::size_t size() const { return data.size() + 1; }  // with its type/length byte
    // A binary field with data: not decoded, and it counts as failed.
    bool IsFailed() const { return type == FieldType::kBinary && !data.empty(); }
};

// The field at offset, or nothing when its type/length byte or data lie outside area.
std::optional<TypeLengthField> ReadField(Bytes area, std::size_t offset);

// The field's text, cut to maxChars; BCD plus expands at most its first maxBcdBytes.
std::string DecodeFieldText(const TypeLengthField& field, std::size_t maxChars, std::size_t maxBcdBytes);
std::string DecodeBcdPlus(Bytes data);
std::string DecodeSixBitAscii(Bytes data);

// Each byte as two lower-case hexadecimal digits, joined by ':'.
std::string HexBytesText(Bytes data);

}  // namespace fru
