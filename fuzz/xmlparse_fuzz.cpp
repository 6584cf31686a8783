// Feeds arbitrary bytes to the XML parser in each of its modes, then writes, copies and
// re-reads whatever was accepted. Rejected text must end in the parser's own error.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/foundation/xmlobject.h"

namespace {

void ParseAll(const std::string& text, bool noNameTest, bool skip)
{
    const char* position = text.c_str();
    // Like a record file: one element after another until nothing is left.
    for (int records = 0; position != nullptr && *position != '\0' && records < 64; ++records) {
        XmlObject element;
        try {
            position = element.Parse(position, nullptr, noNameTest, skip);
        } catch (const std::runtime_error&) {
            return;
        }
        const std::string written = element.ToString();
        const XmlObject copy(element);
        if (copy.ToString() != written)
            __builtin_trap();
        try {
            XmlObject again(written);
        } catch (const std::runtime_error&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseAll(text, false, false);
    ParseAll(text, true, false);
    ParseAll(text, false, true);
    return 0;
}
