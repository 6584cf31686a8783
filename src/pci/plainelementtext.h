#pragma once
#include <cstddef>

// A text in the plain form the sibling library writes its summary in: blanks, one
// element, and after it anything. Every element's start tag holds a name of letters and
// digits (a letter first, not "xml") and attributes name="value" or name='value', each
// after blanks, whose values hold neither their quote, ">" nor "<!--"; an element's
// content is blanks and elements only, and an end tag is "</" name ">". The element
// model's parser accepts every such text and reads in it just the elements seen here,
// so the root's children can be parsed one at a time, each on its own.
//
// True when text is in that form; then `content` is the offset just past the root's
// start tag, or 0 when the root is an empty-element tag. The walk keeps a depth count
// and no stack, so any depth is safe.
bool IsPlainElementText(const char* text, std::size_t& content);
