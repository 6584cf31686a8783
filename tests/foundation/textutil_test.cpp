/*
 * Checks the text helpers through tables of inputs and expected results, and pins the edge cases
 * callers may lean on: null, empty, oversized and non-ASCII input. The comparison tests reduce
 * each result to its sign and run the same rows through the pointer and the string overloads.
 * Natural ordering is also checked exhaustively over a small set of strings, because a few chosen
 * pairs can't show that it is consistent enough to sort with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/foundation/textutil.h"

namespace {

// Comparisons promise a sign, not a magnitude: 5 becomes 1 - 0 = 1 and -5 becomes 0 - 1 = -1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

}  // namespace

TEST(TextUtil, FormatStringIsNeverCut)
{
    EXPECT_EQ(FormatString("%d-%s", 42, "x"), "42-x");
    const std::string longText(5000, 'q');
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(TextUtil, CompareNoCaseFoldsAsciiOnly)
{
    const struct {
        const char* a;
        const char* b;
        unsigned n;
        int sign;
    } cases[] = {
        {"Device", "dEVICE", 0, 0}, {"abc", "abd", 0, -1},   {"abc", "ABD", 2, 0}, {"ab", "abc", 0, -1},
        {"ab", "abc", 2, 0},        {"_", "a", 0, -1},        // '_' (0x5f) orders against the folded 'a' (0x61)
        {"_", "A", 0, -1},          {"\xc4", "\xe4", 0, -1},  // bytes beyond ASCII compare as themselves
        {nullptr, "", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareNoCase(c.a, c.b, c.n)), c.sign) << (c.a ? c.a : "(null)") << " " << c.b;
        // A std::string can't be built from a null pointer, so the null row goes to the pointer
        // overload alone.
        if (c.a != nullptr) {
            // In the table 0 means no limit, which the string overload is told by kCompareWhole
            // instead.
            const unsigned n = c.n == 0 ? kCompareWhole : c.n;
            EXPECT_EQ(Sign(CompareNoCase(std::string(c.a), std::string(c.b), n)), c.sign) << c.a << " " << c.b;
        }
    }
}

TEST(TextUtil, NaturalCompareOrdersDigitRunsByValue)
{
    // Digit runs count as numbers, so x2 precedes x10 although '2' sorts after '1'. Equal values
    // still differ by their leading zeros (a01 before a1), and the 20-digit run exceeds 64 bits,
    // so its value can't be taken through a built-in integer.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"x2", "x10", -1},     {"x10", "y", -1},
        {"dev9", "dev10", -1}, {"a01", "a1", -1},
        {"abc", "abcd", -1},   {"same", "same", 0},
        {"", "", 0},           {"99999999999999999999", "100000000000000000000", -1},
        {"a", "A", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(NaturalCompare(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign.
        EXPECT_EQ(Sign(NaturalCompare(std::string(c.b), std::string(c.a))), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(TextUtil, NaturalCompareIsAStrictWeakOrdering)
{
    // Every string of up to three characters over an alphabet that mixes digits, leading
    // zeros, letters and the characters around the digit range.
    const std::string alphabet = "0129/:a";
    std::vector<std::string> all{""};
    for (std::size_t length = 1; length <= 3; ++length) {
        // The bound is taken before the pass, so strings appended during it are not extended
        // again. The passes give 1 + 7 + 49 + 343 = 400 strings.
        const std::size_t from = all.size();
        for (std::size_t i = 0; i < from; ++i) {
            if (all[i].size() == length - 1) {
                for (char c : alphabet)
                    all.push_back(all[i] + c);
            }
        }
    }
    const auto less = [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; };
    std::sort(all.begin(), all.end(), less);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Sorted order is consistent with every pairwise comparison: transitive and total.
        for (std::size_t j = 0; j < all.size(); ++j) {
            // Distinct strings may never compare equal, not even "0" and "00"; otherwise their
            // sorted order would be arbitrary.
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            ASSERT_EQ(Sign(NaturalCompare(all[i], all[j])), expected) << all[i] << " vs " << all[j];
        }
    }
}

TEST(TextUtil, TrimSplitAndFind)
{
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    // The limit counts characters before trimming: the first three are tab, space and 'a', which
    // leaves "a".
    EXPECT_EQ(Trim("\t a b \r\n", 3), "a");
    EXPECT_EQ(Trim("abc", 99), "abc");
    EXPECT_EQ(Trim(" \t\r\n"), "");
    EXPECT_EQ(Trim("\va\v"), "\va\v");  // only tab, line feed, carriage return and space are blanks

    // The entry already present shows that pieces are appended, hence the clear() before each
    // later call.
    std::vector<std::string> items{"kept"};
    SplitString(",a,,b,", items, ",");
    EXPECT_EQ(items, (std::vector<std::string>{"kept", "a", "b"}));
    items.clear();
    SplitString("x y;z", items, " ;");
    EXPECT_EQ(items, (std::vector<std::string>{"x", "y", "z"}));
    items.clear();
    SplitString(",,,", items, ",");
    EXPECT_TRUE(items.empty());

    const char* text = "Hello World";
    EXPECT_EQ(FindNoCase(text, "WORLD"), text + 6);
    EXPECT_EQ(FindNoCase(text, "o w"), text + 4);
    EXPECT_EQ(FindNoCase(text, ""), text);
    EXPECT_EQ(FindNoCase(text, "worlds"), nullptr);
    // An empty needle matches at the start of a text, but not in an empty text.
    EXPECT_EQ(FindNoCase("", ""), nullptr);
    EXPECT_EQ(FindNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(FindNoCase(text, nullptr), nullptr);
    const char* overlapping = "aaab";
    // The try at offset 0 fails on its third character; the search must resume at offset 1, not
    // after the part that matched.
    EXPECT_EQ(FindNoCase(overlapping, "AAB"), overlapping + 1);
}

// One digit reading for every parser: ASCII only, the neighbours of each range refused.
TEST(TextUtil, DigitValuesOfAsciiDigitsAndLettersOnly)
{
    const struct {
        char c;
        int digit;
        int hex;
    } cases[] = {
        {'0', 0, 0},      {'9', 9, 9},      {'a', 10, 10},    {'A', 10, 10}, {'f', 15, 15}, {'F', 15, 15},
        {'g', 16, -1},    {'G', 16, -1},    {'z', 35, -1},    {'Z', 35, -1}, {'/', -1, -1}, {':', -1, -1},
        {'@', -1, -1},    {'[', -1, -1},    {'`', -1, -1},    {'{', -1, -1}, {' ', -1, -1}, {'\0', -1, -1},
        {'\xC1', -1, -1}, {'\xE1', -1, -1}, {'\xFF', -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DigitValue(c.c), c.digit) << static_cast<int>(static_cast<unsigned char>(c.c));
        EXPECT_EQ(HexDigitValue(c.c), c.hex) << static_cast<int>(static_cast<unsigned char>(c.c));
    }
    EXPECT_EQ(AsciiLower(std::string("AbZ@[\xC4\xE4\0Q", 9)), std::string("abz@[\xC4\xE4\0q", 9));
}

TEST(TextUtil, HexConversions)
{
    EXPECT_EQ(HexToNumber("1F"), 31u);
    EXPECT_EQ(HexToNumber("1f"), 31u);
    EXPECT_EQ(HexToNumber("g1"), 1u);
    // Only the low 32 bits remain, so the leading 1 of nine digits drops out.
    EXPECT_EQ(HexToNumber("123456789"), 0x23456789u);
    EXPECT_EQ(HexToNumber("FFFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(HexToNumber(""), 0u);
    EXPECT_EQ(Pow16(0), 1u);
    EXPECT_EQ(Pow16(7), 0x10000000u);
    // 16 to the 8th is 2 to the 32nd, one more than 32 bits hold, and yields 0.
    EXPECT_EQ(Pow16(8), 0u);
    EXPECT_EQ(Pow16(100), 0u);
    EXPECT_EQ(IntToString(-1, 16), "ffffffff");
    EXPECT_EQ(IntToString(255, 16), "ff");
    EXPECT_EQ(IntToString(-1, 10), "-1");
    // Base 8 is not honoured: 42 prints in decimal, not as 52.
    EXPECT_EQ(IntToString(42, 8), "42");
}
