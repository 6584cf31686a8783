#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/foundation/xmlscan.h"

namespace {

bool StopsValue(unsigned char c)
{
    return c < 0x20 || c == 0xFF || std::strchr("\"'<->&", c) != nullptr;
}

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Every byte value placed at every distance from every alignment of the start, after
// bytes that would stop the scan had it begun earlier: the scans find what a
// byte-by-byte look finds.
TEST(XmlScan, FindsWhatAByteByByteLookFinds)
{
    alignas(16) char buffer[96];
    for (int byte = 1; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        for (std::size_t start = 0; start < 16; ++start) {
            for (std::size_t at = 0; at < 40; ++at) {
                std::memset(buffer, 'a', sizeof buffer);
                std::memset(buffer, '<', start);
                buffer[start + at] = static_cast<char>(c);
                buffer[start + at + 20] = '\0';
                char* text = buffer + start;
                const std::size_t value = StopsValue(c) ? at : at + 20;
                ASSERT_EQ(SkipValueText(text) - text, static_cast<std::ptrdiff_t>(value))
                    << "byte " << byte << " start " << start << " at " << at;
                // A run of blanks ends at the first other byte.
                std::memset(buffer, 'x', start);
                std::memset(text, ' ', at);
                const std::size_t blank = IsBlank(c) ? at + 1 : at;
                ASSERT_EQ(SkipBlankText(text) - text, static_cast<std::ptrdiff_t>(blank))
                    << "byte " << byte << " start " << start << " at " << at;
            }
        }
    }
}
