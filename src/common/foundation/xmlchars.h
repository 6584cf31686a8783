#pragma once
#include <array>
#include <string_view>

// The character classes of the XML model and parser. Bytes are not decoded: an XML
// character is 0x09, 0x0A, 0x0D or 0x20..0xFE; a blank is 0x09, 0x0A, 0x0D or 0x20.
// Inline, because the parser asks for every byte it reads.
namespace xmlchars {

enum : unsigned char { kXmlChar = 1, kXmlSpace = 2 };

constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (unsigned c = 0x20; c <= 0xFE; ++c)
        classes[c] = kXmlChar;
    for (unsigned c : {0x09u, 0x0Au, 0x0Du, 0x20u})
        classes[c] = kXmlChar | kXmlSpace;
    return classes;
}

inline constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

}  // namespace xmlchars

constexpr bool IsXmlChar(unsigned char c)
{
    return (xmlchars::kClasses[c] & xmlchars::kXmlChar) != 0;
}

constexpr bool IsXmlSpace(unsigned char c)
{
    return (xmlchars::kClasses[c] & xmlchars::kXmlSpace) != 0;
}

// The value up to its first byte that is not an XML character: what the model keeps of
// an attribute value.
inline std::string_view CutAtNonXmlChar(std::string_view value)
{
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!IsXmlChar(static_cast<unsigned char>(value[i])))
            return value.substr(0, i);
    }
    return value;
}
