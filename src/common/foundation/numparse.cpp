#include "common/foundation/numparse.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "common/foundation/debuglog.h"

namespace {

template <class Error>
[[noreturn]] void Fail(const std::string& message)
{
    LogMessage("%s\n", message.c_str());
    throw Error(message);
}

// The parsed value and whether the conversion consumed the whole text.
template <class Value, class Convert>
Value ConvertWhole(const std::string& text, Convert convert, bool& whole)
{
    char* end = nullptr;
    errno = 0;
    const Value value = convert(text.c_str(), &end);
    whole = end != text.c_str() && end == text.c_str() + text.size();
    return value;
}

// strtoul as a 32-bit unsigned long gives it: a magnitude beyond 32 bits clamps to the
// largest value, a negated one wraps modulo 2^32.
std::uint32_t Narrow32(const std::string& text, unsigned long value, bool outOfRange)
{
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    const bool negative = first != std::string::npos && text[first] == '-';
    const unsigned long magnitude = negative ? 0UL - value : value;
    if (outOfRange || magnitude > UINT32_MAX)
        return UINT32_MAX;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::int32_t parselong(std::string text, int base)
{
    if (text.empty())
        Fail<std::invalid_argument>("parselong string to parse has size 0");
    bool whole = false;
    const long value = ConvertWhole<long>(
        text, [base](const char* s, char** e) { return std::strtol(s, e, base); }, whole);
    if (!whole)
        Fail<std::invalid_argument>("parselong invalid argument " + text);
    // strtol is 64-bit here; the limits are those of a 32-bit long, which it clamps to.
    if (value <= INT32_MIN)
        Fail<std::underflow_error>("parselong underflow argument " + text);
    if (value >= INT32_MAX)
        Fail<std::overflow_error>("parselong overflow argument " + text);
    return static_cast<std::int32_t>(value);
}

std::uint32_t parseulong(std::string text, int base)
{
    if (text.empty())
        Fail<std::invalid_argument>("parseulong string size 0");
    bool whole = false;
    const unsigned long value = ConvertWhole<unsigned long>(
        text, [base](const char* s, char** e) { return std::strtoul(s, e, base); }, whole);
    if (!whole)
        Fail<std::invalid_argument>("parseulong invalid argument " + text);
    return Narrow32(text, value, errno == ERANGE);
}

double parsedouble(std::string text)
{
    if (text.empty())
        Fail<std::invalid_argument>("parsedouble string size 0");
    return std::strtod(text.c_str(), nullptr);
}
