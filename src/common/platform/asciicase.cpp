/*
 * Folds a by-value copy byte by byte, leaving the caller's string unchanged.
 */
#include "common/platform/asciicase.h"

#include "common/foundation/textutil.h"

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        c = toLowerAscii(c);
    return text;
}
