/*
 * Pins the scrambling of zero-terminated text in place: a repeating printable key is added
 * bytewise, and text whose scrambled form would hold a zero is refused.
 */
#include "common/foundation/scramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Scramble, KeyIsSixtySevenPrintableCharacters)
{
    ASSERT_EQ(std::strlen(kScrambleKey), 67u);
    for (const char* p = kScrambleKey; *p; ++p)
        EXPECT_TRUE(*p >= 0x20 && *p < 0x7F) << int(*p);
}

TEST(Scramble, AddsTheKeyBytewiseAndWrapsAfter67)
{
    // Seventy bytes run three past the 67-byte key, so byte 67 meets key byte 0 again and must
    // equal byte 0.
    std::string text(70, 'A');
    std::string scrambled = text;
    Scramble(scrambled.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char expected = static_cast<unsigned char>('A' + kScrambleKey[i % 67]);
        EXPECT_EQ(static_cast<unsigned char>(scrambled[i]), expected) << "byte " << i;
    }
    EXPECT_EQ(scrambled[67], scrambled[0]);
    Descramble(scrambled.data());
    EXPECT_EQ(scrambled, text);
}

TEST(Scramble, StopsAtTheTerminatingZero)
{
    char text[] = {'a', '\0', 'b', '\0'};
    Scramble(text);
    EXPECT_EQ(text[1], '\0');
    EXPECT_EQ(text[2], 'b');
}

TEST(Scramble, TextsWithAZeroScrambledByteHaveNoScrambledForm)
{
    EXPECT_TRUE(CanScramble("<a x=\"1\"/>\n"));
    // A byte that with its key byte makes 256 would be stored as the terminating zero.
    std::string bad = "x";
    // The first byte can't cause the refusal: 'x' (0x78) plus at most 0x7E stays below 256.
    bad += static_cast<char>(256 - static_cast<unsigned char>(kScrambleKey[1]));
    EXPECT_FALSE(CanScramble(bad));
    EXPECT_FALSE(CanScramble(std::string("a\0b", 3)));
}
