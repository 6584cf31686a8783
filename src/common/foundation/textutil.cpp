/*
 * Formats, compares, trims, splits and converts text without depending on the process locale for
 * letter case. Both CompareNoCase overloads reduce to CompareFolded, and NaturalCompare walks two
 * texts in step, handing digit runs to CompareDigitRuns. HexToNumber builds its sum from
 * HexDigitValue and Pow16.
 */
#include "common/foundation/textutil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string FormatStringV(const char* format, va_list args)
{
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // second pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return {};
    // One byte more than the length holds the terminating zero that vsnprintf writes: 42 as "%d"
    // measures 2 and needs 3. The resize below drops it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

namespace {

int FoldCase(char c)
{
    return static_cast<unsigned char>(toLowerAscii(c));
}

int CompareFolded(const char* a, std::size_t lengthA, const char* b, std::size_t lengthB, std::size_t limit)
{
    // Names compared are mostly spelled alike: equal bytes fold alike and need no folding.
    const std::size_t common = std::min({lengthA, lengthB, limit});
    std::size_t i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    for (; i < limit; ++i) {
        // Past its end a text counts as -1, below every byte, so "ab" sorts before "abc". With a
        // limit of 2 the loop ends first and the two are equal.
        const int ca = i < lengthA ? FoldCase(a[i]) : -1;
        const int cb = i < lengthB ? FoldCase(b[i]) : -1;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both texts have ended; this also stops the loop when the limit is the largest size_t.
        if (ca < 0)
            return 0;
    }
    return 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the unbounded decimal numbers that begin at a and b (signs of the difference).
int CompareDigitRuns(const char* a, const char* b)
{
    // Leading zeros go first so that the count of remaining digits ranks the numbers: 007 against
    // 10 leaves 1 digit against 2, giving -1. Nothing is converted to an integer, so long runs
    // cannot overflow. A run of zeros only becomes empty, and 0 ties with 00.
    while (*a == '0')
        ++a;
    while (*b == '0')
        ++b;
    std::size_t lengthA = 0;
    std::size_t lengthB = 0;
    while (IsDigit(a[lengthA]))
        ++lengthA;
    while (IsDigit(b[lengthB]))
        ++lengthB;
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    // With equal lengths, byte order of the digits is numeric order.
    const int order = std::memcmp(a, b, lengthA);
    return (order > 0) - (order < 0);
}

}  // namespace

int CompareNoCase(const char* a, const char* b, unsigned n)
{
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    const std::size_t limit = n == 0 ? static_cast<std::size_t>(-1) : n;
    return CompareFolded(a, std::strlen(a), b, std::strlen(b), limit);
}

int CompareNoCase(const std::string& a, const std::string& b, unsigned n)
{
    const std::size_t limit = n == 0 ? static_cast<std::size_t>(-1) : n;
    return CompareFolded(a.data(), a.size(), b.data(), b.size(), limit);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // Case folding maps bytes one to one, so only texts of equal length can match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    }
    return true;
}

int NaturalCompare(const char* a, const char* b)
{
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    for (;; ++a, ++b) {
        if (*a == '\0' && *b == '\0')
            return 0;
        // "a9" sorts before "a10" here, though '9' is above '1' as a byte. Runs of equal value
        // fall through to the byte comparison, so "07" and "7" still differ: '0' is below '7'.
        if (IsDigit(*a) && IsDigit(*b)) {
            if (const int byValue = CompareDigitRuns(a, b); byValue != 0)
                return byValue;
        }
        // The signed comparison places bytes above 127 before all ASCII characters, and even
        // before the end of the text, which counts as 0.
        const int byChar = static_cast<signed char>(*a) - static_cast<signed char>(*b);
        if (byChar != 0)
            return byChar;
    }
}

int NaturalCompare(const std::string& a, const std::string& b)
{
    return NaturalCompare(a.c_str(), b.c_str());
}

bool IsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

std::string Trim(const std::string& text, std::size_t length)
{
    // The cut comes before the trimming, so blanks that it exposes go too: "ab  cd" cut to 4 gives
    // "ab".
    std::size_t end = (length == 0 || length > text.size()) ? text.size() : length;
    std::size_t begin = 0;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void SplitString(const std::string& text, std::vector<std::string>& list, const std::string& delimiters)
{
    // Starting each item at a non-delimiter means no empty items: ",a,,b" split at "," appends "a"
    // and "b".
    std::size_t begin = text.find_first_not_of(delimiters);
    while (begin != std::string::npos) {
        const std::size_t end = text.find_first_of(delimiters, begin);
        list.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        begin = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
}

const char* FindNoCase(const char* text, const char* sought)
{
    if (text == nullptr || sought == nullptr || *text == '\0')
        return nullptr;
    const std::size_t soughtLength = std::strlen(sought);
    for (const char* start = text; *start != '\0'; ++start) {
        std::size_t i = 0;
        while (i < soughtLength && start[i] != '\0' && toUpperAscii(start[i]) == toUpperAscii(sought[i]))
            ++i;
        // An empty sought text has length 0 and matches at the first position.
        if (i == soughtLength)
            return start;
        // The text ran out during a partial match; later starts leave even fewer characters, so
        // none can match.
        if (start[i] == '\0')
            return nullptr;
    }
    return nullptr;
}

std::string IntToString(std::int32_t value, int base)
{
    if (base == 16)
        return FormatString("%x", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return FormatString("%d", static_cast<int>(value));
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        c = toLowerAscii(c);
    return text;
}

std::uint32_t Pow16(std::uint32_t n)
{
    // The check also keeps the shift below 32 bits, beyond which it would be undefined; n = 7
    // shifts by 28.
    return n >= 8 ? 0 : std::uint32_t{1} << (4 * n);
}

std::uint64_t HexToNumber(const std::string& text)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto digit = static_cast<std::uint32_t>(std::max(HexDigitValue(text[i]), 0));
        // "1F" gives 1 * 16 + 15 = 31. Distances above 8 are capped before the narrowing to 32
        // bits, which could otherwise turn a huge distance into a small one with a non-zero
        // weight.
        const std::size_t distance = text.size() - 1 - i;
        value += digit * Pow16(distance > 8 ? 8 : static_cast<std::uint32_t>(distance));
    }
    return value;
}
