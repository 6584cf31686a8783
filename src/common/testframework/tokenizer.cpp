/*
 * Cuts a text into tokens by moving one position past each token and the delimiters behind it. The
 * constructor skips leading delimiters, so between calls the position rests on a token's first
 * character or at the end.
 */
#include "common/testframework/tokenizer.h"

#include <algorithm>
#include <utility>

StringTokenizer::StringTokenizer(std::string text, std::string delimiters)
    : text_(std::move(text)), delimiters_(std::move(delimiters))
{
    SkipDelimiters();
}

StringTokenizer::~StringTokenizer() = default;

bool StringTokenizer::hasMoreTokens() const
{
    return position_ < text_.size();
}

std::string StringTokenizer::nextToken()
{
    // The minimum turns "not found" into the text's end for the last token.
    const std::size_t end = std::min(text_.find_first_of(delimiters_, position_), text_.size());
    std::string token = text_.substr(position_, end - position_);
    position_ = end;
    SkipDelimiters();
    return token;
}

char StringTokenizer::lastDelimiter() const
{
    return lastDelimiter_;
}

std::string StringTokenizer::remainder() const
{
    return text_.substr(position_);
}

void StringTokenizer::SkipDelimiters()
{
    // Cleared per skip; passing "+-" leaves '-'.
    lastDelimiter_ = '\0';
    while (position_ < text_.size() && delimiters_.find(text_[position_]) != std::string::npos) {
        lastDelimiter_ = text_[position_];
        ++position_;
    }
}
