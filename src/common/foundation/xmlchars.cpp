/*
 * Two byte classifiers that share one 256-entry table built at compile time, so each test is an
 * array lookup and a mask.
 */
#include "common/foundation/xmlchars.h"

#include <array>

namespace {

enum : unsigned char { kXmlChar = 1, kXmlSpace = 2 };

constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (unsigned c = 0x20; c <= 0xFE; ++c)
        classes[c] = kXmlChar;
    // These three lie below the range above, so nothing else sets them; other bytes below 0x20
    // stay 0.
    for (unsigned c : {0x09u, 0x0Au, 0x0Du})
        classes[c] = kXmlChar | kXmlSpace;
    classes[0x20] = kXmlChar | kXmlSpace;
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

}  // namespace

bool IsXmlChar(unsigned char c)
{
    return (kClasses[c] & kXmlChar) != 0;
}

bool IsXmlSpace(unsigned char c)
{
    return (kClasses[c] & kXmlSpace) != 0;
}
