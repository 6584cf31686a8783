/*
 * Joins texts and splits tokens off the front of a string that the caller passes in again until an
 * empty token comes back.
 */
#include "common/foundation/texttoken.h"

std::string Concat(const char* a, const std::string& b)
{
    return (a == nullptr ? std::string() : std::string(a)) + b;
}

namespace {

// Drops the separators in front of the first other character; nothing when there is
// no other character.
void DropLeadingSeparators(std::string& text, const std::string& separators)
{
    const std::size_t first = text.find_first_not_of(separators);
    if (first != std::string::npos)
        text.erase(0, first);
}

}  // namespace

std::string SplitToken(std::string& text, const std::string& separators, const std::string& singles)
{
    DropLeadingSeparators(text, separators);
    // After the drop, a separator in front means that text holds nothing but separators.
    if (text.empty() || separators.find(text[0]) != std::string::npos)
        return {};
    std::string token;
    if (singles.find(text[0]) != std::string::npos) {
        token = text.substr(0, 1);
        text.erase(0, 1);
        return token;
    }
    // With separators " " and singles "=", "ab = c" yields "ab" and leaves "= c"; the next call
    // yields "=" and leaves "c".
    const std::size_t end = text.find_first_of(separators + singles);
    token = text.substr(0, end);
    text.erase(0, token.size());
    DropLeadingSeparators(text, separators);
    return token;
}
