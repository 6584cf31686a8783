#pragma once
#include <string_view>

// A text in the plain form the sibling library writes its summary in: blanks, one
// element, and after it anything. Every element's start tag holds a name of letters and
// digits (a letter first, not "xml") and attributes name="value" or name='value', each
// after blanks, whose values hold neither their quote, ">" nor "<!--"; an element's
// content is blanks and elements only, and an end tag is "</" name ">". The element
// model's parser accepts every such text and reads in it just the elements seen here,
// whatever the blanks between tags and attributes, so its elements can be stored in
// another form and parsed one at a time.

// Receives the parts of a plain text in document order, the root's first.
class PlainElementReader {
public:
    virtual ~PlainElementReader() = default;
    virtual void StartTag(std::string_view name) = 0;
    // The value as it stands between its quotes, entity references and all.
    virtual void Attribute(std::string_view name, std::string_view value) = 0;
    // The start tag ends, with "/>" when empty (the element ends with it), else ">".
    virtual void StartTagEnd(bool empty) = 0;
    virtual void EndTag() = 0;
};

// True when text is in the plain form; the reader has then received every part of its
// element. On false it may have received some. The walk keeps a depth count and no
// stack, so any depth is safe.
bool ReadPlainElementText(const char* text, PlainElementReader& reader);
