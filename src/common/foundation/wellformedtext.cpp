/*
 * Decodes UTF-8 byte by byte and applies XML's limits on code points as it goes. A first pass
 * looks for a position where no allowed character starts; a text without one is returned as it
 * came. Otherwise the part before that position is copied, and a second loop goes on from there.
 */
#include "common/foundation/wellformedtext.h"

#include <cstddef>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the allowed character that starts at text[at], or 0.
std::size_t AllowedCharacterLength(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 || lead == 0x09 || lead == 0x0A || lead == 0x0D ? 1 : 0;
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // at must be below text.size(), or this subtraction would wrap.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Indexed by length to refuse overlong forms: E0 80 80 has length 3 but decodes to 0, below
    // 0x800.
    const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool allowed = code >= shortest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
                         code != 0xFFFE && code != 0xFFFF;
    return allowed ? length : 0;
}

}  // namespace

std::string WellFormedXmlText(std::string text)
{
    std::size_t at = 0;
    for (std::size_t length = 0; at < text.size() && (length = AllowedCharacterLength(text, at)) != 0;)
        at += length;
    if (at == text.size())
        return text;  // the usual case: nothing to replace, nothing copied
    std::string out = text.substr(0, at);
    while (at < text.size()) {
        const std::size_t length = AllowedCharacterLength(text, at);
        if (length == 0) {
            out += kReplacement;
            // One byte is skipped, not a whole sequence, so the surrogate ED A0 80 becomes three
            // replacements.
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}
