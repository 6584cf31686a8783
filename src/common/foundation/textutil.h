#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// printf-style formatting into a string; the length is measured first, so nothing is cut.
// A format that cannot be formatted gives an empty text.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Case-insensitive comparison as the C library does it in its default locale: ASCII
// letters fold to lower case, every other byte compares as itself. n = 0 compares the
// whole texts, otherwise at most n characters. A null C text counts as empty.
int CompareNoCase(const char* a, const char* b, unsigned n = 0);
inline constexpr unsigned kCompareWhole = 0x7FFFFFF5;
int CompareNoCase(const std::string& a, const std::string& b, unsigned n = kCompareWhole);
// Whether the two texts are equal as CompareNoCase compares them.
bool EqualNoCase(std::string_view a, std::string_view b);

// Natural order: where both texts hold a digit run, the runs compare by value first.
// A strict weak ordering (the device set is ordered by it).
int NaturalCompare(const char* a, const char* b);
int NaturalCompare(const std::string& a, const std::string& b);

// Tab, line feed, carriage return and space.
bool IsBlank(char c);
// Letter case of ASCII only: every other byte, those above 127 included, stays.
constexpr char toUpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr char toLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
// The text with ASCII letters folded to lower case; every other byte as it stands.
std::string AsciiLower(std::string text);
// The value of an ASCII digit or letter as a digit (letters of either case count from
// 10, so a digit of base b is one below b), or -1 for any other byte.
constexpr int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = toLowerAscii(c);
    return lower >= 'a' && lower <= 'z' ? lower - 'a' + 10 : -1;
}
// The value of a hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(char c)
{
    return DigitValue(c) < 16 ? DigitValue(c) : -1;
}
// The first `length` characters of text (all of it when 0 or longer than the text),
// without leading and trailing blanks.
std::string Trim(const std::string& text, std::size_t length = 0);
// Appends every maximal run of non-delimiter characters; earlier items stay.
void SplitString(const std::string& text, std::vector<std::string>& list, const std::string& delimiters);
// The first occurrence of sought in text ignoring case, or null. An empty sought in a
// non-empty text gives text itself; a null argument or an empty text gives null.
const char* FindNoCase(const char* text, const char* sought);

// Lower-case hexadecimal without prefix (32-bit two's complement) for base 16, else decimal.
std::string IntToString(std::int32_t value, int base = 10);
// Every character is a hex digit (non-digits count as 0); weights are Pow16 of the
// distance from the right end in 32 bits, so only the last eight characters contribute.
std::uint64_t HexToNumber(const std::string& text);
// 16^n in 32 bits, wrapping (0 from n = 8 on).
std::uint32_t Pow16(std::uint32_t n);
