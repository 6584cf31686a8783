/*
 * Converts text between code pages by way of UTF-16, with iconv doing each step. The public
 * functions cut their input at its first zero, choose the encoding names and call Convert, which
 * works on raw bytes; its result is cut at the first zero too. The Shift-JIS and locale functions
 * chain two conversions, so a failure in the first passes on an empty text, and the second gives
 * "" as well.
 */
#include "common/foundation/codepage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/foundation/translator.h"

namespace {

const char* Utf16Name()
{
    // The byte order is named because plain UTF-16 can make iconv put a byte order mark in front
    // of the text.
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

std::string IconvName(unsigned codePage)
{
    switch (codePage) {
    case kCodePageAnsi:
        return "CP1252";
    case kCodePageUtf8:
        return "UTF-8";
    default:
        // Other numbers go into the name as they are: 932 gives "CP932".
        return "CP" + std::to_string(codePage);
    }
}

// Converts in bytes; "" when iconv cannot open the pair or refuses the input.
std::string Convert(const char* from, const char* to, const char* data, std::size_t size)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // A first guess at the room needed, 28 bytes for 3 bytes of input; the loop enlarges it when
    // it is too small.
    std::vector<char> out(size * 4 + 16);
    char* in = const_cast<char*>(data);  // iconv's interface is not const-correct
    std::size_t inLeft = size;
    std::size_t done = 0;
    bool ok = true;
    while (ok) {
        char* dst = out.data() + done;
        std::size_t outLeft = out.size() - done;
        // iconv advances in and inLeft even when it stops for lack of room, so the next round
        // continues there. dst is worked out anew from done each time because resize may move the
        // buffer. With no input left, the null input flushes any pending shift state.
        const std::size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &dst, &outLeft);
        done = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            if (inLeft == 0)
                break;
        } else if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // An invalid or cut-off sequence ends here, and the part already converted is dropped.
            ok = false;
        }
    }
    iconv_close(cd);
    return ok ? std::string(out.data(), done) : std::string();
}

// The conversions work on the text up to its first zero, as on a C text.
std::string UpToZero(const std::string& s)
{
    return s.substr(0, std::strlen(s.c_str()));
}

std::u16string BytesToWide(const std::string& bytes)
{
    // An odd last byte is dropped: 5 bytes give 2 units.
    std::u16string wide(bytes.size() / 2, u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    return wide.substr(0, wide.find(u'\0'));
}

}  // namespace

std::string WideToMultiByte(const std::u16string& text, unsigned codePage)
{
    const std::u16string input = text.substr(0, text.find(u'\0'));
    const std::string out = Convert(Utf16Name(), IconvName(codePage).c_str(),
                                    reinterpret_cast<const char*>(input.data()), input.size() * 2);
    return UpToZero(out);
}

std::u16string MultiByteToWide(const std::string& text, unsigned codePage)
{
    const std::string input = UpToZero(text);
    return BytesToWide(Convert(IconvName(codePage).c_str(), Utf16Name(), input.data(), input.size()));
}

std::string WideToUtf8(const std::u16string& text)
{
    return WideToMultiByte(text, kCodePageUtf8);
}

std::string Utf8ToShiftJis(const std::string& text)
{
    return WideToMultiByte(MultiByteToWide(text, kCodePageUtf8), kCodePageShiftJis);
}

std::string ShiftJisToUtf8(const std::string& text)
{
    return WideToUtf8(MultiByteToWide(text, kCodePageShiftJis));
}

std::string LocaleTextToUtf8(const std::string& text)
{
    const unsigned from = GetLocale() == "ja" ? kCodePageShiftJis : kCodePageAnsi;
    return WideToUtf8(MultiByteToWide(text, from));
}
