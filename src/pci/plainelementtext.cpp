#include "pci/plainelementtext.h"

#include <array>
#include <cstddef>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlchars.h"

namespace {

// Byte classes of the scan: every byte of a text is looked at, so by table.
enum : unsigned char { kLetter = 1, kDigit = 2, kValueStop = 4 };

constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        classes[c] = kLetter;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        classes[c] = kLetter;
    for (unsigned char c = '0'; c <= '9'; ++c)
        classes[c] = kDigit;
    for (unsigned char c : {'\0', '>', '<', '"', '\''})
        classes[c] = kValueStop;
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char classes)
{
    return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

void SkipBlanks(const char*& p)
{
    while (IsXmlSpace(static_cast<unsigned char>(*p)))
        ++p;
}

bool ReadName(const char*& p, std::string_view& name)
{
    const char* start = p;
    if (!Is(*p, kLetter))
        return false;
    while (Is(*p, kLetter | kDigit))
        ++p;
    name = std::string_view(start, static_cast<std::size_t>(p - start));
    return !(name.size() == 3 && CompareNoCase(start, "xml", 3) == 0);
}

// The parser takes "<!--" for the start of a comment anywhere it reads, and "-->", its
// end, holds a ">".
bool StartsComment(const char* p)
{
    return p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-';
}

bool ReadValue(const char*& p, std::string_view& value)
{
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return false;
    const char* start = ++p;
    for (;; ++p) {
        while (!Is(*p, kValueStop))
            ++p;
        if (*p == quote)
            break;
        if (*p == '\0' || *p == '>' || StartsComment(p))
            return false;
    }
    value = std::string_view(start, static_cast<std::size_t>(p - start));
    ++p;
    return true;
}

enum class Tag { Bad, Empty, Open };

// p just past "<": a start tag, to just past its end.
Tag ReadStartTag(const char*& p, PlainElementReader& reader)
{
    std::string_view name;
    if (!ReadName(p, name))
        return Tag::Bad;
    reader.StartTag(name);
    for (;;) {
        if (*p == '>' || (p[0] == '/' && p[1] == '>')) {
            const bool empty = *p == '/';
            p += empty ? 2 : 1;
            reader.StartTagEnd(empty);
            return empty ? Tag::Empty : Tag::Open;
        }
        if (!IsXmlSpace(static_cast<unsigned char>(*p)))
            return Tag::Bad;
        SkipBlanks(p);
        if (*p == '>' || *p == '/')
            continue;
        std::string_view value;
        if (!ReadName(p, name) || *p++ != '=' || !ReadValue(p, value))
            return Tag::Bad;
        reader.Attribute(name, value);
    }
}

}  // namespace

bool ReadPlainElementText(const char* text, PlainElementReader& reader)
{
    const char* p = text;
    // The parser does not compare an end tag's name with its start tag's: the depth
    // alone says which element an end tag closes.
    std::size_t depth = 0;
    do {
        SkipBlanks(p);
        if (*p++ != '<')
            return false;
        std::string_view name;
        if (*p == '/') {
            ++p;
            if (depth == 0 || !ReadName(p, name) || *p++ != '>')
                return false;
            reader.EndTag();
            --depth;
            continue;
        }
        const Tag tag = ReadStartTag(p, reader);
        if (tag == Tag::Bad)
            return false;
        if (tag == Tag::Open)
            ++depth;
    } while (depth > 0);
    return true;
}
