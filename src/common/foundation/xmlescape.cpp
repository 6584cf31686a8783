/*
 * Converts text to its escaped form and back. Escaping looks each byte up in a compile-time table,
 * where an empty entry means the byte is written unchanged; EscapeInto copies the runs between
 * escapes into a caller's buffer, and AppendEscaped provides that buffer inside a string. Decoding
 * searches for ampersands and tries the entity list at each one. The apostrophe's entity is
 * decoded but not written.
 */
#include "common/foundation/xmlescape.h"

#include <algorithm>
#include <array>

#include "common/foundation/xmlobject.h"

namespace {

// Escape of each byte: none (empty), or the entity written for it.
struct EscapeTable {
    std::array<std::string_view, 256> text{};
    std::array<std::string_view, 256> attribute{};
};

constexpr EscapeTable MakeEscapeTable()
{
    EscapeTable table;
    table.text['\t'] = "&#09;";
    table.text['\n'] = "&#10;";
    table.text['\r'] = "&#13;";
    table.text['&'] = "&amp;";
    table.text['<'] = "&lt;";
    table.text['>'] = "&gt;";
    // Copied once the text entries are complete, so the two tables differ only in the quotation
    // mark.
    table.attribute = table.text;
    table.attribute['"'] = "&quot;";
    return table;
}

constexpr EscapeTable kEscapes = MakeEscapeTable();

struct Entity {
    std::string_view reference;
    char character;
};

// Matched byte for byte, case included. No reference is a prefix of another, so their order does
// not affect the result.
constexpr Entity kEntities[] = {
    {"&lt;", '<'},   {"&gt;", '>'},   {"&amp;", '&'},  {"&apos;", '\''},
    {"&quot;", '"'}, {"&#10;", '\n'}, {"&#13;", '\r'}, {"&#09;", '\t'},
};

}  // namespace

char* EscapeInto(char* out, std::string_view text, bool attributeValue)
{
    const auto& escapes = attributeValue ? kEscapes.attribute : kEscapes.text;
    // run marks the first byte not yet copied. For a<b, the "<" first copies "a", then writes its
    // entity and moves run to "b", which the final copy writes.
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* c = run; c != end; ++c) {
        const std::string_view escape = escapes[static_cast<unsigned char>(*c)];
        if (escape.empty())
            continue;
        out = std::copy(run, c, out);
        out = std::copy(escape.begin(), escape.end(), out);
        run = c + 1;
    }
    return std::copy(run, end, out);
}

void AppendEscaped(std::string& out, std::string_view text, bool attributeValue)
{
    // Most text needs no escape; it is appended as it is, without room for the worst case.
    const auto& escapes = attributeValue ? kEscapes.attribute : kEscapes.text;
    if (std::all_of(text.begin(), text.end(),
                    [&escapes](char c) { return escapes[static_cast<unsigned char>(c)].empty(); })) {
        out += text;
        return;
    }
    // The string is grown for the worst case and then cut to what was written: a<b gets 18 more
    // bytes and keeps 6. text must not lie in out, whose buffer may move.
    const std::size_t used = out.size();
    out.resize(used + kMaxEscapeGrowth * text.size());
    out.resize(static_cast<std::size_t>(EscapeInto(out.data() + used, text, attributeValue) - out.data()));
}

void AppendAttribute(std::string& out, std::string_view name, std::string_view value)
{
    if (name.empty())
        return;
    out += name;
    out += "=\"";
    AppendEscaped(out, value, true);
    out += '"';
}

void DecodeEntitiesInto(std::string& out, std::string_view text)
{
    // out is emptied before text is read, so text must not be a view of it.
    out.clear();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos)
            break;
        out.append(text.data() + pos, amp - pos);
        const std::string_view rest = text.substr(amp);
        // The default for an ampersand that starts no known reference: it is kept, and the search
        // resumes right after it. Decoded characters are not looked at again, so &amp;lt; becomes
        // &lt; and not "<".
        pos = amp + 1;
        char decoded = '&';
        for (const Entity& entity : kEntities) {
            if (rest.starts_with(entity.reference)) {
                decoded = entity.character;
                pos = amp + entity.reference.size();
                break;
            }
        }
        out.push_back(decoded);
    }
    out.append(text.data() + pos, text.size() - pos);
}

std::string DecodeEntities(const std::string& text)
{
    std::string out;
    DecodeEntitiesInto(out, text);
    return out;
}
