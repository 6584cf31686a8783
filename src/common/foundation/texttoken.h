#pragma once
#include <string>

// a followed by b; a null a counts as empty.
std::string Concat(const char* a, const std::string& b);

// Takes the next token off the front of text: leading separators are dropped (when
// something else follows), a leading character of singles is a token of its own,
// otherwise the longest run holding neither separators nor singles; separators after
// the token are dropped when something else follows them. An empty token means nothing
// was left, and text is then unchanged.
std::string SplitToken(std::string& text, const std::string& separators, const std::string& singles);
