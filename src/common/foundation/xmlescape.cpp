#include "common/foundation/xmlescape.h"

#include <array>
#include <cstring>

#include "common/foundation/xmlobject.h"

namespace {

// Escape of each byte: none, or the entity written for it.
struct EscapeTable {
    std::array<const char*, 256> text{};
    std::array<const char*, 256> attribute{};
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
    table.attribute = table.text;
    table.attribute['"'] = "&quot;";
    return table;
}

constexpr EscapeTable kEscapes = MakeEscapeTable();

struct Entity {
    std::string_view reference;
    char character;
};

constexpr Entity kEntities[] = {
    {"&lt;", '<'},  {"&gt;", '>'},   {"&amp;", '&'},  {"&apos;", '\''},
    {"&quot;", '"'}, {"&#10;", '\n'}, {"&#13;", '\r'}, {"&#09;", '\t'},
};

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, bool attributeValue)
{
    const auto& escapes = attributeValue ? kEscapes.attribute : kEscapes.text;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* escape = escapes[static_cast<unsigned char>(text[i])];
        if (escape == nullptr)
            continue;
        out.append(text.data() + runStart, i - runStart);
        out.append(escape);
        runStart = i + 1;
    }
    out.append(text.data() + runStart, text.size() - runStart);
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
    out.clear();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos)
            break;
        out.append(text.data() + pos, amp - pos);
        const std::string_view rest = text.substr(amp);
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
