#pragma once
#include <cstddef>
#include <string>

// Splits a text at any of a set of delimiter characters and remembers the last delimiter
// it passed, so a caller can tell which operator stood between two tokens.
class StringTokenizer {
public:
    StringTokenizer(std::string text, std::string delimiters);
    virtual ~StringTokenizer();

    bool hasMoreTokens() const;
    // Only while tokens remain; never empty then.
    std::string nextToken();
    // The last delimiter the most recent skip passed over; NUL when it passed none.
    char lastDelimiter() const;
    // The text from the current position on; the position does not move.
    std::string remainder() const;

private:
    void SkipDelimiters();

    std::size_t position_ = 0;
    std::string text_;
    std::string delimiters_;
    char lastDelimiter_ = '\0';
};
