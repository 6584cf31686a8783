#include "pci/plainelementtext.h"

#include "common/foundation/textutil.h"
#include "common/foundation/xmlchars.h"

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void SkipBlanks(const char*& p)
{
    while (IsXmlSpace(static_cast<unsigned char>(*p)))
        ++p;
}

bool ReadName(const char*& p)
{
    const char* start = p;
    if (!IsLetter(*p))
        return false;
    while (IsLetter(*p) || IsDigit(*p))
        ++p;
    return !(p - start == 3 && CompareNoCase(start, "xml", 3) == 0);
}

// The parser takes "<!--" for the start of a comment anywhere it reads, and "-->", its
// end, holds a ">".
bool StartsComment(const char* p)
{
    return p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-';
}

bool ReadValue(const char*& p)
{
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return false;
    for (++p; *p != quote; ++p) {
        if (*p == '\0' || *p == '>' || StartsComment(p))
            return false;
    }
    ++p;
    return true;
}

enum class Tag { Bad, Empty, Open };

// p just past "<": a start tag, to just past its end.
Tag ReadStartTag(const char*& p)
{
    if (!ReadName(p))
        return Tag::Bad;
    for (;;) {
        if (*p == '>') {
            ++p;
            return Tag::Open;
        }
        if (p[0] == '/' && p[1] == '>') {
            p += 2;
            return Tag::Empty;
        }
        if (!IsXmlSpace(static_cast<unsigned char>(*p)))
            return Tag::Bad;
        SkipBlanks(p);
        if (*p == '>' || *p == '/')
            continue;
        if (!ReadName(p) || *p != '=')
            return Tag::Bad;
        ++p;
        if (!ReadValue(p))
            return Tag::Bad;
    }
}

}  // namespace

bool IsPlainElementText(const char* text, std::size_t& content)
{
    const char* p = text;
    SkipBlanks(p);
    if (*p++ != '<')
        return false;
    const Tag root = ReadStartTag(p);
    if (root == Tag::Bad)
        return false;
    content = root == Tag::Open ? static_cast<std::size_t>(p - text) : 0;
    // The parser does not compare an end tag's name with its start tag's: the depth
    // alone says which element an end tag closes.
    for (std::size_t depth = root == Tag::Open ? 1 : 0; depth > 0;) {
        SkipBlanks(p);
        if (*p++ != '<')
            return false;
        if (*p == '/') {
            ++p;
            if (!ReadName(p) || *p++ != '>')
                return false;
            --depth;
            continue;
        }
        const Tag tag = ReadStartTag(p);
        if (tag == Tag::Bad)
            return false;
        if (tag == Tag::Open)
            ++depth;
    }
    return true;
}
