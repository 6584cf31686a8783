/*
 * Turns decimal text into 32-bit integers in two ways that share one digit scanner working in 64
 * bits. The lenient reader skips blanks, ignores what follows the digits and clamps; the strict
 * one refuses text that has no digits, has anything left over or is out of range.
 */
#include "common/testframework/intparse.h"

#include <cctype>
#include <limits>

namespace {

using Limits = std::numeric_limits<std::int32_t>;

// Reads a sign and digits from pos; pos ends after the last digit read.
std::int64_t ReadSignedDigits(const std::string& text, std::size_t& pos, bool& anyDigit)
{
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    std::int64_t value = 0;
    anyDigit = false;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        anyDigit = true;
        // The largest value reached is 2147483647 * 10 + 9 = 21474836479, which 64 bits hold.
        // Later digits are still consumed, so pos ends after the whole number.
        if (value <= Limits::max())  // beyond that the value only saturates
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return negative ? -value : value;
}

std::int32_t Saturate(std::int64_t value)
{
    if (value > Limits::max())
        return Limits::max();
    if (value < Limits::min())
        return Limits::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t AtoiSaturated(const std::string& text)
{
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool anyDigit = false;
    return Saturate(ReadSignedDigits(text, pos, anyDigit));
}

std::optional<std::int32_t> ParseWholeInt32(const std::string& text)
{
    std::size_t pos = 0;
    bool anyDigit = false;
    const std::int64_t value = ReadSignedDigits(text, pos, anyDigit);
    // Blanks are not skipped here, so " 5" yields no digit; "5x" stops at pos 1 of 2; "-" is a
    // sign alone.
    if (!anyDigit || pos != text.size() || value > Limits::max() || value < Limits::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}
