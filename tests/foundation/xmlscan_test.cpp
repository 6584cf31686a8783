#include <gtest/gtest.h>

#include <cstring>

#include "common/foundation/xmlscan.h"

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Every byte value after a run of blanks of every length from every alignment of the
// start, after bytes that would end the run had the scan begun earlier, and the
// terminating zero after it: the scan finds what a byte-by-byte look finds.
TEST(XmlScan, BlankRunsEndWhereAByteByByteLookEndsThem)
{
    alignas(16) char buffer[96];
    for (int byte = 1; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        for (std::size_t start = 0; start < 16; ++start) {
            for (std::size_t at = 0; at < 40; ++at) {
                std::memset(buffer, 'x', sizeof buffer);
                char* text = buffer + start;
                std::memset(text, ' ', at);
                text[at] = static_cast<char>(c);
                text[at + 1] = IsBlank(c) ? ' ' : 'x';
                text[at + 20] = '\0';
                const std::size_t end = IsBlank(c) ? at + 2 : at;
                ASSERT_EQ(SkipBlankText(text) - text, static_cast<std::ptrdiff_t>(end))
                    << "byte " << byte << " start " << start << " at " << at;
            }
        }
    }
    // A text of blanks alone ends at its zero, wherever it lies.
    for (std::size_t start = 0; start < 16; ++start) {
        std::memset(buffer, ' ', sizeof buffer);
        buffer[start + 33] = '\0';
        EXPECT_EQ(SkipBlankText(buffer + start), buffer + start + 33) << "start " << start;
    }
}
