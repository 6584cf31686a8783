/*
 * Copies text into a framework block that its receiver must free.
 */
#include "common/testframework/resultstring.h"

#include <cstring>

#include "common/foundation/allocator.h"

char* DuplicateResultString(const char* text)
{
    if (!text) {
        return nullptr;
    }
    // The extra byte holds the terminator: "abc" needs 4.
    std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(PmrAlloc(size));
    if (copy) {
        std::memcpy(copy, text, size);
    }
    return copy;
}
